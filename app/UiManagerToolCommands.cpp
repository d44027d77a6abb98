// The user commands of the Tool, Canvas and Colour groups: tool choice, size and pressure steps,
// the canvas view back to its defaults, the backdrop's colour and the colour picker's kind.
#include <algorithm>
#include <cmath>

#include "app/detail/UserCaseSteps.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"

namespace {

using End = UserCommandEnd;
using namespace usercase;

constexpr uint32_t kEngineResetTool = 0xFF001074u;
constexpr uint32_t kEngineStrokeFinished = 0xFF001056u;
constexpr uint32_t kEngineToolSize = 0xFF000025u;
constexpr uint32_t kEngineToolProperty = 0xFF001072u;
constexpr uint32_t kUiManagerToolCommandsPressureProperty = 0xB2D05E34u;
constexpr uint32_t kEngineZoomIn = 0xFF000022u;
constexpr uint32_t kEngineZoomOut = 0xFF000021u;
constexpr uint32_t kEngineViewRotation = 0xFF001068u;
constexpr uint32_t kEngineViewScale = 0xFF001067u;
constexpr uint32_t kEnginePaintingInfo = 0xFF000005u;
constexpr uint32_t kEngineViewOffset = 0xFF003023u;
constexpr uint32_t kEngineResetView = 0xFF00106Fu;
constexpr uint32_t kEngineLighting = 0xFF0010C1u;
constexpr uint32_t kEngineRealBlending = 0xFF001134u;
constexpr uint32_t kEngineCurrentColour = 0xFF001178u;

// The steps and choices below go through these script commands instead of writing to the engine
// directly; zoom steps, rotation, offset and the view reset are the ones told to the engine.
constexpr uint32_t kScriptToolSelect = 0xB2DFA18Eu;
constexpr uint32_t kScriptToolSize = 0xB2DFA18Fu;
constexpr uint32_t kScriptToolPressure = 0xB2DFA190u;
constexpr uint32_t kScriptZoomLevel = 0xB2DFA192u;
constexpr uint32_t kScriptLighting = 0xB2DFA194u;
constexpr uint32_t kScriptAddCanvasPreset = 0xB2DFA196u;
constexpr uint32_t kScriptPickerMode = 0xB2DFA1ACu;
constexpr uint32_t kScriptRealBlend = 0xB2DFA1AFu;
constexpr uint32_t kScriptCreateCustomPicker = 0xB2DFA1B1u;

// Opaque dark grey: the backdrop's colour when the engine has none to give.
constexpr uint32_t kUiManagerToolCommandsDefaultBackdropColour = 0xFF535353u;

// The size is asked by its property id, as the engine answers the tool's properties; the record
// keeps -1.0 when there is no tool, and nothing is sent then. The size has no lower bound on the
// way up and no upper bound on the way down.
uint32_t SizeStep(CKV3UIManager& m, float step) {
  // The -1.0 put in here is the sign that no value came back: a real size is 0 or more, so the
  // check below can tell the two apart.
  ToolPropertyRecord record{kToolSizeProperty, -1.0f};
  const int64_t asked = Ask(m, kEngineToolSize, &record);
  if (asked != 0) return static_cast<uint32_t>(asked);
  // An infinite or undefined size would pass through the addition and reach the script command, so
  // it ends here with 0 and nothing is sent.
  if (!std::isfinite(record.value) || record.value < 0.0f) return 0;
  float size = record.value + step;
  // Only the limit in the direction of the step is applied. 4.95 with a step of 0.1 gives 5.0, and
  // 0.05 with a step of -0.1 gives 0. A size already above 5, say 6, steps down to 5.9 but up to
  // 5.
  size = step > 0.0f ? std::min(size, 5.0f) : std::max(size, 0.0f);
  return m.HandleScriptCommand(kScriptToolSize, &size, &m);
}

uint32_t PressureStep(CKV3UIManager& m, float step) {
  // The pressure is one of the tool's properties, asked through the general property message with
  // its id in the record, while the size has a message of its own.
  ToolPropertyRecord record{kUiManagerToolCommandsPressureProperty, 0.0f};
  const int64_t asked = Ask(m, kEngineToolProperty, &record);
  if (asked != 0) return static_cast<uint32_t>(asked);
  if (!std::isfinite(record.value)) return 0;
  // Both limits apply whatever the direction, unlike the size: 0.95 plus 0.1 gives 1, and 0.05
  // less 0.1 gives 0. The finite check has to come first, since clamping does not remove a value
  // that is no number.
  float pressure = std::clamp(record.value + step, 0.0f, 1.0f);
  return m.HandleScriptCommand(kScriptToolPressure, &pressure, &m);
}

// The painting centred in the main window at the present scale. A failed information query,
// or an answer that gives no integer, moves the view to (0, 0).
uint32_t ResetPosition(CKV3UIManager& m, uint32_t id) {
  // Kept when the engine stores nothing, so the painting is then centred as if shown at full size.
  float scale = 1.0f;
  (void)Ask(m, kEngineViewScale, &scale);  // a property read
  CProjectInfo* info = nullptr;
  const int64_t asked = Ask(m, kEnginePaintingInfo, &info);
  int32_t offset[2] = {0, 0};
  CWindowBase* window = GetMainWindow();
  // The root widget gives the space to centre in. Without a main window, or with a root of another
  // type, the offset stays (0, 0).
  auto* root = window != nullptr ? dynamic_cast<CWidget*>(window->GetRootWidget()) : nullptr;
  if (asked == 0 && info != nullptr && root != nullptr) {
    int32_t x = 0, y = 0;
    const double s = static_cast<double>(scale);
    // The free space on each axis is the root's size less the scaled painting. A root 1600 wide
    // and a painting 1000 wide at scale 0.5 leave 1100, so the offset is 550. Both axes must round
    // to an integer before either is used.
    if (RoundToInt(root->GetWidth() - static_cast<double>(info->width) * s, &x) &&
        RoundToInt(root->GetHeight() - static_cast<double>(info->height) * s, &y)) {
      // A painting larger than the window gives a negative offset and is still centred: 1600 less
      // 2000 is -400, so it starts at -200. Odd rests lose their half toward zero, -401 giving
      // -200.
      offset[0] = x / 2;  // toward zero
      offset[1] = y / 2;
    }
  }
  (void)m.InViewBracket(
      [&]() { return static_cast<gCStatus>(Tell(m, kEngineViewOffset, Ptr(offset))); });
  // The view has been moved by now, even when the information query failed. That failure is then
  // the result, and the command is recorded only when the query succeeded.
  if (asked != 0) return static_cast<uint32_t>(asked);
  m.RecordUserCommand(id);
  return 0;
}

uint32_t BackgroundColour(CKV3UIManager& m, uint32_t, gCCmdTarget*) {
  // The default stays when the engine writes no colour. Without a backdrop nothing is changed and
  // the command still gives 0.
  uint32_t colour = kUiManagerToolCommandsDefaultBackdropColour;
  (void)Ask(m, kEngineCurrentColour, &colour);  // a property read
  if (CBackdrop* backdrop = m.GetBackdrop()) {
    // The colour is set before the content is invalidated, so that drawing done in answer finds
    // the new one.
    backdrop->SetBackgroundColour(colour);
    backdrop->InvalidateContent(1);
  }
  return 0;
}

}  // namespace

