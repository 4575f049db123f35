// Still pictures opened in an image window without a window: 16-bit pictures shown by the camera's
// bits, colour kept for a grey camera, measurement data from the ".mes" file before the trailer,
// the last of several appended blocks, broken blocks refused, dropped files, and the redraw of a
// still from its processed slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/PictureFile.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureRecordFile.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

class LoadApp : public dv::view::ImageWindowApp {
public:
    CMeasureWorkspace workspace;
    int loadsMeasurement = 1;
    CMeasureWorkspace& Workspace() override { return workspace; }
    int ShowXYAtStart() override { return 0; }
    int LoadsStillMeasurement() override { return loadsMeasurement; }
};

class LoadStill : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(Unit());
        Unit().m_Type = 67;
        Unit().m_Color = 0;
        dlg.SetCameraOps(&cam);
        dlg.SetApp(&app);
        folder = testing_support::MakeScratchDir(L"load_still") + L"\\";
        ASSERT_EQ(1, dlg.m_ringDisplay[0].Create(8, 8, 24));
        dlg.m_nDisplaySlot = 0;
    }
    void TearDown() override { ResetCameraRecord(Unit()); }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }

    std::wstring In(const wchar_t* name) const { return folder + name; }

    // A solid 24-bit BMP of (B, G, R).
    std::wstring Bmp(const wchar_t* name, uint8_t b, uint8_t g, uint8_t r) {
        CDibImage img;
        EXPECT_EQ(1, img.Create(20, 10, 24));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                uint8_t* p = img.Row(y) + 3 * x;
                p[0] = b, p[1] = g, p[2] = r;
            }
        EXPECT_EQ(1, SaveImageFile(In(name).c_str(), img, 90, 8, 0));
        return In(name);
    }

    // `n` cross lines written as a record block (appended to `path`, or a new file).
    void WriteItems(const std::wstring& path, int n) {
        CMeasureWorkspace ws;
        for (int i = 0; i < n; ++i) {
            CMeasureBase* item = CreateMeasureItem(kKindCrossLine, 0);
            item->m_points.Grow(0, 10);
            item->m_points[0] = {1.0 + i, 2.0};
            item->m_nPoints = 1;
            ws.m_chain.Add(item);
        }
        ASSERT_EQ(1, ws.m_chain.SaveToFile(path.c_str(), 3, 1));
    }

    int Items() const { return app.workspace.m_chain.m_nCount; }
    const uint8_t* Shown(int x, int y) const { return dlg.m_ringDisplay[0].Row(y) + 3 * x; }

    RecordingCamera cam;
    LoadApp app;
    TestImageDlg dlg;
    std::wstring folder;
};

}  // namespace

TEST_F(LoadStill, SixteenBitTiffShowsTheTopEightOfTheCamerasBits) {
    Unit().m_Type = 3;  // 12 significant bits
    ASSERT_EQ(12, Unit().GetBitDepth());
    CDibImage deep;
    ASSERT_EQ(1, deep.CreateBuffer(16, 4, 16));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) reinterpret_cast<uint16_t*>(deep.Row(y))[x] = 0xABC;
    ASSERT_EQ(1, SaveImageFile(In(L"deep.tif").c_str(), deep, 90, 12, 1));

    ASSERT_EQ(1, dlg.LoadStillFile(In(L"deep.tif").c_str()));
    EXPECT_EQ(8, dlg.m_ringProcessed[0].m_nBpp);
    EXPECT_EQ(0xAB, dlg.m_ringProcessed[0].Row(1)[3]);
    ASSERT_EQ(24, dlg.m_ringDisplay[0].m_nBpp);
    EXPECT_EQ(16, dlg.m_ringDisplay[0].m_nWidth);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(0xAB, Shown(3, 1)[c]);
}

TEST_F(LoadStill, FortyEightBitTiffShowsTheTopEightOfTheFilesSamples) {
    // Full 16-bit samples, as other programs write 48-bit RGB: R 0x1234, G 0xC0FF, B 0x80AA.
    CDibImage deep;
    ASSERT_EQ(1, deep.CreateBuffer(16, 4, 48));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            uint16_t* p = reinterpret_cast<uint16_t*>(deep.Row(y)) + 3 * x;
            p[0] = 0x80AA, p[1] = 0xC0FF, p[2] = 0x1234;
        }
    ASSERT_EQ(1, SaveImageFile(In(L"rgb48.tif").c_str(), deep, 90, 16, 1));
    const struct { int type, bits; } cameras[] = {{67, 10}, {3, 12}, {25, 14}, {26, 16}};
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.type);
        Unit().m_Type = c.type;
        ASSERT_EQ(c.bits, Unit().GetBitDepth());
        ASSERT_EQ(1, dlg.LoadStillFile(In(L"rgb48.tif").c_str()));
        ASSERT_EQ(24, dlg.m_ringDisplay[0].m_nBpp);
        EXPECT_EQ(16, dlg.m_ringDisplay[0].m_nWidth);
        EXPECT_EQ(0x80, Shown(3, 1)[0]);
        EXPECT_EQ(0xC0, Shown(3, 1)[1]);
        EXPECT_EQ(0x12, Shown(3, 1)[2]);
    }
}

