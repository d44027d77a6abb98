// The spray variant panel against the real sticker spray tool: the pips' pies, the drag, the
// walks that set and invert (with the tool told of the change on the last write made), the
// no-tool state, the typed value and the side of the read-out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SprayPanelSupport.h"
#include "content/stickers/stickers/StickerGun.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/image/CImage.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/spray/CKV3SprayVariantPanel.h"
#include "ui/floating/spray/SprayPanelMaker.h"
#include "ui/panes/SmallPanesWorld.h"

namespace sprayvariant {
namespace {

namespace ids = spray_panel_ids;

// Builds the variant panel over code-made widgets, three rows by four columns, and drives it
// through direct calls, control messages, menu commands and heartbeats. The panel's writes go to
// the SprayEngine, which records them and passes them to the tool, so a test can compare the
// recorded writes, the tool's matrix and the pixels of the pies. The lists, the tool and the
// engine target are in place before the panel is created. A value written straight into the tool
// bypasses that record, and the panel draws it after a sync or a message.
constexpr int32_t kPipSide = 21;
constexpr int32_t kRowCount = 3;
constexpr int32_t kColumnCount = 4;

// Replaces the panel's loading of widgets and of the shading mask with small trees of known size
// and colour, so positions and pixels can be worked out by hand. An id that LoadWidget doesn't
// build gives null.
class CodePanel final : public CKV3SprayVariantPanel {
 public:
  // The fixture's unique_ptr is what deletes this panel, so closing it must not destroy it as
  // well.
  CodePanel() { destroyWhenClosed = 0; }

