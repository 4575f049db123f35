#include "camera/t2/Fx3DisplayNames.h"

#include "WideFormat.h"

// Placeholders: the model names are model data supplied with the program; the product ids, the
// count and the "_%02d" suffix are the camera's.
const Fx3DisplayNameRow kFx3DisplayNames[kFx3DisplayNameCount] = {
    {0x3020, L"T2-MODEL-3020_%02d"}, {0x3030, L"T2-MODEL-3030_%02d"},
    {0x3040, L"T2-MODEL-3040_%02d"}, {0x3050, L"T2-MODEL-3050_%02d"},
    {0x30F0, L"T2-MODEL-30F0_%02d"}, {0x3100, L"T2-MODEL-3100_%02d"},
    {0x31B0, L"T2-MODEL-31B0_%02d"}, {0x31C0, L"T2-MODEL-31C0_%02d"},
    {0x31C4, L"T2-MODEL-31C4_%02d"}, {0x31F0, L"T2-MODEL-31F0_%02d"},
    {0x32E0, L"T2-MODEL-32E0_%02d"}, {0x3300, L"T2-MODEL-3300_%02d"},
    {0x3360, L"T2-MODEL-3360_%02d"}, {0x33E0, L"T2-MODEL-33E0_%02d"},
};

const wchar_t* FindFx3DisplayNameFormat(uint16_t productId) {
    for (const Fx3DisplayNameRow& row : kFx3DisplayNames)
        if (row.productId == productId) return row.format;
    return nullptr;
}

bool FormatFx3DisplayName(uint16_t productId, int instance, wchar_t* text, size_t capacity) {
    const wchar_t* format = FindFx3DisplayNameFormat(productId);
    if (!format || !text || capacity == 0) return false;
    return dv::FormatWide(text, capacity, format, instance) >= 0;
}
