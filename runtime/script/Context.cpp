#include "runtime/script/Context.h"

#include <windows.h>
#include <urlmon.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "duktape.h"
#include "runtime/script/Bindings.h"
#include "runtime/script/Prelude.h"
#include "runtime/script/Text.h"

using Microsoft::WRL::ComPtr;

// Duktape asks this now and then while a script runs; its user data is the window's heap.
bool ScriptTimedOut(void* udata) {
  return udata && static_cast<const script::TScriptHeap*>(udata)->TimedOut();
}

namespace script {
namespace {

// Each block carries its size in front, so that the heap's total is known exactly.
constexpr size_t kBlockHeader = 8;
constexpr size_t kLateBlock = 1024;  // what a script past its time may still get: the engine's own small blocks
constexpr size_t kUnwindReserve = size_t(4) << 20;  // the last part below the cap, for a run being stopped

// The cap grows by this for each realm after the first, about what one takes with its
// built-ins and the prelude, so that a window of many frames gives each of them its scripts.
constexpr size_t kRealmAllowance = size_t(1) << 20;

void* AllocateHook(void* udata, duk_size_t size) { return static_cast<TScriptHeap*>(udata)->Allocate(size); }
void* ReallocateHook(void* udata, void* block, duk_size_t size) {
  return static_cast<TScriptHeap*>(udata)->Reallocate(block, size);
}
void FreeHook(void* udata, void* block) { static_cast<TScriptHeap*>(udata)->Free(block); }

// Reached only by an error outside every protected call, which the context never makes.
[[noreturn]] void FatalHook(void*, const char* message) {
  OutputDebugStringA("script: fatal engine error: ");
  OutputDebugStringA(message ? message : "");
  std::abort();
}

std::wstring ErrorText(duk_context* ctx) {
  if (duk_is_error(ctx, -1)) {
    duk_safe_to_stacktrace(ctx, -1);
  }
  return ToText(ctx, -1);
}

TScriptHeap& HeapOf(duk_context* ctx) {
  duk_memory_functions functions{};
  duk_get_memory_functions(ctx, &functions);
  return *static_cast<TScriptHeap*>(functions.udata);
}

// Native functions carry the realm they belong to, since a script of another realm may call them.
constexpr const char* kRealmKey = DUK_HIDDEN_SYMBOL("realm");

duk_ret_t SafeBody(duk_context* ctx, void* udata) {
  (*static_cast<const std::function<void(duk_context*)>*>(udata))(ctx);
  return 0;
}

// Runs body on a thread that runs nothing now; false when it failed.
bool SafeCall(duk_context* ctx, const std::function<void(duk_context*)>& body) {
  const bool ran = duk_safe_call(ctx, SafeBody, const_cast<std::function<void(duk_context*)>*>(&body), 0, 1) == DUK_EXEC_SUCCESS;
  duk_pop(ctx);
  return ran;
}

}  // namespace

TScriptHeap::TScriptHeap(size_t limit) : FLimit(limit) {
  FRoot.reset(duk_create_heap(AllocateHook, ReallocateHook, FreeHook, this, FatalHook));
}

TScriptHeap::~TScriptHeap() = default;

void TScriptHeap::TDeleter::operator()(duk_hthread* heap) const { duk_destroy_heap(heap); }

size_t TScriptHeap::Limit() const { return FLimit + (FContexts.empty() ? 0 : FContexts.size() - 1) * kRealmAllowance; }

// Whether the heap may grow by this much. A script past its time gets no more large blocks: that
// stops one whose loop runs mostly in native code, where the engine's interrupt check comes too
// seldom. A run that takes the heap into the last part below the cap is stopped as if past its
// time and gets small blocks only, from that part: the engine needs them to make the error that
// unwinds the script, and each one refused at the cap would cost up to ten collections of the
// whole heap, each compacting every object (minutes on a full heap).
bool TScriptHeap::Grants(size_t growth) {
  const size_t limit = Limit();
  if (FUsed > limit || growth > limit - FUsed) return false;
  const size_t reserve = std::min(limit / 4, kUnwindReserve);
  // Not a run that found the heap there and needs a little for its own work: that one goes on.
  if (FUsed + growth > limit - reserve && !FRunning.empty() && FUsed + growth > FRunStart + reserve / 4)
    FExhausted = true;
  return growth < kLateBlock || !TimedOut();
}

void* TScriptHeap::Allocate(size_t size) {
  if (!Grants(size)) return nullptr;
  auto* block = static_cast<unsigned char*>(FBlocks.Allocate(size + kBlockHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  FUsed += size;
  return block + kBlockHeader;
}

void* TScriptHeap::Reallocate(void* block, size_t size) {
  if (!block) return Allocate(size);
  auto* start = static_cast<unsigned char*>(block) - kBlockHeader;
  size_t old = 0;
  std::memcpy(&old, start, sizeof old);
  if (size > old && !Grants(size - old)) return nullptr;
  auto* moved = static_cast<unsigned char*>(FBlocks.Reallocate(start, old + kBlockHeader, size + kBlockHeader));
  if (!moved) return nullptr;
  std::memcpy(moved, &size, sizeof size);
  FUsed = FUsed - old + size;
  return moved + kBlockHeader;
}

void TScriptHeap::Free(void* block) {
  if (!block) return;
  auto* start = static_cast<unsigned char*>(block) - kBlockHeader;
  size_t size = 0;
  std::memcpy(&size, start, sizeof size);
  FUsed -= size;
  FBlocks.Free(start, size + kBlockHeader);
}

// A stopped context stops the whole run it takes part in: the window's scripts run one at a time.
bool TScriptHeap::TimedOut() const {
  if (FRunning.empty()) return false;
  if (FExhausted) return true;
  for (const TScriptContext* context : FRunning)
    if (!context || context->FStopped) return true;
  return GetTickCount64() >= FDeadline;
}

TScriptContext* TScriptHeap::Find(unsigned realm) const {
  const auto found = FContexts.find(realm);
  return found == FContexts.end() ? nullptr : found->second;
}

TScriptContext* TScriptHeap::Owner(const dom::TDocument& document) const {
  const auto found = FOwners.find(&document);
  return found == FOwners.end() ? nullptr : found->second;
}

// The newest: a frame's next document is made once its last one has gone.
TScriptContext* TScriptHeap::Showing(TWindowId window) const {
  TScriptContext* showing = nullptr;
  for (const auto& [realm, context] : FContexts)
    if (window && context->FHost.OwnWindow() == window && (!showing || realm > showing->FRealm)) showing = context;
  return showing;
}

class TScriptContext::TRunScope {
public:
  explicit TRunScope(TScriptContext& context) : FHeap(*context.FHeap) {
    if (FHeap.FRunning.empty()) {
      FHeap.FDeadline = GetTickCount64() + context.FSettings.TimeLimit;
      FHeap.FRunStart = FHeap.FUsed;
    }
    FHeap.FRunning.push_back(&context);
  }
  ~TRunScope() {
    FHeap.FRunning.pop_back();
    if (FHeap.FRunning.empty()) FHeap.FExhausted = false;
  }
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

private:
  TScriptHeap& FHeap;
};

TScriptContext::TScriptContext(dom::TDocument& document, TScriptHost& host, TWebStorage& storage,
                               TScriptSettings settings)
    : FDocument(document), FHost(host), FStorage(storage), FSettings(std::move(settings)),
      FHeap(FSettings.Heap ? FSettings.Heap : std::make_shared<TScriptHeap>(FSettings.HeapLimit)) {
  FSettings.Heap.reset();
  if (FSettings.Origin.empty()) FSettings.Origin = Origin(FSettings.Url);
  FRealm = ++FHeap->FNextRealm;
  FHeap->FContexts[FRealm] = this;
  FHeap->FOwners[&FDocument] = this;
  if (!FHeap->FRoot || !MakeRealm()) {
    Report(L"script: no heap for the document's scripts");
    return;
  }
  InstallPrelude();
}

// The realm goes: its native functions and its nodes' wrappers answer errors from now on,
// whoever still holds them; its global, thread and stash are left to the collector.
TScriptContext::~TScriptContext() {
  FParser = nullptr;
  FHeap->FContexts.erase(FRealm);
  std::replace(FHeap->FRunning.begin(), FHeap->FRunning.end(), this, static_cast<TScriptContext*>(nullptr));
  FHeap->FOwners.erase(&FDocument);
  for (const auto& made : FDocuments) FHeap->FOwners.erase(made.get());
  if (!FThread) return;
  SafeCall(FHeap->FRoot.get(), [this](duk_context* ctx) {
    duk_push_heap_stash(ctx);
    duk_del_prop_index(ctx, -1, FRealm);
  });
}

// The heap's first realm is its root thread, every later one a thread with a global
// environment of its own; the heap's stash keeps the realm's stash by the realm's number, and
// that keeps the thread and the global.
bool TScriptContext::MakeRealm() {
  return SafeCall(FHeap->FRoot.get(), [this](duk_context* root) {
    if (FRealm == 1) duk_push_current_thread(root);
    else duk_push_thread_new_globalenv(root);
    duk_context* thread = duk_get_context(root, -1);
    duk_push_global_stash(thread);
    duk_push_global_object(thread);
    if (thread != root) duk_xmove_top(root, thread, 2);
    duk_put_prop_string(root, -2, "global");
    duk_dup(root, -2);
    duk_put_prop_string(root, -2, "thread");
    duk_push_heap_stash(root);
    duk_swap_top(root, -2);
    duk_put_prop_index(root, -2, FRealm);
    FThread = thread;
  });
}

std::wstring TScriptContext::Origin(const std::wstring& url) {
  ComPtr<IUri> uri;
  BSTR scheme = nullptr, host = nullptr;
  DWORD port = 0;
  std::wstring origin;
  if (SUCCEEDED(CreateUri(url.c_str(), Uri_CREATE_CANONICALIZE, 0, &uri)) && SUCCEEDED(uri->GetSchemeName(&scheme))) {
    const std::wstring name(scheme, SysStringLen(scheme));
    if ((name == L"http" || name == L"https" || name == L"ftp") && SUCCEEDED(uri->GetHost(&host)) &&
        SUCCEEDED(uri->GetPort(&port)))
      origin = name + L"://" + std::wstring(host, SysStringLen(host)) + L":" + std::to_wstring(port);
  }
  SysFreeString(scheme);
  SysFreeString(host);
  return origin;
}

void TScriptContext::Waited(uint64_t milliseconds) {
  if (!FHeap->FRunning.empty()) FHeap->FDeadline += milliseconds;
}

TScriptContext& TScriptContext::Calling(duk_context* ctx) {
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, kRealmKey);
  TScriptContext* context = HeapOf(ctx).Find(duk_get_uint(ctx, -1));
  duk_pop_2(ctx);
  if (!context || context->FStopped) (void)duk_generic_error(ctx, "the document of this script has gone");
  context->Touch();
  return *context;
}

TScriptContext* TScriptContext::OwnerOf(duk_context* ctx, const dom::TDocument& document) {
  return HeapOf(ctx).Owner(document);
}

TScriptContext* TScriptContext::OfRealm(duk_context* ctx, unsigned realm) { return HeapOf(ctx).Find(realm); }

TScriptContext* TScriptContext::Running(duk_context* ctx) {
  for (const auto& [realm, context] : HeapOf(ctx).FContexts)
    if (context->FThread == ctx) return context;
  return nullptr;
}

bool TScriptContext::Reached(duk_context* ctx, unsigned realm) {
  TScriptContext* context = HeapOf(ctx).Find(realm);
  if (context) context->Touch();
  return context != nullptr;
}

void TScriptContext::PushStash(duk_context* ctx) const {
  duk_push_heap_stash(ctx);
  duk_get_prop_index(ctx, -1, FRealm);
  duk_remove(ctx, -2);
}

dom::TDocument& TScriptContext::AddDocument(std::unique_ptr<dom::TDocument> document) {
  FDocuments.push_back(std::move(document));
  FHeap->FOwners[FDocuments.back().get()] = this;
  return *FDocuments.back();
}

void TScriptContext::ReportError(const std::wstring& what, TStop stop) {
  if (stop == TStop::Time) Report(L"script: stopped, it ran past its time (" + what + L")");
  else if (stop == TStop::Memory) Report(L"script: stopped, it used up its memory (" + what + L")");
  else Report(L"script: " + what);
}

bool TScriptContext::Protected(const std::function<void(duk_context*)>& body) {
  duk_context* ctx = FThread;
  if (!ctx) return false;
  bool ran = false;
  TStop stop = TStop::None;
  {
    TRunScope scope(*this);
    ran = duk_safe_call(ctx, SafeBody, const_cast<std::function<void(duk_context*)>*>(&body), 0, 1) == DUK_EXEC_SUCCESS;
    if (!ran && FHeap->FRunning.size() == 1 && FHeap->TimedOut()) stop = FHeap->FExhausted ? TStop::Memory : TStop::Time;
  }
  // Reported once the run is over, when the memory for the report is there again.
  if (!ran) ReportError(ErrorText(ctx), stop);
  if (stop == TStop::Time) FOverran = true;
  duk_pop(ctx);
  if (FHeap->FRunning.empty()) TellTouched();
  return ran;
}

void TScriptContext::Touch() {
  if (FTouched) return;
  FTouched = true;
  FHeap->FTouched.push_back(FRealm);
}

void TScriptContext::TellTouched() {
  std::vector<TScriptHost*> touched;
  for (unsigned realm : FHeap->FTouched)
    if (TScriptContext* context = FHeap->Find(realm)) {
      context->FTouched = false;
      if (context != this) touched.push_back(&context->FHost);
    }
  FHeap->FTouched.clear();
  for (TScriptHost* host : touched) host->TouchedByAnotherDocument();
}

void TScriptContext::CallPrelude(duk_context* ctx, const char* function, int count) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, "prelude");
  duk_get_prop_string(ctx, -1, function);
  duk_remove(ctx, -2);
  duk_remove(ctx, -2);
  duk_insert(ctx, -(count + 1));
  duk_call(ctx, count);
}

