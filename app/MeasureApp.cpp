#include "app/MeasureApp.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <climits>
#include <cwchar>
#include <new>
#include <string>
#include <vector>
#include "res/resource.h"
#include "PhaseMarks.h"
#include "app/ProfileBatch.h"
#include "app/MainDlg.h"
#include "app/SettingsApp.h"
#include "app/SettingsCamera.h"
#include "app/SettingsMeasure.h"
#include "platform/FileMove.h"
#include "view/RecDlg.h"
#include "mfc/MessageBoxFace.h"

CMeasureApp theApp;

wchar_t g_szMeasureText[kMeasureTextCount][kMeasureTextLength];

const UINT kMeasureTextIds[kMeasureTextCount] = {
    IDS_MTEXT_AREA_UNIT_FMT,        IDS_MTEXT_DEGREE,               IDS_MTEXT_AREA_UNIT,
    IDS_MTEXT_ANGLE_3POINTS,        IDS_MTEXT_ANGLE_2LINES,         IDS_MTEXT_LENGTH_2POINTS,
    IDS_MTEXT_CIRCLE_CIRCUMFERENCE, IDS_MTEXT_CIRCLE_DIAMETER,      IDS_MTEXT_CIRCLE_AREA,
    IDS_MTEXT_LENGTH_PERPENDICULAR, IDS_MTEXT_LENGTH_POLYLINE,      IDS_MTEXT_LENGTH_POLYLINE_TOTAL,
    IDS_MTEXT_AREA_POLYGON,         IDS_MTEXT_AREA_RECTANGLE,       IDS_MTEXT_AREA_PARALLELOGRAM,
    IDS_MTEXT_AREA_CIRCLE,          IDS_MTEXT_LENGTH_CIRCLE,        IDS_MTEXT_DRAW_CROSSLINE,
    IDS_MTEXT_DRAW_SCALE,           IDS_MTEXT_DRAW_TEXT,            IDS_MTEXT_LENGTH_2CIRCLES,
    IDS_MTEXT_CIRCLE_RADIUS,
};

namespace {

const wchar_t kInstanceName[] = L"VELMOR_VIEWER";
const wchar_t kCompanyFolder[] = L"Velmor";
const wchar_t kProductFolder[] = L"Dravion";
const wchar_t kEnglishDialogFace[] = L"Microsoft Sans Serif";  // the face the English templates name
const wchar_t kIniName[] = L"Dravion.ini";
const wchar_t kCrossLineName[] = L"Ombrevane.dat";
const wchar_t kEnglishLibrary[] = L"ResourceEng.dll";

// The user's folders; DRAVION_USER_FOLDERS=<folder> puts both below that folder instead
// ("AppData" and "Documents"), so that a test run never touches the real profile.
BOOL UserFolder(int csidl, LPWSTR path) {
    wchar_t root[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"DRAVION_USER_FOLDERS", root, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
    FormatText(path, MAX_PATH, L"%s\\%s", root, csidl == CSIDL_APPDATA ? L"AppData" : L"Documents");
    CreateDirectoryW(path, nullptr);
    return PathIsDirectoryW(path) ? TRUE : FALSE;
}

// "<base>\Velmor\Dravion\" made below the user's folder `csidl`; false when any step fails.
bool MakeUserFolder(BOOL (*lookup)(int, LPWSTR), int csidl, wchar_t* out, size_t cap) {
    wchar_t base[MAX_PATH] = {};
    if (!lookup(csidl, base)) return false;
    wchar_t company[512], product[512];
    FormatText(company, L"%s\\%s", base, kCompanyFolder);
    if (!CreateDirectoryTree(company)) return false;
    FormatText(product, L"%s\\%s\\", company, kProductFolder);
    if (!CreateDirectoryTree(product)) return false;
    FormatText(out, cap, L"%s", product);
    return true;
}

void ReadFileVersion(LPCWSTR modulePath, wchar_t* out, size_t cap) {
    out[0] = 0;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(modulePath, &handle);
    if (size == 0) return;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(modulePath, 0, size, block.data())) return;
    WORD* lang = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&lang), &len) ||
        !lang || len < 2 * sizeof(WORD))
        return;
    wchar_t key[64];
    FormatText(key, L"\\StringFileInfo\\%04x%04x\\FileVersion", lang[0], lang[1]);
    wchar_t* value = nullptr;
    if (VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&value), &len) && value && len)
        FormatText(out, cap, L"%s", value);
}

}  // namespace

CMeasureApp::CMeasureApp() : CWinApp(nullptr) {}

