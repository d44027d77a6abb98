/*
 * Gives the toolbox panel its numbers as compile-time constants in one namespace, which the
 * panel's sources shorten with an alias. Widget numbers load widgets, find children and tell
 * controls apart in the click handlers. A menu number names a shared text list and comes back with
 * the chosen entry, whose own number is also that of its text. Some values serve under two names,
 * so a number has a meaning only together with the call it is passed to.
 */
#pragma once
#include <cstdint>

// Widget, resource, text, command and message numbers of the toolbox panel.
namespace toolbox_panel_ids {
inline constexpr uint32_t kPane = 150550u;
inline constexpr uint32_t kStateTag = 0xFF003EA1u;
inline constexpr int32_t kMinimumHeight = 160;
// The pane tree.
inline constexpr uint32_t kHeader = 150299u;
inline constexpr uint32_t kViewport = 150551u;
inline constexpr uint32_t kContent = 150552u;
inline constexpr uint32_t kScrollBar = 150553u;
inline constexpr uint32_t kMenuButton = 150555u;
inline constexpr uint32_t kAddSwatchButton = 150556u;
inline constexpr uint32_t kRenameEdit = 119045u;
inline constexpr uint32_t kRenameField = 130502u;
// A section.
inline constexpr uint32_t kSection = 150570u;
// Both the id of the header widget inside a section and the control id of the button put on it, so
// a click on the header arrives under this number.
inline constexpr uint32_t kSectionHeader = 150571u;
// Folding hides this child; an open section is as high as its header and this grid together.
inline constexpr uint32_t kSectionGrid = 150572u;
inline constexpr uint32_t kSectionTitle = 150573u;
// Frame 0 shows while the section is open, frame 1 while it is folded.
inline constexpr uint32_t kSectionArrow = 150574u;
// An item cell.
inline constexpr uint32_t kItemCell = 150560u;
inline constexpr uint32_t kItemThumbnail = 150561u;
inline constexpr uint32_t kItemCaption = 150562u;
inline constexpr uint32_t kItemPinButton = 150564u;
inline constexpr uint32_t kItemPinImage = 150565u;
// A swatch cell and the new-swatch cell.
inline constexpr uint32_t kSwatchCell = 119030u;
inline constexpr uint32_t kSwatchBox = 119031u;
inline constexpr uint32_t kSwatchName = 119032u;
inline constexpr uint32_t kSwatchListOnly = 119033u;
inline constexpr uint32_t kNewSwatchCell = 119052u;  // also its plus sign's mask
// Drags.
inline constexpr uint32_t kItemDragImage = 150561u;
// Equal to kSwatchBox, just as kItemDragImage equals kItemThumbnail.
inline constexpr uint32_t kSwatchDragImage = 119031u;
inline constexpr uint32_t kListMarker = 119057u;
inline constexpr uint32_t kGridMarker = 119055u;
// Menus.
inline constexpr uint32_t kPanelMenu = 150557u;
inline constexpr uint32_t kItemMenu = 150563u;
inline constexpr uint32_t kSwatchMenu = 119051u;
// Stands in when the list of kSwatchMenu can't be had; choices from either one are answered alike.
inline constexpr uint32_t kSwatchMenuFallback = 119050u;
inline constexpr uint32_t kLayerMenu = 10058u;
inline constexpr uint32_t kReferenceMenu = 10060u;
inline constexpr uint32_t kStencilMenu = 10062u;
// Given to a stencil's widget in place of kStencilMenu when an entry is chosen; a ruler gets
// kRulerMenuId instead.
inline constexpr uint32_t kStencilMenuId = 51200u;
inline constexpr uint32_t kRulerMenuId = 51201u;
// Choices from this submenu and the next reach the stencil's widget with the menu number
// unchanged.
inline constexpr uint32_t kStencilSubMenuA = 51202u;
inline constexpr uint32_t kStencilSubMenuB = 51203u;
// Menu custom data.
inline constexpr uint32_t kKeyObject = 3001000473u;
// Holds a layer index, a stencil id or a reference id, depending on the object's kind; the record
// is left out for other kinds.
inline constexpr uint32_t kKeySource = 3001000424u;
// Texts and entries.
inline constexpr uint32_t kMenuButtonText = 130050u;
inline constexpr uint32_t kAddSwatchText = 3000000689u;
inline constexpr uint32_t kUnnamedText = 3000000285u;
inline constexpr uint32_t kEntryDeleteSwatch = 3000000286u;
inline constexpr uint32_t kEntryRenameSwatch = 3000000287u;
inline constexpr uint32_t kEntryExpandAll = 3000000412u;
inline constexpr uint32_t kEntryCollapseAll = 3000000413u;
inline constexpr uint32_t kEntryShownDisabled = 3000000691u;
inline constexpr uint32_t kEntryRemove = 3000000692u;
inline constexpr uint32_t kEntryPinned = 3000000693u;
// As the last value of the panel menu's list it also shows that the toolbox entries are still to
// be added.
inline constexpr uint32_t kEntryGroupBreak = 3000000025u;
// Plays the same part at the end of the layer menu's list.
inline constexpr uint32_t kEntrySeparator = 3001000417u;
// Commands.
inline constexpr uint32_t kCmdSaveToolbox = 3001000284u;
inline constexpr uint32_t kCmdLoadToolbox = 3001000285u;
inline constexpr uint32_t kCmdClearToolbox = 3001000286u;
inline constexpr uint32_t kCmdUnassigned = 3001000467u;
inline constexpr uint32_t kCmdShowSwatchNames = 3001000154u;
// Sent with the panel as its last argument from the new-swatch cell, and with null from the add
// button.
inline constexpr uint32_t kCmdAddLocalSwatch = 3001000145u;
inline constexpr uint32_t kCmdAddLayerToToolbox = 3001000289u;
// Messages.
inline constexpr uint32_t kMsgSwatchDisplay = 0xFF001110u;
inline constexpr uint32_t kMsgMenuChoice = 0xFF001126u;
inline constexpr uint32_t kMsgSwatchRemoved = 0xFF00114Cu;
inline constexpr uint32_t kMsgSwatchListChanged = 0xFF00114Du;
inline constexpr uint32_t kMsgSwatchRename = 0xFF00114Eu;
inline constexpr uint32_t kMsgSwatchChanged = 0xFF00114Fu;
// Carries the panel's address and that of three floats from 0 to 1.
inline constexpr uint32_t kMsgFirstRgb = 0xFF001175u;
inline constexpr uint32_t kMsgObjectAdded = 0xFF00119Cu;
inline constexpr uint32_t kMsgObjectRemoved = 0xFF00119Du;
inline constexpr uint32_t kMsgObjectRenamed = 0xFF00119Eu;
inline constexpr uint32_t kMsgToolboxReplaced = 0xFF00119Fu;
inline constexpr uint32_t kMsgObjectPinned = 0xFF0011A1u;
inline constexpr uint32_t kMsgObjectUnpinned = 0xFF0011A2u;
inline constexpr uint32_t kMsgThumbnailStale = 0xFF0011A6u;
inline constexpr uint32_t kMsgBatch = 0xFF0011A7u;
inline constexpr uint32_t kMsgCanvasView = 0xFF001001u;
inline constexpr uint32_t kMsgCurrentLayerChanged = 0xFF001005u;
inline constexpr uint32_t kMsgNewCanvasSize = 0xFF000002u;
inline constexpr uint32_t kMsgLayerContentA = 0xFF000011u;
inline constexpr uint32_t kMsgLayerContentB = 0xFF000038u;
inline constexpr uint32_t kMsgLayerContentC = 0xFF001012u;
inline constexpr uint32_t kMsgLayerContentD = 0xFF001082u;
inline constexpr uint32_t kMsgStencilChanged = 0xFF0010A5u;
inline constexpr uint32_t kMsgReferenceChanged = 0xFF0010B9u;
// Engine questions.
inline constexpr uint32_t kMsgPaintingInfo = 0xFF000005u;
inline constexpr uint32_t kMsgCurrentLayer = 0xFF001004u;
inline constexpr uint32_t kMsgIndexOfLayer = 0xFF001036u;
inline constexpr uint32_t kMsgLayerOfIndex = 0xFF001037u;
// Layout.
inline constexpr int32_t kThumbnailBox = 30;
inline constexpr int32_t kGridCell = 22;
inline constexpr int32_t kGridColumns = 8;
// A named swatch row, as the cell's resource gives it: the chips' layout leaves cells shorter.
inline constexpr int32_t kSwatchRow = 30;
inline constexpr int32_t kDragThreshold = 4;
}  // namespace toolbox_panel_ids
