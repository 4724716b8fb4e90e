// The script heap's small blocks: the engine asks for and frees a great many tiny blocks
// (objects, property tables, strings), which the system's allocator serves slowly. They come
// from large chunks here, in size classes, and a freed one is kept for the next of its class
// until the pool goes; larger blocks are the system's. One thread at a time.
#pragma once
#include <cstddef>

namespace script {

class TBlockPool {
public:
  TBlockPool() = default;
  ~TBlockPool();
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;

  // A block of at least size bytes, aligned as the system's allocator aligns; null when there
  // is no memory. Reallocate and Free take a block with the size it was last given for; a
  // block that could not move stays as it was.
  void* Allocate(size_t size);
  void* Reallocate(void* block, size_t size, size_t newSize);
  void Free(void* block, size_t size);

private:
  static constexpr size_t Granule = 8;
  static constexpr size_t Largest = 512;  // pooled up to this
  static constexpr size_t ChunkSize = 64 * 1024;
  static size_t ClassOf(size_t size) { return size ? (size + Granule - 1) / Granule : 1; }

  struct TFreeBlock {
    TFreeBlock* Next;
  };
  TFreeBlock* FFree[Largest / Granule + 1] = {};
  TFreeBlock* FChunks = nullptr;  // each chunk begins with the link to the one before
  unsigned char* FNext = nullptr;  // the rest of the newest chunk
  size_t FLeft = 0;
};

}  // namespace script
