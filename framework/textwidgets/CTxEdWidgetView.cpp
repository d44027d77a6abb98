/*
 * Places, moves and paints the caret and the selection of an editable text field. Both rectangles
 * come from the edges_ table, which counts pixels from the label's left side, plus the label's
 * position, so they follow the label when ScrollToCaret moves it. Painting inverts pixels already
 * on the image, and a second inversion would undo the first, so the partial and the full draw pass
 * must not both do it for the same drawing.
 */
#include <algorithm>
#include <cmath>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"

namespace {

// Half away from zero.
int32_t Rounded(float v) { return static_cast<int32_t>(std::lround(v)); }

// The caret is two pixels wide.
constexpr int32_t kCaretWidth = 2;
// The text keeps this far from the field's edges.
constexpr int32_t kInset = 2;

}  // namespace

// False as well when the widget has no root or the root is not a CBackdrop.
bool CTxEdWidget::IsBackdropFocus() {
  const auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop());
  return backdrop != nullptr && backdrop->GetFocusedWidget() == this;
}

// The result is in the field's own coordinates. Vertically the line is centred in the picture's
// height, or in the widget's when there is no picture: height 20 and line height 14 give rows 3 to
// 17.
IRect CTxEdWidget::CaretRect() {
  const CImage* image = GetImage();
  const float fieldHeight = static_cast<float>(image != nullptr ? image->GetHeight() : GetHeight());
  const float line = Label().GetTextRenderer().lineHeight;
  int32_t x = 0;
  // Stepping back one pixel makes the two-pixel caret straddle the character edge: an edge at 24
  // gives columns 23 and 24. At index 0 it stays at 0, so it does not leave the label.
  if (edges_.Count() > 0 && caret_ > 0) x = edges_[caret_] - 1;
  const int32_t left = Label().GetPosition().x + x;
  return IRect{left, Rounded((fieldHeight - line) / 2.0f), left + kCaretWidth,
               Rounded((fieldHeight + line) / 2.0f)};
}

// The caret may stand on either side of the anchor, so the smaller index gives the left edge:
// caret 5 with anchor 2 spans edges_[2] to edges_[5].
IRect CTxEdWidget::SelectionRect() {
  if (!HasSelection() || edges_.Count() == 0) return IRect{};
  const IRect caret = CaretRect();
  const int32_t labelLeft = Label().GetPosition().x;
  return IRect{labelLeft + edges_[std::min(caret_, anchor_)], caret.top,
               labelLeft + edges_[std::max(caret_, anchor_)], caret.bottom};
}

gCStatus CTxEdWidget::InvalidateCaret(uint32_t restart) {
  if (restart != 0) RestartBlink();
  // The selection is marked without an update, so the caret's call below can bring both to the
  // screen in one go.
  if (HasSelection()) InvalidateLocalRect(SelectionRect(), 0);
  InvalidateLocalRect(CaretRect(), restart);
  return kStatusOk;
}

void CTxEdWidget::BlinkStep() {
  if (!blink_) return;
  const float value = blink_->running != 0 ? blink_->GetCurrentValue() : blink_->GetEnd();
  // Cutting off the fraction turns the running value into whole phases: 0.9 is still phase 0, in
  // which the caret is drawn, and 1.2 is phase 1, in which it is not. Steps within one phase cost
  // no redraw.
  const auto phase = static_cast<int32_t>(value);
  if (phase == blinkPhase_) return;
  blinkPhase_ = phase;
  InvalidateLocalRect(CaretRect(), 1);
}

// Mode 0 is left, mode 1 is right, and any other value centres the label.
void CTxEdWidget::ApplyJustification(int32_t mode) {
  WidgetLayout* layout = Label().GetLayout();
  layout->centreX = mode == 0 || mode == 1 ? 0u : 1u;
  layout->xFromRight = mode == 1 ? 1u : 0u;
  layout->growLeft = mode == 1 ? 1u : 0u;
}

gCStatus CTxEdWidget::SetJustification(int32_t mode, uint32_t relayout, uint32_t redraw) {
  justification_ = mode;
  // Scrolling may have left an offset here, which would shift the newly justified label.
  Label().GetLayout()->x = 0.0f;
  ApplyJustification(mode);
  if (relayout != 0) {
    if (const gCStatus status = UpdateLayout(0)) return status;
    // The field keeps its size, so its layout leaves the label where it was.
    if (const gCStatus status = Label().UpdateLayout(0)) return status;
  }
  if (redraw != 0 && GetImage() != nullptr) return InvalidateCaret(1);
  return kStatusOk;
}