namespace {

// The global of the prelude's own scope: a name the prelude does not bind itself is looked up
// in the global of the realm whose script runs now, never in one the realms share.
duk_ret_t RunningGlobalHas(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_dup(ctx, 1);
  duk_push_boolean(ctx, duk_has_prop(ctx, -2));
  return 1;
}

duk_ret_t RunningGlobalGet(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_dup(ctx, 1);
  duk_get_prop(ctx, -2);
  return 1;
}

duk_ret_t RunningGlobalSet(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_dup(ctx, 1);
  duk_dup(ctx, 2);
  duk_put_prop(ctx, -3);
  duk_push_true(ctx);
  return 1;
}

// The prelude is compiled once per process and loaded once per heap, kept in the heap's stash
// out of every page's reach and called once per realm. It is loaded on a thread whose global
// stands for the running realm's: the prelude binds the built-ins it uses to those of the realm
// it is called for, and a name it left out is the running script's, never another realm's.
void PushPrelude(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, "prelude")) {
    duk_pop(ctx);
    static std::mutex guard;
    static std::vector<char> bytecode;
    std::lock_guard<std::mutex> lock(guard);
    duk_push_thread(ctx);
    duk_context* loader = duk_get_context(ctx, -1);
    duk_push_bare_object(loader);
    duk_push_bare_object(loader);
    static const duk_function_list_entry handler[] = {
        {"has", RunningGlobalHas, 2}, {"get", RunningGlobalGet, 3}, {"set", RunningGlobalSet, 4}, {nullptr, nullptr, 0}};
    duk_put_function_list(loader, -1, handler);
    duk_push_proxy(loader, 0);
    duk_set_global_object(loader);
    if (bytecode.empty()) {
      std::string_view prelude = PreludeText();
      duk_push_string(loader, "prelude.js");
      duk_compile_lstring_filename(loader, DUK_COMPILE_FUNCTION, prelude.data(), prelude.size());
      duk_dump_function(loader);
      duk_size_t size = 0;
      const char* dumped = static_cast<const char*>(duk_get_buffer(loader, -1, &size));
      bytecode.assign(dumped, dumped + size);
      duk_pop(loader);
    }
    std::memcpy(duk_push_fixed_buffer(loader, bytecode.size()), bytecode.data(), bytecode.size());
    duk_load_function(loader);
    duk_xmove_top(ctx, loader, 1);
    duk_remove(ctx, -2);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, "prelude");
  }
  duk_remove(ctx, -2);
}

