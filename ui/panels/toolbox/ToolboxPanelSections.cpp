// The toolbox panel's sections: one a kind, titled and sorted by title, folding under their
// headers, stacked one pixel apart in the content that scrolls inside the viewport.
#include "framework/shell/AppResources.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"
#include "ui/panels/toolbox/ToolboxPanelText.h"

namespace {

namespace tps = toolbox_panel_ids;

// Accepts null, so ToggleSection can pass on the result of its search untested.
CWidget* SectionGrid(CWidget* section) {
  return section != nullptr ? section->FindChildById(tps::kSectionGrid) : nullptr;
}

}  // namespace

// Finds the section of a kind, or builds one when asked to. User data 1 of a section holds its
// kind and user data 2 its folded flag; a new section starts open. Null means that there is none
// or that building it failed.
CWidget* CKV4ToolboxPanel::GetSection(uint32_t kind, bool create) {
  for (CWidget* section : sections_)
    if (section != nullptr && section->GetUserData(1) == kind) return section;
  if (!create || content_ == nullptr) return nullptr;
  CWidget* section = LoadWidget(tps::kSection);
  if (section == nullptr) return nullptr;
  (void)section->SetUserData(1, kind);
  (void)section->SetUserData(2, 0);
  // Until the content has taken the section as a child it belongs to this method, which must
  // delete it on failure. After that it is removed through the content.
  if (content_->AddChild(section, 0) != kStatusOk) {
    delete section;
    return nullptr;
  }
  const gCString title = ToolboxSectionTitle(kind);
  if (CWidget* header = section->FindChildById(tps::kSectionHeader)) {
    (void)AddShadedBackdrop(nullptr, nullptr, 1, header);
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(header);
      button->SetOwner(this);
      button->SetControlId(tps::kSectionHeader);
      // Only a button that is both attached and listed is kept; headers_ then owns it and Rebuild
      // deletes it.
      if (button->Attach(0) != 0 || headers_.Add(button) != kStatusOk) delete button;
    }
    (void)header->SetUserData(1, kind);
    if (auto* text = dynamic_cast<CTxWidget*>(header->FindChildById(tps::kSectionTitle)))
      (void)text->SetText(title, 1, 0);
  }
  // The new section goes before the first one whose title sorts after its own, otherwise at the
  // end. With Brushes and Rulers present, Layers goes in at index 1. Untitled sections are passed
  // over in the comparison, and an untitled new one goes last.
  int32_t at = sections_.Count();
  if (!title.IsEmpty())
    for (int32_t i = 0; i < sections_.Count(); ++i) {
      const gCString other =
          ToolboxSectionTitle(static_cast<uint32_t>(sections_[i]->GetUserData(1)));
      if (!other.IsEmpty() && CompareToolboxTitles(other, title) > 0) {
        at = i;
        break;
      }
    }
  if (sections_.InsertAt(at, section) != kStatusOk) {
    (void)content_->DeleteChild(section, 0);
    return nullptr;
  }
  // The swatch section, kind 1, also gets the cell for adding a swatch.
  if (kind == 1) (void)AddNewSwatchCell(section);
  return section;
}

// Flips one section between open and folded, then moves it and the sections below it. A missing
// section, header or grid leaves everything unchanged.
void CKV4ToolboxPanel::ToggleSection(uint32_t kind, uint32_t redraw) {
  CWidget* section = GetSection(kind, false);
  CWidget* header = section != nullptr ? section->FindChildById(tps::kSectionHeader) : nullptr;
  CWidget* grid = SectionGrid(section);
  if (header == nullptr || grid == nullptr) return;
  const bool collapse = section->GetUserData(2) == 0;
  (void)section->SetUserData(2, collapse ? 1 : 0);
  // The hidden grid keeps its height, from which unfolding works out the section's: a header of 20
  // and a grid of 66 give 86.
  grid->SetVisible(collapse ? 0 : 1, 0);
  (void)section->SetHeight(collapse ? header->GetHeight() : header->GetHeight() + grid->GetHeight(),
                           0);
  if (auto* arrow = dynamic_cast<CImWidget*>(header->FindChildById(tps::kSectionArrow)))
    (void)arrow->ShowFrame(collapse ? 1 : 0, 0, 0);
  RestackSections(redraw, static_cast<int32_t>(kind));
}

