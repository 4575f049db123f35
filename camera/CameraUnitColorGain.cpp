// Colour gains of CCameraUnit: the four Bayer-site gains G1, R, B, G2. A T2 camera with its adapter
// has one slot per colour; the USB 2.0 and disk-class models address the colour by its sensor
// register, which the model routine takes as its first argument.
#include <climits>
#include <cstdint>

#include "camera/CameraAdapterFactory.h"
#include "camera/CameraCodeSet.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/disk/DiskModelCalls.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

namespace {

// Sites index RegisterRow::reg directly and choose the T2 slot, so only 0 to 3 are meaningful; the
// wrappers at the end of the file pass nothing else.
enum Site { kG1 = 0, kR = 1, kB = 2, kG2 = 3 };  // the order of m_ColorGain
// Indexes RangeRow::limit, whose three columns follow this order.
enum Limit { kMax = 0, kMin = 1, kDefault = 2 };

// The colour registers of each register family, in site order G1, R, B, G2.
struct RegisterRow {
    CameraCodeSet codes;
    int reg[4];
};
// A code in none of these families gets register 0 from ColorGainRegister. Example: code 4 with
// site kR matches the second row and answers 0x305A.
constexpr RegisterRow kColorRegisters[] = {
    {{3, 45, 50, 51, {67, 70}, 76, 77, {91, 94}}, {0x2B, 0x2D, 0x2C, 0x2E}},
    {{{4, 6}, {52, 55}, 71, 72, 95}, {0x3056, 0x305A, 0x3058, 0x305C}},
    // One green register, addressed by both green sites.
    {{75}, {0x3402, 0x3400, 0x3404, 0x3402}},
};

// Codes whose model routine sets a colour gain, and the part of the value it takes.
struct SetterRow {
    CameraCodeSet codes;
    // ANDed onto the value before the call. For codes 94 and 95 a value of 300 (0x12C) reaches the
    // model as 0x2C, which is 44.
    uint32_t mask;
};
constexpr SetterRow kSetters[] = {
    {{{3, 6}, 45, {50, 55}, {67, 72}, 75, 76, {91, 93}}, 0xFFFFFFFFu},
    {{94, 95}, 0xFF},
};

// Codes whose model routine reads a colour gain back.
constexpr CameraCodeSet kReaders{{3, 6}, 45, {50, 55}, {67, 72}, 75, 76, {91, 95}};

// Range and default; kFromModel: the model's routine with the colour's register answers.
constexpr int kFromModel = INT_MIN;
struct RangeRow {
    CameraCodeSet codes;
    // Indexed by Limit. A kFromModel entry sends only that one limit to the model while the other
    // columns stay constant: code 68 takes its minimum from the model, but its default is 14.
    int limit[3];  // maximum, minimum, default
};
// A code with no row, such as 44, 46 or 48, answers 0 for every limit without making a call.
constexpr RangeRow kRanges[] = {
    // codes         maximum     minimum     default
    {{3},           {63,         0,          16}},
    {{4},           {127,        0,          32}},
    {{5},           {127,        0,          100}},
    {{6},           {125,        1,          100}},
    {{45},          {63,         0,          14}},
    {{47},          {15,         0,          11}},
    {{50, 51},      {63,         kFromModel, kFromModel}},
    {{{52, 55}},    {127,        kFromModel, kFromModel}},
    {{67},          {63,         0,          14}},
    {{68},          {63,         kFromModel, 14}},
    {{69, 70},      {63,         kFromModel, kFromModel}},
    {{71, 72},      {127,        kFromModel, kFromModel}},
    {{74},          {255,        0,          255}},
    {{75, 76},      {kFromModel, kFromModel, kFromModel}},
    {{{91, 94}},    {63,         0,          14}},
    {{95},          {127,        0,          14}},
};

}  // namespace

// site indexes reg[4] directly.
int CCameraUnit::ColorGainRegister(int site) const {
    const RegisterRow* row = FindCodeRow(kColorRegisters, m_Type);
    return row ? row->reg[site] : 0;
}

// A T2 camera with its adapter ignores the register tables, and there any site past kB goes to G2.
// Every other code needs a kSetters row, or it answers 0 without any call. With a row, the model
// gets the colour's register and the masked value.
int CCameraUnit::SetColorGainAt(int site, int value) {
    if (IsT2Present()) {
        switch (site) {
        case kG1: return m_pT2Camera->SetColorGainG1(value);
        case kR: return m_pT2Camera->SetColorGainR(value);
        case kB: return m_pT2Camera->SetColorGainB(value);
        default: return m_pT2Camera->SetColorGainG2(value);
        }
    }
    const SetterRow* row = FindCodeRow(kSetters, m_Type);
    if (!row) return 0;
    const int reg = ColorGainRegister(site);
    // Going through uint32_t keeps the bits of a negative value: -1 with mask 0xFF becomes 255,
    // and with mask 0xFFFFFFFF it passes unchanged.
    const int masked = static_cast<int>(static_cast<uint32_t>(value) & row->mask);
    if (IsDiskUsb3TypeCode(m_Type))
        return CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::setColorGain, m_pUsb3Camera, reg,
                             masked);
    // A USB 2.0 code without its adapter answers 0.
    return m_pUsb2Camera ? m_pUsb2Camera->SetColorGain(reg, masked) : 0;
}

