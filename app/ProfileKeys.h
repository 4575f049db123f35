// Key tables of the settings file: each row names a key, its kind, the field it binds, its default
// and the range a read value must lie in. A little code reads, writes and defaults whole tables
// through the private-profile functions.
#pragma once
#include <windows.h>

#include <cstddef>

enum class KeyKind {
    Int,     // "%d", GetPrivateProfileIntW
    Long,    // the same, for LONG fields (font heights, points, rectangles)
    Color,   // the same, for COLORREF fields (written signed)
    Byte,    // "%d", stored back as a byte (font character sets)
    Double,  // "%f" (or "%.17g" where "%f" would not read back alike), read as text of at most 400 characters
    Text,    // as it stands, read into the field with the field's size as the limit
};

// The field of a row inside the object the table is applied to.
using FieldOf = void* (*)(void* object);

struct ProfileKey {
    const wchar_t* name;
    KeyKind kind;
    FieldOf field;
    double def = 0;                  // default of Int, Byte and Double keys
    const wchar_t* defText = L"";    // default of Text keys
    int chars = 0;                   // Text: the field's size in characters
    double lo = 1, hi = 0;           // accepted range of read values; lo > hi accepts any
    bool (*accepts)(double v) = nullptr;  // in place of the range, for values that are not one interval
};

// Rows with a range, for values used as indexes, sizes, counts or divisors.
constexpr ProfileKey RangedKey(const wchar_t* name, KeyKind kind, FieldOf field, double def, double lo, double hi) {
    return ProfileKey{name, kind, field, def, L"", 0, lo, hi};
}
// Rows whose accepted values are a set the range cannot state (codes with gaps).
constexpr ProfileKey CheckedKey(const wchar_t* name, KeyKind kind, FieldOf field, double def, bool (*accepts)(double)) {
    return ProfileKey{name, kind, field, def, L"", 0, 1, 0, accepts};
}
constexpr ProfileKey TextKey(const wchar_t* name, FieldOf field, int chars, const wchar_t* def = L"") {
    return ProfileKey{name, KeyKind::Text, field, 0, def, chars};
}

// The row's name, or "<name>_<index>" when index is not negative (calibration entries).
void ProfileKeyName(const ProfileKey& key, int index, wchar_t* out, size_t cap);

// Reads one key with the field's current value as default. A value outside the row's range, and a
// double that is not a finite number, leaves the field unchanged.
void ReadProfileKey(const ProfileKey& key, void* object, LPCWSTR section, LPCWSTR ini, int index = -1);
void WriteProfileKey(const ProfileKey& key, void* object, LPCWSTR section, LPCWSTR ini, int index = -1);
void DefaultProfileKey(const ProfileKey& key, void* object);

template <size_t N>
void ReadProfileKeys(const ProfileKey (&keys)[N], void* object, LPCWSTR section, LPCWSTR ini, int index = -1) {
    for (const ProfileKey& k : keys) ReadProfileKey(k, object, section, ini, index);
}
template <size_t N>
void WriteProfileKeys(const ProfileKey (&keys)[N], void* object, LPCWSTR section, LPCWSTR ini, int index = -1) {
    for (const ProfileKey& k : keys) WriteProfileKey(k, object, section, ini, index);
}
template <size_t N>
void DefaultProfileKeys(const ProfileKey (&keys)[N], void* object) {
    for (const ProfileKey& k : keys) DefaultProfileKey(k, object);
}

// Single values outside the tables.
int ReadProfileInt(LPCWSTR section, LPCWSTR key, int current, LPCWSTR ini);
void WriteProfileInt(LPCWSTR section, LPCWSTR key, int value, LPCWSTR ini);
// Every key write of the tables goes through this: to the open ProfileBatch of the file, else to the file.
void WriteProfileText(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR ini);
// Reads into `field` (size `chars`) with `def` as default; def may be the field itself.
void ReadProfileText(LPCWSTR section, LPCWSTR key, LPCWSTR def, wchar_t* field, int chars, LPCWSTR ini);

// The field binding of a row: FIELD(Type, member.path) gives the address of that member.
#define PROFILE_FIELD(Type, member) [](void* o) -> void* { return &static_cast<Type*>(o)->member; }