void RegisterToolCanvasColourCases() {
  // Tool commands.
  Add(0xB2DFA06Eu, End::kRecorded, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    (void)Tell(m, kEngineResetTool, 0);
    (void)m.ForwardToEngine(kEngineStrokeFinished, 0, 0);  // notices
    return 0u;
  });
  // One handler serves the whole range of tool ids and finds its tool from the id it is called
  // with. An id without a tool gives kStatusBadParameter and sends no script command.
  const auto selectTool = [](CKV3UIManager& m, uint32_t id, gCCmdTarget* sender) -> uint32_t {
    const uint32_t tool = CKV3UIManager::CommandToToolId(id);
    if (tool == kNoToolId) return kStatusBadParameter;
    return m.HandleScriptCommand(kScriptToolSelect, AsParameter(tool), sender);
  };
  // "Rotate" (0xB2DFA081) and "Scale" (0xB2DFA082) carry a tool but do nothing here.
  for (uint32_t id = 0xB2DFA06Fu; id <= 0xB2DFA085u; ++id)
    if (id != 0xB2DFA081u && id != 0xB2DFA082u) Add(id, End::kReturnsResult, selectTool);
  // The order fixes which id does what: 0xB2DFA086 to 0xB2DFA089 step the size by 0.01, 0.1, -0.01
  // and -0.1, and 0xB2DFA08A to 0xB2DFA08D step the pressure by the same amounts.
  constexpr float kSteps[] = {0.01f, 0.1f, -0.01f, -0.1f};
  for (uint32_t i = 0; i < 4; ++i) {
    // Copied into each handler, which runs after this loop is over.
    const float step = kSteps[i];
    Add(0xB2DFA086u + i, End::kReturnsResult,
        [step](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return SizeStep(m, step); });
    Add(0xB2DFA08Au + i, End::kReturnsResult,
        [step](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return PressureStep(m, step); });
  }

  // Canvas commands.
  Add(0xB2DFA08Fu, End::kRecorded,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return Tell(m, kEngineZoomIn, 0); });
  Add(0xB2DFA090u, End::kRecorded,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return Tell(m, kEngineZoomOut, 0); });
  Add(0xB2DFA091u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    // A scale of 1 is full size. The value and the result are captured by reference and belong to
    // this call.
    float scale = 1.0f;
    uint32_t result = 0;
    (void)m.InViewBracket([&]() {
      // The script command's result is carried out through the captured variable, because the
      // bracket's own result is dropped. The bracket is told kStatusOk even when the zoom failed.
      result = m.HandleScriptCommand(kScriptZoomLevel, &scale, sender);
      return kStatusOk;
    });
    return result;
  });
  Add(0xB2DFA092u, End::kRecorded, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    float rotation = 0.0f;
    (void)m.InViewBracket(
        [&]() { return static_cast<gCStatus>(Tell(m, kEngineViewRotation, Ptr(&rotation))); });
    // The outcome of the rotation is not passed on; the handler gives 0 whether or not the engine
    // took it.
    return 0u;
  });
  Add(0xB2DFA093u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t id, gCCmdTarget*) { return ResetPosition(m, id); });
  Add(0xB2DFA094u, End::kRecorded,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return Tell(m, kEngineResetView, 0); });
  AddStateToggle(0xB2DFA095u, kEngineLighting, kScriptLighting);
  // Both ids, like 0xB2DFA0CE in the colour group, are also listed in kCategoryCommands in
  // UiNotifications.cpp, where a typed name is matched to its command.
  for (uint32_t id : {0xB2DFA096u, 0xB2DFA097u})
    Add(id, End::kReturnsResult, [](CKV3UIManager& m, uint32_t command, gCCmdTarget*) {
      return AskCategoryName(m, command);
    });
  Add(0xB2DFA098u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(kScriptAddCanvasPreset, nullptr, sender);
  });
  Add(0xB2DFA09Bu, End::kReturnsZero, BackgroundColour);

  // Colour commands.
  for (uint32_t id = 0xB2DFA0C4u; id <= 0xB2DFA0CAu; ++id)
    Add(id, End::kReturnsResult, [](CKV3UIManager& m, uint32_t command, gCCmdTarget* sender) {
      // The seven ids share this handler, and the picker's kind is worked out from the id at the
      // time of the call.
      return m.HandleScriptCommand(
          kScriptPickerMode, AsParameter(CKV3UIManager::PickerModeFromCommand(command)), sender);
    });
  Add(0xB2DFA0CBu, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.LoadCustomPicker(nullptr); });
  Add(0xB2DFA0CCu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(kScriptCreateCustomPicker, nullptr, sender);
  });
  AddStateToggle(0xB2DFA0CDu, kEngineRealBlending, kScriptRealBlend);
  Add(0xB2DFA0CEu, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t command, gCCmdTarget*) { return AskCategoryName(m, command); });
}
