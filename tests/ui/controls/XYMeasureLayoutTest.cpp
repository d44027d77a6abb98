// The XY measure's structure over the program's tree: the Tab order over both pages, focus by
// click and its commits, the page slide on the manual clock, range mode, the hidden parts of
// the setup's switches, enabling and a tree without a field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "XYMeasureWorld.h"
#include "platform/Input.h"
#include "support/ScopedAllocFailure.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace xymeasure {
namespace {

using M = CKV4XYMeasure;

// Drives an attached XY measure the way a user would, by clicks, keys and tab changes, and then
// checks focus, widget positions, visibility and committed sizes. Most tests fill a setup, hand it
// to Make, and read the result through the control and the widget tree. The fixture's helpers
// translate a point in a nested widget into a press on the root and report which field holds the
// focus. Where a damaged tree or failing allocations are wanted, a control is attached by hand to
// a fresh tree, so that its status codes can be seen.
class XYLayout : public XYWorld {
 protected:
  // A point of the widget in the root's frame.
  IPoint InRoot(CWidget* widget, int32_t x, int32_t y) {
    // Positions are relative to the parent, so they add up on the way to the root, whose own
    // position stays out of the sum. A point at 8 in a field at 20 inside a row at 100 becomes
    // 128. A null widget skips the loop and returns the point unchanged.
    for (CWidget* w = widget; w != nullptr && w != root_; w = w->GetParent()) {
      x += w->GetPosition().x;
      y += w->GetPosition().y;
    }
    return {x, y};
  }
  void ClickField(uint32_t id, int32_t x = 8) {
    const IPoint p = InRoot(control_->FieldEdit(id), x, 8);
    PressAt(p.x, p.y, 1);
  }
  void Key(uint32_t key) { (void)root_->HandleKeyDown(key); }
  // HandleKeyDown takes no modifier, so Shift is set as key state in the backend. A test that
  // presses it has to release it, or its later Tabs would run backwards.
  void Shift(bool down) {
    backend_.InjectKey(plat::vk::Shift, down);
    Drain();
  }
  // Empty text counts as not selected; otherwise an empty selection would equal it and the check
  // would pass on an empty field.
  static bool AllSelected(CTxEdWidget* edit) {
    if (edit == nullptr) return false;
    gCString text;
    edit->GetText(text);
    return !text.IsEmpty() && edit->GetSelectedText().Compare(text) == 0;
  }
  // The focus sits on the inner edit, while the field's id belongs to the edit's parent. The
  // result is 0 when nothing is focused.
  uint32_t FocusedField() {
    CTxEdWidget* edit = Focused();
    return edit != nullptr && edit->GetParent() != nullptr ? edit->GetParent()->GetId() : 0;
  }
};

TEST_F(XYLayout, TabOrderOverThePercentAndResolutionFlags) {
  struct Case {
    uint32_t percent;
    uint32_t editable;
    uint32_t page;
    std::vector<uint32_t> forward;  // the cycle from its first field
  };
  const Case cases[] = {
      {1,
       1,
       1,
       {M::kWidthPixels, M::kHeightPixels, M::kWidthPercent, M::kHeightPercent,
        M::kPixelResolution}},
      {1, 0, 1, {M::kWidthPixels, M::kHeightPixels, M::kWidthPercent, M::kHeightPercent}},
      {0, 1, 1, {M::kWidthPixels, M::kHeightPixels, M::kPixelResolution}},
      {0, 0, 1, {M::kWidthPixels, M::kHeightPixels}},
      {1,
       1,
       0,
       {M::kPrintResolution, M::kWidthLength, M::kHeightLength, M::kPrintWidthPercent,
        M::kPrintHeightPercent}},
      {1, 0, 0, {M::kWidthLength, M::kHeightLength, M::kPrintWidthPercent, M::kPrintHeightPercent}},
      {0, 1, 0, {M::kPrintResolution, M::kWidthLength, M::kHeightLength}},
      {0, 0, 0, {M::kWidthLength, M::kHeightLength}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "percent " << c.percent << " editable " << c.editable << " page " << c.page);
    CKV4XYMeasureSetup setup = Sized(1000, 500);
    setup.percentFields = c.percent;
    setup.resolutionEditable = c.editable;
    ASSERT_TRUE(Make(setup));
    ASSERT_EQ(control_->SetMode(c.page, 1, 0), 0u);
    const size_t n = c.forward.size();
    // The second argument of NextField picks the direction, 1 forward and 0 backward, and both
    // wrap. With five fields, index 4 leads forward to 5 % 5 = 0, and index 0 leads back to (0 + 5
    // - 1) % 5 = 4.
    for (size_t i = 0; i < n; ++i) {
      const uint32_t from = c.forward[i];
      EXPECT_EQ(control_->NextField(from, 1), control_->FieldEdit(c.forward[(i + 1) % n])) << from;
      EXPECT_EQ(control_->NextField(from, 0), control_->FieldEdit(c.forward[(i + n - 1) % n]))
          << from;
    }
    // Through real keys: Tab round the cycle, Shift+Tab back.
    CTxEdWidget* first = control_->FieldEdit(c.forward[0]);
    first->TakeFocus(0);
    // Running up to and including n makes the last Tab close the cycle, since n % n is 0. The
    // Shift+Tab below relies on that: from the first field it has to land on the last.
    for (size_t i = 1; i <= n; ++i) {
      Key(9);
      EXPECT_EQ(FocusedField(), c.forward[i % n]);
    }
    Shift(true);
    Key(9);
    EXPECT_EQ(FocusedField(), c.forward[n - 1]);
    // The key state would carry over into the next case, where the forward Tabs would then go
    // backwards.
    Shift(false);
    EXPECT_TRUE(AllSelected(Focused()));
  }
  // An id that belongs to neither page's cycle gives null, not a wrap to the first field.
  EXPECT_EQ(control_->NextField(150711, 1), nullptr);
}

TEST_F(XYLayout, ReadOnlyResolutionIsShownButNeverReached) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  ASSERT_TRUE(Make(setup));
  CWidget* print = Part(M::kPrintResolution);
  // On the print page the resolution stays in view as plain text: the widget is inactive and its
  // own opacity is 0, but that opacity is not propagated to its children.
  EXPECT_EQ(print->IsActive(), 0u);
  EXPECT_EQ(print->GetOpacity(), 0u);
  EXPECT_EQ(print->GetPropagateOpacity(), 0u);
  EXPECT_EQ(FieldText(M::kPrintResolution), u"72");
  // The pixel page treats the same setting differently and hides its resolution field outright.
  EXPECT_EQ(Part(M::kPixelResolution)->IsVisible(), 0u);
  // Leaving the last percentage goes straight to the first size field on both pages, so the
  // read-only resolution is stepped over.
  EXPECT_EQ(control_->NextField(M::kHeightPercent, 1), control_->FieldEdit(M::kWidthPixels));
  EXPECT_EQ(control_->NextField(M::kPrintHeightPercent, 1), control_->FieldEdit(M::kWidthLength));
}

