/*
 * Runs a library pane with a list of views and categories on one side and a grid of file cells on
 * the other. SelectView is the centre: it resolves which view is meant, fills items_ with copied
 * file references and has BuildItemList make the cells, which refer back to items_ by index.
 * Opening, list clicks and messages about new categories lead there. A click on a cell sets
 * chosenFile_, and a quick second click closes the pane, whereupon OnCleanup hands the file to the
 * owner. Derived panes supply the cells and special views through hooks; a hook that answers zero
 * leaves an event to the shared handling.
 */
#include "ui/panels/ResourcePane.h"

#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/PointRect.h"
#include "framework/core/TextParts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CaptionFit.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace {

namespace rp = resource_pane_ids;

constexpr int32_t kStripGap = 45;
constexpr uint32_t kListButtonRest = 170;

// Reads the low three bytes as red, green and blue and ignores the top byte: 0xFF336699 gives 0.2,
// 0.4 and 0.6. The results come back lightness first, then saturation, so keep that order when
// adding a caller.
void ResourcePaneHsl(uint32_t colour, float& l, float& s) {
  float h = 0.0f;
  RgbToHsl(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
           static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
           static_cast<float>(colour & 0xFFu) / 255.0f, h, l, s);
}

// A null widget, or one that is not a CCoWidget, is passed over quietly, so callers need not test
// first. A blend of 0xFFFFFFFF leaves the widget's blend mode as it is.
void ResourcePaneColour(CWidget* widget, uint32_t colour, uint32_t blend) {
  auto* coloured = dynamic_cast<CCoWidget*>(widget);
  if (coloured == nullptr) return;
  (void)coloured->SetColour(colour, 0);  // a colour change cannot fail
  if (blend != 0xFFFFFFFFu) (void)coloured->SetBlendMode(blend, 0);
}

}  // namespace

// Falls back to grey when the tint has too little colour or is almost white. 0x336699 has
// lightness 0.4 and saturation 0.5, so it is kept here, while the two tints below turn it grey for
// being darker than 0.5.
uint32_t LibraryViewButtonTint(uint32_t colour) {
  float l = 0.0f, s = 0.0f;
  ResourcePaneHsl(colour, l, s);
  return s < 0.3f || l > 0.95f ? rp::kGrey : colour;
}

uint32_t LibraryListTint(uint32_t colour) {
  float l = 0.0f, s = 0.0f;
  ResourcePaneHsl(colour, l, s);
  return s < 0.2f || l < 0.5f || l > 0.95f ? rp::kGrey : colour;
}

// Saturation is not tested here, so a neutral light tint survives: 0xC0C0C0 has lightness of about
// 0.75 and is returned unchanged, though the other two tint functions would replace it with grey.
uint32_t LibraryCellTint(uint32_t colour) {
  float l = 0.0f, s = 0.0f;
  ResourcePaneHsl(colour, l, s);
  return l < 0.5f || l > 0.95f ? rp::kGrey : colour;
}

CKV3ResourcePane::CKV3ResourcePane() {
  contentId = rp::kTree;
  resizable = 1;
  minimumContentHeight = 200;
}

// The scroll bars, the list buttons and the item controls are deleted here because they are kept
// in this class's own members and were not passed to AddControl. Buttons that did go through
// AddControl must not be added to this list.
CKV3ResourcePane::~CKV3ResourcePane() {
  delete categoryBar_;
  delete itemBar_;
  ClearItems();
  DeleteListButtons(categoryButtons_);
  DeleteListButtons(viewButtons_);
  DeleteItemControls();
}

void CKV3ResourcePane::DeleteListButtons(gCArray<CKV2Button*>& buttons) {
  for (CKV2Button* button : buttons) delete button;
  (void)buttons.RemoveAll();
}

void CKV3ResourcePane::DeleteItemControls() {
  for (CKV2Button* control : itemControls_) {
    // lastClicked_ points into this array without owning anything. Left set, it would dangle, and
    // a new control allocated at the same address could pass in ChooseCell for the second click of
    // a pair.
    if (control == lastClicked_) lastClicked_ = nullptr;
    delete control;
  }
  (void)itemControls_.RemoveAll();
}

void CKV3ResourcePane::ClearItems() {
  for (gCFRef* item : items_) delete item;
  (void)items_.RemoveAll();
}

