/*
 * Gathers the numbers by which the sticker creator finds its widgets, looks up its texts and tells
 * messages apart. Most widget ids serve twice: to find a widget in the layout and as the id of the
 * control put on it, by which clicks and value changes are recognised. Slots and slot labels are
 * numbered upwards from a first id. The order of the values matters too, since the event handler
 * accepts only control ids from kCreate to kClearButton.
 */
#pragma once
#include <cstdint>

// The sticker creator's resources, texts and messages.
namespace sticker_creator_ids {
inline constexpr uint32_t kPane = 128600;
inline constexpr uint32_t kTitle = 3000000490u;
inline constexpr uint32_t kBackdrop = 150299;
// Only finds the widget. The control on it carries kShadowToggle as its id, and lookups of the
// control must use that one.
inline constexpr uint32_t kShadowToggleWidget = 128601;
inline constexpr uint32_t kCreate = 128610;
inline constexpr uint32_t kCancel = 128611;
inline constexpr uint32_t kDragImage = 128612;
inline constexpr uint32_t kCategory = 128614;
inline constexpr uint32_t kMenuButton = 128615;
inline constexpr uint32_t kCategoryList = 128616;
inline constexpr uint32_t kNameLeft = 128617;
inline constexpr uint32_t kName = 128618;
inline constexpr uint32_t kPreview = 128620;
inline constexpr uint32_t kGridHolder = 128621;
inline constexpr uint32_t kColumns = 128630;
inline constexpr uint32_t kRows = 128631;
// The slot parts have the same ids in each slot, so search for them from the slot's widget and not
// from the root.
inline constexpr uint32_t kSlotLabel = 128641;
inline constexpr uint32_t kThumbButton = 128642;
inline constexpr uint32_t kThumbImage = 128643;
inline constexpr uint32_t kHighlight = 128644;
inline constexpr uint32_t kLoadButton = 128645;
inline constexpr uint32_t kClearButton = 128646;
// Slot i has the id kFirstSlot + i, so slot 3 is 128663. The ids that follow must stay free for
// the slots.
inline constexpr uint32_t kFirstSlot = 128660;
inline constexpr uint32_t kMenuImage = 130050;
inline constexpr uint32_t kMenu = 100038;
inline constexpr uint32_t kNameField = 130502;

inline constexpr uint32_t kCreateCaption = 3000000015u;
inline constexpr uint32_t kCancelCaption = 3000000014u;
inline constexpr uint32_t kSeparator = 3000000025u;
inline constexpr uint32_t kShadowToggle = 3000000143u;
inline constexpr uint32_t kNoManagerText = 3000000232u;
inline constexpr uint32_t kUnknownImageText = 3000000238u;
inline constexpr uint32_t kOpenFailedText = 3000000242u;
inline constexpr uint32_t kSaveFailedText = 3000000243u;
inline constexpr uint32_t kLoadFailedText = 3000000247u;
inline constexpr uint32_t kCopyFailedText = 3000000249u;
inline constexpr uint32_t kNoCategoriesText = 3000000277u;
inline constexpr uint32_t kCategoryPromptText = 3000000365u;
inline constexpr uint32_t kCategoryDefaultText = 3000000366u;
inline constexpr uint32_t kReplaceQuestion = 3000000468u;
inline constexpr uint32_t kEmptySheetQuestion = 3000000488u;
inline constexpr uint32_t kDefaultName = 3000000495u;
// Four labels in a row, up to 3000000505. The next number already belongs to kOpenSheetEntry, so a
// fifth label would not fit.
inline constexpr uint32_t kFirstSlotLabel = 3000000502u;
inline constexpr uint32_t kOpenSheetEntry = 3000000506u;
inline constexpr uint32_t kColumnsLabel = 3000000507u;
inline constexpr uint32_t kRowsLabel = 3000000508u;
// The same text as kCreateCaption, so a change to that string also changes the questions' yes
// button.
inline constexpr uint32_t kYesAnswer = 3000000015u;

inline constexpr uint32_t kImageLocation = 0xFF004112u;
inline constexpr uint32_t kSheetLocation = 0xFF004105u;

inline constexpr uint32_t kCmdAddCategory = 0xB2DFA109u;
// The same command as the menu resource names it, by its interface text.
inline constexpr uint32_t kAddCategoryText = 3001000201u;
inline constexpr uint32_t kCmdStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kCmdYesNo = 0xB2DFA19Du;
inline constexpr uint32_t kMsgPromptText = 0xFF00105Fu;
inline constexpr uint32_t kMsgInterfaceSound = 0xFF00001Fu;
inline constexpr uint32_t kMsgRescan = 0xFF0010F4u;
inline constexpr uint32_t kMsgSheetSaved = 0xFF0010FFu;
inline constexpr uint32_t kMsgManager = 0xFF0010F9u;
inline constexpr uint32_t kMsgShowCategory = 0xFF0010FAu;
inline constexpr uint32_t kKeyEnter = 13;
inline constexpr uint32_t kKeyEscape = 27;
}  // namespace sticker_creator_ids
