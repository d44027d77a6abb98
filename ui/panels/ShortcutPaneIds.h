/*
 * Gives the numbers by which the shortcuts panel finds its widgets, texts and commands. The pane
 * looks widgets up by id below their parent, loads rows and key slots as trees of their own, and
 * tells pressed controls apart by ids that repeat those of their widgets. The numbers must agree
 * with the interface resources: a widget that is not found costs the panel a row, a button or the
 * whole list.
 */
#pragma once
#include <cstdint>

// Resource, widget, text and command ids of the keyboard shortcuts panel and its assign dialog.
namespace shortcut_ids {

inline constexpr uint32_t kPane = 124700u;
inline constexpr uint32_t kBackdropArea = 150299u;
inline constexpr uint32_t kViewport = 124710u;
inline constexpr uint32_t kList = 124711u;
inline constexpr uint32_t kScrollBar = 124720u;
inline constexpr uint32_t kMenuButton = 124760u;
inline constexpr uint32_t kMenu = 124761u;
inline constexpr uint32_t kMenuIcon = 130050u;
// Also the mark of a header: the pane tells header rows from command rows by this widget id.
inline constexpr uint32_t kHeaderRow = 124730u;
inline constexpr uint32_t kHeaderText = 124731u;
inline constexpr uint32_t kHeaderArrow = 124732u;
inline constexpr uint32_t kCommandRow = 124770u;
inline constexpr uint32_t kCommandText = 124774u;
inline constexpr uint32_t kAddButton = 124776u;
inline constexpr uint32_t kKeyList = 124772u;
// Loaded once for each binding of a command and stacked inside the row's key list.
inline constexpr uint32_t kKeySlot = 124773u;
inline constexpr uint32_t kKeyText = 124775u;
inline constexpr uint32_t kKeyButton = 124778u;
// This area and the next are not buttons: a press on the key button is tested against their bounds
// to choose between editing and removing.
inline constexpr uint32_t kKeyEditArea = 124779u;
inline constexpr uint32_t kKeyRemoveArea = 124780u;

inline constexpr uint32_t kAssignDialog = 124820u;
inline constexpr uint32_t kAssignKeyText = 124821u;
inline constexpr uint32_t kAssignQuestionText = 124804u;

// Dialog custom data keys.
inline constexpr uint32_t kDataCommand = 0xB2DFA1EEu;
inline constexpr uint32_t kDataKey = 0xB2DFA1EFu;
inline constexpr uint32_t kDataCtrl = 0xB2DFA1F0u;
inline constexpr uint32_t kDataShift = 0xB2DFA1F1u;
inline constexpr uint32_t kDataAlt = 0xB2DFA1F2u;
inline constexpr uint32_t kDataOther = 0xB2DFA1F3u;
inline constexpr uint32_t kDataEdited = 0xB2DFA1F4u;

inline constexpr uint32_t kCmdShowYesNo = 0xB2DFA19Du;
inline constexpr uint32_t kCmdShowAssign = 0xB2DFA19Eu;

inline constexpr uint32_t kMissingText = 3000000215u;
inline constexpr uint32_t kFileMissingText = 3000000239u;
inline constexpr uint32_t kIncompleteText = 3000000258u;
inline constexpr uint32_t kKeyIncompleteText = 3000000259u;
inline constexpr uint32_t kOpenAllText = 3000000412u;
inline constexpr uint32_t kCollapseAllText = 3000000413u;
inline constexpr uint32_t kRemoveAllText = 3000000414u;
inline constexpr uint32_t kRevertText = 3000000415u;
inline constexpr uint32_t kDefaultsText = 3000000416u;
inline constexpr uint32_t kExportText = 3000000417u;
inline constexpr uint32_t kImportText = 3000000418u;
inline constexpr uint32_t kConflictDialog = 3000000420u;
inline constexpr uint32_t kConflictText = 3000000421u;
inline constexpr uint32_t kAssignDialogText = 3000000422u;
inline constexpr uint32_t kAssignText = 3000000423u;
inline constexpr uint32_t kNoKeyText = 3000000424u;
inline constexpr uint32_t kMoveAnswer = 3000000016u;
inline constexpr uint32_t kCancelAnswer = 3000000014u;
inline constexpr uint32_t kCtrlText = 3000000026u;
inline constexpr uint32_t kShiftText = 3000000027u;
inline constexpr uint32_t kAltText = 3000000028u;

// The commands a binding may run: the user commands, below the script commands.
inline constexpr uint32_t kFirstListed = 0xB2DFA040u;
// Exclusive end of the scan, so the last id looked at is 0xB2DFA16F.
inline constexpr uint32_t kPastListed = 0xB2DFA170u;
// Room beside the widest command text for the key list and the add button.
inline constexpr int32_t kKeyColumns = 261;
// Lower limit for a command row: keys that end at 22 give a height of 30, keys that end at 54 give
// 54.
inline constexpr int32_t kMinRowHeight = 30;

}  // namespace shortcut_ids
