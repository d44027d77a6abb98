/*
 * Connects the gradient controls to the engine's gradient manager and to the UI manager. It keeps
 * no pointers: the target is looked up on each call, so the host may exist before either manager
 * does.
 */
#include "app/AppGradientControlHost.h"

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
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
  // The collection belongs to the library, so the result is borrowed and must not be deleted or
  // used after the library goes.
  auto* library =
      manager != nullptr ? dynamic_cast<GradientCollection*>(manager->GetLibrary()) : nullptr;
  return library != nullptr ? &library->Collection() : nullptr;
}

GradientColours AppGradientControlHost::GetColours() {
  CGradientManager* manager = Manager();
  return manager != nullptr ? manager->Engine().GetColours() : GradientColours{};
}

void AppGradientControlHost::LoadGradientFile(gCCmdTarget* sender, uint32_t flag) {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  if (CKV3UIManager* ui = app != nullptr ? app->GetUiManager() : nullptr)
    (void)ui->LoadGradientFile(sender, flag);
}

gCStatus AppGradientControlHost::ImportPhotoshopGradients(const gCFPath& path,
                                                          gCArray<CGradientDef>* into) {
  CGradientManager* manager = Manager();
  // Without a manager this is kStatusOk with the array unchanged, so success alone does not mean
  // that gradients were added.
  return manager != nullptr ? manager->ImportPhotoshopGradients(&path, into) : kStatusOk;
}

AppGradientControlHost& TheAppGradientControlHost() {
  static AppGradientControlHost host;
  return host;
}
