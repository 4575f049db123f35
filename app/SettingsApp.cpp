#include "app/SettingsApp.h"

#include <mutex>

#include "app/MeasureApp.h"
#include "app/ProfileKeys.h"
#include "view/ImageWindowApp.h"

namespace {

#define APP(member) PROFILE_FIELD(CMeasureApp, member)
using K = KeyKind;
constexpr double kMaxMs = 86400000;  // timers: at most a day

const wchar_t kOption[] = L"Option";
const wchar_t kThumbNail[] = L"ThumbNail";
const wchar_t kDesign[] = L"Design";
const wchar_t kTwoCamMode[] = L"2CamMode";

const ProfileKey kOptionHeadKeys[] = {
    RangedKey(L"SaveOrign", K::Int, APP(m_nRecFolderMode), 0, 0, 1),
    RangedKey(L"ShowPos", K::Int, APP(m_nRecTextPos), 1, 0, 4),
};

const ProfileKey kThumbNailKeys[] = {
    RangedKey(L"TNTime", K::Int, APP(m_ThumbNail.TNTime), 10, 1, kMaxMs),
    RangedKey(L"FolderTime", K::Int, APP(m_ThumbNail.FolderTime), 500, 1, kMaxMs),
    {L"TNShow", K::Int, APP(m_ThumbNail.TNShow), 0},
    {L"FolderCheck", K::Int, APP(m_ThumbNail.FolderCheck), 1},
};

const ProfileKey kZoomKeys[] = {
    RangedKey(L"Scale0", K::Int, APP(m_nZoom[0]), 100, 0, 10000),
    RangedKey(L"Scale1", K::Int, APP(m_nZoom[1]), 100, 0, 10000),
};

const ProfileKey kOptionRestKeys[] = {
    {L"ShowMenu", K::Int, APP(m_bShowMenu), 1},
    {L"ShowThumbnail", K::Int, APP(m_bShowThumbnail), 1},
    {L"AutoFocus.Min", K::Int, APP(m_AutoFocus.Min), 80},
    {L"AutoFocus.Max", K::Int, APP(m_AutoFocus.Max), 180},
    {L"AutoFocus.Always", K::Int, APP(m_AutoFocus.Always), 0},
    {L"AutoFocus.TH", K::Int, APP(m_AutoFocus.TH), 60},
    {L"Save.Auto", K::Int, APP(m_Save.Auto), 0},
    {L"Save.AutoMode", K::Int, APP(m_Save.AutoMode), 0},
    {L"Save.Measure", K::Int, APP(m_Save.Measure), 1},
    {L"Save.MeasureMode", K::Int, APP(m_Save.MeasureMode), 1},
    RangedKey(L"Save.FilterIndex", K::Int, APP(m_Save.FilterIndex), 1, 1, 4),
    RangedKey(L"Save.FileType[0]", K::Int, APP(m_Save.FileType[0]), 1, 1, 4),
    RangedKey(L"Save.FileType[1]", K::Int, APP(m_Save.FileType[1]), 3, 1, 4),
    RangedKey(L"Save.JpegRate", K::Int, APP(m_Save.JpegRate), 50, 0, 100),
    {L"Save.SaveArea", K::Int, APP(m_Save.SaveArea), 0},
    // The save and slide-show intervals may be 0: the options pages store 0 for an interval of 0.
    RangedKey(L"AutoSave.Timer", K::Int, APP(m_AutoSave.Timer), 1000, 0, kMaxMs),
    {L"AutoSave.ReDraw", K::Int, APP(m_AutoSave.ReDraw), 1},
    RangedKey(L"Show.Timer", K::Int, APP(m_Show.Timer), 300, 0, kMaxMs),
    RangedKey(L"Show.Skip", K::Int, APP(m_Show.Skip), 10, 0, 1000000),
    {L"Show.Controller", K::Int, APP(m_Show.Controller), 0},
    {L"Show.Measure", K::Int, APP(m_Show.Measure), 0},
    {L"Show.Click0", K::Int, APP(m_Show.Click0), 1},
    {L"Show.Click1", K::Int, APP(m_Show.Click1), 5},
    {L"Show.Click2", K::Int, APP(m_Show.Click2), 0},
    {L"Show.Click3", K::Int, APP(m_Show.Click3), 0},
    {L"Profile.Param.ShowL", K::Int, APP(m_Profile.Param.ShowL), 1},
    {L"Profile.Param.ShowR", K::Int, APP(m_Profile.Param.ShowR), 0},
    {L"Profile.Param.ShowG", K::Int, APP(m_Profile.Param.ShowG), 0},
    {L"Profile.Param.ShowB", K::Int, APP(m_Profile.Param.ShowB), 0},
    {L"Profile.Param.BackColor", K::Int, APP(m_Profile.Param.BackColor), 0},
    TextKey(L"Save.Base", APP(m_Save.Base), kPathChars),
};

const ProfileKey kDesignHeadKeys[] = {
    {L"Move", K::Int, APP(m_Design.Move), 0},
    {L"SplitPos", K::Int, APP(m_Design.SplitPos), 0},
    {L"Flg", K::Int, APP(m_Design.Flg), 1},
    {L"MenuLR", K::Int, APP(m_Design.MenuLR), 0},
    {L"TNTB", K::Int, APP(m_Design.TNTB), 0},
    {L"TNPriority", K::Int, APP(m_Design.TNPriority), 0},
    RangedKey(L"Select", K::Int, APP(m_Design.Select), -1, -1, 1),
};

const ProfileKey kLoginKeys[] = {
    {L"Login", K::Int, APP(m_Design.Login), 1},
};

const ProfileKey kTwoCamModeKeys[] = {
    {L"Run", K::Int, APP(m_TwoCamMode[0]), 0},
    {L"Camera", K::Int, APP(m_TwoCamMode[1]), 0},
    {L"Scale", K::Int, APP(m_TwoCamMode[2]), 0},
    {L"Save", K::Int, APP(m_TwoCamMode[3]), 0},
    {L"CamSet", K::Int, APP(m_TwoCamMode[4]), 0},
    {L"Filter", K::Int, APP(m_TwoCamMode[5]), 0},
    {L"Binary", K::Int, APP(m_TwoCamMode[6]), 0},
    {L"AI", K::Int, APP(m_TwoCamMode[7]), 0},
    {L"Measure", K::Int, APP(m_TwoCamMode[8]), 0},
};

#undef APP

// The default of both folder keys: the data folder's sub-folder "Image".
void ImageFolder(CMeasureApp& app, wchar_t (&out)[kPathChars]) {
    FormatText(out, L"%sImage\\", app.m_szDataDir);
}

void ReadCategories(CMeasureApp& app) {
    const wchar_t* ini = app.m_szIniPath;
    for (int k = 1; k <= kCategoryCount; ++k) {
        CategorySetting& c = app.m_Category[k - 1];
        wchar_t key[64];
        // The number is a group index and the show flag a switch: anything else keeps the value.
        int number = ReadProfileInt(kDesign, FormatText(key, L"Category.Number%d", k), c.number, ini);
        if (number >= 0 && number < kCategoryCount) c.number = number;
        int show = ReadProfileInt(kDesign, FormatText(key, L"Category.Show%d", k), c.show, ini);
        if (show == 0 || show == 1) c.show = show;
    }
}

void WriteCategories(CMeasureApp& app) {
    for (int k = 1; k <= kCategoryCount; ++k) {
        wchar_t key[64];
        WriteProfileInt(kDesign, FormatText(key, L"Category.Number%d", k), app.m_Category[k - 1].number, app.m_szIniPath);
        WriteProfileInt(kDesign, FormatText(key, L"Category.Show%d", k), app.m_Category[k - 1].show, app.m_szIniPath);
    }
}

// The "AutoFocus" options among these are read by the image windows' workers in their focus turns,
// under the sweep's lock; a reset or a reading of the file while a camera runs writes them under it.
void DefaultOptionRest(CMeasureApp& app) {
    const std::lock_guard<std::mutex> hold(app.m_focusSweep.lock);
    DefaultProfileKeys(kOptionRestKeys, &app);
}

}  // namespace

