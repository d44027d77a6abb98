// The scroll bar over a packed tree: the thumb's size and place, paging on the track and its
// acceleration, the arrows' growing steps, the thumb drag, the wheel, the bottom anchor,
// bringing a child into view, the drag phases and the type-ahead list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "ScrollBarWorld.h"
#include "WindowShot.h"
#include "framework/shell/CTimer.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace scrollbar_test {
namespace {

using namespace control_msg;

TEST_F(ScrollBarWorld, AttachNeedsItsRecordViewContentAndParts) {
  struct Case {
    const char* name;
    bool record, view, content;
    uint32_t deleteId;  // a part taken out of the tree first, 0 none
    uint32_t refused;
    uint32_t status;
  };
  const Case cases[] = {
      {"complete", true, true, true, 0, 0, 0},
      {"no record", false, true, true, 0, 0, 6},
      {"no view", true, false, true, 0, 0, 6},
      {"no content", true, true, false, 0, 0, 6},
      {"no thumb", true, true, true, CKV3ScrollBar::kThumbId, 0, 22},
      {"no track", true, true, true, CKV3ScrollBar::kTrackId, 0, 22},
      {"no down holder", true, true, true, 130457, 0, 24},
      {"no up holder", true, true, true, 130455, 0, 24},
      {"refused", true, true, true, 0, 1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWidget* bar = LoadBar();
    ASSERT_NE(bar, nullptr);
    if (c.deleteId != 0) {
      CWidget* part = bar->FindChildById(c.deleteId);
      if (part == nullptr)
        part = bar->FindChildById(CKV3ScrollBar::kTrackId)->FindChildById(c.deleteId);
      ASSERT_NE(part, nullptr);
      ASSERT_EQ(part->GetParent()->DeleteChild(part, 0), 0u);
    }
    CKV3ScrollBarConstruction record;
    record.view = c.view ? view_ : nullptr;
    record.content = c.content ? content_ : nullptr;
    record.refused = c.refused;
    CKV3ScrollBar control;
    control.SetWidget(bar);
    control.SetOwner(&scrolls_);
    EXPECT_EQ(static_cast<uint32_t>(control.Attach(c.record ? &record : nullptr)), c.status);
    EXPECT_EQ(control.GetKind(), ControlKind::kScrollBar);
    ASSERT_EQ(root_->DeleteChild(bar, 0), 0u);
  }
}

TEST_F(ScrollBarWorld, TheThumbIsTheViewsShareOfTheTrackAndNeverBelowTwentyPixels) {
  struct Case {
    int32_t contentHeight;
    bool visible;
    int32_t thumbHeight;
  };
  // The track is 200 - 16 - 16 = 168 pixels; the view 100.
  const Case cases[] = {{50, false, 0}, {100, false, 0}, {150, true, 112}, {10000, true, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentHeight);
    Make(c.contentHeight);
    EXPECT_EQ(bar_->GetTrack()->GetPosition().y, 16);
    EXPECT_EQ(bar_->GetTrack()->GetHeight(), 168);
    EXPECT_EQ(bar_->GetThumb()->IsVisible() != 0, c.visible);
    if (c.visible) {
      EXPECT_EQ(bar_->GetThumb()->GetHeight(), c.thumbHeight);
    }
    Unmake();
  }
}

TEST_F(ScrollBarWorld, TheThumbFollowsTheContentToTheEnd) {
  Make(400);  // thumb 42, free track 126, scroll span 300
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {-100, 42}, {-150, 63}, {-300, 126}};
  for (const auto& [contentY, thumbY] : cases) {
    ASSERT_EQ(content_->SetY(contentY, 0), 0u);
    bar_->UpdateThumbPosition(0);
    EXPECT_EQ(bar_->GetThumb()->GetPosition().y, thumbY) << contentY;
  }
}

TEST_F(ScrollBarWorld, HoldingTheTrackPagesFasterAndStopsUnderThePressPoint) {
  Make(100000);
  app_->onTick = [this](int) { Advance(10); };
  const uint32_t start = GetMilliseconds();
  // Below the thumb, held two seconds.
  PressAt(308, 186, 200);
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < scrolls_.times.size(); ++i)
    gaps.push_back(scrolls_.times[i] - scrolls_.times[i - 1]);
  ASSERT_GE(gaps.size(), 6u);
  // The button's own tick comes before the press is reported: 10 ms.
  EXPECT_EQ(scrolls_.times[0] - start, 260u);
  EXPECT_EQ(std::vector<uint32_t>(gaps.begin(), gaps.begin() + 6),
            (std::vector<uint32_t>{200, 150, 100, 50, 50, 50}));
  for (int32_t y : scrolls_.ys) EXPECT_LT(y, 0);
  EXPECT_EQ(scrolls_.ys[0], -100);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  Unmake();

