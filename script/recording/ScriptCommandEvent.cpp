// A recorded command event played back: the line split into its command, parameter kind and
// value, then the command run by the dispatcher, by a named command's reader or through the
// program's command table.
#include "script/recording/ScriptCommandEvent.h"

#include <string_view>

#include "engine/backbone/core/EngineMessages.h"
#include "script/language/ScriptEvaluator.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptNamedCommands.h"

namespace {

// Gives a view of the text without copying it. The view must not outlive the text's characters, so
// parts that are kept go through EventText.
std::u16string_view EventView(const ScriptText& text) {
  return std::u16string_view(text.Data(), static_cast<size_t>(text.Length()));
}

bool IsEventBlank(char16_t unit) {
  return unit == u'\t' || unit == u' ' || unit == u'\n' || unit == u'\r';
}

// A view has no terminator of its own, so the length is passed along with the data.
gCString EventText(std::u16string_view text) {
  gCString out;
  (void)out.AssignN(text.data(), static_cast<int64_t>(text.size()));
  return out;
}

std::u16string_view EventTrimmedBack(std::u16string_view text) {
  while (!text.empty() && IsEventBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A value of 1 or more, or no number at all, is 1.
float ClampEventUnit(float value) {
  // The test is negated so that NaN, which compares false with everything, ends up here as 1.
  // Written as value >= 1 it would fall through and become 0.
  if (!(value < 1.0f)) return 1.0f;
  // Negative values become 0, so -0.2 gives 0 while 0.25 stays as it is.
  return value > 0.0f ? value : 0.0f;
}

// Compares ids as signed numbers, so an id with its top bit set counts as negative: 0xFFFFFFFF is
// -1 and not above 0. An unsigned comparison would order such ids after all the others.
bool CommandIdAbove(uint32_t id, uint32_t limit) {
  return static_cast<int32_t>(id) > static_cast<int32_t>(limit);
}

// Sends the address of the value, not the value itself, so what it points at must stay alive
// during the call. The callers here pass locals.
int64_t SendEventToEngine(CScriptManager& m, uint32_t id, const void* value) {
  CScriptRuntime& runtime = m;
  return runtime.ForwardToEngine(id, scriptmsg::Param(&runtime), scriptmsg::Param(value));
}

gCStatus RunEventPropertyCommand(CScriptManager& m, ScriptCommandID property, const gCString& type,
                                 const gCString& value);
gCStatus RunEventTableCommand(CScriptManager& m, const gCString& command, const gCString& type,
                              const gCString& value);
gCStatus ReadEventTupleKind(CScriptManager& m, ScriptParamType kind, const gCString& value);

}  // namespace

// Consumes lineRest from front to back, in the order CommandID, ParamType, Value. A line such as
// "CommandID: X ParamType: flag Value: { 1 }" gives command X, type flag and value 1. Missing
// marks end in an error status before anything is run.
gCStatus CScriptManager::ReadCommandEvent() {
  if (!lineRest.StartsWith(u"CommandID:")) return kStatusReadWrite;
  // Ten is the length of "CommandID:". The later skips of 10 and 6 match "ParamType:" and "Value:"
  // in the same way.
  lineRest.Skip(10);
  lineRest.TrimFront();
  const std::u16string_view line = EventView(lineRest);
  const size_t typeAt = line.find(u"ParamType:");
  // A command without a parameter: the whole rest of the line is its name, and type and value are
  // passed on empty. The name is copied out before lineRest is cleared, because the view looks
  // into it.
  if (typeAt == std::u16string_view::npos) {
    const gCString command = EventText(line);
    lineRest.Clear();
    return ExecuteCommand(command, gCString(), gCString());
  }
  // There must be room for at least one character of the name and a blank before "ParamType:".
  if (typeAt < 2) return kStatusBadParameter;
  const gCString command = EventText(EventTrimmedBack(line.substr(0, typeAt)));
  // typeAt counts from the start of the name, so it is added to the mark's length. With typeAt at
  // 2, twelve units are skipped.
  lineRest.Skip(static_cast<int64_t>(typeAt) + 10);
  lineRest.TrimFront();
  // The type is a single word that ends at the first blank. If no blank follows, it takes the rest
  // of the line, and the check for "Value:" then fails on the empty remainder.
  const int64_t typeEnd = lineRest.FindOneOf(kScriptBlanks);
  gCString type;
  if (typeEnd < 0) {
    type = lineRest.Rest();
    lineRest.Clear();
  } else {
    type = lineRest.Take(typeEnd);
    lineRest.Skip(typeEnd + 1);
    lineRest.TrimFront();
  }
  if (!lineRest.StartsWith(u"Value:")) return kStatusReadWrite;
  lineRest.Skip(6);
  lineRest.TrimFront();
  if (lineRest.Front() != u'{') return kStatusReadWrite;
  lineRest.Skip(1);
  lineRest.TrimFront();
  // Checked before the closing brace is looked for, since a binary value has none on this line.
  // The command is not run here; kStatusHandled tells the caller that the event was taken.
  if (MatchScriptParamType(type) == ScriptParamType::kBinaryData) {
    // The data lines that follow belong to a block of their own; its "}" closes it.
    const gCStatus pushed = context.frame.PushScope(gCString());
    if (pushed != kStatusOk) return pushed;
    BeginProgress(command);
    return kStatusHandled;
  }
  // The first closing brace ends the value. For "0.5 }" it is at 4, so three units are taken and
  // the value is "0.5". A brace at 0 gives an empty value.
  const int64_t close = lineRest.FindOneOf(u"}");
  if (close < 0) return kStatusReadWrite;
  // The recorder writes a blank before the brace: the value stops one unit short of it, as
  // the recordings this reads were always read.
  const gCString value = close > 0 ? EventText(EventTrimmedBack(EventView(lineRest).substr(
                                         0, static_cast<size_t>(close - 1))))
                                   : gCString();
  // Whatever follows the brace stays in lineRest, with its leading blanks removed.
  lineRest.Skip(close + 1);
  lineRest.TrimFront();
  return ExecuteCommand(command, type, value);
}

// Tries three places in order: the property commands, the named commands and the interface's
// command table. The first match decides, so a property command never reaches the table. A named
// command without a reader is accepted and does nothing.
gCStatus CScriptManager::ExecuteCommand(const gCString& command, const gCString& type,
                                        const gCString& value) {
  const ScriptCommandID property = MatchScriptPropertyCommand(command);
  if (property != ScriptCommandID::kNone)
    return RunEventPropertyCommand(*this, property, type, value);
  if (const ScriptNamedCommand* named = FindScriptNamedCommand(command))
    return named->read != nullptr ? named->read(*this, command) : kStatusOk;
  return RunEventTableCommand(*this, command, type, value);
}

gCStatus CScriptManager::ApplyToolProperty(const ScriptToolProperty& property, uint32_t announce) {
  return ApplyToolProperty(property.id, property.value, announce);
}

namespace {

// Handles the commands that set colour and tool values. Each case checks the type word, reads the
// value and returns on a failure before anything is sent, so a bad line leaves the engine as it
// was.
gCStatus RunEventPropertyCommand(CScriptManager& m, ScriptCommandID property, const gCString& type,
                                 const gCString& value) {
  const auto typeIs = [&type](ScriptParamType wanted) {
    return MatchScriptParamType(type) == wanted;
  };
  switch (property) {
    case ScriptCommandID::kSetForeColour: {
      if (!IsScriptWordNoCase(type, u"Pixel")) return kStatusReadWrite;
      int32_t pixel = 0;
      const gCStatus status = m.ReadIntField(value, 0, &pixel);
      if (status != kStatusOk) return status;
      // Red, green and blue are taken from bits 16, 8 and 0 upwards; the top byte is ignored.
      // 0x00FF8000 gives 1.0, 128 / 255 or about 0.502, and 0.
      const uint32_t bits = static_cast<uint32_t>(pixel);
      float rgb[3] = {static_cast<float>((bits >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(bits & 0xFF) / 255.0f};
      (void)SendEventToEngine(m, engine_msg::kFirstRgb, rgb);
      // The script keeps its own copy of the colour, which has to follow the one sent to the
      // engine.
      m.scriptState.colour.SetRGB(rgb[0], rgb[1], rgb[2]);
      return kStatusOk;
    }
    case ScriptCommandID::kAutoCleanTool: {
      if (!IsScriptWordNoCase(type, u"flag")) return kStatusReadWrite;
      uint32_t flag = 0;
      const gCStatus status = m.ReadFlagField(value, 0, &flag);
      if (status != kStatusOk) return status;
      (void)SendEventToEngine(m, engine_msg::kAutoClean, &flag);
      return kStatusOk;
    }
    // Both commands take one real held to the range 0 to 1, and differ only in the message that
    // carries it.
    case ScriptCommandID::kSetMetallicValue:
    case ScriptCommandID::kSetToolWeight: {
      if (!IsScriptWordNoCase(type, u"real")) return kStatusReadWrite;
      float amount = 0.0f;
      const gCStatus status = m.ReadRealField(value, 0, &amount);
      if (status != kStatusOk) return status;
      amount = ClampEventUnit(amount);
      const uint32_t message = property == ScriptCommandID::kSetMetallicValue
                                   ? engine_msg::kMetallic
                                   : engine_msg::kToolWeight;
      (void)SendEventToEngine(m, message, &amount);
      return kStatusOk;
    }
    case ScriptCommandID::kSetToolProperty: {
      if (!typeIs(ScriptParamType::kToolProp)) return kStatusReadWrite;
      // The value is an id and a real parted by a comma. In "12,0.5" the comma is at 2, so the id
      // is read from "12" and the real from offset 3.
      const int64_t comma = value.FindOneOf(gCString(u","));
      if (comma < 0) return kStatusFailure;
      ScriptToolProperty p;
      gCStatus status = m.ReadUIntField(value.Left(comma), 0, &p.id);
      if (status != kStatusOk) return status;
      status = m.ReadRealField(value, comma + 1, &p.value);
      if (status != kStatusOk) return status;
      return m.ApplyToolProperty(p, 1);
    }
    case ScriptCommandID::kNone:
      break;
  }
  return kStatusOk;
}

// Reads a layer index, a comma and a second value, which is a real or an unsigned integer as
// asked. One text is used throughout, so each step goes on where the one before stopped. On an
// error the pair may be partly filled, so the caller must check the status before using it.
gCStatus ReadEventLayerPair(CScriptManager& m, const gCString& value, bool real,
                            ScriptLayerPair* pair) {
  ScriptText text(value);
  ScriptLookup lookup = m.Lookup();
  uint32_t index = 0;
  gCStatus status = ScriptEvalUInt(&index, text, lookup);
  if (status != kStatusOk) return status;
  text.TrimFront();
  if (text.Front() != u',') return kStatusBadParameter;
  text.Skip(1);
  text.TrimFront();
  pair->first = index;
  if (real) {
    float amount = 0.0f;
    status = ScriptEvalReal(&amount, text, lookup);
    if (status == kStatusOk) pair->SetSecondReal(amount);
  } else {
    uint32_t second = 0;
    status = ScriptEvalUInt(&second, text, lookup);
    if (status == kStatusOk) pair->second = second;
  }
  return status;
}

// Sorts the command by where its id lies between the limits, then reads the parameter by its kind
// and runs the command through the host. The order of the limit checks matters: each one relies on
// the lower ids having left already.
gCStatus RunEventTableCommand(CScriptManager& m, const gCString& command, const gCString& type,
                              const gCString& value) {
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  uint32_t id = host->FindCommandByName(command);
  // The lookup gives 0 for an unknown name. It is replaced so that the name does not count as a
  // low id.
  if (id == 0) id = kScriptNoCommand;
  // Ids up to the first limit, and the swatch display mode, are accepted without being run.
  if (!CommandIdAbove(id, kScriptLastPlainCommandBefore) || id == kScriptSetSwatchDisplayMode)
    return kStatusOk;
  // These commands run with an empty parameter. A type or value on the line is not looked at.
  if (!CommandIdAbove(id, kScriptLastParameterlessCommand))
    return host->RunScriptCommand(id, ScriptParameter{});
  // The parameter goes with the form its kind gives: the interface runs a command only in the
  // form it takes, so a line can never hand a handler an integer to read through.
  ScriptParameter parameter;
  gCStatus status = kStatusOk;
  const ScriptParamType kind = MatchScriptParamType(type);
  switch (kind) {
    case ScriptParamType::kInt:
    case ScriptParamType::kUInt:
    case ScriptParamType::kPixel:
    case ScriptParamType::kToolID: {
      // Read as signed and stored as the same 32 bits, so -1 becomes 0xFFFFFFFF.
      int32_t word = 0;
      status = m.ReadIntField(value, 0, &word);
      parameter.form = ScriptParamForm::kValue;
      parameter.value = static_cast<uint32_t>(word);
      break;
    }
    default:
      break;
  }
  if (status != kStatusOk) return status;
  // Unknown names end here, their value evaluated for its errors only.
  if (CommandIdAbove(id, kScriptLastParameterCommand)) return kStatusOk;
  // The integer kinds are already in the parameter and just pass through. The other kinds are read
  // now that the id is known to take a parameter.
  switch (kind) {
    case ScriptParamType::kInt:
    case ScriptParamType::kUInt:
    case ScriptParamType::kPixel:
    case ScriptParamType::kToolID:
      break;
    case ScriptParamType::kFlag:
      parameter.form = ScriptParamForm::kWordPointer;
      status = m.ReadFlagField(value, 0, &parameter.value);
      break;
    case ScriptParamType::kReal:
      parameter.form = ScriptParamForm::kRealPointer;
      status = m.ReadRealField(value, 0, &parameter.real);
      break;
    case ScriptParamType::kLayerTwoOp:
    case ScriptParamType::kLayerProp: {
      // The flag picks both how the second value is read and which field carries it: a layer
      // property uses real and leaves second at 0, while the two-layer form does the reverse.
      const bool real = kind == ScriptParamType::kLayerProp;
      ScriptLayerPair pair;
      status = ReadEventLayerPair(m, value, real, &pair);
      parameter.form = real ? ScriptParamForm::kLayerProp : ScriptParamForm::kLayerTwoOp;
      parameter.value = pair.Index();
      parameter.second = real ? 0 : pair.SecondWord();
      parameter.real = real ? pair.SecondReal() : 0.0f;
      break;
    }
    case ScriptParamType::kReal64:
    case ScriptParamType::kPoint2D:
    case ScriptParamType::kRPoint2D:
    case ScriptParamType::kPoint3D:
    case ScriptParamType::kRPoint3D:
    case ScriptParamType::kRect:
    case ScriptParamType::kRRect:
      // Read for their errors; no command takes a tuple or a wide real from a line.
      return ReadEventTupleKind(m, kind, value);
    // A kind with no case here ends quietly, without running the command.
    default:
      return kStatusOk;
  }
  // The parameter may be incomplete after a failed read, so the host is called only past this
  // check.
  if (status != kStatusOk) return status;
  return host->RunScriptCommand(id, parameter);
}

// Reads a value just to find out whether it is well formed; the numbers are dropped. Four places
// are enough for the largest kinds, the rectangles.
gCStatus ReadEventTupleKind(CScriptManager& m, ScriptParamType kind, const gCString& value) {
  float reals[4] = {};
  uint32_t words[4] = {};
  switch (kind) {
    case ScriptParamType::kReal64:
      return m.ReadRealField(value, 0, reals);
    case ScriptParamType::kPoint2D:
      // Naming the base class calls its own version of the reader directly, even if the manager
      // has one of the same name.
      return m.CScriptRuntime::ReadUIntPoint2D(value, 0, words);
    case ScriptParamType::kRPoint2D:
      return m.CScriptRuntime::ReadRealPoint2D(value, 0, reals);
    case ScriptParamType::kPoint3D:
      return m.CScriptRuntime::ReadUIntPoint3D(value, 0, words);
    case ScriptParamType::kRPoint3D:
      return m.CScriptRuntime::ReadRealPoint3D(value, 0, reals);
    case ScriptParamType::kRect:
      return m.CScriptRuntime::ReadUIntRect(value, 0, words);
    case ScriptParamType::kRRect:
      return m.CScriptRuntime::ReadRealRect(value, 0, reals);
    default:
      return kStatusOk;
  }
}

}  // namespace
