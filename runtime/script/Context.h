// One document's script context: a global environment of its own (a realm) in the script heap
// of its browser window, the document's bindings, its timers and its events. The documents of
// one window share that heap, so that objects pass between frames; a realm reaches another's
// document and globals only when both have the same origin. The heap has a capped allocator and
// a watchdog that interrupts a run of script going past its time. A failing script (syntax
// error, uncaught exception, interrupted, out of heap) is reported to the debug output and the
// document goes on. Everything runs on the thread of the document; the page calls in when a
// script is to run, a timer is due or an event came.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/dom/Parser.h"
#include "runtime/script/BlockPool.h"
#include "runtime/script/ScriptHost.h"
#include "runtime/script/Timers.h"
#include "runtime/script/WebStorage.h"

struct duk_hthread;

namespace script {

class TScriptContext;

// The script heap of one browser window, shared by the realms of its documents: the engine's
// heap with its cap, the watchdog of the run under way, the realms that live in it, and the
// prelude, loaded once and called for each realm.
class TScriptHeap {
public:
  explicit TScriptHeap(size_t limit);
  ~TScriptHeap();
  TScriptHeap(const TScriptHeap&) = delete;
  TScriptHeap& operator=(const TScriptHeap&) = delete;

  size_t Used() const { return FUsed; }
  size_t Realms() const { return FContexts.size(); }
  // The cap: the limit it was made with, and room for the objects of each realm after the first.
  size_t Limit() const;

  // The allocator's and the watchdog's hooks.
  void* Allocate(size_t size);
  void* Reallocate(void* block, size_t size);
  void Free(void* block);
  bool TimedOut() const;
  uint64_t Deadline() const { return FDeadline; }  // of the run under way (GetTickCount64's clock)

private:
  friend class TScriptContext;
  struct TDeleter {
    void operator()(duk_hthread* heap) const;
  };
  bool Grants(size_t growth);
  TScriptContext* Find(unsigned realm) const;
  // The realm a document's nodes belong to: the context of the document, or of the one that
  // made it by script.
  TScriptContext* Owner(const dom::TDocument& document) const;
  // The realm of the document a window of the frame tree shows now.
  TScriptContext* Showing(TWindowId window) const;

  const size_t FLimit;
  size_t FUsed = 0;
  unsigned FNextRealm = 0;
  std::unordered_map<unsigned, TScriptContext*> FContexts;  // alive, by realm
  std::unordered_map<const dom::TDocument*, TScriptContext*> FOwners;
  std::vector<unsigned> FTouched;  // the realms the run under way reached
  // The contexts of the nested runs under way, outermost first; null for one that went meanwhile.
  std::vector<TScriptContext*> FRunning;
  uint64_t FDeadline = 0;          // of the outermost run
  size_t FRunStart = 0;            // the heap's size when the outermost run began
  bool FExhausted = false;         // the run under way took the heap to the last part below the cap
  TBlockPool FBlocks;  // where the engine's blocks come from
  std::unique_ptr<duk_hthread, TDeleter> FRoot;  // last: it frees through the fields above
};

struct TScriptSettings {
  std::wstring Url;  // the document's address
  std::wstring Referrer;
  std::wstring UserAgent;  // the runtime's
  std::wstring Language = L"en-US";
  std::wstring WindowName;
  // What the same-origin rule compares ("scheme://host:port"); empty: the address's own, and
  // none at all (reaching no other document) for an address without host (file:, data:).
  std::wstring Origin;
  // The window's heap, shared with its other documents; a heap of the context's own when null.
  std::shared_ptr<TScriptHeap> Heap;
  size_t HeapLimit = size_t(64) << 20;  // bytes for the scripts of a heap of its own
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

  // The document's life: parsed (DOMContentLoaded) and loaded (load on the window; whether a
  // listener ran, so that the page may have changed).
  void DocumentParsed();
  bool DocumentLoaded();
  TReadyState ReadyState() const { return FReadyState; }

  // The reader's click on an element: the click event and, unless a listener cancelled it, its
  // default action (a link followed through the host, a javascript: link run, a form submitted).
  void Click(dom::TElement& element);
  // The page's focus moved from left to taken (either null: nobody): blur and focusout on
  // the one, focus and focusin on the other.
  void FocusMoved(dom::TElement* left, dom::TElement* taken);
  // The reader's mouse button went down or up (mousedown, mouseup, dblclick) over target, at a point
  // the viewport; false when a listener cancelled it.
  bool DispatchMouse(dom::TElement& target, const std::wstring& type, double clientX, double clientY);
  // The mouse went from one element to another (either null: none), or moved over it, at a
  // point of the viewport: mouseout and mouseleave, mouseover and mouseenter, then mousemove.
  void PointerMoved(dom::TElement* from, dom::TElement* to, double clientX, double clientY);
  // The reader's key (keydown, keypress, keyup) at the focused element, else the body; false
  // when a listener cancelled it.
  struct TKeyEvent {
    std::wstring Key, Code;
    unsigned KeyCode = 0, CharCode = 0;
    bool Shift = false, Control = false, Alt = false, Repeat = false;
  };
  bool DispatchKey(const std::wstring& type, const TKeyEvent& key);
  // A plain event from the page (resize and scroll on the window when target is null, focus,
  // change, input, ...); false when a listener cancelled it.
  bool DispatchEvent(dom::TNode* target, const std::wstring& type, bool bubbles, bool cancelable);
  // The page scrolled to a fragment of this same document (after location.hash was set, or a
  // link to it): the new address, and hashchange on the window.
  void FragmentNavigated(const std::wstring& url);
  // A message another window posted here (JSON text, the sender's origin and window): a message
  // event.
  void ReceiveMessage(std::wstring_view message, const std::wstring& origin, TWindowId source);
  // A javascript: address (from a link, a frame or location) run in this document.
  void RunJavaScriptUrl(std::wstring_view url);

