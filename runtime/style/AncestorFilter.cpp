/*
 * Hashes an element's type, id and classes and moves one counter for each; Push and Pop cancel out
 * only if those names stay unchanged between them.
 */
#include "runtime/style/AncestorFilter.h"

namespace style {

uint32_t TAncestorFilter::Hash(wchar_t kind, std::wstring_view name) {
  uint32_t hash = 2166136261u ^ kind;  // FNV-1a
  for (wchar_t c : name) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    hash = (hash ^ c) * 16777619u;
  }
  return hash;
}

void TAncestorFilter::Count(const dom::TElement& element, int change) {
  // Adding -1 to an unsigned counter wraps modulo 2^32, which makes it a plain decrement.
  auto count = [&](uint32_t hash) { FCounts[hash & kMask] += change; };
  count(Hash(L' ', element.LocalName()));
  if (!element.Id().empty()) count(Hash(L'#', element.Id()));
  for (const std::wstring& name : element.Classes()) count(Hash(L'.', name));
}

}  // namespace style
