/*
 * Builds the DOM tree from the tokenizer's tokens. ProcessToken splits character tokens into
 * uniform runs, and Dispatch sends each token to the handler of the current insertion mode or,
 * inside SVG and MathML, to ForeignContent. A handler that cannot use a token changes the stack or
 * the mode and passes the same token on to another handler, so one tag may open or close several
 * elements. The handlers share the stack of open elements, the list of active formatting elements,
 * the stack of template modes and FMode, and these must stay in step. A depth cap limits both tree
 * and stack, so code that opens an element has to allow for it staying closed.
 */
#include "runtime/dom/TreeBuilder.h"

#include <algorithm>
#include <iterator>

#include "runtime/dom/Parser.h"

namespace dom {


namespace {
using TKind = TToken::TKind;
using TNames = std::initializer_list<TName>;

bool OneOf(std::wstring_view name, TNames names) {
  return std::any_of(names.begin(), names.end(), [name](const TName& n) { return n.Text == name; });
}
bool AllSpace(std::wstring_view text) { return std::all_of(text.begin(), text.end(), IsAsciiWhitespace); }

bool IsStart(const TToken& t, TNames names) { return t.Kind == TKind::StartTag && OneOf(t.Name, names); }
bool IsEnd(const TToken& t, TNames names) { return t.Kind == TKind::EndTag && OneOf(t.Name, names); }
bool IsStart(const TToken& t, std::wstring_view name) { return t.Kind == TKind::StartTag && t.Name == name; }
bool IsEnd(const TToken& t, std::wstring_view name) { return t.Kind == TKind::EndTag && t.Name == name; }
// A character token here is a run of one kind: white space, one NUL, or other characters.
bool IsSpaceRun(const TToken& t) { return t.Kind == TKind::Characters && AllSpace(t.Data); }
// Data[0] of an empty string reads as NUL and AllSpace holds for an empty text, so an empty run
// would count as both kinds. ProcessToken keeps that from happening: its loop ends before it would
// dispatch an empty piece.
bool IsNul(const TToken& t) { return t.Kind == TKind::Characters && t.Data[0] == 0; }

// A null element is simply no match, which lets callers pass Current() without testing it first.
bool IsHtmlOneOf(const TElement* e, TNames names) {
  return e && e->Namespace() == TNamespace::Html && OneOf(e->LocalName(), names);
}

// IsSpecial searches this table with binary_search, so it must stay sorted by character code. A
// name added out of order could be missed, and that would change where end tags and the adoption
// agency stop.
constexpr std::wstring_view kSpecialHtml[] = {
    L"address", L"applet", L"area", L"article", L"aside", L"base", L"basefont", L"bgsound",
    L"blockquote", L"body", L"br", L"button", L"caption", L"center", L"col", L"colgroup", L"dd",
    L"details", L"dialog", L"dir", L"div", L"dl", L"dt", L"embed", L"fieldset", L"figcaption",
    L"figure", L"footer", L"form", L"frame", L"frameset", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6",
    L"head", L"header", L"hgroup", L"hr", L"html", L"iframe", L"img", L"input", L"keygen", L"li",
    L"link", L"listing", L"main", L"marquee", L"menu", L"meta", L"nav", L"noembed", L"noframes",
    L"noscript", L"object", L"ol", L"p", L"param", L"plaintext", L"pre", L"script", L"search",
    L"section", L"select", L"source", L"style", L"summary", L"table", L"tbody", L"td", L"template",
    L"textarea", L"tfoot", L"th", L"thead", L"title", L"tr", L"track", L"ul", L"wbr", L"xmp",
};

// While one of these is the current node, text and most start tags are handled as HTML, though the
// element itself is MathML. Dispatch makes the exceptions for mglyph and malignmark.
bool IsMathTextIntegrationPoint(const TElement* e) {
  return e->Namespace() == TNamespace::MathMl && OneOf(e->LocalName(), {L"mi", L"mo", L"mn", L"ms", L"mtext"});
}

// SVG names are compared in mixed case because Rename has already restored that spelling by the
// time the element is on the stack. For annotation-xml the answer depends on the encoding
// attribute, compared without regard to ASCII case: "Text/HTML" counts, a missing attribute does
// not.
bool IsHtmlIntegrationPoint(const TElement* e) {
  if (e->Namespace() == TNamespace::Svg) return OneOf(e->LocalName(), {L"foreignObject", L"desc", L"title"});
  if (e->Namespace() != TNamespace::MathMl || e->LocalName() != L"annotation-xml") return false;
  const std::wstring* encoding = e->Attribute(L"encoding");
  if (!encoding) return false;
  std::wstring lower = *encoding;
  for (wchar_t& c : lower)
    if (c >= 'A' && c <= 'Z') c += 0x20;
  return lower == L"text/html" || lower == L"application/xhtml+xml";
}

// Special elements are barriers: AnyOtherEndTag gives up at one, the search for an open li, dd or
// dt stops at most of them, and the adoption agency takes the first one above the formatting
// element as its furthest block. The same local name can be special in one namespace and not in
// another, hence the switch.
bool IsSpecial(const TElement* e) {
  switch (e->Namespace()) {
    case TNamespace::Html:
      return std::binary_search(std::begin(kSpecialHtml), std::end(kSpecialHtml), std::wstring_view(e->LocalName()));
    case TNamespace::MathMl:
      return IsMathTextIntegrationPoint(e) || e->LocalName() == L"annotation-xml";
    case TNamespace::Svg:
      return OneOf(e->LocalName(), {L"foreignObject", L"desc", L"title"});
  }
  return false;
}

// The boundaries of the default scope, shared by every kind of scope but table and select.
bool IsScopeBoundary(const TElement* e) {
  if (e->Namespace() == TNamespace::Html) {
    // Scope checks walk the whole stack: most names are ruled out by their first letter.
    switch (e->LocalName().empty() ? 0 : e->LocalName()[0]) {
      // These letters are the initials of the names listed below. A boundary added to that list
      // needs its initial here too, or it is rejected before the list is looked at. An empty name
      // gives 0 and is rejected as well.
      case 'a': case 'c': case 'h': case 'm': case 'o': case 't': break;
      default: return false;
    }
    return OneOf(e->LocalName(), {L"applet", L"caption", L"html", L"table", L"td", L"th", L"marquee",
                                  L"object", L"template"});
  }
  return IsSpecial(e);  // the foreign boundaries are the foreign special elements
}

// From is the lower-case spelling that the tokenizer produces, To the mixed-case spelling that SVG
// uses.
struct TRename {
  std::wstring_view From, To;
};

// Applied by ForeignContent to start tags whose adjusted current node is in the SVG namespace. The
// svg tag itself, coming from HTML, goes through InBodyStartTag and needs no renaming.
constexpr TRename kSvgTags[] = {
    {L"altglyph", L"altGlyph"}, {L"altglyphdef", L"altGlyphDef"}, {L"altglyphitem", L"altGlyphItem"},
    {L"animatecolor", L"animateColor"}, {L"animatemotion", L"animateMotion"},
    {L"animatetransform", L"animateTransform"}, {L"clippath", L"clipPath"}, {L"feblend", L"feBlend"},
    {L"fecolormatrix", L"feColorMatrix"}, {L"fecomponenttransfer", L"feComponentTransfer"},
    {L"fecomposite", L"feComposite"}, {L"feconvolvematrix", L"feConvolveMatrix"},
    {L"fediffuselighting", L"feDiffuseLighting"}, {L"fedisplacementmap", L"feDisplacementMap"},
    {L"fedistantlight", L"feDistantLight"}, {L"fedropshadow", L"feDropShadow"}, {L"feflood", L"feFlood"},
    {L"fefunca", L"feFuncA"}, {L"fefuncb", L"feFuncB"}, {L"fefuncg", L"feFuncG"}, {L"fefuncr", L"feFuncR"},
    {L"fegaussianblur", L"feGaussianBlur"}, {L"feimage", L"feImage"}, {L"femerge", L"feMerge"},
    {L"femergenode", L"feMergeNode"}, {L"femorphology", L"feMorphology"}, {L"feoffset", L"feOffset"},
    {L"fepointlight", L"fePointLight"}, {L"fespecularlighting", L"feSpecularLighting"},
    {L"fespotlight", L"feSpotLight"}, {L"fetile", L"feTile"}, {L"feturbulence", L"feTurbulence"},
    {L"foreignobject", L"foreignObject"}, {L"glyphref", L"glyphRef"}, {L"lineargradient", L"linearGradient"},
    {L"radialgradient", L"radialGradient"}, {L"textpath", L"textPath"},
};

// Applied by InsertForeign to SVG elements only. The names are lower-case on the left because they
// are matched against the token's attribute names exactly.
constexpr TRename kSvgAttributes[] = {
    {L"attributename", L"attributeName"}, {L"attributetype", L"attributeType"},
    {L"basefrequency", L"baseFrequency"}, {L"baseprofile", L"baseProfile"}, {L"calcmode", L"calcMode"},
    {L"clippathunits", L"clipPathUnits"}, {L"diffuseconstant", L"diffuseConstant"}, {L"edgemode", L"edgeMode"},
    {L"filterunits", L"filterUnits"}, {L"glyphref", L"glyphRef"}, {L"gradienttransform", L"gradientTransform"},
    {L"gradientunits", L"gradientUnits"}, {L"kernelmatrix", L"kernelMatrix"},
    {L"kernelunitlength", L"kernelUnitLength"}, {L"keypoints", L"keyPoints"}, {L"keysplines", L"keySplines"},
    {L"keytimes", L"keyTimes"}, {L"lengthadjust", L"lengthAdjust"}, {L"limitingconeangle", L"limitingConeAngle"},
    {L"markerheight", L"markerHeight"}, {L"markerunits", L"markerUnits"}, {L"markerwidth", L"markerWidth"},
    {L"maskcontentunits", L"maskContentUnits"}, {L"maskunits", L"maskUnits"}, {L"numoctaves", L"numOctaves"},
    {L"pathlength", L"pathLength"}, {L"patterncontentunits", L"patternContentUnits"},
    {L"patterntransform", L"patternTransform"}, {L"patternunits", L"patternUnits"}, {L"pointsatx", L"pointsAtX"},
    {L"pointsaty", L"pointsAtY"}, {L"pointsatz", L"pointsAtZ"}, {L"preservealpha", L"preserveAlpha"},
    {L"preserveaspectratio", L"preserveAspectRatio"}, {L"primitiveunits", L"primitiveUnits"}, {L"refx", L"refX"},
    {L"refy", L"refY"}, {L"repeatcount", L"repeatCount"}, {L"repeatdur", L"repeatDur"},
    {L"requiredextensions", L"requiredExtensions"}, {L"requiredfeatures", L"requiredFeatures"},
    {L"specularconstant", L"specularConstant"}, {L"specularexponent", L"specularExponent"},
    {L"spreadmethod", L"spreadMethod"}, {L"startoffset", L"startOffset"}, {L"stddeviation", L"stdDeviation"},
    {L"stitchtiles", L"stitchTiles"}, {L"surfacescale", L"surfaceScale"}, {L"systemlanguage", L"systemLanguage"},
    {L"tablevalues", L"tableValues"}, {L"targetx", L"targetX"}, {L"targety", L"targetY"},
    {L"textlength", L"textLength"}, {L"viewbox", L"viewBox"}, {L"viewtarget", L"viewTarget"},
    {L"xchannelselector", L"xChannelSelector"}, {L"ychannelselector", L"yChannelSelector"},
    {L"zoomandpan", L"zoomAndPan"},
};

// Stops at the first match, so a name is changed once at most, and a name without an entry stays
// as it is. The scan is linear, which is why the tables need no particular order.
void Rename(std::wstring& name, const TRename* begin, const TRename* end) {
  for (const TRename* r = begin; r != end; ++r)
    if (r->From == name) {
      name = r->To;
      return;
    }
}

// A text shorter than the prefix is handled without a length check: substr cuts at the end of the
// text, and the shorter piece then compares unequal.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Changes A to Z alone, independent of locale, as HTML's case-insensitive comparisons require.
// Letters outside ASCII are left as they are.
std::wstring Lowered(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower)
    if (c >= 'A' && c <= 'Z') c += 0x20;
  return lower;
}

// The public identifiers of the old DTDs that put a page in quirks mode, as prefixes.
constexpr std::wstring_view kQuirksPublicPrefixes[] = {
    L"+//silmaril//dtd html pro v0r11 19970101//", L"-//as//dtd html 3.0 aswedit + extensions//",
    L"-//advasoft ltd//dtd html 3.0 aswedit + extensions//", L"-//ietf//dtd html 2.0 level 1//",
    L"-//ietf//dtd html 2.0 level 2//", L"-//ietf//dtd html 2.0 strict level 1//",
    L"-//ietf//dtd html 2.0 strict level 2//", L"-//ietf//dtd html 2.0 strict//", L"-//ietf//dtd html 2.0//",
    L"-//ietf//dtd html 2.1e//", L"-//ietf//dtd html 3.0//", L"-//ietf//dtd html 3.2 final//",
    L"-//ietf//dtd html 3.2//", L"-//ietf//dtd html 3//", L"-//ietf//dtd html level 0//",
    L"-//ietf//dtd html level 1//", L"-//ietf//dtd html level 2//", L"-//ietf//dtd html level 3//",
    L"-//ietf//dtd html strict level 0//", L"-//ietf//dtd html strict level 1//",
    L"-//ietf//dtd html strict level 2//", L"-//ietf//dtd html strict level 3//", L"-//ietf//dtd html strict//",
    L"-//ietf//dtd html//", L"-//metrius//dtd metrius presentational//",
    L"-//microsoft//dtd internet explorer 2.0 html strict//", L"-//microsoft//dtd internet explorer 2.0 html//",
    L"-//microsoft//dtd internet explorer 2.0 tables//", L"-//microsoft//dtd internet explorer 3.0 html strict//",
    L"-//microsoft//dtd internet explorer 3.0 html//", L"-//microsoft//dtd internet explorer 3.0 tables//",
    L"-//netscape comm. corp.//dtd html//", L"-//netscape comm. corp.//dtd strict html//",
    L"-//o'reilly and associates//dtd html 2.0//", L"-//o'reilly and associates//dtd html extended 1.0//",
    L"-//o'reilly and associates//dtd html extended relaxed 1.0//",
    L"-//sq//dtd html 2.0 hotmetal + extensions//",
    L"-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    L"-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    L"-//spyglass//dtd html 2.0 extended//", L"-//sun microsystems corp.//dtd hotjava html//",
    L"-//sun microsystems corp.//dtd hotjava strict html//", L"-//w3c//dtd html 3 1995-03-24//",
    L"-//w3c//dtd html 3.2 draft//", L"-//w3c//dtd html 3.2 final//", L"-//w3c//dtd html 3.2//",
    L"-//w3c//dtd html 3.2s draft//", L"-//w3c//dtd html 4.0 frameset//", L"-//w3c//dtd html 4.0 transitional//",
    L"-//w3c//dtd html experimental 19960712//", L"-//w3c//dtd html experimental 970421//",
    L"-//w3c//dtd w3 html//", L"-//w3o//dtd w3 html 3.0//", L"-//webtechs//dtd mozilla html 2.0//",
    L"-//webtechs//dtd mozilla html//",
};
}  // namespace

