#pragma once
#include <cstdint>
#include <memory>

#include "content/stencils/StencilHost.h"
#include "content/stencils/StencilMapMath.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"

class CCanvas;
class CXFormOverlayManager;
struct GestureRecord;
struct CXFormParams;
class CFrisketWidget;
class CImage8;
class CImNav8;
class CKV3ResourceCollection;
class CTextList;
class StencilUiHost;
struct CanvasResizeRequest;
class CWidget;
class EngineScriptManager;
class gCStream;
class StencilUndoPeer;

// Messages the stencil manager handles or sends.
inline constexpr uint32_t kMsgFrisketNewPainting = 0xFF000002;
inline constexpr uint32_t kMsgFrisketModified = 0xFF00000D;
inline constexpr uint32_t kMsgFrisketCanvas = 0xFF001007;
inline constexpr uint32_t kMsgFrisketWindowResized = 0xFF00105B;
inline constexpr uint32_t kMsgFrisketCursorQuery = 0xFF00105C;
inline constexpr uint32_t kMsgFrisketResolution = 0xFF00107D;
inline constexpr uint32_t kMsgFrisketUnits = 0xFF00107E;
inline constexpr uint32_t kMsgFrisketSettlePaint = 0xFF001083;
inline constexpr uint32_t kMsgFrisketSettlePaintLayers = 0xFF0010AC;
inline constexpr uint32_t kMsgFrisketBeforeRemove = 0xFF001085;
inline constexpr uint32_t kMsgFrisketAdded = 0xFF001086;
inline constexpr uint32_t kMsgFrisketListed = 0xFF001098;
inline constexpr uint32_t kMsgFrisketAddKind = 0xFF001099;
inline constexpr uint32_t kMsgFrisketShowHideAll = 0xFF00109A;
inline constexpr uint32_t kMsgFrisketAllShown = 0xFF00109B;
inline constexpr uint32_t kMsgFrisketMode = 0xFF00109C;
inline constexpr uint32_t kMsgFrisketRemove = 0xFF00109D;
inline constexpr uint32_t kMsgFrisketRemoveAllSilently = 0xFF00109E;
inline constexpr uint32_t kMsgFrisketRemoved = 0xFF00109F;
inline constexpr uint32_t kMsgFrisketCanvasResized = 0xFF0010A0;
inline constexpr uint32_t kMsgFrisketMirrorH = 0xFF0010A2;
inline constexpr uint32_t kMsgFrisketMirrorV = 0xFF0010A3;
inline constexpr uint32_t kMsgFrisketInvert = 0xFF0010A4;
inline constexpr uint32_t kMsgFrisketCount = 0xFF0010A6;
inline constexpr uint32_t kMsgFrisketAt = 0xFF0010A7;
inline constexpr uint32_t kMsgFrisketById = 0xFF0010A8;
inline constexpr uint32_t kMsgFrisketRefreshMaps = 0xFF0010A9;
inline constexpr uint32_t kMsgFrisketLoadRecords = 0xFF0010AB;
inline constexpr uint32_t kMsgFrisketPinReset = 0xFF0010AD;
inline constexpr uint32_t kMsgFrisketRotation = 0xFF0010AE;
inline constexpr uint32_t kMsgFrisketScale = 0xFF0010AF;
inline constexpr uint32_t kMsgFrisketAspect = 0xFF0010B0;
inline constexpr uint32_t kMsgFrisketScaleReset = 0xFF0010B1;
inline constexpr uint32_t kMsgFrisketQuarterTurn = 0xFF001185;
inline constexpr uint32_t kMsgFrisketHalfTurn = 0xFF001186;
inline constexpr uint32_t kMsgFrisketAskCanvas = 0xFF001135;
inline constexpr uint32_t kMsgFrisketFromLayer = 0xFF0010A1;
inline constexpr uint32_t kMsgFrisketFromLayerMade = 0xFF001087;
inline constexpr uint32_t kMsgFrisketFromLayerDone = 0xFF0010B3;
inline constexpr uint32_t kMsgFrisketWriteSettings = 0xFF001106;
inline constexpr uint32_t kMsgFrisketLibraryChoice = 0xFF001126;
inline constexpr uint32_t kMsgFrisketLibraryFileAdded = 0xFF00112B;
// The stencil library: its file location, its state record in the settings file and its menu.
inline constexpr uint32_t kStencilLibraryLocation = 0xFF004108;
inline constexpr uint32_t kStencilLibraryRecord = 0xFF003701;
inline constexpr uint32_t kStencilLibraryMenu = 100025;

