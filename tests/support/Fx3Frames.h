// Test helpers for the FX3 driver: a vendor request as a control-transfer frame (the driver's
// 38-byte header, then a 64-byte data stage), built field by field from the header layout; a
// device table mapping name of the test alone.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Fx3DriverIo.h"
#include "WideFormat.h"

namespace testing_support {

inline std::vector<uint8_t> Fx3VendorFrame(uint8_t requestType, uint8_t request, uint16_t value,
                                           uint16_t index, std::initializer_list<int> data = {}) {
    std::vector<uint8_t> frame(dv::kFx3HeaderBytes + 64, 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) frame[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, requestType, 1);
    put(1, request, 1);
    put(2, value, 2);
    put(4, index, 2);
    put(6, 102, 2);  // length field
    put(8, 3, 4);    // timeout in seconds
    put(30, dv::kFx3HeaderBytes, 4);
    put(34, 64, 4);
    size_t at = dv::kFx3HeaderBytes;
    for (int b : data) frame[at++] = static_cast<uint8_t>(b);
    return frame;
}

inline uint32_t Fx3Le(const uint8_t* at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | at[i];
    return v;
}

// A mapping name of this test alone, so that tests never meet each other's tables or a running
// program's.
inline std::wstring UniqueFx3MappingName() {
    static int counter = 0;
    wchar_t name[64];
    dv::FormatWide(name, L"DvFx3Test-%lu-%d", GetCurrentProcessId(), ++counter);
    return name;
}

}  // namespace testing_support
