// The image file list of a scratch folder: scans, lookups through the index, the code-unit sort,
// removal of missing files, and the thumbnail cache file: written, read back, old and foreign
// heads, names that share a signature, and damaged files that are deleted and made again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "support/WindowHarness.h"
#include "view/ImageFileList.h"

namespace {

using testing_support::MakeScratchDir;

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The frame header of the JPEG starting at `at` claims `width` x `height` (its data stays as it is).
void ClaimJpegSize(std::vector<uint8_t>& b, size_t at, int width, int height) {
    for (size_t i = at; i + 9 < b.size(); ++i) {
        if (b[i] != 0xFF || (b[i + 1] != 0xC0 && b[i + 1] != 0xC2)) continue;
        b[i + 5] = static_cast<uint8_t>(height >> 8), b[i + 6] = static_cast<uint8_t>(height);
        b[i + 7] = static_cast<uint8_t>(width >> 8), b[i + 8] = static_cast<uint8_t>(width);
        return;
    }
    ADD_FAILURE() << "no frame header";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A list that builds a picture as soon as it is there: the tests write their pictures whole
// before they build (the settle time has tests of its own).
class QuickList : public CImageFileList {
public:
    QuickList() { m_nSettleMs = 0; }
};

// A scratch picture folder ("...\\") with its cache path.
class ImageFileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("filelist_") + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        folder = MakeScratchDir(std::wstring(name.begin(), name.end()).c_str()) + L"\\";
        cache = folder + L"ThumbNail";
    }

    // A solid 24-bit BMP of the colour (B, G, R).
    std::wstring Picture(const std::wstring& name, uint8_t b, uint8_t g, uint8_t r, int w = 64, int h = 48) {
        CDibImage img;
        EXPECT_EQ(1, img.Create(w, h, 24));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = img.Row(y) + x * 3;
                p[0] = b, p[1] = g, p[2] = r;
            }
        const std::wstring path = folder + name;
        EXPECT_EQ(1, SaveImageFile(path.c_str(), img, 90, 8, 0));
        return path;
    }

    void Open(CImageFileList& list) {
        list.RemoveAll();
        list.ScanFolder(folder.c_str());
        list.SortByPath();
        list.ReadCache(cache.c_str());
    }

    // Builds every thumbnail; returns how many entries were finished.
    int BuildAll(CImageFileList& list) {
        int n = 0;
        while (list.BuildNextThumbnail(0)) ++n;
        return n;
    }

    std::wstring folder, cache;
};