  // The timers due by the host's clock, in one bounded slice; when the next is due.
  void RunTimers();
  std::optional<uint64_t> NextTimer() const { return FTimers.NextDue(); }
  // requestAnimationFrame's callbacks, before the page paints.
  void RunAnimationFrames();
  bool WantsAnimationFrame() const { return FWantsFrames; }

  // Of the whole heap, which the window's documents share.
  size_t HeapUsed() const { return FHeap->Used(); }
  // When the run of script under way is cut off (GetTickCount64's clock).
  uint64_t Deadline() const { return FHeap->Deadline(); }
  // The run under way waited this long for the reader (a modal box): its time limit leaves that out.
  void Waited(uint64_t milliseconds);
  // From any thread: the script that runs now stops at once, and every later one does too (the
  // document is going away, or the viewer is closing); so do calls into its realm from others.
  void Stop() { FStopped = true; }
  // Whether a run was stopped past its time since the last call.
  bool TakeOverrun() { return std::exchange(FOverran, false); }
  // The origin the same-origin rule compares for an address: "scheme://host:port" for http,
  // https and ftp, empty (the same as no other) for the rest.
  static std::wstring Origin(const std::wstring& url);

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
  // The context whose realm the running native function belongs to (from whichever realm's
  // script it was called); throws into the script when that document has gone or stopped.
  static TScriptContext& Calling(duk_hthread* ctx);
  // The realm of a document's nodes, for their wrappers; null when that document has gone.
  static TScriptContext* OwnerOf(duk_hthread* ctx, const dom::TDocument& document);
  // A script reaches a node of a realm: false when that realm has gone (the wrappers of its
  // nodes stand for none then); otherwise its document counts as touched by the run.
  static bool Reached(duk_hthread* ctx, unsigned realm);
  unsigned Realm() const { return FRealm; }
  // The context whose realm's thread runs now: the realm of the script that the run began in,
  // whichever realm's function runs; null for none.
  static TScriptContext* Running(duk_hthread* ctx);
  // The context of a realm of the heap; null when it has gone.
  static TScriptContext* OfRealm(duk_hthread* ctx, unsigned realm);
  // The context of the document a window of the frame tree shows now (null: none), and
  // whether this document may reach into that one: itself, or one of the same origin.
  TScriptContext* Showing(TWindowId window) const;
  bool MayReach(const TScriptContext& other) const;
  // This realm's stash (its prototypes and node wrappers), from any realm of the heap.
  void PushStash(duk_hthread* ctx) const;
  // Inside a protected run: calls the prelude's entry point function with the count values
  // on top of the stack, leaving its result in their place.
  static void CallPrelude(duk_hthread* ctx, const char* function, int count);
  // Calls the prelude's function with what arguments pushes, in a protected run: whether no
  // listener cancelled the event it dispatched.
  bool NotCancelled(const char* function, int count, const std::function<void(duk_hthread*)>& arguments);
  void SetWantsAnimationFrame(bool wants) { FWantsFrames = wants; }

private:
  friend class TScriptHeap;
  // Brackets each entry into the engine: the outermost one starts the watchdog.
  class TRunScope;

  bool MakeRealm();
  void InstallPrelude();
  // After the outermost run: the other documents its script reached are told.
  void TellTouched();
  void Touch();
  // Why a failed run was cut off, if it was: the report says so.
  enum class TStop { None, Time, Memory };
  void ReportError(const std::wstring& what, TStop stop);

  dom::TDocument& FDocument;
  TScriptHost& FHost;
  TWebStorage& FStorage;
  TScriptSettings FSettings;
  TTimerQueue FTimers;
  dom::TParser* FParser = nullptr;
  dom::TElement* FCurrentScript = nullptr;
  TReadyState FReadyState = TReadyState::Loading;
  bool FWantsFrames = false;
  bool FTouched = false;  // reached by the run under way: listed in the heap's FTouched
  bool FOverran = false;
  std::atomic<bool> FStopped{false};
  std::vector<std::unique_ptr<dom::TDocument>> FDocuments;  // made by scripts
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
  std::shared_ptr<TScriptHeap> FHeap;
  unsigned FRealm = 0;
  duk_hthread* FThread = nullptr;  // the realm's; null when it could not be made
};

}  // namespace script
