// "CID_LayerPaperSettingsForLayer": the layer paper dialog got (or made) with the sender as its
// owner, told the layer of the command's first word, and shown once, not as a toggle.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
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
    int32_t block[2] = {c.word, 77};
    EXPECT_EQ(manager.HandleScriptCommand(kLayerPaperCommand, block, c.from), 0u);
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

TEST_F(LayerPaperCommand, WithoutTheDialogNothingIsShown) {
  LayerPaperManager manager;
  int32_t block = 2;
  EXPECT_EQ(manager.HandleScriptCommand(kLayerPaperCommand, &block, nullptr), 0u);
  EXPECT_EQ(manager.asked.size(), 1u);
  EXPECT_TRUE(manager.shown.empty());
}

}  // namespace
}  // namespace layerpapercommand