TEST_F(ImageFileListTest, NewCacheHoldsOneHiddenEntryThatIsReadBack) {
    const std::wstring pic = Picture(L"one.bmp", 10, 200, 30);
    QuickList list;
    Open(list);
    ASSERT_EQ(1, list.Count());
    EXPECT_FALSE(list.HasCacheTable());
    ASSERT_EQ(1, BuildAll(list));
    ImageFileInfo* e = list.GetAt(0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1, e->m_bLoaded);
    EXPECT_EQ(140, e->m_thumb.m_nWidth);
    EXPECT_EQ(105, e->m_thumb.m_nHeight);

    ASSERT_TRUE(GetFileAttributesW(cache.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    const std::vector<uint8_t> bytes = ReadBytes(cache);
    ASSERT_GT(bytes.size(), 33u + 372u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "VELMOR THUMBNAILFILE VER2010", 29));
    EXPECT_EQ(1u, U32At(bytes, 29));
    THUMBNAILHEADER h;
    std::memcpy(&h, bytes.data() + 33, sizeof(h));
    EXPECT_EQ(u"one.bmp", std::u16string(reinterpret_cast<const char16_t*>(h.name)));
    EXPECT_EQ(33u + 372u, h.offset);
    EXPECT_EQ(bytes.size(), h.offset + h.length);
    EXPECT_EQ(ThumbNameSignature(L"one.bmp"), h.signature);
    EXPECT_EQ(0u, h.hasMeasure);

    // The picture is gone: only the cache can give the thumbnail now.
    ASSERT_TRUE(DeleteFileW(pic.c_str()));
    QuickList again;
    again.AddFile(pic.c_str());
    again.RebuildIndex();
    ASSERT_EQ(1, again.ReadCache(cache.c_str()));
    EXPECT_EQ(1, again.CacheCount());
    ASSERT_EQ(1, BuildAll(again));
    const CDibImage& t = again.GetAt(0)->m_thumb;
    ASSERT_FALSE(t.IsEmpty());
    EXPECT_EQ(140, t.m_nWidth);
    const uint8_t* px = t.Row(50) + 70 * 3;
    EXPECT_NEAR(10, px[0], 12);
    EXPECT_NEAR(200, px[1], 12);
    EXPECT_NEAR(30, px[2], 12);
    EXPECT_FALSE(again.HasCacheTable());  // nothing left to build: the table is let go
}

TEST_F(ImageFileListTest, OldHeadIsReadAndKeptWhenEntriesAreAppended) {
    Picture(L"a.bmp", 1, 2, 3);
    {
        QuickList list;
        Open(list);
        BuildAll(list);
    }
    std::vector<uint8_t> bytes = ReadBytes(cache);
    std::memset(bytes.data(), 0, 29);
    std::memcpy(bytes.data(), "ZP-ZQ THUMBNAILFILE VER2010", 27);
    WriteBytes(cache, bytes);
    Picture(L"b.bmp", 4, 5, 6);

    QuickList list;
    Open(list);
    ASSERT_TRUE(list.HasCacheTable());
    EXPECT_EQ(2, BuildAll(list));
    const std::vector<uint8_t> after = ReadBytes(cache);
    EXPECT_EQ(0, std::memcmp(after.data(), "ZP-ZQ THUMBNAILFILE VER2010", 27));
    EXPECT_EQ(2u, U32At(after, 29));
}

TEST_F(ImageFileListTest, RefusedVersionsAndForeignHeadsAreDeleted) {
    const char* heads[] = {"VELMOR THUMBNAILFILE VER1000", "VELMOR THUMBNAILFILE VER2000", "ZP-ZQ THUMBNAILFILE VER1000",
                           "ZP-ZQ THUMBNAILFILE VER2000", "SOMETHING ELSE ENTIRELY.....", "VELMOR"};
    for (const char* head : heads) {
        std::vector<uint8_t> bytes(33 + 372, 0);
        std::memcpy(bytes.data(), head, std::strlen(head));
        if (std::strlen(head) < 29) bytes.resize(std::strlen(head) < 10 ? 6 : bytes.size());
        WriteBytes(cache, bytes);
        QuickList list;
        EXPECT_EQ(0, list.ReadCache(cache.c_str())) << head;
        EXPECT_FALSE(Exists(cache)) << head;
    }
}

TEST_F(ImageFileListTest, NamesSharingASignatureAreToldApartByName) {
    ASSERT_EQ(ThumbNameSignature(L"ab123x.bmp"), ThumbNameSignature(L"ab999x.bmp"));
    const std::wstring red = Picture(L"ab123x.bmp", 0, 0, 250);
    const std::wstring blue = Picture(L"ab999x.bmp", 250, 0, 0);
    {
        QuickList list;
        Open(list);
        BuildAll(list);
    }
    DeleteFileW(red.c_str());
    DeleteFileW(blue.c_str());
    QuickList list;
    list.AddFile(blue.c_str());  // the other order than the cache's
    list.AddFile(red.c_str());
    list.RebuildIndex();
    ASSERT_EQ(1, list.ReadCache(cache.c_str()));
    EXPECT_EQ(2, BuildAll(list));
    const uint8_t* b = list.GetAt(0)->m_thumb.Row(10) + 30;
    const uint8_t* r = list.GetAt(1)->m_thumb.Row(10) + 30;
    EXPECT_GT(b[0], 200);
    EXPECT_LT(b[2], 50);
    EXPECT_GT(r[2], 200);
    EXPECT_LT(r[0], 50);
}

TEST_F(ImageFileListTest, SignatureBytes) {
    EXPECT_EQ((10u << 24) | ('a' << 16) | ('b' << 8) | 'x', ThumbNameSignature(L"ab123x.bmp"));
    EXPECT_EQ((4u << 24) | ('a' << 16) | ('.' << 8), ThumbNameSignature(L"a.gi"));
    const std::wstring wide = std::wstring(L"\u3030\u30A2") + std::wstring(300, L'z') + L"B.bmp";
    EXPECT_EQ((static_cast<uint32_t>(wide.size() % 256) << 24) | (0x30 << 16) | (0xA2 << 8) | 'B',
              ThumbNameSignature(wide.c_str()));
}

TEST_F(ImageFileListTest, LookupThroughTheIndexOfEveryHundredth) {
    QuickList list;
    EXPECT_EQ(nullptr, list.GetAt(0));
    for (int i = 0; i < 300; ++i) {
        wchar_t path[64];
        wsprintfW(path, L"C:\\p\\%04d.bmp", i);
        list.AddFile(path);
    }
    EXPECT_STREQ(L"C:\\p\\0250.bmp", list.GetAt(250)->m_szPath);  // by walking, no index yet
    list.SortByPath();
    for (int i : {0, 1, 99, 100, 199, 200, 250, 299}) {
        wchar_t path[64];
        wsprintfW(path, L"C:\\p\\%04d.bmp", i);
        ImageFileInfo* e = list.GetAt(i);
        ASSERT_NE(nullptr, e) << i;
        EXPECT_STREQ(path, e->m_szPath);
        EXPECT_EQ(i, e->m_nIndex);
    }
    EXPECT_EQ(nullptr, list.GetAt(300));
    EXPECT_EQ(nullptr, list.GetAt(-1));
}

TEST_F(ImageFileListTest, SortIsByCodeUnitsAndClearsMarks) {
    QuickList list;
    const wchar_t* paths[] = {L"d\\\uFF21.png", L"d\\b.png", L"d\\\xD83D\xDE00.png", L"d\\B.png", L"d\\\u00E9.png",
                              L"d\\b.png", L"d\\a.png"};
    for (const wchar_t* p : paths) list.AddFile(p);
    for (int i = 0; i < 7; ++i) list.GetAt(i)->m_bMarked = 1;
    list.SortByPath();
    const wchar_t* sorted[] = {L"d\\B.png", L"d\\a.png", L"d\\b.png", L"d\\b.png", L"d\\\u00E9.png",
                               L"d\\\xD83D\xDE00.png", L"d\\\uFF21.png"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(sorted[i], list.GetAt(i)->m_szPath) << i;
        EXPECT_EQ(0, list.GetAt(i)->m_bMarked);
    }
}

TEST_F(ImageFileListTest, ScansTakePictureExtensionsInAnyCase) {
    for (const wchar_t* name : {L"a.BMP", L"b.jpeg", L"c.Tif", L"d.tiff", L"e.gif", L"f.png", L"g.JPG"}) {
        FILE* f = _wfopen((folder + name).c_str(), L"wb");
        fclose(f);
    }
    for (const wchar_t* name : {L"h.txt", L"i.mes", L"ThumbNail", L"j.bmp.bak"}) {
        FILE* f = _wfopen((folder + name).c_str(), L"wb");
        fclose(f);
    }
    CreateDirectoryW((folder + L"k.bmp").c_str(), nullptr);
    QuickList list;
    list.ScanFolder(folder.c_str());
    EXPECT_EQ(7, list.Count());
    EXPECT_EQ(0, list.ScanFolderForNew(folder.c_str()));
    FILE* f = _wfopen((folder + L"z.png").c_str(), L"wb");
    fclose(f);
    EXPECT_EQ(1, list.ScanFolderForNew(folder.c_str()));
    EXPECT_EQ(8, list.Count());

    list.ScanFolder((folder + L"missing\\").c_str());
    EXPECT_EQ(0, list.Count());
}

TEST_F(ImageFileListTest, ConsecutiveMissingFilesAreRemoved) {
    QuickList list;
    for (int i = 0; i < 7; ++i) {
        wchar_t name[16];
        wsprintfW(name, L"%d.bmp", i);
        FILE* f = _wfopen((folder + name).c_str(), L"wb");
        fclose(f);
    }
    EXPECT_EQ(0, list.RemoveMissing());
    list.ScanFolder(folder.c_str());
    list.SortByPath();
    for (int i : {2, 3, 4, 6}) {
        wchar_t name[16];
        wsprintfW(name, L"%d.bmp", i);
        DeleteFileW((folder + name).c_str());
    }
    EXPECT_EQ(4, list.RemoveMissing());
    ASSERT_EQ(3, list.Count());
    int pos = 0;
    for (const wchar_t* name : {L"0.bmp", L"1.bmp", L"5.bmp"}) {
        EXPECT_EQ(folder + name, list.GetAt(pos)->m_szPath);
        EXPECT_EQ(pos, list.GetAt(pos)->m_nIndex);
        ++pos;
    }
}

TEST_F(ImageFileListTest, WantedRangeLimitsTheBuild) {
    for (const wchar_t* n : {L"a.bmp", L"b.bmp", L"c.bmp", L"d.bmp"}) Picture(n, 9, 9, 9);
    QuickList list;
    Open(list);
    list.SetWantedRange(1, 2);
    EXPECT_EQ(2, [&] { int n = 0; while (list.BuildNextThumbnail(1)) ++n; return n; }());
    EXPECT_EQ(0, list.GetAt(0)->m_bLoaded);
    EXPECT_EQ(1, list.GetAt(1)->m_bLoaded);
    EXPECT_EQ(1, list.GetAt(2)->m_bLoaded);
    EXPECT_EQ(0, list.GetAt(3)->m_bWanted);
}

TEST_F(ImageFileListTest, DamagedCachesAreDeletedAndMadeAgain) {
    for (const wchar_t* n : {L"a.bmp", L"b.bmp", L"c.bmp"}) Picture(n, 100, 100, 100);
    {
        QuickList list;
        Open(list);
        ASSERT_EQ(3, BuildAll(list));
    }
    const std::vector<uint8_t> good = ReadBytes(cache);
    ASSERT_EQ(3u, U32At(good, 29));
    const uint32_t secondHeader = 33 + 372 + U32At(good, 33 + 236);

    struct Damage {
        const char* what;
        void (*apply)(std::vector<uint8_t>&, uint32_t second);
    };
    const Damage damages[] = {
        {"count 10^9", [](std::vector<uint8_t>& b, uint32_t) { PutU32(b, 29, 1000000000u); }},
        {"count one past the entries", [](std::vector<uint8_t>& b, uint32_t) { PutU32(b, 29, 4); }},
        {"first offset past the end", [](std::vector<uint8_t>& b, uint32_t) { PutU32(b, 33 + 232, 0x7FFFFFF0u); }},
        {"first length past the end", [](std::vector<uint8_t>& b, uint32_t) { PutU32(b, 33 + 236, 0xFFFFFF00u); }},
        {"second offset past the end", [](std::vector<uint8_t>& b, uint32_t s) { PutU32(b, s + 232, 0xFFFFFFFFu); }},
        {"last JPEG cut", [](std::vector<uint8_t>& b, uint32_t) { b.resize(b.size() - 40); }},
        {"JPEG bytes garbled", [](std::vector<uint8_t>& b, uint32_t) { std::memset(b.data() + 33 + 372, 0x55, 64); }},
        {"head only", [](std::vector<uint8_t>& b, uint32_t) { b.resize(31); }},
        // A thumbnail larger than the box: 18000 x 12000 cost 432 MB before the entry was refused.
        {"JPEG claims 18000 x 12000", [](std::vector<uint8_t>& b, uint32_t) { ClaimJpegSize(b, 33 + 372, 18000, 12000); }},
        {"JPEG claims 141 x 105", [](std::vector<uint8_t>& b, uint32_t s) { ClaimJpegSize(b, U32At(b, s + 232), 141, 105); }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes, secondHeader);
        WriteBytes(cache, bytes);
        QuickList list;
        Open(list);
        EXPECT_EQ(3, BuildAll(list)) << d.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(list.GetAt(i)->m_thumb.IsEmpty()) << d.what << " " << i;
            EXPECT_LE(list.GetAt(i)->m_thumb.m_nWidth, list.m_nThumbWidth) << d.what << " " << i;
            EXPECT_LE(list.GetAt(i)->m_thumb.m_nHeight, list.m_nThumbHeight) << d.what << " " << i;
        }
        QuickList check;
        ASSERT_EQ(1, check.ReadCache(cache.c_str())) << d.what;
        EXPECT_LE(check.CacheCount(), 3 + 3) << d.what;
        EXPECT_GE(check.CacheCount(), 1) << d.what;
    }
}

