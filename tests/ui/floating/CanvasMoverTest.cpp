// The canvas mover over its packed tree against the real engine and canvas: its readouts, the
// typed values, the drags on the handles and the dial, the quarter-turn buttons that drag the
// pane, the symmetry guides around a pan, and a drag whose pane a command destroys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MoverWorld.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/floating/mover/MoverValues.h"

namespace moverworld {
namespace {

namespace ids = mover_ids;

class CanvasMoverTest : public MoverWorld {};

TEST_F(CanvasMoverTest, BuildsItsControlsAndReadsTheEngineWhenItOpens) {
  for (uint32_t id : {ids::kClose, ids::kZoomHandle, ids::kZoomIn, ids::kPanHandle, ids::kZoomOut,
                      ids::kTurn90, ids::kTurn180, ids::kTurn270, ids::kTurn0, ids::kRotation})
    EXPECT_NE(pane_->FindControl(id), nullptr) << id;
  ASSERT_NE(pane_->GetZoomReadout(), nullptr);
  ASSERT_NE(pane_->GetRotationReadout(), nullptr);
  ASSERT_NE(pane_->GetDial(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_NE(pane_->GetLabel(i), nullptr) << i;
  // The quarter-turn buttons' tips name their angle; they go one step darker when pressed.
  auto* turn = dynamic_cast<CKV2Button*>(pane_->FindControl(ids::kTurn180));
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(std::u16string(turn->GetLabel().Text()), u"Turn the canvas to 180°");
  EXPECT_EQ(turn->GetHoverValue(), 200.0f);
  // Opening reads the view as the engine holds it.
  float zoom = 2.5f, turns = 0.125f;
  (void)engine_->HandleMessage(ids::kMsgZoom, 0, reinterpret_cast<uint64_t>(&zoom), 1);
  (void)engine_->HandleMessage(ids::kMsgRotation, 0, reinterpret_cast<uint64_t>(&turns), 1);
  ASSERT_EQ(pane_->Close(0, 1, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, &owner_), 0u);
  EXPECT_EQ(TextOf(pane_->GetZoomReadout()), u"250%");
  EXPECT_EQ(TextOf(pane_->GetRotationReadout()), u"45°");
}

TEST_F(CanvasMoverTest, ReadoutsShowHeldAndReducedValues) {
  struct Zoom {
    float zoom;
    const char16_t* text;
  };
  for (const Zoom& z : {Zoom{0.001f, u"5%"}, Zoom{12.0f, u"800%"}, Zoom{0.5f, u"50%"}}) {
    ASSERT_EQ(pane_->ShowZoom(z.zoom, 0), 0u);
    EXPECT_EQ(TextOf(pane_->GetZoomReadout()), z.text) << z.zoom;
  }
  struct Turn {
    float turns;
    const char16_t* text;
  };
  for (const Turn& t :
       {Turn{-0.25f, u"270°"}, Turn{0.9999f, u"0°"}, Turn{1.0f, u"0°"}, Turn{0.3f, u"108°"}}) {
    ASSERT_EQ(pane_->ShowRotation(t.turns, 0), 0u);
    EXPECT_EQ(TextOf(pane_->GetRotationReadout()), t.text) << t.turns;
  }
  // The engine's notices after a change reach the readouts while the pane shows.
  float zoom = 1.5f;
  (void)pane_->HandleMessage(ids::kMsgZoom, 0, reinterpret_cast<uint64_t>(&zoom), 1);
  EXPECT_EQ(TextOf(pane_->GetZoomReadout()), u"150%");
  // A notice without the act flag is a question, not a change.
  zoom = 3.0f;
  (void)pane_->HandleMessage(ids::kMsgZoom, 0, reinterpret_cast<uint64_t>(&zoom), 0);
  EXPECT_EQ(TextOf(pane_->GetZoomReadout()), u"150%");
}

TEST_F(CanvasMoverTest, TypedValuesAreHeldAndSentInsideTheBracket) {
  struct Row {
    uint32_t control;
    const char16_t* text;
    uint32_t message;
    float sent;
  };
  const Row rows[] = {
      {ids::kZoomHandle, u"1000", ids::kMsgZoom, 8.0f},
      {ids::kZoomHandle, u"letters", ids::kMsgZoom, 0.05f},
      {ids::kZoomHandle, u"nan", ids::kMsgZoom, 0.05f},
      {ids::kZoomHandle, u"inf", ids::kMsgZoom, 0.05f},
      {ids::kZoomHandle, u"150", ids::kMsgZoom, 1.5f},
      {ids::kRotation, u"450", ids::kMsgRotation, 1.0f},
      {ids::kRotation, u"-30", ids::kMsgRotation, 0.0f},
      {ids::kRotation, u"nan", ids::kMsgRotation, 0.0f},
      {ids::kRotation, u"90", ids::kMsgRotation, 0.25f},
  };
  for (const Row& r : rows) {
    tap_.heard.clear();
    tap_.depthAtRotation.clear();
    const int recorded = recorder_.xforms;
    MoverPromptStandIn prompt;
    ASSERT_EQ(AddCustomData(&prompt.CustomData(), ids::kPromptKey, r.control), 0u);
    gCString text(r.text);
    (void)pane_->HandleMessage(ids::kMsgPromptText, reinterpret_cast<uint64_t>(&prompt),
                               reinterpret_cast<uint64_t>(&text), 1);
    EXPECT_EQ(tap_.Story(), r.message == ids::kMsgZoom ? "(Z)" : "(R)") << r.sent;
    const std::vector<float> sets = tap_.Sets(r.message);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_FLOAT_EQ(sets[0], r.sent);
    EXPECT_TRUE(
        std::isfinite(r.message == ids::kMsgZoom ? Canvas()->GetZoom() : Canvas()->GetRotation()));
    if (r.message == ids::kMsgRotation) {
      EXPECT_EQ(tap_.depthAtRotation, std::vector<int32_t>{1}) << "turned about the view centre";
    }
    EXPECT_EQ(recorder_.xforms, recorded + 1);
  }
  EXPECT_EQ(RotateAboutViewCentre::Depth(), 0);
  EXPECT_EQ(Canvas()->GetViewDragging(), 0u);
  // A result without the record is ignored.
  tap_.heard.clear();
  MoverPromptStandIn bare;
  gCString text(u"200");
  (void)pane_->HandleMessage(ids::kMsgPromptText, reinterpret_cast<uint64_t>(&bare),
                             reinterpret_cast<uint64_t>(&text), 1);
  EXPECT_EQ(tap_.Story(), "");
}

TEST_F(CanvasMoverTest, AZoomPressThatNeverMovesFourPixelsOpensThePrompt) {
  float zoom = 1.25f;
  (void)engine_->HandleMessage(ids::kMsgZoom, 0, reinterpret_cast<uint64_t>(&zoom), 1);
  tap_.heard.clear();
  const IPoint at = CentreOf(ids::kZoomHandle);
  Drag(at, {{at.x + 3, at.y}, {at.x + 3, at.y + 9}, {at.x - 3, at.y + 1}});
  EXPECT_TRUE(tap_.Sets(ids::kMsgZoom).empty());
  ASSERT_EQ(ui_.prompts.size(), 1u);
  EXPECT_EQ(ui_.prompts[0].textId, ids::kZoomPromptText);
  EXPECT_EQ(ui_.prompts[0].text, u"125");
  EXPECT_EQ(ui_.prompts[0].key, static_cast<int64_t>(ids::kZoomHandle));
  EXPECT_TRUE(std::find(ui_.commands.begin(), ui_.commands.end(), ids::kCmdStringPrompt) !=
              ui_.commands.end());
  // The bracket still closes what it opened: the drag frame ran, with nothing in between.
  EXPECT_EQ(tap_.Story(), "()");
}

TEST_F(CanvasMoverTest, AZoomDragAddsAPercentAPixelOnceStarted) {
  const IPoint at = CentreOf(ids::kZoomHandle);
  std::vector<float> opacity;
  CTimeStep* fade = pane_->GetFadeStep();
  // The button's own wait ticks once before the press reaches the pane: the first point is the
  // press point again.
  Drag(at, {at, {at.x + 4, at.y}, {at.x + 30, at.y + 20}, {at.x - 10, at.y}});
  const std::vector<float> sets = tap_.Sets(ids::kMsgZoom);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_FLOAT_EQ(sets[0], 1.04f);
  EXPECT_FLOAT_EQ(sets[1], 1.30f);
  EXPECT_FLOAT_EQ(sets[2], 0.90f);
  EXPECT_EQ(tap_.Story(), "(ZZZ)");
  EXPECT_FLOAT_EQ(Canvas()->GetZoom(), 0.9f);
  EXPECT_EQ(recorder_.xforms, 1);
  EXPECT_TRUE(ui_.prompts.empty()) << "a drag is no click";
  (void)fade;
  (void)opacity;
}

TEST_F(CanvasMoverTest, ADialDragWithShiftSendsTwentyFourthsAndJumpsAtNineOClock) {
  CImWidget* dial = pane_->GetDial();
  ASSERT_NE(dial, nullptr);
  const float c = static_cast<float>(dial->GetWidth() - 1) / 2.0f;
  const float r = c * 0.87f;
  // From 3 o'clock clockwise (y grows downwards) past 9 o'clock to 12.
  std::vector<IPoint> path;
  for (int step = 1; step <= 30; ++step) {
    const double a = step * 3.14159265 * 1.5 / 30.0;
    path.push_back(InRoot(ids::kDial, {static_cast<int32_t>(std::lround(c + r * std::cos(a))),
                                       static_cast<int32_t>(std::lround(c + r * std::sin(a)))}));
  }
  const IPoint press = InRoot(
      ids::kDial, {static_cast<int32_t>(std::lround(c + r)), static_cast<int32_t>(std::lround(c))});
  backend_.InjectKey(plat::vk::Shift, true);
  Drag(press, path);
  backend_.InjectKey(plat::vk::Shift, false);
  const std::vector<float> sets = tap_.Sets(ids::kMsgRotation);
  ASSERT_GE(sets.size(), 10u);
  bool jumped = false;
  for (size_t i = 0; i < sets.size(); ++i) {
    const float twentyFourths = sets[i] * 24.0f;
    EXPECT_NEAR(twentyFourths, std::round(twentyFourths), 1e-4) << i;
    if (i > 0 && std::fabs(sets[i] - sets[i - 1]) > 0.5f) jumped = true;
  }
  EXPECT_TRUE(jumped) << "atan2 crosses from pi to -pi at 9 o'clock";
  // Every rotation turned about the view's centre, and the canvas holds the last one reduced.
  for (int32_t depth : tap_.depthAtRotation) EXPECT_EQ(depth, 1);
  EXPECT_NEAR(Canvas()->GetRotation(), ReduceTurns(sets.back()), 1e-5);
  EXPECT_EQ(tap_.Story().front(), '(');
  EXPECT_EQ(tap_.Story().back(), ')');
  EXPECT_EQ(Canvas()->GetViewDragging(), 0u);
}

TEST_F(CanvasMoverTest, QuarterTurnButtonsDragThePaneAfterFivePixelsExceptZero) {
  struct Row {
    uint32_t id;
    bool drags;
    float turns;
  };
  for (const Row& r : {Row{ids::kTurn90, true, 0.25f}, Row{ids::kTurn180, true, 0.5f},
                       Row{ids::kTurn270, true, 0.75f}, Row{ids::kTurn0, false, 0.0f}}) {
    Place(*pane_, 320.0f, 200.0f);
    tap_.heard.clear();
    const FPoint before = pane_->GetTransformWidget()->GetCentre();
    const IPoint at = CentreOf(r.id);
    Drag(at, {{at.x + 6, at.y}, {at.x + 26, at.y + 10}, {at.x + 40, at.y + 10}, {at.x + 50, at.y}});
    const FPoint after = pane_->GetTransformWidget()->GetCentre();
    const bool moved = after.x != before.x || after.y != before.y;
    EXPECT_EQ(moved, r.drags) << r.id;
    // A press that dragged the pane sends no rotation; one that could not ends as no click.
    EXPECT_TRUE(tap_.Sets(ids::kMsgRotation).empty()) << r.id;
    // A click (no movement) sets the angle.
    tap_.heard.clear();
    const IPoint now = CentreOf(r.id);
    Drag(now, {});
    EXPECT_EQ(tap_.Story(), "(R)") << r.id;
    const std::vector<float> sets = tap_.Sets(ids::kMsgRotation);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], r.turns);
  }
}

TEST_F(CanvasMoverTest, APanDragMovesTheViewAndHidesTheSymmetryGuides) {
  CPaintSymmetryManager* symmetry = symmetryHost_.symmetry;
  auto* guides = new CWidget();
  (void)guides->SetSize(kWidth, kHeight, 0);
  guides->SetVisible(1, 0);
  ASSERT_EQ(view_->AddChild(guides, 0), 0u);
  symmetry->AttachBackdrop(guides);
  symmetry->SetActive(1, 0);
  ASSERT_TRUE(symmetry->GuidesShowing());
  errors_.symmetryUi.clear();
  const IRect before = Canvas()->GetViewRect();
  const IPoint at = CentreOf(ids::kPanHandle);
  std::vector<uint32_t> during;
  // A purely vertical pan starts too.
  Drag(at, {at, {at.x, at.y + 4}, {at.x, at.y + 14}, {at.x + 7, at.y + 14}}, [&](int n) {
    if (n == 3) during = errors_.symmetryUi;
  });
  EXPECT_EQ(during, std::vector<uint32_t>{0}) << "the control hides for the drag";
  // Shown again after the drag, and once more as symmetry painting is switched on again.
  EXPECT_EQ(errors_.symmetryUi, (std::vector<uint32_t>{0, 1, 1}));
  EXPECT_EQ(symmetry->IsActive(), 1u);
  EXPECT_TRUE(symmetry->GuidesShowing());
  std::vector<IPoint> pans;
  for (const MoverHeard& h : tap_.heard)
    if (h.id == ids::kMsgPan) pans.push_back(h.point);
  ASSERT_EQ(pans.size(), 3u);
  EXPECT_EQ(pans[0].x, 0);
  EXPECT_EQ(pans[0].y, 4);
  EXPECT_EQ(pans[1].y, 10);
  EXPECT_EQ(pans[2].x, 7);
  EXPECT_EQ(tap_.Story(), "(PPP)");
  const IRect after = Canvas()->GetViewRect();
  EXPECT_EQ(after.left - before.left, 7);
  EXPECT_EQ(after.top - before.top, 14);
  symmetry->AttachBackdrop(nullptr);
}

TEST_F(CanvasMoverTest, ADragWhosePaneACommandDestroysStillEndsTheViewChange) {
  // A stroke the journal holds, so that Undo has something to do.
  auto* layer = dynamic_cast<CLayer*>(Canvas()->GetLayerManager().GetLayer(0));
  ASSERT_NE(layer, nullptr);
  if (layer->GetFresh()) {
    ASSERT_EQ(GetUndoJournal()->BeginRecord(kUndoFirstStrokeLayer, 0, 0), kStatusOk);
    ASSERT_EQ(GetUndoJournal()->EndRecord(), kStatusOk);
    layer->SetFresh(0);
  }
  const IRect rect{10, 10, 40, 30};
  ASSERT_EQ(Canvas()->UndoBeginTileRecord(kUndoTiles), kStatusOk);
  ASSERT_EQ(Canvas()->UndoSaveTilesInRect(layer, rect), kStatusOk);
  const PaintCell cell{0xFF2040A0u, 9, 0, 0};
  CPaintCellNav nav(&layer->Cells(), &rect);
  nav.Fill(&cell);
  ASSERT_EQ(Canvas()->UndoFlushRecord(), kStatusOk);
  ASSERT_NE(layer->Cells().PeekCell(20, 20), nullptr);
  const uint64_t painted = PaintCellBits(*layer->Cells().PeekCell(20, 20));

  const IPoint at = CentreOf(ids::kZoomHandle);
  // A scripted command at the third tick of the drag takes the pane away.
  Drag(at, {{at.x + 10, at.y}, {at.x + 20, at.y}, {at.x + 30, at.y}, {at.x + 40, at.y}},
       [&](int n) {
         if (n == 3) pane_.reset();
       });
  ASSERT_EQ(pane_, nullptr);
  const std::string story = tap_.Story();
  ASSERT_FALSE(story.empty());
  EXPECT_EQ(story.front(), '(');
  EXPECT_EQ(story.back(), ')') << "the view change ends on every way out";
  EXPECT_EQ(recorder_.xforms, 1);
  (void)engine_->HandleMessage(0xFF000007u, 0, 0, 1);  // Undo
  const PaintCell* after = layer->Cells().PeekCell(20, 20);
  EXPECT_TRUE(after == nullptr || PaintCellBits(*after) != painted) << "Undo works";
}

TEST_F(CanvasMoverTest, APlainInterfaceColourTintsTheHoverButNotTheReadout) {
  // Saturation 0.2 exactly: plain.
  const uint32_t colour = 0xFF997A7Au;
  ASSERT_TRUE(IsPlainColour(colour));
  ui_.tint = colour;
  ASSERT_EQ(pane_->SetColour(colour, 0), 0u);
  EXPECT_EQ(pane_->GetDialColour(), ids::kPlainTint);
  CImWidget* dial = pane_->GetDial();
  ASSERT_NE(dial, nullptr);
  // The readout's redraw takes the interface colour as it is, at the stored highlight.
  (void)dial->SetUserData(0, 255);
  ASSERT_EQ(pane_->ShowRotation(0.1f, 0), 0u);
  EXPECT_EQ(pane_->GetLastDialColour(), BlendDialColour(DialTint(colour), 255));
  // The heartbeat's redraw takes the dial colour: the pointer rests on the dial.
  (void)dial->SetUserData(0, 0);
  const IPoint on = InRoot(ids::kDial, {dial->GetWidth() / 2, 4});
  PointAt(on.x, on.y);
  for (int i = 0; i < 40; ++i) {
    Advance(20);
    (void)CKV3CanvasMoverPane::OnDialHeartbeat(pane_.get(), dial);
  }
  EXPECT_EQ(dial->GetUserData(0), 255u);
  EXPECT_EQ(pane_->GetLastDialColour(), BlendDialColour(DialTint(ids::kPlainTint), 255));
  // Away from the dial the highlight goes back to rest and the dial to light grey.
  PointAt(5, 5);
  for (int i = 0; i < 40; ++i) {
    Advance(20);
    (void)CKV3CanvasMoverPane::OnDialHeartbeat(pane_.get(), dial);
  }
  EXPECT_EQ(dial->GetUserData(0), 0u);
  EXPECT_EQ(pane_->GetLastDialColour(), ids::kRestGrey);
}

TEST_F(CanvasMoverTest, TheDialMarksTheRotationWithItsBlackTick) {
  CImWidget* dial = pane_->GetDial();
  ASSERT_NE(dial, nullptr);
  CImage* image = dial->GetImage();
  ASSERT_NE(image, nullptr);
  const float c = static_cast<float>(image->GetWidth() - 1) / 2.0f;
  const float rr = c - 0.8f;
  // Just inside the outer edge, on tick 0's line: the darkest of the pixels around the point,
  // as an anti-aliased line may fall between two.
  const auto at = [&](float turns, bool darkest) {
    const float t = turns * 6.2831855f;
    CImNav nav(image);
    const int32_t x = static_cast<int32_t>(std::lround(c + std::sin(t) * (rr - 3.0f)));
    const int32_t y = static_cast<int32_t>(std::lround(c - std::cos(t) * (rr - 3.0f)));
    uint32_t out = nav.Row(y)[x];
    if (darkest)
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
          if ((nav.Row(y + dy)[x + dx] & 0xFFu) < (out & 0xFFu)) out = nav.Row(y + dy)[x + dx];
    return out;
  };
  struct Row {
    float turns;
  };
  for (const Row& r : {Row{0.0f}, Row{0.25f}, Row{0.6f}}) {
    ASSERT_EQ(pane_->DrawDial(image, 0.735f, r.turns, ids::kRestGrey), 0u);
    const uint32_t mark = at(r.turns, true);
    EXPECT_LT(mark & 0xFFu, 0x90u) << r.turns << " the black tick";
    // Half a tick step away there is no tick: the dial's own grey.
    const uint32_t between = at(r.turns + 1.0f / 144.0f, false);
    EXPECT_EQ(between & 0xFFFFFFu, 0xEBEBEBu) << r.turns;
  }
  // The ring's mask stays: the centre and the corners are clear.
  CImNav nav(image);
  EXPECT_EQ(nav.Row(static_cast<int32_t>(c))[static_cast<int32_t>(c)] >> 24, 0u);
  EXPECT_EQ(nav.Row(0)[0] >> 24, 0u);
}

TEST_F(CanvasMoverTest, AfterTheShutDownNoticesReachNoWidget) {
  (void)pane_->HandleMessage(kMsgPaneShutDown, 0, 0, 1);
  EXPECT_TRUE(pane_->GetControls().Count() == 0);
  pane_->DestroyContents();
  // The engine's notices after a change still come; the pane has nothing left to draw.
  float zoom = 2.0f;
  (void)pane_->HandleMessage(ids::kMsgZoom, 0, reinterpret_cast<uint64_t>(&zoom), 1);
  (void)pane_->HandleMessage(ids::kMsgNewPainting, 0, 0, 1);
  EXPECT_EQ(pane_->ShowRotation(0.5f, 1), 0u);
  EXPECT_EQ(pane_->GetDial(), nullptr);
}

}  // namespace
}  // namespace moverworld
