// The size lists of the camera settings dialog: per camera model in the registry, fixed for four
// types, and the DirectShow device's own formats.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/MeasureApp.h"
#include "camera/CameraModelTable.h"
#include "camera/CameraUnit.h"
#include "platform/RegistryKey.h"
#include "platform/Texts.h"
#include "settings/CameraSetDlg.h"
#include "settings/FourccName.h"
#include "settings/ModelRegistry.h"

namespace {

// Each entry is a sub-key of the model key, numbered with two digits: entry 3 is "Size_03".
constexpr wchar_t kEntryKeyFormat[] = L"Size_%02d";
constexpr int kBufValue = 10;  // "Buf": written for the size list's readers, always 10

struct FixedSize {
    int width, height;
};
// LoadSizeList copies these lists into m_SizeList for their types before any registry reading.
const FixedSize kSizes101[] = {{640, 480}, {640, 470}, {720, 480}, {720, 470},
                               {720, 576}, {720, 560}, {768, 576}, {768, 560}};
const FixedSize kSizes102[] = {{720, 480}, {720, 470}};
const FixedSize kSizes95[] = {{3664, 2748}, {1920, 1080}, {1280, 720}};
const FixedSize kSizes75[] = {{2592, 1944}, {1920, 1080}, {1280, 960}, {1280, 720}, {640, 480}, {320, 240}};

struct FixedList {
    int type;
    const FixedSize* sizes;
    int count;
};
// Each count comes from std::size of its array, so a row's count always matches its sizes.
const FixedList kFixedLists[] = {
    {101, kSizes101, static_cast<int>(std::size(kSizes101))},
    {102, kSizes102, static_cast<int>(std::size(kSizes102))},
    {95, kSizes95, static_cast<int>(std::size(kSizes95))},
    {75, kSizes75, static_cast<int>(std::size(kSizes75))},
};

struct HalfModeRow {
    int type;
    FixedSize size;
};
// One size per listed type; FixedHalfModeSize finds none for any other type.
const HalfModeRow kHalfModeSizes[] = {
    {28, {2048, 1536}}, {31, {2048, 1536}}, {30, {2432, 2048}}, {32, {2432, 2048}},
    {35, {2848, 2848}}, {36, {1440, 1080}}, {43, {4096, 3008}},
};

const FixedList* FindFixedList(int type) {
    for (const FixedList& list : kFixedLists)
        if (list.type == type) return &list;
    return nullptr;
}

// The model key of a type code 1..113; null when it has none.
const wchar_t* ModelKeyOfType(int type) {
    // A type below 1 returns null without a table lookup. A row whose key is an empty string also
    // gives null.
    if (type < 1) return nullptr;
    const CameraModelInfo* row = FindCameraModel(type);
    return row && row->registryKey[0] ? row->registryKey : nullptr;
}

void EntryKeyName(int index, wchar_t (&name)[16]) { FormatText(name, kEntryKeyFormat, index); }

}  // namespace

// The first matching row fills the outputs; they stay untouched when the result is false. For
// example, type 36 gives 1440 x 1080.
bool FixedHalfModeSize(int type, int* width, int* height) {
    for (const HalfModeRow& row : kHalfModeSizes) {
        if (row.type != type) continue;
        *width = row.size.width;
        *height = row.size.height;
        return true;
    }
    return false;
}

int CCameraSetDlg::StoreDirectShowFormats(const CaptureFormat* formats, bool fillControl) {
    // Both lists are cleared, so every slot past the new count reads zero.
    std::fill(std::begin(m_SizeList), std::end(m_SizeList), OutputSizeEntry{});
    std::fill(m_FormatList.begin(), m_FormatList.end(), CameraFormatEntry{});
    m_nSizeCount = 0;
    // Each format needs a size entry as well: formats beyond the size list's room are dropped.
    const int room = std::min(kMaxOutputSizes, kMaxFormatEntries);
    for (int i = 0; i < room; ++i) {
        const CaptureFormat& f = formats[i];
        // The list ends at the first format whose width and height are both 0. A format with only
        // one zero dimension is kept.
        if (f.width == 0 && f.height == 0) break;
        m_SizeList[i] = {f.width, f.height, 0, 0};
        CameraFormatEntry& format = m_FormatList[i];
        format.subtype = f.subtype;
        // When the subtype has no known four-character name, the description falls back to
        // kUnknownFormatName.
        if (!GetFourccName(f.subtype, format.description, kFormatDescriptionChars))
            FormatText(format.description, kUnknownFormatName);
        m_nSizeCount = i + 1;
        // With fillControl false, as LoadSizeList uses it, only the two arrays are filled and the
        // combo stays as it is.
        if (!fillControl) continue;
        wchar_t text[kTextMax];
        SizeEntryText(i, text, kTextMax);
        m_cbSize.AddString(text);
    }
    return m_nSizeCount;
}

