// The tab strip over tabs packed from the resource packer's JSON: widths and places, the
// current tab's look, the value both ways, clicks, the right-press menu through a recording
// menu shower, and its golden.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "RowFakes.h"
#include "WindowShot.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"

namespace controltest {
namespace tab_test {

// The tab every strip here is made from, 30 x 28 like the pooled skins. The caption is its only
// child, so GetChild(0) on a tab reads the caption.
inline constexpr char kTextTab[] = R"({"kind":"imwg","id":150817,"name":"test text tab",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"lbdn","u32":1},{"tag":"opac","u32":200},
  {"tag":"xsiz","f32":30},{"tag":"ysiz","f32":28},
  {"tag":"hier","children":[
   {"kind":"txwg","id":150818,"name":"test tab caption","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"actv","u32":0},{"tag":"font","text":"DejaVu Sans"},{"tag":"fpsz","f32":14},
     {"tag":"txsz","i32":1},{"tag":"colr","u32":"0xFF101010"},{"tag":"xcnt","u32":1},
     {"tag":"ypos","f32":5}]}]}]})";

// Pools the packed tab, two text lists and both skins, then makes strips over them one at a time.
// A test sets and reads the current tab through Set and Read, clicks through PressAt, and finds
// what the owner was told in Values.
class TabWorld : public ControlWorld {
 protected:
  static constexpr uint32_t kThree = 150821;
  static constexpr uint32_t kFour = 150822;
  void SetUp() override {
    ControlWorld::SetUp();
    rowfake::InstallPackedTrees({kTextTab}, file_, index_);
    // The entry values differ from the tab indexes on purpose: Paper is value 12 at index 1, so a
    // test can tell a menu's value from the strip's own.
    AddList(kThree, {{u"Brush", 11}, {u"Paper", 12}, {u"Canvas", 13}});
    AddList(kFour, {{u"A", 1}, {u"B", 2}, {u"C", 3}, {u"D", 4}});
    shot::PoolShadedSkin(pools_, CKV4TabControl::kCurrentSkinId, 0xFFFFFFFFu, 0xFFE8EAEEu,
                         0xFF80848Cu, 30, 28);
    shot::PoolShadedSkin(pools_, CKV4TabControl::kOtherSkinId, 0xFFC8CCD2u, 0xFFB0B4BCu,
                         0xFF80848Cu, 30, 28);
    SetControlMenuShower(&menus_);
  }
  void TearDown() override {
    SetControlMenuShower(nullptr);
    // The controls go before the base tears down the window, since they hold widgets of its tree.
    controls_.clear();
    ControlWorld::TearDown();
  }
  void AddList(uint32_t id, std::vector<std::pair<const char16_t*, uint32_t>> entries) {
    rowfake::PoolTextList(pools_, id, std::move(entries));
  }
  // The strip's widget at (20, 100), `width` x 30.
  CKV4TabControl* Make(uint32_t listId, int32_t width = 100, uint32_t status = 0) {
    widget_ = AddWidget<CCoWidget>(root_, 150820, 20, 100, width, 30);
    EXPECT_EQ(dynamic_cast<CCoWidget*>(widget_)->SetColour(0xFFB8BCC4u, 0), 0u);
    auto control = std::make_unique<CKV4TabControl>();
    control->SetWidget(widget_);
    control->SetOwner(&owner_);
    control->SetControlId(150820);
    CKV4TabControlData data;
    data.textListId = listId;
    EXPECT_EQ(static_cast<uint32_t>(control->Attach(&data)), status);
    controls_.push_back(std::move(control));
    return controls_.back().get();
  }
  // The control goes first, then the widget it was attached to. widget_ keeps its old value, so
  // use it again only after the next Make.
  void Drop() {
    controls_.clear();
    ASSERT_EQ(root_->DeleteChild(widget_, 0), 0u);
  }
  float Read(CKV4TabControl* c) {
    // -7 is no answer the strip gives: a read that wrote nothing stays apart from -1, which means
    // no current tab.
    float v = -7.0f;
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 0), 0);
    return v;
  }
  void Set(CKV4TabControl* c, float v) {
    // Flag 1 writes and flag 0 reads. The message carries the address of the local parameter, good
    // only during the call.
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 1), 0);
  }
  // Only changes told to the owner count, in order; a value given through Set does not appear
  // here.
  std::vector<float> Values() const {
    std::vector<float> out;
    for (const auto& h : owner_.heard)
      if (h.id == control_msg::kValueChanged) out.push_back(h.value);
    return out;
  }

  gCMemFile file_;
  ResourceIndex index_;
  rowfake::RecordingMenus menus_;
  CWidget* widget_ = nullptr;
  std::vector<std::unique_ptr<CKV4TabControl>> controls_;
};

