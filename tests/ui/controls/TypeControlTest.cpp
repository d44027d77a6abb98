// The type control over entry widgets packed from the resource packer's JSON: widths shared
// evenly, captions fitted, icon mode's tool tips and name label, the value both ways, clicks,
// the right-press menu through a recording menu shower, and the tint on the chosen entry.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "RowFakes.h"
#include "WindowShot.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3TypeControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"

namespace controltest {
namespace type_test {

// The caption's 14 points and y of 5 are what a fitting caption keeps in the shrink test. The
// caption is inactive, so a press over it reaches the entry itself.
inline constexpr char kTextEntry[] = R"({"kind":"wdgt","id":130412,"name":"test text entry",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"opct","u32":1},{"tag":"lbdn","u32":1},
  {"tag":"opac","u32":200},{"tag":"xsiz","f32":30},{"tag":"ysiz","f32":30},
  {"tag":"hier","children":[
   {"kind":"txwg","id":130413,"name":"test entry caption","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"actv","u32":0},{"tag":"font","text":"DejaVu Sans"},{"tag":"fpsz","f32":14},
     {"tag":"txsz","i32":1},{"tag":"colr","u32":"0xFF101010"},{"tag":"xcnt","u32":1},
     {"tag":"ypos","f32":5}]}]}]})";

// The 16 pixel icon sits at 7 in a 30 pixel entry, leaving 7 on each side, and matches the size of
// the frames made in SetUp.
inline constexpr char kIconEntry[] = R"({"kind":"wdgt","id":130410,"name":"test icon entry",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"opct","u32":1},{"tag":"lbdn","u32":1},
  {"tag":"opac","u32":200},{"tag":"xsiz","f32":30},{"tag":"ysiz","f32":30},
  {"tag":"hier","children":[
   {"kind":"imwg","id":130411,"name":"test entry icon","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"actv","u32":0},{"tag":"xpos","f32":7},{"tag":"ypos","f32":7},
     {"tag":"xsiz","f32":16},{"tag":"ysiz","f32":16}]}]}]})";

// One pixel wide, which is the gap that the width test counts between entries. At y 3 and 24 high
// it leaves 3 pixels above and below in a row of 30.
inline constexpr char kSeparator[] = R"({"kind":"cowg","id":130404,"name":"test separator",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"actv","u32":0},{"tag":"colr","u32":"0xFF606468"},
  {"tag":"ypos","f32":3},{"tag":"xsiz","f32":1},{"tag":"ysiz","f32":24}]})";

