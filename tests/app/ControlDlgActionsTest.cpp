// The control panel's label actions and result lists as a real window: recording openers in place
// of the dialogs (and the program's own opener table where a test says so), a recording parent in
// place of the main dialog, and the camera records of the application object. Covers the label
// table per click, the opener table's rows, zoom, auto iris, the line profile with its windows,
// starting and cancelling items, a picker renaming its label (screenshot), restore on Cancel, the
// DirectShow format page on the simulated source, the deletes and the exports' bytes.
#include <gtest/gtest.h>
#include <windows.h>
#include <uuids.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppMessages.h"
#include "app/ControlDlg.h"
#include "app/MeasureApp.h"
#include "measure/MeasureKinds.h"
#include "measure/MeasureRecordFile.h"
#include "measure/ResultList.h"
#include "res/ids_panel.h"
#include "res/ids_view.h"
#include "settings/CameraSetDlg.h"
#include "settings/ModelRegistry.h"
#include "support/MessageBoxReader.h"
#include "support/ModalHelper.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/ProfileDlg.h"
#include "view/ProfileWindows.h"

using namespace dv::app;

namespace {

// Stands in for the main dialog. Each message from WM_APP up to kMainDlgLastMessage is recorded
// with its wParam and answered by `answer`. Status texts are also kept per pane. Any other message
// goes to the normal CWnd handling, so the window still creates, paints and destroys as usual.
class RecordingParent : public CWnd {
public:
    // In arrival order. Tests clear it before a step when only that step's messages count.
    std::vector<std::pair<UINT, WPARAM>> messages;
    // Pane index and text of each WM_APP_SET_STATUS_TEXT. The text is copied into a std::wstring
    // while the message is handled, so it stays readable after the sender's buffer is gone.
    std::vector<std::pair<int, std::wstring>> paneTexts;
    std::function<LRESULT(UINT msg)> answer;  // what the parent returns (0 without it)

    // True when any recorded message has this number, whatever its wParam.
    bool Has(UINT msg) const {
        for (const auto& m : messages)
            if (m.first == msg) return true;
        return false;
    }
    std::wstring LastPane(int pane) const {
        for (auto it = paneTexts.rbegin(); it != paneTexts.rend(); ++it)
            if (it->first == pane) return it->second;
        return L"<none>";
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // Only the program's own message range is recorded and answered here.
        if (msg < WM_APP || msg > kMainDlgLastMessage) return CWnd::WindowProc(msg, wp, lp);
        messages.emplace_back(msg, wp);
        if (msg == WM_APP_SET_STATUS_TEXT)
            paneTexts.emplace_back(static_cast<int>(wp), reinterpret_cast<const wchar_t*>(lp));
        // Without `answer` every recorded message is answered 0.
        return answer ? answer(msg) : 0;
    }
};

// Drains the thread's queue without waiting. Messages the panel posts, such as the zoom notice,
// reach the recording parent only once they are dispatched here.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so the file holds exactly `bytes`. Tests use it to put old contents in place
// that an export must replace or keep.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Each test gets a live panel inside a recording parent, with the program's resources loaded. The
// dialog, question, save-prompt and warning hooks are replaced by recorders that a test can steer
// through onOpen_, answer_, savePath_ and saveFilter_.
class ControlDlgActions : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource handle, language and categories are saved here and put back in TearDown.
        saved_.exe = theApp.m_hResExe;
        saved_.language = theApp.m_nLanguage;
        std::copy(std::begin(theApp.m_Category), std::end(theApp.m_Category), saved_.category);
        // Every category k gets {k, 1}.
        for (int k = 0; k < kCategoryCount; ++k) theApp.m_Category[k] = CategorySetting{k, 1};
        // Loaded as a data file: its resources (texts, dialog templates) can be used, but none of
        // its code runs.
        program_ = ::LoadLibraryExW((testing_support::BinDir() + L"\\Dravion.exe").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program_, nullptr);
        theApp.m_hResExe = program_;
        theApp.m_nLanguage = 0;
        // Each camera record starts still (display mode 0), of type 67, with auto iris and
        // binarisation off and color 2. Tests that need another type set it themselves.
        for (CCameraUnit& cam : theApp.m_Camera) {
            cam.m_DisplayMode = 0;
            cam.m_Type = 67;
            cam.m_AutoIris = 0;
            cam.m_BinaryFlg = 0;
            cam.m_Color = 2;
        }
        // One camera, camera 0 current, no two-camera links, and both zooms at 100.
        theApp.m_bTwoCameras = 0;
        theApp.m_nCurCamera = 0;
        std::fill(std::begin(theApp.m_TwoCamMode), std::end(theApp.m_TwoCamMode), 0);
        theApp.m_nZoom[0] = theApp.m_nZoom[1] = 100;
        scratch_ = testing_support::MakeScratchDir(L"panel_actions");
        parent_ = std::make_unique<RecordingParent>();
        // The parent is 240 x 1000 and the panel 220 x 1000 inside it, so every label lies in the
        // client area.
        ASSERT_TRUE(parent_->CreateEx(0, nullptr, L"panel", WS_POPUP | WS_VISIBLE, 0, 0, 240, 1000, nullptr, nullptr));
        panel_ = std::make_unique<CControlDlg>();
        ASSERT_TRUE(panel_->CreateChild(parent_.get()));
        panel_->SetWindowPos(nullptr, 0, 0, 220, 1000, SWP_NOZORDER);
        // Notes each dialog asked for. The answer comes from onOpen_, or is IDOK when no test set
        // one.
        panel_->m_dialogs.open = [this](PanelDialog d) {
            opened_.push_back(d);
            return onOpen_ ? onOpen_(d) : static_cast<INT_PTR>(IDOK);
        };
        // Counts the questions and gives answer_ to each, IDNO unless a test changes it.
        panel_->m_dialogs.ask = [this](UINT, UINT) {
            ++asked_;
            return answer_;
        };
        // Notes the filter string id. An empty savePath_ plays a cancelled prompt. Otherwise the
        // path and the 1-based filter index saveFilter_ come back as the user's choice.
        panel_->m_dialogs.promptSave = [this](SavePrompt& p) {
            promptedFilter_ = p.filterId;
            if (savePath_.empty()) return false;
            wcsncpy(p.path, savePath_.c_str(), p.pathChars - 1);
            p.filterIndex = saveFilter_;
            return true;
        };
        // Only the string id of each warning is noted; no box is shown.
        panel_->m_dialogs.warn = [this](UINT id) { warned_.push_back(id); };
        // Lets the creation messages of the panel and its children run before the test starts.
        Pump();
    }
    // The pending item is discarded before the chain is emptied. The panel, a child, is destroyed
    // before its parent. Profiles and profile mode are cleared, because later tests count on an
    // empty list.
    void TearDown() override {
        CMeasureWorkspace& ws = theApp.m_workspace;
        ws.DiscardNewItem();
        ws.m_chain.RemoveAll();
        theApp.m_profiles.clear();
        theApp.m_nProfileMode = 0;
        if (panel_ && panel_->IsWindow()) panel_->DestroyWindow();
        panel_.reset();
        if (parent_ && parent_->IsWindow()) parent_->DestroyWindow();
        parent_.reset();
        theApp.m_hResExe = saved_.exe;
        theApp.m_nLanguage = saved_.language;
        std::copy(std::begin(saved_.category), std::end(saved_.category), theApp.m_Category);
        theApp.m_bTwoCameras = 0;
        if (program_) ::FreeLibrary(program_);
    }

    // Up to 127 characters of the control's text.
    std::wstring LabelText(int id) const {
        wchar_t buf[128] = {};
        ::GetDlgItemTextW(panel_->m_hWnd, id, buf, 128);
        return buf;
    }
    std::wstring Text(UINT id) const {
        wchar_t buf[kTextMax];
        return LoadText(buf, id);
    }
    // An item of `kind` with `points` points joined to `list`.
    CMeasureBase* Join(int kind, int points, HWND list) {
        // Point i lies at (3i, i²). For 3 points that is (0,0), (3,1), (6,4). EnsureIndex comes
        // first so every index can be written.
        CMeasureBase* item = CreateMeasureItem(kind, 1);
        item->m_points.EnsureIndex(points);
        for (int i = 0; i < points; ++i) item->m_points[i] = {double(i * 3), double(i * i)};
        item->m_nPoints = points;
        // The list is the one the item's rows go into; nullptr joins an item with no list rows.
        theApp.m_workspace.m_chain.AddWithList(item, list);
        return item;
    }
    int Rows(CListCtrl& list) const { return list.GetItemCount(); }
    // Every counter row names an item of the chain (here none is left), and the counter export
    // has nothing to write.
    void ExpectNoCounterRowOfAGoneItem() {
        // Each counter row's parameter has to find an item through GetById.
        const HWND counts = panel_->m_counterList.m_hWnd;
        for (int r = 0; r < Rows(panel_->m_counterList); ++r)
            EXPECT_NE(theApp.m_workspace.m_chain.GetById(dv::measure::ListRowParam(counts, r)), nullptr)
                << "row " << r << " names no item";
        // After that the list has to be empty.
        EXPECT_EQ(Rows(panel_->m_counterList), 0);
        // The export (label 30, action 0) is run with a path ready. promptedFilter_ staying 0
        // shows that it never got as far as the save prompt.
        promptedFilter_ = 0;
        savePath_ = scratch_ + L"\\counts.csv";
        panel_->RunLabelAction(30, 0);
        EXPECT_EQ(promptedFilter_, 0u) << "nothing left to export";
    }

    // The app state that SetUp changes and TearDown puts back.
    struct {
        HINSTANCE exe;
        int language;
        CategorySetting category[kCategoryCount];
    } saved_{};
    // Freed in TearDown.
    HMODULE program_ = nullptr;
    std::wstring scratch_;
    std::unique_ptr<RecordingParent> parent_;
    std::unique_ptr<CControlDlg> panel_;
    // Each dialog the panel asked for, in order; tests clear it per step.
    std::vector<PanelDialog> opened_;
    std::function<INT_PTR(PanelDialog)> onOpen_;
    // The answer to every question: IDNO leaves things as they are, IDYES goes on.
    int answer_ = IDNO;
    int asked_ = 0;
    std::wstring savePath_;
    // 1-based, as a save dialog's filter index.
    int saveFilter_ = 1;
    UINT promptedFilter_ = 0;
    std::vector<UINT> warned_;
};