void DefaultAppSettings(CMeasureApp& app) {
    DefaultProfileKeys(kOptionHeadKeys, &app);
    app.m_szRecDir[0] = 0;  // formed from the data folder when the file is read
    DefaultProfileKeys(kThumbNailKeys, &app);
    app.m_nThumbTimer = 10;
    DefaultProfileKeys(kZoomKeys, &app);
    // The still folder is left as it is: the reading replaces it whole (with the data folder's
    // "Image" when the file has none). Emptied here, a still saved by the interval saving during a
    // settings reset would go to the working folder.
    DefaultOptionRest(app);
    DefaultProfileKeys(kDesignHeadKeys, &app);
    DefaultProfileKeys(kLoginKeys, &app);
    for (int k = 0; k < kCategoryCount; ++k) app.m_Category[k] = CategorySetting{k, 1};
    app.m_ptSplitDrag = POINT{};
    DefaultProfileKeys(kTwoCamModeKeys, &app);
}

void ReadOptionHead(CMeasureApp& app) {
    ReadProfileKeys(kOptionHeadKeys, &app, kOption, app.m_szIniPath);
    wchar_t folder[kPathChars];
    ImageFolder(app, folder);
    ReadProfileText(kOption, L"SaveDir", folder, app.m_szRecDir, kPathChars, app.m_szIniPath);
}

