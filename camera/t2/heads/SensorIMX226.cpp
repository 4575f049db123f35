/*
 * Drives the IMX226 through sensor registers and, when there is a controller, the FPGA's geometry.
 * A window change writes the FPGA height, width, trigger timer, start offsets and full-readout
 * flag, then the sensor's four readout registers for the binning, and waits 100 ms. Exposure is a
 * shutter-start line plus a 16-bit count of whole frames on a fixed frame for each binning.
 * Shutter time becomes lines through the pixel clock, and gain comes with a pair of settings
 * chosen by gain and binning.
 */
#include "camera/t2/heads/SensorIMX226.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Clock.h"

namespace {

constexpr int kShutterStart = 0x00B, kWholeFrames = 0x00D, kGain = 0x009;
constexpr int kWholeFramesMax = 0xFFFF;
constexpr int kGainSettingA = 0x352, kGainSettingB = 0x356;
constexpr int kFlipV = 0x01A;
constexpr int kLineLength = 0x214;
constexpr uint8_t kFpgaHeight = 64, kFpgaWidth = 68, kFpgaTimerLines = 80, kFpgaTimerClocks = 84;
constexpr uint8_t kFpgaVerticalStart = 72, kFpgaHorizontalStart = 76, kFpgaFullReadout = 46;
constexpr int kMaxWidth = 4000, kMaxHeight = 3000;
constexpr int kBinnedWidth = 2048, kBinnedHeight = 1080;
constexpr int kFrameBlanking = 46;
constexpr int kFrameLines = 3079, kFrameLinesBinned = 2275, kFrameMargin = 8;
constexpr int kLineLength8 = 444, kLineLength16 = 858;
constexpr int kWindowPauseMs = 100;

// The sensor's readout mode registers without and with binning.
constexpr ImxRegisterValue kReadout[2][4] = {
    {{0x003, 17}, {0x004, 0}, {0x005, 7}, {0x0B6, 71}},
    {{0x003, 51}, {0x004, 137}, {0x005, 77}, {0x0B6, 103}},
};

// Gain settings with binning: the highest gain of each step and its pair.
struct GainStep {
    int upTo, a, b;
};
constexpr GainStep kBinnedGainSteps[] = {
    {326, 30, 29}, {1024, 32, 31}, {1324, 37, 36}, {1686, 39, 38}, {1867, 43, 42}, {1957, 47, 46},
};
constexpr Imx226GainSettings kUnbinnedGainSettings{60, 59};

// The FPGA geometry per binning: trigger timer lines and clocks, vertical and horizontal offsets.
struct FpgaGeometry {
    int timerLines, timerClocks, verticalOffset, horizontalOffset, fullReadout;
};
// timerLines packs two bytes: 7 | 12 << 8 = 3079, the unbinned kFrameLines, and 168 | 8 << 8 =
// 2216. timerClocks 825 and 528 are the divisors SetShutterTime uses.
constexpr FpgaGeometry kUnbinned{7 | 12 << 8, 825, 40, 64, 1};
constexpr FpgaGeometry kBinned{168 | 8 << 8, 528, 14, 32, 0};

}  // namespace

Imx226GainSettings Imx226GainSettingsFor(int gain, bool binning) {
    // Without binning the pair is fixed. With binning the first step whose upper gain is not below
    // the gain is used, so 1100 gives 37 and 36, and any gain above 1957 keeps the last pair.
    if (!binning) return kUnbinnedGainSettings;
    for (const GainStep& step : kBinnedGainSteps)
        if (gain <= step.upTo) return {step.a, step.b};
    const GainStep& last = kBinnedGainSteps[std::size(kBinnedGainSteps) - 1];
    return {last.a, last.b};
}