// The host may be null, in which case finished scripts are not reported to anyone. The scripting
// flag decides whether the content of noscript is kept as raw text or parsed as markup.
TTreeBuilder::TTreeBuilder(TDocument& document, TScriptHost* host, bool scripting)
    : FDocument(document), FHost(host), FScripting(scripting) {}

// The context element is not put on the stack. It only stands in for the root while the root is
// the sole open element, which AdjustedCurrent and ResetInsertionMode take care of.
void TTreeBuilder::StartFragment(TElement& root, TElement& context) {
  FContext = &context;
  FOpen.push_back(&root);
  // Pushed before ResetInsertionMode, which reads the top of this stack when it meets a template.
  if (context.IsHtml(L"template")) FTemplateModes.push_back(TMode::InTemplate);
  ResetInsertionMode();
  // The nearest form at or above the context becomes the form element, so a form start tag inside
  // the fragment is ignored just as a nested one in a full page would be.
  for (TElement* e = &context; e; e = e->ParentElement())
    if (e->IsHtml(L"form")) {
      FFormElement = e;
      break;
    }
}

// ---- Dispatching -----------------------------------------------------------------------

void TTreeBuilder::ProcessToken(TToken& token) {
  if (token.Kind != TKind::Characters) {
    // Cleared before the token is dispatched, since the handler of a pre, listing or textarea
    // start tag sets it again for the token that follows. Any other token in between ends the
    // wait: a line feed after a comment is kept.
    FSkipLineFeed = false;
    Dispatch(token);
    return;
  }
  std::wstring_view text = token.Data;
  // Only one line feed goes: the text "\n\nx" right after a pre start tag becomes "\nx".
  if (FSkipLineFeed && !text.empty() && text[0] == '\n') text.remove_prefix(1);
  FSkipLineFeed = false;
  // Split into runs that the standard's steps for single characters treat alike: in body and in
  // text everything but NUL, elsewhere white space apart from the rest.
  while (!text.empty()) {
    // A NUL is a run of its own, so that each mode can drop or replace it without looking inside
    // longer text. The mode is read anew for each run because dispatching the previous one may
    // have changed it: for "Hi there" before any body, "Hi" goes out alone and creates the body,
    // and then " there" is a single run.
    size_t n = 1;
    if (text[0] != 0 && (FMode == TMode::InBody || FMode == TMode::Text)) {
      // find returns npos when no NUL is left, and min turns that into the rest of the text.
      n = std::min(text.find(L'\0'), text.size());
    } else if (text[0] != 0) {
      bool space = IsAsciiWhitespace(text[0]);
      while (n < text.size() && text[n] != 0 && IsAsciiWhitespace(text[n]) == space) ++n;
    }
    // The run is copied into a token of its own because text is a view into the caller's token,
    // which has to stay unchanged until the loop ends.
    FPiece.Kind = TKind::Characters;
    FPiece.Data.assign(text.substr(0, n));
    text.remove_prefix(n);
    Dispatch(FPiece);
  }
}

// When a fragment is parsed and only its root is open, the context decides how tokens are read. A
// fragment whose context is an svg element thus starts in foreign content although its root may be
// HTML.
TElement* TTreeBuilder::AdjustedCurrent() const {
  return FContext && FOpen.size() == 1 ? FContext : Current();
}

// The tokenizer asks this through TTokenSink to decide whether a CDATA section is allowed. An
// empty stack counts as HTML.
bool TTreeBuilder::InForeignContent() const {
  const TElement* node = AdjustedCurrent();
  return node && node->Namespace() != TNamespace::Html;
}

// Starts from the namespace of the adjusted current node and then lets the integration points turn
// a foreign answer back into HTML. Text in an SVG title goes to the insertion mode, for instance,
// while an end tag there goes to ForeignContent, which finds the element to close.
void TTreeBuilder::Dispatch(TToken& token) {
  const TElement* node = AdjustedCurrent();
  bool start = token.Kind == TKind::StartTag, characters = token.Kind == TKind::Characters;
  bool html = !node || node->Namespace() == TNamespace::Html || token.Kind == TKind::EndOfFile;
  if (!html && IsMathTextIntegrationPoint(node))
    html = characters || (start && !OneOf(token.Name, {L"mglyph", L"malignmark"}));
  // An svg tag in annotation-xml must reach InBodyStartTag, which gives it the SVG namespace.
  // ForeignContent would take the namespace of the current node and make it a MathML element.
  if (!html && node->Namespace() == TNamespace::MathMl && node->LocalName() == L"annotation-xml")
    html = start && token.Name == L"svg";
  if (!html && IsHtmlIntegrationPoint(node)) html = start || characters;
  if (html)
    Process(FMode, token);
  else
    ForeignContent(token);
}

// Unlike Dispatch this does not look at the namespace of the current node. Handlers call it to
// process a token again after changing the mode, or call the next handler directly when they know
// which it is.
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
  // Returns a parent and the child to insert before, where a null child means at the end. The
  // place is only computed here and the tree is not touched.
  if (!target) target = Current();
  TPlace place{target, nullptr};
  // Foster parenting: content that may not stand directly in a table goes in front of it. With
  // body and table open, "x" in the table gives the place {body, table}. If the current node is an
  // element such as b that was itself moved out, this test fails and the text goes into that b.
  if (FFosterParenting && IsHtmlOneOf(target, {L"table", L"tbody", L"tfoot", L"thead", L"tr"})) {
    int table = -1, templ = -1;
    for (int i = int(FOpen.size()) - 1; i >= 0 && (table < 0 || templ < 0); --i) {
      if (table < 0 && FOpen[i]->IsHtml(L"table")) table = i;
      if (templ < 0 && FOpen[i]->IsHtml(L"template")) templ = i;
    }
    // A template opened after the last table takes the node itself, because the table lies outside
    // that template.
    if (templ >= 0 && (table < 0 || templ > table))
      place = {FOpen[templ], nullptr};
    else if (table < 0)
      place = {FOpen[0], nullptr};
    else if (FOpen[table]->Parent())
      place = {FOpen[table]->Parent(), FOpen[table]};
    else
      place = {FOpen[table - 1], nullptr};
  }
  // The children of a template belong in its content fragment, not in the element, so the place is
  // redirected last, whichever way it was found.
  if (place.Parent->IsElement()) {
    if (TDocumentFragment* content = static_cast<TElement*>(place.Parent)->TemplateContent())
      place = {content, nullptr};
  }
  return place;
}

