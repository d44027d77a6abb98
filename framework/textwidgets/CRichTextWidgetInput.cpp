// Keys, the mouse, focus, typing, deleting and the clipboard.
#include <algorithm>

#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "framework/textwidgets/EditKeys.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidgetWatch.h"

namespace {

// Held with the key or the press being handled, not since: a key the program takes late must
// not meet a modifier pressed after it.
bool ShiftDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsShiftDownAtMessage() != 0;
}

bool ControlDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsControlDownAtMessage() != 0;
}

// The sender travels as an address in the message's first parameter; BroadcastMessage below reads
// a focus message's parameter back the same way.
uint32_t BroadcastFrom(CWidget* sender, uint32_t message) {
  CAppBase* app = GetApp();
  if (app == nullptr) return 0;
  return app->BroadcastMessage(message, reinterpret_cast<uintptr_t>(sender), 0);
}

// Text order of two positions.
bool Before(const TextPosition& a, const TextPosition& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

}  // namespace

bool CRichTextWidget::FocusedOrFree() {
  // A widget whose backdrop is missing or of another type counts as free and takes keys and
  // blinks; otherwise it must hold the backdrop's focus.
  auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop());
  return backdrop == nullptr || backdrop->GetFocusedWidget() == this;
}

// ---- Keys ----

gCStatus CRichTextWidget::OnKeyDown(CWidget*& handledBy, uint32_t key) {
  // A key is marked as handled only after it was carried out without an error. On a failure the
  // status goes back and handledBy stays null.
  if (handledBy != nullptr) return 0;
  if (GetParent() != nullptr && GetParent()->GetFocusChild() != this) return 0;
  if (!FocusedOrFree()) return 0;
  (void)ResetCaretBlink(0, 0);  // always kStatusOk
  const auto code = static_cast<int32_t>(key);
  gCStatus status = 0;
  if (ControlDown()) {
    // Caret keys go to HandleKey, which asks for Control again itself and moves by words or to the
    // ends of the text.
    if (code >= kCaretLeft && code <= kCaretEnd) {
      status = HandleKey(code);
      if (status == 0) handledBy = this;
      return status;
    }
    // Apart from 10, which stands alone, a command answers to two codes that lie 32 apart, such as
    // 1 and 33.
    switch (code) {
      case 1:
      case 33:
        status = SelectAll(1);
        break;
      case 2:
      case 34:
        // Whatever GetBold answers other than 1 switches bold on, so only text reported as 1 loses
        // it. Italic and underline work alike.
        status = SetBold(GetBold() != 1 ? 1 : 0, 1);
        break;
      case 3:
      case 35:
        status = Copy();
        break;
      case 9:
      case 41:
        status = SetItalic(GetItalic() != 1 ? 1 : 0, 1);
        break;
      case 10:
        status = BroadcastFrom(this, kEditEnterMessage);
        break;
      case 21:
      case 53:
        status = SetUnderline(GetUnderline() != 1 ? 1 : 0, 1);
        break;
      case 22:
      case 54:
        status = Paste();
        break;
      case 24:
      case 56:
        status = Cut();
        break;
      default:
        // Returned without setting handledBy, so an unknown Control combination stays free for
        // other widgets.
        return 0;
    }
  } else if (code >= 32 && code != 127 && code <= 0xFFFF) {
    // A limit of -1 means none. With a limit of 10, a text of 9 still takes a character and a text
    // of 10 does not.
    const bool full = maxCharacters_ != -1 && document_.GetTextLength() + 1 > maxCharacters_;
    // A key that would pass the limit is consumed without a trace.
    if (!full) status = InsertChar(static_cast<char16_t>(code));
  } else if (code == 127 || code == 8) {
    // Code 8 deletes before the caret, 127 after it.
    status = DeleteChar(code == 8 ? 1 : 0);
  } else if (code >= kCaretLeft && code <= kCaretPageDown) {
    status = HandleKey(code);
  } else if (code == 13 || code == 10) {
    // Both codes are stored as character 13, so the text knows one kind of line break from the
    // keyboard.
    status = InsertChar(13);
  } else if (code == 27) {
    (void)BroadcastFrom(this, kEditEscapeMessage);  // whoever listens decides; nothing to report
  } else {
    return 0;
  }
  if (status != 0) return status;
  (void)ResetCaretBlink(1, 1);  // always kStatusOk
  handledBy = this;
  return 0;
}

