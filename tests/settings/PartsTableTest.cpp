// The part table: which parts a camera shows, by its type and by what its T2 head answers.
#include <gtest/gtest.h>

#include <set>

#include "SettingsFixtures.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {

using settingstest::MakeCamera;
using settingstest::T2Answers;

// Asks about every index from 0 to kPartCount - 1, so the comparison below fails on any part that
// is gained or lost.
std::set<int> SupportedParts(CCameraUnit& camera) {
    std::set<int> parts;
    for (int i = 0; i < kPartCount; ++i)
        if (IsPartSupported(i, camera)) parts.insert(i);
    return parts;
}

// Each row must sit at its own index and have a template ID that no other row uses, within the IDD
// range.
TEST(PartsTable, RowsAreInPartOrderWithTheirOwnTemplates) {
    std::set<UINT> templates;
    for (int i = 0; i < kPartCount; ++i) {
        EXPECT_EQ(kPartTable[i].number, i);
        EXPECT_TRUE(templates.insert(kPartTable[i].templateId).second) << i;
        EXPECT_GE(kPartTable[i].templateId, (UINT)IDD_PARTS_SOFTFILTER_BW);
        EXPECT_LE(kPartTable[i].templateId, (UINT)IDD_PARTS_DEFECT_PIXEL);
    }
    // Pins exact IDs for rows 0, 4 and 25 and requires that 10012 appears in no row.
    EXPECT_EQ(templates.count(10012), 0u);
    EXPECT_EQ(kPartTable[0].templateId, 10024u);
    EXPECT_EQ(kPartTable[4].templateId, 10026u);
    EXPECT_EQ(kPartTable[25].templateId, 10028u);
}

// No answers are passed, so m_pT2Camera stays unset and only m_Type decides.
TEST(PartsTable, CamerasWithoutAT2HeadShowPartsByTheirType) {
    struct Case {
        int type;
        std::set<int> parts;
    } cases[] = {
        {1, {0, 2, 5, 20, 25}},            // DirectShow: no sensor controls
        {67, {0, 2, 4, 5, 6, 20, 25}},
        {55, {0, 2, 4, 5, 6, 17, 20, 25}},  // the one black level outside T2
        {100, {0, 2, 5, 20, 25}},
        {101, {0, 2, 5, 20, 25}},
        {107, {0, 2, 4, 5, 6, 20, 25}},
        {25, {0, 2, 4, 5, 6, 20, 25}},      // a T2 type without its adapter
    };
    for (Case& c : cases) {
        auto camera = MakeCamera(c.type);
        EXPECT_EQ(SupportedParts(*camera), c.parts) << c.type;
    }
}

// Each set of answers must give the same parts for all three T2 types. The only difference between
// "none" and the default answers is color, and it adds parts 0 and 5.
TEST(PartsTable, T2CamerasShowPartsByWhatTheirHeadAnswers) {
    T2Answers none;
    none.color = 0;
    T2Answers all;
    all.color = all.exposureEx = all.shortExposure = all.lineCamera = 1;
    all.blackLevel = all.pga = all.defect = 1;
    struct Case {
        const char* name;
        T2Answers answers;
        std::set<int> parts;
    } cases[] = {
        {"monochrome head without options", none, {2, 4, 6, 20, 25}},
        {"colour head", T2Answers{}, {0, 2, 4, 5, 6, 20, 25}},
        // Exposure in seconds: the unit part instead of the step part.
        {"every option", all, {0, 2, 4, 5, 9, 11, 16, 17, 18, 20, 24, 25}},
    };
    for (Case& c : cases) {
        for (int type : {18, 27, 43}) {
            auto camera = MakeCamera(type, &c.answers);
            EXPECT_EQ(SupportedParts(*camera), c.parts) << c.name << ", type " << type;
        }
    }
}

// Every type from 0 to 113 is checked, with all options answered yes for types 18 to 43, and none
// of the listed parts may turn on.
TEST(PartsTable, PartsMarkedNeverStayHiddenForEveryCamera) {
    T2Answers all;
    all.color = all.exposureEx = all.shortExposure = all.lineCamera = 1;
    all.blackLevel = all.pga = all.defect = 1;
    for (int type = 0; type <= 113; ++type) {
        auto camera = MakeCamera(type, type >= 18 && type <= 43 ? &all : nullptr);
        for (int part : {1, 3, 7, 8, 10, 12, 13, 14, 15, 19, 21, 22, 23, 26})
            EXPECT_FALSE(IsPartSupported(part, *camera)) << "type " << type << " part " << part;
    }
    auto camera = MakeCamera(67);
    // Indices outside 0 to kPartCount - 1 must answer false rather than read past the table.
    EXPECT_FALSE(IsPartSupported(-1, *camera));
    EXPECT_FALSE(IsPartSupported(kPartCount, *camera));
}

}  // namespace
