// The real program's own cost, idle and live: Dravion.exe started as a user starts it (main
// dialog, control panel, status bar, image window; no camera, or one simulated type-67 camera at
// 1280 x 1024), and the processor time of each of its threads and of the Wine server read from
// the host's kernel counters (/proc/<pid>/task/*/stat, the server's /proc/<pid>/stat) over at least
// thirty seconds once its start has settled (live: once the ring has gone round). The threads are
// printed by role (they name themselves: platform/ThreadRoles.h), the server apart; the share
// outside the processing leaves out the frame workers and the simulated camera's drawing thread,
// by their thread time. The machine is shared: the load average is printed with the figures.
#include "Bench.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "HostProcesses.h"
#include "app/AppMessages.h"
#include "support/WindowHarness.h"

using testing_support::BinDir;
using testing_support::LaunchedProgram;
using testing_support::MakeScratchDir;

namespace {

constexpr DWORD kStartBoundMs = 90000;      // a shared machine: generous
constexpr DWORD kMinimumMeasureMs = 30000;  // ticks of 10 ms: a thirtieth of a per cent of a core
constexpr DWORD kIdleSettleMs = 3000;       // the start's last layouts and paints
constexpr DWORD kLiveSettleFrames = 60;     // past the ring's first turn (its fresh pages)
constexpr DWORD kServerBaselineMs = 5000;
constexpr char kProgramName[] = "Dravion.exe";

// The roles the program's threads take (their names as the kernel keeps them: 15 characters),
// and those of Wine's own threads in the process.
struct RoleName {
    const char* prefix;
    const char* role;
};
constexpr RoleName kRoles[] = {
    {"user interface", "user interface (main dialog, panel, status bar, image window)"},
    {"image display", "display"},
    {"image capture", "capture (image window)"},
    {"image frame wor", "frame workers"},
    {"USB 2.0 adapter", "capture (camera adapter)"},
    {"T2 adapter capt", "capture (camera adapter)"},
    {"camera simulati", "camera simulation (drawing the frames)"},
    {"thumbnail build", "thumbnail pane (builder and folder watch)"},
};
constexpr char kWorkersRole[] = "frame workers";
constexpr char kSimulationRole[] = "camera simulation (drawing the frames)";

std::string RoleOf(long pid, long tid, const std::string& name) {
    // The program names its main thread; a thread takes its creator's name until it names itself.
    if (tid == pid) return kRoles[0].role;
    for (const RoleName& r : kRoles)
        if (r.prefix != kRoles[0].prefix && name.rfind(r.prefix, 0) == 0) return r.role;
    return "other (Wine's own; named after their creator)";
}

DWORD MeasureMs() {
    char text[16] = {};
    const DWORD n = GetEnvironmentVariableA("DRAVION_BENCH_THREADS_MS", text, sizeof(text));
    const long ms = n > 0 && n < sizeof(text) ? std::strtol(text, nullptr, 10) : 0;
    return std::max<DWORD>(kMinimumMeasureMs, ms > 0 ? static_cast<DWORD>(ms) : 0);
}

void SeedCamera(const std::wstring& root) {
    const std::wstring dir = root + L"\\AppData\\Velmor\\Dravion";
    for (const std::wstring& d : {root + L"\\AppData", root + L"\\AppData\\Velmor", dir}) CreateDirectoryW(d.c_str(), nullptr);
    const std::wstring ini = dir + L"\\Dravion.ini";
    // The camera starts at once, without the selection dialog.
    if (!WritePrivateProfileStringW(L"Design", L"Login", L"0", ini.c_str()) ||
        !WritePrivateProfileStringW(L"Camera1", L"Type", L"67", ini.c_str()))
        bench::Refused("WritePrivateProfileStringW", static_cast<long>(GetLastError()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());  // flush
}

DWORD LiveFigure(HWND main, WPARAM which) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(main, WM_APP_READ_LIVE_FIGURE, which, 0, SMTO_ABORTIFHUNG, 10000, &answer))
        bench::Refused("SendMessageTimeout of WM_APP_READ_LIVE_FIGURE", static_cast<long>(GetLastError()));
    return static_cast<DWORD>(answer);
}