// Other frames' windows, by the host's ids. windowGlobal(id): the global of the document the
// window shows, when this document may reach it; false when it is of another origin, null when
// the window shows none. windowOrigin(id): that document's origin, for postMessage's check.
duk_ret_t WindowGlobal(duk_context* ctx) {
  TScriptContext& caller = TScriptContext::Calling(ctx);
  TScriptContext* target = caller.Showing(duk_to_uint32(ctx, 0));
  if (!target) duk_push_null(ctx);
  else if (!caller.MayReach(*target)) duk_push_false(ctx);
  else {
    target->PushStash(ctx);
    duk_get_prop_string(ctx, -1, "global");
  }
  return 1;
}

// A window stand-in's target, and a realm's global, say which window they stand for.
constexpr const char* kWindowKey = DUK_HIDDEN_SYMBOL("window");
constexpr const char* kGlobalKey = DUK_HIDDEN_SYMBOL("globalOf");

// windowObject(id): a window as the script that runs now sees it, whichever realm's function
// asks: the global of its own document, and every other window as the one stand-in its realm
// keeps for it (the prelude's windowProxy); null for none.
duk_ret_t WindowObject(duk_context* ctx) {
  const TWindowId window = duk_to_uint32(ctx, 0);
  TScriptContext& asking = TScriptContext::Calling(ctx);
  TScriptContext* running = TScriptContext::Running(ctx);
  if (!running) running = &asking;
  if (!window) {
    duk_push_null(ctx);
  } else if (running->Showing(window) == running) {
    // Handed out by another realm's function, the global is to answer for its frames by name.
    if (running != &asking) {
      TScriptContext::CallPrelude(ctx, "defineFrames", 0);
      duk_pop(ctx);
    }
    running->PushStash(ctx);
    duk_get_prop_string(ctx, -1, "global");
  } else {
    duk_push_uint(ctx, window);
    TScriptContext::CallPrelude(ctx, "windowProxy", 1);
    duk_push_uint(ctx, window);
    duk_put_prop_string(ctx, -2, kWindowKey);
  }
  return 1;
}

