// The camera-side values of a camera record (mirrors, global and colour gains, exposure), applied
// to its camera after the stores have put them into the record.
#pragma once

class CCameraUnit;

// In this order: vertical and horizontal mirror, global gain, colour gains G1, R, B, G2, exposure.
void ApplyStoredCameraValues(CCameraUnit& camera);

// The Bayer phase 0..3 after a mirror flips the picture: the vertical mirror swaps 0-1 and 2-3,
// the horizontal one 0-2 and 1-3. A phase outside 0..3 stays.
int BayerPhaseAfterMirror(int phase, bool vertical);

// The camera's default horizontal mirror: a T2 head's own default, else on for type 73 only.
int DefaultMirrorH(CCameraUnit& camera);

// A mirror check box's new state: stored in the record and set on the camera; where the camera
// type's Bayer phase follows that mirror, the phase is swapped too. True when it was.
bool ApplyMirror(CCameraUnit& camera, bool vertical, int on);
