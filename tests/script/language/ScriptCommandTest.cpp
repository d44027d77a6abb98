/*
 * Plays short scripts made of command lines and checks what each command leaves behind in the
 * runtime's state record, its state stack, its bubble list, the logged calls and the message
 * boxes. A test builds a PlayedScript from its lines, sets the runtime fields or queued answers it
 * depends on, calls Play and then reads the results. Tests that look at messages to the engine or
 * the interface first install a CommandTarget through TargetsSet, so that both global targets lead
 * to one recorder. Expected failures are seen through Reported(), and a later variable that reads
 * "none" shows that playback did not get that far.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "framework/core/gCCmdTarget.h"

namespace {

// Records what the script sends the engine and the interface.
class CommandTarget : public gCCmdTarget {
 public:
  // The payload b has two readings: for the two colour ids it is the address of three floats, for
  // 0xFF001168 it is the number itself. The floats are copied at once, so the record does not
  // depend on the sender's storage. Nothing is written back, so a question leaves the asker's
  // value as it was.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == 0xFF001176 || id == 0xFF001175) {
      const auto* v = reinterpret_cast<const float*>(b);
      sent.push_back({id, v[0], v[1], v[2]});
    } else if (id == 0xFF001168) {
      // The cast back to signed turns a payload of all one bits into -1, the value the test
      // compares with.
      dismissed.push_back(static_cast<int64_t>(b));
    } else if ((id == 0xFF001174 || id == 0xFF00107A) && flag != 0) {
      // Reached with a nonzero flag only; the same ids with flag 0 are questions and must not
      // count as a restored value.
      restored.push_back(id);
    }
    return 0;
  }
  struct Sent {
    uint32_t id;
    float a, b, c;
  };
  std::vector<Sent> sent;
  std::vector<int64_t> dismissed;
  std::vector<uint32_t> restored;
};

// Sets both global targets for a test and clears them however it ends.
class TargetsSet {
 public:
  // The target is borrowed, so it has to outlive this object. The tests declare the target first,
  // which makes it the later of the two to be destroyed.
  explicit TargetsSet(gCCmdTarget* target) {
    SetEngineCommandTarget(target);
    SetUICommandTarget(target);
  }
  ~TargetsSet() {
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
  }
  // A copy would clear both targets at its own end while the first object still relied on them.
  TargetsSet(const TargetsSet&) = delete;
  TargetsSet& operator=(const TargetsSet&) = delete;
};

// The expected failure comes last and defaults to false, so rows that should play cleanly leave it
// out.
struct CommandCase {
  const char* what;
  std::vector<std::u16string> lines;
  bool fails = false;
};

TEST(ScriptCommands, TransformAndColour) {
  CommandTarget target;
  TargetsSet targets(&target);
  PlayedScript script({u"SetTransScale(0, 5000);", u"SetTransCentre(10, 20);",
                       u"SetTransOffset(-1, 2.5);", u"SetTransRotation(1 * 2);",
                       u"SetColourHLS(1.25, 2, -1);", u"SetColourHLS(-0.25, 0.5, 0.5);",
                       u"SetColourRGB(0.5, 2, -3);", u"SetColourMetal(3);", u"DismissNoteBox(-1);",
                       u"DismissNoteBox(3);"});
  script.Play();
  EXPECT_FALSE(script.Reported());
  const ScriptStateRecord& s = script.runtime.scriptState;
  // Scales are held to the range 0.001 to 1000, so 0 and 5000 land on its two ends.
  EXPECT_EQ(s.transform.scaleX, 0.001f);
  EXPECT_EQ(s.transform.scaleY, 1000.0f);
  EXPECT_EQ(s.transform.centreX, 10.0f);
  EXPECT_EQ(s.transform.centreY, 20.0f);
  EXPECT_EQ(s.transform.offsetX, -1.0f);
  EXPECT_EQ(s.transform.offsetY, 2.5f);
  // Arguments are expressions: 1 * 2 is worked out before it is stored.
  EXPECT_EQ(s.transform.rotation, 2.0f);
  EXPECT_EQ(s.metallic, 1.0f);  // held to 1 and not sent
  // Two hue commands and one RGB command, in script order. The assertion stops the test here if an
  // entry is missing, because the next lines index the list.
  ASSERT_EQ(target.sent.size(), 3u);
  EXPECT_EQ(target.sent[0].id, 0xFF001176u);
  // Hue wraps round instead of being held: 1.25 becomes 0.25, and below -0.25 becomes 0.75.
  // Lightness 2 and saturation -1 are held to 1 and 0.
  EXPECT_FLOAT_EQ(target.sent[0].a, 0.25f);
  EXPECT_EQ(target.sent[0].b, 1.0f);
  EXPECT_EQ(target.sent[0].c, 0.0f);
  EXPECT_FLOAT_EQ(target.sent[1].a, 0.75f);
  EXPECT_EQ(target.sent[2].id, 0xFF001175u);
  EXPECT_EQ(target.sent[2].a, 0.5f);
  EXPECT_EQ(target.sent[2].b, 1.0f);
  EXPECT_EQ(target.sent[2].c, 0.0f);
  // The state record keeps the colour of the last colour command, with green already held from 2
  // to 1.
  EXPECT_EQ(s.colour.red, 0.5f);
  EXPECT_EQ(s.colour.green, 1.0f);
  EXPECT_EQ(target.dismissed, (std::vector<int64_t>{-1, 3}));
}

TEST(ScriptCommands, SyntaxAndNames) {
  // In the last row the argument reader takes (1) as the whole value, so "* 2" stands where the
  // closing parenthesis is expected.
  const CommandCase cases[] = {
      {"Randomize without parentheses", {u"Randomize;"}, true},
      {"Randomize", {u"Randomize();"}},
      {"a name in another case is no command", {u"settransscale(1, 1);"}, true},
      {"a name with a suffix is no command", {u"SetTransScaleX(1, 1);"}, true},
      {"ScriptFile with two arguments", {u"ScriptFile(\"a\", \"b\");"}, true},
      {"a missing closing parenthesis", {u"SetTransRotation(1;"}, true},
      {"a string where a real belongs", {u"SetTransRotation(\"x\");"}, true},
      {"MessageBox of a number", {u"MessageBox(42);"}, true},
      {"PopState on an empty stack", {u"PopState();"}, true},
      {"a typed argument that begins with a group is only the group",
       {u"SetTransRotation((1) * 2);"},
       true},
  };
  for (const CommandCase& c : cases) {
    // Each row gets its own script, so a report from one row cannot carry over into the next.
    PlayedScript script(c.lines);
    script.Play();
    EXPECT_EQ(script.Reported(), c.fails) << c.what;
  }
}

TEST(ScriptCommands, MessageBoxShowsTheText) {
  // The argument is joined first, so the box must show one finished text made from the variable
  // and the literal.
  PlayedScript script({u"string s = \"hello\";", u"MessageBox(s + \" there\");"});
  script.Play();
  EXPECT_FALSE(script.Reported());
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text, u"hello there");
}

TEST(ScriptCommands, StatesPushUpTo101AndPopWithTheirColour) {
  // The values to be restored, 1 and 0.25, are set before the pushes and overwritten after them.
  // The loop must stay at index 3, since the second half of the test replaces that entry.
  std::vector<std::u16string> lines = {u"SetTransRotation(1);",
                                       u"SetColourMetal(0.25);",
                                       u"int i;",
                                       u"for (i = 0; i < 101; i++) { PushState(); }",
                                       u"SetTransRotation(7);",
                                       u"SetColourMetal(0.75);",
                                       u"PopState();",
                                       u"int after = 1;"};
  CommandTarget target;
  TargetsSet targets(&target);
  {
    PlayedScript script(lines);
    script.Play();
    EXPECT_FALSE(script.Reported());
    // 101 pushes less one pop.
    EXPECT_EQ(script.runtime.stateStack.Count(), 100);
    EXPECT_EQ(script.runtime.scriptState.transform.rotation, 1.0f);
    EXPECT_EQ(script.runtime.scriptState.metallic, 0.25f);
    // The restored colour and metallic value differ from the engine's (which answers 0): sent.
    EXPECT_EQ(target.restored, (std::vector<uint32_t>{0xFF001174u, 0xFF00107Au}));
  }
  // The 102nd push is refused and reported. A count of 101 also shows that the PopState further
  // down did not run, as it would have left 100.
  lines[3] = u"for (i = 0; i < 102; i++) { PushState(); }";
  PlayedScript overflow(lines);
  overflow.Play();
  EXPECT_TRUE(overflow.Reported());
  EXPECT_EQ(overflow.runtime.stateStack.Count(), 101);
}

TEST(ScriptCommands, AssertAsksOnlyWhenItFails) {
  const struct {
    const char* what;
    std::u16string condition;
    bool asks;
  } cases[] = {
      {"a true flag", u"true", false}, {"a real of 0.5 counts as false", u"0.5", true},
      {"an int 1", u"1", false},       {"an int -2", u"-2", false},
      {"an int 0", u"0", true},        {"a string", u"\"yes\"", true},
  };
  for (const auto& c : cases) {
    PlayedScript script({u"Assert(" + c.condition + u");", u"int after = 1;"});
    // The answer has to be queued before Play, because the box is raised and answered during it.
    // Rows that do not ask leave it unused.
    HeadlessMessageBoxes().QueueAnswer(kMessageBoxAnswerYes);
    script.Play();
    EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), c.asks ? 1u : 0u) << c.what;
    // Playback goes on both when the condition holds and when the box is answered with yes.
    EXPECT_EQ(script.Value(u"after"), "int 1") << c.what;
  }
  // A no stops the script where it stands.
  PlayedScript stopped({u"Assert(0);", u"int after = 1;"});
  HeadlessMessageBoxes().QueueAnswer(kMessageBoxAnswerNo);
  stopped.Play();
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  // The message quotes the failing line together with its number, counted from 1.
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text,
            u"\r\nLine: 1  String: Assert(0);\r\n\r\nWould you like to keep running the script?");
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Debug 'Assert' failed");
  EXPECT_EQ(stopped.runtime.state, 0u);
  // The declaration was not reached, so the variable does not exist.
  EXPECT_EQ(stopped.Value(u"after"), "none");
}

}  // namespace

namespace {

TEST(ScriptCommands, WaitsAndInputRestPlaybackInTheirStates) {
  const struct {
    const char* what;
    // The line under test sits between two declarations: the first gives the input box a variable
    // to name, the second shows whether playback went on.
    std::u16string line;
    uint32_t state;
    // An empty call means that the log is not checked for this row.
    std::string call;
    bool fails = false;
  } cases[] = {
      {"a wait for a press that places the next stroke", u"WaitResumeAtMouse();", 7,
       "ShowScriptToolTip"},
      {"a wait for a pen sample", u"WaitSampleMouse();", 8, ""},
      {"an input box for a declared variable", u"InputBox(\"Size $$size please\");", 6,
       "ShowScriptInputPane Size $$size please size"},
      {"an input box without variables", u"InputBox(\"Go on\");", 6, "ShowScriptInputPane Go on"},
      {"an input box naming an undeclared variable", u"InputBox(\"$$nothing\");", 5, "", true},
      {"an input box ending in $$", u"InputBox(\"size $$\");", 5, "", true},
  };
  for (const auto& c : cases) {
    PlayedScript script({u"int size = 3;", c.line, u"int after = 1;"});
    // A recognisable starting point, so that the reset to -1e20 checked below cannot pass by
    // chance.
    script.runtime.placePoint = FPoint{4.0f, 5.0f};
    script.Play();
    EXPECT_EQ(script.Reported(), c.fails) << c.what;
    EXPECT_EQ(script.runtime.state, c.state) << c.what;
    if (!c.fails) {
      // A resting script keeps 3 in savedState beside its new state. Rows that fail end in state 5
      // and are not checked for it.
      EXPECT_EQ(script.runtime.savedState, 3u) << c.what;
      EXPECT_EQ(script.Value(u"after"), "none") << c.what;  // playback rests
    }
    if (!c.call.empty()) {
      EXPECT_EQ(script.Count(c.call), 1) << c.what;
    }
    if (c.state == 7) {
      EXPECT_EQ(script.runtime.placeNextStroke, 1u);
      EXPECT_EQ(script.runtime.placePoint.x, -1e20f);
    }
  }
}

}  // namespace

namespace {

TEST(ScriptCommands, HighlightAndSound) {
  // With the centre at (0, 0) the scale is a plain factor: x is 10 * 2 * 0.5 = 10, y is 20 * 4 *
  // 0.5 = 40 and the radius is 5 * 3 * 0.5 = 7.5. The faulty highlight stands last so that the
  // other commands have played before it is reported.
  PlayedScript script({u"SetTransScale(2, 4);", u"SetTransCentre(0, 0);",
                       u"CanvasHighlight(10, 20, 5, 0x80FF0000);", u"DismissCanvasHighlight();",
                       u"PlaySoundFile(\"chime.wav\");", u"CanvasHighlight(1, 2, 3);"});
  script.runtime.playbackScaleX = 0.5f;
  script.runtime.playbackScaleY = 0.5f;
  script.Play();
  // The centre through the transform and the playback factors; the radius times the mean
  // scale (3) times the mean playback factor (0.5).
  EXPECT_EQ(script.Count("SetScriptHighlight 10 40 7.5 80FF0000"), 1);
  EXPECT_EQ(script.Count("DismissScriptHighlight"), 1);
  EXPECT_EQ(script.Count("PlayScriptAudioFile chime.wav"), 1);
  EXPECT_TRUE(script.Reported());  // the last highlight lacks its colour
}

}  // namespace

namespace {

TEST(ScriptCommands, NoteBoxesAndTipsCarryTheirRecords) {
  // After the text the arguments are width, height, tail x, tail y, tail side, tail position and
  // id. Only the tail point goes through the transform: width 200 stays 200 under a scale of 2,
  // while tail x 10 becomes 20.
  PlayedScript script({u"SetTransScale(2, 2);", u"SetTransCentre(0, 0);",
                       u"NoteBox(\"wait here\", 200, 80, 10, 20, 2, 0.5, -1);",
                       u"NoteBox(\"stay\", 150, 60, 1, 2, 3, 0.25, 3);", u"MessageTip(\"tip\");",
                       u"NoteBox(\"short\", 1, 2, 3);"});
  script.Play();
  // Three records for four note commands: the short note is refused without adding one.
  ASSERT_EQ(script.runtime.bubbles.size(), 3u);
  const CKV3BubbleAnnotationData& wait = *script.runtime.bubbles[0];
  EXPECT_EQ(std::u16string(wait.text.Text()), u"wait here");
  // The id -1 is stored unsigned as all one bits, and for a NoteBox it also sets the wait flag; id
  // 3 leaves the flag at 0.
  EXPECT_EQ(wait.id, 0xFFFFFFFFu);
  EXPECT_EQ(wait.waitFlag, 1u);
  EXPECT_EQ(wait.width, 200.0f);
  EXPECT_EQ(wait.height, 80.0f);
  EXPECT_EQ(wait.tailX, 20.0f);  // through the script's transform
  EXPECT_EQ(wait.tailY, 40.0f);
  EXPECT_EQ(wait.tailSide, 2u);
  EXPECT_EQ(wait.tailPosition, 0.5f);
  const CKV3BubbleAnnotationData& stay = *script.runtime.bubbles[1];
  EXPECT_EQ(stay.id, 3u);
  EXPECT_EQ(stay.waitFlag, 0u);
  const CKV3BubbleAnnotationData& tip = *script.runtime.bubbles[2];
  EXPECT_EQ(std::u16string(tip.text.Text()), u"tip");
  EXPECT_EQ(tip.id, 0xFFFFFFFFu);
  // A tip carries the same id as a waiting note but does not wait, so the id alone does not tell
  // the two apart.
  EXPECT_EQ(tip.waitFlag, 0u);
  EXPECT_EQ(tip.tailSide, 1u);
  EXPECT_TRUE(script.Reported());  // the last note lacks its fields
}

}  // namespace
