// Names of still pictures: a base name and a running number, or the local time to the
// millisecond, with the extension of the file type. An automatic name never names a file that
// is already there.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>

namespace dv::view {

// 1 ".bmp", 2 ".jpg", 3 ".tif", 4 ".png"; any other type "".
const wchar_t* StillExtension(int fileType);

// The path of the next still in `folder`: with `autoMode`, "%s%04d%s" of `base`, the running
// number (taken from `number` and advanced) and the extension; else the time stamp
// "%4d%02d%02d%02d%02d%02d%03d%s" of `now`. A name whose file exists, or whose stem is taken
// (StemTaken), is passed over: the next number, or the stamp with "_2", "_3", ... before the extension. 0 when
// the path does not fit.
int MakeStillPath(wchar_t* out, size_t size, const wchar_t* folder, int autoMode, const wchar_t* base, int fileType,
                  std::atomic<int>& number, const SYSTEMTIME& now);

// Whether a new picture at `path` would share its measurement data with another picture: a
// picture of the same stem under another extension exists (the loader takes the ".mes" beside
// any picture of the stem), or a ".mes" of the stem exists while `path` itself does not (left by
// a picture of the stem since deleted, or of an earlier run). Overwriting `path` takes over its
// own ".mes". 1 also when the path cannot be split.
int StemTaken(const wchar_t* path);

// The ".mes" file beside a picture: "%s%s%s.mes" of its drive, folder and name. 0 when it does
// not fit.
int MesPathOf(const wchar_t* picture, wchar_t* out, size_t size);

}  // namespace dv::view
