// The toolbox panel's item cells: one a toolbox object, in its kind's section, with the object's
// thumbnail, its name shrunk to fit and a pin that shows and changes whether it is on the
// workbench; the current layer's cell keeps its thumbnail live.
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxIdObjects.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"
#include "ui/panels/toolbox/ToolboxPanelText.h"

namespace {

namespace tpc = toolbox_panel_ids;

uint64_t CellArg(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

CWidget* GridOf(CWidget* section) {
  return section != nullptr ? section->FindChildById(tpc::kSectionGrid) : nullptr;
}

int32_t HeaderHeightOf(CWidget* section) {
  CWidget* header = section != nullptr ? section->FindChildById(tpc::kSectionHeader) : nullptr;
  return header != nullptr ? header->GetHeight() : 0;
}

// The identity of the thing a layer, stencil or reference object stands for; 0 for the others.
uint32_t SourceIdOf(CKV4ToolboxObject* object) {
  if (auto* layer = dynamic_cast<CKV4ToolboxLayer*>(object)) return layer->GetLayerId();
  if (auto* stencil = dynamic_cast<CKV4ToolboxStencil*>(object)) return stencil->GetStencilId();
  if (auto* reference = dynamic_cast<CKV4ToolboxRef*>(object)) return reference->GetReferenceId();
  return 0;
}

// A caption shrunk to its final size moves down by it.
int32_t CaptionYForSize(int32_t points, int32_t keep) {
  if (points == 9 || points == 10) return 15;
  if (points == 11 || points == 12) return 13;
  if (points == 13) return 12;
  return keep;
}

CImWidget* ThumbnailOf(CWidget* cell) {
  return cell != nullptr ? dynamic_cast<CImWidget*>(cell->FindChildById(tpc::kItemThumbnail))
                         : nullptr;
}

}  // namespace

bool CKV4ToolboxPanel::ReadyThumbnailImage(CImWidget* thumbnail) {
  // A widget without an area gets no image, and the callers then skip the drawing.
  const int32_t w = thumbnail->GetWidth();
  const int32_t h = thumbnail->GetHeight();
  if (w <= 0 || h <= 0) return false;
  const CImage* image = thumbnail->GetImage();
  if (image != nullptr && image->GetWidth() == w && image->GetHeight() == h) return true;
  auto* fresh = new CImage(w, h);
  if (fresh == nullptr || !fresh->IsAllocated()) {
    delete fresh;
    return false;
  }
  fresh->Clear();
  if (thumbnail->SetImage(fresh, 0, 0) != kStatusOk) {
    delete fresh;
    return false;
  }
  if (thumbnail->GetImage() != fresh) delete fresh;  // a widget that copies keeps its own
  return true;
}

// Prepares the cell with its control, pin button, ids and pin marks, puts it in the grid, and only
// then lays out the section and fills in the thumbnail and caption. `redraw` counts only together
// with `relayout`: with `relayout` 0 the sections are not restacked and nothing is scrolled to, so
// a caller that adds several objects can do that once at the end.
gCStatus CKV4ToolboxPanel::AddItem(CKV4ToolboxObject* object, uint32_t relayout, uint32_t redraw) {
  if (object == nullptr) return kStatusBadParameter;
  BackdropUpdateHold hold(GetRootWidget());
  CWidget* section = GetSection(object->GetKind(), true);
  CWidget* grid = GridOf(section);
  if (grid == nullptr) return kStatusCreateFailed;
  CWidget* cell = LoadWidget(tpc::kItemCell);
  if (cell == nullptr) return kStatusCreateFailed;
  auto* control = new CKV2Button();
  if (control == nullptr) {
    delete cell;
    return kStatusCreateFailed;
  }
  // Until the grid takes the cell, this function owns both it and the control, so a failure up to
  // AddChild frees both, the control first because it refers to the cell.
  control->SetWidget(cell);
  control->SetOwner(this);
  control->SetControlId(tpc::kItemCell);
  if (control->Attach(0) != 0) {
    delete control;
    delete cell;
    return kStatusCreateFailed;
  }
  // The pin is optional: a cell without one, or one whose button fails to attach, is still added.
  // Attachment 1 of the cell is where UpdatePinMarks looks for the button.
  if (CWidget* pin = cell->FindChildById(tpc::kItemPinButton)) {
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(pin);
      button->SetOwner(this);
      button->SetControlId(tpc::kItemPinButton);
      if (button->Attach(0) == 0) {
        button->SetTextID(tpc::kEntryPinned);
        (void)cell->SetAttachment(1, button);
      } else {
        delete button;
      }
    }
  }
  (void)cell->SetUserData(0, object->GetId());
  (void)cell->SetUserData(1, object->GetKind());
  // Slot 0 now holds the object's id and slot 1 its kind. Slot 3 takes the id of the layer,
  // stencil or reference behind the object, which FindCurrentLayerItem, RefreshStencilThumbnail
  // and FindReferenceItem compare, so that they need not look up the object.
  if (object->GetKind() >= 2 && object->GetKind() <= 4)
    (void)cell->SetUserData(3, SourceIdOf(object));
  (void)UpdatePinMarks(static_cast<int32_t>(object->GetId()), 0, cell, object);
  if (grid->AddChild(cell, 0) != kStatusOk) {
    delete control;
    delete cell;
    return kStatusCreateFailed;
  }
  // The grid owns the cell by now, so undoing the addition goes through DeleteChild and not a
  // plain delete.
  if (items_.Add(control) != kStatusOk) {
    (void)grid->DeleteChild(cell, 0);
    delete control;
    return kStatusCreateFailed;
  }
  (void)LayoutSection(object->GetKind(), section, 0);
  // A layer's thumbnail is prepared before ReadyThumbnailImage, which makes an image of whatever
  // size the widget has at that moment. If the size changed after it, the image would no longer
  // fit the widget.
  if (CImWidget* thumbnail = ThumbnailOf(cell)) {
    if (object->GetKind() == tbx::kKindLayer) {
      const IRect box{0, 0, tpc::kThumbnailBox, tpc::kThumbnailBox};
      (void)object->PrepareThumbnail(thumbnail, &box);
    }
    if (ReadyThumbnailImage(thumbnail)) (void)object->DrawThumbnail(thumbnail, 0);
  }
  (void)UpdateItemCaption(object->GetId(), 0, cell, object);
  // Slot 2 of a section is nonzero while it is collapsed; toggling it then opens it for the new
  // cell.
  if (section->GetUserData(2) != 0) ToggleSection(object->GetKind(), 0);
  if (relayout != 0) {
    // The new cell has changed its section's height, and with it where the sections below belong,
    // so the stack is put right before the cell is scrolled to.
    RestackSections(0, -1);
    hold.Release();
    ScrollCellIntoView(control, redraw);
  }
  return kStatusOk;
}