// Marks a case in which no dialog may open.
constexpr int kNone = -1;

}  // namespace

// For each case the camera type and display mode are set, the label action is run, and then
// exactly one dialog, the expected one, must have been asked for, or none at all. The same label
// can open different dialogs depending on action, type and display mode. For example label 8 with
// action 0 opens DShowDevicePages for type 1, ImageSetCnv for 101 and 102, and
// ImageSetVisibleLight for 67.
TEST_F(ControlDlgActions, EachLabelAndClickOpensItsDialog) {
    const struct {
        int label, action, type, mode;
        int dialog;  // PanelDialog, or kNone
    } cases[] = {
        {3, 1, 67, 0, int(PanelDialog::ScaleSet)},
        {4, 1, 67, 0, int(PanelDialog::WBSet)},
        {5, 1, 67, 0, int(PanelDialog::SaveSet)},
        {6, 0, 67, 0, int(PanelDialog::OptionSet)},
        {6, 1, 67, 0, kNone},
        {7, 0, 67, 0, int(PanelDialog::CameraSet)},
        {7, 1, 1, 0, int(PanelDialog::DShowFormatPage)},
        {7, 1, 67, 0, int(PanelDialog::CameraSetS)},
        {8, 0, 1, 0, int(PanelDialog::DShowDevicePages)},
        {8, 0, 101, 0, int(PanelDialog::ImageSetCnv)},
        {8, 0, 102, 0, int(PanelDialog::ImageSetCnv)},
        {8, 0, 67, 0, int(PanelDialog::ImageSetVisibleLight)},
        {8, 1, 1, 0, int(PanelDialog::ImageSet)},
        {8, 1, 67, 0, int(PanelDialog::ImageSetS)},
        {9, 0, 92, 0, int(PanelDialog::ImageSetVGA2)},
        {9, 0, 99, 0, int(PanelDialog::ImageSetVGA2)},
        {9, 0, 93, 0, int(PanelDialog::ImageSetVGA)},
        {9, 1, 92, 0, kNone},
        {10, 1, 67, 0, int(PanelDialog::Binary)},
        {11, 1, 67, 0, int(PanelDialog::AutoIrisSet)},
        {12, 0, 67, 0, int(PanelDialog::Focus)},
        {13, 0, 67, 0, int(PanelDialog::Histogram)},
        {14, 0, 67, 1, int(PanelDialog::MultiFocus)},
        {14, 0, 67, 0, kNone},  // still: fuses the marked files instead
        {15, 0, 67, 0, int(PanelDialog::ToneCurve)},
        {17, 1, 67, 0, int(PanelDialog::Rec)},
        {18, 0, 67, 0, kNone},
        {18, 1, 67, 0, kNone},
        {19, 1, 67, 0, int(PanelDialog::LengthSelect)},
        {20, 1, 67, 0, int(PanelDialog::AreaSelect)},
        {21, 1, 67, 0, int(PanelDialog::AngleSelect)},
        {22, 1, 67, 0, int(PanelDialog::LineSelect)},
        {23, 0, 67, 0, int(PanelDialog::MeasureSet)},
        {24, 0, 67, 0, int(PanelDialog::CalibSet)},
        {28, 0, 67, 0, int(PanelDialog::CounterSet)},
        {0, 1, 67, 0, kNone},
        {25, 1, 67, 0, kNone},
        {30, 1, 67, 0, kNone},
        {5, 2, 67, 0, kNone},  // any other action number does nothing
    };
    for (const auto& c : cases) {
        theApp.m_Camera[0].m_Type = c.type;
        theApp.m_Camera[0].m_DisplayMode = c.mode;
        // Cleared per case, so one case's opening cannot count for another.
        opened_.clear();
        panel_->RunLabelAction(c.label, c.action);
        if (c.dialog == kNone) {
            EXPECT_TRUE(opened_.empty()) << "label " << c.label << " action " << c.action;
        } else {
            // ASSERT so that index 0 below is read only when exactly one dialog opened.
            ASSERT_EQ(opened_.size(), 1u) << "label " << c.label << " action " << c.action;
            EXPECT_EQ(int(opened_[0]), c.dialog) << "label " << c.label << " action " << c.action;
        }
    }
    // A case that started a measurement item leaves it pending; it is dropped here.
    theApp.m_workspace.DiscardNewItem();
}

