#pragma once
#include <cstdint>
#include <optional>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/fonts/CRichTextRenderer.h"
#include "framework/richtext/CRichText.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTimeTrack.h"

class CImage;
class CImage8;

inline constexpr WidgetTypeTag kRichTextWidgetTypeTag = WidgetTag("riwg");

// Where the caret or the anchor stands: characters from the start of a line, and the line.
struct TextPosition {
  int32_t column = 0;
  int32_t line = 0;
  bool operator==(const TextPosition&) const = default;
};

// One laid-out line and the images it was rendered into. The images belong to the widget.
struct RichTextLine {
  uint32_t height = 0;     // the first line carries the top margin, the last the bottom one
  uint32_t top = 0;        // content coordinates
  uint32_t firstChar = 0;  // index into the document's text
  uint32_t styleRun = 0;   // run in force at firstChar
  uint32_t paragraph = 0;  // paragraph record in force at firstChar
  CImage* textImage = nullptr;
  CImage* secondaryImage = nullptr;  // the runs' custom bytes under every glyph pixel
  CImage8* shadowMask = nullptr;     // blurred coverage, the text image's size
};

struct ShadowSettings {
  uint32_t on = 1;
  int32_t opacity = 225;
  int32_t offsetX = 1;
  int32_t offsetY = 1;
  uint32_t colour = 0xFF000000u;
  float blur = 3.0f;
  uint32_t dirty = 1;
};

// The notifications the widget sends to its notify target.
inline constexpr uint32_t kRichTextLaidOut = 0xF0100001u;
inline constexpr uint32_t kRichTextSelectionRestored = 0xF0100002u;
inline constexpr uint32_t kRichTextScrolled = 0xF0100003u;

// Styled text that the user edits: it keeps its own document, breaks it into lines, renders
// each line once into its own image and composes those images when drawn, with a caret, a
// selection, vertical scrolling and an optional soft shadow under the text. Layout starts one
// line above the earliest of caret and anchor, so an edit re-renders only what it can change.
// The text layer derives from it and wraps the editing operations, so every edit goes through
// a virtual operation here. Main thread only.
class CRichTextWidget : public CCoWidget {
 public:
  CRichTextWidget();
  ~CRichTextWidget() override;

