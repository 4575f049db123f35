#include "image/fusion/FusionImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

using FUSION::CFloatImage;

namespace {

// A bottom-up DIB pixel block of w x h pixels.
struct Pixels {
    int w, h, bpp, pitch;
    std::vector<uint8_t> bytes;
    Pixels(int w_, int h_, int bpp_, uint8_t fill = 0)
        : w(w_), h(h_), bpp(bpp_), pitch(CFusionImage::RowPitch(w_, bpp_)),
          bytes(static_cast<size_t>(pitch) * h_, fill) {}
    uint8_t* At(int x, int y) { return bytes.data() + static_cast<size_t>(y) * pitch + x * (bpp / 8); }
};

Pixels Textured(int w, int h, int bpp, uint32_t seed) {
    Pixels p(w, h, bpp, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) p.At(x, y)[c] = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return p;
}

}  // namespace

TEST(FusionImage, PlanesArePaddedToPowersOfTwoAndZeroFilled) {
    struct Case { int w, h, pw, ph; } cases[] = {
        {1, 1, 2, 2}, {2, 2, 2, 2}, {3, 5, 4, 8}, {1280, 960, 2048, 1024}, {16, 17, 16, 32}, {0, 7, 2, 8}};
    CFusionImage f;
    for (const Case& c : cases) {
        ASSERT_EQ(f.SetSize(c.w, c.h), 0);
        EXPECT_EQ(f.PaddedWidth(), c.pw) << c.w;
        EXPECT_EQ(f.PaddedHeight(), c.ph) << c.h;
        EXPECT_EQ(f.Width(), c.w);
        EXPECT_EQ(f.Height(), c.h);
        for (int i = 0; i < 3; ++i) {
            const CFloatImage& p = f.Plane(i);
            ASSERT_EQ(p.Width(), c.pw);
            ASSERT_EQ(p.Height(), c.ph);
            for (int y = 0; y < p.Height(); y += 7)
                for (int x = 0; x < p.Width(); x += 5) ASSERT_EQ(p.At(x, y), 0.0f);
        }
    }
    EXPECT_EQ(f.GetMethod(), CFusionImage::kLaplace);
}

TEST(FusionImage, RowPitchOfTheCallersPixels) {
    EXPECT_EQ(CFusionImage::RowPitch(5, 24), 16);
    EXPECT_EQ(CFusionImage::RowPitch(4, 24), 12);
    EXPECT_EQ(CFusionImage::RowPitch(5, 32), 20);
}

TEST(FusionImage, ConversionFollowsTheStudioSwingFormulasWithByteZeroAsRed) {
    CFusionImage f;
    ASSERT_EQ(f.SetSize(3, 1), 0);
    Pixels px(3, 1, 24);
    const uint8_t colours[3][3] = {{255, 255, 255}, {10, 200, 30}, {0, 0, 0}};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c) px.At(x, 0)[c] = colours[x][c];
    f.RgbToYcc24(px.bytes.data());
    for (int x = 0; x < 3; ++x) {
        const double b0 = colours[x][0], b1 = colours[x][1], b2 = colours[x][2];
        EXPECT_EQ(f.Plane(0).At(x, 0), static_cast<float>(0.504129 * b1 + 0.256788 * b0 + 0.097906 * b2 + 16));
        EXPECT_EQ(f.Plane(1).At(x, 0), static_cast<float>(0.439216 * b2 - (0.148223 * b0 + 0.290993 * b1) + 128));
        EXPECT_EQ(f.Plane(2).At(x, 0), static_cast<float>(0.439216 * b0 - 0.367788 * b1 - 0.071427 * b2 + 128));
    }
    EXPECT_EQ(f.Plane(0).At(3, 0), 0.0f) << "padding is never written";
}

TEST(FusionImage, ColoursComeBackWithinThreeLevelsAndWhiteAs254) {
    // Every 17th level of each channel, white (at the end) and black (at the start) among them;
    // one more column so that the rows end in a padding byte. The chroma is truncated to whole
    // levels on the way back, which costs up to three levels of blue.
    const int n = 16, w = n * n + 1;
    Pixels in(w, n, 24), out(w, n, 24, 0x77);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = in.At(x, y);
            p[0] = static_cast<uint8_t>(17 * (x % n)), p[1] = static_cast<uint8_t>(17 * (x / n % n)),
            p[2] = static_cast<uint8_t>(17 * y);
        }
    CFusionImage f;
    ASSERT_EQ(f.SetSize(w, n), 0);
    f.RgbToYcc24(in.bytes.data());
    f.YccToRgb24(out.bytes.data());
    int worst = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(in.At(x, y)[c] - out.At(x, y)[c]));
    EXPECT_LE(worst, 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(out.At(n * n - 1, n - 1)[c], 254) << "white";
        EXPECT_EQ(out.At(0, 0)[c], 0) << "black";
    }
    EXPECT_EQ(out.bytes[static_cast<size_t>(in.pitch) - 1], 0x77) << "row padding bytes are never written";
}