gCStatus CRichTextWidget::HandleKey(int32_t key) {
  // A case just moves caret_; the shared tail then moves the anchor, refreshes the geometry,
  // scrolls and repaints. The early returns skip that tail because nothing moved or the text could
  // not be read.
  const int32_t count = lines_.Count();
  if (count == 0) return 0;
  // Taken before the caret moves, since afterwards caret and anchor may differ merely because of
  // the move.
  const bool hadSelection = HasSelection();
  const bool shift = ShiftDown();
  const bool control = ControlDown();
  const int32_t lastLine = count - 1;
  const auto columnX = [this]() { return caretX_.Count() > 0 ? caretX_[caret_.column] : 0; };
  switch (key) {
    case kCaretLeft:
      if (control) {
        const char16_t* text = GetLineText(caret_.line);
        if (text == nullptr) return kStatusDamaged;
        int32_t column = caret_.column;
        if (column <= 1) {
          if (caret_.line <= 0) return 0;
          caret_.line -= 1;
          column = GetLineLength(caret_.line);
          text = GetLineText(caret_.line);
          if (text == nullptr) return kStatusDamaged;
        }
        // Starts two back, so that the space just left of the caret is not found again. In "ab
        // cd", column 5 goes to 3, and column 3 goes on to 0.
        int32_t k = column - 2;
        while (k >= 0 && text[k] != 32) --k;
        caret_.column = k >= 0 ? k + 1 : 0;
      } else if (hadSelection && !shift) {
        // Without Shift a selection collapses to its left end; a caret already standing there
        // stays.
        if (Before(anchor_, caret_)) caret_ = anchor_;
      } else {
        // Stepping through the text index lets the caret cross from a line's start into the line
        // before; 0 is the floor.
        IndexToPosition(caret_, std::max(PositionToIndex(caret_) - 1, 0));
      }
      break;
    case kCaretRight:
      if (control) {
        const char16_t* text = GetLineText(caret_.line);
        if (text == nullptr) return kStatusDamaged;
        const int32_t length = GetLineLength(caret_.line);
        if (caret_.column < length) {
          // Goes past the next space: in "ab cd" column 0 moves to 3. With no space left it takes
          // the start of the next line or, in the last line, its end.
          int32_t k = caret_.column + 1;
          while (k < length && text[k] != 32) ++k;
          if (k < length) {
            caret_.column = k + 1;
          } else if (caret_.line < lastLine) {
            // TextPosition is filled with the column first and the line second.
            caret_ = TextPosition{0, caret_.line + 1};
          } else {
            caret_.column = length;
          }
        } else {
          if (caret_.line >= lastLine) return 0;
          caret_ = TextPosition{0, caret_.line + 1};
        }
      } else if (hadSelection && !shift) {
        // The mirror of the left key: the selection collapses to its right end.
        if (Before(caret_, anchor_)) caret_ = anchor_;
      } else {
        IndexToPosition(caret_, PositionToIndex(caret_) + 1);
      }
      break;
    case kCaretUp:
    case kCaretDown: {
      // Read before the line changes, because caretX_ still describes the line being left. No goal
      // column is kept, so x is taken afresh at the next key.
      const int32_t x = columnX();
      caret_.line = std::clamp(caret_.line + (key == kCaretUp ? -1 : 1), 0, lastLine);
      SetCaretColumnFromX(x);
      break;
    }
    case kCaretHome:
      caret_.column = 0;
      if (control) caret_.line = 0;
      break;
    case kCaretEnd:
      if (control) {
        caret_ = TextPosition{GetLineLength(lastLine), lastLine};
      } else {
        // The table has one boundary more than the line has columns to step over, so its last
        // index is the line's end.
        caret_.column = std::max(caretX_.Count() - 1, 0);
      }
      break;
    case kCaretPageUp:
    case kCaretPageDown: {
      const int32_t page = std::max(LineAtY(GetHeight() - 1) - LineAtY(0), 1);
      const int32_t x = columnX();
      caret_.line = std::clamp(caret_.line + (key == kCaretPageUp ? -page : page), 0, lastLine);
      SetCaretColumnFromX(x);
      break;
    }
    default:
      return 0;
  }
  // Shift leaves the anchor where it was, which is what extends the selection.
  if (!shift) anchor_ = caret_;
  gCStatus status = UpdateCaretGeometry();
  if (status == 0) status = ScrollToLine(caret_.line, 0);
  // The whole content is repainted only if a selection was there or is being extended.
  if (hadSelection || shift) InvalidateContent(0);
  Update();
  return status;
}

