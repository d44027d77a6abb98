/*
 * Converts between text indexes, line and column positions and pixels for a rich text edit, and
 * moves its caret, selection and scroll position. New text resets caret and anchor, then is laid
 * out if there is a width or automatic sizing is on. The selection calls translate indexes through
 * lines_, refresh the caret geometry and bring the caret's line into view. Calls that move the
 * view end in ScrollTo, which holds scrollY_ within the content and tells the notify target.
 * Positions and pixels both depend on lines_, so they hold only for the current layout.
 */
#include "framework/textwidgets/CRichTextWidget.h"

#include <algorithm>

#include "framework/image/CImage.h"
#include "framework/textwidgets/detail/RichTextWidgetMath.h"

using richtextwidget::RoundToInt;

CRichTextWidget::CRichTextWidget() : CCoWidget(kRichTextWidgetTypeTag) {
  // White and fully transparent: by default nothing behind the text is painted.
  (void)SetColour(0x00FFFFFFu, 0);  // a colour is always taken
  // Clearing every bit first leaves exactly the events listed next, whatever the base class had
  // switched on.
  ClearEventMask(0xFFFFFFFFu);
  SetEventMask(widget_event::kKeys | widget_event::kHeartbeat | widget_event::kMouseMove |
                   widget_event::kLeftButton | widget_event::kMiddleButton |
                   widget_event::kRightButton | widget_event::kWheel,
               0);
  blinkTrack_.emplace(0.0f, 100.0f, blinkPeriod_, 2.0f, 2u, 1u);
}

CRichTextWidget::~CRichTextWidget() {
  delete backgroundMask_;
  // The line records hold plain pointers and have no destructor, so their images must be freed
  // before the array goes.
  for (RichTextLine& line : lines_) FreeLineImages(line);
}

void CRichTextWidget::FreeLineImages(RichTextLine& line) {
  delete line.textImage;
  delete line.secondaryImage;
  delete line.shadowMask;
  // Nulling the pointers makes a second call on the same line harmless.
  line.textImage = nullptr;
  line.secondaryImage = nullptr;
  line.shadowMask = nullptr;
}

void CRichTextWidget::SetBackgroundMask(CImage8* mask) {
  // Setting the same mask again must do nothing: it would otherwise be deleted and then kept as a
  // dangling pointer.
  if (mask == backgroundMask_) return;
  delete backgroundMask_;
  backgroundMask_ = mask;
  InvalidateContent(0);
}

// ---- Document and text ----

gCStatus CRichTextWidget::SetDocument(const CRichText& source, uint32_t redraw) {
  (void)ResetCaretBlink(0, 0);  // always kStatusOk
  gCStatus status = document_.Assign(source);
  caret_ = anchor_ = TextPosition{};
  // Lines need a width to break against. Without one, and with automatic sizing off, the document
  // is only stored and lines_ is not rebuilt here.
  if (status == 0 && (GetWidth() > 0 || autoSize_ != 0)) status = RelayoutKeepSelection();
  if (redraw != 0) Update();
  return status;
}

gCStatus CRichTextWidget::SetText(const gCString& text, uint32_t redraw) {
  (void)ResetCaretBlink(0, 0);  // always kStatusOk
  document_.Clear();
  gCStatus status = document_.AppendText(text);
  caret_ = anchor_ = TextPosition{};
  if (status == 0 && (GetWidth() > 0 || autoSize_ != 0)) status = RelayoutKeepSelection();
  if (redraw != 0) Update();
  return status;
}

void CRichTextWidget::GetSelectedText(gCString& out, uint32_t wholeWhenEmpty) {
  out = gCString();
  // Positions mean nothing without a line table, so the result is empty here even with
  // wholeWhenEmpty set.
  if (lines_.Count() == 0) return;
  if (!HasSelection()) {
    if (wholeWhenEmpty != 0) out = document_.GetString();
    return;
  }
  int32_t first = 0, last = 0;
  SelectionBounds(first, last);
  // The upper end is exclusive: bounds 3 and 7 give four characters starting at index 3.
  out = document_.GetString().Mid(first, int64_t{last} - first);
}

void CRichTextWidget::SelectionBounds(int32_t& first, int32_t& last) const {
  const int32_t a = PositionToIndex(caret_);
  const int32_t b = PositionToIndex(anchor_);
  first = std::min(a, b);
  last = std::max(a, b);
}

