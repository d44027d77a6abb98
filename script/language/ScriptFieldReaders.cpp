/*
 * Turns the text of a field in a script line into a number, flag, string or tuple, and maps
 * recorded points and lengths onto the canvas in play. Scalar and string readers cut the value out
 * with FieldValue, while tuple readers look for a "(" themselves; both then hand the text and the
 * runtime's Lookup() to a ScriptEval function and pass its status back. The transform functions
 * keep no state: the runtime's member supplies its own transform and playback factors.
 * RestoreStateColour compares the engine's colour with the saved one and sends the saved one only
 * on a difference.
 */
#include "script/language/ScriptFieldReaders.h"

#include <cmath>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"

namespace {

constexpr uint32_t kMsgMetallic = 0xFF00107A;     // b: f32
constexpr uint32_t kMsgColour = 0xFF001174;       // b: CColourValue*
constexpr uint32_t kMsgHueLightSat = 0xFF001176;  // b: three f32

// Folds A to Z only; other letters come back unchanged, which is enough for the ASCII flag words.
char16_t Lower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The evaluator knows the flag words in lower case only; a recorded or hand-written field may
// use any case.
void LowerLeadingFlagWord(gCString& text, int64_t start) {
  static constexpr const char16_t* kWords[] = {u"yes", u"no", u"true", u"false"};
  for (const char16_t* word : kWords) {
    // A mismatch ends the count early and leaves word[n] non-zero, so only a whole word gets past
    // the next test.
    int64_t n = 0;
    while (word[n] && Lower(text.CharAt(start + n)) == word[n]) ++n;
    if (word[n]) continue;
    const char16_t after = text.CharAt(start + n);
    // The word must end here, at the end of the text or at a separator, or a longer name that
    // merely begins with "no" would have its first letters changed.
    bool separator = after == u'\0';
    for (const char16_t* s = kScriptNameSeparators; *s && !separator; ++s) separator = *s == after;
    if (!separator) continue;
    // The word is rewritten in place at the same length: "TRUE" becomes "true" and what follows
    // keeps its index and its case.
    for (int64_t i = 0; i < n; ++i) text.Buffer()[start + i] = word[i];
    return;
  }
}

// The value text from `index`: leading blanks gone, and trailing ones too unless it is a group.
gCString FieldValue(const gCString& line, int64_t index, bool trimBack) {
  // A negative index reads from the start and one past the end gives an empty value, so the
  // evaluator decides what an empty field means.
  gCString value = index < line.GetLength() ? line.MidToEnd(index < 0 ? 0 : index) : gCString();
  value.TrimLeftSet(gCString(kScriptBlanks));
  if (trimBack && value.CharAt(0) != u'(') value.TrimRightSet(gCString(kScriptBlanks));
  if (value.HasBuffer()) LowerLeadingFlagWord(value, 0);
  return value;
}

// The evaluator is a parameter, so the real, integer and flag readers share the same trimming and
// lookup and differ only in the function and output type they pass.
template <typename T, typename Eval>
gCStatus ReadScalar(CScriptRuntime& runtime, const gCString& line, int64_t index, T* out,
                    Eval eval) {
  const gCString value = FieldValue(line, index, true);
  ScriptText text(value);
  ScriptLookup lookup = runtime.Lookup();
  return eval(out, text, lookup);
}

// Reads `count` values split by commas from the first "(" at or after `index`. For "pt: (3, 4)"
// and index 0 the "(" is found at 4 and the evaluator gets "3, 4)". Values evaluated before a
// failing one are already in `members`, so a caller must not use the array unless the status is
// kStatusOk.
template <typename T, typename Eval>
gCStatus ReadTuple(CScriptRuntime& runtime, const gCString& line, int64_t index, T* members,
                   int32_t count, Eval eval) {
  // Unlike FieldValue, a bad index is an error here, since without a "(" there is no tuple to
  // evaluate.
  if (line.IsEmpty() || index < 0 || index >= line.GetLength()) return kStatusReadWrite;
  int64_t open = index;
  while (open < line.GetLength() && line.CharAt(open) != u'(') ++open;
  if (open >= line.GetLength()) return kStatusReadWrite;
  ScriptText text(line.Text() + open + 1, line.GetLength() - open - 1);
  ScriptLookup lookup = runtime.Lookup();
  for (int32_t i = 0; i < count; ++i) {
    text.TrimFront();
    const gCStatus status = eval(&members[i], text, lookup);
    if (status != kStatusOk) return status;
    text.TrimFront();
    // The last value must be followed by ")" and the others by a comma, so too few or too many
    // values both give kStatusBadParameter.
    const char16_t expected = i + 1 < count ? u',' : u')';
    if (text.Front() != expected) return kStatusBadParameter;
    if (i + 1 < count) text.Skip(1);
  }
  return kStatusOk;
}

// The evaluator delivers 32 raw bits; the cast reads them as signed, so 0xFFFFFFFF becomes -1. On
// failure `out` is left alone.
gCStatus EvalSigned(int32_t* out, ScriptText& text, ScriptLookup& lookup) {
  uint32_t bits = 0;
  const gCStatus status = ScriptEvalInt(&bits, text, lookup);
  if (status == kStatusOk) *out = static_cast<int32_t>(bits);
  return status;
}

}  // namespace

