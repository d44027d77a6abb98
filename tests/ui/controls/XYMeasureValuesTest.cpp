// The XY measure's values: typed sizes, percentages, lengths and resolutions taken as a field
// loses the focus, the proportions link and the axis limits, the unit menu, and the readings
// that once divided by zero or converted unbounded reals.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "XYMeasureWorld.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace xymeasure {
namespace {

using M = CKV4XYMeasure;
// A percentage the case does not check.
constexpr int32_t kAny = INT32_MIN;

// One row of the table: setup fills a fresh CKV4XYMeasureSetup, typed is committed into field on
// the given page, and pixels and percent are what both axes must read afterwards, the one not
// typed included.
struct ValueCase {
  const char* name;
  std::function<void(CKV4XYMeasureSetup&)> setup;
  uint32_t page;  // 1 pixel page, 0 print page
  int32_t unit;   // -1 keeps inches
  uint32_t field;
  const char16_t* typed;
  IPoint pixels;
  IPoint percent;
  // A field's text afterwards, when given.
  uint32_t shownField = 0;
  // Null skips the text check, so shownField then stays unused.
  const char16_t* shown = nullptr;
};

class XYValues : public XYWorld {};

TEST_F(XYValues, TypedValuesTable) {
  // The base of most rows is a reference of 1000 x 500 at 72, so 10 pixels of width or 5 of height
  // are one percent. The axes are linked here because Sized leaves the setup's proportions flag at
  // its default, which is on.
  auto proportional = [](CKV4XYMeasureSetup& s) {
    s = Sized(1000, 500);
    s.resolutionEditable = 1;
  };
  auto unlinked = [&](CKV4XYMeasureSetup& s) {
    proportional(s);
    s.proportionsOn = 0;
  };
  const std::string huge(400, '9');
  // A row keeps only hugeText.c_str(), so this string has to live until the loop over the cases is
  // done. Four hundred digits are past the largest double, about 1.8e308.
  const std::u16string hugeText(huge.begin(), huge.end());
  const ValueCase cases[] = {
      {"width 800 keeps the proportions",
       proportional,
       1,
       -1,
       M::kWidthPixels,
       u"800",
       {800, 400},
       {80, 80}},
      {"the height limit holds",
       [&](CKV4XYMeasureSetup& s) {
         // The link alone would give a height of 400 for a width of 800. The limit cuts it to 300,
         // which is 300 / 500 = 60 percent, and the typed width stays at 800 although the
         // proportion is then lost.
         proportional(s);
         s.minHeight = 50;
         s.maxHeight = 300;
       },
       1,
       -1,
       M::kWidthPixels,
       u"800",
       {800, 300},
       {80, 60}},
      {"a range percentage above 100 counts as 100",
       [](CKV4XYMeasureSetup& s) {
         // With sizeMode 0 the percentages run over the range from minimum to maximum, not over
         // the reference. The typed 150 becomes 100 and gives 4000. The height of 100 lies (100 -
         // 50) / 3950 = 1.27 percent into its range, shown as 1, and 1 percent back in pixels is
         // 50 + 39.5 = 89.5, rounded to 90.
         s.sizeMode = 0;
         s.minWidth = 50;
         s.maxWidth = 4000;
         s.minHeight = 50;
         s.maxHeight = 4000;
         s.width = 100;
         s.height = 100;
         s.resolution = 72.0f;
       },
       1,
       -1,
       M::kWidthPercent,
       u"150",
       {4000, 90},
       {100, 1}},
      {"half a percent counts as one",
       proportional,
       1,
       -1,
       M::kWidthPercent,
       u"0.5",
       {10, 5},
       {1, 1}},
      {"resolution 144 on the print page doubles the pixels",
       [&](CKV4XYMeasureSetup& s) {
         // 720 pixels at 72 are 10 inches. The print page holds the length while the resolution
         // changes, so 144 needs 1440 pixels, or 200 percent, and the length field still reads
         // 10.00. The pixel page does the reverse in the next case: 1000 pixels stay and 1000 /
         // 144 gives 6.94 inches.
         proportional(s);
         s.width = 720;
         s.height = 360;
       },
       0,
       1,
       M::kPrintResolution,
       u"144",
       {1440, 720},
       {200, 200},
       M::kWidthLength,
       u"10.00"},
      {"resolution 144 on the pixel page halves the inches",
       proportional,
       1,
       1,
       M::kPixelResolution,
       u"144",
       {1000, 500},
       {100, 100},
       M::kWidthLength,
       u"6.94"},
      {"resolution 5 becomes 10",
       proportional,
       1,
       1,
       M::kPixelResolution,
       u"5",
       {1000, 500},
       {100, 100},
       M::kPrintResolution,
       u"10"},
      {"resolution 9000 becomes 6000",
       proportional,
       0,
       1,
       M::kPrintResolution,
       u"9000",
       {32000, 32000},
       {3200, 6400},
       M::kPixelResolution,
       u"6000"},
      {"25.4 mm at 300 is 300 pixels",
       [&](CKV4XYMeasureSetup& s) {
         // Unit 2 is millimetres: 25.4 of them are one inch, so 300 pixels at a resolution of 300,
         // or 30 percent of 1000. The height keeps its 500 because the axes are not linked.
         unlinked(s);
         s.resolution = 300.0f;
       },
       0,
       2,
       M::kWidthLength,
       u"25.4",
       {300, 500},
       {30, 100}},

      // Without a reference there are no percentages and no proportions to keep.
      {"a reference of 0",
       [](CKV4XYMeasureSetup& s) { s = Sized(0, 0); },
       1,
       -1,
       M::kWidthPixels,
       u"800",
       {800, 0},
       {0, 0}},
      {"a reference of 0 and a typed percentage",
       [](CKV4XYMeasureSetup& s) { s = Sized(0, 0); },
       1,
       -1,
       M::kWidthPercent,
       u"50",
       {0, 0},
       {50, 50}},
      {"an empty range takes no percentage",
       [](CKV4XYMeasureSetup& s) {
         // The limits stay at the setup's defaults, which leave no span to take a percentage of.
         // The typed 50 must change neither the pixels nor the percentages, which read 0.
         s = Sized(100, 100);
         s.sizeMode = 0;
       },
       1,
       -1,
       M::kWidthPercent,
       u"50",
       {100, 100},
       {0, 0}},
      {"1e30 pixels saturate",
       unlinked,
       1,
       -1,
       M::kWidthPixels,
       u"1000000000000000000000000000000",
       {INT32_MAX, 500},
       {kAny, 100}},
      {"1e30 inches saturate",
       unlinked,
       0,
       1,
       M::kWidthLength,
       u"1000000000000000000000000000000",
       {INT32_MAX, 500},
       {kAny, 100}},
      {"a number beyond any real counts as 0",
       unlinked,
       1,
       -1,
       M::kWidthPixels,
       hugeText.c_str(),
       {0, 500},
       {0, 100}},
      {"a resolution of 0 from the setup is held at 10",
       [&](CKV4XYMeasureSetup& s) {
         // The order matters: proportional assigns the whole setup, resolution 72 included, so the
         // 0 has to be written after it. Held at 10, the resolution gives 1000 / 10 = 100.00
         // inches.
         proportional(s);
         s.resolution = 0.0f;
       },
       1,
       1,
       M::kWidthPixels,
       u"1000",
       {1000, 500},
       {100, 100},
       M::kWidthLength,
       u"100.00"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    CKV4XYMeasureSetup setup;
    c.setup(setup);
    // The unit goes into the setup before Make, because the control takes it over in Attach.
    if (c.unit >= 0) setup.unit = c.unit;
    ASSERT_TRUE(Make(setup));
    // The page is chosen before the commit because it decides what a typed value changes: a new
    // resolution keeps the pixels on page 1 and the length on page 0.
    ASSERT_EQ(control_->SetMode(c.page, 1, 0), 0u);
    Commit(c.field, c.typed);
    EXPECT_EQ(control_->GetPixelSize().x, c.pixels.x);
    EXPECT_EQ(control_->GetPixelSize().y, c.pixels.y);
    // Only the width's percentage can be left out. The saturating rows do so, as INT32_MAX pixels
    // against a reference of 1000 have no percentage worth fixing here.
    if (c.percent.x != kAny) {
      EXPECT_EQ(control_->GetPercentages().x, c.percent.x);
    }
    EXPECT_EQ(control_->GetPercentages().y, c.percent.y);
    if (c.shown != nullptr) {
      EXPECT_EQ(FieldText(c.shownField), std::u16string(c.shown));
    }
    // The owner hears every update with the size it ends at.
    if (!owner_.sizes.empty()) {
      // Make empties the list after Attach, so the last entry comes from the mode change or the
      // commit. Earlier entries may hold sizes passed through on the way and are not checked.
      EXPECT_EQ(owner_.sizes.back().x, c.pixels.x);
      EXPECT_EQ(owner_.sizes.back().y, c.pixels.y);
    }
  }
}

TEST_F(XYValues, ALengthOnThePixelPageCountsAsPixels) {
  // The print page's fields are hidden then; a script or a page switched mid-edit still sends
  // their value.
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  // With the axes unlinked the height must stay at 500, so only the meaning of the width is under
  // test.
  setup.proportionsOn = 0;
  ASSERT_TRUE(Make(setup));
  ASSERT_EQ(control_->GetPage(), 1u);
  // The same 2.5 is sent on both pages. Here it is a pixel count and rounds up to 3; on the print
  // page it is inches, and 2.5 * 72 gives 180.
  EXPECT_EQ(control_->SetDimension(2.5f, 1, 0), 0u);
  EXPECT_EQ(control_->GetPixelSize().x, 3);
  EXPECT_EQ(control_->GetPixelSize().y, 500);
  ASSERT_EQ(control_->SetMode(0, 1, 0), 0u);
  EXPECT_EQ(control_->SetDimension(2.5f, 1, 0), 0u);
  EXPECT_EQ(control_->GetPixelSize().x, 180);  // inches at 72
}

TEST_F(XYValues, AttachShowsTheReferenceEverywhere) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  setup.resolution = -1.0f;  // the painting's, from the engine
  // The engine's answer has to be in place before Make, since Attach asks for it when the setup's
  // resolution is -1.
  engine_.info.resolution = 300.0f;
  ASSERT_TRUE(Make(setup));
  EXPECT_EQ(control_->GetKind(), ControlKind::kXYMeasure);
  EXPECT_EQ(control_->GetResolution(), 300.0f);
  EXPECT_EQ(control_->GetUnit(), 1u);
  EXPECT_EQ(FieldText(M::kWidthPixels), u"1000");
  EXPECT_EQ(FieldText(M::kHeightPixels), u"500");
  EXPECT_EQ(FieldText(M::kWidthPercent), u"100");
  EXPECT_EQ(FieldText(M::kPrintHeightPercent), u"100");
  // The lengths are pixels over resolution with two decimals: 1000 / 300 = 3.33 and 500 / 300 =
  // 1.67.
  EXPECT_EQ(FieldText(M::kWidthLength), u"3.33");
  EXPECT_EQ(FieldText(M::kHeightLength), u"1.67");
  EXPECT_EQ(FieldText(M::kPrintResolution), u"300");
  EXPECT_EQ(WidgetText(M::kPixelSizeText), u"Size: 1000 x 500 px.");
  // Read only: the resolution is part of the print-size text.
  EXPECT_EQ(WidgetText(M::kPrintSizeText), u"Print: 3.33in x 1.67in at 300 pixels/inch");
  EXPECT_EQ(WidgetText(M::kUnitCaption), u"Unit: Inches");
  EXPECT_EQ(WidgetText(M::kWidthUnit), u"in");
  // A damaged painting's resolution is held inside 10..6000 as a typed one is.
  for (const float given : {0.0f, -3.0f, 1.0e9f}) {
    // The setup still says -1, so each new control asks the engine again. Here 0 and -3 come out
    // as 10 and 1e9 as 6000; a negative value from the engine has no special meaning.
    engine_.info.resolution = given;
    ASSERT_TRUE(Make(setup));
    EXPECT_EQ(control_->GetResolution(), given < 10.0f ? 10.0f : 6000.0f) << given;
  }
}

TEST_F(XYValues, ThePrintSizeTextShrinksInANarrowRowAndNeverGrowsBack) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  setup.resolutionEditable = 1;
  ASSERT_TRUE(Make(setup));
  auto* text = dynamic_cast<CTxWidget*>(Part(M::kPrintSizeText));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetPointSize(), 13.0f);  // it fits the program's row
  EXPECT_EQ(text->GetPosition().y, 10);
  CWidget* field = Part(M::kPixelResolution);
  // The row is laid out from left to right with gaps of 5: text, resolution field, caption. A
  // change in the text's width therefore moves both parts after it.
  EXPECT_EQ(field->GetPosition().x, text->GetContentBounds().right + 5);
  EXPECT_EQ(Part(M::kResolutionCaption)->GetPosition().x, field->GetContentBounds().right + 5);
  // The row is narrowed behind the control's back. The commit that follows gives it a new size to
  // show, and the checks look at the layout made for that.
  ASSERT_EQ(Part(M::kPixelBottom)->SetWidth(150, 0), 0u);
  Commit(M::kWidthPixels, u"1200");
  EXPECT_EQ(text->GetPointSize(), 9.0f);
  // The text went from 13 points to 9 and its top moved down by the same 4, from 10 to 14.
  EXPECT_EQ(text->GetPosition().y, 14);
  ASSERT_EQ(Part(M::kPixelBottom)->SetWidth(340, 0), 0u);
  // The first text is back and the row has room again, so a 9 here shows that the size is kept and
  // not worked out afresh.
  Commit(M::kWidthPixels, u"1000");
  EXPECT_EQ(text->GetPointSize(), 9.0f);
  // The pixel-size text is set at 14 points and never shrunk.
  auto* pixels = dynamic_cast<CTxWidget*>(Part(M::kPixelSizeText));
  EXPECT_EQ(pixels->GetPointSize(), 14.0f);
  EXPECT_EQ(pixels->GetPosition().y, 11);
}

