// What the picker and calibration window tests share: the interface language (the English
// resource library loaded as the program does), a parent window that records the messages it is
// sent, message pumping and screenshots into the build's artefacts folder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/MeasureApp.h"
#include "support/WindowHarness.h"

namespace dialogs_test {

inline void Pump(DWORD ms = 0) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (CWnd::WalkPreTranslateTree(&msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (ms) ::Sleep(10);
    } while (::GetTickCount() - start < ms);
}

// A plain top-level window that keeps every WM_APP message it is sent.
class CRecordingParent : public CWnd {
public:
    bool Open() {
        return CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr) != FALSE;
    }
    std::vector<std::pair<UINT, WPARAM>> m_messages;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg >= WM_APP && msg < 0xC000) m_messages.emplace_back(msg, wp);
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// Japanese from the test executable's own resources, English from ResourceEng.dll.
class LanguageScope {
public:
    explicit LanguageScope(int language) {
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        theApp.m_nLanguage = language;
        if (language == 1) {
            english_ = ::LoadLibraryW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str());
            theApp.m_hResEnglish = english_;
        }
        AfxSetResourceHandle(language == 1 && english_ ? english_ : ::GetModuleHandleW(nullptr));
    }
    ~LanguageScope() {
        AfxSetResourceHandle(::GetModuleHandleW(nullptr));
        theApp.m_nLanguage = 0;
        theApp.m_hResEnglish = nullptr;
        if (english_) ::FreeLibrary(english_);
    }
    bool Ready() const { return theApp.m_nLanguage == 0 || english_ != nullptr; }

private:
    HMODULE english_ = nullptr;
};

inline std::wstring ArtefactPath(const wchar_t* file) {
    std::wstring dir = testing_support::BinDir() + L"\\artefacts";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    dir += L"\\test_measure_dialogs";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\" + file;
}

inline std::wstring ItemText(HWND dlg, int id) {
    wchar_t buf[256] = {};
    ::GetDlgItemTextW(dlg, id, buf, 256);
    return buf;
}

inline RECT WindowRect(HWND hwnd) {
    RECT r = {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

// The screen's centre, where the tests open their popups.
inline POINT ScreenCentre() {
    return POINT{::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2};
}

}  // namespace dialogs_test
