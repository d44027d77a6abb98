/*
 * Manages a widget's place in its tree: child lists, ancestor lookups, attributes, the focus chain
 * and coordinate conversion, plus the destruction that keeps all of these consistent. Children
 * enter through LinkChild and leave through UnlinkChildAt, which set the parent link together with
 * the list and invalidate what was covered or uncovered. Freeing goes through WidgetDelivery,
 * which holds deletions back while a delivery is running. The destructor then clears the
 * process-wide pointers, the modal stack and the registered roots before it takes down the
 * children, effects and attachments. Most tree questions recurse through virtual calls on the
 * parent or the children, so a subclass can answer for its part.
 */
#include "framework/widgets/CWidget.h"

#include "framework/shell/CBackdropSurface.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidgetWatch.h"

// Neither pointer owns its widget; the widget's destructor resets whichever one still names it.
CWidget* gPressedWidget = nullptr;
CWidget* gHoverWidget = nullptr;

namespace {

// Head of a list threaded through nextRoot_, so registering a root allocates nothing.
CWidget* gRoots = nullptr;
// Number of open WidgetDelivery scopes; deletion is immediate only at zero.
uint32_t gDeliveryDepth = 0;
// Head of the widgets waiting to be freed, linked through nextPending_, last queued first.
CWidget* gPendingHead = nullptr;

// Two empty names match whatever operator== says of them, so a search for an empty name finds the
// first unnamed widget.
bool SameName(const gCString& a, const gCString& b) {
  return (a.IsEmpty() && b.IsEmpty()) || a == b;
}

}  // namespace

// ---- Process-wide lists ----

gCArray<gCCmdTarget*>& ModalWidgets() { return PopupStack(); }

// The stack holds gCCmdTarget entries, so the cast yields null when the top one is some other kind
// of target.
CWidget* TopModalWidget() { return dynamic_cast<CWidget*>(TopPopup()); }

void RegisterWidgetRoot(CWidget* root) {
  // The flag guards against a second registration, which would link a root already at the head to
  // itself and make every walk of the list endless.
  if (root == nullptr || root->rootRegistered_ != 0) return;
  root->nextRoot_ = gRoots;
  root->rootRegistered_ = 1;
  gRoots = root;
}

void UnregisterWidgetRoot(CWidget* root) {
  if (root == nullptr || root->rootRegistered_ == 0) return;
  // Walks the links rather than the nodes, so removing the head needs no special case: the first
  // link is gRoots itself.
  for (CWidget** link = &gRoots; *link != nullptr; link = &(*link)->nextRoot_) {
    if (*link == root) {
      *link = root->nextRoot_;
      break;
    }
  }
  root->nextRoot_ = nullptr;
  root->rootRegistered_ = 0;
}

WidgetDelivery::WidgetDelivery() { ++gDeliveryDepth; }

WidgetDelivery::~WidgetDelivery() {
  // Only the outermost scope frees. The depth is already zero when the loop starts, so a Delete
  // call made by a destructor takes the direct path.
  if (--gDeliveryDepth != 0) return;
  // Freeing may run destructors that delete more; they are immediate now.
  while (gPendingHead != nullptr) {
    CWidget* widget = gPendingHead;
    // The widget leaves the queue before it is deleted, because its destructor may run code that
    // opens and closes another scope and drains the same queue.
    gPendingHead = widget->nextPending_;
    widget->nextPending_ = nullptr;
    delete widget;
  }
}

bool WidgetDelivery::Running() { return gDeliveryDepth != 0; }

void WidgetDelivery::Delete(CWidget* widget) {
  // A second request for a queued widget is dropped; linking it again would corrupt the queue and
  // free the widget twice.
  if (widget == nullptr || widget->pendingDelete_ != 0) return;
  if (gDeliveryDepth == 0) {
    delete widget;
    return;
  }
  widget->visible_ = 0;
  widget->pendingDelete_ = 1;
  widget->nextPending_ = gPendingHead;
  gPendingHead = widget;
}

// ---- Construction and destruction ----

CWidget::CWidget() : CWidget(kWidgetTypeTag) {}

