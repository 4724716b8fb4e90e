#include "base/Text.h"
#include "runtime/dom/Node.h"
#include "runtime/page/Page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <variant>
#include <utility>

#include "base/Handle.h"
#include "runtime/dom/Parser.h"
#include "runtime/forms/Controls.h"
#include "runtime/forms/FieldText.h"
#include "runtime/forms/FormInput.h"
#include "runtime/forms/FormPainter.h"
#include "runtime/forms/SystemClipboard.h"
#include "runtime/layout/GdiTextMeasure.h"
#include "runtime/paint/TextAdvances.h"
#include "runtime/layout/Layout.h"
#include "runtime/page/Hit.h"
#include "runtime/page/Images.h"
#include "runtime/page/PageScripts.h"
#include "runtime/page/Refresh.h"
#include "runtime/page/SheetList.h"
#include "runtime/page/TextDecoding.h"
#include "runtime/paint/GdiFontHandles.h"
#include "runtime/paint/Painter.h"
#include "runtime/selection/Selection.h"
#include "runtime/style/ComputedValues.h"
#include "runtime/style/Properties.h"
#include "runtime/style/StyleEngine.h"

namespace page {

namespace {

// A text file as browsers show one: in a pre that wraps long lines.
void BuildPlainText(dom::TDocument& document, std::wstring text) {
  dom::TElement& html = document.CreateElement(L"html");
  document.AppendChild(html);
  html.AppendChild(document.CreateElement(L"head"));
  dom::TElement& body = document.CreateElement(L"body");
  html.AppendChild(body);
  dom::TElement& pre = document.CreateElement(L"pre");
  pre.SetAttribute(L"style", L"word-wrap: break-word; white-space: pre-wrap");
  body.AppendChild(pre);
  pre.AppendChild(document.CreateText(std::move(text)));
}

const dom::TElement* AsElement(const dom::TNode* node) {
  return node && node->IsElement() ? static_cast<const dom::TElement*>(node) : nullptr;
}

LONG Round(float value) { return static_cast<LONG>(std::lround(std::clamp(value, -1e9f, 1e9f))); }

style::TColor SystemColor(int index) {
  const COLORREF color = GetSysColor(index);
  return {GetRValue(color), GetGValue(color), GetBValue(color)};
}

RECT ToRect(const layout::TRect& r) { return {Round(r.X), Round(r.Y), Round(r.Right()), Round(r.Bottom())}; }

// The text measure of the pages on show: one, so that the system's fonts are listed once and
// not for every page and frame; it goes with the last page.
std::shared_ptr<layout::TGdiTextMeasure> SharedMeasure() {
  static std::weak_ptr<layout::TGdiTextMeasure> shared;
  std::shared_ptr<layout::TGdiTextMeasure> measure = shared.lock();
  if (!measure) {
    measure = std::make_shared<layout::TGdiTextMeasure>();
    shared = measure;
  }
  return measure;
}

// Whether a display item can show in the page's rows Top to Bottom.
struct TShowsInRows {
  static constexpr float kReach = 64;  // what a box paints outside itself: outlines, shadows
  float Top, Bottom;
  layout::TTextMeasure& Measure;

  bool Rows(float y, float height) const { return y + height + kReach >= Top && y - kReach <= Bottom; }
  bool operator()(const paint::TFillItem& i) const { return Rows(i.Rect.Y, i.Rect.Height); }
  bool operator()(const paint::TBackgroundImageItem& i) const {
    const paint::TRect& r = i.Area ? *i.Area : i.BorderBox;
    return Rows(r.Y, r.Height);
  }
  bool operator()(const paint::TBorderItem& i) const { return Rows(i.Box.Y, i.Box.Height); }
  bool operator()(const paint::TTextItem& i) const {
    const layout::TFontMetrics m = Measure.Metrics(i.Font);
    return Rows(i.Baseline - m.Ascent, m.Ascent + m.Descent);
  }
  bool operator()(const paint::TImageItem& i) const { return Rows(i.Box.Y, i.Box.Height); }
  template <class T>
  bool operator()(const T&) const {  // pushes and pops
    return true;
  }
};

// The items of a list that can show in the page's rows top to bottom, with every clip,
// opacity group and fixed part kept: the painter goes through each item it is given, and a
// long page has tens of thousands of them.
paint::TDisplayList VisiblePart(const paint::TDisplayList& list, float top, float bottom, layout::TTextMeasure& measure) {
  const TShowsInRows shows{top, bottom, measure};
  paint::TDisplayList part;
  int fixed = 0;  // inside a fixed part every item shows wherever the page is scrolled
  for (const paint::TDisplayItem& item : list.Items) {
    if (std::holds_alternative<paint::TPushFixedItem>(item)) ++fixed;
    if (std::holds_alternative<paint::TPopFixedItem>(item)) --fixed;
    if (fixed > 0 || std::visit(shows, item)) {
      part.Items.push_back(item);
      // The glyphs of the text shown stand where layout measured them.
      if (auto* text = std::get_if<paint::TTextItem>(&part.Items.back()); text && text->Advances.empty())
        text->Advances = paint::TextAdvances(measure, text->Font, text->Text);
    }
  }
  return part;
}

// Images are as many device pixels wide as CSS pixels times the zoom, as every other length.
struct TZoomedImageSizes : layout::TImageSizeSource {
  explicit TZoomedImageSizes(const TImages& images) : Images(images) {}
  std::optional<layout::TImageSize> SizeOf(const std::wstring& address) const override {
    std::optional<layout::TImageSize> size = Images.SizeOf(address);
    if (size && size->Width) *size->Width *= Zoom;
    if (size && size->Height) *size->Height *= Zoom;
    return size;
  }
  const TImages& Images;
  float Zoom = 1;  // the page's: device pixels per CSS pixel
};

// A path step: the tag name and, but for html, head and body, its place among same-named siblings.
std::wstring Step(const dom::TElement& element) {
  const std::wstring& name = element.LocalName();
  if (name == L"html" || name == L"head" || name == L"body") return name;
  int index = 1;
  for (const dom::TElement* s = element.PreviousElementSibling(); s; s = s->PreviousElementSibling())
    index += s->LocalName() == name;
  return name + L"[" + std::to_wstring(index) + L"]";
}

}  // namespace

class TPage::TContent {
public:
  TContent() : Resources([this](const std::wstring& url, const std::string* body) { Arrived(url, body); }) {}