TEST_F(XYValues, CaptionsTooWideTakeTheirShortTexts) {
  // Texts as a long translation might give them.
  ASSERT_EQ(strings_.SetString(3000000326u, gCString(u"Unit of length of the sizes: ")), 0u);
  // The bar splits a string into its long form and the short one used when the long form does not
  // fit. The unit caption has no bar; it shortens the unit's name instead, from Inches to in.
  ASSERT_EQ(
      strings_.SetString(3000000330u, gCString(u"pixels to each inch of the printed painting|ppi")),
      0u);
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  setup.resolutionEditable = 1;
  ASSERT_TRUE(Make(setup));
  EXPECT_EQ(WidgetText(M::kUnitCaption), u"Unit of length of the sizes: in");
  EXPECT_EQ(WidgetText(M::kResolutionCaption), u"ppi");
  // Texts that fit keep their long form.
  ASSERT_EQ(strings_.SetString(3000000326u, gCString(u"Unit: ")), 0u);
  ASSERT_EQ(strings_.SetString(3000000330u, gCString(u"ppi long|p")), 0u);
  ASSERT_TRUE(Make(setup));
  EXPECT_EQ(WidgetText(M::kUnitCaption), u"Unit: Inches");
  EXPECT_EQ(WidgetText(M::kResolutionCaption), u"ppi long");
}

