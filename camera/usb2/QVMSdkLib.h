// Base of every USB 2.0 camera adapter: the first-line models (types 67..99), the Nox line
// (CQVMSdkLibNox, 44..66), the video converters (101, 102) and the no-camera adapter (100).
//
// Every operation the camera record calls is virtual, so that the record can be tested with
// recording fakes in place of the adapter; a model class overrides the operations its camera has
// and the rest answer as a camera without the feature. Where one routine body serves several
// models, the class of each of those codes overrides the operation with that shared body, so the
// record simply calls the operation on whatever adapter it holds. Adapters are deleted through the
// virtual destructor.
//
// The base owns one camera's driver device path, its frame geometry, transfer buffer and frame
// ring, and its capture thread (camera/usb2/Usb2Transport.h). Every command opens the driver
// device, makes its exchange and closes it again; only the capture thread and the synchronous
// frame read hold a handle longer. The ring takes no lock: the thread never refills the slot next
// to the read index, and indices and flags are atomic.
//
// Models whose selection is not built yet answer a selection with 10 after the base steps.
#pragma once
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "camera/usb2/Usb2FrameConvert.h"
#include "camera/usb2/Usb2Transport.h"

// Result codes of the USB 2.0 adapters.
enum Usb2Result : int {
    USB2_OK = 0,
    USB2_BAD_WINDOW = 1,
    USB2_BAD_WIDTH = 3,
    USB2_BAD_LINES = 4,
    USB2_BAD_RECT = 5,
    USB2_NO_MEMORY = 7,
    USB2_OPEN_FAILED = 10,
    USB2_PACKET_FAILED = 12,
    USB2_NO_BUFFER = 14,
    USB2_TRANSFER_FAILED = 19,
    USB2_RUNNING = 21,
    USB2_BAD_DEVICE_NUMBER = 22,
};

class CQVMSdkLib {
public:
    static constexpr int kMaxDeviceCount = 8;     // device numbers 0..7 per driver
    static constexpr int kMaxDeviceNumber = 8;    // highest number a path may be built for
    static constexpr int kDriverBaseNameBytes = 64;
    static constexpr int kDevicePathBytes = 128;

    CQVMSdkLib();
    virtual ~CQVMSdkLib();
    CQVMSdkLib(const CQVMSdkLib&) = delete;
    CQVMSdkLib& operator=(const CQVMSdkLib&) = delete;

    // Device probe and selection.
    // The model's own selection: opens device deviceNumber, initialises the sensor on first use and
    // sets the default window. videoStandard (0..7) is read by the video converters only.
    virtual int SelectDevice(int deviceNumber, int videoStandard = 0);
    virtual int IsDeviceAvailable(int deviceNumber);  // the probe flag; 0 outside 0..7
    // Probes one device number again (its device file opens now) and keeps the answer as its probe
    // flag: 1 present. The selected device stays selected. 0 outside 0..7.
    int ProbeDevice(int deviceNumber);
    virtual int GetDeviceNumber() { return m_nDeviceNumber; }
    virtual int GetMaxDeviceCount() { return kMaxDeviceCount; }
    const char* GetDriverBaseName() const { return m_szDriverBaseName; }

    // Streaming and single frames.
    virtual int StartCapture();
    virtual int StopCapture();
    virtual int GetFrameStatus();  // 1 error, 0 stopped, 2 nothing new, 3 new frame
    // Waits until the capture thread published a frame or ended since the last wait, or
    // ReleaseFrameWait was called, at most boundMs; true when woken. The frame status then tells.
    bool WaitFrameSignal(DWORD boundMs);
    void ReleaseFrameWait();
    virtual int GetImage(void* buffer, int colour, int measure, int raw);
    virtual int GetLastImage(void* buffer, int colour, int measure, int raw);
    virtual int ReadFrameSync();
    virtual int GetCaptureResult();
    virtual int SendStartCommand();
    virtual int SendInitCommand();
    virtual void SetTimeout(int milliseconds);
    virtual int SetBitMode16(int on);
    virtual int SetColorMode(int mode);
    virtual int GetColorMode() { return m_nColorMode; }
    std::atomic<int> m_nLineTagOffset{0};     // written by the camera record
    int m_nBufferCount = 0;                   // ring slots

