// Character and paragraph styles: read over the selection, changed over it, or held pending
// for the next typed character when nothing is selected.
#include <algorithm>

#include "framework/textwidgets/CRichTextWidget.h"

namespace {

// Where the walk over the line table lands for a character: the line's record index to start
// from, -1 when the line starts after the character.
int32_t StartIndexFor(const gCArray<RichTextLine>& lines, int32_t character, int32_t lineHint,
                      uint32_t RichTextLine::*field) {
  const int32_t count = lines.Count();
  const int32_t hint = std::clamp(lineHint, 0, count - 1);
  for (int32_t j = hint + 1; j < count; ++j) {
    if (int64_t{lines[j].firstChar} > character) {
      const RichTextLine& line = lines[j - 1];
      if (int64_t{line.firstChar} > character) return -1;
      return static_cast<int32_t>(line.*field);
    }
  }
  // No later line starts after it: the search starts at the first record.
  return 0;
}

// Needs records sorted by start. With starts 0, 4 and 9, character 6 gives index 1. A starting
// index outside the array or a record starting after the character gives -1, so an empty array
// needs no test of its own.
template <typename Record>
int32_t LastStartingBy(const gCArray<Record>& records, int32_t from, int32_t character) {
  if (from < 0 || from >= records.Count() || records[from].start > character) return -1;
  int32_t i = from;
  while (i + 1 < records.Count() && records[i + 1].start <= character) ++i;
  return i;
}

}  // namespace

// The line table narrows the search to a starting run, then the runs are walked forward. The hint
// must not be a line after the character's own, or the answer is -1.
int32_t CRichTextWidget::FindStyleRunAt(int32_t character, int32_t lineHint) {
  if (lines_.Count() == 0) return -1;
  const int32_t from = StartIndexFor(lines_, character, lineHint, &RichTextLine::styleRun);
  if (from < 0) return -1;
  if (document_.StyleCount() == 0 && document_.GetStyle(0) == nullptr) return -1;
  return LastStartingBy(document_.StyleRuns(), from, character);
}

// Works as FindStyleRunAt does, with the paragraph index stored in each line.
int32_t CRichTextWidget::FindParagraphAt(int32_t character, int32_t lineHint) {
  if (lines_.Count() == 0) return -1;
  const int32_t from = StartIndexFor(lines_, character, lineHint, &RichTextLine::paragraph);
  if (from < 0) return -1;
  if (document_.ParagraphCount() == 0 && document_.GetParagraph(0) == nullptr) return -1;
  return LastStartingBy(document_.ParagraphRecords(), from, character);
}

// ---- Queries ----

template <typename Read, typename Value>
gCStatus CRichTextWidget::QueryRuns(const Read& read, Value& out, bool& found) {
  // On return, found tells whether out was read at all. kStatusHandled means the selection is
  // mixed, and out then holds the value of its first run.
  found = false;
  if (lines_.Count() == 0) return 0;
  int32_t first = 0, last = 0;
  SelectionBounds(first, last);
  const int32_t startLine = std::min(caret_.line, anchor_.line);
  const int64_t length = document_.GetTextLength();
  // A caret behind the last character has no character of its own, so the last one is looked up;
  // an empty document gives 0.
  const int32_t at =
      static_cast<int32_t>(std::clamp<int64_t>(first, 0, std::max<int64_t>(length - 1, 0)));
  const int32_t r = FindStyleRunAt(at, startLine);
  const gCArray<RichTextStyle>& runs = document_.StyleRuns();
  const RichTextStyle* run = r >= 0 ? &runs[r] : nullptr;
  const bool selection = HasSelection();
  if (!selection || run == nullptr) {
    // Without a selection the pending style wins, then the style of the character before the
    // caret. At column 0 the run at the caret is used, so a new line does not report the style of
    // the line above.
    if (characterPending_ != 0) {
      run = &characterState_;
    } else if (caret_.column > 0) {
      const int32_t before = FindStyleRunAt(first - 1, startLine);
      run = before >= 0 ? &runs[before] : nullptr;
    }
    if (run == nullptr) return 0;
    out = read(*run);
    found = true;
    return 0;
  }
  out = read(*run);
  found = true;
  if (first < run->start) return kStatusDamaged;
  // The end of the selection is exclusive. For characters 3 up to 8 with runs starting at 0, 5 and
  // 8, the run at 5 is compared and the one at 8 is not.
  for (int32_t j = r + 1; j < runs.Count() && runs[j].start <= last - 1; ++j) {
    if (!(read(runs[j]) == out)) return kStatusHandled;
  }
  return 0;
}

