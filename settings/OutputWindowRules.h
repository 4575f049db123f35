// The output window rules of the camera settings dialog: the window a user typed or chose is
// checked against the sensor size and, for the T2 cameras, against the step sizes of the camera
// type; the Bayer phase of some types changes with the subsampling; and the camera-settings link
// of two-camera mode copies one record's camera settings to the other.
#pragma once
#include <windows.h>

class CCameraUnit;

// Steps that W, H, X and Y must be multiples of; 0 means no check.
struct WindowSteps {
    int width, height, x, y;
};
// The steps of a camera type for the selected subsampling list index; all 0 outside 18..43.
WindowSteps T2WindowSteps(int type, int subsampleIndex);

// The first failing check: its message id (0 when the window passes) and the step to show.
struct WindowCheck {
    UINT messageId;
    int step;
};
struct OutputWindow {
    int x, y, width, height;
};
WindowCheck CheckOutputWindow(int type, int subsampleIndex, const OutputWindow& window, int maxWidth, int maxHeight);

// True when a subsampling change between 0 and a non-zero code flips the type's Bayer phase.
bool SubsampleChangeFlipsPhase(int type);
// The phase after such a change; phases above 3 and other types stay.
int PhaseAfterSubsampleChange(int type, int phase);

// The camera-settings link: settings words 1 to 14 of `from` into `to`, which keeps its own device.
void CopyLinkedCameraSettings(const CCameraUnit& from, CCameraUnit& to);
