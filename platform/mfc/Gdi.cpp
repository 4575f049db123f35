/*
 * Implements the GDI wrappers. Pens, brushes, fonts, bitmaps and regions each hold one handle, and
 * Attach deletes any earlier handle before storing a new one. A device context holds an HDC that
 * it deletes only when CreateCompatibleDC made it. Each SelectObject returns the previously
 * selected handle as a non-deleting wrapper kept in the DC's m_oldObjects, so the pointer stays
 * valid until the DC is destroyed. The paint, client and window DCs get their HDC in the
 * constructor and give it back in the destructor, detaching it so the base destructor leaves it
 * alone.
 */
#include "Gdi.h"
#include "WinApp.h"
#include "Wnd.h"

// Deletes any handle held before storing h, so the object holds at most one handle. The result
// only says whether h is non-null; a failed create leaves the object empty.
BOOL CGdiObject::Attach(HGDIOBJ h) {
    DeleteObject();
    m_hObject = h;
    return h != nullptr;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);  // stock objects ignore deletion
    // The handle is cleared even when deletion fails, so a second call returns FALSE.
    m_hObject = nullptr;
    return ok;
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const wchar_t* faceName) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize10, const wchar_t* faceName, HDC dc) {
    HDC screen = dc ? dc : ::GetDC(nullptr);
    if (!screen) return FALSE;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName) lstrcpynW(lf.lfFaceName, faceName, LF_FACESIZE);
    // Tenths of a point to logical units of this device, as a character height.
    POINT pt{0, MulDiv(pointSize10, ::GetDeviceCaps(screen, LOGPIXELSY), 720)};
    POINT origin{0, 0};
    ::DPtoLP(screen, &pt, 1);
    ::DPtoLP(screen, &origin, 1);
    // Example: 120 tenths at 96 dots per inch gives MulDiv(120, 96, 720) = 16. In MM_TEXT both
    // points map unchanged, so lfHeight is -16. Subtracting the converted origin removes the
    // mapping offset, abs covers modes whose y axis runs upward, and the minus sign asks for
    // character height.
    lf.lfHeight = -abs(pt.y - origin.y);
    // Only a screen DC fetched here is released; a dc passed by the caller is left alone.
    if (!dc) ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEW(id)); }

BOOL CBitmap::LoadBitmap(const wchar_t* name) { return Attach(::LoadBitmapW(AfxGetResourceHandle(), name)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CSize CBitmap::GetBitmapDimension() const {
    SIZE s{};
    ::GetBitmapDimensionEx((HBITMAP)m_hObject, &s);
    return CSize(s);
}

CDC::~CDC() {
    // Only a DC made by CreateCompatibleDC is deleted; attached DCs stay with whoever supplied
    // them.
    if (m_owned && m_hDC) ::DeleteDC(m_hDC);
}

BOOL CDC::Attach(HDC dc) {
    m_hDC = dc;
    return dc != nullptr;
}

HDC CDC::Detach() {
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_owned = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    // Ownership follows success, so a failed creation leaves nothing for the destructor to delete.
    m_owned = m_hDC != nullptr;
    return m_owned;
}

BOOL CDC::DeleteDC() {
    // Returns FALSE and keeps the handle when the DC was attached rather than created here.
    if (!m_hDC || !m_owned) return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_owned = false;
    return ok;
}

template <class T>
T* CDC::Remember(HGDIOBJ old) {
    if (!old) return nullptr;
    // The wrapper only names the handle: it must never delete an object someone else owns.
    struct Borrowed : T {
        // This runs before ~CGdiObject, so clearing the handle here makes the base destructor's
        // DeleteObject do nothing.
        ~Borrowed() override { this->m_hObject = nullptr; }
    };
    auto wrapper = std::make_unique<Borrowed>();
    wrapper->m_hObject = old;
    T* result = wrapper.get();
    // Each call adds one wrapper, even for a handle already remembered. All of them live until the
    // DC's vector is cleared or destroyed.
    m_oldObjects.push_back(std::move(wrapper));
    return result;
}

// A null pen passes NULL to ::SelectObject; when that returns NULL, Remember returns nullptr too.
CPen* CDC::SelectObject(CPen* pen) { return Remember<CPen>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)); }

CBrush* CDC::SelectObject(CBrush* brush) {
    return Remember<CBrush>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}

CFont* CDC::SelectObject(CFont* font) {
    return Remember<CFont>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return Remember<CBitmap>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr));
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    return Remember<CGdiObject>(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}

CGdiObject* CDC::SelectStockObject(int index) {
    return Remember<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPoint CDC::SetBrushOrg(int x, int y) {
    POINT old{};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

void CDC::FillSolidRect(LPCRECT rc, COLORREF c) {
    // ExtTextOutW with ETO_OPAQUE and no text paints rc in the background colour. The old colour
    // is put back so the caller's text state is unchanged.
    COLORREF old = ::SetBkColor(m_hDC, c);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, c);
}

// Example: rc (0,0,10,5) paints the top row x 0..8 and the left column y 0..3 in topLeft. It then
// paints the right column x 9, y 0..4 and the bottom row y 4, x 0..9 in bottomRight, so
// bottomRight owns the top-right and bottom-left corners.
void CDC::Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight) {
    int x = rc->left, y = rc->top, cx = rc->right - rc->left, cy = rc->bottom - rc->top;
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(const wchar_t* text, int count) const {
    SIZE s{};
    // A negative count means text is null-terminated; a null text is measured as an empty string.
    if (count < 0) count = text ? lstrlenW(text) : 0;
    ::GetTextExtentPoint32W(m_hDC, text ? text : L"", count, &s);
    return CSize(s);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
    // Borrowed wrappers are dropped before EndPaint; none of them deletes its handle.
    m_oldObjects.clear();
    ::EndPaint(m_hWnd, &m_ps);
    // Clearing m_hDC leaves the base destructor nothing to delete.
    Detach();
}

// A null wnd gives GetDC(nullptr), the screen's DC, which the destructor releases with the same
// null window.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
    m_oldObjects.clear();
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
    m_oldObjects.clear();
    ::ReleaseDC(m_hWnd, Detach());
}