TEST(FusionImage, OutOfRangePlaneValuesSaturate) {
    CFusionImage f;
    ASSERT_EQ(f.SetSize(4, 1), 0);
    const float ys[4] = {-500.0f, 4000.0f, 1e30f, -1e30f};
    for (int x = 0; x < 4; ++x) {
        f.Plane(0).At(x, 0) = ys[x];
        f.Plane(1).At(x, 0) = f.Plane(2).At(x, 0) = 128.0f;
    }
    Pixels out(4, 1, 24);
    f.YccToRgb24(out.bytes.data());
    const int expected[4] = {0, 255, 255, 0};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out.At(x, 0)[c], expected[x]) << x;
}

TEST(FusionImage, OnePictureComesBackInBothDepthsAndTheFourthByteIsLeft) {
    for (int bpp : {24, 32}) {
        Pixels in = Textured(37, 21, bpp, 5);
        Pixels out(37, 21, bpp, 0xAB);
        CFusionImage f;
        ASSERT_EQ(f.SetSize(37, 21), 0);
        ASSERT_EQ(f.AddImage(bpp, in.bytes.data()), 0);
        ASSERT_EQ(f.GetResult(bpp, out.bytes.data()), 0);
        int worst = 0;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 37; ++x) {
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(in.At(x, y)[c] - out.At(x, y)[c]));
                if (bpp == 32) {
                    ASSERT_EQ(out.At(x, y)[3], 0xAB);
                }
            }
        EXPECT_LE(worst, 3) << bpp;
    }
}

TEST(FusionImage, OtherDepthsConvertNothingAndWriteNothing) {
    const Pixels a = Textured(20, 20, 24, 1);
    CFusionImage f;
    ASSERT_EQ(f.SetSize(20, 20), 0);
    ASSERT_EQ(f.AddImage(24, a.bytes.data()), 0);
    const float y0 = f.Plane(0).At(3, 3);
    Pixels junk(20, 20, 16, 0x11);
    ASSERT_EQ(f.AddImage(16, junk.bytes.data()), 0);  // the planes' previous picture, again
    EXPECT_EQ(f.Plane(0).At(3, 3), y0);
    Pixels out(20, 20, 16, 0x5C);
    ASSERT_EQ(f.GetResult(16, out.bytes.data()), 0);
    for (uint8_t b : out.bytes) ASSERT_EQ(b, 0x5C);
}

TEST(FusionImage, WithoutASizeOrWithAnImpossibleOneNothingIsFused) {
    CFusionImage f;
    const Pixels a = Textured(4, 4, 24, 1);
    Pixels out(4, 4, 24, 0x33);
    EXPECT_EQ(f.AddImage(24, a.bytes.data()), CFusionImage::kFailed);
    EXPECT_EQ(f.GetResult(24, out.bytes.data()), CFusionImage::kFailed);
    EXPECT_EQ(f.SetSize(40000, 40000), CFusionImage::kFailed) << "65536 x 65536 floats per plane";
    EXPECT_EQ(f.Width(), 0);
    EXPECT_EQ(f.AddImage(24, a.bytes.data()), CFusionImage::kFailed);
    for (uint8_t b : out.bytes) ASSERT_EQ(b, 0x33);
    EXPECT_EQ(f.SetSize(4, 4), 0);
    EXPECT_EQ(f.AddImage(24, a.bytes.data()), 0);
}

