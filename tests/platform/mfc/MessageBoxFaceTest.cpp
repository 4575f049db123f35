// The program's message boxes (AfxShowMessageBox, and a window's MessageBox through it): captioned
// with the application object's name (never null, so never the system's "Error"), and with a face
// set for them (the English dialogs' face in English) their message and buttons take it and the
// message shows whole, the box grown where its lines need it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "mfc/Mfc.h"
#include "mfc/MessageBoxFace.h"
#include "support/MessageBoxReader.h"
#include "support/WindowHarness.h"

namespace {

// Shows `text` through AfxShowMessageBox (or a window's MessageBox, without a caption), reads the
// box, keeps its picture as `shot` and answers it.
testing_support::SeenBox ShowAndRead(const wchar_t* text, const std::wstring& shot, bool windowMember) {
    return testing_support::ShowAndReadBox(
        [text, windowMember] {
            if (windowMember) CWnd().MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
            else AfxShowMessageBox(nullptr, text, AfxGetApp()->m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
        },
        testing_support::ArtefactDir(L"cut_texts") + L"\\" + shot + L".bmp");
}

}  // namespace

TEST(MfcMessageBox, CaptionedWithTheAppNameInTheFaceSetWithTheMessageWhole) {
    const std::wstring name = AfxGetApp()->m_pszAppName ? AfxGetApp()->m_pszAppName : L"";
    EXPECT_EQ(name, L"test_platform_mfc") << "without a name of its own: the executable's";
    struct Case {
        const wchar_t* shot;
        const wchar_t* face;
        const wchar_t* text;
        bool windowMember = false;  // CWnd::MessageBox
    } cases[] = {
        {L"message_box_system_face", nullptr, L"The file could not be read."},
        {L"message_box_english_face", L"Microsoft Sans Serif", L"The file could not be read."},
        {L"message_box_english_face_lines", L"Microsoft Sans Serif",
         L"No camera is connected, so the picture cannot start.\r\nConnect the camera, then open the camera settings again."},
        {L"message_box_window_english_face", L"Microsoft Sans Serif", L"The file could not be read.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.shot)));
        AfxSetMessageBoxFace(c.face);
        const testing_support::SeenBox seen = ShowAndRead(c.text, c.shot, c.windowMember);
        AfxSetMessageBoxFace(nullptr);
        ASSERT_TRUE(seen.answered) << "no box";
        EXPECT_EQ(seen.caption, name);
        EXPECT_EQ(seen.message, c.text);
        ASSERT_FALSE(seen.faces.empty());
        if (c.face) {
            for (const std::wstring& f : seen.faces) EXPECT_EQ(f, c.face);
        }
        EXPECT_TRUE(seen.cuts.empty()) << testing::PrintToString(seen.cuts);
    }
}
