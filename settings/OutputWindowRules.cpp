#include "settings/OutputWindowRules.h"

#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"

namespace {

// One row of the step table: the types it covers, the subsampling index it applies to (-1 any).
struct StepRow {
    int firstType, lastType;
    int subsampleIndex;
    WindowSteps steps;
};

// Rows are searched in order; the first row of the type whose index matches wins.
constexpr StepRow kStepRows[] = {
    {18, 20, 1, {32, 8, 4, 4}},
    {18, 20, 2, {64, 16, 8, 8}},
    {18, 20, -1, {16, 2, 2, 2}},
    {29, 29, 0, {8, 2, 8, 2}},
    {29, 29, -1, {8, 4, 8, 4}},
    {38, 38, -1, {16, 0, 16, 0}},
    {39, 39, -1, {12, 2, 12, 2}},
    {41, 41, -1, {12, 2, 12, 2}},
    {40, 40, -1, {4, 4, 4, 4}},
    {21, 43, -1, {16, 2, 2, 2}},
};

bool FailsStep(int value, int step) { return step > 0 && value % step != 0; }

// Bayer phase maps of the types whose phase follows the subsampling.
constexpr int kPhaseMapType6[4] = {3, 2, 1, 0};
constexpr int kPhaseMapSwapColumns[4] = {1, 0, 3, 2};

const int* PhaseMapOf(int type) {
    switch (type) {
    case 6: return kPhaseMapType6;
    case 28: case 31: case 35: case 43: return kPhaseMapSwapColumns;
    default: return nullptr;
    }
}

}  // namespace

WindowSteps T2WindowSteps(int type, int subsampleIndex) {
    for (const StepRow& row : kStepRows) {
        if (type < row.firstType || type > row.lastType) continue;
        if (row.subsampleIndex != -1 && row.subsampleIndex != subsampleIndex) continue;
        return row.steps;
    }
    return {0, 0, 0, 0};
}

WindowCheck CheckOutputWindow(int type, int subsampleIndex, const OutputWindow& w, int maxWidth, int maxHeight) {
    // Sums in 64 bits: typed fields can be as large as an int holds.
    if (static_cast<long long>(w.x) + w.width > maxWidth) return {IDS_CAMSET_BAD_WIDTH, 0};
    if (static_cast<long long>(w.y) + w.height > maxHeight) return {IDS_CAMSET_BAD_HEIGHT, 0};
    const WindowSteps s = T2WindowSteps(type, subsampleIndex);
    if (FailsStep(w.width, s.width)) return {IDS_CAMSET_STEP_WIDTH, s.width};
    if (FailsStep(w.height, s.height)) return {IDS_CAMSET_STEP_HEIGHT, s.height};
    if (FailsStep(w.x, s.x)) return {IDS_CAMSET_STEP_X, s.x};
    if (FailsStep(w.y, s.y)) return {IDS_CAMSET_STEP_Y, s.y};
    return {0, 0};
}

bool SubsampleChangeFlipsPhase(int type) { return PhaseMapOf(type) != nullptr; }

int PhaseAfterSubsampleChange(int type, int phase) {
    const int* map = PhaseMapOf(type);
    if (!map || phase < 0 || phase > 3) return phase;
    return map[phase];
}

void CopyLinkedCameraSettings(const CCameraUnit& from, CCameraUnit& to) {
    const int device = to.m_SettingDevice;
    to.m_SettingType = from.m_SettingType;
    to.m_SizeEH = from.m_SizeEH;
    to.m_SizeEV = from.m_SizeEV;
    to.m_SizeEHS = from.m_SizeEHS;
    to.m_SizeEVS = from.m_SizeEVS;
    to.m_Color = from.m_Color;
    to.m_SubSample = from.m_SubSample;
    to.m_Timer = from.m_Timer;
    to.m_Clock = from.m_Clock;
    to.m_SubType = from.m_SubType;
    to.m_SettingDevice = device;
}
