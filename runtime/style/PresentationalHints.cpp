/*
 * Translates the presentational attributes of one HTML element into a string of CSS declarations.
 * PresentationalHints picks a branch by tag name, and the branch fills a THints collector, whose
 * methods read an attribute, parse it with the helpers at the top and append text when the value
 * parses. The result depends on the element's own attributes, except that cells also read those of
 * their table and links read the body's link colour, so a change there alters the hints of other
 * elements. IsHintAttribute lists the attribute names that matter and has to grow together with
 * the branches.
 */
#include "runtime/style/PresentationalHints.h"

#include <algorithm>
#include <cwchar>
#include <optional>

#include "runtime/css/Tokenizer.h"
#include "runtime/style/Color.h"

namespace style {

using dom::TElement;

namespace {

// HTML's own five white-space characters; iswspace would bring in the locale's idea of them.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\f' || c == L'\r'; }

// Returns a view into the caller's text, so the attribute string has to outlive the result. Text
// of nothing but white space comes back empty.
std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// An attribute value against a lower-case keyword, ASCII case-insensitively.
bool Is(std::wstring_view value, std::wstring_view keyword) { return css::EqualsIgnoringCase(value, keyword); }

// HTML's rules for parsing integers (leading white space, a sign, digits), capped.
std::optional<long> ParseInteger(std::wstring_view text) {
  // Reading stops at the first character that is not a digit, so "12px" gives 12, while "px",
  // "+-5" and a lone "-" give nothing. The sign is noted before it is cut off and applied at the
  // end.
  text = Trim(text);
  bool negative = !text.empty() && text[0] == L'-';
  if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) text.remove_prefix(1);
  if (text.empty() || text[0] < L'0' || text[0] > L'9') return std::nullopt;
  long value = 0;
  // The cap is applied after each digit, so value is at most 10000000 when it is multiplied and
  // the product stays near 100 million. That fits the 32-bit long of Windows, however many digits
  // follow.
  for (size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    value = std::min(value * 10 + (text[i] - L'0'), 10000000L);
  return negative ? -value : value;
}

std::optional<long> ParseNonNegative(std::wstring_view text) {
  // A negative number counts as unreadable here. "-0" passes, since it parses to 0.
  std::optional<long> value = ParseInteger(text);
  if (!value || *value < 0) return std::nullopt;
  return value;
}

// HTML's rules for parsing dimension values: pixels, or a percentage when a % follows.
struct TDimension {
  // Not negative: a leading sign makes ParseDimension fail.
  double Value;
  bool Percent;
};
std::optional<TDimension> ParseDimension(std::wstring_view text) {
  text = Trim(text);
  // A digit has to come first, so ".5" and "-5" fail. For "12.5%" the loop gives 12, the fraction
  // adds 5 * 0.1, and the % right after the digits makes it a percentage. Other trailing text is
  // ignored: "12.5em" is 12.5 pixels.
  size_t i = 0;
  double value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) value = std::min(value * 10 + (text[i] - L'0'), 1e7);
  if (i == 0) return std::nullopt;
  if (i < text.size() && text[i] == L'.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, scale /= 10) value += (text[i] - L'0') * scale;
  }
  return TDimension{value, i < text.size() && text[i] == L'%'};
}

std::optional<TDimension> ParseNonZeroDimension(std::wstring_view text) {
  // For attributes where a zero is treated as if the attribute were absent: width="0" on a table
  // adds no declaration.
  std::optional<TDimension> dimension = ParseDimension(text);
  if (!dimension || dimension->Value == 0) return std::nullopt;
  return dimension;
}

// HTML's rules for parsing a legacy colour value, which makes a colour out of nearly anything.
std::optional<TColor> ParseLegacyColor(std::wstring_view text) {
  text = Trim(text);
  // These two are the values with no colour at all; the steps below turn other text into some
  // colour.
  if (text.empty() || Is(text, L"transparent")) return std::nullopt;
  if (std::optional<TColor> named = NamedColor(text)) return named;
  // The short form needs its #. Without it "abc" takes the long way below, splits into a, b and c
  // and ends as 0a0b0c.
  if (text.size() == 4 && text[0] == L'#')
    if (std::optional<TColor> color = HexColor(text.substr(1))) return color;
  std::wstring digits;
  // Only the first 128 characters count, which bounds the work for a very long attribute.
  for (wchar_t c : text.substr(0, 128)) digits += c;
  if (!digits.empty() && digits[0] == L'#') digits.erase(0, 1);
  // Characters that are not hex digits become 0, and zeros then pad the length to a multiple of
  // three. "chucknorris" turns into c00c0000000 and, with one more zero, c00c00000000. A lone #
  // leaves nothing and becomes 000.
  for (wchar_t& c : digits)
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'))) c = L'0';
  while (digits.empty() || digits.size() % 3 != 0) digits += L'0';
  // The three colour channels are equal thirds of the digits. Thirds longer than eight digits keep
  // their last eight.
  size_t length = digits.size() / 3;
  std::wstring parts[3] = {digits.substr(0, length), digits.substr(length, length), digits.substr(2 * length)};
  if (length > 8)
    for (auto& part : parts) part = part.substr(length - 8);
  length = std::min<size_t>(length, 8);
  // Leading zeros go only while all three parts have one, so the channels keep their proportions,
  // and no part shrinks below two digits.
  while (length > 2 && parts[0][0] == L'0' && parts[1][0] == L'0' && parts[2][0] == L'0') {
    for (auto& part : parts) part.erase(0, 1);
    --length;
  }
  // The two leading digits of each part are the ones that count: c00c, 0000 and 0000 give c0, 00
  // and 00.
  if (length > 2)
    for (auto& part : parts) part.resize(2);
  std::wstring hex;
  // Parts are one or two digits long by now; padding on the left gives HexColor six digits in
  // either case.
  for (auto& part : parts) hex += part.size() == 1 ? L"0" + part : part;
  return HexColor(hex);
}

std::wstring ColorText(TColor color) {
  wchar_t text[32];
  swprintf(text, 32, L"rgb(%d %d %d)", color.R, color.G, color.B);
  return text;
}

std::wstring Number(double value) {
  wchar_t text[32];
  // Prints 100 as 100 and 12.5 as 12.5, without trailing zeros.
  swprintf(text, 32, L"%g", value);
  return text;
}

// A CSS string of any text: quotes, backslashes and control characters escaped.
std::wstring CssString(std::wstring_view text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += L'\\';
      out += c;
    } else if (c < 0x20 || c == 0x7f) {
      // The escape ends in a space because a hex escape runs on through following hex digits: a
      // line feed before "b" gives "\a b", where "\ab" would be another character. The longest
      // text, "\7f ", fits the buffer with its terminator.
      wchar_t escape[8];
      swprintf(escape, 8, L"\\%x ", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + L"\"";
}

// Collects the declarations for one element as "name: value; " pieces in a single string. It holds
// only a reference to the element, so the element has to outlive it.
class THints {
public:
  explicit THints(const TElement& element) : FElement(element) {}

  const std::wstring* Attribute(std::wstring_view name) const { return FElement.Attribute(name); }
  // The value is appended as it stands. Callers pass literals, formatted numbers or colours and
  // CssString results, never raw attribute text, and new callers have to do the same.
  void Add(std::wstring_view property, std::wstring_view value) {
    FText.append(property).append(L": ").append(value).append(L"; ");
  }
  void Pixels(std::wstring_view property, double px) { Add(property, Number(px) + L"px"); }

  // width="50%" gives "width: 50%; " and width="50" gives "width: 50px; ". An absent or unreadable
  // attribute adds nothing; with nonZero set, neither does a zero.
  void Dimension(std::wstring_view attribute, std::wstring_view property, bool nonZero = false) {
    const std::wstring* value = Attribute(attribute);
    if (!value) return;
    std::optional<TDimension> dimension = nonZero ? ParseNonZeroDimension(*value) : ParseDimension(*value);
    if (dimension) Add(property, Number(dimension->Value) + (dimension->Percent ? L"%" : L"px"));
  }
  void Color(std::wstring_view attribute, std::wstring_view property) {
    if (const std::wstring* value = Attribute(attribute))
      if (std::optional<TColor> color = ParseLegacyColor(*value)) Add(property, ColorText(*color));
  }
  void BackgroundImage() {
    const std::wstring* value = Attribute(L"background");
    // Quoting the address keeps a parenthesis or quote in it from ending the url() early. It stays
    // relative here: resolving against a base is done by ReadUrl in Properties.cpp when the
    // declaration is parsed.
    if (value && !Trim(*value).empty()) Add(L"background-image", L"url(" + CssString(Trim(*value)) + L")");
  }
  void TextAlign() {
    const std::wstring* value = Attribute(L"align");
    if (!value) return;
    // The keyword written for center is the one that the text-align entry in Properties.cpp maps
    // to CenterBlocks instead of Center.
    std::wstring_view align = Trim(*value);
    if (Is(align, L"left")) Add(L"text-align", L"left");
    else if (Is(align, L"right")) Add(L"text-align", L"right");
    else if (Is(align, L"center") || Is(align, L"middle")) Add(L"text-align", L"-webkit-center");  // blocks inside too
    else if (Is(align, L"justify")) Add(L"text-align", L"justify");
  }
  void VerticalAlign() {
    const std::wstring* value = Attribute(L"valign");
    if (!value) return;
    std::wstring_view align = Trim(*value);
    // What gets added is the keyword from the list, so the attribute's case and white space do not
    // carry over.
    for (std::wstring_view keyword : {L"top", L"middle", L"bottom", L"baseline"})
      if (Is(align, keyword)) Add(L"vertical-align", keyword);
  }
  // align on embedded content (img, iframe, object, input): floats and vertical alignment.
  void EmbeddedAlign() {
    const std::wstring* value = Attribute(L"align");
    if (!value) return;
    std::wstring_view align = Trim(*value);
    // left and right float the element, the other words align it on the line. Note the pairs that
    // look alike: bottom means the baseline, while absbottom means the bottom of the line.
    if (Is(align, L"left") || Is(align, L"right")) Add(L"float", Is(align, L"left") ? L"left" : L"right");
    else if (Is(align, L"top")) Add(L"vertical-align", L"top");
    else if (Is(align, L"middle") || Is(align, L"absmiddle") || Is(align, L"center")) Add(L"vertical-align", L"middle");
    else if (Is(align, L"bottom") || Is(align, L"baseline")) Add(L"vertical-align", L"baseline");
    else if (Is(align, L"texttop")) Add(L"vertical-align", L"text-top");
    else if (Is(align, L"absbottom")) Add(L"vertical-align", L"bottom");
  }
  void Spaces() {
    // One attribute sets both opposite margins. Percentages are dropped, since hspace and vspace
    // count pixels.
    if (const std::wstring* value = Attribute(L"hspace"))
      if (std::optional<TDimension> d = ParseDimension(*value); d && !d->Percent)
        Pixels(L"margin-left", d->Value), Pixels(L"margin-right", d->Value);
    if (const std::wstring* value = Attribute(L"vspace"))
      if (std::optional<TDimension> d = ParseDimension(*value); d && !d->Percent)
        Pixels(L"margin-top", d->Value), Pixels(L"margin-bottom", d->Value);
  }

  // Callable only on an rvalue, because it moves the text out and leaves the collector without it;
  // the one caller writes std::move(hints).Text().
  std::wstring Text() && { return std::move(FText); }

private:
  const TElement& FElement;
  std::wstring FText;
};

// Climbs from a cell through its row and row group to the table. Another kind of element in
// between ends the search, so a cell that is not properly inside a table does not pick up the
// attributes of some outer one.
const TElement* EnclosingTable(const TElement& element) {
  for (const TElement* e = element.ParentElement(); e; e = e->ParentElement()) {
    if (e->IsHtml(L"table")) return e;
    if (!e->IsHtml(L"tr") && !e->IsHtml(L"tbody") && !e->IsHtml(L"thead") && !e->IsHtml(L"tfoot")) return nullptr;
  }
  return nullptr;
}

// The table's border attribute: absent, or its width (1 when it is not a number).
std::optional<long> TableBorder(const TElement& table) {
  const std::wstring* border = table.Attribute(L"border");
  if (!border) return std::nullopt;
  // border="" and border="yes" give 1, border="0" gives 0; the callers tell that 0 apart from an
  // absent attribute.
  return ParseNonNegative(*border).value_or(1);
}

// Writes the table's own box. What the same attributes mean for its cells is worked out in
// CellHints, once for each cell.
void TableHints(const TElement& table, THints& hints) {
  hints.Dimension(L"width", L"width", true);
  hints.Dimension(L"height", L"height");
  hints.Color(L"bgcolor", L"background-color");
  hints.BackgroundImage();
  if (const std::wstring* spacing = table.Attribute(L"cellspacing"))
    if (std::optional<long> px = ParseNonNegative(*spacing)) hints.Pixels(L"border-spacing", *px);
  if (const std::wstring* align = table.Attribute(L"align")) {
    std::wstring_view value = Trim(*align);
    // left and right float the table, while center shares the free space between two auto margins.
    if (Is(value, L"left") || Is(value, L"right")) hints.Add(L"float", Is(value, L"left") ? L"left" : L"right");
    else if (Is(value, L"center")) hints.Add(L"margin-left", L"auto"), hints.Add(L"margin-right", L"auto");
  }
  const std::wstring* frame = table.Attribute(L"frame");
  const std::wstring* rules = table.Attribute(L"rules");
  std::optional<long> border = TableBorder(table);
  // Any valid rules collapse the borders; without border or frame, the table's own border is
  // hidden, so that it wins over the cells' at the edges.
  bool validRules = false;
  if (rules)
    for (std::wstring_view keyword : {L"none", L"groups", L"rows", L"cols", L"all"}) validRules = validRules || Is(Trim(*rules), keyword);
  if (validRules) {
    hints.Add(L"border-collapse", L"collapse");
    if (!border && !frame) hints.Add(L"border-style", L"hidden");
  }
  // From here on the table has a border of its own, asked for by either attribute. With only frame
  // given the width is 1.
  if (!border && !frame) return;
  long width = border.value_or(1);
  hints.Pixels(L"border-width", static_cast<double>(width));
  // frame: which sides of the table have a border.
  bool top = true, right = true, bottom = true, left = true;
  // frame="hsides" leaves top and bottom true and the other two false, so those become hidden;
  // frame="void" hides all four sides.
  if (frame) {
    std::wstring_view f = Trim(*frame);
    top = Is(f, L"above") || Is(f, L"hsides") || Is(f, L"box") || Is(f, L"border");
    bottom = Is(f, L"below") || Is(f, L"hsides") || Is(f, L"box") || Is(f, L"border");
    left = Is(f, L"lhs") || Is(f, L"vsides") || Is(f, L"box") || Is(f, L"border");
    right = Is(f, L"rhs") || Is(f, L"vsides") || Is(f, L"box") || Is(f, L"border");
  }
  // A table with only border keeps the raised outset look; naming sides with frame asks for plain
  // lines.
  const wchar_t* style = frame ? L"solid" : L"outset";
  hints.Add(L"border-top-style", top ? style : L"hidden");
  hints.Add(L"border-right-style", right ? style : L"hidden");
  hints.Add(L"border-bottom-style", bottom ? style : L"hidden");
  hints.Add(L"border-left-style", left ? style : L"hidden");
}

void CellHints(const TElement& cell, THints& hints) {
  hints.TextAlign();
  hints.VerticalAlign();
  hints.Color(L"bgcolor", L"background-color");
  hints.BackgroundImage();
  hints.Dimension(L"width", L"width", true);
  hints.Dimension(L"height", L"height", true);
  if (cell.HasAttribute(L"nowrap")) hints.Add(L"white-space", L"nowrap");
  // A cell outside a table is done after its own attributes.
  const TElement* table = EnclosingTable(cell);
  if (!table) return;
  if (const std::wstring* padding = table->Attribute(L"cellpadding"))
    if (std::optional<long> px = ParseNonNegative(*padding)) hints.Pixels(L"padding", static_cast<double>(*px));
  // rules takes over from border: the return at the end of this block keeps the inset cell borders
  // below from being added. For none and groups the cell gets a width but no line style.
  if (const std::wstring* rules = table->Attribute(L"rules")) {
    std::wstring_view r = Trim(*rules);
    // Widths and styles only: the colour stays the user agent's grey.
    hints.Add(L"border-width", L"1px");
    if (Is(r, L"all")) hints.Add(L"border-style", L"solid");
    else if (Is(r, L"rows")) hints.Add(L"border-top-style", L"solid"), hints.Add(L"border-bottom-style", L"solid");
    else if (Is(r, L"cols")) hints.Add(L"border-left-style", L"solid"), hints.Add(L"border-right-style", L"solid");
    return;
  }
  std::optional<long> border = TableBorder(*table);
  // Cell borders are 1px whatever the number says: border="5" thickens the table's own frame, not
  // the lines between cells. border="0" gives the cells none.
  if (border && *border > 0) hints.Add(L"border-width", L"1px"), hints.Add(L"border-style", L"inset");
}

void FontHints(const TElement& font, THints& hints) {
  hints.Color(L"color", L"color");
  if (const std::wstring* face = font.Attribute(L"face")) {
    std::wstring families;
    std::wstring_view rest = *face;
    // Cuts the list at commas, skips empty names and quotes the rest, so "Arial, , Times New
    // Roman" gives "Arial", "Times New Roman". Without a comma, substr takes the whole remainder
    // and the loop ends.
    while (!rest.empty()) {
      size_t comma = rest.find(L',');
      std::wstring_view name = Trim(rest.substr(0, comma));
      if (!name.empty()) families += (families.empty() ? L"" : L", ") + CssString(name);
      rest = comma == std::wstring_view::npos ? std::wstring_view() : rest.substr(comma + 1);
    }
    if (!families.empty()) hints.Add(L"font-family", families);
  }
  // HTML's rules for parsing a legacy font size: 1..7, or relative to 3 with a sign.
  if (const std::wstring* size = font.Attribute(L"size")) {
    std::wstring_view text = Trim(*size);
    std::optional<long> value = ParseInteger(text);
    if (value) {
      // A sign makes the number relative to 3: "+1" becomes 4, which is large, and "-1" becomes 2,
      // which is small. text[0] exists, since a number was read from it. Results outside 1 to 7
      // are clamped, so "9" gives xxx-large.
      if (text[0] == L'+' || text[0] == L'-') *value += 3;
      static const wchar_t* const sizes[] = {L"x-small", L"small", L"medium", L"large",
                                             L"x-large", L"xx-large", L"xxx-large"};
      hints.Add(L"font-size", sizes[std::clamp(*value, 1L, 7L) - 1]);
    }
  }
}

void ListTypeHint(const TElement& element, THints& hints) {
  const std::wstring* type = element.Attribute(L"type");
  if (!type) return;
  std::wstring_view value = Trim(*type);
  // The ordered types are case-sensitive ("a" and "A" differ), the bullets are not.
  struct {
    std::wstring_view Value;
    const wchar_t* Style;
  } const ordered[] = {{L"1", L"decimal"}, {L"a", L"lower-alpha"}, {L"A", L"upper-alpha"},
                       {L"i", L"lower-roman"}, {L"I", L"upper-roman"}};
  // On ul the letters and numerals are passed over, so only the bullet names and none work there.
  // The comparison is exact, unlike the Is calls below.
  for (const auto& o : ordered)
    if (!element.IsHtml(L"ul") && value == o.Value) return hints.Add(L"list-style-type", o.Style);
  for (std::wstring_view bullet : {L"disc", L"circle", L"square"})
    if (Is(value, bullet)) return hints.Add(L"list-style-type", bullet);
  if (Is(value, L"none")) hints.Add(L"list-style-type", L"none");
}

void HrHints(const TElement& hr, THints& hints) {
  if (const std::wstring* align = hr.Attribute(L"align")) {
    std::wstring_view value = Trim(*align);
    // The rule is moved by its margins: an auto margin takes up the free space on its side, and
    // two of them centre it.
    if (Is(value, L"left")) hints.Add(L"margin-left", L"0"), hints.Add(L"margin-right", L"auto");
    else if (Is(value, L"right")) hints.Add(L"margin-left", L"auto"), hints.Add(L"margin-right", L"0");
    else if (Is(value, L"center")) hints.Add(L"margin-left", L"auto"), hints.Add(L"margin-right", L"auto");
  }
  const std::wstring* color = hr.Attribute(L"color");
  std::optional<TColor> parsed = color ? ParseLegacyColor(*color) : std::nullopt;
  if (parsed) {
    hints.Add(L"color", ColorText(*parsed));
    hints.Add(L"background-color", ColorText(*parsed));
  }
  // A colour or noshade turns the grooved look into a solid bar; gray is the filling only when no
  // readable colour was given.
  if (parsed || hr.HasAttribute(L"noshade")) {
    hints.Add(L"border-style", L"solid");
    if (!parsed) hints.Add(L"background-color", L"gray");
  }
  if (const std::wstring* size = hr.Attribute(L"size"))
    if (std::optional<long> px = ParseInteger(*size); px && *px > 0) {
      // size counts the top and bottom borders of 1px each: size="10" gives a height of 8px and
      // size="2" one of 0. For size="1" the bottom border is dropped, which leaves the top one.
      // Zero and negative sizes are ignored.
      if (*px == 1) hints.Add(L"border-bottom-width", L"0");
      else hints.Pixels(L"height", static_cast<double>(*px - 2));
    }
  hints.Dimension(L"width", L"width", true);
}

void BodyHints(const TElement& body, THints& hints) {
  // The first attribute wins when it is present, even if its value is unreadable; the second is
  // not tried then. marginheight covers top and bottom, marginwidth left and right.
  auto margin = [&](std::wstring_view property, std::wstring_view first, std::wstring_view second) {
    const std::wstring* value = body.Attribute(first);
    if (!value) value = body.Attribute(second);
    if (value)
      if (std::optional<long> px = ParseNonNegative(*value)) hints.Pixels(property, static_cast<double>(*px));
  };
  margin(L"margin-top", L"marginheight", L"topmargin");
  margin(L"margin-bottom", L"marginheight", L"bottommargin");
  margin(L"margin-left", L"marginwidth", L"leftmargin");
  margin(L"margin-right", L"marginwidth", L"rightmargin");
  hints.Color(L"bgcolor", L"background-color");
  hints.Color(L"text", L"color");
  hints.BackgroundImage();
}

}  // namespace

std::wstring PresentationalHints(const TElement& element) {
  // Elements of other namespaces, such as SVG, get no hints even when their names match.
  if (element.Namespace() != dom::TNamespace::Html) return {};
  // Cells take hints from their table's attributes as well as their own.
  if (element.Attributes().empty() && !element.IsHtml(L"td") && !element.IsHtml(L"th")) return {};
  // The early return above keeps the common case cheap, but it must let cells through: a bare td
  // still takes padding and borders from its table.
  THints hints(element);
  const std::wstring& name = element.LocalName();
  if (name == L"body") {
    BodyHints(element, hints);
  } else if (name == L"table") {
    TableHints(element, hints);
  } else if (name == L"td" || name == L"th") {
    CellHints(element, hints);
  } else if (name == L"tr" || name == L"thead" || name == L"tbody" || name == L"tfoot") {
    hints.TextAlign();
    hints.VerticalAlign();
    hints.Color(L"bgcolor", L"background-color");
    hints.BackgroundImage();
    if (name == L"tr") hints.Dimension(L"height", L"height", true);
  } else if (name == L"col" || name == L"colgroup") {
    hints.Dimension(L"width", L"width", true);
    hints.VerticalAlign();
  } else if (name == L"div" || name == L"p" || name == L"caption" || name == L"legend" ||
             (name.size() == 2 && name[0] == L'h' && name[1] >= L'1' && name[1] <= L'6')) {
    hints.TextAlign();
  } else if (name == L"img" || name == L"object" || name == L"embed" || name == L"video" || name == L"canvas" ||
             name == L"iframe" || name == L"input") {
    // Among inputs only the image button takes width and height; the alignment and spacing that
    // follow apply to the other inputs as well.
    if (name != L"input" || (element.Attribute(L"type") && Is(Trim(*element.Attribute(L"type")), L"image"))) {
      hints.Dimension(L"width", L"width");
      hints.Dimension(L"height", L"height");
    }
    hints.EmbeddedAlign();
    hints.Spaces();
    // border on an image gives a solid line on all sides; a number that cannot be read gives none,
    // unlike on a table.
    if (name == L"img" || name == L"object")
      if (const std::wstring* border = element.Attribute(L"border"))
        if (std::optional<long> px = ParseNonNegative(*border))
          hints.Pixels(L"border-width", static_cast<double>(*px)), hints.Add(L"border-style", L"solid");
    if (const std::wstring* frameBorder = element.Attribute(L"frameborder"); frameBorder && name == L"iframe")
      if (Trim(*frameBorder) == L"0" || Is(Trim(*frameBorder), L"no")) hints.Add(L"border", L"none");
  } else if (name == L"font") {
    FontHints(element, hints);
  } else if (name == L"hr") {
    HrHints(element, hints);
  } else if (name == L"ul" || name == L"ol" || name == L"li") {
    ListTypeHint(element, hints);
    // start="5" writes "list-item 4", one below, because the first item's own increment then
    // brings the counter to 5. An li's value is written unchanged, as counter-set acts after the
    // increment.
    if (name == L"ol")
      if (const std::wstring* start = element.Attribute(L"start"))
        if (std::optional<long> value = ParseInteger(*start))
          hints.Add(L"counter-reset", L"list-item " + Number(static_cast<double>(*value - 1)));
    if (name == L"li")
      if (const std::wstring* value = element.Attribute(L"value"))
        if (std::optional<long> number = ParseInteger(*value))
          hints.Add(L"counter-set", L"list-item " + Number(static_cast<double>(*number)));
  } else if (name == L"br") {
    // all is the attribute's older word for CSS's both.
    if (const std::wstring* clear = element.Attribute(L"clear")) {
      std::wstring_view value = Trim(*clear);
      if (Is(value, L"left") || Is(value, L"right")) hints.Add(L"clear", Is(value, L"left") ? L"left" : L"right");
      else if (Is(value, L"all") || Is(value, L"both")) hints.Add(L"clear", L"both");
    }
  } else if (name == L"pre") {
    if (element.HasAttribute(L"wrap")) hints.Add(L"white-space", L"pre-wrap");
  } else if ((name == L"a" || name == L"area") && element.HasAttribute(L"href")) {
    // <body link>: the colour of unvisited links (nothing is ever visited).
    if (const TElement* body = element.Document().Body())
      if (const std::wstring* link = body->Attribute(L"link"))
        if (std::optional<TColor> color = ParseLegacyColor(*link)) hints.Add(L"color", ColorText(*color));
  }
  return std::move(hints).Text();
}

bool IsHintAttribute(std::wstring_view name) {
  // The match is exact, so names are expected in lower case. href is here because it decides
  // whether a link takes the body's link colour, and link because changing it on the body
  // recolours the links.
  static const std::wstring_view names[] = {
      L"align", L"background", L"bgcolor", L"border", L"bottommargin", L"cellpadding", L"cellspacing", L"clear",
      L"color", L"face", L"frame", L"frameborder", L"height", L"href", L"hspace", L"leftmargin", L"link",
      L"marginheight", L"marginwidth", L"noshade", L"nowrap", L"rightmargin", L"rules", L"size", L"start",
      L"text", L"topmargin", L"type", L"valign", L"value", L"vspace", L"width", L"wrap",
  };
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace style
