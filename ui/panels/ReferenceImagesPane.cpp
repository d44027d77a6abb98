/*
 * Lists the program's references as rows with a thumbnail, a show button and a kind button.
 * Opening the pane rebuilds the rows by asking for a count and then a pointer per index; later
 * messages add, redraw or remove single rows. The opaque reference pointer, kept in user data slot
 * 0 of a row and its buttons, ties them together. rowButtons_ fixes the order of the rows and
 * rowControls_ holds their small buttons. Both must be emptied while the widgets still exist,
 * which the shutdown message sees to.
 */
#include "ui/panels/ReferenceImagesPane.h"

#include <algorithm>

#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/ReferenceImagesHook.h"

namespace {

namespace rip = refs_pane_ids;

// Messages and user data slots carry pointers as 64-bit integers; RefOf is the way back for slot
// 0.
uint64_t RefsPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }
void* RefOf(const CWidget* widget) {
  return widget != nullptr ? reinterpret_cast<void*>(widget->GetUserData(0)) : nullptr;
}

}  // namespace

CKV3RefsPane::CKV3RefsPane() {
  contentId = rip::kPane;
  panelStateId = rip::kStateTag;
  resizable = 1;
  minimumContentHeight = 143;
}

// DropRows empties both arrays, so running it here again after the shutdown message does no harm.
CKV3RefsPane::~CKV3RefsPane() {
  DropRows();
  delete scrollBar_;
}

void CKV3RefsPane::DropRows() {
  // Only the controls go here: their widgets go with the tree.
  for (int32_t i = 0; i < rowControls_.Count(); ++i) delete rowControls_.GetAtChecked(i);
  (void)rowControls_.RemoveAll();
  for (int32_t i = 0; i < rowButtons_.Count(); ++i) delete rowButtons_.GetAtChecked(i);
  (void)rowButtons_.RemoveAll();
}

// Puts the pane's origin at the pointer and sets areaMode to 0. Without an application object the
// pointer stays at 0, 0.
gCStatus CKV3RefsPane::PlaceAtPointer(CKV3Pane& pane, WidgetLayout& layout, uint32_t& areaMode) {
  IPoint pointer{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(pointer);
  (void)pane;  // on the screen or in the main window alike: the pointer's own terms
  layout.x = static_cast<float>(pointer.x);
  layout.y = static_cast<float>(pointer.y);
  areaMode = 0;
  return 2;
}

// Changes the position alone; width and height in the layout stay as they came in.
gCStatus CKV3RefsPane::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceAtPointer(*this, layout, areaMode);
}

// Guards the messages that add, redraw or remove rows. What is skipped while the pane is closed is
// made up for by the full rebuild in OnOpening.
bool CKV3RefsPane::RootShown() const {
  CWidget* content = GetContentWidget();
  return content != nullptr && content->IsVisible() != 0 && open != 0;
}

void CKV3RefsPane::ShowMissing() const {
  gCString text;
  GetAppString(&text, rip::kMissingText, 0);
  if (UiHost* host = GetUiHost()) host->ShowErrorMessage(kStatusCreateFailed, text);
}

gCStatus CKV3RefsPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusCreateFailed;
  if (CWidget* area = content->FindChildById(rip::kBackdropArea))
    (void)AddShadedBackdrop(area->GetLayout(), area, 0, nullptr);
  // The images at kImageKind0 plus 0, 1 and 2 are the same marks that AddRow gives to rows of kind
  // 0, 1 and 2. A command of 0 means the click is handled in OnControlChanged.
  const struct {
    uint32_t id, image, command;
  } buttons[] = {{rip::kLoadButton, rip::kImageKind0, rip::kCmdLoad},
                 {rip::kMenuButton, rip::kMenuMark, 0u},
                 {rip::kScrapButton, rip::kImageKind0 + 1, rip::kCmdAddScrap},
                 {rip::kViewButton, rip::kImageKind0 + 2, rip::kCmdAddView}};
  for (const auto& b : buttons) {
    CWidget* widget = content->FindChildById(b.id);
    if (widget == nullptr) return kStatusCreateFailed;
    auto* button = new CKV3PushButton();
    if (button == nullptr) return kStatusCreateFailed;
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(b.id);
    // The pane does not hold the button yet, so a failed Attach has to delete it here.
    if (button->Attach(b.image) != 0) {
      delete button;
      return kStatusCreateFailed;
    }
    if (b.command != 0) {
      // The button runs its command itself and shows the command's name as its tip.
      button->SetLabel(gCString());
      button->SetCommandID(b.command);
      button->SetTextID(b.command);
    }
    if (AddControl(button) != 0) return kStatusCreateFailed;  // AddControl deleted it
  }
  viewport_ = content->FindChildById(rip::kViewport);
  list_ = viewport_ != nullptr ? viewport_->FindChildById(rip::kList) : nullptr;
  // Without a list the pane still opens with its buttons. Both pointers are left null, which
  // RebuildRows, AddRow and LayoutRows test or depend on.
  if (list_ == nullptr) {
    viewport_ = nullptr;
    ShowMissing();
    return kStatusOk;
  }
  if (CWidget* bar = content->FindChildById(rip::kScrollBar)) {
    auto* scroll = new CKV3ScrollBar();
    if (scroll == nullptr) return kStatusCreateFailed;
    scroll->SetWidget(bar);
    scroll->SetOwner(this);
    scroll->SetControlId(rip::kScrollBar);
    CKV3ScrollBarConstruction construction;
    construction.view = viewport_;
    construction.content = list_;
    construction.bottomAnchor = 0;  // a short list stays at the top
    if (scroll->Attach(&construction) != 0) {
      delete scroll;
      return kStatusCreateFailed;
    }
    // Kept outside AddControl, so the destructor is what deletes it.
    scrollBar_ = scroll;
  }
  return kStatusOk;
}