// Holds everything a type control reads from outside: strings, packed entry trees, a text list, an
// image list, the row's skin and a menu shower that records instead of opening a menu. Tests build
// controls with Make and talk to them through Read and Set.
class TypeWorld : public ControlWorld {
 protected:
  static constexpr uint32_t kList = 150811;
  static constexpr uint32_t kIcons = 150812;
  void SetUp() override {
    ControlWorld::SetUp();
    // Strings first: setting them puts the resource set back without the file.
    UseStrings(
        "150800 \"Kind\" \"Kind\"\n"
        "3000000501 \"Round\" \"Round brush\"\n"
        "3000000502 \"Flat\" \"Flat brush\"\n");
    rowfake::InstallPackedTrees({kTextEntry, kIconEntry, kSeparator}, file_, index_);
    // The third entry's id has no string in the table above on purpose: its name label must come
    // out empty.
    AddList(kList, {{u"Round", 3000000501u}, {u"Flat", 3000000502u}, {u"Fan", 3000000503u}});
    auto* icons = new gCImageList();
    icons->SetId(kIcons);
    // One frame for each list entry, in the same order, because entry i shows frame i.
    for (uint32_t c : {0xFFC03030u, 0xFF30C030u, 0xFF3030C0u}) {
      auto* frame = new CImage(16, 16);
      FillImage(*frame, c);
      ASSERT_EQ(icons->AddImage(frame), 0u);
    }
    ASSERT_EQ(pools_[0].Add(icons), 0u);
    PoolSkin(pools_, CKV3TypeControl::kRowSkinId, 0xFFE4E6EAu, 30, 30);
    SetControlMenuShower(&menus_);
  }
  // The shower is a member of this fixture, so the global pointer to it is cleared before it dies.
  // The controls go next, while the widgets they point at still exist, and the base tears down the
  // rest last.
  void TearDown() override {
    SetControlMenuShower(nullptr);
    controls_.clear();
    ControlWorld::TearDown();
  }
  void AddList(uint32_t id, std::vector<std::pair<const char16_t*, uint32_t>> entries) {
    rowfake::PoolTextList(pools_, id, std::move(entries));
  }
  // The control's widget at (20, 100): a label and a row of `rowWidth` x 30 at (60, 0) with
  // the tint in front.
  CKV3TypeControl* Make(uint32_t listId, uint32_t imageList, int32_t rowWidth = 100,
                        uint32_t status = 0, bool withRow = true) {
    auto* widget = AddWidget<CCoWidget>(root_, 150800, 20, 100, 60 + rowWidth, 40);
    widget->SetClickThreshold(0);
    AddLabel(widget, CKV3TypeControl::kLabelId, 0, 6, 12.0f, u"")->SetActive(0);
    AddLabel(widget, CKV3TypeControl::kNameLabelId, 0, 24, 10.0f, u"")->SetActive(0);
    // Without a row row_ keeps its former value, so a test that passes false must not read it.
    if (withRow) {
      row_ = AddWidget<CImWidget>(widget, CKV3TypeControl::kRowId, 60, 0, rowWidth, 30);
      // The tint is the row's front effect at index 0, which is where the tint test looks for it.
      auto* tint = new CWidgetEffectGradient();
      EXPECT_EQ(row_->SetEffectFront(tint, 0, 0), 0u);
    }
    auto control = std::make_unique<CKV3TypeControl>();
    control->SetWidget(widget);
    control->SetOwner(&owner_);
    control->SetControlId(150800);
    CKV3TypeControlData data;
    data.textListId = listId;
    data.imageListId = imageList;
    EXPECT_EQ(static_cast<uint32_t>(control->Attach(&data)), status);
    // Names the widget of the latest control only. A test with several controls has to use it
    // before the next Make.
    widget_ = widget;
    controls_.push_back(std::move(control));
    return controls_.back().get();
  }
  std::vector<float> Values() const {
    std::vector<float> out;
    for (const auto& h : owner_.heard)
      if (h.id == control_msg::kValueChanged) out.push_back(h.value);
    return out;
  }
  float Read(CKV3TypeControl* c) {
    // A value the control does not answer with, so an unwritten reply cannot pass for the -1 that
    // means no choice.
    float v = -7.0f;
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 0), 0);
    return v;
  }
  void Set(CKV3TypeControl* c, float v) {
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 1), 0);
  }
  // Takes row coordinates. The right and bottom edges are outside, so a rectangle from 34 to 67
  // holds x 66 but not 67.
  static bool Excluded(const CWidgetEffectBase* effect, int32_t x, int32_t y) {
    for (const IRect& r : effect->ExcludedRegion())
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  }

  gCMemFile file_;
  ResourceIndex index_;
  rowfake::RecordingMenus menus_;
  CImWidget* row_ = nullptr;
  CWidget* widget_ = nullptr;
  std::vector<std::unique_ptr<CKV3TypeControl>> controls_;
};

