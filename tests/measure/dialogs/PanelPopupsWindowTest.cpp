// The control panel's save, zoom, white-balance and gain popups as real modal windows, in both
// languages: a script on a second thread looks at the open popup (screenshots into the artefacts
// folder), clicks and types, and ends it; the test then checks what reached the settings, the
// main dialog and (for the gain popup) a recording camera.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DialogFixture.h"
#include "app/AppMessages.h"
#include "camera/CameraAdapterFactory.h"
#include "camera/usb2/QVMSdkLib.h"
#include "measure/ImageSetDlgS.h"
#include "measure/SaveSetDlg.h"
#include "measure/ScaleSetDlg.h"
#include "measure/WBSetDlg.h"
#include "res/ids_panel_popups.h"
#include "support/WaitUntil.h"

using namespace dialogs_test;

namespace {

// 0 selects the Japanese suffix and any other value the English one; the suffix names the
// screenshot files.
const wchar_t* Suffix(int language) { return language ? L"_en.bmp" : L"_ja.bmp"; }

// A popup that publishes its window once it is initialised.
template <class Popup>
class Watched : public Popup {
public:
    // The popup is built without a parent window.
    Watched() : Popup(nullptr) {}
    std::atomic<HWND> hwnd{nullptr};

protected:
    BOOL OnInitDialog() override {
        // The base initialisation runs first so the controls exist; the window is published only
        // once they do.
        const BOOL result = Popup::OnInitDialog();
        hwnd = this->m_hWnd;
        return result;
    }
};

// Runs the popup modally while `script` works on it from another thread; a popup the script
// left open is ended with Escape.
template <class Popup>
INT_PTR RunScripted(Watched<Popup>& popup, const std::function<void(HWND)>& script) {
    // The worker waits for the popup's window and pauses a moment. It then runs the script against
    // that window and waits for it to close, while this thread runs the modal loop.
    std::thread worker([&] {
        testing_support::WaitUntil([&] { return popup.hwnd != nullptr; });
        const HWND hwnd = popup.hwnd;
        // If no window appears within the wait, the script is skipped and the result is whatever
        // DoModal returns.
        if (!hwnd) return;
        ::Sleep(150);  // the user looks at it a moment
        script(hwnd);
        // Every script ends the popup (a key, a click, the cursor leaving): its end is waited for.
        testing_support::WaitUntil([&] { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); });
        // Escape is posted only if the script left the popup open, so DoModal always returns.
        if (::IsWindow(hwnd) && ::IsWindowVisible(hwnd)) ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    const INT_PTR result = popup.DoModal();
    worker.join();
    return result;
}

// BM_CLICK makes the button notify its dialog as a real click does. Sent from the script's thread,
// it waits until the UI thread has handled it, so a read right after sees the outcome.
void Click(HWND dlg, int id) { ::SendMessageW(::GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
bool Enabled(HWND dlg, int id) { return ::IsWindowEnabled(::GetDlgItem(dlg, id)) != FALSE; }
bool Ticked(HWND dlg, int id) { return ::IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
int SliderPos(HWND dlg, int id) { return static_cast<int>(::SendDlgItemMessageW(dlg, id, TBM_GETPOS, 0, 0)); }

// Moves a slider as a drag does: its position, then the scroll message to the dialog.
void Slide(HWND dlg, int id, int pos) {
    // TBM_SETPOS moves the thumb without notifying the dialog, so the WM_HSCROLL that a drag would
    // produce is sent as well, with the new position.
    const HWND slider = ::GetDlgItem(dlg, id);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, pos);
    ::SendMessageW(dlg, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos), reinterpret_cast<LPARAM>(slider));
}

// Puts the cursor `distance` pixels right of the popup.
void CursorRightOf(HWND dlg, int distance) {
    // Vertically the cursor is placed halfway down the popup; `distance` is measured from its
    // right edge.
    const RECT r = WindowRect(dlg);
    ::SetCursorPos(r.right + distance, (r.top + r.bottom) / 2);
}

// A main dialog that keeps the status texts it is sent as well.
class CStatusParent : public CRecordingParent {
public:
    // The status texts for pane 10, in the order they arrived.
    std::vector<std::wstring> m_zoomTexts;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // Only pane-10 status texts with a non-null string are copied, right away, into a
        // std::wstring. Every message is still passed on to CRecordingParent so it is recorded
        // too.
        if (msg == WM_APP_SET_STATUS_TEXT && wp == 10 && lp) m_zoomTexts.emplace_back(reinterpret_cast<const wchar_t*>(lp));
        return CRecordingParent::WindowProc(msg, wp, lp);
    }
};

// A USB 2.0 camera that records the gain and exposure it is given.
std::mutex g_callsLock;
// Guarded by g_callsLock: the camera is called on the UI thread while the scripts read the record
// on the worker thread.
std::vector<std::string> g_calls;

void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_callsLock);
    g_calls.push_back(call);
}

