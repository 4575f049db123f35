// The Bayer, colour gain, black level, defect correction and exposure parts as windows over a
// simulated type-70 camera, and over a recording T2 adapter for the T2-only branches; screenshots
// of each part in both languages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Usb2DriverIo.h"
#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "res/ids_settings.h"
#include "settings/PartsBayerConvertDlg.h"
#include "settings/PartsBlackLevelDlg.h"
#include "settings/PartsColorGainDlg.h"
#include "settings/PartsDefectPixelCorrectionDlg.h"
#include "settings/ImageSetDlgVisibleLight.h"
#include "settings/PartsExposureDlg.h"
#include "settings/PartsExposureSetDlg.h"
#include "settings/PartsExposureUnitDlg.h"
#include "settings/PartsGainDlg.h"
#include "settings/PartsIniDlg.h"
#include "settings/PartsMirrorDlg.h"
#include "settings/PartsSoftfilterDlg.h"
#include "app/AppMessages.h"
#include "settings/CameraValues.h"
#include "settings/PartsCoolingDlg.h"
#include "settings/PartsGainPGADlg.h"
#include "settings/PartsLongexposureDlg.h"
#include "settings/PartsShortExposureModeDlg.h"
#include "settings/PartsStoredModesDlg.h"
#include "WideFormat.h"
#include "settings/PartsHistogramDlg.h"
#include "settings/PartsMaskfilterDlg.h"
#include "sim/SimUsb2Bus.h"
#include "support/WindowHarness.h"

namespace {

// The record type that UseT2 stores next to the RecordingT2 adapter, so that the parts read the
// record as a T2 camera.
constexpr int kT2Type = 30;

// A T2 adapter whose answers the test sets and whose set calls it records.
class RecordingT2 : public CTavrelU3T2Base {
public:
    // Answers to the colour, extended-exposure and shutter queries. With exposureEx 0 the exposure
    // unit part finds no extended exposure. The shutter value 9000 is what the exposure part shows
    // as 900.0 msec, or 1/1.11 sec.
    int color = 1, exposureEx = 0, shutter = 9000;
    // Extended exposure in seconds: a range of 10 µs to 60 s, a current value of 0.015625 s (shown
    // as 15.625 in ms or 15625 in µs) and a default of 0.002 s.
    double exMin = 0.00001, exMax = 60, exNow = 0.015625, exDefault = 0.002;
    // Return codes of GetExposureExDefault and SetExposureEx. Setting setExOk to 0 makes the
    // camera refuse a set, so the part's handling of a refusal can be checked.
    int exDefaultOk = 1, setExOk = 1;
    // Every value passed to SetExposureEx, in call order, refused ones included.
    std::vector<double> setEx;
    // Black level answers: a range of 0..4095, a current value of 12 and a default of 64.
    // Automatic black level is both supported and on, which leaves the edit locked when the part
    // opens.
    int black = 1, blackMin = 0, blackMax = 4095, blackNow = 12, blackDefault = 64, autoBlack = 1, autoOn = 1;
    // Values passed to SetBlackLevel and SetAutoBlackLevel, in call order.
    std::vector<int> setBlack, setAuto;
    // Defect correction answers. The level 13107 is 20 % of the 0..65535 range, which the parts
    // show as the first list entry.
    int defect = 1, defectOn = 1, levels = 1, level = 13107, levelMin = 0, levelMax = 65535;
    // Levels the parts sent. Choosing list entries 1 and 2 records 39321 and 65535, which are 60 %
    // and 100 % of levelMax.
    std::vector<unsigned> setLevel;
    // On/off values passed to SetDefectCorrection.
    std::vector<int> setDefect;

    int IsColorSupported() override { return color; }
    int GetShutterTime() override { return shutter; }
    int GetShutterTimeMin() override { return 1; }
    int GetShutterTimeMax() override { return 100000; }
    int IsExposureExSupported() override { return exposureEx; }
    // Always succeeds and reports exNow. SetExposureEx changes exNow only when it accepts the
    // value, so a later read still shows the last accepted exposure.
    int GetExposureEx(double* s) override { *s = exNow; return 1; }
    double GetExposureExMin(double* s) override { *s = exMin; return 1; }
    double GetExposureExMax(double* s) override { *s = exMax; return 1; }
    double GetExposureExDefault(double* s) override { *s = exDefault; return exDefaultOk; }
    // The request is recorded before the outcome is known, so a refused set still appears in setEx
    // while exNow stays unchanged.
    int SetExposureEx(double s) override {
        setEx.push_back(s);
        if (setExOk) exNow = s;
        return setExOk;
    }
    int IsBlackLevelSupported() override { return black; }
    int GetBlackLevel() override { return blackNow; }
    int GetBlackLevelMin() override { return blackMin; }
    int GetBlackLevelMax() override { return blackMax; }
    int GetBlackLevelDefault() override { return blackDefault; }
    // Records the value without changing blackNow, so later reads of the current level still
    // return 12.
    int SetBlackLevel(int v) override { setBlack.push_back(v); return 1; }
    int IsAutoBlackLevelSupported() override { return autoBlack; }
    // Reports autoOn through the pointer and always succeeds.
    int GetAutoBlackLevel(int* on) override { *on = autoOn; return 1; }
    int SetAutoBlackLevel(int on) override { setAuto.push_back(on); return 1; }
    int IsDefectCorrectionSupported() override { return defect; }
    int GetDefectCorrection() override { return defectOn; }
    int SetDefectCorrection(int on) override { setDefect.push_back(on); return 1; }
    int IsDefectCorrectionLevelSupported() override { return levels; }
    // Writes the current level through the pointer and always succeeds; the parts map 13107 to the
    // first entry of their list.
    int GetDefectCorrectionLevel(int* out) override { *out = level; return 1; }
    int GetDefectCorrectionLevelMin() override { return levelMin; }
    int GetDefectCorrectionLevelMax() override { return levelMax; }
    // Records the level without changing the level variable, so a reload still reads 13107.
    int SetDefectCorrectionLevel(unsigned v) override { setLevel.push_back(v); return 1; }
    // PGA stages 2..5, step 4 without a text of its own.
    int pga = 1, pgaLow = 3, pgaHigh = 5, pgaReadOk = 1;
    // PGA steps passed to the low and high setters, in call order.
    std::vector<int> setPgaLow, setPgaHigh;
    int IsPgaGainSupported() override { return pga; }
    int GetPgaGainMin() override { return 2; }
    int GetPgaGainMax() override { return 5; }
    int GetPgaGainLowDefault() override { return 2; }
    int GetPgaGainHighDefault() override { return 5; }
    // With pgaReadOk 0 both reads report failure, although the out value is still written.
    int GetPgaGainLow(int* v) override { *v = pgaLow; return pgaReadOk; }
    int GetPgaGainHigh(int* v) override { *v = pgaHigh; return pgaReadOk; }
    int SetPgaGainLow(int v) override { setPgaLow.push_back(v); return 1; }
    int SetPgaGainHigh(int v) override { setPgaHigh.push_back(v); return 1; }
    // Text exists for steps 2..5 only: i / 2 and (i % 2) * 5 give "1.0x" for step 2, "1.5x" for 3,
    // "2.0x" for 4 and "2.5x" for 5. The result is nonzero only when FormatWide reports a positive
    // count.
    int GetPgaGainText(int i, wchar_t* text, int capacity) override {
        if (i < 2 || i > 5) return 0;
        return dv::FormatWide(text, capacity, L"%d.%dx", i / 2, (i % 2) * 5) > 0;
    }
    // Short exposure mode and FPGA registers.
    int shortMode = 0, shortSupported = 1, lineCamera = 0;
    // Modes passed to SetShortExposureMode. The setter also stores the mode in shortMode, so later
    // reads follow it.
    std::vector<int> setShort;
    int HasShortExposureMode() override { return shortSupported; }
    int GetShortExposureMode(int* mode) override { *mode = shortMode; return 1; }
    int SetShortExposureMode(int mode) override { setShort.push_back(mode); shortMode = mode; return 1; }
    // Answers from lineCamera, which decides whether the FPGA temperature part counts as
    // supported.
    int HasFpgaTemperature() override { return lineCamera; }
    // Register 20 starts at 0x1234, whose bit 3 (value 8) is clear. Switching long exposure on
    // therefore gives 0x123C, and switching it off gives 0x1234 again.
    int fpga20 = 0x1234, fpgaReadOk = 1, fpgaWriteOk = 1;
    std::vector<int> fpgaWrites;
    // Only register 20 can be read. Any other register reports failure through ok and returns 0,
    // and so does register 20 when fpgaReadOk is 0.
    unsigned short ReadFpgaRegister(unsigned char reg, int* ok) override {
        *ok = reg == 20 ? fpgaReadOk : 0;
        return reg == 20 && fpgaReadOk ? (unsigned short)fpga20 : 0;
    }
    // Only register 20 is accepted. The value is recorded even when fpgaWriteOk refuses it, but
    // fpga20 changes only on success.
    int WriteFpgaRegister(unsigned char reg, unsigned short value) override {
        if (reg != 20) return 0;
        fpgaWrites.push_back(value);
        if (fpgaWriteOk) fpga20 = value;
        return fpgaWriteOk;
    }
};

// The host keeps part 19 hidden and its arrangement runs only for a supported part: this one
// reports itself supported.
class SupportedMaskfilter : public CPartsMaskfilterDlg {
public:
    using CPartsMaskfilterDlg::CPartsMaskfilterDlg;
    // Answers TRUE whatever the camera is, so the part's arrangement of its controls runs and can
    // be checked.
    BOOL IsSupported() override { return TRUE; }
};

// Dispatches every message already queued for this thread without waiting for new ones, so
// creations, shows and redraws take effect before the next check.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Text of a part's child control, looked up by control id.
std::wstring Text(HWND part, int id) { return testing_support::WindowText(::GetDlgItem(part, id)); }
bool Enabled(HWND part, int id) { return ::IsWindowEnabled(::GetDlgItem(part, id)) != FALSE; }
bool Checked(HWND part, int id) { return ::IsDlgButtonChecked(part, id) == BST_CHECKED; }
// BM_CLICK makes the button act as if clicked: it changes its check state and notifies the part
// before SendMessage returns, so the part's handler has run when the call comes back.
void Click(HWND part, int id) {
    ::SendMessageW(::GetDlgItem(part, id), BM_CLICK, 0, 0);
}
// CB_SETCURSEL alone sends no CBN_SELCHANGE. The notification a user's choice would produce is
// therefore sent to the part by hand, so that its handler runs.
void Select(HWND part, int id, int entry) {
    ::SendDlgItemMessageW(part, id, CB_SETCURSEL, entry, 0);
    ::SendMessageW(part, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)::GetDlgItem(part, id));
}
// The client rectangle starts at 0, so its bottom is the height in pixels.
int ClientHeight(HWND hwnd) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    return rc.bottom;
}
// MapDialogRect converts dialog units to pixels using the part's font, so a part's height can be
// compared with its template height. The width of 10 plays no part in the result.
int TemplateHeight(HWND part, int dialogUnits) {
    RECT rc = {0, 0, 10, dialogUnits};
    ::MapDialogRect(part, &rc);
    return rc.bottom;
}

// Shared setup: a simulated USB2 bus with one type-70 camera, a manual clock, camera record 0
// filled with known values, and a popup host window that parents the parts. Parts opened during a
// test are owned by m_parts and destroyed before the host in TearDown.
class FeatureParts : public ::testing::Test {
protected:
    // Members are built in declaration order, so the two scopes are made after m_clock and m_bus
    // exist. They route the clock and the driver I/O to these objects, and they are destroyed
    // before them.
    FeatureParts() : m_clockScope(m_clock), m_ioScope(m_bus) {}

