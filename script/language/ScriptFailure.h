#pragma once
#include <cstdint>
#include <string_view>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// Why the statement being run failed, in words, for its failure box. The operation that meets
// a limit or a bad value notes it where it knows the names and numbers; the step that reports
// the failure takes it. The first note since the last clear wins: the deepest cause is noted
// first. Scripts run on the main thread only.
void NoteScriptFailure(gCStatus status, const gCString& reason);
// The noted reason and its status; false when none was noted.
bool TakeScriptFailure(gCStatus* status, gCString* reason);
void ClearScriptFailure();

// A text as a failure box shows it: control characters (a NUL among them) as their visible
// symbols, and at most `most` units, the rest cut with an ellipsis ("…").
gCString ScriptShownText(const gCString& text, int64_t most);
// The same from the front: a long path keeps its end, the file's name.
gCString ScriptShownTail(const gCString& text, int64_t most);
// A quoted token of the script inside a reason: shown and cut as above, in double quotes.
gCString ScriptQuoted(const gCString& text);
gCString ScriptQuoted(std::u16string_view text);
// A path the same way, its end kept.
gCString ScriptQuotedPath(const gCString& path);

// The longest statement a failure box shows, and the longest path.
inline constexpr int64_t kScriptShownLine = 120;
inline constexpr int64_t kScriptShownPath = 160;
