#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/overlay/CXFormParams.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

struct BlendContext;
struct GestureRecord;
class CCanvas;
class CImage;
class CLayerBase;
class CTextList;
class CWidget;
class CWidgetWatch;
namespace plat {
class Backend;
}

// Resources of the overlay: its handle images and its context menu's text list.
inline constexpr uint32_t kXFormCornerImageId = 121000;
inline constexpr uint32_t kXFormEdgeImageId = 121001;
inline constexpr uint32_t kXFormMenuListId = 121002;
// The overlay widget of the application backdrop.
inline constexpr uint32_t kXFormOverlayWidgetId = 100912;

// Cursor codes answered to the cursor query.
inline constexpr uint32_t kXFormCursorMove = 35;
inline constexpr uint32_t kXFormCursorRotate = 40;
inline constexpr uint32_t kXFormCursorPlain = 41;

// The one on-canvas editor with which the user moves, scales, turns, flips and distorts an
// object (a layer, a text, a sticker, the tracing image, a stencil). The object's owner starts
// a transform with a record and a callback; the overlay draws the outline and its handles over
// the canvas view, turns pointer, key, wheel, gesture and menu input into changes of the record
// and calls the owner back with every change. It never touches the object's pixels. It owns the
// canvas highlight, which draws on the same widget. Main thread only.
class CXFormOverlayManager : public EngineTransformOverlay {
 public:
  // The owner's callback: its object, the value it started with, the record and the phase.
  using Callback = gCStatus (*)(void* target, uint64_t context, CXFormParams* record,
                                int32_t phase);

  CXFormOverlayManager();
  ~CXFormOverlayManager() override;
  CXFormOverlayManager(const CXFormOverlayManager&) = delete;
  CXFormOverlayManager& operator=(const CXFormOverlayManager&) = delete;

  // The application backdrop's overlay widget becomes the overlay's (and the highlight's): it
  // lets pointer events through until a transform begins.
  void AttachBackdrop(CWidget* widget);
  // The overlay takes both images (a pooled one stays its pool's); either may be null.
  void SetHandleImages(CImage* cornerImage, CImage* edgeImage);

  // Starts transforming target; a transform under way ends first. With a button held and the
  // object movable, the press that started it goes on as a move until the release.
  gCStatus BeginTransform(const CXFormParams& record, Callback callback, void* target,
                          uint64_t context);
  // Ends the transform of target; the owner hears phase 1 when it is the overlay's target.
  void EndTransform(void* target, uint32_t update);
  // Phase 11 with the record, or phase 10 with the record the transform began with; then ends.
  void Apply();
  void Cancel();
  // Hides or shows the overlay during a transform.
  void SetShown(uint32_t shown, uint32_t update);
  // After every change of the record: snapping, the owner told, the outline redrawn.
  // `gridSnap` false keeps the drawing grid out of this update (turning).
  void UpdateClient(bool gridSnap = true);
  gCStatus NotifyClient(void* target, uint64_t context, CXFormParams* record, int32_t phase);
  // The outline from the record and the view; its area is marked for repainting.
  void UpdateOutline(uint32_t update);
  void InvalidateOutline();
  // What an outline at these corners (widget pixels) covers, marked for repainting.
  void InvalidateArea(const FPoint corners[4]);

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  void EndTransformOf(CLayerBase* layer) override;

  // ---- Input (widget pixels) ----
  int32_t HitTestPart(FPoint point);
  uint32_t GetCursorAt(FPoint point);
  // One step of a drag: phase 0 grabs, 1 moves, 2 releases. Point in the backdrop's frame.
  gCStatus DragPart(CWidget* widget, CWidget*& handledBy, IPoint point, int32_t phase);
  // A chosen context-menu item (its string id); always 2.
  int64_t OnMenuCommand(uint64_t sender, uint32_t item);

  static gCStatus OnLeftButtonDown(void* context, CWidget* widget, CWidget*& handledBy,
                                   IPoint point);
  static gCStatus OnRightButtonDown(void* context, CWidget* widget, CWidget*& handledBy,
                                    IPoint point);
  static gCStatus OnKeyDown(void* context, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static gCStatus OnWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                          IPoint wheel);
  // The hover slot carries touch gestures: phase 0 begins, 1 changes, 2 ends.
  static gCStatus OnGesture(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                            const GestureRecord* gesture, uint32_t phase);
  static gCStatus OnHeartbeat(void* context, CWidget* widget);
  static gCStatus DrawOverlay(void* context, CWidget* widget, const IRect& clip, CImage* image,
                              uint32_t opacity, BlendContext& blend);
  void DrawEdge(CImage* image, const IRect& clip, FPoint from, FPoint to);
  // The two dash colours of an edge in `colour` at an overlay alpha of `strength`.
  static void EdgeColours(uint32_t colour, uint32_t strength, uint32_t* lighter, uint32_t* darker);

