// The image filter dialog (template 116) on a simulated camera: ranges, the global gain dragging
// the colour gains, the mirror's phase swap, file loads, Default, Cancel through the opener's
// snapshot, the exposure re-send against a clamping camera, white-balance gains and automatic
// gain and exposure posted by a frame thread while the dialog is open and closed, and screenshots
// in both languages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "Clock.h"
#include "DialogDriving.h"
#include "SettingsFixtures.h"
#include "Usb2DriverIo.h"
#include "app/MeasureApp.h"
#include "app/PanelActionRules.h"
#include "res/ids_settings.h"
#include "settings/ImageFilterRules.h"
#include "settings/ImageSetDlg.h"
#include "settings/ImageSettingsFile.h"
#include "sim/SimUsb2Bus.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "view/FrameProcessing.h"

namespace {

using dv::app::ImageSettingsSnapshot;
using dv::app::RestoreImageSettings;
using dv::app::TakeImageSettings;

using settingstest::kSync;
using settingstest::Pump;
using settingstest::Sync;

class TestFilterDlg : public CImageSetDlg {
public:
    // Atomic because the helper threads poll it with WaitForWindow while DoModal runs the dialog
    // on the test's main thread.
    std::atomic<HWND> hwnd{nullptr};
    // The base class runs first, so every control is filled before the handle is published to the
    // waiting threads; returning TRUE lets the system set the default focus.
    BOOL OnInitDialog() override {
        CImageSetDlg::OnInitDialog();
        hwnd = m_hWnd;
        return TRUE;
    }
    // Answers kSync by setting the event handle carried in lParam, so a helper thread can learn
    // when the dialog's own thread has reached that message.
    LRESULT OnSync(WPARAM, LPARAM lp) { return SetEvent((HANDLE)lp); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFilterDlg, CImageSetDlg)
    ON_MESSAGE(kSync, &TestFilterDlg::OnSync)
END_MESSAGE_MAP()

HWND WaitForWindow(const TestFilterDlg& dlg) {
    // Polls every 10 ms, at most 1000 times (about ten seconds); if the window never appears it
    // returns nullptr, which the callers check with ASSERT_NE.
    for (int i = 0; i < 1000 && !dlg.hwnd.load(); ++i) Sleep(10);
    return dlg.hwnd.load();
}

int EditNumber(HWND dlg, int id) {
    BOOL ok = FALSE;
    // Reads the text as a signed number; -99999 marks a field that does not parse, such as an
    // empty box, so it never equals an expected value.
    const int v = (int)::GetDlgItemInt(dlg, id, &ok, TRUE);
    return ok ? v : -99999;
}

// The trackbar is queried directly, so the position reflects what the dialog set, whatever its
// edit box shows.
int SliderPos(HWND dlg, int id) { return (int)::SendDlgItemMessageW(dlg, id, TBM_GETPOS, 0, 0); }
int SliderMax(HWND dlg, int id) { return (int)::SendDlgItemMessageW(dlg, id, TBM_GETRANGEMAX, 0, 0); }

// Sends only the BN_CLICKED notification to the dialog and leaves the button's check state alone,
// unlike BM_CLICK; a test that needs a checked box sets it first, as the horizontal mirror test
// does.
void Click(HWND dlg, int id) { ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dlg, id)); }

class ImageFilter : public ::testing::Test {
protected:
    // The scopes are built from m_clock and m_bus, which are declared earlier and so exist first;
    // members are destroyed in reverse order, so the scopes end before the clock and the bus.
    ImageFilter() : m_clockScope(m_clock), m_ioScope(m_bus), m_registry(L"filter") {}

