#include "app/SettingsMeasure.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/MeasureApp.h"
#include "app/ProfileKeys.h"
#include "app/StagedFile.h"
#include "platform/FileMove.h"
#include "measure/Calibration.h"
#include "measure/MeasureItemsLock.h"
#include "measure/RecordBounds.h"

static_assert(kMaxCrossLineRecords == dv::measure::kMaxCrossLines, "the file holds every cross line the chain takes");

namespace {

#define APP(member) PROFILE_FIELD(CMeasureApp, member)
using K = KeyKind;
constexpr int kFaceChars = LF_FACESIZE;
const wchar_t kDefaultFace[] = L"MS UI Gothic";
constexpr double kMaxPen = dv::measure::kMaxPenWidth;  // pen widths

const wchar_t kMeasure[] = L"Measure";
const wchar_t kScale[] = L"Scale";
const wchar_t kCounter[] = L"Counter";

const ProfileKey kMeasureKeys[] = {
    {L"LineColor", K::Color, APP(m_workspace.m_proto.m_crLine), 255},
    RangedKey(L"LineSize", K::Int, APP(m_workspace.m_proto.m_nLineWidth), 1, 0, kMaxPen),
    {L"TextColor", K::Color, APP(m_workspace.m_proto.m_crText), 255},
    RangedKey(L"lfHeight", K::Long, APP(m_workspace.m_proto.m_font.lfHeight), 16, -1000, 1000),
    {L"lfCharSet", K::Byte, APP(m_workspace.m_proto.m_font.lfCharSet), 128},
    TextKey(L"lfFaceName", APP(m_workspace.m_proto.m_font.lfFaceName), kFaceChars, kDefaultFace),
    {L"m_Measure.SaveFlg", K::Int, APP(m_Measure.SaveFlg), 1},
    {L"m_Measure.ShowFlg", K::Int, APP(m_Measure.ShowFlg), 0},
    {L"m_Measure.ShowXY", K::Int, APP(m_Measure.ShowXY), 0},
    {L"CrossLine.LineColor", K::Color, APP(m_workspace.m_protoCross.m_crLine), 255},
    RangedKey(L"CrossLine.LineSize", K::Int, APP(m_workspace.m_protoCross.m_nLineWidth), 1, 0, kMaxPen),
    {L"CrossLine.TextColor", K::Color, APP(m_workspace.m_protoCross.m_crText), 255},
    RangedKey(L"CrossLine.Font.lfHeight", K::Long, APP(m_workspace.m_protoCross.m_font.lfHeight), 16, -1000, 1000),
    {L"CrossLine.Font.lfCharSet", K::Byte, APP(m_workspace.m_protoCross.m_font.lfCharSet), 128},
    TextKey(L"CrossLine.Font.lfFaceName", APP(m_workspace.m_protoCross.m_font.lfFaceName), kFaceChars, kDefaultFace),
    {L"m_Grid.ShowFlg", K::Int, APP(m_Grid.ShowFlg), 0},
    {L"m_Grid.Color", K::Int, APP(m_Grid.Color), 16744448},
    {L"m_Grid.OffsetX", K::Int, APP(m_Grid.OffsetX), 0},
    {L"m_Grid.OffsetY", K::Int, APP(m_Grid.OffsetY), 0},
    RangedKey(L"m_Grid.Width", K::Int, APP(m_Grid.Width), 0, 0, kMaxPen),
    {L"m_Grid.Save", K::Int, APP(m_Grid.Save), 0},
    RangedKey(L"m_Grid.Interval", K::Int, APP(m_Grid.Interval), 100, 1, 100000),
    {L"m_Target.ShowCrossLine", K::Int, APP(m_Target.ShowCrossLine), 0},
    {L"m_Target.ShowText", K::Int, APP(m_Target.ShowText), 0},
    {L"m_Target.Pos.x", K::Long, APP(m_Target.Pos.x), 320},
    {L"m_Target.Pos.y", K::Long, APP(m_Target.Pos.y), 240},
    RangedKey(L"m_Target.LinePenStyle", K::Int, APP(m_Target.LinePenStyle), 0, 0, 6),
    RangedKey(L"m_Target.LineWidth", K::Int, APP(m_Target.LineWidth), 1, 0, kMaxPen),
    {L"m_Target.LineColor", K::Int, APP(m_Target.LineColor), 255},
    {L"m_Target.ShowCircle", K::Int, APP(m_Target.ShowCircle), 0},
    RangedKey(L"m_Target.Interval", K::Int, APP(m_Target.Interval), 60, 1, 100000),
    {L"m_Target.DrawCenter", K::Int, APP(m_Target.DrawCenter), 0},
    RangedKey(L"m_Target.CirclePenStyle", K::Int, APP(m_Target.CirclePenStyle), 0, 0, 6),
    RangedKey(L"m_Target.CircleWidth", K::Int, APP(m_Target.CircleWidth), 1, 0, kMaxPen),
    {L"m_Target.CircleColor", K::Int, APP(m_Target.CircleColor), 65280},
    RangedKey(L"m_Target.CircleNum", K::Int, APP(m_Target.CircleNum), 5, 0, 1000),
    {L"m_Target.ShowPitch", K::Int, APP(m_Target.ShowPitch), 1},
    RangedKey(L"m_Target.Unit", K::Int, APP(m_Target.Unit), 4, 0, 4),
    {L"m_Target.SaveFlg", K::Int, APP(m_Target.SaveFlg), 0},
    {L"m_Target.TextColor", K::Int, APP(m_Target.TextColor), 255},
    RangedKey(L"m_Target.Font.lfHeight", K::Long, APP(m_Target.Font.lfHeight), 16, -1000, 1000),
    {L"m_Target.Font.lfCharSet", K::Byte, APP(m_Target.Font.lfCharSet), 128},
    TextKey(L"m_Target.Font.lfFaceName", APP(m_Target.Font.lfFaceName), kFaceChars, kDefaultFace),
    RangedKey(L"ListCount", K::Int, APP(m_Measure.ListCount), 20, 1, 1000),
    {L"CrossPosFlg", K::Int, APP(m_workspace.m_bCrossShowPos), 1},
};

const ProfileKey kScaleHeadKeys[] = {
    {L"m_Scale.Select", K::Int, APP(m_Scale.Select), 0},  // kept as stored; its readers bound it
    {L"m_Scale.ShowScale", K::Int, APP(m_Scale.ShowScale), 0},
    {L"m_Scale.ShowCAL", K::Int, APP(m_Scale.ShowCAL), 0},
};

const ProfileKey kCounterKeys[] = {
    {L"Type", K::Int, APP(m_counter.m_nType), 0},
    {L"Color", K::Color, APP(m_counter.m_crColor), 65280},
    RangedKey(L"Min", K::Int, APP(m_counter.m_nMin), 10, 1, 10000),
    RangedKey(L"Max", K::Int, APP(m_counter.m_nMax), 10000, 1, 1000000),
    RangedKey(L"Level", K::Int, APP(m_counter.m_nLevel), 20, 1, 255),
    RangedKey(L"ListCount", K::Int, APP(m_counter.m_nListCount), 20, 1, 1000),
    {L"LineColor", K::Color, APP(m_counter.m_proto.m_crLine), 65280},
    {L"m_Counter.SaveFlg", K::Int, APP(m_counter.m_bSaveFlg), 0},
};

#undef APP
#define ENTRY(member) PROFILE_FIELD(SCALEPARAM, member)

// A real length of the calibration cross: the dialog takes only a positive one, and a stored 0 or
// less would give no units per pixel (or negative ones) to every measurement.
bool IsLength(double v) { return v > 0.0; }

// One calibration entry; each key takes "_<k>". The defaults are those of an entry read from the
// file; the entry "Default" differs in its name and in Scale.Save.
const ProfileKey kScaleEntryKeys[] = {
    TextKey(L"Scale.Name", ENTRY(Name), 64),
    CheckedKey(L"Scale.x", K::Double, ENTRY(x), 100.0, IsLength),
    CheckedKey(L"Scale.y", K::Double, ENTRY(y), 100.0, IsLength),
    RangedKey(L"Scale.Unit", K::Int, ENTRY(Unit), 0, 0, 3),
    RangedKey(L"Scale.Da", K::Int, ENTRY(Da), 1, 1, 9),
    {L"Scale.Pos.x", K::Long, ENTRY(Pos.x), 100},
    {L"Scale.Pos.y", K::Long, ENTRY(Pos.y), 100},
    {L"Scale.Size.left", K::Long, ENTRY(Size.left), 100},
    {L"Scale.Size.top", K::Long, ENTRY(Size.top), 100},
    {L"Scale.Size.right", K::Long, ENTRY(Size.right), 100},
    {L"Scale.Size.bottom", K::Long, ENTRY(Size.bottom), 100},
    RangedKey(L"Scale.Scale.Type", K::Int, ENTRY(Scale.Type), 0, 0, 1),
    {L"Scale.Scale.Pos.x", K::Long, ENTRY(Scale.Pos.x), 150},
    {L"Scale.Scale.Pos.y", K::Long, ENTRY(Scale.Pos.y), 150},
    {L"Scale.Scale.Size.x", K::Double, ENTRY(Scale.Size.x), 100.0},
    {L"Scale.Scale.Size.y", K::Double, ENTRY(Scale.Size.y), 100.0},
    {L"Scale.Scale.Color", K::Color, ENTRY(Scale.Color), 65280},
    RangedKey(L"Scale.Scale.Width", K::Int, ENTRY(Scale.Width), 1, 0, kMaxPen),
    {L"Scale.Scale.Save", K::Int, ENTRY(Scale.Save), 1},
    {L"Scale.Scale.TextColor", K::Color, ENTRY(Scale.TextColor), 255},
    RangedKey(L"Scale.Scale.Font.lfHeight", K::Long, ENTRY(Scale.Font.lfHeight), 16, -1000, 1000),
    {L"Scale.Scale.Font.lfCharSet", K::Byte, ENTRY(Scale.Font.lfCharSet), 128},
    TextKey(L"Scale.Scale.Font.lfFaceName", ENTRY(Scale.Font.lfFaceName), kFaceChars, kDefaultFace),
};

#undef ENTRY

// An entry with the defaults of the table (its font cleared first), not linked.
SCALEPARAM DefaultScaleEntry(int id) {
    SCALEPARAM e;
    e.Scale.Font = LOGFONTW{};
    DefaultProfileKeys(kScaleEntryKeys, &e);
    e.m_nId = id;
    return e;
}

// The entry at "m_Scale.Select" (the last one when the index runs past the end, the first for a
// negative index) becomes the current calibration of the default-style prototype. An empty chain
// leaves the current calibration as it is.
void ApplyCurrentCalibration(CMeasureApp& app) {
    ScopedMeasureItemsLock lock;  // the walk moves the cursor the display threads start from
    CScaleChain& chain = app.m_scaleChain;
    if (!chain.ToFirst()) return;
    for (int i = 0; i < app.m_Scale.Select && chain.m_pCur->m_pNext; ++i) chain.m_pCur = chain.m_pCur->m_pNext;
    const SCALEPARAM& e = *chain.m_pCur;
    CMeasureBase& proto = app.m_workspace.m_proto;
    proto.m_nUnit = e.Unit;
    proto.m_nDecimals = e.Da;
    // The dialog's rule (arms count at least 1 pixel); a direction without a finite value keeps its own.
    const double ux = e.UnitsPerPixelX(), uy = e.UnitsPerPixelY();
    if (std::isfinite(ux)) proto.m_dUnitX = ux;
    if (std::isfinite(uy)) proto.m_dUnitY = uy;
}

void ReadScaleSection(CMeasureApp& app) {
    const wchar_t* ini = app.m_szIniPath;
    int count = ReadProfileInt(kScale, L"m_ScaleCount", 0, ini);
    // A count below 1, or past any the program writes, reads as none, which gives "Default": an
    // empty chain would be saved as 0 and read as "Default" at the next start, so the calibration
    // would change between two starts from the same file.
    if (count < 1 || count > kMaxScaleEntries) count = 0;
    ReadProfileKeys(kScaleHeadKeys, &app, kScale, ini);

    // The entries are read into a chain of their own and exchanged under the items' lock: the
    // display threads walk the calibration chain under it, also while a settings reset reads the file.
    CScaleChain fresh;
    for (int k = 0; k < count; ++k) {
        SCALEPARAM e = DefaultScaleEntry(NewScaleId(fresh));
        ReadProfileKeys(kScaleEntryKeys, &e, kScale, ini, k);
        fresh.AddCopy(e);
    }
    if (count == 0) {
        SCALEPARAM e = DefaultScaleEntry(NewScaleId(fresh));
        wcscpy(e.Name, L"Default");
        e.Scale.Save = 0;
        fresh.AddCopy(e);
    }
    ScopedMeasureItemsLock lock;
    CScaleChain& chain = app.m_scaleChain;
    chain.RemoveAll();
    if (fresh.ToFirst())
        for (const SCALEPARAM* e = fresh.m_pCur; e; e = e->m_pNext) chain.AddCopy(*e);
    ApplyCurrentCalibration(app);
}

void WriteScaleSection(CMeasureApp& app) {
    const wchar_t* ini = app.m_szIniPath;
    CScaleChain& chain = app.m_scaleChain;
    WriteProfileInt(kScale, L"m_ScaleCount", chain.m_nCount, ini);
    WriteProfileKeys(kScaleHeadKeys, &app, kScale, ini);
    if (!chain.ToFirst()) return;
    int k = 0;
    for (SCALEPARAM* e = chain.m_pCur; e; e = e->m_pNext, ++k) WriteProfileKeys(kScaleEntryKeys, e, kScale, ini, k);
}

// The file's first `limit` bytes (all of a smaller file) and its size; Missing when it is not there,
// Unreadable when it is there and cannot be opened within the wait, or its size or those bytes
// cannot be read.
enum class FileRead { Missing, Unreadable, Ok };
FileRead ReadFileHead(LPCWSTR path, std::vector<unsigned char>& data, size_t limit, unsigned long long& size) {
    const dv::FileOpenedWaitingForReaders file(path, GENERIC_READ, FILE_SHARE_READ);
    if (file.Missing()) return FileRead::Missing;
    if (!file.Opened()) return FileRead::Unreadable;
    LARGE_INTEGER whole{};
    if (!GetFileSizeEx(file.Handle(), &whole) || whole.QuadPart < 0) return FileRead::Unreadable;
    size = static_cast<unsigned long long>(whole.QuadPart);
    data.resize(static_cast<size_t>(size < limit ? size : limit));
    DWORD got = 0;
    if (!data.empty() &&
        (!ReadFile(file.Handle(), data.data(), static_cast<DWORD>(data.size()), &got, nullptr) || got != data.size()))
        return FileRead::Unreadable;
    return FileRead::Ok;
}

bool RecordIsSound(const CrossLineRecord& r) {
    return r.length == static_cast<int32_t>(sizeof(CrossLineBody)) && r.body.kind == kKindCrossLine &&
           (r.body.camera == 0 || r.body.camera == 1) && dv::measure::RecordPointIsSound(r.body.point) &&
           dv::measure::RecordStyleIsSound(r.body.lineWidth, r.body.font);
}

}  // namespace

