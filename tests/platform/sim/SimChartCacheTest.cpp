// The simulated cameras draw their chart once and only the moving shapes per frame: the frames
// are the same as the scene drawn whole for every frame (the plain form), whatever the order of
// frames, sizes and depths.
#include <gtest/gtest.h>

#include <vector>

#include "sim/SimFx3Camera.h"
#include "sim/SimScene.h"

namespace {

using dv::sim::SimSpan;

// Frames that put the square across the left and right edges and the disc near every edge.
const uint32_t kFrames[] = {0, 1, 5, 9, 22, 45, 63, 90, 137, 400, 1001, 4095};

TEST(SimChartCache, ChartRowWithTheFramesSpansIsTheSceneRow) {
    const struct {
        int width, height, brightness;
    } sizes[] = {{64, 48, 256}, {37, 29, 256}, {640, 480, 256}, {64, 48, 101}, {5, 3, 300}};
    for (const auto& s : sizes)
        for (uint32_t frame : kFrames) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " b" << s.brightness << " frame " << frame);
            const dv::sim::SimMovingShapes shapes(s.width, s.height, frame, s.brightness);
            std::vector<int> want(3 * s.width), got(3 * s.width);
            for (int y = 0; y < s.height; ++y) {
                dv::sim::SimSceneRow(y, s.width, s.height, frame, want.data(), s.brightness);
                dv::sim::SimChartRow(y, s.width, s.height, got.data(), s.brightness);
                SimSpan spans[2];
                const int n = shapes.Spans(y, spans);
                if (y < shapes.FirstRow() || y >= shapes.EndRow()) {
                    EXPECT_EQ(n, 0) << "row " << y;
                }
                for (int i = 0; i < n; ++i)
                    for (int x = spans[i].x0; x < spans[i].x1; ++x)
                        for (int c = 0; c < 3; ++c) got[3 * x + c] = spans[i].rgb[c];
                ASSERT_EQ(got, want) << "row " << y;
            }
        }
}

// The frame of a T2 head as the scene drawn whole gives it, in the head's readout order.
std::vector<uint8_t> PlainT2Frame(int w, int h, int bits, bool reversedRows, bool mirroredColumns, int phase,
                                  uint32_t frame) {
    const int bytes = bits > 8 ? 2 : 1;
    std::vector<uint8_t> out;
    std::vector<int> row(3 * w);
    for (int y = 0; y < h; ++y) {
        const int uy = reversedRows ? h - 1 - y : y;
        dv::sim::SimSceneRow(uy, w, h, frame, row.data());
        for (int x = 0; x < w; ++x) {
            const int ux = mirroredColumns ? w - 1 - x : x;
            const int v = dv::sim::SimMosaicSample(ux, uy, &row[3 * ux], phase, bits);
            for (int b = 0; b < bytes; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
    }
    return out;
}

TEST(SimChartCache, T2FramesEqualTheSceneDrawnWholeAcrossSizesAndDepths) {
    const struct {
        int type;
        uint16_t productId;
        bool reversedRows, mirroredColumns;
    } heads[] = {{24, 0x3050, false, false}, {28, 0x31C4, true, true}, {35, 0x32E0, true, true}};
    const struct {
        int width, height, bits;
    } modes[] = {{64, 48, 8}, {37, 29, 12}, {64, 48, 12}, {64, 48, 8}};  // the last comes back to the first
    for (const auto& head : heads) {
        dv::sim::SimFx3Camera camera(head.type, head.productId, 1);
        for (const auto& m : modes) {
            camera.SetWindow(m.width, m.height);
            camera.SetBitDepth(m.bits);
            for (uint32_t frame : kFrames) {
                SCOPED_TRACE(testing::Message() << "type " << head.type << " " << m.width << "x" << m.height << " "
                                                << m.bits << " bits, frame " << frame);
                std::vector<uint8_t> got;
                camera.RenderFrame(frame, &got);
                ASSERT_EQ(got, PlainT2Frame(m.width, m.height, m.bits, head.reversedRows, head.mirroredColumns,
                                            camera.BayerPhase(), frame));
            }
        }
    }
}

}  // namespace
