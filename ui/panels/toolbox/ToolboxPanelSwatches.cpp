// The toolbox panel's section of local swatches: a cell a swatch, as named rows or a grid of
// chips eight to a row, with the new-swatch cell last, and the rename field shown over a cell.
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/AppResources.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "toolbox/ToolboxIds.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/SwatchPlusMark.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"
#include "ui/panels/toolbox/ToolboxPanelText.h"

namespace {

namespace tpw = toolbox_panel_ids;

// Widgets that are not a CCoWidget are skipped. The cast of a null pointer gives null, so callers
// can pass a FindChildById result without testing it.
void ColourBox(CWidget* widget, uint32_t colour) {
  if (auto* coloured = dynamic_cast<CCoWidget*>(widget)) (void)coloured->SetColour(colour, 0);
}

// A shrunken swatch name moves down by its final size.
int32_t SwatchNameYForSize(int32_t points, int32_t keep) {
  // The size is the rounded one ShrinkToolboxText reports. From 14 points a name ends between 13
  // and 9: 13 gives y 6, 11 gives 7, 9 gives 9. Sizes outside the table leave the name at `keep`,
  // its present y.
  if (points == 9 || points == 10) return 9;
  if (points == 11 || points == 12) return 7;
  if (points == 13) return 6;
  return keep;
}

CWidget* SwatchGridOf(CWidget* section) {
  return section != nullptr ? section->FindChildById(tpw::kSectionGrid) : nullptr;
}

}  // namespace

// Builds the cell that offers a new swatch. Its button is kept as attachment 0 of the section and
// not in swatches_, so RemoveSwatchCells and FindSwatchControl do not touch it, and LayoutSwatches
// fetches it from the section to place it last. Null means nothing was added.
CKV2Button* CKV4ToolboxPanel::AddNewSwatchCell(CWidget* section) {
  CWidget* grid = SwatchGridOf(section);
  if (grid == nullptr) return nullptr;
  CWidget* cell = LoadWidget(tpw::kSwatchCell);
  if (cell == nullptr) return nullptr;
  cell->SetId(tpw::kNewSwatchCell);
  cell->SetOpacity(180, 0);
  auto* button = new CKV2Button();
  if (button == nullptr) {
    delete cell;
    return nullptr;
  }
  button->SetWidget(cell);
  button->SetOwner(this);
  button->SetControlId(tpw::kNewSwatchCell);
  button->SetHoverValue(230.0f);
  // The cell has no parent until AddChild succeeds, so each failure up to then must delete both
  // the button and the cell, or they leak.
  if (button->Attach(0) != 0) {
    delete button;
    delete cell;
    return nullptr;
  }
  CWidget* box = cell->FindChildById(tpw::kSwatchBox);
  if (box != nullptr) (void)box->DeleteEffectFront(2);
  DressSwatchAddCell(box, cell->FindChildById(tpw::kSwatchName));
  if (grid->AddChild(cell, 0) != kStatusOk) {
    delete button;
    delete cell;
    return nullptr;
  }
  (void)section->SetAttachment(0, button);
  return button;
}

// Makes the cell and button of one swatch and appends them to swatches_ and the grid. The cell
// carries the swatch id in user data 0, which is how the other methods find it again. It gets no
// position here: the caller has to lay the section out afterwards.
CKV2Button* CKV4ToolboxPanel::AddSwatchCell(const CKV3SwatchInfo& record) {
  CWidget* grid = SwatchGridOf(GetSection(tbx::kKindSwatches, true));
  if (grid == nullptr) return nullptr;
  CWidget* cell = LoadWidget(tpw::kSwatchCell);
  if (cell == nullptr) return nullptr;
  auto* button = new CKV2Button();
  if (button == nullptr) {
    delete cell;
    return nullptr;
  }
  button->SetWidget(cell);
  button->SetOwner(this);
  button->SetControlId(tpw::kSwatchCell);
  (void)cell->SetUserData(0, record.id);
  // The button is handed to UpdateSwatchCell directly after this, because FindSwatchControl could
  // not find it before it is in swatches_.
  if (button->Attach(0) != 0) {
    delete button;
    delete cell;
    return nullptr;
  }
  (void)UpdateSwatchCell(record, button, 0);
  if (swatches_.Add(button) != kStatusOk) {
    delete button;
    delete cell;
    return nullptr;
  }
  if (grid->AddChild(cell, 0) != kStatusOk) {
    // The button was appended last, so removing the last entry undoes exactly that. Left in place,
    // the entry would point at a deleted button.
    swatches_.RemoveAt(swatches_.Count() - 1);
    delete button;
    delete cell;
    return nullptr;
  }
  return button;
}