  // ---- State ----
  // Shown, with a target and a callback.
  bool IsActive() const { return alpha_ != 0 && target_ != nullptr && callback_ != nullptr; }
  CWidget* GetWidget() const;
  CCanvas* GetCanvas() const { return canvas_; }
  CCanvasHighlightOverlayManager& Highlight() { return highlight_; }
  void* GetTarget() const { return target_; }
  uint64_t GetContext() const { return context_; }
  const CXFormParams& GetRecord() const { return record_; }
  CXFormParams& EditRecord() { return record_; }
  const CXFormParams& GetStartRecord() const { return startRecord_; }
  uint32_t GetAlpha() const { return alpha_; }
  uint32_t GetColour() const { return colour_; }
  uint32_t GetLive() const { return live_; }
  uint32_t GetOutlineValid() const { return outlineValid_; }
  uint32_t GetInCallback() const { return inCallback_; }
  uint32_t GetPreviousTool() const { return previousTool_; }
  const FPoint* GetViewCorners() const { return viewCorners_; }
  CImage* GetCornerImage() const { return cornerImage_; }
  CImage* GetEdgeImage() const { return edgeImage_; }
  // The sender value of the overlay's own messages.
  uint64_t Self() const;

 private:
  struct DragState {
    int32_t part = kXFormPartNone;
    CXFormParams grab;
    FPoint p0{0.0f, 0.0f};
    FPoint pivot{0.0f, 0.0f};
    float a0 = 0.0f;
    float r0 = 0.0f;
    IPoint last{0, 0};
  };
  struct GestureState {
    CXFormParams start;
    FPoint pivot{0.0f, 0.0f};
    FPoint last{0.0f, 0.0f};
  };

  // The accent colour 0xRRGGBB as the outline's colour, its alpha kept.
  void TakeAccentColour(uint32_t accent);
  // Canvas units to widget pixels and back (the widget lies over the view).
  FPoint CanvasToWidget(FPoint point) const;
  FPoint WidgetToCanvas(FPoint point) const;
  bool Ready() const { return canvas_ != nullptr && GetWidget() != nullptr; }
  // While the highlight's editor runs it has the pointer: wheel, gesture and right-button
  // events are taken and dropped.
  bool HighlightTakes(CWidget* widget, CWidget*& handledBy) const;
  void HeldMove();
  // Whether a modal loop of this transform may go on.
  bool LoopGoesOn(void* target) const;
  // Where the press a loop follows went up, in screen pixels as the pointer is read. Under load
  // one pass of messages brings the last moves with the release, and the loop ends before it
  // reads them: the loop's last step goes there. Nothing when the loop began after the release
  // was noted.
  class ReleaseWatch {
   public:
    ReleaseWatch();
    bool ReleasedAt(IPoint& at) const;
    // Where the button of the press the loop follows went down; nothing as above.
    bool PressedAt(IPoint& at) const;

   private:
    bool Read(bool (plat::Backend::*place)(int&, int&) const, IPoint& at) const;
    bool held_ = false;
  };
  void DragMove(FPoint p);
  void DragFreeCorners(FPoint p, bool shift);
  void ShowMenu(IPoint point);
  // The turn of the handles: record rotation plus the view's.
  float HandleTurns() const;
  void ReleaseImages();

  CImage* cornerImage_ = nullptr;
  CImage* edgeImage_ = nullptr;
  CCanvas* canvas_ = nullptr;
  CWidget* widget_ = nullptr;
  std::unique_ptr<CWidgetWatch> widgetWatch_;
  uint32_t alpha_ = 0;
  FPoint viewCorners_[4] = {};
  FPoint previousViewCorners_[4] = {};
  uint32_t outlineValid_ = 0;
  uint32_t colour_ = 0x80D0B0FFu;
  void* target_ = nullptr;
  uint64_t context_ = 0;
  Callback callback_ = nullptr;
  CXFormParams startRecord_;
  CXFormParams record_;
  uint32_t inCallback_ = 0;
  uint32_t live_ = 0;
  uint64_t lastUpdateMicros_ = 0;
  uint32_t previousTool_ = 0;
  CCanvasHighlightOverlayManager highlight_;
  DragState drag_;
  GestureState gesture_;
  // The context menu's list when the resource file has none.
  std::unique_ptr<CTextList> ownMenuList_;
};
