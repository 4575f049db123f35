// The camera settings dialog as a window over simulated cameras: device lists, the "N/A" row, the
// model switch, Apply and OK with their checks, the half-mode size of type 43, the DirectShow
// source's formats, and screenshots in both languages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "CameraSetTestSupport.h"
#include "SettingsFixtures.h"
#include "Usb2DriverIo.h"
#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "camera/CameraModelTable.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/CameraSetDlg.h"
#include "sim/SimUsb2Bus.h"
#include "support/TextFit.h"
#include "support/WindowHarness.h"

namespace {

using camsettest::Pump;
using camsettest::RecordingParent;

// The dialog under test, with its two message boxes replaced by recorders, so a click that would
// raise a modal box returns at once and the test reads the box's text afterwards. Each Open builds
// a new object, so both lists start empty with each opened dialog.
class TestCameraSetDlg : public CCameraSetDlg {
public:
    using CCameraSetDlg::CCameraSetDlg;
    // Each warning text, in the order the dialog raised them.
    std::vector<std::wstring> warnings;
    std::vector<std::pair<std::wstring, std::wstring>> information;  // text, caption

protected:
    // These return without waiting for a user, so the handler that called them goes on at once.
    void ShowWarning(const wchar_t* text) override { warnings.push_back(text); }
    void ShowInformation(const wchar_t* text, const wchar_t* caption) override { information.emplace_back(text, caption); }
};

// A T2 adapter with a sensor size, devices 0 and 2 present and the binning steps of its head.
class SizedT2 : public settingstest::FakeT2 {
public:
    // Built with default answers; the overrides below give a sensor of 4112 x 3008 and four device
    // slots of which only 0 and 2 answer as present. The three binning steps make the subsample
    // list "1/1", "1/2", "1/4" in the T2 list test.
    SizedT2() : FakeT2(settingstest::T2Answers{}) {}
    int GetMaxWidth() override { return 4112; }
    int GetMaxHeight() override { return 3008; }
    int GetMaxDeviceCount() override { return 4; }
    int IsDevicePresent(int index) override { return index == 0 || index == 2; }
    int GetBinningStepCount() override { return 3; }
    // Zero here is why the T2 test sees two colour entries where the USB 2.0 camera of type 67
    // shows three.
    int IsMono16Supported() override { return 0; }
    // Zero is the result the tests treat as a successful selection elsewhere.
    int SelectDevice(int) override { return 0; }
};

// An entry whose length reaches kTextMax reads as an empty string, so the fixed buffer is never
// overrun; the length excludes the terminator, so kTextMax - 1 characters still fit. For an index
// past the end, CB_ERR (-1) passes the check, CB_GETLBTEXT fails, and the zeroed buffer again
// gives "".
std::wstring ItemText(HWND combo, int index) {
    wchar_t text[kTextMax] = {};
    if (::SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) >= static_cast<LRESULT>(kTextMax)) return L"";
    ::SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// Entries in list order; an empty combo gives an empty vector, and so does a CB_ERR count, because
// the loop never runs for -1.
std::vector<std::wstring> Items(HWND combo) {
    std::vector<std::wstring> items;
    const int n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) items.push_back(ItemText(combo, i));
    return items;
}

// The model table's result is used without a check, so `type` must be one the table knows.
std::wstring ModelKey(int type) { return FindCameraModel(type)->registryKey; }

class CameraSetWindow : public camsettest::DialogFixture<TestCameraSetDlg> {
protected:
    // "camset" names this fixture's scratch registry key.
    CameraSetWindow() : DialogFixture(L"camset") {}

