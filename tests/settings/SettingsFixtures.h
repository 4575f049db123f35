// Test helpers of the settings dialogs: a T2 adapter whose answers a test sets, a camera record
// that owns it, and a scratch registry key that stands in for HKEY_CURRENT_USER.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "settings/ModelRegistry.h"

namespace settingstest {

// The defaults describe a colour head with every option off; each field is returned unchanged by
// the matching FakeT2 override.
struct T2Answers {
    int color = 1, exposureEx = 0, shortExposure = 0, lineCamera = 0, blackLevel = 0, pga = 0, defect = 0;
    int gainDefault = 0, shutterDefault = 0, colorGainDefault = 0;
    int mirrorVDefault = 0, mirrorHDefault = 0, channelGainDefault = 0, channelOffsetDefault = 0;
    int exposureExOk = 0;
    double exposureExDefault = 0.0;
    int deviceIndex = 0;
    std::map<int, unsigned char> eeprom;  // addresses that read; others fail
};

class FakeT2 : public CTavrelU3T2Base {
public:
    // Copies the answers, so changing a T2Answers after MakeCamera does not reach the camera.
    explicit FakeT2(const T2Answers& a) : m_a(a) {}
    int IsColorSupported() override { return m_a.color; }
    int IsExposureExSupported() override { return m_a.exposureEx; }
    int HasShortExposureMode() override { return m_a.shortExposure; }
    int HasFpgaTemperature() override { return m_a.lineCamera; }
    int IsBlackLevelSupported() override { return m_a.blackLevel; }
    int IsPgaGainSupported() override { return m_a.pga; }
    int IsDefectCorrectionSupported() override { return m_a.defect; }
    int GetGainDefault() override { return m_a.gainDefault; }
    int GetShutterTimeDefault() override { return m_a.shutterDefault; }
    int GetColorGainDefault() override { return m_a.colorGainDefault; }
    int GetMirrorVDefault() override { return m_a.mirrorVDefault; }
    int GetMirrorHDefault() override { return m_a.mirrorHDefault; }
    int GetChannelGainDefault() override { return m_a.channelGainDefault; }
    int GetChannelOffsetDefault() override { return m_a.channelOffsetDefault; }
    // Writes *seconds even when exposureExOk is 0, and returns exposureExOk converted to double.
    double GetExposureExDefault(double* seconds) override {
        *seconds = m_a.exposureExDefault;
        return m_a.exposureExOk;
    }
    int GetDeviceIndex() override { return m_a.deviceIndex; }
    // An address missing from the map returns 0 and leaves *value unchanged.
    int ReadEeprom(int address, unsigned char* value) override {
        auto it = m_a.eeprom.find(address);
        if (it == m_a.eeprom.end()) return 0;
        *value = it->second;
        return 1;
    }

private:
    T2Answers m_a;
};

// A record of a type code, with a fake T2 adapter for T2 codes when answers are given.
inline std::unique_ptr<CCameraUnit> MakeCamera(int type, const T2Answers* t2 = nullptr) {
    auto camera = std::make_unique<CCameraUnit>();
    camera->m_Type = type;
    if (t2) camera->m_pT2Camera = new FakeT2(*t2);  // the record deletes it
    return camera;
}

// HKCU\Software\DravionTests\<name>, emptied at start and end, installed as the root of the
// model keys for the test's lifetime.
class ScratchRegistry {
public:
    // Deleting first clears whatever an earlier run left behind. The model root is installed only
    // once the key exists.
    explicit ScratchRegistry(const wchar_t* name) : m_path(std::wstring(L"Software\\DravionTests\\") + name) {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &m_root, nullptr),
                  ERROR_SUCCESS);
        m_scope = std::make_unique<ScopedModelRegistryRoot>(m_root);
    }
    ~ScratchRegistry() {
        // The scope is dropped before the handle is closed, so the model code never keeps a closed
        // key as its root.
        m_scope.reset();
        RegCloseKey(m_root);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    HKEY Root() const { return m_root; }

    // A key below the root, created as needed.
    HKEY Key(const std::wstring& path) {
        // The caller owns the returned handle and must close it; on failure the test is marked
        // failed and null is returned.
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(m_root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // The result of RegSetValueExW is not checked; a failed write shows up only when it is read
    // back.
    void SetDword(const std::wstring& path, const wchar_t* name, DWORD value) {
        HKEY key = Key(path);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
    void SetRaw(const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = Key(path);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    // Type and bytes of a value; type 0 when missing.
    DWORD Get(const std::wstring& path, const wchar_t* name, std::string* bytes = nullptr) {
        // Values larger than 64 bytes fail RegGetValueW and so read as missing, with type 0.
        // RRF_NOEXPAND returns REG_EXPAND_SZ text unexpanded.
        BYTE data[64] = {};
        DWORD type = 0, size = sizeof(data);
        if (RegGetValueW(m_root, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) != ERROR_SUCCESS)
            return 0;
        if (bytes) bytes->assign(reinterpret_cast<char*>(data), size);
        return type;
    }
    int GetDword(const std::wstring& path, const wchar_t* name) {
        std::string bytes;
        // -12345 is returned when the value is missing, is not a REG_DWORD or is not 4 bytes long.
        if (Get(path, name, &bytes) != REG_DWORD || bytes.size() != 4) return -12345;
        int v = 0;
        memcpy(&v, bytes.data(), 4);
        return v;
    }
    // Opens the key read-only, so calling it never creates a key.
    bool Exists(const std::wstring& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(m_root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

private:
    std::wstring m_path;
    HKEY m_root = nullptr;
    // Unset until the constructor installs the model root over m_root, and reset first in the
    // destructor.
    std::unique_ptr<ScopedModelRegistryRoot> m_scope;
};

}  // namespace settingstest
