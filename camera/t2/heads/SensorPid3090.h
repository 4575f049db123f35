// The four-output CCD heads of product ids 0x3090, 0x30B0 and 0x30C0. Each drives its CCD through
// two identical analogue front ends (A and B) reached by the two-bank register requests: bit 15 of
// a front-end address selects front end B, bits 0 to 11 the register. The front ends cannot be
// read back, so the head keeps a shadow of every value it wrote and answers reads from it. Gain
// and black level go to the front ends (the 0x30C0 head applies its gain in the FPGA), exposure,
// mirror, tap gains and tap offsets to FPGA registers. The three heads differ only in the values
// of their row of kCcdHeadRows (SensorPid3090Tables.cpp).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "camera/t2/heads/SensorCommon.h"

inline constexpr int kCcdSequencerWords = 192;
inline constexpr int kCcdIdRegisters = 6;  // twelve characters, two per register

// One head's constants: its record, its line time, the values its start-up differs in, and its
// sequencer memory (front end B, then front end A).
struct CcdHeadRow {
    int32_t sensorWidth, sensorHeight;
    int32_t lineLength, frameLength;
    int32_t gainMin, gainMax, gainDefault;
    int32_t exposureMax;
    int32_t shutterMax, shutterDefault;
    int32_t blackMax, blackDefault, blackSupported;
    int32_t pixelClock, orientation;
    double lineTimeK;        // line time in 0.1 ms = K / pixel clock
    double exposureN;        // exposure register = N - t / line time
    bool gainInFpga;         // FPGA 0xA0/0xA1 take gain x 64
    bool mirrorBitMeansOn;   // a set mirror bit turns the flip on
    uint32_t frontEndGain;   // g of the start-up (front-end register 0x05)
    uint32_t frontEndBlack;  // k of the start-up (front-end register 0x06)
    uint32_t lineTiming38;   // line-timing register 0x38
    uint32_t lineTiming3A[2];  // line-timing register 0x3A, front end B then A
    bool settleAfterLoad;    // waits 100 ms before the FPGA enables
    const std::array<uint32_t, kCcdSequencerWords>* sequencer;  // [0] front end B, [1] front end A
};

enum class CcdHead { k3090, k30B0, k30C0 };
extern const CcdHeadRow kCcdHeadRows[3];
// The maker's identification text the start-up writes into both front ends (registers 0x44 to
// 0x49, first character in the high byte).
extern const char kCcdIdText[kCcdIdRegisters * 2 + 1];

class CSensorPid3090 : public CSensorCommon {
public:
    static constexpr uint32_t kRegisterUnwritten = 0xAAAAAAAA;
    static constexpr int kFrontEndB = 0x8000;
    static constexpr int kRegisterMask = 0x0FFF;
    static constexpr int kBankRegisters = 4096;
    static constexpr int kRegisterTimeoutMs = 3000;
    static constexpr int kGainRegister = 0x05;
    static constexpr int kBlackRegister = 0x06;
    static constexpr uint8_t kFpgaMirror = 0x3F;
    static constexpr uint8_t kFpgaGainLow = 0xA0;
    static constexpr uint8_t kFpgaBlackLow = 0xA2;
    static constexpr uint8_t kFpgaExposureLow = 0xE2;
    static constexpr int kTapCount = 4;

    explicit CSensorPid3090(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0);

    int IsReady() override;
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int value) override;
    int SetGain(int value) override;
    int SetChannelGain(int tap, int value) override;
    int GetChannelGain(int tap, int* value) override;
    int GetChannelGainMin(int* value) override;
    int GetChannelGainMax(int* value) override;
    int GetChannelGainDefault(int* value) override;
    int SetChannelOffset(int tap, int value) override;
    int GetChannelOffset(int tap, int* value) override;
    int GetChannelOffsetMin(int* value) override;
    int GetChannelOffsetMax(int* value) override;
    int GetChannelOffsetDefault(int* value) override;
    int SetBlackLevel(int value) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int UserDataAccess(int mode, void* data) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;

protected:
    CSensorPid3090(CControllerBase* controller, uint8_t i2cAddress, CcdHead head);

private:
    // A front-end write of the start-up: front end B or A, register, value.
    struct FrontEndWrite {
        bool b;
        uint16_t reg;
        uint32_t value;
    };
    template <size_t N>
    void WriteAll(const FrontEndWrite (&writes)[N]);
    void WriteFrontEnd(bool b, int reg, uint32_t value);
    void WriteResetBlock();
    void WriteSequencer();
    void WriteAnalogBlock();
    void WriteIdBlock(bool b);
    void WriteLineTimingBlock(bool b);
    void EnableHead();
    int WriteTapPair(const uint8_t (&pairs)[kTapCount][2], int tap, int value);
    int ReadTapPair(const uint8_t (&pairs)[kTapCount][2], int tap, int* value);
    int SetMirrorBit(uint8_t bit, int on);
    std::atomic<uint32_t>& Shadow(int address);

    const CcdHeadRow& m_Row;
    // Bank A then bank B, indexed by bank x 4096 + register.
    std::array<std::atomic<uint32_t>, 2 * kBankRegisters> m_RegShadow;
};

class CSensorPid30B0 : public CSensorPid3090 {
public:
    explicit CSensorPid30B0(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0);
};

class CSensorPid30C0 : public CSensorPid3090 {
public:
    explicit CSensorPid30C0(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0);
};
