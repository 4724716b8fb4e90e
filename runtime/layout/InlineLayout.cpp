// Inline formatting (CSS 2.1 sections 9.4.2 and 10.8, CSS Text 3): the content of a block
// container as items after white-space processing, cut into pieces between break
// opportunities, filled greedily into line boxes shortened beside floats, then aligned
// horizontally and vertically. Every piece is measured once and placed at most twice, so a
// long paragraph or a million-character word stays linear.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <limits>
#include <string_view>

#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

using TKind = TInlineItem::TKind;
constexpr float kEpsilon = 1.f / 64;  // the browsers' layout unit

float CeilToLayoutUnit(float width) { return std::ceil(width / kEpsilon) * kEpsilon; }

bool IsCjk(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsWordCharacter(wchar_t c) { return std::iswalnum(c) != 0; }

bool IsAsciiAlphanumeric(wchar_t c) { return c < 0x80 && std::iswalnum(c) != 0; }

// Between two ASCII characters other than spaces, browsers break only after a hyphen or a
// question mark (not before closing punctuation), and before an opening bracket that follows
// punctuation or a symbol.
bool AsciiBreaksBetween(wchar_t c, wchar_t next) {
  constexpr std::wstring_view kNotAfterHyphen = L"!$),./:;?]}";
  constexpr std::wstring_view kNotAfterQuestion = L"!\"'),./:;?]}";
  constexpr std::wstring_view kOpening = L"(<[{";
  constexpr std::wstring_view kBeforeOpening = L"!\"#%&)*+,-.:;=>?\\]|}~";
  if (c == L'-') return kNotAfterHyphen.find(next) == std::wstring_view::npos;
  if (c == L'?') return kNotAfterQuestion.find(next) == std::wstring_view::npos;
  return kOpening.find(next) != std::wstring_view::npos && kBeforeOpening.find(c) != std::wstring_view::npos;
}

// Whether a line may break between c and next; prev comes before c (0: nothing does).
bool BreaksBetween(wchar_t prev, wchar_t c, wchar_t next, const style::TComputedStyle& s) {
  if (c == L' ') return next != L' ';
  if (next == L' ') return false;
  if (s.WordBreak == style::TWordBreak::BreakAll || c == L'\u200B') return true;
  // A hyphen before a digit is a minus sign unless a letter or digit comes before it ("x-1").
  if (c == L'-' && next < 0x80 && std::iswdigit(next)) return IsAsciiAlphanumeric(prev);
  if (c < 0x80 && next < 0x80) return AsciiBreaksBetween(c, next);
  if (c == L'-' || c == L'?') return std::iswalpha(next) != 0;
  if (c == L'\u2010' || c == L'\u2013') return IsWordCharacter(next);  // hyphen, en dash
  if (c == L'\u2014' || next == L'\u2014') return true;                  // em dash
  return s.WordBreak != style::TWordBreak::KeepAll && (IsCjk(c) || IsCjk(next));
}

// A run between two break opportunities (or a tag, an atomic inline, a forced break).
struct TPiece {
  size_t Item = 0;
  size_t Start = 0, End = 0;  // text pieces: the range in the item's text
  float Width = 0;
  float Trailing = 0;  // of Width, the spaces at its end that collapse or hang at a line end
  bool BreakAfter = false;
};

// Appends a text box's characters after white-space processing to the content's text: an
// item for each stretch between preserved line breaks.
void ProcessText(TFormatter& formatter, TBox& box, TInlineContent& content, bool& afterSpace) {
  using style::TWhiteSpace;
  TWhiteSpace ws = box.Style->WhiteSpace;
  bool collapse = ws == TWhiteSpace::Normal || ws == TWhiteSpace::Nowrap || ws == TWhiteSpace::PreLine;
  bool keepLines = ws != TWhiteSpace::Normal && ws != TWhiteSpace::Nowrap;
  bool wraps = ws != TWhiteSpace::Nowrap && ws != TWhiteSpace::Pre;
  TFontId font = formatter.FontFor(*box.Style);
  std::wstring& out = content.Text;
  std::vector<TSourceRun>& source = content.Source;
  size_t start = out.size(), runs = source.size();  // of the item being made
  auto flush = [&] {
    while (source.size() > runs && source.back().Index >= out.size()) source.pop_back();
    if (out.size() > start) {
      TInlineItem item;
      item.Box = &box;
      item.Start = start;
      item.Font = font;
      item.Wraps = wraps;
      item.SpacesCollapse = collapse;
      content.Items.push_back(item);
    }
    start = out.size(), runs = source.size();
  };
  // What goes out takes notes where it came from when that is not one on from the last
  // (and always at an item's start).
  auto note = [&](size_t from) {
    if (source.size() == runs || source.back().Offset + (out.size() - source.back().Index) != from)
      source.push_back({out.size(), from});
  };
  const std::wstring& text = box.Text;
  // Characters that white-space processing changes; a stretch of others goes out as it is.
  auto plain = [&](wchar_t c) {
    return c != L'\r' && c != L'\n' && !(collapse && (c == L' ' || c == L'\t' || c == L'\f'));
  };
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (plain(c)) {
      size_t end = i + 1;
      while (end < text.size() && plain(text[end])) ++end;
      note(i);
      out.append(text, i, end - i);
      afterSpace = false;
      i = end - 1;
      continue;
    }
    if (c == L'\r') {
      if (i + 1 < text.size() && text[i + 1] == L'\n') continue;
      c = L'\n';
    }
    if (c == L'\n' && keepLines) {
      if (collapse)
        while (out.size() > start && out.back() == L' ') out.pop_back();
      flush();
      content.Items.push_back({TKind::Break, &box, {}, 0, font, wraps, collapse});
      afterSpace = true;
      continue;
    }
    // What is left is white space that collapses (line breaks too, where lines are not kept).
    if (!afterSpace) {
      note(i);
      out += L' ';
    }
    afterSpace = true;
  }
  flush();
}