    // Base steps of every per-model selection.
    void ResetGeometry();
    int SetDevicePath(int deviceNumber);  // 22 above 8
    int OpenDevice(int deviceNumber);     // reset, path, 8-bit transfers; 0 or 22
    const char* GetDevicePath() const { return m_szDevicePath; }
    int SendFrameSize();

    // Frame buffers: 0, or 1 (ring below 2), 3 (width), 4 (lines), 7 (memory), 21 (streaming).
    int AllocFrameBuffers(int lineLength, int lineOffset, int pictureWidth, int frameLines,
                          int startLine, int lines, int ringCount);
    void FreeFrameBuffers();
    // The sizes a layout gives its buffers.
    struct RingShape {
        int ringCount, slotSize, rgbSize;
    };
    // Clears the buffers in place when a new layout gives them the sizes they have; false (nothing
    // done) when it does not or there are none.
    bool ClearSameFrameBuffers(const RingShape& before, const RingShape& now);
    int CheckRect(int left, int top, int right, int bottom) const;
    int GetBayerPhase() const;
    void CloseStreamHandle();

    // The frame at the read index into the caller's buffer, then the read index one on. A scan
    // mode other than 1 or 3 copies nothing and still moves the index (result 0); a frame it
    // cannot convert (a picture outside the frame) fails and leaves the index.
    virtual int ConvertFrame(unsigned char* frame, void* buffer, int colour, int measure, int raw);

    // Frame conversions (camera/usb2/Usb2FrameConvert.cpp). The two-tap unfold is applied to a
    // copy, never to the slot itself, so a frame read twice is unfolded once.
    virtual int ConvertPixel(int word);  // the sample value of one 16-bit word
    virtual Usb2SampleLayout GetSampleLayout() const { return Usb2SampleLayout::Plain; }
    virtual int CopyRawFrame(void* destination, const unsigned char* frame);
    // Rows of the raw picture a copy delivers (a model may drop lines of its frames).
    virtual int GetDeliveredLines() const { return m_nPictureLines; }
    // The interlaced conversions (scan mode 3); a model with a frame format of its own
    // replaces them.
    virtual int DeinterlaceRaw(void* destination, const unsigned char* frame);
    int DeinterlaceToRgb(void* destination, const unsigned char* frame, int colour, int measure,
                         int left, int top, int right, int bottom);
    virtual int DeinterlaceFullToRgb(void* destination, const unsigned char* frame, int colour,
                                     int measure);
    int ConvertToRgb(void* destination, const unsigned char* frame, int colour, int measure);
    int ConvertRectToRgb(void* destination, const unsigned char* frame, int colour, int measure,
                         int left, int top, int right, int bottom);
    int UnfoldTwoTapLines(unsigned char* frame);  // in place, on a frame the caller owns
    int GetLineChecksumOk() const { return m_bLineChecksumOk; }
    const std::vector<unsigned short>& GetLineTags() const { return m_LineTags; }
    double GetWhiteBalanceGain(int channel) const { return m_dWbGain[channel % 3]; }

    // State for the camera record and tests.
    float GetFrameRate() const { return m_Capture.framesPerSecond.load(); }
    int GetTransferBytes() const { return m_nTransferBytes; }
    int GetSlotSize() const { return m_nSlotSize; }
    int GetFrameBytes() const { return m_nFrameBytes; }
    int GetUsedBytes() const { return m_nUsedBytes; }
    int GetPictureWidth() const { return m_nPictureWidth; }
    int GetPictureLines() const { return m_nPictureLines; }
    int GetLastRunTime() const { return m_nLastRunTime; }
    int GetTimeout() const { return m_nTimeout; }
    int GetBitMode16() const { return m_bBitMode16; }
    const unsigned char* GetRingSlot(int index) const;
    const unsigned char* GetTransferBuffer() const { return m_pTransferBuffer; }
    const CaptureThreadBlock& GetCaptureBlock() const { return m_Capture; }