    void SetUp() override {
        // Registers the trackbar and up-down classes before any dialog template that uses them is
        // created.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        theApp.m_nCurCamera = 0;
        theApp.m_nLanguage = 0;
    }
    // Adds a simulated camera of `type` at device 0, creates and selects the record for it, then
    // sets known values that later checks rely on: colour mode 2, no automatic modes, phase 0, no
    // mirrors, Bayer gains and gamma 100, global gain 20 and every colour gain 30.
    void UseCamera(int type) {
        m_camera = m_bus.AddCamera(type, 0);
        CCameraUnit& unit = theApp.m_Camera[0];
        ASSERT_EQ(unit.CreateCamera(type), 1);
        ASSERT_EQ(unit.SelectDevice(0, 0), 0);
        unit.m_Color = 2;
        unit.m_AutoIris = 0;
        unit.m_BayerMode = 0;
        unit.m_MirrorV = unit.m_MirrorH = 0;
        unit.m_BayerBGain = unit.m_BayerGGain = unit.m_BayerRGain = 100;
        unit.m_Gamma = 100;
        unit.m_GlobalGain = 20;
        for (int& g : unit.m_ColorGain) g = 30;
    }
    // A T2 type whose head the test gives.
    void UseT2(CTavrelU3T2Base* head) {
        // The T2 type and head are set straight into the record, with no simulated bus camera and
        // no CreateCamera call.
        CCameraUnit& unit = theApp.m_Camera[0];
        unit.m_Type = 20;
        unit.m_pT2Camera = head;  // the record deletes it
        unit.m_Color = 2;
    }
    void TearDown() override {
        // The window is destroyed before the object is freed; the remaining resets undo what
        // single tests change, including the English resource handle if a test stopped before
        // restoring it.
        if (m_dlg) m_dlg->DestroyWindow();
        m_dlg.reset();
        theApp.m_Camera[0].DestroyAdapter();
        theApp.m_Camera[0].m_Type = 0;
        theApp.m_pImageSetDlg = nullptr;
        AfxSetResourceHandle(GetModuleHandleW(nullptr));
    }
    HWND Open() {
        // Creates the dialog modeless from its template and pumps messages, so the initial fill
        // has run before the test reads any control.
        m_dlg = std::make_unique<TestFilterDlg>();
        EXPECT_TRUE(m_dlg->Create(TestFilterDlg::IDD));
        m_dlg->ShowWindow(SW_SHOW);
        Pump();
        return m_dlg->m_hWnd;
    }
    CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    std::wstring ScratchFile(const wchar_t* name) { return testing_support::MakeScratchDir(L"image_filter") + L"\\" + name; }

    dv::ManualClock m_clock;
    dv::sim::SimUsb2Bus m_bus;
    dv::ScopedClock m_clockScope;
    dv::ScopedUsb2DriverIo m_ioScope;
    settingstest::ScratchRegistry m_registry;
    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
    std::unique_ptr<TestFilterDlg> m_dlg;
};

TEST_F(ImageFilter, OpensWithTheRecordAndRegistersUntilDestroyed) {
    UseCamera(67);
    Unit().m_Brightness = -40;
    Unit().m_BayerMode = 2;
    Unit().m_MirrorV = 1;
    HWND dlg = Open();
    EXPECT_EQ(theApp.m_pImageSetDlg, m_dlg.get());
    // Brightness -40 appears in both the edit box and the slider, so the slider's range takes
    // negative values.
    EXPECT_EQ(EditNumber(dlg, 4014), -40);
    EXPECT_EQ(SliderPos(dlg, 4013), -40);
    // The Bayer gain slider of type 67 ends at 400; type 74 opens at 600 (next test).
    EXPECT_EQ(SliderMax(dlg, 4004), 400);
    EXPECT_EQ(SliderMax(dlg, 4031), Unit().GetGainMax());
    // The phase radio buttons run from IDC_FILTER_PHASE0, offset by the record's m_BayerMode.
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_FILTER_PHASE0 + 2), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_FILTER_MIRROR_V), BST_CHECKED);
    // Nothing was stored while filling; the horizontal mirror is not offered on type 67.
    EXPECT_EQ(Unit().m_GlobalGain, 20);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_FILTER_MIRROR_H)));
    // With colour mode 2 the colour gain edit box is enabled, unlike the grey rows of the rules
    // table.
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg, 4035)));
    // Not a T2 camera: no time text.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg, IDC_FILTER_TIME)));
    // However the window ends, the application no longer points at it.
    m_dlg->DestroyWindow();
    // DestroyWindow is enough to clear the application's pointer; the object itself still exists
    // here.
    EXPECT_EQ(theApp.m_pImageSetDlg, nullptr);
}

