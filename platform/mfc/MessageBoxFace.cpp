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

// The box's first activation: its controls are made and laid out, not yet shown.
LRESULT CALLBACK BoxHook(int code, WPARAM wp, LPARAM lp) {
    const HHOOK hook = t_hook;
    if (code == HCBT_ACTIVATE && hook) {
        const HWND box = reinterpret_cast<HWND>(wp);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) {
            if (const HFONT font = FaceFont()) EnumChildWindows(box, SetFontOf, reinterpret_cast<LPARAM>(font));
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
