// The process's HTTP cache: answers kept in memory by the HTTP caching rules (freshness from
// Cache-Control or Expires, revalidation by ETag or Last-Modified, no-store honoured), shared
// by every page, style sheet, image and script of the process, bounded in size with the least
// recently used answer going first. Nothing is written anywhere; it ends with the process.
#pragma once
#include <windows.h>

#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/Fetch.h"

// The headers of an answer that say how it may be kept.
struct TCacheHeaders {
  std::wstring CacheControl, Pragma, Expires, Date, LastModified, ETag, Age, Vary;
};

struct TCacheEntry {
  TFetchResult Answer;
  std::wstring ETag, LastModified;
  std::chrono::steady_clock::time_point FreshUntil;
  bool Fresh() const { return std::chrono::steady_clock::now() < FreshUntil; }
  bool Revalidatable() const { return !ETag.empty() || !LastModified.empty(); }
};

// Any thread.
class TMemoryCache {
public:
  static constexpr size_t Capacity = 32u << 20;
  // One answer may take up to this much: a single large download does not empty the cache.
  static constexpr size_t MaxEntry = Capacity / 8;

  // What is kept for url (without its fragment); null when nothing is. Counts as a use.
  std::shared_ptr<const TCacheEntry> Find(const std::wstring& url);
  // Keeps a complete answer where its status and headers allow it, in place of what was
  // kept for url; an answer that may not be kept drops the old one.
  void Store(const std::wstring& url, const TFetchResult& answer, const TCacheHeaders& headers);
  // A 304 for what is kept: its freshness (and validators) come from the new headers.
  void Refresh(const std::wstring& url, const TCacheHeaders& headers);
  // What is kept for url is stale now: a request that may change it (a POST, PUT or DELETE)
  // went through.
  void Forget(const std::wstring& url);

private:
  struct TSlot {
    std::shared_ptr<const TCacheEntry> Entry;
    std::list<std::wstring>::iterator Use;
    size_t Size = 0;
  };
  void Put(const std::wstring& url, std::shared_ptr<const TCacheEntry> entry);
  void Drop(std::map<std::wstring, TSlot>::iterator slot);

  std::mutex FLock;
  std::map<std::wstring, TSlot> FSlots;
  std::list<std::wstring> FUses;  // most recent first
  size_t FSize = 0;
};