TEST_F(ImageFilter, Type74BayerGainsReach600AtOpeningAnd400AfterAFileLoad) {
    UseCamera(74);
    HWND dlg = Open();
    for (int id : {4004, 4007, 4010}) EXPECT_EQ(SliderMax(dlg, id), 600) << id;
    const std::wstring path = ScratchFile(L"type74.ini");
    auto source = settingstest::MakeCamera(74);
    source->m_Gamma = 150;
    source->m_BayerBGain = 120;
    // The file is written from a separate record with its own gamma and Bayer B gain; importing it
    // into the open dialog returns 1 and rebuilds the Bayer gain sliders with a maximum of 400.
    WriteImageSettingsFile(*source, 0, path.c_str());
    EXPECT_EQ(m_dlg->ImportSettingsFile(path.c_str()), 1);
    for (int id : {4004, 4007, 4010}) EXPECT_EQ(SliderMax(dlg, id), 400) << id;
    EXPECT_EQ(Unit().m_Gamma, 150);
    // The imported gamma reaches both the record and the gamma edit box 4029.
    EXPECT_EQ(EditNumber(dlg, 4029), 150);
    EXPECT_EQ(SliderPos(dlg, 4004), 120);
}

TEST_F(ImageFilter, ARangeAbove32767EndsAt32767) {
    UseCamera(67);
    HWND dlg = Open();
    // Asked for 0..40000 with value 100, both the trackbar and the up-down control stop at 32767,
    // and the edit box still shows 100.
    m_dlg->InitSliderSpin16(4031, 4032, 4033, 0, 40000, 100, 16);
    EXPECT_EQ(SliderMax(dlg, 4031), 32767);
    int lower = 0, upper = 0;
    ::SendDlgItemMessageW(dlg, 4033, UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
    EXPECT_EQ(upper, 32767);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(EditNumber(dlg, 4032), 100);
}

TEST_F(ImageFilter, GlobalGainDragsTheColourGainsWithOneCameraWriteEach) {
    UseCamera(67);
    CCameraUnit& unit = Unit();
    unit.m_ColorGain[2] = 50;  // already there: not sent again
    HWND dlg = Open();
    // What the camera receives for the global gain and three colour gains, sent once each.
    m_camera->ClearCalls();
    // These calls run before the next ClearCalls and only measure how many packets the global gain
    // and the three colour gains take when each is sent once.
    unit.SetGain(50);
    unit.SetColorGainG1(50);
    unit.SetColorGainR(50);
    unit.SetColorGainG2(50);
    const size_t once = m_camera->SentPackets().size();
    ASSERT_GT(once, 0u);

    // Typing 50 into the global gain box 4032 must cost exactly that count: the gain already at 50
    // is not written again, yet all four record gains, edit boxes and sliders end at 50.
    m_camera->ClearCalls();
    ::SetDlgItemTextW(dlg, 4032, L"50");
    EXPECT_EQ(m_camera->SentPackets().size(), once);
    EXPECT_EQ(unit.m_GlobalGain, 50);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(unit.m_ColorGain[k], 50) << k;
    for (int id : {4035, 4038, 4041, 4044}) EXPECT_EQ(EditNumber(dlg, id), 50) << id;
    for (int id : {4031, 4034, 4037, 4043}) EXPECT_EQ(SliderPos(dlg, id), 50) << id;
    // The same value again sends nothing; a moved slider goes through the edit.
    m_camera->ClearCalls();
    ::SetDlgItemTextW(dlg, 4032, L"50");
    // Typing the unchanged value produces no camera traffic at all.
    EXPECT_TRUE(m_camera->SentPackets().empty());
    // The slider is moved and then the WM_HSCROLL the dialog would receive is sent by hand; the
    // value reaches the record through edit box 4038, which pairs with slider 4037 and colour gain
    // index 1.
    HWND slider = ::GetDlgItem(dlg, 4037);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, 44);
    ::SendMessageW(dlg, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 44), (LPARAM)slider);
    EXPECT_EQ(EditNumber(dlg, 4038), 44);
    EXPECT_EQ(unit.m_ColorGain[1], 44);
}

