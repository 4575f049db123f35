#include "app/ProfileKeys.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "app/ProfileBatch.h"
#include "platform/Texts.h"

namespace {

// Every value is formatted in a cleared buffer of this many characters before it is written, and
// read back through one as large: "%f" of any finite double (up to 309 digits before the point)
// fits, so a value reads back as it was written (a shorter buffer cut 1e308 to 1e62).
constexpr int kValueChars = 400;

// "%f" as the file has always held its real numbers; where that would not read back as the same
// value (below a millionth, or a digit past the sixth decimal), the shortest exact form instead.
void FormatReal(wchar_t (&text)[kValueChars], double v) {
    FormatText(text, L"%f", v);
    if (wcstod(text, nullptr) != v) FormatText(text, L"%.17g", v);
}

bool InRange(const ProfileKey& key, double v) {
    if (key.accepts) return key.accepts(v);
    return key.lo > key.hi || (v >= key.lo && v <= key.hi);
}

// Integer fields (int, LONG, COLORREF, BYTE), read with their current value as default.
template <class T>
void ReadIntegerField(const ProfileKey& key, void* field, LPCWSTR section, LPCWSTR name, LPCWSTR ini) {
    T* p = static_cast<T*>(field);
    int v = ReadProfileInt(section, name, static_cast<int>(*p), ini);
    if (InRange(key, v)) *p = static_cast<T>(v);
}

}  // namespace

void ProfileKeyName(const ProfileKey& key, int index, wchar_t* out, size_t cap) {
    if (index < 0) FormatText(out, cap, L"%s", key.name);
    else FormatText(out, cap, L"%s_%d", key.name, index);
}

int ReadProfileInt(LPCWSTR section, LPCWSTR key, int current, LPCWSTR ini) {
    return static_cast<int>(GetPrivateProfileIntW(section, key, current, ini));
}

void WriteProfileInt(LPCWSTR section, LPCWSTR key, int value, LPCWSTR ini) {
    wchar_t text[kValueChars] = {};
    FormatText(text, L"%d", value);
    WriteProfileText(section, key, text, ini);
}

void WriteProfileText(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR ini) {
    if (!ProfileBatch::Take(section, key, value, ini)) WritePrivateProfileStringW(section, key, value, ini);
}

void ReadProfileText(LPCWSTR section, LPCWSTR key, LPCWSTR def, wchar_t* field, int chars, LPCWSTR ini) {
    if (chars <= 0) return;
    // The default is copied first: it may be the field that receives the value.
    std::vector<wchar_t> fallback(chars, 0);
    wcsncpy(fallback.data(), def ? def : L"", chars - 1);
    GetPrivateProfileStringW(section, key, fallback.data(), field, chars, ini);
    field[chars - 1] = 0;
}

void ReadProfileKey(const ProfileKey& key, void* object, LPCWSTR section, LPCWSTR ini, int index) {
    wchar_t name[128];
    ProfileKeyName(key, index, name, 128);
    void* field = key.field(object);
    switch (key.kind) {
    case KeyKind::Int:
        ReadIntegerField<int>(key, field, section, name, ini);
        break;
    case KeyKind::Long:
        ReadIntegerField<LONG>(key, field, section, name, ini);
        break;
    case KeyKind::Color:
        ReadIntegerField<COLORREF>(key, field, section, name, ini);
        break;
    case KeyKind::Byte:
        ReadIntegerField<BYTE>(key, field, section, name, ini);
        break;
    case KeyKind::Double: {
        double* p = static_cast<double*>(field);
        wchar_t def[kValueChars] = {};
        wchar_t text[kValueChars] = {};
        FormatReal(def, *p);
        GetPrivateProfileStringW(section, name, def, text, kValueChars, ini);
        double v = wcstod(text, nullptr);
        if (std::isfinite(v) && InRange(key, v)) *p = v;
        break;
    }
    case KeyKind::Text:
        ReadProfileText(section, name, static_cast<wchar_t*>(field), static_cast<wchar_t*>(field), key.chars, ini);
        break;
    }
}

void WriteProfileKey(const ProfileKey& key, void* object, LPCWSTR section, LPCWSTR ini, int index) {
    wchar_t name[128];
    ProfileKeyName(key, index, name, 128);
    const void* field = key.field(object);
    wchar_t text[kValueChars] = {};
    switch (key.kind) {
    case KeyKind::Int:
        FormatText(text, L"%d", *static_cast<const int*>(field));
        break;
    case KeyKind::Long:
        FormatText(text, L"%d", static_cast<int>(*static_cast<const LONG*>(field)));
        break;
    case KeyKind::Color:
        FormatText(text, L"%d", static_cast<int>(*static_cast<const COLORREF*>(field)));
        break;
    case KeyKind::Byte:
        FormatText(text, L"%d", static_cast<int>(*static_cast<const BYTE*>(field)));
        break;
    case KeyKind::Double:
        FormatReal(text, *static_cast<const double*>(field));
        break;
    case KeyKind::Text:
        WriteProfileText(section, name, static_cast<const wchar_t*>(field), ini);
        return;
    }
    WriteProfileText(section, name, text, ini);
}

void DefaultProfileKey(const ProfileKey& key, void* object) {
    void* field = key.field(object);
    switch (key.kind) {
    case KeyKind::Int:
        *static_cast<int*>(field) = static_cast<int>(key.def);
        break;
    case KeyKind::Long:
        *static_cast<LONG*>(field) = static_cast<LONG>(key.def);
        break;
    case KeyKind::Color:
        *static_cast<COLORREF*>(field) = static_cast<COLORREF>(key.def);
        break;
    case KeyKind::Byte:
        *static_cast<BYTE*>(field) = static_cast<BYTE>(key.def);
        break;
    case KeyKind::Double:
        *static_cast<double*>(field) = key.def;
        break;
    case KeyKind::Text: {
        wchar_t* p = static_cast<wchar_t*>(field);
        wmemset(p, 0, key.chars);
        wcsncpy(p, key.defText ? key.defText : L"", key.chars - 1);
        break;
    }
    }
}
