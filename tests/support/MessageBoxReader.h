// A message box of this process read as the user sees it: its caption, its message, the face of
// each of its texts and a picture of it; then answered with OK.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct SeenBox {
    bool answered = false;            // a box came, was read and was answered
    std::wstring caption;
    std::wstring message;             // the longest text of its statics
    std::vector<std::wstring> faces;  // of every child that shows a text
    std::wstring cuts;                // the texts it cuts (TextFit), one a line; empty when none
};

// Runs `show` on this thread, which opens a message box modally (itself, or in a message it
// dispatches). A helper thread waits for the box (bounded), reads it, keeps its picture in `shot`
// (a .bmp path; none when empty) and answers OK; a box that never comes ends the wait instead of
// hanging the test, and `answered` stays false.
SeenBox ShowAndReadBox(const std::function<void()>& show, const std::wstring& shot);

}  // namespace testing_support
