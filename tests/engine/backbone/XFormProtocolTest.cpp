// The transform overlay's state and its protocol with the owner of the object it transforms:
// beginning, ending, applying, cancelling, showing, snapping and the messages that end it.
#include <cmath>

#include "XFormTestSupport.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/image/CImage.h"
#include "platform/Clock.h"

namespace xform60test {
namespace {

using Phases = std::vector<int32_t>;

// Phases met below: 0 as a transform begins, 3 after a change, 7 on hiding or showing, 11 before
// the end of an apply, 10 before the end of a cancel, 1 at the end. The last argument of
// HandleMessage is 1 to act on a message and 0 to read.
class XFormProtocol : public XFormStand {};

// At lightness 0.8, full saturation leaves channels between 0.6 and 1.0, so red FF0000 becomes
// FF9999; a grey has no saturation and lands on 0.8 * 255 = 204, CC, in each channel. The top byte
// 80 is the alpha.
TEST_F(XFormProtocol, TheOutlineTakesItsColourFromTheAccent) {
  struct Case {
    uint32_t accent;
    uint32_t colour;
  };
  // Any grey is a light grey; a colour keeps its hue and saturation at lightness 0.8.
  const Case cases[] = {{0x808080, 0x80CCCCCC},
                        {0x000000, 0x80CCCCCC},
                        {0xFF0000, 0x80FF9999},
                        {0x0000FF, 0x809999FF}};
  for (const Case& c : cases) {
    accentUi.accent = c.accent;
    Owner owner(&calls, "a");
    Begin(owner, Rect());
    EXPECT_EQ(Xf().GetColour(), c.colour) << std::hex << c.accent;
    // The owner is a local of this pass and the overlay holds its address, so the transform must
    // end before the pass does.
    Xf().Apply();
  }
  // The interface announces a new accent while a transform runs.
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  uint32_t green = 0x00FF00;
  // Here b is the address of the new accent, and the colour changes without beginning again.
  EXPECT_EQ(Xf().HandleMessage(0xFF001122, 0, Ptr(&green), 1), 0);
  EXPECT_EQ(Xf().GetColour(), 0x8099FF99u);
}

TEST_F(XFormProtocol, BeginningAnotherEndsTheFirstBeforeTheSecondBegins) {
  Owner first(&calls, "first"), second(&calls, "second");
  Begin(first, Rect());
  Begin(second, Rect(15));
  // Exactly three calls: the replaced owner hears phase 1 alone, with neither the 11 of an apply
  // nor the 10 of a cancel before it.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].who, "first");
  EXPECT_EQ(calls[0].phase, 0);
  EXPECT_EQ(calls[1].who, "first");
  EXPECT_EQ(calls[1].phase, 1);
  EXPECT_EQ(calls[2].who, "second");
  EXPECT_EQ(calls[2].phase, 0);
  EXPECT_EQ(Xf().GetTarget(), &second);
  // Rect gives flags 7 by default, so 15 can only have come from the second record.
  EXPECT_EQ(Xf().GetRecord().flags, 15u);
}

TEST_F(XFormProtocol, TheToolBeforeComesBackAndTheMoveToolIsOnlyAnnounced) {
  Owner owner(&calls, "a");
  ASSERT_EQ(CurrentToolId(), 4900u);
  Begin(owner, Rect());
  EXPECT_EQ(CurrentToolId(), 4910u) << "the move tool while the object moves";
  EXPECT_EQ(Xf().GetPreviousTool(), 4900u);
  EXPECT_TRUE(UiHeard(0xFF001140, 1)) << "the transform is announced";
  EXPECT_TRUE(UiHeard(0xFF00113D, 0));
  Xf().Apply();
  EXPECT_EQ(CurrentToolId(), 4900u);
  EXPECT_EQ(owner.Phases(), (Phases{0, 11, 1}));

  // With the move tool current before, the end only says the transform is over.
  ASSERT_EQ(Send(engine_msg::kSelectTool, 4910), 0);
  Begin(owner, Rect());
  // Cleared after the beginning, so that the loop below looks only at what the end sends.
  accentUi.seen.clear();
  Xf().Apply();
  EXPECT_EQ(CurrentToolId(), 4910u);
  EXPECT_TRUE(UiHeard(0xFF001140, 1));
  for (const auto& s : accentUi.seen) EXPECT_NE(s.id, engine_msg::kSelectTool);

  // Flag 128 begins without the announcement.
  Xf().Apply();
  accentUi.seen.clear();
  // 7 | 128 keeps the usual flags and adds the quiet one: 0xFF001140 still goes out, but with b 0
  // instead of 1.
  Begin(owner, Rect(7 | 128));
  EXPECT_TRUE(UiHeard(0xFF001140, 0));
  EXPECT_FALSE(UiHeard(0xFF001140, 1));
}

// The start offset is not zero, so going back to the start record can be told from merely clearing
// the offset.
TEST_F(XFormProtocol, CancelHandsTheStartRecordThenEnds) {
  Owner owner(&calls, "a");
  CXFormParams start = Rect();
  start.offset = {4.0f, -3.0f};
  Begin(owner, start);
  // Corners start from the bounds moved by the offset.
  EXPECT_EQ(Xf().GetRecord().corners[2].x, 154.0f);
  EXPECT_EQ(Xf().GetRecord().corners[2].y, 72.0f);
  CWidget* handled = nullptr;
  // This key code moves the object one unit right, from 4 to 5, and is heard as phase 3; the
  // cancel then has a change to undo. Key 27 below is Escape.
  ASSERT_EQ(CXFormOverlayManager::OnKeyDown(xf, overlay, handled, 0xFFFFFF01u), kStatusOk);
  EXPECT_EQ(Xf().GetRecord().offset.x, 5.0f);
  ASSERT_EQ(CXFormOverlayManager::OnKeyDown(xf, overlay, handled, 27), kStatusOk);
  EXPECT_EQ(owner.Phases(), (Phases{0, 3, 10, 1}));
  // calls[0] is the beginning and calls[1] the key's move, so the cancel's two calls are at 2 and
  // 3.
  EXPECT_EQ(calls[2].record.offset.x, 4.0f)
      << "phase 10 carries the record the transform began with";
  EXPECT_EQ(calls[3].record.offset.x, 4.0f) << "and so does the end";
  EXPECT_FALSE(Xf().IsActive());
  EXPECT_EQ(Xf().GetAlpha(), 0u);
  EXPECT_EQ(overlay->GetClickThreshold(), 256u) << "the widget lets the pointer through again";
}

// The callback gets the overlay's record by pointer and may rewrite it. The left edge is at 50, so
// the owner's 40 puts the corner at 90, where the overlay's own 1 would have put it at 51.
TEST_F(XFormProtocol, AnOwnersEditDuringAChangeIsDrawnAtOnce) {
  Owner owner(&calls, "a");
  owner.onCall = [](CXFormParams* record, int32_t phase) {
    if (phase == 3) record->offset = {40.0f, 0.0f};
  };
  Begin(owner, Rect());
  Xf().EditRecord().offset = {1.0f, 0.0f};
  Xf().UpdateClient();
  EXPECT_EQ(Xf().GetRecord().offset.x, 40.0f);
  EXPECT_FLOAT_EQ(Xf().GetViewCorners()[0].x, 90.0f) << "the owner's offset, not the overlay's";
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. With snapping off, the same
// offset stays 2.5.
TEST_F(XFormProtocol, OffsetsSnapToWholeUnitsUnlessSwitchedOff) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  Xf().EditRecord().offset = {2.5f, -2.5f};
  Xf().UpdateClient();
  EXPECT_EQ(Xf().GetRecord().offset.x, 3.0f);
  EXPECT_EQ(Xf().GetRecord().offset.y, -3.0f);
  uint32_t off = 0;
  EXPECT_EQ(Send(0xFF00113F, Ptr(&off)), 0);
  // Starts at 7 so that the 0 read back must have been written by the answer.
  uint32_t read = 7;
  EXPECT_EQ(Send(0xFF00113F, Ptr(&read), 0), 0);
  EXPECT_EQ(read, 0u);
  Xf().EditRecord().offset = {2.5f, -2.5f};
  Xf().UpdateClient();
  EXPECT_EQ(Xf().GetRecord().offset.x, 2.5f);
}

TEST_F(XFormProtocol, TheDrawingGridShiftsTheObjectByItsLeastSnap) {
  Owner owner(&calls, "a");
  // With cells of 10 the nearest lines to 53 and 153 are 50 and 150, and to 29 and 79 they are 30
  // and 80.
  Canvas().GetGridSettings().snap = 1;
  Canvas().GetGridSettings().cellSize = 10;
  Begin(owner, Rect());
  // Corners at x 53 and 153 and y 29 and 79: each snaps 3 left and 1 down.
  Xf().EditRecord().offset = {3.0f, 4.0f};
  Xf().UpdateClient();
  // The snap is added to the offset asked for: 3 - 3 = 0 across and 4 + 1 = 5 down.
  EXPECT_EQ(Xf().GetRecord().offset.x, 0.0f);
  EXPECT_EQ(Xf().GetRecord().offset.y, 5.0f);
  // Turning leaves the grid out.
  Xf().EditRecord().offset = {3.0f, 4.0f};
  Xf().UpdateClient(false);
  EXPECT_EQ(Xf().GetRecord().offset.x, 3.0f);
}

// For these messages b picks the ending: 1 applies, heard as phase 11, and 0 cancels, heard as
// phase 10. Phase 1 follows either way.
TEST_F(XFormProtocol, EndingMessagesApplyOrCancelButNotFromInsideACallback) {
  const uint32_t ids[] = {0xFF001001, 0xFF001005, 0xFF00100F, 0xFF001022, 0xFF001028,
                          0xFF00102A, 0xFF00102B, 0xFF00102C, 0xFF001138};
  for (const uint32_t id : ids) {
    for (const uint64_t b : {uint64_t{1}, uint64_t{0}}) {
      calls.clear();
      Owner owner(&calls, "a");
      Begin(owner, Rect());
      EXPECT_EQ(Xf().HandleMessage(id, 0, b, 0), 0) << "a read never ends it";
      EXPECT_TRUE(Xf().IsActive());
      EXPECT_EQ(Xf().HandleMessage(id, 0, b, 1), 0);
      EXPECT_FALSE(Xf().IsActive()) << std::hex << id;
      EXPECT_EQ(owner.Phases(), (Phases{0, b != 0 ? 11 : 10, 1})) << std::hex << id;
    }
  }
  // Inside the owner's callback the same messages change nothing.
  calls.clear();
  Owner owner(&calls, "a");
  // Only phase 3 sends the messages, from within the call UpdateClient makes. Were one obeyed
  // there, the transform would end while its owner is still being called, and the phases would
  // show more than 0 and 3.
  owner.onCall = [this](CXFormParams*, int32_t phase) {
    if (phase != 3) return;
    EXPECT_EQ(Xf().GetInCallback(), 1u);
    (void)Xf().HandleMessage(0xFF001001, 0, 1, 1);
    (void)Xf().HandleMessage(0xFF001167, 0, 0, 1);
    (void)Xf().HandleMessage(0xFF00118E, 0, 0, 1);
  };
  Begin(owner, Rect());
  Xf().UpdateClient();
  EXPECT_TRUE(Xf().IsActive());
  EXPECT_EQ(owner.Phases(), (Phases{0, 3}));
  owner.onCall = nullptr;
  // Outside the callback the two messages do act: this one calls the owner with phase 6 and leaves
  // the transform running, and the next applies and ends it, though its b is 0.
  EXPECT_EQ(Xf().HandleMessage(0xFF00118E, 0, 0, 1), 0);
  EXPECT_EQ(Xf().HandleMessage(0xFF001167, 0, 0, 1), 0);
  EXPECT_EQ(owner.Phases(), (Phases{0, 3, 6, 11, 1}));
}

TEST_F(XFormProtocol, AnotherToolAppliesButTheOverlaysOwnChoiceDoesNot) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  // The first value names the sender. The overlay selects tools itself as a transform begins and
  // ends, so a choice carrying its own id must not end the transform.
  EXPECT_EQ(Xf().HandleMessage(engine_msg::kSelectTool, Xf().Self(), 4900, 1), 0);
  EXPECT_TRUE(Xf().IsActive());
  EXPECT_EQ(Xf().HandleMessage(engine_msg::kSelectTool, 0, 4910, 1), 0);
  EXPECT_TRUE(Xf().IsActive());
  // Sent through the engine rather than straight to the overlay, so that the current tool really
  // changes and can be checked after the end.
  EXPECT_EQ(Send(engine_msg::kSelectTool, 4901), 0);
  EXPECT_FALSE(Xf().IsActive());
  EXPECT_EQ(owner.Phases(), (Phases{0, 11, 1}));
  EXPECT_EQ(CurrentToolId(), 4901u) << "the chosen tool stays, not the one before the transform";
}

TEST_F(XFormProtocol, HidingAndShowingKeepTheTransform) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  // Neither answer is 9, so the 1 must have been written by the query. The query tells whether the
  // transform is on show: it answers 0 while hidden, although the target is kept.
  uint32_t active = 9;
  EXPECT_EQ(Send(0xFF001139, Ptr(&active), 0), 0);
  EXPECT_EQ(active, 1u);
  EXPECT_EQ(Xf().HandleMessage(0xFF001137, 0, 0, 1), 0);
  EXPECT_EQ(Xf().GetAlpha(), 0u);
  EXPECT_EQ(Xf().GetOutlineValid(), 0u);
  EXPECT_EQ(overlay->GetClickThreshold(), 256u);
  EXPECT_EQ(Send(0xFF001139, Ptr(&active), 0), 0);
  EXPECT_EQ(active, 0u);
  EXPECT_EQ(Xf().HandleMessage(0xFF001137, 0, 0, 1), 0) << "hidden twice is hidden once";
  EXPECT_EQ(Xf().HandleMessage(0xFF001137, 0, 1, 1), 0);
  EXPECT_EQ(Xf().GetAlpha(), 255u);
  EXPECT_EQ(overlay->GetClickThreshold(), 0u);
  EXPECT_EQ(menuHost.popupsClosed, 1);
  // One 7 for the first hiding and one for the showing; the repeated hiding calls nobody.
  EXPECT_EQ(owner.Phases(), (Phases{0, 7, 7}));
  EXPECT_EQ(Xf().GetTarget(), &owner);
}

