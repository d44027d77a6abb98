#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

// The colour sampler: paints nothing. It only carries the two switches the canvas reads
// through GetProperty while it samples (the current layer alone; the picture as rendered),
// shows them in the settings pane and keeps them in the settings record.
class CSampleTool : public CToolBase {
 public:
  CSampleTool();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float) override { return 1.0f; }
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

 private:
  // Stored as read from a record, so any non-zero value means on.
  uint32_t sampleLayerOnly_ = 0;
  uint32_t sampleRendered_ = 1;
};
