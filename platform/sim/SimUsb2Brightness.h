// How much light a simulated USB 2.0 camera's picture gets: each model's exposure and gain
// registers (where its adapter writes them) relative to the values the camera holds once the
// program has started it, one row per type code. The brightness is proportional to exposure
// times gain, clipped so that the chart never goes black or white as a whole.
#pragma once
#include <cstdint>

namespace dv::sim {

// Where a register lives: the camera's own register bus, its CCD timing generator, or the
// family's registers (the Nox CCD cameras' timing registers, the converter's decoder).
enum class SimRegisterBank { Sensor, Timing, Long, Family };

// One register write a camera took, decoded.
struct SimRegisterWrite {
    SimRegisterBank bank;
    int address;
    int value;
};

// Part of a value: (register & mask) << shift. No address: no part.
struct SimUsb2RegisterField {
    int address = -1;
    int shift = 0;
    int mask = 0;
};

struct SimBrightnessRow {
    int type;
    SimRegisterBank bank;
    SimUsb2RegisterField exposure[2];
    SimUsb2RegisterField gain[2];
    // The values the camera holds once the program has started it with its default settings
    // (brightness 256).
    int nominalExposure;
    int nominalGain;
    int gainOffset;  // the gain factor is (gain + offset) / (nominal gain + offset)
    // Long exposures: while the mode register is set the exposure is the long register plus
    // longBase (the Nox CCD's two exposure regimes).
    SimUsb2RegisterField longMode;
    SimUsb2RegisterField longExposure;
    int longBase;
};

constexpr int kSimBrightnessMin = 64;    // a quarter of the nominal light
constexpr int kSimBrightnessMax = 1024;  // four times

// The row of a type code, or null when its picture keeps the nominal brightness.
const SimBrightnessRow* FindSimBrightnessRow(int type);

// The brightness (1/256, 256 nominal) for the exposure and gain values read from the registers.
int SimBrightnessFor(const SimBrightnessRow& row, int exposure, int gain);

// A value of fields, each register read by `read(address)`.
template <class Read>
int SimFieldValue(const SimUsb2RegisterField (&fields)[2], Read read) {
    int value = 0;
    for (const SimUsb2RegisterField& f : fields)
        if (f.address >= 0) value += (read(f.address) & f.mask) << f.shift;
    return value;
}

// The brightness of the row's registers as `read(address)` answers them in its bank.
template <class Read>
int SimBrightness(const SimBrightnessRow& row, Read read) {
    int exposure = SimFieldValue(row.exposure, read);
    const SimUsb2RegisterField& mode = row.longMode;
    if (mode.address >= 0 && ((read(mode.address) >> mode.shift) & mode.mask) != 0)
        exposure = (read(row.longExposure.address) & row.longExposure.mask) + row.longBase;
    return SimBrightnessFor(row, exposure, SimFieldValue(row.gain, read));
}

}  // namespace dv::sim
