// Geometry, mirror, clock and transfer modes of CCameraUnit: sensor and default output sizes, the
// output window, the mirrors, the sensor clock, 16-bit transfer, colour mode, line-tag offset, and
// the fixed per-type answers (Bayer phase, bit depth, subsampling steps).
#include <windows.h>

#include <algorithm>

#include "Clock.h"
#include "camera/CameraCodeSet.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

namespace {

// One value and the codes that answer it.
struct ValueRow {
    int value;
    CameraCodeSet codes;
};

// Scans the rows in order and answers the value of the first row whose codes hold type, or
// otherwise when no row does.
template <size_t N>
int ValueOf(const ValueRow (&rows)[N], int type, int otherwise) {
    for (const ValueRow& row : rows)
        if (row.codes.Has(type)) return row.value;
    return otherwise;
}

// Sensor size of every code but the T2 codes, which ask their adapter.
constexpr ValueRow kSensorWidth[] = {
    {5000, {1, 100}},
    {2048, {2, 50, 63, 69, 93, 105}},
    {2592, {3, 51, 70, 75, 106}},
    {3488, {4, 52, 71}},
    {3856, {5, 53}},
    {4384, {6}},
    {656, {7, 60}},
    {1360, {8, 9, {56, 58}, 80, 81, 86, 96, 97, 109, 112}},
    {1600, {10, 13, 64, 68, 74, 76, 82, 87, 104, 110}},
    {2456, {11, 66, 88, 111}},
    {1024, {12}},
    {2336, {14}},
    {3296, {15}},
    {4896, {16}},
    {6576, {17}},
    {752, {44}},
    {1280, {{45, 47}, 49, 55, 65, 67, {89, 92}, 98, 99, 103, 108}},
    {1292, {48}},
    {4608, {54}},
    {2560, {59, 94}},
    {1328, {61}},
    {2448, {62}},
    {3840, {72}},
    {640, {73, 78, 79, 107}},
    {248, {77}},
    {2288, {83}},
    {2894, {84, 85}},
    {3664, {95}},
    {860, {101, 102}},
    {1620, {113}},
};

// The T2 codes 18 to 43 have no row here or in the width table, so GetMaxWidth and GetMaxHeight
// ask their adapter instead. Example: code 105 answers 2048 x 1536 from the two tables.
constexpr ValueRow kSensorHeight[] = {
    {5000, {1, 100}},
    {1080, {2}},
    {1944, {3, 51, 70, 75, 106}},
    {2616, {4, 52, 71}},
    {2764, {5, 53}},
    {3288, {6, 54}},
    {494, {7, 60}},
    {1024, {8, 9, 12, {45, 47}, {56, 58}, 67, 80, 81, 86, 91, 92, 96, 97, 103, 108, 109, 112}},
    {1200, {10, 13, 64, 68, 74, 76, 87, 104, 110}},
    {2058, {11, 66, 88, 111}},
    {1752, {14}},
    {2472, {15}},
    {3264, {16}},
    {4384, {17}},
    {480, {44, 73, 78, 79, 107}},
    {1040, {48}},
    {720, {49}},
    {1536, {50, 63, 69, 93, 105}},
    {960, {55, 65, 89, 98, 99}},
    {2560, {59}},
    {1048, {61}},
    {2048, {62, 84}},
    {2748, {72, 95}},
    {248, {77}},
    {1282, {82}},
    {1700, {83}},
    {2060, {85}},
    {950, {90}},
    {1920, {94}},
    {570, {101, 102}},
    {1220, {113}},
};

// Default output sizes that differ from the sensor size (and those of the T2 codes).
struct SizeRow {
    CameraCodeSet codes;
    int width;
    int height;
};
// Consulted before the sensor tables, so a listed code takes this size: the sensor of code 51 is
// 2592 x 1944, but its default is 2560 x 1920. Every T2 code from 18 to 43 has a row, so its
// default needs no adapter.
constexpr SizeRow kDefaultSizes[] = {
    {{1}, 640, 480},
    {{18}, 4608, 3288},
    {{19, 21}, 3840, 2752},
    {{20, 37}, 2592, 1944},
    {{22}, 3072, 2048},
    {{23}, 1920, 1200},
    {{24}, 1600, 1200},
    {{25}, 6576, 4384},
    {{26}, 4896, 3264},
    {{27}, 2336, 1752},
    {{28, 31}, 2048, 1536},
    {{29}, 4000, 3000},
    {{30, 32, 33}, 2448, 2048},
    {{34}, 1936, 1096},
    {{35}, 2848, 2848},
    {{36}, 1440, 1080},
    {{38}, 19568, 12588},
    {{39}, 2592, 2056},
    {{40}, 2160, 1280},
    {{41}, 5688, 3336},
    {{42}, 13272, 9176},
    {{43}, 4096, 3008},
    {{51, 59, 70, 84, 85, 94, 106}, 2560, 1920},
    {{72}, 3840, 2748},
    {{82}, 1600, 1200},
    {{100}, 5000, 5000},
    {{101}, 640, 480},
    {{102}, 720, 480},
};

// How SetOutputSize programs the window.
enum class WindowRoute {
    None,           // nothing; answer 1
    Capture,        // the DirectShow format
    Usb3,           // the disk-class adapter's window
    T2,             // the T2 adapter's window: 0 / -1, 1 without adapter
    T2WholeSensor,  // the T2 window of the whole sensor whatever was asked
    T2Code29,       // the T2 window after the transformation of the 4000 x 3000 head
    Usb2,           // the model's window routine
    Usb2ShiftX,     // the model's window with x moved by the sensor's hidden columns
    Usb2WholeSensor,  // the model's window of the whole sensor, mode 0
};
struct WindowRow {
    CameraCodeSet codes;
    WindowRoute route;
};
// A code in no row, such as 7 to 11, 56 to 60, 65, 66, 77 to 90, or 96 and above, takes
// WindowRoute::None. SetOutputSize then answers 1 without touching any adapter.
constexpr WindowRow kWindowRoutes[] = {
    {{1}, WindowRoute::Capture},
    {{{2, 6}, {12, 17}}, WindowRoute::Usb3},
    {{{18, 21}, {23, 28}, {30, 43}}, WindowRoute::T2},
    {{22}, WindowRoute::T2WholeSensor},
    {{29}, WindowRoute::T2Code29},
    {{{44, 55}, {61, 63}, {67, 72}, {74, 76}, {91, 95}}, WindowRoute::Usb2},
    {{73}, WindowRoute::Usb2ShiftX},
    {{64}, WindowRoute::Usb2WholeSensor},
};
// 56 equals (752 - 640) / 2.
constexpr int kCode73HiddenColumns = 56;  // 752-column sensor, 640-column output

// The 4000 x 3000 head of code 29 counts its window rows from the other end and has a binned
// output of at most 2048 x 1080.
constexpr int kCode29Height = 3000;
constexpr int kCode29BinnedWidth = 2048;
constexpr int kCode29BinnedHeight = 1080;

// x is never changed; only y and, in binned modes, the size are adjusted for this head.
void TransformCode29Window(int mode, int& y, int& width, int& height) {
    if (mode == 0) {
        // A full-height window keeps its y; any other window is flipped. Example: y 100 with
        // height 1000 becomes 3000 - 100 - 1000 = 1900, and a window reaching past the top clamps
        // at 0.
        if (height != kCode29Height) y = std::max(0, kCode29Height - y - height);
        return;
    }
    // A window too wide and too tall at once becomes the whole binned frame, with y left as asked.
    if (width > kCode29BinnedWidth && height > kCode29BinnedHeight) {
        width = kCode29BinnedWidth;
        height = kCode29BinnedHeight;
        return;
    }
    width = std::min(width, kCode29BinnedWidth);
    // A window too tall but not too wide gets the binned height, starting from row 0.
    if (height > kCode29BinnedHeight) {
        height = kCode29BinnedHeight;
        y = 0;
    } else {
        // Otherwise y is measured back from 1080 by half the height: height 600 at y 100 gives
        // 1080 - 300 - 100 = 680.
        y = std::max(0, kCode29BinnedHeight - height / 2 - y);
    }
}

// Mirror setters: the model routine, a fixed 0 or a fixed 1.
enum class MirrorAction { One, Zero, Call };
struct MirrorRow {
    CameraCodeSet codes;
    MirrorAction horizontal;
    MirrorAction vertical;
};
// A code with no row takes MirrorAction::One, so both setters answer 1 without a call. Codes 67,
// 68, 91 and 93 answer 0 for the horizontal mirror but pass the vertical one to the model.
constexpr MirrorRow kMirrors[] = {
    {{{2, 17}, {44, 66}, {70, 73}, {75, 77}, 92, 94, 95}, MirrorAction::Call, MirrorAction::Call},
    {{67, 68, 91, 93}, MirrorAction::Zero, MirrorAction::Call},
    {{69, 74, {79, 81}, {83, 90}, {96, 102}}, MirrorAction::Zero, MirrorAction::Zero},
    // Every other code (1, 78, 82, a T2 code without adapter, unknown codes): 1.
};

// Codes whose default vertical mirror is 0; every other code without a T2 adapter defaults to 1.
constexpr CameraCodeSet kMirrorVOffByDefault{2, 73, {91, 95}};

// Codes 22 and 48 are absent because GetDefaultBayerMode decides them from the camera's info; any
// other unlisted code gets kBayerPhaseOtherwise.
constexpr ValueRow kBayerPhase[] = {
    {0, {2, 7, 11, 20, 24, 38, 46, 56, 57, {59, 61}, 65, 66, 73, 82, 87, 93, 97}},
    {1, {49, 77, 84, 85, 90, 99}},
    {2, {{3, 6}, 8, 10, {12, 19}, 21, 28, 31, 44, 45, 47, 50, 51, 53, 54, 64, 67, {69, 72}, 80,
         81, 86, 88, 91, 92, {94, 96}}},
};
constexpr int kBayerPhaseOtherwise = 3;
constexpr int kCode22OldHeadVersion = 0x1313;  // heads below this version start on phase 2
constexpr int kCode48NewFpgaVersion = 0x34;    // FPGA versions from this one start on phase 2

// Clock: the USB 2.0 codes whose model has a clock routine (set and read alike), and the codes
// that answer 1 to a set without a call.
constexpr CameraCodeSet kUsb2Clock{{44, 61}, {64, 77}, {79, 81}, {83, 89}, {91, 99}};
// Codes in neither set (78, 82 and 90, unless the T2 or disk-class test claims them first) answer
// 0 to SetClock.
constexpr CameraCodeSet kClockSetAnswersOne{1, 62, 63, {100, 113}};
constexpr int kCode54ClockSettleMs = 100;

constexpr ValueRow kBitDepth[] = {
    {16, {26, 27}},
    {14, {25, 40}},
    {12, {{3, 6}, {18, 24}, {28, 39}, {41, 43}, {47, 49}, {51, 55}, {61, 63}, {70, 72}}},
};
// Every T2 code has a row above, so this fallback covers the remaining codes, such as code 2 or
// codes 7 to 17.
constexpr int kBitDepthOtherwise = 10;

// Codes in no row answer 0 from GetSubSampleCount.
constexpr ValueRow kSubSampleSteps[] = {
    {4, {45, 67, 68, 70}},
    {3, {{3, 6}, {18, 21}, 24, {50, 54}, 69, 71, 72}},
    {2, {28, {30, 33}, {35, 37}, 43, 46, 55, 62, 63, {74, 76}}},
};

constexpr int kSetOutputNothing = 1;
// The answer of SetOutputSize when the T2 adapter refuses the window. Success on that route is 0,
// unlike the 1 of the routes that do nothing.
constexpr int kT2WindowFailed = -1;

}  // namespace

