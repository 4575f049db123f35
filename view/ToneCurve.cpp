#include "view/ToneCurve.h"

#include <cstring>
#include <vector>

#include "camera/CameraUnit.h"

namespace dv::view {

NaturalSpline::NaturalSpline(int n, const float* X, const float* Y) : m_n(n < 0 ? 0 : n > kToneMaxPoints ? kToneMaxPoints : n) {
    for (int i = 0; i < m_n; ++i) m_x[i] = X[i], m_y[i] = Y[i], m_c[i] = 0.0f;
    for (int i = 0; i + 1 < m_n; ++i) m_h[i] = m_x[i + 1] - m_x[i];
    if (m_n < 3) return;  // a line: all second derivatives zero
    float d[kToneMaxPoints], r[kToneMaxPoints], mu[kToneMaxPoints], z[kToneMaxPoints];
    for (int i = 1; i <= m_n - 2; ++i) {
        d[i] = 2.0f * (m_h[i - 1] + m_h[i]);
        r[i] = 3.0f * ((m_y[i + 1] - m_y[i]) / m_h[i] - (m_y[i] - m_y[i - 1]) / m_h[i - 1]);
    }
    mu[1] = m_h[1] / d[1];
    z[1] = r[1] / d[1];
    for (int i = 2; i <= m_n - 2; ++i) {
        const float l = d[i] - m_h[i - 1] * mu[i - 1];
        mu[i] = m_h[i] / l;
        z[i] = (r[i] - m_h[i - 1] * z[i - 1]) / l;
    }
    for (int j = m_n - 2; j >= 1; --j) m_c[j] = z[j] - mu[j] * m_c[j + 1];
}

float NaturalSpline::operator()(float x) const {
    if (m_n == 0) return x;
    if (m_n == 1 || x >= m_x[m_n - 1]) return m_y[m_n - 1] + (x - m_x[m_n - 1]);
    int k = 0;
    while (k + 2 < m_n && !(x < m_x[k + 1])) ++k;
    const float h = m_h[k], t = x - m_x[k];
    const float b = (m_y[k + 1] - m_y[k]) / h - h * (2.0f * m_c[k] + m_c[k + 1]) / 3.0f;
    const float e = (m_c[k + 1] - m_c[k]) / (3.0f * h);
    return m_y[k] + t * (b + t * (m_c[k] + t * e));
}

float EvalNaturalSpline(int n, const float* X, const float* Y, float x) { return NaturalSpline(n, X, Y)(x); }

namespace {

template <class T>
void FillTable(T* table, int size, int limit, const NaturalSpline& s) {
    for (int x = 0; x < size; ++x) {
        const float v = s(static_cast<float>(x));
        const int level = v <= 0.0f ? 0 : v >= static_cast<float>(limit) ? limit : static_cast<int>(v);
        table[x] = static_cast<T>(level);
    }
}

template <class T, size_t N>
void Publish(T (&target)[N], const std::vector<T>& made) {
    std::memcpy(target, made.data(), sizeof(target));
}

}  // namespace

void UpdateCurve(CCameraUnit& camera, int curve) {
    if (curve < 0 || curve >= kToneCurves) return;
    float X[kToneMaxPoints], Y[kToneMaxPoints];
    int n = 0;
    for (int x = 0; x < kToneMaxPoints; ++x) {
        const int y = camera.m_TonePoints[curve][x];
        if (y < 0) continue;
        X[n] = static_cast<float>(x);
        Y[n] = static_cast<float>(y);
        ++n;
    }
    if (n < 2) return;
    const NaturalSpline s(n, X, Y);
    uint8_t lut8[256];
    FillTable(lut8, 256, 255, s);
    std::vector<uint16_t> lut10(1024), lut12(4096), lut14(16384), lut16(65536);
    FillTable(lut10.data(), 1024, 1023, s);
    FillTable(lut12.data(), 4096, 4095, s);
    FillTable(lut14.data(), 16384, 16383, s);
    FillTable(lut16.data(), 65536, 65535, s);
    std::memcpy(camera.m_ToneLut8[curve], lut8, sizeof(lut8));
    if (curve == 0)
        for (int c = 1; c < kToneCurves; ++c) std::memcpy(camera.m_ToneLut8[c], lut8, sizeof(lut8));
    Publish(camera.m_ToneLut10, lut10);
    Publish(camera.m_ToneLut12, lut12);
    Publish(camera.m_ToneLut14, lut14);
    Publish(camera.m_ToneLut16, lut16);
}

void ResetToneCurves(CCameraUnit& camera) {
    for (int c = 0; c < kToneCurves; ++c) {
        for (int x = 0; x < 256; ++x) {
            camera.m_ToneLut8[c][x] = static_cast<uint8_t>(x);
            camera.m_TonePoints[c][x] = -1;
        }
        camera.m_TonePoints[c][0] = 0;
        camera.m_TonePoints[c][255] = 255;
        camera.m_ToneCurveType[c] = 2;
    }
    for (int x = 0; x < 1024; ++x) camera.m_ToneLut10[x] = static_cast<uint16_t>(x);
    for (int x = 0; x < 4096; ++x) camera.m_ToneLut12[x] = static_cast<uint16_t>(x);
    for (int x = 0; x < 16384; ++x) camera.m_ToneLut14[x] = static_cast<uint16_t>(x);
    for (int x = 0; x < 65536; ++x) camera.m_ToneLut16[x] = static_cast<uint16_t>(x);
}

}  // namespace dv::view
