// Display names of the T2 cameras in device lists: the camera model's name followed by the
// device's instance number ("<model>_%02d"), for the product ids that have one.
#pragma once
#include <cstddef>
#include <cstdint>

struct Fx3DisplayNameRow {
    uint16_t productId;
    const wchar_t* format;  // one "%02d": the instance number
};

inline constexpr int kFx3DisplayNameCount = 14;
extern const Fx3DisplayNameRow kFx3DisplayNames[kFx3DisplayNameCount];

// The format of a product id; null when it has none.
const wchar_t* FindFx3DisplayNameFormat(uint16_t productId);
// Formats the name of a product id's instance into text; false when the id has no name or the
// name does not fit.
bool FormatFx3DisplayName(uint16_t productId, int instance, wchar_t* text, size_t capacity);
