// CSS counters as the box tree meets elements in tree order: counter-reset, -increment and
// -set with their scopes, the implicit list-item counter of list items, and the text of a
// counter in a list-style-type.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "runtime/style/ComputedStyle.h"

namespace dom {
class TElement;
class TNode;
}

namespace layout {

std::wstring FormatCounter(int value, style::TListStyleType type);

class TCounters {
public:
  // The changes an element makes (element null for its pseudo-elements, whose parent is the
  // element), before its content is visited.
  void Enter(const dom::TNode& parent, const style::TComputedStyle& style, const dom::TElement* element);
  // After all children of parent were visited: counters scoped to them end.
  void Leave(const dom::TNode& parent);
  int Value(const std::wstring& name) const;
  // Every instance of name from the outermost in, for counters().
  std::vector<int> Values(const std::wstring& name) const;

private:
  struct TInstance {
    int Value = 0;
    const dom::TNode* Scope = nullptr;  // the parent of the element that made it
  };
  void Reset(const std::wstring& name, int value, const dom::TNode& parent);
  TInstance& Innermost(const std::wstring& name, const dom::TNode& parent);

  std::map<std::wstring, std::vector<TInstance>> FCounters;
  std::vector<std::pair<const dom::TNode*, std::wstring>> FScopes;  // in the order they were made
};

}  // namespace layout