// ---- Typing and deleting ----

void CRichTextWidget::RememberStartStyles() {
  // An empty text has no style left to read, so what was remembered when it was emptied is kept.
  if (document_.GetTextLength() == 0) return;
  const gCArray<RichTextStyle>& runs = document_.StyleRuns();
  characterState_ = runs.Count() > 0 ? runs[0] : RichTextStyle();
  // The face is also kept by name, since the style itself holds just a reference to a font record
  // in the document.
  pendingFace_ = gCString();
  if (const RichTextFontEntry* font = document_.GetFontRecord(characterState_.font)) {
    pendingFace_ = font->face;
  }
  const gCArray<RichTextParagraph>& records = document_.ParagraphRecords();
  paragraphState_ = records.Count() > 0 ? records[0] : RichTextParagraph();
}

gCStatus CRichTextWidget::ApplyPendingStyles(int32_t index, int32_t count) {
  // Gives the inserted range, from index up to but not including index + count, the remembered
  // style. It has to run after the insertion, because the range is measured against the new
  // length.
  if (characterPending_ == 0 || count <= 0) return 0;
  const int64_t length = document_.GetTextLength();
  // When the range runs to the end of the text, no old style has to resume behind it.
  const bool reachesEnd = int64_t{index} + count >= length;

  int32_t r = document_.FindStyleRun(index);
  RichTextStyle resumed;  // the default run when none is in force
  RichTextStyle pending = characterState_;
  pending.start = index;
  gCStatus status = 0;
  int32_t placed = 0;
  // A run stores only its start and lasts until the next one. One that starts exactly here is
  // overwritten in place, which avoids two runs with the same start.
  if (r >= 0 && document_.StyleRuns()[r].start == index) {
    resumed = document_.StyleRuns()[r];
    *document_.GetStyle(r) = pending;
    placed = r;
  } else {
    // With a run from 0 and two characters put in at 4, the pending run goes in with start 4, and
    // a copy of the old one with start 6 resumes behind it.
    if (r >= 0) resumed = document_.StyleRuns()[r];
    placed = r + 1;
    status = document_.InsertStyleAt(pending, placed);
    if (status != 0) return status;
  }
  if (!reachesEnd) {
    const gCArray<RichTextStyle>& runs = document_.StyleRuns();
    // A run that already starts right behind the range does the resuming itself, so no second one
    // is added.
    if (placed + 1 >= runs.Count() || runs[placed + 1].start != index + count) {
      resumed.start = index + count;
      status = document_.InsertStyleAt(resumed, placed + 1);
      if (status != 0) return status;
    }
  }
  if (!pendingFace_.IsEmpty()) {
    // The end is inclusive here, hence the - 1. The face is set after the runs are placed, so that
    // it applies to the pending run.
    status = document_.SetFontFace(pendingFace_, index, index + count - 1);
    if (status != 0) return status;
  }

  // The paragraph records go through the same steps: overwrite or insert at index, then let the
  // old one resume behind the range.
  int32_t p = document_.FindParagraph(index);
  RichTextParagraph continued;
  RichTextParagraph paragraph = paragraphState_;
  paragraph.start = index;
  if (p >= 0 && document_.ParagraphRecords()[p].start == index) {
    continued = document_.ParagraphRecords()[p];
    *document_.GetParagraph(p) = paragraph;
    placed = p;
  } else {
    if (p >= 0) continued = document_.ParagraphRecords()[p];
    placed = p + 1;
    status = document_.InsertParagraphAt(paragraph, placed);
    if (status != 0) return status;
  }
  if (!reachesEnd) {
    const gCArray<RichTextParagraph>& records = document_.ParagraphRecords();
    if (placed + 1 >= records.Count() || records[placed + 1].start != index + count) {
      continued.start = index + count;
      status = document_.InsertParagraphAt(continued, placed + 1);
    }
  }
  return status;
}

