// Command dispatch: the pre-command notice, the handler each id's range reaches, the failure box
// a handler's result makes, the user-command cases' endings, the steps those cases share, and
// the closing-time clean-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/UiManagerEditCommands.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"

namespace uidispatchtest {

// One entry of the shared log. The defaulted comparison lets a test check a whole exchange with
// one EXPECT_EQ, so receiver, id, value, flag and order have to match together.
struct Sent {
  char to;  // 'E' engine, 'U' interface, 'c' the change itself
  uint32_t id;
  uint64_t b;
  int32_t flag;
  bool operator==(const Sent&) const = default;
};

// Stands in for the engine or for the interface target: logs what it hears and answers the
// questions it is given an answer for.
class Listener : public gCCmdTarget {
 public:
  // Both listeners write to one log, so the order between engine and interface messages can be
  // checked too. The log is borrowed and has to outlive the listener.
  Listener(char to, std::vector<Sent>* log) : to_(to), log_(log) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    // With flag 0 the message is a question and b is the address of the asker's answer slot, which
    // differs from run to run. It is logged as 0 so that expected logs can be written as
    // constants; with another flag b is a plain value and is kept.
    log_->push_back({to_, id, flag == 0 ? 0 : b, flag});
    // The return value is 0 whether or not the question is known, so an unanswered question shows
    // solely as a slot left untouched. A null slot is skipped. Setting question to 0 silences the
    // listener as long as nobody sends id 0.
    if (flag == 0 && id == question && b != 0) {
      // The slot is written through the type its asker declared: int32_t for the layer question,
      // uint32_t for the toggles.
      if (answerAsI32)
        *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = static_cast<int32_t>(answer);
      else
        *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = answer;
    }
    return 0;
  }
  uint32_t question = 0;
  uint32_t answer = 0;
  bool answerAsI32 = false;

 private:
  char to_;
  std::vector<Sent>* log_;
};

// Notes which handler each command reaches and answers with a planted result.
class RecordingManager : public CKV3UIManager {
 public:
  // The base handler runs even when a result is planted, so registered cases still take effect. A
  // planted non-zero result wins over the base's answer; with result 0 the base's answer comes
  // through.
  uint32_t HandleUserCommand(uint32_t id, gCCmdTarget* sender) override {
    reached.push_back({'u', id});
    const uint32_t base = CKV3UIManager::HandleUserCommand(id, sender);
    return result != 0 ? result : base;
  }
  // Unlike the user handler, this one and the stream handler skip the base class, so no real
  // command runs and the planted result is the whole answer.
  uint32_t HandleScriptCommand(uint32_t id, void*, gCCmdTarget*) override {
    reached.push_back({'s', id});
    return result;
  }
  uint32_t HandleStreamCommand(uint32_t id, void*) override {
    reached.push_back({'f', id});
    return result;
  }
  // Replaces the base's recording, so the test sees which ids reached this step after their case
  // ran.
  void RecordUserCommand(uint32_t id) override { recorded.push_back(id); }
  std::vector<std::pair<char, uint32_t>> reached;
  std::vector<uint32_t> recorded;
  uint32_t result = 0;
};

// The command targets, the message box host, the backend and the user-command cases are set
// through free functions and not through the manager, so the fixture has to set them before a test
// and take back its own pointers afterwards.
class UiManagerDispatchTest : public ::testing::Test {
 protected:
  // The backend is active before the application is made and is cleared after the application is
  // gone, so the application has one for its whole life.
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    SetMessageBoxHost(&boxes);
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&ui);
    // The file and edit commands' cases, filled by an earlier start-up, would answer here.
    ClearEditCommandCases();
  }
  // These pointers lead to members of the fixture, which is destroyed right after this; left set,
  // they would dangle into the next test.
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetMessageBoxHost(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  // Builds a one-record string file in memory and loads it into the application's table. An ASSERT
  // that fails here leaves this helper alone, and the calling test runs on.
  void SetAppString(uint32_t id, const char16_t* text) {
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), gCString(text)), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&record, 1), kStatusOk);
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
  gCHeadlessMessageBoxes boxes;
  // Declared before the two listeners that hold its address, so it is destroyed after them.
  std::vector<Sent> log;
  Listener engine{'E', &log};
  Listener ui{'U', &log};
  // Built with the fixture, before SetUp makes the application, and destroyed after TearDown has
  // cleared the targets.
  RecordingManager manager;
};

