// The monitor output dialog against simulated cameras: each check reads the FPGA words the
// camera got, and the store sequence from the packets it saw.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Usb2DriverIo.h"
#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/ImageSetDlgVGA.h"
#include "settings/ImageSetDlgVGA2.h"
#include "sim/SimUsb2Bus.h"
#include "support/WindowHarness.h"
#include "DialogDriving.h"

namespace {

using settingstest::Pump;

// Command byte of an FPGA write packet. Byte 1 is the register, and bytes 2 and 3 are the value,
// low byte first, as Writes() decodes them.
constexpr unsigned char kFpgaWriteCommand = 37;

// Replaces the dialog's prompts so no modal box opens: AskStore returns `answer`, each still
// warning is counted, and PickColor hands back `picked`.
class AnsweringVGA : public CImageSetDlgVGA {
public:
    int answer = IDYES;
    int warnings = 0;
    COLORREF picked = RGB(1, 2, 3);
    int AskStore() override { return answer; }
    void WarnStillShown() override { ++warnings; }
    bool PickColor(COLORREF& color) override {
        color = picked;
        return true;
    }
};

// The second layout answers every store with yes; a still warning fails the test, because this
// dialog must not test for a still.
class AnsweringVGA2 : public CImageSetDlgVGA2 {
public:
    int AskStore() override { return IDYES; }
    void WarnStillShown() override { ADD_FAILURE() << "no still test in this dialog"; }
};

struct FpgaWrite {
    int reg, value;
    bool operator==(const FpgaWrite& o) const { return reg == o.reg && value == o.value; }
};

class MonitorOutput : public ::testing::Test {
protected:
    // The members are declared clock, bus, then the two scopes, so the clock and bus exist before
    // the scopes install them for the test and outlive them.
    MonitorOutput() : m_clockScope(m_clock), m_ioScope(m_bus) {}

