// Breaking the document into lines, rendering each line into its own images, and the caret
// and anchor boundaries that hit testing and drawing read.
#include <algorithm>
#include <cstdlib>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "framework/textwidgets/detail/RichTextWidgetMath.h"

using richtextwidget::RoundToInt;

namespace {

bool RichTextWidgetLayoutIsBreak(char16_t c) { return c == 13 || c == 10; }

// The length test comes first, so an empty document never reads the character at index -1.
bool EndsWithBreak(const CRichText& doc) {
  const int64_t length = doc.GetTextLength();
  return length > 0 && RichTextWidgetLayoutIsBreak(doc.GetText()[length - 1]);
}

// Makes the image exist at the size (cleared); kStatusNoMemory when it cannot.
template <typename Image>
gCStatus SizeImage(Image*& image, int32_t width, int32_t height) {
  // The image stays in the caller's pointer even when Resize fails, so whoever holds the line
  // still has to free it. An image that already exists is resized and not replaced.
  if (image == nullptr) {
    image = new Image();
    if (image == nullptr) return kStatusNoMemory;
  }
  // An empty block is no image to draw into; one pixel stands for it.
  return image->Resize(std::max(width, 1), std::max(height, 1)) == 0 ? kStatusOk : kStatusNoMemory;
}

// The walk standing at the character: the run and paragraph record in force there.
RichTextWalk WalkAt(const CRichText& doc, int32_t position, uint32_t runHint,
                    uint32_t paragraphHint) {
  // The hints are record indexes to start from and must not lie past the position's own records.
  // The position is held to the last character because the empty line after a closing break starts
  // at the text length: with 5 characters, position 5 looks up character 4.
  RichTextWalk walk;
  walk.runIndex = static_cast<int32_t>(runHint);
  walk.paragraphIndex = static_cast<int32_t>(paragraphHint);
  const int64_t length = doc.GetTextLength();
  const int32_t at =
      length == 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(position, length - 1));
  (void)CRichTextRenderer::NextSegmentEnd(doc, at, at, &walk);  // only moves the walk
  return walk;
}

}  // namespace

// Leaves exactly count zeros in the array. A boundary that is not filled in later therefore reads
// as 0 and not as a value from an earlier line.
gCStatus CRichTextWidget::SizeBoundaries(gCArray<int32_t>& array, int32_t count) {
  array.RemoveAt(0, array.Count());
  if (array.Reserve(count) != 0) return kStatusNoMemory;
  for (int32_t i = 0; i < count; ++i) (void)array.Add(0);  // room was reserved
  return 0;
}

