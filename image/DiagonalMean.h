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
// from a pixel's first byte); false when none qualifies. The neighbours taken are every pairing of
// the qualifying rows (up to 2) with the qualifying columns (up to 2), so their number is 1, 2 or 4
// and the mean of the non-negative values is a shift: no division per pixel.
template <typename Value>
bool DiagonalMean(const DiagonalRows& r, int j, int d, int cols, int step, Value value, int* mean) {
    const bool left = j > d, right = j + d < cols;
    const int nRows = (r.up != nullptr) + (r.down != nullptr), nCols = left + right;
    if (!nRows || !nCols) return false;
    int sum = 0;
    auto column = [&](intptr_t at) {
        if (r.up) sum += value(r.up + at);
        if (r.down) sum += value(r.down + at);
    };
    if (left) column(static_cast<intptr_t>(j - d) * step);
    if (right) column(static_cast<intptr_t>(j + d) * step);
    *mean = sum >> (nRows + nCols - 2);
    return true;
}
