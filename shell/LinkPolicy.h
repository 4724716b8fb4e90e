// The link policy: where an address may go, decided from the help base address and the
// address alone. A pure function, safe on any thread; the window's handlers apply its answer.
#pragma once
#include <string>

// The maker's site: addresses on it open outside the viewer.
extern const std::wstring VendorSitePrefix;

enum class TLinkOutcome {
  InPlace,  // the browser goes there
  Outside,  // cancelled, and handed to the shell
  Refused,  // cancelled silently
};

// baseLower is the help base address with A-Z lowered; when it is empty, every address
// without user information is below it.
TLinkOutcome ClassifyLink(const std::wstring& baseLower, const std::wstring& url);
