// The multi-line edit's drawing: each line rendered through the table's cell machinery, and
// the lines painted with the selection highlight and the inverted caret.
#include "framework/image/CImNav.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/textwidgets/CMLTxEdWidget.h"

// Renders lines of text into the table's cell images and paints the finished lines to the target.
// DrawCell puts one row's characters in place with the justification that the caret measurement
// also uses, so columns and glyphs agree. DrawContent then lays that picture over row backgrounds
// and the selection, and inverts the caret last. Both rely on the row starts and position lists
// being up to date with the text.
gCStatus CMLTxEdWidget::DrawCell(int32_t row, int32_t column, const IRect* clip) {
  if (!RowExists(row) || column != 0) return 0;
  if (textImages_.Count() == 0 || shadowImages_.Count() == 0) return kStatusNoMemory;
  CImage* text = textImages_[0];
  const int32_t top = GetRowTop(row);
  const int32_t left = GetColumnLeft(0);
  IRect cell{left, top, left + shadowImages_[0]->GetWidth(), top + rowHeight_};
  // The clipping comes before any rendering, so a row that is out of view costs no text drawing.
  cell = RectIntersection(cell, {0, 0, GetWidth(), GetHeight()});
  if (clip != nullptr) cell = RectIntersection(cell, *clip);
  if (RectIsEmpty(cell)) return 0;
  CTextRenderer& renderer = rows_[row]->selected != 0 ? selectedTextRenderer_ : textRenderer_;
  const uint32_t justification = LineJustification(row);
  const int32_t start = LineStart(row);
  const int32_t units =
      (row >= LastLine() ? static_cast<int32_t>(text_.GetLength()) : LineStart(row + 1)) - start;
  if (units <= 0) {
    // The one text image serves all rows in turn, so an empty line has to wipe what the row before
    // left in it.
    text->Clear();
  } else {
    const uint32_t saved = renderer.justification;
    const uint32_t colour = renderer.colour;
    const uint32_t mean = (((colour >> 16) & 255) + ((colour >> 8) & 255) + (colour & 255)) / 3;
    // The mean of red, green and blue decides: white gives 255 and sets the flag, while pure red
    // gives 85 and does not.
    renderer.lightColour = mean >= 127 ? 1 : 0;
    renderer.justification = justification;
    const gCString characters = text_.Mid(start, units);
    const gCStatus status = characters.GetLength() != units
                                ? kStatusNoMemory
                                : renderer.DrawTextBlock(characters, text, 0);
    // Restored before the status is checked, so a failed draw cannot leave this line's
    // justification on the shared renderer.
    renderer.justification = saved;
    if (status != 0) return status;
  }
  if (textShadow_ != 0) return DrawCellWithShadow(0, cell, left, top);
  int32_t offset = cellMargin_ / 2;
  if (justification == CTextRenderer::kLeft) offset = cellMargin_;
  if (justification == CTextRenderer::kRight || justification == CTextRenderer::kFull) offset = 0;
  return PlaceCellImage(0, cell, left, top, offset);
}

gCStatus CMLTxEdWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                    BlendContext& blend) {
  if (opacity == 0) return 0;
  const uint32_t odd = BackgroundAt(Colour(), opacity);
  const uint32_t even = BackgroundAt(evenRowColour_, opacity);
  const uint32_t selected = BackgroundAt(selectedRowColour_, opacity);
  const uint32_t ink = ScaleAlpha(selectedTextRenderer_.colour, opacity);
  // The selection is highlighted only while the widget is active, though it continues to exist
  // otherwise.
  const bool showSelection = HasSelection() && IsActive() != 0;
  const TextPosition& low = IsBefore(anchor_, caret_) ? anchor_ : caret_;
  const TextPosition& high = IsBefore(anchor_, caret_) ? caret_ : anchor_;
  const gCStatus status = PaintLines(
      local, image,
      [&](const IRect& rect, int32_t y, uint32_t* out, const uint32_t* in, int32_t w) {
        // The x of a selection end on its line, relative to rect and clamped to it.
        const auto endX = [&](const TextPosition& end) {
          // UpdateCaretGeometry fills one list for each end's line; when both ends share a line
          // the lists are equal, so either would do.
          const gCArray<int32_t>& p = end.line == caret_.line ? caretPositions_ : anchorPositions_;
          const auto column = static_cast<int32_t>(end.column);
          const int32_t at =
              column < p.Count() ? p[column] : (p.Count() > 0 ? p[p.Count() - 1] : 0);
          // Turns a widget position into one relative to the painted rectangle. A margin of 8, no
          // offset, a position of 30 and a left edge of 20 give 18.
          int64_t x = int64_t{cellMargin_} + LineOffset(int32_t(end.line)) + at - rect.left;
          if (x < 0) x = 0;
          if (x > w) x = w;
          return static_cast<int32_t>(x);
        };
        const int32_t row = RowAtY(y);
        const uint32_t colour = row % 2 != 0 ? odd : even;
        // The selected span of this pixel line: [from, to).
        int32_t from = 0;
        int32_t to = 0;
        if (showSelection && row >= int32_t(low.line) && row <= int32_t(high.line)) {
          // The first line is highlighted from the low end and the last up to the high end; lines
          // between are filled across. Elsewhere both bounds stay 0, so no pixel matches.
          from = row == int32_t(low.line) ? endX(low) : 0;
          to = row == int32_t(high.line) ? endX(high) : w;
        }
        for (int32_t x = 0; x < w; ++x) {
          if (x >= from && x < to) {
            // Selected text shows in the selected renderer's colour, with the text's coverage.
            const uint32_t a = in[x] >> 24;
            // Adding 1 to the coverage keeps full strength exact: 255 * 256 >> 8 is 255, where 255
            // * 255 >> 8 would be 254. Zero coverage still gives 0.
            PaintOver(blend, out[x], selected,
                      (ink & 0x00FFFFFFu) | (((ink >> 24) * (a + 1)) >> 8) << 24);
          } else {
            PaintOver(blend, out[x], colour, ScaleAlpha(in[x], opacity));
          }
        }
      });
  if (status != 0) return status;
  const IRect rect = RectIntersection(local, {0, 0, GetWidth(), GetHeight()});
  if (!HasSelection() && caretEnabled != 0 && caretPhase_ == 0 && IsActive() != 0) {
    // Limited to the area just repainted. Inverting a pixel left over from an earlier paint would
    // turn it back and erase that part of the caret.
    const IRect caret = RectIntersection(CaretRect(), rect);
    if (!RectIsEmpty(caret)) {
      CImNav nav(image, &caret);
      if (!nav.IsLocked()) return kStatusNoMemory;
      for (int32_t y = 0; y < nav.GetHeight(); ++y) {
        uint32_t* row = nav.Row(y);
        // Flips the colour bits and keeps alpha, so 0xFFFFFFFF becomes 0xFF000000.
        for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] ^= 0x00FFFFFFu;
      }
    }
  }
  return 0;
}
