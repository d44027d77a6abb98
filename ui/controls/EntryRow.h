#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"

class CKV2Button;
class CTxWidget;

// What the type control and the tab strip share: a row of entry buttons whose widgets carry
// the entry's value (user value 0) and index (user value 1).

// A caption shrunk to fit its entry sits lower the smaller it became: 9 or 10 points at y 8,
// 11 or 12 at 7, 13 at 6; other sizes keep their y.
void PlaceShrunkEntryCaption(CTxWidget* caption);
// The button whose widget carries the index; null for none.
CKV2Button* FindEntryButtonOf(const gCArray<CKV2Button*>& buttons, int32_t index);
// The index the button that sent a message (its address as the message's a) stands for, or -1
// when no button of the row sent it.
int32_t IndexOfSender(const gCArray<CKV2Button*>& buttons, uint64_t sender);
// The index of the first entry of the text list `listId` whose value is `value`, for a menu
// answer of menu `menuId`; -1 when the menu is another's, the list is missing or empty, or no
// entry has the value.
int32_t EntryOfMenuAnswer(uint32_t listId, uint64_t menuId, uint64_t value);
