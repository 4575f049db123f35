// The video converter's image settings against the simulated converter: the decoder's values
// at opening, Default, Cancel (input and decoder back, format kept), and type 102's disabled
// controls and sliders that change nothing in the converter; screenshots in both languages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "CameraSetTestSupport.h"
#include "DialogDriving.h"
#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "camera/usb2/converter/ZorvikSdk.h"
#include "res/ids_settings.h"
#include "settings/ImageSetDlg.h"
#include "settings/ImageSetDlgCnv.h"
#include "sim/SimUsb2Converter.h"
#include "support/WindowHarness.h"

namespace {

// Control identifiers shared with the filter dialog's numbering: the same brightness edit and
// slider, and gamma edit, as in the filter tests.
constexpr int kBrightnessEdit = 4014;
constexpr int kContrastEdit = 4017;
constexpr int kHueEdit = 4020;
constexpr int kSaturationEdit = 4023;
constexpr int kBrightnessSlider = 4013;
constexpr int kSharpnessEdit = 4026;
constexpr int kGammaEdit = 4029;

class ImageSetCnv : public camsettest::DialogFixture<CImageSetDlgCnv> {
protected:
    // The name is passed on to the shared dialog fixture.
    ImageSetCnv() : DialogFixture(L"cnv") {}

    // A converter of `type` at device 0 with its decoder at the given values and input 2.
    void CreateConverter(int type) {
        m_camera = m_bus.AddCamera(type, 0);
        ASSERT_EQ(Record().CreateCamera(type), 1);
        ASSERT_EQ(Record().SelectDevice(0, 0), 0);
        // The decoder registers are set apart from the record words below (brightness 90 against
        // 11), so each check shows which source the dialog used.
        Decoder().SetDecoderRegister(DECODER_BRIGHTNESS, 90);
        Decoder().SetDecoderRegister(DECODER_CONTRAST, 70);
        Decoder().SetDecoderRegister(DECODER_HUE, 5);
        Decoder().SetDecoderRegister(DECODER_SATURATION, 60);
        // Only the converter type is cast to CZorvikSdk to select input 2; type 102 skips it.
        if (type == kCameraTypeConverter) static_cast<CZorvikSdk*>(Record().m_pUsb2Camera)->SetInput(2);
        Record().m_Brightness = 11;
        Record().m_Sharpness = 4;
        Record().m_Gamma = 120;
    }
    dv::sim::SimUsb2Converter& Decoder() { return *static_cast<dv::sim::SimUsb2Converter*>(m_camera->Family()); }
    // No success flag is passed, so a field that does not parse reads as 0.
    int Field(int id) const { return static_cast<int>(::GetDlgItemInt(m_dlg->m_hWnd, id, nullptr, TRUE)); }
    bool Checked(int id) const { return ::IsDlgButtonChecked(m_dlg->m_hWnd, id) == BST_CHECKED; }
    // Unlike the filter tests' Click, BM_CLICK on the control itself also changes a radio or check
    // state.
    void Click(int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
    // SetDlgItemInt changes the edit text, and the checks right after show the dialog has already
    // applied it.
    void Type(int id, int value) { ::SetDlgItemInt(m_dlg->m_hWnd, id, value, TRUE); }
    void Shot(const wchar_t* name) {
        ::RedrawWindow(m_dlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // The repaint is pumped so the screenshot holds the drawn controls.
        camsettest::Pump();
        EXPECT_TRUE(testing_support::SaveScreenshot(m_dlg->m_hWnd, testing_support::BinDir() + L"\\" + name + L".bmp"));
    }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

TEST_F(ImageSetCnv, OpensWithTheDecodersValuesInBothLanguages) {
    CreateConverter(kCameraTypeConverter);
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    // Each pass creates the dialog from the default module and then from the English library, and
    // destroys it before the next pass.
    for (HMODULE module : {GetModuleHandleW(nullptr), english}) {
        AfxSetResourceHandle(module);
        Open();
        EXPECT_EQ(Field(kBrightnessEdit), 90);
        EXPECT_EQ(::SendMessageW(Item(kBrightnessSlider), TBM_GETPOS, 0, 0), 90);
        EXPECT_EQ(Field(kContrastEdit), 70);
        EXPECT_EQ(Field(kHueEdit), 5);
        EXPECT_EQ(Field(kSaturationEdit), 60);
        EXPECT_EQ(Field(kGammaEdit), 120);
        EXPECT_TRUE(Checked(IDC_CNV_CHANNEL1 + 2));
        // At opening the record's brightness is set to 0 and the box shows the decoder's 90, not
        // the record's 11.
        EXPECT_EQ(Record().m_Brightness, 0);  // cleared at opening
        EXPECT_EQ(Decoder().DecoderRegister(DECODER_BRIGHTNESS), 90);  // the decoder keeps its own
        Shot(module == english ? L"converter_settings_en" : L"converter_settings_ja");
        m_dlg->DestroyWindow();
    }
    FreeLibrary(english);
}

TEST_F(ImageSetCnv, TypingAppliesAndDefaultSetsTheDecoderAndTheWords) {
    CreateConverter(kCameraTypeConverter);
    Open();
    // The decoder rows write the register and move the slider but leave the record word at 0;
    // gamma goes to the record.
    Type(kBrightnessEdit, 200);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_BRIGHTNESS), 200);
    EXPECT_EQ(::SendMessageW(Item(kBrightnessSlider), TBM_GETPOS, 0, 0), 200);
    EXPECT_EQ(Record().m_Brightness, 0);  // the decoder rows leave the words alone
    Type(kGammaEdit, 150);
    EXPECT_EQ(Record().m_Gamma, 150);

    // Default sets the decoder's brightness, contrast and saturation to 128 and hue to 0, copies
    // them into the record, and resets sharpness to 0 and gamma to 100.
    Click(IDC_DIALOG_DEFAULT);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_BRIGHTNESS), 128);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_CONTRAST), 128);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_HUE), 0);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_SATURATION), 128);
    EXPECT_EQ(Record().m_Brightness, 128);
    EXPECT_EQ(Record().m_Contrast, 128);
    EXPECT_EQ(Record().m_Hue, 0);
    EXPECT_EQ(Record().m_Saturation, 128);
    EXPECT_EQ(Record().m_Sharpness, 0);
    EXPECT_EQ(Record().m_Gamma, 100);
    EXPECT_EQ(Field(kGammaEdit), 100);
}

