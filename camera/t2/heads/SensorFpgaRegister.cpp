/*
 * Builds each FPGA-register head from the row of kFpgaHeadRows that matches its product id, then
 * carries out gain, exposure, shutter, window and start-up by switching on that row's form fields.
 * Every access goes through WriteRegister and ReadRegister, which keep one byte of address and
 * value and call the controller's FPGA register access. Exposure is a 24-bit count over three
 * consecutive registers, low byte first. Shutter and seconds settings are converted to such a
 * count and then pass through SetExposureTime, so the row's exposure form still clamps and stores
 * after the conversion. Init calls these same setters, in an order set by the start-up form.
 */
#include "camera/t2/heads/SensorFpgaRegister.h"

#include <algorithm>

#include "Clock.h"

namespace {

constexpr SensorCommonForm kForm{};
// The gain register holds one byte, so 255 is the largest gain SetGain can write.
constexpr int kGainDefault = 64;
constexpr int kGainMax = 255;
constexpr uint8_t kStartRegister144 = 144, kStartRegister242 = 242, kStartRegister243 = 243;
// SetTriggerMode writes this for any nonzero mode, and GetTriggerMode reports 1 only when the
// register reads exactly this value.
constexpr uint8_t kTriggerOn = 2;

// 3150: the exposure in seconds.
constexpr double kExposureExMin = 0.000001;
// At this maximum ExposureOfMicroseconds gives 2684 x 6250 - 6.25 = 16774993.75, truncated to
// 16774993, which is under the row's exposure maximum of 16777215.
constexpr double kExposureExMax = 2.684;
constexpr double kExposureExDefault = 0.01;
constexpr double kCountOffset = 6.25;  // exposure counts the head adds of its own

// Rounds up to the next multiple of step: RoundUp(5, 4) = 8 / 4 * 4 = 8, and RoundUp(8, 4) stays
// 8.
int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

// A product id missing from the table falls back to the first row, the 0x3150 head, so
// construction cannot fail; the reference points into the static table.
const FpgaHeadRow& RowOf(uint16_t productId) {
    for (const FpgaHeadRow& row : kFpgaHeadRows)
        if (row.productId == productId) return row;
    return kFpgaHeadRows[0];
}

}  // namespace

// One row per head.
const FpgaHeadRow kFpgaHeadRows[kFpgaHeadRowCount] = {
    {0x3150, 640, 512, 640, 512, 0, 16777215, 62499, 1, 10000, 100, 6250, 0, 0, 0, 0,
     FpgaExposureForm::kClampMax, FpgaShutterForm::kMicroseconds, FpgaInitForm::kHeadReady,
     FpgaWindowForm::kAlignedStored},
    {0x3170, 320, 256, 320, 256, 0, 16777215, 62499, 1, 10000, 100, 6250, 0, 0, 0, 0,
     FpgaExposureForm::kReportsWrites, FpgaShutterForm::kPixelClock, FpgaInitForm::kHeadReady,
     FpgaWindowForm::kAlignedStored},
    {0x3220, 320, 256, 320, 256, 0, 1677721, 5039, 500, 1000000, 500, 6250, 0, 2, 1, 1,
     FpgaExposureForm::kClampMaxQuiet, FpgaShutterForm::kDivided, FpgaInitForm::kHeadReady,
     FpgaWindowForm::kAlignedStored},
    {0x31D0, 1024, 32768, 1024, 1024, 136, 5039, 1500, 136, 5039, 1500, 5000, 1, 0, 0, 1,
     FpgaExposureForm::kUnclamped, FpgaShutterForm::kSameValue, FpgaInitForm::kReadBack,
     FpgaWindowForm::kAlignedLines},
    {0x3210, 2048, 32768, 2048, 2048, 89, 5039, 1500, 89, 5039, 1500, 5000, 1, 0, 0, 1,
     FpgaExposureForm::kClampBothStored, FpgaShutterForm::kSameValue, FpgaInitForm::kReadBack,
     FpgaWindowForm::kAlignedLines},
    {0x31A0, 256, 32768, 256, 256, 89, 5039, 3000, 89, 5039, 3000, 5000, 1, 0, 0, 0,
     FpgaExposureForm::kUnclamped, FpgaShutterForm::kSameValue, FpgaInitForm::kLines256,
     FpgaWindowForm::kAlignedLines},
    {0x3190, 512, 32768, 512, 512, 89, 5039, 3000, 89, 5039, 3000, 5000, 1, 0, 0, 0,
     FpgaExposureForm::kUnclamped, FpgaShutterForm::kSameValue, FpgaInitForm::kLines64Trigger,
     FpgaWindowForm::kUnalignedLines},
};

