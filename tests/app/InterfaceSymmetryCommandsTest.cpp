// The Stencil, Sticker, Preset, Scripting, Symmetry and Grid commands: the symmetry prompts and
// their default answers, the centre dialog's block, the axis steps, the switches, the sticker
// sheet's group and the new-preset pane.
#include <limits>
#include <memory>

#include "InterfaceCommandsWorld.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/SampleTool.h"
#include "engine/tools/utility/ViewTools.h"

namespace ifcmdsym {

using ifcmd::Event;
using ifcmd::InterfaceCommandsWorld;
using uimworld::FakePane;
using Trace = std::vector<std::string>;

// These tests run one user command at a time and check the trail it leaves: script commands under
// 'S', engine messages under 'E', and the record of the command itself under 'R'. Each test first
// sets what the fake engine answers, then calls Run, then reads the log, which holds the events of
// the latest Run. Prompts gather in the manager instead and are cleared by hand between cases. The
// tests after the symmetry ones use the same world for the grid switches, the new-preset pane and
// the sticker sheet.
class SymmetryCommands : public InterfaceCommandsWorld {};

TEST_F(SymmetryCommands, SwitchesAndKindsSendTheirValues) {
  EXPECT_EQ(Run(0xB2DFA150u), 0u);
  // The size is asserted before the entry is indexed, so a command that sends nothing ends the
  // test instead of reading past an empty list.
  ASSERT_EQ(log.Of('S', 0xB2DFA1C9u).size(), 1u);
  EXPECT_EQ(log.Of('S', 0xB2DFA1C9u)[0].a, 0u);
  // Run was given no sender here, and the script command goes out with the manager in that place.
  EXPECT_EQ(log.Of('S', 0xB2DFA1C9u)[0].sender, manager.get());
  for (auto [id, type] : {std::pair<uint32_t, uint32_t>{0xB2DFA151u, 4}, {0xB2DFA152u, 3}}) {
    EXPECT_EQ(Run(id), 0u);
    // The whole trace is compared, so an extra message or a changed order fails too. The lambda
    // writes the id as eight hex digits to match the log's form.
    EXPECT_EQ(log.Trace(), (Trace{"E:ff00116b", "R:" + [](uint32_t v) {
                                    char t[12];
                                    std::snprintf(t, sizeof t, "%08x", v);
                                    return std::string(t);
                                  }(id)}));
    EXPECT_EQ(log.Of('E', 0xFF00116Bu).at(0).words, (std::vector<uint32_t>{type}));
  }
  // The controls' switch sends the inverted value and answers the message's result.
  for (uint32_t shown : {0u, 1u, 5u}) {
    engine.AnswerWord(0xFF001170u, shown);
    EXPECT_EQ(Run(0xB2DFA158u), 0u);
    const std::vector<Event> sent = log.Of('E', 0xFF001170u);
    // The first event is the question about the current state, the second the message that sets
    // the new one.
    ASSERT_EQ(sent.size(), 2u);
    // The inversion is logical, not a flip of the lowest bit: a shown value of 5 must send 0,
    // where flipping the bit would send 4.
    EXPECT_EQ(sent[1].words, (std::vector<uint32_t>{shown == 0 ? 1u : 0u}));
  }
  // The axis drag is recorded whatever its script command answers.
  manager->scriptAnswer = 16;
  for (uint32_t state : {0u, 1u}) {
    engine.AnswerWord(0xFF00116Fu, state);
    EXPECT_EQ(Run(0xB2DFA159u), 0u);
    ASSERT_EQ(log.Of('S', 0xB2DFA1CFu).size(), 1u);
    EXPECT_EQ(log.Of('S', 0xB2DFA1CFu)[0].words.at(0), state == 0 ? 1u : 0u);
    EXPECT_EQ(log.Of('R', 0xB2DFA159u).size(), 1u);
  }
}

// Adding goes to the next even count above and removing to the next one below, so an odd count is
// brought back to a pair: 5 becomes 6, and 3 becomes 2.
TEST_F(SymmetryCommands, AxisStepsKeepPairsAndAtMostTwelve) {
  struct Case {
    uint32_t id;  // add or remove
    int32_t type;
    int32_t axes;
    int32_t sent;  // -1: nothing sent
  };
  // Adding stops at 12 and removing at 2. The upper bound does not hold back a removal, so 14
  // still goes down to 12. Types 0 and 1 send nothing, even for a count of 5 that types 3 and 4
  // would change.
  const Case cases[] = {
      {0xB2DFA156u, 3, 12, -1}, {0xB2DFA156u, 3, 5, 6},  {0xB2DFA156u, 4, 11, 12},
      {0xB2DFA156u, 4, 4, 6},   {0xB2DFA157u, 4, 3, 2},  {0xB2DFA157u, 4, 2, -1},
      {0xB2DFA157u, 4, 8, 6},   {0xB2DFA157u, 3, 3, 2},  {0xB2DFA157u, 3, 2, -1},
      {0xB2DFA156u, 0, 5, -1},  {0xB2DFA157u, 1, 5, -1}, {0xB2DFA157u, 3, 14, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.id << std::dec << " type " << c.type << " axes " << c.axes);
    engine.AnswerWord(0xFF00116Cu, static_cast<uint32_t>(c.axes));
    engine.AnswerWord(0xFF00116Bu, static_cast<uint32_t>(c.type));
    EXPECT_EQ(Run(c.id), 0u);
    std::vector<Event> sets;
    // The question and the change share one message id; a nonzero flag marks the change, so the
    // question is left out of the count.
    for (const Event& e : log.Of('E', 0xFF00116Cu))
      if (e.flag != 0) sets.push_back(e);
    if (c.sent < 0) {
      EXPECT_TRUE(sets.empty());
    } else {
      ASSERT_EQ(sets.size(), 1u);
      EXPECT_EQ(static_cast<int32_t>(sets[0].words.at(0)), c.sent);
    }
    EXPECT_EQ(log.Of('R', c.id).size(), 1u) << "recorded in every case";
  }
}

// The angle is kept in turns and offered in whole degrees, while the axis count is offered as it
// stands.
TEST_F(SymmetryCommands, AngleAndAxesPromptsOfferTheEnginesValues) {
  struct Case {
    float turns;
    std::u16string offered;
  };
  // 0.125 turns x 360 gives 45, and -0.2 gives -72. 3.0e9 turns would be about 1.08e12 degrees,
  // beyond a 32-bit integer, so it is offered as 0, like the values that are no finite number.
  const Case cases[] = {{0.125f, u"45"},
                        {-0.2f, u"-72"},
                        {0.5f, u"180"},
                        {std::numeric_limits<float>::quiet_NaN(), u"0"},
                        {std::numeric_limits<float>::infinity(), u"0"},
                        {3.0e9f, u"0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    manager->prompts.clear();
    engine.AnswerReal(0xFF00116Du, c.turns);
    EXPECT_EQ(Run(0xB2DFA153u), 0u);
    ASSERT_EQ(manager->prompts.size(), 1u);
    const ifcmd::PromptSeen& seen = manager->prompts[0];
    EXPECT_EQ(seen.script, 0xB2DFA199u);
    EXPECT_EQ(seen.textId, 0xB2D0608Cu);
    EXPECT_EQ(seen.defaultText, c.offered);
    EXPECT_EQ(seen.numericMode, 0);
    EXPECT_TRUE(seen.promptText.empty());
    EXPECT_EQ(seen.origin, static_cast<int32_t>(0xB2DFA153u));
  }
  manager->prompts.clear();
  // An odd count is offered unchanged; the rounding to pairs belongs to the axis steps, not to
  // this prompt.
  engine.AnswerWord(0xFF00116Cu, 7);
  EXPECT_EQ(Run(0xB2DFA154u), 0u);
  ASSERT_EQ(manager->prompts.size(), 1u);
  EXPECT_EQ(manager->prompts[0].textId, 0xB2D0608Du);
  EXPECT_EQ(manager->prompts[0].defaultText, u"7");
  EXPECT_EQ(manager->prompts[0].origin, static_cast<int32_t>(0xB2DFA154u));
  // Opening the prompt does not record the command.
  EXPECT_TRUE(log.Of('R', 0xB2DFA154u).empty());
}

TEST_F(SymmetryCommands, CentreDialogShowsTheCentreInPixels) {
  CProjectInfo info;
  info.width = 800;
  info.height = 601;
  info.resolution = 300.0f;
  info.units = 3;
  engine.AnswerPointer(0xFF000005u, &info);
  // The parameter carries the address of two floats, which the engine fills with the centre as
  // fractions of the painting's width and height.
  engine.answers[0xFF00116Eu] = [](uint64_t b) {
    auto* xy = reinterpret_cast<float*>(static_cast<uintptr_t>(b));
    xy[0] = 0.25f;
    xy[1] = 0.5f;
    return int64_t{0};
  };
  EXPECT_EQ(Run(0xB2DFA155u), 0u);
  ASSERT_EQ(manager->prompts.size(), 1u);
  const ifcmd::PromptSeen& seen = manager->prompts[0];
  EXPECT_EQ(seen.script, 0xB2DFA1A7u);
  EXPECT_EQ(seen.textId, 0xB2D0608Eu);
  EXPECT_EQ(seen.origin, static_cast<int32_t>(0xB2DFA155u));
  // 0.25 x 800 gives 200 and 0.5 x 601 gives 300.5. The odd height is there to make the rounding
  // of a half visible.
  EXPECT_EQ(seen.xy.width, 200);
  EXPECT_EQ(seen.xy.height, 301);  // 300.5 away from zero
  EXPECT_EQ(seen.xy.maxWidth, 800);
  EXPECT_EQ(seen.xy.maxHeight, 601);
  EXPECT_EQ(seen.xy.minWidth, 0);
  EXPECT_EQ(seen.xy.minHeight, 0);
  EXPECT_EQ(seen.xy.resolution, 300.0f);
  EXPECT_EQ(seen.xy.unit, 3);
  EXPECT_EQ(seen.xy.sizeMode, 0u);
  // A failed centre question, no painting, or a centre that gives no integer open nothing.
  manager->prompts.clear();
  // A nonzero result such as 16 means the question failed. The command still answers 0, so the
  // missing prompt is the only sign of it.
  engine.answers[0xFF00116Eu] = [](uint64_t) { return int64_t{16}; };
  EXPECT_EQ(Run(0xB2DFA155u), 0u);
  engine.answers[0xFF00116Eu] = [](uint64_t b) {
    // Only the second coordinate is made unusable: one bad value is enough to keep the dialog
    // shut.
    reinterpret_cast<float*>(static_cast<uintptr_t>(b))[1] =
        std::numeric_limits<float>::quiet_NaN();
    return int64_t{0};
  };
  EXPECT_EQ(Run(0xB2DFA155u), 0u);
  engine.answers[0xFF00116Eu] = [](uint64_t) { return int64_t{0}; };
  // Without this answer there is no painting size to turn the fractions into pixels.
  engine.answers.erase(0xFF000005u);
  EXPECT_EQ(Run(0xB2DFA155u), 0u);
  // The prompts were not cleared between the three runs, so this one check covers them all.
  EXPECT_TRUE(manager->prompts.empty());
}

// Each row pairs a command with the engine question that reads its state and the script command
// that sets the opposite.
TEST_F(SymmetryCommands, GridSwitchesTurnTheirStateOver) {
  struct Case {
    uint32_t id;
    uint32_t query;
    uint32_t script;
  };
  const Case cases[] = {{0xB2DFA16Bu, 0xFF0011AEu, 0xB2DFA1D1u},
                        {0xB2DFA16Cu, 0xFF0011B2u, 0xB2DFA1D2u},
                        {0xB2DFA16Du, 0xFF0011B3u, 0xB2DFA1D6u}};
  // Unlike the axis drag, which answers 0 whatever its script command returns, these switches hand
  // the script command's result back. The value is above the signed 32-bit range, so it must come
  // through unsigned.
  manager->scriptAnswer = 3000000302u;
  for (const Case& c : cases)
    for (uint32_t state : {0u, 1u}) {
      engine.AnswerWord(c.query, state);
      EXPECT_EQ(Run(c.id), 3000000302u);
      ASSERT_EQ(log.Of('S', c.script).size(), 1u);
      EXPECT_EQ(log.Of('S', c.script)[0].words.at(0), state == 0 ? 1u : 0u);
      EXPECT_EQ(log.Of('S', c.script)[0].sender, manager.get());
    }
}

class PresetCommands : public InterfaceCommandsWorld {};

// The pane depends on the current tool's AllowsPresets: the move, rotate and zoom tools answer 0
// and leave it closed, the sample tool answers 1 and opens it.
TEST_F(PresetCommands, NewPresetOpensOnlyForAPaintingTool) {
  Register({128200});
  // The array owns the tools, while the engine is handed bare pointers, so they must outlive the
  // runs that ask for them.
  std::unique_ptr<CToolBase> tools[] = {std::unique_ptr<CToolBase>(CMoveTool::Make()),
                                        std::unique_ptr<CToolBase>(CRotateTool::Make()),
                                        std::unique_ptr<CToolBase>(CZoomTool::Make())};
  for (auto& tool : tools) {
    EXPECT_EQ(tool->AllowsPresets(), 0u);
    engine.AnswerPointer(0xFF001101u, tool.get());
    EXPECT_EQ(Run(0xB2DFA10Cu), 0u);
    EXPECT_EQ(Pane(128200), nullptr);
  }
  EXPECT_EQ(Run(0xB2DFA10Cu), 0u) << "no tool";
  EXPECT_EQ(Pane(128200), nullptr);
  CSampleTool sample;
  EXPECT_EQ(sample.AllowsPresets(), 1u);
  // The cast makes the answered address that of the CToolBase part, which is how the other tools
  // are handed over too.
  engine.AnswerPointer(0xFF001101u, static_cast<CToolBase*>(&sample));
  gCCmdTarget sender;
  EXPECT_EQ(Run(0xB2DFA10Cu, &sender), 0u);
  FakePane* pane = Pane(128200);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->Shown());
  EXPECT_EQ(pane->openParameter, 0u);
  // The command's sender becomes the owner the pane is opened with.
  EXPECT_EQ(pane->openOwner, &sender);
}

TEST_F(PresetCommands, StickerSheetWithoutAStickerMenuIsForGroupZero) {
  gCCmdTarget sender;
  EXPECT_EQ(Run(0xB2DFA10Au, &sender), 0u);
  ASSERT_EQ(log.Of('S', 0xB2DFA1C2u).size(), 1u);
  // The group travels as the script command's first parameter, and the sender given to Run is
  // passed on rather than replaced by the manager.
  EXPECT_EQ(log.Of('S', 0xB2DFA1C2u)[0].a, 0u);
  EXPECT_EQ(log.Of('S', 0xB2DFA1C2u)[0].sender, &sender);
}

}  // namespace ifcmdsym