// windowId(value): the window a value stands for (a realm's global, a stand-in), else 0.
duk_ret_t WindowId(duk_context* ctx) {
  TWindowId window = 0;
  if (duk_is_object(ctx, 0)) {
    if (duk_get_prop_string(ctx, 0, kWindowKey)) {
      window = duk_to_uint32(ctx, -1);
    } else if (duk_get_prop_string(ctx, 0, kGlobalKey)) {
      if (TScriptContext* owner = TScriptContext::OfRealm(ctx, duk_to_uint32(ctx, -1))) window = owner->Host().OwnWindow();
    }
  }
  duk_push_uint(ctx, window);
  return 1;
}

duk_ret_t WindowOrigin(duk_context* ctx) {
  TScriptContext* target = TScriptContext::Calling(ctx).Showing(duk_to_uint32(ctx, 0));
  PushText(ctx, target ? target->Settings().Origin : L"");
  return 1;
}

}  // namespace

TScriptContext* TScriptContext::Showing(TWindowId window) const { return FHeap->Showing(window); }

bool TScriptContext::MayReach(const TScriptContext& other) const {
  return &other == this || (!FSettings.Origin.empty() && FSettings.Origin == other.FSettings.Origin);
}

void TScriptContext::InstallPrelude() {
  Protected([this](duk_context* ctx) {
    PushPrelude(ctx);
    PushNatives(ctx);
    static const duk_function_list_entry windows[] = {{"windowGlobal", WindowGlobal, 1},
                                                      {"windowOrigin", WindowOrigin, 1},
                                                      {"windowObject", WindowObject, 1},
                                                      {"windowId", WindowId, 1},
                                                      {nullptr, nullptr, 0}};
    duk_put_function_list(ctx, -1, windows);
    duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
    while (duk_next(ctx, -1, 1)) {
      duk_push_uint(ctx, FRealm);
      duk_put_prop_string(ctx, -2, kRealmKey);
      duk_pop_2(ctx);
    }
    duk_pop(ctx);
    duk_push_global_object(ctx);
    duk_push_uint(ctx, FRealm);
    duk_put_prop_string(ctx, -2, kGlobalKey);
    duk_call(ctx, 2);
    // The prelude answers with its entry points, kept in the stash out of the page's reach.
    duk_push_global_stash(ctx);
    duk_swap_top(ctx, -2);
    duk_put_prop_string(ctx, -2, "prelude");
    duk_pop(ctx);
  });
}

