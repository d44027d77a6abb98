/*
 * Turns values into the text forms the script writers put into a recording: escaped strings,
 * number pairs, times, flags and binary data. Apart from EscapeScriptText, which changes its
 * argument in place, and WriteBinaryDataLines, which writes to a stream, the functions leave their
 * input alone and return a result.
 */
#include "script/recording/ScriptWriterText.h"

#include <cinttypes>
#include <cstdio>

#include "framework/core/gCStream.h"
#include "script/recording/ScriptRealText.h"

void EscapeScriptText(gCString& text) {
  static constexpr struct {
    const char16_t* from;
    const char16_t* to;
  } kEscapes[] = {{u"\\", u"\\\\"}, {u"\"", u"\\\""}, {u"\t", u"\\t"},
                  {u"\n", u"\\n"},  {u"\r", u"\\r"},  {u"%", u"\\%"}};
  // With the quote handled first, its new backslash would be doubled and the quote left bare.
  for (const auto& escape : kEscapes)
    (void)text.Replace(gCString(escape.from), gCString(escape.to));
}

gCString AppendClosingQuote(const gCString& text) { return text.Concat(gCString(u"\"")); }

gCString FormatScriptRealPair(float x, float y) {
  return FormatScriptReal(x).Concat(gCString(u", ")).Concat(FormatScriptReal(y));
}

gCString FormatScriptIntPair(int32_t x, int32_t y) {
  return gCString::FromInt(x).Concat(gCString(u", ")).Concat(gCString::FromInt(y));
}

gCString FormatScriptTime(uint64_t milliseconds) {
  // Minutes are not carried into hours: 3600000 gives "60:0.000s".
  const uint64_t minutes = milliseconds / 60000;
  const uint64_t seconds = (milliseconds / 1000) % 60;
  const uint64_t rest = milliseconds % 1000;
  char text[64];
  if (minutes > 0)
    std::snprintf(text, sizeof text, "%" PRIu64 ":%" PRIu64 ".%03" PRIu64 "s", minutes, seconds,
                  rest);
  else
    std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 "s", seconds, rest);
  gCString out;
  (void)out.AssignAnsi(text);
  return out;
}

gCString FormatFeatureFlags(uint32_t flags) {
  char text[16];
  // Flags 0x1F give "0x00000001F".
  std::snprintf(text, sizeof text, "0x0%08" PRIX32, flags);
  gCString out;
  (void)out.AssignAnsi(text);
  return out;
}

bool ScriptExtensionMatches(const gCString& extension, const gCString& scriptExtension) {
  // Trimming and lowering work on copies, so the caller's strings stay as they were; ".ABC"
  // matches "abc".
  gCString a = extension.Copy();
  gCString b = scriptExtension.Copy();
  a.TrimLeftChar(u'.');
  b.TrimLeftChar(u'.');
  a.MakeLower();
  b.MakeLower();
  return a == b;
}

gCStatus WriteBinaryDataLines(gCStream* out, const unsigned char* bytes, uint64_t count) {
  char16_t line[4 + kBinaryBytesPerLine];
  for (uint64_t at = 0; at < count; at += kBinaryBytesPerLine) {
    // The last line takes the remainder: 450 bytes make lines of 200, 200 and 50, and a count of 0
    // writes none.
    const uint64_t n = count - at < kBinaryBytesPerLine ? count - at : kBinaryBytesPerLine;
    for (int i = 0; i < 4; ++i) line[i] = u'\t';
    // Byte 0x41 becomes U+2541; the offset keeps every byte clear of tabs, quotes and line ends.
    for (uint64_t i = 0; i < n; ++i) line[4 + i] = static_cast<char16_t>(0x2500u + bytes[at + i]);
    gCString text;
    if (text.AssignN(line, static_cast<int64_t>(4 + n))) return kStatusNoMemory;
    const gCStatus status = out->WriteString(text, 1);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}
