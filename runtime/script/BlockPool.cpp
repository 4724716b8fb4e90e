/*
 * Serves small blocks from their class's free list first, then by cutting the newest chunk, and
 * passes larger ones to malloc. No block records where it came from, so the size handed back
 * decides where it returns.
 */
#include "runtime/script/BlockPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace script {

namespace {
// A chunk's first granule holds its link, so that its blocks stay aligned as malloc's are.
constexpr size_t kChunkHeader = 8;
}  // namespace

TBlockPool::~TBlockPool() {
  // Only chunks are freed here; blocks above Largest must already have been freed one by one.
  while (TFreeBlock* chunk = FChunks) {
    FChunks = chunk->Next;
    std::free(chunk);
  }
}

void* TBlockPool::Allocate(size_t size) {
  if (size > Largest) return std::malloc(size);
  const size_t kind = ClassOf(size);
  if (TFreeBlock* block = FFree[kind]) {
    FFree[kind] = block->Next;
    return block;
  }
  const size_t bytes = kind * Granule;
  if (FLeft < bytes) {
    auto* chunk = static_cast<unsigned char*>(std::malloc(ChunkSize));
    // The rest is a multiple of 8 and smaller than bytes, so it fills its class exactly: 40 bytes
    // go to class 5.
    if (!chunk) return nullptr;
    // What was left of the last chunk goes to its class's free list.
    if (FLeft > 0) Free(FNext, FLeft);
    auto* link = reinterpret_cast<TFreeBlock*>(chunk);
    link->Next = FChunks;
    FChunks = link;
    FNext = chunk + kChunkHeader;
    FLeft = ChunkSize - kChunkHeader;
  }
  void* block = FNext;
  FNext += bytes;
  FLeft -= bytes;
  return block;
}

void* TBlockPool::Reallocate(void* block, size_t size, size_t newSize) {
  if (size > Largest && newSize > Largest) return std::realloc(block, newSize);
  // 17 and 24 bytes are both class 3, so the block stays; 25 is class 4 and moves.
  if (size <= Largest && newSize <= Largest && ClassOf(size) == ClassOf(newSize)) return block;
  void* moved = Allocate(newSize);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(size, newSize));
  Free(block, size);
  return moved;
}

void TBlockPool::Free(void* block, size_t size) {
  if (!block) return;
  if (size > Largest) return std::free(block);
  auto* freed = static_cast<TFreeBlock*>(block);
  const size_t kind = ClassOf(size);
  freed->Next = FFree[kind];
  FFree[kind] = freed;
}

}  // namespace script
