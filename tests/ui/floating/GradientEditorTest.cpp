// The gradient editor's working copy: what opening completes, the points a bar click adds, the
// selection, Tab and Delete, the title, OK and Cancel, and gradients handed over by 0xFF001180.
#include <gtest/gtest.h>

#include <vector>

#include "GradientEditorWorld.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"

namespace gradedit {
namespace {

// Adds nothing to the world. Each test gets a new one, so it starts with no editor open and an
// empty current gradient.
class GradientEditorTest : public GradientEditorWorld {};

// Ids 0 .. n-1 over the colour points and then the alpha points, in position order.
void ExpectRenumbered(const CGradientDef& g) {
  // The counter runs on from the first list into the second: with three colour and two alpha
  // points the ids are 0 to 2 and then 3 and 4.
  uint32_t next = 0;
  for (const KVGradientPoint& p : g.ColourPoints()) EXPECT_EQ(p.id, next++);
  for (const KVAlphaPoint& p : g.AlphaPoints()) EXPECT_EQ(p.id, next++);
}

TEST_F(GradientEditorTest, OpeningCompletesTheMissingPoints) {
  struct Case {
    const char* what;
    std::vector<KVGradientPoint> colours;
    std::vector<KVAlphaPoint> alphas;
    // Expected results, in position order. sources is read with the same index as colourPositions,
    // and opacities with that of alphaPositions, so the vectors of a pair must be equally long.
    std::vector<float> colourPositions;
    std::vector<uint32_t> sources;
    std::vector<float> alphaPositions;
    std::vector<float> opacities;
  };
  const Case cases[] = {
      {"nothing: both engine colours, both opaque",
       {},
       {},
       {0.0f, 1.0f},
       {kGradientFirstColour, kGradientSecondColour},
       {0.0f, 1.0f},
       {1.0f, 1.0f}},
      {"one point below the middle: a partner at 1",
       {OwnColour(0.3f, 0.0f, 1.0f, 0.0f)},
       {Opacity(0.2f, 0.4f)},
       {0.3f, 1.0f},
       {kGradientOwnColour, kGradientOwnColour},
       {0.2f, 1.0f},
       {0.4f, 0.4f}},
      {"one point at the middle: a partner at 0",
       {OwnColour(0.5f, 0.0f, 0.0f, 1.0f)},
       {Opacity(0.7f, 0.25f)},
       {0.0f, 0.5f},
       {kGradientOwnColour, kGradientOwnColour},
       {0.0f, 0.7f},
       {0.25f, 0.25f}},
      {"two of each: kept",
       {OwnColour(0.1f, 1, 1, 1), OwnColour(0.9f, 0, 0, 0)},
       {Opacity(0.0f, 0.5f), Opacity(0.6f, 1.0f)},
       {0.1f, 0.9f},
       {kGradientOwnColour, kGradientOwnColour},
       {0.0f, 0.6f},
       {0.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGradientDef source;
    for (const KVGradientPoint& p : c.colours) ASSERT_EQ(source.ColourPoints().AddKey(p), 0u);
    for (const KVAlphaPoint& p : c.alphas) ASSERT_EQ(source.AlphaPoints().AddKey(p), 0u);
    // Opening closes the editor of the previous case, whose source has already gone out of scope.
    // This works because the editor keeps a gradient of its own.
    ASSERT_NE(OpenEditor(&source), nullptr);
    const CGradientDef& g = *editor_->GetWorkingGradient();
    // The count is asserted, not just expected, because the loop below indexes the list up to the
    // expected size.
    ASSERT_EQ(g.ColourPoints().Count(), static_cast<int32_t>(c.colourPositions.size()));
    for (size_t i = 0; i < c.colourPositions.size(); ++i) {
      EXPECT_FLOAT_EQ(g.ColourPoints()[static_cast<int32_t>(i)].position, c.colourPositions[i]);
      EXPECT_EQ(g.ColourPoints()[static_cast<int32_t>(i)].colourSource, c.sources[i]);
      EXPECT_FLOAT_EQ(g.ColourPoints()[static_cast<int32_t>(i)].midpoint, 0.5f);
    }
    ASSERT_EQ(g.AlphaPoints().Count(), static_cast<int32_t>(c.alphaPositions.size()));
    for (size_t i = 0; i < c.alphaPositions.size(); ++i) {
      EXPECT_FLOAT_EQ(g.AlphaPoints()[static_cast<int32_t>(i)].position, c.alphaPositions[i]);
      EXPECT_FLOAT_EQ(g.AlphaPoints()[static_cast<int32_t>(i)].alpha, c.opacities[i]);
    }
    ExpectRenumbered(g);
    // A marker and a midpoint marker for every point, the first colour point selected.
    EXPECT_EQ(editor_->GetColourBar()->GetChildCount(), 2 * g.ColourPoints().Count());
    EXPECT_EQ(editor_->GetAlphaBar()->GetChildCount(), 2 * g.AlphaPoints().Count());
    ASSERT_NE(editor_->GetSelection(), nullptr);
    EXPECT_EQ(editor_->GetSelection()->GetPointId(), g.ColourPoints()[0].id);
    EXPECT_EQ(FrameOf(editor_->GetSelection()), 0);
    EXPECT_EQ(editor_->GetSelection()->GetWidget()->GetUserData(0), 1u);
  }
}

// The point at 0.3 is below the middle, so its partner lands at 1 and sorts to index 1. The three
// channels have different values, so a swapped channel would show.
TEST_F(GradientEditorTest, APartnerTakesTheSinglePointsColour) {
  CGradientDef source;
  ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(0.3f, 0.2f, 0.6f, 1.0f)), 0u);
  ASSERT_NE(OpenEditor(&source), nullptr);
  const KVGradientPoint& partner = editor_->GetWorkingGradient()->ColourPoints()[1];
  EXPECT_FLOAT_EQ(partner.position, 1.0f);
  EXPECT_FLOAT_EQ(partner.red, 0.2f);
  EXPECT_FLOAT_EQ(partner.green, 0.6f);
  EXPECT_FLOAT_EQ(partner.blue, 1.0f);
}

TEST_F(GradientEditorTest, WithoutASourceTheCurrentGradientIsCopied) {
  ASSERT_EQ(editorEngine_.current.ColourPoints().AddKey(OwnColour(0.0f, 1, 0, 0)), 0u);
  ASSERT_EQ(editorEngine_.current.ColourPoints().AddKey(OwnColour(0.4f, 0, 1, 0)), 0u);
  ASSERT_EQ(editorEngine_.current.ColourPoints().AddKey(OwnColour(1.0f, 0, 0, 1)), 0u);
  ASSERT_NE(OpenEditor(), nullptr);
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 3);
  EXPECT_NE(editor_->GetWorkingGradient(), &editorEngine_.current);
  // Both swatches show the engine's colours; the opening asks for its sound.
  EXPECT_EQ(ColourOfControl(gi::kFirstSwatch), editorEngine_.first);
  EXPECT_EQ(ColourOfControl(gi::kSecondSwatch), editorEngine_.second);
  CloseEditor();
  // Without an engine's gradient the pane does not open.
  editorEngine_.hasCurrent = false;
  // The pane is made by hand here, because OpenEditor records a test failure for any opening
  // status but 0 and this opening is meant to be refused.
  PaneMaker maker = FindPaneMaker(static_cast<PaneId>(gi::kPane));
  std::unique_ptr<CKV4GradientPane> pane(
      dynamic_cast<CKV4GradientPane*>(maker(static_cast<PaneId>(gi::kPane))));
  pane->destroyWhenClosed = 0;
  ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
  // With hasCurrent false the engine still answers 0 but leaves the caller's pointer alone, so the
  // pane has to notice the missing gradient by the pointer. The source argument is 0, which sends
  // it to the engine in the first place.
  EXPECT_EQ(pane->Open(0, 1, 0, &owner_), 24u);
  EXPECT_EQ(pane->open, 0u);
}

TEST_F(GradientEditorTest, TheTitleDropsATrailingEllipsis) {
  ASSERT_NE(OpenEditor(), nullptr);
  auto* title =
      dynamic_cast<CTxWidget*>(editor_->GetTransformWidget()->FindChildById(kPaneTitleTextId));
  ASSERT_NE(title, nullptr);
  // The text is compared as a u16string, so the characters are compared and not two addresses.
  gCString text;
  title->GetText(text);
  EXPECT_EQ(std::u16string(text.Text()), u"Edit Gradient");
}

// The bar's span runs from x = 10 to width - 10, both ends included, and a click's position is (x
// - 10) / (width - 20). On a bar 220 wide, x = 110 gives 100 / 200 = 0.5. One width serves both
// kinds, so the alpha bar must be as wide as the colour bar, and width - 20 must divide by 4 for
// the quarter to come out exactly.
TEST_F(GradientEditorTest, BarClicksAddPointsOnlyInsideTheSpan) {
  ASSERT_NE(OpenEditor(), nullptr);
  const int32_t width = editor_->GetColourBar()->GetWidth();
  struct Case {
    int32_t kind;
    int32_t x;
    bool adds;
    float position;
  };
  // The rows share one editor and their points add up: the colour count goes from 2 to 5 and the
  // alpha count from 2 to 3. That is why each round takes its count afresh.
  const Case cases[] = {
      {0, 9, false, 0.0f},
      {0, width - 9, false, 0.0f},
      {0, 10, true, 0.0f},
      {0, width - 10, true, 1.0f},
      {0, 10 + (width - 20) / 2, true, 0.5f},
      {1, 5, false, 0.0f},
      {1, 10 + (width - 20) / 4, true, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " x " << c.x);
    CGradientDef& g = *editor_->GetWorkingGradient();
    const int32_t before = c.kind == 0 ? g.ColourPoints().Count() : g.AlphaPoints().Count();
    // Read before the click, this is the id the new point will get. Its index would not do, as the
    // list is kept in position order and the point may land anywhere in it.
    const uint32_t nextId = PeekGradientPointId();
    ClickBar(c.kind, c.x);
    const int32_t after = c.kind == 0 ? g.ColourPoints().Count() : g.AlphaPoints().Count();
    EXPECT_EQ(after, before + (c.adds ? 1 : 0));
    if (!c.adds) continue;
    KVPointHead* added = g.FindPoint(nextId);
    ASSERT_NE(added, nullptr);
    EXPECT_FLOAT_EQ(added->position, c.position);
    // The new marker is made and selected.
    ASSERT_NE(editor_->GetSelection(), nullptr);
    EXPECT_EQ(editor_->GetSelection()->GetPointId(), nextId);
    EXPECT_EQ(editor_->GetBar(c.kind)->GetChildCount(), 2 * after);
  }
  // The colour added in the middle of black to black is black, its own colour.
  const KVGradientPoint* middle = nullptr;
  // The exact comparison finds the point because 0.5 is represented exactly and one row of the
  // table adds a colour point there; the others lie at 0 or 1.
  for (const KVGradientPoint& p : editor_->GetWorkingGradient()->ColourPoints())
    if (p.position == 0.5f) middle = &p;
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->colourSource, kGradientOwnColour);
}

