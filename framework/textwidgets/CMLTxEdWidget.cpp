// The multi-line edit's text: lines laid out as table rows, positions and indices, caret
// geometry, editing and the clipboard.
#include "framework/textwidgets/CMLTxEdWidget.h"

#include <algorithm>
#include <utility>

#include "framework/core/ErrorReporter.h"
#include "framework/shell/AppClipboard.h"
#include "framework/widgets/classes/CTimeTrack.h"

namespace {

// Edits one string and keeps the table rows, the caret and the anchor in step with it. An edit
// changes text_ while the caret sits at or before the first changed character, then FinishEdit
// lays the lines out again, turns the target index back into a line and column, and refreshes the
// measured column positions. Indices survive a new layout but line and column pairs do not, so
// code that rewraps converts to indices first. Clipboard commands go through the same insert and
// delete paths.
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Indices and row ids are 32 bits wide, so the text has to stay within the range of int32_t.
int32_t Length32(const gCString& s) { return static_cast<int32_t>(s.GetLength()); }

}  // namespace

CMLTxEdWidget::CMLTxEdWidget() : CTableWidget(kMLTxEdWidgetTypeTag) {
  evenRowColour_ = 0xFFFFFFFFu;
  selectedRowColour_ = 0xA0000000u;
  cellMargin_ = 8;
  // MeasureLine uses textRenderer_ alone, so both renderers need the same size and justification;
  // otherwise caret columns would not fit text drawn by the other one.
  for (CTextRenderer* r : {&textRenderer_, &selectedTextRenderer_}) {
    r->pointSize = 14.0f;
    r->justification = CTextRenderer::kLeft;
  }
  textRenderer_.colour = 0xFF000000u;
  selectedTextRenderer_.colour = 0xFFFFFFFFu;
  textShadow_ = 0;
  selectOnClick_ = 0;
  multipleSelection_ = 0;
  SetEventMask(0xFFFFFFFFu, 0);
  SetTakesFocus(1);
  RestartBlink();
}

CMLTxEdWidget::~CMLTxEdWidget() {
  (void)DeleteAllRows(0);  // only the redraw of a dying widget can fail
  FreeColumnImages();
  delete blinkTrack_;
}

// Replaces the owned track, so the blink starts over with the current blinkPeriod_. The first
// call, from the constructor, deletes a null pointer, which does nothing.
void CMLTxEdWidget::RestartBlink() {
  delete blinkTrack_;
  blinkTrack_ = new CTimeTrack(0.0f, 100.0f, blinkPeriod_, 2.0f, 2, 1);
}

void CMLTxEdWidget::SetCaretBlinkPeriod(uint32_t milliseconds) {
  blinkPeriod_ = static_cast<float>(milliseconds);
  RestartBlink();
}

uint32_t CMLTxEdWidget::GetCaretBlinkPeriod() const {
  return blinkTrack_ != nullptr ? static_cast<uint32_t>(blinkTrack_->GetDuration())
                                : static_cast<uint32_t>(blinkPeriod_);
}

// ---- Lines and positions ----

int32_t CMLTxEdWidget::LineStart(int32_t line) const {
  // With no rows the only start is 0. Otherwise the line must be a valid row, since it is not
  // clamped here.
  return rows_.Count() > 0 ? static_cast<int32_t>(rows_[line]->id) : 0;
}

int32_t CMLTxEdWidget::LineEnd(int32_t line) const {
  if (line >= LastLine()) return Length32(text_);
  return LineStart(line + 1);
}

int32_t CMLTxEdWidget::LineLength(int32_t line) const {
  if (!HasLines()) return 0;
  if (line < 0) line = 0;
  if (line >= LastLine()) return Length32(text_) - LineStart(LastLine());
  return LineStart(line + 1) - LineStart(line) - 1;
}

int32_t CMLTxEdWidget::PositionToIndex(const TextPosition& position) const {
  if (!HasLines()) return 0;
  const int32_t line =
      position.line > static_cast<uint32_t>(LastLine()) ? LastLine() : int32_t(position.line);
  const int32_t start = LineStart(line);
  const int32_t span = LineEnd(line) - start;
  const int32_t column =
      position.column > static_cast<uint32_t>(span) ? span : int32_t(position.column);
  return start + column;
}