TEST(FusionImage, ResetStartsANewSeriesFromTheResult) {
    // The multi-focus tool's cycle: result so far, reset, the result again as the first picture.
    const Pixels a = Textured(30, 18, 24, 1), b = Textured(30, 18, 24, 2);
    Pixels fused(30, 18, 24), again(30, 18, 24);
    CFusionImage f;
    ASSERT_EQ(f.SetSize(30, 18), 0);
    ASSERT_EQ(f.AddImage(24, a.bytes.data()), 0);
    ASSERT_EQ(f.AddImage(24, b.bytes.data()), 0);
    ASSERT_EQ(f.GetResult(24, fused.bytes.data()), 0);
    ASSERT_EQ(f.Reset(), 0);
    ASSERT_EQ(f.AddImage(24, fused.bytes.data()), 0);
    ASSERT_EQ(f.GetResult(24, again.bytes.data()), 0);
    int worst = 0;
    for (size_t i = 0; i < fused.bytes.size(); ++i) worst = std::max(worst, std::abs(fused.bytes[i] - again.bytes[i]));
    EXPECT_LE(worst, 3);
}

TEST(FusionImage, ASecondResultIsTheSamePicture) {
    const Pixels a = Textured(40, 40, 24, 1), b = Textured(40, 40, 24, 2);
    Pixels first(40, 40, 24), second(40, 40, 24);
    CFusionImage f;
    ASSERT_EQ(f.SetSize(40, 40), 0);
    ASSERT_EQ(f.AddImage(24, a.bytes.data()), 0);
    ASSERT_EQ(f.AddImage(24, b.bytes.data()), 0);
    ASSERT_EQ(f.GetResult(24, first.bytes.data()), 0);
    ASSERT_EQ(f.GetResult(24, second.bytes.data()), 0);
    EXPECT_EQ(first.bytes, second.bytes);
}

// The three planes fused at once give the very bytes and plane values of the planes fused one
// after another, for each fuser and both depths.
TEST(FusionImage, PlanesFusedAtOnceEqualThePlanesOneAfterAnother) {
    const int methods[] = {CFusionImage::kLaplace, CFusionImage::kWavelet, CFusionImage::kDualTreeWavelet};
    for (int method : methods)
        for (int bpp : {24, 32}) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", " << bpp << " bits");
            Pixels got(70, 45, bpp), want(70, 45, bpp);
            CFusionImage atOnce(method), oneByOne(method);
            oneByOne.SetPlanesAtOnce(false);
            for (CFusionImage* f : {&atOnce, &oneByOne}) {
                ASSERT_EQ(f->SetSize(70, 45), 0);
                for (uint32_t seed : {7u, 8u, 9u}) ASSERT_EQ(f->AddImage(bpp, Textured(70, 45, bpp, seed).bytes.data()), 0);
            }
            ASSERT_EQ(atOnce.GetResult(bpp, got.bytes.data()), 0);
            ASSERT_EQ(oneByOne.GetResult(bpp, want.bytes.data()), 0);
            EXPECT_EQ(got.bytes, want.bytes);
            for (int plane = 0; plane < 3; ++plane)
                for (int y = 0; y < atOnce.PaddedHeight(); ++y)
                    for (int x = 0; x < atOnce.PaddedWidth(); ++x)
                        ASSERT_EQ(atOnce.Plane(plane).Row(y)[x], oneByOne.Plane(plane).Row(y)[x])
                            << "plane " << plane << " at " << x << ", " << y;
        }
}

namespace {

// The program's fusion whose planes' threads start or fail as a test says: `start(plane)` throws
// for a plane whose thread cannot start.
class ThreadStarts : public CFusionImage {
public:
    std::function<void(int plane)> start = [](int) {};
    int tried = 0;

protected:
    std::thread StartPlaneThread(PlaneWork work, int plane) override {
        ++tried;
        start(plane);
        return CFusionImage::StartPlaneThread(work, plane);
    }
};

}  // namespace