// Nothing goes deeper than kMaxDepth: a node that would is put beside its parent instead.
void TTreeBuilder::InsertAt(TPlace place, TNode& node) {
  while (place.Parent->Parent() && place.Parent->Depth() >= kMaxDepth) place = {place.Parent->Parent(), nullptr};
  // Each step up the tree also clears Before: the sibling chosen earlier is a child of the deeper
  // parent, and InsertBefore needs a child of the parent it is called on.
  place.Parent->InsertBefore(node, place.Before);
}

// The element gets its attributes but no parent, so that the callers which copy formatting
// elements can decide later where it goes.
TElement& TTreeBuilder::Create(const std::wstring& name, const std::vector<TAttribute>& attributes, TNamespace ns) {
  TElement& element = FDocument.CreateElement(name, ns);
  for (const TAttribute& a : attributes) element.SetAttribute(a.Name, a.Value);
  return element;
}

// With open false the element is placed but not pushed, as for elements that have no content. With
// open true it may still stay closed at the depth cap, so code that relies on it being current
// should use InsertOpen.
TElement& TTreeBuilder::Insert(const TToken& token, TNamespace ns, bool open) {
  TPlace place = AppropriatePlace();
  TElement& element = Create(token.Name, token.Attributes, ns);
  InsertAt(place, element);
  if (open) Push(element);
  return element;
}

// An element that changes the insertion mode does so only when it is open: one kept closed by
// the depth cap is left as if it were empty.
bool TTreeBuilder::InsertOpen(const TToken& token) {
  TElement& element = Insert(token);
  return Current() == &element;
}

void TTreeBuilder::InsertCharacters(std::wstring_view text) {
  TPlace place = AppropriatePlace();
  // A document has no text children, so text that would land directly in it is dropped.
  if (place.Parent->Type() == TNodeType::Document) return;
  // Text joins a text node that lies right before the place, so text arriving in several runs
  // makes one node: "a", NUL, "b" in the body become "ab". This also works in front of a table,
  // where the neighbour is the node before the table.
  TNode* previous = place.Before ? place.Before->PreviousSibling() : place.Parent->LastChild();
  if (previous && previous->IsText())
    static_cast<TText*>(previous)->AppendData(text);
  else
    InsertAt(place, FDocument.CreateText(std::wstring(text)));
}

void TTreeBuilder::InsertComment(const TToken& token, TNode* parent) {
  // An explicit parent skips AppropriatePlace. It is used for comments outside the body, which
  // belong to the document or the root whatever is open at the time.
  TPlace place = parent ? TPlace{parent, nullptr} : AppropriatePlace();
  InsertAt(place, FDocument.CreateComment(token.Data));
}

// The stack holds at most kMaxDepth elements: one opened past that is in the tree but stays
// closed, so that what follows goes into its parent.
void TTreeBuilder::Push(TElement& element) {
  if (FOpen.size() < kMaxDepth) FOpen.push_back(&element);
}

// The root element stays until parsing stops, and the stack is left as it is when the element
// to pop to is not on it: the depth cap may have kept closed an element that the steps expect.
void TTreeBuilder::Pop() {
  if (FOpen.size() > 1) FOpen.pop_back();
}

template <typename TMatch>
void TTreeBuilder::PopUntilMatch(TMatch match) {
  // i is one more than the index looked at, and index 0 is never tested, so the root survives.
  // With html, body, p, b open and p wanted, i goes from 4 to 3, FOpen[2] matches and resize(2)
  // leaves html and body: the match is closed along with what it contains.
  size_t i = FOpen.size();
  while (i > 1 && !match(FOpen[i - 1])) --i;
  if (i > 1) FOpen.resize(i - 1);
}

// Takes the nearest element of that name and pays no heed to scope. Callers have to check InScope
// first wherever a boundary matters, or an element outside a table cell or button could be closed
// from within.
void TTreeBuilder::PopUntil(std::wstring_view name) {
  PopUntilMatch([name](const TElement* e) { return e->IsHtml(name); });
}

void TTreeBuilder::PopUntilOneOf(TNames names) {
  PopUntilMatch([names](const TElement* e) { return IsHtmlOneOf(e, names); });
}

// Takes out one element and leaves those opened after it on the stack, unlike the Pop methods. The
// iterator runs backwards, and next(it).base() is the forward iterator to the same element.
void TTreeBuilder::RemoveFromStack(TElement& element) {
  auto it = std::find(FOpen.rbegin(), FOpen.rend(), &element);
  if (it != FOpen.rend()) FOpen.erase(std::next(it).base());
}

// The generic raw text and RCDATA element parsing algorithms.
// An element of raw text is opened past the depth cap too: it holds only its text and is
// closed by its own end tag.
void TTreeBuilder::RawText(const TToken& token, TTokenizer::TState state) {
  // The tokenizer's state must change before it makes its next token, which is why this happens
  // during the start tag. FMode is saved as it stands, so a style element met after the head
  // returns to AfterHead even though InHead handled it. InTableText uses FOriginalMode too, but
  // restores the mode before it passes on another token, so the two uses do not overlap.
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

// Walks from the innermost element outwards. The name is compared before the boundaries, so a
// boundary such as table or td can itself be found.
bool TTreeBuilder::InScope(std::wstring_view name, TScope scope) const {
  for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
    const TElement* e = *it;
    if (e->IsHtml(name)) return true;
    switch (scope) {
      case TScope::Default: if (IsScopeBoundary(e)) return false; break;
      case TScope::ListItem: if (IsScopeBoundary(e) || IsHtmlOneOf(e, {L"ol", L"ul"})) return false; break;
      // A button shields the paragraph around it: with p, button open, a new p start tag does not
      // close the outer p.
      case TScope::Button: if (IsScopeBoundary(e) || e->IsHtml(L"button")) return false; break;
      case TScope::Table: if (IsHtmlOneOf(e, {L"html", L"table", L"template"})) return false; break;
      // Select scope is the reverse of the others: everything except optgroup and option ends the
      // search.
      case TScope::Select: if (!IsHtmlOneOf(e, {L"optgroup", L"option"})) return false; break;
    }
  }
  return false;
}

// Compares the element itself rather than its name, since another element of the same name may be
// nearer.
bool TTreeBuilder::InScope(const TElement& element) const {
  for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
    if (*it == &element) return true;
    if (IsScopeBoundary(*it)) return false;
  }
  return false;
}

bool TTreeBuilder::HeadingInScope() const {
  for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
    if (IsHtmlOneOf(*it, {L"h1", L"h2", L"h3", L"h4", L"h5", L"h6"})) return true;
    if (IsScopeBoundary(*it)) return false;
  }
  return false;
}

bool TTreeBuilder::TemplateOnStack() const {
  return std::any_of(FOpen.begin(), FOpen.end(), [](const TElement* e) { return e->IsHtml(L"template"); });
}

// The exception keeps the element that is about to be closed from being popped here, so the caller
// can pop exactly that one. With li, p open and li excepted, p goes and li stays. An empty view
// means no exception.
void TTreeBuilder::GenerateImpliedEndTags(std::wstring_view except) {
  while (IsHtmlOneOf(Current(), {L"dd", L"dt", L"li", L"optgroup", L"option", L"p", L"rb", L"rp", L"rt", L"rtc"}) &&
         (except.empty() || !Current()->IsHtml(except)))
    Pop();
}

// Used when a template ends. Its content may stop in the middle of a row or cell, so the parts of
// tables are closed as well.
void TTreeBuilder::GenerateAllImpliedEndTags() {
  while (IsHtmlOneOf(Current(), {L"caption", L"colgroup", L"dd", L"dt", L"li", L"optgroup", L"option", L"p", L"rb",
                                 L"rp", L"rt", L"rtc", L"tbody", L"td", L"tfoot", L"th", L"thead", L"tr"}))
    Pop();
}

// Pop leaves the root on the stack, so this loop ends there only if the root matches one of the
// names. That is why each caller lists html along with the elements it wants.
void TTreeBuilder::ClearStackBackTo(TNames names) {
  while (Current() && !IsHtmlOneOf(Current(), names)) Pop();
}

// Derives the mode from the stack alone, innermost element first. It is needed after a table,
// select or template closes, because the mode outside it was not saved.
void TTreeBuilder::ResetInsertionMode() {
  for (int i = int(FOpen.size()) - 1; i >= 0; --i) {
    bool last = i == 0;
    TElement* node = last && FContext ? FContext : FOpen[i];
    // A foreign element may share a name with an HTML one, and an SVG element called table must
    // not select a table mode.
    if (node->Namespace() != TNamespace::Html) {
      if (last) break;
      continue;
    }
    const std::wstring& name = node->LocalName();
    if (name == L"select") {
      // A select inside a table needs the mode that lets table tags close it. The search stops at
      // a template because a table outside the template has no say in its content.
      for (int j = i - 1; !last && j >= 0; --j) {
        if (FOpen[j]->IsHtml(L"template")) break;
        if (FOpen[j]->IsHtml(L"table")) {
          FMode = TMode::InSelectInTable;
          return;
        }
      }
      FMode = TMode::InSelect;
      return;
    }
    // A cell that is only the context of a fragment is not open and cannot be closed, so it falls
    // through to InBody. The same holds for head further down.
    if ((name == L"td" || name == L"th") && !last) {
      FMode = TMode::InCell;
      return;
    }
    if (name == L"tr") { FMode = TMode::InRow; return; }
    if (OneOf(name, {L"tbody", L"thead", L"tfoot"})) { FMode = TMode::InTableBody; return; }
    if (name == L"caption") { FMode = TMode::InCaption; return; }
    if (name == L"colgroup") { FMode = TMode::InColumnGroup; return; }
    if (name == L"table") { FMode = TMode::InTable; return; }
    if (name == L"template") { FMode = FTemplateModes.empty() ? TMode::InBody : FTemplateModes.back(); return; }
    if (name == L"head" && !last) { FMode = TMode::InHead; return; }
    if (name == L"body") { FMode = TMode::InBody; return; }
    if (name == L"frameset") { FMode = TMode::InFrameset; return; }
    // The head element tells whether the head has been dealt with. In a fragment with html as
    // context none exists yet, and parsing starts before the head.
    if (name == L"html") { FMode = FHeadElement ? TMode::AfterHead : TMode::BeforeHead; return; }
    if (last) break;
  }
  FMode = TMode::InBody;
}