// A non-zero status from the base ends the opening before any row is touched.
gCStatus CKV3RefsPane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  return RebuildRows();
}

gCStatus CKV3RefsPane::RefreshContents() { return OnOpening(0, 0, 0); }

// Starts from an empty list and adds rows in index order, redrawing once at the end instead of per
// row. If nobody answers the count message, count stays 0 and the list stays empty.
gCStatus CKV3RefsPane::RebuildRows() {
  RemoveRows(nullptr, 0);
  if (list_ == nullptr) return kStatusOk;  // reported when the controls were made
  uint32_t count = 0;
  (void)ForwardToUINoFlag(rip::kMsgCount, RefsPtr(this), RefsPtr(&count));
  for (uint32_t i = 0; i < count; ++i) {
    void* reference = nullptr;
    ReferenceLookup lookup;
    lookup.index = static_cast<int32_t>(i);
    lookup.result = &reference;
    (void)ForwardToUINoFlag(rip::kMsgAtIndex, RefsPtr(this), RefsPtr(&lookup));
    // An index that yields no reference is skipped: a count of 3 with nothing at index 1 gives two
    // rows.
    if (reference == nullptr) continue;
    // A row that cannot be made is reported by UpdateRow's second try.
    (void)AddRow(reference);
    (void)UpdateRow(reference, 0);
    UpdateShowButton(reference, nullptr, 0);
  }
  if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

// Searches rowButtons_, so a row can be found only after AddRow has added its row button, the last
// thing it makes.
CWidget* CKV3RefsPane::FindRow(const void* reference) const {
  for (int32_t i = 0; i < rowButtons_.Count(); ++i) {
    CWidget* row = rowButtons_.GetAtChecked(i)->GetWidget();
    if (row != nullptr && RefOf(row) == reference) return row;
  }
  return nullptr;
}

// A reference that already has a row is accepted with kStatusOk and no second row. The thumbnail
// image is created but not drawn here; UpdateRow does that. Once the row is in the list, failures
// go through fail, which undoes what was built so far.
gCStatus CKV3RefsPane::AddRow(void* reference) {
  if (list_ == nullptr || reference == nullptr || FindRow(reference) != nullptr) return kStatusOk;
  CWidget* row = LoadWidget(rip::kRow);
  if (row == nullptr) return kStatusCreateFailed;
  (void)row->SetUserData(0, RefsPtr(reference));
  // A row that was not taken into the list has no parent to delete it, hence the direct delete.
  if (const gCStatus added = list_->AddChild(row, 0); added != 0) {
    delete row;
    return added;
  }
  const auto fail = [&]() {
    // Whatever was bound to the row's widgets goes before them.
    for (int32_t i = rowControls_.Count() - 1; i >= 0; --i) {
      CKV3PushButton* control = rowControls_.GetAtChecked(i);
      if (RefOf(control->GetWidget()) != reference) continue;
      delete control;
      (void)rowControls_.RemoveAt(i, 1);
    }
    (void)list_->DeleteChild(row, 0);
    return kStatusCreateFailed;
  };
  auto* thumbnail = dynamic_cast<CImWidget*>(row->FindChildById(rip::kThumbnail));
  if (thumbnail == nullptr) return fail();
  // The thumbnail is square, 20 less than the row's height and held between 1 and 100: a row 90
  // high gives 70, one 140 high gives 100, one 15 high gives 1.
  const int32_t side = std::max(1, std::min(row->GetHeight() - 20, 100));
  auto* picture = new CImage(side, side);
  // After a successful SetImage the picture is reached through the thumbnail, as UpdateRow does;
  // before that it must be deleted here.
  if (picture == nullptr || picture->GetPixels() == nullptr ||
      thumbnail->SetImage(picture, 0, 0) != 0) {
    delete picture;
    return fail();
  }
  (void)thumbnail->SetSize(side, side, 0);
  if (CWidget* hover = row->FindChildById(rip::kHoverArea)) {
    hover->SetLeftDownCallback(&CKV3RefsPane::OnHoverPressed, this);
    auto* fade = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 0);
    // The heartbeat is set only if the fade could be attached, because OnHoverHeartbeat reads it
    // from attachment slot 0. The press callback works without it.
    if (fade != nullptr && hover->SetAttachment(0, fade) != 0) {
      hover->SetHeartbeatCallback(&CKV3RefsPane::OnHoverHeartbeat, this);
    } else {
      delete fade;
    }
  }
  UiHost* host = GetUiHost();
  uint32_t tint = host != nullptr ? host->GetInterfaceTint() : 0xFFD0D0D0u;
  const int32_t kind = GetReferenceImagesHook().GetKind(reference);
  for (const uint32_t id : {rip::kShowButton, rip::kKindButton}) {
    CWidget* widget = row->FindChildById(id);
    // A row tree lacking one of these buttons is still accepted, with the other button working.
    if (widget == nullptr) continue;
    (void)widget->SetUserData(0, RefsPtr(reference));
    auto* button = new CKV3PushButton();
    if (button == nullptr) return fail();
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(id);
    uint32_t image = rip::kShowIcons;
    if (id == rip::kShowButton) {
      gCString label;
      GetAppString(&label, rip::kShowText, 0);
      button->SetLabel(label);
    } else {
      // An unknown kind of -1 is clamped to 0 and gets the image mark; kind 2 gets kImageKind0 +
      // 2.
      image = rip::kImageKind0 + static_cast<uint32_t>(std::clamp(kind, 0, 2));
    }
    if (button->Attach(image) != 0 || rowControls_.Add(button) != 0) {
      delete button;
      return fail();
    }
    (void)button->SetColour(&tint);
    // Slot 6 of the row keeps the show button for later calls of UpdateShowButton. This first call
    // passes the button itself, because FindRow cannot see the row yet.
    if (id == rip::kShowButton) {
      (void)row->SetUserData(6, RefsPtr(button));
      UpdateShowButton(reference, button, 0);
    }
  }
  auto* rowButton = new CKV2Button();
  if (rowButton == nullptr) return fail();
  rowButton->SetWidget(row);
  rowButton->SetOwner(this);
  rowButton->SetControlId(rip::kRow);
  if (rowButton->Attach(0) != 0 || rowButtons_.Add(rowButton) != 0) {
    delete rowButton;
    return fail();
  }
  // Starting at the new row leaves the rows above it where they are.
  LayoutRows(rowButton, 0);
  return kStatusOk;
}

