#pragma once
// Whether the oil brush lays a middle run's thickness and wet mark four cells at a time (SSE2)
// or cell by cell, and whether its pickup works out four places' exchange terms at a time or
// place by place. Each pair of ways gives the same cells and loads; tests compare them.

namespace oillay {

// Sets the way from now on and returns the old one; no SSE2 always lays cell by cell.
bool SetFourCellLays(bool on);
bool SetFourPlaceTerms(bool on);
// Eight cells at a time where the processor has AVX2, else and at a run's end four.
bool SetEightCellLays(bool on);
// Sixteen where the processor has AVX-512 (F and BW), else and at a run's end eight or four.
bool SetSixteenCellLays(bool on);

}  // namespace oillay