// A finite scale out of range is pulled to the nearest limit, 0 to 0.01 and 1e9 to 50, and the
// transform begins. A rotation that is not finite is refused before the new owner is called or the
// running transform is ended.
TEST_F(XFormProtocol, ClientRecordsThatCannotBeDividedAreHeld) {
  Owner owner(&calls, "a");
  CXFormParams zero = Rect();
  zero.scaleX = 0.0f;
  zero.scaleY = 1e9f;
  Begin(owner, zero);
  EXPECT_EQ(Xf().GetRecord().scaleX, 0.01f);
  EXPECT_EQ(Xf().GetRecord().scaleY, 50.0f);
  for (const float bad : {NAN, INFINITY}) {
    calls.clear();
    Owner refused(&calls, "b");
    CXFormParams r = Rect();
    r.rotation = bad;
    EXPECT_EQ(Xf().BeginTransform(r, &Owner::Callback, &refused, 0), kStatusBadParameter);
    EXPECT_TRUE(refused.Phases().empty());
    EXPECT_EQ(Xf().GetTarget(), &owner) << "the transform on show goes on";
  }
}

// This manager is never given a widget, yet replacing and applying call the owners in the same
// order as with one.
TEST_F(XFormProtocol, WithoutAWidgetTheObjectIsStillLetGo) {
  CXFormOverlayManager bare;
  Owner first(&calls, "first"), second(&calls, "second");
  ASSERT_EQ(bare.BeginTransform(Rect(), &Owner::Callback, &first, 0), kStatusOk);
  ASSERT_EQ(bare.BeginTransform(Rect(), &Owner::Callback, &second, 0), kStatusOk);
  EXPECT_EQ(first.Phases(), (Phases{0, 1}));
  EXPECT_EQ(bare.HandleMessage(0xFF001167, 0, 0, 1), 0);
  EXPECT_EQ(second.Phases(), (Phases{0, 11, 1}));
  EXPECT_EQ(bare.GetTarget(), nullptr);
}

