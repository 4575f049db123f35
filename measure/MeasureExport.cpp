// The export of the measurement items: the record block of a ".mes" file or of a picture file,
// and the tab- or comma-separated UTF-16 text of the result rows.
#include <atomic>
#include <cstring>
#include <cwchar>

#include "FileData.h"
#include "WideFormat.h"
#include "measure/MeasureChain.h"
#include "measure/MeasureRecordFile.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureItemsLock.h"
#include "measure/ResultList.h"

namespace {

constexpr int kModeTab = 1;
constexpr int kModeComma = 2;
constexpr int kModeRecords = 3;
constexpr int kLineSize = 1024;
constexpr int kColumnSize = 128;

void AppendText(std::vector<uint8_t>& out, const wchar_t* text) {
    const auto* b = reinterpret_cast<const uint8_t*>(text);
    out.insert(out.end(), b, b + std::wcslen(text) * sizeof(wchar_t));
}

// The item's first row in its list; -1 without one. A list of another thread is not asked (its
// thread may be waiting for this one, as a stop waits for the display thread): there the item's
// own note of its rows answers.
int FirstRow(const CMeasureBase& item) {
    if (!item.m_hList || !IsWindow(item.m_hList)) return -1;
    if (GetWindowThreadProcessId(item.m_hList, nullptr) != GetCurrentThreadId())
        return item.m_bHasRows ? 0 : -1;
    return dv::measure::FindItemRow(item.m_hList, item.m_nId);
}

}  // namespace

int CMeasureBase::WriteRecord(std::vector<uint8_t>& out, int mode) {
    const MeasureKindInfo* info = FindMeasureKind(m_nKind);
    if (!info) return 0;
    if (info->list == RowList::NoList)
        return mode == kModeRecords ? static_cast<int>(dv::measure::AppendItemRecord(*this, out)) : 0;
    const int first = FirstRow(*this);
    if (first < 0) return 0;
    if (mode == kModeRecords) return static_cast<int>(dv::measure::AppendItemRecord(*this, out));
    if (mode != kModeTab && mode != kModeComma) return 0;
    if (GetWindowThreadProcessId(m_hList, nullptr) != GetCurrentThreadId()) return 0;
    const wchar_t* sep = mode == kModeTab ? L"\t" : L",";
    wchar_t line[kLineSize];
    if (m_nKind == kKindCountPoints) {  // the counter's row: its number of points
        dv::FormatWide(line, L"%d%s%s%d%s\r\n", first + 1, sep, sep, m_nPoints, sep);
        AppendText(out, line);
        return 1;
    }
    const int decimals = m_nDecimals >= 2 && m_nDecimals <= 9 ? m_nDecimals : 1;
    const int rows = MeasureRowCount(*this);
    for (int j = 0; j < rows; ++j) {
        wchar_t name[kColumnSize], unit[kColumnSize];
        double value = 0.0;
        if (!MeasureRowTexts(*this, j, name, kColumnSize, unit, kColumnSize, &value)) continue;
        dv::FormatWide(line, L"%d%s%s%s%.*f%s%s\r\n", first + 1 + j, sep, name, sep, decimals, value, sep, unit);
        AppendText(out, line);
    }
    return rows > 0 ? 1 : 0;
}

int CMeasureChain::SaveToFile(const wchar_t* path, int mode, int append) {
    std::vector<uint8_t> out;
    {
        ScopedMeasureItemsLock lock;
        static const uint8_t kMark[] = {0xFF, 0xFE};
        out.insert(out.end(), kMark, kMark + sizeof(kMark));
        uint32_t sum = 0;
        if (ToFirst()) {
            for (;;) {
                sum += static_cast<uint32_t>(m_pCur->WriteRecord(out, mode));
                if (!m_pCur->m_pNext) break;
                m_pCur = m_pCur->m_pNext;
            }
        }
        if (append) {
            out.insert(out.end(), dv::measure::kMeasureMagic, dv::measure::kMeasureMagic + dv::measure::kMeasureMagicLength);
            const auto* b = reinterpret_cast<const uint8_t*>(&sum);
            out.insert(out.end(), b, b + sizeof(sum));
        }
    }
    return dv::measure::WriteExportFile(path, out.data(), out.size(), append != 0);
}

namespace dv::measure {
namespace {

// A reader may hold the file for a moment (the thumbnail list opens a picture as soon as it is
// saved, before its records are appended): a sharing violation is waited out for up to 2 s
// before the write counts as failed.
constexpr int kShareRetries = 40;
constexpr DWORD kShareRetryMs = 50;

HANDLE OpenExportFile(CFileData& file, const wchar_t* path, bool append) {
    for (int attempt = 0;; ++attempt) {
        HANDLE h = append ? file.OpenAlways(path) : file.OpenWrite(path);
        if (h || GetLastError() != ERROR_SHARING_VIOLATION || attempt >= kShareRetries) return h;
        Sleep(kShareRetryMs);
    }
}

// Closing the file stands behind a seam: a deferred write error (a network share) shows only there.
std::atomic<BOOL (*)(HANDLE)> g_closeExport{nullptr};

BOOL CloseExportFile(CFileData& file) {
    BOOL (*close)(HANDLE) = g_closeExport.load();
    const BOOL seam = close ? close(file.m_hFile) : TRUE;
    return file.Close() && seam;
}

// Cuts an appended block off again: through the handle while it is open, else through the file
// opened anew (a failed close has let the handle go). The file itself is never removed.
void CutBack(CFileData& file, const wchar_t* path, const LARGE_INTEGER& before) {
    if (!file.m_hFile) OpenExportFile(file, path, true);
    if (!file.m_hFile) return;
    SetFilePointerEx(file.m_hFile, before, nullptr, FILE_BEGIN);
    SetEndOfFile(file.m_hFile);
    file.Close();
}

}  // namespace

void SetExportCloseForTest(BOOL (*close)(HANDLE)) { g_closeExport = close; }

int WriteExportFile(const wchar_t* path, const void* data, size_t size, bool append) {
    if (!path || !*path) return 0;
    CFileData file;
    HANDLE h = OpenExportFile(file, path, append);
    if (!h || h == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER before{};
    if (append && (!GetFileSizeEx(h, &before) || !SetFilePointerEx(h, before, nullptr, FILE_BEGIN))) return 0;
    DWORD written = 0;
    const bool whole = size <= 0xFFFFFFFFu && WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) &&
                       written == size;
    if (whole && CloseExportFile(file)) return 1;
    // A failed write or close is undone: a block appended to earlier data is cut off (the file and
    // its earlier blocks stay), a new file goes. Decided from what the file was, not from the
    // handle, which a failed close has already let go.
    if (append && before.QuadPart > 0) {
        CutBack(file, path, before);
        return 0;
    }
    file.Close();
    DeleteFileW(path);
    return 0;
}

}  // namespace dv::measure
