// Where the tests run. Product code never asks; a test whose expectation differs between Wine
// and Windows asks here and names the difference once, beside the expectation.
#pragma once
#include <windows.h>

inline bool RunningUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