// The caller must have made sure that a p is in button scope, or have just inserted one. Otherwise
// PopUntil might close a paragraph beyond a button or a table cell.
void TTreeBuilder::ClosePElement() {
  GenerateImpliedEndTags(L"p");
  PopUntil(L"p");
}

// Closes a td or a th, whichever is nearer, because the callers act on a token that is not the
// cell's own end tag. Clearing to the marker that InRow pushed keeps formatting left open in this
// cell from being reopened in the next.
void TTreeBuilder::CloseCell() {
  GenerateImpliedEndTags();
  PopUntilOneOf({L"td", L"th"});
  ClearFormattingToMarker();
  FMode = TMode::InRow;
}

// ---- The list of active formatting elements --------------------------------------------

void TTreeBuilder::PushFormatting(TElement& element, const TToken& token) {
  if (!OnStack(element)) return;  // past the depth cap: nothing to reopen later
  // The "Noah's Ark" clause: at most three equal entries after the last marker.
  int equal = 0, earliest = -1;
  // Counts from the end and stops at a marker, so elements opened outside a cell or caption do not
  // count. Because the loop runs backwards, earliest ends up as the lowest matching index.
  for (int i = int(FFormatting.size()) - 1; i >= 0 && FFormatting[i].Element; --i) {
    const TFormatting& f = FFormatting[i];
    if (f.Name != token.Name || f.Element->Namespace() != element.Namespace() ||
        f.Attributes.size() != token.Attributes.size())
      continue;
    // The numbers of attributes are already known to be equal, so finding each attribute of the
    // token in the entry is enough. Their order does not matter.
    bool same = std::all_of(token.Attributes.begin(), token.Attributes.end(), [&](const TAttribute& a) {
      return std::any_of(f.Attributes.begin(), f.Attributes.end(),
                         [&](const TAttribute& b) { return a.Name == b.Name && a.Value == b.Value; });
    });
    if (same) {
      ++equal;
      earliest = i;
    }
  }
  // A fourth equal b start tag removes the first entry before adding its own, which leaves three.
  // Without the limit, a page that keeps opening the same tag would have each of them reopened in
  // every later paragraph.
  if (equal >= 3) FFormatting.erase(FFormatting.begin() + earliest);
  // Name and attributes are kept as the tag gave them, and copies are made from these. Changes
  // that a script makes to the element do not show up in the copies.
  FFormatting.push_back({&element, token.Name, token.Attributes});
}

// A marker is an entry without an element. It closes off the list inside cells, captions,
// templates and elements such as object, so formatting does not cross their edges.
void TTreeBuilder::PushMarker() { FFormatting.push_back({nullptr, {}, {}}); }

// The marker itself goes too. If there is none, the whole list is emptied.
void TTreeBuilder::ClearFormattingToMarker() {
  while (!FFormatting.empty()) {
    bool marker = !FFormatting.back().Element;
    FFormatting.pop_back();
    if (marker) return;
  }
}

// Reopens formatting that was closed along with a block. After a p containing an open b ends and a
// new p begins, its first text puts a new b into the new p. If the last entry is a marker or still
// open, there is nothing to do.
void TTreeBuilder::ReconstructFormatting() {
  if (FFormatting.empty()) return;
  auto open = [this](const TFormatting& f) { return !f.Element || OnStack(*f.Element); };
  if (open(FFormatting.back())) return;
  // Walks back to the entry after the last one that is open or a marker. Entries are then reopened
  // from oldest to newest, which restores their nesting.
  size_t i = FFormatting.size() - 1;
  while (i > 0 && !open(FFormatting[i - 1])) --i;
  // Reopen each entry from there on. Past the depth cap, or past one element reopened for every
  // eight characters read, the rest are dropped instead: paragraphs that each reopen every
  // formatting element before them would otherwise build a tree far larger than the page.
  for (; i < FFormatting.size(); ++i) {
    // FReopened counts over the whole parse. At position 800 the limit is 800 / 8 + 64 = 164
    // elements, and the fixed 64 lets formatting be reopened near the start of the input, where
    // the quotient is still small.
    if (FOpen.size() >= kMaxDepth || FReopened >= FTokenizer->Position() / 8 + 64) {
      FFormatting.resize(i);
      return;
    }
    TFormatting& f = FFormatting[i];
    TPlace place = AppropriatePlace();
    TElement& element = Create(f.Name, f.Attributes, TNamespace::Html);
    InsertAt(place, element);
    Push(element);
    // The entry must point to the new element: otherwise it would look closed at the next text and
    // be opened once more, and its end tag would not find it.
    f.Element = &element;
    ++FReopened;
  }
}

// Returns -1 when there is no entry. Indices shift whenever an entry is erased or inserted, so
// they must be looked up again or adjusted after such a change.
int TTreeBuilder::FormattingIndex(const TElement& element) const {
  for (int i = int(FFormatting.size()) - 1; i >= 0; --i)
    if (FFormatting[i].Element == &element) return i;
  return -1;
}

// Looks no further back than the last marker, so an a opened outside a table cell is not closed by
// one inside it.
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
  // The current element has the right name but no entry, so there is nothing to rearrange or
  // reopen, and closing it is enough.
  if (IsCurrent(subject) && FormattingIndex(*Current()) < 0) {
    Pop();
    return true;
  }
  // Each round moves the formatting element into one more block. For b, "1", p, "2", end of b,
  // "3", the first round moves p behind b and wraps "2" in a new b inside p. The second round
  // finds no block above the new b and closes it, so "3" lands in p without bold. The limit of
  // eight bounds the work for deep nesting.
  for (int outer = 0; outer < 8; ++outer) {
    TElement* formatting = FormattingAfterMarker(subject);
    if (!formatting) return false;
    // An entry whose element is no longer open is dropped, or it would be reopened later despite
    // this end tag.
    if (!OnStack(*formatting)) {
      RemoveFormatting(*formatting);
      return true;
    }
    // The element is open but lies beyond a boundary such as a table cell, so the tag is ignored.
    // The result is true because the caller should not try to close anything either.
    if (!InScope(*formatting)) return true;
    size_t formattingAt = std::find(FOpen.begin(), FOpen.end(), formatting) - FOpen.begin();
    TElement* furthest = nullptr;
    // The furthest block is the first special element after the formatting element on the stack,
    // the outermost block inside it. Elements between the two are the ones the inner loop deals
    // with.
    for (size_t i = formattingAt + 1; i < FOpen.size(); ++i)
      if (IsSpecial(FOpen[i])) {
        furthest = FOpen[i];
        break;
      }
    // No block is involved, so closing is simple. With b, i open and b ending, both are popped but
    // only the entry of b goes; i is reopened for the text that follows.
    if (!furthest) {
      while (FOpen.size() > formattingAt) Pop();
      RemoveFormatting(*formatting);
      return true;
    }
    // Formatting elements are pushed above the root, so there is an element beneath this one to
    // receive the moved block.
    TElement* common = FOpen[formattingAt - 1];
    // The bookmark is the index in the formatting list where the new copy will go. It has to
    // follow each erase and each replaced entry below.
    int bookmark = FormattingIndex(*formatting);
    TElement* last = furthest;
    size_t nodeAt = std::find(FOpen.begin(), FOpen.end(), furthest) - FOpen.begin();
    for (int inner = 1;; ++inner) {
      // Moves from the furthest block down towards the formatting element. Erasing at nodeAt
      // shifts only the elements above it, so the next decrement still lands on the right
      // neighbour.
      TElement* node = FOpen[--nodeAt];
      if (node == formatting) break;
      int entry = FormattingIndex(*node);
      // After three elements the rest lose their entries and are no longer copied, which limits
      // how many copies one round can make. An entry erased before the bookmark moves the bookmark
      // down by one.
      if (inner > 3 && entry >= 0) {
        FFormatting.erase(FFormatting.begin() + entry);
        if (entry < bookmark) --bookmark;
        entry = -1;
      }
      if (entry < 0) {
        // Without an entry the element is only closed. It stays in the tree around the content
        // before the block, and the block moves out of it.
        FOpen.erase(FOpen.begin() + nodeAt);
        continue;
      }
      // The copy replaces the element both in the list and on the stack, so later content and end
      // tags deal with the copy.
      TElement& made = Create(FFormatting[entry].Name, FFormatting[entry].Attributes, TNamespace::Html);
      FFormatting[entry].Element = &made;
      FOpen[nodeAt] = &made;
      // The first element copied is the innermost one, and the formatting element's own copy will
      // be placed inside the block. Its entry therefore has to follow this one, so that both
      // reopen in the right order.
      if (last == furthest) bookmark = entry + 1;
      // Appending moves last out of its old parent, so the chain of copies grows outwards from the
      // block.
      made.AppendChild(*last);
      last = &made;
    }
    // The place is asked for rather than appending directly, because the common ancestor may be a
    // table part with foster parenting on, or a template.
    InsertAt(AppropriatePlace(common), *last);
    int entry = FormattingIndex(*formatting);
    // A copy is taken since the old entry has to stay in the list until the bookmark has been
    // used.
    TFormatting copy = FFormatting[entry];
    TElement& made = Create(copy.Name, copy.Attributes, TNamespace::Html);
    while (TNode* child = furthest->FirstChild()) made.AppendChild(*child);
    InsertAt({furthest, nullptr}, made);
    // Called after the children of the block have moved into the new copy, which put them one
    // level lower, so their final depth is what gets checked.
    KeepWithinDepth(*last);
    copy.Element = &made;
    // Inserted before the old entry is removed, because the bookmark was counted with that entry
    // in place. Removing first would shift it by one whenever the old entry lies before it.
    FFormatting.insert(FFormatting.begin() + bookmark, std::move(copy));
    RemoveFormatting(*formatting);  // the old entry, wherever the insertion moved it
    RemoveFromStack(*formatting);
    // The copy is now the child of the block, so it belongs directly above the block on the stack.
    auto at = std::find(FOpen.begin(), FOpen.end(), furthest);
    FOpen.insert(at + 1, &made);
  }
  return true;
}

