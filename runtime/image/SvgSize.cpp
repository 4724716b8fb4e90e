#include "runtime/image/SvgSize.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace image {

namespace {

// The root's start tag comes before this much of the file, or the file is not read as SVG.
constexpr size_t kHeadLimit = 64 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class TReader {
public:
  explicit TReader(std::string_view text) : FText(text) {}

  bool AtEnd() const { return FAt >= FText.size(); }
  bool Skip(std::string_view prefix) {
    if (FText.substr(FAt, prefix.size()) != prefix) return false;
    FAt += prefix.size();
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(FText[FAt])) ++FAt;
  }
  // Past the next end, which must be there.
  bool SkipPast(std::string_view end) {
    size_t found = FText.find(end, FAt);
    if (found == std::string_view::npos) return false;
    FAt = found + end.size();
    return true;
  }
  // A document type declaration, whose internal subset in brackets may hold '>'.
  bool SkipDoctype() {
    bool subset = false;
    for (; !AtEnd(); ++FAt) {
      char c = FText[FAt];
      if (c == '[') subset = true;
      if (c == ']') subset = false;
      if (c == '>' && !subset) {
        ++FAt;
        return true;
      }
    }
    return false;
  }
  std::string_view Name() {
    size_t start = FAt;
    while (!AtEnd() && !IsSpace(FText[FAt]) && !std::strchr("=/>", FText[FAt])) ++FAt;
    return FText.substr(start, FAt - start);
  }
  std::optional<std::string_view> Quoted() {
    if (AtEnd() || (FText[FAt] != '"' && FText[FAt] != '\'')) return std::nullopt;
    char quote = FText[FAt++];
    size_t end = FText.find(quote, FAt);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = FText.substr(FAt, end - FAt);
    FAt = end + 1;
    return value;
  }
  char Peek() const { return AtEnd() ? '\0' : FText[FAt]; }

private:
  std::string_view FText;
  size_t FAt = 0;
};

// An SVG length as the root's width and height take it: a number and an absolute unit, or em
// and ex of the default 16px font. Percentages and anything else give none.
std::optional<double> Length(std::string_view value) {
  std::string text(value);
  const char* start = text.c_str();
  while (IsSpace(*start)) ++start;
  char* end = nullptr;
  double number = std::strtod(start, &end);
  if (end == start || !(number >= 0) || number > 1e7) return std::nullopt;
  std::string unit(end);
  while (!unit.empty() && IsSpace(unit.back())) unit.pop_back();
  struct TUnit {
    const char* Name;
    double Pixels;
  };
  static const TUnit units[] = {{"", 1},      {"px", 1},        {"in", 96},  {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
                                {"pt", 96.0 / 72}, {"pc", 16}, {"em", 16}, {"ex", 8}};
  for (const TUnit& u : units)
    if (unit == u.Name) return number * u.Pixels;
  return std::nullopt;
}

// viewBox="min-x min-y width height": the ratio of its width and height, when both are positive.
double ViewBoxRatio(std::string_view value) {
  std::string text(value);
  for (char& c : text)
    if (c == ',') c = ' ';
  const char* at = text.c_str();
  double numbers[4];
  for (double& n : numbers) {
    char* end = nullptr;
    n = std::strtod(at, &end);
    if (end == at) return 0;
    at = end;
  }
  return numbers[2] > 0 && numbers[3] > 0 ? numbers[2] / numbers[3] : 0;
}

}  // namespace

std::optional<TSvgSize> SvgSizeOf(std::string_view bytes) {
  TReader reader(bytes.substr(0, kHeadLimit));
  reader.Skip("\xEF\xBB\xBF");
  // Before the root: white space, the XML declaration, processing instructions, comments and
  // a document type declaration.
  for (;;) {
    reader.SkipSpace();
    if (reader.Skip("<?")) {
      if (!reader.SkipPast("?>")) return std::nullopt;
    } else if (reader.Skip("<!--")) {
      if (!reader.SkipPast("-->")) return std::nullopt;
    } else if (reader.Skip("<!DOCTYPE")) {
      if (!reader.SkipDoctype()) return std::nullopt;
    } else {
      break;
    }
  }
  if (!reader.Skip("<svg")) return std::nullopt;
  if (!IsSpace(reader.Peek()) && reader.Peek() != '>' && reader.Peek() != '/') return std::nullopt;
  std::optional<std::string_view> width, height, viewBox;
  for (;;) {
    reader.SkipSpace();
    if (reader.AtEnd()) return std::nullopt;  // the start tag does not end in what was read
    if (reader.Peek() == '>' || reader.Peek() == '/') break;
    std::string_view name = reader.Name();
    if (name.empty()) return std::nullopt;
    reader.SkipSpace();
    if (!reader.Skip("=")) return std::nullopt;
    reader.SkipSpace();
    std::optional<std::string_view> value = reader.Quoted();
    if (!value) return std::nullopt;
    if (name == "width") width = value;
    if (name == "height") height = value;
    if (name == "viewBox") viewBox = value;
  }
  TSvgSize size;
  if (width) size.Width = Length(*width);
  if (height) size.Height = Length(*height);
  if (size.Width && size.Height)
    size.Ratio = *size.Height > 0 ? *size.Width / *size.Height : 0;
  else if (viewBox)
    size.Ratio = ViewBoxRatio(*viewBox);
  return size;
}

}  // namespace image
