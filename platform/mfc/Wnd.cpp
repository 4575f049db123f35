/*
 * Binds C++ window objects to HWNDs and routes each window's messages to virtual handlers and
 * message maps. A process-wide table keyed by HWND records the bound object of each window, and
 * windows without one get cached temporary wrappers. Windows of the layer's own class are bound at
 * their first creation message through a thread-local pointer that CreateEx sets; other windows
 * are subclassed after creation, with the replaced procedure kept both in m_pfnSuper and in a
 * window property. StaticWndProc finds the object and hands it to Route, whose per-message frame
 * lets Default call the previous procedure and record its result. On WM_NCDESTROY the object is
 * unbound before PostNcDestroy runs.
 */
#include "Wnd.h"
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include "Dialog.h"
#include "Controls.h"
#include "Gdi.h"
#include "Menu.h"
#include "MessageBoxFace.h"
#include "WideFormat.h"
#include "WinApp.h"

using dv::mfc::MapKind;
using dv::mfc::MsgMap;
using dv::mfc::MsgMapEntry;

// Const sentinels whose m_hWnd is one of the special z-order values; they are never attached, so
// their destructors find no binding to undo.
const CWnd wndTop(CWnd::ZOrderTag{}, HWND_TOP);
const CWnd wndBottom(CWnd::ZOrderTag{}, HWND_BOTTOM);
const CWnd wndTopMost(CWnd::ZOrderTag{}, HWND_TOPMOST);
const CWnd wndNoTopMost(CWnd::ZOrderTag{}, HWND_NOTOPMOST);