// Lays out again from just above the caret and anchor down to the end of the text; lines further
// up keep their images. A caller that needs the whole document redone first sets the caret's line
// to 0.
gCStatus CRichTextWidget::Relayout() {
  if (autoSize_ != 0) {
    // FitToText can call Relayout again. With the flag cleared that inner call takes the plain
    // path below, where it would otherwise recurse for ever. The flag comes back on failure too.
    autoSize_ = 0;
    const gCStatus status = FitToText();
    autoSize_ = 1;
    return status;
  }
  int32_t startLine = std::max(std::min(caret_.line, anchor_.line) - 1, 0);
  // Taken before the layout changes the line table, so a document that gets shorter still has its
  // old lower part repainted.
  const int32_t oldBottom = lines_.Count() > 0 ? GetContentHeight() - scrollY_ : 0;
  const int32_t width = GetWidth();

  if (lines_.Count() == 0) {
    // LayOutLines reads the start line's entry, so the table must hold at least one. The size
    // given here is provisional, as the layout resizes the images. Until Add succeeds they belong
    // to this local entry and are freed here on failure.
    RichTextLine first;
    gCStatus status = SizeImage(first.textImage, std::max(width, 0), 20);
    if (status == 0 && secondaryImages_ != 0) {
      status = SizeImage(first.secondaryImage, std::max(width, 0), 20);
    }
    if (status == 0) status = lines_.Add(first);
    if (status != 0) {
      FreeLineImages(first);
      return kStatusNoMemory;
    }
  }
  startLine = std::min(startLine, lines_.Count() - 1);
  // A line that starts past a text shortened behind the widget's back cannot be the start.
  if (int64_t{lines_[startLine].firstChar} > document_.GetTextLength()) startLine = 0;
  if (startLine == 0) lines_[0].firstChar = 0;

  gCStatus status = LayOutLines(startLine, width);

  // The notification goes out even after a failed layout, but its answer counts only when the
  // layout succeeded, so the first failure is the one returned.
  const uint32_t answer = Notify(kRichTextLaidOut, 0);
  if (status == 0) status = answer;
  const int32_t newBottom = GetContentHeight() - scrollY_;
  const IRect band{0, GetLineTop(startLine), width, std::max(newBottom, oldBottom)};
  // Shadows are rebuilt from one line above the start, although that line was not laid out again.
  // The first failure ends the loop, and the band is still invalidated afterwards.
  for (int32_t i = std::max(startLine - 1, 0); i < lines_.Count(); ++i) {
    const gCStatus shadow = RebuildLineShadow(i);
    if (shadow != 0) {
      if (status == 0) status = shadow;
      break;
    }
  }
  if (band.top < band.bottom) InvalidateLocalRect(band, 0);
  return status;
}

