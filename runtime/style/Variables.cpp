/*
 * Replaces var() references by copies of the values they name. Substitute walks a value
 * recursively and asks a lookup function for each name. For ordinary declarations the lookup reads
 * a finished map; while an element's custom properties are computed, it first resolves the
 * property asked for, so the order of declarations does not matter. The map from
 * ComputeCustomProperties is therefore needed before SubstituteVariables can use it.
 */
#include "runtime/style/Variables.h"

#include <functional>

#include "runtime/style/Values.h"

namespace style {

using css::TComponentValue;
using TTokenKind = css::TToken::TKind;

namespace {

constexpr int kMaxDepth = 64;
// Longest chain of custom properties referring to each other that is followed (the stack).
constexpr size_t kMaxChain = 128;

// Counts nested values too, so a function with three plain arguments counts four, the same as
// Substitute charges for walking it.
size_t CountValues(std::span<const TComponentValue> values) {
  size_t count = values.size();
  for (const TComponentValue& value : values) count += CountValues(value.Children);
  return count;
}

// Looks a custom property up by name; null when it has no valid value.
using TLookup = std::function<const std::vector<TComponentValue>*(std::wstring_view name)>;

// Appends value to out with var() substituted; false when invalid. budget counts down the
// values still allowed.
bool Substitute(std::span<const TComponentValue> value, const TLookup& lookup, std::vector<TComponentValue>& out,
                size_t& budget, int depth) {
  if (depth > kMaxDepth) return false;
  for (const TComponentValue& item : value) {
    if (IsFunction(item, L"var")) {
      TValueReader reader(item.Children);
      const TComponentValue* name = reader.Take();
      if (!name || name->Kind != TComponentValue::TKind::Token || name->Token.Kind != TTokenKind::Ident ||
          !name->Token.Text.starts_with(L"--"))
        return false;
      // A comma with nothing after it is a valid, empty fallback: var(--a,) then adds nothing.
      bool hasFallback = reader.TakeDelim(L',');
      if (const std::vector<TComponentValue>* found = lookup(name->Token.Text)) {
        size_t size = CountValues(*found);
        // Checked before copying, so an oversized value takes no memory. The value is copied as it
        // is, without a search for var(), so lookup must return substituted values.
        if (size > budget) return false;
        budget -= size;
        out.insert(out.end(), found->begin(), found->end());
      } else if (hasFallback) {
        // The fallback is walked only when the lookup fails; an invalid reference in an unused one
        // does no harm.
        if (!Substitute(item.Children.size() > reader.Position()
                            ? std::span(item.Children).subspan(reader.Position())
                            : std::span<const TComponentValue>(),
                        lookup, out, budget, depth + 1))
          return false;
      } else {
        return false;
      }
      continue;
    }
    if (budget == 0) return false;
    --budget;
    if (item.Children.empty()) {
      out.push_back(item);
      continue;
    }
    // Children are rebuilt rather than copied, since a var() may stand inside, as in calc(1px +
    // var(--x)).
    TComponentValue copy;
    copy.Kind = item.Kind;
    copy.Token = item.Token;
    if (!Substitute(item.Children, lookup, copy.Children, budget, depth + 1)) return false;
    out.push_back(std::move(copy));
  }
  return true;
}

// The keyword must be the whole value; "inherit 1px" is ordinary text.
bool IsKeyword(std::span<const TComponentValue> value, std::wstring_view keyword) {
  TValueReader reader(value);
  return reader.TakeIdent(keyword) && reader.AtEnd();
}

}  // namespace

bool ContainsVar(std::span<const TComponentValue> value) {
  for (const TComponentValue& item : value)
    if (IsFunction(item, L"var") || ContainsVar(item.Children)) return true;
  return false;
}

std::optional<std::vector<TComponentValue>> SubstituteVariables(std::span<const TComponentValue> value,
                                                                 const TCustomProperties& properties) {
  std::vector<TComponentValue> out;
  size_t budget = kMaxSubstitutedValues;
  TLookup lookup = [&](std::wstring_view name) -> const std::vector<TComponentValue>* {
    auto found = properties.find(name);
    return found == properties.end() ? nullptr : &found->second;
  };
  // On failure out may hold part of the value and is dropped. An empty value succeeds with an
  // empty list, which is not the same as nullopt.
  if (!Substitute(value, lookup, out, budget, 0)) return std::nullopt;
  return out;
}

TCustomPropertiesPtr ComputeCustomProperties(const TCustomPropertiesPtr& parent,
                                             std::span<const TCustomDeclaration> declarations) {
  // Shares the parent's map without a copy; the result is null when parent is.
  if (declarations.empty()) return parent;
  static const TCustomProperties kNone;
  const TCustomProperties& inherited = parent ? *parent : kNone;
  std::map<std::wstring_view, std::span<const TComponentValue>> own;
  // Assignment lets a later declaration replace an earlier one. The keys and values are views, so
  // the declarations' strings and values must outlive this call.
  for (const TCustomDeclaration& declaration : declarations) own[*declaration.Name] = declaration.Value;

  auto result = std::make_shared<TCustomProperties>(inherited);
  enum class TState { Pending, Resolving, Done };
  std::map<std::wstring_view, TState> states;
  std::vector<std::wstring_view> stack;
  std::map<std::wstring_view, bool> cyclic;

  // Resolves one of the element's own properties, depth first; a reference back to one that
  // is being resolved marks every property on the way as part of a cycle.
  std::function<void(std::wstring_view)> resolve = [&](std::wstring_view name) {
    states[name] = TState::Resolving;
    stack.push_back(name);
    std::span<const TComponentValue> value = own.at(name);
    std::optional<std::vector<TComponentValue>> substituted;
    // Leaves substituted empty, so that the inherited value is erased below.
    if (IsKeyword(value, L"initial")) {
      substituted.reset();
    } else if (IsKeyword(value, L"inherit") || IsKeyword(value, L"unset") || IsKeyword(value, L"revert")) {
      auto found = inherited.find(name);
      if (found != inherited.end()) substituted = found->second;
    } else {
      std::vector<TComponentValue> out;
      size_t budget = kMaxSubstitutedValues;
      TLookup lookup = [&](std::wstring_view reference) -> const std::vector<TComponentValue>* {
        if (own.count(reference)) {
          TState state = states.count(reference) ? states[reference] : TState::Pending;
          if (state == TState::Resolving) {
            // Walks back from the newest name to the one referred to. With a, b and c on the stack
            // and c referring to b, c and b are marked but a is not, and a may still use its
            // fallback.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
              cyclic[*it] = true;
              if (*it == reference) break;
            }
            return nullptr;
          }
          if (state == TState::Pending) {
            // At the limit the reference counts as having no value. It stays Pending, and the loop
            // at the end resolves it on its own.
            if (stack.size() >= kMaxChain) return nullptr;
            resolve(reference);
          }
        }
        auto found = result->find(reference);
        return found == result->end() ? nullptr : &found->second;
      };
      if (Substitute(value, lookup, out, budget, 0)) substituted = std::move(out);
    }
    stack.pop_back();
    states[name] = TState::Done;
    auto slot = result->find(name);
    // A property in a cycle is dropped even when a fallback made its substitution succeed.
    if (substituted && !cyclic[name]) {
      if (slot != result->end()) slot->second = std::move(*substituted);
      else result->emplace(std::wstring(name), std::move(*substituted));
    } else if (slot != result->end()) {
      result->erase(slot);  // the guaranteed-invalid value: as if never declared
    }
  };
  for (const auto& [name, value] : own)
    if (!states.count(name)) resolve(name);
  return result;
}

}  // namespace style
