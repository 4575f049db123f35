// The tone curves of a camera: natural cubic splines through the control points of each curve
// (entry x of a curve's point table holds the output level at input x, -1 for none), evaluated
// into the 8-bit table of the curve and the 10- to 16-bit tables the camera shares between them.
#pragma once
#include <cstdint>

class CCameraUnit;

namespace dv::view {

constexpr int kToneCurves = 4;       // 0 RGB, 1 R, 2 G, 3 B
constexpr int kToneMaxPoints = 256;  // at most one point per input level

// The natural cubic spline through n points (X increasing), single precision: zero second
// derivative at both ends; at and above the last point a straight line of slope 1. With two
// points it is the line through them (no system to solve).
class NaturalSpline {
public:
    NaturalSpline(int n, const float* X, const float* Y);
    float operator()(float x) const;

private:
    int m_n;
    float m_x[kToneMaxPoints];
    float m_y[kToneMaxPoints];
    float m_h[kToneMaxPoints];
    float m_c[kToneMaxPoints];
};

// S(x) of the spline through the n points (one evaluation; UpdateCurve keeps the coefficients).
float EvalNaturalSpline(int n, const float* X, const float* Y, float x);

// Curve `curve` of the camera evaluated into its 8-bit table and into the 10-, 12-, 14- and
// 16-bit tables; curve 0 (RGB) also overwrites the 8-bit tables of curves 1 to 3. Each table is
// made whole in its idle buffer and then published, so a frame never sees a table half made.
// A curve with fewer than two points changes nothing.
void UpdateCurve(CCameraUnit& camera, int curve);
// Every curve back to the two points (0, 0) and (255, 255), every table the identity.
void ResetToneCurves(CCameraUnit& camera);

}  // namespace dv::view