// Presses delivered as the window delivers them: on the bar's empty part a click adds a point,
// on a marker the marker takes the press (its mask, inside included) and no point is added.
TEST_F(GradientEditorTest, RealPressesReachTheBarAndTheMarkers) {
  ASSERT_NE(OpenEditor(), nullptr);
  // A press handler may wait for the release inside its own call, so the third tick lets the
  // button go from within. The release after the queue is empty covers a press during which fewer
  // ticks ran. onTick holds a reference to the local ticks, so it has to be cleared before this
  // lambda returns.
  const auto press = [&](CWidget* widget, IPoint local) {
    PointAt(widget, local);
    int ticks = 0;
    app_->onTick = [&](int) {
      if (++ticks == 3) backend_.InjectButton(plat::vk::LButton, false);
    };
    backend_.InjectButton(plat::vk::LButton, true);
    plat::Message m;
    while (backend_.PeekMessage(m)) CWinWindow::DispatchWindowMessage(m);
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    while (backend_.PeekMessage(m)) CWinWindow::DispatchWindowMessage(m);
  };
  CWidget* bar = editor_->GetColourBar();
  press(bar, {80, bar->GetHeight() / 2});
  ASSERT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 3);
  // The middle of the last marker: selected by its own press, nothing added.
  CKV4GradientPoint* last = ColourMarkerAt(2);
  // The click on the bar selected the new point at index 1. Without this check, the last marker
  // could be selected already and its press would prove nothing.
  ASSERT_NE(editor_->GetSelection(), last);
  press(last->GetWidget(), {5, 11});
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 3);
  EXPECT_EQ(editor_->GetSelection(), last);
}

