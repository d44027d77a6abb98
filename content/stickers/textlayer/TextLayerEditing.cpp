// Editing a text layer's text in place: the start and end of editing, the keys, the clipboard,
// the snapshot that Escape and Ctrl+Z go back to, and the edit guards of the widget (a locked
// layer refuses, a replaced selection refreshes the snapshot first).
#include <algorithm>
#include <cmath>

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/shell/CAppBase.h"

namespace {

// Runs the editing session of a text layer: SetEditing opens it with a snapshot and closes it by
// recording the command, while messages bring in keys, cursor queries and tool changes. Keys and
// clipboard operations go to the editor widget, whose overrides test the content lock, refresh the
// snapshot and drop the imported image before the base class edits. The layer takes the frame's
// size and area before such an edit and hands them to Relayout afterwards. While keyBusy is set,
// ResetCaretBlink leaves the caret undrawn, because that layout follows.
constexpr uint32_t kMsgTextKey = 0xFF0010DE;
constexpr uint32_t kMsgTextCursor = 0xFF0010DF;
constexpr uint32_t kIBeamCursor = 5;

// DrawOnCanvas includes the caret's right column, so the area to refresh must reach one pixel
// further.
IRect GrowRightBottom(IRect r) { return {r.left, r.top, r.right + 1, r.bottom + 1}; }

// The rectangle forms convert the top-left and the bottom-right corners on their own.
template <typename Convert>
void ByCorners(IRect& r, Convert convert) {
  IPoint a{r.left, r.top}, b{r.right, r.bottom};
  convert(a);
  convert(b);
  r = {a.x, a.y, b.x, b.y};
}

}  // namespace

// ---- Widget edit guards ----

gCStatus CTextLayer::CTextLayerRichTextWidget::Refuse() {
  return owner ? owner->LockedNotice() : gCStatus(kStatusOk);
}

// The order matters: a refusal comes first and leaves snapshot and imported image as they were,
// and the snapshot is taken while the text is still unedited.
gCStatus CTextLayer::CTextLayerRichTextWidget::BeforeEdit(bool refuse, bool snapshotWhenSelected,
                                                          bool snapshotAlways) {
  if (!owner) return kStatusOk;
  if (refuse && owner->IsContentLocked()) return Refuse();
  if (snapshotAlways || (snapshotWhenSelected && HasSelection())) {
    (void)snapshot.Assign(GetRichText());
    // The snapshot again holds the text from before an edit, so Escape may go back to it.
    swapped = 0;
  }
  owner->DropImportedImage();
  return kStatusOk;
}

// A macro, because a refusal has to return from the override itself. The lock is tested here, so
// BeforeEdit is called with its own refusal off.
#define KV_TEXT_GUARD(refuse, selected, always)                         \
  do {                                                                  \
    if (owner && (refuse) && owner->IsContentLocked()) return Refuse(); \
    (void)BeforeEdit(false, selected, always);                          \
  } while (0)

// Typing over a selection renews the snapshot, so Ctrl+Z brings back the replaced text; plain
// typing keeps the older one.
gCStatus CTextLayer::CTextLayerRichTextWidget::InsertChar(char16_t ch) {
  KV_TEXT_GUARD(true, true, false);
  return CRichTextWidget::InsertChar(ch);
}

gCStatus CTextLayer::CTextLayerRichTextWidget::DeleteChar(uint32_t backward) {
  KV_TEXT_GUARD(true, true, false);
  return CRichTextWidget::DeleteChar(backward);
}

gCStatus CTextLayer::CTextLayerRichTextWidget::DeleteSelection(uint32_t clearAllWhenEmpty,
                                                               uint32_t redraw) {
  KV_TEXT_GUARD(true, true, false);
  return CRichTextWidget::DeleteSelection(clearAllWhenEmpty, redraw);
}

// Takes no snapshot of its own, so an undo goes back to whatever the last one held.
gCStatus CTextLayer::CTextLayerRichTextWidget::InsertText(const gCString* text, uint32_t redraw) {
  KV_TEXT_GUARD(true, false, false);
  return CRichTextWidget::InsertText(text, redraw);
}

// Takes a snapshot even without a selection, so one undo removes the pasted text.
gCStatus CTextLayer::CTextLayerRichTextWidget::Paste() {
  KV_TEXT_GUARD(true, false, true);
  return CRichTextWidget::Paste();
}

// Keys are not refused on locked content, so the caret can still move; the lock is tested in the
// edit overrides such as InsertChar and DeleteChar.
gCStatus CTextLayer::CTextLayerRichTextWidget::HandleKey(int32_t key) {
  KV_TEXT_GUARD(false, false, false);
  return CRichTextWidget::HandleKey(key);
}

#undef KV_TEXT_GUARD

bool CTextLayer::CTextLayerRichTextWidget::CanPaste() {
  return owner && editing && CRichText::CanPaste();
}