CWidget::CWidget(WidgetTypeTag typeTag) : gCResourceObject(typeTag) {}

CWidget::~CWidget() {
  // Nothing may keep pointing here: the next event would be routed to freed memory.
  CWidgetWatch::WidgetGone(this);
  ForgetCapturedWidget(this);
  if (gPressedWidget == this) gPressedWidget = nullptr;
  if (gHoverWidget == this) gHoverWidget = nullptr;
  gCArray<gCCmdTarget*>& modal = ModalWidgets();
  // Converted once to the stack's element type, so that the comparison is between pointers of the
  // same type.
  gCCmdTarget* self = this;
  // Runs backwards so that a removal does not shift entries still to be checked, and goes on after
  // a match because a widget may be stacked more than once.
  for (int32_t i = modal.Count() - 1; i >= 0; --i) {
    if (modal[i] == self) modal.RemoveAt(i);
  }
  // Done before the walk over the roots, so a dying root is not asked to forget itself.
  UnregisterWidgetRoot(this);
  for (CWidget* root = gRoots; root != nullptr; root = root->nextRoot_) root->ForgetWidget(this);
  (void)NotifyAreaChanged(this, content_);  // the effects' hooks report nothing
  if (parent_ != nullptr) {
    const uint32_t index = parent_->IndexOfChild(this);
    // SetParent can set a parent whose list does not hold this widget; then there is nothing to
    // unlink or repaint.
    if (index != 0xFFFFFFFFu) {
      CWidget* parent = parent_;
      parent->children_.RemoveAt(static_cast<int32_t>(index));
      if (parent->focusChild_ == this) parent->focusChild_ = nullptr;
      if (visible_ != 0) parent->InvalidateRect(outer_, 0);
    }
    parent_ = nullptr;
  }
  // Virtual calls made from a destructor stop at this class, so subclass overrides of these three
  // steps do not run here.
  DestroyChildren();
  DeleteAllEffects();
  DeleteAllAttachments();
}

void CWidget::DestroyChildren() {
  for (CWidget* child : children_) {
    // Cleared first, so that the child's destructor does not look for itself in the list being
    // iterated and remove an entry from it.
    child->parent_ = nullptr;
    WidgetDelivery::Delete(child);
  }
  (void)children_.RemoveAll();  // emptying never fails
  focusChild_ = nullptr;
}

// ---- Command target ----

uint32_t CWidget::OnBroadcast(uint32_t, uint64_t, uint64_t) { return 0; }
gCStatus CWidget::ExecuteCommand(uint32_t) { return 0; }
float CWidget::GetConstantFactor() const { return 0.7f; }

// ---- Child list ----

gCStatus CWidget::AddChild(CWidget* child, uint32_t redraw) { return LinkChild(child, 0, redraw); }

gCStatus CWidget::InsertChild(CWidget* child, int32_t index, uint32_t redraw) {
  const int32_t count = children_.Count();
  // With three children, index 9 becomes 3 and appends at the back, while -2 becomes 0 and inserts
  // at the front.
  return LinkChild(child, index < 0 ? 0 : (index > count ? count : index), redraw);
}

gCStatus CWidget::LinkChild(CWidget* child, int32_t index, uint32_t redraw) {
  // A child already in a list would be deleted twice; an ancestor would close a cycle.
  if (child == nullptr || child == this || child->parent_ != nullptr ||
      child->pendingDelete_ != 0 || HasAncestor(child) != 0) {
    return kStatusBadParameter;
  }
  // The list grows before the child is touched, so running out of memory leaves the child without
  // a parent and free to be added elsewhere.
  if (children_.InsertAt(index, child) != 0) return kStatusNoMemory;
  child->SetParent(this);
  // Layout comes before invalidation, so the area marked is the one the child ends up with. From
  // here on the child stays linked, also when a layout failure is returned.
  const gCStatus status = child->UpdateLayout(0);
  if (status != 0) return status;
  if (child->visible_ != 0) InvalidateChildArea(child);
  if (redraw != 0) Update();
  return 0;
}

