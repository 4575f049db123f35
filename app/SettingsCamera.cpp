/*
 * Describes the three per-camera sections as key tables: each entry ties a key name to a
 * CCameraUnit member with its default and, for most, a range or a check function. The shared
 * profile-key helpers walk these tables to default, read or write one record.
 * DefaultCameraSettings applies the table defaults and then resets the run-time fields the file
 * never holds. DefaultCameraProfile applies only the table defaults, so a running camera keeps its
 * run-time state. Reading and writing both use SectionNames and visit the camera, filter and
 * analog tables in the same order, so the keys land in the file the way they are read back.
 */
#include "app/SettingsCamera.h"

#include <cstring>

#include "app/ProfileKeys.h"
#include "app/PseudoColorPalette.h"
#include "platform/Texts.h"
#include "camera/CameraUnit.h"

namespace {

// Binds a CCameraUnit member for the key tables; it is undefined after the last table so it stays
// local to them.
#define CAM(member) PROFILE_FIELD(CCameraUnit, member)
using K = KeyKind;

// The subsampling modes the camera settings offer: 0 full, 1 to 3 the subsampling steps, 17 to 19
// the binning steps of the T2 heads.
bool IsSubsampleMode(double v) { return (v >= 0 && v <= 3) || (v >= 17 && v <= 19); }

// Section "Camera<n>". "Device" is defaulted to the record's index by the code.
const ProfileKey kCameraKeys[] = {
    RangedKey(L"Type", K::Int, CAM(m_SettingType), 0, 0, kCameraTypeCount - 1),
    RangedKey(L"Device", K::Int, CAM(m_SettingDevice), 0, 0, kMaxCameraDeviceIndices - 1),
    RangedKey(L"Size.EHS", K::Int, CAM(m_SizeEHS), 0, 0, 32767),
    RangedKey(L"Size.EVS", K::Int, CAM(m_SizeEVS), 0, 0, 32767),
    RangedKey(L"Size.EH", K::Int, CAM(m_SizeEH), 640, 1, 32768),
    RangedKey(L"Size.EV", K::Int, CAM(m_SizeEV), 480, 1, 32768),
    RangedKey(L"Color", K::Int, CAM(m_Color), -1, -1, 2),
    CheckedKey(L"SubSample", K::Int, CAM(m_SubSample), 0, IsSubsampleMode),
    RangedKey(L"Timer", K::Int, CAM(m_Timer), 10, 0, 60000),
    {L"Clock", K::Int, CAM(m_Clock), 0},
};

// Section "Filter<n>".
const ProfileKey kFilterKeys[] = {
    RangedKey(L"Brightness", K::Int, CAM(m_Brightness), 0, -10000, 10000),
    RangedKey(L"Contrast", K::Int, CAM(m_Contrast), 0, -10000, 10000),
    RangedKey(L"Hue", K::Int, CAM(m_Hue), 0, -10000, 10000),
    RangedKey(L"Saturation", K::Int, CAM(m_Saturation), 0, -10000, 10000),
    RangedKey(L"Sharpness", K::Int, CAM(m_Sharpness), 0, -10000, 10000),
    RangedKey(L"Gamma", K::Int, CAM(m_Gamma), 100, 1, 10000),
    RangedKey(L"Bayer.B_Gain", K::Int, CAM(m_BayerBGain), 100, 0, 10000),
    RangedKey(L"Bayer.G_Gain", K::Int, CAM(m_BayerGGain), 100, 0, 10000),
    RangedKey(L"Bayer.R_Gain", K::Int, CAM(m_BayerRGain), 100, 0, 10000),
    RangedKey(L"Bayer.Mode", K::Int, CAM(m_BayerMode), 3, 0, 3),
    {L"Bayer.AutoWB", K::Int, CAM(m_BayerAutoWB), 1},
    {L"Bayer.Area", K::Int, CAM(m_BayerArea), 0},
    {L"MirrorV", K::Int, CAM(m_MirrorV), 1},
    {L"MirrorH", K::Int, CAM(m_MirrorH), 0},
    {L"BinaryFlg", K::Int, CAM(m_BinaryFlg), 0},
    RangedKey(L"BinaryType", K::Int, CAM(m_BinaryType), 0, 0, 4),
    RangedKey(L"Binary", K::Int, CAM(m_Binary), 128, 0, 65535),
    RangedKey(L"AutoIris", K::Int, CAM(m_AutoIris), -1, -1, 2),
    RangedKey(L"AIArea.l", K::Double, CAM(m_AIArea[0]), 0.3, 0.0, 1.0),
    RangedKey(L"AIArea.t", K::Double, CAM(m_AIArea[1]), 0.3, 0.0, 1.0),
    RangedKey(L"AIArea.r", K::Double, CAM(m_AIArea[2]), 0.7, 0.0, 1.0),
    RangedKey(L"AIArea.b", K::Double, CAM(m_AIArea[3]), 0.7, 0.0, 1.0),
    RangedKey(L"AILevel", K::Int, CAM(m_AILevel), 130, 0, 65535),
    {L"DotFilterOn", K::Int, CAM(m_DotFilterOn), 1},
};

// Section "Analog<n>": the gain block.
const ProfileKey kAnalogKeys[] = {
    {L"GlobalGain", K::Int, CAM(m_GlobalGain), 14},
    {L"ColorGain0", K::Int, CAM(m_ColorGain[0]), 14},
    {L"ColorGain1", K::Int, CAM(m_ColorGain[1]), 14},
    {L"ColorGain2", K::Int, CAM(m_ColorGain[2]), 14},
    {L"ColorGain3", K::Int, CAM(m_ColorGain[3]), 14},
    {L"ChannelGain1", K::Int, CAM(m_ChannelGain[0]), 14},
    {L"ChannelGain2", K::Int, CAM(m_ChannelGain[1]), 14},
    {L"ChannelGain3", K::Int, CAM(m_ChannelGain[2]), 14},
    {L"ChannelGain4", K::Int, CAM(m_ChannelGain[3]), 14},
    {L"Offset", K::Int, CAM(m_Offset), 128},
    {L"Offset1", K::Int, CAM(m_ChannelOffset[0]), 128},
    {L"Offset2", K::Int, CAM(m_ChannelOffset[1]), 128},
    {L"Offset3", K::Int, CAM(m_ChannelOffset[2]), 128},
    {L"Offset4", K::Int, CAM(m_ChannelOffset[3]), 128},
    {L"Exposure", K::Int, CAM(m_Exposure), 1024},
    RangedKey(L"ExposureEx", K::Double, CAM(m_ExposureEx), 0.001, 0.0, 1.0e6),
};

#undef CAM

// Builds the three section names for one record, numbering from 1: index 1 gives "Camera2",
// "Filter2" and "Analog2", matching the n = index + 1 of the header.
struct SectionNames {
    wchar_t camera[16], filter[16], analog[16];
    explicit SectionNames(int index) {
        FormatText(camera, L"Camera%d", index + 1);
        FormatText(filter, L"Filter%d", index + 1);
        FormatText(analog, L"Analog%d", index + 1);
    }
};

// Fills a fixed-size lookup table so each entry holds its own position, turning it into a
// pass-through mapping: entry 200 holds 200.
template <class T, size_t N>
void Identity(T (&table)[N]) {
    // The position is cast to the element type, so one template serves tables of any element type
    // and length N.
    for (size_t i = 0; i < N; ++i) table[i] = static_cast<T>(i);
}

// The fields the file does not hold.
void DefaultUnsavedFields(CCameraUnit& cam) {
    cam.m_DisplayMode = 1;  // live
    cam.m_SubType = GUID{};
    cam.m_UserBytesValid = 0;
    cam.m_UserByteFlag = 0;
    cam.m_UserBytes[0] = 0;
    for (int i = 1; i < 9; ++i) cam.m_UserBytes[i] = 255;
    cam.m_Reserved44 = 0;
    cam.m_Reserved54 = 0;

    // The 8-bit tables are held as a set, and the lambda makes each of them an identity table. The
    // wider tables below each pass one table to the same helper through Update.
    cam.m_ToneLut8.Update([](auto& luts) {
        for (auto& lut : luts) Identity(lut);
    });
    // One generic lambda is reused for the 10-, 12-, 14- and 16-bit tables, since Identity takes
    // its length from the array type.
    auto identity = [](auto& lut) { Identity(lut); };
    cam.m_ToneLut10.Update(identity);
    cam.m_ToneLut12.Update(identity);
    cam.m_ToneLut14.Update(identity);
    cam.m_ToneLut16.Update(identity);
    // Each curve: control points none (-1) except (0, 0) and (255, 255).
    for (auto& curve : cam.m_TonePoints) {
        for (int& p : curve) p = -1;
        curve[0] = 0;
        curve[255] = 255;
    }
    for (int& t : cam.m_ToneCurveType) t = 2;
    cam.m_FalseColorMode = 0;
    BuildPseudoColorPalette(cam.m_Palette);

    // The words after the palette: the level line (shown and six results 0, margin 100, threshold
    // 50), 258 words 0 (the camera feature parts, the histogram switches, the unused words), then
    // the unused word 50 and the histogram range 0..255.
    cam.m_LevelShow = 0;
    cam.m_LevelPeakX = cam.m_LevelPeakY = 0;
    cam.m_LevelLeft = cam.m_LevelBottom = cam.m_LevelRight = cam.m_LevelTop = 0;
    cam.m_LevelMargin = 100;
    cam.m_LevelThreshold = 50;
    cam.m_DefectCorrection = 0;
    cam.m_ShadingCorrection = 0;
    cam.m_ShadingRequest = 0;
    cam.m_ShadingRegistered = 0;
    cam.m_RawImage = 0;
    cam.m_PeltierOn = 0;
    cam.m_TargetTemp = 0;
    cam.m_HistogramCounts = nullptr;
    cam.m_HistCorrection = 0;
    cam.m_HistAutoFollow = 0;
    for (int& w : cam.m_PictureReserved) w = 0;
    cam.m_PictureReservedWord = 50;
    cam.m_HistLow = 0;
    cam.m_HistHigh = 255;

    cam.m_ChannelGainMode = 0;
    for (int& f : cam.m_ChannelFlags) f = 0;
    cam.m_GlobalReset = 0;
    cam.m_GainMode = 0;

    cam.m_Recording = 0;
    cam.m_RecordFlag = 0;
    cam.m_RecordRetiming = 0;
    cam.m_RecordPath[0] = 0;
    cam.m_FpgaTemp = 0.0;
    cam.m_SensorTempText.clear();
    cam.m_FpgaTempText.clear();
}

}  // namespace

