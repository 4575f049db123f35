// The order in which the simulated cameras send their picture: the readout orientation and
// colour phase of the T2 heads, the mirror register of the disk-class CMOS cameras, the two-drive
// camera's bottom-up rows, mirrored YUV readouts, and picture lines longer than the line.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/SimDiskCamera.h"
#include "sim/SimFx3Camera.h"
#include "sim/SimScene.h"

namespace {

struct Order {
    bool reversedRows;
    bool mirroredColumns;
    int phase;  // of the upright picture
};

// In a 2 x 2 block at the centre of the chart's red bar (the sixth of eight bars, a twelfth of
// the height down), only the red sites of the upright picture carry light. `frame` holds one
// byte a sample in the order the camera sends them.
void ExpectRedBarSites(const std::vector<unsigned char>& frame, int w, int h, Order order) {
    ASSERT_GE(frame.size(), static_cast<size_t>(w) * h);
    const int x0 = 11 * w / 16, y0 = h / 12;
    for (int uy = y0; uy < y0 + 2; ++uy)
        for (int ux = x0; ux < x0 + 2; ++ux) {
            const bool red = (ux + (order.phase >> 1)) % 2 == 0 && (uy + (order.phase & 1)) % 2 == 0;
            const int x = order.mirroredColumns ? w - 1 - ux : ux;
            const int y = order.reversedRows ? h - 1 - uy : uy;
            const int sample = frame[static_cast<size_t>(y) * w + x];
            if (red)
                EXPECT_GT(sample, 100) << "red site " << ux << ", " << uy;
            else
                EXPECT_LT(sample, 40) << "site " << ux << ", " << uy;
        }
}

TEST(SimReadoutOrder, T2HeadsSendTheirOrientationAndTheTypesPhase) {
    const struct {
        int type;
        uint16_t productId;
        Order order;
    } heads[] = {
        {24, 0x3050, {false, false, 0}}, {18, 0x3020, {false, false, 2}}, {22, 0x30F0, {false, false, 2}},
        {25, 0x30C0, {false, false, 3}}, {28, 0x31C4, {true, true, 2}},   {34, 0x32B0, {true, true, 3}},
        {35, 0x32E0, {true, true, 3}},
    };
    for (const auto& head : heads) {
        SCOPED_TRACE(head.type);
        dv::sim::SimFx3Camera camera(head.type, head.productId, 1);
        camera.SetWindow(64, 48);
        camera.SetBitDepth(8);
        EXPECT_EQ(camera.BayerPhase(), head.order.phase);
        std::vector<uint8_t> frame;
        camera.RenderFrame(1, &frame);
        ExpectRedBarSites(frame, 64, 48, head.order);
    }
}

// Row r of one picture is row h - 1 - r of the other (same columns), or with `columns` each row
// reversed as well.
void ExpectMirrored(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int w, int h,
                    bool rows, bool columns) {
    ASSERT_EQ(a.size(), static_cast<size_t>(w) * h);
    ASSERT_EQ(b.size(), a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int fy = rows ? h - 1 - y : y, fx = columns ? w - 1 - x : x;
            ASSERT_EQ(a[static_cast<size_t>(y) * w + x], b[static_cast<size_t>(fy) * w + fx]) << x << ", " << y;
        }
}

TEST(SimReadoutOrder, DiskCmosCamerasReadTheWayTheirMirrorBitsSay) {
    const struct {
        int type;
        int reg;
    } cameras[] = {{3, 0x20}, {5, 0x3040}};
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.type);
        dv::sim::SimDiskCamera camera(c.type, 0);
        camera.SetPicture(64, 48);
        const auto plain = camera.Picture(1);
        ExpectRedBarSites(plain, 64, 48, {false, false, 2});
        camera.SetRegisterByte(c.reg, 0x80);  // bit 15: rows bottom to top
        ExpectMirrored(camera.Picture(1), plain, 64, 48, true, false);
        camera.SetRegisterByte(c.reg, 0xC0);  // and bit 14: columns right to left
        ExpectMirrored(camera.Picture(1), plain, 64, 48, true, true);
        camera.SetRegisterByte(c.reg, 0);
        EXPECT_EQ(camera.Picture(1), plain);
    }
}

