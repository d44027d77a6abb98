// The painting's size and turns: the canvas and every layer change together or not at all, so a
// failure (memory, a page file) never leaves a painting half resized on a canvas of the new size.
#include <algorithm>
#include <cmath>

#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/detail/ImageOfSize.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kGeometrySteps = 100;
constexpr uint32_t kQuarterTurn = 1;
constexpr uint32_t kHalfTurn = 2;

uint64_t AsParam(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Holds the view's backdrop still while the painting changes: nothing half-done is presented.
class BackdropHold {
 public:
  explicit BackdropHold(CWidget* view)
      : backdrop_(view ? dynamic_cast<CBackdrop*>(view->GetBackdrop()) : nullptr) {
    if (backdrop_) backdrop_->SuspendUpdate(1);
  }
  ~BackdropHold() {
    if (backdrop_) backdrop_->SuspendUpdate(0);
  }
  BackdropHold(const BackdropHold&) = delete;
  BackdropHold& operator=(const BackdropHold&) = delete;

 private:
  CBackdrop* backdrop_;
};

// Whether the operation's own undo record stands; dropped again unless kept.
class GeometryRecord {
 public:
  GeometryRecord() = default;
  ~GeometryRecord() {
    // The backbone undoes a failed command by its journal mark; the record must not be there.
    if (written_ && !kept_) (void)GetUndoJournal()->RewindLastRecord();
  }
  GeometryRecord(const GeometryRecord&) = delete;
  GeometryRecord& operator=(const GeometryRecord&) = delete;
  void Written() { written_ = true; }
  void Keep() { kept_ = true; }

 private:
  bool written_ = false;
  bool kept_ = false;
};

}  // namespace

struct CCanvas::SizeParts {
  int32_t width = 0;
  int32_t height = 0;
  float zoom = 1.0f;
  float rotation = 0.0f;
  IRect viewRect;
  CImage* display = nullptr;
  CImage* halfA = nullptr;
  CImage* halfB = nullptr;
  CImage16* selection = nullptr;
  uint64_t oldRows = 0;
  bool taken = false;  // the canvas holds the new size, these fields the old one

  SizeParts() = default;
  SizeParts(const SizeParts&) = delete;
  SizeParts& operator=(const SizeParts&) = delete;
  ~SizeParts() {
    delete display;
    delete halfA;
    delete halfB;
    delete selection;
  }
};

int32_t UnitsToPixels(float value, float resolution, uint32_t unit) {
  float x = 0.0f;
  switch (unit) {
    case kUnitPixels:
      x = value;
      break;
    case kUnitInches:
      x = value * resolution;
      break;
    case kUnitMillimetres:
      x = (value / 10.0f) * (resolution / 2.54f);
      break;
    case kUnitCentimetres:
      x = (resolution / 2.54f) * value;
      break;
    default:
      return 0;
  }
  // A huge length saturates instead of converting out of range.
  return TruncToInt32(x > 0.0f ? static_cast<double>(x) + 0.5 : static_cast<double>(x) - 0.5);
}

float PixelsToUnits(int32_t pixels, float resolution, uint32_t unit) {
  const auto p = static_cast<float>(pixels);
  if (unit == kUnitPixels) return p;
  if (unit > kUnitCentimetres || !(resolution > 0.0f)) return 0.0f;
  if (unit == kUnitInches) return p / resolution;
  if (unit == kUnitMillimetres) return p / resolution * 25.4f;
  return p / resolution * 2.54f;
}

gCStatus CCanvas::PrepareSize(int32_t width, int32_t height, SizeParts* parts) {
  if (width < 1 || height < 1 || width > kMaximumCanvasSide || height > kMaximumCanvasSide)
    return kStatusBadParameter;
  parts->width = width;
  parts->height = height;
  parts->display = MakeImageOfSize<CImage>(width, height);
  if (parts->display) parts->halfA = MakeImageOfSize<CImage>(width / 2 + 2, height / 2 + 2);
  if (parts->halfA) parts->halfB = MakeImageOfSize<CImage>(width / 2 + 2, height / 2 + 2);
  if (parts->halfB) parts->selection = MakeImageOfSize<CImage16>(width, height);
  if (!parts->selection) return kStatusCreateFailed;
  // The row arrays grow now and shrink only once the size is taken, so that whichever size the
  // canvas ends with, they hold a row for each of its rows.
  parts->oldRows = dirty_.rowMinimum.GetSize();
  const uint64_t rows = std::max<uint64_t>(parts->oldRows, static_cast<uint64_t>(height));
  if (dirty_.rowMinimum.SetSize(rows, 0) == 0 || dirty_.rowMaximum.SetSize(rows, 0) == 0)
    return kStatusNoMemory;
  return kStatusOk;
}

