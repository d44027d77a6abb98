// The stylus property pane in the real window: a press at the X server on a group's add button
// opens the real pop-up menu of the properties the list does not drive, the keys choose one, its
// line appears, and a press on OK writes it to the tool.
#include <gtest/gtest.h>

#include <memory>

#include "content/stickers/stickers/StickerGun.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/core/StylusStates.h"
#include "framework/core/gCCmdTarget.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stylus/CKV4StylusPropertyPane.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace styluspropertygui {
namespace {

namespace sp = stylus_property_ids;

constexpr uint32_t kGuiDensity = 3000000141u;    // "Density"
constexpr uint32_t kGuiPaintMode = 3000000144u;  // "Paint Stickers"

// The engine as the pane asks it: the current tool, and no stylus told apart.
class PropertyEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == engine_msg::kCurrentTool && b != 0) *reinterpret_cast<CToolBase**>(b) = tool;
    if (id == kMsgCurrentStylus && b != 0) *reinterpret_cast<uint64_t*>(b) = 0;
    return 0;
  }
  CToolBase* tool = nullptr;
};

class StylusPropertyGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    tool_ = std::make_unique<CStickerGun>();
    const ToolModifier pressure[] = {{kGuiDensity, 1.0f}, {kGuiPaintMode, 0.0f}};
    ASSERT_EQ(tool_->SetModifierList(0, pressure, 2), 0u);
    engine_.tool = tool_.get();
    SetEngineCommandTarget(&engine_);
    GetUiDataManagers().SetMenus(&menus_);
  }
  void RemoveTargets() override {
    pane_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    SetEngineCommandTarget(nullptr);
    tool_.reset();
  }
  // Waits for the menu's choice and hands it to the menu manager, as the UI manager does.
  bool TakeMenuChoice() {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (plat::MicroClock() - start < 5'000'000) {
      if (!backend_->PeekMessage(m)) {
        plat::SleepMs(2);
        continue;
      }
      if (m.id == plat::msg::MenuCommand) {
        (void)menus_.HandleMenuMessage(m);
        return true;
      }
      CWinWindow::DispatchWindowMessage(m);
    }
    return false;
  }

  PropertyEngine engine_;
  CKV3MenuManager menus_;
  std::unique_ptr<CStickerGun> tool_;
  std::unique_ptr<CKV4StylusPropertyPane> pane_;
};

TEST_F(StylusPropertyGui, AddingAPropertyWithTheAddButtonThenOkWritesIt) {
  pane_ = std::make_unique<CKV4StylusPropertyPane>();
  pane_->destroyWhenClosed = 0;
  ASSERT_EQ(pane_->Create(&engine_, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*pane_));
  CWidget* lines = pane_->FindGroupRow(0)->FindChildById(sp::kLines);
  CWidget* add = lines->FindChildById(sp::kAdd);
  ASSERT_NE(add, nullptr);
  Click(ScreenPoint(*pane_, add));
  ASSERT_TRUE(PumpUntil([&] { return Gtk().PopupMenuOpen(); })) << "the click opened no menu";
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  ASSERT_EQ(menus_.CurrentMenu()->items.size(), 1u);
  (void)PumpUntil([] { return false; }, 200'000);
  // The first Down reaches the one entry.
  x_.Key("Down", true);
  x_.Key("Down", false);
  plat::SleepMs(20);
  (void)PumpUntil([] { return false; }, 200'000);
  x_.Key("Return", true);
  x_.Key("Return", false);
  ASSERT_TRUE(TakeMenuChoice()) << "no choice came back";
  EXPECT_EQ(pane_->Amount(0, kGuiPaintMode), 1.0f);
  ASSERT_NE(pane_->FindLine(0, kGuiPaintMode), nullptr);
  EXPECT_EQ(lines->FindChildById(sp::kAddLine), nullptr) << "every property has its line";
  EXPECT_EQ(tool_->GetModifierAmount(0, kGuiPaintMode), 0.0f) << "nothing written before OK";
  ASSERT_TRUE(PumpUntil([&] { return !Gtk().PopupMenuOpen(); }));
  CWidget* ok = pane_->GetRootWidget()->FindChildById(kControlPaneOkId);
  ASSERT_NE(ok, nullptr);
  Click(ScreenPoint(*pane_, ok));
  ASSERT_TRUE(PumpUntil([&] { return tool_->GetModifierAmount(0, kGuiPaintMode) == 1.0f; }))
      << "OK never wrote the added property";
  EXPECT_EQ(tool_->GetModifierAmount(0, kGuiDensity), 1.0f);
}

}  // namespace
}  // namespace styluspropertygui