// ---- Line table ----

const RichTextLine& CRichTextWidget::GetLine(int32_t line) const {
  // Gives callers a valid reference to an empty line, with null images, when there is no table to
  // point into.
  static const RichTextLine kNone;
  if (lines_.Count() == 0) return kNone;
  return lines_[line];  // clamped by the array
}

const char16_t* CRichTextWidget::GetLineText(int32_t line) const {
  if (line < 0 || line >= lines_.Count()) return nullptr;
  if (int64_t{lines_[line].firstChar} >= document_.GetTextLength()) return nullptr;
  // Points into the document's own buffer and does not end at the line's end; GetLineLength gives
  // the count that belongs to the line.
  return document_.GetText() + lines_[line].firstChar;
}

int32_t CRichTextWidget::GetLineLength(int32_t line) const {
  if (line < 0 || line >= lines_.Count()) return 0;
  const int64_t first = lines_[line].firstChar;
  // A line reaches to the next one's first character, so a break that ends it is counted: for
  // "ab", a break and "cd", with lines starting at 0 and 3, the lengths are 3 and 2.
  const int64_t next =
      line + 1 < lines_.Count() ? int64_t{lines_[line + 1].firstChar} : document_.GetTextLength();
  return static_cast<int32_t>(std::max<int64_t>(next - first, 0));
}

int32_t CRichTextWidget::GetLineTop(int32_t line) const {
  if (line < 0 || line >= lines_.Count()) return 0;
  return static_cast<int32_t>(int64_t{lines_[line].top} - scrollY_);
}

int32_t CRichTextWidget::GetLineBottom(int32_t line) const {
  if (line < 0 || line >= lines_.Count()) return 0;
  const RichTextLine& l = lines_[line];
  // The last pixel row inside the line, not the one after it: a line at top 0 with height 20 gives
  // 19 when unscrolled.
  return static_cast<int32_t>(int64_t{l.top} + l.height - 1 - scrollY_);
}

int32_t CRichTextWidget::GetContentHeight() const {
  if (lines_.Count() == 0) return 0;
  const RichTextLine& l = lines_[lines_.Count() - 1];
  return static_cast<int32_t>(std::min<int64_t>(int64_t{l.top} + l.height, INT32_MAX));
}

bool CRichTextWidget::IsLineVisible(int32_t line) const {
  if (line < 0 || line >= lines_.Count()) return false;
  const int64_t top = int64_t{lines_[line].top} - scrollY_;
  return top < GetHeight() && top + lines_[line].height > 1;
}

int32_t CRichTextWidget::LineAtY(int32_t y) const {
  if (y < -scrollY_) return -1;
  const int64_t at = int64_t{y} + scrollY_;
  for (int32_t i = 0; i < lines_.Count(); ++i) {
    if (int64_t{lines_[i].top} + lines_[i].height > at) return i;
  }
  return lines_.Count() - 1;
}

int32_t CRichTextWidget::ColumnAtX(int32_t x) const {
  if (caretX_.Count() == 0) return -1;
  // Takes the last boundary at or left of x, on the caret's line only. With boundaries 4, 12 and
  // 20, x 17 gives column 1, where ChooseColumnFromX would pick the nearer column 2; x 3 gives -1.
  int32_t i = 0;
  while (i < caretX_.Count() && caretX_[i] <= x) ++i;
  return i - 1;
}

// ---- Positions ----

int32_t CRichTextWidget::PositionToIndex(const TextPosition& p) const {
  const int64_t length = document_.GetTextLength();
  const int32_t count = lines_.Count();
  if (count == 0 || length == 0) return 0;
  const int32_t line = std::clamp(p.line, 0, count - 1);
  const int64_t first = lines_[line].firstChar;
  const int64_t column = std::max(p.column, 0);
  const int64_t room =
      line == count - 1 ? length - first : int64_t{lines_[line + 1].firstChar} - first;
  return static_cast<int32_t>(first + std::min(column, std::max<int64_t>(room, 0)));
}

void CRichTextWidget::IndexToPosition(TextPosition& out, int32_t index) const {
  // A negative index stands at the start: as a column it would count from the line's end.
  if (index < 0) index = 0;
  out = TextPosition{index, 0};
  for (int32_t i = 0; i < lines_.Count(); ++i) {
    if (int64_t{lines_[i].firstChar} > index) break;
    out = TextPosition{static_cast<int32_t>(index - int64_t{lines_[i].firstChar}), i};
  }
}

