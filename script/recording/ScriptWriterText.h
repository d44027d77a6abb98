#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// Texts the script writers share.

// The body of a quoted script string: backslash first, so the escapes added after it are not
// escaped again; then the quote, tab, line feed, carriage return and percent sign.
void EscapeScriptText(gCString& text);
gCString AppendClosingQuote(const gCString& text);
// The time of a "Wait: " line: whole minutes and ":" when there is one, the seconds unpadded,
// "." and three digits of milliseconds, "s" (61005 gives "1:1.005s").
gCString FormatScriptTime(uint64_t milliseconds);
// "0x0" and eight upper-case hexadecimal digits.
gCString FormatFeatureFlags(uint32_t flags);
// "x, y" of a point: reals as FormatScriptReal writes them, integers in decimal.
gCString FormatScriptRealPair(float x, float y);
gCString FormatScriptIntPair(int32_t x, int32_t y);
// A path's extension against the script extension, letter case aside.
bool ScriptExtensionMatches(const gCString& extension, const gCString& scriptExtension);

// Binary data as script lines: four tabs, then at most 200 characters, U+2500 plus each byte.
gCStatus WriteBinaryDataLines(gCStream* out, const unsigned char* bytes, uint64_t count);
inline constexpr uint64_t kBinaryBytesPerLine = 200;