    void SetUp() override {
        // The parts use trackbars, up-down controls and combo boxes, so these common control
        // classes are registered before any part window is created.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        // Camera type 70 at index 0 on the simulated bus. The returned handle lets tests count the
        // packets sent to it.
        m_camera = m_bus.AddCamera(70, 0);
        CCameraUnit& unit = Unit();
        // CreateCamera returns 1 and SelectDevice returns 0 when they succeed. The ASSERTs end the
        // setup early so no part reads a record that is not connected.
        ASSERT_EQ(unit.CreateCamera(70), 1);
        ASSERT_EQ(unit.SelectDevice(0, 0), 0);
        theApp.m_nCurCamera = 0;
        // Language 0 and the executable's own module as the resource source. The English tests
        // switch both and restore them at the end.
        theApp.m_nLanguage = 0;
        theApp.m_hResExe = GetModuleHandleW(nullptr);  // the texts of the parts
        // Colour value 2 and AutoIris 0 leave the colour rows enabled; tests lower them to check
        // disabled rows. The Bayer gains 110/120/130 and the colour gains 20..23 are all
        // different, so each edit can be matched to its own word.
        unit.m_Color = 2;
        unit.m_AutoIris = 0;
        unit.m_BayerMode = 1;
        unit.m_BayerArea = 1;
        unit.m_BayerAutoWB = 0;
        unit.m_BayerBGain = 110, unit.m_BayerGGain = 120, unit.m_BayerRGain = 130;
        for (int i = 0; i < 4; ++i) unit.m_ColorGain[i] = 20 + i;
        unit.m_Exposure = 300;
        // A 700×500 popup at the screen origin that parents the parts opened with Open.
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"parts", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr));
    }
    // The part windows go before their host. After that the record's adapter is destroyed, and
    // last the resource handle goes back to the executable in case a test ended before restoring
    // it.
    void TearDown() override {
        CloseParts();
        m_host.DestroyWindow();
        Unit().DestroyAdapter();
        AfxSetResourceHandle(GetModuleHandleW(nullptr));
    }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    // Destroys each window while its object is still alive, then deletes the objects by clearing
    // the vector.
    void CloseParts() {
        for (auto& part : m_parts) part->DestroyWindow();
        m_parts.clear();
    }

    // The record becomes a T2 camera with a recording adapter (the record deletes it).
    RecordingT2* UseT2() {
        // Any earlier adapter is destroyed before the new one is installed, so a second UseT2 in
        // the same test replaces the first.
        Unit().DestroyAdapter();
        auto* t2 = new RecordingT2;
        // The type and the adapter pointer are set together; the parts then take their T2 branches
        // from the record.
        Unit().m_Type = kT2Type;
        Unit().m_pT2Camera = t2;
        return t2;
    }
    template <class Part>
    Part* Open(Part* part = nullptr) {
        // A test can pass a subclass object it built itself; otherwise one is built with the
        // fixture's host as parent.
        if (!part) part = new Part(&m_host);
        // Stored before Create, so the fixture owns and deletes the object even when creation
        // fails.
        m_parts.emplace_back(part);
        // A failed creation is only recorded, because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(part->Create(Part::IDD, &m_host));
        part->ShowWindow(SW_SHOW);
        Pump();
        return part;
    }
    // Invalidates and repaints the part and all its children at once, then pumps, so the bitmap
    // saved into the binary directory shows the current state.
    void Shot(CPartsBaseDlg* part, const wchar_t* name) {
        ::RedrawWindow(part->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(testing_support::SaveScreenshot(part->m_hWnd, testing_support::BinDir() + L"\\" + name + L".bmp"));
    }
    // Number of packets the simulated camera received since its last ClearCalls. Tests compare
    // counts, not contents.
    int RegisterWrites() const { return (int)m_camera->SentPackets().size(); }

    dv::ManualClock m_clock;
    dv::sim::SimUsb2Bus m_bus;
    dv::ScopedClock m_clockScope;
    dv::ScopedUsb2DriverIo m_ioScope;
    // The simulated camera, shared with the bus.
    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
    CWnd m_host;
    // Owns every opened part. CloseParts destroys the windows before the objects are deleted.
    std::vector<std::unique_ptr<CPartsBaseDlg>> m_parts;
};

// Part 0 ---------------------------------------------------------------------------------------

TEST_F(FeatureParts, BayerPartShowsTheRecordAndWritesOnlyRecordWords) {
    // On creation the part reads the record: B 110, R 130, phase 1 and area 1 checked, and white
    // balance enabled because the colour value is 2.
    auto* part = Open<CPartsBayerConvertDlg>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(part->IsSupported());
    EXPECT_EQ(Text(h, IDC_PARTS_BAYER_B_EDIT), L"110");
    EXPECT_EQ(Text(h, IDC_PARTS_BAYER_R_EDIT), L"130");
    // The G slider tops out at 400, which the next typed value goes beyond.
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_BAYER_G_SLIDER, TBM_GETRANGEMAX, 0, 0), 400);
    EXPECT_TRUE(Checked(h, IDC_PARTS_BAYER_PHASE1));
    EXPECT_FALSE(Checked(h, IDC_PARTS_BAYER_PHASE0));
    EXPECT_TRUE(Checked(h, IDC_PARTS_BAYER_AREA));
    EXPECT_TRUE(Enabled(h, IDC_PARTS_AWB));
    Shot(part, L"part_bayer_ja");

    ::SetDlgItemTextW(h, IDC_PARTS_BAYER_G_EDIT, L"450");  // no range check: stored as typed
    // Setting an edit's text sends EN_CHANGE, so the part stores 450 at once. The slider cannot
    // follow past its top and stays at 400.
    EXPECT_EQ(Unit().m_BayerGGain, 450);
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_BAYER_G_SLIDER, TBM_GETPOS, 0, 0), 400);
    // Each phase button maps to a mode by its offset from PHASE0, so PHASE3 stores 3.
    Click(h, IDC_PARTS_BAYER_PHASE3);
    EXPECT_EQ(Unit().m_BayerMode, 3);
    // The area box was checked from m_BayerArea 1; a click clears it and stores 0.
    Click(h, IDC_PARTS_BAYER_AREA);
    EXPECT_EQ(Unit().m_BayerArea, 0);

    // SetDefault puts all three gains back to 100 and the phase to the camera's default, and
    // refills the edits and the phase buttons. The area word is left at its current 0.
    part->SetDefault();
    EXPECT_EQ(Unit().m_BayerBGain, 100);
    EXPECT_EQ(Unit().m_BayerGGain, 100);
    EXPECT_EQ(Unit().m_BayerRGain, 100);
    EXPECT_EQ(Unit().m_BayerMode, Unit().GetDefaultBayerMode());
    EXPECT_TRUE(Checked(h, IDC_PARTS_BAYER_PHASE0 + Unit().GetDefaultBayerMode()));
    EXPECT_EQ(Text(h, IDC_PARTS_BAYER_G_EDIT), L"100");
    EXPECT_EQ(Unit().m_BayerArea, 0);  // not a default

    // After a mirror change the phase is reloaded; a phase outside 0..3 checks none.
    Unit().m_BayerMode = 5;
    // Reload reads the phase again; 5 matches none of PHASE0..PHASE3, so every button is cleared.
    part->Reload();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Checked(h, IDC_PARTS_BAYER_PHASE0 + i)) << i;
}

TEST_F(FeatureParts, BayerPartIsDisabledInMonochromeWithItsValuesShown) {
    // With colour value 0 every Bayer control is disabled, yet the controls are still filled from
    // the record, so the B edit still reads 110.
    Unit().m_Color = 0;
    auto* part = Open<CPartsBayerConvertDlg>();
    HWND h = part->m_hWnd;
    for (int id : {IDC_PARTS_AWB, IDC_PARTS_BAYER_AREA, IDC_PARTS_BAYER_PHASE0, IDC_PARTS_BAYER_PHASE3,
                   IDC_PARTS_BAYER_B_SLIDER, IDC_PARTS_BAYER_G_EDIT, IDC_PARTS_BAYER_R_SPIN})
        EXPECT_FALSE(Enabled(h, id)) << id;
    EXPECT_EQ(Text(h, IDC_PARTS_BAYER_B_EDIT), L"110");
    Shot(part, L"part_bayer_mono_ja");
}

TEST_F(FeatureParts, WhiteBalanceShowsTheGainsOnceTheFramesTookTheRequest) {
    auto* part = Open<CPartsBayerConvertDlg>();
    HWND h = part->m_hWnd;
    // The click sets the request flag in the record, starts the polling timer with its fixed id
    // and disables the button.
    Click(h, IDC_PARTS_AWB);
    EXPECT_EQ(Unit().m_BayerAutoWB, 1);
    EXPECT_EQ(part->m_nAwbTimer, (int)CPartsBayerConvertDlg::kAwbTimerId);
    EXPECT_FALSE(Enabled(h, IDC_PARTS_AWB));
    ::SendMessageW(h, WM_TIMER, CPartsBayerConvertDlg::kAwbTimerId, 0);  // not yet: polls on
    // While m_BayerAutoWB is still 1, no frame has taken the request yet, so this tick leaves the
    // timer running.
    EXPECT_EQ(part->m_nAwbTimer, (int)CPartsBayerConvertDlg::kAwbTimerId);
    // The frame processing answers.
    Unit().m_BayerBGain = 140, Unit().m_BayerGGain = 100, Unit().m_BayerRGain = 170;
    // The frame side clears the flag after writing its gains. On the next tick the part sees 0,
    // kills the timer (m_nAwbTimer becomes -1), fills the edits and sliders with 140/100/170 and
    // enables the button again.
    Unit().m_BayerAutoWB = 0;
    ::SendMessageW(h, WM_TIMER, CPartsBayerConvertDlg::kAwbTimerId, 0);
    EXPECT_EQ(part->m_nAwbTimer, -1);
    EXPECT_EQ(Text(h, IDC_PARTS_BAYER_B_EDIT), L"140");
    EXPECT_EQ(Text(h, IDC_PARTS_BAYER_R_EDIT), L"170");
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_BAYER_R_SLIDER, TBM_GETPOS, 0, 0), 170);
    EXPECT_TRUE(Enabled(h, IDC_PARTS_AWB));
}

TEST_F(FeatureParts, WhiteBalanceWithoutFramesGivesUpAfterItsBound) {
    auto* part = Open<CPartsBayerConvertDlg>();
    HWND h = part->m_hWnd;
    Click(h, IDC_PARTS_AWB);
    // kAwbPollLimit - 1 ticks with no answer leave polling on. The tick that reaches the limit
    // stops the timer and enables the button. The request flag stays 1 and the shown gains stay
    // 110.
    for (int i = 0; i < CPartsBayerConvertDlg::kAwbPollLimit - 1; ++i)
        ::SendMessageW(h, WM_TIMER, CPartsBayerConvertDlg::kAwbTimerId, 0);
    EXPECT_NE(part->m_nAwbTimer, -1);
    ::SendMessageW(h, WM_TIMER, CPartsBayerConvertDlg::kAwbTimerId, 0);
    EXPECT_EQ(part->m_nAwbTimer, -1);
    EXPECT_TRUE(Enabled(h, IDC_PARTS_AWB));
    EXPECT_EQ(Unit().m_BayerAutoWB, 1);  // the request stays for the next frames
    EXPECT_EQ(Text(h, IDC_PARTS_BAYER_B_EDIT), L"110");
}

