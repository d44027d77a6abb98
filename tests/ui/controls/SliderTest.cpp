// The slider: its record's range and units, labels, position and shown value both ways, fill
// and thumb, shared skins, tint and enabling; the bar press and the thumb drag with live
// reporting on and off; and typed entry in its value field with the Tab links.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SliderWorld.h"
#include "WindowShot.h"
#include "framework/shell/CResourcePool.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace slider_test {
namespace {

using namespace control_msg;
constexpr uint32_t kChanging = CKV4Slider::kValueChanging;

// Takes the constructor's five values in its own order. Label, units text, bipolar and live
// reporting are set afterwards on the record by the tests that need them.
CKV4SliderCreator Record(uint32_t units, uint32_t percent, uint32_t integer, float low,
                         float high) {
  return CKV4SliderCreator(units, percent, integer, low, high);
}

TEST_F(SliderWorld, TheRecordGivesTheRangeTheUnitsAndTheShownValue) {
  struct Case {
    const char* name;
    // When false, Make gets a null record, and the slider is expected to behave as a whole-number
    // percent over 0 to 1: position 0.42 shows 42%.
    bool hasRecord;
    CKV4SliderCreator record;
    // Units typed into the record. Left empty with no units id, the text still ends in "%", even
    // for a slider that is not a percent one; "_" is the way to ask for nothing.
    const char16_t* unitsText;
    float position;
    float low, high;
    // The number before rounding. In the whole-number case -1 + 0.25 * 2 gives -0.5 here, while
    // the text beside it reads -1.
    float shown;
    const char16_t* text;
  };
  const uint32_t none = CKV4SliderCreator::kNoText;
  const Case cases[] = {
      {"no record", false, Record(none, 0, 0, 0, 1), u"", 0.42f, 0, 1, 42.0f, u"42%"},
      {"range given high to low", true, Record(none, 0, 0, 10, 2), u"", 0.5f, 2, 10, 6.0f, u"6.0%"},
      {"an empty range", true, Record(none, 0, 0, 5, 5), u"", 0.5f, 0, 1, 0.5f, u"0.5%"},
      {"-1 to 1, real", true, Record(none, 0, 0, -1, 1), u" u", 0.25f, -1, 1, -0.5f, u"-0.5 u"},
      {"-1 to 1, whole", true, Record(none, 0, 1, -1, 1), u" u", 0.25f, -1, 1, -0.5f, u"-1 u"},
      {"percent, real", true, Record(none, 1, 0, 0, 1), u"", 0.5f, 0, 1, 50.0f, u"50.0%"},
      {"percent ignores its units", true, Record(3000000271u, 1, 1, 0, 1), u" mm", 0.5f, 0, 1,
       50.0f, u"50%"},
      {"\"_\" is no units", true, Record(none, 0, 1, 0, 10), u"_", 0.3f, 0, 10, 3.0f, u"3"},
      {"units from part 2", true, Record(3000000271u, 0, 1, 0, 100), u"", 0.5f, 0, 100, 50.0f,
       u"50px"},
      {"a missing units entry", true, Record(3000000299u, 0, 1, 0, 100), u"", 0.5f, 0, 100, 50.0f,
       u"50"},
  };
  // Sliders from earlier cases stay in place during the loop, so each new one goes 40 lower,
  // starting at 40.
  int32_t y = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case table is const, so the units text goes into a copy.
    CKV4SliderCreator record = c.record;
    record.unitsText = gCString(c.unitsText);
    CKV4Slider* slider = Make(c.hasRecord ? &record : nullptr, y += 40);
    SendValue(slider, c.position);
    // Checked even for the case without a record: the slider must then supply one itself, and the
    // next lines read through this pointer.
    ASSERT_NE(slider->GetRecord(), nullptr);
    EXPECT_EQ(slider->GetRecord()->minimum, c.low);
    EXPECT_EQ(slider->GetRecord()->maximum, c.high);
    EXPECT_FLOAT_EQ(slider->GetDisplayValue(), c.shown);
    EXPECT_EQ(FieldText(slider), c.text);
    EXPECT_TRUE(recorder_.heard.empty());  // setting the value tells nobody
  }
}

