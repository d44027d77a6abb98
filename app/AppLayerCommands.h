#pragma once

#include "engine/layers/commands/LayerCommandHosts.h"

// The layer code's interface commands, answered by the UI manager while it is the UI host: its
// command dispatch, its pop-up pane and its list of shared resource objects. Without one the
// commands answer 0 without running and nothing is shared, as the layer code's default does.
class AppLayerInterfaceCommands final : public LayerInterfaceCommands {
 public:
  // record: the layer index of "CID_TransformSpecificLayer", 0 for "Transform Layer".
  gCStatus HandleCommand(uint32_t command, int64_t record, CCanvas* canvas) override;
  void ClosePopupPanel() override;
  bool IsSharedResource(const void* object) override;
};

AppLayerInterfaceCommands& TheAppLayerInterfaceCommands();
