// The overlay's modal loops, the drag of a press and the held move of a transform begun with the
// button down: each follows the pointer and ends with the release, the transform's end, the
// widget leaving the modal stack or the program quitting.
#include <string>

#include "XFormTestSupport.h"
#include "engine/backbone/detail/OverlayWidgets.h"
#include "platform/Input.h"

namespace xform60test {
namespace {

using Phases = std::vector<int32_t>;

// What ends a loop while the button stays down.
enum class Ending { kRelease, kTransformEnds, kLeavesStack, kQuit };

class XFormLoops : public XFormStand {
 protected:
  // Runs `start` with the primary button down; the pointer moves 10 units right at the first
  // pump and the ending happens at the third. A loop still spinning after 200 pumps is cut.
  void HoldThrough(Ending ending, const std::function<void()>& start) {
    scripted->pointer = {100, 50};
    scripted->primary = true;
    scripted->pumps = 0;
    spun = false;
    scripted->onPump = [this, ending] {
      const int n = scripted->pumps;
      if (n == 1) scripted->pointer = {110, 50};
      if (n == 3) {
        switch (ending) {
          case Ending::kRelease:
            scripted->primary = false;
            break;
          case Ending::kTransformEnds:
            Xf().Apply();
            break;
          case Ending::kLeavesStack:
            RemoveFromModalStack(overlay);
            break;
          case Ending::kQuit:
            scripted->Quit();
            break;
        }
      }
      if (n > 200) {
        spun = true;
        scripted->primary = false;
      }
    };
    start();
    scripted->onPump = nullptr;
    scripted->primary = false;
  }
  bool spun = false;
};

TEST_F(XFormLoops, TheDragOfAPressEndsHoweverTheButtonStays) {
  // Quitting cannot be taken back: it comes last.
  for (const Ending ending :
       {Ending::kRelease, Ending::kTransformEnds, Ending::kLeavesStack, Ending::kQuit}) {
    calls.clear();
    Owner owner(&calls, "a");
    Begin(owner, Rect());
    HoldThrough(ending, [this] {
      CWidget* handled = nullptr;
      EXPECT_EQ(CXFormOverlayManager::OnLeftButtonDown(xf, overlay, handled, IPoint{100, 50}),
                kStatusOk);
      EXPECT_EQ(handled, overlay);
    });
    const int how = static_cast<int>(ending);
    EXPECT_FALSE(spun) << how;
    EXPECT_LE(scripted->pumps, 4) << how;
    EXPECT_EQ(Xf().GetRecord().offset.x, 10.0f) << "the move before the ending " << how;
    EXPECT_FALSE(OnModalStack(overlay)) << "the capture is given back " << how;
    const Phases phases = owner.Phases();
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases[1], 2);
    if (ending == Ending::kTransformEnds) {
      EXPECT_EQ(phases.back(), 1) << "nothing reaches an owner let go";
    } else {
      EXPECT_EQ(phases.back(), 4);
      Xf().Apply();
    }
  }
}

TEST_F(XFormLoops, TheHeldMoveFollowsThePointerUntilItEnds) {
  for (const Ending ending :
       {Ending::kRelease, Ending::kTransformEnds, Ending::kLeavesStack, Ending::kQuit}) {
    calls.clear();
    Owner owner(&calls, "a");
    HoldThrough(ending, [&] {
      EXPECT_EQ(Xf().BeginTransform(Rect(), &Owner::Callback, &owner, 0), kStatusOk);
    });
    const int how = static_cast<int>(ending);
    EXPECT_FALSE(spun) << how;
    EXPECT_LE(scripted->pumps, 4) << how;
    EXPECT_EQ(Xf().GetRecord().offset.x, 10.0f) << how;
    EXPECT_FALSE(OnModalStack(overlay)) << how;
    const Phases phases = owner.Phases();
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases[0], 0);
    EXPECT_EQ(phases[1], 2) << "moving began at 10 units";
    EXPECT_EQ(phases.back(), ending == Ending::kTransformEnds ? 1 : 4) << how;
    Xf().Apply();
  }
}

