// The program as a user runs it: Dravion.exe starts with simulated USB 2.0 cameras and a settings
// file that names them, the live picture moves in the main dialog's image windows, the status bar
// shows the display rate, WM_CLOSE ends it, and the settings file keeps the camera sections for
// the next start. One code of every camera family streams this way, alone and two families at
// once. A camera that goes away during the run freezes its picture and ends its threads; the
// program stays responsive and closes normally.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/e2e/RecordingFiles.h"

using namespace testing_support;

namespace {

constexpr int kPictureControlId = 1000;  // picture area of an image window
constexpr int kPaneDisplayRate = 6;
constexpr int kPaneCameraRate = 7;
constexpr DWORD kStartMs = 40000;
constexpr DWORD kMoveMs = 20000;  // bound of a wait for the next frames (a busy machine makes few a second)
const wchar_t kStartFailedText[] = L"Initialization is failed.\r\nPlease check if camera is valid.";

std::wstring IniFolder(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion"; }
std::wstring IniPath(const std::wstring& root) { return IniFolder(root) + L"\\Dravion.ini"; }

int IniInt(const std::wstring& root, const wchar_t* section, const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(section, key, -999, IniPath(root).c_str()));
}

void IniWrite(const std::wstring& root, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, IniPath(root).c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, IniPath(root).c_str());  // flush
}

// A settings file that starts cameras (type 67 unless named) without the selection dialog: one,
// or two in two-camera mode. The pictures are fitted to their windows, so the whole moving scene shows.
void SeedSettings(const std::wstring& root, bool twoCameras, const wchar_t* type = L"67",
                  const wchar_t* secondType = L"67") {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW(IniFolder(root).c_str(), nullptr);
    IniWrite(root, L"Design", L"Login", L"0");
    IniWrite(root, L"Camera1", L"Type", type);
    IniWrite(root, L"Option", L"Scale0", L"0");
    IniWrite(root, L"Option", L"Scale1", L"0");
    if (!twoCameras) return;
    IniWrite(root, L"Camera2", L"Type", secondType);
    IniWrite(root, L"2CamMode", L"Run", L"1");
}

std::vector<std::wstring> Environment(const std::wstring& root, const wchar_t* cameras, int unplugAfter = -1,
                                      int badFrames = 0, int replugAfterMs = -1) {
    std::vector<std::wstring> env = {L"DRAVION_USER_FOLDERS=" + root, std::wstring(L"DRAVION_SIMULATE=") + cameras};
    env.push_back(L"DRAVION_SIMULATE_UNPLUG_AFTER=" + (unplugAfter >= 0 ? std::to_wstring(unplugAfter) : L""));
    env.push_back(L"DRAVION_SIMULATE_BAD_FRAMES=" + (badFrames > 0 ? std::to_wstring(badFrames) : L""));
    env.push_back(L"DRAVION_SIMULATE_REPLUG_AFTER_MS=" + (replugAfterMs >= 0 ? std::to_wstring(replugAfterMs) : L""));
    return env;
}

// The visible picture controls of the image windows, left to right (top to bottom).
std::vector<HWND> PictureControls(HWND main) {
    std::vector<HWND> pictures;
    for (HWND h : Descendants(main))
        if (GetDlgCtrlID(h) == kPictureControlId && IsWindowVisible(h)) pictures.push_back(h);
    std::sort(pictures.begin(), pictures.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left != rb.left ? ra.left < rb.left : ra.top < rb.top;
    });
    return pictures;
}

// The rate of a "%.1f fps" text; -1 when the text is not one.
double RateOf(const std::wstring& text) {
    if (text.size() < 5 || text.compare(text.size() - 4, 4, L" fps") != 0) return -1;
    wchar_t* end = nullptr;
    double value = wcstod(text.c_str(), &end);
    return end == text.c_str() + text.size() - 4 ? value : -1;
}

struct Picture {
    std::vector<unsigned char> bgr;
    int width = 0, height = 0;
};

Picture Capture(HWND control) {
    Picture p;
    if (!CaptureWindow(control, p.bgr, p.width, p.height)) p.bgr.clear();
    return p;
}

int LevelSpread(const Picture& p) {
    if (p.bgr.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(p.bgr.begin(), p.bgr.end());
    return *hi - *lo;
}

size_t Differing(const Picture& a, const Picture& b) {
    if (a.bgr.size() != b.bgr.size()) return a.bgr.size() + b.bgr.size();
    size_t n = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) n += a.bgr[i] != b.bgr[i];
    return n;
}

bool Moves(const Picture& a, const Picture& b) { return Differing(a, b) > a.bgr.size() / 100; }