    // Resetting the adapter, the resource handle and the language keeps a test's camera or English
    // resources from reaching the next test.
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_dlg.reset();
        if (m_dlg2 && m_dlg2->m_hWnd) m_dlg2->DestroyWindow();
        m_dlg2.reset();
        Unit().DestroyAdapter();
        AfxSetResourceHandle(GetModuleHandleW(nullptr));
        theApp.m_nLanguage = 0;
    }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }

    // Common controls are set up for the trackbars and spins. The exposure 0x0234 and gain 0x0105
    // reappear as the 564 in the shutter box and as the store bytes 0x02, 0x34, 0x01 and 0x05.
    void UseCamera(int type) {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        m_camera = m_bus.AddCamera(type, 0);
        ASSERT_EQ(Unit().CreateCamera(type), 1);
        ASSERT_EQ(Unit().SelectDevice(0, 0), 0);
        theApp.m_nCurCamera = 0;
        theApp.m_hResExe = GetModuleHandleW(nullptr);
        Unit().m_Exposure = 0x0234;
        Unit().m_GlobalGain = 0x0105;
    }
    HWND Open() {
        m_dlg = std::make_unique<AnsweringVGA>();
        EXPECT_TRUE(m_dlg->Create(CImageSetDlgVGA::IDD, nullptr));
        m_dlg->ShowWindow(SW_SHOW);
        Pump();
        // The packet count is taken after the opening pump, so Writes() leaves out anything sent
        // while the dialog was built.
        m_sentBefore = m_camera->SentPackets().size();
        return m_dlg->m_hWnd;
    }
    HWND Open2() {
        m_dlg2 = std::make_unique<AnsweringVGA2>();
        EXPECT_TRUE(m_dlg2->Create(CImageSetDlgVGA2::IDD, nullptr));
        m_dlg2->ShowWindow(SW_SHOW);
        Pump();
        m_sentBefore = m_camera->SentPackets().size();
        return m_dlg2->m_hWnd;
    }
    // Register 13 selects the format and register 20 holds mark 1's centre x. The test checks the
    // x and y centre trackbar maxima, the small-value trackbar's 7, and that 1000 shows unclamped
    // without any write.
    void ExpectCentreRanges(int type, int format, int x, int y) {
        UseCamera(type);
        m_camera->SetFpgaRegister(13, format);
        m_camera->SetFpgaRegister(20, 1000);
        Open2();
        EXPECT_EQ(::SendDlgItemMessageW(H(), 1501, TBM_GETRANGEMAX, 0, 0), x);
        EXPECT_EQ(::SendDlgItemMessageW(H(), 1604, TBM_GETRANGEMAX, 0, 0), y);
        EXPECT_EQ(::SendDlgItemMessageW(H(), 1507, TBM_GETRANGEMAX, 0, 0), 7);
        EXPECT_EQ(Text(1502), L"1000");
        EXPECT_TRUE(Writes().empty());
    }
    // The text of the static on the same row as control `id`, left of it.
    std::wstring LabelLeftOf(int id) const {
        HWND label = settingstest::LabelLeftOf(H(), id);
        return label ? testing_support::WindowText(label) : L"";
    }
    // Reads the simulated camera's register directly, not through the dialog or the unit.
    int Fpga(int reg) const { return m_camera->FpgaRegister(reg); }
    // FPGA writes the camera saw since the dialog opened, in order.
    std::vector<FpgaWrite> Writes() const {
        std::vector<FpgaWrite> out;
        const auto packets = m_camera->SentPackets();
        for (size_t i = m_sentBefore; i < packets.size(); ++i)
            if (packets[i][0] == kFpgaWriteCommand) out.push_back({packets[i][1], packets[i][2] | packets[i][3] << 8});
        return out;
    }
    void Shot(const wchar_t* name) {
        ::RedrawWindow(H(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(testing_support::SaveScreenshot(H(), testing_support::BinDir() + L"\\" + name + L".bmp"));
    }
    // The second layout's window wins when it is open.
    HWND H() const { return m_dlg2 ? m_dlg2->m_hWnd : m_dlg->m_hWnd; }
    std::wstring Text(int id) const { return testing_support::WindowText(::GetDlgItem(H(), id)); }
    bool Checked(int id) const { return ::IsDlgButtonChecked(H(), id) == BST_CHECKED; }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(H(), id)) != FALSE; }
    void Click(int id) {
        ::SendMessageW(::GetDlgItem(H(), id), BM_CLICK, 0, 0);
        Pump();
    }

    dv::ManualClock m_clock;
    dv::sim::SimUsb2Bus m_bus;
    dv::ScopedClock m_clockScope;
    dv::ScopedUsb2DriverIo m_ioScope;
    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
    std::unique_ptr<AnsweringVGA> m_dlg;
    std::unique_ptr<AnsweringVGA2> m_dlg2;
    size_t m_sentBefore = 0;
};

TEST_F(MonitorOutput, OpeningShowsTheCameraWordsAndMonochromeDisablesWhiteBalance) {
    UseCamera(91);
    // Bit 15 set means mark 1's line is shown, and the 11-bit field 100 fills edit 1502.
    m_camera->SetFpgaRegister(80, 0x8000 | 100);
    m_camera->SetFpgaRegister(66, 0x0800 | 2000);  // bit 11 is not part of the field
    m_camera->SetFpgaRegister(96, 0x8001);         // monochrome, automatic gain
    m_camera->SetFpgaRegister(98, 300);
    // The low byte 0x10 gives the low tolerance 16 and the high byte 0x40 gives the high tolerance
    // 64.
    m_camera->SetFpgaRegister(24, 0x4010);
    m_camera->SetFpgaRegister(88, 0x80FF);  // mark 1 orange: red 255, green 128
    Open();
    EXPECT_FALSE(Checked(IDC_VGA_COLOR));
    EXPECT_FALSE(Enabled(IDC_VGA_AWB));
    EXPECT_TRUE(Checked(IDC_VGA_AWB_LOCK));
    EXPECT_TRUE(Checked(IDC_VGA_LINE1));
    EXPECT_FALSE(Checked(IDC_VGA_LINE2));
    EXPECT_TRUE(Checked(IDC_VGA_VIDEO));
    EXPECT_TRUE(Checked(IDC_VGA_AUTO_GAIN));
    EXPECT_FALSE(Checked(IDC_VGA_AUTO_SHUTTER));
    EXPECT_FALSE(Enabled(IDC_VGA_AUTO_GAIN));
    EXPECT_FALSE(Enabled(IDC_VGA_TOLERANCE_HIGH));
    EXPECT_EQ(Text(1502), L"100");
    EXPECT_EQ(Text(1605), L"2000");
    EXPECT_EQ(Text(4005), L"300");
    EXPECT_EQ(Text(IDC_VGA_TOLERANCE_LOW), L"16");
    EXPECT_EQ(Text(IDC_VGA_TOLERANCE_HIGH), L"64");
    EXPECT_EQ(Text(4047), L"564");
    EXPECT_TRUE(Writes().empty());  // filling the controls writes nothing
    Shot(L"monitor_output_ja");

    // Switching back to colour clears bit 0 of register 96: 0x8001 becomes 0x8000.
    Click(IDC_VGA_COLOR);  // colour again: white balance and gains come back
    EXPECT_TRUE(Enabled(IDC_VGA_AWB));
    EXPECT_TRUE(Enabled(4004));
    EXPECT_EQ(Fpga(96), 0x8000);
}

