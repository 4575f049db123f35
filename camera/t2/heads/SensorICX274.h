// The head of the 1600 x 1200 CCD camera (product id 0x3050). Its timing lives in the FPGA: the
// driver sets trigger, exposure and gain through three registers of the two-bank register
// requests (0xD0/0xD1) and keeps everything else in its parameter record. The picture is always
// the full frame; the flips are only recorded.
#pragma once
#include "camera/t2/heads/SensorCommon.h"

class CSensorICX274 : public CSensorCommon {
public:
    static constexpr int kTriggerRegister = 0x8002;
    static constexpr int kExposureRegister = 0x8003;
    static constexpr int kGainRegister = 0x0005;
    static constexpr int kRegisterTimeoutMs = 3000;

    explicit CSensorICX274(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0);

    int IsReady() override;
    // The head has no start-up sequence: its three registers are set by the operations below.
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int value) override;
    int SetGain(int value) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int UserDataAccess(int mode, void* data) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;
};

// The head table's constructor.
CSensorBase* MakeSensorICX274(CControllerBase* controller, uint8_t i2cAddress);
