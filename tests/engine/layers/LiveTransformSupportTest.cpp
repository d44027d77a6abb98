/*
 * Exercises the canvas calls that change a held layer transform, the placing of an image as a new
 * layer, views set from a script, and the host object through which the view tools reach the same
 * state. Most tests first mark a layer as held, then call the canvas or send it a message, and
 * compare the live fields with worked values. The scene's fakes record messages, redraws, commands
 * and journal entries, so what reached the outside is checked too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LayerCommandTestSupport.h"
#include "engine/layers/commands/LayerTransformHost.h"

namespace {

// A live transform of the current layer under way, as the overlay leaves it.
void HoldLive(CommandScene& s, int32_t index) {
  // The reset comes first so that the index set after it is the one that stays, with neutral
  // offsets, scales and angle to start from.
  s.Live().ResetLiveTransform();
  s.Live().layerIndex = index;
}

TEST(LiveTransformSupport, MovesAreTurnedBackByTheViewAndDividedByTheZoom) {
  CommandScene s(32, 24, 64, 48, 2);
  s.Paint(1, {4, 4, 12, 12}, 0xFF204060u);
  HoldLive(s, 1);
  s.Canvas().SetZoom(2.0f);
  s.Canvas().SetRotation(0.25f);
  const FPoint start{1.0f, 2.0f}, drag{10.0f, 0.0f};
  // The drag of (10, 0) is divided by the zoom of 2 to (5, 0), and turning it back by the quarter
  // turn of the view gives (0, -5). Added to the start (1, 2), that makes (1, -3).
  ASSERT_EQ(s.Canvas().LiveMoveLayer(1, &start, &drag), kStatusOk);
  EXPECT_NEAR(s.Live().offsetX, 1.0f, 1e-5f);
  EXPECT_NEAR(s.Live().offsetY, -3.0f, 1e-5f);
  EXPECT_FALSE(s.scene.view.invalidated.empty()) << "what moved is redrawn";
  EXPECT_GE(s.scene.view.updates, 1);
}

TEST(LiveTransformSupport, ScalesFollowTheHorizontalDragWithinLimits) {
  CommandScene s(32, 24, 64, 48, 2);
  HoldLive(s, 1);
  struct Case {
    float drag;
    float scale;
  };
  // Each 1000 units of drag add 1 to the starting scale: 500 gives 1.5, while -2000 would give -1
  // and is held at 0.05, and 40000 would give 41 and is held at 20. The last case returns to 1
  // right after 20, which shows that the scale is worked out from the start passed in and not from
  // the live value.
  const Case cases[] = {{500.0f, 1.5f}, {-2000.0f, 0.05f}, {40000.0f, 20.0f}, {0.0f, 1.0f}};
  for (const Case& c : cases) {
    const FPoint drag{c.drag, 25.0f};  // the vertical part plays no role
    ASSERT_EQ(s.Canvas().LiveScaleLayer(1, 1.0f, 1.0f, &drag), kStatusOk);
    EXPECT_FLOAT_EQ(s.Live().scaleX, c.scale) << c.drag;
    EXPECT_FLOAT_EQ(s.Live().scaleY, c.scale) << c.drag;
  }
  ASSERT_EQ(s.Canvas().LiveRotateLayer(1, 0.125f), kStatusOk);
  EXPECT_EQ(s.Live().angle, 0.125f);
}

TEST(LiveTransformSupport, APositionLockedLayerIsRefusedAndNothingIsDrawn) {
  CommandScene s(32, 24, 64, 48, 2);
  HoldLive(s, 1);
  s.Layer(1)->SetPositionLocked(1);
  // The user interface's answer to the lock message becomes the result of the refused call, so an
  // unusual number shows that it is passed through.
  s.ui.answer = 9;
  // Forgets redraws recorded during the setup, so that the empty list below speaks for the three
  // refused calls alone.
  s.scene.view.Forget();
  const FPoint start{0, 0}, drag{10, 10};
  EXPECT_EQ(s.Canvas().LiveMoveLayer(1, &start, &drag), 9u);
  EXPECT_EQ(s.Canvas().LiveScaleLayer(1, 1.0f, 1.0f, &drag), 9u);
  EXPECT_EQ(s.Canvas().LiveRotateLayer(1, 0.5f), 9u);
  EXPECT_EQ(s.ui.Count(kMsgLayerLocked), 3);
  EXPECT_EQ(s.Live().offsetX, 0.0f);
  EXPECT_EQ(s.Live().scaleX, 1.0f);
  EXPECT_EQ(s.Live().angle, 0.0f);
  EXPECT_TRUE(s.scene.view.invalidated.empty());
  // All layers (-1) has no lock of its own to ask.
  EXPECT_EQ(s.Canvas().LiveRotateLayer(-1, 0.5f), kStatusOk);
  EXPECT_EQ(s.Live().angle, 0.5f);
}

TEST(LiveTransformSupport, AnImageBecomesALayerPlacedHalfAPixelOverWhenItsCentreFallsBetween) {
  struct Case {
    int32_t w, h;
    float x, y;
  };
  // On a canvas of 200 a width of 101 leaves 49.5 on each side. Cells lie at whole positions, so
  // the live offset carries the missing half. An even size such as 100 leaves 50 and needs no
  // offset.
  const Case cases[] = {{101, 100, 0.5f, 0.0f}, {100, 99, 0.0f, 0.5f}, {100, 100, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    CommandScene s(200, 200, 240, 240, 2);
    // With layer 0 current, the new layer is expected right above it at index 1.
    s.Layers().SetCurrentIndex(0);
    CImage* image = SolidImage(c.w, c.h, 0xFF336699u);  // handed over with the message
    EXPECT_EQ(
        s.Canvas().HandleMessage(kMsgPlaceImageAsLayer, 0,
                                 static_cast<uint64_t>(reinterpret_cast<uintptr_t>(image)), 1),
        0);
    ASSERT_EQ(s.Layers().GetLayerCount(), 3) << c.w;
    EXPECT_EQ(s.Live().offsetX, c.x) << c.w;
    EXPECT_EQ(s.Live().offsetY, c.y) << c.w;
    EXPECT_EQ(s.Live().layerIndex, 1);
    EXPECT_EQ(s.Live().wholeLayer, 1u) << "placing";
    EXPECT_EQ(s.Layers().GetCurrentIndex(), 0) << "the old current layer again";
    ASSERT_EQ(s.commands.commands.size(), 1u);
    // Placing ends by starting the transform command, so the user can move the new layer at once.
    EXPECT_EQ(s.commands.commands[0].first, kCommandTransformLayer);
    EXPECT_EQ(s.engine.Count(kMsgPaintingModified), 1);
  }
  // An image without pixels places nothing.
  CommandScene s(20, 20, 40, 40, 1);
  EXPECT_EQ(s.Canvas().AddImageLayerAndTransform(new CImage()), kStatusBadParameter);
  EXPECT_EQ(s.Layers().GetLayerCount(), 1);
}

TEST(LiveTransformSupport, APlacementCancelledTakesTheLayerAwayAndCommittedRecordsIt) {
  CommandScene s(40, 30, 80, 60, 2);
  CImage* image = SolidImage(10, 10, 0xFF996633u);
  ASSERT_EQ(s.Canvas().AddImageLayerAndTransform(image), kStatusOk);
  ASSERT_EQ(s.Layers().GetLayerCount(), 3);
  // The message's value decides the outcome: 0 cancels and 1 commits. Cancelling rewinds the
  // journal, which takes the placed layer away again.
  EXPECT_EQ(s.Send(kMsgFinishTransform, 0), 0);
  EXPECT_EQ(s.Layers().GetLayerCount(), 2);
  EXPECT_TRUE(s.journal.Has("rewind"));
  EXPECT_EQ(s.Live().layerIndex, kNoLiveTransform);

  // Sets the current layer explicitly, so that the second placement has a known index of 2.
  s.Layers().SetCurrentIndex(1);
  image = SolidImage(10, 10, 0xFF996633u);
  ASSERT_EQ(s.Canvas().AddImageLayerAndTransform(image), kStatusOk);
  ASSERT_EQ(s.Live().layerIndex, 2) << "above the current layer";
  s.Live().offsetX = 4.0f;
  // Cleared here so that the count below covers only what the commit itself sends.
  s.ui.sent.clear();
  EXPECT_EQ(s.Send(kMsgFinishTransform, 1), 0);
  ASSERT_EQ(s.Layers().GetLayerCount(), 3);
  EXPECT_TRUE(s.journal.Has("snapshot 2"));
  // During a placement the old layer stays current; the commit makes the placed one current and
  // announces it once.
  EXPECT_EQ(s.Layers().GetCurrentIndex(), 2);
  EXPECT_EQ(s.ui.Count(kMsgCurrentLayerChanged), 1);
  const IRect b = s.Layer(2)->GetContentBounds(nullptr);
  EXPECT_EQ(b.left, 19);  // centred (15) and moved by 4
  EXPECT_EQ(b.right - b.left, 10);
}

TEST(LiveTransformSupport, ScriptViewsAreKeptInRangeAndValuesThatAreNoNumbersIgnored) {
  CommandScene s(32, 24, 64, 48, 1);
  struct Case {
    float zoom, rotation;
    float storedZoom, storedRotation, toldZoom;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zoom is kept within 0.1 to 10 and rotation is wrapped into one turn, so -0.25 becomes 0.75 and
  // 1.25 becomes 0.25. The cases share one scene and their order matters: the last one expects the
  // 0.1 and 0.5 stored by the case before it.
  const Case cases[] = {{2.0f, -0.25f, 2.0f, 0.75f, 2.0f},
                        {20.0f, 1.25f, 10.0f, 0.25f, 20.0f},
                        {0.01f, 0.5f, 0.1f, 0.5f, 0.01f},
                        {nan, nan, 0.1f, 0.5f, nan}};
  for (const Case& c : cases) {
    s.ui.sent.clear();
    const FPoint topLeft{3.4f, -2.5f};
    s.Canvas().SetViewFromScript(c.zoom, c.rotation, &topLeft);
    EXPECT_FLOAT_EQ(s.Canvas().GetZoom(), c.storedZoom) << c.zoom;
    EXPECT_FLOAT_EQ(s.Canvas().GetRotation(), c.storedRotation) << c.rotation;
    // The zoom message carries the value as the script gave it, before clamping, whereas the
    // rotation message carries the stored one.
    const SentMessage* told = s.ui.Last(kMsgSetZoom);
    ASSERT_NE(told, nullptr);
    // NaN compares unequal even to itself, so it needs a check of its own.
    if (std::isnan(c.toldZoom)) {
      EXPECT_TRUE(std::isnan(told->value));
    } else {
      EXPECT_EQ(told->value, c.toldZoom);
    }
    EXPECT_FLOAT_EQ(s.ui.Last(kMsgSetRotation)->value, c.storedRotation);
    EXPECT_EQ(s.engine.Count(kMsgViewChange) % 2, 0) << "framed";
  }
  // A shown overlay is put aside and shown again over the new view.
  s.overlay.shown = true;
  // No top left corner is passed here, which is accepted. The counts of one also cover the four
  // calls above.
  s.Canvas().SetViewFromScript(1.0f, 0.0f, nullptr);
  EXPECT_EQ(s.overlay.shows, 1);
  EXPECT_EQ(s.commands.popupsClosed, 1);
}

TEST(LiveTransformSupport, TheViewToolsHostWorksOnTheLiveTransform) {
  CommandScene s(32, 24, 64, 48, 2);
  CLayerTransformHost host;
  EXPECT_EQ(host.GetMoveTarget(), kMoveTargetView);
  host.SetMoveTarget(kMoveTargetLayer);
  EXPECT_EQ(host.GetMoveTarget(), kMoveTargetLayer);
  // A target outside the known ones falls back to the view instead of being stored.
  host.SetMoveTarget(-7);
  EXPECT_EQ(host.GetMoveTarget(), kMoveTargetView);
  EXPECT_FALSE(host.IsTransformActive());
  HoldLive(s, 1);
  EXPECT_TRUE(host.IsTransformActive());
  // The view is neither zoomed nor turned, so start and drag simply add up to (5, 4), which the
  // host reports as the pivot.
  ASSERT_EQ(host.LiveMove(&s.Canvas(), 1, {2.0f, 0.0f}, {3.0f, 4.0f}), kStatusOk);
  EXPECT_EQ(host.GetTransformPivot().x, 5.0f);
  EXPECT_EQ(host.GetTransformPivot().y, 4.0f);
  ASSERT_EQ(host.LiveRotate(&s.Canvas(), 1, 1.0f / 24.0f), kStatusOk);
  // The drag of 100 adds 0.1 to each scale. Starting from 1 and 2 this gives 1.1 and 2.1;
  // multiplying would have made the second one 2.2.
  ASSERT_EQ(host.LiveScale(&s.Canvas(), 1, 1.0f, 2.0f, {100.0f, 0.0f}), kStatusOk);
  const LiveTransformStart now = host.GetLiveTransform(kMoveTargetLayer);
  EXPECT_FLOAT_EQ(now.angle, 1.0f / 24.0f);
  EXPECT_FLOAT_EQ(now.scaleX, 1.1f);
  EXPECT_FLOAT_EQ(now.scaleY, 2.1f);
}

}  // namespace
