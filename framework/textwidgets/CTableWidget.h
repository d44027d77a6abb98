#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/textwidgets/EditKeys.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/WidgetChunks.h"

inline constexpr WidgetTypeTag kTableWidgetTypeTag = WidgetTag("tbwg");

// The chunks a table reads besides those of every widget: its colour and three effects.
extern const WidgetChunkTable kTableWidgetChunkTable;

// What the table tells its notification target.
enum TableNotifyId : uint32_t {
  kTableRowsChanged = 0xF0100001u,
  kTableColumnsChanged = 0xF0100002u,
  kTableScrolled = 0xF0100003u,
  kTableSelectionChanged = 0xF0100005u,
  kTableCellActivating = 0xF0100006u,
  kTableCellActivated = 0xF0100007u,
};

// The hovered row when there is none.
inline constexpr int32_t kNoHoverRow = -1000000;

// A scrolling list of rows of text or image cells over striped row backgrounds, with one or
// several selected rows, an optional hovered row and grid lines. The cells' foreground is kept
// rendered in a widget-sized image (transparent elsewhere); edits re-render only what they
// touch, painting composites row colours and that image, and scrolling moves its pixels and
// renders only the band that comes into view. Main thread only.
class CTableWidget : public CCoWidget {
 public:
  struct ColumnRecord {
    int32_t width = 0;
    uint32_t alignment = 0;  // 0 left, 1 right, 2 centre, 3 full
    uint32_t kind = 0;       // 0 text, 1 image
    uint32_t reserved = 1;
    int32_t left = 0;
    int32_t fadeLeft = 0;
    int32_t fadeRight = 0;
    float textOffsetX = 0.0f;
    float textOffsetY = 0.0f;
  };
  // A text cell holds an owned NUL-ended string, an image cell a CImage (owned unless pooled).
  struct RowRecord : gCBaseObject {
    uint32_t id = 0;
    uint32_t selected = 0;
    gCArray<void*> cells;
    gCArray<uint32_t> cellColours;
    gCArray<uint32_t> cellValues;
    gCArray<void*> blocks;
    uint32_t textColour = 0xFF000000u;
  };

  CTableWidget();
  ~CTableWidget() override;

  // The notification target (not owned) and whether it hears notifications as messages
  // (HandleMessage) or as broadcasts (OnBroadcast).
  void SetNotifyTarget(gCCmdTarget* target, uint32_t byMessage);

  // ---- Widget overrides ----
  gCStatus OnKeyDown(CWidget*& handledBy, uint32_t key) override;
  gCStatus OnHeartbeat() override;
  gCStatus OnLeftButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  gCStatus PrepareImage() override;
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  // ---- Appearance ----
  virtual void SetTextColour(const uint32_t& colour, uint32_t applyToCells, uint32_t update);
  virtual void SetRowColour(const uint32_t& colour, uint32_t update);
  virtual uint32_t& GetRowColour(uint32_t& out) const;
  virtual void SetSelectedRowColour(const uint32_t& colour, uint32_t update);
  virtual uint32_t& GetSelectedRowColour(uint32_t& out) const;
  virtual int32_t GetWheelStep() const { return wheelStep_; }
  virtual void SetWheelStep(int32_t rows) { wheelStep_ = rows; }
  virtual int32_t GetScrollY() const { return scrollY_; }
  virtual gCStatus SetFont(const CTextRenderer& settings, uint32_t update);
  virtual void GetFont(CTextRenderer& out) const { out = textRenderer_; }
  virtual gCStatus SetSelectedFont(const CTextRenderer& settings, uint32_t update);
  virtual void GetSelectedFont(CTextRenderer& out) const { out = selectedTextRenderer_; }
  virtual gCStatus SetImageShadow(uint32_t on);
  virtual uint32_t GetImageShadow() const { return imageShadow_; }
  virtual gCStatus SetTextShadow(uint32_t on);
  virtual uint32_t GetTextShadow() const { return textShadow_; }
  virtual gCStatus SetShadowOffset(const int32_t (&dxdy)[2], uint32_t update);
  virtual void GetShadowOffset(int32_t (&out)[2]) const;
  virtual gCStatus SetShadowColour(const uint32_t& colour, uint32_t update);
  virtual uint32_t& GetShadowColour(uint32_t& out) const;
  virtual gCStatus SetShadowOpacity(int32_t opacity, uint32_t update);
  virtual int32_t GetShadowOpacity() const { return shadowOpacity_; }
  virtual gCStatus SetShadowBlur(float blur, uint32_t update);
  virtual float GetShadowBlur() const { return shadowBlur_; }
  virtual void SetGridColour(const uint32_t& colour, uint32_t update);
  virtual uint32_t& GetGridColour(uint32_t& out) const;
  virtual void SetGridLines(uint32_t on, uint32_t update);
  virtual uint32_t GetGridLines() const { return gridLines_; }
  virtual void SetHoverColour(const uint32_t& colour, uint32_t update);
  virtual uint32_t& GetHoverColour(uint32_t& out) const;
  virtual void SetHoverHighlight(uint32_t on, uint32_t update);
  virtual uint32_t GetHoverHighlight() const { return hoverHighlight_; }
  virtual int32_t GetHoverRow() const { return hoverRow_; }
  virtual gCStatus SetCellMargin(int32_t margin, uint32_t update);
  virtual int32_t GetCellMargin() const { return cellMargin_; }

