// Demosaicing of a whole frame, each method at 5 and 20 megapixels; 8-bit mosaics into 24-bit
// pictures, 16-bit mosaics (12 significant bits) into 48-bit ones.
#include "Bench.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/Bayer.h"

namespace {

struct Frame {
    std::vector<uint8_t> src, dst;
    ImageDesc s{}, d{};
};

Frame& Shared() {
    static Frame f;  // one pair of buffers for all cases: 20-megapixel 16-bit frames are large
    return f;
}

void Prepare(int w, int h, int srcBits, int dstBits) {
    Frame& f = Shared();
    const int ss = ((w * srcBits + 31) / 32) * 4, ds = ((w * dstBits + 31) / 32) * 4;
    f.src.resize(static_cast<size_t>(ss) * h);
    f.dst.assign(static_cast<size_t>(ds) * h, 0);
    std::mt19937 rng(1);
    for (auto& b : f.src) b = static_cast<uint8_t>(rng());
    if (srcBits == 16)
        for (size_t i = 1; i < f.src.size(); i += 2) f.src[i] &= 0x0F;  // 12-bit samples
    f.s = {40, w, h, ss, srcBits, f.src.data(), {0, 0, w, h}};
    f.d = {40, w, h, ds, dstBits, f.dst.data(), {0, 0, w, h}};
}

void Add(std::vector<bench::Case>& cases, const char* name, int w, int h, int bits, int method, int post) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(bits) + "-bit";
    cases.push_back({name, size, w * static_cast<double>(h) / 1e6,
                     [=] { Prepare(w, h, bits, bits == 8 ? 24 : 48); },
                     [=] {
                         BayerParams p;
                         p.nMethod = method;
                         p.bPostPass = post;
                         p.nBits = 12;
                         p.nGainB = 130;
                         p.nGainR = 160;
                         DemosaicBayer(&Shared().d, &Shared().s, &p, 0, 0);
                     }});
}

}  // namespace

DV_BENCH {
    const int sizes[2][2] = {{2592, 1944}, {5472, 3648}};
    for (const auto& s : sizes) {
        Add(cases, "DemosaicBayer method 0 (plain)", s[0], s[1], 8, 0, 0);
        Add(cases, "DemosaicBayer method 1 (SSE2)", s[0], s[1], 8, 1, 0);
        Add(cases, "DemosaicBayer method 2 (SSE3)", s[0], s[1], 8, 2, 0);
        Add(cases, "DemosaicBayer method 3 (strips only)", s[0], s[1], 8, 3, 0);
        Add(cases, "DemosaicBayer method 2 + border pass", s[0], s[1], 8, 2, 1);
        Add(cases, "DemosaicBayer 16-bit (plain kernel)", s[0], s[1], 16, 0, 0);
    }
});
