// The calls a caller of the multi-focus fusion makes: the fusion size, a new series, one picture
// more, the fused picture. CFusionImage is the program's; tests put their own in its place.
#pragma once
#include <memory>

class IFusionEngine {
public:
    virtual ~IFusionEngine() = default;
    virtual int SetSize(int width, int height) = 0;
    virtual int Reset() = 0;
    virtual int AddImage(int bitsPerPixel, const void* pixels) = 0;
    virtual int GetResult(int bitsPerPixel, void* pixels) = 0;
};

// A new CFusionImage with the program's fusers.
std::unique_ptr<IFusionEngine> MakeFusionEngine();
