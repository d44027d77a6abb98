// The user commands of the Stencil, Sticker, Preset, brush import, Scripting, Symmetry, Toolbox,
// Pattern, Gradient and Grid groups: loaders, the new-preset pane, the symmetry prompts and
// steps, and the grid's switches.
#include <algorithm>
#include <cmath>

#include "app/StencilRequest.h"
#include "app/detail/UserCaseSteps.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/shell/CAppBase.h"
#include "ui/controls/CKV4PointInputSetup.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

using End = UserCommandEnd;
using namespace usercase;

// Ids beginning with kEngine are put to the engine, by Ask for a read and by Tell for a write.
// Those in the next group go through HandleScriptCommand or HandleCommand instead, so a value from
// one group has no meaning in the other's calls.
constexpr uint32_t kEngineCurrentTool = 0xFF001101u;
constexpr uint32_t kUiManagerSymmetryCommandsEnginePaintingInfo = 0xFF000005u;
constexpr uint32_t kEngineSymmetryType = 0xFF00116Bu;
constexpr uint32_t kEngineSymmetryAxes = 0xFF00116Cu;
constexpr uint32_t kEngineSymmetryAngle = 0xFF00116Du;
constexpr uint32_t kEngineSymmetryCentre = 0xFF00116Eu;
constexpr uint32_t kEngineSymmetryAxisDrag = 0xFF00116Fu;
constexpr uint32_t kEngineSymmetryControls = 0xFF001170u;
constexpr uint32_t kEngineGridVisible = 0xFF0011AEu;
constexpr uint32_t kEngineGridSnap = 0xFF0011B2u;
constexpr uint32_t kEngineGridCentre = 0xFF0011B3u;

constexpr uint32_t kScriptCreateStickerSheet = 0xB2DFA1C2u;
constexpr uint32_t kUiManagerSymmetryCommandsScriptShowStringPrompt = 0xB2DFA199u;
constexpr uint32_t kUiManagerSymmetryCommandsScriptShowPointInput = 0xB2DFA1A7u;
constexpr uint32_t kScriptSymmetryState = 0xB2DFA1C9u;
constexpr uint32_t kScriptSymmetryAxisDrag = 0xB2DFA1CFu;
constexpr uint32_t kScriptGridVisibility = 0xB2DFA1D1u;
constexpr uint32_t kScriptGridSnap = 0xB2DFA1D2u;
constexpr uint32_t kScriptGridCentre = 0xB2DFA1D6u;

// The sticker menu's group while that menu is open.
constexpr uint32_t kStickerMenuEntry = 0xB2DFA1F6u;
constexpr int32_t kNewPresetPane = 128200;

constexpr uint32_t kAnglePromptText = 0xB2D0608Cu;
constexpr uint32_t kAxesPromptText = 0xB2D0608Du;
constexpr uint32_t kCentrePromptText = 0xB2D0608Eu;
// Each prompt stores one of these as its origin, and they must equal the ids registered for the
// prompts further down. When the prompt is answered, OriginCommand in UiNotifications.cpp reads
// the id back and the answer is routed by that command's name.
constexpr uint32_t kCommandAngle = 0xB2DFA153u;
constexpr uint32_t kCommandAxes = 0xB2DFA154u;
constexpr uint32_t kCommandCentre = 0xB2DFA155u;

// The symmetry type as the engine gives and takes it. SteppedAxes steps only these two; another
// type keeps its axis count, apart from the upper limit.
constexpr int32_t kRotational = 3;
constexpr int32_t kMirror = 4;
// The same upper limit that AnswerTypedValue puts on a typed number of axes, so steps and typing
// reach the same range.
constexpr int32_t kMostAxes = 12;

// A one-line prompt offering `answer` at the pointer, answered when it closes.
uint32_t NumberPrompt(CKV3UIManager& m, uint32_t textId, int32_t answer, uint32_t origin) {
  // Without an application object the prompt is still made, at (0, 0).
  IPoint where{0, 0};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(where);
  CKV3StringPromptSetup setup(textId, where, gCString::FromInt(answer), 0, gCString(), -1);
  // The origin has to be in the setup before the prompt is shown: an answer without one is not
  // taken by AnswerTypedValue. If it cannot be added, no prompt opens and the command still gives
  // 0.
  if (CKV3UIManager::AddPromptOrigin(&setup.customItems, origin) != kStatusOk) return 0;
  (void)m.HandleCommand(kUiManagerSymmetryCommandsScriptShowStringPrompt, &setup, &m);
  return 0;
}