namespace {

// A window property: the procedure a bound object replaced (kept on the window so the chain still
// works when a later hook outlives the object). Read only where no object is bound.
ATOM SuperAtom() {
    // The static is initialised once per process; adding the same string again would only return
    // the same atom.
    static const ATOM atom = GlobalAddAtomW(L"Dravion.Mfc.Super");
    return atom;
}

// Which object each window is bound to. Every message routed through the layer looks its window
// up (the procedure, the routing's check after the handler, the pump's walk up the parents), so
// the table lives in the process: a window property would cost a round trip to the Wine server
// per look, several per message, which kept an idle program busy on its timers alone.
class BoundWindows {
public:
    // Returns NULL for any window no object was bound to, including windows of other threads.
    CWnd* Find(HWND hwnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(hwnd);
        return it == map_.end() ? nullptr : it->second;
    }
    // emplace leaves an existing entry untouched and reports false, so a window already bound
    // keeps its object and Attach fails.
    bool Bind(HWND hwnd, CWnd* wnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        return map_.emplace(hwnd, wnd).second;
    }
    // Erases only when the entry still names this object, so a stale object cannot remove another
    // object's binding of a reused handle.
    void Unbind(HWND hwnd, CWnd* wnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(hwnd);
        if (it != map_.end() && it->second == wnd) map_.erase(it);
    }

private:
    std::mutex mutex_;
    std::unordered_map<HWND, CWnd*> map_;
};

// Reached through a function static so the table exists on first use, whatever order the globals
// of other files are constructed in.
BoundWindows& Bound() {
    static BoundWindows* table = new BoundWindows;  // lives to process end: windows may outlive statics
    return *table;
}

// The object whose window of the layer's own class is being created on this thread: the
// procedure binds it at the first message, before WM_NCCREATE and WM_CREATE.
thread_local CWnd* t_creating = nullptr;

// Wrappers for windows no object is bound to (GetDlgItem of a plain control, GetParent, ...).
// They stay valid while their window lives; dead ones are dropped as the table grows.
class TemporaryWindows {
public:
    // The wrapper only has m_hWnd set: it is neither bound nor routed, and the same pointer is
    // returned for the same handle until the entry is pruned.
    CWnd* Get(HWND hwnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(hwnd);
        if (it != map_.end()) return it->second.get();
        // Pruning only drops dead windows: with 200 of 256 entries dead the table shrinks to 56
        // before the new one is added; if all are alive it grows past 256 and every later new
        // handle prunes again.
        if (map_.size() >= 256) Prune();
        auto wrapper = std::make_unique<CWnd>();
        wrapper->m_hWnd = hwnd;
        CWnd* result = wrapper.get();
        map_.emplace(hwnd, std::move(wrapper));
        return result;
    }

private:
    void Prune() {
        for (auto it = map_.begin(); it != map_.end();) {
            if (!::IsWindow(it->first)) {
                // With m_hWnd cleared, the wrapper's destructor skips its binding check and its
                // DestroyWindow for a handle value the system may have reused.
                it->second->m_hWnd = nullptr;
                it = map_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::mutex mutex_;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> map_;
};

TemporaryWindows& Temporaries() {
    static TemporaryWindows* table = new TemporaryWindows;  // lives to process end: windows may outlive statics
    return *table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Binding

CWnd::~CWnd() {
    // The views wrap the window's own font and menu, so they go first, whatever happens to the
    // window.
    ReleaseViews();
    // Keeps the application from holding a pointer to a freed object.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    // Only a binding to this object is undone; a temporary wrapper or an object detached earlier
    // leaves the window alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // A window must not outlive its object: its messages would reach freed memory.
        HWND hwnd = m_hWnd;
        // DestroyWindow works only on the window's own thread. Inside a destructor, virtual calls
        // reach CWnd's own handlers, so the WM_NCDESTROY routed here detaches through CWnd code
        // and no derived PostNcDestroy runs.
        if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) ::DestroyWindow(hwnd);
        // Reached when the window belongs to another thread or is still bound after destruction;
        // Detach then restores the previous procedure and unbinds.
        if (m_hWnd) Detach();
    }
}

// Detaching first leaves the wrappers without a handle when they are deleted; the font and the
// menu belong to the window.
void CWnd::ReleaseViews() {
    if (m_pFontView) {
        m_pFontView->Detach();
        delete m_pFontView;
        m_pFontView = nullptr;
    }
    if (m_pSysMenuView) {
        m_pSysMenuView->Detach();
        delete m_pSysMenuView;
        m_pSysMenuView = nullptr;
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    return Bound().Find(hwnd);
}

// A bound object is preferred; the temporary is kept by the table, and callers must not delete it.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    return Temporaries().Get(hwnd);
}

BOOL CWnd::Attach(HWND hwnd) {
    // Fails on a NULL or dead handle, on an object that already has a window, and on a window
    // already bound to another object. The window procedure is not touched.
    if (!hwnd || m_hWnd || !::IsWindow(hwnd) || !Bound().Bind(hwnd, this)) return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (!hwnd) return nullptr;
    if (FromHandlePermanent(hwnd) == this) {
        // The old procedure is written back only while StaticWndProc is still installed: if a
        // later hook replaced it, writing back would cut that hook out. StaticWndProc then
        // forwards through the window property instead.
        if (m_pfnSuper && (WNDPROC)::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == &CWnd::StaticWndProc)
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        Bound().Unbind(hwnd, this);
    }
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    ReleaseViews();
    return hwnd;
}

// Attach comes first so the object is bound before any message reaches StaticWndProc.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) return FALSE;
    auto old = (WNDPROC)::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)&CWnd::StaticWndProc);
    // Storing StaticWndProc as its own predecessor would make DefWindowProc call itself. The
    // property holds the real predecessor; when there is none, as for a window of a layer class,
    // old is NULL and DefWindowProc uses the system default.
    if (old == &CWnd::StaticWndProc) {
        // Already a window of the layer's procedure: keep what it forwarded to.
        old = (WNDPROC)::GetPropW(hwnd, MAKEINTATOM(SuperAtom()));
    } else {
        ::SetPropW(hwnd, MAKEINTATOM(SuperAtom()), (HANDLE)old);
    }
    m_pfnSuper = old;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    // A NULL parent or a missing item gives FALSE without touching anything.
    HWND item = parent ? ::GetDlgItem(parent->m_hWnd, (int)id) : nullptr;
    return item && SubclassWindow(item);
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

// ---------------------------------------------------------------------------------------------
// Creation

const wchar_t* CWnd::DefaultClassName() { return AfxRegisterWndClass(CS_DBLCLKS); }

// The name encodes all four attributes, so equal arguments share one class. The set keeps each
// name alive, and std::set nodes do not move, so the returned pointer stays valid for the process.
const wchar_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex mutex;
    static std::set<std::wstring>* names = new std::set<std::wstring>;
    wchar_t name[96];
    dv::FormatWide(name, L"Dravion.Mfc:%x:%p:%p:%p", classStyle, (void*)cursor, (void*)background, (void*)icon);
    std::lock_guard<std::mutex> lock(mutex);
    auto it = names->find(name);
    if (it != names->end()) return it->c_str();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &CWnd::StaticWndProc;
    // Registered to the executable's module, the same module CreateEx uses to tell whether a class
    // uses the layer's procedure.
    wc.hInstance = GetModuleHandleW(nullptr);
    // A NULL cursor gets the arrow, while the name still records NULL.
    wc.hCursor = cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    // An existing class of this name counts as success; other failures return NULL, which makes
    // CreateEx fail.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    return names->insert(name).first->c_str();
}

