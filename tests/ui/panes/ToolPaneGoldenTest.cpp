// The preset, category, grid, font and shadow panes as they draw with the program's own trees,
// skins and texts in DejaVu Sans, compared with reviewed pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DialogTestSupport.h"
#include "TempCollection.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/core/gCFolderRef.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/panes/CKV3AddPresetDialog.h"
#include "ui/panes/CKV3CustomPresetIconCreator.h"
#include "ui/panes/CKV3ShadowEditPane.h"
#include "ui/panes/CKV4AddToCategoryDialog.h"
#include "ui/panes/CKV4FontPicker.h"
#include "ui/panes/CKV4GridSettingsPane.h"

namespace toolpanegolden {

using dialogtest::DialogWorld;

// The engine: the oil brush, a grid, a text style in DejaVu Sans.
class GoldenEngine : public gCCmdTarget {
 public:
  // Queries are answered by writing through b, which carries an address. The message then goes on
  // to the grid in each case, so the return value is the grid's even when a query was answered
  // here.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == engine_msg::kCurrentToolId && b != 0) *reinterpret_cast<uint32_t*>(b) = 4900;
    // A call with a non-zero flag or no address leaves the caller's style as it was.
    if (id == font_picker_ids::kMsgTextStyle && b != 0 && flag == 0)
      reinterpret_cast<TextToolStyle*>(b)->fontName = gCString(u"DejaVu Sans");
    return grid.HandleMessage(id, a, b, flag);
  }
  // The tests write its fields directly. A pane that is already open is told of a change by a
  // message from the test.
  CanvasGridSettings grid;
};

class GoldenPreset : public CKV3AddPresetDialog {
 public:
  // Borrowed from the fixture and set before Create. ToolCollection hands it out whatever tool it
  // is asked for.
  CKV3ResourceCollection* collection = nullptr;

 protected:
  CKV3ResourceCollection* ToolCollection(uint32_t) override { return collection; }
};

class GoldenPicker : public CKV4FontPicker {
 public:
  // Borrowed: the list is a local of the font test, so the picker has to be destroyed before that
  // test returns.
  CRichTextFontList* fonts = nullptr;

 protected:
  CRichTextFontList* FontList() override { return fonts; }
};

// Command texts as the interface's string table gives them: the command names.
class GoldenHost : public dialogtest::DialogHost {
 public:
  gCString GetCommandText(uint32_t id) override { return GetCommandName(id); }
};

class ToolPaneGoldens : public DialogWorld {
 protected:
  // Both hosts get the same tint and no transitions, because the tests compare the picture
  // straight after Open, with no wait in between for an animation to finish.
  void SetUp() override {
    DialogWorld::SetUp();
    host_.tint = 0xFF5C9AD8u;
    host_.transitions = 0;
    SetUiHost(&host_);
    // Each entry is an id, a quoted name and a quoted text. The texts end up in the reviewed
    // pictures, so changing one here can call for new pictures.
    Strings(
        "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n"
        "128200 \"t\" \"New Tool Preset\"\n150900 \"t\" \"Add to Category\"\n"
        "128225 \"a\" \"Keep the size\"\n128226 \"b\" \"Keep the colour\"\n"
        "128227 \"c\" \"Add to the toolbox\"\n3000000530 \"n\" \"Untitled\"\n"
        "3000000101 \"o\" \"Opacity\"\n3000000776 \"s\" \"Cell size\"\n"
        "3000000271 \"px\" \"px|Pixels|px\"\n151441 \"a\" \"Across\"\n151442 \"d\" \"Down\"\n"
        "3000000777 \"m\" \"Spacing\"\n3000000778 \"m\" \"Divisions\"\n"
        "3000000779 \"m\" \"Fixed spacing\"\n151431 \"m\" \"Mode\"\n"
        "124860 \"s\" \"Size\"\n124861 \"o\" \"Opacity\"\n124862 \"x\" \"Across\"\n"
        "124863 \"y\" \"Down\"\n3000000272 \"p\" \"%\"\n"
        "130071 \"ok\" \"OK\"\n130070 \"c\" \"Cancel\"\n");
    dialogHost_.tint = 0xFF5C9AD8u;
    dialogHost_.transitions = 0;
    SetEngineCommandTarget(&engine_);
    temp_ = std::make_unique<tempcollection::TempCollection>(
        "toolgolden", std::vector<std::string>{"Soft", "Wet"});
    collection_ = temp_->Get();
    // The name has to be one of the two category folders made just above.
    collection_->SetCurrentCategory(gCString(u"Wet"));
  }
  // The pane goes first, while the engine and the collection it was opened on are still there. The
  // engine target is cleared because engine_ is destroyed with the fixture, soon after this.
  void TearDown() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    temp_.reset();
    DialogWorld::TearDown();
  }
  // Creates a pane under the root and keeps it in pane_, returning a reference that holds until
  // pane_ is reset or replaced. A second call in one test would destroy the first pane. A failed
  // Create is reported but does not stop the test.
  template <typename Pane>
  Pane& Made() {
    auto pane = std::make_unique<Pane>();
    Pane& ref = *pane;
    EXPECT_EQ(pane->Create(&owner_, root_, 0), 0u);
    pane_ = std::move(pane);
    return ref;
  }

  GoldenHost host_;
  GoldenEngine engine_;
  std::unique_ptr<tempcollection::TempCollection> temp_;
  CKV3ResourceCollection* collection_ = nullptr;
  std::unique_ptr<CKV3Pane> pane_;
};