// Answers 0 for off, 1 for on and 2 for a mixed selection. A which outside 1 to 3 asks whether at
// least one of the three flags is set. Failure and nothing to read both give 0.
uint32_t CRichTextWidget::GetStyleFlag(uint32_t which) {
  const auto read = [which](const RichTextStyle& s) -> uint32_t {
    switch (which) {
      case 1:
        return s.bold != 0 ? 1 : 0;
      case 2:
        return s.italic != 0 ? 1 : 0;
      case 3:
        return s.underline != 0 ? 1 : 0;
      default:
        return (s.bold | s.italic | s.underline) != 0 ? 1 : 0;
    }
  };
  uint32_t value = 0;
  bool found = false;
  const gCStatus status = QueryRuns(read, value, found);
  if (status == kStatusHandled) return 2;
  if (status != 0 || !found) return 0;
  return value;
}

float CRichTextWidget::GetFontSize() {
  float size = 0.0f;
  bool found = false;
  const gCStatus status = QueryRuns([](const RichTextStyle& s) { return s.size; }, size, found);
  // Zero stands for a mixed selection as well as for nothing to read.
  if (status == kStatusHandled || !found) return 0.0f;
  return size;
}

gCStatus CRichTextWidget::GetFontFace(gCString& out) {
  out = gCString();
  uint32_t font = 0;
  bool found = false;
  const gCStatus status = QueryRuns([](const RichTextStyle& s) { return s.font; }, font, found);
  // Runs hold a font id, so the face has to be looked up in the document's table. A mixed
  // selection returns here with an empty face, and an id without an entry leaves it empty too.
  if (status == kStatusHandled || !found) return status;
  for (const RichTextFontEntry& entry : document_.FontTable()) {
    if (entry.id == font) {
      out = entry.face;
      break;
    }
  }
  return status;
}

gCStatus CRichTextWidget::GetTextColour(uint32_t& out) {
  out = 0;
  bool found = false;
  // On a mixed selection out keeps the first run's colour, so callers have to look at the status
  // to tell the cases apart.
  return QueryRuns([](const RichTextStyle& s) { return s.colour; }, out, found);
}

gCStatus CRichTextWidget::GetCustomByte(uint32_t& inOut) {
  // The argument carries the index in and the value out, so the index must be saved before the
  // clearing. Only its low two bits count: 6 reads byte 2.
  const uint32_t index = inOut & 3u;
  inOut = 0;
  bool found = false;
  return QueryRuns([index](const RichTextStyle& s) { return uint32_t{s.custom[index]}; }, inOut,
                   found);
}

gCStatus CRichTextWidget::GetParagraphAlignment(uint32_t& out) {
  out = 0;
  if (lines_.Count() == 0) return 0;
  int32_t first = 0, last = 0;
  SelectionBounds(first, last);
  const int32_t startLine = std::min(caret_.line, anchor_.line);
  const int32_t p = FindParagraphAt(first, startLine);
  if (p < 0) return 0;
  const gCArray<RichTextParagraph>& records = document_.ParagraphRecords();
  // The pending alignment is used only without a selection; a selection reads the document's
  // records even while one is pending.
  if (!HasSelection()) {
    if (paragraphPending_ != 0) {
      out = paragraphState_.alignment;
    } else {
      out = records[p].alignment;
    }
    return 0;
  }
  out = records[p].alignment;
  if (first < records[p].start) return kStatusDamaged;
  // The comparison stops at the first differing paragraph, with out still holding the alignment of
  // the first one.
  for (int32_t j = p + 1; j < records.Count() && records[j].start <= last - 1; ++j) {
    if (records[j].alignment != out) return kStatusHandled;
  }
  return 0;
}

