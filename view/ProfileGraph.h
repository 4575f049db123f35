// The rules of the line-profile graph and its CSV export: full scale by bit depth, the grid steps
// that fit the graph area, and the text of the samples.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "view/FrameAnalysis.h"

namespace dv::view {

// 256, 1024, 4096, 16384 or 65536 for 8, 10, 12, 14 or 16 bits; 256 for any other depth.
int ProfileFullScale(int bits);

// Units per grid division for `units` spread over `pixels`: for spacings of 50 to 90 pixels in
// steps of 10, units over the divisions that fit rounded down to a multiple of the first of
// `multiples`; the first non-zero wins, else the same with the next multiple; 2 when none fits.
int ProfileGridStep(int pixels, int units, std::initializer_list<int> multiples);

struct ProfileGrid {
    int f = 2;  // samples per vertical grid division
    int g = 2;  // levels per horizontal grid division
    int o = 0;  // divisions across
    int m = 0;  // divisions up
};
// The grid of a plot `width` x `height` pixels for `count` samples at full scale `fullScale`.
// Divisions that would outnumber the pixels across (or up) are 0: that way has no grid lines.
ProfileGrid LayoutProfileGrid(int width, int height, int count, int fullScale);

// Which curves a profile window shows.
struct ProfileCurves {
    bool y = true, r = false, g = false, b = false;
};
// One line per sample: "%d" of its number, then ",%d" of each shown value in the order Y, R, G,
// B, then "\r\n"; no header.
std::string ProfileCsv(const std::vector<ProfileSample>& samples, const ProfileCurves& curves);

}  // namespace dv::view
