// The sticker creator's eight slots: loading, copying and emptying them, the thumbnails, the
// preview of the selected slot with its grid lines, and dragging a thumbnail onto another slot.
#include <algorithm>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/Geometry.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CFrameWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"

namespace {

namespace scs = sticker_creator_ids;

// Emptied slot 1 hands the selection on along this order.
constexpr int32_t kSlotOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};
// A press turns into a drag once the pointer is more than 6 away on either axis, so small jitters
// during a click do not start one.
constexpr int32_t kThumbDragStart = 6;
constexpr uint32_t kGridColour = 0xFFA8A8A8u;

IPoint SlotPointer() {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

}  // namespace

// Passes the dialog's own status through; LoadSlotImage reads kStatusHandled as a cancel, so a
// missing location manager has to come back as a real error.
gCStatus CKV3StickerCreatorDialog::AskForFile(uint32_t location, gCFPath* path) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kStatusCreateFailed;
  return locations->ShowFileDialog(location, 1, path, gCString(), 0);
}

// Asks, opens, checks the format and then loads. The slot is not touched before
// LoadSlotImageFromFile, so a cancel, an unopened file or an unknown format leaves the old picture
// in place.
void CKV3StickerCreatorDialog::LoadSlotImage(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  gCFRef path;
  const gCStatus asked = AskForFile(scs::kImageLocation, &path);
  if (asked == kStatusHandled) return;  // cancelled
  if (asked != kStatusOk) {
    ShowError(asked, scs::kOpenFailedText);
    return;
  }
  gCFile file;
  const gCStatus opened = path.Exists() ? file.OpenExisting(&path, FileAccessMode::kRead)
                                        : static_cast<gCStatus>(kStatusFileNotFound);
  if (opened != kStatusOk) {
    ShowError(opened, scs::kOpenFailedText);
    return;
  }
  // LoadSlotImageFromFile rewinds the file before decoding, so it does not matter where this check
  // leaves the read position.
  if (!IsKnownImageFormat(&file)) {
    ShowError(kStatusReadWrite, scs::kUnknownImageText);
    return;
  }
  const gCStatus loaded = LoadSlotImageFromFile(slot, &file);
  if (loaded != kStatusOk) ShowError(loaded, scs::kOpenFailedText);
}

// The caller keeps the stream. A decoded image is stored first and the widgets refreshed
// afterwards, because the refresh methods read images_.
gCStatus CKV3StickerCreatorDialog::LoadSlotImageFromFile(int32_t slot, gCStream* file) {
  if (slot < 0 || slot >= kSlotCount || file == nullptr) return kStatusBadParameter;
  if (images_[slot] != nullptr) ClearSlot(slot, 0);
  CImageBase* image = sticker_cut::MakeKindImage(slot, 1, 1);
  if (image == nullptr) return kStatusCreateFailed;
  gCStatus status = file->Rewind();
  if (status == kStatusOk) status = LoadImageFromStream(file, image);
  // The image is not in images_ yet, so it is deleted here and the slot never points at a
  // half-read picture.
  if (status != kStatusOk) {
    delete image;
    return status;
  }
  images_[slot] = image;
  UpdateThumbnails(slot);
  UpdateClearButtons(slot);
  DrawGridOverlay(0);
  // Selecting comes last: its redraw also brings out the thumbnail, button and grid changes made
  // above without one.
  SelectSlot(slot, 1);
  return kStatusOk;
}

// Takes ownership of the image on success only; after an error status the caller still owns it.
// What is stored is either the image itself or a converted copy with the slot's pixel depth.
gCStatus CKV3StickerCreatorDialog::SetSlotImage(int32_t slot, CImageBase* image) {
  if (slot < 0 || slot >= kSlotCount || image == nullptr) return kStatusBadParameter;
  CImageBase* kept = image;
  // Colour slots hold 4 bytes per pixel and the others 1. A 4-byte image for a colour slot is
  // stored as it is; the same image for another slot goes through ConvertImage.
  const uint32_t depth = sticker_cut::IsColourKind(slot) ? 4u : 1u;
  if (image->GetBytesPerPixel() != depth) {
    kept = sticker_cut::MakeKindImage(slot, image->GetWidth(), image->GetHeight());
    const gCStatus converted =
        kept != nullptr ? ConvertImage(kept, image) : static_cast<gCStatus>(kStatusNoMemory);
    if (converted != kStatusOk) {
      delete kept;
      return converted;
    }
    delete image;
  }
  // The old picture goes only after any conversion has succeeded, so a failed call leaves the slot
  // as it was.
  delete images_[slot];
  images_[slot] = kept;
  UpdateThumbnails(slot);
  UpdateClearButtons(slot);
  DrawGridOverlay(0);
  SelectSlot(slot, 1);
  return kStatusOk;
}