void CMLTxEdWidget::IndexToPosition(TextPosition& out, int32_t index) const {
  int32_t line = 0;
  for (int32_t i = rows_.Count() - 1; i >= 0; --i) {
    if (LineStart(i) <= index) {
      line = i;
      break;
    }
  }
  const int32_t column = index - LineStart(line);
  out.line = static_cast<uint32_t>(line);
  out.column = static_cast<uint32_t>(column > 0 ? column : 0);
}

uint32_t CMLTxEdWidget::LineJustification(int32_t line) const {
  const uint32_t j = textRenderer_.justification;
  if (j != CTextRenderer::kFull) return j;
  if (line >= LastLine()) return CTextRenderer::kLeft;
  const int32_t end = LineEnd(line);
  if (end > 0 && text_.CharAt(end - 1) == u'\r') return CTextRenderer::kLeft;
  return j;
}

// Alignment 0 needs no shift; 2 takes half of the free width and other values take all of it. With
// a width of 200, a margin of 8 and text 100 wide, the free width is 84, so the result is 42 or
// 84.
int32_t CMLTxEdWidget::LineOffset(int32_t line) const {
  if (!HasLines() || line < 0 || line > LastLine() || GetColumnAlignment(0) == 0) return 0;
  const int32_t start = LineStart(line);
  CTextRenderer& renderer = const_cast<CTextRenderer&>(textRenderer_);
  const int32_t width = renderer.Measure(text_.Mid(start, LineEnd(line) - start));
  const int32_t offset = GetWidth() - 2 * cellMargin_ - width;
  return GetColumnAlignment(0) == 2 ? offset / 2 : offset;
}

gCStatus CMLTxEdWidget::MeasureLine(int32_t line, gCArray<int32_t>& positions) {
  (void)positions.RemoveAll();  // always kStatusOk
  const int32_t start = LineStart(line);
  const int32_t units = LineEnd(line) - start;
  const int32_t length = LineLength(line);
  if (positions.Reserve(units + 1) != 0) return kStatusNoMemory;
  // One slot per character plus one for the end of the line, so an empty line still has column 0.
  for (int32_t i = 0; i <= units; ++i) (void)positions.Add(0);  // reserved
  if (units > 0) {
    const uint32_t saved = textRenderer_.justification;
    // The renderer is shared, so the line's own justification is set just for this measurement and
    // put back before the status is looked at, on failure too.
    textRenderer_.justification = LineJustification(line);
    const int32_t width = textImages_.Count() > 0 ? textImages_[0]->GetWidth() : 0;
    const gCString characters = text_.Mid(start, units);
    // A shorter copy means that Mid ran out of memory; measuring it would leave zeros in the later
    // slots.
    const gCStatus status = characters.GetLength() != units
                                ? kStatusNoMemory
                                : textRenderer_.GetPositions(characters, positions.Data(), width);
    textRenderer_.justification = saved;
    if (status != 0) return status;
  }
  // The break character's own end is no caret column.
  positions.RemoveAt(length + 1, positions.Count() - (length + 1));
  return 0;
}

// Clamps both ends to the present lines and measures the line of each. It must run after a layout
// or a move of either end, because CaretRect, ChooseColumn and the selection painting read these
// lists without checking that they are current.
gCStatus CMLTxEdWidget::UpdateCaretGeometry() {
  if (!HasLines()) {
    caret_ = {};
    anchor_ = {};
    (void)caretPositions_.RemoveAll();  // always kStatusOk
    (void)anchorPositions_.RemoveAll();
    // Without lines, both lists still hold the single position 0 for column 0.
    if (caretPositions_.Add(0) != 0 || anchorPositions_.Add(0) != 0) return kStatusNoMemory;
    return 0;
  }
  const auto clamp = [&](TextPosition& p) {
    if (p.line > static_cast<uint32_t>(LastLine())) p.line = static_cast<uint32_t>(LastLine());
    const auto length = static_cast<uint32_t>(LineLength(int32_t(p.line)));
    if (p.column > length) p.column = length;
  };
  clamp(caret_);
  if (rows_.Count() == 1 && text_.IsEmpty()) anchor_ = caret_;
  if (const gCStatus status = MeasureLine(int32_t(caret_.line), caretPositions_)) return status;
  clamp(anchor_);
  // Both ends on one line share one measurement, so the text is not measured twice.
  if (anchor_.line == caret_.line) return anchorPositions_.Copy(caretPositions_);
  return MeasureLine(int32_t(anchor_.line), anchorPositions_);
}

