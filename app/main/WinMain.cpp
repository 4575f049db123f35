// Program entry: the application object does the work.
#include <windows.h>
#include "app/MeasureApp.h"
#include "ProcessEnd.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prevInstance, PWSTR cmdLine, int cmdShow) {
    // The object lives in the application library: a real reference here links it in.
    CWinApp* volatile app = &theApp;
    (void)app;
    const int code = AfxWinMain(instance, prevInstance, cmdLine, cmdShow);
    // The main dialog is closed and the settings written. The application object is taken down
    // here, in its own order (cameras and their drivers included), and the process ends without
    // the runtime's exit-time destructors (see ProcessEnd.h), which therefore never destroy it twice.
    theApp.~CMeasureApp();
    dv::EndProcess(code);
}
