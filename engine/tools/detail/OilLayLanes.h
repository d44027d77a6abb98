#pragma once
// Whether the oil brush lays a middle run's thickness and wet mark four cells at a time (SSE2)
// or cell by cell. Both give the same cells; tests compare them.

namespace oillay {

// Sets the way from now on and returns the old one; no SSE2 always lays cell by cell.
bool SetFourCellLays(bool on);

}  // namespace oillay
