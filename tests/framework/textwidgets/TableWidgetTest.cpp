// The table's model and input: columns, rows and cells, keys, clicks, scrolling, hover,
// notifications and its data block, with the guards against bad heights, short rows and
// damaged blocks.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "TableTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "support/ScopedAllocFailure.h"

namespace tabletest {
namespace {

// An image that counts its deletion.
class CountedImage : public CImage {
 public:
  CountedImage(int32_t w, int32_t h, int* deleted) : CImage(w, h), deleted_(deleted) {}
  // Runs for a delete through a CImage pointer too, because the destructor is virtual; that is how
  // deletions made by the table are counted.
  ~CountedImage() override { ++*deleted_; }

 private:
  // Points at the test's own counter, as the image can't be asked once it is gone.
  int* deleted_;
};

class TableModel : public TableWorld {
 protected:
  // A focused table of `rows` rows at 16 pixels in a widget of 200 x height.
  CTableWidget* MakeTable(int32_t rows, int32_t height = 100) {
    CTableWidget* table = Place<CTableWidget>(10, 10, 200, height);
    CTextRenderer font;
    UseFont(font, 12, 0xFF000000u);
    EXPECT_EQ(table->SetFont(font, 0), 0u);
    EXPECT_EQ(table->SetSelectedFont(font, 0), 0u);
    for (int32_t i = 0; i < rows; ++i) EXPECT_EQ(table->AddRow(0), 0u);
    // Set only after the rows are added, so target_ has heard nothing of them when a test begins.
    // The 1 asks for messages rather than broadcasts.
    table->SetNotifyTarget(&target_, 1);
    // The focus moves to the table made last; a test with two tables has to give it back to the
    // first.
    table->SetFocus(0);
    return table;
  }
  static std::vector<int32_t> Selected(const CTableWidget& table) {
    std::vector<int32_t> out;
    // GetNextSelectedRow counts the row it is given, so the search goes on from r + 1; passing r
    // again would find the same row for ever. A negative result ends it, and the list comes out in
    // ascending order.
    for (int32_t r = table.GetNextSelectedRow(0); r >= 0; r = table.GetNextSelectedRow(r + 1)) {
      out.push_back(r);
    }
    return out;
  }
  static void Select(CTableWidget& table, const std::vector<int32_t>& rows) {
    // Passing 0 first clears the selection, so the result is exactly the given rows. More than one
    // row needs multiple selection on, since otherwise each SelectRow replaces the one before.
    ASSERT_EQ(table.SelectAllRows(0, 0), 0u);
    for (int32_t r : rows) ASSERT_EQ(table.SelectRow(r, 0), 0u);
  }

