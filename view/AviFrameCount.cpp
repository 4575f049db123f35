#include "view/AviFrameCount.h"

#include <memory>

#include "view/AviRecords.h"

namespace {

using dv::avi::ChunkHeader;
using dv::avi::FourCC;

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr int kMaxListDepth = 4;  // "movi" may hold "rec " lists; nothing sane goes deeper

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// "##db" (uncompressed) or "##dc" (compressed) of any stream number.
bool IsVideoChunk(uint32_t fcc) {
    const uint8_t a = fcc & 0xFF, b = (fcc >> 8) & 0xFF, c = (fcc >> 16) & 0xFF, d = (fcc >> 24) & 0xFF;
    return IsDigit(a) && IsDigit(b) && c == 'd' && (d == 'b' || d == 'c');
}

class ChunkReader {
public:
    ChunkReader(HANDLE file, uint64_t size) : m_file(file), m_size(size) {}

    // The chunk header (and for lists the type) at `at`; false when it cannot be read.
    bool Header(uint64_t at, ChunkHeader& header, uint32_t& type) const {
        uint8_t bytes[12] = {};
        const uint32_t want = at + 12 <= m_size ? 12 : 8;
        if (!Read(at, bytes, want)) return false;
        header = {Le32(bytes), Le32(bytes + 4)};
        type = want == 12 ? Le32(bytes + 8) : 0;
        return true;
    }

    // Video chunks in [begin, end), descending into lists; -1 when a chunk passes `end`.
    int64_t CountFrames(uint64_t begin, uint64_t end, int depth) const {
        int64_t frames = 0;
        for (uint64_t at = begin; at < end;) {
            ChunkHeader h{};
            uint32_t type = 0;
            if (end - at < sizeof(ChunkHeader) || !Header(at, h, type)) return -1;
            const uint64_t next = at + sizeof(ChunkHeader) + h.cb + (h.cb & 1);
            // The last chunk may go without its pad byte.
            if (at + sizeof(ChunkHeader) + h.cb > end) return -1;
            if (h.fcc == kList) {
                if (h.cb < 4 || depth >= kMaxListDepth) return -1;
                const int64_t inner = CountFrames(at + 12, at + sizeof(ChunkHeader) + h.cb, depth + 1);
                if (inner < 0) return -1;
                frames += inner;
            } else if (IsVideoChunk(h.fcc)) {
                ++frames;
            }
            at = next;
        }
        return frames;
    }

    // The frames of the "movi" list of the RIFF whose contents are [begin, end); -1 without one.
    int64_t MoviFrames(uint64_t begin, uint64_t end) const {
        int64_t frames = -1;
        for (uint64_t at = begin; at < end;) {
            ChunkHeader h{};
            uint32_t type = 0;
            if (end - at < sizeof(ChunkHeader) || !Header(at, h, type)) return -1;
            const uint64_t dataEnd = at + sizeof(ChunkHeader) + h.cb;
            if (dataEnd > end) return -1;
            if (h.fcc == kList && h.cb >= 4 && type == FourCC("movi")) {
                const int64_t inMovi = CountFrames(at + 12, dataEnd, 1);
                if (inMovi < 0) return -1;
                frames = (frames < 0 ? 0 : frames) + inMovi;
            }
            at = dataEnd + (h.cb & 1);
        }
        return frames;
    }

    uint64_t Size() const { return m_size; }

private:
    static uint32_t Le32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    bool Read(uint64_t at, void* out, uint32_t size) const {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(at);
        DWORD got = 0;
        return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN) && ReadFile(m_file, out, size, &got, nullptr) &&
               got == size;
    }

    HANDLE m_file;
    uint64_t m_size;
};

}  // namespace

namespace dv::avi {

int64_t CountVideoFrames(LPCWSTR path) {
    if (!path) return -1;
    // Shared for reading: whoever looks at the file at the same time does not fail the count.
    const HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    const std::unique_ptr<void, decltype(&CloseHandle)> owner(handle, &CloseHandle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) return -1;
    const ChunkReader reader(handle, static_cast<uint64_t>(size.QuadPart));
    int64_t frames = 0;
    bool first = true;
    // The file is its RIFFs and nothing else: an "AVI " and the "AVIX" segments after it. Bytes after
    // the last one are what a cut or a stray write left, and a copy that holds them is not whole.
    for (uint64_t at = 0; at < reader.Size();) {
        ChunkHeader h{};
        uint32_t type = 0;
        if (!first && reader.Size() - at == sizeof(ChunkHeader)) {
            // The one exception: the graph's multiplexer ends its file with an empty chunk header of
            // no name after its RIFF, eight zero bytes that can hold nothing.
            return reader.Header(at, h, type) && h.fcc == 0 && h.cb == 0 ? frames : -1;
        }
        if (reader.Size() - at < sizeof(ChunkHeader) + 4 || !reader.Header(at, h, type)) return -1;
        const uint64_t dataEnd = at + sizeof(ChunkHeader) + h.cb;
        if (dataEnd > reader.Size()) return -1;  // cut short
        if (h.fcc != kRiff || h.cb < 4 || type != (first ? FourCC("AVI ") : FourCC("AVIX"))) return -1;
        const int64_t inRiff = reader.MoviFrames(at + 12, dataEnd);
        if (inRiff < 0) return -1;
        frames += inRiff;
        first = false;
        // An odd last RIFF may go without its pad byte: the file then ends at its data's end.
        at = dataEnd + (h.cb & 1);
    }
    return first ? -1 : frames;
}

}  // namespace dv::avi
