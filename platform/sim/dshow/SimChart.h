// The picture of the simulated capture source: a test chart (colour bars over a grey ramp with a
// grid) made once per size, a square that moves across it and the frame counter in digits.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "sim/dshow/SimCaptureFormats.h"

namespace dv::sim {

class SimChart {
public:
    // Draws frame `frame` of the format into `out` (at most `size` bytes; the rest is zero).
    void Draw(const SimVideoFormat& format, uint32_t frame, bool moving, BYTE* out, size_t size);

private:
    void MakeBackground(const SimVideoFormat& format);

    SimVideoFormat m_format;           // of the background
    std::vector<BYTE> m_background;    // one frame of the still chart in the format's layout
};

}  // namespace dv::sim
