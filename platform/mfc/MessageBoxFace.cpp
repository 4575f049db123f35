#include "MessageBoxFace.h"

#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
std::wstring g_face;
HFONT g_font = nullptr;  // made at the first box in the face, kept until the face changes

// The box being opened on this thread, whose hook waits for its window.
thread_local HHOOK t_hook = nullptr;

HFONT FaceFont() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_font || g_face.empty()) return g_font;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW lf{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) lf = metrics.lfMessageFont;
    else lf.lfHeight = -11;
    lstrcpynW(lf.lfFaceName, g_face.c_str(), LF_FACESIZE);
    lf.lfCharSet = DEFAULT_CHARSET;
    g_font = CreateFontIndirectW(&lf);
    return g_font;
}

BOOL CALLBACK SetFontOf(HWND child, LPARAM font) {
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

// The box's children: its message (the static with the longest text) and its buttons.
struct BoxParts {
    HWND message = nullptr;
    int length = 0;
    HWND buttons[8] = {};
    int buttonCount = 0;
};

BOOL CALLBACK NotePart(HWND child, LPARAM out) {
    auto* parts = reinterpret_cast<BoxParts*>(out);
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Button") == 0 && parts->buttonCount < 8) parts->buttons[parts->buttonCount++] = child;
    const int length = GetWindowTextLengthW(child);
    if (lstrcmpiW(cls, L"Static") == 0 && length > parts->length) {
        parts->message = child;
        parts->length = length;
    }
    return TRUE;
}

// The system laid the box out for its own font: where the message's lines in the face need more
// height, the message, the buttons below it and the box grow by the difference.
void FitMessage(HWND box, HFONT font) {
    BoxParts parts;
    EnumChildWindows(box, NotePart, reinterpret_cast<LPARAM>(&parts));
    if (!parts.message) return;
    std::wstring text(static_cast<size_t>(parts.length) + 1, L'\0');
    GetWindowTextW(parts.message, text.data(), parts.length + 1);
    text.resize(static_cast<size_t>(parts.length));
    RECT client{};
    GetClientRect(parts.message, &client);
    RECT needed{0, 0, client.right, 0};
    HDC dc = GetDC(parts.message);
    if (!dc) return;
    const HGDIOBJ old = SelectObject(dc, font);
    DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(parts.message, dc);
    const int grow = needed.bottom - client.bottom;
    if (grow <= 0) return;
    RECT r{};
    GetWindowRect(parts.message, &r);
    SetWindowPos(parts.message, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow, SWP_NOMOVE | SWP_NOZORDER);
    for (int i = 0; i < parts.buttonCount; ++i) {
        GetWindowRect(parts.buttons[i], &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(parts.buttons[i], nullptr, r.left, r.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    GetWindowRect(box, &r);
    SetWindowPos(box, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow, SWP_NOMOVE | SWP_NOZORDER);
}

// The box's first activation: its controls are made and laid out, not yet shown.
LRESULT CALLBACK BoxHook(int code, WPARAM wp, LPARAM lp) {
    const HHOOK hook = t_hook;
    if (code == HCBT_ACTIVATE && hook) {
        const HWND box = reinterpret_cast<HWND>(wp);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) {
            if (const HFONT font = FaceFont()) {
                EnumChildWindows(box, SetFontOf, reinterpret_cast<LPARAM>(font));
                FitMessage(box, font);
            }
            UnhookWindowsHookEx(hook);
            t_hook = nullptr;
        }
    }
    return CallNextHookEx(hook, code, wp, lp);
}

}  // namespace

void AfxSetMessageBoxFace(const wchar_t* face) {
    std::lock_guard<std::mutex> hold(g_lock);
    const std::wstring next = face ? face : L"";
    if (next == g_face) return;
    g_face = next;
    if (g_font) DeleteObject(g_font);
    g_font = nullptr;
}

const wchar_t* AfxGetMessageBoxFace() {
    std::lock_guard<std::mutex> hold(g_lock);
    static thread_local std::wstring copy;
    copy = g_face;
    return copy.c_str();
}

int AfxShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    bool faced = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        faced = !g_face.empty();
    }
    // A box opened from inside another's hook (none here) keeps the outer hook.
    if (faced && !t_hook) t_hook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, text ? text : L"", caption, type);
    if (t_hook) {
        UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
    return answer;
}
