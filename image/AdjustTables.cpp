#include "image/AdjustTables.h"

#include <algorithm>
#include <cmath>

namespace {

double LogGammaExponent(int32_t gamma) {
    double g = gamma <= 100 ? gamma / 100.0 : 1.0 + (gamma - 100) / 10.0;
    if (g <= 0.001) g = 0.001;
    if (g >= 99.999) g = 99.999;
    return g;
}

// t = log10 of x = top * (v / top)^g, worked the way the table is defined.
inline double LogGammaLevel(int v, double logTop, double g) { return (std::log10(static_cast<double>(v)) - logTop) * g + logTop; }

// Entry 0 is 0 and a level below 0 gives 1; every other entry is level(t) of its level t.
template <class Level>
void FillLogGammaTable(uint16_t* table, int top, int32_t gamma, Level level) {
    const double g = LogGammaExponent(gamma);
    const double logTop = std::log10(static_cast<double>(top));
    table[0] = 0;
    for (int v = 1; v <= top; ++v) {
        const double t = LogGammaLevel(v, logTop, g);
        table[v] = static_cast<uint16_t>(t < 0 ? 1 : level(t));
    }
}

}  // namespace

void BuildLogGammaTable(uint16_t* table, int top, int32_t gamma) {
    FillLogGammaTable(table, top, gamma, [top](double t) {
        // The k with log10(k) >= t form a run up to top, and log10 rises strictly over the
        // integers, so the first such k is found by stepping from a guess near 10^t; the scan's
        // other condition, log10(k - 2) <= t, holds at that k or at no later one.
        const double x = std::pow(10.0, t);
        int k = x >= top + 1.0 ? top + 1 : std::max(3, static_cast<int>(std::ceil(x)));
        while (k > 3 && std::log10(static_cast<double>(k - 1)) >= t) --k;
        while (k <= top && std::log10(static_cast<double>(k)) < t) ++k;
        const bool found = k <= top && std::log10(static_cast<double>(k - 2)) <= t;
        return found ? k - 1 : top;
    });
}

void BuildLogGammaTableByScan(uint16_t* table, int top, int32_t gamma) {
    FillLogGammaTable(table, top, gamma, [top](double t) {
        for (int k = 3; k <= top; ++k) {
            if (std::log10(static_cast<double>(k - 2)) <= t && std::log10(static_cast<double>(k)) >= t) return k - 1;
        }
        return top;
    });
}

void BuildPowerGammaTable(uint16_t* table, int32_t gamma) {
    const double exponent = 100.0 / gamma;
    table[0] = 0;
    for (int v = 1; v <= 65535; ++v) {
        const double x = 65535.0 * std::pow(v / 65535.0, exponent);
        table[v] = x > 65535.0 ? 65535 : static_cast<uint16_t>(x);
    }
}

void BuildContrastTable(uint16_t* table, int top, int32_t cut, int scale, int limit) {
    if (cut > limit) {
        std::fill(table, table + top + 1, uint16_t{0});
        return;
    }
    // Double precision throughout: a large negative cut times the scale leaves 32 bits.
    const double cutScaled = static_cast<double>(cut) * scale;
    const double n = top + 1.0;
    const double factor = n / (n - 2.0 * cutScaled);
    for (int v = 0; v <= top; ++v) {
        if (v < cutScaled)
            table[v] = 0;
        else if (v > top - cutScaled)
            table[v] = static_cast<uint16_t>(top);
        else
            table[v] = static_cast<uint16_t>(factor * (v - cutScaled));
    }
}

float BrightnessFactor(int32_t gain) {
    double f = 1.0;
    if (gain > 0) f = 1.0 + gain * 0.0392156862745098;
    if (gain < 0) f = 1.0 - -static_cast<double>(gain) * 0.00392156862745098;
    return static_cast<float>(f);
}

void BuildBrightnessTable(uint16_t* table, int top, int32_t gain) {
    const float f = BrightnessFactor(gain);
    for (int v = 0; v <= top; ++v) {
        // The product is rounded to float before truncation; a very large gain is clamped here.
        const float product = static_cast<float>(v) * f;
        int32_t x = product >= 2147483520.0f ? top : product <= -2147483520.0f ? 0 : static_cast<int32_t>(product);
        table[v] = static_cast<uint16_t>(std::clamp(x, 0, top));
    }
}
