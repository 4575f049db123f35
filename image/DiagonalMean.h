// The mean of the four diagonal neighbours at distance d, shared by the local-mean binarisation and
// the brightness-difference marking. Pixel (i, j) of a rows x columns grid takes (i - d, j - d) when
// i > d and j > d, (i + d, j - d) when i + d < rows and j > d, (i - d, j + d) when i > d and
// j + d < columns, (i + d, j + d) when i + d < rows and j + d < columns: row 0 and column 0 are
// never neighbours. The tests split into a row part and a column part, so a caller fetches the two
// neighbour rows once per row and the column tests per pixel.
#pragma once
#include <algorithm>
#include <cstdint>

// The rows i - d and i + d of row i, or nullptr where the test fails.
struct DiagonalRows {
    const uint8_t* up;
    const uint8_t* down;
};

// d limited to what can matter: below 0 it is 0, and from max(rows, columns) on no neighbour
// qualifies, so larger values behave the same without overflowing i + d.
inline int DiagonalDistance(int d, int rows, int cols) { return std::clamp(d, 0, std::max(rows, cols)); }

// `rowAt(k)` gives the first byte of grid row k.
template <typename RowAt>
DiagonalRows DiagonalRowsOf(RowAt rowAt, int i, int d, int rows) {
    return DiagonalRows{i > d ? rowAt(i - d) : nullptr, i + d < rows ? rowAt(i + d) : nullptr};
}

// Integer mean of the qualifying neighbours of column j (pixels `step` bytes apart, `value` read
// from a pixel's first byte); false when none qualifies.
template <typename Value>
bool DiagonalMean(const DiagonalRows& r, int j, int d, int cols, int step, Value value, int* mean) {
    const bool left = j > d, right = j + d < cols;
    const intptr_t l = static_cast<intptr_t>(j - d) * step, rt = static_cast<intptr_t>(j + d) * step;
    int sum = 0, n = 0;
    auto take = [&](const uint8_t* row, bool ok, intptr_t at) {
        if (row && ok) sum += value(row + at), ++n;
    };
    take(r.up, left, l);
    take(r.down, left, l);
    take(r.up, right, rt);
    take(r.down, right, rt);
    if (!n) return false;
    *mean = sum / n;
    return true;
}
