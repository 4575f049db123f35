// The Nox-line 14-megapixel camera of type 54 (4608 x 3288, 12-bit, the sensor map of types
// 52-55). Two generations of its electronics exist:
// - generations 1-3 reach the sensor directly (CModel54BaseSdk: its programme, window, trigger);
// - generation 4 puts a bridge chip between sensor and FPGA (I2C device 0x2D, 8-bit registers)
//   that is set up and locked after every sensor programme, reports a status per frame and is
//   resynchronised when a frame goes wrong (CModel54Sdk).
// CModel54Sdk tells the generations apart at selection from sensor registers 0 and 2, routes
// register addresses with bit 15 set to the bridge, programmes generation 4 only when the camera
// has not been programmed since power-up (FPGA register 27 still 0) or the clock changed, and
// streams with a per-frame check of the bridge's status that drops bad frames.
#pragma once
#include <atomic>
#include <cstdint>

#include "camera/usb2/nox/NoxCmosModels2.h"

// Sensor data of the generation 1-3 programme: the block at the even addresses 0x3D00-0x3E4C.
constexpr int kNox54BlockWords = 167;
const uint16_t* Nox54BlockWords();

class CModel54BaseSdk : public CNoxCmos16Sdk {
public:
    static constexpr int kSensorWidth = 4608, kSensorHeight = 3288;
    static constexpr int kDefaultExposure = 1200, kDefaultGain = 32;
    static constexpr int kFailedLineLength = 170;
    static constexpr int kFpgaReset = 6, kFpgaMarker = 27;

    CModel54BaseSdk();
    ~CModel54BaseSdk() override;

    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetTriggerMode(int on, int option) override;
    // The 16-bit flag, [10, 1], FPGA 14 = 5 or 4; 1.
    int SetBitMode16(int on) override;
    int GetDefaultExposure() override { return kDefaultExposure; }
    int GetDefaultGain() override { return kDefaultGain; }

    // FPGA registers on a handle of their own ([38, register] / [37, register, value]).
    int ReadFpgaRegister(int reg, int* value) override;
    int WriteFpgaRegister(int reg, int value) override;
    // The same exchanges on an open handle: 1 on success (a failed read gives 0). The read holds
    // the adapter's reply lock (the capture thread's status check reads on its own handle).
    int ReadFpgaRegisterOnHandle(HANDLE handle, int reg, int* value);
    static int WriteFpgaRegisterOnHandle(HANDLE handle, int reg, int value);

    int GetClockSelection() const { return m_nClockSelection; }
    int GetLineLength();  // register 0x342, 170 when it cannot be read

protected:
    // The generation 1-3 programme (some 270 writes); the result of its second FPGA 6 write.
    int InitSensor() override;
    void ResetAfterSelect() override;
    // The clock divider of the stored selection: 4 (1), 1 (2), 2 (otherwise).
    int ClockDivider() const;
    // The picture size a skip mode gives and the read mode it needs.
    struct Readout54 {
        int factor, outputWidth, outputLines, readMode;
    };
    Readout54 ReadoutFor(int width, int height, int mode, int readMode) const;
    // Refuses what the window operations refuse.
    bool WindowAllowed54(int x, int y, int width, int height, int mode) const;
    // The transfer byte count into FPGA 0-3 through this model's FPGA write, 100 ms, kept.
    void ProgramTransfer54();
    // Both second pair flags from the bytes one frame moves.
    void SwitchLargeFrames();

    int m_nClockSelection = 0;
};

class CModel54Sdk : public CModel54BaseSdk {
public:
    static constexpr int kBridgeDevice = 0x2D;
    static constexpr int kBridgeAddressFlag = 0x8000;
    enum BridgeRegister : int {
        BRIDGE_SETUP = 9,
        BRIDGE_LOCK = 10,
        BRIDGE_SAMPLES_HIGH = 11,
        BRIDGE_SAMPLES_LOW = 12,
        BRIDGE_LINES_HIGH = 13,
        BRIDGE_LINES_LOW = 14,
        BRIDGE_FORMAT = 15,
        BRIDGE_WINDOW_DONE = 16,
        BRIDGE_FRAME_STATUS = 17,
        BRIDGE_RESYNC = 40,
    };
    static constexpr int kLockedBit = 0x80;
    static constexpr int kLockReads = 10, kLockPasses = 3;

    CModel54Sdk();
    ~CModel54Sdk() override;

    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetTriggerMode(int on, int option) override;
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;
    // Programmes the sensor for the clock: generations 1-3 always, generation 4 when a
    // reprogramme is due. Generation 4 answers 0 when its bridge never locked.
    int ApplyClock() override;
    int SendInitCommand() override;
    int ResyncSensor() override;
    int StartCapture() override;

    // Addresses with bit 15 set are bridge registers (address & 0xFF). Below generation 4 there
    // is no bridge: such reads fail.
    int ReadRegister(int address, int* value) override;
    int WriteRegister(int address, int value) override;
    int WriteRegisterIfChanged(int address, int value);

    // Bridge access. Reads need generation 4 (else 0, no exchange, value untouched); writes are
    // sent for any generation. With verify, a register that already holds the value is left.
    int ReadBridgeRegister(int reg, int* value);
    int WriteBridgeRegister(int reg, int value, bool verify);
    int ReadBridgeRegisterOnHandle(HANDLE handle, int reg, int* value);  // under the reply lock
    static int WriteBridgeRegisterOnHandle(HANDLE handle, int reg, int value);

    // Called by the image window before capture starts: restart, resynchronise, and wait for
    // the exposure and frame times plus 500 ms, each time at most the longest the adapter
    // programmes (the widest line, the largest exposure or tallest frame, the slowest clock).
    int RestartSensor();
    int GetLineLength();
    int GetExposureTimeMs();
    int GetFrameTimeMs();

    int GetGeneration() const { return m_nGeneration.load(); }
    int GetReprogramme() const { return m_bReprogramme; }

private:
    int DetectSensorGeneration();
    int RunGeneration4Programme();
    // Up to three passes of up to ten lock reads; 1 when the last pass saw the bridge locked.
    int CheckBridgeLock();
    int SetCaptureWindow4(int x, int y, int width, int height, int mode);
    // Line length times the pixel clock period times a register's value, in whole ms.
    int TimeOfRegisterMs(int address);
    // The capture thread's check of each frame on its own handle: true drops the frame.
    static bool CheckFrame(void* adapter, HANDLE device);

    int m_bReprogramme = 1;
    std::atomic<int> m_nGeneration{0};
};