// The adoption agency moves nodes it had already placed down by a level or so; those that end
// up past the cap go beside their parent, as they would have been inserted there.
void TTreeBuilder::KeepWithinDepth(TNode& moved) {
  // Climbs to an ancestor above the cap, so that nodes at the cap have a parent within the walked
  // tree to hand their children to.
  TNode* root = &moved;
  while (root->Parent() && root->Depth() >= kMaxDepth) root = root->Parent();
  size_t depth = root->Depth();
  TNode* n = root;
  // Walks the tree in document order without recursion, so a deep tree costs no call stack. The
  // depth is counted along the way instead of being asked for at each node.
  for (;;) {
    // A node at the cap may stay, but its children may not. They are moved from last to first,
    // each before the one moved earlier: a node n with children a and b becomes the siblings n, a,
    // b. The walk reaches them next as siblings and flattens them in the same way.
    if (depth >= kMaxDepth && n != root) {
      TNode* after = n->NextSibling();
      while (TNode* child = n->LastChild()) {
        n->Parent()->InsertBefore(*child, after);
        after = child;
      }
    }
    if (n->FirstChild()) {
      n = n->FirstChild();
      ++depth;
      continue;
    }
    // Climbs until some ancestor has a next sibling. Reaching the root means that the whole tree
    // has been visited.
    while (n != root && !n->NextSibling()) {
      n = n->Parent();
      --depth;
    }
    if (n == root) return;
    n = n->NextSibling();
  }
}

// Closes the nearest element of that name with everything opened in it, unless a special element
// comes first. The end tag of a span that was opened outside the current div is thus ignored.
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

// Pop leaves the root open, so the end of parsing has to clear the stack outright. The tree itself
// is not touched.
void TTreeBuilder::StopParsing() { FOpen.clear(); }

// ---- The insertion modes, in the standard's order ----------------------------------------

void TTreeBuilder::SetModeFromDoctype(const TToken& token) {
  // The identifiers are compared without regard to case, and the texts they are compared with are
  // in lower case, so new ones must be too.
  std::wstring publicId = Lowered(token.PublicId), systemId = Lowered(token.SystemId);
  auto publicStarts = [&](std::wstring_view prefix) { return StartsWith(publicId, prefix); };
  // These two public identifiers depend on the system identifier: without one the page gets quirks
  // mode, with one, even an empty one, limited quirks mode. This is why HasSystemId is used
  // instead of testing for an empty string.
  bool frameset401 = publicStarts(L"-//w3c//dtd html 4.01 frameset//") ||
                     publicStarts(L"-//w3c//dtd html 4.01 transitional//");
  bool quirks = token.ForceQuirks || token.Name != L"html" || publicId == L"-//w3o//dtd w3 html strict 3.0//en//" ||
                publicId == L"-/w3c/dtd html 4.0 transitional/en" || publicId == L"html" ||
                systemId == L"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd" ||
                std::any_of(std::begin(kQuirksPublicPrefixes), std::end(kQuirksPublicPrefixes), publicStarts) ||
                (!token.HasSystemId && frameset401);
  bool limited = publicStarts(L"-//w3c//dtd xhtml 1.0 frameset//") ||
                 publicStarts(L"-//w3c//dtd xhtml 1.0 transitional//") || (token.HasSystemId && frameset401);
  // Quirks is tested first and wins when both conditions hold.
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
    // Any other token means the page has no doctype. That selects quirks mode, and the token
    // starts the document proper.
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
  if (IsStart(token, L"html")) {
    TElement& html = Create(token.Name, token.Attributes, TNamespace::Html);
    FDocument.AppendChild(html);
    Push(html);
    FMode = TMode::BeforeHead;
    return;
  }
  // Most end tags before the root are ignored, but these four act like content and create the
  // missing html element.
  if (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"head", L"body", L"html", L"br"})) return;
  // Missing elements are made in a chain: a page that begins with a p start tag gets html here,
  // then head in BeforeHead and body in AfterHead, with the same token passed along until InBody
  // inserts the p.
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
  if (IsStart(token, L"html")) {
    // InBody adds the attributes that the root does not have yet. A second html element is never
    // made.
    InBody(token);
    return;
  }
  if (IsStart(token, L"head")) {
    FHeadElement = &Insert(token);
    FMode = TMode::InHead;
    return;
  }
  if (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"head", L"body", L"html", L"br"})) return;
  // A head is created even when the page has none. FHeadElement must be set, because later head
  // content and ResetInsertionMode depend on it.
  TToken head;
  head.Kind = TKind::StartTag;
  head.Name = L"head";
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
  if (IsStart(token, L"html")) {
    InBody(token);
    return;
  }
  if (IsStart(token, {L"base", L"basefont", L"bgsound", L"link", L"meta"})) {
    Insert(token, TNamespace::Html, false);
    return;
  }
  if (IsStart(token, L"title")) {
    // In this state character references are still decoded but tags are text, up to the title's
    // own end tag.
    RawText(token, TTokenizer::TState::Rcdata);
    return;
  }
  if (IsStart(token, {L"noframes", L"style"}) || (IsStart(token, L"noscript") && FScripting)) {
    RawText(token, TTokenizer::TState::RawText);
    return;
  }
  // Reached only without scripting, where the content of noscript is parsed as markup. With
  // scripting it was taken as raw text just above.
  if (IsStart(token, L"noscript")) {
    Insert(token);
    FMode = TMode::InHeadNoscript;
    return;
  }
  if (IsStart(token, L"script")) {
    RawText(token, TTokenizer::TState::ScriptData);
    return;
  }
  if (IsEnd(token, L"head")) {
    Pop();
    FMode = TMode::AfterHead;
    return;
  }
  if (IsStart(token, L"template")) {
    // Marker, mode and template mode are pushed only for a template that is really open. Its end
    // tag undoes them, so an unopened one must not leave any behind.
    if (!InsertOpen(token)) return;
    PushMarker();
    FFramesetOk = false;
    FMode = TMode::InTemplate;
    FTemplateModes.push_back(TMode::InTemplate);
    return;
  }
  if (IsEnd(token, L"template")) {
    if (!TemplateOnStack()) return;
    // Order matters: the template mode is removed before ResetInsertionMode, which would otherwise
    // read the mode of the template just closed instead of that of an enclosing one.
    GenerateAllImpliedEndTags();
    PopUntil(L"template");
    ClearFormattingToMarker();
    if (!FTemplateModes.empty()) FTemplateModes.pop_back();
    ResetInsertionMode();
    return;
  }
  if (IsStart(token, L"head") || (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"body", L"html", L"br"})))
    return;
  // Anything else ends the head without an end tag. The current node is the head at this point,
  // and the token is tried again after it.
  Pop();
  FMode = TMode::AfterHead;
  AfterHead(token);
}

void TTreeBuilder::InHeadNoscript(TToken& token) {
  if (token.Kind == TKind::Doctype) return;
  if (IsStart(token, L"html")) {
    InBody(token);
    return;
  }
  if (IsEnd(token, L"noscript")) {
    Pop();
    FMode = TMode::InHead;
    return;
  }
  if (IsSpaceRun(token) || token.Kind == TKind::Comment ||
      IsStart(token, {L"basefont", L"bgsound", L"link", L"meta", L"noframes", L"style"})) {
    InHead(token);
    return;
  }
  if (IsStart(token, {L"head", L"noscript"}) || (token.Kind == TKind::EndTag && !IsEnd(token, L"br"))) return;
  // Content that may not stand here closes the noscript, and InHead then closes the head as well,
  // so the content ends up in the body.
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
  if (IsStart(token, L"html")) {
    InBody(token);
    return;
  }
  if (IsStart(token, L"body")) {
    Insert(token);
    // A body tag written in the page rules out a later frameset. The body created at the end of
    // this method leaves the flag alone, so a frameset can still replace it while it holds nothing
    // of note.
    FFramesetOk = false;
    FMode = TMode::InBody;
    return;
  }
  if (IsStart(token, L"frameset")) {
    Insert(token);
    FMode = TMode::InFrameset;
    return;
  }
  if (IsStart(token, {L"base", L"basefont", L"bgsound", L"link", L"meta", L"noframes", L"script", L"style",
                      L"template", L"title"})) {
    if (!FHeadElement) return;
    // Head elements found after the head still go into it, so it is reopened for this one token.
    // It is taken out with RemoveFromStack and not with Pop, because a script, style or template
    // just opened lies above it.
    FOpen.push_back(FHeadElement);
    InHead(token);
    RemoveFromStack(*FHeadElement);
    return;
  }
  if (IsEnd(token, L"template")) {
    InHead(token);
    return;
  }
  if (IsStart(token, L"head") || (token.Kind == TKind::EndTag && !OneOf(token.Name, {L"body", L"html", L"br"})))
    return;
  TToken body;
  body.Kind = TKind::StartTag;
  body.Name = L"body";
  Insert(body);
  FMode = TMode::InBody;
  InBody(token);
}

void TTreeBuilder::InBody(TToken& token) {
  switch (token.Kind) {
    case TKind::Characters:
      if (IsNul(token)) return;
      // Closed formatting is reopened before the text is placed, as this may change the current
      // node that receives the text.
      ReconstructFormatting();
      InsertCharacters(token.Data);
      // Text other than white space means that the body has content, and a frameset may no longer
      // replace it.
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
      // Open templates have to be closed one by one before parsing stops, which InTemplate does.
      if (!FTemplateModes.empty())
        InTemplate(token);
      else
        StopParsing();
      return;
  }
}

