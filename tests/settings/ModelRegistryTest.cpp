// Per-model registry values, in a scratch key of the build's Wine prefix: the first start of a
// model, the sub-keys read apart, the camera-specific tap values, values that are missing or of
// the wrong type, and what the two writers write.
#include <gtest/gtest.h>

#include <cstring>

#include "SettingsFixtures.h"
#include "settings/ModelRegistry.h"

namespace {

using settingstest::MakeCamera;
using settingstest::ScratchRegistry;
using settingstest::T2Answers;

// Model keys of the two types whose tap values the tests follow: type 25 reads them from a
// per-device sub-key, type 27 from the camera's memory.
const std::wstring kModel25 = FindCameraModel(25)->registryKey;
const std::wstring kModel27 = FindCameraModel(27)->registryKey;

// The model key of a type from the table, so that the tests follow its rows.
std::wstring ModelKey(int type) { return FindCameraModel(type)->registryKey; }

// Answers the adapter gives when asked for defaults. The first-start test expects them back in the
// record: gain 33, shutter 500 into m_Exposure, colour gain 300, both mirrors 1, channel gain 70
// and offset 40. The exposure 0.25 is expected only with the Host set.
T2Answers Defaults() {
    T2Answers a;
    a.gainDefault = 33, a.shutterDefault = 500, a.colorGainDefault = 300;
    a.mirrorVDefault = 1, a.mirrorHDefault = 1, a.channelGainDefault = 70, a.channelOffsetDefault = 40;
    a.exposureExOk = 1, a.exposureExDefault = 0.25;
    return a;
}

// A record whose words all differ from every default and every stored value of the tests.
void Scribble(CCameraUnit& c) {
    // Each value differs from every default and every stored value used below, so a word that
    // still holds it after a load shows the load left that word alone. The mirror value 5 is not a
    // valid flag.
    c.m_Brightness = c.m_Contrast = c.m_Hue = c.m_Saturation = c.m_Sharpness = 7;
    c.m_Gamma = 77;
    c.m_BayerBGain = 71, c.m_BayerGGain = 72, c.m_BayerRGain = 73;
    c.m_BayerMode = 3, c.m_BayerAutoWB = 1;
    c.m_MirrorV = 5, c.m_MirrorH = 5;
    c.m_GlobalGain = 9;
    for (int& g : c.m_ColorGain) g = 9;
    for (int& g : c.m_ChannelGain) g = 9;
    for (int& o : c.m_ChannelOffset) o = 9;
    c.m_Exposure = 9;
    c.m_ExposureEx = 9.0;
    c.m_GlobalReset = 9, c.m_GainMode = 9;
}

// With an empty scratch key the load returns 0, because no sub-key was read, and fills every
// picture word with the model's default.
TEST(ModelRegistry, FirstStartOfAModelTakesTheCamerasDefaults) {
    ScratchRegistry registry(L"first");
    // A fresh camera is made on each pass, so nothing from the Filter pass carries into the Host
    // pass.
    for (GainValueSet set : {GainValueSet::Filter, GainValueSet::Host}) {
        const T2Answers answers = Defaults();
        auto camera = MakeCamera(25, &answers);
        Scribble(*camera);
        EXPECT_EQ(LoadModelRegistryValues(*camera, set), 0);
        const CCameraUnit& c = *camera;
        for (int word : {c.m_Brightness, c.m_Contrast, c.m_Hue, c.m_Saturation, c.m_Sharpness, c.m_BayerAutoWB})
            EXPECT_EQ(word, 0);
        EXPECT_EQ(c.m_Gamma, 100);
        // Only the sum of the three Bayer gains is pinned, not how it is split among them.
        EXPECT_EQ(c.m_BayerBGain + c.m_BayerGGain + c.m_BayerRGain, 300);
        EXPECT_EQ(c.m_BayerMode, camera->GetDefaultBayerMode());
        EXPECT_EQ(c.m_MirrorV, 1);
        EXPECT_EQ(c.m_MirrorH, 1);
        EXPECT_EQ(c.m_GlobalGain, 33);
        for (int g : c.m_ColorGain) EXPECT_EQ(g, 300);  // whole, not cut to 8 bits
        EXPECT_EQ(c.m_Exposure, 500);
        for (int g : c.m_ChannelGain) EXPECT_EQ(g, 70);
        for (int o : c.m_ChannelOffset) EXPECT_EQ(o, 40);
        const bool host = set == GainValueSet::Host;
        // ExposureEx, GlobalReset and GainMode get defaults only with the Host set; with Filter
        // they keep the scribbled 9s.
        EXPECT_EQ(c.m_ExposureEx, host ? 0.25 : 9.0);
        EXPECT_EQ(c.m_GlobalReset, host ? 0 : 9);
        EXPECT_EQ(c.m_GainMode, host ? 0 : 9);
    }
}

// No T2 answers are given, so the horizontal mirror default depends on the type alone: 1 for type
// 73, 0 for types 67 and 25.
TEST(ModelRegistry, HorizontalMirrorDefaultWithoutAT2Adapter) {
    ScratchRegistry registry(L"mirror");
    for (int type : {73, 67, 25}) {
        auto camera = MakeCamera(type);
        camera->m_MirrorH = 5;
        LoadModelRegistryValues(*camera, GainValueSet::Filter);
        EXPECT_EQ(camera->m_MirrorH, type == 73 ? 1 : 0) << type;
    }
}

// Only the Gain sub-key exists, so the result carries only kModelRegistryGain. Because one sub-key
// was read, no defaults are filled, and the Filter words keep their scribbled values.
TEST(ModelRegistry, GainWithoutFilterKeepsThePictureWordsAndFillsNoDefaults) {
    ScratchRegistry registry(L"gainonly");
    const std::wstring gain = kModel25 + L"\\Gain";
    registry.SetDword(gain, L"Global", 40);
    registry.SetDword(gain, L"ColorR", 300);
    registry.SetDword(gain, L"Exposure", 1200);
    registry.SetDword(gain, L"H_Mirror", 1);
    const T2Answers answers = Defaults();
    auto camera = MakeCamera(25, &answers);
    Scribble(*camera);
    EXPECT_EQ(LoadModelRegistryValues(*camera, GainValueSet::Filter), kModelRegistryGain);
    EXPECT_EQ(camera->m_Brightness, 7);
    EXPECT_EQ(camera->m_Gamma, 77);
    EXPECT_EQ(camera->m_BayerMode, 3);
    EXPECT_EQ(camera->m_GlobalGain, 40);
    // "ColorR" lands in m_ColorGain[1]; "ColorB" lands in index 2 (see the range cases below).
    EXPECT_EQ(camera->m_ColorGain[1], 300);  // kept whole
    // Missing values keep their words: not the value read before them, not a default.
    EXPECT_EQ(camera->m_ColorGain[0], 9);
    EXPECT_EQ(camera->m_ColorGain[2], 9);
    EXPECT_EQ(camera->m_Exposure, 1200);
    // "V_Mirror" is not stored, so the scribbled 5 stays even though it is no valid flag.
    EXPECT_EQ(camera->m_MirrorV, 5);
    EXPECT_EQ(camera->m_MirrorH, 1);
    for (int g : camera->m_ChannelGain) EXPECT_EQ(g, 9);  // no "Camera_00": kept
}

// The Gain sub-key bit is set even though both of its values are skipped, so the bit follows the
// sub-key being present, not a value being taken.
TEST(ModelRegistry, ValuesOfAnotherTypeOrSizeAreSkipped) {
    ScratchRegistry registry(L"mistyped");
    const std::wstring filter = kModel25 + L"\\Filter";
    // The DWORD 0xFFFFFFEC is read back as the signed word -20.
    registry.SetDword(filter, L"Brightness", (DWORD)-20);
    registry.SetRaw(filter, L"Contrast", REG_SZ, L"12", 6);
    const unsigned long long wide = 55;
    registry.SetRaw(filter, L"Hue", REG_QWORD, &wide, 8);
    // Four bytes of the right size are still skipped, because the type is REG_BINARY and not
    // REG_DWORD.
    registry.SetRaw(filter, L"Saturation", REG_BINARY, "\x05\x00\x00\x00", 4);
    const char shortValue[2] = {3, 0};
    registry.SetRaw(filter, L"Sharpness", REG_DWORD, shortValue, 2);
    registry.SetDword(filter, L"R_Gain", 121);
    registry.SetDword(filter, L"B_Gain", 123);
    const std::wstring gain = kModel25 + L"\\Gain";
    // ExposureEx is taken only as 8 binary bytes; the next value shows the converse, where 8
    // binary bytes are refused for GainMode, a DWORD word.
    registry.SetDword(gain, L"ExposureEx", 4);  // must be 8 binary bytes
    const double seconds = 0.5;
    registry.SetRaw(gain, L"GainMode", REG_BINARY, &seconds, 8);
    auto camera = MakeCamera(25);
    Scribble(*camera);
    EXPECT_EQ(LoadModelRegistryValues(*camera, GainValueSet::Host), kModelRegistryFilter | kModelRegistryGain);
    EXPECT_EQ(camera->m_Brightness, -20);
    EXPECT_EQ(camera->m_Contrast, 7);
    EXPECT_EQ(camera->m_Hue, 7);
    EXPECT_EQ(camera->m_Saturation, 7);
    EXPECT_EQ(camera->m_Sharpness, 7);
    EXPECT_EQ(camera->m_BayerBGain, 121);  // "R_Gain" is word 21
    EXPECT_EQ(camera->m_BayerRGain, 123);  // "B_Gain" is word 23
    EXPECT_EQ(camera->m_ExposureEx, 9.0);
    EXPECT_EQ(camera->m_GainMode, 9);
}

// A damaged or hand-edited key: a value outside what the settings file and the dialogs accept
// gives its word the model's default, as a model without stored values gets; values at the ends
// of the ranges are kept.
TEST(ModelRegistry, ValuesOutsideTheirRangesTakeTheModelsDefaults) {
    ScratchRegistry registry(L"ranges");
    const T2Answers answers = Defaults();
    auto camera = MakeCamera(25, &answers);
    using Word = int& (*)(CCameraUnit&);
    // One stored value: its sub-key, its value name, the DWORD written, an accessor for the record
    // word it fills, and the word expected after the load.
    struct Case {
        const wchar_t* sub;
        const wchar_t* name;
        DWORD stored;
        Word word;
        int expected;
    };
    const int bayerDefault = camera->GetDefaultBayerMode();
    // The words pin the ranges. Brightness, Contrast, Hue and Saturation accept -10000..10000, so
    // 10000 and -10000 are kept while 10001 and 0x7FFFFFFF fall back to 0. Gamma 0, BayerMode 7,
    // negative gains and 0x80000000 (read as INT_MIN) take the defaults. V_Mirror 2 is no flag and
    // gives 1, while H_Mirror 0 is a valid flag and is kept.
    const Case cases[] = {
        {L"Filter", L"Gamma", 0, [](CCameraUnit& c) -> int& { return c.m_Gamma; }, 100},
        {L"Filter", L"BayerMode", 7, [](CCameraUnit& c) -> int& { return c.m_BayerMode; }, bayerDefault},
        {L"Filter", L"R_Gain", static_cast<DWORD>(-5), [](CCameraUnit& c) -> int& { return c.m_BayerBGain; }, 100},
        {L"Filter", L"Brightness", 0x7FFFFFFF, [](CCameraUnit& c) -> int& { return c.m_Brightness; }, 0},
        {L"Filter", L"Contrast", static_cast<DWORD>(-10000), [](CCameraUnit& c) -> int& { return c.m_Contrast; }, -10000},
        {L"Filter", L"Hue", 10001, [](CCameraUnit& c) -> int& { return c.m_Hue; }, 0},
        {L"Filter", L"Saturation", 10000, [](CCameraUnit& c) -> int& { return c.m_Saturation; }, 10000},
        {L"Gain", L"Global", static_cast<DWORD>(-3), [](CCameraUnit& c) -> int& { return c.m_GlobalGain; }, 33},
        {L"Gain", L"ColorB", static_cast<DWORD>(-1), [](CCameraUnit& c) -> int& { return c.m_ColorGain[2]; }, 300},
        {L"Gain", L"Exposure", 0x80000000u, [](CCameraUnit& c) -> int& { return c.m_Exposure; }, 500},
        {L"Gain", L"V_Mirror", 2, [](CCameraUnit& c) -> int& { return c.m_MirrorV; }, 1},
        {L"Gain", L"H_Mirror", 0, [](CCameraUnit& c) -> int& { return c.m_MirrorH; }, 0},
    };
    // Everything is stored before the record is scribbled, so each expected value can only come
    // from the load.
    for (const Case& c : cases) registry.SetDword(kModel25 + L"\\" + c.sub, c.name, c.stored);
    Scribble(*camera);
    EXPECT_EQ(LoadModelRegistryValues(*camera, GainValueSet::Filter), kModelRegistryFilter | kModelRegistryGain);
    for (const Case& c : cases) EXPECT_EQ(c.word(*camera), c.expected) << testing::PrintToString(std::wstring(c.name));
    EXPECT_EQ(camera->m_Sharpness, 7) << "a missing value keeps its word";
}

// The stored Global value makes the result kModelRegistryGain. Ch1_Gain under Camera_00 is
// ignored, and the tap values come from the 16 memory bytes starting at 0x1062.
TEST(ModelRegistry, Type27TakesItsTapValuesFromTheCamerasMemoryNeverFromTheRegistry) {
    ScratchRegistry registry(L"type27");
    registry.SetDword(kModel27 + L"\\Gain", L"Global", 1);
    registry.SetDword(kModel27 + L"\\Camera_00\\Gain", L"Ch1_Gain", 999);
    T2Answers answers = Defaults();
    for (int i = 0; i < 16; ++i) answers.eeprom[0x1062 + i] = static_cast<unsigned char>(i + 1);
    auto camera = MakeCamera(27, &answers);
    Scribble(*camera);
    EXPECT_EQ(LoadModelRegistryValues(*camera, GainValueSet::Filter), kModelRegistryGain);
    // The bytes are read in little-endian pairs: bytes 1 and 2 give 0x0201 for gain 0, and bytes 9
    // and 10 give 0x0A09 for offset 0, the offsets following the eight gain bytes.
    const int gains[4] = {0x0201, 0x0403, 0x0605, 0x0807};
    const int offsets[4] = {0x0A09, 0x0C0B, 0x0E0D, 0x100F};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(camera->m_ChannelGain[k], gains[k]) << k;
        EXPECT_EQ(camera->m_ChannelOffset[k], offsets[k]) << k;
    }
}

