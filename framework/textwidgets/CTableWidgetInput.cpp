// The table's geometry, scrolling, selection, keys, pointer, resizing and data block.
#include <iterator>

#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWindowBase.h"
#include "framework/textwidgets/CTableWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/WidgetDataBlock.h"

namespace {

using P = WidgetChunkPayload;

// The chunks a table reads beyond those of kWidgetChunkTable, which the table below links to.
// ReadDataChunk picks its reader by this list, so a tag added here goes to CCoWidget.
constexpr WidgetChunkSpec kTableChunks[] = {
    {WidgetTag("colr"), P::kU32, u"CoWidget colr."},
    {WidgetTag("ctot"), P::kEffectRecord, u"Widget cutout effect failed."},
    {WidgetTag("shad"), P::kEffectRecord, u"Widget shadow effect failed."},
    {WidgetTag("grdf"), P::kEffectRecord, u"Widget gradient effect failed."},
};

// Row positions are computed in 64 bits and saturate here instead of wrapping: row 100000000 at
// height 30 would be 3000000000 and becomes 2147483647.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

}  // namespace

const WidgetChunkTable kTableWidgetChunkTable = {
    kTableChunks, static_cast<int32_t>(std::size(kTableChunks)), &kWidgetChunkTable};

// ---- Geometry ----

int32_t CTableWidget::GetRowTop(int32_t row) const {
  // Gives widget coordinates: row 5 at height 20 with scrollY_ 30 starts at 70. Rows scrolled off
  // the top get negative values.
  return Clamp32(int64_t{row} * rowHeight_ - scrollY_);
}

int32_t CTableWidget::GetRowBottom(int32_t row) const {
  // This is the row's last line, not the one after it: 89 for a row of height 20 that starts at
  // 70.
  return Clamp32((int64_t{row} + 1) * rowHeight_ - scrollY_ - 1);
}

int32_t CTableWidget::RowAtY(int32_t y) const {
  // The result can lie past the last row, so callers test it with RowExists before they index
  // rows_. With scrollY_ 30 and height 20, y 70 gives 100 / 20 = row 5. rowHeight_ must not be
  // zero.
  return Clamp32((int64_t{scrollY_} + y) / rowHeight_);
}

bool CTableWidget::IsRowVisible(int32_t row) const {
  const int32_t top = GetRowTop(row);
  return top < GetHeight() && top > 1 - rowHeight_;
}

// ---- Scrolling ----

gCStatus CTableWidget::ScrollTo(int32_t y, uint32_t update) {
  // When the content is shorter than the widget, this limit is negative and the target ends at 0.
  const int32_t limit = ContentHeight() - GetHeight();
  int32_t target = y < limit ? y : limit;
  if (target < 0) target = 0;
  const int32_t old = scrollY_;
  // scrollY_ changes before the picture moves, because ScrollImage redraws the uncovered rows from
  // it. Going from 100 to 130 passes dy -30, which moves the picture up. The notice is sent even
  // if the position stays the same.
  scrollY_ = target;
  const gCStatus status = ScrollImage(0, GetHeight(), Clamp32(int64_t{old} - target), 1, update);
  (void)Notify(kTableScrolled, update);  // the answer to a notice carries nothing
  return status;
}

// Scrolls just far enough to show the row: one above the view goes to its top edge, one below to
// its bottom edge. A row already in view doesn't move unless there is empty space to close.
gCStatus CTableWidget::ScrollToRow(int32_t row, uint32_t update) {
  const int32_t h = GetHeight();
  const int32_t content = ContentHeight();
  if (content <= h) return ScrollTo(0, update);
  if (GetRowTop(row) < 0) return ScrollTo(Clamp32(int64_t{row} * rowHeight_), update);
  if (int64_t{GetRowTop(row)} + rowHeight_ < h) {
    // In view: only empty space after the last row goes.
    if (GetRowTop(rows_.Count()) < h) return ScrollTo(content - h, update);
    return 0;
  }
  return ScrollTo(Clamp32((int64_t{row} + 1) * rowHeight_ - h), update);
}