// Returns a copy taken under the lock, so the caller can read it without holding the lock.
std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(g_callsLock);
    return g_calls;
}

class RecordingUsb2 : public CQVMSdkLib {
public:
    // The comma operator records the call first, then returns 1.
    int SetGain(int value) override { return Record("SetGain " + std::to_string(value)), 1; }
    int SetExposure(int value) override { return Record("SetExposure " + std::to_string(value)), 1; }
};

// Ignores its argument; each call returns a new recording camera.
CQVMSdkLib* NewRecordingUsb2(int) { return new RecordingUsb2; }

// Starts from the default factory and replaces only the USB 2.0 camera creator.
CameraAdapterFactory RecordingFactory() {
    CameraAdapterFactory factory = DefaultCameraAdapterFactory();
    factory.newUsb2Camera = NewRecordingUsb2;
    return factory;
}

class PanelPopupsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        mainWnd_ = theApp.m_pMainWnd;
        save_ = theApp.m_Save;
        ASSERT_TRUE(parent_.Open());
        theApp.m_pMainWnd = &parent_;
        theApp.m_nCurCamera = 0;
        // Single-camera mode with the zoom link off; the link test turns both on itself.
        theApp.m_bTwoCameras = 0;
        theApp.m_TwoCamMode[2] = 0;
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);
    }
    void TearDown() override {
        // Drops any camera adapter the gain tests created before the other fields are restored.
        theApp.m_Camera[0].DestroyAdapter();
        theApp.m_pMainWnd = mainWnd_;
        theApp.m_Save = save_;
        theApp.m_nCurCamera = 0;
        theApp.m_bTwoCameras = 0;
        theApp.m_TwoCamMode[2] = 0;
        parent_.DestroyWindow();
    }
    // Counts the recorded messages with this id, whatever their parameters.
    int Count(UINT msg) const {
        int n = 0;
        for (const auto& m : parent_.m_messages) n += m.first == msg;
        return n;
    }
    CStatusParent parent_;
    CWnd* mainWnd_ = nullptr;
    SaveSettingsBlock save_;
};

}  // namespace

