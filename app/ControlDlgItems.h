// The control panel's label and group tables and the rules that decide, for each label, whether it
// can act, whether it is drawn active and which icon of the strip it shows. The rules take plain
// values so that each can be checked without a window.
#pragma once
#include <windows.h>

class CMeasureWorkspace;

constexpr int kPanelItemCount = 31;
constexpr int kPanelGroupCount = 7;
constexpr int kPanelGroupLabels = 10;
constexpr int kPanelHeaderCount = 7;

// One label.
struct PANELITEM {
    int id;            // control id, also the string id of its help text
    int hover;         // 1 while drawn under the cursor
    int usableLive;    // usable when the camera is live (m_DisplayMode 1)
    int usableStill;   // usable when the camera is still (0) or in trigger mode (2)
};
static_assert(sizeof(PANELITEM) == 4 * sizeof(int));

// One group: header button, frame, optional list and up to ten labels, with their offsets from the
// group's top and the heights of the expanded and collapsed group.
struct PANELGROUP {
    int headerId;
    int frameId;
    int listId;        // 0 when none
    int labelIds[kPanelGroupLabels];  // 0 for an empty slot
    int headerY;
    int frameY;
    int listY;
    int labelY[kPanelGroupLabels];
    int expanded;
    int frameHeightExpanded;
    int frameHeightCollapsed;
    int groupHeightExpanded;
    int groupHeightCollapsed;
};
static_assert(sizeof(PANELGROUP) == 31 * sizeof(int));

// One hooked group header button.
struct PANELHEADER {
    int id;
    HWND hwnd;
    WNDPROC previous;
};

namespace dv::app {

// Label indexes the rules name.
enum PanelLabel : int {
    kLabelLive = 0,
    kLabelStill = 1,
    kLabelTrigger = 2,
    kLabelSave = 5,
    kLabelMonitorSet = 9,
    kLabelBinary = 10,
    kLabelAutoIris = 11,
    kLabelProfile = 16,
    kLabelRecord = 17,
    kLabelPseudoColor = 18,
    kLabelDistance = 19,
    kLabelArea = 20,
    kLabelAngle = 21,
    kLabelDraw = 22,
};

// The label table in label index order: control id and whether the label works in still mode.
struct PanelLabelDef {
    int id;
    bool usableStill;
};
extern const PanelLabelDef kPanelLabels[kPanelItemCount];

// The group table in group index order: header, frame, list and label control ids, and the label
// rows the frame is sized for (listRows: where the list starts, in rows, 0 without a list).
struct PanelGroupDef {
    int headerId;
    int frameId;
    int listId;
    int labelIds[kPanelGroupLabels];
    int rows;
    int listRows;
};
extern const PanelGroupDef kPanelGroups[kPanelGroupCount];

// The header buttons in the order they are hooked.
extern const int kPanelHeaderIds[kPanelHeaderCount];

// Fills the label table: ids, hover 0, usable live, usable still as the label table says.
void BuildPanelItems(PANELITEM items[kPanelItemCount]);

// What the usability rule reads of the current camera.
struct LabelContext {
    int displayMode = 1;         // m_DisplayMode: 0 still, 1 live, 2 trigger
    int cameraType = 0;          // m_Type
    bool triggerSupported = false;
};
// Whether label `index` can act: its control is visible, the mode's flag is set, label 2 needs a
// camera that offers the trigger mode (unless `forCursor`), label 9 a camera type 91..99, and label
// 17 any camera type but 1 (DirectShow).
bool PanelLabelUsable(const PANELITEM& item, int index, bool visible, const LabelContext& context, bool forCursor);

// What decides whether a label is drawn active (red).
struct ActiveContext {
    int displayMode = 1;
    int binary = 0;              // m_BinaryFlg
    int autoIris = 0;            // m_AutoIris
    int profileMode = 0;         // m_nProfileMode
    int recording = 0;           // m_Recording
    int newItemKind = -1;        // kind of the item being drawn (mode 1 with an item), else -1
};
bool PanelLabelActive(int index, const ActiveContext& context);

// The kinds last picked for the four measurement labels.
struct PickedKinds {
    int length = 0;  // 0..4
    int area = 0;    // 0..3
    int angle = 0;   // 0..1
    int draw = 0;    // 0, 2 or 3
};
PickedKinds PickedKindsOf(const CMeasureWorkspace& workspace);

// Top-left corner, in strip pixels, of label `index`'s icon cell (22 x 22). A picked kind outside
// its family's range shows the family's first kind.
POINT PanelIconCell(int index, bool active, const PickedKinds& kinds);
constexpr int kPanelIconSize = 22;
constexpr int kPanelIconColumns = 35;
constexpr int kPanelIconRows = 4;

}  // namespace dv::app
