// The automatic counter's whole run (marking, closing for similar colour, labelling inside the
// margin, statistics) on a 5-megapixel picture holding about 1,000 dark discs, by each method: the
// time a click on "テスト実行" costs in the image window, without the preview.
#include "Bench.h"

#include <string>

#include "image/DibImage.h"
#include "measure/AutoCounter.h"
#include "measure/MeasureWorkspace.h"

namespace {

constexpr int kW = 2592, kH = 1944, kStep = 70, kRadius = 6;
constexpr double kMp = kW * kH / 1e6;
constexpr int kDark = 40, kLight = 180;

struct Scene {
    CDibImage grey, colour;
    int discs = 0;
    Scene() {
        bench::Check(grey.CreateBuffer(kW, kH, 8) == 1 && colour.CreateBuffer(kW, kH, 24) == 1, "create pictures");
        for (int y = 0; y < kH; ++y) {
            uint8_t* g = grey.Row(kH - 1 - y);
            uint8_t* c = colour.Row(kH - 1 - y);
            for (int x = 0; x < kW; ++x) {
                const int dx = x % kStep - kStep / 2, dy = y % kStep - kStep / 2;
                const bool dark = dx * dx + dy * dy <= kRadius * kRadius;
                const auto v = static_cast<uint8_t>(dark ? kDark : kLight);
                g[x] = v;
                c[3 * x] = c[3 * x + 1] = c[3 * x + 2] = v;
            }
        }
        // Every disc whose centre lies on the picture is whole and clear of the 10-pixel margin.
        discs = ((kW - 1 - kStep / 2) / kStep + 1) * ((kH - 1 - kStep / 2) / kStep + 1);
        bench::Check(discs > 900 && discs < 1100, "about 1,000 particles");
    }
    void Count(const CDibImage& picture, CountMethod method) {
        CAutoCounter counter;
        counter.m_crColor = RGB(kDark, kDark, kDark);
        counter.m_nLevel = method == CountMethod::SimilarColour ? 20 : 50;
        counter.m_nMin = 10;
        counter.m_nMax = 10000;
        bench::Check(CountParticles(picture, method, counter, CountView{}) == discs, "every disc counted");
    }
};

Scene& S() {
    static Scene s;
    return s;
}

}  // namespace

DV_BENCH {
    const std::string size8 = std::to_string(kW) + "x" + std::to_string(kH) + " 8-bit";
    const std::string size24 = std::to_string(kW) + "x" + std::to_string(kH) + " 24-bit";
    cases.push_back({"CountParticles similar colour (mark, close, label)", size24, kMp, [] { S(); },
                     [] { S().Count(S().colour, CountMethod::SimilarColour); }});
    cases.push_back({"CountParticles similar colour (mark, close, label)", size8, kMp, [] { S(); },
                     [] { S().Count(S().grey, CountMethod::SimilarColour); }});
    cases.push_back({"CountParticles brightness difference (mark d=10, label)", size8, kMp, [] { S(); },
                     [] { S().Count(S().grey, CountMethod::BrightnessDifference); }});
});