// Picks the column boundary nearest to x on the line already set in the position. The column is
// zeroed first, so a failed measurement leaves it at the line's start. The list passed in must be
// the member list for that same end, since UpdateCaretGeometry refills it before it is read.
gCStatus CMLTxEdWidget::ChooseColumn(int32_t x, TextPosition& position, gCArray<int32_t>& positions,
                                     bool caret) {
  x -= LineOffset(int32_t(position.line));
  position.column = 0;
  if (const gCStatus status = UpdateCaretGeometry()) return status;
  (void)caret;  // the geometry measured the line of either end
  const gCArray<int32_t>& p = positions;
  // An x beyond the last boundary selects the end of the line.
  uint32_t chosen = static_cast<uint32_t>(p.Count() > 0 ? p.Count() - 1 : 0);
  for (int32_t i = 1; i < p.Count(); ++i) {
    if (p[i] < x) continue;
    const int64_t right = int64_t{p[i]} - x;
    const int64_t left = x - int64_t{p[i - 1]};
    // A tie goes to the right. With positions 0, 10 and 20, x = 14 is 6 from the right and 4 from
    // the left and gives column 1, while x = 15 gives column 2. The absolute value handles an x
    // left of the line, where -3 gives column 0.
    chosen = static_cast<uint32_t>(right <= (left < 0 ? -left : left) ? i : i - 1);
    break;
  }
  position.column = chosen;
  return 0;
}

gCStatus CMLTxEdWidget::SetCaretColumnFromX(int32_t x) {
  return ChooseColumn(x, caret_, caretPositions_, true);
}

gCStatus CMLTxEdWidget::SetAnchorColumnFromX(int32_t x) {
  return ChooseColumn(x, anchor_, anchorPositions_, false);
}

IRect CMLTxEdWidget::CaretRect() const {
  const int32_t column = static_cast<int32_t>(caret_.column);
  int32_t x = cellMargin_ + LineOffset(int32_t(caret_.line));
  // The two-pixel caret starts one pixel before the boundary. With a margin of 8, no line offset
  // and a position of 21, x is 28. Column 0 stays at the margin.
  if (column > 0 && column < caretPositions_.Count()) x += caretPositions_[column] - 1;
  const int32_t y = GetRowTop(int32_t(caret_.line));
  return {x, y, x + 2, y + rowHeight_ - 1};
}

// ---- Layout ----

gCStatus CMLTxEdWidget::Relayout() {
  const int32_t oldCount = rows_.Count();
  int32_t first = static_cast<int32_t>(caret_.line) - 1;
  if (first < 0) first = 0;
  if (first > oldCount) first = oldCount;
  for (int32_t i = first; i < oldCount; ++i) FreeRow(rows_[i]);
  rows_.RemoveAt(first, oldCount - first);
  const int32_t length = Length32(text_);
  int32_t pos = 0;
  if (first == 0) {
    if (const gCStatus status = AddRow(0)) return status;
  } else {
    pos = LineStart(first - 1);
  }
  const int32_t wrap = GetColumnWidth(0) - cellMargin_;
  while (pos < length) {
    if (!IsBreak(text_.CharAt(pos))) {
      const gCString rest = text_.MidToEnd(pos);
      // A copy that could not be made would break every character onto its own line.
      if (rest.IsEmpty()) return kStatusNoMemory;
      const int32_t n = textRenderer_.FindWordBreak(rest, wrap);
      // Advances by at least one character, so a column too narrow for anything still ends the
      // loop.
      pos += n < 2 ? 1 : n;
      if (pos >= length) break;
    }
    if (const gCStatus status = AddRow(0)) return status;
    // A hard break belongs to the line it ends, so the new row starts after it. Text ending in a
    // CR thus gets an empty last line whose start equals the text length.
    if (IsBreak(text_.CharAt(pos))) ++pos;
    rows_[rows_.Count() - 1]->id = static_cast<uint32_t>(pos);
  }
  // The band covers the larger of the old and new row counts, so rows that have disappeared are
  // painted over.
  const int32_t longer = oldCount > rows_.Count() ? oldCount : rows_.Count();
  const IRect band{0, GetRowTop(first), GetWidth(), GetRowTop(longer)};
  const gCStatus status = RedrawRect(band);
  InvalidateLocalRect(band, 0);
  return status;
}