CMeasureApp::~CMeasureApp() {
    delete[] m_pMonitorRects;
    m_pMonitorRects = nullptr;
    m_nMonitors = 0;
    if (m_hResEnglish) FreeLibrary(m_hResEnglish);
    m_hResEnglish = nullptr;
    // The members follow in reverse order (counter, calibration chain, workspace, file list, cameras);
    // the single-instance rule is released last, by its own destructor.
}

BOOL CALLBACK MonitorEnumProc(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    auto* app = reinterpret_cast<CMeasureApp*>(data);
    RECT* grown = new (std::nothrow) RECT[app->m_nMonitors + 1];
    if (!grown) return TRUE;
    for (int i = 0; i < app->m_nMonitors; ++i) grown[i] = app->m_pMonitorRects[i];
    grown[app->m_nMonitors] = rect ? *rect : RECT{};
    delete[] app->m_pMonitorRects;
    app->m_pMonitorRects = grown;
    ++app->m_nMonitors;
    return TRUE;
}

void CMeasureApp::BuildMonitorTable() {
    delete[] m_pMonitorRects;
    m_nMonitors = 0;
    m_pMonitorRects = nullptr;
    EnumDisplayMonitors(nullptr, nullptr, MonitorEnumProc, reinterpret_cast<LPARAM>(this));
}

int CMeasureApp::ChooseLanguage(LPCWSTR cmdLine, int& select, LANGID systemLangId) {
    if (cmdLine && wcscmp(cmdLine, L"/English") == 0) select = 1;
    if (cmdLine && wcscmp(cmdLine, L"/Japanese") == 0) select = 0;
    // Any value other than a language (a hand-edited file) is taken like -1, so texts never go empty.
    if (select != 0 && select != 1) select = systemLangId == kJapaneseLangId ? 0 : 1;
    return select;
}

void CMeasureApp::LoadMeasureTexts(int language, HINSTANCE exe, HINSTANCE english) {
    for (int i = 0; i < kMeasureTextCount; ++i) {
        wchar_t buf[kTextMax];
        LoadTextFrom(buf, kTextMax, kMeasureTextIds[i], language, exe, english);
        wmemset(g_szMeasureText[i], 0, kMeasureTextLength);
        wcsncpy(g_szMeasureText[i], buf, kMeasureTextLength - 1);
    }
}

void CMeasureApp::BuildTitle(wchar_t* title, size_t cap, LPCWSTR modulePath) {
    wchar_t version[128] = {};
    if (modulePath) ReadFileVersion(modulePath, version, 128);
    FormatText(title, cap, L"Dravion Version %s", version);
}

void CMeasureApp::MoveSettingsFile(LPCWSTR bareName, LPCWSTR exeDir, LPCWSTR destination) {
    // A file of that name in the working folder is the one in use: then nothing moves.
    if (PathFileExistsW(bareName)) return;
    wchar_t source[512];
    FormatText(source, L"%s%s", exeDir, bareName);
    if (!PathFileExistsW(source)) return;
    if (CopyFileW(source, destination, TRUE)) DeleteFileW(source);
}

void CMeasureApp::InitFolders(LPCWSTR exeDir) {
    BOOL (*lookup)(int, LPWSTR) = m_pfnSpecialFolder ? m_pfnSpecialFolder : UserFolder;
    if (MakeUserFolder(lookup, CSIDL_APPDATA, m_szSettingsDir, 512)) {
        FormatText(m_szIniPath, L"%s%s", m_szSettingsDir, kIniName);
        FormatText(m_szCrossLinePath, L"%s%s", m_szSettingsDir, kCrossLineName);
    } else {
        FormatText(m_szIniPath, L"%s%s", exeDir, kIniName);
        FormatText(m_szCrossLinePath, L"%s%s", exeDir, kCrossLineName);
        FormatText(m_szSettingsDir, L"%s", exeDir);
    }
    if (!MakeUserFolder(lookup, CSIDL_PERSONAL, m_szDataDir, 512)) FormatText(m_szDataDir, L"%s", exeDir);

    MoveSettingsFile(kIniName, exeDir, m_szIniPath);
    MoveSettingsFile(kCrossLineName, exeDir, m_szCrossLinePath);
}