// An automatic exposure step of the image window has set the camera and the record; a frame
// thread posts it and the dialog's boxes and sliders show the new values without sending them
// to the camera again. A post for the other camera shows nothing.
TEST_F(ImageFilter, AutomaticGainAndExposurePostedByAFrameThreadShowInTheirBoxes) {
    UseCamera(67);
    CCameraUnit& unit = Unit();
    HWND dlg = Open();
    // The gain is nine above the minimum, and the exposure is the middle of the camera's range,
    // held to 32767, the most a 16-bit slider can show.
    const int gain = unit.GetGainMin() + 9;
    const int exposure = std::min((unit.GetExposureMin() + unit.GetExposureMax()) / 2, 32767);
    // Both values must differ from what the dialog shows now, so a later match proves the post
    // updated the boxes.
    ASSERT_NE(EditNumber(dlg, 4032), gain);
    ASSERT_NE(EditNumber(dlg, 4047), exposure);
    unit.SetGain(gain);
    unit.SetExposure(exposure);
    // Clearing here means any packet counted at the end came from the dialog re-sending values the
    // camera already has.
    m_camera->ClearCalls();
    // A post for camera 1 arrives from another thread; the record is given the new gain only
    // afterwards, and the box must still not show it, because the dialog shows camera 0.
    std::thread([] { CImageSetDlg::PostGainsFound(1, CImageSetDlg::kGlobalGainFound); }).join();
    unit.m_GlobalGain = gain;
    Pump();
    EXPECT_NE(EditNumber(dlg, 4032), gain) << "another camera's value";
    // The exposure is stored in the record before the posts, because the dialog fills its boxes
    // from the record.
    unit.m_Exposure = exposure;
    std::thread([] {
        CImageSetDlg::PostGainsFound(0, CImageSetDlg::kGlobalGainFound);
        CImageSetDlg::PostGainsFound(0, CImageSetDlg::kExposureFound);
    }).join();
    Pump();
    EXPECT_EQ(EditNumber(dlg, 4032), gain);
    EXPECT_EQ(SliderPos(dlg, 4031), gain);
    EXPECT_EQ(EditNumber(dlg, 4047), exposure);
    EXPECT_EQ(SliderPos(dlg, 4046), exposure);
    EXPECT_TRUE(m_camera->SentPackets().empty()) << "the camera has the values already";
}

