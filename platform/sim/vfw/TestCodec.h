// The project's lossless test compressor: a Video for Windows codec driver (DravionTestCodec.dll)
// that the scripts register in the build's Wine prefix, so that the movie settings and the
// re-encoding of recordings have a compressor to choose. It takes 24-bit bottom-up RGB and stores
// each byte as its difference to the byte before (rows padded to 4 bytes), which its decompressor
// undoes exactly.
#pragma once
#include <windows.h>

namespace dv::sim {

// The codec's four-character code "DVLS" and its description; the description is the code itself,
// as Wine's DirectShow names every codec of its video compressor category by its code.
constexpr DWORD kTestCodecHandler = 'D' | ('V' << 8) | ('L' << 16) | ('S' << 24);
constexpr wchar_t kTestCodecName[] = L"DVLS";
constexpr wchar_t kTestCodecDescription[] = L"DVLS";

}  // namespace dv::sim
