#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/WidgetTypes.h"

class ResourceIndex;
class gCMemFile;
class gCStream;
class CImage8;
class CWidgetEffectBase;

// Base of every on-screen element: a node of a window's tree that owns its children (index 0
// is the front: drawn last, offered events first), lays itself out by its layout record,
// invalidates what it changes and takes input through callbacks or its own handlers.
// A widget's content bounds are in its parent's frame; its local frame has its origin at the
// top-left of them. Main thread only.
class CWidget : public gCResourceObject {
 public:
  CWidget();
  ~CWidget() override;
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  // ---- Command target ----
  uint32_t OnBroadcast(uint32_t message, uint64_t param, uint64_t value) override;
  virtual gCStatus ExecuteCommand(uint32_t command);
  virtual float GetConstantFactor() const;

  // ---- Default handlers: do nothing and answer kStatusOk; subclasses override them ----
  virtual gCStatus OnKeyDown(CWidget*& handledBy, uint32_t key);
  virtual gCStatus OnKeyUp(CWidget*& handledBy, uint32_t key);
  virtual gCStatus OnTimer(CWidget*& handledBy, uint32_t timerId);
  virtual gCStatus OnHeartbeat();
  virtual gCStatus OnMouseMove(CWidget*& handledBy, IPoint point);
  virtual gCStatus OnLeftButtonDown(CWidget*& handledBy, IPoint point);
  virtual gCStatus OnLeftButtonUp(CWidget*& handledBy, IPoint point);
  virtual gCStatus OnMiddleButtonDown(CWidget*& handledBy, IPoint point);
  virtual gCStatus OnMiddleButtonUp(CWidget*& handledBy, IPoint point);
  virtual gCStatus OnMouseWheel(CWidget*& handledBy, IPoint wheel, IPoint point);
  virtual gCStatus OnRightButtonDown(CWidget*& handledBy, IPoint point);
  virtual gCStatus OnRightButtonUp(CWidget*& handledBy, IPoint point);
  virtual gCStatus OnHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                           uint32_t leaving);

  // ---- Deliveries; points arrive in the parent's frame ----
  virtual gCStatus HandleKeyDown(CWidget*& handledBy, uint32_t key);
  virtual gCStatus HandleKeyUp(CWidget*& handledBy, uint32_t key);
  virtual gCStatus HandleTimer(CWidget*& handledBy, uint32_t timerId);
  virtual gCStatus HandleHeartbeat();
  virtual gCStatus HandleMouseMove(CWidget*& handledBy, IPoint point);
  virtual gCStatus HandleLeftButtonDown(CWidget*& handledBy, IPoint point);
  virtual gCStatus HandleLeftButtonUp(CWidget*& handledBy, IPoint point);
  virtual gCStatus HandleMiddleButtonDown(CWidget*& handledBy, IPoint point);
  virtual gCStatus HandleMiddleButtonUp(CWidget*& handledBy, IPoint point);
  virtual gCStatus HandleRightButtonDown(CWidget*& handledBy, IPoint point);
  virtual gCStatus HandleRightButtonUp(CWidget*& handledBy, IPoint point);
  virtual gCStatus HandleMouseWheel(CWidget*& handledBy, IPoint wheel, IPoint point);
  virtual gCStatus HandleHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                               uint32_t leaving);
  virtual uint32_t BroadcastMessage(uint32_t message, uint64_t param, uint64_t value);

  // ---- Callbacks: each setter stores the pair and sets the kind's event bit, also for a null
  // function (the default handler then runs) ----
  virtual void SetKeyDownCallback(WidgetKeyCallback function, void* context);
  virtual void SetKeyUpCallback(WidgetKeyCallback function, void* context);
  virtual void SetTimerCallback(WidgetKeyCallback function, void* context);
  virtual void SetHeartbeatCallback(WidgetHeartbeatCallback function, void* context);
  virtual void SetMouseMoveCallback(WidgetPointerCallback function, void* context);
  virtual void SetLeftDownCallback(WidgetPointerCallback function, void* context);
  virtual void SetLeftUpCallback(WidgetPointerCallback function, void* context);
  virtual void SetMiddleDownCallback(WidgetPointerCallback function, void* context);
  virtual void SetMiddleUpCallback(WidgetPointerCallback function, void* context);
  virtual void SetRightDownCallback(WidgetPointerCallback function, void* context);
  virtual void SetRightUpCallback(WidgetPointerCallback function, void* context);
  virtual void SetMessageCallback(WidgetMessageCallback function, void* context);
  virtual void SetDrawCallback(WidgetDrawCallback function, void* context);
  virtual void SetWheelCallback(WidgetWheelCallback function, void* context);
  virtual void SetHoverCallback(WidgetHoverCallback function, void* context);
  virtual void SetAnyMouseCallback(WidgetAnyMouseCallback function, void* context);
  // The function of kind 0 to 15; null for any other kind.
  virtual WidgetCallbackFunction GetCallback(uint32_t kind) const;
  const WidgetEventCallback& CallbackPair(WidgetCallbackKind kind) const {
    return callbacks_[static_cast<uint32_t>(kind)];
  }

  // Subtree setters: a widget with the kind's bit sets it (unless skipSelf) and passes the pair
  // to every child; a widget without the bit leaves its whole subtree alone.
  virtual void SetKeyDownCallbackTree(WidgetKeyCallback function, void* context, uint32_t skipSelf);
  virtual void SetKeyUpCallbackTree(WidgetKeyCallback function, void* context, uint32_t skipSelf);
  virtual void SetTimerCallbackTree(WidgetKeyCallback function, void* context, uint32_t skipSelf);
  virtual void SetHeartbeatCallbackTree(WidgetHeartbeatCallback function, void* context,
                                        uint32_t skipSelf);
  virtual void SetMouseMoveCallbackTree(WidgetPointerCallback function, void* context,
                                        uint32_t skipSelf);
  virtual void SetLeftDownCallbackTree(WidgetPointerCallback function, void* context,
                                       uint32_t skipSelf);
  virtual void SetLeftUpCallbackTree(WidgetPointerCallback function, void* context,
                                     uint32_t skipSelf);
  virtual void SetMiddleDownCallbackTree(WidgetPointerCallback function, void* context,
                                         uint32_t skipSelf);
  virtual void SetMiddleUpCallbackTree(WidgetPointerCallback function, void* context,
                                       uint32_t skipSelf);
  virtual void SetRightDownCallbackTree(WidgetPointerCallback function, void* context,
                                        uint32_t skipSelf);
  virtual void SetRightUpCallbackTree(WidgetPointerCallback function, void* context,
                                      uint32_t skipSelf);
  virtual void SetMessageCallbackTree(WidgetMessageCallback function, void* context,
                                      uint32_t skipSelf);
  virtual void SetWheelCallbackTree(WidgetWheelCallback function, void* context, uint32_t skipSelf);
  virtual void SetHoverCallbackTree(WidgetHoverCallback function, void* context, uint32_t skipSelf);

  // ---- Event mask ----
  virtual void SetEventMask(WidgetEventMask bits, uint32_t alsoAncestors);
  virtual void ClearEventMask(WidgetEventMask bits);
  virtual WidgetEventMask GetEventMask() const { return eventMask_; }

  // ---- Hit tests ----
  // True when the click threshold is above 0: a plain widget never takes a point itself.
  virtual bool HitTest(IPoint local);
  virtual bool HitTestHover(IPoint local);
  // The front-most visible, active widget that takes the local point; event masks play no part.
  virtual CWidget* FindWidgetAt(IPoint local);
  // The same search from a point in the parent's frame; `out` is set only when one is found.
  virtual void FindHitWidget(CWidget*& out, IPoint point);

  // ---- Attributes ----
  virtual void SetVisible(uint32_t visible, uint32_t redraw);
  virtual uint32_t IsVisible() const { return visible_; }
  virtual void SetActive(uint32_t active) { active_ = active; }
  virtual uint32_t IsActive() const { return active_; }
  // Held to 0..255.
  virtual void SetOpacity(uint32_t opacity, uint32_t redraw);
  virtual uint32_t GetOpacity() const { return opacity_; }
  virtual void SetPropagateOpacity(uint32_t flag, uint32_t redraw);
  virtual uint32_t GetPropagateOpacity() const { return propagateOpacity_; }
  virtual void SetSipr(uint32_t flag) { keepInside_ = flag; }
  virtual uint32_t GetSipr() const { return keepInside_; }
  virtual void SetClickThreshold(uint32_t threshold) { clickThreshold_ = threshold; }
  virtual uint32_t GetClickThreshold() const { return clickThreshold_; }
  virtual void SetOpaqueBlit(uint32_t flag) { opaque_ = flag; }
  virtual uint32_t GetOpaqueBlit() const { return opaque_; }
  virtual void SetMoveByBlit(uint32_t flag) { moveByBlit_ = flag; }
  virtual uint32_t GetMoveByBlit() const { return moveByBlit_; }
  virtual void SetTakesFocus(uint32_t flag) { takesFocus_ = flag; }
  virtual uint32_t GetTakesFocus() const { return takesFocus_; }
  void SetModalHeartbeat(uint32_t flag) { modalHeartbeat_ = flag; }
  uint32_t GetModalHeartbeat() const { return modalHeartbeat_; }
  virtual int32_t GetWidth() const { return WrapSub(content_.right, content_.left); }
  virtual int32_t GetHeight() const { return WrapSub(content_.bottom, content_.top); }
  IPoint GetPosition() const { return {content_.left, content_.top}; }
  const IRect& GetContentBounds() const { return content_; }
  const IRect& GetOuterBounds() const { return outer_; }

  // ---- User data and attachments, indexes 0 to 7 ----
  virtual uint32_t SetUserData(uint32_t index, uint64_t value);
  virtual uint64_t GetUserData(uint32_t index) const;
  // Stores the pointer without deleting the one there; 1, or 0 for a bad index.
  virtual uint32_t SetAttachment(uint32_t index, gCCmdTarget* object);
  virtual gCCmdTarget* GetAttachment(uint32_t index) const;
  // kStatusBadParameter for an index above 7, kStatusHandled for an empty slot, else deletes it and
  // answers kStatusOk.
  virtual gCStatus DeleteAttachment(uint32_t index);
  virtual void DeleteAllAttachments();

  // ---- Layout ----
  virtual WidgetLayout* GetLayout() { return &layout_; }
  virtual gCStatus UpdateLayout(uint32_t redraw);
  virtual gCStatus SetSize(int32_t width, int32_t height, uint32_t redraw);
  virtual gCStatus SetSizePoint(IPoint size, uint32_t redraw);
  virtual gCStatus SetWidth(int32_t width, uint32_t redraw);
  virtual gCStatus SetHeight(int32_t height, uint32_t redraw);
  virtual gCStatus SetPosition(int32_t x, int32_t y, uint32_t redraw);
  virtual gCStatus SetPositionPoint(IPoint position, uint32_t redraw);
  virtual gCStatus SetX(int32_t x, uint32_t redraw);
  virtual gCStatus SetY(int32_t y, uint32_t redraw);
  virtual gCStatus MoveBy(int32_t dx, int32_t dy, uint32_t redraw);
  virtual gCStatus MoveByPoint(IPoint delta, uint32_t redraw);
  // Hooks of UpdateLayout: image-based widgets rebuild their image at a new size.
  virtual gCStatus PrepareImage() { return 0; }
  virtual gCStatus OnLayoutChanged() { return 0; }

  // ---- Child list ----
  // Inserts at the front. kStatusBadParameter for a null child, one already in a list, or one that
  // would become its own ancestor; kStatusNoMemory when the list cannot grow; nothing is linked
  // then.
  virtual gCStatus AddChild(CWidget* child, uint32_t redraw);
  // At min(index, count), clamped to 0 or more.
  virtual gCStatus InsertChild(CWidget* child, int32_t index, uint32_t redraw);
  virtual CWidget* FindChildByName(const gCString& name);
  virtual CWidget* FindChildById(uint32_t id);
  virtual uint32_t IndexOfChild(const CWidget* child) const;
  virtual int32_t GetChildCount() const { return children_.Count(); }
  // Index clamped into the list; null when it is empty.
  virtual CWidget* GetChild(int32_t index) const;
  // Delete* unlink and delete; Remove* only unlink, the caller owning the child afterwards.
  virtual gCStatus DeleteChildAt(int32_t index, uint32_t update);
  virtual gCStatus DeleteChild(CWidget* child, uint32_t update);
  virtual gCStatus DeleteChildByName(const gCString& name, uint32_t update);
  virtual gCStatus DeleteChildById(uint32_t id, uint32_t update);
  virtual gCStatus DeleteAllChildren(uint32_t update);
  virtual gCStatus RemoveChildAt(int32_t index, uint32_t update);
  virtual gCStatus RemoveChild(CWidget* child, uint32_t update);
  virtual gCStatus MoveToParent(CWidget* parent, uint32_t redraw);
  virtual gCStatus DetachFromParent(uint32_t update);
  virtual void SetParent(CWidget* parent) { parent_ = parent; }
  CWidget* GetParent() const { return parent_; }
  void MoveChildToFront(int32_t index, uint32_t update);
  void MoveChildToBack(int32_t index, uint32_t update);
  void MoveChildBefore(CWidget* child, CWidget* reference, uint32_t update);
  void BringToFront(uint32_t update);
  void SendToBack(uint32_t update);
  virtual uint32_t CountWidgets() const;

  // ---- Ancestors: they start at the parent ----
  virtual uint32_t HasAncestor(const CWidget* widget) const;
  virtual uint32_t HasAncestorWithId(uint32_t id) const;
  virtual uint32_t HasAncestorNamed(const gCString& name) const;
  virtual CWidget* FindAncestorById(uint32_t id) const;
  virtual CWidget* FindAncestorByName(const gCString& name) const;
  // The top of the parent chain when it is a backdrop, else null.
  virtual CWidget* GetBackdrop();

  // ---- Focus ----
  virtual void TakeFocus(uint32_t notify);
  virtual void SetFocus(uint32_t notify);
  // Records the child on the focus chain and passes the request up; the backdrop ends it.
  virtual void SetFocusChild(CWidget* child, CWidget* requester, uint32_t notify);
  virtual CWidget* GetFocusChild() const { return focusChild_; }
  virtual uint32_t HasFocus();
  // Whether keys typed while the widget has its backdrop's focus go into its text (a text
  // field); the backdrop's window then keeps the keyboard.
  virtual uint32_t TakesTyping() { return 0; }

  // ---- Coordinates, in place ----
  virtual void LocalToParentRect(IRect& r) const;
  virtual void LocalToParent(IPoint& p) const;
  virtual void ParentToLocalRect(IRect& r) const;
  virtual void ParentToLocal(IPoint& p) const;
  virtual void WindowToLocalRect(IRect& r) const;
  virtual void WindowToLocal(IPoint& p) const;
  virtual void LocalToWindowRect(IRect& r) const;
  virtual void LocalToWindow(IPoint& p) const;
  virtual void RootToLocalRect(IRect& r) const;
  virtual void RootToLocal(IPoint& p) const;
  virtual void LocalToRootRect(IRect& r) const;
  virtual void LocalToRoot(IPoint& p) const;

  // ---- Invalidation and scrolling ----
  virtual void InvalidateRect(const IRect& local, uint32_t update);
  virtual void InvalidateParentRect(const IRect& inParent, uint32_t update);
  // Clipped to the content bounds.
  virtual void InvalidateLocalRect(const IRect& local, uint32_t update);
  virtual void Invalidate(uint32_t update);
  virtual void InvalidateContent(uint32_t update);
  virtual void InvalidateSelf(uint32_t update);
  virtual void InvalidateChildrenIn(const IRect& local, uint32_t update);
  virtual void Update();
  virtual gCStatus AddOpaqueRect(const IRect& local);
  virtual gCStatus RemoveOpaqueRect(const IRect& local);
  virtual void ClearRegions();
  const CRegion& OpaqueRegion() const { return opaqueRegion_; }
  const CRegion& SeeThroughRegion() const { return seeThroughRegion_; }
  // Regions and rectangles here are in the parent's frame.
  virtual gCStatus ScrollRect(const IRect& rect, IPoint newTopLeft);
  virtual gCStatus ScrollArea(const CRegion& region, IPoint delta);
  virtual gCStatus BlitRegion(const CRegion& region, IPoint delta);
  virtual gCStatus AddCoveringRects(CRegion& region, IPoint offset);
  // The backdrop copies the pixels of the root-frame rectangle by the offset at its next
  // update, before the repainted rectangles; a widget that is no backdrop has no screen.
  virtual gCStatus QueueScreenCopy(const IRect& rect, IPoint offset);

  // ---- Effect lists: four effects behind the content, four over it and four in front of the
  // children. The widget owns them. Indexes are 0 to 3. ----
  // Deletes the effect held at the index (unless it is the one set), stores the new one, lets
  // it rebuild and unites the extents into the outer bounds. kStatusBadParameter for an index above
  // 3 (the effect is deleted then) or an effect another slot already holds (left where it is); a
  // null effect empties the slot. A failed rebuild is returned with the effect stored.
  virtual gCStatus SetEffectBehind(CWidgetEffectBase* effect, uint32_t index, uint32_t redraw);
  virtual gCStatus SetEffect(CWidgetEffectBase* effect, uint32_t index, uint32_t redraw);
  virtual gCStatus SetEffectFront(CWidgetEffectBase* effect, uint32_t index, uint32_t redraw);
  // kStatusBadParameter for an index above 3.
  virtual gCStatus DeleteEffectBehind(uint32_t index);
  virtual gCStatus DeleteEffect(uint32_t index);
  virtual gCStatus DeleteEffectFront(uint32_t index);
  virtual void DeleteAllEffects();
  // Null for an index above 3.
  virtual CWidgetEffectBase* GetEffectBehind(uint32_t index) const;
  virtual CWidgetEffectBase* GetEffect(uint32_t index) const;
  virtual CWidgetEffectBase* GetEffectFront(uint32_t index) const;
  // Invalidates the old area, rebuilds the effect, unites the extents and invalidates again.
  virtual gCStatus OnEffectChanged(CWidgetEffectBase* effect, uint32_t redraw);
  virtual gCStatus RebuildEffects();
  virtual void UpdateEffectBounds();
  // Passes an area change through the effects' hooks of the subtree.
  virtual gCStatus NotifyAreaChanged(CWidget* widget, const IRect& rect);
  // The first effect of the kind here, else in the nearest ancestor that has one.
  virtual CWidgetEffectBase* FindEffectByType(WidgetEffectTypeTag tag);
  bool HasEffects() const;

  // ---- Drawing into a 32-bit image whose origin maps the frame in use onto its pixels ----
  // Clips are in the parent's frame for the tree operations and in the local frame for the
  // content and effect operations. Each operation puts the image's origin back before it
  // returns, also on failure, and returns the first failure.
  virtual gCStatus RenderFull(const IRect& clip, CImage* image, uint32_t parentOpacity,
                              BlendContext& blend);
  virtual gCStatus DrawContentOrCallback(const IRect& local, CImage* image, uint32_t opacity,
                                         BlendContext& blend);
  // The widget's own look; nothing here.
  virtual gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                               BlendContext& blend);
  virtual gCStatus DrawEffectsBehind(const IRect& local, CImage* image, uint32_t opacity,
                                     BlendContext& blend);
  virtual gCStatus DrawEffects(const IRect& local, CImage* image, uint32_t opacity,
                               BlendContext& blend);
  virtual gCStatus DrawEffectsFront(const IRect& local, CImage* image, uint32_t opacity,
                                    BlendContext& blend);
  virtual gCStatus DrawEffectListRegion(WidgetEffectList list, const IRect& local, CImage* image,
                                        uint32_t opacity, BlendContext& blend);
  // The children from `first` down to index 0, then the front effects; `opacity` is the
  // widget's effective opacity. A negative `first` draws only the front effects.
  virtual gCStatus DrawChildrenFrom(const IRect& local, CImage* image, uint32_t opacity,
                                    int32_t first, BlendContext& blend);
  // Partial drawing: draws only the front-most part that covers opaquely and what lies in front
  // of it. `out` receives that rectangle (local frame) and stays as the caller set it (empty)
  // when nothing covers.
  virtual gCStatus DrawToImage(const IRect& clip, CImage* image, uint32_t opacity, IRect& out,
                               BlendContext& blend);
  // Draws `widget` over the rectangle (in its parent's frame) with partial drawing, splitting
  // the rest of the rectangle around each covered part.
  virtual gCStatus DrawWidgetInto(const IRect& rect, CWidget* widget, CImage* image,
                                  BlendContext& blend);
  // The hook pass: walks the tree in drawing order and calls hooks that draw nothing here.
  virtual gCStatus Render(const IRect& clip, CImage* image, uint32_t parentOpacity,
                          BlendContext& blend);
  virtual gCStatus DrawOverlayHook(const IRect& local, CImage* image, uint32_t opacity,
                                   BlendContext& blend);
  virtual gCStatus DrawEffectListHook(WidgetEffectList list, const IRect& local, CImage* image,
                                      uint32_t opacity, BlendContext& blend);
  // Writes the widget's coverage into an 8-bit mask; nothing here.
  virtual gCStatus DrawShapeMask(CImage8* mask);

  // ---- Loading from the resource file ----
  // What reading a data block collects for the steps after it: the children its 'hier' lists
  // name, in file order. Classes with more to carry derive their own.
  class CWidgetDataHolder : public gCBaseObject {
   public:
    virtual ~CWidgetDataHolder() = default;
    gCArray<uint32_t> kinds;
    gCArray<gCString> names;
  };
  // Reads one data block from the stream's position and applies it, then builds the children
  // it lists. The block may not reach past `recordEnd`, the end of its resource record.
  virtual gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd);
  // Applies one chunk whose tag was read; tags of no widget fail with kStatusBadParameter.
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);
  // Creates the listed children through the widget factory, each at the front.
  virtual gCStatus BuildChildren(CWidgetDataHolder& holder, gCStream* stream);
  // Loads this widget from the record of its own type with that id or name. A null file, or
  // the application's, means the application's file with its index.
  virtual gCStatus LoadById(uint32_t id, gCStream* file, ResourceIndex* index);
  virtual gCStatus LoadByName(const gCString& name, gCStream* file, ResourceIndex* index);
  // A plain widget loaded so; null (nothing left behind) when it cannot be.
  static CWidget* Create(uint32_t id, gCStream* file, ResourceIndex* index);
  static CWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);

  // ---- References that outlive a widget ----
  // A backdrop drops every reference it holds to a widget being destroyed (focus holder,
  // widgets under the pointer). Backdrops register while they exist.
  virtual void ForgetWidget(CWidget* gone);

 protected:
  explicit CWidget(WidgetTypeTag typeTag);
  bool IsPlain() const { return GetTypeTag() == kWidgetTypeTag; }
  // Children, front first; subclasses walk them for drawing and routing.
  const gCArray<CWidget*>& Children() const { return children_; }
  // Deletes every child without invalidating (the destructor's step).
  virtual void DestroyChildren();
  // For widgets that resize and move themselves in one step and invalidate the result their
  // own way: the flag changes without invalidating anything.
  void SetVisibleFlag(uint32_t visible) { visible_ = visible != 0 ? 1 : 0; }
  // Takes the effect lists out (nulls left behind) or puts them back, without rebuilding.
  void SwapEffectLists(CWidgetEffectBase* (&lists)[kWidgetEffectLists][kWidgetEffectsPerList]);

 private:
  friend class WidgetDelivery;
  enum class Pointer : uint32_t;

  gCStatus LinkChild(CWidget* child, int32_t index, uint32_t redraw);
  gCStatus UnlinkChildAt(int32_t index, uint32_t update, bool destroy);
  void InvalidateChildArea(CWidget* child);
  void InvalidateShown();
  void SetCallback(WidgetCallbackKind kind, WidgetCallbackFunction function, void* context,
                   WidgetEventMask bits);
  template <typename Function>
  void SetCallbackTree(WidgetCallbackKind kind, WidgetEventMask bit, Function function,
                       void* context, uint32_t skipSelf);
  gCStatus DeliverPointer(Pointer kind, CWidget*& handledBy, IPoint point, IPoint wheel);
  gCStatus OfferPointer(CWidget* child, Pointer kind, CWidget*& handledBy, IPoint point,
                        IPoint wheel);
  gCStatus CallPointer(Pointer kind, CWidget*& handledBy, IPoint point, IPoint wheel);
  gCStatus DeliverKey(bool down, CWidget*& handledBy, uint32_t key);
  bool IsModalTop() const;
  // The index the walk goes on at after offering `child` at `index`, whose list may have
  // changed under a callback.
  int32_t NextIndexAfter(const CWidget* child, int32_t index) const;
  gCStatus SetEffectIn(WidgetEffectList list, CWidgetEffectBase* effect, uint32_t index,
                       uint32_t redraw);
  gCStatus DeleteEffectIn(WidgetEffectList list, uint32_t index);
  CWidgetEffectBase* EffectIn(WidgetEffectList list, uint32_t index) const;
  // RenderFull, or with `hooks` the hook pass, which walks the same way.
  gCStatus Walk(const IRect& clip, CImage* image, uint32_t parentOpacity, BlendContext& blend,
                bool hooks);
  // The step of DrawToImage for a widget that covers part of `local` itself.
  gCStatus DrawCovering(const IRect& local, CImage* image, uint32_t opacity, IRect& out,
                        BlendContext& blend);

  uint64_t userData_[8] = {};
  gCCmdTarget* attachments_[8] = {};
  WidgetEventCallback callbacks_[kWidgetCallbackKinds];
  WidgetEventMask eventMask_ = widget_event::kDefault;
  IRect content_;
  IRect outer_;
  gCArray<CWidget*> children_;
  CWidget* parent_ = nullptr;
  uint32_t keepInside_ = 0;
  uint32_t takesFocus_ = 1;
  uint32_t visible_ = 0;
  uint32_t active_ = 1;
  CWidget* focusChild_ = nullptr;
  uint32_t modalHeartbeat_ = 0;
  uint32_t opacity_ = 255;
  uint32_t clickThreshold_ = 0;
  uint32_t propagateOpacity_ = 1;
  uint32_t opaque_ = 0;
  uint32_t moveByBlit_ = 0;
  WidgetLayout layout_;
  CRegion opaqueRegion_;
  CRegion seeThroughRegion_;
  CWidgetEffectBase* effects_[kWidgetEffectLists][kWidgetEffectsPerList] = {};
  // Links a widget whose deletion waits for the outermost delivery to return.
  CWidget* nextPending_ = nullptr;
  uint32_t pendingDelete_ = 0;
  // Links the registered backdrops.
  CWidget* nextRoot_ = nullptr;
  uint32_t rootRegistered_ = 0;

  friend void RegisterWidgetRoot(CWidget* root);
  friend void UnregisterWidgetRoot(CWidget* root);
};

