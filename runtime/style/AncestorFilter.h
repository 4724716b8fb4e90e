// The ids, classes and types of the ancestors of the element being styled, counted in a small
// hashed table, so that a rule naming an ancestor that none of them has is passed over without
// being matched (the ancestor filter of browsers, which keeps long descendant chains and many
// rules on one type cheap). A collision only costs the full match.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/dom/Node.h"

namespace style {

class TAncestorFilter {
public:
  // kind: '#' for an id, '.' for a class, ' ' for a type; names compare lower case.
  static uint32_t Hash(wchar_t kind, std::wstring_view name);

  void Push(const dom::TElement& element) { Count(element, 1); }
  void Pop(const dom::TElement& element) { Count(element, -1); }
  bool MayContain(uint32_t hash) const { return FCounts[hash & kMask] > 0; }

private:
  void Count(const dom::TElement& element, int change);

  static constexpr uint32_t kSize = 1 << 13, kMask = kSize - 1;
  std::vector<uint32_t> FCounts = std::vector<uint32_t>(kSize);
};

}  // namespace style
