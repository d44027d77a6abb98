#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

struct WidgetLayout;

// The side panels' default placement: a panel without a remembered place opens under the
// pointer (the pen's, while one is over the tablet: the application's pointer follows it).
// Always 2, the placement's "filled" answer.
gCStatus PlaceSidePanelAtPointer(WidgetLayout& layout, uint32_t& areaMode);
