// The four tool pickers of the control panel: six owner-drawn 50 x 50 buttons drawn from a skin
// picture, each choosing which measurement or drawing item the next clicks on the picture create.
// The kind a picker chose is kept in the measurement workspace for the whole run.
#pragma once
#include "image/DibImage.h"
#include "measure/ToolPopupDlg.h"

class CMeasureWorkspace;

enum class PickerType { Length, Area, Angle, Drawing };

// What a picker button does.
enum class PickerAction { Kind, Grid, Sight, Reserved };

struct PickerButtonDef {
    UINT id;
    PickerAction action;
    int kind;        // the picker's kind index of a Kind button
    POINT tile;      // normal tile in the skin; the highlighted one lies 100 pixels further right
};

constexpr int kPickerButtons = 6;
constexpr int kPickerTile = 50;             // tile and button size at 96 dpi
constexpr int kPickerHighlightOffset = 100;

struct PickerDef {
    PickerType type;
    UINT templateId;
    int tolerance;  // of the popup life cycle
    PickerButtonDef buttons[kPickerButtons];
};

const PickerDef& PickerDefinition(PickerType type);
// The workspace field with the kind last picked by this picker.
int& LastPickedKind(CMeasureWorkspace& ws, PickerType type);
// The item kind the panel starts for a picker's kind index (-1 for none).
int ItemKindOf(PickerType type, int pickKind);
// The string id of the panel label for a picker's last picked kind.
UINT PickerLabelId(PickerType type, int pickKind);

// Highlight and choice of a picker run: pressing the highlighted button only removes the
// highlight; pressing another one picks its kind at once, highlights it and marks the run chosen.
struct PickerState {
    int highlight = -1;
    int chosen = 0;
    void Press(int index, int kind, int& lastPicked);
};

class CToolPickerDlg : public CToolPopupDlg {
public:
    CToolPickerDlg(PickerType type, CWnd* parent);

    PickerType Type() const { return m_def.type; }
    // Whether a button chose a kind in this run.
    int Chosen() const { return m_state.chosen; }
    int Highlight() const { return m_state.highlight; }

protected:
    BOOL OnInitDialog() override;
    void PlaceAtCursor() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override;

private:
    int IndexOf(UINT id) const;
    void LayOutButtons();
    void OnButton(int index);
    void RunGridPopup();
    void OpenSightDialog();

    const PickerDef& m_def;
    CDibImage m_skin;
    PickerState m_state;
};

class CLengthSelectDlg : public CToolPickerDlg {
public:
    explicit CLengthSelectDlg(CWnd* parent = nullptr) : CToolPickerDlg(PickerType::Length, parent) {}
};
class CAreaSelectDlg : public CToolPickerDlg {
public:
    explicit CAreaSelectDlg(CWnd* parent = nullptr) : CToolPickerDlg(PickerType::Area, parent) {}
};
class CAngleSelectDlg : public CToolPickerDlg {
public:
    explicit CAngleSelectDlg(CWnd* parent = nullptr) : CToolPickerDlg(PickerType::Angle, parent) {}
};
class CLineSelectDlg : public CToolPickerDlg {
public:
    explicit CLineSelectDlg(CWnd* parent = nullptr) : CToolPickerDlg(PickerType::Drawing, parent) {}
};
