#include "Soak.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "Bench.h"
#include "HostProcesses.h"
#include "SoakProbe.h"
#include "SoakSeed.h"
#include "app/AppMessages.h"
#include "support/WindowHarness.h"

using testing_support::BinDir;
using testing_support::LaunchedProgram;
using testing_support::MakeScratchDir;
using testing_support::StatusPaneText;
using testing_support::TopLevelWindowsOf;
using testing_support::WindowText;

namespace bench {

namespace {

// Type 30: a T2 camera with the 2448 x 2048 IMX250 head (5.0 megapixels).
constexpr wchar_t kCameraType[] = L"30";
constexpr int kPaneDisplayRate = 6;
constexpr int kPaneCameraRate = 7;  // the camera adapter's own rate over its last second
constexpr DWORD kStartMs = 90000;
constexpr double kStillEverySeconds = 10;
constexpr double kStillGraceSeconds = 20;  // a still not on disk by then was not saved
constexpr double kRecordingStartSeconds = 62;
constexpr double kRecordingSeconds = 60;
constexpr double kMemoryBand = 0.05;

struct IniEntry {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
};

// The camera starts without the selection dialog, fitted to its window; stills are saved without a
// question as JPEG. The picture adjustments are seeded in the camera model's registry key
// (SoakSeed.h), where the camera start reads them; the colour gains' automatic white balance (off,
// else it moves the seeded gains) is a settings-file word. No defect filter: it acts for type 48
// only.
constexpr IniEntry kSeed[] = {
    {L"Design", L"Login", L"0"},
    {L"Camera1", L"Type", kCameraType},
    {L"Option", L"Scale0", L"0"},
    {L"Filter1", L"Bayer.AutoWB", L"0"},
    {L"Option", L"Save.Auto", L"1"},
    {L"Option", L"Save.FileType[0]", L"2"},
    {L"Option", L"Save.JpegRate", L"90"},
};

std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

void SeedSettings(const std::wstring& root) {
    for (const wchar_t* dir : {L"\\AppData", L"\\AppData\\Velmor", L"\\AppData\\Velmor\\Dravion"})
        CreateDirectoryW((root + dir).c_str(), nullptr);
    const std::wstring ini = IniPath(root);
    for (const IniEntry& e : kSeed)
        if (!WritePrivateProfileStringW(e.section, e.key, e.value, ini.c_str()))
            Refused("WritePrivateProfileStringW", static_cast<long>(GetLastError()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());  // flush
}

bool EndsWith(const std::wstring& name, const wchar_t* tail) {
    const size_t n = wcslen(tail);
    return name.size() > n && _wcsicmp(name.c_str() + name.size() - n, tail) == 0;
}

// The files below `dir` whose names end with `tail`, with their sizes.
void FindFiles(const std::wstring& dir, const wchar_t* tail, std::vector<std::pair<std::wstring, ULONGLONG>>& out) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = dir + L"\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) FindFiles(path, tail, out);
        else if (EndsWith(name, tail))
            out.emplace_back(path, (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// The still pictures below `dir`, of any of the save's file types.
size_t CountStills(const std::wstring& dir) {
    std::vector<std::pair<std::wstring, ULONGLONG>> found;
    for (const wchar_t* tail : {L".jpg", L".bmp", L".tif", L".png"}) FindFiles(dir, tail, found);
    return found.size();
}

double Seconds(ULONGLONG since) { return static_cast<double>(GetTickCount64() - since) / 1000.0; }

void Post(HWND main, UINT message, const char* what) {
    if (!PostMessageW(main, message, 0, 0)) Refused(what, static_cast<long>(GetLastError()));
}

// One figure of the live view, asked of the main dialog (WM_APP_READ_LIVE_FIGURE).
DWORD ReadFigure(HWND main, LiveFigure figure) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(main, WM_APP_READ_LIVE_FIGURE, figure, 0, SMTO_ABORTIFHUNG, 10000, &answer))
        Refused("SendMessageTimeout of WM_APP_READ_LIVE_FIGURE", static_cast<long>(GetLastError()));
    return static_cast<DWORD>(answer);
}

// The live view's frame counters at one moment: frames the capture thread filled and frames the
// display thread drew, as the window counts them.
struct FrameCounters {
    DWORD camera = 0, shown = 0;
    double at = 0;  // seconds since the loop started
};

FrameCounters ReadCounters(HWND main, double at) {
    return {ReadFigure(main, kLiveCameraFrames), ReadFigure(main, kLiveShownFrames), at};
}

// A minute's frames between two readings (counters of 32 bits: differences modulo 2^32).
struct FrameTally {
    double camera = 0, shown = 0, seconds = 0;
    static FrameTally Between(const FrameCounters& from, const FrameCounters& to) {
        return {static_cast<double>(static_cast<DWORD>(to.camera - from.camera)),
                static_cast<double>(static_cast<DWORD>(to.shown - from.shown)), to.at - from.at};
    }
    double CameraRate() const { return seconds > 0 ? camera / seconds : 0; }
    double ShownRate() const { return seconds > 0 ? shown / seconds : 0; }
};

// The adjustments named are exactly those seeded and checked (SeededWords).
std::string SeededList() {
    std::string list;
    for (const soak::SeededWord& w : soak::SeededWords()) {
        if (!list.empty()) list += ", ";
        for (const wchar_t* c = w.label; *c; ++c) list += static_cast<char>(*c);
    }
    return list;
}

void PrintLegend(int minutes) {
    std::printf(
        "soak: simulated camera type %ls (T2, 2448x2048 IMX250 head), %d minutes, with %s\n"
        "      (seeded in the camera model's registry key, checked in the program's record at minute 1);\n"
        "      a JPEG still every %.0f s, a recording from %.0f s for %.0f s. The machine is shared: other builds run.\n"
        "      private = commit charge (PagefileUsage: private bytes; under Wine anonymous resident + swapped pages),\n"
        "      ws = working set, handles = GetProcessHandleCount (where it answers 0, as under Wine: the process's\n"
        "      entries of the system handle table), GDI/USER 0 = not reported by the system.\n"
        "      cam frames / shown = the window's own counters over the minute (frames the capture thread filled,\n"
        "      frames the display thread drew); cam fps / shown fps = those over the minute's seconds;\n"
        "      shown/cam = their ratio; dropped = camera frames minus shown frames; own fps = the camera adapter's own\n"
        "      rate over its last second (status bar) at the minute's end; load = the host's load average over the\n"
        "      last minute (-1: not shown by the system).\n",
        kCameraType, minutes, SeededList().c_str(), kStillEverySeconds, kRecordingStartSeconds, kRecordingSeconds);
    std::printf("%4s %11s %9s %8s %5s %5s %8s %8s %10s %9s %10s %10s %8s %8s %6s %7s %s\n", "min", "private MB",
                "ws MB", "handles", "GDI", "USER", "threads", "cam fps", "shown fps", "shown/cam", "cam frames", "shown",
                "dropped", "own fps", "load", "stills", "recording");
}

// What the minute's row shows beside the process's figures and the frame tally.
struct MinuteExtras {
    double ownRate = -1;  // the camera-rate pane; -1 when it holds no rate
    double load = -1;
    size_t stills = 0;
    const char* recording = "";
};

void PrintRow(int minute, const soak::ProcessFigures& f, const FrameTally& t, const MinuteExtras& x) {
    std::printf("%4d %11.1f %9.1f %8lu %5lu %5lu %8d %8.1f %10.1f %9.3f %10.0f %10.0f %8.0f %8.1f %6.1f %7d %s\n", minute,
                f.privateMb, f.workingSetMb, static_cast<unsigned long>(f.handles),
                static_cast<unsigned long>(f.gdiObjects), static_cast<unsigned long>(f.userObjects), f.threads,
                t.CameraRate(), t.ShownRate(), t.camera > 0 ? t.shown / t.camera : 0.0, t.camera, t.shown,
                t.camera - t.shown, x.ownRate, x.load, static_cast<int>(x.stills), x.recording);
    std::fflush(stdout);
}

uint32_t FileU32(const std::vector<unsigned char>& f, size_t at) {
    return at + 4 <= f.size() ? f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24 : 0;
}

// The recording's size, frames and picture size from its main header; the file is then deleted
// (minutes of 5-megapixel frames at 24 bits are gigabytes on a shared machine).
void ReportRecording(const std::wstring& root, double seconds) {
    std::vector<std::pair<std::wstring, ULONGLONG>> found;
    FindFiles(root, L".avi", found);
    Check(found.size() == 1, "the recording made exactly one AVI file");
    const auto& [path, bytes] = found[0];
    std::vector<unsigned char> head(256, 0);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) Refused("CreateFileW of the recording", static_cast<long>(GetLastError()));
    DWORD got = 0;
    const BOOL read = ReadFile(h, head.data(), static_cast<DWORD>(head.size()), &got, nullptr);
    CloseHandle(h);
    if (!read) Refused("ReadFile of the recording", static_cast<long>(GetLastError()));
    const uint32_t frames = FileU32(head, 48), width = FileU32(head, 64), height = FileU32(head, 68);
    std::printf("recording: %.1f MB, %u frames of %u x %u in its header (%.1f fps over %.0f s); file deleted\n",
                static_cast<double>(bytes) / 1e6, frames, width, height, frames / seconds,
                seconds);
    Check(frames > 0, "the recording holds frames");
    DeleteFileW(path.c_str());
}

// The text of a message box: its longest child text (the static beside the icon).
std::wstring BoxText(HWND box) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::wstring t = WindowText(child);
        if (t.size() > text.size()) text = std::move(t);
    }
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L' ';
    return text;
}

