/*
 * Implements recording fakes of the four camera adapter kinds (DirectShow capture, USB 3, T2 and
 * USB 2.0) and the factory that hands them out. Each fake method appends one text entry to the
 * shared log g_log and takes its answer from g_answers. Device selection and presence come from
 * fixed FakeAnswers fields. Feature calls go through Call and ReadOut to the replies map. Memory
 * reads go to the eeprom, userBytes and fpga maps. RecordingAdapters resets both globals when
 * constructed and holds kRecordingFactory in m_scope, so a test sets Answers() after constructing
 * it and reads the log with Take; a second instance would reset the first one's log and answers.
 */
#include "RecordingAdapters.h"

#include <cwchar>
#include <new>

#include "camera/usb2/disk/DiskModelCalls.h"

namespace {

// One log shared by every fake and the factory, in call order, so a test can check the order of
// construction, calls and destruction across adapters.
std::vector<std::string> g_log;
// Answers for all fakes; reset to the FakeAnswers defaults by each RecordingAdapters constructor,
// so values set before that are lost.
FakeAnswers g_answers;

void Add(const std::string& entry) { g_log.push_back(entry); }
std::string N(int v) { return std::to_string(v); }
// Uppercase hex with no prefix, for product ids: 0x1A2B logs as "1A2B".
std::string Hex(int v) {
    char buf[16];
    snprintf(buf, sizeof(buf), "%X", v);
    return buf;
}

// Each argument is preceded by one space, so {640, 480} gives " 640 480" and an empty list gives
// "", letting the entry read "name" or "name 640 480".
std::string Args(std::initializer_list<long long> args) {
    std::string text;
    for (long long a : args) text += " " + std::to_string(a);
    return text;
}

// Logs "name args" and answers the reply set for name (else fallback).
int Call(const std::string& name, std::initializer_list<long long> args, int fallback = 1) {
    Add(name + Args(args));
    return RecordingAdapters::Reply(name, fallback);
}

// A read with an out value: the call's answer, and the value from "<name> value".
template <class T>
int ReadOut(const std::string& name, std::initializer_list<long long> args, T* value,
            int fallback = 1) {
    // The value lookup is independent of the call's answer: with replies {"Usb3::GetClock": 0,
    // "Usb3::GetClock value": 2}, the call fails yet still writes 2 to *value.
    const int result = Call(name, args, fallback);
    // A missing "<name> value" writes 0, converted to T, so an unsigned char out value also
    // receives 0.
    if (value) *value = static_cast<T>(RecordingAdapters::Reply(name + " value", 0));
    return result;
}

// A read of one byte of a memory map: fails where nothing is stored.
int MemoryRead(const std::map<int, int>& memory, const std::string& name, int address,
               unsigned char* out) {
    // The read is logged before the lookup, so a failed read still shows in the log.
    Add(name + " " + N(address));
    auto it = memory.find(address);
    // On a miss *out is left untouched and the call answers 0.
    if (it == memory.end()) return 0;
    if (out) *out = static_cast<unsigned char>(it->second);
    return 1;
}

class FakeCapture : public CCapture {
public:
    FakeCapture() { Add("new CCapture"); }
    ~FakeCapture() override { Add("delete CCapture"); }
    // Writes the fixed name into each slot listed in directShowNames and answers the list's size.
    // With {0, 2}, slots 0 and 2 are written, slot 1 keeps its contents, and the answer is 2.
    int EnumDeviceNames(wchar_t (*names)[kDeviceNameChars]) override {
        Add("CCapture::EnumDeviceNames");
        for (int i : g_answers.directShowNames) wcscpy(names[i], L"Capture device");
        return static_cast<int>(g_answers.directShowNames.size());
    }
    int SetDeviceIndex(int index) override {
        Add("CCapture::SetDeviceIndex " + N(index));
        // Answers captureAccepts, independent of selectResult, which the other fakes' selection
        // calls answer.
        return g_answers.captureAccepts;
    }
    int GetDeviceNumber() const override {
        Add("CCapture::GetDeviceNumber");
        return g_answers.deviceIndex;
    }
    int SetFormat(int width, int height, const GUID& subType, long long frameTime) override {
        // Only whether the subtype is GUID_NULL is logged, not the GUID itself, so entries stay
        // comparable as plain text.
        Add("CCapture::SetFormat" + Args({width, height, frameTime}) +
            (IsEqualGUID(subType, GUID_NULL) ? " null" : " guid"));
        // Forwards to the real CCapture::SetFormat, so the stored width, height, subtype and frame
        // time behave as in the real device.
        return CCapture::SetFormat(width, height, subType, frameTime);
    }
};

class FakeUsb3 : public CTavrelUSB3Lib {
public:
    // m_type is kept only so the destruction entry names the same type as the construction entry.
    explicit FakeUsb3(int type) : m_type(type) { Add("new Usb3 " + N(type)); }
    ~FakeUsb3() override { Add("delete Usb3 " + N(m_type)); }
    int GetDeviceCount() override {
        Add("Usb3::GetDeviceCount");
        return g_answers.usb3DeviceCount;
    }
    int IsValidDevice(int index) override {
        Add("Usb3::IsValidDevice " + N(index));
        return g_answers.available;
    }
    int GetDeviceIndex() override {
        Add("Usb3::GetDeviceIndex");
        return g_answers.deviceIndex;
    }
    int SetDeviceIndex(int index) override {
        Add("Usb3::SetDeviceIndex " + N(index));
        return g_answers.selectResult;
    }
    int SetCaptureWindow(int x, int y, int width, int height, int binning) override {
        // The binning is stored in the base member before the call is logged, so code that later
        // reads m_nBinningMode sees it even when the reply makes the call fail (fallback 0).
        m_nBinningMode = binning;
        return Call("Usb3::SetCaptureWindow", {x, y, width, height, binning}, 0);
    }
    int SetMirrorH(int on) override { return Call("Usb3::SetMirrorH", {on}); }
    int SetMirrorV(int on) override { return Call("Usb3::SetMirrorV", {on}); }
    int SetClock(int selection) override { return Call("Usb3::SetClock", {selection}); }
    int GetClock(int* selection) override { return ReadOut("Usb3::GetClock", {}, selection); }
    int SetBitMode16(int on) override { return Call("Usb3::SetBitMode16", {on}, 0); }
    int WriteRegister16(int address, int value) override {
        return Call("Usb3::WriteRegister16", {address, value});
    }
    int ReadRegister16(int address, int* value) override {
        return ReadOut("Usb3::ReadRegister16", {address}, value);
    }
    // The per-model methods, reached through the fake table below.
    int ReadRegister(int address, int* value) { return ReadOut("Usb3::ReadRegister", {address}, value); }
    int WriteRegister(int address, int value) { return Call("Usb3::WriteRegister", {address, value}); }
    int SetExposure(int value) { return Call("Usb3::SetExposure", {value}); }
    // Unlike ReadOut, the out value is the reply for "Usb3::GetExposure" itself (default 0), and
    // the call always answers 1.
    int GetExposure(int* out) {
        const int value = Call("Usb3::GetExposure", {}, 0);
        if (out) *out = value;
        return 1;
    }
    int SetGain(int value) { return Call("Usb3::SetGain", {value}); }
    // Answers the gain itself, from the reply or 0.
    int GetGain() { return Call("Usb3::GetGain", {}, 0); }
    int SetColorGain(int reg, int value) { return Call("Usb3::SetColorGain", {reg, value}); }
    int ReadColorGain(int reg, int* value) { return ReadOut("Usb3::ReadColorGain", {reg}, value); }

private:
    int m_type;
};

class FakeT2 : public CTavrelU3T2Base {
public:
    FakeT2() { Add("new T2"); }
    ~FakeT2() override { Add("delete T2"); }
    // Only whether each pointer is null is logged, never its contents; the call always succeeds.
    int CreateController(const GUID* guid, void* reserved) override {
        Add(std::string("T2::CreateController ") + (guid ? "guid" : "null") + " " +
            (reserved ? "ptr" : "null"));
        return 1;
    }
    int GetDeviceCount(int productId) override {
        Add("T2::GetDeviceCount " + Hex(productId));
        return 1;
    }
    int SetProductId(int productId) override {
        Add("T2::SetProductId " + Hex(productId));
        // Forwards to the base so the product id the base records is still set.
        return CTavrelU3T2Base::SetProductId(productId);
    }
    int SelectDevice(int index) override {
        Add("T2::SelectDevice " + N(index));
        return g_answers.selectResult;
    }
    int IsDevicePresent(int index) override {
        Add("T2::IsDevicePresent " + N(index));
        return g_answers.available;
    }
    int GetDeviceIndex() override {
        Add("T2::GetDeviceIndex");
        return g_answers.deviceIndex;
    }
    int GetMaxDeviceCount() override {
        Add("T2::GetMaxDeviceCount");
        // The real base maximum, so tests that walk device indices see the same bound as
        // production.
        return CTavrelU3T2Base::GetMaxDeviceCount();
    }

