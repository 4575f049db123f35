// The camera devices connected to the machine, one entry each, in the order the four sources are
// searched: disk-class USB 3.0 cameras, USB 2.0 driver devices, DirectShow video inputs, T2
// cameras of the FX3 controller scan. Every source goes through its device seam.
#pragma once
#include <vector>

#include "camera/CameraDeviceInfo.h"

constexpr int kProbedDevices = 8;        // USB 2.0 device files "\\.\<base>-0" .. "-7"
constexpr int kDirectShowSlots = 8;      // video input devices looked at
constexpr int kDirectShowNameChars = 128;
constexpr int kT2InfoTries = 10;         // boot and read of a T2 device's information block
constexpr unsigned kT2InfoPauseMs = 300; // after each failed try

class CCameraDeviceList {
public:
    CCameraDeviceList();
    virtual ~CCameraDeviceList() = default;

    // Empties the list, searches the four sources and returns the number of entries.
    int Enumerate();
    // Appends {kind, type, number, name}; a DirectShow entry takes type 1 and `type` as number.
    int AddDevice(int kind, int type, const wchar_t* name, int number);
    // USB 2.0 (256): one entry per device file of the row found by ProbeDriverDevices.
    // DirectShow (512): one entry with `row` as its position.
    int AddDriverDevices(int kind, int row, const wchar_t* name);
    // Device files 0..7 of a model row's driver base name that open; their numbers go to
    // m_nProbed in ascending order. The number found.
    int ProbeDriverDevices(int row);
    // The "FriendlyName" of the first 8 video input devices by position (empty slots stay
    // empty); 0 when the system has none.
    virtual int GetDirectShowNames(wchar_t (*names)[kDirectShowNameChars]);

    const std::vector<CameraDeviceInfo>& Devices() const { return m_devices; }

    std::vector<CameraDeviceInfo> m_devices;
    int m_nCount = 0;
    int m_nProbed[kProbedDevices] = {};

private:
    void AddDiskCameras();
    void AddUsb2Cameras();
    void AddDirectShowDevices();
    void AddT2Cameras();
};
