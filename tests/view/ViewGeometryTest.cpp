// Geometry of the image window: zoom, visible part, client-to-image points and scroll bars.
#include <gtest/gtest.h>

#include "view/ViewGeometry.h"

using namespace dv::view;

TEST(ViewGeometry, ZoomFactor) {
    struct Case {
        int percent, controlWidth, imageWidth;
        double zoom;
    } cases[] = {
        {100, 640, 1280, 1.0},  {250, 640, 1280, 2.5}, {25, 0, 0, 0.25},  // zoomed: the percent only
        {0, 640, 1280, 0.5},    {0, 800, 400, 2.0},                      // fit: control over image
        {0, 640, 0, 1.0},                                                // fit with no picture yet
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZoomFactor(c.percent, c.controlWidth, c.imageWidth), c.zoom)
            << c.percent << " " << c.controlWidth << " " << c.imageWidth;
}

TEST(ViewGeometry, VisibleImageRect) {
    struct Case {
        int percent;
        double zoom;
        int imageW, imageH, clientW, clientH;
        double sx, sy;
        RECT expected;
    } cases[] = {
        // Fit mode: the whole image, whatever the origin.
        {0, 0.5, 1280, 960, 640, 480, -10, -10, {0, 0, 1280, 960}},
        // Zoomed image smaller than the window: the whole image.
        {50, 0.5, 1000, 800, 640, 480, 0, 0, {0, 0, 1000, 800}},
        // Zoomed larger: the window's share from the origin.
        {200, 2.0, 1000, 800, 640, 480, -100, -50, {100, 50, 420, 290}},
        {100, 1.0, 1000, 800, 640, 480, 0, 0, {0, 0, 640, 480}},
        // Exactly as wide as the window counts as larger horizontally (the rule is strict).
        {100, 1.0, 640, 200, 640, 480, 0, 0, {0, 0, 640, 200}},
        // Fractional origins are cut toward zero on each edge separately.
        {300, 3.0, 1000, 800, 640, 480, -10.7, -3.2, {10, 3, 223, 163}},
    };
    for (const Case& c : cases) {
        RECT r = VisibleImageRect(c.percent, c.zoom, c.imageW, c.imageH, c.clientW, c.clientH, c.sx, c.sy);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(ViewGeometry, ClientToImageZoomedUsesTheOrigin) {
    struct Case {
        POINT pt;
        RECT area;
        double zoom, sx, sy, x, y;
    } cases[] = {
        {{110, 60}, {10, 10, 650, 490}, 2.0, -100, -20, 150, 45},
        {{10, 10}, {10, 10, 650, 490}, 2.0, 0, 0, 0, 0},
        {{5, 5}, {10, 10, 650, 490}, 1.0, 0, 0, -5, -5},  // left of the picture: negative
    };
    for (const Case& c : cases) {
        double sx = c.sx, sy = c.sy, x = 0, y = 0;
        ClientToImagePoint(c.pt, c.area, 200, c.zoom, 1000, 800, sx, sy, x, y);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(sx, c.sx);  // zoomed: the origin stays
        EXPECT_DOUBLE_EQ(sy, c.sy);
    }
}

TEST(ViewGeometry, ClientToImageFitResetsOriginAndMapsWholeArea) {
    const RECT area = {20, 10, 660, 490};  // 640 x 480 showing 1280 x 960
    double sx = -33, sy = -44, x = 0, y = 0;
    ClientToImagePoint({20, 10}, area, 0, 0.5, 1280, 960, sx, sy, x, y);
    EXPECT_EQ(sx, 0.0);
    EXPECT_EQ(sy, 0.0);
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
    ClientToImagePoint({660, 490}, area, 0, 0.5, 1280, 960, sx, sy, x, y);
    EXPECT_DOUBLE_EQ(x, 1280.0);
    EXPECT_DOUBLE_EQ(y, 960.0);
    ClientToImagePoint({340, 250}, area, 0, 0.5, 1280, 960, sx, sy, x, y);
    EXPECT_DOUBLE_EQ(x, 640.0);
    EXPECT_DOUBLE_EQ(y, 480.0);
    // An empty area maps to 0 instead of dividing by zero.
    ClientToImagePoint({5, 5}, RECT{5, 5, 5, 5}, 0, 0.5, 1280, 960, sx, sy, x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST(ViewGeometry, ScrollOriginClamp) {
    struct Case {
        double origin, zoom;
        int view, image;
        double expected;
    } cases[] = {
        {25, 2.0, 640, 1000, 0},          // past the left edge: exactly 0
        {0, 2.0, 640, 1000, 0},
        {-500, 2.0, 640, 1000, -500},     // inside
        {-900, 2.0, 640, 1000, -680},     // past the right edge: last column at the control's edge
        {-680.5, 2.0, 640, 1000, -680},
        {-10, 0.5, 640, 100, 0},          // image smaller than the control: stays at 0
        {-10, 1.0, 640, 640, 0},          // exactly fitting: 0
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ClampScrollOrigin(c.origin, c.zoom, c.view, c.image), c.expected)
            << c.origin << " " << c.zoom << " " << c.view << " " << c.image;
}

TEST(ViewGeometry, ScrollBars) {
    // Fit mode: no bars, origin 0.
    ScrollLayout s = LayoutScrollBars(0, 0.5, 1280, 960, 640, 480, -30, -40);
    EXPECT_FALSE(s.showH);
    EXPECT_FALSE(s.showV);
    EXPECT_EQ(s.scrollX, 0.0);
    EXPECT_EQ(s.scrollY, 0.0);

    // Zoomed image smaller than the control: no bars.
    s = LayoutScrollBars(50, 0.5, 1000, 800, 640, 480, 0, 0);
    EXPECT_FALSE(s.showH);
    EXPECT_FALSE(s.showV);

    // Wider than the control only: a horizontal bar over the scaled width, page = control width.
    s = LayoutScrollBars(200, 2.0, 1000, 200, 640, 480, -100, 0);
    EXPECT_TRUE(s.showH);
    EXPECT_FALSE(s.showV);
    EXPECT_EQ(s.rangeH, 2000);
    EXPECT_EQ(s.pageH, 640);
    EXPECT_EQ(s.posH, 200);
    EXPECT_EQ(s.scrollX, -100.0);

    // Scrolled past the bottom right: clamped, and the bars show the clamped origin.
    s = LayoutScrollBars(200, 2.0, 1000, 800, 640, 480, -5000, -5000);
    EXPECT_TRUE(s.showV);
    EXPECT_EQ(s.scrollX, -680.0);
    EXPECT_EQ(s.scrollY, -560.0);
    EXPECT_EQ(s.posH, 1360);
    EXPECT_EQ(s.posV, 1120);
    EXPECT_EQ(s.posH + s.pageH, s.rangeH);
    EXPECT_EQ(s.posV + s.pageV, s.rangeV);
}
