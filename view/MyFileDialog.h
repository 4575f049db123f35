// CMyFileDialog: the save dialog of still pictures. Choosing another file type puts that type's
// extension on the file name in the dialog's name field.
#pragma once
#include <windows.h>

#include <cstddef>

#include "mfc/Mfc.h"

class CMyFileDialog : public CFileDialog {
public:
    // A save dialog (default extension, proposed file, flags, '|'-separated filter) with the hook
    // that follows type changes.
    CMyFileDialog(const wchar_t* defaultExt, const wchar_t* fileName, DWORD flags, const wchar_t* filter,
                  CWnd* parent = nullptr);

    // The title of the name in the dialog's name field with the extension of filter `index`
    // (1 ".bmp", 2 ".jpg", 3 ".tif", 4 ".png"). `explorer` is the dialog itself.
    virtual void OnTypeChange(HWND explorer, int index);

private:
    static UINT_PTR CALLBACK HookProc(HWND hook, UINT msg, WPARAM wp, LPARAM lp);
};

// The still save's dialog over `path` (the proposal in, the choice out): default extension "bmp",
// overwrite prompt, read-only box hidden, current folder kept, the filter text of string 3067 of
// `texts` and filter `filterIndex` selected. 1 on OK, 0 when cancelled.
int AskStillPathByDialog(HWND owner, wchar_t* path, size_t size, int filterIndex, HINSTANCE texts);