float ClampScriptScale(float factor) {
  // The negated test also catches NaN, which fails every comparison: NaN, zero and negative
  // factors all become 0.01.
  if (!(factor > 0.01f)) return 0.01f;
  return factor > 100.0f ? 100.0f : factor;
}

void ApplyScriptPlaybackTransform(const ScriptPlaybackTransform& t, float playbackScaleX,
                                  float playbackScaleY, FPoint& point) {
  // Untouched, the transform leaves the point as it is: taking the centre off and putting it
  // back in float would move it by an ulp or two, and a recorded stroke would not come back.
  if (ClampScriptScale(t.scaleX) == 1.0f && ClampScriptScale(t.scaleY) == 1.0f &&
      t.rotation == 0.0f && t.offsetX == 0.0f && t.offsetY == 0.0f &&
      ClampScriptScale(playbackScaleX) == 1.0f && ClampScriptScale(playbackScaleY) == 1.0f)
    return;
  // The centre and offset are in recorded coordinates, so the playback factors come last. With
  // centre (100, 50), scale 2, no rotation, offset (10, 0) and playback factors 0.5, the point
  // (110, 50) goes to x 10, 20, 130 and then 65, and y ends at 25.
  float x = point.x - t.centreX;
  float y = point.y - t.centreY;
  // Scaling comes before the rotation, so unequal factors act along the unrotated axes: (10, 0)
  // from the centre with scales 2 and 1 and a quarter turn ends at about (0, 20), not (0, 10).
  x = x * ClampScriptScale(t.scaleX);
  y = y * ClampScriptScale(t.scaleY);
  const float c = std::cos(t.rotation);
  const float s = std::sin(t.rotation);
  // Both results need the unrotated x and y, so neither may be overwritten before the other is
  // worked out.
  const float rx = c * x - s * y;
  const float ry = s * x + c * y;
  x = rx + t.centreX + t.offsetX;
  y = ry + t.centreY + t.offsetY;
  point.x = x * ClampScriptScale(playbackScaleX);
  point.y = y * ClampScriptScale(playbackScaleY);
}

float ScriptPlaybackScaleSize(const ScriptPlaybackTransform& t, float playbackScaleX,
                              float playbackScaleY) {
  // Scales 2 and 4 with playback factors 1 and 0.5 give 3 * 0.75 = 2.25. As in ClampScriptScale,
  // the negated test below sends NaN to the lower bound.
  const float size = (t.scaleX + t.scaleY) * 0.5f * ((playbackScaleX + playbackScaleY) * 0.5f);
  if (!(size > 0.001f)) return 0.001f;
  return size >= 1000.0f ? 1000.0f : size;
}

