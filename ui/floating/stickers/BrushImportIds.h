/*
 * Gathers the numbers that the brush import pane is built and addressed with, as inline constants
 * that including sources share without duplicate definitions.
 */
#pragma once
#include <cstdint>

// The brush import pane's resource, widget and control ids, texts, commands and messages.
namespace brush_import_ids {

inline constexpr uint32_t kPane = 128800u;
inline constexpr uint32_t kScrollBar = 128810u;
inline constexpr uint32_t kView = 128811u;
inline constexpr uint32_t kList = 128812u;
inline constexpr uint32_t kRow = 128820u;
inline constexpr uint32_t kTip = 128821u;
inline constexpr uint32_t kName = 128822u;
inline constexpr uint32_t kSelect = 128823u;
inline constexpr uint32_t kMark = 128824u;
inline constexpr int32_t kMinimumHeight = 160;
inline constexpr uint32_t kPressedLook = 220;
inline constexpr uint32_t kLightButtons = 0xFFD0D0D0u;

// Above 2147483647, the largest int32_t, so this id has to stay in an unsigned 32-bit type
// wherever it is passed on.
inline constexpr uint32_t kFailedText = 3000000242u;
inline constexpr uint32_t kPresetExtensionText = 283u;
inline constexpr uint32_t kStickerSprayCommand = 0xB2DFA07Bu;
inline constexpr uint32_t kToolPresetsPane = 112160u;
inline constexpr uint32_t kMsgToolChanged = 0xFF000034u;
// All 32 bits set, so a -1 converted to uint32_t compares equal to it.
inline constexpr uint32_t kNoCategory = 0xFFFFFFFFu;

}  // namespace brush_import_ids