void CWidget::InvalidateChildArea(CWidget* child) {
  if (child->IsPlain()) {
    child->InvalidateSelf(0);
  } else {
    // The child's outer bounds are in its parent's frame, which is this widget's local frame, so
    // they need no conversion.
    InvalidateRect(child->outer_, 0);
  }
}

CWidget* CWidget::FindChildByName(const gCString& name) {
  // The search is depth first and starts with the widget itself, so it can return `this`; among
  // children, the front-most branch with a match wins.
  if (SameName(Name(), name)) return this;
  for (CWidget* child : children_) {
    if (CWidget* found = child->FindChildByName(name)) return found;
  }
  return nullptr;
}

CWidget* CWidget::FindChildById(uint32_t id) {
  if (GetId() == id) return this;
  for (CWidget* child : children_) {
    if (CWidget* found = child->FindChildById(id)) return found;
  }
  return nullptr;
}

uint32_t CWidget::IndexOfChild(const CWidget* child) const {
  for (int32_t i = 0; i < children_.Count(); ++i) {
    if (children_[i] == child) return static_cast<uint32_t>(i);
  }
  // All bits set means absent. Cast to int32_t it becomes -1, which the functions taking an index
  // reject.
  return 0xFFFFFFFFu;
}

CWidget* CWidget::GetChild(int32_t index) const {
  return children_.Count() > 0 ? children_[index] : nullptr;
}

gCStatus CWidget::UnlinkChildAt(int32_t index, uint32_t update, bool destroy) {
  if (index < 0 || index >= children_.Count()) return 0;
  CWidget* child = children_[index];
  // Bounds and visibility are copied now because Delete may free the child at once, or clear its
  // visible flag when it queues it.
  const IRect outer = child->outer_;
  const uint32_t wasVisible = child->visible_;
  children_.RemoveAt(index);
  child->parent_ = nullptr;
  if (focusChild_ == child) focusChild_ = nullptr;
  if (destroy) WidgetDelivery::Delete(child);
  if (wasVisible != 0) {
    // The old area is invalidated after the unlinking; a child that was hidden left nothing to
    // repaint, so only the requested update remains.
    InvalidateRect(outer, update);
  } else if (update != 0) {
    Update();
  }
  return 0;
}

gCStatus CWidget::DeleteChildAt(int32_t index, uint32_t update) {
  return UnlinkChildAt(index, update, true);
}

gCStatus CWidget::RemoveChildAt(int32_t index, uint32_t update) {
  return UnlinkChildAt(index, update, false);
}

gCStatus CWidget::DeleteChild(CWidget* child, uint32_t update) {
  const uint32_t index = IndexOfChild(child);
  if (index != 0xFFFFFFFFu) return UnlinkChildAt(static_cast<int32_t>(index), update, true);
  // A widget that is not a direct child is left alone and not deleted; the requested update still
  // runs and the call succeeds.
  if (update != 0) Update();
  return 0;
}

gCStatus CWidget::RemoveChild(CWidget* child, uint32_t update) {
  const uint32_t index = IndexOfChild(child);
  if (index != 0xFFFFFFFFu) return UnlinkChildAt(static_cast<int32_t>(index), update, false);
  if (update != 0) Update();
  return 0;
}

gCStatus CWidget::DeleteChildByName(const gCString& name, uint32_t update) {
  for (int32_t i = 0; i < children_.Count(); ++i) {
    // Looks at direct children only and stops at the first match, counting from the front.
    if (children_[i]->Name() == name) return UnlinkChildAt(i, update, true);
  }
  if (update != 0) Update();
  return 0;
}

gCStatus CWidget::DeleteChildById(uint32_t id, uint32_t update) {
  for (int32_t i = 0; i < children_.Count(); ++i) {
    if (children_[i]->GetId() == id) return UnlinkChildAt(i, update, true);
  }
  if (update != 0) Update();
  return 0;
}

gCStatus CWidget::DeleteAllChildren(uint32_t update) {
  // Goes from the back so the remaining indexes stay valid, and passes 0 so that one update at the
  // end serves all the removals.
  for (int32_t i = children_.Count() - 1; i >= 0; --i) {
    const gCStatus status = DeleteChildAt(i, 0);
    if (status != 0) return status;
  }
  if (update != 0) Update();
  return 0;
}

