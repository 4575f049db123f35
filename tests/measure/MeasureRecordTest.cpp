// Measurement records and the export: the record of each kind at its offsets, the block with its
// trailer, text lines numbered by list position, the reader's two trailer forms and its refusal of
// blocks that do not hold together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "FileData.h"
#include "support/WindowHarness.h"
#include "app/MeasureApp.h"
#include "measure/ListFixture.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureRecord.h"
#include "measure/MeasureRecordFile.h"
#include "measure/MeasureWorkspace.h"

using testing_support::MakeScratchDir;

namespace {

std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> data;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return data;
    DWORD size = GetFileSize(h, nullptr), got = 0;
    data.resize(size);
    if (size) ReadFile(h, data.data(), size, &got, nullptr);
    CloseHandle(h);
    return data;
}
void WriteAll(const std::wstring& path, const std::vector<uint8_t>& data) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    if (!data.empty()) WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    CloseHandle(h);
}
template <class T>
T At(const std::vector<uint8_t>& b, size_t offset) {
    T v{};
    if (offset + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + offset, sizeof(T));
    return v;
}
void PutI32(std::vector<uint8_t>& b, int32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
}
void PutTrailer(std::vector<uint8_t>& b, uint32_t total) {
    b.insert(b.end(), dv::measure::kMeasureMagic, dv::measure::kMeasureMagic + 8);
    PutI32(b, static_cast<int32_t>(total));
}

// An item of the kind with n points and distinctive style, values, labels and flags in every
// entry of its arrays (which hold `room` entries each).
CMeasureBase* MakeItem(int kind, int n, int room = 10) {
    CMeasureBase* item = CreateMeasureItem(kind, 0);
    const int size = room > n + 1 ? room : n + 1;
    item->m_points.Grow(0, size);
    item->m_values.Grow(0, room);
    item->m_labels.Grow(0, room);
    item->m_labelMoved.Grow(0, room);
    item->m_selected.Grow(0, room);
    for (int i = 0; i < size; ++i) item->m_points[i] = {i + 1.0, -(i + 1.0)};
    for (int i = 0; i < room; ++i) {
        item->m_values[i] = i + 0.5;
        item->m_labels[i] = {100.0 + i, 200.0 + i};
        item->m_labelMoved[i] = i + 1;
    }
    item->m_nPoints = n;
    item->m_nUnit = 2;
    item->m_nDecimals = 2;
    item->m_crLine = 0x010203;
    item->m_nLineWidth = 7;
    item->m_font.lfHeight = 33;
    item->m_font.lfCharSet = 128;
    wcscpy(item->m_font.lfFaceName, L"Face");
    item->m_crText = 0x040506;
    if (auto* t = dynamic_cast<CDrawText*>(item)) wcscpy(t->m_szText, L"hello");
    return item;
}

const wchar_t* const kJapanese[kMeasureTextCount] = {
    L"%s㎡", L"°", L"㎡", L"角度 - 三点", L"角度 - 二直線", L"距離 - 二点間", L"円 - 円周", L"円 - 直径",
    L"円 - 面積", L"距離 - 垂線", L"距離 - 連続線", L"距離 - 連続線 - 総計", L"面積 - 多角形", L"面積 - 長方形",
    L"面積 - 平行四辺形", L"面積 - 円", L"距離 - 円", L"描画 - 十字線", L"描画 - スケール", L"描画 - テキスト",
    L"距離 - 二円間", L"円 - 半径",
};

class MeasureRecord : public ::testing::Test {
protected:
    MeasureRecord() {
        for (int i = 0; i < kMeasureTextCount; ++i) wcscpy(g_szMeasureText[i], kJapanese[i]);
        dir = MakeScratchDir(L"measure_record");
        ws.m_proto.m_nDecimals = 4;
        ws.m_proto.m_dUnitX = ws.m_proto.m_dUnitY = 0.25;
    }
    // Joins the item with its rows in the fixture's list.
    CMeasureBase* Join(CMeasureBase* item) {
        ws.m_chain.AddWithList(item, FindMeasureKind(item->m_nKind)->list == RowList::NoList ? nullptr : list.Handle());
        return item;
    }
    std::wstring Path(const wchar_t* name) const { return dir + L"\\" + name; }

    std::wstring dir;
    ResultListFixture list;
    CMeasureWorkspace ws;
};