TEST_F(TypeWorld, EntriesShareTheRowEvenlyWithOnePixelPerGap) {
  AddList(150813, {{u"A", 1}, {u"B", 2}, {u"C", 3}, {u"D", 4}});
  struct Case {
    uint32_t list;
    std::vector<int32_t> widths, xs;
  };
  // Three entries in 100 pixels lose 2 to the gaps, and the other 98 split into 33, 33 and 32.
  // Each x is the one before plus its width plus 1: 0, 34, 68, and 68 + 32 ends at 100. Four
  // entries share 97, where the odd pixel goes to the third, and 76 + 24 again ends at 100.
  const Case cases[] = {{kList, {33, 33, 32}, {0, 34, 68}},
                        {150813, {24, 24, 25, 24}, {0, 25, 50, 76}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    CKV3TypeControl* control = Make(c.list, 0xFFFFFFFFu);
    ASSERT_EQ(control->GetEntryCount(), static_cast<int32_t>(c.widths.size()));
    for (int32_t i = 0; i < control->GetEntryCount(); ++i) {
      CWidget* entry = control->FindEntryButton(i)->GetWidget();
      EXPECT_EQ(entry->GetWidth(), c.widths[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(entry->GetPosition().x, c.xs[static_cast<size_t>(i)]) << i;
    }
    // One separator per gap.
    EXPECT_EQ(row_->GetChildCount(), static_cast<int32_t>(2 * c.widths.size() - 1));
    // The controls point into the widget tree, so they go before the widget, and the next case
    // builds a new one under the same id.
    controls_.clear();
    ASSERT_EQ(root_->DeleteChild(widget_, 0), 0u);
  }
}

// Too many entries is not an error: Attach still returns 0, but the row stays empty. A set is then
// accepted and chooses nothing, so the value stays at -1.
TEST_F(TypeWorld, MoreThanTenEntriesBuildNothing) {
  std::vector<std::pair<const char16_t*, uint32_t>> eleven;
  for (uint32_t i = 0; i < 11; ++i) eleven.push_back({u"X", i + 1});
  AddList(150814, eleven);
  CKV3TypeControl* control = Make(150814, 0xFFFFFFFFu);
  EXPECT_EQ(control->GetEntryCount(), 0);
  EXPECT_EQ(row_->GetChildCount(), 0);
  Set(control, 0.0f);
  EXPECT_EQ(Read(control), -1.0f);
}

TEST_F(TypeWorld, AttachNeedsItsRecordListAndRow) {
  CKV3TypeControl bare;
  // A missing record is refused with 6, while an unknown text list and a missing row both give 24.
  EXPECT_EQ(bare.Attach(static_cast<const CKV3TypeControlData*>(nullptr)), 6u);
  Make(150899, 0xFFFFFFFFu, 100, 24);
  controls_.clear();
  ASSERT_EQ(root_->DeleteChild(widget_, 0), 0u);
  Make(kList, 0xFFFFFFFFu, 100, 24, false);
}

TEST_F(TypeWorld, ACaptionThatDoesNotFitShrinksToNinePointsAndSitsAtEight) {
  AddList(150815, {{u"Watercolour", 1}, {u"Oil", 2}, {u"Pencil crayon wide", 3}});
  CKV3TypeControl* control = Make(150815, 0xFFFFFFFFu, 100);
  struct Case {
    int32_t index;
    float size;
    int32_t y;
  };
  // Each entry is about 33 pixels wide. The two long captions stop at 9 points and move down from
  // y 5 to 8, while Oil fits and keeps the packed size and position.
  const Case cases[] = {{0, 9.0f, 8}, {1, 14.0f, 5}, {2, 9.0f, 8}};
  for (const Case& c : cases) {
    auto* caption = dynamic_cast<CTxWidget*>(
        control->FindEntryButton(c.index)->GetWidget()->FindChildById(CKV3TypeControl::kCaptionId));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetPointSize(), c.size) << c.index;
    EXPECT_EQ(caption->GetPosition().y, c.y) << c.index;
  }
}

TEST_F(TypeWorld, IconModeGivesToolTipsAndANameLabel) {
  CKV3TypeControl* control = Make(kList, kIcons);
  ASSERT_EQ(control->GetIconMode(), 1u);
  // The tips are the texts of the list itself, not the longer strings under the entries' ids,
  // which go to the name label.
  const char16_t* tips[] = {u"Round", u"Flat", u"Fan"};
  for (int32_t i = 0; i < 3; ++i) {
    CKV2Button* button = control->FindEntryButton(i);
    EXPECT_EQ(std::u16string(button->GetLabel().Text()), tips[i]);
    auto* icon =
        dynamic_cast<CImWidget*>(button->GetWidget()->FindChildById(CKV3TypeControl::kIconId));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetFrame(), i);
  }
  auto* name = dynamic_cast<CTxWidget*>(widget_->FindChildById(CKV3TypeControl::kNameLabelId));
  struct Case {
    float set;
    const char16_t* name;
  };
  // Fan comes last so that its empty name has to clear the text left by the entry before it.
  for (const Case& c : {Case{1.0f, u"Flat brush"}, Case{0.0f, u"Round brush"}, Case{2.0f, u""}}) {
    Set(control, c.set);
    gCString text;
    name->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), c.name);
  }
  // The label is the control id's text with a colon.
  gCString label;
  dynamic_cast<CTxWidget*>(widget_->FindChildById(CKV3TypeControl::kLabelId))->GetText(label);
  EXPECT_EQ(std::u16string(label.Text()), u"Kind:");
}