// Stores a heap copy that items_ owns, so the caller's reference may go away; the returned pointer
// is borrowed. With three items, position 1 inserts before the second, while -1 or 3 appends.
// Cells remember their item by index, so inserting in the middle while cells exist makes the later
// ones point at the wrong file until BuildItemList runs again.
gCFRef* CKV3ResourcePane::AddItemReference(const gCFRef& path, int32_t position) {
  auto* copy = new gCFRef(path);
  if (copy == nullptr) return nullptr;
  const gCStatus status = position < 0 || position >= items_.Count()
                              ? items_.Add(copy)
                              : items_.InsertAt(position, copy);
  if (status != kStatusOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// The range check matters because cells can outnumber items_: a view may give its own count
// through GetViewItemCount, and OnButton empties items_ while the cells remain.
gCFRef* CKV3ResourcePane::ItemAt(int32_t index) const {
  return index >= 0 && index < items_.Count() ? items_[index] : nullptr;
}

bool CKV3ResourcePane::WindowShown() const {
  CWidget* content = GetContentWidget();
  return open != 0 && content != nullptr && content->IsVisible() != 0;
}

uint32_t CKV3ResourcePane::CellTint() const {
  return LibraryCellTint(GetUiHost()->GetInterfaceTint());
}

void CKV3ResourcePane::Report(gCStatus status, uint32_t textId) {
  gCString text;
  GetAppString(&text, textId, 0);
  GetUiHost()->ShowErrorMessage(status, text);
}

bool CKV3ResourcePane::IsProgramItem(const gCFRef& item) {
  CKV3ResourceCollection* collection = GetCollection();
  return collection != nullptr && collection->ContainsPath(item);
}

// View numbers from kFirstCategoryView upwards are category ids; those below are special views,
// for which this returns null.
CKV3ResourceCategory* CKV3ResourcePane::ShownCategory() {
  CKV3ResourceCollection* collection = GetCollection();
  if (collection == nullptr || shownView_ < rp::kFirstCategoryView) return nullptr;
  return collection->GetCategoryById(static_cast<uint32_t>(shownView_));
}

// Takes off one point at a time, at most six times, until the caption leaves 6 units of the cell
// free or drops below 10 points. In a cell 100 wide the goal is 94: a stubborn 13-point caption
// ends at 9, a 16-point one at 10. Set the text first, since its width decides the result, and fit
// a caption once only, because the final shift is added to its current y.
void CKV3ResourcePane::FitCaption(CTxWidget* caption, int32_t cellWidth, bool itemCell) {
  if (caption == nullptr) return;
  for (int step = 0; step < 6; ++step) {
    if (caption->GetWidth() <= cellWidth - 6 || caption->GetPointSize() < 10.0f) break;
    (void)caption->SetPointSize(caption->GetPointSize() - 1.0f, 1, 0);  // a failed render keeps it
  }
  // The loop takes whole points off a size that may be fractional, and the offset table below
  // matches whole sizes only.
  const int32_t size = RoundHalfAway(caption->GetPointSize());
  (void)caption->SetPointSize(static_cast<float>(size), 1, 0);
  // Smaller captions are pushed further down to make up for their lost height. In an item cell 12
  // points moves by 1 and 9 points by 3; a size without an entry keeps -1 and is not moved.
  int32_t offset = -1;
  if (itemCell) {
    offset = size == 9 ? 3 : size == 10 || size == 11 ? 2 : size == 12 ? 1 : size == 13 ? 0 : -1;
  } else {
    offset = size == 9 || size == 10 ? 8 : size == 11 || size == 12 ? 7 : size == 13 ? 6 : -1;
  }
  if (offset >= 0) (void)caption->SetY(caption->GetPosition().y + offset, 0);
}

// Returns a button already registered with the pane, or null. If attaching or registering fails,
// the button is deleted and its widget hidden, so the user never sees a button that does nothing.
// Callers must accept null, which also covers a layout without that widget.
CKV3PushButton* CKV3ResourcePane::MakeKindButton(uint32_t id, uint32_t parameter) {
  CWidget* content = GetContentWidget();
  CWidget* widget = content != nullptr ? content->FindChildById(id) : nullptr;
  if (widget == nullptr) return nullptr;
  auto* button = new CKV3PushButton();
  if (button != nullptr) {
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(id);
    if (button->Attach(parameter) == kStatusOk && AddControl(button) == kStatusOk) return button;
    delete button;
  }
  widget->SetVisible(0, 0);
  return nullptr;
}

void CKV3ResourcePane::EnableControl(uint32_t id, bool enabled) {
  if (CKV2Control* control = FindControl(id)) (void)control->SetEnabled(enabled ? 1 : 0, 1, 0);
}

// The order counts: AddViewButtons comes after the viewports and bars are found, because
// AddViewButton moves and resizes the category viewport and its bar to make room.
gCStatus CKV3ResourcePane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusResourceNotFound;
  if (CWidget* shaded = content->FindChildById(rp::kShaded))
    (void)AddShadedBackdrop(shaded->GetLayout(), shaded, 0, nullptr);
  // A missing viewport or inner widget fails the whole creation, but a missing bar widget does
  // not: the bar member stays null, which is why later code tests both bars before use. The member
  // is set only once Attach has succeeded, so it never holds a half-made bar.
  const auto makeBar = [&](uint32_t viewportId, uint32_t innerId, uint32_t barId,
                           CWidget*& viewport, CWidget*& inner, CKV3ScrollBar*& bar) -> gCStatus {
    viewport = content->FindChildById(viewportId);
    inner = viewport != nullptr ? viewport->FindChildById(innerId) : nullptr;
    if (viewport == nullptr || inner == nullptr) return kStatusResourceNotFound;
    CWidget* barWidget = content->FindChildById(barId);
    if (barWidget == nullptr) return kStatusOk;
    auto* scroll = new CKV3ScrollBar();
    if (scroll == nullptr) return kStatusCreateFailed;
    scroll->SetWidget(barWidget);
    scroll->SetOwner(this);
    scroll->SetControlId(barId);
    CKV3ScrollBarConstruction construction;
    construction.view = viewport;
    construction.content = inner;
    if (scroll->Attach(&construction) != kStatusOk) {
      delete scroll;
      return kStatusCreateFailed;
    }
    bar = scroll;
    return kStatusOk;
  };
  if (const gCStatus s = makeBar(rp::kCategoryViewport, rp::kCategoryContent, rp::kCategoryBar,
                                 categoryViewport_, categoryContent_, categoryBar_))
    return s;
  if (const gCStatus s = makeBar(rp::kItemViewport, rp::kItemContent, rp::kItemBar, itemViewport_,
                                 itemContent_, itemBar_))
    return s;
  // The message is stored as parts 0 and 1 of one text id and shown as two lines. BuildItemList
  // later decides whether it is visible.
  if (auto* empty = dynamic_cast<CTxWidget*>(itemViewport_->FindChildById(rp::kEmptyText))) {
    gCString first, second;
    GetAppString(&first, rp::kEmptyText, 0);
    GetAppString(&second, rp::kEmptyText, 1);
    (void)AppendText(first, u"\n");  // a text that cannot grow shows its first part
    (void)AppendText(first, TextView(second));
    (void)empty->SetText(first, 1, 0);  // a failed render shows no text
  }
  // Failure here costs only this button, whose widget is then hidden; the rest of the pane is
  // still created.
  if (CWidget* add = content->FindChildById(rp::kAddCategory)) {
    auto* button = new CKV3PushButton();
    bool made = false;
    if (button != nullptr) {
      button->SetWidget(add);
      button->SetOwner(this);
      button->SetControlId(rp::kAddCategory);
      made = button->Attach(0) == kStatusOk && AddControl(button) == kStatusOk;
      if (!made) delete button;
    }
    if (!made) add->SetVisible(0, 0);
  }
  if (const gCStatus s = AddViewButtons()) return s;
  if (const gCStatus s = SetUp()) return s;
  const uint32_t tint = GetUiHost()->GetInterfaceTint();
  SetTint(&tint);
  return kStatusOk;
}

// Builds one row under parent and adds its button to `into`. User data 1 on the face holds the
// view number, which SelectView, ScrollToViewButton and OnControlClicked read back. It passes
// through uint32_t, so a view of -1 is stored as 0xFFFFFFFF and becomes -1 again when cast to
// int32_t.
CWidget* CKV3ResourcePane::MakeListButton(CWidget* parent, int32_t y, uint32_t slot, int32_t view,
                                          uint32_t colour, const gCString& caption,
                                          gCArray<CKV2Button*>& into) {
  CWidget* widget = LoadWidget(rp::kListButton);
  if (widget == nullptr) return nullptr;
  CWidget* face = widget->FindChildById(rp::kListButtonFace);
  // Until AddChild succeeds the widget belongs to this method, so both failures delete it;
  // afterwards the parent owns it.
  if (face == nullptr || parent->AddChild(widget, 0) != kStatusOk) {
    delete widget;
    return nullptr;
  }
  (void)widget->SetPosition(0, y, 0);
  (void)face->SetUserData(0, slot);
  (void)face->SetUserData(1, static_cast<uint64_t>(static_cast<uint32_t>(view)));
  ResourcePaneColour(face, colour, 5);
  // Below full opacity the button has its hover look, and the shown view's button stands out
  // at full opacity.
  face->SetOpacity(kListButtonRest, 0);
  auto* button = new CKV2Button();
  if (button == nullptr) return nullptr;
  button->SetWidget(face);
  button->SetOwner(this);
  button->SetControlId(rp::kListButtonFace);
  if (button->Attach(0) != kStatusOk || into.Add(button) != kStatusOk) {
    delete button;
    return nullptr;
  }
  button->SetHoverValue(255.0f);
  if (auto* text = dynamic_cast<CTxWidget*>(widget->FindChildById(rp::kListButtonCaption))) {
    (void)text->SetText(caption, 1, 0);  // a failed render shows no text
    // Must follow SetText, as the fit measures the caption's width.
    FitCaption(text, widget->GetWidth(), false);
  }
  return widget;
}

// Loads the strip on the first call and stacks later buttons beneath the earlier ones. With rows
// 30 high, the first one's bottom is 29, so the strip becomes 30 high and the next button starts
// at y 30.
gCStatus CKV3ResourcePane::AddViewButton(int32_t view, uint32_t textId) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusResourceNotFound;
  CWidget* strip = content->FindChildById(rp::kViewStrip);
  if (strip == nullptr) {
    strip = LoadWidget(rp::kViewStrip);
    if (strip == nullptr) return kStatusCreateFailed;
    if (content->AddChild(strip, 0) != kStatusOk) {
      delete strip;
      return kStatusCreateFailed;
    }
  }
  gCString caption;
  GetAppString(&caption, textId, 0);
  const int32_t y = strip->GetChildCount() == 0 ? 0 : strip->GetHeight();
  CWidget* widget =
      MakeListButton(strip, y, static_cast<uint32_t>(view), view,
                     LibraryViewButtonTint(GetUiHost()->GetInterfaceTint()), caption, viewButtons_);
  if (widget == nullptr) return kStatusCreateFailed;
  (void)strip->SetSize(strip->GetWidth(), widget->GetContentBounds().bottom + 1, 0);
  // The category list gives up the height that the strip has gained. A strip at 20 with height 60
  // puts the list's top at 20 + 60 + 45 = 125; with a bottom of 500 the list is then 375 high. The
  // scroll bar must get the same span, and its images are rebuilt for the new height.
  if (categoryViewport_ != nullptr) {
    const int32_t top = strip->GetContentBounds().top + strip->GetHeight() + kStripGap;
    const int32_t bottom = categoryViewport_->GetContentBounds().bottom;
    (void)categoryViewport_->SetPosition(categoryViewport_->GetPosition().x, top, 0);
    (void)categoryViewport_->SetSize(categoryViewport_->GetWidth(), bottom - top, 0);
    if (categoryBar_ != nullptr && categoryBar_->GetWidget() != nullptr) {
      CWidget* bar = categoryBar_->GetWidget();
      (void)bar->SetPosition(bar->GetPosition().x, top, 0);
      (void)bar->SetSize(bar->GetWidth(), bottom - top, 0);
      (void)categoryBar_->RebuildImages(0);
    }
  }
  return kStatusOk;
}

