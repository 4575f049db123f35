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
int ReadModeFactor(const std::map<int, int>& registers) {
    const int r30 = Reg(registers, 0x1E), r32 = Reg(registers, 0x20);
    if (r32 & 0x18) return 2;
    if ((r30 & 0x30) == 0x30) return 8;
    if ((r30 & 0x0C) == 0x0C) return 4;
    return 1;
}

bool Type67Readout(const std::map<int, int>& registers, SimReadout* readout) {
    const int f = ReadModeFactor(registers);
    const int p = (Reg(registers, 4) + 1) / f, q = (Reg(registers, 3) + 1) / f;
    if (p < 1 || q < 1) return false;
    *readout = {p >= 309 ? p + 244 : 553, 241, p, q + 20, 0, q,
                Reg(registers, 2) - 20, Reg(registers, 1) - 12};
    return true;
}

// Types 68, 91 and 92 read out like type 67 with their own line lengths and window origin.
// Type 68: 1600 x 1200, lines of p + 358 samples (617 below p = 260) from sample 321.
bool Type68Readout(const std::map<int, int>& registers, SimReadout* readout) {
    SimReadout r;
    if (!Type67Readout(registers, &r)) return false;
    const int p = r.pictureWidth;
    *readout = {p >= 260 ? p + 358 : 617, 321, p, r.frameLines, 0, r.lines, r.windowX, r.windowY};
    return true;
}

// Types 69 and 93: registers 34 (0x22) and 35 (0x23) subsample (low bits 1, 3, 7: by 2, 4, 8).
int SkipFactor34(const std::map<int, int>& registers) {
    switch (Reg(registers, 0x22) & 7) {
    case 1: return 2;
    case 3: return 4;
    case 7: return 8;
    default: return 1;
    }
}

// Type 69: 2048 x 1536; lines of p + 413 (+ 1 for odd p; 649 up to p = 235) from sample 388,
// q + 20 lines; the window starts at column register 2 - 2f - 30 and row register 1 - 2f - 18.
bool Type69Readout(const std::map<int, int>& registers, SimReadout* readout) {
    const int f = SkipFactor34(registers);
    const int p = (Reg(registers, 4) + 1) / f, q = (Reg(registers, 3) + 1) / f;
    if (p < 1 || q < 1) return false;
    *readout = {p <= 235 ? 649 : p + 413 + (p & 1), 388, p, q + 20, 0, q,
                Reg(registers, 2) - 2 * f - 30, Reg(registers, 1) - 2 * f - 18};
    return true;
}

// Types 70 and 94: registers 34 and 35 subsample as type 69; the line begins with g blanking
// samples (608 for chip version 0x1800 or revision 7 in bits 5-10 of register 0xFD, else 884),
// then p + 16 samples (+ 46 subsampled by 8); the window starts at column register 2 - 16 and
// row register 1 - 54. Type 70 sends q + 10 lines, type 94 q + 4. Register 32 (0x20) bit 14
// reads the columns right to left, bit 15 the rows bottom to top.
bool Type70FamilyReadout(const std::map<int, int>& registers, SimReadout* readout, int extra) {
    const int f = SkipFactor34(registers);
    const int p = (Reg(registers, 4) + 1) / f, q = (Reg(registers, 3) + 1) / f;
    if (p < 1 || q < 1) return false;
    const int revision = (Reg(registers, 0xFD) >> 5) & 0x3F;
    const int g = Reg(registers, 0x00) == 0x1800 || revision == 7 ? 608 : 884;
    const int r32 = Reg(registers, 0x20);
    *readout = {g + p + 16 + (f == 8 ? 46 : 0), g, p, q + extra, 0, q,
                Reg(registers, 2) - 16, Reg(registers, 1) - 54, (r32 & 0x4000) != 0,
                (r32 & 0x8000) != 0};
    return true;
}
bool Type70Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Type70FamilyReadout(registers, readout, 10);
}
bool Type94Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Type70FamilyReadout(registers, readout, 4);
}

