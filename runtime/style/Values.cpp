/*
 * Turns parsed CSS values into pixel lengths, percentages and plain numbers. The Read functions
 * look at the next value through TValueReader, check it and take it only once it is accepted, so
 * after a failure the caller can try another reading at the same place. Math functions go to
 * TCalcParser, a recursive descent over the value tree, and both it and ReadLength turn units into
 * pixels through PixelsPer. Percentages stay unresolved, so TUnits must already hold the font
 * sizes, viewport and zoom that apply.
 */
#include "runtime/style/Values.h"

#include <algorithm>
#include <cmath>

namespace style {

using css::TComponentValue;
using TTokenKind = css::TToken::TKind;

namespace {

// A nested function adds two levels and a pair of parentheses one, so nine functions can stand
// inside each other and a tenth is refused.
constexpr int kMaxCalcDepth = 16;

bool IsSpace(const TComponentValue& value) {
  return value.Kind == TComponentValue::TKind::Token && value.Token.Kind == TTokenKind::Whitespace;
}

// NaN has to be caught first, since std::clamp would not stop it; it becomes 0, and an infinity
// becomes the limit with the same sign.
double Finite(double value, double limit) {
  if (!std::isfinite(value)) return std::isnan(value) ? 0 : std::copysign(limit, value);
  return std::clamp(value, -limit, limit);
}

// Pixels per unit; nullopt for an unknown unit.
std::optional<double> PixelsPer(std::wstring_view unit, const TUnits& units) {
  struct {
    std::wstring_view Name;
    double Pixels;
  } const absolute[] = {
      {L"px", 1}, {L"pt", 96.0 / 72}, {L"pc", 16}, {L"in", 96}, {L"cm", 96 / 2.54}, {L"mm", 96 / 25.4},
      {L"q", 96 / 101.6},
  };
  // Zoom is applied to absolute units alone: 12pt at zoom 1.5 is 12 * 96 / 72 * 1.5 = 24 pixels.
  for (const auto& a : absolute)
    if (EqualsIgnoringCase(unit, a.Name)) return a.Pixels * units.Zoom;
  // ex and ch are of the face; half an em is the fallback CSS Values gives for when the
  // metrics cannot be had.
  auto ofFace = [&](float (TFontRatios::*ratio)(const TComputedStyle&)) {
    return units.Fonts && units.Face ? units.FontSize * (units.Fonts->*ratio)(*units.Face) : units.FontSize / 2;
  };
  if (EqualsIgnoringCase(unit, L"ex")) return ofFace(&TFontRatios::XHeight);
  if (EqualsIgnoringCase(unit, L"ch")) return ofFace(&TFontRatios::ZeroAdvance);
  // No Zoom factor here, as font sizes and viewport already include it and would count it twice.
  // In a viewport of 1200 by 800, 1vmin is 8 pixels.
  struct {
    std::wstring_view Name;
    double Pixels;
  } const relative[] = {
      {L"em", units.FontSize},
      {L"-quirk-em", units.FontSize},  // the user agent's margins that quirks mode drops at some edges
      {L"rem", units.RootFontSize},
      {L"vw", units.ViewportWidth / 100},
      {L"vh", units.ViewportHeight / 100},
      {L"vmin", std::min(units.ViewportWidth, units.ViewportHeight) / 100},
      {L"vmax", std::max(units.ViewportWidth, units.ViewportHeight) / 100},
  };
  for (const auto& r : relative)
    if (EqualsIgnoringCase(unit, r.Name)) return r.Pixels;
  return std::nullopt;
}

// A calc() operand or result: a number, or a length of pixels plus a percentage.
struct TCalc {
  // The fields of the other type stay 0, which lets Sum and Scale work on all three without
  // telling the types apart.
  bool IsNumber = true;
  double Number = 0, Px = 0, Percent = 0;
};

class TCalcParser {
public:
  explicit TCalcParser(const TUnits& units) : FUnits(units) {}