// The notice that goes to the engine ahead of a command. Its b carries the 0 or 1 that the table
// below lists.
constexpr uint32_t kBeforeCommand = 0xFF001138u;

// The ranges meet at 0xB2DFA170/171 and 0xB2DFA1D8/1D9. The rows 124000 and 0 prove the signed
// comparison: the 0xB2DFA... ids are negative as int32_t, so these two lie above them and reach
// the stream handler, while unsigned they would lie below and reach the user handler.
TEST_F(UiManagerDispatchTest, EachIdReachesTheHandlerOfItsRangeBySignedComparison) {
  struct Case {
    uint32_t id;
    char handler;
  };
  const Case cases[] = {
      {0xB2DFA041u, 'u'}, {0xB2DFA042u, 'u'}, {0xB2DFA16Fu, 'u'}, {0xB2DFA170u, 'u'},
      {0x80000000u, 'u'}, {0xB2DFA171u, 's'}, {0xB2DFA1D8u, 's'}, {0xB2DFA1D9u, 'f'},
      {0xB2DFA1E0u, 'f'}, {0xFF001138u, 'f'}, {124000u, 'f'},     {0u, 'f'},
  };
  for (const Case& c : cases) {
    manager.reached.clear();
    EXPECT_EQ(manager.HandleCommand(c.id, nullptr, nullptr), 0u);
    // Comparing the whole list also proves that no second handler was tried.
    EXPECT_EQ(manager.reached, (std::vector<std::pair<char, uint32_t>>{{c.handler, c.id}}))
        << std::hex << c.id;
  }
  EXPECT_TRUE(boxes.Shown().empty()) << "0 from every handler shows nothing";
}

TEST_F(UiManagerDispatchTest, ThePreCommandNoticeAndItsFlag) {
  struct Case {
    uint32_t id;
    int flag;  // -1: no notice
  };
  const Case cases[] = {
      {0xB2DFA041u, 1},  {0xB2DFA042u, 0},  {0xB2DFA043u, 0},  {0xB2DFA046u, 0},  {0xB2DFA112u, 0},
      {0xB2DFA044u, 1},  {0xB2DFA08Fu, -1}, {0xB2DFA095u, -1}, {0xB2DFA096u, 1},  {0xB2DFA0BCu, -1},
      {0xB2DFA1BAu, -1}, {0xB2DFA1CEu, -1}, {0xB2D0601Bu, -1}, {0xB2D06022u, -1}, {0xB2D06023u, 1},
      {0xB2D06024u, 1},  {0xB2D06025u, -1}, {0xB2D0602Bu, -1}, {0xB2D0602Cu, 1},  {0xB2DFA12Eu, 1},
      {124000u, 1},
  };
  // The notice alone: "Close Application" would quit the application an earlier test made.
  ASSERT_EQ(SetUserCommandCase(0xB2DFA112u, {}), kStatusOk);
  // A row with -1 expects silence; otherwise the engine hears one message whose b is the row's
  // flag. A count of 1 after HandleCommand also shows that the dispatch added nothing to the log
  // beyond the notice.
  for (const Case& c : cases) {
    log.clear();
    manager.BeforeCommand(c.id);
    if (c.flag < 0) {
      EXPECT_TRUE(log.empty()) << std::hex << c.id;
    } else {
      EXPECT_EQ(log, (std::vector<Sent>{{'E', kBeforeCommand, static_cast<uint64_t>(c.flag), 1}}))
          << std::hex << c.id;
    }
    // HandleCommand sends the same notice first.
    log.clear();
    (void)manager.HandleCommand(c.id, nullptr, nullptr);  // always 0
    EXPECT_EQ(log.size(), c.flag < 0 ? 0u : 1u) << std::hex << c.id;
  }
}

