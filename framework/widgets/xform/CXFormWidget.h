#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "framework/image/ops/CGaussianPyramid.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CRegion.h"

class CBackdrop;
class CWindowBase;

inline constexpr WidgetTypeTag kXFormWidgetTypeTag = WidgetTag("xfwg");

// Announced to the UI target before a scale or rotation is stored, with the widget and a
// pointer to the new value (a float); a non-zero answer refuses the change.
inline constexpr uint32_t kXFormScaleMessage = 0xF0000200u;
inline constexpr uint32_t kXFormRotationMessage = 0xF0000201u;

// Shows a subtree scaled, rotated (in turns) and moved. The children live in an embedded
// container that draws them at scale 1 into its own image; this widget resamples that image
// into its own through its transform and maps pointer input back through the inverse. In
// window mode it is the content of a backdrop of its own whose window follows its bounds.
// Main thread only; one gesture and one event-driven drag are tracked at a time across all
// transform widgets.
class CXFormWidget : public CImWidget {
 public:
  // Holds the children. It has no parent: whatever would reach a parent goes to the owner.
  // Its frame is the container frame of the transform; it sits at (0, 0).
  class CXFWContainer : public CImWidget {
   public:
    explicit CXFWContainer(CXFormWidget* owner);
    ~CXFWContainer() override = default;

    CXFormWidget* GetOwner() const { return owner_; }
    void ForgetOwner() { owner_ = nullptr; }

    void SetEventMask(WidgetEventMask bits, uint32_t alsoAncestors) override;
    CWidget* GetBackdrop() override;
    void LocalToParentRect(IRect& r) const override;
    void LocalToParent(IPoint& p) const override;
    void ParentToLocal(IPoint& p) const override;
    void WindowToLocalRect(IRect& r) const override;
    void WindowToLocal(IPoint& p) const override;
    void LocalToWindowRect(IRect& r) const override;
    void LocalToWindow(IPoint& p) const override;
    void RootToLocalRect(IRect& r) const override;
    void RootToLocal(IPoint& p) const override;
    void LocalToRootRect(IRect& r) const override;
    void LocalToRoot(IPoint& p) const override;
    void InvalidateRect(const IRect& local, uint32_t update) override;
    void InvalidateParentRect(const IRect& inParent, uint32_t update) override;
    void InvalidateLocalRect(const IRect& local, uint32_t update) override;
    void Update() override;
    bool HitTest(IPoint local) override;
    uint32_t HasAncestor(const CWidget* widget) const override;
    uint32_t HasAncestorWithId(uint32_t id) const override;
    uint32_t HasAncestorNamed(const gCString& name) const override;
    CWidget* FindAncestorById(uint32_t id) const override;
    CWidget* FindAncestorByName(const gCString& name) const override;
    void SetFocusChild(CWidget* child, CWidget* requester, uint32_t notify) override;
    // The container's image is the surface its children are drawn into: it has no look of
    // its own to lay over them.
    gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                         BlendContext& blend) override;

   private:
    void AddPending(const IRect& clipped, uint32_t update);

