// The settings file "Dravion.ini" and the cross-line file "Ombrevane.dat": the file a fresh start
// writes, round trips of every key, missing keys, hostile files and the calibration entries.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "app/SettingsMeasure.h"
#include "app/SettingsReset.h"
#include "app/StagedFile.h"
#include "measure/MeasureItemsLock.h"
#include "measure/MeasureRecord.h"
#include "measure/MeasureRecordFile.h"
#include "measure/RecordBounds.h"
#include "platform/Clock.h"
#include "platform/FileMove.h"
#include "support/CutCopy.h"
#include "support/InterfaceLanguage.h"
#include "support/MessageBoxReader.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

std::wstring g_root;
std::vector<std::wstring> g_notSaved;  // what the program told the user about a save that failed
std::vector<std::wstring> g_notices;  // what it told at the start (files not read, cross lines not loaded)

void RecordNotSaved(const wchar_t* text) { g_notSaved.emplace_back(text); }
void RecordNotice(const wchar_t* text) { g_notices.emplace_back(text); }

BOOL ScratchUserFolder(int csidl, LPWSTR path) {
    std::wstring p = g_root + (csidl == CSIDL_APPDATA ? L"\\AppData" : L"\\Documents");
    CreateDirectoryW(p.c_str(), nullptr);
    wcscpy(path, p.c_str());
    return TRUE;
}

std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += static_cast<char>(c);
    return s;
}

std::string ReadText(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) out.append(buf, got);
    CloseHandle(h);
    std::string lf;
    for (char c : out)
        if (c != '\r') lf += c;
    return lf;
}

void WriteBytes(const std::wstring& path, const void* data, size_t n) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    if (n) WriteFile(h, data, static_cast<DWORD>(n), &put, nullptr);
    CloseHandle(h);
}
void WriteText(const std::wstring& path, const std::string& text) { WriteBytes(path, text.data(), text.size()); }

std::vector<unsigned char> ReadBytes(const std::wstring& path) {
    std::string s;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) s.append(buf, got);
    CloseHandle(h);
    return std::vector<unsigned char>(s.begin(), s.end());
}

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The words of a camera record between its palette and its gain block, as they lie in memory.
std::vector<int32_t> WordsAfterPalette(const CCameraUnit& cam) {
    const CameraPictureSettings& picture = cam;
    const auto* first = reinterpret_cast<const unsigned char*>(&picture.m_Palette[256]);
    const auto* end = reinterpret_cast<const unsigned char*>(static_cast<const CameraGainBlock*>(&cam));
    std::vector<int32_t> words(static_cast<size_t>(end - first) / sizeof(int32_t));
    std::memcpy(words.data(), first, words.size() * sizeof(int32_t));
    return words;
}

void Replace(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// The program's own texts in place of the test's (the settings reader takes the test's module,
// which holds none of them): "Dravion.exe" read as data, and the English library the reader
// loaded. The application object's texts as they were at the end.
class ProgramTexts {
public:
    ProgramTexts()
        : m_exe(LoadLibraryExW((BinDir() + L"\\Dravion.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)),
          m_texts(theApp.m_hResExe), m_language(theApp.m_nLanguage) {}
    ~ProgramTexts() {
        theApp.m_hResExe = m_texts;
        theApp.m_nLanguage = m_language;
        if (m_exe) FreeLibrary(m_exe);
    }
    ProgramTexts(const ProgramTexts&) = delete;
    ProgramTexts& operator=(const ProgramTexts&) = delete;
    bool Loaded() const { return m_exe != nullptr; }
    // 0 Japanese, 1 English (once the settings were read).
    void Use(int language) {
        theApp.m_hResExe = m_exe;
        theApp.m_nLanguage = language;
    }

private:
    HMODULE m_exe;
    HINSTANCE m_texts;
    int m_language;
};

// The application object pointed at a scratch profile, with every setting at its default and no
// measurement item.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        g_root = MakeScratchDir(L"settings_file");
        theApp.m_pfnSpecialFolder = ScratchUserFolder;
        theApp.m_pfnShowNotSaved = RecordNotSaved;
        theApp.m_pfnShowStartNotice = RecordNotice;
        theApp.m_nNotSavedReports = 0;
        g_notSaved.clear();
        g_notices.clear();
        Reset();
    }
    void TearDown() override {
        SetStagedCopyHookForTest(nullptr);
        theApp.m_workspace.m_chain.RemoveAll();
        theApp.m_pfnSpecialFolder = nullptr;
        theApp.m_pfnShowNotSaved = nullptr;
        theApp.m_pfnShowStartNotice = nullptr;
        theApp.m_nNotSavedReports = 0;
        // A file a test left unread would keep every later writer of the process off its path.
        theApp.m_bIniNotRead = theApp.m_bCrossLineFileNotRead = theApp.m_bNotReadUntold = false;
    }
    void Reset() {
        theApp.m_workspace.m_chain.RemoveAll();
        theApp.InitDefaultSettings();
    }
    std::wstring Ini() const { return theApp.m_szIniPath; }
    std::wstring CrossLines() const { return theApp.m_szCrossLinePath; }
    std::string DataDir() const { return Narrow(theApp.m_szDataDir); }
    // Defaults, then the file read and written as at a start and an end of the program.
    void StartAndEnd() {
        Reset();
        theApp.LoadSettings();
        theApp.SaveSettings();
    }
    static CDrawCrossLine* NewCrossLine(double x, double y, int camera) {
        auto* item = new CDrawCrossLine;
        item->m_nKind = kKindCrossLine;
        item->CopyStyle(theApp.m_workspace.m_protoCross);
        item->m_points[0] = {x, y};
        item->m_nPoints = 1;
        item->m_nCamera = camera;
        return item;
    }
};

}  // namespace

TEST_F(SettingsFile, FreshStartWritesTheGoldenFile) {
    ASSERT_FALSE(Exists(Ini()));
    StartAndEnd();
    std::string expected = ReadText(TestDir() + L"\\app\\data\\DravionDefaults.ini");
    ASSERT_NE(expected, "<missing>");
    Replace(expected, "<DATA>", DataDir());
    EXPECT_EQ(ReadText(Ini()), expected);
    // Both folder keys name the data folder's "Image" folder, which the reader created.
    EXPECT_TRUE(PathIsDirectoryW((std::wstring(theApp.m_szDataDir) + L"Image").c_str()));
    EXPECT_FALSE(Exists(CrossLines())) << "no measurement item: no cross-line file";
}

static_assert(std::is_same_v<decltype(CCameraUnit::m_RecordRetiming), std::atomic<HANDLE>>,
              "the re-encoding state is the event the window's timer polls");

TEST_F(SettingsFile, DefaultsWithoutAFile) {
    theApp.LoadSettings();
    const CCameraUnit& cam2 = theApp.m_Camera[1];
    EXPECT_EQ(theApp.m_Camera[0].m_SettingDevice, 0);
    EXPECT_EQ(cam2.m_SettingDevice, 1);
    EXPECT_EQ(cam2.m_Color, -1);
    EXPECT_EQ(cam2.m_DisplayMode, 1);
    EXPECT_EQ(cam2.m_UserBytes[0], 0);
    EXPECT_EQ(cam2.m_UserBytes[8], 255);
    EXPECT_EQ(cam2.m_ToneLut16[65535], 65535);
    EXPECT_EQ(cam2.m_ToneLut8[3][200], 200);
    EXPECT_EQ(cam2.m_TonePoints[2][0], 0);
    EXPECT_EQ(cam2.m_TonePoints[2][1], -1);
    EXPECT_EQ(cam2.m_TonePoints[2][255], 255);
    EXPECT_EQ(cam2.m_ToneCurveType[1], 2);
    EXPECT_EQ(cam2.m_Palette[255], 0x00FFFDFFu);
    // Seven words 0, then 100, 50, 0 and 0, then 256 words 0, then 50, 0 and 255.
    std::vector<int32_t> words(7, 0);
    words.insert(words.end(), {100, 50, 0, 0});
    words.insert(words.end(), 256, 0);
    words.insert(words.end(), {50, 0, 255});
    EXPECT_EQ(WordsAfterPalette(cam2), words);
    EXPECT_EQ(WordsAfterPalette(theApp.m_Camera[0]), words);
    EXPECT_EQ(cam2.m_LevelMargin, 100);
    EXPECT_EQ(cam2.m_LevelThreshold, 50);
    EXPECT_EQ(cam2.m_HistHigh, 255);
    EXPECT_EQ(cam2.m_RecordRetiming.load(), nullptr);
    EXPECT_DOUBLE_EQ(cam2.m_ExposureEx, 0.001);
    EXPECT_EQ(theApp.m_nThumbTimer, 10);
    EXPECT_EQ(theApp.m_Category[6].number, 6);
    EXPECT_EQ(theApp.m_nTargetDrag, -1);
    EXPECT_EQ(theApp.m_counter.m_proto.m_nLineWidth, 1);
    // The calibration chain holds the one entry "Default", selected: 100 / |100 + 100| = 0.5.
    ASSERT_EQ(theApp.m_scaleChain.m_nCount, 1);
    EXPECT_STREQ(theApp.m_scaleChain.m_pHead->Name, L"Default");
    EXPECT_EQ(theApp.m_scaleChain.m_pHead->Scale.Save, 0);
    EXPECT_EQ(theApp.m_scaleChain.m_pHead->Scale.Font.lfCharSet, 128);
    EXPECT_DOUBLE_EQ(theApp.m_workspace.m_proto.m_dUnitX, 0.5);
    EXPECT_DOUBLE_EQ(theApp.m_workspace.m_proto.m_dUnitY, 0.5);
    EXPECT_EQ(theApp.m_workspace.m_proto.m_nDecimals, 1);
    EXPECT_STREQ(theApp.m_workspace.m_protoCross.m_font.lfFaceName, L"MS UI Gothic");
    EXPECT_EQ(theApp.m_workspace.m_bCrossShowPos, 1);
}

namespace {
// Every value of a written file changed into another value that the reader accepts: integers
// step away from their default, doubles grow by 0.125, texts gain an "X". The entry count stays.
std::string ChangeEveryValue(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '[' || eq == std::string::npos) {
            out += line + "\n";
            continue;
        }
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        char* end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        bool isInt = !value.empty() && *end == 0;
        double d = std::strtod(value.c_str(), &end);
        bool isDouble = !isInt && !value.empty() && *end == 0;
        if (key == "m_ScaleCount") {
        } else if (isInt) {
            if (key.rfind("Category.Show", 0) == 0) v = 1 - v;
            else if (v == 1) v = 2;
            else if (v > 1) v -= 1;
            else v += 1;
            value = std::to_string(v);
        } else if (isDouble) {
            char buf[64];
            snprintf(buf, sizeof(buf), "%f", d + 0.125);
            value = buf;
        } else {
            value += "X";
        }
        out += key + "=" + value + "\n";
    }
    return out;
}
}  // namespace