// Moves the label just far enough to show the character at the position. In a field 100 wide with
// the label at 2, a character from 120 to 128 would end at 130, past 98, so the label goes to 98 -
// 128 = -30.
void CTxEdWidget::ScrollToCaret(int32_t position) {
  CTxWidget& label = Label();
  WidgetLayout* layout = label.GetLayout();
  const int32_t width = GetWidth();
  const int32_t left = label.GetPosition().x;
  int32_t x0 = 0;
  int32_t x1 = 0;
  if (edges_.Count() > 0) {
    const int32_t p = std::clamp(position, 0, edges_.Count() - 1);
    x0 = edges_[p];
    x1 = p + 1 < edges_.Count() ? edges_[p + 1] : x0;
  }
  const auto place = [&](int32_t x) {
    // With these flags left set, x would not be read as a plain distance from the left edge.
    layout->centreX = layout->xFromRight = layout->growLeft = 0;
    layout->x = static_cast<float>(x);
    (void)label.UpdateLayout(0);  // a label of unchanged size only moves
  };
  if (left + x0 < kInset) {
    place(kInset - x0);
    return;
  }
  if (left + x1 > width - kInset) {
    place(width - kInset - x1);
    return;
  }
  const int32_t labelWidth = label.GetWidth();
  if (labelWidth < width) {
    // Text that fits needs no scrolling, so the stored justification takes over again from an
    // earlier place().
    layout->x = static_cast<float>(kInset);
    ApplyJustification(justification_);
    (void)label.UpdateLayout(0);  // a label of unchanged size only moves
  } else if (labelWidth > width) {
    // Text wider than the field should leave no gap at its ends. A label of 150 at -60 in a field
    // of 100 ends at 90, so it moves to -50 and ends at 100.
    if (left + labelWidth >= width) {
      if (left >= 1) place(kInset);
    } else {
      place(width - labelWidth);
    }
  }
}

gCStatus CTxEdWidget::DrawCaretAndSelection(const IRect& clip, CImage* image) {
  if (image == nullptr || IsVisible() == 0 || IsActive() == 0) return kStatusOk;
  if (GetBackdrop() == nullptr) return kStatusOk;
  if (focusOnly != 0 && !IsBackdropFocus()) return kStatusOk;
  IRect area;
  if (HasSelection()) {
    // A selection is drawn in any blink phase and takes the place of the caret.
    area = SelectionRect();
  } else if (blinkPhase_ == 0) {
    area = CaretRect();
  } else {
    return kStatusOk;
  }
  const IPoint at = GetPosition();
  // The clip comes in the parent's coordinates and the area is local, so the clip is shifted
  // before the two meet.
  area = RectIntersection(area, RectOffsetBack(clip, at));
  area = RectIntersection(area, IRect{0, 0, GetWidth(), GetHeight()});
  if (RectIsEmpty(area)) return kStatusOk;
  const IPoint saved = image->GetOrigin();
  // Moving the origin lets the local area address the right pixels. It is put back below on
  // failure too.
  image->SetOrigin(PointAdd(saved, at));
  gCStatus status = kStatusOk;
  {
    CImNav nav(image, &area);
    if (!nav.IsLocked()) {
      status = kStatusNoMemory;
    } else {
      for (int32_t y = 0; y < nav.GetHeight(); ++y) {
        uint32_t* row = nav.Row(y);
        // Flips the three colour bytes and leaves alpha alone: 0xFF102030 becomes 0xFFEFDFCF.
        for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] ^= 0x00FFFFFFu;
      }
    }
  }
  image->SetOrigin(saved);
  return status;
}

gCStatus CTxEdWidget::DrawToImage(const IRect& clip, CImage* image, uint32_t opacity, IRect& out,
                                  BlendContext& blend) {
  if (const gCStatus status = CTxImWidget::DrawToImage(clip, image, opacity, out, blend)) {
    return status;
  }
  // Nothing of the edit drawn here: the full pass draws it and inverts then.
  if (RectIsEmpty(out)) return kStatusOk;
  // A copy is converted, so the caller still receives out as the base class set it.
  IRect drawn = out;
  LocalToParentRect(drawn);
  return DrawCaretAndSelection(RectIntersection(drawn, clip), image);
}

gCStatus CTxEdWidget::RenderFull(const IRect& clip, CImage* image, uint32_t parentOpacity,
                                 BlendContext& blend) {
  if (const gCStatus status = CTxImWidget::RenderFull(clip, image, parentOpacity, blend)) {
    return status;
  }
  // An opaque edit inverted its pixels when it drew them in the partial pass.
  if (GetOpaqueBlit() != 0) return kStatusOk;
  return DrawCaretAndSelection(clip, image);
}
