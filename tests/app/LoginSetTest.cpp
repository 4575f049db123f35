// The camera selection dialog: its lines per device kind, the two-camera check, the checks of OK,
// the configuration prompt of type 17, "do not show again", and its end codes; screenshots with
// one and with several devices of every kind in both languages.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/LoginSet.h"
#include "app/MeasureApp.h"
#include "res/resource.h"
#include "support/WindowHarness.h"

namespace {

// Starts from a zeroed struct and copies at most kCameraDeviceNameChars - 1 characters, so the
// last character stays zero and the name is terminated even when the source is longer.
CameraDeviceInfo Device(int kind, int type, int number, const wchar_t* name) {
    CameraDeviceInfo d = {};
    d.nKind = kind;
    d.nType = type;
    d.nDevice = number;
    wcsncpy(d.szName, name, kCameraDeviceNameChars - 1);
    return d;
}

// Two of every kind, in the enumeration's order.
std::vector<CameraDeviceInfo> SeveralOfEveryKind() {
    return {Device(DEVKIND_USB3_DISK, 2, 0, L"VLM-U3D02"), Device(DEVKIND_USB3_DISK, 2, 1, L"VLM-U3D02"),
            Device(DEVKIND_USB2_DRIVER, 67, 0, L"VLM-U2-67"), Device(DEVKIND_USB2_DRIVER, 67, 5, L"VLM-U2-67"),
            Device(DEVKIND_DIRECTSHOW, 1, 0, L"Capture A"), Device(DEVKIND_DIRECTSHOW, 1, 3, L"Capture D"),
            Device(DEVKIND_USB3_T2, 42, 0, L"T2-3350"), Device(DEVKIND_USB3_T2, 42, 1, L"T2-3350")};
}

// The dialog over a device list the test gives; messages and prompts are recorded.
class TestLogin : public CLoginSet {
public:
    // The list EnumerateDevices hands to the dialog. A test may change it while the dialog runs,
    // and a refresh then sees the new list.
    std::vector<CameraDeviceInfo> devices;
    // Text ids passed to ShowError, in the order they were raised.
    std::vector<UINT> errors;
    // The number of PromptConfigFile calls.
    int prompts = 0;
    // Whether the next prompt accepts. When false, the prompt behaves like a cancelled file
    // dialog.
    bool acceptPrompt = false;
    // The path the dialog offered on the last prompt, kept before any overwrite.
    std::wstring promptStart;

protected:
    // Copies the test's list into m_deviceList and returns the count. A count of zero is what the
    // no-device test drives.
    int EnumerateDevices() override {
        m_deviceList.m_devices = devices;
        m_deviceList.m_nCount = static_cast<int>(devices.size());
        return m_deviceList.m_nCount;
    }
    // Only records the id, so a run with several faults leaves their order in errors and shows
    // nothing.
    void ShowError(UINT textId) override { errors.push_back(textId); }
    // Notes the offered path first. Only when accepting does it overwrite the buffer with a fixed
    // path and return TRUE, so a cancel leaves the buffer as offered.
    BOOL PromptConfigFile(wchar_t* path, const wchar_t*) override {
        ++prompts;
        promptStart = path;
        if (acceptPrompt) wcscpy(path, L"C:\\cfg\\Chosen.dat");
        return acceptPrompt;
    }
};

// Reads line i of a list box through LB_GETTEXT into a 256-character buffer.
std::wstring Line(HWND list, int i) {
    wchar_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
}

// The settings the dialog writes, kept and put back around each test.
class LoginSetTest : public ::testing::Test {
protected:
    // Saves the six values the dialog may write, then sets known ones. Types 70 and 71 match no
    // device type used here, so any store shows up as a change. Camera 0's config path is cleared
    // so a file chosen by an earlier test does not carry over.
    void SetUp() override {
        saved_[0] = theApp.m_Camera[0].m_SettingType;
        saved_[1] = theApp.m_Camera[0].m_SettingDevice;
        saved_[2] = theApp.m_Camera[1].m_SettingType;
        saved_[3] = theApp.m_Camera[1].m_SettingDevice;
        saved_[4] = theApp.m_bTwoCameras;
        saved_[5] = theApp.m_Design.Login;
        SetSettings(70, 3, 71, 4);
        theApp.m_bTwoCameras = 0;
        theApp.m_Design.Login = 1;
        theApp.m_Camera[0].m_ConfigFile[0] = 0;
    }
    // Restores the saved settings. The resource handle is reset before the English module is
    // freed, so MFC is not left pointing at an unloaded module.
    void TearDown() override {
        SetSettings(saved_[0], saved_[1], saved_[2], saved_[3]);
        theApp.m_bTwoCameras = saved_[4];
        theApp.m_Design.Login = saved_[5];
        AfxSetResourceHandle(nullptr);
        if (english_) FreeLibrary(english_);
    }
    static void SetSettings(int t0, int d0, int t1, int d1) {
        theApp.m_Camera[0].m_SettingType = t0;
        theApp.m_Camera[0].m_SettingDevice = d0;
        theApp.m_Camera[1].m_SettingType = t1;
        theApp.m_Camera[1].m_SettingDevice = d1;
    }
    static void ExpectSettings(int t0, int d0, int t1, int d1) {
        EXPECT_EQ(theApp.m_Camera[0].m_SettingType, t0);
        EXPECT_EQ(theApp.m_Camera[0].m_SettingDevice, d0);
        EXPECT_EQ(theApp.m_Camera[1].m_SettingType, t1);
        EXPECT_EQ(theApp.m_Camera[1].m_SettingDevice, d1);
    }
    // Loads the English resource DLL as a data file from the binary directory and makes it MFC's
    // resource handle. Dialogs created afterwards take their template and strings from it.
    void UseEnglish() {
        english_ = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(english_, nullptr);
        AfxSetResourceHandle(english_);
    }
    // Runs the dialog modally while `act` drives it from another thread; the end code.
    static INT_PTR RunModal(TestLogin& dlg, const std::function<void(HWND)>& act) {
        // Polls up to 400 times at 25 ms, about 10 seconds, until the dialog exists and is
        // visible, and only then runs act. act has to end the dialog, or DoModal never returns and
        // join is never reached.
        std::thread driver([&] {
            for (int i = 0; i < 400 && !(dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd)); ++i) Sleep(25);
            if (dlg.m_hWnd) act(dlg.m_hWnd);
        });
        // The modal loop runs on this thread, so each SendMessage from the driver is handled here
        // in order, and the driver waits for each one.
        const INT_PTR result = dlg.DoModal();
        driver.join();
        return result;
    }
    // Sends the same WM_COMMAND/BN_CLICKED a real click produces, with the control handle as
    // lParam. It does not change a check box's state.
    static void Click(HWND dlg, int id) { SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id)); }
    // Sets the check state first, because Click alone leaves it unchanged and the handler would
    // read the old state.
    static void Check(HWND dlg, int id) {
        SendDlgItemMessageW(dlg, id, BM_SETCHECK, BST_CHECKED, 0);
        Click(dlg, id);
    }
    // LB_SETCURSEL sends no selection-change notification, so the dialog only sees the new line
    // when it reads the selection, for example on OK. Line -1 clears the selection.
    static void Select(HWND dlg, int list, int line) { SendDlgItemMessageW(dlg, list, LB_SETCURSEL, line, 0); }

    // Holds, in order: camera 0 type and device, camera 1 type and device, the two-camera flag,
    // and the Login flag.
    int saved_[6] = {};
    HMODULE english_ = nullptr;
};

}  // namespace

