/*
 * Image settings of a video converter, where every change goes to the device or the camera record
 * at once. OnInitDialog sets the channel before the base fills the radios, reads the decoder for
 * the four decoder rows, disables the radio groups for the bore type and keeps a snapshot of
 * channel, decoder, format and sampling. A slider move writes its edit, and the edit's change
 * clamps the number to its row and applies it: decoder rows through the camera's converter
 * setters, sharpness and gamma into the record. m_bReady blocks notifications while the controls
 * are filled and m_bApplying blocks re-entry; Cancel writes the snapshot's channel and decoder
 * back.
 */
#include "settings/ImageSetDlgCnv.h"

#include <commctrl.h>

#include <algorithm>

#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "camera/usb2/converter/ZorvikSdk.h"
#include "measure/PopupPlacement.h"
#include "res/ids_settings.h"

namespace {

// The largest position a 16-bit up-down control takes.
constexpr int kMaxSpin16 = 32767;
constexpr int kChannelCount = 6;
constexpr int kFormatCount = 4;

// One slider row of the dialog: its three controls, range and tick mark.
struct CnvRow {
    int slider, edit, spin, minimum, maximum, tick;
};
// The decoder rows in the order brightness, contrast, hue, saturation.
constexpr CnvRow kDecoderRows[4] = {
    {4013, 4014, 4015, 0, 255, 25},
    {4016, 4017, 4018, 0, 255, 25},
    {4019, 4020, 4021, 0, 255, 25},
    {4022, 4023, 4024, 0, 255, 25},
};
constexpr CnvRow kSharpnessRow = {4025, 4026, 4027, 0, 30, 3};
constexpr CnvRow kGammaRow = {4028, 4029, 4030, 1, 200, 20};

// Default button values: brightness, contrast, hue, saturation, sharpness, gamma.
constexpr int kDefaultDecoder[4] = {128, 128, 0, 128};
constexpr int kDefaultSharpness = 0;
constexpr int kDefaultGamma = 100;

int ClampToRow(const CnvRow& row, int value) {
    // The upper bound is the row's maximum but never above 32767: for gamma, 0 becomes 1 and 250
    // becomes 200.
    return std::clamp(value, row.minimum, std::min(row.maximum, kMaxSpin16));
}

// Row 0 to 2 give brightness, contrast and hue; row 3 and any other row give saturation.
int& DecoderWord(CCameraUnit& camera, int row) {
    switch (row) {
    case 0: return camera.m_Brightness;
    case 1: return camera.m_Contrast;
    case 2: return camera.m_Hue;
    default: return camera.m_Saturation;
    }
}

// Same row mapping as DecoderWord; the camera's result is returned, and OnEditChange does not look
// at it.
int ApplyDecoder(CCameraUnit& camera, int row, int value) {
    switch (row) {
    case 0: return camera.SetConverterBrightness(value);
    case 1: return camera.SetConverterContrast(value);
    case 2: return camera.SetConverterHue(value);
    default: return camera.SetConverterSaturation(value);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CImageSetDlgCnv, CDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_CNV_CHANNEL1, IDC_CNV_CHANNEL6, &CImageSetDlgCnv::OnChannel)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_CNV_NTSC, IDC_CNV_SECAM, &CImageSetDlgCnv::OnFormat)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_CNV_SQUARE, IDC_CNV_BT601, &CImageSetDlgCnv::OnSampling)
    ON_BN_CLICKED(IDC_DIALOG_DEFAULT, &CImageSetDlgCnv::OnDefault)
END_MESSAGE_MAP()

CImageSetDlgCnv::CImageSetDlgCnv(CWnd* parent) : CDialog(IDD, parent) {}

CCameraUnit& CImageSetDlgCnv::Camera() const { return theApp.m_Camera[m_nCamera == 1 ? 1 : 0]; }

CZorvikSdk* CImageSetDlgCnv::Converter() const {
    const CCameraUnit& camera = Camera();
    // Only the converter type with a device object yields one, so the bore type gets null here and
    // its callers reach it through its own object.
    if (camera.m_Type != kCameraTypeConverter || !camera.m_pUsb2Camera) return nullptr;
    return static_cast<CZorvikSdk*>(camera.m_pUsb2Camera);
}

void CImageSetDlgCnv::ReadDecoder(int (&values)[4]) const {
    // Zeroed first, so without a converter all four values are 0.
    std::fill(std::begin(values), std::end(values), 0);
    CZorvikSdk* converter = Converter();
    if (!converter) return;
    // A failed read leaves 0.
    unsigned char b = 0, c = 0, h = 0, s = 0;
    converter->GetBrightness(&b);
    converter->GetContrast(&c);
    converter->GetHue(&h);
    converter->GetSaturation(&s);
    values[0] = b;
    values[1] = c;
    values[2] = h;
    values[3] = s;
}

