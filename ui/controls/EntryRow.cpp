#include "ui/controls/EntryRow.h"

#include "framework/core/PointRect.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"

void PlaceShrunkEntryCaption(CTxWidget* caption) {
  const int32_t size = RoundHalfAway(caption->GetPointSize());
  const int32_t y = size <= 8 ? -1 : size <= 10 ? 8 : size <= 12 ? 7 : size == 13 ? 6 : -1;
  if (y >= 0) (void)caption->SetY(y, 0);  // placing a label cannot fail
}

CKV2Button* FindEntryButtonOf(const gCArray<CKV2Button*>& buttons, int32_t index) {
  if (index < 0) return nullptr;
  for (CKV2Button* button : buttons) {
    CWidget* w = button->GetWidget();
    if (w != nullptr && w->GetUserData(1) == static_cast<uint64_t>(index)) return button;
  }
  return nullptr;
}

int32_t IndexOfSender(const gCArray<CKV2Button*>& buttons, uint64_t sender) {
  for (CKV2Button* button : buttons) {
    if (reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(button)) != sender) continue;
    CWidget* w = button->GetWidget();
    return w != nullptr ? static_cast<int32_t>(w->GetUserData(1)) : -1;
  }
  return -1;
}

int32_t EntryOfMenuAnswer(uint32_t listId, uint64_t menuId, uint64_t value) {
  CTextList* list = CTextList::Get(listId, nullptr, nullptr, nullptr);
  if (list == nullptr || menuId != listId) return -1;
  for (int32_t i = 0; i < list->Count(); ++i)
    if (list->GetValue(i) == value) return i;
  return -1;
}
