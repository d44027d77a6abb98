#pragma once
// The symmetry tests' stand: the engine with a painting of 200 x 100 in a view inside a
// backdrop, the guide widget over the view, a scripted application (buttons, Shift, the pointer
// and each pump of the drag loop), a tool for the oil brush's id that notes its pen events, an
// undo recorder that counts, and a script manager that records lines and reads fields.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCMemFile.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"

namespace symmetrytest {

using backbonetest::Ptr;

// The symmetry property messages.
inline constexpr uint32_t kMsgActive = 0xFF00116A;
inline constexpr uint32_t kMsgType = 0xFF00116B;
inline constexpr uint32_t kMsgSegments = 0xFF00116C;
inline constexpr uint32_t kMsgRotation = 0xFF00116D;
inline constexpr uint32_t kMsgCentre = 0xFF00116E;
inline constexpr uint32_t kMsgEdit = 0xFF00116F;
inline constexpr uint32_t kMsgControlShown = 0xFF001170;

// The application with its buttons, Shift and pointer scripted; each pump runs `onPump`.
class ScriptedApp final : public CApp {
 public:
  uint32_t IsShiftDown() override { return shift ? 1 : 0; }
  uint32_t IsPrimaryDown() override { return primary ? 1 : 0; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  gCStatus PumpMessages() override {
    ++pumps;
    if (onPump) onPump();
    return kStatusOk;
  }
  bool shift = false;
  bool primary = false;
  IPoint pointer;
  int pumps = 0;
  std::function<void()> onPump;
};

// Pen events as a tool received them.
struct PenEvent {
  std::string what;  // "down", "move", "end", "finish", "hover"
  uint32_t clone = 0;
  PenState pen;
};

// The oil brush's id, painting nothing: it notes its pen events. `failEnd` fails the end of
// the stroke on the clone of that index (-1 none).
class NotingTool final : public CToolBase {
 public:
  NotingTool() { toolId_ = 4900; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState* pen) override { return Note("down", pen); }
  gCStatus PenMove(CCanvas*, StrokeTarget*, PenState* pen, uint32_t) override {
    return Note("move", pen);
  }
  gCStatus Hover(CCanvas*, PenState* pen) override { return Note("hover", pen); }
  gCStatus EndStroke(CCanvas*, StrokeTarget*, PenState* pen) override {
    (void)Note("end", pen);
    return static_cast<int64_t>(GetCloneIndex()) == failEnd ? kStatusReadWrite : kStatusOk;
  }
  gCStatus FinishStroke(CCanvas*, StrokeTarget*) override { return Note("finish", nullptr); }

  static std::vector<PenEvent> events;
  static int64_t failEnd;

 private:
  gCStatus Note(const char* what, const PenState* pen) {
    events.push_back({what, GetCloneIndex(), pen ? *pen : PenState()});
    return kStatusOk;
  }
};

class CountingRecorder final : public SymmetryUndoRecorder {
 public:
  gCStatus RecordSymmetryState() override {
    ++records;
    return kStatusOk;
  }
  int records = 0;
};

// Records lines while `state` is 1; its field readers read plain numbers, YES and NO, and fail
// with 16 on the field named in `failOn`.
class LineScript final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return state; }
  gCString CommandEventPrefix() override { return gCString(u"\tEvType: Command\tWait: 0"); }
  void WriteCloseStrokeBlock() override { ++closes; }
  gCStream* GetOutputStream() override { return &out; }
  gCStatus ReadUIntField(const gCString& text, int64_t index, uint32_t* value) override;
  gCStatus ReadFlagField(const gCString& text, int64_t index, uint32_t* value) override;
  gCStatus ReadRealField(const gCString& text, int64_t index, float* value) override;
  gCStatus ReadRealPoint2D(const gCString& text, int64_t index, float* x, float* y) override;
  // Marked, so a test sees which form a real was written in.
  gCString FormatRecordedReal(float value) override {
    const gCString plain = EngineScriptManager::FormatRecordedReal(value);
    return markReals ? gCString(u"<").Concat(plain).Concat(gCString(u">")) : plain;
  }
  // The lines written, without the NUL units a memory stream ends each with.
  std::u16string Written();

  uint32_t state = 1;
  int closes = 0;
  gCMemFile out;
  std::u16string failOn;
  bool markReals = false;
};

class SymmetryStand : public backbonetest::BackboneStand {
 protected:
  void SetUp() override;
  void TearDown() override;
  CPaintSymmetryManager& Sym() { return *sym; }
  CCanvas& Canvas() { return *engine->GetCanvas(); }
  // Symmetry on with the oil brush's id current.
  void SwitchOn();
  // The guide centre in whole pixels of the guide widget, where the pointer goes.
  IPoint CentrePixel();
  int64_t SetU32(uint32_t id, uint32_t value) { return Sym().HandleMessage(id, 0, Ptr(&value), 1); }

  ScriptedApp* scripted = nullptr;
  CPaintSymmetryManager* sym = nullptr;
  std::unique_ptr<CBackdrop> backdrop;
  CWidget* viewWidget = nullptr;
  CCoWidget* guide = nullptr;
  CountingRecorder recorder;
  LineScript* script = nullptr;
};

}  // namespace symmetrytest
