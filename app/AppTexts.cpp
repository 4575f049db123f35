/*
 * Loads a string in the application object's current interface language.
 */
#include "app/AppTexts.h"

#include "app/MeasureApp.h"

wchar_t* LoadText(wchar_t* buf, size_t cap, UINT id) {
    return LoadTextFrom(buf, cap, id, theApp.m_nLanguage, theApp.m_hResExe, theApp.m_hResEnglish);
}
