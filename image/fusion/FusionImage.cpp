#include "image/fusion/FusionImage.h"

#include <cstdint>
#include <new>
#include <thread>

#include "image/fusion/FusionDWT.h"
#include "image/fusion/FusionLaplace.h"

using FUSION::CFloatImage;
using FUSION::CFusion;
using FUSION::CRef;

namespace {

CRef<CFusion> NewFuser(int method) {
    switch (method) {
        case CFusionImage::kLaplace: return CRef<CFusion>(new FUSION::CFusionLaplace);
        case CFusionImage::kWavelet: return CRef<CFusion>(new FUSION::CFusionDWT);
        case CFusionImage::kDualTreeWavelet: return CRef<CFusion>(new FUSION::CFusionCDWT);
        default: return {};
    }
}

int PaddedSide(int side) {
    int padded = 2;
    while (padded < side) padded *= 2;
    return padded;
}

// The largest side SetSize takes: its padding stays an int.
constexpr int kMaxSide = 1 << 30;

// Truncation toward zero of a value that is far inside the int range for any real picture; the
// bound only keeps the conversion defined for wild values (their bytes saturate either way).
inline int32_t Truncate(float v, float bound) {
    if (v != v) return 0;
    if (v > bound) v = bound;
    if (v < -bound) v = -bound;
    return static_cast<int32_t>(v);
}

inline uint8_t Saturate(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A plane's work as the thread that runs it takes it: no allocation of its own.
template <class Work>
CFusionImage::PlaneWork PlaneWorkOf(Work& work) {
    return {[](void* context, int plane) { (*static_cast<Work*>(context))(plane); }, &work};
}

}  // namespace

bool CFusionImageContainer::CreateFusers(int method) {
    for (auto& fuser : m_fusers) fuser.Reset();
    try {
        for (auto& fuser : m_fusers) {
            fuser = NewFuser(method);
            if (fuser && !fuser->Initialize()) return false;
        }
    } catch (const std::bad_alloc&) {
        for (auto& fuser : m_fusers) fuser.Reset();
        return false;
    }
    return true;
}

// Cb and Cr on two threads of their own, Y on the calling thread. Each plane has its own fuser and
// plane, so the three share nothing; the object's lock is held by the caller throughout. Where a
// plane's thread cannot be started, whatever the start throws (no thread, no memory), that plane
// runs here, after the threads that did start.
void CFusionImage::ForEachPlane(PlaneWork work) {
    if (!m_bPlanesAtOnce) {
        for (int i = 0; i < CFusionImageContainer::kPlanes; ++i) work(i);
        return;
    }
    std::thread others[CFusionImageContainer::kPlanes - 1];
    bool started[CFusionImageContainer::kPlanes - 1] = {};
    for (int i = 1; i < CFusionImageContainer::kPlanes; ++i) {
        try {
            others[i - 1] = StartPlaneThread(work, i);
            started[i - 1] = others[i - 1].joinable();
        } catch (...) {
            started[i - 1] = false;
        }
    }
    work(0);
    for (int i = 1; i < CFusionImageContainer::kPlanes; ++i)
        if (!started[i - 1]) work(i);
    for (std::thread& t : others)
        if (t.joinable()) t.join();
}

std::thread CFusionImage::StartPlaneThread(PlaneWork work, int plane) {
    return std::thread([work, plane] { work(plane); });
}

CFusionImage::CFusionImage() : CFusionImage(kLaplace) {}

CFusionImage::CFusionImage(int method) : m_nMethod(method) {
    m_pContainer.reset(new (std::nothrow) CFusionImageContainer);
    if (m_pContainer) m_pContainer->CreateFusers(m_nMethod);
}

CFusionImage::~CFusionImage() = default;

std::unique_ptr<IFusionEngine> MakeFusionEngine() { return std::make_unique<CFusionImage>(); }

int CFusionImage::RowPitch(int width, int bitsPerPixel) {
    if (bitsPerPixel == 32) return width * 4;
    return ((width * 24 + 31) / 32) * 4;
}

bool CFusionImage::HasPlanes() const {
    return m_pContainer && m_nWidth > 0 && m_nHeight > 0 && !m_pContainer->m_planes[0].IsEmpty();
}

int CFusionImage::SetSize(int width, int height) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pContainer) return kFailed;
    for (auto& plane : m_pContainer->m_planes) plane.Release();
    m_nWidth = m_nHeight = m_nPaddedWidth = m_nPaddedHeight = 0;
    if (width > kMaxSide || height > kMaxSide) return kFailed;
    const int paddedWidth = PaddedSide(width), paddedHeight = PaddedSide(height);
    try {
        for (auto& plane : m_pContainer->m_planes) plane.Create(paddedWidth, paddedHeight);
    } catch (const std::bad_alloc&) {
        for (auto& plane : m_pContainer->m_planes) plane.Release();
        return kFailed;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nPaddedWidth = paddedWidth;
    m_nPaddedHeight = paddedHeight;
    return kOk;
}

int CFusionImage::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pContainer) return kFailed;
    return m_pContainer->CreateFusers(m_nMethod) ? kOk : kFailed;
}

int CFusionImage::FusePlane(int index) {
    CFusion* fuser = m_pContainer->m_fusers[index].Get();
    return fuser && fuser->AddImage(m_pContainer->m_planes[index]) == CFusion::kOk ? kOk : kFailed;
}

