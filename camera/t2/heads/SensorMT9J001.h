// The head of product ids 0x3040 and 0x3042: the 3856 x 2764 sensor with three pixel clocks. On
// 0x3042 the adapter sets bit 16 of the trigger word before anything else: the head then reaches
// the sensor through the controller's 16-bit register requests (0x3E/0x3F) instead of I2C, and
// its start-up leaves the analogue settings to the camera.
#pragma once
#include "camera/t2/heads/SensorAptina.h"

class CSensorMT9J001 : public CSensorAptina {
public:
    static constexpr uint32_t kChipId = 0x2C01;
    static constexpr int kRequestAccessBit = 0x10000;
    static constexpr int kColumnOffset = 32;
    static constexpr int kRowOffset = 10;
    static constexpr int kFrameBlanking = 236;

    explicit CSensorMT9J001(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x20);

    int IsReady() override;
    int Init() override;
    int SetClockMode(int mode) override;
    int GetClockMode(int* mode) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;

protected:
    int ApplyWindow(int x, int width, int y, int height, int binning) override;

private:
    bool ThroughRequests() const { return (m_nTriggerMode & kRequestAccessBit) != 0; }
};