TEST_F(XYLayout, EnterAndEscapeCommitAlikeAndClicksSelectThenPlace) {
  struct Case {
    const char* name;
    uint32_t key;
  };
  for (const Case& c : {Case{"enter", 13u}, Case{"escape", 27u}}) {
    SCOPED_TRACE(c.name);
    CKV4XYMeasureSetup setup = Sized(1000, 500);
    ASSERT_TRUE(Make(setup));
    ClickField(M::kWidthPixels);
    CTxEdWidget* edit = control_->FieldEdit(M::kWidthPixels);
    ASSERT_EQ(Focused(), edit);
    EXPECT_TRUE(AllSelected(edit));  // the first click selects the whole text
    // SetText alone does not commit; the size changes with the key that follows.
    ASSERT_EQ(edit->SetText(gCString(u"640"), 1, 0), 0u);
    Key(c.key);
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_EQ(control_->GetPixelSize().x, 640);  // Escape does not put the old value back
    // The height follows the width in proportion: 500 * 640 / 1000 = 320.
    EXPECT_EQ(control_->GetPixelSize().y, 320);
    EXPECT_EQ(FieldText(M::kWidthPixels), u"640");
  }
  // The second click in a focused field places the caret.
  ClickField(M::kWidthPixels);
  // The commit by key took the focus away, so the click before this line was a first click again
  // and selected the text.
  CTxEdWidget* edit = control_->FieldEdit(M::kWidthPixels);
  ASSERT_TRUE(AllSelected(edit));
  ClickField(M::kWidthPixels, 2);
  EXPECT_EQ(Focused(), edit);
  EXPECT_TRUE(edit->GetSelectedText().IsEmpty());
  // Owners focus the first field when their pane opens.
  widget_->TakeFocus(0);
  // The focus was moved to the outer widget first because the field still held it from the clicks;
  // without that step the check below could pass with no work done here.
  control_->FocusFirstField();
  EXPECT_EQ(Focused(), edit);
  EXPECT_TRUE(AllSelected(edit));
}