TEST(SimReadoutOrder, TheTwoDriveCameraSendsItsLastRowFirst) {
    dv::sim::SimDiskCamera camera(2, 0, 0);
    camera.SetPicture(64, 48);
    ExpectRedBarSites(camera.Picture(1), 64, 48, {true, false, 0});
}

TEST(SimReadoutOrder, MirroredYuvReadoutsSendTheFarPixelsFirst) {
    const dv::sim::SimReadout plain = {40, 4, 32, 26, 1, 24};
    auto render = [&](bool h, bool v) {
        dv::sim::SimFrameFormat f{};
        f.readout = plain;
        f.readout.mirrorH = h, f.readout.mirrorV = v;
        f.bitDepth = 8;
        f.bayerPhase = -1;
        f.sampleLayout = dv::sim::SimSampleLayout::Plain;
        f.sixteenBit = true;  // two bytes a pixel
        f.yuv = true;
        std::vector<unsigned char> frame(static_cast<size_t>(plain.lineLength) * plain.frameLines * 2);
        dv::sim::RenderSimFrame(f, 3, frame.data(), frame.size());
        return frame;
    };
    const auto upright = render(false, false), flipped = render(false, true), mirrored = render(true, false);
    auto luma = [&](const std::vector<unsigned char>& frame, int x, int y) {
        return frame[(static_cast<size_t>(plain.firstLine + y) * plain.lineLength + plain.lineOffset) * 2 + 2 * x];
    };
    for (int y = 0; y < plain.lines; ++y)
        for (int x = 0; x < plain.pictureWidth; ++x) {
            ASSERT_EQ(luma(flipped, x, y), luma(upright, x, plain.lines - 1 - y)) << x << ", " << y;
            ASSERT_EQ(luma(mirrored, x, y), luma(upright, plain.pictureWidth - 1 - x, y)) << x << ", " << y;
        }
}

// A picture line longer than the line length goes on into the next line's blanking, check sample
// included, as the camera streams it; the next line's picture is untouched.
TEST(SimReadoutOrder, PictureLinesLongerThanTheLineRunIntoTheNextLine) {
    const dv::sim::SimReadout wide = {48, 6, 20, 12, 1, 10};
    dv::sim::SimReadout tight = wide;
    tight.lineLength = 22;  // 6 + 20 samples and the check sample need 27
    auto render = [](const dv::sim::SimReadout& r) {
        const dv::sim::SimFrameFormat f = {r, 10, 0, dv::sim::SimSampleLayout::Plain, true};
        std::vector<unsigned char> frame(static_cast<size_t>(r.lineLength) * r.frameLines * 2);
        dv::sim::RenderSimFrame(f, 2, frame.data(), frame.size());
        return frame;
    };
    const auto a = render(wide), b = render(tight);
    for (int line = 1; line <= 10; ++line) {
        const size_t inWide = (static_cast<size_t>(line) * wide.lineLength + wide.lineOffset) * 2;
        const size_t inTight = (static_cast<size_t>(line) * tight.lineLength + tight.lineOffset) * 2;
        EXPECT_EQ(0, std::memcmp(&a[inWide], &b[inTight], 20 * 2)) << "line " << line;
        // The check sample: the low 8 bits of the sum of the samples before it, from the line's start.
        const size_t start = static_cast<size_t>(line) * tight.lineLength * 2;
        unsigned sum = 0;
        for (int i = 0; i < tight.lineOffset + 20; ++i) sum += b[start + 2 * i] | b[start + 2 * i + 1] << 8;
        EXPECT_EQ(b[inTight + 20 * 2], sum & 0xFF) << "line " << line;
    }
}

}  // namespace
