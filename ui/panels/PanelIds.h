/*
 * Gives the layer pane and the tracing pane the numbers by which their code reaches widgets,
 * texts, menus and commands. The panes have separate namespaces because both use names such as
 * kPane, kStateTag, kThumbnail and kCmdSetOpacity for different values. RegisterPanelPaneMakers
 * uses the two kPane values as keys, so each must stay unique among the registered panes. The
 * constants are inline, so including the header in several source files still gives one definition
 * of each.
 */
#pragma once
#include <cstdint>

// Widget, resource and command numbers the side panels share with their resource trees.
namespace layer_pane_ids {
inline constexpr uint32_t kPane = 113001u;
inline constexpr uint32_t kStateTag = 0xFF003E92u;
inline constexpr uint32_t kBackdropArea = 113003u;
inline constexpr uint32_t kViewport = 113005u;
inline constexpr uint32_t kList = 113006u;
inline constexpr uint32_t kScrollBar = 113024u;
inline constexpr uint32_t kAddLayer = 113100u;
inline constexpr uint32_t kLayerMenu = 113101u;
inline constexpr uint32_t kAddGroup = 113102u;
inline constexpr uint32_t kDeleteLayer = 113103u;
inline constexpr uint32_t kLayerRow = 113030u;
inline constexpr uint32_t kThumbnail = 113032u;
inline constexpr uint32_t kThumbnailFrame = 113033u;
inline constexpr uint32_t kStrip = 113050u;
inline constexpr uint32_t kVisibilityBox = 113053u;
inline constexpr uint32_t kRowMenuBox = 113054u;
inline constexpr uint32_t kOpacityBox = 113055u;
inline constexpr uint32_t kLockBox = 113056u;
inline constexpr uint32_t kDial = 113057u;
inline constexpr uint32_t kBoxButton = 113075u;
// These numbers lie outside the 113000 range that kPane belongs to, and the group rows below mix
// both ranges: kGroupRow is 113080 while kGroupStrip is 53040. Code has to use the names, since an
// id cannot be worked out from its neighbour.
inline constexpr uint32_t kBadge = 50200u;
inline constexpr uint32_t kBadgeFrames = 50202u;
inline constexpr uint32_t kBadgeButton = 50208u;
inline constexpr uint32_t kNameLabel = 53090u;
inline constexpr uint32_t kDecoration = 113110u;
inline constexpr uint32_t kGroupRow = 113080u;
inline constexpr uint32_t kGroupName = 113086u;
inline constexpr uint32_t kGroupArrow = 53051u;
inline constexpr uint32_t kGroupStrip = 53040u;
inline constexpr uint32_t kGroupEndRow = 53042u;
inline constexpr uint32_t kGroupEndStrip = 53043u;
inline constexpr uint32_t kTextIcon = 113067u;
inline constexpr uint32_t kStickerIcon = 113068u;
inline constexpr uint32_t kDialImage = 130079u;
// The list is not in numeric order: 113007 follows kList by value but stands far below it. Search
// the whole namespace for a number before giving it to a new widget.
inline constexpr uint32_t kDropMarker = 113007u;
inline constexpr uint32_t kGroupDragImage = 113087u;
// Texts.
inline constexpr uint32_t kLockText = 3001000468u;
inline constexpr uint32_t kGroupButtonText = 3000000295u;
inline constexpr uint32_t kOpacityText = 3000000296u;
inline constexpr uint32_t kVisibilityText = 3000000297u;
inline constexpr uint32_t kNormalBlend = 3000000169u;
// Commands.
inline constexpr uint32_t kCmdAddLayer = 0xB2DFA054u;
inline constexpr uint32_t kCmdAddGroup = 0xB2DFA062u;
inline constexpr uint32_t kCmdDeleteLayer = 0xB2DFA177u;
inline constexpr uint32_t kCmdToggleVisible = 0xB2DFA184u;
inline constexpr uint32_t kCmdSetOpacity = 0xB2DFA182u;
inline constexpr uint32_t kCmdSetName = 0xB2DFA183u;
inline constexpr uint32_t kCmdSelect = 0xB2DFA181u;
inline constexpr uint32_t kCmdMove = 0xB2DFA189u;
inline constexpr uint32_t kCmdToggleGroupOpen = 0xB2DFA175u;
// Menus.
inline constexpr uint32_t kMenuLayers = 100006u;
inline constexpr uint32_t kMenuBlend = 100014u;
inline constexpr uint32_t kMenuRow = 100030u;
inline constexpr uint32_t kMenuLock = 10056u;
inline constexpr uint32_t kMenuGroup = 113105u;
inline constexpr uint32_t kMenuLayerKey = 0xB2DFA1E8u;
}  // namespace layer_pane_ids

namespace tracing_pane_ids {
inline constexpr uint32_t kPane = 118601u;
inline constexpr uint32_t kStateTag = 0xFF003E8Eu;
inline constexpr uint32_t kThumbnail = 118604u;
inline constexpr uint32_t kMenuButton = 118610u;
inline constexpr uint32_t kShowButton = 118611u;
inline constexpr uint32_t kTransformButton = 118612u;
inline constexpr uint32_t kSlider = 118615u;
inline constexpr uint32_t kRequiredImage = 112116u;
inline constexpr uint32_t kMenu = 100008u;
inline constexpr uint32_t kShowText = 3000000318u;
inline constexpr uint32_t kTransformText = 3000000319u;
// The cursor preferences page uses the same text number, 3000000101, so a new wording shows in
// both places. The layer pane's kOpacityText is a separate text.
inline constexpr uint32_t kOpacityLabel = 3000000101u;
inline constexpr uint32_t kMissingText = 3000000215u;
inline constexpr uint32_t kCmdLoad = 0xB2DFA0F6u;
inline constexpr uint32_t kCmdToggleShown = 0xB2DFA0F5u;
inline constexpr uint32_t kCmdSetOpacity = 0xB2DFA1B6u;
}  // namespace tracing_pane_ids