// Each pass measures one line from character c, sizes its images, draws it, and moves c to the
// character after it. The entry at startLine must exist and its firstChar must be right, because
// everything below is derived from it.
gCStatus CRichTextWidget::LayOutLines(int32_t startLine, int32_t width) {
  const int64_t length64 = document_.GetTextLength();
  const int32_t length = static_cast<int32_t>(length64);
  // The two margins are added before rounding, so they are rounded once. A width of 300 with
  // margins 10 and 20 leaves 270 for text.
  const int32_t wrapWidth = width - RoundToInt(double(marginLeft_) + marginRight_);
  const int32_t top = RoundToInt(marginTop_);
  const int32_t bottom = RoundToInt(marginBottom_);
  // Counts the entries to keep. It is raised before a line is worked on, so a line that fails
  // midway stays in the table with its images, and the entries after it are dropped.
  int32_t laid = startLine;
  gCStatus status = 0;

  // An empty document still has one line, which gives the caret a height. MeasureEmptyLine puts
  // both vertical margins into that height and sets firstBaseline_ as well.
  if (length == 0) {
    laid = 1;
    RichTextLine& line = lines_[0];
    line.top = 0;
    line.firstChar = 0;
    line.styleRun = line.paragraph = 0;
    line.height = static_cast<uint32_t>(std::max(MeasureEmptyLine(1), 0));
    const int32_t h = std::max(static_cast<int32_t>(line.height), 1);
    status = SizeImage(line.textImage, std::max(width, 0), h);
    if (status == 0 && secondaryImages_ != 0) {
      status = SizeImage(line.secondaryImage, std::max(width, 0), h);
    } else if (secondaryImages_ == 0) {
      // The pointer must become null along with the delete, because SizeImage takes any other
      // value for a live image.
      delete line.secondaryImage;
      line.secondaryImage = nullptr;
    }
  } else {
    const char16_t* text = document_.GetText();
    const bool endsWithBreak = EndsWithBreak(document_);
    int32_t c = static_cast<int32_t>(lines_[startLine].firstChar);
    uint32_t runHint = startLine > 0 ? lines_[startLine].styleRun : 0;
    uint32_t paragraphHint = startLine > 0 ? lines_[startLine].paragraph : 0;
    bool finalLine = false;  // the empty line after a closing break
    for (int32_t i = startLine;; ++i) {
      // Existing entries are reused together with their images; the table grows only when the text
      // needs more lines than before.
      if (i >= lines_.Count() && lines_.Add(RichTextLine{}) != 0) {
        status = kStatusNoMemory;
        break;
      }
      laid = i + 1;
      RichTextLine& line = lines_[i];
      // The empty last line has no character of its own, so it is measured from the closing break
      // but records the text length as its start. For a text of two letters and a break, it is
      // measured from 2 and its firstChar is 3.
      const int32_t from = finalLine ? length - 1 : c;
      RichTextWalk walk = WalkAt(document_, from, runHint, paragraphHint);
      line.firstChar = static_cast<uint32_t>(finalLine ? length : c);
      line.styleRun = static_cast<uint32_t>(walk.runIndex);
      line.paragraph = static_cast<uint32_t>(walk.paragraphIndex);
      runHint = line.styleRun;
      paragraphHint = line.paragraph;
      if (i > 0) line.top = lines_[i - 1].top + lines_[i - 1].height;
      if (i == 0) line.top = 0;

      // Passed in as the last character that may be used, and read back as the last one that fits
      // on this line.
      int32_t last = length - 1;
      RichTextLineMetrics metrics;
      status = renderer_.MeasureLine(wrapWidth, document_, from, &last, walk, &metrics);
      if (status != 0) break;
      int32_t height = std::abs(TwipsToPixels(metrics.height));
      const int32_t alignedWidth = std::abs(TwipsToPixels(metrics.width)) - height / 4;
      // The top margin is part of the first line's height, so the image covers it and the drawing
      // rectangle below starts under it.
      if (i == 0) {
        firstBaseline_ = float(std::abs(TwipsToPixels(metrics.ascent))) + marginTop_;
        height += top;
      }
      // With line height 20 and bottom margin 5, the last line is 25 high. If the text ends with a
      // break, the line holding that break stays at 20 and the empty line after it gets 25.
      if (last + 1 >= length) {
        height += bottom;
        // The empty line after a closing break carries the bottom margin instead.
        if (!finalLine && last + 1 == length && endsWithBreak) height -= bottom;
      }
      height = std::max(height, 1);
      line.height = static_cast<uint32_t>(height);

      // The image is wider than the widget by the line's height, and the drawing rectangle extends
      // into that extra width.
      const int32_t imageWidth = std::max(width, 0) + height;
      if (secondaryImages_ != 0) {
        status = SizeImage(line.secondaryImage, imageWidth, height);
      } else {
        delete line.secondaryImage;
        line.secondaryImage = nullptr;
      }
      if (status == 0) status = SizeImage(line.textImage, imageWidth, height);
      if (status != 0) break;

      // Line breaks at the end are not drawn.
      int32_t drawnLast = last;
      while (drawnLast >= from && text[drawnLast] < 32) --drawnLast;
      // When the line holds nothing but characters below 32, drawnLast ends up at from - 1 and the
      // images stay cleared.
      if (!finalLine && drawnLast >= from) {
        IRect rect{0, i == 0 ? top : 0, imageWidth, height};
        const uint32_t alignment = walk.paragraph != nullptr ? walk.paragraph->alignment : 0;
        // With wrap width 270, left margin 10 and a line counted as 95, alignments 0 and 3 start
        // at 10, alignment 1 at 97.5, and 2 and 4 at 185, which ends the line at 280. Any other
        // value starts at 0, without the left margin.
        double offset = 0.0;
        if (alignment == 0 || alignment == 3) {
          offset = marginLeft_;
        } else if (alignment == 1) {
          offset = (wrapWidth - alignedWidth) * 0.5 + marginLeft_;
        } else if (alignment == 2 || alignment == 4) {
          offset = double(wrapWidth) - alignedWidth + marginLeft_;
        }
        rect.left += RoundToInt(offset);
        rect.right -= RoundToInt(marginRight_);
        CImNav nav(line.textImage, &rect);
        if (nav.IsLocked()) {
          RichTextWalk drawing = walk;
          status = renderer_.DrawLine(document_, &nav, from, drawnLast, &drawing, metrics.ascent,
                                      line.secondaryImage);
          if (status != 0) break;
        }
      }
      if (finalLine) break;
      // A measure that does not move on would lay the same line out for ever.
      if (last < c) break;
      c = last + 1;
      // All text is placed. Only a closing break earns one more pass, for the empty line where the
      // caret can stand.
      if (c >= length) {
        if (!endsWithBreak) break;
        finalLine = true;
      }
    }
  }
  // Entries past the laid-out lines go, with their images.
  for (int32_t i = laid; i < lines_.Count(); ++i) FreeLineImages(lines_[i]);
  lines_.RemoveAt(laid, lines_.Count() - laid);
  return status;
}