    // Sensor control of the per-model classes (answers of a camera without the feature here).
    virtual int SetAutoGain(int on);
    virtual int SetCaptureWindow(int x, int y, int width, int height, int mode);
    virtual int SetExposure(int value);
    virtual int GetExposure();
    virtual int SetGain(int value);
    virtual int GetGain();
    // The setters of the models whose routine takes a second argument (types 80, 83, 84), and the
    // defaults that a model reads from the camera or its stored settings (types 69, 74, 94).
    virtual int SetExposureWithArg(int value, int arg) { (void)value, (void)arg; return 0; }
    virtual int SetGainWithArg(int value, int arg) { (void)value, (void)arg; return 0; }
    virtual int GetDefaultExposure() { return 0; }
    virtual int GetDefaultGain() { return 0; }
    virtual int SetColorGain(int colourRegister, int value);
    virtual int ReadColorGain(int colourRegister, int* value);
    virtual int GetColorGainMin(int colourRegister, int* value);
    virtual int GetColorGainMax(int colourRegister, int* value);
    virtual int GetDefaultColorGain(int colourRegister, int* value);
    virtual int SetMirrorH(int on);
    virtual int SetMirrorV(int on);
    virtual int SetTriggerMode(int on, int option);
    virtual int SetClock(int selection);
    virtual int GetClock(unsigned char* selection);
    virtual int ApplyClock();
    virtual int ResyncSensor();

    // Registers, camera memory. Reads answer 1 on success with the value in the out argument.
    virtual int ReadRegister(int address, int* value);      // 8-bit address, 16-bit value
    virtual int WriteRegister(int address, int value);
    virtual int ReadRegister16(int address, int* value);    // 16-bit address
    virtual int WriteRegister16(int address, int value);
    // Timing generator of the CCD cameras of both lines: 10-bit addresses, 6 data bits below 256,
    // 16 bits for 256..383, 22 bits from 384; 192..255 and addresses above 1023 are refused.
    // Reads answer the value last written with success (unmasked), never asking the camera.
    virtual int ReadTimingRegister(int address, int* value);
    virtual int WriteTimingRegister(int address, int value);
    virtual int ReadFpgaRegister(int reg, int* value);
    virtual int WriteFpgaRegister(int reg, int value);
    virtual int ReadUserData(int index, unsigned char* value);
    virtual int ReadEepromByte(int address, unsigned char* value);
    // User store and EEPROM (camera/usb2/QVMSdkLibRegisters.cpp): 1 success, 0 failure.
    virtual int WriteUserData(int address, int value);
    virtual int ReadUserByte(int index, unsigned char* value);   // user store 8 + index, 0..7
    virtual int WriteUserByte(int index, int value);
    virtual int WriteEepromByte(int address, int value);         // from 0x1800
    virtual int ReadI2c(int device, int addressWidth, int address, int length, unsigned char* out);

    // Video decoder of the converters (types 101, 102).
    virtual int SetBrightness(int value);
    virtual int SetContrast(int value);
    virtual int SetHue(int value);
    virtual int SetSaturation(int value);
    // Video format and sampling the image window sets before it selects a converter.
    virtual int SetVideoFormat(int format);
    virtual int SetSquarePixel(int mode);

protected:
    // The per-model constructor's steps: driver base name from the model table, device probe,
    // and (for most models) selection of device 0.
    void InitModel(int type, bool selectFirstDevice = true);
    void ProbeDevices();
    // The selection of a model whose sensor set-up is not built yet: the base steps, then 10
    // (22 above 8).
    int SelectAbsentDevice(int deviceNumber);
    // Whether the driver device of the selected number opens now (it is closed again).
    bool DeviceOpens() const;
    // One command packet on a handle of its own: 1 when the device opened and took it.
    int SendCommand(const DriverPacket& packet);
    // A read exchange on a handle of its own, under the reply lock: the second reply in
    // `reply`; 1 on success.
    int ExchangeCommand(const DriverPacket& request, DriverPacket& reply);
    // The geometry of the frames of the current window.
    Usb2FrameGeometry FrameGeometry() const;
    // The conversion of a frame by scan mode and raw flag (no index step).
    int ConvertFrameData(const unsigned char* frame, void* buffer, int colour, int measure,
                         int raw);
    // Closes the handles of a capture thread that has ended; its end code.
    int CollectCaptureThread();
    bool CaptureThreadAlive() const;