// Part 5 ---------------------------------------------------------------------------------------

TEST_F(FeatureParts, ColourGainSendsOneWritePerChangedValueOnly) {
    auto* part = Open<CPartsColorGainDlg>();
    HWND h = part->m_hWnd;
    // Each colour row is a slider at its base id with the edit at +1. The R edit shows
    // m_ColorGain[1], which is 21.
    EXPECT_EQ(Text(h, IDC_PARTS_COLOR_R + 1), L"21");
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_COLOR_G1, TBM_GETRANGEMAX, 0, 0), Unit().GetColorGainMaxG1());
    EXPECT_TRUE(Enabled(h, IDC_PARTS_COLOR_B + 1));
    Shot(part, L"part_color_gain_ja");

    // The size of one write, from a direct call.
    m_camera->ClearCalls();
    Unit().SetColorGainR(21);
    const int oneWrite = RegisterWrites();
    ASSERT_GT(oneWrite, 0);

    m_camera->ClearCalls();
    ::SetDlgItemTextW(h, IDC_PARTS_COLOR_R + 1, L"21");  // the same value again: nothing sent
    // Typing the value already stored sends nothing, because the part compares the new value with
    // the record before writing.
    EXPECT_EQ(RegisterWrites(), 0);
    ::SetDlgItemTextW(h, IDC_PARTS_COLOR_R + 1, L"40");
    // A changed value costs exactly one write, and it updates the word, the slider and what the
    // camera reads back.
    EXPECT_EQ(RegisterWrites(), oneWrite);
    EXPECT_EQ(Unit().m_ColorGain[1], 40);
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_COLOR_R, TBM_GETPOS, 0, 0), 40);
    EXPECT_EQ(Unit().ReadColorGainR(), 40);

    // Default: every word whole from the camera, four writes, no second round from the edits.
    m_camera->ClearCalls();
    part->SetDefault();
    // Exactly 4 × oneWrite: SetDefault writes each of the four words once with the camera's
    // defaults, and refilling the edits afterwards triggers no further writes.
    EXPECT_EQ(RegisterWrites(), 4 * oneWrite);
    EXPECT_EQ(Unit().m_ColorGain[0], Unit().GetDefaultColorGainG1());
    EXPECT_EQ(Unit().m_ColorGain[3], Unit().GetDefaultColorGainG2());
    EXPECT_EQ(Text(h, IDC_PARTS_COLOR_G2 + 1), std::to_wstring(Unit().GetDefaultColorGainG2()));
}

TEST_F(FeatureParts, ColourGainRowsAreDisabledUnderAutomaticGainAndInMonochrome) {
    // Two cases: AutoIris 2 with colour 2, and AutoIris 0 with colour 1. In both, every id from
    // the G1 slider to G2's third control is disabled, while the values stay visible (G2 still
    // reads 23).
    for (int autoIris : {2, 0}) {
        Unit().m_AutoIris = autoIris;
        Unit().m_Color = autoIris == 2 ? 2 : 1;
        // Parts opened in the loop stay in m_parts until TearDown.
        auto* part = Open<CPartsColorGainDlg>();
        for (int id = IDC_PARTS_COLOR_G1; id <= IDC_PARTS_COLOR_G2 + 2; ++id)
            EXPECT_FALSE(Enabled(part->m_hWnd, id)) << id;
        EXPECT_EQ(Text(part->m_hWnd, IDC_PARTS_COLOR_G2 + 1), L"23");
        if (autoIris == 2) Shot(part, L"part_color_gain_ai2_ja");
    }
}

// Part 17 --------------------------------------------------------------------------------------

// Type 55's own access, with its set operation recorded instead of sent.
class Recording55 : public CBlackLevelAccess {
public:
    // The real type-55 access is built from the record, so range, default and automatic queries
    // come from the camera code. Set only appends the value to the caller's vector and reports
    // success.
    Recording55(CCameraUnit& camera, std::vector<int>& sets) : m_real(MakeBlackLevelAccess(camera)), m_sets(sets) {}
    int GetMin() override { return m_real->GetMin(); }
    int GetMax() override { return m_real->GetMax(); }
    int GetDefault() override { return m_real->GetDefault(); }
    bool HasAuto() override { return m_real->HasAuto(); }
    bool Set(int value) override {
        m_sets.push_back(value);
        return true;
    }

private:
    std::unique_ptr<CBlackLevelAccess> m_real;
    // Refers to the sets vector of the BlackLevel55 part that made this access.
    std::vector<int>& m_sets;
};

class BlackLevel55 : public CPartsBlackLevelDlg {
public:
    using CPartsBlackLevelDlg::CPartsBlackLevelDlg;
    std::vector<int> sets;
    // Hands the part the recording access in place of the one it would build.
    std::unique_ptr<CBlackLevelAccess> MakeAccess() override { return std::make_unique<Recording55>(Camera(), sets); }
};

TEST_F(FeatureParts, BlackLevelOfType55ShowsItsRangeAndDefaultWrites300) {
    // With no adapter and type 55 the part takes the type-55 branch: range 0..65535 and no
    // automatic box.
    Unit().DestroyAdapter();
    Unit().m_Type = 55;
    auto* part = Open<BlackLevel55>(new BlackLevel55(&m_host));
    HWND h = part->m_hWnd;
    EXPECT_TRUE(part->IsSupported());
    EXPECT_EQ(Text(h, IDC_PARTS_BLACK_RANGE), L"設定範囲：0～65535");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, IDC_PARTS_BLACK_AUTO)));
    Shot(part, L"part_black_level_55_ja");
    part->SetDefault();
    ASSERT_FALSE(part->sets.empty());
    // SetDefault sends 300 as its first set and shows it in the edit.
    EXPECT_EQ(part->sets.front(), 300);
    EXPECT_EQ(Text(h, IDC_PARTS_BLACK_EDIT), L"300");
    part->sets.clear();
    ::SetDlgItemTextW(h, IDC_PARTS_BLACK_EDIT, L"70000");  // typed values go as typed
    // 70000 is above the shown maximum and is still passed on unchanged.
    EXPECT_EQ(part->sets, std::vector<int>{70000});
    Unit().m_Type = 0;
}

TEST_F(FeatureParts, AutomaticBlackLevelOfAT2CameraLocksTheEditUntilUnchecked) {
    RecordingT2* t2 = UseT2();
    auto* part = Open<CPartsBlackLevelDlg>();
    HWND h = part->m_hWnd;
    // Automatic black level is reported on, so the box is checked and the edit disabled. The edit
    // still shows the current 12, and the range comes from the 0..4095 answers.
    EXPECT_TRUE(Checked(h, IDC_PARTS_BLACK_AUTO));
    EXPECT_FALSE(Enabled(h, IDC_PARTS_BLACK_EDIT));
    EXPECT_EQ(Text(h, IDC_PARTS_BLACK_EDIT), L"12");
    EXPECT_EQ(Text(h, IDC_PARTS_BLACK_RANGE), L"設定範囲：0～4095");
    // Filling the part from the adapter makes no SetBlackLevel call.
    EXPECT_TRUE(t2->setBlack.empty());  // filling sends nothing
    Shot(part, L"part_black_level_t2_ja");
    // Unchecking the box sends SetAutoBlackLevel(0) and enables the edit. A value typed afterwards
    // goes straight to SetBlackLevel.
    Click(h, IDC_PARTS_BLACK_AUTO);
    EXPECT_TRUE(Enabled(h, IDC_PARTS_BLACK_EDIT));
    EXPECT_EQ(t2->setAuto, std::vector<int>{0});
    ::SetDlgItemTextW(h, IDC_PARTS_BLACK_EDIT, L"33");
    EXPECT_EQ(t2->setBlack, std::vector<int>{33});
}

// Part 24 --------------------------------------------------------------------------------------

TEST_F(FeatureParts, DefectCorrectionChoosesHighMidLowOverTheCamerasLevelRange) {
    RecordingT2* t2 = UseT2();
    auto* part = Open<CPartsDefectPixelCorrectionDlg>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(part->IsSupported());
    EXPECT_TRUE(Checked(h, IDC_PARTS_DEFECT_CHECK));
    EXPECT_EQ(Unit().m_DefectCorrection, 1);
    // Level 13107 of 0..65535 is 20 %, which selects entry 0. The numeric edit and its range text
    // are hidden, so the window is shorter than its 38-unit template.
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_DEFECT_LIST, CB_GETCURSEL, 0, 0), 0);  // 20 %: High
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, IDC_PARTS_DEFECT_EDIT)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, IDC_PARTS_DEFECT_RANGE)));
    EXPECT_LT(ClientHeight(h), TemplateHeight(h, 38));
    Shot(part, L"part_defect_ja");
    Select(h, IDC_PARTS_DEFECT_LIST, 1);
    // Entries 1 and 2 send 39321 and 65535, which are 60 % and 100 % of the maximum.
    Select(h, IDC_PARTS_DEFECT_LIST, 2);
    EXPECT_EQ(t2->setLevel, (std::vector<unsigned>{39321, 65535}));
    // Unchecking sends 0, stores 0 in the record and disables the level list.
    Click(h, IDC_PARTS_DEFECT_CHECK);
    EXPECT_EQ(Unit().m_DefectCorrection, 0);
    EXPECT_EQ(t2->setDefect, std::vector<int>{0});
    EXPECT_FALSE(Enabled(h, IDC_PARTS_DEFECT_LIST));
}

TEST_F(FeatureParts, DefectCorrectionWithoutLevelsKeepsOnlyItsCheckBox) {
    RecordingT2* t2 = UseT2();
    // With levels 0 only the check box stays; defectOn 0 starts it clear.
    t2->levels = 0;
    t2->defectOn = 0;
    auto* part = Open<CPartsDefectPixelCorrectionDlg>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(h, IDC_PARTS_DEFECT_CHECK)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, IDC_PARTS_DEFECT_LIST)));
    EXPECT_FALSE(Checked(h, IDC_PARTS_DEFECT_CHECK));
    RECT edit;
    ::GetWindowRect(::GetDlgItem(h, IDC_PARTS_DEFECT_EDIT), &edit);
    // The window shrinks by exactly the edit's height. GetWindowRect still gives the size of a
    // hidden control.
    EXPECT_EQ(ClientHeight(h), TemplateHeight(h, 38) - (edit.bottom - edit.top));
    // A click on the clear box sends 1.
    Click(h, IDC_PARTS_DEFECT_CHECK);
    EXPECT_EQ(t2->setDefect, std::vector<int>{1});
}

// Parts 6 and 9 --------------------------------------------------------------------------------

TEST_F(FeatureParts, ExposureOfAUsb2CameraHasNoTimeTextAndAppliesEveryChange) {
    auto* part = Open<CPartsExposureDlg>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(part->IsSupported());
    // On this USB2 camera the time text is hidden and the window is shorter than its 28-unit
    // template. The edit shows m_Exposure, which is 300.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, IDC_PARTS_EXPOSURE_TIME)));
    EXPECT_LT(ClientHeight(h), TemplateHeight(h, 28));
    EXPECT_EQ(Text(h, IDC_PARTS_EXPOSURE_EDIT), L"300");
    Shot(part, L"part_exposure_ja");
    ::SetDlgItemTextW(h, IDC_PARTS_EXPOSURE_EDIT, L"420");
    // Each change goes to both the record and the camera at once: GetExposure reads 420 back.
    EXPECT_EQ(Unit().m_Exposure, 420);
    EXPECT_EQ(Unit().GetExposure(), 420);
    // EnableControls(FALSE) disables the slider as well.
    part->EnableControls(FALSE);
    EXPECT_FALSE(Enabled(h, IDC_PARTS_EXPOSURE_SLIDER));
    part->SetDefault();
    EXPECT_EQ(Unit().m_Exposure, Unit().GetDefaultExposure());
}