// Stacks the cells in the order of the holder's objects, which is how a moved object reaches its
// new place on screen. The stack starts at 1 with one pixel between cells: three cells of 40 go to
// 1, 42 and 83 and leave y at 124, so the grid becomes 123 high. With a header of 24 the section
// is then 147 high when open and 24 when collapsed.
gCStatus CKV4ToolboxPanel::LayoutSection(uint32_t kind, CWidget* section, uint32_t redraw) {
  if (section == nullptr) section = GetSection(kind, false);
  CWidget* grid = GridOf(section);
  if (grid == nullptr) return kStatusBadParameter;
  int32_t h = 0;
  if (kind == tbx::kKindSwatches) {
    h = LayoutSwatches(section);
  } else {
    int32_t y = 1;
    gCArray<CWidget*> placed;
    CKV4Toolbox* toolbox = CKV4Toolbox::Get();
    if (CKV4ToolboxObjectHolder* holder =
            toolbox != nullptr ? toolbox->GetHolder(kind, false) : nullptr)
      for (CKV4ToolboxObject* object : holder->Objects()) {
        // Cells are matched to objects by id, not by position, since the grid's child order need
        // not follow the holder's. An object without a cell takes up no room.
        CWidget* cell = nullptr;
        for (int32_t i = 0; i < grid->GetChildCount() && object != nullptr; ++i)
          if (grid->GetChild(i)->GetUserData(0) == object->GetId()) cell = grid->GetChild(i);
        if (cell == nullptr) continue;
        (void)cell->SetY(y, 0);
        y += cell->GetHeight() + 1;
        (void)placed.Add(cell);
      }
    // Cells that no object of the holder claimed go below the others in child order; left where
    // they were, they could overlap the restacked ones.
    for (int32_t i = 0; i < grid->GetChildCount(); ++i) {
      CWidget* cell = grid->GetChild(i);
      bool done = false;
      for (CWidget* p : placed) done = done || p == cell;
      if (done) continue;
      (void)cell->SetY(y, 0);
      y += cell->GetHeight() + 1;
    }
    h = y;
  }
  (void)grid->SetHeight(h - 1 > 0 ? h - 1 : 0, 0);
  const int32_t header = HeaderHeightOf(section);
  (void)grid->SetY(header, 0);
  // A collapsed section keeps its grid at full height and is itself cut to the header, so opening
  // it needs no new layout of the cells.
  if (section->GetUserData(2) == 0)
    (void)section->SetHeight(grid->GetHeight() + header, 0);
  else
    (void)section->SetHeight(header, 0);
  // With `redraw` 0 only this section changes its height, and the caller has to restack the
  // sections, as AddItem and RemoveItems do.
  if (redraw != 0) RestackSections(redraw, static_cast<int32_t>(kind));
  return kStatusOk;
}