// A request about one stencil, or every stencil when null, with a u32 or f32 value.
struct FrisketPair {
  CFrisketWidget* stencil = nullptr;
  uint32_t value = 0;
  float number = 0.0f;
};

// 0xFF0010A1: a stencil from a layer's coverage. The image and the stencil are answers; with
// `tellEngine` set the journal hears of the new stencil (0xFF001087 with the layer index).
struct FrisketLayerRequest {
  int32_t layerIndex = 0;
  CImage8* image = nullptr;
  CFrisketWidget* stencil = nullptr;
  uint32_t tellEngine = 0;
};

// Owns the stencils over the canvas: adds, lists, changes and removes them, keeps the stencil
// map (paint held back) and the ruler map (strokes snap to its edges). One per run, made by
// the UI manager. The stencils themselves belong to the stencil container widget.
class CKV3FrisketManager final : public CKV3UIBaseObject, public StencilHost {
 public:
  CKV3FrisketManager();
  ~CKV3FrisketManager() override;

  // Asks the engine for the canvas; takes root's child 7 as the container. 0 on success.
  gCStatus Init(CWidget* root);
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- Stencils ----
  // Position: a container point, -1/-1 for a random place, -2/-2 under the pointer (written
  // back). The new stencil, or null. The image (not a pooled one) is taken over, made or not.
  CFrisketWidget* AddFrisket(CImage8* image, int32_t kind, uint32_t mode, IPoint& position,
                             const gCString& name);
  // A replayed "FrisketLoaded". Non-finite numbers and a kind that does not match the data
  // are refused with kStatusBadParameter before anything is made.
  gCStatus AddFrisketFromScript(uint32_t id, int32_t kind, uint32_t mode, const FPoint& location,
                                float scale, float rotation, const FPoint& pinOffset,
                                gCStream* imageData);
  gCStatus InsertFrisket(CFrisketWidget* stencil, float scale, float rotation,
                         const FPoint& location);
  gCStatus LoadFrisketFromRecords(gCStream* stream, int64_t length);
  // A paint, text or sticker layer's coverage, inverted, as a stencil over the same pixels.
  // kStatusBadParameter for another layer or none; kStatusOk and no stencil for an empty one.
  gCStatus AddFrisketFromLayer(FrisketLayerRequest& request);

  // ---- The journal's stencils, by id ----
  // A stencil's records read back over it, its maps rebuilt where it was and where it is.
  gCStatus RestoreFrisketState(uint32_t id, gCStream* stream, int64_t length);
  // A removed stencil made again from its records, with its id.
  gCStatus RecreateFrisket(gCStream* stream, int64_t length, uint32_t id);
  // A stencil made from a layer made again from the layer, with its id.
  gCStatus RecreateFrisketFromLayer(uint32_t layerIndex, uint32_t id);
  gCStatus RemoveFrisketById(uint32_t id);
  void UpdateCanvasView();
  int32_t IndexOfFrisket(const CFrisketWidget* stencil) const;
  // The listed stencil that a message's parameter names, compared and never read; null for a
  // parameter that is anything else.
  CFrisketWidget* FindFrisketParam(uint64_t param) const;
  CFrisketWidget* GetFrisket(uint32_t id) const;
  CFrisketWidget* GetFrisketBySavedId(int32_t savedId) const;
  int32_t GetFrisketCount() const { return active_.Count(); }
  CFrisketWidget* GetFrisketAt(int32_t index) const { return active_.GetAtChecked(index); }
  void ShowAll(uint32_t visible);
  // Before the canvas takes its new size: cut or extended, the stencils keep their pixels;
  // resampled, they grow with the canvas.
  void OnCanvasResized(const CanvasResizeRequest& request);

  // ---- View conversions without flips (canvas pixels from the top-left) ----
  FPoint& ViewToCanvas(FPoint& out, const FPoint& point) const;
  FPoint& CanvasToView(FPoint& out, const FPoint& point) const;

  // ---- Maps ----
  gCStatus UpdateStencilMap(const IRect& before, const IRect& after);
  gCStatus UpdateRulerMap(const IRect& before, const IRect& after);
  gCStatus RefreshMaps(CFrisketWidget* stencil);
  gCStatus ApplyStencilMask();
  // Window pixels; made at the container's size when the first stencil needs it.
  CImage8* GetRulerMap() const { return rulerMap_.get(); }
  uint32_t GetRulerEdgePresent() const { return rulerEdgePresent_; }

