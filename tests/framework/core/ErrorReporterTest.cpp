#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMessageBox.h"
#include "framework/core/gCString.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Widens char by char, which is right for plain ASCII such as the status texts.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// Runs a callback while a box is up, as a timer handler might.
class CallbackBoxes final : public gCMessageBoxHost {
 public:
  // The callback runs after the box is recorded and before the answer is returned, so the code
  // that asked for the box is still waiting inside its call. A nested box would overwrite the
  // recorded texts.
  int32_t ShowMessage(std::u16string_view caption, std::u16string_view text,
                      gCMessageBoxKind kind) override {
    ++shown;
    // The view is copied into a string, because the characters behind it need not outlive the
    // call.
    lastText = text;
    lastCaption = caption;
    lastKind = kind;
    if (during) during();
    return answer;
  }
  int shown = 0;
  std::u16string lastText, lastCaption;
  gCMessageBoxKind lastKind = gCMessageBoxKind::kOk;
  int32_t answer = kMessageBoxAnswerOk;
  std::function<void()> during;
};

class ErrorReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessMessageBoxes().Clear();
    HeadlessModalState() = gCHeadlessModalState();
  }
  void TearDown() override {
    // A test's own host is a local of its body and is already destroyed here, so the pointer to it
    // must be dropped before another box is asked for.
    SetMessageBoxHost(nullptr);
    SetModalStateHost(nullptr);
    HeadlessMessageBoxes().Clear();
    HeadlessModalState() = gCHeadlessModalState();
  }
  const std::vector<gCHeadlessMessageBoxes::Box>& Shown() { return HeadlessMessageBoxes().Shown(); }
};

TEST(gCStatusText, ThirtyTwoFixedTextsAndCodeOneBeyond) {
  EXPECT_STREQ(GetStatusText(kStatusOk), "Success!");
  EXPECT_STREQ(GetStatusText(kStatusNoMemory), "Not enough memory to perform action.");
  EXPECT_STREQ(GetStatusText(kStatusBadTaste),
               "Whatever you did, it was in really bad taste,\nwe implore you to reconsider.");
  EXPECT_STREQ(GetStatusText(kStatusKeyNotFound),
               "An action that required a valid key to be found failed due to no key of that "
               "value being present in the dictionary.");
  // 32 is the first code past the table; the largest value must not be taken for a negative index.
  for (gCStatus code : {32u, 40u, 0xFFFFFFFFu}) {
    EXPECT_STREQ(GetStatusText(code), "Generic Failure.") << code;
  }
  // Every text is there and distinct.
  for (uint32_t a = 0; a < kStatusTextCount; ++a) {
    EXPECT_GT(std::strlen(GetStatusText(a)), 5u) << a;
    // Starting at a + 1 compares each pair once and never a text with itself.
    for (uint32_t b = a + 1; b < kStatusTextCount; ++b)
      EXPECT_STRNE(GetStatusText(a), GetStatusText(b));
  }
}

TEST_F(ErrorReporterTest, ShowsTheCodeTextAndTheDetailBelowIt) {
  struct Case {
    gCStatus code;
    const char16_t* detail;
    std::u16string expected;
  } cases[] = {
      {9, u"", u"A file could not be located."},
      {9, u"Cannot read x.png", u"A file could not be located.\nCannot read x.png"},
      {40, u"", u"Generic Failure."},
      {0xFFFFFFFFu, u"d", u"Generic Failure.\nd"},
      {31, u"", Widen(GetStatusText(31))},
      {0, u"", u"Success!"},
  };
  for (const Case& c : cases) {
    // Shown boxes pile up over the loop, so they are cleared for index 0 to mean this case's box.
    HeadlessMessageBoxes().Clear();
    ReportError(c.code, gCString(c.detail));
    ASSERT_EQ(Shown().size(), 1u) << c.code;
    EXPECT_EQ(Shown()[0].text, c.expected);
    EXPECT_EQ(Shown()[0].caption, u"Error.");
    EXPECT_EQ(Shown()[0].kind, gCMessageBoxKind::kOk);
  }
  HeadlessMessageBoxes().Clear();
  // The form without a detail shows the text alone, with no line break after it.
  ReportErrorCode(40);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, u"Generic Failure.");
}

