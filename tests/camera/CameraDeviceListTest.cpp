// The camera device list through the simulated disk list, driver service keys and device files,
// the DirectShow enumerator seam and the simulated FX3 controller scan; the fake clock takes the
// pauses of a T2 device that does not answer.
#include <gtest/gtest.h>
#include <windows.h>
#include <dshow.h>

#include <cwchar>
#include <string>

#include "Clock.h"
#include "DiskEnumRegistry.h"
#include "Fx3DriverIo.h"
#include "Usb2DriverIo.h"
#include "camera/CameraDeviceList.h"
#include "camera/CameraModelTable.h"
#include "camera/CaptureDeviceEnum.h"
#include "sim/SimDiskBus.h"
#include "sim/SimFx3Bus.h"
#include "sim/SimFx3Camera.h"
#include "sim/SimUsb2Bus.h"

namespace {

// A system without any video input device.
class NoVideoDevices final : public ICreateDevEnum {
public:
    // Hands out this object for IUnknown and ICreateDevEnum. Any other interface gets a null
    // pointer and E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICreateDevEnum) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The instance is one global that is never freed, so reference counts are fixed values and
    // nothing is deleted.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // S_FALSE with a null enumerator is how a category with no devices is reported, so the list
    // sees no video input.
    STDMETHODIMP CreateClassEnumerator(REFCLSID, IEnumMoniker** out, DWORD) override {
        *out = nullptr;
        return S_FALSE;
    }
};

NoVideoDevices g_noVideo;

// Creation hook given to ScopedCaptureDeviceEnum. It always yields the same global enumerator.
HRESULT CreateNoVideoDevices(ICreateDevEnum** out) {
    *out = &g_noVideo;
    return S_OK;
}

// A list whose DirectShow names are given by the test, by position.
class NamedDirectShow : public CCameraDeviceList {
public:
    // One name per DirectShow slot. An empty string leaves that slot without a device.
    std::wstring names[kDirectShowSlots];
    // Copies each slot's name, cut to kDirectShowNameChars - 1 characters and always terminated.
    // It returns 1 whatever the names are.
    int GetDirectShowNames(wchar_t (*slots)[kDirectShowNameChars]) override {
        for (int i = 0; i < kDirectShowSlots; ++i) {
            std::wcsncpy(slots[i], names[i].c_str(), kDirectShowNameChars - 1);
            slots[i][kDirectShowNameChars - 1] = 0;
        }
        return 1;
    }
};

// Narrows each wide character by plain truncation, so it suits only ASCII text such as the service
// key names.
std::string Ascii(const wchar_t* text) {
    std::string s;
    for (; *text; ++text) s += static_cast<char>(*text);
    return s;
}

// Every source simulated and empty, the clock standing still.
class CameraDeviceListTest : public ::testing::Test {
protected:
    // Members are built in declaration order. Each scope is constructed after the simulator it
    // redirects to and destroyed before it, so no redirection outlives its target.
    dv::sim::SimDiskBus disks;
    dv::sim::SimUsb2Bus usb2;
    dv::sim::SimFx3Bus fx3;
    dv::ManualClock clock;
    dv::ScopedDiskEnumRegistry diskScope{&disks};
    dv::ScopedUsb2DriverIo usb2Scope{usb2};
    dv::ScopedFx3DriverIo fx3Scope{fx3};
    dv::ScopedClock clockScope{clock};
    ScopedCaptureDeviceEnum videoScope{CreateNoVideoDevices};

    // The driver service key of a model row reports `count` cameras.
    void SetServiceCount(int type, int count) {
        // The simulated registry is keyed by the narrow form of the model row's driver service
        // key.
        disks.SetServiceCount(Ascii(CameraModelTable[type].driverServiceKey), count);
    }
};

void ExpectEntry(const CameraDeviceInfo& e, int kind, int type, int device, const wchar_t* name) {
    EXPECT_EQ(e.nKind, kind);
    EXPECT_EQ(e.nType, type);
    EXPECT_EQ(e.nDevice, device);
    EXPECT_STREQ(e.szName, name);
}

}  // namespace

TEST_F(CameraDeviceListTest, NothingConnectedGivesAnEmptyList) {
    CCameraDeviceList list;
    // With nothing connected the search finds no entries, and the DirectShow name query reports
    // failure with 0.
    EXPECT_EQ(list.Enumerate(), 0);
    EXPECT_TRUE(list.m_devices.empty());
    EXPECT_EQ(list.m_nCount, 0);
    wchar_t names[kDirectShowSlots][kDirectShowNameChars];
    EXPECT_EQ(list.GetDirectShowNames(names), 0);
    // Every registry key opened during the search has been closed again.
    EXPECT_EQ(disks.OpenKeys(), 0);
}

