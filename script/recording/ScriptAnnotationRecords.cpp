/*
 * Turns note boxes, canvas highlights and sticker edits into text lines of a script recording. The
 * manager's Record methods build one line each by chaining string pieces, hand it to
 * WriteEventLine and return kStatusOk. Note and highlight lines start with the wait text and read
 * like calls, while sticker lines start with CommandLine and carry labelled, tab-separated fields.
 * The manager's methods do not look at the recording state. ScriptStickerRecorder does that for
 * stickers and forwards an edit only while recording is on.
 */
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptLayerRecorders.h"
#include "script/recording/ScriptRealText.h"
#include "script/recording/ScriptWriterText.h"

namespace {

// Wraps a UTF-16 literal so that it can take part in a Concat chain.
gCString Txt(const char16_t* text) { return gCString(text); }

// "0x" and eight upper-case digits, as the highlight's colour is read back.
gCString HighlightColourText(uint32_t colour) {
  // Two units for the prefix, eight for the digits and one for the terminator make eleven.
  char16_t text[11] = {u'0', u'x'};
  for (int i = 0; i < 8; ++i) {
    // The highest nibble comes first: i = 0 shifts by 28 and i = 7 by 0. For 0x80FF00A1 the
    // nibbles come out as 8, 0, F, F, 0, 0, A, 1.
    const uint32_t nibble = (colour >> (28 - 4 * i)) & 0xFu;
    // Nibbles of 10 and above count on from 'A', so 13 gives 'A' + 3, which is 'D'.
    text[2 + i] = static_cast<char16_t>(nibble < 10 ? u'0' + nibble : u'A' + nibble - 10);
  }
  text[10] = 0;
  return gCString(text);
}

}  // namespace

// Writes the arguments in the order text, size, anchor, side, position, number. Size goes out as
// an integer pair, anchor and position as reals. A reader of the line depends on this order, since
// the fields carry no labels.
gCStatus CScriptManager::RecordNoteBox(const gCString& text, const IPoint& size,
                                       const FPoint& anchor, int32_t side, float position,
                                       int32_t number) {
  // The text lands between double quotes in the line, so it has to be escaped first. Escaping
  // edits the string in place, hence the copy: the caller's text stays as it was.
  gCString escaped = text.Copy();
  EscapeScriptText(escaped);
  WriteEventLine(MakeWaitText()
                     .Concat(Txt(u"\tNoteBox(\""))
                     .Concat(escaped)
                     .Concat(Txt(u"\", "))
                     .Concat(FormatScriptIntPair(size.x, size.y))
                     .Concat(Txt(u", "))
                     .Concat(FormatScriptRealPair(anchor.x, anchor.y))
                     .Concat(Txt(u", "))
                     .Concat(gCString::FromInt(side))
                     .Concat(Txt(u", "))
                     .Concat(FormatScriptReal(position))
                     .Concat(Txt(u", "))
                     .Concat(gCString::FromInt(number))
                     .Concat(Txt(u")")));
  return kStatusOk;
}

// The number is the sole argument, written in the same form as the last argument of the NoteBox
// line.
gCStatus CScriptManager::RecordDismissNoteBox(int32_t number) {
  WriteEventLine(MakeWaitText()
                     .Concat(Txt(u"\tDismissNoteBox("))
                     .Concat(gCString::FromInt(number))
                     .Concat(Txt(u")")));
  return kStatusOk;
}

// Writes centre, radius and colour, in that order. The colour goes through HighlightColourText, so
// it keeps its leading zeros: 0xFF is written as 0x000000FF.
gCStatus CScriptManager::RecordCanvasHighlight(const FPoint& centre, float radius,
                                               uint32_t colour) {
  WriteEventLine(MakeWaitText()
                     .Concat(Txt(u"\tCanvasHighlight("))
                     .Concat(FormatScriptRealPair(centre.x, centre.y))
                     .Concat(Txt(u", "))
                     .Concat(FormatScriptReal(radius))
                     .Concat(Txt(u", "))
                     .Concat(HighlightColourText(colour))
                     .Concat(Txt(u")")));
  return kStatusOk;
}

gCStatus CScriptManager::RecordDismissCanvasHighlight() {
  WriteEventLine(MakeWaitText().Concat(Txt(u"\tDismissCanvasHighlight()")));
  return kStatusOk;
}