int CFusionImage::AddImage(int bitsPerPixel, const void* pixels) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!HasPlanes() || !pixels) return kFailed;
    if (bitsPerPixel == 24) RgbToYcc(pixels, 3);
    if (bitsPerPixel == 32) RgbToYcc(pixels, 4);
    int results[CFusionImageContainer::kPlanes] = {};
    auto fuse = [&](int i) { results[i] = FusePlane(i); };
    ForEachPlane(PlaneWorkOf(fuse));
    int result = kOk;
    for (int r : results)
        if (r != kOk) result = kFailed;
    if (result != kOk) m_pContainer->CreateFusers(m_nMethod);
    return result;
}

int CFusionImage::PictureCount(int plane) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pContainer || plane < 0 || plane >= CFusionImageContainer::kPlanes) return -1;
    const CFusion* fuser = m_pContainer->m_fusers[plane].Get();
    return fuser ? fuser->PictureCount() : -1;
}

int CFusionImage::GetResult(int bitsPerPixel, void* pixels) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!HasPlanes() || !pixels) return kFailed;
    int results[CFusionImageContainer::kPlanes] = {};
    auto result = [&](int i) {
        CFusion* fuser = m_pContainer->m_fusers[i].Get();
        // A fuser holding no picture leaves its plane as the last conversion: no result.
        const bool fused =
            fuser && fuser->PictureCount() > 0 && fuser->GetResult(&m_pContainer->m_planes[i]) == CFusion::kOk;
        results[i] = fused ? kOk : kFailed;
    };
    ForEachPlane(PlaneWorkOf(result));
    for (int r : results)
        if (r != kOk) return kFailed;
    if (bitsPerPixel == 24) YccToRgb(pixels, 3);
    if (bitsPerPixel == 32) YccToRgb(pixels, 4);
    return kOk;
}

void CFusionImage::RgbToYcc24(const void* pixels) { RgbToYcc(pixels, 3); }
void CFusionImage::RgbToYcc32(const void* pixels) { RgbToYcc(pixels, 4); }
void CFusionImage::YccToRgb24(void* pixels) const { YccToRgb(pixels, 3); }
void CFusionImage::YccToRgb32(void* pixels) const { YccToRgb(pixels, 4); }

namespace {

// Every product of a weight and a byte, made once per picture: the sums below add the same doubles
// in the same order as the formulas written out.
struct YccProducts {
    double y[3][256], cb[3][256], cr[3][256];
    YccProducts() {
        const double wy[3] = {0.256788, 0.504129, 0.097906}, wcb[3] = {0.148223, 0.290993, 0.439216},
                     wcr[3] = {0.439216, 0.367788, 0.071427};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 3; ++i) y[i][b] = wy[i] * b, cb[i][b] = wcb[i] * b, cr[i][b] = wcr[i] * b;
    }
};

}  // namespace

// BT.601 studio swing with byte 0 taken as red and byte 2 as blue, in double precision:
//   Y  = 0.504129 b1 + 0.256788 b0 + 0.097906 b2 + 16
//   Cb = 0.439216 b2 - (0.148223 b0 + 0.290993 b1) + 128
//   Cr = 0.439216 b0 - 0.367788 b1 - 0.071427 b2 + 128
// The inverse uses the same byte order, so colours come back unchanged.
void CFusionImage::RgbToYcc(const void* pixels, int pixelBytes) {
    if (!HasPlanes()) return;
    const YccProducts products;  // 18 KB on the stack: nothing allocated per picture
    const auto &ty = products.y, &tcb = products.cb, &tcr = products.cr;
    const int pitch = RowPitch(m_nWidth, pixelBytes * 8);
    const CFloatImage &py = m_pContainer->m_planes[0], &pcb = m_pContainer->m_planes[1],
                      &pcr = m_pContainer->m_planes[2];
    for (int y = 0; y < m_nHeight; ++y) {
        const uint8_t* p = static_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
        float *ry = py.Row(y), *rcb = pcb.Row(y), *rcr = pcr.Row(y);
        for (int x = 0; x < m_nWidth; ++x, p += pixelBytes) {
            const uint8_t b0 = p[0], b1 = p[1], b2 = p[2];
            ry[x] = static_cast<float>(ty[1][b1] + ty[0][b0] + ty[2][b2] + 16.0);
            rcb[x] = static_cast<float>(tcb[2][b2] - (tcb[0][b0] + tcb[1][b1]) + 128.0);
            rcr[x] = static_cast<float>(tcr[0][b0] - tcr[1][b1] - tcr[2][b2] + 128.0);
        }
    }
}

// 16.16 fixed point with the BT.601 inverse coefficients x 65,536.
void CFusionImage::YccToRgb(void* pixels, int pixelBytes) const {
    if (!HasPlanes()) return;
    const int pitch = RowPitch(m_nWidth, pixelBytes * 8);
    const CFloatImage &py = m_pContainer->m_planes[0], &pcb = m_pContainer->m_planes[1],
                      &pcr = m_pContainer->m_planes[2];
    constexpr float kLumaBound = 1 << 28, kChromaBound = 1 << 12;
    for (int y = 0; y < m_nHeight; ++y) {
        uint8_t* p = static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
        const float *ry = py.Row(y), *rcb = pcb.Row(y), *rcr = pcr.Row(y);
        for (int x = 0; x < m_nWidth; ++x, p += pixelBytes) {
            const int32_t yv = Truncate((ry[x] - 16.0f) * 76309.0f, kLumaBound);
            const int32_t cb = Truncate(rcb[x] - 128.0f, kChromaBound);
            const int32_t cr = Truncate(rcr[x] - 128.0f, kChromaBound);
            p[2] = Saturate((yv + 132201 * cb) >> 16);
            p[1] = Saturate((yv - 53278 * cr - 25674 * cb) >> 16);
            p[0] = Saturate((yv + 104597 * cr) >> 16);
        }
    }
}