 protected:
  // Makes new widgets on each call, so the twelve pips built from one id share nothing. The result
  // is a raw pointer that this class doesn't keep.
  CWidget* LoadWidget(uint32_t id) override {
    using smallpanes::Box;
    switch (id) {
      case ids::kPane: {
        CCoWidget* tree = Box(id, 0, 0, 300, 200, 0xFFE0DCD4u);
        (void)tree->AddChild(Box(kPaneTitleBarId, 0, 0, 300, 20, 0xFF506070u), 0);
        (void)tree->AddChild(Box(ids::kMenuButton, 0, 0, 24, 24, 0xFF808080u), 0);
        CCoWidget* none = Box(ids::kNoTool, 10, 40, 200, 30, 0xFF909090u);
        (void)tree->AddChild(none, 0);
        // The area is 88 - 62 + 30 = 56 wide and the grid holder inside it 90 - 62 = 28. Four pips
        // of 21 pixels with one-pixel gaps need 4 * 22 - 1 = 87, which the 90 pixel overlay holder
        // spans; three rows need 65 of the 66 pixels of height.
        CCoWidget* area = Box(ids::kGridArea, 60, 60, 88 - 62 + 30, 70, 0xFFC8C8C8u);
        (void)area->AddChild(Box(ids::kGridHolder, 2, 2, 90 - 62, 66, 0x00000000u), 0);
        (void)area->AddChild(Box(ids::kOverlayHolder, 2, 2, 90, 66, 0x00000000u), 0);
        (void)tree->AddChild(area, 0);
        (void)tree->AddChild(Box(ids::kRowStrip, 0, 60, 60, 70, 0xFFB8B8B8u), 0);
        (void)tree->AddChild(Box(ids::kColumnStrip, 60, 20, 90, 40, 0xFFB8B8B8u), 0);
        return tree;
      }
      // The title bar is already a child of the pane's tree above, so no second one is handed out.
      case kPaneTitleBarId:
        return nullptr;
      case ids::kPip: {
        CCoWidget* pip = Box(id, 0, 0, kPipSide, kPipSide, 0xFF404040u);
        pip->SetEventMask(0x5C, 0);
        // The picture covers the whole pip from its origin, so a pixel of the pie has the same
        // coordinates as a point of the pip.
        CImWidget* pie = smallpanes::Picture(ids::kPie, 0, 0, kPipSide, kPipSide, 0xFF000000u);
        (void)pip->AddChild(pie, 0);
        return pip;
      }
      case ids::kRowLabel:
      case ids::kColumnLabel: {
        CCoWidget* label = Box(id, 0, 0, 40, 12, 0xFFA0A0A0u);
        auto* text = new CTxWidget();
        // Row and column labels differ in their ids alone; the text child needs the one that
        // matches its strip.
        text->SetId(id == ids::kRowLabel ? ids::kRowLabelText : ids::kColumnLabelText);
        (void)text->SetSize(30, 10, 0);
        text->SetVisible(1, 0);
        text->SetEventMask(0x50, 0);
        (void)label->AddChild(text, 0);
        return label;
      }
      case ids::kReadoutText: {
        auto* text = new CTxWidget();
        text->SetId(id);
        (void)text->SetSize(40, 14, 0);
        text->SetVisible(1, 0);
        return text;
      }
      default:
        return nullptr;
    }
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
  // Both ways of asking for a widget end in the same code, so a made widget is built just like a
  // loaded one.
  CWidget* MakeWidget(uint32_t id) override { return LoadWidget(id); }
  // An even mask of 21 * 21 = 441 bytes at 255 scales the whole pie by the same factor, so a
  // pixel's colour depends on its sector alone and not on where the shading falls.
  CImage8* LoadShadingMask() override {
    auto* mask = new CImage8(kPipSide, kPipSide);
    uint8_t* m = mask->GetPixels();
    for (int32_t i = 0; i < kPipSide * kPipSide; ++i) m[i] = 255;
    return mask;
  }
};

class SprayPanelTest : public smallpanes::SmallPaneWorld {
 public:
  // The order matters: the panel takes its rows and columns from the two lists and talks to the
  // tool through the engine target, so these stand before Create runs.
  void SetUp() override {
    SmallPaneWorld::SetUp();
    UseStrings("122000 \"t\" \"Spray variants\"\n");
    // Row entries carry the values 100 to 102 and column entries 200 to 203. The panel's calls
    // name a row or column by these values, while the tool counts from 0.
    AddList(ids::kRowList, kRowCount, 100);
    AddList(ids::kColumnList, kColumnCount, 200);
    tool_ = std::make_unique<CStickerGun>();
    ASSERT_EQ(tool_->ResetSettings(2), 0u);  // every weight 0
    engine_.tool = tool_.get();
    SetEngineCommandTarget(&engine_);
    AddList(ids::kLabelMenu, 3, ids::kSetTyped);
    AddList(ids::kPipMenu, 3, ids::kPipSetTyped);
    AddList(ids::kPanelMenu, 3, ids::kSetTyped);
    // A process-wide pointer to a member of this fixture; TearDown has to clear it before the
    // member dies.
    GetUiDataManagers().SetMenus(&menus_);
    panel_ = std::make_unique<CodePanel>();
    ASSERT_EQ(panel_->Create(&owner_, root_, 0), 0u);
  }
  // The panel goes first, while the menus, the engine target and the tool it may still reach
  // exist. The global pointers are then cleared before the objects behind them are gone, and the
  // base world, which holds the root and the owner, comes down last.
  void TearDown() override {
    panel_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    SetEngineCommandTarget(nullptr);
    tool_.reset();
    SmallPaneWorld::TearDown();
  }
  // Fills a list with consecutive values from firstValue, so a start of 100 and a count of 3 give
  // 100, 101 and 102. The list is handed to the pool and isn't deleted here.
  void AddList(uint32_t id, int32_t count, uint32_t firstValue) {
    auto* list = new CTextList();
    list->SetId(id);
    for (int32_t i = 0; i < count; ++i)
      ASSERT_EQ(list->AddEntry(gCString(u"Entry ").Concat(gCString::FromInt(i)),
                               firstValue + static_cast<uint32_t>(i)),
                0u);
    ASSERT_EQ(pools_[0].Add(list), 0u);  // the text-list pool
  }
  // Null when the pip is missing, has no pie child, or that child isn't a picture widget.
  CImWidget* PieOf(int32_t row, int32_t column) {
    CWidget* pip = panel_->FindPip(row, column);
    return pip != nullptr ? dynamic_cast<CImWidget*>(pip->FindChildById(ids::kPie)) : nullptr;
  }
  // Steps down by the image's pixels per row rather than its width, since rows may be padded. The
  // pie and its image must exist. Callers mask off the top byte and compare the colour alone.
  uint32_t PiePixel(int32_t row, int32_t column, int32_t x, int32_t y) {
    CImWidget* pie = PieOf(row, column);
    auto* p = reinterpret_cast<const uint32_t*>(pie->GetImage()->GetPixels());
    return p[y * pie->GetImage()->GetPixelsPerRow() + x];
  }

