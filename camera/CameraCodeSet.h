// A set of camera type codes written as the list of codes and ranges the feature tables give, e.g.
// CameraCodeSet{{2, 6}, 12, {14, 17}}. Codes outside 0..127 are never members.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct CameraCodeRange {
    int first;
    int last;
    constexpr CameraCodeRange(int code) : first(code), last(code) {}  // NOLINT: one code
    constexpr CameraCodeRange(int from, int to) : first(from), last(to) {}
};

class CameraCodeSet {
public:
    static constexpr int kCodeLimit = 128;

    constexpr CameraCodeSet() = default;
    constexpr CameraCodeSet(std::initializer_list<CameraCodeRange> ranges) {
        for (const CameraCodeRange& r : ranges)
            for (int code = r.first; code <= r.last; ++code) Add(code);
    }
    constexpr bool Has(int code) const {
        if (code < 0 || code >= kCodeLimit) return false;
        return (m_bits[code / 32] >> (code % 32)) & 1u;
    }

private:
    constexpr void Add(int code) {
        if (code >= 0 && code < kCodeLimit) m_bits[code / 32] |= 1u << (code % 32);
    }
    uint32_t m_bits[kCodeLimit / 32] = {};
};

// The first row of a table whose `codes` holds the code; null when none does.
template <class Row, size_t N>
constexpr const Row* FindCodeRow(const Row (&rows)[N], int code) {
    for (const Row& row : rows)
        if (row.codes.Has(code)) return &row;
    return nullptr;
}
