/*
 * An IMX-family head built on CSensorImx from one table row of sizes and limits. Init reads line
 * clocks, exposure offset and frame lines from the sensor and then applies the defaults, ending
 * with the full window. SetShutterTime and SetExposureEx both go through SetExposureMicroseconds,
 * which picks a register value counted back from the frame end plus an FPGA frame count, after
 * which ApplyExposureSeconds copies the achieved time into nShutter. SetWindow codes rows and
 * column groups, then applies the current shutter again.
 */
#include "camera/t2/heads/SensorPid32B0.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

namespace {

// Locked writes, locked reads that wait for the status register; the ready write is the head's own.
constexpr ImxAccessForm kAccess{ImxWriteBody::kLocked, ImxReadBody::kLockedStatusWait, ImxWriteReadyBody::kBase,
                                ImxReadReadyBody::kWaiting, ImxTriggerAnswer::kWritesReturns1, 0, false, false};

constexpr ImxHeadRow kRow{
    .headClass = "CSensorPid32B0",
    .sensorWidth = 1936, .sensorHeight = 1096,
    .originX = 0, .originY = 0, .defaultWidth = 1936, .defaultHeight = 1096,
    .lineLength = 2016, .frameLength = 1134,
    .gain = {0, 223, 0}, .gainCurrent = 0, .gainSupported = 1,
    .exposure = {0, 16383, 0},
    .shutter = {1, 10000, 166}, .shutterCurrent = 166,
    .secondsMin = 0.000011729, .secondsMax = 1.0, .secondsDefault = 0.016626,
    .pixelClockKhz = 48000,
    .attribute6 = 1, .attribute7 = 1, .attribute16 = 1,
    .exposureExSupported = 1,
    .black = {0, 0, 0}, .blackSupported = 0, .autoBlackSupported = 0,
    .mirrorHSupported = 1, .bitsPerPixel = 0, .orientation = 4, .modelVariant = 61,
    .frameWords = {0, 0, 0, 0}, .triggerMode = -1,
    .variantIds = {0, 0}, .variantOrientations = {0, 0},
    .access = kAccess,
};

// Sensor registers.
constexpr int kFrameLengthHigh = 0x202, kFrameLengthLow = 0x203;
// SetExposureTime writes the high byte to 0x204 and 0x206 and the low byte to 0x205 and 0x207, so
// both pairs hold the same value.
constexpr int kExposureRegisters[4] = {0x204, 0x205, 0x206, 0x207};  // high, low, high, low
constexpr int kFlipRegister = 0x600, kMirrorRegister = 0x601;
constexpr uint32_t kFlipOn = 2;
constexpr int kExposureOffset = 0x604;
constexpr int kStartRowHigh = 0x608, kStartRowLow = 0x609, kEndRowHigh = 0x60A, kEndRowLow = 0x60B;
constexpr int kColumnGroups = 0x60F, kEndColumnOffset = 0x610, kStartColumnOffset = 0x611;
constexpr int kLineClocksHigh = 0x700, kLineClocksLow = 0x701;

// FPGA registers.
constexpr uint8_t kStatusRegister = 2, kStatusBusyBits = 0x91;
constexpr uint8_t kFrameCountLow = 135, kFrameCountHigh = 136;

constexpr int kStatusTries = 300, kStatusPauseMs = 10;
constexpr int kReadyWriteTries = 1000, kReadyWritePauseMs = 2;
constexpr int kExposureWritePauseMs = 10, kFrameCountPauseMs = 10;
constexpr uint32_t kLongExposureValue = 8;
constexpr uint64_t kLongestExposureUs = 1000000;
// Added to y / 2, so sensor rows are counted in pairs starting at 16.
constexpr int kRowBase = 16;

// The gain coding of each 32-step band: registers 0x308, 0x309, 0x30C, 0x303 and what the band
// adds to the fine step in 0x307.
struct GainBand {
    uint8_t r308, r309, r30C, r303, fineAdd;
};
constexpr GainBand kGainBands[7] = {
    {1, 0x0A, 0x06, 0x0E, 0}, {0, 0x0A, 0x06, 0x10, 0}, {0, 0x0B, 0x06, 0x30, 0}, {0, 0x0B, 0x05, 0x3C, 0},
    {0, 0x0B, 0x05, 0x3C, 1}, {0, 0x0B, 0x05, 0x3C, 2}, {0, 0x0B, 0x05, 0x3C, 3},
};

// The horizontal window coding of one column: its group and its offset within the group.
struct ColumnCode {
    int group, offset;
};
// E.g. c = 16 gives {0, 31}, c = 20 gives {0, 32} and c = 1900 gives {15, 1912 & 0xFF = 120};
// SetWindow masks offsets to 8 bits when writing.
ColumnCode CodeColumn(int c) {
    if (c <= 20) return {0, c / 4 + 27};
    if (c <= 1812) {
        const int group = (c - 20) / 32 + 1;
        return {group, c - 32 * group - 20};
    }
    return {15, (c + 12) & 0xFF};
}

}  // namespace

