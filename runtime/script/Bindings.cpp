#include "runtime/script/Bindings.h"

#include <windows.h>
#include <urlmon.h>
#include <wrl/client.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "runtime/css/MediaQuery.h"
#include "runtime/css/Parser.h"
#include "runtime/css/SelectorMatch.h"
#include "runtime/dom/Parser.h"
#include "runtime/forms/FormState.h"
#include "runtime/forms/Submission.h"
#include "runtime/page/TextDecoding.h"
#include "runtime/script/Context.h"
#include "runtime/dom/Markup.h"
#include "runtime/script/Text.h"

namespace script {
namespace {

using Microsoft::WRL::ComPtr;

// The context of the realm the native belongs to, whichever realm's script called it.
TScriptContext& Context(duk_context* ctx) { return TScriptContext::Calling(ctx); }

dom::TNode& RequireNode(duk_context* ctx, duk_idx_t index) {
  dom::TNode* node = ToNode(ctx, index);
  if (!node) (void)duk_type_error(ctx, "not a node");
  return *node;
}

dom::TElement& RequireElement(duk_context* ctx, duk_idx_t index) {
  auto* element = dom::As<dom::TElement>(&RequireNode(ctx, index));
  if (!element) (void)duk_type_error(ctx, "not an element");
  return *element;
}

// Nodes a document may hold before scripts may make no more: the tree's memory is outside the
// script heap and its cap, and nodes are freed only with their document.
constexpr size_t kMaxNodes = 200000;

dom::TDocument& RoomFor(duk_context* ctx, dom::TDocument& document) {
  if (document.NodeCount() >= kMaxNodes) (void)duk_range_error(ctx, "the document has too many nodes");
  return document;
}

// The prototype of a new wrapper, from those the prelude of its realm registered by node kind and
// tag, and the handler of the proxy it is wrapped in when its interface has named or indexed
// properties (forms, selects, the document); undefined for none.
void PushPrototype(duk_context* ctx, const TScriptContext& realm, const dom::TNode& node) {
  realm.PushStash(ctx);
  duk_get_prop_string(ctx, -1, "prototypes");
  const char* fallback = "Node";
  switch (node.Type()) {
    case dom::TNodeType::Element: {
      const auto& element = static_cast<const dom::TElement&>(node);
      if (element.Namespace() == dom::TNamespace::Html) {
        PushText(ctx, element.LocalName());
        fallback = "HTMLElement";
      } else {
        duk_push_string(ctx, "Element");
      }
      break;
    }
    case dom::TNodeType::Text: duk_push_string(ctx, "Text"); break;
    case dom::TNodeType::Comment: duk_push_string(ctx, "Comment"); break;
    case dom::TNodeType::Document: duk_push_string(ctx, "Document"); break;
    case dom::TNodeType::DocumentFragment: duk_push_string(ctx, "DocumentFragment"); break;
    case dom::TNodeType::DocumentType: duk_push_string(ctx, "DocumentType"); break;
  }
  // [stash prototypes key]
  duk_get_prop_string(ctx, -3, "proxies");
  duk_dup(ctx, -2);
  duk_get_prop(ctx, -2);
  duk_remove(ctx, -2);
  duk_swap_top(ctx, -2);
  // [stash prototypes handler key]
  if (!duk_get_prop(ctx, -3)) {
    duk_pop(ctx);
    duk_get_prop_string(ctx, -2, fallback);
  }
  duk_swap_top(ctx, -2);
  // [stash prototypes prototype handler]
  duk_remove(ctx, -3);
  duk_remove(ctx, -3);
}

// Node functions: each takes the node first.
duk_ret_t NodeType(duk_context* ctx) {
  static constexpr int kTypes[] = {9, 10, 11, 1, 3, 8};
  duk_push_int(ctx, kTypes[static_cast<int>(RequireNode(ctx, 0).Type())]);
  return 1;
}

duk_ret_t LocalName(duk_context* ctx) {
  dom::TNode& node = RequireNode(ctx, 0);
  if (auto* element = dom::As<dom::TElement>(&node)) PushText(ctx, element->LocalName());
  else if (auto* doctype = dom::As<dom::TDocumentType>(&node)) PushText(ctx, doctype->Name);
  else duk_push_null(ctx);
  return 1;
}

duk_ret_t IsHtml(duk_context* ctx) {
  auto* element = dom::As<dom::TElement>(&RequireNode(ctx, 0));
  duk_push_boolean(ctx, element && element->Namespace() == dom::TNamespace::Html);
  return 1;
}

template <dom::TNode* (dom::TNode::*Step)() const>
duk_ret_t Walk(duk_context* ctx) {
  PushNode(ctx, (RequireNode(ctx, 0).*Step)());
  return 1;
}

duk_ret_t Append(duk_context* ctx) {
  duk_push_boolean(ctx, RequireNode(ctx, 0).AppendChild(RequireNode(ctx, 1)));
  return 1;
}

duk_ret_t InsertBefore(duk_context* ctx) {
  duk_push_boolean(ctx, RequireNode(ctx, 0).InsertBefore(RequireNode(ctx, 1), ToNode(ctx, 2)));
  return 1;
}

duk_ret_t RemoveChild(duk_context* ctx) {
  dom::TNode& parent = RequireNode(ctx, 0);
  dom::TNode& child = RequireNode(ctx, 1);
  if (child.Parent() == &parent) parent.RemoveChild(child);
  return 0;
}

// Takes all of a node's children out, or moves them to the end of another node (null: out).
duk_ret_t MoveChildren(duk_context* ctx) {
  dom::TNode& from = RequireNode(ctx, 0);
  dom::TNode* to = ToNode(ctx, 1);
  while (dom::TNode* child = from.FirstChild()) {
    if (!to) from.RemoveChild(*child);
    else if (!to->AppendChild(*child)) (void)duk_generic_error(ctx, "HierarchyRequestError: the node cannot be inserted here");
  }
  return 0;
}

duk_ret_t TextContent(duk_context* ctx) {
  PushText(ctx, RequireNode(ctx, 0).TextContent());
  return 1;
}

duk_ret_t Data(duk_context* ctx) {
  auto* data = dom::As<dom::TCharacterData>(&RequireNode(ctx, 0));
  if (data) PushText(ctx, data->Data());
  else duk_push_null(ctx);
  return 1;
}

duk_ret_t SetData(duk_context* ctx) {
  if (auto* data = dom::As<dom::TCharacterData>(&RequireNode(ctx, 0))) data->SetData(ToText(ctx, 1));
  return 0;
}

duk_ret_t Contains(duk_context* ctx) {
  dom::TNode* other = ToNode(ctx, 1);
  duk_push_boolean(ctx, other && RequireNode(ctx, 0).Contains(*other));
  return 1;
}

// Whether the first node comes before the second in their tree's order: the children where
// the two paths from the root part, in their parent's order (an ancestor comes first).
duk_ret_t Precedes(duk_context* ctx) {
  std::vector<const dom::TNode*> first, second;
  for (const dom::TNode* node = &RequireNode(ctx, 0); node; node = node->Parent()) first.push_back(node);
  for (const dom::TNode* node = &RequireNode(ctx, 1); node; node = node->Parent()) second.push_back(node);
  auto a = first.rbegin(), b = second.rbegin();
  while (a != first.rend() && b != second.rend() && *a == *b) ++a, ++b;
  bool precedes = a == first.rend() && b != second.rend();
  if (a != first.rend() && b != second.rend())
    for (const dom::TNode* sibling = *a; sibling && !precedes; sibling = sibling->NextSibling()) precedes = sibling == *b;
  duk_push_boolean(ctx, precedes);
  return 1;
}

duk_ret_t Serialize(duk_context* ctx) {
  dom::TNode& node = RequireNode(ctx, 0);
  PushText(ctx, duk_to_boolean(ctx, 1) ? dom::SerializeNode(node) : dom::SerializeChildren(node));
  return 1;
}

duk_ret_t ParseFragment(duk_context* ctx) {
  dom::TElement& context = RequireElement(ctx, 0);
  RoomFor(ctx, context.Document());
  PushNode(ctx, &dom::ParseFragment(context, ToText(ctx, 1)));
  return 1;
}

// The one wrapper of the node a value stands for (a proxy's target gives its proxy).
duk_ret_t Wrapper(duk_context* ctx) {
  PushNode(ctx, ToNode(ctx, 0));
  return 1;
}

// state(object): the prelude's state of an object, made on first use, under a key that scripts
// cannot name and that a proxy passes to its target.
duk_ret_t State(duk_context* ctx) {
  duk_require_object(ctx, 0);
  if (!duk_get_prop_string(ctx, 0, DUK_HIDDEN_SYMBOL("state"))) {
    duk_pop(ctx);
    duk_push_object(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, 0, DUK_HIDDEN_SYMBOL("state"));
  }
  return 1;
}

// Whether a value is a node of a document still there, whichever realm's wrapper it is.
duk_ret_t IsNode(duk_context* ctx) {
  duk_push_boolean(ctx, ToNode(ctx, 0) != nullptr);
  return 1;
}

duk_ret_t IsClassicScript(duk_context* ctx) {
  duk_push_boolean(ctx, TScriptContext::IsClassicScript(RequireElement(ctx, 0)));
  return 1;
}

duk_ret_t TemplateContent(duk_context* ctx) {
  PushNode(ctx, RequireElement(ctx, 0).TemplateContent());
  return 1;
}

// Attributes.
duk_ret_t GetAttribute(duk_context* ctx) {
  const std::wstring* value = RequireElement(ctx, 0).Attribute(ToText(ctx, 1));
  if (value) PushText(ctx, *value);
  else duk_push_null(ctx);
  return 1;
}

// A control's defaults that nobody overrode follow its attributes.
duk_ret_t SetAttribute(duk_context* ctx) {
  dom::TElement& element = RequireElement(ctx, 0);
  const std::wstring name = ToText(ctx, 1);
  element.SetAttribute(name, ToText(ctx, 2));
  Context(ctx).Host().Forms().AttributeChanged(element, name);
  return 0;
}

duk_ret_t RemoveAttribute(duk_context* ctx) {
  dom::TElement& element = RequireElement(ctx, 0);
  const std::wstring name = ToText(ctx, 1);
  element.RemoveAttribute(name);
  Context(ctx).Host().Forms().AttributeChanged(element, name);
  return 0;
}

// The attributes as a flat array of names and values, in order.
duk_ret_t Attributes(duk_context* ctx) {
  dom::TElement& element = RequireElement(ctx, 0);
  duk_push_array(ctx);
  duk_uarridx_t index = 0;
  for (const auto& attribute : element.Attributes()) {
    PushText(ctx, attribute.Name);
    duk_put_prop_index(ctx, -2, index++);
    PushText(ctx, attribute.Value);
    duk_put_prop_index(ctx, -2, index++);
  }
  return 1;
}

duk_ret_t SetState(duk_context* ctx) {
  RequireElement(ctx, 0).SetState(duk_to_uint(ctx, 1), duk_to_boolean(ctx, 2));
  return 0;
}

// Making nodes in the document.
duk_ret_t DocumentNode(duk_context* ctx) {
  PushNode(ctx, &Context(ctx).Document());
  return 1;
}

// The create functions take any node of the document to make the node in.
duk_ret_t OwnerDocument(duk_context* ctx) {
  PushNode(ctx, &RequireNode(ctx, 0).Document());
  return 1;
}

duk_ret_t CreateElement(duk_context* ctx) {
  auto ns = duk_to_boolean(ctx, 2) ? dom::TNamespace::Svg : dom::TNamespace::Html;
  PushNode(ctx, &RoomFor(ctx, RequireNode(ctx, 0).Document()).CreateElement(ToText(ctx, 1), ns));
  return 1;
}

duk_ret_t CreateText(duk_context* ctx) {
  PushNode(ctx, &RoomFor(ctx, RequireNode(ctx, 0).Document()).CreateText(ToText(ctx, 1)));
  return 1;
}

duk_ret_t CreateComment(duk_context* ctx) {
  PushNode(ctx, &RoomFor(ctx, RequireNode(ctx, 0).Document()).CreateComment(ToText(ctx, 1)));
  return 1;
}

duk_ret_t CreateFragment(duk_context* ctx) {
  PushNode(ctx, &RoomFor(ctx, RequireNode(ctx, 0).Document()).CreateFragment());
  return 1;
}

// document.implementation.createHTMLDocument: an inert document the context keeps.
duk_ret_t CreateDocument(duk_context* ctx) {
  PushNode(ctx, &Context(ctx).AddDocument(dom::ParseDocument(L"<!DOCTYPE html><html><head></head><body></body></html>")));
  return 1;
}

// Selectors: a text that is no valid selector list throws, as the DOM's SyntaxError does.
css::TSelectorList RequireSelectors(duk_context* ctx, duk_idx_t index) {
  std::wstring text = ToText(ctx, index);
  auto list = css::ParseSelectorList(text);
  if (!list) {
    std::string message = "SyntaxError: not a valid selector: " + std::string(duk_safe_to_string(ctx, index));
    (void)duk_syntax_error(ctx, "%s", message.c_str());
  }
  return std::move(*list);
}

duk_ret_t Query(duk_context* ctx) {
  dom::TNode& root = RequireNode(ctx, 0);
  css::TSelectorList list = RequireSelectors(ctx, 1);
  if (!duk_to_boolean(ctx, 2)) {
    PushNode(ctx, css::QuerySelector(list, root));
    return 1;
  }
  std::vector<dom::TElement*> found = css::QuerySelectorAll(list, root);
  duk_push_array(ctx);
  for (size_t i = 0; i < found.size(); ++i) {
    PushNode(ctx, found[i]);
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
  }
  return 1;
}

duk_ret_t MatchesSelector(duk_context* ctx) {
  dom::TElement& element = RequireElement(ctx, 0);
  css::TSelectorList list = RequireSelectors(ctx, 1);
  bool matches = false;
  for (const auto& selector : list)
    matches = matches || (selector.PseudoElement == css::TPseudoElement::None && css::Matches(selector, element));
  duk_push_boolean(ctx, matches);
  return 1;
}

duk_ret_t Write(duk_context* ctx) {
  dom::TParser* parser = Context(ctx).Parser();
  duk_push_boolean(ctx, parser && parser->Write(ToText(ctx, 0)));
  return 1;
}

// An address resolved against base (the document's when undefined); null when it is none.
duk_ret_t Resolve(duk_context* ctx) {
  std::wstring relative = ToText(ctx, 0);
  std::wstring base = duk_is_undefined(ctx, 1) ? Context(ctx).Settings().Url : ToText(ctx, 1);
  ComPtr<IUri> baseUri, relativeUri, combined;
  BSTR absolute = nullptr;
  if (FAILED(CreateUri(base.c_str(), Uri_CREATE_ALLOW_RELATIVE, 0, &baseUri)) ||
      FAILED(CreateUri(relative.c_str(), Uri_CREATE_ALLOW_RELATIVE, 0, &relativeUri)) ||
      FAILED(CoInternetCombineIUri(baseUri.Get(), relativeUri.Get(), 0, &combined, 0)) ||
      FAILED(combined->GetAbsoluteUri(&absolute))) {
    duk_push_null(ctx);
    return 1;
  }
  PushText(ctx, std::wstring(absolute, SysStringLen(absolute)));
  SysFreeString(absolute);
  return 1;
}

duk_ret_t Setting(duk_context* ctx) {
  const TScriptSettings& settings = Context(ctx).Settings();
  std::string which = duk_safe_to_string(ctx, 0);
  const std::wstring* value = which == "url" ? &settings.Url
                              : which == "referrer" ? &settings.Referrer
                              : which == "userAgent" ? &settings.UserAgent
                              : which == "language" ? &settings.Language
                                                    : &settings.WindowName;
  PushText(ctx, *value);
  return 1;
}

duk_ret_t ReadyState(duk_context* ctx) {
  static constexpr const char* kStates[] = {"loading", "interactive", "complete"};
  duk_push_string(ctx, kStates[static_cast<int>(Context(ctx).ReadyState())]);
  return 1;
}

duk_ret_t NodeCount(duk_context* ctx) {
  duk_push_number(ctx, static_cast<double>(Context(ctx).Document().NodeCount()));
  return 1;
}

// A script inserted by script: run as its own script (with its element, if any), its failure
// reported, never thrown.
duk_ret_t Evaluate(duk_context* ctx) {
  auto* script = dom::As<dom::TElement>(ToNode(ctx, 2));
  duk_push_boolean(ctx, Context(ctx).Run(ToText(ctx, 0), ToText(ctx, 1), nullptr, script));
  return 1;
}

duk_ret_t CurrentScript(duk_context* ctx) {
  PushNode(ctx, Context(ctx).CurrentScript());
  return 1;
}

duk_ret_t Log(duk_context* ctx) {
  Context(ctx).Report(ToText(ctx, 0));
  return 0;
}

// Timers.
duk_ret_t AddTimer(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  double delay = duk_to_number(ctx, 0);
  if (!(delay > 0)) delay = 0;
  if (delay > INT32_MAX) delay = INT32_MAX;
  duk_push_int(ctx, context.Timers().Add(context.Host().Now(), static_cast<int64_t>(delay), duk_to_boolean(ctx, 1)));
  return 1;
}

duk_ret_t ClearTimer(duk_context* ctx) {
  Context(ctx).Timers().Remove(duk_to_int(ctx, 0));
  return 0;
}

duk_ret_t WantFrames(duk_context* ctx) {
  Context(ctx).SetWantsAnimationFrame(duk_to_boolean(ctx, 0));
  return 0;
}

duk_ret_t Now(duk_context* ctx) {
  duk_push_number(ctx, static_cast<double>(Context(ctx).Host().Now()));
  return 1;
}

// The host: navigations, boxes, layout, fetching.
duk_ret_t Navigate(duk_context* ctx) {
  Context(ctx).Host().Navigate(ToText(ctx, 0), duk_to_boolean(ctx, 1));
  return 0;
}

duk_ret_t Reload(duk_context* ctx) {
  Context(ctx).Host().Reload();
  return 0;
}

duk_ret_t GoHistory(duk_context* ctx) {
  Context(ctx).Host().GoHistory(duk_to_int(ctx, 0));
  return 0;
}

duk_ret_t HistoryLength(duk_context* ctx) {
  duk_push_int(ctx, Context(ctx).Host().HistoryLength());
  return 1;
}

// Form controls: their state is the page's, which the reader's input changes too.
forms::TFormState& Forms(duk_context* ctx) { return Context(ctx).Host().Forms(); }

duk_ret_t ControlValue(duk_context* ctx) {
  PushText(ctx, Forms(ctx).Value(RequireElement(ctx, 0)));
  return 1;
}

duk_ret_t SetControlValue(duk_context* ctx) {
  Forms(ctx).SetValue(RequireElement(ctx, 0), ToText(ctx, 1));
  Context(ctx).Host().ControlsChanged();
  return 0;
}

duk_ret_t ControlChecked(duk_context* ctx) {
  duk_push_boolean(ctx, Forms(ctx).Checked(RequireElement(ctx, 0)));
  return 1;
}

duk_ret_t SetControlChecked(duk_context* ctx) {
  Forms(ctx).SetChecked(RequireElement(ctx, 0), duk_to_boolean(ctx, 1));
  Context(ctx).Host().ControlsChanged();
  return 0;
}

duk_ret_t SelectedIndex(duk_context* ctx) {
  duk_push_int(ctx, Forms(ctx).SelectedIndex(RequireElement(ctx, 0)));
  return 1;
}

duk_ret_t SetSelectedIndex(duk_context* ctx) {
  Forms(ctx).SetSelectedIndex(RequireElement(ctx, 0), duk_to_int(ctx, 1));
  Context(ctx).Host().ControlsChanged();
  return 0;
}

duk_ret_t OptionSelected(duk_context* ctx) {
  duk_push_boolean(ctx, Forms(ctx).Selected(RequireElement(ctx, 0)));
  return 1;
}

duk_ret_t SetOptionSelected(duk_context* ctx) {
  Forms(ctx).SetSelected(RequireElement(ctx, 0), duk_to_boolean(ctx, 1));
  Context(ctx).Host().ControlsChanged();
  return 0;
}

duk_ret_t Focused(duk_context* ctx) {
  PushNode(ctx, Forms(ctx).Focused());
  return 1;
}

duk_ret_t SetFocus(duk_context* ctx) {
  Forms(ctx).SetFocus(dom::As<dom::TElement>(ToNode(ctx, 0)));
  Context(ctx).Host().ControlsChanged();
  return 0;
}

duk_ret_t ResetForm(duk_context* ctx) {
  Forms(ctx).Reset(RequireElement(ctx, 0));
  Context(ctx).Host().ControlsChanged();
  return 0;
}

duk_ret_t SubmitForm(duk_context* ctx) {
  Context(ctx).Host().SubmitForm(RequireElement(ctx, 0));
  return 0;
}

duk_ret_t FollowLink(duk_context* ctx) {
  Context(ctx).Host().FollowLink(RequireElement(ctx, 0));
  return 0;
}

duk_ret_t OpenWindow(duk_context* ctx) {
  duk_push_boolean(ctx, Context(ctx).Host().OpenWindow(ToText(ctx, 0), ToText(ctx, 1)));
  return 1;
}

// The reader's time with a modal box is not the script's: the run's time limit leaves it out.
class TReaderWait {
public:
  explicit TReaderWait(TScriptContext& context) : FContext(context), FStart(context.Host().Now()) {}
  ~TReaderWait() { FContext.Waited(FContext.Host().Now() - FStart); }
  TReaderWait(const TReaderWait&) = delete;
  TReaderWait& operator=(const TReaderWait&) = delete;

private:
  TScriptContext& FContext;
  uint64_t FStart;
};

duk_ret_t Alert(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  const std::wstring message = ToText(ctx, 0);
  TReaderWait wait(context);
  context.Host().Alert(message);
  return 0;
}

duk_ret_t Confirm(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  const std::wstring message = ToText(ctx, 0);
  bool accepted = false;
  {
    TReaderWait wait(context);
    accepted = context.Host().Confirm(message);
  }
  duk_push_boolean(ctx, accepted);
  return 1;
}

duk_ret_t Prompt(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  const std::wstring message = ToText(ctx, 0), value = ToText(ctx, 1);
  std::optional<std::wstring> answer;
  {
    TReaderWait wait(context);
    answer = context.Host().Prompt(message, value);
  }
  if (answer) PushText(ctx, *answer);
  else duk_push_null(ctx);
  return 1;
}

void PushNumbers(duk_context* ctx, std::initializer_list<double> numbers) {
  duk_push_array(ctx);
  duk_uarridx_t index = 0;
  for (double number : numbers) {
    duk_push_number(ctx, number);
    duk_put_prop_index(ctx, -2, index++);
  }
}

duk_ret_t LoadImage(duk_context* ctx) {
  Context(ctx).Host().LoadImage(RequireElement(ctx, 0));
  return 0;
}

duk_ret_t BorderBox(duk_context* ctx) {
  TRect box = Context(ctx).Host().BorderBox(RequireElement(ctx, 0));
  PushNumbers(ctx, {box.Left, box.Top, box.Width, box.Height});
  return 1;
}

duk_ret_t ElementAt(duk_context* ctx) {
  PushNode(ctx, Context(ctx).Host().ElementAt(duk_to_number(ctx, 0), duk_to_number(ctx, 1)));
  return 1;
}

duk_ret_t Viewport(duk_context* ctx) {
  TViewportState view = Context(ctx).Host().Viewport();
  PushNumbers(ctx, {view.Width, view.Height, view.ScrollX, view.ScrollY, view.ContentWidth, view.ContentHeight, view.Zoom});
  return 1;
}

duk_ret_t ScrollTo(duk_context* ctx) {
  Context(ctx).Host().ScrollTo(duk_to_number(ctx, 0), duk_to_number(ctx, 1));
  return 0;
}

// matchMedia: whether a media query list holds for the viewport as it is now.
duk_ret_t MediaMatches(duk_context* ctx) {
  TViewportState view = Context(ctx).Host().Viewport();
  css::TMediaEnvironment environment{view.Width, view.Height, view.Width, view.Height, view.Zoom};
  duk_push_boolean(ctx, css::Evaluate(css::ParseMediaQueryList(css::ParseComponentValues(ToText(ctx, 0))), environment));
  return 1;
}

duk_ret_t ComputedValue(duk_context* ctx) {
  PushText(ctx, Context(ctx).Host().ComputedValue(RequireElement(ctx, 0), ToText(ctx, 1)));
  return 1;
}

// [name, value, name, value, ...]: headers and form entries as the prelude keeps them.
using TPairs = std::vector<std::pair<std::wstring, std::wstring>>;

TPairs ToPairs(duk_context* ctx, duk_idx_t index) {
  TPairs pairs;
  const duk_size_t count = duk_get_length(ctx, index);
  for (duk_size_t i = 0; i + 1 < count; i += 2) {
    duk_get_prop_index(ctx, index, static_cast<duk_uarridx_t>(i));
    duk_get_prop_index(ctx, index, static_cast<duk_uarridx_t>(i + 1));
    pairs.emplace_back(ToText(ctx, -2), ToText(ctx, -1));
    duk_pop_2(ctx);
  }
  return pairs;
}

void PushPairs(duk_context* ctx, const TPairs& pairs) {
  duk_push_array(ctx);
  duk_uarridx_t index = 0;
  for (const auto& [name, value] : pairs) {
    PushText(ctx, name);
    duk_put_prop_index(ctx, -2, index++);
    PushText(ctx, value);
    duk_put_prop_index(ctx, -2, index++);
  }
}

// The answer to a request, handed to the prelude's fetchDone(id, status, url, statusText,
// headers, body as an ArrayBuffer).
void Answer(TScriptContext& context, int id, const THttpResponse& response) {
  context.Protected([&](duk_context* ctx) {
    duk_push_int(ctx, id);
    duk_push_int(ctx, response.Status);
    PushText(ctx, response.Url);
    PushText(ctx, response.StatusText);
    PushPairs(ctx, response.Headers);
    PushBytes(ctx, response.Body);
    TScriptContext::CallPrelude(ctx, "fetchDone", 6);
  });
}

// fetch(id, method, url, [name, value, ...], body, synchronous, sameOriginRedirects): a body
// of bytes (an ArrayBuffer or a view of one) goes as it is, a string as UTF-8.
duk_ret_t Fetch(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  int id = duk_to_int(ctx, 0);
  std::optional<std::string> bytes = ToBytes(ctx, 4);
  if (!bytes) bytes = duk_is_null_or_undefined(ctx, 4) ? "" : WideToUtf8(ToText(ctx, 4));
  THttpRequest request{ToText(ctx, 1), ToText(ctx, 2), ToPairs(ctx, 3), std::move(*bytes)};
  bool synchronous = duk_to_boolean(ctx, 5);
  request.SameOriginRedirects = duk_to_boolean(ctx, 6);
  // A synchronous request gets what is left of the run, less a moment for the script to handle
  // its failure: the run's time limit holds however slow the server is.
  constexpr uint64_t FailureMargin = 50;
  const uint64_t now = GetTickCount64();
  request.Deadline = context.Deadline() > now + FailureMargin ? context.Deadline() - FailureMargin : now;
  context.Host().Fetch(request, synchronous, [alive = context.Alive(), &context, id](THttpResponse response) {
    if (!alive.expired()) Answer(context, id, response);
  });
  return 0;
}

// decode(bytes, charset label or null, sniff): the Encoding standard's decode (a byte order
// mark first, then the label, else UTF-8), where sniff 'html' lets a page's <meta> and 'xml'
// an XML declaration name the encoding when no label does.
duk_ret_t DecodeBytes(duk_context* ctx) {
  const std::string bytes = ToBytes(ctx, 0).value_or("");
  page::TCharset charset = duk_is_string(ctx, 1) ? page::CharsetFromLabel(ToText(ctx, 1)) : page::TCharset::Unknown;
  const std::string sniff = duk_safe_to_string(ctx, 2);
  if (charset == page::TCharset::Unknown && sniff == "html") charset = page::DeclaredCharset(bytes);
  if (charset == page::TCharset::Unknown && sniff == "xml") charset = page::XmlDeclaredCharset(bytes);
  PushText(ctx, page::DecodeText(bytes, charset));
  return 1;
}

// parseDocument(text): an inert document the context keeps, parsed as the page's own are with
// its scripts not run.
duk_ret_t ParseDocument(duk_context* ctx) {
  PushNode(ctx, &Context(ctx).AddDocument(dom::ParseDocument(ToText(ctx, 0))));
  return 1;
}

// formEntries(form): the form's data set as its submission would send it, [name, value, ...].
duk_ret_t FormEntries(duk_context* ctx) {
  dom::TElement& form = RequireElement(ctx, 0);
  if (!form.IsHtml(L"form")) (void)duk_type_error(ctx, "not a form");
  PushPairs(ctx, forms::FormDataSet(Context(ctx).Host().Forms(), form, nullptr));
  return 1;
}

// multipart([name, value, ...]): [the body as multipart/form-data, its Content-Type].
duk_ret_t Multipart(duk_context* ctx) {
  const TPairs entries = ToPairs(ctx, 0);
  const std::string boundary = forms::Boundary(entries);
  duk_push_array(ctx);
  PushBytes(ctx, forms::MultipartEncoded(entries, boundary));
  duk_put_prop_index(ctx, -2, 0);
  PushText(ctx, L"multipart/form-data; boundary=" + Utf8ToWide(boundary));
  duk_put_prop_index(ctx, -2, 1);
  return 1;
}

// Other windows, by the host's ids.
duk_ret_t OwnWindow(duk_context* ctx) {
  duk_push_uint(ctx, Context(ctx).Host().OwnWindow());
  return 1;
}

duk_ret_t ParentWindow(duk_context* ctx) {
  duk_push_uint(ctx, Context(ctx).Host().ParentWindow(duk_to_uint32(ctx, 0)));
  return 1;
}

// [id, name, id, name, ...]
duk_ret_t ChildWindows(duk_context* ctx) {
  auto children = Context(ctx).Host().ChildWindows(duk_to_uint32(ctx, 0));
  duk_push_array(ctx);
  duk_uarridx_t index = 0;
  for (const auto& [id, name] : children) {
    duk_push_uint(ctx, id);
    duk_put_prop_index(ctx, -2, index++);
    PushText(ctx, name);
    duk_put_prop_index(ctx, -2, index++);
  }
  return 1;
}

duk_ret_t NavigateWindow(duk_context* ctx) {
  Context(ctx).Host().NavigateWindow(duk_to_uint32(ctx, 0), ToText(ctx, 1), duk_to_boolean(ctx, 2));
  return 0;
}

duk_ret_t PostMessageTo(duk_context* ctx) {
  Context(ctx).Host().PostMessage(duk_to_uint32(ctx, 0), ToText(ctx, 1), ToText(ctx, 2));
  return 0;
}

// The document's origin as storage is kept by: scheme, host and port for the schemes that have
// one; an opaque origin (file:, about:, data:) keeps to its own address.
std::wstring StorageOrigin(const std::wstring& url) {
  const std::wstring origin = TScriptContext::Origin(url);
  return origin.empty() ? url.substr(0, url.find(L'#')) : origin;
}

// Storage areas: "local", "session" and "cookie", each of the document's own origin only.
std::wstring RequireArea(duk_context* ctx) {
  std::wstring area = ToText(ctx, 0);
  if (area != L"local" && area != L"session" && area != L"cookie") (void)duk_type_error(ctx, "no such storage");
  return area;
}

duk_ret_t StorageItems(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  const auto& items = context.Storage().Items(StorageOrigin(context.Settings().Url), RequireArea(ctx));
  duk_push_array(ctx);
  duk_uarridx_t index = 0;
  for (const auto& [name, value] : items) {
    PushText(ctx, name);
    duk_put_prop_index(ctx, -2, index++);
    PushText(ctx, value);
    duk_put_prop_index(ctx, -2, index++);
  }
  return 1;
}

duk_ret_t StorageSet(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  std::wstring area = RequireArea(ctx);
  duk_push_boolean(ctx, context.Storage().Set(StorageOrigin(context.Settings().Url), area, ToText(ctx, 1), ToText(ctx, 2)));
  return 1;
}

duk_ret_t StorageRemove(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  std::wstring area = RequireArea(ctx);
  context.Storage().Remove(StorageOrigin(context.Settings().Url), area, ToText(ctx, 1));
  return 0;
}

duk_ret_t StorageClear(duk_context* ctx) {
  TScriptContext& context = Context(ctx);
  context.Storage().Clear(StorageOrigin(context.Settings().Url), RequireArea(ctx));
  return 0;
}

struct TNative {
  const char* Name;
  duk_c_function Function;
  duk_idx_t Arguments;
};

constexpr TNative kNatives[] = {
    {"nodeType", NodeType, 1},
    {"localName", LocalName, 1},
    {"isHtml", IsHtml, 1},
    {"parent", Walk<&dom::TNode::Parent>, 1},
    {"firstChild", Walk<&dom::TNode::FirstChild>, 1},
    {"lastChild", Walk<&dom::TNode::LastChild>, 1},
    {"previousSibling", Walk<&dom::TNode::PreviousSibling>, 1},
    {"nextSibling", Walk<&dom::TNode::NextSibling>, 1},
    {"append", Append, 2},
    {"insertBefore", InsertBefore, 3},
    {"removeChild", RemoveChild, 2},
    {"moveChildren", MoveChildren, 2},
    {"textContent", TextContent, 1},
    {"data", Data, 1},
    {"setData", SetData, 2},
    {"contains", Contains, 2},
    {"precedes", Precedes, 2},
    {"serialize", Serialize, 2},
    {"parseFragment", ParseFragment, 2},
    {"templateContent", TemplateContent, 1},
    {"isClassicScript", IsClassicScript, 1},
    {"isNode", IsNode, 1},
    {"wrapper", Wrapper, 1},
    {"state", State, 1},
    {"getAttribute", GetAttribute, 2},
    {"setAttribute", SetAttribute, 3},
    {"removeAttribute", RemoveAttribute, 2},
    {"attributes", Attributes, 1},
    {"setState", SetState, 3},
    {"document", DocumentNode, 0},
    {"ownerDocument", OwnerDocument, 1},
    {"createElement", CreateElement, 3},
    {"createText", CreateText, 2},
    {"createComment", CreateComment, 2},
    {"createFragment", CreateFragment, 1},
    {"createDocument", CreateDocument, 0},
    {"query", Query, 3},
    {"matches", MatchesSelector, 2},
    {"write", Write, 1},
    {"resolve", Resolve, 2},
    {"setting", Setting, 1},
    {"readyState", ReadyState, 0},
    {"log", Log, 1},
    {"nodeCount", NodeCount, 0},
    {"evaluate", Evaluate, 3},
    {"currentScript", CurrentScript, 0},
    {"addTimer", AddTimer, 2},
    {"clearTimer", ClearTimer, 1},
    {"wantFrames", WantFrames, 1},
    {"now", Now, 0},
    {"navigate", Navigate, 2},
    {"reload", Reload, 0},
    {"goHistory", GoHistory, 1},
    {"historyLength", HistoryLength, 0},
    {"controlValue", ControlValue, 1},
    {"setControlValue", SetControlValue, 2},
    {"controlChecked", ControlChecked, 1},
    {"setControlChecked", SetControlChecked, 2},
    {"selectedIndex", SelectedIndex, 1},
    {"setSelectedIndex", SetSelectedIndex, 2},
    {"optionSelected", OptionSelected, 1},
    {"setOptionSelected", SetOptionSelected, 2},
    {"focused", Focused, 0},
    {"setFocus", SetFocus, 1},
    {"resetForm", ResetForm, 1},
    {"submitForm", SubmitForm, 1},
    {"followLink", FollowLink, 1},
    {"openWindow", OpenWindow, 2},
    {"alert", Alert, 1},
    {"confirm", Confirm, 1},
    {"prompt", Prompt, 2},
    {"borderBox", BorderBox, 1},
    {"loadImage", LoadImage, 1},
    {"viewport", Viewport, 0},
    {"elementAt", ElementAt, 2},
    {"scrollTo", ScrollTo, 2},
    {"computedValue", ComputedValue, 2},
    {"mediaMatches", MediaMatches, 1},
    {"fetch", Fetch, 7},
    {"decode", DecodeBytes, 3},
    {"parseDocument", ParseDocument, 1},
    {"formEntries", FormEntries, 1},
    {"multipart", Multipart, 1},
    {"storageItems", StorageItems, 1},
    {"storageSet", StorageSet, 3},
    {"storageRemove", StorageRemove, 2},
    {"storageClear", StorageClear, 1},
    {"ownWindow", OwnWindow, 0},
    {"parentWindow", ParentWindow, 1},
    {"childWindows", ChildWindows, 1},
    {"navigateWindow", NavigateWindow, 3},
    {"postMessageTo", PostMessageTo, 3},
};

// setPrototypes(prototypes, proxies): the prelude's prototypes by tag and interface name, and
// the proxy handlers of those with named or indexed properties.
duk_ret_t SetPrototypes(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_dup(ctx, 0);
  duk_put_prop_string(ctx, -2, "prototypes");
  duk_dup(ctx, 1);
  duk_put_prop_string(ctx, -2, "proxies");
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, "nodes");
  return 0;
}

}  // namespace

