// The per-camera sections of "Dravion.ini": "Camera<n>", "Filter<n>" and "Analog<n>" (n = index + 1),
// and the defaults of the camera records.
#pragma once
#include <windows.h>

class CCameraUnit;

// Every per-camera setting to its default, the tables and the palette included; `index` is the
// record's index (0 camera 1, 1 camera 2), the default device.
void DefaultCameraSettings(CCameraUnit& cam, int index);
// Only the keys the file holds to their defaults (a settings reset while the camera runs: the
// record's run-time fields stay as they are).
void DefaultCameraProfile(CCameraUnit& cam, int index);
// The three sections of the record, key by key in the file's order.
void ReadCameraSections(CCameraUnit& cam, int index, LPCWSTR ini);
void WriteCameraSections(CCameraUnit& cam, int index, LPCWSTR ini);