// ---- Caret blink ----

gCStatus CTextLayer::CTextLayerRichTextWidget::OnHeartbeat() {
  if (!editing) return kStatusOk;
  const int32_t before = caretLevel_;
  const gCStatus status = CRichTextWidget::OnHeartbeat();
  // The base class advances the blink; the view is refreshed only when the level has really
  // changed.
  if (caretLevel_ != before && owner) {
    IRect caret;
    GetCaretRect(caret);
    owner->RefreshTextRects(GrowRightBottom(caret), GrowRightBottom(caret));
  }
  return status;
}

gCStatus CTextLayer::CTextLayerRichTextWidget::ResetCaretBlink(uint32_t restart, uint32_t) {
  // The base is told not to redraw, since this widget sits in no widget tree; the owner refreshes
  // the canvas instead.
  const gCStatus status = CRichTextWidget::ResetCaretBlink(restart, 0);
  if (restart) caretLevel_ = 0;
  if (!keyBusy && owner) {
    IRect caret;
    GetCaretRect(caret);
    owner->RefreshTextRects(GrowRightBottom(caret), GrowRightBottom(caret));
  }
  return status;
}

gCStatus CTextLayer::CTextLayerRichTextWidget::SetAlignmentKeepingPlace(const uint32_t* alignment,
                                                                        uint32_t redraw) {
  if (!alignment) return kStatusBadParameter;
  if (owner && owner->IsContentLocked()) return Refuse();
  const uint32_t o = FirstAlignment(), n = *alignment;
  if (n == o) return kStatusOk;
  // Distance of the aligned point from the left edge, in half widths: 0 is the left edge, 1 the
  // middle, 2 the right edge.
  auto side = [](uint32_t a) { return a == 1 ? 1 : (a == 2 || a == 4) ? 2 : 0; };
  const float w = float(GetWidth());
  // Going from left to centred at width 200 gives (0 - 1) * 200 * 0.5 = -100: the frame moves left
  // by half its width, and its middle lands where its left edge was.
  const float s = float(side(o) - side(n)) * w * 0.5f;
  gCStatus status = SetDocumentAlignment(n, 0);
  if (status != kStatusOk) return status;
  // The shift runs along the text's own baseline, so it is turned before it is added to the canvas
  // location. A failed alignment has returned by now and leaves the place alone.
  location = FPointAdd(location, TurnFrameVector({s, 0.0f}, rotation));
  if (redraw) Update();
  return kStatusOk;
}

// ---- Coordinates: the widget's local space is the frame's text-local space ----

void CTextLayer::CTextLayerRichTextWidget::RootToLocal(IPoint& p) const {
  if (owner) owner->ViewToText(p);
}
void CTextLayer::CTextLayerRichTextWidget::LocalToRoot(IPoint& p) const {
  if (owner) owner->TextToView(p);
}
void CTextLayer::CTextLayerRichTextWidget::RootToLocalRect(IRect& r) const {
  ByCorners(r, [this](IPoint& p) { RootToLocal(p); });
}
void CTextLayer::CTextLayerRichTextWidget::LocalToRootRect(IRect& r) const {
  ByCorners(r, [this](IPoint& p) { LocalToRoot(p); });
}
void CTextLayer::CTextLayerRichTextWidget::WindowToLocal(IPoint& p) const {
  CCanvas* canvas = TextLayerCanvas();
  CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
  // Without an owner or a view the point stays unconverted.
  if (!owner || !view) return;
  // Window to view first, then view to text; LocalToWindow takes the same steps in reverse.
  view->WindowToLocal(p);
  RootToLocal(p);
}
void CTextLayer::CTextLayerRichTextWidget::LocalToWindow(IPoint& p) const {
  CCanvas* canvas = TextLayerCanvas();
  CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
  if (!owner || !view) return;
  LocalToRoot(p);
  view->LocalToWindow(p);
}
void CTextLayer::CTextLayerRichTextWidget::WindowToLocalRect(IRect& r) const {
  ByCorners(r, [this](IPoint& p) { WindowToLocal(p); });
}
void CTextLayer::CTextLayerRichTextWidget::LocalToWindowRect(IRect& r) const {
  ByCorners(r, [this](IPoint& p) { LocalToWindow(p); });
}

// ---- A press inside the text ----