  // What the core and the styles take from the tree as it is parsed so far (whole: all of
  // it): what ReadTree reads, the style sheets and the form controls. The page is styled
  // afresh at its next layout: while parsing, the style engine does not follow the tree,
  // as each node the parser adds would have it look at all the node's siblings.
  void Read(bool whole) {
    ReadTree();
    auto sheets = std::make_unique<TSheetList>(Document, BaseUrl);
    if (!Sheets || !sheets->SameSheets(*Sheets)) Sheets = std::move(sheets);  // a kept one knows its imports
    if (Forms) Forms->ReadTree();  // scripts reached it while the page was parsed
    else Forms = std::make_unique<forms::TFormState>(Document);
    StylesStale = true;
    Whole = whole;
  }

  // What the core asks of the tree as it is now: title, links, frames, refresh and base. The
  // focused link stays on its element.
  void ReadTree() {
    const dom::TElement* focused = FocusedLink >= 0 ? LinkElements[FocusedLink] : nullptr;
    TreeRead = Document.Changes();
    Title.clear();
    TitleSeen = false;
    LinkElements.clear();
    LinkIndex.clear();
    FrameElements.clear();
    FrameIndex.clear();
    Frames.clear();
    RefreshSeconds = -1;
    RefreshUrl.clear();
    for (const dom::TNode* node = Document.FirstChild(); node; node = node->NextInTree(&Document)) {
      const dom::TElement* element = AsElement(node);
      if (!element || element->Namespace() != dom::TNamespace::Html) continue;
      const std::wstring& name = element->LocalName();
      if (name == L"title" && !TitleSeen) {
        Title = dom::StripAndCollapseWhitespace(element->TextContent());
        TitleSeen = true;
      } else if ((name == L"a" || name == L"area") && element->HasAttribute(L"href")) {
        LinkIndex[element] = static_cast<int>(LinkElements.size());
        LinkElements.push_back(element);
      } else if (name == L"iframe" || name == L"frame") {
        const std::wstring* src = element->Attribute(L"src");
        const std::wstring* frameName = element->Attribute(L"name");
        FrameIndex[element] = static_cast<int>(Frames.size());
        FrameElements.push_back(element);
        Frames.push_back({src ? std::wstring(TrimSpace(*src)) : L"", frameName ? *frameName : L"", {}, element});
      } else if (name == L"meta" && RefreshSeconds < 0) {
        const std::wstring* equiv = element->Attribute(L"http-equiv");
        const std::wstring* content = element->Attribute(L"content");
        if (equiv && content && LowerCase(TrimSpace(*equiv)) == L"refresh")
          ParseRefresh(*content, RefreshSeconds, RefreshUrl);
      }
    }
    const std::wstring* base = Document.BaseHref();
    BaseHref = base ? TrimSpace(*base) : L"";
    BaseUrl = BaseHref.empty() ? Url : style::ResolveUrl(Url, BaseHref);
    auto found = focused ? LinkIndex.find(focused) : LinkIndex.end();
    FocusedLink = found != LinkIndex.end() ? found->second : -1;
    if (Tree) PlaceFrames();
  }

  void Arrived(const std::wstring& url, const std::string* body) {
    const bool sheet = (Sheets && Sheets->Wants(url)) || (ParseSheets && ParseSheets->Wants(url));
    if (sheet) {  // first, for the scripts it held back
      StylesStale = true;
      SheetsHeld = false;
    }
    // Before the scripts run too: a layout inside them (the document ended) takes it. The
    // report first: the owner lays out what a sheet held back before the parser's next slice.
    const bool arrivals = std::exchange(Arrivals, true);
    ReportChange();
    if (Scripts && Scripts->Arrived(url, body)) {
      // The script ran; the tree it changed is styled again at the next layout.
    } else if (!sheet) {
      const bool decoded = Images.Arrived(url, body);
      if (Scripts) Scripts->ImageArrived(url, decoded, StyledViewport.Width);
      if (decoded && Tree && PaintOnly.count(url) && !SizesBoxes.count(url)) {
        Arrivals = arrivals;
        ListStale = true;  // only what is painted changes: the layout stays
      }
    }
  }

