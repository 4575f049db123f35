// The next running-number name of a still in a folder that already holds 3,000 stills of the base
// name, as the first save after a start finds it: of the same file type (each number passed over
// by its file), and of another file type (each number passed over by its stem).
#include "Bench.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "view/StillName.h"

namespace {

constexpr int kStills = 3000;

std::wstring Folder() {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"dravion_bench_still_names\\";
}

void FillFolder() {
    const std::wstring folder = Folder();
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 1; i <= kStills; ++i) {
        wchar_t name[32];
        wsprintfW(name, L"img%04d.bmp", i);
        HANDLE h = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        bench::Check(h != INVALID_HANDLE_VALUE, "a still of the folder made");
        CloseHandle(h);
    }
}

void EmptyFolder() {
    const std::wstring folder = Folder();
    for (int i = 1; i <= kStills; ++i) {
        wchar_t name[32];
        wsprintfW(name, L"img%04d.bmp", i);
        DeleteFileW((folder + name).c_str());
    }
    RemoveDirectoryW(folder.c_str());
}

void NextName(int fileType, const wchar_t* expected) {
    static const std::wstring folder = Folder();
    std::atomic<int> number{0};  // the first save after a start
    const SYSTEMTIME now{2024, 1, 3, 31, 23, 59, 59, 123};
    wchar_t path[MAX_PATH];
    bench::RequireOk(dv::view::MakeStillPath(path, MAX_PATH, folder.c_str(), 1, L"img", fileType, number, now),
                     "MakeStillPath");
    bench::Check(folder + expected == path, "the name after the folder's stills");
}

}  // namespace

DV_BENCH {
    cases.push_back({"MakeStillPath past 3000 stills, same type", "3000 files", 0, FillFolder,
                     [] { NextName(1, L"img3001.bmp"); }, {}, false, 0, EmptyFolder});
    cases.push_back({"MakeStillPath past 3000 stills, another type", "3000 files", 0, FillFolder,
                     [] { NextName(2, L"img3001.jpg"); }, {}, false, 0, EmptyFolder});
});
