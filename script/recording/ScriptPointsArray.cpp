// The points that follow a "SelectionPolygon" or "CurrentGradient" line in a block of their
// own: read a line at a time, then the polygon selected or the gradient made current at the
// block's "}".
#include <string_view>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "engine/tools/base/ToolIds.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"

namespace {

// Both names are compared with the current frame's name. ReadPointsArrayLine reads gradient groups
// under the first and polygon points under any other name, while FinishPointsArray acts only on
// these two.
constexpr char16_t kGradientOperation[] = u"Gradient";
constexpr char16_t kPolygonOperation[] = u"Selection Polygon";

bool IsPointsBlank(char16_t unit) {
  return unit == u'\t' || unit == u' ' || unit == u'\n' || unit == u'\r';
}

// A cursor over the current line as a whole string, so that the field readers, which take a
// line and an index, read from where the group stands.
struct PointsLine {
  // Held by reference, so the string must outlive the cursor; ReadPointsArrayLine keeps it in a
  // local for the whole line.
  const gCString& text;
  int64_t at = 0;

  char16_t Front() const { return text.CharAt(at); }
  bool AtEnd() const { return at >= text.GetLength(); }
  void SkipBlanks() {
    while (!AtEnd() && IsPointsBlank(Front())) ++at;
  }
  bool StartsWith(std::u16string_view word) const {
    // The cursor must not be past the end, or the unsigned length wraps. A remainder shorter than
    // the word simply compares unequal, because substr stops at the end.
    const std::u16string_view rest(text.Text() + at, static_cast<size_t>(text.GetLength() - at));
    return rest.substr(0, word.size()) == word;
  }
  // Where `word` next stands from the cursor, or -1.
  int64_t Find(std::u16string_view word) const {
    const std::u16string_view whole(text.Text(), static_cast<size_t>(text.GetLength()));
    // The search starts at the cursor but the result counts from the start of the line, so callers
    // can assign it to the cursor directly.
    const size_t found = whole.find(word, static_cast<size_t>(at));
    return found == std::u16string_view::npos ? -1 : static_cast<int64_t>(found);
  }
  // After the ")" that closes a group, or false without one.
  bool SkipPastClose() {
    // Takes the next ")" whatever the nesting, so a value with parentheses of its own has to be
    // stepped over first.
    const int64_t close = Find(u")");
    if (close < 0) return false;
    at = close + 1;
    return true;
  }
  // The blanks, then a "," and the blanks after it.
  void SkipSeparator() {
    // The comma is optional: "(1,2) (3,4)" and "(1,2), (3,4)" both leave the cursor on the second
    // "(". Trailing blanks are eaten too, so a line's end is seen as the end and not as a bad
    // group.
    SkipBlanks();
    if (Front() == u',') {
      ++at;
      SkipBlanks();
    }
  }
};

// The parenthesised group at the cursor, nesting counted; false when it never closes.
bool SkipParenthesised(PointsLine& line) {
  int32_t depth = 0;
  // Expects the cursor on a "(". In "(a(b)c)" the depth runs 1, 2, 1, 0 and the cursor stops just
  // after the last ")". Without a match it is left at the end of the line.
  for (; !line.AtEnd(); ++line.at) {
    const char16_t unit = line.Front();
    if (unit == u'(') ++depth;
    if (unit == u')' && --depth == 0) {
      ++line.at;
      return true;
    }
  }
  return false;
}

gCStatus ReadGradientMidpoint(CScriptManager& m, PointsLine& line, float* midpoint) {
  const int64_t key = line.Find(u"Mid:");
  if (key < 0) return kStatusBadParameter;
  line.at = key + 4;
  line.SkipBlanks();
  // The field readers take the index as a plain value and do not move the cursor. It therefore
  // still stands at the start of the midpoint here, which is how the test for "(" below can work.
  // For "Mid: (1/2))" the inner ")" is passed first and the group's own second; stopping at the
  // inner one would leave a ")" where the next group should begin.
  const gCStatus status = m.ReadRealField(line.text, line.at, midpoint);
  if (status != kStatusOk) return status;
  // A midpoint written as "(expression)" still ends at the group's own ")", not at its own.
  if (line.Front() == u'(' && !SkipParenthesised(line)) return kStatusBadParameter;
  if (!line.SkipPastClose()) return kStatusBadParameter;
  *midpoint = ClampGradientUnit(*midpoint);
  line.SkipSeparator();
  return kStatusOk;
}

// What both kinds of point end with: "Pos:", "Mid:", the group's ")", and a fresh id.
gCStatus ReadGradientPlace(CScriptManager& m, PointsLine& line, KVPointHead* point) {
  // "Pos:" has to come before "Mid:" in the group, since the midpoint is searched for from the
  // position onwards. Reading the midpoint is also what carries the cursor past the group's ")"
  // and separator.
  const int64_t pos = line.Find(u"Pos:");
  if (pos < 0) return kStatusBadParameter;
  const gCStatus status = m.ReadRealField(line.text, pos + 4, &point->position);
  if (status != kStatusOk) return status;
  line.at = pos + 4;
  point->position = ClampGradientUnit(point->position);
  const gCStatus mid = ReadGradientMidpoint(m, line, &point->midpoint);
  if (mid != kStatusOk) return mid;
  // Taken last, so a point whose text is malformed uses up no id.
  point->id = NextGradientPointId();
  return kStatusOk;
}

gCStatus ReadGradientColourGroup(CScriptManager& m, PointsLine& line) {
  CGradientDef& gradient = m.pendingGradient;
  // Refuses a point beyond the announced number before reading it: with 2 announced, the third
  // group fails. Too few are caught in FinishPointsArray, so the two checks together demand the
  // exact number.
  if (static_cast<uint32_t>(gradient.ColourPoints().Count()) >= m.announcedColourPoints)
    return kStatusBadParameter;
  KVGradientPoint point;
  point.position = 0.0f;
  point.midpoint = 0.5f;
  point.colourSource = kGradientFirstColour;
  int32_t source = 0;
  gCStatus status = m.ReadIntField(line.text, line.at, &source);
  if (status != kStatusOk) return status;
  // The unsigned comparison rejects negatives as well: -1 becomes 4294967295, so only 0, 1 and 2
  // pass.
  if (static_cast<uint32_t>(source) >= 3u) return kStatusBadParameter;
  point.colourSource = static_cast<uint32_t>(source);
  const int64_t rgb = line.Find(u"RGB:");
  if (rgb < 0) return kStatusBadParameter;
  float colour[3] = {0.0f, 0.0f, 0.0f};
  status = m.CScriptRuntime::ReadRealPoint3D(line.text, rgb + 4, colour);
  if (status != kStatusOk) return status;
  // The cursor stays inside the colour triple; the search for "Pos:" then steps over the triple's
  // own ")".
  line.at = rgb + 4;
  point.red = ClampGradientUnit(colour[0]);
  point.green = ClampGradientUnit(colour[1]);
  point.blue = ClampGradientUnit(colour[2]);
  status = ReadGradientPlace(m, line, &point);
  if (status != kStatusOk) return status;
  return gradient.ColourPoints().AddKey(point);
}

gCStatus ReadGradientAlphaGroup(CScriptManager& m, PointsLine& line) {
  CGradientDef& gradient = m.pendingGradient;
  // The same limit as for colour points, counted separately against the announced alpha points.
  if (static_cast<uint32_t>(gradient.AlphaPoints().Count()) >= m.announcedAlphaPoints)
    return kStatusBadParameter;
  KVAlphaPoint point;
  point.position = 0.0f;
  point.midpoint = 0.5f;
  point.alpha = 1.0f;
  gCStatus status = m.ReadRealField(line.text, line.at, &point.alpha);
  if (status != kStatusOk) return status;
  point.alpha = ClampGradientUnit(point.alpha);
  status = ReadGradientPlace(m, line, &point);
  if (status != kStatusOk) return status;
  return gradient.AlphaPoints().AddKey(point);
}

gCStatus ReadPolygonGroup(CScriptManager& m, PointsLine& line) {
  float xy[2] = {0.0f, 0.0f};
  // The cursor is still on the "(" here, unlike the gradient groups, whose "(" the caller has
  // already passed. The number of points is not limited here but compared once in
  // FinishPointsArray.
  const gCStatus status = m.CScriptRuntime::ReadRealPoint2D(line.text, line.at, xy);
  if (status != kStatusOk) return status;
  if (!line.SkipPastClose()) return kStatusBadParameter;
  line.SkipSeparator();
  return m.polygonPoints.Add(FPoint{xy[0], xy[1]});
}

}  // namespace

