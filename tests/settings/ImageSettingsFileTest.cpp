// The settings export file in a temporary folder: what the writer writes for each camera index,
// what the reader accepts, and the values it keeps.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "SettingsFixtures.h"
#include "app/ProfileBatch.h"
#include "app/StagedFile.h"
#include "settings/ImageSettingsFile.h"
#include "support/CutCopy.h"
#include "support/WindowHarness.h"

namespace {

using settingstest::MakeCamera;

class ImageSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = testing_support::MakeScratchDir(L"settings_file") + L"\\export.ini";
    }
    std::wstring Read(const wchar_t* section, const wchar_t* key) {
        wchar_t text[128] = {};
        GetPrivateProfileStringW(section, key, L"<none>", text, 128, m_path.c_str());
        return text;
    }
    void Write(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
        WritePrivateProfileStringW(section, key, value, m_path.c_str());
    }
    static void Fill(CCameraUnit& c, int base) {
        c.m_Brightness = base + 1, c.m_Contrast = base + 2, c.m_Hue = base + 3, c.m_Saturation = base + 4;
        c.m_Sharpness = base + 5, c.m_Gamma = base + 6;
        c.m_BayerBGain = base + 21, c.m_BayerGGain = base + 22, c.m_BayerRGain = base + 23;
        c.m_BayerMode = 2, c.m_BayerAutoWB = 1, c.m_BayerArea = 1;
        c.m_MirrorV = 1, c.m_MirrorH = 0;
        c.m_BinaryFlg = 1, c.m_BinaryType = 3, c.m_Binary = base + 42, c.m_AutoIris = 2;
        c.m_AIArea[0] = 0.25, c.m_AIArea[1] = 0.5, c.m_AIArea[2] = 0.75, c.m_AIArea[3] = 1.0;
        c.m_AILevel = base + 53;
        c.m_GlobalGain = base + 60;
        for (int i = 0; i < 4; ++i) c.m_ColorGain[i] = base + 61 + i;
        c.m_Exposure = base + 70;
    }
    std::wstring m_path;
};

TEST_F(ImageSettingsFileTest, WriterWritesTheCamerasSectionsInTheFilesNames) {
    auto camera = MakeCamera(67);
    Fill(*camera, 0);
    EXPECT_EQ(WriteImageSettingsFile(*camera, 0, m_path.c_str()), 1);
    EXPECT_EQ(Read(L"MM-Filter", L"Version"), L"1000");
    EXPECT_EQ(Read(L"Filter1", L"Bayer.R_Gain"), L"21");  // word 21 under the name R
    EXPECT_EQ(Read(L"Filter1", L"Bayer.B_Gain"), L"23");
    EXPECT_EQ(Read(L"Filter1", L"AIArea.l"), L"0.250000");
    EXPECT_EQ(Read(L"Filter1", L"AutoIris"), L"2");
    EXPECT_EQ(Read(L"Analog1", L"ColorGain3"), L"64");
    EXPECT_EQ(Read(L"Analog1", L"Exposure"), L"70");
    EXPECT_EQ(Read(L"Filter1", L"DotFilterOn"), L"<none>");  // not a key of this file
    EXPECT_EQ(Read(L"Filter2", L"Gamma"), L"<none>");

    // The file read into another record gives the same words.
    auto back = MakeCamera(67);
    EXPECT_EQ(ReadImageSettingsFile(*back, 0, m_path.c_str()), 1);
    CCameraUnit& b = *back;
    EXPECT_EQ(b.m_Gamma, 6);
    EXPECT_EQ(b.m_BayerBGain, 21);
    EXPECT_EQ(b.m_BayerRGain, 23);
    EXPECT_EQ(b.m_BayerMode, 2);
    EXPECT_EQ(b.m_BinaryType, 3);
    EXPECT_EQ(b.m_AIArea[2], 0.75);
    EXPECT_EQ(b.m_AILevel, 53);
    EXPECT_EQ(b.m_ColorGain[1], 62);
    EXPECT_EQ(b.m_Exposure, 70);
}

TEST_F(ImageSettingsFileTest, ExportOfCameraTwoChangesNothingOfCameraOneAndLeavesItsSections) {
    auto first = MakeCamera(67);
    Fill(*first, 100);
    WriteImageSettingsFile(*first, 0, m_path.c_str());
    auto second = MakeCamera(67);
    Fill(*second, 200);
    WriteImageSettingsFile(*second, 1, m_path.c_str());
    EXPECT_EQ(Read(L"Filter1", L"Gamma"), L"106");  // the other index's keys stay
    EXPECT_EQ(Read(L"Filter2", L"Gamma"), L"206");
    EXPECT_EQ(Read(L"Analog2", L"GlobalGain"), L"260");

    // A file with camera 2's sections only: camera 1 keeps every value, and the import succeeds.
    const std::wstring onlySecond = m_path + L".2.ini";
    WriteImageSettingsFile(*second, 1, onlySecond.c_str());
    auto target = MakeCamera(67);
    Fill(*target, 0);
    EXPECT_EQ(ReadImageSettingsFile(*target, 0, onlySecond.c_str()), 1);
    EXPECT_EQ(target->m_Gamma, 6);
    EXPECT_EQ(target->m_GlobalGain, 60);
}

