// The toolbox panel in a real window, driven at the X server: the second preset dragged above
// the first, a layer item pinned from its menu opened by a right click, a swatch renamed by
// typing and Enter, and a section folded by a click on its header.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "SidePanelGuiDrag.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Clock.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxIdObjects.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace toolboxgui {
namespace {

namespace tg = toolbox_panel_ids;

class ToolboxGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
};

// The UI manager's part: the names-shown mode, and the toolbox's and swatches' notices handed
// on to the panel.
class ToolboxGuiRelay : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == tg::kMsgSwatchDisplay && flag == 0 && b != 0) {
      *reinterpret_cast<uint32_t*>(b) = mode;
      return 0;
    }
    return pane != nullptr ? pane->HandleMessage(id, a, b, flag) : 0;
  }
  uint32_t mode = 0;  // as a new user starts: names hidden
  gCCmdTarget* pane = nullptr;
};

// The engine's layers by id, as the layer item asks for them.
class ToolboxGuiEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == tg::kMsgIndexOfLayer && b != 0) {
      auto* lookup = reinterpret_cast<LayerLookup*>(b);
      lookup->found = lookup->id == 21 ? 0 : -1;
    } else if (id == tg::kMsgLayerOfIndex && b != 0) {
      auto* lookup = reinterpret_cast<LayerLookup*>(b);
      lookup->id = lookup->index == 0 ? 21 : 0;
    } else if (id == tg::kMsgFirstRgb) {
      ++colours;
    }
    return 0;
  }
  int colours = 0;
};

class ToolboxGui : public sidepanelgui::SidePanelGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    SetEngineCommandTarget(&engine_);
    SetUICommandTarget(&relay_);
    GetUiDataManagers().SetSwatches(&swatches_);
    GetUiDataManagers().SetMenus(&menus_);
    (void)swatches_.RemoveSwatchInfo(0, 0, 0);
    (void)swatches_.RemoveSwatchInfo(0, 1, 0);
    toolbox_ = std::make_unique<CKV4Toolbox>();
  }
  void RemoveTargets() override {
    relay_.pane = nullptr;
    pane_.reset();
    toolbox_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    GetUiDataManagers().SetSwatches(nullptr);
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
  }
  void OpenToolbox() {
    pane_ = std::make_unique<CKV4ToolboxPanel>();
    ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
    relay_.pane = pane_.get();
    ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
    ASSERT_TRUE(Shown(*pane_));
  }
  CKV4ToolboxPreset* AddPreset(const char16_t* path) {
    auto* preset = new CKV4ToolboxPreset();
    (void)preset->SetPreset(gCString(u"Pens"), gCString(path), nullptr, 0xB2DFA0B0u);
    EXPECT_EQ(toolbox_->AddObject(preset, 1), kStatusOk);
    return preset;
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
  // A press at `from` that moves by `by` in one step, stays there for some ticks of the
  // program's own loop (so the press has seen where it went) and lets go.
  void PressMovedBy(IPoint from, IPoint by) {
    x_.MoveTo(from.x, from.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    int ticks = 0;
    bool released = false;
    app_->onTick = [&](int) {
      if (released) return;
      ++ticks;
      if (ticks == 2) x_.MoveTo(from.x + by.x, from.y + by.y);
      if (ticks == 40) {
        x_.Button(1, false);
        released = true;
      }
    };
    x_.Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return released; }, 10'000'000)) << "the press never ran";
    (void)PumpUntil([] { return false; }, 200'000);
    app_->onTick = nullptr;
  }
  void Tap(const char* key) {
    x_.Key(key, true);
    x_.Key(key, false);
    (void)PumpUntil([] { return false; }, 30'000);
  }
  ToolboxGuiHost host_;
  ToolboxGuiEngine engine_;
  ToolboxGuiRelay relay_;
  CKV3SwatchManager swatches_;
  CKV3MenuManager menus_;
  std::unique_ptr<CKV4Toolbox> toolbox_;
  std::unique_ptr<CKV4ToolboxPanel> pane_;
};

TEST_F(ToolboxGui, TheSecondPresetDraggedAboveTheFirstComesFirst) {
  CKV4ToolboxPreset* first = AddPreset(u"/p/first.kvp");
  CKV4ToolboxPreset* second = AddPreset(u"/p/second.kvp");
  ASSERT_NO_FATAL_FAILURE(OpenToolbox());
  CWidget* from = pane_->FindItemCell(second->GetId());
  CWidget* onto = pane_->FindItemCell(first->GetId());
  ASSERT_NE(from, nullptr);
  ASSERT_NE(onto, nullptr);
  const IPoint start = ScreenPoint(*pane_, from);
  // Onto the upper part of the first cell: the drop goes before it.
  const IPoint end = ScreenPoint(*pane_, onto);
  const int moves = 20;
  ASSERT_NO_FATAL_FAILURE(HeldDrag(start, {0, (end.y - 12 - start.y) / moves}, moves));
  const auto& objects = toolbox_->GetHolder(tbx::kKindPreset, false)->Objects();
  ASSERT_EQ(objects.Count(), 2);
  EXPECT_EQ(objects[0], second);
  EXPECT_EQ(objects[1], first);
  // The cells follow the new order; the dragged cell is opaque again.
  EXPECT_LT(pane_->FindItemCell(second->GetId())->GetPosition().y,
            pane_->FindItemCell(first->GetId())->GetPosition().y);
  EXPECT_EQ(pane_->FindItemCell(second->GetId())->GetOpacity(), 255u);
}

