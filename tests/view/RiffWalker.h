// A small RIFF reader for the AVI writer's tests: walks a whole file as chunks and lists, checking
// that every size field fits its parent exactly, and reads little-endian fields at file offsets.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace riff_walker {

struct Chunk {
    uint32_t fcc = 0;
    uint64_t offset = 0;  // of the chunk header
    uint32_t size = 0;    // the header's size field
    uint32_t type = 0;    // "RIFF" and "LIST": the form or list type
    std::vector<Chunk> children;

    uint64_t DataOffset() const { return offset + 8; }
    bool IsList() const { return fcc == Fcc("RIFF") || fcc == Fcc("LIST"); }

    static uint32_t Fcc(const char (&s)[5]) {
        uint32_t v = 0;
        std::memcpy(&v, s, 4);
        return v;
    }
};

inline std::string FccText(uint32_t fcc) { return std::string(reinterpret_cast<const char*>(&fcc), 4); }

inline uint32_t U32(const std::vector<uint8_t>& f, uint64_t at) {
    uint32_t v = 0;
    if (at + 4 <= f.size()) std::memcpy(&v, f.data() + at, 4);
    return v;
}

inline uint64_t U64(const std::vector<uint8_t>& f, uint64_t at) {
    uint64_t v = 0;
    if (at + 8 <= f.size()) std::memcpy(&v, f.data() + at, 8);
    return v;
}

inline uint16_t U16(const std::vector<uint8_t>& f, uint64_t at) {
    uint16_t v = 0;
    if (at + 2 <= f.size()) std::memcpy(&v, f.data() + at, 2);
    return v;
}

// Walks [begin, end) as consecutive chunks (each padded to an even size) into `out`; lists are
// walked into their children. The chunks must fill the range exactly. On a fault, `error` says
// where and false is returned.
inline bool Walk(const std::vector<uint8_t>& f, uint64_t begin, uint64_t end, std::vector<Chunk>& out,
                 std::string& error) {
    uint64_t at = begin;
    while (at < end) {
        if (end - at < 8) {
            error = "a chunk header at " + std::to_string(at) + " passes its parent's end";
            return false;
        }
        Chunk c;
        c.fcc = U32(f, at);
        c.offset = at;
        c.size = U32(f, at + 4);
        const uint64_t next = at + 8 + c.size + (c.size & 1);
        if (next > end) {
            error = "chunk '" + FccText(c.fcc) + "' at " + std::to_string(at) + " of size " + std::to_string(c.size) +
                    " passes its parent's end " + std::to_string(end);
            return false;
        }
        if (c.IsList()) {
            if (c.size < 4) {
                error = "list at " + std::to_string(at) + " has no type";
                return false;
            }
            c.type = U32(f, at + 8);
            if (!Walk(f, at + 12, at + 8 + c.size, c.children, error)) return false;
        }
        out.push_back(std::move(c));
        at = next;
    }
    return true;
}

// The children of `parent` with this fourcc (and list type, when given).
inline std::vector<const Chunk*> Find(const Chunk& parent, const char (&fcc)[5], uint32_t type = 0) {
    std::vector<const Chunk*> found;
    for (const Chunk& c : parent.children)
        if (c.fcc == Chunk::Fcc(fcc) && (type == 0 || c.type == type)) found.push_back(&c);
    return found;
}

}  // namespace riff_walker
