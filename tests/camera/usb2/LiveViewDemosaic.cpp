/*
 * Demosaics an 8-bit mosaic into a new 24-bit buffer of the same size, using the phase and
 * software flip taken from the camera record.
 */
#include "tests/camera/usb2/LiveViewDemosaic.h"

#include "camera/CameraUnit.h"
#include "image/Bayer.h"
#include "view/FrameProcessing.h"

namespace usb2test {

int DemosaicAsLiveView(const CCameraUnit& unit, const CDibImage& mosaic, CDibImage* shown) {
    BayerParams p;
    p.nPhase = DemosaicPhase(unit);
    p.bFlip = NeedsSoftwareFlipFor(unit.m_Type, unit.HasHardwareMirror(), unit.m_MirrorV);
    p.bPostPass = 1;
    // If the buffer cannot be created, IMG_ERR_FORMAT is returned and no demosaicing runs.
    if (!shown->CreateBuffer(mosaic.m_nWidth, mosaic.m_nHeight, 24)) return IMG_ERR_FORMAT;
    return shown->Process(DemosaicBayer, &mosaic, &p);
}

}  // namespace usb2test
