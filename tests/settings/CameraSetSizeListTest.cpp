// The camera settings' size lists in a scratch registry key (first load, stored lists, bounds,
// fixed lists, DirectShow formats), the subtype texts and the output window rules.
#include <gtest/gtest.h>
#include <windows.h>
#include <uuids.h>
#include <vfw.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "SettingsFixtures.h"
#include "app/MeasureApp.h"
#include "camera/CameraModelTable.h"
#include "platform/Texts.h"
#include "res/ids_settings.h"
#include "settings/CameraSetDlg.h"
#include "settings/CameraSetDlgS.h"
#include "settings/FourccName.h"
#include "settings/OutputWindowRules.h"

namespace {

using settingstest::ScratchRegistry;

// Registry path of a camera type's model entry; its Size_nn subkeys and its selected "Size" value
// sit under it.
std::wstring ModelKey(int type) { return FindCameraModel(type)->registryKey; }
// Builds the subkey of entry i under the model key with a two-digit index, e.g. type 67 and i = 3
// give ModelKey(67) + "\Size_03", and i = 100 gives "Size_100", which still fits the 16-character
// buffer.
std::wstring EntryKey(int type, int i) {
    wchar_t name[16];
    FormatText(name, L"Size_%02d", i);
    return ModelKey(type) + L"\\" + name;
}

// Each test gets a scratch registry named "sizes", and camera record 0 has its adapter state
// cleared before and after, so no test sees a record left by an earlier one.
class SizeList : public ::testing::Test {
protected:
    SizeList() : m_registry(L"sizes") {}
    void SetUp() override { Record().ClearAdapterState(); }
    void TearDown() override { Record().ClearAdapterState(); }
    // The camera record the dialogs read: theApp's first camera.
    static CCameraUnit& Record() { return theApp.m_Camera[0]; }
    // Writes entry i as EH, EV, EHS and EVS under Size_00, Size_01 and so on, then the selection
    // as given, with no range check, so tests can store a selection that lies outside the list.
    void StoreEntries(int type, const std::vector<OutputSizeEntry>& entries, int selection) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::wstring key = EntryKey(type, static_cast<int>(i));
            m_registry.SetDword(key, L"EH", entries[i].width);
            m_registry.SetDword(key, L"EV", entries[i].height);
            m_registry.SetDword(key, L"EHS", entries[i].x);
            m_registry.SetDword(key, L"EVS", entries[i].y);
        }
        m_registry.SetDword(ModelKey(type), L"Size", selection);
    }
    ScratchRegistry m_registry;
};

// No stored entries for type 67: the first load must write a single default entry (default size,
// maximum width as TH, Buf 10) with selection 0, and must reset the subsampling from 2 to 0.
TEST_F(SizeList, FirstLoadWritesTheDefaultEntryAndClearsTheSubsampling) {
    Record().m_Type = 67;
    Record().m_SubSample = 2;
    CCameraSetDlg dlg;
    ASSERT_EQ(dlg.LoadSizeList(), 1);
    ASSERT_EQ(dlg.m_nSizeCount, 1);
    EXPECT_EQ(dlg.m_nSelectedSize, 0);
    EXPECT_EQ(dlg.m_SizeList[0].width, Record().GetDefaultWidth());
    EXPECT_EQ(dlg.m_SizeList[0].height, Record().GetDefaultHeight());
    EXPECT_EQ(dlg.m_SizeList[0].x, 0);
    EXPECT_EQ(Record().m_SubSample, 0);
    EXPECT_EQ(m_registry.GetDword(EntryKey(67, 0), L"EH"), Record().GetDefaultWidth());
    EXPECT_EQ(m_registry.GetDword(EntryKey(67, 0), L"TH"), Record().GetMaxWidth());
    EXPECT_EQ(m_registry.GetDword(EntryKey(67, 0), L"Buf"), 10);
    EXPECT_EQ(m_registry.GetDword(ModelKey(67), L"Size"), 0);
    // Only the default entry is written, so no Size_01 key exists.
    EXPECT_FALSE(m_registry.Exists(EntryKey(67, 1)));
}

