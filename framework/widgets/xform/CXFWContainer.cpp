/*
 * The inner widget that holds a CXFormWidget's children and stands between them and the owner. Its
 * parent frame is the owner's local frame, so each conversion does one step through the owner's
 * transform and leaves the rest to the owner. Invalidated areas are collected in the owner's
 * regions, to be drawn when the owner renders. Ancestor searches start at the owner. The methods
 * that go through owner_ test it first, because the link is cut when the owner is destroyed.
 */
#include "framework/widgets/detail/XFormMaths.h"
#include "framework/widgets/xform/CXFormWidget.h"

using namespace xform_detail;

// The owner passes itself from its initialiser list, before its constructor body has run, so the
// pointer is stored here and not used.
CXFormWidget::CXFWContainer::CXFWContainer(CXFormWidget* owner) : owner_(owner) {
  uint32_t colour = 0x00FFFFFFu;
  (void)SetColour(colour, 0);  // a plain store
  CImWidget::SetEventMask(0xFFFFFFFFu, 0);
  SetTakesFocus(0);
  SetVisible(1, 0);
}

// The base call stays with this widget; ancestors are reached through the owner, which takes the
// mask and passes it on upwards.
void CXFormWidget::CXFWContainer::SetEventMask(WidgetEventMask bits, uint32_t alsoAncestors) {
  CImWidget::SetEventMask(bits, 0);
  if (alsoAncestors != 0 && owner_ != nullptr) owner_->SetEventMask(bits, 1);
}

CWidget* CXFormWidget::CXFWContainer::GetBackdrop() {
  return owner_ != nullptr ? owner_->GetBackdrop() : nullptr;
}

// ---- Conversions: the parent's frame is the owner's local frame, through the transform ----

void CXFormWidget::CXFWContainer::LocalToParentRect(IRect& r) const {
  if (owner_ == nullptr) return;
  const FRect b =
      owner_->TransformRectBounds({static_cast<float>(r.left), static_cast<float>(r.top),
                                   static_cast<float>(r.right), static_cast<float>(r.bottom)});
  // A turned rectangle becomes its upright bounding box: a 10 x 10 square turned by an eighth is
  // about 14 wide at scale 1. Converting back therefore does not return the original.
  r = {RoundAway(b.left), RoundAway(b.top), RoundAway(b.right), RoundAway(b.bottom)};
}

// Rounding to whole pixels means that below scale 1 neighbouring points can share one result, and
// ParentToLocal cannot tell them apart again.
void CXFormWidget::CXFWContainer::LocalToParent(IPoint& p) const {
  if (owner_ != nullptr) p = RoundPoint(owner_->ContainerToLocal(ToFloat(p)));
}

void CXFormWidget::CXFWContainer::ParentToLocal(IPoint& p) const {
  if (owner_ != nullptr) p = RoundPoint(owner_->LocalToContainer(ToFloat(p)));
}

// From outside inwards, the owner converts first: its local frame is the one that
// ParentToLocalRect expects. Swapping the two calls would apply the inverse transform to window
// coordinates.
void CXFormWidget::CXFWContainer::WindowToLocalRect(IRect& r) const {
  if (owner_ == nullptr) return;
  owner_->WindowToLocalRect(r);
  ParentToLocalRect(r);
}

void CXFormWidget::CXFWContainer::WindowToLocal(IPoint& p) const {
  if (owner_ == nullptr) return;
  owner_->WindowToLocal(p);
  ParentToLocal(p);
}

// The way out runs in the opposite order: first the transform into the owner's frame, then the
// owner's own conversion.
void CXFormWidget::CXFWContainer::LocalToWindowRect(IRect& r) const {
  if (owner_ == nullptr) return;
  LocalToParentRect(r);
  owner_->LocalToWindowRect(r);
}

void CXFormWidget::CXFWContainer::LocalToWindow(IPoint& p) const {
  if (owner_ == nullptr) return;
  LocalToParent(p);
  owner_->LocalToWindow(p);
}

void CXFormWidget::CXFWContainer::RootToLocalRect(IRect& r) const {
  if (owner_ == nullptr) return;
  owner_->RootToLocalRect(r);
  ParentToLocalRect(r);
}

