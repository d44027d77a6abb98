// The Tool, Canvas and Colour commands: what each sends and how it ends, the size and pressure
// steps with their bounds, the view brought back to its defaults, the backdrop's colour.
#include <cmath>
#include <limits>

#include "InterfaceCommandsWorld.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"

namespace ifcmdtool {

using ifcmd::Event;
using ifcmd::InterfaceCommandsWorld;
using Trace = std::vector<std::string>;

class ToolCommands : public InterfaceCommandsWorld {};

TEST_F(ToolCommands, EachRowSendsItsMessagesAndEndsAsTheTableSays) {
  struct Row {
    uint32_t id;
    Trace trace;
  };
  const Row rows[] = {
      {0xB2DFA06Eu, {"E:ff001074", "E:ff001056", "R:b2dfa06e"}},
      {0xB2DFA081u, {}},  // "Rotate": no action
      {0xB2DFA082u, {}},  // "Scale"
      {0xB2DFA08Fu, {"E:ff000022", "R:b2dfa08f"}},
      {0xB2DFA090u, {"E:ff000021", "R:b2dfa090"}},
      {0xB2DFA091u, {"E:ff00109a", "U:ff001137", "S:b2dfa192", "U:ff001137", "E:ff00109a"}},
      {0xB2DFA092u,
       {"E:ff00109a", "U:ff001137", "E:ff001068", "U:ff001137", "E:ff00109a", "R:b2dfa092"}},
      {0xB2DFA094u, {"E:ff00106f", "R:b2dfa094"}},
      {0xB2DFA095u, {"E:ff0010c1", "S:b2dfa194"}},
      {0xB2DFA098u, {"S:b2dfa196"}},
      {0xB2DFA0CCu, {"S:b2dfa1b1"}},
      {0xB2DFA0CDu, {"E:ff001134", "S:b2dfa1af"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.id);
    EXPECT_EQ(Run(row.id), 0u);
    EXPECT_EQ(log.Trace(), row.trace);
  }
  // The values: the reset's stroke notice has no first parameter, the zoom's real is 1.0, the
  // rotation's 0.0, and the bracket opens with 0 and closes with 1.
  Run(0xB2DFA06Eu);
  EXPECT_EQ(log.Of('E', 0xFF001074u).at(0).a, ifcmd::Ptr(manager.get()));
  EXPECT_EQ(log.Of('E', 0xFF001074u).at(0).b, 0u);
  EXPECT_EQ(log.Of('E', 0xFF001056u).at(0).a, 0u);
  gCCmdTarget sender;
  Run(0xB2DFA091u, &sender);
  EXPECT_EQ(log.Of('S', 0xB2DFA192u).at(0).real, 1.0f);
  EXPECT_EQ(log.Of('S', 0xB2DFA192u).at(0).sender, &sender);
  EXPECT_EQ(log.Of('E', 0xFF00109Au).at(0).b, 0u);
  EXPECT_EQ(log.Of('E', 0xFF00109Au).at(1).b, 1u);
  EXPECT_EQ(log.Of('U', 0xFF001137u).at(0).b, 0u);
  EXPECT_EQ(log.Of('U', 0xFF001137u).at(1).b, 1u);
  Run(0xB2DFA092u);
  EXPECT_EQ(ifcmd::AsReal(log.Of('E', 0xFF001068u).at(0).words.at(0)), 0.0f);
}

TEST_F(ToolCommands, ToolRowsSelectTheirToolAndRotateAndScaleDoNothing) {
  int selected = 0;
  for (uint32_t id = 0xB2DFA06Fu; id <= 0xB2DFA085u; ++id) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    gCCmdTarget sender;
    EXPECT_EQ(Run(id, &sender), 0u);
    const std::vector<Event> selects = log.Of('S', 0xB2DFA18Eu);
    if (id == 0xB2DFA081u || id == 0xB2DFA082u) {
      EXPECT_TRUE(log.events.empty());
      continue;
    }
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_NE(CKV3UIManager::CommandToToolId(id), kNoToolId);
    EXPECT_EQ(selects[0].a, static_cast<uint64_t>(CKV3UIManager::CommandToToolId(id)));
    EXPECT_EQ(selects[0].sender, &sender);
    ++selected;
  }
  EXPECT_EQ(selected, 21);
  // The script command's failure is the command's.
  manager->scriptAnswer = 3000000300u;
  EXPECT_EQ(Run(0xB2DFA06Fu), 3000000300u);
}

// Size and pressure: the start value, the step and the bound, the value sent.
TEST_F(ToolCommands, SizeAndPressureStepsKeepTheirBounds) {
  struct Case {
    uint32_t id;
    float start;
    float sent;
  };
  const Case cases[] = {
      {0xB2DFA087u, 4.95f, 5.0f},  {0xB2DFA089u, 0.05f, 0.0f}, {0xB2DFA086u, 5.0f, 5.0f},
      {0xB2DFA088u, 2.0f, 1.99f},  {0xB2DFA089u, 7.0f, 6.9f},  // no upper bound going down
      {0xB2DFA08Cu, 0.0f, 0.0f},   {0xB2DFA08Bu, 0.95f, 1.0f}, {0xB2DFA08Au, 0.5f, 0.51f},
      {0xB2DFA08Du, 0.55f, 0.45f}, {0xB2DFA08Bu, -3.0f, 0.0f},  // held up from below either way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " from " << c.start);
    const bool size = c.id <= 0xB2DFA089u;
    if (size)
      engine.AnswerProperty(0xFF000025u, c.start);
    else
      engine.AnswerProperty(0xFF001072u, c.start);
    EXPECT_EQ(Run(c.id), 0u);
    const std::vector<Event> sent = log.Of('S', size ? 0xB2DFA18Fu : 0xB2DFA190u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0].real, c.sent, 1e-6f);
    EXPECT_EQ(sent[0].sender, manager.get());
  }
  // The questions name their property: the size's, and the pressure's 0xB2D05E34.
  uint32_t sizeProperty = 0, pressureProperty = 0;
  engine.answers[0xFF000025u] = [&](uint64_t b) {
    sizeProperty = ifcmd::Word(reinterpret_cast<const void*>(static_cast<uintptr_t>(b)));
    return int64_t{0};
  };
  engine.answers[0xFF001072u] = [&](uint64_t b) {
    pressureProperty = ifcmd::Word(reinterpret_cast<const void*>(static_cast<uintptr_t>(b)));
    return int64_t{0};
  };
  Run(0xB2DFA086u);
  Run(0xB2DFA08Au);
  EXPECT_EQ(sizeProperty, kToolSizeProperty);
  EXPECT_EQ(pressureProperty, 0xB2D05E34u);
  // The pressure's real starts at 0: a question nobody answers steps from 0.
  engine.answers.erase(0xFF001072u);
  Run(0xB2DFA08Bu);
  EXPECT_NEAR(log.Of('S', 0xB2DFA190u).at(0).real, 0.1f, 1e-6f);
}

