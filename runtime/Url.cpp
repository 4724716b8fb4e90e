#include "runtime/Url.h"

#include <urlmon.h>
#include <wrl/client.h>

#include "base/Text.h"
#include "runtime/Handles.h"

using Microsoft::WRL::ComPtr;

namespace {
std::wstring AbsoluteText(IUri* uri) {
  TBstr text;
  if (FAILED(uri->GetAbsoluteUri(text.put())) || !text) return {};
  return std::wstring(text.get(), SysStringLen(text.get()));
}
}  // namespace

bool CanonicalUrl(const std::wstring& text, std::wstring& canonical) {
  ComPtr<IUri> uri;
  if (text.empty() || FAILED(CreateUri(text.c_str(), Uri_CREATE_CANONICALIZE, 0, &uri)))
    return false;
  canonical = AbsoluteText(uri.Get());
  return !canonical.empty();
}

bool ResolveUrl(const std::wstring& base, const std::wstring& relative, std::wstring& resolved) {
  ComPtr<IUri> baseUri;
  ComPtr<IUri> relativeUri;
  ComPtr<IUri> combined;
  if (FAILED(CreateUri(base.c_str(), Uri_CREATE_CANONICALIZE, 0, &baseUri)) ||
      FAILED(CreateUri(relative.c_str(), Uri_CREATE_ALLOW_RELATIVE | Uri_CREATE_CANONICALIZE, 0,
                       &relativeUri)) ||
      FAILED(CoInternetCombineIUri(baseUri.Get(), relativeUri.Get(), 0, &combined, 0)))
    return false;
  // A second pass canonicalises what combining produced (dot segments of the joined path).
  return CanonicalUrl(AbsoluteText(combined.Get()), resolved);
}

std::wstring UrlScheme(const std::wstring& canonical) {
  const size_t colon = canonical.find(L':');
  if (colon == std::wstring::npos) return {};
  return LowerCase(canonical.substr(0, colon));
}

std::wstring UrlHost(const std::wstring& canonical) {
  ComPtr<IUri> uri;
  TBstr host;
  if (FAILED(CreateUri(canonical.c_str(), Uri_CREATE_CANONICALIZE, 0, &uri)) || uri->GetHost(host.put()) != S_OK ||
      !host)
    return {};
  return std::wstring(host.get(), SysStringLen(host.get()));
}