  // ---- Widget overrides ----
  gCStatus ExecuteCommand(uint32_t command) override;
  gCStatus OnKeyDown(CWidget*& handledBy, uint32_t key) override;
  gCStatus OnHeartbeat() override;
  gCStatus OnLeftButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus OnMouseWheel(CWidget*& handledBy, IPoint wheel, IPoint point) override;
  uint32_t BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) override;
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  gCStatus PrepareImage() override;

  // ---- Caret blink ----
  virtual void SetCaretBlinkPeriod(float ms);
  virtual uint32_t GetCaretBlinkPeriod() const;
  virtual gCStatus ResetCaretBlink(uint32_t restart, uint32_t redraw);

  // ---- Selection ----
  virtual gCStatus SelectAll(uint32_t redraw);
  virtual gCStatus SetSelection(int32_t caretIndex, int32_t anchorIndex, uint32_t redraw);
  virtual gCStatus CollapseSelection(uint32_t redraw);
  virtual void ResetClickCount() { clickCount_ = 0; }

  // ---- Document and text ----
  virtual gCStatus SetDocument(const CRichText& source, uint32_t redraw);
  virtual gCStatus SetText(const gCString& text, uint32_t redraw);
  virtual const char16_t* GetTextBuffer() const { return document_.GetText(); }
  // Changes made through it are seen at the next layout.
  virtual CRichText& GetRichText() { return document_; }
  // From the lower to the higher of caret and anchor; without a selection empty, or the whole
  // text with `wholeWhenEmpty`.
  virtual void GetSelectedText(gCString& out, uint32_t wholeWhenEmpty);

  // ---- Styles: over the selection, or pending for the next typed character. Queries answer
  // 0 uniform, 2 mixed, 25 when the run found begins after the selection's start. ----
  virtual uint32_t GetBold() { return GetStyleFlag(1); }
  virtual gCStatus SetBold(uint32_t on, uint32_t redraw) { return SetStyleFlag(1, on, redraw); }
  virtual uint32_t GetItalic() { return GetStyleFlag(2); }
  virtual gCStatus SetItalic(uint32_t on, uint32_t redraw) { return SetStyleFlag(2, on, redraw); }
  virtual uint32_t GetUnderline() { return GetStyleFlag(3); }
  virtual gCStatus SetUnderline(uint32_t on, uint32_t redraw) {
    return SetStyleFlag(3, on, redraw);
  }
  // 1 set, 0 clear, 2 mixed; `which` 1 bold, 2 italic, 3 underline, 0 any of the three.
  virtual uint32_t GetStyleFlag(uint32_t which);
  virtual gCStatus SetStyleFlag(uint32_t which, uint32_t on, uint32_t redraw);
  // 0.0 when mixed or when no style applies.
  virtual float GetFontSize();
  virtual gCStatus SetFontSize(float size, uint32_t redraw);
  virtual gCStatus GetFontFace(gCString& out);
  virtual gCStatus SetFontFace(const gCString& face, uint32_t redraw);
  virtual gCStatus GetTextColour(uint32_t& out);
  virtual gCStatus SetTextColour(uint32_t colour, uint32_t redraw);
  // In: the byte's index (low two bits); out: its value.
  virtual gCStatus GetCustomByte(uint32_t& inOut);
  virtual gCStatus SetCustomByte(uint32_t index, uint8_t value, uint32_t redraw);
  virtual int32_t FindStyleRunAt(int32_t character, int32_t lineHint);
  virtual gCStatus ScaleFontSizes(float factor, uint32_t redraw);
  virtual gCStatus SetParagraphAlignment(uint32_t alignment, uint32_t redraw);
  virtual gCStatus GetParagraphAlignment(uint32_t& out);
  virtual gCStatus SetDocumentAlignment(uint32_t alignment, uint32_t redraw);
  virtual gCStatus GetDocumentAlignment(uint32_t& out);
  virtual int32_t FindParagraphAt(int32_t character, int32_t lineHint);
  virtual gCStatus SetSecondaryImages(uint32_t on, uint32_t redraw);
  virtual uint32_t GetSecondaryImages() const { return secondaryImages_; }

  // ---- Editing and the clipboard ----
  virtual gCStatus DeleteSelection(uint32_t clearAllWhenEmpty, uint32_t redraw);
  // A null text deletes the selection.
  virtual gCStatus InsertText(const gCString* text, uint32_t redraw);
  virtual gCStatus Cut();
  virtual gCStatus Copy();
  virtual gCStatus Paste();
  virtual bool CanPaste();

  // ---- Caret by index ----
  virtual gCStatus SetCaretIndex(int32_t index, uint32_t extend);
  virtual int32_t GetCaretIndex() { return PositionToIndex(caret_); }
  virtual void GetCaretPosition(TextPosition& out) const { out = caret_; }

  // ---- Scrolling ----
  virtual int32_t GetWheelStep() const { return wheelStep_; }
  virtual void SetWheelStep(int32_t step) { wheelStep_ = step; }
  virtual int32_t GetScrollY() const { return scrollY_; }
  virtual int32_t GetContentHeight() const;

  // ---- Shadow; setters mark the masks for rebuilding when the value changes ----
  virtual gCStatus SetShadowEnabled(uint32_t on, uint32_t redraw);
  virtual uint32_t GetShadowEnabled() const { return shadow_.on; }
  virtual gCStatus SetShadowOffset(IPoint offset, uint32_t redraw);
  virtual void GetShadowOffset(IPoint& out) const { out = {shadow_.offsetX, shadow_.offsetY}; }
  virtual gCStatus SetShadowColour(uint32_t colour, uint32_t redraw);
  virtual void GetShadowColour(uint32_t& out) const { out = shadow_.colour; }
  virtual gCStatus SetShadowOpacity(int32_t opacity, uint32_t redraw);
  virtual int32_t GetShadowOpacity() const { return shadow_.opacity; }
  // kStatusBadParameter for a radius that is negative or not a number; held to 0 .. 256.
  virtual gCStatus SetShadowBlur(float radius, uint32_t redraw);
  virtual float GetShadowBlur() const { return shadow_.blur; }

  virtual gCStatus ScrollToFraction(float fraction, uint32_t redraw);
  virtual gCStatus ScrollToRatio(int32_t a, int32_t b, const int32_t (&pair)[2], uint32_t redraw);
  virtual gCStatus ScrollTo(int32_t y, uint32_t redraw);
  virtual gCStatus ScrollUpOnePixel(uint32_t redraw) { return ScrollTo(scrollY_ - 1, redraw); }
  virtual gCStatus ScrollDownOnePixel(uint32_t redraw) { return ScrollTo(scrollY_ + 1, redraw); }
  virtual gCStatus ReservedHook1() { return 0; }
  virtual gCStatus ReservedHook2() { return 0; }
  virtual gCStatus ReservedHook3() { return 0; }
  virtual gCStatus ReservedHook4() { return 0; }
  virtual gCStatus ScrollToStart(uint32_t redraw);
  virtual gCStatus ScrollToStartAlt(uint32_t redraw);
  virtual float GetScrollFraction() const;
  // 1.0 without content.
  virtual float GetVisibleFraction() const;
  virtual gCStatus GetTextExtent(IPoint& out, int32_t widthLimit);

  // ---- Lines ----
  virtual bool IsLineVisible(int32_t line) const;
  // kStatusBadParameter for a line outside the table.
  virtual gCStatus ScrollToLine(int32_t line, uint32_t redraw);
  virtual int32_t GetLineTop(int32_t line) const;
  virtual int32_t GetLineBottom(int32_t line) const;
  // -1 above the content, the last line below it.
  virtual int32_t LineAtY(int32_t y) const;
  virtual int32_t ColumnAtX(int32_t x) const;
  virtual const RichTextLine& GetLine(int32_t line) const;
  virtual gCStatus RelayoutKeepSelection();
  virtual uint32_t GetLineCount() const { return static_cast<uint32_t>(lines_.Count()); }
  virtual const char16_t* GetLineText(int32_t line) const;
  virtual int32_t GetLineLength(int32_t line) const;

  virtual uint32_t Notify(uint32_t message, uint64_t value);
  virtual gCStatus DrawBackground(const IRect& rect, CImage* target, uint32_t opacity,
                                  BlendContext& blend);
  virtual gCStatus FitToText();
  virtual int32_t MeasureEmptyLine(uint32_t withMargins);
  virtual gCStatus RebuildShadowsIfDirty();
  virtual gCStatus RebuildLineShadow(int32_t line);
  virtual gCStatus InsertChar(char16_t ch);
  virtual gCStatus DeleteChar(uint32_t backward);
  virtual gCStatus HandleKey(int32_t key);
  virtual gCStatus UpdateCaretGeometry();
  virtual int32_t PositionToIndex(const TextPosition& position) const;
  virtual void IndexToPosition(TextPosition& out, int32_t index) const;
  virtual gCStatus Relayout();
  virtual void SetCaretColumnFromX(int32_t x);
  virtual void SetAnchorColumnFromX(int32_t x);

  // ---- Not virtual ----
  gCStatus SetMargins(float left, float top, float right, float bottom, uint32_t redraw);
  // Widget coordinates; empty without lines.
  void GetCaretRect(IRect& out) const;

  // ---- Settings of the class ----
  void SetNotifyTarget(gCCmdTarget* target) { notifyTarget_ = target; }
  void SetAutoSize(uint32_t on) { autoSize_ = on; }
  uint32_t GetAutoSize() const { return autoSize_; }
  void SetInputScopeOnFocus(uint32_t on) { inputScopeOnFocus_ = on; }
  void SetCollapseOnFocusLoss(uint32_t on) { collapseOnFocusLoss_ = on; }
  void SetMaxCharacters(int64_t count) { maxCharacters_ = count; }
  void SetCaretEnabled(uint32_t on) { caretEnabled_ = on; }
  void SetSelectionColour(uint32_t colour) { selectionColour_ = colour; }
  // Takes the mask over; null removes it.
  void SetBackgroundMask(CImage8* mask);
  TextPosition GetAnchorPosition() const { return anchor_; }
  int32_t GetCaretLevel() const { return caretLevel_; }
  float GetFirstBaseline() const { return firstBaseline_; }
  const gCArray<int32_t>& CaretBoundaries() const { return caretX_; }
  const gCArray<int32_t>& AnchorBoundaries() const { return anchorX_; }

 protected:
  // Lays out from the first line (the caret put on line 0 for the length of Relayout, as
  // operations that change every line must), then the caret geometry and scrolling.
  gCStatus RelayoutFromTop();
  bool HasSelection() const { return !(caret_ == anchor_); }
  // Index order of caret and anchor.
  void SelectionBounds(int32_t& first, int32_t& last) const;
  // The pending character style from the run in force at a character (the default run before
  // the first); the pending face is emptied unless `keepFace`.
  void LoadCharacterState(int32_t at, bool keepFace);

  TextPosition caret_;
  TextPosition anchor_;
  RichTextStyle characterState_;
  RichTextParagraph paragraphState_;
  gCString pendingFace_;
  uint32_t characterPending_ = 0;
  uint32_t paragraphPending_ = 0;
  int32_t caretLevel_ = 50;

 private:
  // Sizes an array of boundaries; kStatusNoMemory when it cannot grow.
  static gCStatus SizeBoundaries(gCArray<int32_t>& array, int32_t count);
  int32_t LineLengthForCaret(int32_t line) const;
  gCStatus FillBoundaries(gCArray<int32_t>& array, int32_t line, int32_t length, float avail);
  void SetEmptyLineBoundary(int32_t& value, float avail) const;
  void ChooseColumnFromX(TextPosition& position, const gCArray<int32_t>& boundaries, int32_t x);
  void FreeLineImages(RichTextLine& line);
  gCStatus LayOutLines(int32_t startLine, int32_t width);
  void InvalidateCaret(uint32_t redraw);
  // Stores a changed shadow setting and marks the masks for rebuilding.
  template <typename T>
  gCStatus StoreShadowSetting(T& field, T value, uint32_t redraw);
  void InvalidateLineBand(int32_t fromLine, int32_t toLine);
  // The focus question of the key and blink handlers: false when a backdrop focuses another.
  bool FocusedOrFree();
  // Follows the pointer while the button is held; false when a tick destroyed the widget.
  bool DragSelect();
  void SelectWordAtCaret();
  // The steps the style queries share: the run that answers and, over a selection, whether
  // every run in it agrees (kStatusHandled when not, kStatusDamaged when the run found begins
  // after the selection's start). `found` is false when no run answers.
  template <typename Read, typename Value>
  gCStatus QueryRuns(const Read& read, Value& out, bool& found);
  // The steps the style setters share: the pending style without a selection, the range
  // operation over it (line breaks right after it included) and the layout after it.
  template <typename Pending, typename Range>
  gCStatus ChangeStyle(const Pending& pending, const Range& range, bool faceSetter,
                       uint32_t redraw);
  // Lays out, then puts caret and anchor at the index, as every edit ends.
  gCStatus AfterEdit(int32_t caretIndex, uint32_t redraw);
  // Deletes the selection for what is typed or pasted over it; `index` gets its lower end.
  gCStatus ReplaceSelection(int32_t& index);
  // The first run, its face and the first paragraph, for the text typed after a deletion that
  // empties the document.
  void RememberStartStyles();
  // Gives the pending character and paragraph style to `count` characters inserted at the
  // index, the old style resuming after them.
  gCStatus ApplyPendingStyles(int32_t index, int32_t count);

  CRichText document_;
  CRichTextRenderer renderer_;
  gCArray<RichTextLine> lines_;
  uint32_t inputScopeOnFocus_ = 0;
  uint32_t autoSize_ = 0;
  uint32_t secondaryImages_ = 0;
  CImage8* backgroundMask_ = nullptr;
  int32_t scrollY_ = 0;
  int32_t wheelStep_ = 4;
  gCCmdTarget* notifyTarget_ = nullptr;
  ShadowSettings shadow_;
  float marginLeft_ = 4.0f;
  float marginTop_ = 4.0f;
  float marginRight_ = 4.0f;
  float marginBottom_ = 4.0f;
  uint32_t selectionColour_ = 0xFF202050u;
  uint32_t heartbeatCount_ = 0;
  // Restarting the track means making it afresh; the period lives here between restarts.
  std::optional<CTimeTrack> blinkTrack_;
  float blinkPeriod_ = 500.0f;
  gCArray<int32_t> caretX_;
  gCArray<int32_t> anchorX_;
  uint32_t caretEnabled_ = 1;
  uint32_t multiClickInterval_ = 250;
  CTimer clickTimer_;
  int32_t clickCount_ = 0;
  int32_t lastClickColumn_ = -999;
  int32_t lastClickLine_ = -999;
  uint32_t collapseOnFocusLoss_ = 0;
  int64_t maxCharacters_ = -1;
  float firstBaseline_ = 0.0f;
};