gCStatus CRichTextWidget::RelayoutKeepSelection() {
  const int32_t caretIndex = PositionToIndex(caret_);
  const int32_t anchorIndex = PositionToIndex(anchor_);
  caret_ = anchor_ = TextPosition{};
  gCStatus status = Relayout();
  if (status == 0) status = UpdateCaretGeometry();
  IndexToPosition(caret_, caretIndex);
  IndexToPosition(anchor_, anchorIndex);
  const gCStatus again = UpdateCaretGeometry();
  if (status == 0) status = again;
  if (status == 0 && lines_.Count() > 0) status = ScrollToLine(caret_.line, 0);
  return status;
}

// The indexes are read before the layout for the same reason as in RelayoutKeepSelection. The
// notifications are sent only if every step worked, the layout one before the selection one.
gCStatus CRichTextWidget::PrepareImage() {
  const int32_t caretIndex = PositionToIndex(caret_);
  const int32_t anchorIndex = PositionToIndex(anchor_);
  gCStatus status = RelayoutKeepSelection();
  if (status != 0) return status;
  status = SetCaretIndex(anchorIndex, 0);
  if (status == 0) status = SetCaretIndex(caretIndex, 1);
  if (status == 0 && lines_.Count() > 0) status = ScrollToLine(caret_.line, 1);
  if (status != 0) return status;
  status = Notify(kRichTextLaidOut, 0);
  if (status == 0) status = Notify(kRichTextSelectionRestored, 0);
  return status;
}

// Keeps the caret's line and column, not its character index; RelayoutKeepSelection is the one
// that keeps the index. The old line may no longer exist, so UpdateCaretGeometry has to clamp it
// before scrolling uses it.
gCStatus CRichTextWidget::RelayoutFromTop() {
  const TextPosition caret = caret_;
  caret_.line = 0;
  gCStatus status = Relayout();
  caret_ = caret;
  const gCStatus geometry = UpdateCaretGeometry();
  if (status == 0) status = geometry;
  if (status == 0 && lines_.Count() > 0) status = ScrollToLine(caret_.line, 0);
  return status;
}

gCStatus CRichTextWidget::SetMargins(float left, float top, float right, float bottom,
                                     uint32_t redraw) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
  // The margins must be stored by now, as layout and caret boundaries both read them.
  const gCStatus status = RelayoutFromTop();
  InvalidateContent(redraw);
  return status;
}

gCStatus CRichTextWidget::SetSecondaryImages(uint32_t on, uint32_t redraw) {
  gCStatus status = 0;
  on = on != 0 ? 1 : 0;
  if (on != secondaryImages_) {
    secondaryImages_ = on;
    const TextPosition caret = caret_;
    caret_ = TextPosition{};
    status = Relayout();
    caret_ = caret;
    const gCStatus geometry = UpdateCaretGeometry();
    if (status == 0) status = geometry;
    if (status == 0 && lines_.Count() > 0) status = ScrollToLine(caret_.line, 0);
  }
  if (redraw != 0) Update();
  return status;
}

