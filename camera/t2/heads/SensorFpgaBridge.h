// The frame-memory CMOS heads of product ids 0x3310, 0x3320, 0x3330 and 0x3340. Their sensor sits
// behind a register bridge in the FPGA (address in 0x20, data bytes in 0x21..0x27, byte count in
// 0x31, strobe bit 0 of 0x30); the FPGA keeps the frame in its own memory, in slots whose size and
// count the window change programs. Exposure is held in lines, 0.1 ms and seconds, converted
// through each head's line time. The shared base holds the bridge, the window rules, the time
// conversions and the user data word; each head adds its constants and sequences.
#pragma once
#include <cstdint>
#include <mutex>

#include "camera/t2/heads/SensorCommon.h"

class CSensorFpgaBridge : public CSensorCommon {
public:
    static constexpr uint8_t kBridgeAddress = 0x20;
    static constexpr uint8_t kBridgeData = 0x21;
    static constexpr uint8_t kBridgeControl = 0x30;
    static constexpr uint8_t kBridgeCount = 0x31;
    static constexpr uint8_t kFrameTimingRegister = 50;
    static constexpr uint8_t kStartRegister = 52;
    static constexpr uint8_t kDepthRegister8 = 56;
    static constexpr uint8_t kSlotCountRegister = 58;
    static constexpr uint8_t kTransferModeRegister = 63;
    static constexpr uint8_t kUserDataRegister = 80;
    static constexpr uint8_t kLinesRegister = 82;
    static constexpr uint8_t kStartColumnRegister = 86;
    static constexpr uint8_t kLineWidthRegister = 88;
    static constexpr uint8_t kDepthRegister16 = 110;
    static constexpr uint8_t kSlotSizeRegister = 120;
    static constexpr uint8_t kFrameKiBRegister = 124;
    static constexpr uint8_t kPauseRegister = 140;
    static constexpr uint64_t kFrameGranule = 16384;

    int IsReady() override { return 1; }
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int UserDataAccess(int mode, void* data) override;

protected:
    CSensorFpgaBridge(CControllerBase* controller, uint8_t i2cAddress);

    // Sensor lines of an exposure in microseconds; 0 lines per microsecond means no conversion.
    virtual double MicrosecondsPerLine() const = 0;
    virtual int64_t LinesOfMicroseconds(uint64_t microseconds, double perLine) const;
    // Converts and programs the exposure; 0 when the line time is 0 or the exposure fails.
    int ExposeMicroseconds(uint64_t microseconds);

    // The FPGA accesses of the multi-register sequences, whose results are not examined; a failed
    // read counts as 0.
    void SetFpga(uint8_t reg, uint32_t value);
    uint8_t FpgaByte(uint8_t reg);
    void SetFpgaLe(uint8_t reg, uint64_t value, int bytes);
    static void Pause(int milliseconds);

    // The 56-bit bridge write (8-bit address): data bytes most significant first, 7 of them.
    int BridgeWrite56(uint8_t reg, uint64_t value);
    // WriteRegister of the 56-bit heads: register word1 >> 24, value (word1 & 0xFFFFFF) << 32 + word2.
    int BridgeWriteWords(int word1, uint32_t word2);
    // The bytes 0x20..0x27 and 0x31, then the strobe with the pauses around it.
    void WriteBridgeBytes(const uint8_t (&bytes)[8], uint8_t count, int beforeMs, int afterMs);

    // The rules every window obeys: inside the sensor, at least 8 x 8, aligned to the steps.
    bool WindowFits(int x, int width, int y, int height, int xStep, int yStep) const;
    static uint64_t RoundToGranule(uint64_t bytes);
    // Slots of 2^n bytes: the number that fits 1 GiB, even, at most 0xFFFE.
    static uint64_t SlotCountOf(uint64_t slotBytes);
    void StoreWindowAndFrame(int x, int width, int y, int height, int binning, int frameExtra);
    void ClearOffsetRegisters();

    std::mutex m_bridgeLock;  // one bridge word at a time: the bridge is a single channel
};

class CSensorPid3310 : public CSensorFpgaBridge {
public:
    explicit CSensorPid3310(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x40);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetExposureTime(int lines) override;
    int SetGain(int gain) override;
    int SetMirrorH(int on) override;
    int WriteRegister(int address, uint32_t value) override;
    int GetTemperature(double* celsius) override;
    int IsDefectCorrectionSupported() override { return 1; }

    uint64_t m_nBytesPerPixel = 1;
    uint64_t m_nFrameBytes = 246321984;
    uint64_t m_nFrameSlots = 4;

protected:
    double MicrosecondsPerLine() const override;

private:
    void ReadBytesPerPixel();
    void WriteRowWindow(int y, int height);
    void WriteColumnWindow(int x, int width);
    void WriteSkipCount(uint32_t frameLines);
};

class CSensorPid3320 : public CSensorFpgaBridge {
public:
    explicit CSensorPid3320(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x40);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetBitMode16(int) override { return 1; }
    int SetExposureTime(int lines) override;
    int SetGain(int gain) override;
    int WriteRegister(int address, uint32_t value) override;

protected:
    double MicrosecondsPerLine() const override;

private:
    // The 22-bit bridge write (10-bit address), skipped when the bridge already holds its bytes.
    int BridgeWrite22(uint32_t reg, uint32_t value);
    void Recover();
    void ExposeFreeRunning(int lines);
    void ExposeTriggered(int lines);
};

class CSensorPid3330 : public CSensorFpgaBridge {
public:
    explicit CSensorPid3330(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x40);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetGain(int gain) override;
    int UserDataAccess(int, void*) override { return 0; }

    static constexpr uint16_t kCalibrationEeprom = 0x10C0;
    static constexpr int kCalibrationEntries = 16;

protected:
    double MicrosecondsPerLine() const override;
    int64_t LinesOfMicroseconds(uint64_t microseconds, double perLine) const override;

private:
    // The short command form: 0x30 = 0, 0x31 = command, 0x20/0x21 = value, 0x30 = 1.
    void Command(uint8_t command, uint16_t value);
    void LongExposure(uint32_t value);
    void LoadCalibration();
};

class CSensorPid3340 : public CSensorFpgaBridge {
public:
    explicit CSensorPid3340(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x40);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetGain(int gain) override;
    int UserDataAccess(int mode, void* data) override;
    int WriteRegister(int address, uint32_t value) override;

    static constexpr int kGainSteps = 18;
    static constexpr int kGainStepMode = 100;

protected:
    double MicrosecondsPerLine() const override;
    int64_t LinesOfMicroseconds(uint64_t microseconds, double perLine) const override;

private:
    int SelectGainStep(int step);
};