// A well-formed cache whose thumbnails are larger than the box this list makes (written with a
// larger box, or made by hand): each entry is refused from its JPEG header and built again from
// its picture, never kept at its size (it was painted over the neighbouring cells).
TEST_F(ImageFileListTest, CachedThumbnailsLargerThanTheBoxAreBuiltAgain) {
    for (const wchar_t* n : {L"a.bmp", L"b.bmp"}) Picture(n, 30, 60, 90, 640, 480);
    {
        QuickList large;
        large.m_nThumbWidth = 400;
        large.m_nThumbHeight = 300;
        Open(large);
        ASSERT_EQ(2, BuildAll(large));
        ASSERT_EQ(400, large.GetAt(0)->m_thumb.m_nWidth);
    }
    QuickList list;
    Open(list);
    ASSERT_EQ(2, BuildAll(list));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.m_nThumbWidth, list.GetAt(i)->m_thumb.m_nWidth) << i;
        EXPECT_EQ(list.m_nThumbHeight, list.GetAt(i)->m_thumb.m_nHeight) << i;
    }
}

TEST_F(ImageFileListTest, LongNamesStayOutOfTheCache) {
    const std::wstring name = std::wstring(116, L'n') + L".bmp";
    Picture(name, 1, 1, 1);
    Picture(std::wstring(107, L'm') + L".bmp", 2, 2, 2);  // 111 characters: fits
    QuickList list;
    Open(list);
    EXPECT_EQ(2, BuildAll(list));
    EXPECT_FALSE(list.GetAt(1)->m_thumb.IsEmpty());
    const std::vector<uint8_t> bytes = ReadBytes(cache);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(1u, U32At(bytes, 29));
}

