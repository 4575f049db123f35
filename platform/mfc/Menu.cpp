/*
 * Wraps an HMENU with an ownership flag. Menus created or loaded through Own are destroyed with
 * the wrapper, while attached ones are only forgotten. Sub-menu wrappers are cached in m_subMenus,
 * so repeated GetSubMenu calls return the same pointer; the cache is emptied whenever the handle
 * is destroyed, replaced or detached.
 */
#include "Menu.h"
#include "WinApp.h"
#include "Wnd.h"

BOOL CMenu::Own(HMENU menu) {
    DestroyMenu();
    m_hMenu = menu;
    m_owned = menu != nullptr;
    return m_owned;
}

BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEW(id)); }

BOOL CMenu::LoadMenu(const wchar_t* name) { return Own(::LoadMenuW(AfxGetResourceHandle(), name)); }

BOOL CMenu::DestroyMenu() {
    m_subMenus.clear();
    if (!m_hMenu) return FALSE;
    BOOL ok = m_owned ? ::DestroyMenu(m_hMenu) : TRUE;
    m_hMenu = nullptr;
    m_owned = false;
    return ok;
}

BOOL CMenu::Attach(HMENU menu) {
    DestroyMenu();
    m_hMenu = menu;
    return menu != nullptr;
}

HMENU CMenu::Detach() {
    m_subMenus.clear();
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    return h;
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
    // Asks for the length first with a null buffer, then reads with n + 1 so the terminator fits.
    // A missing or empty item empties text and returns 0.
    int n = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    if (n <= 0) {
        text.Empty();
        return 0;
    }
    n = ::GetMenuStringW(m_hMenu, id, text.GetBufferSetLength(n + 1), n + 1, flags);
    text.ReleaseBuffer(n);
    return n;
}

CMenu* CMenu::GetSubMenu(int position) const {
    HMENU sub = ::GetSubMenu(m_hMenu, position);
    if (!sub) return nullptr;
    for (auto& m : m_subMenus)
        if (m->m_hMenu == sub) return m.get();
    auto wrapper = std::make_unique<CMenu>();
    wrapper->Attach(sub);
    m_subMenus.push_back(std::move(wrapper));
    return m_subMenus.back().get();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}
