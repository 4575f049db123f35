/*
 * Checks CFloatBuffer and CFloatImage. A buffer of 2^30 floats or more throws std::bad_alloc and
 * leaves the image empty. SubImage views share the buffer, raising its reference count, and write
 * through to it, while Clone copies into a tightly packed buffer. MakeUnique keeps the buffer only
 * when it is unshared.
 */
#include "image/fusion/FloatImage.h"

#include <gtest/gtest.h>

#include <new>

#include "image/fusion/FusionTestUtil.h"

using namespace FUSION;

TEST(FusionFloatImage, BuffersOfTwoToTheThirtyFloatsAreRefused) {
    // Both requests come to 2^30 floats: 32768 x 32768 and 2^30 x 1.
    EXPECT_THROW(CFloatBuffer(1 << 15, 1 << 15), std::bad_alloc);
    EXPECT_THROW(CFloatBuffer(1 << 30, 1), std::bad_alloc);
    CFloatImage img;
    // 65536 x 16384 is again 2^30.
    EXPECT_THROW(img.Create(65536, 16384), std::bad_alloc);
    EXPECT_TRUE(img.IsEmpty());
}

TEST(FusionFloatImage, ViewsShareTheBufferAndClonesDoNot) {
    CFloatImage img = fusion_test::RandomPlane(8, 6, 1);
    EXPECT_EQ(img.Buffer()->RefCount(), 1);
    {
        const CFloatImage view = img.SubImage(2, 1, 4, 3);
        EXPECT_EQ(img.Buffer()->RefCount(), 2);
        EXPECT_EQ(&view.At(0, 0), &img.At(2, 1));
        EXPECT_EQ(view.Stride(), 8);
        const CFloatImage copy = view.Clone();
        EXPECT_EQ(copy.Stride(), 4);
        EXPECT_TRUE(copy.CoversBuffer());
        EXPECT_TRUE(fusion_test::SameBits(copy, view));
        // Scale on a const view still writes into the shared buffer, where view (1, 1) is img (3,
        // 2).
        view.Scale(2.0f);
        EXPECT_EQ(img.At(3, 2), 2.0f * copy.At(1, 1));
    }
    EXPECT_EQ(img.Buffer()->RefCount(), 1);
    const CFloatImage before = img.Clone();
    img.SubImage(0, 0, 8, 2).Clear();
    EXPECT_EQ(img.At(7, 1), 0.0f);
    EXPECT_TRUE(fusion_test::SameBits(img.SubImage(0, 2, 8, 4), before.SubImage(0, 2, 8, 4)));
}

TEST(FusionFloatImage, MakeUniqueKeepsAnUnsharedBufferOfThatSizeOnly) {
    CFloatImage img;
    img.Create(16, 8);
    const float* first = img.Origin();
    img.MakeUnique(16, 8);
    EXPECT_EQ(img.Origin(), first);
    const CFloatImage holder = img;
    img.MakeUnique(16, 8);
    EXPECT_NE(img.Origin(), first) << "a shared buffer is never written behind its other views";
    EXPECT_EQ(holder.Origin(), first);
}
