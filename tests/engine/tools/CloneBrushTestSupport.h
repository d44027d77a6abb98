#pragma once
// What the clone brush's tests share: a brush from the factory, an engine that names a current
// canvas, reference panes of the test's own behind the content hooks, and a script sink that
// notes the source changes it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/core/gCCmdTarget.h"

namespace clonetest {

inline std::unique_ptr<CCloneBrush> NewCloneBrush() {
  CToolBase* made = nullptr;
  RegisterBrushTools();
  EXPECT_EQ(MakeTool(kToolCloneBrush, &made), kStatusOk);
  auto brush = std::unique_ptr<CCloneBrush>(static_cast<CCloneBrush*>(made));
  if (brush) brush->SetSize(0.1f);
  return brush;
}

// A short horizontal stylus stroke from (x, y).
inline std::vector<PenState> Dash(float x, float y, float pressure = 0.8f) {
  return stamptest::StylusLine(x, y, 3.0f, 0.0f, 6, pressure);
}

// The engine's answer to "which canvas is current", for as long as it lives.
class CurrentCanvasEngine final : public gCCmdTarget {
 public:
  explicit CurrentCanvasEngine(CCanvas* current) : canvas(current) {
    previous_ = GetEngineCommandTarget();
    SetEngineCommandTarget(this);
  }
  ~CurrentCanvasEngine() override { SetEngineCommandTarget(previous_); }
  CurrentCanvasEngine(const CurrentCanvasEngine&) = delete;
  CurrentCanvasEngine& operator=(const CurrentCanvasEngine&) = delete;
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == kMsgGetCanvas && b != 0 && canvas)
      *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = canvas;
    return 0;
  }
  CCanvas* canvas;

 private:
  gCCmdTarget* previous_;
};

// A reference pane as the content hooks describe it: its kind, what it holds, its widget and
// how its image lies in that widget (scaled, then moved).
struct FakePane {
  int32_t kind = 0;
  CImage* image = nullptr;
  CCanvas* canvas = nullptr;
  CWidget* widget = nullptr;
  float scale = 1.0f;
  FPoint shift{0.0f, 0.0f};
};

// Content hooks with the panes the test registers, installed for as long as they live. Panes
// are named by the address of their record, which the tools only hand back.
class FakeReferenceHooks final : public ToolContentHooks {
 public:
  FakeReferenceHooks() { SetToolContentHooks(this); }
  ~FakeReferenceHooks() override { SetToolContentHooks(nullptr); }
  FakeReferenceHooks(const FakeReferenceHooks&) = delete;
  FakeReferenceHooks& operator=(const FakeReferenceHooks&) = delete;

  CKV2Reference* Add(const FakePane& pane) {
    panes_.push_back(std::make_unique<FakePane>(pane));
    return reinterpret_cast<CKV2Reference*>(panes_.back().get());
  }
  FakePane* Find(const void* named) const {
    for (const auto& p : panes_)
      if (p.get() == named) return p.get();
    return nullptr;
  }

  void SnapToRuler(CCanvas*, PenState*, uint32_t) override {}
  gCStatus SnapToStencilEdge(CCanvas*, const PenState&, uint32_t, gCArray<FPoint>*) override {
    return kStatusOk;
  }
  gCStatus EraseStickersAt(CLayerBase*, const FPoint&, float, float, IRect*) override {
    return kStatusOk;
  }
  int32_t ReferenceKind(const void* named) override {
    const FakePane* p = Find(named);
    return p ? p->kind : -1;
  }
  CImage* ReferenceImage(CKV2Reference* pane) override {
    const FakePane* p = Find(pane);
    return p && p->kind == 0 ? p->image : nullptr;
  }
  CCanvas* ReferenceCanvas(CKV2Reference* pane) override {
    const FakePane* p = Find(pane);
    return p && (p->kind == 1 || p->kind == 2) ? p->canvas : nullptr;
  }
  CKV2Reference* ScrapCanvasPane(CCanvas* canvas) override {
    for (const auto& p : panes_)
      if (p->kind == 1 && p->canvas == canvas) return reinterpret_cast<CKV2Reference*>(p.get());
    return nullptr;
  }
  bool MapPointToImage(CKV2Reference* pane, const FPoint& at, FPoint* local) override {
    const FakePane* p = Find(pane);
    if (!p || !local) return false;
    *local = {at.x * p->scale + p->shift.x, at.y * p->scale + p->shift.y};
    return true;
  }
  CWidget* ReferenceWidget(CKV2Reference* pane) override {
    const FakePane* p = Find(pane);
    return p ? p->widget : nullptr;
  }

 private:
  std::vector<std::unique_ptr<FakePane>> panes_;
};

struct SourceChange {
  CToolBase* tool;
  IPoint source, target;
  CCanvas* canvas;
  CKV2Reference* pane;
};

// A script sink that records while `recording` and answers `status` to each source change.
class SourceChangeSink final : public ToolScriptSink {
 public:
  SourceChangeSink() { SetToolScriptSink(this); }
  ~SourceChangeSink() override { SetToolScriptSink(nullptr); }
  SourceChangeSink(const SourceChangeSink&) = delete;
  SourceChangeSink& operator=(const SourceChangeSink&) = delete;
  uint32_t IsRecording() override { return recording; }
  bool PlaybackScale(float*) override { return false; }
  gCStatus RecordToolSettingEffect(CToolBase*, uint32_t, uint32_t, float) override { return 0; }
  gCStatus RecordCloneSourceChange(CToolBase* tool, const IPoint& source, const IPoint& target,
                                   CCanvas* canvas, CKV2Reference* pane) override {
    changes.push_back({tool, source, target, canvas, pane});
    return status;
  }
  uint32_t recording = 1;
  gCStatus status = kStatusOk;
  std::vector<SourceChange> changes;
};

}  // namespace clonetest