TEST_F(CameraDeviceListTest, DiskCamerasPairedDisksDsTextsAndTwoRowMatches) {
    disks.AddCamera(2);  // two disks, one camera
    disks.AddCamera(2);
    disks.AddCamera(5);
    CCameraDeviceList list;
    ASSERT_EQ(list.Enumerate(), 3);
    // Entries of the same type are numbered in the order found: the two type-2 cameras get devices
    // 0 and 1, and type 5 starts again at 0.
    ExpectEntry(list.m_devices[0], DEVKIND_USB3_DISK, 2, 0, CameraModelTable[2].displayName);
    ExpectEntry(list.m_devices[1], DEVKIND_USB3_DISK, 2, 1, CameraModelTable[2].displayName);
    ExpectEntry(list.m_devices[2], DEVKIND_USB3_DISK, 5, 0, CameraModelTable[5].displayName);

    // Replacing the disk list makes the next search read only these strings.
    disks.SetDiskList({
        "USBSTOR\\Disk&Ven_VELMOR&Prod_USB3.0_U3D-03&DS",   // "DS" anywhere: ignored
        "USBSTOR\\Disk&Ven_VELMOR&Prod_USB3.0_U3D-04_U3D-06",  // two rows: two entries
        "USBSTOR\\Disk&Ven_OTHER&Prod_USB3.0_U3D-07",       // no maker: ignored
        "USBSTOR\\Disk&Ven_VELMOR&Prod_USB2.0_U3D-07",      // no "USB3.0": ignored
        "USBSTOR\\Disk&Ven_VELMOR&Prod_USB3.0_U3D-04",
    });
    // A second Enumerate replaces the earlier entries. "U3D-04_U3D-06" yields types 4 and 6, and
    // the later "U3D-04" becomes device 1 of type 4 because numbering runs per type.
    ASSERT_EQ(list.Enumerate(), 3);
    ExpectEntry(list.m_devices[0], DEVKIND_USB3_DISK, 4, 0, CameraModelTable[4].displayName);
    ExpectEntry(list.m_devices[1], DEVKIND_USB3_DISK, 6, 0, CameraModelTable[6].displayName);
    ExpectEntry(list.m_devices[2], DEVKIND_USB3_DISK, 4, 1, CameraModelTable[4].displayName);

    disks.SetCountValue(-1);  // no "Count": the disk source is skipped
    EXPECT_EQ(list.Enumerate(), 0);
    // Even when the disk source is skipped, the key that was opened is closed.
    EXPECT_EQ(disks.OpenKeys(), 0);
}

TEST_F(CameraDeviceListTest, DriverDevicesComeFromTheFilesFoundNotFromCount) {
    usb2.AddCamera(67, 0);
    usb2.AddCamera(67, 5);
    usb2.AddCamera(67, 8);  // above 7: never looked at
    usb2.AddCamera(70, 0);  // its service key reports no camera
    SetServiceCount(67, 2);
    SetServiceCount(70, 0);
    CCameraDeviceList list;
    // Only device files 0 and 5 of type 67 give entries. File 8 is outside 0..7, and type 70 is
    // skipped because its service count is 0.
    ASSERT_EQ(list.Enumerate(), 2);
    ExpectEntry(list.m_devices[0], DEVKIND_USB2_DRIVER, 67, 0, CameraModelTable[67].displayName);
    ExpectEntry(list.m_devices[1], DEVKIND_USB2_DRIVER, 67, 5, CameraModelTable[67].displayName);
    // m_nProbed keeps the device numbers of the files found, in the same order as the entries.
    EXPECT_EQ(list.m_nProbed[0], 0);
    EXPECT_EQ(list.m_nProbed[1], 5);
    EXPECT_EQ(usb2.OpenHandles(), 0) << "every probed file is closed again";
    EXPECT_EQ(disks.OpenKeys(), 0);

    SetServiceCount(67, 7);  // more than the files: still the two files
    EXPECT_EQ(list.Enumerate(), 2);
    // Type 68 has no device files, so probing it finds nothing.
    EXPECT_EQ(list.ProbeDriverDevices(68), 0);
}

