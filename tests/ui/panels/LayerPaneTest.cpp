// The layer panel against the real layer manager on a real canvas: rows built from the
// painting's layers and groups, their sizes and state icons, the opacity dial's pie, the clicks
// that become commands and the notices that update rows in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "LayerPaneWorld.h"
#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/textlayer/TextLayerHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "platform/PopupMenu.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/CKV3TracingPane.h"
#include "ui/panels/LayerPropRecorder.h"
#include "ui/panels/PanelIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace layerpanetest {
namespace {

TEST_F(LayerPaneWorld, RowsFollowTheLayersFromTheTopDown) {
  NewPainting(400, 100);
  Add(-1);
  Add(1);
  Add(-1);
  Name(1, u"ink");
  ASSERT_EQ(Count(), 5);
  std::vector<int32_t> types;
  for (int32_t i = 0; i < Count(); ++i) types.push_back(Info(i).type);
  OpenPane();
  // The painting fits 95 x 60 as 95 x 23, so rows keep the least height.
  EXPECT_EQ(Pane().GetThumbnailSize().x, 95);
  EXPECT_EQ(Pane().GetThumbnailSize().y, 23);
  EXPECT_EQ(RowOrder(), (std::vector<int32_t>{4, 3, 2, 1, 0})) << "the top layer at the top";
  int32_t layers = 0, groups = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    SCOPED_TRACE(i);
    const int32_t type = types[static_cast<size_t>(i)];
    const uint32_t want = type == 1 || type == 2 ? ids::kGroupRow
                          : type == 3            ? ids::kGroupEndRow
                                                 : ids::kLayerRow;
    ASSERT_NE(Row(i), nullptr);
    EXPECT_EQ(Row(i)->GetId(), want);
    (want == ids::kLayerRow ? layers : groups) += 1;
  }
  EXPECT_EQ(layers, 3);
  EXPECT_EQ(groups, 2);
  EXPECT_EQ(Pane().RowControls().Count(), 3);
  EXPECT_EQ(Pane().GroupWidgets().Count(), 2);
  EXPECT_EQ(Row(0)->GetHeight(), 66);
  EXPECT_EQ(Row(1)->GetHeight(), 80) << "a named row makes room for its name";
  // Rows touch with one pixel between them, the top one at 1.
  EXPECT_EQ(Row(4)->GetContentBounds().top, 1);
  EXPECT_EQ(Row(3)->GetContentBounds().top, Row(4)->GetContentBounds().bottom + 1);
  // The current layer wears the tint; the others stay white.
  int32_t current = -1;
  (void)engine_->HandleMessage(kMsgCurrentLayer, 0, P(&current), 0);
  uint32_t colour = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    auto* row = dynamic_cast<CCoWidget*>(Row(i));
    if (Row(i)->GetId() != ids::kLayerRow) continue;
    EXPECT_EQ(row->GetColour(colour), i == current ? 0xFF3C8C50u : 0xFFFFFFFFu) << i;
  }
  // The lock label drops its first ">".
  EXPECT_EQ(std::u16string(Pane().GetLockLabel().Text()), u"Lock layer contents");
}

TEST_F(LayerPaneWorld, ThumbnailsFitTheBoxWithoutGrowing) {
  const struct {
    uint32_t w, h;
    int32_t tw, th, rowHeight;
  } cases[] = {{4000, 1000, 95, 23, 66}, {500, 2000, 15, 60, 80}, {50, 40, 50, 40, 66}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    NewPainting(c.w, c.h);
    CKV3LayerPane* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetThumbnailSize().x, c.tw);
    EXPECT_EQ(pane->GetThumbnailSize().y, c.th);
    IPoint engineSize{0, 0};
    (void)engine_->HandleMessage(kMsgThumbnailSize, 0, P(&engineSize), 0);
    EXPECT_EQ(engineSize.x, c.tw);
    EXPECT_EQ(engineSize.y, c.th);
    auto* thumb = dynamic_cast<CImWidget*>(Row(0)->FindChildById(ids::kThumbnail));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetWidth(), c.tw);
    EXPECT_EQ(thumb->GetContentBounds().top, c.rowHeight / 2 - c.th / 2);
    EXPECT_EQ(Row(0)->GetHeight(), c.rowHeight);
  }
}

TEST_F(LayerPaneWorld, StateIconsShowHiddenLockedAndBlendedLayers) {
  NewPainting(300, 200);
  Add(-1);
  Add(-1);
  SetProp(kMsgLayerVisibility, 1, 0.0f);
  SetProp(kMsgBlendMode, 2, 0.0f, static_cast<int32_t>(3000000193u));  // linear burn
  SetProp(kMsgLockAll, 2, 1.0f, 1);
  OpenPane();
  const auto frameOf = [&](int32_t index, uint32_t box) {
    CWidget* container = Row(index)->FindChildById(box);
    auto* button = dynamic_cast<CImWidget*>(container->FindChildById(ids::kBoxButton));
    return std::make_pair(button->GetFrame(), button->GetUserData(0));
  };
  EXPECT_EQ(frameOf(1, ids::kVisibilityBox), std::make_pair(1, uint64_t{1}));
  EXPECT_EQ(frameOf(0, ids::kVisibilityBox), std::make_pair(0, uint64_t{0}));
  EXPECT_EQ(frameOf(2, ids::kLockBox), std::make_pair(1, uint64_t{1}));
  EXPECT_EQ(frameOf(1, ids::kLockBox), std::make_pair(0, uint64_t{0}));
  CWidget* badge = Row(2)->FindChildById(ids::kBadge);
  EXPECT_EQ(badge->IsVisible(), 1u);
  EXPECT_EQ(dynamic_cast<CImWidget*>(badge->FindChildById(ids::kBadgeFrames))->GetFrame(), 1);
  EXPECT_EQ(Row(1)->FindChildById(ids::kBadge)->IsVisible(), 0u) << "normal hides the badge";
  EXPECT_EQ(std::u16string(Button(2, 4)->GetLabel().Text()), u"Linear Burn");
}

// Alpha limits of the dial's pie on the 20 x 20 dial, worked from the pie's rule: right of the
// centre lies a quarter of the way round, below it half, left of it three quarters.
TEST_F(LayerPaneWorld, TheDialShowsItsOpacityAsAPie) {
  const struct {
    float opacity;
    uint8_t right, below, left;
  } cases[] = {{0.0f, 0, 0, 0}, {0.25f, 128, 0, 0}, {0.5f, 255, 128, 0}, {1.0f, 255, 255, 255}};
  NewPainting(300, 200);
  OpenPane();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    Pane().UpdateOpacityDial(0, c.opacity, 0, nullptr);
    auto* dial = dynamic_cast<CImWidget*>(Row(0)->FindChildById(ids::kDial));
    ASSERT_NE(dial, nullptr);
    CImage* image = dial->GetImage();
    ASSERT_NE(image, nullptr);
    const auto alpha = [&](int32_t x, int32_t y) {
      const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
      return static_cast<int>(p[y * image->GetPixelsPerRow() + x] >> 24);
    };
    EXPECT_EQ(alpha(15, 10), c.right);
    EXPECT_EQ(alpha(10, 16), c.below);
    EXPECT_EQ(alpha(4, 10), c.left);
    EXPECT_EQ(alpha(0, 0), 0) << "outside the dial's art";
  }
  const int percent = static_cast<int>(std::lround(0.35f * 100.0f));
  Pane().UpdateOpacityDial(0, 0.35f, 0, nullptr);
  EXPECT_EQ(std::u16string(Button(0, 2)->GetLabel().Text()),
            u"Opacity " + std::u16string(gCString::FromInt(percent).Text()) + u"%");
  EXPECT_EQ(DialPieLimit(10, 10, 20, 20, 0.5f), 0) << "the centre is past the half";
}