// Takes the control out of the list and out of currentLayer_ before deleting it, so neither is
// left with a dead pointer. The later entries move down by one, which is why callers that remove
// several walk from the end. `index` must be valid.
void CKV4ToolboxPanel::DestroyItemControl(int32_t index) {
  CKV2Button* control = items_[index];
  items_.RemoveAt(index);
  if (control == currentLayer_) currentLayer_ = nullptr;
  // The widget is read while the control still exists; the control then goes before the cell it
  // refers to, and the grid deletes the cell as its child.
  CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
  delete control;
  if (cell != nullptr && cell->GetParent() != nullptr)
    (void)cell->GetParent()->DeleteChild(cell, 0);
}

gCStatus CKV4ToolboxPanel::RemoveItems(int32_t objectId) {
  BackdropUpdateHold hold(GetRootWidget());
  // With every cell gone, the sections are not laid out one by one: Rebuild runs instead, after
  // the hold has been released.
  if (objectId == -1) {
    while (items_.Count() > 0) DestroyItemControl(items_.Count() - 1);
    hold.Release();
    Rebuild(1);
    return kStatusOk;
  }
  // The kinds are noted before the cells are destroyed, because a kind is read from its cell. They
  // tell which sections to lay out or remove afterwards.
  gCArray<uint32_t> kinds;
  for (int32_t i = items_.Count() - 1; i >= 0; --i) {
    CWidget* cell = items_[i] != nullptr ? items_[i]->GetWidget() : nullptr;
    if (cell == nullptr || cell->GetUserData(0) != static_cast<uint32_t>(objectId)) continue;
    (void)kinds.Add(static_cast<uint32_t>(cell->GetUserData(1)));
    DestroyItemControl(i);
  }
  // An id without a cell is not an error, and nothing is restacked for it.
  if (kinds.Count() == 0) return kStatusOk;
  for (uint32_t kind : kinds) {
    CWidget* section = GetSection(kind, false);
    CWidget* grid = GridOf(section);
    if (grid == nullptr) continue;
    if (grid->GetChildCount() == 0)
      (void)RemoveSectionIfEmpty(kind, section, 0);
    else
      (void)LayoutSection(kind, section, 0);
  }
  hold.Release();
  RestackSections(1, -1);
  return kStatusOk;
}

