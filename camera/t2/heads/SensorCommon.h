// The read side that nearly every T2 head answers from its parameter record: each getter writes
// one word of m_Params (or the trigger mode) through its out-parameter and returns 1, without
// touching the device. A head derives from CSensorCommon and overrides what it answers otherwise.
//
// Two forms differ per head and are chosen when the head is made: some heads report their trigger
// mode as not supported (GetTriggerMode writes it and returns 0), and the frame-memory heads have
// no binning (GetWindow writes 0 as the binning mode).
#pragma once
#include "camera/t2/SensorBase.h"

struct SensorCommonForm {
    bool triggerModeReported = true;
    bool windowHasBinning = true;
};

class CSensorCommon : public CSensorBase {
public:
    explicit CSensorCommon(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0,
                           SensorCommonForm form = {});

    int GetWindow(int* x, int* width, int* y, int* height, int* binning) override;
    int GetTriggerMode(int* mode) override;
    int GetExposureTime(int* lines) override;
    int GetGain(int* gain) override;
    int GetColorGainR(int* value) override;
    int GetColorGainG1(int* value) override;
    int GetColorGainG2(int* value) override;
    int GetColorGainB(int* value) override;
    int GetExposureTimeMin(int* lines) override;
    int GetExposureTimeMax(int* lines) override;
    int GetExposureTimeDefault(int* lines) override;
    int GetGainMin(int* value) override;
    int GetGainMax(int* value) override;
    int GetGainDefault(int* value) override;
    int GetColorGainMin(int* value) override;
    int GetColorGainMax(int* value) override;
    int GetColorGainDefault(int* value) override;
    int GetShutterTime(int* tenthsOfMs) override;
    int GetShutterTimeMin(int* tenthsOfMs) override;
    int GetShutterTimeMax(int* tenthsOfMs) override;
    int GetShutterTimeDefault(int* tenthsOfMs) override;
    int GetMirrorV(int* state) override;
    int GetMirrorH(int* state) override;

protected:
    // Keeps a window in the record (the heads whose window programs nothing, or not only that).
    void KeepWindow(int x, int width, int y, int height, int binning);

private:
    int Answer(int32_t SensorParams::*word, int* out) const;

    SensorCommonForm m_Form;
};
