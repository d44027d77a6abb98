// The brush import pane: the file's brushes read at opening, their rows, the picking rules of
// Ctrl, Shift and plain clicks, the keys and the tint.
#include <cstdint>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/floating/stickers/BrushImportIds.h"
#include "ui/floating/stickers/BrushImportParts.h"
#include "ui/floating/stickers/CKV3PSBrushImportPane.h"
#include "ui/panes/ItemNames.h"

namespace {

namespace bii = brush_import_ids;

// Returned when the content, view or list is missing, and also when a scroll bar that is present
// cannot be attached.
constexpr gCStatus kBrushNoList = 24;
constexpr gCStatus kBrushNoPath = 6;

// The tip inverted into the row's picture, so it shows dark on light.
void ShowTip(CImWidget* picture, const CImage8* tip) {
  // A brush without a tip picture keeps the row's picture as it was created.
  if (picture == nullptr || tip == nullptr || !tip->IsAllocated()) return;
  auto* image = new CImage(tip->GetWidth(), tip->GetHeight());
  if (image == nullptr || !image->IsAllocated()) {
    delete image;
    return;
  }
  {
    // The inner block ends both locks before the image is handed to the widget.
    CImNav to(image);
    CImNav8 from(const_cast<CImage8*>(tip));
    if (to.IsLocked() && from.IsLocked())
      for (int32_t y = 0; y < tip->GetHeight(); ++y)
        for (int32_t x = 0; x < tip->GetWidth(); ++x) {
          const uint32_t v = from.Row(y)[x];
          // A grey tip copied as opaque grey, then its colour inverted with the alpha kept.
          to.Row(y)[x] = (0xFF000000u | v << 16 | v << 8 | v) ^ 0x00FFFFFFu;
        }
  }
  // The image is deleted here only if the widget refused it; after success it is no longer this
  // function's to free.
  if (picture->SetImage(image, 0, 0) != kStatusOk) {
    delete image;
    return;
  }
  (void)picture->Refresh(0);
}

}  // namespace

CKV3PSBrushImportPane::CKV3PSBrushImportPane() {
  contentId = bii::kPane;
  modal = 1;
  destroyWhenClosed = 1;
  resizable = 1;
  minimumContentHeight = bii::kMinimumHeight;
}

// The shutdown message empties rows_ and clears scroll_, so after it there is nothing left for
// these deletes to free twice.
CKV3PSBrushImportPane::~CKV3PSBrushImportPane() {
  for (CKV2Button* button : rows_) delete button;
  delete scroll_;
  brushes_.clear();
}

// The view and the list are required, but a layout without a scroll bar is accepted. In that case
// scroll_ stays null, which is why its other uses check it first.
gCStatus CKV3PSBrushImportPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kBrushNoList;
  view_ = content->FindChildById(bii::kView);
  list_ = content->FindChildById(bii::kList);
  if (view_ == nullptr || list_ == nullptr) return kBrushNoList;
  CWidget* bar = content->FindChildById(bii::kScrollBar);
  if (bar == nullptr) return kStatusOk;
  auto* scroll = new CKV3ScrollBar();
  if (scroll == nullptr) return kBrushNoList;
  scroll->SetWidget(bar);
  scroll->SetOwner(this);
  scroll->SetControlId(bii::kScrollBar);
  CKV3ScrollBarConstruction construction;
  // The bar is given both the window onto the list and the list itself, which RebuildList resizes
  // later.
  construction.view = view_;
  construction.content = list_;
  if (scroll->Attach(&construction) != kStatusOk) {
    delete scroll;
    return kBrushNoList;
  }
  scroll_ = scroll;
  return kStatusOk;
}

// The parameter is a pointer to the file's path, and without one the pane refuses to open. The
// rows are built before the base class carries on with the opening.
gCStatus CKV3PSBrushImportPane::OnOpening(uint32_t zero, uint32_t update, uint64_t parameter) {
  const auto* path = reinterpret_cast<const gCFPath*>(parameter);
  if (path == nullptr) return kBrushNoPath;
  brushes_.clear();
  // Read only: a brush file the user may not write imports all the same.
  const gCStatus read = brush_import::ReadBrushFile(gCFRef(*path), &brushes_);
  // A failed read is reported but does not stop the opening; the list then shows whatever brushes
  // were read, possibly none.
  if (read != kStatusOk) ReportError(read, AppStringPart(bii::kFailedText, 0));
  RebuildList();
  return CKV3ControlPane::OnOpening(zero, update, parameter);
}

