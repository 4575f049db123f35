// The video formats of the simulated capture source and the media types that describe them.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

namespace dv::sim {

struct SimVideoFormat {
    int width = 0, height = 0;
    GUID subtype = {};
    REFERENCE_TIME frameTime = 0;  // 100 ns units
};

// The capability list, in the order the stream configuration reports it.
int SimFormatCount();
SimVideoFormat SimFormatAt(int index);
// The format a new pin starts with.
SimVideoFormat SimDefaultFormat();

// Frame durations a capability accepts (60 to 1 frames per second).
constexpr REFERENCE_TIME kSimMinFrameTime = 166667;
constexpr REFERENCE_TIME kSimMaxFrameTime = 10000000;
// Sizes a 24-bit RGB header may ask for beyond the list.
constexpr int kSimMinSide = 16;
constexpr int kSimMaxSide = 4096;

// Bytes of one frame of the format (rows of 24-bit RGB padded to 4 bytes; YUY2 2 bytes a pixel).
DWORD SimFrameBytes(const SimVideoFormat& f);

// A new media type of the format in task memory (free with SimFreeMediaType); null when out of memory.
AM_MEDIA_TYPE* SimNewMediaType(const SimVideoFormat& f);
// Fills `mt` with the format (its format block in task memory); false when out of memory.
bool SimFillMediaType(const SimVideoFormat& f, AM_MEDIA_TYPE* mt);
// Copies a media type (its format block and counted unknown) into `to`.
bool SimCopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE& from);
void SimClearMediaType(AM_MEDIA_TYPE* mt);
void SimFreeMediaType(AM_MEDIA_TYPE* mt);

// The format a media type asks for: exactly one of the capability list, or, beyond it, any size
// in range with an uncompressed 24-bit RGB header (the source scales its chart to it). False when
// the source cannot give it.
bool SimFormatFromMediaType(const AM_MEDIA_TYPE& mt, SimVideoFormat* out);

// Capability i of the list as the 128-byte structure of IAMStreamConfig::GetStreamCaps.
void SimFillCaps(const SimVideoFormat& f, VIDEO_STREAM_CONFIG_CAPS* caps);

}  // namespace dv::sim
