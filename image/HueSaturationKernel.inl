// Body of the wide hue and saturation conversions of 24/32-bit pixels, included by
// HueSaturationAvx2.cpp (256-bit vectors, sixteen pixels a step) and HueSaturationAvx512.cpp
// (512-bit vectors, thirty-two pixels a step) inside their own namespaces, with DV_HSL_WIDTH 256
// or 512. Needs <immintrin.h>, <algorithm> and image/HueSaturation.h included before. Every lane
// is the table path's arithmetic, with fewer steps:
// - the reciprocal step (n x (0xFF0000 / C) + 32768) >> 16 is worked out instead of read from the
//   byte table: by a single-precision division in 256 bits, from the quotient's two 16-bit parts
//   read by word permutes in 512 (see Positions);
// - the rounded products (x y + 128) >> 8 of the chroma scale and the ramp are rounding high
//   products of x << 7 and y;
// - each output channel's role (lo, hi or the mid value) is looked up by sector and chosen by
//   selects (byte blends in 256 bits, mask registers in 512).
// Pixels go straight between their bytes and 16-bit channel lanes: by byte shuffles in 256 bits
// (24-bit pixels eight to a 128-bit part), by byte permutes (VBMI) of the whole step in 512. Nothing
// beyond the converted pixels is read or written.

#ifndef DV_HSL_WIDTH
#error "DV_HSL_WIDTH must be 256 or 512"
#endif

