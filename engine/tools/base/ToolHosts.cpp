/*
 * Holds the process-wide pointers through which the tools reach the engine, the script sink, the
 * content hooks and the UI hooks. Each starts at a static default object and returns to it when
 * null is set, so callers can use a getter's answer without a check. The setters keep the bare
 * pointer and take no ownership, so an installed object must be replaced before it is destroyed.
 * The engine host's fallback bodies for the font, text and image lists are here too.
 */
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CTextList.h"

gCStatus ToolEngineHost::RefillFontList() {
  // Asked through the virtual call, so a host that overrides only GetFontList gets a working
  // refill from this body.
  CRichTextFontList* list = GetFontList();
  return list ? list->EnumerateSystemFonts() : kStatusInvalidObject;
}

CTextList* ToolEngineHost::GetTextList(uint32_t id) {
  return CTextList::Get(id, nullptr, nullptr, nullptr);
}

void ToolEngineHost::LoadImageList(uint32_t id) {
  // The pool keeps the list; a list that cannot be loaded leaves the choices without icons.
  (void)gCImageList::GetFromRes(id, nullptr, nullptr);
}

namespace {

// Fills in just the host's pure virtual methods; fonts, gradient, texture and tracing keep the
// answers of the base class.
class CNoEngineHost final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* colour) override {
    if (colour) *colour = CColourValue{};
  }
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return 1; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  // The turn is dropped: with one copy it stays at 0.
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
};

class CNoScriptSink final : public ToolScriptSink {
 public:
  uint32_t IsRecording() override { return 0; }
  // The scale is left unwritten, so a caller may read it only after a true answer.
  bool PlaybackScale(float*) override { return false; }
  gCStatus RecordToolSettingEffect(CToolBase*, uint32_t, uint32_t, float) override { return 0; }
};

class CNoContentHooks final : public ToolContentHooks {
 public:
  void SnapToRuler(CCanvas*, PenState*, uint32_t) override {}
  gCStatus SnapToStencilEdge(CCanvas*, const PenState& sample, uint32_t,
                             gCArray<FPoint>* points) override {
    // Checked before the old points are removed, because the walk replaces the list: a sample at
    // (3, 4) leaves the single point (3, 4), whatever the list held.
    if (!points) return kStatusBadParameter;
    (void)points->RemoveAll();  // always kStatusOk
    return points->Add(FPoint{sample.x, sample.y});
  }
  // The rectangle stays as the caller passed it, since nothing is redrawn.
  gCStatus EraseStickersAt(CLayerBase*, const FPoint&, float, float, IRect*) override {
    return kStatusOk;
  }
};

class CNoUiHooks final : public ToolUiHooks {
 public:
  void UpdateCursor(CToolBase*, const PenState&, uint32_t) override {}
};

CNoEngineHost gNoEngine;
CNoScriptSink gNoScript;
ToolEngineHost* gEngineHost = &gNoEngine;
ToolScriptSink* gScriptSink = &gNoScript;
CNoContentHooks gNoContent;
CNoUiHooks gNoUi;
ToolContentHooks* gContentHooks = &gNoContent;
ToolUiHooks* gUiHooks = &gNoUi;

}  // namespace

ToolEngineHost* DefaultToolEngineHost() { return &gNoEngine; }
void SetToolEngineHost(ToolEngineHost* host) { gEngineHost = host ? host : &gNoEngine; }
ToolEngineHost* GetToolEngineHost() { return gEngineHost; }

ToolScriptSink* DefaultToolScriptSink() { return &gNoScript; }
void SetToolScriptSink(ToolScriptSink* sink) { gScriptSink = sink ? sink : &gNoScript; }
ToolScriptSink* GetToolScriptSink() { return gScriptSink; }

ToolContentHooks* DefaultToolContentHooks() { return &gNoContent; }
void SetToolContentHooks(ToolContentHooks* hooks) { gContentHooks = hooks ? hooks : &gNoContent; }
ToolContentHooks* GetToolContentHooks() { return gContentHooks; }

ToolUiHooks* DefaultToolUiHooks() { return &gNoUi; }
void SetToolUiHooks(ToolUiHooks* hooks) { gUiHooks = hooks ? hooks : &gNoUi; }
ToolUiHooks* GetToolUiHooks() { return gUiHooks; }
