// How many video frames an AVI file holds, counted from its chunks rather than its headers: the
// check that a re-encoded recording is whole before the recording it came from is deleted.
#pragma once
#include <windows.h>

#include <cstdint>

namespace dv::avi {

// The video chunks ("##db" and "##dc") in the "movi" lists of every RIFF "AVI " and "AVIX" of the
// file at `path`, or -1 when it cannot be read, does not start with a RIFF "AVI ", or any chunk
// or list passes the end of its parent or of the file (a file cut short). Bytes after the last
// RIFF are allowed as far as they are whole chunks, and a tail shorter than a chunk header.
int64_t CountVideoFrames(LPCWSTR path);

}  // namespace dv::avi