// For types 19 and 21 the default entry starts at offset 8,8, and that offset also goes to the
// registry as EHS.
TEST_F(SizeList, TypesNineteenAndTwentyOneStartTheDefaultEntryAtEight) {
    for (int type : {19, 21}) {
        Record().m_Type = type;
        CCameraSetDlg dlg;
        ASSERT_EQ(dlg.LoadSizeList(), 1) << type;
        EXPECT_EQ(dlg.m_SizeList[0].x, 8) << type;
        EXPECT_EQ(dlg.m_SizeList[0].y, 8) << type;
        EXPECT_EQ(m_registry.GetDword(EntryKey(type, 0), L"EHS"), 8) << type;
    }
}

// Three stored entries are read in subkey order with their offsets, and the stored selection 2 is
// kept because it is inside the list.
TEST_F(SizeList, StoredListAndSelectionAreRead) {
    Record().m_Type = 67;
    StoreEntries(67, {{1280, 1024, 0, 0}, {640, 480, 16, 8}, {320, 240, 4, 2}}, 2);
    CCameraSetDlg dlg;
    ASSERT_EQ(dlg.LoadSizeList(), 1);
    ASSERT_EQ(dlg.m_nSizeCount, 3);
    EXPECT_EQ(dlg.m_nSelectedSize, 2);
    EXPECT_EQ(dlg.m_SizeList[1].width, 640);
    EXPECT_EQ(dlg.m_SizeList[1].x, 16);
    EXPECT_EQ(dlg.m_SizeList[2].y, 2);
}

// With three entries, 3 is one past the end, 99 is far past it and -1 is below it, and each must
// select entry 0; every round overwrites the same three subkeys.
TEST_F(SizeList, StoredSelectionOutsideTheListSelectsTheFirstEntry) {
    Record().m_Type = 67;
    for (int stored : {3, 99, -1}) {
        StoreEntries(67, {{1280, 1024, 0, 0}, {640, 480, 0, 0}, {320, 240, 0, 0}}, stored);
        CCameraSetDlg dlg;
        ASSERT_EQ(dlg.LoadSizeList(), 1);
        EXPECT_EQ(dlg.m_nSelectedSize, 0) << stored;
    }
}

// Entry 1 has only EH, so it reads as 800 by 0; Size_02 is absent, so reading stops at two entries
// and Size_03 is never reached.
TEST_F(SizeList, AGapInTheSubKeysEndsTheListAndAMissingValueLeavesItsWord) {
    Record().m_Type = 67;
    StoreEntries(67, {{1280, 1024, 0, 0}}, 0);
    m_registry.SetDword(EntryKey(67, 1), L"EH", 800);  // no EV, EHS, EVS
    m_registry.SetDword(EntryKey(67, 3), L"EH", 100);  // after the gap at 2
    CCameraSetDlg dlg;
    ASSERT_EQ(dlg.LoadSizeList(), 1);
    ASSERT_EQ(dlg.m_nSizeCount, 2);
    EXPECT_EQ(dlg.m_SizeList[1].width, 800);
    EXPECT_EQ(dlg.m_SizeList[1].height, 0);
}

// A "Size_nn" key without its values (edited by hand, or written half) lists a zero entry in
// both dialogs: never the bytes the popup's storage held before, nor a value of an earlier load.
TEST_F(SizeList, AKeyWithoutValuesListsZerosNeverEarlierBytes) {
    Record().m_Type = 67;
    StoreEntries(67, {{1280, 1024, 0, 0}, {640, 480, 16, 8}}, 1);
    CCameraSetDlg dlg;
    ASSERT_EQ(dlg.LoadSizeList(), 1);
    ASSERT_EQ(dlg.m_SizeList[1].width, 640);
    // Deletes Size_01 with all its values, after the first load has read 640 from it.
    ASSERT_EQ(RegDeleteTreeW(m_registry.Root(), EntryKey(67, 1).c_str()), ERROR_SUCCESS);
    RegCloseKey(m_registry.Key(EntryKey(67, 1)));  // the key again, empty
    const OutputSizeEntry zero = {0, 0, 0, 0};
    auto same = [](const OutputSizeEntry& a, const OutputSizeEntry& b) {
        return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y;
    };
    // The second load on the same dialog must give entry 1 as all zeros, not the 640 by 480 it
    // held from the first load.
    ASSERT_EQ(dlg.LoadSizeList(), 1);
    ASSERT_EQ(dlg.m_nSizeCount, 2);
    EXPECT_TRUE(same(dlg.m_SizeList[1], zero));

    // The popup lives on its caller's stack: built here over storage holding other bytes.
    alignas(CCameraSetDlgS) unsigned char storage[sizeof(CCameraSetDlgS)];
    // The 0xA5 fill makes any field that construction or LoadSizeList leaves unset show up as
    // nonzero.
    std::memset(storage, 0xA5, sizeof(storage));
    auto* popup = new (storage) CCameraSetDlgS;
    ASSERT_EQ(popup->LoadSizeList(), 1);
    ASSERT_EQ(popup->m_nSizeCount, 2);
    EXPECT_EQ(popup->m_SizeList[0].width, 1280);
    EXPECT_TRUE(same(popup->m_SizeList[1], zero)) << popup->m_SizeList[1].width;
    // The slots past the two listed entries, up to kMaxOutputSizes, must be zero too, so the popup
    // must clear its whole array, not only the entries it reads.
    for (int i = 2; i < kMaxOutputSizes; ++i) EXPECT_TRUE(same(popup->m_SizeList[i], zero)) << i;
    // Placement new on stack storage, so the destructor is called by hand and nothing is deleted.
    popup->~CCameraSetDlgS();
}