  // The engine keeps a bare pointer to the tool. Members are destroyed in reverse order, so even
  // without TearDown the panel would go before the tool and the engine.
  SprayEngine engine_;
  CKV3MenuManager menus_;
  std::unique_ptr<CStickerGun> tool_;
  std::unique_ptr<CodePanel> panel_;
};

TEST_F(SprayPanelTest, BuildsOnePipForEveryRowAndColumnFromTheLists) {
  ASSERT_NE(panel_->GetGrid(), nullptr);
  EXPECT_EQ(panel_->GetGrid()->GetChildCount(), kRowCount * kColumnCount);
  CWidget* pip = panel_->FindPip(1, 2);
  ASSERT_NE(pip, nullptr);
  // User data 0 holds the row's list value, 100 + 1, and user data 1 the column's, 200 + 2.
  EXPECT_EQ(pip->GetUserData(0), 101u);
  EXPECT_EQ(pip->GetUserData(1), 202u);
  // Pips are set 22 pixels apart, a side of 21 and a gap of one, so column 2 starts at x = 44 and
  // row 1 at y = 22.
  EXPECT_EQ(pip->GetPosition().x, 2 * (kPipSide + 1));
  EXPECT_EQ(pip->GetPosition().y, 1 * (kPipSide + 1));
  auto* control = dynamic_cast<CKV3SprayVariantPanel::CPipControl*>(pip->GetAttachment(1));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetRestValue(), 128.0f);
  EXPECT_EQ(panel_->GetPipSize().x, kPipSide);
}

TEST_F(SprayPanelTest, PiesShowTheValueAsAClockSector) {
  struct Case {
    float value;
    uint32_t topRight;    // just right of twelve o'clock
    uint32_t lowerRight;  // half past four
    uint32_t left;        // nine o'clock
  };
  // Each channel times the mask's grey over 256: a white mask darkens by one level in 256.
  const auto shaded = [](uint32_t rgb) {
    uint32_t out = 0;
    // Worked on 0xD3FF4E: 211 becomes 210, 255 becomes 254 and 78 becomes 77, which gives
    // 0xD2FE4D. The division truncates, so any channel above 0 loses one level.
    for (int shift = 0; shift < 24; shift += 8)
      out |= ((rgb >> shift & 0xFFu) * 255u / 256u) << shift;
    return out;
  };
  const uint32_t green = shaded(0xD3FF4Eu), darkGreen = shaded(0x7F992Fu), red = shaded(0xFF8888u);
  // With the centre at (10, 10) the three sampled pixels lie at about 16, 135 and 270 degrees
  // clockwise from twelve. A value of 0.25 fills 90 degrees and reaches the first; 0.6 fills 216
  // and reaches the second but not the third.
  const Case cases[] = {
      {1.0f, green, green, green},
      {-1.0f, red, red, red},
      {0.25f, green, darkGreen, darkGreen},
      {0.6f, green, green, darkGreen},
  };
  for (const Case& c : cases) {
    tool_->SetVariantValue(c.value, 0, 0);
    // The value went into the tool behind the panel's back, so the pie is redrawn from the tool
    // before its pixels are read.
    ASSERT_EQ(panel_->SyncFromTool(true, 0), 0u);
    ASSERT_NE(PieOf(0, 0), nullptr);
    EXPECT_EQ(PieOf(0, 0)->IsVisible(), 1u) << c.value;
    EXPECT_EQ(PiePixel(0, 0, 12, 3) & 0xFFFFFFu, c.topRight) << c.value;
    EXPECT_EQ(PiePixel(0, 0, 16, 16) & 0xFFFFFFu, c.lowerRight) << c.value;
    EXPECT_EQ(PiePixel(0, 0, 2, 10) & 0xFFFFFFu, c.left) << c.value;
  }
  tool_->SetVariantValue(0.0f, 0, 0);
  ASSERT_EQ(panel_->SyncFromTool(true, 0), 0u);
  // Zero hides the pie instead of drawing an empty sector.
  EXPECT_EQ(PieOf(0, 0)->IsVisible(), 0u);
}

TEST_F(SprayPanelTest, SettingAllPipsAnnouncesOnceOnTheLastWriteMade) {
  struct Case {
    const char* what;
    float lastPipHolds;
  };
  // In the second case the last pip already holds 0.5. A walk that skips unchanged pips then ends
  // its writes earlier, so the notify flag can't simply be tied to the last grid position.
  const Case cases[] = {{"last pip changes", 0.0f}, {"last pip already holds it", 0.5f}};
  for (const Case& c : cases) {
    ASSERT_EQ(tool_->ResetSettings(2), 0u);
    tool_->SetVariantValue(c.lastPipHolds, kRowCount - 1, kColumnCount - 1);
    // Drops what the preparation left behind, so the counts below belong to SetValues alone.
    engine_.writes.clear();
    engine_.announced = 0;
    // The column comes before the row here, the reverse of the tool's own calls, and -1 in either
    // place stands for the whole range.
    ASSERT_EQ(panel_->SetValues(0.5f, -1, -1), 0u);
    int notifying = 0;
    for (const SprayVariantValue& w : engine_.writes) notifying += w.notify != 0 ? 1 : 0;
    ASSERT_FALSE(engine_.writes.empty()) << c.what;
    EXPECT_EQ(notifying, 1) << c.what;
    EXPECT_EQ(engine_.writes.back().notify, 1u) << c.what;
    EXPECT_EQ(engine_.announced, 1) << c.what;
    for (int32_t r = 0; r < kRowCount; ++r)
      for (int32_t col = 0; col < kColumnCount; ++col)
        EXPECT_EQ(tool_->GetVariantValue(r, col), 0.5f) << c.what;
  }
}

TEST_F(SprayPanelTest, InvertingARowOfZerosWritesNothingAndARowWithALastZeroStillAnnounces) {
  engine_.writes.clear();
  // Row value 101 is the tool's row 1. Its weights are still zero, and inverting zero changes
  // nothing, so there is neither a write nor an announcement.
  ASSERT_EQ(panel_->InvertValues(-1, 101), 0u);
  EXPECT_TRUE(engine_.writes.empty());
  EXPECT_EQ(engine_.announced, 0);
  tool_->SetVariantValue(0.3f, 1, 0);
  tool_->SetVariantValue(-0.7f, 1, 1);
  ASSERT_EQ(panel_->InvertValues(-1, 101), 0u);
  // The row now holds 0.3, -0.7, 0 and 0. The two zeros at its end are passed over, so the write
  // for column 1 is the last one and has to carry the notify flag.
  ASSERT_EQ(engine_.writes.size(), 2u);
  EXPECT_EQ(engine_.writes[0].notify, 0u);
  EXPECT_EQ(engine_.writes[1].notify, 1u);
  EXPECT_EQ(engine_.announced, 1);
  EXPECT_FLOAT_EQ(tool_->GetVariantValue(1, 0), -0.3f);
  EXPECT_FLOAT_EQ(tool_->GetVariantValue(1, 1), 0.7f);
  EXPECT_EQ(tool_->GetVariantValue(0, 0), 0.0f);
}

TEST_F(SprayPanelTest, ColumnWalkAndClampedValues) {
  // 3.0 is clamped to 1.0. Column value 201 with a row of -1 covers column 1 from top to bottom
  // and leaves column 0 alone.
  ASSERT_EQ(panel_->SetValues(3.0f, 201, -1), 0u);
  for (int32_t r = 0; r < kRowCount; ++r) {
    EXPECT_EQ(tool_->GetVariantValue(r, 1), 1.0f);
    EXPECT_EQ(tool_->GetVariantValue(r, 0), 0.0f);
  }
  ASSERT_EQ(panel_->SetValues(-0.4f, 203, 102), 0u);
  EXPECT_FLOAT_EQ(tool_->GetVariantValue(2, 3), -0.4f);
  EXPECT_EQ(tool_->GetVariantValue(2, 2), 0.0f);
}

TEST_F(SprayPanelTest, AnotherToolHidesTheGridAndTheSprayShowsItsMatrixAgain) {
  CWidget* none = panel_->GetRootWidget()->FindChildById(ids::kNoTool);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->IsVisible(), 0u);
  // The engine's answer is changed before the message goes out, so a panel that asks for the
  // current tool and one that reads the message see the same id.
  engine_.currentTool = 4900;
  (void)panel_->HandleMessage(ids::kMsgToolChanged, 0, 4900, 1);
  EXPECT_EQ(panel_->GetGrid()->IsVisible(), 0u);
  EXPECT_EQ(none->IsVisible(), 1u);
  // Changed while the grid is hidden and without telling the panel; the pie can show it later only
  // if the return to the spray reads the matrix again.
  tool_->SetVariantValue(1.0f, 2, 3);
  engine_.currentTool = ids::kSprayTool;
  (void)panel_->HandleMessage(ids::kMsgToolChanged, 0, ids::kSprayTool, 1);
  EXPECT_EQ(panel_->GetGrid()->IsVisible(), 1u);
  EXPECT_EQ(none->IsVisible(), 0u);
  EXPECT_EQ(PieOf(2, 3)->IsVisible(), 1u);
  EXPECT_EQ(PiePixel(2, 3, 2, 10) & 0xFFFFFFu, 0xD2FE4Du);
}

TEST_F(SprayPanelTest, TypedValuesGoToThePromptTarget) {
  struct Case {
    const char16_t* typed;
    float expected;
  };
  // The text is a percentage: 40 gives 0.4, -250 gives -2.5 and is clamped to -1, and an empty
  // text counts as 0.
  const Case cases[] = {{u"40", 0.4f}, {u"-250", -1.0f}, {u"", 0.0f}};
  tool_->SetVariantValue(0.9f, 0, 2);
  CWidget* pip = panel_->FindPip(0, 2);
  auto* control = dynamic_cast<CKV2Control*>(pip->GetAttachment(1));
  for (const Case& c : cases) {
    // The pip's menu item opens the prompt with the pip's value in per cent.
    commands_.commands.clear();
    (void)panel_->HandleMessage(control_msg::kRightClick, reinterpret_cast<uint64_t>(control), 0,
                                1);
    (void)panel_->OnMenuCommand(ids::kPipMenu, ids::kPipSetTyped);
    EXPECT_EQ(commands_.Count(ids::kCmdStringPrompt), 1);
    // The right click chose the pip, and the panel remembers it as list values until the text
    // arrives in a later message.
    EXPECT_EQ(panel_->PromptColumn(), 202);
    EXPECT_EQ(panel_->PromptRow(), 100);
    const gCString text(c.typed);
    (void)panel_->HandleMessage(ids::kMsgPromptText, 0, reinterpret_cast<uint64_t>(&text), 1);
    EXPECT_FLOAT_EQ(tool_->GetVariantValue(0, 2), c.expected) << std::u16string(c.typed).size();
    EXPECT_EQ(tool_->GetVariantValue(0, 1), 0.0f);
  }
  // An unknown entry of the panel's own menu still returns 2, while a menu the panel doesn't own
  // returns 0.
  EXPECT_EQ(panel_->OnMenuCommand(ids::kPanelMenu, 12345), 2);
  EXPECT_EQ(panel_->OnMenuCommand(99999, ids::kSetZero), 0);
}

TEST_F(SprayPanelTest, PanelMenuZeroesInvertsAndLoadsTheToolsSets) {
  tool_->SetVariantValue(0.5f, 0, 0);
  tool_->SetVariantValue(-0.25f, 2, 3);
  EXPECT_EQ(panel_->OnMenuCommand(ids::kPanelMenu, ids::kInvert), 2);
  EXPECT_EQ(tool_->GetVariantValue(0, 0), -0.5f);
  EXPECT_EQ(tool_->GetVariantValue(2, 3), 0.25f);
  EXPECT_EQ(panel_->OnMenuCommand(ids::kPanelMenu, ids::kSetZero), 2);
  EXPECT_EQ(tool_->GetVariantValue(0, 0), 0.0f);
  EXPECT_EQ(tool_->GetVariantValue(2, 3), 0.0f);
  EXPECT_EQ(panel_->OnMenuCommand(ids::kPanelMenu, ids::kLoadSet0), 2);
  // A second gun, reset to set 0, supplies the expected weights, so the test holds no copy of the
  // table.
  CStickerGun reference;
  ASSERT_EQ(reference.ResetSettings(0), 0u);
  for (int32_t r = 0; r < kRowCount; ++r)
    for (int32_t c = 0; c < kColumnCount; ++c)
      EXPECT_EQ(tool_->GetVariantValue(r, c), reference.GetVariantValue(r, c));
}

TEST_F(SprayPanelTest, DraggingAPipUpOneHundredAndFiftyPixelsEndsAtOne) {
  CWidget* pip = panel_->FindPip(1, 1);
  auto* control = dynamic_cast<CKV2Control*>(pip->GetAttachment(1));
  const IPoint local{10, 10};
  const IPoint screen = OnScreen(pip, 10, 10);
  (void)PressControl(*panel_, control, local, screen, 40, [&](int tick) {
    // Two pixels inside the dead zone first, then up in steps of 5.
    const int32_t up = tick <= 1 ? 2 : 5 * (tick - 1);
    backend_.InjectPointerMove(screen.x, screen.y - (up > 150 ? 150 : up));
  });
  EXPECT_EQ(tool_->GetVariantValue(1, 1), 1.0f);
  EXPECT_EQ(tool_->GetVariantValue(1, 0), 0.0f);
}

TEST_F(SprayPanelTest, ReadoutMovesItsBoxesAwayFromTheNearEdge) {
  EXPECT_EQ(panel_->GetReadoutSide(), 1);
  ASSERT_EQ(panel_->ShowReadout(0, 0), 0u);
  EXPECT_EQ(panel_->GetReadoutSide(), 0);  // a pip near the left edge: boxes on the right
  ASSERT_EQ(panel_->ShowReadout(0, kColumnCount - 1), 0u);
  EXPECT_EQ(panel_->GetReadoutSide(), 1);  // within 100 pixels of the right edge: on the left
  CWidget* overlay = panel_->GetOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->IsVisible(), 1u);
  EXPECT_EQ(overlay->GetOpacity(), 255u);
  CWidget* value = overlay->FindChildById(ids::kTagValueBox);
  ASSERT_NE(value, nullptr);
  gCString shown;
  dynamic_cast<CTxWidget*>(value->GetChild(0))->GetText(shown);
  EXPECT_EQ(std::u16string(shown.Text()), u"0%");
  // The value box's right edge stays within the left half of the overlay, which checks the layout
  // itself and not just the reported side.
  EXPECT_LT(value->GetPosition().x + value->GetWidth(), overlay->GetWidth() / 2);
  // A text id the overlay doesn't hold is refused with status 22.
  EXPECT_EQ(panel_->SetReadoutText(0x12345678u, gCString(u"x"), 4, 0), 22u);
}

}  // namespace
}  // namespace sprayvariant

