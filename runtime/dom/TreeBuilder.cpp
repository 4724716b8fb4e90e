#include "runtime/dom/TreeBuilder.h"

#include <algorithm>
#include <iterator>

#include "runtime/dom/Parser.h"

namespace dom {

using namespace std::string_view_literals;

namespace {
using TKind = TToken::TKind;
using TNames = std::initializer_list<std::wstring_view>;

bool OneOf(std::wstring_view name, TNames names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
bool IsSpace(wchar_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool AllSpace(std::wstring_view text) { return std::all_of(text.begin(), text.end(), IsSpace); }

bool IsStart(const TToken& t, TNames names) { return t.Kind == TKind::StartTag && OneOf(t.Name, names); }
bool IsEnd(const TToken& t, TNames names) { return t.Kind == TKind::EndTag && OneOf(t.Name, names); }
bool IsStart(const TToken& t, std::wstring_view name) { return t.Kind == TKind::StartTag && t.Name == name; }
bool IsEnd(const TToken& t, std::wstring_view name) { return t.Kind == TKind::EndTag && t.Name == name; }
// A character token here is a run of one kind: white space, one NUL, or other characters.
bool IsSpaceRun(const TToken& t) { return t.Kind == TKind::Characters && AllSpace(t.Data); }
bool IsNul(const TToken& t) { return t.Kind == TKind::Characters && t.Data[0] == 0; }

bool IsHtmlOneOf(const TElement* e, TNames names) {
  return e && e->Namespace() == TNamespace::Html && OneOf(e->LocalName(), names);
}

constexpr std::wstring_view kSpecialHtml[] = {
    L"address"sv, L"applet"sv, L"area"sv, L"article"sv, L"aside"sv, L"base"sv, L"basefont"sv, L"bgsound"sv,
    L"blockquote"sv, L"body"sv, L"br"sv, L"button"sv, L"caption"sv, L"center"sv, L"col"sv, L"colgroup"sv, L"dd"sv,
    L"details"sv, L"dialog"sv, L"dir"sv, L"div"sv, L"dl"sv, L"dt"sv, L"embed"sv, L"fieldset"sv, L"figcaption"sv,
    L"figure"sv, L"footer"sv, L"form"sv, L"frame"sv, L"frameset"sv, L"h1"sv, L"h2"sv, L"h3"sv, L"h4"sv, L"h5"sv, L"h6"sv,
    L"head"sv, L"header"sv, L"hgroup"sv, L"hr"sv, L"html"sv, L"iframe"sv, L"img"sv, L"input"sv, L"keygen"sv, L"li"sv,
    L"link"sv, L"listing"sv, L"main"sv, L"marquee"sv, L"menu"sv, L"meta"sv, L"nav"sv, L"noembed"sv, L"noframes"sv,
    L"noscript"sv, L"object"sv, L"ol"sv, L"p"sv, L"param"sv, L"plaintext"sv, L"pre"sv, L"script"sv, L"search"sv,
    L"section"sv, L"select"sv, L"source"sv, L"style"sv, L"summary"sv, L"table"sv, L"tbody"sv, L"td"sv, L"template"sv,
    L"textarea"sv, L"tfoot"sv, L"th"sv, L"thead"sv, L"title"sv, L"tr"sv, L"track"sv, L"ul"sv, L"wbr"sv, L"xmp"sv,
};

bool IsMathTextIntegrationPoint(const TElement* e) {
  return e->Namespace() == TNamespace::MathMl && OneOf(e->LocalName(), {L"mi"sv, L"mo"sv, L"mn"sv, L"ms"sv, L"mtext"sv});
}

bool IsHtmlIntegrationPoint(const TElement* e) {
  if (e->Namespace() == TNamespace::Svg) return OneOf(e->LocalName(), {L"foreignObject"sv, L"desc"sv, L"title"sv});
  if (e->Namespace() != TNamespace::MathMl || e->LocalName() != L"annotation-xml"sv) return false;
  const std::wstring* encoding = e->Attribute(L"encoding"sv);
  if (!encoding) return false;
  std::wstring lower = *encoding;
  for (wchar_t& c : lower)
    if (c >= 'A' && c <= 'Z') c += 0x20;
  return lower == L"text/html"sv || lower == L"application/xhtml+xml"sv;
}

bool IsSpecial(const TElement* e) {
  switch (e->Namespace()) {
    case TNamespace::Html:
      return std::binary_search(std::begin(kSpecialHtml), std::end(kSpecialHtml), std::wstring_view(e->LocalName()));
    case TNamespace::MathMl:
      return IsMathTextIntegrationPoint(e) || e->LocalName() == L"annotation-xml"sv;
    case TNamespace::Svg:
      return OneOf(e->LocalName(), {L"foreignObject"sv, L"desc"sv, L"title"sv});
  }
  return false;
}

// The boundaries of the default scope, shared by every kind of scope but table and select.
bool IsScopeBoundary(const TElement* e) {
  if (e->Namespace() == TNamespace::Html) {
    // Scope checks walk the whole stack: most names are ruled out by their first letter.
    switch (e->LocalName().empty() ? 0 : e->LocalName()[0]) {
      case 'a': case 'c': case 'h': case 'm': case 'o': case 't': break;
      default: return false;
    }
    return OneOf(e->LocalName(), {L"applet"sv, L"caption"sv, L"html"sv, L"table"sv, L"td"sv, L"th"sv, L"marquee"sv,
                                  L"object"sv, L"template"sv});
  }
  return IsMathTextIntegrationPoint(e) || (e->Namespace() == TNamespace::MathMl && e->LocalName() == L"annotation-xml"sv) ||
         (e->Namespace() == TNamespace::Svg && OneOf(e->LocalName(), {L"foreignObject"sv, L"desc"sv, L"title"sv}));
}

struct TRename {
  std::wstring_view From, To;
};

constexpr TRename kSvgTags[] = {
    {L"altglyph"sv, L"altGlyph"sv}, {L"altglyphdef"sv, L"altGlyphDef"sv}, {L"altglyphitem"sv, L"altGlyphItem"sv},
    {L"animatecolor"sv, L"animateColor"sv}, {L"animatemotion"sv, L"animateMotion"sv},
    {L"animatetransform"sv, L"animateTransform"sv}, {L"clippath"sv, L"clipPath"sv}, {L"feblend"sv, L"feBlend"sv},
    {L"fecolormatrix"sv, L"feColorMatrix"sv}, {L"fecomponenttransfer"sv, L"feComponentTransfer"sv},
    {L"fecomposite"sv, L"feComposite"sv}, {L"feconvolvematrix"sv, L"feConvolveMatrix"sv},
    {L"fediffuselighting"sv, L"feDiffuseLighting"sv}, {L"fedisplacementmap"sv, L"feDisplacementMap"sv},
    {L"fedistantlight"sv, L"feDistantLight"sv}, {L"fedropshadow"sv, L"feDropShadow"sv}, {L"feflood"sv, L"feFlood"sv},
    {L"fefunca"sv, L"feFuncA"sv}, {L"fefuncb"sv, L"feFuncB"sv}, {L"fefuncg"sv, L"feFuncG"sv}, {L"fefuncr"sv, L"feFuncR"sv},
    {L"fegaussianblur"sv, L"feGaussianBlur"sv}, {L"feimage"sv, L"feImage"sv}, {L"femerge"sv, L"feMerge"sv},
    {L"femergenode"sv, L"feMergeNode"sv}, {L"femorphology"sv, L"feMorphology"sv}, {L"feoffset"sv, L"feOffset"sv},
    {L"fepointlight"sv, L"fePointLight"sv}, {L"fespecularlighting"sv, L"feSpecularLighting"sv},
    {L"fespotlight"sv, L"feSpotLight"sv}, {L"fetile"sv, L"feTile"sv}, {L"feturbulence"sv, L"feTurbulence"sv},
    {L"foreignobject"sv, L"foreignObject"sv}, {L"glyphref"sv, L"glyphRef"sv}, {L"lineargradient"sv, L"linearGradient"sv},
    {L"radialgradient"sv, L"radialGradient"sv}, {L"textpath"sv, L"textPath"sv},
};

constexpr TRename kSvgAttributes[] = {
    {L"attributename"sv, L"attributeName"sv}, {L"attributetype"sv, L"attributeType"sv},
    {L"basefrequency"sv, L"baseFrequency"sv}, {L"baseprofile"sv, L"baseProfile"sv}, {L"calcmode"sv, L"calcMode"sv},
    {L"clippathunits"sv, L"clipPathUnits"sv}, {L"diffuseconstant"sv, L"diffuseConstant"sv}, {L"edgemode"sv, L"edgeMode"sv},
    {L"filterunits"sv, L"filterUnits"sv}, {L"glyphref"sv, L"glyphRef"sv}, {L"gradienttransform"sv, L"gradientTransform"sv},
    {L"gradientunits"sv, L"gradientUnits"sv}, {L"kernelmatrix"sv, L"kernelMatrix"sv},
    {L"kernelunitlength"sv, L"kernelUnitLength"sv}, {L"keypoints"sv, L"keyPoints"sv}, {L"keysplines"sv, L"keySplines"sv},
    {L"keytimes"sv, L"keyTimes"sv}, {L"lengthadjust"sv, L"lengthAdjust"sv}, {L"limitingconeangle"sv, L"limitingConeAngle"sv},
    {L"markerheight"sv, L"markerHeight"sv}, {L"markerunits"sv, L"markerUnits"sv}, {L"markerwidth"sv, L"markerWidth"sv},
    {L"maskcontentunits"sv, L"maskContentUnits"sv}, {L"maskunits"sv, L"maskUnits"sv}, {L"numoctaves"sv, L"numOctaves"sv},
    {L"pathlength"sv, L"pathLength"sv}, {L"patterncontentunits"sv, L"patternContentUnits"sv},
    {L"patterntransform"sv, L"patternTransform"sv}, {L"patternunits"sv, L"patternUnits"sv}, {L"pointsatx"sv, L"pointsAtX"sv},
    {L"pointsaty"sv, L"pointsAtY"sv}, {L"pointsatz"sv, L"pointsAtZ"sv}, {L"preservealpha"sv, L"preserveAlpha"sv},
    {L"preserveaspectratio"sv, L"preserveAspectRatio"sv}, {L"primitiveunits"sv, L"primitiveUnits"sv}, {L"refx"sv, L"refX"sv},
    {L"refy"sv, L"refY"sv}, {L"repeatcount"sv, L"repeatCount"sv}, {L"repeatdur"sv, L"repeatDur"sv},
    {L"requiredextensions"sv, L"requiredExtensions"sv}, {L"requiredfeatures"sv, L"requiredFeatures"sv},
    {L"specularconstant"sv, L"specularConstant"sv}, {L"specularexponent"sv, L"specularExponent"sv},
    {L"spreadmethod"sv, L"spreadMethod"sv}, {L"startoffset"sv, L"startOffset"sv}, {L"stddeviation"sv, L"stdDeviation"sv},
    {L"stitchtiles"sv, L"stitchTiles"sv}, {L"surfacescale"sv, L"surfaceScale"sv}, {L"systemlanguage"sv, L"systemLanguage"sv},
    {L"tablevalues"sv, L"tableValues"sv}, {L"targetx"sv, L"targetX"sv}, {L"targety"sv, L"targetY"sv},
    {L"textlength"sv, L"textLength"sv}, {L"viewbox"sv, L"viewBox"sv}, {L"viewtarget"sv, L"viewTarget"sv},
    {L"xchannelselector"sv, L"xChannelSelector"sv}, {L"ychannelselector"sv, L"yChannelSelector"sv},
    {L"zoomandpan"sv, L"zoomAndPan"sv},
};

void Rename(std::wstring& name, const TRename* begin, const TRename* end) {
  for (const TRename* r = begin; r != end; ++r)
    if (r->From == name) {
      name = r->To;
      return;
    }
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::wstring Lowered(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower)
    if (c >= 'A' && c <= 'Z') c += 0x20;
  return lower;
}

// The public identifiers of the old DTDs that put a page in quirks mode, as prefixes.
constexpr std::wstring_view kQuirksPublicPrefixes[] = {
    L"+//silmaril//dtd html pro v0r11 19970101//"sv, L"-//as//dtd html 3.0 aswedit + extensions//"sv,
    L"-//advasoft ltd//dtd html 3.0 aswedit + extensions//"sv, L"-//ietf//dtd html 2.0 level 1//"sv,
    L"-//ietf//dtd html 2.0 level 2//"sv, L"-//ietf//dtd html 2.0 strict level 1//"sv,
    L"-//ietf//dtd html 2.0 strict level 2//"sv, L"-//ietf//dtd html 2.0 strict//"sv, L"-//ietf//dtd html 2.0//"sv,
    L"-//ietf//dtd html 2.1e//"sv, L"-//ietf//dtd html 3.0//"sv, L"-//ietf//dtd html 3.2 final//"sv,
    L"-//ietf//dtd html 3.2//"sv, L"-//ietf//dtd html 3//"sv, L"-//ietf//dtd html level 0//"sv,
    L"-//ietf//dtd html level 1//"sv, L"-//ietf//dtd html level 2//"sv, L"-//ietf//dtd html level 3//"sv,
    L"-//ietf//dtd html strict level 0//"sv, L"-//ietf//dtd html strict level 1//"sv,
    L"-//ietf//dtd html strict level 2//"sv, L"-//ietf//dtd html strict level 3//"sv, L"-//ietf//dtd html strict//"sv,
    L"-//ietf//dtd html//"sv, L"-//metrius//dtd metrius presentational//"sv,
    L"-//microsoft//dtd internet explorer 2.0 html strict//"sv, L"-//microsoft//dtd internet explorer 2.0 html//"sv,
    L"-//microsoft//dtd internet explorer 2.0 tables//"sv, L"-//microsoft//dtd internet explorer 3.0 html strict//"sv,
    L"-//microsoft//dtd internet explorer 3.0 html//"sv, L"-//microsoft//dtd internet explorer 3.0 tables//"sv,
    L"-//netscape comm. corp.//dtd html//"sv, L"-//netscape comm. corp.//dtd strict html//"sv,
    L"-//o'reilly and associates//dtd html 2.0//"sv, L"-//o'reilly and associates//dtd html extended 1.0//"sv,
    L"-//o'reilly and associates//dtd html extended relaxed 1.0//"sv,
    L"-//sq//dtd html 2.0 hotmetal + extensions//"sv,
    L"-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//"sv,
    L"-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//"sv,
    L"-//spyglass//dtd html 2.0 extended//"sv, L"-//sun microsystems corp.//dtd hotjava html//"sv,
    L"-//sun microsystems corp.//dtd hotjava strict html//"sv, L"-//w3c//dtd html 3 1995-03-24//"sv,
    L"-//w3c//dtd html 3.2 draft//"sv, L"-//w3c//dtd html 3.2 final//"sv, L"-//w3c//dtd html 3.2//"sv,
    L"-//w3c//dtd html 3.2s draft//"sv, L"-//w3c//dtd html 4.0 frameset//"sv, L"-//w3c//dtd html 4.0 transitional//"sv,
    L"-//w3c//dtd html experimental 19960712//"sv, L"-//w3c//dtd html experimental 970421//"sv,
    L"-//w3c//dtd w3 html//"sv, L"-//w3o//dtd w3 html 3.0//"sv, L"-//webtechs//dtd mozilla html 2.0//"sv,
    L"-//webtechs//dtd mozilla html//"sv,
};
}  // namespace

TTreeBuilder::TTreeBuilder(TDocument& document, TScriptHost* host, bool scripting)
    : FDocument(document), FHost(host), FScripting(scripting) {}

void TTreeBuilder::StartFragment(TElement& root, TElement& context) {
  FContext = &context;
  FOpen.push_back(&root);
  if (context.IsHtml(L"template"sv)) FTemplateModes.push_back(TMode::InTemplate);
  ResetInsertionMode();
  for (TElement* e = &context; e; e = e->ParentElement())
    if (e->IsHtml(L"form"sv)) {
      FFormElement = e;
      break;
    }
}

// ---- Dispatching -----------------------------------------------------------------------

void TTreeBuilder::ProcessToken(TToken& token) {
  if (token.Kind != TKind::Characters) {
    FSkipLineFeed = false;
    Dispatch(token);
    return;
  }
  std::wstring_view text = token.Data;
  if (FSkipLineFeed && !text.empty() && text[0] == '\n') text.remove_prefix(1);
  FSkipLineFeed = false;
  // Split into runs of one kind, each handled as the standard's single characters would be.
  while (!text.empty()) {
    size_t n = 1;
    if (text[0] != 0) {
      bool space = IsSpace(text[0]);
      while (n < text.size() && text[n] != 0 && IsSpace(text[n]) == space) ++n;
    }
    FPiece.Kind = TKind::Characters;
    FPiece.Data.assign(text.substr(0, n));
    text.remove_prefix(n);
    Dispatch(FPiece);
  }
}

TElement* TTreeBuilder::AdjustedCurrent() const {
  return FContext && FOpen.size() == 1 ? FContext : Current();
}

bool TTreeBuilder::InForeignContent() const {
  const TElement* node = AdjustedCurrent();
  return node && node->Namespace() != TNamespace::Html;
}

void TTreeBuilder::Dispatch(TToken& token) {
  const TElement* node = AdjustedCurrent();
  bool start = token.Kind == TKind::StartTag, characters = token.Kind == TKind::Characters;
  bool html = !node || node->Namespace() == TNamespace::Html || token.Kind == TKind::EndOfFile ||
              (IsMathTextIntegrationPoint(node) && ((start && token.Name != L"mglyph"sv && token.Name != L"malignmark"sv) || characters)) ||
              (node->Namespace() == TNamespace::MathMl && node->LocalName() == L"annotation-xml"sv && start && token.Name == L"svg"sv) ||
              (IsHtmlIntegrationPoint(node) && (start || characters));
  if (html)
    Process(FMode, token);
  else
    ForeignContent(token);
}

void TTreeBuilder::Process(TMode mode, TToken& token) {
  switch (mode) {
    case TMode::Initial: Initial(token); break;
    case TMode::BeforeHtml: BeforeHtml(token); break;
    case TMode::BeforeHead: BeforeHead(token); break;
    case TMode::InHead: InHead(token); break;
    case TMode::InHeadNoscript: InHeadNoscript(token); break;
    case TMode::AfterHead: AfterHead(token); break;
    case TMode::InBody: InBody(token); break;
    case TMode::Text: Text(token); break;
    case TMode::InTable: InTable(token); break;
    case TMode::InTableText: InTableText(token); break;
    case TMode::InCaption: InCaption(token); break;
    case TMode::InColumnGroup: InColumnGroup(token); break;
    case TMode::InTableBody: InTableBody(token); break;
    case TMode::InRow: InRow(token); break;
    case TMode::InCell: InCell(token); break;
    case TMode::InSelect: InSelect(token); break;
    case TMode::InSelectInTable: InSelectInTable(token); break;
    case TMode::InTemplate: InTemplate(token); break;
    case TMode::AfterBody: AfterBody(token); break;
    case TMode::InFrameset: InFrameset(token); break;
    case TMode::AfterFrameset: AfterFrameset(token); break;
    case TMode::AfterAfterBody: AfterAfterBody(token); break;
    case TMode::AfterAfterFrameset: AfterAfterFrameset(token); break;
  }
}

// ---- Building ----------------------------------------------------------------------------

TTreeBuilder::TPlace TTreeBuilder::AppropriatePlace(TElement* target) const {
  if (!target) target = Current();
  TPlace place{target, nullptr};
  if (FFosterParenting && IsHtmlOneOf(target, {L"table"sv, L"tbody"sv, L"tfoot"sv, L"thead"sv, L"tr"sv})) {
    int table = -1, templ = -1;
    for (int i = int(FOpen.size()) - 1; i >= 0 && (table < 0 || templ < 0); --i) {
      if (table < 0 && FOpen[i]->IsHtml(L"table"sv)) table = i;
      if (templ < 0 && FOpen[i]->IsHtml(L"template"sv)) templ = i;
    }
    if (templ >= 0 && (table < 0 || templ > table))
      place = {FOpen[templ], nullptr};
    else if (table < 0)
      place = {FOpen[0], nullptr};
    else if (FOpen[table]->Parent())
      place = {FOpen[table]->Parent(), FOpen[table]};
    else
      place = {FOpen[table - 1], nullptr};
  }
  if (place.Parent->IsElement())
    if (TDocumentFragment* content = static_cast<TElement*>(place.Parent)->TemplateContent()) place = {content, nullptr};
  return place;
}

// Nothing goes deeper than kMaxDepth: a node that would is put beside its parent instead.
void TTreeBuilder::InsertAt(TPlace place, TNode& node) {
  while (place.Parent->Parent() && place.Parent->Depth() >= kMaxDepth) place = {place.Parent->Parent(), nullptr};
  place.Parent->InsertBefore(node, place.Before);
}

TElement& TTreeBuilder::Create(const std::wstring& name, const std::vector<TAttribute>& attributes, TNamespace ns) {
  TElement& element = FDocument.CreateElement(name, ns);
  for (const TAttribute& a : attributes) element.SetAttribute(a.Name, a.Value);
  return element;
}

TElement& TTreeBuilder::Insert(const TToken& token, TNamespace ns, bool open) {
  TPlace place = AppropriatePlace();
  TElement& element = Create(token.Name, token.Attributes, ns);
  InsertAt(place, element);
  if (open) Push(element);
  return element;
}

void TTreeBuilder::InsertCharacters(std::wstring_view text) {
  TPlace place = AppropriatePlace();
  if (place.Parent->Type() == TNodeType::Document) return;
  TNode* previous = place.Before ? place.Before->PreviousSibling() : place.Parent->LastChild();
  if (previous && previous->IsText())
    static_cast<TText*>(previous)->AppendData(text);
  else
    InsertAt(place, FDocument.CreateText(std::wstring(text)));
}

void TTreeBuilder::InsertComment(const TToken& token, TNode* parent) {
  TPlace place = parent ? TPlace{parent, nullptr} : AppropriatePlace();
  InsertAt(place, FDocument.CreateComment(token.Data));
}

// The stack holds at most kMaxDepth elements: one opened past that is in the tree but stays
// closed, so that what follows goes into its parent.
void TTreeBuilder::Push(TElement& element) {
  if (FOpen.size() < kMaxDepth) FOpen.push_back(&element);
}

void TTreeBuilder::Pop() {
  if (!FOpen.empty()) FOpen.pop_back();
}

void TTreeBuilder::PopUntil(std::wstring_view name) {
  while (!FOpen.empty()) {
    TElement* e = FOpen.back();
    FOpen.pop_back();
    if (e->IsHtml(name)) return;
  }
}

void TTreeBuilder::PopUntilOneOf(TNames names) {
  while (!FOpen.empty()) {
    TElement* e = FOpen.back();
    FOpen.pop_back();
    if (IsHtmlOneOf(e, names)) return;
  }
}

void TTreeBuilder::RemoveFromStack(TElement& element) {
  auto it = std::find(FOpen.rbegin(), FOpen.rend(), &element);
  if (it != FOpen.rend()) FOpen.erase(std::next(it).base());
}

// The generic raw text and RCDATA element parsing algorithms.
// An element of raw text is opened past the depth cap too: it holds only its text and is
// closed by its own end tag.
void TTreeBuilder::RawText(const TToken& token, TTokenizer::TState state) {
  FOpen.push_back(&Insert(token, TNamespace::Html, false));
  FTokenizer->SetState(state);
  FOriginalMode = FMode;
  FMode = TMode::Text;
}

// ---- The stack of open elements --------------------------------------------------------

bool TTreeBuilder::IsCurrent(std::wstring_view name) const { return Current() && Current()->IsHtml(name); }

bool TTreeBuilder::OnStack(const TElement& element) const {
  return std::find(FOpen.rbegin(), FOpen.rend(), &element) != FOpen.rend();
}

bool TTreeBuilder::InScope(std::wstring_view name, TScope scope) const {
  for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
    const TElement* e = *it;
    if (e->IsHtml(name)) return true;
    switch (scope) {
      case TScope::Default: if (IsScopeBoundary(e)) return false; break;
      case TScope::ListItem: if (IsScopeBoundary(e) || IsHtmlOneOf(e, {L"ol"sv, L"ul"sv})) return false; break;
      case TScope::Button: if (IsScopeBoundary(e) || e->IsHtml(L"button"sv)) return false; break;
      case TScope::Table: if (IsHtmlOneOf(e, {L"html"sv, L"table"sv, L"template"sv})) return false; break;
      case TScope::Select: if (!IsHtmlOneOf(e, {L"optgroup"sv, L"option"sv})) return false; break;
    }
  }
  return false;
}

bool TTreeBuilder::InScope(const TElement& element) const {
  for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
    if (*it == &element) return true;
    if (IsScopeBoundary(*it)) return false;
  }
  return false;
}

bool TTreeBuilder::HeadingInScope() const {
  for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
    if (IsHtmlOneOf(*it, {L"h1"sv, L"h2"sv, L"h3"sv, L"h4"sv, L"h5"sv, L"h6"sv})) return true;
    if (IsScopeBoundary(*it)) return false;
  }
  return false;
}