// Types 71 and 72 (16-bit addresses): output size in 0x034C and 0x034E, line length in 0x0342
// (type 71 counts it twice), frame lines in 0x0340; the picture from sample 5 of line 2; the
// window starts at column 0x0344 - 8 (type 72: - 56) and row 0x0346 - 8.
bool Type71FamilyReadout(const std::map<int, int>& registers, SimReadout* readout, bool doubled,
                         int columnStart) {
    const int p = Reg(registers, 0x034C), q = Reg(registers, 0x034E);
    const int length = doubled ? Reg(registers, 0x0342) / 2 : Reg(registers, 0x0342);
    const int frameLines = Reg(registers, 0x0340);
    if (p < 1 || q < 1 || length < p + 6 || frameLines < q + 2) return false;
    *readout = {length, 5, p, frameLines, 2, q, Reg(registers, 0x0344) - columnStart,
                Reg(registers, 0x0346) - 8};
    return true;
}
bool Type71Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Type71FamilyReadout(registers, readout, true, 8);
}
bool Type72Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Type71FamilyReadout(registers, readout, false, 56);
}

// Type 73, full-resolution windows (register 13 low bits 0): column start in register 1, row
// start in 2, height + 8 in 3 and width + 2 in 4; lines of p + 88 samples from 64 (660 samples
// from 636 - p below p = 571), h + 4 lines with the picture from line 4.
bool Type73Readout(const std::map<int, int>& registers, SimReadout* readout) {
    if ((Reg(registers, 0x0D) & 0x0F) != 0) return false;
    const int p = Reg(registers, 4) - 2, h = Reg(registers, 3) - 8;
    if (p < 1 || h < 1) return false;
    *readout = p >= 571 ? SimReadout{p + 88, 64, p, h + 4, 4, h} : SimReadout{660, 636 - p, p, h + 4, 4, h};
    readout->windowX = Reg(registers, 1);
    readout->windowY = Reg(registers, 2);
    return true;
}

// Type 95 (16-bit addresses): window registers 1..4 as type 70 but the column start as it is;
// registers 34 and 35 subsample. 1920 wide: lines of 2032 from sample 86; 1280 x 720: lines of
// 1520 from 240, 720 lines; other widths: p + 288 samples (+ 46 subsampled by 8) with the
// picture beginning 3957 samples into the first picture line's block.
bool Type95Readout(const std::map<int, int>& registers, SimReadout* readout) {
    const int f = SkipFactor34(registers);
    const int w = Reg(registers, 4) + 1, h = Reg(registers, 3) + 1;
    const int p = w / f, q = h / f;
    if (p < 1 || q < 1) return false;
    const int x = Reg(registers, 2), y = Reg(registers, 1) - 54;
    if (w == 1920)
        *readout = {2032, 86, p, q + 4, 1, q, x, y};
    else if (w == 1280 && h == 720)
        *readout = {1520, 240, p, 720, 0, q, x, y};
    else
        *readout = {p + (f == 8 ? 334 : 288), 3957, p, q + 4, 1, q, x, y};
    return true;
}

// ID registers (chip version and revision; values placeholders where the type has no known
// one) and power-up values the models read before they write.
const SimRegisterValue kType68Registers[] = {{0x00, 0x8511, true}, {0x01, 12, false},
    {0x02, 24, false}, {0x03, 1199, false}, {0x04, 1599, false}, {0x1E, 0x8040, false},
    {0x20, 0x1104, false}, {0x35, 14, false}};
const SimRegisterValue kType69Registers[] = {{0x00, 0x1611, true}, {0x01, 20, false},
    {0x02, 32, false}, {0x03, 1535, false}, {0x04, 2047, false}, {0x09, 1561, false},
    {0x1E, 0x8000, false}, {0x35, 14, false}};