TEST_F(XYValues, TheUnitMenuKeepsThePixels) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  ASSERT_TRUE(Make(setup));
  // The recording menu gives this answer as the user's choice, so it must be set before the click
  // that opens the menu.
  menus_.answer = 3000000269u;  // centimetres
  CKV2Control* unitButton = control_->FindField(M::kUnitButton);
  ASSERT_NE(unitButton, nullptr);
  EXPECT_EQ(control_->HandleMessage(
                control_msg::kClick,
                reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(unitButton)), 0, 1),
            0);
  ASSERT_EQ(menus_.requests.size(), 1u);
  EXPECT_EQ(menus_.requests[0].menuId, M::kUnitMenu);
  EXPECT_EQ(menus_.requests[0].checkedValue, 3000000268u);  // inches before
  EXPECT_EQ(control_->GetUnit(), 3u);
  EXPECT_EQ(control_->GetPixelSize().x, 1000);
  // The pixels are fixed, so only the reading changes: 1000 / 72 * 2.54 = 35.28 centimetres, and
  // ten times that, 352.78, in millimetres below.
  EXPECT_EQ(FieldText(M::kWidthLength), u"35.28");
  EXPECT_EQ(WidgetText(M::kWidthUnit), u"cm");
  EXPECT_EQ(xyHost_.lastUnit, 3u);
  // Millimetres and an unknown value.
  EXPECT_EQ(control_->OnPopupCommand(M::kUnitMenu, 3000000270u), 2);
  EXPECT_EQ(control_->GetUnit(), 2u);
  EXPECT_EQ(FieldText(M::kWidthLength), u"352.78");
  // The result tells whose menu it was, not whether the value was good: 2 for the control's own
  // menu, even with the unknown value 5, and 0 for menu 99. The unit stays at millimetres in both
  // cases.
  EXPECT_EQ(control_->OnPopupCommand(M::kUnitMenu, 5u), 2);
  EXPECT_EQ(control_->GetUnit(), 2u);
  EXPECT_EQ(control_->OnPopupCommand(99, 3000000268u), 0);
  EXPECT_EQ(control_->GetUnit(), 2u);
}