TEST_F(PanelPopupsWindow, TheSavePopupEnablesByItsBoxesAndWritesEverythingWhenItCloses) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        SaveSettingsBlock& save = theApp.m_Save;
        // Value-initialised first, so fields not set below start from their defaults; Auto and
        // SaveArea start at 0.
        save = SaveSettingsBlock{};
        save.AutoMode = 1;
        save.Measure = 1;
        save.MeasureMode = 2;
        save.FilterIndex = 2;
        save.FileType[0] = 2;
        save.FileType[1] = 3;
        std::wcscpy(save.Base, L"img");
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);

        Watched<CSaveSetDlg> popup;
        bool namesOff = false, numbered = false, modesOn = false, apart = false, jpg = false, areaOff = false,
             namesOn = false;
        std::wstring base;
        const INT_PTR result = RunScripted(popup, [&](HWND dlg) {
            // With Auto off, both name choices are disabled. AutoMode 1 ticks the numbered choice,
            // MeasureMode 2 ticks the apart choice, and FilterIndex 2 ticks JPG.
            namesOff = !Enabled(dlg, IDC_SAVESET_BY_TIME) && !Enabled(dlg, IDC_SAVESET_BY_NUMBER);
            numbered = Ticked(dlg, IDC_SAVESET_BY_NUMBER);
            modesOn = Enabled(dlg, IDC_SAVESET_MEASURE_DRAW) && Enabled(dlg, IDC_SAVESET_MEASURE_APART);
            apart = Ticked(dlg, IDC_SAVESET_MEASURE_APART);
            jpg = Ticked(dlg, IDC_SAVESET_JPG);
            base = ItemText(dlg, IDC_SAVESET_BASE);
            testing_support::SaveScreenshot(dlg, ArtefactPath((std::wstring(L"save_set") + Suffix(language)).c_str()));
            // Ticking the area box disables both measurement choices; ticking Auto then enables
            // the name choices.
            Click(dlg, IDC_SAVESET_AREA);
            areaOff = !Enabled(dlg, IDC_SAVESET_MEASURE) && !Enabled(dlg, IDC_SAVESET_MEASURE_EMBED);
            Click(dlg, IDC_SAVESET_AUTO);
            namesOn = Enabled(dlg, IDC_SAVESET_BY_TIME);
            // PNG writes 4 into both FileType entries.
            Click(dlg, IDC_SAVESET_PNG);
            // 40 pixels outside, the popup ends with IDOK and writes the record.
            CursorRightOf(dlg, 40);
        });
        EXPECT_EQ(result, IDOK) << "ended by the cursor leaving";
        EXPECT_TRUE(namesOff);
        EXPECT_TRUE(numbered);
        EXPECT_TRUE(modesOn);
        EXPECT_TRUE(apart);
        EXPECT_TRUE(jpg) << "the radio of Save.FilterIndex";
        EXPECT_EQ(base, L"img");
        EXPECT_TRUE(areaOff) << "saving the area as shown leaves no measurement choice";
        EXPECT_TRUE(namesOn);
        EXPECT_EQ(save.Auto, 1);
        EXPECT_EQ(save.SaveArea, 1);
        EXPECT_EQ(save.Measure, 1);
        EXPECT_EQ(save.AutoMode, 1);
        EXPECT_EQ(save.MeasureMode, 2);
        EXPECT_EQ(save.FileType[0], 4) << "Png sets both types";
        EXPECT_EQ(save.FileType[1], 4);
        EXPECT_STREQ(save.Base, L"img");
    }
}

TEST_F(PanelPopupsWindow, TheSavePopupWritesItsChoicesAlsoWhenCancelled) {
    LanguageScope scope(0);
    SaveSettingsBlock& save = theApp.m_Save;
    save = SaveSettingsBlock{};
    save.Auto = 1;
    save.AutoMode = 1;
    save.FilterIndex = 4;
    save.FileType[0] = 4;
    save.FileType[1] = 3;
    Watched<CSaveSetDlg> popup;
    const INT_PTR result = RunScripted(popup, [&](HWND dlg) {
        // JPG writes 2 to FileType[0] only; the time-based name sets AutoMode to 0. Measure goes
        // from 0 to 1, and the embed choice gives MeasureMode 1.
        Click(dlg, IDC_SAVESET_JPG);
        Click(dlg, IDC_SAVESET_BY_TIME);
        Click(dlg, IDC_SAVESET_MEASURE);
        Click(dlg, IDC_SAVESET_MEASURE_EMBED);
        ::SetDlgItemTextW(dlg, IDC_SAVESET_BASE, std::wstring(300, L'b').c_str());
        ::PostMessageW(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(save.FileType[0], 2) << "Jpg";
    EXPECT_EQ(save.FileType[1], 3) << "the 16-bit type stays";
    EXPECT_EQ(save.AutoMode, 0);
    EXPECT_EQ(save.Measure, 1);
    EXPECT_EQ(save.MeasureMode, 1);
    // The 300 typed characters are held to 259 in Base, even though the popup was cancelled.
    EXPECT_EQ(std::wcslen(save.Base), 259u) << "at most 259 characters";
}

TEST_F(PanelPopupsWindow, TheZoomPopupStepsAndSlidesTheCurrentCamerasZoom) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        // Camera 0 is the current camera; camera 1's zoom of 700 should stay untouched.
        theApp.m_nZoom[0] = 49;
        theApp.m_nZoom[1] = 700;
        parent_.m_messages.clear();
        parent_.m_zoomTexts.clear();
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);

        Watched<CScaleSetDlg> popup;
        int start = -1, max = -1, after1600 = -1;
        bool keptNear = false;
        const INT_PTR result = RunScripted(popup, [&](HWND dlg) {
            start = SliderPos(dlg, IDC_SCALESET_SLIDER);
            max = static_cast<int>(::SendDlgItemMessageW(dlg, IDC_SCALESET_SLIDER, TBM_GETRANGEMAX, 0, 0));
            testing_support::SaveScreenshot(dlg, ArtefactPath((std::wstring(L"scale_set") + Suffix(language)).c_str()));
            Click(dlg, IDC_SCALESET_UP);    // 49 -> 50
            Click(dlg, IDC_SCALESET_UP);    // 50 -> 100
            Click(dlg, IDC_SCALESET_DOWN);  // 100 -> 50
            Click(dlg, IDC_SCALESET_DOWN);  // 50 -> 0
            // 1600 is the slider's maximum, so the Up click after it leaves 1600.
            Slide(dlg, IDC_SCALESET_SLIDER, 1600);
            Click(dlg, IDC_SCALESET_UP);  // stays 1600
            after1600 = SliderPos(dlg, IDC_SCALESET_SLIDER);
            Slide(dlg, IDC_SCALESET_SLIDER, 300);
            // 20 pixels out keeps the popup open; 60 pixels out ends it.
            CursorRightOf(dlg, 20);
            ::Sleep(250);  // a chance to close wrongly; on a slow machine the check only gets weaker
            keptNear = ::IsWindowVisible(dlg) != FALSE;
            CursorRightOf(dlg, 60);
        });
        EXPECT_EQ(result, IDOK) << "ended 60 pixels away";
        EXPECT_TRUE(keptNear) << "kept open 20 pixels away";
        EXPECT_EQ(start, 49);
        EXPECT_EQ(max, 1600);
        EXPECT_EQ(after1600, 1600);
        EXPECT_EQ(theApp.m_nZoom[0], 300);
        EXPECT_EQ(theApp.m_nZoom[1], 700) << "no link: the other camera keeps its zoom";
        // One text for each of the seven steps. Zoom 0 reads "Fit", and 1600 appears twice because
        // the Up click at the maximum is still reported.
        const std::vector<std::wstring> texts = {L"50%", L"100%", L"50%", L"Fit", L"1600%", L"1600%", L"300%"};
        EXPECT_EQ(parent_.m_zoomTexts, texts);
        // One zoom-changed message per step, including the Up click that changed nothing.
        EXPECT_EQ(Count(WM_APP_ZOOM_CHANGED), 7);
    }
}