  void ReportChange() {
    if (Changed && (!ChangeReported || !Whole)) {
      ChangeReported = true;
      Changed();
    }
  }

  // Asks for every image the page shows now, from its elements and its styles, and notes
  // which of them can change the layout when they arrive: an image sizes its box unless the
  // box has a width and a height in pixels; a background never does.
  void RequestImages(float viewportWidth) {
    PaintOnly.clear();
    SizesBoxes.clear();
    auto want = [&](const std::wstring& url, bool sizesBox = true) {
      if (url.empty()) return;
      Resources.Want(url);
      (sizesBox ? SizesBoxes : PaintOnly).insert(url);
    };
    auto fixed = [](const style::TLength& length) { return length.IsFixed() && !length.HasPercent(); };
    for (const dom::TNode* node = Document.FirstChild(); node; node = node->NextInTree(&Document)) {
      const dom::TElement* element = AsElement(node);
      if (!element) continue;
      const style::TComputedStyle* computed = Styles->StyleOf(*element);
      if (!computed || computed->Display == style::TDisplay::None) continue;
      if (TImages::TSource source = TImages::SourceOf(*element, BaseUrl, viewportWidth); !source.Url.empty()) {
        Images.Alias(source);
        want(source.Url, !fixed(computed->Width) || !fixed(computed->Height));
      }
      for (style::TPseudo pseudo : {style::TPseudo::None, style::TPseudo::Before, style::TPseudo::After}) {
        const style::TComputedStyle* s = Styles->StyleOf(*element, pseudo);
        if (!s) continue;
        for (const style::TBackgroundLayer& layer : s->Background) want(layer.Image, false);
        want(s->ListStyleImage);
        for (const style::TContentItem& item : s->Content)
          if (item.Kind == style::TContentItem::TKind::Image) want(item.Text);
      }
    }
  }

  void Style(const style::TViewport& viewport) {
    if (Styles && !StylesStale && !Sheets->MediaChanged(viewport)) {
      if (!(viewport == StyledViewport)) Styles->SetViewport(viewport);
      StyledViewport = viewport;
      const bool restyled = Styles->Update(Document) > 0;
      if (std::exchange(BoxesStale, false) || restyled) {
        Tree->Rebuild();
        RequestImages(viewport.Width);  // those that scripts added or pointed elsewhere
      }
      return;
    }
    StylesStale = BoxesStale = false;
    Selection.reset();  // they read the tree that goes
    Input.reset();
    Tree.reset();
    Styles = Sheets->MakeEngine(viewport, BaseUrl, Resources);
    Document.SetObserver(Styles.get());  // what scripts change is restyled, and only that
    StyledViewport = viewport;
    Styles->SetFontRatios(Measure.get());
    Styles->Update(Document);
    Tree = std::make_unique<layout::TLayoutTree>(Document, *Styles, *Measure, ImageSizes);
    Selection = std::make_unique<selection::TSelection>(*Tree, *Measure);
    Input = std::make_unique<forms::TFormInput>(*Forms, *Tree, *Measure, Clipboard,
                                                [this](const std::wstring& address) -> std::optional<std::wstring> {
      std::wstring url = address.empty() ? Url : style::ResolveUrl(BaseUrl, address);
      return url.empty() ? std::nullopt : std::optional<std::wstring>(url);
    });
    RequestImages(viewport.Width);
  }

  THit HitAt(POINT point) const {
    return HitTest(*Tree, static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(ScrollY));
  }

  // The innermost scroll container around a point that can move by dy; null for none.
  layout::TBox* ScrollContainerAt(POINT point, float dy) const {
    const THit hit = HitAt(point);
    for (const layout::TBox* box = hit.Box; box; box = box->Parent)
      if (box->IsScrollContainer() && CanScroll(*box, dy)) return const_cast<layout::TBox*>(box);  // the page's own tree
    return nullptr;
  }

  static float ScrollRange(const layout::TBox& box) {
    return std::max(0.f, box.ScrollHeight - box.PaddingBox().Height);
  }

  static bool CanScroll(const layout::TBox& box, float dy) {
    return dy < 0 ? box.ScrollY > 0 : dy > 0 && box.ScrollY < ScrollRange(box);
  }

  void Scroll(layout::TBox& box, float dy) {
    Tree->ScrollTo(box, box.ScrollX, box.ScrollY + dy);
    BuildList();
  }

  // The display list of the tree as laid out, with the selected text in the system's
  // highlight colours.
  void BuildList() {
    paint::TSelectionPaint highlight;
    for (const selection::THighlight& run : Selection->Highlights()) highlight.Runs.push_back({run.Fragment, run.Rect});
    highlight.Background = SystemColor(COLOR_HIGHLIGHT);
    highlight.Text = SystemColor(COLOR_HIGHLIGHTTEXT);
    const forms::TFormPainter controls(*Forms, *Tree, *Measure);
    List = {};  // the old list goes first: a long page's lists are megabytes each
    List = paint::BuildDisplayList(*Tree, *Measure, Images, highlight.Runs.empty() ? nullptr : &highlight, &controls);
  }