// Makes every category button anew, so none is marked as shown afterwards; callers follow with
// SelectView to press the right one. Pointers to earlier category buttons or rows are invalid
// after this call.
gCStatus CKV3ResourcePane::BuildCategoryList() {
  if (categoryContent_ == nullptr) return kStatusResourceNotFound;
  const uint32_t colour = LibraryListTint(GetUiHost()->GetInterfaceTint());
  (void)categoryContent_->DeleteAllChildren(0);
  DeleteListButtons(categoryButtons_);
  CKV3ResourceCollection* collection = GetCollection();
  int32_t y = 0;
  if (collection != nullptr) {
    if (collection->IsScanned() == 0) (void)collection->Rescan();
    const int32_t count = collection->GetCategoryCount();
    for (int32_t i = 0; i < count; ++i) {
      CKV3ResourceCategory* category = collection->GetCategoryAt(i);
      if (category == nullptr) continue;
      CWidget* widget = MakeListButton(categoryContent_, y, static_cast<uint32_t>(i),
                                       static_cast<int32_t>(category->GetId()), colour,
                                       category->GetName(), categoryButtons_);
      // y advances only when a row was made, so a skipped category leaves no gap.
      if (widget != nullptr) y = widget->GetContentBounds().bottom + 1;
    }
  }
  (void)categoryContent_->SetPosition(categoryContent_->GetPosition().x, 0, 0);
  (void)categoryContent_->SetSize(categoryContent_->GetWidth(), y, 0);
  if (categoryBar_ != nullptr) {
    categoryBar_->UpdateRange();
    categoryBar_->UpdateThumbSize();
    categoryBar_->UpdateThumbPosition(0);
  }
  return kStatusOk;
}

