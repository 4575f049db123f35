// Multi-focus fusion front end: pictures of one scene at different focus settings, fed one by one
// as bottom-up DIB pixel blocks (24 or 32 bits per pixel), become one picture that is sharp
// everywhere. Each picture is converted into Y, Cb and Cr float planes padded to power-of-two
// sides, and each plane is fused by its own fuser; the three fuse at once (Y on the calling thread,
// Cb and Cr on two threads of the object's own for the call).
//
// SetSize, Reset, AddImage and GetResult take the object's lock: the multi-focus tool calls them
// from the thread that processes frames and from its own worker.
#pragma once
#include <memory>
#include <mutex>
#include <thread>

#include "image/fusion/FloatImage.h"
#include "image/fusion/Fusion.h"
#include "image/fusion/FusionEngine.h"

// The three planes (Y, Cb, Cr) and one fuser per plane, in that order.
class CFusionImageContainer {
public:
    static constexpr int kPlanes = 3;

    virtual ~CFusionImageContainer() = default;

    // Releases the fusers and creates initialised new ones: 0 Laplacian pyramid, 1 wavelet,
    // 2 dual-tree complex wavelet; any other method leaves none. False when they could not be made.
    bool CreateFusers(int method);

    FUSION::CFloatImage m_planes[kPlanes];
    FUSION::CRef<FUSION::CFusion> m_fusers[kPlanes];
};

class CFusionImage : public IFusionEngine {
public:
    enum Method { kLaplace = 0, kWavelet = 1, kDualTreeWavelet = 2 };
    static constexpr int kOk = 0;
    static constexpr int kFailed = 4;

    CFusionImage();  // the Laplacian pyramid fusers, as the program uses them
    // Another method, for comparing the fusers; the method stays for the object's life.
    explicit CFusionImage(int method);
    ~CFusionImage() override;
    CFusionImage(const CFusionImage&) = delete;
    CFusionImage& operator=(const CFusionImage&) = delete;

    // Stores the picture size and replaces the planes by zero-filled planes of the padded size
    // (powers of two, at least 2). The fusers keep what they hold. 4 (and no planes) when the
    // planes cannot be allocated.
    int SetSize(int width, int height) override;
    // New fusers of the object's method; the planes stay.
    int Reset() override;
    // Converts the picture (24 or 32 bits per pixel; other depths convert nothing) into the planes
    // and fuses each plane. 0, or 4 when any plane's fusion failed or no size is set. A plane that
    // failed would leave the other two a picture ahead (luma and chroma of different pictures), so
    // then the series starts again: new fusers, none holding a picture.
    int AddImage(int bitsPerPixel, const void* pixels) override;
    // Asks each fuser for its result, then converts the planes into `pixels` (24 or 32 bits per
    // pixel; other depths write nothing). 0, or 4 (nothing written) when a fuser failed, holds no
    // picture (nothing was fused) or no size is set.
    int GetResult(int bitsPerPixel, void* pixels) override;
    // Pictures the fuser of plane 0 Y, 1 Cb or 2 Cr holds; -1 when it has none.
    int PictureCount(int plane) const;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int PaddedWidth() const { return m_nPaddedWidth; }
    int PaddedHeight() const { return m_nPaddedHeight; }
    int GetMethod() const { return m_nMethod; }
    // Off: the planes are fused one after another on the calling thread (the same results; for
    // comparing the two).
    void SetPlanesAtOnce(bool on) { m_bPlanesAtOnce = on; }
    // Bytes per row of the caller's pixels.
    static int RowPitch(int width, int bitsPerPixel);

    // The conversions between the caller's pixels (width x height) and the planes.
    void RgbToYcc24(const void* pixels);
    void RgbToYcc32(const void* pixels);
    void YccToRgb24(void* pixels) const;
    void YccToRgb32(void* pixels) const;
    // Plane 0 Y, 1 Cb, 2 Cr (unguarded: for a caller that alone uses the object).
    const FUSION::CFloatImage& Plane(int index) const { return m_pContainer->m_planes[index]; }

    // One plane's work (0 Y, 1 Cb, 2 Cr) as a plane's thread runs it.
    struct PlaneWork {
        void (*run)(void* context, int plane);
        void* context;
        void operator()(int plane) const { run(context, plane); }
    };

protected:
    // Fuses plane `index` (0 Y, 1 Cb, 2 Cr), as converted, by its fuser: 0, or 4 when it failed.
    // Called for the three planes at once from three threads: an override touches only its plane.
    virtual int FusePlane(int index);
    // Starts the thread that runs `work(plane)` (tests: a start that throws).
    virtual std::thread StartPlaneThread(PlaneWork work, int plane);

private:
    // Runs `work` for the three planes, at once unless SetPlanesAtOnce(false).
    void ForEachPlane(PlaneWork work);
    void RgbToYcc(const void* pixels, int pixelBytes);
    void YccToRgb(void* pixels, int pixelBytes) const;
    bool HasPlanes() const;

    mutable std::mutex m_lock;
    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nPaddedHeight = 0;
    int m_nPaddedWidth = 0;
    std::unique_ptr<CFusionImageContainer> m_pContainer;
    int m_nMethod = kLaplace;
    bool m_bPlanesAtOnce = true;
};