void CMeasureApp::InitDefaultSettings() {
    m_bTwoCameras = 0;
    m_nCurCamera = 0;
    for (int i = 0; i < 2; ++i) DefaultCameraSettings(m_Camera[i], i);
    m_Design = DesignSettings{};
    m_Measure = MeasureDisplaySettings{};
    DefaultAppSettings(*this);
    DefaultMeasureSettings(*this);
    m_bCodecSet = 0;
    m_compVars = COMPVARS{};
    m_compVars.cbSize = sizeof(COMPVARS);
    m_codecInfo = ICINFO{};
    m_codecInfo.dwSize = sizeof(ICINFO);
    m_pImageSetDlg = nullptr;
    m_pImageSetDlgS = nullptr;
    m_pFocusDlg = nullptr;
    m_pHistogramDlg = nullptr;
    m_pMultiFocusDlg = nullptr;
    for (int& v : m_histogram) v = 0;
    m_bHalftoneStretch = 1;

    wchar_t exeDir[MAX_PATH];
    GetExeFolder(exeDir, MAX_PATH);
    InitFolders(exeDir);
    GetSimdFlags(this);
}

void CMeasureApp::LoadEnglishLibrary() {
    // Loaded again at a settings reset while it may be the current resource module: the new
    // reference is taken before the old one is given back, so the module never leaves memory.
    HINSTANCE previous = m_hResEnglish;
    wchar_t path[512];
    FormatExePath(path, L"%s", kEnglishLibrary);
    m_hResEnglish = LoadLibraryW(path);
    if (!m_hResEnglish) m_hResEnglish = previous;
    else if (previous) FreeLibrary(previous);
}

