// Recording fakes in place of the camera adapters: every call the camera record makes on them, and
// their construction and destruction, is appended to one log. Installed for a test's lifetime by
// RecordingAdapters, which also sets what the fakes answer.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "camera/CameraAdapterFactory.h"
#include "camera/Capture.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/nox/QVMSdkLibNox.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

struct FakeAnswers {
    int selectResult = 0;         // SelectDevice / SetDeviceIndex of the fakes
    int captureAccepts = 1;       // CCapture::SetDeviceIndex
    int deviceIndex = 4;          // GetDeviceIndex / GetDeviceNumber
    int usb3DeviceCount = 3;
    int available = 1;            // IsDeviceAvailable / IsDevicePresent / IsValidDevice
    std::vector<int> directShowNames;  // indices that get a name
    bool failAllocation = false;  // creators answer null
    // What the feature operations of the fakes answer, by log name ("T2::GetGainMax"); a read
    // with an out value takes the value from "<name> value". Unset names answer their fallback.
    std::map<std::string, int> replies;
    // Camera memory and registers by address; a read of an address not listed fails.
    std::map<int, int> eeprom;      // T2 ReadEeprom, USB 2.0 ReadEepromByte and ReadI2c
    std::map<int, int> userBytes;   // USB 2.0 ReadUserData
    std::map<int, int> fpga;        // FPGA registers of T2 and USB 2.0 fakes
};

class RecordingAdapters {
public:
    RecordingAdapters();
    ~RecordingAdapters();
    static std::vector<std::string>& Log();
    static FakeAnswers& Answers();
    // The log since the last Take, then cleared.
    static std::vector<std::string> Take();
    // The reply set for name, else fallback.
    static int Reply(const std::string& name, int fallback);

private:
    ScopedCameraAdapterFactory m_scope;
};