TEST_F(XYLayout, APageSlidesForASecondAndEndsOutOfView) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  ASSERT_TRUE(Make(setup));
  CWidget* pixelTop = Part(M::kPixelTop);
  CWidget* printTop = Part(M::kPrintTop);
  CWidget* pixelBottom = Part(M::kPixelBottom);
  CWidget* printBottom = Part(M::kPrintBottom);
  EXPECT_EQ(pixelTop->IsVisible(), 1u);
  EXPECT_EQ(printTop->IsVisible(), 0u);
  std::vector<int32_t> xs;
  // The position is recorded before the clock moves on, so the first entry is the row's starting
  // place and not its first step.
  app_->onTick = [&](int) {
    xs.push_back(printTop->GetPosition().x);
    Advance(50);
  };
  const int before = app_->ticks;
  // A tab click reaches the control as the tab control's value.
  CKV2Control* tabs = control_->FindField(M::kTabWidget);
  ASSERT_NE(tabs, nullptr);
  // Tab values and page numbers run in opposite directions: value 1 is the second tab, which leads
  // to page 0, the print page.
  float second = 1.0f;
  (void)control_->HandleMessage(control_msg::kValueChanged,
                                reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(tabs)),
                                reinterpret_cast<uintptr_t>(&second), 1);
  // The slide has already finished inside HandleMessage, as nothing else pumps ticks here. The
  // hook refers to locals of this test and must not outlive them.
  app_->onTick = nullptr;
  const int ticks = app_->ticks - before;
  // A second in steps of 50 takes about 1000 / 50 = 20 ticks; the bounds leave room for a tick
  // more or less at the ends.
  EXPECT_GE(ticks, 19);
  EXPECT_LE(ticks, 22);
  EXPECT_EQ(control_->GetPage(), 0u);
  // The incoming rows came in from the right and from below, step by step.
  ASSERT_GE(xs.size(), 3u);
  EXPECT_EQ(xs.front(), pixelTop->GetWidth());
  // Equal neighbours are allowed, because a small step may round to the same pixel, but the row
  // must never move back to the right.
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_LE(xs[i], xs[i - 1]);
  EXPECT_EQ(printTop->GetPosition().x, 0);
  // The top rows travel sideways by their width and the bottom rows vertically by their height, so
  // the old page ends exactly one row size out of view.
  EXPECT_EQ(pixelTop->GetPosition().x, -pixelTop->GetWidth());
  EXPECT_EQ(printBottom->GetPosition().y, 0);
  EXPECT_EQ(pixelBottom->GetPosition().y, -pixelBottom->GetHeight());
  EXPECT_EQ(pixelTop->IsVisible(), 1u);  // out of view, not hidden
  // The starting value of -1 makes sure that a message left unanswered cannot pass for the second
  // tab.
  float shown = -1.0f;
  (void)tabs->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&shown), 0);
  EXPECT_EQ(shown, 1.0f);
  // The current page only redraws.
  const int still = app_->ticks;
  EXPECT_EQ(control_->SetMode(0, 0, 1), 0u);
  EXPECT_EQ(app_->ticks, still);
  // Without a page row nothing changes.
  ASSERT_EQ(pixelBottom->GetParent()->DeleteChild(pixelBottom, 0), 0u);
  // The missing row is found before anything is moved or recorded, so the failed call leaves the
  // page and the positions as they were.
  EXPECT_EQ(control_->SetMode(1, 1, 0), 22u);
  EXPECT_EQ(control_->GetPage(), 0u);
  EXPECT_EQ(printTop->GetPosition().x, 0);
}