// Results up to 31 find their text at 1010000 plus the code, so 31 reads string 1010031. From 32
// on the result is itself the string id, so 32 reads string 32. The rows 31 and 32 pin that
// border.
TEST_F(UiManagerDispatchTest, AFailureIsShownOnceWithItsTextAndSwallowed) {
  SetAppString(1010001u, u"Failure one");
  SetAppString(1010006u, u"Failure six");
  SetAppString(1010031u, u"Failure thirty-one");
  SetAppString(32u, u"String thirty-two");
  SetAppString(0xB2D05EFAu, u"Cannot do that now");
  struct Case {
    uint32_t result;
    const char16_t* text;
  };
  const Case cases[] = {
      {1, u"Failure one"},
      {6, u"Failure six"},
      {31, u"Failure thirty-one"},
      {32, u"String thirty-two"},
      {0xB2D05EFAu, u"Cannot do that now"},
      {33, u"%%String Table Error"},  // a string id with no entry shows the table's own text
  };
  const std::u16string failure(u"Generic Failure.");
  for (const Case& c : cases) {
    // One id from each handler's range: user, script, stream. The same box for the three shows
    // that the dispatch makes it, not a handler.
    for (uint32_t id : {0xB2DFA0A8u, 0xB2DFA199u, 0xB2DFA1DEu}) {
      boxes.Clear();
      manager.result = c.result;
      // The failure ends here: the caller gets 0 although the handler answered otherwise.
      EXPECT_EQ(manager.HandleCommand(id, nullptr, nullptr), 0u);
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.result;
      EXPECT_EQ(boxes.Shown()[0].text, failure + u"\n" + c.text) << c.result;
    }
  }
}

// The three endings differ in what becomes of the action's answer, here 7: it is returned, dropped
// after the command is recorded, or just dropped.
TEST_F(UiManagerDispatchTest, UserCommandCasesEndAsTheyAreTold) {
  std::vector<uint32_t> ran;
  // The inner lambda outlives the call that makes it, so it copies answer. It holds ran by
  // reference, which ties the cases to this test's stack frame.
  auto action = [&ran](uint32_t answer) {
    return [&ran, answer](CKV3UIManager&, uint32_t id, gCCmdTarget*) -> uint32_t {
      ran.push_back(id);
      return answer;
    };
  };
  ASSERT_EQ(SetUserCommandCase(0xB2DFA042u, {action(7), UserCommandEnd::kReturnsResult}), 0u);
  ASSERT_EQ(SetUserCommandCase(0xB2DFA09Du, {action(7), UserCommandEnd::kRecorded}), 0u);
  ASSERT_EQ(SetUserCommandCase(0xB2DFA16Du, {action(7), UserCommandEnd::kReturnsZero}), 0u);
  // The table takes 0xB2DFA042 to 0xB2DFA16D. One id below and one above are refused, although the
  // user handler itself receives both.
  EXPECT_EQ(SetUserCommandCase(0xB2DFA041u, {action(7), UserCommandEnd::kReturnsZero}),
            kStatusOutOfRange);
  EXPECT_EQ(SetUserCommandCase(0xB2DFA16Eu, {action(7), UserCommandEnd::kReturnsZero}),
            kStatusOutOfRange);

  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA042u, nullptr), 7u);
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA09Du, nullptr), 0u);
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA16Du, nullptr), 0u);
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA043u, nullptr), 0u) << "no case yet";
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA16Eu, nullptr), 0u);
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA170u, nullptr), 0u);
  // The actions ran once, in call order, with their own ids. The recorded list below holds the
  // middle id although its action answered 7, so a non-zero answer does not stop the recording.
  EXPECT_EQ(ran, (std::vector<uint32_t>{0xB2DFA042u, 0xB2DFA09Du, 0xB2DFA16Du}));
  EXPECT_EQ(manager.recorded, std::vector<uint32_t>{0xB2DFA09Du});

  SetAppString(1010007u, u"Failure seven");
  boxes.Clear();
  // Through the full dispatch the returned 7 turns into a box with string 1010007, and the caller
  // still gets 0.
  EXPECT_EQ(manager.HandleCommand(0xB2DFA042u, nullptr, nullptr), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find(u"Failure seven"), std::u16string::npos);
  // The cases stay in the table after the test, and their actions refer to the local ran, so they
  // have to be emptied before it goes out of scope.
  for (uint32_t id : {0xB2DFA042u, 0xB2DFA09Du, 0xB2DFA16Du})
    ASSERT_EQ(SetUserCommandCase(id, {}), 0u);
}