uint32_t AnglePrompt(CKV3UIManager& m, uint32_t, gCCmdTarget*) {
  float turns = 0.0f;
  (void)Ask(m, kEngineSymmetryAngle, &turns);  // a property read
  int32_t degrees = 0;
  // The engine keeps the angle as a fraction of a full turn, and the prompt shows whole degrees:
  // 0.25 becomes 90. AnswerTypedValue divides by 360 on the way back. An answer that gives no
  // integer is offered as 0.
  if (!RoundToInt(static_cast<double>(turns) * 360.0, &degrees)) degrees = 0;
  return NumberPrompt(m, kAnglePromptText, degrees, kCommandAngle);
}

uint32_t AxesPrompt(CKV3UIManager& m, uint32_t, gCCmdTarget*) {
  int32_t axes = 0;
  (void)Ask(m, kEngineSymmetryAxes, &axes);  // a property read
  // The count is offered as the engine gave it; limits are applied only to what is typed, when the
  // answer comes in.
  return NumberPrompt(m, kAxesPromptText, axes, kCommandAxes);
}

// The symmetry centre as pixels of the painting, held to its size, in the point input pane. An
// answer that gives no integer opens nothing.
uint32_t CentreDialog(CKV3UIManager& m, uint32_t, gCCmdTarget*) {
  CKV4PointInputSetup setup(IPoint{-1, -1});
  float centre[2] = {0.0f, 0.0f};
  // The centre comes as two fractions of the painting's size. A failed query or a setup without
  // its measure ends here, before the measure is dereferenced below.
  if (Ask(m, kEngineSymmetryCentre, centre) != 0 || !setup.xyMeasure) return 0;
  CProjectInfo* info = nullptr;
  if (Ask(m, kUiManagerSymmetryCommandsEnginePaintingInfo, &info) != 0 || info == nullptr) return 0;
  int32_t x = 0, y = 0;
  // With a painting of 1920 by 1080 and a centre of (0.5, 0.5) the pane offers 960 and 540.
  // AnswerPointValue divides by the same width and height to get the fractions back.
  if (!RoundToInt(static_cast<double>(info->width) * centre[0], &x) ||
      !RoundToInt(static_cast<double>(info->height) * centre[1], &y))
    return 0;
  // The measure's width and height carry the position here, not a size. The limits run from 0 to
  // the painting's size, both ends included, so the centre can lie on an edge.
  CKV4XYMeasureSetup& xy = *setup.xyMeasure;
  xy.width = x;
  xy.height = y;
  xy.maxWidth = static_cast<int32_t>(info->width);
  xy.maxHeight = static_cast<int32_t>(info->height);
  xy.minWidth = 0;
  xy.minHeight = 0;
  xy.resolution = info->resolution;
  // A unit of 0 in the painting's information leaves the measure's own unit in place.
  if (info->units != 0) xy.unit = static_cast<int32_t>(info->units);
  xy.sizeMode = 0;
  setup.textId = kCentrePromptText;
  // As in NumberPrompt, the origin goes in before the pane is shown; AnswerPointValue ignores a
  // pane that has none.
  if (CKV3UIManager::AddPromptOrigin(&setup.customItems, kCommandCentre) != kStatusOk) return 0;
  (void)m.HandleCommand(kUiManagerSymmetryCommandsScriptShowPointInput, &setup, &m);
  return 0;
}

// The number of axes after one step; a mirror keeps pairs and never fewer than two.
int32_t SteppedAxes(int32_t axes, int32_t type, bool adding) {
  int32_t result = axes;
  // Removing stops at 2: from 3 axes it gives 2, and from 2 it changes nothing.
  if (type == kRotational) {
    if (adding)
      result = axes + 1;
    else if (axes > 2)
      result = axes - 1;
  } else if (type == kMirror) {
    // Steps go by two: 4 becomes 6 or 2. An odd count of 3 would fall to 1, so the lower limit
    // lifts it to 2.
    if (adding)
      result = axes + 2;
    else if (axes > 2)
      result = std::max(axes - 2, 2);
  }
  // The limit holds for both types: a mirror with 11 axes would step to 13 and gets 12.
  return std::min(result, kMostAxes);
}

uint32_t AxisStep(CKV3UIManager& m, uint32_t id, gCCmdTarget*) {
  int32_t axes = 0, type = 0;
  (void)Ask(m, kEngineSymmetryAxes, &axes);  // property reads
  (void)Ask(m, kEngineSymmetryType, &type);
  // One handler serves both commands: 0xB2DFA156 adds, and 0xB2DFA157, the other id registered
  // with it, removes.
  int32_t stepped = SteppedAxes(axes, type, id == 0xB2DFA156u);
  // At a limit the count comes back unchanged and nothing is sent to the engine, so 12 axes stay
  // 12 without a message.
  if (stepped != axes) (void)Tell(m, kEngineSymmetryAxes, Ptr(&stepped));
  return 0;
}

}  // namespace

