/*
 * Drives the sensor through CSensorImx's register writes and a set of FPGA registers. A window
 * size picks a readout mode from kModes. Changing mode checks the FPGA's interface width, writes
 * the mode's line length, frame length and start offsets to the FPGA, then sends the sensor setup
 * list, the mode register twice with a settle pause, and the after-mode list. Exposure and gain
 * are clamped to the parameter record and split over register pairs. User data reads and writes
 * single bytes of the head EEPROM over I2C.
 */
#include "camera/t2/heads/SensorIMX159.h"

#include <algorithm>

#include "Clock.h"

namespace {

constexpr uint8_t kLineLength = 50, kFrameLength = 52, kModeFlag = 61;
constexpr uint8_t kVerticalStart = 72, kVerticalStartHigh = 73;
constexpr uint8_t kHorizontalStart = 76, kHorizontalStartHigh = 77;
constexpr uint8_t kInterfaceWidth = 22;
constexpr int kModeRegister = 0x200;
constexpr int kShutterLow = 0x206, kShutterHigh = 0x207;
constexpr int kGainLowA = 0x275, kGainHighA = 0x276, kGainLowB = 0x277, kGainHighB = 0x278;
constexpr int kEepromWritePauseMs = 8;
constexpr int kBusTimeoutMs = CSensorImx::kBusTimeoutMs;

struct ReadoutMode {
    int mode;
    int width, height;  // the window size that selects it (0: chosen for any other size)
    uint8_t interfaceWidth;
    int lineLength, frameLength;
    uint8_t flag, horizontalStart, verticalStart, sensorMode;
};

constexpr ReadoutMode kModes[] = {
    {0, 4672, 3504, 8, 1000, 4526, 1, 54, 19, 4},
    {2, 0, 0, 8, 396, 2720, 0, 28, 11, 36},
    {3, 2336, 1346, 4, 420, 1346, 0, 28, 11, 52},
    {4, 1552, 898, 4, 419, 912, 1, 20, 11, 68},
    {5, 1552, 1168, 4, 419, 1182, 1, 20, 11, 84},
    {6, 1552, 700, 4, 419, 714, 1, 20, 11, 100},
};
// Sizes not listed in kModes select mode 2, whose row has width and height 0.
constexpr int kAnySizeMode = 2;

constexpr ImxRegisterValue kSensorSetup[] = {
    {0x23F, 0},   {0x26C, 4},   {0x25A, 18},  {0x263, 32},  {0x283, 17},  {0x284, 18},
    {0x28D, 17},  {0x2AA, 0},   {0x2B6, 1},   {0x2B9, 0},   {0x2C4, 112}, {0x2C9, 1},
    {0x2D8, 0},   {0x2EC, 146}, {0x2F1, 187}, {0x2F3, 68},  {0x3B5, 255}, {0x3B6, 7},
    {0x3B9, 1},   {0x3BA, 0},   {0x3BB, 2},   {0x3BC, 0},
};
constexpr ImxRegisterValue kAfterMode[] = {
    {0x232, 0},   {0x233, 0},   {0x234, 0},   {0x235, 0}, {0x275, 128}, {0x276, 7},
    {0x277, 128}, {0x278, 7},   {0x206, 125}, {0x207, 1},
};
constexpr uint8_t kModeRegisterFirst = 4;
constexpr int kModeSettleMs = 10;

const ReadoutMode* FindMode(int mode) {
    for (const ReadoutMode& m : kModes)
        if (m.mode == mode) return &m;
    return nullptr;
}

}  // namespace

CSensorIMX159::CSensorIMX159(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX159")) {}

int CSensorIMX159::Init() {
    if (!m_pController) return 0;
    // Once a controller exists, no step's result is checked; no readout mode or window is chosen
    // here.
    SetTriggerMode(0);
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    return 1;
}

// The window is stored only once its mode is set: a refused mode (the FPGA's interface width
// does not fit it) keeps the window the sensor sends.
int CSensorIMX159::SetWindow(int x, int width, int y, int height, int) {
    int mode = kAnySizeMode;
    // The last matching row wins. x and y play no part in the choice and are stored without any
    // check.
    for (const ReadoutMode& m : kModes)
        if (m.width == width && m.height == height) mode = m.mode;
    if (!SelectReadoutMode(mode)) return 0;
    m_Params.nWindowX = x;
    m_Params.nWindowY = y;
    m_Params.nWindowWidth = width;
    m_Params.nWindowHeight = height;
    return 1;
}

int CSensorIMX159::SetTriggerMode(int mode) {
    m_nTriggerMode = mode;
    return 1;
}

int CSensorIMX159::SetExposureTime(int lines) {
    lines = std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax);
    // Low byte to 0x206 and the next 4 bits to 0x207: 381 lines write 0x7D and 0x01.
    if (!WriteRegister(kShutterLow, lines & 0xFF)) return 0;
    if (!WriteRegister(kShutterHigh, (lines >> 8) & 0x0F)) return 0;
    m_Params.nExposure = lines;
    return 1;
}

