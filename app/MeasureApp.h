// The application object: every persistent setting, the camera records, the folders and the
// start-up of the program. All subsystems read and write its fields directly.
#pragma once
#include <windows.h>
#include <vfw.h>

#include <atomic>
#include <vector>

#include "mfc/Mfc.h"
#include "app/Win32Util.h"
#include "app/AppSettings.h"
#include "camera/CameraUnit.h"
#include "image/CpuCaps.h"
#include "measure/MeasureWorkspace.h"
#include "measure/ScaleParam.h"
#include "view/FrameAnalysis.h"
#include "view/ImageFileList.h"

class CImageSetDlg;
class CImageSetDlgS;
class CFocusDlg;
class CHistogramDlg;
class CMultiFocusDlg;
class CLoadingDlg;
class CMeasureSetDlg;
class CCalibSetDlg;
class CCounterSetDlg;
class CTargetSetDlg;

// Layout, language and start-up keys of the section "Design".
struct DesignSettings {
    int Move = 0;
    int SplitPos = 0;
    int Flg = 1;
    int MenuLR = 0;
    int TNTB = 0;
    int TNPriority = 0;
    int Select = -1;  // interface language: 0 Japanese, 1 English, -1 from the system language
    int Login = 1;
};

// Display flags of the section "Measure".
struct MeasureDisplaySettings {
    int SaveFlg = 1;
    int ShowFlg = 0;
    int ShowXY = 0;
    int ListCount = 20;  // rows of the measurement result list
};

// Unit suffixes and names of the measurement kinds, in the current language.
constexpr int kMeasureTextCount = 22;
constexpr int kMeasureTextLength = 64;
extern wchar_t g_szMeasureText[kMeasureTextCount][kMeasureTextLength];
// String id of each slot of g_szMeasureText.
extern const UINT kMeasureTextIds[kMeasureTextCount];

// The system language that means Japanese.
constexpr LANGID kJapaneseLangId = 1041;

// The CPU capability record comes first: its words are m_dwSimdCaps and m_dwSimdUse, and the
// application object can be passed wherever the record is read.
class CMeasureApp : public CWinApp, public CpuCapsRecord {
public:
    CMeasureApp();
    ~CMeasureApp() override;

    BOOL InitInstance() override;

    void InitDefaultSettings();
    void LoadSettings();
    void SaveSettings();
    // Every section of the settings file, written to the file `m_szIniPath` names.
    void WriteSettingsFile();
    // Says that files of the settings (`files`: their paths, each named on a line of its own) could
    // not be written whole and keep what they held: once a run, however many writes failed.
    void ReportSettingsNotSaved(const std::vector<const wchar_t*>& files);
    // What the start has to tell once it has chosen the language: a file it could not read (and
    // the close leaves as it is), then a cross-line file with more cross lines than were loaded.
    // Each is told once.
    void ReportStartNotices();
    // Says, once, that the cross-line file read last held more cross lines than were loaded (the
    // rest leave the file at the close).
    void ReportCrossLinesNotLoaded();
    int InitCameras();
    // The camera-start worker's work (app/CameraStart.cpp): creates, chooses and opens the cameras;
    // 1 when at least one device was opened, else 0.
    int OpenCamerasWorker();
    // The per-camera configuration file of the camera types that need one: 1 to go on, 0 to end.
    int SelectCameraConfigFile(int camera);

    // Folders and migration of the defaults: the settings and data folders below the user's
    // application-data and documents folders, else in `exeDir` (drive and directory, ending in a
    // separator); settings files lying only in `exeDir` are moved into the settings folder.
    void InitFolders(LPCWSTR exeDir);
    // Applies "/English" or "/Japanese" (the whole command line, exactly) to `select`, resolves -1
    // by the system language, stores the choice back and returns the language.
    static int ChooseLanguage(LPCWSTR cmdLine, int& select, LANGID systemLangId);
    // Fills g_szMeasureText from the module of `language`, each text cut to 63 characters.
    static void LoadMeasureTexts(int language, HINSTANCE exe, HINSTANCE english);
    // "Dravion Version %s" with the file version of the module at `modulePath` (empty when none).
    static void BuildTitle(wchar_t* title, size_t cap, LPCWSTR modulePath);

