// The browser runtime library "libcef.dll": loading it and binding its entry points by name,
// initialising it once per process, the 10 ms timer that drives its message loop, the
// secondary-process start, and shutting it down at the end. Main thread only, except
// Runtime(), which any thread may call once the runtime is up.
#pragma once
#include <memory>

#include "abi/RuntimeApi.h"

// Every entry point of the runtime, bound by name.
using TRuntimeApi = TRuntimeEntryPoints;

// Loads, binds and initialises the runtime on first use. Raises Exception with the system's
// text when the library cannot be loaded, or "Invalid CEF Library version" when it lacks an
// entry point (the library is then unloaded again).
const TRuntimeApi& RuntimeNeeded();
// The runtime brought up by RuntimeNeeded.
const TRuntimeApi& Runtime();

// Keeps an object alive until the runtime has been shut down, for context records that the
// runtime may still hand to callbacks after a browser was released.
void KeepUntilRuntimeShutdown(std::shared_ptr<void> object);

// The message-loop timer runs while at least one of these exists; its ticks do nothing until
// the runtime is up, and nothing while an iteration is still running.
class TRuntimeTimerUse {
public:
  TRuntimeTimerUse();
  ~TRuntimeTimerUse();
  TRuntimeTimerUse(const TRuntimeTimerUse&) = delete;
  TRuntimeTimerUse& operator=(const TRuntimeTimerUse&) = delete;
};

// For the main routine, first of all: a start whose first argument is the runtime's process
// switch loads the runtime, does its work and returns its exit code (0 or more); any other
// start returns -1 at once, loading nothing. Raises as RuntimeNeeded does.
int RunSecondaryBrowserProcess();

// For the main routine, last of all: shuts the runtime down if this process initialised it,
// and unloads the library. Does nothing when it was never loaded.
void ShutdownBrowserRuntime();