  // Scroll bars of scroll containers, drawn over the page as the system draws them.
  void PaintScrollbars(HDC dc, POINT scroll) const {
    for (const layout::TBox* box : Containers) {
      if (box->ScrollbarWidth <= 0) continue;
      const layout::TRect padding = box->PaddingBox();
      RECT track = ToRect({padding.Right() - box->ScrollbarWidth, padding.Y, box->ScrollbarWidth, padding.Height});
      OffsetRect(&track, -scroll.x, -scroll.y);
      FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
      const float range = ScrollRange(*box);
      if (range <= 0 || box->ScrollHeight <= 0) continue;
      const float height = static_cast<float>(track.bottom - track.top);
      const float thumb = std::max(16.f, height * padding.Height / box->ScrollHeight);
      const float top = track.top + (height - thumb) * box->ScrollY / range;
      RECT knob{track.left, Round(top), track.right, Round(top + thumb)};
      FillRect(dc, &knob, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &knob, EDGE_RAISED, BF_RECT);
    }
  }

  void CollectContainers(layout::TBox& box) {
    if (box.IsScrollContainer()) Containers.push_back(&box);
    for (auto& child : box.Children) CollectContainers(*child);
  }

  int Layout(int width, int height) {
    if (!Measure) Measure = SharedMeasure();
    ChangeReported = false;
    width = std::max(width, 0), height = std::max(height, 0);
    // A frame lays out again when its window changes, also when only its scroll bar came or
    // went: the page keeps room for that itself, so the same viewport gives the same layout.
    if (Tree && !Arrivals && Document.Changes() == LaidOut && width == Viewport.cx && height == Viewport.cy &&
        ImageSizes.Zoom == StyledViewport.Zoom) {
      if (std::exchange(ListStale, false)) BuildList();
      return PageHeight;
    }
    if (!Whole && Scripts) {  // what is parsed so far
      Read(false);
      Sheets->Request(Resources);
    }
    LaidOut = Document.Changes();
    Arrivals = ListStale = false;
    // A zoomed page is laid out as in a window that much narrower, in CSS pixels.
    const float zoom = ImageSizes.Zoom;
    const style::TViewport viewport{static_cast<float>(width) / zoom, static_cast<float>(height) / zoom, zoom};
    // The page's style sheets hold its first rendering back, as in browsers: it would only
    // flash unstyled, and a large page would be laid out twice.
    if (!Sheets || (!Tree && Sheets->Pending(Resources, viewport))) {
      Arrivals = true;
      SheetsHeld = !Whole;
      return PageHeight = height;
    }
    Style(viewport);
    if (!Whole) {
      Document.SetObserver(nullptr);
      LaidOutFed = Scripts->Fed();
    }
    Viewport = {width, height};
    Tree->Layout(static_cast<float>(width), static_cast<float>(height));
    PageHeight = Round(Tree->DocumentHeight());
    Selection->LaidOut();
    BuildList();
    Containers.clear();
    if (Tree->Root()) CollectContainers(*Tree->Root());
    PlaceFrames();
    return PageHeight;
  }

  // The chain of elements from element up to the root; empty for none.
  static std::vector<dom::TElement*> Chain(dom::TElement* element) {
    std::vector<dom::TElement*> chain;
    for (; element; element = element->ParentElement()) chain.push_back(element);
    return chain;
  }

  // Moves a state from the chain of one element to the chain of another, touching only the
  // elements that gain or lose it.
  static void MoveState(unsigned state, dom::TElement* from, dom::TElement* to) {
    const std::vector<dom::TElement*> gaining = Chain(to);
    for (dom::TElement* element : Chain(from))
      if (std::find(gaining.begin(), gaining.end(), element) == gaining.end()) element->SetState(state, false);
    for (dom::TElement* element : gaining) element->SetState(state, true);
  }

  // After the pointer's states changed (the tree's change count was before): restyled at
  // once; only the display list is built again when only what is painted changed.
  TPointerChange PointerRestyle(unsigned long before) {
    // While parsing, the engine does not follow the tree: the parse's next layout styles the
    // pointer's states with the rest, and what arrived meanwhile still waits for it.
    if (Document.Changes() == before || !Styles || !Tree || !Whole) return TPointerChange::None;
    const bool inSync = LaidOut == before && !Arrivals && !StylesStale;
    if (TreeRead == before) TreeRead = Document.Changes();  // nothing for the core to read again
    const size_t restyled = Styles->Update(Document);
    const style::TRestyle change = inSync ? Styles->LastChange() : style::TRestyle::Layout;
    if (change == style::TRestyle::Layout) {
      BoxesStale = true;
      Layout(Viewport.cx, Viewport.cy);  // at once: the boxes point at the styles that went
      return TPointerChange::Relayout;
    }
    LaidOut = Document.Changes();
    // A restyled element may hold an equal style in a new place.
    if (restyled > 0) Tree->TakeNewStyles();
    if (change == style::TRestyle::None) return TPointerChange::None;
    RequestImages(StyledViewport.Width);  // a background the new style shows
    BuildList();
    return TPointerChange::Repaint;
  }

  void PlaceFrames() {
    for (size_t i = 0; i < FrameElements.size(); ++i) {
      const auto& boxes = Tree->BoxesOf(*FrameElements[i]);
      Frames[i].Box = boxes.empty() ? RECT{} : ToRect(boxes.front()->ContentBox());
    }
  }