TEST_F(ErrorReporterTest, AReportWhileTheBoxIsUpShowsNothing) {
  CallbackBoxes boxes;
  SetMessageBoxHost(&boxes);
  int nested = 0;
  boxes.during = [&] {
    // The counter limits the callback to one report, so a nested box that did show would fail the
    // test instead of recursing without end.
    if (nested++ == 0) ReportError(5, gCString(u"from a timer"));
  };
  ReportErrorCode(17);
  // The nested report is dropped, not queued: one box in all, and its text is still that of code
  // 17.
  EXPECT_EQ(boxes.shown, 1);
  EXPECT_EQ(boxes.lastText, Widen(GetStatusText(17)));
  // The flag is cleared afterwards: the next report shows.
  boxes.during = nullptr;
  ReportErrorCode(16);
  EXPECT_EQ(boxes.shown, 2);
  EXPECT_EQ(boxes.lastText, Widen(GetStatusText(16)));
}

TEST_F(ErrorReporterTest, StopsTheMainWindowTimersForGood) {
  gCHeadlessModalState& state = HeadlessModalState();
  state.hasMainWindow = true;
  // Each bit set stands for a running timer; a report clears them all and doesn't bring them back
  // afterwards.
  state.runningTimers = 0xFFFFFFFFu;
  ReportErrorCode(1);
  EXPECT_EQ(state.runningTimers, 0u);
  state.hasMainWindow = false;
  state.runningTimers = 0x5u;
  ReportErrorCode(1);
  EXPECT_EQ(state.runningTimers, 0x5u) << "no main window, no timers to stop";
}

TEST_F(ErrorReporterTest, CursorsAndIdleWorkComeBackAsTheyWere) {
  struct Case {
    bool cursor, drawn, idle;
  } cases[] = {
      {true, false, true}, {false, true, false}, {false, false, true}, {true, false, false}};
  CallbackBoxes boxes;
  SetMessageBoxHost(&boxes);
  gCHeadlessModalState& state = HeadlessModalState();
  for (const Case& c : cases) {
    state.cursorVisible = c.cursor;
    state.drawnCursorVisible = c.drawn;
    state.idleWorkEnabled = c.idle;
    // These start as the opposite of what is expected, so the checks also fail if the callback
    // never ran.
    bool cursorDuring = false, drawnDuring = true, idleDuring = true;
    boxes.during = [&] {
      cursorDuring = state.cursorVisible;
      drawnDuring = state.drawnCursorVisible;
      idleDuring = state.idleWorkEnabled;
    };
    ReportError(6, gCString(u"x"));
    EXPECT_TRUE(cursorDuring) << "the system cursor shows for the box";
    EXPECT_FALSE(drawnDuring);
    EXPECT_FALSE(idleDuring);
    // Each value returns to what it was before, not to a fixed default: a cursor hidden at the
    // start is hidden again.
    EXPECT_EQ(state.cursorVisible, c.cursor);
    EXPECT_EQ(state.drawnCursorVisible, c.drawn);
    EXPECT_EQ(state.idleWorkEnabled, c.idle);
  }
}

TEST_F(ErrorReporterTest, TheCodeTextShowsEvenWithoutMemory) {
  const gCString detail(u"while saving");
  // The detail is built before this line, so its own allocation succeeds. The failure lasts over
  // both reports, and each falls back to the code's text without the detail.
  ScopedAllocFailure fail(1, true);
  ReportError(5, detail);
  ReportError(16, detail);
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0].text, u"Not enough memory to perform action.");
  EXPECT_EQ(Shown()[1].text, Widen(GetStatusText(16)));
}

