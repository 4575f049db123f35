// A camera for the image window's tests: records every call as "Name(args)" and answers from its
// settings.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "view/ImageCamera.h"

// Stands in for IImageCamera. Its public fields set the answers, and most calls are logged as
// "Name(args)" into a list kept under a mutex. That lets tests read the log while capture threads
// are still calling.
class RecordingCamera : public IImageCamera {
public:
    // Answers.
    int available = 1;
    // Changed only by a SelectDevice that succeeds, so a failing select leaves GetDeviceIndex
    // answering the old index.
    int deviceIndex = 0;
    // Returned as it is by SelectDevice, where 0 means success.
    int selectResult = 0;
    int colourType = 2;
    int monoVariant = 0;
    int userBytesOk = 1;
    int maxWidth = 64, maxHeight = 48;
    int clockSelect = 0, clock = 0;
    int canSetOutput = 1, outputResult = 0;
    int subSampleCount = 0;
    int exposureEx = 0;
    int exposureRead = 0;
    // fpgaReadOk governs ReadFpgaRegister only; GetFpgaTemperature uses fpgaRead.
    int fpgaReadOk = 1, fpgaValue = 0;
    int registerValue = 0;
    int fpgaTemperature = 0;
    int fpgaRead = 1;         // GetFpgaTemperature succeeds
    int startResult = 1;      // StartCapture
    double fpgaCelsius = 0.0;
    double frameRate = 0.0;
    ImageFrameGeometry frameGeometry;  // what the camera says it delivers (unknown by default)
    // GetImage is not logged, so it is counted here instead. The counter is atomic so another
    // thread can read it.
    std::atomic<int> imageCalls{0};
    // Called with each recorded call, on the calling thread.
    std::function<void(const std::string&)> onCall;

