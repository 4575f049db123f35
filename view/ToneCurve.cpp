/*
 * Turns each curve's control points into a natural cubic spline and samples it at every integer
 * input to fill the camera's lookup tables; a reset fills them with the identity instead.
 * NaturalSpline solves its tridiagonal system once, in the constructor, and keeps the segment
 * widths m_h and the coefficients m_c (half the second derivative at each point), so UpdateCurve
 * can evaluate it tens of thousands of times cheaply. Every table is written through its own
 * Update with a fill callback.
 */
#include "view/ToneCurve.h"

#include <cstring>
#include <iterator>

#include "camera/CameraUnit.h"

namespace dv::view {

// n is clamped to 0..kToneMaxPoints, and m_c is zeroed first, so with fewer than three points
// every segment stays linear.
NaturalSpline::NaturalSpline(int n, const float* X, const float* Y) : m_n(n < 0 ? 0 : n > kToneMaxPoints ? kToneMaxPoints : n) {
    for (int i = 0; i < m_n; ++i) m_x[i] = X[i], m_y[i] = Y[i], m_c[i] = 0.0f;
    for (int i = 0; i + 1 < m_n; ++i) m_h[i] = m_x[i + 1] - m_x[i];
    if (m_n < 3) return;  // a line: all second derivatives zero
    float d[kToneMaxPoints], r[kToneMaxPoints], mu[kToneMaxPoints], z[kToneMaxPoints];
    // Only the interior points 1..n-2 get an equation: d is the diagonal and r the right side; c
    // of both end points stays 0. Example: points (0,0), (128,64), (255,255) give h = 128, 127,
    // d[1] = 510, r[1] = 3 × (191/127 − 64/128) ≈ 3.01, and so c[1] ≈ 0.0059.
    for (int i = 1; i <= m_n - 2; ++i) {
        d[i] = 2.0f * (m_h[i - 1] + m_h[i]);
        r[i] = 3.0f * ((m_y[i + 1] - m_y[i]) / m_h[i] - (m_y[i] - m_y[i - 1]) / m_h[i - 1]);
    }
    // Forward sweep of the tridiagonal elimination. With n = 3 the loop below does not run, and
    // z[1] is already the solution.
    mu[1] = m_h[1] / d[1];
    z[1] = r[1] / d[1];
    for (int i = 2; i <= m_n - 2; ++i) {
        const float l = d[i] - m_h[i - 1] * mu[i - 1];
        mu[i] = m_h[i] / l;
        z[i] = (r[i] - m_h[i - 1] * z[i - 1]) / l;
    }
    // Back substitution from n-2 down to 1; m_c[n-1] is still 0 from the copy loop, which keeps
    // the natural end.
    for (int j = m_n - 2; j >= 1; --j) m_c[j] = z[j] - mu[j] * m_c[j + 1];
}

float NaturalSpline::operator()(float x) const {
    if (m_n == 0) return x;
    // At or past the last point, the result is a slope-1 line through that point: with the last
    // point at (255, 200), x = 260 gives 205. With one point, the whole curve is that shift. Below
    // the first point, the first segment's cubic is extrapolated.
    if (m_n == 1 || x >= m_x[m_n - 1]) return m_y[m_n - 1] + (x - m_x[m_n - 1]);
    int k = 0;
    while (k + 2 < m_n && !(x < m_x[k + 1])) ++k;
    const float h = m_h[k], t = x - m_x[k];
    // b is the slope at m_x[k] and e the cubic coefficient; the return evaluates y + b·t + c·t² +
    // e·t³ in Horner form.
    const float b = (m_y[k + 1] - m_y[k]) / h - h * (2.0f * m_c[k] + m_c[k + 1]) / 3.0f;
    const float e = (m_c[k + 1] - m_c[k]) / (3.0f * h);
    return m_y[k] + t * (b + t * (m_c[k] + t * e));
}

// Solves the whole system for a single value.
float EvalNaturalSpline(int n, const float* X, const float* Y, float x) { return NaturalSpline(n, X, Y)(x); }

namespace {

template <class T, size_t N>
void FillTable(T (&table)[N], int limit, const NaturalSpline& s) {
    // Samples the spline at integer inputs 0..N-1, clamps to [0, limit] and truncates (12.9
    // becomes 12). In the deeper tables, inputs above 255 lie on the slope-1 line: with the last
    // point at (255, 200), entry 1000 of the 1024 table is 945.
    for (size_t x = 0; x < N; ++x) {
        const float v = s(static_cast<float>(x));
        const int level = v <= 0.0f ? 0 : v >= static_cast<float>(limit) ? limit : static_cast<int>(v);
        table[x] = static_cast<T>(level);
    }
}

template <class T, size_t N>
void FillIdentity(T (&table)[N]) {
    for (size_t x = 0; x < N; ++x) table[x] = static_cast<T>(x);
}

// The 10- to 16-bit tables, each published whole.
template <class Fill>
void UpdateDeepTables(CCameraUnit& camera, Fill&& fill) {
    camera.m_ToneLut10.Update(fill);
    camera.m_ToneLut12.Update(fill);
    camera.m_ToneLut14.Update(fill);
    camera.m_ToneLut16.Update(fill);
}

}  // namespace

// An out-of-range curve index changes nothing.
void UpdateCurve(CCameraUnit& camera, int curve) {
    if (curve < 0 || curve >= kToneCurves) return;
    float X[kToneMaxPoints], Y[kToneMaxPoints];
    int n = 0;
    // Compacts the columns that hold a point (y ≥ 0) into increasing X, the order the spline
    // requires.
    for (int x = 0; x < kToneMaxPoints; ++x) {
        const int y = camera.m_TonePoints[curve][x];
        if (y < 0) continue;
        X[n] = static_cast<float>(x);
        Y[n] = static_cast<float>(y);
        ++n;
    }
    if (n < 2) return;
    const NaturalSpline s(n, X, Y);
    // Only this curve's 8-bit table is filled, except that curve 0 also copies its table over
    // curves 1 to 3. Their point tables are left as they were.
    camera.m_ToneLut8.Update([&](uint8_t (&luts)[kToneCurves][256]) {
        FillTable(luts[curve], 255, s);
        if (curve == 0)
            for (int c = 1; c < kToneCurves; ++c) std::memcpy(luts[c], luts[0], sizeof(luts[0]));
    });
    // The deep tables are one set per camera, so they always follow the curve updated last. Each
    // limit is the table's size minus one.
    UpdateDeepTables(camera, [&](auto& lut) { FillTable(lut, static_cast<int>(std::size(lut)) - 1, s); });
}

void ResetToneCurves(CCameraUnit& camera) {
    for (int c = 0; c < kToneCurves; ++c) {
        for (int x = 0; x < 256; ++x) camera.m_TonePoints[c][x] = -1;
        camera.m_TonePoints[c][0] = 0;
        camera.m_TonePoints[c][255] = 255;
        // 2 matches the two points just set: the dialog counts a curve's points in
        // m_ToneCurveType.
        camera.m_ToneCurveType[c] = 2;
    }
    // The identity equals the spline through (0,0) and (255,255), so no spline is needed.
    camera.m_ToneLut8.Update([](uint8_t (&luts)[kToneCurves][256]) {
        for (auto& lut : luts) FillIdentity(lut);
    });
    UpdateDeepTables(camera, [](auto& lut) { FillIdentity(lut); });
}

}  // namespace dv::view
