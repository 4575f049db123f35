// What the Sony IMX heads share: the constants of their row of the IMX head table, the register
// access bodies the row names (16-bit sensor addresses, 8-bit values, one I2C transaction per
// register; plain, shadowed, locked and waiting forms), the start-up handshake, the common Init
// order, the firmware-gated timing restart and the byte order of frame length writes. Each IMX
// head class derives from it and adds its own window, exposure, gain and flip behaviour.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "camera/t2/heads/ImxHeadTable.h"
#include "camera/t2/heads/ImxRegisterPairs.h"
#include "camera/t2/heads/SensorCommon.h"

// One sensor register write of a start-up or mode table.
struct ImxRegisterValue {
    int address;
    uint8_t value;
};

class CSensorImx : public CSensorCommon {
public:
    static constexpr uint8_t kSensorAddress = 0x48;
    static constexpr int kBusTimeoutMs = 3000;
    static constexpr int kShadowBytes = 256;
    // The largest frame length the 24-bit frame length registers hold: long exposures are cut
    // so that their frame fits.
    static constexpr int kFrameLengthMax = 0xFFFFFF;

    // The head of the row, with the row's constants in its record.
    CSensorImx(CControllerBase* controller, uint8_t i2cAddress, const ImxHeadRow& row);

    int IsReady() override { return 1; }
    int SetModelVariant(int variant) override;
    int GetTriggerMode(int* mode) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;
    int WriteRegisterWhenReady(int address, uint32_t value) override;
    int ReadRegisterWhenReady(int address, uint32_t* value) override;

    const ImxHeadRow& Row() const { return m_row; }

    // The register shadow of the heads that keep one, by the low byte of the address.
    std::array<uint8_t, kShadowBytes> m_Shadow{};
    // The readout-mode words of the readout-mode heads (-1: none yet): IMX183 keeps its current
    // mode in the first, IMX159 in the second.
    int32_t m_nReadoutModes[2] = {-1, -1};

protected:
    // The start-up handshake: the status device 0x5E reads 0, FPGA register 2 has bits 0x90
    // clear, then FPGA register 96 = 1. 1 when done (or without a controller), 0 after 300 tries
    // of either wait.
    int RunStartupHandshake();
    // The shared tail of Init: black level, gain, exposure, flips and the default window. 1.
    int RunCommonInit();
    // Gain, exposure (the default in seconds or in lines), flips and the default window, each
    // from the record's defaults; their results are not Init's.
    void ApplyDefaultSettings(bool exposureInSeconds);
    // PulseFpgaReg129 when the firmware version (unreadable: 0 when unreadableAsZero, else no
    // restart) is below `below`. The pulse's result, or 1 when no restart was needed.
    int RestartTimingIfFirmwareBelow(uint16_t below, bool unreadableAsZero);
    // The line length of the later register map (0x2D8/0x2D9 through the ready write); on success
    // it becomes the line length in force (head word 7).
    int WriteLineLength2D8(int clocks);
    // The window as it was last asked for; a bit-depth change asks for it again (the record holds
    // the window as the sensor sends it, rounded and binned), or for the record's window when
    // none was asked for yet.
    void RememberWindow(int x, int width, int y, int height, int binning) {
        m_request = {x, width, y, height, binning};
    }
    void AskForWindowAgain();
    // A 12-bit black level from its low register and the next one (bits 8 to 11), read with
    // ReadRegister: stored in nBlack and written out. 0 when a read fails.
    int ReadBlackLevelPair(int lowAddress, int* value);
    // Writes a 12-bit black level to its low register and the next one (plain or ready writes);
    // stored in nBlack when both succeed.
    int WriteBlackLevelPair(int lowAddress, int value, bool whenReady);

    // The exposure setters of the heads that program a count of time units (microseconds,
    // nanoseconds): the time is clamped to the head's range, converted at `countPerSecond` and
    // handed to `apply`; only when that succeeds do the shutter and seconds values follow.
    template <class Apply>
    int SetShutterThroughCount(int tenthsOfMs, uint64_t countPerTenthMs, Apply apply) {
        const int t = std::clamp(tenthsOfMs, m_Params.nShutterMin, m_Params.nShutterMax);
        if (!apply(static_cast<uint64_t>(std::max(t, 0)) * countPerTenthMs)) return 0;
        m_Params.nShutter = t;
        m_Params.dExposureEx.Set(t / 10000.0);
        return 1;
    }
    template <class Apply>
    int SetSecondsThroughCount(double seconds, double countPerSecond, Apply apply) {
        const double s = std::clamp(seconds, m_Params.dExposureExMin.Get(), m_Params.dExposureExMax.Get());
        if (!apply(static_cast<uint64_t>(std::max(s, 0.0) * countPerSecond))) return 0;
        m_Params.dExposureEx.Set(s);
        m_Params.nShutter = static_cast<int>(s * 10000.0);
        return 1;
    }

private:
    int BusWrite(int address, uint8_t value);
    int BusRead(int address, uint32_t* value, bool waitNotBusy);
    int ReadStatusWait(int address, uint32_t* value);
    bool FpgaIdle();
    bool SetRequest(uint8_t value);
    int WriteWhenIdle(int address, uint32_t value, bool verify);
    int WriteRequested(int address, uint32_t value);
    int ReadWhenIdle(int address, uint32_t* value);
    bool ReadsBack(int address, uint32_t value);
    void PauseBetweenTries(int ms, bool timed);

    const ImxHeadRow& m_row;
    ImxWindowRequest m_request;
    std::mutex m_registerLock;  // one sensor transaction at a time, for the locked forms
};

// The order in which a 20- or 24-bit frame length's bytes go to the sensor: high and middle
// first when the high part is non-zero; otherwise the middle byte first only when it shrinks
// against the length in force; the low byte always last. Byte indices: 2 high, 1 middle, 0 low.
std::array<int, 3> ImxFrameLengthByteOrder(uint32_t newLength, uint32_t lengthInForce);
