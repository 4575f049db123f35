// The T2 adapter's frame buffer and ring: their sizes, their allocation, and the image size and
// offsets each kind of camera takes in its FPGA registers.
#include <cstdint>
#include <new>

#include "Clock.h"
#include "WideFormat.h"
#include "camera/t2/TavrelU3T2Base.h"

using dv::CurrentClock;

namespace {

// Added to both the width and the height of every buffer, beyond the programmed window.
constexpr int kBufferMargin = kT2FrameBufferMargin;
// Each plane's buffer size is rounded up to a multiple of this granule. For example, 310000 bytes
// becomes 38 × 8192 = 311296.
constexpr long long kBufferGranule = 8192;
// What one adapter may hold in frame buffers: the 32-bit build's address space is 4 GB at most
// (large-address-aware), shared with the program's own rings.
constexpr long long kMaxBufferBytes =
    sizeof(void*) >= 8 ? 0x7FFFFFFFLL * (CTavrelU3T2Base::kMaxRingSize + 1) : 0x40000000LL;

// Each size is written as two bytes, low then high: width at 68/69 and height at 64/65; product
// 0x31E0 uses 156/157 and 154/155 instead.
constexpr uint8_t kWidthLow = 68, kHeightLow = 64;
constexpr uint8_t kWidthLow31E0 = 156, kHeightLow31E0 = 154;
constexpr uint8_t kOffsetA = 72, kOffsetB = 76;
constexpr uint8_t kOldFpgaVersionRegister = 17;

// Offsets of a camera kind: A into registers 72/73 and B into 76/77.
struct Offsets {
    // Products not listed in OffsetsOf get this default, so neither offset register is touched for
    // them.
    int a = -1;  // -1: not written
    int b = -1;
};

// Built by ProgramImageOffsets: the window origin, the size being programmed, the sensor size, the
// default height, then the binning, mirror and mono16-support flags.
struct Geometry {
    int x, y, w, h, W, H, D, bin, mirrorV, mirrorH, mono16;
};

// A by binning: 0 takes the caller's value, 1 gives 31, anything else 17. B depends on binning and
// horizontal mirroring. For example, bin 1 with mirrorH set gives {31, 8}.
Offsets ImxNirOffsets(const Geometry& g, int binZeroA) {
    Offsets o;
    o.a = g.bin == 0 ? binZeroA : g.bin == 1 ? 31 : 17;
    o.b = g.bin == 0 ? (g.mirrorH ? 16 : 112) : (g.mirrorH ? 8 : 52);
    return o;
}

// An unbinned mono16 head falls through to the last branch and gets B of 104 or 8. For example,
// bin 1, mono16 and no mirror gives {23, 4}.
Offsets SwirOffsets(const Geometry& g) {
    Offsets o;
    o.a = g.bin == 0 ? (g.h == g.H ? 25 : 21) : g.bin == 1 ? 23 : 21;
    if (g.bin == 0 && !g.mono16)
        o.b = g.mirrorH ? 100 : 4;
    else if (g.bin == 1)
        o.b = g.mono16 ? (g.mirrorH ? 52 : 4) : (g.mirrorH ? 48 : 0);
    else
        o.b = g.mirrorH ? 104 : 8;
    return o;
}

// Unbinned, any cropped dimension forces A = 11; a full frame uses 19 unless mirrored. B is 0 only
// when the width is cropped. For example, full width with a cropped height gives {11, 8}.
Offsets Offsets3300(const Geometry& g) {
    Offsets o;
    if (g.bin != 0) {
        o.a = g.mirrorV ? 11 : 15;
        o.b = 4;
    } else {
        o.a = (g.w != g.W || g.h != g.H) ? 11 : (g.mirrorV ? 11 : 19);
        o.b = g.w != g.W ? 0 : 8;
    }
    return o;
}

// For 0x31C0 unbinned, B is the number of sensor columns right of the window: W 1280, x 100, w 640
// gives 540. For 0x31F0 unbinned, y 10, x 20 and mirrorV 1 give {51, 84}.
Offsets OffsetsOf(int productId, const Geometry& g) {
    switch (productId) {
    case 0x3100: case 0x31B0: case 0x31B4: case 0x32A0: return {11, 0};
    case 0x3130: case 0x31E0: return {20, 136};
    case 0x31C0: return g.bin == 1 ? Offsets{11, 0} : Offsets{12, g.W - g.x - g.w};
    case 0x31C4: return {g.bin == 1 ? 11 : 12, 0};
    case 0x31F0:
        return g.bin == 0 ? Offsets{g.y + (g.mirrorV == 1 ? 41 : 40), g.x + 64} : Offsets{g.y + 14, g.x + 32};
    case 0x3260: case 0x3270: case 0x3280: case 0x3290: return SwirOffsets(g);
    case 0x32B0: return {39, 79};
    case 0x32C0: case 0x33B0: return {10, 32};
    case 0x32E0: return {g.bin == 0 ? 68 : 36, 0};
    case 0x32F0: return {g.bin == 0 ? 68 : 36, 4};
    case 0x3300: return Offsets3300(g);
    case 0x3370: case 0x3380: return ImxNirOffsets(g, g.h == g.D ? 33 : 25);
    case 0x33C0: case 0x33D0: return ImxNirOffsets(g, 25);
    case 0x33E0: return {g.bin == 0 ? 68 : 36, g.bin == 0 ? 16 : 8};
    default: return {};
    }
}

}  // namespace

