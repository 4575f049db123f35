// The USB 3.0 T2 camera adapter. The camera record creates a CTavrelUSB3T2SimpleSdk, makes its
// controller, hands it the USB product id of its type code and opens an instance of that id;
// opening creates the sensor head of the id (T2HeadTable) and initialises the camera. The
// adapter owns the FX3 controller (CPirelda), the head, the frame buffers and the capture thread.
//
// Its 191 operations are virtual and stand in the order of the camera interface. Most of them
// forward to the head and answer a fixed value without one (TavrelU3T2Forwarding.cpp); the
// device list, opening and initialisation are here (TavrelU3T2Base.cpp), the camera-wide features
// (bit depth, clock, window, trigger, time-outs, registers, defect correction, serial text, FPGA
// temperature) in TavrelU3T2Operations.cpp, and the capture thread and frame ring in
// TavrelU3T2Capture.cpp.
//
// Results: 1 success, 0 failure, except SelectDevice (0 success, -1 failure).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "FrameSignal.h"
#include "camera/t2/FrameRateCounter.h"
#include "camera/t2/Pirelda.h"
#include "camera/t2/SensorBase.h"
#include "camera/t2/T2HeadTable.h"

class CTavrelU3T2Base {
public:
    static constexpr int kNoProductId = -1;
    static constexpr int kMaxDeviceCount = 32;  // capacity of the shared device table
    static constexpr int kDefaultRingSize = 4;
    static constexpr int kMaxRingSize = 8;
    static constexpr int kDefaultFrameTimeoutMs = 5000;
    static constexpr int kDeviceInfoBytes = 64;
    static constexpr int kSelectFailed = -1;

    CTavrelU3T2Base();
    CTavrelU3T2Base(const CTavrelU3T2Base&) = delete;
    CTavrelU3T2Base& operator=(const CTavrelU3T2Base&) = delete;

    // Life, device list and open.
    virtual ~CTavrelU3T2Base();
    // Releases everything, then makes the FX3 controller for the interface GUID (the driver's
    // own when null); the second argument is not used.
    virtual int CreateController(const GUID* interfaceGuid, void* reserved);
    virtual int InitCamera();
    virtual int Release();
    virtual int ReadDeviceInfo(uint8_t* block);  // 64 bytes
    virtual int GetSensorParameters(SensorParams* destination);
    virtual int WriteDeviceInfo(uint8_t* block);  // 64 bytes
    virtual int SelectDevice(int index);          // 0 opened, -1 failed
    virtual int Open(int index);
    virtual int Halt();
    virtual int IsDevicePresent(int index);
    virtual int GetDeviceCount(int productId);  // 0: every entry of the table
    virtual int GetDeviceName(int index, wchar_t* text, size_t capacity);
    virtual int SetProductId(int productId);
    virtual int GetProductId();
    virtual int GetDeviceVendorId(int index);
    virtual int GetDeviceProductId(int index);
    virtual int GetDeviceInstance(int index);
    virtual int IsPid3042();
    virtual int IsFrameMemoryCamera();
    virtual int GetDeviceIndex();

