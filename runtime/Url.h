// Canonical addresses, made by the system's URL library as a browser makes them (scheme and
// host lower-cased, dot segments resolved, default ports dropped). Every address the runtime
// asks about, shows or reports has been through here. Any thread.
#pragma once
#include <string>

// False when text is not an absolute address.
bool CanonicalUrl(const std::wstring& text, std::wstring& canonical);
// relative (a link, a Location header) against base; false when it makes no address.
bool ResolveUrl(const std::wstring& base, const std::wstring& relative, std::wstring& resolved);
// The scheme in lower case ("http", "file", ...), "" when there is none.
std::wstring UrlScheme(const std::wstring& canonical);
// The host name ("example.com", "127.0.0.1"), "" when there is none.
std::wstring UrlHost(const std::wstring& canonical);