TEST_F(ImageFileListTest, MeasureTrailersAreNoticedInBothForms) {
    const std::wstring plain = Picture(L"plain.bmp", 1, 1, 1);
    std::vector<uint8_t> withAscii = ReadBytes(plain);
    for (char c : std::string("_MES1200")) withAscii.push_back(static_cast<uint8_t>(c));
    withAscii.insert(withAscii.end(), {0, 0, 0, 0});
    WriteBytes(folder + L"ascii.bmp", withAscii);
    std::vector<uint8_t> withWide = ReadBytes(plain);
    for (char c : std::string("_MES1200")) withWide.insert(withWide.end(), {static_cast<uint8_t>(c), 0});
    withWide.insert(withWide.end(), {0, 0, 0, 0});
    WriteBytes(folder + L"wide.bmp", withWide);
    WriteBytes(folder + L"tiny.bmp", {'_', 'M'});

    EXPECT_EQ(0, CImageFileList::HasMeasureData(plain.c_str()));
    EXPECT_EQ(1, CImageFileList::HasMeasureData((folder + L"ascii.bmp").c_str()));
    EXPECT_EQ(1, CImageFileList::HasMeasureData((folder + L"wide.bmp").c_str()));
    EXPECT_EQ(0, CImageFileList::HasMeasureData((folder + L"tiny.bmp").c_str()));
    EXPECT_EQ(0, CImageFileList::HasMeasureData((folder + L"none.bmp").c_str()));

    QuickList list;
    list.ResetCache(cache.c_str());
    list.AddFile((folder + L"ascii.bmp").c_str());
    list.RebuildIndex();
    list.BuildNextThumbnail(0);
    EXPECT_EQ(1, list.GetAt(0)->m_bHasMeasure);
    THUMBNAILHEADER h;
    const std::vector<uint8_t> bytes = ReadBytes(cache);
    std::memcpy(&h, bytes.data() + 33, sizeof(h));
    EXPECT_EQ(1u, h.hasMeasure);
}