// The selection has no field of its own: it is whichever slot's highlight is visible, and -1 when
// none is. Hiding or showing a highlight elsewhere would therefore change the selection.
int32_t CKV3StickerCreatorDialog::GetSelectedSlot() const {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (CWidget* slot = SlotWidget(i))
      if (CWidget* highlight = slot->FindChildById(scs::kHighlight))
        if (highlight->IsVisible() != 0) return i;
  return -1;
}

// Turns one highlight on and the rest off, then shows the slot in the preview. ClearSlot passes -1
// when no picture is left: no index matches, so all highlights go out.
void CKV3StickerCreatorDialog::SelectSlot(int32_t slot, uint32_t redraw) {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (CWidget* widget = SlotWidget(i))
      if (CWidget* highlight = widget->FindChildById(scs::kHighlight))
        highlight->SetVisible(i == slot ? 1 : 0, 0);
  ShowSlotInPreview(slot);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
}

// Draws the slot's image into the preview's own picture and records in previewRect_ where it
// landed, which DrawGridOverlay needs to place its lines.
void CKV3StickerCreatorDialog::ShowSlotInPreview(int32_t slot) {
  if (preview_ == nullptr) return;
  if (preview_->GetImage() == nullptr) (void)preview_->PrepareImage();
  CImage* shown = preview_->GetImage();
  if (shown == nullptr) return;
  CImageBase* image = GetSlotImage(slot);
  const int32_t pw = preview_->GetWidth(), ph = preview_->GetHeight();
  if (image == nullptr || image->GetWidth() < 1 || image->GetHeight() < 1) {
    CImNav nav(shown);
    const uint32_t white = 0xFFFFFFFFu;
    if (nav.IsLocked()) nav.Fill(&white);
    // With nothing to show, the grid spans the whole preview.
    previewRect_ = {0, 0, pw, ph};
  } else {
    // Fitted without enlarging: a small image keeps its size.
    const int64_t iw = image->GetWidth(), ih = image->GetHeight();
    // The longer side is limited and the other follows in proportion. For a preview of 200 by 200
    // and an image of 400 by 100, w is 200, h is 100 * 200 / 400 = 50, and the rectangle becomes
    // {0, 75, 200, 125}. The 64-bit type keeps the product from overflowing.
    int64_t w = 0, h = 0;
    if (iw > ih) {
      w = std::min<int64_t>(pw, iw);
      h = ih * w / iw;
    } else {
      h = std::min<int64_t>(ph, ih);
      w = iw * h / ih;
    }
    const auto left = static_cast<int32_t>((pw - w) / 2), top = static_cast<int32_t>((ph - h) / 2);
    previewRect_ = {left, top, left + static_cast<int32_t>(w), top + static_cast<int32_t>(h)};
    // Wipes the earlier picture, which would otherwise stay visible around a smaller one.
    shown->Clear();
    CImNavBase from(image, nullptr);
    CImNavBase to(shown, &previewRect_);
    if (from.IsLocked() && to.IsLocked()) {
      if (sticker_cut::IsColourKind(slot))
        (void)ScaleNavBilinear(&to, &from);
      else
        (void)ResampleImage(&to, &from, false);
    }
  }
  (void)preview_->Refresh(0);
  preview_->InvalidateContent(0);
  // Must follow the change of previewRect_, or the lines would still fit the previous image.
  DrawGridOverlay(0);
}

// Creates the line frame on first use and afterwards clears and refills it, so lines do not pile
// up over repeated calls.
void CKV3StickerCreatorDialog::DrawGridOverlay(uint32_t redraw) {
  if (gridHolder_ == nullptr) return;
  if (gridFrame_ == nullptr) {
    auto* frame = new CFrameWidget();
    if (frame == nullptr) return;
    (void)frame->SetSize(gridHolder_->GetWidth(), gridHolder_->GetHeight(), 0);
    (void)frame->SetFrameColour(kGridColour, 0);
    frame->SetVisible(1, 0);
    const uint32_t clear = 0x00000000u;  // only the lines show over the image
    (void)frame->SetColour(clear, 0);
    // gridFrame_ stays null when adding fails, so the next call tries again.
    if (gridHolder_->AddChild(frame, 0) != kStatusOk) {
      delete frame;
      return;
    }
    gridFrame_ = frame;
  }
  (void)gridFrame_->ClearFrame(0);
  const int32_t width = gridHolder_->GetWidth(), height = gridHolder_->GetHeight();
  // Starting one pixel early puts the first and last lines just outside the image. With left 10,
  // right 110 and 4 columns, the lines stand at 9, 34, 59, 84 and 110.
  const int32_t left = previewRect_.left - 1, top = previewRect_.top - 1;
  // A count of 0 (a sheet read without a grid) draws nothing in its direction.
  if (columns_ > 0)
    for (int32_t i = 0; i <= columns_; ++i) {
      // Multiplying before dividing keeps rounding from adding up, so the last line lands exactly
      // on the right edge.
      const int32_t x = left + i * (previewRect_.right - left) / columns_;
      (void)gridFrame_->AddFrameRect({x, 0, x + 1, height}, 0);
    }
  if (rows_ > 0)
    for (int32_t j = 0; j <= rows_; ++j) {
      const int32_t y = top + j * (previewRect_.bottom - top) / rows_;
      (void)gridFrame_->AddFrameRect({0, y, width, y + 1}, 0);
    }
  gridFrame_->Invalidate(0);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
}