// Copies the row into the parameter record: window, line length and frame length start at the
// row's default size, and each current value equals its default. For 0x3190 that is a 512 x 32768
// sensor, a 512 x 512 window and exposure 3000 within 89..5039.
CSensorFpgaRegister::CSensorFpgaRegister(CControllerBase* controller, uint8_t i2cAddress, uint16_t productId)
    : CSensorCommon(controller, i2cAddress, kForm), m_Row(RowOf(productId)) {
    SensorParams& p = m_Params;
    p.nSensorWidth = m_Row.sensorWidth;
    p.nSensorHeight = m_Row.sensorHeight;
    p.nDefaultWidth = p.nWindowWidth = p.nLineLength = m_Row.defaultWidth;
    p.nDefaultHeight = p.nWindowHeight = p.nFrameLength = m_Row.defaultHeight;
    p.nAttribute6 = p.nAttribute7 = m_Row.lineAttributes;
    p.nGainMax = kGainMax;
    p.nGain = p.nGainDefault = kGainDefault;
    p.bGainSupported = 1;
    p.nExposureMin = m_Row.exposureMin;
    p.nExposureMax = m_Row.exposureMax;
    p.nExposure = p.nExposureDefault = m_Row.exposureDefault;
    p.bExposureSupported = 1;
    p.nShutterMin = m_Row.shutterMin;
    p.nShutterMax = m_Row.shutterMax;
    p.nShutter = p.nShutterDefault = m_Row.shutterDefault;
    p.nPixelClock = m_Row.pixelClock;
    p.nOrientation = m_Row.orientation;
    p.bMirrorVSupported = p.bMirrorHSupported = m_Row.mirrorSupported;
}

