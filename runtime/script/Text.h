// Strings between the tree's UTF-16 and Duktape's internal CESU-8, where every UTF-16 unit,
// a lone surrogate too, stays one script character.
#pragma once
#include <string>
#include <string_view>

#include "duktape.h"

namespace script {

void PushText(duk_context* ctx, std::wstring_view text);
// The value at index as a string (coerced as String() does).
std::wstring ToText(duk_context* ctx, duk_idx_t index);

}  // namespace script