void TTreeBuilder::InBodyStartTag(TToken& token) {
  const std::wstring& name = token.Name;
  // Most blocks cannot stand in a paragraph, so their start tags end an open one first.
  auto closeP = [this] {
    if (InScope(L"p", TScope::Button)) ClosePElement();
  };
  if (name == L"html") {
    if (TemplateOnStack() || FOpen.empty()) return;
    // Existing attributes win. A second html tag can add attributes but not change any.
    for (const TAttribute& a : token.Attributes)
      if (!FOpen[0]->HasAttribute(a.Name)) FOpen[0]->SetAttribute(a.Name, a.Value);
  } else if (OneOf(name, {L"base", L"basefont", L"bgsound", L"link", L"meta", L"noframes", L"script", L"style",
                          L"template", L"title"})) {
    InHead(token);
  } else if (name == L"body") {
    if (FOpen.size() < 2 || !FOpen[1]->IsHtml(L"body") || TemplateOnStack()) return;
    FFramesetOk = false;
    for (const TAttribute& a : token.Attributes)
      if (!FOpen[1]->HasAttribute(a.Name)) FOpen[1]->SetAttribute(a.Name, a.Value);
  } else if (name == L"frameset") {
    // Replaces the body by a frameset, which is allowed only while FFramesetOk says the body holds
    // nothing that matters. The body leaves the tree and the stack shrinks to the root before the
    // frameset goes in.
    if (FOpen.size() < 2 || !FOpen[1]->IsHtml(L"body") || !FFramesetOk) return;
    if (TNode* parent = FOpen[1]->Parent()) parent->RemoveChild(*FOpen[1]);
    while (FOpen.size() > 1) Pop();
    Insert(token);
    FMode = TMode::InFrameset;
  } else if (OneOf(name, {L"address", L"article", L"aside", L"blockquote", L"center", L"details", L"dialog", L"dir",
                          L"div", L"dl", L"fieldset", L"figcaption", L"figure", L"footer", L"header", L"hgroup",
                          L"main", L"menu", L"nav", L"ol", L"p", L"search", L"section", L"summary", L"ul"})) {
    closeP();
    Insert(token);
  } else if (OneOf(name, {L"h1", L"h2", L"h3", L"h4", L"h5", L"h6"})) {
    closeP();
    // A heading does not nest directly in another: an h2 start tag right inside an open h1 closes
    // the h1 and becomes its sibling.
    if (IsHtmlOneOf(Current(), {L"h1", L"h2", L"h3", L"h4", L"h5", L"h6"})) Pop();
    Insert(token);
  } else if (name == L"pre" || name == L"listing") {
    closeP();
    Insert(token);
    FSkipLineFeed = true;
    FFramesetOk = false;
  } else if (name == L"form") {
    bool templ = TemplateOnStack();
    if (FFormElement && !templ) return;
    closeP();
    // Inside a template the form element is neither checked nor set, since the template's content
    // is separate from the page. A form kept closed by the depth cap is not recorded, as its end
    // tag could not close it.
    if (InsertOpen(token) && !templ) FFormElement = Current();
  } else if (name == L"li" || name == L"dd" || name == L"dt") {
    FFramesetOk = false;
    // Looks for an open item to close first, so that items without end tags become siblings. A
    // nested ul stops the search, which keeps the outer li open, while address, div and p are
    // passed over even though they are special.
    for (size_t i = FOpen.size(); i-- > 0;) {
      TElement* node = FOpen[i];
      bool match = name == L"li" ? node->IsHtml(L"li") : IsHtmlOneOf(node, {L"dd", L"dt"});
      if (match) {
        GenerateImpliedEndTags(node->LocalName());
        std::wstring closing = node->LocalName();
        PopUntil(closing);
        break;
      }
      if (IsSpecial(node) && !IsHtmlOneOf(node, {L"address", L"div", L"p"})) break;
    }
    closeP();
    Insert(token);
  } else if (name == L"plaintext") {
    closeP();
    Insert(token);
    // There is no way back from this state: the rest of the input is text.
    FTokenizer->SetState(TTokenizer::TState::PlainText);
  } else if (name == L"button") {
    if (InScope(L"button")) {
      GenerateImpliedEndTags();
      PopUntil(L"button");
    }
    ReconstructFormatting();
    Insert(token);
    FFramesetOk = false;
  } else if (name == L"a") {
    // Links do not nest, so an open a is ended as if its end tag had been written.
    if (TElement* a = FormattingAfterMarker(L"a")) {
      TToken end;
      end.Kind = TKind::EndTag;
      end.Name = L"a";
      if (!AdoptionAgency(end)) AnyOtherEndTag(end);
      // The adoption agency may return without closing the link, for example when a table cell
      // boundary puts it out of scope. Removing it from both lists here makes sure that it is not
      // continued. Both calls do nothing if it is already gone.
      RemoveFormatting(*a);
      RemoveFromStack(*a);
    }
    ReconstructFormatting();
    PushFormatting(Insert(token), token);
  } else if (OneOf(name, {L"b", L"big", L"code", L"em", L"font", L"i", L"s", L"small", L"strike", L"strong", L"tt",
                          L"u"})) {
    ReconstructFormatting();
    PushFormatting(Insert(token), token);
  } else if (name == L"nobr") {
    ReconstructFormatting();
    if (InScope(L"nobr")) {
      // The start tag can be passed on as it is, because both methods use nothing but the token's
      // name. Closing the old nobr may have closed other formatting too, hence the second
      // reconstruction.
      if (!AdoptionAgency(token)) AnyOtherEndTag(token);
      ReconstructFormatting();
    }
    PushFormatting(Insert(token), token);
  } else if (OneOf(name, {L"applet", L"marquee", L"object"})) {
    ReconstructFormatting();
    if (InsertOpen(token)) PushMarker();
    FFramesetOk = false;
  } else if (name == L"table") {
    // In quirks mode a table stays inside the open paragraph instead of ending it.
    if (FDocument.Mode() != TQuirksMode::Quirks) closeP();
    FFramesetOk = false;
    if (InsertOpen(token)) FMode = TMode::InTable;
  } else if (OneOf(name, {L"area", L"br", L"embed", L"img", L"keygen", L"wbr"})) {
    ReconstructFormatting();
    Insert(token, TNamespace::Html, false);
    FFramesetOk = false;
  } else if (name == L"input") {
    ReconstructFormatting();
    Insert(token, TNamespace::Html, false);
    const std::wstring* type = token.Attribute(L"type");
    // A hidden input shows nothing, so it does not stop a frameset from replacing the body.
    if (!type || Lowered(*type) != L"hidden") FFramesetOk = false;
  } else if (OneOf(name, {L"param", L"source", L"track"})) {
    Insert(token, TNamespace::Html, false);
  } else if (name == L"hr") {
    closeP();
    Insert(token, TNamespace::Html, false);
    FFramesetOk = false;
  } else if (name == L"image") {
    // The tag image is treated as img. The name is changed in the token, and the same method then
    // takes the branch for img.
    token.Name = L"img";
    InBodyStartTag(token);
  } else if (name == L"textarea") {
    // Done by hand instead of through RawText because the first line feed has to be skipped too.
    // As there, the element is opened even past the depth cap, since its text must be followed by
    // its own end tag.
    FOpen.push_back(&Insert(token, TNamespace::Html, false));
    FSkipLineFeed = true;
    FTokenizer->SetState(TTokenizer::TState::Rcdata);
    FOriginalMode = FMode;
    FFramesetOk = false;
    FMode = TMode::Text;
  } else if (name == L"xmp") {
    closeP();
    ReconstructFormatting();
    FFramesetOk = false;
    RawText(token, TTokenizer::TState::RawText);
  } else if (name == L"iframe") {
    FFramesetOk = false;
    RawText(token, TTokenizer::TState::RawText);
  } else if (name == L"noembed" || (name == L"noscript" && FScripting)) {
    RawText(token, TTokenizer::TState::RawText);
  } else if (name == L"select") {
    ReconstructFormatting();
    FFramesetOk = false;
    if (!InsertOpen(token)) return;
    // InsertOpen has not changed the mode, so FMode still tells whether the select stands in a
    // table.
    bool table = FMode == TMode::InTable || FMode == TMode::InCaption || FMode == TMode::InTableBody ||
                 FMode == TMode::InRow || FMode == TMode::InCell;
    FMode = table ? TMode::InSelectInTable : TMode::InSelect;
  } else if (name == L"optgroup" || name == L"option") {
    if (IsCurrent(L"option")) Pop();
    ReconstructFormatting();
    Insert(token);
  } else if (OneOf(name, {L"rb", L"rtc", L"rp", L"rt"})) {
    // An rp or rt may stay inside an open rtc, so that one is excepted. For rb and rtc everything
    // implied is closed, which an empty name stands for.
    if (InScope(L"ruby")) GenerateImpliedEndTags(name == L"rp" || name == L"rt" ? L"rtc" : L"");
    Insert(token);
  } else if (name == L"math" || name == L"svg") {
    ReconstructFormatting();
    InsertForeign(token, name == L"math" ? TNamespace::MathMl : TNamespace::Svg);
  } else if (OneOf(name, {L"caption", L"col", L"colgroup", L"frame", L"head", L"tbody", L"td", L"tfoot", L"th",
                          L"thead", L"tr"})) {
    // These tags mean something only in table, head or frameset modes and are ignored in plain
    // body content.
    return;
  } else {
    ReconstructFormatting();
    Insert(token);
  }
}

void TTreeBuilder::InBodyEndTag(TToken& token) {
  const std::wstring& name = token.Name;
  if (name == L"template") {
    InHead(token);
  } else if (name == L"body" || name == L"html") {
    if (!InScope(L"body")) return;
    // The body stays on the stack. Content that follows the end tag switches back to InBody and
    // still lands in the body.
    FMode = TMode::AfterBody;
    if (name == L"html") AfterBody(token);
  } else if (OneOf(name, {L"address", L"article", L"aside", L"blockquote", L"button", L"center", L"details",
                          L"dialog", L"dir", L"div", L"dl", L"fieldset", L"figcaption", L"figure", L"footer",
                          L"header", L"hgroup", L"listing", L"main", L"menu", L"nav", L"ol", L"pre", L"search",
                          L"section", L"summary", L"ul"})) {
    if (!InScope(name)) return;
    GenerateImpliedEndTags();
    PopUntil(name);
  } else if (name == L"form") {
    // Outside templates the end tag refers to the remembered form, not to the nearest one on the
    // stack. The pointer is cleared even when the form is out of scope, so that a new form can
    // start.
    if (!TemplateOnStack()) {
      TElement* node = FFormElement;
      FFormElement = nullptr;
      if (!node || !InScope(*node)) return;
      GenerateImpliedEndTags();
      // Only the form leaves the stack. Elements opened in it and not yet closed stay open, and
      // later content continues in them.
      RemoveFromStack(*node);
    } else {
      if (!InScope(L"form")) return;
      GenerateImpliedEndTags();
      PopUntil(L"form");
    }
  } else if (name == L"p") {
    // An end tag without an open p makes an empty paragraph: it is inserted here and closed right
    // after.
    if (!InScope(L"p", TScope::Button)) {
      TToken p;
      p.Kind = TKind::StartTag;
      p.Name = L"p";
      Insert(p);
    }
    ClosePElement();
  } else if (name == L"li") {
    if (!InScope(L"li", TScope::ListItem)) return;
    GenerateImpliedEndTags(L"li");
    PopUntil(L"li");
  } else if (name == L"dd" || name == L"dt") {
    if (!InScope(name)) return;
    GenerateImpliedEndTags(name);
    PopUntil(name);
  } else if (OneOf(name, {L"h1", L"h2", L"h3", L"h4", L"h5", L"h6"})) {
    // Any heading end tag closes any open heading, so an h1 ended with the tag of h3 does not stay
    // open.
    if (!HeadingInScope()) return;
    GenerateImpliedEndTags();
    PopUntilOneOf({L"h1", L"h2", L"h3", L"h4", L"h5", L"h6"});
  } else if (OneOf(name, {L"a", L"b", L"big", L"code", L"em", L"font", L"i", L"nobr", L"s", L"small", L"strike",
                          L"strong", L"tt", L"u"})) {
    if (!AdoptionAgency(token)) AnyOtherEndTag(token);
  } else if (OneOf(name, {L"applet", L"marquee", L"object"})) {
    if (!InScope(name)) return;
    GenerateImpliedEndTags();
    PopUntil(name);
    ClearFormattingToMarker();
  } else if (name == L"br") {
    // An end tag of br acts as a start tag without attributes.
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
    // The file ended inside the raw text element. It is closed, and the mode it was opened in
    // handles the end of the file.
    Pop();
    FMode = FOriginalMode;
    Process(FMode, token);
  } else if (IsEnd(token, L"script")) {
    // Read before Pop, after which the current element is the script's parent.
    TElement* script = Current();
    Pop();
    FMode = FOriginalMode;
    // Last: the host may run the script, which may write text that is parsed right away.
    if (FHost && script && script->IsHtml(L"script") && FHost->ScriptEnded(*script)) FBlocked = true;
  } else if (token.Kind == TKind::EndTag) {
    Pop();
    FMode = FOriginalMode;
  }
}