TInlineItem Item(TKind kind, TBox& box) {
  TInlineItem item;
  item.Kind = kind;
  item.Box = &box;
  return item;
}

void Collect(TFormatter& formatter, TBox& box, TInlineContent& content, bool& afterSpace) {
  std::vector<TInlineItem>& items = content.Items;
  for (auto& child : box.Children) {
    TBox& c = *child;
    switch (c.Kind) {
      case TBoxKind::Text: ProcessText(formatter, c, content, afterSpace); break;
      case TBoxKind::Inline:
        items.push_back(Item(TKind::Open, c));
        Collect(formatter, c, content, afterSpace);
        items.push_back(Item(TKind::Close, c));
        break;
      case TBoxKind::LineBreak:
        items.push_back(Item(TKind::Break, c));
        afterSpace = true;
        break;
      case TBoxKind::Marker: break;
      default:
        if (c.IsFloat()) {
          items.push_back(Item(TKind::Float, c));
        } else if (c.IsOutOfFlow()) {
          items.push_back(Item(TKind::Positioned, c));
        } else {
          items.push_back(Item(TKind::Atomic, c));
          afterSpace = false;
        }
    }
  }
}

bool Wraps(const style::TComputedStyle& style) {
  return style.WhiteSpace != style::TWhiteSpace::Nowrap && style.WhiteSpace != style::TWhiteSpace::Pre;
}

// The text characters next to a text item across the inline boxes' edges (0: an atomic
// inline, a forced break or the container's edge is there).
wchar_t NextCharacter(const std::vector<TInlineItem>& items, size_t index) {
  for (size_t i = index + 1; i < items.size(); ++i) {
    if (items[i].Kind == TKind::Text) return items[i].Text.front();
    if (items[i].Kind != TKind::Open && items[i].Kind != TKind::Close) return 0;
  }
  return 0;
}
wchar_t PreviousCharacter(const std::vector<TInlineItem>& items, size_t index) {
  for (size_t i = index; i-- > 0;) {
    if (items[i].Kind == TKind::Text) return items[i].Text.back();
    if (items[i].Kind != TKind::Open && items[i].Kind != TKind::Close) return 0;
  }
  return 0;
}

// The outside marker of the list item whose first line is the container's first line: the
// item itself or what starts it, block in block.
TBox* MarkerBeside(TBox& container) {
  for (TBox* box = &container; box; box = box->Parent) {
    if (!box->Children.empty() && box->Children.front()->Kind == TBoxKind::Marker) return box->Children.front().get();
    if (!box->Parent || box->Parent->ChildrenInline) return nullptr;
    for (const auto& child : box->Parent->Children) {
      if (child->Kind == TBoxKind::Marker || child->IsFloat() || child->IsOutOfFlow()) continue;
      if (child.get() != box) return nullptr;
      break;
    }
  }
  return nullptr;
}

