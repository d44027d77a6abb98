// The note and highlight lines the annotation editors write into a recording.
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptWriterText.h"

namespace {

// "0x" and eight upper-case digits, as the highlight's colour is read back.
gCString HighlightColourText(uint32_t colour) {
  // Eleven units hold the two of the prefix, eight digits and the terminating zero.
  char16_t text[11] = {u'0', u'x'};
  for (int i = 0; i < 8; ++i) {
    // The highest digit comes first: the shift falls from 28 at i = 0 to 0 at i = 7, so 0xFF8000A5
    // gives F, F, 8, 0, 0, 0, A, 5.
    const uint32_t nibble = (colour >> (28 - 4 * i)) & 0xFu;
    // Ten and above count on from 'A': 11 gives 'A' + 11 - 10, which is 'B'.
    text[2 + i] = static_cast<char16_t>(nibble < 10 ? u'0' + nibble : u'A' + nibble - 10);
  }
  text[10] = 0;
  return gCString(text);
}

gCString Comma() { return gCString(u", "); }

}  // namespace

gCStatus CScriptManager::RecordNoteBox(gCString text, IPoint size, FPoint point, int32_t side,
                                       float position, int32_t id) {
  // Must run before the text is put between the quotes below, where a raw quote could end the
  // argument early.
  EscapeScriptText(text);
  // Comes before the line is built and written, so that the statement does not land inside a
  // stroke event still open.
  WriteCloseStrokeBlock();
  const gCString line = MakeWaitText()
                            .Concat(gCString(u"\tNoteBox(\""))
                            .Concat(text)
                            .Concat(gCString(u"\", "))
                            .Concat(gCString::FromInt(size.x))
                            .Concat(Comma())
                            .Concat(gCString::FromInt(size.y))
                            .Concat(Comma())
                            .Concat(gCString::FromReal(point.x))
                            .Concat(Comma())
                            .Concat(gCString::FromReal(point.y))
                            .Concat(Comma())
                            .Concat(gCString::FromInt(side))
                            .Concat(Comma())
                            .Concat(gCString::FromReal(position))
                            .Concat(Comma())
                            .Concat(gCString::FromInt(id))
                            .Concat(gCString(u")"));
  (void)WriteLine(line);  // a lost line is not the editor's failure
  return kStatusOk;
}

// The id is written as the statement's only argument; it is the number RecordNoteBox puts last in
// its own line.
gCStatus CScriptManager::RecordDismissNoteBox(int32_t id) {
  WriteCloseStrokeBlock();
  (void)WriteLine(MakeWaitText()
                      .Concat(gCString(u"\tDismissNoteBox("))
                      .Concat(gCString::FromInt(id))
                      .Concat(gCString(u")")));
  return kStatusOk;
}

// A null colour is accepted and written as 0xFF000000, so the statement has its four arguments
// either way.
gCStatus CScriptManager::RecordCanvasHighlight(const FPoint& centre, float radius,
                                               const uint32_t* colour) {
  WriteCloseStrokeBlock();
  (void)WriteLine(MakeWaitText()
                      .Concat(gCString(u"\tCanvasHighlight("))
                      .Concat(gCString::FromReal(centre.x))
                      .Concat(Comma())
                      .Concat(gCString::FromReal(centre.y))
                      .Concat(Comma())
                      .Concat(gCString::FromReal(radius))
                      .Concat(Comma())
                      .Concat(HighlightColourText(colour != nullptr ? *colour : 0xFF000000u))
                      .Concat(gCString(u")")));
  // Returned even when the write failed, as in the two note methods: a caller learns of a lost
  // line from GetWriteFailure, not from here.
  return kStatusOk;
}
