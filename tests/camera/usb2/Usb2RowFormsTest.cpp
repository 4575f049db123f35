// The vector forms of the raw frame copy's line steps against their plain forms: random lines of
// every length around the vector width, at every start alignment, both sample sizes and both
// word layouts, and every byte value of a word.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "camera/usb2/Usb2RowForms.h"

namespace {

// Lengths below, at and around whole vectors, and a long line with a ragged end.
constexpr int kLengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 64, 1283};
constexpr int kStarts = 16;  // every alignment of a 16-byte vector

std::vector<unsigned char> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

TEST(Usb2RowForms, TheLineSumOfTheVectorFormIsThePlainOne) {
    for (bool sixteen : {false, true})
        for (int n : kLengths) {
            const auto bytes = RandomBytes(static_cast<size_t>(n) * 2 + kStarts, static_cast<uint32_t>(n));
            for (int start = 0; start < kStarts; ++start) {
                const unsigned char* line = bytes.data() + start;
                ASSERT_EQ(Usb2LineSum8Sse2(line, n, sixteen), Usb2LineSum8Plain(line, n, sixteen))
                    << (sixteen ? "words " : "bytes ") << n << " from " << start;
            }
        }
    // Words whose high bytes carry: only the low 8 bits of the whole sum count.
    const std::vector<unsigned char> high(2 * 40, 0xFF);
    EXPECT_EQ(Usb2LineSum8Sse2(high.data(), 40, true), (40u * 0xFFFF) & 0xFF);
}

TEST(Usb2RowForms, TheWordConversionOfTheVectorFormWritesThePlainBytes) {
    struct Layout {
        int shift;
        unsigned mask;
    };
    for (const Layout layout : {Layout{2, 3}, Layout{4, 0x0F}})
        for (int n : kLengths) {
            const auto in = RandomBytes(static_cast<size_t>(n) * 2 + kStarts, static_cast<uint32_t>(n) + 7);
            for (int start = 0; start < kStarts; ++start) {
                // One guard byte after the row: neither form writes past it.
                std::vector<unsigned char> plain(2 * static_cast<size_t>(n) + 1, 0xCC), vector = plain;
                ConvertUsb2WordsPlain(in.data() + start, plain.data(), n, layout.shift, layout.mask);
                ConvertUsb2WordsSse2(in.data() + start, vector.data(), n, layout.shift, layout.mask);
                ASSERT_EQ(vector, plain) << "shift " << layout.shift << ", " << n << " words from " << start;
                ASSERT_EQ(vector.back(), 0xCC);
            }
        }
    // Every word value once.
    std::vector<unsigned char> words(2 * 65536);
    for (unsigned w = 0; w < 65536; ++w) {
        words[2 * w] = static_cast<unsigned char>(w);
        words[2 * w + 1] = static_cast<unsigned char>(w >> 8);
    }
    for (const Layout layout : {Layout{2, 3}, Layout{4, 0x0F}}) {
        std::vector<unsigned char> plain(words.size()), vector(words.size());
        ConvertUsb2WordsPlain(words.data(), plain.data(), 65536, layout.shift, layout.mask);
        ConvertUsb2WordsSse2(words.data(), vector.data(), 65536, layout.shift, layout.mask);
        EXPECT_EQ(vector, plain) << "shift " << layout.shift;
    }
}

}  // namespace
