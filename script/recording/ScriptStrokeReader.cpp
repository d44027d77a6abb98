/*
 * Reads the lines inside a recorded stroke's blocks into playbackStroke and played_, and plays
 * samples as it goes. ReadStrokeEventLine picks the case from the current block id, and the
 * smaller readers find fields by key in the unread rest of the line. A stroke event's point is
 * held rather than played at once: the next point or tool property line plays it first, since it
 * belongs before them. Positions, angles and directions pass through the playback transform while
 * being read, so the stored values are already those of the playing painting.
 */
#include <cmath>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptManagerMessages.h"

namespace {

// These must match the ids found in context.frame.current.blockId, which ReadStrokeEventLine
// switches on.
constexpr int32_t kBlockStrokeEvent = 8;
constexpr int32_t kBlockStrokeHeader = 9;
constexpr int32_t kBlockSmooth = 10;
constexpr int32_t kBlockPrevA = 11;
constexpr int32_t kBlockPrevB = 12;
constexpr int32_t kBlockOldHead = 13;
constexpr int32_t kBlockNewHead = 14;
constexpr int32_t kBlockEventPoint = 15;
constexpr int32_t kBlockRecorded = 16;
constexpr int32_t kBlockRandSeed = 17;
// Limits both the announced count and the number of samples a Smooth block may add to the step
// window.
constexpr int32_t kMostSmoothingSamples = 20;
constexpr uint32_t kMsgPlaybackStrokeDone = 0xFF001056u;
// Marks a position that was never set. It is compared exactly, and the stroke player skips a
// sample whose two coordinates hold this same value, so the two constants must stay equal.
constexpr float kUnsetPoint = -1e20f;
constexpr float kTurn = 6.2831855f;

// Lengths that follow the playing painting's size rather than the recorded one's.
constexpr uint32_t kScaledProperties[] = {3000000060u, 3000000085u, 3000000100u};

// Where `key` ends in `line`, or -1 when the line lacks it.
int64_t AfterKey(const gCString& line, const char16_t* key) {
  int64_t n = 0;
  while (key[n]) ++n;
  const int64_t length = line.GetLength();
  // The first match wins and the character before it is not looked at, so a new key must not end
  // in an existing one: "XPr:" would also be found as "Pr:". A key longer than the line gives no
  // pass at all and so -1.
  for (int64_t at = 0; at + n <= length; ++at) {
    int64_t k = 0;
    while (k < n && line.CharAt(at + k) == key[k]) ++k;
    if (k == n) return at + n;
  }
  return -1;
}

float Clamp01(float value) {
  // Written as a negation so that NaN, which fails every comparison, also becomes 0.
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

// A turn in 0..1 turned further by the playback transform's rotation.
float Turned(float turns, float rotation) {
  // The rotation is in radians and the field in turns. Half a turn added to 0.75 gives 1.25 and so
  // 0.25; half a turn back from 0.25 gives -0.25, which fmod leaves negative and the next line
  // makes 0.75.
  float r = std::fmod(rotation / kTurn + turns, 1.0f);
  if (r < 0.0f) r += 1.0f;
  return r;
}

// The fields of the current line: what stands before the block's closing tag, which the
// expression reader would otherwise take for a comparison.
gCString FieldsOf(const ScriptText& rest) {
  for (int64_t at = 0; at + 1 < rest.Length(); ++at)
    if (rest.At(at) == u'<' && rest.At(at + 1) == u'/') return rest.Take(at);
  return rest.Rest();
}

bool IsUnset(const FPoint& point) { return point.x == kUnsetPoint && point.y == kUnsetPoint; }

// The reader's defaults of a sample: position unset, pressure, tilt and tangent pressure 1.
PenState DefaultReadSample() {
  PenState pen;
  pen.x = pen.y = kUnsetPoint;
  pen.pressure = 1.0f;
  pen.tilt = 1.0f;
  pen.azimuth = 0.0f;
  pen.state = 0;
  pen.twist = 0.0f;
  pen.tangentPressure = 1.0f;
  pen.button = 0;
  return pen;
}

}  // namespace

// Fields may stand in any order, and a missing one leaves the caller's value alone, so what the
// caller puts in beforehand is the default. A failure can come after some fields were stored; the
// stroke event case therefore reads into copies and keeps them only on success.
gCStatus CScriptManager::ReadStrokePoint(PenState* sample, uint32_t* marker, uint32_t* button) {
  const gCString line = FieldsOf(lineRest);
  gCStatus status = kStatusOk;
  int64_t at = AfterKey(line, u"Loc:");
  if (at >= 0) {
    float x = 0.0f;
    float y = 0.0f;
    status = ReadRealPoint2D(line, at, &x, &y);
    if (status != kStatusOk) return status;
    FPoint point{x, y};
    // While placeNextStroke is set, placePoint is still the pressed position and must not be
    // added. Once the event point has been read it is an offset, added here before the transform.
    if (placeNextStroke == 0 && !IsUnset(placePoint)) {
      point.x += placePoint.x;
      point.y += placePoint.y;
    }
    ApplyPlaybackTransform(point);
    sample->x = point.x;
    sample->y = point.y;
  }
  const float rotation = scriptState.transform.rotation;
  struct Field {
    const char16_t* key;
    float* value;
    bool turned;
  } fields[] = {{u"Pr:", &sample->pressure, false},
                {u"Ti:", &sample->tilt, false},
                {u"Ro:", &sample->azimuth, true},
                {u"Fw:", &sample->tangentPressure, false},
                {u"Bt:", &sample->twist, true}};
  for (const Field& field : fields) {
    at = AfterKey(line, field.key);
    if (at < 0) continue;
    float value = 0.0f;
    status = ReadRealField(line, at, &value);
    if (status != kStatusOk) return status;
    // Clamping comes before turning, so a full turn of 1.0 is kept by the clamp and then wraps to
    // 0 when the painting is not rotated.
    value = Clamp01(value);
    *field.value = field.turned ? Turned(value, rotation) : value;
  }
  struct Flag {
    const char16_t* key;
    uint32_t* value;
  } flags[] = {{u"Rv:", marker}, {u"Iv:", button}};
  for (const Flag& flag : flags) {
    at = AfterKey(line, flag.key);
    // A null target means the caller has no use for that flag; smoothing samples and heads pass
    // none for the button.
    if (at < 0 || !flag.value) continue;
    uint32_t value = 0;
    status = ReadFlagField(line, at, &value);
    if (status != kStatusOk) return status;
    *flag.value = value;
  }
  return kStatusOk;
}

// Like ReadStrokePoint, it changes only what the line names. peakKnown is set here but never
// cleared, so the caller decides when an earlier peak stops counting.
gCStatus CScriptManager::ReadPointTiming(uint32_t* time, int32_t* stepsBefore, int32_t* moves,
                                         float* peak, bool* peakKnown) {
  const gCString line = FieldsOf(lineRest);
  struct Count {
    const char16_t* key;
    int32_t* value;
  } counts[] = {{u"Sb:", stepsBefore}, {u"Mv:", moves}};
  // Negative counts are raised to 0. The caller's starting -1 for stepsBefore therefore survives
  // only when the line has no "Sb:" field.
  for (const Count& count : counts) {
    const int64_t at = AfterKey(line, count.key);
    if (at < 0) continue;
    int32_t value = 0;
    const gCStatus status = ReadIntField(line, at, &value);
    if (status != kStatusOk) return status;
    *count.value = value < 0 ? 0 : value;
  }
  int64_t at = AfterKey(line, u"Tm:");
  if (at >= 0) {
    const gCStatus status = ReadUIntField(line, at, time);
    if (status != kStatusOk) return status;
  }
  at = AfterKey(line, u"Pk:");
  if (at >= 0) {
    const gCStatus status = ReadRealField(line, at, peak);
    if (status != kStatusOk) return status;
    *peakKnown = true;
  }
  return kStatusOk;
}

gCStatus CScriptManager::ReadStrokeStart() {
  const gCString line = FieldsOf(lineRest);
  // Filled apart and stored once every field has been read, so a bad field leaves played_ as it
  // was, and a missing one falls back to its default rather than to the last stroke's value.
  StrokeStartState start;
  uint32_t every = 0;
  struct Field {
    const char16_t* key;
    uint32_t* value;
    bool flag;
  } fields[] = {{u"Tk:", &every, true},
                {u"Al:", &start.alternate, true},
                {u"Hv:", &start.hoverPrimed, true},
                {u"Dt:", &start.travel, false},
                {u"Ls:", &start.sinceStep, false}};
  for (const Field& field : fields) {
    const int64_t at = AfterKey(line, field.key);
    if (at < 0) continue;
    const gCStatus status =
        field.flag ? ReadFlagField(line, at, field.value) : ReadUIntField(line, at, field.value);
    if (status != kStatusOk) return status;
  }
  played_.start = start;
  played_.everySample = every != 0;
  return kStatusOk;
}

// Reads the head's pen through ReadStrokePoint and then its two vectors. Here a missing position
// means (0, 0), not the unset mark.
gCStatus CScriptManager::ReadStrokeHeadState(StrokeState* head) {
  PenState pen;
  pen.x = pen.y = 0.0f;
  pen.pressure = pen.tilt = pen.tangentPressure = 1.0f;
  uint32_t marker = 0;
  gCStatus status = ReadStrokePoint(&pen, &marker, nullptr);
  if (status != kStatusOk) return status;
  head->head.pen = pen;
  head->head.corner = marker;
  const gCString line = FieldsOf(lineRest);
  // The vectors get the rotation alone, without scale or offset. At a quarter turn (1, 0) becomes
  // (0, 1).
  const float a = scriptState.transform.rotation;
  const float c = std::cos(a);
  const float s = std::sin(a);
  float* targets[] = {head->direction, head->normal};
  const char16_t* keys[] = {u"Dr:", u"Hd:"};
  for (int i = 0; i < 2; ++i) {
    const int64_t at = AfterKey(line, keys[i]);
    if (at < 0) continue;
    float x = 0.0f;
    float y = 0.0f;
    status = ReadRealPoint2D(line, at, &x, &y);
    if (status != kStatusOk) return status;
    // Directions turn with the painting but keep their length.
    targets[i][0] = x * c - y * s;
    targets[i][1] = x * s + y * c;
  }
  return kStatusOk;
}

// Sends one property to the engine, multiplying lengths by the playback scale first. With announce
// at 1 the follow-up message goes out at once; otherwise toolPropertiesChanged remembers that it
// is still owed.
gCStatus CScriptManager::ApplyToolProperty(uint32_t propertyId, float value, uint32_t announce) {
  ToolPropertyRecord record;
  record.id = propertyId;
  record.value = value;
  for (uint32_t scaled : kScaledProperties)
    if (propertyId == scaled)
      record.value *=
          ScriptPlaybackScaleSize(scriptState.transform, playbackScaleX, playbackScaleY);
  (void)CScriptRuntime::ForwardToEngine(engine_msg::kToolPropertyChange, SelfParam(),
                                        scriptmsg::Param(&record));
  if (announce == 1) {
    (void)CScriptRuntime::ForwardToEngine(kMsgPlaybackStrokeDone, 0, 0);
    toolPropertiesChanged = 0;
  } else {
    toolPropertiesChanged = 1;
  }
  return kStatusOk;
}

// Returns kStatusHandled once a line has been taken in and cut back to its closing tag. A tool
// property returns earlier, with the result of ApplyToolProperty.
gCStatus CScriptManager::ReadStrokeEventLine() {
  const int32_t block = context.frame.current.blockId;
  CStrokeRecord& record = playbackStroke;
  gCStatus status = kStatusOk;
  switch (block) {
    case kBlockStrokeEvent: {
      if (lineRest.StartsWith(u"ToolProp")) {
        lineRest.Skip(8);
        lineRest.TrimFront();
        if (lineRest.Front() != u'{') return kStatusReadWrite;
        lineRest.Skip(1);
        lineRest.TrimFront();
        // With "12,0.5 }" left, the brace is at 7 and the first 6 characters, "12,0.5", are the
        // value.
        const int64_t close = lineRest.FindOneOf(u"}");
        if (close < 0) return kStatusReadWrite;
        // The value ends one character before the brace: the blank a writer puts there, or
        // the value's own last character when it touches the brace.
        const gCString value = lineRest.Take(close > 0 ? close - 1 : 0);
        lineRest.Skip(close + 1);
        const int64_t comma = value.FindOneOf(gCString(u","));
        if (comma < 0) return kStatusFailure;
        uint32_t id = 0;
        float amount = 0.0f;
        status = ReadUIntField(value.Left(comma), 0, &id);
        if (status == kStatusOk) status = ReadRealField(value, comma + 1, &amount);
        if (status != kStatusOk) return status;
        // The sample before the property was painted with the old value.
        status = PlayHeldStrokePoint();
        if (status != kStatusOk && status != kStatusHandled) return status;
        // Leaves before the cut at the end of this method, so whatever follows the brace stays in
        // lineRest.
        return ApplyToolProperty(id, amount, 0);
      }
      // The line is read before the held sample plays: it says how many steps the tool made
      // after that sample.
      PenState pen = record.down.pen;
      // The pen, marker, button and time start from the held sample, so a point line needs to name
      // only what changed.
      uint32_t marker = record.down.corner;
      uint32_t button = record.inverted;
      uint32_t time = played_.heldTime;
      // Stays -1 when the line does not give the number of steps.
      int32_t stepsBefore = -1;
      status = ReadStrokePoint(&pen, &marker, &button);
      if (status == kStatusOk)
        status =
            ReadPointTiming(&time, &stepsBefore, &played_.moves, &played_.peak, &played_.peakKnown);
      if (status != kStatusOk) return status;
      // Must run before the record is overwritten below, because the player takes its sample from
      // record.down.pen.
      status = PlayHeldStrokePoint(stepsBefore);
      if (status != kStatusOk && status != kStatusHandled) return status;
      record.down.pen = pen;
      record.down.corner = marker;
      record.inverted = button;
      played_.heldTime = time;
      // The new sample now waits for the next line. A pen down or pen up clears this mark without
      // playing it separately.
      strokePointHeld_ = true;
      break;
    }
    case kBlockStrokeHeader:
      break;
    case kBlockEventPoint: {
      // The first point starts from the defaults, so nothing of an earlier stroke's sample carries
      // over.
      PenState pen = DefaultReadSample();
      uint32_t marker = 0;
      uint32_t button = 0;
      status = ReadStrokePoint(&pen, &marker, &button);
      if (status != kStatusOk) return status;
      if (placeNextStroke != 0) {
        // The user's press places the stroke: every later sample moves by the same offset.
        const FPoint place = placePoint;
        // Turns the pressed position into an offset. A press at (100, 50) with the first point at
        // (30, 20) gives (70, 30), and a later point read as (32, 21) then goes into the transform
        // as (102, 51).
        placePoint = FPoint{place.x - pen.x, place.y - pen.y};
        pen.x = place.x;
        pen.y = place.y;
        // Cleared only after the offset is stored, since this is what lets ReadStrokePoint start
        // adding it.
        placeNextStroke = 0;
      }
      record.down.pen = pen;
      record.down.corner = marker;
      record.inverted = button;
      // Reads the same line again: lineRest is not cut until the end of the method, so the start
      // fields can stand beside the point's own.
      status = ReadStrokeStart();
      if (status != kStatusOk) return status;
      break;
    }
    case kBlockRecorded: {
      uint32_t flag = 0;
      status = ReadFlagField(FieldsOf(lineRest), 0, &flag);
      if (status != kStatusOk) return status;
      record.flag = flag;
      break;
    }
    case kBlockRandSeed: {
      const gCString line = FieldsOf(lineRest);
      const int64_t comma = line.FindOneOf(gCString(u","));
      int32_t first = 0;
      status = ReadIntField(comma >= 0 ? line.Left(comma) : line, 0, &first);
      if (status != kStatusOk) return status;
      if (comma < 0) return kStatusBadParameter;
      int32_t second = 0;
      status = ReadIntField(line, comma + 1, &second);
      if (status != kStatusOk) return status;
      // Read as signed and stored as unsigned, so -1 becomes 0xFFFFFFFF. When both words are that
      // value, the player leaves the tool's generator as it stands.
      record.random[0] = static_cast<uint32_t>(first);
      record.random[1] = static_cast<uint32_t>(second);
      break;
    }
    case kBlockSmooth: {
      if (lineRest.StartsWith(u"Count:")) {
        float count = 0.0f;
        status = ReadRealField(FieldsOf(lineRest), 6, &count);
        if (status != kStatusOk) return status;
        // Truncated, and held to what a Smooth block may hold.
        int32_t n = 0;
        // Limited before the conversion, because turning a float too large for an integer is
        // undefined. 7.9 gives 7 and 35 gives 20, while a negative count or NaN stays 0.
        if (count >= static_cast<float>(kMostSmoothingSamples))
          n = kMostSmoothingSamples;
        else if (count > 0.0f)
          n = static_cast<int32_t>(count);
        announcedSmoothCount = static_cast<uint32_t>(n);
      } else if (lineRest.StartsWith(u"Loc:")) {
        // Tested before the sample is read, so the twentieth is accepted and a twenty-first stops
        // with an error.
        if (record.stepWindow.Count() >= kMostSmoothingSamples) {
          ReportError(gCString(u"Too many smoothing points."));
          return kStatusCancelled;
        }
        StrokeSample sample;
        sample.pen = DefaultReadSample();
        status = ReadStrokePoint(&sample.pen, &sample.corner, nullptr);
        if (status != kStatusOk) return status;
        status = record.stepWindow.Add(sample);
        if (status != kStatusOk) return status;
        ++smoothSamplesRead;
      }
      break;
    }
    case kBlockPrevA:
    case kBlockPrevB: {
      // Read straight into the record, so fields the line lacks keep the values already there.
      StrokeSample& sample = block == kBlockPrevA ? record.newest : record.previous;
      status = ReadStrokePoint(&sample.pen, &sample.corner, nullptr);
      if (status != kStatusOk) return status;
      break;
    }
    case kBlockOldHead:
    case kBlockNewHead: {
      StrokeState head;
      status = ReadStrokeHeadState(&head);
      if (status != kStatusOk) return status;
      // The head is first parsed on its own, so a bad line leaves the record's state untouched.
      StrokeState& target = block == kBlockOldHead ? record.previousState : record.currentState;
      // Only the written fields: the head's tables stay the tool's.
      target.head = head.head;
      target.direction[0] = head.direction[0];
      target.direction[1] = head.direction[1];
      target.normal[0] = head.normal[0];
      target.normal[1] = head.normal[1];
      break;
    }
    default:
      return kStatusBadParameter;
  }
  // The parser meets the block's closing tag next, or the next line.
  const int64_t close = lineRest.FindOneOf(u"<");
  // A lone "<" is passed over. In "x<y</P>" the one at 1 has no slash after it, so the cut falls
  // at 3 and "</P>" is left for the parser.
  int64_t cut = -1;
  for (int64_t at = close; at >= 0 && at + 1 < lineRest.Length();
       at = lineRest.FindOneOf(u"<", at + 1)) {
    if (lineRest.At(at + 1) == u'/') {
      cut = at;
      break;
    }
  }
  if (cut >= 0) {
    lineRest.Skip(cut);
  } else {
    // No closing tag on this line, so all of it has been used.
    lineRest.Clear();
  }
  return kStatusHandled;
}