// Made is not used here, because the collection has to be in place before Create. pane_ takes the
// dialog over at the end, so that TearDown destroys it in the usual order.
TEST_F(ToolPaneGoldens, TheAddPresetDialog) {
  auto pane = std::make_unique<GoldenPreset>();
  pane->collection = collection_;
  ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
  EXPECT_TRUE(Matches("add-preset.png"));
  pane_ = std::move(pane);
}

TEST_F(ToolPaneGoldens, TheIconCreatorOverAPainting) {
  // Four full-width bands, each a quarter of the height, lie one under the other. Multiplying
  // before dividing keeps the tops even: a height of 600 would give 0, 150, 300 and 450.
  for (int i = 0; i < 4; ++i) {
    auto* band = new CCoWidget();
    (void)band->SetPosition(0, i * kHeight / 4, 0);
    (void)band->SetSize(kWidth, kHeight / 4, 0);
    const uint32_t colours[4] = {0xFFC04830u, 0xFFE0B040u, 0xFF4C8C5Cu, 0xFF3860A8u};
    (void)band->SetColour(colours[i], 0);
    band->SetVisible(1, 0);
    ASSERT_EQ(root_->AddChild(band, 0), 0u);
  }
  // The bands are in the tree before the pane is made, so it opens with four distinct colours
  // behind it.
  auto& pane = Made<CKV3CustomPresetIconCreator>();
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  EXPECT_TRUE(Matches("icon-creator.png"));
  (void)pane.Close(0, 1, 0);
}

TEST_F(ToolPaneGoldens, TheAddToCategoryDialog) {
  auto& pane = Made<CKV4AddToCategoryDialog>();
  CKV4AddToCategorySetup setup;
  setup.collection = collection_;
  setup.title = gCString(u"Add to Category");
  setup.prompt = gCString(u"Evening sky");
  setup.extension = gCString(u".sw");
  // The setup travels as an integer holding its address, so it has to be alive when Open reads it.
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  EXPECT_TRUE(Matches("add-to-category.png"));
}

TEST_F(ToolPaneGoldens, TheGridSettingsInBothModes) {
  // These are set before Open, so the first picture shows the pane as it takes them from the
  // engine.
  engine_.grid.visible = 1;
  engine_.grid.opacity = 0.6f;
  engine_.grid.cellSize = 24;
  engine_.grid.colour = 0xFF3C78D8u;
  engine_.grid.snap = 1;
  auto& pane = Made<CKV4GridSettingsPane>();
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("grid-settings-size.png"));
  // Writing the engine's fields tells the open pane nothing. The three messages below, one for
  // each changed field, make it take the new mode, the 6 by 4 divisions and the hidden state.
  engine_.grid.mode = 1;
  engine_.grid.divisions = {6, 4};
  engine_.grid.visible = 0;
  (void)pane.HandleMessage(kMsgGridMode, 0, 0, 1);
  (void)pane.HandleMessage(kMsgGridVisible, 0, 0, 1);
  (void)pane.HandleMessage(kMsgGridDivisions, 0, 0, 1);
  EXPECT_TRUE(Matches("grid-settings-divisions.png"));
}

