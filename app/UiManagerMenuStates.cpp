// The menus' greyed rows whose state lives above the data managers: the references, the
// swatch lists, the script states, the current tool's presets and the toolbox.
#include <initializer_list>

#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/tools/base/CToolBase.h"
#include "toolbox/CKV4Toolbox.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

namespace {

constexpr uint32_t kStatesRecordScript = 0xB2DFA14Bu;
constexpr uint32_t kStatesLoadScript = 0xB2DFA14Cu;
constexpr uint32_t kStatesScriptCommands = 0xB2DFA14Au;
constexpr uint32_t kStatesCreateNewPreset = 0xB2DFA10Cu;
constexpr uint32_t kStatesSaveToolbox = 0xB2DFA15Cu;
constexpr uint32_t kStatesClearToolbox = 0xB2DFA15Eu;
constexpr uint32_t kStatesMsgCurrentTool = 0xFF001101u;
// The script manager records (1) or plays (3): neither a new recording nor a new script then.
constexpr uint32_t kStatesScriptRecording = 1;
constexpr uint32_t kStatesScriptPlaying = 3;

bool StatesIn(uint32_t value, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values)
    if (v == value) return true;
  return false;
}

// A swatch command of the list that has nothing to work on: a list without swatches.
bool SwatchListEmpty(uint32_t list) {
  CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
  const SwatchList* swatchList = swatches != nullptr ? swatches->GetList(list) : nullptr;
  return swatchList == nullptr || swatchList->empty();
}

}  // namespace

bool CKV3UIManager::IsMenuEntryDisabled(uint32_t menuId, uint32_t value) {
  if (menuId == 100036u && StatesIn(value, {0xB2DFA04Eu, 0xB2DFA04Fu, 0xB2DFA050u})) {
    const auto* references =
        dynamic_cast<const CKV3ReferenceManager*>(GetManager(UiManagerSlot::kReference));
    return references == nullptr || references->Count() == 0;
  }
  if (StatesIn(menuId, {100022u, 100039u, 100052u})) {
    if (StatesIn(value, {0xB2DFA0D4u, 0xB2DFA0D8u, 0xB2DFA0E1u})) return SwatchListEmpty(0);
    if (StatesIn(value, {0xB2DFA0D5u, 0xB2DFA0D9u, 0xB2DFA0E2u})) return SwatchListEmpty(1);
  }
  if (menuId == kStatesScriptCommands &&
      (value == kStatesRecordScript || value == kStatesLoadScript)) {
    const uint32_t state = engine_ != nullptr ? engine_->GetScriptManager().GetState() : 0;
    return state == kStatesScriptRecording || state == kStatesScriptPlaying;
  }
  if (menuId == 100019u && value == kStatesCreateNewPreset) {
    CToolBase* tool = nullptr;
    (void)ForwardToEngineNoFlag(kStatesMsgCurrentTool, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&tool));  // a read
    return tool == nullptr || tool->AllowsPresets() == 0;
  }
  // The toolbox panel's menu offers them too.
  if (StatesIn(menuId, {100051u, 150557u}) &&
      (value == kStatesSaveToolbox || value == kStatesClearToolbox)) {
    CKV4Toolbox* toolbox = CKV4Toolbox::Get();
    return toolbox == nullptr || !toolbox->HasContents();
  }
  return false;
}
