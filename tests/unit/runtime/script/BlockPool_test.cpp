// The script heap's block pool: blocks of every size keep their bytes apart from each other,
// across chunks and through moves between size classes and to and from the system's blocks,
// and a freed block serves the next of its class.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/script/BlockPool.h"

namespace {

struct TBlock {
  unsigned char* Data;
  size_t Size;
  unsigned char Mark;
};

void Fill(const TBlock& block) { std::memset(block.Data, block.Mark, block.Size); }

bool Intact(const TBlock& block, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (block.Data[i] != block.Mark) return false;
  return true;
}

TEST(BlockPool, BlocksOfEverySizeKeepTheirBytesAcrossChunks) {
  script::TBlockPool pool;
  std::vector<TBlock> blocks;
  // Far more than one chunk, in sizes around the class edges and past the pooled ones.
  const size_t sizes[] = {0, 1, 7, 8, 9, 24, 100, 511, 512, 513, 4000};
  for (int round = 0; round < 400; ++round)
    for (size_t size : sizes) {
      TBlock block{static_cast<unsigned char*>(pool.Allocate(size)), size, static_cast<unsigned char>(blocks.size())};
      ASSERT_NE(block.Data, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data) % 8, 0u);
      Fill(block);
      blocks.push_back(block);
    }
  for (const TBlock& block : blocks) EXPECT_TRUE(Intact(block, block.Size)) << block.Size;
  // Every other one freed and made again: the rest are untouched.
  for (size_t i = 0; i < blocks.size(); i += 2) pool.Free(blocks[i].Data, blocks[i].Size);
  for (size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].Data = static_cast<unsigned char*>(pool.Allocate(blocks[i].Size));
    blocks[i].Mark ^= 0xFF;
    Fill(blocks[i]);
  }
  for (const TBlock& block : blocks) EXPECT_TRUE(Intact(block, block.Size)) << block.Size;
  for (const TBlock& block : blocks) pool.Free(block.Data, block.Size);
}

TEST(BlockPool, AMovedBlockKeepsWhatFits) {
  const struct {
    size_t From, To;
  } moves[] = {
      {10, 12},     // the same class
      {10, 200},    // a larger class
      {300, 20},    // a smaller class
      {100, 5000},  // to the system's
      {5000, 100},  // from the system's
      {5000, 90000},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(std::to_string(move.From) + " -> " + std::to_string(move.To));
    script::TBlockPool pool;
    TBlock neighbour{static_cast<unsigned char*>(pool.Allocate(move.From)), move.From, 0x5A};
    TBlock block{static_cast<unsigned char*>(pool.Allocate(move.From)), move.From, 0xC3};
    Fill(neighbour);
    Fill(block);
    block.Data = static_cast<unsigned char*>(pool.Reallocate(block.Data, move.From, move.To));
    ASSERT_NE(block.Data, nullptr);
    EXPECT_TRUE(Intact(block, std::min(move.From, move.To)));
    block.Size = move.To;
    Fill(block);
    EXPECT_TRUE(Intact(neighbour, neighbour.Size));
    pool.Free(block.Data, block.Size);
    pool.Free(neighbour.Data, neighbour.Size);
  }
}

TEST(BlockPool, AFreedBlockServesTheNextOfItsClass) {
  script::TBlockPool pool;
  void* first = pool.Allocate(40);
  pool.Free(first, 40);
  EXPECT_EQ(pool.Allocate(35), first);
  EXPECT_NE(pool.Allocate(40), first);
}

}  // namespace