gCStatus CMLTxEdWidget::RelayoutKeepSelection() {
  // Both indices are taken while the old rows still exist; after the layout the same line and
  // column could mean another character.
  const int32_t caret = PositionToIndex(caret_);
  const int32_t anchor = PositionToIndex(anchor_);
  // Every line may change (a new width): lay out from the first.
  caret_ = {};
  if (const gCStatus status = Relayout()) return status;
  IndexToPosition(caret_, caret);
  IndexToPosition(anchor_, anchor);
  return UpdateCaretGeometry();
}

// ---- Text and selection ----

const char16_t* CMLTxEdWidget::GetTextBuffer() const {
  return text_.HasBuffer() ? text_.Text() : nullptr;
}

gCStatus CMLTxEdWidget::SetText(const char16_t* text, uint32_t update) {
  // Runs before the caret moves, because it invalidates the rectangle at the present caret
  // position.
  ResetCaretBlink(0, 0);
  if (const gCStatus status = text_.Assign(text != nullptr ? text : u"")) return status;
  text_.ReplaceChar(u'\n', u'\r');
  caret_ = {};
  anchor_ = {};
  gCStatus status = 0;
  // Without a width there is nothing to wrap to; PrepareImage lays the text out later.
  if (GetWidth() >= 1) status = RelayoutKeepSelection();
  if (update != 0) Update();
  return status;
}

void CMLTxEdWidget::GetSelectedText(gCString& out, uint32_t wholeWhenNone) const {
  out = gCString();
  if (!HasLines()) return;
  int32_t a = PositionToIndex(caret_);
  int32_t b = PositionToIndex(anchor_);
  if (a == b) {
    if (wholeWhenNone != 0) out = text_;
    return;
  }
  // The caret may lie on either side of the anchor, so the ends are put in order before the
  // half-open range is copied.
  if (a > b) std::swap(a, b);
  out = text_.Mid(a, b - a);
}

void CMLTxEdWidget::SelectAll(uint32_t update) {
  ResetCaretBlink(0, 0);
  // The caret goes to the start and the anchor to the end, so the view shows the top of the text.
  caret_ = {};
  IndexToPosition(anchor_, Length32(text_));
  (void)UpdateCaretGeometry();  // without memory the lists keep their last values
  (void)ScrollToRow(0, 1);      // the picture stays as it was on failure
  InvalidateContent(update);
}

void CMLTxEdWidget::CollapseSelection(uint32_t update) {
  ResetCaretBlink(0, 0);
  anchor_ = caret_;
  (void)UpdateCaretGeometry();                 // without memory the lists keep their last values
  (void)ScrollToRow(int32_t(caret_.line), 1);  // the picture stays as it was on failure
  InvalidateContent(update);
}

void CMLTxEdWidget::SetCaretIndex(int32_t index, uint32_t extend) {
  if (!HasLines()) return;
  const TextPosition oldCaret = caret_;
  const TextPosition oldAnchor = anchor_;
  const bool hadSelection = HasSelection();
  IndexToPosition(caret_, index);
  if (extend == 0) anchor_ = caret_;
  (void)UpdateCaretGeometry();  // without memory the lists keep their last values
  (void)ScrollToRow(int32_t(caret_.line), 0);
  if (hadSelection || extend != 0) {
    // The band spans the old selection and the new caret line, so lines that leave the highlight
    // are repainted as well as those that join it.
    int32_t low = int32_t(std::min({oldCaret.line, caret_.line, oldAnchor.line}));
    int32_t high = int32_t(std::max({oldCaret.line, caret_.line, oldAnchor.line}));
    InvalidateLines(low, high, 0);
  }
  Update();
}