// Writes the record's name and colour into its cell. A null control is looked up by the record's
// id, and a swatch without a cell counts as success, so a change to a swatch that is not shown
// does nothing.
gCStatus CKV4ToolboxPanel::UpdateSwatchCell(const CKV3SwatchInfo& record, CKV2Button* control,
                                            uint32_t redraw) {
  if (control == nullptr) control = FindSwatchControl(record.id);
  CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
  if (cell == nullptr) return kStatusOk;
  if (auto* name = dynamic_cast<CTxWidget*>(cell->FindChildById(tpw::kSwatchName))) {
    // The name %% marks a swatch without a name: it shows the stock text, fainter than a real name
    // (opacity 80 against 170).
    if (record.name == gCString(u"%%")) {
      gCString text;
      GetAppString(&text, tpw::kUnnamedText, 0);
      (void)name->SetText(text, 1, 0);
      name->SetOpacity(80, 0);
    } else {
      (void)name->SetPointSize(14.0f, 1, 0);
      (void)name->SetText(record.name, 1, 0);
      name->SetOpacity(170, 0);
      // The name was just put back to 14 points, so one shrunk earlier is measured afresh. A
      // content width of 200 leaves 165 for the name. Without content_ the room is -35, so the
      // name shrinks until it is below 10 points.
      const int32_t room = (content_ != nullptr ? content_->GetWidth() : 0) - 35;
      int32_t points = 0;
      if (name->GetWidth() > room && ShrinkToolboxText(name, room, &points))
        (void)name->SetY(SwatchNameYForSize(points, name->GetPosition().y), 0);
    }
  }
  // The top byte is forced to FF whatever the record holds there: 0x00123456 becomes 0xFF123456.
  ColourBox(cell->FindChildById(tpw::kSwatchBox), 0xFF000000u | (record.colour & 0xFFFFFFu));
  if (redraw != 0) cell->Update();
  return kStatusOk;
}

// The new-swatch cell is not in swatches_, so it is never returned, whatever its user data holds.
CKV2Button* CKV4ToolboxPanel::FindSwatchControl(uint32_t swatchId) const {
  for (CKV2Button* control : swatches_)
    if (control != nullptr && control->GetWidget() != nullptr &&
        control->GetWidget()->GetUserData(0) == swatchId)
      return control;
  return nullptr;
}