// Returns 0 for a code outside kReaders, for a missing adapter and for a failed read alike, so a
// caller also sees 0 when nothing was read.
int CCameraUnit::ReadColorGainAt(int site) {
    if (IsT2Present()) {
        switch (site) {
        case kG1: return m_pT2Camera->GetColorGainG1();
        case kR: return m_pT2Camera->GetColorGainR();
        case kB: return m_pT2Camera->GetColorGainB();
        default: return m_pT2Camera->GetColorGainG2();
        }
    }
    if (!kReaders.Has(m_Type)) return 0;
    const int reg = ColorGainRegister(site);
    int value = 0;
    int ok = 0;
    // The value arrives only through the pointer; the model's return value says whether the read
    // worked.
    if (IsDiskUsb3TypeCode(m_Type)) {
        ok = CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::readColorGain, m_pUsb3Camera, reg,
                           &value);
    } else if (m_pUsb2Camera) {
        ok = m_pUsb2Camera->ReadColorGain(reg, &value);
    }
    return ok ? value : 0;
}

// The T2 adapter has one maximum, minimum and default for all colours, so site matters only on the
// table path. There a kFromModel entry asks the USB 2.0 model, passing that site's register.
int CCameraUnit::ColorGainLimitAt(int site, int which) {
    if (IsT2Present()) {
        switch (which) {
        case kMax: return m_pT2Camera->GetColorGainMax();
        case kMin: return m_pT2Camera->GetColorGainMin();
        default: return m_pT2Camera->GetColorGainDefault();
        }
    }
    const RangeRow* row = FindCodeRow(kRanges, m_Type);
    if (!row) return 0;
    // Example: code 68, site kR and kMin find kFromModel, so the model's GetColorGainMin is asked
    // with 0x2D from the first register row. kMax on the same code answers 63 with no call.
    if (row->limit[which] != kFromModel) return row->limit[which];
    if (!m_pUsb2Camera) return 0;
    const int reg = ColorGainRegister(site);
    int value = 0;
    int ok = 0;
    switch (which) {
    case kMax: ok = m_pUsb2Camera->GetColorGainMax(reg, &value); break;
    case kMin: ok = m_pUsb2Camera->GetColorGainMin(reg, &value); break;
    default: ok = m_pUsb2Camera->GetDefaultColorGain(reg, &value); break;
    }
    return ok ? value : 0;
}

// Each wrapper fixes the site; the limit getters below also fix kMax, kMin or kDefault.
int CCameraUnit::SetColorGainG1(int value) { return SetColorGainAt(kG1, value); }
int CCameraUnit::SetColorGainR(int value) { return SetColorGainAt(kR, value); }
int CCameraUnit::SetColorGainB(int value) { return SetColorGainAt(kB, value); }
int CCameraUnit::SetColorGainG2(int value) { return SetColorGainAt(kG2, value); }
int CCameraUnit::ReadColorGainG1() { return ReadColorGainAt(kG1); }
int CCameraUnit::ReadColorGainR() { return ReadColorGainAt(kR); }
int CCameraUnit::ReadColorGainB() { return ReadColorGainAt(kB); }
int CCameraUnit::ReadColorGainG2() { return ReadColorGainAt(kG2); }
int CCameraUnit::GetColorGainMaxG1() { return ColorGainLimitAt(kG1, kMax); }
int CCameraUnit::GetColorGainMaxR() { return ColorGainLimitAt(kR, kMax); }
int CCameraUnit::GetColorGainMaxB() { return ColorGainLimitAt(kB, kMax); }
int CCameraUnit::GetColorGainMaxG2() { return ColorGainLimitAt(kG2, kMax); }
int CCameraUnit::GetColorGainMinG1() { return ColorGainLimitAt(kG1, kMin); }
int CCameraUnit::GetColorGainMinR() { return ColorGainLimitAt(kR, kMin); }
int CCameraUnit::GetColorGainMinB() { return ColorGainLimitAt(kB, kMin); }
int CCameraUnit::GetColorGainMinG2() { return ColorGainLimitAt(kG2, kMin); }
int CCameraUnit::GetDefaultColorGainG1() { return ColorGainLimitAt(kG1, kDefault); }
int CCameraUnit::GetDefaultColorGainR() { return ColorGainLimitAt(kR, kDefault); }
int CCameraUnit::GetDefaultColorGainB() { return ColorGainLimitAt(kB, kDefault); }
int CCameraUnit::GetDefaultColorGainG2() { return ColorGainLimitAt(kG2, kDefault); }
