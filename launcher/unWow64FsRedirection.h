// Switches the calling thread's WOW64 file-system redirection off and back on, through the
// two kernel32 functions looked up by name once (they are missing on older systems).
// Every operation answers false, and calls nothing, when either function is missing.
#pragma once
#include <windows.h>

#include <mutex>

bool Wow64FsRedirectionAvailable();
// Writes the system's saved value into OldValue whenever the functions exist.
bool Wow64FsRedirectionDisable(PVOID& OldValue);
bool Wow64FsRedirectionRevert(PVOID OldValue);

// The lookup and the three operations over one named, already loaded module. The functions
// above use the one over "kernel32.dll"; tests make their own over modules of their choice.
class TWow64FsRedirection {
public:
  constexpr explicit TWow64FsRedirection(const wchar_t* moduleName) : FModuleName(moduleName) {}
  TWow64FsRedirection(const TWow64FsRedirection&) = delete;
  TWow64FsRedirection& operator=(const TWow64FsRedirection&) = delete;

  bool Available();
  bool Disable(PVOID& OldValue);
  bool Revert(PVOID OldValue);

private:
  using TDisableFunction = BOOL(WINAPI*)(PVOID*);
  using TRevertFunction = BOOL(WINAPI*)(PVOID);

  void LookUp();

  const wchar_t* FModuleName;
  TDisableFunction FDisable = nullptr;
  TRevertFunction FRevert = nullptr;
  // Done once, whatever it finds; call_once publishes both entry points to every caller.
  std::once_flag FLookedUp;
};
