// The head of product id 0x3030: the 2592 x 1944 sensor with 8-bit register addresses, flips and
// a snapshot trigger of its own. Its start-up sets only the clock, the window and, on the chip
// version that needs them, a set of corrections; gain, exposure and flips keep the sensor's reset
// values until a caller sets them.
#pragma once
#include "camera/t2/heads/SensorAptina.h"

class CSensorMT9P001 : public CSensorAptina {
public:
    static constexpr uint16_t kVersionNeedingFixes = 0x1801;
    static constexpr uint16_t kRowStart = 0x0001;
    static constexpr uint16_t kReadMode2 = 0x0020;  // bit 15 vertical, bit 14 horizontal flip
    static constexpr uint16_t kTriggerRegister = 0x001E;
    static constexpr uint32_t kSnapshotBits = 0x310;

    explicit CSensorMT9P001(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x90);

    int Init() override;
    int GetTriggerMode(int* mode) override;
    int SetTriggerMode(int mode) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int GetClockMode(int* mode) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;

protected:
    int ApplyWindow(int x, int width, int y, int height, int binning) override;

private:
    // Reads the register, sets or clears the bits, writes it back: the write's result (0 when
    // the read fails, so that no guessed value reaches the sensor).
    int UpdateBits(uint16_t reg, uint32_t bits, bool on);
};