TEST(ModelRegistry, Type27WhoseMemoryDoesNotReadKeepsItsTapValues) {
    ScratchRegistry registry(L"type27fail");
    registry.SetDword(kModel27 + L"\\Gain", L"Global", 1);
    T2Answers answers = Defaults();
    // With only 15 of the 16 bytes answered the read fails, and each tap word keeps its scribbled
    // 9 (gain plus offset 18).
    for (int i = 0; i < 15; ++i) answers.eeprom[0x1062 + i] = 1;  // the last byte fails
    auto camera = MakeCamera(27, &answers);
    Scribble(*camera);
    LoadModelRegistryValues(*camera, GainValueSet::Filter);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(camera->m_ChannelGain[k] + camera->m_ChannelOffset[k], 18);

    // Nothing stored for the model: the tap values not read come from the camera's defaults.
    ScratchRegistry empty(L"type27empty");
    auto fresh = MakeCamera(27, &answers);
    Scribble(*fresh);
    // With nothing stored the load returns 0 and, the memory still failing, the tap words take the
    // answered defaults 70 and 40.
    EXPECT_EQ(LoadModelRegistryValues(*fresh, GainValueSet::Filter), 0);
    EXPECT_EQ(fresh->m_ChannelGain[3], 70);
    EXPECT_EQ(fresh->m_ChannelOffset[3], 40);
}