  Make(400);
  app_->onTick = [this](int) { Advance(10); };
  PressAt(308, 186, 200);  // track y 150: the third page brings the thumb (126..168) under it
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-100, -200, -300}));
  EXPECT_EQ(bar_->GetThumb()->GetPosition().y, 126);
  app_->onTick = nullptr;
}

TEST_F(ScrollBarWorld, AQuickClickOnTheTrackPagesOnceTowardsThePoint) {
  Make(400);
  PressAt(308, 186, 0);
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-100}));
  scrolls_.Clear();
  PressAt(308, 40, 0);  // above the thumb, now at 42
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{0}));
  scrolls_.Clear();
  PressAt(308, 40, 0);  // on the thumb: no page
  EXPECT_TRUE(scrolls_.ys.empty());
}

TEST_F(ScrollBarWorld, HoldingAnArrowStepsOneMorePixelEachTickUpToTen) {
  Make(400);
  // The button's own tick comes first: 13 ticks hold twelve steps. The down arrow.
  PressAt(308, 212, 13);
  EXPECT_EQ(scrolls_.ys,
            (std::vector<int32_t>{-1, -3, -6, -10, -15, -21, -28, -36, -45, -55, -65, -75}));
  scrolls_.Clear();
  PressAt(308, 28, 4);  // the up arrow
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-74, -72, -69}));
  scrolls_.Clear();
  // A press released before any tick pages once, on the click.
  PressAt(308, 212, 0);
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-169}));
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(ScrollBarWorld, DraggingTheThumbMovesTheContentInProportion) {
  Make(400);  // thumb 42 over a free track of 126
  int start = app_->ticks;
  app_->onTick = [&](int tick) {
    if (tick - start == 3) PointAt(308, 46 + 63);  // the grip, 10 into the thumb, to y 73
    if (tick - start == 5) PointAt(308, 390);      // far below the track
  };
  PressAt(308, 46, 7);
  app_->onTick = nullptr;
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-150, -300}));
  EXPECT_EQ(content_->GetPosition().y, -300);
  EXPECT_EQ(bar_->GetThumb()->GetPosition().y, 126);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

// A track no taller than the least thumb leaves the thumb no room: its press changes nothing.
TEST_F(ScrollBarWorld, AThumbWithoutRoomDoesNotDrag) {
  Make(400, 50);  // track 18, thumb 20
  ASSERT_EQ(bar_->GetThumb()->GetHeight(), 20);
  int start = app_->ticks;
  app_->onTick = [&](int tick) {
    if (tick - start == 2) PointAt(308, 60);
  };
  PressAt(308, 40, 4);
  app_->onTick = nullptr;
  EXPECT_TRUE(scrolls_.ys.empty());
  EXPECT_EQ(content_->GetPosition().y, 0);
}

