#pragma once
#include <cstdint>

#include "engine/backbone/uihost/ShadowEditRecords.h"
#include "engine/layers/hosts/CanvasInputHosts.h"  // StickerMenuRequest (0xFF0010F6)
#include "framework/core/gCString.h"

// The opacity prompt: its title's string id, the text shown and the keys it carries back.
struct StickerOpacityPrompt {
  uint32_t titleId = 3000000556;
  gCString text;
  int32_t layer = -1;
  int32_t sticker = -1;
};

// The prompt's answer (0xFF00105F): the parameter under key 0xB2DFA1ED and the typed text.
struct StickerPromptAnswer {
  uint32_t promptKey = 0;
  gCString text;
};

namespace stickermenu {
inline constexpr uint32_t kStickerMenu = 128750;
inline constexpr uint32_t kLibraryMenu = 100026;
inline constexpr uint32_t kSeparator = 3000000025;
inline constexpr uint32_t kDelete = 3000000547;
inline constexpr uint32_t kTransform = 3000000548;
inline constexpr uint32_t kColour = 3000000549;
inline constexpr uint32_t kShadow = 3000000550;
inline constexpr uint32_t kOpacity = 3000000551;
inline constexpr uint32_t kToFront = 3000000552;
inline constexpr uint32_t kToBack = 3000000553;
inline constexpr uint32_t kForward = 3000000554;
inline constexpr uint32_t kBackward = 3000000555;
inline constexpr uint32_t kOpacityTitle = 3000000556;
inline constexpr uint32_t kLayerKey = 0xB2DFA1E8;
inline constexpr uint32_t kStickerKey = 0xB2DFA1E9;
inline constexpr uint32_t kPromptKey = 0xB2DFA1ED;
inline constexpr uint32_t kAskLayer = 0xFF001035;  // to the engine: b receives the layer
inline constexpr uint32_t kShowMenu = 0xFF0010F6;
inline constexpr uint32_t kMenuCommand = 0xFF001126;
inline constexpr uint32_t kShadowAnswer = 0xFF001151;
inline constexpr uint32_t kColourAnswer = 0xFF001153;
inline constexpr uint32_t kPromptAnswer = 0xFF00105F;
}  // namespace stickermenu