  // ---- Snapping (canvas pixels in and out) ----
  void SnapToRuler(FPoint& point, uint32_t copy);
  gCStatus FollowRuler(const FPoint& point, gCArray<FPoint>& out, uint32_t copy);
  float RulerEdgeDistance(CFrisketWidget* ruler, const FPoint& windowPoint, uint32_t strict);
  const gCArray<FPoint>& GetRulerPoints() const { return rulerPoints_; }

  // ---- Pointer ----
  // The stencils' left-button-down callback (the manager as context). A ruler end, Alt,
  // Control or the space bar drags the stencil; the view-move tool moves it; otherwise the
  // press is not claimed and a painting tool paints through.
  static gCStatus OnFrisketPressed(void* context, CWidget* widget, CWidget*& handled, IPoint point);
  // The modal drag: scale or aspect (Control, zoom tool), turn (Alt, rotate tool), move (space
  // bar, view-move tool, placing) or a ruler end stretched, while the button is held. Ends at
  // once, touching nothing more, when the stencil goes during a tick.
  gCStatus TrackFrisket(CFrisketWidget* stencil, CWidget*& handled, IPoint point);
  // The stencils' right-button-down callback: a move of more than 4 pixels drags (Alt turns,
  // Control scales, Control with Shift removes the stencil, otherwise it moves); a click shows
  // the stencil's menu. Nothing during a stroke.
  static gCStatus OnFrisketRightPressed(void* context, CWidget* widget, CWidget*& handled,
                                        IPoint point);
  // The menu for the stencil with its ticked and greyed items, kStatusCreateFailed without it.
  gCStatus ShowFrisketMenu(CFrisketWidget* stencil, IPoint at);

  // The engine's transform overlay on the stencil at that position of the list; the overlay
  // reports through OnOverlayTransform with the position. The overlay is the engine's unless
  // one is set (tests).
  void BeginOverlayTransform(int32_t index);
  // 6 when the position is outside the list or, since the transform began, holds another
  // stencil (one in front of it was removed): the overlay's later reports would move it.
  gCStatus OnOverlayTransform(int32_t index, const CXFormParams& params, uint32_t event);
  void SetOverlay(CXFormOverlayManager* overlay) { overlay_ = overlay; }
  // The stencils' hover callback: a two-finger gesture (scale, turn and move since it began,
  // phase 0 at its start and 2 at its end) scales, turns and moves the stencil; a plain hover
  // is not claimed.
  static gCStatus OnFrisketGesture(void* context, CWidget* widget, CWidget*& handled, IPoint point,
                                   const GestureRecord* gesture, uint32_t phase);
  uint32_t GetOverlayFrisketId() const { return overlayId_; }
  uint32_t IsPlacing() const { return placing_; }
  void SetPlacing(uint32_t placing) { placing_ = placing; }

  // ---- The stencil library ----
  // Its popup menu (text list 100025 and a sub-menu per category) at the anchor, or at the
  // pointer without one. kStatusCreateFailed when the list cannot be made or filled.
  gCStatus ShowLibraryMenu(CWidget* anchor = nullptr);
  // The library's answer to a chosen item: the file becomes a stencil at a random place, mode 1
  // for the category named by text 232, else mode 0. kStatusBadParameter for a missing category
  // or item; the file's status when it cannot be opened.
  gCStatus OnLibraryItemChosen(CKV3ResourceCollection* library, uint32_t categoryId,
                               int32_t itemIndex);
  // 0 for the name of text 3000000346 (any case), else 1.
  uint32_t TestLibraryItem(gCString name);
  // Asks for an image file and copies it into the category; failures are shown to the user.
  // kStatusCreateFailed without a library or such a category, else kStatusOk.
  gCStatus ImportStencilFile(uint32_t categoryId);
  CKV3ResourceCollection* GetLibrary() override { return library_; }
  CTextList* GetLibraryMenu() const { return libraryMenu_.get(); }

  // ---- Wiring ----
  CCanvas* GetCanvas() const { return canvas_; }
  void SetCanvas(CCanvas* canvas) { canvas_ = canvas; }
  CWidget* GetContainer() const { return container_; }
  void SetScriptManager(EngineScriptManager* script) { script_ = script; }
  // Asked at each recording instead, where the recorder can change under the manager.
  void SetScriptSource(EngineScriptManager* (*source)()) { scriptSource_ = source; }
  // The journal's peer that answers through this manager; told when the manager goes.
  void SetUndoPeer(StencilUndoPeer* peer);
  FrisketRandom& GetRandom() { return random_; }
  // Removals whose map update failed; the stencil left the list all the same.
  uint32_t GetRemovalMapFailures() const { return removalMapFailures_; }