CSensorPid32B0::CSensorPid32B0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, kRow) {}

// E.g. a read value of 2015 at 48000 kHz gives 2016 * 1000 / 48000 = 42 µs.
double CSensorPid32B0::LineTimeUs() const { return (m_nLineClocksM1 + 1) * 1000.0 / m_Params.nPixelClock; }

bool CSensorPid32B0::WaitStatusIdle() {
    for (int attempt = 0; attempt < kStatusTries; ++attempt) {
        uint8_t status = 0xFF;
        // Up to 300 reads 10 ms apart, about 3 s; a failed read counts as busy, and only bits 0x91
        // matter here.
        if (m_pController->ReadFpgaRegister(kStatusRegister, &status) && !(status & kStatusBusyBits)) return true;
        dv::CurrentClock().Sleep(kStatusPauseMs);
    }
    return false;
}

int CSensorPid32B0::WriteRegisterWhenReady(int address, uint32_t value) {
    if (!m_pController) return 0;
    for (int attempt = 0; attempt < kReadyWriteTries; ++attempt) {
        uint8_t status = 0xFF;
        // Stricter than WaitStatusIdle: the whole status byte must be 0. Up to 1000 tries 2 ms
        // apart, with no read-back.
        if (m_pController->ReadFpgaRegister(kStatusRegister, &status) && status == 0 && WriteRegister(address, value))
            return 1;
        dv::CurrentClock().Sleep(kReadyWritePauseMs);
    }
    return 0;
}

int CSensorPid32B0::Init() {
    // Each member is updated only when both of its reads succeed; the masks limit line clocks to
    // 2047 and frame lines to 16383.
    if (m_pController && !WaitStatusIdle()) return 0;
    uint32_t high = 0, low = 0;
    if (ReadRegisterWhenReady(kLineClocksHigh, &high) && ReadRegisterWhenReady(kLineClocksLow, &low))
        m_nLineClocksM1 = static_cast<int32_t>((high & 0x07) * 256 + (low & 0xFF));
    uint32_t offset = 0;
    if (ReadRegisterWhenReady(kExposureOffset, &offset)) m_nExposureOffset = static_cast<int32_t>(offset & 0x7F);
    if (ReadRegisterWhenReady(kFrameLengthHigh, &high) && ReadRegisterWhenReady(kFrameLengthLow, &low))
        m_nFrameLines = static_cast<int32_t>((high & 0x3F) * 256 + (low & 0xFF));
    m_Params.nExposureMax = m_nFrameLines - 1;
    m_Params.nExposureMin = 0;
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    // The window comes last, and it applies nShutter again, so the exposure is finally set from
    // the shutter time.
    SetWindow(0, m_Params.nSensorWidth, 0, m_Params.nSensorHeight, 0);
    return 1;
}

int CSensorPid32B0::SetExposureTime(int value) {
    // A negative value becomes a large unsigned one and is clamped; the value just below the
    // offset is moved up to it, e.g. offset 5 turns 4 into 5. The four writes each pause 10 ms, so
    // a call takes at least 40 ms, and nExposure changes only when all four succeed.
    uint32_t v = std::min(static_cast<uint32_t>(value), static_cast<uint32_t>(m_Params.nExposureMax));
    if (v == static_cast<uint32_t>(m_nExposureOffset - 1)) v = static_cast<uint32_t>(m_nExposureOffset);
    if (v >= static_cast<uint32_t>(m_nFrameLines)) v = static_cast<uint32_t>(m_nFrameLines - 1);
    int ok = 1;
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = i % 2 == 0 ? (v >> 8) & 0x3F : v & 0xFF;
        ok &= WriteRegisterWhenReady(kExposureRegisters[i], byte) ? 1 : 0;
        dv::CurrentClock().Sleep(kExposureWritePauseMs);
    }
    if (!ok) return 0;
    m_nExposureValue = static_cast<int32_t>(v);
    m_Params.nExposure = static_cast<int32_t>(v);
    return 1;
}