// Writes the sheet's 16-byte id as hex, then the sticker's index, place, scale, rotation and
// shadow. sheetId may be null; otherwise it must point at 16 readable bytes.
gCStatus CScriptManager::RecordStickerAdded(const StickerAddRequest& request,
                                            const uint8_t* sheetId) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Sixteen bytes at two digits each fill the array exactly. There is no terminator, so the string
  // is made from it with an explicit length of 32.
  char16_t id[32];
  for (int i = 0; i < 16; ++i) {
    // A null id is written as 32 zero digits, which keeps the field the same width in every line.
    const uint8_t byte = sheetId ? sheetId[i] : 0;
    // The high nibble goes first: byte 0x3F at i = 2 puts '3' in id[4] and 'F' in id[5].
    id[2 * i] = kDigits[byte >> 4];
    id[2 * i + 1] = kDigits[byte & 15];
  }
  gCString sheet;
  (void)sheet.AssignN(id, 32);
  // The request has a single scale, yet the line has a pair, so the same value is written for
  // both. Any nonzero shadow is written as YES.
  WriteEventLine(CommandLine(u"StickerAdded")
                     .Concat(Txt(u"\tSheet ID: { "))
                     .Concat(sheet)
                     .Concat(Txt(u" }\tIdx: "))
                     .Concat(gCString::FromInt(request.sticker))
                     .Concat(Txt(u"\tLoc: ("))
                     .Concat(FormatScriptRealPair(request.x, request.y))
                     .Concat(Txt(u")\tScale: ("))
                     .Concat(FormatScriptRealPair(request.scale, request.scale))
                     .Concat(Txt(u")\tRot: "))
                     .Concat(FormatScriptReal(request.rotation))
                     .Concat(Txt(u"\tShadow: "))
                     .Concat(Txt(request.shadow != 0 ? u"YES" : u"NO")));
  return kStatusOk;
}

// Writes the sticker's transform values as they are passed in. Like the added line, it repeats the
// one scale as a pair. The mirror values are flags: zero is NO, anything else YES. The line names
// the sticker by index alone, without its layer.
gCStatus CScriptManager::RecordStickerXForm(int32_t sticker, const StickerXFormValues& values) {
  WriteEventLine(CommandLine(u"StickerXForm")
                     .Concat(Txt(u"\tIdx: "))
                     .Concat(gCString::FromInt(sticker))
                     .Concat(Txt(u"\tScale: ("))
                     .Concat(FormatScriptRealPair(values.scale, values.scale))
                     .Concat(Txt(u")\tRot: "))
                     .Concat(FormatScriptReal(values.rotation))
                     .Concat(Txt(u"\tOff: ("))
                     .Concat(FormatScriptRealPair(values.position.x, values.position.y))
                     .Concat(Txt(u")\tMirH: "))
                     .Concat(Txt(values.mirrorH != 0 ? u"YES" : u"NO"))
                     .Concat(Txt(u"\tMirV: "))
                     .Concat(Txt(values.mirrorV != 0 ? u"YES" : u"NO")));
  return kStatusOk;
}

// Unlike the transform line, this one gives the layer index as well as the sticker's index.
gCStatus CScriptManager::RecordStickerDelete(int32_t layer, int32_t sticker) {
  WriteEventLine(CommandLine(u"StickerDelete")
                     .Concat(Txt(u"\tLayerIdx: "))
                     .Concat(gCString::FromInt(layer))
                     .Concat(Txt(u"\tStickerIdx: "))
                     .Concat(gCString::FromInt(sticker)));
  return kStatusOk;
}

// The gate for the three methods below. Any state other than kScriptRecordingOn counts as not
// recording, so their edits then leave no line.
bool ScriptStickerRecorder::IsRecording() { return manager_.GetState() == kScriptRecordingOn; }

void ScriptStickerRecorder::RecordStickerAdded(const StickerAddRequest& request,
                                               const uint8_t* sheetId) {
  // The recorder's methods return nothing, so the manager's status is dropped here.
  if (IsRecording()) (void)manager_.RecordStickerAdded(request, sheetId);
}

void ScriptStickerRecorder::RecordStickerDelete(int32_t layer, int32_t sticker) {
  if (IsRecording()) (void)manager_.RecordStickerDelete(layer, sticker);
}

void ScriptStickerRecorder::RecordStickerXForm(int32_t sticker, const StickerXFormValues& values) {
  if (IsRecording()) (void)manager_.RecordStickerXForm(sticker, values);
}
