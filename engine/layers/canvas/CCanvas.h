#pragma once
#include <cstdint>
#include <optional>

#include "engine/layers/canvas/CCanvasDirtyRectUpdater.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/canvas/GridCanvasView.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/FileTypes.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidgetWatch.h"

class CBackdrop;
class CCanvas;
class CLayer;
class CLayerBase;
class CPaintCellMap;
class CProjectInfo;
class CWidget;
class CanvasTool;
struct CanvasResizeRequest;
struct GestureRecord;
class gCFRef;
struct PaperSettings;

// Canvas kinds.
inline constexpr uint32_t kCanvasDocument = 0;
inline constexpr uint32_t kCanvasPreview = 1;
inline constexpr uint32_t kCanvasControlPreview = 2;
inline constexpr uint32_t kCanvasScrap = 3;

// The id of the canvas's view widget among the children of the main window's root widget.
inline constexpr uint32_t kCanvasViewWidgetId = 5;

// Messages the canvas sends or handles itself.
inline constexpr uint32_t kMsgRenderAgain = 0xFF001001;
inline constexpr uint32_t kMsgSetZoom = 0xFF001067;
inline constexpr uint32_t kMsgSetRotation = 0xFF001068;
inline constexpr uint32_t kMsgSetViewTopLeft = 0xFF003023;
inline constexpr uint32_t kMsgSelectionChanged = 0xFF00111F;
inline constexpr uint32_t kMsgPaintingResizing = 0xFF0010A0;  // to the UI; b: CanvasResizeRequest*
inline constexpr uint32_t kMsgPaintingQuarterTurn =
    0xFF001185;                                               // to the UI; b: 1 counter-clockwise
inline constexpr uint32_t kMsgPaintingHalfTurn = 0xFF001186;  // to the UI
inline constexpr uint32_t kMsgClearTracingImage = 0xFF00002C;
inline constexpr uint32_t kMsgSetTracingImage = 0xFF000028;  // b: CImage*, handed over
inline constexpr uint32_t kMsgShowTracingImage = 0xFF000029;
// The pen handler's notices and refusals.
inline constexpr uint32_t kMsgStrokeBegins = 0xFF000010;  // to the UI; b: PenState*
inline constexpr uint32_t kMsgStrokeSample = 0xFF00000F;  // to the UI; b: PenState*
// To the engine: a layer's paint changed. a: the canvas; b: the layer's index, or -1
// (kCurrentLayerParam) for the current layer, as every listener reads it.
inline constexpr uint32_t kMsgLayerChanged = 0xFF000011;
inline constexpr uint64_t kCurrentLayerParam = ~uint64_t{0};
// A canvas as a message's sender, at pointer width: a listener compares it with its own.
inline uint64_t CanvasParam(const CCanvas* canvas) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(canvas));
}
inline constexpr uint32_t kMsgConvertCurrentLayer = 0xFF001034;  // to the engine; a: type
inline constexpr uint32_t kMsgPaintRefusedHidden = 0xFF0010C8;
inline constexpr uint32_t kMsgPaintRefusedBarred = 0xFF0010C9;
inline constexpr uint32_t kMsgPaintRefusedForLayer = 0xFF0010CD;  // the tool cannot work there
inline constexpr uint32_t kMsgSelectTool = 0xFF000034;            // to the engine; a: tool id
inline constexpr uint32_t kMsgGetToolProperty = 0xFF000025;       // b: ToolPropertyRecord*
inline constexpr uint32_t kMsgSetToolProperty = 0xFF001072;       // b: ToolPropertyRecord*
inline constexpr uint32_t kMsgStrokeFinished = 0xFF001056;
inline constexpr uint32_t kMsgSetCurrentColour = 0xFF001175;  // b: three floats 0..1
inline constexpr uint32_t kMsgSetMetallic = 0xFF00107A;       // b: float 0..1
// The sampler tool's switches: the current layer alone, and the colour as lit.
inline constexpr uint32_t kSamplerLayerOnly = 0xB2D05E44;
inline constexpr uint32_t kSamplerWithLighting = 0xB2D05E45;
// The current tool's size among its properties.
inline constexpr uint32_t kToolSizeProperty = 0xB2D05E64;

