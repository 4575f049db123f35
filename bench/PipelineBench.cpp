// The whole live pipeline for one 5-megapixel colour camera: a simulated type-70 camera (2592 x
// 1944, 12-bit Bayer) through the USB 2.0 adapter and the camera record into an image window,
// whose capture thread, six workers and display thread fill, demosaic and draw each frame into a
// 640 x 480 picture control, fitted. One run waits for the next displayed frame, so the median is
// the frame interval; each case ends with a line of displayed frames per second and the
// processor time of the whole process per displayed frame.
//   paced: the camera at its own rate (the simulation's 7 frames per second);
//   unpaced: the simulated camera's waits take no time, so frames come as fast as the adapter
//            renders and transfers them (the processor time then includes that rendering).
// The bare-window thread rows: processor time per second of each thread of this process
// (GetThreadTimes) with an image window made here with CreateEx (no main dialog, control panel or
// status bar; a bench thread writes the heartbeat), over ten seconds idle and five with a live
// simulated 1.3-megapixel camera (type 67, 1280 x 1024 10-bit Bayer, at its own rate, default
// picture settings) once the ring has gone round (its first turn maps fresh memory: a start's
// cost, printed apart). The real program's rows, with the Wine server, are ProgramThreadsBench's.
#include "Bench.h"

#include <windows.h>
#include <mmsystem.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ThreadRoles.h"
#include "Usb2DriverIo.h"
#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "res/ids_view.h"
#include "sim/SimScene.h"
#include "sim/SimUsb2Bus.h"
#include "sim/SimUsb2Camera.h"
#include "sim/SimUsb2Models.h"
#include "view/ImageDlg.h"

namespace {

constexpr int kType = 70;
constexpr int kSmallType = 67;
constexpr int kPictureW = 640, kPictureH = 480;
constexpr double kMegapixels = 2592.0 * 1944.0 / 1e6;

class BenchImageDlg : public CImageDlg {
protected:
    void ShowStartMessage(UINT stringId) override { std::printf("start message %u\n", stringId); }
};

double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto ms = [](const FILETIME& t) {
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// One running pipeline; made by the case's setup, kept until the next case replaces it.
struct Pipeline {
    std::unique_ptr<dv::ManualClock> manual;
    std::unique_ptr<dv::ScopedClock> clockScope;
    dv::sim::SimUsb2Bus bus;
    std::shared_ptr<dv::sim::SimUsb2Camera> camera;
    std::unique_ptr<dv::ScopedUsb2DriverIo> ioScope;
    BenchImageDlg dlg;
    std::atomic<bool> stop{false};
    std::thread ticker;
    bool ok = false;
    const char* name;
    // Totals of the timed runs.
    uint64_t lastCount = 0;
    int frames = 0;
    double wallMs = 0, cpuMs = 0;
    bool reported = false;

    explicit Pipeline(bool paced, const char* caseName, int type = kType) : name(caseName) {
        if (!paced) {
            manual = std::make_unique<dv::ManualClock>();
            clockScope = std::make_unique<dv::ScopedClock>(*manual);
        }
        camera = bus.AddCamera(type);
        ioScope = std::make_unique<dv::ScopedUsb2DriverIo>(bus);
        CCameraUnit& unit = theApp.m_Camera[0];
        unit.CreateCamera(type, 0.0, 1);
        unit.m_SizeEH = unit.GetDefaultWidth();
        unit.m_SizeEV = unit.GetDefaultHeight();
        unit.m_SizeEHS = unit.m_SizeEVS = 0;
        unit.m_BayerMode = unit.GetDefaultBayerMode();
        unit.m_DisplayMode = 1;
        unit.m_Color = -1;
        if (!unit.IsCreated()) bench::Failed("the simulated camera was not created");
        if (const int s = unit.SelectDevice(0, 0)) bench::Refused("SelectDevice of the simulated camera", s);
        theApp.m_nZoom[0] = 0;  // fitted
        if (!dlg.CreateEx(0, nullptr, L"pipeline", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW, kPictureH, nullptr,
                          nullptr))
            bench::Failed("the pipeline window was not created (no display?)");
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, kPictureW, kPictureH, dlg.m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr, nullptr);
        Pump();
        // The window's 100 ms timer keeps the heartbeat in the program; a thread does it here.
        ticker = std::thread([this] {
            while (!stop) {
                dlg.m_dwHeartbeat = timeGetTime();
                Sleep(50);
            }
        });
        if (const int s = dlg.StartCapture(); s != 1) bench::Refused("StartCapture", s);
        ok = WaitFrames(3, 20000);
        if (!ok) bench::Failed("the pipeline showed no frame within 20 s");
        lastCount = dlg.m_nProcessedCount.load();
    }

    ~Pipeline() {
        dlg.StopCapture();
        stop = true;
        if (ticker.joinable()) ticker.join();
        if (dlg.m_hWnd) dlg.DestroyWindow();
        theApp.m_Camera[0].DestroyAdapter();
        ioScope.reset();
        clockScope.reset();
    }

    bool WaitFrames(uint64_t n, DWORD timeoutMs) {
        const uint64_t target = dlg.m_nProcessedCount.load() + n;
        const DWORD start = GetTickCount();
        while (dlg.m_nProcessedCount.load() < target) {
            if (GetTickCount() - start > timeoutMs) return false;
            Pump();
            Sleep(1);
        }
        return true;
    }

    // One displayed frame; after a second of them, the rates.
    void Run() {
        if (!ok) return;
        const double cpu0 = ProcessCpuMs();
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        if (!WaitFrames(1, 5000)) bench::Failed("the pipeline showed no frame within 5 s");
        QueryPerformanceCounter(&t1);
        const uint64_t count = dlg.m_nProcessedCount.load();
        frames += static_cast<int>(count - lastCount);
        lastCount = count;
        wallMs += 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
        cpuMs += ProcessCpuMs() - cpu0;
        if (reported || wallMs < 1400 || frames == 0) return;
        reported = true;
        std::printf("  -> %s: %.1f frames/s displayed (window's own rate %.1f), %.1f ms processor time per frame"
                    " (%.2f cores busy)\n",
                    name, frames * 1000.0 / wallMs, dlg.m_dDisplayFps.load(), cpuMs / frames, cpuMs / wallMs);
    }
};

// Processor time (ms) of each thread of this process, by thread id.
std::map<DWORD, double> ThreadCpuMs() {
    std::map<DWORD, double> out;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) bench::Failed("CreateToolhelp32Snapshot of the threads");
    THREADENTRY32 e{};
    e.dwSize = sizeof(e);
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e)) {
        if (e.th32OwnerProcessID != self) continue;
        HANDLE t = OpenThread(THREAD_QUERY_INFORMATION, FALSE, e.th32ThreadID);
        if (!t) continue;  // ended meanwhile
        FILETIME created, exited, kernel, user;
        if (GetThreadTimes(t, &created, &exited, &kernel, &user)) {
            auto ms = [](const FILETIME& f) {
                return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 10000.0;
            };
            out[e.th32ThreadID] = ms(kernel) + ms(user);
        }
        CloseHandle(t);
    }
    CloseHandle(snap);
    return out;
}

