/*
 * Pure rules behind the panel's label actions: zoom stepping, the auto-iris cycle, the offered
 * still file type, and an image-settings snapshot. TakeImageSettings fills the snapshot and
 * WriteBackImageSettings restores it. Both go through CopyWords, which picks the direction at
 * compile time, so capture and restore always cover the same words. The picture block is copied
 * onto the heap, and on write-back the live histogram counts pointer survives.
 */
#include "app/PanelActionRules.h"

#include <algorithm>
#include <iterator>

#include "app/AppSettings.h"

namespace dv::app {

// Thresholds are tested from the top down, so 250 stops at the >= 200 branch and returns 400, 1600
// or more wraps to 0, and 0..49 goes to 50.
int NextZoomStep(int zoom) {
    if (zoom < 0) return zoom;
    if (zoom >= 1600) return 0;
    if (zoom >= 800) return 1600;
    if (zoom >= 400) return 800;
    if (zoom >= 200) return 400;
    if (zoom >= 100) return 200;
    if (zoom >= 50) return 100;
    return 50;
}

int NextAutoIris(int autoIris) {
    if (autoIris == 1) return 2;
    if (autoIris == 2) return 0;
    return 1;
}

// Only colour 1 reads entry 1; every other value, negative or out of range included, reads entry
// 0.
int OfferedFileType(const SaveSettingsBlock& save, int color) { return save.FileType[color == 1 ? 1 : 0]; }

namespace {

// The words 15..55, into the snapshot or back into the record.
template <bool ToSnapshot, class Words, class Snap>
void CopyWords(Words& w, Snap& s) {
    // One lambda serves both directions: with ToSnapshot the record word is copied into the
    // snapshot field, otherwise the snapshot field overwrites the record word.
    auto move = [](auto& record, auto& snap) {
        if constexpr (ToSnapshot) snap = record;
        else record = snap;
    };
    move(w.m_Brightness, s.brightness);
    move(w.m_Contrast, s.contrast);
    move(w.m_Hue, s.hue);
    move(w.m_Saturation, s.saturation);
    move(w.m_Sharpness, s.sharpness);
    move(w.m_Gamma, s.gamma);
    move(w.m_BayerBGain, s.bayerBGain);
    move(w.m_BayerGGain, s.bayerGGain);
    move(w.m_BayerRGain, s.bayerRGain);
    move(w.m_BayerMode, s.bayerMode);
    move(w.m_BayerAutoWB, s.bayerAutoWB);
    move(w.m_BayerArea, s.bayerArea);
    move(w.m_UserBytesValid, s.userBytesValid);
    move(w.m_UserByteFlag, s.userByteFlag);
    // The loop bound comes from the snapshot's arrays (9 user bytes here, 4 AI area values below);
    // the record's arrays must be at least that long.
    for (size_t i = 0; i < std::size(s.userBytes); ++i) move(w.m_UserBytes[i], s.userBytes[i]);
    move(w.m_MirrorV, s.mirrorV);
    move(w.m_MirrorH, s.mirrorH);
    move(w.m_BinaryFlg, s.binaryFlg);
    move(w.m_BinaryType, s.binaryType);
    move(w.m_Binary, s.binary);
    move(w.m_AutoIris, s.autoIris);
    move(w.m_Reserved44, s.reserved44);
    for (size_t i = 0; i < std::size(s.aiArea); ++i) move(w.m_AIArea[i], s.aiArea[i]);
    move(w.m_AILevel, s.aiLevel);
    move(w.m_Reserved54, s.reserved54);
    move(w.m_DotFilterOn, s.dotFilterOn);
}

}  // namespace

void TakeImageSettings(const CameraSettingsWords& words, const CameraPictureSettings& picture,
                       const CameraGainBlock& gains, bool full, ImageSettingsSnapshot& snapshot) {
    CopyWords<true>(words, snapshot);
    // Each call copies the picture block into a new heap object, releasing any earlier one held by
    // the snapshot.
    snapshot.picture = std::make_unique<CameraPictureSettings>(picture);
    snapshot.full = full;
    // Without full the gains keep what they held; RestoreImageSettings reads them only when full
    // is set.
    if (full) snapshot.gains = gains;
}

void WriteBackImageSettings(CameraSettingsWords& words, CameraPictureSettings& picture,
                            const ImageSettingsSnapshot& snapshot) {
    CopyWords<false>(words, snapshot);
    // A snapshot that was never taken has no picture, so only the words are written back and the
    // picture is left as it is.
    if (!snapshot.picture) return;
    // The whole-struct assignment would replace the histogram buffer pointer with the one saved at
    // snapshot time, so the live pointer is saved and put back.
    uint32_t* const counts = picture.m_HistogramCounts;
    picture = *snapshot.picture;
    picture.m_HistogramCounts = counts;
}

}  // namespace dv::app
