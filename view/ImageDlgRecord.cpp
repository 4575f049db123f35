// Recording control: the AVI recording of the displayed frames (window's thread starts and stops,
// the display thread adds frames) and the re-encoding of a finished recording on its own thread.
#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>

#include "WideFormat.h"
#include "app/PathDialogs.h"
#include "camera/CameraUnit.h"
#include "res/ids_view.h"
#include "Clock.h"
#include "view/AviFrameCount.h"
#include "view/ImageDlg.h"
#include "view/RecDlg.h"
#include "view/RecordingRules.h"
#include "view/ScopedCriticalSection.h"

namespace {

constexpr uint16_t kRecordBits = 24;
constexpr uint32_t kOpenRate = 30;
constexpr int kCompressorChars = 128;

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// What the re-encoding thread works on: copies, so it needs nothing of the window.
struct RetimeJob {
    wchar_t avi[MAX_PATH] = {};
    wchar_t tmp[MAX_PATH] = {};
    wchar_t compressor[kCompressorChars] = {};
    HANDLE done = nullptr;  // the camera record's event; the window's timer closes it once set
    HWND window = nullptr;  // told of a failure
    CImageDlg::ReencodeFn reencode = nullptr;
};

DWORD WINAPI RetimeThreadProc(LPVOID param) {
    std::unique_ptr<RetimeJob> job(static_cast<RetimeJob*>(param));
    const int ok = CImageDlg::RetimeRecording(job->avi, job->tmp, job->compressor, job->reencode);
    if (!ok && job->window) ::PostMessageW(job->window, WM_APP_VIEW_RECORDING_FAILED, IDS_VIEW_RETIME_FAILED, 0);
    SetEvent(job->done);
    return 0;
}

// Completes the open recording with its achieved rate; the camera's writer lock is held.
void CloseRecordingFile(CCameraUnit& cam) {
    cam.m_Recording = 0;
    CAviWriter& writer = cam.m_AviWriter;
    const uint32_t elapsed = dv::CurrentClock().TimeGetTime() - writer.m_nStartTime;
    writer.m_nRate = dv::view::AchievedRateX100(writer.m_nTotalFrames, elapsed);
    writer.Close();
    writer.m_nRate = 0;
    writer.m_nStartTime = 0;
}

}  // namespace

int CImageDlg::ToggleRecording() {
    CCameraUnit& cam = Camera();
    if (cam.m_Recording.load()) return StopRecording();
    if (cam.m_RecordRetiming.load()) return 0;  // the last recording is still being re-encoded
    const int mode = App().RecFolderMode();
    wchar_t folder[MAX_PATH];
    if (mode == 1) lstrcpynW(folder, App().RecFolder(), MAX_PATH);
    else App().CopyStillFolder(folder, MAX_PATH);
    wchar_t path[MAX_PATH];
    // A recording that cannot start is told, so that nothing looks as if it were recording.
    if (dv::view::MakeRecordingPath(path, MAX_PATH, mode, folder, App().LocalTime()) && StartRecording(path))
        return 1;
    ShowRecordingFailure(IDS_VIEW_RECORD_WRITE_FAILED);
    return 0;
}

int CImageDlg::StartRecording(const wchar_t* path) {
    if (!path || !path[0] || Exists(path)) return 0;  // never over another file
    wchar_t folder[MAX_PATH];
    dv::FormatWide(folder, L"%s", path);
    if (wchar_t* slash = std::wcsrchr(folder, L'\\')) {
        *slash = 0;
        if (folder[0]) CreateDirectoryTree(folder);
    }
    CCameraUnit& cam = Camera();
    int width = 0, height = 0;
    {
        ScopedCriticalSection lock(m_csDraw);
        const CDibImage& shown = DisplayImage();
        width = shown.m_nWidth;
        height = shown.m_nHeight;
    }
    // An earlier recording's writer thread ends first: it takes the writer's lock for each frame.
    m_recordHandOff.Finish();
    std::lock_guard<std::mutex> hold(cam.m_AviLock);
    CAviWriter& writer = cam.m_AviWriter;
    writer.m_nWidth = width;
    writer.m_nHeight = height;
    writer.m_nBitCount = kRecordBits;
    writer.m_nRate = kOpenRate;
    if (!writer.Open(path)) return 0;
    // The frames go to the file on a writer thread of the recording, through one buffer of the
    // frame size made here rather than per frame (an 8-bit frame is expanded straight into it).
    if (!m_recordHandOff.Start(width, height, writer.FrameBytes(), &CImageDlg::WriteRecordedFrame, this)) {
        writer.Reset();
        DeleteFileW(path);
        return 0;
    }
    writer.m_nStartTime = dv::CurrentClock().TimeGetTime();
    dv::FormatWide(cam.m_RecordPath, L"%s", path);
    m_bRecordFailReported = 0;
    cam.m_Recording = 1;
    return 1;
}

