#pragma once
#include "ui/controls/GradientControlHost.h"

// The gradient setting's view of the engine's gradient manager: its library (the ui/data
// collection the manager made through the engine host) and its engine's colours. Loading
// gradient files through the UI manager is not here yet: the default loads nothing.
class AppGradientControlHost final : public GradientControlHost {
 public:
  CKV3ResourceCollection* GetGradientLibrary() override;
  GradientColours GetColours() override;
  void LoadGradientFile(gCCmdTarget* sender, uint32_t flag) override;
  gCStatus ImportPhotoshopGradients(const gCFPath& path, gCArray<CGradientDef>* into) override;
};

AppGradientControlHost& TheAppGradientControlHost();
