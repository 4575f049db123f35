#include "sim/SimLight.h"

#include <algorithm>

namespace dv::sim {

int SimLightReference::Brightness(double exposure, double gain) {
    if (m_exposure <= 0 && exposure > 0) m_exposure = exposure;
    if (m_gain <= 0 && gain > 0) m_gain = gain;
    // A term never programmed yet leaves the picture as drawn.
    const double e = m_exposure > 0 ? exposure / m_exposure : 1.0;
    const double g = m_gain > 0 ? gain / m_gain : 1.0;
    const double brightness = kSimNominalBrightness * e * g;
    return static_cast<int>(std::clamp(brightness, 0.0, static_cast<double>(kMaxBrightness)));
}

}  // namespace dv::sim
