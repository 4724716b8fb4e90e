#include "runtime/script/Context.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "duktape.h"
#include "runtime/script/Bindings.h"
#include "runtime/script/Prelude.h"
#include "runtime/script/Text.h"

// Duktape asks this now and then while a script runs; its user data is the heap's context.
bool ScriptTimedOut(void* udata) {
  return udata && static_cast<script::TScriptContext*>(udata)->TimedOut();
}

namespace script {
namespace {

// Each block carries its size in front, so that the heap's total is known exactly.
constexpr size_t kBlockHeader = 8;

void* AllocateHook(void* udata, duk_size_t size) { return static_cast<TScriptContext*>(udata)->Allocate(size); }
void* ReallocateHook(void* udata, void* block, duk_size_t size) {
  return static_cast<TScriptContext*>(udata)->Reallocate(block, size);
}
void FreeHook(void* udata, void* block) { static_cast<TScriptContext*>(udata)->Free(block); }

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

}  // namespace

class TScriptContext::TRunScope {
public:
  explicit TRunScope(TScriptContext& context) : FContext(context) {
    if (FContext.FDepth++ == 0) FContext.FDeadline = GetTickCount64() + FContext.FSettings.TimeLimit;
  }
  ~TRunScope() { --FContext.FDepth; }
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

private:
  TScriptContext& FContext;
};

void TScriptContext::THeapDeleter::operator()(duk_hthread* heap) const { duk_destroy_heap(heap); }

TScriptContext::TScriptContext(dom::TDocument& document, TScriptHost& host, TWebStorage& storage,
                               TScriptSettings settings)
    : FDocument(document), FHost(host), FStorage(storage), FSettings(std::move(settings)) {
  FHeap.reset(duk_create_heap(AllocateHook, ReallocateHook, FreeHook, this, FatalHook));
  if (!FHeap) {
    Report(L"script: no heap for the document's scripts");
    return;
  }
  InstallPrelude();
}

TScriptContext::~TScriptContext() {
  // Finalizers may run while the heap goes: they must find no timer or parser to touch.
  FParser = nullptr;
  FHeap.reset();
}

// A script past its time gets no more memory: that stops one whose loop runs mostly in native
// code, where the engine's interrupt check comes too seldom.
void* TScriptContext::Allocate(size_t size) {
  if (size > FSettings.HeapLimit - FHeapUsed || TimedOut()) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  FHeapUsed += size;
  return block + kBlockHeader;
}

void* TScriptContext::Reallocate(void* block, size_t size) {
  if (!block) return Allocate(size);
  auto* start = static_cast<unsigned char*>(block) - kBlockHeader;
  size_t old = 0;
  std::memcpy(&old, start, sizeof old);
  if (size > old && (size - old > FSettings.HeapLimit - FHeapUsed || TimedOut())) return nullptr;
  auto* moved = static_cast<unsigned char*>(std::realloc(start, size + kBlockHeader));
  if (!moved) return nullptr;
  std::memcpy(moved, &size, sizeof size);
  FHeapUsed = FHeapUsed - old + size;
  return moved + kBlockHeader;
}

void TScriptContext::Free(void* block) {
  if (!block) return;
  auto* start = static_cast<unsigned char*>(block) - kBlockHeader;
  size_t size = 0;
  std::memcpy(&size, start, sizeof size);
  FHeapUsed -= size;
  std::free(start);
}

dom::TDocument& TScriptContext::AddDocument(std::unique_ptr<dom::TDocument> document) {
  FDocuments.push_back(std::move(document));
  return *FDocuments.back();
}

bool TScriptContext::TimedOut() { return FDepth > 0 && (FStopped || GetTickCount64() >= FDeadline); }

void TScriptContext::ReportError(const std::wstring& what, bool late) {
  Report(late ? L"script: stopped, it ran past its time (" + what + L")" : L"script: " + what);
}

namespace {

duk_ret_t RunBody(duk_context* ctx, void* udata) {
  (*static_cast<const std::function<void(duk_context*)>*>(udata))(ctx);
  return 0;
}

}  // namespace

bool TScriptContext::Protected(const std::function<void(duk_context*)>& body) {
  duk_context* ctx = FHeap.get();
  if (!ctx) return false;
  bool ran = false;
  bool late = false;
  {
    TRunScope scope(*this);
    ran = duk_safe_call(ctx, RunBody, const_cast<std::function<void(duk_context*)>*>(&body), 0, 1) == DUK_EXEC_SUCCESS;
    late = !ran && FDepth == 1 && TimedOut();
  }
  // Reported once the run is over, when the memory for the report is there again.
  if (!ran) ReportError(ErrorText(ctx), late);
  duk_pop(ctx);
  return ran;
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

// The prelude is compiled once per process; each heap loads its bytecode.
void PushPrelude(duk_context* ctx) {
  static std::mutex guard;
  static std::vector<char> bytecode;
  std::lock_guard<std::mutex> lock(guard);
  if (bytecode.empty()) {
    std::string_view prelude = PreludeText();
    duk_push_string(ctx, "prelude.js");
    duk_compile_lstring_filename(ctx, DUK_COMPILE_FUNCTION, prelude.data(), prelude.size());
    duk_dump_function(ctx);
    duk_size_t size = 0;
    const char* dumped = static_cast<const char*>(duk_get_buffer(ctx, -1, &size));
    bytecode.assign(dumped, dumped + size);
    duk_pop(ctx);
  }
  std::memcpy(duk_push_fixed_buffer(ctx, bytecode.size()), bytecode.data(), bytecode.size());
  duk_load_function(ctx);
}

}  // namespace

void TScriptContext::InstallPrelude() {
  Protected([this](duk_context* ctx) {
    PushPrelude(ctx);
    PushNatives(ctx);
    duk_push_global_object(ctx);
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

void TScriptContext::DocumentLoaded() {
  FReadyState = TReadyState::Complete;
  Protected([](duk_context* ctx) { CallPrelude(ctx, "documentLoaded", 0); });
}

void TScriptContext::Click(dom::TElement& element) {
  Protected([&](duk_context* ctx) {
    PushNode(ctx, &element);
    CallPrelude(ctx, "click", 1);
  });
}

void TScriptContext::Focus(dom::TElement* element) {
  Protected([&](duk_context* ctx) {
    PushNode(ctx, element);
    CallPrelude(ctx, "focus", 1);
  });
}

bool TScriptContext::DispatchEvent(dom::TNode* target, const std::wstring& type, bool bubbles, bool cancelable) {
  bool notCancelled = true;
  Protected([&](duk_context* ctx) {
    PushNode(ctx, target);
    PushText(ctx, type);
    duk_push_boolean(ctx, bubbles);
    duk_push_boolean(ctx, cancelable);
    CallPrelude(ctx, "dispatch", 4);
    notCancelled = duk_to_boolean(ctx, -1);
  });
  return notCancelled;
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

void TScriptContext::ReceiveMessage(std::wstring_view message, const std::wstring& origin) {
  Protected([&](duk_context* ctx) {
    PushText(ctx, message);
    PushText(ctx, origin);
    CallPrelude(ctx, "receiveMessage", 2);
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
