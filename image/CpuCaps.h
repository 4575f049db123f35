// Which SIMD instruction sets the processor offers: the raw CPUID data (CCpuInfo) and the small
// capability word the application keeps and the frame processing reads to pick a demosaicing kernel.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Bits of the capability word.
enum SimdFlag : uint32_t {
    SIMD_MMX = 0x1,
    SIMD_SSE = 0x2,
    SIMD_SSE2 = 0x4,
    SIMD_3DNOW = 0x8,
    SIMD_SSE3 = 0x10,
    SIMD_SSE42 = 0x20,
    SIMD_STRIPS_ONLY = 0x40,  // tested by the method choice; never set by the reading
};

struct CpuidRegs {
    uint32_t eax, ebx, ecx, edx;
};

// CPUID (leaf, sub-leaf). The default reads the processor; tests pass their own answers.
using CpuidFn = CpuidRegs (*)(uint32_t leaf, uint32_t subLeaf, void* context);
CpuidRegs HardwareCpuid(uint32_t leaf, uint32_t subLeaf, void* context);

class CCpuInfo {
public:
    CCpuInfo();  // reads the processor
    CCpuInfo(CpuidFn cpuid, void* context);

    int32_t m_nHighestLeaf = 0;     // EAX of leaf 0
    int32_t m_nHighestExtLeaf = 0;  // EAX of leaf 0x80000000 (compare unsigned)
    std::string m_strVendor;        // EBX, EDX, ECX of leaf 0
    std::string m_strBrand;         // leaves 0x80000002..4, up to the first zero byte
    bool m_bIntel = false;
    bool m_bAmd = false;
    uint32_t m_dwLeaf1Ecx = 0;
    uint32_t m_dwLeaf1Edx = 0;
    uint32_t m_dwLeaf7Ebx = 0;
    uint32_t m_dwLeaf7Ecx = 0;
    uint32_t m_dwExtLeaf1Ecx = 0;
    uint32_t m_dwExtLeaf1Edx = 0;
    std::vector<CpuidRegs> m_standardLeaves;  // leaves 0..highest, sub-leaf 0
    std::vector<CpuidRegs> m_extendedLeaves;  // leaves 0x80000000..highest extended

    // The capability word of these answers.
    uint32_t SimdWord() const;

    // A processor never reports this many leaves; a larger count is a bad answer, and the arrays
    // stop there instead of growing without bound.
    static constexpr uint32_t kMaxLeaves = 256;

private:
    void Read(CpuidFn cpuid, void* context);
};

// The application object's pair of words: the processor's capabilities and those in use.
struct CpuCapsRecord {
    DWORD m_dwSimdCaps = 0;
    DWORD m_dwSimdUse = 0;

    // A capability counts only when it is both offered and in use.
    bool Has(uint32_t flag) const { return (m_dwSimdCaps & flag) && (m_dwSimdUse & flag); }
};

// Reads the processor once, stores the word into both words of the record (when given) and returns it.
uint32_t GetSimdFlags(CpuCapsRecord* record);
uint32_t GetSimdFlags(CpuCapsRecord* record, CpuidFn cpuid, void* context);

// The processor's word, read on first use and kept (the processor does not change while running).
uint32_t ProcessorSimdFlags();

// Whether 256-bit integer vectors (AVX2) can run here: the processor reports them and the system
// saves the wide registers on a thread switch. Not a bit of the capability word, whose bits are
// fixed; the kernels use it only where the word also reports SSE4.2. Read once and kept.
bool ProcessorHasAvx2();
bool HasAvx2(CpuidFn cpuid, void* context, uint64_t (*xgetbv)());

// Whether 512-bit vectors of bytes and words (AVX-512 F and BW, with VL) can run here: AVX2 as
// above, the processor reports them and the system saves the mask and 512-bit registers. With
// `vbmi`, the byte permutes (VBMI) as well. Like AVX2, not a bit of the capability word.
bool HasAvx512(CpuidFn cpuid, void* context, uint64_t (*xgetbv)(), bool vbmi);
bool ProcessorHasAvx512Bw();
bool ProcessorHasAvx512Vbmi();

// The camera type whose frames are always demosaiced with the plain kernel.
inline constexpr int kPlainDemosaicCameraType = 113;

// BayerParams::nMethod for a frame: 1 with SSE2, 2 with SSE3, 3 with 0x40 (later tests win); the
// plain kernel 0 for the plain-kernel camera type and whenever a gain exceeds 200 %, where the
// fast kernels' 16-bit products would overflow.
int32_t ChooseBayerMethod(const CpuCapsRecord& caps, int cameraType, int32_t gainB, int32_t gainG, int32_t gainR);