namespace {

// HKCU\Software\DravionTests\<name>, empty, as the root of the model keys while it lives.
class ScratchModelKeys {
public:
    // Any tree left from an earlier run is deleted first, so the root starts empty.
    explicit ScratchModelKeys(const wchar_t* name) : m_path(std::wstring(L"Software\\DravionTests\\") + name) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        ::RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_root, nullptr);
        // While this scope lives, the model registry works under m_root.
        m_scope = std::make_unique<ScopedModelRegistryRoot>(m_root);
    }
    // The scope ends before the key is closed and the tree deleted, so the registry is never left
    // using a closed key.
    ~ScratchModelKeys() {
        m_scope.reset();
        if (m_root) ::RegCloseKey(m_root);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    // False when the key could not be created.
    bool Ready() const { return m_root != nullptr; }
    // -1 when the value is missing or is not a DWORD. Tests compare the result with a list index,
    // which is never negative.
    int Dword(const wchar_t* key, const wchar_t* value) const {
        DWORD v = 0, size = sizeof(v);
        if (::RegGetValueW(m_root, key, value, RRF_RT_REG_DWORD, nullptr, &v, &size) != ERROR_SUCCESS) return -1;
        return static_cast<int>(v);
    }

private:
    std::wstring m_path;
    HKEY m_root = nullptr;
    std::unique_ptr<ScopedModelRegistryRoot> m_scope;
};

// Plays the user on a modal dialog of the test's thread: waits (bounded) for a visible top-level
// window of the thread that `match` accepts, then runs `act` on it. When none comes, it ends the
// windows the action opened, so that the test fails instead of hanging. Joined by the destructor.
class UserOnThread {
public:
    // The helper runs the lambda. When no matching window comes in time it returns false, and the
    // helper ends what the action opened.
    template <class Match, class Act>
    UserOnThread(Match match, Act act)
        : m_helper([match, act](testing_support::ModalHelper& helper) {
              const HWND h = helper.WaitForWindow(match);
              if (!h) return false;
              act(h);
              return true;
          }) {}
    // Once the action has returned: whether the user found the window and acted.
    bool Join() { return m_helper.Finish(); }

private:
    // Finished through Join.
    testing_support::ModalHelper m_helper;
};

}  // namespace

// The program's opener table: every row at the position of its dialog, naming that dialog.
TEST(PanelOpeners, EveryRowIsTheRowOfItsDialog) {
    // Each PanelDialog value with the name its row has to carry.
    const struct {
        PanelDialog dialog;
        const char* name;
    } expected[] = {
        {PanelDialog::ScaleSet, "CScaleSetDlg"},
        {PanelDialog::WBSet, "CWBSetDlg"},
        {PanelDialog::SaveSet, "CSaveSetDlg"},
        {PanelDialog::OptionSet, "COptionSetDlg"},
        {PanelDialog::CameraSet, "CCameraSetDlg"},
        {PanelDialog::CameraSetS, "CCameraSetDlgS"},
        {PanelDialog::DShowFormatPage, "format property page"},
        {PanelDialog::DShowDevicePages, "device property pages"},
        {PanelDialog::ImageSetCnv, "CImageSetDlgCnv"},
        {PanelDialog::ImageSetVisibleLight, "CImageSetDlgVisibleLight"},
        {PanelDialog::ImageSet, "CImageSetDlg"},
        {PanelDialog::ImageSetS, "CImageSetDlgS"},
        {PanelDialog::ImageSetVGA, "CImageSetDlgVGA"},
        {PanelDialog::ImageSetVGA2, "CImageSetDlgVGA2"},
        {PanelDialog::Binary, "CBinaryDlg"},
        {PanelDialog::AutoIrisSet, "CAutoIrisSetDlg"},
        {PanelDialog::Focus, "CFocusDlg"},
        {PanelDialog::Histogram, "CHistogramDlg"},
        {PanelDialog::MultiFocus, "CMultiFocusDlg"},
        {PanelDialog::ToneCurve, "CToneCurveDlg"},
        {PanelDialog::Rec, "CRecDlg"},
        {PanelDialog::LengthSelect, "CLengthSelectDlg"},
        {PanelDialog::AreaSelect, "CAreaSelectDlg"},
        {PanelDialog::AngleSelect, "CAngleSelectDlg"},
        {PanelDialog::LineSelect, "CLineSelectDlg"},
        {PanelDialog::MeasureSet, "CMeasureSetDlg"},
        {PanelDialog::CalibSet, "CCalibSetDlg"},
        {PanelDialog::CounterSet, "CCounterSetDlg"},
    };
    // The count check makes a dialog added to the enum without a row here fail at once.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(kPanelDialogCount));
    for (const auto& e : expected) {
        // The table is indexed by the enum value, so each row has to sit at the position of its
        // own dialog.
        const PanelOpenerRow& row = kPanelOpeners[static_cast<int>(e.dialog)];
        EXPECT_EQ(row.dialog, e.dialog) << e.name;
        EXPECT_STREQ(row.name, e.name);
        EXPECT_NE(row.open, nullptr) << e.name;
    }
}

// A right click on the filter label through the program's own openers: the image filter dialog
// (template 116) for a DirectShow camera, the compact gain popup (117) for the others.
TEST_F(ControlDlgActions, FilterRightClickOpensTheDialogOfTheCameraType) {
    // The program's real opener replaces the recorder. The dialogs' templates are found through
    // the resource handle set just below.
    panel_->m_dialogs.open = dv::app::DefaultPanelDialogHooks(*panel_).open;
    ScratchModelKeys models(L"PanelOpeners");  // whatever the dialogs store stays in a scratch key
    ASSERT_TRUE(models.Ready());
    AfxSetResourceHandle(program_);
    const struct {
        int type;
        UINT expected;
    } cases[] = {{1, 116}, {67, 117}};
    // The id read from the dialog's m_nIDHelp; 0 for any window that is not a permanent CDialog,
    // so the matcher waits only for dialogs.
    auto templateOf = [](HWND h) -> UINT {
        auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h));
        return dlg ? dlg->m_nIDHelp : 0;
    };
    for (const auto& c : cases) {
        theApp.m_Camera[0].m_Type = c.type;
        // Atomic because the helper writes it while the test thread reads it after Join.
        std::atomic<UINT> seen{0};
        UserOnThread user([&](HWND h) { return templateOf(h) != 0; },
                          [&](HWND h) {
                              // The template id is noted, then Cancel closes the modal dialog, so
                              // RunLabelAction can return.
                              seen = templateOf(h);
                              ::PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
                          });
        // Blocks in the modal dialog until the helper cancels it.
        panel_->RunLabelAction(8, 1);
        EXPECT_TRUE(user.Join()) << "no dialog for camera type " << c.type;
        EXPECT_EQ(seen.load(), c.expected) << "camera type " << c.type;
    }
    // Back to the default resource handle for the tests that follow.
    AfxSetResourceHandle(nullptr);
}

// An image window that notes the byte count of each frame the DirectShow source delivers.
class FrameSizeImageDlg : public TestImageDlg {
public:
    // Atomic because the DirectShow grabber calls BufferCB from its streaming thread while the
    // test thread reads.
    std::atomic<int> frames{0};
    std::atomic<LONG> lastBytes{0};

    // The size is noted before the base class handles the frame.
    HRESULT STDMETHODCALLTYPE BufferCB(double time, BYTE* buffer, LONG length) override {
        lastBytes = length;
        ++frames;
        return TestImageDlg::BufferCB(time, buffer, length);
    }
    // Waits for a frame delivered from now on; its byte count, or 0 when none came.
    LONG NextFrameBytes() {
        // Reset first, so a frame delivered before this call is not counted.
        frames = 0;
        // Returns 0 when WaitUntil gives up without a frame.
        return testing_support::WaitUntil([this] { return frames.load() > 0; }) ? lastBytes.load() : 0;
    }
};

