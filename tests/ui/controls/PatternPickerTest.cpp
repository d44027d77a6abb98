// The pattern tile over the program's tree: clicks and right presses with and without a menu,
// the menu entries told to the owner, the fitted caption and its fallback, the picture that
// spans a tile without caption, enabling without dimming, and goldens of both looks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackedWorld.h"
#include "RowFakes.h"
#include "WindowShot.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace pattern_picker_test {
namespace {

using P = CKV4PatternPicker;

// Drives the pattern tile with window presses, direct menu messages and golden pictures, and
// compares what comes out with small tables. Make builds a fresh tile and control from a record. A
// press then ends either as a message in the owner's log or as a request in the recording menu
// shower. The owner and the shower belong to the fixture and outlive each tile, so a test that
// builds several tiles has to empty their logs between cases.
class PatternOwner : public gCCmdTarget {
 public:
  // Only the four ids from kClicked to kClicked + 3 are checked and logged; other messages pass
  // unnoticed, so an empty log means none of these four came. The number expected in b is the
  // control id that Make sets.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id >= P::kClicked && id <= P::kClicked + 3) {
      EXPECT_EQ(flag, 1);
      EXPECT_EQ(b, 150820u);
      EXPECT_NE(a, 0u);
      heard.push_back(id);
    }
    return 0;
  }
  std::vector<uint32_t> heard;
};

class PatternWorld : public PackedControlResources {
 protected:
  // The base set-up comes first because root_, used below, belongs to it.
  void SetUp() override {
    PackedControlResources::SetUp();
    SetControlMenuShower(&menus_);
    root_->SetBackgroundColour(0xFFD8DCE2u);
  }
  // The control goes first, while its widget still stands, and the shower is unset because it
  // points at a member of this fixture.
  void TearDown() override {
    control_.reset();
    SetControlMenuShower(nullptr);
    PackedControlResources::TearDown();
  }
  ::testing::AssertionResult Make(const CKV4PatternPickerData& data, int32_t height = 50,
                                  int32_t width = 220, bool withEnd = false) {
    // The old control holds a pointer to the old widget, so it has to go before that widget is
    // deleted.
    control_.reset();
    if (widget_ != nullptr) (void)root_->DeleteChild(widget_, 0);
    widget_ = CWidget::Create(150820, nullptr, nullptr);
    // widget_ is null after a failed Create, so a later Make skips the delete instead of using a
    // stale pointer.
    if (widget_ == nullptr) return ::testing::AssertionFailure() << "no tree";
    (void)root_->AddChild(widget_, 0);
    (void)widget_->SetPosition(10, 10, 0);
    (void)widget_->SetSize(width, height, 0);
    // The end part is 25 wide and stops 5 short of the right edge: on a tile of 220 it covers 190
    // to 215.
    if (withEnd) (void)AddWidget(widget_, P::kEndId, width - 30, 5, 25, 25);
    control_ = std::make_unique<CKV4PatternPicker>();
    control_->SetWidget(widget_);
    control_->SetOwner(&owner_);
    control_->SetControlId(150820);
    // Widget, owner and id are all in place before Attach, whose status becomes the failure text.
    const gCStatus status = control_->Attach(&data);
    if (status != 0) return ::testing::AssertionFailure() << status;
    return ::testing::AssertionSuccess();
  }
  CTxWidget* Caption() { return dynamic_cast<CTxWidget*>(widget_->FindChildById(P::kCaptionId)); }
  // Needs the caption widget: the result of Caption() is used without a null check, so don't call
  // this once a test has deleted that widget.
  std::u16string CaptionText() {
    gCString text;
    Caption()->GetText(text);
    return text.Text();
  }
  CImWidget* Picture() { return dynamic_cast<CImWidget*>(widget_->FindChildById(P::kPictureId)); }
  // Fills three fields and leaves the others at the record's defaults; tests change those on the
  // returned copy before Make.
  static CKV4PatternPickerData Record(uint32_t hasMenu, uint32_t variant, const char16_t* caption) {
    CKV4PatternPickerData d;
    d.hasMenu = hasMenu;
    d.menuVariant = variant;
    d.caption = gCString(caption);
    return d;
  }

