/*
 * Holds a label's text, text list and font settings and turns them into coverage in the mask. A
 * setter stores its value and ends in RenderText, which draws the text upright straight into the
 * mask or through RenderRotated, then hands over to ApplyTextSize to fit the widget and repaint.
 * Texts taken from the list pass through SetText, so they follow the same path. The text object,
 * the mask and the suspended flag decide whether a render does anything: with no text, no mask or
 * a load in progress it returns kStatusOk and draws nothing.
 */
#include "framework/widgets/classes/CTxWidget.h"

#include "framework/fonts/CText.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CTextList.h"

namespace {

// Frees an object the label holds; one with a nonzero pooled count is left alone, since its
// lifetime is not the label's to end. Null is accepted.
void DeleteTextUnlessPooled(gCResourceObject* object) {
  if (object != nullptr && object->GetPooled() == 0) delete object;
}

// Light text asks for dark surroundings; integer mean as stored colours have always been judged.
uint32_t IsLightColour(uint32_t colour) {
  // Alpha takes no part. The division drops the remainder, so a channel sum of 381 is the first to
  // count as light: 0x808080 gives 384 / 3 = 128 and is light, pure red gives 255 / 3 = 85 and is
  // dark.
  const uint32_t sum = (colour >> 16 & 0xFF) + (colour >> 8 & 0xFF) + (colour & 0xFF);
  return sum / 3 >= 127 ? 1u : 0u;
}

}  // namespace

CTxWidget::CTxWidget() : CMaskWidget(kTxWidgetTypeTag) {
  (void)CCoWidget::SetColour(0xFF000000u, 0);  // nothing to draw yet, so nothing can fail
}

CTxWidget::~CTxWidget() {
  DeleteTextUnlessPooled(text_);
  text_ = nullptr;
  DeleteTextUnlessPooled(list_);
  list_ = nullptr;
}

void CTxWidget::GetText(gCString& out) const {
  // Without a text object the caller's string is emptied, so it never keeps an earlier value.
  if (text_ == nullptr) {
    out = gCString();
    return;
  }
  out = text_->Text();
}