  std::wstring Url, BaseUrl, Title, BaseHref, RefreshUrl;
  std::wstring ScriptText;  // a scripted page's text until RunScripts parses it
  bool Whole = false;       // the document is parsed to its end
  bool TitleSeen = false;
  int RefreshSeconds = -1;
  dom::TDocument Document;
  std::vector<const dom::TElement*> LinkElements;
  std::unordered_map<const dom::TElement*, int> LinkIndex;
  std::vector<const dom::TElement*> FrameElements;
  std::unordered_map<const dom::TElement*, int> FrameIndex;
  std::vector<TFrameSlot> Frames;

  TImages Images;
  TZoomedImageSizes ImageSizes{Images};
  TResources Resources;
  std::unique_ptr<TSheetList> Sheets;
  std::unique_ptr<TSheetList> ParseSheets;  // while parsing: those the next script waits for
  bool ParseSheetsSettled = false;          // they and their imports had all come
  std::unique_ptr<TPageScripts> Scripts;
  std::function<void()> Changed;
  bool ChangeReported = false;
  bool Arrivals = false;  // something arrived since the last layout
  unsigned long LaidOut = 0, TreeRead = 0;  // the document's change count at the last layout and read
  bool ListStale = false;  // an image arrived that only the display list shows
  std::set<std::wstring> PaintOnly, SizesBoxes;  // the images asked for, by what they change
  bool StylesStale = true;
  bool SheetsHeld = false;  // while parsing: the sheets held the last layout back, and none came since
  size_t LaidOutFed = 0;    // while parsing: how much of the text the last layout saw
  bool BoxesStale = false;  // the styles changed after an update the box tree has not seen
  dom::TElement* Hovered = nullptr;  // the deepest element under the mouse
  dom::TElement* Pressed = nullptr;  // the one the left button went down on

