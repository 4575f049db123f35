// How many video frames an AVI file holds, counted from its chunks rather than its headers: the
// check that a re-encoded recording is whole before the recording it came from is deleted.
#pragma once
#include <windows.h>

#include <cstdint>

namespace dv::avi {

// The video chunks ("##db" and "##dc") in the "movi" lists of every RIFF "AVI " and "AVIX" of the
// file at `path`, or -1 when it cannot be read, is not one RIFF "AVI " followed only by RIFF "AVIX"
// segments, any chunk or list passes the end of its parent or of the file (a file cut short), or
// any byte follows the last RIFF but the pad byte of an odd one, or the eight zero bytes (an empty
// chunk header of no name) that the graph's multiplexer leaves after its RIFF.
int64_t CountVideoFrames(LPCWSTR path);

}  // namespace dv::avi