TEST_F(LoadStill, TheNavigatorShowsTheOpenedPicture) {
    // With and without the measurement data of stills: the navigator's copy is the picture.
    for (const int measure : {0, 1}) {
        SCOPED_TRACE(measure);
        app.loadsMeasurement = measure;
        const uint8_t blue = static_cast<uint8_t>(40 + measure);
        ASSERT_EQ(1, dlg.LoadStillFile(Bmp(L"nav.bmp", blue, 150, 220).c_str()));
        EXPECT_EQ(theApp.m_pPrimaryView, &dlg);
        const auto* copy = static_cast<const CDibImage*>(theApp.m_pPrimaryCopy);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(20, copy->m_nWidth);
        ASSERT_EQ(24, copy->m_nBpp);
        const uint8_t* p = copy->Row(5) + 3 * 7;
        EXPECT_EQ(blue, p[0]);
        EXPECT_EQ(150, p[1]);
        EXPECT_EQ(220, p[2]);
    }
}

TEST_F(LoadStill, ColourStaysColourInAGreyCameraAndALiveCameraStops) {
    Unit().m_DisplayMode = 1;
    ASSERT_EQ(1, dlg.LoadStillFile(Bmp(L"c.bmp", 10, 120, 230).c_str()));
    EXPECT_EQ(0, Unit().m_DisplayMode);
    EXPECT_EQ(20, dlg.m_ringDisplay[0].m_nWidth);
    EXPECT_EQ(10, Shown(5, 5)[0]);
    EXPECT_EQ(120, Shown(5, 5)[1]);
    EXPECT_EQ(230, Shown(5, 5)[2]);
}

TEST_F(LoadStill, NotAPictureChangesNothing) {
    WriteItems(In(L"only.mes"), 2);
    dlg.m_ringDisplay[0].Row(0)[0] = 77;
    Unit().m_DisplayMode = 1;
    EXPECT_EQ(0, dlg.LoadStillFile(In(L"only.mes").c_str()));
    EXPECT_EQ(0, dlg.LoadStillFile(In(L"missing.bmp").c_str()));
    EXPECT_EQ(8, dlg.m_ringDisplay[0].m_nWidth);
    EXPECT_EQ(77, dlg.m_ringDisplay[0].Row(0)[0]);
    EXPECT_EQ(1, Unit().m_DisplayMode);
    EXPECT_EQ(0, Items());
}

TEST_F(LoadStill, MesFileBesideWinsOverTheTrailer) {
    const std::wstring pic = Bmp(L"p.bmp", 1, 2, 3);
    WriteItems(pic, 1);
    WriteItems(In(L"p.mes"), 2);
    ASSERT_EQ(1, dlg.LoadStillFile(pic.c_str()));
    EXPECT_EQ(2, Items());
    // Without the ".mes" file the trailer gives them.
    DeleteFileW(In(L"p.mes").c_str());
    ASSERT_EQ(1, dlg.LoadStillFile(pic.c_str()));
    EXPECT_EQ(1, Items());
}

TEST_F(LoadStill, TheLastOfTwoAppendedBlocksCounts) {
    const std::wstring pic = Bmp(L"two.bmp", 1, 2, 3);
    WriteItems(pic, 1);
    WriteItems(pic, 3);
    ASSERT_EQ(1, dlg.LoadStillFile(pic.c_str()));
    EXPECT_EQ(3, Items());
}

TEST_F(LoadStill, BrokenBlocksAndPlainPicturesKeepTheItems) {
    WriteItems(In(L"seed.mes"), 2);
    ASSERT_EQ(1, dlg.LoadMeasurementFile(In(L"seed.mes").c_str()));
    ASSERT_EQ(2, Items());
    const std::wstring plain = Bmp(L"plain.bmp", 1, 2, 3);
    ASSERT_EQ(1, dlg.LoadStillFile(plain.c_str()));
    EXPECT_EQ(2, Items());

    // Trailers whose counts do not hold together.
    const uint32_t counts[] = {0xFFFFFFF0u, 5u, 3u, 6u};
    for (uint32_t count : counts) {
        const std::wstring bad = Bmp(L"bad.bmp", 1, 2, 3);
        FILE* f = _wfopen(bad.c_str(), L"ab");
        const uint32_t shortRecord = 2;
        fwrite(&shortRecord, 4, 1, f);  // a record too short to hold its kind
        fwrite("xx", 1, 2, f);
        fwrite("_MES1200", 1, 8, f);
        fwrite(&count, 4, 1, f);
        fclose(f);
        ASSERT_EQ(1, dlg.LoadStillFile(bad.c_str())) << count;
        EXPECT_EQ(2, Items()) << count;
    }
}