TEST_F(GradientEditorTest, TwoPointsMayShareAPosition) {
  CGradientDef source;
  ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(0.0f, 0, 0, 0)), 0u);
  ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(1.0f, 1, 1, 1)), 0u);
  ASSERT_NE(OpenEditor(&source), nullptr);
  const int32_t mid = 10 + (editor_->GetColourBar()->GetWidth() - 20) / 2;
  // ClickBar calls the pane directly, so the second click also reaches the bar. A real press there
  // would be taken by the marker the first click has just put under the pointer.
  ClickBar(0, mid);
  ClickBar(0, mid);
  const CGradientDef& g = *editor_->GetWorkingGradient();
  ASSERT_EQ(g.ColourPoints().Count(), 4);
  EXPECT_FLOAT_EQ(g.ColourPoints()[1].position, 0.5f);
  EXPECT_FLOAT_EQ(g.ColourPoints()[2].position, 0.5f);
  // Both markers sit at one place.
  EXPECT_EQ(ColourMarkerAt(1)->GetWidget()->GetPosition().x,
            ColourMarkerAt(2)->GetWidget()->GetPosition().x);
}

TEST_F(GradientEditorTest, DeleteStopsAtTheLastPointAndTheButtonAtTwo) {
  ASSERT_NE(OpenEditor(), nullptr);
  CGradientDef& g = *editor_->GetWorkingGradient();
  CKV2Control* button = nullptr;
  // Three colour points: the button is enabled.
  ClickBar(0, 100);
  button = editor_->FindControl(gi::kColourDelete);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->IsEnabled(), 1u);
  ASSERT_EQ(g.ColourPoints().Count(), 3);
  // Deleting the selected one (the new point) selects the marker now at its index.
  CKV4GradientPoint* last = editor_->PointMarkers(0)[2];
  // The new point lies between the other two by position, yet its marker is at index 2, the end of
  // the marker list: PointMarkers does not follow position order as ColourMarkerAt does.
  ASSERT_EQ(editor_->GetSelection(), last);
  CWidget* handled = nullptr;
  EXPECT_EQ(editor_->OnKeyDown(nullptr, handled, gi::kKeyDelete), 0u);
  ASSERT_EQ(g.ColourPoints().Count(), 2);
  // Index 2 no longer exists after the deletion, so the selection falls back to the new end of the
  // list, index 1.
  EXPECT_EQ(editor_->GetSelection(), editor_->PointMarkers(0)[1]);
  // Two: the button is disabled, the key still deletes (the bar holds four markers).
  EXPECT_EQ(button->IsEnabled(), 0u);
  EXPECT_EQ(editor_->GetColourBar()->GetChildCount(), 4);
  EXPECT_EQ(editor_->OnKeyDown(nullptr, handled, gi::kKeyDelete), 0u);
  // The limits differ: the button stops at two points, while the key goes on down to one.
  ASSERT_EQ(g.ColourPoints().Count(), 1);
  EXPECT_EQ(editor_->GetSelection(), editor_->PointMarkers(0)[0]);
  // One: nothing happens.
  EXPECT_EQ(editor_->OnKeyDown(nullptr, handled, gi::kKeyDelete), 0u);
  EXPECT_EQ(g.ColourPoints().Count(), 1);
  EXPECT_EQ(editor_->GetColourBar()->GetChildCount(), 2);
}

