// The text tool's style messages: each reads or sets one attribute of the selection (or of
// the whole text when it is not being edited), then lays the frame out again.
#include <cmath>

#include "content/stickers/textlayer/CTextLayer.h"

namespace {

// Text indices rather than line positions, so the selection can be put back after the whole text
// was selected for a change.
struct SelectionKeep {
  int32_t caret = 0;
  int32_t anchor = 0;
};

}  // namespace

// The id decides what b points to: a uint32_t, a float, a FontFaceEntry or a TextStyleRecord. A
// zero set writes the answer through b and returns 0; otherwise b is read and the status comes
// back zero-extended, its upper 32 bits clear.
int64_t CTextLayer::HandleStyleMessage(uint32_t id, uint64_t b, int32_t set) {
  if (!b) return 0;
  if (!set) {
    switch (id) {
      case CTextTool::kMsgStyleBold:
      case CTextTool::kMsgStyleUnderline:
      case CTextTool::kMsgStyleItalic: {
        // The editor's flag numbers are 1 bold, 2 italic, 3 underline, not the order of the cases.
        // An answer other than 1 reads as off.
        const uint32_t which = id == CTextTool::kMsgStyleBold     ? 1
                               : id == CTextTool::kMsgStyleItalic ? 2
                                                                  : 3;
        *reinterpret_cast<uint32_t*>(b) = editor.GetStyleFlag(which) == 1 ? 1 : 0;
        return 0;
      }
      case CTextTool::kMsgStyleSize:
        *reinterpret_cast<float*>(b) = editor.GetFontSize();
        return 0;
      case CTextTool::kMsgStyleColour: {
        uint32_t colour = 0;
        (void)editor.GetTextColour(colour);
        *reinterpret_cast<uint32_t*>(b) = colour;
        return 0;
      }
      case CTextTool::kMsgStyleMetallic: {
        // The byte goes out as a fraction: 51 answers 0.2.
        uint32_t metallic = 0;
        (void)editor.GetCustomByte(metallic);
        *reinterpret_cast<float*>(b) = float(metallic & 0xFF) / 255.0f;
        return 0;
      }
      case CTextTool::kMsgStyleFont: {
        auto* entry = reinterpret_cast<FontFaceEntry*>(b);
        gCString face;
        const gCStatus status = editor.GetFontFace(face);
        // Several faces over the selection answer an empty entry.
        if (status == kStatusHandled) {
          entry->name = gCString();
          entry->style = -1;
        } else {
          entry->name = face;
          entry->style = -1;
        }
        return 0;
      }
      case CTextTool::kMsgStyleAlignment: {
        uint32_t alignment = 0;
        (void)editor.GetParagraphAlignment(alignment);
        *reinterpret_cast<uint32_t*>(b) = alignment;
        return 0;
      }
      // A whole-style read ends here too and leaves the caller's record untouched.
      default:
        return 0;
    }
  }

  // Tested after the reads, so a locked layer still answers what its style is.
  if (IsContentLocked()) return int64_t(uint32_t(LockedNotice()));
  // Size and area must be taken before the editor changes, since Relayout is handed the frame as
  // it was.
  const IPoint oldSize = FrameSize();
  const FRect oldArea = FrameArea();
  const bool editing = editor.editing != 0;
  const uint32_t redraw = editing ? 1 : 0;
  SelectionKeep keep;
  // Without editing the change is for the whole text, so both ends of the selection are noted
  // before SelectAll replaces them.
  if (!editing) {
    keep.caret = editor.PositionToIndex(editor.Caret());
    keep.anchor = editor.PositionToIndex(editor.Anchor());
    (void)editor.SelectAll(0);
  }
  gCStatus status = kStatusOk;
  bool relaidOut = false;
  switch (id) {
    case CTextTool::kMsgStyleBold:
      status = editor.SetStyleFlag(1, *reinterpret_cast<uint32_t*>(b) ? 1 : 0, redraw);
      break;
    case CTextTool::kMsgStyleUnderline:
      status = editor.SetStyleFlag(3, *reinterpret_cast<uint32_t*>(b) ? 1 : 0, redraw);
      break;
    case CTextTool::kMsgStyleItalic:
      status = editor.SetStyleFlag(2, *reinterpret_cast<uint32_t*>(b) ? 1 : 0, redraw);
      break;
    case CTextTool::kMsgStyleSize:
      status = editor.SetFontSize(*reinterpret_cast<float*>(b), redraw);
      break;
    case CTextTool::kMsgStyleColour:
      status = editor.SetTextColour(*reinterpret_cast<uint32_t*>(b), redraw);
      break;
    case CTextTool::kMsgStyleMetallic: {
      const float v = *reinterpret_cast<float*>(b);
      // NaN and infinities become 0 before the byte is made; 0.5 gives 127.5, stored as 128.
      const float clamped = std::isfinite(v) ? std::fmin(std::fmax(v, 0.0f), 1.0f) : 0.0f;
      const uint8_t byte = uint8_t(RoundHalfAway(clamped * 255.0f));
      status = editor.SetCustomByte(0, byte, redraw);
      // Both custom bytes carry the same value; the second is left alone if the first fails.
      if (status == kStatusOk) status = editor.SetCustomByte(1, byte, redraw);
      break;
    }
    case CTextTool::kMsgStyleFont:
      status = editor.SetFontFace(reinterpret_cast<FontFaceEntry*>(b)->name, redraw);
      break;
    case CTextTool::kMsgStyleAlignment: {
      const uint32_t alignment = *reinterpret_cast<uint32_t*>(b);
      if (alignment != editor.FirstAlignment())
        status = editor.SetAlignmentKeepingPlace(&alignment, redraw);
      break;
    }
    // Each step runs only if the one before succeeded, and earlier ones are not undone. A size of
    // 0 or less or an empty font name keeps the present one.
    case CTextTool::kMsgStyleWhole: {
      const auto& r = *reinterpret_cast<TextStyleRecord*>(b);
      if (status == kStatusOk) status = editor.SetStyleFlag(1, r.bold ? 1 : 0, 1);
      if (status == kStatusOk) status = editor.SetStyleFlag(2, r.italic ? 1 : 0, 1);
      if (status == kStatusOk) status = editor.SetStyleFlag(3, r.underline ? 1 : 0, 1);
      if (status == kStatusOk && r.size > 0.0f) status = editor.SetFontSize(r.size, 1);
      if (status == kStatusOk && !r.fontName.IsEmpty()) status = editor.SetFontFace(r.fontName, 1);
      // Put back ahead of the status test, so a failed change doesn't leave everything selected.
      if (!editing) (void)editor.SetSelection(keep.caret, keep.anchor, 0);
      if (status != kStatusOk) return int64_t(uint32_t(status));
      status = Relayout(oldSize, oldArea, 0);
      if (status == kStatusOk && r.alignment != editor.FirstAlignment()) {
        // The first Relayout may have altered the frame, so the alignment's own pass measures from
        // here and not from oldSize and oldArea.
        const IPoint size = FrameSize();
        const FRect area = FrameArea();
        status = editor.SetAlignmentKeepingPlace(&r.alignment, 1);
        if (status == kStatusOk) status = Relayout(size, area, 1);
      }
      relaidOut = true;
      return int64_t(uint32_t(status));
    }
    default:
      break;
  }
  if (!editing) (void)editor.SetSelection(keep.caret, keep.anchor, 0);
  if (status != kStatusOk) return int64_t(uint32_t(status));
  // Only the style of what is typed next changed: nothing to draw yet.
  const bool pendingOnly = editing && editor.SelectionEmpty() && !editor.IsEmptyText();
  // An empty text is laid out even while editing, though its selection is empty as well.
  if (!relaidOut && !pendingOnly) status = Relayout(oldSize, oldArea, 1);
  return int64_t(uint32_t(status));
}