// SetDisplayValue answers with the position a shown value would have, held to 0..1, and leaves the
// slider where it was. On 0 to 100, 250 works out as 2.5 and comes back as 1, yet the position
// stays 0.25.
TEST_F(SliderWorld, AShownValueConvertsToAPositionWithoutStoringIt) {
  CKV4SliderCreator hundred = Record(CKV4SliderCreator::kNoText, 0, 1, 0, 100);
  CKV4Slider* plain = Make(&hundred);
  // The null record makes this a percent slider over 0 to 1, so a shown 50 is position 0.5 and a
  // shown 150 is held to 1.
  CKV4Slider* percent = Make(nullptr, 260, 150321);
  SendValue(plain, 0.25f);
  EXPECT_FLOAT_EQ(plain->SetDisplayValue(250.0f), 1.0f);
  EXPECT_FLOAT_EQ(plain->SetDisplayValue(-5.0f), 0.0f);
  EXPECT_FLOAT_EQ(percent->SetDisplayValue(150.0f), 1.0f);
  EXPECT_FLOAT_EQ(percent->SetDisplayValue(50.0f), 0.5f);
  EXPECT_FLOAT_EQ(plain->GetPosition(), 0.25f);
  EXPECT_FLOAT_EQ(percent->GetPosition(), 0.0f);
  // Before Attach both directions answer 0, so a caller may ask without checking first.
  CKV4Slider unattached;
  EXPECT_EQ(unattached.SetDisplayValue(50.0f), 0.0f);
  EXPECT_EQ(unattached.GetDisplayValue(), 0.0f);
}

// An empty label in the record falls back to the text found under the control id. The colon is
// added after that choice, so both sources follow the same rule, and an id with no entry leaves
// the label empty instead of showing a lone colon.
TEST_F(SliderWorld, LabelsGetAColonUnlessTheyHaveOneOrAreMissing) {
  struct Case {
    const char* name;
    const char16_t* label;
    uint32_t controlId;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"the record's label", u"Flow", 150320, u"Flow:"},
      {"already with a colon", u"Grain:", 150320, u"Grain:"},
      {"the control id's text", u"", 150320, u"Opacity:"},
      {"the control id's text with a colon", u"", 150340, u"Size:"},
      {"a missing entry", u"", 3000000299u, u""},
  };
  int32_t y = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKV4SliderCreator record = Record(CKV4SliderCreator::kNoText, 1, 1, 0, 1);
    record.label = gCString(c.label);
    Make(&record, y += 40, c.controlId);
    gCString text;
    // Make puts the newest tree at the back, so this is the label of the slider just made.
    trees_.back().label->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), c.shown);
  }
}

// Checks the geometry in pixels. A plain fill is 4 + 188 * position wide, so 98 at 0.5. A bipolar
// one covers 192 * |position - 0.5| on its side of the middle: at 0.75 it starts at 100 and is 48
// wide, at 0 it starts at 4 and is 96 wide.
TEST_F(SliderWorld, FillAndThumbFollowThePosition) {
  struct Case {
    uint32_t bipolar;
    float position;
    int32_t fillX, fillWidth, thumbX;
  };
  // Span 188: the fill is 4 wide at 0 and 192 at 1; a bipolar one grows from the middle, 100.
  const Case cases[] = {
      {0, 0.0f, 0, 4, 0},
      {0, 1.0f, 0, 192, 188},
      {0, 0.5f, 0, 98, 94},
      {1, 0.5f, 100, 0, 94},
      {1, 1.0f, 100, 96, 188},
      {1, 0.0f, 4, 96, 0},
      {1, 0.75f, 100, 48, 141},
      // Positions from outside 0..1 are held to the track.
      {0, 1.7f, 0, 192, 188},
      {0, -0.3f, 0, 4, 0},
  };
  int32_t y = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bipolar << " at " << c.position);
    CKV4SliderCreator record = Record(CKV4SliderCreator::kNoText, 1, 1, 0, 1);
    record.bipolar = c.bipolar;
    CKV4Slider* slider = Make(&record, y += 40);
    EXPECT_EQ(slider->GetTrackStart(), 0);
    // The end is the last x for the thumb's left edge, not the track's width: 200 less a thumb 12
    // wide.
    EXPECT_EQ(slider->GetTrackEnd(), 188);
    SendValue(slider, c.position);
    const SliderTree& t = trees_.back();
    EXPECT_EQ(t.fill->GetPosition().x, c.fillX);
    EXPECT_EQ(t.fill->GetWidth(), c.fillWidth);
    EXPECT_EQ(t.thumb->GetPosition().x, c.thumbX);
    // A bipolar highlight spans half the track, since the fill cannot grow past the middle on
    // either side.
    EXPECT_EQ(t.highlight->GetWidth(), c.bipolar != 0 ? 100 : 200);
    if (c.bipolar != 0 && c.position < 0.5f) {
      // Laid out from the fill's right edge, which sits on the middle.
      EXPECT_EQ(t.highlight->GetPosition().x, c.fillWidth - 100);
    } else {
      EXPECT_EQ(t.highlight->GetPosition().x, 0);
    }
    // Starts outside 0..1 so that a read which writes nothing is caught. A last argument of 0 asks
    // for the position; 1 stores one.
    float read = -1.0f;
    EXPECT_EQ(slider->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&read), 0), 0);
    EXPECT_EQ(read, std::clamp(c.position, 0.0f, 1.0f));
  }
  // NaN compares false with both ends of the range, so clamping alone would let it through. The
  // message has to refuse it with status 6.
  float nan = std::numeric_limits<float>::quiet_NaN();
  CKV4Slider* slider = sliders_.back().get();
  EXPECT_EQ(slider->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&nan), 1), 6);
}

