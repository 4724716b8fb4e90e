// Whether the runtime answers a challenge with the logged-on user's Windows credentials, as
// browsers do for the intranet: only Negotiate and NTLM (Basic and Digest would need a prompt,
// and the runtime has none: the server's 401 page is shown); to the proxy the system names;
// to hosts the zone settings let sign on silently, and never over plain HTTP outside the
// intranet zone.
#pragma once
#include <windows.h>

#include <string>

// The scheme to answer among those a 401 or 407 offers (WINHTTP_AUTH_SCHEME_* bits); 0 for none.
DWORD SignOnScheme(DWORD offered);

// Whether a server at url may be answered with the user's credentials, by the system's zone
// settings. On a thread with COM initialised (the UI thread).
bool MaySignOnTo(const std::wstring& url);