bool TScriptContext::Run(std::wstring_view source, const std::wstring& name, dom::TParser* parser,
                         dom::TElement* script) {
  dom::TParser* outer = FParser;
  dom::TElement* outerScript = FCurrentScript;
  if (parser) FParser = parser;
  FCurrentScript = script;
  bool ran = Protected([&](duk_context* ctx) {
    CallPrelude(ctx, "defineFrames", 0);
    duk_pop(ctx);
    PushText(ctx, source);
    PushText(ctx, name);
    duk_compile(ctx, 0);
    duk_call(ctx, 0);
  });
  FParser = outer;
  FCurrentScript = outerScript;
  return ran;
}

bool TScriptContext::IsClassicScript(const dom::TElement& script) {
  const std::wstring* type = script.Attribute(L"type");
  const std::wstring* language = script.Attribute(L"language");
  std::wstring value;
  if (type && !type->empty()) value = *type;
  else if (!type && language && !language->empty()) value = L"text/" + *language;
  else return true;
  for (auto& c : value) c = static_cast<wchar_t>(towlower(c));
  while (!value.empty() && iswspace(value.back())) value.pop_back();
  while (!value.empty() && iswspace(value.front())) value.erase(value.begin());
  for (const wchar_t* known : {L"text/javascript", L"application/javascript", L"text/ecmascript",
                               L"application/ecmascript", L"application/x-javascript", L"text/jscript",
                               L"text/x-javascript", L"text/javascript1.0", L"text/javascript1.1",
                               L"text/javascript1.2", L"text/javascript1.3", L"text/javascript1.4",
                               L"text/javascript1.5", L"text/livescript", L"text/x-ecmascript"})
    if (value == known) return true;
  return false;
}

