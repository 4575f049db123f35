// A small single-sample frame (8 or 16-bit samples) with its descriptor over the whole frame,
// for the raw-frame tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ImageDesc.h"

template <typename T>
struct SampleFrame {
    std::vector<T> px;
    int w, h;
    ImageDesc d{};
    SampleFrame(int w_, int h_, T fill) : px(static_cast<size_t>(w_) * h_, fill), w(w_), h(h_) {
        d = {kImageDescSize, w, h, static_cast<int32_t>(w * sizeof(T)), static_cast<int32_t>(8 * sizeof(T)),
             reinterpret_cast<uint8_t*>(px.data()), {0, 0, w, h}};
    }
    T& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};
