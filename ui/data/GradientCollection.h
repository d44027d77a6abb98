#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/gradients/GradientEngine.h"
#include "ui/data/CKV3ResourceCollection.h"

// The gradient library as the engine's gradient manager drives it: a resource collection of
// gradient files whose file test is the manager's own and whose state goes into the settings.
class GradientCollection final : public GradientLibrary {
 public:
  // Rescans at once (the manager's lookups come before any pane's) and reads the saved state.
  gCStatus Init(const gCFolderRef& folder, const gCFolderRef& defaultFolder,
                bool (*isItem)(gCStream*), uint32_t stateRecord) override;
  gCStatus Save(gCStream* stream) override;

  CKV3ResourceCollection& Collection() { return collection_; }

 private:
  CKV3ResourceCollection collection_;
};