// The pane reads an entry under the list's lock while the builder makes its thumbnail: it must
// never see the measurement flag of a picture whose thumbnail is not there yet. A large 16-bit
// picture keeps the builder busy between reading the trailer and finishing the thumbnail.
TEST_F(ImageFileListTest, BuilderPublishesTheMeasureFlagWithTheThumbnail) {
    CDibImage deep;
    ASSERT_EQ(1, deep.CreateBuffer(2400, 1800, 16));
    for (int y = 0; y < 1800; ++y)
        for (int x = 0; x < 2400; ++x) reinterpret_cast<uint16_t*>(deep.Row(y))[x] = static_cast<uint16_t>((x + y) & 1023);
    const std::wstring path = folder + L"measured.tif";
    ASSERT_EQ(1, SaveImageFile(path.c_str(), deep, 90, 10, 1));
    deep.Destroy();
    std::vector<uint8_t> bytes = ReadBytes(path);
    for (char c : std::string("_MES1200")) bytes.push_back(static_cast<uint8_t>(c));
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    WriteBytes(path, bytes);

    QuickList list;
    list.ResetCache(cache.c_str());
    list.AddFile(path.c_str());
    list.RebuildIndex();
    std::atomic<bool> done{false};
    std::thread builder([&] {
        list.BuildNextThumbnail(0);
        done = true;
    });
    bool torn = false;
    while (!done) {
        EnterCriticalSection(&list.Lock());
        const ImageFileInfo* e = list.GetAt(0);
        if (e->m_bHasMeasure && (e->m_thumb.IsEmpty() || !e->m_bLoaded)) torn = true;
        LeaveCriticalSection(&list.Lock());
    }
    builder.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(1, list.GetAt(0)->m_bHasMeasure);
    EXPECT_FALSE(list.GetAt(0)->m_thumb.IsEmpty());
}