TEST_F(MonitorOutput, MarkFieldsMergeIntoTheirWords) {
    UseCamera(91);
    m_camera->SetFpgaRegister(80, 0x8000 | 100);
    Open();
    ::SetDlgItemTextW(H(), 1502, L"3000");  // held to the field's 0..2047
    Pump();
    EXPECT_EQ(Fpga(80), 0x8000 | 2047);
    EXPECT_EQ(::SendDlgItemMessageW(H(), 1501, TBM_GETPOS, 0, 0), 2047);
    EXPECT_EQ(Text(1502), L"2047");
    // Unchecking the line clears only bit 15; the field 2047 stays.
    Click(IDC_VGA_LINE1);
    EXPECT_EQ(Fpga(80), 2047);
    ::SendDlgItemMessageW(H(), 1604, TBM_SETPOS, TRUE, 700);
    ::SendMessageW(H(), WM_HSCROLL, TB_THUMBPOSITION, (LPARAM)::GetDlgItem(H(), 1604));
    Pump();
    EXPECT_EQ(Fpga(66), 700);
    const int gain = Unit().GetGainMax();  // the spin keeps the field inside the gain range
    ::SetDlgItemInt(H(), 4032, (UINT)gain, TRUE);
    Pump();
    EXPECT_EQ(Unit().m_GlobalGain, gain);
    // Each colour gain takes the low byte of the typed gain.
    for (int g : Unit().m_ColorGain) EXPECT_EQ(g, gain & 0xFF);
}

// One row of a monitor output dialog as typing sees it: its edit, its range, and every place its
// number ends in (record words, the camera, registers), which must all equal what the box shows.
struct TypedRow {
    const char* name;
    int edit;
    int minimum, maximum;
    std::vector<std::function<int()>> ends;
};

// Typing across the row's range: below and above give the limit, and the emptied field applies
// nothing (the box stays empty, every end keeps the last number).
void TypeAcrossTheRange(HWND dlg, const TypedRow& row) {
    SCOPED_TRACE(row.name);
    // Each typed string comes with the number it must become, below the minimum, inside the range,
    // above the maximum, or empty.
    for (const settingstest::TypedValue& v : settingstest::ValuesAcrossRange(row.minimum, row.maximum)) {
        ::SetDlgItemTextW(dlg, row.edit, v.typed.c_str());
        Pump();
        const std::wstring shown = testing_support::WindowText(::GetDlgItem(dlg, row.edit));
        EXPECT_EQ(shown, v.typed.empty() ? L"" : std::to_wstring(v.expected)) << "typed " << v.typed.size();
        for (size_t k = 0; k < row.ends.size(); ++k)
            EXPECT_EQ(row.ends[k](), v.expected) << "typed \"" << std::string(v.typed.begin(), v.typed.end())
                                                 << "\", end " << k;
    }
}