TEST_F(LoadStill, SlideShowWithoutItsMeasureSwitchKeepsTheItems) {
    WriteItems(In(L"seed.mes"), 2);
    dlg.LoadMeasurementFile(In(L"seed.mes").c_str());
    const std::wstring pic = Bmp(L"s.bmp", 1, 2, 3);
    WriteItems(pic, 1);
    app.loadsMeasurement = 0;
    ASSERT_EQ(1, dlg.LoadStillFile(pic.c_str()));
    EXPECT_EQ(2, Items());
}

TEST_F(LoadStill, ThreeDroppedPicturesLoadTheFirst) {
    const std::vector<std::wstring> drop = {Bmp(L"d1.bmp", 11, 0, 0), Bmp(L"d2.bmp", 22, 0, 0), Bmp(L"d3.bmp", 33, 0, 0)};
    EXPECT_EQ(1, dlg.LoadDroppedFiles(drop));
    EXPECT_EQ(11, Shown(0, 0)[0]);

    // A ".mes" file first gives its items, then the picture after it loads; a file that is no
    // picture is passed over.
    WriteItems(In(L"d.mes"), 3);
    FILE* f = _wfopen(In(L"junk.png").c_str(), L"wb");
    fputs("junk", f);
    fclose(f);
    EXPECT_EQ(1, dlg.LoadDroppedFiles({In(L"d.mes"), In(L"junk.png"), drop[2], drop[1]}));
    EXPECT_EQ(3, Items());
    EXPECT_EQ(33, Shown(0, 0)[0]);
    EXPECT_TRUE(dlg.openFailures.empty()) << "a drop that loads a picture tells of no other file";
}

// A drop or a double-click that opens no picture tells the user which file could not be read; a
// ".mes" file dropped alone gives its items and no such message; the slide show stays silent.
TEST_F(LoadStill, AnUnreadablePictureTheUserOpensIsTold) {
    FILE* f = _wfopen(In(L"junk.png").c_str(), L"wb");
    fputs("junk", f);
    fclose(f);
    const std::wstring shown = Bmp(L"kept.bmp", 44, 0, 0);
    ASSERT_EQ(1, dlg.LoadStillFile(shown.c_str()));

    EXPECT_EQ(0, dlg.LoadDroppedFiles({In(L"junk.png"), In(L"missing.bmp")}));
    EXPECT_EQ(dlg.openFailures, std::vector<std::wstring>{In(L"junk.png")});
    EXPECT_EQ(0, dlg.OpenStillFile(In(L"missing.bmp").c_str()));
    EXPECT_EQ(dlg.openFailures.back(), In(L"missing.bmp"));
    EXPECT_EQ(44, Shown(0, 0)[0]) << "the picture shown stays";

    dlg.openFailures.clear();
    WriteItems(In(L"alone.mes"), 2);
    EXPECT_EQ(0, dlg.LoadDroppedFiles({In(L"alone.mes")}));
    EXPECT_EQ(2, Items());
    EXPECT_EQ(1, dlg.OpenStillFile(shown.c_str()));
    EXPECT_EQ(0, dlg.ShowSlideFile(In(L"junk.png").c_str()));
    EXPECT_TRUE(dlg.openFailures.empty());
}

TEST_F(LoadStill, ReprocessCopiesTheProcessedSlotOnlyWhenStill) {
    ASSERT_EQ(1, dlg.LoadStillFile(Bmp(L"r.bmp", 50, 60, 70).c_str()));
    dlg.m_ringProcessed[0].FillColor(nullptr, RGB(1, 2, 3));
    GdiFlush();
    Unit().m_DisplayMode = 1;
    EXPECT_EQ(1, dlg.ReprocessStill());
    EXPECT_EQ(50, Shown(2, 2)[0]);
    Unit().m_DisplayMode = 0;
    EXPECT_EQ(1, dlg.ReprocessStill());
    EXPECT_EQ(3, Shown(2, 2)[0]);
    EXPECT_EQ(1, Shown(2, 2)[2]);
}