// Returns kStatusOk both when the section is removed and when it stays because it still has cells,
// so the result does not tell the two apart. After a removal `section` is a dead pointer.
gCStatus CKV4ToolboxPanel::RemoveSectionIfEmpty(uint32_t kind, CWidget* section, uint32_t redraw) {
  if (section == nullptr) section = GetSection(kind, false);
  CWidget* grid = GridOf(section);
  if (grid == nullptr) return kStatusBadParameter;
  int32_t cells = grid->GetChildCount();
  // The new-swatch cell does not count as content: a swatch section with 3 children, one of them
  // that cell, counts 2 and stays, while one holding just that cell counts 0 and goes.
  if (kind == tbx::kKindSwatches)
    for (int32_t i = 0; i < grid->GetChildCount(); ++i)
      if (grid->GetChild(i)->GetId() == tpc::kNewSwatchCell) --cells;
  if (cells > 0) return kStatusOk;
  BackdropUpdateHold hold(GetRootWidget());
  // The controls go before the section, since deleting the section takes the widgets they point to
  // with it. Each loop runs backwards because it removes entries as it goes.
  for (int32_t i = swatches_.Count() - 1; i >= 0; --i)
    if (swatches_[i] != nullptr && swatches_[i]->GetWidget() != nullptr &&
        swatches_[i]->GetWidget()->GetParent() == grid)
      DestroySwatchControl(i);
  for (int32_t i = items_.Count() - 1; i >= 0; --i)
    if (items_[i] != nullptr && items_[i]->GetWidget() != nullptr &&
        items_[i]->GetWidget()->GetParent() == grid)
      DestroyItemControl(i);
  // The header's control is found by the kind in slot 1 of its widget, as it does not lie in the
  // grid.
  for (int32_t i = headers_.Count() - 1; i >= 0; --i)
    if (headers_[i] != nullptr && headers_[i]->GetWidget() != nullptr &&
        headers_[i]->GetWidget()->GetUserData(1) == kind) {
      delete headers_[i];
      headers_.RemoveAt(i);
    }
  // The pointer leaves the list before the content deletes the section, so later walks over
  // sections_ cannot meet it.
  for (int32_t i = 0; i < sections_.Count(); ++i)
    if (sections_[i] == section) {
      sections_.RemoveAt(i);
      break;
    }
  if (content_ != nullptr) (void)content_->DeleteChild(section, 0);
  hold.Release();
  RestackSections(redraw, -1);
  return kStatusOk;
}

CKV2Button* CKV4ToolboxPanel::FindItemControl(uint32_t objectId) const {
  for (CKV2Button* control : items_)
    if (control != nullptr && control->GetWidget() != nullptr &&
        control->GetWidget()->GetUserData(0) == objectId)
      return control;
  return nullptr;
}

CWidget* CKV4ToolboxPanel::FindItemCell(uint32_t objectId) const {
  CKV2Button* control = FindItemControl(objectId);
  return control != nullptr ? control->GetWidget() : nullptr;
}

