/*
 * Gives the shell its access to the widget tree through three functions: one makes a root, one
 * finds the CBackdrop above a target, or null, and one tells whether a root took the last key.
 */
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CBackdrop.h"

namespace {

CBackdropSurface* MakeBackdrop() { return new CBackdrop(); }

CBackdropSurface* BackdropOf(gCCmdTarget* target) {
  auto* widget = dynamic_cast<CWidget*>(target);
  return widget != nullptr ? dynamic_cast<CBackdrop*>(widget->GetBackdrop()) : nullptr;
}

bool KeyTaken(CBackdropSurface* root) {
  const auto* backdrop = dynamic_cast<CBackdrop*>(root);
  return backdrop != nullptr && backdrop->TookLastKey() != 0;
}

}  // namespace

void InstallWidgetBackdrops() {
  SetBackdropFactory(MakeBackdrop);
  SetWidgetBackdropFn(BackdropOf);
  SetKeyTakenFn(KeyTaken);
}
