// The contract of every T2 head driver. The adapter creates one head per open camera, chosen by
// the USB product id, and forwards most camera operations to it; the head reaches its camera only
// through the controller interface (CControllerBase). The virtual operations stand in the order
// of the interface, which the adapter's forwarding names. The base answers mean "absent": 0 for
// acting and testing operations, the record's words for the getters whose answers the record
// holds (support flags and values), -1 for the alternative and readout modes, 1 for the pixel
// format flags. A head overrides what its hardware has.
//
// Results: 1 success, present or on; 0 failure, absent or off. A getter with an out-parameter
// writes its value and returns the support flag.
#pragma once
#include <atomic>
#include <cstdint>

#include "camera/t2/ControllerBase.h"
#include "camera/t2/SensorParams.h"

// Firmware information of the heads that report it (GetFirmwareInfo).
struct SensorFirmwareInfo {
    uint32_t word = 0;
    uint16_t half = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
};

class CSensorBase {
public:
    static constexpr int kFirmwareReadAttempts = 10;
    static constexpr int kFirmwareReadPauseMs = 100;
    static constexpr uint8_t kFpgaResetRegister = 130;
    static constexpr int kFpgaResetPauseMs = 50;

    // The initial values; a head constructor passes its controller and sensor address.
    explicit CSensorBase(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0);
    CSensorBase(const CSensorBase&) = delete;
    CSensorBase& operator=(const CSensorBase&) = delete;

    // Life, variant, readiness, window, trigger, bit depth.
    virtual ~CSensorBase();
    virtual int SetModelVariant(int variant);
    virtual void SetTriggerModeValue(int word);
    virtual int GetTriggerModeValue();
    virtual int IsReady();
    virtual int Init();
    virtual int Handshake();
    virtual int ResetHead();
    virtual int SetWindow(int x, int width, int y, int height, int binning);
    virtual int GetWindow(int* x, int* width, int* y, int* height, int* binning);
    virtual int SetTriggerMode(int mode);
    virtual int GetTriggerMode(int* mode);
    virtual int SetTriggerOption(int option);
    virtual int IsTriggerOptionSupported();
    virtual int IsFirmwareAbove4();
    virtual int SetBitMode16(int on);

    // Exposure in lines, gains and their limits.
    virtual int SetExposureTime(int lines);
    virtual int GetExposureTime(int* lines);
    virtual int SetGain(int gain);
    virtual int GetGain(int* gain);
    virtual int SetColorGainR(int value);
    virtual int GetColorGainR(int* value);
    virtual int SetColorGainG1(int value);
    virtual int GetColorGainG1(int* value);
    virtual int SetColorGainG2(int value);
    virtual int GetColorGainG2(int* value);
    virtual int SetColorGainB(int value);
    virtual int GetColorGainB(int* value);
    virtual int GetExposureTimeMin(int* lines);
    virtual int GetExposureTimeMax(int* lines);
    virtual int GetExposureTimeDefault(int* lines);
    virtual int GetGainMin(int* value);
    virtual int GetGainMax(int* value);
    virtual int GetGainDefault(int* value);
    virtual int GetColorGainMin(int* value);
    virtual int GetColorGainMax(int* value);
    virtual int GetColorGainDefault(int* value);

    // CCD analogue front end, taps 1 to 4.
    virtual int SetChannelGain(int tap, int value);
    virtual int GetChannelGain(int tap, int* value);
    virtual int GetChannelGainMin(int* value);
    virtual int GetChannelGainMax(int* value);
    virtual int GetChannelGainDefault(int* value);
    virtual int SetChannelOffset(int tap, int value);
    virtual int GetChannelOffset(int tap, int* value);
    virtual int GetChannelOffsetMin(int* value);
    virtual int GetChannelOffsetMax(int* value);
    virtual int GetChannelOffsetDefault(int* value);

