/*
 * Builds the brightness, contrast, sharpness and gamma rows, plus hue and saturation in the colour
 * part, from one table; each row's edit and spin IDs are its track bar's ID plus 1 and 2. The
 * black-and-white and colour classes share all of this code and differ only in template, part
 * number and the colour flag.
 */
#include "settings/PartsSoftfilterDlg.h"

#include <iterator>

#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {

using C = CCameraUnit;

constexpr int kEdit = 1, kSpin = 2;
constexpr int kColor24 = 2;
constexpr int kConverterType = 101;
constexpr int kDefaultGamma = 100;

struct Range {
    int min, max, tick;
};

// One row: its track bar (edit and spin follow), word, ranges (type 101 in the colour part) and
// the converter operation, if any.
struct SoftRow {
    int sliderId;
    // Selects the row's field in the camera record by reference.
    int& (*word)(C& camera);
    Range range;
    Range converterRange;
    // Null for sharpness and gamma, which have no converter call.
    int (*apply)(C& camera, int value);
    bool colourOnly;  // hue and saturation: the colour part alone has them
};

const SoftRow kRows[] = {
    {IDC_PARTS_BRIGHTNESS, [](C& c) -> int& { return c.m_Brightness; }, {-255, 255, 25}, {0, 255, 25},
     [](C& c, int v) { return c.SetConverterBrightness(v); }, false},
    {IDC_PARTS_CONTRAST, [](C& c) -> int& { return c.m_Contrast; }, {-127, 127, 12}, {0, 255, 25},
     [](C& c, int v) { return c.SetConverterContrast(v); }, false},
    {IDC_PARTS_HUE, [](C& c) -> int& { return c.m_Hue; }, {-360, 360, 36}, {0, 255, 25},
     [](C& c, int v) { return c.SetConverterHue(v); }, true},
    {IDC_PARTS_SATURATION, [](C& c) -> int& { return c.m_Saturation; }, {-255, 255, 25}, {0, 255, 25},
     [](C& c, int v) { return c.SetConverterSaturation(v); }, true},
    {IDC_PARTS_SHARPNESS, [](C& c) -> int& { return c.m_Sharpness; }, {0, 30, 3}, {0, 30, 3}, nullptr, false},
    {IDC_PARTS_GAMMA, [](C& c) -> int& { return c.m_Gamma; }, {1, 200, 20}, {1, 200, 20}, nullptr, false},
};

}  // namespace

CPartsSoftfilterDlg::CPartsSoftfilterDlg(UINT templateId, CWnd* host, int partNumber, bool colour)
    : CPartsBaseDlg(templateId, host), m_partNumber(partNumber), m_colour(colour) {}

BOOL CPartsSoftfilterDlg::IsSupported() { return IsPartSupported(m_partNumber, Camera()); }

BOOL CPartsSoftfilterDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    for (const SoftRow& r : kRows) {
        if (r.colourOnly && !m_colour) continue;
        AddTriplet({r.sliderId, r.sliderId + kEdit, r.sliderId + kSpin, r.word, r.apply});
    }
    FillControls();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsSoftfilterDlg::Reload() {
    FillControls();
    return TRUE;
}

void CPartsSoftfilterDlg::FillControls() {
    CCameraUnit& camera = Camera();
    // The converter ranges apply only in the colour part with camera type 101; brightness, for
    // example, then runs 0..255 instead of -255..255.
    const bool converter = m_colour && camera.m_Type == kConverterType;
    for (const SoftRow& r : kRows) {
        if (r.colourOnly && !m_colour) continue;
        const Range& range = converter ? r.converterRange : r.range;
        InitSliderSpin(r.sliderId, r.sliderId + kEdit, r.sliderId + kSpin, range.min, range.max, r.word(camera),
                       range.tick);
    }
    // Unless the record's colour mode is 2, the hue and saturation track bars, edits and spins are
    // disabled; the loop walks the IDs from hue's track bar up to saturation's spin.
    if (!m_colour || camera.m_Color == kColor24) return;
    for (int id = IDC_PARTS_HUE; id <= IDC_PARTS_SATURATION + kSpin; ++id)
        if (HWND item = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(item, FALSE);
}

void CPartsSoftfilterDlg::SetDefault() {
    CCameraUnit& camera = Camera();
    // Every default is 0 except gamma, which takes 100.
    camera.m_Brightness = camera.m_Contrast = camera.m_Hue = camera.m_Saturation = camera.m_Sharpness = 0;
    camera.m_Gamma = kDefaultGamma;
    for (const SoftRow& r : kRows) {
        if (r.colourOnly && !m_colour) continue;
        const int value = r.word(camera);
        // The record takes the defaults first; each shown row's track bar and edit are then set
        // from it.
        SetSliderPos(r.sliderId + kSpin, r.sliderId, value);
        ::SetDlgItemInt(m_hWnd, r.sliderId + kEdit, (UINT)value, TRUE);
    }
}

// The black-and-white part is number 1 and has no hue or saturation rows.
CPartsSoftfilterBWDlg::CPartsSoftfilterBWDlg(CWnd* host) : CPartsSoftfilterDlg(IDD, host, 1, false) {}

CPartsSoftfilterColorDlg::CPartsSoftfilterColorDlg(CWnd* host)
    : CPartsSoftfilterDlg(IDD, host, kPartSoftfilterColor, true) {}