TEST_F(GradientEditorTest, DeleteWithAMidpointSelectedChangesNothing) {
  ASSERT_NE(OpenEditor(), nullptr);
  ClickBar(0, 100);
  CGradientDef& g = *editor_->GetWorkingGradient();
  // A point's link is its midpoint marker. With three colour points a deletion would be allowed,
  // so it is the kind of marker that prevents it here.
  CKV4GradientPoint* midpoint = ColourMarkerAt(1)->GetLink();
  ASSERT_NE(midpoint, nullptr);
  ASSERT_EQ(editor_->SelectPointControl(midpoint, 0), 0u);
  CWidget* handled = nullptr;
  // The key answers 2 where it answered 0 for a selected point, even for the last one that cannot
  // go. DeletePoint called directly refuses a midpoint, like null, with 6.
  EXPECT_EQ(editor_->OnKeyDown(nullptr, handled, gi::kKeyDelete), 2u);
  EXPECT_EQ(g.ColourPoints().Count(), 3);
  EXPECT_EQ(editor_->GetColourBar()->GetChildCount(), 6);
  EXPECT_EQ(editor_->GetSelection(), midpoint);
  EXPECT_EQ(editor_->DeletePoint(midpoint), 6u);
  EXPECT_EQ(editor_->DeletePoint(nullptr), 6u);
  EXPECT_EQ(g.ColourPoints().Count(), 3);
}

