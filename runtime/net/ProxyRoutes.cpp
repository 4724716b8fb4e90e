#include "runtime/net/ProxyRoutes.h"

#include "base/Text.h"

namespace {
using TGlobalText = TOwner<LPWSTR, GlobalFree>;

// Windows 8.1 (6.3) and later resolve the user's proxy settings in WinHTTP itself. The true
// version, which no manifest hides.
bool SystemResolvesProxies() {
  using TGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto getVersion = reinterpret_cast<TGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!getVersion || getVersion(&version) != 0) return false;
  return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 3);
}

std::wstring HostOf(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return {};
  return LowerCase(std::wstring(parts.lpszScheme, parts.dwSchemeLength)) + L"://" +
         LowerCase(std::wstring(parts.lpszHostName, parts.dwHostNameLength)) + L":" + std::to_wstring(parts.nPort);
}

// The loopback names the system never sends through a proxy, whatever the settings say.
bool IsLoopback(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  const std::wstring host = LowerCase(std::wstring(parts.lpszHostName, parts.dwHostNameLength));
  return host == L"localhost" || host == L"127.0.0.1" || host == L"::1" || host == L"[::1]";
}

std::wstring Taken(LPWSTR text) {
  TGlobalText owned(text);
  return text ? std::wstring(text) : std::wstring();
}
}  // namespace

TProxyRoutes::TProxyRoutes(std::wstring userAgent, WINHTTP_STATUS_CALLBACK callback)
    : FUserAgent(std::move(userAgent)), FCallback(callback) {
  if (SystemResolvesProxies()) {
    FSystemResolves = true;
    FMain.reset(Open(WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS));
    if (FMain) return;
    FSystemResolves = false;  // refused after all: the settings are read here instead
  }
  FMain.reset(Open(WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS));
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return;
  FAutoDetect = settings.fAutoDetect != FALSE;
  FScriptUrl = Taken(settings.lpszAutoConfigUrl);
  FFixedProxy = Taken(settings.lpszProxy);
  FFixedBypass = Taken(settings.lpszProxyBypass);
}

TProxyRoutes::~TProxyRoutes() = default;

HINTERNET TProxyRoutes::Open(DWORD access, const wchar_t* proxy, const wchar_t* bypass) {
  HINTERNET session = WinHttpOpen(FUserAgent.c_str(), access, proxy, bypass, WINHTTP_FLAG_ASYNC);
  if (!session) return nullptr;
  // Connection, sending, answer: a server that never answers is given up. Name resolution
  // keeps WinHTTP's default, the system resolver's own limits: with a time-out of its own,
  // WinHTTP may resolve each new connection on a second pool thread that waits beside the
  // request's, and every such thread holds its whole stack for seconds after.
  WinHttpSetTimeouts(session, 0, 10000, 30000, 30000);
  WinHttpSetStatusCallback(session, FCallback, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                           0);
  return session;
}

HINTERNET TProxyRoutes::Named(const std::wstring& proxy, const std::wstring& bypass) {
  if (proxy.empty()) return FMain.get();
  std::lock_guard<std::mutex> lock(FLock);
  TInternetHandle& session = FNamed[proxy + L"\n" + bypass];
  if (!session)
    session.reset(Open(WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                       bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str()));
  return session ? session.get() : FMain.get();
}

bool TProxyRoutes::Known(const std::wstring& url) {
  std::lock_guard<std::mutex> lock(FLock);
  return FSystemResolves || (!FAutoDetect && FScriptUrl.empty()) || IsLoopback(url) ||
         FHostProxies.count(HostOf(url)) > 0;
}

HINTERNET TProxyRoutes::SessionFor(const std::wstring& url) {
  if (FSystemResolves || IsLoopback(url)) return FMain.get();  // the system's session bypasses loopback itself
  std::wstring proxy;
  if (!AskScript(url, proxy)) return Named(FFixedProxy, FFixedBypass);
  return Named(proxy, {});
}

bool TProxyRoutes::AskScript(const std::wstring& url, std::wstring& proxy) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    auto known = FHostProxies.find(HostOf(url));
    if (known != FHostProxies.end()) {
      proxy = known->second;
      return true;
    }
    if (!FAutoDetect && FScriptUrl.empty()) return false;
  }
  // Auto-detection first, then the configured script, as the system's browser does.
  for (const bool detect : {true, false}) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    std::wstring script;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (detect ? !FAutoDetect : FScriptUrl.empty()) continue;
      script = FScriptUrl;
    }
    options.dwFlags = detect ? WINHTTP_AUTOPROXY_AUTO_DETECT : WINHTTP_AUTOPROXY_CONFIG_URL;
    options.dwAutoDetectFlags = detect ? WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A : 0;
    options.lpszAutoConfigUrl = detect ? nullptr : script.c_str();
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO answer{};
    if (WinHttpGetProxyForUrl(FMain.get(), url.c_str(), &options, &answer)) {
      const std::wstring list = Taken(answer.lpszProxy);
      Taken(answer.lpszProxyBypass);
      proxy = answer.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? list : L"";
      std::lock_guard<std::mutex> lock(FLock);
      FHostProxies[HostOf(url)] = proxy;
      return true;
    }
    // Nothing to detect, or no script to be had: not asked again this run.
    std::lock_guard<std::mutex> lock(FLock);
    if (detect) FAutoDetect = false;
    else FScriptUrl.clear();
  }
  return false;
}
