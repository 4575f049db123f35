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
// Until the driver transport exists, opening a device fails as with no device attached: the probe
// finds no device file, a selection answers 10 (22 for a device number above 8), streaming and
// register operations fail.
#pragma once
#include <atomic>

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
    virtual int GetDeviceNumber() { return m_nDeviceNumber; }
    virtual int GetMaxDeviceCount() { return kMaxDeviceCount; }
    const char* GetDriverBaseName() const { return m_szDriverBaseName; }

    // Streaming and single frames.
    virtual int StartCapture();
    virtual int StopCapture();
    virtual int GetFrameStatus();  // 1 error, 0 stopped, 2 nothing new, 3 new frame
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
    std::atomic<float> m_fFrameRate{0.0f};   // written every second by the capture thread
    std::atomic<int> m_nLineTagOffset{0};     // written by the camera record
    int m_nBufferCount = 0;                   // ring slots

    // Sensor control of the per-model classes (answers of a camera without the feature here).
    virtual int SetAutoGain(int on);
    virtual int SetCaptureWindow(int x, int y, int width, int height, int mode);
    virtual int SetExposure(int value);
    virtual int GetExposure();
    virtual int SetGain(int value);
    virtual int GetGain();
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
    virtual int ReadTimingRegister(int address, int* value);
    virtual int WriteTimingRegister(int address, int value);
    virtual int ReadFpgaRegister(int reg, int* value);
    virtual int WriteFpgaRegister(int reg, int value);
    virtual int ReadUserData(int index, unsigned char* value);
    virtual int ReadEepromByte(int address, unsigned char* value);
    virtual int ReadI2c(int device, int addressWidth, int address, int length, unsigned char* out);

    // Video decoder of the converters (types 101, 102).
    virtual int SetBrightness(int value);
    virtual int SetContrast(int value);
    virtual int SetHue(int value);
    virtual int SetSaturation(int value);

protected:
    // The per-model constructor's steps: driver base name from the model table, device probe,
    // and (for most models) selection of device 0.
    void InitModel(int type, bool selectFirstDevice = true);
    void ProbeDevices();
    // The selection answer while no driver transport exists: 22 above 8, else 10.
    int SelectAbsentDevice(int deviceNumber);

    char m_szDriverBaseName[kDriverBaseNameBytes] = {};
    char m_szDevicePath[kDevicePathBytes] = {};
    int m_ProbeFlags[kMaxDeviceCount] = {};
    int m_nDeviceNumber = 0;
    int m_nColorMode = 0;
    int m_nTimeout = 3000;
    int m_bBitMode16 = 0;
    int m_nSyncResult = USB2_OPEN_FAILED;
};