void TTreeBuilder::InTable(TToken& token) {
  // The flag is on for this one token only, so that what InBody inserts directly into a table part
  // goes before the table, while ordinary insertions are not affected.
  auto anythingElse = [&] {
    FFosterParenting = true;
    InBody(token);
    FFosterParenting = false;
  };
  auto clearToTable = [this] { ClearStackBackTo({L"table", L"template", L"html"}); };
  const std::wstring& name = token.Name;
  switch (token.Kind) {
    case TKind::Characters:
      // Text is collected first and placed later by InTableText, since white space and other text
      // go to different places. Where the current node is not a table part, the text is handled at
      // once.
      if (IsHtmlOneOf(Current(), {L"table", L"tbody", L"template", L"tfoot", L"thead", L"tr"})) {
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
      if (name == L"caption") {
        clearToTable();
        if (!InsertOpen(token)) return;
        PushMarker();
        FMode = TMode::InCaption;
      } else if (name == L"colgroup" || name == L"col") {
        clearToTable();
        TToken group;
        group.Kind = TKind::StartTag;
        group.Name = L"colgroup";
        // A lone col gets a colgroup around it, and the col is then processed again inside that
        // group.
        if (!InsertOpen(name == L"col" ? group : token)) return;
        FMode = TMode::InColumnGroup;
        if (name == L"col") InColumnGroup(token);
      } else if (OneOf(name, {L"tbody", L"tfoot", L"thead", L"td", L"th", L"tr"})) {
        clearToTable();
        // Missing levels are filled in one at a time: a td directly in a table creates a tbody
        // here and a tr in InTableBody, and InRow then inserts the cell.
        bool implied = OneOf(name, {L"td", L"th", L"tr"});
        TToken body;
        body.Kind = TKind::StartTag;
        body.Name = L"tbody";
        if (!InsertOpen(implied ? body : token)) return;
        FMode = TMode::InTableBody;
        if (implied) InTableBody(token);
      } else if (name == L"table") {
        // A table start tag directly inside a table closes the open table. The new one is then
        // placed as its successor by the mode found for the outer content.
        if (!InScope(L"table", TScope::Table)) return;
        PopUntil(L"table");
        ResetInsertionMode();
        Process(FMode, token);
      } else if (OneOf(name, {L"style", L"script", L"template"})) {
        InHead(token);
      } else if (name == L"input") {
        const std::wstring* type = token.Attribute(L"type");
        // Only a hidden input may stay in the table itself. Others are visible content and go
        // before it.
        if (!type || Lowered(*type) != L"hidden") {
          anythingElse();
          return;
        }
        Insert(token, TNamespace::Html, false);
      } else if (name == L"form") {
        if (TemplateOnStack() || FFormElement) return;
        // The form is placed but not opened, since it may not contain table parts. It is still
        // recorded as the form element, which blocks a second one until its end tag.
        FFormElement = &Insert(token, TNamespace::Html, false);
      } else {
        anythingElse();
      }
      return;
    case TKind::EndTag:
      if (name == L"table") {
        if (!InScope(L"table", TScope::Table)) return;
        PopUntil(L"table");
        ResetInsertionMode();
      } else if (OneOf(name, {L"body", L"caption", L"col", L"colgroup", L"html", L"tbody", L"td", L"tfoot", L"th",
                              L"thead", L"tr"})) {
        return;
      } else if (name == L"template") {
        InHead(token);
      } else {
        anythingElse();
      }
      return;
  }
}

// Waits for the first token that is not text, because the decision is made for the whole text. "a
// b" arrives as "a", " " and "b", and handling each alone would leave the space in the table and
// put "ab" before it.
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
  // The mode is restored before the waiting token is processed, since that token may save a new
  // one in FOriginalMode.
  FMode = FOriginalMode;
  Process(FMode, token);
}

void TTreeBuilder::InCaption(TToken& token) {
  // Returns false when no caption is open, as can happen when the caption is the context of a
  // fragment. The token that should have closed it is then ignored instead of being tried again.
  auto closeCaption = [this] {
    if (!InScope(L"caption", TScope::Table)) return false;
    GenerateImpliedEndTags();
    PopUntil(L"caption");
    ClearFormattingToMarker();
    FMode = TMode::InTable;
    return true;
  };
  if (IsEnd(token, L"caption")) {
    closeCaption();
  } else if (IsStart(token, {L"caption", L"col", L"colgroup", L"tbody", L"td", L"tfoot", L"th", L"thead", L"tr"}) ||
             IsEnd(token, L"table")) {
    if (closeCaption()) InTable(token);
  } else if (IsEnd(token, {L"body", L"col", L"colgroup", L"html", L"tbody", L"td", L"tfoot", L"th", L"thead",
                           L"tr"})) {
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
  } else if (IsStart(token, L"html") || token.Kind == TKind::EndOfFile) {
    InBody(token);
  } else if (IsStart(token, L"col")) {
    Insert(token, TNamespace::Html, false);
  } else if (IsEnd(token, L"colgroup")) {
    // In a template or fragment the mode can be active without an open colgroup. There is nothing
    // to close then, and the tag is ignored.
    if (!IsCurrent(L"colgroup")) return;
    Pop();
    FMode = TMode::InTable;
  } else if (IsEnd(token, L"col")) {
  } else if (IsStart(token, L"template") || IsEnd(token, L"template")) {
    InHead(token);
  } else {
    if (!IsCurrent(L"colgroup")) return;
    Pop();
    FMode = TMode::InTable;
    InTable(token);
  }
}

void TTreeBuilder::InTableBody(TToken& token) {
  auto clearToBody = [this] { ClearStackBackTo({L"tbody", L"tfoot", L"thead", L"template", L"html"}); };
  if (IsStart(token, L"tr")) {
    clearToBody();
    if (InsertOpen(token)) FMode = TMode::InRow;
  } else if (IsStart(token, {L"th", L"td"})) {
    clearToBody();
    TToken row;
    row.Kind = TKind::StartTag;
    row.Name = L"tr";
    // A cell without a row gets one, and the cell is then handled in the new row. If the depth cap
    // keeps the row closed, the cell is dropped.
    if (!InsertOpen(row)) return;
    FMode = TMode::InRow;
    InRow(token);
  } else if (IsEnd(token, {L"tbody", L"tfoot", L"thead"})) {
    if (!InScope(token.Name, TScope::Table)) return;
    clearToBody();
    Pop();
    FMode = TMode::InTable;
  } else if (IsStart(token, {L"caption", L"col", L"colgroup", L"tbody", L"tfoot", L"thead"}) ||
             IsEnd(token, L"table")) {
    // The end tag of the table and the start of another part both end the current section first,
    // whichever of the three it is. Without an open section, as in a fragment, the token is
    // ignored.
    if (!InScope(L"tbody", TScope::Table) && !InScope(L"thead", TScope::Table) && !InScope(L"tfoot", TScope::Table))
      return;
    clearToBody();
    Pop();
    FMode = TMode::InTable;
    InTable(token);
  } else if (IsEnd(token, {L"body", L"caption", L"col", L"colgroup", L"html", L"td", L"th", L"tr"})) {
    return;
  } else {
    InTable(token);
  }
}

void TTreeBuilder::InRow(TToken& token) {
  // Closes the row with anything left in it and reports whether there was one. Tags that end more
  // than the row are passed on only after it is closed.
  auto closeRow = [this] {
    if (!InScope(L"tr", TScope::Table)) return false;
    ClearStackBackTo({L"tr", L"template", L"html"});
    Pop();
    FMode = TMode::InTableBody;
    return true;
  };
  if (IsStart(token, {L"th", L"td"})) {
    ClearStackBackTo({L"tr", L"template", L"html"});
    if (!InsertOpen(token)) return;
    FMode = TMode::InCell;
    // The marker goes with the cell: closing the cell clears the formatting list back to it, so a
    // missing marker would clear entries that belong outside.
    PushMarker();
  } else if (IsEnd(token, L"tr")) {
    closeRow();
  } else if (IsStart(token, {L"caption", L"col", L"colgroup", L"tbody", L"tfoot", L"thead", L"tr"}) ||
             IsEnd(token, L"table")) {
    if (closeRow()) InTableBody(token);
  } else if (IsEnd(token, {L"tbody", L"tfoot", L"thead"})) {
    if (!InScope(token.Name, TScope::Table)) return;
    if (closeRow()) InTableBody(token);
  } else if (IsEnd(token, {L"body", L"caption", L"col", L"colgroup", L"html", L"td", L"th"})) {
    return;
  } else {
    InTable(token);
  }
}

