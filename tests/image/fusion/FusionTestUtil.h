// Planes and comparisons shared by the fusion tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/fusion/FloatImage.h"

namespace fusion_test {

// A plane of pseudo-random samples in 0..255 (the same for the same seed).
inline FUSION::CFloatImage RandomPlane(int w, int h, uint32_t seed) {
    FUSION::CFloatImage p;
    p.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            p.At(x, y) = static_cast<float>(seed >> 24);
        }
    return p;
}

// A smooth plane with a ramp and a few waves, as pictures mostly are.
inline FUSION::CFloatImage SmoothPlane(int w, int h, float phase) {
    FUSION::CFloatImage p;
    p.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = 100.0f + 0.3f * x - 0.2f * y + 40.0f * std::sin(0.21f * x + phase) * std::cos(0.17f * y);
    return p;
}

inline FUSION::CFloatImage Negated(const FUSION::CFloatImage& a) {
    FUSION::CFloatImage b = a.Clone();
    b.Scale(-1.0f);
    return b;
}

inline float MaxAbsDiff(const FUSION::CFloatImage& a, const FUSION::CFloatImage& b) {
    float worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) worst = std::max(worst, std::fabs(a.At(x, y) - b.At(x, y)));
    return worst;
}

inline bool SameBits(const FUSION::CFloatImage& a, const FUSION::CFloatImage& b) {
    if (!a.SameSize(b)) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

}  // namespace fusion_test