TEST_F(ImageFilter, MirrorSwapsTheBayerPhaseWhereTheTypesPhaseFollows) {
    UseCamera(67);  // the phase follows the vertical mirror only
    HWND dlg = Open();
    // BM_CLICK acts like a user click, checking the box and notifying the dialog.
    CCameraUnit& unit = Unit();
    ::SendDlgItemMessageW(dlg, IDC_FILTER_MIRROR_V, BM_CLICK, 0, 0);
    EXPECT_EQ(unit.m_MirrorV, 1);
    // On type 67 the vertical mirror swaps phase 0 with 1 and 2 with 3: the click from phase 0
    // gives 1, and unchecking it from phase 2 gives 3.
    EXPECT_EQ(unit.m_BayerMode, 1);
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_FILTER_PHASE0 + 1), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_FILTER_PHASE0), BST_UNCHECKED);
    ::SendDlgItemMessageW(dlg, IDC_FILTER_PHASE0 + 2, BM_CLICK, 0, 0);
    EXPECT_EQ(unit.m_BayerMode, 2);
    ::SendDlgItemMessageW(dlg, IDC_FILTER_MIRROR_V, BM_CLICK, 0, 0);
    EXPECT_EQ(unit.m_MirrorV, 0);
    EXPECT_EQ(unit.m_BayerMode, 3);
    // The horizontal mirror of type 67 leaves the phase.
    ::CheckDlgButton(dlg, IDC_FILTER_MIRROR_H, BST_CHECKED);
    // The box is checked by hand because Click sends only the notification; the handler reads the
    // check state and stores m_MirrorH as 1.
    Click(dlg, IDC_FILTER_MIRROR_H);
    EXPECT_EQ(unit.m_MirrorH, 1);
    EXPECT_EQ(unit.m_BayerMode, 3);
}

TEST_F(ImageFilter, AFileWithoutVersionChangesNothing) {
    UseCamera(67);
    HWND dlg = Open();
    const std::wstring path = ScratchFile(L"noversion.ini");
    auto source = settingstest::MakeCamera(67);
    source->m_Gamma = 150;
    source->m_GlobalGain = 77;
    // WritePrivateProfileStringW with a null key name deletes the whole section, so the file lacks
    // the entry the import looks for.
    WriteImageSettingsFile(*source, 0, path.c_str());
    ::WritePrivateProfileStringW(L"MM-Filter", nullptr, nullptr, path.c_str());  // no version
    m_camera->ClearCalls();
    // The import returns 0 and leaves the record's gamma 100 and global gain 20, the gamma box and
    // the camera untouched.
    EXPECT_EQ(m_dlg->ImportSettingsFile(path.c_str()), 0);
    EXPECT_EQ(Unit().m_Gamma, 100);
    EXPECT_EQ(Unit().m_GlobalGain, 20);
    EXPECT_EQ(EditNumber(dlg, 4029), 100);
    EXPECT_TRUE(m_camera->SentPackets().empty());
}

TEST_F(ImageFilter, DefaultPutsTheCamerasDefaultsIntoRecordCameraAndControls) {
    UseCamera(73);
    HWND dlg = Open();
    CCameraUnit& unit = Unit();
    // These record values are changed after opening, so Default must overwrite values that differ
    // from the defaults.
    unit.m_BayerBGain = 150;
    unit.m_Hue = 30;
    unit.m_Gamma = 60;
    Click(dlg, IDC_DIALOG_DEFAULT);
    const FilterDefaults d = DefaultFilterValues(unit);
    EXPECT_EQ(unit.m_MirrorH, 1);
    EXPECT_EQ(unit.m_MirrorV, d.mirrorV);
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_FILTER_MIRROR_H), BST_CHECKED);
    // Bayer gains, hue and gamma go back to fixed values (100, 0, 100), while mirrors, global
    // gain, exposure and phase come from DefaultFilterValues for this type.
    EXPECT_EQ(unit.m_BayerBGain, 100);
    EXPECT_EQ(unit.m_Hue, 0);
    EXPECT_EQ(unit.m_Gamma, 100);
    EXPECT_EQ(unit.m_GlobalGain, d.globalGain);
    EXPECT_EQ(unit.m_Exposure, d.exposure);
    EXPECT_EQ(unit.m_BayerMode, d.bayerMode);
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_FILTER_PHASE0 + d.bayerMode), BST_CHECKED);
    EXPECT_EQ(EditNumber(dlg, 4005), 100);
    EXPECT_EQ(EditNumber(dlg, 4020), 0);
    EXPECT_EQ(EditNumber(dlg, 4029), 100);
    EXPECT_EQ(SliderPos(dlg, 4028), 100);
    EXPECT_EQ(EditNumber(dlg, 4032), d.globalGain);
}