void DefaultMeasureSettings(CMeasureApp& app) {
    CMeasureWorkspace& ws = app.m_workspace;
    ws.m_proto.m_font = LOGFONTW{};
    ws.m_protoCross.m_font = LOGFONTW{};
    app.m_Target.Font = LOGFONTW{};
    DefaultProfileKeys(kMeasureKeys, &app);
    app.m_nTargetDrag = -1;
    ws.DiscardNewItem();
    ws.m_dLastLength = ws.m_dLastArea = ws.m_dLastAngle = 0.0;

    DefaultProfileKeys(kScaleHeadKeys, &app);
    DefaultProfileKeys(kCounterKeys, &app);
    app.m_counter.m_proto.m_nLineWidth = 1;
}

void ReadMeasureSections(CMeasureApp& app) {
    ReadProfileKeys(kMeasureKeys, &app, kMeasure, app.m_szIniPath);
    ReadScaleSection(app);
    ReadProfileKeys(kCounterKeys, &app, kCounter, app.m_szIniPath);
    unsigned long long records = 0;
    const CrossLineFileRead read = ReadCrossLineFile(app.m_workspace, app.m_szCrossLinePath, &records);
    app.m_bCrossLineFileRefused = read == CrossLineFileRead::Refused;
    app.m_bCrossLineFileNotRead = read == CrossLineFileRead::NotRead;
    app.m_nCrossLinesInFile = records;
}