bool TTreeBuilder::TemplateOnStack() const {
  return std::any_of(FOpen.begin(), FOpen.end(), [](const TElement* e) { return e->IsHtml(L"template"sv); });
}

void TTreeBuilder::GenerateImpliedEndTags(std::wstring_view except) {
  while (IsHtmlOneOf(Current(), {L"dd"sv, L"dt"sv, L"li"sv, L"optgroup"sv, L"option"sv, L"p"sv, L"rb"sv, L"rp"sv, L"rt"sv, L"rtc"sv}) &&
         (except.empty() || !Current()->IsHtml(except)))
    Pop();
}

void TTreeBuilder::GenerateAllImpliedEndTags() {
  while (IsHtmlOneOf(Current(), {L"caption"sv, L"colgroup"sv, L"dd"sv, L"dt"sv, L"li"sv, L"optgroup"sv, L"option"sv, L"p"sv, L"rb"sv,
                                 L"rp"sv, L"rt"sv, L"rtc"sv, L"tbody"sv, L"td"sv, L"tfoot"sv, L"th"sv, L"thead"sv, L"tr"sv}))
    Pop();
}

void TTreeBuilder::ClearStackBackTo(TNames names) {
  while (Current() && !IsHtmlOneOf(Current(), names)) Pop();
}