bool IsMessageBox(HWND h) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    return IsWindowVisible(h) && wcscmp(cls, L"#32770") == 0 && GetDlgItem(h, IDOK) != nullptr;
}

// One minute's figures against the first minute's private bytes; returns the deviation.
double Deviation(const soak::ProcessFigures& f, double baseline) { return (f.privateMb - baseline) / baseline; }

class SoakRun {
public:
    SoakRun(int minutes, const std::wstring& root)
        : minutes_(minutes), root_(root),
          program_(BinDir() + L"\\Dravion.exe", L"",
                   {L"DRAVION_USER_FOLDERS=" + root, std::wstring(L"DRAVION_SIMULATE=") + kCameraType}) {}

    int Run() {
        Check(program_.Started(), "Dravion.exe started");
        main_ = program_.WaitForWindow(L"Dravion Version ", kStartMs);
        Check(main_ != nullptr, "the main dialog appeared");
        bar_ = soak::StatusBarOf(main_);
        Check(bar_ != nullptr, "the main dialog has a status bar");
        WaitForLive();
        known_ = TopLevelWindowsOf(program_.ProcessId());
        soak::ProcessProbe probe(program_.ProcessId());
        PrintLegend(minutes_);
        Loop(probe);
        return Finish();
    }

private:
    void WaitForLive() {
        for (DWORD waited = 0; waited < kStartMs; waited += 250, Sleep(250))
            if (soak::RateOf(StatusPaneText(bar_, kPaneDisplayRate)) > 0) return;
        Failed("the live picture did not start (display rate pane stayed at zero)");
    }