TEST_F(ErrorReporterTest, DetailShowsWhenItCanBeJoined) {
  const gCString detail(u"Layer 3");
  ScopedAllocFailure fail(1);  // the joined text's first allocation
  ReportError(24, detail);
  ASSERT_EQ(Shown().size(), 1u);
  // With the joined text refused its memory, the detail is given up and the code's text shows
  // alone; the report itself isn't lost.
  EXPECT_EQ(Shown()[0].text, Widen(GetStatusText(24)));
}

TEST_F(ErrorReporterTest, MessageBoxesReturnTheAnswer) {
  // Queued answers are used up in order, so the third question finds none left.
  HeadlessMessageBoxes().QueueAnswer(kMessageBoxAnswerYes);
  HeadlessMessageBoxes().QueueAnswer(kMessageBoxAnswerNo);
  EXPECT_TRUE(AskYesNo(u"Replace it?", u"Save"));
  EXPECT_FALSE(AskYesNo(u"Replace it?", u"Save"));
  EXPECT_FALSE(AskYesNo(u"Unanswered?", u"Save")) << "the stand-in says No by default";
  EXPECT_EQ(ShowMessageBox(u"Done.", u"Message"), kMessageBoxAnswerOk);
  ASSERT_EQ(Shown().size(), 4u);
  EXPECT_EQ(Shown()[0].kind, gCMessageBoxKind::kYesNo);
  // Pins the number behind the kind, not just its name.
  EXPECT_EQ(static_cast<uint32_t>(Shown()[0].kind), 4u);
  EXPECT_EQ(Shown()[0].caption, u"Save");
  EXPECT_EQ(Shown()[3].kind, gCMessageBoxKind::kOk);
  EXPECT_EQ(Shown()[3].text, u"Done.");
}

TEST_F(ErrorReporterTest, AskYesNoShowsAHiddenCursorForTheBoxOnly) {
  CallbackBoxes boxes;
  boxes.answer = kMessageBoxAnswerYes;
  SetMessageBoxHost(&boxes);
  gCHeadlessModalState& state = HeadlessModalState();
  // Starting from both states shows that a visible cursor isn't hidden afterwards and a hidden one
  // isn't left showing.
  for (bool visible : {false, true}) {
    state.cursorVisible = visible;
    bool during = false;
    boxes.during = [&] { during = state.cursorVisible; };
    EXPECT_TRUE(AskYesNo(u"q", u"c"));
    EXPECT_TRUE(during);
    EXPECT_EQ(state.cursorVisible, visible);
    EXPECT_EQ(boxes.lastKind, gCMessageBoxKind::kYesNo);
  }
}

TEST_F(ErrorReporterTest, ScopeGuardsRestoreTheDrawnCursorOrTheSystemOne) {
  gCHeadlessModalState& state = HeadlessModalState();
  state.cursorVisible = false;
  state.drawnCursorVisible = true;
  AppStateRecord saved;
  // Suspending hides the drawn cursor but doesn't bring up the system one; that step belongs to
  // the code showing a box. The record carries what was visible over to the resume, so the same
  // one must be passed to both calls.
  SuspendAppState(saved);
  EXPECT_FALSE(state.cursorVisible);
  EXPECT_FALSE(state.drawnCursorVisible);
  ResumeAppState(saved);
  EXPECT_FALSE(state.cursorVisible);
  EXPECT_TRUE(state.drawnCursorVisible);

  // Idle work is already off when it is suspended, so the resume has nothing to turn back on, and
  // writing the old false back would undo the change made in between.
  state.idleWorkEnabled = false;
  IdleScopeRecord idle;
  SuspendIdleWork(idle);
  state.idleWorkEnabled = true;  // somebody enabled it meanwhile: resume leaves it alone
  ResumeIdleWork(idle);
  EXPECT_TRUE(state.idleWorkEnabled);
}

}  // namespace