void TTreeBuilder::ResetInsertionMode() {
  for (int i = int(FOpen.size()) - 1; i >= 0; --i) {
    bool last = i == 0;
    TElement* node = last && FContext ? FContext : FOpen[i];
    if (node->Namespace() != TNamespace::Html) {
      if (last) break;
      continue;
    }
    const std::wstring& name = node->LocalName();
    if (name == L"select"sv) {
      for (int j = i - 1; !last && j >= 0; --j) {
        if (FOpen[j]->IsHtml(L"template"sv)) break;
        if (FOpen[j]->IsHtml(L"table"sv)) {
          FMode = TMode::InSelectInTable;
          return;
        }
      }
      FMode = TMode::InSelect;
      return;
    }
    if ((name == L"td"sv || name == L"th"sv) && !last) {
      FMode = TMode::InCell;
      return;
    }
    if (name == L"tr"sv) { FMode = TMode::InRow; return; }
    if (OneOf(name, {L"tbody"sv, L"thead"sv, L"tfoot"sv})) { FMode = TMode::InTableBody; return; }
    if (name == L"caption"sv) { FMode = TMode::InCaption; return; }
    if (name == L"colgroup"sv) { FMode = TMode::InColumnGroup; return; }
    if (name == L"table"sv) { FMode = TMode::InTable; return; }
    if (name == L"template"sv) { FMode = FTemplateModes.empty() ? TMode::InBody : FTemplateModes.back(); return; }
    if (name == L"head"sv && !last) { FMode = TMode::InHead; return; }
    if (name == L"body"sv) { FMode = TMode::InBody; return; }
    if (name == L"frameset"sv) { FMode = TMode::InFrameset; return; }
    if (name == L"html"sv) { FMode = FHeadElement ? TMode::AfterHead : TMode::BeforeHead; return; }
    if (last) break;
  }
  FMode = TMode::InBody;
}