// Each case creates the dialog modelessly so its controls can be inspected without a message loop.
// The case then captures a screenshot and destroys the dialog before the next case.
TEST_F(LoginSetTest, LinesPerKindTwoCameraCheckAndScreenshots) {
    struct Case {
        const wchar_t* shot;
        bool english;
        std::vector<CameraDeviceInfo> devices;
    } cases[] = {
        {L"login_one_ja.bmp", false, {Device(DEVKIND_USB2_DRIVER, 67, 0, L"VLM-U2-67")}},
        {L"login_several_ja.bmp", false, SeveralOfEveryKind()},
        {L"login_one_en.bmp", true, {Device(DEVKIND_USB3_T2, 42, 0, L"T2-3350")}},
        {L"login_several_en.bmp", true, SeveralOfEveryKind()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.shot)));
        // Must come before Create so the dialog is built from the English resources.
        if (c.english) UseEnglish();
        TestLogin dlg;
        dlg.devices = c.devices;
        ASSERT_TRUE(dlg.Create(IDD_LOGINSET));
        HWND list1 = GetDlgItem(dlg.m_hWnd, IDC_LOGIN_LIST1);
        HWND list2 = GetDlgItem(dlg.m_hWnd, IDC_LOGIN_LIST2);
        const int n = static_cast<int>(c.devices.size());
        // Both lists hold one line per device and show the same text.
        ASSERT_EQ(SendMessageW(list1, LB_GETCOUNT, 0, 0), n);
        ASSERT_EQ(SendMessageW(list2, LB_GETCOUNT, 0, 0), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(Line(list1, i), Line(list2, i)) << "line " << i;
        // List 1 preselects its first line. List 2 has no selection and stays disabled until the
        // two-camera box is checked.
        EXPECT_EQ(SendMessageW(list1, LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendMessageW(list2, LB_GETCURSEL, 0, 0), LB_ERR);
        EXPECT_FALSE(IsWindowEnabled(list2));
        const bool several = n > 1;
        // The two-camera box is enabled only when more than one device is listed.
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_LOGIN_TWO_CAMERAS)) != FALSE, several);
        if (several) {
            // The text depends on the kind. A USB3 disk shows the name alone. A USB2 driver shows
            // "Device" and its number plus one, so number 5 gives "Device6". DirectShow and T2
            // devices get a prefix.
            EXPECT_EQ(Line(list1, 0), L"VLM-U3D02");
            EXPECT_EQ(Line(list1, 2), L"VLM-U2-67 - Device1") << "device 0 is shown as 1";
            EXPECT_EQ(Line(list1, 3), L"VLM-U2-67 - Device6");
            EXPECT_EQ(Line(list1, 5), L"DirectShow - Capture D");
            EXPECT_EQ(Line(list1, 7), L"USB3.0 - Tavrel-T2-3350");
            // Checking the box enables list 2. A line is then selected so the screenshot shows
            // both lists in use.
            Check(dlg.m_hWnd, IDC_LOGIN_TWO_CAMERAS);
            EXPECT_TRUE(IsWindowEnabled(list2));
            Select(dlg.m_hWnd, IDC_LOGIN_LIST2, 3);
        }
        // Shown and painted first, so the capture does not get an unpainted window.
        ShowWindow(dlg.m_hWnd, SW_SHOW);
        UpdateWindow(dlg.m_hWnd);
        EXPECT_TRUE(testing_support::SaveScreenshot(dlg.m_hWnd, testing_support::BinDir() + L"\\" + c.shot));
        dlg.DestroyWindow();
    }
}