// The format page of a DirectShow camera from a right click on the camera label, on the simulated
// source: the size picked there reaches the camera record and the model's size list, a live
// picture is started again, and the next start captures into a display slot of that size from a
// source that delivers frames of that size, also when the page was used while the camera stood still.
TEST_F(ControlDlgActions, FormatPagePickReachesTheRecordAndTheNextStart) {
    constexpr int kFormatList = 1004;  // the simulated source's format list box
    ScratchModelKeys models(L"PanelFormatPage");
    ASSERT_TRUE(models.Ready());
    CCameraUnit& unit = theApp.m_Camera[0];
    // Type 1 creates the DirectShow adapter on the simulated source.
    ResetCameraRecord(unit);
    ASSERT_EQ(unit.CreateCamera(1), 1);
    ASSERT_NE(unit.m_pCapture, nullptr);
    unit.m_Color = 2;
    // The record starts at 640 x 480 and live (display mode 1), so the first pick below is made
    // during a running capture.
    unit.m_SizeEH = 640;
    unit.m_SizeEV = 480;
    unit.m_DisplayMode = 1;
    FrameSizeImageDlg window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 300, 0, 360, 280, nullptr, nullptr));
    ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 20, 320, 240, window.m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr, nullptr);
    // 1 when capture started.
    ASSERT_EQ(window.StartCapture(), 1);
    ASSERT_TRUE(unit.m_pCapture->IsRunning());
    // The real opener, so the format page of the simulated source comes up.
    panel_->m_dialogs.open = dv::app::DefaultPanelDialogHooks(*panel_).open;

    // Picks line `line` of the page's format list as a click does, and confirms.
    auto pickOnThePage = [this](int line) {
        // The page's frame is the top-level window that holds the format list somewhere below it.
        auto hasList = [](HWND h) {
            for (HWND c : testing_support::Descendants(h))
                if (::GetDlgCtrlID(c) == kFormatList) return true;
            return false;
        };
        // Selects the line and sends LBN_SELCHANGE to the list's parent, as a click does, so the
        // page takes the new format. It then posts IDOK to the frame to confirm.
        UserOnThread user(hasList, [line](HWND frame) {
            for (HWND list : testing_support::Descendants(frame)) {
                if (::GetDlgCtrlID(list) != kFormatList) continue;
                ::SendMessageW(list, LB_SETCURSEL, line, 0);
                ::SendMessageW(::GetParent(list), WM_COMMAND, MAKEWPARAM(kFormatList, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(list));
            }
            ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        // Right click on the camera label of a type-1 camera: the format page.
        panel_->RunLabelAction(7, 1);
        return user.Join();
    };
    // The display-ring entry at the index the window currently shows.
    auto slot = [&window]() -> const CDibImage& { return window.m_ringDisplay[window.m_nDisplaySlot.load()]; };
    // The model key the size entry is stored under for camera type 1.
    const wchar_t* modelKey = OutputSizeModelKey(1);
    ASSERT_NE(modelKey, nullptr);

    // Live: 800 x 600 (line 2).
    parent_->messages.clear();
    ASSERT_TRUE(pickOnThePage(2)) << "no format page";
    EXPECT_EQ(unit.m_SizeEH, 800);
    EXPECT_EQ(unit.m_SizeEV, 600);
    EXPECT_TRUE(IsEqualGUID(unit.m_SubType, MEDIASUBTYPE_RGB24));
    // The stored value is the line index 2, not a size.
    EXPECT_EQ(models.Dword(modelKey, L"Size"), 2) << "the next program start takes the same entry";
    EXPECT_TRUE(parent_->Has(WM_APP_RESTART_CAMERA)) << "a live picture starts again in the new size";
    // The test restarts capture itself, as the main dialog would on receiving the message.
    ASSERT_EQ(window.StartCapture(), 1);  // what the main dialog does for that message
    EXPECT_EQ(unit.m_pCapture->GetWidth(), 800);
    EXPECT_EQ(slot().m_nWidth, 800);
    EXPECT_EQ(slot().m_nHeight, 600);
    // RGB24 has 3 bytes per pixel: 800 * 600 * 3 = 1,440,000 bytes per frame.
    EXPECT_EQ(window.NextFrameBytes(), 800 * 600 * 3) << "the source delivers frames of the size picked";

    // Still: 1280 x 720 (line 3), then live again.
    window.StopCapture();
    unit.m_DisplayMode = 0;
    parent_->messages.clear();
    ASSERT_TRUE(pickOnThePage(3)) << "no format page";
    EXPECT_EQ(unit.m_SizeEH, 1280);
    EXPECT_EQ(unit.m_SizeEV, 720);
    // With display mode 0 the pick is stored but no restart is asked for.
    EXPECT_FALSE(parent_->Has(WM_APP_RESTART_CAMERA)) << "a still camera stays still";
    // Back to live; this start has to pick up the size stored while still.
    unit.m_DisplayMode = 1;
    ASSERT_EQ(window.StartCapture(), 1);
    EXPECT_EQ(unit.m_pCapture->GetWidth(), 1280);
    EXPECT_EQ(slot().m_nWidth, 1280);
    EXPECT_EQ(slot().m_nHeight, 720);
    // 1280 * 720 * 3 = 2,764,800 bytes per frame.
    EXPECT_EQ(window.NextFrameBytes(), 1280 * 720 * 3) << "the source delivers frames of the size picked";

    window.StopCapture();
    // The app must not keep a pointer to this window, which lives on the stack, once it is
    // destroyed.
    if (theApp.m_pPrimaryView == &window) theApp.m_pPrimaryView = nullptr;
    window.DestroyWindow();
    // The adapter goes before the record is reset for later tests.
    unit.DestroyAdapter();
    ResetCameraRecord(unit);
}

TEST_F(ControlDlgActions, LeftClicksThatSendTheProgramsMessages) {
    // Still mode, so label 14 fuses the marked files instead of opening a dialog.
    theApp.m_Camera[0].m_DisplayMode = 0;
    panel_->RunLabelAction(14, 1);
    EXPECT_TRUE(parent_->Has(WM_APP_FUSE_MARKED_FILES));
    // Cleared so the next checks see only their own messages.
    parent_->messages.clear();
    panel_->RunLabelAction(5, 0);
    EXPECT_TRUE(parent_->Has(WM_APP_SAVE_STILL));
    panel_->RunLabelAction(17, 0);
    EXPECT_TRUE(parent_->Has(WM_APP_TOGGLE_RECORDING));
    // White balance asks the frame processing for one automatic balance.
    theApp.m_Camera[0].m_BayerAutoWB = 0;
    // The white balance click sets m_BayerAutoWB from 0 to 1.
    panel_->RunLabelAction(4, 0);
    EXPECT_EQ(theApp.m_Camera[0].m_BayerAutoWB, 1);
}

// The multi-focus entry in still mode fuses the marked files; a fusion that fuses nothing (the
// marked files are no pictures, so the image window's fusion answers 0) is told in a message box
// with the string table's text, in the interface's language. A fusion that worked says nothing.
TEST_F(ControlDlgActions, AFusionThatFusesNothingIsTold) {
    theApp.m_Camera[0].m_DisplayMode = 0;
    TestImageDlg window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 300, 0, 360, 280, nullptr, nullptr));
    CImageFileList& list = theApp.m_fileList;
    list.RemoveAll();
    // Two files holding non-picture bytes, each added and marked, so that a real fusion finds
    // nothing to fuse.
    for (const wchar_t* name : {L"a.bmp", L"b.bmp"}) {
        const std::wstring path = scratch_ + L"\\" + name;
        WriteBytes(path, "not a picture");
        list.AddFile(path.c_str());
        list.GetAt(list.Count() - 1)->m_bMarked = 1;
    }

    // A fusion that worked: no word.
    parent_->answer = [](UINT msg) -> LRESULT { return msg == WM_APP_FUSE_MARKED_FILES ? 1 : 0; };
    panel_->RunLabelAction(14, 1);
    EXPECT_TRUE(parent_->Has(WM_APP_FUSE_MARKED_FILES));
    EXPECT_TRUE(warned_.empty());

    // The image window's fusion of the two files: nothing fused, told in the real box.
    parent_->answer = [&window](UINT msg) -> LRESULT {
        return msg == WM_APP_FUSE_MARKED_FILES ? window.FuseMarkedImages() : 0;
    };
    // The English resources hold the text that language 1 shows.
    HMODULE english = ::LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    const HINSTANCE savedEnglish = theApp.m_hResEnglish;
    theApp.m_hResEnglish = english;
    // The real warn hook shows a message box, which ShowAndReadBox reads.
    panel_->m_dialogs.warn = dv::app::DefaultPanelDialogHooks(*panel_).warn;
    const struct {
        int language;
        const wchar_t* text;
    } languages[] = {{0, L"画像を合成できませんでした"}, {1, L"The pictures could not be fused"}};
    // The same action in each language has to show that language's text.
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        theApp.m_nLanguage = l.language;
        // A box the reader misses is ended, so the action returns and the test fails instead of hanging.
        const testing_support::SeenBox seen = testing_support::ShowAndReadBox([this] { panel_->RunLabelAction(14, 1); }, L"");
        EXPECT_TRUE(seen.answered) << "no message box showed while the action ran";
        EXPECT_EQ(seen.message, l.text);
    }
    // Restores the English handle and the file list for the tests that follow.
    theApp.m_hResEnglish = savedEnglish;
    ::FreeLibrary(english);
    list.RemoveAll();
    parent_->answer = nullptr;
    window.DestroyWindow();
}

