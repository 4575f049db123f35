// Camera start at start-up: the worker procedure, the configuration file name of a camera and the
// user-interface calls the start makes (replaceable, so that tests answer them).
#pragma once
#include <windows.h>

#include <cstddef>

// The camera-start worker: runs CMeasureApp::OpenCamerasWorker on the application object passed
// and returns its result (1 success, 0 failure).
UINT CameraOpenThreadProc(LPVOID param);

// "Config_<id>.dat" in the executable's folder. The ID text comes from the camera (ANSI, at most 31
// characters); every character a file name cannot hold, path separators included, becomes '_', so
// the file always lies in that folder. false for an empty text.
bool MakeCameraConfigPath(const char* idText, wchar_t* out, size_t cap);

// The message boxes and the file prompt of the camera start.
struct CameraStartUi {
    int (*messageBox)(const wchar_t* text, UINT type);
    // Open prompt with no owner window; `path` (MAX_PATH characters) is the start and the choice.
    BOOL (*promptFile)(LPWSTR path, LPCWSTR title, LPCWSTR filter);
};

const CameraStartUi& CurrentCameraStartUi();

// Puts other user-interface calls in place for the lifetime of the object.
class ScopedCameraStartUi {
public:
    explicit ScopedCameraStartUi(const CameraStartUi& ui);
    ~ScopedCameraStartUi();
    ScopedCameraStartUi(const ScopedCameraStartUi&) = delete;
    ScopedCameraStartUi& operator=(const ScopedCameraStartUi&) = delete;

private:
    const CameraStartUi* m_pPrevious;
};
