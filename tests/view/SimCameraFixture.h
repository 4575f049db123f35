// Camera record 0 as a type-67 camera on the simulated USB 2.0 driver, for the image window tests
// that stream: the adapter selects the simulated camera's small 160 x 120 readout, monochrome.
#pragma once
#include "camera/usb2/Usb2SimFixture.h"
#include "tests/view/ImageDlgFixture.h"

class SimType67Test : public usb2test::Usb2SimTest {
protected:
    // The simulated camera and a reset record set up for it; the device is not yet selected.
    CCameraUnit& AddType67Record() {
        AddCamera(0);
        CCameraUnit& unit = theApp.m_Camera[0];
        ResetCameraRecord(unit);
        unit.m_pUsb2Camera = new usb2test::TestAdapter;
        unit.m_Type = 67;
        unit.m_SizeEH = 160;
        unit.m_SizeEV = 120;
        unit.m_Color = 0;
        return unit;
    }
    // The record's adapter released and its settings reset.
    static void ReleaseRecord() {
        CCameraUnit& unit = theApp.m_Camera[0];
        unit.DestroyAdapter();
        ResetCameraRecord(unit);
    }
};
