#pragma once
#include <cstdint>

class CKV2Control;
class CWidget;

// The right press of a row of entries (type and tab controls): holds the press on the row
// while the secondary button is down, then, when it was released over the row, asks for the
// menu of the text list `listId` at the pointer, the entry at `current` checked, with the
// control as owner. False when the control went during the wait.
bool RunRowRightPress(CKV2Control* control, CWidget* row, uint32_t listId, int32_t current);
