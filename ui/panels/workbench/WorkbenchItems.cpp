// The object items: one button per pinned toolbox object in the item area, with its thumbnail
// and badge, matched to the toolbox's pinned objects after every change.
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxIdObjects.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchHost.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// Engine messages carry addresses as 64-bit numbers. The step through uintptr_t keeps the widening
// well defined where pointers are narrower.
uint64_t WorkbenchPtr(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// The layer, stencil or reference id the object stands for; 0 for the other kinds.
uint32_t WorkbenchSourceIdOf(CKV4ToolboxObject* object) {
  // A null object fails each cast and so gives 0 as well.
  if (auto* layer = dynamic_cast<CKV4ToolboxLayer*>(object)) return layer->GetLayerId();
  if (auto* stencil = dynamic_cast<CKV4ToolboxStencil*>(object)) return stencil->GetStencilId();
  if (auto* reference = dynamic_cast<CKV4ToolboxRef*>(object)) return reference->GetReferenceId();
  return 0;
}

// The badge image of an object; 0 for none.
uint32_t BadgeOf(CKV4ToolboxObject* object) {
  switch (object->GetKind()) {
    case tbx::kKindLayer:
      return wbi::kBadgeLayer;
    case tbx::kKindTracing:
      return wbi::kBadgeTracing;
    case tbx::kKindReference: {
      const int32_t kind = GetWorkbenchHost()->GetReferenceKind(WorkbenchSourceIdOf(object));
      // The reference badges are consecutive ids starting at kBadgeReferenceImage, so kind 2 gives
      // that id plus 2. A kind outside 0 to 2 gets no badge, as it would otherwise pick an
      // unrelated image.
      return kind >= 0 && kind <= 2 ? wbi::kBadgeReferenceImage + static_cast<uint32_t>(kind) : 0;
    }
    default:
      return 0;
  }
}

// The badge belongs to the item once it is inserted and is deleted here if that fails. If its
// picture or the mask is not found, the badge is still added, without an image set.
void AddBadge(CWidget* item, uint32_t imageId) {
  CImWidget* badge = CImWidget::Create(wbi::kBadge, nullptr, nullptr);
  if (badge == nullptr) return;  // an item reads without its badge
  if (auto* picture = dynamic_cast<CMaskWidget*>(badge->FindChildById(wbi::kBadgeImage)))
    if (CImage8* mask = CImage8::Get(imageId, nullptr, nullptr))
      (void)picture->SetImage(mask, 0, 0);  // pooled: the widget only points at it
  if (item->InsertChild(badge, 0, 0) != kStatusOk) delete badge;
}

// The item's facts live in its widget's user data: slot 0 holds the object id, slot 2 the kind and
// slot 3 the source id, as CreateObjectItem writes them. These three readers accept a null item or
// widget and return a neutral value, so loops over the items can skip their own null checks.
uint32_t ItemKind(const CKV2Control* item) {
  return item != nullptr && item->GetWidget() != nullptr
             ? static_cast<uint32_t>(item->GetWidget()->GetUserData(2))
             : tbx::kNoKind;
}
uint32_t ItemSource(const CKV2Control* item) {
  return item != nullptr && item->GetWidget() != nullptr
             ? static_cast<uint32_t>(item->GetWidget()->GetUserData(3))
             : 0;
}
uint32_t ItemObject(const CKV2Control* item) {
  return item != nullptr && item->GetWidget() != nullptr
             ? static_cast<uint32_t>(item->GetWidget()->GetUserData(0))
             : 0;
}

}  // namespace