// 101 entries are stored, but only kMaxOutputSizes are read; selection 99 is the last slot kept,
// and its width is 8 × (99 + 1) = 800.
TEST_F(SizeList, AtMostOneHundredEntriesAreRead) {
    Record().m_Type = 67;
    std::vector<OutputSizeEntry> entries;
    for (int i = 0; i < 101; ++i) entries.push_back({8 * (i + 1), 8, 0, 0});
    StoreEntries(67, entries, 99);
    CCameraSetDlg dlg;
    ASSERT_EQ(dlg.LoadSizeList(), 1);
    EXPECT_EQ(dlg.m_nSizeCount, kMaxOutputSizes);
    EXPECT_EQ(dlg.m_nSelectedSize, 99);
    EXPECT_EQ(dlg.m_SizeList[99].width, 800);
}

// Saves a two-entry list for type 70 and reads it back in a fresh dialog, so the written offsets
// (32, 16) and the selection survive the round trip.
TEST_F(SizeList, SaveWritesEveryEntryAndTheSelection) {
    Record().m_Type = 70;
    CCameraSetDlg dlg;
    dlg.m_nSizeCount = 2;
    dlg.m_SizeList[0] = {2048, 1536, 0, 0};
    dlg.m_SizeList[1] = {1024, 768, 32, 16};
    dlg.m_nSelectedSize = 1;
    ASSERT_EQ(dlg.SaveSizeList(), 1);
    EXPECT_EQ(m_registry.GetDword(EntryKey(70, 1), L"EV"), 768);
    EXPECT_EQ(m_registry.GetDword(EntryKey(70, 1), L"EHS"), 32);
    EXPECT_EQ(m_registry.GetDword(EntryKey(70, 1), L"EVS"), 16);
    EXPECT_EQ(m_registry.GetDword(ModelKey(70), L"Size"), 1);
    CCameraSetDlg again;
    ASSERT_EQ(again.LoadSizeList(), 1);
    EXPECT_EQ(again.m_nSizeCount, 2);
    EXPECT_EQ(again.m_SizeList[1].x, 32);
}

// For these types, the first load still writes the single default entry; once a selection of 1 is
// stored, a later load gives the type's fixed list, e.g. type 101 gives eight entries with entry 1
// at 640 by 470.
TEST_F(SizeList, FixedListsStandFromTheSecondLoadOn) {
    struct Case {
        int type, count, width1, height1;
    };
    for (const Case& c : {Case{101, 8, 640, 470}, Case{102, 2, 720, 470}, Case{95, 3, 1920, 1080},
                          Case{75, 6, 1920, 1080}}) {
        Record().m_Type = c.type;
        CCameraSetDlg first;
        ASSERT_EQ(first.LoadSizeList(), 1) << c.type;
        EXPECT_EQ(first.m_nSizeCount, 1) << c.type;  // the first load's default entry
        m_registry.SetDword(ModelKey(c.type), L"Size", 1);
        CCameraSetDlg later;
        ASSERT_EQ(later.LoadSizeList(), 1) << c.type;
        EXPECT_EQ(later.m_nSizeCount, c.count) << c.type;
        EXPECT_EQ(later.m_nSelectedSize, 1) << c.type;
        EXPECT_EQ(later.m_SizeList[1].width, c.width1) << c.type;
        EXPECT_EQ(later.m_SizeList[1].height, c.height1) << c.type;
    }
}