TEST_F(MonitorOutput, TypedNumbersAreHeldToTheRowsRangeBeforeTheyAreStoredOrApplied) {
    UseCamera(91);
    Open();
    CCameraUnit& cam = Unit();
    const int gainMax = cam.GetGainMax();
    // The shutter range is held to 32767, the most a trackbar or spin takes here.
    const int shutterMax = std::min(cam.GetExposureMax(), 32767);
    const TypedRow rows[] = {
        {"gain", 4032, cam.GetGainMin(), gainMax,
         {[&] { return cam.m_GlobalGain; }, [&] { return cam.GetGain(); }, [&] { return cam.m_ColorGain[0]; },
          [&] { return cam.m_ColorGain[1]; }, [&] { return cam.m_ColorGain[2]; }, [&] { return cam.m_ColorGain[3]; }}},
        {"shutter", 4047, cam.GetExposureMin(), shutterMax,
         {[&] { return cam.m_Exposure; }, [&] { return cam.GetExposure(); }}},
        {"blue gain", 4005, 0, 1023, {[&] { return Fpga(98); }}},
        {"red gain", 4011, 0, 1023, {[&] { return Fpga(102); }}},
        {"mark 1 centre x", 1502, 0, 2047, {[&] { return Fpga(80) & 0x7FF; }}},
        {"mark 2 radius y", 1611, 0, 2047, {[&] { return Fpga(70) & 0x7FF; }}},
    };
    ASSERT_LE(gainMax, 255) << "the colour gains take the gain's low byte";
    for (const TypedRow& row : rows) TypeAcrossTheRange(H(), row);

    // "設定保存" stores the numbers the boxes show, after numbers past both rows' ranges.
    ::SetDlgItemTextW(H(), 4032, L"100");
    ::SetDlgItemTextW(H(), 4047, L"99999");
    Pump();
    Click(IDC_VGA_VIDEO);  // storing needs the live picture
    const size_t before = Writes().size();
    Click(IDC_VGA_SAVE);
    const std::vector<FpgaWrite> all = Writes();
    // The store begins with a register 192 write, so the five writes after it are the shutter and
    // gain bytes.
    ASSERT_GE(all.size(), before + 6);
    const std::vector<FpgaWrite> stored(all.begin() + (long)before + 1, all.begin() + (long)before + 6);
    // Typed 100 and 99999 lie past both rows' ranges, so the maxima are stored high byte first.
    // Register 195 gets 53, equal to StartupClock(91).
    const std::vector<FpgaWrite> expected = {{193, (shutterMax >> 8) & 0xFF}, {194, shutterMax & 0xFF}, {195, 53},
                                             {196, (gainMax >> 8) & 0xFF}, {197, gainMax & 0xFF}};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(Text(4047), std::to_wstring(shutterMax));
    EXPECT_EQ(Text(4032), std::to_wstring(gainMax));
}

TEST_F(MonitorOutput, SecondLayoutTypedNumbersAreHeldToTheRowsRange) {
    UseCamera(95);
    m_camera->SetFpgaRegister(13, 2);  // centres 0..1280 and 0..720
    Open2();
    const TypedRow rows[] = {
        {"mark 1 centre x", 1502, 0, 1280, {[&] { return Fpga(20); }}},
        {"mark 2 centre y", 1605, 0, 720, {[&] { return Fpga(146); }}},
        {"mark 1 small value", 1508, 0, 7, {[&] { return Fpga(22) & 7; }}},
        {"green gain", 4008, 0, 1023, {[&] { return Fpga(100); }}},
        {"shutter", 4047, Unit().GetExposureMin(), std::min(Unit().GetExposureMax(), 32767),
         {[&] { return Unit().m_Exposure; }, [&] { return Unit().GetExposure(); }}},
    };
    for (const TypedRow& row : rows) TypeAcrossTheRange(H(), row);
}

// The byte-wide registers of types 18..66 hold the gains to 255: Default's 256 lands as 255.
TEST_F(MonitorOutput, DefaultOnAByteRegisterTypeLeaves255InTheGainRegisters) {
    // Type 45 is one of the byte-wide types, so Default's 256 is cut to 255 in registers 98, 100
    // and 102.
    UseCamera(45);
    Open();
    Click(IDC_DIALOG_DEFAULT);
    for (int edit : {4005, 4008, 4011}) EXPECT_EQ(Text(edit), L"255") << edit;
    for (int reg : {98, 100, 102}) EXPECT_EQ(Unit().ReadFpgaRegister(reg), 255) << reg;
}