TEST_F(ScrollBarWorld, TheWheelMovesAFifthOfItsAmountOverTheContentAndTheTrack) {
  Make(400);
  struct Case {
    int32_t x, y, amount, contentY;
    size_t messages;
  };
  // One notch away from the user is -120, towards the content's top.
  const Case cases[] = {{60, 60, 120, -24, 1},    {308, 100, 120, -48, 2}, {60, 60, -120, -24, 3},
                        {60, 60, 4, -24, 3},      {60, 60, -600, 0, 4},    {60, 60, -120, 0, 5},
                        {308, 100, 1200, -240, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    CWidget* handledBy = nullptr;
    ASSERT_EQ(root_->HandleMouseWheel(handledBy, IPoint{0, c.amount}, IPoint{c.x, c.y}), 0u);
    EXPECT_NE(handledBy, nullptr);
    EXPECT_EQ(content_->GetPosition().y, c.contentY);
    EXPECT_EQ(scrolls_.ys.size(), c.messages);
  }
  Unmake();
  // Content that fits does not scroll and says nothing.
  Make(80);
  CWidget* handledBy = nullptr;
  ASSERT_EQ(root_->HandleMouseWheel(handledBy, IPoint{0, 120}, IPoint{60, 60}), 0u);
  bar_->ScrollBy(false, 10);
  bar_->ScrollPage(false);
  EXPECT_EQ(content_->GetPosition().y, 0);
  EXPECT_TRUE(scrolls_.ys.empty());
}

TEST_F(ScrollBarWorld, UpdateRangeClampsAndAnchorsShortContentAtTheBottom) {
  struct Case {
    const char* name;
    int32_t contentHeight;
    uint32_t anchor;
    int32_t startY, endY;
  };
  const Case cases[] = {
      {"short, top", 60, 0, 20, 0},         {"short, anchored", 60, 1, 0, 40},
      {"tall, above 0", 400, 0, 10, 0},     {"tall, past the end", 400, 1, -500, -300},
      {"tall, inside", 400, 1, -120, -120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.contentHeight, 200, c.anchor);
    ASSERT_EQ(content_->SetY(c.startY, 0), 0u);
    bar_->UpdateRange();
    EXPECT_EQ(content_->GetPosition().y, c.endY);
    Unmake();
  }
}

TEST_F(ScrollBarWorld, ScrollIntoViewMovesTheLeastAndLeavesAVisibleChild) {
  Make(400);
  CWidget* rows[8];
  for (int32_t i = 0; i < 8; ++i) rows[i] = AddWidget(content_, 9000 + i, 0, i * 50, 200, 30);
  bar_->ScrollIntoView(rows[3]);  // 150..180: its bottom meets the view's
  EXPECT_EQ(content_->GetPosition().y, -80);
  bar_->ScrollIntoView(rows[2]);  // 100..130 at -80: visible
  EXPECT_EQ(content_->GetPosition().y, -80);
  bar_->ScrollIntoView(rows[0]);  // its top meets the view's
  EXPECT_EQ(content_->GetPosition().y, 0);
  bar_->ScrollIntoView(rows[7]);
  EXPECT_EQ(content_->GetPosition().y, -280);
  EXPECT_EQ(bar_->GetThumb()->GetPosition().y, 117);  // 280 * 126 / 300
  EXPECT_TRUE(scrolls_.ys.empty());
}

TEST_F(ScrollBarWorld, DragPhasesPageDragAndStepWithOneSharedState) {
  Make(400);
  auto send = [this](CWidget* part, int32_t x, int32_t y, uint32_t phase) {
    ControlDragPhase p{x, y, phase};
    gCCmdTarget* sender = bar_->GetPartButton(part);
    EXPECT_NE(sender, nullptr);
    return bar_->HandleMessage(kDragPhase, reinterpret_cast<uintptr_t>(sender),
                               reinterpret_cast<uintptr_t>(&p), 1);
  };
  CWidget* track = bar_->GetTrack();
  CWidget* thumb = bar_->GetThumb();
  // Track: no page before 250 ms, then one; a phase under the thumb does nothing.
  EXPECT_EQ(send(track, 8, 150, 0), 2);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), track);
  EXPECT_EQ(send(track, 8, 150, 1), 2);
  EXPECT_TRUE(scrolls_.ys.empty());
  Advance(250);
  EXPECT_EQ(send(track, 8, 150, 1), 2);
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-100}));
  EXPECT_EQ(send(track, 8, 150, 2), 2);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  EXPECT_EQ(send(track, 8, 150, 0), 2);
  EXPECT_EQ(send(track, 8, 150, 2), 0);  // nothing paged: the click follows
  scrolls_.Clear();
  // Thumb: points in the thumb's frame, the grip kept.
  EXPECT_EQ(send(thumb, 8, 10, 0), 2);
  EXPECT_EQ(send(thumb, 8, 10, 1), 2);  // not moved
  EXPECT_TRUE(scrolls_.ys.empty());
  EXPECT_EQ(send(thumb, 8, 31, 1), 2);  // track y 42 + 31 = 73: thumb to 63
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-150}));
  EXPECT_EQ(send(thumb, 8, 31, 2), 2);
  scrolls_.Clear();
  // Arrow: 1, 2, 3 pixels.
  CWidget* up = bar_->GetWidget()->FindChildById(130455)->GetChild(0);
  EXPECT_EQ(send(up, 4, 4, 0), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(send(up, 4, 4, 1), 2);
  EXPECT_EQ(send(up, 4, 4, 2), 2);
  EXPECT_EQ(scrolls_.ys, (std::vector<int32_t>{-149, -147, -144}));
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  // Another sender is no part of the bar.
  ControlDragPhase p{0, 0, 0};
  EXPECT_EQ(bar_->HandleMessage(kDragPhase, 1234, reinterpret_cast<uintptr_t>(&p), 1), 0);
}

