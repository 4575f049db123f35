// The heads programmed entirely through 8-bit FPGA registers: the area heads of product ids
// 0x3150, 0x3170 and 0x3220 (the cooled one, SensorPid3220.h) and the line-sensor heads of 0x3190,
// 0x31A0, 0x31D0 and 0x3210, which deliver frames of a chosen number of lines. Gain is register
// 146, exposure registers 226 to 228. The members differ in how they clamp and store exposure,
// convert shutter times, start up and take windows: one row each of kFpgaHeadRows.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorCommon.h"

enum class FpgaExposureForm : uint8_t {
    kClampMax,        // to the maximum; only a clamped value is stored
    kReportsWrites,   // unclamped; success when the three writes succeed
    kClampMaxQuiet,   // to the maximum; nothing stored
    kUnclamped,       // nothing stored
    kClampBothStored  // into both limits, stored
};
enum class FpgaShutterForm : uint8_t {
    kMicroseconds,  // through the exposure in seconds
    kPixelClock,    // t / 10 x pixel clock
    kDivided,       // (t / 20 - 25) / 4
    kSameValue      // the exposure value itself
};
enum class FpgaInitForm : uint8_t { kHeadReady, kReadBack, kLines256, kLines64Trigger };
enum class FpgaWindowForm : uint8_t { kAlignedStored, kAlignedLines, kUnalignedLines };

struct FpgaHeadRow {
    uint16_t productId;
    int32_t sensorWidth, sensorHeight, defaultWidth, defaultHeight;
    int32_t exposureMin, exposureMax, exposureDefault;
    int32_t shutterMin, shutterMax, shutterDefault;
    int32_t pixelClock;
    int32_t lineAttributes;  // nAttribute6 and nAttribute7
    int32_t orientation;
    int32_t mirrorSupported;
    int32_t colorSupported;
    FpgaExposureForm exposure;
    FpgaShutterForm shutter;
    FpgaInitForm init;
    FpgaWindowForm window;
};

inline constexpr int kFpgaHeadRowCount = 7;
extern const FpgaHeadRow kFpgaHeadRows[kFpgaHeadRowCount];

class CSensorFpgaRegister : public CSensorCommon {
public:
    static constexpr uint8_t kHeadReadyRegister = 22;
    static constexpr uint8_t kTriggerRegister = 36;
    static constexpr uint8_t kLinesRegister = 64;
    static constexpr uint8_t kGainRegister = 146;
    static constexpr uint8_t kExposureRegister = 226;
    static constexpr int kHeadReadyReads = 10;
    static constexpr int kHeadReadyPauseMs = 1000;
    static constexpr int kLineHeadStartLines = 64;

    int IsReady() override;
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int value) override;
    int GetExposureTime(int* value) override;
    int SetGain(int value) override;
    int GetGain(int* value) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int UserDataAccess(int mode, void* data) override;
    int WriteRegister(int reg, uint32_t value) override;
    int ReadRegister(int reg, uint32_t* value) override;
    int IsColorSupported() override;

protected:
    CSensorFpgaRegister(CControllerBase* controller, uint8_t i2cAddress, uint16_t productId);
    // The head-ready wait of the area heads; the cooled head raises the timer resolution.
    virtual void WaitHeadReady();
    // Between the ready wait and the exposure read of the area heads' start-up.
    virtual void AfterHeadReady() {}
    // At the end of the area heads' start-up.
    virtual void AfterInit() {}
    // The exposure value of a shutter time through the pixel clock formula of the seconds form.
    uint32_t ExposureOfMicroseconds(uint64_t microseconds) const;

    const FpgaHeadRow& m_Row;

private:
    int WriteExposureBytes(uint32_t value);
    int WriteLines(int height);
};

class CSensorPid3150 : public CSensorFpgaRegister {
public:
    explicit CSensorPid3150(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x6C);
    int SetExposureEx(double seconds) override;
};

class CSensorPid3170 : public CSensorFpgaRegister {
public:
    explicit CSensorPid3170(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x6C);
};

class CSensorPid3190 : public CSensorFpgaRegister {
public:
    explicit CSensorPid3190(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x20);
    int SetTriggerMode(int mode) override;
    int GetTriggerMode(int* mode) override;
};

class CSensorPid31A0 : public CSensorFpgaRegister {
public:
    explicit CSensorPid31A0(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x20);
};

class CSensorPid31D0 : public CSensorFpgaRegister {
public:
    explicit CSensorPid31D0(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x20);
};

class CSensorPid3210 : public CSensorFpgaRegister {
public:
    explicit CSensorPid3210(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x20);
};
