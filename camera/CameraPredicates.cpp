/*
 * Answers feature questions about camera type codes by membership in fixed code sets, with no
 * adapter involved. Each set lists single codes and braced pairs; the pairs read as inclusive
 * runs, matching the Nox run 44..66 that CameraFamilyOf also uses. The camera_type functions test
 * a code the caller passes. The CCameraUnit methods pass their record's m_Type to them and return
 * the bool as 1 or 0.
 */
#include "camera/CameraPredicates.h"

#include "camera/CameraCodeSet.h"
#include "camera/CameraUnit.h"

namespace {

using S = CameraCodeSet;

// No set holds 0 or any code above 113, so a record without a camera (m_Type 0) answers 0 to every
// question.
constexpr S kNox{{44, 66}};
constexpr S kBayerConversion{{2, 75}, {77, 99}, {103, 113}};
constexpr S kDeviceCount{{5, 17}, {44, 102}};
constexpr S kColorGains{{3, 6}, {18, 21}, 24, 45, {50, 55}, {67, 72}, 76, {91, 95}};
constexpr S kSensorControls{{2, 99}, {103, 113}};
constexpr S kTrigger{{7, 11}, 28, 39, {43, 51}, {55, 70}, 73, {79, 81}, {85, 90}};
constexpr S kClockSelect{4, 44, 45, {50, 54}, 61, {67, 73}, 81, {91, 95}, {103, 107}};
constexpr S kHardwareMirror{{2, 6}, 20, 22, 23, {25, 37}, 43, 44, 46, 49, {51, 55}, 62, 63, 68,
                            {70, 73}, {91, 95}, {103, 111}};
constexpr S kRawBayer{59, {82, 85}};
constexpr S kOutputSize{1, {3, 6}, {18, 21}, 23, 24, 28, {30, 39}, {41, 55}, {61, 63}, {67, 76},
                        {91, 95}, 100, 101, {103, 108}};
// These are the model table rows 103..111 that CameraFamilyOf classes as TableOnly, not the disk
// USB 3 family 2..17, so IsDiskType is false for every creatable code 1..102.
constexpr S kDisk{{103, 111}};
// The two phase sets differ: code 45 is in kMirrorVPhase (run 45..54) but not here (43 is followed
// by 46), so a vertical mirror on 45 swaps the Bayer phase while a horizontal one leaves it.
constexpr S kMirrorHPhase{2, 4, 5, {18, 21}, {23, 38}, 43, 46, 48, 49, {51, 53}, 62, 63, {70, 72},
                          92};
constexpr S kMirrorVPhase{{2, 16}, {18, 21}, {23, 38}, 43, {45, 54}, {56, 67}, {69, 72}, 77,
                          {79, 82}, 84, 86, 87, 90, 94, 95, 97, 99, 112, 113};
constexpr S kCanMirrorH{2, 4, 5, 20, 22, 23, {25, 28}, {30, 38}, 43, 44, 46, 49, {51, 53}, 55, 62,
                        63, {71, 73}, {103, 111}};

}  // namespace

namespace camera_type {

bool IsNoxType(int type) { return kNox.Has(type); }
bool HasBayerConversion(int type) { return kBayerConversion.Has(type); }
bool HasDeviceCount(int type) { return kDeviceCount.Has(type); }
bool HasColorGains(int type) { return kColorGains.Has(type); }
bool HasSensorControls(int type) { return kSensorControls.Has(type); }
bool IsTriggerSupported(int type) { return kTrigger.Has(type); }
bool HasClockSelect(int type) { return kClockSelect.Has(type); }
bool HasHardwareMirror(int type) { return kHardwareMirror.Has(type); }
bool IsRawBayerType(int type) { return kRawBayer.Has(type); }
bool CanSetOutputSize(int type) { return kOutputSize.Has(type); }
bool IsDiskType(int type) { return kDisk.Has(type); }
bool MirrorHChangesBayerPhase(int type) { return kMirrorHPhase.Has(type); }
bool MirrorVChangesBayerPhase(int type) { return kMirrorVPhase.Has(type); }
bool CanMirrorH(int type) { return kCanMirrorH.Has(type); }

}  // namespace camera_type

// Only m_Type is read and no adapter pointer is checked, so none of these wrappers ever calls into
// an adapter.
int CCameraUnit::IsNoxType() const { return camera_type::IsNoxType(m_Type); }
int CCameraUnit::HasBayerConversion() const { return camera_type::HasBayerConversion(m_Type); }
int CCameraUnit::HasDeviceCount() const { return camera_type::HasDeviceCount(m_Type); }
int CCameraUnit::HasColorGains() const { return camera_type::HasColorGains(m_Type); }
int CCameraUnit::HasSensorControls() const { return camera_type::HasSensorControls(m_Type); }
int CCameraUnit::IsTriggerSupported() const { return camera_type::IsTriggerSupported(m_Type); }
int CCameraUnit::HasClockSelect() const { return camera_type::HasClockSelect(m_Type); }
int CCameraUnit::HasHardwareMirror() const { return camera_type::HasHardwareMirror(m_Type); }
int CCameraUnit::IsRawBayerType() const { return camera_type::IsRawBayerType(m_Type); }
int CCameraUnit::CanSetOutputSize() const { return camera_type::CanSetOutputSize(m_Type); }
int CCameraUnit::IsDiskType() const { return camera_type::IsDiskType(m_Type); }
int CCameraUnit::MirrorHChangesBayerPhase() const {
    return camera_type::MirrorHChangesBayerPhase(m_Type);
}
int CCameraUnit::MirrorVChangesBayerPhase() const {
    return camera_type::MirrorVChangesBayerPhase(m_Type);
}
int CCameraUnit::CanMirrorH() const { return camera_type::CanMirrorH(m_Type); }