BOOL CWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void* createParam) {
    return CreateEx(0, className, windowName, style, rect, parent, id, createParam);
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* createParam) {
    // The rectangle becomes position and size, e.g. {10,20,110,70} gives x 10, y 20, width 100,
    // height 50; the id travels as the HMENU argument.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, (HMENU)(UINT_PTR)id, createParam);
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU idOrMenu, void* createParam) {
    // An object binds at most one window.
    if (m_hWnd) return FALSE;
    if (!className) className = DefaultClassName();
    if (!className) return FALSE;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // For a class using StaticWndProc, the binding happens inside StaticWndProc at the window's
    // first message; any other class is subclassed after CreateWindowExW returns.
    bool ours = GetClassInfoExW(GetModuleHandleW(nullptr), className, &wc) && wc.lpfnWndProc == &CWnd::StaticWndProc;
    // Restoring the saved value rather than clearing it keeps an enclosing creation's pending
    // object when creations nest on one thread.
    CWnd* outer = t_creating;
    if (ours) t_creating = this;
    HWND hwnd = ::CreateWindowExW(exStyle, className, windowName, style, x, y, cx, cy, parent, idOrMenu,
                                  AfxGetInstanceHandle(), createParam);
    if (ours) t_creating = outer;
    if (!hwnd) return FALSE;
    // Other classes are routed from here on; their creation messages went to their own procedure.
    if (!ours && !SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    // A window of the layer's class counts as created only when its first message bound it to this
    // object.
    return m_hWnd == hwnd;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// ---------------------------------------------------------------------------------------------
// Routing

LRESULT CALLBACK CWnd::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    // WM_GETMINMAXINFO is accepted too because the system may send it to a new top-level window
    // before WM_NCCREATE.
    if (!wnd && t_creating && (msg == WM_NCCREATE || msg == WM_GETMINMAXINFO)) {
        wnd = t_creating;
        t_creating = nullptr;
        // t_creating is cleared before Attach, so a window created by a handler cannot take this
        // object.
        if (!wnd->Attach(hwnd)) wnd = nullptr;
    }
    // Unbound windows, such as a window whose object detached or whose creation bound nothing, go
    // to the recorded predecessor or to the system default.
    if (!wnd) {
        auto super = (WNDPROC)::GetPropW(hwnd, MAKEINTATOM(SuperAtom()));
        return super ? ::CallWindowProcW(super, hwnd, msg, wp, lp) : ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    return Route(wnd, hwnd, msg, wp, lp);
}

// The frame lives on this call's stack; saving the outer frame supports a handler that sends
// another message to the same window.
LRESULT CWnd::Route(CWnd* wnd, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CurrentMsg frame{msg, wp, lp, 0, false};
    CurrentMsg* outer = wnd->m_pCurrentMsg;
    wnd->m_pCurrentMsg = &frame;
    LRESULT result = wnd->WindowProc(msg, wp, lp);
    // A handler may have destroyed the window or deleted the object: touch it only while bound.
    if (FromHandlePermanent(hwnd) != wnd) return result;
    wnd->m_pCurrentMsg = outer;
    // WM_NCDESTROY is the window's last message: unbinding before PostNcDestroy lets that override
    // delete the object.
    if (msg == WM_NCDESTROY) {
        ::RemovePropW(hwnd, MAKEINTATOM(SuperAtom()));
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    if (!OnWndMsg(msg, wp, lp, &result)) result = DefWindowProc(msg, wp, lp);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, msg, wp, lp);
    return ::DefWindowProcW(m_hWnd, msg, wp, lp);
}

// Outside a routed message there is no frame: it returns 0 and calls nothing. The recorded result
// becomes the reply of handlers that return void.
LRESULT CWnd::Default() {
    CurrentMsg* frame = m_pCurrentMsg;
    if (!frame) return 0;
    frame->result = DefWindowProc(frame->msg, frame->wp, frame->lp);
    frame->defaultCalled = true;
    return frame->result;
}

const MsgMap* CWnd::GetThisMessageMap() {
    static const MsgMapEntry entries[] = {{MapKind::End, 0, 0, 0, 0, nullptr}};
    static const MsgMap map = {nullptr, entries};
    return &map;
}

// Maps are searched from the most derived class to its bases, and the first match wins, so a
// derived entry hides a base entry. Command and notify entries match on code and an inclusive id
// range: an entry for ids 100 to 109 takes id 105.
const MsgMapEntry* CWnd::FindEntry(MapKind kind, UINT message, UINT code, UINT id) const {
    for (const MsgMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MsgMapEntry* e = map->entries; e->kind != MapKind::End; ++e) {
            switch (kind) {
            case MapKind::Message:
                if (e->kind == MapKind::Message && e->message == message) return e;
                break;
            case MapKind::Command:
            case MapKind::CommandRange:
                if ((e->kind == MapKind::Command || e->kind == MapKind::CommandRange) && e->code == code &&
                    id >= e->idFirst && id <= e->idLast)
                    return e;
                break;
            case MapKind::Notify:
            case MapKind::NotifyRange:
                if ((e->kind == MapKind::Notify || e->kind == MapKind::NotifyRange) && e->code == code &&
                    id >= e->idFirst && id <= e->idLast)
                    return e;
                break;
            case MapKind::End:
            case MapKind::Checked:
                break;
            }
        }
        if (map->base == nullptr) break;
    }
    return nullptr;
}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    UINT code = HIWORD(wp);
    // Accelerators arrive with notification code 1 and lParam 0; treating them as code 0 lets menu
    // entries catch them. Control notifications carry the control's handle in lParam and stay
    // unchanged.
    if (lp == 0 && code == 1) code = 0;  // an accelerator is routed like a menu command
    const MsgMapEntry* e = FindEntry(MapKind::Command, 0, code, id);
    if (!e) return FALSE;
    // The entry's return value is dropped; WM_COMMAND replies 0.
    e->call(this, id, wp, lp);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    // A NULL header means the message is left to the default procedure.
    if (!hdr) return FALSE;
    const MsgMapEntry* e = FindEntry(MapKind::Notify, 0, (UINT)hdr->code, (UINT)hdr->idFrom);
    if (!e) return FALSE;
    *result = e->call(this, (UINT)hdr->idFrom, 0, lp);
    return TRUE;
}

