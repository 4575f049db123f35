// Per-frame measurements at 5 megapixels: histogram (8 and 16 bits), focus value, mean level.
#include "Bench.h"

#include <vector>

#include "image/Analysis.h"

namespace {

constexpr int kW = 2592, kH = 1944;
constexpr double kMp = kW * kH / 1e6;

// A textured frame: soft bands with sharp edges every 64 columns and a little noise, so the
// focus window sees both counted and uncounted magnitudes.
struct Frames {
    std::vector<uint8_t> grey;
    std::vector<uint16_t> deep;
    std::vector<uint8_t> edges;
    std::vector<int32_t> hist = std::vector<int32_t>(65536);
    ImageDesc grey8{}, deep16{}, edges8{};
    Frames() {
        grey.resize(static_cast<size_t>(kW) * kH);
        deep.resize(grey.size());
        edges.resize(grey.size());
        unsigned seed = 1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int v = ((x / 64) % 2 ? 160 : 60) + (y * 37 / kH) + static_cast<int>(seed >> 28);
                grey[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(v);
                deep[static_cast<size_t>(y) * kW + x] = static_cast<uint16_t>(v * 4 + (seed >> 30));
            }
        grey8 = {40, kW, kH, kW, 8, grey.data(), {0, 0, kW, kH}};
        deep16 = {40, kW, kH, kW * 2, 16, reinterpret_cast<uint8_t*>(deep.data()), {0, 0, kW, kH}};
        edges8 = {40, kW, kH, kW, 8, edges.data(), {0, 0, kW, kH}};
    }
};

Frames& F() {
    static Frames f;
    return f;
}

}  // namespace

DV_BENCH {
    const std::string size8 = std::to_string(kW) + "x" + std::to_string(kH) + " 8-bit";
    const std::string size16 = std::to_string(kW) + "x" + std::to_string(kH) + " 16-bit";
    cases.push_back({"ComputeHistogram", size8, kMp, [] { F(); }, [] {
                         AnalysisParams a;
                         a.pHistogram = F().hist.data();
                         ComputeHistogram(&F().grey8, nullptr, &a, 0, 0);
                     }});
    cases.push_back({"ComputeHistogram", size16, kMp, [] { F(); }, [] {
                         AnalysisParams a;
                         a.pHistogram = F().hist.data();
                         ComputeHistogram(&F().deep16, nullptr, &a, 0, 0);
                     }});
    cases.push_back({"MeasureEdgeFocus (whole frame)", size8, kMp, [] { F(); }, [] {
                         AnalysisParams a;
                         MeasureEdgeFocus(&F().grey8, nullptr, &a, 0, 0);
                     }});
    // The live focus value measures the middle 40 % of each side.
    const double focusMp = (kW * 7 / 10 - kW * 3 / 10) * (kH * 7 / 10 - kH * 3 / 10) / 1e6;
    cases.push_back({"MeasureEdgeFocus (focus area)", size8, focusMp, [] { F(); }, [] {
                         AnalysisParams a;
                         ImageDesc d = F().grey8;
                         d.rcRoi = {kW * 3 / 10, kH * 3 / 10, kW * 7 / 10, kH * 7 / 10};
                         MeasureEdgeFocus(&d, nullptr, &a, 0, 0);
                     }});
    cases.push_back({"MeasureEdgeFocus + edge image", size8, kMp, [] { F(); }, [] {
                         AnalysisParams a;
                         MeasureEdgeFocus(&F().edges8, &F().grey8, &a, 0, 0);
                     }});
    cases.push_back({"MeasureMeanLevel", size8, kMp, [] { F(); }, [] {
                         AnalysisParams a;
                         MeasureMeanLevel(&F().grey8, nullptr, &a, 0, 0);
                     }});
    cases.push_back({"MeasureMeanLevel", size16, kMp, [] { F(); }, [] {
                         AnalysisParams a;
                         MeasureMeanLevel(&F().deep16, nullptr, &a, 0, 0);
                     }});
});
