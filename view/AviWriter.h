// The recording writer: uncompressed frames into an AVI file with the OpenDML extensions, so a
// recording can pass 2 GB. The first RIFF "AVI " holds the headers, the 16 KB super index, the first
// frames and a classic "idx1"; each further RIFF "AVIX" holds the next frames. Every segment's
// "movi" list starts its frames on a 2048-byte boundary and ends with an "ix00" index of them.
//
// Frames are DIB rows as they lie in memory: bottom-up, each row padded to 4 bytes. The frame size
// in the headers and the indexes is that padded size, so readers step through the rows exactly as
// they were written.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/FileData.h"
#include "view/AviRecords.h"

namespace dv::avi {

// When a segment is full. Tests shrink these to reach further segments with a few frames.
struct SegmentLimits {
    uint32_t frameBytes = 2140000000;  // pixel bytes of one segment's frames
    uint32_t riffBytes = 0x7fffffff;   // a whole RIFF with headers and indexes: readers take sizes as signed
    uint32_t maxFrames = 1 << 20;      // frames of one segment: its index is held in memory until it ends
};

// Bytes a frame of this format takes in the file (rows padded to 4), or 0 when the format cannot
// be recorded: sizes not positive, or bits per pixel other than 16, 24 or 32 (those need no
// colour table), or a frame past 4 GB.
uint32_t FrameBytesOf(int width, int height, int bitCount);

// Frames of `frameBytes` each that one segment holds: as many as the pixel budget allows, but never
// so many that a RIFF with its chunk headers, index entries and fixed headers passes riffBytes, nor
// more than maxFrames. 0 when not even one frame fits.
uint32_t FramesPerRiff(uint32_t frameBytes, const SegmentLimits& limits);

}  // namespace dv::avi

class CAviWriter : public CFileData {
public:
    explicit CAviWriter(const dv::avi::SegmentLimits& limits = {});
    ~CAviWriter() override;

    // Creates the file (an existing one is emptied) and writes the headers for the format set in
    // m_nWidth, m_nHeight, m_nBitCount and m_nRate (frames per second). 1, or 0 when the format
    // cannot be recorded or the file cannot be opened or written; a refused open leaves no handle.
    int Open(LPCWSTR path);
    // Writes one frame of FrameBytes() bytes: the rows of a DIB, bottom-up, each padded to 4 bytes.
    // 1 when written; 0 on a failed write (whatever part of the chunk landed is cut off, the frame
    // is not counted, the file stays open), or when the super index is full or the current segment
    // cannot be ended or the next one started: then the file is completed with the frames its
    // indexes list (see FlushIndex) and closed.
    int AddFrame(const void* pixels);
    // Ends the current segment: its "ix00" (and in the first RIFF the "idx1"), its super index
    // entry and both size fields; with newSegment, starts the next "AVIX" segment. 1 when written.
    // Every frame left in the file is in an index, and the frame counts are those the indexes list:
    // when the "ix00" cannot be written, the segment's last frames are cut off to make room for
    // the index of the frames before them; when it still cannot be written, the segment's frames
    // are cut off (an "AVIX" segment goes whole). An "idx1" that cannot be written is cut off and
    // the main header no longer claims one. A new segment is started only after a segment ended whole.
    int FlushIndex(int newSegment);
    // Completes and closes the file; m_nRate is then the measured frames per second x 100. A rate of
    // 0 keeps the rate the file was opened with. Nothing happens without an open file. Returns 0.
    int Close();
    // Completes an open file with its open-time rate, closes it and clears the index and headers.
    void Reset();
    void ResetHeaders();

    uint32_t FrameBytes() const { return m_nFrameBytes; }
    // Segments whose "ix00" the super index lists.
    uint32_t IndexedSegments() const { return m_nIndexedSegments; }

    dv::avi::HeaderBlock m_Header;  // file offsets 12 to 16864, written at open and patched at close
    uint32_t m_nRiffBytes = 0;      // bytes of the current RIFF after its size field
    uint32_t m_nMoviBytes = 0;      // bytes of the current "movi" list after its size field
    uint32_t m_nSuperIndexOffset = 0;
    int64_t m_nRiffSizeOffset = 0;
    int64_t m_nMoviSizeOffset = 0;
    int64_t m_nMoviBase = 0;        // file offset just after the current "movi" fourcc
    uint32_t m_nFramesPerRiff = 0;
    uint32_t m_nRiffNumber = 0;
    uint32_t m_nTotalFrames = 0;    // frames in the file; at the close, those its indexes list
    std::vector<dv::avi::OldIndexEntry> m_Index;  // the current segment's frames
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    uint16_t m_nBitCount = 0;
    uint32_t m_nRate = 0;       // frames per second while open; the measured rate x 100 when closing
    uint32_t m_nStartTime = 0;  // timeGetTime at the start, kept by the recording control

protected:
    // Every byte of the file goes through here, at the file position: true only when all of
    // `size` bytes were written. Tests put a failing disk behind it.
    virtual bool WriteBytes(const void* data, DWORD size);

private:
    // Completes the open file (indexes, sizes, frame counts, the rate when rateX100 is not 0) and
    // closes its handle. A last "AVIX" segment left without frames (its first frame failed) is
    // cut off first.
    void Finish(uint32_t rateX100);
    // The frame counts, the super index and the rate (unless rateX100 is 0) into the header block
    // in the file, the current segment's sizes when their last patch failed, and the file cut at
    // the end of its last RIFF; then the handle is closed.
    void WriteHeaderAndClose(uint32_t rateX100);
    void FillHeader();
    bool Put(const void* data, DWORD size) { return WriteBytes(data, size); }
    bool WriteAt(int64_t offset, const void* data, DWORD size);
    bool WriteMoviStart();
    // The current segment's "ix00" (and "idx1") at its end; true when both are whole. What cannot
    // be written is cut off, and so are the frames no index written lists.
    bool WriteSegmentIndexes();
    enum class IndexWrite { Whole, NoIdx1, None };
    // One try at the indexes: None when the "ix00" could not be written (nothing of it stays).
    IndexWrite WriteIndexes();
    // Cuts off the fewest last frames whose bytes the segment's indexes fit in, keeping at least
    // one; false when that cannot be done.
    bool MakeRoomForIndexes();
    bool DropLastFrames(uint32_t count);
    // The current segment's frames go: an "AVIX" segment whole, the first RIFF back to an empty
    // "movi" list.
    void DropUnindexedSegment();
    // Both size fields of the current segment; the file position back at its end.
    bool PatchSizes();
    bool CutAt(int64_t offset);  // the file ends at `offset`, positioned there
    bool DropEmptySegment();

    // Where a segment's size fields and frames lie, and its counts.
    struct SegmentPlace {
        int64_t riffSizeOffset = 0;
        int64_t moviSizeOffset = 0;
        int64_t moviBase = 0;
        uint32_t riffBytes = 0;
        uint32_t moviBytes = 0;
    };
    SegmentPlace Place() const;
    void Restore(const SegmentPlace& place);
    int64_t End() const { return m_nRiffSizeOffset + 4 + m_nRiffBytes; }
    bool SeekTo(int64_t offset);

    dv::avi::SegmentLimits m_limits;
    uint32_t m_nFrameBytes = 0;
    uint32_t m_nIndexedSegments = 0;
    SegmentPlace m_ended;         // the segment before the current one, as it was completed
    bool m_bSizesPatched = true;  // the current segment's size fields hold its counts
};
