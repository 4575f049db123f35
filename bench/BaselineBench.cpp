// A reference row: copying a 5-megapixel 24-bit frame with memcpy, the floor the demosaicing rows
// are read against (they time their own copy of the same size alongside).
#include "Bench.h"

#include <cstring>
#include <vector>

DV_BENCH {
    static std::vector<unsigned char> src, dst;
    cases.push_back({"memcpy of a 24-bit frame (copy floor alone)", "2592x1944 24-bit", 2592.0 * 1944 / 1e6,
                     [] { src.assign(2592u * 1944 * 3, 7); dst.assign(src.size(), 0); },
                     [] { std::memcpy(dst.data(), src.data(), src.size()); }});
});