// One property of the current tool, read or set through the engine.
struct ToolPropertyRecord {
  uint32_t id = 0;
  float value = 0.0f;
};

// ---- Refresh, rendering and the canvas's messages (job: canvas refresh and messages) ----
inline constexpr uint32_t kMsgNewPainting = 0xFF000002;    // b: CProjectInfo*
inline constexpr uint32_t kMsgFetchPainting = 0xFF000005;  // to the engine; b: CProjectInfo**
inline constexpr uint32_t kMsgTabletPen = 0xFF000017;
inline constexpr uint32_t kMsgZoomOut = 0xFF000021;
inline constexpr uint32_t kMsgZoomIn = 0xFF000022;
inline constexpr uint32_t kMsgForgetTool = 0xFF000035;
inline constexpr uint32_t kMsgLayerDirty = 0xFF00100C;     // a: the layer; b: IRect*
inline constexpr uint32_t kMsgPaintingImage = 0xFF001018;  // b: PaintingImageRecord*
inline constexpr uint32_t kMsgWholePaintingOp = 0xFF001019;
inline constexpr uint32_t kMsgPlaceImageAsLayer = 0xFF00101A;  // b: CImage*, handed over
inline constexpr uint32_t kMsgCopyDisplayImage = 0xFF001055;   // b: CImage*
inline constexpr uint32_t kMsgPanView = 0xFF001069;            // b: IPoint*
inline constexpr uint32_t kMsgViewToCanvas = 0xFF00106A;       // b: FPoint*
inline constexpr uint32_t kMsgCanvasToView = 0xFF00106B;       // b: FPoint*
inline constexpr uint32_t kMsgFlipHorizontal = 0xFF00106C;     // b: u32*
inline constexpr uint32_t kMsgFlipVertical = 0xFF00106D;       // b: u32*
inline constexpr uint32_t kMsgHalfTurn = 0xFF00106E;
inline constexpr uint32_t kMsgFitView = 0xFF00106F;
inline constexpr uint32_t kMsgColourAt = 0xFF00107B;  // b: u32*, in: the point, out: the colour
inline constexpr uint32_t kMsgResizePainting = 0xFF00107C;  // b: CanvasResizeRequest*
inline constexpr uint32_t kMsgViewChange = 0xFF00109A;      // a: 0 begins, 1 ends
inline constexpr uint32_t kMsgSelectAll = 0xFF001117;
inline constexpr uint32_t kMsgDeselect = 0xFF001118;
inline constexpr uint32_t kMsgInvertSelection = 0xFF001119;
inline constexpr uint32_t kMsgSelectFromLayer = 0xFF00111A;
inline constexpr uint32_t kMsgSelectionTintColour = 0xFF00111B;   // b: u32*
inline constexpr uint32_t kMsgSelectionTintOpacity = 0xFF00111C;  // b: f32*
inline constexpr uint32_t kMsgCropToSelection = 0xFF00111D;
inline constexpr uint32_t kMsgSelectionOn = 0xFF00111E;  // b: u32*
inline constexpr uint32_t kMsgViewAboutToChange = 0xFF001120;
inline constexpr uint32_t kMsgDeskColour = 0xFF001125;      // b: u32*
inline constexpr uint32_t kMsgGetCanvas = 0xFF001135;       // b: CCanvas**
inline constexpr uint32_t kMsgPaneOpened = 0xFF001142;      // b: 1
inline constexpr uint32_t kMsgWheelScrolling = 0xFF00115A;  // b: u32*
inline constexpr uint32_t kMsgGridViewChanged = 0xFF0011B8;
// The text shown when a new painting cannot be made.
inline constexpr uint32_t kStringNewPaintingFailed = 0xB2D05EF7;
// The progress text of an export.
inline constexpr uint32_t kStringExportingImage = 3000000204u;

// The record of the painting-image message: the image made lands in the second field.
struct PaintingImageRecord {
  void* reserved = nullptr;
  CImage* image = nullptr;
};

// RenderLayerToImage's parameters: the layer, the image it is rendered into, and whether the
// paper comes in at full opacity.
struct LayerRenderParams {
  int32_t layerIndex = 0;
  CImage* image = nullptr;
  int32_t paperFlag = 0;
};

// The zoom ladder of the zoom steps.
inline constexpr float kZoomLadder[] = {0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f,
                                        3.0f,  4.0f, 5.0f,  6.0f, 7.0f,  8.0f};