    // Capture and frames.
    virtual int StartCapture(int mode);  // 0 continuous, 1 one frame, 2 counted, 3 header only
    virtual int StopCapture(int abort);
    virtual int CopyFrame(void* destination, int capacity, int* counter, int* word28, int* word32,
                          int* word40, int* word44, int firstSlot, int bottomUp);
    virtual int SetCaptureMode(int mode);
    virtual int ResetTransfer();
    virtual int CaptureLoop();
    virtual int CaptureLoopPid3042();
    virtual int CaptureLoopFrameMemory();
    virtual int AllocFrameBuffers();
    virtual int GetMaxDeviceCount();
    virtual int ReadFrameCounter();
    virtual int CaptureOnce();
    virtual int Reserved33();
    virtual int CopyLatestFrame(void* destination, int arg1, int arg2, int arg3, int bottomUp);
    virtual int SetTimeout(int milliseconds);
    virtual int WaitFrame(int milliseconds);  // 1 error, 2 time-out or nothing newer, 3 newer frame
    // The image window's wait for the next frame, inside the process: true when a frame was
    // published, the capture thread ended or ReleaseFrameWait was called, at most boundMs.
    bool WaitFrameSignal(DWORD boundMs) { return m_frameSignal.Wait(boundMs); }
    // Ends a WaitFrameSignal and a WaitFrame under way (a stop of the window's capture thread).
    void ReleaseFrameWait();
    virtual int FetchFrame(void* destination, int arg1, int arg2, int arg3, int bottomUp);
    virtual int FetchFrameInfo(void* destination, uint64_t* headerQword, int* headerByte,
                               int firstSlot);
    virtual int FetchFrameEx(void* destination, int* counter, int* word28, int* word32,
                             int* word40, int* word44, int arg1, int arg2, int arg3, int bottomUp);
    virtual int Reserved40(int argument);

    // Bit depth, clock, window, flips, trigger, EEPROM, geometry.
    virtual int SetBitMode16(int mode);
    virtual int SetClockMode(int mode);
    virtual int GetClockMode(int* mode);
    virtual int SetCaptureWindow(int x, int y, int width, int height, int binning);
    virtual int GetCaptureWindow(int* x, int* y, int* width, int* height, int* binning);
    virtual int SetMirrorH(int on);
    virtual int SetMirrorV(int on);
    virtual int GetMirrorH();
    virtual int GetMirrorV();
    virtual int GetMirrorHDefault();
    virtual int GetMirrorVDefault();
    virtual int IsMirrorVSupported();
    virtual int IsMirrorHSupported();
    // The camera record hands a pointer as the second argument: non-null forces the mode to be
    // set again even when it is the current one.
    virtual int SetTriggerMode(int mode, void* force);
    virtual int GetTriggerMode(int* mode);
    virtual int WriteEeprom(int address, unsigned char value);
    virtual int ReadEeprom(int address, unsigned char* value);
    virtual int GetParameterWord6();
    virtual int GetParameterWord7();
    virtual int GetMaxWidth();
    virtual int GetMaxHeight();
    virtual int GetDefaultWidth();
    virtual int GetDefaultHeight();
    virtual int GetOriginX();
    virtual int GetOriginY();

    // Gain, exposure in 0.1 ms, in lines and in seconds.
    virtual int SetGain(unsigned short value);
    virtual int GetGain();
    virtual int GetGainMin();
    virtual int GetGainMax();
    virtual int GetGainDefault();
    virtual int SetShutterTime(int tenthsOfMs);
    virtual int GetShutterTime();
    virtual int GetShutterTimeMin();
    virtual int GetShutterTimeMax();
    virtual int GetShutterTimeDefault();
    virtual int SetExposureTime(int lines);
    virtual int GetExposureTime();
    virtual int GetExposureTimeMin();
    virtual int GetExposureTimeMax();
    virtual int GetExposureTimeDefault();
    virtual int IsExposureExSupported();
    virtual int SetExposureEx(double seconds);
    virtual int GetExposureEx(double* seconds);
    virtual double GetExposureExMin(double* seconds);
    virtual double GetExposureExMax(double* seconds);
    virtual double GetExposureExDefault(double* seconds);

    // CCD tap gains and offsets, colour gains.
    virtual int SetChannelGain(int tap, int value);
    virtual int GetChannelGain(int tap);
    virtual int GetChannelGainMin();
    virtual int GetChannelGainMax();
    virtual int GetChannelGainDefault();
    virtual int SetChannelOffset(int tap, int value);
    virtual int GetChannelOffset(int tap);
    virtual int GetChannelOffsetMin();
    virtual int GetChannelOffsetMax();
    virtual int GetChannelOffsetDefault();
    virtual int SetColorGainR(int value);
    virtual int GetColorGainR();
    virtual int SetColorGainG1(int value);
    virtual int GetColorGainG1();
    virtual int SetColorGainG2(int value);
    virtual int GetColorGainG2();
    virtual int SetColorGainB(int value);
    virtual int GetColorGainB();
    virtual int GetColorGainMin();
    virtual int GetColorGainMax();
    virtual int GetColorGainDefault();