// A T2 head whose shutter keeps the value limited to 10..1000 and, when asked, rounded down to
// hundreds; it counts what it is sent.
class ClampingHead : public settingstest::FakeT2 {
public:
    // Starts from default T2 answers; only the shutter calls below differ.
    ClampingHead() : FakeT2(settingstest::T2Answers{}) {}
    bool rounds = false;
    // sends counts every SetShutterTime call; held is the value the head reports back, 100 at
    // first.
    int sends = 0, held = 100;
    int SetShutterTime(int t) override {
        ++sends;
        // For example, 5000 is held as 1000; with rounds set, 250 is held as 250 and then cut to
        // 200.
        held = std::clamp(t, 10, 1000);
        if (rounds) held -= held % 100;
        return 1;
    }
    int GetShutterTime() override { return held; }
    int GetShutterTimeMin() override { return 10; }
    int GetShutterTimeMax() override { return 1000; }
};

// KillTimer returns nonzero only when the timer existed, so a true result means a re-send was
// armed, and the check itself removes the timer; the loops then call OnTimer by hand.
bool TimerRunning(HWND dlg) { return ::KillTimer(dlg, CImageSetDlg::kExposureTimerId) != FALSE; }

TEST_F(ImageFilter, TypedExposureIsSentAgainUntilTheCameraHasItOrTheResendsEnd) {
    auto* head = new ClampingHead;
    UseT2(head);
    Unit().m_Exposure = 100;
    HWND dlg = Open();
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg, IDC_FILTER_TIME)));
    // The time text is shown only for a T2 head, and with exposure 100 it reads the exact text
    // checked here.
    EXPECT_EQ(testing_support::WindowText(::GetDlgItem(dlg, IDC_FILTER_TIME)), L"1/100.00秒\t10.0ミリ秒");

    // Beyond the range: the camera holds its limit, which is all it can take; nothing to repeat.
    ::SetDlgItemTextW(dlg, 4047, L"5000");
    // 5000 is clamped to the maximum 1000, and a value at the limit counts as taken, so no timer
    // is armed.
    EXPECT_EQ(head->held, 1000);
    EXPECT_FALSE(TimerRunning(dlg));

    // A camera that keeps another value: sent again each tick, at most kMaxExposureResends times.
    head->rounds = true;
    // With rounding, typing 250 leaves the head at 200, which never matches, so every tick sends
    // 250 again until kMaxExposureResends re-sends have run, for 1 + kMaxExposureResends sends in
    // all.
    head->sends = 0;
    ::SetDlgItemTextW(dlg, 4047, L"250");
    EXPECT_EQ(head->sends, 1);
    EXPECT_EQ(head->held, 200);
    int ticks = 0;
    while (TimerRunning(dlg) && ticks < 100) {
        m_dlg->OnTimer(CImageSetDlg::kExposureTimerId);
        ++ticks;
    }
    EXPECT_EQ(ticks, kMaxExposureResends);
    EXPECT_EQ(head->sends, 1 + kMaxExposureResends);

    // A camera that takes the value on the next send: one re-send.
    head->rounds = false;
    head->sends = 0;
    ::SetDlgItemTextW(dlg, 4047, L"300");
    // 300 is taken on the first send; the head is then moved to 299 by hand, and
    // UpdateExposureText sees the mismatch and arms the timer.
    head->held = 299;  // the camera fell back meanwhile
    m_dlg->UpdateExposureText();
    ASSERT_TRUE(TimerRunning(dlg));
    // One tick sends 300 again, the head now holds it, and the timer is not armed again: two sends
    // in all.
    m_dlg->OnTimer(CImageSetDlg::kExposureTimerId);
    EXPECT_EQ(head->held, 300);
    EXPECT_FALSE(TimerRunning(dlg));
    EXPECT_EQ(head->sends, 2);
}

