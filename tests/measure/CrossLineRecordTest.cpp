// The cross-line item and its 132-byte record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "measure/DrawItems.h"

// The offsets add up to the 132-byte record: a 4-byte length, then the body, whose point takes 16
// bytes (8 to 24) and whose font takes 92 (32 to 124), ending with the camera at 128.
TEST(CrossLineRecord, FieldOffsets) {
    EXPECT_EQ(offsetof(CrossLineRecord, length), 0u);
    EXPECT_EQ(offsetof(CrossLineRecord, body) + offsetof(CrossLineBody, kind), 4u);
    EXPECT_EQ(offsetof(CrossLineRecord, body) + offsetof(CrossLineBody, point), 8u);
    EXPECT_EQ(offsetof(CrossLineRecord, body) + offsetof(CrossLineBody, lineColor), 24u);
    EXPECT_EQ(offsetof(CrossLineRecord, body) + offsetof(CrossLineBody, lineWidth), 28u);
    EXPECT_EQ(offsetof(CrossLineRecord, body) + offsetof(CrossLineBody, font), 32u);
    EXPECT_EQ(offsetof(CrossLineRecord, body) + offsetof(CrossLineBody, textColor), 124u);
    EXPECT_EQ(offsetof(CrossLineRecord, body) + offsetof(CrossLineBody, camera), 128u);
}

TEST(CrossLineRecord, ItemToRecordAndBack) {
    CDrawCrossLine a;
    a.m_nKind = kKindCrossLine;
    // The point array must reach index 0 before it is written; Grow reports 1 when it does.
    ASSERT_EQ(a.m_points.Grow(0, 10), 1);
    a.m_points[0] = {123.5, -7.25};
    a.m_nPoints = 1;
    a.m_crLine = 0x112233;
    a.m_nLineWidth = 3;
    a.m_font.lfHeight = 20;
    a.m_font.lfCharSet = 128;
    wcscpy(a.m_font.lfFaceName, L"Face");
    a.m_crText = 0x445566;
    a.m_nCamera = 1;

    CrossLineRecord rec = MakeCrossLineRecord(a);
    // The length counts the body alone: 132 bytes less the 4-byte length field gives 128.
    EXPECT_EQ(rec.length, 128);
    EXPECT_EQ(rec.body.kind, 11);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    EXPECT_EQ(bytes[24], 0x33);  // colours little-endian, in COLORREF order
    // Byte 124 starts the text colour, so it holds the low byte 0x66 of 0x445566.
    EXPECT_EQ(bytes[124], 0x66);

    CDrawCrossLine b;
    ASSERT_EQ(b.LoadCrossLineRecord(&rec.body), 1);
    EXPECT_EQ(b.m_nKind, 11);
    EXPECT_EQ(b.m_nPoints, 1);
    ASSERT_GE(b.m_points.m_nCount, 1);
    EXPECT_EQ(b.m_points[0].x, 123.5);
    EXPECT_EQ(b.m_points[0].y, -7.25);
    EXPECT_EQ(b.m_crLine, 0x112233u);
    EXPECT_EQ(b.m_nLineWidth, 3);
    EXPECT_EQ(b.m_font.lfHeight, 20);
    EXPECT_EQ(b.m_font.lfCharSet, 128);
    EXPECT_STREQ(b.m_font.lfFaceName, L"Face");
    EXPECT_EQ(b.m_crText, 0x445566u);
    EXPECT_EQ(b.m_nCamera, 1);
    // Loading also gives the item room for at least one value.
    EXPECT_GE(b.m_values.m_nCount, 1);
    // A null body is refused with 0.
    EXPECT_EQ(b.LoadCrossLineRecord(nullptr), 0);
}

TEST(CrossLineRecord, ItemWithoutPointsWritesTheOrigin) {
    CDrawCrossLine a;
    a.m_nKind = kKindCrossLine;
    CrossLineRecord rec = MakeCrossLineRecord(a);
    // With no points, the record's point falls back to (0, 0).
    EXPECT_EQ(rec.body.point.x, 0.0);
    EXPECT_EQ(rec.body.point.y, 0.0);
}

TEST(CrossLineRecord, UnterminatedFaceNameIsCut) {
    CrossLineBody body;
    std::memset(&body, 0, sizeof(body));
    body.kind = 11;
    // Every face name character is set, so the array holds no terminator.
    for (auto& c : body.font.lfFaceName) c = L'W';
    CDrawCrossLine b;
    ASSERT_EQ(b.LoadCrossLineRecord(&body), 1);
    // The loader keeps LF_FACESIZE - 1 characters and terminates the name.
    EXPECT_EQ(wcslen(b.m_font.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
}