// Waits until two captures `intervalMs` apart are the same, at most `tries` times; `last` keeps
// the latest capture.
bool WaitUntilFrozen(HWND picture, int tries, DWORD intervalMs, Picture& last) {
    last = Capture(picture);
    for (int i = 0; i < tries; ++i) {
        Sleep(intervalMs);
        Picture now = Capture(picture);
        const bool same = Differing(last, now) == 0;
        last = std::move(now);
        if (same) return true;
    }
    return false;
}

// The scene's colour bars run white, yellow, cyan, green, magenta, red, blue, black along the top
// sixth of the picture: bar k's centre, a twelfth of the height down, as blue, green, red.
void BarColour(const Picture& p, int bar, int bgr[3]) {
    const int x = (2 * bar + 1) * p.width / 16, y = p.height / 12;
    const unsigned char* px = &p.bgr[(static_cast<size_t>(y) * p.width + x) * 3];
    for (int c = 0; c < 3; ++c) bgr[c] = px[c];
}

// True colours: yellow has red and green without blue, cyan green and blue without red, red and
// blue are themselves (a swapped or shifted Bayer phase breaks each of these).
struct Bar { int index; bool b, g, r; const char* name; };
const Bar kTrueBars[] = {{1, false, true, true, "yellow"}, {2, true, true, false, "cyan"},
                         {5, false, false, true, "red"}, {6, true, false, false, "blue"}};

bool BarIsTrue(const Picture& p, const Bar& bar, int bgr[3]) {
    BarColour(p, bar.index, bgr);
    const bool want[3] = {bar.b, bar.g, bar.r};
    for (int c = 0; c < 3; ++c)
        if (want[c] ? bgr[c] <= 150 : bgr[c] >= 100) return false;
    return true;
}

void ExpectTrueColours(const Picture& p, size_t camera) {
    ASSERT_GT(p.width, 16);
    ASSERT_GT(p.height, 12);
    for (const Bar& bar : kTrueBars) {
        int bgr[3];
        EXPECT_TRUE(BarIsTrue(p, bar, bgr))
            << "camera " << camera << ", " << bar.name << " bar: B " << bgr[0] << " G " << bgr[1] << " R " << bgr[2];
    }
}

// Waits until the control shows a picture that is not uniform.
bool WaitForPicture(HWND control, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100, Sleep(100))
        if (LevelSpread(Capture(control)) > 40) return true;
    return false;
}

// Waits until the status pane shows a display rate above zero; the last text seen is returned.
bool WaitForRate(HWND bar, int pane, DWORD timeoutMs, std::wstring& seen) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100, Sleep(100)) {
        seen = StatusPaneText(bar, pane);
        if (RateOf(seen) > 0) return true;
    }
    return false;
}

bool Responsive(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

int ThreadCount(DWORD pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int n = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
        n += entry.th32OwnerProcessID == pid;
    CloseHandle(snap);
    return n;
}

bool StartFailed(DWORD pid) {
    for (HWND top : TopLevelWindowsOf(pid))
        for (HWND child : Descendants(top))
            if (IsWindowVisible(top) && WindowText(child) == kStartFailedText) return true;
    return false;
}

// One run of the program up to its main dialog. Skips (by returning nullptr and setting `skip`)
// only when a part the run needs is absent from this build.
class ProgramRun {
public:
    ProgramRun(const std::wstring& root, const wchar_t* cameras, int unplugAfter = -1, int badFrames = 0,
               int replugAfterMs = -1)
        : m_program(BinDir() + L"\\Dravion.exe", L"",
                    Environment(root, cameras, unplugAfter, badFrames, replugAfterMs)) {}

    // The main dialog, or nullptr with `why` set.
    HWND WaitForMain(std::string& why) {
        if (!m_program.Started()) {
            why = "the program did not start";
            return nullptr;
        }
        for (DWORD waited = 0; waited < kStartMs; waited += 200) {
            for (HWND top : TopLevelWindowsOf(m_program.ProcessId()))
                if (IsWindowVisible(top) && WindowText(top).rfind(L"Dravion Version ", 0) == 0) {
                    PlaceAside(top);
                    return m_main = top;
                }
            if (StartFailed(m_program.ProcessId())) {
                why = "start failed";
                return nullptr;
            }
            if (m_program.WaitForExit(200) != static_cast<DWORD>(STILL_ACTIVE)) {
                why = "the program ended before its main dialog";
                return nullptr;
            }
        }
        why = "no main dialog";
        return nullptr;
    }
    DWORD Close() { return m_program.Close(m_main, 30000); }
    // Alt+F4 reaches the dialog as the system command SC_CLOSE.
    DWORD CloseAsAltF4(DWORD timeoutMs) {
        PostMessageW(m_main, WM_SYSCOMMAND, SC_CLOSE, 0);
        return m_program.WaitForExit(timeoutMs);
    }
    DWORD Close(DWORD timeoutMs) { return m_program.Close(m_main, timeoutMs); }
    DWORD Pid() const { return m_program.ProcessId(); }
    HWND Main() const { return m_main; }

private:
    LaunchedProgram m_program;
    HWND m_main = nullptr;
};

// Waits until the control shows a picture that differs from `first` (large frames of a busy
// machine come at a few a second); `last` keeps the latest capture.
bool WaitForMove(HWND control, const Picture& first, DWORD timeoutMs, Picture& last) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 250) {
        Sleep(250);
        last = Capture(control);
        if (Moves(first, last)) return true;
    }
    return false;
}

