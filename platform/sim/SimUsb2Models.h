// What a simulated USB 2.0 camera of a type code is: sensor bit depth, Bayer phase, the 16-bit
// sample layout it sends, its register bus layout, the frame layout it sends after selection, a
// plausible full-size frame rate and its register contents at power-up (ID registers first).
// One row per type code; a code without a row is simulated with the generic row.
#pragma once
#include <cstdint>
#include <map>

namespace dv::sim {

enum class SimRegisterLayout {
    Addr8Value16,   // write [address, value high, value low]; read [address]
    Addr16Value8,   // write [address high, address low, value]; read [address high, address low]
    Addr16Value16,  // write [address high, address low, value high, value low]; read [.., 0x88, 0x88]
    Addr8Value8,    // write [address, value]; read [address], one byte (type 74)
    Paged16,        // register 0xF0 holds the page of the others: page x 256 + address (type 76)
    // Timing registers: [data width + 10, word of data << 10 | address, low byte first]; other
    // writes as Addr8Value16 (types 79, 81, 86, 87, 90, 96, 97).
    Timing,
    // Long registers: [0x30, 0xFE, address low, high, value low, middle, high] and the short form
    // [0x20, 0xFE, address, 0, value]; other writes as Addr8Value16 (85, 88, 89, 98, 99).
    Long,
    // [address, value low, value high]; a read of 0x80 + n answers register n, low byte first
    // (types 83, 84); type 80's read of address 0 answers its status in four bytes.
    LowFirst16,
};

// How a sample lies in the 16-bit words of a 16-bit frame (low byte first in memory).
enum class SimSampleLayout {
    Plain,      // the word is the value
    TenBit,     // low byte = the 8 most significant bits, high byte bits 0-1 = the 2 least
    TwelveBit,  // low byte = the 8 most significant bits, high byte bits 0-3 = the 4 least
};

// The block of lines the camera sends for one frame, in samples and lines.
struct SimReadout {
    int lineLength;    // samples per line, blanking included
    int lineOffset;    // first picture sample of a line
    int pictureWidth;  // picture samples per line (a check sample follows them)
    int frameLines;    // lines per frame
    int firstLine;     // first picture line
    int lines;         // picture lines
    int windowX = 0;   // sensor column and row of the window's top-left site: they set the
    int windowY = 0;   // mosaic colours of the picture samples
    // The sensor reads the window right to left / bottom to top: the first picture sample is
    // then the window's last column / row, which also sets its mosaic colour.
    bool mirrorH = false;
    bool mirrorV = false;
};

struct SimRegisterValue {
    uint16_t address;
    uint16_t value;
    bool readOnly;  // ID registers: writes are ignored
};

// The readout a camera sends for its current register contents (window, subsampling), or
// nothing when the registers do not make a readout.
using SimReadoutRule = bool (*)(const std::map<int, int>& registers, SimReadout* readout);

struct SimUsb2Model {
    int type;
    int bitDepth;    // bits per sample of the sensor
    int bayerPhase;  // 0..3 (bit 1: first column odd, bit 0: first row odd); -1 monochrome
    SimSampleLayout sampleLayout;
    SimRegisterLayout registerLayout;
    SimReadout readout;
    int framesPerSecond;  // at the readout above, before the bus limit
    const SimRegisterValue* registers;
    int registerCount;
    SimReadoutRule readoutRule;  // null: the readout above stays
    // Each picture line as two taps: sample 2k is column k, sample 2k + 1 column width - 1 - k.
    bool twoTap = false;
    // YUV 4:2:2 frames: the picture samples of each line as two bytes a pixel, Y0 U Y1 V for
    // each pair (what the image window's conversion of the raw picture reads).
    bool yuv = false;
};

// The row of a type code, or the generic row when the code has none.
const SimUsb2Model& FindSimUsb2Model(int type);
// Whether the table has a row of its own for the code.
bool HasSimUsb2Model(int type);
// Codes of the cameras behind the USB 2.0 camera driver: 44..99, 101 and 102.
bool IsSimUsb2Type(int type);

}  // namespace dv::sim
