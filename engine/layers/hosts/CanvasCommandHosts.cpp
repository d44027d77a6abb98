/*
 * Holds two independent process-wide hooks, one for selection commands and one for script
 * recording, each a pointer that starts at a static do-nothing object. Setting null points it back
 * there, so the getters' answers can be called without a check. The pointers do not own: a
 * replaced host is not deleted, and an installed one must outlive its use.
 */
#include "engine/layers/hosts/CanvasCommandHosts.h"

namespace {

class CNoSelectionCode final : public CanvasSelectionHost {
 public:
  void SelectAll(CCanvas*) override {}
  void Deselect(CCanvas*) override {}
  void InvertSelection(CCanvas*) override {}
  void SelectFromLayer(CCanvas*, CLayerBase*) override {}
  void DrawOutline(CCanvas*) override {}
};

class CNoRecorder final : public CanvasScriptRecorder {
 public:
  bool IsRecording() override { return false; }
  void RecordCanvasXForm(CCanvas*) override {}
};

CNoSelectionCode gNoSelection;
CanvasSelectionHost* gSelection = &gNoSelection;
CNoRecorder gNoRecorder;
CanvasScriptRecorder* gRecorder = &gNoRecorder;

}  // namespace

CanvasSelectionHost* DefaultCanvasSelectionHost() { return &gNoSelection; }
void SetCanvasSelectionHost(CanvasSelectionHost* host) { gSelection = host ? host : &gNoSelection; }
CanvasSelectionHost* GetCanvasSelectionHost() { return gSelection; }

CanvasScriptRecorder* DefaultCanvasScriptRecorder() { return &gNoRecorder; }
void SetCanvasScriptRecorder(CanvasScriptRecorder* recorder) {
  gRecorder = recorder ? recorder : &gNoRecorder;
}
CanvasScriptRecorder* GetCanvasScriptRecorder() { return gRecorder; }