void CMLTxEdWidget::InvalidateLines(int32_t first, int32_t last, uint32_t update) {
  if (first > last) std::swap(first, last);
  const IRect band{0, GetRowTop(first), GetWidth(), GetRowTop(last) + rowHeight_};
  InvalidateLocalRect(band, update);
}

// ---- Editing ----

gCStatus CMLTxEdWidget::FinishEdit(int32_t index, uint32_t update) {
  // The caret must still be at or before the edit here, since Relayout takes its starting line
  // from it. Later steps run even after a failure, so that caret and rows agree as far as
  // possible, and the first error is returned.
  gCStatus status = Relayout();
  IndexToPosition(caret_, index);
  anchor_ = caret_;
  const gCStatus geometry = UpdateCaretGeometry();
  if (status == 0) status = geometry;
  const gCStatus scroll = ScrollToRow(int32_t(caret_.line), update);
  if (status == 0) status = scroll;
  if (update != 0) Update();
  return status;
}

gCStatus CMLTxEdWidget::RemoveSelection() {
  if (!HasSelection()) return 0;
  int32_t a = PositionToIndex(caret_);
  int32_t b = PositionToIndex(anchor_);
  if (a > b) std::swap(a, b);
  // The caret goes to the start first: layout restarts from the line before it.
  IndexToPosition(caret_, a);
  anchor_ = caret_;
  // The rows are stale from here until the next layout, but starts up to the caret's line are
  // unchanged, so PositionToIndex(caret_) still gives the start of the deleted range.
  text_.Delete(a, b - a);
  return 0;
}

gCStatus CMLTxEdWidget::InsertChar(char16_t character) {
  (void)RemoveSelection();  // cannot fail: a deletion takes no memory
  const int32_t at = PositionToIndex(caret_);
  if (text_.InsertChar(character, at) != 0) {
    (void)FinishEdit(at, 1);  // the deletion above still shows
    return kStatusNoMemory;
  }
  return FinishEdit(at + 1, 1);
}

gCStatus CMLTxEdWidget::DeleteChar(uint32_t backwards) {
  if (!HasLines()) return 0;
  int32_t at = PositionToIndex(caret_);
  if (HasSelection()) {
    (void)RemoveSelection();  // cannot fail
    at = PositionToIndex(caret_);
  } else if (backwards != 0) {
    if (at > 0) {
      IndexToPosition(caret_, at - 1);
      text_.Delete(at - 1, 1);
      --at;
    }
  } else if (at < Length32(text_)) {
    text_.Delete(at, 1);
  }
  return FinishEdit(at, 1);
}

gCStatus CMLTxEdWidget::DeleteSelection(uint32_t all, uint32_t update) {
  if (!HasLines()) return 0;
  // A selection takes precedence: the whole text is deleted only when nothing is selected.
  if (HasSelection()) {
    (void)RemoveSelection();  // cannot fail
  } else if (all != 0) {
    text_.Delete(0, text_.GetLength());
    caret_ = {};
    anchor_ = {};
  }
  return FinishEdit(PositionToIndex(caret_), update);
}

gCStatus CMLTxEdWidget::InsertText(const char16_t* text, uint32_t update) {
  if (text == nullptr) return DeleteSelection(0, update);
  // Copied first: a copy that fails must not have deleted the selection.
  gCString inserted;
  if (inserted.Assign(text) != 0) return kStatusNoMemory;
  (void)RemoveSelection();  // cannot fail
  const int32_t at = PositionToIndex(caret_);
  if (text_.Insert(inserted, at) != 0) {
    (void)FinishEdit(at, update);  // the deletion above still shows
    return kStatusNoMemory;
  }
  return FinishEdit(at + Length32(inserted), update);
}

