// Program entry: the application object does the work.
#include <windows.h>
#include "app/MeasureApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prevInstance, PWSTR cmdLine, int cmdShow) {
    // The object lives in the application library: a real reference here links it in.
    CWinApp* volatile app = &theApp;
    (void)app;
    return AfxWinMain(instance, prevInstance, cmdLine, cmdShow);
}
