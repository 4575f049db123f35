// The 1280 x 1024 head of product id 0x3140: 16-bit sensor registers at 16-bit addresses, loaded
// at start-up from three tables (two sequencer programs and a configuration block), a gain of
// twelve steps, the window in registers 0x04-0x07 and a line timing per pixel depth.
#pragma once
#include <array>
#include <cstdint>

#include "camera/t2/heads/SensorCommon.h"

struct SensorRegisterEntry {
    uint16_t address;
    uint16_t value;
};

inline constexpr int kPid3140TableACount = 1536;
inline constexpr int kPid3140TableBCount = 1536;
inline constexpr int kPid3140TableCCount = 136;
extern const std::array<SensorRegisterEntry, kPid3140TableACount> kPid3140TableA;
extern const std::array<SensorRegisterEntry, kPid3140TableBCount> kPid3140TableB;
extern const std::array<SensorRegisterEntry, kPid3140TableCCount> kPid3140TableC;

class CSensorPid3140 : public CSensorCommon {
public:
    static constexpr int kGainSteps = 12;

    explicit CSensorPid3140(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x6C);

    int IsReady() override { return 1; }
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int) override { return 1; }
    int GetTriggerMode(int*) override { return 1; }
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetGain(int step) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int UserDataAccess(int, void*) override { return 1; }
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;

private:
    int SetFlipBit(uint32_t bit, int on);
};