// Redraws the reference into the image the thumbnail already has. A missing row is made first, so
// an "added" and a "changed" message can share this path; a second failure is shown to the user.
gCStatus CKV3RefsPane::UpdateRow(void* reference, uint32_t redraw) {
  CWidget* row = FindRow(reference);
  if (row == nullptr) {
    if (AddRow(reference) != kStatusOk || (row = FindRow(reference)) == nullptr) {
      ShowMissing();
      return kStatusCreateFailed;
    }
  }
  if (auto* thumbnail = dynamic_cast<CImWidget*>(row->FindChildById(rip::kThumbnail))) {
    if (CImage* picture = thumbnail->GetImage()) {
      (void)GetReferenceImagesHook().DrawInto(reference, picture);
      thumbnail->Invalidate(1);
    }
  }
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

// A null button is looked up through the row's slot 6, and a reference without a row is ignored.
// The result goes into slot 5 of the button's widget, where 1 tells OnHoverHeartbeat to leave the
// opacity alone.
void CKV3RefsPane::UpdateShowButton(void* reference, CKV3PushButton* button, uint32_t redraw) {
  if (button == nullptr) {
    CWidget* row = FindRow(reference);
    if (row == nullptr) return;
    button = reinterpret_cast<CKV3PushButton*>(row->GetUserData(6));
  }
  CWidget* widget = button != nullptr ? button->GetWidget() : nullptr;
  if (widget == nullptr) return;
  // For a shown reference the opacity is not set here, since the hover fade drives it.
  if (GetReferenceImagesHook().IsShown(reference)) {
    (void)button->SetIconFrame(0, 0);
    (void)widget->SetUserData(5, 0);
  } else {
    // A hidden reference keeps its button in full view.
    widget->SetOpacity(255, 0);
    (void)button->SetIconFrame(1, 0);
    (void)widget->SetUserData(5, 1);
  }
  if (redraw != 0) widget->Update();
}

// A null reference matches every row, which is how RebuildRows clears the list.
void CKV3RefsPane::RemoveRows(const void* reference, uint32_t redraw) {
  const auto matches = [&](const CWidget* widget) {
    return reference == nullptr || RefOf(widget) == reference;
  };
  // The small buttons go before the rows because their widgets sit inside the row trees; once a
  // row is deleted, GetWidget() would give a dead pointer. Counting down keeps RemoveAt from
  // shifting entries still to be visited.
  for (int32_t i = rowControls_.Count() - 1; i >= 0; --i) {
    CKV3PushButton* control = rowControls_.GetAtChecked(i);
    CWidget* widget = control->GetWidget();
    if (!matches(widget)) continue;
    if (CWidget* parent = widget != nullptr ? widget->GetParent() : nullptr)
      (void)parent->DeleteChild(widget, 0);
    delete control;
    (void)rowControls_.RemoveAt(i, 1);
  }
  for (int32_t i = rowButtons_.Count() - 1; i >= 0; --i) {
    CKV2Button* button = rowButtons_.GetAtChecked(i);
    CWidget* row = button->GetWidget();
    if (!matches(row)) continue;
    if (CWidget* parent = row != nullptr ? row->GetParent() : nullptr)
      (void)parent->DeleteChild(row, 0);
    delete button;
    (void)rowButtons_.RemoveAt(i, 1);
  }
  LayoutRows(nullptr, redraw);
}

// Restacks from the given row down, or all rows when it is null or not found. With rows 80 high
// and the third one given, the row before it stands at 80, so stacking goes on at 160 and the list
// ends up 239 high, one less than the sum.
void CKV3RefsPane::LayoutRows(CKV2Button* from, uint32_t redraw) {
  if (list_ == nullptr) return;
  int32_t start = 0;
  int32_t y = 0;
  if (from != nullptr) {
    for (int32_t i = 0; i < rowButtons_.Count(); ++i)
      if (rowButtons_.GetAtChecked(i) == from) start = i;
    if (start > 0) {
      CWidget* before = rowButtons_.GetAtChecked(start - 1)->GetWidget();
      y = before->GetLayout()->y > 0 ? static_cast<int32_t>(before->GetLayout()->y) : 0;
      y += before->GetHeight();
    }
  }
  for (int32_t i = start; i < rowButtons_.Count(); ++i) {
    CWidget* row = rowButtons_.GetAtChecked(i)->GetWidget();
    (void)row->SetY(y, 0);
    y += row->GetHeight();
  }
  (void)list_->SetHeight(rowButtons_.Count() > 0 ? y - 1 : 0, 0);
  if (viewport_ != nullptr) {
    const int32_t top = static_cast<int32_t>(list_->GetLayout()->y);
    const int32_t view = viewport_->GetHeight();
    const int32_t height = list_->GetHeight();
    // Keeps a scrolled list from leaving empty space. With a view of 300, a list 239 high at -40
    // goes back to 0, and one 400 high at -150 would end at 250, so it moves to -100.
    if (height <= view && top < 0) {
      (void)list_->SetY(0, 0);
    } else if (height > view && top + height < view) {
      (void)list_->SetY(view - height, 0);
    }
  }
  // Done after the list's height and position are settled, as the bar works from both.
  if (scrollBar_ != nullptr) {
    scrollBar_->UpdateRange();
    scrollBar_->UpdateThumbPosition(0);
  }
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// Climbs from the hover area to the enclosing kRow widget, because the reference is stored on the
// row and not on the area. How deeply the area is nested does not matter.
gCStatus CKV3RefsPane::OnHoverPressed(void*, CWidget* widget, CWidget*& handledBy, IPoint) {
  handledBy = widget;
  CWidget* row = widget != nullptr ? widget->GetParent() : nullptr;
  while (row != nullptr && row->GetId() != rip::kRow) row = row->GetParent();
  if (row != nullptr) GetReferenceImagesHook().BringToFront(RefOf(row));
  return kStatusOk;
}

// Polls the pointer on each beat and fades the show button towards 255 inside the area and 0
// outside. The far edges are excluded: an area 100 wide counts x from 0 to 99.
gCStatus CKV3RefsPane::OnHoverHeartbeat(void*, CWidget* area) {
  auto* fade = dynamic_cast<CTimeStep*>(area->GetAttachment(0));
  if (fade == nullptr) return kStatusOk;
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  area->WindowToLocal(at);
  const bool inside = at.x >= 0 && at.y >= 0 && at.x < area->GetWidth() && at.y < area->GetHeight();
  const float target = inside ? 255.0f : 0.0f;
  // AnimateTo is called when the target flips, not on every beat.
  if (fade->GetTarget() != target) fade->AnimateTo(target);
  const auto value = static_cast<uint32_t>(std::clamp(fade->Update(), 0.0f, 255.0f));
  // The show button is taken by position as the area's second child, so the row's resource tree
  // must keep it there.
  CWidget* show = area->GetChildCount() > 1 ? area->GetChild(1) : nullptr;
  // Checked after fade->Update(), so the fade keeps running for a hidden reference although its
  // button stays at full opacity.
  if (show == nullptr || show->IsVisible() == 0 || show->GetUserData(5) == 1) return kStatusOk;
  // Repainting is limited to beats on which the opacity really changes.
  if (show->GetOpacity() != value) {
    show->SetOpacity(value, 0);
    area->Invalidate(1);
  }
  return kStatusOk;
}

int64_t CKV3RefsPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgPaneShutDown:
      // The row controls go while their widgets stand; the tree goes next.
      DropRows();
      // Cleared so that later calls to AddRow, RebuildRows or LayoutRows return early instead of
      // using widgets that are gone.
      list_ = viewport_ = nullptr;
      return 0;
    case rip::kMsgPaintingSize:
      (void)RebuildRows();
      return 0;
    // The removed reference arrives in b, whereas the other reference messages carry it in a. A b
    // of 0 reaches RemoveRows as null and clears the whole list.
    case rip::kMsgRemoved:
      if (RootShown()) RemoveRows(reinterpret_cast<const void*>(b), 1);
      return 0;
    case rip::kMsgChanged:
    case rip::kMsgAdded:
      if (RootShown() && a != 0) (void)UpdateRow(reinterpret_cast<void*>(a), 1);
      return 0;
    // Needs no RootShown test, because a reference without a row is ignored.
    case rip::kMsgShown:
      if (a != 0) UpdateShowButton(reinterpret_cast<void*>(a), nullptr, 1);
      return 0;
    default:
      return 0;
  }
}