gCStatus CScriptRuntime::ReadRealField(const gCString& line, int64_t index, float* out) {
  return ReadScalar(*this, line, index, out, ScriptEvalReal);
}
gCStatus CScriptRuntime::ReadIntField(const gCString& line, int64_t index, int32_t* out) {
  return ReadScalar(*this, line, index, out, EvalSigned);
}
gCStatus CScriptRuntime::ReadUIntField(const gCString& line, int64_t index, uint32_t* out) {
  return ReadScalar(*this, line, index, out, ScriptEvalUInt);
}
gCStatus CScriptRuntime::ReadFlagField(const gCString& line, int64_t index, uint32_t* out) {
  return ReadScalar(*this, line, index, out, ScriptEvalFlag);
}
// Trailing blanks are kept, unlike in the scalar readers, and left to the evaluator, as they may
// belong to the string.
gCStatus CScriptRuntime::ReadStringField(const gCString& line, int64_t index, gCString* out) {
  const gCString value = FieldValue(line, index, false);
  ScriptText text(value);
  ScriptLookup lookup = Lookup();
  return ScriptEvalString(out, text, lookup);
}

// `out` must have room for the number of values passed to ReadTuple: two here, three for the 3D
// points and four for the rectangles.
gCStatus CScriptRuntime::ReadRealPoint2D(const gCString& line, int64_t index, float* out) {
  return ReadTuple(*this, line, index, out, 2, ScriptEvalReal);
}
gCStatus CScriptRuntime::ReadUIntPoint2D(const gCString& line, int64_t index, uint32_t* out) {
  return ReadTuple(*this, line, index, out, 2, ScriptEvalUInt);
}
gCStatus CScriptRuntime::ReadRealPoint3D(const gCString& line, int64_t index, float* out) {
  return ReadTuple(*this, line, index, out, 3, ScriptEvalReal);
}
gCStatus CScriptRuntime::ReadUIntPoint3D(const gCString& line, int64_t index, uint32_t* out) {
  return ReadTuple(*this, line, index, out, 3, ScriptEvalUInt);
}
gCStatus CScriptRuntime::ReadRealRect(const gCString& line, int64_t index, float* out) {
  return ReadTuple(*this, line, index, out, 4, ScriptEvalReal);
}
gCStatus CScriptRuntime::ReadUIntRect(const gCString& line, int64_t index, uint32_t* out) {
  return ReadTuple(*this, line, index, out, 4, ScriptEvalUInt);
}

void CScriptRuntime::ApplyPlaybackTransform(FPoint& point) const {
  ApplyScriptPlaybackTransform(scriptState.transform, playbackScaleX, playbackScaleY, point);
}

gCStatus CScriptRuntime::RestoreStateColour() {
  const auto self = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
  // The engine fills these through the pointers sent below. Its statuses are ignored, so a request
  // it does not answer leaves zeros to be compared.
  float metallic = 0.0f;
  float hls[3] = {0.0f, 0.0f, 0.0f};
  (void)ForwardToEngineNoFlag(kMsgMetallic, self,
                              static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&metallic)));
  (void)ForwardToEngineNoFlag(kMsgHueLightSat, self,
                              static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hls)));
  const CColourValue& colour = scriptState.colour;
  if (metallic == scriptState.metallic && hls[0] == colour.hue && hls[1] == colour.lightness &&
      hls[2] == colour.saturation) {
    return kStatusOk;
  }
  // Copies are sent, so whatever the receiver does through the pointers cannot change the saved
  // state.
  CColourValue sent = colour;
  float sentMetallic = scriptState.metallic;
  (void)ForwardToEngine(kMsgColour, self,
                        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&sent)));
  (void)ForwardToEngine(kMsgMetallic, self,
                        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&sentMetallic)));
  return kStatusOk;
}
