// Media queries (Media Queries Level 4 as far as pages use them) read from the prelude of a
// @media or @import rule and evaluated against the viewport. The medium is always a screen;
// a feature the engine cannot know is "unknown", which makes its query false.
#pragma once
#include <string>
#include <vector>

#include "runtime/css/Syntax.h"

namespace css {

struct TMediaEnvironment {
  double Width = 0, Height = 0;              // the viewport in CSS pixels
  double ScreenWidth = 0, ScreenHeight = 0;  // the monitor, for device-width and device-height
  double Resolution = 1;                     // device pixels per CSS pixel
};

// A value after a feature: a number with its unit, a ratio (Number / Denominator) or a keyword.
struct TMediaValue {
  double Number = 0;
  double Denominator = 0;  // non-zero for a ratio
  std::wstring Unit;       // lower case; empty for a plain number
  std::wstring Keyword;    // lower case
};

struct TMediaFeature {
  enum class TCompare : unsigned char { Less, LessOrEqual, Equal, GreaterOrEqual, Greater };
  struct TComparison {
    TCompare Compare;  // the feature on the left
    TMediaValue Value;
  };
  std::wstring Name;                     // lower case, without min-/max-
  std::vector<TComparison> Comparisons;  // none: the feature in a boolean context
};

struct TMediaCondition {
  enum class TKind : unsigned char { Feature, Not, And, Or, Unknown };
  TKind Kind = TKind::Unknown;
  std::vector<TMediaCondition> Children;  // Not: one; And, Or: two or more
  TMediaFeature Feature;
};

struct TMediaQuery {
  enum class TType : unsigned char { All, Screen, Print, Other };
  bool Not = false;
  TType Type = TType::All;
  std::vector<TMediaCondition> Condition;  // none or one
};

// An empty list matches everything; a query that does not parse becomes "not all".
using TMediaQueryList = std::vector<TMediaQuery>;

TMediaQueryList ParseMediaQueryList(const std::vector<TComponentValue>& values);
// The queries of a @media rule, or of an @import rule after its address, layer and supports()
// (which is not evaluated).
TMediaQueryList MediaQueriesOf(const TRule& rule);
bool Evaluate(const TMediaQueryList& list, const TMediaEnvironment& environment);

}  // namespace css