TEST_F(TypeWorld, AnImageListThatCannotBeHadGivesTexts) {
  CKV3TypeControl* control = Make(kList, 150899);
  EXPECT_EQ(control->GetIconMode(), 0u);
  ASSERT_EQ(control->GetEntryCount(), 3);
  EXPECT_NE(control->FindEntryButton(0)->GetWidget()->FindChildById(CKV3TypeControl::kCaptionId),
            nullptr);
  // The press lands at 150 - 80 = 70 in the row, on the third entry, but the menu answers with the
  // second. The value read afterwards is therefore the menu's choice and not the entry under the
  // pointer.
  menus_.answer = 3000000502u;
  PressAt(150, 115, 2, true);
  ASSERT_EQ(menus_.requests.size(), 1u);
  EXPECT_EQ(Read(control), 1.0f);
}

TEST_F(TypeWorld, TheValueBothWaysAndClicks) {
  CKV3TypeControl* control = Make(kList, 0xFFFFFFFFu);
  EXPECT_EQ(Read(control), -1.0f);  // a read answers, and before any choice it is -1
  struct Case {
    float set;
    float read;
  };
  // Values are rounded to the nearest entry, so 1.5 gives 2 and 0.4 gives 0. Then 7 and -1 lie
  // outside the three entries and read back as 0, the choice already made; in particular -1 does
  // not clear it.
  for (const Case& c : {Case{1.5f, 2.0f}, Case{0.4f, 0.0f}, Case{7.0f, 0.0f}, Case{-1.0f, 0.0f}}) {
    Set(control, c.set);
    EXPECT_EQ(Read(control), c.read) << c.set;
  }
  // Sets are silent, so the list of values below starts with the first click.
  EXPECT_TRUE(owner_.heard.empty());
  // Entries at the window's x 80, 114 and 148.
  PressAt(120, 115, 2);
  PressAt(120, 115, 2);  // the chosen entry again still reports
  PressAt(90, 115, 2);
  EXPECT_EQ(Values(), (std::vector<float>{1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(Read(control), 0.0f);
  EXPECT_EQ(control->FindEntryButton(0)->GetState(), 1u);  // the pressed look
  EXPECT_EQ(control->FindEntryButton(1)->GetState(), 0u);
}

// The effect covers the whole row, and the control shows it on one entry by excluding the rest. A
// new choice therefore has to change the excluded region, not move the effect.
TEST_F(TypeWorld, TheTintCoversOnlyTheChosenEntry) {
  CKV3TypeControl* control = Make(kList, 0xFFFFFFFFu);
  CWidgetEffectBase* tint = row_->GetEffectFront(0);
  // Before a choice the whole row is excluded.
  EXPECT_TRUE(Excluded(tint, 10, 10));
  EXPECT_TRUE(Excluded(tint, 50, 10));
  Set(control, 1.0f);  // 34..67
  EXPECT_TRUE(Excluded(tint, 10, 10));
  EXPECT_FALSE(Excluded(tint, 40, 10));
  // The chosen entry starts at 34 and is 33 wide, so x 66 is its last column, and 29 is the last
  // line of a row 30 high.
  EXPECT_FALSE(Excluded(tint, 66, 29));
  EXPECT_TRUE(Excluded(tint, 80, 10));
  // The colour travels by pointer, as values do, and ends up in the gradient's first stop.
  const uint32_t colour = 0xFF3070D0u;
  EXPECT_EQ(
      control->HandleMessage(control_msg::kSetColour, 0, reinterpret_cast<uintptr_t>(&colour), 1),
      0);
  auto* g = dynamic_cast<CWidgetEffectGradient*>(tint);
  EXPECT_EQ(g->Gradient().GetStop(0)->colour, colour);
  EXPECT_EQ(g->GetBlendMode(), 27);
}

TEST_F(TypeWorld, TheRightPressMenuOpensOnlyWhenReleasedOverTheRow) {
  CKV3TypeControl* control = Make(kList, 0xFFFFFFFFu);
  Set(control, 2.0f);
  // Moves the pointer off the row while the button is held, so the release happens elsewhere. No
  // menu may open, and the capture still has to be given back.
  app_->onTick = [this](int) { PointAt(600, 300); };
  PressAt(120, 115, 2, true);
  app_->onTick = nullptr;
  EXPECT_TRUE(menus_.requests.empty());
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  // Set before the press, because the recording shower gives this answer while the press is being
  // handled.
  menus_.answer = 3000000501u;
  PressAt(120, 115, 2, true);
  ASSERT_EQ(menus_.requests.size(), 1u);
  const ControlMenuRequest& r = menus_.requests[0];
  EXPECT_EQ(r.menuId, kList);
  // The menu works with entry ids rather than indexes: index 2 is sent as the id of Fan, and the
  // answer, the id of Round, comes back as index 0. Unlike a set, a menu choice is reported to the
  // owner, so the only value heard is that 0.
  EXPECT_EQ(r.checkedValue, 3000000503u);
  EXPECT_EQ(r.placement, 6u);
  EXPECT_EQ(r.at, (IPoint{-1, -1}));
  EXPECT_EQ(r.owner, static_cast<gCCmdTarget*>(control));
  EXPECT_EQ(Read(control), 0.0f);
  EXPECT_EQ(Values(), (std::vector<float>{0.0f}));
  // An answer of another menu or of no entry changes nothing.
  EXPECT_EQ(control->HandleMessage(control_msg::kPopupCommand, 4242, 3000000502u, 1), 0);
  EXPECT_EQ(control->HandleMessage(control_msg::kPopupCommand, kList, 77, 1), 0);
  EXPECT_EQ(Read(control), 0.0f);
}

}  // namespace type_test
}  // namespace controltest

namespace controltest {
namespace type_test {
namespace {

// A type row of texts and one of icons, each with its chosen entry tinted, and a popup list.
TEST_F(TypeWorld, GoldenRowsAndPopupList) {
  root_->SetBackgroundColour(0xFFB8BCC4u);
  root_->SetReady();
  // SetUp has already pooled a flat skin under the row's id, so it is removed before the shaded
  // one is added.
  pools_[1].RemoveAll();  // shaded skins instead of the flat ones
  shot::PoolShadedSkin(pools_, CKV3TypeControl::kRowSkinId, 0xFFF4F5F7u, 0xFFD6D9DEu, 0xFF8A8E96u,
                       30, 30);
  shot::PoolShadedSkin(pools_, CKV3PopupListControl::kSkinId, 0xFFF4F5F7u, 0xFFD0D4DAu, 0xFF8A8E96u,
                       30, 24);
  const uint32_t tint = kDefaultInterfaceTint;
  CKV3TypeControl* texts = Make(kList, 0xFFFFFFFFu, 180);
  ASSERT_EQ(texts->SetColour(&tint), 0u);
  Set(texts, 1.0f);
  CKV3TypeControl* icons = Make(kList, kIcons, 120);
  // Make puts every control at (20, 100), so the second one is moved down to keep it off the
  // first. widget_ is the icon control's widget here, being the latest made.
  ASSERT_EQ(widget_->SetY(150, 0), 0u);
  const uint32_t blue = 0xFF3070D0u;
  ASSERT_EQ(icons->SetColour(&blue), 0u);
  Set(icons, 2.0f);
  auto* popupWidget = AddWidget<CImWidget>(root_, 151431, 20, 200, 220, 24);
  auto* caption = AddLabel(popupWidget, CKV3PopupListControl::kCaptionId, 6, 3, 14.0f, u"");
  caption->SetActive(0);
  // A local object, so it is gone before TearDown removes the widget it was given.
  CKV3PopupListControl popup;
  popup.SetWidget(popupWidget);
  popup.SetControlId(150800);
  ASSERT_EQ(popup.Attach(kList), 0u);
  ASSERT_EQ(popup.SelectIndex(2), 0u);
  EXPECT_TRUE(shot::WindowMatches(root_, "type-rows-and-popup.png", 0, 90, 260, 140));
}

}  // namespace
}  // namespace type_test
}  // namespace controltest