// A T2 code answers from its adapter, or 0 without one. Other codes read kSensorWidth and answer 0
// when unlisted.
int CCameraUnit::GetMaxWidth() {
    if (IsT2TypeCode(m_Type)) return m_pT2Camera ? m_pT2Camera->GetMaxWidth() : 0;
    return ValueOf(kSensorWidth, m_Type, 0);
}

int CCameraUnit::GetMaxHeight() {
    if (IsT2TypeCode(m_Type)) return m_pT2Camera ? m_pT2Camera->GetMaxHeight() : 0;
    return ValueOf(kSensorHeight, m_Type, 0);
}

// Order: the kDefaultSizes row first, then 0 for a T2 code without a row, then the sensor width.
int CCameraUnit::GetDefaultWidth() const {
    if (const SizeRow* row = FindCodeRow(kDefaultSizes, m_Type)) return row->width;
    if (IsT2TypeCode(m_Type)) return 0;
    return ValueOf(kSensorWidth, m_Type, 0);
}

int CCameraUnit::GetDefaultHeight() const {
    if (const SizeRow* row = FindCodeRow(kDefaultSizes, m_Type)) return row->height;
    if (IsT2TypeCode(m_Type)) return 0;
    return ValueOf(kSensorHeight, m_Type, 0);
}

