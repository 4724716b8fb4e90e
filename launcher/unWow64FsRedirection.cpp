/*
 * Resolves two kernel32 entry points by name on first use and calls through the stored pointers,
 * so it links and runs where they do not exist. The free functions share one object over
 * kernel32.dll, and its operations go through Available, which triggers the one lookup; no set-up
 * call is needed.
 */
#include "launcher/unWow64FsRedirection.h"

namespace {

TWow64FsRedirection gKernel32(L"kernel32.dll");

template <typename T>
T EntryPoint(HMODULE module, const char* name) {
  // A name the module does not export comes back as null, which Available later reads as missing.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool Wow64FsRedirectionAvailable() { return gKernel32.Available(); }
bool Wow64FsRedirectionDisable(PVOID& OldValue) { return gKernel32.Disable(OldValue); }
bool Wow64FsRedirectionRevert(PVOID OldValue) { return gKernel32.Revert(OldValue); }

void TWow64FsRedirection::LookUp() {
  // Not LoadLibrary: the module is expected to be loaded already, and no reference is taken
  // that would need releasing.
  const HMODULE module = GetModuleHandleW(FModuleName);
  if (module == nullptr) return;
  FDisable = EntryPoint<TDisableFunction>(module, "Wow64DisableWow64FsRedirection");
  FRevert = EntryPoint<TRevertFunction>(module, "Wow64RevertWow64FsRedirection");
}

bool TWow64FsRedirection::Available() {
  std::call_once(FLookedUp, [this] { LookUp(); });
  return FDisable != nullptr && FRevert != nullptr;
}

bool TWow64FsRedirection::Disable(PVOID& OldValue) {
  if (!Available()) return false;
  // Starts as null, so a switch that fails without storing a value leaves null in OldValue.
  PVOID value = nullptr;
  const BOOL switched = FDisable(&value);
  OldValue = value;
  return switched != FALSE;
}

bool TWow64FsRedirection::Revert(PVOID OldValue) {
  if (!Available()) return false;
  return FRevert(OldValue) != FALSE;
}