    // Black level and programmable gain amplifier.
    virtual int IsBlackLevelSupported();
    virtual int SetBlackLevel(int value);
    virtual int GetBlackLevel(int* value);
    virtual int GetBlackLevelMin(int* value);
    virtual int GetBlackLevelMax(int* value);
    virtual int GetBlackLevelDefault(int* value);
    virtual int IsAutoBlackLevelSupported();
    virtual int SetAutoBlackLevel(int on);
    virtual int GetAutoBlackLevel(int* state);
    virtual int IsPgaGainSupported();
    virtual int GetPgaGainMin(int* index);
    virtual int GetPgaGainMax(int* index);
    virtual int GetPgaGainLowDefault(int* index);
    virtual int GetPgaGainHighDefault(int* index);
    virtual int GetPgaGainLowValue(int* index);
    virtual int GetPgaGainHighValue(int* index);
    virtual int SetPgaGainLow(int index);
    virtual int SetPgaGainHigh(int index);
    virtual int GetPgaGainLow(int* index);
    virtual int GetPgaGainHigh(int* index);
    // The amplification of an index as text ("1.85x") into a buffer of capacity characters.
    virtual int GetPgaGainText(int index, wchar_t* text, int capacity);

    // Exposure in 0.1 ms units and flips.
    virtual int SetShutterTime(int tenthsOfMs);
    virtual int GetShutterTime(int* tenthsOfMs);
    virtual int GetShutterTimeMin(int* tenthsOfMs);
    virtual int GetShutterTimeMax(int* tenthsOfMs);
    virtual int GetShutterTimeDefault(int* tenthsOfMs);
    virtual int SetMirrorV(int on);
    virtual int GetMirrorV(int* state);
    virtual int SetMirrorH(int on);
    virtual int GetMirrorH(int* state);
    virtual int GetMirrorVDefault();
    virtual int GetMirrorHDefault();
    virtual int IsMirrorVSupported();
    virtual int IsMirrorHSupported();

    // User data, registers, clock, parameters, streaming.
    virtual int UserDataAccess(int mode, void* data);  // mode 0 write, 1 read
    virtual int WriteRegister(int address, uint32_t value);
    virtual int ReadRegister(int address, uint32_t* value);
    virtual int WriteRegisterWhenReady(int address, uint32_t value);
    virtual int ReadRegisterWhenReady(int address, uint32_t* value);
    virtual int SetHeadOption(int option);
    virtual int GetHeadOption(int* option);
    // Reserved slots of the interface: nothing calls them and every head answers 0.
    virtual int Reserved88(int argument);
    virtual int Reserved89(int argument);
    virtual int Reserved90(int argument);
    virtual int Reserved91(int argument);
    virtual int SetClockMode(int selection);
    virtual int GetClockMode(int* selection);
    virtual int Reserved94();
    virtual int Reserved95();
    // Copies the whole record; 0 for a null destination.
    virtual int GetParameters(SensorParams* destination);
    virtual void RestartStreaming();
    virtual void ResyncStreaming();

    // Defect correction, cooling, temperature, serial text, modes, thermistor.
    virtual int IsDefectCorrectionSupported();
    virtual int SetDefectCorrection(int level);
    virtual int GetDefectCorrection(uint8_t* level);
    virtual int HasCooler();
    virtual int IsCoolerOn();
    virtual int SetCoolerOn(int on);
    virtual int HasTemperature();
    virtual int GetTemperature(double* celsius);
    virtual int UpdateTemperature();
    virtual void StartTemperatureMonitor();
    virtual void StopTemperatureMonitor();
    virtual int IsTemperatureMonitorRunning();
    virtual int SetTemperatureEnabled(int enabled);
    virtual int HasSwitch130();
    virtual int GetSwitch130(int* state);
    virtual int SetSwitch130(int state);
    virtual int ReadSerialLine(char* destination, int size);  // the number of bytes read
    virtual int WriteSerialLine(const char* text, int length);
    virtual int IsModeSwitchSupported();
    virtual int GetModeSwitch(int* mode);
    virtual int SetModeSwitch(int mode);
    virtual int HasThermistor();
    virtual int Reserved121();
    virtual int Reserved122();
    virtual int GetCoolerTarget(int* celsius);
    virtual int SetCoolerTarget(int celsius);

