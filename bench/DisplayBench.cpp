// The display path of the image window, per frame: fitting a 1.3 MP frame to the window, scaling a
// larger frame to a 1280 x 960 drawing area, turning a 16-bit grey frame into 8-bit (or 24-bit)
// grey, and the software vertical mirror.
#include "Bench.h"

#include <string>
#include <vector>

#include "image/DisplayConvert.h"
#include "image/FlipImage.h"
#include "image/ResizeImage.h"

namespace {

struct Frame {
    std::vector<uint8_t> buf;
    ImageDesc desc{};
    void Make(int w, int h, int bits) {
        const int stride = (w * bits / 8 + 3) & ~3;
        buf.resize(static_cast<size_t>(stride) * h);
        for (size_t k = 0; k < buf.size(); ++k) buf[k] = static_cast<uint8_t>(k * 131 + (k >> 12));
        desc = ImageDesc{sizeof(ImageDesc), w, h, stride, bits, buf.data(), {0, 0, w, h}};
    }
    void Release() { std::vector<uint8_t>().swap(buf); }
};

// One source and one destination shared by every case; each case's setup sizes them.
Frame g_src, g_dst;

struct Sensor {
    const char* label;
    int w, h;
};
const Sensor kSensors[] = {{"5 MP", 2592, 1944}, {"20 MP", 5472, 3648}};

std::string SizeText(const Sensor& s, int bits) {
    return std::to_string(s.w) + "x" + std::to_string(s.h) + " " + std::to_string(bits) + "-bit";
}

void AddResize(std::vector<bench::Case>& cases, const Sensor& s, const char* name, int srcBits, int dstBits, int method) {
    const int w = s.w, h = s.h;
    // The rate counts the pixels produced: those of the 1280 x 960 picture.
    cases.push_back({name, SizeText(s, srcBits), 1280 * 960 / 1e6,
                     [=] {
                         g_src.Make(w, h, srcBits);
                         g_dst.Make(1280, 960, dstBits);
                     },
                     [=] {
                         ResizeParams p{{sizeof(ResizeParams), PARAM_KIND_RESIZE, 0}, method, 100, 12, 1};
                         bench::Require(ResizeImage(&g_dst.desc, &g_src.desc, &p, 0, 0), "ResizeImage");
                     }});
}

// The image window's fit: a 1.3 MP frame averaged into a drawing area smaller (or larger) than
// it, read against copying the frame's bytes once.
void AddFit(std::vector<bench::Case>& cases, int bits, int dw, int dh) {
    const int w = 1280, h = 1024;
    const std::string name = std::string("fit a frame to a ") + std::to_string(dw) + "x" + std::to_string(dh) +
                             " window, area average (" + (bits == 24 ? "colour" : "grey") + ")";
    bench::Case c{name, std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(bits) + "-bit",
                  dw * dh / 1e6,
                  [=] {
                      g_src.Make(w, h, bits);
                      g_dst.Make(dw, dh, bits);
                  },
                  [] {
                      ResizeParams p{{sizeof(ResizeParams), PARAM_KIND_RESIZE, 0}, RESIZE_AREA, 100, 10, 1};
                      bench::Require(ResizeImage(&g_dst.desc, &g_src.desc, &p, 0, 0), "ResizeImage");
                  }};
    c.reference = bench::CopyFloor(static_cast<size_t>(w) * h * bits / 8);
    cases.push_back(c);
}

void AddConvert(std::vector<bench::Case>& cases, const Sensor& s, const char* name, int dstBits, int flipV) {
    const int w = s.w, h = s.h;
    cases.push_back({name, SizeText(s, 16), w * h / 1e6,
                     [=] {
                         g_src.Make(w, h, 16);
                         g_dst.Make(w, h, dstBits);
                     },
                     [=] {
                         FlipParams p{sizeof(FlipParams), PARAM_KIND_FLIP, flipV, 0, 12, 1};
                         bench::Require(ConvertToDisplay(&g_dst.desc, &g_src.desc, &p, 0, 0), "ConvertToDisplay");
                     }});
}

void AddFlip(std::vector<bench::Case>& cases, const Sensor& s, const char* name, int bits, int flipV, int mirrorH) {
    const int w = s.w, h = s.h;
    cases.push_back({name, SizeText(s, bits), w * h / 1e6,
                     [=] {
                         g_dst.Release();
                         g_src.Make(w, h, bits);
                     },
                     [=] {
                         FlipParams p{sizeof(FlipParams), PARAM_KIND_FLIP, flipV, mirrorH, 10, 1};
                         bench::Require(FlipImage(&g_src.desc, nullptr, &p, 0, 0), "FlipImage");
                     }});
}

}  // namespace

DV_BENCH {
    AddFit(cases, 24, 1000, 800);
    AddFit(cases, 24, 640, 512);
    AddFit(cases, 24, 1100, 600);
    AddFit(cases, 24, 1600, 1280);
    AddFit(cases, 8, 1000, 800);
    for (const Sensor& s : kSensors) {
        AddResize(cases, s, "resize area to 1280x960 (colour)", 24, 24, RESIZE_AREA);
        AddResize(cases, s, "resize area to 1280x960 (grey to colour)", 8, 24, RESIZE_AREA);
        AddResize(cases, s, "resize area to 1280x960 (grey)", 8, 8, RESIZE_AREA);
        AddResize(cases, s, "resize nearest to 1280x960 (colour)", 24, 24, RESIZE_NEAREST);
        AddResize(cases, s, "resize 16-bit grey to 1280x960 colour", 16, 24, RESIZE_NEAREST);
        AddResize(cases, s, "resize bilinear to 1280x960 (colour)", 24, 24, RESIZE_BILINEAR);
        AddConvert(cases, s, "16-bit to 8-bit display", 8, 0);
        AddConvert(cases, s, "16-bit to 8-bit display, flipped", 8, 1);
        AddConvert(cases, s, "16-bit to 24-bit display", 24, 0);
        AddFlip(cases, s, "flip vertical (grey)", 8, 1, 0);
        AddFlip(cases, s, "flip vertical (colour)", 24, 1, 0);
        AddFlip(cases, s, "turn 180 degrees (colour)", 24, 1, 1);
    }
});