gCStatus CTableWidget::ScrollToFraction(float f, int32_t rows, uint32_t update) {
  if (rows == -1) rows = rows_.Count();
  // Written as a negated test so that NaN also becomes 0.
  if (!(f > 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  const int64_t span = int64_t{rows} * rowHeight_ - GetHeight();
  if (span > 0 && f != 0.0f) {
    // 50 rows of 20 in a view of 200 leave a span of 800, so 0.25 scrolls to 200. If `rows` is
    // more than the table holds, ScrollTo still limits the result.
    return ScrollTo(RoundHalfAway(static_cast<float>(span) * f), update);
  }
  return ScrollTo(0, update);
}

// The position is pair[1] / (a - b), capped at 1: with a 100, b 20 and pair[1] 40 the table
// scrolls halfway. pair[0] isn't read.
gCStatus CTableWidget::ScrollToRatio(int32_t a, int32_t b, const int32_t (&pair)[2],
                                     uint32_t update) {
  const int64_t range = int64_t{a} - b;
  // A range of zero or less has no position to take a fraction of.
  if (ContentHeight() > GetHeight() && pair[1] > 0 && range > 0) {
    float f = static_cast<float>(pair[1]) / static_cast<float>(range);
    if (f > 1.0f) f = 1.0f;
    return ScrollToFraction(f, -1, update);
  }
  return ScrollTo(0, update);
}

// This and the other step functions leave the limits to ScrollTo, so a step past either end stops
// at that end.
gCStatus CTableWidget::ScrollUpOnePixel(uint32_t update) {
  return ScrollTo(Clamp32(int64_t{scrollY_} - 1), update);
}

gCStatus CTableWidget::ScrollDownOnePixel(uint32_t update) {
  return ScrollTo(Clamp32(int64_t{scrollY_} + 1), update);
}

gCStatus CTableWidget::ScrollUpOneRow(uint32_t update) {
  return ScrollTo(Clamp32(int64_t{scrollY_} - rowHeight_), update);
}

gCStatus CTableWidget::ScrollDownOneRow(uint32_t update) {
  return ScrollTo(Clamp32(int64_t{scrollY_} + rowHeight_), update);
}

gCStatus CTableWidget::ScrollUpOnePage(uint32_t update) {
  return ScrollTo(Clamp32(int64_t{scrollY_} - int64_t{PageRows()} * rowHeight_), update);
}

gCStatus CTableWidget::ScrollDownOnePage(uint32_t update) {
  return ScrollTo(Clamp32(int64_t{scrollY_} + int64_t{PageRows()} * rowHeight_), update);
}

gCStatus CTableWidget::ScrollToTop() { return ScrollToFraction(0.0f, -1, 1); }

gCStatus CTableWidget::ScrollToBottom() { return ScrollToFraction(1.0f, -1, 1); }

// The reverse of ScrollToFraction: scrollY_ 200 over a span of 800 gives 0.25. It isn't capped, so
// a `rows` below the real count can give more than 1.
float CTableWidget::GetScrollFraction(int32_t rows) const {
  if (rows == -1) rows = rows_.Count();
  const int64_t span = int64_t{rows} * rowHeight_ - GetHeight();
  if (span <= 0) return 0.0f;
  return static_cast<float>(scrollY_) / static_cast<float>(span);
}

float CTableWidget::GetVisibleFraction(int32_t rows) const {
  if (rows == -1) rows = rows_.Count();
  const int64_t content = int64_t{rows} * rowHeight_;
  if (content <= 0) return 1.0f;
  const float f = static_cast<float>(GetHeight()) / static_cast<float>(content);
  return f < 1.0f ? f : 1.0f;
}

// ---- Selection ----

gCStatus CTableWidget::SelectRow(int32_t row, uint32_t update) {
  if (rows_.Count() == 0) return 0;
  row = row < 0 ? 0 : (row >= rows_.Count() ? rows_.Count() - 1 : row);
  gCStatus status = 0;
  if (multipleSelection_ == 0) {
    for (int32_t i = 0; i < rows_.Count(); ++i) {
      if (i == row || rows_[i]->selected == 0) continue;
      rows_[i]->selected = 0;
      const gCStatus s = RedrawRow(i, 0);
      if (status == 0) status = s;
    }
  }
  rows_[row]->selected = 1;
  const gCStatus s = RedrawRow(row, update);
  return status != 0 ? status : s;
}

gCStatus CTableWidget::SelectOnlyRow(int32_t row, uint32_t update) {
  const uint32_t multiple = multipleSelection_;
  // SelectRow clears the other rows just when this is 0, so it is switched off for the call and
  // then put back, whatever the status.
  multipleSelection_ = 0;
  const gCStatus status = SelectRow(row, update);
  multipleSelection_ = multiple;
  return status;
}

gCStatus CTableWidget::DeselectRow(int32_t row, uint32_t update) {
  if (rows_.Count() == 0) return 0;
  rows_[row]->selected = 0;
  return RedrawRow(row < 0 ? 0 : (row >= rows_.Count() ? rows_.Count() - 1 : row), update);
}

// Selecting all needs multiple selection on: without it each SelectRow call clears the row before,
// and the last row alone stays selected. Rows already in the wanted state aren't redrawn.
gCStatus CTableWidget::SelectAllRows(uint32_t select, uint32_t update) {
  const uint32_t want = select != 0 ? 1u : 0u;
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    if (rows_[i]->selected == want) continue;
    const gCStatus status = want != 0 ? SelectRow(i, 0) : DeselectRow(i, 0);
    if (status != 0) return status;
  }
  if (update != 0) Update();
  return 0;
}

int32_t CTableWidget::GetSelectedCount() const {
  int32_t n = 0;
  for (const RowRecord* row : rows_) n += row->selected != 0 ? 1 : 0;
  return n;
}

// The search includes `from` itself, so a walk over the selection must go on from the found row +
// 1. It returns -1 when nothing is left.
int32_t CTableWidget::GetNextSelectedRow(int32_t from) const {
  for (int32_t i = from < 0 ? 0 : from; i < rows_.Count(); ++i) {
    if (rows_[i]->selected != 0) return i;
  }
  return -1;
}

gCStatus CTableWidget::SetMultipleSelection(uint32_t on, uint32_t update) {
  multipleSelection_ = on;
  const int32_t first = GetNextSelectedRow(0);
  // Single selection allows one selected row, so the first is kept and the others are cleared.
  if (on == 0 && first >= 0) return SelectOnlyRow(first, update);
  if (update != 0) Update();
  return 0;
}

// ---- Input ----

bool CTableWidget::HasKeyFocus() const {
  auto* self = const_cast<CTableWidget*>(this);
  auto* backdrop = dynamic_cast<CBackdrop*>(self->GetBackdrop());
  if (backdrop == nullptr || backdrop->GetFocusedWidget() != this) return false;
  CWindowBase* window = GetMainWindow();
  auto* main = window != nullptr ? dynamic_cast<CBackdrop*>(window->GetRootWidget()) : nullptr;
  return main != nullptr && main->GetFocusedWidget() == this;
}

gCStatus CTableWidget::OnWheel(CWidget*& handledBy, int32_t delta) {
  auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop());
  CWidget* under = backdrop != nullptr ? backdrop->GetWidgetUnderPointer() : nullptr;
  // Another widget that takes focus lies under the pointer, so the wheel is left unclaimed:
  // handledBy isn't set.
  if (under != nullptr && under != this && under->GetTakesFocus() != 0) return 0;
  const int64_t step = int64_t{wheelStep_} * rowHeight_;
  handledBy = this;
  return ScrollTo(Clamp32(delta > 0 ? scrollY_ - step : scrollY_ + step), 1);
}