  // ---- Rows ----
  // kStatusBadParameter for a height below 1: the table stays as it was.
  virtual gCStatus SetRowHeight(int32_t height, uint32_t update);
  virtual int32_t GetRowHeight() const { return rowHeight_; }
  virtual int32_t GetRowCount() const { return rows_.Count(); }
  virtual gCStatus AddRow(uint32_t update);
  virtual gCStatus InsertRow(int32_t index, uint32_t update);
  virtual gCStatus DeleteRow(int32_t index, uint32_t update);
  virtual gCStatus DeleteAllRows(uint32_t update);
  virtual bool IsRowVisible(int32_t row) const;
  virtual gCStatus ScrollToRow(int32_t row, uint32_t update);
  virtual int32_t GetRowTop(int32_t row) const;
  virtual int32_t GetRowBottom(int32_t row) const;
  virtual int32_t RowAtY(int32_t y) const;
  virtual gCStatus SetRowParamA(int32_t value, uint32_t update);
  virtual gCStatus SetRowParamB(int32_t value, uint32_t update);
  virtual int32_t GetRowParamA() const { return rowParamA_; }
  virtual int32_t GetRowParamB() const { return rowParamB_; }
  virtual void SetRowId(int32_t index, uint32_t id);
  virtual uint32_t GetRowId(int32_t index) const;
  virtual int32_t FindRowById(uint32_t id) const;
  virtual gCStatus SetRowTextColour(int32_t index, const uint32_t& colour, uint32_t update);
  virtual gCStatus GetRowTextColour(int32_t index, uint32_t& out) const;
  virtual RowRecord* GetRow(int32_t index) const;
  virtual gCStatus RedrawRow(int32_t index, uint32_t update);
  virtual gCStatus RedrawCell(int32_t row, int32_t column, uint32_t update);

  // ---- Cells ----
  virtual gCStatus SetCellText(int32_t row, int32_t column, const gCString& text, uint32_t update);
  virtual const char16_t* GetCellText(int32_t row, int32_t column) const;
  virtual gCStatus SetCellImage(int32_t row, int32_t column, CImage* image, uint32_t update);
  virtual CImage* GetCellImage(int32_t row, int32_t column) const;
  virtual void SetCellValue(int32_t row, int32_t column, uint32_t value);
  virtual uint32_t GetCellValue(int32_t row, int32_t column) const;

  // ---- Columns ----
  virtual int32_t GetColumnCount() const { return columns_.Count(); }
  virtual gCStatus AddColumn(int32_t width, uint32_t isText, uint32_t update);
  virtual gCStatus SetColumnWidth(int32_t column, int32_t width, uint32_t update);
  virtual int32_t GetColumnWidth(int32_t column) const;
  virtual gCStatus SetColumnKind(int32_t column, uint32_t kind, uint32_t update);
  virtual uint32_t GetColumnKind(int32_t column) const;
  virtual gCStatus SetColumnFadeLeft(int32_t column, int32_t pixels, uint32_t update);
  virtual gCStatus SetColumnFadeRight(int32_t column, int32_t pixels, uint32_t update);
  virtual int32_t GetColumnFadeLeft(int32_t column) const;
  virtual int32_t GetColumnFadeRight(int32_t column) const;
  virtual int32_t ColumnAtX(int32_t x) const;
  virtual int32_t GetColumnLeft(int32_t column) const;
  virtual gCStatus SetColumnAlignment(int32_t column, uint32_t alignment, uint32_t update);
  virtual uint32_t GetColumnAlignment(int32_t column) const;
  virtual void GetColumnTextOffset(float (&out)[2], int32_t column) const;
  virtual void SetColumnTextOffset(int32_t column, const float (&offset)[2]);

