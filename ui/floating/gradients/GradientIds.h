/*
 * Gathers the numbers by which the gradient editor and the import pane name their widgets, texts,
 * commands and messages, and turns a text id into its string. Each pane has its own namespace
 * because both use names such as kPane and kPreview for different values. Code that opens both
 * namespaces with using-directives must still qualify those shared names, or they are ambiguous.
 */
#pragma once
#include <cstdint>

#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"

// The gradient editor's and the Photoshop gradient import pane's widget, text and message ids.
namespace gradient_ids {
inline constexpr uint32_t kPane = 150250;
inline constexpr uint32_t kBackdropArea = 150299;
inline constexpr uint32_t kMenuButton = 150253;
inline constexpr uint32_t kMenuButtonFace = 130050;
inline constexpr uint32_t kPaneMenu = 150254;
// Lead and swatch ids alternate, so the second pair is the first plus 2: 150256 and 150257 become
// 150258 and 150259.
inline constexpr uint32_t kFirstLead = 150256;
inline constexpr uint32_t kFirstSwatch = 150257;
inline constexpr uint32_t kSecondLead = 150258;
inline constexpr uint32_t kSecondSwatch = 150259;
inline constexpr uint32_t kPreview = 150261;
inline constexpr uint32_t kColourBar = 150262;
inline constexpr uint32_t kAlphaBar = 150263;
// The midpoint ids are the point ids plus 26: 150264 gives 150290 for the marker and 150269 gives
// 150295 for the swatch.
inline constexpr uint32_t kPointMarker = 150264;
inline constexpr uint32_t kPointSwatch = 150269;
inline constexpr uint32_t kMidpointMarker = 150290;
inline constexpr uint32_t kMidpointSwatch = 150295;
// The panels run alpha, colour, midpoint, while GetPropertyPanel counts colour 0, alpha 1,
// midpoint 2. Do not add a kind to kAlphaPanel: kind 0 would give 150272, the alpha panel, instead
// of 150273. The position and delete ids below also put alpha first.
inline constexpr uint32_t kAlphaPanel = 150272;
inline constexpr uint32_t kColourPanel = 150273;
inline constexpr uint32_t kMidpointPanel = 150274;
inline constexpr uint32_t kAlphaPosition = 150275;
inline constexpr uint32_t kColourPosition = 150276;
inline constexpr uint32_t kAlphaDelete = 150277;
inline constexpr uint32_t kColourDelete = 150278;
inline constexpr uint32_t kDeleteFace = 120100;
inline constexpr uint32_t kOpacity = 150279;
inline constexpr uint32_t kSourceButton = 150280;
inline constexpr uint32_t kMidpointSlider = 150281;
inline constexpr uint32_t kPointColour = 150282;
inline constexpr uint32_t kHeading = 150283;
inline constexpr uint32_t kColourLabel = 150284;
inline constexpr uint32_t kSourceMenu = 150285;

inline constexpr uint32_t kTitleText = 3000000672u;
inline constexpr uint32_t kPositionText = 3000000680u;
inline constexpr uint32_t kOpacityText = 3000000101u;
// Unlike the panel ids, the three headings do follow the kind order: colour 681, alpha 682,
// midpoint 683 in the last digits.
inline constexpr uint32_t kColourHeading = 3000000681u;
inline constexpr uint32_t kAlphaHeading = 3000000682u;
inline constexpr uint32_t kMidpointHeading = 3000000683u;
inline constexpr uint32_t kColourLabelText = 3000000502u;
inline constexpr uint32_t kRevertEntry = 3000000065u;
inline constexpr uint32_t kLoadEntry = 3000000670u;
inline constexpr uint32_t kCollectionEntry = 3000000673u;
inline constexpr uint32_t kSaveEntry = 3000000679u;
inline constexpr uint32_t kFirstSourceEntry = 3000000676u;
inline constexpr uint32_t kSecondSourceEntry = 3000000677u;
inline constexpr uint32_t kOwnSourceEntry = 3000000678u;
inline constexpr uint32_t kReadFailed = 3000000242u;
inline constexpr uint32_t kWriteFailed = 3000000234u;
inline constexpr uint32_t kExtensionText = 150154;
inline constexpr uint32_t kCollectionPane = 151010;

inline constexpr uint32_t kCmdPreciseColour = 0xB2DFA1A0u;
inline constexpr uint32_t kCmdAddToCategory = 0xB2DFA1A8u;
inline constexpr uint32_t kCmdFloatingColour = 0xB2DFA1B0u;
inline constexpr uint32_t kCmdShowCollection = 0xB2DFA1C6u;
inline constexpr uint32_t kMsgSound = 0xFF00001Fu;
inline constexpr uint32_t kMsgAddedToCategory = 0xFF001066u;
inline constexpr uint32_t kMsgFloatingAnswer = 0xFF001111u;
inline constexpr uint32_t kMsgChosenInCollection = 0xFF001146u;
inline constexpr uint32_t kMsgPreciseAnswer = 0xFF001153u;
inline constexpr uint32_t kMsgColoursChanged = 0xFF001172u;
// In both pairs the packed id is the Rgb id plus 3, and the second colour's ids are the first's
// plus 5: 0xFF001175 and 0xFF001178 become 0xFF00117A and 0xFF00117D.
inline constexpr uint32_t kMsgFirstRgb = 0xFF001175u;
inline constexpr uint32_t kMsgFirstPacked = 0xFF001178u;
inline constexpr uint32_t kMsgSecondRgb = 0xFF00117Au;
inline constexpr uint32_t kMsgSecondPacked = 0xFF00117Du;
inline constexpr uint32_t kMsgCurrentGradient = 0xFF00117Fu;
// A receiver that keeps the gradients must copy them before it returns, as the pointers lead into
// the import pane's own list.
inline constexpr uint32_t kMsgTakeGradients = 0xFF001180u;

// Both keys are ASCII codes. Backspace is 8, so it does not match kKeyDelete.
inline constexpr uint32_t kKeyTab = 9;
inline constexpr uint32_t kKeyDelete = 127;
}  // namespace gradient_ids

namespace gradient_import_ids {
inline constexpr uint32_t kPane = 151000;
inline constexpr uint32_t kScrollBar = 128810;
inline constexpr uint32_t kView = 128811;
inline constexpr uint32_t kList = 128812;
inline constexpr uint32_t kRow = 151001;
inline constexpr uint32_t kPreview = 151003;
inline constexpr uint32_t kName = 151004;
inline constexpr uint32_t kCheck = 128823;
inline constexpr uint32_t kMark = 128824;
// The same string as the editor's kReadFailed, so a change to that text shows in both panes.
inline constexpr uint32_t kMissingText = 3000000242u;
inline constexpr uint32_t kPressedLook = 220;
inline constexpr int32_t kMinimumHeight = 160;
// Row buttons keep this when the pane's tint is too dark for them.
inline constexpr uint32_t kLightButtons = 0xFFD0D0D0u;
}  // namespace gradient_import_ids

// The first part of a text of the string table.
inline gCString GradientText(uint32_t id) {
  // The caller gets this default-built string if GetAppString writes nothing, and no status tells
  // it so. Other parts of a text need GetAppString itself with another index.
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}
