/*
 * Drives the two video converter models, types 101 and 102, through USB 2.0 packet commands. A
 * 256-entry decoder register table, built at compile time from range lists, says which registers
 * may be read or written and holds their defaults. A table of eight field geometries sizes the
 * interlaced frame buffers. Selecting a device opens it, sends the init command, loads the
 * register table and only then sets the geometry, so register checks run against fresh defaults
 * before the buffers are allocated. Type 101's getters and setters pass the table checks and then
 * use read and write exchanges; type 102 overrides writes to report success without sending
 * anything.
 */
#include "camera/usb2/converter/ZorvikSdk.h"

#include <iterator>

#include "camera/CameraTypes.h"

namespace {

// Register ranges of the constant decoder table and what they allow.
struct DecoderRange {
    // An inclusive range: both ends belong to it.
    uint8_t first, last;
    // 1 or 0 flags, copied into every table entry of the range.
    uint8_t readable, writable;
};

// Registers no range lists stay unreadable and unwritable because the table starts zeroed, for
// example 0x04, 0x05 and 0x10. A later range would overwrite an earlier one where they overlap,
// though none here do.
constexpr DecoderRange kDecoderAccess[] = {
    {0x00, 0x03, 1, 1}, {0x06, 0x0E, 1, 1}, {0x11, 0x16, 1, 1}, {0x18, 0x1E, 1, 1},
    {0x20, 0x20, 1, 1}, {0x26, 0x26, 1, 1}, {0x28, 0x28, 1, 1}, {0xB1, 0xBB, 1, 1},
    {0xC0, 0xC6, 1, 1}, {0xC8, 0xC8, 1, 1}, {0xCA, 0xFC, 1, 1},
    {0x80, 0x8C, 1, 0}, {0x90, 0xB0, 1, 0},  // status
    {0x7F, 0x7F, 0, 1}, {0xC7, 0xC7, 0, 1}, {0xC9, 0xC9, 0, 1},
};

struct DecoderDefault {
    uint8_t first, last, value;
};

// Registers not listed default to 0. A range sets one value on every register in it, so 0xD0
// through 0xFB all default to 0xFF.
constexpr DecoderDefault kDecoderDefaults[] = {
    {0x01, 0x01, 0x15}, {0x03, 0x03, 0x19}, {0x09, 0x0A, 0x80}, {0x0C, 0x0C, 0x80},
    {0x0D, 0x0D, 0x40}, {0x15, 0x15, 0x01}, {0x16, 0x16, 0x80}, {0x1A, 0x1A, 0x0C},
    {0x1B, 0x1B, 0x14}, {0xC2, 0xC2, 0x04}, {0xC6, 0xC6, 0x40}, {0xC8, 0xC8, 0x80},
    {0xCB, 0xCB, 0x59}, {0xCC, 0xCC, 0x03}, {0xCD, 0xCD, 0x01}, {0xD0, 0xFB, 0xFF},
    {0xFC, 0xFC, 0x7F},
};

// Runs at compile time. The three passes fill register numbers, then access flags, then defaults,
// and each pass leaves the other fields as they were.
constexpr DecoderRegisterTable BuildDecoderTable() {
    DecoderRegisterTable table{};
    // Each entry records its own register number.
    for (int r = 0; r < 256; ++r) table[r].reg = static_cast<uint8_t>(r);
    for (const DecoderRange& range : kDecoderAccess)
        for (int r = range.first; r <= range.last; ++r) {
            table[r].readable = range.readable;
            table[r].writable = range.writable;
        }
    for (const DecoderDefault& d : kDecoderDefaults)
        for (int r = d.first; r <= d.last; ++r) table[r].defaultValue = d.value;
    return table;
}

constexpr DecoderRegisterTable kDecoderTable = BuildDecoderTable();

// By standard code: output size, line offset, width, line length, start, lines per field, field
// lines total.
constexpr ZorvikGeometry kGeometries[] = {
    {640, 480, 88, 640, 780, 12, 240, 263}, {640, 470, 88, 640, 780, 12, 235, 263},
    {720, 480, 84, 720, 858, 12, 240, 263}, {720, 470, 84, 720, 858, 12, 235, 263},
    {720, 576, 79, 720, 864, 16, 288, 313}, {720, 560, 79, 720, 864, 16, 280, 313},
    {768, 576, 100, 768, 944, 14, 288, 313}, {768, 560, 100, 768, 944, 18, 280, 313},
};
// Any out-of-range code falls back to code 2, the 720x480 entry. The type-102 flag selects code 3,
// the 720x470 entry.
constexpr int kFallbackCode = 2;
constexpr int kBoreFlagCode = 3;

// Input selection: registers 0x00 and 0x20 per input.
constexpr struct {
    // For each input index 0..5, the values for DECODER_INPUT and DECODER_INPUT_2. GetInput
    // decodes every pair back to its index.
    uint8_t input, input2;
} kInputs[CZorvikSdk::kInputCount] = {{0, 0}, {2, 0}, {0, 3}, {1, 3}, {8, 3}, {9, 3}};

// Standard codes for square-pixel sampling, by video format (BT.601: one more each).
constexpr int kSquareCodes[] = {1, 3, 5, 11};
constexpr int kStatusDetected = 0x80;
constexpr int kSquarePixelBit = 0x80;

// The fixed variant's decoder programme at selection (written to a decoder that ignores it).
constexpr struct {
    int reg, value;
} kBoreSelectWrites[] = {{DECODER_RESET, 0}, {DECODER_RESET, 0}, {DECODER_STANDARD, 1},
                         {DECODER_OUTPUT_FORMAT, 64}, {DECODER_STANDARD, 2}, {DECODER_RESET, 0}};

// Keeps the low 8 bits, so -1 becomes 0xFF and 0x1AB becomes 0xAB.
unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

// Registers outside 0..255 are refused before the table is indexed.
bool InTable(int reg) { return reg >= 0 && reg < 256; }

// Output format register 0x0D with bit 7 set for square-pixel sampling, cleared for BT.601.
int WithSquarePixelBit(unsigned char format, bool square) {
    // Only bit 7 changes: 0x40 with square gives 0xC0, and 0xC0 without square gives 0x40.
    return square ? (format | kSquarePixelBit) : (format & ~kSquarePixelBit);
}

}  // namespace