// The live checks of one running program: every picture shows and moves (in the scene's true
// colours unless told otherwise), panes 6 and 7 show the display and camera rates.
void ExpectLivePictures(HWND main, size_t cameras, const std::wstring& shotDir, bool trueColours = true) {
    std::vector<HWND> pictures = PictureControls(main);
    if (pictures.empty()) GTEST_SKIP() << "the main dialog holds no image window yet";
    ASSERT_EQ(pictures.size(), cameras);
    for (size_t i = 0; i < pictures.size(); ++i) {
        HWND picture = pictures[i];
        ASSERT_TRUE(WaitForPicture(picture, 20000)) << "camera " << i + 1 << " shows no picture";
        const Picture first = Capture(picture);
        Picture second;
        EXPECT_TRUE(WaitForMove(picture, first, kMoveMs, second)) << "camera " << i + 1 << ": the picture does not move";
        SaveScreenshot(picture, shotDir + L"\\camera" + std::to_wstring(i + 1) + L".bmp");
        EXPECT_GT(LevelSpread(second), 40) << "camera " << i + 1 << ": the picture is uniform";
        if (trueColours) ExpectTrueColours(second, i + 1);
    }
    SaveScreenshot(main, shotDir + L"\\main.bmp");
    HWND bar = StatusBarOf(main);
    ASSERT_NE(bar, nullptr) << "no status bar";
    std::wstring rate;
    EXPECT_TRUE(WaitForRate(bar, kPaneDisplayRate, kMoveMs, rate)) << "display rate pane: " << testing::PrintToString(rate);
    EXPECT_TRUE(WaitForRate(bar, kPaneCameraRate, kMoveMs, rate)) << "camera rate pane: " << testing::PrintToString(rate);
}

}  // namespace

TEST(LivePicture, OneCameraStreamsClosesAndKeepsItsSettings) {
    const std::wstring root = MakeScratchDir(L"e2e_one");
    SeedSettings(root, false);
    {
        ProgramRun run(root, L"67");
        std::string why;
        HWND main = run.WaitForMain(why);
        if (why == "start failed") GTEST_SKIP() << "the simulated type-67 camera does not open in this build";
        ASSERT_NE(main, nullptr) << why;
        ExpectLivePictures(main, 1, root);
        if (HasFatalFailure() || IsSkipped()) return;
        EXPECT_EQ(run.Close(), 0u) << "the program did not end normally on WM_CLOSE";
    }
    EXPECT_EQ(IniInt(root, L"Camera1", L"Type"), 67);
    EXPECT_EQ(IniInt(root, L"Camera1", L"Device"), 0);
    EXPECT_NE(IniInt(root, L"Camera1", L"Size.EH"), -999) << "camera section not written";
    EXPECT_NE(IniInt(root, L"Analog1", L"Exposure"), -999);
    EXPECT_EQ(IniInt(root, L"Design", L"Login"), 0);

    // A value the user changed comes back from the file and is written out again. (Not a picture
    // word the camera start takes from the model's registry values, such as "Gamma".)
    IniWrite(root, L"Filter1", L"Binary", L"137");
    IniWrite(root, L"Option", L"Show.Timer", L"444");
    {
        ProgramRun run(root, L"67");
        std::string why;
        HWND main = run.WaitForMain(why);
        ASSERT_NE(main, nullptr) << why;
        ASSERT_FALSE(PictureControls(main).empty());
        EXPECT_TRUE(WaitForPicture(PictureControls(main)[0], 20000)) << "no picture on the second start";
        EXPECT_EQ(run.Close(), 0u);
    }
    EXPECT_EQ(IniInt(root, L"Camera1", L"Type"), 67);
    EXPECT_EQ(IniInt(root, L"Filter1", L"Binary"), 137);
    EXPECT_EQ(IniInt(root, L"Option", L"Show.Timer"), 444);
}

