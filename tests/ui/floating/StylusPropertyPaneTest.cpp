// The stylus property pane over the packed trees and strings, for the real sticker spray tool
// with lists of the test's own: groups and lines as the amounts say, the add line made and
// removed by the count rule, sorted lines, Cancel and OK, the 500-pixel limit, the picture, and
// OK refused once another stylus has made its own tool current.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StylusPaneSupport.h"
#include "content/stickers/stickers/StickerGun.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stylus/CKV4StylusPropertyPane.h"
#include "ui/floating/stylus/StylusPaneMakers.h"
#include "ui/panes/PaneRegistry.h"

namespace stylusprops {
namespace {

namespace sp = stylus_property_ids;

constexpr uint64_t kPropsPen = (uint64_t{21} << 32) | 0x802u;
constexpr uint64_t kPropsOtherPen = (uint64_t{22} << 32) | 0x802u;
// Properties whose names the packed strings hold.
constexpr uint32_t kDensity = 3000000141u;    // "Density"
constexpr uint32_t kStill = 3000000142u;      // "Spray While Still"
constexpr uint32_t kShadow = 3000000143u;     // "Drop Shadow"
constexpr uint32_t kPaintMode = 3000000144u;  // "Paint Stickers"
constexpr uint32_t kSource = 3000000139u;     // "Source"
constexpr uint32_t kWeight = 3000000140u;     // "Weight"
constexpr uint32_t kUnnamed = 3000099001u;    // no text at all

class StylusPropertyPaneTest : public stylussupport::PackedStylusWorld {
 public:
  void SetUp() override {
    PackedStylusWorld::SetUp();
    ASSERT_EQ(RegisterStylusPaneMakers(), 0u);
    GetUiDataManagers().SetMenus(&menus_);
    tool_ = std::make_unique<CStickerGun>();
    // Pressure drives the density and, inverted, the shadow; the wheel drives nothing; the
    // twist has no list; tilt drives spraying while still.
    const ToolModifier pressure[] = {{kDensity, 1.0f}, {kShadow, -1.0f}, {kPaintMode, 0.0f}};
    const ToolModifier wheel[] = {{kWeight, 0.0f}, {kSource, 0.0f}, {kUnnamed, 0.0f}};
    const ToolModifier tilt[] = {{kStill, 1.0f}};
    ASSERT_EQ(tool_->SetModifierList(0, pressure, 3), 0u);
    ASSERT_EQ(tool_->SetModifierList(1, wheel, 3), 0u);
    ASSERT_EQ(tool_->SetModifierList(2, nullptr, 0), 0u);
    ASSERT_EQ(tool_->SetModifierList(3, tilt, 1), 0u);
    tablet_.currentTool = tool_.get();
    tablet_.Bring(kPropsPen);
  }
  void TearDown() override {
    Shut();
    tablet_.currentTool = nullptr;
    GetUiDataManagers().SetMenus(nullptr);
    (void)RegisterPaneMaker(static_cast<PaneId>(sp::kPane), nullptr);
    (void)RegisterPaneMaker(static_cast<PaneId>(151150), nullptr);
    PackedStylusWorld::TearDown();
  }
  gCStatus Open() {
    PaneMaker maker = FindPaneMaker(static_cast<PaneId>(sp::kPane));
    EXPECT_NE(maker, nullptr);
    if (maker == nullptr) return 24;
    pane_.reset(dynamic_cast<CKV4StylusPropertyPane*>(maker(static_cast<PaneId>(sp::kPane))));
    EXPECT_NE(pane_, nullptr);
    if (pane_ == nullptr) return 24;
    pane_->destroyWhenClosed = 0;
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    return pane_->Open(0, 1, 0, &owner_);
  }
  // Closed as Cancel closes it, then gone.
  void Shut() {
    if (pane_ != nullptr) (void)pane_->Dismiss(0);
    pane_.reset();
  }
  // The labels of a group's lines in order, "+" for the add line.
  std::vector<std::u16string> Lines(uint32_t list) {
    std::vector<std::u16string> out;
    CWidget* row = pane_->FindGroupRow(list);
    CWidget* lines = row != nullptr ? row->FindChildById(sp::kLines) : nullptr;
    if (lines == nullptr) return {u"<no row>"};
    for (int32_t i = 0; i < lines->GetChildCount(); ++i) {
      CWidget* line = lines->GetChild(i);
      if (line->GetId() == sp::kAddLine) {
        out.emplace_back(u"+");
        continue;
      }
      gCString text;
      if (auto* label = dynamic_cast<CTxWidget*>(line->FindChildById(sp::kLabel)))
        label->GetText(text);
      out.emplace_back(text.Text());
    }
    return out;
  }
  CKV2Control* Button(CWidget* holder, uint32_t slot) {
    return holder != nullptr ? dynamic_cast<CKV2Control*>(holder->GetAttachment(slot)) : nullptr;
  }
  CWidget* AddLine(uint32_t list) {
    CWidget* lines = pane_->FindGroupRow(list)->FindChildById(sp::kLines);
    return lines->FindChildById(sp::kAddLine);
  }
  // The add button pressed and the entry of `property` chosen from its menu.
  void Add(uint32_t list, uint32_t property) {
    CKV2Control* add = Button(AddLine(list), 1);
    ASSERT_NE(add, nullptr);
    (void)pane_->OnControlChanged(add, 0);
    ASSERT_NE(menus_.CurrentMenu(), nullptr);
    EXPECT_EQ(pane_->OnPopupCommand(sp::kAddMenu, property), 2);
  }