TEST_F(SettingsFile, EveryKeyRoundTripsWithOtherValues) {
    StartAndEnd();
    std::string changed = ChangeEveryValue(ReadText(Ini()));
    ASSERT_NE(changed, ReadText(Ini()));
    WriteText(Ini(), changed);
    StartAndEnd();
    EXPECT_EQ(ReadText(Ini()), changed);
    // A few of the values in the fields they bind.
    EXPECT_EQ(theApp.m_Camera[1].m_BayerMode, 2);
    EXPECT_EQ(theApp.m_Camera[0].m_Color, 0);
    EXPECT_DOUBLE_EQ(theApp.m_Camera[0].m_AIArea[2], 0.825);
    EXPECT_EQ(theApp.m_Camera[1].m_SettingDevice, 2);
    EXPECT_EQ(theApp.m_nZoom[1], 99);
    EXPECT_EQ(theApp.m_Save.FileType[1], 2);
    EXPECT_STREQ(theApp.m_Save.Base, L"X");
    EXPECT_EQ(theApp.m_Design.Select, 0);
    EXPECT_EQ(theApp.m_Category[0].show, 0);
    EXPECT_EQ(theApp.m_TwoCamMode[8], 1);
    EXPECT_EQ(theApp.m_Target.Font.lfCharSet, 127);
    EXPECT_STREQ(theApp.m_Target.Font.lfFaceName, L"MS UI GothicX");
    EXPECT_EQ(theApp.m_counter.m_nMax, 9999);
    EXPECT_EQ(theApp.m_nThumbTimer, 9);
    ASSERT_EQ(theApp.m_scaleChain.m_nCount, 1);
    EXPECT_STREQ(theApp.m_scaleChain.m_pHead->Name, L"DefaultX");
    EXPECT_EQ(theApp.m_scaleChain.m_pHead->Scale.Save, 1);
}

TEST_F(SettingsFile, MissingKeysKeepTheValueTheProgramHad) {
    WriteText(Ini(), "[Filter1]\r\nContrast=5\r\n[Option]\r\nScale0=250\r\n");
    theApp.m_Camera[0].m_Gamma = 120;  // a value set before the reader runs stays
    theApp.m_Camera[0].m_ExposureEx = 0.25;
    theApp.LoadSettings();
    EXPECT_EQ(theApp.m_Camera[0].m_Contrast, 5);
    EXPECT_EQ(theApp.m_Camera[0].m_Gamma, 120);
    EXPECT_DOUBLE_EQ(theApp.m_Camera[0].m_ExposureEx, 0.25);
    EXPECT_EQ(theApp.m_nZoom[0], 250);
    EXPECT_EQ(theApp.m_nZoom[1], 100);
    // The end of the run writes the removed keys back with those values.
    theApp.SaveSettings();
    EXPECT_EQ(GetPrivateProfileIntW(L"Filter1", L"Gamma", -5, Ini().c_str()), 120u);
    wchar_t text[64] = {};
    GetPrivateProfileStringW(L"Filter1", L"AIArea.l", L"", text, 64, Ini().c_str());
    EXPECT_STREQ(text, L"0.300000");
    GetPrivateProfileStringW(L"Camera1", L"Color", L"", text, 64, Ini().c_str());
    EXPECT_STREQ(text, L"-1");
}

