/*
 * Converts text and bytes between C++ values and the Duktape stack. Each UTF-16 unit is encoded by
 * itself in one to three bytes, so a surrogate pair becomes two three-byte sequences and a lone
 * surrogate survives the round trip. Both push functions leave one new value on top of the stack;
 * ToText and ToBytes return copies that do not depend on the value staying there.
 */
#include "runtime/script/Text.h"

#include <cstring>

namespace script {

void PushText(duk_context* ctx, std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (wchar_t unit : text) {
    unsigned c = static_cast<unsigned short>(unit);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | c >> 6);
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+20AC becomes E2 82 AC: its top four bits, then twice six bits.
      bytes += static_cast<char>(0xE0 | c >> 12);
      bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

std::wstring ToText(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  // The coercion replaces the stack value at index with its string.
  const auto* bytes = reinterpret_cast<const unsigned char*>(duk_safe_to_lstring(ctx, index, &length));
  std::wstring text;
  text.reserve(length);
  for (duk_size_t i = 0; i < length;) {
    unsigned char b = bytes[i];
    // Bytes missing at the end count as zero, so a cut-off sequence never reads past the buffer.
    auto next = [&](duk_size_t k) { return i + k < length ? bytes[i + k] & 0x3Fu : 0u; };
    if (b < 0x80) {
      text += static_cast<wchar_t>(b);
      i += 1;
    } else if (b < 0xE0) {
      text += static_cast<wchar_t>((b & 0x1F) << 6 | next(1));
      i += 2;
    } else if (b < 0xF0) {
      text += static_cast<wchar_t>((b & 0x0F) << 12 | next(1) << 6 | next(2));
      i += 3;
    } else {  // a code point past the BMP pushed as UTF-8: two surrogates
      unsigned c = (b & 0x07) << 18 | next(1) << 12 | next(2) << 6 | next(3);
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      c -= 0x10000;
      text += static_cast<wchar_t>(0xD800 | c >> 10);
      text += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
      i += 4;
    }
  }
  return text;
}

void PushBytes(duk_context* ctx, std::string_view bytes) {
  void* data = duk_push_fixed_buffer(ctx, bytes.size());
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  duk_push_buffer_object(ctx, -1, 0, bytes.size(), DUK_BUFOBJ_ARRAYBUFFER);
  // The ArrayBuffer keeps the plain buffer alive, so only the object has to stay on the stack.
  duk_remove(ctx, -2);
}

std::optional<std::string> ToBytes(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_buffer_data(ctx, index)) return std::nullopt;
  duk_size_t size = 0;
  const auto* data = static_cast<const char*>(duk_get_buffer_data(ctx, index, &size));
  return data ? std::string(data, size) : std::string();
}

}  // namespace script