TEST_F(LayerPaneWorld, ClicksSendTheirLayerCommands) {
  NewPainting(300, 200);
  Add(-1);
  Add(-1);
  SetProp(kMsgLayerVisibility, 1, 0.0f);
  OpenPane();
  int32_t current = -1;
  (void)engine_->HandleMessage(kMsgCurrentLayer, 0, P(&current), 0);
  ASSERT_EQ(current, 2);
  const auto bottom = [&](uint32_t id) { return Find(Pane().Controls(), id); };
  const auto row = [&](uint32_t index) -> CKV2Control* {
    for (int32_t i = 0; i < Pane().RowControls().Count(); ++i)
      if (Pane().RowControls().GetAtChecked(i)->GetControlId() == index)
        return Pane().RowControls().GetAtChecked(i);
    return nullptr;
  };
  const struct {
    const char* what;
    CKV2Control* control;
    uint32_t command;
    int32_t index;
    float number;
  } cases[] = {
      {"add layer", bottom(ids::kAddLayer), ids::kCmdAddLayer, -99, 0.0f},
      {"add group", bottom(ids::kAddGroup), ids::kCmdAddGroup, -99, 0.0f},
      {"delete", bottom(ids::kDeleteLayer), ids::kCmdDeleteLayer, 2, 0.0f},
      {"hide a shown layer", Button(0, 0), ids::kCmdToggleVisible, 0, 0.0f},
      {"show a hidden layer", Button(1, 0), ids::kCmdToggleVisible, 1, 1.0f},
      {"opacity", Button(2, 2), ids::kCmdSetOpacity, 2, 0.0f},
      {"name", Button(1, 5), ids::kCmdSetName, 1, 0.0f},
      {"a row that is not current", row(0), ids::kCmdSelect, 0, 0.0f},
      {"the current row", row(2), ids::kCmdSelect, 2, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.control, nullptr);
    host_.sent_.clear();
    EXPECT_EQ(Click(Pane(), c.control), 2);
    ASSERT_EQ(host_.sent_.size(), 1u);
    EXPECT_EQ(host_.sent_[0].id, c.command);
    EXPECT_EQ(host_.sent_[0].index, c.index);
    EXPECT_EQ(host_.sent_[0].number, c.number);
    EXPECT_TRUE(host_.sent_[0].hadSender);
  }
}

// The row's buttons as the pointer reaches them, through the panel's tree: the name (a label
// that must take presses), the opacity dial and the eye; the row itself, between its parts and
// below its buttons, picks its layer as its thumbnail does.
TEST_F(LayerPaneWorld, PressesOnARowsPartsReachTheirButtons) {
  NewPainting(300, 200);
  Add(-1);
  Add(-1);
  Name(1, u"Sky");
  OpenPane();
  int32_t current = -1;
  (void)engine_->HandleMessage(kMsgCurrentLayer, 0, P(&current), 0);
  ASSERT_EQ(current, 2);
  const struct {
    const char* what;
    CWidget* widget;
    uint32_t command;
  } cases[] = {
      {"name", Row(1)->FindChildById(ids::kNameLabel), ids::kCmdSetName},
      {"opacity", Row(1)->FindChildById(ids::kOpacityBox)->FindChildById(ids::kBoxButton),
       ids::kCmdSetOpacity},
      {"eye", Row(1)->FindChildById(ids::kVisibilityBox)->FindChildById(ids::kBoxButton),
       ids::kCmdToggleVisible},
      {"the row below its buttons", Row(1)->FindChildById(ids::kStrip), ids::kCmdSelect},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.widget, nullptr);
    host_.sent_.clear();
    PressWidget(Pane(), c.widget);
    ASSERT_EQ(host_.sent_.size(), 1u);
    EXPECT_EQ(host_.sent_[0].id, c.command);
    EXPECT_EQ(host_.sent_[0].index, 1);
  }
}

