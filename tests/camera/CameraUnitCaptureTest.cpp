// Capture, frames and trigger of the camera record over every type code, with recording fakes in
// place of the adapters: which adapter operation each record operation calls, with which arguments,
// and how the family's answer comes back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "camera/CameraAdapterFactory.h"
#include "camera/CameraUnit.h"
#include "camera/Capture.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

namespace {

using Log = std::vector<std::string>;

// This log is shared by all fakes. Each adapter call appends one line with a family prefix, the
// operation and its arguments. SetUp, TearDown, Make and Take empty it, so each expectation sees
// only the calls of one record operation.
Log g_log;

// What the fakes answer. The defaults differ from family to family and from operation to
// operation, so that a result taken from the wrong call shows.
struct Answers {
    // The defaults are distinct, for example 31 for a USB 3 start against 21 for a USB 2.0 start.
    // A result passed on from the wrong call or family then fails its expectation.
    int buildGraph = 1, destroyGraph = 1;
    int t2Start = 1, t2Wait = 3, t2Fetch = 0, t2Trigger = 5;
    int usb3Start = 31, usb3Stop = 32, usb3Status = 2, usb3Image = 33, usb3Snapshot = 34;
    int usb3Trigger = 35;
    int usb2Start = 21, usb2Stop = 19, usb2Status = 3, usb2Image = 14, usb2LastImage = 12;
    int usb2Result = 22, usb2Sync = 10, usb2Trigger = 7;
};
// SetUp resets this to the defaults, so an answer changed by one test does not carry into the
// next.
Answers g_answers;

void Add(std::string entry) { g_log.push_back(std::move(entry)); }
std::string N(int v) { return std::to_string(v); }
// Buffers are logged only as buf or null, so expectations never depend on addresses.
std::string P(const void* p) { return p ? "buf" : "null"; }

// Only graph building and teardown are faked here. SetFormat and the frame rate used by the
// DirectShow rate test come from CCapture itself.
class FakeCapture : public CCapture {
public:
    int BuildGraph() override { Add("DS::BuildGraph"); return g_answers.buildGraph; }
    int DestroyGraph() override { Add("DS::DestroyGraph"); return g_answers.destroyGraph; }
};

class FakeUsb3 : public CTavrelUSB3Lib {
public:
    // Each fake starts with its own rate (USB 3 7.5, T2 30, USB 2.0 12.5), so GetFrameRate shows
    // which adapter answered.
    FakeUsb3() { m_fFrameRate = 7.5f; }
    int StartCapture() override { Add("U3::StartCapture"); return g_answers.usb3Start; }
    int StopCapture() override { Add("U3::StopCapture"); return g_answers.usb3Stop; }
    int GetFrameStatus() override { Add("U3::GetFrameStatus"); return g_answers.usb3Status; }
    int GetImage(void* b, int a1, int a2, int raw) override {
        Add("U3::GetImage " + P(b) + " " + N(a1) + " " + N(a2) + " " + N(raw));
        return g_answers.usb3Image;
    }
    int GetSnapshot(void* b, int a1, int a2, int raw) override {
        Add("U3::GetSnapshot " + P(b) + " " + N(a1) + " " + N(a2) + " " + N(raw));
        return g_answers.usb3Snapshot;
    }
    // Rearm and the trigger wait answer 1 whatever g_answers holds.
    int RearmTrigger() override { Add("U3::RearmTrigger"); return 1; }
    int WaitTriggerFrame() override { Add("U3::WaitTriggerFrame"); return 1; }
    int SetTriggerMode(int on) override { Add("U3::SetTriggerMode " + N(on)); return g_answers.usb3Trigger; }
    void SetTimeout(int count) override { Add("U3::SetTimeout " + N(count)); }
    float GetFrameRate() override { Add("U3::GetFrameRate"); return m_fFrameRate; }
};

class FakeT2 : public CTavrelU3T2Base {
public:
    FakeT2() { m_fFrameRate = 30.0f; }
    int StartCapture(int mode) override { Add("T2::StartCapture " + N(mode)); return g_answers.t2Start; }
    int StopCapture(int abort) override { Add("T2::StopCapture " + N(abort)); return 1; }
    int WaitFrame(int ms) override { Add("T2::WaitFrame " + N(ms)); return g_answers.t2Wait; }
    int FetchFrame(void* b, int a1, int a2, int a3, int flag) override {
        Add("T2::FetchFrame " + P(b) + " " + N(a1) + " " + N(a2) + " " + N(a3) + " " + N(flag));
        return g_answers.t2Fetch;
    }
    int SetTimeout(int ms) override {
        Add("T2::SetTimeout " + N(ms));
        return 1;
    }
    void ResyncSensor() override { Add("T2::ResyncSensor"); }
    // The trigger context is logged only as present or absent.
    int SetTriggerMode(int on, void* context) override {
        Add("T2::SetTriggerMode " + N(on) + " " + (context ? "ptr" : "null"));
        return g_answers.t2Trigger;
    }
};

class FakeUsb2 : public CQVMSdkLib {
public:
    FakeUsb2() { m_fFrameRate = 12.5f; }
    int StartCapture() override { Add("U2::StartCapture"); return g_answers.usb2Start; }
    int StopCapture() override { Add("U2::StopCapture"); return g_answers.usb2Stop; }
    int GetFrameStatus() override { Add("U2::GetFrameStatus"); return g_answers.usb2Status; }
    int GetImage(void* b, int c, int m, int raw) override {
        Add("U2::GetImage " + P(b) + " " + N(c) + " " + N(m) + " " + N(raw));
        return g_answers.usb2Image;
    }
    int GetLastImage(void* b, int c, int m, int raw) override {
        Add("U2::GetLastImage " + P(b) + " " + N(c) + " " + N(m) + " " + N(raw));
        return g_answers.usb2LastImage;
    }
    int ReadFrameSync() override { Add("U2::ReadFrameSync"); return g_answers.usb2Sync; }
    int GetCaptureResult() override { Add("U2::GetCaptureResult"); return g_answers.usb2Result; }
    int SendStartCommand() override { Add("U2::SendStartCommand"); return 1; }
    void SetTimeout(int ms) override { Add("U2::SetTimeout " + N(ms)); }
    int SetTriggerMode(int on, int option) override {
        Add("U2::SetTriggerMode " + N(on) + " " + N(option));
        return g_answers.usb2Trigger;
    }
    int ResyncSensor() override { Add("U2::ResyncSensor"); return 1; }
};

// Each factory call makes a new fake, and the integer arguments are ignored. The converter entry
// also yields a USB 2.0 fake, so codes 101 and 102 log as U2.
CCapture* NewCapture() { return new FakeCapture; }
CTavrelUSB3Lib* NewUsb3(int) { return new FakeUsb3; }
CTavrelU3T2Base* NewT2() { return new FakeT2; }
CQVMSdkLib* NewUsb2(int) { return new FakeUsb2; }
CQVMSdkLib* NewConverter(int, int) { return new FakeUsb2; }
const CameraAdapterFactory kFakes = {NewCapture, NewUsb3, NewT2, NewUsb2, NewConverter};

// Holds the log lines one record operation must produce and the value it must return.
struct Call {
    Log log;
    int result;
};

// What each record operation does for a range of codes, with the fakes' default answers.
// GetImage and GetSnapshot are called with (buffer, 4, 5, 1).
struct FamilyRow {
    // The row applies to the inclusive code range first..last. The log and result expected for
    // each operation come next, then the SetTimeout log and the rate GetFrameRate must give.
    int first, last;
    Call start, stop, status, image, snapshot, wait, rearm;
    Log timeout;  // SetTimeout(60000)
    double rate;
};

// The DirectShow rate is 1e7 / 333333, about 30 frames/s for a frame time of 333333 × 100 ns.
// Start answers 0 while BuildGraph answers 1. For T2, status waits 3000 ms and passes 3 on, the
// trigger wait turns the default 3 into 0, and rearm restarts with mode 2 and reports 0. Codes 48
// and 49 send a start command before reading frame sync.
const FamilyRow kFamilies[] = {
    {1, 1, {{"DS::BuildGraph"}, 0}, {{"DS::DestroyGraph"}, 0}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1},
     {{}, 1}, {}, 1e7 / 333333.0},
    {2, 17, {{"U3::StartCapture"}, 31}, {{"U3::StopCapture"}, 32}, {{"U3::GetFrameStatus"}, 2},
     {{"U3::GetImage buf 4 5 1"}, 33}, {{"U3::GetSnapshot buf 4 5 1"}, 34},
     {{"U3::WaitTriggerFrame"}, 1}, {{"U3::RearmTrigger"}, 1}, {"U3::SetTimeout 60000"}, 7.5},
    {18, 43, {{"T2::StartCapture 0"}, 1}, {{"T2::StopCapture 0"}, 1}, {{"T2::WaitFrame 3000"}, 3},
     {{"T2::FetchFrame buf 4 5 1 0"}, 0}, {{"T2::FetchFrame buf 4 5 1 0"}, 0},
     {{"T2::WaitFrame 60000"}, 0}, {{"T2::StartCapture 2"}, 0}, {"T2::SetTimeout 60000"}, 30.0},
    {44, 47, {{"U2::StartCapture"}, 21}, {{"U2::StopCapture"}, 19}, {{"U2::GetFrameStatus"}, 3},
     {{"U2::GetImage buf 4 5 1"}, 14}, {{"U2::GetLastImage buf 4 5 1"}, 12},
     {{"U2::GetCaptureResult"}, 22}, {{"U2::ReadFrameSync"}, 10}, {"U2::SetTimeout 60000"}, 12.5},
    {48, 49, {{"U2::StartCapture"}, 21}, {{"U2::StopCapture"}, 19}, {{"U2::GetFrameStatus"}, 3},
     {{"U2::GetImage buf 4 5 1"}, 14}, {{"U2::GetLastImage buf 4 5 1"}, 12},
     {{"U2::GetCaptureResult"}, 22}, {{"U2::SendStartCommand", "U2::ReadFrameSync"}, 10},
     {"U2::SetTimeout 60000"}, 12.5},
    {50, 102, {{"U2::StartCapture"}, 21}, {{"U2::StopCapture"}, 19}, {{"U2::GetFrameStatus"}, 3},
     {{"U2::GetImage buf 4 5 1"}, 14}, {{"U2::GetLastImage buf 4 5 1"}, 12},
     {{"U2::GetCaptureResult"}, 22}, {{"U2::ReadFrameSync"}, 10}, {"U2::SetTimeout 60000"}, 12.5},
};