DWORD ShownFrames(HWND main) { return LiveFigure(main, kLiveShownFrames); }

// What the program drew meanwhile, by window, as it counts it itself.
struct PaintFigure {
    WPARAM which;
    const char* what;
};
constexpr PaintFigure kPaintFigures[] = {
    {kLiveMainTicks, "main dialog's 100 ms timer ticks"},
    {kLiveStatusPaints, "status bar paints"},
    {kLivePanelPaints, "control panel paints (the panel or one of its controls)"},
    {kLiveNavigatorDraws, "navigator pictures drawn"},
    {kLiveImagePaints, "image window paints (the window or one of its controls)"},
    {kLiveOtherPaints, "other paints (the main dialog or another of its windows)"},
};

std::vector<DWORD> PaintCounts(HWND main) {
    std::vector<DWORD> counts;
    for (const PaintFigure& f : kPaintFigures) counts.push_back(LiveFigure(main, f.which));
    return counts;
}

struct Snapshot {
    std::map<long, bench::host::ThreadTime> threads;
    double server = 0;
    LARGE_INTEGER at{};
};

Snapshot Take(long pid, long server) {
    Snapshot s;
    if (pid) s.threads = bench::host::Threads(pid);
    s.server = bench::host::ProcessMs(server);
    QueryPerformanceCounter(&s.at);
    return s;
}

double WallMs(const Snapshot& a, const Snapshot& b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(b.at.QuadPart - a.at.QuadPart) / static_cast<double>(f.QuadPart);
}

// Each role's threads and share of a core between two snapshots, the server apart, and the share
// outside the processing.
void PrintShares(const char* what, long pid, const Snapshot& a, const Snapshot& b, bool live) {
    const double wall = WallMs(a, b);
    std::map<std::string, std::pair<int, double>> roles;
    double program = 0;
    for (const auto& [tid, t] : b.threads) {
        const auto was = a.threads.find(tid);
        const double share = (t.ms - (was == a.threads.end() ? 0.0 : was->second.ms)) * 100.0 / wall;
        auto& role = roles[RoleOf(pid, tid, t.name)];
        role.first += 1;
        role.second += share;
        program += share;
    }
    const double server = (b.server - a.server) * 100.0 / wall;
    std::printf("  -> %s: over %.1f s, host load average %.2f at the end\n", what, wall / 1000.0,
                bench::host::LoadAverage());
    std::printf("       %-64s %9s %9s\n", "role (threads of the program)", "threads", "% core");
    for (const auto& [role, entry] : roles)
        std::printf("       %-64s %9d %9.2f\n", role.c_str(), entry.first, entry.second);
    std::printf("       %-64s %9s %9.2f\n", "program, all threads", "", program);
    std::printf("       %-64s %9s %9.2f\n", "Wine server (its whole time while the program ran)", "", server);
    const double excluded = roles[kWorkersRole].second + roles[kSimulationRole].second;
    std::printf("  -> %s: program + server outside the processing (all but the frame workers and the simulated"
                " camera's drawing thread) %.2f %% of a core (goal: under %s)\n",
                what, program + server - excluded, live ? "5 % live" : "1 % idle");
}