// Under load one pass of messages brings the last moves with the release: the loop ends without
// reading the pointer again, and its move goes on to where the button went up. A release noted
// before the loop began is an earlier press's and moves nothing. The press, too, is handled
// after the pointer has moved on: each loop counts from where the button went down.
TEST_F(XFormLoops, EachLoopEndsWhereTheButtonWentUp) {
  struct Case {
    bool held;        // the held move of a transform begun with the button down, else a drag
    bool pressNoted;  // the system saw the press the loop follows, at 100
    int startX;       // the pointer as the loop begins
    int releaseX;     // where the button went up, the pointer last read at 110
    float moved;
  };
  const Case cases[] = {
      {false, true, 100, 130, 30.0f},  {true, true, 100, 130, 30.0f},
      {false, true, 100, 110, 10.0f},  {true, true, 100, 110, 10.0f},
      {false, false, 100, 160, 10.0f}, {true, false, 100, 160, 10.0f},
      {false, true, 110, 130, 30.0f},  {true, true, 110, 130, 30.0f},
  };
  for (const Case& c : cases) {
    calls.clear();
    Owner owner(&calls, "a");
    if (!c.held) Begin(owner, Rect());
    backend.WarpPointer(c.pressNoted ? 100 : c.releaseX, 50);
    if (c.pressNoted) backend.InjectButton(plat::vk::LButton, true);
    // Without a noted press the system last saw an earlier click's release.
    if (!c.pressNoted) backend.InjectButton(plat::vk::LButton, false);
    scripted->pointer = {c.startX, 50};
    scripted->primary = true;
    scripted->pumps = 0;
    scripted->onPump = [this, c] {
      const int n = scripted->pumps;
      if (n == 1) scripted->pointer = {110, 50};
      if (n == 3) {
        scripted->pointer = {c.releaseX, 50};
        scripted->primary = false;
        if (c.pressNoted) {
          backend.WarpPointer(c.releaseX, 50);
          backend.InjectButton(plat::vk::LButton, false);
        }
      }
      if (n > 200) scripted->primary = false;
    };
    if (c.held) {
      EXPECT_EQ(Xf().BeginTransform(Rect(), &Owner::Callback, &owner, 0), kStatusOk);
    } else {
      CWidget* handled = nullptr;
      EXPECT_EQ(CXFormOverlayManager::OnLeftButtonDown(xf, overlay, handled, IPoint{100, 50}),
                kStatusOk);
    }
    scripted->onPump = nullptr;
    scripted->primary = false;
    const std::string what = std::string(c.held ? "held" : "drag") + " from " +
                             std::to_string(c.startX) + " up at " + std::to_string(c.releaseX) +
                             (c.pressNoted ? "" : ", no press");
    EXPECT_LE(scripted->pumps, 4) << what;
    EXPECT_EQ(Xf().GetRecord().offset.x, c.moved) << what;
    EXPECT_FALSE(OnModalStack(overlay)) << what;
    EXPECT_EQ(owner.Phases().back(), 4) << "the drag ends once, after its last step " << what;
    Xf().Apply();
  }
}

TEST_F(XFormLoops, AHeldPressThatBarelyMovesNeverBeginsMoving) {
  Owner owner(&calls, "a");
  scripted->pointer = {100, 50};
  scripted->primary = true;
  scripted->onPump = [this] {
    if (scripted->pumps == 1) scripted->pointer = {104, 50};
    if (scripted->pumps == 3) scripted->primary = false;
  };
  Begin(owner, Rect());
  scripted->onPump = nullptr;
  EXPECT_EQ(owner.Phases(), (Phases{0}));
  EXPECT_EQ(Xf().GetRecord().offset.x, 0.0f);
  // An object that may not move takes no held move at all.
  Xf().Apply();
  calls.clear();
  scripted->primary = true;
  scripted->pumps = 0;
  Begin(owner, Rect(6));
  scripted->primary = false;
  EXPECT_EQ(scripted->pumps, 0);
}

}  // namespace
}  // namespace xform60test