void RegisterStencilSymmetryGridCases() {
  // Stencil, sticker and preset commands.
  for (uint32_t kind = 0; kind < 3; ++kind)
    Add(0xB2DFA100u + kind, End::kReturnsResult, [kind](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
      // The three ids from 0xB2DFA100 differ only in the kind, which each handler holds as its own
      // copy because it runs after the loop has ended.
      StencilRequest request;
      request.kind = kind;
      return m.LoadStencil(&request);
    });
  // These ids must also stand in kCategoryCommands in UiNotifications.cpp. AddCategoryNamed looks
  // the command up there, and a name typed for an id missing from that list is not taken.
  for (uint32_t id : {0xB2DFA107u, 0xB2DFA109u, 0xB2DFA10Du, 0xB2DFA163u, 0xB2DFA165u})
    Add(id, End::kReturnsResult, [](CKV3UIManager& m, uint32_t command, gCCmdTarget*) {
      return AskCategoryName(m, command);
    });
  Add(0xB2DFA10Au, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    int32_t group = 0;
    const CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    // Group 0 is used without a menu manager and when the entry is not found, whatever the failed
    // search left in the variable.
    if (menus == nullptr || !menus->FindMenuEntry(kStickerMenuEntry, &group)) group = 0;
    return m.HandleScriptCommand(kScriptCreateStickerSheet, AsParameter(group), sender);
  });
  Add(0xB2DFA10Cu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    CToolBase* tool = nullptr;
    (void)Ask(m, kEngineCurrentTool, &tool);  // a property read
    // Checked before the pane is shown, so without a tool, or with one that allows no presets, the
    // command does nothing and gives 0.
    if (tool == nullptr || tool->AllowsPresets() == 0) return 0u;
    return ShowPane(m, kNewPresetPane, 0, sender, 0);
  });

  // Brush import and script commands.
  Add(0xB2DFA145u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.ImportPSBrush(); });
  Add(0xB2DFA14Bu, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return ShowPane(m, 129750, 0, &m, 0); });
  Add(0xB2DFA14Cu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(m.PlayScript(nullptr, 0, 0));
  });
  Add(0xB2DFA14Du, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return ShowPane(m, 129700, 0, &m, 1); });

  // Symmetry commands.
  Add(0xB2DFA150u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return m.HandleScriptCommand(kScriptSymmetryState, nullptr, &m);
  });
  for (int32_t type : {kMirror, kRotational})
    Add(type == kMirror ? 0xB2DFA151u : 0xB2DFA152u, End::kRecorded,
        [type](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
          // The captured type is const inside the handler. The engine is given the address of a
          // local copy, which lives until Tell returns.
          int32_t value = type;
          return Tell(m, kEngineSymmetryType, Ptr(&value));
        });
  // The three prompts give 0 on every path, opened or not. The value itself arrives later as a
  // message of its own, handled by AnswerTypedValue or AnswerPointValue.
  Add(0xB2DFA153u, End::kReturnsZero, AnglePrompt);
  Add(0xB2DFA154u, End::kReturnsZero, AxesPrompt);
  Add(0xB2DFA155u, End::kReturnsZero, CentreDialog);
  Add(0xB2DFA156u, End::kRecorded, AxisStep);
  Add(0xB2DFA157u, End::kRecorded, AxisStep);
  Add(0xB2DFA158u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    uint32_t shown = 0;
    (void)Ask(m, kEngineSymmetryControls, &shown);  // a property read
    // A non-zero state becomes 0 and 0 becomes 1. When the read stores nothing, the initial 0
    // counts as hidden and 1 is sent.
    uint32_t inverted = shown == 0 ? 1u : 0u;
    return Tell(m, kEngineSymmetryControls, Ptr(&inverted));
  });
  Add(0xB2DFA159u, End::kRecorded, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    // The new state goes through the script command rather than straight to the engine, and that
    // command's result is dropped: the handler gives 0 either way.
    uint32_t flag = m.ToggledState(kEngineSymmetryAxisDrag);
    (void)m.HandleScriptCommand(kScriptSymmetryAxisDrag, &flag, &m);
    return 0u;
  });

  // Toolbox and grid commands.
  Add(0xB2DFA15Bu, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return ShowPane(m, 150550, 0, &m, 1); });
  Add(0xB2DFA16Au, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return ShowPane(m, 151400, 0, &m, 1); });
  AddStateToggle(0xB2DFA16Bu, kEngineGridVisible, kScriptGridVisibility);
  AddStateToggle(0xB2DFA16Cu, kEngineGridSnap, kScriptGridSnap);
  AddStateToggle(0xB2DFA16Du, kEngineGridCentre, kScriptGridCentre);
}
