// Program entry: the application object does the work.
#include <windows.h>
#include "app/MeasureApp.h"
#include "PhaseMarks.h"
#include "ProcessEnd.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prevInstance, PWSTR cmdLine, int cmdShow) {
    // The object lives in the application library: a real reference here links it in.
    dv::PhaseMark("process start");
    CWinApp* volatile app = &theApp;
    (void)app;
    const int code = AfxWinMain(instance, prevInstance, cmdLine, cmdShow);
    // The main dialog is closed and the settings written. The application object is taken down
    // here, in its own order (cameras and their drivers included), and the process ends without
    // the runtime's exit-time destructors (see ProcessEnd.h), which therefore never destroy it twice.
    theApp.~CMeasureApp();
    dv::PhaseMark("adapter closed");
    dv::PhaseMark("process end");
    dv::EndProcess(code);
}