TEST_F(XYLayout, RangeModeShowsTheRangesAndHidesThePresets) {
  CKV4XYMeasureSetup setup;
  // Mode 0 turns the fields into a position within limits, which is why the captions below read X
  // and Y and the summary speaks of a position.
  setup.sizeMode = 0;
  setup.minWidth = 50;
  setup.maxWidth = 4000;
  setup.minHeight = 0;
  setup.maxHeight = 300;
  setup.width = 100;
  setup.height = 100;
  setup.resolution = 72.0f;
  ASSERT_TRUE(Make(setup));
  EXPECT_EQ(Part(M::kPresetsRow)->IsVisible(), 0u);
  EXPECT_EQ(Part(M::kScreenButton)->IsVisible(), 0u);
  EXPECT_EQ(Part(M::kImageButton)->IsVisible(), 0u);
  // The button's widget is still in the tree, merely hidden, but no control is made for it, so a
  // lookup by field gives null.
  EXPECT_EQ(control_->FindField(M::kScreenButton), nullptr);
  EXPECT_EQ(control_->FindField(M::kPresetsButton), nullptr);
  CWidget* row = Part(M::kPixelTop);
  auto* range = dynamic_cast<CTxWidget*>(row->FindChildById(M::kWidthRange));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->IsVisible(), 1u);
  EXPECT_EQ(WidgetText(M::kWidthRange), u"50 to 4000");
  EXPECT_EQ(WidgetText(M::kHeightRange), u"0 to 300");
  const int32_t e = row->FindChildById(M::kPercentWidthHolder)->GetContentBounds().right;
  // The label is centred in the space right of the percentage holder. With e = 200, a row of 360
  // and a label of 60, x is 200 + 80 - 30 = 250.
  EXPECT_EQ(range->GetPosition().x, e + (row->GetWidth() - e) / 2 - range->GetWidth() / 2);
  EXPECT_EQ(WidgetText(M::kWidthCaption), u"X:");
  EXPECT_EQ(WidgetText(M::kHeightCaption), u"Y:");
  EXPECT_EQ(WidgetText(M::kPixelSizeText), u"Position: 100, 100 px.");
  // The percentages are of the range.
  EXPECT_EQ(control_->GetPercentages().x, 1);
  EXPECT_EQ(control_->GetPercentages().y, 33);
  // The rows close up without the presets row.
  EXPECT_EQ(Part(M::kRowBelow)->GetPosition().y, Part(M::kTabsRow)->GetHeight());
}

TEST_F(XYLayout, PercentFieldsOffHideTheirParts) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  setup.percentFields = 0;
  ASSERT_TRUE(Make(setup));
  for (const uint32_t id :
       {M::kWidthPercent, M::kHeightPercent, M::kPrintWidthPercent, M::kPrintHeightPercent}) {
    EXPECT_EQ(Part(id)->IsVisible(), 0u) << id;
  }
  for (const uint32_t rowId : {M::kPixelTop, M::kPrintTop}) {
    // Both rows use the same holder ids, so the search has to start from the row and not from the
    // whole tree.
    CWidget* row = Part(rowId);
    EXPECT_EQ(row->FindChildById(M::kPercentWidthHolder)->IsVisible(), 0u);
    EXPECT_EQ(row->FindChildById(M::kPercentHeightHolder)->IsVisible(), 0u);
  }
}

