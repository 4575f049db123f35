#include "settings/CameraValues.h"

#include "camera/CameraUnit.h"

void ApplyStoredCameraValues(CCameraUnit& camera) {
    camera.SetMirrorV(camera.m_MirrorV);
    camera.SetMirrorH(camera.m_MirrorH);
    camera.SetGain(camera.m_GlobalGain);
    camera.SetColorGainG1(camera.m_ColorGain[0]);
    camera.SetColorGainR(camera.m_ColorGain[1]);
    camera.SetColorGainB(camera.m_ColorGain[2]);
    camera.SetColorGainG2(camera.m_ColorGain[3]);
    camera.SetExposure(camera.m_Exposure);
}
