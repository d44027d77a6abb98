// The multi-line edit's input: clicks, multiple clicks and the drag loop, the key table,
// caret navigation, focus loss and the caret blink.
#include <algorithm>
#include <utility>

#include "framework/shell/CAppBase.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/classes/CTimeTrack.h"

namespace {

// Held with the key or the click being handled, not pressed or let go since.
bool ShiftHeld() {
  // Without an application object the key counts as up, so callers need no null test of their own.
  CAppBase* app = GetApp();
  return app != nullptr && app->IsShiftDownAtMessage() != 0;
}

bool ControlHeld() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsControlDownAtMessage() != 0;
}

}  // namespace

// ---- Mouse ----

gCStatus CMLTxEdWidget::OnLeftButtonDown(CWidget*& handledBy, IPoint point) {
  // The click is claimed before the test for lines, so an edit without lines still takes it,
  // though nothing changes.
  handledBy = this;
  if (!HasLines()) return 0;
  const int32_t clickedLine = RowAtY(point.y);
  // Only the time and the row decide whether a click continues a series; the column is not
  // compared. clickCount_ is 0 for a single click, 1 for a word, 2 for a line and 3 for the whole
  // text.
  if (clickTimer_.ElapsedMilliseconds() < doubleClickTime_ && clickedLine == lastClickLine_) {
    ++clickCount_;
  } else {
    clickCount_ = 0;
  }
  // Restarted at each click, so the limit applies between neighbouring clicks, not to the whole
  // series.
  clickTimer_.Start();
  // Past the fourth click nothing more happens, not even a caret move.
  if (clickCount_ > 3) return 0;
  const bool hadSelection = HasSelection();
  const TextPosition before = caret_;
  ResetCaretBlink(0, 0);
  // A negative row must become 0 before the cast: as an unsigned line, -1 would turn into
  // 4294967295.
  caret_.line = static_cast<uint32_t>(clickedLine > 0 ? clickedLine : 0);
  gCStatus status = SetCaretColumnFromX(point.x - cellMargin_);
  lastClickLine_ = static_cast<int32_t>(caret_.line);
  if (clickCount_ == 1) {
    // A word runs between spaces; punctuation belongs to it.
    const int32_t start = LineStart(int32_t(caret_.line));
    // In "ab cd ef" with the caret at column 4, the backward scan stops at the space in column 2
    // and the forward scan at the one in column 5: anchor 3, caret 5, so "cd" is selected. On the
    // space at column 2 the anchor becomes 3 and the caret stays at 2, which selects just that
    // space.
    const int32_t length = LineLength(int32_t(caret_.line));
    const auto column = static_cast<int32_t>(caret_.column);
    // At the line's end no character follows the caret, so the scan starts at the last one. On an
    // empty line it starts at -1 and the selection stays empty.
    int32_t from = column < length ? column : length - 1;
    while (from >= 0 && text_.CharAt(start + from) != u' ') --from;
    int32_t to = column;
    while (to < length && text_.CharAt(start + to) != u' ') ++to;
    anchor_ = {static_cast<uint32_t>(from + 1), caret_.line};
    caret_.column = static_cast<uint32_t>(to);
    if (status == 0) status = UpdateCaretGeometry();
    InvalidateLines(int32_t(caret_.line), int32_t(caret_.line), 0);
    ResetCaretBlink(1, 1);
    return status;
  }
  if (clickCount_ == 2) {
    anchor_ = {0, caret_.line};
    caret_.column = static_cast<uint32_t>(LineLength(int32_t(caret_.line)));
    if (status == 0) status = UpdateCaretGeometry();
    InvalidateLines(int32_t(caret_.line), int32_t(caret_.line), 0);
    ResetCaretBlink(1, 1);
    return status;
  }
  if (clickCount_ == 3) {
    // The caret goes to the end of the text and the anchor to its start, so a later Shift movement
    // extends or shrinks the selection from the end.
    caret_ = {static_cast<uint32_t>(LineLength(LastLine())), static_cast<uint32_t>(LastLine())};
    anchor_ = {};
    if (status == 0) status = UpdateCaretGeometry();
    InvalidateContent(0);
    ResetCaretBlink(1, 1);
    return status;
  }
  const bool shift = ShiftHeld();
  // With Shift the old anchor stays, and the click extends the selection from there.
  if (!shift) anchor_ = caret_;
  if (status == 0) status = UpdateCaretGeometry();
  const gCStatus scroll = ScrollToRow(int32_t(caret_.line), 0);
  if (status == 0) status = scroll;
  if (shift || hadSelection) {
    InvalidateLines(int32_t(std::min({before.line, caret_.line, anchor_.line})),
                    int32_t(std::max({before.line, caret_.line, anchor_.line})), 0);
  }
  CAppBase* app = GetApp();
  if (app == nullptr) return status;
  // A tick may delete this edit (its pane closes) or start the program's end: the loop then
  // stops without touching the edit again.
  const CWidgetWatch watch(this);
  // Starting from the click's own point keeps a button held still from counting as a drag.
  IPoint last = point;
  // Handles the whole drag before returning, ticking the application itself so that the program
  // keeps running. anchor_ is left alone here, so each caret move stretches or shrinks the
  // selection.
  while (app->IsPrimaryDown() != 0) {
    IPoint now;
    app->GetPointerPosition(now);
    WindowToLocal(now);
    if (now.x != last.x || now.y != last.y) {
      last = now;
      const int32_t oldLine = static_cast<int32_t>(caret_.line);
      const int32_t line = RowAtY(now.y);
      caret_.line = static_cast<uint32_t>(line > 0 ? line : 0);
      (void)SetCaretColumnFromX(now.x - cellMargin_);  // a failed measure keeps the column
      (void)UpdateCaretGeometry();
      (void)ScrollToRow(int32_t(caret_.line), 0);  // the picture is redrawn at the next pass
      // The anchor stands still, so only the rows between the old and the new caret can change
      // their highlight.
      InvalidateLines(oldLine, int32_t(caret_.line), 0);
      ResetCaretBlink(1, 1);
    }
    (void)app->TickOnce();  // a failed tick is the application's to report
    // The watch must be asked before any member is used again; on this way out even the blink is
    // left as it is.
    if (!watch.Alive() || app->IsQuitting() != 0) return 0;
  }
  ResetCaretBlink(1, 1);
  return status;
}

