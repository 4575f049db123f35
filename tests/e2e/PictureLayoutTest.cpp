// The picture control's size inside the image window, as a table of frame, window and zoom.
#include <gtest/gtest.h>

#include "view/ImageDlg.h"

namespace {

// One row of the table: the zoom percentage and factor handed to PictureControlSize, the frame's
// and the window's client sizes, and the control size expected back.
struct LayoutCase {
    const char* what;
    int zoomPercent;
    double zoom;
    int imageW, imageH, clientW, clientH;
    LONG width, height;
};

// The expected sizes are worked out by hand: 1280x960 fitted into 1600x900 scales by 900/960 to
// 1200x900, and 3003 & ~2 gives 3001, 303 & ~2 gives 301.
const LayoutCase kCases[] = {
    {"fit: 4:3 in 16:9 fills the height", 0, 0.5, 1280, 960, 1600, 900, 1200, 900},
    {"fit: 4:3 in a tall window fills the width", 0, 0.5, 1280, 960, 640, 900, 640, 480},
    {"fit: same aspect fills the window", 0, 0.5, 1280, 1024, 640, 512, 640, 512},
    {"200 %: 1001 wide gives an even 2002", 200, 2.0, 1001, 100, 4000, 1000, 2002, 200},
    {"300 %: width and height lose bit 1", 300, 3.0, 1001, 101, 4000, 1000, 3003 & ~2, 303 & ~2},
    {"100 %: clipped to the window", 100, 1.0, 2592, 1944, 800, 600, 800, 600},
    {"50 %: smaller than the window", 50, 0.5, 1280, 1024, 800, 600, 640, 512},
    {"no frame yet: the whole window", 0, 1.0, 0, 0, 700, 500, 700, 500},
};

TEST(PictureLayout, ControlSizeByZoomAndWindow) {
    for (const LayoutCase& c : kCases) {
        const SIZE s = CImageDlg::PictureControlSize(c.zoomPercent, c.zoom, c.imageW, c.imageH, c.clientW, c.clientH);
        // Streaming the row's description labels which case failed, since every row runs inside
        // this one test.
        EXPECT_EQ(s.cx, c.width) << c.what;
        EXPECT_EQ(s.cy, c.height) << c.what;
    }
}

}  // namespace