void CImageSetDlgCnv::InitSliderSpin16(int sliderId, int editId, int spinId, int minimum, int maximum, int position,
                                       int tick) {
    // Only the maximum is capped; minimum and position pass through as given.
    InitSliderSpinPair(*this, sliderId, editId, spinId, minimum, std::min(maximum, kMaxSpin16), position, tick);
}

void CImageSetDlgCnv::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // m_nChannel is the index within the radio group that starts at channel 1; -1 ticks none.
    DDX_Radio(dx, IDC_CNV_CHANNEL1, m_nChannel);
}

BOOL CImageSetDlgCnv::OnInitDialog() {
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    m_bReady = 0;
    CCameraUnit& camera = Camera();
    CZorvikSdk* converter = Converter();
    // The channel is the low byte of the input; -1 when there is no converter.
    m_nChannel = converter ? (converter->GetInput() & 0xFF) : -1;
    camera.m_Brightness = camera.m_Contrast = camera.m_Hue = camera.m_Saturation = 0;
    // The base fills the channel radios from m_nChannel here, so it must be set first.
    CDialog::OnInitDialog();

    int decoder[4] = {};
    if (camera.m_Type != kCameraTypeConverterBore) ReadDecoder(decoder);
    for (int row = 0; row < 4; ++row) {
        const CnvRow& r = kDecoderRows[row];
        InitSliderSpin16(r.slider, r.edit, r.spin, r.minimum, r.maximum, decoder[row], r.tick);
    }
    InitSliderSpin16(kSharpnessRow.slider, kSharpnessRow.edit, kSharpnessRow.spin, kSharpnessRow.minimum,
                     kSharpnessRow.maximum, camera.m_Sharpness, kSharpnessRow.tick);
    InitSliderSpin16(kGammaRow.slider, kGammaRow.edit, kGammaRow.spin, kGammaRow.minimum, kGammaRow.maximum,
                     camera.m_Gamma, kGammaRow.tick);
    // For the bore type the format, sampling and channel radios cannot be changed.
    if (camera.m_Type == kCameraTypeConverterBore) {
        for (UINT id = IDC_CNV_NTSC; id <= IDC_CNV_SECAM; ++id) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
        for (UINT id = IDC_CNV_SQUARE; id <= IDC_CNV_BT601; ++id) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
        for (UINT id = IDC_CNV_CHANNEL1; id <= IDC_CNV_CHANNEL6; ++id) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }

    m_nOpenChannel = m_nChannel;
    // The snapshot Cancel puts back.
    ReadDecoder(m_nOpenDecoder);
    m_nOpenFormat = converter ? converter->GetVideoFormat() : 0;
    m_nOpenSampling = converter ? converter->GetSquarePixel() : 0;
    // The format radios are taken as consecutive IDs, as the message map's ranges also need:
    // format 2 ticks IDC_CNV_NTSC + 2, while 0 or anything outside 1..3 ticks NTSC.
    const UINT format = m_nOpenFormat >= 1 && m_nOpenFormat <= 3 ? IDC_CNV_NTSC + m_nOpenFormat : IDC_CNV_NTSC;
    ::CheckRadioButton(m_hWnd, IDC_CNV_NTSC, IDC_CNV_SECAM, format);
    ::CheckRadioButton(m_hWnd, IDC_CNV_SQUARE, IDC_CNV_BT601, m_nOpenSampling == 1 ? IDC_CNV_SQUARE : IDC_CNV_BT601);
    UpdateData(FALSE);
    // From here edit and slider notifications are acted on.
    m_bReady = 1;
    return TRUE;
}

void CImageSetDlgCnv::OnChannel(UINT id) {
    const int k = static_cast<int>(id) - IDC_CNV_CHANNEL1;
    // Guards an ID outside the six channel radios.
    if (k < 0 || k >= kChannelCount) return;
    // Without a converter only the ticked index changes.
    if (CZorvikSdk* converter = Converter()) converter->SetInput(k);
    m_nChannel = k;
    UpdateData(FALSE);
}

void CImageSetDlgCnv::OnFormat(UINT id) {
    const int format = static_cast<int>(id) - IDC_CNV_NTSC;
    if (format < 0 || format >= kFormatCount) return;
    if (CZorvikSdk* converter = Converter()) converter->SetVideoFormat(format);
    UpdateData(FALSE);
}

void CImageSetDlgCnv::OnSampling(UINT id) {
    // Any ID other than the square radio selects BT601.
    const int mode = id == IDC_CNV_SQUARE ? CZorvikSdk::kSamplingSquare : CZorvikSdk::kSamplingBt601;
    CCameraUnit& camera = Camera();
    // The type-101 converter and the bore object each take the mode; other types take nothing.
    if (CZorvikSdk* converter = Converter())
        converter->SetSquarePixel(mode);
    else if (camera.m_Type == kCameraTypeConverterBore && camera.m_pUsb2Camera)
        static_cast<CZorvikBoreSdk*>(camera.m_pUsb2Camera)->SetSquarePixel(mode);
    UpdateData(FALSE);
}

