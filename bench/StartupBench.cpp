/*
 * Times the start and close of the whole program, run by run. Each run gets a fresh scratch folder
 * with a settings file that starts the simulated camera at once, launches the program with its
 * phase log set, and polls that log until the first-frame mark appears. The picture then runs a
 * second, WM_CLOSE is posted and the exit awaited. The program's marks are merged with the bench's
 * launch, close and end marks on the same clock and sorted by time; RunStartup prints each phase's
 * offset per run and the median.
 */
#include "StartupBench.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bench.h"
#include "PhaseMarks.h"
#include "support/WindowHarness.h"

using testing_support::BinDir;
using testing_support::LaunchedProgram;
using testing_support::MakeScratchDir;

namespace bench {

namespace {

constexpr wchar_t kCameraType[] = L"67";
constexpr double kStartBoundMs = 90000;  // a shared machine: generous
constexpr DWORD kCloseBoundMs = 60000;
constexpr DWORD kLiveBeforeCloseMs = 1000;  // the picture runs a while before the close

constexpr char kLaunched[] = "CreateProcess";
constexpr char kFirstShown[] = "first frame shown";
constexpr char kClosePosted[] = "WM_CLOSE posted";
constexpr char kEnded[] = "process ended (seen by the bench)";

struct Mark {
    std::string phase;
    double ms;
};

// The program's marks in the order written; a phase marked twice keeps its first time.
std::vector<Mark> ReadMarks(const std::wstring& path) {
    std::vector<Mark> marks;
    // The share flags let the log be read while the program still holds it open for writing.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return marks;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(h);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line still being written
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string phase = line.substr(space + 1);
        const bool seen = std::any_of(marks.begin(), marks.end(), [&](const Mark& m) { return m.phase == phase; });
        // A line is "<ms> <phase>": atof stops at the space, so "153.2 first frame shown" gives
        // phase "first frame shown" at 153.2.
        if (!seen) marks.push_back({phase, std::atof(line.c_str())});
    }
    return marks;
}

const Mark* Find(const std::vector<Mark>& marks, const char* phase) {
    for (const Mark& m : marks)
        if (m.phase == phase) return &m;
    return nullptr;
}

void SeedSettings(const std::wstring& root) {
    const std::wstring dir = root + L"\\AppData\\Velmor\\Dravion";
    // CreateDirectoryW makes one level at a time, so each parent comes first; a directory that
    // already exists is left as it is.
    for (const std::wstring& d : {root + L"\\AppData", root + L"\\AppData\\Velmor", dir}) CreateDirectoryW(d.c_str(), nullptr);
    const std::wstring ini = dir + L"\\Dravion.ini";
    // The camera starts at once, without the selection dialog.
    if (!WritePrivateProfileStringW(L"Design", L"Login", L"0", ini.c_str()) ||
        !WritePrivateProfileStringW(L"Camera1", L"Type", kCameraType, ini.c_str()))
        Refused("WritePrivateProfileStringW", static_cast<long>(GetLastError()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());  // flush
}

// One start and close of the program; the marks of the bench (launch, close posted, end seen)
// among the program's own, on the same clock.
std::vector<Mark> RunOnce(int run) {
    const std::wstring root = MakeScratchDir((L"startup" + std::to_wstring(run)).c_str());
    SeedSettings(root);
    const std::wstring log = root + L"\\phases.log";
    // Taken before the process is created, so the start phases include CreateProcess itself.
    const double launched = dv::PhaseClockMs();
    LaunchedProgram program(BinDir() + L"\\Dravion.exe", L"",
                            {L"DRAVION_USER_FOLDERS=" + root, std::wstring(L"DRAVION_SIMULATE=") + kCameraType,
                             std::wstring(dv::kPhaseLogVariable) + L"=" + log});
    Check(program.Started(), "Dravion.exe started");
    // Re-reads the whole log about every 10 ms, the wait for exit doubling as the poll interval.
    while (!Find(ReadMarks(log), kFirstShown)) {
        if (dv::PhaseClockMs() - launched > kStartBoundMs) Failed("no frame was shown within 90 s of the start");
        if (program.WaitForExit(10) != STILL_ACTIVE) Failed("the program ended before showing a frame");
    }
    const HWND main = program.WaitForWindow(L"Dravion Version ", 10000);
    Check(main != nullptr, "the main dialog is there once a frame is shown");
    Sleep(kLiveBeforeCloseMs);
    const double posted = dv::PhaseClockMs();
    if (!PostMessageW(main, WM_CLOSE, 0, 0)) Refused("PostMessageW of WM_CLOSE", static_cast<long>(GetLastError()));
    const DWORD code = program.WaitForExit(kCloseBoundMs);
    const double ended = dv::PhaseClockMs();
    Check(code != STILL_ACTIVE, "the program ended within 60 s of WM_CLOSE");
    Check(code == 0, "the program ended with exit code 0");
    std::vector<Mark> marks = ReadMarks(log);
    // The launch mark comes first and the bench's close marks last, so stable_sort keeps that
    // order for marks with equal times.
    marks.insert(marks.begin(), Mark{kLaunched, launched});
    marks.push_back({kClosePosted, posted});
    marks.push_back({kEnded, ended});
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.ms < b.ms; });
    return marks;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count takes the upper middle value: {4, 1, 3, 2} gives 3; an empty list gives 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each phase's time from the launch (start phases) or from WM_CLOSE posted (close phases).
double Offset(const std::vector<Mark>& marks, const Mark& m) {
    const Mark* close = Find(marks, kClosePosted);
    // A mark at or after WM_CLOSE posted is measured from it, anything earlier from the launch:
    // with launch 1000, close 5000, a mark at 5200 gives 200 and one at 3000 gives 2000. Both
    // marks are always added by RunOnce.
    const double base = m.ms >= close->ms ? close->ms : Find(marks, kLaunched)->ms;
    return m.ms - base;
}

}  // namespace

int RunStartup(int runs) {
    Check(runs >= 1, "at least one run");
    std::printf("startup: Dravion.exe with one simulated type-%ls camera (USB 2.0), a fresh settings file each run,\n"
                "         %d runs; ms from CreateProcess (start) and from WM_CLOSE posted (close), on the\n"
                "         performance counter; the picture runs %lu ms before the close.\n",
                kCameraType, runs, static_cast<unsigned long>(kLiveBeforeCloseMs));
    std::vector<std::vector<Mark>> all;
    for (int i = 0; i < runs; ++i) all.push_back(RunOnce(i));
    std::printf("%-40s", "phase");
    for (int i = 0; i < runs; ++i) std::printf(" %8s%d", "run ", i + 1);
    std::printf(" %9s\n", "median");
    // Rows follow the first run's phases in its order; a phase missing from another run prints "-"
    // there and is left out of the median.
    for (const Mark& m : all[0]) {
        std::vector<double> values;
        // The close posted mark is the first close phase, so the separator falls between start and
        // close rows.
        if (m.phase == kClosePosted) std::printf("--- close\n");
        std::printf("%-40s", m.phase.c_str());
        for (const auto& marks : all) {
            const Mark* found = Find(marks, m.phase.c_str());
            if (!found) {
                std::printf(" %9s", "-");
                continue;
            }
            values.push_back(Offset(marks, *found));
            std::printf(" %9.0f", values.back());
        }
        std::printf(" %9.0f\n", Median(values));
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace bench
