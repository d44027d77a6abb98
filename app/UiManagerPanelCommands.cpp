// The user commands of the Panel, Pod Visibility, Window, General and Content groups: panes
// opened, closed or toggled, the pod manager's panels and pods, the painting-size dialog, the
// help and web pages, and the content folders opened in the file manager.
#include "app/detail/UserCaseSteps.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CAppBase.h"
#include "ui/controls/CKV4PointInputSetup.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/pods/CKV3PodManager.h"

namespace {

using End = UserCommandEnd;
using namespace usercase;

constexpr uint32_t kUiManagerPanelCommandsMsgCurrentLayerIndex = 0xFF001004u;
constexpr uint32_t kUiManagerPanelCommandsMsgPaintingInfo = 0xFF000005u;
constexpr uint32_t kMsgInterfaceSound = 0xFF00001Fu;
constexpr uint32_t kMsgCleanBrush = 0xFF000013u;
constexpr uint32_t kCleanBrushSound = 4;

constexpr uint32_t kCommandPaintingSize = 0xB2DFA0A6u;
constexpr uint32_t kScriptSetClearCanvas = 0xB2DFA19Bu;
constexpr uint32_t kScriptPanelScale = 0xB2DFA1A1u;
constexpr uint32_t kScriptPanelRotation = 0xB2DFA1A2u;
constexpr uint32_t kScriptShowPointInput = 0xB2DFA1A7u;
// The folder under the user's data folder that "Show Custom Content Folder" opens with Shift.
constexpr uint32_t kCustomContentFolderText = 230;

CKV3PodManager* Pods(CKV3UIManager& m) {
  return dynamic_cast<CKV3PodManager*>(m.GetManager(UiManagerSlot::kPod));
}

// Whose the pane is: the command's sender, the UI manager, or none (also the UI manager).
enum class Owner { kSender, kManager };

void AddPane(uint32_t id, int32_t pane, uint64_t parameter, Owner owner, uint32_t toggle) {
  Add(id, End::kReturnsResult,
      [pane, parameter, owner, toggle](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
        return ShowPane(m, pane, parameter, owner == Owner::kSender ? sender : &m, toggle);
      });
}

// The layer adjustment panes open for the current layer, and not without one.
void AddLayerPane(uint32_t id, int32_t pane) {
  Add(id, End::kReturnsResult, [pane](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    int32_t layer = -1;
    (void)Ask(m, kUiManagerPanelCommandsMsgCurrentLayerIndex, &layer);  // a property read
    if (layer < 0) return 0u;
    return ShowPane(m, pane, static_cast<uint64_t>(layer), sender, 0);
  });
}

// The painting's size and resolution in the point input pane; its answer is applied when the
// pane closes.
uint32_t PaintingSizeDialog(CKV3UIManager& m, uint32_t, gCCmdTarget*) {
  CKV4PointInputSetup setup(IPoint{-1, -1});
  if (!setup.xyMeasure) return 0;
  CProjectInfo* info = nullptr;
  if (Ask(m, kUiManagerPanelCommandsMsgPaintingInfo, &info) != 0 || info == nullptr) return 0;
  setup.titleText = m.GetCommandText(kCommandPaintingSize);
  CKV4XYMeasureSetup& xy = *setup.xyMeasure;
  xy.width = static_cast<int32_t>(info->width);
  xy.height = static_cast<int32_t>(info->height);
  xy.resolution = info->resolution;
  if (info->units != 0) xy.unit = static_cast<int32_t>(info->units);
  xy.resolutionEditable = 1;
  if (CKV3UIManager::AddPromptOrigin(&setup.customItems, kCommandPaintingSize) != kStatusOk)
    return 0;
  (void)m.HandleCommand(kScriptShowPointInput, &setup, &m);
  return 0;
}

// Opens the kind's folder; the file location manager reports a folder that cannot be had.
uint32_t OpenContent(FileLocationId kind) {
  if (CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations())
    (void)locations->OpenDefaultFolder(kind);  // always 0
  return 0;
}

// With Shift: the folder of the user's own additions under the user data folder, when it is
// there; without it the content root.
uint32_t ShowCustomContent(CKV3UIManager&, uint32_t, gCCmdTarget*) {
  CAppBase* app = GetApp();
  if (app == nullptr || app->IsShiftDown() == 0) return OpenContent(kLocationContentRoot);
  if (GetUiDataManagers().GetFileLocations() == nullptr) return 0;
  gCFolderRef folder;
  if (CKV3FileLocationManager::GetUserDataFolder(&folder) != kStatusOk) return kStatusCreateFailed;
  if (!folder.Exists()) return 0;
  gCString name;
  app->GetString(name, kCustomContentFolderText, 0);
  gCFPath inside;
  if (name.IsEmpty() || folder.Append(name, &inside) != kStatusOk) return 0;
  gCString text;
  inside.GetPath(&text);
  gCFolderRef custom;
  if (custom.SetPath(text) != kStatusOk || !custom.Exists()) return 0;
  (void)ShellOpenPath(gCFPath(text, PathKind::kFolder));  // the desktop shows its own failure
  return 0;
}

}  // namespace

void CKV3UIManager::DeleteToolTip() {
  delete toolTip_;
  toolTip_ = nullptr;
}