// Scrolls just far enough to bring the category's row into the viewport. In a viewport 300 high, a
// row whose bottom is at 339 gives a shift of -39. When a row sticks out at both ends, the bottom
// test runs last and wins. A special view has no row here, so only the thumb is updated.
void CKV3ResourcePane::ScrollToViewButton(int32_t view) {
  if (categoryViewport_ == nullptr || categoryContent_ == nullptr) return;
  for (CKV2Button* button : categoryButtons_) {
    CWidget* face = button->GetWidget();
    if (face == nullptr || static_cast<int32_t>(face->GetUserData(1)) != view) continue;
    CWidget* row = face->GetParent();
    if (row == nullptr) break;
    const int32_t top = categoryContent_->GetPosition().y + row->GetContentBounds().top;
    const int32_t bottom = categoryContent_->GetPosition().y + row->GetContentBounds().bottom;
    int32_t shift = 0;
    if (top < 0) shift = -top;
    if (bottom > categoryViewport_->GetHeight()) shift = categoryViewport_->GetHeight() - bottom;
    if (shift != 0)
      (void)categoryContent_->SetPosition(categoryContent_->GetPosition().x,
                                          categoryContent_->GetPosition().y + shift, 0);
    break;
  }
  if (categoryBar_ != nullptr) categoryBar_->UpdateThumbPosition(0);
}