// Code 0, the model-table-only codes 103..113 and codes outside the table.
const FamilyRow kNoFamily = {0, 0, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {}, 0.0};

// The first range that holds the code wins. Codes 0 and 103..113, and any code outside 0..113,
// fall to kNoFamily: nothing is logged, every operation answers 1 and the rate is 0.
const FamilyRow& RowOf(int type) {
    for (const FamilyRow& row : kFamilies)
        if (type >= row.first && type <= row.last) return row;
    return kNoFamily;
}

class CameraCapture : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_answers = Answers{};
    }
    void TearDown() override { g_log.clear(); }

    // A record of the type: made by the factory when the code has an adapter, else only the code.
    void Make(CCameraUnit& unit, int type) {
        // When CreateCamera answers 0 because the code has no adapter, m_Type is set by hand so
        // the record still dispatches on the code. The log is then cleared so creation calls do
        // not count.
        if (!unit.CreateCamera(type)) unit.m_Type = type;
        g_log.clear();
    }
    // Swapping leaves g_log empty, so the next check starts from nothing.
    Log Take() {
        Log taken;
        taken.swap(g_log);
        return taken;
    }

    // As a member, this installs the fakes for the whole life of each test, so every record made
    // in a test gets fakes from kFakes.
    ScopedCameraAdapterFactory m_scope{kFakes};
    unsigned char m_buffer[16] = {};
};