namespace {
// A device context handed to a handler for the duration of one message.
struct BorrowedDC : CDC {
    // The DC belongs to the system for this message; detaching in the destructor leaves it to its
    // owner.
    explicit BorrowedDC(HDC dc) { Attach(dc); }
    ~BorrowedDC() override { Detach(); }
};
}  // namespace

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // A map entry takes the message before the virtual handler for it.
    if (const MsgMapEntry* e = FindEntry(MapKind::Message, msg, 0, 0)) {
        *result = e->call(this, 0, wp, lp);
        return TRUE;
    }
    CurrentMsg none{msg, wp, lp, 0, false};
    // Called outside Route, the local frame makes void handlers reply 0.
    CurrentMsg& frame = m_pCurrentMsg ? *m_pCurrentMsg : none;
    // Signed 16-bit halves keep negative coordinates: a low word of 0xFFF6 gives x = -10.
    const CPoint pt((short)LOWORD(lp), (short)HIWORD(lp));
    switch (msg) {
    case WM_COMMAND:
        if (!OnCommand(wp, lp)) return FALSE;
        *result = 0;
        return TRUE;
    case WM_NOTIFY: {
        LRESULT r = 0;
        if (!OnNotify(wp, lp, &r)) return FALSE;
        *result = r;
        return TRUE;
    }
    // OnNcCreate returning FALSE or OnCreate returning -1 ends the creation.
    case WM_NCCREATE: *result = OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(lp)); return TRUE;
    case WM_CREATE: *result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp)); return TRUE;
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_CLOSE: OnClose(); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND: {
        BorrowedDC dc((HDC)wp);
        *result = OnEraseBkgnd(&dc);
        return TRUE;
    }
    case WM_SIZE: OnSize((UINT)wp, (short)LOWORD(lp), (short)HIWORD(lp)); break;
    case WM_MOVE: OnMove((short)LOWORD(lp), (short)HIWORD(lp)); break;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp)); break;
    case WM_TIMER: OnTimer((UINT_PTR)wp); break;
    case WM_SHOWWINDOW: OnShowWindow((BOOL)wp, (UINT)lp); break;
    case WM_SYSCOMMAND: OnSysCommand((UINT)wp, lp); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        BorrowedDC dc((HDC)wp);
        *result = (LRESULT)OnCtlColor(&dc, FromHandle((HWND)lp), msg - WM_CTLCOLORMSGBOX);
        return TRUE;
    }
    case WM_LBUTTONDOWN: OnLButtonDown((UINT)wp, pt); break;
    case WM_LBUTTONUP: OnLButtonUp((UINT)wp, pt); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk((UINT)wp, pt); break;
    case WM_RBUTTONDOWN: OnRButtonDown((UINT)wp, pt); break;
    case WM_RBUTTONUP: OnRButtonUp((UINT)wp, pt); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk((UINT)wp, pt); break;
    case WM_MBUTTONDOWN: OnMButtonDown((UINT)wp, pt); break;
    case WM_MBUTTONUP: OnMButtonUp((UINT)wp, pt); break;
    case WM_MBUTTONDBLCLK: OnMButtonDblClk((UINT)wp, pt); break;
    case WM_MOUSEMOVE: OnMouseMove((UINT)wp, pt); break;
    case WM_MOUSELEAVE: OnMouseLeave(); break;
    case WM_MOUSEWHEEL:
        *result = OnMouseWheel(GET_KEYSTATE_WPARAM(wp), GET_WHEEL_DELTA_WPARAM(wp), pt);
        return TRUE;
    case WM_SETCURSOR: *result = OnSetCursor(FromHandle((HWND)wp), LOWORD(lp), HIWORD(lp)); return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // lParam is the scroll bar control's handle, or 0 for the window's own bars; the cast
        // checks nothing.
        auto* bar = lp ? static_cast<CScrollBar*>(FromHandle((HWND)lp)) : nullptr;
        if (msg == WM_HSCROLL)
            OnHScroll(LOWORD(wp), HIWORD(wp), bar);
        else
            OnVScroll(LOWORD(wp), HIWORD(wp), bar);
        break;
    }
    case WM_KEYDOWN: OnKeyDown((UINT)wp, LOWORD(lp), HIWORD(lp)); break;
    case WM_KEYUP: OnKeyUp((UINT)wp, LOWORD(lp), HIWORD(lp)); break;
    case WM_CHAR: OnChar((UINT)wp, LOWORD(lp), HIWORD(lp)); break;
    case WM_GETDLGCODE: *result = OnGetDlgCode(); return TRUE;
    case WM_SETFOCUS: OnSetFocus(FromHandle((HWND)wp)); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle((HWND)wp)); break;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle((HWND)wp), pt); break;
    case WM_DROPFILES: OnDropFiles((HDROP)wp); break;
    case WM_QUERYDRAGICON: *result = (LRESULT)OnQueryDragIcon(); return TRUE;
    case WM_DRAWITEM:
        OnDrawItem((int)wp, reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        *result = frame.defaultCalled ? frame.result : TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        OnMeasureItem((int)wp, reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
        *result = frame.defaultCalled ? frame.result : TRUE;
        return TRUE;
    default: return FALSE;
    }
    *result = frame.result;
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Climbs from the target through its parents while the style says WS_CHILD, so the top-level
// window gets the last turn. Unbound windows are skipped, but their parents are still visited.
BOOL CWnd::WalkPreTranslateTree(MSG* msg) {
    for (HWND h = msg->hwnd; h;) {
        if (CWnd* w = FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
        h = ::GetParent(h);
    }
    return FALSE;
}

// Default handlers: the message goes on to the previous procedure.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return (BOOL)Default(); }
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {
    // The main window's end ends the program's message loop.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        // Quit is posted only while Run pumps messages; otherwise the pointer is just cleared.
        if (app->m_bInRun) ::PostQuitMessage(0);
        app->m_pMainWnd = nullptr;
    }
    Default();
}
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return (HCURSOR)Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }

