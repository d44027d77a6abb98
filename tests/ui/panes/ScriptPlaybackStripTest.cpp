// The playback strip over a real engine and its script manager: the state table, the end of
// the script, the progress through a saved script, the wait's countdown and its skip, the stop
// in every playing state, and a press outside the strip.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptRecordWorld.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"

namespace scriptrec {
namespace {

// Opens the playback strip over a real script manager and checks what it shows and what it does to
// the script's state. The tests put the manager in a state, either by setting it directly or by
// loading a saved script and seeking in it. They then call a strip handler or click a button, and
// read back label text, icon frame, visibility, messages or the manager's state. Time moves only
// as far as a test advances it, which lets the timer limits be checked to the millisecond. A
// widget that is null or no text widget yields the text of a fresh string.
std::u16string PlaybackText(CWidget* widget) {
  gCString text;
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) label->GetText(text);
  return text.Text();
}

// The helpers search logs that keep growing during a test: the router's messages and the script
// host's calls. A test that must tie an entry to one action clears the log just before that
// action.
class ScriptPlaybackStripTest : public RecordWorld {
 protected:
  // Null when the button is missing or its icon child is not a mask widget. The table test checks
  // this once, then uses the icon directly in its loop.
  CMaskWidget* PauseIcon(CKV3PlaybackControls& strip) {
    CKV2Control* pause = strip.FindControl(strip_ids::kPauseButton);
    return pause != nullptr ? dynamic_cast<CMaskWidget*>(
                                  pause->GetWidget()->FindChildById(strip_ids::kIconChild))
                            : nullptr;
  }
  // Both the message id and its first value must match, so a message of the right kind with
  // another value does not count.
  bool Heard(uint32_t id, uint64_t b) {
    for (const auto& h : router_.heard)
      if (h.first == id && h.second == b) return true;
    return false;
  }
  // Counts exact matches of the whole call text, so a test can tell a call made once from one
  // repeated.
  size_t Calls(const std::string& call) {
    size_t n = 0;
    for (const std::string& c : scriptHost_.calls) n += c == call ? 1 : 0;
    return n;
  }
};

TEST_F(ScriptPlaybackStripTest, TheStateTableSetsIconTextAndIndicator) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  gCImageList8* list = PauseIcon(*strip) != nullptr ? PauseIcon(*strip)->GetImageList() : nullptr;
  ASSERT_NE(list, nullptr);
  const struct {
    uint32_t state;
    uint32_t icon;
    uint32_t text;
    int pulsing;  // -1: as it was
  } rows[] = {
      {kScriptIdle, strip_ids::kPlayIcon, strip_ids::kTextNotPlaying, 0},
      {kScriptLoaded, strip_ids::kPlayIcon, strip_ids::kTextNotPlaying, 0},
      {kScriptPlaying, strip_ids::kPauseIcon, strip_ids::kTextPlaying, 0},
      {kScriptPlaybackPaused, strip_ids::kPlayIcon, strip_ids::kTextPlaybackPaused, 1},
      {kScriptWaitNote, strip_ids::kPauseIcon, strip_ids::kTextWaiting, 0},
      {kScriptWaitResumeAtPointer, strip_ids::kPauseIcon, strip_ids::kTextWaiting, 0},
      {kScriptRecordingOn, strip_ids::kPlayIcon, strip_ids::kTextNotPlaying, -1},
      {kScriptRecordingPaused, strip_ids::kPlayIcon, strip_ids::kTextNotPlaying, -1},
      {kScriptWaitPointerSample, strip_ids::kPlayIcon, strip_ids::kTextNotPlaying, -1},
  };
  // Every row runs from a still indicator and from a pulsing one. The rows marked -1 need both:
  // kScriptRecordingOn must stay still after playing and go on pulsing after a pause, which a
  // single starting state could not tell from a fixed 0 or 1.
  for (bool pulsingBefore : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << row.state << " after pulsing " << pulsingBefore);
      (void)strip->UpdateState(pulsingBefore ? kScriptPlaybackPaused : kScriptPlaying, 0);
      EXPECT_EQ(strip->UpdateState(static_cast<int32_t>(row.state), 0), 0u);
      // The widget holds a position in the image list while the table holds picture ids, so the id
      // is turned into its index before comparing.
      EXPECT_EQ(PauseIcon(*strip)->GetFrame(), list->IndexOfId(static_cast<int32_t>(row.icon)));
      uint32_t colour = 0;
      EXPECT_EQ(PauseIcon(*strip)->GetColour(colour), strip_ids::kBlack);
      EXPECT_EQ(PlaybackText(strip->Child(strip_ids::kStatus)), dialogs::AppText(row.text).Text());
      const bool pulsing = row.pulsing < 0 ? pulsingBefore : row.pulsing == 1;
      EXPECT_EQ(strip_parts::IsPulsing(strip->Child(strip_ids::kIndicator)), pulsing);
    }
  }
}

