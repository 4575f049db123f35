// The program's fusion with planes that fail when a test says so; it keeps how many pictures each
// plane's fuser held when it went.
#pragma once
#include <array>
#include <functional>

#include "image/fusion/FusionImage.h"

class FlakyFusion : public CFusionImage {
public:
    // Whether plane `plane` (0 Y, 1 Cb, 2 Cr) of the `picture`-th picture fed (from 1) fails.
    std::function<bool(int picture, int plane)> fails = [](int, int) { return false; };
    // The three fusers' picture counts, written as the object goes.
    std::array<int, 3>* countsAtEnd = nullptr;

    ~FlakyFusion() override {
        if (countsAtEnd)
            for (int p = 0; p < 3; ++p) (*countsAtEnd)[p] = PictureCount(p);
    }
    bool SeriesEqual() const { return PictureCount(0) == PictureCount(1) && PictureCount(1) == PictureCount(2); }
    // The picture is counted before its three planes fuse at once.
    int AddImage(int bitsPerPixel, const void* pixels) override {
        ++m_picture;
        return CFusionImage::AddImage(bitsPerPixel, pixels);
    }

protected:
    int FusePlane(int index) override { return fails(m_picture, index) ? kFailed : CFusionImage::FusePlane(index); }

private:
    int m_picture = 0;
};