CSensorIMX226::CSensorIMX226(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX226")) {}

int CSensorIMX226::Init() {
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    return 1;
}

void CSensorIMX226::WriteFpga16(uint8_t lowRegister, int value) {
    m_pController->WriteFpgaRegister(lowRegister, static_cast<uint8_t>(value));
    m_pController->WriteFpgaRegister(static_cast<uint8_t>(lowRegister + 1), static_cast<uint8_t>(value >> 8));
}

int CSensorIMX226::SetWindow(int x, int width, int y, int height, int binning) {
    // Binning 0 is unbinned and 1 or 17 is binned; any other value is refused.
    if (binning != 0 && binning != 1 && binning != 17) return 0;
    const bool binned = binning != 0;
    const int yMultiple = binned ? 4 : 2;
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;
    // x and width must be multiples of 8, and y and height multiples of 2, or 4 when binned. Sizes
    // are capped before the bounds check.
    if (x % 8 || width % 8 || y % yMultiple || height % yMultiple) return 0;
    int width2 = std::min(width, binned ? kBinnedWidth : kMaxWidth);
    int height2 = std::min(height, binned ? kBinnedHeight : kMaxHeight);
    if (x + width2 > m_Params.nSensorWidth || y + height2 > m_Params.nSensorHeight) return 0;
    // A binned size below the cap is halved, so 1600 wide gives 800, while 2048 and 1080 are kept.
    if (binned && width2 != kBinnedWidth) width2 /= 2;
    if (binned && height2 != kBinnedHeight) height2 /= 2;

    if (m_pController) {
        const FpgaGeometry& g = binned ? kBinned : kUnbinned;
        // Unbinned with a vertical flip, the start moves down one line, as SetMirrorV also does.
        const int flipShift = !binned && m_Params.nMirrorV == 1 ? 1 : 0;
        WriteFpga16(kFpgaHeight, height2);
        WriteFpga16(kFpgaWidth, width2);
        WriteFpga16(kFpgaTimerLines, g.timerLines);
        WriteFpga16(kFpgaTimerClocks, g.timerClocks);
        WriteFpga16(kFpgaVerticalStart, y + g.verticalOffset + flipShift);
        WriteFpga16(kFpgaHorizontalStart, x + g.horizontalOffset);
        m_pController->WriteFpgaRegister(kFpgaFullReadout, static_cast<uint8_t>(g.fullReadout));
    }
    for (const ImxRegisterValue& r : kReadout[binned ? 1 : 0]) WriteRegister(r.address, r.value);
    dv::CurrentClock().Sleep(kWindowPauseMs);

    RememberWindow(x, width, y, height, binning);
    m_Params.nFrameLength = height2 + kFrameBlanking;
    m_Params.nWindowX = x;
    m_Params.nWindowY = y;
    m_Params.nWindowWidth = width2;
    m_Params.nWindowHeight = height2;
    m_Params.nBinning = binning;
    return 1;
}

int CSensorIMX226::SetBitMode16(int on) {
    uint32_t ignored = 0;
    ReadRegister(kLineLength, &ignored);
    ReadRegister(kLineLength + 1, &ignored);
    const int lineLength = on == 1 ? kLineLength16 : kLineLength8;
    WriteImxPair(*this, ImxWriteForm::kPlain, kLineLength, lineLength, 0xFF);
    // The stored line length is the register value times 16 / 3: 444 gives 2368 and 858 gives
    // 4576.
    m_Params.nLineLength = lineLength * 16 / 3;
    m_Params.nBitsPerPixel = on ? 16 : 8;
    AskForWindowAgain();
    return 1;
}

int CSensorIMX226::SetExposureTime(int lines) {
    const int frame = m_Params.nBinning ? kFrameLinesBinned : kFrameLines;
    // The whole frames are a 16-bit count: the longest exposure is cut to fit it.
    const long long longest = static_cast<long long>(frame) * (kWholeFramesMax + 1) - kFrameMargin - 1;
    const int a = static_cast<int>(std::min<long long>(std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax), longest));
    int frames = 0;
    // Whole frames are used only when the exposure passes the frame less 8. Unbinned, 1000 lines
    // give no frame and a start of 2079, while 5000 give (5000 + 8) / 3079 = 1 frame and a start
    // of 3079 x 2 - 5000 = 1158.
    if (a > frame - kFrameMargin) frames = (a + kFrameMargin) / frame;
    const long long start = static_cast<long long>(frame) * (frames + 1) - a;
    WriteRegisterWhenReady(kWholeFrames, frames & 0xFF);
    WriteRegisterWhenReady(kWholeFrames + 1, (frames >> 8) & 0xFF);
    WriteRegisterWhenReady(kShutterStart, static_cast<uint32_t>(start) & 0xFF);
    // Only the failure of this last write is reported.
    if (!WriteRegisterWhenReady(kShutterStart + 1, (static_cast<uint32_t>(start) >> 8) & 0xFF)) return 0;
    m_Params.nExposure = a;
    return 1;
}

int CSensorIMX226::SetShutterTime(int tenthsOfMs) {
    const double clocks = static_cast<double>(m_Params.nPixelClock) * tenthsOfMs;
    // Unbinned, this is (pixelClock x tenths - 201) / 825 / 10 lines; binned uses 149 and 528. The
    // result is truncated and kept in int range, then SetExposureTime clamps it, while nShutter
    // keeps the value asked for.
    const double lines = m_Params.nBinning ? (clocks - 149.0) / 528.0 / 10.0 : (clocks - 201.0) / 825.0 / 10.0;
    const int whole = static_cast<int>(std::clamp(std::trunc(lines), -2147483648.0, 2147483647.0));
    if (!SetExposureTime(whole)) return 0;
    m_Params.nShutter = tenthsOfMs;
    return 1;
}

int CSensorIMX226::SetGain(int gain) {
    // Capped from above only; the high byte keeps three bits, giving an 11-bit gain.
    const int value = std::min(gain, m_Params.nGainMax);
    if (!WriteRegister(kGain, value & 0xFF)) return 0;
    WriteRegister(kGain + 1, (value >> 8) & 0x07);
    m_Params.nGain = value;
    // The pair follows nBinning as it stands when the gain is set, and its writes are not checked.
    const Imx226GainSettings s = Imx226GainSettingsFor(value, m_Params.nBinning != 0);
    WriteImxPair(*this, ImxWriteForm::kPlain, kGainSettingA, s.a, 0x01);
    WriteImxPair(*this, ImxWriteForm::kPlain, kGainSettingB, s.b, 0x01);
    return 1;
}

int CSensorIMX226::SetMirrorV(int on) {
    if (!WriteRegister(kFlipV, static_cast<uint32_t>(on))) return 0;
    if (m_pController) {
        // Binned uses offset 14 with no flip shift; unbinned uses 40, plus 1 when on is 1,
        // matching SetWindow.
        const int offset = m_Params.nBinning ? kBinned.verticalOffset : kUnbinned.verticalOffset + (on == 1 ? 1 : 0);
        WriteFpga16(kFpgaVerticalStart, m_Params.nWindowY + offset);
    }
    m_Params.nMirrorV = on;
    return 1;
}

// This head has no horizontal mirror.
int CSensorIMX226::SetMirrorH(int on) {
    m_Params.nMirrorH = on;
    // The flag is stored, but 0 is returned.
    return 0;
}
