// ImageWindowApp: the one way an image window reaches the application's settings and shared state.
// Each member returns the application field named in its comment; the default instance works on
// the application object, and a test hands a window its own (derived, overriding what it needs) so
// the window runs without the application.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "mfc/Mfc.h"
#include "app/AppSettings.h"
#include "image/CpuCaps.h"
#include "measure/MeasureWorkspace.h"
#include "measure/ScaleParam.h"
#include "view/FrameAnalysis.h"
#include "view/ImageFileList.h"

class CCameraUnit;
class CMultiFocusDlg;
class CHistogramDlg;
class CFocusDlg;

namespace dv::view {

using HistogramTable = int[kHistogramEntries];
using LineProfileList = std::vector<std::unique_ptr<LineProfileRecord>>;

class ImageWindowApp {
public:
    virtual ~ImageWindowApp() = default;

    // Cameras and windows.
    virtual CCameraUnit& Camera(int index);   // m_Camera[index]
    virtual int& CurCamera();                 // m_nCurCamera
    virtual CWnd* MainWnd();                  // m_pMainWnd
    virtual const wchar_t* AppName();         // m_pszAppName
    virtual const CpuCapsRecord& Caps();      // the application's CPU capability record
    // Module of the interface texts: m_hResEnglish when m_nLanguage is 1 and it is loaded, else
    // m_hResExe.
    virtual HINSTANCE TextModule();

    // The primary window and its navigator copy.
    virtual void*& PrimaryView();             // m_pPrimaryView
    virtual void*& PrimaryCopy();             // m_pPrimaryCopy
    virtual int& PrimaryValid();              // m_bPrimaryValid
    virtual int& PrimaryChanged();            // m_bPrimaryChanged
    virtual RECT& PrimaryVisible();           // m_rcPrimaryVisible

    // Display and overlay settings.
    virtual int& ZoomPercent(int camera);     // m_nZoom[camera], 0 fits the window
    virtual int& HalftoneStretch();           // m_bHalftoneStretch
    virtual int& DesignMove();                // m_Design.Move
    virtual int& RecTextPos();                // m_nRecTextPos
    virtual GridSettings& Grid();             // m_Grid
    virtual TargetSettings& Target();         // m_Target
    virtual ScaleSelection& Scale();          // m_Scale
    virtual CScaleChain& ScaleChain();        // m_scaleChain
    virtual CMeasureWorkspace& Workspace();   // m_workspace
    virtual int ShowXYAtStart();              // m_bShowXYAtStart: loaded line items take it
    // Whether a loaded still brings its measurement data: no slide show runs (m_nSlideDir 0) or
    // "Show.Measure" is set.
    virtual int LoadsStillMeasurement();
    virtual CAutoCounter& Counter();          // m_counter
    virtual CMultiFocusDlg*& MultiFocusPopup();  // m_pMultiFocusDlg
    virtual int& MeasureSaveFlg();            // m_Measure.SaveFlg
    virtual int& MeasureShowFlg();            // m_Measure.ShowFlg: labels carry their row numbers
    virtual int& MeasureLink();               // m_TwoCamMode "Measure": items of both cameras in each window
    virtual int& ScaleDrag();                 // m_nScaleDrag: -1 none, 0..4 a cross handle, 10 the bar
    virtual int& TargetDrag();                // m_nTargetDrag: -1 none, 10 the sight circles

    // Input state of the image windows.
    virtual int& TwoCameras();                // m_bTwoCameras
    virtual int& DesignFlg();                 // m_Design.Flg: 1 side by side, 0 one above the other
    virtual int& SlideDir();                  // m_nSlideDir: 0 while no slide show runs
    virtual int& DShowPropertyPage();         // m_bDShowPropertyPage
    virtual int& ProfileMode();               // m_nProfileMode: 0 off, 1 placing, 2 dragging
    virtual int& ProfileSel();                // m_nProfileSel
    virtual int& ProfileDragPt();             // m_nProfileDragPt
    virtual double* ProfileGrab();            // m_ptProfile (six doubles)
    virtual LineProfileSettings& ProfileParam();  // m_Profile

    // Popups fed by the window's workers.
    virtual std::atomic<int>& FocusShown();   // m_bFocusShown
    virtual std::atomic<int>& FocusState();   // m_nFocusState
    virtual std::atomic<int>& FocusValue();   // m_nFocusValue
    virtual FocusSweepState& FocusSweep();    // m_focusSweep
    virtual AutoFocusSettings& AutoFocus();   // m_AutoFocus
    virtual std::atomic<int>& HistogramShown();  // m_bHistogramShown
    virtual HistogramTable& Histogram();      // m_histogram
    virtual CHistogramDlg*& HistogramDlg();   // m_pHistogramDlg
    virtual CFocusDlg*& FocusDlg();           // m_pFocusDlg
    virtual SRWLOCK& ProfilesLock();          // m_profilesLock
    virtual LineProfileList& Profiles();      // m_profiles

    // The still save: the file type offered first, "Save.FileType[1]" for 16-bit pictures, else
    // "Save.FileType[0]"; and the "Save.FilterIndex" it leaves.
    virtual void ChooseSaveFilterIndex(int colour);
    virtual int SaveFilterIndex();
    virtual SaveSettingsBlock& Save();        // m_Save
    virtual const wchar_t* StillFolder();     // m_szCurDir
    // The still folder copied whole under the folder's lock: the thumbnail pane may change it on
    // the UI thread while a display or DirectShow thread saves.
    virtual void CopyStillFolder(wchar_t* out, size_t size);
    // Sets m_szCurDir (CurDir) under that lock.
    virtual void SetCurDir(const wchar_t* folder);
    virtual int RecFolderMode();              // m_nRecFolderMode: 0 the still folder, 1 RecFolder()
    virtual const wchar_t* RecFolder();       // m_szRecDir
    // The description of m_codecInfo: the compressor that re-encodes recordings, empty for none.
    virtual const wchar_t* RecCompressor();
    virtual int AutoSaveRunning();            // m_bAutoSaveRunning
    virtual int AutoSaveTimer();              // m_AutoSave.Timer, ms
    virtual SYSTEMTIME LocalTime();           // the local time now
    // The save dialog (CMyFileDialog) proposing `path` with filter `filterIndex`; 1 with the
    // chosen path in `path`, 0 when cancelled.
    virtual int AskStillPath(HWND owner, wchar_t* path, size_t size, int filterIndex);
    // The per-camera configuration file after a device change: non-zero when one is set.
    virtual int SelectCameraConfigFile(int camera);

    // Thumbnails and slide show.
    virtual CImageFileList& FileList();       // m_fileList
    virtual wchar_t* CurDir();                // m_szCurDir (kPathChars characters)
    virtual int& SlideIndex();                // m_nSlideIndex
    virtual SlideShowSettings& Show();        // m_Show
    virtual ThumbNailSettings& ThumbNail();   // m_ThumbNail
    virtual std::atomic<int>& ThumbTimer();   // m_nThumbTimer
    virtual int DpiX();                       // m_dpi
    virtual int DpiY();
    // A Yes/No question box with `text`: IDYES or IDNO.
    virtual int AskYesNo(HWND owner, const wchar_t* text);
    // The folder browser at `folder` (kPathChars characters): 1 with the chosen folder in it.
    virtual int BrowseFolder(HWND owner, wchar_t* folder);
};

// The instance over the application object.
ImageWindowApp& DefaultImageWindowApp();

}  // namespace dv::view