// Where the fields of each kind's payload lie (bytes from the start of the payload).
struct Layout {
    int kind, n, length;
    int pointAt, points;
    int unitAt, valuesAt, values;  // unitAt -1: no unit and values
    int lineAt;                    // line colour; width, font and text colour follow
    int labelsAt, labels, flagsAt, flags;
};
const Layout kLayouts[] = {
    {0, 2, 188, 8, 3, 56, 60, 3, 84, 0, 0, 0, 0},
    {1, 3, 228, 8, 5, 88, 92, 4, 124, 0, 0, 0, 0},
    {2, 4, 292, 8, 4, 72, 76, 4, 108, 212, 4, 276, 4},
    {3, 3, 248, 8, 3, 56, 60, 3, 84, 188, 3, 236, 3},
    {4, 6, 400, 8, 10, 168, 172, 3, 196, 300, 5, 380, 5},
    {5, 4, 208, 8, 5, 88, 92, 1, 100, 0, 0, 204, 1},
    {6, 3, 228, 8, 5, 88, 92, 4, 124, 0, 0, 0, 0},
    {7, 3, 188, 8, 4, 72, 76, 1, 84, 0, 0, 0, 0},
    {8, 3, 188, 8, 4, 72, 76, 1, 84, 0, 0, 0, 0},
    {9, 3, 172, 8, 3, 56, 60, 1, 68, 0, 0, 0, 0},
    {10, 4, 252, 8, 8, 136, 140, 1, 148, 0, 0, 0, 0},
    {11, 1, 124, 4, 1, -1, 0, 0, 20, 0, 0, 0, 0},
    {12, 2, 160, 8, 3, -1, 0, 0, 56, 0, 0, 0, 0},
    {13, 1, 2172, 4, 1, -1, 0, 0, 20, 0, 0, 0, 0},
    {14, 5, 336, 8, 5, 88, 92, 5, 132, 236, 5, 316, 5},
};

}  // namespace

TEST_F(MeasureRecord, EveryKindAtItsOffsets) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.kind);
        CMeasureBase* item = MakeItem(l.kind, l.n);
        std::vector<uint8_t> rec;
        ASSERT_EQ(dv::measure::AppendItemRecord(*item, rec), static_cast<size_t>(4 + l.length));
        std::vector<uint8_t> p(rec.begin() + 4, rec.end());
        EXPECT_EQ(At<int32_t>(rec, 0), l.length);
        EXPECT_EQ(At<int32_t>(p, 0), l.kind);
        if (l.pointAt == 8) {
            EXPECT_EQ(At<int32_t>(p, 4), l.n);
        }
        for (int k = 0; k < l.points; ++k) {
            EXPECT_EQ(At<double>(p, l.pointAt + 16 * k), k + 1.0);
            EXPECT_EQ(At<double>(p, l.pointAt + 16 * k + 8), -(k + 1.0));
        }
        if (l.unitAt >= 0) {
            EXPECT_EQ(At<int32_t>(p, l.unitAt), 2);
            for (int k = 0; k < l.values; ++k) EXPECT_EQ(At<double>(p, l.valuesAt + 8 * k), k + 0.5);
        }
        EXPECT_EQ(At<uint32_t>(p, l.lineAt), 0x010203u);
        EXPECT_EQ(At<int32_t>(p, l.lineAt + 4), 7);
        EXPECT_EQ(At<int32_t>(p, l.lineAt + 8), 33);                        // lfHeight
        EXPECT_EQ(p[l.lineAt + 8 + 23], 128);                               // lfCharSet
        EXPECT_EQ(At<wchar_t>(p, l.lineAt + 8 + 28), L'F');                 // lfFaceName
        EXPECT_EQ(At<uint32_t>(p, l.lineAt + 100), 0x040506u);
        for (int k = 0; k < l.labels; ++k) EXPECT_EQ(At<double>(p, l.labelsAt + 16 * k + 8), 200.0 + k);
        for (int k = 0; k < l.flags; ++k) EXPECT_EQ(At<int32_t>(p, l.flagsAt + 4 * k), k + 1);
        if (l.kind == kKindText) {
            EXPECT_EQ(At<wchar_t>(p, 124), L'h');
            EXPECT_EQ(At<wchar_t>(p, 124 + 2 * 5), 0);
        }
        item->DeleteItem();
    }
}

TEST_F(MeasureRecord, CountingItemPastTenPointsWritesZerosPastItsArrays) {
    // Twelve points, but values, labels and flags hold ten entries each.
    CMeasureBase* item = MakeItem(kKindCountPoints, 12, 10);
    std::vector<uint8_t> rec;
    ASSERT_EQ(dv::measure::AppendItemRecord(*item, rec), 4u + 116 + 44 * 12);
    std::vector<uint8_t> p(rec.begin() + 4, rec.end());
    EXPECT_EQ(At<double>(p, 8 + 16 * 11), 12.0);  // every point it holds
    const int values = 12 + 16 * 12;
    EXPECT_EQ(At<double>(p, values + 8 * 9), 9.5);
    EXPECT_EQ(At<double>(p, values + 8 * 10), 0.0);
    EXPECT_EQ(At<double>(p, values + 8 * 11), 0.0);
    const int flags = 116 + 40 * 12;
    EXPECT_EQ(At<int32_t>(p, flags + 4 * 9), 10);
    EXPECT_EQ(At<int32_t>(p, flags + 4 * 11), 0);
    item->DeleteItem();
}

