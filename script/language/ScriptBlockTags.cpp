/*
 * Handles the tags that open and close the blocks of a script file. ReadBlockTag matches the front
 * of the line against the table and checks the nesting; it then pushes a scope and runs
 * OnBlockOpened, or runs OnBlockClosing and ends the scope. Both hooks choose by
 * frame.current.blockId, so it must be set before the first and still stand during the second. A
 * name outside the table opens a scope with the id -1, and SkipUnknownBlockLine drops text up to
 * the current scope's closing tag.
 */
#include "script/language/ScriptBlockTags.h"

#include "engine/tools/base/CToolBase.h"
#include "script/language/CScriptRuntime.h"

// A row's position must equal its id, because the table is indexed by id. The parents chain:
// Smooth (10) opens in StrokeHeader (9), that in StrokeEvent (8), and that in Events (4).
const ScriptBlockRow ScriptBlockTable[kScriptBlockCount + 1] = {
    {u"Neutral", 0, 0},     {u"Header", 1, 0},
    {u"Version", 2, 0},     {u"StartupFeatures", 3, 0},
    {u"Events", 4, 0},      {u"BinaryData", 5, 4},
    {u"Function", 6, 0},    {u"PointsArray", 7, 4},
    {u"StrokeEvent", 8, 4}, {u"StrokeHeader", 9, 8},
    {u"Smooth", 10, 9},     {u"PrevA", 11, 9},
    {u"PrevB", 12, 9},      {u"OldHd", 13, 9},
    {u"NewHd", 14, 9},      {u"EventPt", 15, 9},
    {u"Recorded", 16, 9},   {u"RandSeed", 17, 9},
    {u"", 18, 0},
};

gCString WriteBlockTag(uint32_t id, bool closing) {
  const char16_t* name = id < kScriptBlockCount ? ScriptBlockTable[id].name : u"";
  return gCString::ConcatText(closing ? u"</" : u"<", gCString(name)).Concat(gCString(u">"));
}

namespace {

constexpr uint32_t kMsgPlaybackStrokeDone = 0xFF001056;

// A whole stroke record, its smoothing samples copied; the target is unchanged on failure.
gCStatus CopyStrokeRecord(CStrokeRecord& target, const CStrokeRecord& source) {
  // The copy that can report failure comes first, into a local; the target's fields are assigned
  // once it has succeeded.
  gCArray<StrokeSample> window;
  if (window.Copy(source.stepWindow) != 0) return kStatusNoMemory;
  target.down = source.down;
  target.inverted = source.inverted;
  target.stepWindow = std::move(window);
  target.newest = source.newest;
  target.previous = source.previous;
  target.previousState = source.previousState;
  target.currentState = source.currentState;
  target.tool = source.tool;
  target.random[0] = source.random[0];
  target.random[1] = source.random[1];
  target.flag = source.flag;
  return kStatusOk;
}

}  // namespace

gCStatus CScriptRuntime::OnBlockOpened() {
  const int32_t block = context.frame.current.blockId;
  if (block == 8) {
    ForgetHeldCanvasAndPaper();
  } else if (block == 9) {
    CStrokeRecord fresh;
    CToolBase::ResetStrokeRecord(&fresh);
    if (CopyStrokeRecord(playbackStroke, fresh) != kStatusOk) return kStatusNoMemory;
    // Closing a Smooth block compares these two counts, so they start again together with each
    // stroke header.
    smoothSamplesRead = 0;
    announcedSmoothCount = 0;
  }
  return kStatusHandled;
}

gCStatus CScriptRuntime::OnBlockClosing() {
  const int32_t block = context.frame.current.blockId;
  if (block == 8) return PlayStrokeSample(1);
  if (block == 9) {
    const gCStatus status = PlayStrokeSample(0);
    if (status != kStatusOk && status != kStatusHandled) return status;
    if (strokePlaybackOpen != 0) {
      // Cleared before the message goes out, so a handler that comes back here finds the stroke
      // already ended.
      strokePlaybackOpen = 0;
      (void)ForwardToEngine(kMsgPlaybackStrokeDone,
                            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)), 0);
    }
    return kStatusHandled;
  }
  // More samples than announced stop the script just as fewer do.
  if (block == 10 && smoothSamplesRead != announcedSmoothCount) {
    return ReportAndStop(gCString(u"Too few points in smoothing block?"));
  }
  return kStatusHandled;
}

gCStatus CScriptRuntime::SkipUnknownBlockLine() {
  const gCString tag =
      gCString::ConcatText(u"</", context.frame.current.name).Concat(gCString(u">"));
  // The tag may stand after other text. With the name "Foo" and the line "abc</Foo> x" it matches
  // at i = 3, 3 + 6 units are skipped, and "x" is left for the caller.
  for (int64_t i = 0; i + tag.GetLength() <= lineRest.Length(); ++i) {
    bool match = true;
    for (int64_t k = 0; k < tag.GetLength() && match; ++k)
      match = lineRest.At(i + k) == tag.CharAt(k);
    if (!match) continue;
    lineRest.Skip(i + tag.GetLength());
    lineRest.Trim();
    const gCStatus status = EndBlock();
    return status != kStatusOk ? status : kStatusHandled;
  }
  lineRest.Clear();
  return kStatusHandled;
}

gCStatus CScriptRuntime::ReadBlockTag() {
  CScriptFrame& frame = context.frame;
  const bool closing = lineRest.At(1) == u'/';
  for (int32_t id = 0; id < kScriptBlockCount; ++id) {
    const gCString tag = WriteBlockTag(static_cast<uint32_t>(id), closing);
    if (!lineRest.StartsWith(tag.Text())) continue;
    lineRest.Skip(tag.GetLength());
    lineRest.Trim();
    const ScriptBlockRow& row = ScriptBlockTable[id];
    if (closing) {
      if (frame.current.blockId != id) {
        const gCString expected =
            gCString::ConcatText(u"Wrong close block. Expected: </", frame.current.name);
        return ReportAndStop(expected.Concat(gCString(u"> but found: ")).Concat(tag));
      }
      // The hook needs the closing scope, so it runs before EndBlock. EndBlock runs even if the
      // hook failed, and its own failure is returned first.
      const gCStatus closed = OnBlockClosing();
      const gCStatus status = EndBlock();
      return status != kStatusOk ? status : closed;
    }
    // Only the directly enclosing block counts: a Smooth inside an unknown block (-1) is refused
    // even when a StrokeHeader lies around that.
    if (row.parent != 0 && static_cast<int32_t>(row.parent) != frame.current.blockId) {
      return ReportAndStop(gCString(u"Block cant be nested here."));
    }
    const gCStatus status = frame.PushScope(gCString(row.name));
    if (status != kStatusOk) return status;
    frame.current.blockId = id;
    frame.current.openLine = currentLine;
    return OnBlockOpened();
  }
  const int64_t close = lineRest.FindOneOf(u">");
  if (close < 0) {
    return ReportAndStop(gCString(u"I have no idea what to do with this, sorry."));
  }
  // For "<Foo> x" close is 4: Take gives "<Foo" and MidToEnd(1) gives "Foo".
  const gCStatus status = frame.PushScope(lineRest.Take(close).MidToEnd(1));
  if (status != kStatusOk) return status;
  frame.current.blockId = -1;
  frame.current.openLine = currentLine;
  lineRest.Skip(close + 1);
  lineRest.Trim();
  return kStatusHandled;
}