// ---------------------------------------------------------------------------------------------
// Operations

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    // A missing item or an empty text gives an empty string and 0.
    int n = item ? ::GetWindowTextLengthW(item) : 0;
    if (n <= 0) {
        text.Empty();
        return 0;
    }
    // n + 1 leaves room for the terminator, e.g. length 5 needs a buffer of 6. ReleaseBuffer takes
    // the count actually copied, since the text may change between the two calls.
    n = ::GetWindowTextW(item, text.GetBufferSetLength(n + 1), n + 1);
    text.ReleaseBuffer(n);
    return n;
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
    // Returns the first checked id of the inclusive range, or 0 when none is checked.
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
    return 0;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    // m_bFailed is read after the exchange; what sets it lies in the exchange code.
    return !dx.m_bFailed;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// A RECT is two POINTs in a row, so both corners are mapped in one call.
void CWnd::ClientToScreen(LPRECT rect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2); }

void CWnd::ScreenToClient(LPRECT rect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2); }

void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT self{}, area{};
    ::GetWindowRect(m_hWnd, &self);
    HWND over = alternateOwner ? alternateOwner->m_hWnd
                               : (GetStyle() & WS_CHILD ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
    if (over && ::IsWindowVisible(over) && !::IsIconic(over)) {
        ::GetWindowRect(over, &area);
    } else {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &mi);
        area = mi.rcWork;
    }
    int w = self.right - self.left, h = self.bottom - self.top;
    // Example: a work area from 0 to 1920 and a width of 400 give x = (0 + 1920 - 400) / 2 = 760.
    POINT p{(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
    // The area is in screen coordinates, while a child is placed in its parent's client
    // coordinates.
    if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &p);
    ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD style = GetStyle();
    DWORD next = (style & ~remove) | add;
    // An unchanged style writes nothing and skips SetWindowPos.
    if (next == style) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (LONG_PTR)next);
    // swpFlags such as SWP_FRAMECHANGED make the system apply the new frame; position, size and z
    // order stay as they are.
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD style = GetExStyle();
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, (LONG_PTR)next);
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

