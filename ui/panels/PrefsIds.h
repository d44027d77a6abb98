/*
 * Gives the preferences code one set of numbers for widgets, pages, texts, commands and messages.
 * CKV3PrefTabletEntry passes its page number to the base constructor, and the tint presets open
 * their name prompt with a command from here. Since resource trees use the same values, a number
 * changed here has to change there too.
 */
#pragma once
#include <cstdint>

// Widget, text and message numbers of the preferences panel and its pages, shared with their
// resource trees.
namespace prefs_ids {
inline constexpr uint32_t kPane = 124900u;
inline constexpr uint32_t kBackdropArea = 150299u;
inline constexpr uint32_t kViewport = 124910u;
inline constexpr uint32_t kList = 124911u;
inline constexpr uint32_t kScrollBar = 124912u;
inline constexpr uint32_t kMenuButton = 124915u;
inline constexpr uint32_t kMenu = 124916u;
inline constexpr uint32_t kFrame = 124920u;
inline constexpr uint32_t kTitleButton = 124921u;
inline constexpr uint32_t kTitleText = 124923u;
inline constexpr uint32_t kArrow = 124924u;
inline constexpr uint32_t kMenuIcon = 130050u;
inline constexpr uint32_t kListOverlay = 130048u;
inline constexpr uint32_t kListOverlayImage = 130049u;

// Pages, each its content resource and the text of its title.
inline constexpr uint32_t kStylePage = 124950u;
// Page numbers have neighbours in use: the tablet page's code takes 124981 to 124992 for its own
// widgets, and the tint code takes 124957 and 124968 near the style page. Check those before
// choosing a new number.
inline constexpr uint32_t kAdvancedPage = 150000u;
inline constexpr uint32_t kTabletPage = 124980u;
inline constexpr uint32_t kCursorPage = 124935u;
inline constexpr uint32_t kFiltersPage = 126030u;
inline constexpr uint32_t kPanelPage = 126000u;

// Texts.
inline constexpr uint32_t kMissingText = 3000000215u;
// Text numbers from 3000000000 up exceed the signed 32-bit limit of 2147483647, so they must stay
// unsigned wherever they are passed on.
inline constexpr uint32_t kOpenAllText = 3000000412u;
inline constexpr uint32_t kCollapseAllText = 3000000413u;
inline constexpr uint32_t kResetAllText = 3000000432u;
inline constexpr uint32_t kRestartDialog = 3000000433u;
inline constexpr uint32_t kRestartText = 3000000434u;
inline constexpr uint32_t kOkText = 3000000015u;
inline constexpr uint32_t kCancelText = 3000000014u;
inline constexpr uint32_t kResetDialog = 3000000483u;
inline constexpr uint32_t kResetQuestion = 3000000484u;
inline constexpr uint32_t kResetAnswer = 3000000485u;
inline constexpr uint32_t kResetCaption = 3000000065u;

// Commands and messages.
inline constexpr uint32_t kCmdShowYesNo = 0xB2DFA19Du;
inline constexpr uint32_t kCmdShowStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kCmdPrecisePicker = 0xB2DFA1A0u;
inline constexpr uint32_t kCmdFloatingColour = 0xB2DFA1B0u;
inline constexpr uint32_t kCmdPanelScale = 0xB2DFA1A1u;
inline constexpr uint32_t kCmdPanelRotation = 0xB2DFA1A2u;
inline constexpr uint32_t kMsgPreciseColour = 0xFF001111u;
inline constexpr uint32_t kMsgFloatingColour = 0xFF001153u;
inline constexpr uint32_t kMsgPromptText = 0xFF00105Fu;
inline constexpr uint32_t kMsgCurrentColour = 0xFF001178u;
inline constexpr uint32_t kMsgTint = 0xFF001122u;
inline constexpr uint32_t kMsgWorkspaceColour = 0xFF001125u;
inline constexpr uint32_t kMsgStyleSwitch = 0xFF001124u;
// Lies in the same 0xB2DFA1 range as the commands above, so a new command must not reuse it.
inline constexpr uint32_t kDialogKey = 0xB2DFA1EDu;
inline constexpr uint32_t kMsgMenuChoice = 0xFF001126u;
}  // namespace prefs_ids