gCStatus CTextLayer::CTextLayerRichTextWidget::OnLeftButtonDown(CWidget*& handledBy, IPoint p) {
  if (!owner) return kStatusOk;
  // Set before the line count is tested, so a press on a text without lines still counts as
  // handled.
  handledBy = this;
  if (GetLineCount() == 0) return kStatusOk;
  owner->DropImportedImage();
  // The old caret or selection must be measured before the base class moves it, or its highlight
  // would stay on the view.
  IRect old;
  if (HasSelection()) {
    old = owner->EditedLinesRect();
  } else {
    GetCaretRect(old);
    old = GrowRightBottom(old);
  }
  const gCStatus status = CRichTextWidget::OnLeftButtonDown(handledBy, p);
  // Set again, so the answer does not depend on what the base class wrote.
  handledBy = this;
  IRect now;
  if (HasSelection()) {
    now = owner->EditedLinesRect();
  } else {
    GetCaretRect(now);
    now = GrowRightBottom(now);
  }
  owner->RefreshTextRects(old, now);
  (void)SetCaretBlink(1);
  return status;
}

// ---- The layer's side ----

void CTextLayer::DropImportedImage() {
  if (!importedImage) return;
  // The layer owns the image. Clearing the pointer lets each edit call this freely, and the
  // pending flag is raised only when an image was really dropped.
  delete importedImage;
  importedImage = nullptr;
  importedAreaPending = 1;
}

gCStatus CTextLayer::SetEditing(uint32_t on) {
  const uint32_t want = on ? 1 : 0;
  // Repeated calls stop here, so the snapshot from the start of editing is not overwritten and no
  // second command is recorded.
  if (editor.editing == want) return kStatusOk;
  if (want) {
    editor.editing = 1;
    (void)editor.snapshot.Assign(editor.GetRichText());
    editor.swapped = 0;
    (void)ForwardToEngine(kMsgTextEditingBegan, reinterpret_cast<uint64_t>(this),
                          reinterpret_cast<uint64_t>(this));
    return editor.SetCaretBlink(1);
  }
  // Cleared before the redraw, because DrawOnCanvas then leaves out highlight and caret.
  editor.editing = 0;
  gCStatus status = kStatusOk;
  if (!editor.SelectionEmpty()) {
    (void)editor.CollapseSelection(1);
    const FRect area = FrameArea();
    InvalidateFrameArea(area, 0);
    IRect r = RoundFRect(area);
    status = RenderIntoCells(r, 1, 1);
  }
  (void)editor.SetCaretBlink(0);
  // Recorded even when the rendering failed; the earlier failure is the one returned.
  const gCStatus recorded = RecordTextLayerCommand();
  return status != kStatusOk ? status : recorded;
}

gCStatus CTextLayer::SwapWithSnapshot() {
  if (!editor.editing) return kStatusOk;
  const FRect area = FrameArea();
  const IPoint size = FrameSize();
  CRichText copy;
  // SetDocument overwrites the current text, so it is set aside first. As the two texts change
  // places, a second undo brings the first one back.
  gCStatus status = copy.Assign(editor.GetRichText());
  if (status != kStatusOk) return status;
  if ((status = editor.SetDocument(editor.snapshot, 0)) != kStatusOk) return status;
  if ((status = editor.snapshot.Assign(copy)) != kStatusOk) return status;
  editor.swapped = 1;
  return Relayout(size, area, 1);
}

void CTextLayer::FillTextStyle(TextStyleRecord& record) {
  // Only the answer 1 counts as set; any other answer from the widget is recorded as off.
  record.bold = editor.GetStyleFlag(1) == 1 ? 1 : 0;
  record.italic = editor.GetStyleFlag(2) == 1 ? 1 : 0;
  record.underline = editor.GetStyleFlag(3) == 1 ? 1 : 0;
  record.size = editor.GetFontSize();
  uint32_t colour = 0;
  (void)editor.GetTextColour(colour);
  record.colour = colour;
  gCString face;
  (void)editor.GetFontFace(face);
  record.fontName = face;
  record.fontStyle = -1;
  uint32_t metallic = 0;
  (void)editor.GetCustomByte(metallic);
  record.metallic = uint8_t(metallic);
  record.alignment = editor.FirstAlignment();
}

void CTextLayer::NotifyTextStyle() {
  // The record lives on the stack, so its address is valid only during the call.
  TextStyleRecord record;
  FillTextStyle(record);
  (void)ForwardToEngine(CTextTool::kMsgStyleAtCaret, reinterpret_cast<uint64_t>(this),
                        reinterpret_cast<uint64_t>(&record));
}

