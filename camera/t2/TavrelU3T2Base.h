// The USB 3.0 T2 camera adapter as the camera record sees it. The record creates a
// CTavrelUSB3T2SimpleSdk, hands it the USB product id of its type code, opens a device and calls
// the operations below; it deletes it through the virtual destructor.
//
// Every operation the camera record calls is virtual, so that the record can be tested with
// recording fakes in place of the adapter.
//
// Until the FX3 controller, the device table and the sensor heads exist, the adapter behaves as
// on a machine with no T2 camera: no controller, no device present, opening fails with -1, and
// every forwarding operation answers its fixed default.
#pragma once
#include <windows.h>
#include <atomic>

class CTavrelU3T2Base {
public:
    static constexpr int kNoProductId = -1;
    static constexpr int kMaxDeviceCount = 32;  // capacity of the shared device table
    static constexpr int kDefaultRingSize = 4;
    static constexpr int kDefaultFrameTimeoutMs = 5000;

    CTavrelU3T2Base();
    virtual ~CTavrelU3T2Base();
    CTavrelU3T2Base(const CTavrelU3T2Base&) = delete;
    CTavrelU3T2Base& operator=(const CTavrelU3T2Base&) = delete;

    // Device list, open and close.
    // Makes the FX3 controller for the interface GUID (the built-in one when null); 1 when made.
    virtual int CreateController(const GUID* interfaceGuid, void* reserved);
    // Counts the devices of a product id in the shared device table that can be opened.
    virtual int GetDeviceCount(int productId);
    // Stores the id that selects the sensor head at open time and sizes the frame ring.
    virtual void SetProductId(int productId);
    int GetProductId() const { return m_nProductId; }
    int GetRingSize() const { return m_nRingSize; }
    // Stops capture with the abort flag, then opens instance index of the stored id: 0 / -1.
    virtual int SelectDevice(int index);
    virtual int IsDevicePresent(int index);
    virtual int GetDeviceIndex();
    virtual int GetMaxDeviceCount() { return kMaxDeviceCount; }
    virtual int Halt() { return 0; }

    // Capture and frames.
    virtual int StartCapture(int mode);  // 0 continuous, 1 one frame, 2 counted, 3 header only
    virtual int StopCapture(int abort);
    virtual int WaitFrame(int milliseconds);  // 1 error, 2 time-out or nothing newer, 3 newer frame
    virtual int FetchFrame(void* buffer, int arg1, int arg2, int arg3, int flag);
    virtual void SetTimeout(int milliseconds);
    virtual void ResyncSensor();
    std::atomic<float> m_fFrameRate{0.0f};  // frames per second, refreshed every second

    // Geometry, mirror, clock, depth, trigger.
    virtual int SetCaptureWindow(int x, int y, int width, int height, int binning);
    virtual int GetMaxWidth();
    virtual int GetMaxHeight();
    virtual int SetMirrorH(int on);
    virtual int SetMirrorV(int on);
    virtual int GetMirrorVDefault();
    virtual int SetClockMode(int selection);
    virtual int GetClockMode(int* selection);
    virtual int SetBitMode16(int on);
    virtual int SetTriggerMode(int on, void* context);

    // Exposure and gains.
    virtual int SetShutterTime(int tenthsOfMs);
    virtual int GetShutterTime();
    virtual int GetShutterTimeMax();
    virtual int GetShutterTimeMin();
    virtual int GetShutterTimeDefault();
    virtual int IsExposureExSupported();
    virtual int SetExposureEx(double seconds);
    virtual int SetGain(unsigned short value);
    virtual int GetGain();
    virtual int GetGainMax();
    virtual int GetGainMin();
    virtual int GetGainDefault();
    virtual int SetColorGainG1(int value);
    virtual int SetColorGainR(int value);
    virtual int SetColorGainB(int value);
    virtual int SetColorGainG2(int value);
    virtual int GetColorGainG1();
    virtual int GetColorGainR();
    virtual int GetColorGainB();
    virtual int GetColorGainG2();
    virtual int GetColorGainMax();
    virtual int GetColorGainMin();
    virtual int GetColorGainDefault();

    // Registers, EEPROM, defect correction, temperature.
    virtual unsigned short ReadSensorRegister(int device, unsigned short address, int* ok);
    virtual int WriteSensorRegister(int device, unsigned short address, unsigned short value);
    virtual unsigned short ReadFpgaRegister(unsigned char reg, int* ok);
    virtual int WriteFpgaRegister(unsigned char reg, unsigned short value);
    virtual int ReadEeprom(int address, unsigned char* value);
    virtual int SetDefectCorrectionLevel(unsigned level);
    virtual int IsDefectCorrectionLevelSupported();
    virtual int GetDefectCorrectionLevel();
    virtual int HasFpgaTemperature();
    virtual int GetFpgaTemperature(double* celsius);

    // STANDIN: what the image settings ask of the head, answering as without a head until the
    // heads exist (camera/t2/TavrelU3T2Features.cpp).
    virtual int IsColorSupported();
    virtual int HasShortExposureMode();
    virtual int IsBlackLevelSupported();
    virtual int IsPgaGainSupported();
    virtual int IsDefectCorrectionSupported();
    virtual int GetMirrorHDefault();
    virtual int GetChannelGainDefault();
    virtual int GetChannelOffsetDefault();
    virtual int GetExposureExDefault(double* seconds);  // success

protected:
    int m_nProductId = kNoProductId;
    int m_nRingSize = kDefaultRingSize;
    int m_nFrameTimeoutMs = kDefaultFrameTimeoutMs;
    int m_nDeviceIndex = 0;
};

// The concrete T2 adapter the factory creates; it differs from the base only in its destructor.
class CTavrelUSB3T2SimpleSdk : public CTavrelU3T2Base {
public:
    CTavrelUSB3T2SimpleSdk();
    ~CTavrelUSB3T2SimpleSdk() override;
};
