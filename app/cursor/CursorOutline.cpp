// The outline cursor's refresh: the record worked out again from the tool and the pen, and the
// outline shown last and the new one invalidated in the canvas view.
#include <algorithm>
#include <cmath>

#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/detail/CursorInputs.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr float kUpright = 1.5707964f;

}  // namespace

bool CKV2CursorManager::PointerOnCanvas(FPoint* at) const {
  CAppBase* app = GetApp();
  CBackdrop* root = cursor_inputs::MainBackdrop();
  if (app == nullptr || root == nullptr) return false;
  IPoint p;
  app->GetPointerPosition(p);
  root->WindowToLocal(p);
  *at = canvas_->ViewToCanvas(FPoint{static_cast<float>(p.x), static_cast<float>(p.y)});
  return true;
}

int32_t CKV2CursorManager::ComputeRecord(const PenState* sample, const FPoint* pointer,
                                         bool penDown, CursorOutlineRecord* out) {
  *out = CursorOutlineRecord{};
  auto* current = dynamic_cast<CToolBase*>(canvas_->GetCurrentTool());
  if (current == nullptr) return kOutlineNoTool;
  // The eraser end shapes the outline; the sample stays the current tool's.
  CToolBase* tool = current;
  if (cursor_inputs::PenInverted()) {
    if (auto* eraser = dynamic_cast<CToolBase*>(canvas_->GetEraserTool())) tool = eraser;
  }
  PenState pen = sample != nullptr ? *sample : current->GetCarryOverRecord();
  if (sample == nullptr && pointer != nullptr) {
    pen.x = pointer->x;
    pen.y = pointer->y;
  }
  const float p = std::clamp(tool->GetValue20(), 0.0f, 1.0f);
  cursor_inputs::SetSharedPressure(p);
  const float q = OutlineBiased(p, cursor_inputs::CurveBias());
  const auto id = static_cast<int32_t>(tool->GetToolId());
  const bool oil = id == kToolOilPaint;
  pen.pressure = OutlineResponse(q, oil);
  StrokeSample asked;
  asked.pen = pen;
  const float length = tool->GetStrokeLength();
  // Early in a stroke the brush tapers; the outline shows the size it grows to.
  const bool forceLength = oil && !(penDown && length > 1.0f);
  if (forceLength) tool->SetStrokeLength(10000.0f);
  const float size = tool->GetOutlineSize(asked);
  if (forceLength) tool->SetStrokeLength(length);
  const float zoom = canvas_->GetZoom();
  out->radius = size * zoom * 0.5f;
  const FPoint view = canvas_->CanvasToView(FPoint{pen.x, pen.y});
  out->pen = pen;
  out->pen.x = view.x;
  out->pen.y = view.y;
  out->pen.tilt = tool->GetTilt(asked);
  const bool heldFlat = id == kToolPaintRoller || id == kToolPaletteKnife || oil;
  if (heldFlat && penDown && length > 0.0f) out->pen.tilt = 1.0f;
  out->angle = tool->GetOutlineAngle(asked);
  if (cursor_inputs::ShiftDown() && canvas_->GetStrokeActive() == 0) out->angle = kUpright;
  out->toolId = id;
  const bool twoShapes = id == kToolOilPaint || id == kToolInkPen;
  const bool second = (id == kToolPaletteKnife && tool->GetMode() > 1) ||
                      (twoShapes && tool->GetOutlineVariantFlag() != 0);
  out->variant = second ? 1 : -1;
  out->zoom = zoom;
  out->penDown = penDown ? 1u : 0u;
  out->radius2 = out->radius * tool->GetOutlineAspect();
  if (out->radius < kOutlineMinimumRadius) {
    out->toolId = -1;
    return kOutlineTooSmall;
  }
  return kOutlineShown;
}