// Process-wide values of the canvas messages, read by the selection renderer and the wheel.
struct CanvasMessageValues {
  uint32_t selectionTintColour = 0xFFFF0000u;
  float selectionTintOpacity = 0.5f;
  uint32_t wheelScrolling = 1;
};
CanvasMessageValues& GetCanvasMessageValues();
// ---- end of the refresh and messages block ----

// The zoom a view can take; values outside are brought to the nearer end.
inline constexpr float kMinimumZoom = 0.05f;
inline constexpr float kMaximumZoom = 10.0f;
// A painting side the canvas can hold.
inline constexpr int32_t kMaximumCanvasSide = 32000;

// Per display row the smallest and largest dirty column (0x7FFFFFFF and -1 while clean), and
// the dirty rows and columns overall. The tile renderer repaints what they cover.
struct CanvasDirtyRows {
  CMemBlockT<int32_t> rowMinimum;
  CMemBlockT<int32_t> rowMaximum;
  int32_t firstRow = 0x7FFFFFFF;
  int32_t lastRow = -1;
  int32_t firstColumn = 0x7FFFFFFF;
  int32_t lastColumn = -1;
};

// An unfinished edit of the selection, kept by the canvas until it ends; the selection code
// derives from it.
class CanvasPendingEdit {
 public:
  virtual ~CanvasPendingEdit() = default;
  // Completes the edit before the canvas frees it.
  virtual void Finish() = 0;
};

// The painting's canvas and its view: the painting's size, the view transform (zoom, rotation
// in turns, flips and the canvas rectangle inside the view widget), the composited display
// image and the selection mask, the dirty rows of the display image, and the embedded layer
// manager, view updater, grid and fallback paper grain. It converts points between the view
// and the canvas, which every tool, overlay and script reader relies on. Main thread only; the
// render workers read the display image and the dirty rows while the main thread waits.
class CCanvas : public gCCmdTarget, public LayerCanvasView, public GridCanvasView {
 public:
  CCanvas();
  ~CCanvas() override;
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  // The canvas's own messages, then the tracing image, the layer manager, the updater and the
  // grid in turn; the first non-zero answer.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Links the layer manager back and sizes the fallback paper grain to 4 x 4.
  virtual gCStatus Init();
  virtual void SetEraserTool(CanvasTool* tool) { eraserTool_ = tool; }
  // Null looks up the main window's view child. A second call fits the view instead.
  virtual gCStatus AttachView(CWidget* view);
  // Hands its arguments to the layer manager's paper settings access.
  virtual gCStatus LayerManagerCall(PaperSettings* record, int32_t set);

  // ---- The undo journal, reached through the canvas by layers and tools ----
  gCStatus UndoSaveTilesInRect(CLayer* source, const IRect& rect) override;
  // The tiles a tool saves of its own as it paints.
  virtual gCStatus UndoSaveTiles(CLayer* source, const IRect& rect);
  // The pixel record of the current layer (clamped into the list and stored back).
  gCStatus UndoBeginTileRecord(uint32_t type) override;
  gCStatus UndoFlushRecord() override;
  virtual gCStatus UndoRecordLayerState(int32_t index);
  // Sticker records of types 27 to 30; the layer goes as its index in the list (-1 absent).
  virtual gCStatus UndoRecordSticker27(CLayerBase* layer, uint32_t a, const void* element);
  virtual gCStatus UndoRecordStickerState(CLayerBase* layer, uint32_t a, const void* element);
  virtual gCStatus UndoRecordSticker29(CLayerBase* layer, uint32_t a, const void* element);
  virtual gCStatus UndoRecordSticker30(CLayerBase* layer, uint32_t a, uint32_t b,
                                       const void* element);

  uint32_t GetCanvasKind() const override { return kind_; }
  virtual void SetCanvasKind(uint32_t kind) { kind_ = kind; }
  // A new painting of the record's size: 6 for a side below 1 or above 32000 and 24 when an
  // image cannot be made, both with the canvas as it was.
  virtual gCStatus SetUp(CProjectInfo* painting);

