#pragma once
#include <cstdint>

// The numbers the toolbox shares with the interface, the engine and its files.
namespace tbx {

// ToolboxObjectKind.
inline constexpr uint32_t kKindPreset = 0;
inline constexpr uint32_t kKindSwatches = 1;  // a panel section and a block, never an object
inline constexpr uint32_t kKindLayer = 2;
inline constexpr uint32_t kKindStencil = 3;
inline constexpr uint32_t kKindReference = 4;
inline constexpr uint32_t kKindTracing = 5;
inline constexpr uint32_t kKindPicker = 6;
inline constexpr uint32_t kKindReserved = 7;
inline constexpr uint32_t kNoKind = 0xFFFFFFFFu;

// Notifications the toolbox broadcasts.
inline constexpr uint32_t kMsgObjectAdded = 0xFF00119Cu;
inline constexpr uint32_t kMsgObjectRemoved = 0xFF00119Du;
inline constexpr uint32_t kMsgContentsChanged = 0xFF00119Fu;
inline constexpr uint32_t kMsgAllDestroyed = 0xFF0011A0u;
inline constexpr uint32_t kMsgObjectPinned = 0xFF0011A1u;
inline constexpr uint32_t kMsgObjectUnpinned = 0xFF0011A2u;
inline constexpr uint32_t kMsgPinnedMoved = 0xFF0011A3u;
inline constexpr uint32_t kMsgSwatchPinned = 0xFF0011A4u;
inline constexpr uint32_t kMsgSwatchUnpinned = 0xFF0011A5u;
inline constexpr uint32_t kMsgLayerEntryValid = 0xFF0011A6u;
inline constexpr uint32_t kMsgLoading = 0xFF0011A7u;
// Messages the toolbox follows.
inline constexpr uint32_t kMsgClearToolbox = 0xFF0011A8u;
inline constexpr uint32_t kMsgLayersChanged = 0xFF001001u;
inline constexpr uint32_t kMsgPromptOk = 0xFF00105Fu;
inline constexpr uint32_t kMsgPromptCancel = 0xFF001060u;
inline constexpr uint32_t kMsgStencilRemoved = 0xFF00109Fu;
inline constexpr uint32_t kMsgReferenceClosed = 0xFF0010B5u;
inline constexpr uint32_t kMsgReferenceDeleted = 0xFF0010B6u;
// The swatch manager's notice that the local list changed (with 1).
inline constexpr uint32_t kMsgLocalSwatchesChanged = 0xFF00114Du;

// Engine messages.
inline constexpr uint32_t kMsgModified = 0xFF00000Du;
inline constexpr uint32_t kMsgPaintingInfo = 0xFF000005u;
inline constexpr uint32_t kMsgTracingImage = 0xFF000033u;
inline constexpr uint32_t kMsgCurrentTool = 0xFF000036u;

// Texts.
inline constexpr uint32_t kTextCannotAdd = 3000000247u;
inline constexpr uint32_t kTextDefaultName = 3000000530u;
inline constexpr uint32_t kTextNamePrompt = 3000000690u;
inline constexpr uint32_t kTextNoTracing = 3000000696u;
inline constexpr uint32_t kTextTracingMissing = 3000000697u;
inline constexpr uint32_t kTextItemFailed = 3000000698u;
inline constexpr uint32_t kTextNoPresets = 3000000237u;
inline constexpr uint32_t kTextPresetUnreadable = 3000000236u;
inline constexpr uint32_t kTextDialogFailed = 3000000239u;
inline constexpr uint32_t kTextCannotCreate = 3000000240u;
inline constexpr uint32_t kTextNotToolbox = 3000000241u;
inline constexpr uint32_t kTextCannotRead = 3000000242u;
inline constexpr uint32_t kTextCannotWrite = 3000000243u;

// The name prompt's custom data: its mark and the object's id.
inline constexpr uint32_t kKeyPromptKind = 3001000429u;
inline constexpr uint32_t kKeyObjectId = 3001000473u;
inline constexpr uint32_t kCommandShowStringPrompt = 3001000345u;
inline constexpr uint32_t kCommandLoadPickerFromStream = 3001000411u;

// Menus.
inline constexpr uint32_t kLayerMenu = 100030u;
inline constexpr uint32_t kStencilMenu = 51200u;
inline constexpr uint32_t kRulerMenu = 51201u;
inline constexpr uint32_t kItemShowHide = 3000000358u;
inline constexpr uint32_t kItemReferenceHidden = 3000000316u;

// The settings record of the workbench size, and its value before one is stored.
inline constexpr uint32_t kWorkbenchSizeRecord = 0xFF003EA5u;
inline constexpr uint32_t kDefaultWorkbenchSize = 183u;
// The toolbox files' location.
inline constexpr uint32_t kToolboxFileLocation = 0xFF00411Bu;

}  // namespace tbx
