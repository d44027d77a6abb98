// The table's drawing: per-column work images, cells rendered into the table image (text,
// scaled images, fades, blurred drop shadows), the picture moved when the table scrolls, and
// the rows painted under it.
#include <utility>

#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Blur.h"
#include "framework/image/ops/Resample.h"
#include "framework/textwidgets/CTableWidget.h"

namespace {

int32_t Abs32(int32_t v) { return v < 0 ? -v : v; }

// Copies the source rectangle of one image to a position in another, both clipped so the
// copy stays inside both images.
gCStatus CopyRect(CImage* target, IPoint at, CImage* source, IRect from) {
  from = RectIntersection(from, {0, 0, source->GetWidth(), source->GetHeight()});
  IRect to{at.x, at.y, at.x + from.right - from.left, at.y + from.bottom - from.top};
  // Moving `to` into the target moves `from` with it.
  const IRect inTarget = RectIntersection(to, {0, 0, target->GetWidth(), target->GetHeight()});
  if (RectIsEmpty(inTarget)) return 0;
  // With a target 100 wide, at.x -5 and source columns 0 to 20, `to` is -5 to 15, inTarget is 0 to
  // 15 and `from` becomes 5 to 20.
  from = {from.left + inTarget.left - to.left, from.top + inTarget.top - to.top,
          from.left + inTarget.right - to.left, from.top + inTarget.bottom - to.top};
  CImNav out(target, &inTarget);
  CImNav in(source, &from);
  if (!out.IsLocked() || !in.IsLocked()) return kStatusNoMemory;
  return CopyNavPixels(&out, &in);
}

// Scales the alpha near both edges in place and keeps the colour bits. A fade of zero or less does
// nothing and never reaches its division; one wider than the image keeps its slope and is cut off.
void FadeColumns(CImage* image, int32_t fadeLeft, int32_t fadeRight) {
  CImNav nav(image);
  if (!nav.IsLocked()) return;
  const int32_t w = nav.GetWidth();
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint32_t* row = nav.Row(y);
    const int32_t leftEnd = fadeLeft < w ? fadeLeft : w;
    for (int32_t x = 0; x < leftEnd; ++x) {
      // With fadeLeft 4, column 0 gets f = 64, so alpha 255 becomes 63; column 3 gets 256 and
      // keeps its alpha.
      const uint32_t f = static_cast<uint32_t>((255 * (x + 1)) / fadeLeft + 1);
      row[x] = (row[x] & 0x00FFFFFFu) | (((row[x] >> 24) * f) >> 8) << 24;
    }
    if (fadeRight <= 0) continue;
    // The right fade spans fadeRight + 1 columns: the first has f = 256 and is unchanged, the last
    // has f = 1, which takes even alpha 255 to 0.
    for (int32_t x = w - 1 - fadeRight > 0 ? w - 1 - fadeRight : 0; x < w; ++x) {
      const uint32_t f = static_cast<uint32_t>((255 * (w - 1 - x)) / fadeRight + 1);
      row[x] = (row[x] & 0x00FFFFFFu) | (((row[x] >> 24) * f) >> 8) << 24;
    }
  }
}

}  // namespace

// Returns 0 on failure, unlike the gCStatus functions here, where 0 is success. The covered span
// is half open, in shadow columns; when it is empty and the radius has passes, there is nothing to
// spread and the image isn't opened.
uint32_t CTableWidget::BlurShadow(CImage* shadow, int32_t coveredFrom, int32_t coveredTo) const {
  // Columns further than the passes reach from any coverage stay zero whatever the blur does,
  // so only the covered span and that reach are blurred: most cells hold far less text than
  // their width. The result is the whole image's blur.
  IRect area{0, 0, shadow->GetWidth(), shadow->GetHeight()};
  BlurPasses passes;
  if (BlurPassesForRadius(shadowBlur_, &passes)) {
    if (coveredTo <= coveredFrom) return 1;
    const int64_t reach = 2 * static_cast<int64_t>(passes.step);
    if (coveredFrom - reach > 0) area.left = static_cast<int32_t>(coveredFrom - reach);
    if (coveredTo + reach < area.right) area.right = static_cast<int32_t>(coveredTo + reach);
  }
  CImNav nav(shadow, &area);
  if (!nav.IsLocked()) return 0;
  return BlurPixels32(&nav, shadowBlur_, 0);
}

// Multiplies alpha by (k + 1) / 256, so k 255 keeps the colour and k 0 clears its alpha; alpha 128
// with k 127 gives 64. Shifting the colour down by 8 first keeps the product within 32 bits.
uint32_t CTableWidget::ScaleAlpha(uint32_t colour, uint32_t k) {
  return (colour & 0x00FFFFFFu) | (((colour >> 8) * ((k > 255 ? 255 : k) + 1)) >> 24) << 24;
}