TEST_F(MeasureRecord, EmptyChainAndOneLineBlocks) {
    const std::wstring empty = Path(L"empty.mes");
    DeleteFileW(empty.c_str());
    ASSERT_EQ(ws.m_chain.SaveToFile(empty.c_str(), 3, 1), 1);
    const std::vector<uint8_t> expected = {0xFF, 0xFE, '_', 'M', 'E', 'S', '1', '2', '0', '0', 0, 0, 0, 0};
    EXPECT_EQ(ReadAll(empty), expected);

    Join(MakeItem(kKindLengthLine, 2));
    const std::wstring one = Path(L"one.mes");
    DeleteFileW(one.c_str());
    ASSERT_EQ(ws.m_chain.SaveToFile(one.c_str(), 3, 1), 1);
    const std::vector<uint8_t> b = ReadAll(one);
    ASSERT_EQ(b.size(), 2u + 192 + 12);
    EXPECT_EQ(At<int32_t>(b, 2), 188);
    EXPECT_EQ(std::memcmp(b.data() + 194, "_MES1200", 8), 0);
    EXPECT_EQ(At<uint32_t>(b, 202), 192u);

    // Without append: the mark and the records, no trailer, the file emptied first.
    ASSERT_EQ(ws.m_chain.SaveToFile(one.c_str(), 3, 0), 1);
    EXPECT_EQ(ReadAll(one).size(), 2u + 192);
    // An item of a kind with rows but none in a list is left out.
    ws.m_chain.Add(MakeItem(kKindAreaRect, 3));
    ASSERT_EQ(ws.m_chain.SaveToFile(one.c_str(), 3, 0), 1);
    EXPECT_EQ(ReadAll(one).size(), 2u + 192);

    EXPECT_EQ(ws.m_chain.SaveToFile((dir + L"\\missing\\x.mes").c_str(), 3, 1), 0);
}

// A save on another thread than the list's (an interval save on the display thread) leaves out an
// item whose rows were deleted, as a save on the list's own thread does.
TEST_F(MeasureRecord, ASaveOnAnotherThreadLeavesOutAnItemWithoutRows) {
    Join(MakeItem(kKindLengthLine, 2));
    CMeasureBase* count = Join(MakeItem(kKindCountPoints, 3));
    ASSERT_TRUE(count->m_bHasRows);
    count->m_nPoints = 0;
    count->Calculate();  // a counting item left without points: its row goes, the item stays
    ASSERT_EQ(ws.m_chain.m_nCount, 2);
    const std::wstring here = Path(L"rows_here.mes"), there = Path(L"rows_there.mes");
    ASSERT_EQ(ws.m_chain.SaveToFile(here.c_str(), 3, 0), 1);
    int saved = 0;
    std::thread other([&] { saved = ws.m_chain.SaveToFile(there.c_str(), 3, 0); });
    other.join();
    ASSERT_EQ(saved, 1);
    EXPECT_EQ(ReadAll(here).size(), 2u + 192) << "the line only";
    EXPECT_EQ(ReadAll(there), ReadAll(here));
}

TEST_F(MeasureRecord, TextLinesNumberedByListPosition) {
    list.AddForeignRows(4);
    CMeasureBase* circle = Join(MakeItem(kKindLengthCircle, 3));
    CMeasureBase* vertical = Join(MakeItem(kKindLengthVertical, 2));  // the base line only: no row
    CMeasureBase* angle = Join(MakeItem(kKindAngleTrigone, 3));
    circle->m_nUnit = 1;
    angle->m_nDecimals = 10;
    (void)vertical;
    const std::wstring tab = Path(L"rows.txt");
    ASSERT_EQ(ws.m_chain.SaveToFile(tab.c_str(), 1, 0), 1);
    const std::vector<uint8_t> b = ReadAll(tab);
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xFE);
    const std::wstring text(reinterpret_cast<const wchar_t*>(b.data() + 2), (b.size() - 2) / 2);
    EXPECT_EQ(text,
              L"5\t円 - 半径\t0.50\tmm\r\n"
              L"6\t円 - 直径\t1.50\tmm\r\n"
              L"7\t円 - 円周\t2.50\tmm\r\n"
              L"8\t円 - 面積\t3.50\tm㎡\r\n"
              L"9\t角度 - 三点\t0.5\t°\r\n");

    const std::wstring comma = Path(L"rows.csv");
    ASSERT_EQ(ws.m_chain.SaveToFile(comma.c_str(), 2, 0), 1);
    const std::vector<uint8_t> c = ReadAll(comma);
    const std::wstring ctext(reinterpret_cast<const wchar_t*>(c.data() + 2), (c.size() - 2) / 2);
    EXPECT_EQ(ctext.find(L"5,円 - 半径,0.50,mm\r\n6,円 - 直径,1.50,mm\r\n"), 0u);
    EXPECT_NE(ctext.find(L"9,角度 - 三点,0.5,°\r\n"), std::wstring::npos);

    // A counting item writes one line with its number of points.
    Join(MakeItem(kKindCountPoints, 12));
    ASSERT_EQ(ws.m_chain.SaveToFile(tab.c_str(), 1, 0), 1);
    const std::vector<uint8_t> d = ReadAll(tab);
    const std::wstring dtext(reinterpret_cast<const wchar_t*>(d.data() + 2), (d.size() - 2) / 2);
    EXPECT_EQ(dtext.substr(dtext.size() - 9), L"10\t\t12\t\r\n");
}