// kViewCurrent means the view last selected, and kViewAutomatic means the recent files if there
// are some, otherwise the first category. A current view that is still automatic is resolved the
// same way. Without a collection, or with neither recent files nor a category, it returns
// kStatusOk and leaves the pane as it was.
gCStatus CKV3ResourcePane::SelectView(int32_t view, uint32_t update) {
  CKV3ResourceCollection* collection = GetCollection();
  if (collection == nullptr) return kStatusOk;
  if (view < rp::kFirstCategoryView) {
    if (view == rp::kViewCurrent && currentView_ == rp::kViewAutomatic) view = rp::kViewAutomatic;
    if (view == rp::kViewAutomatic) {
      if (collection->GetRecentFiles().GetItemCount() > 0) {
        view = rp::kViewRecent;
      } else {
        CKV3ResourceCategory* first = collection->GetCategoryAt(0);
        if (first == nullptr) return kStatusOk;
        view = static_cast<int32_t>(first->GetId());
      }
    } else if (view == rp::kViewCurrent) {
      view = currentView_;
    }
  }
  ScrollToViewButton(view);
  // Run over both arrays so that choosing a category releases a pressed view button and the
  // reverse. Other buttons are released only if their state is 1, which leaves the rest untouched.
  const auto press = [view](gCArray<CKV2Button*>& buttons) {
    for (CKV2Button* button : buttons) {
      CWidget* face = button->GetWidget();
      if (face == nullptr) continue;
      if (static_cast<int32_t>(face->GetUserData(1)) == view)
        (void)button->SetPressed(1, 1, 0);
      else if (button->GetState() == 1)
        (void)button->SetPressed(0, 1, 0);
    }
  };
  press(categoryButtons_);
  press(viewButtons_);
  ClearItems();
  if (view == rp::kViewRecent) {
    CKV3ResourceCategory& recent = collection->GetRecentFiles();
    const int32_t count = recent.GetItemCount();
    for (int32_t i = 0; i < count; ++i)
      if (gCFRef* item = recent.GetItem(i))
        if (AddItemReference(*item, -1) == nullptr) return kStatusNoMemory;
  } else if (view < rp::kFirstCategoryView) {
    FillSpecialView(view);
  } else if (CKV3ResourceCategory* category =
                 collection->GetCategoryById(static_cast<uint32_t>(view))) {
    (void)category->Scan(0);
    const int32_t count = category->GetItemCount();
    for (int32_t i = 0; i < count; ++i)
      if (gCFRef* item = category->GetItem(i))
        if (AddItemReference(*item, -1) == nullptr) return kStatusNoMemory;
  }
  // At this hook items_ is filled but no cell exists yet, so a derived pane can still alter the
  // list. shownView_ still names the previous view; the new one is in the argument. OnViewChanged
  // runs after the cells are built.
  OnViewFilled(view);
  shownView_ = view;
  currentView_ = view;
  const gCStatus status = BuildItemList(view);
  if (itemBar_ != nullptr) itemBar_->UpdateThumbPosition(0);
  OnViewChanged(view);
  if (update != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return status;
}

// The default makes no cells. An override may return a cell already added to the given parent or
// one without a parent, which BuildItemList adds, or deletes if that fails. Null skips the index.
CWidget* CKV3ResourcePane::CreateItemCell(int32_t, int32_t, CWidget*) { return nullptr; }
void CKV3ResourcePane::OnItemCellCreated(int32_t, int32_t, CKV2Control*) {}

gCStatus CKV3ResourcePane::BuildItemList(int32_t view) {
  if (itemContent_ == nullptr) return kStatusResourceNotFound;
  // The controls point at the cells, so they go before DeleteAllChildren destroys the widgets.
  DeleteItemControls();
  BeforeBuildItems();
  (void)itemContent_->DeleteAllChildren(0);
  (void)itemContent_->SetPosition(itemContent_->GetPosition().x, 0, 0);
  (void)itemContent_->SetSize(itemContent_->GetWidth(), 0, 0);
  // -1 means the view has one cell for each entry of items_; another value lets a view show cells
  // that have no file reference behind them.
  int32_t count = GetViewItemCount(view);
  if (count == -1) count = items_.Count();
  IPoint at{0, 0};
  int32_t listed = 0;
  for (int32_t i = 0; i < count; ++i) {
    CWidget* cell = CreateItemCell(view, i, itemContent_);
    if (cell == nullptr) continue;
    if (cell->GetParent() == nullptr && itemContent_->AddChild(cell, 0) != kStatusOk) {
      delete cell;
      continue;
    }
    (void)cell->SetUserData(0, static_cast<uint64_t>(i));
    auto* control = new CKV2Button();
    if (control == nullptr) continue;
    control->SetWidget(cell);
    control->SetOwner(this);
    control->SetControlId(cell->GetId());
    control->SetRestValue(255.0f);
    control->SetHoverValue(240.0f);
    if (control->Attach(0) != kStatusOk || itemControls_.Add(control) != kStatusOk) {
      delete control;
      continue;
    }
    ++listed;
    (void)cell->SetPosition(at.x, at.y, 0);
    at.x = cell->GetContentBounds().right + 1;
    // Wraps when another cell of the same width would not fit. With content 300 wide and cells of
    // 100, x runs 0, 100, 200; the third cell's right edge is 299, x becomes 300, and 300 + 100
    // exceeds 300, so the next cell starts a new row. The row height comes from the last cell
    // placed, so cells in a row should be equally high.
    if (at.x + cell->GetWidth() > itemContent_->GetWidth())
      at = {0, cell->GetContentBounds().bottom + 1};
    (void)itemContent_->SetSize(itemContent_->GetWidth(), cell->GetContentBounds().bottom + 1, 0);
    OnItemCellCreated(view, i, control);
  }
  // An incomplete last row gets a filler in the bottom right corner: 7 items in 3 columns leave a
  // remainder of 1, while 6 leave none. The columns > 0 test also guards the division.
  if (listed > 0 && columns > 0 && count % columns != 0) {
    if (CWidget* filler = LoadWidget(rp::kFiller)) {
      (void)filler->DeleteAllChildren(0);
      if (itemContent_->AddChild(filler, 0) == kStatusOk)
        (void)filler->SetPosition(itemContent_->GetWidth() - filler->GetWidth(),
                                  itemContent_->GetHeight() - filler->GetHeight() - 1, 0);
      else
        delete filler;
    }
  }
  if (itemViewport_ != nullptr)
    if (CWidget* empty = itemViewport_->FindChildById(rp::kEmptyText))
      empty->SetVisible(count == 0 ? 1 : 0, 0);
  if (itemBar_ != nullptr) {
    itemBar_->UpdateRange();
    itemBar_->UpdateThumbSize();
    itemBar_->UpdateThumbPosition(0);
  }
  return kStatusOk;
}

void CKV3ResourcePane::TintListButtons(uint32_t colour) {
  for (CKV2Button* button : categoryButtons_) ResourcePaneColour(button->GetWidget(), colour, 5);
  for (CKV2Button* button : viewButtons_) ResourcePaneColour(button->GetWidget(), colour, 5);
}

gCStatus CKV3ResourcePane::ApplyValueToControls(uint32_t colour) {
  TintListButtons(LibraryListTint(colour));
  if (categoryBar_ != nullptr) (void)categoryBar_->SetColour(&colour);
  if (itemBar_ != nullptr) (void)itemBar_->SetColour(&colour);
  SetTint(&colour);
  return kStatusOk;
}

// The base class resizes first, so the bars' images are rebuilt after its layout; the status
// returned is the base's.
gCStatus CKV3ResourcePane::OnResized(int32_t width, int32_t height) {
  const gCStatus status = CKV3ControlPane::OnResized(width, height);
  if (categoryBar_ != nullptr) (void)categoryBar_->RebuildImages(0);
  if (itemBar_ != nullptr) (void)itemBar_->RebuildImages(0);
  OnScrollBarsRebuilt();
  return status;
}

void CKV3ResourcePane::ResetCategoryButtons() {
  for (CKV2Button* button : categoryButtons_) (void)button->ResetState();
  OnButtonsReset();
}

// An empty path clears the reference, which is how opening and resetting drop an earlier choice so
// that OnCleanup has nothing to report.
void CKV3ResourcePane::SetChosenFile(const gCString& path) {
  (void)chosenFile_.SetPath(path);
  if (path.IsEmpty()) chosenFile_.Clear();
  OnChosenFileChanged(path);
}

gCStatus CKV3ResourcePane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  // Read and zeroed before anything can fail, so one request to keep the contents cannot affect a
  // later opening. Mode 1 skips the rebuilding below and keeps the lists, cells and view.
  const uint32_t mode = keepContents_;
  keepContents_ = 0;
  if (const gCStatus s = CKV3ControlPane::OnOpening(zero, update, openParameter)) return s;
  SetChosenFile(gCString());
  if (clickTimer_ == nullptr) clickTimer_.reset(new CTimer());
  lastClicked_ = nullptr;
  if (mode != 1) {
    ResetCategoryButtons();
    ClearItems();
    (void)BuildCategoryList();
    if (CKV3ResourceCollection* collection = GetCollection()) {
      const gCString current = collection->GetCurrentCategoryName();
      if (!current.IsEmpty()) {
        // If the remembered category has no id yet, it is requested by name and the list is built
        // again, so that a category obtained this way has a button for SelectView to press.
        uint32_t id = collection->FindCategory(current);
        if (id == kNotInCollection) {
          if (CKV3ResourceCategory* made = collection->GetCategoryByName(current))
            id = made->GetId();
          (void)BuildCategoryList();
        }
        if (id != kNotInCollection) currentView_ = static_cast<int32_t>(id);
      }
    }
    // A failure is shown to the user instead of being returned, so the opening itself does not
    // fail; AfterOpening is then skipped.
    if (const gCStatus s = SelectView(currentView_, 0)) {
      Report(s, resource_pane_ids::kViewFailed);
      return kStatusOk;
    }
  }
  return AfterOpening(mode);
}

