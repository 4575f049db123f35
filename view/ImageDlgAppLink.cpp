// Application settings the image window reads and writes. They belong to the application object
// ("Scale0"/"Scale1", the "Save" block, the configuration-file choice). The
// zoom is the application's own; the others it does not hold yet are kept here under the same
// meaning, and this file is the one place that changes when they move.

#include "view/ImageDlg.h"
#include "app/MeasureApp.h"

namespace dv::view {

namespace {
int g_saveFileType[2] = {1, 1};  // "Save.FileType[0]" (8/24-bit), "Save.FileType[1]" (16-bit)
int g_saveFilterIndex = 1;       // "Save.FilterIndex"
}  // namespace

int& ZoomPercent(int camera) { return theApp.m_nZoom[camera == 1 ? 1 : 0]; }


void ChooseSaveFilterIndex(int colour) { g_saveFilterIndex = g_saveFileType[colour == 1 ? 1 : 0]; }
int SaveFilterIndex() { return g_saveFilterIndex; }

// The choice of a configuration file (a prompt for camera type 48) comes with the application
// shell's camera selection; until then the file set in the record stands.
int SelectCameraConfigFile(int) { return 1; }

}  // namespace dv::view