// Gives the text image's start inside its column. That image is cellMargin_ narrower than the
// column, so with a margin of 10 the alignments 0, 1 and 2 start it at 10, 0 and 5.
int32_t CTableWidget::AlignmentOffset(uint32_t alignment) const {
  if (alignment == 0) return cellMargin_;
  if (alignment == 1) return 0;
  return cellMargin_ / 2;
}

// The two lists own their images, so they are emptied along with the deletes; a pointer left
// behind would be deleted again by the next call.
void CTableWidget::FreeColumnImages() {
  for (CImage* image : textImages_) delete image;
  for (CImage* image : shadowImages_) delete image;
  (void)textImages_.RemoveAll();  // always kStatusOk
  (void)shadowImages_.RemoveAll();
}

// Makes one text and one shadow image per column, which the column's rows share: DrawCell fills
// them anew for each cell. A failure part way leaves both lists short but equally long, and
// DrawCell refuses the columns without images.
gCStatus CTableWidget::BuildColumnImages() {
  FreeColumnImages();
  if (textImages_.Reserve(columns_.Count()) != 0 || shadowImages_.Reserve(columns_.Count()) != 0) {
    return kStatusNoMemory;
  }
  for (int32_t i = 0; i < columns_.Count(); ++i) {
    const int32_t w = ColumnSpan(i);
    auto* text = new CImage(w - cellMargin_ > 1 ? w - cellMargin_ : 1, rowHeight_);
    auto* shadow = new CImage(w > 1 ? w : 1, rowHeight_);
    if (text == nullptr || shadow == nullptr || !text->IsAllocated() || !shadow->IsAllocated()) {
      delete text;
      delete shadow;
      return kStatusNoMemory;
    }
    // Reserved above.
    (void)textImages_.Add(text);
    (void)shadowImages_.Add(shadow);
  }
  return 0;
}

// Rebuilds part of the table image from the cells at the current scrollY_. A cell that fails
// doesn't stop the others; the first failure is returned.
gCStatus CTableWidget::RedrawRect(const IRect& rect) {
  const IRect r = RectIntersection(rect, {0, 0, GetWidth(), GetHeight()});
  if (RectIsEmpty(r)) return 0;
  {
    CImNav nav(&tableImage_, &r);
    if (!nav.IsLocked()) return kStatusNoMemory;
    // Cells cover just their own columns and rows, so without this fill old pixels would stay
    // beyond the last column or below the last row.
    const uint32_t clear = 0;
    nav.Fill(&clear);
  }
  int32_t firstColumn = ColumnAtX(r.left);
  if (firstColumn < 0) firstColumn = 0;
  gCStatus first = 0;
  for (int32_t row = RowAtY(r.top) > 0 ? RowAtY(r.top) : 0;
       RowExists(row) && GetRowTop(row) < r.bottom; ++row) {
    for (int32_t column = firstColumn; ColumnExists(column) && GetColumnLeft(column) < r.right;
         ++column) {
      const gCStatus status = DrawCell(row, column, &r);
      if (first == 0) first = status;
    }
  }
  return first;
}