TEST_F(FeatureParts, ExposureOfAT2CameraShowsItsTimeAndRefreshesUnderAutomaticExposure) {
    // Language 1 here. On a T2 camera the time text turns the shutter value 9000 into 900.0 msec
    // and 1/1.11 sec, and the window keeps its full 28-unit height.
    theApp.m_nLanguage = 1;
    RecordingT2* t2 = UseT2();
    Unit().m_AutoIris = 1;
    auto* part = Open<CPartsExposureDlg>();
    HWND h = part->m_hWnd;
    EXPECT_EQ(Text(h, IDC_PARTS_EXPOSURE_TIME), L"1/1.11sec\t900.0msec");
    EXPECT_EQ(ClientHeight(h), TemplateHeight(h, 28));
    Shot(part, L"part_exposure_t2_ja");
    // Under AutoIris 1 the frame side changes the exposure, and the refresh timer reloads the edit
    // and the slider from the record.
    Unit().m_Exposure = 777;  // the frame processing's automatic exposure
    ::SendMessageW(h, WM_TIMER, CPartsExposureDlg::kRefreshTimerId, 0);
    EXPECT_EQ(Text(h, IDC_PARTS_EXPOSURE_EDIT), L"777");
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_EXPOSURE_SLIDER, TBM_GETPOS, 0, 0), 777);
    (void)t2;
    // Restores the language for the tests that follow.
    theApp.m_nLanguage = 0;
}

TEST_F(FeatureParts, ExposureUnitPartListsTheRangesUnitsAndSwitchesUnitsWithoutAWrite) {
    RecordingT2* t2 = UseT2();
    // exposureEx 1 makes the unit part supported. A range of 10 µs to 60 s gives three units: µs,
    // ms and s.
    t2->exposureEx = 1;
    auto* part = Open<CPartsExposureUnitDlg>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(part->IsSupported());
    ASSERT_EQ(part->m_UnitCombo.GetCount(), 3);
    EXPECT_EQ(part->m_Units[0], CPartsExposureUnitDlg::kMicroseconds);
    EXPECT_EQ(part->m_Units[2], CPartsExposureUnitDlg::kSeconds);
    EXPECT_EQ(Text(h, IDC_PARTS_EXPOSURE_RANGE), L"設定範囲：10μs～60s");
    // The current 0.015625 s is shown in the ms unit as 15.625, and filling the part sends
    // nothing.
    EXPECT_EQ(Text(h, IDC_PARTS_EXPOSURE_EDIT), L"15.625");
    EXPECT_EQ(part->m_UnitCombo.GetCurSel(), 1);  // ms
    EXPECT_TRUE(t2->setEx.empty());
    Shot(part, L"part_exposure_unit_ja");

    // Switching to µs converts the shown value to 15625 without a SetExposureEx call.
    Select(h, IDC_PARTS_EXPOSURE_UNIT, 0);  // μs: the same time shown in another unit
    EXPECT_EQ(Text(h, IDC_PARTS_EXPOSURE_EDIT), L"15625");
    EXPECT_TRUE(t2->setEx.empty());

    // In the s unit the text 1.25 is sent as 1.25 s and stored in m_ExposureEx. In the ms unit the
    // same text is sent as 0.00125 s.
    Select(h, IDC_PARTS_EXPOSURE_UNIT, 2);
    ::SetDlgItemTextW(h, IDC_PARTS_EXPOSURE_EDIT, L"1.25");
    ASSERT_EQ(t2->setEx.size(), 1u);
    EXPECT_DOUBLE_EQ(t2->setEx.back(), 1.25);
    EXPECT_DOUBLE_EQ(Unit().m_ExposureEx, 1.25);
    Select(h, IDC_PARTS_EXPOSURE_UNIT, 1);
    ::SetDlgItemTextW(h, IDC_PARTS_EXPOSURE_EDIT, L"1.25");
    EXPECT_DOUBLE_EQ(t2->setEx.back(), 0.00125);

    // A text that is no number is refused, not applied as 0 s.
    const size_t sets = t2->setEx.size();
    ::SetDlgItemTextW(h, IDC_PARTS_EXPOSURE_EDIT, L"abc");
    // Text that does not parse as a number sends nothing and leaves the stored 0.00125 as it is.
    EXPECT_EQ(t2->setEx.size(), sets);
    EXPECT_DOUBLE_EQ(Unit().m_ExposureEx, 0.00125);

    part->SetDefault();
    // SetDefault applies the default of 0.002 s, which the ms unit shows as "2".
    EXPECT_DOUBLE_EQ(Unit().m_ExposureEx, 0.002);
    EXPECT_EQ(Text(h, IDC_PARTS_EXPOSURE_EDIT), L"2");
    // With setExOk 0 the camera refuses the new default of 0.5 s, and the record keeps 0.002.
    t2->setExOk = 0;
    t2->exDefault = 0.5;
    part->SetDefault();  // refused by the camera: nothing shown or stored
    EXPECT_DOUBLE_EQ(Unit().m_ExposureEx, 0.002);
}

TEST_F(FeatureParts, ExposureUnitListOfAShortRangeHoldsNanoAndMicroseconds) {
    RecordingT2* t2 = UseT2();
    t2->exposureEx = 1;
    // A range of 1 ns to 0.5 ms gives only the ns and µs units, and the current 0.0002 s is shown
    // as 200.
    t2->exMin = 0.000000001;
    t2->exMax = 0.0005;
    t2->exNow = 0.0002;
    auto* part = Open<CPartsExposureUnitDlg>();
    ASSERT_EQ(part->m_UnitCombo.GetCount(), 2);
    EXPECT_EQ(part->m_Units[0], CPartsExposureUnitDlg::kNanoseconds);
    EXPECT_EQ(part->m_Units[1], CPartsExposureUnitDlg::kMicroseconds);
    EXPECT_EQ(Text(part->m_hWnd, IDC_PARTS_EXPOSURE_EDIT), L"200");
}

TEST_F(FeatureParts, ExposureSetPartAppliesOnlyOnItsButton) {
    auto* part = Open<CPartsExposureSetDlg>();
    HWND h = part->m_hWnd;
    // The set part reports unsupported for this camera but works when opened. Typing moves only
    // the slider; the record and the camera change only when the button is pressed.
    EXPECT_FALSE(part->IsSupported());
    ::SetDlgItemTextW(h, IDC_PARTS_EXPOSURE_EDIT, L"500");
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_EXPOSURE_SLIDER, TBM_GETPOS, 0, 0), 500);
    EXPECT_EQ(Unit().m_Exposure, 300);
    Click(h, IDC_PARTS_EXPOSURE_SET_BTN);
    EXPECT_EQ(Unit().m_Exposure, 500);
    EXPECT_EQ(Unit().GetExposure(), 500);
}

// Parts 3 and 4 ----------------------------------------------------------------------------------

TEST_F(FeatureParts, GainPartsSetTheCameraGainAndPart3LeavesItToAutomaticGain) {
    // Part 4 (the group box) is supported and part 3 is not. Both fill from m_GlobalGain 40
    // without writing it back.
    Unit().m_GlobalGain = 40;
    auto* groupbox = Open<CPartsGainGroupboxDlg>();
    auto* hidden = Open<CPartsGainDlg>();
    EXPECT_TRUE(groupbox->IsSupported());
    EXPECT_FALSE(hidden->IsSupported());
    HWND g = groupbox->m_hWnd, h = hidden->m_hWnd;
    EXPECT_EQ(Text(g, IDC_PARTS_GAIN_EDIT), L"40");
    // The slider range ends at the record's GetGainMax.
    EXPECT_EQ(::SendDlgItemMessageW(g, IDC_PARTS_GAIN_SLIDER, TBM_GETRANGEMAX, 0, 0), Unit().GetGainMax());
    EXPECT_EQ(Unit().m_GlobalGain, 40);  // filling stores nothing
    Shot(groupbox, L"part_gain_groupbox_ja");
    Shot(hidden, L"part_gain_ja");

    // Typing in part 4 stores the gain, writes it to the camera and moves the slider.
    m_camera->ClearCalls();
    ::SetDlgItemTextW(g, IDC_PARTS_GAIN_EDIT, L"50");
    EXPECT_EQ(Unit().m_GlobalGain, 50);
    EXPECT_GT(RegisterWrites(), 0);
    EXPECT_EQ(::SendDlgItemMessageW(g, IDC_PARTS_GAIN_SLIDER, TBM_GETPOS, 0, 0), 50);

    // Under automatic gain part 4 still sets the camera; part 3 only stores.
    Unit().m_AutoIris = 2;
    // With AutoIris 2, part 4 still writes to the camera, while part 3 only stores the value and
    // sends no packet.
    m_camera->ClearCalls();
    ::SetDlgItemTextW(g, IDC_PARTS_GAIN_EDIT, L"60");
    EXPECT_GT(RegisterWrites(), 0);
    m_camera->ClearCalls();
    ::SetDlgItemTextW(h, IDC_PARTS_GAIN_EDIT, L"70");
    EXPECT_EQ(Unit().m_GlobalGain, 70);
    EXPECT_EQ(RegisterWrites(), 0);

    // Reload shows the record and sends nothing.
    Unit().m_GlobalGain = 33;
    m_camera->ClearCalls();
    // Reload refreshes the edit from the record without a write.
    groupbox->Reload();
    EXPECT_EQ(Text(g, IDC_PARTS_GAIN_EDIT), L"33");
    EXPECT_EQ(RegisterWrites(), 0);
}

TEST_F(FeatureParts, Part3FollowsTheGainAutomaticGainWritesOnItsTimer) {
    Unit().m_AutoIris = 2;
    Unit().m_GlobalGain = 10;
    auto* part = Open<CPartsGainDlg>();
    HWND h = part->m_hWnd;
    // A moved slider changes the word but not the camera.
    m_camera->ClearCalls();
    // Setting the position and then sending the scroll notification imitates the end of a drag.
    // Part 3 under automatic gain stores 25 and sends no packet.
    HWND slider = ::GetDlgItem(h, IDC_PARTS_GAIN_SLIDER);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, 25);
    ::SendMessageW(h, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 25), (LPARAM)slider);
    EXPECT_EQ(Unit().m_GlobalGain, 25);
    EXPECT_EQ(RegisterWrites(), 0);
    // The automatic exposure writes its own gain; the timer shows it.
    Unit().m_GlobalGain = 12;
    // Calling OnTimer with the follow id refreshes the edit and the slider from the record, again
    // without a packet.
    part->OnTimer(CPartsGainDlg::kFollowTimerId);
    EXPECT_EQ(Text(h, IDC_PARTS_GAIN_EDIT), L"12");
    EXPECT_EQ(::SendMessageW(slider, TBM_GETPOS, 0, 0), 12);
    EXPECT_EQ(RegisterWrites(), 0);
    // KillTimer succeeds only if a timer with this id exists on the part's window, which shows the
    // part started it under AutoIris 2.
    EXPECT_TRUE(::KillTimer(h, CPartsGainDlg::kFollowTimerId));  // it runs
}