void WriteOptionHead(CMeasureApp& app) {
    WriteProfileKeys(kOptionHeadKeys, &app, kOption, app.m_szIniPath);
    WriteProfileText(kOption, L"SaveDir", app.m_szRecDir, app.m_szIniPath);
}

void ReadThumbNailAndOption(CMeasureApp& app) {
    ReadProfileKeys(kThumbNailKeys, &app, kThumbNail, app.m_szIniPath);
    app.m_nThumbTimer = app.m_ThumbNail.TNTime;
    ReadProfileKeys(kZoomKeys, &app, kOption, app.m_szIniPath);
    wchar_t folder[kPathChars];
    ImageFolder(app, folder);
    wchar_t still[kPathChars];
    ReadProfileText(kOption, L"CurDir", folder, still, kPathChars, app.m_szIniPath);
    CreateDirectoryW(still, nullptr);
    // Under the folder's lock, as the thumbnail pane sets it: a display thread saving a still
    // copies it meanwhile.
    dv::view::DefaultImageWindowApp().SetCurDir(still);
    const std::lock_guard<std::mutex> hold(app.m_focusSweep.lock);  // see DefaultOptionRest
    ReadProfileKeys(kOptionRestKeys, &app, kOption, app.m_szIniPath);
}

void WriteThumbNailAndOption(CMeasureApp& app) {
    WriteProfileKeys(kThumbNailKeys, &app, kThumbNail, app.m_szIniPath);
    WriteProfileText(kOption, L"CurDir", app.m_szCurDir, app.m_szIniPath);
    WriteProfileKeys(kZoomKeys, &app, kOption, app.m_szIniPath);
    WriteProfileKeys(kOptionRestKeys, &app, kOption, app.m_szIniPath);
}

void ReadDesignHead(CMeasureApp& app) {
    ReadProfileKeys(kDesignHeadKeys, &app, kDesign, app.m_szIniPath);
}

void ReadDesignTail(CMeasureApp& app) {
    ReadProfileKeys(kLoginKeys, &app, kDesign, app.m_szIniPath);
    ReadCategories(app);
}

void WriteDesign(CMeasureApp& app) {
    WriteProfileKeys(kDesignHeadKeys, &app, kDesign, app.m_szIniPath);
    WriteProfileKeys(kLoginKeys, &app, kDesign, app.m_szIniPath);
    WriteCategories(app);
}

void ReadTwoCamMode(CMeasureApp& app) {
    ReadProfileKeys(kTwoCamModeKeys, &app, kTwoCamMode, app.m_szIniPath);
}

void WriteTwoCamMode(CMeasureApp& app) {
    WriteProfileKeys(kTwoCamModeKeys, &app, kTwoCamMode, app.m_szIniPath);
}