// Renders one cell into its column's text image, fades it, then puts it into the table image. The
// column's kind decides how the untyped cell pointer is read: kind 0 as zero-terminated UTF-16
// text, other kinds as a CImage, so the cell must hold what its column says.
gCStatus CTableWidget::DrawCell(int32_t row, int32_t column, const IRect* clip) {
  if (!RowExists(row) || !ColumnExists(column)) return 0;
  if (column >= textImages_.Count() || column >= shadowImages_.Count()) return kStatusNoMemory;
  CImage* text = textImages_[column];
  const int32_t top = GetRowTop(row);
  const int32_t left = GetColumnLeft(column);
  IRect cell{left, top, left + shadowImages_[column]->GetWidth(), top + rowHeight_};
  cell = RectIntersection(cell, {0, 0, GetWidth(), GetHeight()});
  if (clip != nullptr) cell = RectIntersection(cell, *clip);
  if (RectIsEmpty(cell)) return 0;
  const ColumnRecord& c = columns_[column];
  const RowRecord* record = rows_[row];
  uint32_t shadow = 0;
  if (c.kind == 0) {
    CTextRenderer& renderer = record->selected != 0 ? selectedTextRenderer_ : textRenderer_;
    const uint32_t colour = record->cellColours[column];
    renderer.justification = c.alignment;
    renderer.colour = colour;
    const uint32_t mean = (((colour >> 16) & 255) + ((colour >> 8) & 255) + (colour & 255)) / 3;
    renderer.lightColour = mean > 126 ? 1 : 0;
    renderer.xOffset = c.textOffsetX;
    renderer.yOffset = c.textOffsetY;
    const auto* units = static_cast<const char16_t*>(record->cells[column]);
    if (units == nullptr || units[0] == 0) {
      // Nothing to draw: no face needs loading for an empty cell.
      text->Clear();
    } else if (const gCStatus status = renderer.DrawTextBlock(gCString(units), text, 0)) {
      return status;
    }
    shadow = textShadow_;
  } else {
    text->Clear();
    auto* image = static_cast<CImage*>(record->cells[column]);
    const int32_t wT = text->GetWidth();
    const int32_t hT = text->GetHeight();
    // An image without width or height has nothing to scale or show.
    if (image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0) {
      const int32_t wI = image->GetWidth();
      const int32_t hI = image->GetHeight();
      int32_t w = wI;
      int32_t h = hI;
      // Images are scaled down but not up, and the smaller factor keeps the proportions: 200 by
      // 100 in a space of 90 by 20 has factors 0.45 and 0.2 and becomes 40 by 20.
      if (wI > wT || hI > hT) {
        const double byHeight = double(hT) / double(hI);
        const double byWidth = double(wT) / double(wI);
        const double s = byHeight < byWidth ? byHeight : byWidth;
        w = RoundHalfAway(static_cast<float>(wI * s));
        h = RoundHalfAway(static_cast<float>(hI * s));
      }
      int32_t x = 0;
      if (c.alignment == 1) x = wT - w;
      if (c.alignment == 2) x = (wT - w) / 2;
      const IRect place{x, (hT - h) / 2, x + w, (hT - h) / 2 + h};
      // A very flat image can round to nothing: 1000 by 1 in 90 by 20 scales by 0.09 and gets
      // height 0.
      if (w > 0 && h > 0) {
        CImNav out(text, &place);
        if (!out.IsLocked()) return kStatusNoMemory;
        gCStatus status = 0;
        if (image->IsCompressed()) {
          status = ResampleRunLengthToNav(&out, image, false);
        } else {
          CImNav in(image);
          if (!in.IsLocked()) return kStatusNoMemory;
          status = w == wI && h == hI ? CopyNavPixels(&out, &in) : ResampleImage(&out, &in, false);
        }
        if (status != 0) return status;
      }
      shadow = imageShadow_;
    }
  }
  // Fading comes before the shadow, which takes its coverage from this alpha and so fades with the
  // cell.
  if (c.fadeLeft != 0 || c.fadeRight != 0) FadeColumns(text, c.fadeLeft, c.fadeRight);
  if (shadow != 0) return DrawCellWithShadow(column, cell, left, top);
  return PlaceCellImage(column, cell, left, top, AlignmentOffset(c.alignment));
}

gCStatus CTableWidget::PlaceCellImage(int32_t column, const IRect& cell, int32_t left, int32_t top,
                                      int32_t offset) {
  CImage* text = textImages_[column];
  const IRect placed = RectIntersection(
      {left + offset, top, left + offset + text->GetWidth(), top + text->GetHeight()}, cell);
  if (RectIsEmpty(placed)) return 0;
  // Table coordinates go back to text image coordinates here: with left 100, offset 10 and
  // placed.left 120, the copy starts at column 10.
  return CopyRect(&tableImage_, {placed.left, placed.top}, text,
                  {placed.left - left - offset, placed.top - top, placed.right - left - offset,
                   placed.bottom - top});
}