int CSensorPid32B0::WriteFrameCount(uint32_t frames) {
    if (!m_pController) return 0;
    // Both bytes are attempted even if the low write fails, with a pause between them.
    const int low = m_pController->WriteFpgaRegister(kFrameCountLow, static_cast<uint8_t>(frames));
    dv::CurrentClock().Sleep(kFrameCountPauseMs);
    const int high = m_pController->WriteFpgaRegister(kFrameCountHigh, static_cast<uint8_t>(frames >> 8));
    return low && high ? 1 : 0;
}

int CSensorPid32B0::SetExposureMicroseconds(uint64_t u) {
    const double lt = LineTimeUs();
    const double p = kFramePeriodUs;
    const int d = m_nExposureOffset;
    const int f = m_nFrameLines;
    const uint64_t shortLow = static_cast<uint64_t>(lt);
    const uint64_t shortHigh = static_cast<uint64_t>(std::max(0.0, (d - 1) * lt));
    // Short range: lines = u / lt and value = trunc(d - 1 - lines). E.g. lt = 42 and d = 10 with u
    // = 200 gives trunc(9 - 4.76) = 4, reported as (9 - 4) * 42 = 210 µs.
    if (u >= shortLow && u <= shortHigh) {
        const double lines = static_cast<double>(u * static_cast<uint64_t>(m_Params.nPixelClock)) / 1000.0 /
                             (m_nLineClocksM1 + 1);
        if (!SetExposureTime(static_cast<int>(std::trunc(d - 1 - lines))) || !WriteFrameCount(0)) return 0;
        m_Params.dExposureEx.Set((d - 1 - m_Params.nExposure) * lt / 1000000.0);
        return 1;
    }
    // Times below lt also land here and are raised to the frame minimum p - (f - d) * lt; a larger
    // u gives a smaller value h.
    const uint64_t frameLow = static_cast<uint64_t>(std::max(0.0, p - (f - d) * lt));
    u = std::max(u, frameLow);
    if (u <= static_cast<uint64_t>(p - lt)) {
        const double h = (p - static_cast<double>(u)) / lt + d - 1;
        if (!SetExposureTime(static_cast<int>(std::trunc(h))) || !WriteFrameCount(0)) return 0;
        m_Params.dExposureEx.Set((p - (h + 1 - d) * lt) / 1000000.0);
        return 1;
    }
    // Long range: value 8 and a frame count of trunc((lt + u) / p), with u capped at 1 s and
    // reported as (frames + 1) * p - lt.
    u = std::max(std::min(u, kLongestExposureUs), static_cast<uint64_t>(p - lt));
    const uint32_t frames = static_cast<uint32_t>((lt + static_cast<double>(u)) / p);
    if (!SetExposureTime(kLongExposureValue) || !WriteFrameCount(frames)) return 0;
    m_Params.dExposureEx.Set(((frames + 1) * p - lt) / 1000000.0);
    return 1;
}

int CSensorPid32B0::ApplyExposureSeconds() {
    // Truncates to tenths of ms, e.g. 0.016626 s gives 166.
    m_Params.nShutter = static_cast<int>(m_Params.dExposureEx.Get() * 10000.0);
    return 1;
}

int CSensorPid32B0::SetShutterTime(int tenthsOfMs) {
    // Clamped as unsigned, so a negative time ends at nShutterMax; e.g. 166 becomes 16600 µs.
    const uint32_t t = std::clamp(static_cast<uint32_t>(tenthsOfMs), static_cast<uint32_t>(m_Params.nShutterMin),
                                  static_cast<uint32_t>(m_Params.nShutterMax));
    if (!SetExposureMicroseconds(static_cast<uint64_t>(t) * 100)) return 0;
    return ApplyExposureSeconds();
}

int CSensorPid32B0::SetExposureEx(double seconds) {
    const double s = std::clamp(seconds, m_Params.dExposureExMin.Get(), m_Params.dExposureExMax.Get());
    if (!SetExposureMicroseconds(static_cast<uint64_t>(std::max(s, 0.0) * 1000000.0))) return 0;
    return ApplyExposureSeconds();
}