// Places the swatches in the order of swatches_, then the new-swatch cell, and gives the grid the
// height they need, which is also the result. It switches each cell fully between row and chip
// form, so it can run after the names setting changes as well as after cells come or go.
int32_t CKV4ToolboxPanel::LayoutSwatches(CWidget* section) {
  CWidget* grid = SwatchGridOf(section);
  if (grid == nullptr) return 0;
  const bool names = NamesShown();
  ColourBox(grid, names ? 0xFFE6E6E6u : 0xFFFFFFFFu);
  gCArray<CKV2Control*> walk;
  for (CKV2Button* control : swatches_) (void)walk.Add(control);
  // Without an attachment the cast gives null and the walk holds the swatches only.
  if (auto* add = dynamic_cast<CKV2Control*>(section->GetAttachment(0))) (void)walk.Add(add);
  int32_t x = names ? 1 : 4;
  int32_t y = names ? 1 : 4;
  int32_t inRow = 0;
  // Starts at one cell so that a grid with nothing to place still gets the height of one row.
  int32_t cellHeight = tpw::kGridCell;
  for (CKV2Control* control : walk) {
    CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
    if (cell == nullptr) continue;
    auto* name = dynamic_cast<CTxWidget*>(cell->FindChildById(tpw::kSwatchName));
    CWidget* box = cell->FindChildById(tpw::kSwatchBox);
    CWidget* listOnly = cell->FindChildById(tpw::kSwatchListOnly);
    if (names) {
      // The visible text shows the name in a row, so the label is cleared. In chip form the text
      // is hidden and the label carries the name instead.
      control->SetLabel(gCString());
      if (name != nullptr) name->SetVisible(1, 0);
      // The new-swatch cell outlives a switch from chips: it takes its row's height back.
      (void)cell->SetSize(grid->GetWidth(), tpw::kSwatchRow, 0);
      if (box != nullptr) (void)box->SetX(5, 0);
      (void)cell->SetPosition(0, y, 0);
      if (listOnly != nullptr) listOnly->SetVisible(1, 0);
      // The bottom is taken as it stands, not added to y, so the cell must be sized and moved
      // before this is read.
      y = cell->GetContentBounds().bottom + 1;
    } else {
      if (name != nullptr) {
        gCString text;
        name->GetText(text);
        name->SetVisible(0, 0);
        control->SetLabel(text);
      }
      (void)cell->SetSize(tpw::kGridCell, tpw::kGridCell, 0);
      // Centres the box across the chip: a box 6 narrower than the cell gets x 3.
      if (box != nullptr) (void)box->SetX((tpw::kGridCell - box->GetWidth()) / 2, 0);
      if (listOnly != nullptr) listOnly->SetVisible(0, 0);
      // The wrap is tested before placing, so a full last row opens no empty one: with eight cells
      // y stays 4, and the ninth goes to x 4 one cell lower.
      if (inRow == tpw::kGridColumns) {
        x = 4;
        y += cell->GetHeight();
        inRow = 0;
      }
      (void)cell->SetPosition(x, y, 0);
      x += tpw::kGridCell;
      cellHeight = cell->GetHeight();
      ++inRow;
    }
  }
  // Here y is still the top of the last chip row, so its height and a margin of 4 are added. In
  // row form y is already past the last row.
  if (!names) y += cellHeight + 4;
  (void)grid->SetHeight(y, 0);
  return y;
}

// The order matters: the entry leaves the array first, the cell is read from the control before
// that is deleted, and the cell goes last because the control refers to it. The index must be
// valid, as it is not checked.
void CKV4ToolboxPanel::DestroySwatchControl(int32_t index) {
  CKV2Button* control = swatches_[index];
  swatches_.RemoveAt(index);
  CWidget* cell = control != nullptr ? control->GetWidget() : nullptr;
  delete control;
  if (cell != nullptr && cell->GetParent() != nullptr)
    (void)cell->GetParent()->DeleteChild(cell, 0);
}

// List 1 removes every swatch cell, otherwise the one with the record's id. An id of all ones with
// another list removes nothing.
gCStatus CKV4ToolboxPanel::RemoveSwatchCells(const SwatchRemoval& record, uint32_t redraw,
                                             uint32_t relayout) {
  if (record.list == 1) {
    while (swatches_.Count() > 0) DestroySwatchControl(swatches_.Count() - 1);
  } else if (record.id != 0xFFFFFFFFu) {
    // The loop ends after the removal, since the entries behind it have moved down by one.
    for (int32_t i = 0; i < swatches_.Count(); ++i)
      if (swatches_[i] != nullptr && swatches_[i]->GetWidget() != nullptr &&
          swatches_[i]->GetWidget()->GetUserData(0) == record.id) {
        DestroySwatchControl(i);
        break;
      }
  }
  // With no swatch left the section is offered for removal instead of being laid out.
  if (relayout != 0) {
    if (swatches_.Count() > 0)
      (void)LayoutSection(tbx::kKindSwatches, nullptr, redraw);
    else
      (void)RemoveSectionIfEmpty(tbx::kKindSwatches, nullptr, redraw);
  }
  return kStatusOk;
}

