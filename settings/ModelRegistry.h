// Per-model values in the registry: below HKEY_CURRENT_USER\<model key> (the settings-key column
// of the camera model table) the sub-keys "Filter" (picture words) and "Gain" (gains, exposure,
// mirrors), and for camera type 25 "Camera_%02d"\"Gain" (the tap gains and offsets that come
// with the camera). The functions only move values between the camera record and the registry;
// applying them to the camera is the caller's business.
#pragma once
#include <windows.h>

class CCameraUnit;

// Result bits of the reader and the writers: which sub-keys were read or written.
constexpr int kModelRegistryFilter = 1;
constexpr int kModelRegistryGain = 2;

// The "Gain" values a reader or writer takes: the image filter dialog's set, or the image-settings
// host's, which adds "GlobalReset", "GainMode" and "ExposureEx".
enum class GainValueSet { Filter, Host };

// Reads the camera model's values into the record. When neither sub-key could be read, the
// record gets the camera's defaults instead. A value that is missing, or not of its type and
// size (REG_DWORD of 4 bytes, "ExposureEx" REG_BINARY of 8), leaves its word unchanged. Returns
// the bits of the sub-keys read; 0 when the defaults were filled, and 0 without any change for a
// record whose type code has no model key.
int LoadModelRegistryValues(CCameraUnit& camera, GainValueSet set);
// Creates the keys as needed and writes the record's values. Returns the bits of the sub-keys
// written (0 when the model key could not be created or the type has no model key).
int SaveModelRegistryValues(const CCameraUnit& camera, GainValueSet set);

// The key the model keys lie below: HKEY_CURRENT_USER, or for its lifetime the key a test gives.
HKEY ModelRegistryRoot();
class ScopedModelRegistryRoot {
public:
    explicit ScopedModelRegistryRoot(HKEY root);
    ~ScopedModelRegistryRoot();
    ScopedModelRegistryRoot(const ScopedModelRegistryRoot&) = delete;
    ScopedModelRegistryRoot& operator=(const ScopedModelRegistryRoot&) = delete;

private:
    HKEY m_previous;
};
