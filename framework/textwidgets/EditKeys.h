#pragma once
#include <cstdint>

// The caret keys as the window hands them to a focused text widget: negative, so no character
// shares a code with them.
inline constexpr int32_t kCaretLeft = -256;
inline constexpr int32_t kCaretRight = -255;
inline constexpr int32_t kCaretUp = -254;
inline constexpr int32_t kCaretDown = -253;
inline constexpr int32_t kCaretHome = -252;
inline constexpr int32_t kCaretEnd = -251;
inline constexpr int32_t kCaretPageUp = -250;
inline constexpr int32_t kCaretPageDown = -249;
inline constexpr bool IsCaretKey(int32_t key) { return key >= kCaretLeft && key <= kCaretPageDown; }

// What an edit tells its owner, with the edit as the first argument.
inline constexpr uint32_t kEditEnterMessage = 0xF0000003u;
inline constexpr uint32_t kEditEscapeMessage = 0xF0000004u;
// Commands that reach an edit through ExecuteCommand.
inline constexpr uint32_t kEditCutCommand = 0xF000000Au;
inline constexpr uint32_t kEditCopyCommand = 0xF000000Bu;
inline constexpr uint32_t kEditPasteCommand = 0xF000000Cu;
// The backdrop's broadcast when the focus moves; the argument is the widget that lost it.
inline constexpr uint32_t kFocusLostMessage = 0xF0000001u;