// Type 0 has no model key, so both load and save return 0, and the list set by hand stays as it
// was.
TEST_F(SizeList, ATypeWithoutModelKeyKeepsTheListsAsTheyAre) {
    Record().m_Type = 0;
    CCameraSetDlg dlg;
    dlg.m_nSizeCount = 1;
    dlg.m_SizeList[0] = {5, 6, 7, 8};
    EXPECT_EQ(dlg.LoadSizeList(), 0);
    EXPECT_EQ(dlg.m_nSizeCount, 1);
    EXPECT_EQ(dlg.m_SizeList[0].width, 5);
    EXPECT_EQ(dlg.SaveSizeList(), 0);
}

// Format i is 16(i+1) by 8(i+1), with subtype YUY2 for odd i and a null GUID for even i. Only
// kMaxOutputSizes are stored, so entry 99 is 1600 wide. The null GUID is described as "UNKNOWN",
// and format 100 is left with an empty description.
TEST_F(SizeList, DirectShowFormatsFillBothListsWithinTheSizeListsRoom) {
    Record().m_Type = kCameraTypeDirectShow;
    std::vector<CaptureFormat> formats(kMaxCaptureFormats);
    for (int i = 0; i < kMaxCaptureFormats; ++i)
        formats[i] = {16 * (i + 1), 8 * (i + 1), i % 2 ? MEDIASUBTYPE_YUY2 : GUID{}};
    CCameraSetDlg dlg;
    EXPECT_EQ(dlg.StoreDirectShowFormats(formats.data(), false), kMaxOutputSizes);
    EXPECT_EQ(dlg.m_SizeList[99].width, 1600);
    EXPECT_STREQ(dlg.m_FormatList[0].description, L"UNKNOWN");
    EXPECT_STREQ(dlg.m_FormatList[1].description, L"YUY2");
    EXPECT_TRUE(IsEqualGUID(dlg.m_FormatList[1].subtype, MEDIASUBTYPE_YUY2));
    EXPECT_EQ(dlg.m_FormatList[100].description[0], 0);

    // A zero-size format at index 3 ends the list at three entries. Entry 3 and its description
    // must also be cleared of what the first call stored there.
    formats[3] = {0, 0, MEDIASUBTYPE_YUY2};
    EXPECT_EQ(dlg.StoreDirectShowFormats(formats.data(), false), 3);
    EXPECT_EQ(dlg.m_SizeList[3].width, 0);
    EXPECT_EQ(dlg.m_FormatList[3].description[0], 0);
}

// Types with a fixed half-mode size return it through the pointers; types 18, 29, 33 and 67 report
// none.
TEST_F(SizeList, HalfModeSizesOfTheTypesThatHaveOne) {
    struct Case {
        int type, width, height;
    };
    for (const Case& c : {Case{28, 2048, 1536}, Case{31, 2048, 1536}, Case{30, 2432, 2048}, Case{32, 2432, 2048},
                          Case{35, 2848, 2848}, Case{36, 1440, 1080}, Case{43, 4096, 3008}}) {
        int w = 0, h = 0;
        ASSERT_TRUE(FixedHalfModeSize(c.type, &w, &h)) << c.type;
        EXPECT_EQ(w, c.width) << c.type;
        EXPECT_EQ(h, c.height) << c.type;
    }
    int w = 0, h = 0;
    for (int type : {18, 29, 33, 67}) EXPECT_FALSE(FixedHalfModeSize(type, &w, &h)) << type;
}

// --- Subtype texts ---

GUID WithFourcc(DWORD fourcc) {
    // Media subtype GUIDs share one base and carry the FOURCC in Data1, so replacing Data1 in the
    // YUY2 GUID yields the subtype for any FOURCC.
    GUID g = MEDIASUBTYPE_YUY2;
    g.Data1 = fourcc;
    return g;
}