TEST_F(LoginSetTest, OkChecksTheSelectionsAndStoresNothingOnAFault) {
    TestLogin dlg;
    dlg.devices = SeveralOfEveryKind();
    // After each faulty OK the dialog stays open, which lets the next step run. The close-box
    // cancel at the end ends the run.
    const INT_PTR result = RunModal(dlg, [](HWND h) {
        Select(h, IDC_LOGIN_LIST1, -1);
        Click(h, IDOK);  // nothing selected
        Select(h, IDC_LOGIN_LIST1, 2);
        Check(h, IDC_LOGIN_TWO_CAMERAS);
        Click(h, IDOK);  // camera 2 not selected
        Select(h, IDC_LOGIN_LIST2, 2);
        Click(h, IDOK);  // the same camera twice
        // Posted rather than sent, with lParam 0 as the close box sends it, so the driver can
        // return while the dialog closes.
        PostMessageW(h, WM_COMMAND, IDCANCEL, 0);  // the close box
    });
    EXPECT_EQ(result, IDCANCEL);
    // One message per faulty OK, in order: no selection, second camera missing, then the same line
    // chosen twice.
    EXPECT_EQ(dlg.errors, (std::vector<UINT>{IDS_LOGIN_NO_CAMERA, IDS_LOGIN_NO_CAMERA2, IDS_LOGIN_SAME_CAMERA}));
    EXPECT_EQ(IDS_LOGIN_SAME_CAMERA, 3204u);
    // None of the three faults stored anything, and the cancel stored nothing either.
    ExpectSettings(70, 3, 71, 4);
    EXPECT_EQ(theApp.m_bTwoCameras, 0);
    EXPECT_EQ(theApp.m_Design.Login, 1);
}

