// The swatch panel's sections and items: a section per list (the global one without a header,
// the local one under a header that folds it), each item a button over a chip and a name, laid
// out as rows with names or as a grid of chips, and the content kept inside its viewport.
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchPaneIds.h"
#include "ui/panels/SwatchPlusMark.h"

namespace {

namespace swi = swatch_pane_ids;

// Eight chips of 22 and a margin of 4 on each side take a width of 184.
constexpr int32_t kGridChip = 22;
constexpr int32_t kGridColumns = 8;
constexpr int32_t kListRow = 30;

// Null for a null section too, so a caller that has tested the holder may use the section without
// a test of its own.
CWidget* HolderOf(CWidget* section) {
  return section != nullptr ? section->FindChildById(swi::kSectionHolder) : nullptr;
}

// 0 for a section without a header, which puts its holder at the very top.
int32_t HeaderHeight(CWidget* section) {
  CWidget* header = section != nullptr ? section->FindChildById(swi::kSectionHeader) : nullptr;
  return header != nullptr ? header->GetHeight() : 0;
}

// Does nothing for a null widget or one that is not a CCoWidget.
void ColourWidget(CWidget* widget, uint32_t colour) {
  if (auto* coloured = dynamic_cast<CCoWidget*>(widget)) (void)coloured->SetColour(colour, 0);
}

// A shrunken name moves down by its final size.
int32_t NameYForSize(int32_t points, int32_t keep) {
  // Sizes 11 and 12 share 7, and from 14 up the name stays where it is.
  if (points <= 10) return 9;
  if (points <= 12) return 7;
  if (points == 13) return 6;
  return keep;
}

}  // namespace

// Sections are recognised by their user data: slot 1 holds the list's kind, slot 2 is non-zero
// while the section is folded. With create false this is a pure lookup. Otherwise a missing
// section is loaded, put into the content, given its add item and entered in sections_, but not
// laid out. Null means absent or failed.
CWidget* CKV3SwatchPane::GetSection(uint32_t kind, bool create) {
  for (CWidget* section : sections_)
    if (section != nullptr && section->GetUserData(1) == kind) return section;
  if (!create || content_ == nullptr) return nullptr;
  CWidget* section = LoadWidget(swi::kSection);
  if (section == nullptr) return nullptr;
  (void)section->SetUserData(1, kind);
  (void)section->SetUserData(2, 0);
  // Until the content takes the section it is deleted directly; after that, a failure has to
  // remove it through DeleteChild.
  if (content_->AddChild(section, 0) != kStatusOk) {
    delete section;
    return nullptr;
  }
  CWidget* header = section->FindChildById(swi::kSectionHeader);
  if (kind == 0) {
    // Without the header HeaderHeight gives 0 and ToggleSection has nothing to fold.
    if (header != nullptr) (void)section->DeleteChild(header, 0);
    (void)CreateAddItem(kind, section);
    // Inserted in front, while the other kind is appended, so section 0 is stacked on top
    // whichever was created first.
    if (sections_.InsertAt(0, section) != kStatusOk) {
      (void)content_->DeleteChild(section, 0);
      return nullptr;
    }
    return section;
  }
  if (header != nullptr) {
    (void)AddShadedBackdrop(nullptr, nullptr, 1, header);
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(header);
      button->SetOwner(this);
      button->SetControlId(swi::kSectionHeader);
      if (button->Attach(0) != 0) {
        delete button;
      } else {
        // The former button is given up only once the new one is attached. One member is enough,
        // since only the section with a header has such a button.
        delete sectionButton_;
        sectionButton_ = button;
      }
    }
    (void)header->SetUserData(1, kind);
    if (auto* title = dynamic_cast<CTxWidget*>(header->FindChildById(swi::kSectionTitle))) {
      gCString text;
      GetAppString(&text, swi::kLocalTitle, 0);
      text.MakeUpper();
      (void)title->SetText(text, 1, 0);
    }
  }
  (void)CreateAddItem(kind, section);
  if (sections_.Add(section) != kStatusOk) {
    (void)content_->DeleteChild(section, 0);
    return nullptr;
  }
  return section;
}

