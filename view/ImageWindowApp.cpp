// The image window's accessor over the application object: the one file of the window that knows
// the application.

#include "view/ImageWindowApp.h"
#include "app/MeasureApp.h"
#include "view/MyFileDialog.h"
#include "app/PathDialogs.h"
#include "platform/ConditionWait.h"
#include "mfc/MessageBoxFace.h"

namespace dv::view {

// Histogram() hands the application's table out as a HistogramTable reference, and this check
// stops the build if the two sizes differ.
static_assert(sizeof(theApp.m_histogram) == sizeof(HistogramTable));

CCameraUnit& ImageWindowApp::Camera(int index) { return theApp.m_Camera[index]; }
int& ImageWindowApp::CurCamera() { return theApp.m_nCurCamera; }
CWnd* ImageWindowApp::MainWnd() { return theApp.m_pMainWnd; }
const wchar_t* ImageWindowApp::AppName() { return theApp.m_pszAppName; }
const CpuCapsRecord& ImageWindowApp::Caps() { return theApp; }
HINSTANCE ImageWindowApp::TextModule() {
    // The English module is used only when it was actually loaded: with m_nLanguage 1 but
    // m_hResEnglish null, the texts still come from m_hResExe.
    return theApp.m_nLanguage == 1 && theApp.m_hResEnglish ? theApp.m_hResEnglish : theApp.m_hResExe;
}

// These accessors return references, so a window reads and writes the application's fields
// directly through them, with no copy to keep in step.
void*& ImageWindowApp::PrimaryView() { return theApp.m_pPrimaryView; }
void*& ImageWindowApp::PrimaryCopy() { return theApp.m_pPrimaryCopy; }
int& ImageWindowApp::PrimaryValid() { return theApp.m_bPrimaryValid; }
int& ImageWindowApp::PrimaryChanged() { return theApp.m_bPrimaryChanged; }
RECT& ImageWindowApp::PrimaryVisible() { return theApp.m_rcPrimaryVisible; }

// Camera 1 uses slot 1 and every other value uses slot 0, so an index of -1 or 2 reads m_nZoom[0]
// and only those two slots are reached.
int& ImageWindowApp::ZoomPercent(int camera) { return theApp.m_nZoom[camera == 1 ? 1 : 0]; }
int& ImageWindowApp::HalftoneStretch() { return theApp.m_bHalftoneStretch; }
int& ImageWindowApp::DesignMove() { return theApp.m_Design.Move; }
int& ImageWindowApp::RecTextPos() { return theApp.m_nRecTextPos; }
GridSettings& ImageWindowApp::Grid() { return theApp.m_Grid; }
TargetSettings& ImageWindowApp::Target() { return theApp.m_Target; }
ScaleSelection& ImageWindowApp::Scale() { return theApp.m_Scale; }
CScaleChain& ImageWindowApp::ScaleChain() { return theApp.m_scaleChain; }
CMeasureWorkspace& ImageWindowApp::Workspace() { return theApp.m_workspace; }
int ImageWindowApp::ShowXYAtStart() { return theApp.m_bShowXYAtStart; }
// Both SlideDir() and Show() are called through the virtual accessors, so a derived test instance
// decides this result with its own overrides.
int ImageWindowApp::LoadsStillMeasurement() { return SlideDir() == 0 || Show().Measure; }
CAutoCounter& ImageWindowApp::Counter() { return theApp.m_counter; }
CMultiFocusDlg*& ImageWindowApp::MultiFocusPopup() { return theApp.m_pMultiFocusDlg; }
int& ImageWindowApp::MeasureSaveFlg() { return theApp.m_Measure.SaveFlg; }
int& ImageWindowApp::MeasureShowFlg() { return theApp.m_Measure.ShowFlg; }
int& ImageWindowApp::MeasureLink() {
    // The comment lists the mode names in order; Measure is the ninth, which is index 8 counting
    // from 0.
    constexpr int kTwoCamMeasure = 8;  // Run, Camera, Scale, Save, CamSet, Filter, Binary, AI, Measure
    return theApp.m_TwoCamMode[kTwoCamMeasure];
}

int& ImageWindowApp::ScaleDrag() { return theApp.m_nScaleDrag; }
int& ImageWindowApp::TargetDrag() { return theApp.m_nTargetDrag; }
int& ImageWindowApp::TwoCameras() { return theApp.m_bTwoCameras; }
int& ImageWindowApp::DesignFlg() { return theApp.m_Design.Flg; }
int& ImageWindowApp::SlideDir() { return theApp.m_nSlideDir; }
int& ImageWindowApp::DShowPropertyPage() { return theApp.m_bDShowPropertyPage; }
int& ImageWindowApp::ProfileMode() { return theApp.m_nProfileMode; }
int& ImageWindowApp::ProfileSel() { return theApp.m_nProfileSel; }
int& ImageWindowApp::ProfileDragPt() { return theApp.m_nProfileDragPt; }
double* ImageWindowApp::ProfileGrab() { return theApp.m_ptProfile; }
LineProfileSettings& ImageWindowApp::ProfileParam() { return theApp.m_Profile; }

std::atomic<int>& ImageWindowApp::FocusShown() { return theApp.m_bFocusShown; }
std::atomic<int>& ImageWindowApp::FocusState() { return theApp.m_nFocusState; }
std::atomic<int>& ImageWindowApp::FocusValue() { return theApp.m_nFocusValue; }
FocusSweepState& ImageWindowApp::FocusSweep() { return theApp.m_focusSweep; }
AutoFocusSettings& ImageWindowApp::AutoFocus() { return theApp.m_AutoFocus; }
std::atomic<int>& ImageWindowApp::HistogramShown() { return theApp.m_bHistogramShown; }
HistogramTable& ImageWindowApp::Histogram() { return theApp.m_histogram; }
CHistogramDlg*& ImageWindowApp::HistogramDlg() { return theApp.m_pHistogramDlg; }
CFocusDlg*& ImageWindowApp::FocusDlg() { return theApp.m_pFocusDlg; }
SRWLOCK& ImageWindowApp::ProfilesLock() { return theApp.m_profilesLock; }
LineProfileList& ImageWindowApp::Profiles() { return theApp.m_profiles; }

void ImageWindowApp::ChooseSaveFilterIndex(int colour) {
    SaveSettingsBlock& save = Save();
    // Colour 1 takes FileType[1]; any other value, 0 or 2 alike, takes FileType[0]. The result is
    // stored in FilterIndex, which SaveFilterIndex() later reads.
    save.FilterIndex = save.FileType[colour == 1 ? 1 : 0];
}
int ImageWindowApp::SaveFilterIndex() { return Save().FilterIndex; }
SaveSettingsBlock& ImageWindowApp::Save() { return theApp.m_Save; }
const wchar_t* ImageWindowApp::StillFolder() { return theApp.m_szCurDir; }
namespace {
// Readers take the lock shared in CopyStillFolder and SetCurDir takes it exclusive. StillFolder()
// and CurDir() return the buffer without taking it.
SRWLOCK g_folderLock = SRWLOCK_INIT;  // the still folder: one writer (the UI thread), saving readers
}  // namespace
void ImageWindowApp::CopyStillFolder(wchar_t* out, size_t size) {
    // Returns without writing when there is no buffer or it has no room.
    if (!out || size == 0) return;
    AcquireSRWLockShared(&g_folderLock);
    // lstrcpynW copies at most size-1 characters and ends them with a NUL, so a folder longer than
    // `out` comes back cut short but terminated.
    lstrcpynW(out, StillFolder(), static_cast<int>(size));
    ReleaseSRWLockShared(&g_folderLock);
}
void ImageWindowApp::SetCurDir(const wchar_t* folder) {
    dv::SrwExclusive hold(g_folderLock);
    // CurDir() and StillFolder() return the same m_szCurDir buffer, so a reader under the shared
    // lock never sees a half-written folder. A longer folder is cut to kPathChars-1 characters.
    lstrcpynW(CurDir(), folder, kPathChars);
}
int ImageWindowApp::RecFolderMode() { return theApp.m_nRecFolderMode; }
const wchar_t* ImageWindowApp::RecFolder() { return theApp.m_szRecDir; }
const wchar_t* ImageWindowApp::RecCompressor() { return theApp.m_codecInfo.szDescription; }
int ImageWindowApp::AutoSaveRunning() { return theApp.m_bAutoSaveRunning.load(); }
int ImageWindowApp::AutoSaveTimer() { return theApp.m_AutoSave.Timer; }
// This is kept virtual so a test can supply a fixed time for file names.
SYSTEMTIME ImageWindowApp::LocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}
int ImageWindowApp::AskStillPath(HWND owner, wchar_t* path, size_t size, int filterIndex) {
    // TextModule() is passed along so the dialog's texts follow the chosen language.
    return AskStillPathByDialog(owner, path, size, filterIndex, TextModule());
}

