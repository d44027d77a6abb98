#pragma once
#include <cstdint>

// Tile memory for maps that take many tiles at once (paging in). Tiles are carved from 2 MB
// blocks aligned for the system's large pages, so filling them faults a block in at a time
// instead of a page at a time, and a block goes back to the system whole once its last tile is
// freed. Single tiles made while painting keep coming from the allocation hooks.
namespace tilepool {

// `count` tiles of kPaintTileBytes each into `out`, their contents unset. False, with nothing
// taken, when memory runs out (a block's record comes from the allocation hooks).
bool Take(void** out, uint32_t count);
// Gives a tile back when it came from the pool; false (nothing done) for any other memory.
bool Give(void* tile);
// Blocks the pool holds from the system, for tests.
uint32_t BlockCount();

}  // namespace tilepool