// Tells the owner about the file only for a popup closed with kChooseClose whose chosen file is
// set and still exists. The shown category is recorded first, so a later opening starts there; a
// special view records nothing. The owner receives a pointer to the chosenFile_ member, which the
// next opening clears, so it must copy what it wants to keep.
gCStatus CKV3ResourcePane::OnCleanup(uint32_t animate, uint32_t update, uint64_t result) {
  if (popup != 0 && GetPaneOwner() != nullptr && result == rp::kChooseClose &&
      chosenFile_.IsSet() && chosenFile_.Exists()) {
    CKV3ResourceCollection* collection = GetCollection();
    if (CKV3ResourceCategory* category = ShownCategory(); category != nullptr && collection)
      collection->SetCurrentCategory(category->GetName());
    (void)GetPaneOwner()->HandleMessage(rp::kMsgChosen, reinterpret_cast<uint64_t>(this),
                                        reinterpret_cast<uint64_t>(&chosenFile_), 1);
  }
  return CKV3ControlPane::OnCleanup(animate, update, result);
}

gCStatus CKV3ResourcePane::OnButton(uint64_t result) {
  if (result != 1) {
    // A closed library keeps no key: its window's backdrop takes the focus back, so keys reach
    // the window again rather than a hidden cell or field.
    if (CWidget* tree = GetRootWidget())
      if (CWidget* backdrop = tree->GetBackdrop()) backdrop->TakeFocus(0);
    ClearItems();
  }
  return CKV3ControlPane::OnButton(result);
}