std::string FileBytes(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    return ReadCopy(path.c_str(), bytes) ? std::string(bytes.begin(), bytes.end()) : "<missing>";
}

// The export written in one go is the file its keys written one by one gave (the writer's batch
// cannot open while another file's batch is open on the thread: then its keys go to the file one
// by one, as they did before), new and over a file with the other camera's sections.
TEST_F(ImageSettingsFileTest, ExportIsTheFileTheKeyByKeyWritesGave) {
    auto first = MakeCamera(67), second = MakeCamera(67);
    Fill(*first, 100);
    Fill(*second, 200);
    const std::wstring byKey = m_path + L".bykey.ini";
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "over camera 1's file" : "new file");
        DeleteFileW(m_path.c_str());
        DeleteFileW(byKey.c_str());
        if (over) {
            ASSERT_EQ(WriteImageSettingsFile(*first, 0, m_path.c_str()), 1);
            ASSERT_TRUE(CopyFileW(m_path.c_str(), byKey.c_str(), FALSE));
        }
        {
            ProfileBatch elsewhere((m_path + L".other.ini").c_str());
            ASSERT_EQ(WriteImageSettingsFile(*second, 1, byKey.c_str()), 1);
        }
        EXPECT_EQ(WriteImageSettingsFile(*second, 1, m_path.c_str()), 1);
        const std::string written = FileBytes(m_path);
        EXPECT_GT(written.size(), 300u);
        EXPECT_EQ(written, FileBytes(byKey));
        auto back = MakeCamera(67);
        EXPECT_EQ(ReadImageSettingsFile(*back, 1, m_path.c_str()), 1);
        EXPECT_EQ(back->m_Gamma, 206);
        EXPECT_EQ(back->m_Exposure, 270);
    }
}

// A full disk cuts the copy, every write having reported success: the export fails and the file it
// would have replaced keeps every byte, with no copy left.
TEST_F(ImageSettingsFileTest, ACopyCutShortFailsAndKeepsTheOldFile) {
    auto camera = MakeCamera(67);
    Fill(*camera, 0);
    ASSERT_EQ(WriteImageSettingsFile(*camera, 0, m_path.c_str()), 1);
    const std::string before = FileBytes(m_path);
    Fill(*camera, 500);
    SetStagedCopyHookForTest(testing_support::CutCopyInHalf);
    const int written = WriteImageSettingsFile(*camera, 0, m_path.c_str());
    SetStagedCopyHookForTest(nullptr);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_EQ(FileBytes(m_path + L".tmp"), "<missing>");
}

TEST_F(ImageSettingsFileTest, VersionDecidesWhetherTheFileIsRead) {
    struct Case {
        const wchar_t* version;  // null: no key
        int result;
    } cases[] = {{nullptr, 0}, {L"0", 0}, {L"5", 1}, {L"1000", 1}, {L"x", 0}};
    for (const Case& c : cases) {
        DeleteFileW(m_path.c_str());
        if (c.version) Write(L"MM-Filter", L"Version", c.version);
        Write(L"Filter1", L"Gamma", L"150");
        auto camera = MakeCamera(67);
        Fill(*camera, 0);
        EXPECT_EQ(ReadImageSettingsFile(*camera, 0, m_path.c_str()), c.result) << (c.version ? c.version : L"-");
        EXPECT_EQ(camera->m_Gamma, c.result ? 150 : 6);
    }
}

TEST_F(ImageSettingsFileTest, ValuesOutsideTheirRangeAndMissingKeysKeepTheirWords) {
    Write(L"MM-Filter", L"Version", L"1000");
    Write(L"Filter1", L"Bayer.Mode", L"9");
    Write(L"Filter1", L"BinaryType", L"-1");
    Write(L"Filter1", L"Gamma", L"0");
    Write(L"Filter1", L"AIArea.t", L"abc");  // no number: 0
    Write(L"Filter1", L"AIArea.r", L"2.5");
    Write(L"Filter1", L"Brightness", L"-40");
    auto camera = MakeCamera(67);
    Fill(*camera, 0);
    EXPECT_EQ(ReadImageSettingsFile(*camera, 0, m_path.c_str()), 1);
    EXPECT_EQ(camera->m_BayerMode, 2);
    EXPECT_EQ(camera->m_BinaryType, 3);
    EXPECT_EQ(camera->m_Gamma, 6);
    EXPECT_EQ(camera->m_AIArea[1], 0.0);
    EXPECT_EQ(camera->m_AIArea[2], 0.75);
    EXPECT_EQ(camera->m_Brightness, -40);
    EXPECT_EQ(camera->m_Contrast, 2);  // missing
    EXPECT_EQ(camera->m_Exposure, 70);
}

}  // namespace