    // The ASSERT only leaves this helper on failure; the calling test goes on. Setting
    // m_SettingType to the same type makes the dialog open with that model chosen, at the model
    // list position equal to the type number.
    void CreateUsb2(int type) {
        ASSERT_EQ(Record().CreateCamera(type), 1);
        Record().m_SettingType = type;
    }
    // No bus camera is needed here: the fake adapter is attached directly, and the record owns and
    // later deletes it.
    void CreateT2(int type) {
        Record().m_Type = type;
        Record().m_pT2Camera = new SizedT2;  // the record deletes it
        Record().m_SettingType = type;
    }
    // BM_CLICK is sent, not posted, so the button's handler, and any box it records, has run when
    // this returns.
    void Click(int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
    // Setting an edit's text also notifies the dialog of a change, which is what enables Apply in
    // the Apply test.
    void Type(int id, int value) { ::SetDlgItemInt(m_dlg->m_hWnd, id, value, TRUE); }
    // Read as signed; text that is not a number reads as 0, since the error flag is not asked for.
    int Field(int id) const { return static_cast<int>(::GetDlgItemInt(m_dlg->m_hWnd, id, nullptr, TRUE)); }
    // The synchronous redraw plus the pump make sure every child has painted before the capture.
    void Shot(const wchar_t* name) {
        ::RedrawWindow(m_dlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(testing_support::SaveScreenshot(m_dlg->m_hWnd, testing_support::BinDir() + L"\\" + name + L".bmp"));
    }
    // Each entry halves the one before: with count 3 the sizes are 640 x 480, 320 x 240 and 160 x
    // 120, stored at indices 0 to 2, so the custom entry follows at index 3.
    void StoreSizes(int type, int count) {
        std::vector<std::pair<int, int>> sizes;
        for (int i = 0; i < count; ++i) sizes.emplace_back(640 >> i, 480 >> i);
        camsettest::StoreSizes(m_registry, type, sizes);
    }
    // Runs `body` with the interface in Japanese (0), then in English (1).
    template <class Body>
    void InBothLanguages(Body body) {
        // Loaded as a data file: only its resources are used, no code runs.
        HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(english, nullptr);
        theApp.m_hResEnglish = english;
        // Japanese resources come from the executable itself. Each body must close its dialog
        // before the next pass, since the next Open builds a new one.
        for (int language : {0, 1}) {
            SCOPED_TRACE(language ? "English" : "Japanese");
            theApp.m_nLanguage = language;
            AfxSetResourceHandle(language ? english : GetModuleHandleW(nullptr));
            body(language);
        }
        // Restores the executable's resources and language 0 so later tests open in Japanese.
        AfxSetResourceHandle(GetModuleHandleW(nullptr));
        theApp.m_nLanguage = 0;
        theApp.m_hResEnglish = nullptr;
        FreeLibrary(english);
    }
    // Every text shows whole and no two controls overlap; the dialog's screenshot is kept with the
    // other cut-text checks' as `name`_<language>.bmp.
    void ExpectWholeTexts(const wchar_t* name, int language) {
        // The screenshot's result is not checked here; the two checks below decide the outcome.
        testing_support::SaveScreenshot(m_dlg->m_hWnd, testing_support::ArtefactDir(L"cut_texts") + L"\\" + name +
                                                           (language ? L"_en.bmp" : L"_ja.bmp"));
        const auto cuts = testing_support::CutTexts(m_dlg->m_hWnd);
        // Describe turns the found cut texts into something gtest can print with the failure.
        EXPECT_TRUE(cuts.empty()) << testing::PrintToString(testing_support::Describe(cuts));
        const auto overlaps = testing_support::OverlappingSiblings(m_dlg->m_hWnd);
        EXPECT_TRUE(overlaps.empty()) << testing::PrintToString(overlaps);
    }
};

// A T2 adapter none of whose devices is connected.
class AbsentT2 : public SizedT2 {
public:
    // Every slot answers absent, so the dialog's device list comes out empty.
    int IsDevicePresent(int) override { return 0; }
};

// Devices sit on bus slots 0 and 2, so the list names them by slot plus one: "Device 1" and
// "Device 3".
TEST_F(CameraSetWindow, Usb2DeviceListShowsThePresentDevicesInBothLanguages) {
    m_bus.AddCamera(67, 0);
    m_bus.AddCamera(67, 2);
    CreateUsb2(67);
    Record().m_SettingDevice = 2;
    Record().m_SizeEH = 1280;
    Record().m_SizeEV = 1024;
    InBothLanguages([&](int language) {
        Open();
        EXPECT_EQ(Items(Item(IDC_CAMSET_DEVICE)), (std::vector<std::wstring>{L"Device 1", L"Device 3"}));
        // Setting device 2 is the second present device, so the list selects position 1, not 2.
        EXPECT_EQ(::SendMessageW(Item(IDC_CAMSET_DEVICE), CB_GETCURSEL, 0, 0), 1);
        const HWND model = Item(IDC_CAMSET_MODEL);
        EXPECT_EQ(::SendMessageW(model, CB_GETCOUNT, 0, 0), kCameraTypeCount);
        // The model list has one row per type, so the selected row for type 67 is row 67.
        EXPECT_EQ(::SendMessageW(model, CB_GETCURSEL, 0, 0), 67);
        EXPECT_EQ(ItemText(model, 67), CameraModelTable[67].displayName);
        wchar_t custom[kTextMax];
        EXPECT_EQ(Items(Item(IDC_CAMSET_SIZE)).back(), LoadText(custom, IDS_CAMSET_CUSTOM));
        EXPECT_EQ(Items(Item(IDC_CAMSET_COLOR)).size(), 3u);
        // Apply starts disabled because nothing has been changed since opening.
        EXPECT_FALSE(::IsWindowEnabled(Item(IDC_CAMSET_APPLY)));
        EXPECT_EQ(Field(IDC_CAMSET_TOTAL_WIDTH), Record().GetMaxWidth());
        Shot(language ? L"camera_settings_type67_en" : L"camera_settings_type67_ja");
        // Every text shows whole: the labels, the choices of each list as dropped, the chosen ones.
        ExpectWholeTexts(L"camera_settings", language);
        // The entry's own device number is stored, not its place in the list.
        Choose(IDC_CAMSET_DEVICE, 0);
        // Apply after a choice: position 0 stores device 0; position 1 stores device 2.
        Click(IDC_CAMSET_APPLY);
        EXPECT_EQ(Record().m_SettingDevice, 0);
        Choose(IDC_CAMSET_DEVICE, 1);
        Click(IDC_CAMSET_APPLY);
        EXPECT_EQ(Record().m_SettingDevice, 2);
        // Closed here so the next language pass opens a fresh dialog with the other resources.
        m_dlg->DestroyWindow();
    });
}

// OK with the chosen camera's device gone (a T2 camera unplugged: its list is empty) says why the
// picture does not start, in the interface's language, and then takes the settings and closes.
TEST_F(CameraSetWindow, OkWithTheCameraGoneSaysWhyNothingStarts) {
    InBothLanguages([&](int language) {
        // Set up inside the body because the previous pass's DestroyAdapter removed the adapter.
        Record().m_Type = 24;
        Record().m_pT2Camera = new AbsentT2;  // the record deletes it
        Record().m_SettingType = 24;
        Record().m_SizeEH = 1600;
        Record().m_SizeEV = 1200;
        Open();
        // No device answers present, so the list is empty and OK has no device to start.
        EXPECT_EQ(::SendMessageW(Item(IDC_CAMSET_DEVICE), CB_GETCOUNT, 0, 0), 0);
        Click(IDOK);
        ASSERT_EQ(m_dlg->warnings.size(), 1u) << testing::PrintToString(m_dlg->warnings);
        EXPECT_EQ(m_dlg->warnings[0], language ? L"No camera is connected, so the picture cannot start.\r\n"
                                                 L"Connect the camera, then open the camera settings again."
                                               : L"カメラが接続されていないため、表示を開始できません。\r\n"
                                                 L"カメラを接続してから、もう一度カメラ設定を開いてください。");
        // Hidden but not destroyed, so the window is still destroyed explicitly below.
        EXPECT_FALSE(::IsWindowVisible(m_dlg->m_hWnd));
        m_dlg->DestroyWindow();
        m_dlg->warnings.clear();
        // Deletes the absent adapter so the next pass, and CreateUsb2 after the loop, start from a
        // record without one.
        Record().DestroyAdapter();
    });
    // A camera that is there starts without the box.
    m_bus.AddCamera(67, 0);
    CreateUsb2(67);
    Record().m_SizeEH = 320;
    Record().m_SizeEV = 240;
    Open();
    Click(IDOK);
    EXPECT_TRUE(m_dlg->warnings.empty()) << testing::PrintToString(m_dlg->warnings);
}

// Slot 1 is absent, so listing stops there and slot 2, though present, is not offered.
TEST_F(CameraSetWindow, T2DeviceListEndsAtTheFirstAbsentDevice) {
    CreateT2(19);
    TestCameraSetDlg& dlg = Open();
    EXPECT_EQ(Items(Item(IDC_CAMSET_DEVICE)), (std::vector<std::wstring>{L"Device 1"}));
    // The head delivers no 16-bit monochrome: that entry is left out.
    EXPECT_EQ(Items(Item(IDC_CAMSET_COLOR)).size(), 2u);
    EXPECT_EQ(Items(Item(IDC_CAMSET_SUBSAMPLE)), (std::vector<std::wstring>{L"1/1", L"1/2", L"1/4"}));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_CAMSET_FIRMWARE)));
    // An index past the three entries gives mode 0.
    EXPECT_EQ(dlg.GetSubsampleMode(2), 2);
    EXPECT_EQ(dlg.GetSubsampleMode(5), 0);
}

