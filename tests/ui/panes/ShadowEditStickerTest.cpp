// A placed sticker's shadow from its menu to the shadow edit pane and back: the sticker menu's
// shadow entry runs "CID_ShowShadowEditDialog" with the sticker's shadow, the real pane opens on
// that record with the sticker manager as its owner, and OK puts the edited shadow on the sticker.
#include <gtest/gtest.h>

#include <memory>

#include "SmallPanesWorld.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/panes/CKV3ShadowEditPane.h"

namespace shadowsticker {

namespace ids = shadow_ids;
using ShadowPane = smallpanes::CodeTreePane<CKV3ShadowEditPane>;

constexpr int32_t kStickerLayerIndex = 2;

// The engine as the sticker menu reaches it: one sticker layer, whose properties it reads and
// applies.
class StickerEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == stickermenu::kAskLayer) {
      auto* lookup = reinterpret_cast<LayerLookup*>(b);
      lookup->layer = lookup->index == kStickerLayerIndex ? layer : nullptr;
      return 0;
    }
    if (id == kMsgStickerProperties) {
      auto* props = reinterpret_cast<StickerProperties*>(b);
      if (props->layerIndex != kStickerLayerIndex) return 0;
      applied += flag ? 1 : 0;
      return layer->AccessStickerProperties(*props, flag ? 1 : 0);
    }
    return 0;
  }
  CStickerLayer* layer = nullptr;
  int applied = 0;
};

// The interface's side of the sticker menu: the shadow edit runs as the command it names, with
// the sticker manager as the sender, which the pane takes as its owner.
class CommandStickerUi final : public StickerUiHost {
 public:
  gCStatus RunCommand(StickerCommand command, void* data) override {
    if (command != StickerCommand::kShadowEdit) return kStatusOk;
    return GetUiHost()->HandleCommand(ids::kCmdShowShadowEdit, data, manager);
  }
  CStickerManager* manager = nullptr;
};

CImage* Square(int32_t side, uint32_t argb) {
  auto* image = new CImage(side, side);
  CImNav nav(image);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) nav.Row(y)[x] = argb;
  return image;
}

class ShadowStickerTest : public smallpanes::SmallPaneWorld {
 public:
  void SetUp() override {
    SmallPaneWorld::SetUp();
    sheet_ = std::make_unique<CStickerSheet>();
    CImage* square = Square(16, 0xFF3070C0u);
    ASSERT_EQ(sheet_->InitFromImage(square), 0u);
    ASSERT_EQ(layer_.SetSize(120, 90), 0u);
    PlacedStickerState placed;
    placed.sheet = sheet_.get();
    placed.position = {40.0f, 30.0f};
    placed.baseSize = 24.0f;
    placed.shadowColour = 0x99000000u;
    placed.shadowBlur = 7.0f;
    placed.shadowOffset = {4, -3};
    IRect changed;
    ASSERT_EQ(layer_.InsertSticker(placed, 0, &changed, 0), 0u);
    engine_.layer = &layer_;
    SetEngineCommandTarget(&engine_);
    ui_.manager = &manager_;
    SetStickerUiHost(&ui_);
    // What the UI manager's ShowPanel does for pane 124850: the parameter opens the pane, the
    // sender owns it.
    commands_.answers[ids::kCmdShowShadowEdit] = [this](void* setup, gCCmdTarget* sender) {
      pane_ = std::make_unique<ShadowPane>();
      pane_->destroyWhenClosed = 0;
      pane_->content = [](uint32_t paneId) -> CWidget* {
        if (paneId != ids::kPane) return nullptr;
        CCoWidget* tree = smallpanes::Box(paneId, 0, 0, 300, 260, 0xFFE8E4DCu);
        (void)tree->AddChild(smallpanes::Box(ids::kPad, 20, 20, 100, 100, 0x40808080u), 0);
        for (uint32_t i = 0; i < 4; ++i)
          (void)tree->AddChild(
              smallpanes::Box(ids::kSize + i, 140, 20 + 30 * static_cast<int32_t>(i), 140, 20,
                              0xFFC0C0C0u),
              0);
        (void)tree->AddChild(smallpanes::Box(ids::kColour, 140, 150, 40, 24, 0xFF000000u), 0);
        return tree;
      };
      ASSERT_EQ(pane_->Create(sender, root_, 0), 0u);
      opened_ = pane_->Open(0, 0, reinterpret_cast<uint64_t>(setup), sender);
    };
  }
  void TearDown() override {
    pane_.reset();
    SetStickerUiHost(nullptr);
    SetEngineCommandTarget(nullptr);
    SmallPaneWorld::TearDown();
  }
  void Slide(uint32_t id, float fraction) {
    CKV2Control* slider = pane_->FindControl(id);
    ASSERT_NE(slider, nullptr);
    (void)pane_->HandleMessage(control_msg::kValueChanged, reinterpret_cast<uint64_t>(slider),
                               reinterpret_cast<uint64_t>(&fraction), 1);
  }
  const PlacedSticker* Sticker() const { return layer_.GetPlacedSticker(0); }