// Two sliders with tracks of equal width must hold the very same image objects, while one with a
// narrower track gets its own. Comparing pointers shows the sharing; equal pixels would not.
TEST_F(SliderWorld, SkinsAreSharedByWidth) {
  CKV4Slider* a = Make(nullptr, 40);
  CKV4Slider* b = Make(nullptr, 80, 150321);
  (void)a;
  (void)b;
  // Built by hand, not with Make, because the track must be narrowed before Attach chooses a skin
  // for its width.
  SliderTree other = AddSliderTree(root_, 120, 150322);
  ASSERT_EQ(other.track->SetWidth(150, 0), 0u);
  CKV4Slider c;
  c.SetWidget(other.root);
  c.SetControlId(150322);
  ASSERT_EQ(c.Attach(0u), 0u);
  EXPECT_EQ(Tree(0).track->GetImage(), Tree(1).track->GetImage());
  EXPECT_EQ(Tree(0).highlight->GetImage(), Tree(1).highlight->GetImage());
  EXPECT_NE(other.track->GetImage(), Tree(0).track->GetImage());
  ASSERT_NE(Tree(0).track->GetImage(), nullptr);
  EXPECT_EQ(Tree(0).track->GetImage()->GetWidth(), 200);
  EXPECT_EQ(other.track->GetImage()->GetWidth(), 150);
  // The sized skins sit in the pool under names that end in the width, and that is how a second
  // slider of the same width can find them.
  EXPECT_NE(pools_[1].FindByName(gCString(u"CKV4Slider_BarTrack_200")), nullptr);
  EXPECT_NE(pools_[1].FindByName(gCString(u"CKV4Slider_BarTrack_150")), nullptr);
  EXPECT_NE(pools_[1].FindByName(gCString(u"CKV4Slider_BarHlt_200")), nullptr);
}

// A clear colour is used as it is with blend mode 27. The grey and the near-black are both
// replaced by the light grey 0xFFD0D0D0 with blend mode 5. The three cases don't pin where one
// treatment gives way to the other.
TEST_F(SliderWorld, TintAndEnabling) {
  CKV4Slider* slider = Make(nullptr);
  const SliderTree& t = Tree();
  struct Case {
    uint32_t colour, stop;
    int32_t blend;
  };
  const Case cases[] = {
      {0xFF3070D0u, 0xFF3070D0u, 27}, {0xFF8A8A8Au, 0xFFD0D0D0u, 5}, {0xFF200808u, 0xFFD0D0D0u, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(slider->HandleMessage(kSetColour, 0, reinterpret_cast<uintptr_t>(&c.colour), 1), 0);
    // Highlight and thumb must carry the same tint, and both gradient stops get one colour, so the
    // tint is flat.
    for (CWidget* part : {static_cast<CWidget*>(t.highlight), static_cast<CWidget*>(t.thumb)}) {
      auto* g = dynamic_cast<CWidgetEffectGradient*>(part->GetEffectFront(0));
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->Gradient().GetStop(0)->colour, c.stop);
      EXPECT_EQ(g->Gradient().GetStop(1)->colour, c.stop);
      EXPECT_EQ(g->GetBlendMode(), c.blend);
    }
  }
  // Disabling halves the opacity of the whole tree and hides the thumb and highlight; enabling
  // must undo all three.
  EXPECT_EQ(slider->SetEnabled(0, 1, 0), 0u);
  EXPECT_EQ(slider->IsEnabled(), 0u);
  EXPECT_EQ(t.root->GetOpacity(), 128u);
  EXPECT_EQ(t.thumb->IsVisible(), 0u);
  EXPECT_EQ(t.highlight->IsVisible(), 0u);
  EXPECT_EQ(slider->SetEnabled(1, 1, 0), 0u);
  EXPECT_EQ(t.root->GetOpacity(), 255u);
  EXPECT_EQ(t.thumb->IsVisible(), 1u);
  EXPECT_EQ(t.highlight->IsVisible(), 1u);
}

// ---- Pointer ----

