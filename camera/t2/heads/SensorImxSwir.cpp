/*
 * Implements the behaviour the SWIR IMX heads share on top of CSensorImx, with an ImxSwirForm
 * choosing per-head details. Those details are whether gain needs both writes, whether defect
 * correction follows a firmware bit, whether the cooler is read-modify-write, and the firmware
 * version above which temperature comes from the FPGA. Sensor registers go through the row's ready
 * forms, while the cooler, the horizontal start and one temperature path use FPGA registers
 * directly. The firmware word is read again each time it is needed.
 */
#include "camera/t2/heads/SensorImxSwir.h"

#include <algorithm>

#include "Clock.h"
#include "camera/t2/heads/ImxRegisterPairs.h"

using namespace imxswir;

namespace {
constexpr int kFlips = 0x404;
constexpr int kGain = 0x714;
constexpr int kBlack = 0x7C0;
constexpr int kAutoBlackA = 0x720, kAutoBlackB = 0x740;
constexpr uint32_t kAutoOn = 80, kAutoOff = 95;
constexpr uint8_t kFpgaHorizontalStart = 76;
constexpr uint8_t kCooler = 151;
constexpr uint8_t kFpgaTemperature = 229;  // low byte; 230 the high bits
constexpr int kTemperatureLatch = 0x788, kTemperatureWord = 0x690;
constexpr int kTemperatureReads = 5;
constexpr int kPauseDivisor = 1000000;
}  // namespace

// The low 12 bits are a two's-complement count of eighths of a degree: 0x0C8 gives 200 / 8 = 25.0,
// and 0xFF8 gives (4088 - 4096) / 8 = -1.0.
double ImxSwirTemperature(uint32_t raw) {
    const int word = static_cast<int>(raw & 0xFFF);
    return (word & 0x800 ? word - 0x1000 : word) / 8.0;
}

CSensorImxSwir::CSensorImxSwir(CControllerBase* controller, uint8_t i2cAddress, const char* headClass,
                               const ImxSwirForm& form)
    : CSensorImx(controller, i2cAddress, *FindImxHead(headClass)), m_form(form) {}

uint16_t CSensorImxSwir::FirmwareWord() {
    uint16_t word = 0;
    // A failed read gives 0, which reads as no firmware bits set.
    return ReadFirmwareVersion(&word) ? word : 0;
}

// Negative pauses become 0.
void CSensorImxSwir::Pause(int ms) { dv::CurrentClock().Sleep(static_cast<DWORD>(std::max(ms, 0))); }

void CSensorImxSwir::Standby(int on, int pauseMs) {
    WriteRegisterWhenReady(kStandby, on ? 1 : 0);
    Pause(pauseMs);
}

// The pause is nShutter / 1,000,000 ms, never less than 1 ms.
int CSensorImxSwir::PauseOfExposure() const { return std::max(m_Params.nShutter / kPauseDivisor, 1); }

bool CSensorImxSwir::WriteBytesWithPause(int lowAddress, uint32_t value, const std::array<int, 3>& order,
                                         const std::array<uint32_t, 3>& masks, int pauseMs) {
    // Bytes go in the given order, each masked and followed by the pause. The first failed write
    // stops the rest and returns false.
    for (int index : order) {
        if (!WriteRegisterWhenReady(lowAddress + index, (value >> (8 * index)) & masks[index])) return false;
        Pause(pauseMs);
    }
    return true;
}

int CSensorImxSwir::SetGain(int gain) {
    const int value = std::clamp(gain, m_Params.nGainMin, m_Params.nGainMax);
    const int low = WriteRegisterWhenReady(kGain, static_cast<uint32_t>(value) & 0xFF);
    if (!low) return 0;
    const int high = WriteRegisterWhenReady(kGain + 1, (static_cast<uint32_t>(value) >> 8) & 0x01);
    // Heads without gainNeedsBothWrites store the gain once the low write alone has succeeded.
    if (m_form.gainNeedsBothWrites && !high) return 0;
    m_Params.nGain = value;
    return 1;
}

int CSensorImxSwir::SetBlackLevel(int value) {
    // Clamped to the record's black range, then written as a 12-bit pair through ready writes.
    return WriteBlackLevelPair(kBlack, std::clamp(value, m_Params.nBlackMin, m_Params.nBlackMax), true);
}

int CSensorImxSwir::SetAutoBlackLevel(int on) {
    // Both writes are attempted even when the first fails, and nAutoBlack changes only when both
    // succeed.
    const int a = WriteRegisterWhenReady(kAutoBlackA, on ? kAutoOn : kAutoOff);
    const int b = WriteRegisterWhenReady(kAutoBlackB, on ? 1 : 0);
    if (!a || !b) return 0;
    m_Params.nAutoBlack = on;
    return 1;
}

int CSensorImxSwir::ReadAutoBlackLevel() {
    uint32_t a = 0, b = 0;
    if (!ReadRegisterWhenReady(kAutoBlackA, &a) || !ReadRegisterWhenReady(kAutoBlackB, &b)) return 0;
    // Only the two known combinations are accepted. A mixed reading returns 0 and leaves
    // nAutoBlack unchanged.
    if (a == kAutoOn && b == 1)
        m_Params.nAutoBlack = 1;
    else if (a == kAutoOff && b == 0)
        m_Params.nAutoBlack = 0;
    else
        return 0;
    return 1;
}