// The save writes a copy of the file and puts it in place at the end, so a save cut short leaves
// the previous file whole: keys it does not write stay, and no copy is left behind. A file held
// open (without leave to delete) by another program for a moment, as a scanner or a backup tool
// does, is waited for; one held past the wait keeps what it held (written in place key by key, a
// full disk would cut it short), and the user is told. The waits on a manual clock, whose waits
// let go of the file.
TEST_F(SettingsFile, SaveReplacesTheFileWholeAndKeepsForeignKeys) {
    const struct {
        const char* what;
        bool held;
        int letGoAtWait;  // 0: held until the save has returned
    } cases[] = {
        {"file free", false, 0},
        {"file held open for a moment", true, 3},
        {"file held open past the wait", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool saves = !c.held || c.letGoAtWait > 0;
        WriteText(Ini(), "[Elsewhere]\r\nKept=7\r\n[Filter1]\r\nGamma=80\r\n");
        const std::vector<unsigned char> before = ReadBytes(Ini());
        theApp.LoadSettings();
        theApp.m_Camera[0].m_Gamma = 130;
        theApp.m_nNotSavedReports = 0;
        g_notSaved.clear();
        HANDLE hold = INVALID_HANDLE_VALUE;
        if (c.held)
            hold = CreateFileW(Ini().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
        ASSERT_EQ(hold != INVALID_HANDLE_VALUE, c.held);
        int waits = 0;
        dv::ManualClock clock;
        clock.OnSleep([&](DWORD) {
            if (++waits != c.letGoAtWait) return;
            CloseHandle(hold);
            hold = INVALID_HANDLE_VALUE;
        });
        {
            dv::ScopedClock scoped(clock);
            theApp.SaveSettings();
        }
        if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
        EXPECT_EQ(waits, !c.held ? 0 : saves ? c.letGoAtWait : dv::kMoveRetries);
        if (saves) {
            EXPECT_EQ(GetPrivateProfileIntW(L"Elsewhere", L"Kept", -1, Ini().c_str()), 7u);
            EXPECT_EQ(GetPrivateProfileIntW(L"Filter1", L"Gamma", -1, Ini().c_str()), 130u);
        } else {
            EXPECT_TRUE(ReadBytes(Ini()) == before) << "the file held past the wait keeps every byte";
        }
        EXPECT_EQ(GetFileAttributesW((Ini() + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_STREQ(theApp.m_szIniPath, Ini().c_str());
        EXPECT_EQ(g_notSaved.size(), saves ? 0u : 1u);
    }
}

namespace {
// A file held open without sharing from before the start, as a backup, sync or scan tool holds it
// for a moment: let go at the `letGoAtWait`-th wait of the start's reads (on a manual clock), or,
// with 0, only once the start has returned.
class HoldAtTheStart {
public:
    HoldAtTheStart(const std::wstring& path, int letGoAtWait)
        : m_letGoAt(letGoAtWait),
          m_hold(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
        m_clock.OnSleep([this](DWORD) {
            if (++m_waits == m_letGoAt) LetGo();
        });
    }
    ~HoldAtTheStart() { LetGo(); }
    HoldAtTheStart(const HoldAtTheStart&) = delete;
    HoldAtTheStart& operator=(const HoldAtTheStart&) = delete;
    bool Held() const { return m_hold != INVALID_HANDLE_VALUE; }
    // The start's reads; the file is let go once they have returned, at the latest.
    void Start() {
        {
            dv::ScopedClock scoped(m_clock);
            theApp.LoadSettings();
        }
        LetGo();
    }
    int Waits() const { return m_waits; }

private:
    void LetGo() {
        if (m_hold != INVALID_HANDLE_VALUE) CloseHandle(m_hold);
        m_hold = INVALID_HANDLE_VALUE;
    }
    const int m_letGoAt;
    HANDLE m_hold;
    dv::ManualClock m_clock;
    int m_waits = 0;
};

std::vector<unsigned char> RecordBytes(const std::vector<const CMeasureBase*>& items) {
    std::vector<unsigned char> bytes;
    for (const CMeasureBase* item : items) {
        const CrossLineRecord r = MakeCrossLineRecord(*item);
        const auto* p = reinterpret_cast<const unsigned char*>(&r);
        bytes.insert(bytes.end(), p, p + sizeof(r));
    }
    return bytes;
}
}  // namespace

// A settings file held open without sharing at the start (a backup, sync or scan tool) is waited
// for as the save's moves wait for a reader. Let go within the wait, it is read and the close
// writes it as always. Held past the wait, the run has the defaults and the file stays the user's:
// neither the window placement nor a close with other values writes into it (the profile functions
// read a held file as an empty one, and the close wrote the defaults over the user's values), and
// the start tells the user once, in the interface's language, that it was not read and will not be
// overwritten.
TEST_F(SettingsFile, SettingsFileHeldAtTheStart) {
    ProgramTexts texts;
    ASSERT_TRUE(texts.Loaded());
    const struct {
        const char* what;
        int letGoAtWait;  // 0: held past the wait
        int language;
        std::wstring told;  // empty: nothing
    } cases[] = {
        {"let go at the third wait", 3, 0, L""},
        {"held past the wait, Japanese", 0, 0,
         Ini() + L" を読み込めませんでした（ほかのプログラムが使用中の可能性があります）。既定の設定で起動します。"
                 L"終了時にこのファイルを上書きしません。"},
        {"held past the wait, English", 0, 1,
         Ini() + L" could not be read (another program may be using it). The program starts with the default "
                 L"settings, and will not overwrite this file when it ends."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool read = c.letGoAtWait > 0;
        Reset();
        WriteText(Ini(), "[Design]\r\nLogin=0\r\n[Option]\r\nSave.FileType[0]=2\r\n");
        const std::vector<unsigned char> before = ReadBytes(Ini());
        HoldAtTheStart hold(Ini(), c.letGoAtWait);
        ASSERT_TRUE(hold.Held());
        hold.Start();
        EXPECT_EQ(hold.Waits(), read ? c.letGoAtWait : dv::kMoveRetries);
        EXPECT_EQ(theApp.m_Design.Login, read ? 0 : 1);
        EXPECT_EQ(theApp.m_Save.FileType[0], read ? 2 : 1);

        g_notices.clear();
        texts.Use(c.language);  // as the start does once it has chosen the language
        theApp.ReportStartNotices();
        theApp.ReportStartNotices();
        if (c.told.empty()) {
            EXPECT_TRUE(g_notices.empty()) << Narrow(g_notices.empty() ? L"" : g_notices[0]);
        } else {
            EXPECT_EQ(g_notices.size(), 1u) << "told once";
            if (!g_notices.empty()) {
                EXPECT_EQ(g_notices[0], c.told);
            }
        }

        // A run that changed a value, the window placement written, then the close.
        theApp.m_Camera[0].m_Gamma = 130;
        EXPECT_TRUE(CMainDlg::WriteWindowSection(theApp.m_szIniPath, RECT{1, 2, 300, 400}, 0));
        if (!read) {
            EXPECT_TRUE(ReadBytes(Ini()) == before)
                << "the window placement went into the file the start could not read";
        }
        theApp.SaveSettings();
        EXPECT_TRUE(g_notSaved.empty()) << "a file left as it was is no failed save";
        if (!read) {
            EXPECT_TRUE(ReadBytes(Ini()) == before) << "the close wrote into the file the start could not read";
            continue;
        }
        const std::wstring file = Ini();
        const wchar_t* ini = file.c_str();
        EXPECT_EQ(GetPrivateProfileIntW(L"Design", L"Login", 9, ini), 0u);
        EXPECT_EQ(GetPrivateProfileIntW(L"Option", L"Save.FileType[0]", 9, ini), 2u);
        EXPECT_EQ(GetPrivateProfileIntW(L"Filter1", L"Gamma", 9, ini), 130u);
        EXPECT_EQ(GetPrivateProfileIntW(L"Window", L"Window_Left", 9, ini), 1u);
    }
}

// The cross-line file held open without sharing at the start is waited for alike. Let go within the
// wait it is read (a broken one refused, as ever) and the close writes the cross lines as always.
// Held past the wait, no cross line is loaded and the file stays as it was, whether or not the run
// made cross lines (it was taken for a missing file: the close deleted it, or wrote the run's cross
// lines over it), and the start tells the user once, in the interface's language. The settings
// file, read, is written by the close as always.
TEST_F(SettingsFile, CrossLineFileHeldAtTheStart) {
    ProgramTexts texts;
    ASSERT_TRUE(texts.Loaded());
    const std::unique_ptr<CDrawCrossLine> a(NewCrossLine(10.5, 20.25, 0)), b(NewCrossLine(-3.0, 7.0, 1)),
        made(NewCrossLine(5.0, 6.0, 1));
    const std::vector<unsigned char> two = RecordBytes({a.get(), b.get()}),
                                     three = RecordBytes({a.get(), b.get(), made.get()}),
                                     broken = {'b', 'r', 'o', 'k', 'e', 'n', '!'};
    const std::wstring toldJa = CrossLines() +
                                L" を読み込めませんでした（ほかのプログラムが使用中の可能性があります）。"
                                L"このファイルの十字線は読み込みません。終了時にこのファイルを変更しません。",
                       toldEn = CrossLines() +
                                L" could not be read (another program may be using it). Its cross lines are not "
                                L"loaded, and the program will not change this file when it ends.";
    const struct {
        const char* what;
        const std::vector<unsigned char>& file;
        int letGoAtWait;  // 0: held past the wait
        bool makesCrossLine;
        int loaded;
        const std::vector<unsigned char>& after;
        int language;
        const std::wstring* told;  // null: nothing
    } cases[] = {
        {"let go at the third wait", two, 3, false, 2, two, 0, nullptr},
        {"let go at the third wait, a cross line made", two, 3, true, 2, three, 0, nullptr},
        {"broken, let go at the third wait", broken, 3, false, 0, broken, 0, nullptr},
        {"held past the wait", two, 0, false, 0, two, 0, &toldJa},
        {"held past the wait, a cross line made", two, 0, true, 0, two, 1, &toldEn},
        {"broken, held past the wait", broken, 0, false, 0, broken, 1, &toldEn},
        {"broken, held past the wait, a cross line made", broken, 0, true, 0, broken, 0, &toldJa},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        DeleteFileW(Ini().c_str());
        WriteBytes(CrossLines(), c.file.data(), c.file.size());
        HoldAtTheStart hold(CrossLines(), c.letGoAtWait);
        ASSERT_TRUE(hold.Held());
        hold.Start();
        EXPECT_EQ(hold.Waits(), c.letGoAtWait ? c.letGoAtWait : dv::kMoveRetries);
        EXPECT_EQ(theApp.m_workspace.m_chain.m_nCount, c.loaded);

        g_notices.clear();
        texts.Use(c.language);
        theApp.ReportStartNotices();
        theApp.ReportStartNotices();
        if (!c.told) {
            EXPECT_TRUE(g_notices.empty()) << Narrow(g_notices.empty() ? L"" : g_notices[0]);
        } else {
            EXPECT_EQ(g_notices.size(), 1u) << "told once";
            if (!g_notices.empty()) {
                EXPECT_EQ(g_notices[0], *c.told);
            }
        }

        if (c.makesCrossLine) theApp.m_workspace.m_chain.Add(NewCrossLine(5.0, 6.0, 1));
        theApp.m_Camera[0].m_Gamma = 130;
        theApp.SaveSettings();
        EXPECT_TRUE(g_notSaved.empty());
        const std::vector<unsigned char> after = ReadBytes(CrossLines());
        EXPECT_TRUE(after == c.after) << (Exists(CrossLines()) ? std::to_string(after.size()) + " bytes" : "deleted");
        EXPECT_EQ(GetPrivateProfileIntW(L"Filter1", L"Gamma", 9, Ini().c_str()), 130u) << "the settings file saved";
    }
}

// The start's word on a file it could not read comes in the program's box in the interface's
// language: captioned with the program's title, the message whole from the file's path on and, in
// English, every text in the English dialogs' face. Screenshots are kept in artefacts/test_app/.
TEST_F(SettingsFile, NotReadBoxInTheInterfaceLanguage) {
    wchar_t title[256];
    wcscpy(title, theApp.m_szTitle);
    CMeasureApp::BuildTitle(theApp.m_szTitle, 256, (BinDir() + L"\\Dravion.exe").c_str());
    theApp.m_pfnShowStartNotice = nullptr;  // the program's own box
    const struct {
        const char* what;
        bool settingsFile;  // else the cross-line file
        bool english;
        const wchar_t* shot;
    } cases[] = {
        {"settings file, Japanese", true, false, L"settings_not_read_ja.bmp"},
        {"settings file, English", true, true, L"settings_not_read_en.bmp"},
        {"cross-line file, Japanese", false, false, L"cross_lines_not_read_ja.bmp"},
        {"cross-line file, English", false, true, L"cross_lines_not_read_en.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        DeleteFileW(Ini().c_str());
        const std::wstring path = c.settingsFile ? Ini() : CrossLines();
        WriteText(path, "held");
        {
            HoldAtTheStart hold(path, 0);
            ASSERT_TRUE(hold.Held());
            hold.Start();
        }
        InterfaceLanguage texts(c.english);
        ASSERT_TRUE(texts.Loaded());
        const SeenBox seen =
            ShowAndReadBox([] { theApp.ReportStartNotices(); }, ArtefactDir(L"test_app") + L"\\" + c.shot);
        ASSERT_TRUE(seen.answered) << "no box";
        EXPECT_EQ(seen.caption, theApp.m_szTitle);
        EXPECT_EQ(seen.message.substr(0, path.size() + 1), path + L" ");
        EXPECT_GT(seen.message.size(), path.size() + 20);
        ASSERT_FALSE(seen.faces.empty());
        if (c.english) {
            for (const std::wstring& face : seen.faces) EXPECT_EQ(face, L"Microsoft Sans Serif");
        }
        EXPECT_TRUE(seen.cuts.empty()) << testing::PrintToString(seen.cuts);
        DeleteFileW(path.c_str());
    }
    wcscpy(theApp.m_szTitle, title);
}

// A settings reset takes a file the start could not read into its backup before it deletes it;
// after that the file is the program's again and the close writes it. While the file is still held
// no backup can be made, so the reset leaves it, and the close after it, as it was.
TEST_F(SettingsFile, AResetMakesAFileTheStartCouldNotReadTheProgramsAgain) {
    const struct {
        const char* what;
        bool settingsFile;  // else the cross-line file
        WORD second;        // of the reset's time: backups of their own
    } cases[] = {{"settings file", true, 5}, {"cross-line file", false, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SYSTEMTIME time = {2026, 12, 2, 10, 14, 30, c.second, 0};
        Reset();
        WriteText(Ini(), "[Design]\r\nLogin=0\r\n");
        const std::unique_ptr<CDrawCrossLine> old(NewCrossLine(1.0, 2.0, 0)), made(NewCrossLine(5.0, 6.0, 1));
        const std::vector<unsigned char> oldCrossLines = RecordBytes({old.get()});
        WriteBytes(CrossLines(), oldCrossLines.data(), oldCrossLines.size());
        const std::wstring path = c.settingsFile ? Ini() : CrossLines();
        const std::vector<unsigned char> before = ReadBytes(path);
        {
            HoldAtTheStart hold(path, 0);
            ASSERT_TRUE(hold.Held());
            hold.Start();
        }
        ASSERT_TRUE(c.settingsFile ? theApp.m_bIniNotRead : theApp.m_bCrossLineFileNotRead);

        HANDLE again = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(again, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(ResetApplicationSettings(theApp, time)) << "no backup of a held file";
        CloseHandle(again);
        theApp.SaveSettings();
        EXPECT_TRUE(ReadBytes(path) == before) << "the reset or the close after it changed the held file";

        ASSERT_TRUE(ResetApplicationSettings(theApp, time));
        wchar_t backup[MAX_PATH];
        ASSERT_TRUE(FormatBackupName(path.c_str(), time, 1, backup, MAX_PATH));
        EXPECT_TRUE(ReadBytes(backup) == before) << "the backup holds the user's file";
        theApp.m_Camera[0].m_Gamma = 130;
        theApp.m_workspace.m_chain.Add(NewCrossLine(5.0, 6.0, 1));
        theApp.SaveSettings();
        EXPECT_EQ(GetPrivateProfileIntW(L"Filter1", L"Gamma", 9, Ini().c_str()), 130u);
        EXPECT_EQ(GetPrivateProfileIntW(L"Design", L"Login", 9, Ini().c_str()), 1u) << "the reset's default";
        EXPECT_TRUE(ReadBytes(CrossLines()) == RecordBytes({made.get()}));
    }
}

namespace {
// Cuts the copy of "Codec.cp" only, as a disk filled by its write would.
void CutCodecCopy(const wchar_t* staged) {
    if (_wcsicmp(PathFindFileNameW(staged), L"Codec.cp.tmp") == 0) CutCopyInHalf(staged);
}
}  // namespace

// A save that failed is reported in the program's box in the interface's language: captioned with
// the program's title, the message over the path of each file that was not saved, one a line, as
// given (its separators are backslashes, which the English face shows as such) and, in English,
// every text in the English dialogs' face (the system's message font is a Japanese one, which draws
// a backslash as a yen sign). A file saved is not named: a "Codec.cp" that alone could not be
// written was reported as the settings file. Screenshots are kept in artefacts/test_app/.
TEST_F(SettingsFile, NotSavedBoxInTheInterfaceLanguage) {
    wchar_t title[256];
    wcscpy(title, theApp.m_szTitle);
    CMeasureApp::BuildTitle(theApp.m_szTitle, 256, (BinDir() + L"\\Dravion.exe").c_str());
    theApp.m_pfnShowNotSaved = nullptr;  // the program's own box
    const std::wstring codec = std::wstring(theApp.m_szSettingsDir) + L"Codec.cp";
    const struct {
        const char* what;
        bool holdIni;  // held open, the settings file cannot be replaced
        void (*cut)(const wchar_t* staged);
        bool crossLine;  // the run made one, so the close writes the cross-line file
        std::wstring named;
        const wchar_t* shot;
    } cases[] = {
        {"settings file held", true, nullptr, false, Ini(), L"settings_not_saved"},
        {"\"Codec.cp\" cut short", false, CutCodecCopy, false, codec, nullptr},
        {"every file cut short", false, CutCopyInHalf, true, Ini() + L"\r\n" + CrossLines() + L"\r\n" + codec, nullptr},
    };
    for (const bool english : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(english ? "English, " : "Japanese, ") + c.what);
            WriteText(codec, "[codec]\r\nType=vids\r\nHandler=DIB \r\nname=\r\n");
            StartAndEnd();
            theApp.m_nNotSavedReports = 0;
            // A compressor chosen in this run.
            theApp.m_bCodecSet = 1;
            theApp.m_compVars.fccType = mmioFOURCC('v', 'i', 'd', 'c');
            theApp.m_compVars.fccHandler = mmioFOURCC('M', 'R', 'L', 'E');
            wcscpy(theApp.m_codecInfo.szDescription, L"Run-length");
            if (c.crossLine) theApp.m_workspace.m_chain.Add(NewCrossLine(1.0, 2.0, 0));
            InterfaceLanguage texts(english);
            ASSERT_TRUE(texts.Loaded());
            HANDLE hold = INVALID_HANDLE_VALUE;
            if (c.holdIni)
                hold = CreateFileW(Ini().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            ASSERT_EQ(hold != INVALID_HANDLE_VALUE, c.holdIni);
            SetStagedCopyHookForTest(c.cut);
            const std::wstring shot =
                c.shot ? ArtefactDir(L"test_app") + L"\\" + c.shot + (english ? L"_en.bmp" : L"_ja.bmp") : L"";
            const SeenBox seen = ShowAndReadBox([] { theApp.SaveSettings(); }, shot);
            SetStagedCopyHookForTest(nullptr);
            if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
            ASSERT_TRUE(seen.answered) << "no box";
            EXPECT_EQ(seen.caption, theApp.m_szTitle);
            EXPECT_EQ(seen.message, (english ? L"The settings could not be saved; the previous settings are kept.\r\n"
                                             : L"設定を保存できませんでした。以前の設定を残しています。\r\n") +
                                        c.named);
            ASSERT_FALSE(seen.faces.empty());
            if (english) {
                for (const std::wstring& face : seen.faces) EXPECT_EQ(face, L"Microsoft Sans Serif");
            }
            EXPECT_TRUE(seen.cuts.empty()) << testing::PrintToString(seen.cuts);
        }
    }
    wcscpy(theApp.m_szTitle, title);
}

// The save at the close, and the window placement written before it, replace the settings file
// and "Codec.cp" only with a whole copy: with the copy cut short each file keeps every byte it
// had, no copy is left, and the user is told once however many writes failed. The program's own
// file and one edited by hand (a comment line: the keys go one by one into the copy) alike.
TEST_F(SettingsFile, ACopyCutShortNeverReplacesTheFile) {
    ProgramTexts texts;
    ASSERT_TRUE(texts.Loaded());
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "file edited by hand" : "the program's file");
        StartAndEnd();
        if (edited) {
            const std::vector<unsigned char> own = ReadBytes(Ini());
            std::string text = "; my settings\r\n" + std::string(own.begin(), own.end());
            WriteText(Ini(), text);
        }
        const std::wstring codec = std::wstring(theApp.m_szSettingsDir) + L"Codec.cp";
        WriteText(codec, "[codec]\r\nType=vids\r\nHandler=DIB \r\nname=\r\n");
        const std::vector<unsigned char> before = ReadBytes(Ini()), codecBefore = ReadBytes(codec);
        Reset();
        theApp.LoadSettings();
        theApp.m_Camera[0].m_Gamma = 133;
        theApp.m_counter.m_nLevel = 77;
        // A compressor chosen in this run.
        theApp.m_bCodecSet = 1;
        theApp.m_compVars.fccType = mmioFOURCC('v', 'i', 'd', 'c');
        theApp.m_compVars.fccHandler = mmioFOURCC('M', 'R', 'L', 'E');
        wcscpy(theApp.m_codecInfo.szDescription, L"Run-length");
        theApp.m_nNotSavedReports = 0;
        g_notSaved.clear();
        texts.Use(0);
        SetStagedCopyHookForTest(CutCopyInHalf);
        EXPECT_FALSE(CMainDlg::WriteWindowSection(theApp.m_szIniPath, RECT{1, 2, 300, 400}, 0));
        theApp.SaveSettings();
        theApp.SaveSettings();
        SetStagedCopyHookForTest(nullptr);
        EXPECT_TRUE(ReadBytes(Ini()) == before) << "the file was replaced by a copy cut short";
        EXPECT_TRUE(ReadBytes(codec) == codecBefore) << "\"Codec.cp\" was replaced by a copy cut short";
        EXPECT_FALSE(Exists(Ini() + L".tmp"));
        EXPECT_FALSE(Exists(codec + L".tmp"));
        ASSERT_EQ(g_notSaved.size(), 1u) << "told once";
        EXPECT_NE(g_notSaved[0].find(Ini()), std::wstring::npos) << "the message names the file";
        EXPECT_NE(g_notSaved[0].find(L"以前の設定を残しています"), std::wstring::npos) << "and says the file is kept";

        // With room again the next save writes the files whole.
        theApp.SaveSettings();
        Reset();
        theApp.LoadSettings();
        EXPECT_EQ(theApp.m_Camera[0].m_Gamma, 133);
        EXPECT_EQ(theApp.m_counter.m_nLevel, 77) << "the last section read back";
        wchar_t value[64] = {};
        GetPrivateProfileStringW(L"codec", L"Handler", L"", value, 64, codec.c_str());
        EXPECT_STREQ(value, L"MRLE");
        GetPrivateProfileStringW(L"codec", L"name", L"", value, 64, codec.c_str());
        EXPECT_STREQ(value, L"Run-length");
        EXPECT_EQ(g_notSaved.size(), 1u);
    }
}

// The save collects its keys and writes the file a section at a time: the file is byte for byte
// the one the keys written one by one give, from a fresh start and from a file with foreign
// sections and keys, its own sections in another order and a key in another case.
TEST_F(SettingsFile, SaveWritesTheFileTheKeyByKeyWritesGive) {
    const char* starts[] = {
        "",
        "[Elsewhere]\r\nKept=7\r\n[Filter1]\r\nZzz=1\r\nGAMMA=80\r\n[Design]\r\nLogin=1\r\n[Scale]\r\nm_ScaleCount=0\r\n",
    };
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        Reset();
        if (*start) WriteText(Ini(), start);
        else DeleteFileW(Ini().c_str());
        theApp.LoadSettings();
        theApp.m_Camera[0].m_Gamma = 130;
        const std::wstring file = Ini(), byKey = Ini() + L".bykey";
        DeleteFileW(byKey.c_str());
        if (*start) {
            ASSERT_TRUE(CopyFileW(file.c_str(), byKey.c_str(), FALSE));
        }
        wcscpy(theApp.m_szIniPath, byKey.c_str());
        theApp.WriteSettingsFile();
        wcscpy(theApp.m_szIniPath, file.c_str());
        theApp.SaveSettings();
        const std::vector<unsigned char> saved = ReadBytes(file), expected = ReadBytes(byKey);
        EXPECT_GT(saved.size(), 1000u);
        EXPECT_TRUE(saved == expected) << std::string(saved.begin(), saved.end()) << "\n---\n"
                                       << std::string(expected.begin(), expected.end());
    }
}

TEST_F(SettingsFile, HostileFileLoadsWithSaneValues) {
    std::string face(500, 'F');
    std::string path(2000, 'p');
    std::string text =
        "[Camera1]\nType=5000\nDevice=-4\nSize.EH=0\nSize.EV=99999999\nColor=7\nSubSample=-1\nTimer=-1\n"
        "[Filter1]\nBayer.Mode=4\nBinaryType=99\nAutoIris=abc\nAIArea.l=nan\nAIArea.t=1e999\nAIArea.r=-3\n"
        "AIArea.b=0.25junk\nGamma=0\nBrightness=2147483647\n"
        "[Analog1]\nExposureEx=inf\nGlobalGain=99999999999999999999\n"
        "[Option]\nShowPos=12\nSaveDir=" + path + "\nSave.FilterIndex=0\nSave.FileType[0]=9\nSave.JpegRate=1000\n"
        "AutoSave.Timer=-5\nSave.Base=" + path + "\n"
        "[Design]\nSelect=7\nCategory.Number3=42\nCategory.Show3=-1\n"
        "[Measure]\nlfFaceName=" + face + "\nm_Grid.Interval=0\nm_Target.Unit=9\nListCount=-5\nLineSize=100000\n"
        "[Scale]\nm_ScaleCount=2000000000\nm_Scale.Select=-2\n"
        "[Counter]\nLevel=0\nMin=-1\n";
    WriteText(Ini(), text);
    theApp.LoadSettings();
    const CCameraUnit& c = theApp.m_Camera[0];
    EXPECT_EQ(c.m_SettingType, 0);
    EXPECT_EQ(c.m_SettingDevice, 0);
    EXPECT_EQ(c.m_SizeEH, 640);
    EXPECT_EQ(c.m_SizeEV, 480);
    EXPECT_EQ(c.m_Color, -1);
    EXPECT_EQ(c.m_SubSample, 0);
    EXPECT_EQ(c.m_Timer, 10);
    EXPECT_EQ(c.m_BayerMode, 3);
    EXPECT_EQ(c.m_BinaryType, 0);
    EXPECT_EQ(c.m_AutoIris, 0) << "a value that is not a number reads as 0";
    EXPECT_DOUBLE_EQ(c.m_AIArea[0], 0.3);
    EXPECT_DOUBLE_EQ(c.m_AIArea[1], 0.3);
    EXPECT_DOUBLE_EQ(c.m_AIArea[2], 0.7);
    EXPECT_DOUBLE_EQ(c.m_AIArea[3], 0.25);
    EXPECT_EQ(c.m_Gamma, 100);
    EXPECT_EQ(c.m_Brightness, 0);
    EXPECT_DOUBLE_EQ(c.m_ExposureEx, 0.001);
    EXPECT_EQ(theApp.m_nRecTextPos, 1);
    EXPECT_EQ(wcslen(theApp.m_szRecDir), static_cast<size_t>(kPathChars - 1));
    EXPECT_EQ(wcslen(theApp.m_Save.Base), static_cast<size_t>(kPathChars - 1));
    EXPECT_EQ(theApp.m_Save.FilterIndex, 1);
    EXPECT_EQ(theApp.m_Save.FileType[0], 1);
    EXPECT_EQ(theApp.m_Save.JpegRate, 50);
    EXPECT_EQ(theApp.m_AutoSave.Timer, 1000);
    EXPECT_EQ(theApp.m_Design.Select, -1);
    EXPECT_EQ(theApp.m_Category[2].number, 2);
    EXPECT_EQ(theApp.m_Category[2].show, 1);
    EXPECT_EQ(wcslen(theApp.m_workspace.m_proto.m_font.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
    EXPECT_EQ(theApp.m_Grid.Interval, 100);
    EXPECT_EQ(theApp.m_Target.Unit, 4);
    EXPECT_EQ(theApp.m_Measure.ListCount, 20);
    EXPECT_EQ(theApp.m_workspace.m_proto.m_nLineWidth, 1);
    // An absurd entry count reads as none: the entry "Default". The negative selection is kept as
    // stored and selects the first entry.
    ASSERT_EQ(theApp.m_scaleChain.m_nCount, 1);
    EXPECT_STREQ(theApp.m_scaleChain.m_pHead->Name, L"Default");
    EXPECT_EQ(theApp.m_Scale.Select, -2);
    EXPECT_DOUBLE_EQ(theApp.m_workspace.m_proto.m_dUnitX, 0.5);
    EXPECT_EQ(theApp.m_counter.m_nLevel, 20);
    EXPECT_EQ(theApp.m_counter.m_nMin, 10);
    // And the program writes sane values back.
    theApp.SaveSettings();
    EXPECT_EQ(GetPrivateProfileIntW(L"Filter1", L"Bayer.Mode", 0, Ini().c_str()), 3u);
}

TEST_F(SettingsFile, DeviceIndexCoversEveryDeviceATypeProbes) {
    // T2 cameras probe 32 device indices: each of them is kept; others keep the record's default.
    struct Case { const char* value; int expected; };
    const Case cases[] = {{"0", 0}, {"9", 9}, {"10", 10}, {"31", 31}, {"32", 1}, {"-1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteText(Ini(), std::string("[Camera2]\nDevice=") + c.value + "\n");
        Reset();
        theApp.LoadSettings();
        EXPECT_EQ(theApp.m_Camera[1].m_SettingDevice, c.expected);
    }
}

TEST_F(SettingsFile, CalibrationEntriesAndTheSelection) {
    WriteText(Ini(),
              "[Scale]\nm_ScaleCount=2\nm_Scale.Select=5\n"
              "Scale.Name_0=A\nScale.x_0=10.0\nScale.Size.left_0=10\nScale.Size.right_0=10\n"
              "Scale.Name_1=B\nScale.x_1=30.0\nScale.y_1=8.0\nScale.Unit_1=2\nScale.Da_1=3\n"
              "Scale.Size.left_1=-40\nScale.Size.right_1=-20\nScale.Size.top_1=2\nScale.Size.bottom_1=2\n");
    theApp.LoadSettings();
    CScaleChain& chain = theApp.m_scaleChain;
    ASSERT_EQ(chain.m_nCount, 2);
    EXPECT_STREQ(chain.m_pHead->Name, L"A");
    EXPECT_EQ(chain.m_pHead->Scale.Save, 1) << "an entry read from the file without the key";
    EXPECT_DOUBLE_EQ(chain.m_pHead->y, 100.0);
    EXPECT_NE(chain.m_pHead->m_nId, chain.m_pTail->m_nId);
    // Select beyond the last entry: the last one is current, the stored value stays.
    EXPECT_EQ(theApp.m_Scale.Select, 5);
    const CMeasureBase& proto = theApp.m_workspace.m_proto;
    EXPECT_EQ(proto.m_nUnit, 2);
    EXPECT_EQ(proto.m_nDecimals, 3);
    EXPECT_DOUBLE_EQ(proto.m_dUnitX, 15.0);  // 30 / (1 + 1): arms below 1 count as 1, as in the dialog
    EXPECT_DOUBLE_EQ(proto.m_dUnitY, 2.0);  // 8 / |2 + 2|
    theApp.SaveSettings();
    EXPECT_EQ(GetPrivateProfileIntW(L"Scale", L"m_ScaleCount", 0, Ini().c_str()), 2u);
    EXPECT_EQ(GetPrivateProfileIntW(L"Scale", L"m_Scale.Select", 0, Ini().c_str()), 5u);
    wchar_t name[64] = {};
    GetPrivateProfileStringW(L"Scale", L"Scale.Name_1", L"", name, 64, Ini().c_str());
    EXPECT_STREQ(name, L"B");

    // Arms that sum to zero in one direction: the arm below 1 counts as 1, as in the dialog.
    WriteText(Ini(), "[Scale]\nm_ScaleCount=1\nScale.x_0=10.0\nScale.Size.left_0=-5\nScale.Size.right_0=5\n");
    theApp.LoadSettings();
    EXPECT_DOUBLE_EQ(proto.m_dUnitX, 10.0 / 6);
    EXPECT_DOUBLE_EQ(proto.m_dUnitY, 0.5);  // 100 / |100 + 100|

    // A count below 1 reads as none, as 0 does: the entry "Default", whatever keys of entries the
    // file holds, the same at every start. The stored selection stays.
    for (const char* count : {"-1", "0", "-2147483648"}) {
        SCOPED_TRACE(count);
        WriteText(Ini(), std::string("[Scale]\nm_ScaleCount=") + count + "\nm_Scale.Select=-3\nScale.Name_0=A\nScale.x_0=7.0\n");
        CMeasureBase& current = theApp.m_workspace.m_proto;
        current.m_dUnitX = 7.0;
        theApp.LoadSettings();
        ASSERT_EQ(chain.m_nCount, 1);
        EXPECT_STREQ(chain.m_pHead->Name, L"Default");
        EXPECT_EQ(theApp.m_Scale.Select, -3);
        EXPECT_DOUBLE_EQ(proto.m_dUnitX, 0.5);
        theApp.SaveSettings();
        EXPECT_EQ(GetPrivateProfileIntW(L"Scale", L"m_ScaleCount", 5, Ini().c_str()), 1u);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"Scale", L"m_Scale.Select", 5, Ini().c_str())), -3);
        theApp.LoadSettings();
        ASSERT_EQ(chain.m_nCount, 1);
        EXPECT_STREQ(chain.m_pHead->Name, L"Default");
    }
}

// A real length of 0 or less is refused when it is typed, and so when it is read: the entry keeps
// its default length and the current calibration stays a positive, finite number of units per
// pixel (a length of 0 gave "nan" circle rows, a negative one negative areas).
TEST_F(SettingsFile, CalibrationLengthsOfZeroOrLessAreNotApplied) {
    struct Case {
        const char* x;
        const char* y;
        double expectX, expectY;
    };
    const Case cases[] = {
        {"0", "0.000000", 100.0, 100.0},   {"-5.5", "-0.0", 100.0, 100.0}, {"-1e308", "nan", 100.0, 100.0},
        {"1e-300", "2.5", 1e-300, 2.5},    {"40.0", "-40.0", 40.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y);
        WriteText(Ini(), std::string("[Scale]\nm_ScaleCount=1\nScale.x_0=") + c.x + "\nScale.y_0=" + c.y + "\n");
        Reset();
        theApp.LoadSettings();
        ASSERT_EQ(theApp.m_scaleChain.m_nCount, 1);
        EXPECT_EQ(theApp.m_scaleChain.m_pHead->x, c.expectX);
        EXPECT_EQ(theApp.m_scaleChain.m_pHead->y, c.expectY);
        const CMeasureBase& proto = theApp.m_workspace.m_proto;
        EXPECT_GT(proto.m_dUnitX, 0.0);
        EXPECT_GT(proto.m_dUnitY, 0.0);
        EXPECT_DOUBLE_EQ(proto.m_dUnitX, c.expectX / 200);
        EXPECT_DOUBLE_EQ(proto.m_dUnitY, c.expectY / 200);
    }
}

TEST_F(SettingsFile, CrossLineFileRoundTrip) {
    theApp.LoadSettings();
    CMeasureChain& chain = theApp.m_workspace.m_chain;
    chain.Add(NewCrossLine(10.5, 20.25, 0));
    auto* other = new CDrawCrossLine;  // another kind never reaches the file
    other->m_nKind = kKindText;
    chain.Add(other);
    chain.Add(NewCrossLine(-3.0, 7.0, 1));
    theApp.SaveSettings();
    ASSERT_EQ(ReadBytes(CrossLines()).size(), 2 * sizeof(CrossLineRecord));

    theApp.m_workspace.m_chain.RemoveAll();
    Reset();
    theApp.LoadSettings();
    ASSERT_EQ(chain.m_nCount, 2);
    ASSERT_TRUE(chain.ToFirst());
    CMeasureBase* a = chain.m_pCur;
    CMeasureBase* b = a->m_pNext;
    EXPECT_EQ(a->m_nKind, kKindCrossLine);
    EXPECT_EQ(a->m_nPoints, 1);
    EXPECT_EQ(a->m_points[0].x, 10.5);
    EXPECT_EQ(a->m_points[0].y, 20.25);
    EXPECT_EQ(a->m_nCamera, 0);
    EXPECT_EQ(a->m_crLine, 255u);
    EXPECT_STREQ(a->m_font.lfFaceName, L"MS UI Gothic");
    EXPECT_EQ(b->m_points[0].x, -3.0);
    EXPECT_EQ(b->m_nCamera, 1);
    EXPECT_NE(a->m_nId, b->m_nId);

    // A chain without a cross line leaves an empty file; an empty chain deletes it.
    chain.RemoveAll();
    auto* text = new CDrawCrossLine;
    text->m_nKind = kKindText;
    chain.Add(text);
    theApp.SaveSettings();
    EXPECT_TRUE(Exists(CrossLines()));
    EXPECT_EQ(ReadBytes(CrossLines()).size(), 0u);
    chain.RemoveAll();
    theApp.SaveSettings();
    EXPECT_FALSE(Exists(CrossLines()));
}

// The cross-line file is the same bytes in the 32-bit and the 64-bit program: a file the 32-bit
// program wrote (kept as a fixture; DRAVION_WRITE_GOLDEN=1 in a 32-bit run writes it anew) loads
// here, and saving it again gives the same bytes.
TEST_F(SettingsFile, CrossLineFileOfThe32BitProgramLoadsAndIsWrittenAlike) {
    const std::wstring golden = TestDir() + L"\\app\\data\\Ombrevane32.dat";
    if (GetEnvironmentVariableW(L"DRAVION_WRITE_GOLDEN", nullptr, 0) && sizeof(void*) == 4) {
        theApp.LoadSettings();
        theApp.m_workspace.m_chain.Add(NewCrossLine(10.5, 20.25, 0));
        theApp.m_workspace.m_chain.Add(NewCrossLine(-3.0, 7.0, 1));
        theApp.SaveSettings();
        ASSERT_TRUE(CopyFileW(CrossLines().c_str(), golden.c_str(), FALSE));
        Reset();
    }
    const std::vector<unsigned char> bytes = ReadBytes(golden);
    ASSERT_EQ(bytes.size(), 2 * sizeof(CrossLineRecord)) << "fixture missing or of another size";
    theApp.LoadSettings();  // creates the folders; no cross-line file yet
    WriteBytes(CrossLines(), bytes.data(), bytes.size());
    Reset();
    theApp.LoadSettings();
    CMeasureChain& chain = theApp.m_workspace.m_chain;
    ASSERT_EQ(chain.m_nCount, 2);
    ASSERT_TRUE(chain.ToFirst());
    const CMeasureBase* a = chain.m_pCur;
    const CMeasureBase* b = a->m_pNext;
    EXPECT_EQ(a->m_nKind, kKindCrossLine);
    EXPECT_EQ(a->m_points[0].x, 10.5);
    EXPECT_EQ(a->m_points[0].y, 20.25);
    EXPECT_EQ(a->m_nCamera, 0);
    EXPECT_STREQ(a->m_font.lfFaceName, L"MS UI Gothic");
    EXPECT_EQ(b->m_points[0].x, -3.0);
    EXPECT_EQ(b->m_points[0].y, 7.0);
    EXPECT_EQ(b->m_nCamera, 1);
    theApp.SaveSettings();
    EXPECT_EQ(ReadBytes(CrossLines()), bytes);
}

TEST_F(SettingsFile, BrokenCrossLineFilesAreRefusedWholeAndKept) {
    CDrawCrossLine proto;
    proto.m_nKind = kKindCrossLine;
    ASSERT_EQ(proto.m_points.Grow(0, 1), 1);
    CrossLineRecord good = MakeCrossLineRecord(proto);
    struct Case { const char* what; std::vector<unsigned char> bytes; size_t items; };
    auto records = [&](std::vector<CrossLineRecord> rs) {
        const auto* p = reinterpret_cast<const unsigned char*>(rs.data());
        return std::vector<unsigned char>(p, p + rs.size() * sizeof(CrossLineRecord));
    };
    CrossLineRecord badLength = good, badKind = good, badCamera = good, badPoint = good;
    badLength.length = 100;
    badKind.body.kind = 5;
    badCamera.body.camera = 7;
    badPoint.body.point.x = NAN;
    // Values the drawing cannot take: a pen a million pixels wide (the program ended), a negative
    // one (it hung), a font 40,000 pixels high (1.8 GB), a point far off any picture.
    CrossLineRecord widePen = good, negativePen = good, tallFont = good, farPoint = good, edge = good;
    widePen.body.lineWidth = 1000000;
    negativePen.body.lineWidth = -16777214;
    tallFont.body.font.lfHeight = 40000;
    farPoint.body.point.y = -1e40;
    edge.body.lineWidth = 100;
    edge.body.font.lfHeight = -1000;
    edge.body.point = {1e6, -1e6};
    std::vector<Case> cases = {
        {"two records", records({good, good}), 2},
        {"empty file", {}, 0},
        {"133 bytes", [&] { auto v = records({good}); v.push_back(0); return v; }(), 0},
        {"truncated second record", [&] { auto v = records({good, good}); v.resize(200); return v; }(), 0},
        {"wrong length field", records({good, badLength}), 0},
        {"wrong kind", records({badKind}), 0},
        {"camera out of range", records({good, badCamera}), 0},
        {"point not a number", records({badPoint}), 0},
        {"pen of a million pixels", records({good, widePen}), 0},
        {"negative pen", records({negativePen}), 0},
        {"font of 40,000 pixels", records({tallFont}), 0},
        {"point beyond reach", records({farPoint}), 0},
        {"values at their bounds", records({edge, good}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(CrossLines(), c.bytes.data(), c.bytes.size());
        CMeasureWorkspace ws;
        ReadCrossLineFile(ws, CrossLines().c_str());
        EXPECT_EQ(ws.m_chain.m_nCount, static_cast<int>(c.items));
        EXPECT_EQ(ReadBytes(CrossLines()), c.bytes) << "the file stays as it was";
        if (c.items != 0 || c.bytes.empty()) continue;
        // Through the real start and close, with no cross line made meanwhile: the refused file is
        // all the user has of those cross lines, so the close neither deletes nor empties it.
        theApp.m_workspace.m_chain.RemoveAll();
        Reset();
        theApp.LoadSettings();
        EXPECT_EQ(theApp.m_workspace.m_chain.m_nCount, 0);
        theApp.SaveSettings();
        EXPECT_EQ(ReadBytes(CrossLines()), c.bytes) << "the close kept the refused file as it was";
    }
    CMeasureWorkspace ws;
    DeleteFileW(CrossLines().c_str());
    EXPECT_EQ(ReadCrossLineFile(ws, CrossLines().c_str()), CrossLineFileRead::Read) << "a missing file is no error";
}

// The cross-line file at its limit: the most cross lines the measurement chain takes are written
// and read back whole. The chain takes no more, placed by hand or read from a measurement record:
// drawn, each cross line costs every paint (100,000 of them took 50 s a paint). A file of more
// records, as an earlier build wrote (up to 100,000), gives the start its first cross lines, and the
// user is told once (in the interface language) that the rest were not loaded; the close writes
// back the cross lines loaded: the file is never deleted for its size.
TEST_F(SettingsFile, CrossLinesAtTheirLimitReadBackWhole) {
    const int limit = dv::measure::kMaxCrossLines;
    theApp.LoadSettings();
    CMeasureWorkspace& ws = theApp.m_workspace;
    for (int i = 0; i < limit; ++i) ws.m_chain.Add(NewCrossLine(i + 0.5, -i - 0.25, i & 1));
    EXPECT_EQ(ws.BeginItem(kKindCrossLine, 0, theApp.m_counter.m_proto), 0) << "one more by hand";
    EXPECT_EQ(ws.m_nMode, 0);
    std::vector<uint8_t> record;
    std::unique_ptr<CDrawCrossLine> loose(NewCrossLine(1.0, 2.0, 0));
    ASSERT_GT(dv::measure::AppendItemRecord(*loose, record), 4u);
    EXPECT_EQ(dv::measure::CreateItemFromRecord(ws, record.data() + 4, record.size() - 4, nullptr, 0), 0)
        << "one more from a measurement file";
    EXPECT_EQ(ws.BeginItem(kKindText, 0, theApp.m_counter.m_proto), 1) << "other kinds are not bounded here";
    ws.DiscardNewItem();
    ws.m_chain.Add(NewCrossLine(-1.0, -1.0, 0));  // past the limit however it came: not written
    ASSERT_EQ(ws.m_chain.m_nCount, limit + 1);

    theApp.SaveSettings();
    const std::vector<unsigned char> bytes = ReadBytes(CrossLines());
    ASSERT_EQ(bytes.size(), limit * sizeof(CrossLineRecord));
    ws.m_chain.RemoveAll();
    Reset();
    theApp.LoadSettings();
    ASSERT_EQ(ws.m_chain.m_nCount, limit);
    ASSERT_TRUE(ws.m_chain.ToFirst());
    EXPECT_EQ(ws.m_chain.m_pCur->m_points[0].x, 0.5);
    ASSERT_TRUE(ws.m_chain.ToLast());
    EXPECT_EQ(ws.m_chain.m_pCur->m_points[0].x, limit - 0.5);
    EXPECT_EQ(ws.m_chain.m_pCur->m_points[0].y, -limit + 0.75);
    EXPECT_EQ(ws.m_chain.m_pCur->m_nCamera, (limit - 1) & 1);
    theApp.SaveSettings();
    EXPECT_EQ(ReadBytes(CrossLines()), bytes) << "written again alike";

    std::unique_ptr<CDrawCrossLine> later(NewCrossLine(-7.0, 7.0, 1));
    const CrossLineRecord laterRecord = MakeCrossLineRecord(*later);
    const auto* laterBytes = reinterpret_cast<const unsigned char*>(&laterRecord);
    ProgramTexts texts;
    ASSERT_TRUE(texts.Loaded());
    const struct {
        size_t records;
        int language;
        std::wstring told;
    } cases[] = {
        {static_cast<size_t>(limit) + 1, 0,
         CrossLines() + L" には十字線が 1001 本あります。最初の 1000 本だけを読み込みました。残りは終了時にこのファイルから除かれます。"},
        {100000, 1,
         CrossLines() + L" holds 100000 cross lines; only the first 1000 were loaded. The others will be removed from this "
                        L"file when the program ends."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        std::vector<unsigned char> more = bytes;
        for (size_t i = limit; i < c.records; ++i) more.insert(more.end(), laterBytes, laterBytes + sizeof(CrossLineRecord));
        WriteBytes(CrossLines(), more.data(), more.size());
        ws.m_chain.RemoveAll();
        Reset();
        g_notices.clear();
        theApp.LoadSettings();
        EXPECT_EQ(ws.m_chain.m_nCount, limit) << "the first cross lines loaded";
        EXPECT_TRUE(ReadBytes(CrossLines()) == more) << "the start leaves the file as it is";
        ASSERT_NE(theApp.m_hResEnglish, nullptr) << "the reader loads the English library";
        texts.Use(c.language);  // as the start does once it has chosen the language
        theApp.ReportStartNotices();
        theApp.ReportStartNotices();
        EXPECT_EQ(g_notices.size(), 1u) << "told once";
        if (!g_notices.empty()) {
            EXPECT_EQ(g_notices[0], c.told);
        }
        theApp.SaveSettings();
        EXPECT_TRUE(Exists(CrossLines())) << "the close deleted the file";
        EXPECT_TRUE(ReadBytes(CrossLines()) == bytes) << "the close writes back the cross lines loaded";
    }
}

// What the program writes at the limits of what it keeps, it reads back whole: the most calibration
// entries, the longest names and folders, the real numbers at the ends of their range and the
// ranged keys at both ends.
TEST_F(SettingsFile, SettingsAtTheirLimitsReadBackWhole) {
    theApp.LoadSettings();
    const std::wstring name(63, L'N'), face(LF_FACESIZE - 1, L'F');
    const std::wstring folder = g_root + L"\\" + std::wstring(kPathChars - 3 - g_root.size(), L'd') + L"\\";
    ASSERT_EQ(folder.size(), static_cast<size_t>(kPathChars - 1)) << "the longest folder the key holds";
    {
        ScopedMeasureItemsLock lock;
        CScaleChain& chain = theApp.m_scaleChain;
        chain.RemoveAll();
        for (int k = 0; k < kMaxScaleEntries; ++k) {
            SCALEPARAM e{};
            FormatText(e.Name, L"%d", k);
            e.x = k + 1;
            e.y = 1e308;
            e.Da = k % 2 ? 9 : 1;
            e.Unit = k % 4;
            e.Size = RECT{1, 1, 1, 1};
            e.Scale.Size.x = -1e308;
            e.Scale.Size.y = 4.9406564584124654e-324;
            e.Scale.Width = k % 2 ? dv::measure::kMaxPenWidth : 0;
            e.Scale.Font.lfHeight = k % 2 ? -dv::measure::kMaxFontHeight : dv::measure::kMaxFontHeight;
            wcscpy(e.Scale.Font.lfFaceName, face.c_str());
            chain.AddCopy(e);
        }
        wcscpy(chain.m_pTail->Name, name.c_str());
    }
    theApp.m_Scale.Select = kMaxScaleEntries - 1;
    theApp.m_Grid.Interval = 100000;
    theApp.m_Target.Interval = 1;
    theApp.m_Target.CircleNum = 1000;
    theApp.m_Measure.ListCount = 1000;
    theApp.m_counter.m_nMax = 1000000;
    theApp.m_counter.m_nMin = 10000;
    theApp.m_counter.m_nLevel = 255;
    theApp.m_workspace.m_proto.m_nLineWidth = dv::measure::kMaxPenWidth;
    theApp.m_workspace.m_protoCross.m_font.lfHeight = -dv::measure::kMaxFontHeight;
    wcscpy(theApp.m_workspace.m_protoCross.m_font.lfFaceName, face.c_str());
    wcscpy(theApp.m_szRecDir, folder.c_str());
    theApp.SaveSettings();

    Reset();
    theApp.LoadSettings();
    const CScaleChain& chain = theApp.m_scaleChain;
    ASSERT_EQ(chain.m_nCount, kMaxScaleEntries);
    int k = 0;
    for (const SCALEPARAM* e = chain.m_pHead; e; e = e->m_pNext, ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e->x, k + 1);
        EXPECT_EQ(e->y, 1e308);
        EXPECT_EQ(e->Da, k % 2 ? 9 : 1);
        EXPECT_EQ(e->Unit, k % 4);
        EXPECT_EQ(e->Scale.Size.x, -1e308);
        EXPECT_EQ(e->Scale.Size.y, 4.9406564584124654e-324);
        EXPECT_EQ(e->Scale.Width, k % 2 ? dv::measure::kMaxPenWidth : 0);
        EXPECT_EQ(e->Scale.Font.lfHeight, k % 2 ? -dv::measure::kMaxFontHeight : dv::measure::kMaxFontHeight);
        EXPECT_EQ(std::wstring(e->Scale.Font.lfFaceName), face);
        if (HasFailure()) break;
    }
    EXPECT_EQ(std::wstring(chain.m_pTail->Name), name);
    EXPECT_EQ(theApp.m_Scale.Select, kMaxScaleEntries - 1);
    EXPECT_EQ(theApp.m_workspace.m_proto.m_nUnit, (kMaxScaleEntries - 1) % 4) << "the last entry is current";
    EXPECT_EQ(theApp.m_Grid.Interval, 100000);
    EXPECT_EQ(theApp.m_Target.Interval, 1);
    EXPECT_EQ(theApp.m_Target.CircleNum, 1000);
    EXPECT_EQ(theApp.m_Measure.ListCount, 1000);
    EXPECT_EQ(theApp.m_counter.m_nMax, 1000000);
    EXPECT_EQ(theApp.m_counter.m_nMin, 10000);
    EXPECT_EQ(theApp.m_counter.m_nLevel, 255);
    EXPECT_EQ(theApp.m_workspace.m_proto.m_nLineWidth, dv::measure::kMaxPenWidth);
    EXPECT_EQ(theApp.m_workspace.m_protoCross.m_font.lfHeight, -dv::measure::kMaxFontHeight);
    EXPECT_EQ(std::wstring(theApp.m_workspace.m_protoCross.m_font.lfFaceName), face);
    EXPECT_EQ(std::wstring(theApp.m_szRecDir), folder);
}

// Any settings file, read and written as at two starts and ends of the program, gives the same file
// both times: what one start writes, the next reads back as it was (a count of calibration entries
// below 1 once read as none and was written as 0, which the next start read as "Default").
TEST_F(SettingsFile, TwoRestartsFromAnyFileWriteTheSameFile) {
    StartAndEnd();
    const std::string own = ReadText(Ini());
    const std::vector<std::string> values = {
        "-1", "0", "1", "2", "-2147483648", "2147483647", "99999999999", "abc", "", "nan", "-0.0", "1e400",
        "-1e-320", "0.5", "  7", "1001", std::string(300, 'x'), "-3.25",
    };
    std::mt19937 random(20261214);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::istringstream in(own);
        std::string line, text;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            const bool folder = line.find("Dir=") != std::string::npos || line.rfind("Save.Base=", 0) == 0;
            const bool count = line.rfind("m_ScaleCount=", 0) == 0;
            if (count && round < 4) line = "m_ScaleCount=" + std::to_string(-round);  // the counts below 1 first
            else if (eq != std::string::npos && !folder && random() % 3 == 0)
                line = line.substr(0, eq + 1) + values[random() % values.size()];
            text += line + "\r\n";
            if (line == "[Scale]") text += "Scale.Name_1=Old\r\nScale.x_1=3.0\r\n";  // an earlier entry's keys
        }
        WriteText(Ini(), text);
        StartAndEnd();
        const std::vector<unsigned char> first = ReadBytes(Ini());
        StartAndEnd();
        const std::vector<unsigned char> second = ReadBytes(Ini());
        EXPECT_TRUE(first == second) << std::string(first.begin(), first.end()) << "\n---\n"
                                     << std::string(second.begin(), second.end());
        if (HasFailure()) break;
    }
}

TEST_F(SettingsFile, PictureFolderIsCreatedOneLevelOnly) {
    std::wstring deep = g_root + L"\\missing\\deeper\\";
    std::wstring shallow = g_root + L"\\pictures\\";
    WritePrivateProfileStringW(L"Option", L"CurDir", deep.c_str(), Ini().c_str());
    theApp.LoadSettings();
    EXPECT_EQ(std::wstring(theApp.m_szCurDir), deep);
    EXPECT_FALSE(Exists(deep));
    WritePrivateProfileStringW(L"Option", L"CurDir", shallow.c_str(), Ini().c_str());
    theApp.LoadSettings();
    EXPECT_TRUE(PathIsDirectoryW(shallow.c_str()));
    // A settings reset reads the file again: the calibration chain is rebuilt, not doubled.
    EXPECT_EQ(theApp.m_scaleChain.m_nCount, 1);
}

// What the settings dialogs store survives the end of the program and the next start: the binning
// modes of the subsampling list and the intervals of 0 of the options pages among them.
TEST_F(SettingsFile, ValuesTheDialogsStoreSurviveARestart) {
    using Field = int& (*)();
    struct Case { const char* what; Field field; int value; };
    const Case cases[] = {
        {"subsampling 1/8", []() -> int& { return theApp.m_Camera[0].m_SubSample; }, 3},
        {"2x2 binning", []() -> int& { return theApp.m_Camera[0].m_SubSample; }, 17},
        {"4x4 binning, camera 2", []() -> int& { return theApp.m_Camera[1].m_SubSample; }, 18},
        {"8x8 binning", []() -> int& { return theApp.m_Camera[0].m_SubSample; }, 19},
        {"interval save at 0 s", []() -> int& { return theApp.m_AutoSave.Timer; }, 0},
        {"slide show at 0 s", []() -> int& { return theApp.m_Show.Timer; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        theApp.LoadSettings();
        c.field() = c.value;
        theApp.SaveSettings();
        Reset();
        theApp.LoadSettings();
        EXPECT_EQ(c.field(), c.value);
    }
    // A code no list offers keeps the value the program had.
    WriteText(Ini(), "[Camera1]\nSubSample=10\n");
    Reset();
    theApp.LoadSettings();
    EXPECT_EQ(theApp.m_Camera[0].m_SubSample, 0);
}

// A real number reads back as the value written, however large or small (the largest were cut to
// the first 63 characters of their digits).
TEST_F(SettingsFile, RealNumbersReadBackAsWritten) {
    for (const double value : {1e308, -1e308, -2.5e200, 123456.789012345, 2.5e-7, 0.1, 10.0}) {
        SCOPED_TRACE(value);
        Reset();
        theApp.LoadSettings();
        ASSERT_NE(theApp.m_scaleChain.m_pHead, nullptr);
        theApp.m_scaleChain.m_pHead->Scale.Size.x = value;
        if (value > 0) theApp.m_scaleChain.m_pHead->x = value;  // a calibration length is positive
        theApp.SaveSettings();
        Reset();
        theApp.LoadSettings();
        ASSERT_NE(theApp.m_scaleChain.m_pHead, nullptr);
        EXPECT_EQ(theApp.m_scaleChain.m_pHead->Scale.Size.x, value);
        if (value > 0) {
            EXPECT_EQ(theApp.m_scaleChain.m_pHead->x, value);
        }
    }
}

// A settings reset reads the file while the cameras run: the calibration chain changes only under
// the items' lock, which the display threads hold while they walk it.
TEST_F(SettingsFile, ReadingTheCalibrationEntriesWaitsForTheItemsLock) {
    theApp.LoadSettings();
    ASSERT_EQ(theApp.m_scaleChain.m_nCount, 1);
    wcscpy(theApp.m_scaleChain.m_pHead->Name, L"Walked");
    std::atomic<bool> done{false};
    std::thread reader;
    {
        ScopedMeasureItemsLock display;  // a display thread walking the chain
        reader = std::thread([&] {
            ReadMeasureSections(theApp);
            done = true;
        });
        Sleep(500);  // a chance to read past the lock wrongly; on a slow machine the check only gets weaker
        EXPECT_FALSE(done.load());
        EXPECT_STREQ(theApp.m_scaleChain.m_pHead->Name, L"Walked") << "rebuilt while a display thread walked it";
    }
    reader.join();
    EXPECT_TRUE(done.load());
    ASSERT_EQ(theApp.m_scaleChain.m_nCount, 1);
    EXPECT_STREQ(theApp.m_scaleChain.m_pHead->Name, L"Default");
}
