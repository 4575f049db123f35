// The roles of the program's own threads: each names itself when it starts, for a debugger
// (SetThreadDescription, where the system has it) and in the process's table, from which the
// benchmarks tell a capture thread from a frame worker when they share out processor time.
#pragma once
#include <windows.h>

#include <string>

namespace dv {

// The role of the image window's frame workers: their time is the frame processing itself.
inline constexpr wchar_t kFrameWorkerThreadRole[] = L"image frame worker";

void NameCurrentThread(const wchar_t* role);
// The role the thread named itself with; empty for a thread that did not.
std::wstring ThreadRole(DWORD threadId);

}  // namespace dv