TEST_F(MonitorOutput, DefaultsWriteGainsMarksAndColours) {
    UseCamera(91);
    // Register 90's high byte 0x77 must survive Default's writing blue 0 into its low byte.
    m_camera->SetFpgaRegister(90, 0x7700);
    Open();
    Click(IDC_DIALOG_DEFAULT);
    EXPECT_EQ(Fpga(98), 256);
    EXPECT_EQ(Fpga(100), 256);
    EXPECT_EQ(Fpga(102), 256);
    // Mark 1's line bit is set with centre 360; register 64 gets 0x8000 | 920.
    EXPECT_EQ(Fpga(80), 0x8000 | 360);
    EXPECT_EQ(Fpga(82), 360);
    EXPECT_EQ(Fpga(84), 180);
    EXPECT_EQ(Fpga(86), 180);
    EXPECT_EQ(Fpga(64), 0x8000 | 920);
    EXPECT_EQ(Fpga(88), 0xFF00);  // green in the high byte
    EXPECT_EQ(Fpga(90), 0x7700);  // blue 0, the high byte kept
    // Mark 2's colour is red 255 in register 72's low byte, with 0 in register 74.
    EXPECT_EQ(Fpga(72), 0x00FF);
    EXPECT_EQ(Fpga(74), 0);
    EXPECT_TRUE(Checked(IDC_VGA_LINE1));
    EXPECT_TRUE(Checked(IDC_VGA_LINE2));
}