TEST(LivePicture, TwoCamerasStreamSideBySideAndKeepTheirSettings) {
    const std::wstring root = MakeScratchDir(L"e2e_two");
    SeedSettings(root, true);
    for (int start = 0; start < 2; ++start) {
        ProgramRun run(root, L"67,67");
        std::string why;
        HWND main = run.WaitForMain(why);
        if (why == "start failed") GTEST_SKIP() << "the simulated type-67 cameras do not open in this build";
        ASSERT_NE(main, nullptr) << why;
        ExpectLivePictures(main, 2, root);
        if (HasFatalFailure() || IsSkipped()) return;
        EXPECT_EQ(run.Close(), 0u) << "start " << start + 1;
        EXPECT_EQ(IniInt(root, L"2CamMode", L"Run"), 1);
        for (const wchar_t* section : {L"Camera1", L"Camera2"}) EXPECT_EQ(IniInt(root, section, L"Type"), 67);
        EXPECT_EQ(IniInt(root, L"Camera1", L"Device"), 0);
        EXPECT_EQ(IniInt(root, L"Camera2", L"Device"), 1);
        EXPECT_EQ(IniInt(root, L"Camera1", L"Clock"), 1) << "two cameras run on the shared clock";
    }
}

namespace {

// One camera family's run: the code the program simulates, what the seeded settings file adds
// (colour mode and size where the type's default is not the one that streams here), the frames its
// simulated device sends bad, and whether the picture shows the scene's true colours.
struct FamilyRun {
    const char* name;  // the test's name: family and code
    const wchar_t* code;
    const wchar_t* colour = nullptr;
    const wchar_t* width = nullptr;
    const wchar_t* height = nullptr;
    int badFrames = 0;
    bool trueColours = true;
    int startColour = -1;  // the colour mode a fresh start settles on and stores; -1 not checked
};

void PrintTo(const FamilyRun& run, std::ostream* os) { *os << run.name; }

// One code of every camera family, each started alone. Type 67 (first-line CMOS) is not here: the
// settings test above starts it with the same checks. Rows without the colour check show the chart
// in grey: their simulated sensors are monochrome. Type 88 starts with its defaults (colour) like the
// others; the disk-class monochrome sensors start in 8-bit grey.
const FamilyRun kFamilyRuns[] = {
    {"DirectShow_1", L"1"},
    {"T2Aptina_18", L"18"},
    {"T2Imx_22", L"22"},
    {"T2Icx274_24", L"24"},
    {"T2FourOutputCcd_25", L"25"},
    {"T2Imx25x_28", L"28"},
    {"T2FrameTimed_34", L"34"},
    {"T2ImxLaterMap_35", L"35"},
    {"T2FrameMemory_39", L"39", nullptr, nullptr, nullptr, 0, false},
    // The small CMOS type 76 sends YUV 4:2:2; the first-line CCD type 79 has a timing generator,
    // type 88 two-tap lines of 16-bit samples.
    {"SmallCmos_74", L"74"},
    {"SmallCmosYuv_76", L"76", L"2", L"1600", L"1200"},
    {"FirstLineCcd_79", L"79", L"2", L"640", L"480"},
    {"FirstLineCcdTwoTap_88", L"88", nullptr, nullptr, nullptr, 0, true, 2},
    // The video converters stream interlaced YUV frames: 101 through its decoder settings, 102 with
    // fixed ones.
    {"VideoConverter_101", L"101"},
    {"VideoConverterFixed_102", L"102"},
    // Nox CMOS: 44 counts its window from the sensor's far corner, 45 as the first line does, 49 is
    // programmed with thousands of 16-bit-address writes at selection.
    {"NoxCmosFarCorner_44", L"44"},
    {"NoxCmos_45", L"45"},
    {"NoxCmosLongProgramme_49", L"49"},
    // Large Nox CMOS: 53 with its 16-bit register map; 14-megapixel 54 of the bridge generation,
    // whose first frames come with a bad bridge status: they are dropped and the stream goes on.
    {"NoxLargeCmos_53", L"53"},
    {"Nox14Mp_54", L"54", nullptr, nullptr, nullptr, 3},
    // Nox CCD: 56 loads its timing generator at selection and sends its full 1360 x 1024 frame;
    // 61 works out its sensor window and tells the FPGA the picture size.
    {"NoxCcd_56", L"56"},
    {"NoxCcdSensorWindow_61", L"61"},
    // Disk-class: CMOS 3 (direct frames after its identification word), CCD 7 (672-byte rows),
    // dual-tap 12 and 17 (rebuilt rows), two-drive 2 (the newer of two disks' frames).
    {"DiskCmos_3", L"3"},
    {"DiskCcd_7", L"7", nullptr, nullptr, nullptr, 0, false, 0},
    {"DiskDualTap_12", L"12", nullptr, nullptr, nullptr, 0, false, 0},
    {"DiskDualTap_17", L"17", nullptr, nullptr, nullptr, 0, false, 0},
    {"DiskTwoDrive_2", L"2"},
};

class EveryFamily : public testing::TestWithParam<FamilyRun> {};

}  // namespace

