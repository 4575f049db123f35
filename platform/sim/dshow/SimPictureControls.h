// The picture controls of the simulated capture source as a camera driver offers them: gain
// (IAMVideoProcAmp, linear, 64 = x1) and exposure (IAMCameraControl, log2 seconds, each step
// twice the light). The chart's brightness follows their product relative to the defaults.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <atomic>

namespace dv::sim {

struct SimControlRange {
    long property;
    long min, max, step, def;
};

constexpr SimControlRange kSimGainRange = {VideoProcAmp_Gain, 16, 255, 1, 64};
constexpr SimControlRange kSimExposureRange = {CameraControl_Exposure, -13, -1, 1, -5};

class SimPictureControls {
public:
    // The range of a property of one interface's table, else null.
    static const SimControlRange* ProcAmpRange(long property);
    static const SimControlRange* CameraRange(long property);

    HRESULT Get(const SimControlRange* range, long* value, long* flags) const;
    HRESULT Set(const SimControlRange* range, long value);
    static HRESULT GetRange(const SimControlRange* range, long* min, long* max, long* step, long* def, long* flags);
    // The chart's brightness in 1/256 (256 at the defaults).
    int Brightness() const;

private:
    std::atomic<long> m_gain{kSimGainRange.def};
    std::atomic<long> m_exposure{kSimExposureRange.def};
};

// One of the two control interfaces as a part of the filter: the interfaces share their method
// names, so each lives in an object of its own whose IUnknown is the filter's.
template <class Interface, const SimControlRange* (*Find)(long)>
class SimControlPart final : public Interface {
public:
    SimControlPart(IUnknown* outer, SimPictureControls* controls) : m_outer(outer), m_controls(controls) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return m_outer->QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }
    STDMETHODIMP GetRange(long property, long* min, long* max, long* step, long* def, long* flags) override {
        return SimPictureControls::GetRange(Find(property), min, max, step, def, flags);
    }
    STDMETHODIMP Set(long property, long value, long) override { return m_controls->Set(Find(property), value); }
    STDMETHODIMP Get(long property, long* value, long* flags) override {
        return m_controls->Get(Find(property), value, flags);
    }

private:
    IUnknown* m_outer;  // not held: the outer object owns the part
    SimPictureControls* m_controls;
};

using SimProcAmpPart = SimControlPart<IAMVideoProcAmp, &SimPictureControls::ProcAmpRange>;
using SimCameraControlPart = SimControlPart<IAMCameraControl, &SimPictureControls::CameraRange>;

}  // namespace dv::sim