// Type 0 is the "N/A" row of the model list.
TEST_F(CameraSetWindow, NoCameraRowDisablesEveryField) {
    Record().m_SettingType = 0;
    Open();
    for (int id : {IDC_CAMSET_X, IDC_CAMSET_Y, IDC_CAMSET_WIDTH, IDC_CAMSET_HEIGHT, IDC_CAMSET_TIMER, IDC_CAMSET_COLOR,
                   IDC_CAMSET_SIZE, IDC_CAMSET_SUBSAMPLE, IDC_CAMSET_CLOCK, IDC_CAMSET_DEVICE, IDC_CAMSET_FIRMWARE,
                   IDC_CAMSET_APPLY})
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
    // The model list stays usable, so a camera can still be chosen from this state.
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_CAMSET_MODEL)));
    EXPECT_EQ(::SendMessageW(Item(IDC_CAMSET_MODEL), CB_GETCURSEL, 0, 0), 0);
    Shot(L"camera_settings_none_ja");
}

// Both models sit on slot 0 of the bus so the switch can create the new one there.
TEST_F(CameraSetWindow, ModelSwitchRecreatesTheCameraAndRestartsItCancelKeepsIt) {
    m_bus.AddCamera(67, 0);
    m_bus.AddCamera(70, 0);
    CreateUsb2(67);
    ASSERT_EQ(Record().SelectDevice(0, 0), 0);
    Open();
    ::SendMessageW(Item(IDC_CAMSET_MODEL), CB_SETCURSEL, 70, 0);
    Click(IDC_CAMSET_CHANGE);
    EXPECT_EQ(Record().m_Type, 70);
    EXPECT_EQ(Record().m_SettingType, 70);
    EXPECT_NE(Record().m_pUsb2Camera, nullptr);
    // The picture window stops before the old adapter goes.
    EXPECT_EQ(m_parent.messages, (std::vector<UINT>{WM_APP_STOP_CAMERA, WM_APP_RESTART_CAMERA}));
    // Type 70 at restart shows the record had already switched when the parent handled the
    // restart, and a start result of 0 shows the new camera started.
    EXPECT_EQ(m_parent.typeAtRestart, 70);
    EXPECT_EQ(m_parent.startResult, 0);
    // The new model's size list: its first load wrote the default entry.
    EXPECT_EQ(m_registry.GetDword(ModelKey(70) + L"\\Size_00", L"EH"), Record().GetDefaultWidth());
    EXPECT_EQ(Field(IDC_CAMSET_TOTAL_WIDTH), Record().GetMaxWidth());
    // Cancel closes the dialog but does not undo the model switch: type 70 and its adapter stay.
    Click(IDCANCEL);
    EXPECT_FALSE(::IsWindowVisible(m_dlg->m_hWnd));
    EXPECT_EQ(Record().m_Type, 70);
    EXPECT_NE(Record().m_pUsb2Camera, nullptr);
}