TEST_F(CameraCapture, EveryCodeReachesItsFamilyAndPassesItsAnswerOn) {
    // The loop runs from -1 to 114 to include one code on each side of the table.
    for (int type = -1; type <= 114; ++type) {
        SCOPED_TRACE("type " + N(type));
        const FamilyRow& row = RowOf(type);
        CCameraUnit unit;
        Make(unit, type);

        // The log is taken before the result is compared, so a wrong log is reported together with
        // the operation named by the trace.
        auto check = [&](const char* what, int result, const Call& want) {
            SCOPED_TRACE(what);
            EXPECT_EQ(Take(), want.log);
            EXPECT_EQ(result, want.result);
        };
        check("start", unit.StartCapture(), row.start);
        check("status", unit.GetFrameStatus(), row.status);
        check("image", unit.GetImage(m_buffer, 4, 5, 1), row.image);
        check("snapshot", unit.GetSnapshot(m_buffer, 4, 5, 1), row.snapshot);
        check("stop", unit.StopCapture(), row.stop);
        check("wait", unit.WaitTriggerFrame(), row.wait);
        check("rearm", unit.RearmTrigger(), row.rearm);
        // SetTimeout returns nothing, so only its log is compared.
        unit.SetTimeout(60000);
        EXPECT_EQ(Take(), row.timeout);
        EXPECT_DOUBLE_EQ(unit.GetFrameRate(), row.rate);
        // This drops whatever GetFrameRate logged (the USB 3 fake logs its call) before the
        // adapter is destroyed.
        Take();
        unit.DestroyAdapter();
    }
}

