// The analogue video converter adapters: CZorvikSdk (type 101) programs the video decoder,
// CZorvikBoreSdk (type 102) is the variant whose decoder settings are fixed. Both take the number
// of frame-ring slots at construction and the video standard (0..7) at selection.
#pragma once
#include "camera/usb2/QVMSdkLib.h"

class CZorvikSdk : public CQVMSdkLib {
public:
    explicit CZorvikSdk(int ringCount);
    ~CZorvikSdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int GetRingCount() const { return m_nRingCount; }

protected:
    int m_nRingCount;
    int m_nVideoStandard = 0;
};

class CZorvikBoreSdk : public CQVMSdkLib {
public:
    explicit CZorvikBoreSdk(int ringCount);
    ~CZorvikBoreSdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int GetRingCount() const { return m_nRingCount; }
    // The decoder settings are fixed: these do nothing and answer 1.
    int SetBrightness(int value) override;
    int SetContrast(int value) override;
    int SetHue(int value) override;
    int SetSaturation(int value) override;

protected:
    int m_nRingCount;
    int m_nVideoStandard = 0;
};