TEST_F(GradientEditorTest, TabWalksOneKindAndWraps) {
  CGradientDef source;
  for (float p : {0.0f, 0.5f, 1.0f})
    ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(p, 0, 0, 0)), 0u);
  ASSERT_NE(OpenEditor(&source), nullptr);
  CWidget* handled = nullptr;
  // OnKeyDown has no parameter for Shift, so the key state has to be set through the backend and
  // drained before the call. Shift is released afterwards, or the next plain Tab would walk
  // backwards.
  const auto tab = [&](bool shift) {
    if (shift) backend_.InjectKey(plat::vk::Shift, true);
    Drain();
    EXPECT_EQ(editor_->OnKeyDown(nullptr, handled, gi::kKeyTab), 2u);
    if (shift) backend_.InjectKey(plat::vk::Shift, false);
    Drain();
    return editor_->GetSelection();
  };
  EXPECT_EQ(tab(false), ColourMarkerAt(1));
  EXPECT_EQ(tab(false), ColourMarkerAt(2));
  EXPECT_EQ(tab(false), ColourMarkerAt(0));  // from the last to the first
  EXPECT_EQ(tab(true), ColourMarkerAt(2));   // from the first back to the last
  EXPECT_EQ(tab(true), ColourMarkerAt(1));
  // A midpoint: Tab goes to its owner, Shift+Tab on from the owner.
  ASSERT_EQ(editor_->SelectPointControl(ColourMarkerAt(2)->GetLink(), 0), 0u);
  EXPECT_EQ(tab(false), ColourMarkerAt(2));
  ASSERT_EQ(editor_->SelectPointControl(ColourMarkerAt(2)->GetLink(), 0), 0u);
  EXPECT_EQ(tab(true), ColourMarkerAt(1));
  // Alpha points walk among themselves.
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(1), 0), 0u);
  // The source had no alpha points, so opening made two. From the second, Tab wraps to the first
  // and does not cross over to the colour points.
  EXPECT_EQ(tab(false), AlphaMarkerAt(0));
}