TEST_F(ScriptPlaybackStripTest, TheEndOfTheScriptStopsRestoresAndCloses) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  SaveAndLoad(folder_.Path() + "/end.kvs");
  ASSERT_EQ(Script()->StartPlayback(0), kStatusOk);
  ASSERT_EQ(Script()->GetState(), kScriptPlaying);
  // Opening and loading may already have sent messages; dropping them leaves only what the end of
  // the script causes.
  router_.heard.clear();
  EXPECT_EQ(strip->UpdateState(kScriptEnded, 1), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
  EXPECT_EQ(Calls("RestorePlaybackSettings"), 1u);
  EXPECT_TRUE(Heard(strip_ids::kMsgSound, 0));
  EXPECT_TRUE(Heard(strip_ids::kMsgCloseNotes, uint64_t(-1)));  // its close
  EXPECT_EQ(PlaybackText(strip->Child(strip_ids::kProgress)), u"100%");
  EXPECT_EQ(Playback(), nullptr);  // closed and handed back
}

TEST_F(ScriptPlaybackStripTest, ProgressShowsHowFarTheEventsHaveCome) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  const std::string path = folder_.Path() + "/progress.kvs";
  SaveAndLoad(path);
  const auto length = static_cast<int64_t>(std::filesystem::file_size(path));
  // The 99% row leaves 20 bytes unread. In a file of 1000 bytes that is already 2%, so a shorter
  // script could not show 99%.
  ASSERT_GT(length, 1000);
  // Measures progress from the first byte of the file, so the expected percentages follow from the
  // file size alone.
  Script()->context.eventsStart = 0;
  const struct {
    int64_t left;
    std::u16string shown;
  } rows[] = {{5, u"100%"}, {20, u"99%"}, {length / 2, u"50%"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.left);
    // The rows count bytes from the end and the seek counts from the start: with 3000 bytes and
    // 1500 left, it goes to 1500, which is 50%.
    ASSERT_EQ(Script()->SeekPlayback(static_cast<uint64_t>(length - row.left)), kStatusOk);
    // The negative value makes the strip take the progress from the script manager's position
    // instead of from the caller.
    strip->UpdateProgressText(-1.0f, nullptr);
    EXPECT_EQ(PlaybackText(strip->Child(strip_ids::kProgress)), row.shown);
  }
  (void)Script()->CloseScript();
  EXPECT_EQ(Script()->GetPlaybackProgress(), 0.0f);  // no playback file
}

TEST_F(ScriptPlaybackStripTest, TheProgressLabelRefreshesAfterFourHundredMilliseconds) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  const std::string path = folder_.Path() + "/beat.kvs";
  SaveAndLoad(path);
  Script()->context.eventsStart = 0;
  const auto length = static_cast<int64_t>(std::filesystem::file_size(path));
  ASSERT_EQ(Script()->SeekPlayback(static_cast<uint64_t>(length / 4)), kStatusOk);
  Script()->SetScriptState(kScriptPlaying);
  CWidget* label = strip->Child(strip_ids::kProgress);
  // The refresh is measured from this start. The seek to a quarter of the file comes earlier, yet
  // the label keeps 0% until a heartbeat finds more than 400 ms gone: 400 is refused, 401 is
  // taken.
  dynamic_cast<CTimer*>(label->GetAttachment(0))->Start();
  Advance(400);
  (void)CKV3PlaybackControls::OnProgressHeartbeat(strip, label);
  EXPECT_EQ(PlaybackText(label), u"0%");  // 400 ms are not enough
  Advance(1);
  (void)CKV3PlaybackControls::OnProgressHeartbeat(strip, label);
  EXPECT_EQ(PlaybackText(label), u"25%");
  Script()->SetScriptState(kScriptLoaded);
}

