// The picture control's size for the zoom: fitted keeping the frame's aspect, or the zoomed frame
// clipped to the window and rounded down to whole zoomed pixels.
#include <gtest/gtest.h>

#include "view/ImageDlg.h"

TEST(ImageDlgLayout, ControlSizeByZoom) {
    struct Case {
        const char* what;
        int percent;
        double zoom;
        int w, h, cw, ch;
        LONG width, height;
    } cases[] = {
        {"200 % of 1001 in a wide window", 200, 2.0, 1001, 100, 4000, 1000, 2002, 200},
        {"200 % clipped to an odd client", 200, 2.0, 1001, 700, 1999, 1001, 1998, 1000},
        {"300 % ANDed with ~2", 300, 3.0, 1001, 100, 4000, 1000, 3001, 300},
        {"400 % rounds down to a multiple of 4", 400, 4.0, 1001, 701, 1999, 1003, 1996, 1000},
        {"100 % smaller than the client", 100, 1.0, 640, 480, 800, 600, 640, 480},
        {"fit: 4:3 in 16:9 fills the height", 0, 0.75, 640, 480, 1600, 900, 1200, 900},
        {"fit: 16:9 in 4:3 fills the width", 0, 1.0, 1920, 1080, 800, 600, 800, 450},
        {"fit: same aspect", 0, 1.0, 640, 480, 320, 240, 320, 240},
        {"no frame: the client", 0, 1.0, 0, 0, 320, 240, 320, 240},
    };
    for (const Case& c : cases) {
        const SIZE s = CImageDlg::PictureControlSize(c.percent, c.zoom, c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(s.cx, c.width) << c.what;
        EXPECT_EQ(s.cy, c.height) << c.what;
    }
}