gCStatus CRichTextWidget::FitToText() {
  IPoint size;
  gCStatus status = GetTextExtent(size, 1000000);
  if (status != 0) return status;
  const IRect before = GetContentBounds();
  status = SetSizePoint(size, 1);
  if (status != 0) return status;
  // Relayout is called here only when the new size left the content bounds as they were.
  if (GetContentBounds() == before) return Relayout();
  return 0;
}

// The limit includes the margins: 300 with 10 and 20 at the sides measures the text against 270,
// and a text 100 wide gives 130. If measuring fails, out stays 0 by 0.
gCStatus CRichTextWidget::GetTextExtent(IPoint& out, int32_t widthLimit) {
  out = IPoint{0, 0};
  const int32_t horizontal = RoundToInt(double(marginLeft_) + marginRight_);
  const int32_t vertical = RoundToInt(double(marginTop_) + marginBottom_);
  if (document_.GetTextLength() > 0) {
    IPoint size;
    const gCStatus status = renderer_.MeasureText(document_, widthLimit - horizontal, &size);
    if (status != 0) return status;
    out = IPoint{RoundToInt(double(size.x) + horizontal), RoundToInt(double(size.y) + vertical)};
    return 0;
  }
  const int32_t h = MeasureEmptyLine(1);
  // An empty text gets a tenth of its height as width, but at least 4: a height of 60 gives 6, a
  // height of 20 gives 4.
  out = IPoint{std::max(h / 10, 4), h};
  return 0;
}

// Besides returning the height, this overwrites firstBaseline_, also when it is called only to
// measure.
int32_t CRichTextWidget::MeasureEmptyLine(uint32_t withMargins) {
  // "M" in the pending style, with the document's font table so the run's font means the same.
  CRichText scratch;
  for (const RichTextFontEntry& entry : document_.FontTable()) (void)scratch.AddFont(entry);
  (void)scratch.AppendText(gCString(u"M"));
  // The pending records carry start positions from the document. They are set to 0 because the
  // scratch text has a single character. The face is applied after the style is added, so that it
  // changes that run.
  if (characterPending_ != 0) {
    RichTextStyle run = characterState_;
    run.start = 0;
    (void)scratch.AddStyle(run);
    if (!pendingFace_.IsEmpty()) (void)scratch.SetFontFace(pendingFace_, 0, 0);
    RichTextParagraph paragraph = paragraphState_;
    paragraph.start = 0;
    (void)scratch.AddParagraph(paragraph);
  }
  // A scratch that ran out of memory measures what it holds: the height only decides room.
  int32_t last = 0;
  RichTextLineMetrics metrics;
  if (renderer_.MeasureLine(TwipsToPixels(10000), scratch, 0, &last, RichTextWalk{}, &metrics) !=
      0) {
    // A failed measure counts as zero, which leaves only the margins in the height.
    metrics = RichTextLineMetrics{};
  }
  int32_t height = std::abs(TwipsToPixels(metrics.height));
  firstBaseline_ = float(std::abs(TwipsToPixels(metrics.ascent)));
  if (withMargins != 0) {
    height += RoundToInt(marginTop_) + RoundToInt(marginBottom_);
    firstBaseline_ += marginTop_;
  }
  return height;
}

// ---- Caret and anchor geometry ----

int32_t CRichTextWidget::LineLengthForCaret(int32_t line) const {
  // Every line but the last leaves out its final character, so the caret cannot stand behind it on
  // that line. With lines starting at 0 and 6, the first has 5 columns; the last line runs to the
  // end of the text.
  const int64_t first = lines_[line].firstChar;
  const int64_t length = line == lines_.Count() - 1
                             ? document_.GetTextLength() - first
                             : int64_t{lines_[line + 1].firstChar} - first - 1;
  return static_cast<int32_t>(std::clamp<int64_t>(length, 0, INT32_MAX));
}