// The frame processing's calls out of the frame as the image window answers them: gains found
// are posted to the open filter dialog.
class PostingHooks : public IFrameHooks {
public:
    void GainsFound(FoundGains kind) override {
        // Every post goes to camera 0; a Bayer result is posted as kBayerGainsFound and any other
        // kind as kColorGainsFound.
        CImageSetDlg::PostGainsFound(0, kind == FoundGains::Bayer ? CImageSetDlg::kBayerGainsFound
                                                                   : CImageSetDlg::kColorGainsFound);
    }
};

// A Bayer mosaic with a colour cast: the white balance finds gains other than 100.
void FillCastMosaic(CDibImage& image) {
    for (int y = 0; y < image.m_nHeight; ++y) {
        uint8_t* row = image.Row(y);
        // Each 2x2 cell holds 200 and 120 in even rows and 120 and 60 in odd rows, so the channels
        // differ and the white balance finds gains other than 100.
        for (int x = 0; x < image.m_nWidth; ++x) row[x] = (x & 1) ? ((y & 1) ? 60 : 120) : ((y & 1) ? 120 : 200);
    }
}

TEST_F(ImageFilter, WhiteBalanceOfStreamingFramesReachesTheOpenDialogAndClosingMeanwhileIsSafe) {
    UseCamera(67);
    CCameraUnit& unit = Unit();
    std::atomic<bool> streaming{true};
    std::atomic<int> frames{0};
    // Processes the same 32x32 frame pair through ProcessFrame about every millisecond until
    // streaming is cleared, posting found gains through PostingHooks.
    std::thread frameThread([&] {
        CDibImage display, mosaic;
        display.Create(32, 32, 24);
        mosaic.Create(32, 32, 8);
        FillCastMosaic(mosaic);
        PostingHooks hooks;
        FrameJob job;
        job.camera = &unit;
        job.display = &display;
        job.processed = &mosaic;
        job.hooks = &hooks;
        FrameScratch scratch;
        while (streaming.load()) {
            ProcessFrame(job, scratch);
            ++frames;
            Sleep(1);
        }
    });

    // The dialog runs modally on the test's main thread; the user thread drives it only with
    // posted messages and reads it after Sync.
    TestFilterDlg dlg;
    int shownB = -1, recordB = -1, shownSlider = -1;
    std::thread user([&] {
        HWND h = WaitForWindow(dlg);
        ASSERT_NE(h, nullptr);
        // Posting the click makes it run on the dialog's thread; the thread then waits until the
        // Bayer B gain box 4005 leaves 100.
        PostMessageW(::GetDlgItem(h, IDC_FILTER_AWB), BM_CLICK, 0, 0);
        testing_support::WaitUntil([&] { return EditNumber(h, 4005) != 100; });
        Sync(h);
        shownB = EditNumber(h, 4005);
        recordB = unit.m_BayerBGain;
        shownSlider = SliderPos(h, 4004);
        // More requests while the dialog goes away.
        for (int i = 0; i < 20; ++i) {
            // Setting m_BayerAutoWB asks for more white balance, so gains keep being posted while
            // the dialog is open, and again after the Cancel click is posted.
            unit.m_BayerAutoWB = 1;
            Sleep(2);
        }
        PostMessageW(::GetDlgItem(h, IDCANCEL), BM_CLICK, 0, 0);
        for (int i = 0; i < 20; ++i) {
            unit.m_BayerAutoWB = 1;
            Sleep(2);
        }
    });
    const INT_PTR result = dlg.DoModal();
    user.join();
    // The frame thread must run at least five more frames after the dialog has closed before it is
    // stopped.
    const int before = frames.load();
    testing_support::WaitUntil([&] { return frames.load() >= before + 5; });
    streaming = false;
    frameThread.join();
    // Drains whatever was posted after the dialog closed before the checks.
    Pump();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NE(shownB, 100);
    // The box, the slider and the record agree on the found B gain.
    EXPECT_EQ(shownB, recordB);
    EXPECT_EQ(shownSlider, recordB);
    EXPECT_EQ(theApp.m_pImageSetDlg, nullptr);
    EXPECT_GE(frames.load(), before + 5);  // the frames went on after the dialog closed
}

