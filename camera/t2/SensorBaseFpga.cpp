// FPGA operations of the head base that the IMX heads and several later heads share: a verified
// register write, the wait for the status register's busy bit, the sensor timing restart and the
// 24-bit frame length write.
#include "Clock.h"
#include "camera/t2/SensorBase.h"

namespace {

constexpr int kVerifiedAttempts = 10;
constexpr int kVerifiedPauseMs = 5;
constexpr uint8_t kStatusRegister = 2;
constexpr uint8_t kStatusBusyBit = 0x80;
constexpr int kStatusPollMs = 2;
constexpr uint8_t kRestartRegister = 129;
constexpr uint8_t kRestartStart = 0x01;
constexpr uint8_t kRestartDone = 0x02;
constexpr int kRestartPulseMs = 100;
constexpr int kRestartLimitMs = 5000;
constexpr int kRestartPollMs = 1;
constexpr int kFrameLengthRegister = 0x2D4;  // low, middle, high byte in a row
constexpr int kCurrentFrameLengthWord = 3;

}  // namespace

// Only the low byte of value is written, so 0x1234 writes 0x34. Each of up to 10 attempts writes,
// pauses 5 ms, reads back and returns 1 on an equal byte. A failed read or a different byte pauses
// another 5 ms, while a failed write goes straight to the next attempt. Returns 0 without a
// controller or after the tenth attempt.
int CSensorBase::WriteFpgaRegisterVerified(uint8_t reg, uint32_t value) {
    if (!m_pController) return 0;
    const uint8_t byte = static_cast<uint8_t>(value);
    for (int attempt = 0; attempt < kVerifiedAttempts; ++attempt) {
        if (!m_pController->WriteFpgaRegister(reg, byte)) continue;
        dv::CurrentClock().Sleep(kVerifiedPauseMs);
        uint8_t readBack = 0;
        if (m_pController->ReadFpgaRegister(reg, &readBack) && readBack == byte) return 1;
        dv::CurrentClock().Sleep(kVerifiedPauseMs);
    }
    return 0;
}

// The same write, with a dv::ScopedTimerPeriod held until it returns so the 5 ms pauses run under
// it.
int CSensorBase::WriteFpgaRegisterVerifiedTimed(uint8_t reg, uint32_t value) {
    dv::ScopedTimerPeriod period;
    return WriteFpgaRegisterVerified(reg, value);
}

// Polls status register 2 every 2 ms until its busy bit 0x80 reads clear, and a failed read counts
// as busy. At least one read happens even with a limit of 0, and the unsigned tick difference
// stays right across a counter wrap.
int CSensorBase::WaitFpgaNotBusy(int limitMs) {
    if (!m_pController) return 0;
    const DWORD start = dv::CurrentClock().TimeGetTime();
    for (;;) {
        uint8_t status = 0;
        if (m_pController->ReadFpgaRegister(kStatusRegister, &status) && !(status & kStatusBusyBit))
            return 1;
        if (dv::CurrentClock().TimeGetTime() - start >= static_cast<DWORD>(limitMs)) return 0;
        dv::CurrentClock().Sleep(kStatusPollMs);
    }
}

int CSensorBase::PulseFpgaReg129() {
    if (!m_pController) return 0;
    uint8_t value = 0;
    // A done bit that is already set skips the whole pulse.
    if (m_pController->ReadFpgaRegister(kRestartRegister, &value) && (value & kRestartDone)) return 1;
    dv::ScopedTimerPeriod period;
    m_pController->WriteFpgaRegister(kRestartRegister, kRestartStart);
    dv::CurrentClock().Sleep(kRestartPulseMs);
    m_pController->WriteFpgaRegister(kRestartRegister, 0);
    dv::CurrentClock().Sleep(kRestartPulseMs);
    // The 5 s limit starts only after the 200 ms pulse, and a failed read waits 100 ms before the
    // limit check.
    const DWORD start = dv::CurrentClock().TimeGetTime();
    for (;;) {
        if (m_pController->ReadFpgaRegister(kRestartRegister, &value)) {
            if (value & kRestartDone) return 1;
            dv::CurrentClock().Sleep(kRestartPollMs);  // keeps the poll off a spinning core
        } else {
            dv::CurrentClock().Sleep(kRestartPulseMs);
        }
        if (dv::CurrentClock().TimeGetTime() - start >= static_cast<DWORD>(kRestartLimitMs)) return 0;
    }
}

// Writes lines low byte first to 0x2D4, 0x2D5 and 0x2D6, so 0x012345 gives 0x45, 0x23, 0x01. All
// three writes are tried even after one fails, and head word 3 takes lines only when all three
// succeeded.
int CSensorBase::WriteFrameLength24(uint32_t lines) {
    int written = 0;
    for (int i = 0; i < 3; ++i)
        written += WriteRegisterWhenReady(kFrameLengthRegister + i, (lines >> (8 * i)) & 0xFF) ? 1 : 0;
    if (written != 3) return 0;
    m_nHeadWords[kCurrentFrameLengthWord] = static_cast<int32_t>(lines);
    return 1;
}
