// Base of the disk-class USB 3.0 camera adapters (types 2..17): the camera presents itself as a
// mass-storage disk and is driven through raw sector reads and writes. CTavrelUSB3CMOSLib (types
// 3..6) and CTavrelUSB3CCDLib (7..11) are intermediate classes with nothing of their own.
//
// Every operation the camera record calls is virtual, so that the record can be tested with
// recording fakes in place of the adapter. Until the disk protocol exists no camera disk is found:
// the device count is 0, selection answers 1 and streaming fails.
#pragma once

class CTavrelUSB3Lib {
public:
    CTavrelUSB3Lib();
    virtual ~CTavrelUSB3Lib();
    CTavrelUSB3Lib(const CTavrelUSB3Lib&) = delete;
    CTavrelUSB3Lib& operator=(const CTavrelUSB3Lib&) = delete;

    // Devices: the camera disks of the model found in the system's disk list.
    virtual int GetDeviceCount();
    virtual int IsValidDevice(int index);  // 1 when 0 <= index < device count
    virtual int GetDeviceIndex();
    virtual int SetDeviceIndex(int index);  // 0 when a drive was opened, 1 otherwise
    virtual int Halt() { return 0; }

    // Streaming, trigger.
    virtual int StartCapture();
    virtual int StopCapture();
    virtual int GetFrameStatus();  // 1 error, 2 no newer frame, 3 newer frame
    virtual int GetImage(void* buffer, int arg1, int arg2, int raw);
    virtual int GetSnapshot(void* buffer, int arg1, int arg2, int raw);
    virtual int RearmTrigger() { return 1; }
    virtual int WaitTriggerFrame() { return 1; }
    virtual int SetTriggerMode(int on);
    virtual int SetBitMode16(int) { return 0; }
    virtual int SetTimeout(int pollCount);  // status-poll count 1..10000
    virtual float GetFrameRate() { return m_fFrameRate; }

    // Geometry, mirror, clock.
    virtual int SetCaptureWindow(int x, int y, int width, int height, int binning);
    int GetBinningMode() const { return m_nBinningMode; }
    virtual int SetMirrorH(int on);
    virtual int SetMirrorV(int on);
    virtual int SetClock(int selection);
    virtual int GetClock(int* selection);

    // Registers and the per-model sensor controls (answers of a camera without the feature here).
    virtual int WriteRegister16(int address, int value);
    virtual int ReadRegister16(int address, int* value);
    virtual int ReadRegister(int address, int* value);
    virtual int WriteRegister(int address, int value);
    virtual int SetExposure(int value);
    virtual int GetExposure();
    virtual int SetGain(int value);
    virtual int GetGain();
    virtual int SetColorGain(int colourRegister, int value);
    virtual int ReadColorGain(int colourRegister, int* value);

protected:
    // The per-model constructor's steps: count the camera disks, open index 0 when one exists.
    void InitModel();

    int m_nDeviceCount = 0;
    int m_nDeviceIndex = 0;
    int m_nBinningMode = 0;
    int m_nPollCount = 1;
    float m_fFrameRate = 0.0f;
};

class CTavrelUSB3CMOSLib : public CTavrelUSB3Lib {};
class CTavrelUSB3CCDLib : public CTavrelUSB3Lib {};
