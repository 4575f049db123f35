/*
 * Seeds the picture-adjustment words into the camera model's registry key for the life of a
 * ScopedModelSeed and puts the key back in its destructor. The constructor records whether the
 * model key existed, which sub-keys it had to create and each word's earlier DWORD value, then
 * writes the seeded value. The destructor uses that record: it deletes the whole key if the run
 * made it, otherwise restores or deletes each value and then removes the created sub-keys. Key
 * creates or opens a sub-key with full access and closes it on scope exit.
 */
#include "SoakSeed.h"

#include <algorithm>

#include "Bench.h"
#include "camera/CameraModelTable.h"

namespace bench::soak {

namespace {

bool KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class Key {
public:
    explicit Key(const std::wstring& path) {
        const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                            &key_, nullptr);
        if (status != ERROR_SUCCESS) Refused("RegCreateKeyExW of the camera model's key", status);
    }
    ~Key() { RegCloseKey(key_); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

const std::vector<SeededWord>& SeededWords() {
    static const std::vector<SeededWord> words = {
        {L"Filter", L"Gamma", 140, kLiveGamma, L"gamma"},
        {L"Filter", L"Contrast", 20, kLiveContrast, L"contrast"},
        {L"Filter", L"Sharpness", 50, kLiveSharpness, L"sharpness"},
        {L"Filter", L"Brightness", 10, kLiveBrightness, L"brightness"},
        {L"Filter", L"Hue", 10, kLiveHue, L"hue"},
        {L"Filter", L"Saturation", 20, kLiveSaturation, L"saturation"},
        {L"Filter", L"B_Gain", 110, kLiveBayerRGain, L"red gain"},
        {L"Filter", L"R_Gain", 90, kLiveBayerBGain, L"blue gain"},
        {L"Gain", L"V_Mirror", 1, kLiveMirrorV, L"vertical flip"},
        {L"Gain", L"H_Mirror", 1, kLiveMirrorH, L"horizontal flip"},
    };
    return words;
}

ScopedModelSeed::ScopedModelSeed(int type) {
    const CameraModelInfo* model = FindCameraModel(type);
    // An empty registry key string counts as a type without a model key.
    Check(model && model->registryKey[0], "the soak's camera type has a model registry key");
    modelKey_ = model->registryKey;
    // Read before the loop, because the first Key below creates the model key.
    modelKeyExisted_ = KeyExists(modelKey_);
    for (const SeededWord& w : SeededWords()) {
        const std::wstring path = modelKey_ + L"\\" + w.subKey;
        // Checked before Key creates the path, so only sub-keys this run makes are recorded, each
        // once even though several words share "Filter" or "Gain".
        if (!KeyExists(path) && std::find(createdSubKeys_.begin(), createdSubKeys_.end(), path) == createdSubKeys_.end())
            createdSubKeys_.push_back(path);
        Key key(path);
        Previous p{w.subKey, w.name};
        DWORD type = 0, bytes = sizeof(p.value);
        // Only a REG_DWORD that fits the four bytes of value counts as existing; anything else is
        // deleted again in the destructor.
        p.existed = RegQueryValueExW(key.Get(), w.name, nullptr, &type, reinterpret_cast<BYTE*>(&p.value), &bytes) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
        previous_.push_back(p);
        const DWORD value = static_cast<DWORD>(w.value);
        const LONG status =
            RegSetValueExW(key.Get(), w.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        if (status != ERROR_SUCCESS) Refused("RegSetValueExW of a seeded picture word", status);
    }
}

ScopedModelSeed::~ScopedModelSeed() {
    // The program writes the whole key back when it closes: a key the run created goes again.
    if (!modelKeyExisted_) {
        RegDeleteTreeW(HKEY_CURRENT_USER, modelKey_.c_str());
        return;
    }
    for (const Previous& p : previous_) {
        Key key(modelKey_ + L"\\" + p.subKey);
        if (p.existed)
            RegSetValueExW(key.Get(), p.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&p.value),
                           sizeof(p.value));
        else
            RegDeleteValueW(key.Get(), p.name.c_str());
    }
    // Runs after the values are restored; a created sub-key held only seeded values, so dropping
    // it undoes them all.
    for (const std::wstring& path : createdSubKeys_) RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace bench::soak