    void Loop(const soak::ProcessProbe& probe) {
        const ULONGLONG start = GetTickCount64();
        const double end = 60.0 * minutes_;
        const double recordingStop = std::min(kRecordingStartSeconds + kRecordingSeconds, end - 10);
        double nextStill = 0;
        int minute = 1;
        FrameCounters from = ReadCounters(main_, 0);
        for (double t = 0; t < end; t = Seconds(start)) {
            Sleep(1000);
            Check(IsWindow(main_) != 0, "the program's main dialog is still there");
            const double now = Seconds(start);
            CloseMessages(now);
            if (now >= nextStill) nextStill = SaveStill(now);
            Record(now, recordingStop);
            if (now < 60.0 * minute) continue;
            const FrameCounters to = ReadCounters(main_, Seconds(start));
            if (minute == 1) CheckAdjustmentsInEffect();
            MinuteRow(minute++, probe.Read(), FrameTally::Between(from, to));
            from = to;
        }
    }

    // The seeded words as the program's record holds them after the camera start: a run whose
    // adjustments are not in effect measures nothing it claims to, and ends here.
    void CheckAdjustmentsInEffect() {
        int wrong = 0;
        std::printf("record at minute 1:");
        for (const soak::SeededWord& w : soak::SeededWords()) {
            const int value = static_cast<int>(ReadFigure(main_, w.figure));
            std::printf(" %ls %d", w.label, value);
            if (value != w.value) {
                std::printf(" (seeded %d)", w.value);
                ++wrong;
            }
        }
        std::printf("\n");
        std::fflush(stdout);
        if (wrong) Failed("the seeded picture adjustments are in effect in the program's record at minute 1");
    }

    // A message box of the program (a failed save, ...) would hold its window: each new one is
    // printed, counted and closed with OK.
    void CloseMessages(double now) {
        for (HWND h : TopLevelWindowsOf(program_.ProcessId())) {
            if (h == main_ || std::find(known_.begin(), known_.end(), h) != known_.end() || !IsMessageBox(h)) continue;
            ++messages_;
            std::printf("     at %.0f s the program showed \"%ls\"; closed with OK\n", now, BoxText(h).c_str());
            std::fflush(stdout);
            PostMessageW(h, WM_COMMAND, IDOK, 0);
        }
    }

    // Posts the save when the previous still is on disk; else tries again a second later, and
    // a still not there after the grace time ends the run.
    double SaveStill(double now) {
        if (CountStills(root_) + messages_ < stillsPosted_) {
            if (now - lastStillPost_ > kStillGraceSeconds) Failed("a still was saved within 20 s of its command");
            return now + 1;
        }
        Post(main_, WM_APP_SAVE_STILL, "PostMessage of the still save");
        ++stillsPosted_;
        lastStillPost_ = now;
        return now + kStillEverySeconds;
    }

