#pragma once
// Steps the user-command groups share: filling a case, asking and telling the engine, and the
// checked turn of an engine's real into an integer.
#include <cstdint>
#include <functional>

#include "app/CKV3UIManager.h"

namespace usercase {

using Action = std::function<uint32_t(CKV3UIManager& manager, uint32_t id, gCCmdTarget* sender)>;

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
// A plain value carried in a script command's pointer argument.
inline void* AsParameter(int64_t value) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

// Fills the case and notes the id, so ClearInterfaceCommandCases can empty it again.
void Add(uint32_t id, UserCommandEnd end, Action action);

// The engine asked with the UI manager as first parameter; the engine writes into `storage`.
int64_t Ask(CKV3UIManager& manager, uint32_t message, void* storage);
// An engine message with the UI manager as first parameter.
uint32_t Tell(CKV3UIManager& manager, uint32_t message, uint64_t value);
// ShowPanel with no owner standing for the UI manager.
uint32_t ShowPane(CKV3UIManager& manager, int32_t pane, uint64_t parameter, gCCmdTarget* owner,
                  uint32_t toggle);

// A state the engine is asked for by `query`, turned over and handed to `script` by address with
// the UI manager as sender; the script command's result is the case's.
void AddStateToggle(uint32_t id, uint32_t query, uint32_t script);

// Rounded half away from zero into `out`; false for a value that is no finite number or lies
// outside i32, which would be an undefined conversion.
bool RoundToInt(double value, int32_t* out);

// The add-category commands ask for the name in a one-line prompt titled with the command's
// text and naming the command as its origin; the typed name reaches the library's adder.
uint32_t AskCategoryName(CKV3UIManager& manager, uint32_t command);

}  // namespace usercase

// The groups' own fillers, each in its file.
void RegisterToolCanvasColourCases();
void RegisterSwatchTracingCases();
void RegisterPanelWindowContentCases();
void RegisterStencilSymmetryGridCases();
void RegisterPackageCases();
