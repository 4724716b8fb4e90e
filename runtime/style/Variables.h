// Custom properties ("--name: value") and var(): each element's custom properties are its
// parent's with its own declarations on top, their var() references substituted, cycles made
// invalid, and every substituted value capped in size so that a value that doubles at each
// step cannot take unbounded memory.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/css/Syntax.h"

namespace style {

using TCustomProperties = std::map<std::wstring, std::vector<css::TComponentValue>, std::less<>>;
// Shared between an element and the descendants that declare none of their own.
using TCustomPropertiesPtr = std::shared_ptr<const TCustomProperties>;

// Most component values a substituted value may hold; beyond, it is invalid.
constexpr size_t kMaxSubstitutedValues = 10000;

struct TCustomDeclaration {
  const std::wstring* Name;
  std::span<const css::TComponentValue> Value;
};

// declarations: the element's custom property declarations in cascade order (the last wins).
TCustomPropertiesPtr ComputeCustomProperties(const TCustomPropertiesPtr& parent,
                                             std::span<const TCustomDeclaration> declarations);

bool ContainsVar(std::span<const css::TComponentValue> value);
// The value with every var() replaced; nullopt when a reference has neither a value nor a
// fallback (the declaration is then invalid at computed-value time).
std::optional<std::vector<css::TComponentValue>> SubstituteVariables(std::span<const css::TComponentValue> value,
                                                                     const TCustomProperties& properties);

}  // namespace style