// The bar press loop does not tick: it flushes mouse messages. `moves` are pointer x's in the
// window put on at successive flushes; the button goes up at the flush after them.
class SliderPresses : public SliderWorld {
 protected:
  // Runs a whole bar press. PressAt returns only after the press loop has ended, so the pointer
  // script has to be installed first.
  void PressBar(int32_t x, std::vector<int32_t> moves) {
    app_->onFlush = [this, moves](int n) {
      // Flushes count from 1. With moves {220, 314} the first puts the pointer at 220, the second
      // at 314 and the third releases the button; with no moves the first flush releases it.
      if (n <= static_cast<int>(moves.size())) {
        PointAt(moves[static_cast<size_t>(n - 1)], 220);
      } else {
        backend_.InjectButton(plat::vk::LButton, false);
      }
    };
    // The handler picks its move by this count, so it must start from 0 at every press.
    app_->flushes = 0;
    PressAt(x, 220, 1000);
    // Left installed, the script would release the button again at any later flush.
    app_->onFlush = nullptr;
  }
  // Positions of all messages in the order heard, whatever their id, to be matched against the id
  // list.
  std::vector<float> Positions() const {
    std::vector<float> out;
    for (const auto& h : recorder_.heard) out.push_back(h.position);
    return out;
  }
};