    int SetCaptureWindow(int x, int y, int width, int height, int binning) override {
        return Call("T2::SetCaptureWindow", {x, y, width, height, binning});
    }
    int GetMaxWidth() override { return Call("T2::GetMaxWidth", {}, 0); }
    int GetMaxHeight() override { return Call("T2::GetMaxHeight", {}, 0); }
    int SetMirrorH(int on) override { return Call("T2::SetMirrorH", {on}); }
    int SetMirrorV(int on) override { return Call("T2::SetMirrorV", {on}); }
    int GetMirrorVDefault() override { return Call("T2::GetMirrorVDefault", {}, 0); }
    int SetClockMode(int selection) override { return Call("T2::SetClockMode", {selection}); }
    int GetClockMode(int* selection) override { return ReadOut("T2::GetClockMode", {}, selection); }
    int SetBitMode16(int on) override { return Call("T2::SetBitMode16", {on}); }

    int SetShutterTime(int value) override { return Call("T2::SetShutterTime", {value}); }
    int GetShutterTime() override { return Call("T2::GetShutterTime", {}, 0); }
    int GetShutterTimeMax() override { return Call("T2::GetShutterTimeMax", {}, 0); }
    int GetShutterTimeMin() override { return Call("T2::GetShutterTimeMin", {}, 0); }
    int GetShutterTimeDefault() override { return Call("T2::GetShutterTimeDefault", {}, 0); }
    int IsExposureExSupported() override { return Call("T2::IsExposureExSupported", {}, 0); }
    int SetExposureEx(double seconds) override {
        // The seconds are logged as whole milliseconds, truncated: 1.25 logs "T2::SetExposureEx
        // 1250", and anything under 0.001 logs 0.
        return Call("T2::SetExposureEx", {static_cast<long long>(seconds * 1000)});
    }
    int SetGain(unsigned short value) override { return Call("T2::SetGain", {value}); }
    int GetGain() override { return Call("T2::GetGain", {}, 0); }
    int GetGainMax() override { return Call("T2::GetGainMax", {}, 0); }
    int GetGainMin() override { return Call("T2::GetGainMin", {}, 0); }
    int GetGainDefault() override { return Call("T2::GetGainDefault", {}, 0); }
    int SetColorGainG1(int value) override { return Call("T2::SetColorGainG1", {value}); }
    int SetColorGainR(int value) override { return Call("T2::SetColorGainR", {value}); }
    int SetColorGainB(int value) override { return Call("T2::SetColorGainB", {value}); }
    int SetColorGainG2(int value) override { return Call("T2::SetColorGainG2", {value}); }
    int GetColorGainG1() override { return Call("T2::GetColorGainG1", {}, 0); }
    int GetColorGainR() override { return Call("T2::GetColorGainR", {}, 0); }
    int GetColorGainB() override { return Call("T2::GetColorGainB", {}, 0); }
    int GetColorGainG2() override { return Call("T2::GetColorGainG2", {}, 0); }
    int GetColorGainMax() override { return Call("T2::GetColorGainMax", {}, 0); }
    int GetColorGainMin() override { return Call("T2::GetColorGainMin", {}, 0); }
    int GetColorGainDefault() override { return Call("T2::GetColorGainDefault", {}, 0); }