TEST_F(XFormProtocol, ALayerGoingAwayIsLetGoWithoutACall) {
  CLayerBase* layer = Canvas().GetCurrentLayer();
  ASSERT_NE(layer, nullptr);
  int called = 0;
  // A lambda without captures can still reach a static, and so can serve as a plain callback
  // function; the pointer leads it to this run's count.
  static int* counter = nullptr;
  counter = &called;
  auto note = [](void*, uint64_t, CXFormParams*, int32_t) -> gCStatus {
    ++*counter;
    return kStatusOk;
  };
  ASSERT_EQ(Xf().BeginTransform(Rect(), note, layer, 0), kStatusOk);
  // The one call is phase 0. The count must stay at 1 from here on, since even phase 1 would reach
  // into the layer.
  ASSERT_EQ(called, 1);
  Xf().EndTransformOf(nullptr);
  EXPECT_TRUE(Xf().IsActive()) << "another layer leaves it alone";
  Xf().EndTransformOf(layer);
  EXPECT_EQ(called, 1) << "nothing calls into the layer being freed";
  EXPECT_FALSE(Xf().IsActive());
  EXPECT_EQ(Xf().GetTarget(), nullptr);
  EXPECT_EQ(CurrentToolId(), 4900u);
}

// The overlay deletes the images it is given, except those marked as pooled, which their maker
// must delete.
TEST_F(XFormProtocol, HandleImagesAreTheOverlaysUnlessPooled) {
  CImage* pooled = new CImage(4, 4);
  pooled->SetPooled(1);
  // Both places one image, then replaced: deleted once (the sanitizer would see a second).
  CImage* both = new CImage(5, 5);
  Xf().SetHandleImages(both, both);
  Xf().SetHandleImages(pooled, new CImage(3, 3));
  EXPECT_EQ(Xf().GetCornerImage(), pooled);
  // The pooled image is handed over again in its own place, while the 3 x 3 one is replaced by
  // nothing and is the overlay's to delete.
  Xf().SetHandleImages(pooled, nullptr);
  engine.reset();  // the pooled image stays its pool's
  EXPECT_EQ(pooled->GetWidth(), 4);
  delete pooled;
}

