// The USB 2.0 and disk-class simulated cameras draw their chart once and only the moving shapes
// per frame: the frames are those of the scene drawn whole for every frame (RenderSimFrame),
// whatever the order of readouts, depths and brightnesses one cache meets.
#include <gtest/gtest.h>

#include <vector>

#include "sim/SimChartFrameCache.h"
#include "sim/SimScene.h"

namespace {

using dv::sim::SimFrameFormat;
using dv::sim::SimReadout;
using dv::sim::SimSampleLayout;

// Frames that put the square across the left and right edges and the disc near every edge.
const uint32_t kFrames[] = {0, 1, 5, 9, 22, 45, 63, 90, 137, 400, 1001, 4095};

SimFrameFormat Format(SimReadout r, int bits, int phase, SimSampleLayout layout, bool sixteen, bool twoTap = false,
                      int brightness = 256) {
    return {r, bits, phase, layout, sixteen, twoTap, false, brightness};
}

TEST(SimChartFrameCache, FramesEqualTheSceneDrawnWholeAcrossReadoutsDepthsAndBrightness) {
    // lineLength, lineOffset, pictureWidth, frameLines, firstLine, lines, windowX, windowY, mirrorH, mirrorV
    const SimReadout blanked{80, 8, 64, 52, 2, 48};
    const SimReadout exact{64, 0, 64, 48, 0, 48};            // the picture ends at the line's end
    const SimReadout overrun{40, 6, 37, 31, 1, 29, 3, 5};     // picture and check run into the next line
    const SimReadout mirrored{72, 4, 64, 50, 1, 48, 1, 2, true, true};
    const SimReadout tiny{9, 2, 5, 5, 1, 3, 0, 0, true, false};
    const SimFrameFormat formats[] = {
        Format(blanked, 8, 0, SimSampleLayout::Plain, false),
        Format(blanked, 10, 1, SimSampleLayout::TenBit, true),
        Format(blanked, 12, 2, SimSampleLayout::TwelveBit, true, false, 101),
        Format(exact, 12, 3, SimSampleLayout::Plain, true),
        Format(overrun, 10, 0, SimSampleLayout::Plain, false),
        Format(overrun, 12, 1, SimSampleLayout::Plain, true, false, 300),
        Format(mirrored, 8, -1, SimSampleLayout::Plain, false),
        Format(mirrored, 10, 2, SimSampleLayout::TenBit, true, true),
        Format(blanked, 8, 3, SimSampleLayout::Plain, false, true),
        Format(tiny, 8, 0, SimSampleLayout::Plain, false),
        Format(blanked, 8, 0, SimSampleLayout::Plain, false, false, 101),  // the first again, darker
        Format(blanked, 8, 0, SimSampleLayout::Plain, false),              // and as it was
    };
    dv::sim::SimChartFrameCache cache;
    int index = 0;
    for (const SimFrameFormat& f : formats) {
        const size_t frameBytes = static_cast<size_t>(f.readout.lineLength) * f.readout.frameLines * (f.sixteenBit ? 2 : 1);
        // Whole, cut short (a short read) and with room past the frame.
        for (size_t size : {frameBytes, frameBytes / 2 + 1, frameBytes + 7})
            for (uint32_t frame : kFrames) {
                SCOPED_TRACE(testing::Message() << "format " << index << ", " << size << " bytes, frame " << frame);
                std::vector<unsigned char> want(size, 0xCC), got(size, 0x33);
                dv::sim::RenderSimFrame(f, frame, want.data(), size);
                cache.Render(f, frame, got.data(), size);
                ASSERT_EQ(got, want);
            }
        ++index;
    }
}

}  // namespace
