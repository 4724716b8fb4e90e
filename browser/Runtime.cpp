#include "browser/Runtime.h"

#include <float.h>

#include <vector>

#include "base/Handle.h"
#include "base/Text.h"
#include "toolkit/Exception.h"

namespace {

struct TLoadedRuntime {
  TModuleHandle Library;
  TRuntimeApi Api{};
};

TLoadedRuntime LoadRuntime() {
  // The runtime's code expects floating-point exceptions masked, as they are by default for
  // the system's own code.
  unsigned int control = 0;
  _controlfp_s(&control, _MCW_EM, _MCW_EM);
  // The plain name through the safe search order: the program's folder and the system's
  // folders, never the current directory or PATH, so no planted copy is picked up.
  TLoadedRuntime runtime;
  runtime.Library.reset(LoadLibraryExW(L"libcef.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  if (!runtime.Library) throw Exception(SystemMessage(GetLastError()));
  const bool complete = BindRuntimeEntryPoints(runtime.Library.get(), runtime.Api);
  if (!complete) throw Exception(L"Invalid CEF Library version");
  return runtime;
}

// The process's runtime, touched on the main thread only.
struct TRuntimeState {
  TLoadedRuntime Loaded;
  bool Initialized = false;
  bool InLoopWork = false;
  int TimerUsers = 0;
  UINT_PTR Timer = 0;
  std::vector<std::shared_ptr<void>> Kept;
};

TRuntimeState& State() {
  static TRuntimeState state;
  return state;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  TRuntimeState& state = State();
  // A browser event may run a nested message loop; its ticks must not re-enter the runtime.
  if (!state.Initialized || state.InLoopWork) return;
  state.InLoopWork = true;
  state.Loaded.Api.do_message_loop_work();
  state.InLoopWork = false;
}

}  // namespace

const TRuntimeApi& RuntimeNeeded() {
  TRuntimeState& state = State();
  if (state.Loaded.Library) return state.Loaded.Api;
  TLoadedRuntime loaded = LoadRuntime();
  // The main process gets -1 and goes on.
  loaded.Api.execute_process(GetCommandLineW());
  tbr_settings settings{};
  settings.size = sizeof(settings);
  settings.single_process = 1;
  settings.browser_subprocess_path = L"";
  settings.sandbox_info = nullptr;
  settings.multi_threaded_message_loop = 0;
  settings.windowless_rendering_enabled = 0;
  settings.command_line_args_disabled = 0;
  settings.cache_path = L"";
  settings.persist_session_cookies = 0;
  settings.user_agent = L"";
  settings.product_version = L"";
  settings.locale = L"";
  settings.log_file = L"";
  settings.log_severity = 99;
  settings.javascript_flags = L"";
  settings.resources_dir_path = L"";
  settings.locales_dir_path = L"";
  settings.pack_loading_disabled = 0;
  settings.remote_debugging_port = 0;
  settings.uncaught_exception_stack_size = 0;
  settings.context_safety_implementation = 0;
  settings.ignore_certificate_errors = 0;
  settings.background_color = 0;
  // Once per process: a failure leaves the runtime without browsers, which the control
  // tolerates (no browser, Load does nothing).
  state.Initialized = loaded.Api.initialize(&settings) == 1;
  state.Loaded = std::move(loaded);
  return state.Loaded.Api;
}

const TRuntimeApi& Runtime() { return State().Loaded.Api; }

void KeepUntilRuntimeShutdown(std::shared_ptr<void> object) {
  State().Kept.push_back(std::move(object));
}

TRuntimeTimerUse::TRuntimeTimerUse() {
  TRuntimeState& state = State();
  if (state.TimerUsers++ == 0) state.Timer = SetTimer(nullptr, 0, 10, OnTimer);
}

TRuntimeTimerUse::~TRuntimeTimerUse() {
  TRuntimeState& state = State();
  if (--state.TimerUsers == 0 && state.Timer != 0) {
    KillTimer(nullptr, state.Timer);
    state.Timer = 0;
  }
}

int RunSecondaryBrowserProcess() {
  const std::vector<std::wstring> arguments = SplitCommandLine(GetCommandLineW());
  if (arguments.size() < 2 || !arguments[1].starts_with(TBR_PROCESS_TYPE_SWITCH)) return -1;
  const TLoadedRuntime runtime = LoadRuntime();
  return runtime.Api.execute_process(GetCommandLineW());
}

void ShutdownBrowserRuntime() {
  TRuntimeState& state = State();
  if (state.Initialized) state.Loaded.Api.shutdown();
  state.Initialized = false;
  state.Kept.clear();
  state.Loaded = TLoadedRuntime{};
}