namespace sprayvariant {
namespace {

// Runs the registration through lookup to a made pane, which the unique_ptr owns. The closing call
// puts null back for the id, so the maker doesn't stay registered for later tests.
TEST(SprayPanelMakerTest, ThePaneFactoryMakesTheVariantPanelForItsId) {
  ASSERT_EQ(RegisterSprayPanelMaker(), 0u);
  PaneMaker maker = FindPaneMaker(static_cast<PaneId>(spray_panel_ids::kPane));
  ASSERT_NE(maker, nullptr);
  std::unique_ptr<CKV3UIBaseObject> made(maker(static_cast<PaneId>(spray_panel_ids::kPane)));
  auto* panel = dynamic_cast<CKV3SprayVariantPanel*>(made.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->paneId, spray_panel_ids::kPane);
  EXPECT_EQ(panel->titleTextId, spray_panel_ids::kPane);
  EXPECT_EQ(panel->GetReadoutSide(), 1);
  EXPECT_EQ(panel->PromptColumn(), -1);
  EXPECT_EQ(panel->PromptRow(), -1);
  EXPECT_EQ(FindPaneMaker(static_cast<PaneId>(151150)), nullptr)
      << "the stylus panes register apart";
  (void)RegisterPaneMaker(static_cast<PaneId>(spray_panel_ids::kPane), nullptr);
}

}  // namespace
}  // namespace sprayvariant