    // Black level, registers, I2C, streaming.
    virtual int IsBlackLevelSupported();
    virtual int SetBlackLevel(int value);
    virtual int GetBlackLevel();
    virtual int GetBlackLevelMin();
    virtual int GetBlackLevelMax();
    virtual int GetBlackLevelDefault();
    virtual int IsAutoBlackLevelSupported();
    virtual int SetAutoBlackLevel(int on);
    virtual int GetAutoBlackLevel(int* state);
    virtual int WriteSensorRegister(int device, unsigned short address, unsigned short value);
    virtual unsigned short ReadSensorRegister(int device, unsigned short address, int* ok);
    virtual int WriteFpgaRegister(unsigned char reg, unsigned short value);
    virtual unsigned short ReadFpgaRegister(unsigned char reg, int* ok);
    virtual int WriteI2c16(uint8_t device, uint16_t reg, uint16_t value);
    virtual int ReadI2c16(uint8_t device, uint16_t reg, uint16_t* value);
    virtual int WaitFpgaReady(int milliseconds);
    virtual int Reserved124(int argument1, int argument2);
    virtual int Reserved125(int argument1, int argument2);
    virtual void RestartSensor();
    virtual void ResyncSensor();

    // User data, modes, defect correction, serial text, cooling, temperature.
    virtual int UserDataAccess(int headIndex, int mode, void* data);
    virtual int HasAltMode();
    virtual int SetAltMode(int mode);
    virtual int GetAltMode();
    virtual int WriteUserArea(unsigned char value);
    virtual int ReadUserArea(unsigned char* value);
    virtual int IsDefectCorrectionSupported();
    virtual int GetDefectCorrection();
    virtual int SetDefectCorrection(int on);
    virtual int IsDefectCorrectionLevelSupported();
    virtual int SetDefectCorrectionLevel(unsigned level);
    virtual int GetDefectCorrectionLevel(int* level);
    virtual int GetDefectCorrectionLevelMin();
    virtual int GetDefectCorrectionLevelMax();
    virtual int ReadSerialText(char* destination, int capacity);
    virtual int WriteSerialText(const char* text, int length);
    virtual int HasCooler();
    virtual int IsCoolerOn();
    virtual int SetCoolerOn(int on);
    virtual int HasTemperature();
    virtual int GetTemperature(double* celsius);
    virtual int HasSwitch130();
    virtual int GetSwitch130(int* state);
    virtual int SetSwitch130(int state);
    virtual int IsModeSwitchSupported();
    virtual int GetModeSwitch(int* mode);
    virtual int SetModeSwitch(int mode);
    virtual int HasThermistor();
    virtual int Reserved156();
    virtual int Reserved157();
    virtual int GetCoolerTarget(int* celsius);
    virtual int SetCoolerTarget(int celsius);