TEST_F(PanelPopupsWindow, TheZoomLinkOfTwoCamerasSetsBothZooms) {
    LanguageScope scope(0);
    theApp.m_bTwoCameras = 1;
    // Camera 1 is current with zoom 200, so Up takes it to 400.
    theApp.m_nCurCamera = 1;
    struct {
        int link;
        int zoom0, zoom1;
    } const cases[] = {{1, 400, 400}, {0, 100, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        theApp.m_TwoCamMode[2] = c.link;
        theApp.m_nZoom[0] = 100;
        theApp.m_nZoom[1] = 200;
        parent_.m_zoomTexts.clear();
        Watched<CScaleSetDlg> popup;
        RunScripted(popup, [&](HWND dlg) {
            Click(dlg, IDC_SCALESET_UP);  // from the current camera's 200
            CursorRightOf(dlg, 60);
        });
        EXPECT_EQ(theApp.m_nZoom[0], c.zoom0);
        EXPECT_EQ(theApp.m_nZoom[1], c.zoom1);
        // Only the current camera's zoom is shown, whatever the link setting.
        EXPECT_EQ(parent_.m_zoomTexts, std::vector<std::wstring>{L"400%"}) << "the current camera's zoom";
    }
}

TEST_F(PanelPopupsWindow, TheWhiteBalancePopupSetsTheGainsAndThePhase) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        CCameraUnit& camera = theApp.m_Camera[0];
        camera.m_BayerBGain = 100;
        camera.m_BayerGGain = 120;
        camera.m_BayerRGain = 140;
        // Phase 2, so the PHASE2 radio should be ticked on opening.
        camera.m_BayerMode = 2;
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);

        Watched<CWBSetDlg> popup;
        std::wstring b, g, r;
        bool phase2 = false;
        int gSlider = -1, tick = -1;
        const INT_PTR result = RunScripted(popup, [&](HWND dlg) {
            b = ItemText(dlg, IDC_WBSET_B);
            g = ItemText(dlg, IDC_WBSET_G);
            r = ItemText(dlg, IDC_WBSET_R);
            phase2 = Ticked(dlg, IDC_WBSET_PHASE2);
            // TBM_GETTIC with index 0 gives the position of the B slider's first tick mark.
            tick = static_cast<int>(::SendDlgItemMessageW(dlg, IDC_WBSET_B_SLIDER, TBM_GETTIC, 0, 0));
            testing_support::SaveScreenshot(dlg, ArtefactPath((std::wstring(L"wb_set") + Suffix(language)).c_str()));
            ::SetDlgItemTextW(dlg, IDC_WBSET_G, L"250");
            // Typing into the G edit moves its slider and writes the green gain.
            gSlider = SliderPos(dlg, IDC_WBSET_G_SLIDER);
            // The R slider writes its edit, and the edit writes the red gain, so the gain becomes
            // 30.
            Slide(dlg, IDC_WBSET_R_SLIDER, 30);
            // The PHASE0 radio sets BayerMode to 0. The right click afterwards ends the popup with
            // IDOK.
            Click(dlg, IDC_WBSET_PHASE0);
            ::PostMessageW(dlg, WM_RBUTTONDOWN, MK_RBUTTON, 0);
            ::PostMessageW(dlg, WM_RBUTTONUP, 0, 0);
        });
        EXPECT_EQ(result, IDOK) << "a right click ends it";
        EXPECT_EQ(b, L"100");
        EXPECT_EQ(g, L"120");
        EXPECT_EQ(r, L"140");
        EXPECT_TRUE(phase2);
        EXPECT_EQ(tick, 20);
        EXPECT_EQ(gSlider, 250) << "the row follows its edit";
        EXPECT_EQ(camera.m_BayerGGain, 250);
        EXPECT_EQ(camera.m_BayerRGain, 30) << "the slider writes the edit, the edit the gain";
        EXPECT_EQ(camera.m_BayerBGain, 100);
        EXPECT_EQ(camera.m_BayerMode, 0);
    }
}

