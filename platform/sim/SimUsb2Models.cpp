#include "sim/SimUsb2Models.h"

#include <iterator>

namespace dv::sim {
namespace {

// Type 67: 1280 x 1024 colour CMOS, 10-bit samples, 8-bit register addresses with 16-bit values.
// Register 0x00 is the chip identification (value a placeholder); the others are the power-up
// values the model's first-use initialisation also writes. The full-window readout: line length
// 1280 + 244, picture from sample 241, 1024 + 20 lines with the picture from line 0.
const SimRegisterValue kType67Registers[] = {
    {0x00, 0x1311, true},  // chip identification (placeholder value)
    {0x01, 12, false},    {0x02, 20, false},    {0x03, 1023, false},  {0x04, 1279, false},
    {0x05, 9, false},     {0x06, 25, false},    {0x07, 2, false},     {0x09, 1049, false},
    {0x1E, 0x8000, false}, {0x20, 0x1104, false}, {0x29, 1, false},   {0x2B, 14, false},
    {0x2C, 14, false},    {0x2D, 14, false},    {0x2E, 14, false},    {0x35, 14, false},
    {0x40, 6, false},     {0x4A, 96, false},    {0x4E, 12, false},    {0x5F, 2308, false},
    {0x62, 1176, false},  {0xF1, 1, false},
};

int Reg(const std::map<int, int>& registers, int address) {
    auto it = registers.find(address);
    return it == registers.end() ? 0 : it->second;
}

// Type 67: window height - 1 and width - 1 in registers 3 and 4; subsampling by 2 with register
// 0x20 bits 3-4, by 4 with register 0x1E bits 2-3, by 8 with its bits 4-5. For a picture of
// p x q samples the camera sends lines of p + 244 samples (553 below p = 309) from sample 241,
// q + 20 lines with the picture from line 0. The window starts at column register 2 - 20 and row
// register 1 - 12.
bool Type67Readout(const std::map<int, int>& registers, SimReadout* readout) {
    const int r30 = Reg(registers, 0x1E), r32 = Reg(registers, 0x20);
    int f = 1;
    if (r32 & 0x18) f = 2;
    else if ((r30 & 0x30) == 0x30) f = 8;
    else if ((r30 & 0x0C) == 0x0C) f = 4;
    const int p = (Reg(registers, 4) + 1) / f, q = (Reg(registers, 3) + 1) / f;
    if (p < 1 || q < 1) return false;
    *readout = {p >= 309 ? p + 244 : 553, 241, p, q + 20, 0, q,
                Reg(registers, 2) - 20, Reg(registers, 1) - 12};
    return true;
}

// The generic camera: the adapter base's reset geometry (1280 of 1339 samples from 50, 1028 of
// 1040 lines from line 10), 8-bit addresses with 16-bit values, plain 16-bit words of 12 bits.
const SimUsb2Model kGeneric = {
    0, 12, 0, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
    {1339, 50, 1280, 1040, 10, 1028}, 15, nullptr, 0, nullptr,
};

// type, bits, phase, 16-bit layout, register bus, readout {length, offset, width, lines,
// first, picture lines} at power-up, frames per second (placeholder), registers, readout rule.
const SimUsb2Model kModels[] = {
    {67, 10, 0, SimSampleLayout::TenBit, SimRegisterLayout::Addr8Value16,
     {1524, 241, 1280, 1044, 0, 1024}, 20, kType67Registers,
     static_cast<int>(std::size(kType67Registers)), Type67Readout},
};

}  // namespace

const SimUsb2Model& FindSimUsb2Model(int type) {
    for (const SimUsb2Model& row : kModels)
        if (row.type == type) return row;
    return kGeneric;
}

bool HasSimUsb2Model(int type) { return &FindSimUsb2Model(type) != &kGeneric; }

bool IsSimUsb2Type(int type) { return (type >= 44 && type <= 99) || type == 101 || type == 102; }

}  // namespace dv::sim