// Typing inside, below and above each row's range and emptying the field: the decoder gets one
// byte, so a number past 255 used to reach it cut (300 as 44) under a box showing 255; the box,
// the decoder or the record word end equal, and the emptied field applies nothing.
TEST_F(ImageSetCnv, TypedNumbersAreHeldToTheRowsRangeBeforeTheyAreApplied) {
    CreateConverter(kCameraTypeConverter);
    Open();
    const struct {
        const char* name;
        int edit, minimum, maximum;
        std::function<int()> end;
    } rows[] = {
        {"brightness", kBrightnessEdit, 0, 255, [&] { return Decoder().DecoderRegister(DECODER_BRIGHTNESS); }},
        {"contrast", kContrastEdit, 0, 255, [&] { return Decoder().DecoderRegister(DECODER_CONTRAST); }},
        {"hue", kHueEdit, 0, 255, [&] { return Decoder().DecoderRegister(DECODER_HUE); }},
        {"saturation", kSaturationEdit, 0, 255, [&] { return Decoder().DecoderRegister(DECODER_SATURATION); }},
        {"sharpness", kSharpnessEdit, 0, 30, [&] { return Record().m_Sharpness; }},
        {"gamma", kGammaEdit, 1, 200, [&] { return Record().m_Gamma; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each typed text comes with the value expected after it; the box must show that value, or
        // stay empty when the text was empty, and the decoder register or record word must equal
        // it.
        for (const settingstest::TypedValue& v : settingstest::ValuesAcrossRange(row.minimum, row.maximum)) {
            ::SetDlgItemTextW(m_dlg->m_hWnd, row.edit, v.typed.c_str());
            camsettest::Pump();
            const std::wstring shown = testing_support::WindowText(Item(row.edit));
            EXPECT_EQ(shown, v.typed.empty() ? L"" : std::to_wstring(v.expected));
            EXPECT_EQ(row.end(), v.expected) << "typed " << std::string(v.typed.begin(), v.typed.end());
        }
    }
}

TEST_F(ImageSetCnv, CancelPutsBackInputAndDecoderButKeepsTheFormat) {
    CreateConverter(kCameraTypeConverter);
    auto* converter = static_cast<CZorvikSdk*>(Record().m_pUsb2Camera);
    const int sampling = converter->GetSquarePixel();
    Open();
    // Input 4, PAL, the other sampling and contrast 250 are set before Cancel; the decoder sees
    // the input and contrast at once.
    Click(IDC_CNV_CHANNEL1 + 4);
    EXPECT_EQ(Decoder().Input(), 4);
    Click(IDC_CNV_PAL);
    Click(sampling == 1 ? IDC_CNV_BT601 : IDC_CNV_SQUARE);
    Type(kContrastEdit, 250);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_CONTRAST), 250);
    // A filter dialog object that is never created is registered only to check that Cancel clears
    // the application's pointer.
    CImageSetDlg filterDialog;
    theApp.m_pImageSetDlg = &filterDialog;
    Click(IDCANCEL);
    EXPECT_EQ(theApp.m_pImageSetDlg, nullptr);
    // Cancel puts back input 2 and the decoder's contrast and brightness but keeps the chosen
    // format and the flipped sampling.
    EXPECT_EQ(Decoder().Input(), 2);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_CONTRAST), 70);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_BRIGHTNESS), 90);
    EXPECT_EQ(converter->GetVideoFormat(), 1);
    EXPECT_EQ(converter->GetSquarePixel(), sampling == 1 ? 0 : 1);
}

TEST_F(ImageSetCnv, Type102DisablesChannelFormatAndSamplingAndItsSlidersChangeNothing) {
    CreateConverter(kCameraTypeConverterBore);
    Open();
    // On type 102 every channel button is disabled and none is checked.
    for (int id = IDC_CNV_CHANNEL1; id <= IDC_CNV_CHANNEL6; ++id) {
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
        EXPECT_FALSE(Checked(id)) << id;
    }
    for (int id : {IDC_CNV_NTSC, IDC_CNV_PAL, IDC_CNV_PAL_M, IDC_CNV_SECAM, IDC_CNV_SQUARE, IDC_CNV_BT601})
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
    // NTSC and BT601 show as checked while disabled.
    EXPECT_TRUE(Checked(IDC_CNV_NTSC));
    EXPECT_TRUE(Checked(IDC_CNV_BT601));
    EXPECT_EQ(Field(kBrightnessEdit), 0);
    // Typing moves the slider, yet the decoder register keeps 90, and Default leaves saturation at
    // 60.
    Type(kBrightnessEdit, 200);
    EXPECT_EQ(::SendMessageW(Item(kBrightnessSlider), TBM_GETPOS, 0, 0), 200);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_BRIGHTNESS), 90);
    Click(IDC_DIALOG_DEFAULT);
    EXPECT_EQ(Decoder().DecoderRegister(DECODER_SATURATION), 60);
    Shot(L"converter_settings_type102_ja");
}

}  // namespace