TEST_F(XYValues, TypedNumbersAreReadWithoutTheLocale) {
  struct Case {
    const char16_t* text;
    float value;
  };
  // Reading stops at the first character that cannot belong to the number, so "2,5" gives 2. The
  // words nan and inf count as 0. 1e300 fits a double but not a float and is held at FLT_MAX,
  // unlike the 400 digits of the table above, which count as 0.
  const Case cases[] = {{u"12.5", 12.5f},    {u" +7", 7.0f}, {u"-3", -3.0f},       {u"abc", 0.0f},
                        {u"", 0.0f},         {u"nan", 0.0f}, {u"inf", 0.0f},       {u"1e30", 1e30f},
                        {u"1e300", FLT_MAX}, {u"2,5", 2.0f}, {u"-1e300", -FLT_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTypedReal(gCString(c.text)), c.value)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST_F(XYValues, TheProportionsToggleLinksTheAxes) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  ASSERT_TRUE(Make(setup));
  EXPECT_EQ(control_->GetKeepProportions(), 1u);
  CKV2Control* toggle = control_->FindField(M::kToggle);
  ASSERT_NE(toggle, nullptr);
  // The toggle's new state travels as the address of a float, with 0 for off, so the variable must
  // outlive the call.
  float off = 0.0f;
  (void)control_->HandleMessage(control_msg::kValueChanged,
                                reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(toggle)),
                                reinterpret_cast<uintptr_t>(&off), 1);
  EXPECT_EQ(control_->GetKeepProportions(), 0u);
  Commit(M::kHeightPixels, u"100");
  EXPECT_EQ(control_->GetPixelSize().x, 1000);
  EXPECT_EQ(control_->GetPixelSize().y, 100);
  // Without the toggle the setup's flag holds.
  setup.proportionsToggle = 0;
  setup.proportionsOn = 1;
  ASSERT_TRUE(Make(setup));
  EXPECT_FALSE(Part(M::kToggle)->IsVisible());
  // The widget is still in the tree, only hidden, but no control is made for it. Part finds it
  // while FindField returns null.
  EXPECT_EQ(control_->FindField(M::kToggle), nullptr);
  // The link works from height to width as well: 100 of 500 is 20 percent, and 20 percent of 1000
  // is 200.
  Commit(M::kHeightPixels, u"100");
  EXPECT_EQ(control_->GetPixelSize().x, 200);
}

}  // namespace
}  // namespace xymeasure
}  // namespace controltest
