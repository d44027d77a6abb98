#pragma once
#include "app/CKV3UIManager.h"

// Empties the creation-table rows that RegisterUiDataMakers fills, so the next test starts
// without them.
inline void ForgetUiDataMakers() {
  for (UiManagerSlot slot :
       {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
        UiManagerSlot::kFileLocation, UiManagerSlot::kMenu})
    SetUiManagerMaker(slot, nullptr);
}
