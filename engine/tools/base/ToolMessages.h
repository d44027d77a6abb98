#pragma once
#include <cstdint>

// Messages between tools, the engine, the panels and script recording.
inline constexpr uint32_t kMsgAutoCleanChanged = 0xFF000012u;  // to the UI; data: the flag
inline constexpr uint32_t kMsgHeadDirty = 0xFF000013u;
inline constexpr uint32_t kMsgMinSize = 0xFF000015u;
inline constexpr uint32_t kMsgMaxSize = 0xFF000016u;
inline constexpr uint32_t kMsgToolWeight = 0xFF000024u;
inline constexpr uint32_t kMsgToolSize = 0xFF000025u;
inline constexpr uint32_t kMsgToolSettingsChanged = 0xFF001056u;  // the settings panel refreshes
inline constexpr uint32_t kMsgPropertyList = 0xFF001071u;
inline constexpr uint32_t kMsgPropertyNotify = 0xFF001072u;  // set: tells the UI, then sets
inline constexpr uint32_t kMsgProperty = 0xFF001073u;
// To the UI: the tool's property list changed (data: the property that changed it).
inline constexpr uint32_t kMsgPropertyListChanged = 0xFF001075u;
inline constexpr uint32_t kMsgPropertyScript = 3000000074u;  // scripts' alias of 0xFF001073
inline constexpr uint32_t kMsgResetTool = 0xFF001074u;
inline constexpr uint32_t kMsgUserChangedSettings = 0xFF001112u;  // presets mark theirs changed
inline constexpr uint32_t kMsgHeadDirtyPalette = 0xFF001172u;
inline constexpr uint32_t kMsgModifierAmount = 0xFF001190u;

// Properties every painting tool has.
inline constexpr uint32_t kPropWeight = 3000000052u;
inline constexpr uint32_t kPropSize = 3000000100u;
