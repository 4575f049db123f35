// Capture, frames and trigger of the camera record: every call goes to the adapter of the record's
// family and passes that family's result convention on. The record keeps no stream state.
#include "camera/CameraUnit.h"
#include "PhaseMarks.h"

#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

namespace {

constexpr int kNoStream = 1;             // status, copy, start and stop of codes without a stream
constexpr int kT2Continuous = 0;         // T2 capture modes
constexpr int kT2Counted = 2;
constexpr int kFrameWaitMs = 3000;       // T2 status wait of the capture loop
constexpr int kTriggerWaitMs = 60000;    // T2 wait of the trigger loop
constexpr int kT2Error = 1;              // T2 wait answers
constexpr int kT2TimedOut = 2;
constexpr int kT2NewFrame = 3;
constexpr int kTriggerReady = 0;         // trigger wait answers of the record
constexpr int kTriggerNotYet = 21;
constexpr int kTriggerError = 1;
constexpr int kResyncT2Type = 18;
constexpr int kResyncUsb2Type = 54;

// How the record switches the trigger of a USB 2.0 code. The models whose routine takes one
// argument ignore the option, so they get 0.
enum class TriggerCall {
    WithOptionZero,  // the model's switch with (on, 0)
    WithOptionOne,   // the model's switch with (on, 1)
    OnOnly,          // the model's switch with on alone
    AnswerOne,       // no switch; the camera runs triggered anyway
    AnswerZero,      // no switch; the camera has no trigger
};

struct TriggerRow {
    int first, last;
    TriggerCall call;
};

// Codes 44..99, in code order.
constexpr TriggerRow kUsb2Trigger[] = {
    {44, 45, TriggerCall::WithOptionZero}, {46, 46, TriggerCall::OnOnly},
    {47, 49, TriggerCall::WithOptionZero}, {50, 50, TriggerCall::WithOptionOne},
    {51, 55, TriggerCall::WithOptionZero}, {56, 61, TriggerCall::OnOnly},
    {62, 63, TriggerCall::WithOptionOne},  {64, 68, TriggerCall::OnOnly},
    {69, 69, TriggerCall::WithOptionZero}, {70, 70, TriggerCall::OnOnly},
    {71, 71, TriggerCall::AnswerZero},     {72, 72, TriggerCall::WithOptionOne},
    {73, 73, TriggerCall::OnOnly},         {74, 74, TriggerCall::AnswerOne},
    {75, 76, TriggerCall::OnOnly},         {77, 77, TriggerCall::AnswerOne},
    {78, 81, TriggerCall::OnOnly},         {82, 82, TriggerCall::AnswerZero},
    {83, 84, TriggerCall::OnOnly},         {85, 85, TriggerCall::AnswerOne},
    {86, 94, TriggerCall::OnOnly},         {95, 95, TriggerCall::WithOptionOne},
    {96, 96, TriggerCall::OnOnly},         {97, 97, TriggerCall::AnswerZero},
    {98, 98, TriggerCall::OnOnly},         {99, 99, TriggerCall::AnswerZero},
};

constexpr bool TriggerRowsCover(int first, int last) {
    int next = first;
    for (const TriggerRow& row : kUsb2Trigger) {
        if (row.first != next || row.last < row.first) return false;
        next = row.last + 1;
    }
    return next == last + 1;
}
static_assert(TriggerRowsCover(44, 99), "one row per code 44..99, in order");

TriggerCall TriggerCallOf(int type) {
    for (const TriggerRow& row : kUsb2Trigger)
        if (type >= row.first && type <= row.last) return row.call;
    return TriggerCall::AnswerZero;  // 1, 100..113 and every other code
}

}  // namespace

int CCameraUnit::StartCapture() {
    if (IsT2Present()) return m_pT2Camera->StartCapture(kT2Continuous) ? 1 : 0;
    if (m_Type == kCameraTypeDirectShow && m_pCapture) return m_pCapture->BuildGraph() ? 0 : 1;
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->StartCapture();
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->StartCapture();
    return kNoStream;
}

int CCameraUnit::StopCapture() {
    if (IsT2Present()) {
        m_pT2Camera->StopCapture(0);
        return 1;
    }
    if (m_Type == kCameraTypeDirectShow && m_pCapture) return m_pCapture->DestroyGraph() ? 0 : 1;
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->StopCapture();
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->StopCapture();
    return kNoStream;
}

int CCameraUnit::GetFrameStatus() {
    if (IsT2Present()) {
        const int status = m_pT2Camera->WaitFrame(kFrameWaitMs);
        // Anything the adapter should never answer ends the capture loop rather than spinning it.
        return status == kT2TimedOut || status == kT2NewFrame ? status : kT2Error;
    }
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->GetFrameStatus();
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->GetFrameStatus();
    return kNoStream;
}