gCStatus CWidget::MoveToParent(CWidget* parent, uint32_t redraw) {
  // Checked before the widget leaves its present parent, so a move refused here changes nothing.
  // The ancestor test stops a widget from being placed inside its own subtree.
  if (parent == nullptr || parent == this || parent->HasAncestor(this) != 0) {
    return kStatusBadParameter;
  }
  if (parent_ != nullptr) {
    const gCStatus status = parent_->RemoveChild(this, 0);
    if (status != 0) return status;
    parent_ = nullptr;
  }
  return parent->AddChild(this, redraw);
}

gCStatus CWidget::DetachFromParent(uint32_t update) {
  if (parent_ == nullptr) return 0;
  const gCStatus status = parent_->RemoveChild(this, update);
  if (status != 0) return status;
  parent_ = nullptr;
  return 0;
}

void CWidget::MoveChildToFront(int32_t index, uint32_t update) {
  if (index < 0 || index >= children_.Count()) return;
  CWidget* child = children_[index];
  // Index 0 is the front: for A, B, C, moving index 2 gives C, A, B.
  children_.RemoveAt(index);
  (void)children_.InsertAt(0, child);  // the slot it left is still allocated
  if (child->visible_ != 0) InvalidateChildArea(child);
  if (update != 0) Update();
}

void CWidget::MoveChildToBack(int32_t index, uint32_t update) {
  if (index < 0 || index >= children_.Count()) return;
  CWidget* child = children_[index];
  children_.RemoveAt(index);
  (void)children_.Add(child);  // the slot it left is still allocated
  if (child->visible_ != 0) InvalidateChildArea(child);
  if (update != 0) Update();
}

void CWidget::MoveChildBefore(CWidget* child, CWidget* reference, uint32_t update) {
  const uint32_t at = IndexOfChild(child);
  // A child equal to the reference must stop here, since removing it would also remove the
  // position to insert at.
  if (child == reference || at == 0xFFFFFFFFu || IndexOfChild(reference) == 0xFFFFFFFFu) return;
  children_.RemoveAt(static_cast<int32_t>(at));
  // Looked up again because the removal may have shifted it. Moving A before D in A, B, C, D
  // leaves B, C, D with D at 2, giving B, C, A, D; the old index 3 would put A behind D.
  const uint32_t to = IndexOfChild(reference);
  // The slot the child left is still allocated, so neither can fail.
  if (to == 0xFFFFFFFFu) {
    (void)children_.Add(child);
  } else {
    (void)children_.InsertAt(static_cast<int32_t>(to), child);
  }
  if (child->visible_ != 0) InvalidateChildArea(child);
  if (update != 0) Update();
}

void CWidget::BringToFront(uint32_t update) {
  if (parent_ == nullptr) return;
  // If the parent does not list this widget, the index turns into -1 and the call does nothing.
  parent_->MoveChildToFront(static_cast<int32_t>(parent_->IndexOfChild(this)), update);
}

void CWidget::SendToBack(uint32_t update) {
  if (parent_ == nullptr) return;
  parent_->MoveChildToBack(static_cast<int32_t>(parent_->IndexOfChild(this)), update);
}

uint32_t CWidget::CountWidgets() const {
  // Starts at one for the widget itself, so a widget with two childless children counts 3.
  uint32_t n = 1;
  for (const CWidget* child : children_) n += child->CountWidgets();
  return n;
}

// ---- Ancestors ----

// Each step asks the parent, so that a parent standing in for another (an embedded container)
// can answer for the one it stands in for.
uint32_t CWidget::HasAncestor(const CWidget* widget) const {
  if (parent_ == nullptr) return 0;
  return parent_ == widget ? 1 : parent_->HasAncestor(widget);
}

uint32_t CWidget::HasAncestorWithId(uint32_t id) const { return FindAncestorById(id) ? 1 : 0; }

uint32_t CWidget::HasAncestorNamed(const gCString& name) const {
  return FindAncestorByName(name) ? 1 : 0;
}