    // FPGA temperature, firmware, trigger option, short exposure, PGA gain, readout, formats.
    virtual int HasFpgaTemperature();
    virtual int GetFpgaTemperature(double* celsius);
    virtual int HasFirmwareInfo();
    virtual int GetFirmwareInfo(uint32_t* word, uint16_t* half, uint8_t* byte1, uint8_t* byte2);
    virtual int SetTriggerOption(int option);
    virtual int IsTriggerOptionSupported();
    virtual int IsFirmwareAbove4();
    virtual int HasShortExposureMode();
    virtual int GetShortExposureMode(int* mode);
    virtual int SetShortExposureMode(int mode);
    virtual int IsPgaGainSupported();
    virtual int GetPgaGainMin();
    virtual int GetPgaGainMax();
    virtual int GetPgaGainLowDefault();
    virtual int GetPgaGainHighDefault();
    virtual int GetPgaGainLow(int* index);
    virtual int GetPgaGainHigh(int* index);
    virtual int SetPgaGainLow(int index);
    virtual int SetPgaGainHigh(int index);
    virtual int GetPgaGainText(int index, wchar_t* text, int capacity);
    virtual int HasReadoutMode();
    virtual int SetReadoutMode(int mode);
    virtual int GetReadoutMode();
    virtual int IsMono8Supported();
    virtual int IsMono16Supported();
    virtual int IsColorSupported();
    virtual int IsFpgaFlag23Clear();
    virtual int SetFpgaFlag24();
    virtual int HasCounter186Advanced();
    virtual int GetBinningStepCount();
    virtual void Reserved190(int argument);

    // Why the last Open failed (empty when it did not), for the log and for tests.
    const wchar_t* GetOpenError() const { return m_szOpenError; }
    // Why the last StartCapture refused (empty when it did not).
    const wchar_t* GetCaptureError() const { return m_szCaptureError; }
    int GetRingSize() const { return m_nRingSize; }
    float GetFrameRate() const { return m_fFrameRate.load(); }

    // The capture thread's entry: the loop of the adapter's kind of camera.
    static DWORD WINAPI T2CaptureThreadProc(void* adapter);

    std::atomic<float> m_fFrameRate{0.0f};  // frames per second, refreshed every second

protected:
    // Makes the head of a table row; null when its class has not been built. Tests give the
    // adapter heads of their own here.
    virtual CSensorBase* CreateHead(const T2HeadRow& row, CControllerBase* controller);
    // The mapping name of the shared device table the controller joins.
    virtual const wchar_t* DeviceTableName() const { return kFx3MappingName; }

    // Open and initialisation steps.
    int CreateHeadFor(int productId);
    int ChooseChipTestRow(const T2HeadRow** row);
    int IsControllerReady();
    int WaitForFpgaReady(bool pulseHead);
    int WaitReadyPid32C0();
    bool DeviceGone();
    int QualifiesPid31E0();
    void SetOpenError(const wchar_t* format, ...);
    void FreeBuffers();
    void CloseHandles();
    // Trigger mode per product id; the mode to keep, or -2 to report failure.
    int ApplyTriggerMode(int mode);
    int SelectBitMode16(int mode);
    int FrameMemoryBitMode(int mode);
    int SetBitModeThenAlloc(int mode);
    int StopForWindowChange();

    // Capture steps.
    void EnsureFrameEvent();
    void WaitForThreadEnd(bool abort);
    int ProgramImageSize(int width, int height);
    void ProgramImageOffsets(int width, int height);
    bool NeedsPipeResetOnRecovery() const;
    // After a failed transfer of a streaming camera: true to try again, false to give up.
    bool RecoverStreaming(int* failures, bool frameFailed);
    // Pauses up to the time given, ending early when a stop clears the run flag.
    void PauseWhileRunning(DWORD milliseconds);
    // ReadFrame, failing a frame whose header announced another size than the frame size.
    bool ReadWholeFrame(FrameHeaderRecord* record, DWORD timeoutMs);
    void StoreHeaderWords(const FrameHeaderRecord& record, int slot);
    void PublishFrame(const FrameHeaderRecord* record, bool storeRate);
    // The capture loops' set-up: the record over the frame buffer and the error cleared; false
    // (capture ended) without a controller or a frame buffer.
    bool BeginCaptureLoop(FrameHeaderRecord& record);
    // The capture loops' step after a whole frame: failures and error cleared, the frame
    // published. True when the capture mode ends the loop with it: one frame, or (with
    // `countedEnds`) a counted frame, which is counted.
    bool FinishFrame(int& failures, const FrameHeaderRecord* record, bool storeRate, int mode, bool countedEnds);
    void EndCapture();
    // The capture thread's last steps, between setting the thread-end event and clearing the run
    // flag: a stop may see either. Tests hold the thread here.
    virtual void OnThreadEndSignalled() {}
    void FailCapture();
    bool WaitTriggerCount();
    bool WaitFirstCount33E0();
    int CaptureOnce32D0();
    void CopyRows(uint8_t* destination, const uint8_t* slot, bool reverseRows, bool mirror) const;
    static void MirrorRow(uint8_t* target, const uint8_t* source, int pixels, int pixelBytes);
    void CopyRows31E0(uint8_t* destination, const uint8_t* slot) const;
    int RowBytes() const;
    // The slot of the newest frame when the write index reads `written`.
    int NewestSlot(int written) const;
    // CopyFrame's copy and outputs of one given slot (the capacity already checked).
    void CopySlot(int slot, void* destination, int* counter, int* word28, int* word32, int* word40,
                  int* word44, int bottomUp) const;