  // ---- StencilHost ----
  bool HasView() override;
  float GetZoom() override;
  float GetViewRotation() override;
  IRect GetViewRect() override;
  IPoint GetCanvasSize() override;
  double GetDocumentResolution() override;
  FPoint CanvasToView(FPoint canvas) override;
  FPoint ViewToCanvas(FPoint view) override;
  gCStatus RebuildStencilMap(const IRect& canvasRect) override;
  gCStatus RebuildRulerMap(const IRect& viewRect) override;
  int64_t ForwardToEngine(uint32_t message, CFrisketWidget* stencil) override;
  void EndStencilTransform() override {}
  uint32_t GetRecorderState() override;
  void RecordFrisketXForm(CFrisketWidget* stencil) override;
  void RecordShowFrisket(CFrisketWidget* stencil, uint32_t visible) override;
  void RemoveFrisket(CFrisketWidget* stencil) override;

 private:
  // The stencil's maps before and after a change that moves it.
  struct Extents {
    IRect canvas;
    IRect widget;
  };
  Extents ExtentsOf(CFrisketWidget* stencil);
  gCStatus RebuildOverExtents(CFrisketWidget* stencil, const Extents& before);
  IRect WidgetRectOf(CFrisketWidget* stencil) const;
  // The widget rectangle in the window's (root) coordinates, where the ruler map lies.
  IRect WindowRectOf(CFrisketWidget* stencil) const;
  // The view widget's origin in the window: snapping works in window pixels.
  FPoint ViewOriginInWindow() const;
  FPoint RandomPlace();
  // A stencil of this manager with the image (taken over) or the kind, in the mode; null with
  // the status when it cannot be made.
  CFrisketWidget* MakeFrisket(CImage8* image, int32_t kind, uint32_t mode, gCStatus* status);
  // 0xFF001098 with the newest stencil's position.
  void SendListed(CFrisketWidget* stencil);
  // Takes a stencil off the canvas: out of the container when it got there, else deleted.
  void DiscardFrisket(CFrisketWidget* stencil);
  void InitialScaleAndRuler(CFrisketWidget* stencil, int32_t kind, float* scale, int32_t lowest,
                            int32_t highest);
  void NoteChange(CFrisketWidget* stencil);
  gCStatus EnsureRulerMap();
  void RemoveAll(uint32_t notify, CFrisketWidget* only);
  int64_t HandleSetRequest(uint32_t id, FrisketPair* pair, int32_t flag);
  int64_t ShowHideAll(uint32_t param);
  gCStatus RebuildFromScratch();
  gCStatus SetUpLibrary();
  int64_t OnLibraryMenuChoice(uint32_t menuId, uint32_t itemId);

  CCanvas* canvas_ = nullptr;
  gCArray<CFrisketWidget*> active_;
  gCArray<FPoint> rulerPoints_;
  FrisketRandom random_;
  CWidget* container_ = nullptr;
  uint32_t placing_ = 0;
  EngineScriptManager* script_ = nullptr;
  EngineScriptManager* (*scriptSource_)() = nullptr;
  EngineScriptManager* Script() const { return scriptSource_ ? scriptSource_() : script_; }
  StencilUndoPeer* undoPeer_ = nullptr;
  CXFormOverlayManager* overlay_ = nullptr;
  // One overlay transform at a time: its stencil's id, whether it changed, where it began.
  uint32_t overlayId_ = 0xFFFFFFFFu;
  uint32_t overlayChanged_ = 0;
  IRect overlayCanvasBefore_;
  IRect overlayWidgetBefore_;
  CXFormOverlayManager* Overlay() const;
  // One gesture at a time: where its stencil started.
  struct GestureStart {
    FPoint location;
    float scale = 1;
    float rotation = 0;
    Extents extents;
    bool changed = false;
  };
  GestureStart gesture_;
  gCStatus FollowGesture(CFrisketWidget* stencil, const GestureRecord& gesture, uint32_t phase);
  std::unique_ptr<CImage8> rulerMap_;
  uint32_t rulerEdgePresent_ = 0;
  uint32_t stencilMapInUse_ = 0;
  uint32_t removalMapFailures_ = 0;
  // Made by the interface (StencilUiHost) and deleted through it.
  CKV3ResourceCollection* library_ = nullptr;
  // The host that made the library gives it back, whichever is installed by then.
  StencilUiHost* libraryHost_ = nullptr;
  std::unique_ptr<CTextList> libraryMenu_;
};

// A recorded size scaled by the playback's two scale factors, clamped to 0.001-1000: the mean
// of the record's last two values times the mean of the factors.
float ScriptPlaybackScaleSize(const float record[4], float factorX, float factorY);