void CCanvas::SwapSize(SizeParts* parts) {
  std::swap(width_, parts->width);
  std::swap(height_, parts->height);
  std::swap(display_, parts->display);
  std::swap(halfA_, parts->halfA);
  std::swap(halfB_, parts->halfB);
  std::swap(selection_, parts->selection);
  if (!parts->taken) {
    parts->zoom = zoom_;
    parts->rotation = rotation_;
    parts->viewRect = viewRect_;
    // The new size has no turn; the view is laid out again for it.
    rotation_ = 0.0f;
    SetZoom(zoom_);
  } else {
    zoom_ = parts->zoom;
    rotation_ = parts->rotation;
    viewRect_ = parts->viewRect;
  }
  parts->taken = !parts->taken;
}

void CCanvas::FinishSize() {
  const uint64_t rows = static_cast<uint64_t>(height_);
  // A failed shrink only leaves the arrays longer than the canvas, which nothing minds.
  (void)dirty_.rowMinimum.SetSize(rows, 0);
  (void)dirty_.rowMaximum.SetSize(rows, 0);
  stencilMaskOn_ = 0;
  const uint32_t hadSelection = selectionOn_;
  selectionOn_ = 0;
  if (hadSelection) (void)ForwardToEngine(kMsgSelectionChanged, AsParam(this), 0);  // a notice
  if (GetViewWidget()) {
    BackdropViewValues& values = MainBackdropViewValues();
    values.outlineRect = IRect{};
    values.showOutline = 0;
  }
  dirty_.firstRow = 0;
  dirty_.lastRow = height_ - 1;
  ResetDirtyRows();
}

gCStatus CCanvas::SetSize(int32_t width, int32_t height) {
  if (CWidget* view = GetViewWidget()) view->InvalidateContent(0);
  SizeParts parts;
  const gCStatus status = PrepareSize(width, height, &parts);
  if (status != 0) return status;
  SwapSize(&parts);
  FinishSize();
  return kStatusOk;
}

void CCanvas::EndTransformForGeometry() { GetCanvasTransformOverlayHost()->EndTransform(); }

gCStatus CCanvas::ResizePainting(CanvasResizeRequest* request, uint32_t recordUndo) {
  if (!request) return kStatusBadParameter;
  if (strokeActive_ != 0) return kStatusInvalidObject;  // the stroke holds the layers
  if (layers_.GetLayerCount() == 0) return kStatusOk;
  gCProgress progress(kGeometrySteps, gCString(), 0);
  CellResizeRequest cells;
  cells.width = request->width;
  cells.height = request->height;
  cells.mode = request->mode;
  cells.offset = request->offset;
  cells.linear = request->linear;
  GeometryRecord record;
  // Without its record the resize still runs, only not undoably.
  if (recordUndo && GetUndoJournal()->RecordResize(&layers_, &cells, &progress) == 0)
    record.Written();
  EndTransformForGeometry();
  (void)ForwardToEngine(kMsgViewChange, AsParam(this), 0);  // notices; no answer expected
  (void)ForwardToUI(kMsgPaintingResizing, AsParam(this), AsParam(request));
  const IPoint oldSize{width_, height_};
  const FPoint fraction = GetLayerEngineHost()->GetSymmetryCentre();
  const FPoint centre{fraction.x * static_cast<float>(oldSize.x),
                      fraction.y * static_cast<float>(oldSize.y)};
  if (CWidget* view = GetViewWidget()) view->InvalidateContent(0);
  SizeParts parts;
  gCStatus status = PrepareSize(request->width, request->height, &parts);
  if (status == 0) {
    BackdropHold hold(GetViewWidget());
    status = layers_.ResizeLayers(&cells, &oldSize);
    if (status == 0) {
      SwapSize(&parts);
      FinishSize();
    }
  }
  if (status != 0) {
    (void)ForwardToEngine(kMsgViewChange, AsParam(this), 1);  // the view change is over
    return status;
  }
  record.Keep();
  if (request->mode == 0) {
    const auto fit = [](float v) { return v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v); };
    GetLayerEngineHost()->SetSymmetryCentre(
        {fit((centre.x + static_cast<float>(request->offset.x)) / static_cast<float>(width_)),
         fit((centre.y + static_cast<float>(request->offset.y)) / static_cast<float>(height_))});
  }
  (void)GetCanvasReferenceNotices()->NotifyCanvasChanged(this);  // the references redraw later
  (void)ForwardToEngine(kMsgViewChange, AsParam(this), 1);
  (void)ForwardToEngine(kMsgRenderAgain, AsParam(this), 1);
  return kStatusOk;
}