// The pieces of items; atomic inlines are as wide as atomicWidth says.
template <typename TWidth>
void MakePieces(TFormatter& formatter, const std::vector<TInlineItem>& items, TWidth atomicWidth,
                std::vector<TPiece>& pieces) {
  pieces.clear();
  for (size_t index = 0; index < items.size(); ++index) {
    const TInlineItem& item = items[index];
    const style::TComputedStyle& s = *item.Box->Style;
    switch (item.Kind) {
      case TKind::Text: {
        const std::wstring_view text = item.Text;
        size_t start = 0;
        // Browsers round a text's width up to their layout unit where it ends: the pieces end
        // where the text up to them would, rounded so, and add up to the rounded whole.
        float measured = 0, placed = 0;
        auto emit = [&](size_t end, bool breakAfter) {
          size_t spaces = end;
          while (spaces > start && text[spaces - 1] == L' ') --spaces;
          float begin = placed;
          measured += formatter.TextWidth(item, start, end);
          placed = CeilToLayoutUnit(measured);
          TPiece piece{index, start, end, placed - begin, 0, breakAfter};
          if (spaces < end && (item.SpacesCollapse || item.Wraps))
            piece.Trailing = placed - CeilToLayoutUnit(measured - formatter.TextWidth(item, spaces, end));
          pieces.push_back(piece);
          start = end;
        };
        // Opportunities are found in the paragraph's text: at an item's ends its neighbours count.
        wchar_t before = PreviousCharacter(items, index);
        for (size_t i = 0; i + 1 < text.size() && item.Wraps; ++i)
          if (BreaksBetween(i > 0 ? text[i - 1] : before, text[i], text[i + 1], s)) emit(i + 1, true);
        wchar_t after = NextCharacter(items, index);
        wchar_t last = text.back(), beforeLast = text.size() > 1 ? text[text.size() - 2] : before;
        emit(text.size(), item.Wraps && (last == L' ' || (after && BreaksBetween(beforeLast, last, after, s))));
        break;
      }
      case TKind::Open:
      case TKind::Close: {
        const TBox& b = *item.Box;  // its edges resolved by the caller
        float width = item.Kind == TKind::Open ? b.Margin.Left + b.Border.Left + b.Padding.Left
                                               : b.Margin.Right + b.Border.Right + b.Padding.Right;
        pieces.push_back({index, 0, 0, width});
        break;
      }
      case TKind::Atomic:
        if (Wraps(s) && !pieces.empty()) pieces.back().BreakAfter = true;
        pieces.push_back({index, 0, 0, atomicWidth(*item.Box), 0, Wraps(s)});
        break;
      default: pieces.push_back({index}); break;
    }
  }
}

// One inline box as it stands on one line, with what its vertical alignment needs.
struct TEntry {
  TBox* Box = nullptr;  // null: the root inline box (the strut)
  int Parent = -1;
  float Ascent = 0, Descent = 0;        // of the font
  float Above = 0, Below = 0;           // of the box's line-height around the baseline
  float XHeight = 0, FontSize = 0;
  float Shift = 0;                      // baseline below the root baseline
  bool Edge = false;                    // top- or bottom-aligned: placed once the line's height is known
  bool Counts = true;                   // its height takes part in the line's
  float StartX = 0;
  bool Start = false;
  bool HasContent = false;              // text or an atomic inline stands in it on this line
  std::optional<size_t> Fragment;       // none where it holds nothing on a line it only passes through
};

struct TPlacedAtomic {
  TBox* Box;
  int Entry;
  float X;
};

}  // namespace

// What the inline layout of one container fills, kept from container to container so that a
// page of many paragraphs does not allocate it for each.
struct TLineWork {
  std::vector<TPiece> Pieces, Line, Word;
  std::vector<TBox*> Open, DeferredFloats;
  std::vector<TEntry> Entries;
  std::vector<int> Stack;
  std::vector<TPlacedAtomic> Atomics;
  std::vector<std::pair<size_t, int>> Texts;
  std::vector<TTextFragment> Fragments;
  std::vector<TLineBox> Lines;
};

TFormatter::TFormatter(TTextMeasure& measure, const TImageSizeSource& images, float viewportWidth,
                       float viewportHeight, dom::TQuirksMode mode)
    : FMeasure(measure), FImages(images), FViewportWidth(viewportWidth), FViewportHeight(viewportHeight),
      FMode(mode) {}

TFormatter::~TFormatter() = default;

