/*
 * Turns an answer's caching headers into a moment it stays fresh until, and keeps answers by
 * address in a store that evicts the least recently used. Store and Refresh build a new entry and
 * hand it to Put, which replaces the old slot and makes room. One mutex guards the map, the use
 * list and the byte total, which must change together; Drop takes no lock, so its callers hold it.
 * Entries are not altered once put in, so a reader may keep one after its eviction.
 */
#include "runtime/net/MemoryCache.h"

#include <winhttp.h>

#include <vector>

#include "base/Text.h"

namespace {
using TClock = std::chrono::steady_clock;

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\"");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\"") - first + 1);
}

// Cache-Control's directives, lower-cased, each with its value ("" when it has none).
std::map<std::wstring, std::wstring> Directives(const std::wstring& header) {
  std::map<std::wstring, std::wstring> directives;
  size_t start = 0;
  while (start <= header.size()) {
    // The last part ends at the header's size, so start becomes size + 1 and the loop stops.
    const size_t end = std::min(header.find(L',', start), header.size());
    const std::wstring part = header.substr(start, end - start);
    const size_t equals = part.find(L'=');
    const std::wstring name = LowerCase(Trimmed(part.substr(0, equals)));
    // "Max-Age=60" becomes max-age with "60"; a directive given twice keeps its last value.
    if (!name.empty()) directives[name] = equals == std::wstring::npos ? L"" : Trimmed(part.substr(equals + 1));
    start = end + 1;
  }
  return directives;
}

// An HTTP date in seconds since 1601; -1 when it is not one.
long long DateSeconds(const std::wstring& text) {
  SYSTEMTIME time{};
  FILETIME file{};
  if (text.empty() || !WinHttpTimeToSystemTime(text.c_str(), &time) || !SystemTimeToFileTime(&time, &file))
    return -1;
  // FILETIME counts 100-nanosecond steps, hence ten million to the second.
  return static_cast<long long>((static_cast<unsigned long long>(file.dwHighDateTime) << 32 | file.dwLowDateTime) /
                                10000000ull);
}

long long NowSeconds() {
  FILETIME file{};
  GetSystemTimeAsFileTime(&file);
  return static_cast<long long>((static_cast<unsigned long long>(file.dwHighDateTime) << 32 | file.dwLowDateTime) /
                                10000000ull);
}

long long Number(const std::wstring& text, long long otherwise) {
  // Digits only: "-5", "1.5" and an empty text all give otherwise.
  if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos) return otherwise;
  return std::wcstoll(text.c_str(), nullptr, 10);
}

// How long an answer stays fresh from now, by RFC 9111 section 4.2: max-age, else Expires
// against Date, else a tenth of the time since Last-Modified; less the age it came with.
long long FreshSeconds(const TCacheHeaders& headers, const std::map<std::wstring, std::wstring>& directives) {
  if (directives.count(L"no-cache") ||
      (headers.CacheControl.empty() && LowerCase(headers.Pragma).find(L"no-cache") != std::wstring::npos))
    return 0;
  const long long date = DateSeconds(headers.Date) >= 0 ? DateSeconds(headers.Date) : NowSeconds();
  long long lifetime = 0;
  // A max-age that is no number counts as 0 and still outranks Expires.
  if (auto maxAge = directives.find(L"max-age"); maxAge != directives.end()) {
    lifetime = Number(maxAge->second, 0);
  } else if (!headers.Expires.empty()) {
    lifetime = DateSeconds(headers.Expires) - date;  // an invalid date means already expired
  } else if (const long long modified = DateSeconds(headers.LastModified); modified >= 0 && modified < date) {
    // Modified five days (432000 s) before date gives 43200 s, twelve hours; from ten days on, the
    // one-day cap holds.
    lifetime = std::min((date - modified) / 10, 24ll * 3600);
  }
  // max-age=600 with Age 450 leaves 150 s; a negative result puts FreshUntil in the past.
  return lifetime - Number(headers.Age, 0);
}

// Answers kept without explicit freshness too (RFC 9110's heuristically cacheable ones).
bool KeptStatus(DWORD status) {
  for (DWORD kept : {200u, 203u, 204u, 300u, 301u, 308u, 404u, 410u})
    if (status == kept) return true;
  return false;
}

std::wstring Key(const std::wstring& url) { return url.substr(0, url.find(L'#')); }
}  // namespace

std::shared_ptr<const TCacheEntry> TMemoryCache::Find(const std::wstring& url) {
  std::lock_guard<std::mutex> lock(FLock);
  auto slot = FSlots.find(Key(url));
  if (slot == FSlots.end()) return nullptr;
  // Splicing moves the node itself, so the slot's Use iterator stays valid.
  FUses.splice(FUses.begin(), FUses, slot->second.Use);
  return slot->second.Entry;
}

void TMemoryCache::Store(const std::wstring& url, const TFetchResult& answer, const TCacheHeaders& headers) {
  const auto directives = Directives(headers.CacheControl);
  const bool kept = !answer.Failed && KeptStatus(answer.Status) && !directives.count(L"no-store") &&
                    Trimmed(headers.Vary) != L"*" && answer.Body.size() <= MaxEntry;
  // Forget takes the lock itself, so it must not be held here.
  if (!kept) return Forget(url);
  auto entry = std::make_shared<TCacheEntry>();
  entry->Answer = answer;
  entry->ETag = headers.ETag;
  entry->LastModified = headers.LastModified;
  entry->FreshUntil = TClock::now() + std::chrono::seconds(FreshSeconds(headers, directives));
  Put(Key(url), std::move(entry));
}

void TMemoryCache::Forget(const std::wstring& url) {
  std::lock_guard<std::mutex> lock(FLock);
  auto slot = FSlots.find(Key(url));
  if (slot != FSlots.end()) Drop(slot);
}

void TMemoryCache::Refresh(const std::wstring& url, const TCacheHeaders& headers) {
  std::shared_ptr<const TCacheEntry> old = Find(url);
  if (!old) return;
  // A copy, since other threads may still be reading the old entry; the body carries over.
  auto entry = std::make_shared<TCacheEntry>(*old);
  if (!headers.ETag.empty()) entry->ETag = headers.ETag;
  if (!headers.LastModified.empty()) entry->LastModified = headers.LastModified;
  entry->FreshUntil = TClock::now() + std::chrono::seconds(FreshSeconds(headers, Directives(headers.CacheControl)));
  Put(Key(url), std::move(entry));
}

void TMemoryCache::Put(const std::wstring& url, std::shared_ptr<const TCacheEntry> entry) {
  const size_t size = entry->Answer.Body.size() + (url.size() + entry->Answer.ContentType.size()) * sizeof(wchar_t);
  std::lock_guard<std::mutex> lock(FLock);
  auto slot = FSlots.find(url);
  // The old slot goes first, so its size is not counted against the new one and its address does
  // not stay twice in FUses.
  if (slot != FSlots.end()) Drop(slot);
  while (FSize + size > Capacity && !FUses.empty()) Drop(FSlots.find(FUses.back()));
  // Pushed before the slot is made, which takes FUses.begin() as its own node.
  FUses.push_front(url);
  FSlots[url] = TSlot{std::move(entry), FUses.begin(), size};
  FSize += size;
}

void TMemoryCache::Drop(std::map<std::wstring, TSlot>::iterator slot) {
  // The slot is erased last, as its Size and Use are read first.
  FSize -= slot->second.Size;
  FUses.erase(slot->second.Use);
  FSlots.erase(slot);
}
