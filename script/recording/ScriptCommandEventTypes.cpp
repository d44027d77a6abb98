/*
 * Turns the words of a recorded command line into enum values, and carries a float through a layer
 * record's integer slot. Both matchers look at the text through a view without copying it and walk
 * small tables in order, so the first hit wins and a miss gives kUnknown or kNone. Most parameter
 * kinds need exact case, while command names match in either case through SameParamTypeNoCase.
 */
#include <cstring>
#include <string_view>

#include "script/recording/ScriptCommandEvent.h"

namespace {

// Folds only A to Z, so other letters must match exactly. Lengths are compared first, which keeps
// b[i] in range.
bool SameParamTypeNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + (u'a' - u'A'));
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + (u'a' - u'A'));
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool IsScriptWordNoCase(const gCString& text, const char16_t* word) {
  return SameParamTypeNoCase(
      std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())), word);
}

float ScriptLayerPair::SecondReal() const {
  const uint32_t bits = SecondWord();
  float value = 0.0f;
  // The bits are copied, not converted: 0x3F800000 reads back as 1.0, where a cast would give
  // 1065353216.0.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ScriptLayerPair::SetSecondReal(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Widening the 32-bit word leaves the slot's upper half zero, whatever it held before.
  second = bits;
}

ScriptParamType MatchScriptParamType(const gCString& type) {
  const std::u16string_view t(type.Text(), static_cast<size_t>(type.GetLength()));
  // The recorder writes "int32", "uint32" and the like: the integer kinds and the flags are
  // known by their front, every other kind only whole.
  static constexpr struct {
    const char16_t* name;
    ScriptParamType kind;
  } kByFront[] = {
      {u"int", ScriptParamType::kInt},     {u"uint", ScriptParamType::kUInt},
      {u"Pixel", ScriptParamType::kPixel}, {u"ToolID", ScriptParamType::kToolID},
      {u"flag", ScriptParamType::kFlag},   {u"Flag", ScriptParamType::kFlag},
  };
  // substr clamps to the text's length, so a shorter or empty text just compares unequal. "uint32"
  // cannot hit "int", since only the front counts, but "integer" would.
  for (const auto& entry : kByFront)
    if (t.substr(0, std::char_traits<char16_t>::length(entry.name)) == entry.name)
      return entry.kind;
  static constexpr struct {
    const char16_t* name;
    ScriptParamType kind;
  } kWhole[] = {
      {u"real", ScriptParamType::kReal},
      {u"real64", ScriptParamType::kReal64},
      {u"Point2D", ScriptParamType::kPoint2D},
      {u"RPoint2D", ScriptParamType::kRPoint2D},
      {u"Point3D", ScriptParamType::kPoint3D},
      {u"RPoint3D", ScriptParamType::kRPoint3D},
      {u"Rect", ScriptParamType::kRect},
      {u"RRect", ScriptParamType::kRRect},
      {u"LayerTwoOp", ScriptParamType::kLayerTwoOp},
      {u"LayerProp", ScriptParamType::kLayerProp},
  };
  // Comparing the whole text keeps "real" from claiming "real64". Case counts here: "rect" is not
  // found.
  for (const auto& entry : kWhole)
    if (t == entry.name) return entry.kind;
  if (SameParamTypeNoCase(t, u"ToolProp")) return ScriptParamType::kToolProp;
  if (SameParamTypeNoCase(t, u"BinaryData")) return ScriptParamType::kBinaryData;
  return ScriptParamType::kUnknown;
}

ScriptCommandID MatchScriptPropertyCommand(const gCString& text) {
  const std::u16string_view t(text.Text(), static_cast<size_t>(text.GetLength()));
  static constexpr struct {
    const char16_t* name;
    ScriptCommandID id;
  } kCommands[] = {
      {u"SetForeColour", ScriptCommandID::kSetForeColour},
      {u"AutoCleanTool", ScriptCommandID::kAutoCleanTool},
      {u"SetMetallicValue", ScriptCommandID::kSetMetallicValue},
      {u"SetToolWeight", ScriptCommandID::kSetToolWeight},
      {u"SetToolProperty", ScriptCommandID::kSetToolProperty},
  };
  for (const auto& entry : kCommands)
    if (SameParamTypeNoCase(t, entry.name)) return entry.id;
  return ScriptCommandID::kNone;
}
