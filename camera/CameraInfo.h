// The camera information record that CCameraUnit::ReadCameraInfo fills for the information display
// of the settings dialogs. The caller provides it zeroed; the kind says which fields were filled.
#pragma once
#include <cstdint>

constexpr int kCameraInfoTextChars = 260;

enum CameraInfoKind : int {
    CAMERA_INFO_NONE = 0,
    CAMERA_INFO_NOX = 1,        // Nox-line camera: FPGA version, firmware date, information memory
    CAMERA_INFO_VERSION = 2,    // T2: one FPGA version word
    CAMERA_INFO_BYTES = 3,      // T2: nine information bytes
    CAMERA_INFO_WORDS = 4,      // T2: two words and three bytes
};

struct CameraInfo {
    int kind = CAMERA_INFO_NONE;
    // Kind 1.
    uint8_t versionByte = 0;                          // FPGA register 28
    wchar_t firmwareDate[kCameraInfoTextChars] = {};  // "20yy.mm-dd" from FPGA registers 29..31
    wchar_t name[kCameraInfoTextChars] = {};          // camera name of the information memory
    wchar_t firstTimeStamp[kCameraInfoTextChars] = {};
    wchar_t secondTimeStamp[kCameraInfoTextChars] = {};
    // Kind 2: (register 17 x 256) + register 16.
    uint16_t versionWord = 0;
    // Kind 3: FPGA registers 16..24 (four version bytes, four date bytes, status).
    uint8_t infoBytes[9] = {};
    // Kind 4: version (registers 17, 16), year (19, 18), then month, day and status (20, 21, 22).
    uint16_t firstWord = 0;
    uint16_t secondWord = 0;
    uint8_t threeBytes[3] = {};
};

// The name the settings dialogs use for the same record.
using CameraInfoRecord = CameraInfo;