// deviceIndex 3 selects the Camera_03 sub-key; the value under Camera_00 belongs to another device
// and must not be read.
TEST(ModelRegistry, Type25TakesItsTapValuesFromItsDevicesKey) {
    ScratchRegistry registry(L"type25");
    const std::wstring device = kModel25 + L"\\Camera_03\\Gain";
    const wchar_t* names[] = {L"Ch1_Gain", L"Ch2_Gain", L"Ch3_Gain", L"Ch4_Gain",
                              L"Ch1_Offset", L"Ch2_Offset", L"Ch3_Offset"};  // "Ch4_Offset" missing
    // Value i is stored as 100+i, so the gains read 100..103 and the three stored offsets read
    // 104..106.
    for (int i = 0; i < 7; ++i) registry.SetDword(device, names[i], 100 + i);
    registry.SetDword(kModel25 + L"\\Camera_00\\Gain", L"Ch1_Gain", 1);  // another device
    T2Answers answers = Defaults();
    answers.deviceIndex = 3;
    auto camera = MakeCamera(25, &answers);
    Scribble(*camera);
    // Only the device key: no sub-key of the model read, so the picture defaults are filled, but
    // the tap values read stay.
    EXPECT_EQ(LoadModelRegistryValues(*camera, GainValueSet::Filter), 0);
    EXPECT_EQ(camera->m_Gamma, 100);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(camera->m_ChannelGain[k], 100 + k);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(camera->m_ChannelOffset[k], 104 + k);
    // The missing "Ch4_Offset" keeps its scribbled 9, not the default 40, even though defaults
    // were filled for the picture words.
    EXPECT_EQ(camera->m_ChannelOffset[3], 9);
}