// Always returns 1. Only the low 16 bits reach the FPGA: 1920 (0x780) writes 0x80 then 0x07, and
// anything above 65535 loses its upper bits.
int CTavrelU3T2Base::ProgramImageSize(int width, int height) {
    if (m_nProductId == 0x3042) return 1;
    const int id = m_nProductId;
    if (id == 0x31E0) {
        WriteFpgaRegister(kWidthLow31E0, static_cast<unsigned short>(width & 0xFF));
        WriteFpgaRegister(kWidthLow31E0 + 1, static_cast<unsigned short>(width >> 8 & 0xFF));
        WriteFpgaRegister(kHeightLow31E0, static_cast<unsigned short>(height & 0xFF));
        WriteFpgaRegister(kHeightLow31E0 + 1, static_cast<unsigned short>(height >> 8 & 0xFF));
        return 1;
    }
    // 0x31E0 is handled before this check, so it never reaches the frame-memory test.
    if (id == 0x32D0 || IsFrameMemoryCamera()) return 1;
    WriteFpgaRegister(kWidthLow, static_cast<unsigned short>(width & 0xFF));
    WriteFpgaRegister(kWidthLow + 1, static_cast<unsigned short>(width >> 8 & 0xFF));
    WriteFpgaRegister(kHeightLow, static_cast<unsigned short>(height & 0xFF));
    WriteFpgaRegister(kHeightLow + 1, static_cast<unsigned short>(height >> 8 & 0xFF));
    return 1;
}

