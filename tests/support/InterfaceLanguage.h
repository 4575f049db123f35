// The program's texts and message-box face of one interface language, set on the application object
// as the program sets them at its start (the Japanese texts of Dravion.exe, or the English ones of
// ResourceEng.dll with the English dialogs' face for the boxes); what the test had is put back at
// the end of the scope.
#pragma once
#include <windows.h>

#include "app/MeasureApp.h"
#include "mfc/MessageBoxFace.h"
#include "support/WindowHarness.h"

namespace testing_support {

class InterfaceLanguage {
public:
    explicit InterfaceLanguage(bool english)
        : m_module(::LoadLibraryExW((BinDir() + (english ? L"\\ResourceEng.dll" : L"\\Dravion.exe")).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE)) {
        if (english) theApp.m_hResEnglish = m_module;
        else theApp.m_hResExe = m_module;
        theApp.m_nLanguage = english ? 1 : 0;
        AfxSetMessageBoxFace(english ? L"Microsoft Sans Serif" : nullptr);
    }
    ~InterfaceLanguage() {
        AfxSetMessageBoxFace(nullptr);
        theApp.m_hResExe = m_exe;
        theApp.m_hResEnglish = m_english;
        theApp.m_nLanguage = m_language;
        if (m_module) ::FreeLibrary(m_module);
    }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    bool Loaded() const { return m_module != nullptr; }

private:
    const HINSTANCE m_exe = theApp.m_hResExe;
    const HINSTANCE m_english = theApp.m_hResEnglish;
    const int m_language = theApp.m_nLanguage;
    const HMODULE m_module;
};

}  // namespace testing_support