// One start of the program, measured once it has settled, then closed.
void MeasureProgram(bool live) {
    const char* what = live ? "Dravion.exe live, sim 1.3 MP camera (type 67)" : "Dravion.exe idle, no camera";
    if (!bench::host::Available()) bench::Failed("the host's /proc is not readable through drive Z:");
    const std::wstring root = MakeScratchDir(live ? L"program_live" : L"program_idle");
    if (live) SeedCamera(root);
    std::vector<std::wstring> env = {L"DRAVION_USER_FOLDERS=" + root};
    if (live) env.push_back(L"DRAVION_SIMULATE=67");
    const long server = bench::host::OwnServer();
    bench::Check(server != 0, "the host's /proc/self is this prefix's Wine server");
    const std::vector<long> before = bench::host::InPrefixOf(server, kProgramName);
    // The server also serves the prefix's own services and this bench: its share before the start,
    // for a look (the goal counts the server's whole time).
    const Snapshot quiet0 = Take(0, server);
    Sleep(kServerBaselineMs);
    const Snapshot quiet1 = Take(0, server);
    std::printf("  -> %s: Wine server before the start (the prefix's services and this bench) %.2f %% of a core\n", what,
                (quiet1.server - quiet0.server) * 100.0 / WallMs(quiet0, quiet1));
    // Backslashes only: the host names the process after the path's last part.
    std::wstring exe = BinDir() + L"\\Dravion.exe";
    std::replace(exe.begin(), exe.end(), L'/', L'\\');
    LaunchedProgram program(exe, L"", env);
    bench::Check(program.Started(), "Dravion.exe started");
    const HWND main = program.WaitForWindow(L"Dravion Version ", kStartBoundMs);
    bench::Check(main != nullptr, "the main dialog appeared");
    long pid = 0;
    for (long p : bench::host::InPrefixOf(server, kProgramName))
        if (std::find(before.begin(), before.end(), p) == before.end()) {
            bench::Check(pid == 0, "one new Dravion.exe in this Wine prefix");
            pid = p;
        }
    bench::Check(pid != 0, "the program's host process was found in this Wine prefix");
    if (live) {
        const DWORD start = GetTickCount();
        while (ShownFrames(main) < kLiveSettleFrames) {
            if (GetTickCount() - start > kStartBoundMs) bench::Failed("the live picture did not go round its ring");
            Sleep(100);
        }
    } else {
        Sleep(kIdleSettleMs);
    }
    std::printf("  -> %s: start%s %.0f ms of processor time (program), host pids %ld and server %ld\n", what,
                live ? " and the ring's first turns" : "", bench::host::ProcessMs(pid), pid, server);
    const DWORD shown0 = live ? ShownFrames(main) : 0;
    const std::vector<DWORD> paints0 = PaintCounts(main);
    const Snapshot a = Take(pid, server);
    Sleep(MeasureMs());
    const Snapshot b = Take(pid, server);
    const std::vector<DWORD> paints1 = PaintCounts(main);
    for (size_t k = 0; k < paints0.size(); ++k)
        std::printf("  -> %s: %.1f %s a second\n", what, (paints1[k] - paints0[k]) * 1000.0 / WallMs(a, b),
                    kPaintFigures[k].what);
    if (live)
        std::printf("  -> %s: %.1f frames/s shown meanwhile\n", what,
                    (ShownFrames(main) - shown0) * 1000.0 / WallMs(a, b));
    PrintShares(what, pid, a, b, live);
    std::fflush(stdout);
    bench::Check(program.Close(main, 60000) == 0, "the program ended with exit code 0 after WM_CLOSE");
}

}  // namespace

DV_BENCH {
    // After every other row: each starts and closes the program.
    cases.push_back({"program: Dravion.exe idle, no camera; host time of each thread and the Wine server", ">= 30 s",
                     0.0, {}, [] {
                         static bool done = false;
                         if (done) return;
                         done = true;
                         MeasureProgram(false);
                     }, {}, true});
    cases.push_back({"program: Dravion.exe live, sim 1.3 MP camera (type 67); host time of each thread and the Wine server",
                     "1280x1024 10-bit Bayer", 0.0, {}, [] {
                         static bool done = false;
                         if (done) return;
                         done = true;
                         MeasureProgram(true);
                     }, {}, true});
});