// Handles the menu button and the two row buttons; the load, scrap and view buttons run their
// commands themselves. The row buttons return 2, the rest 0.
int64_t CKV3RefsPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case rip::kMenuButton:
      if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) {
        CKV3MenuInfo info;
        info.menuId = rip::kMenu;
        info.anchor = control->GetWidget();
        (void)menus->ShowMenu(&info, this);
      }
      return 0;
    case rip::kShowButton: {
      void* reference = RefOf(control->GetWidget());
      if (reference == nullptr) return 2;
      ReferenceImagesHook& hook = GetReferenceImagesHook();
      // Asks for the opposite of the present state: a shown reference gives 0, which goes to
      // SetShown and then out with kMsgShown. The icon is not touched here; it changes when
      // OnPaneMessage gets that message.
      const uint32_t shown = hook.IsShown(reference) ? 0u : 1u;
      (void)hook.SetShown(reference, shown);
      (void)ForwardToUI(rip::kMsgShown, RefsPtr(reference), shown);
      return 2;
    }
    case rip::kKindButton:
      if (void* reference = RefOf(control->GetWidget()))
        (void)GetReferenceImagesHook().ShowPopupMenu(reference);
      return 2;
    default:
      return 0;
  }
}

// Recolours the row controls and scroll bar that exist now. Rows made later take their tint from
// the host in AddRow.
gCStatus CKV3RefsPane::ApplyValueToControls(uint32_t colour) {
  for (int32_t i = 0; i < rowControls_.Count(); ++i)
    (void)rowControls_.GetAtChecked(i)->SetColour(&colour);
  if (scrollBar_ != nullptr) (void)scrollBar_->SetColour(&colour);
  return kStatusOk;
}