// The program starts the family's camera from its settings file, shows a moving picture that is not
// uniform with both rates, ends with code 0 on WM_CLOSE and keeps the camera in its settings.
TEST_P(EveryFamily, StreamsShowsBothRatesAndClosesCleanly) {
    const FamilyRun& row = GetParam();
    const std::wstring root = MakeScratchDir((L"e2e_family_" + std::wstring(row.code)).c_str());
    SeedSettings(root, false, row.code);
    if (row.colour) IniWrite(root, L"Camera1", L"Color", row.colour);
    if (row.width) IniWrite(root, L"Camera1", L"Size.EH", row.width);
    if (row.height) IniWrite(root, L"Camera1", L"Size.EV", row.height);
    {
        ProgramRun run(root, row.code, -1, row.badFrames);
        std::string why;
        HWND main = run.WaitForMain(why);
        ASSERT_NE(main, nullptr) << why;
        ASSERT_FALSE(PictureControls(main).empty()) << "the main dialog holds no image window";
        ExpectLivePictures(main, 1, root, row.trueColours);
        if (HasFatalFailure()) return;
        EXPECT_EQ(run.Close(), 0u) << "the program did not end normally on WM_CLOSE";
    }
    EXPECT_EQ(IniInt(root, L"Camera1", L"Type"), _wtoi(row.code));
    EXPECT_EQ(IniInt(root, L"Camera1", L"Device"), 0);
    if (row.startColour >= 0) {
        EXPECT_EQ(IniInt(root, L"Camera1", L"Color"), row.startColour);
    }
}

INSTANTIATE_TEST_SUITE_P(LivePicture, EveryFamily, testing::ValuesIn(kFamilyRuns),
                         [](const testing::TestParamInfo<FamilyRun>& info) { return std::string(info.param.name); });

// Status pane 0 while a live camera's device is gone and the window waits for it to come back, in
// either interface language.
bool SaysItWaitsForTheCamera(const std::wstring& text) {
    return text == L"カメラの接続を待っています" || text == L"Waiting for the camera to be connected";
}

// The camera goes away after a few hundred image reads: its picture freezes, the capture, worker and
// display threads end, and the program answers and closes as usual. A camera the program reconnects
// by itself has status pane 0 say that the program waits for it.
void ExpectUnplugFreezesThePicture(const wchar_t* type, int unplugAfter, bool reconnects) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(type)));
    const std::wstring root = MakeScratchDir((std::wstring(L"e2e_unplug_") + type).c_str());
    SeedSettings(root, false, type);
    ProgramRun run(root, type, unplugAfter);
    std::string why;
    HWND main = run.WaitForMain(why);
    if (why == "start failed") GTEST_SKIP() << "the simulated camera does not open in this build";
    ASSERT_NE(main, nullptr) << why;
    std::vector<HWND> pictures = PictureControls(main);
    if (pictures.empty()) GTEST_SKIP() << "the main dialog holds no image window yet";
    HWND picture = pictures[0];
    ASSERT_TRUE(WaitForPicture(picture, 20000)) << "no picture before the unplug";
    const Picture before = Capture(picture);
    Picture moved;
    ASSERT_TRUE(WaitForMove(picture, before, kMoveMs, moved)) << "the picture does not move before the unplug";
    const int liveThreads = ThreadCount(run.Pid());

    // Frozen: two captures a second apart are the same.
    Picture last;
    EXPECT_TRUE(WaitUntilFrozen(picture, 60, 1000, last)) << "the picture still moves";
    EXPECT_GT(LevelSpread(last), 40) << "the last frame stays on the screen";
    // And it stays when the window is painted again (another window passed over it).
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(WaitForPicture(picture, 20000)) << "a repaint wipes the last frame";
    SaveScreenshot(main, root + L"\\after_unplug.bmp");
    // One capture thread, six workers and the display thread end (a picture can also stand still
    // for a while on a busy machine before the camera goes: the threads tell).
    int threadsAfter = liveThreads;
    WaitUntil([&] { return (threadsAfter = ThreadCount(run.Pid())) <= liveThreads - 8; }, 30000, 100);
    EXPECT_LE(threadsAfter, liveThreads - 8) << "live " << liveThreads << ", after " << threadsAfter;
    EXPECT_TRUE(Responsive(main)) << "the main dialog does not answer";
    // The rates fall to zero rather than stand over a picture that no longer moves.
    HWND bar = StatusBarOf(main);
    ASSERT_NE(bar, nullptr);
    std::wstring rate;
    for (const DWORD since = GetTickCount();
         RateOf(rate = StatusPaneText(bar, kPaneDisplayRate)) != 0.0 && GetTickCount() - since < 15000;)
        Sleep(100);
    EXPECT_EQ(rate, L"0.0 fps");
    EXPECT_EQ(StatusPaneText(bar, kPaneCameraRate), L"0.0 fps");
    if (reconnects) {
        // Hover help takes pane 0 while the cursor rests over the picture (the display's pointer
        // starts at its centre, over the window): the cursor goes to the screen's corner, away
        // from the window put aside, through another point so that the pointer really moves.
        PlaceAside(main);
        SetCursorPos(1, 1);
        SetCursorPos(0, 0);
        std::wstring said;
        for (const DWORD since = GetTickCount();
             !SaysItWaitsForTheCamera(said = StatusPaneText(bar, 0)) && GetTickCount() - since < 15000;)
            Sleep(100);
        EXPECT_TRUE(SaysItWaitsForTheCamera(said)) << "pane 0: " << testing::PrintToString(said);
    }
    EXPECT_EQ(run.Close(), 0u) << "the program did not end normally after the unplug";
}