void CXFormWidget::CXFWContainer::RootToLocal(IPoint& p) const {
  if (owner_ == nullptr) return;
  owner_->RootToLocal(p);
  ParentToLocal(p);
}

void CXFormWidget::CXFWContainer::LocalToRootRect(IRect& r) const {
  if (owner_ == nullptr) return;
  LocalToParentRect(r);
  owner_->LocalToRootRect(r);
}

void CXFormWidget::CXFWContainer::LocalToRoot(IPoint& p) const {
  if (owner_ == nullptr) return;
  LocalToParent(p);
  owner_->LocalToRoot(p);
}

// ---- Invalidation: collected in the owner's pending region ----

void CXFormWidget::CXFWContainer::AddPending(const IRect& clipped, uint32_t update) {
  // The callers have already clipped the rectangle in container coordinates. An empty one adds
  // nothing, but a requested update still runs.
  if (owner_ == nullptr) return;
  // While the region is being drawn, what changes waits for the next redraw.
  CRegion& region = owner_->rendering_ != 0 ? owner_->deferred_ : owner_->pending_;
  // Without room for the piece the whole container is redrawn: nothing changed is left out.
  if (!RectIsEmpty(clipped) && region.AddRect(clipped) != 0) owner_->pendingAll_ = 1;
  if (update != 0) owner_->Update();
}

void CXFormWidget::CXFWContainer::InvalidateRect(const IRect& local, uint32_t update) {
  AddPending(RectIntersection(local, GetOuterBounds()), update);
}

void CXFormWidget::CXFWContainer::InvalidateParentRect(const IRect& inParent, uint32_t update) {
  AddPending(RectIntersection(inParent, GetContentBounds()), update);
}

void CXFormWidget::CXFWContainer::InvalidateLocalRect(const IRect& local, uint32_t update) {
  AddPending(RectIntersection(local, GetContentBounds()), update);
}

void CXFormWidget::CXFWContainer::Update() {
  if (owner_ != nullptr) owner_->Update();
}

// The container itself is never hit.
bool CXFormWidget::CXFWContainer::HitTest(IPoint) { return false; }

gCStatus CXFormWidget::CXFWContainer::DrawContent(const IRect&, CImage*, uint32_t, BlendContext&) {
  return kStatusOk;
}

// ---- Ancestors: the owner and its own ----

uint32_t CXFormWidget::CXFWContainer::HasAncestor(const CWidget* widget) const {
  // The search begins with the owner itself, then follows the owner's own ancestors.
  if (owner_ == nullptr) return 0;
  return owner_ == widget ? 1 : owner_->HasAncestor(widget);
}

uint32_t CXFormWidget::CXFWContainer::HasAncestorWithId(uint32_t id) const {
  if (owner_ == nullptr) return 0;
  return owner_->GetId() == id ? 1 : owner_->HasAncestorWithId(id);
}

uint32_t CXFormWidget::CXFWContainer::HasAncestorNamed(const gCString& name) const {
  if (owner_ == nullptr) return 0;
  return owner_->Name() == name ? 1 : owner_->HasAncestorNamed(name);
}

CWidget* CXFormWidget::CXFWContainer::FindAncestorById(uint32_t id) const {
  if (owner_ == nullptr) return nullptr;
  return owner_->GetId() == id ? owner_ : owner_->FindAncestorById(id);
}

CWidget* CXFormWidget::CXFWContainer::FindAncestorByName(const gCString& name) const {
  if (owner_ == nullptr) return nullptr;
  return owner_->Name() == name ? owner_ : owner_->FindAncestorByName(name);
}

void CXFormWidget::CXFWContainer::SetFocusChild(CWidget* child, CWidget* requester,
                                                uint32_t notify) {
  CImWidget::SetFocusChild(child, requester, notify);
  // The owner records the container, not the focused child, so the focus path runs from owner to
  // container to child. The qualified call goes straight to the base implementation.
  if (owner_ != nullptr) owner_->CImWidget::SetFocusChild(this, requester, notify);
}
