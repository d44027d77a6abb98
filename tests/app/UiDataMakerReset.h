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

// Empties every row of the creation table: a test that starts the whole program leaves the
// program's makers behind, and a bare UI manager then makes managers it was never meant to.
inline void ForgetUiManagerMakers() {
  for (size_t slot = 0; slot < kUiManagerSlots; ++slot)
    SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
}