// The last two commands are answered with 0 like the others but never reach the host.
TEST_F(XFormProtocol, ShortcutsRunOnlyTheViewCommands) {
  menuHost.commands.clear();
  for (const uint32_t command :
       {0xB2DFA08Fu, 0xB2DFA095u, 0xB2DFA0BCu, 0xB2DFA1CEu, 0xB2DFA096u, 0xB2DFA05Au})
    EXPECT_EQ(Xf().HandleMessage(0xFF001141, 0, command, 1), 0);
  EXPECT_EQ(menuHost.commands,
            (std::vector<uint32_t>{0xB2DFA08F, 0xB2DFA095, 0xB2DFA0BC, 0xB2DFA1CE}));
}

// Beginning does not count as moving; a change does. A heartbeat 300000 after the change still
// finds the outline live and one at 301000 does not, so the wait must be exceeded, not just
// reached.
TEST_F(XFormProtocol, TheOutlineIsDrawnFaintWhileItMovesAndFullOnceStill) {
  plat::SetManualClock(true, 1000000);
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  EXPECT_EQ(Xf().GetLive(), 0u);
  Xf().EditRecord().offset = {5.0f, 0.0f};
  Xf().UpdateClient();
  EXPECT_EQ(Xf().GetLive(), 1u);
  plat::AdvanceManualClock(300000);
  EXPECT_EQ(CXFormOverlayManager::OnHeartbeat(xf, overlay), kStatusOk);
  EXPECT_EQ(Xf().GetLive(), 1u);
  plat::AdvanceManualClock(1000);
  EXPECT_EQ(CXFormOverlayManager::OnHeartbeat(xf, overlay), kStatusOk);
  EXPECT_EQ(Xf().GetLive(), 0u);
  plat::SetManualClock(false);
}