gCStatus CRichTextWidget::GetDocumentAlignment(uint32_t& out) {
  out = 0;
  // With no text the records are not consulted: the answer is the pending alignment, or 0 when
  // none is pending.
  if (lines_.Count() == 0 || document_.GetTextLength() == 0) {
    if (paragraphPending_ != 0) out = paragraphState_.alignment;
    return 0;
  }
  const gCArray<RichTextParagraph>& records = document_.ParagraphRecords();
  if (records.Count() == 0) return 0;
  out = records[0].alignment;
  for (const RichTextParagraph& record : records) {
    if (record.alignment != out) return kStatusHandled;
  }
  return 0;
}

// ---- Changes ----

void CRichTextWidget::LoadCharacterState(int32_t at, bool faceToo) {
  // A negative position, which a caret at the start of the text produces, gives the default style.
  const int32_t r = at >= 0 && document_.StyleCount() > 0 ? document_.FindStyleRun(at) : -1;
  characterState_ = r >= 0 ? document_.StyleRuns()[r] : RichTextStyle();
  // A face left from an earlier pending change would otherwise join the new one. The face setter
  // skips this because it writes pendingFace_ itself.
  if (!faceToo) pendingFace_ = gCString();
}

template <typename Pending, typename Range>
gCStatus CRichTextWidget::ChangeStyle(const Pending& pending, const Range& range, bool faceSetter,
                                      uint32_t redraw) {
  // The two callables are alternatives: pending edits characterState_ when nothing is selected,
  // range edits the document when something is.
  if (lines_.Count() == 0) return 0;
  int32_t first = 0, last = 0;
  SelectionBounds(first, last);
  if (!HasSelection()) {
    // Only the first change copies the style before the caret. Later ones build on it, so bold
    // followed by a colour keeps both. The face setter uses character 0 at the start of the text,
    // where the others take the default style.
    if (characterPending_ == 0) {
      LoadCharacterState(faceSetter ? std::max(first - 1, 0) : first - 1, faceSetter);
    }
    characterPending_ = 1;
    pending(characterState_);
    return 0;
  }
  // Breaks right after the selection take the style too, so the empty line they make agrees.
  const int64_t lastChar = document_.GetTextLength() - 1;
  // For two letters, two breaks and more letters, selecting the first two moves end from 1 to 3.
  // Tabs and other characters below 32 are taken along as well.
  int32_t end = last - 1;
  const char16_t* text = document_.GetText();
  while (end < lastChar && text[end + 1] < 32) ++end;
  gCStatus status = range(first, end);
  // The new style can change widths and heights, so lines come first, then the caret boundaries
  // read from them, then the scroll. A failure skips the remaining steps but still repaints.
  if (status == 0) status = Relayout();
  if (status == 0) status = UpdateCaretGeometry();
  if (status == 0) status = ScrollToLine(caret_.line, 0);
  InvalidateContent(redraw);
  return status;
}

gCStatus CRichTextWidget::SetStyleFlag(uint32_t which, uint32_t on, uint32_t redraw) {
  return ChangeStyle(
      [which, on](RichTextStyle& s) {
        const uint8_t value = on != 0 ? 1 : 0;
        switch (which) {
          case 1:
            s.bold = value;
            break;
          case 2:
            s.italic = value;
            break;
          case 3:
            s.underline = value;
            break;
          default:
            s.bold = s.italic = s.underline = on == 0 ? 1 : 0;
            break;
        }
      },
      [this, which, on](int32_t first, int32_t end) {
        return document_.SetStyleFlag(which, on, first, end);
      },
      false, redraw);
}

gCStatus CRichTextWidget::SetTextColour(uint32_t colour, uint32_t redraw) {
  return ChangeStyle([colour](RichTextStyle& s) { s.colour = colour; },
                     [this, colour](int32_t first, int32_t end) {
                       return document_.SetColour(colour, first, end);
                     },
                     false, redraw);
}