// ---- Keys ----

gCStatus CMLTxEdWidget::OnKeyDown(CWidget*& handledBy, uint32_t key) {
  if (handledBy != nullptr || !HasKeyFocus()) return 0;
  ResetCaretBlink(0, 0);
  const auto code = static_cast<int32_t>(key);
  const bool control = ControlHeld();
  gCStatus status = 0;
  if (control) {
    // 1, 3, 22 and 24 are the ASCII control codes of Ctrl+A, C, V and X; each command also accepts
    // its code plus 32. These cases leave through the common end of the method, which claims the
    // key.
    switch (code) {
      case 1:
      case 33:
        SelectAll(1);
        break;
      case 3:
      case 35:
        (void)Copy();  // a failure was shown to the user
        break;
      case 22:
      case 54:
        (void)Paste();  // a failure was shown to the user
        break;
      case 24:
      case 56:
        (void)Cut();  // a failure was shown to the user
        break;
      case 10: {
        CAppBase* app = GetApp();
        if (app != nullptr) {
          status = app->BroadcastMessage(kEditEnterMessage, reinterpret_cast<uintptr_t>(this), 0);
        }
        break;
      }
      default:
        // The movement keys but the page keys are claimed and handled at once.
        if (!IsCaretKey(code) || code == kCaretPageUp || code == kCaretPageDown) return 0;
        // Claimed here because this path returns directly and never reaches the common end.
        handledBy = this;
        return HandleNavigationKey(code);
    }
  } else if ((code >= 32 && code <= 126) || (code >= 128 && code <= 0xFFFF)) {
    // -1 means no limit. Otherwise one more character must fit: with maxLength_ at 10 and ten
    // characters present, 11 <= 10 fails and the key is claimed without inserting anything.
    if (maxLength == -1 || text_.GetLength() + 1 <= maxLength) {
      status = InsertChar(static_cast<char16_t>(code));
    }
  } else {
    switch (code) {
      case 8:
        status = DeleteChar(1);
        break;
      case 127:
        status = DeleteChar(0);
        break;
      case 13:
      case 10:
        // Carriage return and line feed are both stored as a carriage return, so typed text has a
        // single kind of break.
        status = InsertChar(u'\r');
        break;
      case 27: {
        CAppBase* app = GetApp();
        if (app != nullptr) {
          status = app->BroadcastMessage(kEditEscapeMessage, reinterpret_cast<uintptr_t>(this), 0);
        }
        break;
      }
      default:
        if (!IsCaretKey(code)) return 0;
        status = HandleNavigationKey(code);
        break;
    }
  }
  // The widget may be gone after a broadcast's answer closed its pane; nothing above ticks,
  // so it is still here.
  ResetCaretBlink(1, 1);
  handledBy = this;
  return status;
}