const SimRegisterValue kType70Registers[] = {{0x00, 0x1801, true}, {0xFD, 0x00C0, true},
    {0x01, 54, false}, {0x02, 16, false}, {0x03, 1943, false}, {0x04, 2591, false},
    {0x09, 1943, false}, {0x1E, 0x8000, false}, {0x35, 14, false}};
const SimRegisterValue kType94Registers[] = {{0x00, 0x1801, true}, {0xFD, 0x00C0, true},
    {0x01, 54, false}, {0x02, 16, false}, {0x03, 1919, false}, {0x04, 2559, false},
    {0x09, 1943, false}, {0x1E, 0x8000, false}, {0x35, 14, false}};
const SimRegisterValue kType71Registers[] = {{0x3000, 0x2C01, true}, {0x3040, 0x0041, false},
    {0x301A, 0x10D8, false}, {0x0304, 16, false}, {0x305E, 0x1020, false}};
const SimRegisterValue kType72Registers[] = {{0x3000, 0x2C02, true}, {0x3040, 0x0241, false},
    {0x301A, 0x10DC, false}, {0x0302, 4, false}, {0x305E, 0x1140, false}};
const SimRegisterValue kType73Registers[] = {{0x00, 0x1313, true}, {0x0B, 480, false},
    {0x0D, 0x0300, false}, {0x35, 32, false}, {0xAF, 0x0003, false}};
const SimRegisterValue kType75Registers[] = {{0x300A, 0x56, true}, {0x300B, 0x42, true},
    {0x3818, 0x80, false}, {0x3703, 0x9A, false}};
const SimRegisterValue kType91Registers[] = {{0x00, 0x8401, true}, {0x01, 12, false},
    {0x02, 20, false}, {0x03, 1023, false}, {0x04, 1279, false}, {0x1E, 0x8000, false},
    {0x20, 0x1104, false}, {0x35, 14, false}};
const SimRegisterValue kType93Registers[] = {{0x00, 0x1611, true}, {0x09, 1561, false},
    {0x1E, 0x8000, false}, {0x35, 14, false}};
const SimRegisterValue kType95Registers[] = {{0x0000, 0x2C03, true}, {0x00FD, 0x00E0, true},
    {0x3040, 0x0041, false}, {0x305E, 0x1080, false}};

// Nox line: frames of exactly the window's picture, no blanking and no check samples.
// Type 45 (and 47): window words in registers 1..4 as type 67, subsampling in 0x1E and 0x20.
bool Nox45Readout(const std::map<int, int>& registers, SimReadout* readout) {
    SimReadout r;
    if (!Type67Readout(registers, &r)) return false;
    const int p = r.pictureWidth, q = r.lines;
    *readout = {p, 0, p, q, 0, q, Reg(registers, 2) - 20, Reg(registers, 1) - 12};
    return true;
}

// Type 47: rows and columns unrounded in registers 3 and 4; one line more than the window.
bool Nox47Readout(const std::map<int, int>& registers, SimReadout* readout) {
    const int f = ReadModeFactor(registers);
    const int p = Reg(registers, 4) / f, q = Reg(registers, 3) / f + 1;
    if (p < 1 || q < 2) return false;
    *readout = {p, 0, p, q, 0, q, Reg(registers, 2), Reg(registers, 1) - 1};
    return true;
}

// Type 44: width and height in registers 4 and 3, subsampling by 2 or 4 in the low bits of
// 0x0D (5, 0x0A), whose bits 5 and 4 are set while the columns and rows are not mirrored.
bool Nox44Readout(const std::map<int, int>& registers, SimReadout* readout) {
    const int mode = Reg(registers, 0x0D);
    const int f = (mode & 0x0F) == 5 ? 2 : (mode & 0x0F) == 0x0A ? 4 : 1;
    const int p = Reg(registers, 4) / f, q = Reg(registers, 3) / f;
    if (p < 1 || q < 1) return false;
    *readout = {p, 0, p, q, 0, q, Reg(registers, 1) - 1, Reg(registers, 2) - 4,
                (mode & 0x20) == 0, (mode & 0x10) == 0};
    return true;
}