// The flag is cleared again after Open in case the opening ends before OnOpening has consumed it.
gCStatus CKV3ResourcePane::OpenKeepingContents(gCCmdTarget* owner) {
  keepContents_ = 1;
  const gCStatus status = Open(1, 1, 0, owner);
  keepContents_ = 0;
  return status;
}

gCStatus CKV3ResourcePane::CloseKeepingContents() { return Close(1, 1, 1); }

// Refreshing repeats the opening steps, so the chosen file and the first click of a pair are
// forgotten as well.
gCStatus CKV3ResourcePane::RefreshContents() { return OnOpening(0, 1, 0); }

// currentView_ is set to automatic before selecting, so even if SelectView fails the next
// selection of the current view is worked out afresh. Unlike OnOpening, this returns the failure
// as well as showing it.
gCStatus CKV3ResourcePane::ResetToFirstView() {
  SetChosenFile(gCString());
  ResetCategoryButtons();
  ClearItems();
  (void)BuildCategoryList();
  currentView_ = rp::kViewAutomatic;
  const gCStatus status = SelectView(rp::kViewAutomatic, 0);
  if (status == kStatusOk) {
    if (CWidget* root = GetRootWidget()) root->Update();
  } else {
    Report(status, rp::kViewFailed);
  }
  return status;
}

int64_t CKV3ResourcePane::OnKindMessage(uint32_t, uint64_t, uint64_t, int32_t) { return 0; }
int64_t CKV3ResourcePane::OnKindControlPressed(CKV2Control*) { return 0; }
int64_t CKV3ResourcePane::OnKindControlClicked(CKV2Control*) { return 0; }
int64_t CKV3ResourcePane::OnListEvent(CKV2Control*) { return 0; }
gCStatus CKV3ResourcePane::OnItemDeleted(int32_t, const gCFRef&) { return kStatusOk; }
gCStatus CKV3ResourcePane::OnItemRenamed(int32_t, const gCFRef&, const gCString&) {
  return kStatusOk;
}
gCStatus CKV3ResourcePane::AddToToolbox(const gCString&, const gCString&) { return kStatusOk; }

