#include "app/PseudoColorPalette.h"

#include <algorithm>

int HueToChannel(int m1, int m2, int h) {
    h %= 360;  // C remainder: keeps the sign
    if (h < 0) return m1;
    if (h < 60) return m1 + static_cast<int>(static_cast<double>(m2 - m1) * h / 60.0);
    if (h < 180) return m2;
    if (h < 240) return m1 + static_cast<int>(static_cast<double>(m2 - m1) * (240 - h) / 60.0);
    return m1;
}

int BuildPseudoColorPalette(uint32_t* entries) {
    // The ramp walks the hue circle (hue i + 300) at full saturation; lightness rises only at the
    // two ends. Several steps fall on one entry: the later step stays.
    constexpr int kSteps = 360;
    for (int i = 0; i < kSteps; ++i) {
        int n = 38100 - 127 * i;
        int lightness = 127;
        if (i < 60) lightness = 127 + (n - 30480) / 60;
        else if (i > 300) lightness = 127 + n / 60;
        int m2 = lightness < 128 ? lightness * 510 / 255 : 255;
        int m1 = 2 * lightness - m2;
        int red = std::clamp(HueToChannel(m1, m2, i + 420), 0, 255);
        int green = std::clamp(HueToChannel(m1, m2, i + 300), 0, 255);
        int blue = std::clamp(HueToChannel(m1, m2, i + 180), 0, 255);
        int index = (91904 - 256 * i) / 360;
        entries[index] = static_cast<uint32_t>(red | green << 8 | blue << 16);
    }
    return 1;
}
