#include "measure/MeasureRecordFile.h"

#include <cstring>
#include <exception>
#include <new>

#include "FileData.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureItemsLock.h"
#include "measure/MeasureWorkspace.h"
#include "measure/ResultList.h"

namespace dv::measure {
namespace {

// The trailer text as the program wrote it in its ASCII and its UTF-16 forms.
struct TrailerForm {
    uint8_t text[2 * kMeasureMagicLength];
    size_t length;
};
TrailerForm Form(bool wide) {
    TrailerForm f{};
    f.length = wide ? 2 * kMeasureMagicLength : kMeasureMagicLength;
    for (size_t i = 0; i < kMeasureMagicLength; ++i) {
        if (wide) f.text[2 * i] = kMeasureMagic[i];
        else f.text[i] = kMeasureMagic[i];
    }
    return f;
}

// The export file as a block source.
class FileSource final : public MeasureBlockSource {
public:
    explicit FileSource(HANDLE h) : m_h(h) {}
    bool Size(uint64_t& size) override {
        LARGE_INTEGER s{};
        if (!GetFileSizeEx(m_h, &s)) return false;
        size = static_cast<uint64_t>(s.QuadPart);
        return true;
    }
    bool ReadAt(uint64_t offset, void* dst, size_t size) override {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        return SetFilePointerEx(m_h, at, nullptr, FILE_BEGIN) && size <= 0xFFFFFFFFu &&
               ReadFile(m_h, dst, static_cast<DWORD>(size), &got, nullptr) && got == size;
    }

private:
    HANDLE m_h;
};

// Records that fill the count exactly, each long enough to hold its kind.
bool WholeRecords(const std::vector<uint8_t>& records) {
    size_t at = 0;
    while (at < records.size()) {
        if (records.size() - at < 4) return false;
        uint32_t length;
        std::memcpy(&length, records.data() + at, 4);
        if (length < 4 || length > records.size() - at - 4) return false;
        at += 4 + static_cast<size_t>(length);
    }
    return true;
}

}  // namespace

int ReadMeasureBlock(const wchar_t* path, std::vector<uint8_t>& records) {
    records.clear();
    CFileData file;
    HANDLE h = path ? file.OpenRead(path) : nullptr;
    if (!h || h == INVALID_HANDLE_VALUE) return 0;
    FileSource source(h);
    return ReadMeasureBlock(source, records);
}

int ReadMeasureBlock(MeasureBlockSource& source, std::vector<uint8_t>& records) {
    records.clear();
    uint64_t fileSize = 0;
    if (!source.Size(fileSize)) return 0;
    for (bool wide : {false, true}) {
        const TrailerForm form = Form(wide);
        const uint64_t trailer = form.length + 4;
        if (fileSize < trailer) continue;
        uint8_t tail[2 * kMeasureMagicLength + 4];
        if (!source.ReadAt(fileSize - trailer, tail, static_cast<size_t>(trailer))) return 0;
        if (std::memcmp(tail, form.text, form.length) != 0) continue;
        uint32_t total;
        std::memcpy(&total, tail + form.length, 4);
        // A count past the start of the file, or one no chain of items comes near (a damaged
        // file: on the 32-bit build a count past 2 GiB cannot even be asked for).
        if (total > fileSize - trailer || total > kMaxMeasureBlockBytes) return 0;
        try {
            records.resize(total);
        } catch (const std::exception&) {  // a count as large as a picture file, without the memory
            return 0;
        }
        if (total && !source.ReadAt(fileSize - trailer - total, records.data(), total)) {
            records.clear();
            return 0;
        }
        if (!WholeRecords(records)) {
            records.clear();
            return 0;
        }
        return 1;
    }
    return 0;
}

int CreateItemFromRecord(CMeasureWorkspace& ws, const void* payload, size_t length, HWND list, int showXY) {
    if (!payload || length < 4) return 0;
    int32_t kind;
    std::memcpy(&kind, payload, 4);
    if (kind < kKindLengthLine || kind > kKindText) return 0;
    CMeasureBase* item = CreateMeasureItem(kind, showXY);
    if (!item) return 0;
    if (kind == kKindText) {
        if (!item->LoadFromRecord(payload, length)) {
            item->DeleteItem();
            return 0;
        }
        return ws.m_chain.Add(item);
    }
    const MeasureKindInfo* info = FindMeasureKind(kind);
    return ws.InitItemFromRecord(item, payload, length, info->list == RowList::NoList ? nullptr : list);
}

int LoadMeasureFile(CMeasureWorkspace& ws, const wchar_t* path, HWND list, int showXY) {
    std::vector<uint8_t> records;
    if (!ReadMeasureBlock(path, records)) return 0;
    ScopedMeasureItemsLock lock;
    if (ws.m_nMode == 2) {  // the item being edited goes with the others
        ws.m_pNew = nullptr;
        ws.m_nMode = 0;
    }
    ws.m_chain.RemoveAll();
    DeleteAllListRows(list);
    ws.EmptyCounterList();  // the counting items went with the chain
    ForEachRecord(records, [&](const uint8_t* payload, size_t length) {
        CreateItemFromRecord(ws, payload, length, list, showXY);
    });
    return 1;
}

}  // namespace dv::measure
