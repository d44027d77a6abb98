/*
 * Gives the panel's sources one set of numbers, so the code that loads a widget, the code that
 * finds it in the tree and the code that answers its control agree. Several numbers serve in more
 * than one role: an item's or a header's number is both its widget's id and its button's control
 * id. Changing one here therefore changes the lookup and the control tests together.
 */
#pragma once
#include <cstdint>

// Widget, resource, text, command and message numbers of the swatch panel.
namespace swatch_pane_ids {
inline constexpr uint32_t kPane = 119001u;
inline constexpr uint32_t kStateTag = 0xFF003E93u;
inline constexpr uint32_t kContainer = 119003u;
inline constexpr uint32_t kHeader = 150299u;
inline constexpr uint32_t kAddButton = 119015u;
inline constexpr uint32_t kOptionsButton = 119016u;
inline constexpr uint32_t kViewport = 119020u;
inline constexpr uint32_t kContent = 119021u;
inline constexpr uint32_t kScrollBar = 119022u;
// The control FinishRenameIn looks up in the pane to reach the edit field.
inline constexpr uint32_t kRenameEdit = 119045u;
inline constexpr uint32_t kRenameField = 130502u;
inline constexpr uint32_t kSection = 119010u;
inline constexpr uint32_t kSectionHeader = 150571u;
inline constexpr uint32_t kSectionHolder = 150572u;
inline constexpr uint32_t kSectionTitle = 150573u;
inline constexpr uint32_t kSectionArrow = 150574u;
// Also the template of the add item, which is loaded from it and then renumbered to kAddItem.
inline constexpr uint32_t kItem = 119030u;
inline constexpr uint32_t kChip = 119031u;
inline constexpr uint32_t kName = 119032u;
inline constexpr uint32_t kDecoration = 119033u;
inline constexpr uint32_t kAddItem = 119052u;  // also the plus sign's mask
inline constexpr uint32_t kOptionsImage = 130050u;
// Menus.
inline constexpr uint32_t kOptionsMenu = 100039u;
inline constexpr uint32_t kGlobalMenu = 119050u;
inline constexpr uint32_t kLocalMenu = 119051u;
// Texts and menu entries.
inline constexpr uint32_t kUnnamedText = 3000000285u;
inline constexpr uint32_t kEntryRemove = 3000000286u;
inline constexpr uint32_t kEntryRename = 3000000287u;
inline constexpr uint32_t kAddText = 3000000689u;
inline constexpr uint32_t kEntryLocalCopy = 3000000691u;
inline constexpr uint32_t kEntryToolbox = 3000000693u;
// Shown in capitals in the local section's header.
inline constexpr uint32_t kLocalTitle = 3000000699u;
// Commands.
inline constexpr uint32_t kCmdAddGlobal = 0xB2DFA0D0u;
inline constexpr uint32_t kCmdAddLocal = 0xB2DFA0D1u;
inline constexpr uint32_t kCmdLocalCopy = 0xB2DFA1D0u;
// Messages.
inline constexpr uint32_t kMsgOpenPainting = 0xFF000004u;
inline constexpr uint32_t kMsgDisplayMode = 0xFF001110u;
inline constexpr uint32_t kMsgRemoved = 0xFF00114Cu;
inline constexpr uint32_t kMsgReordered = 0xFF00114Du;
inline constexpr uint32_t kMsgStartRename = 0xFF00114Eu;
// Sent after a successful rename, with the pane and the swatch's id.
inline constexpr uint32_t kMsgChanged = 0xFF00114Fu;
inline constexpr uint32_t kMsgFirstRgb = 0xFF001175u;
}  // namespace swatch_pane_ids
