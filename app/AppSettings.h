// Setting blocks of the application object that the settings file "Dravion.ini" holds besides the
// camera records: options, thumbnails, control-panel groups, grid, sight circles and calibration
// selection. Their defaults are given by the settings tables (SettingsApp.cpp, SettingsMeasure.cpp).
#pragma once
#include <windows.h>

constexpr int kPathChars = 260;  // folders and paths of the settings file

struct AutoFocusSettings {  // focus sweep
    int Min = 0;
    int Max = 0;
    int Always = 0;
    int TH = 0;
};

struct SaveSettingsBlock {  // still-picture saving
    int Auto = 0;
    int AutoMode = 0;
    int Measure = 0;
    int MeasureMode = 0;
    int FilterIndex = 0;     // 1..4: the file type offered next
    int FileType[2] = {};    // 1..4: BMP, JPEG, TIFF, PNG for 8/24-bit and for 16-bit pictures
    int JpegRate = 0;        // JPEG quality
    int SaveArea = 0;
    wchar_t Base[kPathChars] = {};
};

struct AutoSaveSettings {
    int Timer = 0;  // ms
    int ReDraw = 0;
};

struct SlideShowSettings {
    int Timer = 0;
    int Skip = 0;
    int Controller = 0;
    int Measure = 0;
    int Click0 = 0;
    int Click1 = 0;
    int Click2 = 0;
    int Click3 = 0;
};

struct LineProfileSettings {
    struct {
        int ShowL = 0;
        int ShowR = 0;
        int ShowG = 0;
        int ShowB = 0;
        int BackColor = 0;
    } Param;
};

struct ThumbNailSettings {
    int TNTime = 0;
    int FolderTime = 0;
    int TNShow = 0;
    int FolderCheck = 0;
};

// One control-panel group: the group shown at this display position, and the group's expanded flag.
struct CategorySetting {
    int number = 0;
    int show = 0;
};
constexpr int kCategoryCount = 7;

struct GridSettings {
    int ShowFlg = 0;
    int Color = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int Width = 0;
    int Save = 0;
    int Interval = 0;
};

struct TargetSettings {  // sight circles and cross line
    int ShowCrossLine = 0;
    int ShowText = 0;
    POINT Pos = {};
    int LinePenStyle = 0;
    int LineWidth = 0;
    int LineColor = 0;
    int ShowCircle = 0;
    int Interval = 0;
    int DrawCenter = 0;
    int CirclePenStyle = 0;
    int CircleWidth = 0;
    int CircleColor = 0;
    int CircleNum = 0;
    int ShowPitch = 0;
    int Unit = 0;
    int SaveFlg = 0;
    int TextColor = 0;
    LOGFONTW Font = {};
};

struct ScaleSelection {  // calibration entries
    int Select = 0;      // index of the current entry
    int ShowScale = 0;   // draw the scale bar
    int ShowCAL = 0;     // draw the reference cross
};