void TTreeBuilder::InCell(TToken& token) {
  if (IsEnd(token, {L"td", L"th"})) {
    if (!InScope(token.Name, TScope::Table)) return;
    GenerateImpliedEndTags();
    PopUntil(token.Name);
    ClearFormattingToMarker();
    FMode = TMode::InRow;
  } else if (IsStart(token, {L"caption", L"col", L"colgroup", L"tbody", L"td", L"tfoot", L"th", L"thead", L"tr"})) {
    // Without an open cell, as in a fragment with a cell as context, these tags have nothing to
    // close.
    if (!InScope(L"td", TScope::Table) && !InScope(L"th", TScope::Table)) return;
    CloseCell();
    InRow(token);
  } else if (IsEnd(token, {L"body", L"caption", L"col", L"colgroup", L"html"})) {
    return;
  } else if (IsEnd(token, {L"table", L"tbody", L"tfoot", L"thead", L"tr"})) {
    if (!InScope(token.Name, TScope::Table)) return;
    // An end tag of an outer part closes the cell and goes on to the row: the end tag of the table
    // passes from InCell through InRow and InTableBody to InTable, each closing its own level.
    CloseCell();
    InRow(token);
  } else {
    InBody(token);
  }
}

void TTreeBuilder::InSelect(TToken& token) {
  // PopUntil runs only after the scope check, and the mode is then found again from the stack,
  // since the select may have stood in a table, a template or the body.
  auto closeSelect = [this] {
    if (!InScope(L"select", TScope::Select)) return false;
    PopUntil(L"select");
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
      if (token.Name == L"html") {
        InBody(token);
      } else if (token.Name == L"option") {
        if (IsCurrent(L"option")) Pop();
        Insert(token);
      } else if (token.Name == L"optgroup" || token.Name == L"hr") {
        // Closes the option before the optgroup, since an option may stand inside one. Together
        // they make the new group or rule a direct child of the select.
        if (IsCurrent(L"option")) Pop();
        if (IsCurrent(L"optgroup")) Pop();
        Insert(token, TNamespace::Html, token.Name != L"hr");
      } else if (token.Name == L"select") {
        // A second select start tag acts as an end tag and opens nothing itself.
        closeSelect();
      } else if (OneOf(token.Name, {L"input", L"keygen", L"textarea"})) {
        // These controls cannot stand in a select, so they end it and are then placed after it.
        // Other start tags not named here are ignored.
        if (closeSelect()) Process(FMode, token);
      } else if (token.Name == L"script" || token.Name == L"template") {
        InHead(token);
      }
      return;
    case TKind::EndTag:
      if (token.Name == L"optgroup") {
        // When an option is open inside the optgroup, it has to go first so that the optgroup
        // becomes current and the next line can close it.
        if (IsCurrent(L"option") && FOpen.size() >= 2 && FOpen[FOpen.size() - 2]->IsHtml(L"optgroup")) Pop();
        if (IsCurrent(L"optgroup")) Pop();
      } else if (token.Name == L"option") {
        if (IsCurrent(L"option")) Pop();
      } else if (token.Name == L"select") {
        closeSelect();
      } else if (token.Name == L"template") {
        InHead(token);
      }
      return;
  }
}

void TTreeBuilder::InSelectInTable(TToken& token) {
  TNames table = {L"caption", L"table", L"tbody", L"tfoot", L"thead", L"tr", L"td", L"th"};
  // A table start tag closes the select whether or not it fits the table. An end tag does so only
  // if it names an open part of the table, and is otherwise ignored by the branch below.
  if (IsStart(token, table) || (IsEnd(token, table) && InScope(token.Name, TScope::Table))) {
    PopUntil(L"select");
    ResetInsertionMode();
    Process(FMode, token);
  } else if (IsEnd(token, table)) {
    return;
  } else {
    InSelect(token);
  }
}

void TTreeBuilder::InTemplate(TToken& token) {
  // The first tag in a template shows what kind of content it holds, and the entry on the template
  // mode stack is replaced to match. Its size stays the same, so each open template keeps one
  // entry.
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
      if (OneOf(token.Name, {L"base", L"basefont", L"bgsound", L"link", L"meta", L"noframes", L"script", L"style",
                             L"template", L"title"}))
        InHead(token);
      else if (OneOf(token.Name, {L"caption", L"colgroup", L"tbody", L"tfoot", L"thead"}))
        switchTo(TMode::InTable);
      else if (token.Name == L"col")
        switchTo(TMode::InColumnGroup);
      else if (token.Name == L"tr")
        switchTo(TMode::InTableBody);
      else if (token.Name == L"td" || token.Name == L"th")
        switchTo(TMode::InRow);
      else
        switchTo(TMode::InBody);
      return;
    case TKind::EndTag:
      if (token.Name == L"template") InHead(token);
      return;
    case TKind::EndOfFile:
      if (!TemplateOnStack()) {
        StopParsing();
        return;
      }
      // Closes one template and processes the end of the file again. That leads back here while
      // more templates are open, so each pass removes one until parsing stops.
      PopUntil(L"template");
      ClearFormattingToMarker();
      if (!FTemplateModes.empty()) FTemplateModes.pop_back();
      ResetInsertionMode();
      Process(FMode, token);
      return;
  }
}

void TTreeBuilder::AfterBody(TToken& token) {
  if (IsSpaceRun(token) || IsStart(token, L"html")) {
    InBody(token);
  } else if (token.Kind == TKind::Comment) {
    // The body has ended, so a comment goes to the end of the root element and not into the body,
    // although the body is still open.
    if (!FOpen.empty()) InsertComment(token, FOpen[0]);
  } else if (token.Kind == TKind::Doctype) {
  } else if (IsEnd(token, L"html")) {
    // A fragment has no end of its own document to reach, so its mode stays as it is.
    if (!FContext) FMode = TMode::AfterAfterBody;
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  } else {
    // Late content reopens the body, which was never taken off the stack.
    FMode = TMode::InBody;
    InBody(token);
  }
}

void TTreeBuilder::InFrameset(TToken& token) {
  if (IsSpaceRun(token)) {
    InsertCharacters(token.Data);
  } else if (token.Kind == TKind::Comment) {
    InsertComment(token);
  } else if (IsStart(token, L"html")) {
    InBody(token);
  } else if (IsStart(token, L"frameset")) {
    Insert(token);
  } else if (IsEnd(token, L"frameset")) {
    // With only the root left there is no frameset to close, which is the case in a fragment.
    if (FOpen.size() <= 1) return;
    Pop();
    // Framesets nest, so the mode changes only once the outermost is closed. Text other than white
    // space matches no branch in this method and is dropped.
    if (!FContext && !IsCurrent(L"frameset")) FMode = TMode::AfterFrameset;
  } else if (IsStart(token, L"frame")) {
    Insert(token, TNamespace::Html, false);
  } else if (IsStart(token, L"noframes")) {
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
  } else if (IsStart(token, L"html")) {
    InBody(token);
  } else if (IsEnd(token, L"html")) {
    FMode = TMode::AfterAfterFrameset;
  } else if (IsStart(token, L"noframes")) {
    InHead(token);
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  }
}

void TTreeBuilder::AfterAfterBody(TToken& token) {
  if (token.Kind == TKind::Comment) {
    // Both the body and the root have ended by now, so comments become children of the document,
    // after the root element.
    InsertComment(token, &FDocument);
  } else if (token.Kind == TKind::Doctype || IsSpaceRun(token) || IsStart(token, L"html")) {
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
  } else if (token.Kind == TKind::Doctype || IsSpaceRun(token) || IsStart(token, L"html")) {
    InBody(token);
  } else if (token.Kind == TKind::EndOfFile) {
    StopParsing();
  } else if (IsStart(token, L"noframes")) {
    InHead(token);
  }
}

// ---- Foreign content ---------------------------------------------------------------------

void TTreeBuilder::InsertForeign(TToken& token, TNamespace ns) {
  // The tokenizer made the attribute names lower-case, and they have to be corrected before Insert
  // copies them to the element. MathML needs this for a single name, SVG for a whole table.
  for (TAttribute& a : token.Attributes) {
    if (ns == TNamespace::MathMl && a.Name == L"definitionurl") a.Name = L"definitionURL";
    if (ns == TNamespace::Svg) Rename(a.Name, std::begin(kSvgAttributes), std::end(kSvgAttributes));
  }
  // A self-closing tag really closes a foreign element, so it is not put on the stack.
  Insert(token, ns, !token.SelfClosing);
}

void TTreeBuilder::ForeignContent(TToken& token) {
  switch (token.Kind) {
    case TKind::Characters:
      // Foreign content shows a NUL as a replacement character, while InBody drops it.
      if (IsNul(token)) {
        InsertCharacters(L"\uFFFD");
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
      // These tags are clearly meant as HTML, so they end the foreign content instead of becoming
      // elements in it. A font tag counts only if it has one of the attributes of HTML's font,
      // since SVG has an element of that name.
      bool breakout =
          OneOf(token.Name, {L"b", L"big", L"blockquote", L"body", L"br", L"center", L"code", L"dd", L"div", L"dl",
                             L"dt", L"em", L"embed", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"head", L"hr", L"i",
                             L"img", L"li", L"listing", L"menu", L"meta", L"nobr", L"ol", L"p", L"pre", L"ruby", L"s",
                             L"small", L"span", L"strong", L"strike", L"sub", L"sup", L"table", L"tt", L"u", L"ul",
                             L"var"}) ||
          (token.Name == L"font" &&
           (token.Attribute(L"color") || token.Attribute(L"face") || token.Attribute(L"size")));
      if (!breakout) {
        // Taken before the insertion, so the new element gets the namespace of the node it stands
        // in.
        TNamespace ns = AdjustedCurrent()->Namespace();
        if (ns == TNamespace::Svg) Rename(token.Name, std::begin(kSvgTags), std::end(kSvgTags));
        InsertForeign(token, ns);
        return;
      }
      break;
    }
    case TKind::EndTag:
      if (token.Name != L"br" && token.Name != L"p") {
        for (size_t i = FOpen.size(); i-- > 0;) {
          TElement* node = FOpen[i];
          if (i == 0) return;
          // The names of SVG elements have their mixed case back while the token's name is
          // lower-case: an end tag of foreignobject must close foreignObject.
          if (Lowered(node->LocalName()) == token.Name) {
            while (FOpen.size() > i) Pop();
            return;
          }
          // The search stays within the foreign elements. Once the next one out is HTML, the
          // insertion mode decides what the end tag closes.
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
  // The current node is now HTML or an integration point, so the tag can be handled by the
  // insertion mode: a p start tag inside an svg closes the svg and becomes its sibling.
  Process(FMode, token);
}

}  // namespace dom