  CKV3MenuManager menus_;
  std::unique_ptr<CStickerGun> tool_;
  std::unique_ptr<CKV4StylusPropertyPane> pane_;
};

TEST_F(StylusPropertyPaneTest, GroupsHoldTheDrivenPropertiesAndAnAddLineWhileOneIsLeft) {
  ASSERT_EQ(Open(), 0u);
  // The twist's empty list has no row; the wheel's, all at 0, only its add line.
  ASSERT_EQ(pane_->Rows().Count(), 3);
  EXPECT_EQ(pane_->FindGroupRow(2), nullptr);
  EXPECT_EQ(Lines(0), (std::vector<std::u16string>{u"Density:", u"Drop Shadow:", u"+"}));
  EXPECT_EQ(Lines(1), (std::vector<std::u16string>{u"+"}));
  EXPECT_EQ(Lines(3), (std::vector<std::u16string>{u"Spray While Still:"}));
  gCString title;
  dynamic_cast<CTxWidget*>(pane_->FindGroupRow(3)->FindChildById(sp::kGroupTitle))->GetText(title);
  EXPECT_EQ(std::u16string(title.Text()), u"Tilt:");
  // The inverted one shows its toggle checked.
  struct Case {
    uint32_t property;
    uint32_t checked;
  };
  for (const Case& c : {Case{kDensity, 0u}, Case{kShadow, 1u}}) {
    auto* toggle = dynamic_cast<CKV4ToggleControl*>(Button(pane_->FindLine(0, c.property), 0));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->GetControlId(), sp::kInvertControl);
    EXPECT_EQ(toggle->IsChecked(), c.checked);
  }
  EXPECT_EQ(pane_->Amount(0, kWeight), -2.0f);  // another list's property
  EXPECT_EQ(pane_->Amount(1, kWeight), 0.0f);
  ASSERT_EQ(pane_->GetTransformWidget()->SetCentre({400.0f, 300.0f}, 1, 0), 0u);
  EXPECT_TRUE(Matches("stylus_properties_groups.png"));
}

TEST_F(StylusPropertyPaneTest, AddingTheLastInactivePropertyTakesTheAddLineAndRemovingBringsIt) {
  ASSERT_EQ(Open(), 0u);
  // The add menu offers only what the list does not drive.
  CKV2Control* add = Button(AddLine(0), 1);
  ASSERT_NE(add, nullptr);
  (void)pane_->OnControlChanged(add, 0);
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  ASSERT_EQ(menus_.CurrentMenu()->items.size(), 1u);
  EXPECT_EQ(menus_.CurrentMenu()->items[0].label, "Paint Stickers");
  EXPECT_EQ(pane_->OnPopupCommand(sp::kAddMenu, kPaintMode), 2);
  EXPECT_EQ(pane_->Amount(0, kPaintMode), 1.0f);
  EXPECT_EQ(Lines(0),
            (std::vector<std::u16string>{u"Density:", u"Drop Shadow:", u"Paint Stickers:"}));
  // Removing one sets its amount to 0 and brings the add line back, last.
  ASSERT_NE(Button(pane_->FindLine(0, kDensity), 1), nullptr);
  (void)pane_->OnControlChanged(Button(pane_->FindLine(0, kDensity), 1), 0);
  EXPECT_EQ(pane_->Amount(0, kDensity), 0.0f);
  EXPECT_EQ(Lines(0), (std::vector<std::u16string>{u"Drop Shadow:", u"Paint Stickers:", u"+"}));
  // The rows below moved with the row that grew and shrank: two pixels apart.
  const CWidget* first = pane_->Rows()[0];
  EXPECT_EQ(pane_->Rows()[1]->GetPosition().y, first->GetPosition().y + first->GetHeight() + 2);
}

TEST_F(StylusPropertyPaneTest, LinesStaySortedByLabelWhateverTheOrderTheyCameIn) {
  ASSERT_EQ(Open(), 0u);
  Add(1, kWeight);
  Add(1, kSource);
  EXPECT_EQ(Lines(1), (std::vector<std::u16string>{u"Source:", u"Weight:", u"+"}));
  // A property without a name goes before the named ones; the last one takes the add line.
  Add(1, kUnnamed);
  EXPECT_EQ(Lines(1), (std::vector<std::u16string>{u"", u"Source:", u"Weight:"}));
}

TEST_F(StylusPropertyPaneTest, CancelLeavesTheToolAndOkWritesEveryAmount) {
  struct Case {
    uint32_t result;
    float density, shadow, paintMode;
  };
  for (const Case& c : {Case{0, 1.0f, -1.0f, 0.0f}, Case{kControlPaneCancelId, 1.0f, -1.0f, 0.0f},
                        Case{kControlPaneOkId, 0.0f, 1.0f, 1.0f}}) {
    SCOPED_TRACE(c.result);
    ASSERT_EQ(Open(), 0u);
    // The shadow no longer inverted, the paint mode added, the density removed.
    CKV2Control* toggle = Button(pane_->FindLine(0, kShadow), 0);
    ASSERT_NE(toggle, nullptr);
    const float unchecked = 0.0f;
    (void)pane_->HandleMessage(control_msg::kValueChanged, reinterpret_cast<uint64_t>(toggle),
                               reinterpret_cast<uint64_t>(&unchecked), 1);
    Add(0, kPaintMode);
    (void)pane_->OnControlChanged(Button(pane_->FindLine(0, kDensity), 1), 0);
    EXPECT_EQ(pane_->Dismiss(c.result), 0u);
    EXPECT_EQ(tool_->GetModifierAmount(0, kDensity), c.density);
    EXPECT_EQ(tool_->GetModifierAmount(0, kShadow), c.shadow);
    EXPECT_EQ(tool_->GetModifierAmount(0, kPaintMode), c.paintMode);
    EXPECT_EQ(tool_->GetModifierAmount(3, kStill), 1.0f);
    EXPECT_TRUE(host_.errors.empty());
    Shut();
  }
}

TEST_F(StylusPropertyPaneTest, OkWritesNothingOnceAnotherStylusHasMadeItsToolCurrent) {
  ASSERT_EQ(Open(), 0u);
  Add(0, kPaintMode);
  // Another pen comes to the tablet while the pane is open: its own tool becomes current.
  tablet_.Bring(kPropsOtherPen);
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(tool_->GetModifierAmount(0, kPaintMode), 0.0f);
  EXPECT_EQ(host_.errors, std::vector<uint32_t>{6});
  EXPECT_NE(pane_->GetRootWidget(), nullptr);  // still open
  // The first pen back: OK writes to the tool the lists came from.
  tablet_.Bring(kPropsPen);
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(tool_->GetModifierAmount(0, kPaintMode), 1.0f);
  // Without a current tool OK keeps the pane open and reports nothing.
  Shut();
  ASSERT_EQ(Open(), 0u);
  tablet_.currentTool = nullptr;
  host_.errors.clear();
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_NE(pane_->GetRootWidget(), nullptr);
}

TEST_F(StylusPropertyPaneTest, WithoutACurrentToolThePaneDoesNotOpen) {
  tablet_.currentTool = nullptr;
  EXPECT_EQ(Open(), 6u);
}

TEST_F(StylusPropertyPaneTest, ThePanesListIsNeverTallerThan500WhenItOpens) {
  struct Case {
    int32_t driven;
    bool capped;
  };
  for (const Case& c : {Case{3, false}, Case{40, true}}) {
    SCOPED_TRACE(c.driven);
    std::vector<ToolModifier> many;
    for (int32_t i = 0; i < c.driven; ++i)
      many.push_back({3000000100u + static_cast<uint32_t>(i), 1.0f});
    ASSERT_EQ(tool_->SetModifierList(0, many.data(), static_cast<int32_t>(many.size())), 0u);
    ASSERT_EQ(Open(), 0u);
    const int32_t listHeight = pane_->GetListContents()->GetHeight();
    const int32_t shown = pane_->GetContentWidget()->GetHeight();
    EXPECT_EQ(listHeight > 500, c.capped);
    EXPECT_EQ(shown, c.capped ? 500 : listHeight);
    EXPECT_EQ(pane_->GetListView()->GetHeight(), shown);
    Shut();
  }
}

// A line added below the list's view comes into it: the contents move up by the overlap.
TEST_F(StylusPropertyPaneTest, AnAddedLineBelowTheViewIsScrolledIntoIt) {
  std::vector<ToolModifier> many;
  for (uint32_t i = 0; i < 40; ++i) many.push_back({3000099100u + i, 1.0f});  // no names
  many.push_back({kShadow, 0.0f});  // sorts after every unnamed line
  ASSERT_EQ(tool_->SetModifierList(0, many.data(), static_cast<int32_t>(many.size())), 0u);
  ASSERT_EQ(Open(), 0u);
  EXPECT_EQ(pane_->GetListContents()->GetPosition().y, 0);
  Add(0, kShadow);
  CWidget* line = pane_->FindLine(0, kShadow);
  ASSERT_NE(line, nullptr);
  int32_t top = 0;
  for (CWidget* w = line; w != nullptr && w != pane_->GetListView(); w = w->GetParent())
    top += w->GetPosition().y;
  EXPECT_LT(pane_->GetListContents()->GetPosition().y, 0);
  EXPECT_EQ(top + line->GetHeight(), pane_->GetListView()->GetHeight())
      << "its bottom at the view's";
}

TEST_F(StylusPropertyPaneTest, ADeletionAfterTheShutDownTouchesNoReleasedLine) {
  ASSERT_EQ(Open(), 0u);
  EXPECT_EQ(pane_->HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(pane_->GetRootWidget(), nullptr);
  EXPECT_EQ(pane_->Rows().Count(), 0);
  pane_.reset();  // the sanitizers: no use of a released line or scroll bar widget
}

}  // namespace
}  // namespace stylusprops
