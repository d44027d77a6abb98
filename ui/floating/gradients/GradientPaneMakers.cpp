/*
 * Gives the pane factory one function for the gradient editor and one for the Photoshop import
 * pane, each ignoring its PaneId argument and returning a new pane. A failed first registration is
 * returned at once, leaving the second untried.
 */
#include "ui/floating/gradients/GradientPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/gradients/CKV4GradientPane.h"
#include "ui/floating/gradients/CKV4PSGradientImportPane.h"
#include "ui/floating/gradients/GradientIds.h"

namespace {
CKV3UIBaseObject* MakeGradientEditorPane(PaneId) { return new CKV4GradientPane(); }
CKV3UIBaseObject* MakeGradientImportPane(PaneId) { return new CKV4PSGradientImportPane(); }
}  // namespace

gCStatus RegisterGradientPaneMakers() {
  if (gCStatus s =
          RegisterPaneMaker(static_cast<PaneId>(gradient_ids::kPane), &MakeGradientEditorPane))
    return s;
  return RegisterPaneMaker(static_cast<PaneId>(gradient_import_ids::kPane),
                           &MakeGradientImportPane);
}