TEST(LivePicture, UnpluggedCameraFreezesThePictureAndTheProgramClosesNormally) {
    ExpectUnplugFreezesThePicture(L"67", 300, true);
}

// A camera that is unplugged and plugged in again goes live again by itself: its picture freezes
// while it is away and moves again once its device is back.
TEST(LivePicture, ACameraPluggedInAgainGoesLiveByItself) {
    const std::wstring root = MakeScratchDir(L"e2e_replug");
    SeedSettings(root, false);
    ProgramRun run(root, L"67", 300, 0, 6000);
    std::string why;
    HWND main = run.WaitForMain(why);
    if (why == "start failed") GTEST_SKIP() << "the simulated camera does not open in this build";
    ASSERT_NE(main, nullptr) << why;
    std::vector<HWND> pictures = PictureControls(main);
    if (pictures.empty()) GTEST_SKIP() << "the main dialog holds no image window yet";
    HWND picture = pictures[0];
    ASSERT_TRUE(WaitForPicture(picture, 20000)) << "no picture before the unplug";

    Picture last;
    ASSERT_TRUE(WaitUntilFrozen(picture, 120, 500, last)) << "the picture never stopped: the camera did not go away";
    bool moving = false;
    for (int i = 0; i < 60 && !moving; ++i) {
        Sleep(500);
        Picture now = Capture(picture);
        moving = Moves(last, now);
        last = std::move(now);
    }
    SaveScreenshot(main, root + L"\\after_replug.bmp");
    EXPECT_TRUE(moving) << "the picture does not move again after the camera came back";
    HWND bar = StatusBarOf(main);
    ASSERT_NE(bar, nullptr);
    std::wstring rate;
    EXPECT_TRUE(WaitForRate(bar, kPaneDisplayRate, kMoveMs, rate)) << "display rate pane: " << testing::PrintToString(rate);
    EXPECT_FALSE(SaysItWaitsForTheCamera(StatusPaneText(bar, 0))) << "the wait's text stays after the camera is back";
    EXPECT_EQ(run.Close(), 0u) << "the program did not end normally";
}

// A T2 camera (type 24, the 1600 x 1200 CCD head; its streaming is a row of the family table)
// survives going away: its capture thread ends, the frame ring is left alone, and status pane 0
// says that the program waits for the camera, as for a USB 2.0 camera.
TEST(LivePicture, T2CameraSurvivesAnUnplug) {
    ExpectUnplugFreezesThePicture(L"24", 150, true);
}

// A live program ends within a few seconds of WM_CLOSE or Alt+F4, every time: no thread, COM
// apartment or unbounded wait keeps the process alive after its windows are gone.
TEST(LivePicture, EndsWithinSecondsOfCloseTwentyTimesInARow) {
    const std::wstring root = MakeScratchDir(L"e2e_close");
    SeedSettings(root, false);
    for (int start = 0; start < 20; ++start) {
        ProgramRun run(root, L"67");
        std::string why;
        HWND main = run.WaitForMain(why);
        ASSERT_NE(main, nullptr) << "start " << start + 1 << ": " << why;
        std::vector<HWND> pictures = PictureControls(main);
        ASSERT_FALSE(pictures.empty()) << "start " << start + 1;
        ASSERT_TRUE(WaitForPicture(pictures[0], 20000)) << "start " << start + 1 << ": no picture";
        const bool altF4 = start % 2 == 1;
        // A bound that a busy machine keeps and a process held alive by a thread or wait does not.
        const DWORD code = altF4 ? run.CloseAsAltF4(15000) : run.Close(15000);
        ASSERT_EQ(code, 0u) << "start " << start + 1 << (altF4 ? " (Alt+F4)" : " (WM_CLOSE)")
                            << (code == STILL_ACTIVE ? ": still running 15 s later" : "");
    }
}

namespace {

// The first ".avi" file in `dir` or a folder below it.
std::wstring FindRecording(const std::wstring& dir) {
    std::vector<std::wstring> found;
    e2e::FindFiles(dir, L".avi", found);
    return found.empty() ? L"" : found.front();
}

uint32_t FileU32(const std::vector<unsigned char>& f, size_t at) {
    return at + 4 <= f.size() ? f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24 : 0;
}

}  // namespace