TEST_F(CameraCapture, UsbTwoNullBufferAndRawFlagPassThrough) {
    CCameraUnit unit;
    Make(unit, 67);
    // The snapshot's 12 comes from GetLastImage, which serves GetSnapshot for USB 2.0 codes. A
    // null buffer and the raw flag 0 reach the adapter unchanged.
    g_answers.usb2Image = 14;
    EXPECT_EQ(unit.GetImage(nullptr, 0, 0, 0), 14);
    EXPECT_EQ(unit.GetSnapshot(nullptr, 1, 2, 0), 12);
    EXPECT_EQ(Take(), (Log{"U2::GetImage null 0 0 0", "U2::GetLastImage null 1 2 0"}));
}

TEST_F(CameraCapture, T2WaitAnswersBecomeStatusAndTriggerAnswers) {
    struct Row { int wait, status, trigger; };
    // Answers the adapter never gives end the loops as errors.
    const Row rows[] = {{1, 1, 1}, {2, 2, 21}, {3, 3, 0}, {0, 1, 1}, {4, 1, 1}, {-1, 1, 1}};
    CCameraUnit unit;
    Make(unit, 25);
    for (const Row& r : rows) {
        SCOPED_TRACE("wait " + N(r.wait));
        g_answers.t2Wait = r.wait;
        EXPECT_EQ(unit.GetFrameStatus(), r.status);
        EXPECT_EQ(unit.WaitTriggerFrame(), r.trigger);
    }
}

TEST_F(CameraCapture, T2StartAndRearmReportWhetherTheThreadStarted) {
    struct Row { int answer, start, rearm; };
    // Start asks T2 for mode 0 and reports any non-zero answer as 1. Rearm restarts with mode 2
    // and reports 1 only when that answer is 0. For example, answer 7 gives start 1 and rearm 0.
    const Row rows[] = {{1, 1, 0}, {0, 0, 1}, {7, 1, 0}};
    CCameraUnit unit;
    Make(unit, 18);
    for (const Row& r : rows) {
        SCOPED_TRACE("answer " + N(r.answer));
        g_answers.t2Start = r.answer;
        EXPECT_EQ(unit.StartCapture(), r.start);
        EXPECT_EQ(unit.RearmTrigger(), r.rearm);
    }
    EXPECT_EQ(Take(), (Log{"T2::StartCapture 0", "T2::StartCapture 2", "T2::StartCapture 0",
                           "T2::StartCapture 2", "T2::StartCapture 0", "T2::StartCapture 2"}));
}

TEST_F(CameraCapture, DirectShowGraphAnswersBecomeZeroOnSuccess) {
    CCameraUnit unit;
    Make(unit, 1);
    // A graph answer of 0 comes back as 1, and an answer of 1 comes back as 0.
    g_answers.buildGraph = 0;
    g_answers.destroyGraph = 0;
    EXPECT_EQ(unit.StartCapture(), 1);
    EXPECT_EQ(unit.StopCapture(), 1);
    g_answers.buildGraph = 1;
    g_answers.destroyGraph = 1;
    EXPECT_EQ(unit.StartCapture(), 0);
    EXPECT_EQ(unit.StopCapture(), 0);
}

// A DirectShow camera's rate is that of the format it was set to deliver (frame time in 100 ns).
TEST_F(CameraCapture, DirectShowRateIsTheFormatsFrameRate) {
    CCameraUnit unit;
    Make(unit, 1);
    ASSERT_NE(unit.m_pCapture, nullptr);
    // A frame time of 400000 × 100 ns is 40 ms, so the rate is 1e7 / 400000 = 25.0 frames/s.
    unit.m_pCapture->SetFormat(0, 0, GUID_NULL, 400000);
    EXPECT_DOUBLE_EQ(unit.GetFrameRate(), 25.0);
    unit.m_pCapture->SetFormat(0, 0, GUID_NULL, 0);  // no frame time given: the last one stays
    EXPECT_DOUBLE_EQ(unit.GetFrameRate(), 25.0);
    unit.DestroyAdapter();
    // Without an adapter the rate falls back to 0.
    EXPECT_DOUBLE_EQ(unit.GetFrameRate(), 0.0);
}