void TTreeBuilder::ClosePElement() {
  GenerateImpliedEndTags(L"p"sv);
  PopUntil(L"p"sv);
}

void TTreeBuilder::CloseCell() {
  GenerateImpliedEndTags();
  PopUntilOneOf({L"td"sv, L"th"sv});
  ClearFormattingToMarker();
  FMode = TMode::InRow;
}

// ---- The list of active formatting elements --------------------------------------------

void TTreeBuilder::PushFormatting(TElement& element, const TToken& token) {
  if (!OnStack(element)) return;  // past the depth cap: nothing to reopen later
  // The "Noah's Ark" clause: at most three equal entries after the last marker.
  int equal = 0, earliest = -1;
  for (int i = int(FFormatting.size()) - 1; i >= 0 && FFormatting[i].Element; --i) {
    const TFormatting& f = FFormatting[i];
    if (f.Name != token.Name || f.Element->Namespace() != element.Namespace() ||
        f.Attributes.size() != token.Attributes.size())
      continue;
    bool same = std::all_of(token.Attributes.begin(), token.Attributes.end(), [&](const TAttribute& a) {
      return std::any_of(f.Attributes.begin(), f.Attributes.end(),
                         [&](const TAttribute& b) { return a.Name == b.Name && a.Value == b.Value; });
    });
    if (same) {
      ++equal;
      earliest = i;
    }
  }
  if (equal >= 3) FFormatting.erase(FFormatting.begin() + earliest);
  FFormatting.push_back({&element, token.Name, token.Attributes});
}

void TTreeBuilder::PushMarker() { FFormatting.push_back({nullptr, {}, {}}); }

void TTreeBuilder::ClearFormattingToMarker() {
  while (!FFormatting.empty()) {
    bool marker = !FFormatting.back().Element;
    FFormatting.pop_back();
    if (marker) return;
  }
}

void TTreeBuilder::ReconstructFormatting() {
  if (FFormatting.empty()) return;
  auto open = [this](const TFormatting& f) { return !f.Element || OnStack(*f.Element); };
  if (open(FFormatting.back())) return;
  size_t i = FFormatting.size() - 1;
  while (i > 0 && !open(FFormatting[i - 1])) --i;
  // Reopen each entry from there on; at the depth cap the rest wait.
  for (; i < FFormatting.size() && FOpen.size() < kMaxDepth; ++i) {
    TFormatting& f = FFormatting[i];
    TPlace place = AppropriatePlace();
    TElement& element = Create(f.Name, f.Attributes, TNamespace::Html);
    InsertAt(place, element);
    Push(element);
    f.Element = &element;
  }
}

int TTreeBuilder::FormattingIndex(const TElement& element) const {
  for (int i = int(FFormatting.size()) - 1; i >= 0; --i)
    if (FFormatting[i].Element == &element) return i;
  return -1;
}

TElement* TTreeBuilder::FormattingAfterMarker(std::wstring_view name) const {
  for (auto it = FFormatting.rbegin(); it != FFormatting.rend() && it->Element; ++it)
    if (it->Name == name) return it->Element;
  return nullptr;
}

void TTreeBuilder::RemoveFormatting(const TElement& element) {
  int i = FormattingIndex(element);
  if (i >= 0) FFormatting.erase(FFormatting.begin() + i);
}

// The adoption agency algorithm for a misnested end tag of a formatting element. False when
// the tag is to be handled as any other end tag.
bool TTreeBuilder::AdoptionAgency(const TToken& token) {
  const std::wstring& subject = token.Name;
  if (IsCurrent(subject) && FormattingIndex(*Current()) < 0) {
    Pop();
    return true;
  }
  for (int outer = 0; outer < 8; ++outer) {
    TElement* formatting = FormattingAfterMarker(subject);
    if (!formatting) return false;
    if (!OnStack(*formatting)) {
      RemoveFormatting(*formatting);
      return true;
    }
    if (!InScope(*formatting)) return true;
    size_t formattingAt = std::find(FOpen.begin(), FOpen.end(), formatting) - FOpen.begin();
    TElement* furthest = nullptr;
    for (size_t i = formattingAt + 1; i < FOpen.size(); ++i)
      if (IsSpecial(FOpen[i])) {
        furthest = FOpen[i];
        break;
      }
    if (!furthest) {
      while (FOpen.size() > formattingAt) Pop();
      RemoveFormatting(*formatting);
      return true;
    }
    TElement* common = FOpen[formattingAt - 1];
    int bookmark = FormattingIndex(*formatting);
    TElement* last = furthest;
    size_t nodeAt = std::find(FOpen.begin(), FOpen.end(), furthest) - FOpen.begin();
    for (int inner = 1;; ++inner) {
      TElement* node = FOpen[--nodeAt];
      if (node == formatting) break;
      int entry = FormattingIndex(*node);
      if (inner > 3 && entry >= 0) {
        FFormatting.erase(FFormatting.begin() + entry);
        if (entry < bookmark) --bookmark;
        entry = -1;
      }
      if (entry < 0) {
        FOpen.erase(FOpen.begin() + nodeAt);
        continue;
      }
      TElement& made = Create(FFormatting[entry].Name, FFormatting[entry].Attributes, TNamespace::Html);
      FFormatting[entry].Element = &made;
      FOpen[nodeAt] = &made;
      if (last == furthest) bookmark = entry + 1;
      made.AppendChild(*last);
      last = &made;
    }
    InsertAt(AppropriatePlace(common), *last);
    int entry = FormattingIndex(*formatting);
    TFormatting copy = FFormatting[entry];
    TElement& made = Create(copy.Name, copy.Attributes, TNamespace::Html);
    while (TNode* child = furthest->FirstChild()) made.AppendChild(*child);
    furthest->AppendChild(made);
    copy.Element = &made;
    FFormatting.insert(FFormatting.begin() + bookmark, std::move(copy));
    RemoveFormatting(*formatting);  // the old entry, wherever the insertion moved it
    RemoveFromStack(*formatting);
    auto at = std::find(FOpen.begin(), FOpen.end(), furthest);
    FOpen.insert(at + 1, &made);
  }
  return true;
}

void TTreeBuilder::AnyOtherEndTag(const TToken& token) {
  for (size_t i = FOpen.size(); i-- > 0;) {
    TElement* node = FOpen[i];
    if (node->IsHtml(token.Name)) {
      GenerateImpliedEndTags(token.Name);
      while (FOpen.size() > i) Pop();
      return;
    }
    if (IsSpecial(node)) return;
  }
}

void TTreeBuilder::StopParsing() { FOpen.clear(); }

// ---- The insertion modes, in the standard's order ----------------------------------------

void TTreeBuilder::SetModeFromDoctype(const TToken& token) {
  std::wstring publicId = Lowered(token.PublicId), systemId = Lowered(token.SystemId);
  auto publicStarts = [&](std::wstring_view prefix) { return StartsWith(publicId, prefix); };
  bool frameset401 = publicStarts(L"-//w3c//dtd html 4.01 frameset//"sv) ||
                     publicStarts(L"-//w3c//dtd html 4.01 transitional//"sv);
  bool quirks = token.ForceQuirks || token.Name != L"html"sv || publicId == L"-//w3o//dtd w3 html strict 3.0//en//"sv ||
                publicId == L"-/w3c/dtd html 4.0 transitional/en"sv || publicId == L"html"sv ||
                systemId == L"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd"sv ||
                std::any_of(std::begin(kQuirksPublicPrefixes), std::end(kQuirksPublicPrefixes), publicStarts) ||
                (!token.HasSystemId && frameset401);
  bool limited = publicStarts(L"-//w3c//dtd xhtml 1.0 frameset//"sv) ||
                 publicStarts(L"-//w3c//dtd xhtml 1.0 transitional//"sv) || (token.HasSystemId && frameset401);
  FDocument.SetMode(quirks ? TQuirksMode::Quirks : limited ? TQuirksMode::LimitedQuirks : TQuirksMode::NoQuirks);
}

void TTreeBuilder::Initial(TToken& token) {
  if (IsSpaceRun(token)) return;
  if (token.Kind == TKind::Comment) {
    InsertComment(token, &FDocument);
  } else if (token.Kind == TKind::Doctype) {
    FDocument.AppendChild(FDocument.CreateDocumentType(token.Name, token.PublicId, token.SystemId));
    SetModeFromDoctype(token);
    FMode = TMode::BeforeHtml;
  } else {
    FDocument.SetMode(TQuirksMode::Quirks);
    FMode = TMode::BeforeHtml;
    BeforeHtml(token);
  }
}

void TTreeBuilder::BeforeHtml(TToken& token) {
  if (token.Kind == TKind::Doctype || IsSpaceRun(token)) return;
  if (token.Kind == TKind::Comment) {
    InsertComment(token, &FDocument);
    return;
  }
  if (IsStart(token, L"html"sv)) {
    TElement& html = Create(token.Name, token.Attributes, TNamespace::Html);
    FDocument.AppendChild(html);
    Push(html);
    FMode = TMode::BeforeHead;
    return;
  }
  if (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"head"sv, L"body"sv, L"html"sv, L"br"sv})) return;
  TElement& html = FDocument.CreateElement(L"html");
  FDocument.AppendChild(html);
  Push(html);
  FMode = TMode::BeforeHead;
  BeforeHead(token);
}

