/*
 * Reads the named values of one recorded command and carries the players' messages to the engine
 * and the interface. A read looks up its key in the text and hands the position after it to the
 * script runtime. An absent key returns OK and leaves the caller's variable alone, so players set
 * their defaults first and read afterwards. Real numbers must also be finite, and are stored once
 * the whole value has passed. The message helpers return 0 when there is no target, and pointers
 * travel inside the integer parameters.
 */
#include "script/recording/detail/ScriptPlayFields.h"

#include <cmath>
#include <string_view>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CAppBase.h"
#include "script/language/ScriptFieldReaders.h"
#include "script/recording/CScriptManager.h"

namespace scriptplay {

namespace {

bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// A failed read keeps its own status; the numbers are looked at after a successful one.
gCStatus Finite(gCStatus status, const float* values, int count) {
  if (status != kStatusOk) return status;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return kStatusBadParameter;
  return kStatusOk;
}

}  // namespace

// A plain search for the first match, without regard to word boundaries: "Idx:" is also found
// inside "LayerIdx:", so a key must not be the tail of an earlier field's name. For "Idx: 5" the
// match is at 0 and the result is 4, the blank before the number.
int64_t CommandFields::Find(const char16_t* key) const {
  const std::u16string_view text(text_.Text(), static_cast<size_t>(text_.GetLength()));
  const std::u16string_view wanted(key);
  const size_t at = text.find(wanted);
  if (at == std::u16string_view::npos) return -1;
  return static_cast<int64_t>(at + wanted.size());
}

gCStatus CommandFields::Real(const char16_t* key, float* value) {
  const int64_t at = Find(key);
  if (at < 0) return kStatusOk;
  float read = *value;
  const gCStatus status =
      Finite(manager_.CScriptRuntime::ReadRealField(text_, at, &read), &read, 1);
  if (status == kStatusOk) *value = read;
  return status;
}

gCStatus CommandFields::Int(const char16_t* key, int32_t* value) {
  const int64_t at = Find(key);
  return at < 0 ? kStatusOk : manager_.CScriptRuntime::ReadIntField(text_, at, value);
}

gCStatus CommandFields::UInt(const char16_t* key, uint32_t* value) {
  const int64_t at = Find(key);
  return at < 0 ? kStatusOk : manager_.CScriptRuntime::ReadUIntField(text_, at, value);
}

gCStatus CommandFields::Flag(const char16_t* key, uint32_t* value) {
  const int64_t at = Find(key);
  return at < 0 ? kStatusOk : manager_.CScriptRuntime::ReadFlagField(text_, at, value);
}

gCStatus CommandFields::String(const char16_t* key, gCString* value) {
  const int64_t at = Find(key);
  return at < 0 ? kStatusOk : manager_.CScriptRuntime::ReadStringField(text_, at, value);
}

gCStatus CommandFields::RealPair(const char16_t* key, float* x, float* y) {
  const int64_t at = Find(key);
  if (at < 0) return kStatusOk;
  // Starts from the caller's values and is copied back when both numbers are good, so a failure
  // does not leave one new coordinate beside an old one.
  float pair[2] = {*x, *y};
  const gCStatus status =
      Finite(manager_.CScriptRuntime::ReadRealPoint2D(text_, at, pair), pair, 2);
  if (status != kStatusOk) return status;
  *x = pair[0];
  *y = pair[1];
  return kStatusOk;
}

gCStatus CommandFields::UIntPair(const char16_t* key, uint32_t* x, uint32_t* y) {
  const int64_t at = Find(key);
  if (at < 0) return kStatusOk;
  uint32_t pair[2] = {*x, *y};
  const gCStatus status = manager_.CScriptRuntime::ReadUIntPoint2D(text_, at, pair);
  if (status != kStatusOk) return status;
  *x = pair[0];
  *y = pair[1];
  return kStatusOk;
}

gCStatus CommandFields::RealRect(const char16_t* key, float out[4]) {
  const int64_t at = Find(key);
  if (at < 0) return kStatusOk;
  float rect[4] = {out[0], out[1], out[2], out[3]};
  const gCStatus status = Finite(manager_.CScriptRuntime::ReadRealRect(text_, at, rect), rect, 4);
  if (status != kStatusOk) return status;
  for (int i = 0; i < 4; ++i) out[i] = rect[i];
  return kStatusOk;
}

gCStatus CommandFields::MappedPoint(const char16_t* key, FPoint* point) {
  // Tested ahead of RealPair, which also returns OK for an absent key: without this line the
  // caller's default would be moved by the playback transform.
  if (!Has(key)) return kStatusOk;
  FPoint read = *point;
  const gCStatus status = RealPair(key, &read.x, &read.y);
  if (status != kStatusOk) return status;
  manager_.ApplyPlaybackTransform(read);
  // A finite point can still overflow under a large transform.
  if (!std::isfinite(read.x) || !std::isfinite(read.y)) return kStatusBadParameter;
  *point = read;
  return kStatusOk;
}

gCStatus CommandFields::ShownIndex(uint32_t* index, uint32_t* visible, bool* given) {
  *given = false;
  if (!Has(u"Idx:")) return kStatusOk;
  gCStatus status = UInt(u"Idx:", index);
  // Idx without Visible returns OK with the index filled in and given still false, so callers must
  // look at given and not just at the status.
  if (status != kStatusOk || !Has(u"Visible:")) return status;
  status = Flag(u"Visible:", visible);
  *given = status == kStatusOk;
  return status;
}

bool CommandFields::OpensBlock(const char16_t* key) const {
  // Blanks and line breaks may stand between the key and the brace; any other character there
  // means that no block opens.
  int64_t at = Find(key);
  if (at < 0) return false;
  while (at < text_.GetLength() && IsBlank(text_.CharAt(at))) ++at;
  return text_.CharAt(at) == u'{';
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. The sum is made in double because a
// float cannot hold 8388609.5 and would give 8388610. NaN gives 0.
int32_t RoundToInt32(float value) {
  if (std::isnan(value)) return 0;
  const double v = static_cast<double>(value);
  return SaturateToInt32(v >= 0.0 ? v + 0.5 : v - 0.5);
}

float SizeFactor(const CScriptManager& manager) {
  return ScriptPlaybackScaleSize(manager.scriptState.transform, manager.playbackScaleX,
                                 manager.playbackScaleY);
}

float Limit(float value, float low, float high) {
  // Written as a negated comparison so that NaN, which compares false with everything, ends up at
  // low. A value of 0 with the range 0.001 to 1000 gives 0.001.
  if (!(value > low)) return low;
  return value > high ? high : value;
}

gCString AppString(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

// The parameter is a bare number: sender and receiver must agree on the type behind it, and the
// object must live until the message has been handled.
uint64_t Param(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

int64_t ToEngine(uint32_t id, uint64_t a, uint64_t b) {
  gCCmdTarget* engine = GetEngineCommandTarget();
  // The last argument is 1 here and 0 in AskEngine. PlayPaperChange sends the same id both ways,
  // first to fill its record and then to apply it.
  return engine ? engine->HandleMessage(id, a, b, 1) : 0;
}

int64_t AskEngine(uint32_t id, uint64_t a, uint64_t b) {
  gCCmdTarget* engine = GetEngineCommandTarget();
  return engine ? engine->HandleMessage(id, a, b, 0) : 0;
}

int64_t ToUI(uint32_t id, uint64_t a, uint64_t b) {
  gCCmdTarget* ui = GetUICommandTarget();
  return ui ? ui->HandleMessage(id, a, b, 1) : 0;
}

CCanvas* AskCanvas() {
  // Stays null when there is no engine target or no answer; the players test for that and return
  // kStatusCancelled.
  CCanvas* canvas = nullptr;
  (void)AskEngine(msg::kGetCanvas, 0, Param(&canvas));
  return canvas;
}

gCStatus OpenDataBlock(CScriptManager& manager, const char16_t* kind) {
  // The scope comes first, so no progress is started if it cannot be pushed. On success it is
  // still open when the player returns.
  const gCStatus pushed = manager.context.frame.PushScope(gCString());
  if (pushed != kStatusOk) return pushed;
  manager.BeginProgress(gCString(kind));
  return kStatusOk;
}

}  // namespace scriptplay
