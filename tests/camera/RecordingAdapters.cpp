#include "RecordingAdapters.h"

#include <cwchar>
#include <new>

namespace {

std::vector<std::string> g_log;
FakeAnswers g_answers;

void Add(const std::string& entry) { g_log.push_back(entry); }
std::string N(int v) { return std::to_string(v); }
std::string Hex(int v) {
    char buf[16];
    snprintf(buf, sizeof(buf), "%X", v);
    return buf;
}

class FakeCapture : public CCapture {
public:
    FakeCapture() { Add("new CCapture"); }
    ~FakeCapture() override { Add("delete CCapture"); }
    int EnumDeviceNames(wchar_t (*names)[kDeviceNameChars]) override {
        Add("CCapture::EnumDeviceNames");
        for (int i : g_answers.directShowNames) wcscpy(names[i], L"Capture device");
        return static_cast<int>(g_answers.directShowNames.size());
    }
    int SetDeviceIndex(int index) override {
        Add("CCapture::SetDeviceIndex " + N(index));
        return g_answers.captureAccepts;
    }
    int GetDeviceNumber() const override {
        Add("CCapture::GetDeviceNumber");
        return g_answers.deviceIndex;
    }
};

class FakeUsb3 : public CTavrelUSB3Lib {
public:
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

private:
    int m_type;
};

class FakeT2 : public CTavrelU3T2Base {
public:
    FakeT2() { Add("new T2"); }
    ~FakeT2() override { Add("delete T2"); }
    int CreateController(const GUID* guid, void* reserved) override {
        Add(std::string("T2::CreateController ") + (guid ? "guid" : "null") + " " +
            (reserved ? "ptr" : "null"));
        return 1;
    }
    int GetDeviceCount(int productId) override {
        Add("T2::GetDeviceCount " + Hex(productId));
        return 1;
    }
    void SetProductId(int productId) override {
        Add("T2::SetProductId " + Hex(productId));
        CTavrelU3T2Base::SetProductId(productId);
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
        return CTavrelU3T2Base::GetMaxDeviceCount();
    }
};

// The USB 2.0 fakes: one for the Nox line (its own base) and one for the rest.
template <class Base>
class FakeUsb2 : public Base {
public:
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
        return CQVMSdkLib::kMaxDeviceCount;
    }
    int SetAutoGain(int on) override {
        Add("Usb2::SetAutoGain " + N(on));
        return 1;
    }

private:
    const char* m_kind;
    int m_type;
};

CCapture* NewCapture() { return g_answers.failAllocation ? nullptr : new FakeCapture; }
CTavrelUSB3Lib* NewUsb3(int type) { return g_answers.failAllocation ? nullptr : new FakeUsb3(type); }
CTavrelU3T2Base* NewT2() { return g_answers.failAllocation ? nullptr : new FakeT2; }
CQVMSdkLib* NewUsb2(int type) {
    if (g_answers.failAllocation) return nullptr;
    if (type <= 66) return new FakeUsb2<CQVMSdkLibNox>("Nox", type);
    return new FakeUsb2<CQVMSdkLib>("Usb2", type);
}
CQVMSdkLib* NewConverter(int type, int ringCount) {
    if (g_answers.failAllocation) return nullptr;
    Add("converter ring " + N(ringCount));
    return new FakeUsb2<CQVMSdkLib>("Converter", type);
}

const CameraAdapterFactory kRecordingFactory = {NewCapture, NewUsb3, NewT2, NewUsb2, NewConverter};

}  // namespace

RecordingAdapters::RecordingAdapters() : m_scope(kRecordingFactory) {
    g_log.clear();
    g_answers = FakeAnswers{};
}

RecordingAdapters::~RecordingAdapters() { g_log.clear(); }

std::vector<std::string>& RecordingAdapters::Log() { return g_log; }
FakeAnswers& RecordingAdapters::Answers() { return g_answers; }

std::vector<std::string> RecordingAdapters::Take() {
    std::vector<std::string> taken;
    taken.swap(g_log);
    return taken;
}
