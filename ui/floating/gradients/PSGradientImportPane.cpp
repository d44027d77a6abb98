// The Photoshop gradient import pane: the file's gradients read at opening, their rows, the
// checking rules of single and several choice, and the hand-over at OK.
#include <cstdint>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/floating/gradients/CKV4PSGradientImportPane.h"
#include "ui/floating/gradients/GradientCompletion.h"
#include "ui/floating/gradients/GradientIds.h"

namespace {

namespace gim = gradient_import_ids;

// Returned when the content, view or list widget is missing, or when the scroll bar cannot be
// attached.
constexpr gCStatus kImportNoList = 24;
constexpr gCStatus kImportNoSetup = 6;

void RenderRowPreview(CImWidget* preview, const CGradientDef& gradient) {
  if (preview == nullptr || preview->GetWidth() <= 0 || preview->GetHeight() <= 0) return;
  // Each row draws into an image of its own, never one the tree or a pool shares.
  auto* image = new CImage(preview->GetWidth(), preview->GetHeight());
  // Until SetImage succeeds the image still belongs to this function, which therefore deletes it
  // on either failure.
  if (image->GetPixels() == nullptr || preview->SetImage(image, 0, 0) != kStatusOk) {
    delete image;
    return;
  }
  {
    // The inner block ends the CImNav before the widget is refreshed.
    CImNav nav(image);
    if (!nav.IsLocked()) return;
    (void)gradient.RenderPreview(nav, 0, 0, GetGradientControlHost()->GetColours());
  }
  (void)preview->Refresh(0);
}

}  // namespace

CKV4PSGradientImportPane::CKV4PSGradientImportPane() {
  contentId = gim::kPane;
  modal = 1;
  destroyWhenClosed = 1;
  resizable = 1;
  minimumContentHeight = gim::kMinimumHeight;
}

// Covers a pane destroyed without the shut-down message. After that message the array is empty and
// scroll_ is null, so nothing is deleted twice.
CKV4PSGradientImportPane::~CKV4PSGradientImportPane() {
  for (CKV2Button* button : checks_) delete button;
  delete scroll_;
}

gCStatus CKV4PSGradientImportPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kImportNoList;
  view_ = content->FindChildById(gim::kView);
  list_ = content->FindChildById(gim::kList);
  if (view_ == nullptr || list_ == nullptr) return kImportNoList;
  CWidget* bar = content->FindChildById(gim::kScrollBar);
  // The scroll bar is optional: without its widget scroll_ stays null, which the other methods
  // check for.
  if (bar == nullptr) return kStatusOk;
  auto* scroll = new CKV3ScrollBar();
  scroll->SetWidget(bar);
  scroll->SetOwner(this);
  scroll->SetControlId(gim::kScrollBar);
  CKV3ScrollBarConstruction construction;
  construction.view = view_;
  construction.content = list_;
  if (scroll->Attach(&construction) != kStatusOk) {
    delete scroll;
    return kImportNoList;
  }
  // Stored only after a successful Attach, so the member does not point to the scroll bar deleted
  // above.
  scroll_ = scroll;
  return kStatusOk;
}

// The parameter carries the address of a CKV4PSGradientImportSetup; zero is refused before the old
// gradients are dropped. A missing file is reported, but the pane still opens, with an empty list.
gCStatus CKV4PSGradientImportPane::OnOpening(uint32_t zero, uint32_t update, uint64_t parameter) {
  const auto* setup = reinterpret_cast<const CKV4PSGradientImportSetup*>(parameter);
  if (setup == nullptr) return kImportNoSetup;
  setup_.file = setup->file;
  setup_.value = setup->value;
  (void)gradients_.RemoveAll();
  if (!FileExists(setup_.file)) {
    ReportError(16, GradientText(gim::kMissingText));
  } else {
    (void)GetGradientControlHost()->ImportPhotoshopGradients(setup_.file, &gradients_);
  }
  // The rows are made before the base class continues the opening.
  BuildList();
  return CKV3ControlPane::OnOpening(zero, update, parameter);
}

void CKV4PSGradientImportPane::ClearRows() {
  // The buttons go before the rows, because each one refers to a check box widget inside its row.
  for (CKV2Button* button : checks_) delete button;
  (void)checks_.RemoveAll();
  if (list_ != nullptr) (void)list_->DeleteAllChildren(0);
}

