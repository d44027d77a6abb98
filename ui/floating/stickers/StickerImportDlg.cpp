// The sticker importer's life, its counts and rows, the preview of the selected row with its
// placeholder and the grid lines laid over it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CShadWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGlow.h"
#include "platform/Input.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerImportIds.h"

namespace {

namespace sii = sticker_import_ids;

// Smoothstep in 16-bit fixed point of the distance from the cross's arm, scaled to 0..255.
uint32_t PlaceholderArm(double along) {
  // A pixel on the arm's centre line gives d 0, t 65535 and a result of 255. At 13 pixels d is
  // 130, t 32125 and the result 123, and from 26 pixels on d is capped at 255, so t and the result
  // are 0. The factor 257 spreads 0..255 over 0..65535, and the products need 64 bits.
  const int64_t d = std::min<int64_t>(std::llabs(std::llround(along)) * 10, 255);
  const int64_t t = (255 - d) * 257;
  return static_cast<uint32_t>((((t * t) >> 16) * (0x18000 - t) * 2 >> 16) / 257);
}

}  // namespace

CStickerImportDlg::CStickerImportDlg() = default;

// The order matters: pointers into a tree that has already died are dropped first, so that neither
// Close nor the deletion below touches it. Close then gives back the modal state if it is still
// held.
CStickerImportDlg::~CStickerImportDlg() {
  ForgetDeadTree();
  if (modal_) Close();
  for (CImageBase*& image : images_) {
    delete image;
    image = nullptr;
  }
  // The panel's callbacks point here: it goes with the dialog.
  if (root_ != nullptr) {
    (void)root_->DetachFromParent(1);
    delete root_;
  }
}

void CStickerImportDlg::ForgetDeadTree() {
  // A root without a watch counts as dead too. Nothing is deleted here, because the widgets went
  // with their tree; only the pointers into it are cleared, and Open then builds a new panel.
  if (root_ == nullptr || (rootWatch_ != nullptr && rootWatch_->Alive())) return;
  root_ = nullptr;
  preview_ = nullptr;
  gridFrame_ = nullptr;
  editX_ = editY_ = nullptr;
  rootWatch_.reset();
}

// The open message returns Open's status. Enter returns 1 if it came from one of the two count
// edits, and everything else returns 0.
int64_t CStickerImportDlg::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)b;
  (void)flag;
  if (id == sii::kMsgOpen) return Open();
  ForgetDeadTree();
  if (id == sii::kMsgEnter && root_ != nullptr) {
    for (CTxEdWidget* edit : {editX_, editY_})
      if (edit != nullptr && ParamIsObject(a, edit)) {
        CommitCount(edit->GetId());
        return 1;
      }
  }
  return 0;
}

CWidget* CStickerImportDlg::GetRootWidget() { return root_; }

bool CStickerImportDlg::IsShown() const { return root_ != nullptr && root_->IsVisible() != 0; }

// Builds the panel on first use or after its tree has died, and otherwise shows the kept one again
// with its images and counts. A failed build returns before the modal state is taken, so there is
// nothing to undo.
gCStatus CStickerImportDlg::Open() {
  ForgetDeadTree();
  if (backdrop_ == nullptr) return kStatusOk;
  if (root_ == nullptr) {
    const gCStatus built = Build();
    if (built != kStatusOk) return built;
  }
  // Forgets which sheet was loaded, so that SaveSheet makes a new id instead of reusing the last
  // sheet's.
  loadedSheetPath_ = gCFRef();
  std::fill(sheetId_, sheetId_ + 16, uint8_t{0});
  root_->SetVisible(1, 1);
  // Opening an already open dialog must not enter the modal state or push the capture twice, since
  // Close undoes each just once.
  if (!modal_) {
    if (CAppBase* app = GetApp()) app->EnterModal();
    (void)CBackdrop::PushCapture(root_);
    modal_ = true;
  }
  root_->BringToFront(1);
  return kStatusOk;
}

void CStickerImportDlg::Close() {
  ForgetDeadTree();
  // The flag is tested apart from root_, so the modal state and the capture are given back even
  // when the panel's tree has died.
  if (modal_) {
    if (CAppBase* app = GetApp()) app->LeaveModal();
    CBackdrop::PopCapture();
    modal_ = false;
  }
  if (root_ != nullptr) root_->SetVisible(0, 1);
}

// The dialog keeps ownership. Null means either an empty row or a row out of range, and the
// pointer is stale once the row is cleared or a sheet is imported.
CImageBase* CStickerImportDlg::GetImage(int32_t row) const {
  return row >= 0 && row < kRowCount ? images_[row] : nullptr;
}

CWidget* CStickerImportDlg::FindWidget(uint32_t id) const {
  if (root_ == nullptr) return nullptr;
  if (root_->GetId() == id) return root_;
  // The row widgets and the edits lie one or two levels down.
  for (int32_t i = 0; i < root_->GetChildCount(); ++i) {
    CWidget* child = root_->GetChild(i);
    if (child->GetId() == id) return child;
    if (CWidget* inner = child->FindChildById(id)) return inner;
  }
  return nullptr;
}