  std::unique_ptr<CStickerSheet> sheet_;
  CStickerLayer layer_;
  CStickerManager manager_;
  StickerEngine engine_;
  CommandStickerUi ui_;
  std::unique_ptr<ShadowPane> pane_;
  gCStatus opened_ = 99;
};

TEST_F(ShadowStickerTest, TheMenusShadowEntryEditsThatStickersShadow) {
  EXPECT_EQ(manager_.OnMenuCommand(stickermenu::kStickerMenu, stickermenu::kShadow, 0,
                                   kStickerLayerIndex),
            0);
  ASSERT_NE(pane_, nullptr) << "the shadow entry ran the command that opens the pane";
  ASSERT_EQ(opened_, 0u);
  EXPECT_EQ(pane_->GetPaneOwner(), static_cast<gCCmdTarget*>(&manager_));
  const shadow_edit::ShadowSettings* shown = pane_->GetShadow();
  ASSERT_NE(shown, nullptr);
  EXPECT_FLOAT_EQ(shown->opacity, 0x99 / 255.0f) << "the sticker's shadow alpha";
  EXPECT_FLOAT_EQ(shown->size, 7.0f);
  EXPECT_EQ(shown->offsetX, 4);
  EXPECT_EQ(shown->offsetY, -3);
  auto* size = dynamic_cast<CKV4Slider*>(pane_->FindControl(ids::kSize));
  ASSERT_NE(size, nullptr);
  EXPECT_FLOAT_EQ(size->GetPosition(), 7.0f / 50.0f) << "the sliders show it too";

  // Cancel leaves the sticker as it was.
  EXPECT_EQ(pane_->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(engine_.applied, 0);
  EXPECT_EQ(Sticker()->shadowBlur, 7.0f);

  // Opened again, edited and confirmed: the edited shadow is the sticker's.
  EXPECT_EQ(manager_.OnMenuCommand(stickermenu::kStickerMenu, stickermenu::kShadow, 0,
                                   kStickerLayerIndex),
            0);
  ASSERT_EQ(opened_, 0u);
  Slide(ids::kSize, 0.2f);       // 10 pixels
  Slide(ids::kOpacity, 0.5f);    // alpha round(127.5) = 128
  Slide(ids::kOffsetX, 0.625f);  // 13
  Slide(ids::kOffsetY, 0.25f);   // -25
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(engine_.applied, 1);
  EXPECT_FLOAT_EQ(Sticker()->shadowBlur, 10.0f);
  EXPECT_EQ(Sticker()->shadowColour, 0x80000000u);
  EXPECT_EQ(Sticker()->shadowOffset, (IPoint{13, -25}));
}

}  // namespace shadowsticker
