// A file the program keeps (the settings file, the cross-line file) is replaced only by a copy
// known to be whole: the copy "<file>.tmp" is written with checked writes, flushed and its size
// read back before it is moved over the file. A full disk, or a write that reports success for
// part of its bytes, leaves the file as it was and no copy behind.
#pragma once
#include <windows.h>

#include <cstddef>
#include <vector>

// "<path>.tmp" into `out`; false when it does not fit.
bool StagedPathOf(const wchar_t* path, wchar_t* out, size_t cap);

// Writes `size` bytes to the copy, flushes it, checks its size and moves it over `path`. False,
// the copy deleted and `path` untouched, when any step fails.
bool ReplaceFileWhole(const wchar_t* path, const void* data, size_t size);

// A copy written by other means (the profile functions): flushed and moved over `path`; false,
// the copy deleted, when that fails.
bool PutCopyInPlace(const wchar_t* staged, const wchar_t* path);

// The bytes of a file (a copy, or the file it replaces) as they lie on disk; false when it cannot
// be read (or holds more than 64 MB).
bool ReadCopy(const wchar_t* staged, std::vector<unsigned char>& bytes);

// Tests: called with the copy's path once it is written and closed, before it is checked (null:
// nothing). A test cuts the copy there, as a full disk did.
void SetStagedCopyHookForTest(void (*hook)(const wchar_t* staged));
void RunStagedCopyHook(const wchar_t* staged);
