/*
 * Test support for the settings dialogs. RecordingParent stands in as the dialog's parent and logs
 * each stop and restart message. On a restart it notes camera 0's type and width and, if that
 * camera has been created, starts and stops capture once to record the start result. Pump drains
 * the thread's queue through MFC's pretranslation, so dialog keys are handled. StoreSizes writes a
 * list of sizes with zero offsets and selection 0.
 */
#include "CameraSetTestSupport.h"

#include <algorithm>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "camera/CameraModelTable.h"
#include "platform/Texts.h"

namespace camsettest {

BEGIN_MESSAGE_MAP(RecordingParent, CWnd)
    ON_MESSAGE(WM_APP_STOP_CAMERA, &RecordingParent::OnStop)
    ON_MESSAGE(WM_APP_RESTART_CAMERA, &RecordingParent::OnRestart)
END_MESSAGE_MAP()

int RecordingParent::Restarts() const {
    return static_cast<int>(std::count(messages.begin(), messages.end(), static_cast<UINT>(WM_APP_RESTART_CAMERA)));
}

LRESULT RecordingParent::OnStop(WPARAM, LPARAM) {
    messages.push_back(WM_APP_STOP_CAMERA);
    return 0;
}

LRESULT RecordingParent::OnRestart(WPARAM, LPARAM) {
    messages.push_back(WM_APP_RESTART_CAMERA);
    CCameraUnit& camera = theApp.m_Camera[0];
    typeAtRestart = camera.m_Type;
    widthAtRestart = camera.m_SizeEH;
    if (camera.IsCreated()) {
        startResult = camera.StartCapture();
        camera.StopCapture();
    }
    return 0;
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Messages that a window's PreTranslateMessage consumes, such as dialog navigation keys,
        // must not be dispatched a second time.
        if (CWnd::WalkPreTranslateTree(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void StoreSizes(settingstest::ScratchRegistry& registry, int type, const std::vector<std::pair<int, int>>& sizes) {
    const std::wstring model = FindCameraModel(type)->registryKey;
    for (size_t i = 0; i < sizes.size(); ++i) {
        wchar_t name[16];
        FormatText(name, L"Size_%02d", static_cast<int>(i));
        const std::wstring key = model + L"\\" + name;
        registry.SetDword(key, L"EH", sizes[i].first);
        registry.SetDword(key, L"EV", sizes[i].second);
        registry.SetDword(key, L"EHS", 0);
        registry.SetDword(key, L"EVS", 0);
    }
    registry.SetDword(model, L"Size", 0);
}

}  // namespace camsettest
