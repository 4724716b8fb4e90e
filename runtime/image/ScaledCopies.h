// The copies of images scaled to the sizes they are drawn at, kept for the next paints while
// the most recently drawn of them, of all images, stay within a budget of bytes: a reader who
// scrolls through a topic full of screenshots keeps the copies of what is on screen, not of
// every picture passed. The copies are drawn on one thread, the UI thread; images may go on
// any.
#pragma once
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "runtime/image/Image.h"

namespace image {

class TScaledCopies {
public:
  // Some two and a half screens of 1024 x 768 covered with scaled pictures.
  static constexpr size_t Budget = 8u << 20;

  TScaledCopies(const TScaledCopies&) = delete;
  TScaledCopies& operator=(const TScaledCopies&) = delete;

  // The process's, which every image tells when it goes; never destroyed, as images may
  // outlive anything else at the end of the process.
  static TScaledCopies& Process();

  // source at width x height: the copy kept, else a new one that the least recently drawn
  // copies past the budget make room for (the newest stays, whatever its size); source
  // itself at its own size; null when that size is outside the bounds or scaling fails.
  // Valid until the next call for another size or image.
  const TImage* Get(const TImage& source, int width, int height);
  // Drops the copies of source, which is going.
  void Forget(const TImage& source);

private:
  TScaledCopies() = default;

  using TKey = std::tuple<const TImage*, int, int>;
  struct TCopy {
    TKey Key;
    std::unique_ptr<TImage> Image;
  };

  std::mutex FLock;
  std::list<TCopy> FCopies;  // most recently drawn first
  std::map<TKey, std::list<TCopy>::iterator> FIndex;
  size_t FBytes = 0;
};

}  // namespace image