// Three stored sizes put the custom entry at index 3; the two-camera flags link camera 1 to camera
// 0.
TEST_F(CameraSetWindow, ApplyAppendsACustomSizeAndCopiesToTheLinkedCamera) {
    m_bus.AddCamera(67, 0);
    CreateUsb2(67);
    StoreSizes(67, 3);
    Record().m_DisplayMode = 1;
    theApp.m_bTwoCameras = 1;
    theApp.m_TwoCamMode[4] = 1;
    theApp.m_Camera[1].m_SettingDevice = 1;
    Open();
    // After Apply the typed size is added to the list at index 3, so the list holds four sizes
    // plus the custom entry, five rows in all.
    Choose(IDC_CAMSET_SIZE, 3);  // the custom entry keeps the fields
    EXPECT_EQ(Field(IDC_CAMSET_WIDTH), Record().m_SizeEH);
    Type(IDC_CAMSET_WIDTH, 800);
    Type(IDC_CAMSET_HEIGHT, 600);
    Type(IDC_CAMSET_X, 16);
    Type(IDC_CAMSET_Y, 8);
    Type(IDC_CAMSET_TIMER, 7);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_CAMSET_APPLY)));
    Click(IDC_CAMSET_APPLY);
    EXPECT_TRUE(m_dlg->warnings.empty());
    EXPECT_EQ(m_parent.messages, (std::vector<UINT>{WM_APP_STOP_CAMERA, WM_APP_RESTART_CAMERA}));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_CAMSET_APPLY)));
    EXPECT_EQ(Record().m_DisplayMode, 1);
    EXPECT_EQ(Record().m_SizeEH, 800);
    // EHS and EVS hold the typed X and Y offsets, 16 and 8.
    EXPECT_EQ(Record().m_SizeEVS, 8);
    EXPECT_EQ(Record().m_Timer, 7);
    EXPECT_EQ(m_dlg->m_nSizeCount, 4);
    EXPECT_EQ(m_dlg->m_nSelectedSize, 3);
    EXPECT_EQ(ItemText(Item(IDC_CAMSET_SIZE), 3), L"800 x 600");
    EXPECT_EQ(::SendMessageW(Item(IDC_CAMSET_SIZE), CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(m_registry.GetDword(ModelKey(67) + L"\\Size_03", L"EH"), 800);
    EXPECT_EQ(m_registry.GetDword(ModelKey(67) + L"\\Size_03", L"EHS"), 16);
    EXPECT_EQ(m_registry.GetDword(ModelKey(67), L"Size"), 3);
    // The linked camera takes the model and the size but keeps its own device number 1.
    const CCameraUnit& other = theApp.m_Camera[1];
    EXPECT_EQ(other.m_SettingType, 67);
    EXPECT_EQ(other.m_SizeEH, 800);
    EXPECT_EQ(other.m_SizeEV, 600);
    EXPECT_EQ(other.m_SettingDevice, 1);
}

// With X at 1 the window runs one pixel past the sensor's width, so OK is refused.
TEST_F(CameraSetWindow, OkWithAWindowBeyondTheSensorWarnsAndStaysOpen) {
    m_bus.AddCamera(67, 0);
    CreateUsb2(67);
    Record().m_SizeEH = 320;
    Open();
    Type(IDC_CAMSET_X, 1);
    Type(IDC_CAMSET_WIDTH, Record().GetMaxWidth());
    Click(IDOK);
    wchar_t expected[kTextMax];
    ASSERT_EQ(m_dlg->warnings.size(), 1u);
    EXPECT_EQ(m_dlg->warnings[0], LoadText(expected, IDS_CAMSET_BAD_WIDTH));
    // The refused OK leaves the dialog open and the stored width at 320.
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));
    EXPECT_EQ(m_parent.messages, (std::vector<UINT>{WM_APP_STOP_CAMERA, WM_APP_RESTART_CAMERA}));
    EXPECT_EQ(Record().m_SizeEH, 320);
    // At the edge it passes, and OK closes.
    Type(IDC_CAMSET_X, 0);
    Click(IDOK);
    EXPECT_EQ(m_dlg->warnings.size(), 1u);
    EXPECT_FALSE(::IsWindowVisible(m_dlg->m_hWnd));
    EXPECT_EQ(Record().m_SizeEH, Record().GetMaxWidth());
}

