/*
 * Checks the static camera model table and the type-code helpers against the code ranges. It
 * covers the table's extent and row width, and which text columns are filled, empty or "N/A" for
 * which codes. It also checks that every text ends inside its column, that T2 product ids map both
 * ways for codes 18..43, and that every code, including codes outside the table, falls in the
 * expected family.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "camera/CameraDeviceInfo.h"
#include "camera/CameraModelTable.h"
#include "camera/CameraTypes.h"

TEST(CameraModelTable, HasOneRowPerTypeCodeOf640Bytes) {
    // The row count comes from the array's byte size, so this checks the declared extent: one row
    // for each type code from 0 to 113.
    EXPECT_EQ(sizeof(CameraModelTable) / sizeof(CameraModelTable[0]), 114u);
    EXPECT_EQ(sizeof(CameraModelTable[0]), 640u);
}

TEST(CameraModelTable, DescriptionIsNotAvailableForDiskClassAndDiskAttachedRows) {
    for (int type = 0; type < kCameraTypeCount; ++type) {
        // Codes 0..17 and 103..111 must read "N/A" and all other rows must differ from it. The
        // second check makes sure no row leaves the description column empty.
        const bool na = type <= 17 || (type >= 103 && type <= 111);
        const wchar_t* text = CameraModelTable[type].deviceDescription;
        EXPECT_EQ(na, std::wcscmp(text, L"N/A") == 0) << "row " << type;
        EXPECT_NE(text[0], 0) << "row " << type;
    }
}

TEST(CameraModelTable, EveryTextIsTerminatedWithinItsColumn) {
    for (const CameraModelInfo& row : CameraModelTable) {
        // A column counts as terminated when wcsnlen stops before kModelTextChars. Reaching the
        // limit means no terminator was found inside the column.
        for (const wchar_t* column : {row.displayName, row.registryKey, row.deviceDescription,
                                      row.driverServiceKey, row.shortName})
            EXPECT_LT(wcsnlen(column, kModelTextChars), static_cast<size_t>(kModelTextChars));
    }
}

TEST(CameraModelTable, ColumnsPresentAndEmptyAsTheFamiliesNeed) {
    for (int type = 0; type < kCameraTypeCount; ++type) {
        const CameraModelInfo& row = CameraModelTable[type];
        // The USB 2.0 set is 44..99 plus 101, 102, 112 and 113. Of these, only 83 lacks a driver
        // service key, and no code outside the set has one.
        const bool usb2Camera = (type >= 44 && type <= 99) || type == 101 || type == 102 ||
                                type == 112 || type == 113;
        const bool hasService = usb2Camera && type != 83;
        EXPECT_EQ(hasService, row.driverServiceKey[0] != 0) << "row " << type;
        const bool noShortName = type <= 1 || type == 100 || (type >= 103 && type <= 111);
        EXPECT_EQ(noShortName, row.shortName[0] == 0) << "row " << type;
        // Row 0 is exempt from the registry-prefix and display-name checks. The 16 passed to
        // wcsncmp is the length of the prefix in wide characters.
        if (type >= 1) {
            EXPECT_EQ(std::wcsncmp(row.registryKey, L"Software\\Velmor\\", 16), 0) << "row " << type;
            EXPECT_NE(row.displayName[0], 0) << "row " << type;
        }
    }
}

TEST(CameraModelTable, DriverBaseNamesAreAsciiAndDistinct) {
    for (int a = 44; a < kCameraTypeCount; ++a) {
        const wchar_t* name = CameraModelTable[a].shortName;
        // The ASCII check runs from row 44 on. Empty names skip the uniqueness pass, so any number
        // of rows may share an empty short name.
        for (const wchar_t* p = name; *p; ++p) EXPECT_LT(*p, 0x80) << "row " << a;
        if (!name[0]) continue;
        for (int b = a + 1; b < kCameraTypeCount; ++b)
            EXPECT_NE(std::wcscmp(name, CameraModelTable[b].shortName), 0) << a << " and " << b;
    }
}

TEST(CameraTypes, T2ProductIdsMapBothWays) {
    EXPECT_EQ(T2ProductIdOfType(18), 0x3020);
    EXPECT_EQ(T2ProductIdOfType(21), 0x3042);
    EXPECT_EQ(T2ProductIdOfType(30), 0x31B0);
    EXPECT_EQ(T2ProductIdOfType(33), 0x32A0);
    EXPECT_EQ(T2ProductIdOfType(43), 0x33E0);
    // Any code outside 18..43 answers -1, including negatives, 0, the last disk-class code 17, the
    // first USB 2.0 code 44 and the last code 113.
    for (int type : {-1, 0, 17, 44, 113}) EXPECT_EQ(T2ProductIdOfType(type), -1) << type;
    for (int type = 18; type <= 43; ++type) EXPECT_EQ(TypeOfT2ProductId(T2ProductIdOfType(type)), type);
    // An id that no T2 code has, and the -1 returned for unknown codes, both map back to code 0.
    EXPECT_EQ(TypeOfT2ProductId(0x32D0), 0);
    EXPECT_EQ(TypeOfT2ProductId(-1), 0);
}

TEST(CameraTypes, FamiliesCoverTheCodeRanges) {
    struct Range {
        int first, last;
        CameraFamily family;
    };
    const Range ranges[] = {
        {0, 0, CameraFamily::None},         {1, 1, CameraFamily::DirectShow},
        {2, 17, CameraFamily::DiskUsb3},    {18, 43, CameraFamily::T2},
        {44, 66, CameraFamily::Nox},        {67, 99, CameraFamily::FirstLine},
        {100, 100, CameraFamily::Dummy},    {101, 102, CameraFamily::Converter},
        {103, 113, CameraFamily::TableOnly}, {114, 300, CameraFamily::None},
        {-5, -1, CameraFamily::None},
    };
    // Each range is walked inclusively. Codes past the table (114..300) and negative codes must
    // all report no family.
    for (const Range& r : ranges)
        for (int type = r.first; type <= r.last; ++type)
            EXPECT_EQ(CameraFamilyOf(type), r.family) << type;
}