    // The record of the adapter, in the order of the camera's own.
    CPirelda* m_pController = nullptr;
    uint8_t m_DeviceInfo[kDeviceInfoBytes] = {};
    uint8_t* m_pFrameBuffer = nullptr;
    int m_nFrameBufferSize = 0;
    std::atomic<int> m_nCaptureMode{0};
    int m_nProductId = kNoProductId;
    int m_nBitMode = 0;
    std::atomic<int> m_nTriggerMode{-1};  // read by the capture thread
    uint8_t* m_pRing[kMaxRingSize] = {};
    uint64_t m_nRingHeaderQword[kMaxRingSize] = {};
    int32_t m_nRingHeaderByte[kMaxRingSize] = {};
    int32_t m_nRingCounter[kMaxRingSize] = {};
    int32_t m_nRingWord28[kMaxRingSize] = {};
    int32_t m_nRingWord32[kMaxRingSize] = {};
    int32_t m_nRingWord40[kMaxRingSize] = {};
    int32_t m_nRingWord44[kMaxRingSize] = {};
    int m_nRingSize = kDefaultRingSize;
    std::atomic<int> m_nWriteIndex{0};
    std::atomic<int> m_nReadIndex{kDefaultRingSize - 1};
    // Frames published and the count the last fetch saw: the ring indices alone cannot tell no new
    // frame from a whole ring of them (the write index comes back to the read index).
    std::atomic<uint32_t> m_nFramesPublished{0};
    std::atomic<uint32_t> m_nFramesFetched{0};
    int m_nFrameSize = 0;
    std::atomic<int> m_bCaptureError{0};
    HANDLE m_hFrameEvent = nullptr;
    dv::FrameSignal m_frameSignal;  // set with the frame event, and at every end of the thread
    int m_bBuffersDirty = 1;
    CSensorBase* m_pSensor = nullptr;
    std::atomic<int> m_nLastCounter{0};
    int m_nDeviceIndex = 0;
    std::atomic<int> m_nTimeout{kDefaultFrameTimeoutMs};
    std::atomic<int> m_nCountedFrames{0};
    std::atomic<int> m_bFirstFrame{1};
    std::atomic<int> m_bShutterPending{0};
    std::atomic<int> m_nPendingShutter{0};
    HANDLE m_hThread = nullptr;
    std::atomic<int> m_bRunning{0};
    HANDLE m_hThreadEnd = nullptr;

    std::atomic<int> m_bFrameEventLive{0};  // the frame event belongs to a started capture
    CFrameRateCounter m_RateCounter;          // the capture thread's
    int m_nRowBytes = 0;

    wchar_t m_szOpenError[160] = {};
    wchar_t m_szCaptureError[160] = {};
};

// The concrete T2 adapter the factory creates; it differs from the base only in its destructor.
class CTavrelUSB3T2SimpleSdk : public CTavrelU3T2Base {
public:
    CTavrelUSB3T2SimpleSdk();
    ~CTavrelUSB3T2SimpleSdk() override;
};
