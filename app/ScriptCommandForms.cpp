// What each "CID_" command takes as its parameter, and playback through that table: a value
// read from a script line runs a command only in the form the command declares, so a line of
// an integer kind can never become a pointer the handler reads through.
#include <algorithm>
#include <cmath>

#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/layers/commands/LayerMessages.h"

namespace {

using Form = ScriptParamForm;

constexpr uint32_t kFirstPlainCommand = 0xB2DFA041u;
constexpr uint32_t kLastPlainCommand = 0xB2DFA170u;
constexpr uint32_t kFirstScriptCommand = 0xB2DFA171u;
constexpr uint32_t kLastScriptCommand = 0xB2DFA1D7u;
constexpr uint32_t kSetLayerOpacity = 0xB2DFA182u;
constexpr uint32_t kSetSwatchDisplayMode = 0xB2DFA1B2u;
constexpr uint32_t kScriptCommandFormsSendLayerOpacity = 0xFF00100Eu;
constexpr uint32_t kScriptCommandFormsSendRenderCanvas = 0xFF001001u;

// What a line may give where it differs from what senders send: a recorded opacity is the
// value set, not the layer whose prompt opens; the swatch display mode is never replayed, and
// the sticker sheet creator, a pane, is never recorded.
struct LineForm {
  uint32_t command;
  Form form;
};
constexpr LineForm kLineForms[] = {
    {kSetLayerOpacity, Form::kLayerProp},
    {kSetSwatchDisplayMode, Form::kNotFromLine},
    {0xB2DFA1C2u, Form::kNotFromLine},
};

template <class T>
uint64_t ScriptCommandFormsPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

ScriptParamForm CKV3UIManager::ScriptCommandForm(uint32_t id) {
  if (id < kFirstScriptCommand || id > kLastScriptCommand) return Form::kNone;
  for (const LineForm& row : kLineForms)
    if (row.command == id) return row.form;
  return CommandParameterForm(id);
}

uint32_t CKV3UIManager::ExecuteScriptCommand(uint32_t id, const ScriptParameter& parameter) {
  // A recorded menu command runs as the user's choice would; a line that gave it a value
  // names something else.
  if (id >= kFirstPlainCommand && id <= kLastPlainCommand)
    return parameter.form == Form::kNone ? HandleUserCommand(id, nullptr) : 0;
  const Form form = ScriptCommandForm(id);
  if (id < kFirstScriptCommand || id > kLastScriptCommand) return 0;
  if (form == Form::kNotFromLine || parameter.form != form || id == kSetSwatchDisplayMode) return 0;
  const bool realForm = form == Form::kRealPointer || form == Form::kLayerProp;
  if (realForm && !std::isfinite(parameter.real)) return kStatusBadParameter;

  uint32_t word = parameter.value;
  float real = parameter.real;
  LayerValueRecord record;
  record.layerIndex = parameter.value;
  void* sent = nullptr;
  switch (form) {
    case Form::kValue:
      sent = reinterpret_cast<void*>(static_cast<uintptr_t>(parameter.value));
      break;
    case Form::kWordPointer:
      sent = &word;
      break;
    case Form::kRealPointer:
      sent = &real;
      break;
    case Form::kLayerTwoOp:
      record.SetUInt(parameter.second);
      sent = &record;
      break;
    case Form::kLayerProp:
      record.SetReal(parameter.real);
      sent = &record;
      break;
    case Form::kNone:
    case Form::kNotFromLine:
      break;
  }
  uint32_t result = 0;
  if (id == kSetLayerOpacity) {
    // A recorded opacity is the value the user typed, set as it stands.
    LayerProp prop;
    prop.index = static_cast<int32_t>(parameter.value);
    prop.number = std::clamp(parameter.real, 0.0f, 1.0f);
    result = static_cast<uint32_t>(ForwardToEngine(kScriptCommandFormsSendLayerOpacity,
                                                   ScriptCommandFormsPtr(this),
                                                   ScriptCommandFormsPtr(&prop)));
  } else {
    result = HandleScriptCommand(id, sent, nullptr);
  }
  if (result == 0)
    (void)ForwardToEngine(kScriptCommandFormsSendRenderCanvas, ScriptCommandFormsPtr(this),
                          1);  // the main view
  return result;
}