// Types 50 and 51: registers 3 and 4 as type 69, subsampling in 0x22; type 51 mirrors with
// register 0x20 bits 14 and 15.
bool Nox50FamilyReadout(const std::map<int, int>& registers, SimReadout* readout, int column0,
                        int row0, bool mirrors) {
    const int f = SkipFactor34(registers);
    const int p = (Reg(registers, 4) + 1) / f, q = (Reg(registers, 3) + 1) / f;
    if (p < 1 || q < 1) return false;
    const int r32 = mirrors ? Reg(registers, 0x20) : 0;
    *readout = {p, 0, p, q, 0, q, Reg(registers, 2) - column0, Reg(registers, 1) - row0,
                (r32 & 0x4000) != 0, (r32 & 0x8000) != 0};
    return true;
}
bool Nox50Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Nox50FamilyReadout(registers, readout, 32, 20, false);
}
bool Nox51Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Nox50FamilyReadout(registers, readout, 16, 54, true);
}

// Types 48 and 49 (16-bit addresses): row start + 64 in register 4, rows (+ 1 for type 48) in
// 5, column start + 132 in 6, columns in 7; type 49 reads mirrored while register 2 bit 1
// (columns) or bit 0 (rows) is clear.
bool Nox4849Readout(const std::map<int, int>& registers, SimReadout* readout, int rowsExtra,
                    bool mirrors) {
    const int p = Reg(registers, 7), q = Reg(registers, 5) - rowsExtra;
    if (p < 1 || q < 1) return false;
    const int r2 = Reg(registers, 2);
    *readout = {p, 0, p, q, 0, q, Reg(registers, 6) - 132, Reg(registers, 4) - 64,
                mirrors && (r2 & 2) == 0, mirrors && (r2 & 1) == 0};
    return true;
}
bool Nox48Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Nox4849Readout(registers, readout, 1, false);
}
bool Nox49Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Nox4849Readout(registers, readout, 0, true);
}
const SimRegisterValue kNox4849Registers[] = {{0x0002, 3, false}, {0x000F, 637, false},
    {0x002E, 1382, false}};

// Chip identification (placeholder values) and the read options the models change bit by bit.
// Types 52, 53 and 54 (16-bit registers): the output size in 0x34C and 0x34E, the window's first
// column in 0x344 (less 8, 32 or 24) and row in 0x346 (less 8 or 4), mirrors in 0x3040 bits 14
// and 15.
bool Nox16BitReadout(const std::map<int, int>& registers, SimReadout* readout, int column0,
                     int row0) {
    const int p = Reg(registers, 0x34C), q = Reg(registers, 0x34E);
    if (p < 1 || q < 1) return false;
    const int mode = Reg(registers, 0x3040);
    *readout = {p, 0, p, q, 0, q, Reg(registers, 0x344) - column0, Reg(registers, 0x346) - row0,
                (mode & 0x4000) != 0, (mode & 0x8000) != 0};
    return true;
}
bool Nox52Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Nox16BitReadout(registers, readout, 8, 8);
}
bool Nox53Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Nox16BitReadout(registers, readout, 32, 8);
}
bool Nox54Readout(const std::map<int, int>& registers, SimReadout* readout) {
    return Nox16BitReadout(registers, readout, 24, 4);
}
// Type 54 of generation 4 by its ID registers (0 and 2); generation 1 answers 0x2E00 in 0.
const SimRegisterValue kNox54Registers[] = {{0x0000, 0x2E01, true}, {0x0002, 0x3006, true}};

const SimRegisterValue kNox45Registers[] = {{0x00, 0x1311, true}, {0x1E, 0x8000, false},
    {0x20, 0x1104, false}, {0x35, 14, false}, {0x09, 1049, false}};
