// The program's private window messages. Child windows and tool dialogs find the main dialog as
// their parent and send or post these; the main dialog handles WM_APP+0x01..0x24 and 0x2A..0x2C,
// the image-settings dialog host WM_APP+0x25..0x28. These numbers are fixed here and nowhere else.
#pragma once
#include <windows.h>

enum AppMessage : UINT {
    WM_APP_ZOOM_CHANGED = WM_APP + 0x01,          // 0 / 0
    WM_APP_SET_STATUS_TEXT = WM_APP + 0x02,       // pane 0..11 / wide text
    WM_APP_START_CAMERA = WM_APP + 0x03,          // 0 / 0
    WM_APP_STOP_CAMERA = WM_APP + 0x04,           // 0 / 0
    WM_APP_RESTART_CAMERA = WM_APP + 0x05,        // 0 / 0
    WM_APP_REDRAW_CAMERA = WM_APP + 0x06,         // camera 0 or 1 / 0
    WM_APP_SAVE_STILL = WM_APP + 0x07,            // 0 / 0
    WM_APP_OPEN_FILE = WM_APP + 0x08,             // wide path / 0
    WM_APP_INVALIDATE = WM_APP + 0x09,            // erase flag / 0
    WM_APP_START_SLIDESHOW = WM_APP + 0x0A,       // 0 / 0
    WM_APP_STOP_SLIDESHOW = WM_APP + 0x0B,        // 0 / 0
    WM_APP_SLIDESHOW_PLAY = WM_APP + 0x0C,        // 0 / 0
    WM_APP_SLIDESHOW_PLAY_BACK = WM_APP + 0x0D,   // 0 / 0
    WM_APP_SLIDESHOW_NEXT = WM_APP + 0x0E,        // 0 / 0
    WM_APP_SLIDESHOW_PREV = WM_APP + 0x0F,        // 0 / 0
    WM_APP_SLIDESHOW_SKIP_NEXT = WM_APP + 0x10,   // 0 / 0
    WM_APP_SLIDESHOW_SKIP_PREV = WM_APP + 0x11,   // 0 / 0
    WM_APP_SLIDESHOW_PAUSE = WM_APP + 0x12,       // 0 / 0
    WM_APP_SELECT_THUMBNAIL = WM_APP + 0x13,      // file index / ignored
    WM_APP_THUMBNAIL_RELAYOUT = WM_APP + 0x14,    // 0 / 0
    WM_APP_THUMBNAIL_SETTINGS = WM_APP + 0x15,    // 0 / 0
    WM_APP_NOP = WM_APP + 0x16,                   // -
    WM_APP_MEASURE_SET_CLOSED = WM_APP + 0x17,    // 1 / 0
    WM_APP_CALIB_IMAGE_SIZE = WM_APP + 0x18,      // 0 / 0
    WM_APP_CALIB_SET_CLOSED = WM_APP + 0x19,      // 1 / 0
    WM_APP_SPLITTER_MOVE = WM_APP + 0x1A,         // 0 / 0
    WM_APP_TARGET_SET_CLOSED = WM_APP + 0x1B,     // 1 / 0
    WM_APP_COUNTER_SET_CLOSED = WM_APP + 0x1C,    // 1 / 0
    WM_APP_RUN_COUNTER = WM_APP + 0x1D,           // 0 test run, 1 final run / 0
    WM_APP_RELAYOUT = WM_APP + 0x1E,              // 0 / 0
    WM_APP_SYNC_SCROLL = WM_APP + 0x1F,           // 0 / 0
    WM_APP_SET_PANEL_ITEM_STATE = WM_APP + 0x20,  // panel label 0..30 (kPanelEntryFusion) / 0 or 1
    WM_APP_FUSE_MARKED_FILES = WM_APP + 0x21,     // 0 / 0
    WM_APP_SET_PROGRESS = WM_APP + 0x22,          // percent / 0
    WM_APP_TOGGLE_RECORDING = WM_APP + 0x23,      // 0 / 0
    WM_APP_REPROCESS_STILL = WM_APP + 0x24,       // 0 / 0

    // Image-settings dialog host (sent by its feature parts to their parent).
    WM_APP_SHORT_EXPOSURE_MODE = WM_APP + 0x25,   // 1 enable, 0 disable
    WM_APP_EXPORT_SETTINGS = WM_APP + 0x26,       // 0
    WM_APP_IMPORT_SETTINGS = WM_APP + 0x27,       // 0
    WM_APP_MIRROR_CHANGED = WM_APP + 0x28,        // 0
    WM_APP_FILTER_GAINS_FOUND = WM_APP + 0x29,    // image filter dialog: camera 0 or 1 / kind of gains

    // Main dialog, for a watcher outside the program (the soak benchmark): one figure of the
    // current camera's live view, read without touching the window's state.
    WM_APP_READ_LIVE_FIGURE = WM_APP + 0x2A,      // LiveFigure / 0; answers the figure

    // Status pane 0 shows the hover help of the window under the cursor (WM_APP_SET_STATUS_TEXT,
    // pane 0; "" when that window has none for the cursor's place) and, whenever no hover help is
    // due, the standing text: what an image window says while it waits for its camera.
    WM_APP_SET_STANDING_TEXT = WM_APP + 0x2B,     // 0 / wide text, "" none
    WM_APP_END_HOVER_HELP = WM_APP + 0x2C,        // 0 / the wide help text the window that the cursor left had set
};

// The figures WM_APP_READ_LIVE_FIGURE answers: the live view's frame counters since the capture
// started (low 32 bits on a 32-bit build; a watcher takes differences modulo 2^32), the paint and
// tick counters since the start, and the picture words of the camera's record. An unknown figure
// answers 0.
enum LiveFigure : int {
    kLiveCameraFrames,  // frames the capture thread filled
    kLiveShownFrames,   // frames the display thread drew
    // What the main dialog's windows drew and its 100 ms timer's ticks (app/MainDlgPaintCounts.h).
    kLiveMainTicks,
    kLiveStatusPaints,
    kLivePanelPaints,
    kLiveNavigatorDraws,
    kLiveImagePaints,
    kLiveOtherPaints,
    kLiveGamma,
    kLiveContrast,
    kLiveSharpness,
    kLiveBrightness,
    kLiveHue,
    kLiveSaturation,
    kLiveMirrorV,
    kLiveMirrorH,
    kLiveBayerRGain,
    kLiveBayerBGain,
    kLiveFigureCount,
};

// The range the main dialog handles.
constexpr UINT kMainDlgFirstMessage = WM_APP_ZOOM_CHANGED;
constexpr UINT kMainDlgLastMessage = WM_APP_REPROCESS_STILL;

// The control-panel entry of multi-focus fusion: enabled while two or more files are marked.
constexpr int kPanelEntryFusion = 14;