    int m_bBitMode16 = 0;
    int m_nWindowX = 0, m_nWindowY = 0, m_nWindowWidth = 0, m_nWindowHeight = 0;
    int m_nLineLength = 1339;
    int m_nLineOffset = 50;
    int m_nPictureWidth = 1280;
    int m_nFrameLines = 1040;
    int m_nFirstLine = 10;
    int m_nPictureLines = 1028;
    int m_nFieldTotal = 0, m_nFieldStart = 0, m_nFieldLines = 0;
    int m_nFrameBytes = 0;
    int m_nTransferBytes = 0;
    int m_nUsedBytes = 0;
    unsigned char* m_pTransferBuffer = nullptr;  // 2 x transfer bytes
    int m_nRgbSize = 0;
    unsigned char* m_pRgbBuffer = nullptr;
    int m_nLastRunTime = 0;
    int m_nTimeout = 3000;
    int m_bInterlace = 0;
    double m_dWbGain[3] = {1.0, 1.0, 1.0};  // red, green, blue
    int m_nSlotSize = 0;
    int m_nBayerStart = 0;
    int m_nScanMode = 1;  // 1 progressive, 3 interlaced
    char m_szDriverBaseName[kDriverBaseNameBytes] = {};
    HANDLE m_hStream = nullptr;  // kept open by the synchronous frame read
    std::mutex m_StreamLock;     // the closing of the stream handle
    std::mutex m_EepromLock;     // each EEPROM and user-byte exchange
    // Every send-and-reply pair of the adapter, on any of its handles: the replies come back on
    // the device's one reply pipe, so a read on the capture thread (type 54's frame status)
    // and a read on the UI thread would each take a reply of the other's.
    std::mutex m_ReplyLock;
    int m_nColorMode = 0;
    int m_nSkipMode = 0;
    int m_nSensorWindow[4] = {};
    int m_bMirrorH = 0, m_bMirrorV = 0;
    int m_ProbeFlags[kMaxDeviceCount] = {};
    int m_nDeviceNumber = 0;
    int m_nTriggerMode = 0;
    dv::FrameSignal m_FrameSignal;  // the capture thread's frames and end, for WaitFrameSignal
    CaptureThreadBlock m_Capture;
    HANDLE m_hCaptureThread = nullptr;
    int m_nSyncResult = 0;
    int m_bSecondPair = 0;      // image reads of the capture thread with 0x2220A9
    int m_bSyncSecondPair = 0;  // the synchronous frame read with 0x2220A9
    std::vector<RingSlot> m_Ring;
    char m_szDevicePath[kDevicePathBytes] = {};
    std::vector<unsigned short> m_LineTags;  // one entry per picture line
    int m_bLineChecksumOk = 0;
    int m_bTwoTap = 0;
    // The last frame the status reported (write index and frame count), so it reports it once.
    int m_nReportedWrite = -1;
    int m_nReportedFrames = -1;
    // The value last written with success to each timing register; 0 until then.
    static constexpr int kTimingRegisters = 1024;
    std::array<int32_t, kTimingRegisters> m_aTimingShadow{};

public:
    // Written every second by the capture thread; read without a lock.
    std::atomic<float>& m_fFrameRate = m_Capture.framesPerSecond;
};