const SimRegisterValue kNox50Registers[] = {{0x00, 0x1601, true}, {0x1E, 0x4006, false},
    {0x20, 0x0040, false}, {0x09, 1561, false}};
const SimRegisterValue kNox51Registers[] = {{0x00, 0x1801, true}, {0x1E, 0x4006, false},
    {0x20, 0x0040, false}, {0x09, 1970, false}};

template <size_t N>
constexpr int Count(const SimRegisterValue (&)[N]) {
    return static_cast<int>(N);
}

// Type 74: chip version 0x41 in register 0x0B (0x40 is the older sensor), the power-up values
// of the registers its window and clock read. Register 0x12 bit 6 halves the frame.
const SimRegisterValue kType74Registers[] = {{0x0A, 0x96, true}, {0x0B, 0x41, true},
    {0x12, 0x20, false}, {0x10, 0x43, false}, {0x03, 0x40, false}};
bool Type74Readout(const std::map<int, int>& registers, SimReadout* readout) {
    *readout = Reg(registers, 0x12) & 0x40 ? SimReadout{974, 167, 800, 610, 5, 600}
                                           : SimReadout{1600, 0, 1600, 1200, 0, 1200};
    return true;
}

// Type 76's paged registers at power-up (page 0: read mode 0x20, exposure 9, gains).
const SimRegisterValue kType76Registers[] = {{0x000, 0x1229, true}, {0x009, 0x01D6, false},
    {0x020, 0x0700, false}, {0x02F, 0x0020, false}};
