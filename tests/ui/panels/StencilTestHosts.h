#pragma once
// A stencil for menu tests: its manager answers what showing and hiding asks and records
// nothing, and a toolbox host knows the one stencil by id 8.
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "toolbox/ToolboxHost.h"

namespace stenciltest {

class QuietStencilHost final : public StencilHost {
 public:
  bool HasView() override { return false; }
  float GetZoom() override { return 1.0f; }
  float GetViewRotation() override { return 0.0f; }
  IRect GetViewRect() override { return IRect{0, 0, 64, 48}; }
  IPoint GetCanvasSize() override { return IPoint{64, 48}; }
  FPoint CanvasToView(FPoint canvas) override { return canvas; }
  FPoint ViewToCanvas(FPoint point) override { return point; }
  gCStatus RebuildStencilMap(const IRect&) override { return kStatusOk; }
  gCStatus RebuildRulerMap(const IRect&) override { return kStatusOk; }
  int64_t ForwardToEngine(uint32_t, CFrisketWidget*) override { return 0; }
  void EndStencilTransform() override {}
  uint32_t GetRecorderState() override { return 0; }
  void RecordFrisketXForm(CFrisketWidget*) override {}
  void RemoveFrisket(CFrisketWidget*) override {}
};

class OneStencil : public ToolboxHost {
 public:
  CFrisketWidget* FindStencil(uint32_t id) override { return id == 8 ? &stencil : nullptr; }
  CFrisketWidget stencil;
};

}  // namespace stenciltest
