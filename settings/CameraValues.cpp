/*
 * Pushes the mirror, gain and exposure values held in the record onto the camera, and keeps the
 * record's Bayer phase in step with the mirrors. The phase is a value 0..3: a vertical mirror
 * toggles bit 0 and a horizontal mirror toggles bit 1. ApplyMirror stores and sets the new mirror
 * state first. It changes the phase only for types whose phase follows that mirror.
 */
#include "settings/CameraValues.h"

#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"

namespace {
constexpr int kMirrorHOnType = 73;
constexpr int kPhaseCount = 4;
}  // namespace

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

int BayerPhaseAfterMirror(int phase, bool vertical) {
    if (phase < 0 || phase >= kPhaseCount) return phase;
    // For example, phase 1 under a horizontal mirror becomes 1 ^ 2 = 3; under a vertical one it
    // becomes 0.
    return phase ^ (vertical ? 1 : 2);
}

int DefaultMirrorH(CCameraUnit& camera) {
    // The T2 default is used only when the T2 object exists; otherwise the type rule applies.
    if (IsT2TypeCode(camera.m_Type) && camera.m_pT2Camera) return camera.m_pT2Camera->GetMirrorHDefault();
    return camera.m_Type == kMirrorHOnType ? 1 : 0;
}

bool ApplyMirror(CCameraUnit& camera, bool vertical, int on) {
    if (vertical) {
        camera.m_MirrorV = on;
        camera.SetMirrorV(on);
    } else {
        camera.m_MirrorH = on;
        camera.SetMirrorH(on);
    }
    const bool follows = vertical ? camera.MirrorVChangesBayerPhase() : camera.MirrorHChangesBayerPhase();
    if (!follows) return false;
    camera.m_BayerMode = BayerPhaseAfterMirror(camera.m_BayerMode, vertical);
    return true;
}
