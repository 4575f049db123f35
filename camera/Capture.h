// DirectShow video capture device of camera type 1: builds a filter graph from the chosen video
// input device through a Smart Tee (unless the device has a preview pin of its own) and a Sample
// Grabber set to 24-bit RGB, whose buffer callback (the image window's) receives every frame on
// the streaming thread. Also opens the device's property pages and the stream-format page, and
// lists the device's video formats.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <qedit.h>

#include <cstdint>

constexpr int kMaxDirectShowDevices = 10;
constexpr int kDeviceNameChars = 256;
constexpr int kMaxCaptureFormats = 256;
constexpr int kCaptureErrorHistory = 20;

// One video format a device offers: {width, height, media subtype}.
struct CaptureFormat {
    int32_t width;
    int32_t height;
    GUID subtype;
};
static_assert(sizeof(CaptureFormat) == 24, "a format entry is two 32-bit words and a GUID");

// Codes of the error history.
constexpr int kCaptureErrorCall = 1;       // a DirectShow or COM call failed
constexpr int kCaptureErrorNoDevice = 2;   // no device at the index, or no stream configuration
constexpr int kCaptureErrorState = 3;      // no device filter for a page, or the graph refused to stop
constexpr int kCaptureErrorIndex = 5;      // a device index above 9

class CCapture {
public:
    CCapture();
    // Stops a running graph before releasing it, so no frame reaches a destroyed window.
    virtual ~CCapture();
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    // Keeps COM usable on every thread that calls this object while it lives.
    void ComInitialize();

    // Fills names with up to 10 "FriendlyName" entries of the video input devices (slot i from
    // the i-th device) and returns how many it stored; -1 when the system device enumerator or
    // its video input category is missing.
    virtual int EnumDeviceNames(wchar_t (*names)[kDeviceNameChars]);
    // Stores the index of the device to capture from: 1 when accepted (0..9), else 0 with error 5.
    virtual int SetDeviceIndex(int index);
    virtual int GetDeviceNumber() const { return m_nDevice; }
    // The wanted format of the next graph: a width or height above 0, a frame time above 0 and a
    // subtype other than GUID_NULL replace the stored ones. Answers 1.
    virtual int SetFormat(int width, int height, const GUID& subType, long long frameTime);

    // The capture graph. BuildGraph answers 1 only when the graph reached the running state.
    virtual int BuildGraph();
    virtual int DestroyGraph();
    HRESULT CreateGraph();
    int Run();   // 1 always; IsRunning tells whether the graph runs
    int Stop();  // 1, or 0 with error 3
    HRESULT RenderPreview();

    // Formats: re-reads the device's current format (1, or 0 on failure) and copies the format
    // list (1 when the whole list was copied, 0 for an empty list or an empty entry).
    int RefreshFormat();
    int CopyFormatList(CaptureFormat* out) const;

    // Modal property frames: the device filter's own pages, and the stream-format page.
    int ShowDevicePropertyPage(HWND owner);
    int ShowFormatPropertyPage(HWND owner);

    void PushError(int code);

    // Pin helpers: the returned pins are held by the caller.
    static IPin* GetPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction);
    static bool IsPinCategory(IPin* pin, const GUID& category);
    static HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, const GUID& category, IPin** out);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    long long GetFrameTime() const { return m_llFrameTime; }
    const GUID& GetSubType() const { return m_subType; }
    int GetLastError() const { return m_nErrors[0]; }
    const int* GetErrors() const { return m_nErrors; }
    bool IsRunning() const { return m_bRunning != 0; }
    bool HasGraph() const { return m_pGraph != nullptr; }
    bool UsesSmartTee() const { return m_pSmartTee != nullptr; }
    int GetFormatCount() const { return m_nFormats; }
    const CaptureFormat& GetFormatEntry(int i) const { return m_formats[i]; }
    IGraphBuilder* GetGraph() const { return m_pGraph; }

    // Written by the image window before a start: the renderer's clipping window (0 = no
    // renderer is added), the frame callback and the destination rectangle.
    HWND m_hWnd = nullptr;
    ISampleGrabberCB* m_pCallback = nullptr;
    // Where the renderer shows the video in the window; empty (the program's case): the window
    // draws every frame itself and no renderer draws.
    RECT m_rcDestination = {};

private:
    HRESULT FindStreamConfig(IAMStreamConfig** out);
    HRESULT BindDevice(IEnumMoniker* devices);
    HRESULT ReadFormats();
    HRESULT SetPatchedFormat();
    HRESULT ConnectGraph();
    HRESULT RenderToWindow(IPin* grabberOut);
    void DismantleGraph();
    void ReleaseGraph();
    int ReadBackFormat(IAMStreamConfig* config);
    // The format page's run: stop or build, find the stream configuration, optionally show its
    // pages, read the format back, restore.
    int WithStreamConfig(HWND owner, bool showPages);

    int m_bRunning = 0;
    int m_nErrors[kCaptureErrorHistory] = {};
    IGraphBuilder* m_pGraph = nullptr;
    ICaptureGraphBuilder2* m_pBuilder = nullptr;
    IBaseFilter* m_pSource = nullptr;
    IMediaControl* m_pControl = nullptr;
    IAMStreamConfig* m_pStreamConfig = nullptr;
    ISampleGrabber* m_pGrabber = nullptr;
    IBaseFilter* m_pGrabberFilter = nullptr;
    IBaseFilter* m_pSmartTee = nullptr;
    IBaseFilter* m_pRenderer = nullptr;
    int m_nDevice = 0;
    int m_nWidth = 640;
    int m_nHeight = 480;
    GUID m_subType = {};
    long long m_llFrameTime = 333333;  // 100 ns units: 30 frames per second
    CaptureFormat m_formats[kMaxCaptureFormats] = {};
    int m_nFormats = 0;
    void* m_mtaUsage = nullptr;  // keeps the multithreaded apartment (and the loaded filters) alive
};
