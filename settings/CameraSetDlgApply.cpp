// Apply and OK of the camera settings dialog: the output window rules, then every field into the
// camera record, the size list and, where the subsampling moves the Bayer phase, the per-model
// registry values.
#include <algorithm>
#include <vector>

#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/CameraSetDlg.h"
#include "settings/ImageSetDlg.h"
#include "settings/OutputWindowRules.h"

namespace {

// ApplySettings checks this slot together with theApp.m_bTwoCameras to decide whether the other
// camera's record receives the same values.
constexpr int kTwoCamCamSet = 4;  // "CamSet" of m_TwoCamMode

}  // namespace

// The fields are read as signed values. No success flag is requested, so a field that does not
// parse reads as 0.
OutputSizeEntry CCameraSetDlg::ReadWindowFields() {
    OutputSizeEntry e = {};
    e.width = static_cast<int>(GetDlgItemInt(IDC_CAMSET_WIDTH, nullptr, TRUE));
    e.height = static_cast<int>(GetDlgItemInt(IDC_CAMSET_HEIGHT, nullptr, TRUE));
    e.x = static_cast<int>(GetDlgItemInt(IDC_CAMSET_X, nullptr, TRUE));
    e.y = static_cast<int>(GetDlgItemInt(IDC_CAMSET_Y, nullptr, TRUE));
    return e;
}

// A DirectShow device change: the new device's formats replace both lists. False (lists kept)
// when the device gives none.
bool CCameraSetDlg::ReloadDirectShowFormats(CCameraUnit& camera) {
    // The camera is switched to the chosen device before the format query, so the list read next
    // belongs to that device.
    camera.SelectDevice(camera.m_SettingDevice, 1);
    // The buffer is zero-filled because StoreDirectShowFormats stops at the first entry whose
    // width and height are both 0. The fill therefore marks the end when the device reports fewer
    // formats.
    std::vector<CaptureFormat> formats(kMaxCaptureFormats, CaptureFormat{});
    if (!camera.GetDirectShowFormats(formats.data())) return false;
    // Only a first format with a positive size replaces the window fields, at origin 0,0;
    // otherwise the typed fields stay.
    if (formats[0].width > 0 && formats[0].height > 0) SetWindowFields({formats[0].width, formats[0].height, 0, 0});
    m_nSelectedSize = 0;
    // The combo is emptied first because StoreDirectShowFormats with fillControl true appends. Old
    // and new entries would otherwise mix.
    m_cbSize.ResetContent();
    StoreDirectShowFormats(formats.data(), true);
    return true;
}

// The fields into the selected entry; the custom entry becomes a new entry while the list has room.
void CCameraSetDlg::StoreSelectedSize() {
    const int index = m_nSelectedSize;
    // An index equal to m_nSizeCount is the trailing custom entry. For example, with 3 stored
    // sizes, index 3 becomes entry 3. Negative indexes, larger ones, and kMaxOutputSizes itself
    // store nothing.
    if (index < 0 || index > m_nSizeCount || index >= kMaxOutputSizes) return;
    m_SizeList[index] = ReadWindowFields();
    wchar_t text[kTextMax];
    // The new text is inserted before the custom entry, which moves down one place. The count
    // grows, so the next Apply edits this entry in place.
    if (index == m_nSizeCount) {
        const OutputSizeEntry& e = m_SizeList[index];
        m_cbSize.InsertString(index, FormatText(text, L"%d x %d", e.width, e.height));
        m_cbSize.SetCurSel(index);
        ++m_nSizeCount;
        return;
    }
    // An existing entry's text is rebuilt by deleting and reinserting at the same position, then
    // selecting it again.
    SizeEntryText(index, text, kTextMax);
    m_cbSize.DeleteString(index);
    m_cbSize.InsertString(index, text);
    m_cbSize.SetCurSel(index);
}

// Returns 0 without touching the camera record when the typed window fails CheckOutputWindow.
// Otherwise it writes every field, the size list and any phase change, and returns 1.
int CCameraSetDlg::ApplySettings() {
    CCameraUnit& camera = Camera();
    const OutputSizeEntry typed = ReadWindowFields();
    const int subsampleIndex = m_cbSubsample.GetCurSel();
    const WindowCheck check = CheckOutputWindow(camera.m_Type, subsampleIndex, {typed.x, typed.y, typed.width, typed.height},
                                                camera.GetMaxWidth(), camera.GetMaxHeight());
    if (check.messageId != 0) {
        wchar_t format[kTextMax], text[kTextMax];
        // The loaded resource text is a format string that takes check.step as its argument.
        ShowWarning(FormatText(text, LoadText(format, check.messageId), check.step));
        return 0;
    }

    // The previous subsampling is kept for the Bayer phase test below, after the record has been
    // overwritten.
    const int oldSubsample = camera.m_SubSample;
    const int device = m_cbDevice.GetCurSel();
    // The device number comes from the entry's item data, not from its position in the list.
    if (device >= 0) camera.m_SettingDevice = static_cast<int>(m_cbDevice.GetItemData(device));
    camera.m_Color = GetColorMode();
    camera.m_SubSample = GetSubsampleMode(subsampleIndex);
    const int clock = m_cbClock.GetCurSel();
    if (clock >= 0) camera.m_Clock = clock;

    // A reload replaces the lists and resets the selection to 0 before StoreSelectedSize stores
    // the fields there. Its result is ignored: when the device gives no formats, the old lists
    // stay.
    if (camera.m_Type == kCameraTypeDirectShow && camera.m_SettingDevice != camera.GetDeviceIndex())
        ReloadDirectShowFormats(camera);
    StoreSelectedSize();
    SaveSizeList();

    // The fields are read again because a reload may have set them from the new device's first
    // format.
    const OutputSizeEntry window = ReadWindowFields();
    camera.m_SizeEHS = window.x;
    camera.m_SizeEH = window.width;
    camera.m_SizeEVS = window.y;
    camera.m_SizeEV = window.height;
    camera.m_Timer = static_cast<int>(GetDlgItemInt(IDC_CAMSET_TIMER, nullptr, TRUE));
    if (m_nSelectedSize >= 0 && m_nSelectedSize < kMaxFormatEntries) camera.m_SubType = m_FormatList[m_nSelectedSize].subtype;

    // This is true only when full subsampling is entered or left. For example, full to 1/2 counts,
    // but 1/2 to 1/4 does not.
    const bool changed = (oldSubsample == kSubsampleFull) != (camera.m_SubSample == kSubsampleFull);
    if (changed && SubsampleChangeFlipsPhase(camera.m_Type)) {
        camera.m_BayerMode = PhaseAfterSubsampleChange(camera.m_Type, camera.m_BayerMode);
        // A temporary image settings dialog for this camera saves the filter settings, carrying
        // the new phase into its stored values.
        CImageSetDlg store;
        store.m_nCamera = m_nCamera;
        store.SaveFilterSettings();
    }

    // The other camera is 0 when m_nCamera is 1, otherwise 1.
    if (theApp.m_bTwoCameras && theApp.m_TwoCamMode[kTwoCamCamSet])
        CopyLinkedCameraSettings(camera, theApp.m_Camera[m_nCamera == 1 ? 0 : 1]);
    return 1;
}
