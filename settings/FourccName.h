// A short text for a DirectShow media subtype, shown beside the format's size in the camera
// settings dialog's size list.
#pragma once
#include <windows.h>

// First success wins: the short name of the installed video compressor of the subtype's FOURCC,
// the four FOURCC letters, then the subtype's name from the program's own table. 0 (buffer
// empty) for a capacity of 4 or less, an all-zero subtype or when nothing fits.
int GetFourccName(const GUID& subtype, wchar_t* buffer, int capacity);

// The text the dialog shows when GetFourccName gives none.
inline constexpr wchar_t kUnknownFormatName[] = L"UNKNOWN";
