// The head of product id 0x3180, which carries its own controller: the driver speaks short text
// commands to it, one character per register access of register 0 at the head's I2C address, and
// the head answers with reply lines ("OK\r\n", "NG\r\n" or a named reply). Exposure, gain,
// trigger and the head's own FPGA registers are all set by text.
#pragma once
#include <mutex>
#include <string>

#include "camera/t2/heads/SensorCommon.h"

class CSensorPid3180 : public CSensorCommon {
public:
    static constexpr int kLineCapacity = 256;
    static constexpr int kCommandLimitMs = 60000;
    // Placeholder: the head model's own 17-character model text, which its "n" command answers.
    static constexpr char kModelText[] = "T2-3180-SIM-MODEL";
    static_assert(sizeof(kModelText) == 17 + 1, "the model text has 17 characters");
    // The default of the debug-mode access code (a setting: SetAccessCode).
    static constexpr char kDefaultAccessCode[] = "5738625";

    explicit CSensorPid3180(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x48);

    int IsReady() override;
    int Init() override;
    int Handshake() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int GetTriggerMode(int* mode) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int value) override;
    int SetGain(int value) override;
    int SetShutterTime(int tenthsOfMs) override;
    int WriteRegister(int reg, uint32_t value) override;
    int ReadRegister(int reg, uint32_t* value) override;
    int ReadSerialLine(char* destination, int size) override;
    int WriteSerialLine(const char* text, int length) override;
    int IsMono8Supported() override { return 0; }
    int IsColorSupported() override { return 0; }

    // Sends a command and waits for the expected reply (default "OK\r\n"), resending on "NG\r\n"
    // up to `tries` times, for at most kCommandLimitMs in all.
    int SendCommand(int tries, const char* command, int commandLength, const char* expected, int expectedLength);
    int SetDebugMode(int on);
    int WriteFpgaByText(int reg, int value);
    void SetAccessCode(const std::string& code) { m_accessCode = code; }
    int DebugMode() const { return m_bDebugMode; }

private:
    static bool Matches(const char* line, int length, const char* text);
    int ReadLine(char* destination, int size, bool* busFailed);

    std::mutex m_headLock;  // one register access at a time
    std::string m_accessCode = kDefaultAccessCode;
    int m_bDebugMode = 0;  // the debug mode this head was put into since it was opened
};