TEST_F(ControlDlgActions, PopupSwitchesStayOffWithoutTheirPopups) {
    // Both popup switches start off.
    theApp.m_bFocusShown = 0;
    theApp.m_bHistogramShown = 0;
    // With the default answer IDOK the histogram popup opens, and its switch goes on.
    panel_->RunLabelAction(13, 0);
    EXPECT_EQ(theApp.m_bHistogramShown, 1) << "the popup is open";
    // kPanelDialogMissing makes each later open report that no popup exists.
    onOpen_ = [](PanelDialog) { return kPanelDialogMissing; };
    // With no focus popup its switch stays 0.
    panel_->RunLabelAction(12, 0);
    EXPECT_EQ(theApp.m_bFocusShown, 0);
    panel_->RunLabelAction(13, 0);
    // A second histogram click without a popup does not switch it off.
    EXPECT_EQ(theApp.m_bHistogramShown, 1) << "no popup: the switch stays as it was";
    theApp.m_bHistogramShown = 0;
}

TEST_F(ControlDlgActions, F5IsALeftClickOnTheLiveLabel) {
    // The camera messages only: a status text of the help under the cursor may come between.
    auto cameraMessages = [this] {
        std::vector<UINT> found;
        for (const auto& m : parent_->messages)
            if (m.first == WM_APP_START_CAMERA || m.first == WM_APP_STOP_CAMERA) found.push_back(m.first);
        return found;
    };
    // The F5 path, from still mode: one start message and display mode 1.
    panel_->LiveItem();
    const auto byKey = cameraMessages();
    const int modeByKey = theApp.m_Camera[0].m_DisplayMode;
    // Back to still, so the click starts from the same state as the key did.
    theApp.m_Camera[0].m_DisplayMode = 0;
    parent_->messages.clear();
    // Label 0 with action 0 has to do exactly what F5 did.
    panel_->RunLabelAction(0, 0);
    EXPECT_EQ(cameraMessages(), byKey);
    EXPECT_EQ(byKey, std::vector<UINT>{WM_APP_START_CAMERA});
    EXPECT_EQ(theApp.m_Camera[0].m_DisplayMode, modeByKey);
    EXPECT_EQ(modeByKey, 1);
}

TEST_F(ControlDlgActions, ZoomStepsAndTheScaleLink) {
    // Each click here doubles the zoom: 800 becomes 1600. The click after 1600 gives 0, shown as
    // "Fit" in pane 10.
    theApp.m_nZoom[0] = 800;
    panel_->RunLabelAction(3, 0);
    EXPECT_EQ(theApp.m_nZoom[0], 1600);
    EXPECT_EQ(parent_->LastPane(10), L"1600%");
    panel_->RunLabelAction(3, 0);
    EXPECT_EQ(theApp.m_nZoom[0], 0);
    EXPECT_EQ(parent_->LastPane(10), L"Fit");
    Pump();
    // The zoom notice is posted, so it is seen only after Pump.
    EXPECT_TRUE(parent_->Has(WM_APP_ZOOM_CHANGED)) << "posted";
    EXPECT_EQ(theApp.m_nZoom[1], 100) << "one camera: the other keeps its zoom";

    // Two cameras linked by Scale: camera 0 steps and both take it, whichever is current.
    theApp.m_bTwoCameras = 1;
    theApp.m_TwoCamMode[2] = 1;
    theApp.m_nCurCamera = 1;
    theApp.m_nZoom[0] = 50;
    theApp.m_nZoom[1] = 400;
    panel_->RunLabelAction(3, 0);
    EXPECT_EQ(theApp.m_nZoom[0], 100);
    EXPECT_EQ(theApp.m_nZoom[1], 100);
    EXPECT_EQ(parent_->LastPane(10), L"100%");
}

TEST_F(ControlDlgActions, AutoIrisCyclesWithItsPaneAndTheAILink) {
    CCameraUnit& cam = theApp.m_Camera[0];
    // From 0 the first click gives 1, with the exposure text in pane 5.
    panel_->RunLabelAction(11, 0);
    EXPECT_EQ(cam.m_AutoIris, 1);
    EXPECT_EQ(parent_->LastPane(5), Text(IDS_AI_EXPOSURE));
    EXPECT_EQ(parent_->LastPane(5), L"AI 露出");
    // The second click shows the gain text; camera 1 is untouched with one camera.
    panel_->RunLabelAction(11, 0);
    EXPECT_EQ(parent_->LastPane(5), L"AI ゲイン");
    EXPECT_EQ(theApp.m_Camera[1].m_AutoIris, 0) << "one camera";

    // The AI link (TwoCamMode[7]) is on. The third click brings camera 0 back to 0 with an empty
    // pane, and camera 1 stays 0.
    theApp.m_bTwoCameras = 1;
    theApp.m_TwoCamMode[7] = 1;
    panel_->RunLabelAction(11, 0);
    EXPECT_EQ(cam.m_AutoIris, 0);
    EXPECT_EQ(parent_->LastPane(5), L"");
    EXPECT_EQ(theApp.m_Camera[1].m_AutoIris, 0);
    // An out-of-range value cycles to 1, and camera 1 follows through the link.
    cam.m_AutoIris = 5;
    panel_->RunLabelAction(11, 0);
    EXPECT_EQ(cam.m_AutoIris, 1);
    EXPECT_EQ(theApp.m_Camera[1].m_AutoIris, 1) << "the other camera follows";
}

TEST_F(ControlDlgActions, BinarisationTogglesAndTheBinaryLinkRedrawsBoth) {
    // Two cameras but no Binary link yet: only camera 0 toggles.
    theApp.m_bTwoCameras = 1;
    panel_->RunLabelAction(10, 0);
    EXPECT_EQ(theApp.m_Camera[0].m_BinaryFlg, 1);
    EXPECT_EQ(theApp.m_Camera[1].m_BinaryFlg, 0);
    // With the link (TwoCamMode[6]) camera 0 toggles from 1 to 0. Camera 1 is set to the same 0,
    // and both cameras are redrawn, which gives two redraw messages.
    theApp.m_TwoCamMode[6] = 1;
    parent_->messages.clear();
    panel_->RunLabelAction(10, 0);
    EXPECT_EQ(theApp.m_Camera[0].m_BinaryFlg, 0);
    EXPECT_EQ(theApp.m_Camera[1].m_BinaryFlg, 0);
    int redraws = 0;
    for (const auto& m : parent_->messages) redraws += m.first == WM_APP_REDRAW_CAMERA;
    EXPECT_EQ(redraws, 2);
}

