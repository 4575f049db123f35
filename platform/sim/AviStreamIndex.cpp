/*
 * Builds a list of every video stream in a RIFF AVI file and where each of its frames lies,
 * reading only through the caller's read callback and checking each offset against the file
 * length. Parse resets all state, then ReadRiffHeaders walks the first RIFF: ReadHeaderList and
 * ReadStreamList collect the streams, and the "movi" and "idx1" ranges are recorded. FindMovi then
 * adds the "movi" list of each "AVIX" segment. Frames come from ReadOldIndex when there is one
 * "movi" list and its "idx1" checks out; otherwise WalkMovi walks every "movi" list. Both paths
 * hand chunks to AddFrame, which looks up the stream with StreamOfChunk.
 */
#include "sim/AviStreamIndex.h"

#include <algorithm>
#include <cstring>

#include "view/AviRecords.h"

namespace dv::sim {
namespace {

using dv::avi::ChunkHeader;
using dv::avi::FourCC;
using dv::avi::ListHeader;
using dv::avi::MainHeader;
using dv::avi::OldIndexEntry;
using dv::avi::StreamHeader;

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kMaxFormatBytes = 64 * 1024;  // a header with a colour table is far below this
constexpr uint32_t kMaxStreams = 100;            // two digits name a stream's chunks
constexpr int64_t kDefaultFrameTime = 333333;    // 30 frames per second

// RIFF pads each chunk to an even length, so the next chunk starts at the rounded-up offset: 7
// gives 8, and 8 stays 8.
uint64_t Even(uint64_t n) { return n + (n & 1); }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Gives 100 ns units per frame. Scale 1 and rate 25 give 10000000 / 25 = 400000; scale 1001 and
// rate 30000 give 333666, with the integer division truncating.
int64_t AviVideoStream::FrameTime() const {
    if (scale && rate) {
        const int64_t t = static_cast<int64_t>(10000000) * scale / rate;
        // A rate far above the scale can divide down to 0; that case falls through to the main
        // header.
        if (t > 0) return t;
    }
    // The main header's microseconds become 100 ns units: 40000 becomes 400000.
    if (microSecPerFrame) return static_cast<int64_t>(microSecPerFrame) * 10;
    return kDefaultFrameTime;
}

bool AviStreamIndex::Read(uint64_t offset, uint32_t size, void* out) const {
    // The check is written as a subtraction so that offset + size cannot overflow; any read that
    // would pass the file's end fails without calling the callback.
    if (offset > m_fileSize || size > m_fileSize - offset) return false;
    return (*m_read)(offset, size, out);
}

bool AviStreamIndex::Parse(const AviReadFn& read, uint64_t fileSize) {
    // Only the pointer is kept, and it is used only by calls made within this Parse, so the
    // callback need only live for the call.
    m_read = &read;
    m_fileSize = fileSize;
    m_microSecPerFrame = 0;
    m_streams.clear();
    m_movis.clear();
    m_idx1 = {};
    m_usedOldIndex = false;

    ListHeader riff = {};
    if (!Read(0, sizeof(riff), &riff) || riff.fcc != kRiff || riff.type != FourCC("AVI ")) return false;
    // A recording cut short keeps what it has: the first RIFF ends at the file's end at the latest.
    const uint64_t riffEnd = std::min<uint64_t>(sizeof(ChunkHeader) + uint64_t{riff.cb}, fileSize);
    // A file with no video stream fails here, even if its chunks are well formed.
    if (!ReadRiffHeaders(riffEnd) || m_streams.empty()) return false;

    // OpenDML: further RIFF "AVIX" segments follow the first, each with its own "movi" list.
    for (uint64_t at = Even(riffEnd); at + sizeof(ListHeader) <= fileSize;) {
        ListHeader next = {};
        if (!Read(at, sizeof(next), &next) || next.fcc != kRiff || next.type != FourCC("AVIX")) break;
        const uint64_t end = std::min<uint64_t>(at + sizeof(ChunkHeader) + next.cb, fileSize);
        Range movi;
        if (FindMovi(at + sizeof(ListHeader), end, &movi)) m_movis.push_back(movi);
        at = Even(end);
    }

    // ReadStreamList does not set this field, so every stream gets the main header's value once
    // all the headers have been read.
    for (AviVideoStream& s : m_streams) s.microSecPerFrame = m_microSecPerFrame;
    if (m_movis.size() == 1 && m_idx1.end > m_idx1.begin && ReadOldIndex(m_idx1, m_movis[0])) {
        m_usedOldIndex = true;
        return true;
    }
    // ReadOldIndex may have added frames before it rejected an entry, so the streams are emptied
    // before the walk, or the walk would add every frame a second time.
    for (AviVideoStream& s : m_streams) {
        s.frames.clear();
        s.frameCount = 0;
    }
    for (const Range& movi : m_movis)
        if (!WalkMovi(movi, 0)) return false;
    return true;
}

// The first RIFF: its header list, its "movi" list and its "idx1".
bool AviStreamIndex::ReadRiffHeaders(uint64_t riffEnd) {
    // Starts just past the RIFF header and its "AVI " type.
    for (uint64_t at = sizeof(ListHeader); at + sizeof(ChunkHeader) <= riffEnd;) {
        ChunkHeader c = {};
        if (!Read(at, sizeof(c), &c)) return false;
        const uint64_t end = at + sizeof(c) + c.cb;
        // A list is looked into only when its size covers the four-byte type.
        if (c.fcc == kList && c.cb >= 4) {
            uint32_t type = 0;
            if (!Read(at + sizeof(c), 4, &type)) return false;
            if (type == FourCC("hdrl")) {
                // A header list that overruns the RIFF fails the parse, while a "movi" list that
                // overruns is clipped below, so a cut recording keeps its frames.
                if (end > riffEnd || !ReadHeaderList(at + sizeof(ListHeader), end)) return false;
            } else if (type == FourCC("movi")) {
                m_movis.push_back({at + sizeof(ListHeader), std::min(end, riffEnd)});
            }
        } else if (c.fcc == FourCC("idx1") && end <= riffEnd) {
            // The "idx1" chunk is kept only when it lies whole inside the RIFF.
            m_idx1 = {at + sizeof(c), end};
        }
        at = Even(end);
    }
    return true;
}

bool AviStreamIndex::ReadHeaderList(uint64_t begin, uint64_t end) {
    uint32_t streamNumber = 0;
    for (uint64_t at = begin; at + sizeof(ChunkHeader) <= end;) {
        ChunkHeader c = {};
        if (!Read(at, sizeof(c), &c)) return false;
        const uint64_t chunkEnd = at + sizeof(c) + c.cb;
        if (chunkEnd > end) return false;
        if (c.fcc == FourCC("avih") && c.cb >= sizeof(MainHeader)) {
            MainHeader h = {};
            if (!Read(at + sizeof(c), sizeof(h), &h)) return false;
            m_microSecPerFrame = h.dwMicroSecPerFrame;
        } else if (c.fcc == kList && c.cb >= 4) {
            uint32_t type = 0;
            if (!Read(at + sizeof(c), 4, &type)) return false;
            if (type == FourCC("strl")) {
                // Every "strl" takes the next number, video or not, so the number matches the "nn"
                // of that stream's chunks; a 101st list fails the parse.
                if (streamNumber >= kMaxStreams) return false;
                if (!ReadStreamList(at + sizeof(ListHeader), chunkEnd, streamNumber++)) return false;
            }
        }
        at = Even(chunkEnd);
    }
    return true;
}

bool AviStreamIndex::ReadStreamList(uint64_t begin, uint64_t end, uint32_t streamNumber) {
    StreamHeader header = {};
    bool haveHeader = false;
    std::vector<uint8_t> format;
    for (uint64_t at = begin; at + sizeof(ChunkHeader) <= end;) {
        ChunkHeader c = {};
        if (!Read(at, sizeof(c), &c)) return false;
        const uint64_t chunkEnd = at + sizeof(c) + c.cb;
        if (chunkEnd > end) return false;
        // The stream header must reach at least "rcFrame"; a shorter "strh" than the struct leaves
        // the rest of the struct zero, and a longer one is cut to the struct's size.
        if (c.fcc == FourCC("strh") && c.cb >= offsetof(StreamHeader, rcFrame)) {
            if (!Read(at + sizeof(c), std::min<uint32_t>(c.cb, sizeof(header)), &header)) return false;
            haveHeader = true;
        } else if (c.fcc == FourCC("strf")) {
            // The whole format is copied, including any colour table; an empty "strf" leaves the
            // format empty, and the check below then rejects it.
            if (c.cb > kMaxFormatBytes) return false;
            format.resize(c.cb);
            if (c.cb && !Read(at + sizeof(c), c.cb, format.data())) return false;
        }
        at = Even(chunkEnd);
    }
    // Video streams with a bitmap header are offered; other streams are passed over.
    if (!haveHeader || header.fccType != FourCC("vids") || format.size() < sizeof(dv::avi::BitmapInfoHeader))
        return true;
    AviVideoStream s;
    s.streamNumber = streamNumber;
    s.format = std::move(format);
    s.scale = header.dwScale;
    s.rate = header.dwRate;
    m_streams.push_back(std::move(s));
    return true;
}

// The classic index: offsets count from the "movi" fourcc (some writers give file offsets: the
// first entry tells which). Every entry must point at a chunk of its own id inside the file.
bool AviStreamIndex::ReadOldIndex(const Range& idx1, const Range& movi) {
    // A trailing partial entry is ignored. The upper bound keeps the byte count within the
    // callback's 32-bit size.
    const uint64_t count = (idx1.end - idx1.begin) / sizeof(OldIndexEntry);
    if (count == 0 || count > UINT32_MAX / sizeof(OldIndexEntry)) return false;
    std::vector<OldIndexEntry> entries(static_cast<size_t>(count));
    if (!Read(idx1.begin, static_cast<uint32_t>(count * sizeof(OldIndexEntry)), entries.data())) return false;
    // movi.begin lies just past the list's type field, so four bytes back is the "movi" fourcc
    // that offsets count from.
    const uint64_t moviFourcc = movi.begin - 4;
    uint64_t base = 0;
    bool baseFound = false;
    for (const OldIndexEntry& e : entries) {
        // The first entry belonging to a video stream decides the base; entries of other streams
        // are skipped.
        if (!StreamOfChunk(e.ckid)) continue;
        ChunkHeader c = {};
        if (Read(moviFourcc + e.dwChunkOffset, sizeof(c), &c) && c.fcc == e.ckid) {
            base = moviFourcc;
        } else if (Read(e.dwChunkOffset, sizeof(c), &c) && c.fcc == e.ckid) {
            base = 0;
        } else {
            return false;
        }
        baseFound = true;
        break;
    }
    if (!baseFound) return false;
    for (const OldIndexEntry& e : entries) {
        if (!StreamOfChunk(e.ckid)) continue;
        // For example, base 1000, offset 4 and an 8-byte chunk header give data at 1012.
        const uint64_t data = base + e.dwChunkOffset + sizeof(ChunkHeader);
        if (data > m_fileSize || e.dwChunkLength > m_fileSize - data) return false;
        // Only this path takes the key flag from the file; walked chunks are all marked key.
        AddFrame(e.ckid, data, e.dwChunkLength, (e.dwFlags & dv::avi::kIndexKeyFrame) != 0);
    }
    return true;
}

bool AviStreamIndex::FindMovi(uint64_t riffBegin, uint64_t riffEnd, Range* movi) {
    for (uint64_t at = riffBegin; at + sizeof(ListHeader) <= riffEnd;) {
        ListHeader l = {};
        if (!Read(at, sizeof(l), &l)) return false;
        // For a "movi" list, the first sibling found inside the segment gives the range, clipped
        // to the segment's end.
        const uint64_t end = at + sizeof(ChunkHeader) + l.cb;
        if (l.fcc == kList && l.type == FourCC("movi")) {
            *movi = {at + sizeof(ListHeader), std::min(end, riffEnd)};
            return true;
        }
        at = Even(end);
    }
    return false;
}

// The frames of one "movi" list in file order; "rec " lists are walked into, index chunks and
// padding passed over. A chunk that passes the list's end ends the walk: a cut recording keeps the
// frames before it.
bool AviStreamIndex::WalkMovi(const Range& movi, int depth) {
    for (uint64_t at = movi.begin; at + sizeof(ChunkHeader) <= movi.end;) {
        ChunkHeader c = {};
        if (!Read(at, sizeof(c), &c)) return false;
        const uint64_t end = at + sizeof(c) + c.cb;
        if (end > movi.end) break;
        if (c.fcc == kList) {
            uint32_t type = 0;
            // Only a "rec " list at the top level is walked into; other lists, and lists inside
            // "rec ", are skipped whole.
            if (depth == 0 && c.cb >= 4 && Read(at + sizeof(c), 4, &type) && type == FourCC("rec ") &&
                !WalkMovi({at + sizeof(ListHeader), end}, depth + 1))
                return false;
        } else if (StreamOfChunk(c.fcc)) {
            AddFrame(c.fcc, at + sizeof(c), c.cb, true);
        }
        at = Even(end);
    }
    return true;
}

AviVideoStream* AviStreamIndex::StreamOfChunk(uint32_t chunkId) {
    uint8_t id[4];
    // The bytes are taken in memory order, the order they lie in the file: "01dc" gives stream 1.
    std::memcpy(id, &chunkId, 4);
    if (!IsDigit(id[0]) || !IsDigit(id[1]) || id[2] != 'd' || (id[3] != 'b' && id[3] != 'c')) return nullptr;
    const uint32_t number = (id[0] - '0') * 10u + (id[1] - '0');
    for (AviVideoStream& s : m_streams)
        if (s.streamNumber == number) return &s;
    return nullptr;
}

void AviStreamIndex::AddFrame(uint32_t chunkId, uint64_t dataOffset, uint32_t size, bool key) {
    AviVideoStream* s = StreamOfChunk(chunkId);
    if (!s) return;
    // The frame number counts every chunk of the stream, empty or not.
    const uint32_t number = s->frameCount++;
    if (size > 0) s->frames.push_back({dataOffset, size, number, key});  // an empty chunk repeats a frame
}

}  // namespace dv::sim