TEST_F(XYLayout, EnablingDimsAndAMissingFieldFails) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  ASSERT_TRUE(Make(setup));
  EXPECT_EQ(control_->SetEnabled(0, 0, 0), 0u);
  EXPECT_EQ(widget_->IsActive(), 0u);
  EXPECT_EQ(widget_->GetOpacity(), 128u);
  EXPECT_EQ(control_->IsEnabled(), 0u);
  EXPECT_EQ(control_->SetEnabled(0, 0, 0), 0u);  // acts again all the same
  EXPECT_EQ(widget_->GetOpacity(), 128u);
  EXPECT_EQ(control_->SetEnabled(1, 0, 0), 0u);
  EXPECT_EQ(widget_->GetOpacity(), 255u);
  EXPECT_EQ(control_->IsEnabled(), 1u);
  // A colour reaches every child control as its own copy.
  const uint32_t colour = 0xFF3366CCu;
  EXPECT_EQ(control_->SetColour(&colour), 0u);
  // The pixel resolution is required even though this setup keeps it hidden: Attach wants the
  // widget in the tree whatever the switches say.
  for (const uint32_t id : {M::kWidthPixels, M::kPixelResolution}) {
    CWidget* tree = CWidget::Create(kTree, nullptr, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(root_->AddChild(tree, 0), 0u);
    CWidget* field = tree->FindChildById(id);
    ASSERT_EQ(field->GetParent()->DeleteChild(field, 0), 0u);
    CKV4XYMeasure bare;
    bare.SetWidget(tree);
    EXPECT_EQ(bare.Attach(&setup), 22u) << id;
    ASSERT_EQ(root_->DeleteChild(tree, 0), 0u);
  }
}

TEST_F(XYLayout, AFieldThatCannotBeMadeFailsWith24) {
  CWidget* tree = CWidget::Create(kTree, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(root_->AddChild(tree, 0), 0u);
  const CKV4XYMeasureSetup setup = Sized(1000, 500);
  auto control = std::make_unique<CKV4XYMeasure>();
  control->SetWidget(tree);
  gCStatus status = 0;
  {
    // Every allocation fails: the optional parts are left out, the first field fails.
    ScopedAllocFailure failing(1, true);
    // The status is kept in a variable declared outside the block, so that the checks, which may
    // allocate themselves, run once allocation works again.
    status = control->Attach(&setup);
  }
  EXPECT_EQ(status, 24u);
  EXPECT_EQ(control->FindField(M::kWidthPixels), nullptr);
  control.reset();  // the owner deletes it; what it made so far goes with it
  ASSERT_EQ(root_->DeleteChild(tree, 0), 0u);
  // One failure anywhere in Attach: it either copes (0) or gives 24, and never crashes.
  for (uint64_t nth = 1; nth <= 400; nth += 11) {
    SCOPED_TRACE(nth);
    CWidget* fresh = CWidget::Create(kTree, nullptr, nullptr);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(root_->AddChild(fresh, 0), 0u);
    auto attempt = std::make_unique<CKV4XYMeasure>();
    attempt->SetWidget(fresh);
    {
      ScopedAllocFailure once(nth);
      status = attempt->Attach(&setup);
    }
    // A status of 0 is right when the lost allocation belonged to an optional part, or when Attach
    // made fewer than nth allocations.
    EXPECT_TRUE(status == 0u || status == 24u) << status;
    // The control goes before its tree, as it still refers to widgets in it.
    attempt.reset();
    ASSERT_EQ(root_->DeleteChild(fresh, 0), 0u);
  }
}

}  // namespace
}  // namespace xymeasure
}  // namespace controltest
