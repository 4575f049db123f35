/*
 * Maps camera type codes to adapter creators: one table for the disk-class USB 3.0 codes 2..17,
 * one for the USB 2.0 codes 44..100, and single creators for capture, T2 and the two converter
 * codes. Compile-time checks keep each table contiguous from its first code, so a creator is found
 * by subtracting that code. The current factory is an atomic pointer that starts at the default.
 * ScopedCameraAdapterFactory swaps it in and restores the previous pointer, so nested scopes must
 * end in reverse order of creation.
 */
#include "camera/CameraAdapterFactory.h"

#include <atomic>
#include <iterator>
#include <new>

#include "camera/CameraTypes.h"
#include "camera/Capture.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/FirstLineCcdModels.h"
#include "camera/usb2/FirstLineCmosModels.h"
#include "camera/usb2/FirstLineSmallCmosModels.h"
#include "camera/usb2/nox/Nox14MpModels.h"
#include "camera/usb2/nox/NoxCcdModels.h"
#include "camera/usb2/nox/NoxCmosModels.h"
#include "camera/usb2/nox/NoxCmosModels2.h"
#include "camera/usb2/TavrelDummy.h"
#include "camera/usb2/Usb3Models.h"
#include "camera/usb2/converter/ZorvikSdk.h"
#include "camera/usb2/disk/DiskModelCalls.h"

namespace {

// Uses nothrow new so a failed allocation yields null instead of throwing. Each instantiation is a
// plain function returning the base pointer, which is the type a table row stores.
template <class T, class Base>
Base* Make() {
    return new (std::nothrow) T;
}

struct Usb3ClassRow {
    int type;
    CTavrelUSB3Lib* (*make)();
};

// One row per disk-class type code, in code order.
constexpr Usb3ClassRow kUsb3Classes[] = {
    {2, Make<CModel02Sdk, CTavrelUSB3Lib>},  {3, Make<CModel03Sdk, CTavrelUSB3Lib>},
    {4, Make<CModel04Sdk, CTavrelUSB3Lib>},  {5, Make<CModel05Sdk, CTavrelUSB3Lib>},
    {6, Make<CModel06Sdk, CTavrelUSB3Lib>},  {7, Make<CModel07Sdk, CTavrelUSB3Lib>},
    {8, Make<CModel08Sdk, CTavrelUSB3Lib>},  {9, Make<CModel09Sdk, CTavrelUSB3Lib>},
    {10, Make<CModel10Sdk, CTavrelUSB3Lib>}, {11, Make<CModel11Sdk, CTavrelUSB3Lib>},
    {12, Make<CModel12Sdk, CTavrelUSB3Lib>}, {13, Make<CModel13Sdk, CTavrelUSB3Lib>},
    {14, Make<CModel14Sdk, CTavrelUSB3Lib>}, {15, Make<CModel15Sdk, CTavrelUSB3Lib>},
    {16, Make<CModel16Sdk, CTavrelUSB3Lib>}, {17, Make<CModel17Sdk, CTavrelUSB3Lib>},
};

struct Usb2ClassRow {
    int type;
    CQVMSdkLib* (*make)();
};

// One row per USB 2.0 type code 44..100, in code order.
constexpr Usb2ClassRow kUsb2Classes[] = {
    {44, Make<CModel44Sdk, CQVMSdkLib>}, {45, Make<CModel45Sdk, CQVMSdkLib>},
    {46, Make<CModel46Sdk, CQVMSdkLib>}, {47, Make<CModel47Sdk, CQVMSdkLib>},
    {48, Make<CModel48Sdk, CQVMSdkLib>}, {49, Make<CModel49Sdk, CQVMSdkLib>},
    {50, Make<CModel50Sdk, CQVMSdkLib>}, {51, Make<CModel51Sdk, CQVMSdkLib>},
    {52, Make<CModel52Sdk, CQVMSdkLib>}, {53, Make<CModel53Sdk, CQVMSdkLib>},
    {54, Make<CModel54Sdk, CQVMSdkLib>}, {55, Make<CModel55Sdk, CQVMSdkLib>},
    {56, Make<CModel56Sdk, CQVMSdkLib>}, {57, Make<CModel57Sdk, CQVMSdkLib>},
    {58, Make<CModel58Sdk, CQVMSdkLib>}, {59, Make<CModel59Sdk, CQVMSdkLib>},
    {60, Make<CModel60Sdk, CQVMSdkLib>}, {61, Make<CModel61Sdk, CQVMSdkLib>},
    {62, Make<CModel62Sdk, CQVMSdkLib>}, {63, Make<CModel63Sdk, CQVMSdkLib>},
    {64, Make<CModel64Sdk, CQVMSdkLib>}, {65, Make<CModel65Sdk, CQVMSdkLib>},
    {66, Make<CModel66Sdk, CQVMSdkLib>}, {67, Make<CModel67Sdk, CQVMSdkLib>},
    {68, Make<CModel68Sdk, CQVMSdkLib>}, {69, Make<CModel69Sdk, CQVMSdkLib>},
    {70, Make<CModel70Sdk, CQVMSdkLib>}, {71, Make<CModel71Sdk, CQVMSdkLib>},
    {72, Make<CModel72Sdk, CQVMSdkLib>}, {73, Make<CModel73Sdk, CQVMSdkLib>},
    {74, Make<CModel74Sdk, CQVMSdkLib>}, {75, Make<CModel75Sdk, CQVMSdkLib>},
    {76, Make<CModel76Sdk, CQVMSdkLib>}, {77, Make<CModel77Sdk, CQVMSdkLib>},
    {78, Make<CModel78Sdk, CQVMSdkLib>}, {79, Make<CModel79Sdk, CQVMSdkLib>},
    {80, Make<CModel80Sdk, CQVMSdkLib>}, {81, Make<CModel81Sdk, CQVMSdkLib>},
    {82, Make<CModel82Sdk, CQVMSdkLib>}, {83, Make<CModel83Sdk, CQVMSdkLib>},
    {84, Make<CModel84Sdk, CQVMSdkLib>}, {85, Make<CModel85Sdk, CQVMSdkLib>},
    {86, Make<CModel86Sdk, CQVMSdkLib>}, {87, Make<CModel87Sdk, CQVMSdkLib>},
    {88, Make<CModel88Sdk, CQVMSdkLib>}, {89, Make<CModel89Sdk, CQVMSdkLib>},
    {90, Make<CModel90Sdk, CQVMSdkLib>}, {91, Make<CModel91Sdk, CQVMSdkLib>},
    {92, Make<CModel92Sdk, CQVMSdkLib>}, {93, Make<CModel93Sdk, CQVMSdkLib>},
    {94, Make<CModel94Sdk, CQVMSdkLib>}, {95, Make<CModel95Sdk, CQVMSdkLib>},
    {96, Make<CModel96Sdk, CQVMSdkLib>}, {97, Make<CModel97Sdk, CQVMSdkLib>},
    {98, Make<CModel98Sdk, CQVMSdkLib>}, {99, Make<CModel99Sdk, CQVMSdkLib>},
    {100, Make<CTavrelDummy, CQVMSdkLib>},
};

// True only when row i holds code first + i. For example, with first 44, row 0 is code 44 and row
// 56 is code 100, which is what lets the lookups index by type minus the first code.
template <class Row, size_t N>
constexpr bool RowsInCodeOrder(const Row (&rows)[N], int first) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].type != first + static_cast<int>(i)) return false;
    return true;
}
// Sixteen rows, codes 2 through 17.
static_assert(RowsInCodeOrder(kUsb3Classes, 2) && std::size(kUsb3Classes) == 16);
// Fifty-seven rows, codes 44 through 100.
static_assert(RowsInCodeOrder(kUsb2Classes, 44) && std::size(kUsb2Classes) == 100 - 44 + 1);

