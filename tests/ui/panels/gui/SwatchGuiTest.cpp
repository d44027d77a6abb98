// The swatch panel in a real window, driven at the X server: a swatch renamed by typing into the
// edit shown over its row, and a click on a swatch that makes its colour the current colour.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchPaneIds.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace swatchgui {
namespace {

class SwatchGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
};

// The engine's colour, as the swatch click sets it.
class ColourEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == swatch_pane_ids::kMsgFirstRgb && b != 0) {
      const auto* rgb = reinterpret_cast<const float*>(b);
      colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    return 0;
  }
  std::vector<std::vector<float>> colours;
};

class SwatchGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    SetEngineCommandTarget(&engine_);
    GetUiDataManagers().SetSwatches(&manager_);
    (void)manager_.RemoveSwatchInfo(0, 0, 0);
    (void)manager_.RemoveSwatchInfo(0, 1, 0);
  }
  void RemoveTargets() override {
    pane_.reset();
    GetUiDataManagers().SetSwatches(nullptr);
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
  }
  void OpenSwatches() {
    pane_ = std::make_unique<CKV3SwatchPane>();
    ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
    ASSERT_TRUE(Shown(*pane_));
  }
  void Tap(const char* key) {
    x_.Key(key, true);
    x_.Key(key, false);
    (void)PumpUntil([] { return false; }, 30'000);
  }
  SwatchGuiHost host_;
  ColourEngine engine_;
  CKV3SwatchManager manager_;
  std::unique_ptr<CKV3SwatchPane> pane_;
};

TEST_F(SwatchGui, ASwatchIsRenamedByTyping) {
  uint32_t id = 0;
  ASSERT_EQ(manager_.AddSwatchInfo(1, 0x336699u, gCString(u"old"), 0, &id), kStatusOk);
  ASSERT_NO_FATAL_FAILURE(OpenSwatches());
  // The toolbox's swatch cells start a rename as the panel's menu does.
  ASSERT_EQ(pane_->StartRename(static_cast<int32_t>(id), true), 0u);
  for (const char* key : {"s", "e", "a"}) Tap(key);
  Tap("Return");
  ASSERT_TRUE(PumpUntil([&] { return manager_.GetSwatchInfo(id)->name == gCString(u"sea"); }))
      << "the typed name never arrived";
}

TEST_F(SwatchGui, AClickOnASwatchMakesItsColourCurrent) {
  uint32_t id = 0;
  ASSERT_EQ(manager_.AddSwatchInfo(0, 0xFF0000u, gCString(u"red"), 0, &id), kStatusOk);
  ASSERT_NO_FATAL_FAILURE(OpenSwatches());
  CKV2Control* item = pane_->FindSwatchItem(id);
  ASSERT_NE(item, nullptr);
  Click(ScreenPoint(*pane_, item->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return !engine_.colours.empty(); })) << "no colour was set";
  EXPECT_FLOAT_EQ(engine_.colours[0][0], 1.0f);
  EXPECT_FLOAT_EQ(engine_.colours[0][1], 0.0f);
}

}  // namespace
}  // namespace swatchgui
