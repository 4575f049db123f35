// Particle labelling for the automatic counter: groups the MARK_SET cells of a mark map into
// 8-connected particles (one pass with a union-find of provisional labels, then one merge pass) and
// returns one record per particle that passes the size and shape limits.
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

#include "image/DibImage.h"
#include "image/ParticleMark.h"

struct ParticleRecord {
    int32_t nPixels;
    int32_t nCenterX;     // sum of the pixels' x / count (integer division)
    int32_t nCenterY;     // the same for y, counted from the picture's top row
    int32_t nUnused[5];   // not set by the labelling: zero
    RECT rcBounds;        // smallest x, smallest y, largest x, largest y, all inclusive
    uint64_t llValueSum;  // 16-bit samples of a 16-bit picture, else the first byte of each pixel
};
static_assert(sizeof(ParticleRecord) == 56);

// Labels are 0 .. kMaxParticleLabels - 1; kNoParticleLabel stands for none.
inline constexpr uint32_t kMaxParticleLabels = 500000;
inline constexpr uint32_t kNoParticleLabel = kMaxParticleLabels;
// Returned when the map needs more labels than there are: the output list is left empty.
inline constexpr int kParticleLabelOverflow = -1;

// `marks`: picture width x height cells, row pitch = width, rows in the picture's memory order
// (picture row y from the top is map row height - 1 - y). The map's outermost rows and columns are
// cleared first, so particles touching them never count; the map is left holding the labels.
// `rect`: top-down picture coordinates, right and bottom exclusive, NULL for the whole picture
// (kept inside the picture). A particle is returned when minPixels <= count <= maxPixels and
// aspectLimit > longer / shorter side of its bounds (each side the coordinate difference, 0 taken
// as 1). Returns the number of records written to `out` (emptied first), or
// kParticleLabelOverflow.
int LabelParticles(uint32_t* marks, const CDibImage* picture, const RECT* rect, int minPixels, int maxPixels,
                   double aspectLimit, std::vector<ParticleRecord>* out);