TEST_F(CameraDeviceListTest, DirectShowDevicesKeepTheirPositions) {
    NamedDirectShow list;
    list.names[0] = L"Capture A";
    list.names[3] = L"Capture D";
    list.names[7] = std::wstring(100, L'x');  // cut to the entry's 63 characters
    ASSERT_EQ(list.Enumerate(), 3);
    // DirectShow entries carry type 1, and nDevice is the slot position. Empty slots 1, 2 and 4..6
    // are skipped, so positions 0, 3 and 7 remain.
    ExpectEntry(list.m_devices[0], DEVKIND_DIRECTSHOW, 1, 0, L"Capture A");
    ExpectEntry(list.m_devices[1], DEVKIND_DIRECTSHOW, 1, 3, L"Capture D");
    ExpectEntry(list.m_devices[2], DEVKIND_DIRECTSHOW, 1, 7, std::wstring(63, L'x').c_str());
}

TEST_F(CameraDeviceListTest, T2CamerasByProductIdWithRunningNumbers) {
    fx3.AddCamera(42);
    fx3.AddCamera(18);
    fx3.AddCamera(42);
    CCameraDeviceList list;
    ASSERT_EQ(list.Enumerate(), 3);
    // T2 entries are named with the short model name, where the other sources use the display
    // name. Numbering runs per type in scan order: 42 gets devices 0 and 1, and 18 gets device 0.
    ExpectEntry(list.m_devices[0], DEVKIND_USB3_T2, 42, 0, CameraModelTable[42].shortName);
    ExpectEntry(list.m_devices[1], DEVKIND_USB3_T2, 18, 0, CameraModelTable[18].shortName);
    ExpectEntry(list.m_devices[2], DEVKIND_USB3_T2, 42, 1, CameraModelTable[42].shortName);
    // Every controller handle opened during the scan is closed again.
    EXPECT_EQ(fx3.OpenHandles(), 0);
}

TEST_F(CameraDeviceListTest, T2DeviceThatNeverAnswersCostsTenTriesAndGivesNoEntry) {
    auto silent = fx3.AddCamera(42);
    fx3.AddCamera(19);
    // 1000 failed control transfers is more than the number of tries, so the camera never answers
    // its info request.
    silent->Faults().failControls = 1000;
    CCameraDeviceList list;
    const DWORD start = clock.TickCount();
    ASSERT_EQ(list.Enumerate(), 1);
    ExpectEntry(list.m_devices[0], DEVKIND_USB3_T2, 19, 0, CameraModelTable[19].shortName);
    // The silent camera costs between kT2InfoTries and kT2InfoTries + 1 pauses on the manual
    // clock. It gives no entry, and the answering type-19 camera is still listed.
    EXPECT_GE(clock.TickCount() - start, kT2InfoTries * kT2InfoPauseMs);
    EXPECT_LT(clock.TickCount() - start, (kT2InfoTries + 1) * kT2InfoPauseMs);

    auto unknown = fx3.AddCameraWithProductId(0x3999);  // answers, but no type has its id
    ASSERT_NE(unknown, nullptr);
    // The unmatched camera is left out, so the count stays at 1.
    EXPECT_EQ(list.Enumerate(), 1);
}

TEST_F(CameraDeviceListTest, SourcesAreSearchedInOrder) {
    disks.AddCamera(3);
    usb2.AddCamera(67, 1);
    SetServiceCount(67, 1);
    fx3.AddCamera(24);
    NamedDirectShow list;
    list.names[2] = L"Capture C";
    // One device from each source: entries appear in the order disk, USB2 driver, DirectShow, then
    // T2, regardless of the order the devices were added.
    ASSERT_EQ(list.Enumerate(), 4);
    EXPECT_EQ(list.m_devices[0].nKind, DEVKIND_USB3_DISK);
    EXPECT_EQ(list.m_devices[1].nKind, DEVKIND_USB2_DRIVER);
    EXPECT_EQ(list.m_devices[1].nDevice, 1);
    EXPECT_EQ(list.m_devices[2].nKind, DEVKIND_DIRECTSHOW);
    EXPECT_EQ(list.m_devices[3].nKind, DEVKIND_USB3_T2);
    EXPECT_EQ(list.m_devices[3].nType, 24);
    // The list is cleared before each search, so repeating it gives the same four entries rather
    // than eight.
    EXPECT_EQ(list.Enumerate(), 4) << "a second search starts from an empty list";
}
