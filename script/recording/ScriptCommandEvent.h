#pragma once
// What a recorded command event line ("EvType: Command\tCommandID: ...") is made of, which the
// event reader and its tests share: the parameter kinds a line may name, the two-number layer
// record and the tool property a line carries, and the five commands the dispatcher plays itself.
#include <cstdint>

#include "framework/core/gCString.h"

// The kinds a "ParamType:" text names. The integer kinds and the flags match by their first
// characters ("int32" is an int), the rest only as a whole word.
enum class ScriptParamType : uint32_t {
  kUnknown,
  kInt,
  kUInt,
  kPixel,
  kToolID,
  kFlag,
  kReal,
  kReal64,
  kPoint2D,
  kRPoint2D,
  kPoint3D,
  kRPoint3D,
  kRect,
  kRRect,
  kLayerTwoOp,
  kLayerProp,
  kToolProp,
  kBinaryData,
};

ScriptParamType MatchScriptParamType(const gCString& type);
// The whole text is the word, letters of either case alike.
bool IsScriptWordNoCase(const gCString& text, const char16_t* word);

// Two numbers for a layer: its index in the low half of the first slot, a second index or a
// float's bits in the low half of the second. Both slots start zero.
struct ScriptLayerPair {
  uint64_t first = 0;
  uint64_t second = 0;

  uint32_t Index() const { return static_cast<uint32_t>(first); }
  uint32_t SecondWord() const { return static_cast<uint32_t>(second); }
  float SecondReal() const;
  void SetSecondReal(float value);
};

// One recorded tool property: the id is the string id of its name.
struct ScriptToolProperty {
  uint32_t id = 0;
  float value = 0.0f;
};

// The commands whose whole name (any case) the dispatcher answers without the command table.
enum class ScriptCommandID : uint32_t {
  kNone,
  kSetForeColour,
  kAutoCleanTool,
  kSetMetallicValue,
  kSetToolWeight,
  kSetToolProperty,
};

ScriptCommandID MatchScriptPropertyCommand(const gCString& text);

// Ids of the command table as the dispatcher ranks them.
inline constexpr uint32_t kScriptNoCommand = 0xFFFFFFFFu;
inline constexpr uint32_t kScriptLastPlainCommandBefore = 0xB2DFA040u;
inline constexpr uint32_t kScriptLastParameterlessCommand = 0xB2DFA170u;
inline constexpr uint32_t kScriptLastParameterCommand = 0xB2DFA1D8u;
inline constexpr uint32_t kScriptSetSwatchDisplayMode = 0xB2DFA1B2u;
