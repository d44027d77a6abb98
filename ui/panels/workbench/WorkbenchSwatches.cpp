// The swatch items: one rounded chip per pinned swatch in the tray, in pinned order.
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

CKV3SwatchInfo* FindWorkbenchSwatch(uint32_t id) {
  CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
  return swatches != nullptr ? swatches->GetSwatchInfo(id) : nullptr;
}

// The id sits in slot 0 of the chip, written by AddSwatchItem; an item without a widget reads as
// 0.
uint32_t SwatchIdOf(const CKV2Control* item) {
  return item != nullptr && item->GetWidget() != nullptr
             ? static_cast<uint32_t>(item->GetWidget()->GetUserData(0))
             : 0;
}

// "%%" stands for a swatch without a name.
gCString SwatchItemLabel(const gCString& name) {
  return name == gCString(u"%%") ? gCString() : name;
}

void DeleteSwatchItem(CKV2Control* item) {
  // Fetched first, since the control is the way to the widget and is gone after the delete.
  CWidget* widget = item != nullptr ? item->GetWidget() : nullptr;
  delete item;  // before its widget: the control points at it
  if (widget != nullptr && widget->GetParent() != nullptr)
    (void)widget->GetParent()->DeleteChild(widget, 0);
}

}  // namespace

// kStatusOk does not prove that an item was added: a duplicate and the later build failures return
// it too. The record is checked before the tray is asked for, so an unknown id does not create an
// empty tray.
gCStatus CKV4Workbench::AddSwatchItem(uint32_t swatchId, uint32_t redraw, uint32_t relayout) {
  CKV3SwatchInfo* record = FindWorkbenchSwatch(swatchId);
  if (record == nullptr) return kStatusBadParameter;
  if (FindSwatchItem(swatchId) != nullptr) return kStatusOk;
  CWidget* tray = GetSwatchTray(1);
  if (tray == nullptr) return kStatusCreateFailed;
  CRoRectWidget* chip = CRoRectWidget::Create(wbi::kSwatchItem, nullptr, nullptr);
  if (chip == nullptr) return kStatusOk;
  (void)chip->SetUserData(0, swatchId);
  CKV2Control* item = MakeButton(chip);
  if (item == nullptr) {
    delete chip;
    return kStatusOk;
  }
  UpdateSwatchItem(*record, item);
  CWidget* content = tray->FindChildById(wbi::kTrayContent);
  // Until the content takes the chip, both objects belong to this method, and a failure deletes
  // the control before the chip it points at.
  if (swatchItems_.Add(item) != kStatusOk) {
    delete item;
    delete chip;
    return kStatusOk;
  }
  if (content == nullptr || content->InsertChild(chip, 0, 0) != kStatusOk) {
    swatchItems_.RemoveAt(swatchItems_.Count() - 1);
    delete item;
    delete chip;
    return kStatusOk;
  }
  if (relayout != 0) LayoutSwatchTray(redraw);
  return kStatusOk;
}

void CKV4Workbench::UpdateSwatchItem(const CKV3SwatchInfo& record, CKV2Control* control) {
  // AddSwatchItem passes the control because the item is not in the list yet and a search would
  // miss it.
  if (control == nullptr) control = FindSwatchItem(record.id);
  if (control == nullptr) return;
  if (auto* chip = dynamic_cast<CRoRectWidget*>(control->GetWidget()))
    (void)chip->SetFillColour(0xFF000000u | record.colour, 1, 1);  // drawn at once or not at all
  control->SetLabel(SwatchItemLabel(record.name));
}

void CKV4Workbench::RemoveSwatchItem(uint32_t swatchId, uint32_t redraw, uint32_t relayout) {
  bool removed = false;
  // Runs backwards, so RemoveAt does not shift entries still to be visited.
  for (int32_t i = swatchItems_.Count() - 1; i >= 0; --i) {
    CKV2Control* item = swatchItems_[i];
    if (item == nullptr) {
      swatchItems_.RemoveAt(i);
      continue;
    }
    // 0xFFFFFFFF stands for the whole list.
    if (swatchId != 0xFFFFFFFFu && SwatchIdOf(item) != swatchId) continue;
    swatchItems_.RemoveAt(i);
    DeleteSwatchItem(item);
    removed = true;
  }
  // The tray goes with its last item, after which LayoutSwatchTray finds none and returns.
  if (swatchItems_.Count() == 0) RemoveSwatchTray();
  if (removed && relayout != 0) LayoutSwatchTray(redraw);
}

// Rebuilds the list in pinned order while reusing the controls that are still pinned. With items
// A, B, C and pins C, D, A, the first loop deletes B and keeps C and A; the second takes over C,
// creates D and takes over A.
void CKV4Workbench::SyncSwatchItems(uint32_t relayout, uint32_t redraw) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  const gCArray<uint32_t>* pinned = toolbox != nullptr ? &toolbox->PinnedSwatches() : nullptr;
  if (pinned == nullptr || pinned->Count() == 0) {
    if (swatchItems_.Count() > 0) RemoveSwatchItem(0xFFFFFFFFu, 0, 0);
  } else {
    gCArray<CKV2Control*> kept;
    for (int32_t i = swatchItems_.Count() - 1; i >= 0; --i) {
      CKV2Control* item = swatchItems_[i];
      swatchItems_.RemoveAt(i);
      if (item == nullptr) continue;
      // An item that cannot be kept is deleted here too, and the pinned loop then builds it anew.
      if (toolbox->IsPinned(SwatchIdOf(item)) && kept.Add(item) == kStatusOk) continue;
      DeleteSwatchItem(item);
    }
    for (uint32_t id : *pinned) {
      bool found = false;
      for (int32_t k = 0; k < kept.Count(); ++k) {
        if (kept[k] == nullptr || SwatchIdOf(kept[k]) != id) continue;
        if (swatchItems_.Add(kept[k]) == kStatusOk) {
          // Raised in pinned order, so the order of the widgets follows the list.
          if (CWidget* widget = kept[k]->GetWidget()) widget->BringToFront(0);
          // The emptied slot guards the item from the final sweep; DeleteSwatchItem accepts the
          // null.
          kept[k] = nullptr;
        }
        found = true;
        break;
      }
      // A pinned swatch whose record is gone gets no item (6, ignored).
      if (!found) (void)AddSwatchItem(id, 0, 0);
    }
    for (CKV2Control* item : kept) DeleteSwatchItem(item);
    if (swatchItems_.Count() == 0) RemoveSwatchTray();
  }
  LayoutSwatchTray(0);
  if (relayout != 0) LayoutItems(0, redraw);
}

CKV2Control* CKV4Workbench::FindSwatchItem(uint32_t swatchId) const {
  for (CKV2Control* item : swatchItems_)
    if (item != nullptr && SwatchIdOf(item) == swatchId) return item;
  return nullptr;
}

// Gives a position in the list, which SyncSwatchItems builds in pinned order, or -1 when no item
// carries the id.
int32_t CKV4Workbench::IndexOfSwatchItem(uint32_t swatchId) const {
  for (int32_t i = 0; i < swatchItems_.Count(); ++i)
    if (swatchItems_[i] != nullptr && SwatchIdOf(swatchItems_[i]) == swatchId) return i;
  return -1;
}