// A picture that does not load may be one caught while written: it is tried again a second
// later (the project clock), and only after the last try keeps an empty box. One that is whole
// by then gets its thumbnail.
TEST_F(ImageFileListTest, UnreadablePicturesAreRetriedLaterThenLeftEmpty) {
    dv::ManualClock clock(5000);
    dv::ScopedClock scoped(clock);
    WriteBytes(folder + L"broken.png", {1, 2, 3});
    WriteBytes(folder + L"late.bmp", {1, 2, 3});
    QuickList list;
    Open(list);
    ASSERT_EQ(2, list.Count());
    for (int attempt = 1; attempt < CImageFileList::kMaxLoadAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(2, BuildAll(list));  // both tried, neither done
        EXPECT_EQ(0, list.GetAt(0)->m_bLoaded);
        EXPECT_EQ(0, BuildAll(list));  // not before the retry time
        clock.Advance(CImageFileList::kLoadRetryMs);
        if (attempt == 1) Picture(L"late.bmp", 1, 2, 3);  // the writer finishes
    }
    EXPECT_EQ(1, BuildAll(list));  // the last try of the broken one
    const ImageFileInfo* broken = list.GetAt(0);
    const ImageFileInfo* late = list.GetAt(1);
    EXPECT_EQ(1, broken->m_bLoaded);
    EXPECT_TRUE(broken->m_thumb.IsEmpty());
    EXPECT_EQ(1, late->m_bLoaded);
    EXPECT_FALSE(late->m_thumb.IsEmpty());
    EXPECT_EQ(0, BuildAll(list));
}

// A picture changed within the settle time is left for a later turn, so that neither its
// thumbnail nor its "M" is taken from a file another program is still writing.
TEST_F(ImageFileListTest, PicturesChangedWithinTheSettleTimeWait) {
    const std::wstring path = Picture(L"fresh.bmp", 4, 5, 6);
    WIN32_FILE_ATTRIBUTE_DATA a{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a));
    static int64_t written;
    written = static_cast<int64_t>((static_cast<uint64_t>(a.ftLastWriteTime.dwHighDateTime) << 32) |
                                   a.ftLastWriteTime.dwLowDateTime);
    static int64_t now;
    CImageFileList list;  // the settle time of the program
    list.m_pFileTimeNow = [] { return now; };
    Open(list);
    constexpr int64_t kMs = 10000;
    for (int64_t after : {int64_t{0}, int64_t{999}}) {
        now = written + after * kMs;
        EXPECT_EQ(nullptr, list.BuildNextThumbnail(0)) << after;
    }
    now = written + 1000 * kMs;
    ASSERT_NE(nullptr, list.BuildNextThumbnail(0));
    EXPECT_FALSE(list.GetAt(0)->m_thumb.IsEmpty());
}

// A picture whose write time lies ahead of the clock (copied from a camera or a share whose clock
// runs ahead) is taken at once by the list of the program's settle time: it never settles by
// waiting.
TEST_F(ImageFileListTest, PicturesDatedAheadOfTheClockAreTaken) {
    const std::wstring path = Picture(L"ahead.bmp", 7, 8, 9);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ahead;
    ahead.LowPart = now.dwLowDateTime;
    ahead.HighPart = now.dwHighDateTime;
    ahead.QuadPart += 24ull * 3600 * 10000000;  // a day
    const FILETIME written{ahead.LowPart, ahead.HighPart};
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    CloseHandle(h);
    CImageFileList list;  // the settle time and the clock of the program
    ASSERT_GT(list.m_nSettleMs, 0u);
    Open(list);
    ASSERT_NE(nullptr, list.BuildNextThumbnail(0));
    EXPECT_FALSE(list.GetAt(0)->m_thumb.IsEmpty());
}

