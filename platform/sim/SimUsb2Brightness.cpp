#include "sim/SimUsb2Brightness.h"

#include <algorithm>

#include "sim/SimScene.h"

namespace dv::sim {
namespace {

using B = SimRegisterBank;
constexpr SimUsb2RegisterField kNone{};

// The nominal values are what each camera holds once the program has started it with its default
// settings: power-up values, the start-up programme's and the adapter's own. A gain of 0 is the
// sensor's unity gain for type 74 (its factor is 1 + gain / 16). The converter has no exposure:
// its decoder's brightness and contrast (0x80 at power-up) scale the picture.
const SimBrightnessRow kRows[] = {
    // type, bank, exposure fields, gain fields, nominal exposure and gain, gain offset,
    // long-exposure mode, long register, long base
    {67, B::Sensor, {{0x09, 0, 0x3FFF}, kNone}, {{0x35, 0, 0x7F}, kNone}, 1049, 14, 0, kNone, kNone, 0},
    {74, B::Sensor, {{0x10, 3, 0xFF}, {0x04, 0, 7}}, {{0x00, 0, 63}, kNone}, 536, 0, 16, kNone, kNone, 0},
    {76, B::Sensor, {{0x009, 0, 0xFFFF}, kNone}, {{0x02F, 0, 0xFF}, kNone}, 1232, 32, 0, kNone, kNone, 0},
    {79, B::Timing, {{158, 0, 63}, {159, 6, 63}}, {{6, 0, 63}, {7, 6, 15}}, 64, 512, 0, kNone, kNone, 0},
    {45, B::Sensor, {{0x09, 0, 0xFFFF}, kNone}, {{0x35, 0, 0x7F}, kNone}, 1049, 14, 0, kNone, kNone, 0},
    {54, B::Sensor, {{0x3012, 0, 0xFFFF}, kNone}, {{0x305E, 0, 0x7F}, kNone}, 1200, 32, 0, kNone, kNone, 0},
    {56, B::Family, {{158, 0, 63}, {159, 6, 63}}, {{6, 0, 63}, {7, 6, 15}}, 8, 512, 0, {154, 0, 1},
     {155, 0, 0xFFFF}, 1067},
    {101, B::Family, {{0x09, 0, 0xFF}, kNone}, {{0x0C, 0, 0xFF}, kNone}, 128, 128, 0, kNone, kNone, 0},
};

}  // namespace

const SimBrightnessRow* FindSimBrightnessRow(int type) {
    for (const SimBrightnessRow& row : kRows)
        if (row.type == type) return &row;
    return nullptr;
}

int SimBrightnessFor(const SimBrightnessRow& row, int exposure, int gain) {
    const int64_t light = static_cast<int64_t>(kSimNominalBrightness) * std::max(0, exposure) *
                          std::max(0, gain + row.gainOffset);
    const int64_t nominal = static_cast<int64_t>(std::max(1, row.nominalExposure)) *
                            std::max(1, row.nominalGain + row.gainOffset);
    return static_cast<int>(std::clamp<int64_t>(light / nominal, kSimBrightnessMin, kSimBrightnessMax));
}

}  // namespace dv::sim