    // The log entry carries device and address, but both replies are looked up by fixed names. ok
    // comes from "T2::ReadSensorRegister ok" (default 1) and the value from
    // "T2::ReadSensorRegister" (default 0), truncated to 16 bits.
    unsigned short ReadSensorRegister(int device, unsigned short address, int* ok) override {
        Add("T2::ReadSensorRegister" + Args({device, address}));
        if (ok) *ok = RecordingAdapters::Reply("T2::ReadSensorRegister ok", 1);
        return static_cast<unsigned short>(RecordingAdapters::Reply("T2::ReadSensorRegister", 0));
    }
    int WriteSensorRegister(int device, unsigned short address, unsigned short value) override {
        return Call("T2::WriteSensorRegister", {device, address, value});
    }
    unsigned short ReadFpgaRegister(unsigned char reg, int* ok) override {
        Add("T2::ReadFpgaRegister " + N(reg));
        // Here the call always returns a value (0 when the register is not listed) and reports
        // presence only through *ok. The USB 2.0 fake instead answers 0 and leaves the value
        // untouched.
        auto it = g_answers.fpga.find(reg);
        if (ok) *ok = it != g_answers.fpga.end() ? 1 : 0;
        return it != g_answers.fpga.end() ? static_cast<unsigned short>(it->second) : 0;
    }
    int WriteFpgaRegister(unsigned char reg, unsigned short value) override {
        return Call("T2::WriteFpgaRegister", {reg, value});
    }
    int ReadEeprom(int address, unsigned char* value) override {
        return MemoryRead(g_answers.eeprom, "T2::ReadEeprom", address, value);
    }
    int SetDefectCorrectionLevel(unsigned level) override {
        return Call("T2::SetDefectCorrectionLevel", {level});
    }
};

// The USB 2.0 fakes: one for the Nox line (its own base) and one for the rest.
template <class Base>
class FakeUsb2 : public Base {
public:
    // kind names the fake in its construction and destruction entries ("Nox", "Usb2" or
    // "Converter"); only the pointer is kept, so it must outlive the object.
    FakeUsb2(const char* kind, int type) : m_kind(kind), m_type(type) {
        Add(std::string("new ") + kind + " " + N(type));
    }
    ~FakeUsb2() override { Add(std::string("delete ") + m_kind + " " + N(m_type)); }
    int SelectDevice(int deviceNumber, int videoStandard) override {
        Add("Usb2::SelectDevice " + N(deviceNumber) + " " + N(videoStandard));
        return g_answers.selectResult;
    }
    int IsDeviceAvailable(int deviceNumber) override {
        Add("Usb2::IsDeviceAvailable " + N(deviceNumber));
        return g_answers.available;
    }
    int GetDeviceNumber() override {
        Add("Usb2::GetDeviceNumber");
        return g_answers.deviceIndex;
    }
    int GetMaxDeviceCount() override {
        Add("Usb2::GetMaxDeviceCount");
        // Answers the CQVMSdkLib constant even when Base is the Nox class.
        return CQVMSdkLib::kMaxDeviceCount;
    }
    int SetAutoGain(int on) override {
        Add("Usb2::SetAutoGain " + N(on));
        // Logs and always succeeds; there is no reply entry for it.
        return 1;
    }