// The role a thread of this process named itself with; this thread pumps the window's messages.
std::string RoleOf(DWORD id) {
    if (id == GetCurrentThreadId()) return "window messages";
    const std::wstring role = dv::ThreadRole(id);
    if (role.empty()) return "unnamed";
    std::string narrow;
    for (wchar_t c : role) narrow += static_cast<char>(c < 128 ? c : '?');
    return narrow;
}

// Prints each thread's share of a core over `ms` of pumping the window's messages, busiest first,
// with its role, and the process's share; then the share outside the processing itself: all but
// the frame workers and the simulated camera's drawing of its frames (its own thread's time, when
// live).
void PrintThreadShares(const char* what, DWORD ms, bool live) {
    const auto before = ThreadCpuMs();
    const double process0 = ProcessCpuMs();
    // This thread wakes only for the window's messages: its own share is the program's, not a poll's.
    const DWORD start = GetTickCount();
    for (DWORD waited = 0; waited < ms; waited = GetTickCount() - start) {
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - waited, QS_ALLINPUT);
    }
    const double wall = GetTickCount() - start;
    const auto after = ThreadCpuMs();
    std::vector<std::pair<double, DWORD>> shares;
    for (const auto& [id, cpu] : after) {
        const auto was = before.find(id);
        shares.push_back({(cpu - (was == before.end() ? 0.0 : was->second)) * 100.0 / wall, id});
    }
    std::sort(shares.rbegin(), shares.rend());
    const double process = (ProcessCpuMs() - process0) * 100.0 / wall;
    std::printf("  -> %s: process %.2f %% of a core; per thread (%% of a core):\n", what, process);
    double workers = 0.0;
    std::map<std::string, std::pair<int, double>> roles;  // threads and share of each role
    for (const auto& [share, id] : shares) {
        const std::string role = RoleOf(id);
        if (dv::ThreadRole(id) == dv::kFrameWorkerThreadRole) workers += share;
        roles[role].first += 1;
        roles[role].second += share;
    }
    for (const auto& [role, entry] : roles)
        std::printf("       %-28s %2d thread(s) %7.2f\n", role.c_str(), entry.first, entry.second);
    // The simulated camera draws on a thread of its own: its thread time is the drawing's.
    const double simulated = roles["camera simulation"].second;
    std::printf("  -> %s: outside processing (all but the frame workers and the simulated camera's drawing thread)"
                " %.2f %% of a core (goal: under %s); the Wine server's share is not counted here (see the"
                " \"program:\" rows)\n",
                what, process - workers - simulated, live ? "5 % live" : "1 % idle");
}