TEST_F(LayerPaneWorld, AGroupRowClickTogglesTheGroupAndHidesItsRows) {
  NewPainting(300, 200);
  Add(1);  // end 1, begin 2
  int32_t inside = 1;
  ASSERT_EQ(engine_->HandleMessage(kMsgCurrentLayer, 0, P(&inside), 1), 0);
  Add(-1);  // 2, between the end (1) and the begin (3)
  ASSERT_EQ(Info(2).type, 0);
  ASSERT_EQ(Info(2).header, 3);
  OpenPane();
  CKV2Button* group = dynamic_cast<CKV2Button*>(Row(3)->GetAttachment(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(dynamic_cast<CImWidget*>(Row(3)->FindChildById(ids::kGroupArrow))->GetFrame(), 1);
  EXPECT_EQ(Click(Pane(), group), 2);
  LayerProp state;
  state.index = 3;
  (void)engine_->HandleMessage(kMsgGroupState, 0, P(&state), 0);
  EXPECT_EQ(state.value, 2) << "closed";
  (void)Pane().OnPaneMessage(kMsgGroupState, 0, P(&state), 1);
  EXPECT_EQ(Row(2)->IsVisible(), 0u);
  EXPECT_EQ(Row(0)->GetContentBounds().top,
            Row(3)->GetContentBounds().bottom + 1 +
                (Row(1)->IsVisible() != 0 ? Row(1)->GetHeight() + 1 : 0));
  EXPECT_EQ(dynamic_cast<CImWidget*>(Row(3)->FindChildById(ids::kGroupArrow))->GetFrame(), 0);
  EXPECT_EQ(Click(Pane(), group), 2);
  (void)engine_->HandleMessage(kMsgGroupState, 0, P(&state), 0);
  EXPECT_EQ(state.value, 1) << "open again";
  (void)Pane().OnPaneMessage(kMsgGroupState, 0, P(&state), 1);
  EXPECT_EQ(Row(2)->IsVisible(), 1u);
}

TEST_F(LayerPaneWorld, NoticesUpdateRowsAndAHiddenPaneWaitsForItsOpening) {
  NewPainting(300, 200);
  Add(-1);
  OpenPane();
  const int32_t below = Row(0)->GetContentBounds().top;
  Name(1, u"sky");
  gCString sky(u"sky");
  LayerProp named;
  named.index = 1;
  named.text = &sky;
  (void)Pane().OnPaneMessage(kMsgLayerName, 0, P(&named), 1);
  EXPECT_EQ(Row(1)->GetHeight(), 80 + 14) << "300 x 200 gives 90 x 60 thumbnails, rows of 80";
  EXPECT_EQ(Row(0)->GetContentBounds().top, below + 14) << "the row below moves down";
  LayerProp opacity;
  opacity.index = 1;
  opacity.number = 0.5f;
  (void)Pane().OnPaneMessage(kMsgLayerOpacity, 0, P(&opacity), 0);
  EXPECT_EQ(std::u16string(Button(1, 2)->GetLabel().Text()), u"Opacity 100%") << "a get form";
  (void)Pane().OnPaneMessage(kMsgLayerOpacity, 0, P(&opacity), 1);
  EXPECT_EQ(std::u16string(Button(1, 2)->GetLabel().Text()), u"Opacity 50%");
  EXPECT_EQ(Pane().OnPaneMessage(0xFF000002u, 0, 0, 1), int64_t{6});

  ASSERT_EQ(Pane().Close(0, 0, 0), 0u);
  Add(-1);
  (void)Pane().OnPaneMessage(0xFF001001u, 0, 1, 1);
  EXPECT_EQ(Pane().RowControls().Count(), 0) << "closed: the rows went and no rebuild ran";
  ASSERT_EQ(Pane().Open(0, 0, 0, nullptr), 0u);
  EXPECT_EQ(Pane().RowControls().Count(), 3);
}

TEST_F(LayerPaneWorld, ARowMissingAPartIsLeftOut) {
  NewPainting(300, 200);
  Add(1);
  Add(-1);
  PartlessPane* pane = OpenPane<PartlessPane>();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->RowControls().Count(), 2);
  pane->missing = ids::kThumbnail;
  EXPECT_EQ(pane->RebuildRows(0, 1), 0u);
  EXPECT_EQ(pane->RowControls().Count(), 0);
  EXPECT_EQ(pane->GroupWidgets().Count(), 2) << "group rows need no thumbnail";
  pane->missing = ids::kOpacityBox;
  EXPECT_EQ(pane->RebuildRows(0, 1), 0u);
  EXPECT_EQ(pane->RowControls().Count(), 0);
}

TEST_F(LayerPaneWorld, TheDropIndexIsTheSlotAboveOrBelowTheRowsCentre) {
  NewPainting(300, 200);
  for (int i = 0; i < 4; ++i) Add(-1);
  OpenPane();
  const IRect top = Row(4)->GetContentBounds();
  CWidget* found = nullptr;
  EXPECT_EQ(Pane().DropIndexAt(top.top + 2, nullptr, &found), 5);
  EXPECT_EQ(found, Row(4));
  EXPECT_EQ(Pane().DropIndexAt(top.bottom - 2, nullptr, nullptr), 4);
  const IRect bottom = Row(0)->GetContentBounds();
  EXPECT_EQ(Pane().DropIndexAt(bottom.bottom - 1, nullptr, nullptr), 0);
  EXPECT_EQ(Pane().DropIndexAt(bottom.bottom + 40, nullptr, &found), 0);
  EXPECT_EQ(found, nullptr);
}

TEST(LayerPaneTintRule, DarkLightAndGreyTintsTurnGrey) {
  const struct {
    uint32_t colour, tint, blend;
  } cases[] = {{0xFF3C8C50u, 0xFF3C8C50u, 27},
               {0xFF101010u, 0xFFD0D0D0u, 5},
               {0xFFF8F4F0u, 0xFFD0D0D0u, 5},
               {0xFF808080u, 0xFFD0D0D0u, 5},
               {0xFF2050C0u, 0xFF2050C0u, 27}};
  for (const auto& c : cases) {
    uint32_t blend = 0;
    EXPECT_EQ(LayerPaneTint(c.colour, &blend), c.tint) << std::hex << c.colour;
    EXPECT_EQ(blend, c.blend) << std::hex << c.colour;
  }
}

// The edges of the lightness band, with full saturation: 0.2 itself is grey, 0.9 itself is not.
TEST(LayerPaneTintRule, TheLightnessBandKeepsItsUpperEdgeAndNotItsLowerOne) {
  const struct {
    uint32_t colour;
    float lightness;
    bool grey;
  } cases[] = {{0xFF660000u, 0.2f, true},
               {0xFF670000u, 103.0f / 510.0f, false},
               {0xFFFFCCCCu, 0.9f, false},
               {0xFFFFCDCDu, 460.0f / 510.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colour);
    float h = 0.0f, l = 0.0f, s = 0.0f;
    RgbToHsl(static_cast<float>((c.colour >> 16) & 0xFFu) / 255.0f,
             static_cast<float>((c.colour >> 8) & 0xFFu) / 255.0f,
             static_cast<float>(c.colour & 0xFFu) / 255.0f, h, l, s);
    ASSERT_EQ(l, c.lightness) << "the edge as the rule computes it";
    ASSERT_FLOAT_EQ(s, 1.0f);
    uint32_t blend = 0;
    EXPECT_EQ(LayerPaneTint(c.colour, &blend), c.grey ? 0xFFD0D0D0u : c.colour);
    EXPECT_EQ(blend, c.grey ? 5u : 27u);
  }
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

struct RecordedProp {
  uint32_t command;
  int32_t layer;
  float value;
};
std::vector<RecordedProp> gRecordedProps;
void RecordPropForTest(uint32_t command, int32_t layer, float value) {
  gRecordedProps.push_back({command, layer, value});
}

class OpacityDragWorld : public LayerPaneWorld {
 public:
  void SetUp() override {
    LayerPaneWorld::SetUp();
    gRecordedProps.clear();
    SetLayerPropRecorder(&RecordPropForTest);
    // Every tick is 20 ms of the manual clock.
    app_->onTick = [this](int) { Advance(20); };
  }
  void TearDown() override {
    SetLayerPropRecorder(nullptr);
    app_->onTick = nullptr;
    LayerPaneWorld::TearDown();
  }
  // Presses the dial's button and moves the pointer by each step in turn, one a tick, then
  // releases it.
  int64_t DragDial(int32_t index, std::vector<int32_t> steps) {
    CKV2Button* dial = Button(index, 2);
    EXPECT_NE(dial, nullptr);
    if (dial == nullptr) return int64_t{-1};
    return HoldWhile(std::move(steps), [&] {
      IPoint point{2, 2};
      return Pane().HandleMessage(control_msg::kPress, P(dial), P(&point), 1);
    });
  }
  float Opacity(int32_t index) {
    LayerProp prop;
    prop.index = index;
    (void)engine_->HandleMessage(kMsgLayerOpacity, 0, P(&prop), 0);
    return prop.number;
  }
};

TEST_F(OpacityDragWorld, TheDialFollowsThePointerPastItsStart) {
  NewPainting(300, 200);
  Add(-1);
  SetProp(kMsgLayerOpacity, 1, 0.5f);
  OpenPane();
  // Four pixels of wobble change nothing and leave the release a click.
  EXPECT_EQ(DragDial(1, {-2, -2, 2, 4}), 0);
  EXPECT_FLOAT_EQ(Opacity(1), 0.5f);
  ASSERT_EQ(gRecordedProps.size(), 1u);
  EXPECT_EQ(gRecordedProps[0].command, ids::kCmdSetOpacity);
  EXPECT_EQ(gRecordedProps[0].layer, 1);
  EXPECT_FLOAT_EQ(gRecordedProps[0].value, 0.5f);
  // Five up starts the drag; twenty more raise the opacity by 0.2.
  EXPECT_EQ(DragDial(1, {-5, -5, -5, -5, -5}), 2);
  EXPECT_NEAR(Opacity(1), 0.7f, 1e-5);
  ASSERT_EQ(gRecordedProps.size(), 2u);
  EXPECT_NEAR(gRecordedProps[1].value, 0.7f, 1e-5);
  // Down past the bottom clamps at 0.
  EXPECT_EQ(DragDial(1, {10, 50, 50}), 2);
  EXPECT_FLOAT_EQ(Opacity(1), 0.0f);
}

TEST_F(OpacityDragWorld, ALockedLayerRefusesTheDrag) {
  NewPainting(300, 200);
  Add(-1);
  SetProp(kMsgLockAll, 1, 1.0f, 1);
  OpenPane();
  ui_.heard.clear();
  EXPECT_EQ(DragDial(1, {-10, -20}), 2);
  EXPECT_FLOAT_EQ(Opacity(1), 1.0f);
  EXPECT_EQ(ui_.Of(0xFF0010CFu).size(), 1u);
  EXPECT_TRUE(gRecordedProps.empty()) << "a refused press records nothing";
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

// A host that carries out the move and select commands on the engine, as the UI manager does.
class MovingHost : public LayerHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    const uint32_t r = LayerHost::HandleCommand(id, parameters, sender);
    if (id == ids::kCmdMove && refuseMoves) return 24;
    if (id == ids::kCmdMove && engine != nullptr) {
      const auto* record = static_cast<const LayerValueRecord*>(parameters);
      uint32_t pair[4] = {record->layerIndex, 0, record->UInt(), 0};
      return static_cast<uint32_t>(engine->HandleMessage(kMsgMoveLayer, 0, P(pair), 1));
    }
    return r;
  }
  gCCmdTarget* engine = nullptr;
  bool refuseMoves = false;
};

class RowDragWorld : public LayerPaneWorld {
 public:
  void SetUp() override {
    LayerPaneWorld::SetUp();
    moving_.engine = engine_.get();
    SetUiHost(&moving_);
    app_->onTick = [this](int) { Advance(20); };
    NewPainting(300, 200);
    for (int i = 0; i < 4; ++i) Add(-1);
    const char16_t* names[] = {u"zero", u"one", u"two", u"three", u"four"};
    for (int32_t i = 0; i < 5; ++i) Name(i, names[i]);
    OpenPane();
  }
  void TearDown() override {
    app_->onTick = nullptr;
    LayerPaneWorld::TearDown();
  }
  std::u16string NameAt(int32_t index) {
    gCString text;
    LayerProp prop;
    prop.index = index;
    prop.text = &text;
    (void)engine_->HandleMessage(kMsgLayerName, 0, P(&prop), 0);
    return text.Text();
  }
  // Presses the thumbnail of `index` at (10, 30) and moves by the steps, one a tick.
  void DragThumb(int32_t index, const std::vector<int32_t>& steps) {
    auto* thumb = Row(index)->FindChildById(ids::kThumbnail);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(HoldWhile(steps, [&] { return Pane().DragLayerRow(thumb, IPoint{10, 30}); }), 0u);
  }
  std::vector<uint32_t> Commands() {
    std::vector<uint32_t> out;
    for (const SentCommand& c : moving_.sent_) out.push_back(c.id);
    return out;
  }
  MovingHost moving_;
};

TEST_F(RowDragWorld, AStillPressSelectsAndMovesNothing) {
  DragThumb(2, {3, -2, 1});
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{ids::kCmdSelect}));
  EXPECT_EQ(moving_.sent_[0].index, 2);
  EXPECT_EQ(NameAt(2), u"two");
}