namespace sprayvariant {
namespace {

// The heartbeat is called by hand and the clock is moved by hand, so the fade is exact. The steps
// are in microseconds: 400 ms lands part way through the fade, and 850 ms in total lies past its
// end.
TEST_F(SprayPanelTest, ReadoutStaysHiddenUntilAHoverAndFadesWithinEightHundredMilliseconds) {
  CWidget* overlay = panel_->GetOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_EQ(CKV3SprayVariantPanel::OnGridHeartbeat(panel_.get(), panel_->GetGrid()), 0u);
  EXPECT_EQ(overlay->IsVisible(), 0u);
  ASSERT_EQ(panel_->ShowReadout(1, 1), 0u);
  EXPECT_EQ(overlay->GetOpacity(), 255u);
  plat::AdvanceManualClock(400'000);
  ASSERT_EQ(CKV3SprayVariantPanel::OnGridHeartbeat(panel_.get(), panel_->GetGrid()), 0u);
  EXPECT_EQ(overlay->IsVisible(), 1u);
  EXPECT_GT(overlay->GetOpacity(), 0u);
  EXPECT_LT(overlay->GetOpacity(), 255u);
  plat::AdvanceManualClock(450'000);
  ASSERT_EQ(CKV3SprayVariantPanel::OnGridHeartbeat(panel_.get(), panel_->GetGrid()), 0u);
  EXPECT_EQ(overlay->IsVisible(), 0u);
}

TEST_F(SprayPanelTest, AToolAnnouncingAValueRedrawsThatPipAndShowsItsReadout) {
  tool_->SetVariantValue(-1.0f, 2, 0);
  // Row 2, column 0, value -1 and the notify flag. The message's first argument names the sender,
  // and 0 means it isn't the panel.
  SprayVariantValue entry{2, 0, -1.0f, 1};
  (void)panel_->HandleMessage(ids::kMsgVariantValue, 0, reinterpret_cast<uint64_t>(&entry), 1);
  EXPECT_EQ(PieOf(2, 0)->IsVisible(), 1u);
  EXPECT_EQ(PiePixel(2, 0, 2, 10) & 0xFFFFFFu, 0xFE8787u);  // bright red through a white mask
  EXPECT_EQ(panel_->GetOverlay()->GetOpacity(), 255u);
  // Its own writes are not shown twice.
  tool_->SetVariantValue(0.0f, 2, 0);
  (void)panel_->HandleMessage(ids::kMsgVariantValue, reinterpret_cast<uint64_t>(panel_.get()),
                              reinterpret_cast<uint64_t>(&entry), 1);
  // The tool now holds 0, so a redraw from the tool would hide the pie. It stays visible because
  // the message named the panel itself as sender.
  EXPECT_EQ(PieOf(2, 0)->IsVisible(), 1u);
}

}  // namespace
}  // namespace sprayvariant
