// The pseudo-colour palette of the camera records: 256 COLORREF entries from near black through
// magenta, blue, cyan, green, yellow, orange, red and pink to near white.
#pragma once
#include <cstdint>

constexpr int kPaletteEntries = 256;

// One channel of the HLS-to-RGB conversion at hue h degrees, between m1 and m2.
int HueToChannel(int m1, int m2, int h);
// Fills all 256 entries (red low byte, green, blue, 0 high byte); returns 1.
int BuildPseudoColorPalette(uint32_t* entries);