// The widget whose any-mouse callback took the last left press (until its release), and the
// widget that claimed the last hover delivery.
extern CWidget* gPressedWidget;
extern CWidget* gHoverWidget;

// The modal widget stack: the shell's pop-up stack, whose last entry is the modal widget.
// Entries are not owned.
gCArray<gCCmdTarget*>& ModalWidgets();
// The last entry when it is a widget, else null.
CWidget* TopModalWidget();

// Backdrops register while they exist, so a widget being destroyed can be dropped from each of
// them (ForgetWidget). Registration cannot fail: the list is linked through the backdrops.
void RegisterWidgetRoot(CWidget* root);
void UnregisterWidgetRoot(CWidget* root);

// Deliveries run inside a scope; a widget deleted while one runs (a pane closing from its own
// button) is unlinked and hidden at once and freed when the outermost scope ends, so no
// delivery walks freed widgets. The backdrop opens one around the callbacks it calls itself.
class WidgetDelivery {
 public:
  WidgetDelivery();
  ~WidgetDelivery();
  WidgetDelivery(const WidgetDelivery&) = delete;
  WidgetDelivery& operator=(const WidgetDelivery&) = delete;
  static bool Running();
  // Deletes the widget now, or when the outermost delivery ends.
  static void Delete(CWidget* widget);
};