// Each case only moves caret_; the common end then drops the selection unless Shift is held,
// updates the caret geometry, scrolls to its row and repaints. A failing step does not stop the
// later ones, and the first failure is what the caller gets.
gCStatus CMLTxEdWidget::HandleNavigationKey(int32_t key) {
  if (!HasLines()) return 0;
  const TextPosition oldCaret = caret_;
  const TextPosition oldAnchor = anchor_;
  const bool hadSelection = HasSelection();
  ResetCaretBlink(0, 0);
  const bool shift = ShiftHeld();
  const bool control = ControlHeld();
  const auto line = static_cast<int32_t>(caret_.line);
  const auto column = static_cast<int32_t>(caret_.column);
  const int32_t start = LineStart(line);
  const int32_t length = LineLength(line);
  gCStatus status = 0;
  // Up, Down and the page keys keep the caret's x.
  const auto toLine = [&](int64_t target) {
    // Computed before caret_.line changes, while caretPositions_ still belongs to the line being
    // left. A column outside that table counts as x 0 within the line.
    const int32_t x =
        LineOffset(line) + (column < caretPositions_.Count() ? caretPositions_[column] : 0);
    if (target < 0) target = 0;
    if (target > LastLine()) target = LastLine();
    caret_.line = static_cast<uint32_t>(target);
    status = SetCaretColumnFromX(x);
  };
  switch (key) {
    case kCaretLeft:
      if (!control) {
        if (hadSelection && !shift) {
          // Without Shift, Left only collapses the selection to its earlier end and takes no
          // further step. If the caret is already that end, it stays.
          if (IsBefore(anchor_, caret_)) caret_ = anchor_;
        } else {
          // Stepping through the flat text index lets the caret cross from one line to another
          // without a case of its own.
          const int32_t index = PositionToIndex(caret_);
          if (index > 0) IndexToPosition(caret_, index - 1);
        }
      } else if (column < 2) {
        if (line > 0) caret_ = {static_cast<uint32_t>(LineLength(line - 1)), uint32_t(line - 1)};
      } else {
        // Starting two back skips a space directly before the caret. In "one two three" from
        // column 8 the scan runs from 6 to the space at 3, and the caret lands on 4; with no space
        // found it lands on 0.
        int32_t i = column - 2;
        while (i >= 0 && text_.CharAt(start + i) != u' ') --i;
        caret_.column = static_cast<uint32_t>(i + 1);
      }
      break;
    case kCaretRight:
      if (!control) {
        if (hadSelection && !shift) {
          if (IsBefore(caret_, anchor_)) caret_ = anchor_;
        } else {
          const int32_t index = PositionToIndex(caret_);
          if (index < static_cast<int32_t>(text_.GetLength())) IndexToPosition(caret_, index + 1);
        }
      } else if (column < length) {
        // The caret lands just after the next space: in "one two three" from column 4 the scan
        // stops at 7 and the caret goes to 8. Without another space it goes to the next line's
        // start, or on the last line to its end.
        int32_t i = column + 1;
        while (i < length && text_.CharAt(start + i) != u' ') ++i;
        if (i < length) {
          caret_.column = static_cast<uint32_t>(i + 1);
        } else if (line < LastLine()) {
          caret_ = {0, static_cast<uint32_t>(line + 1)};
        } else {
          caret_.column = static_cast<uint32_t>(length);
        }
      } else if (line < LastLine()) {
        caret_ = {0, static_cast<uint32_t>(line + 1)};
      }
      break;
    case kCaretUp:
      toLine(int64_t{line} - 1);
      break;
    case kCaretDown:
      toLine(int64_t{line} + 1);
      break;
    case kCaretHome:
      caret_ = control ? TextPosition{} : TextPosition{0, caret_.line};
      break;
    case kCaretEnd:
      if (control) {
        caret_ = {static_cast<uint32_t>(LineLength(LastLine())), static_cast<uint32_t>(LastLine())};
      } else {
        caret_.column = static_cast<uint32_t>(length);
      }
      break;
    case kCaretPageUp:
      toLine(int64_t{line} - PageRows());
      break;
    case kCaretPageDown:
      toLine(int64_t{line} + PageRows());
      break;
    default:
      break;
  }
  if (!shift) anchor_ = caret_;
  const gCStatus geometry = UpdateCaretGeometry();
  if (status == 0) status = geometry;
  const gCStatus scroll = ScrollToRow(int32_t(caret_.line), 0);
  if (status == 0) status = scroll;
  ResetCaretBlink(1, 0);
  if (hadSelection || shift) {
    // The old anchor counts too, so that a dropped highlight is erased: with the anchor on row 2
    // and the caret moving from row 4 to 5, rows 2 to 5 are repainted.
    InvalidateLines(int32_t(std::min({oldCaret.line, oldAnchor.line, caret_.line})),
                    int32_t(std::max({oldCaret.line, oldAnchor.line, caret_.line})), 0);
  }
  Update();
  return status;
}