void PushNode(duk_context* ctx, dom::TNode* node) {
  if (!node) {
    duk_push_null(ctx);
    return;
  }
  // A node's one wrapper is of its document's realm, whichever realm asks for it.
  const TScriptContext* realm = TScriptContext::OwnerOf(ctx, node->Document());
  if (!realm) {
    duk_push_null(ctx);
    return;
  }
  char key[32];
  std::snprintf(key, sizeof key, "%p", static_cast<void*>(node));
  realm->PushStash(ctx);
  duk_get_prop_string(ctx, -1, "nodes");
  if (duk_get_prop_string(ctx, -1, key)) {
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
    return;
  }
  duk_pop(ctx);
  duk_push_object(ctx);
  PushPrototype(ctx, *realm, *node);
  duk_swap_top(ctx, -2);
  duk_set_prototype(ctx, -3);
  // Hidden keys pass through a proxy to its target, so the node is found either way.
  duk_push_pointer(ctx, node);
  duk_put_prop_string(ctx, -3, DUK_HIDDEN_SYMBOL("node"));
  duk_push_uint(ctx, realm->Realm());
  duk_put_prop_string(ctx, -3, DUK_HIDDEN_SYMBOL("realm"));
  if (duk_is_object(ctx, -1)) duk_push_proxy(ctx, 0);
  else duk_pop(ctx);
  duk_dup_top(ctx);
  duk_put_prop_string(ctx, -3, key);
  duk_remove(ctx, -2);
  duk_remove(ctx, -2);
}

dom::TNode* ToNode(duk_context* ctx, duk_idx_t index) {
  index = duk_normalize_index(ctx, index);
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("node"));
  auto* node = static_cast<dom::TNode*>(duk_get_pointer(ctx, -1));
  duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("realm"));
  // The wrapper of a node whose document has gone stands for nothing.
  if (node && !TScriptContext::Reached(ctx, duk_get_uint(ctx, -1))) node = nullptr;
  duk_pop_2(ctx);
  return node;
}

void PushNatives(duk_context* ctx) {
  duk_push_object(ctx);
  for (const TNative& native : kNatives) {
    duk_push_c_function(ctx, native.Function, native.Arguments);
    duk_put_prop_string(ctx, -2, native.Name);
  }
  duk_push_c_function(ctx, SetPrototypes, 2);
  duk_put_prop_string(ctx, -2, "setPrototypes");
}

}  // namespace script
