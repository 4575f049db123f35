#include "measure/ScaleParam.h"

#include <cstdlib>

double SCALEPARAM::UnitsPerPixelX() const {
    return x / std::abs(static_cast<double>(Size.left) + Size.right);
}

double SCALEPARAM::UnitsPerPixelY() const {
    return y / std::abs(static_cast<double>(Size.top) + Size.bottom);
}
