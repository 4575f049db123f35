// The image window's camera calls over the camera record. Most forward one to one; the reads
// take the record's (value, ok) form into the window's (ok, value) form. Calls the record and
// its adapters do not carry yet answer as a camera without the feature, noted at each.
#include <memory>

#include "camera/CameraUnit.h"
#include "camera/CameraTypes.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/nox/Nox14MpModels.h"
#include "view/ImageDlg.h"

namespace {

class CameraUnitOps final : public IImageCamera {
public:
    explicit CameraUnitOps(CCameraUnit& unit) : u(unit) {}

    int IsDeviceAvailable(int index) override { return u.IsDeviceAvailable(index); }
    int ProbeDevice(int index) override {
        return u.m_pUsb2Camera ? u.m_pUsb2Camera->ProbeDevice(index) : u.IsDeviceAvailable(index);
    }
    int GetDeviceIndex() override { return u.GetDeviceIndex(); }
    int SelectDevice(int index, int format) override { return u.SelectDevice(index, format); }

    int StartCapture() override { return u.StartCapture(); }
    int StopCapture() override { return u.StopCapture(); }
    int GetFrameStatus() override { return u.GetFrameStatus(); }
    bool WaitFrameSignal(DWORD boundMs) override { return u.WaitFrameSignal(boundMs); }
    void ReleaseFrameWait() override { u.ReleaseFrameWait(); }
    int GetImage(void* buffer, int a1, int a2, int raw) override { return u.GetImage(buffer, a1, a2, raw); }
    int GetSnapshot(void* buffer, int a1, int a2, int raw) override { return u.GetSnapshot(buffer, a1, a2, raw); }
    int SetTriggerMode(int on, void* context) override { return u.SetTriggerMode(on, context); }
    int WaitTriggerFrame() override { return u.WaitTriggerFrame(); }
    int RearmTrigger() override { return u.RearmTrigger(); }
    void SetTimeout(int ms) override { u.SetTimeout(ms); }
    double GetFrameRate() override { return u.GetFrameRate(); }

    int GetColorType() override { return u.GetColorType(); }
    int SetColorMode(int colour) override { return u.SetColorMode(colour); }
    int IsMonochromeVariant() override { return u.IsMonochromeVariant(); }
    int ReadUserBytes(unsigned char* buffer, int count, int* form) override {
        return u.ReadUserBytes(buffer, count, form);
    }
    int GetMaxWidth() override { return u.GetMaxWidth(); }
    int GetMaxHeight() override { return u.GetMaxHeight(); }
    int SetBitMode16(int on) override { return u.SetBitMode16(on); }
    int HasClockSelect() override { return u.HasClockSelect(); }
    int GetClock() override { return u.GetClock(); }
    int SetClock(int selection) override { return u.SetClock(selection); }
    int CanSetOutputSize() override { return u.CanSetOutputSize(); }
    int SetOutputSize(int x, int y, int w, int h, int binning, int unused, const GUID& subType) override {
        return u.SetOutputSize(x, y, w, h, binning, unused, subType);
    }
    int GetSubSampleCount() override { return u.GetSubSampleCount(); }
    // The T2 adapter has no binning steps yet.
    int GetBinningStepCount() override { return 0; }
    // The USB 2.0 adapters copy the picture of their frame buffers, rows packed; the other
    // adapters do not tell yet.
    ImageFrameGeometry GetFrameGeometry() override {
        if (!IsUsb2TypeCode(u.m_Type) || !u.m_pUsb2Camera) return {};
        const CQVMSdkLib& a = *u.m_pUsb2Camera;
        return {a.GetPictureWidth(), a.GetDeliveredLines(), a.GetBitMode16() ? 2 : 1};
    }

    int SetMirrorV(int on) override { return u.SetMirrorV(on); }
    int SetMirrorH(int on) override { return u.SetMirrorH(on); }
    int SetGain(int gain) override { return u.SetGain(gain); }
    int SetColorGainG1(int v) override { return u.SetColorGainG1(v); }
    int SetColorGainR(int v) override { return u.SetColorGainR(v); }
    int SetColorGainB(int v) override { return u.SetColorGainB(v); }
    int SetColorGainG2(int v) override { return u.SetColorGainG2(v); }
    int SetExposure(int exposure) override { return u.SetExposure(exposure); }
    int GetExposure() override { return u.GetExposure(); }
    int IsExposureExSupported() override { return u.IsExposureExSupported(); }
    int SetExposureEx(double seconds) override { return u.SetExposureEx(seconds); }
    // The T2 adapter cannot read the time back yet: the stored time stands.
    double GetExposureEx() override { return u.m_ExposureEx; }
    // CCD tap gains and offsets are not in the T2 adapter yet.
    int SetChannelGain(int, int) override { return 0; }
    int SetChannelOffset(int, int) override { return 0; }
    int SetLineTagOffset(int offset) override { return u.SetLineTagOffset(offset); }

    int ReadRegister(int address, int* value) override {
        int ok = 0;
        const int v = u.ReadRegister(address, &ok);
        if (ok && value) *value = v;
        return ok;
    }
    int WriteRegister(int address, int value) override { return u.WriteRegister(address, value); }
    int ReadFpgaRegister(int reg, int* value) override {
        int ok = 0;
        const int v = u.ReadFpgaRegister(reg, &ok);
        if (ok && value) *value = v;
        return ok;
    }
    int WriteFpgaRegister(int reg, int value) override { return u.WriteFpgaRegister(reg, value); }
    int GetFpgaTemperature(double* celsius) override {
        return u.IsT2Present() && u.m_pT2Camera->GetFpgaTemperature(celsius) ? 1 : 0;
    }
    int HasFpgaTemperature() override {
        return u.IsT2Present() && u.m_pT2Camera->HasFpgaTemperature() ? 1 : 0;
    }

    // The converter's format and pixel shape go to its adapter.
    int SetVideoFormat(int format) override {
        return IsConverter() ? u.m_pUsb2Camera->SetVideoFormat(format) : 0;
    }
    int SetSquarePixel(int on) override { return IsConverter() ? u.m_pUsb2Camera->SetSquarePixel(on) : 0; }
    // Type 54 restarts its sensor and resynchronises its bridge before capture starts.
    int RestartSensor() override {
        auto* camera = u.m_Type == 54 ? dynamic_cast<CModel54Sdk*>(u.m_pUsb2Camera) : nullptr;
        return camera ? camera->RestartSensor() : 0;
    }
    // The DirectShow renderer's clipping window, the frame callback and the destination rectangle.
    int SetDirectShowClient(HWND clipWindow, ISampleGrabberCB* callback, const RECT& destination) override {
        if (u.m_Type != kCameraTypeDirectShow || !u.m_pCapture) return 0;
        u.m_pCapture->m_hWnd = clipWindow;
        u.m_pCapture->m_pCallback = callback;
        u.m_pCapture->m_rcDestination = destination;
        return 1;
    }

private:
    bool IsConverter() const {
        return (u.m_Type == kCameraTypeConverter || u.m_Type == kCameraTypeConverterBore) && u.m_pUsb2Camera;
    }

    CCameraUnit& u;
};

}  // namespace

IImageCamera* dv::view::MakeCameraUnitOps(CCameraUnit& unit) { return new CameraUnitOps(unit); }