void WriteMeasureSections(CMeasureApp& app) {
    WriteProfileKeys(kMeasureKeys, &app, kMeasure, app.m_szIniPath);
    WriteScaleSection(app);
    WriteProfileKeys(kCounterKeys, &app, kCounter, app.m_szIniPath);
}

bool WriteCrossLines(CMeasureApp& app) {
    // Unread, the file may hold every cross line the user has: whatever this run made, it is not
    // this run's to replace, empty or delete.
    if (app.m_bCrossLineFileNotRead) return true;
    return WriteCrossLineFile(app.m_workspace, app.m_szCrossLinePath, app.m_bCrossLineFileRefused) != 0;
}

CrossLineFileRead ReadCrossLineFile(CMeasureWorkspace& ws, LPCWSTR path, unsigned long long* records) {
    if (records) *records = 0;
    std::vector<unsigned char> data;
    unsigned long long size = 0;
    // A file of an earlier build may hold more records than the chain takes: the first of them are
    // read, and only they (drawn, each cross line costs every paint).
    const FileRead read = ReadFileHead(path, data, sizeof(CrossLineRecord) * kMaxCrossLineRecords, size);
    if (read == FileRead::Missing) return CrossLineFileRead::Read;
    if (read == FileRead::Unreadable) return CrossLineFileRead::NotRead;
    if (size % sizeof(CrossLineRecord) != 0) return CrossLineFileRead::Refused;
    const size_t count = data.size() / sizeof(CrossLineRecord);
    std::vector<CrossLineRecord> head(count);
    if (count) std::memcpy(head.data(), data.data(), data.size());
    for (const CrossLineRecord& r : head)
        if (!RecordIsSound(r)) return CrossLineFileRead::Refused;
    for (const CrossLineRecord& r : head) {
        auto* item = new (std::nothrow) CDrawCrossLine;
        if (!item) return CrossLineFileRead::Refused;
        if (!item->LoadCrossLineRecord(&r.body)) {
            item->DeleteItem();
            return CrossLineFileRead::Refused;
        }
        ws.m_chain.Add(item);
    }
    if (records) *records = size / sizeof(CrossLineRecord);
    return CrossLineFileRead::Read;
}

int WriteCrossLineFile(CMeasureWorkspace& ws, LPCWSTR path, bool keepWithoutCrossLines) {
    std::vector<CrossLineRecord> records;
    bool empty = true;
    {
        ScopedMeasureItemsLock lock;  // the walk moves the cursor the display threads start from
        CMeasureChain& chain = ws.m_chain;
        empty = chain.m_nCount == 0;
        if (chain.ToFirst())
            for (CMeasureBase* item = chain.m_pCur; item; item = item->m_pNext)
                if (item->m_nKind == kKindCrossLine && records.size() < static_cast<size_t>(kMaxCrossLineRecords))
                    records.push_back(MakeCrossLineRecord(*item));
    }
    // A file the start refused is all the user has of those cross lines: a run that made none
    // neither deletes it nor empties it.
    if (keepWithoutCrossLines && records.empty()) return 1;
    if (empty) {
        DeleteFileW(path);
        return 1;
    }
    return ReplaceFileWhole(path, records.data(), records.size() * sizeof(CrossLineRecord)) ? 1 : 0;
}

void ApplyCalibrationToPrototype(CMeasureApp& app) { ApplyCurrentCalibration(app); }
