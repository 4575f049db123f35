// The camera-side values of a camera record (mirrors, global and colour gains, exposure), applied
// to its camera after the stores have put them into the record.
#pragma once

class CCameraUnit;

// In this order: vertical and horizontal mirror, global gain, colour gains G1, R, B, G2, exposure.
void ApplyStoredCameraValues(CCameraUnit& camera);
