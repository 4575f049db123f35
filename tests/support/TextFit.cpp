#include "support/TextFit.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "platform/WideFormat.h"
#include "support/WindowHarness.h"

namespace testing_support {

namespace {

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = L"";
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

bool ClassIs(HWND hwnd, const wchar_t* name) { return ::lstrcmpiW(ClassOf(hwnd).c_str(), name) == 0; }

LONG_PTR Style(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE); }

// The text as drawn: "&&" is one ampersand, a single '&' underlines the next letter and takes no room.
std::wstring WithoutPrefixes(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The control's DC with the control's font selected, released on scope exit.
class FontDc {
public:
    explicit FontDc(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {
        const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
        if (dc_ && font) old_ = ::SelectObject(dc_, font);
    }
    ~FontDc() {
        if (old_) ::SelectObject(dc_, old_);
        if (dc_) ::ReleaseDC(hwnd_, dc_);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    HDC Get() const { return dc_; }
    int Width(const std::wstring& text) const {
        SIZE size{};
        if (!dc_ || text.empty()) return 0;
        ::GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    int LineHeight() const {
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc_, &tm);
        return tm.tmHeight;
    }
    // Height of `text` broken into lines `width` wide, and the widest line (a word wider than the
    // control is cut however the lines fall).
    SIZE Wrapped(const std::wstring& text, int width, UINT extra) const {
        RECT r{0, 0, width, 0};
        ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r,
                    DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | extra);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// The client's width as far as the parents show it: a control reaching past its parent's right
// (or left) edge is cut there.
int ClientWidth(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    LONG left = r.left, right = r.right;
    const HWND desktop = ::GetDesktopWindow();
    for (HWND p = ::GetAncestor(hwnd, GA_PARENT); p && p != desktop; p = ::GetAncestor(p, GA_PARENT)) {
        RECT c{};
        ::GetClientRect(p, &c);
        ::MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&c), 2);
        left = std::max(left, c.left);
        right = std::min(right, c.right);
    }
    return std::max<LONG>(0, right - left);
}

int ClientHeight(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return r.bottom - r.top;
}

void Report(std::vector<CutText>& out, HWND hwnd, const std::wstring& text, int needed, int room,
            const wchar_t* where = L"") {
    if (needed <= room) return;
    wchar_t line[512];
    dv::FormatWide(line, L"%s %d%s \"%s\": needs %d, has %d", ClassOf(hwnd).c_str(), ::GetDlgCtrlID(hwnd), where,
                   text.substr(0, 200).c_str(), needed, room);
    out.push_back({line});
}

// A text that may wrap (statics, multi-line buttons) is cut when its lines need more height than the
// control has or a word is wider than it; one line's worth of height means one line.
void CheckBlock(std::vector<CutText>& out, HWND hwnd, const std::wstring& text, int room, int height, UINT extra) {
    const FontDc dc(hwnd);
    const int line = std::max(1, dc.LineHeight());
    if (height < 2 * line) {
        Report(out, hwnd, text, dc.Width(text), room);
        return;
    }
    const SIZE wrapped = dc.Wrapped(text, room, extra);
    Report(out, hwnd, text, static_cast<int>(wrapped.cx), room, L" (widest line)");
    Report(out, hwnd, text, static_cast<int>(wrapped.cy), height, L" (lines' height)");
}

void CheckStatic(std::vector<CutText>& out, HWND hwnd) {
    const LONG_PTR style = Style(hwnd);
    const LONG_PTR type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
        return;
    if (style & (SS_ENDELLIPSIS | SS_PATHELLIPSIS | SS_WORDELLIPSIS)) return;  // shortened on purpose
    const std::wstring raw = WindowText(hwnd);
    const std::wstring text = (style & SS_NOPREFIX) ? raw : WithoutPrefixes(raw);
    if (text.empty()) return;
    const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    if (!wraps || text.find(L'\n') == std::wstring::npos) {
        if (!wraps) {
            const FontDc dc(hwnd);
            Report(out, hwnd, text, dc.Width(text), ClientWidth(hwnd));
            return;
        }
    }
    CheckBlock(out, hwnd, text, ClientWidth(hwnd), ClientHeight(hwnd), (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
}

void CheckButton(std::vector<CutText>& out, HWND hwnd) {
    const LONG_PTR style = Style(hwnd);
    if (style & (BS_BITMAP | BS_ICON)) return;
    const LONG_PTR type = style & BS_TYPEMASK;
    const std::wstring text = WithoutPrefixes(WindowText(hwnd));
    if (text.empty()) return;
    const int width = ClientWidth(hwnd);
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    switch (type) {
    case BS_OWNERDRAW: {
        // The owner draws the caption on one line, centred with its font (the control's): a pixel
        // of margin a side.
        const FontDc dc(hwnd);
        Report(out, hwnd, text, dc.Width(text), width - 2);
        return;
    }
    case BS_GROUPBOX: {
        // The title starts one average letter in and is framed by a gap on either side.
        const FontDc dc(hwnd);
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc.Get(), &tm);
        Report(out, hwnd, text, dc.Width(text) + 2 * tm.tmAveCharWidth, width);
        return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        // The box and the gap after it come before the text.
        const int box = ::GetSystemMetrics(SM_CXMENUCHECK) + 2 * edge;
        if (style & BS_PUSHLIKE) break;
        if (style & BS_MULTILINE) {
            CheckBlock(out, hwnd, text, width - box, ClientHeight(hwnd), 0);
            return;
        }
        const FontDc dc(hwnd);
        Report(out, hwnd, text, dc.Width(text), width - box);
        return;
    }
    default:
        break;
    }
    // Push buttons: the text inside the raised edges.
    const int room = width - 4 * edge;
    if (style & BS_MULTILINE) {
        CheckBlock(out, hwnd, text, room, ClientHeight(hwnd), 0);
        return;
    }
    const FontDc dc(hwnd);
    Report(out, hwnd, text, dc.Width(text), room);
}

std::wstring ComboItem(HWND hwnd, int i) {
    const LRESULT n = ::SendMessageW(hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n <= 0) return L"";
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    ::SendMessageW(hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

void CheckCombo(std::vector<CutText>& out, HWND hwnd) {
    const LONG_PTR style = Style(hwnd);
    if ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(style & CBS_HASSTRINGS)) return;
    const int count = static_cast<int>(::SendMessageW(hwnd, CB_GETCOUNT, 0, 0));
    const FontDc dc(hwnd);
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    // The dropped list: its border, a scroll bar when it holds more than it shows, a margin per side.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ::GetComboBoxInfo(hwnd, &info);
    const int dropped = static_cast<int>(::SendMessageW(hwnd, CB_GETDROPPEDWIDTH, 0, 0));
    const int minVisible = static_cast<int>(::SendMessageW(hwnd, CB_GETMINVISIBLE, 0, 0));
    const int scroll = count > std::max(1, minVisible) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int listRoom = dropped - 2 * edge - scroll - 4;
    // The closed field: the text left of the arrow button.
    const int fieldRoom = info.rcItem.right - info.rcItem.left - 2;
    const LRESULT selected = ::SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
    for (int i = 0; i < count; ++i) {
        const std::wstring text = ComboItem(hwnd, i);
        if (text.empty()) continue;
        const int w = dc.Width(text);
        Report(out, hwnd, text, w, listRoom, L" (list)");
        if ((style & 3) == CBS_DROPDOWNLIST && i == selected) Report(out, hwnd, text, w, fieldRoom, L" (field)");
    }
}

void CheckListView(std::vector<CutText>& out, HWND hwnd) {
    if ((Style(hwnd) & LVS_TYPEMASK) != LVS_REPORT) return;
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    const int rows = static_cast<int>(::SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    const FontDc cells(hwnd);
    const FontDc titles(header ? header : hwnd);
    // The columns lie side by side inside what the list and its parents show: one past the edge
    // needs the list's sideways scroll to be read.
    const int room = ClientWidth(hwnd);
    int right = 0;
    for (int c = 0; c < columns; ++c) {
        const int width = static_cast<int>(::SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        right += width;
        wchar_t buffer[260] = L"";
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = buffer;
        col.cchTextMax = 260;
        ::SendMessageW(hwnd, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
        wchar_t where[32];
        dv::FormatWide(where, L" (column %d)", c);
        // The header pads its title by three edges a side; a cell has a small margin a side.
        if (buffer[0]) Report(out, hwnd, buffer, titles.Width(buffer) + 6 * edge, width, where);
        for (int r = 0; r < rows; ++r) {
            wchar_t cell[260] = L"";
            LVITEMW item{};
            item.iSubItem = c;
            item.pszText = cell;
            item.cchTextMax = 260;
            ::SendMessageW(hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
            if (cell[0]) Report(out, hwnd, cell, cells.Width(cell) + 4 * edge, width, where);
        }
        wchar_t edgeWhere[48];
        dv::FormatWide(edgeWhere, L" (column %d's right edge)", c);
        Report(out, hwnd, buffer, right, room, edgeWhere);
    }
}

void CheckTree(std::vector<CutText>& out, HWND hwnd) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const FontDc dc(hwnd);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     ::SendMessageW(hwnd, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)))) {
        wchar_t text[260] = L"";
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = 260;
        ::SendMessageW(hwnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        // TVM_GETITEMRECT takes the item in the rectangle's place.
        RECT r{};
        static_assert(sizeof(RECT) >= sizeof(HTREEITEM));
        std::memcpy(&r, &item, sizeof item);
        if (!::SendMessageW(hwnd, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) continue;
        // The item's rectangle holds its text, and the client holds the rectangle.
        Report(out, hwnd, text, dc.Width(text), r.right - r.left, L" (item)");
        Report(out, hwnd, text, r.right, client.right, L" (item's right edge)");
    }
}

void CheckStatusBar(std::vector<CutText>& out, HWND hwnd) {
    // A bar in simple mode shows one text across its width instead of its panes.
    const bool simple = ::SendMessageW(hwnd, SB_ISSIMPLE, 0, 0) != 0;
    std::vector<int> panes;
    if (simple) panes.push_back(SB_SIMPLEID);
    else
        for (int i = 0, n = static_cast<int>(::SendMessageW(hwnd, SB_GETPARTS, 0, 0)); i < n; ++i) panes.push_back(i);
    const FontDc dc(hwnd);
    for (int i : panes) {
        const int n = LOWORD(::SendMessageW(hwnd, SB_GETTEXTLENGTHW, static_cast<WPARAM>(i), 0));
        if (n <= 0) continue;
        std::wstring text(static_cast<size_t>(n) + 1, L'\0');
        ::SendMessageW(hwnd, SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(n));
        RECT r{};
        ::SendMessageW(hwnd, SB_GETRECT, simple ? 0 : static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        wchar_t where[32];
        dv::FormatWide(where, L" (pane %d)", i);
        // The bar draws a pane's text 3 pixels inside its sunken edge.
        Report(out, hwnd, text, dc.Width(text) + 3 + 2 * ::GetSystemMetrics(SM_CXEDGE), r.right - r.left, where);
    }
}

void CheckOne(std::vector<CutText>& out, HWND hwnd) {
    if (!::IsWindowVisible(hwnd)) return;
    const std::wstring cls = ClassOf(hwnd);
    if (ClassIs(hwnd, L"Static")) CheckStatic(out, hwnd);
    else if (ClassIs(hwnd, L"Button")) CheckButton(out, hwnd);
    else if (ClassIs(hwnd, WC_COMBOBOXW)) CheckCombo(out, hwnd);
    else if (ClassIs(hwnd, WC_LISTVIEWW)) CheckListView(out, hwnd);
    else if (ClassIs(hwnd, WC_TREEVIEWW)) CheckTree(out, hwnd);
    else if (ClassIs(hwnd, STATUSCLASSNAMEW)) CheckStatusBar(out, hwnd);
}

// Controls that may lie over or around others by design.
bool MayOverlap(HWND hwnd) {
    const LONG_PTR style = Style(hwnd);
    if (ClassIs(hwnd, L"Button")) return (style & BS_TYPEMASK) == BS_GROUPBOX;
    if (ClassIs(hwnd, L"Static")) {
        const LONG_PTR type = style & SS_TYPEMASK;
        return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT ||
               type == SS_ETCHEDFRAME || type == SS_BITMAP || type == SS_ICON || type == SS_OWNERDRAW;
    }
    return ClassIs(hwnd, WC_TABCONTROLW) || ClassIs(hwnd, UPDOWN_CLASSW) || ClassIs(hwnd, L"#32770");
}

// "<top-level title>" and, for a child dialog or control, its class and id: the dialog a cut lies in.
std::wstring WindowName(HWND root) {
    const HWND top = ::GetAncestor(root, GA_ROOT);
    std::wstring name = L"\"" + WindowText(top ? top : root) + L"\"";
    if (top && top != root) {
        wchar_t child[96];
        dv::FormatWide(child, L" > %s %d", ClassOf(root).c_str(), ::GetDlgCtrlID(root));
        name += child;
    }
    return name;
}

}  // namespace

int TextWidthIn(HWND hwnd, const std::wstring& text) { return FontDc(hwnd).Width(text); }

std::wstring FaceOf(HWND hwnd) {
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (!font || !::GetObjectW(font, sizeof lf, &lf)) return L"";
    return lf.lfFaceName;
}

std::vector<CutText> CutTexts(HWND root) {
    std::vector<CutText> out;
    CheckOne(out, root);
    for (HWND child : Descendants(root)) {
        // Only what shows: a control in a hidden part or page is not seen.
        bool shown = true;
        for (HWND w = child; w && w != root; w = ::GetParent(w))
            if (!::IsWindowVisible(w)) shown = false;
        if (shown) CheckOne(out, child);
    }
    // Each line names the window it was found in, so a failure says which dialog to mend.
    const std::wstring where = WindowName(root);
    for (CutText& c : out) c.what = where + L": " + c.what;
    return out;
}

std::vector<std::wstring> OverlappingSiblings(HWND root) {
    std::vector<std::wstring> out;
    const std::wstring where = WindowName(root);
    std::vector<HWND> all = Descendants(root);
    for (size_t i = 0; i < all.size(); ++i) {
        HWND a = all[i];
        if (!::IsWindowVisible(a) || MayOverlap(a)) continue;
        for (size_t j = i + 1; j < all.size(); ++j) {
            HWND b = all[j];
            if (::GetParent(a) != ::GetParent(b) || !::IsWindowVisible(b) || MayOverlap(b)) continue;
            RECT ra{}, rb{}, both{};
            ::GetWindowRect(a, &ra);
            ::GetWindowRect(b, &rb);
            if (!::IntersectRect(&both, &ra, &rb)) continue;
            wchar_t line[512];
            dv::FormatWide(line, L"%s: %s %d \"%s\" overlaps %s %d \"%s\"", where.c_str(), ClassOf(a).c_str(), ::GetDlgCtrlID(a),
                           WindowText(a).substr(0, 60).c_str(), ClassOf(b).c_str(), ::GetDlgCtrlID(b),
                           WindowText(b).substr(0, 60).c_str());
            out.push_back(line);
        }
    }
    return out;
}

std::wstring Describe(const std::vector<CutText>& cuts) {
    std::wstring all;
    for (const CutText& c : cuts) all += c.what + L"\n";
    return all;
}

}  // namespace testing_support