void TTreeBuilder::BeforeHead(TToken& token) {
  if (token.Kind == TKind::Doctype || IsSpaceRun(token)) return;
  if (token.Kind == TKind::Comment) {
    InsertComment(token);
    return;
  }
  if (IsStart(token, L"html"sv)) {
    InBody(token);
    return;
  }
  if (IsStart(token, L"head"sv)) {
    FHeadElement = &Insert(token);
    FMode = TMode::InHead;
    return;
  }
  if (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"head"sv, L"body"sv, L"html"sv, L"br"sv})) return;
  TToken head;
  head.Kind = TKind::StartTag;
  head.Name = L"head"sv;
  FHeadElement = &Insert(head);
  FMode = TMode::InHead;
  InHead(token);
}

void TTreeBuilder::InHead(TToken& token) {
  if (IsSpaceRun(token)) {
    InsertCharacters(token.Data);
    return;
  }
  if (token.Kind == TKind::Comment) {
    InsertComment(token);
    return;
  }
  if (token.Kind == TKind::Doctype) return;
  if (IsStart(token, L"html"sv)) {
    InBody(token);
    return;
  }
  if (IsStart(token, {L"base"sv, L"basefont"sv, L"bgsound"sv, L"link"sv, L"meta"sv})) {
    Insert(token, TNamespace::Html, false);
    return;
  }
  if (IsStart(token, L"title"sv)) {
    RawText(token, TTokenizer::TState::Rcdata);
    return;
  }
  if (IsStart(token, {L"noframes"sv, L"style"sv}) || (IsStart(token, L"noscript"sv) && FScripting)) {
    RawText(token, TTokenizer::TState::RawText);
    return;
  }
  if (IsStart(token, L"noscript"sv)) {
    Insert(token);
    FMode = TMode::InHeadNoscript;
    return;
  }
  if (IsStart(token, L"script"sv)) {
    RawText(token, TTokenizer::TState::ScriptData);
    return;
  }
  if (IsEnd(token, L"head"sv)) {
    Pop();
    FMode = TMode::AfterHead;
    return;
  }
  if (IsStart(token, L"template"sv)) {
    Insert(token);
    PushMarker();
    FFramesetOk = false;
    FMode = TMode::InTemplate;
    FTemplateModes.push_back(TMode::InTemplate);
    return;
  }
  if (IsEnd(token, L"template"sv)) {
    if (!TemplateOnStack()) return;
    GenerateAllImpliedEndTags();
    PopUntil(L"template"sv);
    ClearFormattingToMarker();
    if (!FTemplateModes.empty()) FTemplateModes.pop_back();
    ResetInsertionMode();
    return;
  }
  if (IsStart(token, L"head"sv) || (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"body"sv, L"html"sv, L"br"sv})))
    return;
  Pop();
  FMode = TMode::AfterHead;
  AfterHead(token);
}

void TTreeBuilder::InHeadNoscript(TToken& token) {
  if (token.Kind == TKind::Doctype) return;
  if (IsStart(token, L"html"sv)) {
    InBody(token);
    return;
  }
  if (IsEnd(token, L"noscript"sv)) {
    Pop();
    FMode = TMode::InHead;
    return;
  }
  if (IsSpaceRun(token) || token.Kind == TKind::Comment ||
      IsStart(token, {L"basefont"sv, L"bgsound"sv, L"link"sv, L"meta"sv, L"noframes"sv, L"style"sv})) {
    InHead(token);
    return;
  }
  if (IsStart(token, {L"head"sv, L"noscript"sv}) || (token.Kind == TKind::EndTag && !IsEnd(token, L"br"sv))) return;
  Pop();
  FMode = TMode::InHead;
  InHead(token);
}

void TTreeBuilder::AfterHead(TToken& token) {
  if (IsSpaceRun(token)) {
    InsertCharacters(token.Data);
    return;
  }
  if (token.Kind == TKind::Comment) {
    InsertComment(token);
    return;
  }
  if (token.Kind == TKind::Doctype) return;
  if (IsStart(token, L"html"sv)) {
    InBody(token);
    return;
  }
  if (IsStart(token, L"body"sv)) {
    Insert(token);
    FFramesetOk = false;
    FMode = TMode::InBody;
    return;
  }
  if (IsStart(token, L"frameset"sv)) {
    Insert(token);
    FMode = TMode::InFrameset;
    return;
  }
  if (IsStart(token, {L"base"sv, L"basefont"sv, L"bgsound"sv, L"link"sv, L"meta"sv, L"noframes"sv, L"script"sv, L"style"sv,
                      L"template"sv, L"title"sv})) {
    if (!FHeadElement) return;
    FOpen.push_back(FHeadElement);
    InHead(token);
    RemoveFromStack(*FHeadElement);
    return;
  }
  if (IsEnd(token, L"template"sv)) {
    InHead(token);
    return;
  }
  if (IsStart(token, L"head"sv) || (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"body"sv, L"html"sv, L"br"sv})))
    return;
  TToken body;
  body.Kind = TKind::StartTag;
  body.Name = L"body"sv;
  Insert(body);
  FMode = TMode::InBody;
  InBody(token);
}

void TTreeBuilder::InBody(TToken& token) {
  switch (token.Kind) {
    case TKind::Characters:
      if (IsNul(token)) return;
      ReconstructFormatting();
      InsertCharacters(token.Data);
      if (!IsSpaceRun(token)) FFramesetOk = false;
      return;
    case TKind::Comment:
      InsertComment(token);
      return;
    case TKind::Doctype:
      return;
    case TKind::StartTag:
      InBodyStartTag(token);
      return;
    case TKind::EndTag:
      InBodyEndTag(token);
      return;
    case TKind::EndOfFile:
      if (!FTemplateModes.empty())
        InTemplate(token);
      else
        StopParsing();
      return;
  }
}

