// The rules of the control panel's label actions that need no window: the zoom step, the auto-iris
// cycle, the still file type offered next, and the image-settings snapshot that a Cancel of the
// image settings dialogs writes back.
#pragma once
#include <windows.h>

#include <memory>

#include "camera/CameraUnit.h"

struct SaveSettingsBlock;

namespace dv::app {

// One zoom step up: >= 1600 -> 0 (fit), 800.. -> 1600, 400.. -> 800, 200.. -> 400, 100.. -> 200,
// 50.. -> 100, 0..49 -> 50; a negative value stays.
int NextZoomStep(int zoom);

// Auto iris 0 -> 1 -> 2 -> 0; any other value -> 1.
int NextAutoIris(int autoIris);

// The still file type offered next: FileType[1] for 16-bit monochrome (colour 1), else FileType[0].
int OfferedFileType(const SaveSettingsBlock& save, int color);

// The image settings of a camera record, from settings word 15 (brightness) up to the gain block,
// and the gain block when a full restore is wanted. Kept as named fields.
struct ImageSettingsSnapshot {
    // Words 15..55.
    int brightness = 0, contrast = 0, hue = 0, saturation = 0, sharpness = 0, gamma = 0;
    int bayerBGain = 0, bayerGGain = 0, bayerRGain = 0, bayerMode = 0, bayerAutoWB = 0, bayerArea = 0;
    int userBytesValid = 0, userByteFlag = 0;
    int userBytes[9] = {};
    int mirrorV = 0, mirrorH = 0;
    int binaryFlg = 0, binaryType = 0, binary = 0;
    int autoIris = 0, reserved44 = 0;
    double aiArea[4] = {};
    int aiLevel = 0, reserved54 = 0, dotFilterOn = 0;
    // The picture settings that follow (tone curves, palette, level line, feature parts); on the
    // heap, they are large.
    std::unique_ptr<CameraPictureSettings> picture;
    bool full = false;
    CameraGainBlock gains;
};

// Takes the snapshot of `camera` (the gain block too when `full`).
void TakeImageSettings(const CameraSettingsWords& words, const CameraPictureSettings& picture,
                       const CameraGainBlock& gains, bool full, ImageSettingsSnapshot& snapshot);
// Writes the settings words and picture settings back. The histogram counts pointer is the
// histogram part's own buffer of now and is kept.
void WriteBackImageSettings(CameraSettingsWords& words, CameraPictureSettings& picture,
                            const ImageSettingsSnapshot& snapshot);

// What a Cancel of an image settings dialog does: the settings written back and, with a full
// snapshot, the mirrors applied again, then the gains unless the auto iris works by gain (2), then
// the exposure unless it works by exposure (1): in seconds where the camera takes it so. `Camera`
// is CCameraUnit, or a test's recording camera with the same operations.
template <class Camera>
void RestoreImageSettings(Camera& camera, const ImageSettingsSnapshot& snapshot) {
    WriteBackImageSettings(camera, camera, snapshot);
    if (!snapshot.full) return;
    camera.SetMirrorV(camera.m_MirrorV);
    camera.SetMirrorH(camera.m_MirrorH);
    if (camera.m_AutoIris != 2) {
        camera.m_GlobalGain = snapshot.gains.m_GlobalGain;
        for (int i = 0; i < 4; ++i) camera.m_ColorGain[i] = snapshot.gains.m_ColorGain[i];
        camera.SetGain(camera.m_GlobalGain);
        camera.SetColorGainG1(camera.m_ColorGain[0]);
        camera.SetColorGainR(camera.m_ColorGain[1]);
        camera.SetColorGainB(camera.m_ColorGain[2]);
        camera.SetColorGainG2(camera.m_ColorGain[3]);
    }
    if (camera.m_AutoIris == 1) return;
    if (camera.IsExposureExSupported()) {
        camera.m_ExposureEx = snapshot.gains.m_ExposureEx;
        camera.SetExposureEx(camera.m_ExposureEx);
    } else {
        camera.m_Exposure = snapshot.gains.m_Exposure;
        camera.SetExposure(camera.m_Exposure);
    }
}

}  // namespace dv::app
