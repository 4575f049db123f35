// What the four short-wave infrared IMX heads (IMX990 to IMX993) share: the firmware word and its
// bits (0x4000 short line time, 0x8000 defect correction in the camera), the frame time estimate
// and the window-changed flag, gain, black level and automatic black level, flips with the FPGA's
// horizontal offset, the cooler of the cooled variant on FPGA 151 and the sensor temperature.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImx.h"

namespace imxswir {
constexpr uint16_t kShortLineBit = 0x4000;
constexpr uint16_t kDefectCorrectionBit = 0x8000;
constexpr int kStandby = 0x200, kStandby2 = 0x20C;
constexpr int kBinningSwitch = 0x23C, kWindowMode = 0x304;
constexpr int kStartH = 0x320, kStartV = 0x322, kWidth = 0x324, kHeight = 0x326;
constexpr int kTriggerReadout = 0x430, kTriggerReadout2 = 0x432;
constexpr int kShutterStart = 0x440;
constexpr int kTriggerEnable = 0x600;
constexpr uint8_t kTimerControl = 88, kTriggerOption = 89, kBinningFlavour = 90;
constexpr uint8_t kTimerExposure[3] = {133, 134, 155};
constexpr uint8_t kTimerLineClocks = 84, kTimerFrame = 80;
constexpr uint8_t kTimerArmed = 2;
constexpr int kTriggerPauseMs = 100;
}  // namespace imxswir

// The temperature of a raw 12-bit word: two's complement in eighths of a degree.
double ImxSwirTemperature(uint32_t raw);

// The constants that tell the four heads apart in what they share.
struct ImxSwirForm {
    bool gainNeedsBothWrites;
    bool coolerReadModifyWrite;
    uint16_t fpgaTemperatureAbove;  // firmware words above this read the temperature from the FPGA
    bool defectCorrection;          // reports the in-camera defect correction of the firmware
};

class CSensorImxSwir : public CSensorImx {
public:
    int SetGain(int gain) override;
    int SetBlackLevel(int value) override;
    int SetAutoBlackLevel(int on) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int IsDefectCorrectionSupported() override;
    int HasCooler() override { return m_nModelVariant == Row().variantIds[1] ? 1 : 0; }
    int IsCoolerOn() override;
    int SetCoolerOn(int on) override;
    int HasTemperature() override { return 1; }
    // Fails without a controller or when the temperature could not be read.
    int GetTemperature(double* celsius) override;
    int IsColorSupported() override { return 0; }

    // The firmware version word; 0 when it cannot be read.
    uint16_t FirmwareWord();
    bool HasShortLineTime() { return (FirmwareWord() & imxswir::kShortLineBit) != 0; }
    // Reads the automatic black level state (a valid pair of 0x720/0x740 only) into nAutoBlack.
    int ReadAutoBlackLevel();

    int32_t m_nFrameTimeMs = 0;     // frame time estimate, the pause after trigger changes
    int32_t m_bWindowChanged = 0;   // raised by SetWindow, consumed by SetTriggerMode

protected:
    CSensorImxSwir(CControllerBase* controller, uint8_t i2cAddress, const char* headClass, const ImxSwirForm& form);

    // The FPGA's horizontal start for the mirror flag and the current binning.
    virtual int HorizontalOffset(int mirrored) = 0;
    // The opening steps of every SetTriggerMode: false when it is done already (result in *result).
    bool ContinueTriggerChange(int mode, int* result);
    // Stops (1) or restarts (0) the sensor through 0x200, with the pause after it.
    void Standby(int on, int pauseMs);
    void Pause(int ms);
    // The register writes of one exposure: the bytes of a 24-bit value (index 0 low, masked by
    // masks[index]) in the order given, each through the ready write with `pauseMs` after it;
    // false at the first failure.
    bool WriteBytesWithPause(int lowAddress, uint32_t value, const std::array<int, 3>& order,
                             const std::array<uint32_t, 3>& masks, int pauseMs);
    int PauseOfExposure() const;

private:
    int WriteFlips(int horizontal, int vertical);
    bool ReadTemperatureWord(uint32_t* raw);

    const ImxSwirForm& m_form;
};