namespace {

// The container's runs that say where a fragment's characters come from: the last that starts
// at or before its first character, up to the first past it.
std::span<const TSourceRun> RunsOf(const TInlineContent& content, const TTextFragment& fragment) {
  const std::vector<TSourceRun>& runs = content.Source;
  auto before = [](size_t index, const TSourceRun& run) { return index < run.Index; };
  auto first = std::upper_bound(runs.begin(), runs.end(), fragment.Start, before);
  auto last = std::upper_bound(first, runs.end(), fragment.Start + fragment.Text.size() - 1, before);
  if (first != runs.begin()) --first;
  return {first, last};
}

}  // namespace

float TFormatter::TextWidth(const TInlineItem& item, size_t start, size_t end) {
  if (end <= start) return 0;
  std::wstring_view text(item.Text.data() + start, end - start);
  const style::TComputedStyle& s = *item.Box->Style;
  // A piece is measured with the character before it, so that the kerning between the two
  // (a space and a capital, say) counts and the pieces add up to the whole text.
  float width = start == 0 ? FMeasure.Advance(item.Font, text)
                           : FMeasure.Advance(item.Font, std::wstring_view(item.Text.data() + start - 1, end - start + 1)) -
                                 FMeasure.Advance(item.Font, std::wstring_view(item.Text.data() + start - 1, 1));
  width += s.LetterSpacing * static_cast<float>(text.size());
  if (s.WordSpacing != 0 || text.find(L'\t') != text.npos) {
    float space = FMeasure.Advance(item.Font, L" ");
    for (wchar_t c : text) {
      if (c == L' ' || c == L'\u00A0') width += s.WordSpacing;
      if (c == L'\t') width += 8 * space - FMeasure.Advance(item.Font, L"\t");  // tab stops of eight spaces
    }
  }
  return Clamp(width);
}

const std::vector<TInlineItem>& TFormatter::ItemsOf(TBox& container) {
  if (!container.InlineContent) {
    // Collected where the last container's was, then kept at its size.
    std::unique_ptr<TInlineContent> collected = FCollected ? std::move(FCollected) : std::make_unique<TInlineContent>();
    collected->Text.clear(), collected->Source.clear(), collected->Items.clear();
    bool afterSpace = true;
    Collect(*this, container, *collected, afterSpace);
    auto content = std::make_unique<TInlineContent>(*collected);
    FCollected = std::move(collected);
    // The text items tile the text in order: each runs to where the next one starts.
    size_t end = content->Text.size();
    for (auto item = content->Items.rbegin(); item != content->Items.rend(); ++item)
      if (item->Kind == TKind::Text) {
        item->Text = std::wstring_view(content->Text).substr(item->Start, end - item->Start);
        end = item->Start;
      }
    container.InlineContent = std::move(content);
  }
  return container.InlineContent->Items;
}

TIntrinsic TFormatter::InlineIntrinsic(TBox& container) {
  const std::vector<TInlineItem>& items = ItemsOf(container);
  for (const TInlineItem& item : items)
    if (item.Kind == TKind::Open) ResolveEdges(*item.Box, 0);
  TIntrinsic result;
  for (bool max : {false, true}) {
    std::vector<TPiece> pieces;
    MakePieces(*this, items, [&](TBox& box) {
      TIntrinsic widths = Intrinsic(box);
      return (max ? widths.Max : widths.Min) + Clamp(box.Style->MarginLeft.Px) + Clamp(box.Style->MarginRight.Px);
    }, pieces);
    float run = max ? Clamp(container.Style->TextIndent.Px) : 0, best = 0;
    for (const TPiece& piece : pieces) {
      const TInlineItem& item = items[piece.Item];
      if (item.Kind == TKind::Float) {
        TIntrinsic widths = Intrinsic(*item.Box);
        float margins = Clamp(item.Box->Style->MarginLeft.Px) + Clamp(item.Box->Style->MarginRight.Px);
        if (max)
          run += widths.Max + margins;
        else
          best = std::max(best, widths.Min + margins);
        continue;
      }
      run += piece.Width;
      best = std::max(best, run - piece.Trailing);
      if (item.Kind == TKind::Break || (!max && piece.BreakAfter)) run = 0;
    }
    (max ? result.Max : result.Min) = best;
  }
  result.Max = std::max(result.Max, result.Min);
  return result;
}

