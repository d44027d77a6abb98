/*
 * Gives names to the numbers by which the tool presets panel finds its widgets, asks for texts,
 * sends commands and tells messages apart. They are matched by value, so changing one here breaks
 * the link to whatever else uses the same number. Some serve in two roles, such as menu entries
 * whose number is also that of their text.
 */
#pragma once
#include <cstdint>

// Widget, resource, text, command and message numbers of the tool presets panel.
namespace tool_presets_ids {
inline constexpr uint32_t kPane = 112160u;
inline constexpr uint32_t kStateTag = 0xFF003E84u;
inline constexpr uint32_t kCategoryPopup = 112161u;
inline constexpr uint32_t kOptionsButton = 112162u;
inline constexpr uint32_t kNotice = 112163u;
inline constexpr uint32_t kHeader = 112164u;
inline constexpr uint32_t kNewButton = 112168u;
inline constexpr uint32_t kViewport = 112169u;
inline constexpr uint32_t kContent = 112170u;
inline constexpr uint32_t kScrollBar = 112171u;
inline constexpr uint32_t kItem = 112172u;
inline constexpr uint32_t kItemIcon = 112173u;
inline constexpr uint32_t kItemTitle = 112174u;
inline constexpr uint32_t kItemBadge = 112175u;
inline constexpr uint32_t kCategoryList = 112178u;
inline constexpr uint32_t kOptionsImage = 130050u;
// Menus, their entries and the keys of the data they carry.
inline constexpr uint32_t kOptionsMenu = 100034u;
inline constexpr uint32_t kItemMenu = 123102u;
inline constexpr uint32_t kEntryDelete = 3000000643u;
inline constexpr uint32_t kEntryRename = 3000000644u;
inline constexpr uint32_t kEntryToolbox = 3000000691u;
// Also passed to GetAppString for its label, as are kEntryDuplicate and kEntryImport.
inline constexpr uint32_t kEntryAddToCategory = 3000000781u;
inline constexpr uint32_t kEntryDuplicate = 3000000782u;
inline constexpr uint32_t kEntryImport = 3000000281u;
// Labelled through GetCommandText instead, like kEntryImportBrush.
inline constexpr uint32_t kEntryDivider = 3001000417u;
inline constexpr uint32_t kEntryImportBrush = 3001000261u;
// The preset's index, in the item menu and in the rename prompt.
inline constexpr uint32_t kKeyIndex = 3001000424u;
// Its content depends on the dialog: the preset's index in the yes/no questions, kEntryRename in
// the rename prompt.
inline constexpr uint32_t kKeyPurpose = 3001000429u;
// Dialogs and their texts.
inline constexpr uint32_t kFolderDialog = 3000000640u;
inline constexpr uint32_t kFolderQuestion = 3000000641u;
inline constexpr uint32_t kFolderButton = 3000000642u;
// Equal to kEntryDelete without a clash: this one is compared with a pane's id, the other with a
// menu's entry.
inline constexpr uint32_t kDeleteDialog = 3000000643u;
inline constexpr uint32_t kDeleteQuestion = 3000000645u;
inline constexpr uint32_t kYesButton = 3000000035u;
inline constexpr uint32_t kCancelButton = 3000000014u;
// Texts.
inline constexpr uint32_t kNoCategories = 3000000277u;
inline constexpr uint32_t kApplyFailed = 3000000222u;
inline constexpr uint32_t kFolderFailed = 3000000233u;
inline constexpr uint32_t kFileMissing = 3000000240u;
inline constexpr uint32_t kCopySuffix = 3000000786u;
inline constexpr uint32_t kNoFreeName = 3000000783u;
inline constexpr uint32_t kToolboxFailed = 3000000695u;
// A refused rename's notice: the question (its "@" a line break) and the title above it.
inline constexpr uint32_t kNameTakenText = 3000000647u;
inline constexpr uint32_t kNameTakenTitle = 3000000646u;
// Commands.
inline constexpr uint32_t kCmdCreateNewPreset = 0xB2DFA10Cu;
inline constexpr uint32_t kCmdShowYesNo = 0xB2DFA19Du;
inline constexpr uint32_t kCmdShowStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kCmdShowAddToCategory = 0xB2DFA1A8u;
inline constexpr uint32_t kCmdStickerSpray = 0xB2DFA07Bu;
// Messages.
inline constexpr uint32_t kMsgToolSelected = 0xFF000034u;
inline constexpr uint32_t kMsgCurrentCommand = 0xFF000036u;
inline constexpr uint32_t kMsgPaintingOpened = 0xFF0011B9u;
inline constexpr uint32_t kMsgCategoryChosen = 0xFF001115u;
inline constexpr uint32_t kMsgPresetApplied = 0xFF001112u;
// `a` is the category, `b` the tool's command number.
inline constexpr uint32_t kMsgCategoryCurrent = 0xFF001113u;
// `b` is the category's id.
inline constexpr uint32_t kMsgCategoryChanged = 0xFF001144u;
inline constexpr uint32_t kMsgToolPresetsChanged = 0xFF001163u;
inline constexpr uint32_t kMsgMenuChoice = 0xFF001126u;
// `a` is the prompt, `b` the typed text; a zero `b` is ignored.
inline constexpr uint32_t kMsgPromptAnswered = 0xFF00105Fu;
// `a` is the chooser's setup, `b` the wanted path.
inline constexpr uint32_t kMsgCategoryPicked = 0xFF001066u;
// `a` is the dialog, `b` its answer.
inline constexpr uint32_t kMsgDialogClosed = 0xFF00112Eu;
// `b` is the toolbox object's number.
inline constexpr uint32_t kMsgToolboxNamesChanged = 0xFF00119Eu;
}  // namespace tool_presets_ids