// Stacks sections from the given kind downwards, trusting the positions above it. With -1, or a
// kind that has no section, it starts from the top.
void CKV4ToolboxPanel::RestackSections(uint32_t redraw, int32_t fromKind) {
  int32_t first = 0;
  int32_t y = 0;
  if (fromKind != -1) {
    if (sections_.Count() == 0) {
      SetContentHeight(0, redraw);
      return;
    }
    for (int32_t i = 0; i < sections_.Count(); ++i)
      if (sections_[i]->GetUserData(1) == static_cast<uint64_t>(static_cast<uint32_t>(fromKind))) {
        first = i;
        y = i == 0 ? 0 : sections_[i - 1]->GetContentBounds().bottom + 1;
        break;
      }
  }
  for (int32_t i = first; i < sections_.Count(); ++i) {
    (void)sections_[i]->SetY(y, 0);
    y = sections_[i]->GetContentBounds().bottom + 1;
  }
  // The last gap is taken off again: a last bottom of 120 leaves y at 121 and a height of 120.
  // Without sections the result is 0.
  SetContentHeight(y - 1 > 0 ? y - 1 : 0, redraw);
}

void CKV4ToolboxPanel::SetContentHeight(int32_t height, uint32_t redraw) {
  if (content_ == nullptr || viewport_ == nullptr) return;
  (void)content_->SetHeight(height, 0);
  // Pulls the content down when its end has risen above the viewport's: at viewport 200, height
  // 300 and y -150 the bottom is 150, so y becomes -100.
  if (content_->GetContentBounds().bottom < viewport_->GetHeight())
    (void)content_->SetY(viewport_->GetHeight() - content_->GetHeight(), 0);
  // Must follow the step above, which puts content shorter than the viewport too low: a height of
  // 120 in 200 gives y 80, and this brings it back to 0.
  if (content_->GetPosition().y > 0) (void)content_->SetY(0, 0);
  if (scrollBar_ != nullptr) scrollBar_->UpdateRange();
  if (redraw != 0) UpdateRoot();
}

bool CKV4ToolboxPanel::MoveCellIntoView(CWidget* cell) {
  if (cell == nullptr || viewport_ == nullptr || content_ == nullptr) return false;
  IRect box = cell->GetContentBounds();
  // Carries the box up through the parents into the viewport's coordinates, in which it is
  // compared below.
  for (CWidget* w = cell->GetParent(); w != nullptr && w != viewport_; w = w->GetParent())
    w->LocalToParentRect(box);
  // A cell that just touches an edge does not count as inside: the result is then true although
  // nothing moves.
  if (box.top >= 1 && box.bottom < viewport_->GetHeight()) return false;
  if (box.top < 0)
    (void)content_->MoveBy(0, -box.top, 0);
  else if (box.bottom > viewport_->GetHeight())
    (void)content_->MoveBy(0, viewport_->GetHeight() - box.bottom, 0);
  return true;
}

void CKV4ToolboxPanel::ScrollCellIntoView(CKV2Control* control, uint32_t redraw) {
  BackdropUpdateHold hold(GetRootWidget());
  if (control != nullptr && control->GetWidget() != nullptr) {
    (void)MoveCellIntoView(control->GetWidget());
    if (scrollBar_ != nullptr) scrollBar_->UpdateThumbPosition(0);
  }
  hold.Release();
  if (redraw != 0) UpdateRoot();
}

// Throws away all controls and sections and builds them again from the toolbox. The controls are
// deleted before the widgets they sit on, and the arrays are emptied so that no deleted pointer
// stays behind.
void CKV4ToolboxPanel::Rebuild(uint32_t redraw) {
  BackdropUpdateHold hold(GetRootWidget());
  for (CKV2Button* control : items_) delete control;
  for (CKV2Button* control : swatches_) delete control;
  (void)items_.RemoveAll();
  (void)swatches_.RemoveAll();
  currentLayer_ = nullptr;
  for (CKV2Button* control : headers_) delete control;
  (void)headers_.RemoveAll();
  (void)sections_.RemoveAll();
  // The sections are children of the content, so this call frees them; they are not deleted one by
  // one.
  if (content_ != nullptr) (void)content_->DeleteAllChildren(0);
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (toolbox != nullptr) {
    (void)RebuildSwatches(0);
    gCArray<CKV4ToolboxObject*> objects;
    (void)toolbox->CollectObjects(objects);  // a shorter list under memory pressure shows less
    for (CKV4ToolboxObject* object : objects) (void)AddItem(object, 0, 0);
    // Layout waits for a second pass, when the cells of all objects have been added.
    for (CKV4ToolboxObject* object : objects)
      if (object != nullptr) (void)LayoutSection(object->GetKind(), nullptr, 0);
  }
  int32_t y = 0;
  for (CWidget* section : sections_) {
    (void)section->SetY(y, 0);
    y = section->GetContentBounds().bottom + 1;
  }
  hold.Release();
  // With sections present, y - 1 is the bottom of the last one.
  SetContentHeight(sections_.Count() > 0 ? y - 1 : 0, redraw);
}
