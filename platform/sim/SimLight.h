// How bright a simulated camera's picture comes out: each family names, in a table, the registers
// its adapter programs exposure and gain into, and the picture follows their product relative to
// the first values the camera was given (its start-up), clipped.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sim/SimScene.h"

namespace dv::sim {

// Where a register lives on the simulated camera; each family's reader answers the spaces it has.
enum class SimRegisterSpace : uint8_t {
    kNone,
    kFpga,    // FPGA register file (8-bit registers)
    kSensor,  // the head's sensor register file (16-bit values)
    kImx,     // the IMX sensor (8-bit registers)
    kBank,    // the two-bank registers of requests 0xD0/0xD1 (bit 15: second bank)
    kWord,    // a disk camera's register word
};

// A value made of `count` consecutive registers, 8 bits each and the lowest first (one register:
// the register whole), then masked.
struct SimRegisterField {
    SimRegisterSpace space = SimRegisterSpace::kNone;
    uint32_t reg = 0;
    uint8_t count = 1;
    uint32_t mask = 0xFFFFFFFF;
};

// How a value turns into light: in proportion; as exposure counted back from a frame length
// (a register field, else a constant); or as gain in tenths of a decibel.
enum class SimLightScale : uint8_t { kLinear, kCountedBack, kTenthDb };

struct SimLightTerm {
    SimRegisterField field;
    SimLightScale scale = SimLightScale::kLinear;
    SimRegisterField back{};  // kCountedBack: the length counted back from (space kNone: backConstant)
    double backConstant = 0;
};

// Exposure and gain of one camera model.
struct SimLightRow {
    int key;  // product id or type code, as the family's table is keyed
    SimLightTerm exposure, gain;
};

template <class Read>
uint32_t SimFieldValue(const SimRegisterField& field, Read&& read) {
    if (field.count <= 1) return read(field.space, field.reg) & field.mask;
    uint32_t value = 0;
    for (int i = 0; i < field.count; ++i) value |= (read(field.space, field.reg + i) & 0xFF) << (8 * i);
    return value & field.mask;
}

// The light a term lets through, in the term's own units (0 when nothing was programmed yet).
template <class Read>
double SimLightLevel(const SimLightTerm& term, Read&& read) {
    if (term.field.space == SimRegisterSpace::kNone) return 1.0;
    const double value = SimFieldValue(term.field, read);
    switch (term.scale) {
    case SimLightScale::kCountedBack: {
        const double back =
            term.back.space == SimRegisterSpace::kNone ? term.backConstant : SimFieldValue(term.back, read);
        return back > value ? back - value : 0.0;
    }
    case SimLightScale::kTenthDb:
        return std::pow(10.0, value / 200.0);
    default:
        return value;
    }
}

// The first positive exposure and gain levels a camera had; the brightness of later levels
// relative to them. Not locked: its camera holds its own lock around every call.
class SimLightReference {
public:
    static constexpr int kMaxBrightness = 64 * kSimNominalBrightness;

    int Brightness(double exposure, double gain);
    template <class Read>
    int Brightness(const SimLightRow* row, Read&& read) {
        if (!row) return kSimNominalBrightness;
        return Brightness(SimLightLevel(row->exposure, read), SimLightLevel(row->gain, read));
    }

private:
    double m_exposure = 0, m_gain = 0;
};

// The row of a key in a table, else null.
template <size_t N>
const SimLightRow* FindSimLightRow(const SimLightRow (&rows)[N], int key) {
    for (const SimLightRow& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

}  // namespace dv::sim