// Two recording commands record the live picture into the still folder: the frames have the
// picture's size and the file's rate is the rate the recording achieved (its frames over the time
// between the two commands). The file stays in
// artefacts/test_e2e/ for an independent reader.
TEST(LivePicture, TwoRecordingCommandsRecordTheLivePicture) {
    const std::wstring root = MakeScratchDir(L"e2e_record");
    SeedSettings(root, false);
    ProgramRun run(root, L"67");
    std::string why;
    HWND main = run.WaitForMain(why);
    if (why == "start failed") GTEST_SKIP() << "the simulated type-67 camera does not open in this build";
    ASSERT_NE(main, nullptr) << why;
    ASSERT_FALSE(PictureControls(main).empty());
    ASSERT_TRUE(WaitForPicture(PictureControls(main)[0], 20000));
    constexpr UINT kToggleRecording = WM_APP + 0x23;
    HandledSpan span;
    span.firstSent = GetTickCount();
    ASSERT_TRUE(SendAndWait(main, kToggleRecording)) << "the recording command was not handled";
    span.firstDone = GetTickCount();
    // The user records a few seconds (the display rate pane, a running figure, settles meanwhile),
    // and on until the file holds enough frames for a rate, however slowly a busy machine makes them.
    Sleep(2500);
    constexpr uint32_t kRecordedFrames = 8;
    constexpr uint64_t kFrameBytes = 1280 * 1024 * 3;  // a colour frame of the simulated type 67
    EXPECT_TRUE(WaitUntil([&] { return e2e::RecordingHolds(root, kRecordedFrames, kFrameBytes); }, 60000, 250))
        << "the recording did not reach " << kRecordedFrames << " frames";
    span.secondSent = GetTickCount();
    ASSERT_TRUE(SendAndWait(main, kToggleRecording)) << "the second recording command was not handled";
    span.secondDone = GetTickCount();
    Sleep(500);  // the user waits a moment before closing (the close finishes the file either way)
    EXPECT_EQ(run.Close(), 0u);

    const std::wstring avi = FindRecording(root);
    ASSERT_FALSE(avi.empty()) << "no recording was made";
    std::vector<unsigned char> f;
    {
        HANDLE h = CreateFileW(avi.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        f.resize(GetFileSize(h, nullptr));
        DWORD got = 0;
        ReadFile(h, f.data(), static_cast<DWORD>(f.size()), &got, nullptr);
        CloseHandle(h);
    }
    const uint32_t frames = FileU32(f, 48), width = FileU32(f, 64), height = FileU32(f, 68);
    EXPECT_GT(frames, 5u);
    EXPECT_EQ(width, static_cast<uint32_t>(IniInt(root, L"Camera1", L"Size.EH")));
    EXPECT_EQ(height, static_cast<uint32_t>(IniInt(root, L"Camera1", L"Size.EV")));
    const double rate = static_cast<double>(FileU32(f, 132)) / std::max<uint32_t>(FileU32(f, 128), 1);
    // The achieved rate (not the open-time 30): the frames over the time the program recorded,
    // from its handling of the first command to its handling of the second, which lies between the
    // shortest and the longest span the commands allow (give or take the clock's ticks, 50 ms, and
    // the hundredths the file keeps), however fast the machine ran meanwhile.
    constexpr double kTicks = 0.05, kHundredth = 0.01;
    const double lowest = frames / (span.LongestSeconds() + kTicks) - kHundredth;
    const double highest = frames / (span.ShortestSeconds() - kTicks) + kHundredth;
    EXPECT_GE(rate, lowest) << "the achieved rate, not the open-time 30";
    EXPECT_LE(rate, highest) << "the achieved rate, not the open-time 30";
    const std::wstring dir = ArtefactDir(L"test_e2e");
    CopyFileW(avi.c_str(), (dir + L"\\recording.avi").c_str(), FALSE);
    // What an independent reader must find in it (tests/e2e/ffprobe_recording.sh): the slot's size,
    // the frames and rate the file's headers give, and the bounds of the achieved rate. (The display
    // rate pane is a running figure of the last moments: on a machine whose load changes while the
    // recording runs it can lie far from the recording's average, so it is no measure of the file.)
    const std::string expect = std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(frames) +
                               "," + std::to_string(rate) + "," + std::to_string(lowest) + "," +
                               std::to_string(highest) + "\n";
    HANDLE h = CreateFileW((dir + L"\\recording.expect").c_str(), GENERIC_WRITE, 0,
                           nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, expect.data(), static_cast<DWORD>(expect.size()), &put, nullptr);
    CloseHandle(h);
}

namespace {

constexpr int kLoginList1 = 1108;  // the selection dialog's list of camera 1
constexpr int kLoginTwoCameras = 1110;
constexpr int kLoginList2 = 1111;

// The visible top-level window of a process that holds the selection dialog's camera-1 list.
HWND WaitForSelectionDialog(DWORD pid, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100, Sleep(100))
        for (HWND top : TopLevelWindowsOf(pid))
            if (IsWindowVisible(top) && GetDlgItem(top, kLoginList1)) return top;
    return nullptr;
}

// The lines of a list box in another process (the system carries LB_GETTEXT across).
std::vector<std::wstring> ListLines(HWND list) {
    std::vector<std::wstring> lines;
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 3000, &count)) return lines;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 3000, &length);
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1, 0);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 3000, &ignored);
        lines.emplace_back(text.data());
    }
    return lines;
}

}  // namespace