TEST_F(ImageFileListTest, SixteenBitTiffThumbnailIsGrey) {
    CDibImage deep;
    ASSERT_EQ(1, deep.CreateBuffer(80, 60, 16));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) reinterpret_cast<uint16_t*>(deep.Row(y))[x] = 800;  // 10 bits
    ASSERT_EQ(1, SaveImageFile((folder + L"deep.tif").c_str(), deep, 90, 10, 1));
    QuickList list;
    Open(list);
    ASSERT_EQ(1, BuildAll(list));
    const CDibImage& t = list.GetAt(0)->m_thumb;
    ASSERT_FALSE(t.IsEmpty());
    const uint8_t* p = t.Row(20) + 30;
    EXPECT_EQ(200, p[0]);
    EXPECT_EQ(200, p[1]);
    EXPECT_EQ(200, p[2]);
}

TEST_F(ImageFileListTest, DeepColourTiffThumbnailsShowTheTopEightBits) {
    // 48- and 64-bit RGB with full 16-bit samples: R 0x1234, G 0xC0FF, B 0x80AA.
    for (const int bpp : {48, 64}) {
        SCOPED_TRACE(bpp);
        const int samples = bpp / 16;
        CDibImage deep;
        ASSERT_EQ(1, deep.CreateBuffer(80, 60, bpp));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                uint16_t* p = reinterpret_cast<uint16_t*>(deep.Row(y)) + samples * x;
                p[0] = 0x80AA, p[1] = 0xC0FF, p[2] = 0x1234;
                if (samples == 4) p[3] = 0xFFFF;
            }
        const std::wstring path = folder + L"rgb" + std::to_wstring(bpp) + L".tif";
        ASSERT_EQ(1, SaveImageFile(path.c_str(), deep, 90, 16, 1));
        QuickList list;  // the picture was just written
        list.ResetCache(cache.c_str());
        list.AddFile(path.c_str());
        list.RebuildIndex();
        ASSERT_NE(nullptr, list.BuildNextThumbnail(0));
        const CDibImage& t = list.GetAt(0)->m_thumb;
        ASSERT_FALSE(t.IsEmpty());
        for (const int x : {0, 30, t.m_nWidth - 1}) {
            const uint8_t* p = t.Row(20) + 3 * x;
            EXPECT_EQ(0x80, p[0]) << x;
            EXPECT_EQ(0xC0, p[1]) << x;
            EXPECT_EQ(0x12, p[2]) << x;
        }
    }
}

TEST(ImageFileListSize, ThumbnailKeepsTheAspectWithinTheBox) {
    struct Case {
        int w, h, tw, th;
    };
    const Case cases[] = {{640, 480, 140, 105}, {1000, 100, 140, 14}, {100, 1000, 10, 105},
                          {100000, 1, 140, 1},  {1, 100000, 1, 105},  {1280, 720, 140, 78}};
    QuickList list;
    for (const Case& c : cases) {
        CDibImage pic, thumb;
        pic.m_nWidth = c.w, pic.m_nHeight = c.h;  // only the size is read
        list.CreateThumbnailBuffer(thumb, pic);
        pic.m_nWidth = pic.m_nHeight = 0;
        EXPECT_EQ(c.tw, thumb.m_nWidth) << c.w << "x" << c.h;
        EXPECT_EQ(c.th, thumb.m_nHeight) << c.w << "x" << c.h;
        EXPECT_EQ(24, thumb.m_nBpp);
    }
}

}  // namespace

// With only the visible row wanted, the cache headers stay until every entry is loaded: a row
// scrolled to later is read from the cache too, and a second run of the program adds nothing to
// the cache file.
TEST_F(ImageFileListTest, WantedRowsComeFromTheCacheAndTheCacheDoesNotGrow) {
    for (const wchar_t* n : {L"a.bmp", L"b.bmp", L"c.bmp", L"d.bmp"}) Picture(n, 30, 60, 90);
    auto buildRows = [&](CImageFileList& list) {
        int built = 0;
        for (int first : {0, 2}) {
            list.SetWantedRange(first, first + 1);
            while (list.BuildNextThumbnail(1)) ++built;
        }
        return built;
    };
    size_t firstRun = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QuickList list;
        Open(list);
        EXPECT_EQ(4, buildRows(list));
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(list.GetAt(i)->m_thumb.IsEmpty()) << i;
        const std::vector<uint8_t> bytes = ReadBytes(cache);
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(4u, U32At(bytes, 29));
        if (run == 0) firstRun = bytes.size();
        else EXPECT_EQ(firstRun, bytes.size());
    }
}
