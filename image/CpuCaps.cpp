/*
 * Reads the processor's CPUID answers into a CCpuInfo and turns bits of leaves 1, 7 and 0x80000001
 * into the fixed capability word, which GetSimdFlags stores in a CpuCapsRecord and
 * ProcessorSimdFlags keeps. AVX2 and AVX-512 are separate checks that combine CPUID bits with
 * XCR0, read through XGETBV only after OSXSAVE is reported. The readers take a CpuidFn and an
 * XGETBV function, so tests can supply their own answers. The Processor* functions use the
 * hardware and keep their result in a function-local static.
 */
#include "image/CpuCaps.h"

#include <cpuid.h>

#include <cstring>

CpuidRegs HardwareCpuid(uint32_t leaf, uint32_t subLeaf, void*) {
    CpuidRegs r{};
    __cpuid_count(leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

CCpuInfo::CCpuInfo() { Read(HardwareCpuid, nullptr); }

CCpuInfo::CCpuInfo(CpuidFn cpuid, void* context) { Read(cpuid, context); }

void CCpuInfo::Read(CpuidFn cpuid, void* context) {
    // Leaf 0 gives the highest standard leaf in EAX and the vendor text in EBX, EDX and ECX,
    // copied in that order to form its 12 characters.
    const CpuidRegs leaf0 = cpuid(0, 0, context);
    m_nHighestLeaf = static_cast<int32_t>(leaf0.eax);
    char vendor[12];
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    m_strVendor.assign(vendor, 12);

    const uint32_t highest = leaf0.eax;
    for (uint32_t i = 0; i <= highest && i < kMaxLeaves; ++i) m_standardLeaves.push_back(cpuid(i, 0, context));

    m_bIntel = m_strVendor == "GenuineIntel";
    // A vendor is at most one of Intel and AMD, and only the AMD flag gates a bit (3DNow!) in
    // SimdWord.
    m_bAmd = !m_bIntel && m_strVendor == "AuthenticAMD";

    // Leaves above the reported highest are not queried, so their words stay 0 and every bit read
    // from them counts as absent.
    if (highest >= 1) {
        const CpuidRegs l1 = cpuid(1, 0, context);
        m_dwLeaf1Ecx = l1.ecx;
        m_dwLeaf1Edx = l1.edx;
    }
    if (highest >= 7) {
        const CpuidRegs l7 = cpuid(7, 0, context);
        m_dwLeaf7Ebx = l7.ebx;
        m_dwLeaf7Ecx = l7.ecx;
    }

    // The extended range is compared unsigned: its leaves lie above 0x80000000.
    const uint32_t extHighest = cpuid(0x80000000u, 0, context).eax;
    m_nHighestExtLeaf = static_cast<int32_t>(extHighest);
    if (extHighest >= 0x80000000u) {
        for (uint32_t i = 0x80000000u; i <= extHighest && i - 0x80000000u < kMaxLeaves; ++i)
            m_extendedLeaves.push_back(cpuid(i, 0, context));
    }
    if (extHighest > 0x80000000u) {
        const CpuidRegs e1 = cpuid(0x80000001u, 0, context);
        m_dwExtLeaf1Ecx = e1.ecx;
        m_dwExtLeaf1Edx = e1.edx;
    }
    // The brand leaves 0x80000002..4 each add 16 bytes in EAX, EBX, ECX, EDX order; the 49th byte
    // stays zero, so the text ends even when all 48 bytes are used.
    if (extHighest > 0x80000003u) {
        char brand[49] = {};
        for (uint32_t k = 0; k < 3; ++k) {
            const CpuidRegs b = cpuid(0x80000002u + k, 0, context);
            std::memcpy(brand + 16 * k, &b, 16);
        }
        m_strBrand = brand;  // up to the first zero byte
    }
}

uint32_t CCpuInfo::SimdWord() const {
    struct Bit {
        uint32_t flag;
        bool amdOnly;
        const uint32_t CCpuInfo::*reg;
        int bit;
    };
    // In the order tested: MMX, 3DNow! (AMD only), SSE, SSE2, SSE3, SSE4.2.
    static constexpr Bit kBits[] = {
        {SIMD_MMX, false, &CCpuInfo::m_dwLeaf1Edx, 23},
        {SIMD_3DNOW, true, &CCpuInfo::m_dwExtLeaf1Edx, 31},
        {SIMD_SSE, false, &CCpuInfo::m_dwLeaf1Edx, 25},
        {SIMD_SSE2, false, &CCpuInfo::m_dwLeaf1Edx, 26},
        {SIMD_SSE3, false, &CCpuInfo::m_dwLeaf1Ecx, 0},
        {SIMD_SSE42, false, &CCpuInfo::m_dwLeaf1Ecx, 20},
    };
    uint32_t word = 0;
    for (const Bit& b : kBits) {
        if (b.amdOnly && !m_bAmd) continue;
        // Reads the member the entry points to and tests its bit: leaf-1 EDX with bit 26 set adds
        // SIMD_SSE2 (0x4).
        if ((this->*b.reg >> b.bit) & 1u) word |= b.flag;
    }
    return word;
}

uint32_t GetSimdFlags(CpuCapsRecord* record, CpuidFn cpuid, void* context) {
    const uint32_t word = CCpuInfo(cpuid, context).SimdWord();
    // Both words get the same value, so every capability read starts out in use, which Has needs.
    if (record) {
        record->m_dwSimdCaps = word;
        record->m_dwSimdUse = word;
    }
    return word;
}

uint32_t GetSimdFlags(CpuCapsRecord* record) { return GetSimdFlags(record, HardwareCpuid, nullptr); }

uint32_t ProcessorSimdFlags() {
    // Initialised once on the first call, which the language makes thread-safe.
    static const uint32_t word = CCpuInfo().SimdWord();
    return word;
}

namespace {
uint64_t HardwareXgetbv() {
    uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}
}  // namespace

bool HasAvx2(CpuidFn cpuid, void* context, uint64_t (*xgetbv)()) {
    // AVX2 is a leaf-7 bit, so a processor reporting fewer leaves is refused before anything else
    // is read.
    if (cpuid(0, 0, context).eax < 7) return false;
    const CpuidRegs leaf1 = cpuid(1, 0, context);
    constexpr uint32_t kOsXsave = 1u << 27, kAvx = 1u << 28;
    if ((leaf1.ecx & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
    // XGETBV only where OSXSAVE says the system enabled it; bits 1 and 2: SSE and AVX state saved.
    if ((xgetbv() & 6) != 6) return false;
    return (cpuid(7, 0, context).ebx & (1u << 5)) != 0;
}

bool ProcessorHasAvx2() {
    static const bool has = HasAvx2(HardwareCpuid, nullptr, HardwareXgetbv);
    return has;
}

bool HasAvx512(CpuidFn cpuid, void* context, uint64_t (*xgetbv)(), bool vbmi) {
    if (!HasAvx2(cpuid, context, xgetbv)) return false;
    // XCR0 bits 5-7: the mask registers and both halves of the 512-bit registers are saved.
    constexpr uint64_t kZmmState = 0xE0;
    if ((xgetbv() & kZmmState) != kZmmState) return false;
    const CpuidRegs leaf7 = cpuid(7, 0, context);
    constexpr uint32_t kF = 1u << 16, kBw = 1u << 30, kVl = 1u << 31, kVbmi = 1u << 1;
    // F, BW and VL must all be reported; a missing one refuses AVX-512 whatever vbmi asks.
    if ((leaf7.ebx & (kF | kBw | kVl)) != (kF | kBw | kVl)) return false;
    return !vbmi || (leaf7.ecx & kVbmi) != 0;
}

bool ProcessorHasAvx512Bw() {
    static const bool has = HasAvx512(HardwareCpuid, nullptr, HardwareXgetbv, false);
    return has;
}

bool ProcessorHasAvx512Vbmi() {
    static const bool has = HasAvx512(HardwareCpuid, nullptr, HardwareXgetbv, true);
    return has;
}

int32_t ChooseBayerMethod(const CpuCapsRecord& caps, int cameraType, int32_t gainB, int32_t gainG, int32_t gainR) {
    if (cameraType == kPlainDemosaicCameraType) return 0;
    // A gain above 200 picks the plain kernel whatever the record says: gains of 100, 150 and 250
    // give 0.
    if (gainB > 200 || gainG > 200 || gainR > 200) return 0;
    int32_t method = 0;
    // Later tests overwrite earlier ones: SSE2 and SSE3 both offered and in use give 2, and
    // SIMD_STRIPS_ONLY as well gives 3.
    if (caps.Has(SIMD_SSE2)) method = 1;
    if (caps.Has(SIMD_SSE3)) method = 2;
    if (caps.Has(SIMD_STRIPS_ONLY)) method = 3;
    return method;
}
