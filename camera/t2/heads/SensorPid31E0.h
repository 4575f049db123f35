// The 2048 x 2048 monochrome head of product id 0x31E0, programmed through the command banks. It
// always reads full lines (only the vertical window is programmed) and has defect correction, a
// mode switch, an alternative mode, firmware information and a temperature sensor. The head type
// word chooses the fast variant (bits 12 or 15), which halves the pixel clock.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorCommandBank.h"

class CSensorPid31E0 : public CSensorCommandBank {
public:
    static constexpr int kModelVariant = 103;
    static constexpr uint8_t kStatusDevice = 0x5F;
    static constexpr int kReadyAttempts = 20;
    static constexpr int kReadyPauseMs = 100;
    static constexpr DWORD kReadyLimitMs = 5000;
    static constexpr int kStatusTimeoutMs = 3000;
    static constexpr uint16_t kFastVariantBits = 0x9000;
    static constexpr uint16_t kFirmwareInfoBit = 0x1000;
    static constexpr int32_t kFastLineClocks = 560, kCorrectedLineClocks = 1280;

    explicit CSensorPid31E0(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x6C);

    int IsReady() override;
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int lines) override;
    int GetExposureTime(int* lines) override;
    int SetGain(int value) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int SetDefectCorrection(int level) override;
    int GetDefectCorrection(uint8_t* level) override;
    int HasTemperature() override;
    int GetTemperature(double* celsius) override;
    int GetModeSwitch(int* mode) override;
    int SetModeSwitch(int mode) override;
    int HasFirmwareInfo(int useGiven, int version) override;
    int GetFirmwareInfo(uint32_t* version, uint16_t* year, uint8_t* month, uint8_t* day) override;
    int HasAltMode() override;
    int GetAltMode() override;
    int SetAltMode(int mode) override;
    int IsColorSupported() override;

    // The head type word, read once (up to 10 tries, 100 ms apart) and then kept.
    int ReadHeadType(uint16_t* type);

private:
    bool IsFastVariant();
    // Command 8 and the line length read-back (registers 102 and 103, 14 bits).
    void ReadLineClocks();
    int WriteLineClocks(int32_t clocks);
    void ReadFirmwareInfo();
    // Polls register 65 after command 2 until its upper four bits are set.
    bool WaitMode65(uint8_t* value65);

    uint16_t m_nHeadType = 0;  // 0: not read yet
};