TEST_F(FeatureParts, GainDefaultSendsTheColourGainsAgainAndAGainRangeOfNothingHasOnePosition) {
    CCameraUnit& unit = Unit();
    auto* part = Open<CPartsGainGroupboxDlg>();
    m_camera->ClearCalls();
    unit.SetColorGainG1(unit.m_ColorGain[0]);
    unit.SetColorGainR(unit.m_ColorGain[1]);
    unit.SetColorGainB(unit.m_ColorGain[2]);
    unit.SetColorGainG2(unit.m_ColorGain[3]);
    // colourWrites counts the packets for writing the four current colour gains. SetDefault must
    // send more than that, so it sends the colour gains again along with the gain itself.
    const int colourWrites = RegisterWrites();
    m_camera->ClearCalls();
    part->SetDefault();
    EXPECT_EQ(unit.m_GlobalGain, unit.GetDefaultGain());
    EXPECT_GT(RegisterWrites(), colourWrites);
    EXPECT_EQ(Text(part->m_hWnd, IDC_PARTS_GAIN_EDIT), std::to_wstring(unit.GetDefaultGain()));
    CloseParts();

    // After UseT2 the slider range is 0..0, a single position.
    UseT2();  // a head without gain control: 0..0
    auto* t2Part = Open<CPartsGainGroupboxDlg>();
    HWND h = t2Part->m_hWnd;
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_GAIN_SLIDER, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_GAIN_SLIDER, TBM_GETRANGEMAX, 0, 0), 0);
}

// Part 20 ----------------------------------------------------------------------------------------

// A parent that counts the private messages its parts send.
class CountingHost : public CWnd {
public:
    // Counts the private messages the parts send. WindowProc passes every message on to CWnd, so
    // the window otherwise behaves normally.
    int mirrorChanged = 0, exports = 0, imports = 0;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP_MIRROR_CHANGED) ++mirrorChanged;
        if (msg == WM_APP_EXPORT_SETTINGS) ++exports;
        if (msg == WM_APP_IMPORT_SETTINGS) ++imports;
        return CWnd::WindowProc(msg, wp, lp);
    }
};

TEST(MirrorPhase, SwapsRowsForTheVerticalAndColumnsForTheHorizontalMirror) {
    // Vertical mirroring swaps phases 0↔1 and 2↔3, horizontal mirroring swaps 0↔2 and 1↔3, and two
    // horizontal swaps give the phase back.
    const int vertical[] = {1, 0, 3, 2}, horizontal[] = {2, 3, 0, 1};
    for (int phase = 0; phase < 4; ++phase) {
        EXPECT_EQ(BayerPhaseAfterMirror(phase, true), vertical[phase]);
        EXPECT_EQ(BayerPhaseAfterMirror(phase, false), horizontal[phase]);
        EXPECT_EQ(BayerPhaseAfterMirror(BayerPhaseAfterMirror(phase, false), false), phase);
    }
    // Phases outside 0..3 are returned unchanged.
    for (int odd : {-1, 4, 9}) EXPECT_EQ(BayerPhaseAfterMirror(odd, true), odd);
}

TEST_F(FeatureParts, MirrorPartSwapsThePhaseAndTellsTheHost) {
    CountingHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"mirror host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    // Created on the counting host, so the messages the part sends to its parent are counted.
    auto* part = new CPartsMirrorDlg(&host);
    m_parts.emplace_back(part);
    ASSERT_TRUE(part->Create(CPartsMirrorDlg::IDD, &host));
    HWND h = part->m_hWnd;
    // Phase 1 from SetUp. A vertical flip turns it into 0 and posts one message to the host.
    CCameraUnit& unit = Unit();  // type 70: the phase follows both mirrors; no horizontal mirror
    EXPECT_FALSE(Enabled(h, IDC_PARTS_MIRROR_H));
    EXPECT_TRUE(Enabled(h, IDC_PARTS_MIRROR_V));
    Shot(part, L"part_mirror_ja");

    Click(h, IDC_PARTS_MIRROR_V);
    EXPECT_EQ(unit.m_MirrorV, 1);
    EXPECT_EQ(unit.m_BayerMode, 0);
    EXPECT_EQ(host.mirrorChanged, 1);
    // The horizontal box on and off (by the program: the user cannot click it here).
    for (UINT check : {BST_CHECKED, BST_UNCHECKED}) {
        ::CheckDlgButton(h, IDC_PARTS_MIRROR_H, check);
        ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDC_PARTS_MIRROR_H, BN_CLICKED), (LPARAM)::GetDlgItem(h, IDC_PARTS_MIRROR_H));
    }
    // Checking and then unchecking the horizontal box turns phase 0 into 2 and back into 0, with
    // one message each, for 3 in all.
    EXPECT_EQ(unit.m_MirrorH, 0);
    EXPECT_EQ(unit.m_BayerMode, 0);
    EXPECT_EQ(host.mirrorChanged, 3);
    // A value outside 0..3 is left alone by a further vertical flip.
    unit.m_BayerMode = 7;  // outside 0..3: kept
    Click(h, IDC_PARTS_MIRROR_V);
    EXPECT_EQ(unit.m_BayerMode, 7);

    // Default: the camera's mirrors, the phase left alone, no message.
    unit.m_BayerMode = 2;
    unit.m_MirrorH = 1;
    // SetDefault sets both mirrors to the camera's defaults (horizontal 0) and keeps phase 2.
    part->SetDefault();
    EXPECT_EQ(unit.m_MirrorV, unit.GetDefaultMirrorV());
    EXPECT_EQ(unit.m_MirrorH, 0);
    EXPECT_EQ(unit.m_BayerMode, 2);
    EXPECT_EQ(host.mirrorChanged, 4);
    EXPECT_EQ(Checked(h, IDC_PARTS_MIRROR_V), unit.m_MirrorV == 1);
    // The part is closed before the local host window is destroyed.
    CloseParts();
    host.DestroyWindow();
}

// Part 25 ----------------------------------------------------------------------------------------

TEST_F(FeatureParts, SettingsFilePartAsksTheHost) {
    CountingHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"ini host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    auto* part = new CPartsIniDlg(&host);
    m_parts.emplace_back(part);
    ASSERT_TRUE(part->Create(CPartsIniDlg::IDD, &host));
    EXPECT_TRUE(part->IsSupported());
    // Save asks the parent to export settings and Load asks it to import them; the part itself
    // does neither.
    Click(part->m_hWnd, IDC_PARTS_INI_SAVE);
    EXPECT_EQ(host.exports, 1);
    EXPECT_EQ(host.imports, 0);
    Click(part->m_hWnd, IDC_PARTS_INI_LOAD);
    EXPECT_EQ(host.imports, 1);
    Shot(part, L"part_ini_ja");
    CloseParts();
    host.DestroyWindow();
}

// Parts 1 and 2 ----------------------------------------------------------------------------------

TEST_F(FeatureParts, SoftFilterRowsStoreTheWordsAndDefaultResetsThem) {
    CCameraUnit& unit = Unit();
    // Colour soft filter filled from the record: brightness -30 and hue 90, with the hue slider
    // starting at -360.
    unit.m_Brightness = -30;
    unit.m_Hue = 90;
    unit.m_Gamma = 150;
    auto* part = Open<CPartsSoftfilterColorDlg>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(part->IsSupported());
    EXPECT_EQ(Text(h, IDC_PARTS_BRIGHTNESS + 1), L"-30");
    EXPECT_EQ(Text(h, IDC_PARTS_HUE + 1), L"90");
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_HUE, TBM_GETRANGEMIN, 0, 0), -360);
    EXPECT_TRUE(Enabled(h, IDC_PARTS_HUE + 1));
    Shot(part, L"part_softfilter_color_ja");
    ::SetDlgItemTextW(h, IDC_PARTS_CONTRAST + 1, L"500");  // typed beyond the range: stored as typed
    // Contrast 500 is stored as typed, while the slider stays clamped at its top of 127.
    EXPECT_EQ(unit.m_Contrast, 500);
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_CONTRAST, TBM_GETPOS, 0, 0), 127);
    // SetDefault sets brightness, contrast and hue to 0 and gamma to 100, and refills the edits.
    part->SetDefault();
    EXPECT_EQ(unit.m_Brightness, 0);
    EXPECT_EQ(unit.m_Contrast, 0);
    EXPECT_EQ(unit.m_Hue, 0);
    EXPECT_EQ(unit.m_Gamma, 100);
    EXPECT_EQ(Text(h, IDC_PARTS_GAMMA + 1), L"100");

    // Part 1 has no hue and saturation rows but its default clears them too.
    unit.m_Hue = 5;
    // The BW part's SetDefault clears the hue as well.
    auto* bw = Open<CPartsSoftfilterBWDlg>();
    EXPECT_FALSE(bw->IsSupported());
    Shot(bw, L"part_softfilter_bw_ja");
    bw->SetDefault();
    EXPECT_EQ(unit.m_Hue, 0);
}

TEST_F(FeatureParts, SoftFilterOfMonochromeAndConverterCameras) {
    CCameraUnit& unit = Unit();
    // Colour value 0 disables the hue and saturation rows but still fills them (saturation 40);
    // brightness stays enabled.
    unit.m_Color = 0;
    unit.m_Saturation = 40;
    auto* mono = Open<CPartsSoftfilterColorDlg>();
    HWND h = mono->m_hWnd;
    for (int id = IDC_PARTS_HUE; id <= IDC_PARTS_SATURATION + 2; ++id) EXPECT_FALSE(Enabled(h, id)) << id;
    EXPECT_EQ(Text(h, IDC_PARTS_SATURATION + 1), L"40");
    EXPECT_TRUE(Enabled(h, IDC_PARTS_BRIGHTNESS + 1));
    CloseParts();

    // Without an adapter, types 101 and 102 differ only in the lower ends: 0 for every row on 101;
    // hue -360, contrast -127 and the others -255 on 102. On both, brightness tops out at 255 and
    // sharpness at 30.
    unit.DestroyAdapter();
    unit.m_Color = 2;
    for (int type : {101, 102}) {
        unit.m_Type = type;
        auto* part = Open<CPartsSoftfilterColorDlg>();
        for (int row : {IDC_PARTS_BRIGHTNESS, IDC_PARTS_CONTRAST, IDC_PARTS_HUE, IDC_PARTS_SATURATION}) {
            // The expected lower end: 0 for every row of type 101; on type 102, -360 for hue, -127
            // for contrast and -255 otherwise.
            const int lowest = type == 101 ? 0 : (row == IDC_PARTS_HUE ? -360 : row == IDC_PARTS_CONTRAST ? -127 : -255);
            EXPECT_EQ(::SendDlgItemMessageW(part->m_hWnd, row, TBM_GETRANGEMIN, 0, 0), lowest) << type << " " << row;
        }
        EXPECT_EQ(::SendDlgItemMessageW(part->m_hWnd, IDC_PARTS_BRIGHTNESS, TBM_GETRANGEMAX, 0, 0), 255) << type;
        EXPECT_EQ(::SendDlgItemMessageW(part->m_hWnd, IDC_PARTS_SHARPNESS, TBM_GETRANGEMAX, 0, 0), 30) << type;
        CloseParts();
    }
}

// Part 18 ----------------------------------------------------------------------------------------

TEST(PgaEntries, EntryIsTheStepLessTheHeadsFirstStep) {
    for (int min : {0, 2, 7}) {
        // An entry is the step less the head's first step; PgaStepOfEntry reverses it, so min + 5
        // round-trips.
        EXPECT_EQ(PgaEntryOfStep(min, min), 0);
        EXPECT_EQ(PgaEntryOfStep(min + 3, min), 3);
        EXPECT_EQ(PgaStepOfEntry(PgaEntryOfStep(min + 5, min), min), min + 5);
    }
}

std::wstring ListText(HWND part, int id, int entry) {
    // Zeroed, so a failed CB_GETLBTEXT gives an empty string.
    wchar_t text[64] = {};
    ::SendDlgItemMessageW(part, id, CB_GETLBTEXT, entry, (LPARAM)text);
    return text;
}

