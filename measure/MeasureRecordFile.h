// The record block of a ".mes" file or a picture file: byte-order mark, records, "_MES1200" and
// the u32 byte count of the records. Writing the block's bytes to a file, finding the block at the
// end of a file (the trailer text in ASCII, else in UTF-16LE) and making items of its records.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CMeasureWorkspace;

namespace dv::measure {

inline constexpr uint8_t kMeasureMagic[] = {'_', 'M', 'E', 'S', '1', '2', '0', '0'};
constexpr size_t kMeasureMagicLength = sizeof(kMeasureMagic);

// Writes `size` bytes to a new or emptied file, or after the end of an existing one (`append`).
// 1 when written whole; 0 when the file cannot be opened or the write fails, after cutting an
// appended block off again (a new file is removed).
int WriteExportFile(const wchar_t* path, const void* data, size_t size, bool append);
// Tests: `close` is called with the handle as WriteExportFile closes it, and its result counts as
// the close's (null: the close alone).
void SetExportCloseForTest(BOOL (*close)(HANDLE));

// The records of the block that ends the file (the bytes the trailer's count covers): the ASCII
// trailer is tried first, then the UTF-16 one. 0, `records` empty, when the file cannot be read,
// has no trailer, or its block is not whole: a count past the start of the file, a record length
// under 4 (no kind) or past the count, or records that do not end at the count.
int ReadMeasureBlock(const wchar_t* path, std::vector<uint8_t>& records);

// The most bytes of records a block may count: far above any chain of items (a text item, the
// largest record, takes about 2 KB), far below what the 32-bit build can hold. A larger count is
// a damaged file and is refused before anything is allocated.
constexpr uint32_t kMaxMeasureBlockBytes = 256u << 20;

// Where ReadMeasureBlock reads a block from: the size and bytes at an offset of a file, or what a
// test stands in for one (a size no fixture should have to hold).
class MeasureBlockSource {
public:
    virtual ~MeasureBlockSource() = default;
    virtual bool Size(uint64_t& size) = 0;
    virtual bool ReadAt(uint64_t offset, void* dst, size_t size) = 0;
};
int ReadMeasureBlock(MeasureBlockSource& source, std::vector<uint8_t>& records);

// Calls `each` (payload, length) for every record of a block ReadMeasureBlock returned.
template <class F>
void ForEachRecord(const std::vector<uint8_t>& records, F each) {
    size_t at = 0;
    while (at + 4 <= records.size()) {
        uint32_t length;
        std::memcpy(&length, records.data() + at, 4);
        each(records.data() + at + 4, static_cast<size_t>(length));
        at += 4 + static_cast<size_t>(length);
    }
}

// The item of a record's kind in the chain: kinds 0-12 through InitItemFromRecord (default style
// and calibration; 0-10 with rows in `list`, 11 and 12 without), 13 with its own style and no
// rows; a line gets its X and Y rows by `showXY`. Other kinds, and records the item refuses, are
// skipped (0).
int CreateItemFromRecord(CMeasureWorkspace& ws, const void* payload, size_t length, HWND list, int showXY);

// The measurement data of a file: when it ends with a whole record block, the chain, `list` and
// the workspace's counter list are emptied and the block's items made (CreateItemFromRecord). 1 when a block was found; 0
// leaves the chain as it was.
int LoadMeasureFile(CMeasureWorkspace& ws, const wchar_t* path, HWND list, int showXY);

}  // namespace dv::measure
