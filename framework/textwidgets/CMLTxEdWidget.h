#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "framework/shell/CTimer.h"
#include "framework/textwidgets/CTableWidget.h"
#include "framework/textwidgets/CTxEdWidget.h"

class CTimeTrack;

inline constexpr WidgetTypeTag kMLTxEdWidgetTypeTag = WidgetTag("mxwg");

// An editable, word-wrapped plain-text box built on the table: the text is one string and
// every displayed line is a row of the single column whose id is the index of the line's first
// character. Lines are rendered through the table's cell machinery; the edit paints the line
// backgrounds, the selection and the blinking caret itself. Line breaks are CR; an LF also
// breaks a line. Every line but the last ends with one break character that belongs to it (a
// hard break, or the space or punctuation a wrapped line was broken after). Main thread only.
class CMLTxEdWidget : public CTableWidget {
 public:
  // A caret or anchor: the column within a line and the line (a row of the table).
  struct TextPosition {
    uint32_t column = 0;
    uint32_t line = 0;
    bool operator==(const TextPosition&) const = default;
  };
  // Reading order: by line, then by column.
  static bool IsBefore(const TextPosition& a, const TextPosition& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  }

  CMLTxEdWidget();
  ~CMLTxEdWidget() override;

  // Written directly by the edit's users.
  uint32_t caretEnabled = 1;
  uint32_t collapseOnFocusLoss = 1;
  int64_t maxLength = -1;  // -1: no limit

  // ---- Widget overrides ----
  gCStatus ExecuteCommand(uint32_t command) override;
  gCStatus OnKeyDown(CWidget*& handledBy, uint32_t key) override;
  uint32_t TakesTyping() override { return 1; }
  gCStatus OnHeartbeat() override;
  gCStatus OnLeftButtonDown(CWidget*& handledBy, IPoint point) override;
  uint32_t BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) override;
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  gCStatus PrepareImage() override;
  gCStatus HandleNavigationKey(int32_t key) override;
  gCStatus DrawCell(int32_t row, int32_t column, const IRect* clip) override;

  // ---- Caret blink and clicks ----
  virtual void SetCaretBlinkPeriod(uint32_t milliseconds);
  virtual uint32_t GetCaretBlinkPeriod() const;
  virtual void ResetClickCount() { clickCount_ = 0; }

  // ---- Text and selection ----
  virtual void SelectAll(uint32_t update);
  virtual void CollapseSelection(uint32_t update);
  virtual gCStatus SetText(const char16_t* text, uint32_t update);
  // Null until the text has held characters.
  virtual const char16_t* GetTextBuffer() const;
  virtual const gCString& GetTextString() const { return text_; }
  virtual void GetSelectedText(gCString& out, uint32_t wholeWhenNone) const;
  virtual gCStatus DeleteSelection(uint32_t all, uint32_t update);
  virtual gCStatus InsertText(const char16_t* text, uint32_t update);
  virtual gCStatus Cut();
  virtual gCStatus Copy();
  virtual gCStatus Paste();
  virtual void SetCaretIndex(int32_t index, uint32_t extend);
  virtual int32_t GetCaretIndex() const { return PositionToIndex(caret_); }
  virtual void GetCaretPosition(TextPosition& out) const { out = caret_; }
  virtual void GetAnchorPosition(TextPosition& out) const { out = anchor_; }
  virtual void HideCaret(uint32_t update);
  virtual void ShowCaret();
  virtual uint32_t IsCaretShown() const { return caretPhase_ == 0 ? 1u : 0u; }

  // ---- Editing ----
  virtual gCStatus InsertChar(char16_t character);
  virtual gCStatus DeleteChar(uint32_t backwards);

  // ---- Layout and caret ----
  virtual gCStatus UpdateCaretGeometry();
  virtual int32_t PositionToIndex(const TextPosition& position) const;
  virtual void IndexToPosition(TextPosition& out, int32_t index) const;
  virtual gCStatus Relayout();
  virtual gCStatus RelayoutKeepSelection();
  virtual void ResetCaretBlink(uint32_t restart, uint32_t update);
  virtual gCStatus SetCaretColumnFromX(int32_t x);
  virtual gCStatus SetAnchorColumnFromX(int32_t x);

  // The caret's rectangle in widget coordinates.
  IRect CaretRect() const;
  // Where a line's text starts for the column's alignment.
  int32_t LineOffset(int32_t line) const;
  // The characters of a line, without its break character.
  int32_t LineLength(int32_t line) const;
  int32_t LineStart(int32_t line) const;
  const gCArray<int32_t>& CaretPositions() const { return caretPositions_; }

 private:
  bool HasLines() const { return rows_.Count() > 0; }
  bool HasSelection() const { return !(caret_ == anchor_); }
  int32_t LastLine() const { return rows_.Count() - 1; }
  // The end of the line where the next line starts (the text's end for the last line).
  int32_t LineEnd(int32_t line) const;
  // The x before every column of a line, its break character's own end dropped.
  gCStatus MeasureLine(int32_t line, gCArray<int32_t>& positions);
  // The justification a line is measured and drawn with: full falls back to left on the last
  // line and on lines a CR ends.
  uint32_t LineJustification(int32_t line) const;
  gCStatus ChooseColumn(int32_t x, TextPosition& position, gCArray<int32_t>& positions, bool caret);
  // The tail of every edit: lay out, put caret and anchor at the index, show it.
  gCStatus FinishEdit(int32_t index, uint32_t update);
  // Deletes the selection, leaving the caret at its start; kStatusOk without one.
  gCStatus RemoveSelection();
  // Invalidates whole lines first .. last (in either order), clipped to the widget.
  void InvalidateLines(int32_t first, int32_t last, uint32_t update);
  void RestartBlink();
  gCStatus ClipboardFailure(gCStatus status, const char16_t* text);
  // The selection onto the clipboard; `copied` says whether there was one to put there.
  gCStatus CopySelection(const char16_t* failText, bool* copied);

  gCString text_;
  TextPosition caret_;
  TextPosition anchor_;
  uint32_t caretPhase_ = 1;
  uint32_t heartbeatCount_ = 0;
  CTimeTrack* blinkTrack_ = nullptr;
  float blinkPeriod_ = 500.0f;
  uint32_t doubleClickTime_ = 250;
  CTimer clickTimer_;
  uint32_t clickCount_ = 0;
  int32_t lastClickLine_ = -999;
  gCArray<int32_t> caretPositions_;
  gCArray<int32_t> anchorPositions_;
};
