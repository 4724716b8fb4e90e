/*
 * Picks the scheme that answers a sign-on challenge, and asks the system's URL zones whether an
 * address may have the user's credentials.
 */
#include "runtime/net/SignOn.h"

#include <urlmon.h>
#include <winhttp.h>
#include <wrl/client.h>

#include "runtime/Url.h"

DWORD SignOnScheme(DWORD offered) {
  if (offered & WINHTTP_AUTH_SCHEME_NEGOTIATE) return WINHTTP_AUTH_SCHEME_NEGOTIATE;
  if (offered & WINHTTP_AUTH_SCHEME_NTLM) return WINHTTP_AUTH_SCHEME_NTLM;
  return 0;
}

bool MaySignOnTo(const std::wstring& url) {
  Microsoft::WRL::ComPtr<IInternetSecurityManager> zones;
  if (FAILED(CoInternetCreateSecurityManager(nullptr, &zones, 0))) return false;
  DWORD zone = URLZONE_UNTRUSTED;
  DWORD policy = URLPOLICY_CREDENTIALS_MUST_PROMPT_USER;
  // A failed look-up refuses, and PUAF_NOUI keeps the system from prompting.
  if (FAILED(zones->MapUrlToZone(url.c_str(), &zone, 0)) ||
      FAILED(zones->ProcessUrlAction(url.c_str(), URLACTION_CREDENTIALS_USE, reinterpret_cast<BYTE*>(&policy),
                                     sizeof(policy), nullptr, 0, PUAF_NOUI, 0)))
    return false;
  const bool intranet = zone == URLZONE_INTRANET || zone == URLZONE_LOCAL_MACHINE;
  if (!intranet && UrlScheme(url) != L"https") return false;
  // The conditional policy allows silent sign-on in the intranet alone; https elsewhere needs the
  // outright one.
  return policy == URLPOLICY_CREDENTIALS_SILENT_LOGON_OK ||
         (policy == URLPOLICY_CREDENTIALS_CONDITIONAL_PROMPT && intranet);
}