// Builds the section's last cell from the ordinary item template. Its button goes into the
// section's attachment slot 0 and not into the swatch groups, so FindSwatchItem and the removal
// loops never meet it, while LayoutSection fetches it from the slot. On failure both button and
// widget are freed here.
gCStatus CKV3SwatchPane::CreateAddItem(uint32_t kind, CWidget* section) {
  CWidget* holder = HolderOf(section);
  if (holder == nullptr) return kStatusBadParameter;
  CWidget* item = LoadWidget(swi::kItem);
  if (item == nullptr) return kStatusCreateFailed;
  item->SetId(swi::kAddItem);
  item->SetOpacity(180, 0);
  (void)item->SetUserData(1, kind);
  auto* button = new CKV2Button();
  if (button == nullptr) {
    delete item;
    return kStatusNoMemory;
  }
  button->SetWidget(item);
  button->SetOwner(this);
  button->SetControlId(swi::kAddItem);
  if (button->Attach(0) != 0) {
    delete button;
    delete item;
    return kStatusCreateFailed;
  }
  DressSwatchAddCell(item->FindChildById(swi::kChip), item->FindChildById(swi::kName));
  if (holder->AddChild(item, 0) != kStatusOk) {
    delete button;
    delete item;
    return kStatusCreateFailed;
  }
  (void)section->SetAttachment(0, button);
  return kStatusOk;
}

// Adds one swatch to the end of its list, creating the section if this is the first. Only the item
// is built: the caller has to run LayoutSection afterwards to give it a place.
gCStatus CKV3SwatchPane::AddSwatchItem(const CKV3SwatchInfo& record) {
  if (record.list > 1) return kStatusBadParameter;
  CWidget* holder = HolderOf(GetSection(record.list, true));
  if (holder == nullptr) return kStatusBadParameter;
  CWidget* item = LoadWidget(swi::kItem);
  if (item == nullptr) return kStatusCreateFailed;
  auto* button = new CKV2Button();
  if (button == nullptr) {
    delete item;
    return kStatusNoMemory;
  }
  button->SetWidget(item);
  button->SetOwner(this);
  button->SetControlId(swi::kItem);
  (void)item->SetUserData(0, record.id);
  (void)item->SetUserData(1, record.list);
  if (button->Attach(0) != 0) {
    delete button;
    delete item;
    return kStatusCreateFailed;
  }
  // The button is passed along because it is not in a group yet, and a search by id would not find
  // it.
  UpdateSwatchItem(record, button, 0);
  gCArray<CKV2Control*>& group = Group(record.list);
  if (group.Add(button) != kStatusOk) {
    delete button;
    delete item;
    return kStatusNoMemory;
  }
  if (holder->AddChild(item, 0) != kStatusOk) {
    // The entry just added is the last one, so taking that off restores the group before its
    // button is deleted.
    group.RemoveAt(group.Count() - 1);
    delete button;
    delete item;
    return kStatusCreateFailed;
  }
  return kStatusOk;
}

// Brings an item's name and chip in line with its record. A null item is looked up by the record's
// id, and nothing happens if there is none.
void CKV3SwatchPane::UpdateSwatchItem(const CKV3SwatchInfo& record, CKV2Control* item,
                                      uint32_t redraw) {
  if (item == nullptr) item = FindSwatchItem(record.id);
  CWidget* widget = item != nullptr ? item->GetWidget() : nullptr;
  if (widget == nullptr) return;
  if (auto* name = dynamic_cast<CTxWidget*>(widget->FindChildById(swi::kName))) {
    // Two percent signs are the stored form of "no name". They are shown as a text from the
    // resources, fainter than a real name.
    if (record.name == gCString(u"%%")) {
      gCString text;
      GetAppString(&text, swi::kUnnamedText, 0);
      (void)name->SetText(text, 1, 0);
      name->SetOpacity(80, 0);
    } else {
      (void)name->SetPointSize(14.0f, 1, 0);
      (void)name->SetText(record.name, 1, 0);
      name->SetOpacity(170, 0);
      const int32_t room = (content_ != nullptr ? content_->GetWidth() : 0) - 35;
      bool shrank = false;
      // The size was set back to 14 above, so a shorter name grows again. It then drops a point at
      // a time until the name fits: at most 14, 13, 12, 11, 10, 9, where the test for less than 10
      // ends it.
      for (int32_t step = 0; step < 6; ++step) {
        if (name->GetWidth() <= room || name->GetPointSize() < 10.0f) break;
        (void)name->SetPointSize(name->GetPointSize() - 1.0f, 1, 0);
        shrank = true;
      }
      if (shrank) {
        // Rounded, so a size a hair under 13 counts as 13 and not as 12.
        const auto points = static_cast<int32_t>(name->GetPointSize() + 0.5f);
        (void)name->SetY(NameYForSize(points, name->GetPosition().y), 0);
      }
    }
  }
  // Only the lower 24 bits of the record's colour count: 0x00336699 becomes 0xFF336699.
  ColourWidget(widget->FindChildById(swi::kChip), 0xFF000000u | (record.colour & 0xFFFFFFu));
  if (redraw != 0) widget->Update();
}