int CSensorPid32B0::SetGain(int value) {
    const uint32_t v = std::min(static_cast<uint32_t>(value), static_cast<uint32_t>(m_Params.nGainMax));
    // E.g. v = 100 takes band 3 with fine (100 & 0x3F) * 4 = 144; v = 223 takes band 6 with 31 * 4
    // + 3 = 127. All five writes are attempted, and nGain changes only when all succeed.
    const GainBand& band = kGainBands[std::min<uint32_t>(v / 32, 6)];
    const uint32_t fine = (v & 0x3F) * 4 + band.fineAdd;
    const ImxRegisterValue writes[5] = {{0x308, band.r308}, {0x309, band.r309}, {0x30C, band.r30C},
                                        {0x303, band.r303}, {0x307, static_cast<uint8_t>(fine)}};
    int ok = 1;
    for (const ImxRegisterValue& w : writes) ok &= WriteRegisterWhenReady(w.address, w.value) ? 1 : 0;
    if (!ok) return 0;
    m_Params.nGain = static_cast<int32_t>(v);
    return 1;
}

int CSensorPid32B0::SetWindow(int x, int width, int y, int height, int binning) {
    const SensorParams& p = m_Params;
    // Without binning, x and y must be even, width a multiple of 16 and height a multiple of 4;
    // rounding then moves, e.g., x = 2 to 4.
    if (binning == 0 && (x % 2 || y % 2 || width % 16 || height % 4)) return 0;
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;  // no window reaches off the sensor
    x = ImxRoundUp(x, 4);
    width = ImxRoundUp(width, 4);
    y = ImxRoundUp(y, 2);
    height = ImxRoundUp(height, 4);
    if (x + width > p.nSensorWidth || y + height > p.nSensorHeight) return 0;
    // A full-width window uses fixed codes whatever x is.
    ColumnCode start{0, 27}, end{15, 31};
    if (width != p.nSensorWidth) {
        start = CodeColumn(x);
        end = CodeColumn(x + width);
    }
    const uint32_t firstRow = static_cast<uint32_t>(y / 2 + kRowBase);
    // E.g. y = 0 with height 1096 gives rows 16 to 1095 / 2 + 16 = 563.
    const uint32_t lastRow = static_cast<uint32_t>((y + height - 1) / 2 + kRowBase);
    int ok = 1;
    ok &= WriteRegisterWhenReady(kStartRowHigh, (firstRow >> 8) & 0x03) ? 1 : 0;
    ok &= WriteRegisterWhenReady(kStartRowLow, firstRow & 0xFF) ? 1 : 0;
    ok &= WriteRegisterWhenReady(kEndRowHigh, (lastRow >> 8) & 0x03) ? 1 : 0;
    ok &= WriteRegisterWhenReady(kEndRowLow, lastRow & 0xFF) ? 1 : 0;
    ok &= WriteRegisterWhenReady(kColumnGroups, (end.group & 0x0F) * 16 + (start.group & 0x0F)) ? 1 : 0;
    ok &= WriteRegisterWhenReady(kStartColumnOffset, start.offset & 0xFF) ? 1 : 0;
    ok &= WriteRegisterWhenReady(kEndColumnOffset, end.offset & 0xFF) ? 1 : 0;
    if (!ok) return 0;
    m_Params.nWindowX = x;
    m_Params.nWindowHeight = height;
    m_Params.nWindowY = y;
    m_Params.nWindowWidth = width;
    // Applies the current shutter again for the new window; its result is ignored, and nLineLength
    // is not changed here.
    SetShutterTime(m_Params.nShutter);
    return 1;
}

int CSensorPid32B0::SetTriggerMode(int mode) {
    if (!m_pController) return 0;
    // Only stored; no register is written here.
    m_nTriggerMode = mode;
    return 1;
}

int CSensorPid32B0::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    SetWindow(m_Params.nWindowX, m_Params.nWindowWidth, m_Params.nWindowY, m_Params.nWindowHeight, m_Params.nBinning);
    return 1;
}

int CSensorPid32B0::SetMirrorV(int on) {
    // Writes 2 or 0 to 0x600, and the flag changes only when the write succeeds; SetMirrorH does
    // the same with 0x601.
    if (!WriteRegisterWhenReady(kFlipRegister, on ? kFlipOn : 0)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorPid32B0::SetMirrorH(int on) {
    if (!WriteRegisterWhenReady(kMirrorRegister, on ? kFlipOn : 0)) return 0;
    m_Params.nMirrorH = on;
    return 1;
}