void TTreeBuilder::InBodyStartTag(TToken& token) {
  const std::wstring& name = token.Name;
  auto closeP = [this] {
    if (InScope(L"p"sv, TScope::Button)) ClosePElement();
  };
  if (name == L"html"sv) {
    if (TemplateOnStack() || FOpen.empty()) return;
    for (const TAttribute& a : token.Attributes)
      if (!FOpen[0]->HasAttribute(a.Name)) FOpen[0]->SetAttribute(a.Name, a.Value);
  } else if (OneOf(name, {L"base"sv, L"basefont"sv, L"bgsound"sv, L"link"sv, L"meta"sv, L"noframes"sv, L"script"sv, L"style"sv,
                          L"template"sv, L"title"sv})) {
    InHead(token);
  } else if (name == L"body"sv) {
    if (FOpen.size() < 2 || !FOpen[1]->IsHtml(L"body"sv) || TemplateOnStack()) return;
    FFramesetOk = false;
    for (const TAttribute& a : token.Attributes)
      if (!FOpen[1]->HasAttribute(a.Name)) FOpen[1]->SetAttribute(a.Name, a.Value);
  } else if (name == L"frameset"sv) {
    if (FOpen.size() < 2 || !FOpen[1]->IsHtml(L"body"sv) || !FFramesetOk) return;
    if (TNode* parent = FOpen[1]->Parent()) parent->RemoveChild(*FOpen[1]);
    while (FOpen.size() > 1) Pop();
    Insert(token);
    FMode = TMode::InFrameset;
  } else if (OneOf(name, {L"address"sv, L"article"sv, L"aside"sv, L"blockquote"sv, L"center"sv, L"details"sv, L"dialog"sv, L"dir"sv,
                          L"div"sv, L"dl"sv, L"fieldset"sv, L"figcaption"sv, L"figure"sv, L"footer"sv, L"header"sv, L"hgroup"sv,
                          L"main"sv, L"menu"sv, L"nav"sv, L"ol"sv, L"p"sv, L"search"sv, L"section"sv, L"summary"sv, L"ul"sv})) {
    closeP();
    Insert(token);
  } else if (OneOf(name, {L"h1"sv, L"h2"sv, L"h3"sv, L"h4"sv, L"h5"sv, L"h6"sv})) {
    closeP();
    if (IsHtmlOneOf(Current(), {L"h1"sv, L"h2"sv, L"h3"sv, L"h4"sv, L"h5"sv, L"h6"sv})) Pop();
    Insert(token);
  } else if (name == L"pre"sv || name == L"listing"sv) {
    closeP();
    Insert(token);
    FSkipLineFeed = true;
    FFramesetOk = false;
  } else if (name == L"form"sv) {
    bool templ = TemplateOnStack();
    if (FFormElement && !templ) return;
    closeP();
    TElement& form = Insert(token);
    if (!templ) FFormElement = &form;
  } else if (name == L"li"sv || name == L"dd"sv || name == L"dt"sv) {
    FFramesetOk = false;
    for (size_t i = FOpen.size(); i-- > 0;) {
      TElement* node = FOpen[i];
      bool match = name == L"li"sv ? node->IsHtml(L"li"sv) : IsHtmlOneOf(node, {L"dd"sv, L"dt"sv});
      if (match) {
        GenerateImpliedEndTags(node->LocalName());
        std::wstring closing = node->LocalName();
        PopUntil(closing);
        break;
      }
      if (IsSpecial(node) && !IsHtmlOneOf(node, {L"address"sv, L"div"sv, L"p"sv})) break;
    }
    closeP();
    Insert(token);
  } else if (name == L"plaintext"sv) {
    closeP();
    Insert(token);
    FTokenizer->SetState(TTokenizer::TState::PlainText);
  } else if (name == L"button"sv) {
    if (InScope(L"button"sv)) {
      GenerateImpliedEndTags();
      PopUntil(L"button"sv);
    }
    ReconstructFormatting();
    Insert(token);
    FFramesetOk = false;
  } else if (name == L"a"sv) {
    if (TElement* a = FormattingAfterMarker(L"a"sv)) {
      TToken end;
      end.Kind = TKind::EndTag;
      end.Name = L"a"sv;
      if (!AdoptionAgency(end)) AnyOtherEndTag(end);
      RemoveFormatting(*a);
      RemoveFromStack(*a);
    }
    ReconstructFormatting();
    PushFormatting(Insert(token), token);
  } else if (OneOf(name, {L"b"sv, L"big"sv, L"code"sv, L"em"sv, L"font"sv, L"i"sv, L"s"sv, L"small"sv, L"strike"sv, L"strong"sv, L"tt"sv,
                          L"u"sv})) {
    ReconstructFormatting();
    PushFormatting(Insert(token), token);
  } else if (name == L"nobr"sv) {
    ReconstructFormatting();
    if (InScope(L"nobr"sv)) {
      if (!AdoptionAgency(token)) AnyOtherEndTag(token);
      ReconstructFormatting();
    }
    PushFormatting(Insert(token), token);
  } else if (OneOf(name, {L"applet"sv, L"marquee"sv, L"object"sv})) {
    ReconstructFormatting();
    Insert(token);
    PushMarker();
    FFramesetOk = false;
  } else if (name == L"table"sv) {
    if (FDocument.Mode() != TQuirksMode::Quirks) closeP();
    Insert(token);
    FFramesetOk = false;
    FMode = TMode::InTable;
  } else if (OneOf(name, {L"area"sv, L"br"sv, L"embed"sv, L"img"sv, L"keygen"sv, L"wbr"sv})) {
    ReconstructFormatting();
    Insert(token, TNamespace::Html, false);
    FFramesetOk = false;
  } else if (name == L"input"sv) {
    ReconstructFormatting();
    Insert(token, TNamespace::Html, false);
    const std::wstring* type = token.Attribute(L"type"sv);
    if (!type || Lowered(*type) != L"hidden"sv) FFramesetOk = false;
  } else if (OneOf(name, {L"param"sv, L"source"sv, L"track"sv})) {
    Insert(token, TNamespace::Html, false);
  } else if (name == L"hr"sv) {
    closeP();
    Insert(token, TNamespace::Html, false);
    FFramesetOk = false;
  } else if (name == L"image"sv) {
    token.Name = L"img"sv;
    InBodyStartTag(token);
  } else if (name == L"textarea"sv) {
    FOpen.push_back(&Insert(token, TNamespace::Html, false));
    FSkipLineFeed = true;
    FTokenizer->SetState(TTokenizer::TState::Rcdata);
    FOriginalMode = FMode;
    FFramesetOk = false;
    FMode = TMode::Text;
  } else if (name == L"xmp"sv) {
    closeP();
    ReconstructFormatting();
    FFramesetOk = false;
    RawText(token, TTokenizer::TState::RawText);
  } else if (name == L"iframe"sv) {
    FFramesetOk = false;
    RawText(token, TTokenizer::TState::RawText);
  } else if (name == L"noembed"sv || (name == L"noscript"sv && FScripting)) {
    RawText(token, TTokenizer::TState::RawText);
  } else if (name == L"select"sv) {
    ReconstructFormatting();
    Insert(token);
    FFramesetOk = false;
    bool table = FMode == TMode::InTable || FMode == TMode::InCaption || FMode == TMode::InTableBody ||
                 FMode == TMode::InRow || FMode == TMode::InCell;
    FMode = table ? TMode::InSelectInTable : TMode::InSelect;
  } else if (name == L"optgroup"sv || name == L"option"sv) {
    if (IsCurrent(L"option"sv)) Pop();
    ReconstructFormatting();
    Insert(token);
  } else if (OneOf(name, {L"rb"sv, L"rtc"sv, L"rp"sv, L"rt"sv})) {
    if (InScope(L"ruby"sv)) GenerateImpliedEndTags(name == L"rp"sv || name == L"rt"sv ? L"rtc"sv : L""sv);
    Insert(token);
  } else if (name == L"math"sv || name == L"svg"sv) {
    ReconstructFormatting();
    InsertForeign(token, name == L"math"sv ? TNamespace::MathMl : TNamespace::Svg);
  } else if (OneOf(name, {L"caption"sv, L"col"sv, L"colgroup"sv, L"frame"sv, L"head"sv, L"tbody"sv, L"td"sv, L"tfoot"sv, L"th"sv,
                          L"thead"sv, L"tr"sv})) {
    return;
  } else {
    ReconstructFormatting();
    Insert(token);
  }
}

void TTreeBuilder::InBodyEndTag(TToken& token) {
  const std::wstring& name = token.Name;
  if (name == L"template"sv) {
    InHead(token);
  } else if (name == L"body"sv || name == L"html"sv) {
    if (!InScope(L"body"sv)) return;
    FMode = TMode::AfterBody;
    if (name == L"html"sv) AfterBody(token);
  } else if (OneOf(name, {L"address"sv, L"article"sv, L"aside"sv, L"blockquote"sv, L"button"sv, L"center"sv, L"details"sv,
                          L"dialog"sv, L"dir"sv, L"div"sv, L"dl"sv, L"fieldset"sv, L"figcaption"sv, L"figure"sv, L"footer"sv,
                          L"header"sv, L"hgroup"sv, L"listing"sv, L"main"sv, L"menu"sv, L"nav"sv, L"ol"sv, L"pre"sv, L"search"sv,
                          L"section"sv, L"summary"sv, L"ul"sv})) {
    if (!InScope(name)) return;
    GenerateImpliedEndTags();
    PopUntil(name);
  } else if (name == L"form"sv) {
    if (!TemplateOnStack()) {
      TElement* node = FFormElement;
      FFormElement = nullptr;
      if (!node || !InScope(*node)) return;
      GenerateImpliedEndTags();
      RemoveFromStack(*node);
    } else {
      if (!InScope(L"form"sv)) return;
      GenerateImpliedEndTags();
      PopUntil(L"form"sv);
    }
  } else if (name == L"p"sv) {
    if (!InScope(L"p"sv, TScope::Button)) {
      TToken p;
      p.Kind = TKind::StartTag;
      p.Name = L"p"sv;
      Insert(p);
    }
    ClosePElement();
  } else if (name == L"li"sv) {
    if (!InScope(L"li"sv, TScope::ListItem)) return;
    GenerateImpliedEndTags(L"li"sv);
    PopUntil(L"li"sv);
  } else if (name == L"dd"sv || name == L"dt"sv) {
    if (!InScope(name)) return;
    GenerateImpliedEndTags(name);
    PopUntil(name);
  } else if (OneOf(name, {L"h1"sv, L"h2"sv, L"h3"sv, L"h4"sv, L"h5"sv, L"h6"sv})) {
    if (!HeadingInScope()) return;
    GenerateImpliedEndTags();
    PopUntilOneOf({L"h1"sv, L"h2"sv, L"h3"sv, L"h4"sv, L"h5"sv, L"h6"sv});
  } else if (OneOf(name, {L"a"sv, L"b"sv, L"big"sv, L"code"sv, L"em"sv, L"font"sv, L"i"sv, L"nobr"sv, L"s"sv, L"small"sv, L"strike"sv,
                          L"strong"sv, L"tt"sv, L"u"sv})) {
    if (!AdoptionAgency(token)) AnyOtherEndTag(token);
  } else if (OneOf(name, {L"applet"sv, L"marquee"sv, L"object"sv})) {
    if (!InScope(name)) return;
    GenerateImpliedEndTags();
    PopUntil(name);
    ClearFormattingToMarker();
  } else if (name == L"br"sv) {
    token.Kind = TKind::StartTag;
    token.Attributes.clear();
    InBodyStartTag(token);
  } else {
    AnyOtherEndTag(token);
  }
}

void TTreeBuilder::Text(TToken& token) {
  if (token.Kind == TKind::Characters) {
    InsertCharacters(token.Data);
  } else if (token.Kind == TKind::EndOfFile) {
    Pop();
    FMode = FOriginalMode;
    Process(FMode, token);
  } else if (IsEnd(token, L"script"sv)) {
    TElement* script = Current();
    Pop();
    FMode = FOriginalMode;
    // Last: the host may run the script, which may write text that is parsed right away.
    if (FHost && script && script->IsHtml(L"script"sv) && FHost->ScriptEnded(*script)) FBlocked = true;
  } else if (token.Kind == TKind::EndTag) {
    Pop();
    FMode = FOriginalMode;
  }
}