  // ---- Painting geometry ----
  // New images and row arrays of the size; the layers stay. 6 for a side below 1 or above
  // 32000, 24 when an image cannot be made and 5 for the row arrays, each with the canvas as
  // it was.
  gCStatus SetSize(int32_t width, int32_t height);
  // Each changes the canvas and every layer, or on failure nothing: the undo record it wrote is
  // dropped again and the status returned.
  gCStatus ResizePainting(CanvasResizeRequest* request, uint32_t recordUndo);
  gCStatus RotatePainting90(uint32_t clockwise, uint32_t recordUndo);
  gCStatus RotatePainting180(uint32_t recordUndo);

  // ---- Pen input: the view's pointer callbacks, the canvas as context ----
  static gCStatus OnViewLeftDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnViewLeftUp(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnViewMouseMove(void* context, CWidget* widget, CWidget*& handledBy,
                                  IPoint point);
  static gCStatus OnViewHeartbeat(void* context, CWidget* widget);
  // Prepares the current layer for a press at `press` (root coordinates): 0 to go on, 2 when
  // there is nothing to paint, else a failure or the answer to a refusal.
  virtual gCStatus BeginStroke(CanvasTool* tool, CWidget*& handledBy, IPoint press);
  // Takes the colour under a canvas point as the current colour (and its metallic value,
  // unless the lit colour was taken); nothing outside the pick area or where there is no paint.
  virtual void PickColour(const FPoint& point);
  // The colour under a canvas point: the canvas where the view shows it, else the screen's;
  // 0xFF000000 without a renderer.
  virtual uint32_t GetColourAt(IPoint point);
  // Layer-list changes wait while a stroke holds the current layer's cells.
  uint32_t IsStrokeActive() const override { return strokeActive_; }
  const CImage8* GetFallbackPaper() const override { return &paper_; }
  CImage* GetCompositeImage() const override { return display_; }
  CImage16* GetActiveSelectionMask() const override;
  uint32_t IsPaintingBarred() const override { return paintingBarred_; }
  gCStatus RenderIntoComposite(int32_t layerLimit, bool* rendered) override;

  // ---- View navigation (job: canvas view navigation): the view's right, middle, wheel and
  // gesture callbacks ----
  static gCStatus OnViewRightDown(void* context, CWidget* widget, CWidget*& handledBy,
                                  IPoint point);
  static gCStatus OnViewMiddleDown(void* context, CWidget* widget, CWidget*& handledBy,
                                   IPoint point);
  static gCStatus OnViewWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                              IPoint wheel);
  // extra: the gesture's scale, turn and translation; phase 0 begins, 1 moves, 2 ends. A plain
  // hover (no record) is not a gesture.
  static gCStatus OnViewGesture(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                                const GestureRecord* extra, uint32_t phase);
  // ---- end of the view navigation block ----

  // ---- Refresh and rendering (job: canvas refresh and messages) ----
  // Renders the dirty rows, then invalidates `rect` (inclusive; made exclusive in place) in the
  // view and notes it on the current paint layer.
  virtual gCStatus RefreshRect(IRect* rect, int32_t update);
  // layerIndex < 0 the painting (-1 over the checkerboard, -2 without); else that layer alone;
  // an index past the list is refused with 6.
  virtual gCStatus RenderAll(int32_t layerIndex, int32_t paperFlag, int32_t includeBelow);
  gCStatus RefreshLayerTiles(CLayer* layer);
  // After a view change: the live transform view again, or the shadow's rectangle.
  void RefreshLiveView(int32_t update);
  // One step along the zoom ladder, in (non-zero) or out.
  gCStatus ZoomStep(uint32_t in);
  // `rect` is clipped to the canvas in place; the dirty state is left as that rectangle.
  gCStatus RenderLayerToImage(LayerRenderParams* params, IRect* rect);
  gCStatus ExportImage(const gCFRef& path, FileTypeId fileType);
  IRect* GetViewRect(IRect* out) const;
  FPoint GetPaperOffset() const;
  // The dirty state made exactly `rect` (clipped to the canvas); nothing when it is empty.
  void MarkDirtyRect(const IRect& rect);
  // Widens the display image's dirty columns to take in `first` to `last` (clipped to the canvas).
  void ExtendDirtyColumnRange(int32_t first, int32_t last);
  // ---- end of the refresh block ----