CCapture* NewCapture() { return new (std::nothrow) CCapture; }

CTavrelUSB3Lib* NewUsb3Camera(int type) {
    // The index type - 2 stays inside the table only as long as IsDiskUsb3TypeCode accepts no code
    // outside 2..17.
    if (!IsDiskUsb3TypeCode(type)) return nullptr;
    return kUsb3Classes[type - kUsb3Classes[0].type].make();
}

CTavrelU3T2Base* NewT2Camera() { return new (std::nothrow) CTavrelUSB3T2SimpleSdk; }

CQVMSdkLib* NewUsb2Camera(int type) {
    // Codes below 44 or above kCameraTypeDummy give null. For example, type 67 reads row 67 - 44 =
    // 23. The table ends at code 100, so this bound holds only while kCameraTypeDummy is no
    // greater than 100.
    if (type < kUsb2Classes[0].type || type > kCameraTypeDummy) return nullptr;
    return kUsb2Classes[type - kUsb2Classes[0].type].make();
}

CQVMSdkLib* NewConverter(int type, int ringCount) {
    // Both converter classes take the ring count; any other code gives null.
    if (type == kCameraTypeConverter) return new (std::nothrow) CZorvikSdk(ringCount);
    if (type == kCameraTypeConverterBore) return new (std::nothrow) CZorvikBoreSdk(ringCount);
    return nullptr;
}

// The initialiser order must follow the field order of CameraAdapterFactory, since the six
// creators are matched by position.
constexpr CameraAdapterFactory kDefaultFactory = {NewCapture, NewUsb3Camera, NewT2Camera,
                                                  NewUsb2Camera, NewConverter, FindDiskModelCalls};

// Never null: it starts at the default, and the scoped swap stores only the address of a
// reference. CurrentCameraAdapterFactory therefore dereferences it unchecked.
std::atomic<const CameraAdapterFactory*> g_pFactory{&kDefaultFactory};

}  // namespace

const CameraAdapterFactory& DefaultCameraAdapterFactory() { return kDefaultFactory; }
const CameraAdapterFactory& CurrentCameraAdapterFactory() { return *g_pFactory.load(); }

const DiskModelCalls* CurrentDiskModelCalls(int type) {
    const CameraAdapterFactory& factory = CurrentCameraAdapterFactory();
    // A factory whose usb3Calls is null answers null for every code.
    return factory.usb3Calls ? factory.usb3Calls(type) : nullptr;
}

// The exchange installs the new factory and captures the old one in a single atomic step.
ScopedCameraAdapterFactory::ScopedCameraAdapterFactory(const CameraAdapterFactory& factory)
    : m_pPrevious(g_pFactory.exchange(&factory)) {}

// Restores the pointer that was current at construction, even if another scope replaced it in
// between.
ScopedCameraAdapterFactory::~ScopedCameraAdapterFactory() { g_pFactory.store(m_pPrevious); }