void TScriptContext::DocumentParsed() {
  FReadyState = TReadyState::Interactive;
  Protected([](duk_context* ctx) { CallPrelude(ctx, "documentParsed", 0); });
}

bool TScriptContext::DocumentLoaded() {
  FReadyState = TReadyState::Complete;
  bool listened = true;  // a run that failed may have changed the page on its way
  Protected([&](duk_context* ctx) {
    CallPrelude(ctx, "documentLoaded", 0);
    listened = duk_to_boolean(ctx, -1);
  });
  return listened;
}

void TScriptContext::Click(dom::TElement& element) {
  Protected([&](duk_context* ctx) {
    PushNode(ctx, &element);
    CallPrelude(ctx, "click", 1);
  });
}

void TScriptContext::FocusMoved(dom::TElement* left, dom::TElement* taken) {
  Protected([&](duk_context* ctx) {
    PushNode(ctx, left);
    PushNode(ctx, taken);
    CallPrelude(ctx, "focusMoved", 2);
  });
}

bool TScriptContext::NotCancelled(const char* function, int count, const std::function<void(duk_hthread*)>& arguments) {
  bool notCancelled = true;  // a run that failed cancels nothing
  Protected([&](duk_context* ctx) {
    arguments(ctx);
    CallPrelude(ctx, function, count);
    notCancelled = duk_to_boolean(ctx, -1);
  });
  return notCancelled;
}

