// One document's script context: a Duktape heap of its own with a capped allocator and a
// watchdog that interrupts a script running past its time, the document's bindings, its timers
// and its events. A failing script (syntax error, uncaught exception, interrupted, out of heap)
// is reported to the debug output and the document goes on. Everything runs on the thread of
// the document; the page calls in when a script is to run, a timer is due or an event came.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dom/Parser.h"
#include "runtime/script/ScriptHost.h"
#include "runtime/script/Timers.h"
#include "runtime/script/WebStorage.h"

struct duk_hthread;

namespace script {

struct TScriptSettings {
  std::wstring Url;  // the document's address
  std::wstring Referrer;
  std::wstring UserAgent;  // the runtime's
  std::wstring Language = L"en-US";
  std::wstring WindowName;
  size_t HeapLimit = size_t(64) << 20;  // bytes
  unsigned TimeLimit = 5000;            // milliseconds one run of script may take
};

enum class TReadyState { Loading, Interactive, Complete };

class TScriptContext {
public:
  // storage: the runtime's one store, shared by the documents of an origin.
  TScriptContext(dom::TDocument& document, TScriptHost& host, TWebStorage& storage, TScriptSettings settings);
  ~TScriptContext();
  TScriptContext(const TScriptContext&) = delete;
  TScriptContext& operator=(const TScriptContext&) = delete;

  // Runs a classic script; false when it failed. While parser is given, document.write
  // writes into it; script is its element (document.currentScript), if it has one.
  bool Run(std::wstring_view source, const std::wstring& name, dom::TParser* parser = nullptr,
           dom::TElement* script = nullptr);
  // Whether a script element is a classic script this engine runs (not a module, not data).
  static bool IsClassicScript(const dom::TElement& script);

  // The document's life: parsed (DOMContentLoaded) and loaded (load on the window).
  void DocumentParsed();
  void DocumentLoaded();
  TReadyState ReadyState() const { return FReadyState; }

  // The reader's click on an element: the click event and, unless a listener cancelled it, its
  // default action (a link followed through the host, a javascript: link run, a form submitted).
  void Click(dom::TElement& element);
  // The reader moved the focus to element (null: to nothing): blur and focus events, and
  // document.activeElement.
  void Focus(dom::TElement* element);
  // A plain event from the page (resize and scroll on the window when target is null, focus,
  // change, input, ...); false when a listener cancelled it.
  bool DispatchEvent(dom::TNode* target, const std::wstring& type, bool bubbles, bool cancelable);
  // The page scrolled to a fragment of this same document (after location.hash was set, or a
  // link to it): the new address, and hashchange on the window.
  void FragmentNavigated(const std::wstring& url);
  // A message another window posted here (JSON text, the sender's origin): a message event.
  void ReceiveMessage(std::wstring_view message, const std::wstring& origin);
  // A javascript: address (from a link, a frame or location) run in this document.
  void RunJavaScriptUrl(std::wstring_view url);

  // The timers due by the host's clock, in one bounded slice; when the next is due.
  void RunTimers();
  std::optional<uint64_t> NextTimer() const { return FTimers.NextDue(); }
  // requestAnimationFrame's callbacks, before the page paints.
  void RunAnimationFrames();
  bool WantsAnimationFrame() const { return FWantsFrames; }

  size_t HeapUsed() const { return FHeapUsed; }
  // When the run of script under way is cut off (GetTickCount64's clock).
  uint64_t Deadline() const { return FDeadline; }
  // From any thread: the script that runs now stops at once, and every later one does too (the
  // document is going away, or the viewer is closing).
  void Stop() { FStopped = true; }

  // For the bindings.
  dom::TDocument& Document() { return FDocument; }
  TScriptHost& Host() { return FHost; }
  TWebStorage& Storage() { return FStorage; }
  const TScriptSettings& Settings() const { return FSettings; }
  dom::TParser* Parser() { return FParser; }
  dom::TElement* CurrentScript() { return FCurrentScript; }
  TTimerQueue& Timers() { return FTimers; }
  // Keeps a document that scripts made (createHTMLDocument) for the context's life.
  dom::TDocument& AddDocument(std::unique_ptr<dom::TDocument> document);
  void Report(const std::wstring& line) { FHost.DebugOutput(line); }
  // Expires with the context, for answers that may come after it is gone.
  std::weak_ptr<int> Alive() const { return FAlive; }
  // Runs body as one protected run of script: whatever it pushes or calls may fail (out of
  // heap, out of time, a throw), which is reported; false then.
  bool Protected(const std::function<void(duk_hthread*)>& body);
  // Inside a protected run: calls the prelude's entry point function with the count values
  // on top of the stack, leaving its result in their place.
  static void CallPrelude(duk_hthread* ctx, const char* function, int count);
  void SetWantsAnimationFrame(bool wants) { FWantsFrames = wants; }

  // The allocator's and the watchdog's hooks.
  void* Allocate(size_t size);
  void* Reallocate(void* block, size_t size);
  void Free(void* block);
  bool TimedOut();

private:
  struct THeapDeleter {
    void operator()(duk_hthread* heap) const;
  };
  // Brackets each entry into the engine: the outermost one starts the watchdog.
  class TRunScope;

  void InstallPrelude();
  // late: the run was stopped for running past its time.
  void ReportError(const std::wstring& what, bool late);

  dom::TDocument& FDocument;
  TScriptHost& FHost;
  TWebStorage& FStorage;
  TScriptSettings FSettings;
  TTimerQueue FTimers;
  dom::TParser* FParser = nullptr;
  dom::TElement* FCurrentScript = nullptr;
  TReadyState FReadyState = TReadyState::Loading;
  size_t FHeapUsed = 0;
  uint64_t FDeadline = 0;
  int FDepth = 0;
  bool FWantsFrames = false;
  std::atomic<bool> FStopped{false};  // nested runs (a script that dispatches an event runs its listeners inside)
  std::vector<std::unique_ptr<dom::TDocument>> FDocuments;  // made by scripts; outlive the heap
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
  std::unique_ptr<duk_hthread, THeapDeleter> FHeap;
};

}  // namespace script
