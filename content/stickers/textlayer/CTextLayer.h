#pragma once
#include <cstdint>

#include "engine/layers/paint/CLayer.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/core/PointRect.h"
#include "framework/richtext/CRichText.h"
#include "framework/textwidgets/CRichTextWidget.h"

class CCanvas;
class CImage;
class IRichTextFontLookup;

// The style the text tool and a text layer exchange is the tool's own record.
using TextStyleRecord = TextToolStyle;

// A text brought in from another format: the document, where it stands and how it is turned,
// and the pixels that came with it (owned; the layer takes them over).
struct ImportedText {
  CRichText text;
  FPoint position;     // canvas pixels: the anchor point of the first line's baseline
  float rotation = 0;  // turns
  gCBaseObject* image = nullptr;
};

inline constexpr uint32_t kTextRtfTag = 0xFF003381;
inline constexpr uint32_t kTextLocationTag = 0xFF003382;
inline constexpr uint32_t kTextRotationTag = 0xFF003383;
inline constexpr uint32_t kTextPaddingTag = 0xFF003384;
// Records 1 and 2 of the journal form take this many bytes for any text shorter than it.
inline constexpr int64_t kTextJournalBlock = 10012;
inline constexpr uint32_t kTextFaceNotFoundValue = static_cast<uint32_t>(-2);
inline constexpr char16_t kTextFaceNotFound[] = u"Kolvane3: Font Not Found";

// A layer whose content is rich text in a turnable frame. The text stays editable in its own
// widget (never placed in a widget tree); its cells always hold the rendered text, so the
// compositor and every other user of cells treats it as paint. Main thread only.
class CTextLayer : public CLayer {
 public:
  class CTextLayerRichTextWidget : public CRichTextWidget {
   public:
    CTextLayerRichTextWidget();
    ~CTextLayerRichTextWidget() override;

    FPoint GetLocation() const { return location; }

    gCStatus OnHeartbeat() override;
    gCStatus OnLeftButtonDown(CWidget*& handledBy, IPoint point) override;
    CWidget* GetBackdrop() override { return nullptr; }
    void WindowToLocalRect(IRect& r) const override;
    void WindowToLocal(IPoint& p) const override;
    void LocalToWindowRect(IRect& r) const override;
    void LocalToWindow(IPoint& p) const override;
    void RootToLocalRect(IRect& r) const override;
    void RootToLocal(IPoint& p) const override;
    void LocalToRootRect(IRect& r) const override;
    void LocalToRoot(IPoint& p) const override;
    gCStatus DeleteSelection(uint32_t clearAllWhenEmpty, uint32_t redraw) override;
    gCStatus InsertText(const gCString* text, uint32_t redraw) override;
    gCStatus Paste() override;
    bool CanPaste() override;
    gCStatus InsertChar(char16_t ch) override;
    gCStatus DeleteChar(uint32_t backward) override;
    gCStatus HandleKey(int32_t key) override;
    // The caret blink; it refreshes the caret whatever `redraw` says, unless a key is busy.
    gCStatus ResetCaretBlink(uint32_t restart, uint32_t redraw) override;
    gCStatus SetCaretBlink(uint32_t on) { return ResetCaretBlink(on, 1); }
    // Every paragraph takes the alignment; the frame moves so that the point the text is
    // aligned to stays where it was.
    gCStatus SetAlignmentKeepingPlace(const uint32_t* alignment, uint32_t redraw);

    // The base widget's state the layer reads.
    bool SelectionEmpty() const { return !HasSelection(); }
    TextPosition Caret() const { return caret_; }
    TextPosition Anchor() const { return anchor_; }
    void SetCaretAndAnchor(TextPosition caret, TextPosition anchor) {
      caret_ = caret;
      anchor_ = anchor;
    }
    int32_t CaretLevel() const { return caretLevel_; }
    // The first paragraph's alignment.
    uint32_t FirstAlignment();
    // Whether the document holds no text.
    bool IsEmptyText() const;
    void SelectionRange(int32_t& first, int32_t& last) const { SelectionBounds(first, last); }
    // The pending style the next typed character takes, as the base keeps it.
    RichTextStyle& PendingStyle() { return characterState_; }
    RichTextParagraph& PendingParagraph() { return paragraphState_; }
    void MarkPending(bool character, bool paragraph) {
      if (character) characterPending_ = 1;
      if (paragraph) paragraphPending_ = 1;
    }

    CTextLayer* owner = nullptr;
    FPoint location;
    float rotation = 0.0f;
    uint32_t keyBusy = 0;
    uint32_t editing = 0;
    CRichText snapshot;
    // Set when an undo while editing exchanged the text with the snapshot, cleared when the
    // snapshot is taken again: Escape then keeps the text the undo put back.
    uint32_t swapped = 0;

   private:
    // 0xFF0010CF through the owner; its answer.
    gCStatus Refuse();
    // The edit guard of the table: locked content refuses, the snapshot is taken and the
    // imported image dropped as each edit asks.
    gCStatus BeforeEdit(bool refuse, bool snapshotWhenSelected, bool snapshotAlways);
  };

  CTextLayer();
  ~CTextLayer() override;

  CTextLayerRichTextWidget& Editor() { return editor; }
  const CTextLayerRichTextWidget& Editor() const { return editor; }

