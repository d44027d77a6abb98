// "CID_LayerPaperSettingsForLayer": the layer paper dialog got (or made) with the sender as its
// owner, told the layer the parameter carries as its value, and shown once, not as a toggle.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/UiManagerEditCommands.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "framework/core/gCCmdTarget.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"

namespace layerpapercommand {
namespace {

constexpr uint32_t kLayerPaperCommand = 0xB2DFA180u;
constexpr PaneId kLayerPaperPane = 151200;

class LayerPaperManager : public CKV3UIManager {
 public:
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create, CWidget*) override {
    asked.push_back({id, owner, create});
    return id == kLayerPaperPane ? pane : nullptr;
  }
  gCStatus ShowPanelWithParameter(PaneId id, uint64_t, gCCmdTarget* owner, uint32_t toggle,
                                  uint64_t) override {
    shown.push_back({id, owner, toggle});
    return 0;
  }
  struct Call {
    PaneId id;
    gCCmdTarget* owner;
    uint32_t flag;
  };
  std::vector<Call> asked;
  std::vector<Call> shown;
  CKV3UIBaseObject* pane = nullptr;
};

class LayerPaperCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<CDWXApp>();
  }
  void TearDown() override {
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  plat::HeadlessBackend backend_;
  std::unique_ptr<CDWXApp> app_;
};

TEST_F(LayerPaperCommand, TheSendersDialogIsToldTheLayerAndShown) {
  CKV4LayerCanvasControls dialog;
  LayerPaperManager manager;
  manager.pane = &dialog;
  gCCmdTarget sender;
  const struct {
    int32_t word;
    gCCmdTarget* from;
    gCCmdTarget* owner;
  } cases[] = {{3, &sender, &sender}, {0, nullptr, &manager}, {-1, &sender, &sender}};
  for (const auto& c : cases) {
    manager.asked.clear();
    manager.shown.clear();
    EXPECT_EQ(manager.HandleScriptCommand(kLayerPaperCommand, CommandValue(c.word), c.from), 0u);
    ASSERT_EQ(manager.asked.size(), 1u) << c.word;
    EXPECT_EQ(manager.asked[0].id, kLayerPaperPane);
    EXPECT_EQ(manager.asked[0].owner, c.owner);
    EXPECT_EQ(manager.asked[0].flag, 1u) << "made when missing";
    EXPECT_EQ(dialog.GetLayerIndex(), c.word);
    ASSERT_EQ(manager.shown.size(), 1u) << c.word;
    EXPECT_EQ(manager.shown[0].id, kLayerPaperPane);
    EXPECT_EQ(manager.shown[0].owner, c.owner);
    EXPECT_EQ(manager.shown[0].flag, 0u) << "not a toggle";
  }
}

// The menu's "Edit Paper Settings" sends the target layer as the value: with no engine to ask,
// no layer (-1) reaches the dialog, never what lies at an address made of the index.
TEST_F(LayerPaperCommand, EditPaperSettingsHandsTheDialogTheTargetLayer) {
  CKV4LayerCanvasControls dialog;
  dialog.SetLayerIndex(5);
  LayerPaperManager manager;
  manager.pane = &dialog;
  RegisterEditCommandCases();
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA05Fu, nullptr), 0u);
  ClearEditCommandCases();
  ASSERT_EQ(manager.shown.size(), 1u);
  EXPECT_EQ(dialog.GetLayerIndex(), -1);
}

TEST_F(LayerPaperCommand, WithoutTheDialogNothingIsShown) {
  LayerPaperManager manager;
  EXPECT_EQ(manager.HandleScriptCommand(kLayerPaperCommand, CommandValue(2), nullptr), 0u);
  EXPECT_EQ(manager.asked.size(), 1u);
  EXPECT_TRUE(manager.shown.empty());
}

}  // namespace
}  // namespace layerpapercommand
