// What scripts keep for an origin while the process runs: localStorage, sessionStorage and
// cookies, in memory only and shared by every document of that origin that the runtime shows.
// Nothing is written to disk, so every start begins empty. One thread at a time.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace script {

class TWebStorage {
public:
  // Items in the order they were first set.
  using TItems = std::vector<std::pair<std::wstring, std::wstring>>;

  // Characters (names and values) one area of one origin may hold, as browsers allow 5 MB.
  static constexpr size_t kAreaLimit = size_t(5) << 20;

  const TItems& Items(const std::wstring& origin, const std::wstring& area);
  // False, changing nothing, when the area would go past its limit.
  bool Set(const std::wstring& origin, const std::wstring& area, const std::wstring& name, const std::wstring& value);
  void Remove(const std::wstring& origin, const std::wstring& area, const std::wstring& name);
  void Clear(const std::wstring& origin, const std::wstring& area);

private:
  struct TArea {
    TItems Items;
    size_t Size = 0;
  };
  std::map<std::pair<std::wstring, std::wstring>, TArea> FAreas;
};

}  // namespace script