// Applies the three tables' defaults in file order and then replaces the table's device default of
// 0 with the record's index. For example, record 1 defaults to device 1 while record 0 keeps
// device 0.
void DefaultCameraProfile(CCameraUnit& cam, int index) {
    DefaultProfileKeys(kCameraKeys, &cam);
    DefaultProfileKeys(kFilterKeys, &cam);
    DefaultProfileKeys(kAnalogKeys, &cam);
    cam.m_SettingDevice = index;
}

// The table keys come first and the fields the file does not hold come second; together they set
// every per-camera setting that the header's description of DefaultCameraSettings covers.
void DefaultCameraSettings(CCameraUnit& cam, int index) {
    DefaultCameraProfile(cam, index);
    DefaultUnsavedFields(cam);
}

// Reads the record's three sections, camera then filter then analog, under the names built from
// the index. This is the same table order WriteCameraSections uses.
void ReadCameraSections(CCameraUnit& cam, int index, LPCWSTR ini) {
    SectionNames s(index);
    ReadProfileKeys(kCameraKeys, &cam, s.camera, ini);
    ReadProfileKeys(kFilterKeys, &cam, s.filter, ini);
    ReadProfileKeys(kAnalogKeys, &cam, s.analog, ini);
}

// Writes the same three tables under the same section names as ReadCameraSections, so a record
// written here is found by the matching read.
void WriteCameraSections(CCameraUnit& cam, int index, LPCWSTR ini) {
    SectionNames s(index);
    WriteProfileKeys(kCameraKeys, &cam, s.camera, ini);
    WriteProfileKeys(kFilterKeys, &cam, s.filter, ini);
    WriteProfileKeys(kAnalogKeys, &cam, s.analog, ini);
}