TEST_F(ControlDlgActions, LineProfileOnThenOff) {
    // Switching on adds one record with every end at -1 and no samples. It also sets mode 1 with
    // record 0 selected and drag point 0.
    panel_->RunLabelAction(16, 0);
    ASSERT_EQ(theApp.m_profiles.size(), 1u);
    EXPECT_EQ(theApp.m_nProfileMode, 1);
    EXPECT_EQ(theApp.m_nProfileSel, 0);
    EXPECT_EQ(theApp.m_nProfileDragPt, 0);
    const LineProfileRecord& r = *theApp.m_profiles[0];
    EXPECT_EQ(r.x1, -1);
    EXPECT_EQ(r.y1, -1);
    EXPECT_EQ(r.x2, -1);
    EXPECT_EQ(r.y2, -1);
    EXPECT_TRUE(r.samples.empty());
    EXPECT_TRUE(panel_->IsItemActive(16));
    // Switching off removes every record, sets mode 0, and sets selection and drag point to -1.
    panel_->RunLabelAction(16, 0);
    EXPECT_TRUE(theApp.m_profiles.empty());
    EXPECT_EQ(theApp.m_nProfileMode, 0);
    EXPECT_EQ(theApp.m_nProfileSel, -1);
    EXPECT_EQ(theApp.m_nProfileDragPt, -1);
}

// The profile label over the three profile modes, with and without a finished line's window: only
// a line being placed is taken back, and no window is left drawing a record that has gone.
TEST_F(ControlDlgActions, ProfileLabelTakesBackOnlyALineBeingPlaced) {
    // The profile window's template comes from the program's resources.
    AfxSetResourceHandle(program_);  // the profile window's template
    dv::view::IProfileWindows& windows = dv::view::DefaultProfileWindows();
    // Adds a finished line from (10,10) to (50,50). When asked, it opens its window, and returns
    // that window or nullptr.
    auto addLine = [this, &windows](bool window) {
        auto record = std::make_unique<LineProfileRecord>();
        record->x1 = record->y1 = 10;
        record->x2 = record->y2 = 50;
        if (window) windows.Open(parent_.get(), *record, nullptr, theApp.m_Profile);
        const HWND hwnd = record->pDlg ? record->pDlg->m_hWnd : nullptr;
        theApp.m_profiles.push_back(std::move(record));
        return hwnd;
    };
    // True when a record still in the list owns this window.
    auto heldByAListedRecord = [](HWND hwnd) {
        for (const auto& r : theApp.m_profiles)
            if (r && r->pDlg && r->pDlg->m_hWnd == hwnd) return true;
        return false;
    };
    // Each case gives the state before the click and the record count and mode after it. From mode
    // 0 or 2 a new line is started: 1 record becomes 2, mode 1. In mode 1 only the record being
    // placed is taken back: 2 become 1, mode 0. When the line being placed is the finished one
    // itself, the list ends empty and its window has to go.
    const struct {
        const char* name;
        int mode;           // before the click
        bool window;        // the finished line has its window open
        bool placingAfter;  // mode 1: a new record is being placed on top of the finished line
        size_t recordsAfter;
        int modeAfter;
    } cases[] = {
        {"off", 0, false, false, 2, 1},
        {"off, window open", 0, true, false, 2, 1},
        {"placing", 1, false, true, 1, 0},
        {"placing, window open", 1, true, true, 1, 0},
        {"dragging", 2, false, false, 2, 1},
        {"dragging, window open", 2, true, false, 2, 1},
        {"placing over a line whose window is open", 1, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND window = addLine(c.window);
        ASSERT_EQ(window != nullptr, c.window) << "the profile window did not open";
        // An empty record on top plays the line being placed.
        if (c.placingAfter) theApp.m_profiles.push_back(std::make_unique<LineProfileRecord>());
        theApp.m_nProfileMode = c.mode;
        // The last record is the selected one. The drag point is 1 only in dragging mode.
        theApp.m_nProfileSel = static_cast<int>(theApp.m_profiles.size()) - 1;
        theApp.m_nProfileDragPt = c.mode == 2 ? 1 : 0;

        panel_->RunLabelAction(16, 0);
        // Lets a window close posted by the click take effect before the checks.
        Pump();
        EXPECT_EQ(theApp.m_profiles.size(), c.recordsAfter);
        EXPECT_EQ(theApp.m_nProfileMode, c.modeAfter);
        if (window) {
            // The window may stay only while a listed record still owns it.
            EXPECT_TRUE(!::IsWindow(window) || heldByAListedRecord(window)) << "a window draws a freed record";
            if (c.recordsAfter == 0) {
                EXPECT_FALSE(::IsWindow(window)) << "its record went: the window goes too";
            }
        }

        // Remaining windows close before the list is cleared, so no window is left with a freed
        // record.
        for (auto& r : theApp.m_profiles)
            if (r && r->pDlg) windows.Close(*r, nullptr);
        theApp.m_profiles.clear();
        theApp.m_nProfileMode = 0;
    }
    AfxSetResourceHandle(nullptr);
}

TEST_F(ControlDlgActions, MeasurementLabelsStartCancelAndSwitch) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    // Pick 0 for the distance label is a plain line. Pick 2 for the area label is a rectangle, as
    // the kind checks below show.
    ws.m_nPickLength = 0;
    ws.m_nPickArea = 2;
    panel_->RunLabelAction(19, 0);
    ASSERT_NE(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_pNew->m_nKind, kKindLengthLine);
    EXPECT_EQ(ws.m_nMode, 1);
    // A second click on the same label cancels the pending item and returns to mode 0.
    panel_->RunLabelAction(19, 0);
    EXPECT_EQ(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_nMode, 0);
    EXPECT_TRUE(parent_->Has(WM_APP_REDRAW_CAMERA)) << "the cancel redraws the stopped camera";

    // Starting the area item while a distance item is pending drops the distance item without
    // adding it to the chain.
    panel_->RunLabelAction(19, 0);
    panel_->RunLabelAction(20, 0);
    ASSERT_NE(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_pNew->m_nKind, kKindAreaRect);
    EXPECT_EQ(ws.m_chain.m_nCount, 0) << "the distance item was discarded, not kept";
    // Label 27 replaces the pending area item with a point count.
    panel_->RunLabelAction(27, 0);
    ASSERT_NE(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_pNew->m_nKind, kKindCountPoints);
    ws.m_nPickDraw = 1;  // no drawing kind of that number: nothing starts, the count goes on
    panel_->RunLabelAction(22, 0);
    ASSERT_NE(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_pNew->m_nKind, kKindCountPoints);
}

