#include "script/language/ScriptBlockTags.h"

#include "script/language/CScriptRuntime.h"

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

gCStatus CScriptRuntime::OnBlockOpened() { return kStatusHandled; }
gCStatus CScriptRuntime::OnBlockClosing() { return kStatusHandled; }

gCStatus CScriptRuntime::SkipUnknownBlockLine() {
  const gCString tag =
      gCString::ConcatText(u"</", context.frame.current.name).Concat(gCString(u">"));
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
        ReportError(expected.Concat(gCString(u"> but found: ")).Concat(tag));
        return kStatusCancelled;
      }
      const gCStatus closed = OnBlockClosing();
      const gCStatus status = EndBlock();
      return status != kStatusOk ? status : closed;
    }
    if (row.parent != 0 && static_cast<int32_t>(row.parent) != frame.current.blockId) {
      ReportError(gCString(u"Block cant be nested here."));
      return kStatusCancelled;
    }
    const gCStatus status = frame.PushScope(gCString(row.name));
    if (status != kStatusOk) return status;
    frame.current.blockId = id;
    return OnBlockOpened();
  }
  const int64_t close = lineRest.FindOneOf(u">");
  if (close < 0) {
    ReportError(gCString(u"I have no idea what to do with this, sorry."));
    return kStatusCancelled;
  }
  const gCStatus status = frame.PushScope(lineRest.Take(close).MidToEnd(1));
  if (status != kStatusOk) return status;
  frame.current.blockId = -1;
  lineRest.Skip(close + 1);
  lineRest.Trim();
  return kStatusHandled;
}