void CMeasureApp::LoadSettings() {
    // The profile functions take a file they cannot open (a backup or scan tool holding it without
    // sharing) for an empty one: it is waited for first, and held open with leave to read and write
    // until every key is read, so that no such hold starts in the middle. One still unreadable
    // leaves the defaults, and the file is left to the user.
    const dv::FileOpenedWaitingForReaders ini(m_szIniPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    m_bIniNotRead = ini.Unreadable();
    for (int i = 0; i < 2; ++i) ReadCameraSections(m_Camera[i], i, m_szIniPath);
    ReadOptionHead(*this);
    AVIFileInit();
    wchar_t codecPath[512];
    FormatText(codecPath, L"%sCodec.cp", m_szSettingsDir);
    CRecDlg::LoadCodecSettings(codecPath, &m_compVars, &m_codecInfo, m_bCodecSet);
    m_fileList.m_nThumbWidth = m_dpi.ScaleX(140);
    m_fileList.m_nThumbHeight = m_dpi.ScaleY(105);
    ReadThumbNailAndOption(*this);
    ReadDesignHead(*this);
    // The executable's own module: at a settings reset in English the current resource module
    // is the English library, which must not become the Japanese one.
    m_hResExe = m_hInstance ? m_hInstance : GetModuleHandleW(nullptr);
    LoadEnglishLibrary();
    ReadDesignTail(*this);
    ReadTwoCamMode(*this);
    ReadMeasureSections(*this);
    m_bNotReadUntold = m_bIniNotRead || m_bCrossLineFileNotRead;
}

// The keys go to a ProfileBatch, which puts the file in place whole or leaves it as it was: a save
// cut short (a full disk, a file held open elsewhere) keeps the previous settings whole, and the
// user is told which files kept them. "Codec.cp" and the cross-line file are replaced the same way.
void CMeasureApp::SaveSettings() {
    wchar_t codecPath[512];
    FormatText(codecPath, L"%sCodec.cp", m_szSettingsDir);
    const bool codecSaved =
        !m_bCodecSet || CRecDlg::SaveCodecSettings(codecPath, &m_compVars, &m_codecInfo, m_bCodecSet) != 0;
    AVIFileExit();
    dv::PhaseMark("settings: compressor saved");
    const bool iniSaved = SaveIniSections();
    const bool crossLinesSaved = WriteCrossLines(*this);
    std::vector<const wchar_t*> notSaved;
    if (!iniSaved) notSaved.push_back(m_szIniPath);
    if (!crossLinesSaved) notSaved.push_back(m_szCrossLinePath);
    if (!codecSaved) notSaved.push_back(codecPath);
    if (!notSaved.empty()) ReportSettingsNotSaved(notSaved);
}

bool CMeasureApp::SaveIniSections() {
    // A file the start could not read holds the user's settings, not this run's defaults.
    if (m_bIniNotRead) return true;
    ProfileBatch batch(m_szIniPath);
    WriteSettingsFile();
    dv::PhaseMark("settings: keys written");
    return batch.Commit();
}

void CMeasureApp::ReportSettingsNotSaved(const std::vector<const wchar_t*>& files) {
    if (m_nNotSavedReports++ > 0) return;
    std::wstring names;
    for (const wchar_t* file : files) {
        if (!names.empty()) names += L"\r\n";
        names += file;
    }
    wchar_t format[kTextMax];
    std::vector<wchar_t> text(kTextMax + names.size());
    FormatText(text.data(), text.size(), LoadText(format, IDS_SETTINGS_NOT_SAVED), names.c_str());
    if (m_pfnShowNotSaved) {
        m_pfnShowNotSaved(text.data());
        return;
    }
    // The program's box (the face of the interface's language), unowned: the save at the close runs
    // after the main window has gone.
    AfxShowMessageBox(nullptr, text.data(), m_szTitle, MB_OK | MB_ICONWARNING);
}

void CMeasureApp::ReportStartNotices() {
    ReportFilesNotRead();
    ReportCrossLinesNotLoaded();
}

void CMeasureApp::ReportFilesNotRead() {
    if (!m_bNotReadUntold) return;
    m_bNotReadUntold = false;
    const struct {
        bool notRead;
        const wchar_t* path;
        UINT text;
    } files[] = {
        {m_bIniNotRead, m_szIniPath, IDS_SETTINGS_NOT_READ},
        {m_bCrossLineFileNotRead, m_szCrossLinePath, IDS_CROSS_LINES_NOT_READ},
    };
    for (const auto& f : files) {
        if (!f.notRead) continue;
        wchar_t format[kTextMax], text[kTextMax + 512];
        ShowStartNotice(FormatText(text, LoadText(format, f.text), f.path));
    }
}

void CMeasureApp::ShowStartNotice(const wchar_t* text) {
    if (m_pfnShowStartNotice) m_pfnShowStartNotice(text);
    else AfxShowMessageBox(nullptr, text, m_szTitle, MB_OK | MB_ICONWARNING);
}

void CMeasureApp::ReportCrossLinesNotLoaded() {
    const unsigned long long held = m_nCrossLinesInFile;
    m_nCrossLinesInFile = 0;
    if (held <= static_cast<unsigned long long>(kMaxCrossLineRecords)) return;
    const int shown = held > INT_MAX ? INT_MAX : static_cast<int>(held);
    wchar_t format[kTextMax], text[kTextMax + 512];
    FormatText(text, LoadText(format, IDS_CROSS_LINES_NOT_LOADED), m_szCrossLinePath, shown, kMaxCrossLineRecords);
    ShowStartNotice(text);
}

void CMeasureApp::WriteSettingsFile() {
    for (int i = 0; i < 2; ++i) WriteCameraSections(m_Camera[i], i, m_szIniPath);
    WriteOptionHead(*this);
    WriteThumbNailAndOption(*this);
    WriteDesign(*this);
    WriteTwoCamMode(*this);
    WriteMeasureSections(*this);
}

BOOL CMeasureApp::InitInstance() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    CWinApp::InitInstance();
    AfxEnableControlContainer();

    BuildMonitorTable();
    if (!m_singleInstance.Check(kInstanceName)) return FALSE;

    InitDefaultSettings();
    LoadSettings();
    dv::PhaseMark("settings read");

    m_nLanguage = ChooseLanguage(m_lpCmdLine, m_Design.Select, m_pfnSystemLangId());
    m_bShowXYAtStart = m_Measure.ShowXY;
    // English without its library: this run uses the executable's Japanese resources; the choice
    // stays stored, so the next start with the library present is English again.
    if (m_nLanguage == 1 && !m_hResEnglish) m_nLanguage = 0;
    if (m_nLanguage == 1) AfxSetResourceHandle(m_hResEnglish);
    // The system's message font is the Japanese face here: English boxes take the English dialogs'.
    AfxSetMessageBoxFace(m_nLanguage == 1 ? kEnglishDialogFace : nullptr);

    LoadMeasureTexts(m_nLanguage, m_hResExe, m_hResEnglish);

    wchar_t module[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(GetModuleHandleW(nullptr), module, MAX_PATH);
    BuildTitle(m_szTitle, 256, n < MAX_PATH ? module : nullptr);
    dv::PhaseMark("resources loaded");
    ReportStartNotices();

    if (!InitCameras()) return FALSE;

    // The main dialog's loop is the program's main loop.
    auto* mainDlg = new CMainDlg;
    m_pMainWnd = mainDlg;
    mainDlg->DoModal();
    dv::PhaseMark("main dialog ended");

    SaveSettings();
    dv::PhaseMark("settings written");
    Sleep(10);
    m_pMainWnd = nullptr;
    delete mainDlg;
    return FALSE;
}
