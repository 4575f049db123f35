// The picture settings the soak run turns on, seeded where the camera start reads them: the
// camera model's registry key (its "Filter" and "Gain" sub-keys), not the settings file, whose
// [Filter1] words the start overwrites from that key. The key is put back as it was afterwards.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "app/AppMessages.h"

namespace bench::soak {

// One seeded word: where it lives below the model key, and the record word it becomes.
struct SeededWord {
    const wchar_t* subKey;  // "Filter" or "Gain"
    const wchar_t* name;
    int value;
    LiveFigure figure;       // the record word the program shows it as
    const wchar_t* label;    // for the run's printout
};

// Every adjustment away from its neutral value. The registry's "R_Gain" holds the record's blue
// gain word and "B_Gain" its red one (the reverse of the settings file's names).
const std::vector<SeededWord>& SeededWords();

// Writes SeededWords into the model key of camera type `type` below HKEY_CURRENT_USER for the
// scope's life, then restores the values it replaced (and removes keys it created).
class ScopedModelSeed {
public:
    explicit ScopedModelSeed(int type);
    ~ScopedModelSeed();
    ScopedModelSeed(const ScopedModelSeed&) = delete;
    ScopedModelSeed& operator=(const ScopedModelSeed&) = delete;

    const std::wstring& ModelKey() const { return modelKey_; }

private:
    struct Previous {
        std::wstring subKey, name;
        bool existed = false;
        DWORD value = 0;
    };
    std::wstring modelKey_;
    bool modelKeyExisted_ = false;
    std::vector<std::wstring> createdSubKeys_;
    std::vector<Previous> previous_;
};

}  // namespace bench::soak