// The buttons are deleted before the list's children, since they point at widgets inside those
// rows.
void CKV3PSBrushImportPane::ClearRows() {
  for (CKV2Button* button : rows_) delete button;
  (void)rows_.RemoveAll();
  if (list_ != nullptr) (void)list_->DeleteAllChildren(0);
}

// Builds a row for each brush and stacks the rows downwards. A row that fails at any step is
// dropped without leaving a gap, because y advances only after a row has been inserted.
void CKV3PSBrushImportPane::RebuildList() {
  if (view_ == nullptr || list_ == nullptr) return;
  ClearRows();
  int32_t y = 0;
  for (size_t i = 0; i < brushes_.size(); ++i) {
    CWidget* row = CCoWidget::Create(bii::kRow, nullptr, nullptr);
    if (row == nullptr) continue;  // a brush whose row cannot be made is left out
    if (auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(bii::kName)))
      (void)label->SetText(brushes_[i].name, 1, 0);
    ShowTip(dynamic_cast<CImWidget*>(row->FindChildById(bii::kTip)), brushes_[i].tip.get());
    CWidget* box = row->FindChildById(bii::kSelect);
    auto* button = box != nullptr ? new CKV2Button() : nullptr;
    // The row is not in the list yet, so on this and the later failures it has to be deleted here
    // together with its contents.
    if (button == nullptr) {
      delete row;
      continue;
    }
    button->SetWidget(box);
    button->SetOwner(this);
    button->SetControlId(bii::kSelect);
    button->SetHoverValue(static_cast<float>(bii::kPressedLook));
    // The button is recorded before the row is inserted, so a failed insertion below has to take
    // the last entry out of rows_ again.
    if (button->Attach(0) != kStatusOk || rows_.Add(button) != kStatusOk) {
      delete button;
      delete row;
      continue;
    }
    (void)box->SetUserData(0, static_cast<uint64_t>(i));
    if (list_->InsertChild(row, list_->GetChildCount(), 0) != kStatusOk) {
      (void)rows_.RemoveAt(rows_.Count() - 1);
      delete button;
      delete row;
      continue;
    }
    (void)row->SetY(y, 0);
    // One pixel separates the rows. Three rows 24 high start at 0, 25 and 50 and leave y at 75;
    // the list's height drops the last gap and becomes 74.
    y += row->GetHeight() + 1;
  }
  (void)list_->SetPosition(list_->GetPosition().x, 0, 0);
  (void)list_->SetHeight(y > 0 ? y - 1 : 0, 0);
  // The thumb depends on the list's height and position, so it is updated only after both have
  // been set.
  if (scroll_ != nullptr) {
    scroll_->UpdateThumbSize();
    scroll_->UpdateThumbPosition(0);
  }
}

// The selection is kept in the user data of the row's mark, which SetSelected writes. A row
// without a mark falls back to the button's pressed state, and a position out of range counts as
// not selected.
bool CKV3PSBrushImportPane::IsSelected(int32_t row) const {
  if (row < 0 || row >= rows_.Count()) return false;
  if (CWidget* mark = rows_[row]->GetWidget()->FindChildById(bii::kMark))
    return mark->GetUserData(0) != 0;
  return rows_[row]->GetState() == 1;
}

void CKV3PSBrushImportPane::SetSelected(int32_t row, bool selected) {
  if (row < 0 || row >= rows_.Count()) return;
  CKV2Button* button = rows_[row];
  if (selected)
    (void)button->SetPressed(1, 1, 0);
  else
    (void)button->ResetState();
  // The mark's frame and its user data change together, so what is shown agrees with what
  // IsSelected reports.
  if (CWidget* mark = button->GetWidget()->FindChildById(bii::kMark)) {
    if (auto* image = dynamic_cast<CImWidget*>(mark))
      (void)image->ShowFrame(selected ? 1 : 0, 0, 0);
    (void)mark->SetUserData(0, selected ? 1 : 0);
    mark->InvalidateContent(0);
  }
}

