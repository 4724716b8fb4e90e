#include "browser/Runtime.h"

#include <float.h>

#include <cwchar>
#include <vector>

#include "toolkit/Exception.h"

namespace {

struct ModuleDeleter {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

struct TLoadedRuntime {
  UniqueModule Library;
  TRuntimeApi Api{};
};

template <typename F>
bool Bind(HMODULE library, F& function, const char* name) {
  function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return function != nullptr;
}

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
  HMODULE library = runtime.Library.get();
  TRuntimeApi& api = runtime.Api;
#define TAMSA_BIND(name) Bind(library, api.name, #name)
  const bool complete =
      TAMSA_BIND(tbr_execute_process) && TAMSA_BIND(tbr_initialize) &&
      TAMSA_BIND(tbr_do_message_loop_work) && TAMSA_BIND(tbr_shutdown) &&
      TAMSA_BIND(tbr_browser_create) && TAMSA_BIND(tbr_browser_get_window) &&
      TAMSA_BIND(tbr_browser_get_main_frame) && TAMSA_BIND(tbr_browser_stop_load) &&
      TAMSA_BIND(tbr_browser_close) && TAMSA_BIND(tbr_browser_release) &&
      TAMSA_BIND(tbr_frame_is_main) && TAMSA_BIND(tbr_frame_get_url) &&
      TAMSA_BIND(tbr_frame_load_url) && TAMSA_BIND(tbr_menu_model_get_count) &&
      TAMSA_BIND(tbr_menu_model_clear) && TAMSA_BIND(tbr_drag_data_get_link_url);
#undef TAMSA_BIND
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
  state.Loaded.Api.tbr_do_message_loop_work();
  state.InLoopWork = false;
}

// The first argument after the program path, as far as the switch test needs it.
const wchar_t* FirstArgument(const wchar_t* commandLine) {
  const wchar_t* p = commandLine;
  if (*p == L'"') {
    p = std::wcschr(p + 1, L'"');
    if (p == nullptr) return L"";
    ++p;
  }
  while (*p > L' ') ++p;
  while (*p != L'\0' && *p <= L' ') ++p;
  return p;
}

}  // namespace

const TRuntimeApi& RuntimeNeeded() {
  TRuntimeState& state = State();
  if (state.Loaded.Library) return state.Loaded.Api;
  TLoadedRuntime loaded = LoadRuntime();
  // The main process gets -1 and goes on.
  loaded.Api.tbr_execute_process(GetCommandLineW());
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
  state.Initialized = loaded.Api.tbr_initialize(&settings) == 1;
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
  const wchar_t* commandLine = GetCommandLineW();
  const wchar_t* first = FirstArgument(commandLine);
  const size_t switchLength = std::wcslen(TBR_PROCESS_TYPE_SWITCH);
  if (std::wcsncmp(first, TBR_PROCESS_TYPE_SWITCH, switchLength) != 0) return -1;
  const TLoadedRuntime runtime = LoadRuntime();
  return runtime.Api.tbr_execute_process(commandLine);
}

void ShutdownBrowserRuntime() {
  TRuntimeState& state = State();
  if (state.Initialized) state.Loaded.Api.tbr_shutdown();
  state.Initialized = false;
  state.Kept.clear();
  state.Loaded = TLoadedRuntime{};
}
