// Dravion.exe's thumbnail pane and slide show: the pane lists the pictures of the picture folder,
// its SS button starts the show, which steps through the folder in the image window with the
// thumbnail of the picture shown marked; the SS button stops it again. A thumbnail of a file that
// cannot be read, double-clicked, is told. Screenshots in both languages go to artefacts/test_app/.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

constexpr int kPictures = 5;
constexpr int kThumbW = 140;
constexpr int kThumbH = 105;

std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

void IniWrite(const std::wstring& root, const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(section, key, value.c_str(), IniPath(root).c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, IniPath(root).c_str());
}

// The settings of a start with the simulated type-67 camera, no selection dialog and `pictures` as
// the thumbnail pane's folder.
void SeedSettings(const std::wstring& root, const std::wstring& pictures) {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor\\Dravion").c_str(), nullptr);
    IniWrite(root, L"Design", L"Login", L"0");
    IniWrite(root, L"Camera1", L"Type", L"67");
    IniWrite(root, L"Option", L"CurDir", pictures);
}

// Picture i: a solid colour of its own (B, G, R).
COLORREF PictureColour(int i) {
    static const COLORREF kColours[kPictures] = {RGB(220, 40, 40), RGB(40, 200, 40), RGB(40, 40, 220),
                                                 RGB(220, 220, 40), RGB(40, 220, 220)};
    return kColours[i];
}

bool WritePicture(const std::wstring& path, COLORREF c) {
    CDibImage img;
    if (img.Create(160, 120, 24) != 1) return false;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            uint8_t* p = img.Row(y) + 3 * x;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    return SaveImageFile(path.c_str(), img, 90, 8, 0) == 1;
}