    int SetCaptureWindow(int x, int y, int width, int height, int mode) override {
        return Call("Usb2::SetCaptureWindow", {x, y, width, height, mode}, 0);
    }
    int SetExposure(int value) override { return Call("Usb2::SetExposure", {value}); }
    int GetExposure() override { return Call("Usb2::GetExposure", {}, 0); }
    int SetGain(int value) override { return Call("Usb2::SetGain", {value}); }
    int GetGain() override { return Call("Usb2::GetGain", {}, 0); }
    int SetExposureWithArg(int value, int arg) override {
        return Call("Usb2::SetExposureWithArg", {value, arg});
    }
    int SetGainWithArg(int value, int arg) override {
        return Call("Usb2::SetGainWithArg", {value, arg});
    }
    int GetDefaultExposure() override { return Call("Usb2::GetDefaultExposure", {}, 0); }
    int GetDefaultGain() override { return Call("Usb2::GetDefaultGain", {}, 0); }
    int SetColorGain(int reg, int value) override {
        return Call("Usb2::SetColorGain", {reg, value});
    }
    int ReadColorGain(int reg, int* value) override {
        return ReadOut("Usb2::ReadColorGain", {reg}, value);
    }
    int GetColorGainMin(int reg, int* value) override {
        return ReadOut("Usb2::GetColorGainMin", {reg}, value);
    }
    int GetColorGainMax(int reg, int* value) override {
        return ReadOut("Usb2::GetColorGainMax", {reg}, value);
    }
    int GetDefaultColorGain(int reg, int* value) override {
        return ReadOut("Usb2::GetDefaultColorGain", {reg}, value);
    }
    int SetMirrorH(int on) override { return Call("Usb2::SetMirrorH", {on}); }
    int SetMirrorV(int on) override { return Call("Usb2::SetMirrorV", {on}); }
    int SetClock(int selection) override { return Call("Usb2::SetClock", {selection}); }
    int GetClock(unsigned char* selection) override {
        // The value is cast to unsigned char, so a "Usb2::GetClock value" of 3 arrives as 3.
        return ReadOut("Usb2::GetClock", {}, selection);
    }
    int ApplyClock() override { return Call("Usb2::ApplyClock", {}); }
    int SetBitMode16(int on) override { return Call("Usb2::SetBitMode16", {on}); }
    int SetColorMode(int mode) override { return Call("Usb2::SetColorMode", {mode}); }