// The route fixes the return convention. WindowRoute::None, a missing adapter and the DirectShow
// format all answer 1. The T2 adapter gives 0 or -1, and the USB 2.0 and disk-class routes pass on
// their adapter's own answer.
int CCameraUnit::SetOutputSize(int x, int y, int width, int height, int mode, int,
                               const GUID& subType) {
    const WindowRow* row = FindCodeRow(kWindowRoutes, m_Type);
    const WindowRoute route = row ? row->route : WindowRoute::None;
    switch (route) {
    case WindowRoute::None:
        return kSetOutputNothing;
    case WindowRoute::Capture:
        // Only width, height and subType reach the format; x, y and mode play no part on this
        // route.
        if (m_pCapture) m_pCapture->SetFormat(width, height, subType, -1);
        return 1;
    case WindowRoute::Usb3:
        return m_pUsb3Camera ? m_pUsb3Camera->SetCaptureWindow(x, y, width, height, mode)
                             : kSetOutputNothing;
    case WindowRoute::T2:
    case WindowRoute::T2WholeSensor:
    case WindowRoute::T2Code29: {
        if (!m_pT2Camera) return kSetOutputNothing;
        if (route == WindowRoute::T2WholeSensor) {
            x = 0;
            y = 0;
            // The whole sensor comes from the adapter's maximum, since the T2 codes are absent
            // from kSensorWidth.
            width = GetMaxWidth();
            height = GetMaxHeight();
        } else if (route == WindowRoute::T2Code29) {
            TransformCode29Window(mode, y, width, height);
        }
        return m_pT2Camera->SetCaptureWindow(x, y, width, height, mode) ? 0 : kT2WindowFailed;
    }
    case WindowRoute::Usb2:
    case WindowRoute::Usb2ShiftX:
    case WindowRoute::Usb2WholeSensor:
        if (!m_pUsb2Camera) return kSetOutputNothing;
        // Example: x 0 reaches the model as 56, the first column of a 640-wide window centred on
        // the 752-column sensor.
        if (route == WindowRoute::Usb2ShiftX) x += kCode73HiddenColumns;
        if (route == WindowRoute::Usb2WholeSensor)
            return m_pUsb2Camera->SetCaptureWindow(0, 0, GetMaxWidth(), GetMaxHeight(), 0);
        return m_pUsb2Camera->SetCaptureWindow(x, y, width, height, mode);
    }
    return kSetOutputNothing;
}