// The display thread only fills the hand-off buffer: the writer thread writes it meanwhile, so
// the write overlaps the next frame's work. It waits only while the previous frame is written.
int CImageDlg::RecordFrame() {
    CCameraUnit& cam = Camera();
    if (!cam.m_Recording.load()) return 0;
    const CDibImage& frame = m_ringDisplay[m_nDisplaySlot.load()];
    if (frame.IsEmpty() || (frame.m_nBpp != 8 && frame.m_nBpp != kRecordBits)) return 0;
    // A frame of another size than the recording's (a restart with a new size) is left out.
    uint8_t* buffer = m_recordHandOff.TakeBuffer(frame.m_nWidth, frame.m_nHeight);
    if (!buffer) return 0;
    if (frame.m_nBpp == 8) dv::view::ExpandGreyToRgb(frame.m_pBits, frame.m_nWidth, frame.m_nHeight, buffer);
    else std::memcpy(buffer, frame.m_pBits, m_recordHandOff.FrameBytes());
    return m_recordHandOff.HandOver() ? 1 : 0;
}

// The writer thread's write of one handed-over frame.
bool CImageDlg::WriteRecordedFrame(void* window, const uint8_t* frame) {
    CImageDlg& self = *static_cast<CImageDlg*>(window);
    CCameraUnit& cam = self.Camera();
    std::lock_guard<std::mutex> hold(cam.m_AviLock);
    if (cam.m_AviWriter.AddFrame(frame)) return true;
    // A frame that cannot be written (a full disk) ends the recording with the frames it has; the
    // window tells the user and the panel.
    CloseRecordingFile(cam);
    if (!self.m_bRecordFailReported.exchange(1) && self.m_hWnd)
        ::PostMessageW(self.m_hWnd, WM_APP_VIEW_RECORDING_FAILED, IDS_VIEW_RECORD_WRITE_FAILED, 0);
    return false;
}

int CImageDlg::StopRecording() {
    CCameraUnit& cam = Camera();
    // The frame in flight is written and the writer thread ends (also after a failed write, which
    // has closed the file itself); the file is then completed with every frame written.
    m_recordHandOff.Finish();
    {
        std::lock_guard<std::mutex> hold(cam.m_AviLock);
        if (!cam.m_Recording.load()) return 1;
        CloseRecordingFile(cam);
    }
    const wchar_t* compressor = App().RecCompressor();
    if (compressor && compressor[0]) StartRetiming(compressor);
    return 1;
}

int CImageDlg::StartRetiming(const wchar_t* compressor) {
    CCameraUnit& cam = Camera();
    auto job = std::unique_ptr<RetimeJob>(new (std::nothrow) RetimeJob);
    if (!job) return 0;
    dv::FormatWide(job->avi, L"%s", cam.m_RecordPath);
    dv::FormatWide(job->compressor, L"%s", compressor);
    if (!dv::view::RecordingTempPath(job->tmp, MAX_PATH, job->avi)) return 0;
    job->window = m_hWnd;
    job->reencode = m_pReencode ? m_pReencode : &CRecDlg::ReencodeAvi;
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!job->done) return 0;
    HANDLE done = job->done;
    cam.m_RecordRetiming = done;
    HANDLE thread = CreateThread(nullptr, 0, RetimeThreadProc, job.get(), 0, nullptr);
    if (!thread) {
        cam.m_RecordRetiming = nullptr;
        CloseHandle(done);
        return 0;
    }
    job.release();
    CloseHandle(thread);
    return 1;
}

int CImageDlg::RetimeRecording(const wchar_t* aviPath, const wchar_t* tmpPath, const wchar_t* compressor,
                               ReencodeFn reencode) {
    if (!MoveFileW(aviPath, tmpPath)) return 0;  // the recording stays as it was
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int ok = reencode(tmpPath, aviPath, compressor);
    if (SUCCEEDED(com)) CoUninitialize();
    // The recording goes only for a whole copy: a file whose chunks all lie within it, with as
    // many frames. A re-encoder can report success over a file a full disk cut short.
    if (ok) {
        const int64_t frames = dv::avi::CountVideoFrames(tmpPath);
        ok = frames >= 0 && dv::avi::CountVideoFrames(aviPath) == frames;
    }
    if (ok) {
        DeleteFileW(tmpPath);
        return 1;
    }
    // A failed re-encoding leaves at most a partial file: the original recording takes its place.
    DeleteFileW(aviPath);
    MoveFileW(tmpPath, aviPath);
    return 0;
}

int CImageDlg::EndFinishedRetiming() {
    CCameraUnit& cam = Camera();
    HANDLE done = cam.m_RecordRetiming.load();
    if (!done || WaitForSingleObject(done, 0) != WAIT_OBJECT_0) return 0;
    cam.m_RecordRetiming = nullptr;
    CloseHandle(done);
    return 1;
}

void CImageDlg::ShowRecordingFailure(UINT stringId) { ShowStartMessage(stringId); }
