// DirectShow video capture device of camera type 1. For now only what the camera record's factory
// and device selection call: device names, the device index and the error history. The capture
// graph comes with the DirectShow device itself; until then no device is ever listed, so the
// camera start finds no DirectShow camera, as on a machine without one.
#pragma once
#include <windows.h>

constexpr int kMaxDirectShowDevices = 10;
constexpr int kDeviceNameChars = 256;

class CCapture {
public:
    CCapture();
    virtual ~CCapture();
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    // Fills names with up to 10 "FriendlyName" entries of the video input devices and returns how
    // many it stored; -1 when the system device enumerator or its video category is missing.
    virtual int EnumDeviceNames(wchar_t (*names)[kDeviceNameChars]);
    // Stores the index of the device to capture from: 1 when accepted (0..9), else 0 with error 5
    // recorded in the error history.
    virtual int SetDeviceIndex(int index);
    virtual int GetDeviceNumber() const { return m_nDeviceNumber; }
    // The capture graph: BuildGraph answers 1 when the graph runs, 0 when not; DestroyGraph 1.
    // No graph exists yet, so a start never runs.
    virtual int BuildGraph() { return 0; }
    virtual int DestroyGraph() { return 1; }
    // The wanted frame format of the next graph: a width or height above 0, a frame time above 0
    // and a subtype other than GUID_NULL replace the stored ones. Answers 1.
    virtual int SetFormat(int width, int height, const GUID& subType, long long frameTime) {
        if (width > 0) m_nWidth = width;
        if (height > 0) m_nHeight = height;
        if (frameTime > 0) m_llFrameTime = frameTime;
        if (!IsEqualGUID(subType, GUID_NULL)) m_subType = subType;
        return 1;
    }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    long long GetFrameTime() const { return m_llFrameTime; }
    const GUID& GetSubType() const { return m_subType; }
    int GetLastError() const { return m_nLastError; }

protected:
    void RecordError(int code) { m_nLastError = code; }

private:
    int m_nWidth = 640;
    int m_nHeight = 480;
    long long m_llFrameTime = 333333;  // 100 ns units: 30 frames per second
    GUID m_subType = {};
    int m_nDeviceNumber = 0;
    int m_nLastError = 0;
};
