/*
 * Keeps scaled copies in a list, the latest used first, with a map from source and size to list
 * positions. Get and Forget change both together with FBytes under FLock, so the three agree
 * whenever the lock is free.
 */
#include "runtime/image/ScaledCopies.h"

#include <climits>
#include <vector>

#include "runtime/image/Scale.h"

namespace image {

namespace {

size_t Bytes(const TImage& image) { return static_cast<size_t>(image.Width()) * image.Height() * sizeof(uint32_t); }

}  // namespace

TScaledCopies& TScaledCopies::Process() {
  static TScaledCopies* const copies = new TScaledCopies;
  return *copies;
}

const TImage* TScaledCopies::Get(const TImage& source, int width, int height) {
  if (width == source.Width() && height == source.Height()) return &source;
  const TKey key{&source, width, height};
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (auto found = FIndex.find(key); found != FIndex.end()) {
      // Splicing moves the node without invalidating its iterator, so the index needs no update.
      FCopies.splice(FCopies.begin(), FCopies, found->second);
      return FCopies.front().Image.get();
    }
  }
  // Scaled outside the lock, as an image that goes (one that fails to be made too) tells this
  // object; so are the copies dropped.
  std::unique_ptr<TImage> scaled = Scale(source, width, height);
  if (!scaled) return nullptr;
  // Declared before the lock, so its images are destroyed after the unlock: their destructors call
  // Forget, which takes the same mutex.
  std::vector<std::unique_ptr<TImage>> dropped;
  std::lock_guard<std::mutex> lock(FLock);
  if (auto found = FIndex.find(key); found != FIndex.end()) {  // made meanwhile on another thread
    dropped.push_back(std::move(scaled));
    return found->second->Image.get();
  }
  const TImage* made = scaled.get();
  FBytes += Bytes(*made);
  FCopies.push_front({key, std::move(scaled)});
  FIndex[key] = FCopies.begin();
  // Three copies of 1024 x 768 take 9,437,184 bytes against a budget of 8,388,608, so the oldest
  // goes.
  while (FBytes > Budget && FCopies.size() > 1) {
    TCopy& oldest = FCopies.back();
    FBytes -= Bytes(*oldest.Image);
    FIndex.erase(oldest.Key);
    dropped.push_back(std::move(oldest.Image));
    FCopies.pop_back();
  }
  return made;
}

void TScaledCopies::Forget(const TImage& source) {
  std::vector<std::unique_ptr<TImage>> dropped;
  std::lock_guard<std::mutex> lock(FLock);
  // INT_MIN sorts before any real size, so this finds the first of the source's entries, which lie
  // together in the map.
  auto first = FIndex.lower_bound(TKey{&source, INT_MIN, INT_MIN});
  auto last = first;
  for (; last != FIndex.end() && std::get<0>(last->first) == &source; ++last) {
    FBytes -= Bytes(*last->second->Image);
    dropped.push_back(std::move(last->second->Image));
    FCopies.erase(last->second);
  }
  FIndex.erase(first, last);
}

}  // namespace image