gCStatus CRichTextWidget::SetCustomByte(uint32_t index, uint8_t value, uint32_t redraw) {
  // The mask keeps the index within 0 to 3 for the pending style; the document call receives it
  // unmasked.
  return ChangeStyle([index, value](RichTextStyle& s) { s.custom[index & 3u] = value; },
                     [this, index, value](int32_t first, int32_t end) {
                       return document_.SetCustomByte(index, value, first, end);
                     },
                     false, redraw);
}

gCStatus CRichTextWidget::SetFontFace(const gCString& face, uint32_t redraw) {
  // A style record has only a font id, so the pending face is held as text beside it, and
  // MeasureEmptyLine applies it from there. The references hold because both callables run before
  // ChangeStyle returns.
  return ChangeStyle(
      [this, &face](RichTextStyle&) { pendingFace_ = face; },
      [this, &face](int32_t first, int32_t end) { return document_.SetFontFace(face, first, end); },
      true, redraw);
}

gCStatus CRichTextWidget::SetFontSize(float size, uint32_t redraw) {
  // Decided before the change, since ChangeStyle has already laid out the text when there was a
  // selection.
  const bool pendingOnly = lines_.Count() > 0 && !HasSelection();
  gCStatus status = ChangeStyle(
      [size](RichTextStyle& s) { s.size = size; },
      [this, size](int32_t first, int32_t end) { return document_.SetSize(size, first, end); },
      false, redraw);
  if (status != 0 || !pendingOnly) return status;
  // An empty document's one line takes the pending size at once.
  InvalidateContent(0);
  // UpdateCaretGeometry is not part of this path: in a document with text it would clear the
  // pending flag, and the size just set would be lost.
  status = Relayout();
  if (status == 0) status = ScrollToLine(caret_.line, 0);
  InvalidateContent(redraw);
  return status;
}

gCStatus CRichTextWidget::SetParagraphAlignment(uint32_t alignment, uint32_t redraw) {
  if (lines_.Count() == 0) return 0;
  int32_t first = 0, last = 0;
  SelectionBounds(first, last);
  if (!HasSelection()) {
    if (paragraphPending_ == 0) {
      // Past column 0 the character before the caret is asked, so a caret at the end of the text
      // still finds a paragraph.
      const int32_t p = document_.FindParagraph(caret_.column == 0 ? first : first - 1);
      paragraphState_ = p >= 0 ? document_.ParagraphRecords()[p] : RichTextParagraph();
      paragraphPending_ = 1;
    }
    paragraphState_.alignment = alignment;
  }
  gCStatus status = document_.SetParagraphAlignment(alignment, first, last - 1);
  // Laid out from the top, because the alignment moves the drawn text inside the line images. In a
  // document with text, this also clears the pending alignment set above.
  const gCStatus layout = RelayoutFromTop();
  if (status == 0) status = layout;
  InvalidateContent(redraw);
  return status;
}

gCStatus CRichTextWidget::SetDocumentAlignment(uint32_t alignment, uint32_t redraw) {
  if (lines_.Count() == 0) return 0;
  // The range is inclusive: a text of 12 characters gives 0 to 11, and an empty one gives 0 to 0.
  gCStatus status = document_.SetParagraphAlignment(
      alignment, 0, static_cast<int32_t>(std::max<int64_t>(document_.GetTextLength() - 1, 0)));
  // Held as pending too, so that GetDocumentAlignment can report it while there is no text. With
  // text, the layout below drops it again.
  paragraphState_.alignment = alignment;
  paragraphPending_ = 1;
  const gCStatus layout = RelayoutFromTop();
  if (status == 0) status = layout;
  InvalidateContent(redraw);
  return status;
}

gCStatus CRichTextWidget::ScaleFontSizes(float factor, uint32_t redraw) {
  (void)ResetCaretBlink(0, 0);  // always kStatusOk
  gCStatus status = document_.ScaleFontSizes(factor);
  // Scaled text wraps at other places, so the selection is carried over by character index.
  // Without width the layout is skipped, unless the widget takes its size from the text.
  if (status == 0 && (GetWidth() > 0 || GetAutoSize() != 0)) status = RelayoutKeepSelection();
  if (redraw != 0) Update();
  return status;
}