// A negative slot refreshes all thumbnails. Each gets its own small copy, so a slot's image can be
// deleted without the widget still using it.
void CKV3StickerCreatorDialog::UpdateThumbnails(int32_t slot) {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (slot >= 0 && i != slot) continue;
    CWidget* widget = SlotWidget(i);
    CWidget* button = widget != nullptr ? widget->FindChildById(scs::kThumbButton) : nullptr;
    auto* thumb = button != nullptr
                      ? dynamic_cast<CImWidget*>(button->FindChildById(scs::kThumbImage))
                      : nullptr;
    if (thumb == nullptr) continue;
    CImageBase* image = images_[i];
    if (image == nullptr || image->GetWidth() < 1 || image->GetHeight() < 1) {
      thumb->SetVisible(0, 0);
      continue;
    }
    const IRect fitted = FitRectCentred({0, 0, image->GetWidth(), image->GetHeight()},
                                        {0, 0, button->GetWidth(), button->GetHeight()});
    // A long thin image could round to nothing: 1000 by 2 fitted into 50 by 50 would be 0.1 high.
    const int32_t w = std::max(1, fitted.right - fitted.left);
    const int32_t h = std::max(1, fitted.bottom - fitted.top);
    (void)thumb->SetPosition(fitted.left, fitted.top, 0);
    auto* copy = new CImage(w, h);
    // Each test relies on the one before it. The copy passes to the widget only when SetImage
    // succeeds; otherwise it is deleted below and the thumbnail hidden.
    const bool copied = copy != nullptr && copy->IsAllocated() &&
                        CopyImage(copy, image, true) == kStatusOk &&
                        thumb->SetImage(copy, 1, 0) == kStatusOk;
    if (!copied) delete copy;
    thumb->SetVisible(copied ? 1 : 0, 0);
  }
}

// Reads images_, so it has to run after the slot changed. A negative slot means all of them.
void CKV3StickerCreatorDialog::UpdateClearButtons(int32_t slot) {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (slot >= 0 && i != slot) continue;
    if (CWidget* widget = SlotWidget(i))
      if (CWidget* clear = widget->FindChildById(scs::kClearButton))
        clear->SetVisible(images_[i] != nullptr ? 1 : 0, 0);
  }
}

// The source slot keeps its image. The copy is made in the target's kind, so dragging a colour
// picture onto a one-byte slot converts it. Equal slots are refused, since clearing the target
// would delete the source.
void CKV3StickerCreatorDialog::CopySlotImage(int32_t from, int32_t to) {
  if (from < 0 || from >= kSlotCount || to < 0 || to >= kSlotCount || from == to) return;
  CImageBase* source = images_[from];
  if (source == nullptr) return;
  ClearSlot(to, 0);
  CImageBase* copy = sticker_cut::MakeKindImage(to, source->GetWidth(), source->GetHeight());
  const gCStatus status =
      copy != nullptr ? ConvertImage(copy, source) : static_cast<gCStatus>(kStatusNoMemory);
  if (status != kStatusOk) {
    delete copy;
    ShowError(status, scs::kCopyFailedText);
    // The target was already emptied without a refresh, so its thumbnail and clear button are
    // brought up to date here.
    ClearSlot(to, 1);
    return;
  }
  images_[to] = copy;
  UpdateThumbnails(to);
  UpdateClearButtons(to);
  SelectSlot(to, 1);
}

// Callers that refill the slot at once pass refresh 0 and update the thumbnail and clear button
// themselves.
void CKV3StickerCreatorDialog::ClearSlot(int32_t slot, uint32_t refresh) {
  if (slot < 0 || slot >= kSlotCount) return;
  const bool wasSelected = GetSelectedSlot() == slot;
  delete images_[slot];
  images_[slot] = nullptr;
  if (refresh != 0) {
    UpdateThumbnails(slot);
    UpdateClearButtons(slot);
  }
  if (wasSelected) {
    int32_t next = -1;
    // The cleared slot is already null and cannot be chosen again. If slots 1 and 4 are filled and
    // slot 0 is cleared, the order 0, 4, 1 selects slot 4. With all slots empty, next stays -1.
    for (const int32_t candidate : kSlotOrder)
      if (images_[candidate] != nullptr) {
        next = candidate;
        break;
      }
    SelectSlot(next, 0);
  }
  if (CWidget* tree = GetRootWidget()) tree->Update();
}