    // Returns a copy taken under the lock, so callers can walk it while camera threads keep
    // logging.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.clear();
    }
    // Index of the first call that starts with `prefix`, -1 when none.
    int IndexOf(const std::string& prefix) {
        // rfind(prefix, 0) == 0 is a starts-with test, run on one snapshot of the log. For
        // example, "SelectDevice(0" matches "SelectDevice(0,0)".
        auto calls = Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    }
    // Uses the same starts-with match, so a prefix can count a family of calls. For example,
    // "SetColorGain" counts all four gain setters.
    int Count(const std::string& prefix) {
        int n = 0;
        for (const auto& c : Calls())
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // Each one-line override uses the comma operator: it logs first, then yields the answer.
    int IsDeviceAvailable(int index) override { return Log("IsDeviceAvailable", index), available; }
    int GetDeviceIndex() override { return Log("GetDeviceIndex"), deviceIndex; }
    int SelectDevice(int index, int format) override {
        Log("SelectDevice", index, format);
        if (selectResult == 0) deviceIndex = index;
        return selectResult;
    }
    int StartCapture() override { return Log("StartCapture"), startResult; }
    int StopCapture() override { return Log("StopCapture"), 1; }
    // GetFrameStatus, WaitTriggerFrame, RearmTrigger, GetFrameGeometry and the frame-rate and size
    // getters are not logged, so they never appear in Calls.
    int GetFrameStatus() override { return 2; }
    int GetImage(void*, int, int, int) override { return ++imageCalls, 0; }
    ImageFrameGeometry GetFrameGeometry() override { return frameGeometry; }
    // A null buffer is logged under its own name, but IndexOf or Count with "GetSnapshot" also
    // match "GetSnapshot(null)".
    int GetSnapshot(void* buffer, int, int, int) override { return Log(buffer ? "GetSnapshot" : "GetSnapshot(null)"), 0; }
    int SetTriggerMode(int on, void*) override { return Log("SetTriggerMode", on), 1; }
    int WaitTriggerFrame() override { return 21; }
    int RearmTrigger() override { return 1; }
    void SetTimeout(int ms) override { Log("SetTimeout", ms); }
    double GetFrameRate() override { return frameRate; }
    int GetColorType() override { return Log("GetColorType"), colourType; }
    int SetColorMode(int colour) override { return Log("SetColorMode", colour), 1; }
    int IsMonochromeVariant() override { return Log("IsMonochromeVariant"), monoVariant; }
    // Fills the buffer with i + 1 cast to a byte, so count 3 gives 1, 2, 3 and index 255 wraps to
    // 0. *form is set to 1 whatever userBytesOk says.
    int ReadUserBytes(unsigned char* buffer, int count, int* form) override {
        Log("ReadUserBytes", count);
        for (int i = 0; i < count; ++i) buffer[i] = static_cast<unsigned char>(i + 1);
        *form = 1;
        return userBytesOk;
    }
    int GetMaxWidth() override { return maxWidth; }
    int GetMaxHeight() override { return maxHeight; }
    int SetBitMode16(int on) override { return Log("SetBitMode16", on), 1; }
    int HasClockSelect() override { return clockSelect; }
    int GetClock() override { return clock; }
    int SetClock(int selection) override { return Log("SetClock", selection), 1; }
    int CanSetOutputSize() override { return canSetOutput; }
    // Only position, size and binning are logged; the last int and the GUID are not.
    int SetOutputSize(int x, int y, int w, int h, int binning, int, const GUID&) override {
        Log("SetOutputSize", x, y, w, h, binning);
        return outputResult;
    }
    int GetSubSampleCount() override { return subSampleCount; }
    int GetBinningStepCount() override { return 0; }
    int SetMirrorV(int on) override { return Log("SetMirrorV", on), 1; }
    int SetMirrorH(int on) override { return Log("SetMirrorH", on), 1; }
    int SetGain(int gain) override { return Log("SetGain", gain), 1; }
    int SetColorGainG1(int v) override { return Log("SetColorGainG1", v), 1; }
    int SetColorGainR(int v) override { return Log("SetColorGainR", v), 1; }
    int SetColorGainB(int v) override { return Log("SetColorGainB", v), 1; }
    int SetColorGainG2(int v) override { return Log("SetColorGainG2", v), 1; }
    int SetExposure(int e) override { return Log("SetExposure", e), 1; }
    int GetExposure() override { return Log("GetExposure"), exposureRead; }
    int IsExposureExSupported() override { return exposureEx; }
    int SetExposureEx(double) override { return Log("SetExposureEx"), 1; }
    double GetExposureEx() override { return Log("GetExposureEx"), 0.25; }
    int SetChannelGain(int ch, int v) override { return Log("SetChannelGain", ch, v), 1; }
    int SetChannelOffset(int ch, int v) override { return Log("SetChannelOffset", ch, v), 1; }
    int SetLineTagOffset(int offset) override { return Log("SetLineTagOffset", offset), 1; }
    int ReadRegister(int address, int* value) override {
        Log("ReadRegister", address);
        *value = registerValue;
        return 1;
    }
    int WriteRegister(int address, int value) override { return Log("WriteRegister", address, value), 1; }
    // When fpgaReadOk is 0, *value is left untouched.
    int ReadFpgaRegister(int reg, int* value) override {
        Log("ReadFpgaRegister", reg);
        if (fpgaReadOk) *value = fpgaValue;
        return fpgaReadOk;
    }
    int WriteFpgaRegister(int reg, int value) override { return Log("WriteFpgaRegister", reg, value), 1; }
    int HasFpgaTemperature() override { return fpgaTemperature; }
    // Neither logged nor failing on null: a null pointer just answers 0.
    int GetFpgaTemperature(double* celsius) override {
        if (!fpgaRead || !celsius) return 0;
        *celsius = fpgaCelsius;
        return 1;
    }
    int SetVideoFormat(int f) override { return Log("SetVideoFormat", f), 1; }
    int SetSquarePixel(int on) override { return Log("SetSquarePixel", on), 1; }
    int RestartSensor() override { return Log("RestartSensor"), 1; }
    int SetDirectShowClient(HWND, ISampleGrabberCB* cb, const RECT&) override {
        return Log(cb ? "SetDirectShowClient" : "SetDirectShowClient(null)"), 1;
    }

private:
    // Builds the log entry. A name with no arguments stays bare, while arguments are folded in
    // with std::to_string, comma-separated, inside parentheses. For example, Log("SelectDevice",
    // 0, 0) gives "SelectDevice(0,0)". Arguments must be types std::to_string accepts.
    template <typename... A>
    void Log(const char* name, A... args) {
        std::string s = name;
        if constexpr (sizeof...(A) > 0) {
            s += "(";
            bool first = true;
            ((s += (first ? "" : ","), s += std::to_string(args), first = false), ...);
            s += ")";
        }
        // onCall runs before the lock is taken, so the callback may call Calls or Clear without
        // deadlocking on the non-recursive mutex.
        if (onCall) onCall(s);
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(s);
    }
    // Guards m_calls only; the answer fields are read and written without it.
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};