// Builds the control and its widget and puts the widget in the area, but does not add the item to
// objectItems_; the caller must do that, or delete the control and then the widget. Returns null
// if the object already has an item in the list, so an object is not shown twice.
CKV2Control* CKV4Workbench::CreateObjectItem(CKV4ToolboxObject* object) {
  CWidget* area = ItemArea();
  if (object == nullptr || area == nullptr || FindObjectItem(object->GetId()) != nullptr)
    return nullptr;
  CWidget* widget = CWidget::Create(wbi::kObjectItem, nullptr, nullptr);
  if (widget == nullptr) return nullptr;
  CKV2Control* item = MakeButton(widget);
  if (item == nullptr) {
    // The widget has no parent yet, so it is deleted directly and not through DeleteChild.
    delete widget;
    return nullptr;
  }
  (void)widget->SetUserData(0, object->GetId());
  (void)widget->SetUserData(2, object->GetKind());
  const uint32_t kind = object->GetKind();
  // For other kinds slot 3 is left unwritten, so ItemSource is only meaningful together with a
  // check of ItemKind.
  if (kind == tbx::kKindLayer || kind == tbx::kKindStencil || kind == tbx::kKindReference)
    (void)widget->SetUserData(3, WorkbenchSourceIdOf(object));
  item->SetLabel(object->GetDisplayName());
  if (const uint32_t badge = BadgeOf(object)) AddBadge(widget, badge);
  if (area->InsertChild(widget, 0, 0) != kStatusOk) {
    // The control points at the widget, so it goes first.
    delete item;
    delete widget;
    return nullptr;
  }
  if (auto* thumbnail = dynamic_cast<CImWidget*>(widget->FindChildById(wbi::kThumbnail))) {
    const IRect box{0, 0, 50, 50};
    (void)object->PrepareThumbnail(thumbnail, &box);  // a thumbnail that fails stays blank
    (void)object->DrawThumbnail(thumbnail, 0);
  }
  return item;
}

// Returns the item's index. An object that already has an item gives its existing index, with no
// new layout. A null object gives kStatusBadParameter, and a failure to create or store the item
// gives -1.
int32_t CKV4Workbench::AddObjectItem(CKV4ToolboxObject* object, uint32_t relayout,
                                     uint32_t redraw) {
  if (object == nullptr) return kStatusBadParameter;
  for (int32_t i = 0; i < objectItems_.Count(); ++i)
    if (ItemObject(objectItems_[i]) == object->GetId()) return i;
  CKV2Control* item = CreateObjectItem(object);
  if (item == nullptr) return -1;
  if (objectItems_.Add(item) != kStatusOk) {
    // The widget is read before its control is deleted. By now the area holds it, so it has to
    // leave through its parent.
    CWidget* widget = item->GetWidget();
    delete item;
    (void)widget->GetParent()->DeleteChild(widget, 0);
    return -1;
  }
  // The new item may be the one for the engine's current layer, so that is looked up again.
  if (object->GetKind() == tbx::kKindLayer) FindCurrentLayerItem(-1);
  // The items before the new one keep their places, so the layout starts at its index.
  if (relayout != 0) LayoutItems(objectItems_.Count() - 1, redraw);
  return objectItems_.Count() - 1;
}

CKV2Control* CKV4Workbench::FindObjectItem(uint32_t objectId) const {
  for (CKV2Control* item : objectItems_)
    if (item != nullptr && ItemObject(item) == objectId) return item;
  return nullptr;
}

// The index must be valid. Later items move down by one, so a caller that deletes inside a loop
// has to run from the end, as RemoveObjectItem and RebuildItems do. The current layer pointer is
// cleared here, as it would otherwise dangle.
void CKV4Workbench::DeleteItemControl(int32_t index) {
  CKV2Control* item = objectItems_[index];
  objectItems_.RemoveAt(index);
  if (item == currentLayerItem_) currentLayerItem_ = nullptr;
  CWidget* widget = item != nullptr ? item->GetWidget() : nullptr;
  delete item;  // before its widget: the control points at it
  if (widget != nullptr && widget->GetParent() != nullptr)
    (void)widget->GetParent()->DeleteChild(widget, 0);
}

void CKV4Workbench::RemoveObjectItem(uint32_t objectId, uint32_t redraw, uint32_t relayout) {
  bool layerRemoved = false;
  for (int32_t i = objectItems_.Count() - 1; i >= 0; --i) {
    if (ItemObject(objectItems_[i]) != objectId) continue;
    // Read before DeleteItemControl, since the kind is stored in the widget that is about to go.
    layerRemoved = ItemKind(objectItems_[i]) == tbx::kKindLayer;
    DeleteItemControl(i);
  }
  if (layerRemoved) FindCurrentLayerItem(-1);
  if (relayout != 0) LayoutItems(0, redraw);
}

// Deletes the controls before the widgets they point at: first the object items, then the tray's
// controls and the swatch items. The tray and the area's children go last and take the remaining
// widgets with them.
void CKV4Workbench::RemoveAllItems() {
  currentLayerItem_ = nullptr;
  for (CKV2Control* item : objectItems_) delete item;
  (void)objectItems_.RemoveAll();  // always kStatusOk
  DeleteTrayControls();
  for (CKV2Control* item : swatchItems_) delete item;
  (void)swatchItems_.RemoveAll();
  if (CWidget* tray = GetSwatchTray(0)) (void)itemRegion_->DeleteChild(tray, 0);
  if (CWidget* area = ItemArea()) (void)area->DeleteAllChildren(0);
}

