// Message boxes in the face of the program's interface language. The system lays a box out in its
// message font; a program whose language has a dialog face of its own (the English dialogs' Latin
// face on a system whose message font is a Japanese one) gives the box's text and buttons that face,
// at the size of the system's message font, so the box's layout still holds them.
#pragma once
#include <windows.h>

// The face of the message boxes shown from now on; nullptr or "" leaves them in the system's font.
void AfxSetMessageBoxFace(const wchar_t* face);
// The face set, "" when none.
const wchar_t* AfxGetMessageBoxFace();
// MessageBoxW with the face set above, on any thread.
int AfxShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