bool TScriptContext::DispatchEvent(dom::TNode* target, const std::wstring& type, bool bubbles, bool cancelable) {
  return NotCancelled("dispatch", 4, [&](duk_context* ctx) {
    PushNode(ctx, target);
    PushText(ctx, type);
    duk_push_boolean(ctx, bubbles);
    duk_push_boolean(ctx, cancelable);
  });
}

bool TScriptContext::DispatchMouse(dom::TElement& target, const std::wstring& type, double clientX, double clientY) {
  return NotCancelled("mouse", 4, [&](duk_context* ctx) {
    PushNode(ctx, &target);
    PushText(ctx, type);
    duk_push_number(ctx, clientX);
    duk_push_number(ctx, clientY);
  });
}

void TScriptContext::PointerMoved(dom::TElement* from, dom::TElement* to, double clientX, double clientY) {
  Protected([&](duk_context* ctx) {
    PushNode(ctx, from);
    PushNode(ctx, to);
    duk_push_number(ctx, clientX);
    duk_push_number(ctx, clientY);
    CallPrelude(ctx, "pointerMoved", 4);
  });
}

bool TScriptContext::DispatchKey(const std::wstring& type, const TKeyEvent& key) {
  return NotCancelled("key", 2, [&](duk_context* ctx) {
    PushText(ctx, type);
    duk_push_object(ctx);
    PushText(ctx, key.Key);
    duk_put_prop_string(ctx, -2, "key");
    PushText(ctx, key.Code);
    duk_put_prop_string(ctx, -2, "code");
    duk_push_uint(ctx, key.KeyCode);
    duk_put_prop_string(ctx, -2, "keyCode");
    duk_push_uint(ctx, key.CharCode);
    duk_put_prop_string(ctx, -2, "charCode");
    duk_push_boolean(ctx, key.Shift);
    duk_put_prop_string(ctx, -2, "shiftKey");
    duk_push_boolean(ctx, key.Control);
    duk_put_prop_string(ctx, -2, "ctrlKey");
    duk_push_boolean(ctx, key.Alt);
    duk_put_prop_string(ctx, -2, "altKey");
    duk_push_boolean(ctx, key.Repeat);
    duk_put_prop_string(ctx, -2, "repeat");
  });
}

void TScriptContext::RunJavaScriptUrl(std::wstring_view url) {
  Protected([&](duk_context* ctx) {
    PushText(ctx, url);
    CallPrelude(ctx, "runJavaScriptUrl", 1);
  });
}

void TScriptContext::FragmentNavigated(const std::wstring& url) {
  Protected([&](duk_context* ctx) {
    PushText(ctx, url);
    CallPrelude(ctx, "fragmentNavigated", 1);
  });
}

void TScriptContext::ReceiveMessage(std::wstring_view message, const std::wstring& origin, TWindowId source) {
  Protected([&](duk_context* ctx) {
    PushText(ctx, message);
    PushText(ctx, origin);
    duk_push_uint(ctx, source);
    CallPrelude(ctx, "receiveMessage", 3);
  });
}

void TScriptContext::RunTimers() {
  // A slice: enough for every page's own timers, few enough to give the message loop its turn.
  constexpr size_t kTimersPerSlice = 64;
  FTimers.RunDue(FHost.Now(), kTimersPerSlice, [&](int id) {
    Protected([id](duk_context* ctx) {
      duk_push_int(ctx, id);
      CallPrelude(ctx, "runTimer", 1);
    });
  });
}

void TScriptContext::RunAnimationFrames() {
  FWantsFrames = false;
  Protected([&](duk_context* ctx) {
    duk_push_number(ctx, static_cast<double>(FHost.Now()));
    CallPrelude(ctx, "runAnimationFrames", 1);
  });
}

}  // namespace script