// The Filter writer reports both sub-keys but writes neither GlobalReset nor ExposureEx. The Host
// writer writes them too, with ExposureEx as 8 binary bytes holding the double.
TEST(ModelRegistry, HostWriterWritesEveryValueWithItsTypeAndTheFilterWriterLeavesTheHostsOwn) {
    ScratchRegistry registry(L"write");
    auto camera = MakeCamera(67);
    Scribble(*camera);
    camera->m_BayerBGain = 121, camera->m_BayerRGain = 123, camera->m_BayerAutoWB = 1, camera->m_AutoIris = 2;
    camera->m_ColorGain[1] = 300;
    camera->m_ExposureEx = 0.125;
    camera->m_GlobalReset = 1, camera->m_GainMode = 2;
    // A flag the default does not give (the scribbled 5 is no flag: it reads back as the default).
    const int mirrorV = 1 - camera->GetDefaultMirrorV();
    camera->m_MirrorV = mirrorV;
    const std::wstring model = ModelKey(67);
    EXPECT_EQ(SaveModelRegistryValues(*camera, GainValueSet::Filter), kModelRegistryFilter | kModelRegistryGain);
    // Get gives 0 here, as for a value that was never written.
    EXPECT_EQ(registry.Get(model + L"\\Gain", L"GlobalReset"), 0u);
    EXPECT_EQ(registry.Get(model + L"\\Gain", L"ExposureEx"), 0u);
    EXPECT_EQ(SaveModelRegistryValues(*camera, GainValueSet::Host), kModelRegistryFilter | kModelRegistryGain);

    EXPECT_EQ(registry.GetDword(model + L"\\Filter", L"R_Gain"), 121);
    EXPECT_EQ(registry.GetDword(model + L"\\Filter", L"B_Gain"), 123);
    EXPECT_EQ(registry.GetDword(model + L"\\Filter", L"BayerMode"), 3);
    EXPECT_EQ(registry.GetDword(model + L"\\Gain", L"ColorR"), 300);
    // AutoIris is written as 1 from m_BayerAutoWB, not as m_AutoIris's 2.
    EXPECT_EQ(registry.GetDword(model + L"\\Gain", L"AutoIris"), 1);  // the white-balance request
    EXPECT_EQ(registry.GetDword(model + L"\\Gain", L"GainMode"), 2);
    std::string bytes;
    EXPECT_EQ(registry.Get(model + L"\\Gain", L"ExposureEx", &bytes), (DWORD)REG_BINARY);
    ASSERT_EQ(bytes.size(), 8u);
    double seconds = 0;
    memcpy(&seconds, bytes.data(), 8);
    EXPECT_EQ(seconds, 0.125);

    // Read back into a fresh record: every value the host wrote comes back.
    auto back = MakeCamera(67);
    EXPECT_EQ(LoadModelRegistryValues(*back, GainValueSet::Host), kModelRegistryFilter | kModelRegistryGain);
    EXPECT_EQ(back->m_BayerBGain, 121);
    EXPECT_EQ(back->m_BayerRGain, 123);
    // The scribbled gamma 77 was written by the host and comes back; the fresh record's own value
    // is not seen.
    EXPECT_EQ(back->m_Gamma, 77);
    EXPECT_EQ(back->m_ColorGain[1], 300);
    EXPECT_EQ(back->m_ExposureEx, 0.125);
    EXPECT_EQ(back->m_GlobalReset, 1);
    EXPECT_EQ(back->m_MirrorV, mirrorV);
    EXPECT_EQ(back->m_BayerAutoWB, 0);  // "AutoIris" is not read back
}

// Types 0, 114 and -1 have no model key. Load and save return 0, the record keeps its words, and
// not even a "Software" key is created in the scratch hive.
TEST(ModelRegistry, TypeWithoutAModelKeyIsLeftAlone) {
    ScratchRegistry registry(L"nomodel");
    for (int type : {0, 114, -1}) {
        auto camera = MakeCamera(type);
        Scribble(*camera);
        EXPECT_EQ(LoadModelRegistryValues(*camera, GainValueSet::Host), 0);
        EXPECT_EQ(camera->m_Gamma, 77);
        EXPECT_EQ(SaveModelRegistryValues(*camera, GainValueSet::Host), 0);
    }
    EXPECT_FALSE(registry.Exists(L"Software"));
}

}  // namespace