// Moves from the first selected row, or from row 0 when none is selected, so Down then goes to row
// 1. Targets outside the table are clamped to the first or last row.
gCStatus CTableWidget::HandleNavigationKey(int32_t key) {
  if (rows_.Count() == 0) return 0;
  const int32_t first = GetNextSelectedRow(0);
  const int64_t from = first >= 0 ? first : 0;
  int64_t r = from;
  switch (key) {
    case kCaretUp:
      r = from - 1;
      break;
    case kCaretDown:
      r = from + 1;
      break;
    case kCaretHome:
      r = 0;
      break;
    case kCaretEnd:
      r = rows_.Count() - 1;
      break;
    case kCaretPageUp:
      r = from - PageRows();
      break;
    case kCaretPageDown:
      r = from + PageRows();
      break;
    default:
      break;
  }
  if (r < 0) r = 0;
  if (r > rows_.Count() - 1) r = rows_.Count() - 1;
  const auto row = static_cast<int32_t>(r);
  const bool same = row == first && GetSelectedCount() == 1;
  // Scrolling comes first and without an update, so the selection is drawn at the new position and
  // one update shows both.
  gCStatus status = ScrollToRow(row, 0);
  const gCStatus selected = SelectOnlyRow(row, 1);
  if (status == 0) status = selected;
  if (!same) (void)Notify(kTableSelectionChanged, 0);  // the answer to a notice carries nothing
  return status;
}

gCStatus CTableWidget::OnKeyDown(CWidget*& handledBy, uint32_t key) {
  if (handledBy != nullptr || !HasKeyFocus()) return 0;
  // Ctrl as held with the key or the click, not as pressed or let go since.
  CAppBase* app = GetApp();
  if (app != nullptr && app->IsControlDownAtMessage() != 0) {
    if (key != 1 && key != 33) return 0;
    handledBy = this;
    // Without multiple selection the key is still claimed but changes nothing.
    return multipleSelection_ != 0 ? SelectAllRows(1, 1) : kStatusOk;
  }
  const auto code = static_cast<int32_t>(key);
  if (IsCaretKey(code)) return HandleNavigationKey(code);
  if (key != 13) return 0;
  // Sends both notices for each selected row. The first nonzero answer ends the walk and is
  // returned as the status, with handledBy left unset.
  for (int32_t row = GetNextSelectedRow(0); row >= 0; row = GetNextSelectedRow(row + 1)) {
    int32_t cell[2] = {0, row};
    const auto pointer = reinterpret_cast<uintptr_t>(cell);
    if (const int64_t r = Notify(kTableCellActivating, pointer)) return static_cast<uint32_t>(r);
    if (const int64_t r = Notify(kTableCellActivated, pointer)) return static_cast<uint32_t>(r);
  }
  handledBy = this;
  return 0;
}