// The heartbeat walks only active widgets, and the label takes no input: an active widget
// above it hears the heartbeat for it (without one the progress stood at 0 until the end).
TEST_F(ScriptPlaybackStripTest, AnActiveWidgetAboveTheLabelRefreshesTheProgress) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  const std::string path = folder_.Path() + "/window-beat.kvs";
  SaveAndLoad(path);
  Script()->context.eventsStart = 0;
  const auto length = static_cast<int64_t>(std::filesystem::file_size(path));
  ASSERT_EQ(Script()->SeekPlayback(static_cast<uint64_t>(length / 2)), kStatusOk);
  Script()->SetScriptState(kScriptPlaying);
  CWidget* label = strip->Child(strip_ids::kProgress);
  ASSERT_NE(label, nullptr);
  dynamic_cast<CTimer*>(label->GetAttachment(0))->Start();
  Advance(401);
  // Climbs from the label to the nearest widget that is active, has the heartbeat bit in its mask
  // and has a heartbeat callback. A widget lacking one of the three could not do the label's
  // refresh.
  CWidget* hearing = label;
  while (hearing != nullptr &&
         (hearing->IsActive() == 0 || (hearing->GetEventMask() & widget_event::kHeartbeat) == 0 ||
          hearing->CallbackPair(WidgetCallbackKind::kHeartbeat).function == nullptr))
    hearing = hearing->GetParent();
  ASSERT_NE(hearing, nullptr) << "no active widget above the label hears the heartbeat";
  // The callback is called directly below, which would succeed even if an ancestor's mask kept the
  // heartbeat out, so the bit is checked on each widget up to the root.
  for (CWidget* w = hearing; w != nullptr; w = w->GetParent())
    EXPECT_NE(w->GetEventMask() & widget_event::kHeartbeat, 0u) << "the way to it is shut";
  // The pair stores a general function pointer, so it is cast back to the heartbeat type and
  // called with the context registered beside it, not with the strip.
  const WidgetEventCallback& beat = hearing->CallbackPair(WidgetCallbackKind::kHeartbeat);
  (void)reinterpret_cast<WidgetHeartbeatCallback>(beat.function)(beat.context, hearing);
  EXPECT_EQ(PlaybackText(label), u"50%");
  Script()->SetScriptState(kScriptLoaded);
}

// Needs no strip, as the text depends on the seconds alone. The parts are not padded with zeros:
// 3725 is 1 × 3600 + 2 × 60 + 5, hence 1:2:5.
TEST(ScriptPlaybackCountdown, TheWaitIsWrittenAsHoursMinutesAndSeconds) {
  const struct {
    uint32_t seconds;
    const char16_t* text;
  } rows[] = {{65, u"0:1:5"}, {3725, u"1:2:5"}, {59, u"0:0:59"}, {0, u"0:0:0"}, {3600, u"1:0:0"}};
  for (const auto& row : rows) {
    EXPECT_EQ(CKV3PlaybackControls::CountdownText(row.seconds), gCString(row.text)) << row.seconds;
  }
}

TEST_F(ScriptPlaybackStripTest, ACountdownShowsTheSkipButtonAndEndsBelowHalfASecond) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  CWidget* skip = strip->Child(strip_ids::kSkipButton);
  ASSERT_NE(skip, nullptr);
  EXPECT_EQ(skip->IsVisible(), 0u);
  Script()->SetScriptState(kScriptPlaying);
  Script()->honourWaits = 1;
  Script()->pendingWait = 65'400;
  // The wait left is the pending wait less the time since this stamp, so stamping now leaves the
  // full 65.4 seconds.
  Script()->stepStampMilliseconds = GetMilliseconds();
  // The message carries the address of this float, in seconds, so the variable must live until the
  // handler returns.
  const float wait = 65.4f;
  (void)strip->HandleMessage(strip_ids::kMsgLongWait, 0, reinterpret_cast<uint64_t>(&wait), 1);
  EXPECT_EQ(skip->IsVisible(), 1u);
  EXPECT_EQ(strip->Child(strip_ids::kIndicator)->IsVisible(), 0u);
  EXPECT_EQ(PlaybackText(strip->GetCountdownLabel()), u"0:1:5");
  // The button keeps the wait as whole seconds, 65.4 rounded to 65, the same number the label
  // writes as 0:1:5.
  EXPECT_EQ(skip->GetUserData(6), 65u);
  Run(1100);  // a second later the script manager has 64.3 s left
  EXPECT_EQ(PlaybackText(strip->GetCountdownLabel()), u"0:1:4");
  // Less than half a second left rounds to 0: the next check ends the countdown.
  Script()->pendingWait = 0;
  Run(1100);
  EXPECT_EQ(skip->IsVisible(), 0u);
  EXPECT_EQ(strip->Child(strip_ids::kIndicator)->IsVisible(), 1u);
  Script()->SetScriptState(kScriptLoaded);
}