TEST_F(ScrollBarWorld, TintingColoursTheThumbHighlightAndTheArrowGlyphs) {
  Make(400);
  auto* gradient = dynamic_cast<CWidgetEffectGradient*>(bar_->GetThumb()->GetEffectFront(0));
  ASSERT_NE(gradient, nullptr);
  auto* glyph =
      dynamic_cast<CCoWidget*>(bar_->GetWidget()->FindChildById(130455)->GetChild(0)->GetChild(0));
  ASSERT_NE(glyph, nullptr);
  struct Case {
    uint32_t colour, tint;
    int32_t blend;
  };
  const Case cases[] = {{0xFF3070D0u, 0xFF3070D0u, 27},
                        {0xFF808080u, 0xFFD0D0D0u, 5},
                        {0xFF202020u, 0xFFD0D0D0u, 5},
                        {0xFFF4F8FFu, 0xFFD0D0D0u, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(bar_->SetColour(&c.colour), 0u);
    EXPECT_EQ(gradient->Gradient().GetStop(0)->colour, c.tint);
    EXPECT_EQ(gradient->Gradient().GetStop(1)->colour, c.tint);
    EXPECT_EQ(gradient->GetBlendMode(), c.blend);
    uint32_t shown = 0;
    EXPECT_EQ(glyph->GetColour(shown), c.tint);
  }
}

class TypeAhead : public ControlWorld {};

TEST_F(TypeAhead, ItemsKeepSortedAndEmptyOnesAreRefused) {
  CKV3ScrollBar bar;
  bar.AddItem(gCString(u"times"), 4);
  bar.AddItem(gCString(u"Arial"), 1);
  bar.AddItem(gCString(u"Courier"), 3);
  bar.AddItem(gCString(u"Times"), 5);  // equal to "times" folded: before it
  bar.AddItem(gCString(u""), 9);
  bar.AddItem(gCString(u"Zapf"), 0);
  ASSERT_EQ(bar.GetItemCount(), 4);
  const char16_t* order[] = {u"Arial", u"Courier", u"Times", u"times"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(std::u16string(bar.GetItemText(i).Text()), order[i]);
}

TEST_F(TypeAhead, KeysWithinThePauseSearchTogether) {
  CKV3ScrollBar bar;
  bar.AddItem(gCString(u"Arial"), 1);
  bar.AddItem(gCString(u"Comic"), 2);
  bar.AddItem(gCString(u"Courier"), 3);
  bar.AddItem(gCString(u"Tim"), 5);
  bar.AddItem(gCString(u"Times"), 4);
  struct Step {
    uint32_t waitMs;
    const char16_t* typed;
    uint64_t found;
  };
  const Step steps[] = {
      {1000, u"c", 2},     // Comic
      {100, u"O", 0},      // "co" is still Comic: nothing new
      {100, u"u", 3},      // "cou": Courier
      {800, u"c", 2},      // a pause: a new search from the top
      {751, u"timex", 5},  // longer than "Tim": only its three letters compare
      {800, u"q", 0},      // nothing sorts at or after "q" but "t...": no match
      {100, u"z", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.typed, s.typed + std::char_traits<char16_t>::length(s.typed)));
    Advance(s.waitMs);
    EXPECT_EQ(bar.TypeAheadFind(gCString(s.typed)), s.found);
  }
}

// A cleared list forgets its match: a search straight after finds from the new list's top.
TEST_F(TypeAhead, ClearingTheItemsForgetsTheMatch) {
  CKV3ScrollBar bar;
  for (const char16_t* t : {u"a", u"b", u"c", u"d"}) bar.AddItem(gCString(t), t[0]);
  Advance(1000);
  EXPECT_EQ(bar.TypeAheadFind(gCString(u"d")), uint64_t{u'd'});
  EXPECT_EQ(bar.GetCurrentMatch(), 3);
  bar.ClearItems();
  EXPECT_EQ(bar.GetCurrentMatch(), -1);
  bar.AddItem(gCString(u"dd"), 7);
  Advance(100);
  EXPECT_EQ(bar.TypeAheadFind(gCString(u"d")), 7u);
}

}  // namespace
}  // namespace scrollbar_test
}  // namespace controltest

