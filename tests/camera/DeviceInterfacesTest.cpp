// The hexadecimal and GUID text parsers, and the count of present device interfaces by device
// name through a fake registry and a fake SetupAPI.
#include <gtest/gtest.h>
#include <windows.h>
#include <setupapi.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DiskEnumRegistry.h"
#include "Fx3DriverIo.h"
#include "camera/DeviceInterfaces.h"

namespace {

TEST(GuidText, ParsesTheBracedFormOnly) {
    GUID g = {};
    // The parser accepts only the braced form, and the second parse shows that lower-case
    // hexadecimal gives the same GUID.
    ASSERT_EQ(ParseGuidString(&g, L"{860BB310-5D01-11D0-BD3B-00A0C911CE86}"), 1);
    const GUID want = {0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
    EXPECT_TRUE(IsEqualGUID(g, want));
    EXPECT_EQ(ParseGuidString(&g, L"{860bb310-5d01-11d0-bd3b-00a0c911ce86}"), 1);
    EXPECT_TRUE(IsEqualGUID(g, want));
    for (const wchar_t* bad : {
             L"860BB310-5D01-11D0-BD3B-00A0C911CE86",     // no braces
             L"{860BB310-5D01-11D0-BD3B-00A0C911CE86} ",  // text after the brace
             L"{860BB310-5D01-11D0-BD3B-00A0C911CG86}",   // not hexadecimal
             L"{860BB310-5D01-11D0-BD3B00A0C911CE86}",    // separator missing
             L"{860BB310-5D01-11D0-BD3B-00A0C911CE8}",    // a digit short
             L"{860BB310-5D01-11D0-BD3B-00A0C911CE86",    // no closing brace
             L"",
         })
        EXPECT_EQ(ParseGuidString(&g, bad), 0) << testing::PrintToString(std::wstring(bad));
}

TEST(GuidText, HexReadersTakeExactlyTheirDigitsAndMoveTheCursor) {
    const wchar_t* text = L"1aF0beef9";
    const wchar_t* p = text;
    DWORD d = 0;
    // The parser takes exactly eight digits, so the cursor stops at the trailing '9'.
    EXPECT_EQ(ParseHexDword(&p, &d), 1);
    EXPECT_EQ(d, 0x1AF0BEEFu);
    EXPECT_EQ(p, text + 8);

    p = L"12z4";
    const wchar_t* start = p;
    WORD w = 0x5555;
    // The reader fails on 'z' without storing anything, but the cursor has already moved past it,
    // three characters in.
    EXPECT_EQ(ParseHexWord(&p, &w), 0);
    EXPECT_EQ(w, 0x5555) << "nothing stored on a non-digit";
    EXPECT_EQ(p, start + 3) << "the cursor moved past the non-digit";

    p = L"7f";
    BYTE b = 0;
    EXPECT_EQ(ParseHexByte(&p, &b), 1);
    EXPECT_EQ(b, 0x7F);
}

// The DeviceClasses key with the given sub-key names.
class FakeClassesRegistry final : public dv::IDiskEnumRegistry {
public:
    // EnumKey hands out these names in order.
    std::vector<std::string> subKeys;
    bool missing = false;
    // Counts opens minus closes, so a test can check that every key opened was also closed.
    int openKeys = 0;
    // The address of this field serves as the fake key handle.
    char token = 0;
    // Only HKEY_LOCAL_MACHINE with kDeviceClassesKey, compared without case, opens; setting
    // missing makes every open fail.
    LSTATUS OpenKey(HKEY root, const char* subKey, REGSAM, HKEY* key) override {
        if (missing || root != HKEY_LOCAL_MACHINE || _stricmp(subKey, kDeviceClassesKey) != 0)
            return ERROR_FILE_NOT_FOUND;
        *key = reinterpret_cast<HKEY>(&token);
        ++openKeys;
        return ERROR_SUCCESS;
    }
    // QueryValue always fails, so only the sub-key names reach the code under test.
    LSTATUS QueryValue(HKEY, const char*, DWORD*, BYTE*, DWORD*) override { return ERROR_FILE_NOT_FOUND; }
    LSTATUS CloseKey(HKEY) override {
        --openKeys;
        return ERROR_SUCCESS;
    }
    LSTATUS EnumKey(HKEY, DWORD index, char* name, DWORD* chars) override {
        // Past the last name, it returns ERROR_NO_MORE_ITEMS, which ends the enumeration.
        if (index >= subKeys.size()) return ERROR_NO_MORE_ITEMS;
        std::strcpy(name, subKeys[index].c_str());
        *chars = static_cast<DWORD>(subKeys[index].size());
        return ERROR_SUCCESS;
    }
};

// Present interfaces per class: each a device with a friendly name and a description (empty:
// the property is missing).
struct FakeDevice {
    std::wstring friendly;
    std::wstring description;
};

class FakeSetupApi final : public dv::IFx3DriverIo {
public:
    // The key is the braced, upper-case text that StringFromGUID2 writes, and the list handle is a
    // pointer to that class's vector.
    std::map<std::wstring, std::vector<FakeDevice>> classes;  // by GUID text
    int openLists = 0;

    HDEVINFO GetInterfaceList(const GUID& guid) override {
        wchar_t text[64] = {};
        StringFromGUID2(guid, text, 64);
        auto it = classes.find(text);
        // A class with no entry, such as the all-zero GUID or a name that is not a GUID, gets no
        // list; only the lists handed out are counted in openLists.
        if (it == classes.end()) return INVALID_HANDLE_VALUE;
        ++openLists;
        return reinterpret_cast<HDEVINFO>(&it->second);
    }
    BOOL EnumInterface(HDEVINFO list, const GUID&, DWORD index, SP_DEVICE_INTERFACE_DATA* data) override {
        if (index >= Devices(list).size()) return FALSE;
        // The index is kept in Reserved so that InterfaceDevice and DeviceProperty can find the
        // same device again.
        data->Reserved = index;
        return TRUE;
    }
    BOOL InterfaceDetail(HDEVINFO, SP_DEVICE_INTERFACE_DATA*, SP_DEVICE_INTERFACE_DETAIL_DATA_W*, DWORD,
                         DWORD*) override {
        return FALSE;
    }
    BOOL DestroyInterfaceList(HDEVINFO) override {
        --openLists;
        return TRUE;
    }
    HANDLE Open(const wchar_t*, bool) override { return INVALID_HANDLE_VALUE; }
    BOOL Control(HANDLE, DWORD, void*, DWORD, void*, DWORD, DWORD*, OVERLAPPED*) override { return FALSE; }
    BOOL OverlappedResult(HANDLE, OVERLAPPED*, DWORD*, BOOL) override { return FALSE; }
    DWORD WaitEvent(HANDLE, DWORD) override { return WAIT_TIMEOUT; }
    BOOL Close(HANDLE) override { return FALSE; }
    BOOL InterfaceDevice(HDEVINFO, SP_DEVICE_INTERFACE_DATA* data, SP_DEVINFO_DATA* device) override {
        // The index is copied on even though the call fails with ERROR_INSUFFICIENT_BUFFER, and
        // the counts in the tests depend on DeviceProperty still finding the device through it.
        device->Reserved = data->Reserved;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BOOL DeviceProperty(HDEVINFO list, SP_DEVINFO_DATA* device, DWORD property, BYTE* buffer,
                        DWORD size) override {
        const FakeDevice& d = Devices(list)[device->Reserved];
        const std::wstring& text = property == SPDRP_FRIENDLYNAME ? d.friendly : d.description;
        // An empty text stands for a missing property, and a buffer too small for the text and its
        // terminator also fails.
        if (text.empty() || (text.size() + 1) * sizeof(wchar_t) > size) return FALSE;
        std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        return TRUE;
    }

private:
    static std::vector<FakeDevice>& Devices(HDEVINFO list) {
        return *reinterpret_cast<std::vector<FakeDevice>*>(list);
    }
};

constexpr wchar_t kClassA[] = L"{860BB310-5D01-11D0-BD3B-00A0C911CE86}";
constexpr wchar_t kClassB[] = L"{328184C5-93E6-49B7-94B8-2ADA13AABB39}";

std::string Narrow(const wchar_t* text) {
    std::string s;
    // Keeps the low byte of each wide character, which is enough for the ASCII GUID texts used
    // here.
    for (; *text; ++text) s += static_cast<char>(*text);
    return s;
}

class DeviceInterfaceCount : public ::testing::Test {
protected:
    FakeClassesRegistry registry;
    FakeSetupApi setup;
    // The scopes are declared after the fakes, so the fakes exist when they are installed for the
    // length of each test.
    dv::ScopedDiskEnumRegistry registryScope{&registry};
    dv::ScopedFx3DriverIo setupScope{setup};
};

}  // namespace

TEST_F(DeviceInterfaceCount, CountsByFriendlyNameElseByDescription) {
    registry.subKeys = {Narrow(kClassA), "not a class", Narrow(kClassB), "{00000000-0000-0000-0000-000000000000}"};
    setup.classes[kClassA] = {{L"Camera 67", L"USB 2.0 camera 67"}, {L"Other", L"USB 2.0 camera 67"}};
    setup.classes[kClassB] = {{L"", L"USB 2.0 camera 67"}, {L"USB 2.0 camera 67", L""}};
    // Only the first device of class A has this friendly name; the second device's matching
    // description is ignored because it has a friendly name.
    EXPECT_EQ(CountDeviceInterfaces(L"Camera 67"), 1);
    // Both matches are in class B: one by description, since its friendly name is missing, and one
    // by friendly name.
    EXPECT_EQ(CountDeviceInterfaces(L"USB 2.0 camera 67"), 2) << "description only when no friendly name";
    EXPECT_EQ(CountDeviceInterfaces(L"usb 2.0 camera 67"), 0) << "compared with case";
    EXPECT_EQ(CountDeviceInterfaces(L"Nothing"), 0);
    // After all four counts, every key and device list that was opened has been closed again.
    EXPECT_EQ(registry.openKeys, 0);
    EXPECT_EQ(setup.openLists, 0);
}

TEST_F(DeviceInterfaceCount, NoClassesKeyCountsNothing) {
    registry.missing = true;
    setup.classes[kClassA] = {{L"Camera 67", L""}};
    // Without the DeviceClasses key, no class is visited, so even the device that would match
    // counts as 0.
    EXPECT_EQ(CountDeviceInterfaces(L"Camera 67"), 0);
}