  // Shared by all tables of one test, so loops clear what it heard between cases. As a fixture
  // member it is destroyed only after TearDown has run.
  RecordingTarget target_;
};

TEST_F(TableModel, NewTableHasOneColumnSpanningTheWidget) {
  CTableWidget* table = MakeTable(0);
  EXPECT_EQ(table->GetColumnCount(), 1);
  EXPECT_EQ(table->GetColumnWidth(0), 200);
  EXPECT_EQ(table->ColumnAtX(199), 0);
  EXPECT_EQ(table->ColumnAtX(200), -1);
  // The 50 is stored though it can't be read back yet: it appears as soon as a second column
  // exists.
  ASSERT_EQ(table->SetColumnWidth(0, 50, 0), 0u);
  EXPECT_EQ(table->GetColumnWidth(0), 200) << "a lone column reads as the widget's width";
  ASSERT_EQ(table->AddColumn(30, 0, 0), 0u);
  EXPECT_EQ(table->GetColumnWidth(0), 50);
  EXPECT_EQ(table->GetColumnWidth(1), 30);
  EXPECT_EQ(table->GetColumnLeft(1), 50);
  // AddColumn's second argument runs opposite to the kind: 0 makes an image column, kind 1, and 1
  // makes a text column, kind 0.
  EXPECT_EQ(table->GetColumnKind(1), 1u);
  EXPECT_EQ(table->ColumnAtX(60), 1);
  // Column 0 covers 0 to 49 and column 1 covers 50 to 79, so 80 is already past the last column,
  // though still inside the 200 pixel widget.
  EXPECT_EQ(table->ColumnAtX(80), -1);
  EXPECT_EQ(table->GetTypeTag(), WidgetTag("tbwg"));
  EXPECT_NE(table->GetEventMask() & widget_event::kWheel, 0u);
}

// Each case selects some rows, sends one key and expects a single selected row in view. With
// nothing selected, Down goes to row 1 and Up to row 0, as if row 0 were the current one. A page
// is 5 rows although 6 whole rows fit in 100 pixels, so PageDown goes from 2 to 7, and from 18 it
// stops at 19.
TEST_F(TableModel, NavigationKeysMoveTheSelection) {
  struct Case {
    int32_t height;  // 100: pages of 5 rows
    std::vector<int32_t> before;
    uint32_t key;
    int32_t after;
    // Left keeps the first selected row: {5, 9} shrinks to {5} and is notified, while {5} alone
    // does not change and stays silent.
    bool notified;
  };
  const Case cases[] = {
      {100, {}, kDownKey, 1, true},
      {100, {}, kUpKey, 0, true},
      {100, {}, kHomeKey, 0, true},
      {100, {3}, kEndKey, 19, true},
      {100, {2}, kPageDownKey, 7, true},
      {100, {18}, kPageDownKey, 19, true},
      {100, {7}, kPageUpKey, 2, true},
      {100, {1}, kPageUpKey, 0, true},
      {100, {5}, kLeftKey, 5, false},
      {100, {5, 9}, kLeftKey, 5, true},
      // Lower than two rows: a page is still one row in the key's direction.
      {20, {3}, kPageDownKey, 4, true},
      {20, {3}, kPageUpKey, 2, true},
      {10, {3}, kPageDownKey, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " key " << int32_t(c.key));
    CTableWidget* table = MakeTable(20, c.height);
    Select(*table, c.before);
    // Without this, a selection change left by an earlier case would pass for one made by this
    // key.
    target_.heard.clear();
    CWidget* handledBy = nullptr;
    ASSERT_EQ(table->OnKeyDown(handledBy, c.key), 0u);
    EXPECT_EQ(handledBy, nullptr) << "navigation keys leave the event unclaimed";
    EXPECT_EQ(Selected(*table), std::vector<int32_t>{c.after});
    EXPECT_TRUE(table->IsRowVisible(c.after));
    // Looks at the last entry only, so other notifications may come before the selection change.
    EXPECT_EQ(!target_.heard.empty() && target_.heard.back().id == kTableSelectionChanged,
              c.notified);
    ASSERT_EQ(root_->DeleteChild(table, 0), 0u);
  }
}

TEST_F(TableModel, KeysNeedTheKeyFocus) {
  CTableWidget* table = MakeTable(5);
  // Making a second table takes the focus from the first, which must then ignore the key.
  CTableWidget* other = MakeTable(5);
  (void)other;
  CWidget* handledBy = nullptr;
  ASSERT_EQ(table->OnKeyDown(handledBy, kDownKey), 0u);
  EXPECT_TRUE(Selected(*table).empty());
  // A claimed event is left alone too.
  table->SetFocus(0);
  // The table has the focus again here, so only the handler already entered in the event can hold
  // it back.
  CWidget* claimed = root_;
  ASSERT_EQ(table->OnKeyDown(claimed, kDownKey), 0u);
  EXPECT_TRUE(Selected(*table).empty());
}

TEST_F(TableModel, EnterActivatesEverySelectedRow) {
  CTableWidget* table = MakeTable(5);
  CWidget* handledBy = nullptr;
  ASSERT_EQ(table->OnKeyDown(handledBy, 13), 0u);
  EXPECT_EQ(handledBy, table) << "Enter without a selection still claims the key";
  EXPECT_TRUE(target_.heard.empty());

  Select(*table, {1, 3});
  handledBy = nullptr;
  ASSERT_EQ(table->OnKeyDown(handledBy, 13), 0u);
  EXPECT_EQ(handledBy, table);
  ASSERT_EQ(target_.heard.size(), 4u);
  // Each line is an id, a column and a row. Enter names column 0 and finishes the pair for row 1
  // before it starts on row 3.
  const int32_t expected[4][3] = {{int32_t(kTableCellActivating), 0, 1},
                                  {int32_t(kTableCellActivated), 0, 1},
                                  {int32_t(kTableCellActivating), 0, 3},
                                  {int32_t(kTableCellActivated), 0, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(target_.heard[i].id, uint32_t(expected[i][0]));
    EXPECT_EQ(target_.heard[i].cell[0], expected[i][1]);
    EXPECT_EQ(target_.heard[i].cell[1], expected[i][2]);
  }

  // The first answer that is not 0 ends it, unclaimed.
  target_.heard.clear();
  target_.answers = {{kTableCellActivating, 9}};
  handledBy = nullptr;
  // The target's answer comes back as the status. Row 1 gets no activated notification and row 3
  // is never reached.
  EXPECT_EQ(table->OnKeyDown(handledBy, 13), 9u);
  EXPECT_EQ(handledBy, nullptr);
  EXPECT_EQ(target_.heard.size(), 1u);
}

TEST_F(TableModel, ControlAClaimsAndSelectsAllWhenSeveralMayBe) {
  CTableWidget* table = MakeTable(4);
  app_->control = 1;
  for (uint32_t multiple : {1u, 0u}) {
    ASSERT_EQ(table->SetMultipleSelection(multiple, 0), 0u);
    Select(*table, {2});
    // Both codes are treated alike while Control is held. In single selection they are still
    // claimed, but row 2 stays the only one selected; code 3 is left unclaimed.
    for (uint32_t key : {1u, 33u}) {
      CWidget* handledBy = nullptr;
      ASSERT_EQ(table->OnKeyDown(handledBy, key), 0u);
      EXPECT_EQ(handledBy, table);
      const std::vector<int32_t> all{0, 1, 2, 3};
      EXPECT_EQ(Selected(*table), multiple != 0 ? all : std::vector<int32_t>{2});
    }
  }
  CWidget* handledBy = nullptr;
  ASSERT_EQ(table->OnKeyDown(handledBy, 3), 0u);
  EXPECT_EQ(handledBy, nullptr);
}

TEST_F(TableModel, ClicksChangeTheSelection) {
  struct Case {
    // Control toggles a row only when multiple selection is on. With it off, a Control click on
    // row 3 replaces row 1 just as a plain click would.
    uint32_t multiple;
    uint32_t control;
    std::vector<int32_t> before;
    int32_t clickRow;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {1, 0, {1, 2}, 3, {3}}, {1, 1, {1, 2}, 2, {1}},  // Control on a selected row deselects it
      {1, 1, {1}, 3, {1, 3}}, {0, 1, {1}, 3, {3}},     // Control alone selects the row alone
      {1, 0, {1, 2}, 9, {}},                           // below the last row: nothing stays selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "click row " << c.clickRow << " control " << c.control);
    CTableWidget* table = MakeTable(5);
    ASSERT_EQ(table->SetMultipleSelection(c.multiple, 0), 0u);
    Select(*table, c.before);
    target_.heard.clear();
    app_->control = c.control;
    CWidget* handledBy = nullptr;
    // The y lies 3 pixels into the row: row 3 gives 51. Row 9 gives 147, below the 80 pixels that
    // 5 rows take up.
    ASSERT_EQ(table->OnLeftButtonDown(handledBy, {20, c.clickRow * 16 + 3}), 0u);
    EXPECT_EQ(handledBy, table);
    EXPECT_EQ(Selected(*table), c.after);
    // The order matters: the target is asked before the selection changes and told of the
    // activation after it.
    const std::vector<uint32_t> inside{kTableCellActivating, kTableSelectionChanged,
                                       kTableCellActivated};
    const std::vector<uint32_t> outside{kTableCellActivating, kTableSelectionChanged};
    EXPECT_EQ(target_.Ids(), c.clickRow < 5 ? inside : outside);
    // The row under the click is reported even where none exists, so a target can receive 9 from a
    // table of 5 rows and must check it before use.
    EXPECT_EQ(target_.heard[0].cell[1], c.clickRow);
    ASSERT_EQ(root_->DeleteChild(table, 0), 0u);
  }
}

// Ctrl as held with the key or the click decides, though it was pressed or let go since.
TEST_F(TableModel, KeysAndClicksFollowControlAsHeldWithThemNotSince) {
  struct Case {
    const char* name;
    bool click;
    // A key code when click is false, otherwise the row to click.
    uint32_t keyOrRow;
    uint32_t control, controlNow;
    bool handled;
    std::vector<int32_t> after;
  };
  // Each pair swaps the two Control states and expects what the held state alone would give. Down
  // moves from row 1 to 2 without Control and leaves the selection alone with it; it is unclaimed
  // either way.
  const Case cases[] = {
      {"control with a, let go since", false, 1, 1, 0, true, {0, 1, 2, 3, 4}},
      {"a, control pressed since", false, 1, 0, 1, false, {1}},
      {"control with down, let go since", false, kDownKey, 1, 0, false, {1}},
      {"down, control pressed since", false, kDownKey, 0, 1, false, {2}},
      {"control with a click, let go since", true, 3, 1, 0, true, {1, 3}},
      {"a click, control pressed since", true, 3, 0, 1, true, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTableWidget* table = MakeTable(5);
    ASSERT_EQ(table->SetMultipleSelection(1, 0), 0u);
    Select(*table, {1});
    app_->control = c.control;
    app_->controlNow = c.controlNow;
    CWidget* handledBy = nullptr;
    if (c.click) {
      ASSERT_EQ(table->OnLeftButtonDown(handledBy, {20, static_cast<int32_t>(c.keyOrRow) * 16 + 3}),
                0u);
    } else {
      ASSERT_EQ(table->OnKeyDown(handledBy, c.keyOrRow), 0u);
    }
    EXPECT_EQ(handledBy == table, c.handled);
    EXPECT_EQ(Selected(*table), c.after);
    // app_ serves all the cases, so both states are reset before the next table is made and its
    // rows selected.
    app_->control = 0;
    app_->controlNow = std::nullopt;
    ASSERT_EQ(root_->DeleteChild(table, 0), 0u);
  }
}

TEST_F(TableModel, AnActivationAnswerCanCancelTheClick) {
  CTableWidget* table = MakeTable(5);
  Select(*table, {1});
  // The answer 2 stops the click quietly: the status is 0, the selection stays, and neither a
  // selection change nor an activated notification follows.
  target_.answers = {{kTableCellActivating, 2}};
  CWidget* handledBy = nullptr;
  EXPECT_EQ(table->OnLeftButtonDown(handledBy, {20, 3 * 16 + 1}), 0u);
  EXPECT_EQ(Selected(*table), std::vector<int32_t>{1});
  EXPECT_EQ(target_.Ids(), std::vector<uint32_t>{kTableCellActivating});

  // Another answer that is not 0 stops the click as well, but is handed back as the status.
  target_.answers = {{kTableCellActivating, 7}};
  EXPECT_EQ(table->OnLeftButtonDown(handledBy, {20, 3 * 16 + 1}), 7u);
  EXPECT_EQ(Selected(*table), std::vector<int32_t>{1});

  // Without select-on-click the cell is still activated.
  target_.answers.clear();
  target_.heard.clear();
  table->SetSelectOnClick(0);
  EXPECT_EQ(table->OnLeftButtonDown(handledBy, {20, 3 * 16 + 1}), 0u);
  EXPECT_EQ(Selected(*table), std::vector<int32_t>{1});
  EXPECT_EQ(target_.Ids(), (std::vector<uint32_t>{kTableCellActivating, kTableCellActivated}));
}

TEST_F(TableModel, NotificationsReachTheTargetAsMessagesOrBroadcasts) {
  CTableWidget* table = MakeTable(0);
  ASSERT_EQ(table->AddRow(1), 0u);
  ASSERT_EQ(target_.heard.size(), 1u);
  EXPECT_TRUE(target_.heard[0].asMessage);
  EXPECT_EQ(target_.heard[0].id, kTableRowsChanged);
  EXPECT_EQ(target_.heard[0].value, 1u);
  table->SetNotifyTarget(&target_, 0);
  // The scroll position was 0 and stays 0, since one row fits the widget, yet the call is still
  // heard.
  ASSERT_EQ(table->ScrollTo(0, 0), 0u);
  EXPECT_FALSE(target_.heard.back().asMessage);
  EXPECT_EQ(target_.heard.back().id, kTableScrolled);
  table->SetNotifyTarget(nullptr, 0);
  // With no target the result is 0, the same as from a target that raises no objection.
  EXPECT_EQ(table->Notify(kTableRowsChanged, 0), 0);
}

TEST_F(TableModel, ScrollingStaysWithinTheRows) {
  // Four rows take 64 of the 100 pixels, so every request ends at 0. The fractions must cope with
  // having no span: 0 scrolled, all visible.
  CTableWidget* fits = MakeTable(4);
  for (int32_t y : {50, -5, 1000}) {
    ASSERT_EQ(fits->ScrollTo(y, 0), 0u);
    EXPECT_EQ(fits->GetScrollY(), 0);
  }
  EXPECT_FLOAT_EQ(fits->GetScrollFraction(-1), 0.0f);
  EXPECT_FLOAT_EQ(fits->GetVisibleFraction(-1), 1.0f);

  CTableWidget* table = MakeTable(20);  // 320 pixels of rows in 100
  struct Case {
    int32_t from;
    int32_t row;
    int32_t to;
  };
  const Case rows[] = {
      {100, 8, 100},   // in view: nothing to remove after the last row
      {100, 2, 32},    // above: to the top
      {100, 12, 108},  // below: to the bottom
      {0, 19, 220},
  };
  for (const Case& c : rows) {
    // Sets the start of each case, since ScrollToRow moves only as far as needed. Row 12 ends at
    // 13 x 16 = 208, and 208 - 100 gives 108; row 8 covers 128 to 143, already inside 100 to 199.
    ASSERT_EQ(table->ScrollTo(c.from, 0), 0u);
    ASSERT_EQ(table->ScrollToRow(c.row, 0), 0u);
    EXPECT_EQ(table->GetScrollY(), c.to) << "row " << c.row;
  }
  ASSERT_EQ(table->ScrollToBottom(), 0u);
  EXPECT_EQ(table->GetScrollY(), 220);
  EXPECT_FLOAT_EQ(table->GetScrollFraction(-1), 1.0f);
  // A page is 5 rows of 16, so 220 goes to 140. One row up gives 124, and one pixel down gives
  // 125.
  ASSERT_EQ(table->ScrollUpOnePage(0), 0u);
  EXPECT_EQ(table->GetScrollY(), 140);
  ASSERT_EQ(table->ScrollUpOneRow(0), 0u);
  ASSERT_EQ(table->ScrollDownOnePixel(0), 0u);
  EXPECT_EQ(table->GetScrollY(), 125);
  ASSERT_EQ(table->ScrollToFraction(0.5f, -1, 0), 0u);
  EXPECT_EQ(table->GetScrollY(), 110);
  EXPECT_FLOAT_EQ(table->GetVisibleFraction(-1), 100.0f / 320.0f);

  // For a = 100 and b = 0, position 50 is half the range and lands on half of 220, which is 110;
  // 500 is held to the end.
  struct Ratio {
    int32_t a;
    int32_t b;
    int32_t position;
    int32_t to;
  };
  const Ratio ratios[] = {
      {100, 0, 50, 110}, {100, 0, 500, 220}, {10, 10, 5, 0},  // no range to divide by
      {0, 10, 5, 0},     {100, 0, 0, 0},
  };
  for (const Ratio& r : ratios) {
    // Starting from 60 shows that an expected 0 was really scrolled to and not just left over.
    ASSERT_EQ(table->ScrollTo(60, 0), 0u);
    const int32_t pair[2] = {0, r.position};
    ASSERT_EQ(table->ScrollToRatio(r.a, r.b, pair, 0), 0u);
    EXPECT_EQ(table->GetScrollY(), r.to) << r.a << " " << r.b << " " << r.position;
  }

  CTableWidget* empty = MakeTable(0);
  // With no rows the total height is 0, and the answer must be 1 without dividing by it.
  EXPECT_FLOAT_EQ(empty->GetVisibleFraction(-1), 1.0f);
}

// A fraction of the scrollable span (rows x 16 minus the widget's height) goes to the nearest
// pixel, halves away from zero; chosen so that truncating or rounding halves to even would
// land elsewhere.
TEST_F(TableModel, AScrollFractionRoundsHalvesAwayFromZero) {
  struct Case {
    int32_t height;
    int32_t rows;  // -1: all 20
    float fraction;
    int32_t to;
  };
  // 110.5 must become 111, where rounding to even gives 110. 109.5 becomes 110 under both rules,
  // so that case only rules out truncation, which gives 109.
  const Case cases[] = {
      {99, -1, 0.5f, 111},   // 221 x 0.5 = 110.5
      {101, -1, 0.5f, 110},  // 219 x 0.5 = 109.5
      {98, -1, 0.25f, 56},   // 222 x 0.25 = 55.5
      {98, -1, 0.75f, 167},  // 222 x 0.75 = 166.5
      {99, 10, 0.5f, 31},    // 10 rows: 61 x 0.5 = 30.5
      {100, 7, 0.125f, 2},   // 7 rows: 12 x 0.125 = 1.5
      {98, -1, 1.5f, 222},   // held to 1: the whole span
      {98, -1, -0.5f, 0},    // held to 0
      {100, 6, 0.5f, 0},     // 6 rows fit: no span to scroll
  };
  for (const Case& c : cases) {
    CTableWidget* table = MakeTable(20, c.height);
    // Begins away from 0, so the cases that expect 0 have to move the table.
    ASSERT_EQ(table->ScrollTo(40, 0), 0u);
    ASSERT_EQ(table->ScrollToFraction(c.fraction, c.rows, 0), 0u);
    EXPECT_EQ(table->GetScrollY(), c.to) << c.height << " " << c.rows << " " << c.fraction;
  }
}

TEST_F(TableModel, WheelScrollsUnlessAnotherFocusTakerIsUnderThePointer) {
  CTableWidget* table = MakeTable(20);
  CWidget* handledBy = nullptr;
  // One step of -120 scrolls down four rows, 4 x 16 = 64, and +120 takes them back.
  ASSERT_EQ(table->OnWheel(handledBy, -120), 0u);
  EXPECT_EQ(handledBy, table);
  EXPECT_EQ(table->GetScrollY(), 64);
  ASSERT_EQ(table->OnWheel(handledBy, 120), 0u);
  EXPECT_EQ(table->GetScrollY(), 0);

  CTableWidget* other = Place<CTableWidget>(250, 10, 50, 50);
  // The root finds the widget under the pointer only when told to: tracking is switched on, the
  // pointer is set in window coordinates, then TrackPointer looks it up.
  root_->SetTrackPointer(1);
  IPoint p{5, 5};
  other->LocalToWindow(p);
  app_->pointer = p;
  root_->TrackPointer();
  ASSERT_EQ(root_->GetWidgetUnderPointer(), other);
  handledBy = nullptr;
  // The table still has the focus, but the pointer is over the other one, so the event is neither
  // used nor claimed.
  ASSERT_EQ(table->OnWheel(handledBy, -120), 0u);
  EXPECT_EQ(handledBy, nullptr);
  EXPECT_EQ(table->GetScrollY(), 0);
}

TEST_F(TableModel, HeartbeatTracksTheHoveredRow) {
  CTableWidget* table = MakeTable(5);
  root_->SetTrackPointer(1);
  // Five pixels into row 2 of the table, converted because the application reports the pointer in
  // window coordinates.
  IPoint p{20, 2 * 16 + 5};
  table->LocalToWindow(p);
  app_->pointer = p;
  root_->TrackPointer();
  ASSERT_EQ(table->OnHeartbeat(), 0u);
  EXPECT_EQ(table->GetHoverRow(), kNoHoverRow) << "only with hover highlighting";
  table->SetHoverHighlight(1, 0);
  ASSERT_EQ(table->OnHeartbeat(), 0u);
  EXPECT_EQ(table->GetHoverRow(), 2);
  // The table starts at 10, 10, so the window's corner lies outside it and the next heartbeat
  // drops the hovered row.
  app_->pointer = {0, 0};
  root_->TrackPointer();
  ASSERT_EQ(table->OnHeartbeat(), 0u);
  EXPECT_EQ(table->GetHoverRow(), kNoHoverRow);
}

TEST_F(TableModel, RowsAndCells) {
  CTableWidget* table = MakeTable(3);
  // Column 0 holds text and column 1 images. Setting a cell of the other kind is refused with
  // kStatusBadParameter and leaves it empty.
  ASSERT_EQ(table->AddColumn(40, 0, 0), 0u);
  EXPECT_EQ(table->SetCellImage(0, 0, nullptr, 0), kStatusBadParameter) << "a text column";
  ASSERT_EQ(table->SetCellText(1, 0, gCString(u"middle"), 0), 0u);
  EXPECT_EQ(gCString(table->GetCellText(1, 0)), gCString(u"middle"));
  EXPECT_EQ(table->GetCellText(0, 0), nullptr);
  ASSERT_EQ(table->SetCellText(2, 0, gCString(), 0), 0u);
  ASSERT_NE(table->GetCellText(2, 0), nullptr) << "an empty text is an empty string";
  EXPECT_EQ(table->GetCellText(2, 0)[0], u'\0');
  EXPECT_EQ(table->SetCellText(0, 1, gCString(u"x"), 0), kStatusBadParameter);
  EXPECT_EQ(table->GetCellText(0, 1), nullptr);

  int deleted = 0;
  ASSERT_EQ(table->SetCellImage(0, 1, new CountedImage(4, 4, &deleted), 0), 0u);
  auto* pooled = new CountedImage(4, 4, &deleted);
  // Marks the image as one the table must not delete. The plain image is deleted when null
  // replaces it, while this one survives the deletion of its row.
  pooled->SetPooled(1);
  ASSERT_EQ(table->SetCellImage(1, 1, pooled, 0), 0u);
  ASSERT_EQ(table->SetCellImage(0, 1, nullptr, 0), 0u);
  EXPECT_EQ(deleted, 1);

  table->SetRowId(2, 77);
  EXPECT_EQ(table->FindRowById(77), 2);
  EXPECT_EQ(table->FindRowById(78), -1);
  table->SetCellValue(1, 1, 5);
  EXPECT_EQ(table->GetCellValue(1, 1), 5u);

  uint32_t colour = 0;
  // Row 3 is one past the end. The colour calls fail there, whereas DeleteRow accepts such an
  // index and does nothing.
  EXPECT_EQ(table->SetRowTextColour(3, 0xFF112233u, 0), kStatusFailure);
  EXPECT_EQ(table->GetRowTextColour(-1, colour), kStatusFailure);
  ASSERT_EQ(table->SetRowTextColour(1, 0xFF112233u, 0), 0u);
  ASSERT_EQ(table->GetRowTextColour(1, colour), 0u);
  EXPECT_EQ(colour, 0xFF112233u);

  // Outside the rows nothing is deleted and nothing heard.
  target_.heard.clear();
  for (int32_t index : {-1, 3, 100}) EXPECT_EQ(table->DeleteRow(index, 0), 0u);
  EXPECT_EQ(table->GetRowCount(), 3);
  EXPECT_TRUE(target_.heard.empty());

  ASSERT_EQ(table->DeleteRow(1, 0), 0u);  // frees its text; the pooled image stays
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(table->GetRowCount(), 2);
  // Turning the image column into a text column leaves no image to read in it.
  ASSERT_EQ(table->SetColumnKind(1, 0, 0), 0u);
  EXPECT_EQ(table->GetCellImage(0, 1), nullptr);
  ASSERT_EQ(table->DeleteAllRows(0), 0u);
  EXPECT_EQ(table->GetRowCount(), 0);
  EXPECT_EQ(target_.Ids(),
            (std::vector<uint32_t>{kTableRowsChanged, kTableRowsChanged, kTableScrolled}));
  // The table never took this one over, so the test frees it, once no row refers to it.
  delete pooled;
}

TEST_F(TableModel, RowHeightsBelowOneAreRefused) {
  CTableWidget* table = MakeTable(20);
  ASSERT_EQ(table->ScrollTo(64, 0), 0u);
  for (int32_t height : {0, -1, -16}) {
    EXPECT_EQ(table->SetRowHeight(height, 0), kStatusBadParameter);
    EXPECT_EQ(table->GetRowHeight(), 16);
    EXPECT_EQ(table->GetScrollY(), 64);
  }
  // The scroll position counts: (64 + 10) / 16 is row 4.
  EXPECT_EQ(table->RowAtY(10), 4);
  // The row at the top stays at the top.
  ASSERT_EQ(table->SetRowHeight(10, 0), 0u);
  // Row 4 was at the top, so the position changes from 4 x 16 to 4 x 10.
  EXPECT_EQ(table->GetScrollY(), 40);
  ASSERT_EQ(table->SetRowParamA(3, 0), 0u);
  ASSERT_EQ(table->SetRowParamB(4, 0), 0u);
  EXPECT_EQ(table->GetRowParamA(), 3);
  EXPECT_EQ(table->GetRowParamB(), 4);
  EXPECT_EQ(table->GetRowHeight(), 10);
}

// Adding a column is repeated with a later allocation failing each time, until it succeeds. After
// every attempt each row must have as many cells and cell colours as the table has columns,
// whether the column was added or not.
TEST_F(TableModel, AColumnThatNotEveryRowCanTakeIsNotAdded) {
  CTableWidget* table = MakeTable(4);
  ASSERT_EQ(table->SetColumnWidth(0, 60, 0), 0u);
  ASSERT_EQ(table->AddColumn(40, 0, 0), 0u);  // an image column
  int deleted = 0;
  for (int32_t r = 0; r < 4; ++r) {
    ASSERT_EQ(table->SetCellImage(r, 1, new CountedImage(3, 3, &deleted), 0), 0u);
  }
  bool refused = false;
  for (uint64_t nth = 1; nth < 40; ++nth) {
    const int32_t before = table->GetColumnCount();
    gCStatus status;
    {
      ScopedAllocFailure fail(nth);
      status = table->AddColumn(30, 1, 0);
    }
    for (int32_t r = 0; r < table->GetRowCount(); ++r) {
      EXPECT_EQ(table->GetRow(r)->cells.Count(), table->GetColumnCount());
      EXPECT_EQ(table->GetRow(r)->cellColours.Count(), table->GetColumnCount());
    }
    // Counts as a refusal only when memory ran out and the column count stayed the same; at least
    // one attempt must end that way.
    if (status == kStatusNoMemory && table->GetColumnCount() == before) refused = true;
    if (status == 0) break;
  }
  EXPECT_TRUE(refused) << "some failure must have refused the column";
  // The new text column's cells are its own: setting one frees no image.
  const int32_t last = table->GetColumnCount() - 1;
  ASSERT_EQ(table->GetColumnKind(last), 0u);
  for (int32_t r = 0; r < 4; ++r) {
    ASSERT_EQ(table->SetCellText(r, last, gCString(u"t"), 0), 0u);
  }
  EXPECT_EQ(deleted, 0);
  for (int32_t r = 0; r < 4; ++r) EXPECT_NE(table->GetCellImage(r, 1), nullptr);
}

TEST_F(TableModel, SelectionOperations) {
  CTableWidget* table = MakeTable(5);
  Select(*table, {1, 3});
  EXPECT_EQ(table->GetSelectedCount(), 2);
  // Switching to single selection keeps only the first selected row, and from then on SelectRow
  // replaces it. Switching back keeps row 4, and SelectRow adds to it again.
  ASSERT_EQ(table->SetMultipleSelection(0, 0), 0u);
  EXPECT_EQ(Selected(*table), std::vector<int32_t>{1});
  ASSERT_EQ(table->SelectRow(4, 0), 0u);
  EXPECT_EQ(Selected(*table), std::vector<int32_t>{4});
  ASSERT_EQ(table->SetMultipleSelection(1, 0), 0u);
  ASSERT_EQ(table->SelectRow(0, 0), 0u);
  EXPECT_EQ(Selected(*table), (std::vector<int32_t>{0, 4}));
  // Replaces the whole selection although multiple selection is on.
  ASSERT_EQ(table->SelectOnlyRow(2, 0), 0u);
  EXPECT_EQ(Selected(*table), std::vector<int32_t>{2});
  ASSERT_EQ(table->SelectAllRows(1, 1), 0u);
  EXPECT_EQ(table->GetSelectedCount(), 5);
  ASSERT_EQ(table->DeselectRow(3, 0), 0u);
  EXPECT_EQ(table->GetNextSelectedRow(3), 4);
}

TEST_F(TableModel, DataBlockReadsItsOwnChunks) {
  // Writes a block as the table reads it: a byte count that leaves out its own 4 bytes, then the
  // words. The file is rewound, as loading starts at the current position.
  auto block = [](gCMemFile& file, std::vector<uint32_t> words) {
    const uint32_t size = static_cast<uint32_t>(words.size() * 4);
    EXPECT_EQ(file.WriteBytes(&size, 4), 0u);
    for (uint32_t w : words) EXPECT_EQ(file.WriteBytes(&w, 4), 0u);
    EXPECT_EQ(file.Rewind(), 0u);
  };
  CTableWidget table;
  {
    gCMemFile file;
    block(file, {WidgetTag("colr"), 0xFF102030u});
    ASSERT_EQ(table.LoadDataBlock(&file, static_cast<uint64_t>(file.GetSize())), 0u);
    uint32_t colour = 0;
    EXPECT_EQ(table.GetColour(colour), 0xFF102030u);
  }
  // The record of message boxes is kept between loads, so it is emptied before each one that is
  // expected to show a box.
  HeadlessMessageBoxes().Clear();
  {
    // A glow chunk belongs to other coloured widgets.
    gCMemFile file;
    block(file, {WidgetTag("glow"), 0, 0, 0, 0});
    EXPECT_NE(table.LoadDataBlock(&file, static_cast<uint64_t>(file.GetSize())), 0u);
    EXPECT_FALSE(HeadlessMessageBoxes().Shown().empty());
  }
  HeadlessMessageBoxes().Clear();
  {
    // A size far past the bytes there is read as a damaged block, not allocated.
    gCMemFile file;
    // The count claims almost 4 GB while only 4 bytes follow it.
    const uint32_t words[2] = {0xFFFFFFF0u, WidgetTag("colr")};
    ASSERT_EQ(file.WriteBytes(words, 8), 0u);
    ASSERT_EQ(file.Rewind(), 0u);
    EXPECT_NE(table.LoadDataBlock(&file, static_cast<uint64_t>(file.GetSize())), 0u);
    // Has to stop the test when the list is empty, since the next check reads its first entry.
    ASSERT_FALSE(HeadlessMessageBoxes().Shown().empty());
    EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(u"Error reading widget data block"),
              std::u16string::npos);
  }
  HeadlessMessageBoxes().Clear();
}

}  // namespace
}  // namespace tabletest