namespace controltest {
namespace scrollbar_test {
namespace {

// Three lists of coloured rows scrolled to the top, the middle and the end.
TEST_F(ScrollBarWorld, GoldenAtTopMiddleAndEnd) {
  root_->SetBackgroundColour(0xFFB8BCC4u);
  root_->SetReady();
  shot::PoolShadedSkin(pools_, CKV3ScrollBar::kTrackSkinId, 0xFFA8ACB4u, 0xFFC4C8CEu, 0xFF80848Cu,
                       12, 30);
  shot::PoolShadedSkin(pools_, CKV3ScrollBar::kThumbSkinId, 0xFFF4F6F8u, 0xFFD0D4DAu, 0xFF686C74u,
                       12, 30);
  ASSERT_EQ(root_->DeleteChild(view_, 0), 0u);
  view_ = content_ = nullptr;
  std::vector<std::unique_ptr<CKV3ScrollBar>> bars;
  const int32_t ys[] = {0, -150, -300};
  for (int32_t i = 0; i < 3; ++i) {
    CWidget* view = AddWidget(root_, 9200 + i, 12 + i * 150, 12, 120, 100);
    auto* content = AddWidget<CCoWidget>(view, 9210 + i, 0, 0, 120, 400);
    ASSERT_EQ(content->SetColour(0xFFF8F8F8u, 0), 0u);
    for (int32_t r = 0; r < 10; ++r) {
      auto* row = AddWidget<CCoWidget>(content, 9300 + r, 2, r * 40 + 2, 116, 36);
      ASSERT_EQ(row->SetColour(r % 2 == 0 ? 0xFF5078B0u : 0xFFB07850u, 0), 0u);
    }
    CWidget* barWidget = LoadBar();
    ASSERT_NE(barWidget, nullptr);
    ASSERT_EQ(barWidget->SetPosition(12 + i * 150 + 122, 12, 0), 0u);
    ASSERT_EQ(barWidget->SetHeight(100, 0), 0u);
    auto bar = std::make_unique<CKV3ScrollBar>();
    bar->SetWidget(barWidget);
    CKV3ScrollBarConstruction record;
    record.view = view;
    record.content = content;
    ASSERT_EQ(bar->Attach(&record), 0u);
    const uint32_t tint = kDefaultInterfaceTint;
    ASSERT_EQ(bar->SetColour(&tint), 0u);
    ASSERT_EQ(content->SetY(ys[i], 0), 0u);
    bar->UpdateThumbPosition(0);
    bars.push_back(std::move(bar));
  }
  EXPECT_TRUE(shot::WindowMatches(root_, "scrollbars.png", 0, 0, 460, 124));
  for (CWidget* content : {bars[0]->GetContent(), bars[1]->GetContent(), bars[2]->GetContent()})
    content->SetWheelCallback(nullptr, nullptr);
  bars.clear();
}

}  // namespace
}  // namespace scrollbar_test
}  // namespace controltest

namespace controltest {
namespace scrollbar_test {
namespace {

// A tick during a held track press deletes the bar and its widget, as a closing pane does:
// the loop ends without touching either.
TEST_F(ScrollBarWorld, ATickThatDeletesTheBarEndsItsHeldPress) {
  for (const int32_t y : {186, 212}) {  // the track, then the down arrow
    SCOPED_TRACE(y);
    Make(400);
    const int start = app_->ticks;
    app_->onTick = [&, start](int tick) {
      if (tick - start == 3) Unmake();
    };
    PressAt(308, y, 20);
    app_->onTick = nullptr;
    EXPECT_EQ(bar_, nullptr);
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  }
}

}  // namespace
}  // namespace scrollbar_test
}  // namespace controltest
