// The six pages of the measurement settings dialog. Each page binds its controls to settings of
// the application object: colour swatches (colour dialog), font swatches with their "変更" button
// (font dialog), number edits with up-downs clamped into their range, check boxes and pen-style
// lists. Every change is written at once; edits, boxes and lists do nothing until the page's
// initialisation has ended.
#pragma once
#include <windows.h>

#include <vector>

#include "mfc/Mfc.h"

struct SCALEPARAM;

// A colour setting, held by some settings as COLORREF and by others as int.
struct ColourSlot {
    COLORREF* ref = nullptr;
    int* num = nullptr;
    COLORREF Get() const { return ref ? *ref : num ? static_cast<COLORREF>(*num) : 0; }
    void Set(COLORREF c) const {
        if (ref) *ref = c;
        if (num) *num = static_cast<int>(c);
    }
};

// What a page's controls write, taken afresh for every message (the Scale page's entry can change).
struct PageBindings {
    struct Swatch {
        int frame;
        ColourSlot colour;
    };
    struct Font {
        int frame, button;
        LOGFONTW* font;
        ColourSlot colour;
    };
    struct Number {
        int edit, spin, minimum, maximum;
        int* value;
    };
    struct Box {
        int id;
        int* value;
        bool beforeInit;  // also written while the page is being initialised
    };
    struct List {
        int id;
        int* value;
    };
    std::vector<Swatch> swatches;
    std::vector<Font> fonts;
    std::vector<Number> numbers;
    std::vector<Box> boxes;
    std::vector<List> lists;
};

class CMeasureSetPage : public CDialog {
public:
    explicit CMeasureSetPage(UINT templateId) : CDialog(templateId) {}

    int m_bInit = 0;

protected:
    virtual void Bind(PageBindings& b) = 0;
    // Lists the page fills itself (pen styles, marks) before the bound controls are set.
    virtual void FillLists() {}
    // Commands of the page's own controls; true when handled.
    virtual bool OnPageCommand(int, UINT) { return false; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnPaint() override;
    // Enter and Escape close the dialog the page belongs to.
    void OnOK() override;
    void OnCancel() override;

    // The bound controls from the settings.
    void ShowSettings(const PageBindings& b);

private:
    void OnNumberEdit(const PageBindings::Number& n);
    void PickColour(const ColourSlot& colour);
    void PickFont(const PageBindings::Font& f);
};

class CTabResultDlg : public CMeasureSetPage {
public:
    enum { IDD = 6129 };
    CTabResultDlg() : CMeasureSetPage(IDD) {}

protected:
    void Bind(PageBindings& b) override;
};

// The page's box 6014 "画像に保存する" has no setting behind it: it stays unchecked and does nothing.
class CTabCrosslineDlg : public CMeasureSetPage {
public:
    enum { IDD = 6130 };
    CTabCrosslineDlg() : CMeasureSetPage(IDD) {}

protected:
    void Bind(PageBindings& b) override;
};

class CTabGridDlg : public CMeasureSetPage {
public:
    enum { IDD = 6131 };
    CTabGridDlg() : CMeasureSetPage(IDD) {}

protected:
    void Bind(PageBindings& b) override;
};

// The scale bar of one calibration entry E; choosing another entry also makes it the current one.
// E is kept by id, so an entry deleted meanwhile in the calibration dialog is simply gone.
class CTabScaleDlg : public CMeasureSetPage {
public:
    enum { IDD = 6132 };
    CTabScaleDlg() : CMeasureSetPage(IDD) {}

    // The page's entry E; null without one.
    SCALEPARAM* Entry() const;
    void OnSelectEntry();

protected:
    void Bind(PageBindings& b) override;
    void FillLists() override;
    bool OnPageCommand(int id, UINT code) override;

private:
    int m_nEntryId = 0;
    bool m_bEntry = false;
};

class CTabCircleDlg : public CMeasureSetPage {
public:
    enum { IDD = 6133 };
    CTabCircleDlg() : CMeasureSetPage(IDD) {}

protected:
    void Bind(PageBindings& b) override;
    void FillLists() override;
};

class CTabCounterDlg : public CMeasureSetPage {
public:
    enum { IDD = 6134 };
    CTabCounterDlg() : CMeasureSetPage(IDD) {}

protected:
    void Bind(PageBindings& b) override;
    void FillLists() override;
};