  rowfake::RecordingMenus menus_;
  PatternOwner owner_;
  CWidget* widget_ = nullptr;
  std::unique_ptr<CKV4PatternPicker> control_;
};

TEST_F(PatternWorld, ClicksOpenAMenuOrTellTheOwner) {
  struct Case {
    const char* name;
    uint32_t hasMenu;
    uint32_t variant;
    bool right;
    uint32_t menu;  // 0: none
    std::vector<uint32_t> heard;
  };
  // The variant matters only with a menu: the second row sets it to 1 without one and still
  // expects a plain click.
  const Case cases[] = {
      {"no menu, a click", 0, 0, false, 0, {P::kClicked}},
      {"no menu, a right press", 0, 1, true, 0, {P::kClicked}},
      {"the menu", 1, 0, false, P::kMenu, {}},
      {"the other menu", 1, 1, false, P::kOtherMenu, {}},
      {"the menu on a right press", 1, 0, true, P::kMenu, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Make(Record(c.hasMenu, c.variant, u"Dots")));
    // Without clearing, the second row would find two clicks in the log, its own and the first
    // row's.
    owner_.heard.clear();
    menus_.requests.clear();
    // The tile covers x 10 to 230 and y 10 to 60, so this point is inside it.
    PressAt(120, 30, 1, c.right);
    EXPECT_EQ(owner_.heard, c.heard);
    if (c.menu == 0) {
      EXPECT_TRUE(menus_.requests.empty());
    } else {
      ASSERT_EQ(menus_.requests.size(), 1u);
      EXPECT_EQ(menus_.requests[0].menuId, c.menu);
      EXPECT_EQ(menus_.requests[0].placement, 6u);
      EXPECT_EQ(menus_.requests[0].at, (IPoint{-1, -1}));
      EXPECT_EQ(menus_.requests[0].owner, static_cast<gCCmdTarget*>(control_.get()));
    }
  }
  // A press that ends outside the tile is no click.
  ASSERT_TRUE(Make(Record(0, 0, u"Dots")));
  owner_.heard.clear();
  // The tick hook carries the pointer off the tile while the press is under way; it is removed
  // afterwards so that it can't move the pointer again.
  app_->onTick = [this](int) { PointAt(500, 300); };
  PressAt(120, 30, 2);
  app_->onTick = nullptr;
  EXPECT_TRUE(owner_.heard.empty());
}

TEST_F(PatternWorld, OnlyTheThreeEntriesOfItsMenusAreTold) {
  ASSERT_TRUE(Make(Record(1, 0, u"Dots")));
  struct Case {
    uint32_t menu;
    uint32_t value;
    std::vector<uint32_t> heard;
  };
  // Values 3000000708 to 3000000710 map in order to 0xFF001045 to 0xFF001047. The rows with 707
  // and 711 try the neighbours on both sides, and the last row sends a good value under a foreign
  // menu id. The other menu's answer counts too, though this tile was made with variant 0.
  const Case cases[] = {
      {P::kMenu, 3000000708u, {0xFF001045u}},
      {P::kMenu, 3000000709u, {0xFF001046u}},
      {P::kOtherMenu, 3000000710u, {0xFF001047u}},
      {P::kMenu, 3000000707u, {}},
      {P::kMenu, 3000000711u, {}},
      {150243, 3000000708u, {}},
  };
  for (const Case& c : cases) {
    owner_.heard.clear();
    // The result is 2 for refused entries as well, so only the owner's log tells the cases apart.
    EXPECT_EQ(control_->HandleControlMessage(control_msg::kPopupCommand, c.menu, c.value, 1), 2);
    EXPECT_EQ(owner_.heard, c.heard) << c.menu << " " << c.value;
  }
  // Through the recording menu, as the user picks.
  menus_.answer = 3000000709u;
  owner_.heard.clear();
  PressAt(120, 30, 1);
  EXPECT_EQ(owner_.heard, (std::vector<uint32_t>{0xFF001046u}));
}

