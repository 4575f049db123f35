/*
 * Tests processor-capability detection by injecting a fake CPUID function and, for the AVX checks,
 * a fake XGETBV. FakeCpu answers from a map of leaves, and its constructor builds leaf 0 (highest
 * leaf and vendor), the leaf 1 feature bits and extended leaves 0x80000000 and 0x80000001. The
 * tests check the SIMD word from GetSimdFlags and the record it fills, the raw leaves CCpuInfo
 * collects and how it bounds them, and ChooseBayerMethod's choice from a record and gains. They
 * also cover the AVX2 and AVX-512 conditions and the real processor.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "image/CpuCaps.h"

namespace {

// A processor described by its CPUID answers; leaves it does not list answer zeros.
struct FakeCpu {
    // Leaves are keyed by number; Answer returns the stored registers, or all zeros for a leaf not
    // listed.
    std::map<uint32_t, CpuidRegs> leaves;
    int calls = 0;

    // Matches the injected CPUID callback. The second argument is ignored, so every subleaf of a
    // leaf gets the same answer, and ctx carries the FakeCpu.
    static CpuidRegs Answer(uint32_t leaf, uint32_t, void* ctx) {
        auto* cpu = static_cast<FakeCpu*>(ctx);
        ++cpu->calls;
        auto it = cpu->leaves.find(leaf);
        return it == cpu->leaves.end() ? CpuidRegs{} : it->second;
    }

    FakeCpu(const char* vendor, uint32_t highest, uint32_t ecx1, uint32_t edx1, uint32_t extHighest = 0,
            uint32_t extEdx1 = 0) {
        CpuidRegs l0{highest, 0, 0, 0};
        // The 12-character vendor string goes into EBX, EDX and ECX in that order, four bytes
        // each, as CPUID leaf 0 reports it.
        std::memcpy(&l0.ebx, vendor, 4);
        std::memcpy(&l0.edx, vendor + 4, 4);
        std::memcpy(&l0.ecx, vendor + 8, 4);
        leaves[0] = l0;
        // Leaf 1 carries the ECX and EDX feature words; its EAX value is the same for every fake.
        leaves[1] = {0x000906EA, 0, ecx1, edx1};
        // extHighest is the highest extended leaf; a value below 0x80000001 means extended leaf 1
        // is not offered even though it is stored.
        leaves[0x80000000u] = {extHighest, 0, 0, 0};
        leaves[0x80000001u] = {0, 0, 0, extEdx1};
    }
};

// Feature bit positions in leaf 1 EDX: MMX is bit 23, SSE bit 25 and SSE2 bit 26.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;
// SSE3 and SSE4.2 sit in leaf 1 ECX; 3DNow! is bit 31 of extended leaf 1 EDX.
constexpr uint32_t kSse3 = 1u << 0, kSse42 = 1u << 20, k3dNow = 1u << 31;

}  // namespace

TEST(CpuCaps, WordFromInjectedAnswers) {
    struct Case {
        const char* what;
        FakeCpu cpu;
        uint32_t word;
    } cases[] = {
        {"Intel SSE2 and SSE3, no SSE4.2", FakeCpu("GenuineIntel", 7, kSse3, kMmx | kSse | kSse2), 0x17},
        {"Intel with SSE4.2", FakeCpu("GenuineIntel", 0x16, kSse3 | kSse42, kMmx | kSse | kSse2), 0x37},
        {"AMD with 3DNow!", FakeCpu("AuthenticAMD", 1, 0, kMmx | kSse, 0x80000001u, k3dNow), 0x0B},
        {"Intel never gets 3DNow!", FakeCpu("GenuineIntel", 1, 0, kMmx, 0x80000008u, k3dNow), 0x01},
        {"other vendor never gets 3DNow!", FakeCpu("CyrixInstead", 1, 0, kMmx, 0x80000001u, k3dNow), 0x01},
        {"AMD without extended leaf 1", FakeCpu("AuthenticAMD", 1, 0, kMmx, 0x80000000u, k3dNow), 0x01},
        {"highest standard leaf 0", FakeCpu("GenuineIntel", 0, kSse3, kMmx | kSse | kSse2), 0},
        {"unrelated bits only", FakeCpu("GenuineIntel", 1, ~(kSse3 | kSse42), ~(kMmx | kSse | kSse2)), 0},
    };
    for (Case& c : cases) {
        CpuCapsRecord rec;
        EXPECT_EQ(GetSimdFlags(&rec, FakeCpu::Answer, &c.cpu), c.word) << c.what;
        // The record stores the word both as what the processor offers and as what is in use.
        EXPECT_EQ(rec.m_dwSimdCaps, c.word) << c.what;
        EXPECT_EQ(rec.m_dwSimdUse, c.word) << c.what;
        // A null record is allowed, and the word is still returned.
        EXPECT_EQ(GetSimdFlags(nullptr, FakeCpu::Answer, &c.cpu), c.word) << "no record: " << c.what;
    }
}

TEST(CpuCaps, RawDataVendorBrandAndLeaves) {
    FakeCpu cpu("AuthenticAMD", 7, kSse3, kMmx, 0x80000004u, k3dNow);
    // Leaf 7 EBX and ECX are kept raw in the record.
    cpu.leaves[7] = {0, 0x1234, 0x5678, 0};
    const char brand[48] = "Test Processor 3000";
    // The 48-byte brand string spans extended leaves 0x80000002 to 0x80000004, 16 bytes each,
    // copied straight into the four registers.
    for (uint32_t k = 0; k < 3; ++k) std::memcpy(&cpu.leaves[0x80000002u + k], brand + 16 * k, 16);
    const CCpuInfo info(FakeCpu::Answer, &cpu);
    EXPECT_EQ(info.m_strVendor, "AuthenticAMD");
    EXPECT_TRUE(info.m_bAmd);
    EXPECT_FALSE(info.m_bIntel);
    EXPECT_EQ(info.m_strBrand, "Test Processor 3000");
    EXPECT_EQ(info.m_nHighestLeaf, 7);
    EXPECT_EQ(static_cast<uint32_t>(info.m_nHighestExtLeaf), 0x80000004u);
    // There is one entry per leaf from 0 to the highest: 7 + 1 = 8 standard leaves, and 0x80000000
    // to 0x80000004 gives 5 extended ones.
    EXPECT_EQ(info.m_standardLeaves.size(), 8u);
    EXPECT_EQ(info.m_extendedLeaves.size(), 5u);
    EXPECT_EQ(info.m_dwLeaf7Ebx, 0x1234u);
    EXPECT_EQ(info.m_dwLeaf7Ecx, 0x5678u);
    EXPECT_EQ(info.m_dwLeaf1Ecx, kSse3);
    EXPECT_EQ(info.m_dwExtLeaf1Edx, k3dNow);

    // Without extended leaves (a value below 0x80000000) nothing of that range is read.
    FakeCpu old("GenuineIntel", 2, 0, kMmx, 0x00000002u, k3dNow);
    const CCpuInfo oldInfo(FakeCpu::Answer, &old);
    EXPECT_TRUE(oldInfo.m_extendedLeaves.empty());
    EXPECT_EQ(oldInfo.m_dwExtLeaf1Edx, 0u);
    EXPECT_TRUE(oldInfo.m_strBrand.empty());
    EXPECT_EQ(oldInfo.m_dwLeaf7Ebx, 0u);  // leaf 7 only when the highest leaf reaches it
}

// A nonsensical leaf count does not make the arrays grow without bound.
TEST(CpuCaps, AbsurdLeafCountsAreBounded) {
    // Both highest-leaf answers are 0xFFFFFFFF.
    FakeCpu cpu("GenuineIntel", 0xFFFFFFFFu, 0, kMmx | kSse | kSse2, 0xFFFFFFFFu, 0);
    const CCpuInfo info(FakeCpu::Answer, &cpu);
    EXPECT_EQ(info.m_standardLeaves.size(), CCpuInfo::kMaxLeaves);
    EXPECT_EQ(info.m_extendedLeaves.size(), CCpuInfo::kMaxLeaves);
    // Only MMX, SSE and SSE2 are reported, so the word is 0x7 despite the capped leaf arrays.
    EXPECT_EQ(info.SimdWord(), 0x7u);
}

// The method follows m_dwSimdUse, not m_dwSimdCaps: 0x17 gives 2, 0x07 gives 1, 0x03 gives 0 and
// 0x57 gives 3. kPlainDemosaicCameraType forces 0, as does a gb or gg of 201 or a gr of 250, while
// gains of 200 keep 2.
TEST(CpuCaps, BayerMethodChoice) {
    auto rec = [](uint32_t caps, uint32_t use) {
        CpuCapsRecord r;
        r.m_dwSimdCaps = caps;
        r.m_dwSimdUse = use;
        return r;
    };
    struct Case { CpuCapsRecord r; int camera, gb, gg, gr, method; } cases[] = {
        {rec(0x17, 0x17), 67, 100, 100, 100, 2},
        {rec(0x07, 0x07), 67, 100, 100, 100, 1},
        {rec(0x17, 0x07), 67, 100, 100, 100, 1},  // offered but not in use
        {rec(0x03, 0x03), 67, 100, 100, 100, 0},
        {rec(0x57, 0x57), 67, 100, 100, 100, 3},
        {rec(0x17, 0x17), kPlainDemosaicCameraType, 100, 100, 100, 0},
        {rec(0x17, 0x17), 67, 200, 200, 200, 2},
        {rec(0x17, 0x17), 67, 201, 100, 100, 0},
        {rec(0x17, 0x17), 67, 100, 201, 100, 0},
        {rec(0x17, 0x17), 67, 100, 100, 250, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseBayerMethod(c.r, c.camera, c.gb, c.gg, c.gr), c.method)
            << c.r.m_dwSimdCaps << "/" << c.r.m_dwSimdUse << " camera " << c.camera;
}

TEST(CpuCaps, ThisProcessor) {
    CpuCapsRecord rec;
    const uint32_t word = GetSimdFlags(&rec);
    EXPECT_EQ(word & 0x7u, 0x7u);  // the program is built for SSE2
    // Only bits 0x1 to 0x20 can ever be set in the word.
    EXPECT_EQ(word & ~0x3Fu, 0u);
    EXPECT_EQ(ProcessorSimdFlags(), word);
    // Standard leaves are counted from 0 up to the highest, inclusive.
    EXPECT_EQ(CCpuInfo().m_standardLeaves.size(), static_cast<size_t>(CCpuInfo().m_nHighestLeaf) + 1);
}

// AVX2 counts only when leaf 7 reports it, leaf 1 reports AVX and OSXSAVE, and the system saves
// both SSE and AVX state; XGETBV is not asked where OSXSAVE is missing (it would fault there).
TEST(CpuCaps, Avx2NeedsProcessorAndSystem) {
    // AVX and OSXSAVE are leaf 1 ECX bits 28 and 27; AVX2 is leaf 7 EBX bit 5.
    constexpr uint32_t kOsXsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
    // They are static so the capture-free lambda can read and update them.
    static uint64_t xcr0;
    static int xgetbvCalls;
    auto xgetbv = []() -> uint64_t { ++xgetbvCalls; return xcr0; };
    // An XCR0 of 0x7 saves x87, SSE and AVX state; 0x3 lacks the AVX bit 2.
    struct Case { uint32_t highest, ecx1, ebx7; uint64_t xcr0; bool expect, asksXgetbv; } cases[] = {
        {7, kOsXsave | kAvx, kAvx2, 0x7, true, true},
        {7, kOsXsave | kAvx, kAvx2, 0x3, false, true},   // the system does not save the wide registers
        {7, kOsXsave | kAvx, 0, 0x7, false, true},       // no AVX2
        {7, kAvx, kAvx2, 0x7, false, false},             // no OSXSAVE: XGETBV would fault
        {6, kOsXsave | kAvx, kAvx2, 0x7, false, false},  // no leaf 7
    };
    for (const Case& c : cases) {
        FakeCpu cpu("GenuineIntel", c.highest, c.ecx1 | kSse3 | kSse42, kMmx | kSse | kSse2);
        cpu.leaves[7] = {0, c.ebx7, 0, 0};
        xcr0 = c.xcr0;
        xgetbvCalls = 0;
        EXPECT_EQ(HasAvx2(FakeCpu::Answer, &cpu, xgetbv), c.expect) << c.highest << " " << c.ecx1 << " " << c.ebx7;
        EXPECT_EQ(xgetbvCalls > 0, c.asksXgetbv) << c.highest << " " << c.ecx1;
    }
    // Two calls on the real processor agree.
    EXPECT_EQ(ProcessorHasAvx2(), ProcessorHasAvx2());
}

// AVX-512 counts only on top of AVX2, with F, BW and VL reported and the mask and 512-bit state
// saved by the system (XCR0 bits 5-7 besides 1-2); the byte permutes need VBMI as well.
TEST(CpuCaps, Avx512NeedsProcessorAndSystem) {
    constexpr uint32_t kOsXsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
    // AVX-512 F, BW and VL are leaf 7 EBX bits 16, 30 and 31; VBMI is leaf 7 ECX bit 1.
    constexpr uint32_t kF = 1u << 16, kBw = 1u << 30, kVl = 1u << 31, kVbmi = 1u << 1;
    constexpr uint32_t kAll = kAvx2 | kF | kBw | kVl;
    static uint64_t xcr0;
    auto xgetbv = []() -> uint64_t { return xcr0; };
    // An XCR0 of 0xE7 sets bits 0-2 and 5-7; 0x67 lacks bit 7 and 0x07 lacks bits 5-7, and either
    // fails both checks.
    struct Case { const char* what; uint32_t ebx7, ecx7; uint64_t xcr0; bool bw, vbmi; } cases[] = {
        {"all, VBMI", kAll, kVbmi, 0xE7, true, true},
        {"all, no VBMI", kAll, 0, 0xE7, true, false},
        {"system saves no 512-bit state", kAll, kVbmi, 0x07, false, false},
        {"system saves no upper 16 registers", kAll, kVbmi, 0x67, false, false},
        {"no AVX2", kAll & ~kAvx2, kVbmi, 0xE7, false, false},
        {"no BW", kAll & ~kBw, kVbmi, 0xE7, false, false},
        {"no VL", kAll & ~kVl, kVbmi, 0xE7, false, false},
        {"no F", kAll & ~kF, kVbmi, 0xE7, false, false},
    };
    for (const Case& c : cases) {
        FakeCpu cpu("AuthenticAMD", 7, kOsXsave | kAvx | kSse3 | kSse42, kMmx | kSse | kSse2);
        cpu.leaves[7] = {0, c.ebx7, c.ecx7, 0};
        xcr0 = c.xcr0;
        // A last argument of false asks for the F, BW and VL level; true also requires VBMI.
        EXPECT_EQ(HasAvx512(FakeCpu::Answer, &cpu, xgetbv, false), c.bw) << c.what;
        EXPECT_EQ(HasAvx512(FakeCpu::Answer, &cpu, xgetbv, true), c.vbmi) << c.what;
    }
    // The byte permutes imply the rest.
    EXPECT_TRUE(!ProcessorHasAvx512Vbmi() || ProcessorHasAvx512Bw());
    EXPECT_TRUE(!ProcessorHasAvx512Bw() || ProcessorHasAvx2());
}
