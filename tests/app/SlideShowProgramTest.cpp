// Dravion.exe's thumbnail pane and slide show: the pane lists the pictures of the picture folder,
// its SS button starts the show, which steps through the folder in the image window with the
// thumbnail of the picture shown marked; the SS button stops it again. Screenshots in both
// languages go to artefacts/test_app/.
#include <gtest/gtest.h>

#include <windows.h>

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

class SlideShowProgram : public ::testing::TestWithParam<const wchar_t*> {};

}  // namespace

TEST_P(SlideShowProgram, StepsThroughThePictureFolder) {
    const std::wstring language = GetParam();
    const std::wstring root = MakeScratchDir(language == L"/English" ? L"slide_program_en" : L"slide_program_ja");
    const std::wstring pictures = root + L"\\pictures\\";
    CreateDirectoryW(pictures.c_str(), nullptr);
    for (int i = 0; i < kPictures; ++i)
        ASSERT_TRUE(WritePicture(pictures + L"slide" + std::to_wstring(i) + L".bmp", PictureColour(i)));
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor\\Dravion").c_str(), nullptr);
    IniWrite(root, L"Design", L"Login", L"0");
    IniWrite(root, L"Camera1", L"Type", L"67");
    IniWrite(root, L"Option", L"CurDir", pictures);
    IniWrite(root, L"Option", L"Show.Timer", L"600");
    IniWrite(root, L"Option", L"Show.Controller", L"1");

    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", language,
                         {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    HWND main = prog.WaitForWindow(L"Dravion Version ", 40000);
    ASSERT_NE(main, nullptr);
    SetWindowPos(main, nullptr, 0, 0, 1100, 800, SWP_NOZORDER);
    HWND pane = FindPane(main);
    ASSERT_NE(pane, nullptr) << "no thumbnail pane";
    HWND image = ImageWindowOf(main);
    ASSERT_NE(image, nullptr);
    Sleep(1500);  // the thumbnails are made

    PostMessageW(pane, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(pane, 1002)));
    std::set<int> shown, marked;
    bool matched = false;
    for (int i = 0; i < 20; ++i) {  // about two seconds: pictures 0 .. 3, before the end's question
        Sleep(100);
        const int picture = ShownPicture(image), thumb = MarkedThumbnail(pane);
        if (picture >= 0) shown.insert(picture);
        if (thumb >= 0) marked.insert(thumb);
        matched = matched || (picture >= 0 && picture == thumb);
        if (i == 12) {
            const std::wstring shot = language == L"/English" ? L"slideshow_program_en.bmp" : L"slideshow_program_ja.bmp";
            CreateDirectoryW((BinDir() + L"\\artefacts").c_str(), nullptr);
            CreateDirectoryW((BinDir() + L"\\artefacts\\test_app").c_str(), nullptr);
            SaveScreenshot(GetDesktopWindow(), BinDir() + L"\\artefacts\\test_app\\" + shot);
        }
    }
    EXPECT_GE(shown.size(), 3u) << "the show steps through the folder";
    EXPECT_GE(marked.size(), 3u) << "the pane marks the picture shown";
    EXPECT_TRUE(matched) << "the mark follows the picture shown";
    EXPECT_EQ(shown.count(4), 0u) << "not past the fourth picture in two seconds";

    // SS again stops the show: the picture stays.
    PostMessageW(pane, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(pane, 1002)));
    Sleep(300);
    const int stopped = ShownPicture(image);
    Sleep(1300);
    EXPECT_EQ(ShownPicture(image), stopped);
    EXPECT_EQ(prog.Close(main), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, SlideShowProgram, ::testing::Values(L"/Japanese", L"/English"));