// A T2 code whose adapter is missing is no T2 camera: nothing is called.
TEST_F(CameraCapture, T2CodeWithoutAdapterAnswersAsNoStream) {
    CCameraUnit unit;
    // The code is set directly with no adapter made. Every operation then answers as a code with
    // no family would, trigger mode answers 0, and nothing is logged.
    unit.m_Type = 30;
    EXPECT_EQ(unit.StartCapture(), 1);
    EXPECT_EQ(unit.StopCapture(), 1);
    EXPECT_EQ(unit.GetFrameStatus(), 1);
    EXPECT_EQ(unit.GetImage(m_buffer, 0, 0, 1), 1);
    EXPECT_EQ(unit.WaitTriggerFrame(), 1);
    EXPECT_EQ(unit.RearmTrigger(), 1);
    EXPECT_EQ(unit.SetTriggerMode(1, nullptr), 0);
    unit.SetTimeout(100);
    unit.ResyncSensor();
    EXPECT_DOUBLE_EQ(unit.GetFrameRate(), 0.0);
    EXPECT_TRUE(Take().empty());
    unit.m_Type = 0;
}

// The trigger switch of every code, written out as lists of codes.
TEST_F(CameraCapture, TriggerModeOfEveryCode) {
    // optionZero and onOnly codes both pass option 0, and optionOne codes pass 1. All three pass
    // the on/off flag unchanged and return the adapter's 7.
    const std::set<int> optionZero = {44, 45, 47, 48, 49, 51, 52, 53, 54, 55, 69};
    const std::set<int> optionOne = {50, 62, 63, 72, 95};
    const std::set<int> onOnly = {46, 56, 57, 58, 59, 60, 61, 64, 65, 66, 67, 68, 70, 73, 75, 76, 78, 79,
                                  80, 81, 83, 84, 86, 87, 88, 89, 90, 91, 92, 93, 94, 96, 98};
    const std::set<int> answerOne = {74, 77, 85};
    void* context = m_buffer;
    for (int type = -1; type <= 114; ++type) {
        SCOPED_TRACE("type " + N(type));
        CCameraUnit unit;
        Make(unit, type);
        for (int on : {1, 0}) {
            const int result = unit.SetTriggerMode(on, context);
            const Log log = Take();
            // USB 3 passes only the on/off flag. T2 also receives the context, logged as ptr.
            if (type >= 2 && type <= 17) {
                EXPECT_EQ(log, Log{"U3::SetTriggerMode " + N(on)});
                EXPECT_EQ(result, 35);
            } else if (type >= 18 && type <= 43) {
                EXPECT_EQ(log, Log{"T2::SetTriggerMode " + N(on) + " ptr"});
                EXPECT_EQ(result, 5);
            } else if (optionZero.count(type) || onOnly.count(type)) {
                EXPECT_EQ(log, Log{"U2::SetTriggerMode " + N(on) + " 0"});
                EXPECT_EQ(result, 7);
            } else if (optionOne.count(type)) {
                EXPECT_EQ(log, Log{"U2::SetTriggerMode " + N(on) + " 1"});
                EXPECT_EQ(result, 7);
            } else {
                EXPECT_TRUE(log.empty());
                // Every other code calls nothing, including -1, 0, 1, the USB 2.0 codes in no list
                // and 100..114. Of these, 74, 77 and 85 answer 1 and the rest answer 0.
                EXPECT_EQ(result, answerOne.count(type) ? 1 : 0);
            }
        }
        unit.DestroyAdapter();
    }
}

TEST_F(CameraCapture, ResyncOnlyForItsTwoCodes) {
    for (int type = 1; type <= 102; ++type) {
        SCOPED_TRACE("type " + N(type));
        CCameraUnit unit;
        Make(unit, type);
        unit.ResyncSensor();
        // Only code 18 resyncs through T2 and only 54 through USB 2.0. Every other code from 1 to
        // 102 logs nothing.
        const Log want = type == 18 ? Log{"T2::ResyncSensor"} : type == 54 ? Log{"U2::ResyncSensor"} : Log{};
        EXPECT_EQ(Take(), want);
        unit.DestroyAdapter();
    }
}

// The no-camera adapter itself: a copy into a null buffer answers 14 and a start command fails.
TEST(CameraCaptureDummy, RealNoCameraAdapterRefusesFrames) {
    CCameraUnit unit;
    // This plain TEST installs no fakes, so the record builds its real adapter for the dummy code.
    // Apart from the null copy answering 14, failures only need to be non-zero. The status must
    // never be 3, the value on which the settings test fetches a frame.
    ASSERT_EQ(unit.CreateCamera(kCameraTypeDummy), 1);
    unsigned char buffer[16] = {};
    EXPECT_EQ(unit.GetImage(nullptr, 0, 0, 1), 14);
    EXPECT_NE(unit.GetImage(buffer, 0, 0, 1), 0);
    EXPECT_NE(unit.GetSnapshot(buffer, 0, 0, 1), 0);
    EXPECT_NE(unit.RearmTrigger(), 0);
    EXPECT_NE(unit.GetFrameStatus(), 3);
}

}  // namespace