  // ---- Live layer transforms (job: layer transform support) ----
  // Each changes one field of the renderer's live transform and redraws what it moved from and
  // to; a position-locked layer is refused (0xFF0010CF) and nothing is drawn. The drag is in
  // view pixels since the press; an index outside the list (-1: every layer) has no lock.
  gCStatus LiveMoveLayer(int32_t layerIndex, const FPoint* start, const FPoint* drag);
  gCStatus LiveScaleLayer(int32_t layerIndex, float startScaleX, float startScaleY,
                          const FPoint* drag);
  gCStatus LiveRotateLayer(int32_t layerIndex, float angle);
  // The image becomes a new layer above the current one, shown where it will land, and the
  // interface's "Transform Layer" command starts on it. 0 when the image gave an empty layer.
  gCStatus AddImageLayerAndTransform(CImage* image);
  // The same layer placed where it is shown, as a confirmed transform of nothing places it:
  // of the painting's size, current, with its undo record; for a played script's import.
  gCStatus AddImageLayerPlaced(CImage* image);
  // A recorded view: zoom (held to 0.1..10), rotation in turns, the view's top-left. Values that
  // are no finite numbers are left as they were.
  void SetViewFromScript(float zoom, float rotation, const FPoint* topLeft);
  CCanvas* AsCanvas() override { return this; }

  // ---- Conversions ----
  // A rectangle of canvas pixels to the view widget's rectangle that shows it (flips, view
  // position, and the bounding box when the view is turned); empty outside the view.
  IRect CanvasRectToView(const IRect& rect) const;
  // Root coordinates of the widget tree to canvas units, in place.
  void ViewToCanvas(FPoint* point) const;
  void ViewToCanvasPoint(FPoint* point) const;
  // Canvas units to the view widget's own coordinates, in place.
  void CanvasToView(FPoint* point) const;
  FPoint ViewToCanvas(FPoint point) const override;
  FPoint CanvasToView(FPoint point) const override;
  IPoint ViewToRoot(IPoint point) const override;

  // ---- View transform ----
  // Non-finite and non-positive zooms are ignored; others are held to 0.05..10.
  void SetZoom(float zoom);
  // Kept in [0, 1); non-finite turns are ignored.
  void SetRotation(float turns);
  // The pan: the canvas rectangle's top-left in the view widget.
  FPoint GetViewPosition() const;
  // Moves the canvas rectangle, its size kept, to the position rounded to whole pixels, then
  // keeps the canvas in view. Non-finite positions are ignored.
  void SetViewPosition(FPoint position);
  void KeepCanvasInView();

  // ---- Layers ----
  CLayerBase* GetCurrentLayer();
  CLayerBase* GetLayer(int32_t index) const { return layers_.GetLayer(index); }
  int32_t IndexOfLayer(const CLayerBase* layer) const { return layers_.IndexOf(layer); }
  CLayerManager& GetLayerManager() { return layers_; }
  const CLayerManager& GetLayerManager() const { return layers_; }

  // ---- Dirty rows ----
  void ResetDirtyRows();
  CanvasDirtyRows& GetDirtyRows() { return dirty_; }

