// STANDIN: the head questions of the image settings, answered as by an adapter without a head: a
// colour camera without any of the optional features, defaults 0.
#include "camera/t2/TavrelU3T2Base.h"

int CTavrelU3T2Base::IsColorSupported() { return 1; }
int CTavrelU3T2Base::HasShortExposureMode() { return 0; }
int CTavrelU3T2Base::IsBlackLevelSupported() { return 0; }
int CTavrelU3T2Base::IsPgaGainSupported() { return 0; }
int CTavrelU3T2Base::IsDefectCorrectionSupported() { return 0; }
int CTavrelU3T2Base::GetMirrorHDefault() { return 0; }
int CTavrelU3T2Base::GetChannelGainDefault() { return 0; }
int CTavrelU3T2Base::GetChannelOffsetDefault() { return 0; }
int CTavrelU3T2Base::GetExposureExDefault(double* seconds) {
    if (seconds) *seconds = 0.0;
    return 0;
}
