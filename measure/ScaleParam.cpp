/*
 * Divides an entry's real cross lengths by its pixel spans. For example, x 50 with arms 0 and 99
 * gives 50 / (1 + 99) = 0.5.
 */
#include "measure/ScaleParam.h"

#include <cstdlib>

namespace {

double Span(LONG a, LONG b) {
    auto atLeastOne = [](LONG v) { return v < 1 ? 1.0 : static_cast<double>(v); };
    return atLeastOne(a) + atLeastOne(b);
}

}  // namespace

double SCALEPARAM::UnitsPerPixelX() const { return x / Span(Size.left, Size.right); }

double SCALEPARAM::UnitsPerPixelY() const { return y / Span(Size.top, Size.bottom); }
