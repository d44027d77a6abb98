/*
 * Turns a "Wait:" script line into a count of milliseconds in pendingWait, from a parenthesised
 * expression or from a literal with optional minutes, and tells the interface about long waits.
 */
#include <cstdlib>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"

namespace {

constexpr uint32_t kMsgLongWait = 0xFF001169;  // b: f32 seconds

// Half away from zero, then the fraction cut; a negative time waits not at all.
uint32_t RoundedMilliseconds(double seconds) {
  const double ms = seconds * 1000.0;
  const double rounded = ms > 0.0 ? ms + 0.5 : ms - 0.5;
  // Written in the negative so that a NaN gives 0 too; the cap below keeps the cast in range.
  if (!(rounded >= 1.0)) return 0;
  return rounded >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rounded);
}

}  // namespace

gCStatus CScriptRuntime::ReadWaitLine() {
  lineRest.Skip(5);  // "Wait:"
  lineRest.Trim();
  pendingWait = 0;
  if (lineRest.Front() == u'(') {
    float seconds = 0.0f;
    ScriptLookup lookup = Lookup();
    const gCStatus status = ScriptEvalReal(&seconds, lineRest, lookup);
    if (status != kStatusOk) return status;
    pendingWait = RoundedMilliseconds(seconds);
  } else {
    uint64_t wait = 0;
    const int64_t colon = lineRest.FindOneOf(u":");
    const int64_t blank = lineRest.FindOneOf(kScriptBlanks);
    // A colon marks minutes only before the first blank: "1:30.5" gives 60000 + 30500 ms, while in
    // "2.5 EvType: Command" it is ignored.
    if (colon >= 0 && (blank < 0 || colon < blank)) {
      const int32_t minutes = lineRest.Take(colon).ToInt();
      if (minutes > 0) wait += static_cast<uint64_t>(minutes) * 60000u;
      lineRest.Skip(colon + 1);
      lineRest.Trim();
    }
    const gCByteString text = lineRest.Rest().ToAnsi();
    const double seconds = text.Failed() ? 0.0 : std::strtod(text.CStr(), nullptr);
    wait += RoundedMilliseconds(seconds);
    pendingWait = wait > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(wait);
    SkipWord();
  }
  if (honourWaits != 0 && pendingWait > RoundedMilliseconds(longWaitThreshold)) {
    // Passed by address to a local, so the receiver must read it during the call.
    float seconds = static_cast<float>(pendingWait) / 1000.0f;
    (void)ForwardToUI(kMsgLongWait, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)),
                      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&seconds)));
  }
  return kStatusOk;
}