void TTreeBuilder::InTable(TToken& token) {
  auto anythingElse = [&] {
    FFosterParenting = true;
    InBody(token);
    FFosterParenting = false;
  };
  auto clearToTable = [this] { ClearStackBackTo({L"table"sv, L"template"sv, L"html"sv}); };
  const std::wstring& name = token.Name;
  switch (token.Kind) {
    case TKind::Characters:
      if (IsHtmlOneOf(Current(), {L"table"sv, L"tbody"sv, L"template"sv, L"tfoot"sv, L"thead"sv, L"tr"sv})) {
        FTableText.clear();
        FTableTextHasNonSpace = false;
        FOriginalMode = FMode;
        FMode = TMode::InTableText;
        InTableText(token);
      } else {
        anythingElse();
      }
      return;
    case TKind::Comment:
      InsertComment(token);
      return;
    case TKind::Doctype:
      return;
    case TKind::EndOfFile:
      InBody(token);
      return;
    case TKind::StartTag:
      if (name == L"caption"sv) {
        clearToTable();
        PushMarker();
        Insert(token);
        FMode = TMode::InCaption;
      } else if (name == L"colgroup"sv || name == L"col"sv) {
        clearToTable();
        TToken group;
        group.Kind = TKind::StartTag;
        group.Name = L"colgroup"sv;
        Insert(name == L"col"sv ? group : token);
        FMode = TMode::InColumnGroup;
        if (name == L"col"sv) InColumnGroup(token);
      } else if (OneOf(name, {L"tbody"sv, L"tfoot"sv, L"thead"sv, L"td"sv, L"th"sv, L"tr"sv})) {
        clearToTable();
        bool implied = OneOf(name, {L"td"sv, L"th"sv, L"tr"sv});
        TToken body;
        body.Kind = TKind::StartTag;
        body.Name = L"tbody"sv;
        Insert(implied ? body : token);
        FMode = TMode::InTableBody;
        if (implied) InTableBody(token);
      } else if (name == L"table"sv) {
        if (!InScope(L"table"sv, TScope::Table)) return;
        PopUntil(L"table"sv);
        ResetInsertionMode();
        Process(FMode, token);
      } else if (OneOf(name, {L"style"sv, L"script"sv, L"template"sv})) {
        InHead(token);
      } else if (name == L"input"sv) {
        const std::wstring* type = token.Attribute(L"type"sv);
        if (!type || Lowered(*type) != L"hidden"sv) {
          anythingElse();
          return;
        }
        Insert(token, TNamespace::Html, false);
      } else if (name == L"form"sv) {
        if (TemplateOnStack() || FFormElement) return;
        FFormElement = &Insert(token, TNamespace::Html, false);
      } else {
        anythingElse();
      }
      return;
    case TKind::EndTag:
      if (name == L"table"sv) {
        if (!InScope(L"table"sv, TScope::Table)) return;
        PopUntil(L"table"sv);
        ResetInsertionMode();
      } else if (OneOf(name, {L"body"sv, L"caption"sv, L"col"sv, L"colgroup"sv, L"html"sv, L"tbody"sv, L"td"sv, L"tfoot"sv, L"th"sv,
                              L"thead"sv, L"tr"sv})) {
        return;
      } else if (name == L"template"sv) {
        InHead(token);
      } else {
        anythingElse();
      }
      return;
  }
}

void TTreeBuilder::InTableText(TToken& token) {
  if (token.Kind == TKind::Characters) {
    if (IsNul(token)) return;
    FTableText += token.Data;
    if (!IsSpaceRun(token)) FTableTextHasNonSpace = true;
    return;
  }
  if (FTableTextHasNonSpace) {
    // Text in a table that is not white space goes before the table.
    FFosterParenting = true;
    ReconstructFormatting();
    InsertCharacters(FTableText);
    FFramesetOk = false;
    FFosterParenting = false;
  } else if (!FTableText.empty()) {
    InsertCharacters(FTableText);
  }
  FTableText.clear();
  FMode = FOriginalMode;
  Process(FMode, token);
}

void TTreeBuilder::InCaption(TToken& token) {
  auto closeCaption = [this] {
    if (!InScope(L"caption"sv, TScope::Table)) return false;
    GenerateImpliedEndTags();
    PopUntil(L"caption"sv);
    ClearFormattingToMarker();
    FMode = TMode::InTable;
    return true;
  };
  if (IsEnd(token, L"caption"sv)) {
    closeCaption();
  } else if (IsStart(token, {L"caption"sv, L"col"sv, L"colgroup"sv, L"tbody"sv, L"td"sv, L"tfoot"sv, L"th"sv, L"thead"sv, L"tr"sv}) ||
             IsEnd(token, L"table"sv)) {
    if (closeCaption()) InTable(token);
  } else if (IsEnd(token, {L"body"sv, L"col"sv, L"colgroup"sv, L"html"sv, L"tbody"sv, L"td"sv, L"tfoot"sv, L"th"sv, L"thead"sv,
                           L"tr"sv})) {
    return;
  } else {
    InBody(token);
  }
}

void TTreeBuilder::InColumnGroup(TToken& token) {
  if (IsSpaceRun(token)) {
    InsertCharacters(token.Data);
  } else if (token.Kind == TKind::Comment) {
    InsertComment(token);
  } else if (token.Kind == TKind::Doctype) {
  } else if (IsStart(token, L"html"sv) || token.Kind == TKind::EndOfFile) {
    InBody(token);
  } else if (IsStart(token, L"col"sv)) {
    Insert(token, TNamespace::Html, false);
  } else if (IsEnd(token, L"colgroup"sv)) {
    if (!IsCurrent(L"colgroup"sv)) return;
    Pop();
    FMode = TMode::InTable;
  } else if (IsEnd(token, L"col"sv)) {
  } else if (IsStart(token, L"template"sv) || IsEnd(token, L"template"sv)) {
    InHead(token);
  } else {
    if (!IsCurrent(L"colgroup"sv)) return;
    Pop();
    FMode = TMode::InTable;
    InTable(token);
  }
}

void TTreeBuilder::InTableBody(TToken& token) {
  auto clearToBody = [this] { ClearStackBackTo({L"tbody"sv, L"tfoot"sv, L"thead"sv, L"template"sv, L"html"sv}); };
  if (IsStart(token, L"tr"sv)) {
    clearToBody();
    Insert(token);
    FMode = TMode::InRow;
  } else if (IsStart(token, {L"th"sv, L"td"sv})) {
    clearToBody();
    TToken row;
    row.Kind = TKind::StartTag;
    row.Name = L"tr"sv;
    Insert(row);
    FMode = TMode::InRow;
    InRow(token);
  } else if (IsEnd(token, {L"tbody"sv, L"tfoot"sv, L"thead"sv})) {
    if (!InScope(token.Name, TScope::Table)) return;
    clearToBody();
    Pop();
    FMode = TMode::InTable;
  } else if (IsStart(token, {L"caption"sv, L"col"sv, L"colgroup"sv, L"tbody"sv, L"tfoot"sv, L"thead"sv}) ||
             IsEnd(token, L"table"sv)) {
    if (!InScope(L"tbody"sv, TScope::Table) && !InScope(L"thead"sv, TScope::Table) && !InScope(L"tfoot"sv, TScope::Table))
      return;
    clearToBody();
    Pop();
    FMode = TMode::InTable;
    InTable(token);
  } else if (IsEnd(token, {L"body"sv, L"caption"sv, L"col"sv, L"colgroup"sv, L"html"sv, L"td"sv, L"th"sv, L"tr"sv})) {
    return;
  } else {
    InTable(token);
  }
}

void TTreeBuilder::InRow(TToken& token) {
  auto closeRow = [this] {
    if (!InScope(L"tr"sv, TScope::Table)) return false;
    ClearStackBackTo({L"tr"sv, L"template"sv, L"html"sv});
    Pop();
    FMode = TMode::InTableBody;
    return true;
  };
  if (IsStart(token, {L"th"sv, L"td"sv})) {
    ClearStackBackTo({L"tr"sv, L"template"sv, L"html"sv});
    Insert(token);
    FMode = TMode::InCell;
    PushMarker();
  } else if (IsEnd(token, L"tr"sv)) {
    closeRow();
  } else if (IsStart(token, {L"caption"sv, L"col"sv, L"colgroup"sv, L"tbody"sv, L"tfoot"sv, L"thead"sv, L"tr"sv}) ||
             IsEnd(token, L"table"sv)) {
    if (closeRow()) InTableBody(token);
  } else if (IsEnd(token, {L"tbody"sv, L"tfoot"sv, L"thead"sv})) {
    if (!InScope(token.Name, TScope::Table)) return;
    if (closeRow()) InTableBody(token);
  } else if (IsEnd(token, {L"body"sv, L"caption"sv, L"col"sv, L"colgroup"sv, L"html"sv, L"td"sv, L"th"sv})) {
    return;
  } else {
    InTable(token);
  }
}

void TTreeBuilder::InCell(TToken& token) {
  if (IsEnd(token, {L"td"sv, L"th"sv})) {
    if (!InScope(token.Name, TScope::Table)) return;
    GenerateImpliedEndTags();
    PopUntil(token.Name);
    ClearFormattingToMarker();
    FMode = TMode::InRow;
  } else if (IsStart(token, {L"caption"sv, L"col"sv, L"colgroup"sv, L"tbody"sv, L"td"sv, L"tfoot"sv, L"th"sv, L"thead"sv, L"tr"sv})) {
    if (!InScope(L"td"sv, TScope::Table) && !InScope(L"th"sv, TScope::Table)) return;
    CloseCell();
    InRow(token);
  } else if (IsEnd(token, {L"body"sv, L"caption"sv, L"col"sv, L"colgroup"sv, L"html"sv})) {
    return;
  } else if (IsEnd(token, {L"table"sv, L"tbody"sv, L"tfoot"sv, L"thead"sv, L"tr"sv})) {
    if (!InScope(token.Name, TScope::Table)) return;
    CloseCell();
    InRow(token);
  } else {
    InBody(token);
  }
}

