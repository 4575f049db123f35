// Tables that route commands, control notifications and private window messages to member
// functions. A window class lists its entries once:
//
//   class CMyDlg : public CDialog {
//       ...
//       void OnRefresh();                          // ON_BN_CLICKED, ON_EN_CHANGE, ON_CBN_SELCHANGE, ...
//       void OnPick(UINT id);                      // ON_COMMAND_RANGE, ON_CONTROL_RANGE
//       void OnItemChanged(NMHDR* n, LRESULT* r);  // ON_NOTIFY
//       LRESULT OnZoomChanged(WPARAM, LPARAM);     // ON_MESSAGE
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_BN_CLICKED(1089, &CMyDlg::OnRefresh)
//       ON_MESSAGE(WM_APP + 1, &CMyDlg::OnZoomChanged)
//       ON_NOTIFY(LVN_ITEMCHANGED, 3011, &CMyDlg::OnItemChanged)
//   END_MESSAGE_MAP()
//
// Standard window messages (paint, size, timer, mouse, ...) reach the virtual On... handlers of
// CWnd: a class overrides them (with `override`). Listing ON_WM_TIMER() and the like in the map
// is optional; it only checks at compile time that the class's handler has CWnd's signature.
// Entries of a class come before those of its base class.
#pragma once
#include <windows.h>
#include <type_traits>

class CWnd;

namespace dv::mfc {

enum class MapKind : unsigned char { End, Message, Command, CommandRange, Notify, NotifyRange, Checked };

struct MsgMapEntry {
    MapKind kind;
    UINT message;  // the window message (Message entries)
    UINT code;     // notification code (Command*, Notify*)
    UINT idFirst;
    UINT idLast;
    // Calls the member function; returns the message result.
    LRESULT (*call)(CWnd* self, UINT id, WPARAM wp, LPARAM lp);
};

struct MsgMap {
    const MsgMap* (*base)();
    const MsgMapEntry* entries;
};

template <class T>
struct MemberSignature;
template <class C, class R, class... A>
struct MemberSignature<R (C::*)(A...)> {
    using type = R(A...);
};

// An ON_WM_... entry: routes nothing, only compares the handler's signature with CWnd's.
template <class Handler, class Virtual>
constexpr MapKind CheckHandler() {
    static_assert(std::is_same_v<typename MemberSignature<Handler>::type, typename MemberSignature<Virtual>::type>,
                  "the handler's signature differs from CWnd's virtual handler: it would never be called");
    return MapKind::Checked;
}

template <class C, auto Fn>
LRESULT CallVoid(CWnd* w, UINT, WPARAM, LPARAM) {
    (static_cast<C*>(w)->*Fn)();
    return 0;
}

template <class C, auto Fn>
LRESULT CallWithId(CWnd* w, UINT id, WPARAM, LPARAM) {
    (static_cast<C*>(w)->*Fn)(id);
    return 0;
}

template <class C, auto Fn>
LRESULT CallNotify(CWnd* w, UINT, WPARAM, LPARAM lp) {
    LRESULT result = 0;
    (static_cast<C*>(w)->*Fn)(reinterpret_cast<NMHDR*>(lp), &result);
    return result;
}

template <class C, auto Fn>
LRESULT CallNotifyWithId(CWnd* w, UINT id, WPARAM, LPARAM lp) {
    LRESULT result = 0;
    (static_cast<C*>(w)->*Fn)(id, reinterpret_cast<NMHDR*>(lp), &result);
    return result;
}

template <class C, auto Fn>
LRESULT CallMessage(CWnd* w, UINT, WPARAM wp, LPARAM lp) {
    return (static_cast<C*>(w)->*Fn)(wp, lp);
}

}  // namespace dv::mfc

#define DECLARE_MESSAGE_MAP()                             \
public:                                                   \
    static const ::dv::mfc::MsgMap* GetThisMessageMap();  \
                                                          \
protected:                                                \
    const ::dv::mfc::MsgMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                 \
    const ::dv::mfc::MsgMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::dv::mfc::MsgMap* theClass::GetThisMessageMap() {                                  \
        typedef theClass ThisClass;                                                           \
        typedef baseClass TheBaseClass;                                                       \
        static const ::dv::mfc::MsgMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                               \
    {::dv::mfc::MapKind::End, 0, 0, 0, 0, nullptr}                                      \
    }                                                                                   \
    ;                                                                                   \
    static const ::dv::mfc::MsgMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                        \
    }

// Any window message to LRESULT fn(WPARAM, LPARAM); the handler's result is the message result.
#define ON_MESSAGE(msg, fn) \
    {::dv::mfc::MapKind::Message, (UINT)(msg), 0, 0, 0, &::dv::mfc::CallMessage<ThisClass, fn>},
// WM_COMMAND with a notification code from control `id` to void fn().
#define ON_CONTROL(code, id, fn) \
    {::dv::mfc::MapKind::Command, 0, (UINT)(code), (UINT)(id), (UINT)(id), &::dv::mfc::CallVoid<ThisClass, fn>},