// Brings the items into line with the toolbox while reusing those still pinned. With items A, B, C
// and the pinned order C, A, D, B is deleted, C and A are kept and put back in that order, and D
// is created. Without a toolbox nothing is changed.
gCStatus CKV4Workbench::RebuildItems(uint32_t redraw) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (toolbox == nullptr) return kStatusBadParameter;
  SyncSwatchItems(0, 0);
  gCArray<CKV2Control*> kept;
  for (int32_t i = objectItems_.Count() - 1; i >= 0; --i) {
    CKV2Control* item = objectItems_[i];
    if (item == nullptr) {
      objectItems_.RemoveAt(i);
      continue;
    }
    // If the item cannot be stored in kept, it falls through to deletion, and the second loop
    // creates a new one for its object.
    if (toolbox->IsObjectPinned(ItemObject(item)) && kept.Add(item) == kStatusOk) {
      objectItems_[i] = nullptr;
      continue;
    }
    const bool layer = ItemKind(item) == tbx::kKindLayer;
    DeleteItemControl(i);
    if (layer) FindCurrentLayerItem(-1);
  }
  // What is left are the places of the items kept.
  (void)objectItems_.RemoveAll();
  for (CKV4ToolboxObject* object : toolbox->PinnedObjects()) {
    if (object == nullptr) continue;
    bool found = false;
    for (int32_t k = 0; k < kept.Count(); ++k) {
      if (kept[k] == nullptr || ItemObject(kept[k]) != object->GetId()) continue;
      if (objectItems_.Add(kept[k]) == kStatusOk) {
        // Called in pinned order, so among the reused widgets a later one ends up in front of an
        // earlier one.
        if (CWidget* widget = kept[k]->GetWidget()) widget->BringToFront(0);
        // Clearing the entry marks the item as placed; the last loop deletes whatever is still
        // set. If Add failed, the entry stays and found is still set, so the item is deleted there
        // and not created a second time here.
        kept[k] = nullptr;
      }
      found = true;
      break;
    }
    // The second test covers an object listed twice: its kept entry was cleared the first time,
    // but its item is already in the list.
    if (found || FindObjectItem(object->GetId()) != nullptr) continue;
    CKV2Control* item = CreateObjectItem(object);
    if (item == nullptr) continue;
    if (objectItems_.Add(item) != kStatusOk) {
      CWidget* widget = item->GetWidget();
      delete item;
      (void)widget->GetParent()->DeleteChild(widget, 0);
      continue;
    }
    if (object->GetKind() == tbx::kKindLayer) FindCurrentLayerItem(-1);
  }
  // An item kept whose place could not be taken goes with its widget.
  for (CKV2Control* item : kept) {
    if (item == nullptr) continue;
    if (item == currentLayerItem_) currentLayerItem_ = nullptr;
    CWidget* widget = item->GetWidget();
    delete item;
    if (widget != nullptr && widget->GetParent() != nullptr)
      (void)widget->GetParent()->DeleteChild(widget, 0);
  }
  LayoutItems(0, redraw);
  return kStatusOk;
}

// Creates the items in the order of their stored positions, not in the order of the array. With
// three objects at positions 2, 0 and 0, the second takes place 0, the first takes place 2 and the
// third gets no item; the empty place 1 is then closed up.
void CKV4Workbench::LoadItems(const gCArray<CKV4ToolboxObject*>& objects,
                              const gCArray<uint32_t>& swatches) {
  (void)swatches;  // the swatch items follow the pinned swatches
  const int32_t count = objects.Count();
  gCArray<CKV2Control*> places;
  // Filled with nulls so that places can be set by index. If that fails, nothing has been created
  // yet and the method can simply return.
  for (int32_t i = 0; i < count; ++i)
    if (places.Add(nullptr) != kStatusOk) return;
  for (CKV4ToolboxObject* object : objects) {
    if (object == nullptr) continue;
    const int32_t p = object->GetWorkbenchPosition();
    // A position outside the array, or one already taken, is skipped. If creation fails, the place
    // stays null and is open to a later object with the same position.
    if (p < 0 || p >= count || places[p] != nullptr) continue;
    places[p] = CreateObjectItem(object);
  }
  for (CKV2Control* item : places) {
    if (item == nullptr) continue;
    if (objectItems_.Add(item) != kStatusOk) {
      CWidget* widget = item->GetWidget();
      delete item;
      (void)widget->GetParent()->DeleteChild(widget, 0);
    }
  }
  FindCurrentLayerItem(-1);
  LayoutItems(0, 0);
}