bool CStickerImportDlg::IsCtrlDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsKeyDown(plat::vk::Control) != 0;
}

// ---- Counts ----

void CStickerImportDlg::ShowCount(uint32_t editId, int32_t value) {
  CTxEdWidget* edit = editId == sii::kEditX ? editX_ : editY_;
  if (edit != nullptr) (void)edit->SetText(gCString::FromInt(value), 1, 1);
}

void CStickerImportDlg::CommitCount(uint32_t editId) {
  // Both counts come from the screen: a Y typed without Enter is taken with X.
  const auto read = [this](uint32_t id) {
    CTxEdWidget* edit = id == sii::kEditX ? editX_ : editY_;
    // Without its edit a count keeps its present value.
    if (edit == nullptr) return id == sii::kEditX ? columns_ : rows_;
    gCString text;
    edit->GetText(text);
    const int32_t typed = text.ToInt();
    const int32_t value = std::clamp(typed, 1, sii::kMaxCount);
    // The edit is rewritten whenever its text differs from the count used: 45 becomes 30, and 0
    // becomes 1.
    if (value != typed || !(text == gCString::FromInt(value))) ShowCount(id, value);
    return value;
  };
  const uint32_t other = editId == sii::kEditX ? sii::kEditY : sii::kEditX;
  for (const uint32_t id : {editId, other}) (id == sii::kEditX ? columns_ : rows_) = read(id);
  LayoutGrid();
}

// ---- Rows ----

void CStickerImportDlg::SelectRow(int32_t row) {
  // Rows out of range select the nearest row instead of failing. One glow is lit and the others
  // are set to 0, so no earlier selection needs to be remembered.
  selected_ = std::clamp(row, 0, kRowCount - 1);
  for (int32_t r = 0; r < kRowCount; ++r)
    if (CWidget* field = FindWidget(sii::kRowField + static_cast<uint32_t>(r)))
      if (CWidgetEffectBase* glow = field->GetEffectBehind(0))
        (void)glow->SetOpacity(r == selected_ ? sii::kGlowOn : 0, 1);
  ShowRowInPreview(selected_);
}

void CStickerImportDlg::SetRowText(int32_t row, const gCString& text) {
  if (auto* label =
          dynamic_cast<CTxWidget*>(FindWidget(sii::kRowText + static_cast<uint32_t>(row))))
    (void)label->SetText(text, 1, 1);
}

gCString CStickerImportDlg::RowText(int32_t row) const {
  gCString text;
  if (auto* label =
          dynamic_cast<CTxWidget*>(FindWidget(sii::kRowText + static_cast<uint32_t>(row))))
    label->GetText(text);
  return text;
}

gCStatus CStickerImportDlg::LoadRowImage(int32_t row, gCStream* file, const gCString& fileName) {
  if (row < 0 || row >= kRowCount || file == nullptr) return kStatusBadParameter;
  // An existing image object is reused. Its class is fixed by the row's kind, which the preview
  // also relies on when it picks a scaler.
  if (images_[row] == nullptr) {
    images_[row] = sticker_cut::IsColourKind(row) ? static_cast<CImageBase*>(new CImage())
                                                  : static_cast<CImageBase*>(new CImage8());
    if (images_[row] == nullptr) return kStatusNoMemory;
  }
  // The caller may already have read from the stream, as LoadRowFromFile does to check the format.
  gCStatus status = file->Rewind();
  // A grey row takes the picture as 8-bit grey.
  if (status == kStatusOk) status = LoadImageFromStream(file, images_[row]);
  if (status != kStatusOk) return status;  // the row keeps an image that may be empty
  SetRowText(row, fileName);
  SelectRow(row);
  return kStatusOk;
}

void CStickerImportDlg::ClearRow(int32_t row) {
  if (row < 0 || row >= kRowCount) return;
  delete images_[row];
  // Must be null before SelectRow, which draws the preview from this slot and shows the
  // placeholder for null.
  images_[row] = nullptr;
  SetRowText(row, gCString());
  SelectRow(row);
}

// ---- Preview ----

void CStickerImportDlg::DrawPlaceholder() {
  CImage* shown = preview_ != nullptr ? preview_->GetImage() : nullptr;
  if (shown == nullptr) return;
  CImNav nav(shown);
  if (!nav.IsLocked()) return;
  const int32_t w = shown->GetWidth(), h = shown->GetHeight();
  const double c = std::cos(M_PI / 4.0), s = std::sin(M_PI / 4.0);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = nav.Row(y);
    const int32_t dy = y - h / 2;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t dx = x - w / 2;
      // Turning the offset by 45 degrees makes u and v the distances from the two diagonals, so
      // the arms form an X. With dx 20 and dy 0 both are about 14.1, each arm gives 108 and the
      // alpha is 216.
      const double u = dx * c - dy * s, v = dy * c + dx * s;
      // Near the centre the two arms add up to as much as 510, which would lose its top bit in the
      // shift by 24.
      const uint32_t alpha = std::min<uint32_t>(PlaceholderArm(u) + PlaceholderArm(v), 255);
      row[x] = alpha << 24 | 0x464650u;
    }
  }
}