  // ---- Scrolling; `rows` -1 means every row ----
  virtual gCStatus ScrollToFraction(float f, int32_t rows, uint32_t update);
  virtual gCStatus ScrollToRatio(int32_t a, int32_t b, const int32_t (&pair)[2], uint32_t update);
  virtual gCStatus ScrollTo(int32_t y, uint32_t update);
  virtual gCStatus ScrollUpOnePixel(uint32_t update);
  virtual gCStatus ScrollDownOnePixel(uint32_t update);
  virtual gCStatus ScrollUpOneRow(uint32_t update);
  virtual gCStatus ScrollDownOneRow(uint32_t update);
  virtual gCStatus ScrollUpOnePage(uint32_t update);
  virtual gCStatus ScrollDownOnePage(uint32_t update);
  virtual gCStatus ScrollToTop();
  virtual gCStatus ScrollToBottom();
  virtual float GetScrollFraction(int32_t rows) const;
  virtual float GetVisibleFraction(int32_t rows) const;

  // ---- Selection ----
  virtual gCStatus SelectRow(int32_t row, uint32_t update);
  virtual gCStatus SelectOnlyRow(int32_t row, uint32_t update);
  virtual gCStatus DeselectRow(int32_t row, uint32_t update);
  virtual gCStatus SelectAllRows(uint32_t select, uint32_t update);
  virtual int32_t GetSelectedCount() const;
  virtual int32_t GetNextSelectedRow(int32_t from) const;
  virtual void SetSelectOnClick(uint32_t on) { selectOnClick_ = on; }
  virtual uint32_t GetSelectOnClick() const { return selectOnClick_; }
  virtual gCStatus SetMultipleSelection(uint32_t on, uint32_t update);
  virtual uint32_t GetMultipleSelection() const { return multipleSelection_; }

  // ---- Input and notification ----
  // For owners that want wheel scrolling: the toolkit's wheel path does not call it.
  virtual gCStatus OnWheel(CWidget*& handledBy, int32_t delta);
  virtual int64_t Notify(uint32_t message, uint64_t value);
  virtual gCStatus HandleNavigationKey(int32_t key);

  // ---- Rendering ----
  virtual void FreeRow(RowRecord* row);
  virtual gCStatus RedrawRect(const IRect& rect);
  virtual void FreeColumnImages();
  virtual gCStatus BuildColumnImages();
  virtual gCStatus DrawCell(int32_t row, int32_t column, const IRect* clip);
  virtual gCStatus ScrollImage(int32_t regionTop, int32_t regionHeight, int32_t dy,
                               uint32_t redrawUncovered, uint32_t update);
  virtual gCStatus DrawCellWithShadow(int32_t column, const IRect& clip, int32_t left, int32_t top);

  // The rendered foreground, for owners that draw it elsewhere and for tests.
  CImage& GetTableImage() { return tableImage_; }

 protected:
  explicit CTableWidget(WidgetTypeTag typeTag);