TEST_F(MonitorOutput, ColourSwatchClickWritesTheMarkColour) {
    UseCamera(91);
    Open();
    m_dlg->picked = RGB(0x12, 0x34, 0x56);
    RECT rc;
    ::GetWindowRect(::GetDlgItem(H(), IDC_VGA_COLOR2), &rc);
    // The click lands 3 pixels inside the swatch, so it hits the swatch and not its edge.
    POINT pt = {rc.left + 3, rc.top + 3};
    ::ScreenToClient(H(), &pt);
    ::SendMessageW(H(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
    // RGB(0x12, 0x34, 0x56) is written as green and red in register 72 (0x3412) and blue in
    // register 74. Mark 1's register 88 stays 0.
    EXPECT_EQ(Fpga(72), 0x3412);
    EXPECT_EQ(Fpga(74), 0x56);
    EXPECT_EQ(Fpga(88), 0);
}

TEST_F(MonitorOutput, StoreIsRefusedOnAStillAndEndsWithTheStrobePulse) {
    UseCamera(91);
    // Register 228 starts at 0x40, so the strobe pulse later shows as bit 0 set and cleared.
    m_camera->SetFpgaRegister(228, 0x40);
    Open();
    Click(IDC_VGA_SNAPSHOT);
    EXPECT_FALSE(Checked(IDC_VGA_VIDEO));
    EXPECT_EQ(Fpga(162), 0);
    const size_t afterSnapshot = Writes().size();
    Click(IDC_VGA_SAVE);
    EXPECT_EQ(m_dlg->warnings, 1);
    // A store refused on a still writes nothing at all.
    EXPECT_EQ(Writes().size(), afterSnapshot);

    Click(IDC_VGA_VIDEO);
    // Going live writes 0x12 to register 162, the word LivePictureWord makes from 0.
    EXPECT_EQ(Fpga(162), 0x12);
    m_dlg->answer = IDNO;
    Click(IDC_VGA_SAVE);
    // The count is taken after the declined store, so whatever that click sent is left out of the
    // checked sequence.
    const size_t beforeStore = Writes().size();
    m_dlg->answer = IDYES;
    Click(IDC_VGA_SAVE);
    EXPECT_EQ(m_dlg->warnings, 1);
    const std::vector<FpgaWrite> all = Writes();
    ASSERT_GE(all.size(), beforeStore);
    const std::vector<FpgaWrite> store(all.begin() + (long)beforeStore, all.end());
    const int sensor = Unit().ReadRegister(32);
    // After mode 9 come the shutter 0x0234 and gain 0x0105 in bytes, the clock 53, then 32 and the
    // two bytes of sensor register 32. The pulse on register 228 sets bit 0 and puts 0x40 back.
    const std::vector<FpgaWrite> expected = {{192, 9},  {193, 0x02}, {194, 0x34}, {195, 53},
                                             {196, 0x01}, {197, 0x05}, {198, 32}, {199, (sensor >> 8) & 0xFF},
                                             {200, sensor & 0xFF}, {228, 0x41}, {228, 0x40}};
    EXPECT_EQ(store, expected);
}

TEST_F(MonitorOutput, Type94HasNoPictureControlAndStoresOnAStill) {
    UseCamera(94);
    Open();
    Click(IDC_VGA_SNAPSHOT);
    Click(IDC_VGA_VIDEO);
    // Type 94 has no picture control, so snapshot and video write nothing.
    EXPECT_TRUE(Writes().empty());
    Click(IDC_VGA_SAVE);  // register 162 reads 0: a still, not tested for this type
    EXPECT_EQ(m_dlg->warnings, 0);
    ASSERT_FALSE(Writes().empty());
    // Register 228 starts at 0 here, so the pulse ends by writing 0.
    EXPECT_EQ(Writes().back(), (FpgaWrite{228, 0}));
    EXPECT_EQ(Fpga(192), 9);
}

TEST_F(MonitorOutput, TrackbarAndSpinRangesStopAt32767) {
    UseCamera(91);
    Open();
    // The trackbar and the spin are both asked for 0..100000; both stop at 32767.
    m_dlg->InitSliderEditSpin(4046, 4047, 4048, 0, 100000, 40000, 128);
    EXPECT_EQ(::SendDlgItemMessageW(H(), 4046, TBM_GETRANGEMAX, 0, 0), 32767);
    int low = 0, high = 0;
    ::SendDlgItemMessageW(H(), 4048, UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
    EXPECT_EQ(high, 32767);
}

TEST_F(MonitorOutput, HiddenListsWriteTimingAndClock) {
    UseCamera(91);
    m_camera->SetFpgaRegister(160, 0x0F35);
    Open();
    ::SendDlgItemMessageW(H(), IDC_VGA_RESOLUTION, CB_SETCURSEL, 0, 0);
    m_dlg->OnSelectOutputResolution();
    EXPECT_EQ(Fpga(36), 800);
    EXPECT_EQ(Fpga(32), 16);
    // The first write puts 48 into register 32, which later ends at 16.
    EXPECT_EQ(Writes().front(), (FpgaWrite{32, 48}));
    m_dlg->OnSelectPixelClock();
    // The pixel clock changes only the high byte of register 160: 0x0F35 becomes 0x0235.
    EXPECT_EQ(Fpga(160), 0x0235);
}

TEST_F(MonitorOutput, EnglishTemplateScreenshot) {
    // The English resources are loaded as data only and made the resource handle, with language 1.
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    AfxSetResourceHandle(english);
    theApp.m_nLanguage = 1;
    UseCamera(91);
    Open();
    // The title must not be the Japanese one, which shows the English template was used.
    EXPECT_NE(testing_support::WindowText(H()), L"外部モニター出力設定");
    Shot(L"monitor_output_en");
    m_dlg->DestroyWindow();
    // The executable's resources are restored before the library is freed.
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    FreeLibrary(english);
}

// Second layout ---------------------------------------------------------------------------------

TEST_F(MonitorOutput, SecondLayoutType95WithFormat2Has1280By720) {
    // For type 95, format 2 gives centres up to 1280 and 720.
    ExpectCentreRanges(95, 2, 1280, 720);
}

// For type 97, format 1 gives centres up to 1280 and 1024.
TEST_F(MonitorOutput, SecondLayoutType97WithFormat1Has1280By1024) {
    ExpectCentreRanges(97, 1, 1280, 1024);
}

TEST_F(MonitorOutput, SecondLayoutFieldsStripsDefaultsAndStore) {
    UseCamera(95);
    m_camera->SetFpgaRegister(13, 1);
    // Bit 0 of register 17 clear leaves mark 1's line unchecked. Register 22's low three bits, 0
    // in 0xAB08, fill edit 1508, and register 152 holds palette index 0.
    m_camera->SetFpgaRegister(17, 0x0100);
    m_camera->SetFpgaRegister(22, 0xAB08);
    m_camera->SetFpgaRegister(152, 0x0730);
    m_camera->SetFpgaRegister(24, 3);
    Open2();
    EXPECT_FALSE(Checked(IDC_VGA_LINE1));
    EXPECT_EQ(Text(1508), L"0");
    Shot(L"monitor_output2_ja");
    // The blue gain (register 98) sits on the row labelled blue, as in the first dialog.
    EXPECT_EQ(LabelLeftOf(4004), L"B ゲイン");
    EXPECT_EQ(LabelLeftOf(4010), L"R ゲイン");

    ::SetDlgItemTextW(H(), 1508, L"5");
    Pump();
    // 5 replaces the low three bits: 0xAB08 becomes 0xAB0D.
    EXPECT_EQ(Fpga(22), 0xAB0D);  // bits 0..2 the number, the other bits kept
    EXPECT_EQ(::SendDlgItemMessageW(H(), 1507, TBM_GETPOS, 0, 0), 5);
    ::SetDlgItemTextW(H(), 1602, L"1500");
    Pump();
    EXPECT_EQ(Fpga(148), 1500);
    Click(IDC_VGA_LINE1);
    EXPECT_EQ(Fpga(17), 0x0101);

    RECT rc;
    ::GetWindowRect(::GetDlgItem(H(), IDC_VGA_COLOR2), &rc);
    // The right edge of the strip falls in the 16th cell, palette index 15, so register 152
    // becomes 0x073F.
    POINT pt = {rc.right - 3, (rc.top + rc.bottom) / 2};  // the 16th cell
    ::ScreenToClient(H(), &pt);
    ::SendMessageW(H(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
    EXPECT_EQ(Fpga(152), 0x073F);

    Click(IDC_DIALOG_DEFAULT);
    EXPECT_EQ(Fpga(17) & 1, 1);
    EXPECT_EQ(Fpga(145) & 1, 1);
    EXPECT_EQ(Fpga(24), 0);
    // Default puts palette index 0 back, small value 4 (0xAB0C), centre 360, 920 in register 148
    // and blue gain 256.
    EXPECT_EQ(Fpga(152), 0x0730);
    EXPECT_EQ(Fpga(22), 0xAB0C);
    EXPECT_EQ(Fpga(23), 4);
    EXPECT_EQ(Fpga(20), 360);
    EXPECT_EQ(Fpga(148), 920);
    EXPECT_EQ(Fpga(98), 256);
    EXPECT_EQ(Unit().m_GlobalGain, Unit().GetDefaultGain());

    // Register 228 is set to 0 first, so the strobe pulse shows as 1 then 0.
    m_camera->SetFpgaRegister(228, 0);
    const size_t before = Writes().size();
    Click(IDC_VGA_SAVE);  // register 162 reads 0, yet no still test here
    const std::vector<FpgaWrite> all = Writes();
    ASSERT_GT(all.size(), before + 2);
    // The store starts with mode 9 and ends with the pulse, without a still warning.
    EXPECT_EQ(all[before], (FpgaWrite{192, 9}));
    EXPECT_EQ(all[all.size() - 2], (FpgaWrite{228, 1}));
    EXPECT_EQ(all.back(), (FpgaWrite{228, 0}));
}

TEST_F(MonitorOutput, SecondLayoutEnglishScreenshot) {
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    AfxSetResourceHandle(english);
    theApp.m_nLanguage = 1;
    UseCamera(97);
    // Register 24 set to 5 gives the English shot a non-zero value in that register.
    m_camera->SetFpgaRegister(24, 5);
    Open2();
    Shot(L"monitor_output2_en");
    m_dlg2->DestroyWindow();
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    FreeLibrary(english);
}

}  // namespace