int64_t CKV3ResourcePane::OnControlPressed(CKV2Control* control, uint64_t data) {
  if (const int64_t own = OnKindControlPressed(control)) return own;
  return CKV3ControlPane::OnControlPressed(control, data);
}

int64_t CKV3ResourcePane::OnControlChanged(CKV2Control* control, uint64_t data) {
  if (const int64_t own = OnControlClicked(control)) return own;
  return CKV3ControlPane::OnControlChanged(control, data);
}

int64_t CKV3ResourcePane::OnControlRightClick(CKV2Control* control, uint64_t data) {
  if (const int64_t own = OnListEvent(control)) return own;
  return CKV3ControlPane::OnControlRightClick(control, data);
}

int64_t CKV3ResourcePane::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  // Only 2 counts as handled here; another non-zero answer from the hook is ignored and the shared
  // tests below still run.
  if (OnKindControlClicked(control) == 2) return 2;
  if (control->GetControlId() == rp::kListButtonFace && control->GetWidget() != nullptr) {
    (void)SelectView(static_cast<int32_t>(control->GetWidget()->GetUserData(1)), 1);
    return 2;
  }
  if (control->GetControlId() == rp::kAddCategory) {
    AddCategory();
    return 2;
  }
  return 0;
}

// The derived pane sees every message first, and a non-zero answer from it ends the handling. In
// the answer messages, a carries a gCCmdTarget pointer, and dynamic_cast then checks that it
// really is a pane.
int64_t CKV3ResourcePane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (const int64_t own = OnKindMessage(id, a, b, flag)) return own;
  switch (id) {
    case rp::kMsgMenuChoice:
      return OnMenuChoice(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    case rp::kMsgDialogAnswer:
      return OnDialogAnswer(dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a)),
                            static_cast<int64_t>(b));
    case rp::kMsgPromptAnswer: {
      auto* prompt = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
      // A null b means no text was entered, so the message counts as handled and nothing is
      // renamed.
      if (prompt == nullptr || b == 0) return 3;
      const CKV4DialogCustomData* asked = prompt->FindCommandParam(rp::kDialogCommandKey);
      const CKV4DialogCustomData* item = prompt->FindCommandParam(rp::kMenuItemKey);
      // Prompts opened for another command are answered with 0, leaving them to other handlers.
      // The rename needs both parameters: the command and the index of the item.
      if (asked == nullptr || item == nullptr ||
          static_cast<uint32_t>(asked->value) != rp::kRenameEntry)
        return 0;
      (void)RenameItem(static_cast<int32_t>(item->value), *reinterpret_cast<const gCString*>(b), 1);
      return 3;
    }
    case rp::kMsgCategoryAdded: {
      CKV3ResourceCollection* collection = GetCollection();
      const auto category = static_cast<uint32_t>(b);
      // A hidden pane ignores the notice, since a normal opening rebuilds the category list
      // anyway.
      if (WindowShown() && collection != nullptr &&
          collection->GetCategoryById(category) != nullptr) {
        (void)BuildCategoryList();
        (void)SelectView(static_cast<int32_t>(category), 1);
      }
      return 2;
    }
    case rp::kMsgResetView:
      (void)ResetToFirstView();
      return 3;
    default:
      return 0;
  }
}

// A first click chooses the file, highlights its cell and starts the timer; a second click on the
// same cell within kDoubleClickMs closes the pane. The choice has to be set before that test,
// because OnCleanup reads chosenFile_ while closing.
int64_t CKV3ResourcePane::ChooseCell(CKV2Control* control) {
  if (control == nullptr || control->GetWidget() == nullptr) return 0;
  const auto index = static_cast<int32_t>(control->GetWidget()->GetUserData(0));
  gCFRef* item = ItemAt(index);
  if (item == nullptr) return 2;
  gCString path;
  item->GetPath(&path);
  SetChosenFile(path);
  // items_ holds copies, so changing the recent files does not disturb the cells on screen, even
  // when the recent view is the one shown.
  if (CKV3ResourceCollection* collection = GetCollection()) (void)collection->AddRecentFile(*item);
  if (control == lastClicked_ && clickTimer_ != nullptr &&
      clickTimer_->ElapsedMilliseconds() < rp::kDoubleClickMs) {
    (void)Dismiss(rp::kChooseClose);
    return 2;
  }
  const uint32_t tint = CellTint();
  // Every other cell goes back to white, which leaves one cell highlighted at a time; the last
  // argument keeps the cells' blend mode.
  for (CKV2Button* cell : itemControls_)
    ResourcePaneColour(cell->GetWidget(), cell == control ? tint : rp::kWhite, 0xFFFFFFFFu);
  if (CWidget* root = GetRootWidget()) root->Update();
  lastClicked_ = control;
  if (clickTimer_ != nullptr) clickTimer_->Start();
  return 2;
}