// A press at 220 puts the thumb at (220 - 120 - 6) / 188 = 0.5 and reports it at once. After that
// a flush with the pointer's x unchanged is silent, but a changed x reports even if the position
// is held at the same end, as from 314 to 2000.
TEST_F(SliderPresses, ABarPressCentresTheThumbAndReportsEachPointerStep) {
  struct Case {
    const char* name;
    // With live reporting every step is a final kValueChanged and the release adds nothing.
    // Without it the steps are kChanging, and one kValueChanged follows the release unless the
    // thumb ended where the press found it.
    uint32_t live;
    int32_t pressX;
    std::vector<int32_t> moves;
    std::vector<uint32_t> ids;
    std::vector<float> positions;
  };
  // The bar's x 0 is the window's 120; a thumb centre at x maps to (x - 6) / 188.
  const Case cases[] = {
      {"live",
       1,
       220,
       {220, 314, 314, 2000},
       {kValueChanged, kValueChanged, kValueChanged},
       {0.5f, 1.0f, 1.0f}},
      {"not live",
       0,
       220,
       {220, 314, 2000},
       {kChanging, kChanging, kChanging, kValueChanged},
       {0.5f, 1.0f, 1.0f, 1.0f}},
      {"not live, back at the start", 0, 220, {220, 126}, {kChanging, kChanging}, {0.5f, 0.0f}},
      {"no movement, live", 1, 220, {}, {kValueChanged}, {0.5f}},
      {"no movement, not live", 0, 220, {}, {kChanging, kValueChanged}, {0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.heard.clear();
    CKV4SliderCreator record = Record(CKV4SliderCreator::kNoText, 1, 0, 0, 1);
    record.liveReporting = c.live;
    CKV4Slider* slider = Make(&record);
    // Fixes the start value that "back at the start" is compared with.
    SendValue(slider, 0.0f);
    PressBar(c.pressX, c.moves);
    EXPECT_EQ(recorder_.Ids(), c.ids);
    EXPECT_EQ(Positions(), c.positions);
    // However the press ended, the capture and the nesting count must be given back, or later
    // presses in the same run would start from a wrong state.
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    EXPECT_EQ(CKV4Slider::GetPressAndHoldNesting(), 0);
    EXPECT_EQ(app_->ticks, 0);  // no tick in the whole press but the button's own
    // The slider goes first because it is attached to the widgets of the tree; then the tree is
    // deleted so the next case can use the same place.
    sliders_.pop_back();
    ASSERT_EQ(root_->DeleteChild(trees_.back().root, 0), 0u);
    trees_.pop_back();
  }
}

// Pressing the thumb reports nothing by itself, unlike a bar press. Messages start with the first
// move, and the point grabbed stays under the pointer: 219 - 120 - 5 = 94, and 94 / 188 = 0.5.
TEST_F(SliderPresses, TheThumbDragKeepsItsGrabPoint) {
  struct Case {
    const char* name;
    uint32_t live;
    std::vector<int32_t> moves;  // window x at ticks 3, 5, ...
    std::vector<uint32_t> ids;
    std::vector<float> positions;
  };
  // Grabbed 5 into the thumb at the window's 125: x 219 puts its left edge at 94, 0.5.
  const Case cases[] = {
      {"live", 1, {219, 2000}, {kValueChanged, kValueChanged}, {0.5f, 1.0f}},
      {"not live", 0, {219, 2000}, {kChanging, kChanging, kValueChanged}, {0.5f, 1.0f, 1.0f}},
      {"not live, back at the start", 0, {219, 125}, {kChanging, kChanging}, {0.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.heard.clear();
    CKV4SliderCreator record = Record(CKV4SliderCreator::kNoText, 1, 0, 0, 1);
    record.liveReporting = c.live;
    CKV4Slider* slider = Make(&record);
    SendValue(slider, 0.0f);
    // Ticks run on from case to case, so the script counts from the value found here.
    const int start = app_->ticks;
    app_->onTick = [&](int tick) {
      const int at = tick - start;
      // Moves come on every second tick: tick 3 takes move 0 and tick 5 takes move 1. The lower
      // bound keeps tick 1 from giving an index of -1.
      if (at % 2 == 1 && at >= 3 && static_cast<size_t>((at - 3) / 2) < c.moves.size())
        PointAt(c.moves[static_cast<size_t>((at - 3) / 2)], 220);
    };
    PressAt(125, 220, 8);
    // The handler refers to this round's locals, so it must be gone before they are.
    app_->onTick = nullptr;
    EXPECT_EQ(recorder_.Ids(), c.ids);
    EXPECT_EQ(Positions(), c.positions);
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    sliders_.pop_back();
    ASSERT_EQ(root_->DeleteChild(trees_.back().root, 0), 0u);
    trees_.pop_back();
  }
}

// A thumb as wide as the track leaves a span of 0: neither press changes or reports anything.
TEST_F(SliderPresses, NoSpanNoChange) {
  SliderTree t = AddSliderTree(root_, 200);
  // Set before Attach, so that the slider is laid out with a thumb of this width.
  ASSERT_EQ(t.thumb->SetWidth(200, 0), 0u);
  CKV4Slider slider;
  slider.SetWidget(t.root);
  slider.SetOwner(&recorder_);
  slider.SetControlId(150320);
  ASSERT_EQ(slider.Attach(0u), 0u);
  // The span is what pointer distances are divided by to get a position, so 0 needs its own
  // treatment.
  EXPECT_EQ(slider.GetTrackEnd() - slider.GetTrackStart(), 0);
  app_->onFlush = [this](int) { backend_.InjectButton(plat::vk::LButton, false); };
  PressAt(150, 220, 3);
  app_->onFlush = nullptr;
  EXPECT_TRUE(recorder_.heard.empty());
  EXPECT_EQ(slider.GetPosition(), 0.0f);
}

// ---- Typed entry ----

class SliderEntry : public SliderWorld {
 protected:
  // The value field of the slider whose tree is at `y` (its press area at (24..104, y + 18..)).
  void PressField(int32_t y) { PressAt(40, y + 26, 1); }
  // A numeric field refuses an empty text: it is cleared as the user does, selecting all and
  // deleting.
  void Type(CKV4Slider* slider, const char16_t* text) {
    // Works on the field directly, so the entry must already be open, as PressField leaves it.
    CTxEdWidget* edit = slider->ValueEdit();
    if (text[0] == u'\0') {
      EXPECT_EQ(edit->SelectAll(0), 0u);
      EXPECT_EQ(edit->DeleteSelection(1, 0), 0u);
      gCString now;
      EXPECT_TRUE(edit->GetText(now).IsEmpty());
      return;
    }
    EXPECT_EQ(edit->SetText(gCString(text), 1, 0), 0u);
  }
  // Keys go in at the root, as real ones would, and reach whichever field is in entry: 13 is
  // Enter, 27 Escape, 9 Tab.
  void Key(uint32_t key) { (void)root_->HandleKeyDown(key); }
  // Leaves out the kChanging messages, so the result is the list of values the owner would store.
  std::vector<float> Committed() const {
    std::vector<float> out;
    for (const auto& h : recorder_.heard)
      if (h.id == kValueChanged) out.push_back(h.position);
    return out;
  }
};

// Enter turns the typed text into a position, closes the entry and tells the owner once. On the
// percent slider 150 becomes 1.5 and is held to 1, shown as 100%; on 0 to 10, 2.5 gives 0.25.
TEST_F(SliderEntry, EnterCommitsTheTypedValueClampedToTheRange) {
  struct Case {
    const char* name;
    CKV4SliderCreator record;
    const char16_t* typed;
    float position;
    const char16_t* shown;
  };
  const uint32_t none = CKV4SliderCreator::kNoText;
  const Case cases[] = {
      {"150 on a percent slider", Record(none, 1, 1, 0, 1), u"150", 1.0f, u"100%"},
      {"-3 below the range", Record(none, 0, 1, 0, 10), u"-3", 0.0f, u"0%"},
      {"empty: the minimum", Record(none, 0, 0, 2, 10), u"", 0.0f, u"2.0%"},
      {"a real value", Record(none, 0, 0, 0, 10), u"2.5", 0.25f, u"2.5%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.heard.clear();
    CKV4Slider* slider = Make(&c.record);
    // No case ends at 0.5, so a commit that changed nothing would show.
    SendValue(slider, 0.5f);
    PressField(200);
    ASSERT_TRUE(slider->IsInValueEntry());
    Type(slider, c.typed);
    Key(13);
    EXPECT_FALSE(slider->IsInValueEntry());
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    // Numeric input is switched on for the entry only; the display form needs room for units such
    // as "%".
    EXPECT_EQ(slider->ValueEdit()->GetNumeric(), 0u);
    EXPECT_FLOAT_EQ(slider->GetPosition(), c.position);
    EXPECT_EQ(FieldText(slider), c.shown);
    ASSERT_EQ(recorder_.heard.size(), 1u);
    EXPECT_EQ(recorder_.heard[0].id, kValueChanged);
    EXPECT_FLOAT_EQ(recorder_.heard[0].position, c.position);
    // Heard after the field went back to its display form, with the screen held.
    EXPECT_EQ(recorder_.heard[0].fieldText, c.shown);
    EXPECT_EQ(recorder_.heard[0].suspended, 1u);
    // The hold on drawing seen during the message has to be released once the key is handled.
    EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
    sliders_.pop_back();
    ASSERT_EQ(root_->DeleteChild(trees_.back().root, 0), 0u);
    trees_.pop_back();
  }
}

// On entry the field drops its units, "5%" becoming "5", and a real slider keeps its decimal.
// Escape throws the typed text away, puts the display form back and sends the owner nothing.
TEST_F(SliderEntry, EntryFormsAndEscape) {
  CKV4SliderCreator whole = Record(CKV4SliderCreator::kNoText, 0, 1, 0, 10);
  CKV4SliderCreator real = Record(CKV4SliderCreator::kNoText, 0, 0, 0, 1);
  CKV4Slider* a = Make(&whole, 200);
  CKV4Slider* b = Make(&real, 260, 150321);
  SendValue(a, 0.5f);
  SendValue(b, 0.5f);
  EXPECT_EQ(FieldText(a), u"5%");
  PressField(200);
  EXPECT_EQ(FieldText(a), u"5");
  EXPECT_EQ(a->ValueEdit()->GetNumeric(), 1u);
  // Whole numbers only: a real number becomes the nearest whole one.
  (void)a->ValueEdit()->SetText(gCString(u"2.5"), 1, 0);
  // Checks only that no decimal point is left, not which whole number 2.5 became.
  EXPECT_EQ(FieldText(a).find(u'.'), std::u16string::npos);
  Type(a, u"9");
  Key(27);
  EXPECT_TRUE(recorder_.heard.empty());
  EXPECT_EQ(FieldText(a), u"5%");
  EXPECT_FLOAT_EQ(a->GetPosition(), 0.5f);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  PressField(260);
  EXPECT_EQ(FieldText(b), u"0.5");
  EXPECT_EQ(b->ValueEdit()->SetText(gCString(u"0.25"), 1, 0), 0u);
  Key(27);
  EXPECT_EQ(FieldText(b), u"0.5%");
}

// Tab commits the open field, closes it and opens the one linked as next; Shift+Tab does the same
// along the previous links. Where a link is missing the value is still committed and the entry
// just ends.
TEST_F(SliderEntry, TabAndShiftTabMoveAlongTheLinks) {
  CKV4SliderCreator record = Record(CKV4SliderCreator::kNoText, 0, 1, 0, 10);
  CKV4Slider* s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = Make(&record, 120 + 60 * i, 150320 + static_cast<uint32_t>(i));
    SendValue(s[i], 0.0f);
  }
  // Next and previous are separate links and both have to be set. The first slider has no previous
  // and the last no next, which is what ends the entry at either end.
  s[0]->SetNextSlider(s[1]);
  s[1]->SetNextSlider(s[2]);
  s[1]->SetPreviousSlider(s[0]);
  s[2]->SetPreviousSlider(s[1]);
  // The owner hears each value before the next field opens.
  std::vector<bool> nextOpenAtMessage;
  // Looks at the second and third sliders at the moment of each message. When the second one
  // commits, its own field must be closed already, so false here covers both closing and opening.
  recorder_.onMessage = [&](const SliderRecorder::Heard&) {
    nextOpenAtMessage.push_back(s[1]->IsInValueEntry() || s[2]->IsInValueEntry());
  };
  PressField(120);
  Type(s[0], u"3");
  Key(9);
  EXPECT_TRUE(s[1]->IsInValueEntry());
  EXPECT_EQ(FieldText(s[0]), u"3%");
  Type(s[1], u"4");
  Key(9);
  EXPECT_TRUE(s[2]->IsInValueEntry());
  Type(s[2], u"5");
  Key(9);  // no next: the entry ends
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  EXPECT_EQ(Committed(), (std::vector<float>{0.3f, 0.4f, 0.5f}));
  EXPECT_EQ(nextOpenAtMessage, (std::vector<bool>{false, false, false}));
  // Back along the previous links with Shift.
  recorder_.heard.clear();
  nextOpenAtMessage.clear();
  recorder_.onMessage = nullptr;
  PressField(240);
  // Shift is held down in the backend, as Key passes nothing but the code 9; the direction has to
  // come from the key's held state.
  backend_.InjectKey(plat::vk::Shift, true);
  Type(s[2], u"8");
  Key(9);
  EXPECT_TRUE(s[1]->IsInValueEntry());
  // Nothing was typed into this field, yet leaving it still reports its value, the 0.4 in the list
  // below.
  Key(9);
  EXPECT_TRUE(s[0]->IsInValueEntry());
  Key(9);  // no previous: the entry ends
  // Released so that the held key does not carry over into what runs next.
  backend_.InjectKey(plat::vk::Shift, false);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  EXPECT_EQ(Committed(), (std::vector<float>{0.8f, 0.4f, 0.3f}));
}

// A press away from the field acts like Enter, for the left and the right button alike. One slider
// serves all three cases, so each commit starts from the position the last one left: 0.7, then
// 0.2, then 0.
TEST_F(SliderEntry, APressOutsideCommitsWithAnyButton) {
  CKV4SliderCreator record = Record(CKV4SliderCreator::kNoText, 0, 1, 0, 10);
  CKV4Slider* slider = Make(&record);
  SendValue(slider, 0.0f);
  struct Case {
    bool right;
    const char16_t* typed;
    float position;
  };
  for (const Case& c : {Case{false, u"7", 0.7f}, Case{true, u"2", 0.2f}, Case{false, u"", 0.0f}}) {
    recorder_.heard.clear();
    PressField(200);
    ASSERT_TRUE(slider->IsInValueEntry());
    Type(slider, c.typed);
    PressAt(600, 380, 1, c.right);
    EXPECT_FALSE(slider->IsInValueEntry());
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    EXPECT_EQ(Committed(), (std::vector<float>{c.position}));
    // As with Enter, the owner hears the value while drawing is held.
    EXPECT_EQ(recorder_.heard[0].suspended, 1u);
  }
}

// The text is read as a leading number: " 8.5x" gives 8.5, and (8.5 - 2) / 8 = 0.8125. Text that
// is no finite number counts as 0 and is then held to the range; 1e39 is among these, being too
// large for a float.
TEST_F(SliderEntry, ATypedTextMessageReadsOnlyFiniteNumbers) {
  CKV4SliderCreator record = Record(CKV4SliderCreator::kNoText, 0, 0, 2, 10);
  CKV4Slider* slider = Make(&record);
  CKV4Slider* percent = Make(nullptr, 260, 150321);
  // Below zero an empty text still gives the minimum, while a text that is no number reads as 0.
  CKV4SliderCreator below = Record(CKV4SliderCreator::kNoText, 0, 0, -50, 50);
  // On 2 to 10 both the minimum and a 0 end at position 0. Over -50 to 50 they differ: an empty
  // text gives 0, while "abc" gives (0 + 50) / 100 = 0.5.
  CKV4Slider* negative = Make(&below, 320, 150322);
  CKV4SliderCreator belowPercent = Record(CKV4SliderCreator::kNoText, 1, 0, -1, 1);
  // The same distinction with percent scaling: "-50" means -0.5, a quarter of the way from -1 to
  // 1.
  CKV4Slider* negativePercent = Make(&belowPercent, 380, 150323);
  struct Case {
    CKV4Slider* slider;
    const char16_t* text;
    float position;
  };
  const Case cases[] = {
      {slider, u"6", 0.5f},          {slider, u"nan", 0.0f},
      {slider, u"inf", 0.0f},        {slider, u"-inf", 0.0f},
      {slider, u"abc", 0.0f},        {slider, u"", 0.0f},
      {slider, u" 8.5x", 0.8125f},   {slider, u"1e39", 0.0f},
      {percent, u"150", 1.0f},       {percent, u"50", 0.5f},
      {negative, u"", 0.0f},         {negative, u"abc", 0.5f},
      {negative, u"-25", 0.25f},     {negativePercent, u"", 0.0f},
      {negativePercent, u"0", 0.5f}, {negativePercent, u"-50", 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    recorder_.heard.clear();
    // No case expects 0.3, so a message that left the position alone would fail.
    SendValue(c.slider, 0.3f);
    gCString text(c.text);
    EXPECT_EQ(
        c.slider->HandleMessage(CKV4Slider::kSetFromText, 0, reinterpret_cast<uintptr_t>(&text), 1),
        0);
    EXPECT_FLOAT_EQ(c.slider->GetPosition(), c.position);
    EXPECT_EQ(Committed(), (std::vector<float>{c.position}));
  }
}

}  // namespace
}  // namespace slider_test
}  // namespace controltest

namespace controltest {
namespace slider_test {
namespace {

// Plain, bipolar, disabled, grey- and colour-tinted sliders, and one value field in entry mode.
TEST_F(SliderWorld, GoldenLooks) {
  root_->SetBackgroundColour(0xFFB8BCC4u);
  root_->SetReady();
  // Has to come before the sliders are made: skins are shared through the pool by width, so flat
  // ones left there could be picked up again.
  pools_[1].RemoveAll();  // the world's flat skins give way to shaded ones
  shot::PoolShadedSkin(pools_, CKV4Slider::kTrackSkinId, 0xFF70767Eu, 0xFF9CA2AAu, 0xFF50545Au, 30,
                       8);
  shot::PoolShadedSkin(pools_, CKV4Slider::kHighlightSkinId, 0xFFFFFFFFu, 0xFFD8DCE0u, 0xFFB0B4B8u,
                       30, 8);
  struct Look {
    const char16_t* label;
    uint32_t bipolar;
    float position;
    uint32_t tint;
    bool disabled;
  };
  const Look looks[] = {
      {u"Plain", 0, 0.3f, kDefaultInterfaceTint, false},
      {u"Bipolar", 1, 0.75f, kDefaultInterfaceTint, false},
      {u"Disabled", 0, 0.6f, kDefaultInterfaceTint, true},
      {u"Grey", 0, 0.5f, 0xFF808080u, false},
      {u"Blue", 1, 0.2f, 0xFF3070D0u, false},
      {u"Entry", 0, 0.45f, kDefaultInterfaceTint, false},
  };
  // Ends up as the "Entry" slider, the last in the table, whose field is opened after the loop.
  CKV4Slider* last = nullptr;
  for (int32_t i = 0; i < 6; ++i) {
    CKV4SliderCreator record(CKV4SliderCreator::kNoText, 1, 1, 0, 1);
    record.label = gCString(looks[i].label);
    record.bipolar = looks[i].bipolar;
    CKV4Slider* slider = Make(&record, 10 + 44 * i, 150350 + static_cast<uint32_t>(i));
    SendValue(slider, looks[i].position);
    ASSERT_EQ(slider->SetColour(&looks[i].tint), 0u);
    // Disabled after tinting, so the picture shows the disabled look over a tint that was already
    // applied.
    if (looks[i].disabled) {
      ASSERT_EQ(slider->SetEnabled(0, 1, 0), 0u);
    }
    last = slider;
  }
  // The sixth slider's tree is at y 10 + 44 * 5 = 230, and 26 below that is inside its value
  // field.
  PressAt(40, 10 + 44 * 5 + 26, 1);
  ASSERT_TRUE(last->IsInValueEntry());
  // Compares the top left 360 x 280 of the window, which takes in all six rows.
  EXPECT_TRUE(shot::WindowMatches(root_, "sliders.png", 0, 0, 360, 280));
}

}  // namespace
}  // namespace slider_test
}  // namespace controltest

namespace controltest {
namespace slider_test {
namespace {

// An owner that deletes the slider on hearing of it, during a bar press and a thumb drag: the
// loops end without touching it (AddressSanitizer fails the test if they do).
TEST_F(SliderPresses, AnOwnerThatDeletesTheSliderEndsItsPress) {
  // The bar reports at the press itself, so there the slider goes before any move. The thumb
  // reports first when the pointer moves, so there it goes in the middle of the drag.
  for (const int32_t pressX : {220, 125}) {  // the bar, then the thumb
    SCOPED_TRACE(pressX);
    CKV4Slider* slider = Make(nullptr);
    SendValue(slider, 0.0f);
    // Destroys the slider inside its own message, while its press loop is still on the call stack.
    recorder_.onMessage = [this](const SliderRecorder::Heard&) { sliders_.clear(); };
    // The move at the first flush would bring a second message if the loop were still running. The
    // release after 50 flushes keeps a loop that fails to end from hanging the test.
    app_->onFlush = [this](int n) {
      if (n == 1) PointAt(260, 220);
      if (n > 50) backend_.InjectButton(plat::vk::LButton, false);
    };
    const int start = app_->ticks;
    app_->onTick = [&, start](int tick) {
      if (tick - start == 2) PointAt(260, 220);
    };
    PressAt(pressX, 220, 6);
    app_->onFlush = nullptr;
    app_->onTick = nullptr;
    recorder_.onMessage = nullptr;
    EXPECT_TRUE(sliders_.empty());
    // One message and no more: after the owner's handler returns, the press must not report again.
    EXPECT_EQ(recorder_.heard.size(), 1u);
    // Capture depth and nesting are counted outside the slider object, so they must return to 0
    // even though it is gone.
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    EXPECT_EQ(CKV4Slider::GetPressAndHoldNesting(), 0);
    recorder_.heard.clear();
    // Only the slider was deleted; its widget tree is still under the root and has to go before
    // the next round builds another in the same place.
    ASSERT_EQ(root_->DeleteChild(trees_.back().root, 0), 0u);
    trees_.pop_back();
  }
}

}  // namespace
}  // namespace slider_test
}  // namespace controltest