TEST_F(RowDragWorld, DroppingOnTheUpperHalfOfTheTopRowMovesTheLayerToTheTop) {
  // From the middle of the thumbnail of row 2 (named rows of 94: viewport y 231) to a drag
  // image centred at 35,
  // the upper half of the top row: drop index 5, the move {2, 0, 4}.
  ASSERT_EQ(Row(2)->GetContentBounds().top, 191);
  DragThumb(2, std::vector<int32_t>(14, -14));
  ASSERT_EQ(Commands(), (std::vector<uint32_t>{ids::kCmdMove, ids::kCmdSelect}));
  EXPECT_EQ(moving_.sent_[0].index, 2);
  EXPECT_EQ(moving_.sent_[0].number, 4.0f);
  EXPECT_EQ(moving_.sent_[1].index, 4);
  EXPECT_EQ(NameAt(4), u"two");
  EXPECT_EQ(NameAt(2), u"three");
  // The rows were rebuilt for the new order, and the drag's widgets are gone.
  EXPECT_EQ(Pane().GetList()->FindChildById(ids::kDropMarker), nullptr);
  EXPECT_EQ(Pane().GetViewport()->GetChildCount(), 1);
  EXPECT_EQ(Row(4)->FindChildById(ids::kThumbnail)->IsVisible(), 1u);
}

TEST_F(RowDragWorld, DroppingNextToItselfMovesNothingAndRestoresTheRow) {
  const struct {
    const char* what;
    std::vector<int32_t> steps;
  } cases[] = {{"upper half of its own row", {-6}}, {"lower half of its own row", {6, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    moving_.sent_.clear();
    DragThumb(2, c.steps);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Row(2)->FindChildById(ids::kThumbnail)->IsVisible(), 1u);
    EXPECT_EQ(Row(2)->FindChildById(ids::kStrip)->GetOpacity(), 255u);
    EXPECT_EQ(Pane().GetList()->FindChildById(ids::kDropMarker), nullptr);
  }
  EXPECT_EQ(NameAt(2), u"two");
}

// While dragged, the lifted thumbnail casts a shadow of radius 5, opacity 170 and offset (2, 2).
TEST_F(RowDragWorld, TheDragImageCastsItsShadow) {
  auto* thumb = Row(2)->FindChildById(ids::kThumbnail);
  ASSERT_NE(thumb, nullptr);
  IPoint at{300, 300};
  backend_.InjectPointerMove(at.x, at.y);
  backend_.InjectButton(plat::vk::LButton, true);
  Drain();
  int ticks = 0;
  CWidgetEffectShadow* seen = nullptr;
  uint32_t seenOpacity = 0;
  app_->onTick = [&, this](int) {
    Advance(20);
    if (++ticks < 4) {
      at.y += 10;
      backend_.InjectPointerMove(at.x, at.y);
    } else if (ticks == 4) {
      for (int32_t i = 0; i < Pane().GetViewport()->GetChildCount(); ++i) {
        CWidget* child = Pane().GetViewport()->GetChild(i);
        if (child == Pane().GetList()) continue;
        auto* found = dynamic_cast<CWidgetEffectShadow*>(child->GetEffectBehind(0));
        if (found == nullptr) continue;
        seen = found;
        seenOpacity = seen->GetOpacity();
        EXPECT_EQ(seen->GetRadius(), 5.0f);
        EXPECT_EQ(seen->GetOffset(), (IPoint{2, 2}));
      }
      backend_.InjectButton(plat::vk::LButton, false);
    }
    Drain();
  };
  (void)Pane().DragLayerRow(thumb, IPoint{10, 30});
  app_->onTick = [this](int) { Advance(20); };
  ASSERT_NE(seen, nullptr) << "no drag image with a shadow behind it";
  EXPECT_EQ(seenOpacity, 170u);
}

TEST_F(RowDragWorld, AFailedMoveGivesTheRowBack) {
  moving_.refuseMoves = true;
  DragThumb(2, std::vector<int32_t>(14, -14));
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{ids::kCmdMove}));
  EXPECT_EQ(NameAt(2), u"two");
  EXPECT_EQ(Row(2)->FindChildById(ids::kThumbnail)->IsVisible(), 1u);
  EXPECT_EQ(Row(2)->FindChildById(ids::kStrip)->GetOpacity(), 255u);
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

class LayerMenuWorld : public LayerPaneWorld {
 public:
  void SetUp() override {
    LayerPaneWorld::SetUp();
    GetUiDataManagers().SetMenus(&menus_);
  }
  void TearDown() override {
    GetUiDataManagers().SetMenus(nullptr);
    LayerPaneWorld::TearDown();
  }
  // The shown menu's labels, and which of them are greyed.
  std::vector<std::pair<std::string, bool>> Shown() {
    std::vector<std::pair<std::string, bool>> out;
    if (const plat::PopupMenu* menu = menus_.CurrentMenu())
      for (const plat::PopupMenuItem& item : menu->items)
        if (item.kind == plat::PopupMenuItem::Kind::Plain)
          out.push_back({item.label, !item.enabled});
    return out;
  }
  CKV3MenuManager menus_;
};