// Shared by ThumbnailDrag and StepThumbDrag. It lives on ThumbnailDrag's stack, so it is valid
// only while RunHeldPress runs. The pressed and last points are window positions; grab is an
// offset inside the thumbnail.
struct CKV3StickerCreatorDialog::ThumbDrag {
  CKV3StickerCreatorDialog* dialog = nullptr;
  CWidget* thumb = nullptr;
  IPoint pressed{};
  IPoint grab{};
  IPoint last{};
  bool started = false;
};

bool CKV3StickerCreatorDialog::StepThumbDrag(void* context) {
  auto* drag = static_cast<ThumbDrag*>(context);
  drag->last = SlotPointer();
  CWidget* image = drag->dialog->dragImage_;
  CWidget* tree = drag->dialog->GetRootWidget();
  if (image == nullptr || tree == nullptr) return false;
  if (!drag->started) {
    // After a press at (100, 100), a pointer at (106, 94) is still a click, while (107, 100)
    // starts the drag.
    if (std::abs(drag->last.x - drag->pressed.x) <= kThumbDragStart &&
        std::abs(drag->last.y - drag->pressed.y) <= kThumbDragStart)
      return true;
    // Set once, so the travelling picture is copied a single time and later steps only move it.
    drag->started = true;
    auto* shown = dynamic_cast<CImWidget*>(drag->thumb->FindChildById(scs::kThumbImage));
    auto* into = dynamic_cast<CImWidget*>(image);
    if (shown != nullptr && into != nullptr && shown->GetImage() != nullptr) {
      (void)into->SetSize(shown->GetWidth(), shown->GetHeight(), 0);
      auto* copy = new CImage(shown->GetWidth(), shown->GetHeight());
      if (copy != nullptr &&
          (!copy->IsAllocated() || CopyImage(copy, shown->GetImage(), false) != kStatusOk ||
           into->SetImage(copy, 0, 0) != kStatusOk))
        delete copy;
    }
    image->SetVisible(1, 0);
    image->BringToFront(0);
  }
  // The pointer is converted to the root's coordinates before the grab offset comes off: pointer
  // (300, 200) with grab (12, 8) puts the picture at (288, 192).
  IPoint at = drag->last;
  tree->WindowToLocal(at);
  (void)image->SetPosition(at.x - drag->grab.x, at.y - drag->grab.y, 1);
  return true;
}

// Returns 0 when no drag began and 2 when one did or the hold ended with its widget gone. An empty
// slot has nothing to drag.
int64_t CKV3StickerCreatorDialog::ThumbnailDrag(CKV2Control* button) {
  CWidget* thumb = button != nullptr ? button->GetWidget() : nullptr;
  const int32_t from = SlotOfWidget(thumb);
  if (thumb == nullptr || dragImage_ == nullptr || GetSlotImage(from) == nullptr) return 0;
  ThumbDrag drag;
  drag.dialog = this;
  drag.thumb = thumb;
  drag.pressed = drag.last = SlotPointer();
  // The offset inside the thumbnail image at which it was grabbed, kept while it travels.
  drag.grab = drag.pressed;
  if (auto* shown = thumb->FindChildById(scs::kThumbImage)) shown->WindowToLocal(drag.grab);
  HeldPress hold;
  hold.widget = thumb;
  hold.entry = HeldPressEntry::kCapture;
  hold.owner = &button->Life();
  hold.step = &CKV3StickerCreatorDialog::StepThumbDrag;
  hold.context = &drag;
  // Runs the step until the press ends; drag.started and drag.last then tell whether and where
  // something was dropped.
  const HeldPressEnd end = RunHeldPress(hold);
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit)
    return 2;  // the dialog may be gone: touch nothing
  if (!drag.started) return 0;
  dragImage_->SetVisible(0, 1);
  for (int32_t to = 0; to < kSlotCount; ++to) {
    CWidget* slot = SlotWidget(to);
    CWidget* target = slot != nullptr ? slot->FindChildById(scs::kThumbButton) : nullptr;
    if (target == nullptr || target->GetParent() == nullptr) continue;
    // A fresh copy for each slot, because WindowToLocal changes the point in place.
    IPoint at = drag.last;
    target->GetParent()->WindowToLocal(at);
    const IRect& box = target->GetContentBounds();
    // Right and bottom edges are exclusive, so a point on the line between two touching buttons
    // belongs to one of them only.
    if (at.x < box.left || at.x >= box.right || at.y < box.top || at.y >= box.bottom) continue;
    if (to != from) CopySlotImage(from, to);
    break;
  }
  return 2;
}