  // Arguments are evaluated before the name is looked at. An empty one, as in min(1px,), fails
  // because Sum finds no operand.
  std::optional<TCalc> Function(const TComponentValue& function, int depth) {
    if (depth > kMaxCalcDepth) return std::nullopt;
    const std::wstring& name = function.Token.Text;
    std::vector<TCalc> arguments;
    for (auto part : SplitAtCommas(function.Children)) {
      TValueReader reader(part);
      std::optional<TCalc> value = Sum(reader, depth + 1);
      // Sum stops at the first thing that is no operator, so calc(1px 2px) leaves a remainder and
      // is refused here.
      if (!value || !reader.AtEnd()) return std::nullopt;
      arguments.push_back(*value);
    }
    if (arguments.empty()) return std::nullopt;
    for (const TCalc& a : arguments)
      if (a.IsNumber != arguments[0].IsNumber) return std::nullopt;
    if (EqualsIgnoringCase(name, L"calc")) return arguments.size() == 1 ? std::optional(arguments[0]) : std::nullopt;
    if (EqualsIgnoringCase(name, L"min") || EqualsIgnoringCase(name, L"max")) {
      // Equal arguments keep the first. With a viewport 500 wide, min(50%, 300px) compares 250
      // with 300 and keeps 50%, still as a percentage.
      bool least = EqualsIgnoringCase(name, L"min");
      TCalc best = arguments[0];
      for (const TCalc& a : arguments)
        if (least ? Compare(a) < Compare(best) : Compare(a) > Compare(best)) best = a;
      return best;
    }
    if (EqualsIgnoringCase(name, L"clamp") && arguments.size() == 3) {
      // The upper bound goes first so that the lower one wins when they cross: clamp(30px, 50px,
      // 20px) goes from 50 to 20 and then to 30.
      TCalc value = arguments[1];
      if (Compare(value) > Compare(arguments[2])) value = arguments[2];
      if (Compare(value) < Compare(arguments[0])) value = arguments[0];
      return value;
    }
    return std::nullopt;
  }

private:
  // min()/max()/clamp() of mixed percentages and lengths cannot be kept as pixels plus a
  // percentage: the argument that wins is chosen as if percentages were of the viewport width
  // (what a page's width most often is), and is kept with its percentage.
  double Compare(const TCalc& value) const {
    return value.IsNumber ? value.Number : value.Px + value.Percent * FUnits.ViewportWidth / 100;
  }

  // Works from left to right, adding numbers only to numbers and lengths only to lengths;
  // calc(100% - 20px) becomes Percent 100 and Px -20. The sums are not clamped here, but by the
  // Read functions at the end.
  std::optional<TCalc> Sum(TValueReader& reader, int depth) {
    std::optional<TCalc> left = Product(reader, depth);
    while (left) {
      double sign;
      if (reader.TakeDelim(L'+')) sign = 1;
      else if (reader.TakeDelim(L'-')) sign = -1;
      else break;
      std::optional<TCalc> right = Product(reader, depth);
      if (!right || right->IsNumber != left->IsNumber) return std::nullopt;
      left->Number += sign * right->Number;
      left->Px += sign * right->Px;
      left->Percent += sign * right->Percent;
    }
    return left;
  }

  // Binds tighter than Sum, which calls it for each term. At least one factor must be a number,
  // and a divisor must be a number other than zero.
  std::optional<TCalc> Product(TValueReader& reader, int depth) {
    std::optional<TCalc> left = Operand(reader, depth);
    while (left) {
      bool divide;
      if (reader.TakeDelim(L'*')) divide = false;
      else if (reader.TakeDelim(L'/')) divide = true;
      else break;
      std::optional<TCalc> right = Operand(reader, depth);
      if (!right) return std::nullopt;
      if (divide) {
        if (!right->IsNumber || right->Number == 0) return std::nullopt;
        Scale(*left, 1 / right->Number);
      } else if (left->IsNumber) {
        // The right side is scaled and becomes the result, so that 2 * 3px takes the type of the
        // length: 6px.
        Scale(*right, left->Number);
        left = right;
      } else if (right->IsNumber) {
        Scale(*left, right->Number);
      } else {
        return std::nullopt;  // length times length
      }
    }
    return left;
  }

  // Clamping at each step keeps long products finite. Dividing by a tiny number can make factor
  // infinite, and zero fields then turn into NaN, which Finite sets back to 0.
  static void Scale(TCalc& value, double factor) {
    value.Number = Finite(value.Number * factor, kMaxPixels);
    value.Px = Finite(value.Px * factor, kMaxPixels);
    value.Percent = Finite(value.Percent * factor, kMaxPercent);
  }

  // Takes the value even when it is then refused; the readers used here belong to Function or to a
  // parenthesis, so the caller's cursor does not move.
  std::optional<TCalc> Operand(TValueReader& reader, int depth) {
    const TComponentValue* value = reader.Take();
    if (!value) return std::nullopt;
    if (value->Kind == TComponentValue::TKind::Function) return Function(*value, depth + 1);
    if (value->Kind == TComponentValue::TKind::Block) {
      if (value->Token.Kind != TTokenKind::OpenParen || depth > kMaxCalcDepth) return std::nullopt;
      TValueReader inner(value->Children);
      std::optional<TCalc> result = Sum(inner, depth + 1);
      return result && inner.AtEnd() ? result : std::nullopt;
    }
    const css::TToken& token = value->Token;
    TCalc result;
    switch (token.Kind) {
      case TTokenKind::Number: result.Number = Finite(token.Number, kMaxPixels); return result;
      case TTokenKind::Percentage:
        // A percentage counts as a length, which is what allows it to be added to pixels.
        result.IsNumber = false;
        result.Percent = Finite(token.Number, kMaxPercent);
        return result;
      case TTokenKind::Dimension: {
        std::optional<double> per = PixelsPer(token.Text, FUnits);
        if (!per) return std::nullopt;
        result.IsNumber = false;
        result.Px = Finite(token.Number * *per, kMaxPixels);
        return result;
      }
      default: return std::nullopt;
    }
  }

