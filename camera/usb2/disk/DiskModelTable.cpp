/*
 * Keeps the disk-class rows in type order and finds one by type code; the model string is the
 * camera model table's wide short name narrowed to chars.
 */
#include "camera/usb2/disk/DiskModelTable.h"

#include "camera/CameraModelTable.h"

namespace {

// One row per type code 2..17, in code order.
constexpr DiskModelInfo kDiskModels[] = {
    {2, 0x0680, 2048, 1080},  {3, 0x0250, 2592, 1944},  {4, 0x0270, 3488, 2616},
    {5, 0x0540, 3856, 2764},  {6, 0x0570, 4384, 3288},  {7, 0x0650, 656, 494},
    {8, 0x02C0, 1360, 1024},  {9, 0x02E0, 1360, 1024},  {10, 0x0300, 1600, 1200},
    {11, 0x0630, 2456, 2058}, {12, 0x0700, 1024, 1024}, {13, 0x0790, 1600, 1200},
    {14, 0x06D0, 2336, 1752}, {15, 0x0730, 3296, 2472}, {16, 0x06E0, 4896, 3264},
    {17, 0x06C0, 6576, 4384},
};
static_assert(sizeof(kDiskModels) / sizeof(kDiskModels[0]) == kLastDiskType - kFirstDiskType + 1,
              "one row per disk-class type");

}  // namespace

const DiskModelInfo* FindDiskModel(int type) {
    if (type < kFirstDiskType || type > kLastDiskType) return nullptr;
    return &kDiskModels[type - kFirstDiskType];
}

std::string DiskModelString(int type) {
    std::string text;
    // CameraModelTable is indexed only after the range check has passed.
    if (!FindDiskModel(type)) return text;
    for (const wchar_t* c = CameraModelTable[type].shortName; *c; ++c)
        text += static_cast<char>(*c & 0x7F);
    return text;
}