// Makes one row per gradient and skips any row that fails, so an index in checks_ can differ from
// the gradient's index. Each check box therefore stores its gradient's index as user data, which
// Dismiss reads back.
void CKV4PSGradientImportPane::BuildList() {
  if (view_ == nullptr || list_ == nullptr) return;
  ClearRows();
  int32_t y = 0;
  for (int32_t i = 0; i < gradients_.Count(); ++i) {
    CWidget* row = CCoWidget::Create(gim::kRow, nullptr, nullptr);
    if (row == nullptr) continue;
    auto* preview = dynamic_cast<CImWidget*>(row->FindChildById(gim::kPreview));
    auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(gim::kName));
    // Height of a row that shows no name: a preview 40 high gives 60, and a row without a preview
    // gets 10.
    const int32_t bare = preview != nullptr ? preview->GetHeight() + 20 : 10;
    const gCString& name = gradients_[i].GetName();
    if (label == nullptr) {
      (void)row->SetHeight(bare, 0);
    } else if (name.IsEmpty() || IsHiddenGradientName(name)) {
      label->SetVisible(0, 0);
      (void)row->SetHeight(bare, 0);
    } else {
      (void)label->SetText(name, 1, 0);
    }
    CKV2Button* check = nullptr;
    if (CWidget* box = row->FindChildById(gim::kCheck)) {
      check = new CKV2Button();
      check->SetWidget(box);
      check->SetOwner(this);
      check->SetControlId(gim::kCheck);
      check->SetHoverValue(static_cast<float>(gim::kPressedLook));
      // If either call fails the button is not in checks_, so it and the row can be deleted here
      // without leaving a stale entry.
      if (check->Attach(0) != kStatusOk || checks_.Add(check) != kStatusOk) {
        delete check;
        delete row;
        continue;
      }
      (void)box->SetUserData(0, static_cast<uint64_t>(i));
    }
    if (list_->InsertChild(row, list_->GetChildCount(), 0) != kStatusOk) {
      // The button was added just above and is therefore the last entry; it must leave checks_
      // before it is deleted.
      if (check != nullptr) {
        (void)checks_.RemoveAt(checks_.Count() - 1);
        delete check;
      }
      delete row;
      continue;
    }
    (void)row->SetY(y, 0);
    // Only inserted rows advance y, so a skipped one leaves no hole. Rows 50 and 30 high land at 0
    // and 51, y ends at 82, and the list becomes 81 high without the last gap.
    y += row->GetHeight() + 1;
    RenderRowPreview(preview, gradients_[i]);
  }
  (void)list_->SetPosition(list_->GetPosition().x, 0, 0);
  (void)list_->SetHeight(y > 0 ? y - 1 : 0, 0);
  // Done after the list has its new height, which the thumb has to reflect.
  if (scroll_ != nullptr) {
    scroll_->UpdateThumbSize();
    scroll_->UpdateThumbPosition(0);
  }
}

// The row is an index into checks_, not into gradients_; one out of range counts as unchecked.
bool CKV4PSGradientImportPane::IsChecked(int32_t row) const {
  if (row < 0 || row >= checks_.Count()) return false;
  // The mark holds the state: a button without the hover look has no pressed look to keep.
  if (CWidget* mark = checks_[row]->GetWidget()->FindChildById(gim::kMark))
    return mark->GetUserData(0) != 0;
  return checks_[row]->GetState() == 1;
}

// Sets the button's look and the mark's user data together. IsChecked reads the mark first, so
// changing only the button would leave the old answer in place.
void CKV4PSGradientImportPane::SetChecked(int32_t row, bool checked) {
  if (row < 0 || row >= checks_.Count()) return;
  CKV2Button* button = checks_[row];
  if (checked)
    (void)button->SetPressed(1, 1, 0);
  else
    (void)button->ResetState();
  if (CWidget* mark = button->GetWidget()->FindChildById(gim::kMark)) {
    if (auto* image = dynamic_cast<CImWidget*>(mark)) (void)image->ShowFrame(checked ? 1 : 0, 0, 0);
    (void)mark->SetUserData(0, checked ? 1 : 0);
    mark->InvalidateContent(0);
  }
}

void CKV4PSGradientImportPane::UpdateList() {
  if (list_ != nullptr) list_->Update();
}