TEST_F(ToolPaneGoldens, TheFontPickerWithItsSampleInDejaVuSans) {
  CRichTextFontList fonts;
  // DejaVu Sans has to be among the names, since it is the family the engine answers as the
  // current text style.
  for (const char16_t* name :
       {u"Bitstream Charter", u"DejaVu Sans", u"DejaVu Serif", u"Liberation Mono", u"Noto Sans",
        u"Ubuntu", u"Unifont", u"URW Bookman", u"Z003"})
    ASSERT_EQ(fonts.AddFamily(gCString(name)), 0u);
  auto pane = std::make_unique<GoldenPicker>();
  pane->fonts = &fonts;
  ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
  EXPECT_TRUE(Matches("font-picker.png"));
  // The picker is not handed to pane_, which lives until TearDown: by then the font list it points
  // to would be gone.
  pane.reset();
}

TEST_F(ToolPaneGoldens, TheShadowEditPaneAtTwoSettings) {
  auto& pane = Made<CKV3ShadowEditPane>();
  shadow_edit::ShadowSettings shadow;
  CKV3ShadowEditSetup setup;
  setup.shadow = &shadow;
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  EXPECT_TRUE(Matches("shadow-edit-default.png"));
  float size = 0.4f, opacity = 1.0f, x = 0.62f, y = 0.4f;
  // Only the first entry spells out std::pair; the braces after it take their type from it. Each
  // value reaches the pane through the handler a slider would call.
  for (auto [id, value] : {std::pair{shadow_ids::kSize, &size},
                           {shadow_ids::kOpacity, &opacity},
                           {shadow_ids::kOffsetX, &x},
                           {shadow_ids::kOffsetY, &y}})
    pane.OnSliderChanged(id, *value);
  // The colour has no slider. It reaches the pane as a message with the address of the value in b.
  CColourValue red;
  red.SetRGB(0.8f, 0.1f, 0.1f);
  (void)pane.HandleMessage(0xFF001153u, 0, reinterpret_cast<uint64_t>(&red), 1);
  EXPECT_TRUE(Matches("shadow-edit-red.png"));
}

}  // namespace toolpanegolden

namespace toolpanegolden {

// A real press through the main window's event path, as the pointer gives it.
TEST_F(ToolPaneGoldens, APressOnAGridToggleRunsItsCommand) {
  // Notes each command and runs nothing, so the engine's grid stays unchanged by the press.
  struct Noting : GoldenHost {
    uint32_t HandleCommand(uint32_t id, void* p, gCCmdTarget*) override {
      // 0xFFFFFFFF marks a command that came without a value, which keeps it apart from one that
      // carries 0.
      commands.push_back({id, p != nullptr ? *static_cast<uint32_t*>(p) : 0xFFFFFFFFu});
      return 0;
    }
    std::vector<std::pair<uint32_t, uint32_t>> commands;
  } noting;
  noting.transitions = 0;
  SetUiHost(&noting);
  auto& pane = Made<CKV4GridSettingsPane>();
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  CKV2Control* snap = pane.FindControl(grid_ids::kSnap);
  ASSERT_NE(snap, nullptr);
  PressWidget(pane, snap->GetWidget());
  // This is an ASSERT because the next check reads the first entry. One press has to give exactly
  // one command.
  ASSERT_EQ(noting.commands.size(), 1u);
  EXPECT_EQ(noting.commands[0], std::make_pair(grid_ids::kSetSnap, 1u));
  // noting is a local, so the pane goes and the fixture's host is put back before it ends.
  // TearDown would otherwise run with a host that no longer exists.
  pane_.reset();
  SetUiHost(&host_);
}

}  // namespace toolpanegolden