TEST_F(ToolboxGui, ARightClickedLayerItemIsPinnedFromItsMenu) {
  auto* layer = new CKV4ToolboxLayer(21);
  layer->SetName(gCString(u"Ground"));
  ASSERT_EQ(toolbox_->AddObject(layer, 1), kStatusOk);
  ASSERT_NO_FATAL_FAILURE(OpenToolbox());
  CWidget* cell = pane_->FindItemCell(layer->GetId());
  ASSERT_NE(cell, nullptr);
  const IPoint at = ScreenPoint(*pane_, cell);
  x_.MoveTo(at.x, at.y);
  (void)PumpUntil([] { return false; }, 100'000);
  x_.Button(3, true);
  x_.Button(3, false);
  ASSERT_TRUE(PumpUntil([&] { return Gtk().PopupMenuOpen(); })) << "the right click opened no menu";
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  (void)PumpUntil([] { return false; }, 200'000);
  // From no selection the first Down reaches the first entry, the pin.
  x_.Key("Down", true);
  x_.Key("Down", false);
  plat::SleepMs(20);
  (void)PumpUntil([] { return false; }, 200'000);
  x_.Key("Return", true);
  x_.Key("Return", false);
  ASSERT_TRUE(TakeMenuChoice()) << "no choice came back";
  EXPECT_NE(layer->GetWorkbenchPosition(), -1) << "the pin entry never ran";
  ASSERT_TRUE(PumpUntil([&] { return !Gtk().PopupMenuOpen(); }));
  auto* mark = dynamic_cast<CImWidget*>(cell->FindChildById(tg::kItemPinImage));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetFrame(), 1);
}

// A press that moves 4 pixels before its release is a click, which makes the swatch's colour
// current; 5 pixels start a drag, which dropped on its own place moves nothing and sets nothing.
TEST_F(ToolboxGui, FourPixelsAreAClickAndFiveADrag) {
  uint32_t id = 0, other = 0;
  ASSERT_EQ(swatches_.AddSwatchInfo(1, 0xFF0000u, gCString(u"red"), 0, &id), kStatusOk);
  ASSERT_EQ(swatches_.AddSwatchInfo(1, 0x00FF00u, gCString(u"green"), 0, &other), kStatusOk);
  ASSERT_NO_FATAL_FAILURE(OpenToolbox());
  const IPoint at = ScreenPoint(*pane_, pane_->FindSwatchControl(id)->GetWidget());
  ASSERT_NO_FATAL_FAILURE(PressMovedBy(at, {4, 4}));
  ASSERT_TRUE(PumpUntil([&] { return engine_.colours == 1; })) << "4 pixels were no click";
  ASSERT_NO_FATAL_FAILURE(PressMovedBy(at, {0, 5}));
  (void)PumpUntil([] { return false; }, 200'000);
  EXPECT_EQ(engine_.colours, 1) << "5 pixels were a click";
  const SwatchList* list = swatches_.GetList(1);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->id, id) << "dropped on its own place";
  EXPECT_EQ(pane_->FindSwatchControl(id)->GetWidget()->GetOpacity(), 255u);
}

TEST_F(ToolboxGui, ASwatchIsRenamedByTypingAndEnter) {
  uint32_t id = 0;
  ASSERT_EQ(swatches_.AddSwatchInfo(1, 0x336699u, gCString(u"old"), 0, &id), kStatusOk);
  relay_.mode = 1;  // the field shows over a row only while names are shown
  ASSERT_NO_FATAL_FAILURE(OpenToolbox());
  // As the swatch menu's rename entry starts it.
  ASSERT_EQ(pane_->StartSwatchRename(id, 1), kStatusOk);
  for (const char* key : {"s", "e", "a"}) Tap(key);
  Tap("Return");
  ASSERT_TRUE(PumpUntil([&] { return swatches_.GetSwatchInfo(id)->name == gCString(u"sea"); }))
      << "the typed name never arrived";
  EXPECT_FALSE(pane_->GetRenameEdit()->GetWidget()->IsVisible());
}

TEST_F(ToolboxGui, AClickOnASectionHeaderFoldsIt) {
  (void)AddPreset(u"/p/first.kvp");
  ASSERT_NO_FATAL_FAILURE(OpenToolbox());
  CWidget* section = pane_->GetSection(tbx::kKindPreset, false);
  ASSERT_NE(section, nullptr);
  CWidget* header = section->FindChildById(tg::kSectionHeader);
  auto* arrow = dynamic_cast<CImWidget*>(section->FindChildById(tg::kSectionArrow));
  ASSERT_NE(header, nullptr);
  ASSERT_NE(arrow, nullptr);
  for (const int32_t folded : {1, 0}) {
    SCOPED_TRACE(folded);
    Click(ScreenPoint(*pane_, header));
    ASSERT_TRUE(PumpUntil([&] { return section->GetUserData(2) == static_cast<uint64_t>(folded); }))
        << "the click never reached the header";
    EXPECT_EQ(arrow->GetFrame(), folded);
    EXPECT_EQ(section->FindChildById(tg::kSectionGrid)->IsVisible() != 0, folded == 0);
  }
}

}  // namespace
}  // namespace toolboxgui