// Shows an object as pinned when its workbench position is anything but -1, in two places: frame 1
// or 0 of the pin image and the pressed state of the pin button. AddItem passes the cell and
// object itself, because its cell is not yet in items_ and a search by id would miss it.
gCStatus CKV4ToolboxPanel::UpdatePinMarks(int32_t objectId, uint32_t redraw, CWidget* cell,
                                          CKV4ToolboxObject* object) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  const auto mark = [&](CWidget* c, CKV4ToolboxObject* o) {
    if (c == nullptr || o == nullptr) return;
    const bool pinned = o->GetWorkbenchPosition() != -1;
    if (auto* image = dynamic_cast<CImWidget*>(c->FindChildById(tpc::kItemPinImage)))
      (void)image->ShowFrame(pinned ? 1 : 0, 0, 0);
    if (auto* pin = dynamic_cast<CKV2Button*>(c->GetAttachment(1))) {
      if (pinned)
        (void)pin->SetPressed(1, 1, 0);
      else
        (void)pin->ResetState();
    }
  };
  // In this pass `redraw`, `cell` and `object` are ignored, and cells whose object the toolbox no
  // longer finds keep their marks.
  if (objectId == -1) {
    for (CKV2Button* control : items_) {
      CWidget* c = control != nullptr ? control->GetWidget() : nullptr;
      if (c != nullptr && toolbox != nullptr)
        mark(c, toolbox->FindObject(static_cast<uint32_t>(c->GetUserData(0))));
    }
    return kStatusOk;
  }
  if (cell == nullptr) cell = FindItemCell(static_cast<uint32_t>(objectId));
  if (object == nullptr && toolbox != nullptr)
    object = toolbox->FindObject(static_cast<uint32_t>(objectId));
  if (cell == nullptr || object == nullptr) return kStatusOk;
  mark(cell, object);
  if (redraw != 0) cell->Update();
  return kStatusOk;
}

// Unlike UpdatePinMarks, this reports a missing cell or object as a bad parameter, and a cell
// without a caption widget as a missing resource.
gCStatus CKV4ToolboxPanel::UpdateItemCaption(uint32_t objectId, uint32_t redraw, CWidget* cell,
                                             CKV4ToolboxObject* object) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (cell == nullptr) cell = FindItemCell(objectId);
  if (object == nullptr && toolbox != nullptr) object = toolbox->FindObject(objectId);
  if (cell == nullptr || object == nullptr) return kStatusBadParameter;
  auto* caption = dynamic_cast<CTxWidget*>(cell->FindChildById(tpc::kItemCaption));
  if (caption == nullptr) return kStatusResourceNotFound;
  (void)caption->SetText(object->GetDisplayName(), 1, 0);
  // The width is measured after the new text is set. A 200-pixel cell leaves 140 pixels: a caption
  // 170 wide is shrunk, and if it ends at 11 points it moves to y 13. One that fits keeps its
  // place.
  const int32_t room = cell->GetWidth() - 60;
  if (caption->GetWidth() > room) {
    int32_t points = 0;
    (void)ShrinkToolboxText(caption, room, &points);
    (void)caption->SetY(CaptionYForSize(points, caption->GetPosition().y), 0);
  }
  if (redraw != 0) cell->Update();
  return kStatusOk;
}

// Asks the engine for the current layer's index if none is given, then for the id behind that
// index, and looks for the layer cell with this id in slot 3. currentLayer_ is cleared first, so
// it stays null when the id is 0 or no cell matches.
void CKV4ToolboxPanel::FindCurrentLayerItem(int32_t layer) {
  currentLayer_ = nullptr;
  if (layer == -1 || layer == -2) {
    int32_t current = -1;
    (void)ForwardToEngineNoFlag(tpc::kMsgCurrentLayer, CellArg(this), CellArg(&current));
    layer = current;
  }
  LayerLookup lookup;
  lookup.index = layer;
  (void)ForwardToEngineNoFlag(tpc::kMsgLayerOfIndex, CellArg(this), CellArg(&lookup));
  if (lookup.id == 0) return;
  for (CKV2Button* control : items_) {
    CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
    if (cell != nullptr && cell->GetUserData(1) == tbx::kKindLayer &&
        cell->GetUserData(3) == lookup.id) {
      currentLayer_ = control;
      return;
    }
  }
}

