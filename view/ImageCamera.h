// The camera as the image window drives it: every camera call of the capture start, the stop and
// the pipeline threads goes through this interface. The program's implementation forwards to the
// camera record of the window's camera index and, for the few calls the record does not carry,
// to the record's adapter (ImageCameraUnit.h); tests put a recording fake in its place.
//
// Results follow the camera record: 0 success / non-zero failure for SelectDevice and
// SetOutputSize, 1/0 for the queries, the reads answer non-zero on success with the value in the
// out argument.
#pragma once
#include <windows.h>

#include <cstddef>

struct ISampleGrabberCB;

// The frames a camera delivers at its present window: what GetImage and GetSnapshot copy into the
// caller's buffer, rows packed. All 0 where the camera does not tell.
struct ImageFrameGeometry {
    int width = 0;
    int height = 0;
    int bytesPerSample = 0;
    bool Known() const { return width > 0 && height > 0 && bytesPerSample > 0; }
    size_t Bytes() const {
        return Known() ? static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerSample) : 0;
    }
};

class IImageCamera {
public:
    virtual ~IImageCamera() = default;

    // Device.
    virtual int IsDeviceAvailable(int index) = 0;
    // Whether the device is present now (asked of the driver again where the family can).
    virtual int ProbeDevice(int index) { return IsDeviceAvailable(index); }
    virtual int GetDeviceIndex() = 0;
    virtual int SelectDevice(int index, int format) = 0;

    // Streaming, frames and trigger.
    virtual int StartCapture() = 0;
    virtual int StopCapture() = 0;
    virtual int GetFrameStatus() = 0;  // 1 stopped or failed, 2 nothing new, 3 new frame
    // Waits at most boundMs until the camera signals that a frame came or it ended (the frame
    // status then tells), or ReleaseFrameWait is called; false at once from a camera that cannot
    // signal, whose caller polls.
    virtual bool WaitFrameSignal(DWORD /*boundMs*/) { return false; }
    virtual void ReleaseFrameWait() {}
    virtual int GetImage(void* buffer, int arg1, int arg2, int raw) = 0;
    virtual int GetSnapshot(void* buffer, int arg1, int arg2, int raw) = 0;
    virtual int SetTriggerMode(int on, void* context) = 0;
    virtual int WaitTriggerFrame() = 0;  // 0 frame ready, 21 time-out, 1 error
    virtual int RearmTrigger() = 0;
    virtual void SetTimeout(int milliseconds) = 0;
    virtual double GetFrameRate() = 0;

    // Format and geometry.
    virtual int GetColorType() = 0;  // 1 monochrome, 2 colour, -1 not told
    virtual int SetColorMode(int colour) = 0;
    virtual int IsMonochromeVariant() = 0;
    virtual int ReadUserBytes(unsigned char* buffer, int count, int* form) = 0;
    virtual int GetMaxWidth() = 0;
    virtual int GetMaxHeight() = 0;
    virtual int SetBitMode16(int on) = 0;
    virtual int HasClockSelect() = 0;
    virtual int GetClock() = 0;
    virtual int SetClock(int selection) = 0;
    virtual int CanSetOutputSize() = 0;
    virtual int SetOutputSize(int x, int y, int width, int height, int binning, int unused, const GUID& subType) = 0;
    virtual int GetSubSampleCount() = 0;
    virtual int GetBinningStepCount() = 0;  // T2 binning steps; 0 when the adapter has none
    // The geometry the camera delivers now, which a refused window change leaves as it was.
    virtual ImageFrameGeometry GetFrameGeometry() { return {}; }

    // Picture settings.
    virtual int SetMirrorV(int on) = 0;
    virtual int SetMirrorH(int on) = 0;
    virtual int SetGain(int gain) = 0;
    virtual int SetColorGainG1(int value) = 0;
    virtual int SetColorGainR(int value) = 0;
    virtual int SetColorGainB(int value) = 0;
    virtual int SetColorGainG2(int value) = 0;
    virtual int SetExposure(int exposure) = 0;
    virtual int GetExposure() = 0;
    virtual int IsExposureExSupported() = 0;
    virtual int SetExposureEx(double seconds) = 0;
    virtual double GetExposureEx() = 0;
    virtual int SetChannelGain(int channel, int value) = 0;    // T2 CCD taps 1..4
    virtual int SetChannelOffset(int channel, int value) = 0;
    virtual int SetLineTagOffset(int offset) = 0;

    // Registers and temperature.
    virtual int ReadRegister(int address, int* value) = 0;
    virtual int WriteRegister(int address, int value) = 0;
    virtual int ReadFpgaRegister(int reg, int* value) = 0;
    virtual int WriteFpgaRegister(int reg, int value) = 0;
    virtual int HasFpgaTemperature() = 0;
    // The FPGA temperature in degrees Celsius: 1 when read.
    virtual int GetFpgaTemperature(double* /*celsius*/) { return 0; }

    // Calls of single families: the video converter's format and pixel shape (type 101), the
    // sensor restart of type 54, and the DirectShow renderer's clipping window, buffer callback
    // and destination rectangle (type 1).
    virtual int SetVideoFormat(int format625) = 0;
    virtual int SetSquarePixel(int on) = 0;
    virtual int RestartSensor() = 0;
    virtual int SetDirectShowClient(HWND clipWindow, ISampleGrabberCB* callback, const RECT& destination) = 0;
};