TEST_F(PatternWorld, TheCaptionFitsAndFallsBack) {
  ASSERT_TRUE(Make(Record(1, 0, u"")));
  EXPECT_EQ(CaptionText(), u"None");
  EXPECT_EQ(Caption()->GetPointSize(), 16.0f);
  EXPECT_EQ(Caption()->GetPosition().y, 20);  // base 10 + 10 at 16 points
  EXPECT_EQ(Caption()->GetPosition().x, Picture()->GetContentBounds().right + 5);
  CKV4PatternPickerData own = Record(1, 0, u"");
  own.fallbackCaption = gCString(u"Plain paper");
  ASSERT_TRUE(Make(own));
  EXPECT_EQ(CaptionText(), u"Plain paper");
  // An empty caption set after Attach also gives the record's fallback, so the control has to keep
  // that text.
  EXPECT_EQ(control_->SetCaptionFitted(gCString()), 0u);
  EXPECT_EQ(CaptionText(), u"Plain paper");
  // A long caption shrinks a point at a time, at most ten times and never below 9 points.
  struct Case {
    const char16_t* text;
    int32_t width;
    bool withEnd;
  };
  for (const Case& c : {Case{u"Dots", 220, false}, Case{u"Crosshatch on linen", 220, false},
                        Case{u"Crosshatch on linen", 220, true},
                        Case{u"A very long pattern name that never fits", 160, false}}) {
    ASSERT_TRUE(Make(Record(1, 0, c.text), 50, c.width, c.withEnd));
    const float size = Caption()->GetPointSize();
    const int32_t left = Picture()->GetContentBounds().right + 5;
    // The caption's right limit on a tile of 220 is 215, or 185 when the end part takes its 25
    // pixels and another gap of 5.
    const int32_t right = c.withEnd ? c.width - 10 - 25 : c.width - 5;
    EXPECT_GE(size, 9.0f);
    EXPECT_LE(size, 16.0f);
    // Either the caption fits or it has reached the floor of 9 points and may stay too wide.
    EXPECT_TRUE(Caption()->GetWidth() <= right - left || size == 9.0f) << size;
    // From 16 points the floor is reached after 7 steps, so the limit of ten is never met here.
    const auto steps = static_cast<int32_t>(16.0f - size);
    EXPECT_LE(steps, 10);
    // Each point lost moves the caption down one pixel: y is 20 at 16 points and 27 at 9.
    EXPECT_EQ(Caption()->GetPosition().y, 10 + 26 - static_cast<int32_t>(size));
  }
  // On a tile 40 high a caption that ended at 12 points sits at y 14.
  bool found = false;
  // The width that leads to exactly 12 points depends on the font's measures, so the loop narrows
  // the tile by 2 until one turns up. At 50 high the formula above gives 24 for 12 points; 10
  // pixels less height gives 14.
  for (int32_t width = 260; width > 80 && !found; width -= 2) {
    ASSERT_TRUE(Make(Record(1, 0, u"Crosshatch on linen"), 40, width));
    if (Caption()->GetPointSize() == 12.0f) {
      found = true;
      EXPECT_EQ(Caption()->GetPosition().y, 14);
    }
  }
  // Fails the test if no width led to 12 points, since the position would then have gone
  // unchecked.
  EXPECT_TRUE(found);
  // Without the caption widget: 22.
  CWidget* caption = widget_->FindChildById(P::kCaptionId);
  ASSERT_EQ(caption->GetParent()->DeleteChild(caption, 0), 0u);
  EXPECT_EQ(control_->SetCaptionFitted(gCString(u"x")), 22u);
}

