/*
 * Builds a script test's page without a browser and stands in for what would surround it. The
 * TScriptPage constructor parses the markup, runs inline scripts as the parser reaches them, then
 * reports the document parsed and loaded. Most requests from scripts end as a line in Calls, while
 * questions get fixed answers or data the test put into the host. Asynchronous fetches wait in
 * PendingFetches until the test calls them. Eval gets its result back through the host's debug
 * output, so it clears the lines collected before.
 */
#include "ScriptPage.h"

#include "runtime/dom/Markup.h"

namespace script_test {
namespace {

// A form with id "f" is logged as "f"; an element without an id goes by its local name.
std::wstring IdOf(dom::TElement& element) {
  const std::wstring* id = element.Attribute(L"id");
  return id ? *id : element.LocalName();
}

// Runs each inline classic script as the parser meets it, as the page will.
class TInlineScripts : public dom::TParserClient {
public:
  explicit TInlineScripts(script::TScriptContext& context) : FContext(context) {}
  // The result of Run is dropped, so an inline script that fails doesn't stop the parse.
  bool ScriptEnded(dom::TParser& parser, dom::TElement& script) override {
    if (script::TScriptContext::IsClassicScript(script)) FContext.Run(script.TextContent(), L"inline", &parser, &script);
    return false;
  }

private:
  script::TScriptContext& FContext;
};

}  // namespace

void TRecordingHost::Navigate(const std::wstring& url, bool replace) {
  Calls.push_back((replace ? L"replace " : L"navigate ") + url);
}

// Created on first use and bound to the document Page points to at that moment, so Page must be
// set before the first call.
forms::TFormState& TRecordingHost::Forms() {
  if (!Controls) {
    Controls = std::make_unique<forms::TFormState>(*Page);
    // The form state reports back to this host, whose Click, Input, Change and other overrides
    // pass the events on to the scripts.
    Controls->SetEvents(this);
  }
  return *Controls;
}

void TRecordingHost::SubmitForm(dom::TElement& form) { Calls.push_back(L"submit " + IdOf(form)); }

void TRecordingHost::FollowLink(dom::TElement& link) { Calls.push_back(L"follow " + IdOf(link)); }

bool TRecordingHost::OpenWindow(const std::wstring& url, const std::wstring& target) {
  Calls.push_back(L"open " + url + L" " + target);
  return false;
}

script::TWindowId TRecordingHost::ParentWindow(script::TWindowId window) {
  for (const auto& frame : Frames)
    if (frame.Id == window) return frame.Parent;
  return 0;
}

std::vector<std::pair<script::TWindowId, std::wstring>> TRecordingHost::ChildWindows(script::TWindowId window) {
  std::vector<std::pair<script::TWindowId, std::wstring>> children;
  for (const auto& frame : Frames)
    if (frame.Parent == window) children.emplace_back(frame.Id, frame.Name);
  return children;
}

void TRecordingHost::NavigateWindow(script::TWindowId window, const std::wstring& url, bool replace) {
  Calls.push_back((replace ? L"replace " : L"navigate ") + std::to_wstring(window) + L" " + url);
}

void TRecordingHost::PostMessage(script::TWindowId window, const std::wstring& message, const std::wstring& origin) {
  Calls.push_back(L"post " + std::to_wstring(window) + L" " + message + L" " + origin);
}

bool TRecordingHost::Confirm(const std::wstring& message) {
  Calls.push_back(L"confirm " + message);
  return true;
}

std::optional<std::wstring> TRecordingHost::Prompt(const std::wstring& message, const std::wstring& value) {
  Calls.push_back(L"prompt " + message + L" " + value);
  // The suggested value is only logged; a test that wants another reply sets PromptAnswer first.
  return PromptAnswer;
}

// Every element 100 by 20 at (10, 30), so geometry reaches the script unchanged; none for
// one that is not displayed.
script::TRect TRecordingHost::BorderBox(dom::TElement& element) {
  // Walks up through the ancestors, since an element inside a hidden one has no box either.
  for (dom::TElement* shown = &element; shown; shown = shown->ParentElement())
    if (ComputedValue(*shown, L"display") == L"none") return {};
  return {10, 30, 100, 20};
}

dom::TElement* TRecordingHost::ElementAt(double x, double y) {
  Calls.push_back(L"hit " + std::to_wstring(static_cast<int>(x)) + L" " + std::to_wstring(static_cast<int>(y)));
  dom::TElement* body = Page->Body();
  dom::TNode* last = body ? body->LastChild() : nullptr;
  while (last && !last->IsElement()) last = last->PreviousSibling();
  // The loop stops at an element or at null, so the cast holds; a page with no body or no element
  // in it gives null.
  return static_cast<dom::TElement*>(last);
}

void TRecordingHost::ScrollTo(double x, double y) {
  Calls.push_back(L"scroll " + std::to_wstring(static_cast<int>(x)) + L" " + std::to_wstring(static_cast<int>(y)));
}

// Styles as the style attribute says, else "block" for display, as a stand-in for the cascade.
std::wstring TRecordingHost::ComputedValue(dom::TElement& element, const std::wstring& property) {
  if (const std::wstring* style = element.Attribute(L"style")) {
    // For "opacity: 1" the name and colon take 8 characters, the space is skipped, and with no
    // semicolon the value runs to the end: "1".
    size_t at = style->find(property + L":");
    if (at != std::wstring::npos) {
      size_t start = style->find_first_not_of(L' ', at + property.size() + 1);
      size_t end = style->find(L';', start);
      return style->substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    }
  }
  if (property == L"display") return L"block";
  // Width and height agree with the 100 by 20 box that BorderBox reports.
  if (property == L"width") return L"100px";
  if (property == L"height") return L"20px";
  if (property == L"position") return L"static";
  return L"";
}

void TRecordingHost::Fetch(const script::THttpRequest& request, bool synchronous,
                           std::function<void(script::THttpResponse)> done) {
  Calls.push_back(L"fetch " + request.Method + L" " + request.Url);
  script::THttpResponse response;
  // There is no early exit, so the last entry for an address wins; with no entry the default
  // response stands.
  for (const auto& [url, answer] : Responses)
    if (url == request.Url) response = answer;
  // A synchronous request is answered before Fetch returns. Otherwise the closure keeps its own
  // copies, so later changes to Responses don't reach it.
  if (synchronous) done(response);
  else PendingFetches.push_back([done, response] { done(response); });
}

bool TRecordingHost::Said(const std::wstring& text) const {
  for (const auto& line : Output)
    if (line.find(text) != std::wstring::npos) return true;
  return false;
}

script::TScriptSettings TScriptPage::Settings() {
  script::TScriptSettings settings;
  // The query and fragment are there so that tests can see which parts of the address a navigation
  // keeps.
  settings.Url = L"http://127.0.0.1:8080/help/topic.htm?x=1#top";
  settings.UserAgent = L"Mozilla/5.0 (Windows NT 10.0) TamsaHelpViewer";
  settings.TimeLimit = 500;
  settings.HeapLimit = size_t(16) << 20;
  return settings;
}

TScriptPage::TScriptPage(const std::wstring& html, script::TScriptSettings settings, script::TWebStorage* storage)
    : Document(std::make_unique<dom::TDocument>()),
      Context(std::make_unique<script::TScriptContext>(*Document, Host, storage ? *storage : Storage, std::move(settings))) {
  // Both pointers must be set before Feed, because inline scripts may already call the host during
  // the parse: Forms needs Page and the form events need Scripts.
  Host.Page = Document.get();
  Host.Scripts = Context.get();
  TInlineScripts scripts(*Context);
  dom::TParser parser(*Document, &scripts);
  parser.Feed(html);
  parser.Finish();
  Context->DocumentParsed();
  Context->DocumentLoaded();
}

std::wstring TScriptPage::Eval(const std::wstring& expression) {
  std::wstring quoted;
  for (wchar_t c : expression) {
    // The expression travels inside a single-quoted literal, so $('li') is sent as $(\'li\'); a
    // raw line break would end the literal and is sent as \n.
    if (c == L'\\' || c == L'\'') quoted += L'\\';
    quoted += c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, c);
  }
  // Clears earlier lines so that none is taken for this result. A test that checks Said must
  // therefore do so before calling Eval.
  Host.Output.clear();
  if (!Context->Run(L"console.log(String(eval('" + quoted + L"')))", L"eval")) return L"error";
  const std::wstring prefix = L"console.log: ";
  // The first console line wins, so an expression that logs something itself returns that line
  // instead of its value.
  for (const auto& line : Host.Output)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return L"no output";
}

std::wstring TScriptPage::Body() { return dom::SerializeChildren(*Document->Body()); }

dom::TElement* TScriptPage::ById(const std::wstring& id) {
  // Walks the tree from the document, so the first of several equal ids is found. The result is
  // null when none matches, and callers must not dereference it then.
  for (dom::TNode* node = Document.get(); node; node = node->NextInTree(Document.get()))
    if (auto* element = dom::As<dom::TElement>(node); element && element->Id() == id) return element;
  return nullptr;
}

}  // namespace script_test