    void Record(double now, double stop) {
        if (recording_ == 0 && now >= kRecordingStartSeconds) {
            Post(main_, WM_APP_TOGGLE_RECORDING, "PostMessage of the recording start");
            recording_ = 1;
            recordingFrom_ = now;
        } else if (recording_ == 1 && now >= stop) {
            Post(main_, WM_APP_TOGGLE_RECORDING, "PostMessage of the recording stop");
            recording_ = 2;
            recordingFor_ = now - recordingFrom_;
        }
    }

    void MinuteRow(int minute, const soak::ProcessFigures& f, const FrameTally& tally) {
        if (minute == 1) baseline_ = f.privateMb;
        const MinuteExtras extras{soak::RateOf(StatusPaneText(bar_, kPaneCameraRate)), host::LoadAverage(),
                                  CountStills(root_), recording_ == 1 ? "on" : ""};
        PrintRow(minute, f, tally, extras);
        if (extras.load >= 0) {
            loadSum_ += extras.load;
            loadMax_ = std::max(loadMax_, extras.load);
            ++loads_;
        }
        totalCamera_ += tally.camera;
        totalShown_ += tally.shown;
        if (minute == 1) return;
        const double d = Deviation(f, baseline_);
        maxUp_ = std::max(maxUp_, d);
        maxDown_ = std::min(maxDown_, d);
    }

    int Finish() {
        Sleep(3000);  // the last still reaches the disk
        const size_t stills = CountStills(root_);
        const DWORD exitCode = program_.Close(main_, 120000);
        const bool clean = exitCode == 0;
        const bool flat = maxUp_ <= kMemoryBand && -maxDown_ <= kMemoryBand;
        std::printf("stills: %d picture files for %d commands; %d message boxes closed\n", static_cast<int>(stills),
                    static_cast<int>(stillsPosted_), static_cast<int>(messages_));
        ReportRecording(root_, recordingFor_);
        std::printf("camera: type %ls at %d x %d, colour %d (the settings file after the run)\n", kCameraType,
                    IniInt(L"Camera1", L"Size.EH"), IniInt(L"Camera1", L"Size.EV"), IniInt(L"Camera1", L"Color"));
        std::printf("frames: %.0f from the camera, %.0f shown (%.3f of the camera's), %.0f dropped (%.1f %%), from the "
                    "window's counters\n",
                    totalCamera_, totalShown_, totalCamera_ > 0 ? totalShown_ / totalCamera_ : 0.0,
                    totalCamera_ - totalShown_,
                    totalCamera_ > 0 ? 100.0 * (totalCamera_ - totalShown_) / totalCamera_ : 0.0);
        std::printf("memory: private bytes after minute 1 %.1f MB; later minutes %+.1f %% .. %+.1f %%: %s\n", baseline_,
                    100.0 * maxDown_, 100.0 * maxUp_,
                    flat ? "stayed within 5 % of the first minute's value" : "NOT within 5 % of the first minute's value");
        if (loads_) std::printf("host load: %.1f on average over the minutes, at most %.1f\n", loadSum_ / loads_, loadMax_);
        std::printf("exit: %s (exit code %lu)\n", clean ? "clean" : "NOT clean", static_cast<unsigned long>(exitCode));
        Check(stills + messages_ >= stillsPosted_, "every still command saved a still or said why not");
        return flat && clean ? 0 : 1;
    }

    int IniInt(const wchar_t* section, const wchar_t* key) const {
        return static_cast<int>(GetPrivateProfileIntW(section, key, -1, IniPath(root_).c_str()));
    }

    int minutes_;
    std::wstring root_;
    LaunchedProgram program_;
    HWND main_ = nullptr;
    HWND bar_ = nullptr;
    size_t stillsPosted_ = 0;
    double lastStillPost_ = 0;
    int recording_ = 0;  // 0 not yet, 1 on, 2 done
    double recordingFrom_ = 0, recordingFor_ = 0;
    double baseline_ = 0;
    double maxUp_ = 0, maxDown_ = 0;
    double totalCamera_ = 0, totalShown_ = 0;
    double loadSum_ = 0, loadMax_ = 0;
    int loads_ = 0;
    std::vector<HWND> known_;  // the program's top-level windows once live
    size_t messages_ = 0;
};

}  // namespace

int RunSoak(int minutes) {
    Check(minutes >= 2, "a soak of at least 2 minutes (the first is the memory baseline)");
    const std::wstring root = MakeScratchDir(L"soak");
    SeedSettings(root);
    const soak::ScopedModelSeed seed(_wtoi(kCameraType));
    SoakRun run(minutes, root);
    return run.Run();
}

}  // namespace bench
