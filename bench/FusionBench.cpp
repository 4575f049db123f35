// Multi-focus fusion of a five-picture focus stack, as the image window fuses marked files: new
// fusers (Reset), five 24-bit pictures added, the fused picture read back. One row per fuser and
// picture size; the line under each row gives the time per megapixel of one added picture. The
// program's fuser is timed again with its planes one after another, as it fused them before.
#include "Bench.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/fusion/FusionImage.h"

namespace {

constexpr int kPictures = 5;

struct Stack {
    int w, h;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> result;
    std::unique_ptr<CFusionImage> fusion;
};

// Five pictures of one textured scene, each with its own grain (as focus steps differ).
std::unique_ptr<Stack> MakeStack(int w, int h, int method, bool planesAtOnce = true) {
    auto s = std::make_unique<Stack>();
    s->w = w, s->h = h;
    const size_t bytes = static_cast<size_t>(CFusionImage::RowPitch(w, 24)) * h;
    uint32_t seed = 99;
    for (int i = 0; i < kPictures; ++i) {
        std::vector<uint8_t> p(bytes);
        for (size_t k = 0; k < bytes; ++k) {
            seed = seed * 1664525u + 1013904223u;
            p[k] = static_cast<uint8_t>(((k / 3) % 251) / 2 + (seed >> 27) * (i + 1));
        }
        s->pictures.push_back(std::move(p));
    }
    s->result.resize(bytes);
    s->fusion = std::make_unique<CFusionImage>(method);
    s->fusion->SetPlanesAtOnce(planesAtOnce);
    bench::Require(s->fusion->SetSize(w, h), "CFusionImage::SetSize");
    return s;
}

void FuseStack(Stack& s) {
    bench::Require(s.fusion->Reset(), "CFusionImage::Reset");
    for (const auto& p : s.pictures) bench::Require(s.fusion->AddImage(24, p.data()), "CFusionImage::AddImage");
    bench::Require(s.fusion->GetResult(24, s.result.data()), "CFusionImage::GetResult");
}

}  // namespace

DV_BENCH {
    const struct { int method; const char* name; } methods[] = {
        {CFusionImage::kLaplace, "Laplace pyramid"},
        {CFusionImage::kWavelet, "Farras DWT"},
        {CFusionImage::kDualTreeWavelet, "Kingsbury dual-tree"},
    };
    const struct { int w, h; } sizes[] = {{1024, 1024}, {2592, 1944}};
    for (const auto& m : methods)
        for (const auto& sz : sizes) {
            auto state = std::make_shared<std::unique_ptr<Stack>>();
            const double mp = sz.w * static_cast<double>(sz.h) / 1e6;
            bench::Case c{std::string("CFusionImage Reset + 5 AddImage + GetResult, ") + m.name,
                          std::to_string(sz.w) + "x" + std::to_string(sz.h) + " x5",
                          kPictures * mp,
                          [state, sz, method = m.method] { *state = MakeStack(sz.w, sz.h, method); },
                          [state] { FuseStack(**state); }};
            c.perPictureMegapixels = mp;
            c.teardown = [state] { state->reset(); };
            cases.push_back(std::move(c));
        }
    // The program's fuser at 5 megapixels with its planes fused at once, beside the same with the
    // planes one after another (the former form), in the same run.
    for (const bool atOnce : {true, false}) {
        auto state = std::make_shared<std::unique_ptr<Stack>>();
        constexpr int w = 2592, h = 1944;
        const double mp = w * static_cast<double>(h) / 1e6;
        bench::Case c{std::string("CFusionImage Laplace 5 pictures, planes ") +
                          (atOnce ? "at once (3 threads)" : "one after another (before)"),
                      "2592x1944 x5", kPictures * mp,
                      [state, atOnce] { *state = MakeStack(w, h, CFusionImage::kLaplace, atOnce); },
                      [state] { FuseStack(**state); }};
        c.perPictureMegapixels = mp;
        c.teardown = [state] { state->reset(); };
        cases.push_back(std::move(c));
    }
});
