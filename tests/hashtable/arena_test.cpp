/*
 * Checks the arena through Make, Allocate, Free, AllocateZeroed and Destroy. Each piece is filled
 * with its own mark byte, so an overlap shows up as a piece whose bytes were overwritten by a
 * later fill. Freed pieces go back to the arena with their size, and the arena is expected to hand
 * them out again.
 */
#include "hashtable/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace hashtable {
namespace {

struct Piece {
  uint8_t* bytes;
  size_t size;
  uint8_t mark;
};

bool Intact(const Piece& piece) {
  for (size_t i = 0; i < piece.size; ++i) {
    if (piece.bytes[i] != piece.mark) return false;
  }
  return true;
}

// Sizes around every class edge, a zero size and large pieces: filled
// pieces must never overlap, also after freed pieces are handed out again.
TEST(Arena, PiecesNeverOverlapAcrossReuse) {
  Arena* arena = Arena::Make();
  ASSERT_NE(arena, nullptr);
  // Fifteen sizes plus the two around kLargePiece make 17. At three copies each, a pass takes 51
  // pieces, so the two passes use marks 1 to 102 and no uint8_t mark repeats.
  std::vector<size_t> sizes = {0, 1, 7, 8, 9, 255, 256, 257, 320, 321, 511, 512, 513, 4095, 70000};
  sizes.push_back(Arena::kLargePiece);
  sizes.push_back(Arena::kLargePiece + 1);
  std::vector<Piece> pieces;
  uint8_t mark = 0;
  auto allocate_all = [&] {
    for (size_t size : sizes) {
      for (int copy = 0; copy < 3; ++copy) {
        auto* bytes = static_cast<uint8_t*>(arena->Allocate(size));
        ASSERT_NE(bytes, nullptr);
        // Each piece, even one of size 0, must be 8-byte aligned and non-null.
        ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 8, 0u);
        std::memset(bytes, ++mark, size);
        pieces.push_back({bytes, size, mark});
      }
    }
  };
  allocate_all();
  std::vector<Piece> kept;
  // Frees every even-indexed piece, so the second pass can take freed space lying between pieces
  // that are still filled.
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i % 2 == 0) arena->Free(pieces[i].bytes, pieces[i].size);
    else kept.push_back(pieces[i]);
  }
  pieces = kept;
  allocate_all();
  // Checked only after all allocations are done, so a new piece written over a kept one, or over
  // another new one, is caught.
  for (const Piece& piece : pieces) EXPECT_TRUE(Intact(piece)) << piece.size;
  Arena::Destroy(arena);
}

TEST(Arena, ZeroedPiecesAreZeroEvenWhenReused) {
  Arena* arena = Arena::Make();
  ASSERT_NE(arena, nullptr);
  for (size_t size : {size_t{88}, Arena::kLargePiece + 8}) {
    void* dirty = arena->Allocate(size);
    std::memset(dirty, 0xAB, size);
    // The freed piece was left dirty with 0xAB, so a zeroed request served from it must clear
    // every byte. The two sizes, 88 and kLargePiece + 8, cover a small piece and a large one.
    arena->Free(dirty, size);
    auto* zeroed = static_cast<uint8_t*>(arena->AllocateZeroed(size));
    ASSERT_NE(zeroed, nullptr);
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(zeroed[i], 0) << size << " at " << i;
  }
  Arena::Destroy(arena);
}

}  // namespace
}  // namespace hashtable
