#include "image/CameraRawParams.h"

void CameraRawParams::InitForFormat(int32_t rawFormat, int32_t flip) {
    nSize = static_cast<int32_t>(sizeof(CameraRawParams));
    nKind = PARAM_KIND_CAMERA_RAW;
    bFlip = flip;
    nRawFormat = rawFormat;
    bThresholdShift8 = 1;
    bColor = 1;
    nDefectThreshold = 50;
    nDefectsFound = 0;
    bMosaic = 0;
    nPhase = 0;
    nGainB = nGainG = nGainR = 100;
    // Neither initialiser of the original block set a mode; plain correction is the harmless choice.
    nDefectMode = DEFECT_MODE_CORRECT;
    defects.clear();
}
