/*
 * Keeps the reason for a script failure between the place that detects it and the step that
 * reports it, and shortens script text for such messages. One slot shared by the whole program
 * holds the reason: the first note fills it, later notes are ignored, and taking or clearing it
 * makes room again. It has no lock, so it relies on scripts staying on one thread.
 */
#include "script/language/ScriptFailure.h"

namespace {

struct NotedFailure {
  bool noted = false;
  gCStatus status = kStatusOk;
  gCString reason;
};

NotedFailure& Noted() {
  static NotedFailure noted;
  return noted;
}

constexpr int64_t kShownToken = 60;
constexpr char16_t kEllipsis = u'\u2026';

// The control pictures of U+2400 stand for the C0 controls; DEL has its own.
char16_t Visible(char16_t unit) {
  // A line feed, 0x0A, becomes U+240A.
  if (unit < 0x20) return static_cast<char16_t>(0x2400 + unit);
  if (unit == 0x7F) return u'\u2421';
  return unit;
}

// Units [from, from + count) of the text, made visible; with `ellipsis` before or after.
gCString Shown(const gCString& text, int64_t from, int64_t count, int ellipsis) {
  gCString out;
  const int64_t extra = ellipsis != 0 ? 1 : 0;
  // The copy takes one unit extra as the place for the ellipsis: the unit after the range, or the
  // one before it, so a cut at the front needs from to be at least 1.
  if (out.AssignN(text.Text() + from - (ellipsis < 0 ? 1 : 0), count + extra) != 0)
    return gCString();
  char16_t* units = out.Buffer();
  if (units == nullptr) return out;
  for (int64_t i = 0; i < count + extra; ++i) units[i] = Visible(units[i]);
  if (ellipsis < 0) units[0] = kEllipsis;
  if (ellipsis > 0) units[count] = kEllipsis;
  return out;
}

}  // namespace

void NoteScriptFailure(gCStatus status, const gCString& reason) {
  NotedFailure& noted = Noted();
  if (noted.noted) return;
  noted.noted = true;
  noted.status = status;
  noted.reason = reason;
}

bool TakeScriptFailure(gCStatus* status, gCString* reason) {
  NotedFailure& noted = Noted();
  if (!noted.noted) return false;
  *status = noted.status;
  *reason = std::move(noted.reason);
  // Comes after the move, because clearing frees the stored reason.
  ClearScriptFailure();
  return true;
}

void ClearScriptFailure() {
  NotedFailure& noted = Noted();
  noted.noted = false;
  noted.status = kStatusOk;
  noted.reason.Free();
}

gCString ScriptShownText(const gCString& text, int64_t most) {
  const int64_t length = text.GetLength();
  if (length <= most) return Shown(text, 0, length, 0);
  // The ellipsis counts towards the limit: 100 units with most 60 give 59 and the ellipsis.
  return Shown(text, 0, most - 1, 1);
}

gCString ScriptShownTail(const gCString& text, int64_t most) {
  const int64_t length = text.GetLength();
  if (length <= most) return Shown(text, 0, length, 0);
  // For 200 units and most 160, the last 159 are kept, starting at 41, and the ellipsis replaces
  // unit 40.
  return Shown(text, length - (most - 1), most - 1, -1);
}

gCString ScriptQuoted(const gCString& text) {
  // The quotes come on top of the limit, so the result has at most 62 units.
  return gCString(u"\"").Concat(ScriptShownText(text, kShownToken)).Concat(gCString(u"\""));
}

gCString ScriptQuoted(std::u16string_view text) {
  gCString copy;
  (void)copy.AssignN(text.data(), static_cast<int64_t>(text.size()));  // empty when it fails
  return ScriptQuoted(copy);
}

gCString ScriptQuotedPath(const gCString& path) {
  return gCString(u"\"").Concat(ScriptShownTail(path, kScriptShownPath)).Concat(gCString(u"\""));
}