gCStatus CKV2CursorManager::RefreshOutline(const PenState* sample, uint32_t redraw) {
  CWidget* view = View();
  if (view == nullptr) return 2;
  const uint32_t erase = record_.erase;
  if (style_ == 0 && !cursor_inputs::ShiftDown() && erase == 0) return 2;
  const bool penDown = cursor_inputs::PenDown();
  // Read once for both passes: the pointer moves on while we work, and a second read would
  // find the old outline unchanged in the first pass and leave it on screen.
  FPoint pointer{0.0f, 0.0f};
  const bool following =
      sample == nullptr && canvas_->GetPointerIdle() != 0 && PointerOnCanvas(&pointer);
  const CursorOutlineRecord old = record_;
  for (int32_t pass = 0; pass < 2; ++pass) {
    if (pass == 0 && old.toolId == -1) continue;
    CursorOutlineRecord next;
    const int32_t computed = ComputeRecord(sample, following ? &pointer : nullptr, penDown, &next);
    if (computed == kOutlineNoTool) {
      record_.toolId = -1;
      return 2;
    }
    if (computed == kOutlineTooSmall && erase == 0) return 2;  // nothing invalidated
    if (pass == 1) {
      next.erase = erase;
      record_ = next;
    }
    if (SameRecordBits(next, old) && erase == 0 && invalidateNext_ == 0) continue;
    InvalidateRecordShape(pass, penDown);
  }
  CAppBase* app = GetApp();
  if (outlineDrawn_ != 0 && app != nullptr && app->IsDrawnCursorVisible() != 0) record_.toolId = -1;
  if (redraw != 0) view->Update();
  penDownAtLast_ = penDown ? 1u : 0u;
  // The repaint an erasing refresh asked for leaves the record undrawn, and a fresh record at
  // the same place would equal it bit for bit: the next refresh invalidates all the same, or
  // the outline would not come back.
  invalidateNext_ = erase != 0 ? 1u : 0u;
  record_.erase = 0;
  return 0;
}

void CKV2CursorManager::InvalidateRecordShape(int32_t pass, bool penDown) {
  CWidget* view = View();
  if (view == nullptr) return;
  ViewOutlineInvalidator out(view);
  const CursorOutlineRecord& r = record_;
  const FPoint c{r.pen.x, r.pen.y};
  const bool last = penDownAtLast_ != 0, now = penDown;
  const int32_t id = r.toolId;
  if (id == kToolOilPaint || id == kToolInkPen) {
    if (r.variant == -1)
      InvalidateEllipseRing(r, true, shape_, out);
    else
      InvalidateRectOutline(r, shape_, out);
  } else if (IsOutlineRingTool(id)) {
    InvalidateRing(c, RingRadiusOf(r), out);
  } else if (IsOutlineSprayTool(id)) {
    InvalidateAirbrushOutline(r, shape_, out);
  } else if (id == kToolPaletteKnife) {
    const bool blade = r.variant == -1;
    if (last && now) {
      if (blade)
        InvalidateKnifeMark(r, 1.0f, shape_, out);
      else
        InvalidateRing(c, RingRadiusOf(r), out);
    } else if (last && !now) {
      InvalidateRing(c, RingRadiusOf(r), out);
      if (blade) {
        InvalidateKnifeMark(r, 1.0f, shape_, out);
        InvalidateKnifeMark(r, 0.6f, shape_, out);
      }
    } else if (!last && now) {
      if (pass == 0) InvalidateRing(c, RingRadiusOf(r), out);
      if (blade) InvalidateKnifeMark(r, 1.0f, shape_, out);
    } else {
      InvalidateRing(c, RingRadiusOf(r), out);
      if (blade) InvalidateKnifeMark(r, 0.6f, shape_, out);
    }
  } else if (id == kToolPaintRoller) {
    if (last && now) {
      InvalidateRectOutline(r, shape_, out);
    } else if (last && !now) {
      if (pass == 0) InvalidateRectOutline(r, shape_, out);
      InvalidateRing(c, RingRadiusOf(r), out);
      InvalidateKnifeMark(r, 0.6f, shape_, out);
    } else if (!last && now) {
      if (pass == 0) {
        InvalidateRing(c, RingRadiusOf(r), out);
        InvalidateKnifeMark(r, 0.6f, shape_, out);
      }
      InvalidateRectOutline(r, shape_, out);
    } else {
      InvalidateRing(c, RingRadiusOf(r), out);
      InvalidateKnifeMark(r, 0.6f, shape_, out);
    }
  } else if (id == kOutlineEllipse) {
    if (r.variant == -1)
      InvalidateEllipseRing(r, false, shape_, out);
    else
      InvalidateRectOutline(r, shape_, out);
  } else if (id == kOutlinePolyline) {
    for (int32_t i = 0; i + 1 < points_.Count(); ++i)
      InvalidatePolylineSegment(points_[i], points_[i + 1]);
  }
}

void CKV2CursorManager::InvalidatePolylineSegment(FPoint p, FPoint q) {
  CWidget* view = View();
  if (view == nullptr) return;
  ViewOutlineInvalidator out(view);
  InvalidateThickLine(p, q, 4.5f, out);
}