int64_t CTextLayer::HandleTextKey(uint32_t key) {
  // Outside editing the key is left to others.
  if (!editor.editing) return 0;
  const FRect area = FrameArea();
  const IPoint size = FrameSize();
  CAppBase* app = GetApp();
  // Ctrl as held with the key, not as pressed or let go since.
  const bool control = app && app->IsControlDownAtMessage() != 0;
  const bool extended = app && app->GetLastCharExtended() != 0;
  // Enter ends editing only with Ctrl or as an extended key, which on Windows is the one on the
  // keypad; a plain Enter goes on to the widget.
  if ((key == 13 || key == 10) && (control || extended)) {
    (void)SetEditing(0);
    return 2;
  }
  // With Ctrl, 3 is the character of Ctrl+C, which must not end editing.
  if (key == 3 && !control && extended) {
    (void)SetEditing(0);
    return 2;
  }
  if (key == 27) {
    // Back as editing found the text; not over what an undo put back, which the snapshot no
    // longer holds, and not to nothing for a text just made, which would lose what was typed.
    gCStatus status = kStatusOk;
    if (editor.swapped == 0 && editor.snapshot.GetTextLength() > 0) {
      (void)editor.SetDocument(editor.snapshot, 0);
      status = Relayout(size, area, 1);
    }
    (void)SetEditing(0);
    return status != kStatusOk ? int64_t(uint32_t(status)) : 2;
  }
  // Ctrl+Z can arrive as control character 26 or as the letter with Ctrl held.
  if (key == 26 || (control && (key == 'Z' || key == 'z'))) {
    const gCStatus status = SwapWithSnapshot();
    return status != kStatusOk ? int64_t(uint32_t(status)) : 2;
  }
  editor.keyBusy = 1;
  CWidget* handled = nullptr;
  const gCStatus status = editor.OnKeyDown(handled, key);
  if (status != kStatusOk) {
    // Each way out clears the flag; left at 1, it would keep ResetCaretBlink from refreshing the
    // caret.
    editor.keyBusy = 0;
    return int64_t(uint32_t(status));
  }
  NotifyTextStyle();
  editor.keyBusy = 0;
  const gCStatus laid = Relayout(size, area, 1);
  if (laid != kStatusOk) return int64_t(uint32_t(laid));
  return handled ? 2 : 0;
}

namespace {

enum class TextClipboardOp { kCopy, kCut, kPaste };

}  // namespace

static gCStatus RunTextClipboard(CTextLayer& layer, TextClipboardOp op) {
  auto& editor = layer.Editor();
  if (!editor.editing) return kStatusOk;
  if (op == TextClipboardOp::kPaste && layer.IsContentLocked()) return layer.LockedNotice();
  // Cutting from locked content still copies the selection; the notice follows once the copy is
  // done.
  const bool copyOnly = op == TextClipboardOp::kCut && layer.IsContentLocked();
  const FRect area = layer.FrameArea();
  const IPoint size = layer.FrameSize();
  editor.keyBusy = 1;
  (void)editor.SetCaretBlink(0);
  gCStatus status = op == TextClipboardOp::kPaste              ? editor.Paste()
                    : op == TextClipboardOp::kCut && !copyOnly ? editor.Cut()
                                                               : editor.Copy();
  (void)editor.SetCaretBlink(1);
  layer.NotifyTextStyle();
  editor.keyBusy = 0;
  if (copyOnly) (void)layer.LockedNotice();
  // Laid out even after a failed operation, whose status is then returned ahead of the layout's.
  const gCStatus laid = layer.Relayout(size, area, 1);
  return status != kStatusOk ? status : laid;
}

gCStatus CTextLayer::CopyText() { return RunTextClipboard(*this, TextClipboardOp::kCopy); }
gCStatus CTextLayer::CutText() { return RunTextClipboard(*this, TextClipboardOp::kCut); }
gCStatus CTextLayer::PasteText() { return RunTextClipboard(*this, TextClipboardOp::kPaste); }

// ---- Messages ----

int64_t CTextLayer::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgTextLayerTool:
      // Choosing another tool ends the session and so records the text.
      if (b != kTextToolId) (void)SetEditing(0);
      return 0;
    case kMsgTextKey:
      return HandleTextKey(uint32_t(b));
    case kMsgTextCursor: {
      (void)a;
      uint32_t answer = 0;
      CCanvas* canvas = TextLayerCanvas();
      CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
      CAppBase* app = GetApp();
      if (GetVisible() && view && app) {
        IPoint pointer;
        app->GetPointerPosition(pointer);
        view->WindowToLocal(pointer);
        FPoint p{float(pointer.x), float(pointer.y)};
        ViewToTextF(p);
        const IPoint size = FrameSize();
        // Tested in text-local space, so the 3 pixel margin follows the turned frame: a width of
        // 100 accepts x from -3 to 103.
        if (p.x >= -3.0f && p.x <= float(size.x) + 3.0f && p.y >= -3.0f &&
            p.y <= float(size.y) + 3.0f)
          answer = kIBeamCursor;
      }
      // The caller may pass an address for the answer or just use the return value.
      if (b) *reinterpret_cast<uint32_t*>(b) = answer;
      return answer;
    }
    case kMsgTextLayerScript:
      (void)SetEditing(0);
      return 0;
    default:
      break;
  }
  if (id >= CTextTool::kMsgStyleBold && id <= CTextTool::kMsgStyleWhole)
    return HandleStyleMessage(id, b, flag);
  return CLayer::HandleMessage(id, a, b, flag);
}