TEST_F(ImageFilter, CancelIsUndoneByTheOpenersSnapshotAndOkStoresTheRegistry) {
    UseCamera(67);
    CCameraUnit& unit = Unit();
    unit.m_Brightness = 0;
    unit.m_Gamma = 100;
    for (INT_PTR answer : {IDCANCEL, IDOK}) {
        ImageSettingsSnapshot snapshot;
        // The snapshot is taken before each dialog, as the opener does.
        TakeImageSettings(unit, unit, unit, false, snapshot);
        TestFilterDlg dlg;
        std::thread user([&] {
            HWND h = WaitForWindow(dlg);
            ASSERT_NE(h, nullptr);
            ::SetDlgItemTextW(h, 4014, L"-25");
            ::SetDlgItemTextW(h, 4029, L"140");
            // Typed values reach the record at once, before any button is pressed, whichever
            // answer follows.
            Sync(h);
            if (answer == IDOK) {
                ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                // Only the OK pass saves a screenshot, with the default Japanese resources.
                Sync(h);
                EXPECT_TRUE(testing_support::SaveScreenshot(h, testing_support::BinDir() + L"\\image_filter_ja.bmp"));
            }
            PostMessageW(::GetDlgItem(h, answer == IDOK ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        });
        const INT_PTR result = dlg.DoModal();
        user.join();
        EXPECT_EQ(result, answer);
        EXPECT_EQ(theApp.m_pImageSetDlg, nullptr);
        EXPECT_EQ(unit.m_Brightness, -25);
        EXPECT_EQ(unit.m_Gamma, 140);
        // Cancel leaves the typed values in the record; only RestoreImageSettings from the
        // snapshot brings back brightness 0 and gamma 100.
        if (result == IDCANCEL) RestoreImageSettings(unit, snapshot);
        EXPECT_EQ(unit.m_Brightness, answer == IDOK ? -25 : 0) << answer;
        EXPECT_EQ(unit.m_Gamma, answer == IDOK ? 140 : 100) << answer;
    }
    const std::wstring gain = std::wstring(FindCameraModel(67)->registryKey) + L"\\Gain";
    // The registry's global gain is the record's 20, as set by UseCamera.
    EXPECT_EQ(m_registry.GetDword(gain, L"Global"), 20);
}

TEST_F(ImageFilter, EnglishTemplateAndScreenshot) {
    // The English resources are loaded as a data file and made the resource handle before the
    // dialog is created, so its template comes from that module.
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    AfxSetResourceHandle(english);
    theApp.m_nLanguage = 1;
    UseCamera(67);
    HWND dlg = Open();
    EXPECT_EQ(testing_support::WindowText(dlg), L"Image Settings");
    ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(testing_support::SaveScreenshot(dlg, testing_support::BinDir() + L"\\image_filter_en.bmp"));
    m_dlg->DestroyWindow();
    m_dlg.reset();
    // The module handle and language are put back and the library freed only after the dialog is
    // gone.
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    theApp.m_nLanguage = 0;
    FreeLibrary(english);
}

TEST_F(ImageFilter, JapaneseTemplateTexts) {
    UseCamera(67);
    HWND dlg = Open();
    // With the executable's own resources the texts are the Japanese ones checked here.
    EXPECT_EQ(testing_support::WindowText(dlg), L"イメージ設定");
    EXPECT_EQ(testing_support::WindowText(::GetDlgItem(dlg, IDC_DIALOG_DEFAULT)), L"規定値");
    EXPECT_EQ(testing_support::WindowText(::GetDlgItem(dlg, IDC_FILTER_AWB)), L"AWB");
}

}  // namespace
