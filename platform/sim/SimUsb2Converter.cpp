/*
 * Acts as the video-converter family: commands 4 and 12 write and read 256 decoder registers under
 * the converter's own lock, ReadoutFor matches the byte count from command 9 to one of eight
 * standard geometries, and Render draws the moving chart into interlaced frames of that geometry.
 * ReadoutFor stores the matched code, and Render copies it under the lock and then draws without
 * the lock. Render returns false until a size has matched, so the common scene is drawn until
 * then. Status and selected input are computed from register values each time they are read.
 */
#include "sim/SimUsb2Converter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/SimScene.h"

namespace dv::sim {
namespace {

constexpr int kStandardRegister = 0x28;
constexpr int kOutputFormatRegister = 0x0D;
constexpr int kSquarePixelBit = 0x80;
constexpr int kDetected = 0x80;
constexpr int kWhiteY = 235;
constexpr int kNeutralChroma = 128;
constexpr size_t kWriteLogLimit = 4096;  // the decoder is set up once; a runaway writer stops here

// Power-up values of the decoder registers the adapters read (picture controls at mid-scale,
// output format 0x40).
constexpr struct {
    int reg, value;
} kPowerUp[] = {{0x09, 0x80}, {0x0A, 0x80}, {0x0C, 0x80}, {0x0D, 0x40}};

// Writes to these registers are logged but do not change them; SetDecoderRegister ignores this
// rule.
bool ReadOnly(int reg) { return (reg >= 0x80 && reg <= 0x8C) || (reg >= 0x90 && reg <= 0xB0); }

unsigned char Clamp(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

// The frames of standard codes 0..7 (640 x 480, 640 x 470, 720 x 480, 720 x 470, 720 x 576,
// 720 x 560, 768 x 576, 768 x 560).
constexpr SimConverterGeometry kGeometries[SimUsb2Converter::kStandardCodes] = {
    {88, 640, 780, 12, 240, 263}, {88, 640, 780, 12, 235, 263}, {84, 720, 858, 12, 240, 263},
    {84, 720, 858, 12, 235, 263}, {79, 720, 864, 16, 288, 313}, {79, 720, 864, 16, 280, 313},
    {100, 768, 944, 14, 288, 313}, {100, 768, 944, 18, 280, 313},
};

// Frame lines of a geometry: the second field ends fieldTotal + fieldStart + fieldLines lines in.
int FrameLines(const SimConverterGeometry& g) { return g.fieldTotal + g.fieldStart + g.fieldLines; }

// Luma and the chroma pair of two neighbouring pixels (8-bit red, green, blue each).
struct Yuv {
    int y0, y1, u, v;
};

// The weights sum to 256, so white (255, 255, 255) gives luma 255.
int Luma(const int* rgb) { return (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8; }

// Chroma uses the pair's averaged red and blue against its averaged luma. Pure red gives y 76 and
// v 128 + 156 = 284, which Clamp later cuts to 255.
Yuv PairToYuv(const int* a, const int* b) {
    Yuv p{Luma(a), Luma(b), 0, 0};
    const int r = (a[0] + b[0]) / 2, bl = (a[2] + b[2]) / 2, y = (p.y0 + p.y1) / 2;
    p.u = kNeutralChroma + ((bl - y) * 126 >> 8);  // 0.492 (B - Y)
    p.v = kNeutralChroma + ((r - y) * 224 >> 8);   // 0.877 (R - Y)
    return p;
}

}  // namespace

const SimConverterGeometry& SimUsb2Converter::Geometry(int code) {
    // Out-of-range codes take the nearest entry, so 9 gives code 7 and -1 gives code 0.
    return kGeometries[std::clamp(code, 0, kStandardCodes - 1)];
}

SimUsb2Converter::SimUsb2Converter() {
    for (const auto& r : kPowerUp) m_registers[r.reg] = static_cast<unsigned char>(r.value);
}

bool SimUsb2Converter::Command(const SimPacket& p, SimPacket& value, bool& answers) {
    std::lock_guard<std::mutex> hold(m_lock);
    switch (p[0]) {
    case 4:  // write register [register, value]
        // Every write is logged, including resets and read-only registers, until the limit is
        // reached.
        if (m_writes.size() < kWriteLogLimit) m_writes.push_back({SimRegisterBank::Family, p[1], p[2]});
        // Any value written here counts as a reset and is not stored.
        if (p[1] == kResetRegister) {
            ++m_resets;  // the decoder restarts; its registers keep their values
        } else if (!ReadOnly(p[1])) {
            m_registers[p[1]] = p[2];
        }
        return true;
    case 12:  // read register [register]: the value in byte 0 of the second reply
        // p[1] is a byte, so it always indexes inside the 256 registers.
        value[0] = static_cast<unsigned char>(p[1] == kStatusRegister ? StatusLocked()
                                                                      : m_registers[p[1]]);
        answers = true;
        return true;
    default:
        return false;
    }
}

bool SimUsb2Converter::ReadoutFor(DWORD transferBytes, SimReadout* readout) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Cleared first so that an unmatched size makes Render fall back to the common scene.
    m_code = -1;
    for (int code = 0; code < kStandardCodes; ++code) {
        const SimConverterGeometry& g = Geometry(code);
        const DWORD used = static_cast<DWORD>(g.lineLength) * FrameLines(g);
        // Each frame is rounded up to whole kilobytes. Code 0 uses 780 × 515 = 401700 bytes, which
        // rounds to 402432. The first code in order that matches wins.
        if ((used + 1023) / 1024 * 1024 != transferBytes) continue;
        m_code = code;
        *readout = {g.lineLength, g.lineOffset, g.pictureWidth, FrameLines(g),
                    g.fieldTotal + g.fieldStart - g.fieldLines, 2 * g.fieldLines};
        return true;
    }
    return false;
}

// Row 2k of the picture lies on frame line start + k, row 2k + 1 on start + k + total - 1.
bool SimUsb2Converter::Render(bool sixteenBit, uint32_t frame, int brightness, unsigned char* out,
                              size_t size) {
    int code, input;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        code = m_code;
        input = InputLocked();
    }
    if (code < 0) return false;
    const SimConverterGeometry& g = Geometry(code);
    std::memset(out, 0, size);
    const int width = g.pictureWidth, rows = 2 * g.fieldLines;
    const size_t sampleBytes = sixteenBit ? 2 : 1;
    const size_t lineBytes = static_cast<size_t>(g.lineLength) * sampleBytes;
    // For 480 rows this gives 456, so the blocks cover rows 456..471.
    const int blockTop = rows - kInputMargin - kInputBlock;
    std::vector<int> rgb(3 * static_cast<size_t>(width) + 3);
    for (int y = 0; y < rows; ++y) {
        const int line = g.fieldStart + y / 2 + (y & 1 ? g.fieldTotal - 1 : 0);
        const size_t at = static_cast<size_t>(line) * lineBytes + g.lineOffset * sampleBytes;
        // A row that would run past the buffer is skipped and stays zero, so a short buffer gets a
        // partial frame.
        if (at + width * sampleBytes > size) continue;
        SimSceneRow(y, width, rows, frame, rgb.data(), brightness);
        for (int x = 0; x < width; ++x) {
            int* c = &rgb[3 * static_cast<size_t>(x)];
            for (int k = 0; k < 3; ++k) c[k] >>= 2;  // 10-bit scene to 8-bit video
            const int block = (x - kInputMargin) / (kInputBlock + kInputBlockGap);
            // The x >= kInputMargin test is needed because integer division truncates toward zero.
            // Without it, x < 8 would also count as block 0. With input 0, only x 8..23 is lit;
            // input 1 adds x 32..47.
            const bool inBlock = x >= kInputMargin && block <= input &&
                                 (x - kInputMargin) % (kInputBlock + kInputBlockGap) < kInputBlock;
            if (inBlock && y >= blockTop && y < blockTop + kInputBlock) c[0] = c[1] = c[2] = kWhiteY;
        }
        unsigned char* p = out + at;
        // Pixels go in pairs; with an odd width the last pixel is paired with itself.
        for (int x = 0; x < width; x += 2) {
            const int* a = &rgb[3 * static_cast<size_t>(x)];
            const int* b = x + 1 < width ? a + 3 : a;
            const Yuv yuv = PairToYuv(a, b);
            if (!sixteenBit) {
                p[x] = Clamp(yuv.y0);
                if (x + 1 < width) p[x + 1] = Clamp(yuv.y1);
                continue;
            }
            // Each sample is a two-byte word, luma first, then chroma: U with the even pixel, V
            // with the odd one.
            p[2 * x] = Clamp(yuv.y0);
            p[2 * x + 1] = Clamp(yuv.u);
            if (x + 1 >= width) continue;
            p[2 * x + 2] = Clamp(yuv.y1);
            p[2 * x + 3] = Clamp(yuv.v);
        }
    }
    return true;
}

int SimUsb2Converter::StatusLocked() const {
    if (m_forcedStatus >= 0) return m_forcedStatus;
    const int standard = m_registers[kStandardRegister];
    // A nonzero standard register reports standard - 1 in the low nibble, so 3 gives 0x82. When it
    // is zero, bit 7 of register 0x0D selects 0x80, otherwise 0x81; the power-up value 0x40 gives
    // 0x81.
    if (standard != 0) return kDetected | ((standard - 1) & 0x0F);
    // Automatic: an NTSC signal, sampled as register 0x0D says.
    return kDetected | ((m_registers[kOutputFormatRegister] & kSquarePixelBit) ? 0 : 1);
}

int SimUsb2Converter::InputLocked() const {
    const int a = m_registers[0x00], b = m_registers[0x20];
    // When the low two bits of 0x20 are zero, the input is bit 1 of register 0x00. Otherwise it is
    // 2, or 4 when bit 3 is set, plus bit 0. For example, 0x00 = 0x09 with 0x20 = 1 gives 5.
    if ((b & 3) == 0) return (a >> 1) & 1;
    return ((a & 0x08) ? 4 : 2) + (a & 1);
}

int SimUsb2Converter::DecoderRegister(int reg) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return reg == kStatusRegister ? StatusLocked() : m_registers[reg & 0xFF];
}

void SimUsb2Converter::SetDecoderRegister(int reg, int value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_registers[reg & 0xFF] = static_cast<unsigned char>(value);
}

void SimUsb2Converter::ForceStatus(int status) {
    std::lock_guard<std::mutex> hold(m_lock);
    // A negative value restores detection; any other value keeps only its low byte.
    m_forcedStatus = status < 0 ? -1 : status & 0xFF;
}

int SimUsb2Converter::Resets() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_resets;
}

int SimUsb2Converter::Input() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return InputLocked();
}

std::vector<SimRegisterWrite> SimUsb2Converter::FamilyWrites() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_writes;
}

int SimUsb2Converter::GeometryCode() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_code;
}

}  // namespace dv::sim