// The returned object must go back through ReleaseDC, which releases the DC and deletes the
// object.
CDC* CWnd::GetDC() {
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return nullptr;
    auto* wrapper = new CDC;
    wrapper->Attach(dc);
    return wrapper;
}

CDC* CWnd::GetWindowDC() {
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc) return nullptr;
    auto* wrapper = new CDC;
    wrapper->Attach(dc);
    return wrapper;
}

int CWnd::ReleaseDC(CDC* dc) {
    if (!dc) return 0;
    int r = ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return r;
}

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    if (n <= 0) {
        text.Empty();
        return;
    }
    n = ::GetWindowTextW(m_hWnd, text.GetBufferSetLength(n + 1), n + 1);
    text.ReleaseBuffer(n);
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    ::SendMessageW(m_hWnd, WM_SETFONT, (WPARAM)(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
    auto font = (HFONT)::SendMessageW(m_hWnd, WM_GETFONT, 0, 0);
    if (!font) return nullptr;
    // One wrapper per object, overwritten on each call.
    if (!m_pFontView) m_pFontView = new CFont;
    m_pFontView->m_hObject = font;  // named only: the window's font is not ours to delete
    return m_pFontView;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    if (!menu) return nullptr;
    if (!m_pSysMenuView) m_pSysMenuView = new CMenu;
    // Re-attached only when the handle changed. With revert TRUE the system returns NULL, so the
    // call yields NULL and the old view stays.
    if (m_pSysMenuView->m_hMenu != menu) {
        m_pSysMenuView->Detach();
        m_pSysMenuView->Attach(menu);
    }
    return m_pSysMenuView;
}

namespace {

bool LeaveTracked(HWND hwnd) {
    // TME_QUERY fills in the tracking now in force; the result is true only when a leave is
    // pending for this window.
    TRACKMOUSEEVENT asked{sizeof asked, TME_QUERY, nullptr, 0};
    return ::TrackMouseEvent(&asked) && asked.hwndTrack == hwnd && (asked.dwFlags & TME_LEAVE);
}

}  // namespace

void AfxTrackMouseLeave(HWND hwnd) {
    if (LeaveTracked(hwnd)) return;
    TRACKMOUSEEVENT request{sizeof request, TME_LEAVE, hwnd, 0};
    ::TrackMouseEvent(&request);
    // A mouse move handled after the cursor had left (the window moved away, a busy thread): the
    // system tracks nothing then. Windows posts the leave at once; Wine does not, so it is posted here.
    if (!LeaveTracked(hwnd)) ::PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
}

void CWnd::TrackMouseLeave() { AfxTrackMouseLeave(m_hWnd); }

int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    // Falls back to the application name, or an empty caption when there is no application or
    // name.
    if (!caption) caption = AfxGetApp() && AfxGetApp()->m_pszAppName ? AfxGetApp()->m_pszAppName : L"";
    return AfxShowMessageBox(m_hWnd, text, caption, type);
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
    info->cbSize = sizeof(*info);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollLimit(int bar) const {
    SCROLLINFO si{};
    if (!GetScrollInfo(bar, &si, SIF_RANGE | SIF_PAGE)) return 0;
    // The largest position is nMax - (nPage - 1): a range of 0 to 99 with a page of 10 gives 90;
    // with no page it is nMax.
    int page = si.nPage > 0 ? (int)si.nPage - 1 : 0;
    return si.nMax - page;
}
