// What the scripts of a frame's document get of the frame around them: every navigation goes
// through the frame's Navigate (before-browse) or the browser's pop-up path (before-popup),
// other windows are found in the browser's frame tree, geometry comes from the page's layout.
// It also tells the scripts of the reader's work in the page's forms, as DOM events, and asks
// the reader through the browser's modal boxes. UI thread only.
#pragma once
#include <windows.h>  // first, so that PostMessage reads the same here and in the frame

#include "runtime/ScriptDialog.h"
#include "runtime/forms/FormEvents.h"
#include "runtime/script/Context.h"

class TWebFrame;

class TFrameScripts : public script::TScriptHost, public forms::TFormEvents {
public:
  explicit TFrameScripts(TWebFrame& frame) : FFrame(frame) {}
  // What a document of the frame at url makes its script context with, when it needs one: in
  // the window's heap. The first context of a window gives every document it shows one too, so
  // that scripts reach across frames as they would were all scripted.
  script::TScriptSettings Settings(const std::wstring& url);
  // Whether a document of the window has a script context: a new one then gets one as well.
  bool WindowScripted() const;
  // The runtime's one store of cookies and storage, in memory.
  static script::TWebStorage& Storage();

  void Navigate(const std::wstring& url, bool replace) override;
  void Reload() override;
  void GoHistory(int delta) override;
  int HistoryLength() override;
  forms::TFormState& Forms() override;
  void ControlsChanged() override;
  void SubmitForm(dom::TElement& form) override;
  void FollowLink(dom::TElement& link) override;
  bool OpenWindow(const std::wstring& url, const std::wstring& target) override;
  script::TWindowId OwnWindow() override;
  script::TWindowId ParentWindow(script::TWindowId window) override;
  std::vector<std::pair<script::TWindowId, std::wstring>> ChildWindows(script::TWindowId window) override;
  void NavigateWindow(script::TWindowId window, const std::wstring& url, bool replace) override;
  void TouchedByAnotherDocument() override;
  void PostMessage(script::TWindowId window, const std::wstring& message, const std::wstring& origin) override;
  void Alert(const std::wstring& message) override;
  bool Confirm(const std::wstring& message) override;
  std::optional<std::wstring> Prompt(const std::wstring& message, const std::wstring& value) override;
  script::TRect BorderBox(dom::TElement& element) override;
  dom::TElement* ElementAt(double x, double y) override;
  script::TViewportState Viewport() override;
  void ScrollTo(double x, double y) override;
  std::wstring ComputedValue(dom::TElement& element, const std::wstring& property) override;
  void LoadImage(dom::TElement& image) override;
  void Fetch(const script::THttpRequest& request, bool synchronous,
             std::function<void(script::THttpResponse)> done) override;
  uint64_t Now() override;
  void DebugOutput(const std::wstring& line) override;

  // The reader's mouse button went down or up over target (mousedown, mouseup, dblclick), at a point of
  // the frame's window; false when a listener cancelled it.
  bool Mouse(dom::TElement& target, const wchar_t* type, POINT point);
  // The mouse went from one element to another (either null: none) or moved over it, at a
  // point of the frame's window: mouseout, mouseleave, mouseover, mouseenter and mousemove.
  void PointerMoved(dom::TElement* from, dom::TElement* to, POINT point);
  // The reader's key went down (keydown), typed a character (keypress) or came up (keyup);
  // false when a listener cancelled it.
  bool Key(const wchar_t* type, const script::TScriptContext::TKeyEvent& key);

  bool Click(dom::TElement& control) override;
  void Input(dom::TElement& control) override;
  void Change(dom::TElement& control) override;
  bool Submit(dom::TElement& form, dom::TElement* submitter) override;
  bool Reset(dom::TElement& form) override;
  void FocusMoved(dom::TElement* left, dom::TElement* taken) override;

private:
  // A form event to the document's scripts (none without them); false when a handler cancelled it.
  bool FormEvent(dom::TElement& target, const wchar_t* type, bool cancelable);
  void LayOutAfterInput();
  double Zoom() const;  // the page's: device pixels per CSS pixel
  TWebFrame* Window(script::TWindowId window);
  // The documents of frame and the frames in it that have no script context get one.
  void MakeScripts(TWebFrame& frame);
  // A box for the document on show, unless the reader stopped its boxes.
  TDialogAnswer AskReader(TDialogKind kind, const std::wstring& message, const std::wstring& value);
  // Whom the reader hears: the document's site, never a text of the page's own.
  std::wstring DialogCaption() const;

  // The boxes of the document on show, by its commit: when its last one closed, and whether
  // the reader asked for no more.
  struct TDialogHistory {
    unsigned Document = 0;
    std::optional<uint64_t> LastClosed;
    bool Refused = false;
  };

  TWebFrame& FFrame;
  std::weak_ptr<script::TScriptHeap> FWindowHeap;  // the main frame's: its window's heap
  TDialogHistory FDialogs;
};