namespace {

#if DV_HSL_WIDTH == 512
using Vec = __m512i;
#else
using Vec = __m256i;
#endif

// One step of pixels as three vectors of 16-bit channels (B, G, R), in an order of lanes that
// StoreChannels undoes (both are of each width); `raw` keeps the 32-bit pixels as read, for their
// fourth bytes.
struct Channels {
    Vec b, g, r, raw[2];
};

// ---- The operations of one width ----

#if DV_HSL_WIDTH == 512
using VecF = __m512;
using Mask = __mmask32;  // one bit per 16-bit lane
constexpr int kParts = 4;  // 128-bit parts
inline Vec Zero() { return _mm512_setzero_si512(); }
inline Vec Set16(int v) { return _mm512_set1_epi16(static_cast<int16_t>(v)); }
inline Vec Set32(int32_t v) { return _mm512_set1_epi32(v); }
inline Vec Add16(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
inline Vec Max16(Vec a, Vec b) { return _mm512_max_epi16(a, b); }
inline Vec Min16(Vec a, Vec b) { return _mm512_min_epi16(a, b); }
inline Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm512_or_si512(a, b); }
inline Vec Xor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
template <int kBits> inline Vec Shl16(Vec a) { return _mm512_slli_epi16(a, kBits); }
template <int kBits> inline Vec Sar16(Vec a) { return _mm512_srai_epi16(a, kBits); }
template <int kBits> inline Vec Shr32(Vec a) { return _mm512_srli_epi32(a, kBits); }
template <int kBits> inline Vec Sar32(Vec a) { return _mm512_srai_epi32(a, kBits); }
inline Mask Greater16(Vec a, Vec b) { return _mm512_cmpgt_epi16_mask(a, b); }
inline Vec Select(Mask m, Vec a, Vec b) { return _mm512_mask_blend_epi16(m, b, a); }
inline Vec AddWhere(Mask m, Vec a, Vec b) { return _mm512_mask_add_epi16(a, m, a, b); }
inline Vec SubWhere(Mask m, Vec a, Vec b) { return _mm512_mask_sub_epi16(a, m, a, b); }
inline Vec IncWhere(Mask m, Vec a) { return _mm512_mask_sub_epi16(a, m, a, _mm512_set1_epi16(-1)); }
inline Vec DecWhere(Mask m, Vec a) { return _mm512_mask_add_epi16(a, m, a, _mm512_set1_epi16(-1)); }
inline Vec MulHrs16(Vec a, Vec b) { return _mm512_mulhrs_epi16(a, b); }
inline Vec MAdd16(Vec a, Vec b) { return _mm512_madd_epi16(a, b); }
inline Vec UnpackLo16(Vec a, Vec b) { return _mm512_unpacklo_epi16(a, b); }
inline Vec UnpackHi16(Vec a, Vec b) { return _mm512_unpackhi_epi16(a, b); }
inline Vec Packs32(Vec a, Vec b) { return _mm512_packs_epi32(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
inline Vec MulLo32(Vec a, Vec b) { return _mm512_mullo_epi32(a, b); }
inline Vec Shuffle8(Vec table, Vec index) { return _mm512_shuffle_epi8(table, index); }
inline Vec Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void Store(uint8_t* p, Vec v) { _mm512_storeu_si512(p, v); }
inline Vec Trunc32(VecF a) { return _mm512_cvttps_epi32(a); }
inline VecF ToFloat32(Vec a) { return _mm512_cvtepi32_ps(a); }
inline VecF DivF(VecF a, VecF b) { return _mm512_div_ps(a, b); }
inline VecF SetF(float f) { return _mm512_set1_ps(f); }
// Byte permutes (VBMI) between pixels and 16-bit channel lanes, pixel i in lane i: a permute of
// two vectors reads any of their 128 bytes.
struct PixelMoves {
    Vec in24[3], out24[2];  // channel c from 96 bytes; bytes 0-63 and 64-95 from B | G << 8 and R
    Vec in32[3], out32[2];  // channel c from 128 bytes; bytes 0-63 and 64-127 likewise
};
struct PixelMoveBytes {
    int8_t in24[3][64] = {}, out24[2][64] = {}, in32[3][64] = {}, out32[2][64] = {};
};
constexpr PixelMoveBytes kPixelMoveBytes = [] {
    PixelMoveBytes t;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 32; ++i) {
            t.in24[c][2 * i] = static_cast<int8_t>(3 * i + c);
            t.in32[c][2 * i] = static_cast<int8_t>(4 * i + c);
        }
    // Byte at of the pixels is channel c of pixel i: B and G bytes 2i and 2i + 1 of the B | G << 8
    // lanes (the first vector), R the low byte of lane i of the second (64 + 2i); the fourth byte
    // of a 32-bit pixel is put back from the pixels as read.
    const auto from = [](int i, int c) { return static_cast<int8_t>(c < 2 ? 2 * i + c : 64 + 2 * i); };
    for (int at = 0; at < 128; ++at) {
        if (at < 96) t.out24[at / 64][at % 64] = from(at / 3, at % 3);
        t.out32[at / 64][at % 64] = from(at / 4, std::min(at % 4, 2));
    }
    return t;
}();
inline PixelMoves MakePixelMoves() {
    PixelMoves t;
    const PixelMoveBytes& b = kPixelMoveBytes;
    for (int c = 0; c < 3; ++c) t.in24[c] = _mm512_loadu_si512(b.in24[c]), t.in32[c] = _mm512_loadu_si512(b.in32[c]);
    for (int k = 0; k < 2; ++k) t.out24[k] = _mm512_loadu_si512(b.out24[k]), t.out32[k] = _mm512_loadu_si512(b.out32[k]);
    return t;
}
constexpr __mmask64 kLowBytes = 0x5555555555555555ull;     // the low byte of every 16-bit lane
constexpr __mmask64 kFourthBytes = 0x8888888888888888ull;  // the fourth byte of every 32-bit pixel

template <int kPixelBytes>
inline Channels LoadChannels(const uint8_t* px, const PixelMoves& m) {
    Channels ch;
    Vec* out[3] = {&ch.b, &ch.g, &ch.r};
    if constexpr (kPixelBytes == 4) {
        ch.raw[0] = Load(px);
        ch.raw[1] = Load(px + 64);
        for (int c = 0; c < 3; ++c) *out[c] = _mm512_maskz_permutex2var_epi8(kLowBytes, ch.raw[0], m.in32[c], ch.raw[1]);
    } else {
        // 96 bytes: 64 and 32 (the permutes read only the low half of the second vector).
        const Vec lo = Load(px);
        const Vec hi = _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 64)));
        for (int c = 0; c < 3; ++c) *out[c] = _mm512_maskz_permutex2var_epi8(kLowBytes, lo, m.in24[c], hi);
    }
    return ch;
}