TEST_F(LayerMenuWorld, TheGroupMenuGainsItsTwoEntriesAndGreysWhatAlreadyHolds) {
  NewPainting(300, 200);
  Add(1);  // end 1, begin 2: open and visible
  OpenPane();
  CKV2Button* strip = dynamic_cast<CKV2Button*>(Row(2)->GetAttachment(1));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(Click(Pane(), strip), 2);
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 10u);
  EXPECT_EQ(shown[0], std::make_pair(std::string("Show Group"), true));
  EXPECT_EQ(shown[1], std::make_pair(std::string("Open Group"), true));
  EXPECT_EQ(shown[2], std::make_pair(std::string("Rename Group.."), false));
  EXPECT_EQ(shown[5].first, "Copy Merged Group");
  EXPECT_EQ(shown[6].first, "Delete Group");
  // The second inserted entry is the divider after it.
  const plat::PopupMenu* menu = menus_.CurrentMenu();
  ASSERT_NE(menu, nullptr);
  size_t merged = 0;
  while (merged < menu->items.size() && menu->items[merged].label != "Copy Merged Group") ++merged;
  ASSERT_LT(merged + 1, menu->items.size());
  EXPECT_EQ(menu->items[merged + 1].kind, plat::PopupMenuItem::Kind::Separator);
  // A second opening finds the entries in place and adds none.
  EXPECT_EQ(Click(Pane(), strip), 2);
  EXPECT_EQ(Shown().size(), 10u);
}

// A row's menu and the group menu end in the blend modes, the badge being hidden while a layer
// blends normally: the sub-menu marks the layer's own mode and a choice sets the mode of the
// layer the menu was opened for, not of the current one.
TEST_F(LayerMenuWorld, TheRowAndGroupMenusChooseTheirLayersBlendMode) {
  NewPainting(300, 200);
  Add(-1);  // 1
  Add(1);   // end 2, begin 3
  int32_t paper = 0;
  ASSERT_EQ(engine_->HandleMessage(kMsgCurrentLayer, 0, P(&paper), 1), 0);
  OpenPane();
  const struct {
    const char* what;
    int32_t layer;
    uint32_t slot;
    // The group's list is made of the string table's texts, which this world's table lacks:
    // its entries are found by place (pass through, alpha burn, normal, dissolve, darken,
    // multiply with their dividers).
    bool group;
  } cases[] = {{"row menu", 1, 1, false}, {"group menu", 3, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKV2Button* opener = c.layer == 3 ? dynamic_cast<CKV2Button*>(Row(3)->GetAttachment(c.slot))
                                      : Button(c.layer, c.slot);
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(Click(Pane(), opener), 2);
    const plat::PopupMenu* menu = menus_.CurrentMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->items.empty());
    const plat::PopupMenuItem& last = menu->items.back();
    ASSERT_EQ(last.kind, plat::PopupMenuItem::Kind::SubMenu);
    EXPECT_EQ(last.label, "Blend Mode");
    ASSERT_NE(last.subMenu, nullptr);
    size_t normal = 4, multiply = 9;
    if (!c.group) {
      for (size_t i = 0; i < last.subMenu->items.size(); ++i) {
        if (last.subMenu->items[i].label == "Normal") normal = i;
        if (last.subMenu->items[i].label == "Multiply") multiply = i;
      }
      EXPECT_EQ(normal, 0u);
    }
    ASSERT_LT(multiply, last.subMenu->items.size());
    ASSERT_EQ(last.subMenu->items[c.group ? 1 : 0].kind == plat::PopupMenuItem::Kind::Separator,
              c.group);
    // A layer blends normally; a group passes through, which the menus leave unmarked.
    EXPECT_EQ(last.subMenu->items[normal].checked, !c.group) << "the layer's own mode";
    host_.sent_.clear();
    plat::Message choice;
    choice.id = plat::msg::MenuCommand;
    choice.w = multiply;
    choice.l = static_cast<int64_t>(last.subMenu->token);
    (void)menus_.HandleMenuMessage(choice);
    ASSERT_EQ(host_.sent_.size(), 1u);
    EXPECT_EQ(host_.sent_[0].id, 0xB2DFA187u);
    EXPECT_EQ(host_.sent_[0].index, c.layer);
    EXPECT_EQ(host_.sent_[0].second, 3000000176u);
  }
}

TEST_F(LayerMenuWorld, GroupMenuChoicesSendTheirCommands) {
  NewPainting(300, 200);
  int32_t paper = 0;
  ASSERT_EQ(engine_->HandleMessage(kMsgCurrentLayer, 0, P(&paper), 1), 0);
  Add(-1);
  Add(-1);
  Add(-1);  // 0..3 paint
  Add(1);   // end 4, begin 5
  int32_t inside = 4;
  ASSERT_EQ(engine_->HandleMessage(kMsgCurrentLayer, 0, P(&inside), 1), 0);
  Add(-1);  // 5 inside: end 4 ... begin 6? the engine says
  int32_t g = -1, e = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (Info(i).type == 1) g = i;
    if (Info(i).type == 3) e = i;
  }
  ASSERT_EQ(e, 4);
  ASSERT_EQ(g, 6);
  OpenPane();
  CKV2Button* strip = dynamic_cast<CKV2Button*>(Row(g)->GetAttachment(1));
  ASSERT_NE(strip, nullptr);
  const struct {
    uint32_t value, command;
    int32_t index;
    float number;
    bool sender;
  } cases[] = {
      {3000000299u, 0xB2DFA068u, -99, 0.0f, true},
      {3000000300u, ids::kCmdToggleGroupOpen, 6, 0.0f, true},
      {3000000301u, 0xB2DFA065u, -99, 0.0f, true},
      {3000000302u, 0xB2DFA064u, -99, 0.0f, true},
      {3000000304u, ids::kCmdDeleteLayer, 6, 0.0f, false},
      {3000000306u, 0xB2DFA17Du, 6, 0.0f, false},
      {3000000307u, 0xB2DFA173u, 6, 0.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Click(Pane(), strip), 2);
    host_.sent_.clear();
    EXPECT_EQ(Pane().OnMenuCommand(ids::kMenuGroup, c.value), 2);
    ASSERT_EQ(host_.sent_.size(), 1u);
    EXPECT_EQ(host_.sent_[0].id, c.command);
    EXPECT_EQ(host_.sent_[0].index, c.index);
    EXPECT_EQ(host_.sent_[0].hadSender, c.sender);
  }
  // The copy of the group lands just above it: {6, 0, 6 + (6 - 4) + 1}.
  EXPECT_EQ(Click(Pane(), strip), 2);
  host_.sent_.clear();
  EXPECT_EQ(Pane().OnMenuCommand(ids::kMenuGroup, 3000000305u), 2);
  ASSERT_EQ(host_.sent_.size(), 1u);
  EXPECT_EQ(host_.sent_[0].id, 0xB2DFA17Fu);
  EXPECT_EQ(host_.sent_[0].index, 6);
  EXPECT_EQ(host_.sent_[0].number, 9.0f);
  // An unknown value is not the group menu's, and without the layer no choice is handled.
  EXPECT_EQ(Click(Pane(), strip), 2);
  EXPECT_EQ(Pane().OnMenuCommand(ids::kMenuGroup, 12345u), 0);
  (void)menus_.OnMenuCommand(ids::kMenuGroup, 12345u, nullptr);  // the menu's data goes
  host_.sent_.clear();
  EXPECT_EQ(Pane().OnMenuCommand(ids::kMenuGroup, 3000000304u), 0);
  EXPECT_TRUE(host_.sent_.empty());
}

TEST_F(LayerMenuWorld, AddingIntoAGroupThatFailsSaysSo) {
  NewPainting(300, 200);
  Add(1);
  OpenPane();
  CKV2Button* strip = dynamic_cast<CKV2Button*>(Row(2)->GetAttachment(1));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(Click(Pane(), strip), 2);
  // The recording host carries nothing out, so the move after the add is refused.
  host_.refuse = ids::kCmdMove;
  host_.errors.clear();
  EXPECT_EQ(Pane().OnMenuCommand(ids::kMenuGroup, 3000000303u), 2);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].first, 24u);
  gCString text;
  GetAppString(&text, 3000000247u, 0);
  EXPECT_EQ(host_.errors[0].second, std::u16string(text.Text()));
  // The shared failure text reads right here too: it names no swatch list.
  EXPECT_EQ(host_.errors[0].second, u"The action could not be completed.");
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