CWidget* CWidget::FindAncestorById(uint32_t id) const {
  if (parent_ == nullptr) return nullptr;
  return parent_->GetId() == id ? parent_ : parent_->FindAncestorById(id);
}

CWidget* CWidget::FindAncestorByName(const gCString& name) const {
  if (parent_ == nullptr) return nullptr;
  return SameName(parent_->Name(), name) ? parent_ : parent_->FindAncestorByName(name);
}

CWidget* CWidget::GetBackdrop() {
  // Only the top of the chain is tested, so a widget in a detached tree gets null unless that
  // tree's top is a backdrop.
  if (parent_ != nullptr) return parent_->GetBackdrop();
  return GetTypeTag() == kBackdropTypeTag ? this : nullptr;
}

// ---- Attributes ----

void CWidget::InvalidateShown() {
  (void)NotifyAreaChanged(this, content_);  // the effects' hooks report nothing
  if (IsPlain()) {
    InvalidateSelf(0);
  } else {
    // Moves the outer bounds from the parent's frame into the local one. With content starting at
    // x 100 and outer bounds at 96, the local left edge is -4, which keeps effects outside the
    // content included.
    InvalidateRect(RectOffsetBack(outer_, GetPosition()), 0);
  }
}

void CWidget::SetVisible(uint32_t visible, uint32_t redraw) {
  // Reduced to 0 or 1 so that any nonzero argument compares equal to a widget already visible.
  const uint32_t flag = visible != 0 ? 1 : 0;
  if (flag != visible_) {
    if (visible_ != 0) {
      // Hiding invalidates before the flag drops and showing after it is set, so the invalidation
      // runs with the widget marked visible both times.
      InvalidateShown();
      visible_ = flag;
    } else {
      visible_ = flag;
      InvalidateShown();
    }
  }
  if (redraw != 0) Update();
}

void CWidget::SetOpacity(uint32_t opacity, uint32_t redraw) {
  // Drawing multiplies opacities of 8 bits; a larger one would overflow the alpha products.
  if (opacity > 255) opacity = 255;
  if (opacity != opacity_) {
    opacity_ = opacity;
    // A hidden widget only stores the value; SetVisible invalidates its area when it is shown.
    if (visible_ != 0) InvalidateShown();
  }
  if (redraw != 0) Update();
}

void CWidget::SetPropagateOpacity(uint32_t flag, uint32_t redraw) {
  propagateOpacity_ = flag;
  InvalidateContent(redraw);
}

uint32_t CWidget::SetUserData(uint32_t index, uint64_t value) {
  if (index > 7) return 0;
  userData_[index] = value;
  return 1;
}

// A bad index reads as 0, the same as a slot that holds 0.
uint64_t CWidget::GetUserData(uint32_t index) const { return index > 7 ? 0 : userData_[index]; }

uint32_t CWidget::SetAttachment(uint32_t index, gCCmdTarget* object) {
  if (index > 7) return 0;
  // The object replaced here is not deleted and stays the caller's concern, but whatever the slots
  // hold when the widget is destroyed is deleted with it.
  attachments_[index] = object;
  return 1;
}

gCCmdTarget* CWidget::GetAttachment(uint32_t index) const {
  return index > 7 ? nullptr : attachments_[index];
}

gCStatus CWidget::DeleteAttachment(uint32_t index) {
  if (index > 7) return kStatusBadParameter;
  if (attachments_[index] == nullptr) return kStatusHandled;
  gCCmdTarget* object = attachments_[index];
  // Emptied before the delete, so that a destructor reaching back to this slot finds it empty and
  // cannot delete the object again.
  attachments_[index] = nullptr;
  delete object;
  return 0;
}

void CWidget::DeleteAllAttachments() {
  for (uint32_t i = 0; i < 8; ++i) (void)DeleteAttachment(i);  // empty slots answer kStatusHandled
}

// Called from the base destructor, when the subclass parts of the argument are already gone; an
// override should compare the pointer and not rely on the widget's own type.
void CWidget::ForgetWidget(CWidget*) {}

// ---- Focus ----