// Dereferences m_pSensor unchecked; AllocFrameBuffers only calls it after confirming a head. The
// origin comes from the head's parameters, but the size is the caller's, which may be double
// width.
void CTavrelU3T2Base::ProgramImageOffsets(int width, int height) {
    const SensorParams& p = m_pSensor->m_Params;
    const Geometry g{p.nWindowX, p.nWindowY, width, height, p.nSensorWidth, p.nSensorHeight,
                     p.nDefaultHeight, p.nBinning, p.nMirrorV, p.nMirrorH,
                     m_pSensor->IsMono16Supported()};
    // The table result can be replaced per product below, and some products get extra writes or
    // pauses before the offsets.
    Offsets o = OffsetsOf(m_nProductId, g);
    switch (m_nProductId) {
    case 0x3020: CurrentClock().Sleep(200); break;
    case 0x30B0:
        // Register 64 is the height low byte that ProgramImageSize has just written; for 0x30B0
        // and 0x30C0 it is overwritten here.
        WriteFpgaRegister(64, 192);
        CurrentClock().Sleep(1);
        break;
    case 0x30C0:
        WriteFpgaRegister(64, 34);
        CurrentClock().Sleep(1);
        m_pSensor->PulseResync();
        break;
    case 0x30F0: {
        int ok = 0;
        // A failed read gives {0, 0} even if the returned number is at least 19; version 19 and up
        // gives {31, 12}.
        const bool newer = ReadFpgaRegister(kOldFpgaVersionRegister, &ok) >= 19 && ok;
        o = newer ? Offsets{31, 12} : Offsets{0, 0};
        break;
    }
    default: break;
    }
    // A negative value skips its register pair. For example, B = 540 (0x21C) writes 0x1C to 76 and
    // 0x02 to 77.
    for (const auto& [reg, value] : {std::pair<uint8_t, int>{kOffsetA, o.a}, {kOffsetB, o.b}}) {
        if (value < 0) continue;
        WriteFpgaRegister(reg, static_cast<unsigned short>(value & 0xFF));
        WriteFpgaRegister(reg + 1, static_cast<unsigned short>(value >> 8 & 0xFF));
    }
    // These two steps come after both offsets are written.
    if (m_nProductId == 0x3100) WriteFpgaRegister(104, 0);
    if (m_nProductId == 0x32B0) m_pSensor->PulseResync();
}

// Old buffers are freed first, so every 0 return leaves the adapter without buffers. Image size
// and offsets are programmed only after all allocations succeed.
int CTavrelU3T2Base::AllocFrameBuffers() {
    FreeBuffers();
    if (!m_pSensor) return 0;
    int width = m_pSensor->m_Params.nWindowWidth;
    const int height = m_pSensor->m_Params.nWindowHeight;
    // Readout mode 2 doubles the row: a 1024-wide window needs 2048.
    if (m_pSensor->GetReadoutMode() == 2) width *= 2;
    const int bytes = m_nBitMode == 1 || m_nBitMode == 2 ? 2 : 1;
    const int planes = m_nProductId == 0x3130 ? 3 : 1;
    if (width <= 0 || height <= 0) return 0;
    const long long frame = static_cast<long long>(width) * height * bytes * planes;
    const long long capacity =
        (static_cast<long long>(height + kBufferMargin) * (width + kBufferMargin) * bytes + kBufferGranule - 1) /
        kBufferGranule * kBufferGranule * planes;
    // capacity must fit in int because m_nFrameBufferSize is int, and the main buffer plus every
    // ring slot must stay under kMaxBufferBytes. On a 32-bit build with m_nRingSize 7, each buffer
    // is limited to 128 MB.
    if (capacity > 0x7FFFFFFF || capacity * (m_nRingSize + 1) > kMaxBufferBytes) {
        dv::FormatWide(m_szCaptureError, sizeof(m_szCaptureError) / sizeof(m_szCaptureError[0]),
                       L"The window %d x %d needs %d MB of frame buffers, more than this program can address",
                       width, height, static_cast<int>(capacity * (m_nRingSize + 1) >> 20));
        // The message stays in m_szCaptureError for callers and is also sent to debugger output.
        OutputDebugStringW(m_szCaptureError);
        return 0;
    }
    // Value-initialised: no copy may ever show what the heap held before.
    m_pFrameBuffer = new (std::nothrow) uint8_t[capacity]();
    // A failure here leaves m_nFrameBufferSize and the ring untouched.
    if (!m_pFrameBuffer) return 0;
    m_nFrameBufferSize = static_cast<int>(capacity);
    for (int i = 0; i < m_nRingSize; ++i) {
        m_pRing[i] = new (std::nothrow) uint8_t[capacity]();
        if (!m_pRing[i]) {
            FreeBuffers();
            return 0;
        }
    }
    // Set only after every buffer exists. Row bytes exclude the margin: 2048 pixels at 2 bytes
    // gives 4096.
    m_nFrameSize = static_cast<int>(frame);
    m_nRowBytes = width * bytes;
    ProgramImageSize(width, height);
    ProgramImageOffsets(width, height);
    // Cleared only on full success, so every early return leaves the flag as it was.
    m_bBuffersDirty = 0;
    return 1;
}
