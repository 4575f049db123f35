// The head table: which head, sensor address and model variant each T2 product id gets.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "camera/t2/T2HeadTable.h"

namespace {

// Counts every nonzero id entry across all rows and collects the distinct ones. Zero entries are
// skipped as unused. Both counts must equal kT2HeadProductIdCount, so an id listed twice, in one
// row or in two, makes the second check fail.
TEST(T2HeadTable, HoldsFortySixHeadsForFiftyTwoProductIds) {
    std::set<int> ids;
    int listed = 0;
    for (const T2HeadRow& row : kT2HeadRows)
        for (uint16_t id : row.productIds)
            if (id != 0) {
                ids.insert(id);
                ++listed;
            }
    EXPECT_EQ(listed, kT2HeadProductIdCount);
    EXPECT_EQ(static_cast<int>(ids.size()), kT2HeadProductIdCount) << "no id twice";
}

// Each case gives a product id with the head class name, I2C address and model variant that
// FindT2Head must return. Two ids may lead to the same head class and variant, as 0x32C0 and
// 0x33B0 do.
TEST(T2HeadTable, EachProductIdFindsItsHeadAddressAndVariant) {
    struct Case {
        int productId;
        const char* head;
        int address;
        int variant;
    };
    const Case cases[] = {
        {0x3020, "CSensorMT9F001", 0x20, 0}, {0x3030, "CSensorMT9P001", 0x90, 0},
        {0x3042, "CSensorMT9J001", 0x20, 0}, {0x3050, "CSensorICX274", 0x00, 0},
        {0x3130, "CSensorPid3130", 0x42, 0}, {0x3140, "CSensorPid3140", 0x6C, 0},
        {0x31B0, "CSensorIMX250", 0x48, 59},  {0x32A0, "CSensorIMX250", 0x48, 113},
        {0x3220, "CSensorPid3220", 0x6C, 105}, {0x3260, "CSensorIMX990", 0x48, 109},
        {0x3290, "CSensorIMX991", 0x48, 112}, {0x32B0, "CSensorPid32B0", 0x48, 61},
        {0x32C0, "CSensorPid32C0", 0x48, 114}, {0x33B0, "CSensorPid32C0", 0x48, 114},
        {0x32D0, "CSensorPid32D0", 0x6C, 0},  {0x3340, "CSensorPid3340", 0x40, 119},
        {0x3380, "CSensorIMX992", 0x48, 130}, {0x33D0, "CSensorIMX993", 0x48, 132},
        {0x33E0, "CSensorIMX535", 0x48, 0},
    };
    for (const Case& c : cases) {
        const T2HeadChoice choice = FindT2Head(c.productId);
        ASSERT_NE(choice.row, nullptr) << std::hex << c.productId;
        EXPECT_STREQ(choice.row->headClass, c.head) << std::hex << c.productId;
        EXPECT_EQ(choice.row->i2cAddress, c.address) << std::hex << c.productId;
        EXPECT_EQ(choice.modelVariant, c.variant) << std::hex << c.productId;
    }
    // kT2ChipTestAlternative is not reached through FindT2Head, so only its head class is checked
    // here.
    EXPECT_STREQ(kT2ChipTestAlternative.headClass, "CSensorMT9F002");
}

// Since rows hold zero in unused id entries, looking up 0 must not match one. Negative and
// unlisted ids must find no row either.
TEST(T2HeadTable, IdsWithoutAHeadFindNone) {
    for (int productId : {0x3350, 0, -1, 0x1234}) EXPECT_EQ(FindT2Head(productId).row, nullptr) << productId;
}

}  // namespace
