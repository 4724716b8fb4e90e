/* The binary interface between the browser control and the browser runtime library
   ("libcef.dll"). Plain C so that both sides can be built apart: the control binds every
   function below by name with GetProcAddress and refuses a library that lacks any of them.
   TBR_ENTRY_POINTS is the one list of those names; the control's table, the test harness's
   table and the check of the runtime's .def file are made from it.

   Threads: everything is called on the runtime's user-interface thread (the thread that
   called tbr_initialize and drives tbr_do_message_loop_work), except where a callback says
   otherwise. Strings are zero-terminated UTF-16; a string argument is never null. */
#ifndef TAMSA_ABI_RUNTIME_API_H
#define TAMSA_ABI_RUNTIME_API_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tbr_browser tbr_browser;       /* one browser: a window showing pages */
typedef struct tbr_frame tbr_frame;           /* a frame of a browser: main or inner */
typedef struct tbr_menu_model tbr_menu_model; /* the context menu about to be shown */
typedef struct tbr_drag_data tbr_drag_data;   /* what is being dragged onto a browser */

/* Settings of tbr_initialize; every field is passed through as the program sets it. */
typedef struct tbr_settings {
  int size; /* sizeof(tbr_settings) */
  int single_process;
  const wchar_t* browser_subprocess_path; /* "" : secondary processes are this executable */
  void* sandbox_info;
  int multi_threaded_message_loop;
  int windowless_rendering_enabled;
  int command_line_args_disabled;
  const wchar_t* cache_path; /* "" : the profile lives in memory only */
  int persist_session_cookies;
  const wchar_t* user_agent;
  const wchar_t* product_version;
  const wchar_t* locale;
  const wchar_t* log_file;
  int log_severity; /* 99: logging disabled */
  const wchar_t* javascript_flags;
  const wchar_t* resources_dir_path;
  const wchar_t* locales_dir_path;
  int pack_loading_disabled;
  int remote_debugging_port;
  int uncaught_exception_stack_size;
  int context_safety_implementation;
  int ignore_certificate_errors;
  unsigned background_color;
} tbr_settings;

/* What a pop-up asks for; the client may change it. */
typedef struct tbr_popup_features {
  int x, y, width, height; /* -1 where the page gave none */
  int menu_bar_visible, status_bar_visible, tool_bar_visible, scrollbars_visible;
} tbr_popup_features;

typedef struct tbr_window_info {
  DWORD style;
  DWORD ex_style;
  int x, y, width, height;
  HWND parent;
  const wchar_t* window_name;
} tbr_window_info;

typedef struct tbr_browser_settings {
  int size;
  int javascript_disabled; /* the runtime runs no scripts either way */
  int image_loading_disabled;
} tbr_browser_settings;

/* What a right-click hit. */
typedef struct tbr_context_menu_params {
  int x, y;                  /* in the browser window's client coordinates */
  const wchar_t* link_url;   /* "" when no link was hit */
  const wchar_t* page_url;
  const wchar_t* frame_url;
  const wchar_t* selection_text;
} tbr_context_menu_params;

/* The client: callbacks the control hands to a browser. "Cancel" answers are 1 to cancel,
   0 to go on. The context pointer is passed back unchanged. */
typedef struct tbr_client {
  int size; /* sizeof(tbr_client) */
  void* context;
  /* Before every navigation of every frame, redirect hops included (is_redirect 1). */
  int (*on_before_browse)(void* context, tbr_browser* browser, tbr_frame* frame,
                          const wchar_t* url, int is_redirect);
  /* Before a pop-up window is created. May be called on one of the runtime's own threads. */
  int (*on_before_popup)(void* context, tbr_browser* browser, tbr_frame* frame,
                         const wchar_t* target_url, const wchar_t* target_frame_name,
                         tbr_popup_features* features, tbr_window_info* window_info,
                         tbr_browser_settings* settings, int* no_javascript_access);
  /* Before the context menu is shown; no menu is shown for an empty model. */
  void (*on_before_context_menu)(void* context, tbr_browser* browser, tbr_frame* frame,
                                 const tbr_context_menu_params* params, tbr_menu_model* model);
  /* After a navigation of a frame has been committed. */
  void (*on_address_change)(void* context, tbr_browser* browser, tbr_frame* frame,
                            const wchar_t* url);
  /* When something is dragged onto the browser. */
  int (*on_drag_enter)(void* context, tbr_browser* browser, tbr_drag_data* drag_data,
                       DWORD allowed_operations);
} tbr_client;