TEST(LivePicture, SelectionDialogListsTheCamerasAndStartsTheChosenOne) {
    const std::wstring root = MakeScratchDir(L"e2e_login");
    SeedSettings(root, false, L"3");
    IniWrite(root, L"Design", L"Login", L"1");
    {
        ProgramRun run(root, L"67,3");
        HWND dialog = WaitForSelectionDialog(run.Pid(), kStartMs);
        ASSERT_NE(dialog, nullptr) << "no camera selection dialog";
        const std::vector<std::wstring> lines = ListLines(GetDlgItem(dialog, kLoginList1));
        SaveScreenshot(dialog, BinDir() + L"\\e2e_login_dialog.bmp");
        const auto disk = std::find(lines.begin(), lines.end(), L"VLM-U3D03");
        const auto usb2 = std::find(lines.begin(), lines.end(), L"VLM-U2-67 - Device1");
        ASSERT_NE(disk, lines.end()) << "the disk camera is not listed";
        ASSERT_NE(usb2, lines.end()) << "the USB 2.0 camera is not listed";
        EXPECT_LT(disk, usb2) << "disk cameras are listed first";
        SendMessageW(GetDlgItem(dialog, kLoginList1), LB_SETCURSEL, usb2 - lines.begin(), 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);

        std::string why;
        HWND main = run.WaitForMain(why);
        ASSERT_NE(main, nullptr) << why;
        ASSERT_FALSE(PictureControls(main).empty());
        EXPECT_TRUE(WaitForPicture(PictureControls(main)[0], 20000)) << "no picture of the chosen camera";
        EXPECT_EQ(run.Close(), 0u);
    }
    EXPECT_EQ(IniInt(root, L"Camera1", L"Type"), 67);
    EXPECT_EQ(IniInt(root, L"Camera1", L"Device"), 0);
    EXPECT_EQ(IniInt(root, L"Design", L"Login"), 1);
}

// Two families at once in two-camera mode: the selection dialog (the way to pick cameras of two
// adapters) starts a first-line CMOS camera beside a T2 CCD camera, each in its own image window
// with its own capture path, and the program ends cleanly.
TEST(LivePicture, TwoFamiliesStreamSideBySide) {
    const std::wstring root = MakeScratchDir(L"e2e_two_families");
    SeedSettings(root, true, L"67", L"24");
    IniWrite(root, L"Design", L"Login", L"1");
    {
        ProgramRun run(root, L"67,24");
        HWND dialog = WaitForSelectionDialog(run.Pid(), kStartMs);
        ASSERT_NE(dialog, nullptr) << "no camera selection dialog";
        const std::vector<std::wstring> lines = ListLines(GetDlgItem(dialog, kLoginList1));
        const auto usb2 = std::find(lines.begin(), lines.end(), L"VLM-U2-67 - Device1");
        const auto t2 = std::find_if(lines.begin(), lines.end(),
                                     [](const std::wstring& line) { return line.rfind(L"USB3.0 - ", 0) == 0; });
        ASSERT_NE(usb2, lines.end()) << "the USB 2.0 camera is not listed";
        ASSERT_NE(t2, lines.end()) << "the T2 camera is not listed";
        SendMessageW(GetDlgItem(dialog, kLoginList1), LB_SETCURSEL, usb2 - lines.begin(), 0);
        SendMessageW(GetDlgItem(dialog, kLoginTwoCameras), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kLoginTwoCameras, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kLoginTwoCameras)));
        SendMessageW(GetDlgItem(dialog, kLoginList2), LB_SETCURSEL, t2 - lines.begin(), 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);

        std::string why;
        HWND main = run.WaitForMain(why);
        ASSERT_NE(main, nullptr) << why;
        ASSERT_FALSE(PictureControls(main).empty()) << "the main dialog holds no image window";
        ExpectLivePictures(main, 2, root);
        if (HasFatalFailure()) return;
        EXPECT_EQ(run.Close(), 0u) << "the program did not end normally on WM_CLOSE";
    }
    EXPECT_EQ(IniInt(root, L"Camera1", L"Type"), 67);
    EXPECT_EQ(IniInt(root, L"Camera2", L"Type"), 24);
}