TEST(FourccName, CasesInOrderOfTheirRules) {
    wchar_t text[64];
    // A four-character buffer has no room for four letters plus the terminator, so the call fails.
    EXPECT_EQ(GetFourccName(MEDIASUBTYPE_YUY2, text, 4), 0);  // no room beyond four letters
    // The null GUID gives no name, and the text is still set to an empty string.
    EXPECT_EQ(GetFourccName(GUID{}, text, 64), 0);
    EXPECT_EQ(text[0], 0);
    // No compressor of these: the four letters.
    ASSERT_EQ(GetFourccName(WithFourcc(mmioFOURCC('Z', 'Q', 'X', '9')), text, 64), 1);
    EXPECT_STREQ(text, L"ZQX9");
    ASSERT_EQ(GetFourccName(MEDIASUBTYPE_YUY2, text, 5), 1);
    EXPECT_STREQ(text, L"YUY2");
    // A zero byte in the FOURCC gives no four letters, and the subtype is in no table.
    EXPECT_EQ(GetFourccName(WithFourcc(0x00323159), text, 64), 0);
    // The RGB subtypes carry no FOURCC: their names, on every code page.
    ASSERT_EQ(GetFourccName(MEDIASUBTYPE_RGB24, text, 64), 1);
    EXPECT_STREQ(text, L"RGB24");
    ASSERT_EQ(GetFourccName(MEDIASUBTYPE_ARGB32, text, 64), 1);
    EXPECT_STREQ(text, L"ARGB32");
    // "ARGB32" needs seven characters with its terminator, so a buffer of six is too small.
    EXPECT_EQ(GetFourccName(MEDIASUBTYPE_ARGB32, text, 6), 0);  // the name does not fit
}

TEST(FourccName, InstalledCompressorGivesItsShortName) {
    // The system's Cinepak decoder answers the query for "cvid" where it is installed.
    HIC hic = ICOpen(ICTYPE_VIDEO, mmioFOURCC('c', 'v', 'i', 'd'), ICMODE_QUERY);
    // The query-mode open succeeds only where a cvid decoder is installed; otherwise the test is
    // skipped rather than failed.
    if (!hic) GTEST_SKIP() << "no cvid compressor on this system";
    ICINFO info = {};
    info.dwSize = sizeof(info);
    const LRESULT got = ICGetInfo(hic, &info, sizeof(info));
    ICClose(hic);
    wchar_t text[64];
    ASSERT_EQ(GetFourccName(WithFourcc(mmioFOURCC('c', 'v', 'i', 'd')), text, 64), 1);
    // The expected text depends on what ICGetInfo returned: the compressor's short name when it
    // filled the whole structure with a nonempty name, otherwise the four letters.
    if (got == sizeof(info) && info.szName[0])
        EXPECT_STREQ(text, info.szName);
    else
        EXPECT_STREQ(text, L"cvid");
}

// --- Output window rules ---

struct RuleCase {
    // Type, subsampling index and window to check, then the expected message id (0 means the
    // window passes) and the step size named in that message.
    int type, subsampleIndex;
    OutputWindow window;
    UINT message;
    int step;
};

// Each case runs against a 2000 by 2000 sensor. For example, type 19 at subsampling index 1 needs
// a width in steps of 32: 1000 fails and 1024 passes. For type 67, x 1000 plus width 1000 reaches
// exactly 2000 and passes, while 1001 fails. X 0x7FFFFFFF plus width 1 must be rejected rather
// than wrap around to a small sum.
TEST(OutputWindowRules, ChecksInOrder) {
    const RuleCase cases[] = {
        {19, 1, {0, 0, 1000, 600}, IDS_CAMSET_STEP_WIDTH, 32},
        {19, 1, {0, 0, 1024, 600}, 0, 0},
        {19, 2, {0, 0, 1024, 600}, IDS_CAMSET_STEP_HEIGHT, 16},
        {19, 0, {3, 0, 1008, 600}, IDS_CAMSET_STEP_X, 2},
        {19, 0, {2, 1, 1008, 600}, IDS_CAMSET_STEP_Y, 2},
        {38, 0, {0, 3, 1008, 601}, 0, 0},
        {38, 0, {0, 0, 1000, 600}, IDS_CAMSET_STEP_WIDTH, 16},
        {38, 1, {8, 0, 1008, 600}, IDS_CAMSET_STEP_X, 16},
        {39, 0, {0, 0, 1000, 600}, IDS_CAMSET_STEP_WIDTH, 12},
        {39, 0, {0, 0, 1008, 600}, 0, 0},
        {41, 0, {0, 0, 1008, 601}, IDS_CAMSET_STEP_HEIGHT, 2},
        {40, 0, {0, 0, 1008, 602}, IDS_CAMSET_STEP_HEIGHT, 4},
        {29, 0, {0, 0, 1008, 602}, 0, 0},
        {29, 1, {0, 0, 1008, 602}, IDS_CAMSET_STEP_HEIGHT, 4},
        {29, 1, {4, 0, 1008, 600}, IDS_CAMSET_STEP_X, 8},
        {43, 1, {0, 0, 1000, 600}, IDS_CAMSET_STEP_WIDTH, 16},
        {43, 1, {2, 2, 1008, 600}, 0, 0},
        {67, 0, {3, 3, 1001, 601}, 0, 0},  // first-line camera: sensor size only
        {67, 0, {1000, 0, 1000, 600}, 0, 0},  // exactly at the edge
        {67, 0, {1001, 0, 1000, 600}, IDS_CAMSET_BAD_WIDTH, 0},
        {67, 0, {0, 1401, 1000, 600}, IDS_CAMSET_BAD_HEIGHT, 0},
        {19, 1, {1001, 0, 1000, 600}, IDS_CAMSET_BAD_WIDTH, 0},  // size before steps
        {67, 0, {0x7FFFFFFF, 0, 1, 1}, IDS_CAMSET_BAD_WIDTH, 0},  // no overflow into a pass
    };
    for (const RuleCase& c : cases) {
        const WindowCheck got = CheckOutputWindow(c.type, c.subsampleIndex, c.window, 2000, 2000);
        EXPECT_EQ(got.messageId, c.message) << c.type << " " << c.window.x << "," << c.window.y << " "
                                            << c.window.width << "x" << c.window.height;
        EXPECT_EQ(got.step, c.step) << c.type << " " << c.window.width;
    }
}

