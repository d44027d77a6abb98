// The swatch panel in a real window, driven at the X server: a swatch renamed by typing into the
// edit shown over its row, a click on a swatch that makes its colour the current colour, a
// drag into the painting's list and a click that folds that list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SidePanelGuiDrag.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/widgets/CImWidget.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchPaneIds.h"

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

// The UI manager's display mode as the panel asks for it.
class DisplayModeRelay : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == swatch_pane_ids::kMsgDisplayMode && flag == 0 && b != 0)
      *reinterpret_cast<uint32_t*>(b) = mode;
    return 0;
  }
  uint32_t mode = 0;  // as a new user starts: names hidden
};

class SwatchGui : public sidepanelgui::SidePanelGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    SetEngineCommandTarget(&engine_);
    SetUICommandTarget(&relay_);
    GetUiDataManagers().SetSwatches(&manager_);
    (void)manager_.RemoveSwatchInfo(0, 0, 0);
    (void)manager_.RemoveSwatchInfo(0, 1, 0);
  }
  void RemoveTargets() override {
    pane_.reset();
    GetUiDataManagers().SetSwatches(nullptr);
    SetUICommandTarget(nullptr);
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
  DisplayModeRelay relay_;
  CKV3SwatchManager manager_;
  std::unique_ptr<CKV3SwatchPane> pane_;
};

TEST_F(SwatchGui, ASwatchIsRenamedByTyping) {
  uint32_t id = 0;
  ASSERT_EQ(manager_.AddSwatchInfo(1, 0x336699u, gCString(u"old"), 0, &id), kStatusOk);
  relay_.mode = 1;  // the field shows over a row only while names are shown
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

TEST_F(SwatchGui, ASwatchDraggedFromTheGlobalListLandsInThePaintings) {
  uint32_t moved = 0, kept = 0, local = 0;
  ASSERT_EQ(manager_.AddSwatchInfo(0, 0xFF0000u, gCString(u"red"), 0, &moved), kStatusOk);
  ASSERT_EQ(manager_.AddSwatchInfo(0, 0x00FF00u, gCString(u"green"), 0, &kept), kStatusOk);
  ASSERT_EQ(manager_.AddSwatchInfo(1, 0x0000FFu, gCString(u"blue"), 0, &local), kStatusOk);
  ASSERT_NO_FATAL_FAILURE(OpenSwatches());
  CKV2Control* from = pane_->FindSwatchItem(moved);
  CKV2Control* onto = pane_->FindSwatchItem(local);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(onto, nullptr);
  const IPoint start = ScreenPoint(*pane_, from->GetWidget());
  // Onto the upper part of the local list's first row: the drop goes before it.
  const IPoint end = ScreenPoint(*pane_, onto->GetWidget());
  const int moves = 20;
  ASSERT_NO_FATAL_FAILURE(HeldDrag(start, {0, (end.y - 8 - start.y) / moves}, moves));
  // A swatch that changes lists is made anew there: it is known by its colour and name.
  EXPECT_EQ(manager_.GetSwatchInfo(moved), nullptr) << "it left the global list";
  const SwatchList* painting = manager_.GetList(1);
  ASSERT_NE(painting, nullptr);
  ASSERT_EQ(painting->size(), 2u);
  EXPECT_EQ((*painting)[0]->colour, 0xFF0000u) << "before the blue swatch it was dropped on";
  EXPECT_EQ(std::u16string((*painting)[0]->name.Text()), u"red");
  EXPECT_EQ(manager_.GetSwatchList(kept), 0u);
}

// A click on the painting's section header folds the section under it, its arrow turning to
// the closed frame; a second click opens it again.
TEST_F(SwatchGui, AClickOnThePaintingsHeaderFoldsItsSwatches) {
  uint32_t id = 0;
  ASSERT_EQ(manager_.AddSwatchInfo(1, 0x0000FFu, gCString(u"blue"), 0, &id), kStatusOk);
  ASSERT_NO_FATAL_FAILURE(OpenSwatches());
  CWidget* section = pane_->GetSection(1, false);
  ASSERT_NE(section, nullptr);
  CWidget* header = section->FindChildById(swatch_pane_ids::kSectionHeader);
  auto* arrow = dynamic_cast<CImWidget*>(section->FindChildById(swatch_pane_ids::kSectionArrow));
  ASSERT_NE(header, nullptr);
  ASSERT_NE(arrow, nullptr);
  ASSERT_EQ(arrow->GetFrame(), 0);
  for (const int32_t folded : {1, 0}) {
    SCOPED_TRACE(folded);
    Click(ScreenPoint(*pane_, header));
    ASSERT_TRUE(PumpUntil([&] { return section->GetUserData(2) == static_cast<uint64_t>(folded); }))
        << "the click never reached the header";
    EXPECT_EQ(arrow->GetFrame(), folded);
    EXPECT_EQ(section->FindChildById(swatch_pane_ids::kSectionHolder)->IsVisible() != 0,
              folded == 0);
  }
}

}  // namespace
}  // namespace swatchgui