// The child dialog that holds the SS button (1002): the thumbnail pane.
HWND FindPane(HWND main) {
    HWND found = nullptr;
    EnumChildWindows(
        main,
        [](HWND w, LPARAM out) WINAPI -> BOOL {
            HWND ss = GetDlgItem(w, 1002);
            wchar_t cls[16] = {};
            if (ss) GetClassNameW(ss, cls, 16);
            if (!ss || _wcsicmp(cls, L"Button") != 0) return TRUE;
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The largest visible child of the main dialog: the image window.
HWND ImageWindowOf(HWND main) {
    HWND best = nullptr;
    int bestArea = 0;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r;
        GetWindowRect(child, &r);
        const int area = (r.right - r.left) * (r.bottom - r.top);
        if (area > bestArea) best = child, bestArea = area;
    }
    return best;
}

bool Near(const unsigned char* bgr, COLORREF c) {
    return abs(bgr[2] - GetRValue(c)) < 12 && abs(bgr[1] - GetGValue(c)) < 12 && abs(bgr[0] - GetBValue(c)) < 12;
}

// The picture the image window shows (at 100 % its top-left corner), -1 for none of ours.
int ShownPicture(HWND image) {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    if (!CaptureWindow(image, bgr, w, h) || w < 2 || h < 2) return -1;
    const unsigned char* p = &bgr[(static_cast<size_t>(20) * w + 20) * 3];
    for (int i = 0; i < kPictures; ++i)
        if (Near(p, PictureColour(i))) return i;
    return -1;
}

// The thumbnail of the row with the red frame of a marked entry, -1 for none.
int MarkedThumbnail(HWND pane) {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    if (!CaptureWindow(pane, bgr, w, h)) return -1;
    const int y = 12 + kThumbH / 2;
    for (int k = 0; k < kPictures; ++k) {
        const int x = 32 + k * (kThumbW + 8);
        if (x >= w || y >= h) break;
        const unsigned char* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        if (p[2] == 255 && p[1] == 0 && p[0] == 0) return k;
    }
    return -1;
}

// True once the pane shows a thumbnail of ours (any of the pictures' colours): the folder's list is
// made by then, so the SS button has something to show.
bool PaneShowsThumbnails(HWND pane) {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    if (!CaptureWindow(pane, bgr, w, h)) return false;
    for (size_t at = 0; at + 3 <= bgr.size(); at += 3 * 7)
        for (int i = 0; i < kPictures; ++i)
            if (Near(&bgr[at], PictureColour(i))) return true;
    return false;
}

// Waits (generously) until the pane shows a thumbnail of ours.
bool WaitForThumbnails(HWND pane) {
    for (const DWORD since = GetTickCount(); GetTickCount() - since < 30000; Sleep(100))
        if (PaneShowsThumbnails(pane)) return true;
    return false;
}

// The program's main dialog once it shows, at a size that holds a row of thumbnails; nullptr if none.
HWND PlacedMain(LaunchedProgram& prog) {
    HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
    if (main) SetWindowPos(main, nullptr, 0, 0, 1100, 800, SWP_NOZORDER);
    return main;
}

// The end-of-list question ("last picture shown, again from the start?"), when the show has reached
// it: a dialog of the program other than its main window.
HWND QuestionOf(DWORD pid, HWND main) {
    for (HWND w : TopLevelWindowsOf(pid)) {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (w != main && IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0) return w;
    }
    return nullptr;
}

void Answer(HWND question, int id) { PostMessageW(question, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class SlideShowProgram : public ::testing::TestWithParam<const wchar_t*> {};

constexpr DWORD kShowIntervalMs = 600;

}  // namespace

TEST_P(SlideShowProgram, StepsThroughThePictureFolder) {
    const std::wstring language = GetParam();
    const std::wstring root = MakeScratchDir(language == L"/English" ? L"slide_program_en" : L"slide_program_ja");
    const std::wstring pictures = root + L"\\pictures\\";
    CreateDirectoryW(pictures.c_str(), nullptr);
    for (int i = 0; i < kPictures; ++i)
        ASSERT_TRUE(WritePicture(pictures + L"slide" + std::to_wstring(i) + L".bmp", PictureColour(i)));
    SeedSettings(root, pictures);
    IniWrite(root, L"Option", L"Show.Timer", std::to_wstring(kShowIntervalMs));
    IniWrite(root, L"Option", L"Show.Controller", L"1");

    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", language,
                         {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    HWND main = PlacedMain(prog);
    ASSERT_NE(main, nullptr);
    HWND pane = FindPane(main);
    ASSERT_NE(pane, nullptr) << "no thumbnail pane";
    HWND image = ImageWindowOf(main);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(WaitForThumbnails(pane)) << "the pane shows no thumbnail of the picture folder";

    // Watched until three pictures were shown and marked (or a generous bound): the show steps
    // forward through the folder, and picture k comes no sooner than k intervals after the click,
    // measured here, which no slowness of the machine can break. A machine slow enough for the
    // show to reach the end of the list meanwhile gets its question answered "again".
    const DWORD start = GetTickCount();
    PostMessageW(pane, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(pane, 1002)));
    std::set<int> shown, marked;
    std::vector<int> firstSeenOrder;
    bool matched = false, tooSoon = false, screenshot = false;
    while (GetTickCount() - start < 60000 && !(shown.size() >= 3 && marked.size() >= 3 && matched)) {
        Sleep(100);
        if (HWND question = QuestionOf(prog.ProcessId(), main)) Answer(question, IDYES);
        const int picture = ShownPicture(image), thumb = MarkedThumbnail(pane);
        const DWORD seenAt = GetTickCount() - start;
        if (picture >= 0 && shown.insert(picture).second) {
            firstSeenOrder.push_back(picture);
            if (seenAt + 100 < picture * kShowIntervalMs) tooSoon = true;
        }
        if (thumb >= 0) marked.insert(thumb);
        matched = matched || (picture >= 0 && picture == thumb);
        if (!screenshot && shown.size() >= 2) {
            screenshot = true;
            const std::wstring shot = language == L"/English" ? L"slideshow_program_en.bmp" : L"slideshow_program_ja.bmp";
            SaveScreenshot(GetDesktopWindow(), ArtefactDir(L"test_app") + L"\\" + shot);
        }
    }
    EXPECT_GE(shown.size(), 3u) << "the show steps through the folder";
    EXPECT_GE(marked.size(), 3u) << "the pane marks the picture shown";
    EXPECT_TRUE(matched) << "the mark follows the picture shown";
    EXPECT_TRUE(std::is_sorted(firstSeenOrder.begin(), firstSeenOrder.end())) << "the show steps forward";
    EXPECT_FALSE(tooSoon) << "a picture came before its turn on the show's timer";

    // SS again stops the show: the picture stays. The click is handled (timer gone) when the send
    // returns; the picture is then read until two readings two intervals apart agree (a running
    // show would have stepped twice meanwhile) and no question of the list's end is open.
    EXPECT_TRUE(SendAndWait(pane, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(pane, 1002))));
    if (HWND question = QuestionOf(prog.ProcessId(), main)) Answer(question, IDNO);
    int stopped = ShownPicture(image);
    bool settled = false;
    for (const DWORD since = GetTickCount(); !settled && GetTickCount() - since < 30000;) {
        Sleep(2 * kShowIntervalMs + 100);
        const int now = ShownPicture(image);
        settled = now == stopped;
        stopped = now;
    }
    EXPECT_TRUE(settled) << "the picture still changes after the show was stopped";
    EXPECT_EQ(QuestionOf(prog.ProcessId(), main), nullptr) << "the show ran on to the end of the list";
    EXPECT_EQ(prog.Close(main), 0u);
}

// A double-click on the thumbnail of a file that is no picture: the program says that the picture
// could not be opened, naming the file, in the interface's language.
TEST_P(SlideShowProgram, AnUnreadablePictureDoubleClickedIsTold) {
    const std::wstring language = GetParam();
    const bool english = language == L"/English";
    const std::wstring root = MakeScratchDir(english ? L"open_program_en" : L"open_program_ja");
    const std::wstring pictures = root + L"\\pictures\\";
    CreateDirectoryW(pictures.c_str(), nullptr);
    ASSERT_TRUE(WritePicture(pictures + L"a_good.bmp", PictureColour(0)));
    FILE* junk = _wfopen((pictures + L"b_junk.png").c_str(), L"wb");
    ASSERT_NE(junk, nullptr);
    fputs("not a picture", junk);
    fclose(junk);
    SeedSettings(root, pictures);

    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", language,
                         {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    HWND main = PlacedMain(prog);
    ASSERT_NE(main, nullptr);
    HWND pane = FindPane(main);
    ASSERT_NE(pane, nullptr) << "no thumbnail pane";
    ASSERT_TRUE(WaitForThumbnails(pane)) << "the pane shows no thumbnail of the picture folder";

    // The second box of the row: the file sorted after the picture.
    const int x = 32 + (kThumbW + 8) + kThumbW / 2, y = 12 + kThumbH / 2;
    PostMessageW(pane, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    HWND box = nullptr;
    for (const DWORD since = GetTickCount(); !box && GetTickCount() - since < 30000; Sleep(100))
        box = QuestionOf(prog.ProcessId(), main);
    ASSERT_NE(box, nullptr) << "no message for the unreadable picture";
    const std::wstring told = english ? L"The picture could not be opened." : L"画像を開けませんでした";
    bool saysIt = false, namesIt = false;
    for (HWND child : Descendants(box)) {
        const std::wstring text = WindowText(child);
        saysIt = saysIt || text.find(told) != std::wstring::npos;
        namesIt = namesIt || text.find(L"b_junk.png") != std::wstring::npos;
    }
    EXPECT_TRUE(saysIt) << "the message says the picture could not be opened";
    EXPECT_TRUE(namesIt) << "the message names the file";
    SaveScreenshot(GetDesktopWindow(),
                   ArtefactDir(L"test_app") + (english ? L"\\open_unreadable_en.bmp" : L"\\open_unreadable_ja.bmp"));
    Answer(box, IDOK);
    EXPECT_EQ(prog.Close(main), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, SlideShowProgram, ::testing::Values(L"/Japanese", L"/English"));
