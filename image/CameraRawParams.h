// Parameter block of the camera-raw operations (kind 6): raw frame layout, defect correction
// settings and the learned defect list. Phase and gains ride along for the frame processing.
#pragma once
#include <cstdint>
#include <vector>
#include "image/ImageDesc.h"

// A defect position, counted from the region's left and top.
struct DefectPoint {
    int32_t x;
    int32_t y;
};

struct CameraRawParams : ImgParams {
    int32_t nRawFormat;        // 1..5 two-field layouts, 6 padded repitch, 7/8 YUV 4:2:2
    int32_t bThresholdShift8;  // 16-bit frames: threshold x256 when set, x16 when clear
    int32_t bColor;            // 8-bit frames: colour mosaic, compare same-colour neighbours
    int32_t nDefectThreshold;
    int32_t nDefectsFound;     // grows with every corrected pixel, never reset by the operation
    int32_t bMosaic;           // compare with neighbours two pixels away
    int32_t nPhase;
    int32_t nGainB;
    int32_t nGainG;
    int32_t nGainR;
    int32_t nDefectMode;       // 0 correct, 1 learn the list, 2 apply the list
    std::vector<DefectPoint> defects;

    CameraRawParams() { InitForFormat(0, 0); }
    // Back to the defaults with the given raw format and flip flag (the defect list is emptied).
    void InitForFormat(int32_t rawFormat, int32_t flip);
};

static_assert(sizeof(CameraRawParams) == 68 || sizeof(void*) != 4, "camera-raw block is 68 bytes on 32-bit");
static_assert(kParamKindSize[PARAM_KIND_CAMERA_RAW] == sizeof(CameraRawParams));

enum DefectMode : int32_t {
    DEFECT_MODE_CORRECT = 0,
    DEFECT_MODE_LEARN = 1,
    DEFECT_MODE_APPLY = 2,
};