TEST_F(TabWorld, TabsShareTheWidthAndOverhangItsEnds) {
  struct Case {
    uint32_t list;
    std::vector<int32_t> widths, xs;
  };
  // The tabs run from -1 to 101 on a strip 100 wide, 102 in all, with gaps of 3. Three tabs: 102 -
  // 2 * 3 = 96, so 32 each. Four: 102 - 3 * 3 = 93, so 23 each with the one pixel left over going
  // to the third.
  const Case cases[] = {{kThree, {32, 32, 32}, {-1, 34, 69}},
                        {kFour, {23, 23, 24, 23}, {-1, 25, 51, 78}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    CKV4TabControl* control = Make(c.list);
    ASSERT_EQ(control->GetTabCount(), static_cast<int32_t>(c.widths.size()));
    for (int32_t i = 0; i < control->GetTabCount(); ++i) {
      CWidget* tab = control->FindTab(i)->GetWidget();
      EXPECT_EQ(tab->GetWidth(), c.widths[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(tab->GetPosition().x, c.xs[static_cast<size_t>(i)]) << i;
      // No tab is marked as current or other until a value is set.
      EXPECT_EQ(tab->GetUserData(2), 0u);
    }
    EXPECT_EQ(control->FindTab(control->GetTabCount() - 1)->GetWidget()->GetContentBounds().right,
              101);
    Drop();
  }
}

TEST_F(TabWorld, AttachAndTheLimitOfTen) {
  CKV4TabControl bare;
  EXPECT_EQ(bare.Attach(static_cast<const CKV4TabControlData*>(nullptr)), 6u);
  // No list is pooled under 150899, so the attach answers 24.
  Make(150899, 100, 24);
  Drop();
  std::vector<std::pair<const char16_t*, uint32_t>> eleven;
  for (uint32_t i = 0; i < 11; ++i) eleven.push_back({u"T", i + 1});
  AddList(150823, eleven);
  // Eleven entries are one too many: the attach still succeeds, but makes no tabs at all rather
  // than the first ten.
  CKV4TabControl* control = Make(150823);
  EXPECT_EQ(control->GetTabCount(), 0);
  EXPECT_EQ(widget_->GetChildCount(), 0);
  EXPECT_EQ(control->GetKind(), ControlKind::kTab);
}

TEST_F(TabWorld, TheCurrentTabIsRaisedInFrontAndBrighter) {
  CKV4TabControl* control = Make(kThree);
  EXPECT_EQ(Read(control), -1.0f);
  // A fraction is accepted: 1.4 selects tab 1.
  Set(control, 1.4f);
  EXPECT_EQ(Read(control), 1.0f);
  for (int32_t i = 0; i < 3; ++i) {
    CWidget* tab = control->FindTab(i)->GetWidget();
    const bool current = i == 1;
    EXPECT_EQ(tab->GetUserData(2), current ? 1u : 2u) << i;
    EXPECT_EQ(tab->GetPosition().y, current ? 0 : -1) << i;
    EXPECT_EQ(tab->GetChild(0)->GetOpacity(), current ? 250u : 120u) << i;
  }
  // Selecting moves the tab's widget among its siblings, so a child's place is not its tab index;
  // go through FindTab.
  EXPECT_EQ(widget_->GetChild(0), control->FindTab(1)->GetWidget());  // the front
  // The current skin went into the current tab: its middle reads the skin's light top.
  auto* current = dynamic_cast<CImWidget*>(control->FindTab(1)->GetWidget());
  auto* other = dynamic_cast<CImWidget*>(control->FindTab(0)->GetWidget());
  ASSERT_NE(current->GetImage(), nullptr);
  ASSERT_NE(other->GetImage(), nullptr);
  // Compares the pixel at x 16 of row 2 in both images. The stride is in bytes, hence the division
  // by 4 to step in 32-bit pixels.
  EXPECT_NE(reinterpret_cast<const uint32_t*>(
                current->GetImage()->GetPixels())[16 + 2 * current->GetImage()->GetStride() / 4],
            reinterpret_cast<const uint32_t*>(
                other->GetImage()->GetPixels())[16 + 2 * other->GetImage()->GetStride() / 4]);
  Set(control, 9.0f);  // no such tab
  EXPECT_EQ(Read(control), 1.0f);
}

TEST_F(TabWorld, ClicksReportEvenOnTheCurrentTab) {
  CKV4TabControl* control = Make(kThree);
  Set(control, 0.0f);
  // Tabs at the window's x 19..50, 54..85 and 89..120.
  PressAt(100, 115, 2);
  EXPECT_EQ(Read(control), 2.0f);
  CImWidget* tab = dynamic_cast<CImWidget*>(control->FindTab(2)->GetWidget());
  // Taken after the first click has drawn the tab as current; a redraw that replaced the image
  // would show as another pointer.
  const CImage* image = tab->GetImage();
  PressAt(100, 115, 2);  // the current one again: told, not redrawn
  EXPECT_EQ(tab->GetImage(), image);
  EXPECT_EQ(tab->GetUserData(2), 1u);
  PressAt(30, 115, 2);
  // The second 2 is the repeated click. The initial Set to 0 is missing because only clicks are
  // told.
  EXPECT_EQ(Values(), (std::vector<float>{2.0f, 2.0f, 0.0f}));
}

TEST_F(TabWorld, TheRightPressMenuOffersTheTabs) {
  CKV4TabControl* control = Make(kThree);
  Set(control, 2.0f);
  // The pointer leaves while the button is held, so the release falls outside the tab and no menu
  // opens.
  app_->onTick = [this](int) { PointAt(600, 300); };
  PressAt(60, 115, 2, true);
  app_->onTick = nullptr;
  EXPECT_TRUE(menus_.requests.empty());
  // The menu answers with an entry's value: 12 is Paper, so tab 1 becomes current and the owner
  // hears 1, not 12. The checked entry is 13, Canvas, the tab current before.
  menus_.answer = 12;
  PressAt(60, 115, 2, true);
  ASSERT_EQ(menus_.requests.size(), 1u);
  EXPECT_EQ(menus_.requests[0].menuId, kThree);
  EXPECT_EQ(menus_.requests[0].checkedValue, 13u);
  EXPECT_EQ(menus_.requests[0].owner, static_cast<gCCmdTarget*>(control));
  EXPECT_EQ(Read(control), 1.0f);
  EXPECT_EQ(Values(), (std::vector<float>{1.0f}));
  // The press must give back the mouse capture it took, also after the release elsewhere.
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(TabWorld, GoldenStrip) {
  root_->SetBackgroundColour(0xFFB8BCC4u);
  root_->SetReady();
  CKV4TabControl* control = Make(kThree, 240);
  Set(control, 1.0f);
  // The shot leaves a margin around the strip, so the ends that overhang it by a pixel are in the
  // picture.
  EXPECT_TRUE(shot::WindowMatches(root_, "tab-strip.png", 10, 92, 260, 44));
}

}  // namespace tab_test
}  // namespace controltest