// With the script commands run as the program runs them, the engine hears the tool chosen and
// the stepped size.
TEST_F(ToolCommands, ScriptCommandsCarryTheToolAndTheSizeToTheEngine) {
  manager->passScripts = true;
  engine.peekWords[0xFF000025u] = 1;
  EXPECT_EQ(Run(0xB2DFA06Fu), 0u);
  std::vector<Event> select;
  for (const Event& e : log.Of('E', 0xFF000034u))
    if (e.flag != 0) select.push_back(e);
  ASSERT_EQ(select.size(), 1u);
  EXPECT_EQ(select[0].b, static_cast<uint64_t>(CKV3UIManager::CommandToToolId(0xB2DFA06Fu)));
  engine.AnswerProperty(0xFF000025u, 4.95f);
  EXPECT_EQ(Run(0xB2DFA087u), 0u);
  std::vector<Event> sized;
  for (const Event& e : log.Of('E', 0xFF000025u))
    if (e.flag != 0) sized.push_back(e);
  ASSERT_EQ(sized.size(), 1u);
  EXPECT_EQ(ifcmd::AsReal(sized[0].words.at(0)), 5.0f);
}

// No tool (the size stays -1.0), a failing question and answers that are no number send
// nothing; a failure is the command's answer.
TEST_F(ToolCommands, NoToolAFailedQuestionAndNoNumberSendNothing) {
  Run(0xB2DFA087u);  // nobody answers: the size stays -1.0
  EXPECT_TRUE(log.Of('S', 0xB2DFA18Fu).empty());
  engine.AnswerProperty(0xFF000025u, 1.0f, 16);
  EXPECT_EQ(Run(0xB2DFA086u), 16u);
  EXPECT_TRUE(log.Of('S', 0xB2DFA18Fu).empty());
  engine.AnswerProperty(0xFF001072u, 0.5f, 24);
  EXPECT_EQ(Run(0xB2DFA08Au), 24u);
  EXPECT_TRUE(log.Of('S', 0xB2DFA190u).empty());
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    engine.AnswerProperty(0xFF000025u, bad);
    engine.AnswerProperty(0xFF001072u, bad);
    for (uint32_t id = 0xB2DFA086u; id <= 0xB2DFA08Du; ++id) {
      SCOPED_TRACE(testing::Message() << std::hex << id << " " << bad);
      EXPECT_EQ(Run(id), 0u);
      EXPECT_TRUE(log.Of('S', 0xB2DFA18Fu).empty());
      EXPECT_TRUE(log.Of('S', 0xB2DFA190u).empty());
    }
  }
}