TEST_F(FeatureParts, PgaPartListsTheHeadsStepsAndSetsTheChosenOne) {
    RecordingT2* t2 = UseT2();
    auto* part = Open<CPartsGainPGADlg>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(part->IsSupported());
    // Steps 2..5 give four entries, each the part's prefix followed by GetPgaGainText. Low step 3
    // selects entry 1 and high step 5 selects entry 3.
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_PGA_LOW, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(ListText(h, IDC_PARTS_PGA_LOW, 0), L"PGA_GAIN 1.0x");
    EXPECT_EQ(ListText(h, IDC_PARTS_PGA_HIGH, 1), L"PGA_GAIN 1.5x");
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_PGA_LOW, CB_GETCURSEL, 0, 0), 1);   // step 3
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_PGA_HIGH, CB_GETCURSEL, 0, 0), 3);  // step 5
    Shot(part, L"part_pga_ja");
    // Entry 2 is step 4, which is sent to the adapter and stored in the record.
    Select(h, IDC_PARTS_PGA_LOW, 2);
    EXPECT_EQ(t2->setPgaLow, std::vector<int>{4});
    EXPECT_EQ(Unit().m_PgaGainLow, 4);
    // SetDefault sends the low default 2 and the high default 5, and selects entry 0 in the low
    // list.
    part->SetDefault();
    EXPECT_EQ(t2->setPgaLow.back(), 2);
    EXPECT_EQ(t2->setPgaHigh.back(), 5);
    EXPECT_EQ(Unit().m_PgaGainHigh, 5);
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_PGA_LOW, CB_GETCURSEL, 0, 0), 0);
    CloseParts();

    // Not a T2 camera: no steps, nothing set.
    Unit().DestroyAdapter();
    // Type 70 with no adapter: the part reports unsupported and its lists stay empty.
    Unit().m_Type = 70;
    auto* none = Open<CPartsGainPGADlg>();
    EXPECT_FALSE(none->IsSupported());
    EXPECT_EQ(::SendDlgItemMessageW(none->m_hWnd, IDC_PARTS_PGA_LOW, CB_GETCOUNT, 0, 0), 0);
}

// Parts 10, 11, 12, 21, 22, 23 -------------------------------------------------------------------

class QuietLongexposure : public CPartsLongexposureDlg {
public:
    using CPartsLongexposureDlg::CPartsLongexposureDlg;
    std::vector<std::wstring> errors;
    // Collects register error texts instead of showing them.
    void ShowRegisterError(const wchar_t* text) override { errors.push_back(text); }
};

TEST_F(FeatureParts, LongExposureSwitchesBit3OfFpgaRegister20) {
    RecordingT2* t2 = UseT2();
    // The edit shows 250 and the spin range is 1..10000; 10001 is still stored as typed.
    Unit().m_LongExposureMs = 250;
    auto* part = Open<QuietLongexposure>(new QuietLongexposure(&m_host));
    HWND h = part->m_hWnd;
    EXPECT_FALSE(part->IsSupported());
    EXPECT_EQ(Text(h, IDC_PARTS_LONGEXP_EDIT), L"250");
    int lower = 0, upper = 0;
    ::SendDlgItemMessageW(h, IDC_PARTS_LONGEXP_SPIN, UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 10000);
    ::SetDlgItemTextW(h, IDC_PARTS_LONGEXP_EDIT, L"10001");  // typed beyond the range: stored as typed
    EXPECT_EQ(Unit().m_LongExposureMs, 10001);
    Shot(part, L"part_longexposure_ja");

    // Moves the manual clock to 5000, so the start time recorded when long exposure is switched on
    // is nonzero.
    m_clock.Advance(5000);
    // Switching on reads register 20 and writes it back with bit 3 set, giving 0x123C.
    Click(h, IDC_PARTS_LONGEXP_CHECK);
    EXPECT_EQ(Unit().m_LongExposureOn, 1);
    EXPECT_EQ(t2->fpga20, 0x1234 | 8);
    EXPECT_NE(Unit().m_LongExposureStart, 0u);
    // The busy flag is set so the next step can show that switching off clears it, together with
    // the start time.
    Unit().m_LongExposureBusy = 1;
    Click(h, IDC_PARTS_LONGEXP_CHECK);
    EXPECT_EQ(t2->fpga20, 0x1234 & ~8);
    EXPECT_EQ(Unit().m_LongExposureStart, 0u);
    EXPECT_EQ(Unit().m_LongExposureBusy, 0);
    // Reload writes the register again even though the box did not change.
    const size_t writes = t2->fpgaWrites.size();
    // Reload writes the register once more from the current state, even with no change.
    part->Reload();
    EXPECT_EQ(t2->fpgaWrites.size(), writes + 1);
    EXPECT_TRUE(part->errors.empty());

    // A failed read is reported and nothing is written.
    t2->fpgaReadOk = 0;
    // The read fails, so the error "Fpga_ReadRegister" is collected, nothing is written and the
    // record keeps 1.
    Click(h, IDC_PARTS_LONGEXP_CHECK);
    EXPECT_EQ(part->errors, std::vector<std::wstring>{L"Fpga_ReadRegister"});
    EXPECT_EQ(t2->fpgaWrites.size(), writes + 1);
    EXPECT_EQ(Unit().m_LongExposureOn, 1);
    t2->fpgaReadOk = 1;
    // The read succeeds but the write is refused, which collects "Fpga_WriteRegister".
    t2->fpgaWriteOk = 0;
    Click(h, IDC_PARTS_LONGEXP_CHECK);
    EXPECT_EQ(part->errors.back(), L"Fpga_WriteRegister");

    // SetDefault sets 1000 ms. EnableControls(FALSE) disables the edit but leaves the check box
    // usable.
    part->SetDefault();
    EXPECT_EQ(Unit().m_LongExposureMs, 1000);
    EXPECT_EQ(Text(h, IDC_PARTS_LONGEXP_EDIT), L"1000");
    part->EnableControls(FALSE);
    EXPECT_FALSE(Enabled(h, IDC_PARTS_LONGEXP_EDIT));
    EXPECT_TRUE(Enabled(h, IDC_PARTS_LONGEXP_CHECK));
}

TEST_F(FeatureParts, ShortExposureModeDisablesTheHostsExposurePartsFromTheStart) {
    RecordingT2* t2 = UseT2();
    // Mode 1 from the adapter. The real host builds its parts, and slot 11 holds the short
    // exposure part.
    t2->shortMode = 1;
    CImageSetDlgVisibleLight host;
    ASSERT_TRUE(host.Create(CImageSetDlgVisibleLight::IDD));
    CPartsBaseDlg* exposure = host.m_pParts[kPartExposure];
    auto* part = dynamic_cast<CPartsShortExposureModeDlg*>(host.m_pParts[11]);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(exposure, nullptr);
    EXPECT_TRUE(part->IsSupported());
    EXPECT_TRUE(Checked(part->m_hWnd, IDC_PARTS_SHORT_EXPOSURE));
    // When the exposure part is supported, its edit starts disabled while short exposure is on.
    if (exposure->IsSupported()) {
        EXPECT_FALSE(Enabled(exposure->m_hWnd, IDC_PARTS_EXPOSURE_EDIT));
    }
    // Unchecking sends mode 0 and enables the exposure edit again.
    Click(part->m_hWnd, IDC_PARTS_SHORT_EXPOSURE);
    EXPECT_EQ(t2->setShort, std::vector<int>{0});
    if (exposure->IsSupported()) {
        EXPECT_TRUE(Enabled(exposure->m_hWnd, IDC_PARTS_EXPOSURE_EDIT));
    }
    host.DestroyWindow();
}

TEST_F(FeatureParts, StoredModePartsKeepTheirChoicesInTheRecordOnly) {
    // Frame rate shows -1 with a range of -1..-1. The HDR list has two entries and no selection
    // until Reload, which selects entry 1 from m_GainMode.
    Unit().m_GainMode = 1;
    Unit().m_GlobalReset = 1;
    Unit().m_DisplayMode = 2;
    auto* rate = Open<CPartsFramerateDlg>();
    EXPECT_EQ(Text(rate->m_hWnd, IDC_PARTS_FRAMERATE_EDIT), L"-1");
    EXPECT_EQ(Text(rate->m_hWnd, IDC_PARTS_FRAMERATE_RANGE), L"設定範囲：-1～-1");
    auto* hdr = Open<CPartsHdrmodeDlg>();
    HWND h = hdr->m_hWnd;
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_HDR_LIST, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_HDR_LIST, CB_GETCURSEL, 0, 0), CB_ERR);  // none until Reload
    hdr->Reload();
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_HDR_LIST, CB_GETCURSEL, 0, 0), 1);
    // Choosing entry 0 stores gain mode 0 in the record.
    Select(h, IDC_PARTS_HDR_LIST, 0);
    EXPECT_EQ(Unit().m_GainMode, 0);
    auto* shutter = Open<CPartsShutterModeDlg>();
    // The shutter list is disabled; its first entry is the rolling shutter text.
    EXPECT_FALSE(Enabled(shutter->m_hWnd, IDC_PARTS_SHUTTER_LIST));
    EXPECT_EQ(ListText(shutter->m_hWnd, IDC_PARTS_SHUTTER_LIST, 0), L"ローリングシャッター");
    auto* reset = Open<CPartsGlobalResetDlg>();
    // Global reset shows the record's 1 but is disabled, and SetDefault clears both the record and
    // the box.
    EXPECT_TRUE(Checked(reset->m_hWnd, IDC_PARTS_GLOBAL_RESET));  // shown, though disabled in trigger mode
    EXPECT_FALSE(Enabled(reset->m_hWnd, IDC_PARTS_GLOBAL_RESET));
    reset->SetDefault();
    EXPECT_EQ(Unit().m_GlobalReset, 0);
    EXPECT_FALSE(Checked(reset->m_hWnd, IDC_PARTS_GLOBAL_RESET));
    m_camera->ClearCalls();
    for (CPartsBaseDlg* p : {(CPartsBaseDlg*)rate, (CPartsBaseDlg*)hdr, (CPartsBaseDlg*)shutter, (CPartsBaseDlg*)reset})
        EXPECT_FALSE(p->IsSupported());
    // None of these parts reports support, and none wrote to the camera.
    EXPECT_EQ(RegisterWrites(), 0);
    Shot(hdr, L"part_hdrmode_ja");
    Shot(reset, L"part_global_reset_ja");
}

// Parts 13 to 16 ---------------------------------------------------------------------------------

TEST(FpgaTemperature, RegistersOf22DegreesGiveTheirText) {
    const int high = 0x96, low = 0x00;
    // (0x96 << 8) | 0x00 = 38400; 38400 × 503.975 / 65536 − 273.15 ≈ 22.14785, which gives
    // "22.148" with three decimals.
    const double celsius = ((high << 8) | low) * 503.975 / 65536 - 273.15;
    EXPECT_EQ(FpgaTemperatureText(celsius), L"22.148 \u00B0C");
    // Negative values keep their sign and three decimals.
    EXPECT_EQ(FpgaTemperatureText(-5.0), L"-5.000 \u00B0C");
}

