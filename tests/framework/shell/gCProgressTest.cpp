/*
 * Runs progress objects on a hand-driven clock against a host that records each broadcast and can
 * answer it. Constructing a gCProgress sends the begin broadcast, later reports may bring up the
 * display and send fractions, and the destructor sends the end. The host is a global pointer, so a
 * test sets it before the progress object is made and keeps it alive for as long as it is
 * registered. Answers are queued ahead of the broadcast they are meant for, since the begin
 * broadcast goes out inside the constructor.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "ManualClock.h"
#include "ShellFixture.h"
#include "framework/core/StreamTestSupport.h"
#include "framework/shell/gCProgress.h"

namespace {

// In these tests a holds the address of the progress object and b the scaled fraction, or 0 where
// there is none.
struct Sent {
  uint32_t id;
  uint64_t a;
  uint64_t b;
  bool operator==(const Sent&) const = default;
};

// Registers itself for its own lifetime. Tests declare it before the progress object, so the
// progress object is destroyed first and its end broadcast still arrives here.
class RecordingHost final : public gCProgressHost {
 public:
  RecordingHost() { SetProgressHost(this); }
  ~RecordingHost() override { SetProgressHost(nullptr); }

  // Answers are used up in order, one for each broadcast. An empty queue answers 0, which lets the
  // work go on.
  uint32_t Broadcast(uint32_t id, uint64_t a, uint64_t b) override {
    sent.push_back({id, a, b});
    if (answers.empty()) return 0;
    const uint32_t answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void EnterModal() override { ++modalDepth; }
  void LeaveModal() override { --modalDepth; }
  uint32_t GetCursorShape() override { return shape; }
  void SetCursorShape(uint32_t s) override { shape = s; }

  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Sent& s : sent) ids.push_back(s.id);
    return ids;
  }

  std::vector<Sent> sent;
  std::deque<uint32_t> answers;
  int modalDepth = 0;
  // Any value other than the hourglass shape, 2, would do; it lets a test see the cursor being put
  // back.
  uint32_t shape = 5;
};

uint64_t Of(const gCProgress& p) { return reinterpret_cast<uintptr_t>(&p); }

TEST(gCProgressTest, ShortOperationSendsOnlyBeginAndEnd) {
  ManualClockScope clock;
  RecordingHost host;
  {
    gCProgress progress(10, Text("Saving"), 0);
    EXPECT_EQ(host.modalDepth, 1);
    EXPECT_EQ(host.shape, 2u);
    // Four steps of 49 ms make 196 ms, just under the 200 ms at which the display is due.
    for (int i = 0; i < 4; ++i) {
      clock.AdvanceMs(49);
      EXPECT_EQ(progress.SetFraction(0.25f * i), 0u);
    }
    EXPECT_EQ(Units(progress.GetTitle()), u"Saving");
    EXPECT_EQ(host.sent.front(), (Sent{kProgressBegan, Of(progress), 0}));
  }
  // The end broadcast, the modal exit and the old cursor shape all come from the destructor at the
  // end of the block above.
  EXPECT_EQ(host.Ids(), (std::vector<uint32_t>{kProgressBegan, kProgressEnded}));
  EXPECT_EQ(host.modalDepth, 0);
  EXPECT_EQ(host.shape, 5u);
}

TEST(gCProgressTest, DisplayIsDueAfter200MsAndFractionsComeAtMostEvery50Ms) {
  ManualClockScope clock;
  RecordingHost host;
  gCProgress progress(0, Text("Loading"), 0);
  clock.AdvanceMs(199);
  EXPECT_EQ(progress.SetFraction(0.1f), 0u);
  EXPECT_EQ(host.Ids(), (std::vector<uint32_t>{kProgressBegan}));
  clock.AdvanceMs(1);
  EXPECT_EQ(progress.SetFraction(0.5f), 0u);
  // At exactly 200 ms a single report sends both the show and its fraction.
  ASSERT_EQ(host.sent.size(), 3u);
  EXPECT_EQ(host.sent[1], (Sent{kProgressShow, Of(progress), 0}));
  // Fractions are sent scaled to 16777215: 0.5 gives 8388607.5, which becomes 8388608.
  EXPECT_EQ(host.sent[2], (Sent{kProgressFraction, Of(progress), 8388608}));  // halves round up
  clock.AdvanceMs(50);
  EXPECT_EQ(progress.SetFraction(0.6f), 0u);  // not more than 50 ms since the last one
  EXPECT_EQ(host.sent.size(), 3u);
  clock.AdvanceMs(1);
  EXPECT_EQ(progress.SetFraction(1.0f), 0u);
  ASSERT_EQ(host.sent.size(), 4u);
  EXPECT_EQ(host.sent[3], (Sent{kProgressFraction, Of(progress), 16777215}));
  // Finished: later reports are ignored.
  clock.AdvanceMs(100);
  EXPECT_EQ(progress.SetFraction(0.2f), 0u);
  EXPECT_EQ(host.sent.size(), 4u);
  EXPECT_EQ(progress.GetFraction(), 1.0f);
}

TEST(gCProgressTest, AnswerToTheShowBroadcastCancels) {
  ManualClockScope clock;
  RecordingHost host;
  gCProgress progress(0, Text("Filter"), 0);
  // The begin broadcast went out before this line and found no answer waiting, so 7 meets the next
  // one.
  host.answers = {7};  // the show broadcast
  clock.AdvanceMs(250);
  // The report that meets the answer returns it unchanged; later reports return kStatusCancelled.
  EXPECT_EQ(progress.SetFraction(0.3f), 7u);
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_EQ(progress.SetFraction(0.4f), kStatusCancelled);
  EXPECT_EQ(progress.SetStep(1), kStatusCancelled);
}

TEST(gCProgressTest, AnswerToTheBeginBroadcastCancels) {
  ManualClockScope clock;
  RecordingHost host;
  // Queued before construction, because a constructor can return no status: the cancel shows only
  // in the first report.
  host.answers = {1};
  gCProgress progress(0, Text("Import"), 0);
  EXPECT_EQ(progress.SetFraction(0.1f), kStatusCancelled);
  EXPECT_EQ(host.Ids(), (std::vector<uint32_t>{kProgressBegan}));
}

TEST(gCProgressTest, AnswerToAFractionIsReturnedWithoutCancelling) {
  ManualClockScope clock;
  RecordingHost host;
  gCProgress progress(0, Text("Install"), 0);
  host.answers = {0, 9};  // show, fraction
  clock.AdvanceMs(300);
  EXPECT_EQ(progress.SetFraction(0.3f), 9u);
  EXPECT_FALSE(progress.IsCancelled());
  clock.AdvanceMs(60);
  EXPECT_EQ(progress.SetFraction(0.4f), 0u);
}

// Work the person may end says so from its begin broadcast on; a display that shows it cancels
// it for the person, as an answer would, and names its window for the work's input.
TEST(gCProgressTest, ThePersonMayCancelWorkThatSaysSo) {
  ManualClockScope clock;
  struct Seen final : gCProgressHost {
    uint32_t Broadcast(uint32_t id, uint64_t a, uint64_t) override {
      // This runs while the constructor is still at work, so the flag has to be set before the
      // begin broadcast is sent.
      if (id == kProgressBegan)
        cancellableAtBegin =
            reinterpret_cast<gCProgress*>(static_cast<uintptr_t>(a))->IsCancellable();
      return 0;
    }
    void EnterModal() override {}
    void LeaveModal() override {}
    uint32_t GetCursorShape() override { return 0; }
    void SetCursorShape(uint32_t) override {}
    bool cancellableAtBegin = false;
  } host;
  SetProgressHost(&host);
  {
    gCProgress plain(4, Text("Saving"), 0);
    EXPECT_FALSE(host.cancellableAtBegin);
    EXPECT_FALSE(plain.IsCancellable());
  }
  gCProgress run(4, Text("Invert"), 0, true);
  EXPECT_TRUE(host.cancellableAtBegin);
  EXPECT_EQ(run.GetInputWindow(), 0u);
  run.SetInputWindow(42);
  EXPECT_EQ(run.GetInputWindow(), 42u);
  EXPECT_EQ(run.SetStepOf(1, gCProgress::kKeepTotal), 0u);
  run.Cancel();
  EXPECT_TRUE(run.IsCancelled());
  EXPECT_EQ(run.SetStepOf(2, gCProgress::kKeepTotal), kStatusCancelled);
  EXPECT_EQ(run.SetFraction(0.9f), kStatusCancelled);
  // The host is a local variable, so the global pointer is cleared before it goes out of scope.
  SetProgressHost(nullptr);
}

TEST(gCProgressTest, StepsReportAgainstTheTotal) {
  ManualClockScope clock;
  RecordingHost host;
  gCProgress progress(4, Text("Steps"), 0);
  clock.AdvanceMs(300);
  EXPECT_EQ(progress.SetStepOf(1, gCProgress::kKeepTotal), 0u);
  EXPECT_EQ(progress.GetTotalSteps(), 4u);
  EXPECT_FLOAT_EQ(progress.GetFraction(), 0.25f);
  // SetStep(1) arrives at 2/4, where SetStepOf(1) gave 1/4, so the two calls do not count alike.
  EXPECT_EQ(progress.SetStep(1), 0u);
  EXPECT_FLOAT_EQ(progress.GetFraction(), 0.5f);
  // A new total replaces the old one: 3/12 is 0.25, and the fraction may fall.
  EXPECT_EQ(progress.SetStepOf(3, 12), 0u);
  EXPECT_EQ(progress.GetTotalSteps(), 12u);
  EXPECT_FLOAT_EQ(progress.GetFraction(), 0.25f);
  EXPECT_EQ(progress.SetStepOf(3, 0), 0u);  // no total: nothing to divide by
  EXPECT_FLOAT_EQ(progress.GetFraction(), 0.0f);
}

TEST(gCProgressTest, SilentModeSendsNothingButShowsTheHourglass) {
  ManualClockScope clock;
  RecordingHost host;
  {
    gCProgress progress(1, Text("Quiet"), gCProgress::kSilent);
    EXPECT_EQ(host.shape, 2u);
    clock.AdvanceMs(500);
    EXPECT_EQ(progress.SetFraction(0.5f), 0u);
    EXPECT_EQ(progress.IsDisplayPending(), 0u);
  }
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.shape, 5u);
  EXPECT_EQ(host.modalDepth, 0);
}

TEST(gCProgressTest, WithoutAHostNothingIsSentAndNothingCancels) {
  ManualClockScope clock;
  gCProgress progress(1, Text("Alone"), 0);
  clock.AdvanceMs(500);
  EXPECT_EQ(progress.SetFraction(0.5f), 0u);
}

class gCProgressAppTest : public shelltest::ShellTest {};

TEST_F(gCProgressAppTest, WithoutAHostTheApplicationHearsTheBroadcasts) {
  ManualClockScope clock;
  shelltest::FakeApp app;
  // Set before the progress object exists, because its constructor already asks the application.
  app.broadcastAnswer = 3;
  gCProgress progress(1, Text("App"), 0);
  EXPECT_TRUE(progress.IsCancelled());  // the application answered the begin broadcast
  EXPECT_EQ(progress.SetFraction(0.5f), kStatusCancelled);
}

}  // namespace
