// Which camera type codes have a feature. Each question answers from a fixed set of codes; no
// adapter is asked, so the answer holds whether or not an adapter exists. CCameraUnit offers the
// same questions about its own m_Type.
#pragma once

namespace camera_type {

bool IsNoxType(int type);                  // Nox line: information kind 1, Nox EEPROM addresses
bool HasBayerConversion(int type);         // Bayer conversion and white balance offered
bool HasDeviceCount(int type);             // devices counted and probed through the adapter
bool HasColorGains(int type);              // the four colour gains offered
bool HasSensorControls(int type);          // camera-side gain and exposure offered
bool IsTriggerSupported(int type);         // trigger display mode offered
bool HasClockSelect(int type);             // sensor clock selection offered
bool HasHardwareMirror(int type);          // the camera mirrors vertically itself
bool IsRawBayerType(int type);             // frames arrive as raw mosaics converted by the window
bool CanSetOutputSize(int type);           // the output window may differ from the full sensor
bool IsDiskType(int type);                 // disk-attached codes of the model table
bool MirrorHChangesBayerPhase(int type);   // horizontal mirror swaps the phase 0<->2, 1<->3
bool MirrorVChangesBayerPhase(int type);   // vertical mirror swaps the phase 0<->1, 2<->3
bool CanMirrorH(int type);                 // horizontal mirror control enabled

}  // namespace camera_type