// Type 76 subsampled by 2 (read mode bits 2-3 set) sends 320 x 240 in lines of 364 samples from
// sample 22, 242 lines from line 2; otherwise its whole frame. Read mode bit 0 reads the rows
// bottom to top, bit 1 the columns right to left.
bool Type76Readout(const std::map<int, int>& registers, SimReadout* readout) {
    const int mode = Reg(registers, 0x020);
    *readout = (mode & 0x3C) == 0x0C ? SimReadout{364, 22, 320, 242, 2, 240}
                                     : SimReadout{2124, 0, 1600, 1200, 0, 1200};
    readout->mirrorV = (mode & 1) != 0;
    readout->mirrorH = (mode & 2) != 0;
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
    {67, 10, 2, SimSampleLayout::TenBit, SimRegisterLayout::Addr8Value16,
     {1524, 241, 1280, 1044, 0, 1024}, 20, kType67Registers,
     static_cast<int>(std::size(kType67Registers)), Type67Readout},
    // The readouts below are those of each model's default window.
    {68, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {1958, 321, 1600, 1220, 0, 1200}, 15, kType68Registers, Count(kType68Registers),
     Type68Readout},
    {69, 10, 2, SimSampleLayout::TenBit, SimRegisterLayout::Addr8Value16,
     {2461, 388, 2048, 1556, 0, 1536}, 12, kType69Registers, Count(kType69Registers),
     Type69Readout},
    {70, 12, 2, SimSampleLayout::TwelveBit, SimRegisterLayout::Addr8Value16,
     {3492, 884, 2592, 1954, 0, 1944}, 7, kType70Registers, Count(kType70Registers),
     Type70Readout},
    {71, 12, 2, SimSampleLayout::TwelveBit, SimRegisterLayout::Addr16Value16,
     {3548, 5, 3488, 2761, 2, 2616}, 5, kType71Registers, Count(kType71Registers),
     Type71Readout},
    {72, 12, 2, SimSampleLayout::TwelveBit, SimRegisterLayout::Addr16Value16,
     {3952, 5, 3840, 2891, 2, 2748}, 5, kType72Registers, Count(kType72Registers),
     Type72Readout},
    {73, 10, 0, SimSampleLayout::TenBit, SimRegisterLayout::Addr8Value16,
     {840, 64, 752, 484, 4, 480}, 60, kType73Registers, Count(kType73Registers),
     Type73Readout},
    {75, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value8,
     {3252, 679, 2592, 1954, 9, 1944}, 7, kType75Registers, Count(kType75Registers), nullptr},
    {91, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {1524, 241, 1280, 1044, 0, 1024}, 20, kType91Registers, Count(kType91Registers),
     Type67Readout},
    {92, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {1524, 241, 1280, 1044, 0, 1024}, 20, kType91Registers, Count(kType91Registers),
     Type67Readout},
    {93, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {1672, 388, 1280, 1054, 0, 1024}, 12, kType93Registers, Count(kType93Registers), nullptr},
    {94, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {3460, 884, 2560, 1924, 0, 1920}, 7, kType94Registers, Count(kType94Registers),
     Type94Readout},
    {95, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {3952, 3957, 3664, 2752, 1, 2748}, 5, kType95Registers, Count(kType95Registers),
     Type95Readout},
    // Nox line: type 44 is type 73's sensor (chip version in register 0).
    {44, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {752, 0, 752, 480, 0, 480}, 60, kType73Registers, Count(kType73Registers), Nox44Readout},
    {45, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {1280, 0, 1280, 1024, 0, 1024}, 20, kNox45Registers, Count(kNox45Registers), Nox45Readout},
    // Type 46's registers are the Nox family's (SimUsb2Nox46); this readout is its full window.
    {46, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {1280, 0, 1280, 1024, 0, 1024}, 20, nullptr, 0, nullptr},
    {47, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {1280, 0, 1280, 1025, 0, 1025}, 20, kNox45Registers, Count(kNox45Registers), Nox47Readout},
    {48, 12, 1, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {1292, 0, 1292, 1040, 0, 1040}, 15, kNox4849Registers, Count(kNox4849Registers),
     Nox48Readout},
    {49, 12, 1, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {1280, 0, 1280, 720, 0, 720}, 30, kNox4849Registers, Count(kNox4849Registers),
     Nox49Readout},
    {50, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {2048, 0, 2048, 1536, 0, 1536}, 12, kNox50Registers, Count(kNox50Registers), Nox50Readout},
    {51, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {2592, 0, 2592, 1944, 0, 1944}, 7, kNox51Registers, Count(kNox51Registers), Nox51Readout},
    {52, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {3488, 0, 3488, 2616, 0, 2616}, 5, nullptr, 0, Nox52Readout},
    {53, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {3856, 0, 3856, 2764, 0, 2764}, 4, nullptr, 0, Nox53Readout},
    {54, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {4608, 0, 4608, 3288, 0, 3288}, 3, kNox54Registers, Count(kNox54Registers), Nox54Readout},
    {55, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {1280, 0, 1280, 960, 0, 960}, 30, nullptr, 0, nullptr},
    {62, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value8,
     {2448, 0, 2448, 2048, 0, 2048}, 5, nullptr, 0, nullptr},
    {63, 12, 2, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value8,
     {2048, 0, 2048, 1536, 0, 1536}, 10, nullptr, 0, nullptr},
    // The Nox CCD models (their registers are SimUsb2NoxCcd's): the frame of the full window.
    {56, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1360, 0, 1360, 1024, 0, 1024}, 15, nullptr, 0, nullptr},
    {57, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1360, 0, 1360, 1024, 0, 1024}, 15, nullptr, 0, nullptr},
    {58, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1360, 0, 1360, 1024, 0, 1024}, 15, nullptr, 0, nullptr},
    {59, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Long,
     {2560, 0, 2560, 2008, 0, 2008}, 5, nullptr, 0, nullptr},
    {60, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {656, 0, 656, 494, 0, 494}, 60, nullptr, 0, nullptr},
    {61, 12, 0, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value8,
     {1328, 0, 1328, 1048, 0, 1048}, 30, nullptr, 0, nullptr},
    {64, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1600, 0, 1600, 1200, 0, 1200}, 12, nullptr, 0, nullptr},
    {65, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1280, 0, 1280, 960, 0, 960}, 20, nullptr, 0, nullptr},
    {66, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Addr16Value16,
     {2456, 0, 2456, 2058, 0, 2058}, 5, nullptr, 0, nullptr},
    // The video converters: 8-bit video at 30 frames a second; the decoder and the interlaced
    // frames are the converter family's (SimUsb2Converter), this readout is code 0's frame.
    {101, 8, -1, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {780, 88, 640, 515, 35, 480}, 30, nullptr, 0, nullptr},
    {102, 8, -1, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {780, 88, 640, 515, 35, 480}, 30, nullptr, 0, nullptr},
    // The small CMOS models: 74's whole frame is sent and cut by the adapter, 76 sends YUV 4:2:2.
    {74, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value8,
     {1600, 0, 1600, 1200, 0, 1200}, 10, kType74Registers, Count(kType74Registers),
     Type74Readout},
    {76, 8, -1, SimSampleLayout::Plain, SimRegisterLayout::Paged16,
     {2124, 0, 1600, 1200, 0, 1200}, 10, kType76Registers, Count(kType76Registers),
     Type76Readout, false, true},
    {77, 10, 1, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {506, 251, 248, 251, 1, 248}, 30, nullptr, 0, nullptr},
    // The CCD models send the frame of their full window; the mosaic phases are those the
    // program takes for each type by default.
    {78, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {780, 140, 640, 504, 14, 480}, 30, nullptr, 0, nullptr},
    {79, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {781, 146, 640, 495, 15, 480}, 30, nullptr, 0, nullptr},
    {80, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::LowFirst16,
     {1790, 418, 1360, 1060, 13, 1024}, 12, nullptr, 0, nullptr},
    {81, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1791, 424, 1360, 1060, 14, 1024}, 12, nullptr, 0, nullptr},
    {82, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Addr8Value16,
     {2280, 430, 1600, 1290, 3, 1282}, 8, nullptr, 0, nullptr},
    {83, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::LowFirst16,
     {2288, 0, 2288, 1701, 0, 1700}, 5, nullptr, 0, nullptr},
    {84, 10, 1, SimSampleLayout::Plain, SimRegisterLayout::LowFirst16,
     {2894, 0, 2894, 2028, 0, 2027}, 4, nullptr, 0, nullptr},
    {85, 10, 1, SimSampleLayout::Plain, SimRegisterLayout::Long,
     {2894, 0, 2894, 2060, 0, 2060}, 4, nullptr, 0, nullptr},
    {86, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1791, 424, 1360, 1060, 14, 1024}, 12, nullptr, 0, nullptr},
    {87, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1921, 308, 1600, 1225, 5, 1200}, 10, nullptr, 0, nullptr},
    {88, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Long,
     {3848, 1412, 2456, 2070, 11, 2058}, 5, nullptr, 0, nullptr, true},
    {89, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::Long,
     {1600, 221, 1280, 962, 2, 960}, 15, nullptr, 0, nullptr},
    {90, 10, 1, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1600, 320, 1280, 976, 2, 950}, 15, nullptr, 0, nullptr},
    {96, 10, 2, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1791, 424, 1360, 1060, 14, 1024}, 12, nullptr, 0, nullptr},
    {97, 10, 0, SimSampleLayout::Plain, SimRegisterLayout::Timing,
     {1791, 424, 1360, 1060, 14, 1024}, 12, nullptr, 0, nullptr},
    {98, 10, 3, SimSampleLayout::Plain, SimRegisterLayout::Long,
     {1600, 221, 1280, 976, 1, 960}, 15, nullptr, 0, nullptr},
    {99, 10, 1, SimSampleLayout::Plain, SimRegisterLayout::Long,
     {1600, 320, 1280, 976, 2, 960}, 15, nullptr, 0, nullptr},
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
