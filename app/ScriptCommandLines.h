#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "script/recording/ScriptCommandParameter.h"

// The value texts of the command lines in a recorded script, and how a line's value is read
// back into the parameter a command is run with. Writer and reader live side by side so that
// what one writes the other reads.

// The parameter kinds a command line names after "ParamType: ".
enum class ScriptValueKind : uint32_t {
  kUInt32,
  kInt32,
  kReal,
  kPixel,
  kFlag,
  kLayerTwoOp,
  kLayerProp,
  kToolId,
  kUnknown,
};

// The literal a writer puts on the line; empty for kUnknown.
gCString ScriptKindLiteral(ScriptValueKind kind);
// The kind a reader takes the literal for: integer kinds and flags by their first letters, the
// others whole. Anything else is kUnknown, whose command does nothing.
ScriptValueKind ScriptKindFromText(const gCString& literal);

// Value texts: "%u", "%d", "%g", eleven-character hex, "true"/"false", and the two pairs.
gCString ScriptUIntText(uint32_t value);
gCString ScriptIntText(int32_t value);
gCString ScriptRealText(float value);
gCString ScriptPixelText(uint32_t colour);
gCString ScriptFlagText(int32_t value);
gCString ScriptTwoOpText(uint32_t first, uint32_t second);
gCString ScriptPropText(uint32_t layer, float value);

// The form in which the value of a kind reaches a command.
ScriptParamForm ScriptFormOfKind(ScriptValueKind kind);

// Reads a line's value text of `kind` into `out`: decimal or "x"-prefixed hexadecimal integers
// (of a "ToolID" value only the id), "true", "false" or a number for flags, reals, and the two
// pairs with their ",". kStatusOk with `*out` set; kStatusBadParameter for an unknown kind;
// kStatusReadWrite for a text the kind cannot read (out then unchanged).
gCStatus ReadScriptValue(ScriptValueKind kind, const gCString& text, ScriptParameter* out);
