// A sensor whose mirror bits are set sends its window from the far row / column: the picture
// sample and its mosaic colour both come from the mirrored sensor site.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/SimScene.h"

namespace {

using dv::sim::SimFrameFormat;
using dv::sim::SimReadout;

TEST(SimMirrorReadout, MirroredWindowsSendTheFarSitesFirst) {
    // Odd window origin and size, so a mirrored readout changes the first site's colour.
    const SimReadout plain = {60, 10, 40, 34, 2, 30, 3, 5};
    for (const auto& [h, v] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "h " << h << " v " << v);
        SimReadout r = plain;
        r.mirrorH = h, r.mirrorV = v;
        const SimFrameFormat f = {r, 10, 2, dv::sim::SimSampleLayout::Plain, true};
        std::vector<unsigned char> frame(static_cast<size_t>(r.lineLength) * r.frameLines * 2);
        dv::sim::RenderSimFrame(f, 4, frame.data(), frame.size());
        for (int row : {0, 1, r.lines - 1}) {
            for (int x : {0, 1, 17, r.pictureWidth - 1}) {
                const int sx = h ? r.pictureWidth - 1 - x : x, sy = v ? r.lines - 1 - row : row;
                int rgb[3];
                dv::sim::SimSceneColour(sx, sy, r.pictureWidth, r.lines, 4, rgb);
                const int expected =
                    dv::sim::SimMosaicSample(sx + r.windowX, sy + r.windowY, rgb, 2, 10);
                const size_t at = (static_cast<size_t>(r.firstLine + row) * r.lineLength +
                                   r.lineOffset + x) * 2;
                EXPECT_EQ(frame[at] | frame[at + 1] << 8, expected) << row << ", " << x;
            }
        }
    }
}

}  // namespace