    CXFormWidget* owner_;
  };

  CXFormWidget();
  ~CXFormWidget() override;

  // ---- Transform ----
  FPoint ContainerToLocal(FPoint p) const;
  FPoint LocalToContainer(FPoint q) const;
  // Top-left, top-right, bottom-right, bottom-left.
  void TransformRectCorners(const FRect& r, FPoint out[4]) const;
  FRect TransformRectBounds(const FRect& r) const;

  // Setters refuse a value that is not finite with kStatusBadParameter and store nothing. A refused
  // announcement is returned with every field as it was. apply runs ApplyTransform (update);
  // without it, update alone updates.
  gCStatus SetScale(float scale, uint32_t aboutPivot, uint32_t apply, uint32_t update);
  gCStatus SetRotation(float turns, uint32_t aboutPivot, uint32_t apply, uint32_t update);
  // A point of the container in units of its size; (0.5, 0.5) is its centre.
  gCStatus SetPivot(FPoint unit);
  gCStatus SetCentre(FPoint centre, uint32_t apply, uint32_t update);
  gCStatus MoveCentreBy(FPoint delta, uint32_t apply, uint32_t update);
  FPoint GetCentre() const { return centre_; }
  float GetScale() const { return scale_; }
  float GetRotation() const { return rotation_; }
  FPoint GetPivotOffset() const { return pivotOffset_; }
  FPoint GetAnchor() const { return anchor_; }
  gCStatus SetWindowMode(uint32_t flag, uint32_t update);
  uint32_t GetWindowMode() const { return windowMode_; }
  const IRect& GetPendingWindowBounds() const { return pendingWindowBounds_; }
  // The rectangle the widget last asked its window to take; empty before the first. The
  // system may not have answered yet: its own size can still be the one before.
  const IRect& GetRequestedWindowBounds() const { return requestedWindowBounds_; }
  // Which parts of a touch gesture OnHover applies.
  void SetGestureParts(uint32_t pan, uint32_t scale, uint32_t rotate);

  // ---- Size of the container ----
  gCStatus ResizeAboutAnchor(int32_t width, int32_t height, uint32_t update);
  gCStatus ResizeToFit(int32_t width, int32_t height, uint32_t update);

  // ---- Placement and drawing ----
  gCStatus ApplyTransform(uint32_t update);
  gCStatus ApplyPlacement(uint32_t update);
  gCStatus RedrawContent(uint32_t redraw);
  // Places the box by the rules' x, y, relative, far-edge (xFromRight, yFromBottom),
  // alignment (growLeft, growUp) and centring flags inside the reference of the kind (0 to 4).
  gCStatus SetPlacement(const WidgetLayout& rules, uint32_t kind, uint32_t update);
  // Redraws the pending region into the container image, then into this widget's image.
  gCStatus RenderContent();
  // Resamples that part of the container (container pixels) into this widget's image and
  // invalidates its quad in the parent.
  gCStatus DrawTransformed(const IRect& rect, uint32_t update);
  // Corners in the parent's frame; invalidated in bands of 100 rows.
  void InvalidateQuad(const FPoint corners[4]);
  // The x extent of the quad within rows [from, to]; min above max when it misses them.
  static void GetQuadSpan(const FPoint corners[4], float from, float to, float& minX, float& maxX);

  // ---- Drags for pane code ----
  // A modal loop while the primary button is down; kStatusOk when it is released.
  gCStatus TrackScaleRotate(uint32_t scaleEnabled, uint32_t rotateEnabled);
  // Phase 0 notes the start at the point (parent's frame), phase 1 steps to it.
  gCStatus ScaleRotateStep(IPoint point, uint32_t phase, uint32_t scaleEnabled,
                           uint32_t rotateEnabled);

  CXFWContainer& GetContainer() { return container_; }
  const CRegion& GetPendingRegion() const { return pending_; }
  const CGaussianPyramid& GetPyramid() const { return pyramid_; }

  // ---- Overrides ----
  gCStatus OnHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                   uint32_t leaving) override;
  uint32_t BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) override;
  void SetVisible(uint32_t visible, uint32_t redraw) override;
  gCStatus AddChild(CWidget* child, uint32_t redraw) override;
  CWidget* FindChildByName(const gCString& name) override;
  CWidget* FindChildById(uint32_t id) override;
  uint32_t IndexOfChild(const CWidget* child) const override;
  CWidget* GetFocusChild() const override;
  void TakeFocus(uint32_t notify) override;
  void SetFocus(uint32_t notify) override;
  int32_t GetChildCount() const override;
  CWidget* GetChild(int32_t index) const override;
  gCStatus DeleteChildAt(int32_t index, uint32_t update) override;
  gCStatus DeleteChild(CWidget* child, uint32_t update) override;
  gCStatus DeleteChildByName(const gCString& name, uint32_t update) override;
  gCStatus DeleteChildById(uint32_t id, uint32_t update) override;
  gCStatus DeleteAllChildren(uint32_t update) override;
  gCStatus RemoveChildAt(int32_t index, uint32_t update) override;
  gCStatus RemoveChild(CWidget* child, uint32_t update) override;
  CWidget* FindWidgetAt(IPoint local) override;
  uint32_t CountWidgets() const override;
  void Update() override;
  gCStatus HandleKeyDown(CWidget*& handledBy, uint32_t key) override;
  gCStatus HandleKeyUp(CWidget*& handledBy, uint32_t key) override;
  gCStatus HandleTimer(CWidget*& handledBy, uint32_t timerId) override;
  gCStatus HandleHeartbeat() override;
  gCStatus HandleMouseMove(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleLeftButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleLeftButtonUp(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleMiddleButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleMiddleButtonUp(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleRightButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleRightButtonUp(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleMouseWheel(CWidget*& handledBy, IPoint wheel, IPoint point) override;
  gCStatus HandleHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                       uint32_t leaving) override;
  void FindHitWidget(CWidget*& out, IPoint point) override;
  // The image holds only what the transformed drawing puts there.
  gCStatus RenderImage() override { return 0; }

 private:
  friend class CXFWContainer;

  // The translation of the transform: the centre less the position, or the centre itself in
  // window mode.
  FPoint Translation() const;
  FPoint Rotate(FPoint v, float turns) const;
  // The announcement of a new scale or rotation; its answer.
  gCStatus Announce(uint32_t message, float value);
  // Announces the value; when it is taken, stores it in the field with the centre and pivot
  // offset that go with it.
  gCStatus Commit(uint32_t message, float value, float& field, FPoint centre, FPoint offset);
  gCStatus Finish(uint32_t apply, uint32_t update);
  // The backdrop this widget is the content of in window mode, and its window.
  CBackdrop* WindowBackdrop() const;
  CWindowBase* BackdropWindow() const;
  // Draws the pending rectangles into the container image and notes them as stale in the
  // pyramid; `bounds` receives their bounds and `any` whether there was one.
  gCStatus RedrawPending(IRect& bounds, bool& any);
  // The finer and coarser source for the zoom (the coarser null at 1 and above), bringing the
  // pyramid up to date below 1; nulls when one is missing.
  gCStatus PickSources(float zoom, CImageBase*& fine, CImageBase*& coarse);
  // The reference rectangle of SetPlacement; false when there is none.
  bool PlacementReference(const WidgetLayout& rules, uint32_t kind, IRect& out) const;
  // Moves and sizes the backdrop's window to the rectangle (screen), redrawing it or not.
  void MoveWindowTo(const IRect& bounds, uint32_t redraw);
  // One step of a scale-and-rotate drag to a screen point.
  gCStatus DragStep(IPoint screen, uint32_t scaleEnabled, uint32_t rotateEnabled);

  CXFWContainer container_;
  float rotation_ = 0.0f;
  float scale_ = 1.0f;
  CRegion pending_;
  // Invalidations that arrive while the pending region is being drawn wait here.
  CRegion deferred_;
  // The whole container is pending (a rectangle found no room in the region).
  uint32_t pendingAll_ = 0;
  uint32_t rendering_ = 0;
  FPoint pivotOffset_;
  FPoint anchor_{0.5f, 0.0f};
  FPoint centre_;
  uint32_t redraw_ = 1;
  uint32_t windowMode_ = 0;
  IRect pendingWindowBounds_;
  IRect requestedWindowBounds_;
  CGaussianPyramid pyramid_;
  // The container size the pyramid was built for (none: it needs a build), and the parts drawn
  // since that its levels do not show yet.
  IPoint pyramidSize_;
  CRegion pyramidStale_;
  FPoint lastQuad_[4];
  uint32_t panGesture_ = 1;
  uint32_t scaleGesture_ = 1;
  uint32_t rotateGesture_ = 1;
};