int CCameraSetDlg::LoadSizeList() {
    CCameraUnit& camera = Camera();
    const int type = camera.m_Type;
    // For a fixed type, the list and a selection of 0 are set here. The steps below may still
    // replace the selection from the registry.
    if (const FixedList* fixed = FindFixedList(type)) {
        m_nSizeCount = fixed->count;
        for (int i = 0; i < fixed->count; ++i) m_SizeList[i] = {fixed->sizes[i].width, fixed->sizes[i].height, 0, 0};
        m_nSelectedSize = 0;
    }
    const wchar_t* modelKey = ModelKeyOfType(type);

    // For DirectShow, the device's formats make up the list and only the selection comes from the
    // model key. When the device gives none, 0 is returned and the lists stay.
    if (type == kCameraTypeDirectShow) {
        std::vector<CaptureFormat> formats(kMaxCaptureFormats, CaptureFormat{});
        if (!camera.GetDirectShowFormats(formats.data())) return 0;
        StoreDirectShowFormats(formats.data(), false);
        m_nSelectedSize = 0;
        RegistryKey model;
        if (modelKey && model.Open(ModelRegistryRoot(), modelKey)) model.ReadDword(kOutputSizeSelection, m_nSelectedSize);
        const bool inList = m_nSelectedSize >= 0 && m_nSelectedSize < m_nSizeCount;
        // A selection pointing outside the list, or at an all-zero entry, falls back to 0.
        if (!inList || (m_SizeList[m_nSelectedSize].width == 0 && m_SizeList[m_nSelectedSize].height == 0))
            m_nSelectedSize = 0;
        return 1;
    }
    // A type without a model key has nothing to load or store: the lists keep what they hold.
    if (!modelKey) return 0;

    RegistryKey model;
    RegistryKey first;
    wchar_t name[16];
    EntryKeyName(0, name);
    // A missing model key or a missing "Size_00" sub-key both count as first use. One default
    // entry is saved, full subsampling is set, and the key is opened again.
    if (!model.Open(ModelRegistryRoot(), modelKey) || !first.Open(model.Get(), name)) {
        // A model opened for the first time: one entry of its default size.
        m_nSizeCount = 1;
        m_nSelectedSize = 0;
        m_SizeList[0] = DefaultOutputSize(camera);
        camera.m_SubSample = kSubsampleFull;
        SaveSizeList();
        model.Close();
        if (!model.Open(ModelRegistryRoot(), modelKey)) return 0;
    }
    first.Close();

    // Types with a fixed size list keep the list they already hold; only the selection is read
    // from the registry.
    if (!camera.HasFixedSizeList()) m_nSizeCount = ReadOutputSizes(model.Get(), m_SizeList);
    model.ReadDword(kOutputSizeSelection, m_nSelectedSize);
    // A selection outside the list (edited by hand, or a list cut short) is the first entry.
    if (m_nSelectedSize < 0 || m_nSelectedSize >= m_nSizeCount) m_nSelectedSize = 0;
    return 1;
}

