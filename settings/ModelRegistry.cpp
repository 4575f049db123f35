#include "settings/ModelRegistry.h"

#include <atomic>
#include <climits>

#include "camera/CameraModelTable.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "platform/RegistryKey.h"
#include "platform/Texts.h"

namespace {

std::atomic<HKEY> g_root{HKEY_CURRENT_USER};

// A registry value, the record word it holds, and the values the settings file and the dialogs
// accept for that word: a stored value outside them (a hand-edited or damaged key) gives the
// word the model's default instead, as a model without stored values gets.
struct WordValue {
    const wchar_t* name;
    int& (*word)(CCameraUnit&);
    int lo = INT_MIN, hi = INT_MAX;
    int (*fallback)(CCameraUnit&) = nullptr;
};
#define WORD_OF(member) [](CCameraUnit& c) -> int& { return c.member; }
#define DEFAULT_OF(value) [](CCameraUnit& c) -> int { return (void)c, (value); }

constexpr int kFilterWordLimit = 10000;  // the settings file's range of the picture words
constexpr int kGammaDefault = 100;
constexpr int kBayerGainDefault = 100;
constexpr int kMirrorHOnType = 73;

int MirrorHDefault(CCameraUnit& camera) {
    if (camera.IsT2Present()) return camera.m_pT2Camera->GetMirrorHDefault();
    return camera.m_Type == kMirrorHOnType ? 1 : 0;
}

// Sub-key "Filter". The registry's "R_Gain" holds word 21 and "B_Gain" word 23, the reverse of the
// settings file's names; reader and writer pair them alike.
const WordValue kFilterValues[] = {
    {L"Brightness", WORD_OF(m_Brightness), -kFilterWordLimit, kFilterWordLimit, DEFAULT_OF(0)},
    {L"Contrast", WORD_OF(m_Contrast), -kFilterWordLimit, kFilterWordLimit, DEFAULT_OF(0)},
    {L"Hue", WORD_OF(m_Hue), -kFilterWordLimit, kFilterWordLimit, DEFAULT_OF(0)},
    {L"Saturation", WORD_OF(m_Saturation), -kFilterWordLimit, kFilterWordLimit, DEFAULT_OF(0)},
    {L"Sharpness", WORD_OF(m_Sharpness), -kFilterWordLimit, kFilterWordLimit, DEFAULT_OF(0)},
    {L"Gamma", WORD_OF(m_Gamma), 1, kFilterWordLimit, DEFAULT_OF(kGammaDefault)},
    {L"R_Gain", WORD_OF(m_BayerBGain), 0, kFilterWordLimit, DEFAULT_OF(kBayerGainDefault)},
    {L"G_Gain", WORD_OF(m_BayerGGain), 0, kFilterWordLimit, DEFAULT_OF(kBayerGainDefault)},
    {L"B_Gain", WORD_OF(m_BayerRGain), 0, kFilterWordLimit, DEFAULT_OF(kBayerGainDefault)},
    {L"BayerMode", WORD_OF(m_BayerMode), 0, 3, [](CCameraUnit& c) { return c.GetDefaultBayerMode(); }},
};

// Sub-key "Gain", the values before and after the host's own three. Gains and exposures are
// never negative; their upper limits are the camera's and are applied when they reach it.
const WordValue kGainLeadValues[] = {
    {L"Global", WORD_OF(m_GlobalGain), 0, INT_MAX, [](CCameraUnit& c) { return c.GetDefaultGain(); }},
    {L"ColorG1", WORD_OF(m_ColorGain[0]), 0, INT_MAX, [](CCameraUnit& c) { return c.GetDefaultColorGainG1(); }},
    {L"ColorR", WORD_OF(m_ColorGain[1]), 0, INT_MAX, [](CCameraUnit& c) { return c.GetDefaultColorGainR(); }},
    {L"ColorB", WORD_OF(m_ColorGain[2]), 0, INT_MAX, [](CCameraUnit& c) { return c.GetDefaultColorGainB(); }},
    {L"ColorG2", WORD_OF(m_ColorGain[3]), 0, INT_MAX, [](CCameraUnit& c) { return c.GetDefaultColorGainG2(); }},
    {L"Exposure", WORD_OF(m_Exposure), 0, INT_MAX, [](CCameraUnit& c) { return c.GetDefaultExposure(); }},
};
const WordValue kGainHostValues[] = {
    {L"GlobalReset", WORD_OF(m_GlobalReset)},
    {L"GainMode", WORD_OF(m_GainMode)},
};
const WordValue kGainMirrorValues[] = {
    {L"V_Mirror", WORD_OF(m_MirrorV), 0, 1, [](CCameraUnit& c) { return c.GetDefaultMirrorV(); }},
    {L"H_Mirror", WORD_OF(m_MirrorH), 0, 1, MirrorHDefault},
};
// Written, never read: the white-balance request under this name.
const WordValue kGainAutoIris = {L"AutoIris", WORD_OF(m_BayerAutoWB)};
const wchar_t kExposureExValue[] = L"ExposureEx";

// "Camera_%02d"\"Gain" of camera type 25.
const WordValue kChannelValues[] = {
    {L"Ch1_Gain", WORD_OF(m_ChannelGain[0])},     {L"Ch2_Gain", WORD_OF(m_ChannelGain[1])},
    {L"Ch3_Gain", WORD_OF(m_ChannelGain[2])},     {L"Ch4_Gain", WORD_OF(m_ChannelGain[3])},
    {L"Ch1_Offset", WORD_OF(m_ChannelOffset[0])}, {L"Ch2_Offset", WORD_OF(m_ChannelOffset[1])},
    {L"Ch3_Offset", WORD_OF(m_ChannelOffset[2])}, {L"Ch4_Offset", WORD_OF(m_ChannelOffset[3])},
};
#undef WORD_OF
#undef DEFAULT_OF

constexpr int kEepromChannelType = 27;
constexpr int kRegistryChannelType = 25;
constexpr int kEepromChannelAddress = 0x1062;
constexpr int kEepromChannelBytes = 16;
constexpr int kChannels = 4;

// The model key of the record's type code; null when the type has none.
const wchar_t* ModelKeyOf(const CCameraUnit& camera) {
    if (camera.m_Type < 1) return nullptr;
    const CameraModelInfo* row = FindCameraModel(camera.m_Type);
    return row && row->registryKey[0] ? row->registryKey : nullptr;
}

template <size_t N>
void ReadWords(const RegistryKey& key, const WordValue (&values)[N], CCameraUnit& camera) {
    for (const WordValue& v : values) {
        int value = 0;
        if (!key.ReadDword(v.name, value)) continue;  // missing: the word keeps its value
        if (value >= v.lo && value <= v.hi) v.word(camera) = value;
        else if (v.fallback) v.word(camera) = v.fallback(camera);
    }
}

template <size_t N>
void WriteWords(const RegistryKey& key, const WordValue (&values)[N], const CCameraUnit& camera) {
    // The table binds writable words; writing only reads them.
    auto& record = const_cast<CCameraUnit&>(camera);
    for (const WordValue& v : values) key.WriteDword(v.name, v.word(record));
}

bool ReadGain(const RegistryKey& model, CCameraUnit& camera, GainValueSet set) {
    RegistryKey gain;
    if (!gain.Open(model.Get(), L"Gain")) return false;
    ReadWords(gain, kGainLeadValues, camera);
    if (set == GainValueSet::Host) {
        ReadWords(gain, kGainHostValues, camera);
        gain.ReadBinaryDouble(kExposureExValue, camera.m_ExposureEx);
    }
    ReadWords(gain, kGainMirrorValues, camera);
    return true;
}

// Tap gains and offsets from the camera's memory: little-endian 16-bit words, gains first. Taken
// only when every byte was read, so that a camera out of reach does not set them to 0.
bool ReadEepromChannels(CCameraUnit& camera) {
    unsigned char bytes[kEepromChannelBytes] = {};
    for (int i = 0; i < kEepromChannelBytes; ++i)
        if (!camera.ReadEeprom(kEepromChannelAddress + i, &bytes[i])) return false;
    for (int k = 0; k < kChannels; ++k) {
        camera.m_ChannelGain[k] = bytes[2 * k] + 256 * bytes[2 * k + 1];
        camera.m_ChannelOffset[k] = bytes[8 + 2 * k] + 256 * bytes[9 + 2 * k];
    }
    return true;
}

bool ReadRegistryChannels(const RegistryKey& model, CCameraUnit& camera) {
    wchar_t name[32];
    FormatText(name, L"Camera_%02d", camera.GetDeviceIndex());
    RegistryKey device, gain;
    if (!device.Open(model.Get(), name) || !gain.Open(device.Get(), L"Gain")) return false;
    ReadWords(gain, kChannelValues, camera);
    return true;
}

bool ReadChannels(const RegistryKey& model, CCameraUnit& camera) {
    if (camera.m_Type == kEepromChannelType) return ReadEepromChannels(camera);
    if (camera.m_Type == kRegistryChannelType) return ReadRegistryChannels(model, camera);
    return false;
}

// The camera's own values, for a model whose registry values could not be read.
void FillDefaults(CCameraUnit& camera, GainValueSet set, bool channelsRead) {
    camera.m_Brightness = camera.m_Contrast = camera.m_Hue = camera.m_Saturation = camera.m_Sharpness = 0;
    camera.m_Gamma = kGammaDefault;
    camera.m_BayerBGain = camera.m_BayerGGain = camera.m_BayerRGain = kBayerGainDefault;
    camera.m_BayerMode = camera.GetDefaultBayerMode();
    camera.m_BayerAutoWB = 0;
    camera.m_MirrorV = camera.GetDefaultMirrorV();
    camera.m_MirrorH = MirrorHDefault(camera);
    camera.m_GlobalGain = camera.GetDefaultGain();
    // Kept whole: a default above 255 is a valid gain of the camera.
    camera.m_ColorGain[0] = camera.GetDefaultColorGainG1();
    camera.m_ColorGain[1] = camera.GetDefaultColorGainR();
    camera.m_ColorGain[2] = camera.GetDefaultColorGainB();
    camera.m_ColorGain[3] = camera.GetDefaultColorGainG2();
    camera.m_Exposure = camera.GetDefaultExposure();
    const bool channelType = camera.m_Type == kEepromChannelType || camera.m_Type == kRegistryChannelType;
    if (channelType && !channelsRead && camera.IsT2Present()) {
        for (int k = 0; k < kChannels; ++k) {
            camera.m_ChannelGain[k] = camera.m_pT2Camera->GetChannelGainDefault();
            camera.m_ChannelOffset[k] = camera.m_pT2Camera->GetChannelOffsetDefault();
        }
    }
    if (set == GainValueSet::Host) {
        double seconds = 0.0;
        camera.m_ExposureEx =
            camera.IsT2Present() && camera.m_pT2Camera->GetExposureExDefault(&seconds) ? seconds : 0.0;
        camera.m_GlobalReset = 0;
        camera.m_GainMode = 0;
    }
}

}  // namespace

