// What tells the disk-class USB 3.0 camera types 2..17 apart on the disk: the model id in the
// status sector, and the sensor size that sets the initial capture window and the frame layout.
// The model string each camera's disk text carries is the short-name column of the camera model
// table (camera/CameraModelTable.h), whose texts are placeholders for the camera line's own.
#pragma once
#include <cstdint>
#include <string>

struct DiskModelInfo {
    int type;
    uint16_t modelId;  // low byte in status byte 26, high byte in byte 27
    int width;         // sensor size in pixels
    int height;
};

constexpr int kFirstDiskType = 2;
constexpr int kLastDiskType = 17;

// The row of a disk-class type code, or null outside 2..17.
const DiskModelInfo* FindDiskModel(int type);
// The model string of a type: the short name of the camera model table in ASCII ("" outside 2..17).
std::string DiskModelString(int type);
