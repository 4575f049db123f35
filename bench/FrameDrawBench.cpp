// Drawing a frame for the window at 5 megapixels into a 1280 x 960 picture: the frame alone at
// fit (area average), 50 % and 200 %, and the composite with a grid, sight circles and a cross
// line. Off screen: the GDI blit to the window itself is left out.
#include "Bench.h"

#include <cstring>
#include <memory>

#include "view/FrameOverlay.h"

namespace {

constexpr int kFrameW = 2592, kFrameH = 1944;
constexpr int kPictureW = 1280, kPictureH = 960;

struct DrawBench {
    CDibImage frame, picture, work;
    SCALEPARAM calibration;
    dv::view::OverlayInputs overlays;

    DrawBench(int bpp) {
        frame.Create(kFrameW, kFrameH, bpp);
        if (bpp == 8) frame.SetColorTable(0, nullptr, 0, 256);
        for (int y = 0; y < kFrameH; ++y)
            for (int i = 0; i < frame.m_nStride; ++i) frame.Row(y)[i] = static_cast<BYTE>(i + y);
        picture.Create(kPictureW, kPictureH, 24);
        calibration.x = calibration.y = 1000.0;  // 10 um per pixel: circles 100 pixels apart
        calibration.Size = {50, 50, 50, 50};
        overlays.calibration = &calibration;
        overlays.grid.ShowFlg = 1;
        overlays.grid.Interval = 100;
        overlays.grid.Color = 0x0000FF;
        overlays.target.ShowCircle = 1;
        overlays.target.ShowCrossLine = 1;
        overlays.target.CircleNum = 5;
        overlays.target.Interval = 1000;
        overlays.target.Unit = 0;
        overlays.target.Pos = {kFrameW / 2, kFrameH / 2};
    }
};

dv::view::FrameView View(int zoom) {
    dv::view::FrameView v;
    v.zoomPercent = zoom;
    v.zoom = zoom ? zoom / 100.0 : 1.0;
    return v;
}

std::shared_ptr<DrawBench> g_grey, g_colour;

}  // namespace

DV_BENCH {
    const double mp = static_cast<double>(kPictureW) * kPictureH / 1e6;
    const std::string size = "2592x1944 into 1280x960";
    auto grey = [] { if (!g_grey) g_grey = std::make_shared<DrawBench>(8); };
    auto colour = [] { if (!g_colour) g_colour = std::make_shared<DrawBench>(24); };
    cases.push_back({"frame, fit (8-bit)", size, mp, grey, [] { bench::RequireOk(dv::view::DrawFrameInto(g_grey->picture, g_grey->frame, View(0)), "DrawFrameInto"); }});
    cases.push_back({"frame, fit (24-bit)", size, mp, colour, [] { bench::RequireOk(dv::view::DrawFrameInto(g_colour->picture, g_colour->frame, View(0)), "DrawFrameInto"); }});
    cases.push_back({"frame, 50% (24-bit)", size, mp, colour, [] { bench::RequireOk(dv::view::DrawFrameInto(g_colour->picture, g_colour->frame, View(50)), "DrawFrameInto"); }});
    cases.push_back({"frame, 200% (24-bit)", size, mp, colour, [] { bench::RequireOk(dv::view::DrawFrameInto(g_colour->picture, g_colour->frame, View(200)), "DrawFrameInto"); }});
    cases.push_back({"composite, fit, nothing", size, mp, colour, [] {
        DrawBench& b = *g_colour;
        dv::view::OverlayInputs none;
        bench::RequireOk(dv::view::ComposeFrame(nullptr, RECT{0, 0, kPictureW, kPictureH}, b.frame, View(0), none, b.picture, b.work), "ComposeFrame");
    }});
    cases.push_back({"composite, fit, grid", size, mp, colour, [] {
        DrawBench& b = *g_colour;
        dv::view::OverlayInputs in;
        in.grid = b.overlays.grid;
        bench::RequireOk(dv::view::ComposeFrame(nullptr, RECT{0, 0, kPictureW, kPictureH}, b.frame, View(0), in, b.picture, b.work), "ComposeFrame");
    }});
    cases.push_back({"composite, fit, grid + circles (24-bit)", size, mp, colour, [] {
        DrawBench& b = *g_colour;
        bench::RequireOk(dv::view::ComposeFrame(nullptr, RECT{0, 0, kPictureW, kPictureH}, b.frame, View(0), b.overlays, b.picture, b.work), "ComposeFrame");
    }});
});