gCStatus CRichTextWidget::SetCaretIndex(int32_t index, uint32_t extend) {
  // Asked before the caret moves, since an old highlight has to be repainted even when the new
  // state has no selection.
  const bool had = HasSelection();
  IndexToPosition(caret_, index);
  if (extend == 0) anchor_ = caret_;
  gCStatus status = UpdateCaretGeometry();
  if (status == 0 && lines_.Count() > 0) status = ScrollToLine(caret_.line, 0);
  if (had || extend != 0) InvalidateContent(0);
  Update();
  return status;
}

gCStatus CRichTextWidget::SetSelection(int32_t caretIndex, int32_t anchorIndex, uint32_t redraw) {
  if (lines_.Count() == 0) return 0;
  const bool had = HasSelection();
  IndexToPosition(caret_, caretIndex);
  if (caretIndex == anchorIndex) {
    anchor_ = caret_;
  } else {
    IndexToPosition(anchor_, anchorIndex);
  }
  gCStatus status = UpdateCaretGeometry();
  if (status == 0) status = ScrollToLine(caret_.line, 0);
  if (had || HasSelection()) InvalidateContent(0);
  if (redraw != 0) Update();
  return status;
}

gCStatus CRichTextWidget::SelectAll(uint32_t redraw) {
  if (lines_.Count() == 0) return 0;
  (void)ResetCaretBlink(0, 0);  // always kStatusOk
  // The caret goes to the start and the anchor to the end, so the scrolling below shows the top of
  // the text.
  caret_ = TextPosition{};
  IndexToPosition(anchor_, static_cast<int32_t>(document_.GetTextLength()));
  gCStatus status = UpdateCaretGeometry();
  if (status == 0) status = ScrollToLine(caret_.line, 1);
  InvalidateContent(redraw);
  return status;
}

gCStatus CRichTextWidget::CollapseSelection(uint32_t redraw) {
  if (!HasSelection()) {
    if (redraw != 0) Update();
    return 0;
  }
  (void)ResetCaretBlink(0, 0);  // always kStatusOk
  anchor_ = caret_;
  gCStatus status = UpdateCaretGeometry();
  if (status == 0) status = ScrollToLine(caret_.line, 1);
  InvalidateContent(0);
  if (redraw != 0) Update();
  return status;
}

// ---- Scrolling ----

gCStatus CRichTextWidget::ScrollTo(int32_t y, uint32_t redraw) {
  const int32_t maxScroll = std::max(GetContentHeight() - GetHeight(), 0);
  scrollY_ = std::clamp(y, 0, maxScroll);
  InvalidateContent(0);
  // Sent even when clamping leaves the position as it was; the target's answer becomes the
  // returned status.
  const uint32_t answer = Notify(kRichTextScrolled, 0);
  if (redraw != 0) Update();
  return answer;
}

gCStatus CRichTextWidget::ScrollToLine(int32_t line, uint32_t redraw) {
  if (line < 0 || line >= lines_.Count()) return kStatusBadParameter;
  const int32_t content = GetContentHeight();
  const int32_t height = GetHeight();
  const int64_t top = lines_[line].top;
  const int64_t y = top - scrollY_;
  // In order: content that fits goes to the top, a line above the view is aligned with its top
  // edge and one below with its bottom edge. In a 200-pixel view, a line at 300 with height 20
  // scrolls to 120.
  if (content <= height) return ScrollTo(0, redraw);
  if (y < 0) return ScrollTo(static_cast<int32_t>(top), redraw);
  if (y + lines_[line].height >= height) {
    return ScrollTo(static_cast<int32_t>(top + lines_[line].height - height), redraw);
  }
  // The line is visible, but the content ends above the bottom edge, as after text was removed.
  // With content 500, height 200 and scrollY_ 350, the view goes back to 300.
  if (content - scrollY_ < height) return ScrollTo(content - height, redraw);
  return 0;
}

gCStatus CRichTextWidget::ScrollToFraction(float fraction, uint32_t redraw) {
  if (!(fraction >= 0.0f)) fraction = 0.0f;  // a NaN too
  fraction = std::min(fraction, 1.0f);
  const int32_t content = GetContentHeight();
  const int32_t height = GetHeight();
  if (content > height && fraction != 0.0f) {
    return ScrollTo(RoundToInt(float(content - height) * fraction), redraw);
  }
  return ScrollTo(0, redraw);
}