// Two stored sizes: 640 x 480 and 320 x 240. Phase 2 is the starting Bayer mode.
TEST_F(CameraSetWindow, HalfModeOfType43AddsItsSizeOnceAndFlipsTheBayerPhase) {
    CreateT2(43);
    StoreSizes(43, 2);
    Record().m_BayerMode = 2;
    TestCameraSetDlg& dlg = Open();
    // For type 43 the last two steps read as binning rather than fractions.
    EXPECT_EQ(Items(Item(IDC_CAMSET_SUBSAMPLE)),
              (std::vector<std::wstring>{L"1/1", L"1/2", L"2x2 Binning", L"4x4 Binning"}));
    const int before = dlg.m_nSizeCount;
    // The 1/2 step appends one size to the list, fixes the width field to it and locks both the
    // width field and the size list.
    Choose(IDC_CAMSET_SUBSAMPLE, 1);
    ASSERT_EQ(dlg.m_nSizeCount, before + 1);
    EXPECT_EQ(dlg.m_SizeList[before].width, 4096);
    EXPECT_EQ(dlg.m_SizeList[before].height, 3008);
    EXPECT_EQ(Field(IDC_CAMSET_WIDTH), 4096);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_CAMSET_WIDTH)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_CAMSET_SIZE)));
    Choose(IDC_CAMSET_SUBSAMPLE, 0);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_CAMSET_WIDTH)));
    Choose(IDC_CAMSET_SIZE, 0);
    // Leaving and re-entering the 1/2 step does not append again: the count stays at before + 1
    // and the selection jumps back to that size.
    Choose(IDC_CAMSET_SUBSAMPLE, 1);
    EXPECT_EQ(dlg.m_nSizeCount, before + 1);
    EXPECT_EQ(::SendMessageW(Item(IDC_CAMSET_SIZE), CB_GETCURSEL, 0, 0), before);

    // Apply with 1/2: subsample 1, and the Bayer phase goes from 2 to 3, both in the record and
    // under the model's Filter key.
    Click(IDC_CAMSET_APPLY);
    EXPECT_TRUE(dlg.warnings.empty());
    EXPECT_EQ(Record().m_SubSample, 1);
    EXPECT_EQ(Record().m_BayerMode, 3);
    EXPECT_EQ(m_registry.GetDword(ModelKey(43) + L"\\Filter", L"BayerMode"), 3);
    EXPECT_EQ(Record().m_SizeEH, 4096);

    // Back to 1/1 restores phase 2.
    Choose(IDC_CAMSET_SUBSAMPLE, 0);
    Click(IDC_CAMSET_APPLY);
    EXPECT_EQ(Record().m_SubSample, 0);
    EXPECT_EQ(Record().m_BayerMode, 2);
    EXPECT_EQ(m_registry.GetDword(ModelKey(43) + L"\\Filter", L"BayerMode"), 2);
    // Binning keeps the phase: only the step away from full resolution flips it.
    Choose(IDC_CAMSET_SUBSAMPLE, 2);
    Click(IDC_CAMSET_APPLY);
    EXPECT_EQ(Record().m_SubSample, 17);
    EXPECT_EQ(Record().m_BayerMode, 3);
}