// Searches list 0 before list 1, and gives null when no item carries the id.
CKV2Control* CKV3SwatchPane::FindSwatchItem(uint32_t id) const {
  for (const gCArray<CKV2Control*>* group : {&global_, &local_})
    for (CKV2Control* item : *group)
      if (item != nullptr && item->GetWidget() != nullptr &&
          item->GetWidget()->GetUserData(0) == id)
        return item;
  return nullptr;
}

// Places a section's items and add item, then sizes holder and section to fit. Kinds above 1 are
// accepted and ignored. With redraw 0 the sections are not restacked, so a caller laying out
// several has to call StackSections at the end.
gCStatus CKV3SwatchPane::LayoutSection(uint32_t kind, uint32_t redraw) {
  if (kind > 1) return kStatusOk;
  CWidget* section = GetSection(kind, false);
  CWidget* holder = HolderOf(section);
  if (holder == nullptr) return kStatusBadParameter;
  const bool names = NamesShown();
  ColourWidget(holder, names ? 0xFFE6E6E6u : 0xFFFFFFFFu);
  gCArray<CKV2Control*> walk;
  for (CKV2Control* item : Group(kind)) (void)walk.Add(item);
  // Appended last, so the add item always follows the swatches.
  if (auto* add = dynamic_cast<CKV2Control*>(section->GetAttachment(0))) (void)walk.Add(add);
  int32_t x = 4, y = names ? 1 : 4, inRow = 0, rowHeight = kGridChip;
  for (CKV2Control* item : walk) {
    CWidget* widget = item != nullptr ? item->GetWidget() : nullptr;
    if (widget == nullptr) continue;
    auto* name = dynamic_cast<CTxWidget*>(widget->FindChildById(swi::kName));
    CWidget* chip = widget->FindChildById(swi::kChip);
    CWidget* decoration = widget->FindChildById(swi::kDecoration);
    if (!names) {
      if (name != nullptr) {
        gCString text;
        name->GetText(text);
        name->SetVisible(0, 0);
        // The grid hides the name, so its text goes to the button's label; the rows show it and
        // empty the label again.
        item->SetLabel(text);
      }
      (void)widget->SetSize(kGridChip, kGridChip, 0);
      if (chip != nullptr)
        (void)chip->SetPosition((kGridChip - chip->GetWidth()) / 2, chip->GetPosition().y, 0);
      if (decoration != nullptr) decoration->SetVisible(0, 0);
      // The wrap comes before the ninth chip is placed, so a row of exactly eight opens no empty
      // one. With nine swatches, the ninth is at (4,26) and the add item at (26,26); y ends at 26
      // + 22 + 4 = 52 and the holder is 51 high.
      if (inRow == kGridColumns) {
        x = 4;
        y += widget->GetHeight();
        inRow = 0;
      }
      (void)widget->SetPosition(x, y, 0);
      x += widget->GetWidth();
      rowHeight = widget->GetHeight();
      ++inRow;
    } else {
      item->SetLabel(gCString());
      if (name != nullptr) name->SetVisible(1, 0);
      (void)widget->SetSize(holder->GetWidth(), kListRow, 0);
      if (chip != nullptr) (void)chip->SetX(5, 0);
      (void)widget->SetPosition(0, y, 0);
      if (decoration != nullptr) decoration->SetVisible(1, 0);
      y = widget->GetContentBounds().bottom + 1;
    }
  }
  if (!names) y += rowHeight + 4;
  (void)holder->SetHeight(y - 1, 0);
  // A folded section shrinks to its header, but the holder keeps its full height, so ToggleSection
  // can unfold it without a new layout.
  const int32_t header = HeaderHeight(section);
  (void)holder->SetY(header, 0);
  (void)section->SetHeight(section->GetUserData(2) != 0 ? header : header + holder->GetHeight(), 0);
  if (redraw != 0) StackSections(redraw, static_cast<int32_t>(kind));
  return kStatusOk;
}

