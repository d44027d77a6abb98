// The UI manager once the main window exists: the restored tool to the engine, the progress and
// busy panes where their code is in the program, and the panels the settings mark as open.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "UiDataMakerReset.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMessageBox.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/data/CKV3PanelStateManager.h"

namespace startuppanestest {

// Records the panes asked for; `made` says whether GetPanel answers a pane.
class RecordingManager : public CKV3UIManager {
 public:
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                             CWidget* parent) override {
    (void)owner;
    (void)parent;
    asked.push_back({id, create});
    return made ? &pane : nullptr;
  }
  gCStatus ShowPanel(PaneId id, uint64_t openParameter, gCCmdTarget* owner,
                     uint32_t toggle) override {
    (void)openParameter;
    (void)toggle;
    shown.push_back({id, owner});
    return kStatusOk;
  }
  CKV3UIBaseObject pane;
  bool made = true;
  std::vector<std::pair<PaneId, uint32_t>> asked;
  std::vector<std::pair<PaneId, gCCmdTarget*>> shown;
};

// The engine's side: what it hears and what it answers to a tool selection.
class RecordingEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    (void)flag;
    heard.push_back({id, b});
    return id == 0xFF000034u ? selectAnswer : 0;
  }
  std::vector<std::pair<uint32_t, uint64_t>> heard;
  int64_t selectAnswer = 0;
};

CKV3UIBaseObject* MakeAnyPane(PaneId) { return nullptr; }

class StartupPanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<RecordingManager>();
    SetUiHost(manager.get());
    SetEngineCommandTarget(&engine);
    SetMessageBoxHost(&boxes);
    // What an earlier test's program start registered is taken away: the cases say which
    // makers are in the program.
    ForgetUiManagerMakers();
    for (PaneId id : {106500, 106000}) ASSERT_EQ(RegisterPaneMaker(id, nullptr), kStatusOk);
  }
  void TearDown() override {
    ForgetUiManagerMakers();
    for (PaneId id : {106500, 106000}) ASSERT_EQ(RegisterPaneMaker(id, nullptr), kStatusOk);
    manager.reset();
    SetEngineCommandTarget(nullptr);
    SetMessageBoxHost(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  // The panel states of the settings, through the creation table as the program makes them.
  CKV3PanelStateManager* PanelStates() {
    SetUiManagerMaker(UiManagerSlot::kPanelState, [](CKV3UIManager&) -> CKV3UIBaseObject* {
      return new CKV3PanelStateManager();
    });
    EXPECT_EQ(manager->CreateManagers(), kStatusOk);
    return dynamic_cast<CKV3PanelStateManager*>(manager->GetManager(UiManagerSlot::kPanelState));
  }

  RecordingEngine engine;
  gCHeadlessMessageBoxes boxes;
  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<RecordingManager> manager;
};

TEST_F(StartupPanesTest, OpenPanelsReopenButTheIntroductionAndMainPanelsOnTheSurface) {
  CKV3PanelStateManager* states = PanelStates();
  ASSERT_NE(states, nullptr);
  // Tags and the panes they stand for, as the panel states map them.
  struct Row {
    uint32_t tag;
    uint32_t visible;
    uint32_t onSurface;
    bool reopened;
  };
  std::vector<Row> rows;
  for (uint32_t tag = 0xFF003E80u; tag < 0xFF003EC0u; ++tag) {
    const auto id = static_cast<PaneId>(CKV3PanelStateManager::GetPaneIdForTag(tag));
    if (id == -1) continue;
    const bool main = id == 109100 || id == 109200 || id == 122300;
    // Every panel open; main panels once on the surface, once in their own windows.
    rows.push_back({tag, 1, main ? 1u : 0u, !main && id != 129850});
  }
  ASSERT_GE(rows.size(), 4u);
  // Every panel's code is in this program but the first reopened one's.
  const PaneMaker nothing = [](PaneId) -> CKV3UIBaseObject* { return nullptr; };
  PaneId missing = -1;
  for (const Row& row : rows) {
    const auto id = static_cast<PaneId>(CKV3PanelStateManager::GetPaneIdForTag(row.tag));
    if (missing == -1 && row.reopened) {
      missing = id;
      // A maker an earlier test's program start registered is taken away.
      ASSERT_EQ(RegisterPaneMaker(id, nullptr), kStatusOk);
      continue;
    }
    ASSERT_EQ(RegisterPaneMaker(id, nothing), kStatusOk);
  }
  for (const Row& row : rows) {
    CKV3PanelState* state = states->GetPanelState(row.tag);
    ASSERT_NE(state, nullptr);
    state->visible = row.visible;
    state->localPosition = row.onSurface;
  }
  ASSERT_EQ(manager->RestoreOpenPanels(), kStatusOk);
  std::vector<PaneId> expected;
  for (int32_t i = 0; i < states->States().Count(); ++i) {
    const uint32_t tag = states->States()[i]->tag;
    for (const Row& row : rows)
      if (row.tag == tag && row.reopened &&
          CKV3PanelStateManager::GetPaneIdForTag(tag) != static_cast<uint32_t>(missing))
        expected.push_back(static_cast<PaneId>(CKV3PanelStateManager::GetPaneIdForTag(tag)));
  }
  std::vector<PaneId> shown;
  for (auto [id, owner] : manager->shown) {
    shown.push_back(id);
    EXPECT_EQ(owner, nullptr) << "the pod manager owns them, none is made yet";
  }
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(boxes.Shown().empty()) << "a panel without its code stays shut quietly";

  // Main panels standing in their own windows come back too; closed panels do not.
  manager->shown.clear();
  for (const Row& row : rows) {
    CKV3PanelState* state = states->GetPanelState(row.tag);
    state->localPosition = 0;
    const auto id = static_cast<PaneId>(CKV3PanelStateManager::GetPaneIdForTag(row.tag));
    state->visible = (id == 109100 || id == 129850) ? 1 : 0;
  }
  ASSERT_EQ(manager->RestoreOpenPanels(), kStatusOk);
  ASSERT_EQ(manager->shown.size(), 1u);
  EXPECT_EQ(manager->shown[0].first, 109100);
  for (const Row& row : rows)
    (void)RegisterPaneMaker(static_cast<PaneId>(CKV3PanelStateManager::GetPaneIdForTag(row.tag)),
                            nullptr);
}

TEST_F(StartupPanesTest, WithoutPanelStatesNothingReopens) {
  EXPECT_EQ(manager->RestoreOpenPanels(), kStatusOk);
  EXPECT_TRUE(manager->shown.empty());
}

TEST_F(StartupPanesTest, TheRestoredToolGoesFirstAndARefusalIsTheAnswer) {
  manager->SetCurrentTool(4907);
  ASSERT_EQ(manager->CreateStartupPanes(), kStatusOk);
  ASSERT_FALSE(engine.heard.empty());
  EXPECT_EQ(engine.heard[0], (std::pair<uint32_t, uint64_t>{0xFF000034u, 4907u}));
  // Neither pane's code is in this program: nothing is asked for, nothing reported.
  EXPECT_TRUE(manager->asked.empty());
  EXPECT_TRUE(boxes.Shown().empty());

  engine.selectAnswer = 22;
  manager->asked.clear();
  EXPECT_EQ(manager->CreateStartupPanes(), 22u);
  EXPECT_TRUE(manager->asked.empty());
}

TEST_F(StartupPanesTest, AStartupPaneThatCannotBeMadeIsReportedAndTheRestGoesOn) {
  for (PaneId id : {106500, 106000}) ASSERT_EQ(RegisterPaneMaker(id, MakeAnyPane), kStatusOk);
  manager->made = false;
  ASSERT_EQ(manager->CreateStartupPanes(), kStatusOk);
  EXPECT_EQ(manager->asked, (std::vector<std::pair<PaneId, uint32_t>>{{106500, 1u}, {106000, 1u}}));
  EXPECT_EQ(boxes.Shown().size(), 2u) << "each failure reported";
  manager->made = true;
  manager->asked.clear();
  ASSERT_EQ(manager->CreateStartupPanes(), kStatusOk);
  EXPECT_EQ(manager->asked.size(), 2u);
  EXPECT_EQ(boxes.Shown().size(), 2u) << "made panes report nothing";
}

}  // namespace startuppanestest
