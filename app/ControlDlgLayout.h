// Arithmetic of the control panel's layout: the group heights from the dpi and the header height,
// the heights a result list gives its group, the display order of the groups and the scroll steps.
#pragma once
#include <windows.h>

#include "app/AppSettings.h"
#include "app/ControlDlgItems.h"

class CDpiScale;

namespace dv::app {

// Label pitch u, margin m and the frame and group allowances c and g, scaled for the dpi.
struct PanelUnits {
    int u = 0;
    int m = 0;
    int c = 0;
    int g = 0;
};
PanelUnits PanelUnitsFor(CDpiScale& dpi);

// Fills the group table from kPanelGroups; headerHeight[i] is the client height of group i's header.
void BuildPanelGroups(PANELGROUP groups[kPanelGroupCount], const PanelUnits& units,
                      const int headerHeight[kPanelGroupCount]);
// A group with a list of `listHeight` pixels: the expanded frame reaches the list's bottom and the
// group leaves `gap` pixels below it.
void SetGroupListHeight(PANELGROUP& group, int listHeight, int gap);
int GroupHeight(const PANELGROUP& group);

// The group index at each display position from "Category.Number%d". Values that are not a
// permutation of 0..6 give the default order 0..6.
void PanelGroupOrder(const CategorySetting categories[kCategoryCount], int order[kPanelGroupCount]);

// The scroll position after a scroll-bar request (SB_LINEUP ... SB_ENDSCROLL).
int PanelScrollTarget(UINT code, int pos, int thumb, int limit);
constexpr int kPanelLineStep = 10;
constexpr int kPanelPageStep = 20;
constexpr int kPanelWheelStep = 10;

}  // namespace dv::app