// With single choice the clicked row becomes the only checked one. Otherwise a plain or Ctrl click
// toggles just that row, and a Shift click checks a range and clears everything outside it.
int64_t CKV4PSGradientImportPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != gim::kCheck) return 0;
  int32_t k = -1;
  for (int32_t i = 0; i < checks_.Count(); ++i)
    if (checks_[i] == control) k = i;
  if (k < 0) return 0;
  CAppBase* app = GetApp();
  const bool ctrl = app != nullptr && app->IsControlDown() != 0;
  const bool shift = app != nullptr && app->IsShiftDown() != 0;
  if (IsSingleChoice()) {
    for (int32_t i = 0; i < checks_.Count(); ++i) SetChecked(i, i == k);
  } else if (ctrl) {
    SetChecked(k, !IsChecked(k));
    // Only one row changed, so this control alone is updated and the whole list is left out.
    control->GetWidget()->Update();
    return 0;
  } else if (shift) {
    int32_t from = -1;
    // The nearest checked row above is the anchor; rows below are searched only if there is none
    // above. With rows 2 and 7 checked, Shift on 5 leaves 2 to 5 checked and clears 7.
    for (int32_t i = k - 1; i >= 0 && from < 0; --i)
      if (IsChecked(i)) from = i;
    for (int32_t i = k + 1; i < checks_.Count() && from < 0; ++i)
      if (IsChecked(i)) from = i;
    if (from < 0) {
      SetChecked(k, true);
    } else {
      const int32_t low = from < k ? from : k;
      const int32_t high = from < k ? k : from;
      for (int32_t i = 0; i < checks_.Count(); ++i) SetChecked(i, i >= low && i <= high);
    }
  } else {
    CWidget* mark = control->GetWidget()->FindChildById(gim::kMark);
    const bool marked = mark != nullptr ? mark->GetUserData(0) != 0 : IsChecked(k);
    SetChecked(k, !marked);
  }
  UpdateList();
  return 0;
}

gCStatus CKV4PSGradientImportPane::OnKeyDown(CWidget*, CWidget*&, uint32_t key) {
  CAppBase* app = GetApp();
  // Checking everything would break the one-row rule of single choice, so the shortcuts work only
  // with several choice.
  if (IsSingleChoice() || app == nullptr || app->IsControlDown() == 0) return 0;
  // With Ctrl held, the key is accepted either as a control character (1 for Ctrl+A, 4 for Ctrl+D)
  // or as the letter in either case.
  const bool all = key == 1 || key == 'A' || key == 'a';
  const bool none = key == 4 || key == 'D' || key == 'd';
  if (!all && !none) return 0;
  for (int32_t i = 0; i < checks_.Count(); ++i) SetChecked(i, all);
  UpdateList();
  // A handled shortcut returns 2; everything else returns 0.
  return 2;
}

gCStatus CKV4PSGradientImportPane::ApplyValueToControls(uint32_t colour) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
           static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
           static_cast<float>(colour & 0xFFu) / 255.0f, h, l, s);
  // On a dark pane the buttons change to a light colour to stay visible. Grey 0x202020 has a
  // lightness of about 0.13 and gets it; 0x404040, at about 0.25, is used as it is.
  const uint32_t buttons = l < 0.2f ? gim::kLightButtons : colour;
  for (CKV2Button* button : checks_)
    if (auto* widget = dynamic_cast<CCoWidget*>(button->GetWidget()))
      (void)widget->SetColour(buttons, 0);
  if (scroll_ != nullptr) (void)scroll_->SetColour(&colour);
  return CKV3ControlPane::ApplyValueToControls(colour);
}

gCStatus CKV4PSGradientImportPane::OnResized(int32_t width, int32_t height) {
  if (scroll_ != nullptr) (void)scroll_->RebuildImages(1);
  return CKV3ControlPane::OnResized(width, height);
}

int64_t CKV4PSGradientImportPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgPaneShutDown) {
    // The rows' buttons and the scroll bar go while their widgets stand.
    for (CKV2Button* button : checks_) delete button;
    (void)checks_.RemoveAll();
    delete scroll_;
    scroll_ = nullptr;
    // With these cleared, a later BuildList or UpdateList returns without touching the widgets.
    view_ = list_ = nullptr;
    return 0;
  }
  return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
}

// Only OK with at least one check button sends a choice; every path ends in Close. If no row is
// checked, the owner still gets the message, with an empty array.
gCStatus CKV4PSGradientImportPane::Dismiss(uint32_t result) {
  if (result == kControlPaneOkId && checks_.Count() > 0) {
    // The array is local and its entries point into gradients_, so the owner has to take what it
    // needs while HandleMessage runs, before the pane closes.
    gCArray<CGradientDef*> chosen;
    bool complete = true;
    for (int32_t i = 0; i < checks_.Count() && complete; ++i) {
      if (!IsChecked(i)) continue;
      // This is the gradient's index stored by BuildList. If the row for gradient 1 of three was
      // skipped, checks_[1] carries 2, and using i would hand over the wrong gradient.
      const uint64_t n = checks_[i]->GetWidget()->GetUserData(0);
      if (n < static_cast<uint64_t>(gradients_.Count()))
        complete = chosen.Add(&gradients_[static_cast<int32_t>(n)]) == kStatusOk;
    }
    // A list cut short by a failed allocation is not handed over as if it were the choice.
    if (complete)
      if (gCCmdTarget* owner = GetPaneOwner())
        (void)owner->HandleMessage(gradient_ids::kMsgTakeGradients,
                                   reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(this)),
                                   reinterpret_cast<uintptr_t>(&chosen), 1);
  }
  return Close(0, 1, 0);
}