TEST_F(MeasureRecord, LineComponentsAndDecimals) {
    for (int decimals : {0, 1, 2, 9, 10}) {
        SCOPED_TRACE(decimals);
        CMeasureWorkspace w;
        ResultListFixture l;
        CMeasureBase* line = CreateMeasureItem(kKindLengthLine, 1);
        CMeasureBase* src = MakeItem(kKindLengthLine, 2);
        line->CopyStyle(*src);
        for (int i = 0; i < 3; ++i) line->m_values[i] = 1.0 / 3 + i;
        line->m_nPoints = 2;
        line->m_nUnit = 0;
        line->m_nDecimals = decimals;
        src->DeleteItem();
        w.m_chain.AddWithList(line, l.Handle());
        const std::wstring path = Path(L"line.txt");
        ASSERT_EQ(w.m_chain.SaveToFile(path.c_str(), 1, 0), 1);
        const std::vector<uint8_t> b = ReadAll(path);
        const std::wstring text(reinterpret_cast<const wchar_t*>(b.data() + 2), (b.size() - 2) / 2);
        const wchar_t* expected = decimals == 2 ? L"1\t距離 - 二点間\t0.33\tum\r\n2\t距離 - 二点間X:\t1.33\tum\r\n3\t距離 - 二点間Y:\t2.33\tum\r\n"
                                  : decimals == 9 ? L"1\t距離 - 二点間\t0.333333333\tum\r\n2\t距離 - 二点間X:\t1.333333333\tum\r\n3\t距離 - 二点間Y:\t2.333333333\tum\r\n"
                                                  : L"1\t距離 - 二点間\t0.3\tum\r\n2\t距離 - 二点間X:\t1.3\tum\r\n3\t距離 - 二点間Y:\t2.3\tum\r\n";
        EXPECT_EQ(text, expected);
    }
}

TEST_F(MeasureRecord, WrittenItemsReadBackAlike) {
    for (const Layout& l : kLayouts) Join(MakeItem(l.kind, l.n));
    const std::wstring path = Path(L"all.mes");
    DeleteFileW(path.c_str());
    ASSERT_EQ(ws.m_chain.SaveToFile(path.c_str(), 3, 1), 1);

    CMeasureWorkspace back;
    back.m_proto.m_nDecimals = 5;
    back.m_proto.m_dUnitX = 2.0;
    ResultListFixture backList;
    ASSERT_EQ(dv::measure::LoadMeasureFile(back, path.c_str(), backList.Handle(), 0), 1);
    ASSERT_EQ(back.m_chain.m_nCount, 14);  // counting items are not read back
    EXPECT_EQ(backList.Rows(), list.Rows() - 1);

    ws.m_chain.ToFirst();
    back.m_chain.ToFirst();
    for (CMeasureBase* b = back.m_chain.m_pCur; b; b = b->m_pNext) {
        CMeasureBase* a = ws.m_chain.m_pCur;
        SCOPED_TRACE(a->m_nKind);
        ASSERT_EQ(b->m_nKind, a->m_nKind);
        EXPECT_EQ(b->m_nPoints, a->m_nKind == kKindCrossLine || a->m_nKind == kKindText ? 1 : a->m_nPoints);
        const Layout& l = kLayouts[a->m_nKind];
        for (int k = 0; k < l.points; ++k) EXPECT_EQ(b->m_points[k].y, a->m_points[k].y);
        for (int k = 0; k < l.values; ++k) EXPECT_EQ(b->m_values[k], a->m_values[k]);
        for (int k = 0; k < l.labels; ++k) EXPECT_EQ(b->m_labels[k].x, a->m_labels[k].x);
        for (int k = 0; k < l.flags; ++k) EXPECT_EQ(b->m_labelMoved[k], a->m_labelMoved[k]);
        if (l.unitAt >= 0) {
            EXPECT_EQ(b->m_nUnit, 2);
        }
        EXPECT_EQ(b->m_crLine, a->m_crLine);
        EXPECT_EQ(b->m_nLineWidth, 7);
        EXPECT_STREQ(b->m_font.lfFaceName, L"Face");
        EXPECT_EQ(b->m_crText, a->m_crText);
        EXPECT_EQ(b->m_nCamera, 0);
        if (a->m_nKind == kKindText) {
            EXPECT_STREQ(static_cast<CDrawText*>(b)->m_szText, L"hello");
            EXPECT_EQ(b->m_nDecimals, 0);  // the text keeps no prototype style
        } else {
            EXPECT_EQ(b->m_nDecimals, 5);  // decimals and calibration are today's
            EXPECT_EQ(b->m_dUnitX, 2.0);
        }
        EXPECT_EQ(b->m_hList != nullptr, FindMeasureKind(a->m_nKind)->list != RowList::NoList);
        ws.m_chain.m_pCur = a->m_pNext;
    }
}

