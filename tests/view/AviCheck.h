// The tests' own reader of the recording writer's files: walks a whole file as RIFF chunks
// (RiffWalker.h) and checks every segment, its "ix00", the first RIFF's "idx1", the super index
// and the header's frame counts against the chunks themselves.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FileData.h"
#include "tests/view/RiffWalker.h"

namespace avi_check {

using namespace riff_walker;

constexpr uint64_t kMaxRiffBytes = 0x7fffffff;
constexpr uint32_t kMoviStart = 18432;  // the first frame chunk of the first RIFF
inline const uint32_t k00db = Chunk::Fcc("00db");

struct Segment {
    uint64_t riffOffset = 0;
    uint64_t riffBytes = 0;  // the whole RIFF chunk with its header
    std::vector<uint64_t> frames;  // file offsets of the frame chunks
    bool indexed = false;          // its "movi" list ends with an "ix00" that the super index lists
    bool idx1 = false;
};

// Every video chunk of the tree, wherever it lies: what a reader that walks the file finds.
inline void CollectFrameChunks(const std::vector<Chunk>& chunks, std::vector<uint64_t>& out) {
    for (const Chunk& c : chunks) {
        if (c.fcc == k00db) out.push_back(c.offset);
        CollectFrameChunks(c.children, out);
    }
}

// What a reader that follows the indexes finds: from the super index to each "ix00" it lists, to
// the frames that lists. Checks every entry against the chunk it points at and the main header's
// frame counts against the sum of the durations, and that the indexed frames and the video chunks
// of the file are the same ones.
inline void CheckIndexedFrames(const std::vector<uint8_t>& f, const std::vector<Chunk>& top,
                               const std::vector<Segment>& segments) {
    std::vector<uint64_t> scanned;
    CollectFrameChunks(top, scanned);
    const uint32_t entries = U32(f, 224);
    uint64_t durations = 0;
    std::vector<uint64_t> indexed;  // chunk offsets, as the indexes give them
    for (uint32_t e = 0; e < entries && e < 1022; ++e) {
        SCOPED_TRACE("super index entry " + std::to_string(e));
        const uint64_t at = U64(f, 244 + 16 * e);
        const uint32_t duration = U32(f, 244 + 16 * e + 12);
        durations += duration;
        ASSERT_LE(at + 32, f.size()) << "points past the file";
        EXPECT_EQ(FccText(U32(f, at)), "ix00");
        const uint32_t n = U32(f, at + 12);
        EXPECT_EQ(n, duration) << "the duration is the frames its ix00 lists";
        EXPECT_EQ(U32(f, 244 + 16 * e + 8), 32 + 8 * n);
        ASSERT_LE(at + 32 + 8 * uint64_t{n}, f.size());
        const uint64_t base = U64(f, at + 20);
        for (uint32_t i = 0; i < n; ++i) indexed.push_back(base + U32(f, at + 32 + 8 * i) - 8);
    }
    size_t holding = 0, withIx00 = 0;
    for (const Segment& s : segments) {
        holding += !s.frames.empty();
        withIx00 += s.indexed;
    }
    EXPECT_EQ(entries, withIx00) << "super index has " << entries << " entries for " << holding
                                 << " segments holding frames";
    EXPECT_GE(entries, holding) << "a segment holding frames that the super index does not list";
    EXPECT_EQ(durations, scanned.size()) << "super index durations sum to " << durations << " but the file holds "
                                         << scanned.size() << " video chunks";
    size_t unlisted = 0;
    for (uint64_t chunk : scanned) unlisted += std::count(indexed.begin(), indexed.end(), chunk) != 1;
    EXPECT_EQ(unlisted, 0u) << unlisted << " video chunk(s) are in no standard index (or in more than one)";
    for (uint32_t offset : {48u, 140u, 16616u}) {
        EXPECT_EQ(U32(f, offset), durations) << "the header's frame count at " << offset << " is not what the index lists";
    }
}

// Checks everything a reader relies on: the chunk tree walked strictly (every size field fits its
// parent and the RIFFs fill the file), each segment's chunks and indexes, the super index and the
// frame counts of the headers, and that a reader following the indexes and one walking the chunks
// find the same frames. Every segment holding frames ends with its "ix00"; only the first RIFF may
// hold none (then it may go without an index). The first RIFF may lack its "idx1" only where a
// test lets it (`idx1Required` false): then the main header must not claim one. Returns the segments.
inline std::vector<Segment> CheckAvi(const std::vector<uint8_t>& f, uint32_t frameBytes, bool idx1Required = true) {
    std::vector<Chunk> top;
    std::string error;
    EXPECT_TRUE(Walk(f, 0, f.size(), top, error)) << error;
    std::vector<Segment> segments;
    uint32_t listed = 0;  // super index entries the segments so far account for
    for (size_t r = 0; r < top.size(); ++r) {
        const Chunk& riff = top[r];
        SCOPED_TRACE("RIFF " + std::to_string(r));
        EXPECT_EQ(FccText(riff.fcc), "RIFF");
        EXPECT_EQ(FccText(riff.type), r == 0 ? "AVI " : "AVIX");
        EXPECT_LE(uint64_t{riff.size} + 8, kMaxRiffBytes);
        if (r == 0) {
            EXPECT_EQ(Find(riff, "LIST", Chunk::Fcc("hdrl")).size(), 1u);
        }
        const auto movis = Find(riff, "LIST", Chunk::Fcc("movi"));
        const auto idx1s = Find(riff, "idx1");
        EXPECT_EQ(movis.size(), 1u);
        EXPECT_LE(idx1s.size(), r == 0 ? 1u : 0u);
        if (movis.size() != 1) return segments;
        const Chunk& movi = *movis[0];
        const uint64_t moviFcc = movi.offset + 8;

        Segment seg{riff.offset, uint64_t{riff.size} + 8, {}, false, !idx1s.empty()};
        const Chunk* ix = nullptr;
        for (size_t i = 0; i < movi.children.size(); ++i) {
            const Chunk& c = movi.children[i];
            if (i + 1 == movi.children.size() && FccText(c.fcc) == "ix00") {
                ix = &c;
                break;
            }
            EXPECT_EQ(FccText(c.fcc), "00db") << "chunk " << i << " of the movi list";
            EXPECT_EQ(c.size, frameBytes);
            seg.frames.push_back(c.offset);
        }
        seg.indexed = ix != nullptr;
        const uint32_t n = static_cast<uint32_t>(seg.frames.size());
        EXPECT_TRUE(r == 0 || n > 0) << "an AVIX segment without frames";
        if (n) {
            EXPECT_EQ(seg.frames[0] % 2048, 0u);
            if (r == 0) {
                EXPECT_EQ(seg.frames[0], kMoviStart);
            }
            EXPECT_TRUE(seg.indexed) << "a segment holding " << n << " frames without its ix00";
        }
        if (r == 0 && !seg.indexed) {
            EXPECT_EQ(movi.offset + 12, kMoviStart) << "the empty first RIFF keeps its movi list where frames go";
        }
        if (idx1Required) {
            EXPECT_TRUE(r != 0 || seg.idx1) << "no idx1";
        }

        if (ix) {
            const uint64_t d = ix->DataOffset();
            EXPECT_EQ(ix->size, 24 + 8 * n);
            EXPECT_EQ(U16(f, d), 2);
            EXPECT_EQ(f[d + 2], 0);
            EXPECT_EQ(f[d + 3], 1);
            EXPECT_EQ(U32(f, d + 4), n);
            EXPECT_EQ(U32(f, d + 8), k00db);
            EXPECT_EQ(U64(f, d + 12), moviFcc + 4);
            for (uint32_t i = 0; i < n && ix->size == 24 + 8 * n; ++i) {
                EXPECT_EQ(U32(f, d + 24 + 8 * i), seg.frames[i] - moviFcc + 4) << "frame " << i;
                EXPECT_EQ(moviFcc + 4 + U32(f, d + 24 + 8 * i), seg.frames[i] + 8) << "ix00 points at the pixels";
                EXPECT_EQ(U32(f, d + 28 + 8 * i), frameBytes);
            }
            // Segments are listed in file order, each by its own entry.
            EXPECT_EQ(listed, r) << "an indexed segment after one without";
            const uint64_t super = 244 + 16 * listed++;
            EXPECT_EQ(U64(f, super), ix->offset);
            EXPECT_EQ(U32(f, super + 8), ix->size + 8);
            EXPECT_EQ(U32(f, super + 12), n);
        }

        if (r == 0 && idx1s.size() == 1) {
            const Chunk& idx1 = *idx1s[0];
            EXPECT_GT(idx1.offset, movi.offset) << "idx1 follows the movi list";
            EXPECT_EQ(idx1.size, 16 * n);
            for (uint32_t i = 0; i < n && idx1.size == 16 * n; ++i) {
                const uint64_t e = idx1.DataOffset() + 16 * i;
                EXPECT_EQ(U32(f, e), k00db);
                EXPECT_EQ(U32(f, e + 4), 0x10u);
                EXPECT_EQ(U32(f, e + 8), seg.frames[i] - moviFcc) << "frame " << i;
                EXPECT_EQ(U32(f, e + 12), frameBytes);
            }
        }
        segments.push_back(seg);
    }
    EXPECT_EQ(U32(f, 224), listed) << "super index entries in use: the indexes present";
    for (size_t r = listed; r < 1022; ++r) EXPECT_EQ(U64(f, 244 + 16 * r), 0u) << "unused super entry " << r;
    const bool hasIdx1 = !segments.empty() && segments[0].idx1;
    EXPECT_EQ(U32(f, 44), hasIdx1 ? 0x10010u : 0x10000u) << "the main header claims an idx1 only with one";
    CheckIndexedFrames(f, top, segments);
    EXPECT_EQ(U32(f, 192), frameBytes) << "biSizeImage";
    EXPECT_EQ(U32(f, 144), frameBytes + 8) << "dwSuggestedBufferSize";
    return segments;
}

// The whole file, empty when it cannot be read.
inline std::vector<uint8_t> LoadFile(const std::wstring& path) {
    CFileData data;
    if (!data.Load(path.c_str(), nullptr, nullptr, FILE_SHARE_READ)) return {};
    return std::vector<uint8_t>(data.m_pData, data.m_pData + data.m_nSize);
}

inline std::vector<uint64_t> AllFrames(const std::vector<Segment>& segments) {
    std::vector<uint64_t> all;
    for (const Segment& s : segments) all.insert(all.end(), s.frames.begin(), s.frames.end());
    return all;
}

}  // namespace avi_check