  // ---- Fields ----
  // Null before AttachView and once the view widget has been destroyed.
  CWidget* GetViewWidget() const { return viewWatch_ && viewWatch_->Alive() ? view_ : nullptr; }
  CanvasTool* GetCurrentTool() const { return currentTool_; }
  void SetCurrentTool(CanvasTool* tool) { currentTool_ = tool; }
  CanvasTool* GetEraserTool() const { return eraserTool_; }
  CanvasTool* GetStrokeTool() const { return strokeTool_; }
  void SetStrokeTool(CanvasTool* tool) { strokeTool_ = tool; }
  uint32_t GetStrokeActive() const { return strokeActive_; }
  void SetStrokeActive(uint32_t active) { strokeActive_ = active; }
  float GetLastPressure() const { return lastPressure_; }
  void SetLastPressure(float pressure) { lastPressure_ = pressure; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetCanvasWidth() const override { return width_; }
  int32_t GetCanvasHeight() const override { return height_; }
  float GetZoom() const override { return zoom_; }
  float GetRotation() const override { return rotation_; }
  CImage* GetDisplayImage() const { return display_; }
  CImage* GetHalfImageA() const { return halfA_; }
  CImage* GetHalfImageB() const { return halfB_; }
  CImage16* GetSelectionMask() const { return selection_; }
  uint32_t GetPointerIdle() const { return pointerIdle_; }
  void SetPointerIdle(uint32_t idle) { pointerIdle_ = idle; }
  IRect GetViewRect() const override { return viewRect_; }
  // Moves or sizes the canvas in its view; the updater is not told.
  void SetViewRect(const IRect& rect) { viewRect_ = rect; }
  uint32_t GetViewDragging() const { return viewDragging_; }
  void SetViewDragging(uint32_t dragging) { viewDragging_ = dragging; }
  uint32_t GetFlipHorizontal() const { return flipHorizontal_; }
  uint32_t GetFlipVertical() const { return flipVertical_; }
  void SetFlipHorizontal(uint32_t flip) { flipHorizontal_ = flip != 0 ? 1 : 0; }
  void SetFlipVertical(uint32_t flip) { flipVertical_ = flip != 0 ? 1 : 0; }
  CCanvasDirtyRectUpdater& GetUpdater() { return updater_; }
  const CCanvasDirtyRectUpdater& GetUpdater() const { return updater_; }
  CanvasGridSettings& GetGridSettings() { return grid_; }
  const CanvasGridSettings& GetGridSettings() const { return grid_; }
  CImage8& GetPaperImage() { return paper_; }
  uint32_t GetStencilMaskOn() const { return stencilMaskOn_; }
  void SetStencilMaskOn(uint32_t on) { stencilMaskOn_ = on; }
  // The current layer's tiles as they were before the paint laid since the stencils last
  // held paint back. The tools keep them in the scratch layer while a stencil or selection
  // masks painting, a tile before their first paint on it; a map set here stands in for that
  // one. Null without either. Not owned.
  CPaintCellMap* GetSavedCells() const;
  void SetSavedCells(CPaintCellMap* cells) { savedCells_ = cells; }
  uint32_t GetSelectionOn() const { return selectionOn_; }
  void SetSelectionOn(uint32_t on) { selectionOn_ = on; }
  uint32_t GetPaintingBarred() const { return paintingBarred_; }
  void SetPaintingBarred(uint32_t barred) { paintingBarred_ = barred; }
  CanvasPendingEdit* GetPendingEdit() const { return pendingEdit_; }
  // The canvas owns the edit from here on.
  void SetPendingEdit(CanvasPendingEdit* edit) { pendingEdit_ = edit; }

  // ---- What the grid asks of the canvas ----
  CCanvas* GetGridCanvas() override { return this; }
  void RepaintView() override;
  void UpdateView() override;

 protected:
  // A canvas that draws into its view its own way takes the view without the pen callbacks
  // and the view updater's drawing.
  void AdoptView(CWidget* view) {
    view_ = view;
    viewWatch_.emplace(view);
  }

 private:
  // The new image layer shown under the live transform, as it will land; *previous the
  // current layer before. kStatusHandled when the image gave an empty layer.
  gCStatus BeginImagePlacement(CImage* image, int32_t* previous);
  // The canvas's own answer to the re-render message: everything rendered again, the shadow
  // and the view area repainted.
  gCStatus RenderEverything();
  // ---- The canvas's own messages (job: canvas refresh and messages) ----
  // The canvas's own answer: 0 to pass the message on, anything else ends the chain with it.
  int64_t HandleOwnMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag, bool* stop);
  gCStatus NewPainting(CProjectInfo* painting);
  gCStatus WidenDirtySpans(CLayerBase* sender, IRect* rect);
  gCStatus MakePaintingImage(PaintingImageRecord* record);
  gCStatus CropToSelection();
  // The selected mask pixels' bounding box; empty without any.
  IRect SelectedBounds() const;
  // A zoom or rotation set by message, with the notices and repaints around it.
  void SetViewValueMessage(void (CCanvas::*apply)(float), float value);
  void SetFlipMessage(uint32_t horizontal, uint32_t flip);
  void HalfTurn();
  void FitView();
  void MoveViewTopLeft(IPoint topLeft);
  void ShowSelectionOutline(uint32_t viewChangeEnds);
  // The shadow and the canvas's view area repainted, and the root updated.
  void RepaintCanvasArea();
  // ---- end of the messages block ----
  // The view centred in the main window's view child, when there is one.
  IRect CentredViewRect(int32_t width, int32_t height) const;
  gCStatus LoadTracingImage(CProjectInfo* painting);
  void MarkRowsClean(int32_t firstRow, int32_t lastRow);
  void RegisterPenCallbacks(CWidget* view);
  gCStatus PenHandler(CWidget* widget, CWidget*& handledBy, IPoint point);
  gCStatus RunStroke(CanvasTool* tool, CLayer* layer, IPoint press);
  gCStatus RunStraightLine(CanvasTool* tool, CLayer* layer);
  gCStatus RunSizeDrag(CanvasTool* tool, IPoint press);
  gCStatus RunSamplerDrag(IPoint press);
  // Where a colour can be picked: 0 <= x < width - 1, 0 <= y < height - 1.
  bool InPickArea(const FPoint& point) const;
  struct SizeParts;
  // The images and row arrays of a new size, made without touching the canvas.
  gCStatus PrepareSize(int32_t width, int32_t height, SizeParts* parts);
  // Swaps the prepared size in; the old one goes into `parts`, to be swapped back or dropped.
  void SwapSize(SizeParts* parts);
  // What a committed new size clears: the selection and the stencil mask, the dirty rows.
  void FinishSize();
  // Both turns; `kind` 1 quarter, 2 half.
  gCStatus TurnPainting(uint32_t kind, uint32_t clockwise, uint32_t recordUndo);
  // The live update frame around one field change of the live transform.
  template <typename Change>
  gCStatus LiveUpdate(int32_t layerIndex, Change change);
  // Ends a layer or selection transform before the painting's geometry changes.
  void EndTransformForGeometry();
  // The press's text-layer click: 0 to go on, else what ends the press.
  gCStatus RunTextClick(CanvasTool* tool, CLayerBase* layer, CWidget*& handledBy, IPoint press);