// A T2 camera with its adapter bypasses kMirrors altogether.
int CCameraUnit::SetMirrorH(int on) {
    if (IsT2Present()) return m_pT2Camera->SetMirrorH(on);
    const MirrorRow* row = FindCodeRow(kMirrors, m_Type);
    const MirrorAction action = row ? row->horizontal : MirrorAction::One;
    if (action != MirrorAction::Call) return action == MirrorAction::One ? 1 : 0;
    if (IsDiskUsb3TypeCode(m_Type)) return m_pUsb3Camera ? m_pUsb3Camera->SetMirrorH(on) : 0;
    return m_pUsb2Camera ? m_pUsb2Camera->SetMirrorH(on) : 0;
}

int CCameraUnit::SetMirrorV(int on) {
    if (IsT2Present()) return m_pT2Camera->SetMirrorV(on);
    const MirrorRow* row = FindCodeRow(kMirrors, m_Type);
    const MirrorAction action = row ? row->vertical : MirrorAction::One;
    if (action != MirrorAction::Call) return action == MirrorAction::One ? 1 : 0;
    if (IsDiskUsb3TypeCode(m_Type)) return m_pUsb3Camera ? m_pUsb3Camera->SetMirrorV(on) : 0;
    return m_pUsb2Camera ? m_pUsb2Camera->SetMirrorV(on) : 0;
}

