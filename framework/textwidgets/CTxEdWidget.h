#pragma once
#include <cstdint>
#include <optional>

#include "framework/core/gCArray.h"
#include "framework/shell/CTimer.h"
#include "framework/textwidgets/CTxImWidget.h"
#include "framework/textwidgets/EditKeys.h"
#include "framework/widgets/classes/CTimeTrack.h"

inline constexpr WidgetTypeTag kTxEdWidgetTypeTag = WidgetTag("tewg");

// The chunks a single-line edit reads besides those of the text-and-image widget.
extern const WidgetChunkTable kTxEdWidgetChunkTable;

// The single-line text entry: the text-and-image widget whose label shows the text being
// edited over the field's picture. It keeps a caret and a selection over the label's
// character edges, blinks the caret, takes keys and clicks while it holds the focus, scrolls
// the label sideways to keep the caret in view, and can hold numbers only or a bounded count
// of characters. Enter and Escape go to the notify target, or out as broadcasts.
class CTxEdWidget : public CTxImWidget {
 public:
  CTxEdWidget();
  ~CTxEdWidget() override;

  // An edit loaded from the named record; null (nothing left behind) when it cannot be.
  static CTxEdWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);

  class CTxEdWidgetDataHolder : public CTxImWidgetDataHolder {
   public:
    uint32_t textColour = 0xFF000000u;
  };
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  gCStatus ExecuteCommand(uint32_t command) override;
  gCStatus OnKeyDown(CWidget*& handledBy, uint32_t key) override;
  uint32_t TakesTyping() override { return 1; }
  gCStatus OnHeartbeat() override;
  gCStatus OnLeftButtonDown(CWidget*& handledBy, IPoint point) override;
  uint32_t BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) override;
  // The widget focus, then the whole text selected.
  void SetFocus(uint32_t notify) override;
  gCStatus DrawToImage(const IRect& clip, CImage* image, uint32_t opacity, IRect& out,
                       BlendContext& blend) override;
  gCStatus RenderFull(const IRect& clip, CImage* image, uint32_t parentOpacity,
                      BlendContext& blend) override;

  // Validated replacement of the whole text, which is then wholly selected and shown from its
  // start. kStatusHandled when the numeric rule or the maximum length refuses it.
  gCStatus SetText(const gCString& text, uint32_t relayout, uint32_t redraw) override;
  // An edit takes no text lists.
  gCStatus SetTextList(CTextList*) override { return kStatusOk; }
  // Where a text shorter than the field sits: 0 left, 1 right, other values centre.
  int32_t GetJustification() const override { return justification_; }
  gCStatus SetJustification(int32_t mode, uint32_t relayout, uint32_t redraw) override;

  void SetBlinkDuration(uint32_t ms);
  uint32_t GetBlinkDuration() const;
  gCStatus SelectAll(uint32_t redraw);
  gCStatus Deselect(uint32_t redraw);
  gCStatus Cut();
  gCStatus Copy();
  gCStatus Paste();
  // kStatusHandled for a position outside 0 .. length (with a text).
  gCStatus SetCaret(int32_t position, uint32_t extend, uint32_t redraw);
  void SetNumeric(uint32_t numeric, uint32_t realNumbers);
  uint32_t GetNumeric() const { return numeric_; }
  // `out` is the text with the selection replaced by the character at the caret; with apply
  // the caret goes past the character and nothing is selected.
  gCStatus BuildTextWithChar(char16_t c, gCString& out, uint32_t apply);
  gCStatus TypeChar(char16_t c);
  gCStatus DeleteChar(uint32_t backspace);
  // The caret keys (Left -256 .. Page Down -249), with Shift extending and Control by words.
  gCStatus MoveCaretByKey(int32_t key);
  // The label's character edges again; kStatusNoMemory keeps the old ones.
  gCStatus UpdateCharPositions();
  gCStatus InvalidateCaret(uint32_t restart);
  void ScrollToCaret(int32_t position);
  gCStatus InsertText(const gCString* text, uint32_t redraw);
  gCStatus DeleteSelection(uint32_t clearWhenNone, uint32_t redraw);
  gCString GetSelectedText() const;
  // Caret and selection inverted over the image, in the edit's parent frame.
  gCStatus DrawCaretAndSelection(const IRect& clip, CImage* image);

  int32_t GetCaret() const { return caret_; }
  int32_t GetAnchor() const { return anchor_; }
  const gCArray<int32_t>& GetEdges() const { return edges_; }
  int32_t GetBlinkPhase() const { return blinkPhase_; }
  int32_t GetClickCount() const { return clickCount_; }
  // In the edit's frame.
  IRect CaretRect();
  // Empty without a selection.
  IRect SelectionRect();

  // Owners set these directly. A negative maximum length sets no bound; a null notify target
  // sends Enter and Escape out as application broadcasts.
  int32_t maxLength = -1;
  gCCmdTarget* notifyTarget = nullptr;
  uint32_t focusOnly = 1;
  uint32_t doubleClickInterval = 200;

 protected:
  gCStatus ReadChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) override {
    return ReadDataChunk(tag, block, holder);
  }
  gCStatus ApplyHolder(CTxImWidgetDataHolder& holder, gCStream* stream) override;

 private:
  int32_t Length() const;
  bool HasSelection() const { return caret_ != anchor_; }
  // The selected characters, held inside the text.
  struct Span {
    int32_t start;
    int32_t end;
  };
  Span Selection() const;
  // The backdrop's focused widget is this edit.
  bool IsBackdropFocus();
  void ApplyJustification(int32_t mode);
  // The blink phase from the track; a change shows or hides the caret.
  void BlinkStep();
  void RestartBlink();
  // The caret index for an x in the label's frame.
  int32_t IndexAtLabelX(int32_t x) const;
  // Sends Enter or Escape; false when the edit did not survive it.
  bool Notify(uint32_t message);
  // The typing rules: numbers only, maximum length.
  bool AcceptsChar(char16_t c);
  gCStatus HandleKey(int32_t key, bool control, bool& handled);
  // Follows the pointer while the button is down; false when the edit did not survive it.
  bool DragCaret();
  gCStatus SetLabelText(const gCString& text, uint32_t redraw);
  bool PassesNumberRule(const gCString& text) const;

  int32_t caret_ = 0;
  int32_t anchor_ = 0;
  gCArray<int32_t> edges_;
  std::optional<CTimeTrack> blink_;
  float blinkDuration_ = 500.0f;
  CTimer clickTimer_;
  bool clicked_ = false;
  int32_t blinkPhase_ = 0;
  int32_t justification_ = 0;
  uint32_t numeric_ = 0;
  uint32_t realNumbers_ = 0;
  int32_t clickCount_ = 0;
};

// The edit kind in the widget factory, for the program's start-up and the resource packer.
gCStatus RegisterTxEdWidgetKind();