// For types 28, 31, 35 and 43, phases 2 and 3 swap and 0 becomes 1. Type 6 maps 0 to 3 and 1 to 2.
// Phase 4 stays 4. Types 19, 30 and 67 leave the phase as it is.
TEST(OutputWindowRules, BayerPhaseFollowsTheSubsamplingOfFiveTypes) {
    for (int type : {28, 31, 35, 43}) {
        EXPECT_TRUE(SubsampleChangeFlipsPhase(type));
        EXPECT_EQ(PhaseAfterSubsampleChange(type, 2), 3) << type;
        EXPECT_EQ(PhaseAfterSubsampleChange(type, 3), 2) << type;
        EXPECT_EQ(PhaseAfterSubsampleChange(type, 0), 1) << type;
    }
    EXPECT_EQ(PhaseAfterSubsampleChange(6, 0), 3);
    EXPECT_EQ(PhaseAfterSubsampleChange(6, 1), 2);
    EXPECT_EQ(PhaseAfterSubsampleChange(43, 4), 4);
    for (int type : {19, 30, 67}) {
        EXPECT_FALSE(SubsampleChangeFlipsPhase(type));
        EXPECT_EQ(PhaseAfterSubsampleChange(type, 2), 2);
    }
}

// The target takes type, size, offsets, colour, subsampling, timer, clock and subtype from the
// source. It keeps its own device (1) and brightness (9), and its display mode comes out as 0 even
// though the source has 1.
TEST(OutputWindowRules, LinkedCameraTakesTheSettingsButKeepsItsDevice) {
    auto fromRecord = std::make_unique<CCameraUnit>();
    auto toRecord = std::make_unique<CCameraUnit>();
    CCameraUnit& from = *fromRecord;
    CCameraUnit& to = *toRecord;
    from.m_SettingType = 67;
    from.m_SettingDevice = 0;
    from.m_SizeEH = 640;
    from.m_SizeEV = 480;
    from.m_SizeEHS = 8;
    from.m_SizeEVS = 4;
    from.m_Color = 2;
    from.m_SubSample = 1;
    from.m_Timer = 5;
    from.m_Clock = 1;
    from.m_SubType = MEDIASUBTYPE_YUY2;
    from.m_DisplayMode = 1;
    to.m_SettingDevice = 1;
    to.m_Brightness = 9;
    CopyLinkedCameraSettings(from, to);
    EXPECT_EQ(to.m_SettingType, 67);
    EXPECT_EQ(to.m_SettingDevice, 1);
    EXPECT_EQ(to.m_SizeEH, 640);
    EXPECT_EQ(to.m_SizeEVS, 4);
    EXPECT_EQ(to.m_Color, 2);
    EXPECT_EQ(to.m_SubSample, 1);
    EXPECT_EQ(to.m_Timer, 5);
    EXPECT_EQ(to.m_Clock, 1);
    EXPECT_TRUE(IsEqualGUID(to.m_SubType, MEDIASUBTYPE_YUY2));
    EXPECT_EQ(to.m_DisplayMode, 0);
    EXPECT_EQ(to.m_Brightness, 9);
}

}  // namespace