// "Canvas Reset Position": (root width - painting width x scale) rounded, halved toward zero.
TEST_F(ToolCommands, ResetPositionCentresThePaintingAtTheScale) {
  ASSERT_EQ(root->GetWidth(), kWidth);
  CProjectInfo info;
  info.width = 800;
  info.height = 601;
  engine.AnswerPointer(0xFF000005u, &info);
  struct Case {
    float scale;
    int32_t x;
    int32_t y;
  };
  // 1000 - 800 x 0.5 = 600 -> 300; 700 - 300.5 = 399.5 -> 400 -> 200. With 2.0: -600 -> -300,
  // 700 - 1202 = -502 -> -251. With 0.75: 400 -> 200, 700 - 450.75 = 249.25 -> 249 -> 124.
  const Case cases[] = {{0.5f, 300, 200}, {2.0f, -300, -251}, {0.75f, 200, 124}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    engine.AnswerReal(0xFF001067u, c.scale);
    EXPECT_EQ(Run(0xB2DFA093u), 0u);
    EXPECT_EQ(log.Trace(), (Trace{"E:ff001067", "E:ff000005", "E:ff00109a", "U:ff001137",
                                  "E:ff003023", "U:ff001137", "E:ff00109a", "R:b2dfa093"}));
    const std::vector<Event> moved = log.Of('E', 0xFF003023u);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(moved[0].words.at(0)), c.x);
    EXPECT_EQ(static_cast<int32_t>(moved[0].words.at(1)), c.y);
  }
  // A scale that is no number, and a failed information query, move the view to (0, 0); the
  // failure is the answer and nothing is recorded.
  engine.AnswerReal(0xFF001067u, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Run(0xB2DFA093u), 0u);
  EXPECT_EQ(log.Of('E', 0xFF003023u).at(0).words, (std::vector<uint32_t>{0, 0}));
  engine.AnswerReal(0xFF001067u, 0.5f);
  engine.answers[0xFF000005u] = [](uint64_t) { return int64_t{16}; };
  EXPECT_EQ(Run(0xB2DFA093u), 16u);
  EXPECT_EQ(log.Of('E', 0xFF003023u).at(0).words, (std::vector<uint32_t>{0, 0}));
  EXPECT_TRUE(log.Of('R', 0xB2DFA093u).empty());
}

TEST_F(ToolCommands, ResetScaleAnswersTheZoomsResultAfterTheBracketCloses) {
  manager->scriptAnswer = 3000000301u;
  size_t closedAt = 0, answeredAt = 0;
  EXPECT_EQ(Run(0xB2DFA091u), 3000000301u);
  for (size_t i = 0; i < log.events.size(); ++i) {
    if (log.events[i].id == 0xB2DFA192u) answeredAt = i;
    if (log.events[i].id == 0xFF00109Au && log.events[i].b == 1) closedAt = i;
  }
  EXPECT_LT(answeredAt, closedAt);
  EXPECT_EQ(closedAt, log.events.size() - 1);
}

TEST_F(ToolCommands, TogglesTurnTheEnginesStateOver) {
  struct Case {
    uint32_t id;
    uint32_t query;
    uint32_t script;
  };
  const Case cases[] = {{0xB2DFA095u, 0xFF0010C1u, 0xB2DFA194u},
                        {0xB2DFA0CDu, 0xFF001134u, 0xB2DFA1AFu}};
  for (const Case& c : cases) {
    for (uint32_t state : {0u, 1u, 7u}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << state);
      engine.AnswerWord(c.query, state);
      EXPECT_EQ(Run(c.id), 0u);
      const std::vector<Event> sent = log.Of('S', c.script);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].words.at(0), state == 0 ? 1u : 0u);
      EXPECT_EQ(sent[0].sender, manager.get());
    }
  }
}

TEST_F(ToolCommands, PickerRowsPassTheirModeInOrder) {
  gCCmdTarget sender;
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(Run(0xB2DFA0C4u + i, &sender), 0u);
    const std::vector<Event> sent = log.Of('S', 0xB2DFA1ACu);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].a, i);
    EXPECT_EQ(sent[0].sender, &sender);
  }
}

TEST_F(ToolCommands, BackgroundColourIsTheEnginesColourOrDarkGrey) {
  Run(0xB2DFA09Bu);
  EXPECT_EQ(root->GetBackgroundColour(), 0xFF535353u);
  EXPECT_TRUE(log.Of('R', 0xB2DFA09Bu).empty());
  engine.AnswerWord(0xFF001178u, 0xFF204080u);
  EXPECT_EQ(Run(0xB2DFA09Bu), 0u);
  EXPECT_EQ(root->GetBackgroundColour(), 0xFF204080u);
  EXPECT_TRUE(log.Of('R', 0xB2DFA09Bu).empty());
}

}  // namespace ifcmdtool
