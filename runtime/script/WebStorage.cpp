/*
 * Finds items by a linear search in the vector of their origin and area, and keeps a running
 * character count beside it, so that the limit check needs no recount. Set and Remove must change
 * both together. Looking an area up creates it when absent, and Clear erases it with its count.
 */
#include "runtime/script/WebStorage.h"

#include <algorithm>

namespace script {

const TWebStorage::TItems& TWebStorage::Items(const std::wstring& origin, const std::wstring& area) {
  return FAreas[{origin, area}].Items;
}

bool TWebStorage::Set(const std::wstring& origin, const std::wstring& area, const std::wstring& name,
                      const std::wstring& value) {
  TArea& stored = FAreas[{origin, area}];
  auto item = std::find_if(stored.Items.begin(), stored.Items.end(), [&](const auto& each) { return each.first == name; });
  size_t old = item == stored.Items.end() ? 0 : name.size() + item->second.size();
  // Replacing gives the old item's size back first: "a" going from 3 to 5 characters takes an area
  // of 4 to 4 - 4 + 1 + 5 = 6.
  size_t size = stored.Size - old + name.size() + value.size();
  if (size > kAreaLimit) return false;
  if (item == stored.Items.end()) stored.Items.emplace_back(name, value);
  else item->second = value;
  stored.Size = size;
  return true;
}

void TWebStorage::Remove(const std::wstring& origin, const std::wstring& area, const std::wstring& name) {
  TArea& stored = FAreas[{origin, area}];
  auto item = std::find_if(stored.Items.begin(), stored.Items.end(), [&](const auto& each) { return each.first == name; });
  if (item == stored.Items.end()) return;
  stored.Size -= name.size() + item->second.size();
  stored.Items.erase(item);
}

void TWebStorage::Clear(const std::wstring& origin, const std::wstring& area) { FAreas.erase({origin, area}); }

}  // namespace script
