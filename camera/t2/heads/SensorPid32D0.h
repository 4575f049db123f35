// The head of product id 0x32D0: a 4096 x 4096 sensor read in a 2048 x 2048 window through the
// command banks, with three readout modes, a programmable gain amplifier (a low-gain and a
// high-gain step), a signed 14-bit black level, exposures up to 1000 s, a calibrated temperature
// and head options passed through UserDataAccess. A readout mode chosen is only stored; the next
// SetTriggerMode programs it when it differs from the mode last programmed into this head.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "camera/t2/heads/SensorCommandBank.h"

class CSensorPid32D0 : public CSensorCommandBank {
public:
    static constexpr int kModelVariant = 115;
    static constexpr int kNoModeProgrammed = 65535;
    static constexpr DWORD kReadyLimitMs = 59999;
    static constexpr int kReadyPauseMs = 1000;
    static constexpr int kSettleMs = 20000;
    static constexpr int kVerifyAttempts = 100;
    static constexpr int kModeWordAttempts = 100;
    static constexpr int kBoundedPolls = 100;
    static constexpr int kUnboundedPolls = 10;  // the waits the head bounds by nothing of its own
    static constexpr int kBusyReadTries = 100;
    static constexpr uint16_t kTemperatureOffsetAddress = 0x1980;
    static constexpr int32_t kBlackDefault = -704, kBlackDefaultMode2 = -534;

    explicit CSensorPid32D0(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x6C);

    int IsReady() override;
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int lines) override;
    int GetExposureTime(int* lines) override;
    int SetGain(int value) override;
    int SetBlackLevel(int value) override;
    int GetBlackLevel(int* value) override;
    int SetPgaGainLow(int step) override;
    int SetPgaGainHigh(int step) override;
    int GetPgaGainLow(int* step) override;
    int GetPgaGainHigh(int* step) override;
    int GetPgaGainText(int step, wchar_t* text, int capacity) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int UserDataAccess(int kind, void* data) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;
    int SetHeadOption(int option) override;
    int GetHeadOption(int* option) override;
    int HasTemperature() override;
    int GetTemperature(double* celsius) override;
    int UpdateTemperature() override;
    int SetTemperatureEnabled(int enabled) override;
    int GetModeSwitch(int* mode) override;
    int SetModeSwitch(int mode) override;
    int GetFirmwareInfo(uint32_t* version, uint16_t* year, uint8_t* month, uint8_t* day) override;
    int HasAltMode() override;
    int GetAltMode() override;
    int SetAltMode(int mode) override;
    int HasReadoutMode() override;
    int GetReadoutMode() override;
    int SetReadoutMode(int mode) override;
    int PulseFpgaReg185() override;
    int HasCounter186Advanced() override;
    void ReadStatusRegisters() override;
    int RefreshStatus() override;

    // Programs the stored readout mode when it differs from the one last programmed into this
    // head; 0 when a step of the programming failed (the mode is then programmed again next time).
    int ApplyReadoutMode();
    // Three settled readings of register 162, then bit 1 of register 185 cleared.
    int WaitHeadSettled();
    double TemperatureOffset() const { return m_dTemperatureOffset; }
    int ProgrammedReadoutMode() const { return m_nProgrammedReadoutMode; }

    // Test seam: called on a thread that finds the bank lock held by another thread, before it
    // waits for the lock (null: nothing).
    void (*onBankHeld)(void* context) = nullptr;
    void* onBankHeldContext = nullptr;

private:
    // Polls register 32 until a read succeeds (each read tried up to 100 times 10 ms apart).
    int WaitBank(int polls, int pauseMs);
    int FirstBankRead(uint8_t reg, uint8_t* value);
    int FirstBankWrite(uint8_t reg, uint8_t value);
    int SecondBankRead(uint8_t reg, uint8_t* value);
    int SecondBankWrite(uint8_t reg, uint8_t value);
    // Writes and reads back, up to 100 attempts.
    int WriteVerified(uint8_t reg, uint8_t value);
    int FrameLines(int height) const;
    void ReadTemperatureOffset();
    void ReadLineClocks();
    void ReadFirmwareInfo();
    bool StatusHealthy();
    bool ProgramModeWord(uint8_t word);
    int FramePeriod(int32_t tenthsOfMs);
    // The bank lock for the caller's transaction (see onBankHeld).
    std::unique_lock<std::recursive_mutex> HoldBank();

    // One bank transaction at a time (its writes, command, wait and reads): the capture thread's
    // temperature update applies the first bank too, and must not apply half of a pair of
    // registers another thread is writing.
    std::recursive_mutex m_bankLock;
    double m_dTemperatureOffset = 0.0;
    std::atomic<double> m_dTemperature{0.0};        // written by the capture thread
    std::atomic<int32_t> m_bTemperatureEnabled{1};  // written by both threads
    int32_t m_nCounter186 = 0;
    int32_t m_nProgrammedReadoutMode = kNoModeProgrammed;
};