gCStatus CMLTxEdWidget::ClipboardFailure(gCStatus status, const char16_t* text) {
  ReportError(status, gCString(text));
  return status;
}

gCStatus CMLTxEdWidget::CopySelection(const char16_t* failText, bool* copied) {
  *copied = false;
  gCString selected;
  GetSelectedText(selected, 0);
  // An empty selection succeeds with the flag still false, which keeps Cut from deleting anything.
  if (selected.IsEmpty()) return 0;
  if (const gCStatus status = SetClipboardText(selected)) {
    return ClipboardFailure(status, failText);
  }
  *copied = true;
  return 0;
}

gCStatus CMLTxEdWidget::Copy() {
  bool copied = false;
  return CopySelection(u"Failed to copy the requested text.", &copied);
}

gCStatus CMLTxEdWidget::Cut() {
  bool copied = false;
  if (const gCStatus status = CopySelection(u"Failed to cut the requested text.", &copied)) {
    return status;
  }
  // Deletes only after the clipboard has taken the text, so a failed cut loses nothing.
  return copied ? DeleteSelection(0, 1) : kStatusOk;
}

gCStatus CMLTxEdWidget::Paste() {
  gCString clip;
  const gCStatus status = GetClipboardText(clip);
  if (status == kStatusHandled) return 0;
  if (status != 0) return ClipboardFailure(status, u"Failed to paste clipboard text.");
  // CR LF and LF CR pairs become one CR; a lone LF stays and still breaks a line.
  gCString pasted;
  if (pasted.Reserve(clip.GetLength()) != 0) return kStatusNoMemory;
  for (int64_t i = 0; i < clip.GetLength(); ++i) {
    const char16_t c = clip.CharAt(i);
    const char16_t next = i + 1 < clip.GetLength() ? clip.CharAt(i + 1) : u'\0';
    // Consumes both characters of a pair, so "a\r\n\r\nb" becomes "a\r\rb", with one break for
    // each pair.
    if ((c == u'\r' && next == u'\n') || (c == u'\n' && next == u'\r')) {
      (void)pasted.InsertChar(u'\r', pasted.GetLength());  // reserved
      ++i;
    } else {
      (void)pasted.InsertChar(c, pasted.GetLength());  // reserved
    }
  }
  pasted.TrimSet(gCString(u"\t \n\r"));
  if (maxLength != -1) {
    gCString selected;
    GetSelectedText(selected, 0);
    // Counts the selection as already gone, and refuses the whole paste without an error when the
    // result is too long. With 10 characters, 4 of them selected, 5 pasted and a limit of 10, 10 -
    // 4 + 5 = 11 is refused. InsertText itself applies no limit.
    if (text_.GetLength() - selected.GetLength() + pasted.GetLength() > maxLength) return 0;
  }
  return InsertText(pasted.Text(), 1);
}

gCStatus CMLTxEdWidget::ExecuteCommand(uint32_t command) {
  switch (command) {
    case kEditCutCommand:
      return Cut();
    case kEditCopyCommand:
      return Copy();
    case kEditPasteCommand:
      return Paste();
    default:
      return 0;
  }
}

// ---- Caret ----

void CMLTxEdWidget::ResetCaretBlink(uint32_t restart, uint32_t update) {
  if (restart != 0) {
    RestartBlink();
  } else {
    caretPhase_ = 0;
  }
  InvalidateLocalRect(CaretRect(), update);
}

void CMLTxEdWidget::HideCaret(uint32_t update) {
  caretPhase_ = 1;
  if (update != 0) InvalidateContent(1);
}

void CMLTxEdWidget::ShowCaret() {
  RestartBlink();
  caretPhase_ = 0;
  InvalidateContent(1);
}

gCStatus CMLTxEdWidget::PrepareImage() {
  gCStatus status = PrepareTableImage();
  // The layout needs the table's prepared image, so a failure above skips it; both notices go out
  // either way.
  if (status == 0 && text_.HasBuffer()) status = RelayoutKeepSelection();
  (void)Notify(kTableRowsChanged, 0);  // the answers to notices carry nothing
  (void)Notify(kTableColumnsChanged, 0);
  return status;
}
