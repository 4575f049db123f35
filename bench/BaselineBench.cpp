// A reference row: copying a 5-megapixel 24-bit frame, to read the other rows against.
#include "Bench.h"

#include <cstring>
#include <vector>

DV_BENCH {
    static std::vector<unsigned char> src, dst;
    cases.push_back({"memcpy (reference)", "2592x1944 24-bit", 2592.0 * 1944 / 1e6,
                     [] { src.assign(2592u * 1944 * 3, 7); dst.resize(src.size()); },
                     [] { std::memcpy(dst.data(), src.data(), src.size()); }});
});