  // The width the column's images and hit tests use: the widget's for a lone column of width 0.
  int32_t ColumnSpan(int32_t column) const;
  // Where a cell's rendered content starts inside the cell for an alignment.
  int32_t AlignmentOffset(uint32_t alignment) const;
  // RedrawRect over the whole widget, then InvalidateContent.
  gCStatus FullRedraw(uint32_t update);
  // The band of a row, full width, clipped to the widget.
  IRect RowBand(int32_t row) const;
  int32_t ContentHeight() const;
  // Rows a page key or page scroll moves: one page less a row, at least one.
  int32_t PageRows() const;
  bool RowExists(int32_t row) const { return row >= 0 && row < rows_.Count(); }
  bool ColumnExists(int32_t column) const { return column >= 0 && column < columns_.Count(); }
  bool ClampCell(int32_t& row, int32_t& column) const;
  // The key-focus checks both key handlers share.
  bool HasKeyFocus() const;
  // Copies the column's text image into the table image at `offset` inside the cell, within
  // the clipped cell rectangle.
  gCStatus PlaceCellImage(int32_t column, const IRect& cell, int32_t left, int32_t top,
                          int32_t offset);
  // The shadow image blurred in place (as BlurImage32 does) given the span of columns that
  // hold coverage; 0 on failure.
  uint32_t BlurShadow(CImage* shadow, int32_t coveredFrom, int32_t coveredTo) const;
  // The colour with its alpha multiplied by (k + 1) / 256.
  static uint32_t ScaleAlpha(uint32_t colour, uint32_t k);
  // A row background at an opacity: opaque when the widget blits opaquely.
  uint32_t BackgroundAt(uint32_t colour, uint32_t opacity) const;
  // A table-image pixel over a line's background onto the target: composited over an opaque
  // background, else each blended on by the framework's colour blend.
  static void PaintOver(BlendContext& blend, uint32_t& out, uint32_t background, uint32_t pixel);
  // Paints the part of the widget inside `local` line by line: `line` gets the clipped
  // rectangle, the widget y of the line, the target's and the table image's pixels and their
  // count. kStatusNoMemory when either image does not lock.
  template <typename LineFn>
  gCStatus PaintLines(const IRect& local, CImage* image, LineFn&& line) {
    const IRect rect = RectIntersection(local, {0, 0, GetWidth(), GetHeight()});
    if (RectIsEmpty(rect)) return 0;
    CImNav target(image, &rect);
    CImNav source(&tableImage_, &rect);
    if (!target.IsLocked() || !source.IsLocked()) return kStatusNoMemory;
    const int32_t w = target.GetWidth() < source.GetWidth() ? target.GetWidth() : source.GetWidth();
    const int32_t n =
        target.GetHeight() < source.GetHeight() ? target.GetHeight() : source.GetHeight();
    for (int32_t y = 0; y < n; ++y) line(rect, rect.top + y, target.Row(y), source.Row(y), w);
    return 0;
  }
  // The picture resized to the widget, the scroll kept on a whole row within the rows, and a
  // lone column's images rebuilt: the first steps of a resize.
  gCStatus PrepareTableImage();

  gCArray<ColumnRecord> columns_;
  gCArray<RowRecord*> rows_;
  CTextRenderer textRenderer_;
  CTextRenderer selectedTextRenderer_;
  CImage tableImage_;
  gCArray<CImage*> textImages_;
  gCArray<CImage*> shadowImages_;
  gCCmdTarget* notifyTarget_ = nullptr;
  uint32_t notifyByMessage_ = 0;
  int32_t rowHeight_ = 16;
  int32_t cellMargin_ = 8;
  uint32_t evenRowColour_ = 0xFFFFFFFFu;
  uint32_t selectedRowColour_ = 0xA0FFFFFFu;
  uint32_t defaultTextColour_ = 0xFF000000u;
  int32_t scrollY_ = 0;
  uint32_t imageShadow_ = 1;
  uint32_t textShadow_ = 1;
  int32_t shadowOpacity_ = 255;
  int32_t shadowOffset_[2] = {1, 1};
  uint32_t shadowColour_ = 0x80000000u;
  float shadowBlur_ = 1.5f;
  uint32_t selectOnClick_ = 1;
  uint32_t multipleSelection_ = 1;
  uint32_t hoverHighlight_ = 0;
  int32_t hoverRow_ = kNoHoverRow;
  uint32_t hoverColour_ = 0x83FFFFFFu;
  int32_t rowParamA_ = 0;
  int32_t rowParamB_ = 0;
  int32_t wheelStep_ = 4;
  uint32_t gridColour_ = 0x80808080u;
  uint32_t gridLines_ = 1;

 private:
  void Init();
  gCStatus NewRow(RowRecord** out);
  void EmptyCell(RowRecord* row, int32_t column);
  void RelinkColumns();
};
