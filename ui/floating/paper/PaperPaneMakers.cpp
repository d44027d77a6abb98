#include "ui/floating/paper/PaperPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/paper/CKV4CanvasControls.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/floating/paper/PaperIds.h"
#include "ui/panes/CanvasControlsHost.h"

namespace {

CKV3UIBaseObject* MakeCanvasControlsPane(PaneId) { return new CKV4CanvasControls(); }
CKV3UIBaseObject* MakeLayerCanvasControlsPane(PaneId) { return new CKV4LayerCanvasControls(); }

// The new painting dialog's canvas controls: a pane of its own, editing the dialog's preset.
class PaperControlsHost : public CanvasControlsHost {
 public:
  CKV3Pane* MakeCanvasControls() override { return new CKV4CanvasControls(); }
  void SetEditedPreset(CKV3Pane* pane, CKV3CanvasPreset* preset) override {
    if (auto* controls = dynamic_cast<CKV4CanvasControls*>(pane))
      (void)controls->SetLocalPreset(preset);  // a copy that cannot be made keeps the last
  }
};

PaperControlsHost paperControlsHost;

}  // namespace

gCStatus RegisterPaperPaneMakers() {
  SetCanvasControlsHost(&paperControlsHost);
  if (gCStatus s =
          RegisterPaneMaker(static_cast<PaneId>(paper_ids::kCanvasPane), &MakeCanvasControlsPane))
    return s;
  return RegisterPaneMaker(static_cast<PaneId>(paper_ids::kLayerPane),
                           &MakeLayerCanvasControlsPane);
}

void UnregisterPaperPaneMakers() { SetCanvasControlsHost(nullptr); }
