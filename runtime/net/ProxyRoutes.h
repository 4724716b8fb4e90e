// Which way a request leaves, by the user's own Internet settings, as the browsers on the same
// desktop go. From Windows 8.1 on, WinHTTP follows those settings itself (a session opened
// with the automatic proxy). Before that, the runtime reads them once: an auto-configuration
// script or auto-detection is asked per host (the answer kept for the run), else the fixed
// proxy with its bypass list is used, else requests go direct. The machine's own loopback
// address always goes direct, as the system's bypass rules send it, without a look-up. Each
// distinct proxy gets a session of its own, opened when first needed; all of them close with
// this object.
#pragma once
#include <windows.h>
#include <winhttp.h>

#include <map>
#include <mutex>
#include <string>

#include "base/Handle.h"

class TProxyRoutes {
public:
  // Sessions are asynchronous and report to callback.
  TProxyRoutes(std::wstring userAgent, WINHTTP_STATUS_CALLBACK callback);
  ~TProxyRoutes();
  TProxyRoutes(const TProxyRoutes&) = delete;
  TProxyRoutes& operator=(const TProxyRoutes&) = delete;

  // The session for requests that need no lookup: the system's own (automatic) or direct.
  HINTERNET Main() const { return FMain.get(); }
  // Whether the session a request to url takes is known without a lookup that may block.
  bool Known(const std::wstring& url);
  // The session for requests to url; may download the auto-configuration script, so it is
  // called off the UI thread where Known says no. Any thread.
  HINTERNET SessionFor(const std::wstring& url);

private:
  using TInternetHandle = TOwner<HINTERNET, WinHttpCloseHandle>;
  HINTERNET Open(DWORD access, const wchar_t* proxy, const wchar_t* bypass);
  HINTERNET Named(const std::wstring& proxy, const std::wstring& bypass);
  // The script's (or auto-detection's) proxy list for url; false when there is none to ask
  // or it could not be had (then the fixed settings hold, as browsers fall back).
  bool AskScript(const std::wstring& url, std::wstring& proxy);

  std::wstring FUserAgent;
  WINHTTP_STATUS_CALLBACK FCallback;
  TInternetHandle FMain;
  bool FSystemResolves = false;
  std::mutex FLock;
  bool FAutoDetect = false;
  std::wstring FScriptUrl;
  std::wstring FFixedProxy, FFixedBypass;
  std::map<std::wstring, std::wstring> FHostProxies;  // host -> the script's answer ("" direct)
  std::map<std::wstring, TInternetHandle> FNamed;      // proxy and bypass -> its session
};
