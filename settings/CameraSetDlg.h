// CCameraSetDlg (template 114): the camera settings of the current camera: model, device, colour
// mode, output size with its window, subsampling or binning, clock and wait timer. Changes take
// effect through Apply or OK, which stop the camera, check and store the settings and restart it
// through the main dialog; the model button re-creates the camera at once.
//
// The camera start also uses the class without a window, to load a model's size list.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "mfc/Mfc.h"

class CCameraUnit;
struct CaptureFormat;

// One output size of a camera model: width, height, x start, y start on the sensor.
struct OutputSizeEntry {
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
};
static_assert(sizeof(OutputSizeEntry) == 16, "an output size is four 32-bit integers");

constexpr int kFormatDescriptionChars = 512;
// One DirectShow format of the size list entry of the same index: its subtype and its text.
struct CameraFormatEntry {
    GUID subtype;
    wchar_t description[kFormatDescriptionChars];
};

constexpr int kMaxOutputSizes = 100;
constexpr int kMaxFormatEntries = 256;

// Subsampling mode codes of m_SubSample.
constexpr int kSubsampleFull = 0;
constexpr int kSubsampleHalf = 1;
constexpr int kSubsampleBinning2 = 17;

class CCameraSetDlg : public CDialog {
public:
    static constexpr UINT IDD = 114;
    explicit CCameraSetDlg(CWnd* parent = nullptr);

    int m_bReady = 0;
    OutputSizeEntry m_SizeList[kMaxOutputSizes] = {};
    int m_nSizeCount = 0;
    // Index into the size list; equal to the size count for the custom entry.
    int m_nSelectedSize = 0;
    int m_nCamera = 0;
    // kMaxFormatEntries entries, all zero after construction (kept off the stack: the window-less
    // objects live on the camera-start thread's stack).
    std::vector<CameraFormatEntry> m_FormatList;

    CComboBox m_cbModel, m_cbColor, m_cbSize, m_cbSubsample, m_cbClock, m_cbDevice;

    int LoadSizeList();
    int SaveSizeList();
    void UpdateControls(int copy);
    int GetColorMode();
    int GetSubsampleMode(int index);
    int ApplySettings();
    // The formats of a DirectShow device (up to an empty entry) into both lists, and with
    // `fillControl` into the size list control; returns the new size count.
    int StoreDirectShowFormats(const CaptureFormat* formats, bool fillControl);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnChangeModel();
    void OnApply();
    void OnSelectSize();
    void OnSelectSubsample();
    void OnFirmwareInfo();

protected:
    // The exclamation message of a failed check; tests answer it themselves.
    virtual void ShowWarning(const wchar_t* text);
    // The plain message of the firmware information, captioned with the model name.
    virtual void ShowInformation(const wchar_t* text, const wchar_t* caption);

private:
    CCameraUnit& Camera() const;
    // Every size list entry and the custom entry into the size list control.
    void FillSizeControl();
    void SizeEntryText(int index, wchar_t* text, size_t cap) const;
    void FillDeviceList(CCameraUnit& camera);
    void FillColorList(CCameraUnit& camera);
    void FillSubsampleList(CCameraUnit& camera);
    void FillClockList(CCameraUnit& camera);
    void EnableByType(CCameraUnit& camera);
    void ApplyHalfModeSize(CCameraUnit& camera);
    void EnableWindowFields(BOOL enable);
    void SetWindowFields(const OutputSizeEntry& entry);
    OutputSizeEntry ReadWindowFields();
    bool ReloadDirectShowFormats(CCameraUnit& camera);
    void StoreSelectedSize();
    void RunApply(bool closeOnSuccess);
    void SendToParent(UINT message);

    DECLARE_MESSAGE_MAP()
};

// The per-model size list in the registry, shared by the camera settings dialog and its compact
// popup: "Size" (the selection) in the model key, "Size_%02d" per entry.
inline constexpr wchar_t kOutputSizeSelection[] = L"Size";
// The model key of a type code 1..113; null when it has none.
const wchar_t* OutputSizeModelKey(int type);
// Writes every entry (a sub-key that cannot be created ends the entries) and the selection; 0 when
// the model key cannot be created.
int SaveOutputSizes(CCameraUnit& camera, const OutputSizeEntry* entries, int count, int selection);
// Reads "Size_00" onwards into `entries` (room for kMaxOutputSizes) up to the first missing
// sub-key; a missing value leaves its word. Returns the number read.
int ReadOutputSizes(HKEY model, OutputSizeEntry* entries);
// The entry of a model opened for the first time: its default size, at 8, 8 for types 19 and 21.
OutputSizeEntry DefaultOutputSize(const CCameraUnit& camera);
// The format a DirectShow device holds after its format page into the record (output size at
// 0, 0 and subtype) and into the model's stored size list (the device's formats, that one
// selected), so that the next start and the next program start capture in it. 1 when the record
// changed; 0 for another type, no device or the format the record holds already.
int KeepCaptureFormat(CCameraUnit& camera);

// Which devices a device list offers: the dialog's (every family) or the compact popup's (no T2,
// no disk-class USB 3.0 types 2 to 4, no types 112 and 113).
enum class DeviceListScope { Dialog, Popup };
// Fills `list` with the record's devices, each entry's item data its device number, and selects
// m_SettingDevice; a record without adapter leaves the list as it is.
void FillCameraDeviceList(CComboBox& list, CCameraUnit& camera, DeviceListScope scope);

// The fixed half-mode size of a T2 type (subsampling mode 1); false for other types.
bool FixedHalfModeSize(int type, int* width, int* height);