TEST_F(LayerPaneWorld, TextAndStickerRowsShowTheirTypeIcons) {
  // The sticker and text code make their layers, as the program installs them at start; the
  // layer content host goes back to the one before at the end.
  LayerContentHost* before = GetLayerContentHost();
  struct Restore {
    LayerContentHost* host;
    ~Restore() { SetLayerContentHost(host); }
  } restore{before};
  InstallStickerHooks();
  InstallTextLayerHooks();
  NewPainting(300, 200);
  Add(4);
  Add(5);
  ASSERT_EQ(Count(), 3);
  ASSERT_EQ(Info(1).type, 4);
  ASSERT_EQ(Info(2).type, 5);
  OpenPane();
  const struct {
    int32_t index;
    uint32_t icon;
  } cases[] = {{1, ids::kTextIcon}, {2, ids::kStickerIcon}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    CWidget* box = Row(c.index)->FindChildById(ids::kLockBox);
    auto* button = dynamic_cast<CImWidget*>(box->FindChildById(ids::kBoxButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetImage(), CImage::Get(c.icon, nullptr, nullptr));
    EXPECT_EQ(button->GetUserData(0), 1u) << "a type icon always shows";
    EXPECT_EQ(button->GetUserData(1), static_cast<uint64_t>(Info(c.index).type));
    EXPECT_EQ(box->GetOpacity(), 255u);
  }
  auto* paintLock = dynamic_cast<CImWidget*>(
      Row(0)->FindChildById(ids::kLockBox)->FindChildById(ids::kBoxButton));
  EXPECT_EQ(paintLock->GetUserData(1), 0u);
  EXPECT_EQ(paintLock->GetFrame(), 0);
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

// The strip's hover fade on the manual clock: its buttons come up while the pointer is over the
// strip and go again after it leaves, 255 ms the whole way; a button that shows a state stays.
TEST_F(LayerPaneWorld, TheButtonStripFadesInUnderThePointer) {
  NewPainting(300, 200);
  Add(-1);
  SetProp(kMsgLayerVisibility, 1, 0.0f);
  OpenPane();
  CWidget* strip = Row(1)->FindChildById(ids::kStrip);
  ASSERT_NE(strip, nullptr);
  CWidget* eye = strip->FindChildById(ids::kVisibilityBox);
  CWidget* menu = strip->FindChildById(ids::kRowMenuBox);
  const auto beat = [&](uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      Advance(10);
      (void)root_->HandleHeartbeat();
    }
  };
  // The pointer far away: the plain buttons fade out, the hidden layer's eye stays.
  backend_.InjectPointerMove(1, 1);
  Drain();
  beat(300);
  EXPECT_EQ(menu->GetOpacity(), 0u);
  EXPECT_EQ(eye->GetOpacity(), 255u);
  // Over the strip: half way after about half the time, all the way after the whole.
  // The window point of the strip's middle, from where the window's origin lies in the strip.
  IPoint origin{0, 0};
  strip->WindowToLocal(origin);
  const IPoint middle{strip->GetWidth() / 2 - origin.x, strip->GetHeight() / 2 - origin.y};
  backend_.InjectPointerMove(middle.x, middle.y);
  Drain();
  beat(130);
  EXPECT_GT(menu->GetOpacity(), 0u);
  EXPECT_LT(menu->GetOpacity(), 255u);
  beat(200);
  EXPECT_EQ(menu->GetOpacity(), 255u);
  EXPECT_EQ(eye->GetOpacity(), 255u);
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

class RightButtonWorld : public LayerMenuWorld {
 public:
  // Holds the right button from the point while `press` runs, moving by the steps a tick.
  template <typename Press>
  void HoldRight(IPoint at, std::vector<int32_t> steps, Press press) {
    backend_.InjectPointerMove(at.x, at.y);
    backend_.InjectButton(plat::vk::RButton, true);
    Drain();
    size_t next = 0;
    app_->onTick = [&, this](int) mutable {
      Advance(20);
      if (next < steps.size()) {
        at.y += steps[next++];
        backend_.InjectPointerMove(at.x, at.y);
      } else {
        backend_.InjectButton(plat::vk::RButton, false);
      }
      Drain();
    };
    press();
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::RButton, false);
    Drain();
  }
  // The window point of a widget's middle.
  static IPoint MiddleOf(CWidget* widget) {
    IPoint origin{0, 0};
    widget->WindowToLocal(origin);
    return {widget->GetWidth() / 2 - origin.x, widget->GetHeight() / 2 - origin.y};
  }
};

TEST_F(RightButtonWorld, ARightClickOnAThumbnailOpensTheRowMenuOnlyWhenReleasedOverIt) {
  NewPainting(300, 200);
  Add(-1);
  OpenPane();
  CWidget* thumb = Row(1)->FindChildById(ids::kThumbnail);
  ASSERT_NE(thumb, nullptr);
  CWidget* handledBy = nullptr;
  HoldRight(MiddleOf(thumb), {0, 200}, [&] {
    (void)CKV3LayerPane::OnThumbnailRightClick(&Pane(), thumb, handledBy, IPoint{1, 1});
  });
  EXPECT_EQ(menus_.CurrentMenu(), nullptr) << "released away from the thumbnail";
  HoldRight(MiddleOf(thumb), {1, 1}, [&] {
    (void)CKV3LayerPane::OnThumbnailRightClick(&Pane(), thumb, handledBy, IPoint{1, 1});
  });
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  EXPECT_EQ(Shown().front().first, "Add New Layer");
  EXPECT_EQ(handledBy, thumb);
}

TEST_F(RightButtonWorld, TheRightButtonScrollsALongListWithinItsEnds) {
  NewPainting(300, 200);
  for (int i = 0; i < 6; ++i) Add(-1);
  OpenPane();
  CWidget* list = Pane().GetList();
  CWidget* viewport = Pane().GetViewport();
  ASSERT_GT(list->GetHeight(), viewport->GetHeight());
  const int32_t lowest = viewport->GetHeight() - list->GetHeight();
  const int32_t start = list->GetContentBounds().top;
  CWidget* handledBy = nullptr;
  // Up by 40: the list follows; then far down: it stops at the top.
  HoldRight(MiddleOf(viewport), {-20, -20},
            [&] { (void)CKV3LayerPane::OnListRightDrag(&Pane(), list, handledBy, IPoint{}); });
  EXPECT_EQ(list->GetContentBounds().top, std::max(start - 40, lowest));
  HoldRight(MiddleOf(viewport), {300, 300},
            [&] { (void)CKV3LayerPane::OnListRightDrag(&Pane(), list, handledBy, IPoint{}); });
  EXPECT_EQ(list->GetContentBounds().top, 0);
  HoldRight(MiddleOf(viewport), {-900},
            [&] { (void)CKV3LayerPane::OnListRightDrag(&Pane(), list, handledBy, IPoint{}); });
  EXPECT_EQ(list->GetContentBounds().top, lowest);
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

class GroupDragWorld : public LayerPaneWorld {
 public:
  void SetUp() override {
    LayerPaneWorld::SetUp();
    app_->onTick = [this](int) { Advance(20); };
    NewPainting(400, 100);  // rows of 66
    Add(1);                 // end 1, begin 2
    int32_t begin = 2;
    ASSERT_EQ(engine_->HandleMessage(kMsgCurrentLayer, 0, P(&begin), 1), 0);
    Add(-1);
    Add(-1);  // 3, 4 above the group
    ASSERT_EQ(Info(2).type, 1);
    ASSERT_EQ(Info(1).type, 3);
    OpenPane();
  }
  void TearDown() override {
    app_->onTick = nullptr;
    LayerPaneWorld::TearDown();
  }
  int64_t DragGroup(const std::vector<int32_t>& steps) {
    auto* group = dynamic_cast<CKV2Button*>(Row(2)->GetAttachment(0));
    EXPECT_NE(group, nullptr);
    return HoldWhile(steps, [&] { return Pane().DragGroupRow(group); });
  }
};

TEST_F(GroupDragWorld, AGroupDroppedOnTopMovesItsBeginAndOntoItselfNothing) {
  // Rows: 4 at 1, 3 at 68, the group row (28 high) at 135. Up to the top row's upper half.
  ASSERT_EQ(Row(2)->GetContentBounds().top, 135);
  EXPECT_EQ(DragGroup(std::vector<int32_t>(13, -10)), 2);
  ASSERT_EQ(host_.sent_.size(), 1u);
  EXPECT_EQ(host_.sent_[0].id, ids::kCmdMove);
  EXPECT_EQ(host_.sent_[0].index, 2);
  EXPECT_EQ(host_.sent_[0].number, 4.0f) << "drop index 5, moving up: 5 - 1";
  // A drop onto its own end marker keeps the group where it is.
  host_.sent_.clear();
  EXPECT_EQ(DragGroup({10, 10, 10}), 2);
  EXPECT_TRUE(host_.sent_.empty());
  // A press that does not move is left to the click.
  EXPECT_EQ(DragGroup({2}), 0);
  EXPECT_TRUE(host_.sent_.empty());
  EXPECT_EQ(Pane().GetList()->FindChildById(ids::kDropMarker), nullptr);
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

// Passes every message on to the engine and keeps the ones the panel sent with the set flag.
class EngineRelay : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (flag != 0 && a == from)
      sets.push_back({id, b != 0 ? *reinterpret_cast<const uint32_t*>(b) : 0u});
    if (id == 0xFF000036u && flag == 0 && b != 0) {
      *reinterpret_cast<uint32_t*>(b) = tool;
      return 0;
    }
    return engine->HandleMessage(id, a, b, flag);
  }
  gCCmdTarget* engine = nullptr;
  uint64_t from = 0;
  uint32_t tool = 4910;
  std::vector<std::pair<uint32_t, uint32_t>> sets;
};

TEST_F(LayerMenuWorld, EditingATextLayerMakesItCurrentAndPicksTheTextToolOnlyWhenNeeded) {
  LayerContentHost* before = GetLayerContentHost();
  struct Restore {
    LayerContentHost* host;
    ~Restore() { SetLayerContentHost(host); }
  } restore{before};
  InstallTextLayerHooks();
  NewPainting(300, 200);
  Add(4);  // 1, current
  ASSERT_EQ(Info(1).type, 4);
  int32_t paper = 0;
  ASSERT_EQ(engine_->HandleMessage(kMsgCurrentLayer, 0, P(&paper), 1), 0);
  OpenPane();
  EngineRelay relay;
  relay.engine = engine_.get();
  relay.from = P(&Pane());
  SetEngineCommandTarget(&relay);
  CKV2Button* typeIcon = Button(1, 3);
  ASSERT_NE(typeIcon, nullptr);
  const struct {
    uint32_t tool;
    std::vector<std::pair<uint32_t, uint32_t>> sets;
  } cases[] = {
      {4910, {{kMsgCurrentLayer, 1}, {kMsgTextLayerTool, kTextToolId}, {kMsgTextEditing, 1}}},
      {kTextToolId, {{kMsgTextEditing, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    relay.tool = c.tool;
    EXPECT_EQ(Click(Pane(), typeIcon), 2);
    ASSERT_NE(menus_.CurrentMenu(), nullptr);
    EXPECT_EQ(Shown().front().first, "Edit Text");
    relay.sets.clear();
    EXPECT_EQ(Pane().OnMenuCommand(113107u, 3000000310u), 2);
    EXPECT_EQ(relay.sets, c.sets);
  }
  SetEngineCommandTarget(engine_.get());
}

// The program's shut-down releases every pane's widgets before it deletes the panes: the rows
// and their buttons go first, and the deletion after touches none of them.
TEST_F(LayerPaneWorld, ADeletionAfterTheShutDownTouchesNoReleasedRow) {
  NewPainting(400, 100);
  Add(-1);
  Add(1);
  OpenPane();
  ASSERT_GT(Pane().GetList()->GetChildCount(), 0);
  EXPECT_EQ(Pane().HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(Pane().GetRootWidget(), nullptr);
  EXPECT_EQ(Pane().GetList(), nullptr);
  pane_.reset();  // AddressSanitizer: no use of a released row or button
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

// A paint layer's lock button opens the lock menu with its four texts.
TEST_F(LayerMenuWorld, APaintLayersLockButtonOffersItsFourLocks) {
  NewPainting(300, 200);
  Add(-1);
  OpenPane();
  CKV2Button* lock = Button(1, 3);
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(lock->GetWidget()->GetUserData(1), 0u) << "a paint layer's lock";
  EXPECT_EQ(Click(Pane(), lock), 2);
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  std::vector<std::string> labels;
  for (const auto& entry : Shown()) labels.push_back(entry.first);
  EXPECT_EQ(labels, (std::vector<std::string>{"Toggle Layer Lock", "Toggle Paint Lock",
                                              "Toggle Position Lock", "Toggle Lock All"}));
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

// Without a saved place the layer panel stands 92 pixels in, centred on half the main window's
// root height; the tracing panel opens at the pointer.
TEST_F(LayerPaneWorld, FirstPlacementsOfTheLayerAndTracingPanels) {
  NewPainting(300, 200);
  CKV3LayerPane* pane = OpenPane();
  ASSERT_NE(pane, nullptr);
  WidgetLayout layout{};
  uint32_t area = 4;
  EXPECT_EQ(pane->GetSizeLimits(layout, area), 2u);
  EXPECT_EQ(layout.x, 92.0f);
  EXPECT_EQ(layout.y, static_cast<float>(kHeight) / 2.0f);
  EXPECT_EQ(layout.centreY, 1u);
  EXPECT_EQ(layout.centreX, 0u);
  EXPECT_EQ(area, 4u);
  CKV3TracingPane tracing;
  backend_.InjectPointerMove(210, 170);
  Drain();
  IPoint pointer{};
  GetApp()->GetPointerPosition(pointer);
  WidgetLayout atPointer{};
  EXPECT_EQ(tracing.GetSizeLimits(atPointer, area), 2u);
  EXPECT_EQ(atPointer.x, static_cast<float>(pointer.x));
  EXPECT_EQ(atPointer.y, static_cast<float>(pointer.y));
  EXPECT_EQ(area, 0u);
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

// A group's name is made smaller while it runs past the row (by 0.05 points, at most 8 times,
// never below 9) and placed by its size.
TEST_F(LayerPaneWorld, AGroupsNameIsFittedToItsRowAndPlacedByItsSize) {
  NewPainting(300, 200);
  Add(1);  // end 1, begin 2
  OpenPane();
  auto* label = dynamic_cast<CTxWidget*>(Row(2)->FindChildById(ids::kGroupName));
  ASSERT_NE(label, nullptr);
  const int32_t rowWidth = Row(2)->GetWidth();
  const struct {
    const char16_t* name;
    float start, size;
    int32_t y;
  } cases[] = {
      {u"Trees", 10.0f, 10.0f, 6},
      {u"A group whose name runs far past the end of its row", 10.0f, 9.6f, 6},
      {u"A group whose name runs far past the end of its row", 9.12f, 8.97f, 6},
      {u"Sky", 11.2f, 11.2f, 5},
      {u"A group whose name runs far past the end of its row", 12.3f, 11.9f, 4},
      {u"Sea", 13.0f, 13.0f, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    (void)label->SetY(17, 0);
    (void)label->SetPointSize(c.start, 1, 0);
    (void)label->SetText(gCString(c.name), 1, 0);
    CKV3LayerPane::FitGroupLabel(label, rowWidth);
    EXPECT_NEAR(label->GetPointSize(), c.size, 1e-4f);
    EXPECT_EQ(static_cast<int32_t>(label->GetLayout()->y), c.y);
  }
  // The panel fits a group's name when the group is renamed.
  Name(2, u"A group whose name runs far past the end of its row");
  (void)label->SetPointSize(10.0f, 1, 0);
  gCString long_name(u"A group whose name runs far past the end of its row");
  Pane().UpdateRowName(2, long_name, 0, nullptr);
  EXPECT_NEAR(label->GetPointSize(), 9.6f, 1e-4f);
}

}  // namespace
}  // namespace layerpanetest

namespace layerpanetest {
namespace {

// Passes every message on to the engine, noting whether the pane's updates were held when the
// layer count was asked, and failing the current-layer query when told to.
class HoldNotingRelay : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kMsgLayerCount && flag == 0) heldAtCount.push_back(watch->IsUpdateSuspended());
    if (id == kMsgCurrentLayer && flag == 0 && failCurrent) return 24;
    return engine->HandleMessage(id, a, b, flag);
  }
  gCCmdTarget* engine = nullptr;
  CBackdrop* watch = nullptr;
  bool failCurrent = false;
  std::vector<uint32_t> heldAtCount;
};

TEST_F(LayerPaneWorld, ARebuildHoldsThePanesUpdatesAndGivesThemBackOnEveryWayOut) {
  NewPainting(300, 200);
  Add(-1);
  OpenPane();
  auto* backdrop = dynamic_cast<CBackdrop*>(Pane().GetContentWidget()->GetBackdrop());
  ASSERT_NE(backdrop, nullptr);
  backdrop->SetReady();
  HoldNotingRelay relay;
  relay.engine = engine_.get();
  relay.watch = backdrop;
  SetEngineCommandTarget(&relay);
  const struct {
    const char* what;
    bool fail;
    uint32_t redraw;
    gCStatus status;
    uint32_t frames;
  } cases[] = {{"rebuilt with a redraw", false, 1, kStatusOk, 1},
               {"rebuilt without", false, 0, kStatusOk, 0},
               {"current layer refused", true, 1, 24, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relay.failCurrent = c.fail;
    relay.heldAtCount.clear();
    const uint32_t before = backdrop->GetFrameCount();
    EXPECT_EQ(Pane().RebuildRows(c.redraw, 1), c.status);
    if (c.fail) {
      EXPECT_TRUE(relay.heldAtCount.empty());
    } else {
      ASSERT_FALSE(relay.heldAtCount.empty());
      for (uint32_t held : relay.heldAtCount) EXPECT_EQ(held, 1u) << "asked with the pane drawing";
    }
    EXPECT_EQ(backdrop->IsUpdateSuspended(), 0u);
    EXPECT_EQ(backdrop->GetFrameCount(), before + c.frames) << "drawn once, after the hold";
  }
  SetEngineCommandTarget(engine_.get());
  EXPECT_EQ(Pane().RebuildRows(0, 1), kStatusOk);
  EXPECT_EQ(RowOrder(), (std::vector<int32_t>{1, 0}));
}

// The painting's and the panel's updates are held while a dropped row moves, and given back
// before the panel selects the moved layer; a drop then draws the main window once more.
TEST_F(RowDragWorld, ADroppedRowMovesWithBothWindowsHeld) {
  auto* paneBackdrop = dynamic_cast<CBackdrop*>(Pane().GetContentWidget()->GetBackdrop());
  ASSERT_NE(paneBackdrop, nullptr);
  root_->SetReady();
  moving_.watchMain = root_;
  moving_.watchPane = paneBackdrop;
  const struct {
    const char* what;
    bool refuse;
    std::vector<LayerHost::HoldsAt> holds;
  } cases[] = {
      {"moved", false, {{ids::kCmdMove, 1, 1}, {ids::kCmdSelect, 0, 0}}},
      {"refused", true, {{ids::kCmdMove, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    moving_.refuseMoves = c.refuse;
    moving_.holds.clear();
    const uint32_t before = root_->GetFrameCount();
    DragThumb(2, std::vector<int32_t>(14, -14));
    EXPECT_EQ(moving_.holds, c.holds);
    EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
    EXPECT_EQ(paneBackdrop->IsUpdateSuspended(), 0u);
    if (!c.refuse) {
      EXPECT_GT(root_->GetFrameCount(), before) << "the main window drawn after";
    }
  }
  EXPECT_EQ(NameAt(4), u"two") << "the first drop moved it, the refused one nothing";
}

TEST_F(GroupDragWorld, ADroppedGroupMovesWithBothWindowsHeld) {
  auto* paneBackdrop = dynamic_cast<CBackdrop*>(Pane().GetContentWidget()->GetBackdrop());
  ASSERT_NE(paneBackdrop, nullptr);
  host_.watchMain = root_;
  host_.watchPane = paneBackdrop;
  EXPECT_EQ(DragGroup(std::vector<int32_t>(13, -10)), 2);
  const std::vector<LayerHost::HoldsAt> moved = {{ids::kCmdMove, 1, 1}};
  EXPECT_EQ(host_.holds, moved);
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
  EXPECT_EQ(paneBackdrop->IsUpdateSuspended(), 0u);
  // A drop onto itself takes the hold and gives it back with nothing sent.
  host_.holds.clear();
  EXPECT_EQ(DragGroup({10, 10, 10}), 2);
  EXPECT_TRUE(host_.holds.empty());
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
}

TEST_F(LayerMenuWorld, AddingIntoAGroupHoldsThePanelUntilTheMoveIsDone) {
  NewPainting(300, 200);
  Add(1);
  OpenPane();
  auto* paneBackdrop = dynamic_cast<CBackdrop*>(Pane().GetContentWidget()->GetBackdrop());
  ASSERT_NE(paneBackdrop, nullptr);
  host_.watchMain = root_;
  host_.watchPane = paneBackdrop;
  const uint32_t held = paneBackdrop == root_ ? 1u : 0u;
  const struct {
    const char* what;
    uint32_t refuse;
    std::vector<LayerHost::HoldsAt> holds;
  } cases[] = {
      {"added and moved",
       0,
       {{ids::kCmdAddLayer, held, 1}, {ids::kCmdMove, held, 1}, {ids::kCmdSelect, 0, 0}}},
      {"move refused",
       ids::kCmdMove,
       {{ids::kCmdAddLayer, held, 1}, {ids::kCmdMove, held, 1}, {0, 0, 0}}},
      {"add refused", ids::kCmdAddLayer, {{ids::kCmdAddLayer, held, 1}, {0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A rebuild makes new rows: the group row's button is looked up again each time.
    int32_t group = -1;
    for (int32_t i = 0; i < Count(); ++i)
      if (Info(i).type == 1 || Info(i).type == 2) group = i;
    ASSERT_GE(group, 0);
    CKV2Button* strip = dynamic_cast<CKV2Button*>(Row(group)->GetAttachment(1));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Click(Pane(), strip), 2);
    host_.refuse = c.refuse;
    host_.holds.clear();
    EXPECT_EQ(Pane().OnMenuCommand(ids::kMenuGroup, 3000000303u), 2);
    EXPECT_EQ(host_.holds, c.holds) << "the error box finds nothing held";
    EXPECT_EQ(paneBackdrop->IsUpdateSuspended(), 0u);
  }
}

}  // namespace
}  // namespace layerpanetest