std::unique_ptr<Pipeline>& Current() {
    static std::unique_ptr<Pipeline> p;
    return p;
}

void Start(bool paced, const char* name) {
    Current().reset();
    Current() = std::make_unique<Pipeline>(paced, name);
}

// The simulated camera's own share of the unpaced case: rendering one 12-bit frame.
struct SimFrame {
    dv::sim::SimFrameFormat format{};
    std::vector<unsigned char> out;
    uint32_t frame = 0;
    SimFrame() {
        const dv::sim::SimUsb2Model& m = dv::sim::FindSimUsb2Model(kType);
        format = {m.readout, m.bitDepth, m.bayerPhase, m.sampleLayout, true};
        out.resize(2 * static_cast<size_t>(m.readout.lineLength) * m.readout.frameLines);
    }
};

// How long the thread rows measure: Wine counts a thread's time in 10 ms ticks, so the idle row
// takes ten seconds for a figure to 0.1 % of a core. DRAVION_BENCH_THREADS_MS sets another span
// (a profiler attached for longer).
constexpr DWORD kIdleMeasureMs = 10000;
constexpr DWORD kLiveMeasureMs = 5000;
DWORD MeasureMs(DWORD fallback) {
    char text[16] = {};
    const DWORD n = GetEnvironmentVariableA("DRAVION_BENCH_THREADS_MS", text, sizeof(text));
    const long ms = n > 0 && n < sizeof(text) ? std::strtol(text, nullptr, 10) : 0;
    return ms > 0 ? static_cast<DWORD>(ms) : fallback;
}

// An image window without a camera.
struct IdleWindow {
    BenchImageDlg dlg;
    IdleWindow() {
        if (!dlg.CreateEx(0, nullptr, L"idle", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW, kPictureH, nullptr, nullptr))
            bench::Failed("the idle window was not created (no display?)");
        Pump();
    }
    ~IdleWindow() {
        if (dlg.m_hWnd) dlg.DestroyWindow();
    }
};

}  // namespace

DV_BENCH {
    // After every other row: the running program's threads outlive these cases.
    cases.push_back({"threads: bare image window (CreateEx: no main dialog, panel or status bar), idle, no camera", "10 s", 0.0,
                     [] { Current().reset(); }, [] {
                         static bool done = false;
                         if (done) return;
                         done = true;
                         IdleWindow idle;
                         PrintThreadShares("bare image window, no camera", MeasureMs(kIdleMeasureMs), false);
                     }, {}, true});
    cases.push_back({"threads: bare image window (CreateEx: no main dialog, panel or status bar), live sim 1.3 MP type 67",
                     "1280x1024 10-bit Bayer", 0.0,
                     [] {
                         Current().reset();
                         const double cpu0 = ProcessCpuMs();
                         Current() = std::make_unique<Pipeline>(true, "1.3 MP paced", kSmallType);
                         // The first turn of the ring writes every slot for the first time, and the
                         // system maps each fresh page then (several microseconds each here): a cost
                         // of the start, told apart. The live shares are taken after it.
                         Pipeline& p = *Current();
                         const int ring = p.dlg.m_nRingSize.load();
                         if (p.ok && !p.WaitFrames(static_cast<uint64_t>(ring), 20000))
                             bench::Failed("the pipeline did not go round its ring within 20 s");
                         std::printf("  -> 1.3 MP: start and the ring's first turn (%d slots) %.0f ms of processor time\n",
                                     ring, ProcessCpuMs() - cpu0);
                     },
                     [] {
                         static bool done = false;
                         if (done || !Current()->ok) return;
                         done = true;
                         const uint64_t shown0 = Current()->dlg.m_nProcessedCount.load();
                         const DWORD ms = MeasureMs(kLiveMeasureMs);
                         PrintThreadShares("bare image window, live sim 1.3 MP camera", ms, true);
                         std::printf("  -> 1.3 MP: %.1f frames/s processed meanwhile\n",
                                     (Current()->dlg.m_nProcessedCount.load() - shown0) * 1000.0 / ms);
                     }, {}, true});
    cases.push_back({"pipeline sim camera to display, paced", "2592x1944 12-bit Bayer", kMegapixels,
                     [] { Start(true, "paced"); }, [] { Current()->Run(); }, {}, true});
    cases.push_back({"pipeline sim camera to display, unpaced", "2592x1944 12-bit Bayer", kMegapixels,
                     [] { Start(false, "unpaced"); }, [] { Current()->Run(); }, {}, true});
    cases.push_back({"pipeline: sim frame render alone", "3492x1954 16-bit", kMegapixels,
                     [] { Current().reset(); }, [] {
                         static SimFrame s;
                         dv::sim::RenderSimFrame(s.format, s.frame++, s.out.data(), s.out.size());
                     }, {}, true});
});