// Works on the text image DrawCell has just filled: its alpha is copied, shifted, into the shadow
// image, BlurShadow spreads it, and each pixel of the clip is written as tinted shadow with the
// text over it.
gCStatus CTableWidget::DrawCellWithShadow(int32_t column, const IRect& clip, int32_t left,
                                          int32_t top) {
  if (column < 0 || column >= textImages_.Count() || column >= shadowImages_.Count()) {
    return kStatusNoMemory;
  }
  CImage* text = textImages_[column];
  CImage* shadow = shadowImages_[column];
  shadow->Clear();
  const int32_t dx = shadowOffset_[0];
  const int32_t dy = shadowOffset_[1];
  const int32_t sourceW = shadow->GetWidth() - cellMargin_ - Abs32(dx);
  const int32_t sourceH = rowHeight_ - Abs32(dy);
  // When the shadow offset leaves no width or height to copy, the table image keeps what it had:
  // neither shadow nor text is painted.
  if (sourceW < 1 || sourceH < 1) return 0;
  const int32_t offset = AlignmentOffset(columns_[column].alignment);
  int32_t coveredFrom = 0;
  int32_t coveredTo = 0;
  {
    CImNav t(text);
    CImNav s(shadow);
    if (!t.IsLocked() || !s.IsLocked()) return kStatusNoMemory;
    const int32_t sx = dx < 0 ? -dx : 0;
    const int32_t sy = dy < 0 ? -dy : 0;
    const int32_t moveX = (dx > 0 ? dx : 0) + offset;
    const int32_t moveY = dy > 0 ? dy : 0;
    // Starting at the far edge, with coveredTo at 0, describes an empty span, which is what
    // BlurShadow gets if no pixel has coverage.
    coveredFrom = shadow->GetWidth();
    // The source columns whose destination lands inside the shadow image.
    int32_t x0 = sx > -moveX ? sx : -moveX;
    int32_t x1 = sx + sourceW < t.GetWidth() ? sx + sourceW : t.GetWidth();
    if (x1 > s.GetWidth() - moveX) x1 = s.GetWidth() - moveX;
    for (int32_t y = sy; y < sy + sourceH && y < t.GetHeight(); ++y) {
      const int32_t ty = y + moveY;
      if (ty < 0 || ty >= s.GetHeight()) continue;
      const uint32_t* in = t.Row(y);
      uint32_t* out = s.Row(ty);
      // The factor 0x101 widens 8-bit alpha to 16 bits, 255 to 65535 and 128 to 0x8080, which
      // gives the blur finer steps; the lookup below takes the top 8 of those bits.
      for (int32_t x = x0; x < x1; ++x) out[x + moveX] = (in[x] >> 24) * 0x101u;
      int32_t first = x0;
      while (first < x1 && in[first] >> 24 == 0) ++first;
      if (first == x1) continue;
      int32_t last = x1 - 1;
      while (in[last] >> 24 == 0) --last;
      if (first + moveX < coveredFrom) coveredFrom = first + moveX;
      if (last + moveX >= coveredTo) coveredTo = last + moveX + 1;
    }
  }
  if (BlurShadow(shadow, coveredFrom, coveredTo) == 0) return kStatusNoMemory;
  CImNav t(text);
  CImNav s(shadow);
  CImNav out(&tableImage_, &clip);
  if (!t.IsLocked() || !s.IsLocked() || !out.IsLocked()) return kStatusNoMemory;
  // The shadow pixel of every coverage value, so most pixels cost one lookup.
  const uint32_t c = ScaleAlpha(shadowColour_, static_cast<uint32_t>(shadowOpacity_));
  uint32_t under[256];
  for (uint32_t k = 0; k < 256; ++k) {
    // With c at alpha 128, k 255 gives 128, k 127 gives 64 and k 0 gives 0, so entry 0 also serves
    // pixels outside the shadow.
    under[k] = (c & 0x00FFFFFFu) | (((c >> 24) * (k + 1)) >> 8) << 24;
  }
  const IRect& at = out.GetRect();
  const int32_t w = out.GetWidth();
  // Output columns x map to cell columns at.left - left + x; the text image covers those
  // from `offset` on.
  const int32_t cellX = at.left - left;
  // With the column at 100 and a clip from 130 to 180, cellX is 30 and w is 50. A text image 90
  // wide at offset 10 covers 10 to 100, which becomes -20 to 70 and is cut to 0 to 50; output
  // column 0 reads text column 20.
  const auto span = [&](int32_t from, int32_t to) {
    from -= cellX;
    to -= cellX;
    return std::pair<int32_t, int32_t>{from < 0 ? 0 : (from > w ? w : from),
                                       to < 0 ? 0 : (to > w ? w : to)};
  };
  const auto [shadowFrom, shadowTo] = span(0, s.GetWidth());
  const auto [textFrom, textTo] = span(offset, offset + t.GetWidth());
  for (int32_t y = 0; y < out.GetHeight(); ++y) {
    const int32_t cy = at.top + y - top;
    uint32_t* row = out.Row(y);
    const uint32_t* shadowRow = cy >= 0 && cy < s.GetHeight() ? s.Row(cy) : nullptr;
    const uint32_t* textRow = cy >= 0 && cy < t.GetHeight() ? t.Row(cy) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      const bool shaded = shadowRow != nullptr && x >= shadowFrom && x < shadowTo;
      // This replaces the table pixel instead of blending with it, so drawing a cell again doesn't
      // darken its shadow.
      row[x] = under[shaded ? (shadowRow[x + cellX] & 0xFFFFu) >> 8 : 0];
    }
    if (textRow == nullptr) continue;
    for (int32_t x = textFrom; x < textTo; ++x) {
      const uint32_t over = textRow[x + cellX - offset];
      if (over >> 24 != 0) row[x] = ColourOver(row[x], over);
    }
  }
  return 0;
}