gCStatus CRichTextWidget::ReplaceSelection(int32_t& index) {
  // Needs an existing selection: last is exclusive while DeleteRange wants the last index
  // included, so an empty selection would give an end before its start. The caller's index is
  // changed only on success.
  int32_t first = 0, last = 0;
  SelectionBounds(first, last);
  // The document forgets every style with its whole text; what replaces it starts in the
  // style the text began with, as after deleting it all.
  const bool whole = first == 0 && last >= document_.GetTextLength();
  // Has to come before the deletion, after which there is no style left to remember.
  if (whole) RememberStartStyles();
  const gCStatus status = document_.DeleteRange(first, last - 1);
  if (status != 0) return status;
  index = first;
  // From here on ApplyPendingStyles gives the remembered style to what is inserted.
  if (whole && document_.GetTextLength() == 0) characterPending_ = paragraphPending_ = 1;
  return 0;
}

gCStatus CRichTextWidget::AfterEdit(int32_t caretIndex, uint32_t redraw) {
  // The layout comes first, because turning the index into line and column needs the new line
  // table. Caret and geometry are set even if it failed, and the first failure is the one
  // returned.
  gCStatus status = Relayout();
  IndexToPosition(caret_, caretIndex);
  anchor_ = caret_;
  const gCStatus geometry = UpdateCaretGeometry();
  if (status == 0) status = geometry;
  if (status == 0 && lines_.Count() > 0) status = ScrollToLine(caret_.line, 1);
  if (redraw != 0) Update();
  return status;
}

gCStatus CRichTextWidget::InsertChar(char16_t ch) {
  if (lines_.Count() == 0) return 0;
  int32_t index = PositionToIndex(caret_);
  if (HasSelection()) {
    const gCStatus status = ReplaceSelection(index);
    if (status != 0) return status;
  }
  gCStatus status = document_.InsertChar(ch, index);
  // After a failed insertion no style is applied, but the layout below still runs, since a deleted
  // selection has already changed the text.
  if (status == 0) status = ApplyPendingStyles(index, 1);
  const gCStatus after = AfterEdit(index + 1, 1);
  return status != 0 ? status : after;
}

gCStatus CRichTextWidget::InsertText(const gCString* text, uint32_t redraw) {
  // A null text means there is nothing to put in, and the selection is simply deleted.
  if (text == nullptr) return DeleteSelection(0, redraw);
  if (lines_.Count() == 0) return 0;
  int32_t index = PositionToIndex(caret_);
  if (HasSelection()) {
    const gCStatus status = ReplaceSelection(index);
    if (status != 0) return status;
  }
  const int64_t before = document_.GetTextLength();
  gCStatus status = document_.InsertText(*text, index);
  // Taken from the document's length rather than from the argument, so the styled range and the
  // caret follow what really went in.
  const auto added = static_cast<int32_t>(document_.GetTextLength() - before);
  // The whole inserted text takes the pending style, as typing it would.
  if (status == 0) status = ApplyPendingStyles(index, added);
  const gCStatus after = AfterEdit(index + added, redraw);
  return status != 0 ? status : after;
}

