// The vector forms of the raw frame copy's line steps against their plain forms: random lines of
// every length around the vector width, at every start alignment and ending at a page the process
// may not touch (a read or write past the line faults), both sample sizes and both word layouts,
// and every byte value of a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "camera/usb2/Usb2RowForms.h"
#include "tests/support/GuardedBytes.h"

namespace {

constexpr int kStarts = 16;  // every alignment of a 16-byte vector

// Every length up to two and a half vectors of words, and long lines with a ragged end.
std::vector<int> Lengths() {
    std::vector<int> lengths = {64, 1283, 1284};
    for (int n = 0; n <= 40; ++n) lengths.push_back(n);
    return lengths;
}

std::vector<unsigned char> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

// The bytes in a guarded buffer that ends with them.
struct GuardedCopy {
    explicit GuardedCopy(const std::vector<unsigned char>& bytes) : guarded(bytes.size()) {
        if (guarded.data()) std::copy(bytes.begin(), bytes.end(), guarded.data());
    }
    GuardedBytes guarded;
    unsigned char* data() const { return guarded.data(); }
};

TEST(Usb2RowForms, TheLineSumOfTheVectorFormIsThePlainOne) {
    for (bool sixteen : {false, true})
        for (int n : Lengths()) {
            const auto bytes = RandomBytes(static_cast<size_t>(n) * 2 + kStarts, static_cast<uint32_t>(n));
            for (int start = 0; start < kStarts; ++start) {
                const unsigned char* line = bytes.data() + start;
                ASSERT_EQ(Usb2LineSum8Sse2(line, n, sixteen), Usb2LineSum8Plain(line, n, sixteen))
                    << (sixteen ? "words " : "bytes ") << n << " from " << start;
            }
            const GuardedCopy line(std::vector<unsigned char>(bytes.begin(), bytes.begin() + (sixteen ? 2 * n : n)));
            ASSERT_NE(line.data(), nullptr) << "no guarded bytes";
            ASSERT_EQ(Usb2LineSum8Sse2(line.data(), n, sixteen), Usb2LineSum8Plain(line.data(), n, sixteen))
                << (sixteen ? "words " : "bytes ") << n << " at a page's end";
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
        for (int n : Lengths()) {
            const auto in = RandomBytes(static_cast<size_t>(n) * 2 + kStarts, static_cast<uint32_t>(n) + 7);
            const size_t bytes = 2 * static_cast<size_t>(n);
            std::vector<unsigned char> plain(bytes + 1, 0xCC);
            for (int start = 0; start < kStarts; ++start) {
                // One guard byte after the row: neither form writes past it.
                std::vector<unsigned char> vector(bytes + 1, 0xCC);
                plain.assign(bytes + 1, 0xCC);
                ConvertUsb2WordsPlain(in.data() + start, plain.data(), n, layout.shift, layout.mask);
                ConvertUsb2WordsSse2(in.data() + start, vector.data(), n, layout.shift, layout.mask);
                ASSERT_EQ(vector, plain) << "shift " << layout.shift << ", " << n << " words from " << start;
                ASSERT_EQ(vector.back(), 0xCC);
            }
            // The words and the values both end at a page's end.
            const GuardedCopy words(std::vector<unsigned char>(in.begin() + kStarts - 1, in.begin() + kStarts - 1 + bytes));
            GuardedBytes values(bytes);
            ASSERT_TRUE(words.data() && values.data()) << "no guarded bytes";
            ConvertUsb2WordsPlain(words.data(), plain.data(), n, layout.shift, layout.mask);
            ConvertUsb2WordsSse2(words.data(), values.data(), n, layout.shift, layout.mask);
            ASSERT_EQ(std::vector<unsigned char>(values.data(), values.data() + bytes),
                      std::vector<unsigned char>(plain.begin(), plain.begin() + bytes))
                << "shift " << layout.shift << ", " << n << " words at a page's end";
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
