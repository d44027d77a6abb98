/*
 * Keeps one current object for each of the three hosts the layer commands call and swaps it on
 * request. Each pointer starts at a do-nothing object of static lifetime and returns to it when
 * null is set, so callers use a getter's answer without a null check. The setters neither delete
 * the old host nor take over the new one, so an owner has to put null back before its host dies.
 */
#include "engine/layers/commands/LayerCommandHosts.h"

namespace {

class NoOverlay final : public LayerTransformOverlay {
 public:
  gCStatus HandleInput(const XFormParams&, XFormClient, void*, int32_t) override {
    return kStatusOk;
  }
  bool HideForViewChange() override { return false; }
  void ShowAfterViewChange() override {}
  bool IsOverlaySender(uint64_t) override { return false; }
};

class NoRecorder final : public LayerScriptRecorder {
 public:
  bool IsRecording() override { return false; }
  bool IsPlayingBack() override { return false; }
  FPoint GetPlaybackScale() override { return {1.0f, 1.0f}; }
  void RecordLayerName(int32_t, const gCString&) override {}
  void RecordLayerXForm(int32_t, const CellTransform&) override {}
  void RecordPaperChange(int32_t, const PaperSettings&, uint32_t) override {}
  // Both marks are written, so the caller's variables hold values afterwards; 0 and 0 fail the
  // start > 0 test that FinishTransform makes before it cuts a script.
  void GetPlacementMarks(int64_t* start, int64_t* end) override {
    *start = 0;
    *end = 0;
  }
  void SetPlacementMarks(int64_t, int64_t) override {}
  int64_t GetScriptLength() override { return 0; }
  void CutScriptTo(int64_t) override {}
};

class NoInterfaceCommands final : public LayerInterfaceCommands {
 public:
  gCStatus HandleCommand(uint32_t, int64_t, CCanvas*) override { return kStatusOk; }
  void ClosePopupPanel() override {}
  bool IsSharedResource(const void*) override { return false; }
};

NoOverlay gNoOverlay;
NoRecorder gNoLayerRecorder;
NoInterfaceCommands gNoCommands;
// The pointers start from constant addresses, so they are set before any dynamic initialiser runs
// and a getter called that early still answers an object.
LayerTransformOverlay* gLayerOverlay = &gNoOverlay;
LayerScriptRecorder* gLayerRecorder = &gNoLayerRecorder;
LayerInterfaceCommands* gCommands = &gNoCommands;

}  // namespace

LayerTransformOverlay* DefaultLayerTransformOverlay() { return &gNoOverlay; }
void SetLayerTransformOverlay(LayerTransformOverlay* overlay) {
  gLayerOverlay = overlay ? overlay : &gNoOverlay;
}
LayerTransformOverlay* GetLayerTransformOverlay() { return gLayerOverlay; }

LayerScriptRecorder* DefaultLayerScriptRecorder() { return &gNoLayerRecorder; }
void SetLayerScriptRecorder(LayerScriptRecorder* recorder) {
  gLayerRecorder = recorder ? recorder : &gNoLayerRecorder;
}
LayerScriptRecorder* GetLayerScriptRecorder() { return gLayerRecorder; }

LayerInterfaceCommands* DefaultLayerInterfaceCommands() { return &gNoCommands; }
void SetLayerInterfaceCommands(LayerInterfaceCommands* commands) {
  gCommands = commands ? commands : &gNoCommands;
}
LayerInterfaceCommands* GetLayerInterfaceCommands() { return gCommands; }
