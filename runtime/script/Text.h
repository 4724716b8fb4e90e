// Strings between the tree's UTF-16 and Duktape's internal CESU-8, where every UTF-16 unit,
// a lone surrogate too, stays one script character; and bytes as ArrayBuffers.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "duktape.h"

namespace script {

void PushText(duk_context* ctx, std::wstring_view text);
// The value at index as a string (coerced as String() does).
std::wstring ToText(duk_context* ctx, duk_idx_t index);
// A new ArrayBuffer that holds a copy of bytes.
void PushBytes(duk_context* ctx, std::string_view bytes);
// The bytes of the ArrayBuffer (or the part of one that a typed array or DataView shows) at
// index; none when the value is no such object.
std::optional<std::string> ToBytes(duk_context* ctx, duk_idx_t index);

}  // namespace script