TEST_F(UiManagerDispatchTest, TheStepsCasesShare) {
  // Target layer: the engine's current layer without a layer menu; -1 when it does not answer.
  engine.question = 0xFF001004u;
  engine.answer = 3;
  engine.answerAsI32 = true;
  EXPECT_EQ(manager.TargetLayer(), 3);
  // With the listener silent the layer slot keeps its preset value, so no answer reads as -1 and
  // not as layer 0.
  engine.question = 0;
  EXPECT_EQ(manager.TargetLayer(), -1);

  // Toggle: asked with flag 0; 0 and no answer turn the state on, anything else off.
  struct Toggle {
    bool answers;
    uint32_t answer;
    uint32_t toggled;
  };
  // The row 0x80 rules out flipping the lowest bit, which would give 0x81: a non-zero state counts
  // as on and toggles to 0.
  for (const Toggle& t :
       {Toggle{true, 0, 1}, Toggle{true, 1, 0}, Toggle{true, 0x80u, 0}, Toggle{false, 0, 1}}) {
    engine.question = t.answers ? 0xFF00102Au : 0;
    engine.answer = t.answer;
    engine.answerAsI32 = false;
    log.clear();
    EXPECT_EQ(manager.ToggledState(0xFF00102Au), t.toggled) << t.answer;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].flag, 0);
  }

  // The view bracket: two notices before the change, two after, in mirror order.
  log.clear();
  // The change fails on purpose. Both closing notices still go out, with b 1 where the opening
  // ones had 0, and the change's own status is returned. The lambda logs 'c' in the same log to
  // fix its place between them.
  EXPECT_EQ(manager.InViewBracket([this] {
    log.push_back({'c', 0, 0, 0});
    return kStatusNoMemory;
  }),
            kStatusNoMemory);
  EXPECT_EQ(log, (std::vector<Sent>{{'E', 0xFF00109Au, 0, 1},
                                    {'U', 0xFF001137u, 0, 1},
                                    {'c', 0, 0, 0},
                                    {'U', 0xFF001137u, 1, 1},
                                    {'E', 0xFF00109Au, 1, 1}}));

  // Prompt origin: the opening command, sign-extended, under its key.
  gCArray<CKV4DialogCustomData> items;
  ASSERT_EQ(CKV3UIManager::AddPromptOrigin(&items, 0xB2DFA064u), kStatusOk);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0].key, 0xB2DFA1EDu);
  // 0xB2DFA064 has its top bit set, so the stored value is 0xFFFFFFFFB2DFA064. A reader that
  // compares it with the zero-extended id would find no match.
  EXPECT_EQ(items[0].value, static_cast<int64_t>(static_cast<int32_t>(0xB2DFA064u)));
}

TEST_F(UiManagerDispatchTest, ShutDownPanesOnceAndGivesUpOnAModalStackAfterAHundredPops) {
  CBackdrop backdrop;
  CWidget modal;
  manager.SetBackdrop(&backdrop);
  // The modal stack is shared beyond this backdrop, so the counts are taken relative to what was
  // there.
  const int32_t before = ModalWidgets().Count();
  // Pushing one widget 130 times gives 130 entries, since duplicates are kept. With at most 100
  // pops, 30 remain, which shows that the loop is bounded and does not wait for an empty stack.
  for (int i = 0; i < 130; ++i) ASSERT_EQ(backdrop.PushModalWidget(&modal), kStatusOk);
  log.clear();
  EXPECT_EQ(manager.ShutDownPanes(), kStatusOk);
  EXPECT_EQ(ModalWidgets().Count(), before + 30);
  EXPECT_EQ(log, (std::vector<Sent>{{'U', 0xFF0010EBu, 0, 1}}));
  EXPECT_EQ(manager.PanesShutDown(), 1u);

  // The flag set by the first call guards the second: no further pops and no second notice to the
  // interface.
  log.clear();
  EXPECT_EQ(manager.ShutDownPanes(), kStatusOk);
  EXPECT_EQ(ModalWidgets().Count(), before + 30) << "the second call does nothing";
  EXPECT_TRUE(log.empty());
  while (ModalWidgets().Count() > before) backdrop.PopModalWidget();
  // The backdrop is local to this test while the manager belongs to the fixture and lives longer,
  // so the pointer is taken back.
  manager.SetBackdrop(nullptr);
}

}  // namespace uidispatchtest
