#pragma once
#include <cstdint>

// The pressure a mouse press gives on a scrap, from the tool's curve value `curve` (0..1): the
// curve through k = 0.5, then the tool's row. `penDown` picks the first-sample row of the
// tools without one of their own.
float ScrapMousePressure(uint32_t toolId, float curve, bool penDown);
