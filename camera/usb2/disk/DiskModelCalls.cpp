/*
 * Builds the table of plain function pointers through which the camera record reaches the gain,
 * exposure, colour-gain and register methods of disk-class types 2..17. Each pointer is a template
 * instance that downcasts the generic camera to its model class and forwards the call. Each row
 * starts from gain and exposure and gains colour and register entries by nesting the With helpers.
 * FindDiskModelCalls turns a type code into a row index by subtracting the first type.
 */
#include "camera/usb2/disk/DiskModelCalls.h"

#include "camera/usb2/disk/DiskCcdModels.h"
#include "camera/usb2/disk/DiskCmosModels.h"
#include "camera/usb2/disk/DualTapModels.h"
#include "camera/usb2/disk/Model02Sdk.h"

namespace {

// Each entry reaches the model class through a checked cast: an object of another class (a
// test's stand-in) answers 0 without a call.
template <class M>
M* As(CTavrelUSB3Lib& camera) {
    // A pointer dynamic_cast yields null rather than throwing when the object is not an M, which
    // is what lets every forwarder below answer 0.
    return dynamic_cast<M*>(&camera);
}

// Each forwarder has exactly the signature of its DiskModelCalls member, so its address can sit in
// a row; its 0 on a failed cast matches what CallDiskModel returns for a missing entry.
template <class M>
int SetGain(CTavrelUSB3Lib& c, int v) {
    M* m = As<M>(c);
    return m ? m->SetGain(v) : 0;
}
template <class M>
int GetGain(CTavrelUSB3Lib& c) {
    M* m = As<M>(c);
    return m ? m->GetGain() : 0;
}
template <class M>
int SetExposure(CTavrelUSB3Lib& c, int v) {
    M* m = As<M>(c);
    return m ? m->SetExposure(v) : 0;
}
template <class M>
int GetExposure(CTavrelUSB3Lib& c, int* out) {
    M* m = As<M>(c);
    return m ? m->GetExposure(out) : 0;
}
template <class M>
int SetColorGain(CTavrelUSB3Lib& c, int r, int v) {
    M* m = As<M>(c);
    return m ? m->SetColorGain(r, v) : 0;
}
template <class M>
int ReadColorGain(CTavrelUSB3Lib& c, int r, int* out) {
    M* m = As<M>(c);
    return m ? m->ReadColorGain(r, out) : 0;
}
template <class M>
int ReadRegister(CTavrelUSB3Lib& c, int a, int* out) {
    M* m = As<M>(c);
    return m ? m->ReadRegister(a, out) : 0;
}
template <class M>
int WriteRegister(CTavrelUSB3Lib& c, int a, int v) {
    M* m = As<M>(c);
    return m ? m->WriteRegister(a, v) : 0;
}

// Gain and exposure of a model; colour gains and register access added per row.
template <class M>
constexpr DiskModelCalls Values() {
    // Colour gains and register read and write start null, so CallDiskModel answers 0 for them
    // until a With helper fills them in.
    return {SetGain<M>, GetGain<M>, SetExposure<M>, GetExposure<M>, nullptr, nullptr, nullptr, nullptr};
}
template <class M>
constexpr DiskModelCalls WithColour(DiskModelCalls calls) {
    // Each helper takes the row by value and returns a changed copy, so they nest inside the
    // constexpr initialiser; type 5's WithWrite(WithRead(WithColour(Values))) ends with all eight
    // entries set, type 4 with six.
    calls.setColorGain = SetColorGain<M>;
    calls.readColorGain = ReadColorGain<M>;
    return calls;
}
template <class M>
constexpr DiskModelCalls WithRead(DiskModelCalls calls) {
    calls.readRegister = ReadRegister<M>;
    return calls;
}
template <class M>
constexpr DiskModelCalls WithWrite(DiskModelCalls calls) {
    calls.writeRegister = WriteRegister<M>;
    return calls;
}

using Cmos = CDiskCmosModelSdk;
using Ccd = CDiskCcdModelSdk;
using OnePiece = CDualTapOnePieceSdk;

// One row per type code 2..17, in code order.
constexpr DiskModelCalls kCalls[] = {
    Values<CModel02Sdk>(),                                                  // 2
    WithRead<Cmos>(WithColour<Cmos>(Values<Cmos>())),                       // 3
    WithColour<Cmos>(Values<Cmos>()),                                       // 4
    WithWrite<Cmos>(WithRead<Cmos>(WithColour<Cmos>(Values<Cmos>()))),      // 5
    WithWrite<Cmos>(WithRead<Cmos>(WithColour<Cmos>(Values<Cmos>()))),      // 6
    WithWrite<Ccd>(Values<Ccd>()),                                          // 7
    Values<Ccd>(),                                                          // 8
    Values<Ccd>(),                                                          // 9
    WithWrite<Ccd>(Values<Ccd>()),                                          // 10
    WithWrite<Ccd>(Values<Ccd>()),                                          // 11
    WithWrite<OnePiece>(Values<OnePiece>()),                                // 12
    WithWrite<OnePiece>(Values<OnePiece>()),                                // 13
    WithWrite<OnePiece>(Values<OnePiece>()),                                // 14
    WithWrite<OnePiece>(Values<OnePiece>()),                                // 15
    WithWrite<OnePiece>(Values<OnePiece>()),                                // 16
    WithWrite<CModel17Sdk>(Values<CModel17Sdk>()),                          // 17
};
constexpr int kFirstType = 2;
// A row added or dropped would shift every later type onto a neighbour's calls; the count check
// stops that at compile time.
static_assert(sizeof(kCalls) / sizeof(kCalls[0]) == 16, "one row per type code 2..17");

}  // namespace

const DiskModelCalls* FindDiskModelCalls(int type) {
    // Type 2 maps to index 0 and type 17 to index 15; 18 is the first rejected code, since 2 + 16
    // = 18.
    if (type < kFirstType || type >= kFirstType + static_cast<int>(sizeof(kCalls) / sizeof(kCalls[0])))
        return nullptr;
    return &kCalls[type - kFirstType];
}