TEST_F(MeasureRecord, ReaderTakesEitherTrailerAndTheLastBlock) {
    Join(MakeItem(kKindAngleTrigone, 3));
    const std::wstring path = Path(L"twice.mes");
    DeleteFileW(path.c_str());
    ASSERT_EQ(ws.m_chain.SaveToFile(path.c_str(), 3, 1), 1);
    Join(MakeItem(kKindAreaRect, 3));
    ASSERT_EQ(ws.m_chain.SaveToFile(path.c_str(), 3, 1), 1);  // a second block after the first
    CMeasureWorkspace back;
    ASSERT_EQ(dv::measure::LoadMeasureFile(back, path.c_str(), nullptr, 0), 1);
    EXPECT_EQ(back.m_chain.m_nCount, 2);

    // The same records with the trailer text in UTF-16LE, after a picture's bytes.
    std::vector<uint8_t> file(100, 0x55);
    std::vector<uint8_t> rec;
    CMeasureBase* item = MakeItem(kKindLengthLine, 2);
    dv::measure::AppendItemRecord(*item, rec);
    item->DeleteItem();
    file.insert(file.end(), rec.begin(), rec.end());
    for (char ch : std::string("_MES1200")) {
        file.push_back(static_cast<uint8_t>(ch));
        file.push_back(0);
    }
    PutI32(file, static_cast<int32_t>(rec.size()));
    const std::wstring wide = Path(L"wide.jpg");
    WriteAll(wide, file);
    CMeasureWorkspace w2;
    ASSERT_EQ(dv::measure::LoadMeasureFile(w2, wide.c_str(), nullptr, 0), 1);
    ASSERT_EQ(w2.m_chain.m_nCount, 1);
    EXPECT_EQ(w2.m_chain.m_pCur->m_points[1].x, 2.0);

    // A file without a trailer leaves the chain as it was.
    WriteAll(wide, std::vector<uint8_t>(40, 1));
    EXPECT_EQ(dv::measure::LoadMeasureFile(w2, wide.c_str(), nullptr, 0), 0);
    EXPECT_EQ(w2.m_chain.m_nCount, 1);
}

TEST_F(MeasureRecord, HostileBlocksAreRefusedWholeOrRecordByRecord) {
    auto record = [](int kind, int n, int length) {
        std::vector<uint8_t> r;
        PutI32(r, length);
        PutI32(r, kind);
        PutI32(r, n);
        r.resize(4 + static_cast<size_t>(length > 8 ? length : 8), 0);
        return r;
    };
    auto block = [](std::vector<std::vector<uint8_t>> records, int64_t totalDelta = 0) {
        std::vector<uint8_t> b = {0xFF, 0xFE};
        size_t total = 0;
        for (auto& r : records) {
            b.insert(b.end(), r.begin(), r.end());
            total += r.size();
        }
        PutTrailer(b, static_cast<uint32_t>(total + totalDelta));
        return b;
    };
    const std::vector<uint8_t> good = record(kKindAreaRect, 3, 188);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int found;
        int items;
    };
    std::vector<uint8_t> huge = {0xFF, 0xFE};
    PutTrailer(huge, 0xFFFFFFF0u);
    std::vector<uint8_t> longRecord = good;
    std::memcpy(longRecord.data(), "\xF0\xFF\xFF\x7F", 4);  // a length far past the block
    const Case cases[] = {
        {"count past the file", huge, 0, 1},
        {"count one past the file", block({good}, 3), 0, 1},
        {"record past the count", block({good, longRecord}), 0, 1},
        {"length under a kind", block({good, std::vector<uint8_t>{2, 0, 0, 0, 0, 0}}), 0, 1},
        {"records short of the count", block({good}, -4), 0, 1},
        {"L short for n", block({good, record(kKindLengthContLine, 5, 116 + 44 * 4)}), 1, 1},
        {"n huge", block({good, record(kKindLengthContLine, 0x7FFFFFFF, 116)}), 1, 1},
        {"n past a fixed layout", block({good, record(kKindLengthLine, 1000000, 188)}), 1, 1},
        {"negative n", block({good, record(kKindAngleTrigone, -1, 108)}), 1, 1},
        {"unknown kinds", block({record(99, 0, 8), good, record(-3, 0, 8), record(kKindCountPoints, 0, 116)}), 1, 1},
    };
    const std::wstring path = Path(L"hostile.mes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path, c.file);
        CMeasureWorkspace w;
        w.m_chain.Add(MakeItem(kKindCrossLine, 1));  // the item there before
        EXPECT_EQ(dv::measure::LoadMeasureFile(w, path.c_str(), nullptr, 0), c.found);
        EXPECT_EQ(w.m_chain.m_nCount, c.items);
        if (c.found && w.m_chain.ToFirst()) {
            EXPECT_EQ(w.m_chain.m_pCur->m_nKind, kKindAreaRect);
        }
    }
}

TEST_F(MeasureRecord, LoaderRefusesOtherKindsAndNull) {
    CMeasureBase* line = CreateMeasureItem(kKindLengthLine, 0);
    CMeasureBase* rect = MakeItem(kKindAreaRect, 3);
    std::vector<uint8_t> rec;
    dv::measure::AppendItemRecord(*rect, rec);
    EXPECT_EQ(line->LoadFromRecord(rec.data() + 4, rec.size() - 4), 0);  // same length, other kind
    EXPECT_EQ(line->LoadFromRecord(nullptr, 188), 0);
    CMeasureBase* circle = CreateMeasureItem(kKindLengthCircle, 0);
    CMeasureBase* area = MakeItem(kKindAreaCircle, 3);
    rec.clear();
    dv::measure::AppendItemRecord(*area, rec);
    EXPECT_EQ(circle->LoadFromRecord(rec.data() + 4, rec.size() - 4), 1);  // the two circle kinds share a class
    EXPECT_EQ(circle->m_nKind, kKindAreaCircle);
    for (CMeasureBase* i : {line, rect, circle, area}) i->DeleteItem();
}