// The choice of a configuration file (a prompt for camera type 48) comes with the application
// shell's camera selection; until then the file set in the record stands.
int ImageWindowApp::SelectCameraConfigFile(int) { return 1; }

CImageFileList& ImageWindowApp::FileList() { return theApp.m_fileList; }
wchar_t* ImageWindowApp::CurDir() { return theApp.m_szCurDir; }
int& ImageWindowApp::SlideIndex() { return theApp.m_nSlideIndex; }
SlideShowSettings& ImageWindowApp::Show() { return theApp.m_Show; }
ThumbNailSettings& ImageWindowApp::ThumbNail() { return theApp.m_ThumbNail; }
std::atomic<int>& ImageWindowApp::ThumbTimer() { return theApp.m_nThumbTimer; }
int ImageWindowApp::DpiX() { return theApp.m_dpi.ScaleX(96); }
int ImageWindowApp::DpiY() { return theApp.m_dpi.ScaleY(96); }
int ImageWindowApp::AskYesNo(HWND owner, const wchar_t* text) {
    // Any result other than IDYES, including a failed or closed box, is reported as IDNO.
    return AfxShowMessageBox(owner, text, AppName(), MB_YESNO | MB_ICONQUESTION) == IDYES ? IDYES : IDNO;
}
int ImageWindowApp::BrowseFolder(HWND owner, wchar_t* folder) {
    // The browser works on a local copy, so when it is cancelled the caller's folder is left as it
    // was and 0 is returned.
    wchar_t chosen[kPathChars];
    lstrcpynW(chosen, folder, kPathChars);
    if (!::BrowseForFolder(owner, chosen, kPathChars, TRUE)) return 0;
    // The caller's buffer must hold kPathChars characters; only a confirmed choice is written
    // back.
    lstrcpynW(folder, chosen, kPathChars);
    return 1;
}

ImageWindowApp& DefaultImageWindowApp() {
    // This is a function-local static, made on the first call and shared by every caller after
    // that. C++ makes that first construction happen once even when several threads call at the
    // same time.
    static ImageWindowApp app;
    return app;
}

}  // namespace dv::view