// Create opens or makes the model key, and the count is clamped to 0..kMaxOutputSizes. Each
// entry's sub-key gets the camera's maximum size and the entry's values. A sub-key that cannot be
// created ends the loop, but the selection is still written and 1 returned.
int SaveOutputSizes(CCameraUnit& camera, const OutputSizeEntry* entries, int count, int selection) {
    const wchar_t* modelKey = ModelKeyOfType(camera.m_Type);
    RegistryKey model;
    if (!modelKey || !model.Create(ModelRegistryRoot(), modelKey)) return 0;
    const int maxWidth = camera.GetMaxWidth();
    const int maxHeight = camera.GetMaxHeight();
    count = std::clamp(count, 0, kMaxOutputSizes);
    for (int i = 0; i < count; ++i) {
        wchar_t name[16];
        EntryKeyName(i, name);
        RegistryKey entry;
        if (!entry.Create(model.Get(), name)) break;
        const OutputSizeEntry& e = entries[i];
        entry.WriteDword(L"TH", maxWidth);
        entry.WriteDword(L"TV", maxHeight);
        entry.WriteDword(L"EH", e.width);
        entry.WriteDword(L"EV", e.height);
        entry.WriteDword(L"EHS", e.x);
        entry.WriteDword(L"EVS", e.y);
        entry.WriteDword(L"Buf", kBufValue);
    }
    model.WriteDword(kOutputSizeSelection, selection);
    return 1;
}

// Reads Size_00, Size_01 and so on until the first missing sub-key or kMaxOutputSizes entries. For
// example, keys 00, 01 and 03 give a count of 2.
int ReadOutputSizes(HKEY model, OutputSizeEntry* entries) {
    int count = 0;
    for (; count < kMaxOutputSizes; ++count) {
        wchar_t name[16];
        EntryKeyName(count, name);
        RegistryKey entry;
        if (!entry.Open(model, name)) break;
        // A value missing from a hand-edited or half-written key reads 0, never an earlier entry's.
        OutputSizeEntry& e = entries[count];
        e = OutputSizeEntry{};
        entry.ReadDword(L"EH", e.width);
        entry.ReadDword(L"EV", e.height);
        entry.ReadDword(L"EHS", e.x);
        entry.ReadDword(L"EVS", e.y);
    }
    return count;
}

const wchar_t* OutputSizeModelKey(int type) { return ModelKeyOfType(type); }

// Returns 0 when the camera is not DirectShow, has no capture, reports width <= 0 or height 0, or
// the record already matches. Otherwise the capture's current format goes into the record and 1 is
// returned. The list is saved only when a matching format entry is found.
int KeepCaptureFormat(CCameraUnit& camera) {
    const CCapture* capture = camera.m_Type == kCameraTypeDirectShow ? camera.m_pCapture : nullptr;
    if (!capture) return 0;
    const int width = capture->GetWidth(), height = capture->GetHeight();
    const GUID subtype = capture->GetSubType();
    if (width <= 0 || height == 0) return 0;
    // For example, a height of -480 gives 480 rows.
    const int rows = std::abs(height);  // a top-down format reports its height negative
    if (camera.m_SizeEH == width && camera.m_SizeEV == rows && camera.m_SizeEHS == 0 && camera.m_SizeEVS == 0 &&
        IsEqualGUID(camera.m_SubType, subtype))
        return 0;
    camera.m_SizeEHS = 0;
    camera.m_SizeEVS = 0;
    camera.m_SizeEH = width;
    camera.m_SizeEV = rows;
    camera.m_SubType = subtype;

    std::vector<OutputSizeEntry> entries;
    int selection = -1;
    const int count = std::min(capture->GetFormatCount(), kMaxOutputSizes);
    for (int i = 0; i < count; ++i) {
        const CaptureFormat& f = capture->GetFormatEntry(i);
        if (f.width == 0 && f.height == 0) break;
        entries.push_back({f.width, f.height, 0, 0});
        // The first entry matching the current width, height and subtype becomes the stored
        // selection.
        if (selection < 0 && f.width == width && f.height == height && IsEqualGUID(f.subtype, subtype)) selection = i;
    }
    if (selection >= 0) SaveOutputSizes(camera, entries.data(), static_cast<int>(entries.size()), selection);
    return 1;
}

OutputSizeEntry DefaultOutputSize(const CCameraUnit& camera) {
    // Types 19 and 21 start their default window at 8,8; every other type starts at 0,0.
    const int start = camera.m_Type == 19 || camera.m_Type == 21 ? 8 : 0;
    return {camera.GetDefaultWidth(), camera.GetDefaultHeight(), start, start};
}

int CCameraSetDlg::SaveSizeList() { return SaveOutputSizes(Camera(), m_SizeList, m_nSizeCount, m_nSelectedSize); }