void CImageSetDlgCnv::OnEditChange(int editId) {
    BOOL ok = FALSE;
    // Read as signed, so a typed minus sign gives a negative number for the clamp to raise.
    const int typed = static_cast<int>(::GetDlgItemInt(m_hWnd, editId, &ok, TRUE));
    if (!ok) return;  // no number yet
    CCameraUnit& camera = Camera();
    // Each number is held to its row's range before it is stored or applied: the spin shows its
    // limit, and the decoder takes one byte (300 would reach it as 44).
    for (int row = 0; row < 4; ++row) {
        const CnvRow& r = kDecoderRows[row];
        if (r.edit != editId) continue;
        const int v = ClampToRow(r, typed);
        // Decoder rows are only applied to the device; their record words are not written here.
        SetSliderSpinPos(*this, r.spin, r.slider, v);
        ApplyDecoder(camera, row, v);
        return;
    }
    // Sharpness and gamma go only into the record, not to the device.
    if (editId == kSharpnessRow.edit) {
        camera.m_Sharpness = ClampToRow(kSharpnessRow, typed);
        SetSliderSpinPos(*this, kSharpnessRow.spin, kSharpnessRow.slider, camera.m_Sharpness);
    } else if (editId == kGammaRow.edit) {
        camera.m_Gamma = ClampToRow(kGammaRow, typed);
        SetSliderSpinPos(*this, kGammaRow.spin, kGammaRow.slider, camera.m_Gamma);
    }
}

BOOL CImageSetDlgCnv::OnCommand(WPARAM wp, LPARAM lp) {
    // The up-down control rewrites its edit while the edit's own change is handled: that second
    // change carries the same value and is not handled again.
    if (HIWORD(wp) == EN_CHANGE && m_bReady && !m_bApplying) {
        m_bApplying = true;
        OnEditChange(LOWORD(wp));
        m_bApplying = false;
        return TRUE;
    }
    // Every other command, including the radio and Default clicks of the message map, goes to the
    // base.
    return CDialog::OnCommand(wp, lp);
}

void CImageSetDlgCnv::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!bar || !m_bReady) return CDialog::OnHScroll(code, pos, bar);
    const int slider = bar->GetDlgCtrlID();
    // The position is read from the track bar itself; writing it into the edit raises the edit's
    // change, which clamps and applies it.
    const int position = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
    for (const CnvRow& r : kDecoderRows)
        if (r.slider == slider) ::SetDlgItemInt(m_hWnd, r.edit, static_cast<UINT>(position), TRUE);
    if (slider == kSharpnessRow.slider) ::SetDlgItemInt(m_hWnd, kSharpnessRow.edit, static_cast<UINT>(position), TRUE);
    if (slider == kGammaRow.slider) ::SetDlgItemInt(m_hWnd, kGammaRow.edit, static_cast<UINT>(position), TRUE);
}

void CImageSetDlgCnv::OnDefault() {
    CCameraUnit& camera = Camera();
    // The record words are set first, before the controls are moved.
    for (int row = 0; row < 4; ++row) DecoderWord(camera, row) = kDefaultDecoder[row];
    camera.m_Sharpness = kDefaultSharpness;
    camera.m_Gamma = kDefaultGamma;
    // The up-down controls rewrite their edits, whose change applies or stores each value.
    for (int row = 0; row < 4; ++row)
        SetSliderSpinPos(*this, kDecoderRows[row].spin, kDecoderRows[row].slider, kDefaultDecoder[row]);
    SetSliderSpinPos(*this, kSharpnessRow.spin, kSharpnessRow.slider, kDefaultSharpness);
    SetSliderSpinPos(*this, kGammaRow.spin, kGammaRow.slider, kDefaultGamma);
}

void CImageSetDlgCnv::OnCancel() {
    theApp.m_pImageSetDlg = nullptr;
    CCameraUnit& camera = Camera();
    if (CZorvikSdk* converter = Converter()) {
        // Only the low byte of the saved channel is sent, the same byte read at opening.
        converter->SetInput(m_nOpenChannel & 0xFF);
        converter->SetBrightness(m_nOpenDecoder[0]);
        converter->SetContrast(m_nOpenDecoder[1]);
        converter->SetHue(m_nOpenDecoder[2]);
        converter->SetSaturation(m_nOpenDecoder[3]);
    } else if (camera.m_Type == kCameraTypeConverterBore && camera.m_pUsb2Camera) {
        auto* bore = static_cast<CZorvikBoreSdk*>(camera.m_pUsb2Camera);
        bore->SetBrightness(m_nOpenDecoder[0]);
        bore->SetContrast(m_nOpenDecoder[1]);
        bore->SetHue(m_nOpenDecoder[2]);
        bore->SetSaturation(m_nOpenDecoder[3]);
    }
    CDialog::OnCancel();
}