// Whatever a plane's thread start throws (no memory for the thread's state, no thread), the plane
// runs on the calling thread: every picture is fused, the result is that of the planes one after
// another, and the exception never reaches the caller nor leaves a started thread unjoined (Cr's
// start failing after Cb's thread started).
TEST(FusionImage, APlaneWhoseThreadCannotStartRunsOnTheCallingThread) {
    const struct {
        const char* name;
        std::function<void(int)> start;
    } cases[] = {
        {"Cb: no memory", [](int plane) { if (plane == 1) throw std::bad_alloc(); }},
        {"Cr: no memory", [](int plane) { if (plane == 2) throw std::bad_alloc(); }},
        {"both: no memory", [](int) { throw std::bad_alloc(); }},
        {"Cr: no thread", [](int plane) {
             if (plane == 2) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
         }},
    };
    Pixels want(70, 45, 24);
    CFusionImage oneByOne;
    oneByOne.SetPlanesAtOnce(false);
    ASSERT_EQ(oneByOne.SetSize(70, 45), 0);
    for (uint32_t seed : {7u, 8u, 9u}) ASSERT_EQ(oneByOne.AddImage(24, Textured(70, 45, 24, seed).bytes.data()), 0);
    ASSERT_EQ(oneByOne.GetResult(24, want.bytes.data()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadStarts f;
        f.start = c.start;
        ASSERT_EQ(f.SetSize(70, 45), 0);
        for (uint32_t seed : {7u, 8u, 9u}) {
            int status = -1;
            EXPECT_NO_THROW(status = f.AddImage(24, Textured(70, 45, 24, seed).bytes.data()));
            EXPECT_EQ(status, 0);
        }
        for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(f.PictureCount(plane), 3) << plane;
        Pixels got(70, 45, 24);
        int status = -1;
        EXPECT_NO_THROW(status = f.GetResult(24, got.bytes.data()));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(got.bytes, want.bytes);
        EXPECT_EQ(f.tried, 8) << "two starts in each of three adds and the result";
    }
}

TEST(FusionImage, TwoThreadsFeedingOneObjectFuseEveryPictureWhole) {
    // Two threads add pictures at once: the lock keeps each conversion and fusion whole, so the
    // result is the sequential one up to the order of summing the approximations.
    constexpr int kPictures = 12;
    std::vector<Pixels> pics;
    for (int i = 0; i < kPictures; ++i) pics.push_back(Textured(64, 48, 24, 100 + i));
    Pixels expected(64, 48, 24), got(64, 48, 24);
    {
        CFusionImage seq;
        ASSERT_EQ(seq.SetSize(64, 48), 0);
        for (const Pixels& p : pics) ASSERT_EQ(seq.AddImage(24, p.bytes.data()), 0);
        ASSERT_EQ(seq.GetResult(24, expected.bytes.data()), 0);
    }
    CFusionImage shared;
    ASSERT_EQ(shared.SetSize(64, 48), 0);
    std::atomic<int> failures{0};
    auto feed = [&](int first) {
        for (int i = first; i < kPictures; i += 2)
            if (shared.AddImage(24, pics[i].bytes.data()) != 0) failures.fetch_add(1);
    };
    std::thread other(feed, 1);
    feed(0);
    other.join();
    ASSERT_EQ(shared.GetResult(24, got.bytes.data()), 0);
    EXPECT_EQ(failures.load(), 0);
    int worst = 0;
    for (size_t i = 0; i < got.bytes.size(); ++i) worst = std::max(worst, std::abs(got.bytes[i] - expected.bytes[i]));
    EXPECT_LE(worst, 1);
}

namespace {

// Fails plane `failing` of the second picture fed.
class OnePlaneFails : public CFusionImage {
public:
    explicit OnePlaneFails(int failing) : m_failing(failing) {}
    // The picture is counted before its three planes fuse at once.
    int AddImage(int bitsPerPixel, const void* pixels) override {
        ++m_picture;
        return CFusionImage::AddImage(bitsPerPixel, pixels);
    }

protected:
    int FusePlane(int index) override {
        return m_picture == 2 && index == m_failing ? kFailed : CFusionImage::FusePlane(index);
    }

private:
    int m_failing, m_picture = 0;
};

}  // namespace

// A plane that fails would leave the other two a picture ahead (luma and chroma of different
// series): the series starts again, every fuser empty, and a result of nothing fused is refused.
TEST(FusionImage, APlaneThatFailsStartsTheSeriesAgainAndNothingFusedGivesNoResult) {
    const Pixels a = Textured(24, 16, 24, 1), b = Textured(24, 16, 24, 2);
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        OnePlaneFails f(failing);
        ASSERT_EQ(f.SetSize(24, 16), 0);
        ASSERT_EQ(f.AddImage(24, a.bytes.data()), 0);
        EXPECT_EQ(f.AddImage(24, b.bytes.data()), CFusionImage::kFailed);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(f.PictureCount(p), 0);
        Pixels out(24, 16, 24, 0x33);
        EXPECT_EQ(f.GetResult(24, out.bytes.data()), CFusionImage::kFailed);
        for (uint8_t v : out.bytes) ASSERT_EQ(v, 0x33) << "the last picture handed back as the result";
        ASSERT_EQ(f.AddImage(24, a.bytes.data()), 0);
        EXPECT_EQ(f.GetResult(24, out.bytes.data()), 0);
    }
}