    int ReadRegister(int address, int* value) override {
        return ReadOut("Usb2::ReadRegister", {address}, value);
    }
    int WriteRegister(int address, int value) override {
        return Call("Usb2::WriteRegister", {address, value});
    }
    int ReadRegister16(int address, int* value) override {
        return ReadOut("Usb2::ReadRegister16", {address}, value);
    }
    int WriteRegister16(int address, int value) override {
        return Call("Usb2::WriteRegister16", {address, value});
    }
    int ReadTimingRegister(int address, int* value) override {
        return ReadOut("Usb2::ReadTimingRegister", {address}, value);
    }
    int WriteTimingRegister(int address, int value) override {
        return Call("Usb2::WriteTimingRegister", {address, value});
    }
    int ReadFpgaRegister(int reg, int* value) override {
        Add("Usb2::ReadFpgaRegister " + N(reg));
        auto it = g_answers.fpga.find(reg);
        // An FPGA register absent from g_answers.fpga fails with 0 and leaves *value unchanged.
        if (it == g_answers.fpga.end()) return 0;
        if (value) *value = it->second;
        return 1;
    }
    int WriteFpgaRegister(int reg, int value) override {
        return Call("Usb2::WriteFpgaRegister", {reg, value});
    }
    int ReadUserData(int index, unsigned char* value) override {
        return MemoryRead(g_answers.userBytes, "Usb2::ReadUserData", index, value);
    }
    int ReadEepromByte(int address, unsigned char* value) override {
        return MemoryRead(g_answers.eeprom, "Usb2::ReadEepromByte", address, value);
    }
    int ReadI2c(int device, int addressWidth, int address, int length, unsigned char* out) override {
        // Device, address width and length are only logged. Exactly one byte is written, taken
        // from g_answers.eeprom at address, so a length of 4 still fills only out[0].
        Add("Usb2::ReadI2c" + Args({device, addressWidth, address, length}));
        auto it = g_answers.eeprom.find(address);
        if (it == g_answers.eeprom.end()) return 0;
        if (out) *out = static_cast<unsigned char>(it->second);
        return 1;
    }
    int SetBrightness(int value) override { return Call("Usb2::SetBrightness", {value}); }
    int SetContrast(int value) override { return Call("Usb2::SetContrast", {value}); }
    int SetHue(int value) override { return Call("Usb2::SetHue", {value}); }
    int SetSaturation(int value) override { return Call("Usb2::SetSaturation", {value}); }

private:
    const char* m_kind;
    int m_type;
};

// With failAllocation set, no object is made and nothing is logged, letting tests check how
// callers handle a null adapter.
CCapture* NewCapture() { return g_answers.failAllocation ? nullptr : new FakeCapture; }
CTavrelUSB3Lib* NewUsb3(int type) { return g_answers.failAllocation ? nullptr : new FakeUsb3(type); }
CTavrelU3T2Base* NewT2() { return g_answers.failAllocation ? nullptr : new FakeT2; }
CQVMSdkLib* NewUsb2(int type) {
    if (g_answers.failAllocation) return nullptr;
    // Types up to and including 66 get the Nox base and log "new Nox <type>"; higher types log
    // "new Usb2 <type>".
    if (type <= 66) return new FakeUsb2<CQVMSdkLibNox>("Nox", type);
    return new FakeUsb2<CQVMSdkLib>("Usb2", type);
}
CQVMSdkLib* NewConverter(int type, int ringCount) {
    if (g_answers.failAllocation) return nullptr;
    // The ring count appears only in its own entry, logged before the object's "new Converter
    // <type>" entry.
    Add("converter ring " + N(ringCount));
    return new FakeUsb2<CQVMSdkLib>("Converter", type);
}

// A plain downcast with no check: it holds because NewUsb3 is this factory's only way of making a
// CTavrelUSB3Lib, and it always makes a FakeUsb3.
FakeUsb3& Fake(CTavrelUSB3Lib& camera) { return static_cast<FakeUsb3&>(camera); }

// Every disk-class code gets every per-model method of the fake.
const DiskModelCalls kFakeUsb3Calls = {
    [](CTavrelUSB3Lib& c, int v) { return Fake(c).SetGain(v); },
    [](CTavrelUSB3Lib& c) { return Fake(c).GetGain(); },
    [](CTavrelUSB3Lib& c, int v) { return Fake(c).SetExposure(v); },
    [](CTavrelUSB3Lib& c, int* out) { return Fake(c).GetExposure(out); },
    [](CTavrelUSB3Lib& c, int r, int v) { return Fake(c).SetColorGain(r, v); },
    [](CTavrelUSB3Lib& c, int r, int* out) { return Fake(c).ReadColorGain(r, out); },
    [](CTavrelUSB3Lib& c, int a, int* out) { return Fake(c).ReadRegister(a, out); },
    [](CTavrelUSB3Lib& c, int a, int v) { return Fake(c).WriteRegister(a, v); },
};
const DiskModelCalls* FakeUsb3Calls(int) { return &kFakeUsb3Calls; }

// The creators are positional, in CameraAdapterFactory's member order.
const CameraAdapterFactory kRecordingFactory = {NewCapture, NewUsb3, NewT2, NewUsb2, NewConverter, FakeUsb3Calls};

}  // namespace

RecordingAdapters::RecordingAdapters() : m_scope(kRecordingFactory) {
    // m_scope is initialized before this body runs, so the log and answers are reset after the
    // factory is in place and each test starts with an empty log and default answers.
    g_log.clear();
    g_answers = FakeAnswers{};
}

// Only the log is cleared; the answers keep their values until the next RecordingAdapters is
// constructed.
RecordingAdapters::~RecordingAdapters() { g_log.clear(); }

std::vector<std::string>& RecordingAdapters::Log() { return g_log; }
FakeAnswers& RecordingAdapters::Answers() { return g_answers; }

int RecordingAdapters::Reply(const std::string& name, int fallback) {
    // The lookup matches the exact name, so "T2::GetGain" and "T2::GetGain value" are separate
    // entries.
    auto it = g_answers.replies.find(name);
    return it != g_answers.replies.end() ? it->second : fallback;
}

std::vector<std::string> RecordingAdapters::Take() {
    std::vector<std::string> taken;
    // The swap hands over the whole log without copying and leaves g_log empty, so the next Take
    // returns only the entries recorded after this one.
    taken.swap(g_log);
    return taken;
}
