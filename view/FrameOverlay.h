// What the image window draws over a frame: binarisation, level line, line profiles, recording
// text, grid, sight circles and cross line, measurement items, calibration cross and scale bar.
// The functions here work on an explicit context (a picture with its device context, the
// settings as a snapshot, the zoom and scroll origin), so they run without a window: the display
// thread gathers the context from the application object and the camera record once per frame.
//
// Settings are read, never written: drawing leaves every saved width and colour as it was.
#pragma once
#include <windows.h>

#include "app/AppSettings.h"
#include "image/DibImage.h"
#include "measure/MeasureItemsLock.h"
#include "measure/MeasureWorkspace.h"
#include "measure/ScaleParam.h"

namespace dv::view {

// Where image points land in the picture being drawn: (u, v) -> ((u + scrollX) zx, (v + scrollY) zy).
struct OverlayGeometry {
    double zx = 1.0, zy = 1.0;
    double scrollX = 0.0, scrollY = 0.0;
    int width = 0, height = 0;            // the picture being drawn
    int frameWidth = 0, frameHeight = 0;  // the frame, in image pixels

    POINT Map(double u, double v) const {
        return POINT{static_cast<LONG>((u + scrollX) * zx), static_cast<LONG>((v + scrollY) * zy)};
    }
};

// The picture rectangle of a window: zoomed, zx = zy = zoom; in fit mode (zoom percent 0) the
// picture's size over the frame's on each axis.
OverlayGeometry WindowGeometry(int zoomPercent, double zoom, int pictureWidth, int pictureHeight, int frameWidth,
                               int frameHeight, double scrollX, double scrollY);
// A full-size copy of the frame: scale 1, origin 0.
OverlayGeometry SaveGeometry(int frameWidth, int frameHeight);

// A line profile's end points in image pixels; x2 and y2 are -1 while the line is being placed.
struct ProfileLine {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool Placed() const { return x2 != -1 && y2 != -1; }
};
constexpr int kMaxProfileLines = 16;

// Draws one measurement item (the image window's painter filters by camera and draws the item's
// kind). It runs with the items' lock held; drawing may store an item's default label places.
// Inputs without a painter draw no items.
class IMeasureItemPainter {
public:
    virtual ~IMeasureItemPainter() = default;
    virtual void DrawItem(CMeasureBase& item, HDC dc, const OverlayGeometry& geometry) = 0;
};

// Texts of the current language drawn into pictures.
struct OverlayTexts {
    const wchar_t* recording = L"";  // the recording text
    const wchar_t* retiming = L"";   // while a recording is re-timed
    const wchar_t* unit[4] = {L"", L"", L"", L""};  // scale-bar units: um, mm, cm, m
};

// One frame's snapshot of what the overlays read.
struct OverlayInputs {
    // Camera record.
    int binaryFlg = 0, binaryType = 0, binary = 0;
    int falseColorMode = 0;
    int levelShow = 0, levelPeakX = 0, levelPeakY = 0;
    int levelLeft = 0, levelRight = 0, levelTop = 0, levelBottom = 0;
    int recording = 0, retiming = 0;
    // Application object.
    int recTextPos = 0;  // 0 none, 1..4 top-left, top-right, bottom-left, bottom-right
    ProfileLine profiles[kMaxProfileLines] = {};
    int profileCount = 0;
    GridSettings grid;
    TargetSettings target;
    ScaleSelection scale;
    const SCALEPARAM* calibration = nullptr;  // the current entry; none draws no circles, cross or bar
    const CMeasureWorkspace* workspace = nullptr;
    int counterResults = 0;
    int counterSaveFlg = 0;
    int measureSaveFlg = 0;
    IMeasureItemPainter* painter = nullptr;
    OverlayTexts texts;
};

// Whether a frame needs the composite picture: a line profile exists; binarisation; a recording
// text; false colour; the grid; an item being drawn; sight circles or the cross line; the
// calibration cross or the scale bar; counter results; an item in the chain.
bool NeedsOverlays(const OverlayInputs& in);

// The current calibration entry: from the first entry forward `select` times, stopping at the
// last; null for an empty chain. The chain's cursor is not moved.
const SCALEPARAM* CalibrationAt(const CScaleChain& chain, int select);

// Grid layout in image pixels. Offsets whose magnitude exceeds the interval are replaced by their
// remainder; lines i = 0 .. columns + 1 (rows + 1) lie at i x interval + offset.
struct GridLayout {
    bool valid = false;  // an interval of at least 1
    int interval = 0;
    int offsetX = 0, offsetY = 0;
    int columns = 0, rows = 0;  // frame size / interval
    int LineX(int i) const { return i * interval + offsetX; }
    int LineY(int i) const { return i * interval + offsetY; }
};
GridLayout LayoutGrid(const GridSettings& grid, int frameWidth, int frameHeight);

// One target unit expressed in the calibration's unit (both 0 um, 1 mm, 2 cm, 3 m); 1 for the
// target unit 4 (pixels), for equal units and for units outside the table.
double TargetUnitFactor(int calibrationUnit, int targetUnit);

// Pitch of the sight circles in picture pixels; false when the calibration gives no scale.
bool SightPitch(const TargetSettings& target, const SCALEPARAM& entry, const OverlayGeometry& g, double* px,
                double* py);

// The binarised view on a 24-bit picture in place; `work` holds the copy the local mean reads.
// The camera's type picks the method: 0 brightness, 1 red, 2 green, 3 blue, 4 local mean (d = 2),
// other types brightness.
int BinarizePicture(CDibImage& picture, const OverlayInputs& in, CDibImage& work);
int BinarizeMethod(int binaryType);

// Steps of the composite after the frame and the binarisation, into the picture's device context:
// level line, profiles, recording text, grid, sight circles and cross line, items, calibration
// cross, scale bar.
void DrawWindowOverlays(HDC dc, const OverlayInputs& in, const OverlayGeometry& g);

// How the frame fills the composite picture.
struct FrameView {
    int zoomPercent = 0;  // 0: fitted
    double zoom = 1.0;
    double scrollX = 0.0, scrollY = 0.0;
    int nearest = 0;      // nearest-neighbour resizing (the DirectShow camera), else area average
    int resizeAbove100 = 0;  // above 100 %: resize the visible part instead of a GDI stretch
};

// The frame into a picture of its own size at the view's scale: fit, below, at or above 100 %.
// `picture` must have a device context (a DIB section) for 100 % and above.
int DrawFrameInto(CDibImage& picture, const CDibImage& frame, const FrameView& view);

// The source rectangle of the frame a zoomed window shows, top-down: (-sx, -sy) to
// ((int)(w / z) - sx, (int)(h / z) - sy), the scroll origin truncated.
RECT VisibleSource(const FrameView& view, int pictureWidth, int pictureHeight);

// The colour picture widened to 32-bit pixels in `screen` (kept at its size); false (nothing
// widened) when it cannot be made.
bool WidenForScreen(const CDibImage& picture, CDibImage& screen);

// `picture` drawn at (x, y) of `dc` (an 8-bit one through a grey table). A colour picture goes as
// 32-bit pixels widened into `screen` when one is given: the window surface's own format, where a
// 24-bit picture is converted pixel by pixel inside the system's drawing at several times the cost
// of the widening. Same colours.
bool PutPicture(HDC dc, int x, int y, const CDibImage& picture, CDibImage* screen);

// The part `src` (top-down, frame pixels) of a colour frame put at (x, y) of `dc` as 32-bit
// pixels widened into `screen`, as a BitBlt of that part from the frame's own device context would
// put it: only where `src` lies on the frame. False when nothing was put (not 24 bit, no buffer,
// or no part of `src` on the frame).
bool PutFramePart(HDC dc, int x, int y, const CDibImage& frame, const RECT& src, CDibImage& screen);

// The composite: frame, binarisation and overlays on `picture` (re-created as 24 bit at the
// picture rectangle's size only when its size changes), then put on `rect` of `dc` (through
// `screen` when one is given, see PutPicture). Returns 1.
int ComposeFrame(HDC dc, const RECT& rect, const CDibImage& frame, const FrameView& view, const OverlayInputs& in,
                 CDibImage& picture, CDibImage& work, CDibImage* screen = nullptr);

// The frame with what is marked for saving drawn in, at image scale, into `dest` (made with the
// frame's size and depth): binarisation; the grid with its save flag; sight circles, texts and
// cross line with the target's save flag; the scale bar with the entry's save flag; items of the
// chain (count points with the counter's save flag, others with the measurement save flag).
// Profiles, level line, recording text, calibration cross and the item being drawn never go in.
int RenderOverlaysForSave(CDibImage& dest, const CDibImage& frame, const OverlayInputs& in);

}  // namespace dv::view