TEST_F(FeatureParts, CoolingPartsShowTheRecordsTextsAndStoreTheChoices) {
    CCameraUnit& unit = Unit();
    unit.m_PeltierOn = 1;
    unit.m_TargetTemp = -10;
    unit.m_SensorTempText = L"";
    auto* level = Open<CPartsPertierVoltageDlg>();
    // The Peltier level slider's range ends at 0, so typing 7 leaves it at position 0.
    EXPECT_EQ(::SendDlgItemMessageW(level->m_hWnd, IDC_PARTS_PELTIER_SLIDER, TBM_GETRANGEMAX, 0, 0), 0);
    ::SetDlgItemTextW(level->m_hWnd, IDC_PARTS_PELTIER_EDIT, L"7");  // the bar cannot follow
    EXPECT_EQ(::SendDlgItemMessageW(level->m_hWnd, IDC_PARTS_PELTIER_SLIDER, TBM_GETPOS, 0, 0), 0);
    auto* peltier = Open<CPartsPertierDlg>();
    // The Peltier box stays clear until Reload reads m_PeltierOn; a click then stores 0.
    EXPECT_FALSE(Checked(peltier->m_hWnd, IDC_PARTS_PELTIER_CHECK));  // clear until Reload
    peltier->Reload();
    EXPECT_TRUE(Checked(peltier->m_hWnd, IDC_PARTS_PELTIER_CHECK));
    Click(peltier->m_hWnd, IDC_PARTS_PELTIER_CHECK);
    EXPECT_EQ(unit.m_PeltierOn, 0);
    auto* sensor = Open<CPartsSensorTempDlg>();
    EXPECT_EQ(Text(sensor->m_hWnd, IDC_PARTS_TARGET_TEMP), L"-10");
    EXPECT_EQ(Text(sensor->m_hWnd, IDC_PARTS_SENSOR_TEMP), L"");
    ::SetDlgItemTextW(sensor->m_hWnd, IDC_PARTS_TARGET_TEMP, L"-20");
    EXPECT_EQ(unit.m_TargetTemp, -20);
    Shot(sensor, L"part_sensor_temp_ja");

    RecordingT2* t2 = UseT2();
    // lineCamera 1 makes the FPGA temperature part supported. Its text stays empty until the timer
    // copies the record's text.
    t2->lineCamera = 1;
    Unit().m_FpgaTempText = L"";
    auto* fpga = Open<CPartsFPGATempDlg>();
    EXPECT_TRUE(fpga->IsSupported());
    EXPECT_EQ(Text(fpga->m_hWnd, IDC_PARTS_FPGA_TEMP), L"");  // before the window's first reading
    Unit().m_FpgaTempText = FpgaTemperatureText(22.1479);
    fpga->OnTimer(CPartsFPGATempDlg::kTimerId);
    EXPECT_EQ(Text(fpga->m_hWnd, IDC_PARTS_FPGA_TEMP), L"22.148 \u00B0C");
    Shot(fpga, L"part_fpga_temp_ja");
    t2->lineCamera = 0;
    // IsSupported asks the adapter again, so clearing lineCamera turns it off.
    EXPECT_FALSE(fpga->IsSupported());
}

// The host with the program's own parts: the type-70 camera shows the Bayer, colour gain and
// exposure parts and hides the T2-only ones.
TEST_F(FeatureParts, HostOfAType70CameraShowsThesePartsInBothLanguages) {
    // LOAD_LIBRARY_AS_DATAFILE maps the DLL for its resources only, without running its code.
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    for (HMODULE module : {GetModuleHandleW(nullptr), english}) {
        // MFC loads the host's and the parts' templates and strings from this module.
        AfxSetResourceHandle(module);
        CImageSetDlgVisibleLight host;
        ASSERT_TRUE(host.Create(CImageSetDlgVisibleLight::IDD));
        host.ShowWindow(SW_SHOW);
        Pump();
        // These parts are visible for a type-70 camera.
        for (int number : {kPartBayerConvert, kPartColorGain, kPartExposure}) {
            ASSERT_NE(host.m_pParts[number], nullptr) << number;
            EXPECT_TRUE(::IsWindowVisible(host.m_pParts[number]->m_hWnd)) << number;
        }
        // These are created but kept hidden.
        for (int number : {kPartExposureSet, kPartExposureSelect, kPartExposureUnit, kPartBlackLevel,
                           kPartDefectPixelCorrection}) {
            ASSERT_NE(host.m_pParts[number], nullptr) << number;
            EXPECT_FALSE(::IsWindowVisible(host.m_pParts[number]->m_hWnd)) << number;
        }
        ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(testing_support::SaveScreenshot(
            host.m_hWnd, testing_support::BinDir() + (module == english ? L"\\parts_type70_en.bmp" : L"\\parts_type70_ja.bmp")));
        host.DestroyWindow();
    }
    // Restores the executable's resources before the library is freed.
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    FreeLibrary(english);
}

// Screenshots in English -------------------------------------------------------------------------

TEST_F(FeatureParts, EnglishScreenshotsOfEachPart) {
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    AfxSetResourceHandle(english);
    theApp.m_nLanguage = 1;
    // The parts take their English texts from this handle while the language is 1.
    theApp.m_hResEnglish = english;
    Shot(Open<CPartsBayerConvertDlg>(), L"part_bayer_en");
    Shot(Open<CPartsColorGainDlg>(), L"part_color_gain_en");
    Shot(Open<CPartsExposureDlg>(), L"part_exposure_en");
    Shot(Open<CPartsGainGroupboxDlg>(), L"part_gain_groupbox_en");
    Shot(Open<CPartsSoftfilterColorDlg>(), L"part_softfilter_color_en");
    Shot(Open<CPartsSoftfilterBWDlg>(), L"part_softfilter_bw_en");
    Shot(Open<CPartsMirrorDlg>(), L"part_mirror_en");
    Shot(Open<CPartsIniDlg>(), L"part_ini_en");
    Shot(Open<CPartsFramerateDlg>(), L"part_framerate_en");
    Shot(Open<CPartsHdrmodeDlg>(), L"part_hdrmode_en");
    Shot(Open<CPartsGlobalResetDlg>(), L"part_global_reset_en");
    Shot(Open<CPartsSensorTempDlg>(), L"part_sensor_temp_en");
    Shot(Open<CPartsPertierVoltageDlg>(), L"part_peltier_level_en");
    // The T2 parts come after UseT2; exposureEx 1 makes the unit part supported.
    RecordingT2* t2 = UseT2();
    t2->exposureEx = 1;
    Shot(Open<CPartsBlackLevelDlg>(), L"part_black_level_en");
    Shot(Open<CPartsDefectPixelCorrectionDlg>(), L"part_defect_en");
    Shot(Open<CPartsExposureUnitDlg>(), L"part_exposure_unit_en");
    Shot(Open<CPartsGainPGADlg>(), L"part_pga_en");
    // lineCamera 1 lets the FPGA temperature part count as supported.
    t2->lineCamera = 1;
    Shot(Open<CPartsFPGATempDlg>(), L"part_fpga_temp_en");
    Shot(Open<SupportedMaskfilter>(), L"part_maskfilter_en");
    // Parts are closed while the English module is still loaded, before the settings are restored.
    CloseParts();
    theApp.m_nLanguage = 0;
    theApp.m_hResEnglish = nullptr;
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    FreeLibrary(english);
}

}  // namespace

namespace {

// Part 19 --------------------------------------------------------------------------------------

bool Shown(HWND part, int id) { return ::IsWindowVisible(::GetDlgItem(part, id)) != FALSE; }

// Checks the enabled state of the shading box, the four shading buttons, the in-camera defect box
// and the level list.
void ExpectShadingControls(HWND h, bool shadingBox, bool buttons, bool inCamera, bool levels) {
    EXPECT_EQ(Enabled(h, IDC_PARTS_MASK_SHADING), shadingBox);
    for (int id : {IDC_PARTS_MASK_DARK, IDC_PARTS_MASK_BRIGHT, IDC_PARTS_MASK_SAVE, IDC_PARTS_MASK_LOAD})
        EXPECT_EQ(Enabled(h, id), buttons) << id;
    EXPECT_EQ(Enabled(h, IDC_PARTS_MASK_DEFECT), inCamera);
    EXPECT_EQ(Enabled(h, IDC_PARTS_MASK_LEVEL_LIST), levels);
}

TEST_F(FeatureParts, MaskfilterRawSwitchesTheShadingControlsAndKeepsTheLevels) {
    RecordingT2* t2 = UseT2();
    // Raw 0 and shading 0 leave every control enabled. Level 13107 selects entry 0, and the edit
    // and range text are hidden.
    Unit().m_RawImage = 0;
    Unit().m_ShadingCorrection = 0;
    auto* part = Open<SupportedMaskfilter>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(Checked(h, IDC_PARTS_MASK_DEFECT));
    EXPECT_EQ(Unit().m_DefectCorrection, 1);
    EXPECT_EQ(::SendDlgItemMessageW(h, IDC_PARTS_MASK_LEVEL_LIST, CB_GETCURSEL, 0, 0), 0) << "13107: High";
    EXPECT_FALSE(Shown(h, IDC_PARTS_MASK_LEVEL_EDIT));
    EXPECT_FALSE(Shown(h, IDC_PARTS_MASK_LEVEL_RANGE));
    EXPECT_LT(ClientHeight(h), TemplateHeight(h, 98));
    ExpectShadingControls(h, true, true, true, true);
    Shot(part, L"part_maskfilter_ja");

    // Shading on disables the four buttons, the defect box and the level list.
    Click(h, IDC_PARTS_MASK_SHADING);
    EXPECT_EQ(Unit().m_ShadingCorrection, 1);
    ExpectShadingControls(h, true, false, false, false);

    // Raw on clears shading in both the box and the record and disables the shading box; the level
    // list is enabled again.
    Click(h, IDC_PARTS_MASK_RAW);
    EXPECT_EQ(Unit().m_RawImage, 1);
    EXPECT_FALSE(Checked(h, IDC_PARTS_MASK_SHADING));
    EXPECT_EQ(Unit().m_ShadingCorrection, 0);
    ExpectShadingControls(h, false, false, false, true);
    Shot(part, L"part_maskfilter_raw_ja");

    // Raw off enables everything again. Level entry 1 sends 39321.
    Click(h, IDC_PARTS_MASK_RAW);
    EXPECT_EQ(Unit().m_RawImage, 0);
    ExpectShadingControls(h, true, true, true, true);
    Select(h, IDC_PARTS_MASK_LEVEL_LIST, 1);
    EXPECT_EQ(t2->setLevel, std::vector<unsigned>{39321});
    // Switching defect correction off sends 0 and disables the level list.
    Click(h, IDC_PARTS_MASK_DEFECT);
    EXPECT_EQ(t2->setDefect, std::vector<int>{0});
    EXPECT_FALSE(Enabled(h, IDC_PARTS_MASK_LEVEL_LIST));
}

TEST_F(FeatureParts, MaskfilterButtonsLeaveTheirRequestsInTheRecord) {
    UseT2();
    Unit().m_ShadingRequest = 0;
    Unit().m_ShadingRegistered = 0;
    auto* part = Open<SupportedMaskfilter>();
    HWND h = part->m_hWnd;
    // Two dark clicks leave request 1 and registered 1. Save sets request 3, load sets 4 and
    // bright sets 2, while registered stays 1.
    Click(h, IDC_PARTS_MASK_DARK);
    Click(h, IDC_PARTS_MASK_DARK);
    EXPECT_EQ(Unit().m_ShadingRequest, 1);
    EXPECT_EQ(Unit().m_ShadingRegistered, 1);
    Click(h, IDC_PARTS_MASK_SAVE);
    EXPECT_EQ(Unit().m_ShadingRequest, 3);
    Click(h, IDC_PARTS_MASK_LOAD);
    EXPECT_EQ(Unit().m_ShadingRequest, 4);
    Click(h, IDC_PARTS_MASK_BRIGHT);
    EXPECT_EQ(Unit().m_ShadingRequest, 2);
    EXPECT_EQ(Unit().m_ShadingRegistered, 1);
}

TEST_F(FeatureParts, MaskfilterWithoutInCameraCorrectionShrinksAndStartsFromTheRecord) {
    // With no T2 adapter the defect box and the level list are hidden. Raw 1 checks the raw box
    // and disables shading and dark.
    Unit().m_RawImage = 1;
    Unit().m_ShadingCorrection = 0;
    auto* part = Open<SupportedMaskfilter>();
    HWND h = part->m_hWnd;
    EXPECT_TRUE(Checked(h, IDC_PARTS_MASK_RAW));
    EXPECT_FALSE(Shown(h, IDC_PARTS_MASK_DEFECT));
    EXPECT_FALSE(Shown(h, IDC_PARTS_MASK_LEVEL_LIST));
    RECT box, edit;
    ::GetWindowRect(::GetDlgItem(h, IDC_PARTS_MASK_DEFECT), &box);
    ::GetWindowRect(::GetDlgItem(h, IDC_PARTS_MASK_LEVEL_EDIT), &edit);
    // The window shrinks by the heights of both the defect box and the level edit.
    EXPECT_EQ(ClientHeight(h), TemplateHeight(h, 98) - (box.bottom - box.top) - (edit.bottom - edit.top));
    EXPECT_FALSE(Enabled(h, IDC_PARTS_MASK_SHADING));
    EXPECT_FALSE(Enabled(h, IDC_PARTS_MASK_DARK));
    // SetDefault sets raw to 0 and enables the shading controls.
    part->SetDefault();
    EXPECT_FALSE(Checked(h, IDC_PARTS_MASK_RAW));
    EXPECT_EQ(Unit().m_RawImage, 0);
    EXPECT_TRUE(Enabled(h, IDC_PARTS_MASK_SHADING));
    EXPECT_TRUE(Enabled(h, IDC_PARTS_MASK_DARK));
}

TEST_F(FeatureParts, MaskfilterIsKeptHiddenAndArrangesNothing) {
    UseT2();
    auto* part = Open<CPartsMaskfilterDlg>();
    // The unmodified part reports unsupported, so the arrangement is skipped and the level edit
    // stays visible.
    EXPECT_FALSE(part->IsSupported());
    EXPECT_TRUE(Shown(part->m_hWnd, IDC_PARTS_MASK_LEVEL_EDIT)) << "the arrangement did not run";
}

}  // namespace

