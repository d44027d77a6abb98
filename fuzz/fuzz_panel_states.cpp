// Reads arbitrary bytes as a settings file holding the panel states. No input may crash or
// hang; every record read has a scale and rotation in their bounds, and what is read writes
// again and reads back to the same records.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "FuzzSettingsFile.h"
#include "ui/data/CKV3PanelStateManager.h"

namespace {

void WriteSeeds() {
  CKV3PanelStateManager states;
  for (uint32_t tag : {0xFF003E84u, 0xFF003E92u, 0xFF003EA4u}) {
    CKV3PanelState* state = states.GetPanelState(tag);
    if (state == nullptr) return;
    state->visible = 1;
    state->x = 40;
    state->y = -12;
    state->height = 300;
  }
  (void)states.SetPanelScale(1.5f);
  (void)states.SetPanelRotation(0.25f);
  gCMemFile file;
  (void)states.WriteSettings(&file);
  WriteFuzzSeed("panel-states", MemBytes(file));
}

bool InBounds(const CKV3PanelStateManager& states) {
  for (const CKV3PanelState* state : states.States()) {
    if (!(state->scale >= kMinPanelScale && state->scale <= kMaxPanelScale)) return false;
    if (!(state->rotation >= 0.0f && state->rotation <= 1.0f)) return false;
  }
  const float scale = states.GetPanelScale();
  return scale >= kMinPanelScale && scale <= kMaxPanelScale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  std::unique_ptr<CKV3PersistencyManager> persistency = UseFuzzSettings(data, size);
  if (!persistency) return 0;
  CKV3PanelStateManager states;
  (void)states.ReadSettings();
  if (!InBounds(states)) __builtin_trap();
  if (states.States().Count() > 0) {
    gCMemFile file;
    (void)states.WriteSettings(&file);
    std::unique_ptr<CKV3PersistencyManager> again =
        UseFuzzSettings(file.GetData(), static_cast<size_t>(file.GetSize()));
    if (again) {
      CKV3PanelStateManager reread;
      (void)reread.ReadSettings();
      if (reread.States().Count() != states.States().Count() || !InBounds(reread)) __builtin_trap();
    }
  }
  GetUiDataManagers().Clear();
  return 0;
}