void TTreeBuilder::InSelect(TToken& token) {
  auto closeSelect = [this] {
    if (!InScope(L"select"sv, TScope::Select)) return false;
    PopUntil(L"select"sv);
    ResetInsertionMode();
    return true;
  };
  switch (token.Kind) {
    case TKind::Characters:
      if (!IsNul(token)) InsertCharacters(token.Data);
      return;
    case TKind::Comment:
      InsertComment(token);
      return;
    case TKind::Doctype:
      return;
    case TKind::EndOfFile:
      InBody(token);
      return;
    case TKind::StartTag:
      if (token.Name == L"html"sv) {
        InBody(token);
      } else if (token.Name == L"option"sv) {
        if (IsCurrent(L"option"sv)) Pop();
        Insert(token);
      } else if (token.Name == L"optgroup"sv || token.Name == L"hr"sv) {
        if (IsCurrent(L"option"sv)) Pop();
        if (IsCurrent(L"optgroup"sv)) Pop();
        Insert(token, TNamespace::Html, token.Name != L"hr"sv);
      } else if (token.Name == L"select"sv) {
        closeSelect();
      } else if (OneOf(token.Name, {L"input"sv, L"keygen"sv, L"textarea"sv})) {
        if (closeSelect()) Process(FMode, token);
      } else if (token.Name == L"script"sv || token.Name == L"template"sv) {
        InHead(token);
      }
      return;
    case TKind::EndTag:
      if (token.Name == L"optgroup"sv) {
        if (IsCurrent(L"option"sv) && FOpen.size() >= 2 && FOpen[FOpen.size() - 2]->IsHtml(L"optgroup"sv)) Pop();
        if (IsCurrent(L"optgroup"sv)) Pop();
      } else if (token.Name == L"option"sv) {
        if (IsCurrent(L"option"sv)) Pop();
      } else if (token.Name == L"select"sv) {
        closeSelect();
      } else if (token.Name == L"template"sv) {
        InHead(token);
      }
      return;
  }
}

void TTreeBuilder::InSelectInTable(TToken& token) {
  TNames table = {L"caption"sv, L"table"sv, L"tbody"sv, L"tfoot"sv, L"thead"sv, L"tr"sv, L"td"sv, L"th"sv};
  if (IsStart(token, table) || (IsEnd(token, table) && InScope(token.Name, TScope::Table))) {
    PopUntil(L"select"sv);
    ResetInsertionMode();
    Process(FMode, token);
  } else if (IsEnd(token, table)) {
    return;
  } else {
    InSelect(token);
  }
}

void TTreeBuilder::InTemplate(TToken& token) {
  auto switchTo = [&](TMode mode) {
    if (!FTemplateModes.empty()) FTemplateModes.pop_back();
    FTemplateModes.push_back(mode);
    FMode = mode;
    Process(mode, token);
  };
  switch (token.Kind) {
    case TKind::Characters:
    case TKind::Comment:
    case TKind::Doctype:
      InBody(token);
      return;
    case TKind::StartTag:
      if (OneOf(token.Name, {L"base"sv, L"basefont"sv, L"bgsound"sv, L"link"sv, L"meta"sv, L"noframes"sv, L"script"sv, L"style"sv,
                             L"template"sv, L"title"sv}))
        InHead(token);
      else if (OneOf(token.Name, {L"caption"sv, L"colgroup"sv, L"tbody"sv, L"tfoot"sv, L"thead"sv}))
        switchTo(TMode::InTable);
      else if (token.Name == L"col"sv)
        switchTo(TMode::InColumnGroup);
      else if (token.Name == L"tr"sv)
        switchTo(TMode::InTableBody);
      else if (token.Name == L"td"sv || token.Name == L"th"sv)
        switchTo(TMode::InRow);
      else
        switchTo(TMode::InBody);
      return;
    case TKind::EndTag:
      if (token.Name == L"template"sv) InHead(token);
      return;
    case TKind::EndOfFile:
      if (!TemplateOnStack()) {
        StopParsing();
        return;
      }
      PopUntil(L"template"sv);
      ClearFormattingToMarker();
      if (!FTemplateModes.empty()) FTemplateModes.pop_back();
      ResetInsertionMode();
      Process(FMode, token);
      return;
  }
}

void TTreeBuilder::AfterBody(TToken& token) {
  if (IsSpaceRun(token) || IsStart(token, L"html"sv)) {
    InBody(token);
  } else if (token.Kind == TKind::Comment) {
    if (!FOpen.empty()) InsertComment(token, FOpen[0]);
  } else if (token.Kind == TKind::Doctype) {
  } else if (IsEnd(token, L"html"sv)) {
    if (!FContext) FMode = TMode::AfterAfterBody;
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  } else {
    FMode = TMode::InBody;
    InBody(token);
  }
}

void TTreeBuilder::InFrameset(TToken& token) {
  if (IsSpaceRun(token)) {
    InsertCharacters(token.Data);
  } else if (token.Kind == TKind::Comment) {
    InsertComment(token);
  } else if (IsStart(token, L"html"sv)) {
    InBody(token);
  } else if (IsStart(token, L"frameset"sv)) {
    Insert(token);
  } else if (IsEnd(token, L"frameset"sv)) {
    if (FOpen.size() <= 1) return;
    Pop();
    if (!FContext && !IsCurrent(L"frameset"sv)) FMode = TMode::AfterFrameset;
  } else if (IsStart(token, L"frame"sv)) {
    Insert(token, TNamespace::Html, false);
  } else if (IsStart(token, L"noframes"sv)) {
    InHead(token);
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  }
}

void TTreeBuilder::AfterFrameset(TToken& token) {
  if (IsSpaceRun(token)) {
    InsertCharacters(token.Data);
  } else if (token.Kind == TKind::Comment) {
    InsertComment(token);
  } else if (IsStart(token, L"html"sv)) {
    InBody(token);
  } else if (IsEnd(token, L"html"sv)) {
    FMode = TMode::AfterAfterFrameset;
  } else if (IsStart(token, L"noframes"sv)) {
    InHead(token);
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  }
}

void TTreeBuilder::AfterAfterBody(TToken& token) {
  if (token.Kind == TKind::Comment) {
    InsertComment(token, &FDocument);
  } else if (token.Kind == TKind::Doctype || IsSpaceRun(token) || IsStart(token, L"html"sv)) {
    InBody(token);
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  } else {
    FMode = TMode::InBody;
    InBody(token);
  }
}

void TTreeBuilder::AfterAfterFrameset(TToken& token) {
  if (token.Kind == TKind::Comment) {
    InsertComment(token, &FDocument);
  } else if (token.Kind == TKind::Doctype || IsSpaceRun(token) || IsStart(token, L"html"sv)) {
    InBody(token);
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  } else if (IsStart(token, L"noframes"sv)) {
    InHead(token);
  }
}

// ---- Foreign content ---------------------------------------------------------------------

void TTreeBuilder::InsertForeign(TToken& token, TNamespace ns) {
  for (TAttribute& a : token.Attributes) {
    if (ns == TNamespace::MathMl && a.Name == L"definitionurl"sv) a.Name = L"definitionURL"sv;
    if (ns == TNamespace::Svg) Rename(a.Name, std::begin(kSvgAttributes), std::end(kSvgAttributes));
  }
  Insert(token, ns, !token.SelfClosing);
}

void TTreeBuilder::ForeignContent(TToken& token) {
  switch (token.Kind) {
    case TKind::Characters:
      if (IsNul(token)) {
        InsertCharacters(L"\uFFFD"sv);
      } else {
        InsertCharacters(token.Data);
        if (!IsSpaceRun(token)) FFramesetOk = false;
      }
      return;
    case TKind::Comment:
      InsertComment(token);
      return;
    case TKind::Doctype:
    case TKind::EndOfFile:
      return;
    case TKind::StartTag: {
      bool breakout =
          OneOf(token.Name, {L"b"sv, L"big"sv, L"blockquote"sv, L"body"sv, L"br"sv, L"center"sv, L"code"sv, L"dd"sv, L"div"sv, L"dl"sv,
                             L"dt"sv, L"em"sv, L"embed"sv, L"h1"sv, L"h2"sv, L"h3"sv, L"h4"sv, L"h5"sv, L"h6"sv, L"head"sv, L"hr"sv, L"i"sv,
                             L"img"sv, L"li"sv, L"listing"sv, L"menu"sv, L"meta"sv, L"nobr"sv, L"ol"sv, L"p"sv, L"pre"sv, L"ruby"sv, L"s"sv,
                             L"small"sv, L"span"sv, L"strong"sv, L"strike"sv, L"sub"sv, L"sup"sv, L"table"sv, L"tt"sv, L"u"sv, L"ul"sv,
                             L"var"sv}) ||
          (token.Name == L"font"sv &&
           (token.Attribute(L"color"sv) || token.Attribute(L"face"sv) || token.Attribute(L"size"sv)));
      if (!breakout) {
        TNamespace ns = AdjustedCurrent()->Namespace();
        if (ns == TNamespace::Svg) Rename(token.Name, std::begin(kSvgTags), std::end(kSvgTags));
        InsertForeign(token, ns);
        return;
      }
      break;
    }
    case TKind::EndTag:
      if (token.Name != L"br"sv && token.Name != L"p"sv) {
        for (size_t i = FOpen.size(); i-- > 0;) {
          TElement* node = FOpen[i];
          if (i == 0) return;
          if (Lowered(node->LocalName()) == token.Name) {
            while (FOpen.size() > i) Pop();
            return;
          }
          if (FOpen[i - 1]->Namespace() == TNamespace::Html) {
            Process(FMode, token);
            return;
          }
        }
        return;
      }
      break;
  }
  // Tags of HTML close the foreign elements they stand in.
  while (Current() && Current()->Namespace() != TNamespace::Html && !IsMathTextIntegrationPoint(Current()) &&
         !IsHtmlIntegrationPoint(Current()))
    Pop();
  Process(FMode, token);
}

}  // namespace dom