TEST_F(GradientEditorTest, SelectionShowsTheMidpointsOnBothSides) {
  CGradientDef source;
  for (float p : {0.0f, 0.3f, 0.6f, 1.0f})
    ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(p, 0, 0, 0)), 0u);
  ASSERT_NE(OpenEditor(&source), nullptr);
  // Tells whether the midpoint marker of the point at index is shown. That midpoint belongs to the
  // stretch between the point and the one before it, so selecting index 2 shows the midpoints of 2
  // and 3, and selecting index 0 shows that of 1.
  const auto visible = [&](int32_t index) {
    return ColourMarkerAt(index)->GetLink()->GetWidget()->IsVisible() != 0;
  };
  // The first point: only the midpoint of the second.
  EXPECT_FALSE(visible(0));
  EXPECT_TRUE(visible(1));
  EXPECT_FALSE(visible(2));
  ASSERT_EQ(editor_->SelectPointControl(ColourMarkerAt(2), 0), 0u);
  EXPECT_FALSE(visible(0));
  EXPECT_FALSE(visible(1));
  EXPECT_TRUE(visible(2));
  EXPECT_TRUE(visible(3));
  // Frames: selected 0, other colour points 1, alpha points 2.
  EXPECT_EQ(FrameOf(ColourMarkerAt(2)), 0);
  EXPECT_EQ(FrameOf(ColourMarkerAt(1)), 1);
  EXPECT_EQ(FrameOf(AlphaMarkerAt(0)), 2);
  EXPECT_EQ(FrameOf(ColourMarkerAt(3)->GetLink()), 2);
  EXPECT_EQ(ColourMarkerAt(1)->GetWidget()->GetUserData(0), 0u);
  // The panel of the kind shows, the others hide.
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(1), 0), 0u);
  CWidget* content = editor_->GetContentWidget();
  EXPECT_EQ(content->FindChildById(gi::kAlphaPanel)->IsVisible(), 1u);
  EXPECT_EQ(content->FindChildById(gi::kColourPanel)->IsVisible(), 0u);
  EXPECT_EQ(editor_->SelectPointControl(nullptr, 0), 6u);
}

TEST_F(GradientEditorTest, SlidersMoveThePointAndChangeItsValues) {
  ASSERT_NE(OpenEditor(), nullptr);
  CGradientDef& g = *editor_->GetWorkingGradient();
  // The id is kept because the slide changes the point's index from 0 to 1; afterwards the id is
  // what still identifies it.
  const uint32_t firstId = g.ColourPoints()[0].id;
  EXPECT_FLOAT_EQ(Slider(gi::kColourPosition), 0.0f);
  // Past the other point: the list is sorted again.
  SlideTo(gi::kColourPosition, 1.0f);
  EXPECT_EQ(g.ColourPoints()[1].id, firstId);
  EXPECT_FLOAT_EQ(g.ColourPoints()[1].position, 1.0f);
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(0), 0), 0u);
  SlideTo(gi::kOpacity, 0.0f);
  EXPECT_FLOAT_EQ(g.AlphaPoints()[0].alpha, 0.0f);
  EXPECT_EQ(SwatchOf(AlphaMarkerAt(0)), 0xFF000000u);
  // A slider of another kind than the selection changes nothing.
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(1)->GetLink(), 0), 0u);
  // The midpoint is selected and then left again, so a slider that still acted on the earlier
  // selection would change the midpoint value checked below.
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(0), 0), 0u);
  SlideTo(gi::kMidpointSlider, 0.2f);
  EXPECT_FLOAT_EQ(g.AlphaPoints()[1].midpoint, 0.5f);
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(1)->GetLink(), 0), 0u);
  EXPECT_FLOAT_EQ(Slider(gi::kMidpointSlider), 0.5f);
  SlideTo(gi::kMidpointSlider, 0.2f);
  EXPECT_FLOAT_EQ(g.AlphaPoints()[1].midpoint, 0.2f);
}