gCStatus CTableWidget::ScrollImage(int32_t regionTop, int32_t regionHeight, int32_t dy,
                                   uint32_t redrawUncovered, uint32_t update) {
  if (dy == 0) return 0;
  const IRect region = RectIntersection({0, regionTop, GetWidth(), regionTop + regionHeight},
                                        {0, 0, GetWidth(), GetHeight()});
  if (RectIsEmpty(region)) return 0;
  const int32_t h = region.bottom - region.top;
  IRect uncovered = region;
  if (Abs32(dy) < h) {
    const IRect from = dy > 0 ? IRect{region.left, region.top, region.right, region.bottom - dy}
                              : IRect{region.left, region.top - dy, region.right, region.bottom};
    const IRect to = dy > 0 ? IRect{region.left, region.top + dy, region.right, region.bottom}
                            : IRect{region.left, region.top, region.right, region.bottom + dy};
    CImNav out(&tableImage_, &to);
    CImNav in(&tableImage_, &from);
    if (!out.IsLocked() || !in.IsLocked()) return kStatusNoMemory;
    if (const gCStatus status = CopyNavPixels(&out, &in)) return status;
    uncovered = dy > 0 ? IRect{region.left, region.top, region.right, region.top + dy}
                       : IRect{region.left, region.bottom + dy, region.right, region.bottom};
  }
  gCStatus status = 0;
  if (redrawUncovered != 0) {
    status = RedrawRect(uncovered);
  } else {
    CImNav nav(&tableImage_, &uncovered);
    if (!nav.IsLocked()) return kStatusNoMemory;
    const uint32_t clear = 0;
    nav.Fill(&clear);
  }
  InvalidateLocalRect(region, update);
  return status;
}

// Opaque blit forces alpha to 255 even at low opacity, which sends PaintOver down its opaque
// branch.
uint32_t CTableWidget::BackgroundAt(uint32_t colour, uint32_t opacity) const {
  const uint32_t scaled = ScaleAlpha(colour, opacity);
  return GetOpaqueBlit() != 0 ? (scaled | 0xFF000000u) : scaled;
}

// An opaque background hides what `out` held, so the result is built from the background alone.
// Otherwise the background must be blended before the pixel, which belongs on top.
void CTableWidget::PaintOver(BlendContext& blend, uint32_t& out, uint32_t background,
                             uint32_t pixel) {
  if (background >> 24 == 255) {
    uint32_t p = background;
    PixelOverOpaque(p, pixel);
    out = p;
  } else {
    CurrentPixelOver(blend, out, background);
    CurrentPixelOver(blend, out, pixel);
  }
}

// Selection and hover colours are added here and aren't stored in the table image, so a hover
// change needs just an invalidation. Selection also switches the text renderer in DrawCell, so
// there the cells are redrawn as well.
gCStatus CTableWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                   BlendContext& blend) {
  if (opacity == 0) return 0;
  const uint32_t odd = BackgroundAt(Colour(), opacity);
  const uint32_t even = BackgroundAt(evenRowColour_, opacity);
  const uint32_t selected = BackgroundAt(selectedRowColour_, opacity);
  const uint32_t hover = BackgroundAt(hoverColour_, opacity);
  const uint32_t grid = ScaleAlpha(gridColour_, opacity);
  return PaintLines(local, image,
                    [&](const IRect&, int32_t y, uint32_t* out, const uint32_t* in, int32_t w) {
                      const int32_t row = RowAtY(y);
                      // Row 0 takes the even colour. The stripes go on below the last row, because
                      // this choice doesn't ask whether the row exists.
                      uint32_t colour = row % 2 != 0 ? odd : even;
                      if (RowExists(row)) {
                        if (rows_[row]->selected != 0) {
                          colour = selected;
                        } else if (hoverHighlight_ != 0 && row == hoverRow_) {
                          colour = hover;
                        }
                        // The grid takes the last line of an existing row and is chosen last, so
                        // it replaces the selection and hover colours there.
                        if (gridLines_ != 0 && y == GetRowTop(row + 1) - 1) colour = grid;
                      }
                      for (int32_t x = 0; x < w; ++x) {
                        PaintOver(blend, out[x], colour, ScaleAlpha(in[x], opacity));
                      }
                    });
}