void TFormatter::LayoutInlineContent(TBox& container, const TContaining& content, TFlowCursor& cursor, TFloats& floats) {
  container.Lines.clear();
  const std::vector<TInlineItem>& items = ItemsOf(container);
  const style::TComputedStyle& cs = *container.Style;

  // Atomic inlines and floats are sized first, at the page origin; they move to their place after.
  bool hasContent = false;
  for (const TInlineItem& item : items) {
    if (item.Kind == TKind::Atomic) SizeAtomicInline(*item.Box, content);
    if (item.Kind == TKind::Float) SizeFloat(*item.Box, content);
    if (item.Kind == TKind::Open) {
      item.Box->Fragments.clear();
      ResolveEdges(*item.Box, content.Width);
      hasContent = hasContent || item.Box->Margin.Horizontal() != 0 || item.Box->Border.Horizontal() != 0 ||
                   item.Box->Padding.Horizontal() != 0;
    }
    if (item.Kind == TKind::Text)
      hasContent = hasContent || !item.SpacesCollapse || item.Text.find_first_not_of(L' ') != std::wstring_view::npos;
    hasContent = hasContent || item.Kind == TKind::Atomic || item.Kind == TKind::Break;
  }
  // Nothing below lays out another container: the vectors of the last one serve again.
  std::unique_ptr<TLineWork> work = FLineWork ? std::move(FLineWork) : std::make_unique<TLineWork>();
  std::vector<TPiece>& pieces = work->Pieces;
  MakePieces(*this, items, [](TBox& box) { return box.Frame.Width + box.Margin.Left + box.Margin.Right; }, pieces);

  float strut = LineHeightOf(cs);
  float y = hasContent ? cursor.Resolve() : cursor.Peek();
  float left = content.X, right = content.X + content.Width;
  float indent = Clamp(cs.TextIndent.Resolve(content.Width));
  bool firstLine = true;
  TBox* marker = MarkerBeside(container);
  TBand band;
  float available = 0;
  auto measureBand = [&] {
    band = floats.Room(y, strut, left, right);
    available = band.Width() - (firstLine ? indent : 0);
  };
  measureBand();

  std::vector<TPiece>&line = work->Line, &word = work->Word;
  float lineWidth = 0, wordWidth = 0, wordTrailing = 0;
  std::vector<TBox*>& open = work->Open;  // inline boxes open at the start of the line being filled
  std::vector<TBox*>& deferredFloats = work->DeferredFloats;
  line.clear(), word.clear(), open.clear(), deferredFloats.clear();

  // What placing a line needs, kept from line to line.
  std::vector<TEntry>& entries = work->Entries;
  std::vector<int>& stack = work->Stack;
  std::vector<TPlacedAtomic>& atomics = work->Atomics;
  std::vector<std::pair<size_t, int>>& texts = work->Texts;  // fragment, entry of the box it sits in
  std::vector<TTextFragment>& fragments = work->Fragments;    // the line's, copied to it at its end
  std::vector<TLineBox>& lines = work->Lines;                 // the container's, moved to it at the end
  lines.clear();
  auto metricsEntry = [&](TBox* box, const style::TComputedStyle& s, int parent) {
    TEntry e;
    e.Box = box;
    e.Parent = parent;
    TFontMetrics m = MetricsOf(s);
    e.Ascent = m.Ascent, e.Descent = m.Descent, e.XHeight = m.XHeight, e.FontSize = s.FontSize;
    float lineHeight = LineHeightOf(s);
    float half = (lineHeight - (m.Ascent + m.Descent)) / 2;
    e.Above = m.Ascent + std::floor(half);
    e.Below = lineHeight - e.Above;
    return e;
  };
  const TEntry rootEntry = metricsEntry(nullptr, cs, -1);  // the strut, the same on every line
  auto placeLine = [&](bool lastOfParagraph) {
    // Spaces that collapse go at both ends of the line; those that hang keep their place.
    for (auto p = line.rbegin(); p != line.rend(); ++p) {
      const TInlineItem& item = items[p->Item];
      if (item.Kind != TKind::Text) {
        if (item.Kind == TKind::Atomic || item.Kind == TKind::Break) break;
        continue;
      }
      size_t end = p->End;
      while (end > p->Start && item.Text[end - 1] == L' ') --end;
      if (end < p->End && (item.SpacesCollapse || item.Wraps)) {
        p->Width = TextWidth(item, p->Start, end);
        if (item.SpacesCollapse) p->End = end;
      }
      if (end > p->Start || !(item.SpacesCollapse || item.Wraps)) break;
    }
    for (TPiece& p : line) {
      const TInlineItem& item = items[p.Item];
      if (item.Kind == TKind::Atomic || item.Kind == TKind::Break) break;
      if (item.Kind != TKind::Text) continue;
      size_t start = p.Start;
      if (item.SpacesCollapse)
        while (start < p.End && item.Text[start] == L' ') ++start;
      if (start != p.Start) {
        p.Width = TextWidth(item, start, p.End);
        p.Start = start;
      }
      if (p.End > p.Start) break;
    }
    float used = 0;
    using style::TTextAlign;
    TTextAlign textAlign = cs.TextAlign;
    const bool justified = textAlign == TTextAlign::Justify && !lastOfParagraph;
    int spaces = 0;  // what justification spreads the slack over
    bool visible = false;
    for (const TPiece& p : line) {
      const TInlineItem& item = items[p.Item];
      used += p.Width;
      if (item.Kind == TKind::Text && p.End > p.Start) {
        visible = true;
        if (justified) spaces += static_cast<int>(std::count(item.Text.begin() + p.Start, item.Text.begin() + p.End, L' '));
      }
      if (item.Kind == TKind::Atomic || item.Kind == TKind::Break) visible = true;
      if (item.Kind == TKind::Open && p.Width != 0) visible = true;
    }

    float slack = std::max(0.f, available - used);
    float offset = 0, perSpace = 0;
    if (textAlign == TTextAlign::Right || textAlign == TTextAlign::End) offset = slack;
    if (textAlign == TTextAlign::Center || textAlign == TTextAlign::CenterBlocks) offset = slack / 2;
    if (justified && spaces > 0) perSpace = slack / static_cast<float>(spaces);
    float x = band.Left + (firstLine ? indent : 0) + offset;

    // Inline boxes on the line with their baselines relative to the root's.
    entries.clear();
    auto align = [&](TEntry& e, const style::TVerticalAlign& va, float lineHeight) {
      if (e.Parent < 0) return;
      const TEntry& p = entries[e.Parent];
      using TV = style::TVerticalAlign::TKind;
      switch (va.Kind) {
        case TV::Baseline: e.Shift = p.Shift; break;
        case TV::Sub: e.Shift = p.Shift + p.FontSize / 5 + 1; break;
        case TV::Super: e.Shift = p.Shift - (p.FontSize / 3 + 1); break;
        case TV::TextTop: e.Shift = p.Shift - p.Ascent + e.Above; break;
        case TV::TextBottom: e.Shift = p.Shift + p.Descent - e.Below; break;
        case TV::Middle: e.Shift = p.Shift - p.XHeight / 2 + (e.Above - e.Below) / 2; break;
        case TV::Length: e.Shift = p.Shift - Clamp(va.Length.Resolve(lineHeight)); break;
        case TV::Top: case TV::Bottom: e.Edge = true; break;
      }
    };
    entries.push_back(rootEntry);
    stack.assign(1, 0);
    // An outside marker sits on its item's first line: its line height counts there, in quirks
    // mode too.
    if (firstLine && marker) entries.push_back(metricsEntry(marker, *marker->Style, 0));
    auto openEntry = [&](TBox* box, bool start) {
      TEntry e = metricsEntry(box, *box->Style, stack.back());
      align(e, box->Style->VerticalAlign, LineHeightOf(*box->Style));
      e.Start = start;
      e.StartX = x + (start ? box->Margin.Left : 0);
      entries.push_back(e);
      stack.push_back(static_cast<int>(entries.size() - 1));
    };
    auto closeEntry = [&](bool end) {
      TEntry& e = entries[stack.back()];
      stack.pop_back();
      if (e.HasContent) entries[stack.back()].HasContent = true;
      float endX = x - (end ? e.Box->Margin.Right : 0);
      // Browsers give a box no fragment on a line where it has nothing, not even an edge, and
      // which it only passes through (a line that ends in a forced break at its start).
      if (!e.HasContent && !(e.Start && end) && endX <= e.StartX) return;
      e.Fragment = e.Box->Fragments.size();
      e.Box->Fragments.push_back({{e.StartX, 0, std::max(0.f, endX - e.StartX), 0}, e.Start, end});
    };
    for (TBox* box : open) openEntry(box, false);

    TLineBox result;
    atomics.clear();
    texts.clear();
    fragments.clear();
    int breakEntry = -1;
    for (const TPiece& p : line) {
      const TInlineItem& item = items[p.Item];
      switch (item.Kind) {
        case TKind::Open:
          openEntry(item.Box, true);
          open.push_back(item.Box);
          x += p.Width;
          break;
        case TKind::Close:
          x += p.Width;
          if (stack.size() > 1) closeEntry(true);
          if (!open.empty()) open.pop_back();
          break;
        case TKind::Text: {
          float width = p.Width;
          if (perSpace > 0)
            width += perSpace * static_cast<float>(std::count(item.Text.begin() + p.Start, item.Text.begin() + p.End, L' '));
          TTextFragment* last = fragments.empty() ? nullptr : &fragments.back();
          if (last && last->Box == item.Box && !texts.empty() && texts.back().second == stack.back() &&
              std::abs(last->X + last->Width - x) < kEpsilon) {
            // The next piece of the same text: it follows on in the container's text.
            if (p.End > p.Start) last->Text = {last->Text.data(), item.Start + p.End - last->Start};
            last->Width += width;
          } else if (p.End > p.Start) {
            TFontMetrics m = FMeasure.Metrics(item.Font);
            const style::TComputedStyle& s = *item.Box->Style;
            fragments.push_back({item.Box, item.Text.substr(p.Start, p.End - p.Start), {}, item.Start + p.Start,
                                    item.Font, x, 0, width, m.Ascent, m.Descent, s.LetterSpacing,
                                    s.WordSpacing + perSpace});
            texts.emplace_back(fragments.size() - 1, stack.back());
          }
          if (p.End > p.Start) entries[stack.back()].HasContent = true;
          x += width;
          break;
        }
        case TKind::Atomic: {
          TBox& box = *item.Box;
          TEntry e;
          e.Box = &box;
          e.Parent = stack.back();
          float marginTop = box.Frame.Y - box.Margin.Top;
          float height = box.Frame.Height + box.Margin.Top + box.Margin.Bottom;
          std::optional<float> baseline = LastBaseline(box);
          e.Above = e.Ascent = baseline ? *baseline - marginTop : height;
          e.Below = e.Descent = height - e.Above;
          align(e, box.Style->VerticalAlign, height);
          entries[stack.back()].HasContent = true;
          entries.push_back(e);
          atomics.push_back({&box, static_cast<int>(entries.size() - 1), x + box.Margin.Left});
          x += p.Width;
          break;
        }
        case TKind::Positioned: {
          QueuePositioned(*item.Box, x, y);
          break;
        }
        case TKind::Break:
          breakEntry = stack.back();
          // A <br> stands where its line ends: a place of its own, not one left over.
          if (item.Box->Kind == TBoxKind::LineBreak) item.Box->Frame = {x, y, 0, 0};
          break;
        default: break;
      }
    }
    while (stack.size() > 1) closeEntry(false);
    // The line height quirk: an inline box, the root's strut too, gives the line its height
    // only where text stands in it on this line or it has inline borders or padding; a line
    // break only where nothing else does.
    if (FMode != dom::TQuirksMode::NoQuirks) {
      for (TEntry& e : entries)
        if (!e.Box || (e.Box->Kind == TBoxKind::Inline && e.Box->Border.Left + e.Box->Border.Right +
                                                                  e.Box->Padding.Left + e.Box->Padding.Right ==
                                                              0))
          e.Counts = false;
      for (auto [index, entry] : texts) entries[entry].Counts = true;
      if (texts.empty() && atomics.empty() && breakEntry >= 0) entries[breakEntry].Counts = true;
    }

    float top = std::numeric_limits<float>::infinity(), bottom = -top, edgeHeight = 0;
    for (const TEntry& e : entries) {
      if (!e.Counts) continue;
      if (e.Edge) {
        edgeHeight = std::max(edgeHeight, e.Above + e.Below);
        continue;
      }
      top = std::min(top, e.Shift - e.Above);
      bottom = std::max(bottom, e.Shift + e.Below);
    }
    if (!visible || top > bottom) top = bottom = 0;
    if (bottom - top < edgeHeight) bottom = top + edgeHeight;
    for (TEntry& e : entries)
      if (e.Edge) {
        bool atTop = (e.Box->Style->VerticalAlign.Kind == style::TVerticalAlign::TKind::Top);
        e.Shift = atTop ? top + e.Above : bottom - e.Below;
      }
    float baseline = y - top;
    result.Rect = {left, y, right - left, bottom - top};
    result.Baseline = baseline;
    for (auto [index, entry] : texts) {
      TTextFragment& text = fragments[index];
      text.Baseline = baseline + entries[entry].Shift;
      text.Source = RunsOf(*container.InlineContent, text);
    }
    for (const TEntry& e : entries) {
      if (!e.Box || e.Box->Kind != TBoxKind::Inline || !e.Fragment) continue;
      TRect& r = e.Box->Fragments[*e.Fragment].BorderBox;
      r.Y = baseline + e.Shift - e.Ascent - e.Box->Padding.Top - e.Box->Border.Top;
      r.Height = e.Ascent + e.Descent + e.Box->Padding.Vertical() + e.Box->Border.Vertical();
    }
    for (const TPlacedAtomic& a : atomics) {
      const TEntry& e = entries[a.Entry];
      MoveBox(*a.Box, a.X - a.Box->Frame.X, baseline + e.Shift - e.Above + a.Box->Margin.Top - a.Box->Frame.Y);
    }
    result.Texts.assign(fragments.begin(), fragments.end());
    if (visible) lines.push_back(std::move(result));
    y += bottom - top;
    firstLine = firstLine && !visible;
    line.clear();
    lineWidth = 0;
    for (TBox* f : deferredFloats) PlaceFloat(*f, content, floats, y);
    deferredFloats.clear();
    measureBand();
  };

  auto breakable = [&](const TPiece& p) {
    const style::TComputedStyle& s = *items[p.Item].Box->Style;
    return items[p.Item].Kind == TKind::Text && items[p.Item].Wraps &&
           (s.OverflowWrap != style::TOverflowWrap::Normal || s.WordBreak == style::TWordBreak::BreakWord);
  };
  // A word wider than the whole line, where overflow-wrap allows it, is cut between characters.
  auto splitWord = [&] {
    std::vector<TPiece> rest = std::move(word);
    word.clear();
    for (TPiece p : rest) {
      if (!breakable(p)) {
        line.push_back(p);
        lineWidth += p.Width;
        continue;
      }
      const TInlineItem& item = items[p.Item];
      size_t start = p.Start;
      float width = 0;
      for (size_t i = p.Start; i < p.End; ++i) {
        float advance = TextWidth(item, i, i + 1);
        if (lineWidth + width + advance > available + kEpsilon && (i > start || !line.empty()) && item.Text[i] != L' ') {
          line.push_back({p.Item, start, i, width});
          placeLine(false);
          start = i;
          width = 0;
        }
        width += advance;
      }
      TPiece tail{p.Item, start, p.End, width, p.Trailing, p.BreakAfter};
      line.push_back(tail);
      lineWidth += width;
    }
  };
  auto commitWord = [&] {
    if (word.empty()) return;
    if (!line.empty() && lineWidth + wordWidth - wordTrailing > available + kEpsilon) placeLine(false);
    bool tooWide = wordWidth - wordTrailing > available + kEpsilon;
    if (tooWide && std::any_of(word.begin(), word.end(), breakable)) {
      splitWord();
    } else {
      line.insert(line.end(), word.begin(), word.end());
      lineWidth += wordWidth;
    }
    word.clear();
    wordWidth = wordTrailing = 0;
  };

  for (const TPiece& piece : pieces) {
    const TInlineItem& item = items[piece.Item];
    if (item.Kind == TKind::Float) {
      TBox& f = *item.Box;
      if (!hasContent) {
        cursor.AddFloat(f, content, floats);
        continue;
      }
      float need = f.Frame.Width + f.Margin.Left + f.Margin.Right;
      if ((line.empty() && word.empty()) || lineWidth + wordWidth + need <= available + kEpsilon) {
        PlaceFloat(f, content, floats, y);
        measureBand();
      } else {
        deferredFloats.push_back(&f);
      }
      continue;
    }
    if (item.Kind == TKind::Close && word.empty()) {
      line.push_back(piece);
      lineWidth += piece.Width;
      continue;
    }
    word.push_back(piece);
    wordWidth += piece.Width;
    if (item.Kind == TKind::Text || item.Kind == TKind::Atomic) wordTrailing = piece.Trailing;
    if (piece.BreakAfter || item.Kind == TKind::Break) commitWord();
    if (item.Kind == TKind::Break) placeLine(true);
  }
  commitWord();
  if (!line.empty()) placeLine(true);
  for (TBox* f : deferredFloats) PlaceFloat(*f, content, floats, y);
  if (hasContent) cursor.Y = y;
  container.Lines.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  FLineWork = std::move(work);
}

}  // namespace layout