TEST_F(ControlDlgActions, APickRenamesTheLabelAndStartsTheItem) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    ws.m_nPickLength = 0;
    // The picker as the user leaves it: the circle button pressed.
    onOpen_ = [this, &ws](PanelDialog d) -> INT_PTR {
        // Only the distance picker is expected here.
        if (d != PanelDialog::LengthSelect) return IDCANCEL;
        ws.m_nPickLength = 1;
        FinishToolPicker(PickerType::Length, 1, *panel_);
        return IDOK;
    };
    // The label's rectangle in panel client coordinates; its center is where the click lands.
    const RECT label = [this] {
        RECT r;
        ::GetWindowRect(::GetDlgItem(panel_->m_hWnd, IDC_LABEL_DISTANCE), &r);
        ::MapWindowPoints(nullptr, panel_->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }();
    const POINT at = {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    // The click goes only to a usable item.
    ASSERT_TRUE(panel_->IsItemUsable(19));
    ::SendMessageW(panel_->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(LabelText(IDC_LABEL_DISTANCE), L"距離 - 円");
    ASSERT_NE(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_pNew->m_nKind, kKindLengthCircle);
    EXPECT_TRUE(panel_->IsItemActive(19));
    ::RedrawWindow(panel_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    testing_support::SaveScreenshot(panel_->m_hWnd, testing_support::BinDir() + L"\\panel_picked_circle.bmp");

    // Closed without a button: the label still names the picked kind, nothing starts.
    ws.DiscardNewItem();
    // The picker finished with no button pressed, then cancelled.
    onOpen_ = [this](PanelDialog) -> INT_PTR {
        FinishToolPicker(PickerType::Area, 0, *panel_);
        return IDCANCEL;
    };
    // The label text comes from this stored pick 3, and IDCANCEL starts nothing.
    ws.m_nPickArea = 3;
    panel_->RunLabelAction(20, 1);
    EXPECT_EQ(LabelText(IDC_LABEL_AREA), L"面積 - 平行四辺形");
    EXPECT_EQ(ws.m_pNew, nullptr);
}

TEST_F(ControlDlgActions, OptionsOkRelaysOutAndOffersTheFileType) {
    // The offered file type depends on the color setting. With color 1 it is FileType[1] = 4, and
    // with color 2 it is FileType[0] = 2, as the checks below show.
    theApp.m_Save.FileType[0] = 2;
    theApp.m_Save.FileType[1] = 4;
    theApp.m_Camera[0].m_Color = 1;
    theApp.m_Save.FilterIndex = 1;
    // Cancelling the options dialog asks for no relayout and leaves the filter index at 1.
    onOpen_ = [](PanelDialog) -> INT_PTR { return IDCANCEL; };
    panel_->RunLabelAction(6, 0);
    EXPECT_FALSE(parent_->Has(WM_APP_RELAYOUT));
    EXPECT_EQ(theApp.m_Save.FilterIndex, 1);
    onOpen_ = nullptr;
    // With the default IDOK the options dialog asks for relayout and thumbnail settings, and the
    // filter index becomes 4.
    panel_->RunLabelAction(6, 0);
    EXPECT_TRUE(parent_->Has(WM_APP_RELAYOUT));
    EXPECT_TRUE(parent_->Has(WM_APP_THUMBNAIL_SETTINGS));
    EXPECT_EQ(theApp.m_Save.FilterIndex, 4);
    // After the save settings the same update, whatever the dialog answered.
    theApp.m_Camera[0].m_Color = 2;
    onOpen_ = [](PanelDialog) -> INT_PTR { return IDCANCEL; };
    // The save settings do the same update even on IDCANCEL: with color 2 the index becomes 2.
    panel_->RunLabelAction(5, 1);
    EXPECT_EQ(theApp.m_Save.FilterIndex, 2);
}

TEST_F(ControlDlgActions, ImageSettingsCancelRestoresOkKeeps) {
    CCameraUnit& cam = theApp.m_Camera[0];
    cam.m_Brightness = 5;
    cam.m_MirrorV = 0;
    cam.m_GlobalGain = 100;
    INT_PTR answer = IDCANCEL;
    onOpen_ = [&cam, &answer](PanelDialog) {
        cam.m_Brightness = 50;
        cam.m_MirrorV = 1;
        cam.m_GlobalGain = 300;
        return answer;
    };
    // With type 67 a cancel puts all three values back.
    panel_->RunLabelAction(8, 0);  // type 67: full restore
    EXPECT_EQ(cam.m_Brightness, 5);
    EXPECT_EQ(cam.m_MirrorV, 0);
    EXPECT_EQ(cam.m_GlobalGain, 100);
    // With type 101 a cancel restores the settings but leaves the gain at the dialog's 300.
    cam.m_Type = 101;              // converter: settings only, the gains stay as the dialog left them
    panel_->RunLabelAction(8, 0);
    EXPECT_EQ(cam.m_Brightness, 5);
    EXPECT_EQ(cam.m_GlobalGain, 300);
    answer = IDOK;
    cam.m_Type = 67;
    // With IDOK the dialog's values stay.
    panel_->RunLabelAction(8, 1);
    EXPECT_EQ(cam.m_Brightness, 50);
    EXPECT_EQ(cam.m_MirrorV, 1);
}

TEST_F(ControlDlgActions, DeleteAsksWhenNothingIsSelected) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    const HWND results = panel_->m_resultList.m_hWnd;
    const HWND counts = panel_->m_counterList.m_hWnd;
    // With an empty chain the delete neither asks nor changes anything.
    panel_->RunLabelAction(25, 0);
    EXPECT_EQ(asked_, 0) << "an empty chain: nothing happens";

    Join(kKindLengthLine, 2, results);
    Join(kKindAngleTrigone, 3, results);
    // The cross line joins without a list, so it has no row.
    Join(kKindCrossLine, 1, nullptr);
    Join(kKindCountPoints, 2, counts);
    Join(kKindCountPoints, 3, counts);
    ASSERT_EQ(Rows(panel_->m_counterList), 2);
    const int rows = Rows(panel_->m_resultList);
    // With no row selected the delete asks once. IDNO keeps all five items and every result row.
    answer_ = IDNO;
    panel_->RunLabelAction(25, 0);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(ws.m_chain.m_nCount, 5);
    EXPECT_EQ(Rows(panel_->m_resultList), rows);

    answer_ = IDYES;
    // IDYES removes all five, the cross line and both counts included.
    panel_->RunLabelAction(25, 0);
    EXPECT_EQ(ws.m_chain.m_nCount, 0) << "drawings and counts go too";
    EXPECT_EQ(Rows(panel_->m_resultList), 0);
    ExpectNoCounterRowOfAGoneItem();
}

// Loading a measurement file (as the image window does) replaces the chain: the counter list
// keeps no row of the counting items that went, and its export has none.
TEST_F(ControlDlgActions, MeasurementFileLoadLeavesNoOrphanCounterRows) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    const HWND counts = panel_->m_counterList.m_hWnd;
    // The saved file holds just this one line.
    Join(kKindLengthLine, 2, panel_->m_resultList.m_hWnd);
    const std::wstring mes = scratch_ + L"\\load.mes";
    ::DeleteFileW(mes.c_str());
    ASSERT_TRUE(ws.m_chain.SaveToFile(mes.c_str(), 3, 1));
    // Two counts join after the save, so the load has to drop them and their rows.
    Join(kKindCountPoints, 2, counts);
    Join(kKindCountPoints, 3, counts);
    ASSERT_EQ(Rows(panel_->m_counterList), 2);

    // The load returns 1 when it succeeded and puts the file's one item in place of the chain's
    // three.
    ASSERT_EQ(dv::measure::LoadMeasureFile(ws, mes.c_str(), ws.m_hResultList, 0), 1);
    EXPECT_EQ(ws.m_chain.m_nCount, 1);
    EXPECT_EQ(Rows(panel_->m_resultList), 1);
    ExpectNoCounterRowOfAGoneItem();
}

TEST_F(ControlDlgActions, CounterDeleteTakesOnlyCountingItems) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    const HWND counts = panel_->m_counterList.m_hWnd;
    Join(kKindLengthLine, 2, panel_->m_resultList.m_hWnd);
    Join(kKindCountPoints, 2, counts);
    CMeasureBase* second = Join(kKindCountPoints, 3, counts);
    Join(kKindCountPoints, 1, counts);
    // A selected counter row is deleted without a question.
    ListView_SetItemState(counts, 0, LVIS_SELECTED, LVIS_SELECTED);
    panel_->RunLabelAction(29, 0);
    EXPECT_EQ(asked_, 0);
    ASSERT_EQ(Rows(panel_->m_counterList), 2);
    // The remaining rows are numbered again from 1. Row 0 now names the second count.
    EXPECT_EQ(panel_->m_counterList.GetItemText(0, 0), CString(L"1"));
    EXPECT_EQ(panel_->m_counterList.GetItemText(1, 0), CString(L"2"));
    EXPECT_EQ(dv::measure::ListRowParam(counts, 0), second->m_nId);
    // With no row selected the delete asks. IDYES removes every counting item, but the length line
    // stays.
    ListView_SetItemState(counts, -1, 0, LVIS_SELECTED);
    answer_ = IDYES;
    panel_->RunLabelAction(29, 0);
    EXPECT_EQ(Rows(panel_->m_counterList), 0);
    EXPECT_EQ(ws.m_chain.m_nCount, 1) << "the line stays";
}