gCStatus CScriptManager::ReadPointsArrayLine() {
  // The rest of the line is taken into a local before the member is cleared, as the cursor refers
  // to it throughout. One line may hold several groups, but a group must close on the line it
  // starts on.
  const gCString text = lineRest.Rest();
  lineRest.Clear();
  PointsLine line{text};
  line.SkipBlanks();
  const bool gradient = context.frame.current.name == kGradientOperation;
  while (!line.AtEnd()) {
    // A "}" ends the reading without touching the points; they stay gathered until
    // FinishPointsArray uses them.
    if (line.Front() != u'(') return line.Front() == u'}' ? kStatusHandled : kStatusBadParameter;
    gCStatus status = kStatusOk;
    if (gradient) {
      ++line.at;
      line.SkipBlanks();
      if (line.StartsWith(u"Type:")) {
        line.at += 5;
        line.SkipBlanks();
        status = ReadGradientColourGroup(*this, line);
      } else if (line.StartsWith(u"Alpha:")) {
        line.at += 6;
        line.SkipBlanks();
        status = ReadGradientAlphaGroup(*this, line);
      } else {
        status = kStatusBadParameter;
      }
    } else {
      status = ReadPolygonGroup(*this, line);
    }
    if (status != kStatusOk) return status;
  }
  return kStatusHandled;
}