  // Only a reference: the units must live as long as the parser. A temporary TUnits in the same
  // expression as the call to Function does.
  const TUnits& FUnits;
};

// Keep these names in step with Function, which returns nullopt for a name it does not handle.
bool IsMathFunction(const TComponentValue& value) {
  return IsFunction(value, L"calc") || IsFunction(value, L"min") || IsFunction(value, L"max") ||
         IsFunction(value, L"clamp");
}

}  // namespace

bool IsIdent(const TComponentValue& value, std::wstring_view ident) {
  return value.Kind == TComponentValue::TKind::Token && value.Token.Kind == TTokenKind::Ident &&
         EqualsIgnoringCase(value.Token.Text, ident);
}

bool IsFunction(const TComponentValue& value, std::wstring_view name) {
  return value.Kind == TComponentValue::TKind::Function && EqualsIgnoringCase(value.Token.Text, name);
}

// The parts are views into values, which must outlive them. Commas inside a nested function do not
// split, as they are in its Children. An empty list gives one empty part, and "a,,b" gives three.
std::vector<std::span<const TComponentValue>> SplitAtCommas(std::span<const TComponentValue> values) {
  std::vector<std::span<const TComponentValue>> parts;
  size_t start = 0;
  // Runs one step past the end to close the last part; the size is tested first so that values[i]
  // is not read there.
  for (size_t i = 0; i <= values.size(); ++i)
    if (i == values.size() ||
        (values[i].Kind == TComponentValue::TKind::Token && values[i].Token.Kind == TTokenKind::Comma)) {
      parts.push_back(values.subspan(start, i - start));
      start = i + 1;
    }
  return parts;
}

void TValueReader::SkipSpace() {
  while (FIndex < FValues.size() && IsSpace(FValues[FIndex])) ++FIndex;
}

bool TValueReader::AtEnd() {
  SkipSpace();
  return FIndex >= FValues.size();
}

// Moves the cursor past white space even though nothing is taken, so Position may differ
// afterwards.
const TComponentValue* TValueReader::Peek() {
  SkipSpace();
  return FIndex < FValues.size() ? &FValues[FIndex] : nullptr;
}

const TComponentValue* TValueReader::Take() {
  const TComponentValue* value = Peek();
  if (value) ++FIndex;
  return value;
}

bool TValueReader::TakeIdent(std::wstring_view ident) {
  const TComponentValue* value = Peek();
  if (!value || !IsIdent(*value, ident)) return false;
  ++FIndex;
  return true;
}

bool TValueReader::TakeDelim(wchar_t delim) {
  const TComponentValue* value = Peek();
  if (!value || value->Kind != TComponentValue::TKind::Token) return false;
  // Comma and colon have token kinds of their own and would not be found among the Delim tokens.
  bool match = delim == L','   ? value->Token.Kind == TTokenKind::Comma
               : delim == L':' ? value->Token.Kind == TTokenKind::Colon
                               : value->Token.Kind == TTokenKind::Delim && value->Token.Text.size() == 1 &&
                                     value->Token.Text[0] == delim;
  if (match) ++FIndex;
  return match;
}

// Tries the keywords that flags allow, then math functions, then a plain token. A keyword that is
// not allowed falls through and is refused as no number.
std::optional<TLength> ReadLength(TValueReader& reader, const TUnits& units, unsigned flags) {
  const TComponentValue* value = reader.Peek();
  if (!value) return std::nullopt;
  std::optional<TLength> keyword;
  if ((flags & AllowAuto) && IsIdent(*value, L"auto")) keyword = TLength::Auto();
  else if ((flags & AllowNone) && IsIdent(*value, L"none")) keyword = TLength::None();
  else if (flags & AllowIntrinsic) {
    if (IsIdent(*value, L"min-content")) keyword = TLength{TLength::TKind::MinContent};
    else if (IsIdent(*value, L"max-content")) keyword = TLength{TLength::TKind::MaxContent};
    else if (IsIdent(*value, L"fit-content")) keyword = TLength{TLength::TKind::FitContent};
  }
  if (keyword) {
    reader.Take();
    return keyword;
  }
  TCalc calc;
  if (IsMathFunction(*value)) {
    std::optional<TCalc> result = TCalcParser(units).Function(*value, 0);
    // A math function must give a length: even calc(0) is refused, although a plain 0 is accepted.
    if (!result || result->IsNumber) return std::nullopt;
    calc = *result;
  } else {
    const css::TToken& token = value->Token;
    if (value->Kind != TComponentValue::TKind::Token) return std::nullopt;
    // Zero needs no unit in any mode. Under UnitlessPixels a bare 10 at zoom 2 becomes 20 pixels.
    if (token.Kind == TTokenKind::Number && (token.Number == 0 || units.UnitlessPixels)) {
      calc.Px = Finite(token.Number * units.Zoom, kMaxPixels);
    } else if (token.Kind == TTokenKind::Percentage && (flags & AllowPercent)) {
      calc.Percent = Finite(token.Number, kMaxPercent);
    } else if (token.Kind == TTokenKind::Dimension) {
      std::optional<double> per = PixelsPer(token.Text, units);
      if (!per) return std::nullopt;
      calc.Px = Finite(token.Number * *per, kMaxPixels);
    } else {
      return std::nullopt;
    }
    // calc() results are clamped to the range instead (CSS Values), plain values are refused.
    if (!(flags & AllowNegative) && token.Number < 0) return std::nullopt;
  }
  // Catches percentages from inside a math function; those that cancel out to 0 pass.
  if (calc.Percent != 0 && !(flags & AllowPercent)) return std::nullopt;
  // A negative result is clamped to zero; one of pixels and a percentage together is left to
  // layout, which knows what the percentage is of.
  if (!(flags & AllowNegative) && (calc.Px <= 0 || calc.Percent == 0) && (calc.Percent <= 0 || calc.Px == 0)) {
    // calc(5px - 15px) arrives as -10 and becomes 0, while calc(100% - 20px) has parts of opposite
    // sign and does not get here.
    calc.Px = std::max(calc.Px, 0.0);
    calc.Percent = std::max(calc.Percent, 0.0);
  }
  reader.Take();
  TLength length;
  length.Px = static_cast<float>(Finite(calc.Px, kMaxPixels));
  length.Percent = static_cast<float>(Finite(calc.Percent, kMaxPercent));
  return length;
}

// Without AllowPercent and the keyword flags, Px holds the whole result.
std::optional<float> ReadPixels(TValueReader& reader, const TUnits& units, bool allowNegative) {
  std::optional<TLength> length = ReadLength(reader, units, allowNegative ? unsigned{AllowNegative} : 0u);
  if (!length) return std::nullopt;
  return length->Px;
}

std::optional<float> ReadNumber(TValueReader& reader, bool allowNegative) {
  const TComponentValue* value = reader.Peek();
  if (!value) return std::nullopt;
  double number;
  if (IsMathFunction(*value)) {
    // Default units are enough: a length cannot turn into a number in the parser, so anything with
    // a unit is refused below.
    std::optional<TCalc> result = TCalcParser(TUnits{}).Function(*value, 0);
    if (!result || !result->IsNumber) return std::nullopt;
    number = allowNegative ? result->Number : std::max(result->Number, 0.0);
  } else {
    if (value->Kind != TComponentValue::TKind::Token || value->Token.Kind != TTokenKind::Number) return std::nullopt;
    number = value->Token.Number;
    // A plain -1 is refused where calc(-1) gives 0.
    if (!allowNegative && number < 0) return std::nullopt;
  }
  reader.Take();
  return static_cast<float>(Finite(number, kMaxPixels));
}

std::optional<int> ReadInteger(TValueReader& reader) {
  const TComponentValue* value = reader.Peek();
  if (!value) return std::nullopt;
  double number;
  if (IsMathFunction(*value)) {
    std::optional<TCalc> result = TCalcParser(TUnits{}).Function(*value, 0);
    if (!result || !result->IsNumber) return std::nullopt;
    // Halves round away from zero: calc(7 / 2) gives 4, while a plain 3.5 is refused.
    number = std::round(result->Number);
  } else {
    if (value->Kind != TComponentValue::TKind::Token || value->Token.Kind != TTokenKind::Number ||
        !value->Token.IsInteger)
      return std::nullopt;
    number = value->Token.Number;
  }
  reader.Take();
  // Converting a double outside the range of int is undefined, so the limit of 1e9 must stay below
  // the largest int.
  return static_cast<int>(Finite(number, 1e9));
}

}  // namespace style
