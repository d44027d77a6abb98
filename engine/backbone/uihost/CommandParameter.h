#pragma once
#include <cstdint>

#include "engine/backbone/uihost/LayerValueRecord.h"

class gCCmdTarget;

// How a command's parameter travels, one form per command of the table. Every sender builds
// the parameter as a CommandParameter and every handler reads it in the same form, so a layer
// index can never go out as the address of one, nor an address be read as an index.
//
// kValue carries a 32-bit integer in the pointer itself (a layer index, a tool id, a colour, a
// mode); kWordPointer points to a u32 (a flag or a count; null asks a toggle where the command
// offers one); kRealPointer points to an f32; the two layer forms point to a LayerValueRecord
// whose slot holds a u32 (kLayerTwoOp) or an f32 (kLayerProp); kNotFromLine points to the
// command's own record (a path, a stream, a set-up block, a widget), or is null. kNone is null.
enum class CommandParamForm : uint32_t {
  kNone,
  kValue,
  kWordPointer,
  kRealPointer,
  kLayerTwoOp,
  kLayerProp,
  kNotFromLine,
};

// The form of any id: the user commands and group headers take none, the "CID_" commands the
// form of their row, the stream commands their record; ids outside the table take none.
CommandParamForm CommandParameterForm(uint32_t id);

// The pointer that carries a value-form parameter, and the value it carries.
inline void* CommandValue(int32_t value) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}
inline void* CommandValue(uint32_t value) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}
inline uint32_t CommandValueOf(const void* parameter) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter));
}

// A command's parameter as its sender builds it. The words, reals and layer records live in
// the object, so a parameter made in the call's own argument lasts as long as the command.
class CommandParameter {
 public:
  // No parameter (not "None", which the X headers take for a macro).
  static CommandParameter Empty() { return CommandParameter(CommandParamForm::kNone); }
  static CommandParameter Value(int32_t value);
  static CommandParameter Value(uint32_t value) { return Value(static_cast<int32_t>(value)); }
  static CommandParameter Word(uint32_t word);
  // A word-pointer command without its word: it turns its state over.
  static CommandParameter Toggle() { return CommandParameter(CommandParamForm::kWordPointer); }
  static CommandParameter Real(float real);
  static CommandParameter LayerTwoOp(int32_t layer, uint32_t second);
  static CommandParameter LayerProp(int32_t layer, float real);
  // The command's own record; the sender keeps it alive for the call.
  static CommandParameter Record(void* record);

  CommandParamForm Form() const { return form_; }
  // What the handler receives.
  void* Pointer() const;
  // Whether the command takes a parameter of this form; a null record also stands for none.
  bool Fits(uint32_t id) const;

  CommandParameter(const CommandParameter&) = delete;
  CommandParameter& operator=(const CommandParameter&) = delete;
  CommandParameter(CommandParameter&&) = default;

 private:
  explicit CommandParameter(CommandParamForm form) : form_(form) {}

  CommandParamForm form_;
  bool toggle_ = true;
  mutable uint32_t word_ = 0;
  mutable float real_ = 0.0f;
  mutable LayerValueRecord record_{};
  void* pointer_ = nullptr;
};

// Runs a command through the installed UI host with its parameter. A parameter of another form
// than the command takes is refused with kStatusBadParameter and nothing runs; otherwise the
// host's answer (0: the host shows failures itself).
uint32_t SendCommand(uint32_t id, const CommandParameter& parameter, gCCmdTarget* sender);
