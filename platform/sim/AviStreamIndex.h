// The video streams of a RIFF AVI file and where each of their frames lies, as the project's AVI
// reader filter delivers them: AVI 1.0 files through their "idx1" (or, without one, by walking the
// "movi" list), and OpenDML files with further "AVIX" segments by walking every segment's "movi"
// list. Reads go through a callback, so the same index serves a file source's reader and tests.
// Every size in the file is checked against the file's length before it is used.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace dv::sim {

// Reads `size` bytes at `offset` into `out`; false unless all of them were read.
using AviReadFn = std::function<bool(uint64_t offset, uint32_t size, void* out)>;

struct AviFrame {
    uint64_t offset = 0;  // of the frame's data (after its chunk header)
    uint32_t size = 0;
    uint32_t number = 0;  // place in the stream's time line: chunk n of the stream is frame n
    bool key = true;
};

struct AviVideoStream {
    uint32_t streamNumber = 0;       // the "nn" of the stream's "nndb" / "nndc" chunks
    std::vector<uint8_t> format;     // "strf": BITMAPINFOHEADER and any colour table
    uint32_t scale = 0, rate = 0;    // "strh": rate / scale frames per second
    uint32_t microSecPerFrame = 0;   // "avih", for a stream header without a rate
    uint32_t frameCount = 0;         // frames of the time line, empty chunks included
    std::vector<AviFrame> frames;    // the frames with data, in time order

    // 100 ns units per frame: from the stream's rate, else the main header's, else 30 per second.
    int64_t FrameTime() const;
};

class AviStreamIndex {
public:
    // Reads the headers and the frame list of a file of `fileSize` bytes. False when it is no RIFF
    // AVI file, a size field passes its parent or the file, or it has no video stream.
    bool Parse(const AviReadFn& read, uint64_t fileSize);

    const std::vector<AviVideoStream>& Streams() const { return m_streams; }
    bool UsedOldIndex() const { return m_usedOldIndex; }

private:
    struct Range {
        uint64_t begin = 0, end = 0;
    };
    bool ReadRiffHeaders(uint64_t riffEnd);
    bool ReadHeaderList(uint64_t begin, uint64_t end);
    bool ReadStreamList(uint64_t begin, uint64_t end, uint32_t streamNumber);
    bool ReadOldIndex(const Range& idx1, const Range& movi);
    bool FindMovi(uint64_t riffBegin, uint64_t riffEnd, Range* movi);
    bool WalkMovi(const Range& movi, int depth);
    void AddFrame(uint32_t chunkId, uint64_t dataOffset, uint32_t size, bool key);
    AviVideoStream* StreamOfChunk(uint32_t chunkId);
    bool Read(uint64_t offset, uint32_t size, void* out) const;

    const AviReadFn* m_read = nullptr;
    uint64_t m_fileSize = 0;
    uint32_t m_microSecPerFrame = 0;
    std::vector<AviVideoStream> m_streams;
    std::vector<Range> m_movis;  // of every segment
    Range m_idx1;                // of the first segment, when it has one
    bool m_usedOldIndex = false;
};

}  // namespace dv::sim