// Sets currentLayerItem_ in two queries: -1 asks the engine for the current layer's index, which
// is written back through the parameter's address, and the second message turns the index into a
// layer id. The pointer is cleared first, so it stays null when no item matches.
void CKV4Workbench::FindCurrentLayerItem(int32_t layerIndex) {
  currentLayerItem_ = nullptr;
  if (layerIndex == -1)
    (void)ForwardToEngineNoFlag(wbi::kMsgCurrentLayer, WorkbenchPtr(this),
                                WorkbenchPtr(&layerIndex));  // a query
  LayerLookup lookup;
  lookup.index = layerIndex;
  (void)ForwardToEngineNoFlag(wbi::kMsgIdOfIndex, WorkbenchPtr(this), WorkbenchPtr(&lookup));
  // An id of 0 means there is no such layer. It must not reach the loop, because ItemSource also
  // returns 0 when it has nothing to read.
  if (lookup.id == 0) return;
  for (CKV2Control* item : objectItems_) {
    if (ItemKind(item) == tbx::kKindLayer && ItemSource(item) == lookup.id) {
      currentLayerItem_ = item;
      return;
    }
  }
}

void CKV4Workbench::FitLayerThumbnails(const void* sizeRecord) {
  const CProjectInfo* painting = static_cast<const CProjectInfo*>(sizeRecord);
  if (painting == nullptr) {
    // Without a size record from the caller, the engine is asked to fill in this pointer; if it
    // stays null, the thumbnails keep their size.
    CProjectInfo* asked = nullptr;
    (void)ForwardToEngineNoFlag(wbi::kMsgPaintingSize, WorkbenchPtr(this), WorkbenchPtr(&asked));
    painting = asked;
  }
  if (painting == nullptr) return;
  const IRect fitted = FitRectCentred(
      {0, 0, static_cast<int32_t>(painting->width), static_cast<int32_t>(painting->height)},
      {0, 0, 50, 50});
  const int32_t w = fitted.right - fitted.left, h = fitted.bottom - fitted.top;
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  for (CKV2Control* item : objectItems_) {
    if (ItemKind(item) != tbx::kKindLayer) continue;
    // GetWidget needs no null check here, since ItemKind reports kKindLayer only for an item that
    // has a widget.
    auto* thumbnail = dynamic_cast<CImWidget*>(item->GetWidget()->FindChildById(wbi::kThumbnail));
    // A thumbnail already at the right size is neither resized nor redrawn.
    if (thumbnail == nullptr || (thumbnail->GetWidth() == w && thumbnail->GetHeight() == h))
      continue;
    (void)thumbnail->SetSize(w, h, 0);
    if (CKV4ToolboxObject* object =
            toolbox != nullptr ? toolbox->FindObject(ItemObject(item)) : nullptr)
      (void)object->DrawThumbnail(thumbnail, 0);
  }
}

CKV2Control* CKV4Workbench::FindReferenceItem(uint32_t referenceId) const {
  for (CKV2Control* item : objectItems_)
    if (ItemKind(item) == tbx::kKindReference && ItemSource(item) == referenceId) return item;
  return nullptr;
}

// A null item is allowed, so the result of FindReferenceItem can be passed on unchecked. A
// non-null item must have a widget, which both callers ensure by matching on its kind. The
// thumbnail is drawn at its present size, without being prepared again.
void CKV4Workbench::RedrawItemThumbnail(CKV2Control* item, uint32_t redraw) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (item == nullptr || toolbox == nullptr) return;
  CKV4ToolboxObject* object = toolbox->FindObject(ItemObject(item));
  auto* thumbnail = dynamic_cast<CImWidget*>(item->GetWidget()->FindChildById(wbi::kThumbnail));
  if (object != nullptr && thumbnail != nullptr) (void)object->DrawThumbnail(thumbnail, redraw);
}

void CKV4Workbench::RedrawReferenceItem(uint32_t referenceId) {
  RedrawItemThumbnail(FindReferenceItem(referenceId), 1);
}

// Stops at the first matching item. The kind is checked as well as the id, since a layer or a
// reference could have the same number.
void CKV4Workbench::RedrawStencilItem(uint32_t stencilId) {
  for (CKV2Control* item : objectItems_) {
    if (ItemKind(item) == tbx::kKindStencil && ItemSource(item) == stencilId) {
      RedrawItemThumbnail(item, 1);
      return;
    }
  }
}