  // ---- View navigation (job: canvas view navigation) ----
  void RegisterNavigationCallbacks(CWidget* view);
  // The right-button drag (also the left button with Space held), or the context menu.
  gCStatus RightButtonDrag(CWidget* widget, CWidget*& handledBy);
  // The move, rotate and zoom tools dragged with the pen down.
  gCStatus RunViewToolDrag(uint32_t toolId);
  // What a gesture keeps between its events.
  struct GestureState {
    uint32_t active = 0;
    float startZoom = 1.0f;
    float startRotation = 0.0f;
    FPoint translation;
    uint32_t overlayShown = 0;
    uint32_t guidesShown = 0;
  };
  GestureState gesture_;

  uint32_t kind_ = kCanvasDocument;
  CWidget* view_ = nullptr;
  // The view may go first (the window closes); the canvas then forgets it.
  std::optional<CWidgetWatch> viewWatch_;
  CanvasTool* currentTool_ = nullptr;
  CanvasTool* eraserTool_ = nullptr;
  float lastPressure_ = 0.0f;
  int32_t width_ = 0;
  int32_t height_ = 0;
  float zoom_ = 1.0f;
  float rotation_ = 0.0f;
  CImage* display_ = nullptr;
  CImage* halfA_ = nullptr;
  CImage* halfB_ = nullptr;
  CImage16* selection_ = nullptr;
  CanvasTool* strokeTool_ = nullptr;
  uint32_t strokeActive_ = 0;
  CanvasDirtyRows dirty_;
  uint32_t pointerIdle_ = 1;
  IRect viewRect_;
  uint32_t viewDragging_ = 0;
  uint32_t flipHorizontal_ = 0;
  uint32_t flipVertical_ = 0;
  CCanvasDirtyRectUpdater updater_;
  CanvasGridSettings grid_;
  CImage8 paper_;
  uint32_t stencilMaskOn_ = 0;
  CPaintCellMap* savedCells_ = nullptr;
  uint32_t selectionOn_ = 0;
  uint32_t paintingBarred_ = 0;
  CLayerManager layers_;
  CanvasPendingEdit* pendingEdit_ = nullptr;
};

// How many strokes hold the tablet's press-and-hold gesture off.
uint32_t CanvasPressAndHoldSuppression();

// The main window's root widget when it is a backdrop; null without a main window.
CBackdrop* GetMainRootBackdrop();
