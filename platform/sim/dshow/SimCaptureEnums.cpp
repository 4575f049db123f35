/*
 * Hands out a held media type as a new copy in task memory; when the copy fails, the block is
 * freed and the out pointer is left null.
 */
#include "sim/dshow/SimCaptureEnums.h"

namespace dv::sim {

bool SimMediaTypeEntries::HandOut(const AM_MEDIA_TYPE& type, AM_MEDIA_TYPE** out) {
    *out = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!*out) return false;
    if (SimCopyMediaType(*out, type)) return true;
    CoTaskMemFree(*out);
    *out = nullptr;
    return false;
}

}  // namespace dv::sim