void CKV3PSBrushImportPane::UpdateList() {
  if (list_ != nullptr) list_->Update();
}

// Copies the current selection into a vector, lets brush_import::ClickRow apply the picking rules
// to it, and writes the result back to each row. The list is updated once at the end.
void CKV3PSBrushImportPane::ClickRow(int32_t row, bool ctrl, bool shift) {
  if (row < 0 || row >= rows_.Count()) return;
  std::vector<bool> selected(static_cast<size_t>(rows_.Count()));
  for (int32_t i = 0; i < rows_.Count(); ++i) selected[static_cast<size_t>(i)] = IsSelected(i);
  brush_import::ClickRow(&selected, row, ctrl, shift);
  for (int32_t i = 0; i < rows_.Count(); ++i) SetSelected(i, selected[static_cast<size_t>(i)]);
  UpdateList();
}

int64_t CKV3PSBrushImportPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != bii::kSelect) return 0;
  // The clicked button is found by its address, which gives its position in rows_ as ClickRow
  // expects. Without an app object the click counts as a plain one.
  for (int32_t i = 0; i < rows_.Count(); ++i)
    if (rows_[i] == control) {
      CAppBase* app = GetApp();
      ClickRow(i, app != nullptr && app->IsControlDown() != 0,
               app != nullptr && app->IsShiftDown() != 0);
      break;
    }
  return 0;  // not reported as handled
}

// Ctrl+A selects all the rows and Ctrl+D clears them. It returns 2 for those keys and 0 for
// anything else.
gCStatus CKV3PSBrushImportPane::OnKeyDown(CWidget*, CWidget*&, uint32_t key) {
  CAppBase* app = GetApp();
  if (app == nullptr || app->IsControlDown() == 0 || key < 1 || key > 100) return 0;
  // With Ctrl held, a key can arrive as a control character, 1 for Ctrl+A and 4 for Ctrl+D, or as
  // the letter itself, so both forms are accepted. The largest code needed is 'd', 100, which is
  // the upper limit above.
  const bool all = key == 1 || key == 'A' || key == 'a';
  const bool none = key == 4 || key == 'D' || key == 'd';
  if (!all && !none) return 0;
  for (int32_t i = 0; i < rows_.Count(); ++i) SetSelected(i, all);
  UpdateList();
  return 2;
}

gCStatus CKV3PSBrushImportPane::ApplyValueToControls(uint32_t colour) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
           static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
           static_cast<float>(colour & 0xFFu) / 255.0f, h, l, s);
  // On a dark tint the buttons take a light colour instead, so they remain visible. The tint
  // 0x202020 has a lightness of about 0.13 and gets kLightButtons, while 0x404040, at about 0.25,
  // is used as it is.
  const uint32_t buttons = l < 0.2f ? bii::kLightButtons : colour;
  for (CKV2Button* button : rows_)
    if (auto* widget = dynamic_cast<CCoWidget*>(button->GetWidget()))
      (void)widget->SetColour(buttons, 0);
  // The scroll bar gets the original tint, not the lightened one.
  if (scroll_ != nullptr) (void)scroll_->SetColour(&colour);
  return CKV3ControlPane::ApplyValueToControls(colour);
}

gCStatus CKV3PSBrushImportPane::OnResized(int32_t width, int32_t height) {
  // The bar's images are rebuilt for the new size before the base class handles the resize.
  if (scroll_ != nullptr) (void)scroll_->RebuildImages(1);
  return CKV3ControlPane::OnResized(width, height);
}

int64_t CKV3PSBrushImportPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgPaneShutDown) {
    // The rows' buttons and the scroll bar go while their widgets stand.
    for (CKV2Button* button : rows_) delete button;
    (void)rows_.RemoveAll();
    delete scroll_;
    scroll_ = nullptr;
    // With these cleared, a late RebuildList or UpdateList does nothing instead of reaching for
    // widgets that have gone.
    view_ = list_ = nullptr;
    return 0;
  }
  return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
}
