// The table's model: appearance settings, rows, cells and columns, and what each change
// redraws.
#include "framework/textwidgets/CTableWidget.h"

#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"

namespace {

// An owned NUL-ended copy of the text; null when memory runs out.
char16_t* CopyCellText(const gCString& text) {
  // The block has one unit more than the text for the ending NUL: three characters take four
  // units. An empty text still gives a one-unit string, so a cell set to empty text is not the
  // same as a null cell. EmptyCell releases the block with gCFree, which must stay paired with
  // gCAlloc.
  const int64_t n = text.GetLength();
  auto* copy = static_cast<char16_t*>(gCAlloc(static_cast<uint64_t>(n + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  // An empty string skips the copy, so its pointer never reaches memcpy.
  if (n > 0) std::memcpy(copy, text.Text(), static_cast<size_t>(n) * sizeof(char16_t));
  copy[n] = 0;
  return copy;
}

void DeleteCellImage(CImage* image) {
  // A pooled image belongs to its resource pool.
  if (image != nullptr && image->GetPooled() == 0) delete image;
}

}  // namespace

CTableWidget::CTableWidget() : CTableWidget(kTableWidgetTypeTag) {}

// The public constructor delegates here, so Init runs exactly once whichever constructor a caller
// or subclass uses.
CTableWidget::CTableWidget(WidgetTypeTag typeTag) : CCoWidget(typeTag) { Init(); }

// Leaves the table with no rows and, if memory allows, one text column of width 0, which
// ColumnSpan treats as filling the widget.
void CTableWidget::Init() {
  SetEventMask(widget_event::kWheel, 0);
  // Both renderers start out equal, so selected rows differ in font only after SetFont or
  // SetSelectedFont changes one of them.
  for (CTextRenderer* r : {&textRenderer_, &selectedTextRenderer_}) {
    r->SetFontName(gCString(u"Helvetica"));
    r->pointSize = 12.0f;
    r->pixelSize = 0;
    r->colour = 0xFF000000u;
    r->justification = CTextRenderer::kLeft;
  }
  // Without memory for it the table has no column; every accessor checks the range.
  (void)columns_.Add(ColumnRecord{});
}

// Deleting the rows also sends notices, so a notification target must outlive the table or be
// cleared with SetNotifyTarget first. The rows go while columns_ still exists, because EmptyCell
// needs the column kinds to free the cells.
CTableWidget::~CTableWidget() {
  (void)DeleteAllRows(0);  // only the redraw of a dying widget can fail
  FreeColumnImages();
}

// A null target switches notices off. The table keeps the bare pointer, so the caller must clear
// it before the target goes away.
void CTableWidget::SetNotifyTarget(gCCmdTarget* target, uint32_t byMessage) {
  notifyTarget_ = target;
  notifyByMessage_ = byMessage;
}

// Hands the target this table's address as the sender and returns the target's answer, or 0 when
// there is no target. The callers in the row and column code ignore that answer.
int64_t CTableWidget::Notify(uint32_t message, uint64_t value) {
  if (notifyTarget_ == nullptr) return 0;
  if (notifyByMessage_ != 0) {
    return notifyTarget_->HandleMessage(message, reinterpret_cast<uintptr_t>(this), value, 1);
  }
  return notifyTarget_->OnBroadcast(message, reinterpret_cast<uintptr_t>(this), value);
}

// Rendering comes first and painting is asked for only when it succeeds. On failure the status
// goes back and `update` has no effect.
gCStatus CTableWidget::FullRedraw(uint32_t update) {
  const gCStatus status = RedrawRect({0, 0, GetWidth(), GetHeight()});
  if (status == 0) InvalidateContent(update);
  return status;
}

// ---- Appearance ----

void CTableWidget::SetTextColour(const uint32_t& colour, uint32_t applyToCells, uint32_t update) {
  // The colour is kept at three levels: the table's default feeds rows made later, a row's own
  // feeds cells of columns added later, and the cell colours belong to existing cells. Only the
  // last depends on `applyToCells`.
  defaultTextColour_ = colour;
  for (RowRecord* row : rows_) {
    row->textColour = colour;
    if (applyToCells != 0) {
      for (uint32_t& c : row->cellColours) c = colour;
    }
  }
  if (update != 0) Update();
}

// Row colours are composited while painting and are not part of the rendered cell image, so a
// repaint is enough and no cell is rendered again.
void CTableWidget::SetRowColour(const uint32_t& colour, uint32_t update) {
  evenRowColour_ = colour;
  InvalidateContent(update);
}

uint32_t& CTableWidget::GetRowColour(uint32_t& out) const {
  out = evenRowColour_;
  return out;
}

void CTableWidget::SetSelectedRowColour(const uint32_t& colour, uint32_t update) {
  selectedRowColour_ = colour;
  InvalidateContent(update);
}

uint32_t& CTableWidget::GetSelectedRowColour(uint32_t& out) const {
  out = selectedRowColour_;
  return out;
}

// Text lives in the kept cell image, so a new font needs every cell in view rendered again, not
// just repainted.
gCStatus CTableWidget::SetFont(const CTextRenderer& settings, uint32_t update) {
  textRenderer_ = settings;
  return FullRedraw(update);
}

gCStatus CTableWidget::SetSelectedFont(const CTextRenderer& settings, uint32_t update) {
  selectedTextRenderer_ = settings;
  return FullRedraw(update);
}

gCStatus CTableWidget::SetImageShadow(uint32_t on) {
  imageShadow_ = on;
  return RedrawRect({0, 0, GetWidth(), GetHeight()});
}

gCStatus CTableWidget::SetTextShadow(uint32_t on) {
  textShadow_ = on;
  return RedrawRect({0, 0, GetWidth(), GetHeight()});
}

namespace {

// A shadow setting only shows when some cells draw shadows.
gCStatus AfterShadowSetting(CTableWidget& table, uint32_t shadows, uint32_t update) {
  // `shadows` is both shadow switches or-ed together, so one of them is enough to render again.
  // With both off the new setting is only stored; SetImageShadow and SetTextShadow render the
  // table when a shadow is switched on, and so pick it up then.
  if (shadows != 0) {
    const gCStatus status = table.RedrawRect({0, 0, table.GetWidth(), table.GetHeight()});
    if (status == 0) table.InvalidateContent(update);
    return status;
  }
  if (update != 0) table.Update();
  return 0;
}

}  // namespace

gCStatus CTableWidget::SetShadowOffset(const int32_t (&dxdy)[2], uint32_t update) {
  shadowOffset_[0] = dxdy[0];
  shadowOffset_[1] = dxdy[1];
  return AfterShadowSetting(*this, imageShadow_ | textShadow_, update);
}

void CTableWidget::GetShadowOffset(int32_t (&out)[2]) const {
  out[0] = shadowOffset_[0];
  out[1] = shadowOffset_[1];
}

gCStatus CTableWidget::SetShadowColour(const uint32_t& colour, uint32_t update) {
  shadowColour_ = colour;
  return AfterShadowSetting(*this, imageShadow_ | textShadow_, update);
}

uint32_t& CTableWidget::GetShadowColour(uint32_t& out) const {
  out = shadowColour_;
  return out;
}

gCStatus CTableWidget::SetShadowOpacity(int32_t opacity, uint32_t update) {
  // Keeps the opacity within 0 to 255: -5 is stored as 0 and 300 as 255.
  shadowOpacity_ = opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity);
  return AfterShadowSetting(*this, imageShadow_ | textShadow_, update);
}

gCStatus CTableWidget::SetShadowBlur(float blur, uint32_t update) {
  shadowBlur_ = blur;
  return AfterShadowSetting(*this, imageShadow_ | textShadow_, update);
}

void CTableWidget::SetGridColour(const uint32_t& colour, uint32_t update) {
  gridColour_ = colour;
  // Invalidates without updating, since the next line does that. This way `update` is honoured
  // even when the grid is off and its colour changes nothing on screen.
  if (gridLines_ != 0) InvalidateContent(0);
  if (update != 0) Update();
}

uint32_t& CTableWidget::GetGridColour(uint32_t& out) const {
  out = gridColour_;
  return out;
}

void CTableWidget::SetGridLines(uint32_t on, uint32_t update) {
  gridLines_ = on;
  InvalidateContent(update);
}

void CTableWidget::SetHoverColour(const uint32_t& colour, uint32_t update) {
  hoverColour_ = colour;
  hoverRow_ = kNoHoverRow;
  if (update != 0) Update();
}

uint32_t& CTableWidget::GetHoverColour(uint32_t& out) const {
  out = hoverColour_;
  return out;
}

void CTableWidget::SetHoverHighlight(uint32_t on, uint32_t update) {
  hoverHighlight_ = on;
  // The old row is kept aside because hoverRow_ is reset before its band is worked out. Only
  // switching the highlight off with a row hovered leaves something to erase.
  const int32_t was = hoverRow_;
  hoverRow_ = kNoHoverRow;
  if (on == 0 && was != kNoHoverRow) InvalidateLocalRect(RowBand(was), update);
}

gCStatus CTableWidget::SetCellMargin(int32_t margin, uint32_t update) {
  cellMargin_ = margin > 0 ? margin : 0;
  // The column images are rebuilt before the redraw, because cells are drawn through them. If that
  // fails the new margin stays stored, but nothing is redrawn.
  if (const gCStatus status = BuildColumnImages()) return status;
  return FullRedraw(update);
}

// ---- Rows ----

int32_t CTableWidget::ContentHeight() const {
  // The product is taken in 64 bits and capped at INT32_MAX, so a huge table gives a very large
  // height and not a negative one.
  return static_cast<int32_t>(int64_t{rows_.Count()} * rowHeight_ > INT32_MAX
                                  ? INT32_MAX
                                  : int64_t{rows_.Count()} * rowHeight_);
}

int32_t CTableWidget::PageRows() const {
  // One row less than fits, so a page scroll keeps a row of context: a height of 100 with rows of
  // 16 fits 6 and moves 5. A height of 20 would give 0 and is raised to 1, so paging still moves.
  const int32_t rows = GetHeight() / rowHeight_ - 1;
  return rows > 1 ? rows : 1;
}

gCStatus CTableWidget::SetRowHeight(int32_t height, uint32_t update) {
  if (height < 1) return kStatusBadParameter;
  // Read before the height changes, so that the row at the top stays there. With 10 rows of 16 in
  // a widget 64 high, a scroll of 90 is row 5; at height 20 it becomes 100. At height 8 it would
  // be 40, but the content is only 80 high, so it is cut to 16.
  const int32_t firstRow = scrollY_ / rowHeight_;
  rowHeight_ = height;
  // Computed in 64 bits, since row index times height can pass the 32-bit range before the limit
  // is applied.
  int64_t y = int64_t{firstRow} * height;
  const int64_t limit = int64_t{ContentHeight()} - GetHeight();
  if (y > limit) y = limit;
  // A negative limit means the rows fit in the widget, and the scroll is then 0.
  scrollY_ = y > 0 ? static_cast<int32_t>(y) : 0;
  gCStatus status = BuildColumnImages();
  if (status == 0) status = FullRedraw(update);
  (void)Notify(kTableRowsChanged, update);  // the answer to a notice carries nothing
  return status;
}

gCStatus CTableWidget::SetRowParamA(int32_t value, uint32_t update) {
  rowParamA_ = value;
  // Reuses SetRowHeight at the present height for its rebuild, redraw and notice. It also aligns
  // the scroll to a whole row: with rows of 16, a scroll of 40 becomes 32.
  return SetRowHeight(rowHeight_, update);
}

gCStatus CTableWidget::SetRowParamB(int32_t value, uint32_t update) {
  rowParamB_ = value;
  return SetRowHeight(rowHeight_, update);
}

// Builds an unlinked row with one entry per column in each of its three cell arrays. The other
// methods index those arrays by column, so the lengths must keep matching columns_. On failure
// `*out` is null and nothing is left allocated.
gCStatus CTableWidget::NewRow(RowRecord** out) {
  *out = nullptr;
  auto* row = new RowRecord();
  if (row == nullptr) return kStatusNoMemory;
  const int32_t n = columns_.Count();
  if (row->cells.Reserve(n) != 0 || row->cellColours.Reserve(n) != 0 ||
      row->cellValues.Reserve(n) != 0) {
    delete row;
    return kStatusNoMemory;
  }
  row->textColour = defaultTextColour_;
  for (int32_t i = 0; i < n; ++i) {
    // Reserved above: these cannot fail.
    (void)row->cells.Add(nullptr);
    (void)row->cellColours.Add(row->textColour);
    (void)row->cellValues.Add(0);
  }
  *out = row;
  return 0;
}

// Appends without rendering anything: the new cells are empty, and SetCellText or SetCellImage
// draws each as it is filled. `update` only travels as the value of the notice.
gCStatus CTableWidget::AddRow(uint32_t update) {
  RowRecord* row = nullptr;
  if (const gCStatus status = NewRow(&row)) return status;
  if (rows_.Add(row) != 0) {
    // The row never got into the table, so it is still this method's to free.
    FreeRow(row);
    return kStatusNoMemory;
  }
  (void)Notify(kTableRowsChanged, update);  // the answer to a notice carries nothing
  return 0;
}

gCStatus CTableWidget::InsertRow(int32_t index, uint32_t update) {
  RowRecord* row = nullptr;
  if (const gCStatus status = NewRow(&row)) return status;
  // An index out of range is moved to the nearest end, so with 4 rows an index of 10 appends.
  if (index < 0) index = 0;
  if (index > rows_.Count()) index = rows_.Count();
  if (rows_.InsertAt(index, row) != 0) {
    FreeRow(row);
    return kStatusNoMemory;
  }
  gCStatus status = 0;
  // Every row below moves down, so a row inserted anywhere above the view's bottom changes
  // the picture, not only one inserted in view.
  if (GetRowTop(index) < GetHeight()) status = FullRedraw(update);
  (void)Notify(kTableRowsChanged, update);  // the answer to a notice carries nothing
  return status;
}

gCStatus CTableWidget::DeleteRow(int32_t index, uint32_t update) {
  // A missing row counts as success, with no redraw and no notice.
  if (!RowExists(index)) return 0;
  // As for inserting: a row deleted above the view moves every visible row up.
  const bool moves = GetRowTop(index) < GetHeight();
  FreeRow(rows_[index]);
  rows_.RemoveAt(index);
  gCStatus status = 0;
  // The furthest the shorter content can scroll. Going from 10 to 9 rows of 16 in a widget 100
  // high leaves 144 - 100 = 44, so a scroll of 60 is pulled back to 44.
  const int32_t difference = ContentHeight() - GetHeight();
  if (difference > 0 && scrollY_ > difference) status = ScrollTo(difference, 0);
  if (moves) {
    const gCStatus redraw = FullRedraw(update);
    // The redraw runs even after a failed scroll, and the first error is the one returned.
    if (status == 0) status = redraw;
  }
  (void)Notify(kTableRowsChanged, update);  // the answer to a notice carries nothing
  return status;
}

gCStatus CTableWidget::DeleteAllRows(uint32_t update) {
  // After this loop rows_ holds dangling pointers until RemoveAll, so nothing that reads rows,
  // such as a redraw or a notice, may come in between.
  for (RowRecord* row : rows_) FreeRow(row);
  (void)rows_.RemoveAll();  // always kStatusOk
  // Reset before the redraw, so that rendering and both notices see an empty table at its top.
  scrollY_ = 0;
  const gCStatus status = FullRedraw(update);
  (void)Notify(kTableRowsChanged, update);  // the answers to notices carry nothing
  (void)Notify(kTableScrolled, update);
  return status;
}

// The column's kind decides how the pointer is released, so it must still be the kind the cell was
// filled under. The slot is nulled, which makes a second call harmless.
void CTableWidget::EmptyCell(RowRecord* row, int32_t column) {
  if (column < 0 || column >= row->cells.Count()) return;
  void*& cell = row->cells[column];
  if (cell == nullptr) return;
  if (GetColumnKind(column) == 0) {
    gCFree(cell);
  } else {
    DeleteCellImage(static_cast<CImage*>(cell));
  }
  cell = nullptr;
}

// Frees the cells, the row's extra blocks and the row itself, but does not take it out of rows_;
// that is the caller's job.
void CTableWidget::FreeRow(RowRecord* row) {
  if (row == nullptr) return;
  for (int32_t c = 0; c < row->cells.Count(); ++c) EmptyCell(row, c);
  for (void* block : row->blocks) gCFree(block);
  delete row;
}

// The array accessor clamps the index, so with 4 rows an index of 9 gives the last row. Null means
// the table has no rows.
CTableWidget::RowRecord* CTableWidget::GetRow(int32_t index) const {
  return rows_.Count() > 0 ? rows_[index] : nullptr;
}

void CTableWidget::SetRowId(int32_t index, uint32_t id) {
  if (rows_.Count() > 0) rows_[index]->id = id;
}

uint32_t CTableWidget::GetRowId(int32_t index) const {
  return rows_.Count() > 0 ? rows_[index]->id : 0;
}

// Ids need not be unique and the lowest index wins. New rows have id 0, so a search for 0 finds
// the first row whose id was never set.
int32_t CTableWidget::FindRowById(uint32_t id) const {
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    if (rows_[i]->id == id) return i;
  }
  return -1;
}

gCStatus CTableWidget::SetRowTextColour(int32_t index, const uint32_t& colour, uint32_t update) {
  if (!RowExists(index)) return kStatusFailure;
  for (uint32_t& c : rows_[index]->cellColours) c = colour;
  const IRect band{0, GetRowTop(index), GetWidth(), GetRowTop(index) + rowHeight_};
  const gCStatus status = RedrawRect(band);
  InvalidateLocalRect(RowBand(index), update);
  if (update != 0) Update();
  return status;
}

gCStatus CTableWidget::GetRowTextColour(int32_t index, uint32_t& out) const {
  if (!RowExists(index)) return kStatusFailure;
  const RowRecord* row = rows_[index];
  // The first cell speaks for the whole row, since SetRowTextColour gives every cell the same
  // colour.
  out = row->cellColours.Count() > 0 ? row->cellColours[0] : 0;
  return 0;
}

IRect CTableWidget::RowBand(int32_t row) const {
  const int32_t top = GetRowTop(row);
  IRect band{0, top, GetWidth(), top + rowHeight_};
  // A row partly above the view is cut at the edge: with a top of -6 and a height of 16 the band
  // covers 0 to 10.
  return RectIntersection(band, {0, 0, GetWidth(), GetHeight()});
}

gCStatus CTableWidget::RedrawRow(int32_t index, uint32_t update) {
  // A row out of view needs no rendering, but a requested update still goes ahead for earlier
  // invalidations.
  if (!IsRowVisible(index)) {
    if (update != 0) Update();
    return 0;
  }
  const IRect band = RowBand(index);
  const gCStatus status = RedrawRect(band);
  InvalidateLocalRect(band, update);
  return status;
}

gCStatus CTableWidget::RedrawCell(int32_t row, int32_t column, uint32_t update) {
  gCStatus status = 0;
  if (RowExists(row) && ColumnExists(column)) {
    const int32_t left = GetColumnLeft(column);
    const int32_t top = GetRowTop(row);
    const IRect cell =
        RectIntersection({left, top, left + GetColumnWidth(column), top + rowHeight_},
                         {0, 0, GetWidth(), GetHeight()});
    if (!RectIsEmpty(cell)) {
      CImNav nav(&tableImage_, &cell);
      if (!nav.IsLocked()) return kStatusNoMemory;
      // Zero is fully transparent. The old content must be wiped first, or it would show through
      // wherever the new content leaves pixels untouched.
      const uint32_t clear = 0;
      nav.Fill(&clear);
      // Gives the lock back before DrawCell draws into the same image.
      nav.Release();
      status = DrawCell(row, column, &cell);
      // Passes 0 so that painting waits for the single Update below, which also covers a cell that
      // is missing or out of view.
      InvalidateLocalRect(cell, 0);
    }
  }
  if (update != 0) Update();
  return status;
}

// ---- Cells ----

// Cell indices clamp into the table as the array accessors do; a table without rows has no
// cell to clamp to.
bool CTableWidget::ClampCell(int32_t& row, int32_t& column) const {
  if (rows_.Count() == 0 || columns_.Count() == 0) return false;
  row = row < 0 ? 0 : (row >= rows_.Count() ? rows_.Count() - 1 : row);
  column = column < 0 ? 0 : (column >= columns_.Count() ? columns_.Count() - 1 : column);
  return true;
}

gCStatus CTableWidget::SetCellText(int32_t row, int32_t column, const gCString& text,
                                   uint32_t update) {
  if (!ClampCell(row, column)) return kStatusBadParameter;
  if (GetColumnKind(column) != 0) return kStatusBadParameter;
  // The copy is made before the old text is freed, so running out of memory leaves the cell as it
  // was.
  char16_t* copy = CopyCellText(text);
  if (copy == nullptr) return kStatusNoMemory;
  EmptyCell(rows_[row], column);
  rows_[row]->cells[column] = copy;
  return RedrawCell(row, column, update);
}

// The string stays the table's and is valid only until the cell is set again or its row or column
// content is freed. Null can mean an empty cell, an image column or a table without rows.
const char16_t* CTableWidget::GetCellText(int32_t row, int32_t column) const {
  if (!ClampCell(row, column) || GetColumnKind(column) != 0) return nullptr;
  return static_cast<const char16_t*>(rows_[row]->cells[column]);
}

gCStatus CTableWidget::SetCellImage(int32_t row, int32_t column, CImage* image, uint32_t update) {
  if (!ClampCell(row, column)) return kStatusBadParameter;
  if (GetColumnKind(column) != 1) return kStatusBadParameter;
  void*& cell = rows_[row]->cells[column];
  // Setting the image a cell already holds must not empty the cell, as that would delete the very
  // image being set. Otherwise the cell takes the image over, and null just clears it.
  if (cell != image) {
    EmptyCell(rows_[row], column);
    cell = image;
  }
  return RedrawCell(row, column, update);
}

CImage* CTableWidget::GetCellImage(int32_t row, int32_t column) const {
  if (!ClampCell(row, column) || GetColumnKind(column) != 1) return nullptr;
  return static_cast<CImage*>(rows_[row]->cells[column]);
}

void CTableWidget::SetCellValue(int32_t row, int32_t column, uint32_t value) {
  if (ClampCell(row, column)) rows_[row]->cellValues[column] = value;
}

uint32_t CTableWidget::GetCellValue(int32_t row, int32_t column) const {
  if (!ClampCell(row, column)) return 0;
  return rows_[row]->cellValues[column];
}

// ---- Columns ----

void CTableWidget::RelinkColumns() {
  int32_t left = 0;
  for (ColumnRecord& c : columns_) {
    c.left = left;
    left += c.width;
  }
}

gCStatus CTableWidget::AddColumn(int32_t width, uint32_t isText, uint32_t update) {
  // Every row must take its new cell, or none does: a row short of a cell would hand another
  // column's content to the new column's accessors.
  if (columns_.Reserve(columns_.Count() + 1) != 0) return kStatusNoMemory;
  // Reserving changes capacity but no counts, so giving up halfway through the rows leaves the
  // table's content as it was.
  const int32_t n = columns_.Count() + 1;
  for (RowRecord* row : rows_) {
    if (row->cells.Reserve(n) != 0 || row->cellColours.Reserve(n) != 0 ||
        row->cellValues.Reserve(n) != 0) {
      return kStatusNoMemory;
    }
  }
  ColumnRecord column;
  column.width = width;
  // The flag runs opposite to the stored kind: nonzero `isText` gives 0 for text, zero gives 1 for
  // images.
  column.kind = isText != 0 ? 0u : 1u;
  if (columns_.Count() > 0) {
    const ColumnRecord& last = columns_[columns_.Count() - 1];
    // Continues the same left-edge chain as RelinkColumns: a last column at 50 with width 30 puts
    // the new one at 80.
    column.left = last.left + last.width;
  }
  // Reserved above: none of these can fail.
  (void)columns_.Add(column);
  for (RowRecord* row : rows_) {
    (void)row->cells.Add(nullptr);
    (void)row->cellColours.Add(row->textColour);
    (void)row->cellValues.Add(0);
  }
  gCStatus status = BuildColumnImages();
  if (status == 0) status = FullRedraw(update);
  (void)Notify(kTableColumnsChanged, 0);  // the answer to a notice carries nothing
  return status;
}

gCStatus CTableWidget::SetColumnWidth(int32_t column, int32_t width, uint32_t update) {
  if (columns_.Count() == 0) return kStatusBadParameter;
  columns_[column].width = width;
  // Every column to the right shifts with the width, so the edges are redone before images are
  // built or cells drawn.
  RelinkColumns();
  gCStatus status = BuildColumnImages();
  if (status == 0) status = FullRedraw(update);
  (void)Notify(kTableColumnsChanged, 0);  // the answer to a notice carries nothing
  return status;
}

int32_t CTableWidget::GetColumnWidth(int32_t column) const {
  if (columns_.Count() == 1) return GetWidth();
  return columns_.Count() > 0 ? columns_[column].width : 0;
}

// A column of width 0 fills the widget only while it is alone. Once a second column is added it
// spans 0 until SetColumnWidth gives it a width. GetColumnWidth differs: it reports the widget's
// width for a lone column whatever width is stored.
int32_t CTableWidget::ColumnSpan(int32_t column) const {
  if (columns_.Count() == 1 && columns_[0].width == 0) return GetWidth();
  return columns_.Count() > 0 ? columns_[column].width : 0;
}

gCStatus CTableWidget::SetColumnKind(int32_t column, uint32_t kind, uint32_t update) {
  if (columns_.Count() == 0) return kStatusBadParameter;
  if (column < 0) column = 0;
  if (column >= columns_.Count()) column = columns_.Count() - 1;
  if (columns_[column].kind == kind) {
    if (update != 0) Update();
    return 0;
  }
  // The cells are emptied under the old kind. Switching the kind first would make EmptyCell
  // release strings as images, or images as strings.
  for (RowRecord* row : rows_) EmptyCell(row, column);
  columns_[column].kind = kind;
  return FullRedraw(update);
}

uint32_t CTableWidget::GetColumnKind(int32_t column) const {
  return columns_.Count() > 0 ? columns_[column].kind : 0;
}

gCStatus CTableWidget::SetColumnFadeLeft(int32_t column, int32_t pixels, uint32_t update) {
  if (columns_.Count() == 0) return kStatusBadParameter;
  columns_[column].fadeLeft = pixels;
  return FullRedraw(update);
}

gCStatus CTableWidget::SetColumnFadeRight(int32_t column, int32_t pixels, uint32_t update) {
  if (columns_.Count() == 0) return kStatusBadParameter;
  columns_[column].fadeRight = pixels;
  return FullRedraw(update);
}

int32_t CTableWidget::GetColumnFadeLeft(int32_t column) const {
  return columns_.Count() > 0 ? columns_[column].fadeLeft : 0;
}

int32_t CTableWidget::GetColumnFadeRight(int32_t column) const {
  return columns_.Count() > 0 ? columns_[column].fadeRight : 0;
}

int32_t CTableWidget::ColumnAtX(int32_t x) const {
  if (columns_.Count() == 1 && columns_[0].width == 0) {
    return x >= 0 && x < GetWidth() ? 0 : -1;
  }
  for (int32_t i = 0; i < columns_.Count(); ++i) {
    const ColumnRecord& c = columns_[i];
    // Both ends count, so a column at 50 with width 30 takes 50 to 79 and 80 belongs to the next.
    // A column of width 0 among others can never match.
    if (x >= c.left && x <= c.left + c.width - 1) return i;
  }
  return -1;
}

int32_t CTableWidget::GetColumnLeft(int32_t column) const {
  return columns_.Count() > 0 ? columns_[column].left : 0;
}

gCStatus CTableWidget::SetColumnAlignment(int32_t column, uint32_t alignment, uint32_t update) {
  if (columns_.Count() == 0) return kStatusBadParameter;
  columns_[column].alignment = alignment;
  return FullRedraw(update);
}

// Without columns the answer is 0, which is also the value for left alignment.
uint32_t CTableWidget::GetColumnAlignment(int32_t column) const {
  return columns_.Count() > 0 ? columns_[column].alignment : 0;
}

void CTableWidget::GetColumnTextOffset(float (&out)[2], int32_t column) const {
  out[0] = columns_.Count() > 0 ? columns_[column].textOffsetX : 0.0f;
  out[1] = columns_.Count() > 0 ? columns_[column].textOffsetY : 0.0f;
}

// Only stores the offset. Unlike the alignment and fade setters it redraws nothing, so the caller
// must ask for a redraw.
void CTableWidget::SetColumnTextOffset(int32_t column, const float (&offset)[2]) {
  if (columns_.Count() == 0) return;
  columns_[column].textOffsetX = offset[0];
  columns_[column].textOffsetY = offset[1];
}