int CSensorImxSwir::WriteFlips(int horizontal, int vertical) {
    return WriteRegisterWhenReady(kFlips, (horizontal ? 2 : 0) + (vertical ? 1 : 0));
}

int CSensorImxSwir::SetMirrorH(int on) {
    if (!WriteFlips(on, m_Params.nMirrorV)) return 0;
    m_Params.nMirrorH = on;
    if (m_pController) {
        // Once the flip succeeds, FPGA registers 76 and 77 (low byte first) take the head's
        // horizontal offset for the new state. Those FPGA writes do not affect the result.
        const int offset = HorizontalOffset(on);
        m_pController->WriteFpgaRegister(kFpgaHorizontalStart, static_cast<uint8_t>(offset));
        m_pController->WriteFpgaRegister(kFpgaHorizontalStart + 1, static_cast<uint8_t>(offset >> 8));
    }
    return 1;
}

int CSensorImxSwir::SetMirrorV(int on) {
    if (!WriteFlips(m_Params.nMirrorH, on)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorImxSwir::IsDefectCorrectionSupported() {
    if (!m_form.defectCorrection) return CSensorImx::IsDefectCorrectionSupported();
    // With the form's defectCorrection, support is the defect-correction bit of the firmware word,
    // so an unreadable firmware counts as unsupported.
    return (FirmwareWord() & kDefectCorrectionBit) ? 1 : 0;
}

int CSensorImxSwir::IsCoolerOn() {
    if (!HasCooler() || !m_pController) return 0;
    uint8_t value = 0;
    return m_pController->ReadFpgaRegister(kCooler, &value) && (value & 1) ? 1 : 0;
}

int CSensorImxSwir::SetCoolerOn(int on) {
    if (!HasCooler() || !m_pController) return 0;
    // Without read-modify-write, the whole register is set to 1 or 0. With it, only bit 0 changes
    // and the other bits are kept.
    if (!m_form.coolerReadModifyWrite) return m_pController->WriteFpgaRegister(kCooler, on > 0 ? 1 : 0) ? 1 : 0;
    uint8_t value = 0;
    if (!m_pController->ReadFpgaRegister(kCooler, &value)) return 0;
    value = on >= 1 ? static_cast<uint8_t>(value | 1) : static_cast<uint8_t>(value & ~1);
    return m_pController->WriteFpgaRegister(kCooler, value) ? 1 : 0;
}

bool CSensorImxSwir::ReadTemperatureWord(uint32_t* raw) {
    // Firmware strictly above the form's threshold reads the word from FPGA registers 229 and 230.
    // Older firmware latches the sensor's word by setting bit 0 of 0x788.
    if (FirmwareWord() > m_form.fpgaTemperatureAbove) {
        // A zero word may be the FPGA not having sampled yet: it is read again, but after five
        // zero readings 0.0 degrees is what the sensor reports. Only failed reads fail.
        bool readZero = false;
        for (int attempt = 0; attempt < kTemperatureReads; ++attempt) {
            uint8_t low = 0, high = 0;
            if (!m_pController->ReadFpgaRegister(kFpgaTemperature, &low) ||
                !m_pController->ReadFpgaRegister(kFpgaTemperature + 1, &high))
                continue;
            *raw = ((static_cast<uint32_t>(high) << 8) & 0xFFF) + low;
            if (low != 0 || high != 0) return true;
            readZero = true;
        }
        *raw = 0;
        return readZero;
    }
    uint32_t latch = 0, low = 0, high = 0;
    if (!ReadRegisterWhenReady(kTemperatureLatch, &latch)) return false;
    // Bit 0 of the latch is set around the two word reads and cleared afterwards, even when they
    // fail. The other latch bits are kept.
    WriteRegisterWhenReady(kTemperatureLatch, latch | 1);
    const bool read = ReadRegisterWhenReady(kTemperatureWord, &low) && ReadRegisterWhenReady(kTemperatureWord + 1, &high);
    WriteRegisterWhenReady(kTemperatureLatch, latch & ~1u);
    if (!read) return false;
    *raw = ((high << 8) & 0xFFF) + low;
    return true;
}

int CSensorImxSwir::GetTemperature(double* celsius) {
    // A null output or a missing controller fails before any read.
    if (!celsius || !m_pController) return 0;
    uint32_t raw = 0;
    if (!ReadTemperatureWord(&raw)) return 0;
    *celsius = ImxSwirTemperature(raw);
    return 1;
}

// Returns whether the caller should go on with the trigger change; when it returns false, *result
// holds the answer. After a window change the flag is consumed and resync is enabled without
// reading the timer. Otherwise, mode 0 with timer control reading 0 disables resync and finishes
// with 1. Every other case enables resync and continues.
bool CSensorImxSwir::ContinueTriggerChange(int mode, int* result) {
    if (!m_pController) {
        *result = 0;
        return false;
    }
    if (m_bWindowChanged) {
        m_bWindowChanged = 0;
    } else {
        uint8_t control = 0xFF;
        if (m_pController->ReadFpgaRegister(kTimerControl, &control) && mode == 0 && control == 0) {
            m_bResyncEnabled = 0;
            *result = 1;
            return false;
        }
    }
    m_bResyncEnabled = 1;
    return true;
}