gCStatus CRichTextWidget::FillBoundaries(gCArray<int32_t>& array, int32_t line, int32_t length,
                                         float avail) {
  // A line of 3 characters has 4 places for the caret, hence one more than the length. The
  // positions include the left margin.
  gCStatus status = SizeBoundaries(array, length + 1);
  if (status != 0) return status;
  const RichTextLine& l = lines_[line];
  RichTextWalk walk = WalkAt(document_, static_cast<int32_t>(l.firstChar), l.styleRun, l.paragraph);
  int32_t lineHeight = 0;
  return renderer_.GetCaretPositions(document_, static_cast<int32_t>(l.firstChar), &array,
                                     RoundToInt(marginLeft_),
                                     RoundToInt(double(marginLeft_) + avail), &lineHeight, &walk);
}

void CRichTextWidget::SetEmptyLineBoundary(int32_t& value, float avail) const {
  // Only the first paragraph's alignment is used, or 0 when there is none. With width 300 and
  // margins 10 and 20, alignment 1 gives 145 and alignments 2 and 4 give 280. An unlisted value
  // leaves the boundary unchanged.
  const RichTextParagraph* first =
      document_.ParagraphCount() > 0 ? &document_.ParagraphRecords()[0] : nullptr;
  const uint32_t alignment = first != nullptr ? first->alignment : 0;
  if (alignment == 1) {
    value = RoundToInt(double(avail) * 0.5 + marginLeft_);
  } else if (alignment == 2 || alignment == 4) {
    value = GetWidth() - RoundToInt(marginRight_);
  } else if (alignment == 0 || alignment == 3) {
    value = RoundToInt(marginLeft_);
  }
}

// Brings caret and anchor back into the line table and rebuilds their boundaries, so it must run
// after each layout that can move lines. Once the document has text, it also drops the pending
// styles.
gCStatus CRichTextWidget::UpdateCaretGeometry() {
  const int64_t length = document_.GetTextLength();
  if (length > 0) characterPending_ = paragraphPending_ = 0;
  const int32_t lastLine = lines_.Count() - 1;
  const float avail = float(GetWidth()) - marginLeft_ - marginRight_;
  if (avail > 0.0f && lastLine >= 0 && length > 0) {
    caret_.line = std::clamp(caret_.line, 0, lastLine);
    const int32_t lineLength = LineLengthForCaret(caret_.line);
    caret_.column = std::clamp(caret_.column, 0, lineLength);
    if (lineLength == 0 && lastLine == 0) anchor_ = caret_;
    gCStatus status = 0;
    if (lineLength > 0) {
      status = FillBoundaries(caretX_, caret_.line, lineLength, avail);
    } else {
      // Both arrays are set here, but anchorX_ is written again below: copied if the anchor shares
      // the caret's line, filled for its own line otherwise.
      status = SizeBoundaries(caretX_, 1);
      if (status == 0) status = SizeBoundaries(anchorX_, 1);
      if (status == 0) {
        SetEmptyLineBoundary(caretX_[0], avail);
        SetEmptyLineBoundary(anchorX_[0], avail);
      }
    }
    if (status != 0) return status;
    anchor_.line = std::clamp(anchor_.line, 0, lastLine);
    if (anchor_.line == caret_.line) {
      anchor_.column = std::clamp(anchor_.column, 0, lineLength);
      return anchorX_.Copy(caretX_);
    }
    const int32_t anchorLength = LineLengthForCaret(anchor_.line);
    anchor_.column = std::clamp(anchor_.column, 0, anchorLength);
    return FillBoundaries(anchorX_, anchor_.line, anchorLength, avail);
  }
  // Reached with no text, no lines or no room between the margins. Caret and anchor then both go
  // to the start, whatever they were.
  caret_ = anchor_ = TextPosition{};
  gCStatus status = SizeBoundaries(caretX_, 1);
  if (status == 0) status = SizeBoundaries(anchorX_, 1);
  if (status != 0) return status;
  SetEmptyLineBoundary(caretX_[0], avail);
  SetEmptyLineBoundary(anchorX_[0], avail);
  return 0;
}
