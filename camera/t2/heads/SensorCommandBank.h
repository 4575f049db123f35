// The heads programmed through a banked register window of the camera FPGA (product ids 0x31E0
// and 0x32D0). Writes to 192-223 and 224-255 take effect on a command written to register 160;
// reads come from 64-95 and 96-127, which a command refreshes. Bit 0 of register 32 is busy after
// a command. The exposure is set in lines through the line length in pixel clocks.
#pragma once
#include <windows.h>

#include <cstdint>

#include "camera/t2/heads/SensorCommon.h"

class CSensorCommandBank : public CSensorCommon {
public:
    static constexpr uint8_t kCommandRegister = 160;
    static constexpr uint8_t kApplyFirstBank = 1, kRefreshFirstBank = 2;
    static constexpr uint8_t kApplySecondBank = 4, kRefreshSecondBank = 8;
    static constexpr uint8_t kBusyRegister = 32;
    static constexpr uint8_t kTriggerRegister = 152;
    static constexpr int kBusyPauseMs = 5;
    // The head clears its busy bit within milliseconds; a bit that stays set past this is a fault.
    static constexpr DWORD kBusyLimitMs = 1000;
    static constexpr uint16_t kModeSwitchFirmware = 22;  // mode switch from versions above

    int GetTriggerMode(int* mode) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int IsModeSwitchSupported() override;

    // Writes a command to register 160; 0 without a controller or on a failed write.
    int Command(uint8_t command);
    // Polls the busy bit every 5 ms: 1 when it reads clear or a read fails, 0 past the limit.
    int WaitNotBusy();
    // The line time in microseconds.
    double LineMicroseconds() const;
    int32_t LineClocks() const { return m_nLineClocks; }

protected:
    CSensorCommandBank(CControllerBase* controller, uint8_t i2cAddress);
    // Sets the exposure of a time in microseconds through the line time; 0 while it is unknown.
    int SetExposureMicroseconds(uint64_t microseconds);
    int WriteFpga(uint8_t reg, uint32_t value);
    // The byte of a register; 0 when the read fails.
    uint8_t ReadFpgaOrZero(uint8_t reg);

    int32_t m_nLineClocks = 0;  // line length in pixel clocks, 0 until read
};