// Gives each layer thumbnail the size of the canvas fitted into the thumbnail box and draws those
// whose size changed. Without a `size` the engine is asked for it; if it gives none, nothing
// changes.
gCStatus CKV4ToolboxPanel::FitLayerThumbnails(const CProjectInfo* size) {
  if (size == nullptr)
    (void)ForwardToEngineNoFlag(tpc::kMsgPaintingInfo, CellArg(this), CellArg(&size));
  if (size == nullptr) return kStatusOk;
  const IRect canvas{0, 0, static_cast<int32_t>(size->width), static_cast<int32_t>(size->height)};
  const IRect fitted = FitRectCentred(canvas, IRect{0, 0, tpc::kThumbnailBox, tpc::kThumbnailBox});
  const int32_t w = fitted.right - fitted.left;
  const int32_t h = fitted.bottom - fitted.top;
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  for (CKV2Button* control : items_) {
    CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
    if (cell == nullptr || cell->GetUserData(1) != tbx::kKindLayer) continue;
    CImWidget* thumbnail = ThumbnailOf(cell);
    // A thumbnail already of the right size is passed over and not redrawn, so this does not
    // refresh pictures after painting; RefreshCurrentLayerThumbnail does that for the current
    // layer.
    if (thumbnail == nullptr || (thumbnail->GetWidth() == w && thumbnail->GetHeight() == h))
      continue;
    (void)thumbnail->SetSize(w, h, 0);
    // Called after the resize, so that the old image is replaced by a cleared one of the new size
    // before the object draws into it.
    if (!ReadyThumbnailImage(thumbnail)) continue;
    if (CKV4ToolboxObject* object =
            toolbox != nullptr ? toolbox->FindObject(static_cast<uint32_t>(cell->GetUserData(0)))
                               : nullptr)
      (void)object->DrawThumbnail(thumbnail, 0);
  }
  return kStatusOk;
}

gCStatus CKV4ToolboxPanel::RefreshCurrentLayerThumbnail(uint32_t redraw, uint32_t resize,
                                                        const CProjectInfo* size) {
  // The fitting comes first so that the current layer is then drawn at its new size. `size` is
  // used only when `resize` is nonzero.
  if (resize != 0) (void)FitLayerThumbnails(size);
  if (currentLayer_ != nullptr && currentLayer_->GetWidget() != nullptr)
    (void)RefreshThumbnail(static_cast<uint32_t>(currentLayer_->GetWidget()->GetUserData(0)), 0);
  if (redraw != 0) UpdateRoot();
  return kStatusOk;
}

// Draws into the image the thumbnail already has and, unlike AddItem, does not make one. A missing
// cell, thumbnail or object counts as success.
gCStatus CKV4ToolboxPanel::RefreshThumbnail(uint32_t objectId, uint32_t redraw) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  CWidget* cell = FindItemCell(objectId);
  CKV4ToolboxObject* object = toolbox != nullptr ? toolbox->FindObject(objectId) : nullptr;
  CImWidget* thumbnail = ThumbnailOf(cell);
  if (thumbnail == nullptr || object == nullptr) return kStatusOk;
  return object->DrawThumbnail(thumbnail, redraw);
}

// The kind is checked along with slot 3, because layers, stencils and references share that slot
// and their ids could coincide.
CKV2Button* CKV4ToolboxPanel::FindReferenceItem(uint32_t referenceId) const {
  for (CKV2Button* control : items_) {
    CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
    if (cell != nullptr && cell->GetUserData(1) == tbx::kKindReference &&
        cell->GetUserData(3) == referenceId)
      return control;
  }
  return nullptr;
}

// Goes on after a match, so several cells showing the same stencil are all redrawn.
gCStatus CKV4ToolboxPanel::RefreshStencilThumbnail(uint32_t stencilId) {
  for (CKV2Button* control : items_) {
    CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
    if (cell != nullptr && cell->GetUserData(1) == tbx::kKindStencil &&
        cell->GetUserData(3) == stencilId)
      (void)RefreshThumbnail(static_cast<uint32_t>(cell->GetUserData(0)), 1);
  }
  return kStatusOk;
}
