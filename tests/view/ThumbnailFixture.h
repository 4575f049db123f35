// Shared by the thumbnail-pane and slide-show tests: an application accessor with its own file
// list, folder and answers; a parent window that records what the pane and the bar send to the
// main window; the program's resource modules; and picture files in scratch folders.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "image/PictureFile.h"
#include "support/WindowHarness.h"
#include "view/ImageWindowApp.h"

namespace thumbtest {

class TestApp : public dv::view::ImageWindowApp {
public:
    CImageFileList list;
    wchar_t folder[kPathChars] = {};
    int slideDir = 0;
    int slideIndex = 0;
    SlideShowSettings show{300, 10, 0, 0, 1, 5, 0, 0};
    ThumbNailSettings thumb{10, 500, 0, 1};
    std::atomic<int> thumbTimer{10};
    HINSTANCE texts = nullptr;
    CWnd* main = nullptr;
    std::deque<int> answers;            // scripted Yes/No answers; IDNO when none is left
    std::vector<std::wstring> asked;    // texts of the questions asked
    std::wstring browseTo;              // the folder browser's choice, empty: cancelled
    bool systemBrowser = false;         // the program's own folder browser in place of browseTo

    // The tests write their pictures whole before the builder looks: no settle time.
    TestApp() { list.m_nSettleMs = 0; }

    CImageFileList& FileList() override { return list; }
    wchar_t* CurDir() override { return folder; }
    const wchar_t* StillFolder() override { return folder; }
    int& SlideDir() override { return slideDir; }
    int& SlideIndex() override { return slideIndex; }
    SlideShowSettings& Show() override { return show; }
    ThumbNailSettings& ThumbNail() override { return thumb; }
    std::atomic<int>& ThumbTimer() override { return thumbTimer; }
    int DpiX() override { return 96; }
    int DpiY() override { return 96; }
    HINSTANCE TextModule() override { return texts; }
    CWnd* MainWnd() override { return main; }
    int AskYesNo(HWND, const wchar_t* text) override {
        asked.emplace_back(text);
        if (answers.empty()) return IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int BrowseFolder(HWND owner, wchar_t* chosen) override {
        if (systemBrowser) return dv::view::ImageWindowApp::BrowseFolder(owner, chosen);
        if (browseTo.empty()) return 0;
        lstrcpynW(chosen, browseTo.c_str(), kPathChars);
        return 1;
    }
    int LoadsStillMeasurement() override { return 0; }
};

// A top-level window standing for the main window: it records the private messages it gets
// (status texts copied as they arrive).
class RecordingMain : public CWnd {
public:
    struct Message {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        std::wstring text;
    };
    std::vector<Message> messages;

    bool CreateMain(int width, int height) {
        RECT rc = {0, 0, width, height};
        return Create(nullptr, L"main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, rc, nullptr, 0) != FALSE;
    }
    int Count(UINT msg) const {
        int n = 0;
        for (const Message& m : messages) n += m.msg == msg;
        return n;
    }
    const Message* Last(UINT msg) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->msg == msg) return &*it;
        return nullptr;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg >= WM_APP && msg < WM_APP + 0x40) {
            Message m{msg, wp, lp, {}};
            const bool paneText = msg == WM_APP_SET_STATUS_TEXT || msg == WM_APP_SET_STANDING_TEXT ||
                                  msg == WM_APP_END_HOVER_HELP;
            if (paneText && lp) m.text = reinterpret_cast<const wchar_t*>(lp);
            if (msg == WM_APP + 0x08 && wp) m.text = reinterpret_cast<const wchar_t*>(wp);  // open file
            messages.push_back(m);
            return 1;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
};

inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The program's two resource modules, loaded as data for the life of the object; the Japanese one
// is the resource module meanwhile.
class ProgramModules {
public:
    ProgramModules() {
        japanese = LoadLibraryExW((testing_support::BinDir() + L"\\Dravion.exe").c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE);
        english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
        if (japanese) AfxSetResourceHandle(japanese);
    }
    ~ProgramModules() {
        AfxSetResourceHandle(GetModuleHandleW(nullptr));
        if (english) FreeLibrary(english);
        if (japanese) FreeLibrary(japanese);
    }
    HMODULE Of(int language) const { return language == 1 ? english : japanese; }
    void Use(int language) const { AfxSetResourceHandle(Of(language)); }

    HMODULE japanese = nullptr;
    HMODULE english = nullptr;
};

// A 40 x 30 24-bit BMP of one colour (B, G, R) at `path`.
inline bool WritePicture(const std::wstring& path, uint8_t b, uint8_t g, uint8_t r) {
    CDibImage img;
    if (img.Create(40, 30, 24) != 1) return false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = img.Row(y) + 3 * x;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return SaveImageFile(path.c_str(), img, 90, 8, 0) == 1;
}

// A scratch folder (with its trailing separator) holding `n` pictures "pic0.bmp" .. of distinct
// colours.
inline std::wstring FolderWithPictures(const wchar_t* name, int n) {
    const std::wstring folder = testing_support::MakeScratchDir(name) + L"\\";
    for (int i = 0; i < n; ++i)
        WritePicture(folder + L"pic" + std::to_wstring(i) + L".bmp", static_cast<uint8_t>(40 * i), 100,
                     static_cast<uint8_t>(200 - 30 * i));
    return folder;
}

inline bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline std::wstring ArtefactPath(const wchar_t* file) {
    CreateDirectoryW((testing_support::BinDir() + L"\\artefacts").c_str(), nullptr);
    CreateDirectoryW((testing_support::BinDir() + L"\\artefacts\\test_view").c_str(), nullptr);
    return testing_support::BinDir() + L"\\artefacts\\test_view\\" + file;
}

}  // namespace thumbtest
