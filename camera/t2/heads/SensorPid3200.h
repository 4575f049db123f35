// The cooled head of product id 0x3200. Geometry, line time, exposure (in lines) and trigger live
// in FPGA registers; the sensor's own registers are reached over I2C (16-bit addresses, 8-bit
// values) under the head lock. It takes three fixed windows only and has no gain. A sampling
// thread reads the 12-bit temperature reading about every 100 ms while the cooler is on and keeps
// the newest 19 samples; GetTemperature turns their mean into degrees Celsius.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "camera/t2/heads/SensorCommon.h"

class CSensorPid3200 : public CSensorCommon {
public:
    static constexpr int kModelVariant = 99;
    static constexpr size_t kMaxSamples = 19;
    static constexpr uint32_t kLowestSample = 512;
    static constexpr uint32_t kSampleLimit = 4096;  // register 5 below 16
    static constexpr int kSamplePeriodMs = 100;
    static constexpr DWORD kMonitorEndWaitMs = 3000;
    static constexpr int kRegisterTimeoutMs = 3000;
    static constexpr int kReadyAttempts = 100;
    static constexpr int kReadyPauseMs = 3;
    static constexpr int kRestartPauseMs = 100;
    static constexpr uint8_t kBusyRegister = 2;
    static constexpr uint8_t kReadingLow = 4, kReadingHigh = 5;
    static constexpr uint8_t kTriggerRegister = 88;
    static constexpr uint8_t kRestartRegister = 129;
    static constexpr uint8_t kSwitchRegister = 130;
    static constexpr uint8_t kExposureLow = 133, kExposureMiddle = 134, kExposureHigh = 155;
    static constexpr uint8_t kCoolerRegister = 151;
    static constexpr uint16_t kTemperatureFirmware = 255;  // cooling from versions above

    explicit CSensorPid3200(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x48);
    ~CSensorPid3200() override;

    int IsReady() override;
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int GetTriggerMode(int* mode) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int GetShutterTimeMin(int* tenthsOfMs) override;
    int GetShutterTimeMax(int* tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    // Mode 0 with a pointer to the frame rate in hundredths of frames per second.
    int UserDataAccess(int mode, void* data) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;
    int WriteRegisterWhenReady(int address, uint32_t value) override;
    int ReadRegisterWhenReady(int address, uint32_t* value) override;
    int HasCooler() override;
    int IsCoolerOn() override;
    int SetCoolerOn(int state) override;
    int HasTemperature() override;
    int GetTemperature(double* celsius) override;
    void StartTemperatureMonitor() override;
    void StopTemperatureMonitor() override;
    int IsTemperatureMonitorRunning() override;
    int HasSwitch130() override;
    int GetSwitch130(int* state) override;
    int SetSwitch130(int state) override;

    // One sampling step: a valid reading (512 to 4095) joins the queue, the oldest beyond 19
    // leaves it; with the cooler off the queue is emptied.
    void SampleOnce();
    size_t SampleCount();
    // Sampling threads of this head that are running now (0 or 1).
    int SamplingThreads() const { return m_nSamplingThreads.load(); }
    // Degrees Celsius of a mean reading.
    static double CelsiusOfReading(double reading);
    // The line time in 0.1 ms.
    double LineTime() const;

private:
    static DWORD WINAPI TemperatureThreadProc(void* head);
    void SampleLoop();
    void ClearSamples();
    // Waits for the sampling thread to end and releases its handle; false when it did not end.
    bool EndMonitorThread();
    bool WaitNotBusy();

    std::mutex m_headLock;  // one sensor register access at a time
    std::deque<uint16_t> m_Samples;
    std::mutex m_csSamples;
    std::atomic<int32_t> m_bMonitorRunning{0};
    HANDLE m_hMonitorThread = nullptr;
    std::atomic<int> m_nSamplingThreads{0};
    std::mutex m_monitorLock;  // starts and stops
};