const DecoderRegisterTable& ZorvikDecoderDefaults() { return kDecoderTable; }

const ZorvikGeometry& ZorvikGeometryOf(int code) {
    // A code outside 0..7, such as -1 or 8, yields the code-2 entry.
    if (code < 0 || code >= static_cast<int>(std::size(kGeometries))) code = kFallbackCode;
    return kGeometries[code];
}

// ---- shared ------------------------------------------------------------------------------------

// The driver base name is the model table's short name of the type (placeholder model data).
void CZorvikConverter::InitConverter(int type, int ringCount) {
    // Image reads use the second IOCTL pair. ringCount is kept for the buffer allocation in
    // SetGeometry.
    InitModel(type, false);
    m_bSecondPair = 1;
    m_bSyncSecondPair = 1;
    m_nBufferCount = ringCount;
}

int CZorvikConverter::SetGeometry(int lineLength, int lineOffset, int width, int fieldTotal,
                                  int start, int linesPerField) {
    m_bInterlace = 1;
    m_nWindowX = 0;
    m_nWindowY = 0;
    m_nWindowWidth = width;
    // Output is interlaced, so the window height covers both fields: 240 lines per field give 480.
    m_nWindowHeight = 2 * linesPerField;
    return AllocFrameBuffers(lineLength, lineOffset, width, fieldTotal, start, linesPerField,
                             m_nBufferCount);
}

int CZorvikConverter::SetGeometryOf(int code) {
    const ZorvikGeometry& g = ZorvikGeometryOf(code);
    return SetGeometry(g.lineLength, g.lineOffset, g.pictureWidth, g.fieldTotal, g.fieldStart,
                       g.fieldLines);
}

int CZorvikConverter::ExchangeDecoderRead(int reg, unsigned char* value) {
    // value is zeroed first, so a failed exchange leaves 0 rather than stale data. On success the
    // register value is byte 0 of the second reply.
    if (value) *value = 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_REGISTER;
    request.bytes[1] = Byte(reg);
    if (!ExchangeCommand(request, reply)) return 0;
    if (value) *value = reply.bytes[0];
    return 1;
}

int CZorvikConverter::SendDecoderWrite(int reg, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    packet.bytes[1] = Byte(reg);
    packet.bytes[2] = Byte(value);
    // Register and value go out as bytes 1 and 2; a value above 255 keeps only its low byte.
    return SendCommand(packet);
}

// ---- type 101 ----------------------------------------------------------------------------------

CZorvikSdk::CZorvikSdk(int ringCount) {
    InitConverter(kCameraTypeConverter, ringCount);
    m_nSampling = kSamplingSquare;
    m_nVideoFormat = 0;
    SelectDevice(0, 0);
}

