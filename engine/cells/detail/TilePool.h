#pragma once
#include <cstdint>

// Tile memory for the paint-cell maps. Tiles are carved from 2 MB blocks aligned for the
// system's large pages, so filling them faults a block in at a time instead of a page at a
// time, and a block goes back to the system whole once its last tile is freed.
namespace tilepool {

// `count` tiles of kPaintTileBytes each into `out`, their contents unset. False, with nothing
// taken, when memory runs out (a block's record comes from the allocation hooks). The new blocks
// it maps lie side by side, so they go back in one call too.
bool Take(void** out, uint32_t count);
// One tile for a map that makes its tiles one at a time (painting, reading planes); null when
// memory runs out. *zeroed tells whether its bytes are known to be 0: a slot not handed out
// since its block was mapped. While the allocation hooks are replaced (a test failing
// allocations, a host counting memory) the tile is one allocation of theirs instead, so that
// every tile is theirs to count or refuse; Give then answers false for it.
void* TakeOne(bool* zeroed);
// Gives a tile back when it came from the pool; false (nothing done) for any other memory.
bool Give(void* tile);
// Blocks the pool holds from the system, for tests.
uint32_t BlockCount();

// While one lives, blocks whose tiles are all freed stay mapped; the last one to go gives them
// back together, neighbours in one call, instead of one system call (and one flush of every
// processor's address cache) a block. For freeing a whole map's tiles.
class ReleaseBatch {
 public:
  ReleaseBatch();
  ~ReleaseBatch();
  ReleaseBatch(const ReleaseBatch&) = delete;
  ReleaseBatch& operator=(const ReleaseBatch&) = delete;
};

}  // namespace tilepool
