// The point input pane over its packed trees: the title from the set-up's id or text, the XY
// measure built from a copy of its set-up, one answer per OK (or Enter in a field) with the
// values as edited, none on Cancel or Escape, and a second opening that changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV4PointInputSetup.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/floating/mover/CKV4PointInputPane.h"
#include "ui/panes/PickerPackedWorld.h"

namespace {

namespace pi = point_input_ids;

// The owner of the pane: the answers it hears, with their two values.
class PointAnswers final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == pi::kMsgValues && b != 0) {
      const auto* v = reinterpret_cast<const int32_t*>(b);
      answers.push_back({v[0], v[1]});
      senders.push_back(a);
      EXPECT_EQ(flag, 1);
    }
    return 0;
  }
  std::vector<IPoint> answers;
  std::vector<uint64_t> senders;
};

class PointInputPaneTest : public pickerworld::PackedPickers {
 protected:
  void SetUp() override {
    PackedPickers::SetUp();
    pane_ = std::make_unique<CKV4PointInputPane>();
    // Kept for the test to read after it closes.
    pane_->destroyWhenClosed = 0;
    ASSERT_EQ(pane_->Create(&answers_, root_, 0), 0u);
  }
  void TearDown() override {
    pane_.reset();
    PackedPickers::TearDown();
  }
  std::unique_ptr<CKV4PointInputSetup> Setup(int32_t x, int32_t y) {
    auto setup = std::make_unique<CKV4PointInputSetup>(IPoint{-1, -1});
    CKV4XYMeasureSetup& xy = *setup->xyMeasure;
    xy.width = x;
    xy.height = y;
    xy.maxWidth = 3000;
    xy.maxHeight = 2000;
    xy.minWidth = 0;
    xy.minHeight = 0;
    xy.resolution = 72.0f;
    xy.unit = 0;
    xy.sizeMode = 0;
    EXPECT_EQ(AddCustomData(&setup->customItems, 0xB2DFA1EDu, 0xB2DFA155u), 0u);
    return setup;
  }
  std::u16string Title() {
    auto* label =
        pane_->GetFrameWidget() != nullptr
            ? dynamic_cast<CTxWidget*>(pane_->GetFrameWidget()->FindChildById(kPaneTitleTextId))
            : nullptr;
    gCString text;
    if (label != nullptr) label->GetText(text);
    return text.Text();
  }
  PointAnswers answers_;
  std::unique_ptr<CKV4PointInputPane> pane_;
};

TEST_F(PointInputPaneTest, BuildsTheMeasureFromACopyOfItsSetup) {
  auto setup = Setup(120, 80);
  ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &answers_), 0u);
  CKV4XYMeasure* measure = pane_->GetMeasure();
  ASSERT_NE(measure, nullptr);
  EXPECT_EQ(measure->GetWidget()->GetPosition().y, pi::kMeasureTop);
  EXPECT_EQ(measure->GetPixelSize().x, 120);
  EXPECT_EQ(measure->GetPixelSize().y, 80);
  // The pane's parameters are a copy of the set-up's: the owner finds the request by key.
  const CKV4DialogCustomData* key = pane_->FindCommandParam(0xB2DFA1EDu);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->value, 0xB2DFA155);
  // The set-up may go: the measure keeps its own copy.
  setup.reset();
  EXPECT_EQ(measure->GetSetup().width, 120);
}

TEST_F(PointInputPaneTest, OpeningTwiceChangesNothing) {
  auto setup = Setup(10, 20);
  ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &answers_), 0u);
  CKV4XYMeasure* first = pane_->GetMeasure();
  auto other = Setup(99, 98);
  EXPECT_EQ(pane_->OnOpening(0, 1, reinterpret_cast<uint64_t>(other.get())), 2u);
  EXPECT_EQ(pane_->GetMeasure(), first);
  EXPECT_EQ(first->GetPixelSize().x, 10);
  EXPECT_EQ(pane_->OnOpening(0, 1, 0), kStatusBadParameter) << "no set-up";
}

TEST_F(PointInputPaneTest, OneAnswerPerOkAndNoneOnCancelOrEscape) {
  struct Row {
    uint32_t button;
    bool answers;
  };
  for (const Row& r :
       {Row{kControlPaneCancelId, false}, Row{0, false}, Row{kControlPaneOkId, true}}) {
    answers_.answers.clear();
    auto setup = Setup(300, 150);
    ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &answers_), 0u);
    CKV4XYMeasure* measure = pane_->GetMeasure();
    ASSERT_NE(measure, nullptr);
    // The user edits the values.
    int32_t edited[2] = {411, 222};
    ASSERT_EQ(measure->UpdateValues(1, edited, 0), 0u);
    ASSERT_EQ(pane_->Dismiss(r.button), 0u);
    ASSERT_EQ(answers_.answers.size(), r.answers ? 1u : 0u) << r.button;
    if (r.answers) {
      EXPECT_EQ(answers_.answers[0].x, 411);
      EXPECT_EQ(answers_.answers[0].y, 222);
      EXPECT_EQ(answers_.senders[0], reinterpret_cast<uint64_t>(pane_.get()));
    }
  }
}

// Enter and Escape typed where the keyboard is when the pane opens, in its width field: the
// field takes what was typed, then Enter answers as OK does and Escape closes with no answer.
TEST_F(PointInputPaneTest, EnterAndEscapeInAFieldAnswerThePane) {
  for (const uint32_t key : {13u, 27u}) {
    SCOPED_TRACE(key);
    answers_.answers.clear();
    auto setup = Setup(300, 150);
    ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &answers_), 0u);
    ASSERT_EQ(pane_->open, 1u);
    for (const uint32_t typed : {uint32_t{u'6'}, uint32_t{u'4'}, uint32_t{u'0'}, key}) {
      CWidget* handledBy = nullptr;
      (void)root_->HandleKeyDown(handledBy, typed);
    }
    EXPECT_EQ(pane_->open, 0u) << "the pane stayed open";
    if (key == 13) {
      ASSERT_EQ(answers_.answers.size(), 1u);
      EXPECT_EQ(answers_.answers[0].x, 640) << "the typed width";
    } else {
      EXPECT_TRUE(answers_.answers.empty());
    }
  }
}

TEST_F(PointInputPaneTest, TitleComesFromTheIdOrTheTextOrStays) {
  const std::u16string resourceTitle = Title();
  struct Row {
    uint32_t id;
    const char16_t* text;
    const char16_t* shown;  // null: the title before
  };
  for (const Row& r :
       {Row{0xFFFFFFFFu, u"", nullptr}, Row{0xFFFFFFFFu, u"Resize Painting", u"Resize Painting"},
        Row{3000000425u, u"ignored", u"Rotation (degrees):"},
        Row{3999999991u, u"ignored", nullptr}}) {
    const std::u16string before = Title();
    auto setup = Setup(1, 1);
    setup->textId = r.id;
    setup->titleText = gCString(r.text);
    ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &answers_), 0u);
    EXPECT_EQ(Title(), r.shown != nullptr ? std::u16string(r.shown) : before) << r.id;
    ASSERT_EQ(pane_->Dismiss(0), 0u);
  }
  (void)resourceTitle;
}

TEST_F(PointInputPaneTest, LooksAsReviewed) {
  Grow(640, 480);
  auto setup = Setup(150, 100);
  setup->titleText = gCString(u"Set Symmetry Center");
  ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &answers_), 0u);
  Place(*pane_, 320.0f, 240.0f);
  EXPECT_TRUE(Matches("point-input.png"));
}

}  // namespace