gCStatus CRichTextWidget::DeleteChar(uint32_t backward) {
  if (lines_.Count() == 0) return 0;
  const int64_t before = document_.GetTextLength();
  // Remembered before each deletion, as it is not yet known whether this one empties the text.
  RememberStartStyles();
  int32_t index = PositionToIndex(caret_);
  gCStatus status = 0;
  if (HasSelection()) {
    int32_t first = 0, last = 0;
    SelectionBounds(first, last);
    status = document_.DeleteRange(first, last - 1);
    index = first;
  } else if (backward != 0) {
    if (index > 0) {
      // With the caret at 5 this removes character 4 and leaves the caret at 4; at index 0 there
      // is nothing to remove.
      status = document_.DeleteRange(index - 1, index - 1);
      --index;
    }
  } else if (index < before) {
    status = document_.DeleteRange(index, index);
  }
  if (status != 0) return status;
  // Set only if this deletion emptied the text; one that was already empty keeps its flags.
  if (before > 0 && document_.GetTextLength() == 0) characterPending_ = paragraphPending_ = 1;
  return AfterEdit(index, 1);
}

gCStatus CRichTextWidget::DeleteSelection(uint32_t clearAllWhenEmpty, uint32_t redraw) {
  if (lines_.Count() == 0) return 0;
  // Nothing to delete, so layout and remembered styles are left alone and at most a redraw is
  // asked for.
  if (document_.GetTextLength() == 0) {
    if (redraw != 0) Update();
    return 0;
  }
  RememberStartStyles();
  int32_t index = PositionToIndex(caret_);
  if (HasSelection()) {
    const gCStatus status = ReplaceSelection(index);
    if (status != 0) return status;
  } else if (clearAllWhenEmpty != 0) {
    // Reached only with no selection: the flag then clears the whole text. Caret and anchor go
    // back to the start, as their old places no longer exist.
    document_.Clear();
    caret_ = anchor_ = TextPosition{};
    index = 0;
  }
  if (document_.GetTextLength() == 0) characterPending_ = paragraphPending_ = 1;
  return AfterEdit(index, redraw);
}

// ---- Clipboard ----

gCStatus CRichTextWidget::Copy() {
  int32_t first = 0, last = 0;
  SelectionBounds(first, last);
  // An empty selection leaves the clipboard untouched and counts as success.
  if (last == first) return 0;
  return document_.CopyToClipboard(first, last - 1);
}

gCStatus CRichTextWidget::Cut() {
  const gCStatus status = Copy();
  // The text is deleted only after the copy succeeded, so a failing clipboard loses nothing. With
  // no selection, the flag 0 below makes the deletion remove nothing.
  if (status != 0) return status;
  return DeleteSelection(0, 1);
}

gCStatus CRichTextWidget::Paste() {
  if (lines_.Count() == 0) return 0;
  // Nothing usable on offer: the selection stays rather than being replaced by nothing.
  if (!CanPaste()) return kStatusHandled;
  int32_t index = PositionToIndex(caret_);
  if (HasSelection()) {
    const gCStatus status = ReplaceSelection(index);
    if (status != 0) return status;
  }
  // Measured after the selection is gone, so that the difference is the pasted text alone.
  const int64_t before = document_.GetTextLength();
  const gCStatus status = document_.PasteFromClipboard(index);
  const auto added = static_cast<int32_t>(std::max<int64_t>(document_.GetTextLength() - before, 0));
  // What was deleted is laid out whether the paste came through or not.
  const gCStatus after = AfterEdit(index + added, 1);
  return status != 0 ? status : after;
}

