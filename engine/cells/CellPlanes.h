#pragma once
#include <cstdint>

// The five planes a layer's cells are stored as, one per field, each a small header and the
// rows of the written rectangle, run-length encoded or raw, whichever is smaller.
inline constexpr uint32_t kCellPlaneColour = 0;    // u32 0xAARRGGBB
inline constexpr uint32_t kCellPlaneAmount = 1;    // u16
inline constexpr uint32_t kCellPlaneWet = 2;       // u16: 0xFFFF in runs, 0x0FFF raw, 0 clear
inline constexpr uint32_t kCellPlaneSurface = 3;   // u8, bit 0 clear
inline constexpr uint32_t kCellPlaneMetallic = 4;  // u8
inline constexpr uint32_t kCellPlaneCount = 5;
inline constexpr uint32_t kCellPlaneHeaderBytes = 16;

// Bytes of one value of a plane (4 for a number outside 0..4).
inline uint32_t CellPlaneValueBytes(uint32_t plane) {
  return plane == 1 || plane == 2 ? 2u : plane == 3 || plane == 4 ? 1u : 4u;
}

// Two values of a plane that one run may stand for: colours match when both are transparent.
inline bool CellPlaneValuesEqual(uint32_t a, uint32_t b, uint32_t plane) {
  return a == b || (plane == kCellPlaneColour && (a >> 24) == 0 && (b >> 24) == 0);
}

// The run finder shared by the size estimate and the encoder, over one row of plane values.
// The run of cells equal to cell x (1 at the last cell).
int32_t CountPlaneRun(const uint32_t* values, int32_t x, int32_t width, uint32_t plane);
// The literal count at x: up to and including the cell before the first pair of equal
// neighbours, or to the row's end (1 at the last cell). A B C C D gives 3.
int32_t CountPlaneLiterals(const uint32_t* values, int32_t x, int32_t width, uint32_t plane);