// The same for ids first..last, to void fn(UINT id).
#define ON_CONTROL_RANGE(code, first, last, fn)                                          \
    {::dv::mfc::MapKind::CommandRange, 0, (UINT)(code), (UINT)(first), (UINT)(last), \
     &::dv::mfc::CallWithId<ThisClass, fn>},
// Menu commands, accelerators and button clicks (notification code 0).
#define ON_COMMAND(id, fn) ON_CONTROL(0, id, fn)
#define ON_COMMAND_RANGE(first, last, fn) ON_CONTROL_RANGE(0, first, last, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// WM_NOTIFY with `code` from control `id` to void fn(NMHDR*, LRESULT*); *result is the reply.
#define ON_NOTIFY(code, id, fn) \
    {::dv::mfc::MapKind::Notify, 0, (UINT)(code), (UINT)(id), (UINT)(id), &::dv::mfc::CallNotify<ThisClass, fn>},
#define ON_NOTIFY_RANGE(code, first, last, fn)                                          \
    {::dv::mfc::MapKind::NotifyRange, 0, (UINT)(code), (UINT)(first), (UINT)(last), \
     &::dv::mfc::CallNotifyWithId<ThisClass, fn>},

// Optional checks of standard-message handlers (see above).
#define DV_CHECKED_HANDLER(name)                                                                     \
    {::dv::mfc::CheckHandler<decltype(&ThisClass::name), decltype(&CWnd::name)>(), 0, 0, 0, 0, nullptr},
#define ON_WM_NCCREATE() DV_CHECKED_HANDLER(OnNcCreate)
#define ON_WM_CREATE() DV_CHECKED_HANDLER(OnCreate)
#define ON_WM_DESTROY() DV_CHECKED_HANDLER(OnDestroy)
#define ON_WM_NCDESTROY() DV_CHECKED_HANDLER(OnNcDestroy)
#define ON_WM_CLOSE() DV_CHECKED_HANDLER(OnClose)
#define ON_WM_PAINT() DV_CHECKED_HANDLER(OnPaint)
#define ON_WM_ERASEBKGND() DV_CHECKED_HANDLER(OnEraseBkgnd)
#define ON_WM_SIZE() DV_CHECKED_HANDLER(OnSize)
#define ON_WM_MOVE() DV_CHECKED_HANDLER(OnMove)
#define ON_WM_GETMINMAXINFO() DV_CHECKED_HANDLER(OnGetMinMaxInfo)
#define ON_WM_TIMER() DV_CHECKED_HANDLER(OnTimer)
#define ON_WM_SHOWWINDOW() DV_CHECKED_HANDLER(OnShowWindow)
#define ON_WM_SYSCOMMAND() DV_CHECKED_HANDLER(OnSysCommand)
#define ON_WM_CTLCOLOR() DV_CHECKED_HANDLER(OnCtlColor)
#define ON_WM_LBUTTONDOWN() DV_CHECKED_HANDLER(OnLButtonDown)
#define ON_WM_LBUTTONUP() DV_CHECKED_HANDLER(OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() DV_CHECKED_HANDLER(OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() DV_CHECKED_HANDLER(OnRButtonDown)
#define ON_WM_RBUTTONUP() DV_CHECKED_HANDLER(OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() DV_CHECKED_HANDLER(OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() DV_CHECKED_HANDLER(OnMButtonDown)
#define ON_WM_MBUTTONUP() DV_CHECKED_HANDLER(OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() DV_CHECKED_HANDLER(OnMButtonDblClk)
#define ON_WM_MOUSEMOVE() DV_CHECKED_HANDLER(OnMouseMove)
#define ON_WM_MOUSEWHEEL() DV_CHECKED_HANDLER(OnMouseWheel)
#define ON_WM_SETCURSOR() DV_CHECKED_HANDLER(OnSetCursor)
#define ON_WM_HSCROLL() DV_CHECKED_HANDLER(OnHScroll)
#define ON_WM_VSCROLL() DV_CHECKED_HANDLER(OnVScroll)
#define ON_WM_KEYDOWN() DV_CHECKED_HANDLER(OnKeyDown)
#define ON_WM_KEYUP() DV_CHECKED_HANDLER(OnKeyUp)
#define ON_WM_CHAR() DV_CHECKED_HANDLER(OnChar)
#define ON_WM_GETDLGCODE() DV_CHECKED_HANDLER(OnGetDlgCode)
#define ON_WM_SETFOCUS() DV_CHECKED_HANDLER(OnSetFocus)
#define ON_WM_KILLFOCUS() DV_CHECKED_HANDLER(OnKillFocus)
#define ON_WM_CONTEXTMENU() DV_CHECKED_HANDLER(OnContextMenu)
#define ON_WM_DROPFILES() DV_CHECKED_HANDLER(OnDropFiles)
#define ON_WM_QUERYDRAGICON() DV_CHECKED_HANDLER(OnQueryDragIcon)
#define ON_WM_DRAWITEM() DV_CHECKED_HANDLER(OnDrawItem)
#define ON_WM_MEASUREITEM() DV_CHECKED_HANDLER(OnMeasureItem)