gCStatus CRichTextWidget::ScrollToRatio(int32_t a, int32_t b, const int32_t (&pair)[2],
                                        uint32_t redraw) {
  const int64_t span = int64_t{a} - b;
  // Without a positive span there is nothing to divide by: the top is the only answer.
  if (GetContentHeight() > GetHeight() && pair[1] > 0 && span > 0) {
    // The fraction is pair[1] over a - b; pair[0] takes no part. With a 11, b 1 and pair[1] 5 the
    // view goes halfway down.
    const float f = std::clamp(float(pair[1]) / float(span), 0.0f, 1.0f);
    return ScrollToFraction(f, redraw);
  }
  return ScrollTo(0, redraw);
}

gCStatus CRichTextWidget::ScrollToStart(uint32_t redraw) {
  // The zero in pair[1] fails the test in ScrollToRatio, so this ends at the top whatever the span
  // is.
  return ScrollToRatio(0, -1, {1, 0}, redraw);
}

gCStatus CRichTextWidget::ScrollToStartAlt(uint32_t redraw) {
  return ScrollToRatio(1, -1, {1, 0}, redraw);
}

float CRichTextWidget::GetScrollFraction() const {
  const int32_t range = GetContentHeight() - GetHeight();
  if (range <= 0) return 0.0f;
  return float(scrollY_) / float(range);
}

float CRichTextWidget::GetVisibleFraction() const {
  const int32_t content = GetContentHeight();
  if (content <= 0) return 1.0f;
  return std::min(float(GetHeight()) / float(content), 1.0f);
}

// ---- Notifications ----

uint32_t CRichTextWidget::Notify(uint32_t message, uint64_t value) {
  if (notifyTarget_ == nullptr) return 0;
  return notifyTarget_->OnBroadcast(message, reinterpret_cast<uintptr_t>(this), value);
}

// ---- Hit testing ----

void CRichTextWidget::ChooseColumnFromX(TextPosition& position, const gCArray<int32_t>& boundaries,
                                        int32_t x) {
  position.column = 0;
  // The caller has usually just changed the line, so the geometry is refreshed before boundaries
  // is read; the reference is to the member array and sees the new values. On failure the column
  // stays 0.
  if (UpdateCaretGeometry() != 0) return;  // no boundaries to choose from
  const int32_t count = boundaries.Count();
  if (count < 2) return;
  int64_t previous = boundaries[0];
  for (int32_t col = 1; col < count; ++col) {
    const int64_t here = boundaries[col];
    if (here >= x) {
      // Ties go to the right-hand boundary.
      position.column = std::abs(here - x) <= std::abs(previous - x) ? col : col - 1;
      return;
    }
    previous = here;
  }
  position.column = count - 1;
}

void CRichTextWidget::SetCaretColumnFromX(int32_t x) { ChooseColumnFromX(caret_, caretX_, x); }

void CRichTextWidget::SetAnchorColumnFromX(int32_t x) { ChooseColumnFromX(anchor_, anchorX_, x); }

void CRichTextWidget::GetCaretRect(IRect& out) const {
  out = IRect{};
  const int32_t count = lines_.Count();
  if (count == 0) return;
  int32_t x = RoundToInt(marginLeft_);
  if (caretX_.Count() > 0) x = caretX_[caret_.column] - 1;  // the column is clamped
  const int32_t line = std::clamp(caret_.line, 0, count - 1);
  const RichTextLine& l = lines_[line];
  const int32_t height = static_cast<int32_t>(l.height);
  out.left = std::max(x - 1, 0);
  // The caret widens with its line: right lies 1 past left for a height of 20, and 3 past it for a
  // height of 80.
  out.right = out.left + 1 + height / 40;
  const int32_t top = static_cast<int32_t>(int64_t{l.top} - scrollY_);
  // The first line's height includes the top margin and the last line's the bottom one; both are
  // taken off so that the caret spans only the text. A single line loses both.
  out.top = top + (line == 0 ? RoundToInt(marginTop_) : 0);
  out.bottom = top + height - (line == count - 1 ? RoundToInt(marginBottom_) : 0);
}