gCStatus CCanvas::RotatePainting90(uint32_t clockwise, uint32_t recordUndo) {
  return TurnPainting(kQuarterTurn, clockwise, recordUndo);
}

gCStatus CCanvas::RotatePainting180(uint32_t recordUndo) {
  return TurnPainting(kHalfTurn, 0, recordUndo);
}

gCStatus CCanvas::TurnPainting(uint32_t kind, uint32_t clockwise, uint32_t recordUndo) {
  if (strokeActive_ != 0) return kStatusInvalidObject;  // the stroke holds the layers
  if (layers_.GetLayerCount() == 0) return kStatusOk;
  gCProgress progress(kGeometrySteps, gCString(), 0);
  BackdropHold hold(GetViewWidget());
  GeometryRecord record;
  if (recordUndo) {
    UndoJournal* journal = GetUndoJournal();
    const int32_t p1 = kind == kQuarterTurn && clockwise == 0 ? 1 : 0;
    gCStatus status =
        journal->BeginRecord(kind == kQuarterTurn ? kUndoQuarterTurn : kUndoHalfTurn, p1, 0);
    if (status == 0) {
      record.Written();
      status = journal->EndRecord();
    }
    (void)status;  // a turn without its record still turns, only not undoably
  }
  EndTransformForGeometry();
  (void)ForwardToEngine(kMsgViewChange, AsParam(this), 0);  // notices; no answer expected
  (void)ForwardToEngine(kMsgViewAboutToChange, 0, 0);
  if (kind == kQuarterTurn) {
    (void)ForwardToUI(kMsgPaintingQuarterTurn, AsParam(this), clockwise ? 0 : 1);
  } else {
    (void)ForwardToUI(kMsgPaintingHalfTurn, AsParam(this), 0);
  }
  if (CWidget* view = GetViewWidget()) view->InvalidateContent(0);
  const int32_t w = kind == kQuarterTurn ? height_ : width_;
  const int32_t h = kind == kQuarterTurn ? width_ : height_;
  SizeParts parts;
  gCStatus status = PrepareSize(w, h, &parts);
  if (status == 0) {
    // The layers read the new canvas size for their scratch layer: it is swapped in first and
    // back out when they fail.
    SwapSize(&parts);
    status =
        kind == kQuarterTurn ? layers_.RotateLayersQuarter(clockwise) : layers_.RotateLayersHalf();
    if (status != 0) {
      SwapSize(&parts);
    } else {
      FinishSize();
    }
  }
  if (status != 0) {
    (void)ForwardToEngine(kMsgViewChange, AsParam(this), 1);  // the view change is over
    return status;
  }
  record.Keep();
  CWidget* view = GetViewWidget();
  float zoom = zoom_;
  if (view) {
    zoom = std::min(static_cast<float>(view->GetHeight()) / static_cast<float>(height_),
                    static_cast<float>(view->GetWidth()) / static_cast<float>(width_));
    zoom = std::min(zoom, 1.0f);
  }
  SetRotation(0.0f);
  if (view) {
    IPoint centre{};
    if (CWidget* parent = view->GetParent()) {
      const IRect& p = parent->GetContentBounds();
      centre = PointSubtract(RectCenter(p), RectTopLeft(p));
    }
    IPoint topLeft{centre.x - RoundHalfAway(static_cast<float>(width_) * zoom * 0.5f),
                   centre.y - RoundHalfAway(static_cast<float>(height_) * zoom * 0.5f)};
    // The engine passes both back to the canvas after the script recorder saw them.
    (void)ForwardToEngine(kMsgSetZoom, AsParam(this), AsParam(&zoom));
    (void)ForwardToEngine(kMsgSetViewTopLeft, AsParam(this), AsParam(&topLeft));
  }
  flipHorizontal_ = 0;
  flipVertical_ = 0;
  (void)GetCanvasReferenceNotices()->NotifyCanvasChanged(this);  // the references redraw later
  (void)ForwardToEngine(kMsgViewChange, AsParam(this), 1);
  (void)ForwardToEngine(kMsgRenderAgain, AsParam(this), 1);
  return kStatusOk;
}