TEST_F(XFormProtocol, TheCursorQueryAnswersThePartUnderThePointer) {
  uint32_t code = 99;
  EXPECT_EQ(Send(0xFF00105C, Ptr(&code), 0), 0);
  EXPECT_EQ(code, 0u) << "nothing is transformed";
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  scripted->pointer = {100, 50};
  EXPECT_EQ(Send(0xFF00105C, Ptr(&code), 0), 0);
  EXPECT_EQ(code, kXFormCursorMove);
  // The top edge is at 25, so 15 is ten units above the object: outside it, but near enough to
  // turn it. The next point is far from every edge.
  scripted->pointer = {100, 15};
  EXPECT_EQ(Send(0xFF00105C, Ptr(&code), 0), 0);
  EXPECT_EQ(code, kXFormCursorRotate);
  scripted->pointer = {300, 250};
  EXPECT_EQ(Send(0xFF00105C, Ptr(&code), 0), 0);
  EXPECT_EQ(code, kXFormCursorPlain);
}

// What the layers and the canvas reach through their hooks.
TEST_F(XFormProtocol, TheEngineInstallsTheOverlayForTheLayersAndTheCanvas) {
  EXPECT_NE(GetLayerTransformOverlay(), DefaultLayerTransformOverlay());
  EXPECT_EQ(GetCanvasTransformOverlayHost()->GetOverlayWidget(), overlay);
  EXPECT_EQ(GetCanvasTransformOverlayHost()->GetHighlight(), &Xf().Highlight());
  struct LayerCall {
    int32_t index;
    int32_t phase;
    XFormParams state;
  };
  // Static so that the lambda needs no capture, and therefore cleared first in case the test runs
  // again in the same process.
  static std::vector<LayerCall> seen;
  seen.clear();
  XFormClient client = [](void*, int32_t index, XFormParams* state, int32_t phase) -> gCStatus {
    // The state is copied before the edit below, so the note holds what the overlay passed in. The
    // edit then shows in the record: 0x2F | 0x40 = 0x6F.
    seen.push_back({index, phase, *state});
    // The layer code turns the plain edges into free corners.
    if (phase == 0) state->flags |= 0x40;
    return kStatusOk;
  };
  XFormParams options;
  options.flags = 0x2F;
  options.rect = {10.0f, 20.0f, 60.0f, 80.0f};
  options.position = {3.0f, 4.0f};
  options.flipX = 1;
  int layer = 0;
  ASSERT_EQ(GetLayerTransformOverlay()->HandleInput(options, client, &layer, 5), kStatusOk);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].index, 5);
  EXPECT_EQ(seen[0].state.rect.right, 60.0f);
  EXPECT_EQ(Xf().GetRecord().pivotOffset.x, 3.0f) << "the layers' position is the pivot offset";
  EXPECT_EQ(Xf().GetRecord().flipH, 1u);
  EXPECT_EQ(Xf().GetRecord().flags, 0x6Fu) << "the owner's edit comes back";
  EXPECT_TRUE(GetLayerTransformOverlay()->IsOverlaySender(Xf().Self()));
  EXPECT_FALSE(GetLayerTransformOverlay()->IsOverlaySender(0));
  EXPECT_TRUE(GetLayerTransformOverlay()->HideForViewChange());
  EXPECT_FALSE(Xf().IsActive());
  GetLayerTransformOverlay()->ShowAfterViewChange();
  EXPECT_TRUE(Xf().IsActive());
  GetCanvasTransformOverlayHost()->EndTransform();
  EXPECT_EQ(seen.back().phase, 1);
  EXPECT_EQ(seen.back().index, 5);
  // The hooks outlive the engine, so its going must put the defaults back, or they would lead to
  // an overlay that no longer exists.
  engine.reset();
  EXPECT_EQ(GetLayerTransformOverlay(), DefaultLayerTransformOverlay());
  EXPECT_EQ(GetCanvasTransformOverlayHost(), DefaultCanvasTransformOverlayHost());
}

}  // namespace
}  // namespace xform60test
