// Drawing: GDI objects that own their handle, and device contexts.
#pragma once
#include <windows.h>
#include <memory>
#include <vector>
#include "Geometry.h"
#include "MfcString.h"

// Only pointers to these types are used here, so forward declarations suffice.
class CWnd;
class CDC;

// A GDI object handle; deleted with the object when the object created or attached it.
class CGdiObject {
public:
    CGdiObject() = default;
    // Virtual, so a derived wrapper's destructor runs first and can clear m_hObject before
    // DeleteObject sees it, as CDC's borrowed wrappers do.
    virtual ~CGdiObject() { DeleteObject(); }
    // Copying is deleted because two wrappers of one handle would each delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Public so CDC can fill in borrowed wrappers directly; writing it bypasses Attach and deletes
    // nothing.
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    // Copies up to size bytes of the object's description into out and returns the bytes written,
    // 0 on failure.
    int GetObject(int size, void* out) const { return ::GetObjectW(m_hObject, size, out); }
    // Goes through Attach, so any handle held before is deleted first.
    BOOL CreateStockObject(int index);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The constructor drops CreatePen's result; check m_hObject to learn whether the pen was made.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }
    operator HPEN() const { return (HPEN)m_hObject; }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit: a COLORREF never converts to a CBrush implicitly.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
    BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* lf) { return Attach(::CreateFontIndirectW(lf)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const wchar_t* faceName);
    // Size in tenths of a point on the screen (or on `dc`).
    BOOL CreatePointFont(int pointSize10, const wchar_t* faceName, HDC dc = nullptr);
    // Returns the bytes copied into lf, or 0 when the handle is null or not a font.
    int GetLogFont(LOGFONTW* lf) const { return ::GetObjectW(m_hObject, sizeof(*lf), lf); }
    operator HFONT() const { return (HFONT)m_hObject; }
};

class CBitmap : public CGdiObject {
public:
    // From the current resource module.
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(const wchar_t* name);
    // A null bits leaves the new bitmap's pixels undefined.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bm) const { return ::GetObjectW(m_hObject, sizeof(*bm), bm); }
    CSize GetBitmapDimension() const;
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
};