  std::shared_ptr<layout::TGdiTextMeasure> Measure;
  std::unique_ptr<style::TStyleEngine> Styles;
  style::TViewport StyledViewport;  // what Styles computes against
  std::unique_ptr<layout::TLayoutTree> Tree;
  std::unique_ptr<selection::TSelection> Selection;  // with the tree
  std::unique_ptr<forms::TFormState> Forms;           // with the document
  std::unique_ptr<forms::TFormInput> Input;           // with the tree
  forms::TSystemClipboard Clipboard{nullptr};
  paint::TDisplayList List;
  std::vector<const layout::TBox*> Containers;  // the scroll containers, for their scroll bars
  const dom::TElement* ScrollFocus = nullptr;    // the container the keys scroll
  SIZE Viewport{};
  int ScrollY = 0;  // how far the viewport shows the page scrolled
  int PageHeight = 0;
  int FocusedLink = -1;
};

TPage::TPage() : FContent(std::make_unique<TContent>()) {}
TPage::~TPage() = default;

std::unique_ptr<TPage> TPage::Parse(std::string_view bytes, std::wstring_view contentType, std::wstring url,
                                    bool scripted) {
  std::unique_ptr<TPage> page(new TPage());
  page->FContent->Url = std::move(url);
  const TContentType type = ParseContentType(contentType);
  TCharset charset = type.Charset;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") charset = TCharset::Utf8;  // a byte order mark outranks the header
  dom::TDocument& document = page->FContent->Document;
  if (type.Mime == L"text/plain") {
    BuildPlainText(document, Decode(bytes.substr(0, dom::kMaxInputLength), charset));
  } else {
    if (charset == TCharset::Unknown) charset = DeclaredCharset(bytes);
    std::wstring text = Decode(bytes.substr(0, dom::kMaxInputLength), charset);
    if (scripted) {
      page->FContent->ScriptText = std::move(text);
      return page;
    }
    // Parsed as with scripting off, so <noscript> shows.
    dom::TParser parser(document, nullptr, false);
    parser.Feed(text);
    parser.Finish();
  }
  page->FContent->Read(true);
  return page;
}

void TPage::RunScripts(script::TScriptHost& host, script::TWebStorage& storage,
                       std::function<script::TScriptSettings()> settings, bool contextFirst,
                       std::function<void()> parsed, std::function<void()> more) {
  TContent& content = *FContent;
  if (content.Whole || content.Scripts) {
    if (parsed) parsed();
    return;
  }
  content.Scripts = std::make_unique<TPageScripts>(content.Document, content.Resources, content.Url, host, storage,
                                                   std::move(settings));
  content.Scripts->Start(std::exchange(content.ScriptText, {}), [this] {
    FContent->ParseSheets.reset();
    FContent->Read(true);
    FContent->Sheets->Request(FContent->Resources);
  }, std::move(parsed), [this] {
    // The sheets of the document as far as it is parsed, or all of them once it is whole.
    TContent& content = *FContent;
    if (content.Whole) return content.Sheets->Loading(content.BaseUrl, content.Resources);
    const std::wstring* href = content.Document.BaseHref();
    const std::wstring base = href ? style::ResolveUrl(content.Url, TrimSpace(*href)) : content.Url;
    auto sheets = std::make_unique<TSheetList>(content.Document, base);
    // Reading every sheet again for each of many scripts would cost more than the parse.
    if (content.ParseSheetsSettled && sheets->SameSheets(*content.ParseSheets)) return false;
    content.ParseSheets = std::move(sheets);
    content.ParseSheetsSettled = !content.ParseSheets->Loading(base, content.Resources);
    return !content.ParseSheetsSettled;
  }, std::move(more), contextFirst);
}

void TPage::ParseSlice() {
  if (FContent->Scripts) FContent->Scripts->ParseSlice();
}

bool TPage::Parsed() const { return FContent->Whole && (!FContent->Scripts || FContent->Scripts->Parsed()); }

bool TPage::LayoutDue() const {
  constexpr size_t kGrowth = 4;
  const TContent& content = *FContent;
  if (content.Whole) return true;
  if (!content.Scripts) return false;
  // Nearer the end the whole comes soon: a layout then would cost more than it shows.
  const size_t fed = content.Scripts->Fed(), length = content.Scripts->Length();
  if (!content.Tree) return !content.SheetsHeld && fed <= length / 2;
  return fed >= kGrowth * content.LaidOutFed && fed <= length / kGrowth;
}

bool TPage::ReadChanges() {
  if (!Parsed() || FContent->Document.Changes() == FContent->TreeRead) return false;
  FContent->ReadTree();
  if (FContent->Forms) FContent->Forms->ReadTree();  // the controls that scripts put in
  return true;
}

script::TScriptContext* TPage::Scripts() { return FContent->Scripts ? FContent->Scripts->Made() : nullptr; }

script::TScriptContext* TPage::MakeScripts(bool loaded) {
  if (!FContent->Scripts) return nullptr;
  if (FContent->Scripts->Made()) return FContent->Scripts->Made();
  script::TScriptContext& scripts = FContent->Scripts->Context();
  if (loaded) scripts.DocumentLoaded();
  return &scripts;
}

RECT TPage::BorderBox(const dom::TElement& element) const {
  RECT result{};
  if (!FContent->Tree) return result;
  for (const layout::TRect& piece : Pieces(*FContent->Tree, element)) {
    const RECT r = ToRect(piece);
    UnionRect(&result, &result, &r);
  }
  return result;
}

std::wstring TPage::ComputedValue(const dom::TElement& element, std::wstring_view property) const {
  const style::TComputedStyle* computed = FContent->Styles ? FContent->Styles->StyleOf(element) : nullptr;
  if (!computed) return L"";
  std::optional<style::TUsedBox> used;
  if (const auto& boxes = FContent->Tree->BoxesOf(element); !boxes.empty()) {
    const layout::TBox& box = *boxes.front();
    const layout::TRect content = box.ContentBox();
    used = style::TUsedBox{content.Width, content.Height,
                           {box.Margin.Top, box.Margin.Right, box.Margin.Bottom, box.Margin.Left},
                           {box.Padding.Top, box.Padding.Right, box.Padding.Bottom, box.Padding.Left},
                           box.Kind != layout::TBoxKind::Inline};
  }
  return style::ComputedValue(*computed, property, used);
}

void TPage::LoadResources(TResourceLoader* loader, std::function<void()> changed) {
  FContent->Changed = std::move(changed);
  FContent->Resources.SetLoader(loader);
  if (FContent->Sheets) FContent->Sheets->Request(FContent->Resources);
}

void TPage::WantImage(dom::TElement& image) {
  if (FContent->Scripts) FContent->Scripts->WantImage(image, FContent->StyledViewport.Width);
}

bool TPage::Loading() const { return FContent->Resources.Busy(); }
bool TPage::Rendered() const { return FContent->Tree != nullptr; }
const dom::TDocument& TPage::Document() const { return FContent->Document; }
const layout::TLayoutTree* TPage::LayoutTree() const { return FContent->Tree.get(); }

const std::wstring& TPage::Title() const { return FContent->Title; }
const std::wstring& TPage::BaseHref() const { return FContent->BaseHref; }
int TPage::RefreshSeconds() const { return FContent->RefreshSeconds; }
const std::wstring& TPage::RefreshUrl() const { return FContent->RefreshUrl; }
const std::vector<TFrameSlot>& TPage::Frames() const { return FContent->Frames; }

int TPage::Layout(int width, int height) { return FContent->Layout(width, height); }
void TPage::SetScrollY(int scrollY) { FContent->ScrollY = scrollY; }
void TPage::SetZoom(float zoom) { FContent->ImageSizes.Zoom = zoom > 0 ? zoom : 1; }
float TPage::Zoom() const { return FContent->ImageSizes.Zoom; }
int TPage::Height() const { return FContent->PageHeight; }
bool TPage::Scrollbar() const { return FContent->Tree && FContent->Tree->ViewportScrollbar(); }

void TPage::Paint(HDC dc, const RECT& clip, int scrollY) const {
  const int width = clip.right - clip.left, height = clip.bottom - clip.top;
  if (width <= 0 || height <= 0) return;
  // Drawn whole into a back buffer and put on the screen in one go, so nothing flickers.
  TOwner<HDC, DeleteDC> buffer(CreateCompatibleDC(dc));
  TOwner<HBITMAP, DeleteObject> bitmap(CreateCompatibleBitmap(dc, width, height));
  if (!buffer || !bitmap) return;
  const HGDIOBJ old = SelectObject(buffer.get(), bitmap.get());
  const RECT all{0, 0, width, height};
  FillRect(buffer.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  paint::TPaintTarget target;
  target.DC = buffer.get();
  target.Clip = all;
  target.Scroll = {clip.left, clip.top + scrollY};
  target.Viewport = FContent->Viewport;
  target.Zoom = FContent->ImageSizes.Zoom;
  if (FContent->Measure) {
    const float top = static_cast<float>(target.Scroll.y);
    const paint::TDisplayList part =
        VisiblePart(FContent->List, top, top + static_cast<float>(height), *FContent->Measure);
    paint::PaintDisplayList(part, paint::TGdiFontHandles(*FContent->Measure), target);
  }
  FContent->PaintScrollbars(buffer.get(), target.Scroll);
  if (FContent->FocusedLink >= 0 && FContent->Tree)
    for (const layout::TRect& piece : Pieces(*FContent->Tree, *FContent->LinkElements[FContent->FocusedLink])) {
      RECT ring = ToRect(piece);
      OffsetRect(&ring, -target.Scroll.x, -target.Scroll.y);
      DrawFocusRect(buffer.get(), &ring);
    }
  BitBlt(dc, clip.left, clip.top, width, height, buffer.get(), 0, 0, SRCCOPY);
  SelectObject(buffer.get(), old);
}

bool TPage::ScrollAt(POINT pagePoint, int dy) {
  if (!FContent->Tree) return false;
  layout::TBox* box = FContent->ScrollContainerAt(pagePoint, static_cast<float>(dy));
  if (!box) return false;
  FContent->Scroll(*box, static_cast<float>(dy));
  return true;
}

void TPage::SetScrollFocus(POINT pagePoint) {
  FContent->ScrollFocus = nullptr;
  if (!FContent->Tree) return;
  const THit hit = FContent->HitAt(pagePoint);
  for (const layout::TBox* box = hit.Box; box; box = box->Parent)
    if (box->IsScrollContainer() && box->Element) {
      FContent->ScrollFocus = box->Element;
      return;
    }
}

bool TPage::ScrollFocused(TScrollKey key) {
  if (!FContent->Tree || !FContent->ScrollFocus) return false;
  const auto& boxes = FContent->Tree->BoxesOf(*FContent->ScrollFocus);
  if (boxes.empty() || !boxes.front()->IsScrollContainer()) return false;
  layout::TBox& box = *boxes.front();
  constexpr float kLine = 40;
  const float page = std::max(box.PaddingBox().Height - kLine, kLine);
  const float range = TContent::ScrollRange(box);
  float dy = 0;
  switch (key) {
    case TScrollKey::LineUp: dy = -kLine; break;
    case TScrollKey::LineDown: dy = kLine; break;
    case TScrollKey::PageUp: dy = -page; break;
    case TScrollKey::PageDown: dy = page; break;
    case TScrollKey::Top: dy = -box.ScrollY; break;
    case TScrollKey::Bottom: dy = range - box.ScrollY; break;
  }
  if (!TContent::CanScroll(box, dy)) return false;
  FContent->Scroll(box, dy);
  return true;
}

TPage::TPointerChange TPage::PointerAt(std::optional<POINT> pagePoint) {
  TContent& content = *FContent;
  dom::TElement* under = nullptr;
  // The page owns its document; the hit test only reads it.
  if (pagePoint && content.Tree) under = const_cast<dom::TElement*>(content.HitAt(*pagePoint).Element);
  if (under == content.Hovered) return TPointerChange::None;
  const unsigned long before = content.Document.Changes();
  TContent::MoveState(dom::StateHover, content.Hovered, under);
  content.Hovered = under;
  return content.PointerRestyle(before);
}

dom::TElement* TPage::Hovered() const { return FContent->Hovered; }

TPage::TPointerChange TPage::PointerPressed(bool down) {
  TContent& content = *FContent;
  dom::TElement* pressed = down ? content.Hovered : nullptr;
  if (pressed == content.Pressed) return TPointerChange::None;
  const unsigned long before = content.Document.Changes();
  TContent::MoveState(dom::StateActive, content.Pressed, pressed);
  content.Pressed = pressed;
  return content.PointerRestyle(before);
}

size_t TPage::LinkCount() const { return FContent->LinkElements.size(); }

TLink TPage::Link(size_t index) const {
  if (index >= FContent->LinkElements.size()) return {};
  const dom::TElement& link = *FContent->LinkElements[index];
  const std::wstring* href = link.Attribute(L"href");
  const std::wstring* target = link.Attribute(L"target");
  return {href ? std::wstring(TrimSpace(*href)) : L"", target ? *target : L""};
}

int TPage::LinkAt(POINT pagePoint) const {
  if (!FContent->Tree) return -1;
  const THit hit = FContent->HitAt(pagePoint);
  if (!hit.Element) return -1;
  const dom::TElement* area = AreaAt(*hit.Element, hit);
  return LinkOf(area ? *area : *hit.Element);
}

LPCWSTR TPage::CursorAt(POINT pagePoint) const {
  const THit hit = FContent->Tree ? FContent->HitAt(pagePoint) : THit{};
  switch (hit.Box ? hit.Box->Style->Cursor : style::TCursor::Default) {
    case style::TCursor::Auto: return hit.Text ? IDC_IBEAM : IDC_ARROW;
    case style::TCursor::Default: return IDC_ARROW;
    case style::TCursor::Pointer: return IDC_HAND;
    case style::TCursor::Text: return IDC_IBEAM;
    case style::TCursor::Move: return IDC_SIZEALL;
    case style::TCursor::NotAllowed: return IDC_NO;
    case style::TCursor::Help: return IDC_HELP;
    case style::TCursor::Wait: return IDC_WAIT;
    case style::TCursor::Crosshair: return IDC_CROSS;
    case style::TCursor::Progress: return IDC_APPSTARTING;
  }
  return IDC_ARROW;
}

int TPage::LinkOf(const dom::TElement& element) const {
  for (const dom::TElement* e = &element; e; e = e->ParentElement()) {
    auto found = FContent->LinkIndex.find(e);
    if (found != FContent->LinkIndex.end()) return found->second;
  }
  return -1;
}

const dom::TElement* TPage::LinkElement(size_t index) const {
  return index < FContent->LinkElements.size() ? FContent->LinkElements[index] : nullptr;
}

dom::TElement* TPage::ElementAt(POINT pagePoint) {
  if (!FContent->Tree) return nullptr;
  const THit hit = FContent->HitAt(pagePoint);
  if (!hit.Element) return nullptr;
  const dom::TElement* area = AreaAt(*hit.Element, hit);
  // The page owns its document; the hit test only reads it.
  return const_cast<dom::TElement*>(area ? area : hit.Element);
}

selection::TSelection* TPage::Selection() { return FContent->Selection.get(); }

forms::TFormState* TPage::Forms() {
  TContent& content = *FContent;
  if (!content.Forms && content.Scripts) content.Forms = std::make_unique<forms::TFormState>(content.Document);
  return content.Forms.get();
}
forms::TFormInput* TPage::FormInput() { return FContent->Input.get(); }
void TPage::ControlsChanged() { FContent->Arrivals = true; }

void TPage::SelectionChanged() {
  if (FContent->Tree) FContent->BuildList();
}

void TPage::SetFocusedLink(int index) {
  FContent->FocusedLink = index >= 0 && static_cast<size_t>(index) < LinkCount() ? index : -1;
}

int TPage::FocusedLink() const { return FContent->FocusedLink; }

std::optional<RECT> TPage::CaretBox() const {
  const TContent& content = *FContent;
  dom::TElement* field = content.Forms && content.Tree ? content.Forms->Focused() : nullptr;
  const forms::TControlState* state = field ? content.Forms->Find(*field) : nullptr;
  if (!state || !forms::IsTextField(state->Kind)) return std::nullopt;
  const auto boxes = content.Tree->BoxesOf(*field);
  if (boxes.empty()) return std::nullopt;
  const forms::TFieldText text(*boxes.front(), *state, *content.Measure);
  if (text.Lines().empty()) return std::nullopt;
  const float x = text.XOf(state->Edit.Caret), top = text.Lines()[text.LineOf(state->Edit.Caret)].Top;
  return RECT{Round(x), Round(top), Round(x) + 1, Round(top + text.LineHeight())};
}

RECT TPage::LinkBox(size_t index) const {
  RECT result{};
  if (!FContent->Tree || index >= FContent->LinkElements.size()) return result;
  for (const layout::TRect& piece : Pieces(*FContent->Tree, *FContent->LinkElements[index])) {
    const RECT r = ToRect(piece);
    UnionRect(&result, &result, &r);
  }
  return result;
}

std::vector<TElementBox> TPage::ElementBoxes() const {
  std::vector<TElementBox> out;
  if (!FContent->Tree) return out;
  std::unordered_map<const dom::TElement*, std::wstring> paths;
  for (const layout::TElementBox& box : FContent->Tree->BorderBoxes()) {
    const dom::TElement* parent = box.Element->ParentElement();
    auto parentPath = parent ? paths.find(parent) : paths.end();
    std::wstring path = (parentPath != paths.end() ? parentPath->second + L"/" : L"") + Step(*box.Element);
    if (box.HasBox) {
      auto frame = FContent->FrameIndex.find(box.Element);
      out.push_back({path, ToRect(box.BorderBox), frame != FContent->FrameIndex.end() ? frame->second : -1});
    }
    if (box.Element->FirstElementChild()) paths.emplace(box.Element, std::move(path));
  }
  return out;
}

int TPage::AnchorTop(std::wstring_view name) const {
  if (!FContent->Tree || name.empty()) return -1;
  const dom::TElement* target = nullptr;
  const dom::TDocument& document = FContent->Document;
  for (const dom::TNode* node = document.FirstChild(); node && !target; node = node->NextInTree(&document))
    if (const dom::TElement* element = AsElement(node); element && element->Id() == name) target = element;
  for (const dom::TNode* node = document.FirstChild(); node && !target; node = node->NextInTree(&document))
    if (const dom::TElement* element = AsElement(node); element && element->IsHtml(L"a"))
      if (const std::wstring* anchor = element->Attribute(L"name"); anchor && *anchor == name) target = element;
  if (!target) return -1;
  const std::vector<layout::TRect> pieces = Pieces(*FContent->Tree, *target);
  if (pieces.empty()) return -1;
  return Round(pieces.front().Y);
}

}  // namespace page