    // Where the user's folders are (SHGetSpecialFolderPathW without creation). Tests point it
    // elsewhere; the environment variable DRAVION_USER_FOLDERS does the same for the program.
    BOOL (*m_pfnSpecialFolder)(int csidl, LPWSTR path) = nullptr;
    // The system's default language id (GetSystemDefaultLangID); replaceable for tests.
    LANGID (WINAPI* m_pfnSystemLangId)() = GetSystemDefaultLangID;
    // Shows ReportSettingsNotSaved's text (null: a message box); replaceable for tests.
    void (*m_pfnShowNotSaved)(const wchar_t* text) = nullptr;
    std::atomic<int> m_nNotSavedReports{0};  // reports made this run
    // Shows each text of ReportStartNotices (null: a message box); replaceable for tests.
    void (*m_pfnShowStartNotice)(const wchar_t* text) = nullptr;
    unsigned long long m_nCrossLinesInFile = 0;  // records of the cross-line file at its last read
    // The cross-line file was refused at its last read (broken or foreign): the close keeps it unless
    // the run has cross lines of its own to write in its place.
    bool m_bCrossLineFileRefused = false;
    // The file was there at its last read and could not be read, not even after the wait for a
    // program holding it: the run has the defaults, and nothing of the program replaces, empties or
    // deletes the file (a settings reset that backed it up makes it the program's again).
    bool m_bIniNotRead = false;
    bool m_bCrossLineFileNotRead = false;
    bool m_bNotReadUntold = false;  // a file of the last read was not read, and the user is yet to be told

    CSingleInstance m_singleInstance;
    int m_nLanguage = 0;
    WCHAR m_szTitle[256] = {};
    int m_bDShowPropertyPage = 0;
    int m_bHalftoneStretch = 0;
    int m_bShowXYAtStart = 0;
    WCHAR m_szIniPath[512] = {};
    WCHAR m_szCrossLinePath[512] = {};
    WCHAR m_szSettingsDir[512] = {};
    WCHAR m_szDataDir[512] = {};
    CDpiScale m_dpi;
    int m_nMonitors = 0;
    RECT* m_pMonitorRects = nullptr;
    int m_bTwoCameras = 0;
    // The camera selection dialog stored the devices of this start: the worker keeps them even
    // when the dialog switched itself off ("Login" 0).
    int m_bDevicesChosen = 0;
    int m_nCurCamera = 0;
    int m_TwoCamMode[9] = {};
    CCameraUnit m_Camera[2];  // index 0 is camera 1 of the settings file
    int m_bCodecSet = 0;
    COMPVARS m_compVars = {};
    ICINFO m_codecInfo = {};
    CImageSetDlg* m_pImageSetDlg = nullptr;
    CImageSetDlgS* m_pImageSetDlgS = nullptr;
    CFocusDlg* m_pFocusDlg = nullptr;
    CHistogramDlg* m_pHistogramDlg = nullptr;
    CMultiFocusDlg* m_pMultiFocusDlg = nullptr;
    CImageFileList m_fileList;  // the picture files of the current folder (thumbnail pane)
    int m_nSlideDir = 0;        // the slide show's direction, 0 while none runs
    int m_nSlideIndex = 0;      // file shown by the slide show; anchor of Shift-click in the pane
    // Histogram tables of the histogram popup (256 KiB); their layout belongs to that popup.
    int m_histogram[65536] = {};
    // Analysis results and switches of the popups, written by the image windows' worker threads
    // and read by the popups on their own timers.
    std::atomic<int> m_bFocusShown{0};
    std::atomic<int> m_nFocusState{0};   // focus measure of the last analysed frame
    std::atomic<int> m_nFocusValue{0};   // focus position (the camera's register 48)
    FocusSweepState m_focusSweep;        // the focus popup's manual sweep
    std::atomic<int> m_bHistogramShown{0};
    // Line profiles of the profile windows. The list is changed on the window's thread under the
    // exclusive lock; the workers walk it under the shared lock, so a record is never freed while
    // it is sampled.
    SRWLOCK m_profilesLock = SRWLOCK_INIT;
    std::vector<std::unique_ptr<LineProfileRecord>> m_profiles;
    int m_nProfileMode = 0;  // line profile: 0 off, 1 placing a new line, 2 dragging a line
    int m_nProfileSel = -1;     // index of the profile being placed or dragged, -1 none
    int m_nProfileDragPt = -1;  // end point being placed or dragged, -1 none
    double m_ptProfile[6] = {};  // profile drag: grab point x, y, then the ends x0, y0, x1, y1 at the grab
    CMeasureWorkspace m_workspace;
    CScaleChain m_scaleChain;  // calibration entries
    CAutoCounter m_counter;
    HINSTANCE m_hResExe = nullptr;
    HINSTANCE m_hResEnglish = nullptr;
    void* m_pPrimaryView = nullptr;
    int m_bPrimaryValid = 0;
    int m_bPrimaryChanged = 0;
    void* m_pPrimaryCopy = nullptr;
    RECT m_rcPrimaryVisible = {};
    CLoadingDlg* m_pLoadingDlg = nullptr;
    int m_nCameraStartResult = 0;
    HANDLE m_hCameraStartEvent = nullptr;

