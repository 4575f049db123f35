/*
 * Finds a short display name for a DirectShow media subtype by trying three sources in turn: an
 * installed video compressor opened for the subtype's first 32 bits, those 32 bits read as four
 * printable characters, and a fixed table of DirectShow subtypes. Each helper writes the caller's
 * buffer only when it succeeds and reports that with its bool, so GetFourccName returns at the
 * first true and otherwise ends with an empty buffer. The compressor handle lives in a small guard
 * that closes it on every return path.
 */
#include "settings/FourccName.h"

#include <vfw.h>
#include <uuids.h>

#include <cstring>
#include <cwchar>
#include <iterator>

namespace {

constexpr int kFourccLetters = 4;

// The subtype names of DirectShow's own list, for the subtypes whose first four bytes are no
// FOURCC of letters.
struct SubtypeName {
    const GUID* subtype;
    const wchar_t* name;
};
const SubtypeName kSubtypeNames[] = {
    {&MEDIASUBTYPE_RGB1, L"RGB1"},     {&MEDIASUBTYPE_RGB4, L"RGB4"},
    {&MEDIASUBTYPE_RGB8, L"RGB8"},     {&MEDIASUBTYPE_RGB565, L"RGB565"},
    {&MEDIASUBTYPE_RGB555, L"RGB555"}, {&MEDIASUBTYPE_RGB24, L"RGB24"},
    {&MEDIASUBTYPE_RGB32, L"RGB32"},   {&MEDIASUBTYPE_ARGB32, L"ARGB32"},
    {&MEDIASUBTYPE_ARGB1555, L"ARGB1555"}, {&MEDIASUBTYPE_ARGB4444, L"ARGB4444"},
    {&MEDIASUBTYPE_Overlay, L"Overlay"},
};

bool IsAllZero(const GUID& guid) {
    static const GUID zero = {};
    return std::memcmp(&guid, &zero, sizeof(GUID)) == 0;
}

// Fails for an empty text and for one whose terminator would not fit: with a capacity of 8,
// "RGB565" (6 characters plus terminator) is copied, but "ARGB1555" (8 plus terminator) is not.
bool CopyIfFits(const wchar_t* text, wchar_t* buffer, int capacity) {
    const size_t length = std::wcslen(text);
    if (length == 0 || length >= static_cast<size_t>(capacity)) return false;
    std::wmemcpy(buffer, text, length + 1);
    return true;
}

// Opens the compressor in query mode and closes it when the guard leaves scope; copying is deleted
// so that one handle is never closed twice.
class ScopedCompressor {
public:
    explicit ScopedCompressor(DWORD fourcc) : m_hic(ICOpen(ICTYPE_VIDEO, fourcc, ICMODE_QUERY)) {}
    ~ScopedCompressor() {
        if (m_hic) ICClose(m_hic);
    }
    ScopedCompressor(const ScopedCompressor&) = delete;
    ScopedCompressor& operator=(const ScopedCompressor&) = delete;
    HIC Get() const { return m_hic; }

private:
    HIC m_hic;
};

bool CompressorName(DWORD fourcc, wchar_t* buffer, int capacity) {
    ScopedCompressor compressor(fourcc);
    if (!compressor.Get()) return false;
    ICINFO info = {};
    info.dwSize = sizeof(info);
    // ICGetInfo returns the number of bytes it filled, so anything short of the whole structure
    // counts as no name.
    if (ICGetInfo(compressor.Get(), &info, sizeof(info)) != sizeof(info)) return false;
    // Forces a terminator at the array's end, so the wcslen in CopyIfFits stops inside szName even
    // when the driver filled it completely.
    info.szName[std::size(info.szName) - 1] = 0;
    return CopyIfFits(info.szName, buffer, capacity);
}

// Only printable ASCII bytes make letters: the subtypes whose first 32 bits are no FOURCC (the RGB
// family) would otherwise show bytes of the system's code page, different on every system.
bool FourccLetters(DWORD fourcc, wchar_t* buffer) {
    wchar_t letters[kFourccLetters + 1] = {};
    for (int i = 0; i < kFourccLetters; ++i) {
        // Byte i is taken from the low end up, so the FOURCC's first character is the lowest byte:
        // 0x32595559 gives Y, U, Y, 2.
        const unsigned byte = (fourcc >> (8 * i)) & 0xFFu;
        if (byte < 0x20 || byte > 0x7E) return false;
        letters[i] = static_cast<wchar_t>(byte);
    }
    // Copies four letters and the terminator without a capacity check; GetFourccName's test that
    // the capacity is above 4 is what makes the five characters fit.
    std::wmemcpy(buffer, letters, kFourccLetters + 1);
    return true;
}

bool TableName(const GUID& subtype, wchar_t* buffer, int capacity) {
    for (const SubtypeName& row : kSubtypeNames)
        if (IsEqualGUID(*row.subtype, subtype)) return CopyIfFits(row.name, buffer, capacity);
    return false;
}

}  // namespace

int GetFourccName(const GUID& subtype, wchar_t* buffer, int capacity) {
    if (!buffer || capacity <= kFourccLetters) return 0;
    buffer[0] = 0;
    if (IsAllZero(subtype)) return 0;
    // Data1 is the GUID's first 32 bits, where subtypes built from a FOURCC keep their code.
    const DWORD fourcc = subtype.Data1;
    if (CompressorName(fourcc, buffer, capacity)) return 1;
    if (FourccLetters(fourcc, buffer)) return 1;
    if (TableName(subtype, buffer, capacity)) return 1;
    buffer[0] = 0;
    return 0;
}
