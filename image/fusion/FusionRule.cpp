/*
 * Implements the max-select rule with SSE over float rows. Each operation walks the rows of the
 * second image and updates the first in place, four lanes at a time with unaligned loads and
 * stores, then one sample at a time for the tail. Approximations are summed and later divided by
 * the fuser's picture count, while details are chosen sample by sample, so only the lowpass
 * operations have a normalizing step.
 */
#include "image/fusion/FusionRule.h"

#include <emmintrin.h>

#include <cmath>

#include "image/fusion/Fusion.h"

namespace FUSION {

namespace {

// Clearing the sign bit of each lane gives its magnitude, as std::fabs does in the scalar tails.
inline __m128 Abs(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

// Bitwise blend: lanes whose mask is all ones take ifSet, lanes whose mask is zero take ifClear;
// the masks come from _mm_cmpgt_ps, so each lane is wholly one or the other.
inline __m128 Select(__m128 mask, __m128 ifSet, __m128 ifClear) {
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}

// Calls row(accRow, addRow, width) for every row of the second image's region.
template <class RowFn>
void ForRows(const CFloatImage& acc, const CFloatImage& add, RowFn row) {
    // acc must have at least as many rows and columns as add; any area of acc beyond add's size is
    // left alone.
    for (int y = 0; y < add.Height(); ++y) row(acc.Row(y), add.Row(y), add.Width());
}

void AddRow(float* acc, const float* add, int n) {
    int x = 0;
    // For n = 7 the vector loop covers samples 0 to 3 and the scalar loop 4 to 6.
    for (; x + 4 <= n; x += 4) _mm_storeu_ps(acc + x, _mm_add_ps(_mm_loadu_ps(acc + x), _mm_loadu_ps(add + x)));
    for (; x < n; ++x) acc[x] += add[x];
}

void SelectRow(float* acc, const float* add, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128 a = _mm_loadu_ps(acc + x), b = _mm_loadu_ps(add + x);
        // The comparison is strict, so on equal magnitudes, or a NaN in either lane, acc keeps its
        // value, matching the scalar tail.
        const __m128 larger = _mm_cmpgt_ps(Abs(b), Abs(a));
        _mm_storeu_ps(acc + x, Select(larger, b, a));
    }
    for (; x < n; ++x)
        if (std::fabs(add[x]) > std::fabs(acc[x])) acc[x] = add[x];
}

void DivideRow(float* row, int n, float count) {
    const __m128 d = _mm_set1_ps(count);
    int x = 0;
    for (; x + 4 <= n; x += 4) _mm_storeu_ps(row + x, _mm_div_ps(_mm_loadu_ps(row + x), d));
    for (; x < n; ++x) row[x] /= count;
}

void DivideByCount(const CFloatImage& image, const CFusion& fuser) {
    const float count = static_cast<float>(fuser.PictureCount());
    for (int y = 0; y < image.Height(); ++y) DivideRow(image.Row(y), image.Width(), count);
}

}  // namespace

void CMaxSelectRule::AddLowpass(const CFloatImage& acc, const CFloatImage& add) const {
    ForRows(acc, add, AddRow);
}

void CMaxSelectRule::SelectHighpass(const CFloatImage& acc, const CFloatImage& add) const {
    ForRows(acc, add, SelectRow);
}

void CMaxSelectRule::AddLowpassComplex(const CFloatImage& accRe, const CFloatImage& accIm, const CFloatImage& addRe,
                                       const CFloatImage& addIm) const {
    AddLowpass(accRe, addRe);
    AddLowpass(accIm, addIm);
}

void CMaxSelectRule::SelectHighpassComplex(const CFloatImage& accRe, const CFloatImage& accIm,
                                           const CFloatImage& addRe, const CFloatImage& addIm) const {
    for (int y = 0; y < addRe.Height(); ++y) {
        float *ar = accRe.Row(y), *ai = accIm.Row(y);
        const float *br = addRe.Row(y), *bi = addIm.Row(y);
        const int n = addRe.Width();
        int x = 0;
        for (; x + 4 <= n; x += 4) {
            const __m128 r0 = _mm_loadu_ps(ar + x), i0 = _mm_loadu_ps(ai + x);
            const __m128 r1 = _mm_loadu_ps(br + x), i1 = _mm_loadu_ps(bi + x);
            const __m128 m0 = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(r0, r0), _mm_mul_ps(i0, i0)));
            const __m128 m1 = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(r1, r1), _mm_mul_ps(i1, i1)));
            // Both parts of a coefficient come from the same picture, the one whose complex
            // magnitude is strictly larger; for acc (3, 4) and add (0, 5) both magnitudes are 5
            // and acc stays.
            const __m128 larger = _mm_cmpgt_ps(m1, m0);
            _mm_storeu_ps(ar + x, Select(larger, r1, r0));
            _mm_storeu_ps(ai + x, Select(larger, i1, i0));
        }
        for (; x < n; ++x) {
            const float m0 = std::sqrt(ar[x] * ar[x] + ai[x] * ai[x]);
            const float m1 = std::sqrt(br[x] * br[x] + bi[x] * bi[x]);
            if (m1 > m0) ar[x] = br[x], ai[x] = bi[x];
        }
    }
}

void CMaxSelectRule::NormalizeLowpass(const CFloatImage& image, const CFusion& fuser) const {
    DivideByCount(image, fuser);
}

// Details are selected, not summed, so there is nothing to divide.
void CMaxSelectRule::NormalizeHighpass(const CFloatImage&, const CFusion&) const {}

void CMaxSelectRule::NormalizeLowpassComplex(const CFloatImage& re, const CFloatImage& im,
                                             const CFusion& fuser) const {
    DivideByCount(re, fuser);
    DivideByCount(im, fuser);
}

void CMaxSelectRule::NormalizeHighpassComplex(const CFloatImage&, const CFloatImage&, const CFusion&) const {}

// The rule holds no state, so a fresh instance serves as a full copy.
CRef<CFusionRule> CMaxSelectRule::Clone() const { return CRef<CFusionRule>(new CMaxSelectRule); }

}  // namespace FUSION