// ---- Focus and blink ----

uint32_t CMLTxEdWidget::BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) {
  // param names the widget that lost the focus, so another widget's loss changes nothing here. The
  // base class gets the message either way.
  if (message == kFocusLostMessage && param == reinterpret_cast<uintptr_t>(this)) {
    if (collapseOnFocusLoss != 0) CollapseSelection(0);
    caretPhase_ = 1;
    InvalidateContent(1);
  }
  return CWidget::BroadcastMessage(message, param, value);
}

gCStatus CMLTxEdWidget::OnHeartbeat() {
  auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop());
  // Leaving before the counter moves means that an edit without the focus neither counts
  // heartbeats nor repaints its caret.
  if (backdrop == nullptr || backdrop->GetFocusedWidget() != this) return 0;
  // The phase is looked at on every sixteenth counted heartbeat, and in between only when the
  // blink track has a step due.
  if (++heartbeatCount_ % 16 != 0 && (blinkTrack_ == nullptr || !blinkTrack_->StepDue())) return 0;
  uint32_t phase = 100;
  if (blinkTrack_ != nullptr && blinkTrack_->running != 0) {
    phase = static_cast<uint32_t>(blinkTrack_->GetCurrentValue());
  }
  // Repainting only on a change keeps a steady caret from redrawing its rectangle at each check.
  if (phase != caretPhase_) {
    caretPhase_ = phase;
    InvalidateLocalRect(CaretRect(), 1);
  }
  return 0;
}
