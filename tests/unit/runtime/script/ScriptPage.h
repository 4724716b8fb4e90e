// A page for script tests: a document parsed with its inline scripts run in a script context,
// and a host that records what the scripts asked of it, answers with fixed geometry, and tells
// the scripts of changes to the form state as the page does.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/dom/Parser.h"
#include "runtime/forms/FormState.h"
#include "runtime/script/Context.h"

namespace script_test {

class TRecordingHost : public script::TScriptHost, public forms::TFormEvents {
public:
  std::vector<std::wstring> Calls;  // "navigate <url>", "replace <url>", "submit <form id>", ...
  std::vector<std::wstring> Output;  // the debug output, one line each
  uint64_t Clock = 1000;
  script::TViewportState View{800, 600, 0, 40, 800, 2000};
  std::wstring PromptAnswer = L"answer";
  // Answers to XMLHttpRequest by address; a missing one fails (status 0).
  std::vector<std::pair<std::wstring, script::THttpResponse>> Responses;
  std::vector<std::function<void()>> PendingFetches;
  // The frame tree around the document: none unless a test makes one.
  struct TFrame {
    script::TWindowId Id, Parent;
    std::wstring Name;
  };
  std::vector<TFrame> Frames;
  script::TWindowId Own = 0;

  void Navigate(const std::wstring& url, bool replace) override;
  void Reload() override { Calls.push_back(L"reload"); }
  void GoHistory(int delta) override { Calls.push_back(L"history " + std::to_wstring(delta)); }
  int HistoryLength() override { return HistoryEntries; }
  int HistoryEntries = 1;
  // The document's form controls, as the reader's input would find them.
  forms::TFormState& Forms() override;
  void ControlsChanged() override { ++ControlChanges; }
  int ControlChanges = 0;
  dom::TDocument* Page = nullptr;  // the document whose controls Forms holds
  std::unique_ptr<forms::TFormState> Controls;
  void SubmitForm(dom::TElement& form) override;
  void FollowLink(dom::TElement& link) override;
  bool OpenWindow(const std::wstring& url, const std::wstring& target) override;
  script::TWindowId OwnWindow() override { return Own; }
  script::TWindowId ParentWindow(script::TWindowId window) override;
  std::vector<std::pair<script::TWindowId, std::wstring>> ChildWindows(script::TWindowId window) override;
  void NavigateWindow(script::TWindowId window, const std::wstring& url, bool replace) override;
  void TouchedByAnotherDocument() override { Calls.push_back(L"touched"); }
  void PostMessage(script::TWindowId window, const std::wstring& message, const std::wstring& origin) override;
  void Alert(const std::wstring& message) override { Calls.push_back(L"alert " + message); }
  bool Confirm(const std::wstring& message) override;
  std::optional<std::wstring> Prompt(const std::wstring& message, const std::wstring& value) override;
  script::TRect BorderBox(dom::TElement& element) override;
  script::TViewportState Viewport() override { return View; }
  // The body's last element child at any point, as a stand-in for the hit test.
  dom::TElement* ElementAt(double x, double y) override;
  void ScrollTo(double x, double y) override;
  std::wstring ComputedValue(dom::TElement& element, const std::wstring& property) override;
  void LoadImage(dom::TElement& image) override { Calls.push_back(L"image " + *image.Attribute(L"src")); }
  void Fetch(const script::THttpRequest& request, bool synchronous,
             std::function<void(script::THttpResponse)> done) override;
  uint64_t Now() override { return Clock; }
  void DebugOutput(const std::wstring& line) override { Output.push_back(line); }

  // The form state's events, to the scripts as DOM events.
  bool Click(dom::TElement& control) override { return Scripts->DispatchEvent(&control, L"click", true, true); }
  void Input(dom::TElement& control) override { Scripts->DispatchEvent(&control, L"input", true, false); }
  void Change(dom::TElement& control) override { Scripts->DispatchEvent(&control, L"change", true, false); }
  bool Submit(dom::TElement& form, dom::TElement*) override { return Scripts->DispatchEvent(&form, L"submit", true, true); }
  bool Reset(dom::TElement& form) override { return Scripts->DispatchEvent(&form, L"reset", true, true); }
  void FocusMoved(dom::TElement* left, dom::TElement* taken) override { Scripts->FocusMoved(left, taken); }
  script::TScriptContext* Scripts = nullptr;

  // Whether some line of the debug output holds text.
  bool Said(const std::wstring& text) const;
};

class TScriptPage {
public:
  // storage: one that other pages share; the page's own when null.
  explicit TScriptPage(const std::wstring& html, script::TScriptSettings settings = Settings(),
                       script::TWebStorage* storage = nullptr);
  static script::TScriptSettings Settings();

  // Runs a script; its result, as String() gives it, or "error" when it failed.
  std::wstring Eval(const std::wstring& expression);
  bool Run(const std::wstring& source) { return Context->Run(source, L"test"); }
  // The markup of the body.
  std::wstring Body();
  dom::TElement* ById(const std::wstring& id);

  TRecordingHost Host;
  script::TWebStorage Storage;
  std::unique_ptr<dom::TDocument> Document;
  std::unique_ptr<script::TScriptContext> Context;
};

}  // namespace script_test
