/*
 * Maps a type code to its camera family by fixed, disjoint ranges, and translates between T2 type
 * codes and their USB product ids through one table searched linearly in both directions.
 */
#include "camera/CameraTypes.h"

namespace {

struct T2ProductRow {
    int type;
    int productId;
};

// Codes 38..41 are line-sensor heads; 21 (3042) has no FPGA register access.
constexpr T2ProductRow kT2ProductIds[] = {
    {18, 0x3020}, {19, 0x3040}, {20, 0x3030}, {21, 0x3042}, {22, 0x30F0}, {23, 0x3100},
    {24, 0x3050}, {25, 0x30C0}, {26, 0x30B0}, {27, 0x3090}, {28, 0x31C4}, {29, 0x31F0},
    {30, 0x31B0}, {31, 0x31C0}, {32, 0x31B4}, {33, 0x32A0}, {34, 0x32B0}, {35, 0x32E0},
    {36, 0x3300}, {37, 0x3360}, {38, 0x3310}, {39, 0x3320}, {40, 0x3330}, {41, 0x3340},
    {42, 0x3350}, {43, 0x33E0},
};
// Asserts 26 rows, the count of codes 18..43; with the rows listed in code order, each T2 code has
// one id.
static_assert(sizeof(kT2ProductIds) / sizeof(kT2ProductIds[0]) == 43 - 18 + 1);

}  // namespace

CameraFamily CameraFamilyOf(int type) {
    if (type == kCameraTypeDirectShow) return CameraFamily::DirectShow;
    if (IsDiskUsb3TypeCode(type)) return CameraFamily::DiskUsb3;
    if (IsT2TypeCode(type)) return CameraFamily::T2;
    if (type >= 44 && type <= 66) return CameraFamily::Nox;
    if (type >= 67 && type <= 99) return CameraFamily::FirstLine;
    if (type == kCameraTypeDummy) return CameraFamily::Dummy;
    if (type == kCameraTypeConverter || type == kCameraTypeConverterBore) return CameraFamily::Converter;
    // Codes 103..113 come last and get TableOnly; anything left, such as 0, negatives or 114 and
    // above, falls to None.
    if (type >= 103 && type < kCameraTypeCount) return CameraFamily::TableOnly;
    return CameraFamily::None;
}

int T2ProductIdOfType(int type) {
    for (const T2ProductRow& row : kT2ProductIds)
        if (row.type == type) return row.productId;
    return -1;
}

int TypeOfT2ProductId(int productId) {
    for (const T2ProductRow& row : kT2ProductIds)
        if (row.productId == productId) return row.type;
    // 0 is kCameraTypeNone; for example 0x3042 gives 21, while an id missing from the table gives
    // 0.
    return 0;
}
