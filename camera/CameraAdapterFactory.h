// How the camera record makes its adapter objects: one creator per family. The program uses the
// default creators (the adapter class of each type code); tests put recording fakes in their
// place with ScopedCameraAdapterFactory. A creator returns null when the allocation fails.
#pragma once

class CCapture;
class CQVMSdkLib;
class CTavrelUSB3Lib;
class CTavrelU3T2Base;
struct DiskModelCalls;

struct CameraAdapterFactory {
    CCapture* (*newCapture)();                              // code 1
    CTavrelUSB3Lib* (*newUsb3Camera)(int type);             // codes 2..17: CModel02Sdk..CModel17Sdk
    CTavrelU3T2Base* (*newT2Camera)();                      // codes 18..43: CTavrelUSB3T2SimpleSdk
    CQVMSdkLib* (*newUsb2Camera)(int type);                 // codes 44..99 and 100 (CTavrelDummy)
    CQVMSdkLib* (*newConverter)(int type, int ringCount);   // codes 101, 102
    // Codes 2..17: the per-model methods of the type (camera/usb2/disk/DiskModelCalls.h); null:
    // none, and the record's calls of them answer 0.
    const DiskModelCalls* (*usb3Calls)(int type);
};

const CameraAdapterFactory& DefaultCameraAdapterFactory();
const CameraAdapterFactory& CurrentCameraAdapterFactory();
// The per-model methods of a disk-class code under the current factory, or null.
const DiskModelCalls* CurrentDiskModelCalls(int type);

// Puts a factory in place for the lifetime of the object, then restores the previous one.
class ScopedCameraAdapterFactory {
public:
    explicit ScopedCameraAdapterFactory(const CameraAdapterFactory& factory);
    ~ScopedCameraAdapterFactory();
    ScopedCameraAdapterFactory(const ScopedCameraAdapterFactory&) = delete;
    ScopedCameraAdapterFactory& operator=(const ScopedCameraAdapterFactory&) = delete;

private:
    const CameraAdapterFactory* m_pPrevious;
};
