#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/PenState.h"

class CCanvas;
struct StrokeTarget;

// What a preview stroke saves of a tool before it paints and puts back afterwards, so that the
// tool continues the user's stroke as if the preview had never run.
struct ToolStrokeState {
  PenState lastSample;
  uint32_t lastButtons = 0;
  float travelled = 0.0f;  // distance of the stroke so far
  uint32_t smoothingPrimed = 0;
  uint32_t modes[2] = {0, 0};
  float stepPosition = 0.0f;  // where the stepping stands along the stroke
  float stepDistance = 0.0f;
  float strokeLength = 0.0f;
  int32_t strokeCounters[2] = {0, 0};
};

// The tool as the canvas drives it. Tools sit above the layers and the canvas, so the canvas
// knows them only through this interface; the tool base class of the painting tools implements
// it, and tests drive fakes. Every answer is the tool's own: there is no default tool.
class CanvasTool : public gCCmdTarget {
 public:
  ~CanvasTool() override = default;

  // The stroke: the canvas builds the target for the current layer and passes every sample.
  // `live` is 1 for samples from the pen or mouse, 0 for samples the canvas makes itself.
  virtual gCStatus PenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) = 0;
  virtual gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t live) = 0;
  virtual gCStatus PenUp(CCanvas* canvas, StrokeTarget* target, PenState* pen) = 0;
  // The pen over the canvas without a stroke.
  virtual gCStatus Hover(CCanvas* canvas, PenState* pen) = 0;

  virtual uint32_t GetToolId() const = 0;
  // The mode value the canvas reads of a few tools: the selection tool's drawing mode, the
  // sticker gun's (0 places stickers), the fill tool's line modes, the move tool's transform
  // mode; the pencil's is set to 0 before each stroke. Tools without modes answer 0 and ignore
  // a set.
  virtual uint32_t GetMode() { return 0; }
  virtual void SetMode(uint32_t) {}
  // The bias of the simulated mouse pressure (0.5 after a reset).
  virtual float GetWeight() = 0;
  virtual float GetScaledSize() = 0;
  // One property by its text id; HasProperty says whether the tool's list holds it.
  virtual float GetProperty(uint32_t id) = 0;
  virtual uint32_t HasProperty(uint32_t id) = 0;
  // A text formatting message (0xFF0010DE to 0xFF0010E8) and its value; tools without text
  // settings ignore it.
  virtual void SetTextProperty(uint32_t message, uint64_t value) = 0;

  // The factory's preparation steps, repeated by whoever makes a tool outside the tool list.
  virtual void InvalidateHead() = 0;
  virtual gCStatus InstallModifiers() = 0;

  virtual void SaveStrokeState(ToolStrokeState* state) = 0;
  virtual void RestoreStrokeState(const ToolStrokeState& state) = 0;
  // A fresh stroke state, as before the first stroke.
  virtual void ResetStrokeState() = 0;
};

// The first tool of the list whose id equals `id`; null when none does (or the list is empty).
CanvasTool* FindToolById(CanvasTool* const* tools, int32_t count, uint32_t id);