HKEY ModelRegistryRoot() { return g_root.load(); }

ScopedModelRegistryRoot::ScopedModelRegistryRoot(HKEY root) : m_previous(g_root.exchange(root)) {}

ScopedModelRegistryRoot::~ScopedModelRegistryRoot() { g_root.store(m_previous); }

int LoadModelRegistryValues(CCameraUnit& camera, GainValueSet set) {
    const wchar_t* modelKey = ModelKeyOf(camera);
    if (!modelKey) return 0;
    RegistryKey model;
    int result = 0;
    bool channelsRead = false;
    if (model.Open(ModelRegistryRoot(), modelKey)) {
        RegistryKey filter;
        if (filter.Open(model.Get(), L"Filter")) {
            ReadWords(filter, kFilterValues, camera);
            result |= kModelRegistryFilter;
        }
        if (ReadGain(model, camera, set)) result |= kModelRegistryGain;
        channelsRead = ReadChannels(model, camera);
    }
    if (result == 0) FillDefaults(camera, set, channelsRead);
    return result;
}

int SaveModelRegistryValues(const CCameraUnit& camera, GainValueSet set) {
    const wchar_t* modelKey = ModelKeyOf(camera);
    RegistryKey model;
    if (!modelKey || !model.Create(ModelRegistryRoot(), modelKey)) return 0;
    int result = 0;
    RegistryKey filter;
    if (filter.Create(model.Get(), L"Filter")) {
        WriteWords(filter, kFilterValues, camera);
        result |= kModelRegistryFilter;
    }
    RegistryKey gain;
    if (!gain.Create(model.Get(), L"Gain")) return result;
    WriteWords(gain, kGainLeadValues, camera);
    if (set == GainValueSet::Host) WriteWords(gain, kGainHostValues, camera);
    WriteWords(gain, kGainMirrorValues, camera);
    const WordValue autoIris[] = {kGainAutoIris};
    WriteWords(gain, autoIris, camera);
    if (set == GainValueSet::Host) gain.WriteBinaryDouble(kExposureExValue, camera.m_ExposureEx);
    return result | kModelRegistryGain;
}