int CCameraUnit::GetDefaultMirrorV() {
    if (IsT2Present()) return m_pT2Camera->GetMirrorVDefault();
    return kMirrorVOffByDefault.Has(m_Type) ? 0 : 1;
}

// Codes 22 and 48 answer 2 only when the info read succeeds and shows the expected kind and
// version; a failed read or another kind answers 1. Example: code 22 with version word 0x1200
// answers 2, and with 0x1313 answers 1.
int CCameraUnit::GetDefaultBayerMode() {
    if (m_Type == 22 || m_Type == 48) {
        CameraInfo info;
        const bool read = ReadCameraInfo(&info) != 0;
        if (m_Type == 22) {
            const bool oldHead = info.kind == CAMERA_INFO_VERSION &&
                                 info.versionWord < kCode22OldHeadVersion;
            return read && oldHead ? 2 : 1;
        }
        const bool newFpga = info.kind == CAMERA_INFO_NOX &&
                             info.versionByte >= kCode48NewFpgaVersion;
        return read && newFpga ? 2 : 1;
    }
    return ValueOf(kBayerPhase, m_Type, kBayerPhaseOtherwise);
}

int CCameraUnit::SetClock(int selection) {
    if (IsT2Present()) return m_pT2Camera->SetClockMode(selection);
    if (IsDiskUsb3TypeCode(m_Type)) return m_pUsb3Camera ? m_pUsb3Camera->SetClock(selection) : 0;
    if (kUsb2Clock.Has(m_Type)) {
        if (!m_pUsb2Camera) return 0;
        const int result = m_pUsb2Camera->SetClock(selection);
        // Code 54 returns the answer of ApplyClock, not that of SetClock.
        if (m_Type != 54) return result;
        // This sensor takes the new clock only after it has settled.
        dv::CurrentClock().Sleep(kCode54ClockSettleMs);
        return m_pUsb2Camera->ApplyClock();
    }
    return kClockSetAnswersOne.Has(m_Type) ? 1 : 0;
}

// The adapters' return values are not looked at. Each selection starts at 0 and is returned as the
// call leaves it.
int CCameraUnit::GetClock() {
    if (IsT2Present()) {
        int selection = 0;
        m_pT2Camera->GetClockMode(&selection);
        return selection;
    }
    if (IsDiskUsb3TypeCode(m_Type)) {
        int selection = 0;
        if (m_pUsb3Camera) m_pUsb3Camera->GetClock(&selection);
        return selection;
    }
    if (kUsb2Clock.Has(m_Type) && m_pUsb2Camera) {
        // The USB 2.0 model reports through an unsigned char, so this path answers 0 to 255.
        unsigned char selection = 0;
        m_pUsb2Camera->GetClock(&selection);
        return selection;
    }
    return 0;
}

int CCameraUnit::SetBitMode16(int on) {
    if (IsT2Present()) return m_pT2Camera->SetBitMode16(on);
    if (IsDiskUsb3TypeCode(m_Type)) return m_pUsb3Camera ? m_pUsb3Camera->SetBitMode16(on) : 0;
    if (IsUsb2TypeCode(m_Type)) return m_pUsb2Camera ? m_pUsb2Camera->SetBitMode16(on) : 0;
    return 0;
}

int CCameraUnit::SetColorMode(int mode) {
    // Only USB 2.0 codes with an adapter have a colour mode; the rest answer 0.
    if (!IsUsb2TypeCode(m_Type) || !m_pUsb2Camera) return 0;
    return m_pUsb2Camera->SetColorMode(mode);
}

int CCameraUnit::SetLineTagOffset(int offset) {
    if (!IsUsb2TypeCode(m_Type) || !m_pUsb2Camera) return 0;
    // Stored straight into the adapter's member, with no call to the model, so the answer is
    // always 1 once the adapter exists.
    m_pUsb2Camera->m_nLineTagOffset.store(offset);
    return 1;
}

int CCameraUnit::GetBitDepth() const { return ValueOf(kBitDepth, m_Type, kBitDepthOtherwise); }

int CCameraUnit::GetSubSampleCount() const { return ValueOf(kSubSampleSteps, m_Type, 0); }