TEST_F(CameraSetWindow, DirectShowSourceListsItsFormatsWithoutCustomEntry) {
    // The DirectShow source is created without a bus camera; the device count check makes sure the
    // source exists before selecting it.
    ASSERT_EQ(Record().CreateCamera(kCameraTypeDirectShow), 1);
    Record().m_SettingType = kCameraTypeDirectShow;
    ASSERT_GT(Record().GetDeviceCount(), 0);
    ASSERT_EQ(Record().SelectDevice(0, 1), 0);
    Open();
    const std::vector<std::wstring> sizes = Items(Item(IDC_CAMSET_SIZE));
    // Exactly five rows: the source's formats, named as width x height - subtype, with no custom
    // entry after them.
    ASSERT_EQ(sizes.size(), 5u);
    EXPECT_EQ(sizes[0], L"640 x 480 - RGB24");
    EXPECT_EQ(sizes[4], L"640 x 480 - YUY2");
    EXPECT_EQ(Items(Item(IDC_CAMSET_DEVICE)).size(), 1u);
    // No colour entries, and the width field is locked: sizes come only from the format list.
    EXPECT_EQ(Items(Item(IDC_CAMSET_COLOR)).size(), 0u);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_CAMSET_WIDTH)));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_CAMSET_SIZE)));
    Shot(L"camera_settings_directshow_ja");
    // The device's whole name shows, in the field and in the dropped list, in both languages.
    m_dlg->DestroyWindow();
    // Reopened in each language to check the source's full name fits, in the field and in the
    // dropped list.
    InBothLanguages([&](int language) {
        Open();
        EXPECT_EQ(Items(Item(IDC_CAMSET_DEVICE)), (std::vector<std::wstring>{L"Dravion Simulated Camera"}));
        ExpectWholeTexts(L"camera_settings_directshow", language);
        m_dlg->DestroyWindow();
    });
    // Reopened after the loop, which closed its dialog and put the executable's resources back.
    Open();

    // Choosing format 3 fills the width from that format; Apply copies its size and subtype to the
    // record and stores index 3 as the model's "Size".
    Choose(IDC_CAMSET_SIZE, 3);
    EXPECT_EQ(Field(IDC_CAMSET_WIDTH), 1280);
    Click(IDC_CAMSET_APPLY);
    EXPECT_EQ(Record().m_SizeEH, 1280);
    EXPECT_TRUE(IsEqualGUID(Record().m_SubType, m_dlg->m_FormatList[3].subtype));
    EXPECT_EQ(m_registry.GetDword(ModelKey(kCameraTypeDirectShow), L"Size"), 3);
}

