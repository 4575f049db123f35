// Texts by string id in the interface language the application object has chosen.
#pragma once
#include "platform/Texts.h"

// Loads string `id` in the current interface language of the application object. The result is
// meant to be passed on directly as an argument.
wchar_t* LoadText(wchar_t* buf, size_t cap, UINT id);
template <size_t N>
wchar_t* LoadText(wchar_t (&buf)[N], UINT id) {
    return LoadText(buf, N, id);
}