// The inverse of LoadChannels; 32-bit pixels keep the fourth byte as read.
template <int kPixelBytes>
inline void StoreChannels(uint8_t* px, const Channels& in, Vec b, Vec g, Vec r, const PixelMoves& m) {
    const Vec bg = Or(b, Shl16<8>(g));
    if constexpr (kPixelBytes == 4) {
        for (int k = 0; k < 2; ++k)
            Store(px + 64 * k, _mm512_mask_blend_epi8(kFourthBytes, _mm512_permutex2var_epi8(bg, m.out32[k], r), in.raw[k]));
    } else {
        Store(px, _mm512_permutex2var_epi8(bg, m.out24[0], r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 64), _mm512_castsi512_si256(_mm512_permutex2var_epi8(bg, m.out24[1], r)));
    }
}

// Each channel's role by sector: the sector's word of role bits (kSectorRoleData), looked up by
// a word permute and tested bit by bit into masks.
struct SectorRoles {
    Vec words;
};
using RoleIndex = Vec;
inline RoleIndex RolesOf(const SectorRoles& t, Vec sector) { return _mm512_permutexvar_epi16(sector, t.words); }
inline Mask HasRole(const SectorRoles&, RoleIndex roles, int role) {
    return _mm512_test_epi16_mask(roles, _mm512_set1_epi16(static_cast<int16_t>(1 << role)));
}
#else
using VecF = __m256;
using Mask = __m256i;  // 0 or -1 in each 16-bit lane
constexpr int kParts = 2;
inline Vec Zero() { return _mm256_setzero_si256(); }
inline Vec Set16(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
inline Vec Set32(int32_t v) { return _mm256_set1_epi32(v); }
inline Vec Add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
inline Vec Max16(Vec a, Vec b) { return _mm256_max_epi16(a, b); }
inline Vec Min16(Vec a, Vec b) { return _mm256_min_epi16(a, b); }
inline Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
inline Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
template <int kBits> inline Vec Shl16(Vec a) { return _mm256_slli_epi16(a, kBits); }
template <int kBits> inline Vec Sar16(Vec a) { return _mm256_srai_epi16(a, kBits); }
template <int kBits> inline Vec Shr32(Vec a) { return _mm256_srli_epi32(a, kBits); }
template <int kBits> inline Vec Sar32(Vec a) { return _mm256_srai_epi32(a, kBits); }
inline Mask Greater16(Vec a, Vec b) { return _mm256_cmpgt_epi16(a, b); }
inline Vec Select(Mask m, Vec a, Vec b) { return _mm256_blendv_epi8(b, a, m); }
inline Vec AddWhere(Mask m, Vec a, Vec b) { return _mm256_add_epi16(a, _mm256_and_si256(m, b)); }
inline Vec SubWhere(Mask m, Vec a, Vec b) { return _mm256_sub_epi16(a, _mm256_and_si256(m, b)); }
inline Vec IncWhere(Mask m, Vec a) { return _mm256_sub_epi16(a, m); }
inline Vec DecWhere(Mask m, Vec a) { return _mm256_add_epi16(a, m); }
inline Vec MulHrs16(Vec a, Vec b) { return _mm256_mulhrs_epi16(a, b); }
inline Vec MAdd16(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
inline Vec UnpackLo16(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
inline Vec UnpackHi16(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
inline Vec Packs32(Vec a, Vec b) { return _mm256_packs_epi32(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
inline Vec MulLo32(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
inline Vec Shuffle8(Vec table, Vec index) { return _mm256_shuffle_epi8(table, index); }
inline Vec Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline Vec Trunc32(VecF a) { return _mm256_cvttps_epi32(a); }
inline VecF ToFloat32(Vec a) { return _mm256_cvtepi32_ps(a); }
inline VecF DivF(VecF a, VecF b) { return _mm256_div_ps(a, b); }
inline VecF SetF(float f) { return _mm256_set1_ps(f); }
inline Vec Pattern(const int8_t (&bytes)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}
inline Vec LoadParts24(const uint8_t* p) {
    const auto at = [p](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
    return _mm256_setr_m128i(at(0), at(24));
}
inline void StoreParts24(uint8_t* p, Vec front, Vec back) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(front));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_castsi256_si128(back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 24), _mm256_extracti128_si256(front, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 40), _mm256_extracti128_si256(back, 1));
}

// The shuffles between 24-bit pixels and 16-bit channel lanes. A 128-bit part covers eight pixels
// (24 bytes) from two loads: bytes 0-15 ("front") and bytes 8-23 ("back"). Channel c of pixel i
// is byte 3i + c: from the front while that is below 16, from the back after.
struct Shuffles24 {
    Vec front[3], back[3];  // bytes into the low byte of each 16-bit lane, channel c
    Vec outFront[2];        // bytes 0-15 of the part from (B | G << 8) and from R
    Vec outBack[2];         // bytes 16-23 likewise, in the low 8 bytes
};

using PixelMoves = Shuffles24;

// The patterns of Shuffles24, worked out once at compile time.
struct Shuffle24Bytes {
    int8_t front[3][16] = {}, back[3][16] = {}, outFront[2][16] = {}, outBack[2][16] = {};
};
constexpr Shuffle24Bytes kShuffle24Bytes = [] {
    Shuffle24Bytes t;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 8; ++i) {
            const int at = 3 * i + c;
            t.front[c][2 * i] = static_cast<int8_t>(at < 16 ? at : -1);
            t.back[c][2 * i] = static_cast<int8_t>(at < 16 ? -1 : at - 8);
            t.front[c][2 * i + 1] = t.back[c][2 * i + 1] = -1;
        }
    // Byte j of the part is channel j % 3 of pixel j / 3; B and G are bytes 2i and 2i + 1 of the
    // B | G << 8 lanes, R the low byte of its lane.
    const auto place = [](int at, int8_t* bg, int8_t* r) {
        const int i = at / 3, c = at % 3;
        *bg = static_cast<int8_t>(c < 2 ? 2 * i + c : -1);
        *r = static_cast<int8_t>(c == 2 ? 2 * i : -1);
    };
    for (int j = 0; j < 16; ++j) {
        place(j, &t.outFront[0][j], &t.outFront[1][j]);
        if (j < 8) {
            place(16 + j, &t.outBack[0][j], &t.outBack[1][j]);
        } else {
            t.outBack[0][j] = t.outBack[1][j] = -1;
        }
    }
    return t;
}();

inline Shuffles24 MakePixelMoves() {
    Shuffles24 t;
    for (int c = 0; c < 3; ++c) {
        t.front[c] = Pattern(kShuffle24Bytes.front[c]);
        t.back[c] = Pattern(kShuffle24Bytes.back[c]);
    }
    for (int i = 0; i < 2; ++i) {
        t.outFront[i] = Pattern(kShuffle24Bytes.outFront[i]);
        t.outBack[i] = Pattern(kShuffle24Bytes.outBack[i]);
    }
    return t;
}

template <int kPixelBytes>
inline Channels LoadChannels(const uint8_t* px, const PixelMoves& sh) {
    Channels ch;
    if constexpr (kPixelBytes == 4) {
        // Words B | G << 8 | R << 16 | A << 24; the 32-bit packs interleave the 128-bit parts of
        // the two vectors, which StoreChannels' unpacks put back.
        const Vec byteMask = Set32(0xFF);
        const Vec w0 = Load(px), w1 = Load(px + sizeof(Vec));
        ch.b = Packs32(And(w0, byteMask), And(w1, byteMask));
        ch.g = Packs32(And(Shr32<8>(w0), byteMask), And(Shr32<8>(w1), byteMask));
        ch.r = Packs32(And(Shr32<16>(w0), byteMask), And(Shr32<16>(w1), byteMask));
        ch.raw[0] = w0;
        ch.raw[1] = w1;
    } else {
        // Pixels 8j .. 8j + 7 in part j, each in order.
        const Vec front = LoadParts24(px), back = LoadParts24(px + 8);
        Vec* out[3] = {&ch.b, &ch.g, &ch.r};
        for (int c = 0; c < 3; ++c) *out[c] = Or(Shuffle8(front, sh.front[c]), Shuffle8(back, sh.back[c]));
    }
    return ch;
}

// The inverse of LoadChannels; 32-bit pixels keep the fourth byte as read.
template <int kPixelBytes>
inline void StoreChannels(uint8_t* px, const Channels& in, Vec b, Vec g, Vec r, const PixelMoves& sh) {
    const Vec bg = Or(b, Shl16<8>(g));
    if constexpr (kPixelBytes == 4) {
        const Vec highByte = Set32(static_cast<int32_t>(0xFF000000u));
        Store(px, Or(UnpackLo16(bg, r), And(in.raw[0], highByte)));
        Store(px + sizeof(Vec), Or(UnpackHi16(bg, r), And(in.raw[1], highByte)));
    } else {
        StoreParts24(px, Or(Shuffle8(bg, sh.outFront[0]), Shuffle8(r, sh.outFront[1])),
                     Or(Shuffle8(bg, sh.outBack[0]), Shuffle8(r, sh.outBack[1])));
    }
}

// Each channel's role by sector: a byte pattern per role (0 or -1 by sector), looked up by a byte
// shuffle of the sector in both bytes of each lane; the result is the blend mask itself.
struct SectorRoles {
    Vec role[7];
};
using RoleIndex = Vec;
inline RoleIndex RolesOf(const SectorRoles&, Vec sector) { return _mm256_or_si256(sector, _mm256_slli_epi16(sector, 8)); }
inline Mask HasRole(const SectorRoles& t, RoleIndex index, int role) { return _mm256_shuffle_epi8(t.role[role], index); }
#endif

constexpr int kPixels = 8 * kParts;  // pixels a step: eight 16-bit lanes per 128-bit part

// The position step (n x (0xFF0000 / C) + 32768) >> 16, n <= C <= 255.
#if DV_HSL_WIDTH == 512
// Without a division: the quotient q = 0xFF0000 / C is looked up in two 16-bit parts by word
// permutes, the whole multiples of 65536 (255 / C) and the rest ql, and
// (n q + 32768) >> 16 = n (255 / C) + ((n ql + 32768) >> 16),
// the last the high half of n ql plus the carry of its low half + 32768 (its top bit).
// n (255 / C) <= 255 and every sum stays below 2^16. C = 0 (grey, n = 0) gives 0.
struct PositionTables {
    uint16_t rest[256] = {};   // ql by C
    uint16_t whole[128] = {};  // 255 / C for C < 128 (1 above)
};
constexpr PositionTables kPositionTables = [] {
    PositionTables t;
    for (uint32_t c = 1; c < 256; ++c) {
        t.rest[c] = static_cast<uint16_t>(0xFF0000u / c % 65536);
        if (c < 128) t.whole[c] = static_cast<uint16_t>(255 / c);
    }
    return t;
}();
struct PositionStep {
    Vec rest[8], whole[4];  // 32 words each
};
inline PositionStep MakePositionStep() {
    PositionStep t;
    for (int i = 0; i < 8; ++i) t.rest[i] = _mm512_loadu_si512(kPositionTables.rest + 32 * i);
    for (int i = 0; i < 4; ++i) t.whole[i] = _mm512_loadu_si512(kPositionTables.whole + 32 * i);
    return t;
}
inline Vec Positions(const PositionStep& t, Vec chroma, Vec n) {
    // A word permute of two tables reads 64 entries by the index's low six bits; bits 6 and 7
    // choose among the permutes.
    const Mask bit6 = _mm512_test_epi16_mask(chroma, _mm512_set1_epi16(64));
    const Mask bit7 = _mm512_test_epi16_mask(chroma, _mm512_set1_epi16(128));
    const auto read = [chroma](const Vec* table) { return _mm512_permutex2var_epi16(table[0], chroma, table[1]); };
    const Vec restLow = Select(bit6, read(t.rest + 2), read(t.rest));
    const Vec restHigh = Select(bit6, read(t.rest + 6), read(t.rest + 4));
    const Vec rest = Select(bit7, restHigh, restLow);
    const Vec whole = Select(bit7, Set16(1), Select(bit6, read(t.whole + 2), read(t.whole)));
    const Vec carry = _mm512_srli_epi16(_mm512_mullo_epi16(n, rest), 15);
    return Add16(Add16(_mm512_mullo_epi16(n, whole), _mm512_mulhi_epu16(n, rest)), carry);
}
#else
// 0xFF0000 / C in single precision truncates to the integer quotient (dividend below 2^24, so the
// rounding error stays under the quotient's distance from the next whole number), and n x that
// quotient + 32768 stays below 2^24 as n <= C.
struct PositionStep {};
inline PositionStep MakePositionStep() { return {}; }
inline Vec PositionHalf(Vec c32, Vec n32) {
    const Vec q = Trunc32(DivF(SetF(16711680.0f), ToFloat32(c32)));
    return Shr32<16>(Add32(MulLo32(n32, q), Set32(32768)));
}
// In 16-bit lanes; C = 0 (grey, n = 0) gives 0.
inline Vec Positions(const PositionStep&, Vec chroma, Vec n) {
    const Vec zero = Zero();
    const Vec c = Max16(chroma, Set16(1));
    const Vec lo = PositionHalf(UnpackLo16(c, zero), UnpackLo16(n, zero));
    const Vec hi = PositionHalf(UnpackHi16(c, zero), UnpackHi16(n, zero));
    return Packs32(lo, hi);
}
#endif

// ---- The conversion, the same for every width ----

// The channel roles by sector 0..11 (two turns, so the sum of the pixel's sector, the whole
// sectors and a wrap needs no reduction): sector pair s / 2 names the hi channel (R, G, B), s mod 3
// the mid one (B, G, R), and mid climbs from lo in the odd sectors and falls from hi in the even.
enum Role { kHiR, kHiG, kHiB, kMidR, kMidG, kMidB, kOdd, kRoles };
constexpr int kRoleBitsOfSector[6] = {
    1 << kHiR | 1 << kMidB,             1 << kHiR | 1 << kMidG | 1 << kOdd, 1 << kHiG | 1 << kMidR,
    1 << kHiG | 1 << kMidB | 1 << kOdd, 1 << kHiB | 1 << kMidG,             1 << kHiB | 1 << kMidR | 1 << kOdd,
};

// The role data in the forms the widths look it up in: a word of role bits per sector (32 words,
// the rest 0), and per role a byte pattern of 0 or -1 by sector (16 bytes, the rest 0).
struct SectorRoleData {
    int16_t words[32] = {};
    int8_t bytes[kRoles][16] = {};
};
constexpr SectorRoleData kSectorRoleData = [] {
    SectorRoleData t;
    for (int s = 0; s < 12; ++s) {
        t.words[s] = static_cast<int16_t>(kRoleBitsOfSector[s % 6]);
        for (int r = 0; r < kRoles; ++r) t.bytes[r][s] = static_cast<int8_t>(kRoleBitsOfSector[s % 6] >> r & 1 ? -1 : 0);
    }
    return t;
}();

#if DV_HSL_WIDTH == 512
inline SectorRoles MakeSectorRoles() { return SectorRoles{_mm512_loadu_si512(kSectorRoleData.words)}; }
#else
inline SectorRoles MakeSectorRoles() {
    SectorRoles t;
    for (int r = 0; r < kRoles; ++r) t.role[r] = Pattern(kSectorRoleData.bytes[r]);
    return t;
}
#endif

// The row's constants.
struct Row {
    Vec flip, weight;  // the sum map (when shifted)
    Vec satMul;        // the chroma scale, as a rounding high product: see Convert
    Vec partSector, wholeSectors;
    SectorRoles roles;
    PixelMoves moves;
    PositionStep positions;
};

// One step of pixels at px, each lane the table path's arithmetic.
template <int kPixelBytes, bool kShifted>
inline void Convert(uint8_t* px, const Row& k) {
    const Channels ch = LoadChannels<kPixelBytes>(px, k.moves);
    const Vec b = ch.b, g = ch.g, r = ch.r;

    // Largest channel and sector: R (1), then G (3) when above R, then B (5) when above that.
    const Mask gTop = Greater16(g, r);
    Vec mx = Max16(g, r);
    Vec sector = IncWhere(gTop, IncWhere(gTop, Set16(1)));
    Vec n = Select(gTop, Sub16(b, r), Sub16(g, b));
    const Mask bTop = Greater16(b, mx);
    mx = Max16(b, mx);
    sector = Select(bTop, Set16(5), sector);
    n = Select(bTop, Sub16(r, g), n);
    const Vec mn = Min16(r, Min16(g, b));
    const Vec chroma = Sub16(mx, mn);
    const Vec sum = Add16(mx, mn);
    const Mask below = Greater16(Zero(), n);
    sector = DecWhere(below, sector);
    n = AddWhere(below, n, chroma);

    Vec newSum = sum;
    if constexpr (kShifted) {
        const Vec flipped = Xor(sum, k.flip), one = Set16(1);
        const Vec lo32 = MAdd16(UnpackLo16(flipped, one), k.weight);
        const Vec hi32 = MAdd16(UnpackHi16(flipped, one), k.weight);
        newSum = Xor(Packs32(Sar32<8>(lo32), Sar32<8>(hi32)), k.flip);
    }
    const Vec limit = Min16(newSum, Sub16(Set16(511), newSum));
    // Chroma scale (C x satMul + 128) >> 8 as the rounding high product of C x 128 and satMul:
    // (128 C satMul + 16384) >> 15 is the same value.
    const Vec scaled = MulHrs16(Shl16<7>(chroma), k.satMul);
    const Vec newChroma = Min16(scaled, limit);
    const Vec lo = Sar16<1>(Sub16(newSum, newChroma));
    const Vec hc = Sub16(Sar16<1>(Add16(newChroma, newSum)), lo);

    Vec pos = Add16(Positions(k.positions, chroma, n), k.partSector);
    const Mask wrap = Greater16(pos, Set16(254));
    pos = SubWhere(wrap, pos, Set16(255));
    const Vec s = IncWhere(wrap, Add16(sector, k.wholeSectors));
    // (hc x pos + 128) >> 8, hc and pos below 256.
    const Vec ramp = MulHrs16(Shl16<7>(hc), pos);

    // Of the three channels one is hi = lo + hc, one lo, and the third (mid) lo + ramp in the odd
    // sectors and hi - ramp in the even ones: each channel's role looked up by sector.
    const RoleIndex roles = RolesOf(k.roles, s);
    const Vec hi = Add16(lo, hc);
    const Vec mid = Select(HasRole(k.roles, roles, kOdd), Add16(lo, ramp), Sub16(hi, ramp));
    const auto channel = [&](int hiRole, int midRole) {
        return Select(HasRole(k.roles, roles, midRole), mid, Select(HasRole(k.roles, roles, hiRole), hi, lo));
    };
    StoreChannels<kPixelBytes>(px, ch, channel(kHiB, kMidB), channel(kHiG, kMidG), channel(kHiR, kMidR), k.moves);
}

template <int kPixelBytes, bool kShifted>
int ConvertRow(uint8_t* px, int count, const Row& k) {
    int i = 0;
    for (; i + kPixels <= count; i += kPixels) Convert<kPixelBytes, kShifted>(px + i * kPixelBytes, k);
    return i;
}

// The position step alone over `count` pairs (a multiple of kPixels), for its check.
inline void PositionsOf(const uint16_t* n, const uint16_t* chroma, uint16_t* pos, int count) {
    const PositionStep step = MakePositionStep();
    for (int i = 0; i + kPixels <= count; i += kPixels) {
        const auto at = [i](const uint16_t* p) { return Load(reinterpret_cast<const uint8_t*>(p + i)); };
        Store(reinterpret_cast<uint8_t*>(pos + i), Positions(step, at(chroma), at(n)));
    }
}

// Whole steps of `count` pixels from px; returns the pixels converted, a multiple of kPixels.
inline int RotateRow(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                     const HslPairTables& pair) {
    if (count < kPixels) return 0;
    Row k;
    k.flip = Set16(pair.flip);
    k.weight = Set32((128 << 16) | pair.weight);
    // satMul is 32768 at most (pair.formulas); 32767 in its place changes only scales of C >= 2
    // that are past 255 either way, where the limit (255 at most) decides.
    k.satMul = Set16(std::min(pair.satMul, 32767));
    k.partSector = Set16(partSector);
    k.wholeSectors = Set16(wholeSectors);
    k.roles = MakeSectorRoles();
    k.moves = MakePixelMoves();
    k.positions = MakePositionStep();
    const bool shifted = pair.weight != 256 || pair.flip != 0;
    if (pixelBytes == 4) return shifted ? ConvertRow<4, true>(px, count, k) : ConvertRow<4, false>(px, count, k);
    return shifted ? ConvertRow<3, true>(px, count, k) : ConvertRow<3, false>(px, count, k);
}

}  // namespace