CZorvikSdk::~CZorvikSdk() = default;

// A device that does not open cannot be set up: its selection fails (10) before any buffers, as
// in the first line. A selection whose frame buffers cannot be had reports their code.
int CZorvikSdk::SelectDevice(int deviceNumber, int videoStandard) {
    // The open result is passed up unchanged. A device that opened but fails DeviceOpens gives 10
    // before any command is sent.
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    if (!DeviceOpens()) return USB2_OPEN_FAILED;
    SendInitCommand();
    LoadDecoderDefaults();
    m_nScanMode = 3;
    m_bMirrorH = 0;
    m_bMirrorV = 0;
    return SetGeometryOf(videoStandard);
}

int CZorvikSdk::LoadDecoderDefaults() {
    // The access table is copied per device, and every later read and write check consults this
    // copy.
    m_DecoderTable = kDecoderTable;
    return WriteDecoderRegister(DECODER_RESET, 0);
}

int CZorvikSdk::ReadDecoderRegister(int reg, unsigned char* value) {
    // A refused read zeroes the value and returns 0 without touching the device, for example
    // register 0x05, which no range lists.
    if (!InTable(reg) || !m_DecoderTable[reg].readable) {
        if (value) *value = 0;
        return 0;
    }
    return ExchangeDecoderRead(reg, value);
}

int CZorvikSdk::WriteDecoderRegister(int reg, int value) {
    // Writes to the read-only status ranges 0x80..0x8C and 0x90..0xB0, or to unlisted registers,
    // return 0 without sending a packet.
    if (!InTable(reg) || !m_DecoderTable[reg].writable) return 0;
    return SendDecoderWrite(reg, value);
}

int CZorvikSdk::SetBrightness(int value) { return WriteDecoderRegister(DECODER_BRIGHTNESS, value); }
int CZorvikSdk::SetContrast(int value) { return WriteDecoderRegister(DECODER_CONTRAST, value); }
int CZorvikSdk::SetHue(int value) { return WriteDecoderRegister(DECODER_HUE, value); }
int CZorvikSdk::SetSaturation(int value) { return WriteDecoderRegister(DECODER_SATURATION, value); }
int CZorvikSdk::GetBrightness(unsigned char* value) {
    return ReadDecoderRegister(DECODER_BRIGHTNESS, value);
}
int CZorvikSdk::GetContrast(unsigned char* value) {
    return ReadDecoderRegister(DECODER_CONTRAST, value);
}
int CZorvikSdk::GetHue(unsigned char* value) { return ReadDecoderRegister(DECODER_HUE, value); }
int CZorvikSdk::GetSaturation(unsigned char* value) {
    return ReadDecoderRegister(DECODER_SATURATION, value);
}

// Both registers are written even when the first write fails; 1 only when both went out.
int CZorvikSdk::SetInput(int input) {
    if (input < 0 || input >= kInputCount) return 0;
    const int first = WriteDecoderRegister(DECODER_INPUT, kInputs[input].input);
    const int second = WriteDecoderRegister(DECODER_INPUT_2, kInputs[input].input2);
    return first && second ? 1 : 0;
}

int CZorvikSdk::GetInput() {
    unsigned char a = 0, b = 0;
    ReadDecoderRegister(DECODER_INPUT, &a);
    ReadDecoderRegister(DECODER_INPUT_2, &b);
    // When input 2 is zero, bit 1 of the first register picks input 0 or 1. Otherwise bit 3 picks
    // 2..3 or 4..5 and bit 0 picks within the pair: 0x09 with 3 gives 5. Failed reads leave 0,
    // which decodes as input 0.
    if ((b & 3) == 0) return (a >> 1) & 1;
    return ((a & 0x08) ? 4 : 2) + (a & 1);
}

// Formats 0..3 have a code per sampling mode; any other stored format selects automatic (0).
int CZorvikSdk::StandardCode(int format, int sampling) const {
    if (format < 0 || format >= static_cast<int>(std::size(kSquareCodes))) return 0;
    // Square sampling uses the listed code and BT.601 the next one, so format 1 gives 3 or 4.
    return kSquareCodes[format] + (sampling != kSamplingSquare ? 1 : 0);
}

int CZorvikSdk::SetVideoFormat(int format) {
    // The stored format changes only after the decoder write succeeds, so a refused write leaves
    // m_nVideoFormat as it was.
    if (!WriteDecoderRegister(DECODER_STANDARD, StandardCode(format, m_nSampling))) return 0;
    m_nVideoFormat = format;
    return 1;
}

