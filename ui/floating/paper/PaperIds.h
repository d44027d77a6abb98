/*
 * Holds the numbers by which the paper panes name their widgets and strings and talk to the engine
 * and to other panes. The groups overlap in value, so a number has a meaning only together with
 * the call it is given to, such as a text lookup, a widget search or a message. The ids are
 * unsigned because those from 3000000000 up do not fit a signed 32-bit integer, which ends at
 * 2147483647.
 */
#pragma once
#include <cstdint>

// The widgets, texts and messages of the two paper panes: the canvas controls (150850) and the
// layer canvas controls (151200).
namespace paper_ids {
// The canvas controls.
inline constexpr uint32_t kCanvasPane = 150850;
inline constexpr uint32_t kCanvasStateTag = 0xFF003EA2u;
inline constexpr uint32_t kPreview = 150855;
inline constexpr uint32_t kLighting = 150856;
inline constexpr uint32_t kOpacity = 150857;
inline constexpr uint32_t kReflect = 150858;
inline constexpr uint32_t kTabs = 150859;
inline constexpr uint32_t kTabTexts = 150860;
inline constexpr uint32_t kColour = 150861;
inline constexpr uint32_t kColourFace = 150862;
inline constexpr uint32_t kGrainPage = 150865;
inline constexpr uint32_t kGrain = 150866;
inline constexpr uint32_t kGrainScale = 150869;
inline constexpr uint32_t kDepth = 150870;
inline constexpr uint32_t kPatternPage = 150875;
inline constexpr uint32_t kPattern = 150876;
inline constexpr uint32_t kPatternOpacity = 150880;
inline constexpr uint32_t kPatternScale = 150881;
// Has the same number as kPresetMenu, 150882, so the id alone does not tell the two apart.
inline constexpr uint32_t kExtraA = 150882;
inline constexpr uint32_t kExtraB = 150883;
inline constexpr uint32_t kPresetMenu = 150882;
inline constexpr uint32_t kPicture = 150822;
// The labels.
inline constexpr uint32_t kOpacityText = 3000000101u;
inline constexpr uint32_t kReflectText = 3000000282u;
inline constexpr uint32_t kScaleText = 119123u;
inline constexpr uint32_t kDepthText = 119122u;
inline constexpr uint32_t kPatternScaleText = 3000000147u;
inline constexpr uint32_t kLightingText = 0xB2DFA095u;
// The preset menu's fixed entries.
inline constexpr uint32_t kEntryPaperPane = 3000000411u;
inline constexpr uint32_t kEntryColour = 3000000386u;
inline constexpr uint32_t kEntryCopy = 3000000387u;
inline constexpr uint32_t kEntryForget = 3000000388u;
inline constexpr uint32_t kEntryPaste = 3000000742u;
inline constexpr uint32_t kEntryAddPreset = 3000000715u;
inline constexpr uint32_t kPresetExtensionText = 213u;
inline constexpr uint32_t kAddPresetSetup = 0xB2D060CBu;
// Failures shown to the user.
inline constexpr uint32_t kPasteFailedText = 3000000236u;
inline constexpr uint32_t kFileFailedText = 3000000238u;
// The layer canvas controls.
inline constexpr uint32_t kLayerPane = 151200;
inline constexpr uint32_t kLayerBackdrop = 150811;
inline constexpr uint32_t kLayerPreview = 151203;
inline constexpr uint32_t kLayerCover = 151204;
inline constexpr uint32_t kNoGrain = 151205;
inline constexpr uint32_t kNoGrainText = 124602u;
inline constexpr uint32_t kGrainMenu = 124612u;
inline constexpr uint32_t kPreviewGround = 130046u;
// The grain menu's entries: the grain pane, the canvas paper pane.
inline constexpr uint32_t kEntryGrainPane = 124500u;
// Panes that answer with a chosen file or preset.
inline constexpr uint32_t kGrainPane = 124500;
inline constexpr uint32_t kPatternPane = 150950;
// Commands.
inline constexpr uint32_t kCmdShowGrainPicker = 0xB2DFA195u;
inline constexpr uint32_t kCmdShowPatternPane = 0xB2DFA1C7u;
inline constexpr uint32_t kCmdSetCanvasColour = 0xB2DFA193u;
inline constexpr uint32_t kCmdLayerPaper = 0xB2DFA180u;
inline constexpr uint32_t kCmdSetLighting = 0xB2DFA194u;
// Messages of the panes.
inline constexpr uint32_t kMsgNewPainting = 0xFF000002u;
inline constexpr uint32_t kMsgPaintingLoaded = 0xFF000004u;
// The second parameter is the address of a PaperSettings to fill in; CopyPaintingPaper passes -1
// as the first.
inline constexpr uint32_t kMsgPaper = 0xFF001006u;
inline constexpr uint32_t kMsgLayerCount = 0xFF001002u;
inline constexpr uint32_t kMsgCurrentLayer = 0xFF001004u;
inline constexpr uint32_t kMsgPaperImage = 0xFF00100Au;
// The second parameter is the address of a CanvasImageRecord to fill in, the first the object that
// asks.
inline constexpr uint32_t kMsgPattern = 0xFF001187u;
// The second parameter is the address of an image pointer, not of the image: RemovePattern takes
// the pattern off by sending the address of a null pointer.
inline constexpr uint32_t kMsgPatternChanged = 0xFF001188u;
inline constexpr uint32_t kMsgPatternScale = 0xFF001189u;
inline constexpr uint32_t kMsgPatternOpacity = 0xFF00118Bu;
inline constexpr uint32_t kMsgCurrentColour = 0xFF001149u;
inline constexpr uint32_t kMsgClearPaperName = 0xFF00114Au;
inline constexpr uint32_t kMsgLightingChanged = 0xFF0010C1u;
inline constexpr uint32_t kMsgPresetChosen = 0xFF001128u;
inline constexpr uint32_t kMsgChosen = 0xFF001146u;
inline constexpr uint32_t kMsgCategoryChosen = 0xFF001066u;
inline constexpr uint32_t kMsgPickerClicked = 0xFF001044u;
inline constexpr uint32_t kMsgPickerFile = 0xFF001045u;
inline constexpr uint32_t kMsgPickerLibrary = 0xFF001046u;
inline constexpr uint32_t kMsgPickerNone = 0xFF001047u;
// The preview strokes' colour.
inline constexpr uint32_t kStrokeColour = 0xFF6060FFu;
// The ground FillTiledThumbnail lays before it tiles, and lays again when the tiling fails.
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The body grows this much below a page unless the pane is modal.
inline constexpr int32_t kBodyMargin = 20;
}  // namespace paper_ids