gCStatus CTxWidget::SetText(const gCString& text, uint32_t relayout, uint32_t redraw) {
  DeleteTextUnlessPooled(text_);
  text_ = new CText();
  if (text_ == nullptr) return kStatusNoMemory;
  text_->Text() = text;
  // Assigning a string returns no status, so a length that differs is how a failed copy shows. The
  // label is then left without a text object and later renders do nothing.
  if (text_->Text().GetLength() != text.GetLength()) {
    delete text_;
    text_ = nullptr;
    return kStatusNoMemory;
  }
  // RenderText has nowhere to draw without a mask, so a small one is installed first.
  if (GetImage() == nullptr) {
    auto* mask = new CImage8(4, 4);
    if (mask == nullptr || !mask->IsAllocated()) {
      delete mask;
      return kStatusNoMemory;
    }
    // The qualified call matters: the label's own SetImage does nothing and reports success, which
    // would leave it without a mask. After a failure the mask still belongs to this method, hence
    // the delete.
    if (const gCStatus status = CMaskWidget::SetImage(mask, 0, 0)) {
      delete mask;
      return status;
    }
  }
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetTextObject(CText* text, uint32_t relayout, uint32_t redraw) {
  // Passing the current object again must not delete it. The new object is the label's from here
  // on, even if a later step fails; null drops the text and leaves the mask's coverage as it was.
  if (text != text_) DeleteTextUnlessPooled(text_);
  text_ = text;
  if (GetImage() == nullptr) {
    if (const gCStatus status = SetSize(4, 4, 0)) return status;
  }
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetTextList(CTextList* list) {
  if (list == nullptr) return kStatusBadParameter;
  // Setting the same list again keeps it alive. The text shown stays until SetTextFromList or
  // ShowNextText picks an entry.
  if (list != list_) DeleteTextUnlessPooled(list_);
  list_ = list;
  return kStatusOk;
}

gCStatus CTxWidget::SetTextFromList(int32_t index, uint32_t relayout, uint32_t redraw) {
  if (list_ == nullptr || index >= list_->Count()) return kStatusBadParameter;
  gCString text;
  list_->SelectString(&text, index);
  return SetText(text, relayout, redraw);
}

gCStatus CTxWidget::ShowNextText(uint32_t relayout, uint32_t redraw) {
  if (list_ == nullptr || list_->Count() < 2) return kStatusBadParameter;
  const int32_t next = list_->GetCurrentIndex() + 1;
  // With three entries, current index 2 gives 3, which is past the end and becomes 0; index 0
  // simply gives 1.
  return SetTextFromList(next >= list_->Count() ? 0 : next, relayout, redraw);
}

int32_t CTxWidget::GetTextListIndex() const {
  return list_ != nullptr ? list_->GetCurrentIndex() : -1;
}

// ---- Settings ----

gCStatus CTxWidget::SetColour(const uint32_t& colour, uint32_t redraw) {
  // The base stores the colour without redrawing, because the text is rendered again first: the
  // renderer is given the colour and its lightness, so the coverage is drawn anew for them.
  if (const gCStatus status = CCoWidget::SetColour(colour, 0)) return status;
  return RenderText(1, redraw);
}

gCStatus CTxWidget::SetFontName(const gCString& name, uint32_t relayout, uint32_t redraw) {
  renderer_.SetFontName(name);
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetPixelSize(int32_t size, uint32_t relayout, uint32_t redraw) {
  // The field is unsigned, so a negative size is held at 0 instead of turning into a huge one.
  renderer_.pixelSize = size < 0 ? 0u : static_cast<uint32_t>(size);
  renderer_.pointSize = 0.0f;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetPointSize(float size, uint32_t relayout, uint32_t redraw) {
  renderer_.pointSize = size;
  renderer_.pixelSize = 0;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetJustification(int32_t mode, uint32_t relayout, uint32_t redraw) {
  renderer_.justification = static_cast<uint32_t>(mode);
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetStyle(uint32_t bold, uint32_t italic, uint32_t underline, uint32_t relayout,
                             uint32_t redraw) {
  // All three are stored before the single render; calling the separate setters would render three
  // times.
  renderer_.bold = bold;
  renderer_.italic = italic;
  renderer_.underline = underline;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetBold(uint32_t flag, uint32_t relayout, uint32_t redraw) {
  renderer_.bold = flag;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetItalic(uint32_t flag, uint32_t relayout, uint32_t redraw) {
  renderer_.italic = flag;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetUnderline(uint32_t flag, uint32_t relayout, uint32_t redraw) {
  renderer_.underline = flag;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetWordWrap(uint32_t flag, uint32_t relayout, uint32_t redraw) {
  renderer_.wordWrap = flag;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetOrientation(int32_t orientation, uint32_t relayout, uint32_t redraw) {
  // Kept in the label and not in the renderer, which draws upright text; RenderRotated does the
  // turning.
  orientation_ = orientation;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetLetterSpacing(float factor, uint32_t relayout, uint32_t redraw) {
  renderer_.advanceScale = factor;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetLineSpacing(float factor, uint32_t relayout, uint32_t redraw) {
  renderer_.lineSpacing = factor;
  return RenderText(relayout, redraw);
}

gCStatus CTxWidget::SetWidthScale(float factor, uint32_t relayout, uint32_t redraw) {
  renderer_.widthScale = factor;
  return RenderText(relayout, redraw);
}

// ---- Rendering ----

gCStatus CTxWidget::PrepareImage() {
  if (const gCStatus status = CMaskWidget::PrepareImage()) return status;
  return RenderText(1, 0);
}

// Draws the text upright into a temporary image and copies it pixel by pixel, turned, into the
// mask. For the quarter turns the temporary has the mask's sides swapped, so a mask 20 wide and
// 100 high gives the text a block 100 wide and 20 high.
gCStatus CTxWidget::RenderRotated(CImage8* mask) {
  const bool transposed = orientation_ != 2;
  CImage8 turned;
  gCStatus status = transposed ? turned.Resize(mask->GetHeight(), mask->GetWidth())
                               : turned.Resize(mask->GetWidth(), mask->GetHeight());
  if (status != 0) return status;
  if ((status = renderer_.DrawTextBlock(text_->Text(), &turned, sizeToText_)) != 0) return status;
  // Read after the drawing, which is given sizeToText_, so that the mask takes the size the block
  // has now and not the one it started with.
  const int32_t w = turned.GetWidth();
  const int32_t h = turned.GetHeight();
  status = transposed ? mask->Resize(h, w) : mask->Resize(w, h);
  if (status != 0) return status;
  CImNav8 from(&turned);
  CImNav8 to(mask);
  if (!from.IsLocked() || !to.IsLocked()) return kStatusNoMemory;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = from.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      switch (orientation_) {
        // For a block 3 wide and 2 high, the top left pixel lands in row 2, column 0 here, in row
        // 1, column 2 for orientation 2, and in row 0, column 1 for orientation 3.
        case 1:
          to.Row(w - 1 - x)[y] = row[x];
          break;
        case 2:
          to.Row(h - 1 - y)[w - 1 - x] = row[x];
          break;
        default:
          to.Row(x)[h - 1 - y] = row[x];
          break;
      }
    }
  }
  return kStatusOk;
}

gCStatus CTxWidget::ApplyTextSize(uint32_t relayout, uint32_t redraw) {
  CImage8* mask = GetImage();
  if (relayout != 0 && sizeToText_ != 0 && mask != nullptr) {
    // The resize lays the widget out again, which renders once more: at the mask's own size.
    sizeToText_ = 0;
    const gCStatus status = mask->GetWidth() == GetWidth() && mask->GetHeight() == GetHeight()
                                ? Refresh(redraw)
                                : SizeToImage(redraw);
    // Restored before the status is looked at, so a failed resize does not switch size to text off
    // for good.
    sizeToText_ = 1;
    if (status != 0) return status;
  }
  if (IsVisible() != 0) InvalidateContent(0);
  if (redraw != 0) Update();
  return kStatusOk;
}

gCStatus CTxWidget::RenderText(uint32_t relayout, uint32_t redraw) {
  // While a data block loads, this return is what makes the setters store their values and nothing
  // more.
  if (suspended_ != 0 || text_ == nullptr) return kStatusOk;
  renderer_.colour = Colour();
  renderer_.lightColour = IsLightColour(Colour());
  CImage8* mask = GetImage();
  if (mask == nullptr) return kStatusOk;
  if (orientation_ == 0) {
    if (const gCStatus status = renderer_.DrawTextBlock(text_->Text(), mask, sizeToText_)) {
      return status;
    }
  } else if (orientation_ >= 1 && orientation_ <= 3) {
    if (const gCStatus status = RenderRotated(mask)) return status;
  }
  return ApplyTextSize(relayout, redraw);
}