/* A secondary-process start: returns -1 when the command line is the program's own (the
   caller goes on with its start-up), else the exit code (0 or more) of the secondary
   process's work, which has then been done. A secondary process is one whose first argument
   after the program path starts with "--type=" (TBR_PROCESS_TYPE_SWITCH). */
#define TBR_PROCESS_TYPE_SWITCH L"--type="
int tbr_execute_process(const wchar_t* command_line);
/* Once per process; 1 on success. */
int tbr_initialize(const tbr_settings* settings);
/* One iteration of the runtime's message loop. */
void tbr_do_message_loop_work(void);
/* In the process that initialised; closes every browser still open. */
void tbr_shutdown(void);

/* Creates a browser window as a visible child filling parent_rect of parent; synchronous.
   The client is copied; url "" loads nothing. Null on failure. */
tbr_browser* tbr_browser_create(HWND parent, const RECT* parent_rect, const wchar_t* url,
                                const tbr_client* client, const tbr_browser_settings* settings);
/* The browser's window (a child window of the parent given at creation). */
HWND tbr_browser_get_window(tbr_browser* browser);
/* Null once the browser is closing. */
tbr_frame* tbr_browser_get_main_frame(tbr_browser* browser);
void tbr_browser_stop_load(tbr_browser* browser);
/* Asks the browser to close; force 0 lets the page decide (this runtime always closes). The
   handle stays valid until tbr_browser_release. */
void tbr_browser_close(tbr_browser* browser, int force);
/* The caller's handle is no longer used; the runtime frees the browser once closed. */
void tbr_browser_release(tbr_browser* browser);

int tbr_frame_is_main(tbr_frame* frame);
/* The frame's committed address; valid until the next navigation or the callback's end. */
const wchar_t* tbr_frame_get_url(tbr_frame* frame);
/* Navigation through before-browse, asynchronous. */
void tbr_frame_load_url(tbr_frame* frame, const wchar_t* url);

int tbr_menu_model_get_count(tbr_menu_model* model);
/* Removes every item; 1 on success. */
int tbr_menu_model_clear(tbr_menu_model* model);

/* The dropped address ("" when none) of a drag. */
const wchar_t* tbr_drag_data_get_link_url(tbr_drag_data* drag_data);

/* Every entry point, by its name without the "tbr_" prefix. The build checks each .def
   file of a runtime against this list. */
#define TBR_ENTRY_POINTS(X)   \
  X(execute_process)          \
  X(initialize)               \
  X(do_message_loop_work)     \
  X(shutdown)                 \
  X(browser_create)           \
  X(browser_get_window)       \
  X(browser_get_main_frame)   \
  X(browser_stop_load)        \
  X(browser_close)            \
  X(browser_release)          \
  X(frame_is_main)            \
  X(frame_get_url)            \
  X(frame_load_url)           \
  X(menu_model_get_count)     \
  X(menu_model_clear)         \
  X(drag_data_get_link_url)

#ifdef __cplusplus
}

/* The entry points of a loaded runtime, one field a name of the list. */
struct TRuntimeEntryPoints {
#define TBR_ENTRY_POINT_FIELD(name) decltype(&::tbr_##name) name = nullptr;
  TBR_ENTRY_POINTS(TBR_ENTRY_POINT_FIELD)
#undef TBR_ENTRY_POINT_FIELD
};

/* Binds every entry point of library by name; false when any is missing. */
inline bool BindRuntimeEntryPoints(HMODULE library, TRuntimeEntryPoints& table) {
  bool complete = true;
#define TBR_ENTRY_POINT_BIND(name)                                              \
  table.name = reinterpret_cast<decltype(table.name)>(                          \
      reinterpret_cast<void*>(GetProcAddress(library, "tbr_" #name)));          \
  complete = complete && table.name != nullptr;
  TBR_ENTRY_POINTS(TBR_ENTRY_POINT_BIND)
#undef TBR_ENTRY_POINT_BIND
  return complete;
}
#endif

#endif