gCStatus CTableWidget::OnLeftButtonDown(CWidget*& handledBy, IPoint point) {
  handledBy = this;
  int32_t cell[2] = {ColumnAtX(point.x), RowAtY(point.y)};
  const auto pointer = reinterpret_cast<uintptr_t>(cell);
  const int64_t answer = Notify(kTableCellActivating, pointer);
  // An answer of 2 stops the click without an error; other nonzero answers are returned as the
  // status.
  if (answer == 2) return 0;
  if (answer != 0) return static_cast<uint32_t>(answer);
  // The cell is read back after the notice, so a handler that writes to it redirects the click.
  // Either index may lie outside the table, hence the test below.
  const int32_t column = cell[0];
  const int32_t row = cell[1];
  if (!ColumnExists(column) || !RowExists(row)) {
    const gCStatus status = SelectAllRows(0, 1);
    (void)Notify(kTableSelectionChanged, 0);  // the answer to a notice carries nothing
    return status;
  }
  if (selectOnClick_ != 0) {
    CAppBase* app = GetApp();
    const bool control = app != nullptr && app->IsControlDownAtMessage() != 0;
    gCStatus status = 0;
    if (!control) {
      status = SelectOnlyRow(row, 1);
    } else if (multipleSelection_ != 0) {
      rows_[row]->selected = rows_[row]->selected != 0 ? 0u : 1u;
      status = RedrawRow(row, 1);
    } else {
      status = SelectRow(row, 1);
    }
    (void)Notify(kTableSelectionChanged, 0);  // the answer to a notice carries nothing
    if (status != 0) return status;
  }
  return static_cast<uint32_t>(Notify(kTableCellActivated, pointer));
}

// Follows the pointer by polling. The hover colour is painted in DrawContent, so the old and new
// row bands are just invalidated and no cell is redrawn.
gCStatus CTableWidget::OnHeartbeat() {
  if (hoverHighlight_ == 0) return 0;
  int32_t row = kNoHoverRow;
  auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop());
  CAppBase* app = GetApp();
  if (backdrop != nullptr && app != nullptr && backdrop->GetWidgetUnderPointer() == this) {
    IPoint p;
    app->GetPointerPosition(p);
    WindowToLocal(p);
    row = RowAtY(p.y);
  }
  if (row == hoverRow_) return 0;
  if (hoverRow_ != kNoHoverRow) InvalidateLocalRect(RowBand(hoverRow_), 0);
  hoverRow_ = row;
  if (row != kNoHoverRow) InvalidateLocalRect(RowBand(row), 1);
  return 0;
}

// ---- Resizing and loading ----

gCStatus CTableWidget::PrepareTableImage() {
  // Snaps the scroll position down to a whole row, then applies the limit: 73 at height 20 becomes
  // 60, and with a limit of 50 it ends at 50.
  int64_t y = int64_t{scrollY_ / rowHeight_} * rowHeight_;
  const int64_t limit = int64_t{ContentHeight()} - GetHeight();
  if (y > limit) y = limit;
  scrollY_ = y > 0 ? static_cast<int32_t>(y) : 0;
  gCStatus status = tableImage_.Resize(GetWidth(), GetHeight());
  if (status == 0 && columns_.Count() == 1) status = BuildColumnImages();
  return status;
}

gCStatus CTableWidget::PrepareImage() {
  // The table image gets its size before the redraw, which clips to the widget's size. Both
  // notices go out even if either step failed.
  gCStatus status = PrepareTableImage();
  if (status == 0) status = RedrawRect({0, 0, GetWidth(), GetHeight()});
  (void)Notify(kTableRowsChanged, 0);  // the answers to notices carry nothing
  (void)Notify(kTableColumnsChanged, 0);
  return status;
}

gCStatus CTableWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CWidgetDataHolder holder;
  return ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
}

gCStatus CTableWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  // The colour and the three effects read as a coloured widget reads them; the glow and
  // border chunks of other coloured widgets are not a table's.
  if (FindOwnChunk(kTableWidgetChunkTable, tag) != nullptr) {
    return CCoWidget::ReadDataChunk(tag, block, holder);
  }
  // Skips CCoWidget's reader for tags outside the table's own list.
  return CWidget::ReadDataChunk(tag, block, holder);
}