CSensorPid3150::CSensorPid3150(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaRegister(controller, i2cAddress, 0x3150) {
    // Only this head gets the seconds limits, 1 µs to 2.684 s with 0.01 s as default, and reports
    // the seconds exposure as supported.
    m_Params.dExposureExMin.Set(kExposureExMin);
    m_Params.dExposureExMax.Set(kExposureExMax);
    m_Params.dExposureEx.Set(kExposureExDefault);
    m_Params.dExposureExDefault.Set(kExposureExDefault);
    m_Params.bExposureExSupported = 1;
}
CSensorPid3170::CSensorPid3170(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaRegister(controller, i2cAddress, 0x3170) {}
CSensorPid3190::CSensorPid3190(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaRegister(controller, i2cAddress, 0x3190) {}
CSensorPid31A0::CSensorPid31A0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaRegister(controller, i2cAddress, 0x31A0) {}
CSensorPid31D0::CSensorPid31D0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaRegister(controller, i2cAddress, 0x31D0) {}
CSensorPid3210::CSensorPid3210(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaRegister(controller, i2cAddress, 0x3210) {}

// None of these four touches a register: readiness and 16-bit mode always succeed, user data is
// accepted without being kept, and color comes from the row.
int CSensorFpgaRegister::IsReady() { return 1; }
int CSensorFpgaRegister::SetBitMode16(int) { return 1; }
int CSensorFpgaRegister::UserDataAccess(int, void*) { return 1; }
int CSensorFpgaRegister::IsColorSupported() { return m_Row.colorSupported; }

// Every register of these heads is an FPGA register.

int CSensorFpgaRegister::WriteRegister(int reg, uint32_t value) {
    if (!m_pController) return 0;
    // Address and value keep only their low byte, so a value of 0x1FF writes 0xFF; without a
    // controller the write fails.
    return m_pController->WriteFpgaRegister(static_cast<uint8_t>(reg), static_cast<uint8_t>(value)) ? 1 : 0;
}

int CSensorFpgaRegister::ReadRegister(int reg, uint32_t* value) {
    if (!m_pController) return 0;
    uint8_t byte = 0;
    if (!m_pController->ReadFpgaRegister(static_cast<uint8_t>(reg), &byte)) return 0;
    // A null value pointer still reports success once the read itself worked.
    if (value) *value = byte;
    return 1;
}

// Gain.

int CSensorFpgaRegister::SetGain(int value) {
    // Masked, not clamped: 300 becomes 44, and the masked byte is what nGain stores.
    const uint32_t byte = static_cast<uint32_t>(value) & 0xFF;
    if (!WriteRegister(kGainRegister, byte)) return 0;
    m_Params.nGain = static_cast<int>(byte);
    return 1;
}

int CSensorFpgaRegister::GetGain(int* value) {
    uint32_t byte = 0;
    if (!ReadRegister(kGainRegister, &byte)) return 0;
    m_Params.nGain = static_cast<int>(byte);
    if (value) *value = static_cast<int>(byte);
    return 1;
}

// Exposure.

int CSensorFpgaRegister::WriteExposureBytes(uint32_t value) {
    int written = 1;
    // All three writes are attempted even after one fails, and bits above 24 are dropped. For
    // 0x012345, register 226 gets 0x45, 227 gets 0x23 and 228 gets 0x01.
    for (int i = 0; i < 3; ++i)
        if (!WriteRegister(kExposureRegister + i, value >> (8 * i) & 0xFF)) written = 0;
    return written;
}

int CSensorFpgaRegister::SetExposureTime(int value) {
    // The int becomes unsigned before any comparison, so -1 reads as 0xFFFFFFFF and every clamping
    // form turns it into the maximum.
    uint32_t v = static_cast<uint32_t>(value);
    const uint32_t minimum = static_cast<uint32_t>(m_Params.nExposureMin);
    const uint32_t maximum = static_cast<uint32_t>(m_Params.nExposureMax);
    switch (m_Row.exposure) {
    case FpgaExposureForm::kClampMax:
        // nExposure changes only when clamping happened, and the return is 1 whatever the writes
        // did.
        if (v > maximum) {
            v = maximum;
            m_Params.nExposure = static_cast<int>(maximum);
        }
        WriteExposureBytes(v);
        return 1;
    case FpgaExposureForm::kReportsWrites:
        // Success when the head was programmed (the three writes went through).
        return WriteExposureBytes(v);
    case FpgaExposureForm::kClampMaxQuiet:
        WriteExposureBytes(std::min(v, maximum));
        return 1;
    case FpgaExposureForm::kClampBothStored:
        // Above the maximum gives the maximum; otherwise the value is raised to at least the
        // minimum. With 89..5039, 40 becomes 89 and 6000 becomes 5039.
        v = v <= maximum ? std::max(v, minimum) : maximum;
        WriteExposureBytes(v);
        m_Params.nExposure = static_cast<int>(v);
        return 1;
    case FpgaExposureForm::kUnclamped:
        break;
    }
    WriteExposureBytes(v);
    return 1;
}

int CSensorFpgaRegister::GetExposureTime(int* value) {
    // A byte whose read fails counts as 0 and the result is still 1, so a head that cannot be read
    // reports exposure 0.
    uint32_t total = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t byte = 0;
        if (ReadRegister(kExposureRegister + i, &byte)) total |= byte << (8 * i);
    }
    if (value) *value = static_cast<int>(total);
    return 1;
}

uint32_t CSensorFpgaRegister::ExposureOfMicroseconds(uint64_t microseconds) const {
    // With the 0x3150 row's pixel clock of 6250, 10000 µs gives 10 x 6250 - 6.25 = 62493.75,
    // truncated to 62493 at the return.
    const double counts = static_cast<double>(microseconds) / 1000 * m_Params.nPixelClock - kCountOffset;
    // A count below the minimum (even below 0) is the minimum, not a wrapped huge value.
    if (counts < static_cast<double>(static_cast<uint32_t>(m_Params.nExposureMin)))
        return static_cast<uint32_t>(m_Params.nExposureMin);
    if (counts > static_cast<double>(static_cast<uint32_t>(m_Params.nExposureMax)))
        return static_cast<uint32_t>(m_Params.nExposureMax);
    return static_cast<uint32_t>(counts);
}

int CSensorFpgaRegister::SetShutterTime(int tenthsOfMs) {
    uint32_t t = static_cast<uint32_t>(tenthsOfMs);
    const uint32_t minimum = static_cast<uint32_t>(m_Params.nShutterMin);
    const uint32_t maximum = static_cast<uint32_t>(m_Params.nShutterMax);
    switch (m_Row.shutter) {
    case FpgaShutterForm::kMicroseconds: {
        // The shutter in 0.1 ms is clamped to the row's range, and times 100 it is microseconds:
        // the default 100 becomes 10000 µs, exposure 62493, and 0.01 s as the seconds exposure.
        t = std::clamp(t, minimum, maximum);
        if (!SetExposureTime(static_cast<int>(ExposureOfMicroseconds(uint64_t{t} * 100)))) return 0;
        m_Params.nShutter = static_cast<int>(t);
        m_Params.dExposureEx.Set(t / 10000.0);
        return 1;
    }
    case FpgaShutterForm::kPixelClock: {
        // The shutter is also stored before the write, so it keeps the new value even when
        // SetExposureTime fails. With a pixel clock of 6250, 100 gives 10 x 6250 = 62500 counts.
        m_Params.nShutter = static_cast<int>(t);
        const double counts = t / 10.0 * m_Params.nPixelClock;
        // Counts past 32 bits keep their low bits, as the 24-bit register does.
        if (!SetExposureTime(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(counts))))) return 0;
        m_Params.nShutter = static_cast<int>(t);
        return 1;
    }
    case FpgaShutterForm::kDivided: {
        // Out of range, t becomes the minimum when the stored shutter is at least t, otherwise the
        // maximum. With 500..1000000 and 500 stored, 400 becomes 500 and 2000000 becomes 1000000.
        if (t < minimum || t > maximum) t = static_cast<uint32_t>(m_Params.nShutter) >= t ? minimum : maximum;
        // Unsigned integer steps: 500 gives 0, 10000 gives (500 - 25) / 4 = 118, and 1000000 gives
        // 49975 / 4 = 12493.
        if (!SetExposureTime(static_cast<int>((t / 20 - 25) / 4))) return 0;
        m_Params.nShutter = static_cast<int>(t);
        return 1;
    }
    case FpgaShutterForm::kSameValue:
        break;
    }
    // The time is used as the exposure value itself, and the shutter is stored only when
    // SetExposureTime reports success.
    if (!SetExposureTime(static_cast<int>(t))) return 0;
    m_Params.nShutter = static_cast<int>(t);
    return 1;
}

int CSensorPid3150::SetExposureEx(double seconds) {
    // Seconds are clamped, truncated to whole microseconds and converted like a shutter time. The
    // shutter is kept in 0.1 ms, so 0.5 s gives 3124993 counts and shutter 5000.
    seconds = std::clamp(seconds, m_Params.dExposureExMin.Get(), m_Params.dExposureExMax.Get());
    const uint64_t microseconds = static_cast<uint64_t>(seconds * 1000000);
    if (!SetExposureTime(static_cast<int>(ExposureOfMicroseconds(microseconds)))) return 0;
    m_Params.dExposureEx.Set(seconds);
    m_Params.nShutter = static_cast<int>(seconds * 10000);
    return 1;
}

// Flips are not programmed.

int CSensorFpgaRegister::SetMirrorV(int on) {
    // The flag is recorded, but the call returns 0; Init ignores that result.
    m_Params.nMirrorV = on;
    return 0;
}

int CSensorFpgaRegister::SetMirrorH(int on) {
    m_Params.nMirrorH = on;
    return 0;
}

// Window.

int CSensorFpgaRegister::WriteLines(int height) {
    // Height goes low byte to register 64 and high byte to 65, so 1024 writes 0x00 then 0x04. The
    // results are not checked and the call returns 1.
    WriteRegister(kLinesRegister, static_cast<uint32_t>(height) & 0xFF);
    WriteRegister(kLinesRegister + 1, static_cast<uint32_t>(height) >> 8 & 0xFF);
    return 1;
}

int CSensorFpgaRegister::SetWindow(int x, int width, int y, int height, int) {
    // Aligned forms round x and width up to 4, and y and height up to 2, before the bounds test,
    // so rounding can push a fitting window out. For example, x = 2 with width 638 on a 640-wide
    // sensor becomes 4 + 640 = 644 and is refused. Binning is ignored.
    const bool aligned = m_Row.window != FpgaWindowForm::kUnalignedLines;
    if (aligned) {
        x = RoundUp(x, 4);
        width = RoundUp(width, 4);
    }
    if (x + width > m_Params.nSensorWidth) return 0;
    if (aligned) {
        y = RoundUp(y, 2);
        height = RoundUp(height, 2);
    }
    if (y + height > m_Params.nSensorHeight) return 0;
    // Only the line heads program their line count; kAlignedStored heads just record the window.
    if (m_Row.window != FpgaWindowForm::kAlignedStored) WriteLines(height);
    SensorParams& p = m_Params;
    p.nWindowX = x;
    p.nWindowY = y;
    p.nWindowWidth = width;
    p.nWindowHeight = height;
    return 1;
}

// Start-up.

void CSensorFpgaRegister::WaitHeadReady() {
    // Up to 10 reads 1 s apart, where a failed read counts as not ready. After the last read the
    // wait ends without error and Init goes on.
    for (int read = 0; read < kHeadReadyReads; ++read) {
        uint32_t ready = 0;
        if (ReadRegister(kHeadReadyRegister, &ready) && ready != 0) return;
        dv::CurrentClock().Sleep(kHeadReadyPauseMs);
    }
}

int CSensorFpgaRegister::Init() {
    SensorParams& p = m_Params;
    // No step's result is checked, and Init returns 1 in every case.
    switch (m_Row.init) {
    case FpgaInitForm::kHeadReady: {
        WaitHeadReady();
        AfterHeadReady();
        int exposure = 0;
        // The exposure the head already holds becomes both current and default, replacing the
        // row's default.
        GetExposureTime(&exposure);
        p.nExposureDefault = p.nExposure = exposure;
        SetGain(p.nGainDefault);
        SetMirrorH(p.nMirrorHDefault);
        SetMirrorV(p.nMirrorVDefault);
        SetWindow(0, m_Row.defaultWidth, 0, m_Row.defaultHeight, 0);
        AfterInit();
        return 1;
    }
    case FpgaInitForm::kReadBack: {
        int value = 0;
        // Both reads land in a scratch value that is then dropped. GetGain still refreshes nGain,
        // and SetGain then replaces it with the default.
        GetGain(&value);
        GetExposureTime(&value);
        SetGain(p.nGainDefault);
        SetExposureTime(p.nExposureDefault);
        SetWindow(0, p.nSensorWidth, 0, kLineHeadStartLines, 0);
        return 1;
    }
    case FpgaInitForm::kLines256:
        SetGain(p.nGainDefault);
        SetExposureTime(p.nExposureDefault);
        WriteRegister(kStartRegister242, 8);
        WriteRegister(kStartRegister243, 0);
        SetWindow(0, 256, 0, 256, 0);
        return 1;
    case FpgaInitForm::kLines64Trigger:
        SetGain(p.nGainDefault);
        SetExposureTime(p.nExposureDefault);
        // Register 144 is written as 0 here, and again directly through the controller after
        // registers 242 and 243.
        WriteRegister(kStartRegister144, 0);
        WriteRegister(kStartRegister242, 8);
        WriteRegister(kStartRegister243, 0);
        if (m_pController) m_pController->WriteFpgaRegister(kStartRegister144, 0);
        SetWindow(0, 512, 0, kLineHeadStartLines, 0);
        return 1;
    }
    return 1;
}

// Trigger of the 0x3190 head.

int CSensorPid3190::SetTriggerMode(int mode) {
    if (!m_pController) return 0;
    // Any nonzero mode writes 2, and m_nTriggerMode is not updated here.
    return m_pController->WriteFpgaRegister(kTriggerRegister, mode ? kTriggerOn : 0) ? 1 : 0;
}

int CSensorPid3190::GetTriggerMode(int* mode) {
    if (!m_pController) return 0;
    uint8_t byte = 0;
    if (!m_pController->ReadFpgaRegister(kTriggerRegister, &byte)) return 0;
    // Any register value other than 2, including other nonzero ones, reports mode 0.
    if (mode) *mode = byte == kTriggerOn ? 1 : 0;
    return 1;
}