void CStickerImportDlg::ShowRowInPreview(int32_t row) {
  row = std::clamp(row, 0, kRowCount - 1);
  if (preview_ == nullptr) return;
  if (preview_->GetImage() == nullptr) (void)preview_->PrepareImage();
  CImage* shown = preview_->GetImage();
  if (shown == nullptr) return;
  const int32_t pw = preview_->GetWidth(), ph = preview_->GetHeight();
  CImageBase* image = images_[row];
  if (image == nullptr || !image->IsAllocated() || image->GetWidth() < 1 ||
      image->GetHeight() < 1) {
    DrawPlaceholder();
    // With no picture the grid covers the whole preview.
    imageRect_ = {0, 0, pw, ph};
  } else {
    // Fitted without enlarging: a small image keeps its size.
    const int64_t iw = image->GetWidth(), ih = image->GetHeight();
    // Only the longer side is measured against the preview, which suffices for a square one. In
    // 300 x 300 a 600 x 400 image gets w 300 and h 200, placed at left 0 and top 50.
    int64_t w = 0, h = 0;
    if (iw <= ih) {
      h = std::min<int64_t>(ph, ih);
      w = iw * h / ih;
    } else {
      w = std::min<int64_t>(pw, iw);
      h = ih * w / iw;
    }
    const auto left = static_cast<int32_t>((pw - w) / 2), top = static_cast<int32_t>((ph - h) / 2);
    imageRect_ = {left, top, left + static_cast<int32_t>(w), top + static_cast<int32_t>(h)};
    // Removes the previous picture, which could otherwise show around a smaller one.
    shown->Clear();
    CImNavBase from(image, nullptr);
    CImNavBase to(shown, &imageRect_);
    // A very long, thin image can round to no width or height: 1000 x 1 gives h 0, and nothing is
    // drawn.
    if (from.IsLocked() && to.IsLocked() && w > 0 && h > 0) {
      if (sticker_cut::IsColourKind(row))
        (void)ScaleNavBilinear(&to, &from);
      else
        (void)ResampleImage(&to, &from, false);
    }
  }
  (void)preview_->Refresh(0);
  preview_->InvalidateContent(1);
  // Comes last because the grid is placed by the imageRect_ set above.
  LayoutGrid();
}

// Rebuilds all the lines from imageRect_ and the two counts, so it has to run after a change to
// any of them.
void CStickerImportDlg::LayoutGrid() {
  if (gridFrame_ == nullptr) return;
  (void)gridFrame_->DeleteAllChildren(0);
  // The shown rectangle in the frame, which reaches 22 pixels beyond the preview.
  const int32_t left = imageRect_.left + sii::kGridMargin;
  const int32_t top = imageRect_.top + sii::kGridMargin;
  const int32_t right = imageRect_.right + sii::kGridMargin;
  const int32_t bottom = imageRect_.bottom + sii::kGridMargin;
  const int32_t fw = gridFrame_->GetWidth(), fh = gridFrame_->GetHeight();
  const auto line = [this](const IRect& at, uint32_t sides) {
    auto* shade = new CShadWidget();
    if (shade == nullptr) return;
    (void)shade->SetPosition(at.left, at.top, 0);
    (void)shade->SetSize(at.right - at.left, at.bottom - at.top, 0);
    const uint32_t colour = sii::kGridLineColour;
    (void)shade->SetColour(colour, 0);
    shade->SetOpacity(sii::kGridLineOpacity, 0);
    (void)shade->SetRadius(sii::kGridLineSoftness, 0);
    (void)shade->SetSides(sides, 0);
    shade->SetVisible(1, 0);
    // The frame owns a line once it has been added; a refused one is still ours to delete.
    if (gridFrame_->AddChild(shade, 0) != kStatusOk) delete shade;
  };
  // A count of 0 (a sheet read without a grid) lays out no lines in its direction.
  if (columns_ > 0)
    for (int32_t i = 0; i <= columns_; ++i) {
      // N columns take N + 1 lines. Multiplying before dividing spreads the rounding: with left
      // 22, right 322 and 3 columns, x is 21, 121, 221 and 322, so the outer lines lie just
      // outside the picture.
      const int32_t x = left - 1 + i * (right - left + 1) / columns_;
      line({x, 0, x + 1, fh}, CShadWidget::kTop | CShadWidget::kBottom);
    }
  if (rows_ > 0)
    for (int32_t j = 0; j <= rows_; ++j) {
      const int32_t y = top - 1 + j * (bottom - top + 1) / rows_;
      line({0, y, fw, y + 1}, CShadWidget::kLeft | CShadWidget::kRight);
    }
  gridFrame_->Invalidate(1);
}
