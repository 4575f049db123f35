// The program's message boxes: captioned with the application object's name (never null, so never
// the system's "Error"), and with a face set for them (the English dialogs' face in English) their
// message and buttons take it and the message shows whole, the box grown where its lines need it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "mfc/Mfc.h"
#include "mfc/MessageBoxFace.h"
#include "support/ModalHelper.h"
#include "support/TextFit.h"
#include "support/WindowHarness.h"

namespace {

struct SeenBox {
    std::wstring caption;
    std::vector<std::wstring> faces;  // of the children that show a text
    std::wstring cuts;
};

// Shows `text` through AfxShowMessageBox on the test's thread while a helper reads the box, keeps
// its picture as `shot` and answers it. A box the helper misses is ended: the test fails instead of
// hanging in the box.
SeenBox ShowAndRead(const wchar_t* text, const std::wstring& shot) {
    SeenBox seen;
    testing_support::ModalHelper user([&](testing_support::ModalHelper& helper) {
        const HWND box = helper.WaitForWindow([](HWND h) {
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            return lstrcmpW(cls, L"#32770") == 0;
        });
        if (!box) return false;
        seen.caption = testing_support::WindowText(box);
        for (HWND c : testing_support::Descendants(box))
            if (!testing_support::WindowText(c).empty()) seen.faces.push_back(testing_support::FaceOf(c));
        seen.cuts = testing_support::Describe(testing_support::CutTexts(box));
        testing_support::SaveScreenshot(box, testing_support::ArtefactDir(L"cut_texts") + L"\\" + shot + L".bmp");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    AfxShowMessageBox(nullptr, text, AfxGetApp()->m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(user.Finish()) << "no box showed, or the helper missed it";
    return seen;
}

}  // namespace

TEST(MfcMessageBox, CaptionedWithTheAppNameInTheFaceSetWithTheMessageWhole) {
    const std::wstring name = AfxGetApp()->m_pszAppName ? AfxGetApp()->m_pszAppName : L"";
    EXPECT_EQ(name, L"test_platform_mfc") << "without a name of its own: the executable's";
    struct Case {
        const wchar_t* shot;
        const wchar_t* face;
        const wchar_t* text;
    } cases[] = {
        {L"message_box_system_face", nullptr, L"The file could not be read."},
        {L"message_box_english_face", L"Microsoft Sans Serif", L"The file could not be read."},
        {L"message_box_english_face_lines", L"Microsoft Sans Serif",
         L"No camera is connected, so the picture cannot start.\r\nConnect the camera, then open the camera settings again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.shot)));
        AfxSetMessageBoxFace(c.face);
        const SeenBox seen = ShowAndRead(c.text, c.shot);
        AfxSetMessageBoxFace(nullptr);
        EXPECT_EQ(seen.caption, name);
        ASSERT_FALSE(seen.faces.empty()) << "no box";
        if (c.face)
            for (const std::wstring& f : seen.faces) EXPECT_EQ(f, c.face);
        EXPECT_TRUE(seen.cuts.empty()) << testing::PrintToString(seen.cuts);
    }
}
