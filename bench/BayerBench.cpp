// Demosaicing of a whole frame at 5 and 20 megapixels with white-balance gains of 130 % and 160 %:
// 8-bit mosaics into 24-bit pictures with every method the frame processing can pick, 16-bit
// mosaics (12 significant bits, whose sums fit 16-bit lanes, and 14) into 48-bit ones; each row
// names the vector form this processor runs for it. Each row is read against a copy of its output.
#include "Bench.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/Bayer.h"
#include "image/BayerKernel.h"
#include "image/CpuCaps.h"

namespace {

struct Frame {
    std::vector<uint8_t> src, dst;
    ImageDesc s{}, d{};
};

Frame& Shared() {
    static Frame f;  // one pair of buffers for all cases: 20-megapixel 16-bit frames are large
    return f;
}

void Prepare(int w, int h, int srcBits, int dstBits, int sampleBits) {
    Frame& f = Shared();
    const int ss = ((w * srcBits + 31) / 32) * 4, ds = ((w * dstBits + 31) / 32) * 4;
    f.src.resize(static_cast<size_t>(ss) * h);
    f.dst.assign(static_cast<size_t>(ds) * h, 0);
    std::mt19937 rng(1);
    for (auto& b : f.src) b = static_cast<uint8_t>(rng());
    if (srcBits == 16)
        for (size_t i = 1; i < f.src.size(); i += 2) f.src[i] &= (1 << (sampleBits - 8)) - 1;  // high bytes
    f.s = {kImageDescSize, w, h, ss, srcBits, f.src.data(), {0, 0, w, h}};
    f.d = {kImageDescSize, w, h, ds, dstBits, f.dst.data(), {0, 0, w, h}};
}

// Pixels a pass writes: the interior, the whole frame with the border pass, or for method 3 the
// two 16-column strips (each keeps its own two outer columns).
double PixelsProduced(int w, int h, int method, int post) {
    if (post) return double(w) * h;
    if (method != BAYER_METHOD_STRIPS) return double(w - 4) * (h - 4);
    const int u = ((w - 4) / 16) * 16;
    const int columns = (std::min(w, 16) - 4) + (std::min(w, u + 16) - u - 4);
    return double(columns) * (h - 4);
}

struct Setting {
    const char* name;
    int bits, method, post, flip;
    int sampleBits;  // significant bits of 16-bit samples
};

// The vector form this processor's capability word selects for a method, as the row names it.
std::string Form(int bits, int method) {
    if (bits == 8 && method == BAYER_METHOD_STRIPS) return "";
    static const char* const kNames[] = {"SSE2", "SSE3", "SSSE3", "AVX2"};
    const bayer::Isa isa = bayer::ProcessorKernelIsa(ProcessorSimdFlags(), bits == 8 && method == BAYER_METHOD_SSE3);
    return std::string(" [") + kNames[static_cast<int>(isa)] + " form]";
}

void Add(std::vector<bench::Case>& cases, const Setting& s, int w, int h) {
    const int dstBits = s.bits == 8 ? 24 : 48;
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(s.bits) + "->" +
                             std::to_string(dstBits);
    const size_t outBytes = size_t(w) * h * (dstBits / 8);
    const Setting set = s;
    cases.push_back({s.name + Form(s.bits, s.method), size, PixelsProduced(w, h, s.method, s.post) / 1e6,
                     [=] { Prepare(w, h, set.bits, dstBits, set.sampleBits); },
                     [=] {
                         BayerParams p;
                         p.nMethod = set.method;
                         p.bPostPass = set.post;
                         p.bFlip = set.flip;
                         p.nBits = set.sampleBits;
                         p.nGainB = 130;
                         p.nGainR = 160;
                         bench::Require(DemosaicBayer(&Shared().d, &Shared().s, &p, 0, 0), "DemosaicBayer");
                     },
                     bench::CopyFloor(outBytes)});
}

}  // namespace

DV_BENCH {
    static const Setting kSettings[] = {
        {"DemosaicBayer 8-bit method 2 + border pass", 8, 2, 1, 0, 8},
        {"DemosaicBayer 8-bit method 2 + border pass, flipped", 8, 2, 1, 1, 8},
        {"DemosaicBayer 8-bit method 1 + border pass", 8, 1, 1, 0, 8},
        {"DemosaicBayer 8-bit method 0 (exact) + border pass", 8, 0, 1, 0, 8},
        {"DemosaicBayer 8-bit method 0 (exact) + border pass, flipped", 8, 0, 1, 1, 8},
        {"DemosaicBayer 8-bit method 2, interior only", 8, 2, 0, 0, 8},
        {"DemosaicBayer 8-bit method 3 (two 16-column strips only)", 8, 3, 0, 0, 8},
        {"DemosaicBayer 16-bit (12 bits), interior only", 16, 0, 0, 0, 12},
        {"DemosaicBayer 16-bit (12 bits), flipped, interior only", 16, 0, 0, 1, 12},
        {"DemosaicBayer 16-bit (14 bits: 32-bit lanes), interior only", 16, 0, 0, 0, 14},
    };
    const int sizes[2][2] = {{2592, 1944}, {5472, 3648}};
    for (const auto& s : sizes)
        for (const Setting& set : kSettings) Add(cases, set, s[0], s[1]);
});
