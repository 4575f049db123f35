// Per-frame measurements: histogram (8, 16 and 24 bits, 5 and 20 megapixels), focus value and mean level
// (5 megapixels). Whole-frame rows are read against a read (or, with an edge image, a copy) of the frame.
#include "Bench.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/Analysis.h"

namespace {

struct Size {
    int w, h;
};
constexpr Size k5Mp{2592, 1944}, k20Mp{5472, 3648};

// A textured frame: soft bands with sharp edges every 64 columns and a little noise, so the
// focus window sees both counted and uncounted magnitudes.
struct Frames {
    int w, h;
    std::vector<uint8_t> grey;
    std::vector<uint16_t> deep;
    std::vector<uint8_t> edges;
    std::vector<uint8_t> colour;
    std::vector<int32_t> hist = std::vector<int32_t>(65536);
    ImageDesc grey8{}, deep16{}, edges8{}, colour24{};
    explicit Frames(Size s) : w(s.w), h(s.h) {
        grey.resize(static_cast<size_t>(w) * h);
        deep.resize(grey.size());
        edges.resize(grey.size());
        colour.resize(grey.size() * 3);
        unsigned seed = 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int v = ((x / 64) % 2 ? 160 : 60) + (y * 37 / h) + static_cast<int>(seed >> 28);
                grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
                deep[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(v * 4 + (seed >> 30));
                for (int k = 0; k < 3; ++k)
                    colour[(static_cast<size_t>(y) * w + x) * 3 + k] = static_cast<uint8_t>(v + k * 30 - (seed >> (29 - k)));
            }
        grey8 = {kImageDescSize, w, h, w, 8, grey.data(), {0, 0, w, h}};
        deep16 = {kImageDescSize, w, h, w * 2, 16, reinterpret_cast<uint8_t*>(deep.data()), {0, 0, w, h}};
        edges8 = {kImageDescSize, w, h, w, 8, edges.data(), {0, 0, w, h}};
        colour24 = {kImageDescSize, w, h, w * 3, 24, colour.data(), {0, 0, w, h}};
    }
    double Megapixels() const { return double(w) * h / 1e6; }
};

// One frame set at a time: the 20-megapixel one is large.
std::unique_ptr<Frames> g_frames;

Frames& F() { return *g_frames; }

std::function<void()> Use(Size s) {
    return [s] {
        if (!g_frames || g_frames->w != s.w) {
            g_frames.reset();
            g_frames = std::make_unique<Frames>(s);
        }
    };
}

std::string SizeText(Size s, int bits) { return std::to_string(s.w) + "x" + std::to_string(s.h) + " " + std::to_string(bits) + "-bit"; }

void AddHistogram(std::vector<bench::Case>& cases, Size s, int bits) {
    const size_t inBytes = size_t(s.w) * s.h * (bits / 8);
    cases.push_back({"ComputeHistogram, whole frame", SizeText(s, bits), s.w * double(s.h) / 1e6, Use(s),
                     [bits] {
                         AnalysisParams a;
                         a.pHistogram = F().hist.data();
                         const ImageDesc* d = bits == 8 ? &F().grey8 : bits == 16 ? &F().deep16 : &F().colour24;
                         bench::Require(ComputeHistogram(d, nullptr, &a, 0, 0), "ComputeHistogram");
                     },
                     bench::ReadFloor(inBytes)});
}

// A frame of one level throughout (a saturated or capped frame), where every pixel counts into the
// same entry: made before its row is timed and freed after.
struct FlatFrame {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> hist = std::vector<int32_t>(65536);
    ImageDesc d{};
    FlatFrame(Size s, int bits) : bytes(size_t(s.w) * s.h * (bits / 8)) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = bits == 16 ? (i % 2 ? 0x03 : 0xFF) : 200;  // 16 bpp: 1023
        d = {kImageDescSize, s.w, s.h, s.w * (bits / 8), bits, bytes.data(), {0, 0, s.w, s.h}};
    }
};

std::unique_ptr<FlatFrame> g_flat;

void AddFlatHistogram(std::vector<bench::Case>& cases, Size s, int bits) {
    const size_t inBytes = size_t(s.w) * s.h * (bits / 8);
    bench::Case c{"ComputeHistogram, whole frame of one level", SizeText(s, bits), s.w * double(s.h) / 1e6,
                  [s, bits] { g_flat = std::make_unique<FlatFrame>(s, bits); },
                  [] {
                      AnalysisParams a;
                      a.pHistogram = g_flat->hist.data();
                      bench::Require(ComputeHistogram(&g_flat->d, nullptr, &a, 0, 0), "ComputeHistogram");
                  },
                  bench::ReadFloor(inBytes)};
    c.teardown = [] { g_flat.reset(); };
    cases.push_back(std::move(c));
}

}  // namespace

DV_BENCH {
    for (Size s : {k5Mp, k20Mp}) {
        for (int bits : {8, 16, 24}) AddHistogram(cases, s, bits);
    }
    for (int bits : {8, 16, 24}) AddFlatHistogram(cases, k5Mp, bits);
    const Size s = k5Mp;
    const double mp = s.w * double(s.h) / 1e6;
    const size_t greyBytes = size_t(s.w) * s.h;
    cases.push_back({"MeasureEdgeFocus, whole frame", SizeText(s, 8), mp, Use(s), [] {
                         AnalysisParams a;
                         bench::Require(MeasureEdgeFocus(&F().grey8, nullptr, &a, 0, 0), "MeasureEdgeFocus");
                     },
                     bench::ReadFloor(greyBytes)});
    // The live focus value measures the middle 40 % of each side.
    const int fl = s.w * 3 / 10, ft = s.h * 3 / 10, fr = s.w * 7 / 10, fb = s.h * 7 / 10;
    const double focusMp = (fr - fl) * double(fb - ft) / 1e6;
    cases.push_back({"MeasureEdgeFocus, focus area (middle 40 %)", SizeText(s, 8), focusMp, Use(s), [=] {
                         AnalysisParams a;
                         ImageDesc d = F().grey8;
                         d.rcRoi = {fl, ft, fr, fb};
                         bench::Require(MeasureEdgeFocus(&d, nullptr, &a, 0, 0), "MeasureEdgeFocus");
                     }});
    cases.push_back({"MeasureEdgeFocus + edge image, whole frame", SizeText(s, 8), mp, Use(s), [] {
                         AnalysisParams a;
                         bench::Require(MeasureEdgeFocus(&F().edges8, &F().grey8, &a, 0, 0), "MeasureEdgeFocus");
                     },
                     bench::CopyFloor(greyBytes)});
    cases.push_back({"MeasureMeanLevel, whole frame", SizeText(s, 8), mp, Use(s), [] {
                         AnalysisParams a;
                         bench::Require(MeasureMeanLevel(&F().grey8, nullptr, &a, 0, 0), "MeasureMeanLevel");
                     },
                     bench::ReadFloor(greyBytes)});
    cases.push_back({"MeasureMeanLevel, whole frame", SizeText(s, 16), mp, Use(s), [] {
                         AnalysisParams a;
                         bench::Require(MeasureMeanLevel(&F().deep16, nullptr, &a, 0, 0), "MeasureMeanLevel");
                     },
                     bench::ReadFloor(greyBytes * 2)});
});
