#include "app/AppGradientControlHost.h"

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "framework/core/gCCmdTarget.h"
#include "ui/data/GradientCollection.h"

namespace {

CGradientManager* Manager() {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  return engine != nullptr ? dynamic_cast<CGradientManager*>(&engine->GetGradients()) : nullptr;
}

}  // namespace

CKV3ResourceCollection* AppGradientControlHost::GetGradientLibrary() {
  CGradientManager* manager = Manager();
  auto* library =
      manager != nullptr ? dynamic_cast<GradientCollection*>(manager->GetLibrary()) : nullptr;
  return library != nullptr ? &library->Collection() : nullptr;
}

GradientColours AppGradientControlHost::GetColours() {
  CGradientManager* manager = Manager();
  return manager != nullptr ? manager->Engine().GetColours() : GradientColours{};
}

AppGradientControlHost& TheAppGradientControlHost() {
  static AppGradientControlHost host;
  return host;
}