namespace {

// Part 26 --------------------------------------------------------------------------------------

RECT FrameOf(HWND part) {
    // The frame's screen rectangle mapped into the part's client coordinates. A RECT is two
    // POINTs, hence the count of 2.
    RECT r;
    ::GetWindowRect(::GetDlgItem(part, IDC_PARTS_HIST_FRAME), &r);
    ::MapWindowPoints(nullptr, part, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads one pixel of the part's client area through its device context.
COLORREF PixelOf(HWND part, int x, int y) {
    HDC dc = ::GetDC(part);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(part, dc);
    return c;
}

// Only the button-up message carries no MK_LBUTTON flag.
void Mouse(HWND part, UINT message, int x, int y) {
    ::SendMessageW(part, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
}

// A 256-bin histogram shaped as a triangle: bins 40..129 rise from 1 to 90, bins 130..219 fall
// from 90 to 1, and all others are 0. Mono, correction on, follow off, range 50..200.
class HistogramPart : public FeatureParts {
protected:
    void SetUp() override {
        FeatureParts::SetUp();
        m_counts.assign(256, 0);
        for (int i = 40; i < 220; ++i) m_counts[i] = static_cast<uint32_t>(i < 130 ? i - 39 : 220 - i);
        CCameraUnit& unit = Unit();
        unit.m_Color = 0;
        unit.m_HistogramCounts = m_counts.data();
        unit.m_HistCorrection = 1;
        unit.m_HistAutoFollow = 0;
        unit.m_HistLow = 50;
        unit.m_HistHigh = 200;
    }
    void TearDown() override {
        CloseParts();
        // The record points into m_counts, so the pointer is cleared before the fixture goes away.
        Unit().m_HistogramCounts = nullptr;
        FeatureParts::TearDown();
    }
    // The x of a bin in the frame.
    static int XOf(HWND part, int bin) {
        const RECT r = FrameOf(part);
        // Bin × frame width / 256 from the frame's left edge.
        return r.left + bin * (r.right - r.left) / 256;
    }
    std::vector<uint32_t> m_counts;
};

TEST_F(HistogramPart, DrawsTheBandTheColumnsAndTheStatistics) {
    auto* part = Open<CPartsHistogramDlg>();
    HWND h = part->m_hWnd;
    EXPECT_FALSE(part->IsSupported());
    EXPECT_EQ(part->GetBinCount(), 256);
    // With counts present DrawHistogram returns 1, and the first and last nonzero bins give the
    // lowest value 40 and the highest 219.
    ASSERT_EQ(part->DrawHistogram(nullptr), 1);
    EXPECT_EQ(part->m_stats.lowest, 40);
    EXPECT_EQ(part->m_stats.highest, 219);
    EXPECT_LE(FrameOf(h).right - FrameOf(h).left, 257) << "never wider than n + 1";
    ASSERT_FALSE(part->m_Markers[0].IsEmpty()) << "the marker picture";
    EXPECT_EQ(part->m_Markers[0].m_nWidth, 16);
    const RECT r = FrameOf(h);
    EXPECT_EQ(part->m_MarkerRects[0].top, r.bottom);
    // The marker is 16 pixels wide, so its left edge is 8 pixels before bin 50's position across
    // the frame.
    EXPECT_EQ(part->m_MarkerRects[0].left, r.left - 8 + 50 * (r.right - r.left - 2) / 256);
    // Three pixels below the top lies above the tallest column (90).
    const int y = r.top + 3;  // above every column
    EXPECT_EQ(PixelOf(h, XOf(h, 20), y), RGB(255, 255, 255));
    // Bin 20, outside 50..200, is white; bin 60 inside the range is band-coloured; near the
    // bottom, bin 130 is black.
    EXPECT_EQ(PixelOf(h, XOf(h, 60), y), RGB(66, 170, 199)) << "the range band";
    EXPECT_EQ(PixelOf(h, XOf(h, 130), r.bottom - 3), RGB(0, 0, 0)) << "the tallest column";
    Shot(part, L"part_histogram_ja");
}

TEST_F(HistogramPart, DraggingMovesTheLowEndAndTheWholeRange) {
    auto* part = Open<CPartsHistogramDlg>();
    HWND h = part->m_hWnd;
    part->DrawHistogram(nullptr);
    const RECT r = FrameOf(h);
    const int w = r.right - r.left;
    const int y = r.top + 20;
    // A press at the low end starts drag mode 1. Moving 20 pixels sets the low end to the pixel
    // offset × 256 / width.
    Mouse(h, WM_LBUTTONDOWN, XOf(h, 50), y);
    EXPECT_EQ(part->m_nDragMode, 1);
    Mouse(h, WM_MOUSEMOVE, XOf(h, 50) + 20, y);
    EXPECT_EQ(Unit().m_HistLow, (XOf(h, 50) + 20 - r.left) * 256 / w);
    // Moving past the high end at 200 ends the drag.
    Mouse(h, WM_MOUSEMOVE, XOf(h, 210), y);
    EXPECT_EQ(part->m_nDragMode, 0) << "onto the high end: the drag ends";
    Mouse(h, WM_LBUTTONUP, XOf(h, 210), y);

    Unit().m_HistLow = 100;
    const int mid = XOf(h, 150);
    // A press inside the band starts mode 3. A 10-pixel move shifts both ends by 10: 100→110 and
    // 200→210.
    Mouse(h, WM_LBUTTONDOWN, mid, y);
    EXPECT_EQ(part->m_nDragMode, 3);
    Mouse(h, WM_MOUSEMOVE, mid + 10, y);
    EXPECT_EQ(Unit().m_HistLow, 110) << "8-bit mono moves by pixels";
    EXPECT_EQ(part->m_nHover, 3) << "the band under the cursor";
    EXPECT_EQ(Unit().m_HistHigh, 210);
    Mouse(h, WM_LBUTTONUP, mid + 10, y);
    EXPECT_EQ(part->m_nDragMode, 0);
    // A range timer tick before the screenshot.
    part->SendMessageW(WM_TIMER, CPartsHistogramDlg::kRangeTimer, 0);
    Shot(part, L"part_histogram_dragged_ja");
}

TEST_F(HistogramPart, WithoutCountsNothingIsDrawnAndAutoGivesMinusOne) {
    Unit().m_HistogramCounts = nullptr;
    auto* part = Open<CPartsHistogramDlg>();
    HWND h = part->m_hWnd;
    // With no counts nothing is drawn and the result is 0. Auto then sets both ends to -1.
    EXPECT_EQ(part->DrawHistogram(nullptr), 0);
    Click(h, IDC_PARTS_HIST_AUTO);
    EXPECT_EQ(Unit().m_HistLow, -1);
    EXPECT_EQ(Unit().m_HistHigh, -1);
    EXPECT_EQ(Text(h, IDC_PARTS_HIST_LOW), L"-1");
    // A mouse move outside a drag turns -1/-1 into 0 and 256.
    Mouse(h, WM_MOUSEMOVE, XOf(h, 100), FrameOf(h).top + 10);
    EXPECT_EQ(Unit().m_HistLow, 0) << "normalised outside a drag";
    EXPECT_EQ(Unit().m_HistHigh, 256);
}

TEST_F(HistogramPart, CorrectionOffDisablesAutoAndFollowAndDefaultsRestoreTheRange) {
    Unit().m_HistLow = 200;
    Unit().m_HistHigh = 50;
    // An inverted 200..50 range is swapped when the part opens.
    auto* part = Open<CPartsHistogramDlg>();
    HWND h = part->m_hWnd;
    EXPECT_EQ(Unit().m_HistLow, 50) << "an inverted range is turned round";
    EXPECT_TRUE(Checked(h, IDC_PARTS_HIST_CORRECTION));
    // Follow on disables the low edit and auto.
    Click(h, IDC_PARTS_HIST_FOLLOW);
    EXPECT_EQ(Unit().m_HistAutoFollow, 1);
    EXPECT_FALSE(Enabled(h, IDC_PARTS_HIST_LOW));
    EXPECT_FALSE(Enabled(h, IDC_PARTS_HIST_AUTO));
    // Correction off clears follow, disables auto and follow, and enables the low edit.
    Click(h, IDC_PARTS_HIST_CORRECTION);
    EXPECT_EQ(Unit().m_HistCorrection, 0);
    EXPECT_EQ(Unit().m_HistAutoFollow, 0);
    EXPECT_FALSE(Enabled(h, IDC_PARTS_HIST_AUTO));
    EXPECT_FALSE(Enabled(h, IDC_PARTS_HIST_FOLLOW));
    EXPECT_TRUE(Enabled(h, IDC_PARTS_HIST_LOW));
    ::SetDlgItemTextW(h, IDC_PARTS_HIST_HIGH, L"300");
    EXPECT_EQ(Unit().m_HistHigh, 300) << "stored as typed";
    // SetDefault restores the range to 0..256 and refills the edits.
    part->SetDefault();
    EXPECT_EQ(Unit().m_HistLow, 0);
    EXPECT_EQ(Unit().m_HistHigh, 256);
    EXPECT_EQ(Text(h, IDC_PARTS_HIST_HIGH), L"256");
}

}  // namespace