    // Exposure in seconds, firmware, readout and pixel formats, FPGA flags.
    virtual int IsExposureExSupported();
    // The three limits return their support flag as a double.
    virtual double GetExposureExMin(double* seconds);
    virtual double GetExposureExMax(double* seconds);
    virtual double GetExposureExDefault(double* seconds);
    virtual int GetExposureEx(double* seconds);
    virtual int SetExposureEx(double seconds);
    virtual int HasShortExposureMode();
    virtual int GetShortExposureMode(int* mode);
    virtual int SetShortExposureMode(int mode);
    virtual int HasFirmwareInfo(int argument1, int argument2);
    virtual int GetFirmwareInfo(uint32_t* word, uint16_t* half, uint8_t* byte1, uint8_t* byte2);
    virtual int HasAltMode();
    virtual int GetAltMode();  // -1 when absent or unreadable
    virtual int SetAltMode(int mode);
    virtual int HasReadoutMode();
    virtual int GetReadoutMode();  // -1 when absent
    virtual int SetReadoutMode(int mode);
    virtual int IsMono8Supported();
    virtual int IsMono16Supported();
    virtual int IsColorSupported();
    virtual int IsFpgaFlag23Clear();
    virtual int SetFpgaFlag24();
    virtual int PulseFpgaReg185();
    virtual int HasCounter186Advanced();
    virtual void ReadStatusRegisters();
    virtual int RefreshStatus();
    virtual int GetBinningStepCount();

    // The FPGA version word, read once (up to 10 tries, 100 ms apart) and then kept.
    int ReadFirmwareVersion(uint16_t* version);
    // Pulses bit 0 of FPGA register 130 (clear, set, clear, 50 ms apart).
    void PulseFpgaReset();
    // Pulses the head's resynchronisation register (1 then 0, 1 ms apart).
    int PulseResync();

    // FPGA operations shared by the IMX heads and later heads (SensorBaseFpga.cpp).
    // Writes the low byte of value and reads it back, up to 10 tries 5 ms apart.
    int WriteFpgaRegisterVerified(uint8_t reg, uint32_t value);
    // The same with the timer resolution at 1 ms.
    int WriteFpgaRegisterVerifiedTimed(uint8_t reg, uint32_t value);
    // Polls FPGA register 2 every 2 ms until bit 7 reads clear (1) or the limit passes (0).
    int WaitFpgaNotBusy(int limitMs);
    // Restarts the sensor timing through FPGA register 129 unless bit 1 already reports it.
    int PulseFpgaReg129();
    // Writes a 24-bit frame length to sensor registers 0x2D4..0x2D6 through
    // WriteRegisterWhenReady; head word 3 keeps it when all three writes succeed.
    int WriteFrameLength24(uint32_t lines);

    // The members below are the heads' own; the field names are the interface's.
    SensorParams m_Params{};
    CControllerBase* m_pController = nullptr;  // not owned
    uint8_t m_nI2cAddress = 0;                 // 8-bit write address of the sensor
    int32_t m_nTriggerMode = 15;
    std::atomic<uint16_t> m_nFpgaVersion{0};  // 0: not read yet
    int32_t m_nModelVariant = 0;
    int32_t m_nTriggerOption = 0;
    std::atomic<int32_t> m_nHeadState{0};
    std::atomic<int32_t> m_bResyncEnabled{1};  // read by the capture thread
    int32_t m_nHeadOption = 300;
    int32_t m_nHeadWord1 = 0;
    int32_t m_nHeadWord2 = 1;
    uint8_t m_nFpgaReg23 = 0;  // 0: not read yet
    SensorFirmwareInfo m_nFirmwareInfo;
    int32_t m_nHeadWords[8] = {};

protected:
    // Writes the record word of a getter's answer through out (when the answer has one) and
    // returns the word the answer returns.
    int AnswerFromRecord(int row, int* out) const;
    double ExposureExLimit(const WordPair& word, double* seconds) const;
};