TEST_F(GradientEditorTest, OkReplacesTheCurrentGradientAndCancelLeavesIt) {
  for (uint32_t result : {kControlPaneOkId, kControlPaneCancelId, 0u}) {
    SCOPED_TRACE(result);
    editorEngine_.current.Clear();
    editorEngine_.sets = 0;
    // The current gradient is empty, so the editor starts with two completed points of each kind.
    // The two clicks add one each, which gives the 3 and 3 that OK hands over.
    ASSERT_NE(OpenEditor(), nullptr);
    ClickBar(0, 60);
    ClickBar(1, 200);
    ASSERT_EQ(editor_->Dismiss(result), 0u);
    EXPECT_EQ(editor_->open, 0u);
    if (result == kControlPaneOkId) {
      EXPECT_EQ(editorEngine_.sets, 1);
      EXPECT_EQ(editorEngine_.current.ColourPoints().Count(), 3);
      EXPECT_EQ(editorEngine_.current.AlphaPoints().Count(), 3);
    } else {
      EXPECT_EQ(editorEngine_.sets, 0);
      // Still 0, so neither the completion at opening nor the clicks reached the engine's
      // gradient.
      EXPECT_EQ(editorEngine_.current.ColourPoints().Count(), 0);
    }
  }
}

TEST_F(GradientEditorTest, HandedOverGradientsLoadOnlyTheFirst) {
  ASSERT_NE(OpenEditor(), nullptr);
  CGradientDef three, one;
  for (float p : {0.0f, 0.5f, 1.0f})
    ASSERT_EQ(three.ColourPoints().AddKey(OwnColour(p, 1, 0, 0)), 0u);
  ASSERT_EQ(one.ColourPoints().AddKey(OwnColour(0.2f, 0, 1, 0)), 0u);
  ASSERT_EQ(three.SetName(gCString(u"Three")), 0u);
  // The message carries the address of a local array of pointers, valid just for this call. The
  // answer is ignored, since the tests judge by the working gradient.
  const auto hand = [&](std::vector<CGradientDef*> list) {
    gCArray<CGradientDef*> array;
    for (CGradientDef* g : list) EXPECT_EQ(array.Add(g), 0u);
    (void)editor_->HandleMessage(gi::kMsgTakeGradients, 0, reinterpret_cast<uintptr_t>(&array), 1);
  };
  const CGradientDef* before = editor_->GetWorkingGradient();
  hand({});
  // A null first entry drops the whole message; the usable gradient behind it is not tried
  // instead.
  hand({nullptr, &three});
  EXPECT_EQ(editor_->GetWorkingGradient(), before);
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 2);
  hand({&three, &one});
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 3);
  EXPECT_EQ(std::u16string(editor_->GetWorkingGradient()->GetName().Text()), u"Three");
  // A copy: the list's gradient may go once the message is handled.
  three.Clear();
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 3);
}

// The shutdown must let go of the markers while their widgets still exist, so the list has to be
// empty before the pane is destroyed. After the reset, the world's CloseEditor finds no editor and
// does nothing.
TEST_F(GradientEditorTest, TheShutDownLeavesNoMarkerToTheDestructor) {
  ASSERT_NE(OpenEditor(), nullptr);
  ClickBar(0, 100);
  EXPECT_EQ(editor_->HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(editor_->GetRootWidget(), nullptr);
  EXPECT_EQ(editor_->PointMarkers(0).Count(), 0);
  editor_.reset();  // the sanitizers: no use of a released marker widget
}

}  // namespace
}  // namespace gradedit