  // ---- Layer operations ----
  uint32_t GetRecordTag() const override { return kTextLayerRecordTag; }
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus Resize(const CellResizeRequest& request) override;
  gCStatus Rotate90(uint32_t clockwise) override;
  gCStatus Rotate180() override;
  gCStatus CopyFrom(CLayerBase* other) override;
  gCStatus Clear() override;
  gCStatus Transform(const CellTransform& transform, IPoint size, uint32_t whole) override;
  gCStatus ConvertInto(CLayer* target) override;
  gCStatus WriteExtraRecords(gCStream* stream, CImage16* mask) override;
  gCStatus Write(gCStream* stream) override;
  gCStatus ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                          const LayerReadScope& scope) override;
  gCStatus FinishReadRecords(const LayerReadContext* context) override;
  // The overlay's transform of the frame; a press must hit the frame to start one.
  gCStatus BeginTransformAt(FPoint point) override;
  gCStatus BeginTransform() override;
  static gCStatus TransformCallback(void* target, int32_t index, XFormParams* params,
                                    int32_t phase);

  // ---- Frame geometry (canvas pixels; view points through the canvas's conversions) ----
  FPoint LayerCentre() const;
  FPoint FrameCentre() const;
  FRect GetFrameBounds() const;
  FRect GetRectBounds(const IRect& local) const;
  // Text-local to canvas and back, with the integer halves of the frame.
  FPoint TextToCanvas(FPoint p) const;
  FPoint CanvasToText(FPoint c) const;
  void ViewToTextF(FPoint& p) const;
  void ViewToText(IPoint& p) const;
  void TextToViewF(FPoint& p) const;
  void TextToView(IPoint& p) const;
  bool HitTestFrame(IPoint view) const;
  // The frame's size in canvas pixels.
  IPoint FrameSize() const;
  // GetFrameBounds grown by 1 on every side, as callers take it before a change.
  FRect FrameArea() const;
  gCStatus Relayout(IPoint oldSize, FRect oldArea, uint32_t notify);

  // ---- Text operations ----
  gCStatus SetFromImport(ImportedText* text, const IRichTextFontLookup* fonts);
  // A played script's text: RTF bytes (font sizes times `fontScale`), the frame's place and
  // turn as recorded, then laid out and drawn. A parse or scaling failure changes nothing.
  gCStatus SetRtfText(const uint8_t* rtf, uint64_t size, float fontScale, FPoint location,
                      float rotation);
  gCStatus StartNewText(FPoint& canvasPoint);
  gCStatus RecordTextLayerCommand();
  gCStatus SetEditing(uint32_t on);
  gCStatus CopyText();
  gCStatus CutText();
  gCStatus PasteText();
  gCStatus SwapWithSnapshot();
  void NotifyTextStyle();
  void FillTextStyle(TextStyleRecord& record);
  void DropImportedImage();
  bool IsContentLocked() const { return PaintLockedOrAll(); }
  bool IsPositionLocked() const { return PositionLockedOrAll(); }
  gCStatus LockedNotice() { return RefuseLocked(); }
  // The key of message 0xFF0010DE; 2 when handled.
  int64_t HandleTextKey(uint32_t key);
  uint32_t HandleTextToolClick(CWidget* view, CWidget** capture, FPoint& viewPoint);

  // ---- Rendering ----
  gCStatus RenderIntoCells(IRect& rect, uint32_t invalidate, uint32_t notify);
  void DrawOnCanvas(CCanvas& canvas, const IRect& viewRect, CImage& viewImage);
  void InvalidateCanvasRect(IRect r, uint32_t updateNow);
  void InvalidateFrameArea(FRect area, uint32_t updateNow);
  void InvalidateEditedLines(uint32_t updateNow);
  void RefreshTextRects(const IRect& a, const IRect& b);
  // The text-local rectangle over the lines between caret and anchor (whole frame width).
  IRect EditedLinesRect();

  gCBaseObject* importedImage = nullptr;
  uint32_t importedAreaPending = 0;
  float lastBaseline = 0.0f;

 private:
  gCStatus ReadRtf(gCStream* stream, int64_t size, float loadScale);
  gCStatus WriteRtfBytes(gCMemFile& out);
  // The style messages 0xFF0010E0 to 0xFF0010E8.
  int64_t HandleStyleMessage(uint32_t id, uint64_t b, int32_t set);
  // Renders over the union of two frame areas (each already grown) and tells the canvas.
  gCStatus RenderAreas(FRect a, FRect b, uint32_t invalidate, uint32_t notify);
  void ScaleSizes(float factor);

  CTextLayerRichTextWidget editor;
};

// The canvas the text layers draw on (the engine's document canvas), or null.
CCanvas* TextLayerCanvas();

// R(theta) . v with theta = -2 pi turns: a vector of the text's frame turned onto the canvas.
FPoint TurnFrameVector(FPoint v, float turns);

// Rectangle helpers of the frame geometry.
FPoint FRectSize(const FRect& r);
// r grown by m.left, m.top, m.right and m.bottom on the four sides.
FRect FRectInflate(const FRect& r, const FRect& m);
FRect FRectUnion(const FRect& a, const FRect& b);
// Each edge rounded half away from zero.
IRect RoundFRect(const FRect& r);

// Four samples of the text (colour and extras words: top-left, top-right, bottom-left,
// bottom-right) blended into one cell with 8-bit fractions, as the cells of a text are made.
PaintCell BlendTextSamples(const uint32_t p[4], const uint32_t e[4], uint32_t fx, uint32_t fy);