class CRgn : public CGdiObject {
public:
    // The right and bottom edges lie outside the region.
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT rc) { return Attach(::CreateRectRgnIndirect(rc)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    operator HRGN() const { return (HRGN)m_hObject; }
};

// A device context. SelectObject returns the previously selected object as a wrapper that this
// device context keeps (never deleting its handle), so the usual "select, draw, select back" works.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    // Copying is deleted because an owned HDC and the remembered wrappers belong to one object.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Public, so code may read or set the handle directly; setting it does not change m_owned.
    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // Stores dc without taking ownership and without releasing any DC held before.
    BOOL Attach(HDC dc);
    // Also clears ownership, so the caller becomes responsible for a DC this object created.
    HDC Detach();
    // A memory device context compatible with `dc` (NULL: the screen), deleted with the object.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    // Each overload returns the object selected before, wrapped and kept by this DC, or nullptr
    // when the selection failed. Pass it back to SelectObject to restore the DC.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    // Returns the previous handle unwrapped and adds nothing to m_oldObjects.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    CGdiObject* SelectStockObject(int index);
    // SaveDC returns a level for RestoreDC, which restores every selection at once instead of
    // selecting each old object back.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Each setter returns the previous value, so callers can put it back after drawing.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    UINT SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    CPoint SetBrushOrg(int x, int y);

    // Returns the previous current position.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
    BOOL Polyline(const POINT* pts, int count) { return ::Polyline(m_hDC, pts, count); }
    BOOL Polygon(const POINT* pts, int count) { return ::Polygon(m_hDC, pts, count); }
    // Rectangle and Ellipse fill with the selected brush and outline with the selected pen.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT rc) { return ::Rectangle(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT rc) { return ::Ellipse(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
        return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2);
    }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    void FillRect(LPCRECT rc, CBrush* brush) { ::FillRect(m_hDC, rc, brush ? (HBRUSH)brush->m_hObject : nullptr); }
    void FillSolidRect(LPCRECT rc, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FrameRect(LPCRECT rc, CBrush* brush) { ::FrameRect(m_hDC, rc, brush ? (HBRUSH)brush->m_hObject : nullptr); }
    void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
    BOOL DrawFocusRect(LPCRECT rc) { return ::DrawFocusRect(m_hDC, rc); }
    BOOL PatBlt(int x, int y, int cx, int cy, DWORD rop) { return ::PatBlt(m_hDC, x, y, cx, cy, rop); }
    // A null src passes a null source HDC, which suits only raster operations that use no source.
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, scx, scy, rop);
    }
    // TransparentBlt, AlphaBlend and GradientFill come from Msimg32, so the program must link it.
    // Here transparent is the source colour drawn as see-through.
    BOOL TransparentBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, UINT transparent) {
        return ::TransparentBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, scx, scy, transparent);
    }
    BOOL AlphaBlend(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, BLENDFUNCTION blend) {
        return ::AlphaBlend(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, scx, scy, blend);
    }
    // mode chooses rectangles or triangles, which decides whether mesh holds GRADIENT_RECT or
    // GRADIENT_TRIANGLE entries; meshCount counts those entries.
    BOOL GradientFill(TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount, DWORD mode) {
        return ::GradientFill(m_hDC, vertices, count, mesh, meshCount, mode);
    }
    // usage says whether info's colour table holds RGB values or palette indices.
    int StretchDIBits(int x, int y, int cx, int cy, int sx, int sy, int scx, int scy, const void* bits,
                      const BITMAPINFO* info, UINT usage, DWORD rop) {
        return ::StretchDIBits(m_hDC, x, y, cx, cy, sx, sy, scx, scy, bits, info, usage, rop);
    }
    // Copies pixels one to one without stretching; startScan and scanLines name which scan lines
    // bits supplies.
    int SetDIBitsToDevice(int x, int y, DWORD cx, DWORD cy, int sx, int sy, UINT startScan, UINT scanLines,
                          const void* bits, const BITMAPINFO* info, UINT usage) {
        return ::SetDIBitsToDevice(m_hDC, x, y, cx, cy, sx, sy, startScan, scanLines, bits, info, usage);
    }

    // count -1 means text is null-terminated; DT_CALCRECT in format measures into rc instead of
    // drawing.
    int DrawText(const wchar_t* text, int count, LPRECT rc, UINT format) {
        return ::DrawTextW(m_hDC, text, count, rc, format);
    }
    // Passes GetLength, so the length comes from the string object rather than a terminator.
    int DrawText(const CString& text, LPRECT rc, UINT format) {
        return ::DrawTextW(m_hDC, text, text.GetLength(), rc, format);
    }
    // count must be the character count; the CString overload supplies it.
    BOOL TextOut(int x, int y, const wchar_t* text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
    // A count below zero measures up to the terminator.
    CSize GetTextExtent(const wchar_t* text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRICW tm) const { return ::GetTextMetricsW(m_hDC, tm); }

    // Both clip calls narrow the current clip region and return its new complexity or ERROR.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(LPCRECT rc) { return ::IntersectClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    int ExcludeClipRect(LPCRECT rc) { return ::ExcludeClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    // A null rgn removes the clip region. Otherwise the DC keeps its own copy, so rgn may be
    // destroyed afterwards.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? (HRGN)rgn->m_hObject : nullptr); }
    // Gives the smallest rectangle around the visible clip area, in logical units.
    int GetClipBox(LPRECT rc) const { return ::GetClipBox(m_hDC, rc); }

protected:
    // Wraps a previously selected handle in a non-deleting wrapper of type T and stores it;
    // returns nullptr for a null handle.
    template <class T>
    T* Remember(HGDIOBJ old);
    // Owns every wrapper Remember made; they are freed only when the vector is cleared or
    // destroyed.
    std::vector<std::unique_ptr<CGdiObject>> m_oldObjects;
    bool m_owned = false;  // DeleteDC at destruction (CreateCompatibleDC)
};

// The device context of a paint handler (BeginPaint .. EndPaint).
class CPaintDC : public CDC {
public:
    // Dereferences wnd and calls BeginPaint, so it belongs in a WM_PAINT handler of a real window.
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // Filled by BeginPaint, including the area to repaint in rcPaint, and handed back to EndPaint.
    PAINTSTRUCT m_ps{};

private:
    // The window BeginPaint ran on, needed again by EndPaint.
    HWND m_hWnd;
};

// The client area's device context (GetDC .. ReleaseDC).
class CClientDC : public CDC {
public:
    // A null wnd takes the screen's DC.
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    // Kept so ReleaseDC is paired with the window that GetDC used.
    HWND m_hWnd;
};

// The whole window's device context, caption and frame included.
class CWindowDC : public CDC {
public:
    // A null wnd takes the DC of the whole screen.
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

private:
    // Kept so ReleaseDC is paired with the window that GetWindowDC used.
    HWND m_hWnd;
};
