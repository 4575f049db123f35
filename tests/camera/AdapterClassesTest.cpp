// The adapter classes the default factory makes, and how they behave before their devices exist:
// every selection fails as with no device attached, nothing crashes, nothing reports success.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <typeinfo>

#include "camera/CameraAdapterFactory.h"
#include "camera/CameraUnit.h"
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
#include "support/WaitUntil.h"

namespace {

// Pairs a factory type code with the most-derived adapter class it must produce.
struct ClassRow {
    int type;
    const std::type_info* adapterClass;
};

// The adapter class of each type code the factory serves.
const ClassRow kAdapterClasses[] = {
    {2, &typeid(CModel02Sdk)},
    {3, &typeid(CModel03Sdk)},
    {4, &typeid(CModel04Sdk)},
    {5, &typeid(CModel05Sdk)},
    {6, &typeid(CModel06Sdk)},
    {7, &typeid(CModel07Sdk)},
    {8, &typeid(CModel08Sdk)},
    {9, &typeid(CModel09Sdk)},
    {10, &typeid(CModel10Sdk)},
    {11, &typeid(CModel11Sdk)},
    {12, &typeid(CModel12Sdk)},
    {13, &typeid(CModel13Sdk)},
    {14, &typeid(CModel14Sdk)},
    {15, &typeid(CModel15Sdk)},
    {16, &typeid(CModel16Sdk)},
    {17, &typeid(CModel17Sdk)},
    {18, &typeid(CTavrelUSB3T2SimpleSdk)},
    {19, &typeid(CTavrelUSB3T2SimpleSdk)},
    {20, &typeid(CTavrelUSB3T2SimpleSdk)},
    {21, &typeid(CTavrelUSB3T2SimpleSdk)},
    {22, &typeid(CTavrelUSB3T2SimpleSdk)},
    {23, &typeid(CTavrelUSB3T2SimpleSdk)},
    {24, &typeid(CTavrelUSB3T2SimpleSdk)},
    {25, &typeid(CTavrelUSB3T2SimpleSdk)},
    {26, &typeid(CTavrelUSB3T2SimpleSdk)},
    {27, &typeid(CTavrelUSB3T2SimpleSdk)},
    {28, &typeid(CTavrelUSB3T2SimpleSdk)},
    {29, &typeid(CTavrelUSB3T2SimpleSdk)},
    {30, &typeid(CTavrelUSB3T2SimpleSdk)},
    {31, &typeid(CTavrelUSB3T2SimpleSdk)},
    {32, &typeid(CTavrelUSB3T2SimpleSdk)},
    {33, &typeid(CTavrelUSB3T2SimpleSdk)},
    {34, &typeid(CTavrelUSB3T2SimpleSdk)},
    {35, &typeid(CTavrelUSB3T2SimpleSdk)},
    {36, &typeid(CTavrelUSB3T2SimpleSdk)},
    {37, &typeid(CTavrelUSB3T2SimpleSdk)},
    {38, &typeid(CTavrelUSB3T2SimpleSdk)},
    {39, &typeid(CTavrelUSB3T2SimpleSdk)},
    {40, &typeid(CTavrelUSB3T2SimpleSdk)},
    {41, &typeid(CTavrelUSB3T2SimpleSdk)},
    {42, &typeid(CTavrelUSB3T2SimpleSdk)},
    {43, &typeid(CTavrelUSB3T2SimpleSdk)},
    {44, &typeid(CModel44Sdk)},
    {45, &typeid(CModel45Sdk)},
    {46, &typeid(CModel46Sdk)},
    {47, &typeid(CModel47Sdk)},
    {48, &typeid(CModel48Sdk)},
    {49, &typeid(CModel49Sdk)},
    {50, &typeid(CModel50Sdk)},
    {51, &typeid(CModel51Sdk)},
    {52, &typeid(CModel52Sdk)},
    {53, &typeid(CModel53Sdk)},
    {54, &typeid(CModel54Sdk)},
    {55, &typeid(CModel55Sdk)},
    {56, &typeid(CModel56Sdk)},
    {57, &typeid(CModel57Sdk)},
    {58, &typeid(CModel58Sdk)},
    {59, &typeid(CModel59Sdk)},
    {60, &typeid(CModel60Sdk)},
    {61, &typeid(CModel61Sdk)},
    {62, &typeid(CModel62Sdk)},
    {63, &typeid(CModel63Sdk)},
    {64, &typeid(CModel64Sdk)},
    {65, &typeid(CModel65Sdk)},
    {66, &typeid(CModel66Sdk)},
    {67, &typeid(CModel67Sdk)},
    {68, &typeid(CModel68Sdk)},
    {69, &typeid(CModel69Sdk)},
    {70, &typeid(CModel70Sdk)},
    {71, &typeid(CModel71Sdk)},
    {72, &typeid(CModel72Sdk)},
    {73, &typeid(CModel73Sdk)},
    {74, &typeid(CModel74Sdk)},
    {75, &typeid(CModel75Sdk)},
    {76, &typeid(CModel76Sdk)},
    {77, &typeid(CModel77Sdk)},
    {78, &typeid(CModel78Sdk)},
    {79, &typeid(CModel79Sdk)},
    {80, &typeid(CModel80Sdk)},
    {81, &typeid(CModel81Sdk)},
    {82, &typeid(CModel82Sdk)},
    {83, &typeid(CModel83Sdk)},
    {84, &typeid(CModel84Sdk)},
    {85, &typeid(CModel85Sdk)},
    {86, &typeid(CModel86Sdk)},
    {87, &typeid(CModel87Sdk)},
    {88, &typeid(CModel88Sdk)},
    {89, &typeid(CModel89Sdk)},
    {90, &typeid(CModel90Sdk)},
    {91, &typeid(CModel91Sdk)},
    {92, &typeid(CModel92Sdk)},
    {93, &typeid(CModel93Sdk)},
    {94, &typeid(CModel94Sdk)},
    {95, &typeid(CModel95Sdk)},
    {96, &typeid(CModel96Sdk)},
    {97, &typeid(CModel97Sdk)},
    {98, &typeid(CModel98Sdk)},
    {99, &typeid(CModel99Sdk)},
    {100, &typeid(CTavrelDummy)},
    {101, &typeid(CZorvikSdk)},
    {102, &typeid(CZorvikBoreSdk)},
};

// Returns the dynamic type of the first non-null adapter member, checked in the order capture,
// USB3, T2, USB2. typeid on a dereferenced polymorphic pointer yields the most-derived class.
// Returns null when the record holds no adapter.
const std::type_info* AdapterClassOf(const CCameraUnit& unit) {
    if (unit.m_pCapture) return &typeid(*unit.m_pCapture);
    if (unit.m_pUsb3Camera) return &typeid(*unit.m_pUsb3Camera);
    if (unit.m_pT2Camera) return &typeid(*unit.m_pT2Camera);
    if (unit.m_pUsb2Camera) return &typeid(*unit.m_pUsb2Camera);
    return nullptr;
}

TEST(CameraAdapterClasses, EveryCodeGetsItsOwnClassInTheRightMember) {
    // The class checks hold only for the default factory. A factory installed by another test
    // would build different classes.
    ASSERT_EQ(&CurrentCameraAdapterFactory(), &DefaultCameraAdapterFactory());
    auto unit = std::make_unique<CCameraUnit>();
    // Code 1 builds the DirectShow capture class in m_pCapture.
    ASSERT_EQ(unit->CreateCamera(1), 1);
    EXPECT_EQ(*AdapterClassOf(*unit), typeid(CCapture));
    EXPECT_NE(unit->m_pCapture, nullptr);
    unit->DestroyAdapter();
    // One record is reused for every code. DestroyAdapter between rows makes each creation start
    // with all adapter members empty.
    for (const ClassRow& row : kAdapterClasses) {
        SCOPED_TRACE(row.type);
        ASSERT_EQ(unit->CreateCamera(row.type), 1);
        EXPECT_EQ(unit->m_Type, row.type);
        ASSERT_NE(AdapterClassOf(*unit), nullptr);
        // The mangled or readable class name is printed to show which class was built by mistake.
        EXPECT_EQ(*AdapterClassOf(*unit), *row.adapterClass) << AdapterClassOf(*unit)->name();
        // The family member follows the code ranges: 2..17 go to m_pUsb3Camera, 18..43 to
        // m_pT2Camera, and 44 upward to m_pUsb2Camera. The last range includes the no-camera code
        // 100 and the converters 101 and 102.
        EXPECT_EQ(unit->m_pUsb3Camera != nullptr, row.type >= 2 && row.type <= 17);
        EXPECT_EQ(unit->m_pT2Camera != nullptr, row.type >= 18 && row.type <= 43);
        EXPECT_EQ(unit->m_pUsb2Camera != nullptr, row.type >= 44);
        unit->DestroyAdapter();
    }
}

TEST(CameraAdapterClasses, FamilyBasesFollowTheCodeRanges) {
    auto unit = std::make_unique<CCameraUnit>();
    for (int type = 2; type <= 102; ++type) {
        SCOPED_TRACE(type);
        ASSERT_EQ(unit->CreateCamera(type), 1);
        if (unit->m_pUsb3Camera) {
            CTavrelUSB3Lib* p = unit->m_pUsb3Camera;
            // Within the USB3 family the intermediate bases split further. Code 2 derives from
            // Lib2, 3..6 from the CMOS base, 7..11 from the CCD base and 17 from the Kodak base.
            // Codes 12..16 derive from none of these four.
            EXPECT_EQ(dynamic_cast<CTavrelUSB3Lib2*>(p) != nullptr, type == 2);
            EXPECT_EQ(dynamic_cast<CTavrelUSB3CMOSLib*>(p) != nullptr, type >= 3 && type <= 6);
            EXPECT_EQ(dynamic_cast<CTavrelUSB3CCDLib*>(p) != nullptr, type >= 7 && type <= 11);
            EXPECT_EQ(dynamic_cast<CTavrelUSB3KodakLib*>(p) != nullptr, type == 17);
        }
        if (unit->m_pUsb2Camera) {
            CQVMSdkLib* p = unit->m_pUsb2Camera;
            // Codes 44..66 derive from the Nox base and later codes do not. Only code 54 derives
            // from its own model base.
            EXPECT_EQ(dynamic_cast<CQVMSdkLibNox*>(p) != nullptr, type <= 66);
            EXPECT_EQ(dynamic_cast<CModel54BaseSdk*>(p) != nullptr, type == 54);
        }
        unit->DestroyAdapter();
    }
}

// Until the device layers exist every adapter behaves as on a machine without that camera.
TEST(CameraAdapterClasses, OpeningFailsLikeAMissingDevice) {
    auto unit = std::make_unique<CCameraUnit>();
    // Unlike the class table, this loop includes code 1, the DirectShow adapter.
    for (int type = 1; type <= 102; ++type) {
        SCOPED_TRACE(type);
        ASSERT_EQ(unit->CreateCamera(type), 1);
        // Whatever the family, the device count is never negative.
        EXPECT_GE(unit->GetDeviceCount(), 0);
        // DirectShow lists what the system has (the build's prefix: the simulated source,
        // tested in test_camera_capture).
        for (int index = 0; type != kCameraTypeDirectShow && index < unit->GetDeviceCount(); ++index)
            EXPECT_EQ(unit->IsDeviceAvailable(index), 0) << index;
        // The no-camera adapter opens nothing; a DirectShow selection only stores the index.
        if (type == kCameraTypeDummy || type == kCameraTypeDirectShow)
            EXPECT_EQ(unit->SelectDevice(0, 0), 0);
        else
            EXPECT_NE(unit->SelectDevice(0, 0), 0);
        EXPECT_EQ(unit->IsCreated(), 1);  // a failed selection keeps the adapter
        unit->DestroyAdapter();
    }
}

TEST(CameraAdapterClasses, DeviceCountsAreFixedPerFamily) {
    auto unit = std::make_unique<CCameraUnit>();
    for (int type = 18; type <= 102; ++type) {
        SCOPED_TRACE(type);
        ASSERT_EQ(unit->CreateCamera(type), 1);
        // T2 adapters report 32 device slots. Every USB2-class adapter, including the dummy and
        // the converters, reports 8.
        EXPECT_EQ(unit->GetDeviceCount(), type <= 43 ? 32 : 8);
        if (type >= 44) {
            // Index 9 lies beyond the eight slots, so it is unavailable.
            EXPECT_EQ(unit->IsDeviceAvailable(9), 0);
        }
        unit->DestroyAdapter();
    }
}

TEST(CameraAdapterClasses, T2AdapterGetsTheProductIdOfItsCode) {
    auto unit = std::make_unique<CCameraUnit>();
    struct Case {
        int type, productId;
    };
    // Each T2 code gets a fixed USB product id, for example code 30 gets 0x31B0. The same pairs
    // appear in the factory test's product id table.
    for (const Case& c : {Case{18, 0x3020}, Case{21, 0x3042}, Case{30, 0x31B0}, Case{33, 0x32A0},
                          Case{43, 0x33E0}}) {
        ASSERT_EQ(unit->CreateCamera(c.type), 1);
        EXPECT_EQ(unit->m_pT2Camera->GetProductId(), c.productId) << c.type;
        // These product ids all give a frame ring of 4 buffers.
        EXPECT_EQ(unit->m_pT2Camera->GetRingSize(), 4) << c.type;
        unit->DestroyAdapter();
        // After DestroyAdapter the record no longer counts as created.
        EXPECT_EQ(unit->IsCreated(), 0);
    }
    // An adapter built outside the factory has no product id and answers -1. Setting 0x32D0
    // changes the ring size to 8, so the ring size follows the product id.
    CTavrelUSB3T2SimpleSdk adapter;
    EXPECT_EQ(adapter.GetProductId(), -1);
    adapter.SetProductId(0x32D0);
    EXPECT_EQ(adapter.GetRingSize(), 8);
}

TEST(CameraAdapterClasses, ConvertersGetARingOfTenAndTheVideoStandard) {
    auto unit = std::make_unique<CCameraUnit>();
    ASSERT_EQ(unit->CreateCamera(101), 1);
    // m_pUsb2Camera is typed as the common base, so the cast is needed to reach the converter's
    // ring count. The class was fixed by code 101 in the class table.
    EXPECT_EQ(static_cast<CZorvikSdk*>(unit->m_pUsb2Camera)->GetRingCount(), 10);
    unit->DestroyAdapter();
    ASSERT_EQ(unit->CreateCamera(102), 1);
    EXPECT_EQ(static_cast<CZorvikBoreSdk*>(unit->m_pUsb2Camera)->GetRingCount(), 10);
    EXPECT_EQ(unit->m_pUsb2Camera->SetBrightness(10), 1);  // fixed decoder: nothing to do
}

TEST(CameraAdapterClasses, Usb2ModelsTakeTheirDriverBaseNameFromTheModelTable) {
    // A fresh record is made for each code, so no state carries between models.
    for (int type : {44, 54, 67, 99}) {
        auto unit = std::make_unique<CCameraUnit>();
        ASSERT_EQ(unit->CreateCamera(type), 1);
        const char* name = unit->m_pUsb2Camera->GetDriverBaseName();
        const wchar_t* model = CameraModelTable[type].shortName;
        // The narrow driver base name is the wide short name of the model row, copied character by
        // character. Lengths and each character are compared, narrowing the wide characters one by
        // one.
        ASSERT_EQ(std::strlen(name), wcslen(model)) << type;
        for (size_t i = 0; model[i]; ++i) EXPECT_EQ(name[i], static_cast<char>(model[i])) << type;
    }
    CTavrelDummy dummy;
    // The no-camera adapter has an empty driver base name.
    EXPECT_STREQ(dummy.GetDriverBaseName(), "");
}

TEST(CameraAdapterClasses, Usb2ProbeFlagsOnlyForDeviceNumbersZeroToSeven) {
    // The local subclass marks every probe flag as found, so only the number checks decide
    // availability.
    struct ProbedAdapter : CQVMSdkLib {
        ProbedAdapter() {
            for (int& flag : m_ProbeFlags) flag = 1;
        }
    } adapter;
    // Device numbers 0 and 7 are reported present.
    EXPECT_EQ(adapter.IsDeviceAvailable(0), 1);
    EXPECT_EQ(adapter.IsDeviceAvailable(7), 1);
    // With every flag set, numbers outside 0..7 are still reported absent.
    for (int n : {-1, 8, 9, 100}) EXPECT_EQ(adapter.IsDeviceAvailable(n), 0) << n;
    // Number 9 is rejected before any open is tried. Number 8 passes that first check and fails
    // only at the open, so the two checks use different limits.
    EXPECT_EQ(adapter.SelectDevice(9, 0), USB2_BAD_DEVICE_NUMBER);
    EXPECT_EQ(adapter.SelectDevice(8, 0), USB2_OPEN_FAILED);
}

TEST(CameraAdapterClasses, DirectShowSelectionRefusesIndicesAboveNine) {
    auto unit = std::make_unique<CCameraUnit>();
    ASSERT_EQ(unit->CreateCamera(1), 1);
    // Index 10 is refused: the call answers 1 and the capture class records error 5.
    EXPECT_EQ(unit->SelectDevice(10, 1), 1);
    EXPECT_EQ(unit->m_pCapture->GetLastError(), 5);
    // Index 9 is accepted with 0, and the record then reports it as the device index. Index -1 is
    // refused like 10.
    EXPECT_EQ(unit->SelectDevice(9, 1), 0);
    EXPECT_EQ(unit->GetDeviceIndex(), 9);
    EXPECT_EQ(unit->SelectDevice(-1, 1), 1);
}

TEST(CameraAdapterClasses, StreamingOnAdaptersWithoutDevicesFailsCleanly) {
    auto unit = std::make_unique<CCameraUnit>();
    // A real 16-byte buffer lets the second GetImage call fail for the missing device rather than
    // for a missing buffer.
    unsigned char pixels[16] = {};
    for (int type : {44, 73, 100, 101}) {
        ASSERT_EQ(unit->CreateCamera(type), 1);
        CQVMSdkLib* p = unit->m_pUsb2Camera;
        // With no device, StartCapture answers non-zero and the frame status stays 1. A null
        // buffer is reported as USB2_NO_BUFFER.
        EXPECT_NE(p->StartCapture(), 0) << type;
        EXPECT_EQ(p->GetFrameStatus(), 1) << type;
        EXPECT_EQ(p->GetImage(nullptr, 0, 0, 1), USB2_NO_BUFFER);
        EXPECT_NE(p->GetImage(pixels, 0, 0, 1), 0);
        EXPECT_NE(p->ReadFrameSync(), 0);
        EXPECT_NE(p->GetCaptureResult(), 0);
        unit->DestroyAdapter();
    }
    // Disk-class: with no drive open the capture thread starts and fails at its first read.
    for (int type : {2, 17}) {
        ASSERT_EQ(unit->CreateCamera(type), 1);
        CTavrelUSB3Lib* p = unit->m_pUsb3Camera;
        EXPECT_EQ(p->StartCapture(), 0);
        // The capture thread sets the failed status on its own schedule. Polling until it reads 1
        // keeps the following check from racing the thread.
        testing_support::WaitUntil([&] { return p->GetFrameStatus() == 1; });
        EXPECT_EQ(p->GetFrameStatus(), 1);
        // Stopping the thread after its failed read still answers 0.
        EXPECT_EQ(p->StopCapture(), 0);
        unit->DestroyAdapter();
    }
    ASSERT_EQ(unit->CreateCamera(25), 1);
    // No capture has failed: the wait finds no new frame.
    EXPECT_EQ(unit->m_pT2Camera->WaitFrame(10), 2);
    // ok starts at 1 so that the adapter writing 0 into it can be seen.
    int ok = 1;
    EXPECT_EQ(unit->m_pT2Camera->ReadSensorRegister(0, 0x3000, &ok), 0);
    EXPECT_EQ(ok, 0);
}

}  // namespace
