#include "view/ProfileGraph.h"

#include <cstdint>
#include <cstdio>

namespace dv::view {

int ProfileFullScale(int bits) {
    switch (bits) {
    case 10: return 1024;
    case 12: return 4096;
    case 14: return 16384;
    case 16: return 65536;
    default: return 256;
    }
}

int ProfileGridStep(int pixels, int units, std::initializer_list<int> multiples) {
    constexpr int kSpacings[] = {50, 60, 70, 80, 90};
    for (int multiple : multiples) {
        for (int s : kSpacings) {
            const int e = pixels / s;
            const int f = e > 0 ? units / e / multiple * multiple : 0;
            if (f > 0) return f;
        }
    }
    return 2;
}

ProfileGrid LayoutProfileGrid(int width, int height, int count, int fullScale) {
    ProfileGrid grid;
    grid.f = ProfileGridStep(width, count, {50, 20, 10, 5});
    grid.g = ProfileGridStep(height, fullScale, {1000, 500, 100, 10});
    grid.o = count / grid.f;
    grid.m = fullScale / grid.g;
    // A plot too small for any spacing falls back to steps of 2: a 16-bit profile would get
    // 32,767 lines, and labels, on a few dozen pixels. More divisions than pixels draw none.
    if (grid.o > width) grid.o = 0;
    if (grid.m > height) grid.m = 0;
    return grid;
}

std::string ProfileCsv(const std::vector<ProfileSample>& samples, const ProfileCurves& curves) {
    std::string text;
    text.reserve(samples.size() * 24);
    char field[16];
    auto put = [&](unsigned value, bool comma) {
        std::snprintf(field, sizeof(field), comma ? ",%u" : "%u", value);
        text += field;
    };
    for (size_t i = 0; i < samples.size(); ++i) {
        const ProfileSample& s = samples[i];
        put(static_cast<unsigned>(i), false);
        // The samples are unsigned 16-bit values kept in signed words.
        if (curves.y) put(static_cast<uint16_t>(s.grey), true);
        if (curves.r) put(static_cast<uint16_t>(s.red), true);
        if (curves.g) put(static_cast<uint16_t>(s.green), true);
        if (curves.b) put(static_cast<uint16_t>(s.blue), true);
        text += "\r\n";
    }
    return text;
}

}  // namespace dv::view
