// Helpers the picture-file codecs share (not for callers outside the picture-file code).
#pragma once
#include <cstdio>

namespace picture_detail {

// Closes a file written by a codec; when the write failed or the close reports an error, the
// partly written file is removed. Returns 1 only for a complete file.
int FinishWrittenFile(FILE* file, const wchar_t* path, bool ok);

// N values whose MSB-aligned 16-bit samples are shifted down to N bits after a load; for others
// the samples stay as the file holds them.
inline bool ShiftedBits(int bits) { return bits == 10 || bits == 12 || bits == 13 || bits == 14; }

}  // namespace picture_detail
