// The picture of the simulated capture source: a test chart (colour bars over a grey ramp with a
// grid) made once per size, a square that moves across it and the frame counter in digits.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "sim/dshow/SimCaptureFormats.h"

namespace dv::sim {

class SimChart {
public:
    // Draws frame `frame` of the format into `out` (at most `size` bytes; the rest is zero), its
    // levels scaled by `brightness` in 1/256 (256: as drawn).
    void Draw(const SimVideoFormat& format, uint32_t frame, bool moving, int brightness, BYTE* out, size_t size);

private:
    void MakeBackground(const SimVideoFormat& format);
    void Scale(const SimVideoFormat& format, int brightness, BYTE* out, size_t size);

    SimVideoFormat m_format;           // of the background
    std::vector<BYTE> m_background;    // one frame of the still chart in the format's layout
    std::array<BYTE, 256> m_levels{};  // a level scaled by m_levelsFor
    int m_levelsFor = -1;
};

}  // namespace dv::sim