// Sets each section one pixel below the bottom of the one before and fits the content to the last.
// A kind of 0 or more starts at that section, leaving those above it alone; a negative one, or one
// not found, starts at the top.
void CKV3SwatchPane::StackSections(uint32_t redraw, int32_t kind) {
  int32_t first = 0;
  if (kind >= 0)
    for (int32_t i = 0; i < sections_.Count(); ++i)
      if (sections_.GetAtChecked(i)->GetUserData(1) == static_cast<uint64_t>(kind)) first = i;
  for (int32_t i = first; i < sections_.Count(); ++i) {
    CWidget* section = sections_.GetAtChecked(i);
    const int32_t y = i == 0 ? 0 : sections_.GetAtChecked(i - 1)->GetContentBounds().bottom + 1;
    (void)section->SetY(y, 0);
  }
  const int32_t bottom =
      sections_.Count() > 0
          ? sections_.GetAtChecked(sections_.Count() - 1)->GetContentBounds().bottom
          : 0;
  SetContentHeight(bottom, redraw);
}

void CKV3SwatchPane::SetContentHeight(int32_t height, uint32_t redraw) {
  if (content_ == nullptr || viewport_ == nullptr) return;
  (void)content_->SetHeight(height, 0);
  const IRect& box = content_->GetContentBounds();
  // Keeps a shortened content from leaving a gap below it. In a viewport of 300, content cut to
  // 350 while at -200 ends too early and moves to 300 - 350 = -50. Content of 200 would come to
  // 100, and is put back to 0.
  if (box.bottom < viewport_->GetHeight()) {
    (void)content_->SetY(viewport_->GetHeight() - content_->GetHeight(), 0);
    if (content_->GetPosition().y > 0) (void)content_->SetY(0, 0);
  }
  if (scrollBar_ != nullptr) scrollBar_->UpdateRange();
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// Removes the widget through its parent and then deletes the control. The groups are not touched,
// so the caller must drop the entry itself before anything reads it again.
void CKV3SwatchPane::DestroyItem(CKV2Control* item) {
  if (item == nullptr) return;
  CWidget* widget = item->GetWidget();
  if (widget != nullptr && widget->GetParent() != nullptr)
    (void)widget->GetParent()->DeleteChild(widget, 0);
  delete item;
}

// A list of 0xFFFFFFFF means the one swatch with the given id; a list of 0 or 1 means all of that
// list, and the id is ignored. With redraw the section is then laid out, or removed if its last
// swatch has gone. Without it the section stays, even empty.
void CKV3SwatchPane::RemoveSwatchItems(const SwatchRemoval& record, uint32_t redraw) {
  uint32_t kind = record.list;
  if (record.list == 0xFFFFFFFFu) {
    CKV2Control* item = FindSwatchItem(record.id);
    if (item == nullptr) return;
    // Read now, because the layout below needs the kind after the item has been destroyed.
    kind = static_cast<uint32_t>(item->GetWidget()->GetUserData(1));
    gCArray<CKV2Control*>& group = Group(kind);
    for (int32_t i = 0; i < group.Count(); ++i)
      if (group.GetAtChecked(i) == item) {
        group.RemoveAt(i);
        break;
      }
    DestroyItem(item);
  } else {
    if (kind > 1) return;
    gCArray<CKV2Control*>& group = Group(kind);
    for (CKV2Control* item : group) DestroyItem(item);
    (void)group.RemoveAll();
  }
  if (redraw == 0) return;
  if (Group(kind).Count() == 0)
    RemoveSection(kind, redraw);
  else
    (void)LayoutSection(kind, redraw);
}

// A negative kind empties both lists. The sections themselves stay, ready to be filled again.
void CKV3SwatchPane::ClearSwatchItems(int32_t kind) {
  if (kind < 0 || kind == 1) RemoveSwatchItems({0, 1}, 0);
  if (kind < 0 || kind == 0) RemoveSwatchItems({0, 0}, 0);
  StackSections(0, -1);
}

void CKV3SwatchPane::RemoveSection(uint32_t kind, uint32_t redraw) {
  CWidget* section = GetSection(kind, false);
  CWidget* holder = HolderOf(section);
  if (holder == nullptr) return;
  // Any child other than the add item means the section is still in use, and it is kept.
  for (int32_t i = 0; i < holder->GetChildCount(); ++i)
    if (holder->GetChild(i)->GetId() != swi::kAddItem) return;
  gCArray<CKV2Control*>& group = Group(kind);
  // Walked backwards, so RemoveAt does not shift the entries still to be visited.
  for (int32_t i = group.Count() - 1; i >= 0; --i) {
    CKV2Control* item = group.GetAtChecked(i);
    if (item != nullptr && item->GetWidget() != nullptr &&
        item->GetWidget()->GetParent() == holder) {
      group.RemoveAt(i);
      delete item;
    }
  }
  // The header button goes only with the section its header belongs to; removing the other one
  // leaves it alone.
  if (sectionButton_ != nullptr && sectionButton_->GetWidget() != nullptr &&
      sectionButton_->GetWidget()->GetParent() == section) {
    delete sectionButton_;
    sectionButton_ = nullptr;
  }
  // Out of the array before the widget is deleted, so StackSections below does not read a dead
  // section.
  for (int32_t i = 0; i < sections_.Count(); ++i)
    if (sections_.GetAtChecked(i) == section) {
      sections_.RemoveAt(i);
      break;
    }
  if (content_ != nullptr) (void)content_->DeleteChild(section, 0);
  StackSections(redraw, -1);
}

// Flips the fold flag, hides or shows the holder and moves the sections that follow. A section
// without a header is left as it is.
void CKV3SwatchPane::ToggleSection(uint32_t kind) {
  CWidget* section = GetSection(kind, false);
  CWidget* header = section != nullptr ? section->FindChildById(swi::kSectionHeader) : nullptr;
  CWidget* holder = HolderOf(section);
  if (header == nullptr || holder == nullptr) return;
  const bool collapse = section->GetUserData(2) == 0;
  (void)section->SetUserData(2, collapse ? 1 : 0);
  holder->SetVisible(collapse ? 0 : 1, 0);
  (void)section->SetHeight(
      collapse ? header->GetHeight() : header->GetHeight() + holder->GetHeight(), 0);
  if (auto* arrow = dynamic_cast<CImWidget*>(header->FindChildById(swi::kSectionArrow)))
    (void)arrow->ShowFrame(collapse ? 1 : 0, 0, 1);
  StackSections(1, static_cast<int32_t>(kind));
}

// Moves the content just far enough to show the item, given directly or by id. While adding_ is
// set the scrolling is skipped and only the repaint remains. An unknown item is no error.
gCStatus CKV3SwatchPane::ScrollSwatchIntoView(int32_t id, CKV2Control* item, uint32_t redraw) {
  CWidget* root = GetRootWidget();
  if (adding_ == 0) {
    if (item == nullptr && id >= 0) item = FindSwatchItem(static_cast<uint32_t>(id));
    CWidget* widget = item != nullptr ? item->GetWidget() : nullptr;
    if (widget != nullptr && viewport_ != nullptr && content_ != nullptr) {
      IRect box = widget->GetContentBounds();
      // Carries the item's box up through each parent into the viewport's frame, where it can be
      // compared with the visible height.
      for (CWidget* w = widget->GetParent(); w != nullptr && w != viewport_; w = w->GetParent())
        w->LocalToParentRect(box);
      // In a viewport of 300, a box from 290 to 320 moves the content by 300 - 320 = -20, and a
      // top of -12 moves it by 12. The top is tested first, so it wins for an item that sticks out
      // at both ends.
      if (box.top < 1 || box.bottom >= viewport_->GetHeight()) {
        if (box.top < 0)
          (void)content_->MoveBy(0, -box.top, 0);
        else if (box.bottom > viewport_->GetHeight())
          (void)content_->MoveBy(0, viewport_->GetHeight() - box.bottom, 0);
        // The rename field does not move with the content, so an open one is placed again over its
        // row. Passing false keeps StartRename from calling back into this scroll.
        if (rename_ != nullptr && rename_->GetWidget() != nullptr &&
            rename_->GetWidget()->IsVisible() != 0)
          (void)StartRename(static_cast<int32_t>(rename_->GetWidget()->GetUserData(0)), false);
        if (scrollBar_ != nullptr) scrollBar_->UpdateThumbPosition(0);
      }
    }
  }
  if (redraw != 0 && root != nullptr) root->Update();
  return kStatusOk;
}
