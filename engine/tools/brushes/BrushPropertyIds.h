#pragma once
#include <cstdint>

// Property ids the painting brushes share (string ids of their panel rows); weight and size
// are the base's (ToolMessages.h).
inline constexpr uint32_t kPropThinning = 3000000053u;
inline constexpr uint32_t kPropLoading = 3000000054u;
inline constexpr uint32_t kPropAutoClean = 3000000063u;
inline constexpr uint32_t kPropDryPaint = 3000000064u;
inline constexpr uint32_t kPropHeadAspect = 3000000072u;
inline constexpr uint32_t kPropHeadAngle = 3000000073u;
inline constexpr uint32_t kPropBlunt = 3000000074u;
inline constexpr uint32_t kPropStreakMix = 150158u;
