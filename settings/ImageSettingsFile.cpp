/*
 * Maps a camera record to the settings export file through two key tables, one per section, so
 * writing and reading walk the same keys in the same order. Writing passes the version key and
 * both sections through a ProfileBatch, and it reports success only when Commit succeeds. Reading
 * checks the version key first, then fills the record one section at a time. The remaining helpers
 * build the prompts' file filter and a time-stamped default name.
 */
#include "settings/ImageSettingsFile.h"

#include "app/ProfileBatch.h"
#include "app/ProfileKeys.h"
#include "camera/CameraUnit.h"
#include "mfc/MessageBoxFace.h"
#include "mfc/Mfc.h"
#include "platform/Texts.h"
#include "platform/WideFormat.h"
#include "res/ids_panel.h"

namespace {

// Binds a key to a member of CCameraUnit so one table serves both reading and writing.
#define CAM(member) PROFILE_FIELD(CCameraUnit, member)
using K = KeyKind;

const wchar_t kVersionSection[] = L"MM-Filter";
const wchar_t kVersionKey[] = L"Version";
// On reading, any nonzero version is accepted.
constexpr int kVersion = 1000;

// Section "Filter<n>", in the file's order. The ranges are those of "Dravion.ini" for the words
// used as indexes, divisors or fractions; the defaults are not used (a read keeps the current
// value). "Bayer.R_Gain" holds word 21 and "Bayer.B_Gain" word 23, the reverse of "Dravion.ini".
const ProfileKey kFilterKeys[] = {
    {L"Brightness", K::Int, CAM(m_Brightness)},
    {L"Contrast", K::Int, CAM(m_Contrast)},
    {L"Hue", K::Int, CAM(m_Hue)},
    {L"Saturation", K::Int, CAM(m_Saturation)},
    {L"Sharpness", K::Int, CAM(m_Sharpness)},
    RangedKey(L"Gamma", K::Int, CAM(m_Gamma), 0, 1, 10000),
    RangedKey(L"Bayer.R_Gain", K::Int, CAM(m_BayerBGain), 0, 0, 10000),
    RangedKey(L"Bayer.G_Gain", K::Int, CAM(m_BayerGGain), 0, 0, 10000),
    RangedKey(L"Bayer.B_Gain", K::Int, CAM(m_BayerRGain), 0, 0, 10000),
    RangedKey(L"Bayer.Mode", K::Int, CAM(m_BayerMode), 0, 0, 3),
    {L"Bayer.AutoWB", K::Int, CAM(m_BayerAutoWB)},
    {L"Bayer.Area", K::Int, CAM(m_BayerArea)},
    {L"MirrorV", K::Int, CAM(m_MirrorV)},
    {L"MirrorH", K::Int, CAM(m_MirrorH)},
    {L"BinaryFlg", K::Int, CAM(m_BinaryFlg)},
    RangedKey(L"BinaryType", K::Int, CAM(m_BinaryType), 0, 0, 4),
    RangedKey(L"Binary", K::Int, CAM(m_Binary), 0, 0, 65535),
    RangedKey(L"AutoIris", K::Int, CAM(m_AutoIris), 0, -1, 2),
    RangedKey(L"AIArea.l", K::Double, CAM(m_AIArea[0]), 0, 0.0, 1.0),
    RangedKey(L"AIArea.t", K::Double, CAM(m_AIArea[1]), 0, 0.0, 1.0),
    RangedKey(L"AIArea.r", K::Double, CAM(m_AIArea[2]), 0, 0.0, 1.0),
    RangedKey(L"AIArea.b", K::Double, CAM(m_AIArea[3]), 0, 0.0, 1.0),
    RangedKey(L"AILevel", K::Int, CAM(m_AILevel), 0, 0, 65535),
};

// Section "Analog<n>".
const ProfileKey kAnalogKeys[] = {
    {L"GlobalGain", K::Int, CAM(m_GlobalGain)},     {L"ColorGain0", K::Int, CAM(m_ColorGain[0])},
    {L"ColorGain1", K::Int, CAM(m_ColorGain[1])},   {L"ColorGain2", K::Int, CAM(m_ColorGain[2])},
    {L"ColorGain3", K::Int, CAM(m_ColorGain[3])},   {L"Exposure", K::Int, CAM(m_Exposure)},
};

#undef CAM

// The names carry the camera index plus one, e.g. index 0 gives "Filter1" and "Analog1".
struct SectionNames {
    wchar_t filter[16], analog[16];
    explicit SectionNames(int index) {
        FormatText(filter, L"Filter%d", index + 1);
        FormatText(analog, L"Analog%d", index + 1);
    }
};

}  // namespace

int WriteImageSettingsFile(CCameraUnit& camera, int cameraIndex, const wchar_t* path) {
    // A full disk cut the file written in place key by key, the writes reporting success.
    ProfileBatch batch(path);
    const SectionNames sections(cameraIndex);
    WriteProfileInt(kVersionSection, kVersionKey, kVersion, path);
    WriteProfileKeys(kFilterKeys, &camera, sections.filter, path);
    WriteProfileKeys(kAnalogKeys, &camera, sections.analog, path);
    // A failed Commit returns 0 even though every key was handed to the batch.
    return batch.Commit() ? 1 : 0;
}

int ExportImageSettingsFile(HWND owner, CCameraUnit& camera, int cameraIndex, const wchar_t* path) {
    // The message box appears only on failure; success returns without telling the user.
    if (WriteImageSettingsFile(camera, cameraIndex, path)) return 1;
    wchar_t text[kTextMax];
    AfxShowMessageBox(owner, LoadText(text, IDS_EXPORT_FAILED), AfxGetApp()->m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

int ReadImageSettingsFile(CCameraUnit& camera, int cameraIndex, const wchar_t* path) {
    // 0 is both the default and the refused value, so a missing key and an explicit 0 both stop
    // the read before any word changes.
    if (ReadProfileInt(kVersionSection, kVersionKey, 0, path) == 0) return 0;
    const SectionNames sections(cameraIndex);
    ReadProfileKeys(kFilterKeys, &camera, sections.filter, path);
    ReadProfileKeys(kAnalogKeys, &camera, sections.analog, path);
    return 1;
}

void SettingsFileFilter(wchar_t (&filter)[kSettingsFileFilterChars], UINT textId) {
    wchar_t text[kTextMax];
    LoadText(text, textId);
    const size_t n = wcslen(text);
    // Zeroing the whole buffer provides every terminator. The text ends at n, "*.ini" starts at n
    // + 1, and the zeros after it end the list; the 16 spare characters make room for this after
    // the longest text.
    wmemset(filter, 0, kSettingsFileFilterChars);
    wcsncpy(filter, text, n);
    wcscpy(filter + n + 1, L"*.ini");
}

void TimeStampedSettingsPath(wchar_t (&path)[MAX_PATH], const wchar_t* folder) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The year has four digits and the other fields are padded to two, so names in one folder sort
    // by time; no extension is added here.
    dv::FormatWide(path, MAX_PATH, L"%s%4d%02d%02d%02d%02d%02d", folder, now.wYear, now.wMonth, now.wDay, now.wHour,
                   now.wMinute, now.wSecond);
}