TEST_F(PatternWorld, WithoutCaptionThePictureSpansTheTile) {
  CKV4PatternPickerData d = Record(1, 0, u"Dots");
  d.showCaption = 0;
  ASSERT_TRUE(Make(d));
  EXPECT_EQ(Picture()->GetWidth(), 220 - 2 * 5);
  EXPECT_EQ(Caption()->IsVisible(), 0u);
  // Setting a caption succeeds on such a tile but must not bring the hidden widget back.
  EXPECT_EQ(control_->SetCaptionFitted(gCString(u"Stripes")), 0u);
  EXPECT_EQ(Caption()->IsVisible(), 0u);
  ASSERT_TRUE(Make(d, 50, 220, true));
  // The end part takes its 25 and a gap of 5 from the picture: 180 remain of 210.
  EXPECT_EQ(Picture()->GetWidth(), 220 - 2 * 5 - 5 - 25);
  d.showCaption = 1;
  ASSERT_TRUE(Make(d));
  EXPECT_EQ(Picture()->GetWidth(), Picture()->GetHeight());
}

TEST_F(PatternWorld, EnablingKeepsTheLookAndAPictureIsRequired) {
  ASSERT_TRUE(Make(Record(0, 0, u"Dots")));
  // Taken before disabling, to show that the tile turns inactive without being dimmed.
  const uint32_t opacity = widget_->GetOpacity();
  EXPECT_EQ(control_->SetEnabled(0, 1, 1), 0u);
  EXPECT_EQ(widget_->IsActive(), 0u);
  EXPECT_EQ(widget_->GetOpacity(), opacity);
  EXPECT_EQ(control_->IsEnabled(), 0u);
  owner_.heard.clear();
  PressAt(120, 30, 1);
  EXPECT_TRUE(owner_.heard.empty());
  EXPECT_EQ(control_->SetEnabled(1, 1, 1), 0u);
  EXPECT_EQ(control_->IsEnabled(), 1u);
  EXPECT_EQ(control_->SetCaption(nullptr, 0), 6u);
  CWidget* picture = widget_->FindChildById(P::kPictureId);
  ASSERT_EQ(picture->GetParent()->DeleteChild(picture, 0), 0u);
  // A valid image, so that the missing picture widget is the only cause of the 24 below; the null
  // image above gave 6.
  CImage image(8, 8);
  EXPECT_EQ(control_->SetCaption(&image, 0), 24u);
  CKV4PatternPicker bare;
  bare.SetWidget(widget_);
  EXPECT_EQ(bare.Attach(static_cast<const CKV4PatternPickerData*>(nullptr)), 24u);
}

// A checker of two colours, as a pattern's picture.
std::unique_ptr<CImage> Checker(int32_t side, uint32_t a, uint32_t b) {
  auto image = std::make_unique<CImage>(side, side);
  auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
  // The stride is in bytes and p steps in pixels of four bytes. Squares are 8 pixels wide: pixel
  // (0, 0) gets b and pixel (8, 0) gets a.
  const int64_t stride = image->GetStride() / 4;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) p[y * stride + x] = ((x / 8 + y / 8) & 1) != 0 ? a : b;
  return image;
}

TEST_F(PatternWorld, GoldenTilesWithAndWithoutCaption) {
  root_->SetReady();
  // The record carries a bare pointer, so this image has to live until Attach has drawn it.
  auto picture = Checker(64, 0xFF3A6EA5u, 0xFFF2C14Eu);
  CKV4PatternPickerData d = Record(1, 0, u"Checks");
  d.picture = picture.get();
  ASSERT_TRUE(Make(d));
  EXPECT_EQ(control_->GetSettings().picture, nullptr);  // drawn and let go
  EXPECT_TRUE(shot::WindowMatches(root_, "pattern-tile-caption.png", 0, 0, 240, 70));
  d.picture = picture.get();
  d.showCaption = 0;
  d.backgroundOrder = 0;
  ASSERT_TRUE(Make(d));
  EXPECT_TRUE(shot::WindowMatches(root_, "pattern-tile-picture.png", 0, 0, 240, 70));
}

}  // namespace
}  // namespace pattern_picker_test
}  // namespace controltest