TEST_F(ControlDlgActions, PolylinePointsGoUntilTwoAreLeft) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    const HWND results = panel_->m_resultList.m_hWnd;
    // A polyline of 4 points gives 4 result rows.
    CMeasureBase* poly = Join(kKindLengthContLine, 4, results);
    ASSERT_EQ(Rows(panel_->m_resultList), 4);
    // Selecting row 1 removes one point, so 4 become 3 and the item stays.
    ListView_SetItemState(results, 1, LVIS_SELECTED, LVIS_SELECTED);
    panel_->RunLabelAction(25, 0);
    ASSERT_EQ(ws.m_chain.GetById(poly->m_nId), poly);
    EXPECT_EQ(poly->m_nPoints, 3);
    ListView_SetItemState(results, -1, 0, LVIS_SELECTED);
    // At 3 points one more deletion would leave two, so the whole item goes with its rows.
    ListView_SetItemState(results, 0, LVIS_SELECTED, LVIS_SELECTED);
    panel_->RunLabelAction(25, 0);
    EXPECT_EQ(ws.m_chain.m_nCount, 0) << "down to two points the item goes";
    EXPECT_EQ(Rows(panel_->m_resultList), 0);
}

TEST_F(ControlDlgActions, CounterExportBytesTabCommaAndAShorterRewrite) {
    const HWND counts = panel_->m_counterList.m_hWnd;
    // With no counter rows the export does not prompt.
    panel_->RunLabelAction(30, 0);
    EXPECT_EQ(promptedFilter_, 0u) << "no rows: no prompt";
    const wchar_t* values[] = {L"12", L"7", L"abc"};
    for (const wchar_t* v : values) {
        // Each count gets a row; column 1 is overwritten with a text that need not be a number.
        Join(kKindCountPoints, 1, counts);
        dv::measure::SetListText(counts, Rows(panel_->m_counterList) - 1, 1, v);
    }
    savePath_ = scratch_ + L"\\counts.csv";
    // 200 old bytes, longer than the export, so any bytes left behind would show.
    WriteBytes(savePath_, std::string(200, 'X'));
    saveFilter_ = 1;
    panel_->RunLabelAction(30, 0);
    EXPECT_EQ(promptedFilter_, static_cast<UINT>(IDS_COUNTER_SAVE_FILTER));
    // Filter 1 writes tab-separated rows. Each row is the row number, a tab and column 1, ending
    // in CR LF.
    EXPECT_EQ(ReadBytes(savePath_), "1\t12\r\n2\t7\r\n3\tabc\r\n") << "no old bytes left behind";
    saveFilter_ = 2;
    panel_->RunLabelAction(30, 0);
    // Filter 2 writes the same rows with commas.
    EXPECT_EQ(ReadBytes(savePath_), "1,12\r\n2,7\r\n3,abc\r\n");
    EXPECT_TRUE(warned_.empty());

    // A file that cannot be made says so.
    savePath_ = scratch_ + L"\\missing\\folder\\counts.csv";
    panel_->RunLabelAction(30, 0);
    ASSERT_EQ(warned_.size(), 1u);
    EXPECT_EQ(warned_[0], static_cast<UINT>(IDS_EXPORT_FAILED));
}

TEST_F(ControlDlgActions, MeasureExportAppendsRecordsAndReplacesText) {
    Join(kKindLengthLine, 2, panel_->m_resultList.m_hWnd);
    savePath_ = scratch_ + L"\\results.mes";
    const std::string old = "OLD CONTENTS";
    WriteBytes(savePath_, old);
    // Filter 3 appends records, so the old bytes stay at the front.
    saveFilter_ = 3;
    panel_->RunLabelAction(26, 0);
    EXPECT_EQ(promptedFilter_, static_cast<UINT>(IDS_MEASURE_SAVE_FILTER));
    const std::string appended = ReadBytes(savePath_);
    ASSERT_GT(appended.size(), old.size());
    EXPECT_EQ(appended.substr(0, old.size()), old);
    // The appended part carries the record marker.
    EXPECT_NE(appended.find("_MES1200"), std::string::npos);

    saveFilter_ = 1;
    // Filter 1 rewrites the file as text. It starts with the UTF-16 little-endian byte-order mark,
    // and nothing of the old contents is left.
    panel_->RunLabelAction(26, 0);
    const std::string text = ReadBytes(savePath_);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(0, 2), std::string("\xFF\xFE")) << "the text replaces the file";
    EXPECT_EQ(text.find("OLD"), std::string::npos);

    // An empty path plays a cancelled prompt.
    savePath_.clear();  // cancelled: nothing written, nothing said
    panel_->RunLabelAction(26, 0);
    EXPECT_TRUE(warned_.empty());
}

TEST_F(ControlDlgActions, CalibrationIntoThePrototypeCountsArmsBelowOneAsOne) {
    CScaleChain& chain = theApp.m_scaleChain;
    chain.RemoveAll();
    // One unit per calibration is x divided by the sum of the left and right arms (Size.left +
    // Size.right), and the same for y with top and bottom. For this entry: 10 / (50 + 50) = 0.1
    // and 4 / (20 + 20) = 0.1.
    SCALEPARAM good;
    good.x = 10.0;
    good.y = 4.0;
    good.Unit = 1;
    good.Da = 3;
    good.Size = RECT{50, 20, 50, 20};
    // Arms of 0 and -5. Each arm below 1 counts as 1. That gives 10 / (5 + 1) = 10/6 for x and 4 /
    // (1 + 1) = 2.0 for y.
    SCALEPARAM zero = good;
    zero.Size = RECT{5, 0, -5, 0};
    chain.InsertCopyAfter(good);
    chain.InsertCopyAfter(zero);
    CMeasureBase& proto = theApp.m_workspace.m_proto;
    // Select 0 is the first entry inserted.
    theApp.m_Scale.Select = 0;
    // With flag 1 the entry's unit (1), its decimals (3) and both units per pixel go into the
    // prototype.
    panel_->ApplyMeasureSettings(1);
    EXPECT_EQ(proto.m_nUnit, 1);
    EXPECT_EQ(proto.m_nDecimals, 3);
    EXPECT_DOUBLE_EQ(proto.m_dUnitX, 0.1);
    EXPECT_DOUBLE_EQ(proto.m_dUnitY, 0.1);
    // Select 1 is the entry with the short arms.
    theApp.m_Scale.Select = 1;
    panel_->ApplyMeasureSettings(1);
    // No division by 0: arms below 1 count as 1, as in the calibration dialog.
    EXPECT_DOUBLE_EQ(proto.m_dUnitX, 10.0 / 6);
    EXPECT_DOUBLE_EQ(proto.m_dUnitY, 2.0);
    proto.m_nUnit = 2;
    // With flag 0 the prototype keeps the unit set by hand.
    panel_->ApplyMeasureSettings(0);
    EXPECT_EQ(proto.m_nUnit, 2) << "without the flag only the repaint";
    chain.RemoveAll();
}