// Every streaming family signals its frames, so the window's capture thread waits rather than polls.
bool CCameraUnit::WaitFrameSignal(DWORD boundMs) {
    if (IsT2Present()) return m_pT2Camera->WaitFrameSignal(boundMs);
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->WaitFrameSignal(boundMs);
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->WaitFrameSignal(boundMs);
    return false;
}

void CCameraUnit::ReleaseFrameWait() {
    if (IsT2Present()) m_pT2Camera->ReleaseFrameWait();
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) m_pUsb3Camera->ReleaseFrameWait();
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) m_pUsb2Camera->ReleaseFrameWait();
}

int CCameraUnit::GetImage(void* buffer, int arg1, int arg2, int raw) {
    const int status = FetchImage(buffer, arg1, arg2, raw);
    if (status == 0) dv::PhaseMarkOnce(m_bFirstFrameMarked, "first frame captured");
    return status;
}

int CCameraUnit::FetchImage(void* buffer, int arg1, int arg2, int raw) {
    if (IsT2Present()) return m_pT2Camera->FetchFrame(buffer, arg1, arg2, raw, 0);
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->GetImage(buffer, arg1, arg2, raw);
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->GetImage(buffer, arg1, arg2, raw);
    return kNoStream;
}

int CCameraUnit::GetSnapshot(void* buffer, int arg1, int arg2, int raw) {
    if (IsT2Present()) return m_pT2Camera->FetchFrame(buffer, arg1, arg2, raw, 0);
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->GetSnapshot(buffer, arg1, arg2, raw);
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->GetLastImage(buffer, arg1, arg2, raw);
    return kNoStream;
}

int CCameraUnit::SetTriggerMode(int on, void* context) {
    // Every T2 code goes to its adapter, whatever the T2 test says; without one there is no trigger.
    if (IsT2TypeCode(m_Type)) return m_pT2Camera ? m_pT2Camera->SetTriggerMode(on, context) : 0;
    if (IsDiskUsb3TypeCode(m_Type)) return m_pUsb3Camera ? m_pUsb3Camera->SetTriggerMode(on) : 0;

    const TriggerCall call = TriggerCallOf(m_Type);
    if (call == TriggerCall::AnswerOne) return 1;
    if (call == TriggerCall::AnswerZero || !m_pUsb2Camera) return 0;
    return m_pUsb2Camera->SetTriggerMode(on, call == TriggerCall::WithOptionOne ? 1 : 0);
}

int CCameraUnit::WaitTriggerFrame() {
    if (IsT2Present()) {
        switch (m_pT2Camera->WaitFrame(kTriggerWaitMs)) {
        case kT2NewFrame: return kTriggerReady;
        case kT2TimedOut: return kTriggerNotYet;
        default: return kTriggerError;
        }
    }
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->WaitTriggerFrame();
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->GetCaptureResult();
    return kTriggerError;
}

int CCameraUnit::RearmTrigger() {
    if (IsT2Present()) return m_pT2Camera->StartCapture(kT2Counted) ? 0 : 1;
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->RearmTrigger();
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) {
        // These two sensors take a start command before every single frame.
        if (m_Type == 48 || m_Type == 49) m_pUsb2Camera->SendStartCommand();
        return m_pUsb2Camera->ReadFrameSync();
    }
    return 1;
}

void CCameraUnit::SetTimeout(int timeout) {
    if (IsT2TypeCode(m_Type)) {
        if (m_pT2Camera) m_pT2Camera->SetTimeout(timeout);
    } else if (IsDiskUsb3TypeCode(m_Type)) {
        if (m_pUsb3Camera) m_pUsb3Camera->SetTimeout(timeout);
    } else if (IsUsb2TypeCode(m_Type)) {
        if (m_pUsb2Camera) m_pUsb2Camera->SetTimeout(timeout);
    }
}

void CCameraUnit::ResyncSensor() {
    if (m_Type == kResyncT2Type && m_pT2Camera) m_pT2Camera->ResyncSensor();
    if (m_Type == kResyncUsb2Type && m_pUsb2Camera) m_pUsb2Camera->ResyncSensor();
}

double CCameraUnit::GetFrameRate() {
    if (IsT2Present()) return m_pT2Camera->m_fFrameRate.load();
    if (IsDiskUsb3TypeCode(m_Type) && m_pUsb3Camera) return m_pUsb3Camera->GetFrameRate();
    if (IsUsb2TypeCode(m_Type) && m_pUsb2Camera) return m_pUsb2Camera->m_fFrameRate.load();
    // A DirectShow device counts no frames for us: the rate of the format it delivers.
    if (m_Type == kCameraTypeDirectShow && m_pCapture && m_pCapture->GetFrameTime() > 0)
        return 1e7 / static_cast<double>(m_pCapture->GetFrameTime());
    return 0.0;
}
