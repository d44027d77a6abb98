#include "app/cursor/detail/CursorInputs.h"

#include "app/CDWXApp.h"
#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace cursor_inputs {

bool PenDown() {
  CAppBase* app = GetApp();
  CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
  return tablet != nullptr && tablet->IsPenDown() != 0;
}

bool PenInverted() { return PenValues().eraserEnd != 0; }

bool ShiftDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsShiftDown() != 0;
}

bool AltDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsAltDown() != 0;
}

bool RightDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsSecondaryButtonDown() != 0;
}

int32_t ModalCount() { return GetUiHost()->GetModalCount(); }

CBackdrop* MainBackdrop() {
  if (CBackdrop* root = GetMainRootBackdrop()) return root;
  // During start-up the window is not open yet; the UI manager already holds its backdrop.
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  return ui != nullptr ? ui->GetBackdrop() : nullptr;
}

bool FootprintRunning(CWidget* view) {
  CWidget* root = view != nullptr ? view->GetBackdrop() : nullptr;
  auto* backdrop = dynamic_cast<CDWXBackdrop*>(root);
  return backdrop != nullptr && backdrop->GetFootState() != 0;
}

bool CapturedElsewhere(CWidget* view) {
  CWidget* held = CBackdrop::GetCaptureWidget();
  return held != nullptr && held != view;
}

CPaintSymmetryManager* Symmetry() {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  CDWXBackbone* engine = app != nullptr ? app->GetEngine() : nullptr;
  return engine != nullptr ? dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry()) : nullptr;
}

const CKV3Renderer* Renderer() {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  CDWXBackbone* engine = app != nullptr ? app->GetEngine() : nullptr;
  return engine != nullptr ? engine->GetRenderer() : nullptr;
}

float CurveBias() { return PenValues().curveBias; }

void SetSharedPressure(float pressure) { PenValues().sharedPressure = pressure; }

}  // namespace cursor_inputs