// Type 21 answers the firmware button with a fixed text instead of reading the device.
TEST_F(CameraSetWindow, FirmwareButtonOfType21ShowsItsFixedMessage) {
    CreateT2(21);
    TestCameraSetDlg& dlg = Open();
    ASSERT_TRUE(::IsWindowEnabled(Item(IDC_CAMSET_FIRMWARE)));
    Click(IDC_CAMSET_FIRMWARE);
    ASSERT_EQ(dlg.information.size(), 1u);
    // The caption of the box is the model's display name from the table.
    EXPECT_EQ(dlg.information[0].first, L"Reading Fpga Firmware Version is\r\nunsupported for JX-Type. \r\n\r\n");
    EXPECT_EQ(dlg.information[0].second, CameraModelTable[21].displayName);
}

// Type 44 is selected on slot 0 first so the firmware read has a device to ask.
TEST_F(CameraSetWindow, FirmwareButtonOfANoxCameraShowsOneBoxEndingWithTheSerial) {
    m_bus.AddCamera(44, 0);
    CreateUsb2(44);
    ASSERT_EQ(Record().SelectDevice(0, 0), 0);
    TestCameraSetDlg& dlg = Open();
    Click(IDC_CAMSET_FIRMWARE);
    ASSERT_EQ(dlg.information.size(), 1u);
    const std::wstring& text = dlg.information[0].first;
    // rfind with position 0 checks that the text starts with the header.
    EXPECT_EQ(text.rfind(L"Fpga Firmware info\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(L"\r\n\r\n\r\nSN: "), std::wstring::npos) << text;
    EXPECT_EQ(text.find(L"MAX10"), std::wstring::npos);
    EXPECT_EQ(dlg.information[0].second, CameraModelTable[44].displayName);
}

}  // namespace