void RegisterPanelWindowContentCases() {
  // Panel commands.
  Add(0xB2DFA0A5u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV3PodManager* pods = Pods(m)) pods->ToggleMainPanels();
    return 0;
  });
  Add(0xB2DFA0A6u, End::kReturnsZero, PaintingSizeDialog);
  AddPane(0xB2DFA0A7u, 102000, 1, Owner::kSender, 0);
  AddPane(0xB2DFA0A8u, 127500, 0, Owner::kSender, 0);
  AddLayerPane(0xB2DFA0A9u, 122120);
  AddLayerPane(0xB2DFA0AAu, 122121);
  AddLayerPane(0xB2DFA0ABu, 122122);
  AddPane(0xB2DFA0ACu, 122000, 0, Owner::kSender, 1);
  AddPane(0xB2DFA0ADu, 150850, 0, Owner::kSender, 1);
  AddPane(0xB2DFA0AEu, 124300, 0, Owner::kSender, 1);
  Add(0xB2DFA0AFu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    const CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
    uint32_t flag = states == nullptr || states->ArePanelsHidden() == 0 ? 1u : 0u;
    return m.HandleCommand(kScriptSetClearCanvas, &flag, nullptr);
  });
  constexpr int32_t kToggledPanels[] = {113001, 119001, 118601, 150200,
                                        112160, 124200, 124100, 124000};
  for (uint32_t i = 0; i < 8; ++i)
    AddPane(0xB2DFA0B0u + i, kToggledPanels[i], 0, Owner::kSender, 1);
  AddPane(0xB2DFA0B9u, 124700, 0, Owner::kSender, 0);
  AddPane(0xB2DFA0BAu, 140250, 0, Owner::kManager, 1);
  AddPane(0xB2DFA0BBu, 124900, 0, Owner::kManager, 0);
  AddPane(0xB2DFA0BCu, 128000, 0, Owner::kManager, 1);
  Add(0xB2DFA0BDu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    float scale = 1.0f;
    return m.HandleScriptCommand(kScriptPanelScale, &scale, sender);
  });
  Add(0xB2DFA0BEu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    float rotation = 0.0f;
    return m.HandleScriptCommand(kScriptPanelRotation, &rotation, sender);
  });
  constexpr uint32_t kPodPanels[] = {109200, 122300, 109100};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t pane = kPodPanels[i];
    Add(0xB2DFA0BFu + i, End::kReturnsZero, [pane](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
      if (CKV3PodManager* pods = Pods(m)) (void)pods->TogglePanel(pane);
      return 0u;
    });
  }

  // Pod visibility commands.
  constexpr uint32_t kPodIds[] = {109021, 109020, 109022, 109023, 109036, 109035, 109032, 109030};
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t pod = kPodIds[i];
    Add(0xB2DFA13Cu + i, End::kReturnsResult, [pod](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
      if (CKV3PodManager* pods = Pods(m)) pods->TogglePodHidden(pod);
      return 0u;
    });
  }

  // Window, general and stylus commands.
  Add(0xB2DFA11Eu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) -> uint32_t {
    (void)m.HideToolTip();  // always 0
    m.DeleteToolTip();
    CAppBase* app = GetApp();
    return app != nullptr ? static_cast<uint32_t>(app->MinimizeMainWindow()) : 0u;
  });
  Add(0xB2DFA10Fu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(m.OpenHelpFile());
  });
  Add(0xB2DFA110u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(m.OpenSupportPage());
  });
  Add(0xB2DFA111u, End::kRecorded, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    (void)m.ForwardToUI(kMsgInterfaceSound, Ptr(&m), kCleanBrushSound);  // notices
    (void)Tell(m, kMsgCleanBrush, 0);
    return 0u;
  });
  Add(0xB2DFA113u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(m.OpenForumPage());
  });
  Add(0xB2DFA114u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(m.OpenMemberAreaPage());
  });
  AddPane(0xB2DFA167u, 151100, 0, Owner::kManager, 0);
  AddPane(0xB2DFA168u, 151150, 0, Owner::kManager, 0);

  // Content commands.
  struct ContentRow {
    uint32_t id;
    FileLocationId kind;
  };
  constexpr ContentRow kContent[] = {
      {0xB2DFA12Cu, kLocationCanvasPresets}, {0xB2DFA12Du, kLocationPaperImages},
      {0xB2DFA12Eu, kLocationCustomPickers}, {0xB2DFA12Fu, kLocationStencils},
      {0xB2DFA130u, kLocationStickerSheets}, {0xB2DFA132u, kLocationSizePresets},
      {0xB2DFA133u, kLocationFilterPlugins}, {0xB2DFA134u, kLocationPatterns},
      {0xB2DFA135u, kLocationGradients},     {0xB2DFA136u, kLocationSwatches},
      {0xB2DFA14Eu, kLocationScripts},
  };
  for (const ContentRow& row : kContent) {
    const FileLocationId kind = row.kind;
    Add(row.id, End::kReturnsZero,
        [kind](CKV3UIManager&, uint32_t, gCCmdTarget*) { return OpenContent(kind); });
  }
  Add(0xB2DFA12Bu, End::kReturnsResult, ShowCustomContent);

  // "Show Kolvane News": the news pane, which runs the update check while it is open.
  AddPane(0xB2DFA0C2u, 128100, 0, Owner::kManager, 0);
}
