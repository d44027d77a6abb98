/*
 * Stacks list rows by their present heights and sizes the contents to match before the scroll
 * bar's thumb is worked out. A row whose height changes therefore needs a new pass. The scroll bar
 * is built here over the same view and contents.
 */
#include "ui/floating/stylus/StylusRowLayout.h"

#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV3ScrollBar.h"

void LayoutStylusRows(const gCArray<CWidget*>& rows, CWidget* contents, CKV3ScrollBar* scroll,
                      CWidget* from, CWidget* root, uint32_t redraw) {
  if (contents == nullptr) return;
  int32_t start = 0;
  // A null or unknown `from` matches no row and leaves the start at 0, so the whole list is
  // stacked.
  for (int32_t i = 0; i < rows.Count(); ++i)
    if (rows[i] == from) start = i;
  int32_t y = 0;
  if (start > 0) {
    CWidget* above = rows[start - 1];
    y = above->GetPosition().y + above->GetHeight() + 2;
  }
  // Unlike y, `bottom` leaves out the gap: two rows of 40 stand at 0 and 42, and the contents
  // become 83 high.
  int32_t bottom = start > 0 ? y - 2 : 0;
  for (int32_t i = start; i < rows.Count(); ++i) {
    (void)rows[i]->SetPosition(rows[i]->GetPosition().x, y, 0);
    bottom = y + rows[i]->GetHeight();
    y = bottom + 2;
  }
  (void)contents->SetSize(contents->GetWidth(), rows.Count() > 0 ? bottom + 1 : 0, 0);
  if (scroll != nullptr) {
    scroll->UpdateThumbSize();
    scroll->UpdateThumbPosition(redraw);
  }
  if (redraw != 0 && root != nullptr) root->Update();
}

CKV3ScrollBar* MakeStylusScrollBar(gCCmdTarget* owner, CWidget* bar, uint32_t id, CWidget* view,
                                   CWidget* contents) {
  auto* scroll = new CKV3ScrollBar();
  scroll->SetWidget(bar);
  scroll->SetOwner(owner);
  scroll->SetControlId(id);
  CKV3ScrollBarConstruction construction;
  construction.view = view;
  construction.content = contents;
  if (scroll->Attach(&construction) != 0) {
    delete scroll;
    return nullptr;
  }
  return scroll;
}