bool CRichTextWidget::CanPaste() { return CRichText::CanPaste(); }

gCStatus CRichTextWidget::ExecuteCommand(uint32_t command) {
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

// ---- Mouse ----

gCStatus CRichTextWidget::OnLeftButtonDown(CWidget*& handledBy, IPoint point) {
  // The press is claimed even when there are no lines to put a caret in.
  handledBy = this;
  if (lines_.Count() == 0) return 0;
  const bool shift = ShiftDown();
  const int32_t line = LineAtY(point.y);
  // Too late a press, or one in another line, starts again at 0. A quick press in the same line
  // and column moves on through caret, word, line and whole text, and then back to 0.
  if (clickTimer_.ElapsedMilliseconds() >= multiClickInterval_ || line != lastClickLine_) {
    clickCount_ = 0;
  } else if (ColumnAtX(point.x) == lastClickColumn_) {
    clickCount_ = (clickCount_ + 1) % 4;
  }
  // Restarted at every press, so the interval runs from one press to the next and not from the
  // first of a series.
  clickTimer_.Start();
  (void)ResetCaretBlink(0, 0);  // always kStatusOk
  caret_.line = line;
  SetCaretColumnFromX(point.x);
  lastClickColumn_ = ColumnAtX(point.x);
  lastClickLine_ = line;

  switch (clickCount_) {
    case 0: {
      const bool had = HasSelection();
      // With Shift the old anchor stays, and the click extends the selection to the new caret.
      if (!shift) anchor_ = caret_;
      (void)UpdateCaretGeometry();  // a click answers nothing; the boundaries stay as they were
      (void)ScrollToLine(caret_.line, 0);  // the caret's line exists
      if (had || shift) InvalidateContent(0);
      // Nothing of the widget may be touched after this, so the blink reset below is skipped as
      // well.
      if (!DragSelect()) return 0;  // a tick destroyed the widget
      break;
    }
    case 1:
      SelectWordAtCaret();
      break;
    case 2:
      // Third click: the whole line, with the caret at its end.
      anchor_ = TextPosition{0, caret_.line};
      caret_.column = GetLineLength(caret_.line);
      (void)UpdateCaretGeometry();  // as for a single click
      InvalidateLineBand(caret_.line, caret_.line);
      break;
    default: {
      anchor_ = TextPosition{};
      const int32_t last = lines_.Count() - 1;
      caret_ = TextPosition{GetLineLength(last), last};
      (void)UpdateCaretGeometry();  // as for a single click
      InvalidateContent(0);
      break;
    }
  }
  (void)ResetCaretBlink(1, 1);  // always kStatusOk
  return 0;
}

void CRichTextWidget::SelectWordAtCaret() {
  const char16_t* text = GetLineText(caret_.line);
  if (text == nullptr) return;
  const int32_t length = GetLineLength(caret_.line);
  // The column is held within the line, so that both searches index inside the text.
  const int32_t column = std::clamp(caret_.column, 0, length);
  int32_t start = 0;
  // A caret at the line's end looks at the last character. Codes up to 32 separate words: in "ab
  // cd" column 3 gives 3 to 5, while column 2, on the space, gives start 3 and end 2, which
  // selects just the space.
  for (int32_t k = std::min(column, length - 1); k >= 0; --k) {
    if (text[k] <= 32) {
      start = k + 1;
      break;
    }
  }
  int32_t end = length;
  for (int32_t k = column; k < length; ++k) {
    if (text[k] <= 32) {
      end = k;
      break;
    }
  }
  caret_.column = end;
  anchor_ = TextPosition{start, caret_.line};
  (void)UpdateCaretGeometry();  // as for a single click
  InvalidateLineBand(caret_.line, caret_.line);
}

void CRichTextWidget::InvalidateLineBand(int32_t fromLine, int32_t toLine) {
  if (lines_.Count() == 0) return;
  // The lines may come in either order and may lie outside the table; they are sorted and clamped
  // first.
  const int32_t upper = std::clamp(std::min(fromLine, toLine), 0, lines_.Count() - 1);
  const int32_t lower = std::clamp(std::max(fromLine, toLine), 0, lines_.Count() - 1);
  InvalidateLocalRect(IRect{0, GetLineTop(upper), GetWidth(), GetLineBottom(lower) + 1}, 0);
}

bool CRichTextWidget::DragSelect() {
  CAppBase* app = GetApp();
  if (app == nullptr) return true;
  // A tick may close the pane or delete the layer that holds this widget; the watch tells.
  const CWidgetWatch watch(this);
  // A position the pointer will hardly have, so that the first pass counts as a move.
  IPoint last{INT32_MIN, INT32_MIN};
  while (app->IsQuitting() == 0 && app->IsPrimaryDown() != 0) {
    IPoint p;
    app->GetPointerPosition(p);
    WindowToLocal(p);
    // A pointer at rest changes nothing; the loop then just keeps the program ticking until the
    // button is released.
    if (p.x != last.x || p.y != last.y) {
      last = p;
      (void)ResetCaretBlink(0, 0);  // always kStatusOk
      const int32_t before = caret_.line;
      caret_.line = LineAtY(p.y);
      SetCaretColumnFromX(p.x);
      (void)UpdateCaretGeometry();         // a drag answers nothing
      (void)ScrollToLine(caret_.line, 0);  // the line is in the table; nobody hears a scroll
      // Between the line left and the line reached lies all that changed its selection, so the
      // rest needs no repaint.
      InvalidateLineBand(before, caret_.line);
    }
    (void)app->TickOnce();  // its failures belong to whoever caused them
    // Asked right after the tick and before the next use of a member.
    if (!watch.Alive()) return false;
  }
  return true;
}

gCStatus CRichTextWidget::OnMouseWheel(CWidget*& handledBy, IPoint wheel, IPoint) {
  if (auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop())) {
    CWidget* under = backdrop->GetWidgetUnderPointer();
    // Another widget under the pointer that takes focus gets the wheel instead; handledBy stays
    // unset for it.
    if (under != nullptr && under != this && under->GetTakesFocus() != 0) return 0;
  }
  const int64_t step = int64_t{24} * wheelStep_;
  // A wheel value of zero or less moves further down the text, a positive one back up. With a
  // wheelStep_ of 3 one turn is 72 units, worked out in 64 bits and clamped for ScrollTo.
  const int64_t y = wheel.y <= 0 ? scrollY_ + step : scrollY_ - step;
  (void)ScrollTo(static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), 1);
  handledBy = this;
  return 0;
}

// ---- Focus ----

uint32_t CRichTextWidget::BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) {
  if (message == kFocusLostMessage) {
    const auto* sender = reinterpret_cast<const CWidget*>(static_cast<uintptr_t>(param));
    CAppBase* app = GetApp();
    CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
    // Another widget lost the focus: if this one holds it by now, the text input scope is switched
    // on. When this widget is the loser, the other branch switches it off.
    if (sender != this) {
      auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop());
      if (backdrop != nullptr && backdrop->GetFocusedWidget() == this && inputScopeOnFocus_ != 0 &&
          tablet != nullptr) {
        tablet->SetTextInputScope(1);
      }
    } else {
      if (collapseOnFocusLoss_ != 0) (void)CollapseSelection(0);  // only moves the anchor
      caretLevel_ = 50;
      // The whole content is repainted, because a selection is drawn only while the widget is
      // active.
      InvalidateContent(1);
      if (inputScopeOnFocus_ != 0 && tablet != nullptr) tablet->SetTextInputScope(0);
    }
  }
  // The message goes on to the base class whatever was done with it here.
  return CWidget::BroadcastMessage(message, param, value);
}