int CSensorIMX159::SetShutterTime(int lines) { return SetExposureTime(lines); }

int CSensorIMX159::SetGain(int gain) {
    gain = std::clamp(gain, m_Params.nGainMin, m_Params.nGainMax);
    const int high = (gain >> 8) & 0x0F;
    // Only this first write decides the result; the high nibble and the low byte each go to both
    // register pairs A and B.
    if (!WriteRegister(kGainHighA, high)) return 0;
    WriteRegister(kGainHighB, high);
    WriteRegister(kGainLowA, gain & 0xFF);
    WriteRegister(kGainLowB, gain & 0xFF);
    m_Params.nGain = gain;
    return 1;
}

int CSensorIMX159::SetMirrorH(int on) {
    m_Params.nMirrorH = on;
    return 1;
}

int CSensorIMX159::ReadHeadEepromByte(uint8_t address, uint8_t* value) {
    if (!m_pController || !value) return 0;
    // A read first writes the address byte, then reads one byte at kHeadEeprom | 1.
    if (!m_pController->WriteI2c(kHeadEeprom, &address, 1, kBusTimeoutMs)) return 0;
    return m_pController->ReadI2c(kHeadEeprom | 1, value, 1, kBusTimeoutMs) ? 1 : 0;
}

int CSensorIMX159::WriteHeadEepromByte(uint8_t address, uint8_t value) {
    if (!m_pController) return 0;
    const uint8_t bytes[2] = {address, value};
    const int result = m_pController->WriteI2c(kHeadEeprom, bytes, 2, kBusTimeoutMs) ? 1 : 0;
    // The pause follows every write, failed or not.
    dv::CurrentClock().Sleep(kEepromWritePauseMs);
    return result;
}

int CSensorIMX159::UserDataAccess(int mode, void* data) {
    if (!data) return 0;
    auto* bytes = static_cast<uint8_t*>(data);
    // data[0] is the EEPROM address and data[1] the value: mode 1 reads into it, mode 0 writes
    // from it, and any other mode returns 0.
    if (mode == 1) return ReadHeadEepromByte(bytes[0], &bytes[1]);
    if (mode == 0) return WriteHeadEepromByte(bytes[0], bytes[1]);
    return 0;
}

int CSensorIMX159::SelectReadoutMode(int mode) {
    // A mode that CurrentReadoutMode() already reports needs no access at all.
    if (mode == CurrentReadoutMode()) return 1;
    const ReadoutMode* m = FindMode(mode);
    if (!m || !m_pController) return 0;
    uint8_t width = 0;
    // The FPGA's interface width at register 22 must equal the mode's: 8 for modes 0 and 2 and 4
    // for the rest. On a 4-wide FPGA, any size not listed is therefore refused.
    if (!m_pController->ReadFpgaRegister(kInterfaceWidth, &width) || width != m->interfaceWidth) return 0;
    CControllerBase& c = *m_pController;
    // Each 16-bit length goes low byte first: mode 0 writes 1000 as 0xE8, 0x03 and 4526 as 0xAE,
    // 0x11. None of these writes is checked.
    c.WriteFpgaRegister(kLineLength, static_cast<uint8_t>(m->lineLength));
    c.WriteFpgaRegister(kLineLength + 1, static_cast<uint8_t>(m->lineLength >> 8));
    c.WriteFpgaRegister(kFrameLength, static_cast<uint8_t>(m->frameLength));
    c.WriteFpgaRegister(kFrameLength + 1, static_cast<uint8_t>(m->frameLength >> 8));
    c.WriteFpgaRegister(kModeFlag, m->flag);
    c.WriteFpgaRegister(kHorizontalStart, m->horizontalStart);
    c.WriteFpgaRegister(kVerticalStart, m->verticalStart);
    c.WriteFpgaRegister(kHorizontalStartHigh, 0);
    c.WriteFpgaRegister(kVerticalStartHigh, 0);
    for (const ImxRegisterValue& r : kSensorSetup) WriteRegister(r.address, r.value);
    // The mode register is set to 4 and left for 10 ms before the mode's own value is written.
    WriteRegister(kModeRegister, kModeRegisterFirst);
    dv::CurrentClock().Sleep(kModeSettleMs);
    WriteRegister(kModeRegister, m->sensorMode);
    // The after-mode list also rewrites the shutter registers (1 x 256 + 125 = 381) and gain
    // registers (7 x 256 + 128 = 1920), while m_Params keeps the earlier exposure and gain.
    for (const ImxRegisterValue& r : kAfterMode) WriteRegister(r.address, r.value);
    m_nReadoutModes[1] = mode;
    return 1;
}