gCStatus CScriptManager::FinishPointsArray() {
  const gCString& operation = context.frame.current.name;
  if (operation == kPolygonOperation && polygonPoints.Count() > 0) {
    // Compared before the closing point is added, so the announced number counts the points as
    // written. An open square announced as 4 passes here and then grows to 5.
    if (static_cast<uint32_t>(polygonPoints.Count()) != pendingPolygonCount)
      return kStatusBadParameter;
    // Copies, not references: the first point is added to the same array it came from.
    const FPoint first = polygonPoints[0];
    const FPoint last = polygonPoints[polygonPoints.Count() - 1];
    if (last.x != first.x || last.y != first.y) {
      const gCStatus added = polygonPoints.Add(first);
      if (added != kStatusOk) return added;
    }
    // Runs after closing, so the repeated first point is transformed like the others and the
    // polygon still ends where it began.
    for (int32_t i = 0; i < polygonPoints.Count(); ++i) ApplyPlaybackTransform(polygonPoints[i]);
    FindToolRequest request;
    request.toolId = static_cast<int32_t>(kToolSelection);
    CScriptRuntime& self = *this;
    (void)self.ForwardToEngineNoFlag(engine_msg::kFindTool, scriptmsg::Param(&self),
                                     scriptmsg::Param(&request));
    // When no tool is filled in, the polygon is dropped without an error and the block still ends
    // normally.
    if (request.tool != nullptr) {
      const gCStatus selected = GetScriptInterfaceHost()->SelectPolygon(
          static_cast<CToolBase*>(request.tool), polygonPoints, pendingPolygonMode);
      if (selected != kStatusOk) return selected;
    }
  } else if (operation == kGradientOperation) {
    if (static_cast<uint32_t>(pendingGradient.ColourPoints().Count()) != announcedColourPoints ||
        static_cast<uint32_t>(pendingGradient.AlphaPoints().Count()) != announcedAlphaPoints)
      return kStatusBadParameter;
    // The message carries the address of this pointer, not of the gradient. The gradient is
    // emptied right after the call, so a receiver has to take what it needs while handling the
    // message.
    CGradientDef* slot = &pendingGradient;
    CScriptRuntime& self = *this;
    (void)self.ForwardToEngine(kMsgCurrentGradient, scriptmsg::Param(&self),
                               scriptmsg::Param(&slot));
    pendingGradient.Clear();
  }
  (void)polygonPoints.RemoveAll();
  return EndBlock();
}