TEST_F(ScriptPlaybackStripTest, SkipZeroesTheWait) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  Script()->SetScriptState(kScriptPlaying);
  Script()->honourWaits = 1;
  Script()->pendingWait = 30'000;
  Script()->stepStampMilliseconds = GetMilliseconds();
  // A negative length makes the strip ask the manager for the wait left: 30'000 ms gives 0:0:30.
  strip->StartWaitCountdown(-1.0f);
  EXPECT_EQ(PlaybackText(strip->GetCountdownLabel()), u"0:0:30");
  EXPECT_EQ(Click(*strip, strip->FindControl(strip_ids::kSkipButton)), 0);
  // No time is run after the click, so the skip itself must clear the manager's wait and hide the
  // button, without waiting for the next countdown check.
  EXPECT_EQ(Script()->pendingWait, 0u);
  EXPECT_EQ(strip->Child(strip_ids::kSkipButton)->IsVisible(), 0u);
  Script()->SetScriptState(kScriptLoaded);
}

TEST_F(ScriptPlaybackStripTest, PauseTogglesByState) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  // The button also starts playback from the loaded state, where there is no pause to lift.
  const struct {
    uint32_t before;
    uint32_t after;
  } rows[] = {{kScriptPlaying, kScriptPlaybackPaused},
              {kScriptPlaybackPaused, kScriptPlaying},
              {kScriptLoaded, kScriptPlaying}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.before);
    Script()->SetScriptState(row.before);
    EXPECT_EQ(Click(*strip, strip->FindControl(strip_ids::kPauseButton)), 0);
    EXPECT_EQ(Script()->GetState(), row.after);
  }
  Script()->SetScriptState(kScriptLoaded);
}

// The stop ends every playing state, the paused and the waiting ones too, and gives the
// user's settings back; nothing plays on under them.
TEST_F(ScriptPlaybackStripTest, StopEndsPlaybackInEveryPlayingState) {
  // The stop closes the strip, so each state needs a newly opened one.
  for (uint32_t state : {kScriptPlaying, kScriptPlaybackPaused, kScriptWaitNote,
                         kScriptWaitResumeAtPointer, kScriptWaitPointerSample}) {
    SCOPED_TRACE(state);
    CKV3PlaybackControls* strip = OpenPlayback();
    ASSERT_NE(strip, nullptr);
    // This is the state a closing waiting note would give back. The stop must therefore leave the
    // waiting state before the notes are closed, or the script would play on.
    Script()->SetSavedScriptState(kScriptPlaying);
    Script()->SetScriptState(state);
    // Without this the second pass would count the first pass's restore too and find 2.
    scriptHost_.calls.clear();
    EXPECT_EQ(Click(*strip, strip->FindControl(strip_ids::kPlaybackStop)), 0);
    EXPECT_EQ(Script()->GetState(), kScriptLoaded);
    EXPECT_EQ(Calls("RestorePlaybackSettings"), 1u);
    EXPECT_EQ(Playback(), nullptr);
    // A waiting note closed by the strip's close finds no wait to give back.
    EXPECT_NE(Script()->GetState(), kScriptPlaying);
  }
}

TEST_F(ScriptPlaybackStripTest, APressOutsideTellsTheInterface) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  for (uint32_t message : {0xF0000005u, 0xF0000006u, 0xF0000007u, 0xF0000008u}) {
    SCOPED_TRACE(message);
    // Otherwise the entry from an earlier press would still be found for 0xF0000008, which must
    // tell the interface nothing.
    router_.heard.clear();
    EXPECT_EQ(CKV3PlaybackControls::OnRootBroadcast(strip, strip->GetRootWidget(), message, 0, 0),
              0u);
    EXPECT_EQ(Heard(strip_ids::kMsgPressOutside, 0), message != 0xF0000008u);
  }
}

TEST_F(ScriptPlaybackStripTest, OpeningClosesTheRecordStrip) {
  CKV3ScriptRecordControls* record = OpenStrip();
  ASSERT_NE(record, nullptr);
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(Strip(), nullptr);
  WidgetLayout layout{};
  uint32_t area = 0;
  EXPECT_EQ(strip->GetSizeLimits(layout, area), 2u);
  EXPECT_EQ(area, 4u);
  // The half width is a whole-number division before the 10 is added: a strip 301 wide gives 150 +
  // 10 = 160.
  EXPECT_EQ(layout.x, static_cast<float>(strip->GetRootWidget()->GetWidth() / 2 + 10));
}

}  // namespace
}  // namespace scriptrec