TEST_F(PanelPopupsWindow, TheGainPopupAppliesOnOpeningAndDisablesTheAutomaticRow) {
    const CameraAdapterFactory factory = RecordingFactory();
    ScopedCameraAdapterFactory scope(factory);
    CCameraUnit& camera = theApp.m_Camera[0];
    // The camera is created through the recording factory, so its gain and exposure calls are
    // recorded.
    ASSERT_EQ(camera.CreateCamera(67), 1);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope lang(language);
        ASSERT_TRUE(lang.Ready());
        camera.m_GlobalGain = 20;
        camera.m_Exposure = 500;
        // AutoIris 2: the gain row is disabled and the shutter row stays enabled.
        camera.m_AutoIris = 2;
        // Every colour gain starts at 7; after the popup they should equal the global gain of 20.
        std::fill(std::begin(camera.m_ColorGain), std::end(camera.m_ColorGain), 7);
        {
            // The record is emptied so the snapshot in the script holds only what the popup sent
            // on opening.
            std::lock_guard<std::mutex> lock(g_callsLock);
            g_calls.clear();
        }
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);

        Watched<CImageSetDlgS> popup;
        std::vector<std::string> onOpening;
        bool gainOff = false, shutterOn = false, registered = false;
        int gainMax = -1, shutterMin = -1, shutterSlider = -1;
        const INT_PTR result = RunScripted(popup, [&](HWND dlg) {
            // Taken first, before the script's own typing adds calls.
            onOpening = Calls();
            gainOff = !Enabled(dlg, IDC_GAINSET_GAIN_SLIDER) && !Enabled(dlg, IDC_GAINSET_GAIN);
            shutterOn = Enabled(dlg, IDC_GAINSET_SHUTTER_SLIDER) && Enabled(dlg, IDC_GAINSET_SHUTTER);
            registered = theApp.m_pImageSetDlgS == &popup;
            gainMax = static_cast<int>(::SendDlgItemMessageW(dlg, IDC_GAINSET_GAIN_SLIDER, TBM_GETRANGEMAX, 0, 0));
            shutterMin = static_cast<int>(::SendDlgItemMessageW(dlg, IDC_GAINSET_SHUTTER_SLIDER, TBM_GETRANGEMIN, 0, 0));
            testing_support::SaveScreenshot(dlg, ArtefactPath((std::wstring(L"gain_set") + Suffix(language)).c_str()));
            ::SetDlgItemTextW(dlg, IDC_GAINSET_SHUTTER, L"800");
            shutterSlider = SliderPos(dlg, IDC_GAINSET_SHUTTER_SLIDER);
            ::PostMessageW(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        // Escape gives IDCANCEL, yet the typed exposure of 800 has already reached the record and
        // the camera.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(onOpening, (std::vector<std::string>{"SetGain 20", "SetExposure 500"})) << "applied once on opening";
        EXPECT_TRUE(gainOff) << "automatic gain owns the gain";
        EXPECT_TRUE(shutterOn);
        EXPECT_TRUE(registered);
        EXPECT_EQ(theApp.m_pImageSetDlgS, nullptr) << "cleared when it ends";
        EXPECT_EQ(gainMax, camera.GetGainMax());
        EXPECT_EQ(shutterMin, camera.GetExposureMin());
        EXPECT_EQ(shutterSlider, 800);
        EXPECT_EQ(camera.m_Exposure, 800);
        EXPECT_EQ(Calls().back(), "SetExposure 800");
        EXPECT_EQ(camera.m_ColorGain[0], 20) << "the colour gains follow the gain";
    }
}

// Type 75 takes exposures up to 65535: the shutter row shows what was set (a 16-bit up-down showed
// 40000 as -25536 and sent that on at the next arrow key), and a typed number past the range is
// held to it before the record and the camera get it.
TEST_F(PanelPopupsWindow, TheGainPopupsShutterRowShowsAndAppliesExposuresPast16Bits) {
    const CameraAdapterFactory factory = RecordingFactory();
    ScopedCameraAdapterFactory scope(factory);
    LanguageScope lang(0);
    CCameraUnit& camera = theApp.m_Camera[0];
    ASSERT_EQ(camera.CreateCamera(75), 1);
    // This camera type's exposure range reaches 65535, beyond a signed 16-bit value.
    ASSERT_EQ(camera.GetExposureMax(), 65535);
    camera.m_AutoIris = 0;
    camera.m_Exposure = 40000;
    Watched<CImageSetDlgS> popup;
    std::wstring opened, typedPast, stepped;
    RunScripted(popup, [&](HWND dlg) {
        opened = ItemText(dlg, IDC_GAINSET_SHUTTER);
        ::SetDlgItemTextW(dlg, IDC_GAINSET_SHUTTER, L"70000");
        // 70000 is shown as 65535 as soon as it is typed.
        typedPast = ItemText(dlg, IDC_GAINSET_SHUTTER);
        ::SetDlgItemTextW(dlg, IDC_GAINSET_SHUTTER, L"50000");
        // The Up key on the shutter edit steps the value by one: 50000 becomes 50001, and it
        // reaches the record and the camera.
        const HWND edit = ::GetDlgItem(dlg, IDC_GAINSET_SHUTTER);
        ::SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);
        ::SendMessageW(edit, WM_KEYUP, VK_UP, 0);
        stepped = ItemText(dlg, IDC_GAINSET_SHUTTER);
        ::PostMessageW(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(opened, L"40000");
    EXPECT_EQ(typedPast, L"65535") << "held to the row's range";
    EXPECT_EQ(stepped, L"50001");
    EXPECT_EQ(camera.m_Exposure, 50001);
    EXPECT_EQ(Calls().back(), "SetExposure 50001");
}

TEST_F(PanelPopupsWindow, TheGainPopupsColourGainsHoldAt255AndRowsNeedSensorControls) {
    const CameraAdapterFactory factory = RecordingFactory();
    ScopedCameraAdapterFactory scope(factory);
    LanguageScope lang(0);
    CCameraUnit& camera = theApp.m_Camera[0];
    ASSERT_EQ(camera.CreateCamera(75), 1);  // gains up to 511: 300 lies inside the row's range
    ASSERT_GE(camera.GetGainMax(), 300);
    // AutoIris 1: the shutter row is disabled and the gain row enabled.
    camera.m_AutoIris = 1;
    camera.m_GlobalGain = 10;
    Watched<CImageSetDlgS> popup;
    bool shutterOff = false, gainOn = false;
    const INT_PTR result = RunScripted(popup, [&](HWND dlg) {
        shutterOff = !Enabled(dlg, IDC_GAINSET_SHUTTER_SLIDER) && !Enabled(dlg, IDC_GAINSET_SHUTTER);
        gainOn = Enabled(dlg, IDC_GAINSET_GAIN);
        ::SetDlgItemTextW(dlg, IDC_GAINSET_GAIN, L"300");
        CursorRightOf(dlg, 10);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(shutterOff) << "automatic exposure time owns the shutter";
    EXPECT_TRUE(gainOn);
    EXPECT_EQ(camera.m_GlobalGain, 300);
    EXPECT_EQ(Calls().back(), "SetGain 300");
    // A gain of 300 writes 255 into each colour gain.
    for (int c : camera.m_ColorGain) EXPECT_EQ(c, 255) << "256 and above do not wrap";
    EXPECT_EQ(theApp.m_pImageSetDlgS, nullptr);

    camera.DestroyAdapter();  // no camera: no sensor controls
    camera.m_AutoIris = 0;
    Watched<CImageSetDlgS> bare;
    bool bothOff = false;
    // Both sliders are disabled without a camera adapter; Escape ends the popup.
    RunScripted(bare, [&](HWND dlg) {
        bothOff = !Enabled(dlg, IDC_GAINSET_GAIN_SLIDER) && !Enabled(dlg, IDC_GAINSET_SHUTTER_SLIDER);
        ::PostMessageW(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_TRUE(bothOff);
}

// A camera that gives no gain or exposure range (no camera at all, a T2 type without its adapter,
// a converter type): opening and closing the popup leaves the record's gain, exposure and colour
// gains as they were (they were held to 0 .. 0 and saved so at the close), and neither row takes
// a typed value.
TEST_F(PanelPopupsWindow, TheGainPopupLeavesTheRecordAloneWithoutACameraRange) {
    const CameraAdapterFactory factory = RecordingFactory();
    ScopedCameraAdapterFactory scope(factory);
    LanguageScope lang(0);
    CCameraUnit& camera = theApp.m_Camera[0];
    struct Case {
        const char* name;
        int type;
        bool adapter;
    } const cases[] = {
        {"no camera", 0, false},
        {"T2 type without its adapter", 24, false},
        {"converter type", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's adapter before the type is set, so cases without an adapter
        // really have none.
        camera.DestroyAdapter();
        // The type is set directly, so the cases without an adapter still have a type.
        camera.m_Type = c.type;
        if (c.adapter) {
            ASSERT_EQ(camera.CreateCamera(c.type), 1);
        }
        // Each case must give an empty range, with minimum equal to maximum, for both gain and
        // exposure.
        ASSERT_EQ(camera.GetGainMax(), camera.GetGainMin());
        ASSERT_EQ(camera.GetExposureMax(), camera.GetExposureMin());
        camera.m_AutoIris = 0;
        camera.m_GlobalGain = 20;
        camera.m_Exposure = 500;
        std::fill(std::begin(camera.m_ColorGain), std::end(camera.m_ColorGain), 7);
        {
            std::lock_guard<std::mutex> lock(g_callsLock);
            g_calls.clear();
        }
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);
        Watched<CImageSetDlgS> popup;
        bool bothOff = false;
        // Neither row should accept input. The typed 300 and 800 must leave the record unchanged
        // and produce no camera calls.
        RunScripted(popup, [&](HWND dlg) {
            bothOff = !Enabled(dlg, IDC_GAINSET_GAIN) && !Enabled(dlg, IDC_GAINSET_SHUTTER);
            ::SetDlgItemTextW(dlg, IDC_GAINSET_GAIN, L"300");
            ::SetDlgItemTextW(dlg, IDC_GAINSET_SHUTTER, L"800");
            CursorRightOf(dlg, 10);  // the popup ends as the user leaves it
        });
        EXPECT_TRUE(bothOff) << "a row without a range takes nothing";
        EXPECT_EQ(camera.m_GlobalGain, 20);
        EXPECT_EQ(camera.m_Exposure, 500);
        for (int g : camera.m_ColorGain) EXPECT_EQ(g, 7);
        EXPECT_TRUE(Calls().empty());
    }
    // Leaves no adapter behind; TearDown destroys it again.
    camera.DestroyAdapter();
}