void CWidget::TakeFocus(uint32_t notify) {
  // The widget becomes its own focus child. That self-link marks the end of the chain, and
  // HasFocus stops at it.
  if (visible_ != 0 && active_ != 0) SetFocusChild(this, this, notify);
}

void CWidget::SetFocus(uint32_t notify) { TakeFocus(notify); }

void CWidget::SetFocusChild(CWidget* child, CWidget* requester, uint32_t notify) {
  // A hidden or inactive ancestor ends the climb here: the links below it have changed, while
  // those from it upwards still point where they did.
  if (visible_ == 0 || active_ == 0) return;
  focusChild_ = child;
  // Each level records the child the request came through, while the requester stays the widget
  // that first asked.
  if (parent_ != nullptr) parent_->SetFocusChild(this, requester, notify);
}

uint32_t CWidget::HasFocus() {
  CWidget* backdrop = GetBackdrop();
  if (backdrop == nullptr) return 0;
  // Bounded by the tree's depth: every step goes further down, and a chain that does not
  // reach the widget ends at a null or self-pointing link. A step may pass through a parent
  // that stands in for another (an embedded container), which the ancestor question knows.
  for (CWidget* w = backdrop;;) {
    CWidget* next = w->focusChild_;
    // Also true for widgets partway down: with backdrop to pane to button, both the pane and the
    // button report focus.
    if (next == this) return 1;
    // The ancestor test rejects a link to a widget that is no longer below this one, which could
    // otherwise lead the walk in a circle.
    if (next == nullptr || next == w || next->HasAncestor(w) == 0) return 0;
    w = next;
  }
}

// ---- Coordinates ----

void CWidget::LocalToParentRect(IRect& r) const { r = RectOffset(r, GetPosition()); }
void CWidget::LocalToParent(IPoint& p) const { p = PointAdd(p, GetPosition()); }
void CWidget::ParentToLocalRect(IRect& r) const { r = RectOffsetBack(r, GetPosition()); }
void CWidget::ParentToLocal(IPoint& p) const { p = PointSubtract(p, GetPosition()); }

void CWidget::WindowToLocalRect(IRect& r) const {
  if (parent_ == nullptr) return;
  // The ancestors convert first, from the top down. With a parent at x 100 and this widget at 10
  // inside it, window x 115 becomes 15 and then 5. The top widget leaves the value as it is, so
  // its local frame counts as the window's.
  parent_->WindowToLocalRect(r);
  ParentToLocalRect(r);
}

void CWidget::WindowToLocal(IPoint& p) const {
  if (parent_ == nullptr) return;
  parent_->WindowToLocal(p);
  ParentToLocal(p);
}

void CWidget::LocalToWindowRect(IRect& r) const {
  if (parent_ == nullptr) return;
  // Into the parent's frame first: a parent may turn or scale what it holds.
  LocalToParentRect(r);
  parent_->LocalToWindowRect(r);
}

void CWidget::LocalToWindow(IPoint& p) const {
  if (parent_ == nullptr) return;
  // Reverses WindowToLocal from the inside out: local x 5 becomes 15 in the parent and 115 in the
  // window for the same positions.
  LocalToParent(p);
  parent_->LocalToWindow(p);
}

void CWidget::RootToLocalRect(IRect& r) const {
  if (parent_ == nullptr) return;
  // The same walk as the window conversion, but through its own virtual chain, so a subclass that
  // overrides one set has to consider the other as well.
  parent_->RootToLocalRect(r);
  ParentToLocalRect(r);
}

void CWidget::RootToLocal(IPoint& p) const {
  if (parent_ == nullptr) return;
  parent_->RootToLocal(p);
  ParentToLocal(p);
}

void CWidget::LocalToRootRect(IRect& r) const {
  if (parent_ == nullptr) return;
  LocalToParentRect(r);
  parent_->LocalToRootRect(r);
}

void CWidget::LocalToRoot(IPoint& p) const {
  if (parent_ == nullptr) return;
  // The order matters as soon as an ancestor overrides its step with more than an offset: the
  // point must be in that ancestor's frame before it is passed on.
  LocalToParent(p);
  parent_->LocalToRoot(p);
}
