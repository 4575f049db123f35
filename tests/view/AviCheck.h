// The tests' own reader of the recording writer's files: walks a whole file as RIFF chunks
// (RiffWalker.h) and checks every segment, its "ix00", the first RIFF's "idx1", the super index
// and the header's frame counts against the chunks themselves.
#pragma once
#include <gtest/gtest.h>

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

// Checks everything a reader relies on: the chunk tree, each segment's chunks and indexes, the
// super index and the frame counts of the headers. A segment may lack its "ix00" (and the first
// RIFF its "idx1") only where a test lets it (`allIndexed` false): then the super index must not
// list it, and without an "idx1" the main header must not claim one. Returns the segments.
inline std::vector<Segment> CheckAvi(const std::vector<uint8_t>& f, uint32_t frameBytes, bool allIndexed = true) {
    std::vector<Chunk> top;
    std::string error;
    EXPECT_TRUE(Walk(f, 0, f.size(), top, error)) << error;
    std::vector<Segment> segments;
    uint32_t total = 0;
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
        total += n;
        EXPECT_GT(n, 0u) << "a segment without frames";
        if (n) {
            EXPECT_EQ(seg.frames[0] % 2048, 0u);
            if (r == 0) {
                EXPECT_EQ(seg.frames[0], kMoviStart);
            }
        }
        if (allIndexed) {
            EXPECT_TRUE(seg.indexed) << "no ix00";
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
            // Only a last segment can go without its index, so the entries stay in segment order.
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
    EXPECT_EQ(U32(f, 48), total);
    EXPECT_EQ(U32(f, 140), total);
    EXPECT_EQ(U32(f, 16616), total);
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