namespace {

std::string FileBytes(const std::wstring& path) {
    CFileData f;
    const BYTE* data = f.Load(path.c_str(), nullptr, nullptr, FILE_SHARE_READ);
    return data ? std::string(reinterpret_cast<const char*>(data), f.m_nSize) : std::string();
}

}  // namespace

// A reader that holds the picture for a moment (the thumbnail list opens a still as soon as it is
// written) delays the appended records instead of failing the save; one that keeps it open
// longer than the wait leaves the file as it was.
TEST_F(MeasureRecord, AppendWaitsOutABriefReaderAndGivesUpOnAStuckOne) {
    const std::wstring path = Path(L"held.jpg");
    ASSERT_EQ(dv::measure::WriteExportFile(path.c_str(), "picture", 7, false), 1);
    struct Case {
        DWORD holdMs;
        int expected;
        const char* contents;
    } const cases[] = {{300, 1, "picture+records"}, {4000, 0, "picture"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        ASSERT_EQ(dv::measure::WriteExportFile(path.c_str(), "picture", 7, false), 1);
        HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        std::thread release([&] {
            Sleep(c.holdMs);
            CloseHandle(reader);
        });
        EXPECT_EQ(dv::measure::WriteExportFile(path.c_str(), "+records", 8, true), c.expected);
        release.join();
        EXPECT_EQ(FileBytes(path), c.contents);
    }
}

// Values past the lengths (a record of kind 2, four points): points, labels, unit, values, pen and
// font outside what the program produces make the record refused, the item untouched; values at
// their bounds load.
TEST_F(MeasureRecord, ValuesOutsideTheirBoundsAreRefused) {
    CMeasureBase* source = MakeItem(kKindLengthVertical, 4);
    std::vector<uint8_t> record;
    ASSERT_GT(dv::measure::AppendItemRecord(*source, record), 0u);
    source->DeleteItem();
    constexpr size_t kPayload = 4;  // after the record's length
    constexpr size_t kPointAt = 8, kUnitAt = 72, kValuesAt = 76, kLineAt = 108, kLabelsAt = 212;
    constexpr size_t kWidthAt = kLineAt + 4, kFontHeightAt = kLineAt + 8, kFontWidthAt = kLineAt + 12;
    const double nan = std::nan(""), inf = INFINITY;
    enum class Field { I32, F64 };
    struct Case {
        const char* what;
        size_t at;
        Field field;
        double value;
        bool loads;
    } const cases[] = {
        {"as written", kWidthAt, Field::I32, 7, true},
        {"pen 100", kWidthAt, Field::I32, 100, true},
        {"pen 101", kWidthAt, Field::I32, 101, false},
        {"pen 2^31-1", kWidthAt, Field::I32, 2147483647, false},
        {"pen 33554434", kWidthAt, Field::I32, 33554434, false},
        {"pen -1", kWidthAt, Field::I32, -1, false},
        {"font height 1000", kFontHeightAt, Field::I32, 1000, true},
        {"font height -1000", kFontHeightAt, Field::I32, -1000, true},
        {"font height 40000", kFontHeightAt, Field::I32, 40000, false},
        {"font height -40000", kFontHeightAt, Field::I32, -40000, false},
        {"font width 40000", kFontWidthAt, Field::I32, 40000, false},
        {"point at 1e6", kPointAt, Field::F64, 1e6, true},
        {"point at -1e6", kPointAt + 8, Field::F64, -1e6, true},
        {"point at 1e40", kPointAt, Field::F64, 1e40, false},
        {"point not a number", kPointAt + 16 + 8, Field::F64, nan, false},
        {"point infinite", kPointAt + 48, Field::F64, -inf, false},
        {"unit 3", kUnitAt, Field::I32, 3, true},
        {"unit 4", kUnitAt, Field::I32, 4, false},
        {"unit -1", kUnitAt, Field::I32, -1, false},
        {"value 1e300", kValuesAt, Field::F64, 1e300, true},
        {"value not a number", kValuesAt + 8, Field::F64, nan, false},
        {"value infinite", kValuesAt + 24, Field::F64, inf, false},
        {"label at 1e40", kLabelsAt + 8, Field::F64, 1e40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = record;
        uint8_t* at = bytes.data() + kPayload + c.at;
        if (c.field == Field::I32) {
            const int32_t v = static_cast<int32_t>(c.value);
            std::memcpy(at, &v, sizeof(v));
        } else {
            std::memcpy(at, &c.value, sizeof(c.value));
        }
        CMeasureBase* item = CreateMeasureItem(kKindLengthVertical, 0);
        EXPECT_EQ(dv::measure::LoadItemRecord(*item, bytes.data() + kPayload, bytes.size() - kPayload), c.loads ? 1 : 0);
        if (!c.loads) {
            EXPECT_EQ(item->m_nPoints, 0) << "the item untouched";
        }
        item->DeleteItem();
    }
}

namespace {

// Stands in for CloseHandle failing late, as a network share reports a deferred write error.
BOOL FailingClose(HANDLE) { return FALSE; }

class ScopedFailingClose {
public:
    ScopedFailingClose() { dv::measure::SetExportCloseForTest(FailingClose); }
    ~ScopedFailingClose() { dv::measure::SetExportCloseForTest(nullptr); }
};

}  // namespace

// A close that fails after the whole block was written undoes the block like a failed write: a
// file that held earlier blocks keeps them, byte for byte; only a file the export made goes.
TEST_F(MeasureRecord, ExportWhoseCloseFailsKeepsTheEarlierBlocks) {
    ws.m_chain.Add(MakeItem(kKindCrossLine, 1));
    const std::wstring path = Path(L"export_close.mes");
    ASSERT_EQ(ws.m_chain.SaveToFile(path.c_str(), 3, 1), 1);
    ASSERT_EQ(ws.m_chain.SaveToFile(path.c_str(), 3, 1), 1);
    const std::string before = FileBytes(path);
    ASSERT_FALSE(before.empty());
    {
        ScopedFailingClose failing;
        EXPECT_EQ(ws.m_chain.SaveToFile(path.c_str(), 3, 1), 0);
        EXPECT_EQ(FileBytes(path), before);
        // A new file that cannot be closed whole is not left half there.
        const std::wstring fresh = Path(L"export_close_new.mes");
        DeleteFileW(fresh.c_str());
        EXPECT_EQ(ws.m_chain.SaveToFile(fresh.c_str(), 3, 1), 0);
        EXPECT_EQ(GetFileAttributesW(fresh.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    std::vector<uint8_t> records;
    EXPECT_EQ(dv::measure::ReadMeasureBlock(path.c_str(), records), 1);
}

namespace {

// A file that only claims its size: the trailer at its end counts `total` bytes of records.
class ClaimedSizeSource final : public dv::measure::MeasureBlockSource {
public:
    ClaimedSizeSource(uint64_t size, uint32_t total) : m_size(size) {
        m_tail.assign(dv::measure::kMeasureMagic, dv::measure::kMeasureMagic + 8);
        PutI32(m_tail, static_cast<int32_t>(total));
    }
    bool Size(uint64_t& size) override {
        size = m_size;
        return true;
    }
    bool ReadAt(uint64_t offset, void* dst, size_t size) override {
        if (offset + size != m_size || size != m_tail.size()) {
            ++recordReads;  // anything but the trailer
            std::memset(dst, 0, size);
            return true;
        }
        std::memcpy(dst, m_tail.data(), size);
        return true;
    }
    int recordReads = 0;

private:
    uint64_t m_size;
    std::vector<uint8_t> m_tail;
};

}  // namespace

// A damaged file past 2 GiB whose trailer counts more bytes than any chain of items could hold is
// refused before anything is allocated or read (on the 32-bit build such a count used to end the
// program); a count within the cap is read as before.
TEST_F(MeasureRecord, BlockCountsPastTheCapAreRefusedUnread) {
    const uint64_t fileSize = 3ull << 30;
    struct Case {
        uint32_t total;
        int reads;
    } const cases[] = {
        {dv::measure::kMaxMeasureBlockBytes + 1, 0},
        {0x80000000u, 0},
        {0xF0000000u, 0},
        {64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        ClaimedSizeSource source(fileSize, c.total);
        std::vector<uint8_t> records;
        EXPECT_EQ(dv::measure::ReadMeasureBlock(source, records), 0);  // zeros are no whole records
        EXPECT_EQ(source.recordReads, c.reads);
        EXPECT_TRUE(records.empty());
    }
}

// Records that count points take at most kMaxRecordPoints of them: one at the cap is read, one
// past it is refused on its own (the records after it still load) instead of filling the chain
// with a million vertices.
TEST_F(MeasureRecord, PointCountsPastTheCapAreRefused) {
    const int cap = dv::measure::kMaxRecordPoints;
    const std::wstring path = Path(L"vertices.mes");
    for (int kind : {kKindLengthVertical, kKindLengthContLine, kKindAreaLine, kKindAreaRhombus, kKindAngleTrigone}) {
        for (int n : {cap, cap + 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " n " << n);
            const long long length = dv::measure::RecordPayloadLength(kind, n);
            ASSERT_GT(length, 0);
            std::vector<uint8_t> file = {0xFF, 0xFE};
            PutI32(file, static_cast<int32_t>(length));
            PutI32(file, kind);
            PutI32(file, n);
            file.resize(file.size() + static_cast<size_t>(length) - 8, 0);
            CMeasureBase* rect = MakeItem(kKindAreaRect, 3);
            std::vector<uint8_t> tail;
            dv::measure::AppendItemRecord(*rect, tail);
            rect->DeleteItem();
            file.insert(file.end(), tail.begin(), tail.end());
            PutTrailer(file, static_cast<uint32_t>(file.size() - 2));
            WriteAll(path, file);

            CMeasureWorkspace w;
            ASSERT_EQ(dv::measure::LoadMeasureFile(w, path.c_str(), nullptr, 0), 1);
            ASSERT_TRUE(w.m_chain.ToFirst());
            if (n <= cap) {
                ASSERT_EQ(w.m_chain.m_nCount, 2);
                EXPECT_EQ(w.m_chain.m_pCur->m_nKind, kind);
                EXPECT_EQ(w.m_chain.m_pCur->m_nPoints, n);
            } else {
                ASSERT_EQ(w.m_chain.m_nCount, 1);
                EXPECT_EQ(w.m_chain.m_pCur->m_nKind, kKindAreaRect);
            }
        }
    }
}

// What the writer puts into a ".mes" file and after a picture, the reader takes back whole: every
// kind at the most points its record may count (the counting item at the automatic counter's
// limit, far past what an item drawn by hand may count), through the real export and the real
// block reader. An item past its kind's limit is not written, so it cannot spoil the block.
TEST_F(MeasureRecord, EveryKindAtItsLimitRoundTripsThroughMesFileAndPictureTrailer) {
    EXPECT_EQ(dv::measure::MaxRecordPoints(kKindCountPoints), 500000);
    EXPECT_EQ(dv::measure::MaxRecordPoints(kKindLengthContLine), dv::measure::kMaxRecordPoints);
    std::vector<int> limits;
    for (const Layout& l : kLayouts) {
        const int limit = l.pointAt == 8 ? dv::measure::MaxRecordPoints(l.kind) : 1;
        ASSERT_GT(limit, 0) << l.kind;
        // A list row per point would make this test about the list: those two kinds' records at
        // their limit are read back record by record below.
        const bool rowPerPoint = l.kind == kKindLengthVertical || l.kind == kKindLengthContLine;
        limits.push_back(rowPerPoint ? l.n : limit);
        Join(MakeItem(l.kind, limits.back()));
        if (!rowPerPoint) continue;
        CMeasureBase* item = MakeItem(l.kind, limit);
        std::vector<uint8_t> record;
        ASSERT_GT(dv::measure::AppendItemRecord(*item, record), 4u);
        CMeasureBase* back = CreateMeasureItem(l.kind, 0);
        EXPECT_EQ(back->LoadFromRecord(record.data() + 4, record.size() - 4), 1) << l.kind;
        EXPECT_EQ(back->m_nPoints, limit);
        EXPECT_EQ(back->m_points[limit - 1].x, static_cast<double>(limit));
        back->DeleteItem();
        item->DeleteItem();
    }
    // One past the limit of a kind that counts its points: left out by the writer.
    for (int kind : {kKindLengthContLine, kKindCountPoints}) {
        CMeasureBase* past = MakeItem(kind, dv::measure::MaxRecordPoints(kind) + 1);
        std::vector<uint8_t> none;
        EXPECT_EQ(dv::measure::AppendItemRecord(*past, none), 0u) << kind;
        EXPECT_TRUE(none.empty());
        if (kind == kKindCountPoints) Join(past);  // one row: the export passes it over
        else past->DeleteItem();
    }
    const std::vector<uint8_t> picture(1000, 0x5A);  // what a picture holds before its trailer
    for (bool afterPicture : {false, true}) {
        SCOPED_TRACE(afterPicture ? "picture trailer" : ".mes file");
        const std::wstring path = Path(afterPicture ? L"limits.bmp" : L"limits.mes");
        DeleteFileW(path.c_str());
        if (afterPicture) WriteAll(path, picture);
        ASSERT_EQ(ws.m_chain.SaveToFile(path.c_str(), 3, 1), 1);
        std::vector<uint8_t> records;
        ASSERT_EQ(dv::measure::ReadMeasureBlock(path.c_str(), records), 1);
        size_t k = 0;
        dv::measure::ForEachRecord(records, [&](const uint8_t* payload, size_t length) {
            ASSERT_LT(k, std::size(kLayouts));
            const Layout& l = kLayouts[k];
            SCOPED_TRACE(l.kind);
            CMeasureBase* back = CreateMeasureItem(l.kind, 0);
            ASSERT_EQ(back->LoadFromRecord(payload, length), 1) << "a record the writer made is read back";
            EXPECT_EQ(back->m_nPoints, limits[k]);
            const bool perPoint = dv::measure::RecordPayloadLength(l.kind, 2) != dv::measure::RecordPayloadLength(l.kind, 1);
            const int last = perPoint ? limits[k] - 1 : 0;
            EXPECT_EQ(back->m_points[last].x, last + 1.0);
            back->DeleteItem();
            ++k;
        });
        EXPECT_EQ(k, std::size(kLayouts)) << "every item within its limit, none past it";
        if (afterPicture) {
            const std::vector<uint8_t> all = ReadAll(path);
            ASSERT_GT(all.size(), picture.size());
            EXPECT_TRUE(std::equal(picture.begin(), picture.end(), all.begin())) << "the picture is kept";
        }
        // The chain made from the file: every kind that the loader makes an item of.
        CMeasureWorkspace back;
        ResultListFixture backList;
        ASSERT_EQ(dv::measure::LoadMeasureFile(back, path.c_str(), backList.Handle(), 0), 1);
        EXPECT_EQ(back.m_chain.m_nCount, 14);  // counting items are not made from a file
    }
}
