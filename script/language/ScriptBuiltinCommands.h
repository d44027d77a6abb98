#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "script/language/ScriptFieldReaders.h"
#include "script/language/ScriptScopes.h"
#include "script/language/ScriptText.h"

// The statement whose first token is `name` (taking `nameLength` units at the front of the
// text; -1 for none): 0 when it names no command, the text unchanged; 2 when the command ran,
// the text then after its closing parenthesis; else the command's failure.
gCStatus RunBuiltinCommand(const gCString& name, int32_t nameLength, ScriptText& text,
                           ScriptLookup& lookup);

// "InputBox": playback rests in state 6 while the pane asks for the variables that the prompt
// names after "$$"; 6 for a "$$" naming nothing or no declared variable.
gCStatus RunScriptInputBox(const gCString& prompt, ScriptLookup& lookup);
// "SampleMouse": the pen now, into the runtime's pointer sample: canvas units through the
// engine's canvas, the eraser end, and event type 1 while the pen is down, else -1. Without
// the application's tablet manager or a canvas the sample takes the resting pen (0, 0, full
// pressure and tilt).
void SampleScriptPointer(CScriptRuntime& runtime);

// "PushState": a copy of the script's transform, colour and metallic value on the stack; 5
// when memory runs out.
gCStatus PushScriptState(gCArray<ScriptStateRecord>& stack, const ScriptStateRecord& state);
