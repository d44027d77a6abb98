/*
 * Answers the messages that reach a canvas: view changes, tool choice, selection, cropping and
 * images of the painting. HandleMessage tries the canvas's own cases first, then offers the
 * message to the tracing host, the layers, the view updater and the grid until one gives a nonzero
 * answer. The own cases steer this through a stop flag, set on failure or when the message is
 * settled. View changes tell the engine and bring the transform overlay, the live view and the
 * grid back in line with the new values, so the order of those calls matters.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/detail/MousePressure.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

// The message word carries an address, and only the message id says what type lies behind it.
// Nothing is checked here: the cases that may get a null word test it before reading.
template <class T>
T* Param(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

// The largest painting a new painting falls back to when a larger one cannot be made.
constexpr uint32_t kFallbackWidth = 800;
constexpr uint32_t kFallbackHeight = 600;
// The selection tool, whose tint the view shows.
constexpr uint32_t kSelectionToolId = 4922;
// The smallest selection a crop takes, each way.
constexpr int32_t kMinimumCropSide = 5;

// Empty when there is no application object or the string table has no such text, so the
// placeholder for a missing string is not shown to the user.
gCString AppText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  if (text == kMissingStringText) text = gCString();
  return text;
}

CanvasTool* EngineToolById(uint32_t id) {
  CanvasTool* const* tools = nullptr;
  int32_t count = 0;
  GetLayerEngineHost()->GetToolList(&tools, &count);
  return FindToolById(tools, count, id);
}

// The point a colour query carries in its word: x in the low half, y in the high, both signed.
IPoint PointOfWord(uint32_t word) {
  // The casts to 16 bits bring the sign back: 0xFFFF0005 is the point (5, -1).
  return {static_cast<int16_t>(word & 0xFFFFu), static_cast<int16_t>(word >> 16)};
}

}  // namespace

// One set of values for the whole process, so the selection tint and the wheel setting are shared
// by all canvases.
CanvasMessageValues& GetCanvasMessageValues() {
  static CanvasMessageValues values;
  return values;
}

int64_t CCanvas::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  bool stop = false;
  const int64_t own = HandleOwnMessage(id, a, b, flag, &stop);
  // The own answer counts only with stop set; otherwise it is dropped and the handlers below
  // decide the result.
  if (stop) return own;
  int64_t answer = GetCanvasTracingHost()->OfferMessage(id, a, b, flag);
  if (answer == 0) answer = layers_.HandleMessage(id, a, b, flag);
  if (answer == 0) answer = updater_.HandleMessage(id, a, b, flag);
  if (answer == 0) answer = grid_.HandleMessage(id, a, b, flag);
  return answer;
}

// A case that returns 0 without touching stop lets the message travel on, even after it has done
// its work. A new case that must be the last to see a message has to set the flag itself, as its
// return value alone does not end the chain.
int64_t CCanvas::HandleOwnMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag, bool* stop) {
  const auto self = reinterpret_cast<uint64_t>(this);
  const bool set = flag != 0;
  // A failure ends the chain; everything else goes on to the embedded handlers.
  auto failed = [stop](gCStatus status) -> int64_t {
    if (status != kStatusOk) *stop = true;
    return status;
  };
  switch (id) {
    case kMsgNewPainting:
      if (!b) return failed(kStatusBadParameter);
      return failed(NewPainting(Param<CProjectInfo>(b)));
    case kMsgTabletPen: {
      CWidget* view = GetViewWidget();
      CWidget* parent = view ? view->GetParent() : nullptr;
      CAppBase* app = GetApp();
      CTabletManager* tablet = app ? app->GetTabletManager() : nullptr;
      if (!parent || !tablet) return 0;
      PenState pen;
      // The poll cannot fail: its answer only says whether the pen or the mouse gave the point.
      (void)tablet->PollPointerInput(pen);
      const IPoint root{RoundHalfAway(pen.x), RoundHalfAway(pen.y)};
      IPoint inParent = root;
      parent->RootToLocal(inParent);
      // The press is taken only if the view is the widget found under the pointer, so a widget
      // lying over it keeps its own input. The search needs the parent's coordinates, the press
      // below the view's.
      if (parent->FindWidgetAt(inParent) != view) return 0;
      IPoint local = root;
      view->RootToLocal(local);
      CWidget* claim = nullptr;
      const gCStatus status = OnViewLeftDown(this, view, claim, local);
      *stop = true;
      // A press that went well is answered with kStatusHandled rather than 0, which tells the
      // sender that it was taken.
      return status != kStatusOk ? status : kStatusHandled;
    }
    case kMsgZoomOut:
    case kMsgZoomIn:
      (void)ForwardToEngine(kMsgViewAboutToChange, self, 0);  // a notice
      // The step's own answer goes no further: the message is passed on either way.
      (void)ZoomStep(id == kMsgZoomIn ? 1 : 0);
      return 0;
    case kMsgSelectTool: {
      // Another tool ends a layer transform left open: it is committed, unless the overlay
      // itself changes the tool or a view tool (which works on the transform) is current.
      const CanvasTool* engineTool = GetLayerEngineHost()->GetCurrentTool();
      const uint32_t engineId = engineTool ? engineTool->GetToolId() : 0;
      const bool viewTool =
          engineId == kToolMove || engineId == kToolRotate || engineId == kToolZoom;
      if (!viewTool && !GetLayerTransformOverlay()->IsOverlaySender(a))
        (void)layers_.CommitPendingTransform();  // the tool changes whatever the commit gave
      currentTool_ = EngineToolById(static_cast<uint32_t>(b));
      return 0;
    }
    case kMsgForgetTool:
      // currentTool_ is a bare pointer to a tool found in the engine's list, so it has to be
      // dropped on request; the cases that read it test it for null.
      currentTool_ = nullptr;
      return 0;
    case kMsgRenderAgain:
      return failed(RenderEverything());
    case kMsgLayerDirty:
      return failed(WidenDirtySpans(reinterpret_cast<CLayerBase*>(static_cast<uintptr_t>(a)),
                                    Param<IRect>(b)));
    case kMsgPaintingImage:
      if (!b) return 0;
      return failed(MakePaintingImage(Param<PaintingImageRecord>(b)));
    case kMsgWholePaintingOp:
      if (!b) return 0;
      return failed(layers_.RenderLayerPlanes(Param<LayerPlanesRequest>(b)));
    case kMsgCopyDisplayImage: {
      auto* image = Param<CImage>(b);
      // The sender must bring an image that already has pixels; without them the message passes on
      // with no error.
      if (!image || !display_ || !image->GetPixels()) return 0;
      return failed(CopyImage(image, display_, false));
    }
    case kMsgSetZoom:
    case kMsgSetRotation: {
      if (!b) return 0;
      const bool zoom = id == kMsgSetZoom;
      if (set) {
        // Setting goes through the full view-change sequence with the chosen setter, while the get
        // branch just writes the stored value back into the same float.
        SetViewValueMessage(zoom ? &CCanvas::SetZoom : &CCanvas::SetRotation, *Param<float>(b));
      } else {
        *Param<float>(b) = zoom ? zoom_ : rotation_;
      }
      return 0;
    }
    case kMsgPanView:
      if (set && b) {
        (void)ForwardToEngine(kMsgViewAboutToChange, self, 0);  // a notice
        const IPoint offset = *Param<IPoint>(b);
        // The offset is relative to the present corner: a view at (100, 50) given (-20, 10)
        // scrolls to (80, 60). kMsgSetViewTopLeft takes an absolute position instead.
        updater_.ScrollView(PointAdd(RectTopLeft(viewRect_), offset));
        RefreshLiveView(0);
      }
      return 0;
    case kMsgViewToCanvas:
      if (b) ViewToCanvas(Param<FPoint>(b));
      return 0;
    case kMsgCanvasToView:
      if (b) CanvasToView(Param<FPoint>(b));
      return 0;
    case kMsgFlipHorizontal:
    case kMsgFlipVertical: {
      if (!b) return 0;
      const uint32_t horizontal = id == kMsgFlipHorizontal ? 1 : 0;
      if (set) {
        SetFlipMessage(horizontal, *Param<uint32_t>(b));
      } else {
        *Param<uint32_t>(b) = horizontal ? flipHorizontal_ : flipVertical_;
      }
      return 0;
    }
    case kMsgHalfTurn:
      if (set) HalfTurn();
      return 0;
    case kMsgFitView:
      if (set) FitView();
      return 0;
    case kMsgColourAt:
      // The word at b serves both ways: it holds the packed point on entry and the colour on
      // return, so the point is gone afterwards. The word a only has to be nonzero.
      if (a && b) *Param<uint32_t>(b) = GetColourAt(PointOfWord(*Param<uint32_t>(b)));
      return 0;
    case kMsgViewChange:
      // A value of 1 marks the end of a view change and brings the outline back; any other value
      // hides it.
      ShowSelectionOutline(b == 1 ? 1 : 0);
      return 0;
    case kMsgSelectAll:
    case kMsgSelectFromLayer: {
      CLayerBase* layer = GetCurrentLayer();
      if (!layer || !IsPaintTypeLayer(layer->GetType())) return 0;
      CanvasSelectionHost* selection = GetCanvasSelectionHost();
      if (id == kMsgSelectAll) {
        selection->SelectAll(this);
      } else {
        // Text still being edited is closed first, so that the selection is taken from the layer
        // after the editing has ended.
        if (layer->GetType() == kLayerText) GetLayerContentHost()->EndTextEditing(layer);
        selection->SelectFromLayer(this, layer);
      }
      return 0;
    }
    case kMsgDeselect:
      GetCanvasSelectionHost()->Deselect(this);
      return 0;
    case kMsgInvertSelection:
      GetCanvasSelectionHost()->InvertSelection(this);
      return 0;
    case kMsgSelectionTintColour:
    case kMsgSelectionTintOpacity: {
      if (!b) return 0;
      CanvasMessageValues& values = GetCanvasMessageValues();
      const bool colour = id == kMsgSelectionTintColour;
      if (!set) {
        if (colour) {
          *Param<uint32_t>(b) = values.selectionTintColour;
        } else {
          *Param<float>(b) = values.selectionTintOpacity;
        }
        return 0;
      }
      if (colour) {
        values.selectionTintColour = *Param<uint32_t>(b);
      } else {
        // Above 1 the tint overshoots and wraps the channels; a value that is no number is
        // refused and the stored one stays.
        const float opacity = *Param<float>(b);
        if (!std::isfinite(opacity)) return 0;
        values.selectionTintOpacity = std::clamp(opacity, 0.0f, 1.0f);
      }
      // The tint shows only while the selection tool is in use.
      if (currentTool_ && currentTool_->GetToolId() == kSelectionToolId) RepaintView();
      return 0;
    }
    case kMsgCropToSelection:
      if (!set) return 0;
      return failed(CropToSelection());
    case kMsgSelectionOn:
      if (b && !set) *Param<uint32_t>(b) = selectionOn_;
      return 0;
    case kMsgDeskColour: {
      CBackdrop* root = GetMainRootBackdrop();
      if (!b || !root) return 0;
      if (!set) {
        *Param<uint32_t>(b) = root->GetBackgroundColour();
        return 0;
      }
      root->SetBackgroundColour(*Param<uint32_t>(b));
      root->InvalidateRect(IRect{0, 0, root->GetWidth(), root->GetHeight()}, 0);
      RepaintView();
      return 0;
    }
    // The answer is 0 although the message is settled, so it is the stop flag alone that keeps the
    // later handlers from seeing it.
    case kMsgGetCanvas:
      *stop = true;
      if (b) *Param<CCanvas*>(b) = this;
      return 0;
    case kMsgPaneOpened: {
      // Only the value 1 goes on to the hover and the later handlers; every other value ends the
      // chain here with 0.
      if (b != 1) {
        *stop = true;
        return 0;
      }
      CWidget* view = GetViewWidget();
      CAppBase* app = GetApp();
      if (view && app && app->GetTabletManager()) {
        IPoint pointer;
        app->GetPointerPosition(pointer);
        CWidget* claim = nullptr;
        // A hover only moves the tool's cursor; nothing to report.
        (void)OnViewMouseMove(this, view, claim, pointer);
      }
      return 0;
    }
    case kMsgWheelScrolling:
      if (!b) return 0;
      if (set) {
        GetCanvasMessageValues().wheelScrolling = *Param<uint32_t>(b);
      } else {
        *Param<uint32_t>(b) = GetCanvasMessageValues().wheelScrolling;
      }
      return 0;
    case kMsgSetViewTopLeft:
      if (!b) return 0;
      if (set) {
        MoveViewTopLeft(*Param<IPoint>(b));
      } else {
        *Param<IPoint>(b) = RectTopLeft(viewRect_);
      }
      return 0;
    case kMsgPlaceImageAsLayer: {
      // The image is the receiver's from here on, placed or not.
      auto* image = Param<CImage>(b);
      (void)ForwardToEngine(kMsgPaintingModified, reinterpret_cast<uint64_t>(this), 0);
      return failed(AddImageLayerAndTransform(image));
    }
    default:
      return 0;
  }
}

// Sets the canvas up for the painting and attaches the view only once that has worked. When room
// is lacking for a large painting, the caller's record itself is shrunk and the message is sent
// again through the engine, so the caller may find other sizes in it than it asked for.
gCStatus CCanvas::NewPainting(CProjectInfo* painting) {
  const auto self = reinterpret_cast<uint64_t>(this);
  (void)ForwardToEngine(kMsgViewAboutToChange, self, 0);  // a notice
  gCStatus status = SetUp(painting);
  if (status != kStatusOk) {
    if (CAppBase* app = GetApp())
      (void)app->ShowErrorMessage(status, AppText(kStringNewPaintingFailed));  // shown is all
    const bool noRoom = status == kStatusNoMemory || status == kStatusCreateFailed;
    // One side above its limit is enough: 6000 x 400 is retried as 800 x 600. At that size neither
    // comparison holds, so a second failure cannot start another retry.
    if (noRoom && (painting->width > kFallbackWidth || painting->height > kFallbackHeight)) {
      painting->width = kFallbackWidth;
      painting->height = kFallbackHeight;
      const int64_t retried =
          ForwardToEngine(kMsgNewPainting, self, reinterpret_cast<uint64_t>(painting));
      // The engine's kStatusHandled means success here and must become kStatusOk, or
      // HandleOwnMessage would treat it as a failure.
      if (retried == kStatusHandled) return kStatusOk;
      return static_cast<uint32_t>(retried);
    }
    return status;
  }
  (void)updater_.HandleMessage(kMsgGridViewChanged, self, 0, 1);  // always 0
  return AttachView(nullptr);
}

// Records a layer's change as one span of columns per row, refreshes that rectangle, then notes it
// on the layer and tells the engine. A null rectangle, a missing display image or a rectangle
// wholly outside it changes no span and is no error.
gCStatus CCanvas::WidenDirtySpans(CLayerBase* sender, IRect* rect) {
  if (!rect || !display_) return kStatusOk;
  // With a view the earlier spans are reset, so they describe this change alone; without one they
  // keep growing from call to call.
  if (GetViewWidget()) ResetDirtyRows();
  const IRect r{std::max(rect->left, 0), std::max(rect->top, 0),
                std::min(rect->right, display_->GetWidth()),
                std::min(rect->bottom, display_->GetHeight())};
  const auto rows =
      static_cast<int32_t>(std::min(dirty_.rowMinimum.GetSize(), dirty_.rowMaximum.GetSize()));
  // The clipped bottom must also lie within both row arrays, since the loop writes to them by row
  // number.
  if (r.left >= r.right || r.top >= r.bottom || r.bottom > rows) return kStatusOk;
  int32_t* minimum = dirty_.rowMinimum.GetData();
  int32_t* maximum = dirty_.rowMaximum.GetData();
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // The rectangle's right edge is exclusive but the span's maximum is inclusive. A row holding
    // 30..40 that gets a rectangle from 10 to 21 becomes 10..40: there is one span per row, so the
    // gap is taken in as well.
    minimum[y] = std::min(minimum[y], r.left);
    maximum[y] = std::max(maximum[y], r.right - 1);
  }
  dirty_.firstRow = std::min(dirty_.firstRow, r.top);
  dirty_.lastRow = std::max(dirty_.lastRow, r.bottom - 1);
  dirty_.firstColumn = std::min(dirty_.firstColumn, r.left);
  dirty_.lastColumn = std::min(std::max(dirty_.lastColumn, r.right - 1), width_ - 1);
  IRect refresh = r;
  const gCStatus status = RefreshRect(&refresh, 0);
  if (status != kStatusOk) return status;
  // The sender is known only by its address until it is found among the layers.
  const int32_t index = layers_.IndexOf(sender);
  const bool known = index >= 0 || (sender && sender == layers_.GetScratchLayer());
  if (known && IsPaintTypeLayer(sender->GetType()))
    static_cast<CLayer*>(sender)->NoteChangedRect(r);
  // The scratch layer notes its change above but has no index in the list, so the engine gets no
  // notice for it.
  if (index >= 0)
    (void)ForwardToEngine(kMsgLayerChanged, CanvasParam(this),
                          static_cast<uint64_t>(static_cast<int64_t>(index)));  // a notice
  return kStatusOk;
}

// The smallest rectangle around the selected pixels, right and bottom exclusive: a single pixel at
// (3, 7) gives {3, 7, 4, 8}. The result is empty without a mask, when the mask cannot be locked or
// when nothing is selected, and callers have to allow for that.
IRect CCanvas::SelectedBounds() const {
  IRect box{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  if (!selection_) return IRect{};
  CImNav16 mask(selection_);
  if (!mask.IsLocked()) return IRect{};
  for (int32_t y = 0; y < mask.GetHeight(); ++y) {
    const uint16_t* row = mask.Row(y);
    for (int32_t x = 0; x < mask.GetWidth(); ++x) {
      // The mask is inverted: a high byte of 0xFF means not selected, and anything lower is
      // selected at least in part. So 0xFE80 counts and 0xFF10 does not.
      if ((row[x] >> 8) >= 0xFF) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  // The right edge starts at -1 and only grows when a pixel is found, so a negative one means that
  // none was.
  return box.right < 0 ? IRect{} : box;
}

// Gives the record a new image of the painting, which belongs to the record's holder afterwards.
// Without a selection the whole canvas is rendered straight into it; with one, the display image
// is rendered, copied through the mask and then refreshed.
gCStatus CCanvas::MakePaintingImage(PaintingImageRecord* record) {
  // Cleared first, so that each early way out leaves the record without an image rather than with
  // an old pointer.
  record->image = nullptr;
  if (!display_) return kStatusOk;
  CanvasRenderer* renderer = GetCanvasRenderer();
  IRect box{0, 0, width_, height_};
  if (selectionOn_) {
    const IRect selected = SelectedBounds();
    // If the selection is on but no pixel is selected, the box stays the whole canvas, and the
    // mask then makes the copy fully transparent.
    if (!RectIsEmpty(selected)) box = selected;
  }
  std::unique_ptr<CImage> image(new CImage());
  if (!image || image->Create(box.right - box.left, box.bottom - box.top) != kStatusOk ||
      !image->GetPixels())
    return kStatusNoMemory;
  // A render that fails leaves the record without an image; the message goes on.
  if (!selectionOn_) {
    if (renderer && renderer->RenderTiles(image.get(), this, 1, 0, -2, nullptr, 0) != kStatusOk)
      return kStatusOk;
    record->image = image.release();
    return kStatusOk;
  }
  // The box has to be marked before the render, which here goes into the canvas's own display
  // image and not into the new one.
  MarkDirtyRect(box);
  if (renderer && renderer->RenderTiles(display_, this, 0, 0, -2, nullptr, 0) != kStatusOk)
    return kStatusOk;
  {
    CImNav target(image.get());
    // Source and mask are opened on the same box, so row 0 and column 0 of both match the corner
    // of the target.
    CImNav source(display_, &box);
    CImNav16 mask(selection_, &box);
    if (!target.IsLocked() || !source.IsLocked() || !mask.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
      const uint32_t* from = source.Row(y);
      const uint16_t* m = mask.Row(y);
      uint32_t* to = target.Row(y);
      for (int32_t x = 0; x < target.GetWidth(); ++x) {
        // The weight runs from 256 for fully selected down to 1 for not selected. Only the alpha
        // is scaled: 0xFF stays 0xFF at 256, becomes 0x7F at 128 and 0 at 1. Shifting the pixel
        // right by 8 before multiplying keeps the product within 32 bits.
        const uint32_t weight = 256u - (m[x] >> 8);
        to[x] = (from[x] & 0x00FFFFFFu) | (((from[x] >> 8) * weight) & 0xFF000000u);
      }
    }
  }
  record->image = image.release();
  IRect refresh{box.left, box.top, box.right - 1, box.bottom - 1};
  // The display image still holds the render made for the copy, so the box is refreshed for the
  // view. The record already owns its image by now, even if this fails and the status ends the
  // message.
  const gCStatus status = RefreshRect(&refresh, 0);
  ResetDirtyRows();
  return status;
}

// Crops by asking the engine to resize the painting around the selection; the canvas changes
// nothing here itself. A selection under 5 pixels either way, an empty one included, is left alone
// without an error.
gCStatus CCanvas::CropToSelection() {
  const IRect box = SelectedBounds();
  if (box.right - box.left < kMinimumCropSide || box.bottom - box.top < kMinimumCropSide)
    return kStatusOk;
  const auto self = reinterpret_cast<uint64_t>(this);
  // The engine answers with the address of its own record of the painting.
  CProjectInfo* painting = nullptr;
  const int64_t fetched =
      ForwardToEngineNoFlag(kMsgFetchPainting, self, reinterpret_cast<uint64_t>(&painting));
  if (fetched != 0 && fetched != kStatusHandled) return static_cast<uint32_t>(fetched);
  // Success of the message does not prove that an address was written, so the pointer is tested
  // before its resolution and units are read.
  if (painting == nullptr) return kStatusBadParameter;
  CanvasResizeRequest resize;
  resize.width = box.right - box.left;
  resize.height = box.bottom - box.top;
  // The negative offset brings the selection's corner to the origin: a box from (120, 80) to (420,
  // 280) asks for 300 x 200 with the offset (-120, -80).
  resize.offset = IPoint{-box.left, -box.top};
  resize.resolution = painting->resolution;
  resize.unit = painting->units;
  const int64_t resized =
      ForwardToEngine(kMsgResizePainting, self, reinterpret_cast<uint64_t>(&resize));
  if (resized != 0 && resized != kStatusHandled) return static_cast<uint32_t>(resized);
  return kStatusOk;
}

// Runs one view setter, SetZoom or SetRotation, inside the steps a view change needs. The updater
// and the overlay are dealt with before the value changes and the overlay again after it; the live
// view and the grid notice come after the setter because they depend on the new value.
void CCanvas::SetViewValueMessage(void (CCanvas::*apply)(float), float value) {
  CanvasTransformOverlayHost* overlay = GetCanvasTransformOverlayHost();
  updater_.OnViewChanged(0);
  overlay->ReapplyTransform();
  (void)ForwardToEngine(kMsgViewAboutToChange, reinterpret_cast<uint64_t>(this), 0);
  (this->*apply)(value);
  RefreshLiveView(0);
  (void)updater_.HandleMessage(kMsgGridViewChanged, reinterpret_cast<uint64_t>(this), 0, 1);
  overlay->ReapplyTransform();
  UpdateView();
}

// Mirrors the view between a kMsgViewChange of 0 and one of 1, the pair ShowSelectionOutline
// reacts to. A way out added in between would have to send the closing 1, or the outline would
// stay hidden.
void CCanvas::SetFlipMessage(uint32_t horizontal, uint32_t flip) {
  const auto self = reinterpret_cast<uint64_t>(this);
  (void)ForwardToEngine(kMsgViewChange, self, 0);  // a notice
  GetCanvasTransformOverlayHost()->ReapplyTransform();
  if (horizontal) {
    SetFlipHorizontal(flip);
  } else {
    SetFlipVertical(flip);
  }
  (void)ForwardToEngine(kMsgViewAboutToChange, self, 0);  // a notice
  (void)updater_.HandleMessage(kMsgGridViewChanged, self, 0, 1);
  RefreshLiveView(0);
  RepaintCanvasArea();
  UpdateView();
  (void)ForwardToEngine(kMsgViewChange, self, 1);  // a notice
}

void CCanvas::HalfTurn() {
  const auto self = reinterpret_cast<uint64_t>(this);
  CanvasTransformOverlayHost* overlay = GetCanvasTransformOverlayHost();
  (void)ForwardToEngine(kMsgViewChange, self, 0);  // a notice
  updater_.OnViewChanged(0);
  overlay->ReapplyTransform();
  (void)ForwardToEngine(kMsgViewAboutToChange, self, 0);  // a notice
  float turns = rotation_ + 0.5f;
  // Keeps the rotation below one turn: 0.75 becomes 1.25 and then 0.25.
  if (turns >= 1.0f) turns -= 1.0f;
  SetRotation(turns);
  RefreshLiveView(0);
  (void)updater_.HandleMessage(kMsgGridViewChanged, self, 0, 1);
  overlay->ReapplyTransform();
  UpdateView();
  (void)ForwardToEngine(kMsgViewChange, self, 1);  // a notice
}

// Shows the whole painting upright, unmirrored and centred in the view's parent.
void CCanvas::FitView() {
  CWidget* view = GetViewWidget();
  CWidget* parent = view ? view->GetParent() : nullptr;
  CBackdrop* root = GetMainRootBackdrop();
  // These tests stand before SuspendUpdate(1), so no early return can leave the root suspended;
  // they also keep the divisions below from a zero size.
  if (!parent || !root || width_ <= 0 || height_ <= 0) return;
  const auto self = reinterpret_cast<uint64_t>(this);
  // One repaint for the whole fit, not one per step.
  root->SuspendUpdate(1);
  (void)ForwardToEngine(kMsgViewChange, self, 0);  // a notice
  // The smaller ratio lets both sides fit: a 2000 x 1000 canvas in an 800 x 600 view gives the
  // lesser of 0.6 and 0.4.
  float fit = std::min(static_cast<float>(view->GetHeight()) / static_cast<float>(height_),
                       static_cast<float>(view->GetWidth()) / static_cast<float>(width_));
  // A painting smaller than the view is shown at its own size and not enlarged.
  if (fit > 1.0f) fit = 1.0f;
  SetRotation(0.0f);
  const IPoint centre{parent->GetWidth() / 2, parent->GetHeight() / 2};
  // Half the zoomed size is taken off the parent's centre. For that canvas at 0.4 in an 800 x 600
  // parent the corner is (400 - 400, 300 - 200), or (0, 100).
  IPoint topLeft{centre.x - RoundHalfAway(static_cast<float>(width_) * fit * 0.5f),
                 centre.y - RoundHalfAway(static_cast<float>(height_) * fit * 0.5f)};
  (void)ForwardToEngine(kMsgViewAboutToChange, self, 0);  // a notice
  // The engine passes both back to the canvas after the script recorder saw them.
  (void)ForwardToEngine(kMsgSetZoom, self, reinterpret_cast<uint64_t>(&fit));
  (void)ForwardToEngine(kMsgSetViewTopLeft, self, reinterpret_cast<uint64_t>(&topLeft));
  flipHorizontal_ = 0;
  flipVertical_ = 0;
  root->SuspendUpdate(0);
  RefreshLiveView(0);
  (void)ForwardToEngine(kMsgViewChange, self, 1);  // a notice
  UpdateView();
}

// Moves the view rectangle to an absolute corner, keeping its size. KeepCanvasInView runs after
// the move and may correct it, so a caller should read the position back rather than rely on the
// one it gave.
void CCanvas::MoveViewTopLeft(IPoint topLeft) {
  CanvasTransformOverlayHost* overlay = GetCanvasTransformOverlayHost();
  updater_.OnViewChanged(0);
  overlay->ReapplyTransform();
  (void)ForwardToEngine(kMsgViewAboutToChange, reinterpret_cast<uint64_t>(this), 0);
  viewRect_ = RectOffset(viewRect_, PointSubtract(topLeft, RectTopLeft(viewRect_)));
  KeepCanvasInView();
  overlay->ReapplyTransform();
  RefreshLiveView(0);
  (void)updater_.HandleMessage(kMsgGridViewChanged, reinterpret_cast<uint64_t>(this), 0, 1);
  // Drawn last, when the position is final; an outline drawn earlier would belong to the old
  // place.
  GetCanvasSelectionHost()->DrawOutline(this);
}

void CCanvas::ShowSelectionOutline(uint32_t viewChangeEnds) {
  CWidget* view = GetViewWidget();
  if (!view) return;
  const uint32_t shown = viewChangeEnds && selectionOn_ ? 1 : 0;
  // Stored before the test for a selection, so that a flag left at 1 is cleared even when there is
  // no selection any more.
  MainBackdropViewValues().showOutline = shown;
  if (!selectionOn_) return;
  if (shown) {
    GetCanvasSelectionHost()->DrawOutline(this);
    return;
  }
  // Hiding draws nothing: the area last stored for the view is marked for repainting, and the
  // cleared flag says the outline is off.
  const IRect last = GetStoredViewRect();
  if (!RectIsEmpty(last)) view->InvalidateRect(last, 0);
}

void CCanvas::RepaintCanvasArea() { updater_.InvalidateAll(0); }
