// Names of the project's AVI reader filter (DravionAviReader.dll): a DirectShow parser that the
// scripts register in the build's Wine prefix, where the platform's own AVI splitter needs host
// plugins the build machines lack. It takes the byte stream of the File Source (Async.) and sends
// each video stream's frames; the program never names it, the graph finds it by its merit.
#pragma once
#include <windows.h>
#include <strmif.h>

namespace dv::sim {

// {8a3fe24a-4e2e-43d2-b850-40008b3bbb70}
constexpr CLSID kClsidAviReader = {0x8a3fe24a, 0x4e2e, 0x43d2, {0xb8, 0x50, 0x40, 0x00, 0x8b, 0x3b, 0xbb, 0x70}};

constexpr wchar_t kAviReaderName[] = L"Dravion AVI Reader";
constexpr wchar_t kAviReaderDll[] = L"DravionAviReader.dll";
// The same server's File Writer (StreamFileWriter.h), under the platform File Writer's class id.
constexpr wchar_t kStreamFileWriterName[] = L"File writer";

// Above the platform's splitter (MERIT_NORMAL), so intelligent connect tries this filter first.
constexpr DWORD kAviReaderMerit = MERIT_PREFERRED;

}  // namespace dv::sim
