/*
 * Looks up named references by longest prefix in a static table and maps numeric ones to the
 * character they stand for.
 */
#include "runtime/dom/CharacterReferences.h"

#include <algorithm>
#include <iterator>

namespace dom {

namespace {
// Entries must be sorted by Name in plain wstring_view order, or the binary search misses some.
constexpr TNamedReference kNamed[] = {
#include "NamedReferences.inc"
};

// 0x80 to 0x9F as windows-1252 reads them; the five it leaves undefined stay as they are.
constexpr char16_t kC1[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};
}  // namespace

const TNamedReference* LongestNamedReference(std::wstring_view text) {
  auto less = [](const TNamedReference& r, std::wstring_view name) { return r.Name < name; };
  // Tries the whole text first, then ever shorter prefixes, so the first hit is the longest; each
  // length costs one binary search, and empty text gives null.
  for (size_t length = text.size(); length > 0; --length) {
    std::wstring_view name = text.substr(0, length);
    auto it = std::lower_bound(std::begin(kNamed), std::end(kNamed), name, less);
    if (it != std::end(kNamed) && it->Name == name) return &*it;
  }
  return nullptr;
}

char32_t NumericReferenceValue(char32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  // 0x80 gives entry 0, the euro sign 0x20AC, while 0x81 maps to itself.
  if (code >= 0x80 && code <= 0x9F) return kC1[code - 0x80];
  return code;
}

}  // namespace dom