    // Settings of single Parts.
    DesignSettings m_Design;
    MeasureDisplaySettings m_Measure;
    // Sections "Option" and "ThumbNail".
    int m_nRecFolderMode = 0;  // folder of recordings: 0 the picture folder, 1 m_szRecDir
    int m_nRecTextPos = 0;     // corner of the text drawn into recordings, 0 none
    WCHAR m_szRecDir[kPathChars] = {};
    int m_nZoom[2] = {};       // zoom per camera in percent, 0 fits the window
    WCHAR m_szCurDir[kPathChars] = {};  // folder of saved still pictures
    int m_bShowMenu = 0;
    int m_bShowThumbnail = 0;
    AutoFocusSettings m_AutoFocus;
    SaveSettingsBlock m_Save;
    AutoSaveSettings m_AutoSave;
    // Set while an interval save runs; the display and DirectShow threads read it per frame.
    std::atomic<int> m_bAutoSaveRunning{0};
    SlideShowSettings m_Show;
    LineProfileSettings m_Profile;
    ThumbNailSettings m_ThumbNail;
    std::atomic<int> m_nThumbTimer{0};  // the thumbnail builder's pause, ms (builder and UI write it)
    // Section "Design" beyond m_Design: the control-panel groups; the splitter drag start.
    CategorySetting m_Category[kCategoryCount];
    POINT m_ptSplitDrag = {};
    // Sections "Measure" and "Scale" beyond the workspace.
    GridSettings m_Grid;
    TargetSettings m_Target;
    int m_nTargetDrag = -1;
    ScaleSelection m_Scale;
    int m_nScaleDrag = -1;  // -1 none, 0..4 a handle of the reference cross, 10 the scale bar
    CMeasureSetDlg* m_pMeasureSetDlg = nullptr;
    CCalibSetDlg* m_pCalibSetDlg = nullptr;
    CCounterSetDlg* m_pCounterSetDlg = nullptr;
    CTargetSetDlg* m_pTargetSetDlg = nullptr;

private:
    // The settings file's keys, put in place whole (ProfileBatch); false when they could not be.
    bool SaveIniSections();
    void ReportFilesNotRead();
    void ShowStartNotice(const wchar_t* text);
    void BuildMonitorTable();
    void LoadEnglishLibrary();
    void MoveSettingsFile(LPCWSTR bareName, LPCWSTR exeDir, LPCWSTR destination);
};

extern CMeasureApp theApp;

// Monitor enumeration callback: appends the monitor's rectangle to the application's table.
BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);