int CZorvikSdk::GetVideoFormat() {
    unsigned char status = 0;
    if (!ReadDecoderRegister(DECODER_STATUS, &status)) return 0;
    int code;
    // A detected signal's low four status bits give the code. Otherwise the code is the programmed
    // standard minus one, so standard 3 gives code 2 and returns 1. A standard of 0 gives -1,
    // which falls to the default.
    if (status & kStatusDetected) {
        code = status & 0x0F;
    } else {
        unsigned char standard = 0;
        if (!ReadDecoderRegister(DECODER_STANDARD, &standard)) return 0;
        code = standard - 1;
    }
    switch (code) {
    case 2:
    case 3: return 1;   // PAL
    case 4:
    case 5: return 2;   // PAL-M
    case 10:
    case 11: return 3;  // SECAM
    default: return 0;  // NTSC
    }
}

int CZorvikSdk::SetSquarePixel(int mode) {
    unsigned char format = 0;
    // This read-modify-write of the output format keeps its other bits. The standard is then
    // rewritten for the current format with the new mode, and m_nSampling changes only when both
    // writes succeed.
    if (!ReadDecoderRegister(DECODER_OUTPUT_FORMAT, &format)) return 0;
    const int value = WithSquarePixelBit(format, mode == kSamplingSquare);
    if (!WriteDecoderRegister(DECODER_OUTPUT_FORMAT, value)) return 0;
    if (!WriteDecoderRegister(DECODER_STANDARD, StandardCode(m_nVideoFormat, mode))) return 0;
    m_nSampling = mode;
    return 1;
}

int CZorvikSdk::GetSquarePixel() {
    unsigned char standard = 0;
    if (!ReadDecoderRegister(DECODER_STANDARD, &standard)) return 0;
    // A nonzero standard answers from its low bit: the square codes 1, 3, 5 and 11 are odd, so 3
    // returns 1 and its BT.601 neighbour 4 returns 0. Only automatic (0) falls back to the
    // inverted bit 0 of the status.
    if (standard != 0) return standard & 1;
    unsigned char status = 0;
    if (!ReadDecoderRegister(DECODER_STATUS, &status)) return 0;
    return (status & 1) ? 0 : 1;
}

// ---- type 102 ----------------------------------------------------------------------------------

CZorvikBoreSdk::CZorvikBoreSdk(int ringCount) {
    InitConverter(kCameraTypeConverterBore, ringCount);
    // Selects with flag 1, so the geometry is code 3.
    SelectDevice(0, 1);
}

CZorvikBoreSdk::~CZorvikBoreSdk() = default;

int CZorvikBoreSdk::SelectDevice(int deviceNumber, int flag) {
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    if (!DeviceOpens()) return USB2_OPEN_FAILED;
    SendInitCommand();
    m_DecoderTable = kDecoderTable;
    // The table is copied, but this class's write override sends nothing, so the reset and every
    // decoder write after it return 1 without a packet.
    WriteDecoderRegister(DECODER_RESET, 0);
    m_nScanMode = 3;
    m_bMirrorH = 0;
    m_bMirrorV = 0;
    for (const auto& write : kBoreSelectWrites) WriteDecoderRegister(write.reg, write.value);
    // A nonzero flag picks geometry code 3, and zero picks code 2.
    return SetGeometryOf(flag ? kBoreFlagCode : kFallbackCode);
}

// Every decoder write in this class, the setters below included, returns 1 with no transfer and no
// table check.
int CZorvikBoreSdk::WriteDecoderRegister(int, int) { return 1; }
int CZorvikBoreSdk::SetBrightness(int value) { return WriteDecoderRegister(DECODER_BRIGHTNESS, value); }
int CZorvikBoreSdk::SetContrast(int value) { return WriteDecoderRegister(DECODER_CONTRAST, value); }
int CZorvikBoreSdk::SetHue(int value) { return WriteDecoderRegister(DECODER_HUE, value); }
int CZorvikBoreSdk::SetSaturation(int value) {
    return WriteDecoderRegister(DECODER_SATURATION, value);
}

int CZorvikBoreSdk::SetSquarePixel(int mode) {
    unsigned char format = 0;
    // This read bypasses the access table and goes straight to the device. The result is 1 once
    // the read succeeds, whatever the mode.
    if (!ExchangeDecoderRead(DECODER_OUTPUT_FORMAT, &format)) return 0;
    WriteDecoderRegister(DECODER_OUTPUT_FORMAT, WithSquarePixelBit(format, mode == 1));
    return 1;
}