TEST_F(LoginSetTest, OkStoresTheTwoCamerasAndDoNotShowAgainSwitchesLoginOff) {
    TestLogin dlg;
    dlg.devices = SeveralOfEveryKind();
    const INT_PTR result = RunModal(dlg, [](HWND h) {
        Select(h, IDC_LOGIN_LIST1, 3);
        Check(h, IDC_LOGIN_TWO_CAMERAS);
        Select(h, IDC_LOGIN_LIST2, 7);
        SendDlgItemMessageW(h, IDC_LOGIN_HIDE, BM_SETCHECK, BST_CHECKED, 0);
        Click(h, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dlg.errors.empty());
    ExpectSettings(67, 5, 42, 1);
    EXPECT_EQ(theApp.m_bTwoCameras, 1);
    EXPECT_EQ(theApp.m_Design.Login, 0);
    // Neither chosen type is 17, so no configuration prompt is shown.
    EXPECT_EQ(dlg.prompts, 0);

    TestLogin single;
    single.devices = SeveralOfEveryKind();
    // Login was switched off by the first run, so it is set again. The second run can then show
    // that an unchecked box leaves it alone.
    theApp.m_Design.Login = 1;
    EXPECT_EQ(RunModal(single, [](HWND h) { Select(h, IDC_LOGIN_LIST1, 5); Click(h, IDOK); }), IDOK);
    EXPECT_EQ(theApp.m_Camera[0].m_SettingType, 1);
    EXPECT_EQ(theApp.m_Camera[0].m_SettingDevice, 3);
    EXPECT_EQ(theApp.m_bTwoCameras, 0);
    EXPECT_EQ(theApp.m_Design.Login, 1) << "kept without the check";
}

TEST_F(LoginSetTest, ConfigFileCameraPromptsAndACancelKeepsTheDialogAndTheSettings) {
    TestLogin dlg;
    dlg.devices = {Device(DEVKIND_USB3_DISK, 17, 0, L"VLM-U3D17"), Device(DEVKIND_USB2_DRIVER, 67, 0, L"VLM-U2-67")};
    // Written on the driver thread and read here after join.
    std::atomic<bool> stillOpen{false};
    std::atomic<int> typeAfterCancel{-1};
    const INT_PTR result = RunModal(dlg, [&](HWND h) {
        // The first OK offers the prompt for the type-17 camera. The test declines it, so the
        // dialog stays open and the type stays at its preset 70.
        Click(h, IDOK);  // prompt cancelled
        stillOpen = IsWindowVisible(h) != FALSE;
        typeAfterCancel = theApp.m_Camera[0].m_SettingType;
        dlg.acceptPrompt = true;
        // The second OK offers the prompt again. This time it is accepted, so the chosen path and
        // type 17 are stored and the dialog ends with IDOK.
        Click(h, IDOK);  // offered again, accepted
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(typeAfterCancel, 70) << "a cancelled prompt stores nothing";
    EXPECT_EQ(dlg.prompts, 2);
    // The path offered to the prompt contains "Config.dat".
    EXPECT_NE(dlg.promptStart.find(L"Config.dat"), std::wstring::npos);
    EXPECT_EQ(theApp.m_Camera[0].m_SettingType, 17);
    EXPECT_STREQ(theApp.m_Camera[0].m_ConfigFile, L"C:\\cfg\\Chosen.dat");
}

TEST_F(LoginSetTest, NoDeviceEndsWithThreeAtOnceAndOnARefresh) {
    TestLogin none;
    // With an empty list, DoModal returns kLoginNoDevice by itself, so no driver is needed.
    EXPECT_EQ(none.DoModal(), kLoginNoDevice);

    TestLogin dlg;
    dlg.devices = {Device(DEVKIND_DIRECTSHOW, 1, 0, L"Capture A")};
    const INT_PTR result = RunModal(dlg, [&](HWND h) {
        // The list is emptied before the refresh, so re-enumeration finds no device and the dialog
        // ends with kLoginNoDevice. The settings stay as preset.
        dlg.devices.clear();
        Click(h, IDC_LOGIN_REFRESH);
    });
    EXPECT_EQ(result, kLoginNoDevice);
    ExpectSettings(70, 3, 71, 4);
    EXPECT_EQ(theApp.m_Design.Login, 1);
}
