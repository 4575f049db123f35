// The automatic particle counter's work on a 5-megapixel picture holding about 50,000 particles
// (discs, rings, U shapes and small squares on a grid of 10 pixels): marking into the mark map, and
// marking followed by labelling (labelling rewrites the map, so each run marks it afresh; the
// labelling alone is the difference of the two rows).
#include "Bench.h"

#include <string>

#include "image/DibImage.h"
#include "image/ParticleLabel.h"

namespace {

constexpr int kW = 2592, kH = 1944, kCell = 10;
constexpr double kMp = kW * kH / 1e6;
constexpr int kDark = 40, kLight = 180;

// Whether offset (dx, dy) from a cell's corner is part of the cell's particle.
bool InShape(int kind, int dx, int dy) {
    const int cx = dx - 4, cy = dy - 4, r2 = cx * cx + cy * cy;
    switch (kind) {
    case 0: return r2 <= 9;                                         // disc
    case 1: return r2 <= 12 && r2 >= 4;                             // ring
    case 2: return dx >= 1 && dx <= 7 && dy >= 1 && dy <= 7 &&      // U
                   (dx == 1 || dx == 7 || dy == 7);
    default: return dx >= 3 && dx <= 4 && dy >= 3 && dy <= 4;       // 2 x 2
    }
}

struct Scene {
    CDibImage grey, colour, map;
    int expected = 0;
    Scene() {
        bench::Check(grey.CreateBuffer(kW, kH, 8) == 1 && colour.CreateBuffer(kW, kH, 24) == 1 &&
                           map.CreateBuffer(kW, kH, 32) == 1,
                       "create pictures");
        unsigned seed = 3;
        for (int r = 0; r < kH; ++r) {
            uint8_t* g = grey.Row(r);
            uint8_t* c = colour.Row(r);
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int kind = (x / kCell + 3 * (r / kCell)) % 4;
                const bool dark = InShape(kind, x % kCell, r % kCell);
                const auto v = static_cast<uint8_t>((dark ? kDark : kLight) + static_cast<int>(seed >> 29));
                g[x] = v;
                c[3 * x] = v, c[3 * x + 1] = v, c[3 * x + 2] = static_cast<uint8_t>(v / 2);
            }
        }
        expected = MarkAndLabel();
        bench::Check(expected > 40000, "particles found");
    }
    uint32_t* Cells() const { return reinterpret_cast<uint32_t*>(map.m_pBits); }
    void MarkGrey() {
        const MarkGrayParams p{kDark, 20};
        const MarkGrayParams* pp = &p;
        bench::Check(map.ProcessClipped(MarkByGrayDistance, &grey, nullptr, 0, 0, MarkParamsArg(&pp)) == 1,
                       "MarkByGrayDistance");
    }
    int MarkAndLabel() {
        MarkGrey();
        std::vector<ParticleRecord> out;
        const RECT r{10, 10, kW - 10, kH - 10};
        return LabelParticles(Cells(), &grey, &r, 1, 1000000, 1e7, &out);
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
    cases.push_back({"MarkByGrayDistance", size8, kMp, [] { S(); }, [] { S().MarkGrey(); }});
    cases.push_back({"MarkByGrayDistance + LabelParticles", size8, kMp, [] { S(); },
                     [] { bench::Check(S().MarkAndLabel() == S().expected, "LabelParticles"); }});
    cases.push_back({"MarkByNeighbourMeanRect d=10", size8, kMp, [] { S(); }, [] {
                         const MarkLevelParams p{10, 30};
                         const MarkLevelParams* pp = &p;
                         bench::Check(S().map.ProcessClipped(MarkByNeighbourMeanRect, &S().grey, nullptr, 0, 0,
                                                               MarkParamsArg(&pp)) == 1,
                                        "MarkByNeighbourMeanRect");
                     }});
    cases.push_back({"MarkByColorDistance", size24, kMp, [] { S(); }, [] {
                         const MarkColorParams p{kDark / 2, kDark, kDark, 20};
                         const MarkColorParams* pp = &p;
                         bench::Check(S().map.ProcessClipped(MarkByColorDistance, &S().colour, nullptr, 0, 0,
                                                               MarkParamsArg(&pp)) == 1,
                                        "MarkByColorDistance");
                     }});
});