// Throws all swatch cells away and makes them again from the manager's list 1. Without a manager
// the present cells stay.
gCStatus CKV4ToolboxPanel::RebuildSwatches(uint32_t redraw) {
  CKV3SwatchManager* manager = Swatches();
  if (manager == nullptr) return kStatusOk;
  BackdropUpdateHold hold(GetRootWidget());
  // Relayout is 0 so that the emptied section is not put up for removal just before it is filled
  // again.
  const gCStatus removed = RemoveSwatchCells(SwatchRemoval{0xFFFFFFFFu, 1}, 0, 0);
  if (removed != kStatusOk) return removed;
  if (CWidget* section = GetSection(tbx::kKindSwatches, false)) (void)LayoutSection(1, section, 0);
  if (const SwatchList* list = manager->GetList(1))
    for (const auto& record : *list)
      if (record != nullptr) (void)AddSwatchCell(*record);
  if (CWidget* section = GetSection(tbx::kKindSwatches, false)) (void)LayoutSection(1, section, 0);
  // Released before the restack and not at the end of the scope, so that the restack does not run
  // under the hold.
  hold.Release();
  if (redraw != 0) RestackSections(redraw, 1);
  return kStatusOk;
}

// Shows the rename field over the swatch's cell with the name selected, and notes the swatch id in
// the field's user data 0. Only named rows can be renamed in place: with chips it just redraws if
// asked.
gCStatus CKV4ToolboxPanel::StartSwatchRename(uint32_t swatchId, uint32_t redraw) {
  if (!IsShown()) return kStatusOk;
  if (!NamesShown()) {
    if (redraw != 0) UpdateRoot();
    return kStatusOk;
  }
  CKV3SwatchManager* manager = Swatches();
  if (manager == nullptr) return kStatusOk;
  CKV2Button* control = FindSwatchControl(swatchId);
  CKV3SwatchInfo* record = manager->GetSwatchInfo(swatchId);
  CWidget* edit = rename_ != nullptr ? rename_->GetWidget() : nullptr;
  CTxEdWidget* field = rename_ != nullptr ? rename_->Field() : nullptr;
  if (edit == nullptr || field == nullptr) return kStatusResourceNotFound;
  if (control == nullptr || control->GetWidget() == nullptr || record == nullptr) return kStatusOk;
  // Scrolling comes first because the field's place is worked out from where the cell then stands.
  const gCStatus scrolled = ScrollSwatchIntoView(swatchId, control);
  if (scrolled != kStatusOk) return scrolled;
  // The cell's top in the field's parent, through grid, section, content and viewport.
  CWidget* cell = control->GetWidget();
  IPoint top = cell->GetPosition();
  // The position starts in the grid's coordinates and each step lifts it one parent up. A cell at
  // 50 in a grid at 20 in a section at 100 is at 170 there. A field 10 lower than the cell in
  // height then sits 5 below the cell's top.
  for (CWidget* w = cell->GetParent(); w != nullptr && w != edit->GetParent(); w = w->GetParent())
    w->LocalToParent(top);
  (void)edit->SetY(top.y + (cell->GetHeight() - edit->GetHeight()) / 2, 0);
  edit->SetVisible(1, 0);
  gCString text = record->name;
  if (text.IsEmpty() || text == gCString(u"%%")) GetAppString(&text, tpw::kUnnamedText, 0);
  (void)field->SetText(text, 1, 0);
  field->TakeFocus(1);
  (void)field->SelectAll(0);
  // A field that already holds the capture is not pushed again, which matters when
  // ScrollSwatchIntoView restarts an open rename.
  if (CBackdrop::GetCaptureWidget() != field) (void)CBackdrop::PushEditCapture(field);
  (void)edit->SetUserData(0, swatchId);
  if (redraw != 0) UpdateRoot();
  return kStatusOk;
}

// When the scroll moved the cells, a rename open on another swatch is started again so that its
// field follows its cell. That call comes back here with the field's own id, which fails the test
// below, so the two methods do not call each other endlessly.
gCStatus CKV4ToolboxPanel::ScrollSwatchIntoView(uint32_t swatchId, CKV2Button* control) {
  if (control == nullptr) control = FindSwatchControl(swatchId);
  if (control == nullptr || !MoveCellIntoView(control->GetWidget())) return kStatusOk;
  CWidget* edit = rename_ != nullptr ? rename_->GetWidget() : nullptr;
  if (edit != nullptr && edit->IsVisible() != 0 && edit->GetUserData(0) != swatchId)
    (void)StartSwatchRename(static_cast<uint32_t>(edit->GetUserData(0)), 0);
  if (scrollBar_ != nullptr) scrollBar_->UpdateThumbPosition(0);
  return kStatusOk;
}
