// The Swatch, swatch sorting and Tracing commands: the current colour made a swatch, the lists
// exported, cleared and sorted, the collection requests, and the tracing image's switches.
#include "InterfaceCommandsWorld.h"
#include "platform/headless/HeadlessDialogs.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"

namespace ifcmdswatch {

using ifcmd::Event;
using ifcmd::InterfaceCommandsWorld;
using Trace = std::vector<std::string>;

// Fixture that owns a swatch manager and publishes it in the global data managers. The tests use
// list 0 and list 1, and most commands come in a pair, one for each.
class SwatchCommands : public InterfaceCommandsWorld {
 protected:
  void SetUp() override {
    InterfaceCommandsWorld::SetUp();
    plat::SetActiveDialogs(&dialogs);
    swatches = std::make_unique<CKV3SwatchManager>();
    // Only the raw pointer is published; ownership stays with the unique_ptr, so a test may take
    // the manager away and put it back.
    GetUiDataManagers().SetSwatches(swatches.get());
  }
  void TearDown() override {
    // The global pointer is cleared before the object is freed, so that nothing can reach a dead
    // manager.
    GetUiDataManagers().SetSwatches(nullptr);
    swatches.reset();
    plat::SetActiveDialogs(nullptr);
    InterfaceCommandsWorld::TearDown();
  }
  size_t Count(uint32_t list) { return swatches->GetList(list)->size(); }
  // Adds the colours in the order given, under the name "%%". A failing ASSERT leaves only this
  // helper, and the calling test goes on.
  void Fill(uint32_t list, std::initializer_list<uint32_t> colours) {
    for (uint32_t colour : colours)
      ASSERT_EQ(swatches->AddSwatchInfo(list, colour, gCString(u"%%"), 0, nullptr), kStatusOk);
  }
  // Returns the colours in list order, which is what the sorting test compares.
  std::vector<uint32_t> Colours(uint32_t list) {
    std::vector<uint32_t> out;
    for (const auto& s : *swatches->GetList(list)) out.push_back(s->colour);
    return out;
  }

  plat::HeadlessDialogs dialogs;
  std::unique_ptr<CKV3SwatchManager> swatches;
};

TEST_F(SwatchCommands, TheCurrentColourBecomesASwatchOfEachList) {
  engine.AnswerWord(0xFF001178u, 0xFF336699u);
  gCCmdTarget sender;
  for (uint32_t list = 0; list < 2; ++list) {
    SCOPED_TRACE(list);
    // List 0 is run with a sender and list 1 without, so that both origins of the notice are
    // covered.
    EXPECT_EQ(Run(0xB2DFA0D0u + list, list == 0 ? &sender : nullptr), 0u);
    ASSERT_EQ(Count(list), 1u);
    // Each list starts empty, so its last entry is the swatch just made.
    const CKV3SwatchInfo& made = *swatches->GetList(list)->back();
    EXPECT_EQ(made.colour, 0xFF336699u);
    EXPECT_EQ(ifcmd::Units(made.name), u"%%");
    const std::vector<Event> told = log.Of('U', 0xFF00114Eu);
    ASSERT_EQ(told.size(), 1u);
    // From the sender, else from the UI manager; nothing is recorded on this path.
    EXPECT_EQ(told[0].a, list == 0 ? ifcmd::Ptr(&sender) : ifcmd::Ptr(manager.get()));
    // The notice carries the id of the new swatch, by which a listener can find it.
    EXPECT_EQ(told[0].b, made.id);
    EXPECT_TRUE(log.Of('R', 0xB2DFA0D0u + list).empty());
  }
  // A failed question is the answer and adds nothing.
  engine.AnswerWord(0xFF001178u, 0xFF000000u, 16);
  // The third argument of AnswerWord is the question's result: 16 comes back unchanged from the
  // command, and list 0 stays at its one swatch.
  EXPECT_EQ(Run(0xB2DFA0D0u), 16u);
  EXPECT_EQ(Count(0), 1u);
  // Without a swatch manager the command is only recorded.
  GetUiDataManagers().SetSwatches(nullptr);
  // Replaces the failing answer with a good one, so the missing manager is the only thing out of
  // the ordinary.
  engine.AnswerWord(0xFF001178u, 0xFF000000u);
  EXPECT_EQ(Run(0xB2DFA0D1u), 0u);
  // The colour is still asked for, then the command is recorded; with a manager present it was not
  // recorded.
  EXPECT_EQ(log.Trace(), (Trace{"E:ff001178", "R:b2dfa0d1"}));
  GetUiDataManagers().SetSwatches(swatches.get());
}

TEST_F(SwatchCommands, EmptyListsExportAndCollectNothing) {
  for (uint32_t id : {0xB2DFA0D4u, 0xB2DFA0D5u, 0xB2DFA0E1u, 0xB2DFA0E2u}) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    EXPECT_EQ(Run(id), 0u);
    // An empty list is noticed before a dialog is opened, so the user is not asked for a file that
    // would hold nothing.
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_TRUE(manager->errors.empty());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(log.events.empty());
  }
  // With a swatch in the local list, adding it to the collection opens the add-to-category
  // dialog for that list.
  Fill(1, {0x102030u});
  EXPECT_EQ(Run(0xB2DFA0E2u), 0u);
  const std::vector<Event> asked = log.Of('S', kShowAddItemToCategory);
  ASSERT_EQ(asked.size(), 1u);
  // The request comes from the swatch manager itself, and its single word is the list number.
  EXPECT_EQ(asked[0].sender, swatches.get());
  EXPECT_EQ(asked[0].words, (std::vector<uint32_t>{1u}));
}

TEST_F(SwatchCommands, ClearingTellsThePanesEvenWhenTheListWasEmpty) {
  EXPECT_EQ(Run(0xB2DFA0D9u), 0u);
  std::vector<Event> told = log.Of('U', 0xFF00114Cu);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].a, ifcmd::Ptr(swatches.get()));
  // The first word stands for the whole list where a single swatch id could be, the second is the
  // list: 1 here, 0 for the other command.
  EXPECT_EQ(told[0].words, (std::vector<uint32_t>{0xFFFFFFFFu, 1u}));
  EXPECT_TRUE(log.Of('R', 0xB2DFA0D9u).empty());
  Fill(1, {1, 2});
  Fill(0, {3});
  EXPECT_EQ(Run(0xB2DFA0D9u), 0u);
  EXPECT_EQ(Count(1), 0u);
  // Clearing list 1 leaves the one swatch of list 0 in place, which the next command then removes.
  EXPECT_EQ(Count(0), 1u);
  EXPECT_EQ(Run(0xB2DFA0D8u), 0u);
  EXPECT_EQ(Count(0), 0u);
  told = log.Of('U', 0xFF00114Cu);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].words, (std::vector<uint32_t>{0xFFFFFFFFu, 0u}));
}

TEST_F(SwatchCommands, SortingByEachKeyOfBothLists) {
  struct Case {
    // The command id for list 0; the matching one for list 1 is 8 higher, so 0xB2DFA0E5 pairs with
    // 0xB2DFA0ED.
    uint32_t global;
    std::vector<uint32_t> sorted;
  };
  // Red, green and blue each order the three differently.
  const Case cases[] = {
      {0xB2DFA0E5u, {0x102030u, 0x203010u, 0x301020u}},  // R
      {0xB2DFA0E6u, {0x203010u, 0x301020u, 0x102030u}},  // B
      {0xB2DFA0E7u, {0x301020u, 0x102030u, 0x203010u}},  // G
  };
  for (uint32_t list = 0; list < 2; ++list)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.global << " list " << list);
      (void)swatches->RemoveSwatchInfo(0xFFFFFFFFu, list, 0);
      // The list was emptied just above, so each case starts from the same three swatches in the
      // same order.
      Fill(list, {0x301020u, 0x102030u, 0x203010u});
      EXPECT_EQ(Run(c.global + list * 8u), 0u);
      // The order is ascending by one byte of 0xRRGGBB. By blue, the last byte, 0x203010 (0x10)
      // comes before 0x301020 (0x20) and 0x102030 (0x30).
      EXPECT_EQ(Colours(list), c.sorted);
      // The ids run red, blue, green, while the criteria run red 2, green 3, blue 4, so the key
      // cannot be had by counting up from the id.
      EXPECT_EQ(swatches->SortKeys(list).at(0).criterion, c.global == 0xB2DFA0E5u   ? 2u
                                                          : c.global == 0xB2DFA0E6u ? 4u
                                                                                    : 3u);
    }
  // Name, hue, lightness and saturation pass 1, 5, 6 and 7.
  const std::pair<uint32_t, uint32_t> keys[] = {
      {0xB2DFA0E4u, 1}, {0xB2DFA0E8u, 5}, {0xB2DFA0E9u, 6}, {0xB2DFA0EAu, 7}};
  for (auto [id, key] : keys) {
    (void)Run(id);
    // The newest key stands first among the sort keys, so only entry 0 is looked at.
    EXPECT_EQ(swatches->SortKeys(0).at(0).criterion, key);
    (void)Run(id + 8u);
    EXPECT_EQ(swatches->SortKeys(1).at(0).criterion, key);
  }
  GetUiDataManagers().SetSwatches(nullptr);
  // Without a swatch manager the sort command ends with 0 and logs nothing, not even a record.
  EXPECT_EQ(Run(0xB2DFA0E5u), 0u);
  EXPECT_TRUE(log.events.empty());
  GetUiDataManagers().SetSwatches(swatches.get());
}

TEST_F(SwatchCommands, DisplayModeTurnsOverWithoutSender) {
  for (uint32_t mode : {0u, 1u}) {
    manager->Settings().swatchDisplayMode = mode;
    gCCmdTarget sender;
    EXPECT_EQ(Run(0xB2DFA0DAu, &sender), 0u);
    const std::vector<Event> sent = log.Of('S', 0xB2DFA1B2u);
    ASSERT_EQ(sent.size(), 1u);
    // The command sends the opposite of the stored setting: mode 0 sends 1, mode 1 sends 0.
    EXPECT_EQ(sent[0].words.at(0), mode == 0 ? 1u : 0u);
    EXPECT_EQ(sent[0].sender, nullptr);
  }
  EXPECT_EQ(Run(0xB2DFA0DBu), 0u);  // "Show Swatches Without Names": no action
  EXPECT_TRUE(log.events.empty());
}

TEST_F(SwatchCommands, CollectionRequestsStayPendingAndOpenTheCollectionPane) {
  for (uint32_t id = 0xB2DFA0DCu; id <= 0xB2DFA0DFu; ++id) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    EXPECT_EQ(Run(id), 0u);
    // The manager remembers the command's own id as the pending request, while the pane it needs
    // is only being asked for.
    EXPECT_EQ(swatches->GetPendingCommand(), id);
    const std::vector<Event> shown = log.Of('S', 0xB2DFA1C8u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].a, 0u);
    EXPECT_EQ(shown[0].sender, swatches.get());
  }
}

// These commands need only the engine's answers, so the shared world is used as it is.
class TracingCommands : public InterfaceCommandsWorld {};

TEST_F(TracingCommands, AutoTraceAndVisibilityTurnBothWays) {
  gCCmdTarget sender;
  // The value is the engine's current state, and each switch must send its opposite: 0 sends 1, 1
  // sends 0.
  for (int32_t on : {0, 1}) {
    engine.AnswerWord(0xFF00002Au, static_cast<uint32_t>(on));
    EXPECT_EQ(Run(0xB2DFA0F4u, &sender), 0u);
    std::vector<Event> sent = log.Of('S', 0xB2DFA1B3u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].words.at(0), on == 0 ? 1u : 0u);
    EXPECT_EQ(sent[0].sender, &sender);
    // The engine answers the image's visibility as the question's result.
    engine.answers[0xFF000029u] = [on](uint64_t) { return int64_t{on}; };
    // The answer just set captures the loop value by copy, because it stays stored in the engine
    // after this round ends.
    EXPECT_EQ(Run(0xB2DFA0F5u, &sender), 0u);
    sent = log.Of('S', 0xB2DFA1B4u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].words.at(0), on == 0 ? 1u : 0u);
  }
  // A failing question is the answer, and nothing is switched.
  engine.AnswerWord(0xFF00002Au, 0, 24);
  EXPECT_EQ(Run(0xB2DFA0F4u), 24u);
  EXPECT_TRUE(log.Of('S', 0xB2DFA1B3u).empty());
  // For this question the result is also the value, so 0 and 1 are states, while 24 is treated as
  // an error and handed back.
  engine.answers[0xFF000029u] = [](uint64_t) { return int64_t{24}; };
  EXPECT_EQ(Run(0xB2DFA0F5u), 24u);
  EXPECT_TRUE(log.Of('S', 0xB2DFA1B4u).empty());
}

TEST_F(TracingCommands, TheImageCommandsSendAndRecord) {
  gCCmdTarget sender;
  EXPECT_EQ(Run(0xB2DFA0F7u, &sender), 0u);
  // One engine command and then the record; the engine must see the sender that was given to Run.
  EXPECT_EQ(log.Trace(), (Trace{"E:ff00002c", "R:b2dfa0f7"}));
  EXPECT_EQ(log.Of('E', 0xFF00002Cu).at(0).a, ifcmd::Ptr(&sender));
  EXPECT_EQ(log.Of('E', 0xFF00002Cu).at(0).b, 0u);
  engine.AnswerWord(0xFF001004u, 3);
  EXPECT_EQ(Run(0xB2DFA0F8u, &sender), 0u);
  EXPECT_EQ(log.Trace(), (Trace{"E:ff001004", "E:ff000038", "R:b2dfa0f8"}));
  EXPECT_EQ(log.Of('E', 0xFF000038u).at(0).a, ifcmd::Ptr(&sender));
  // The layer number answered by the first question, 3, is handed on to the second engine command.
  EXPECT_EQ(log.Of('E', 0xFF000038u).at(0).b, 3u);
  EXPECT_EQ(Run(0xB2DFA0F9u), 0u);
  EXPECT_EQ(log.Trace(), (Trace{"E:ff00002f", "E:ff000031", "R:b2dfa0f9"}));
  // The word holds the bits of a float, so it is turned back before it is compared with 0.5.
  EXPECT_EQ(ifcmd::AsReal(log.Of('E', 0xFF00002Fu).at(0).words.at(0)), 0.5f);
  EXPECT_EQ(log.Of('E', 0xFF000031u).at(0).words, (std::vector<uint32_t>{0, 0}));
  // Run had no sender this time, so the UI manager takes its place.
  EXPECT_EQ(log.Of('E', 0xFF000031u).at(0).a, ifcmd::Ptr(manager.get()));
  // The five scale modes in the table's order.
  const uint32_t modes[] = {3, 0, 4, 1, 2};
  // The modes do not follow the ids: 0xB2DFA0FA sends 3, 0xB2DFA0FB sends 0 and 0xB2DFA0FC sends
  // 4.
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Run(0xB2DFA0FAu + i, &sender), 0u);
    const std::vector<Event> sent = log.Of('S', 0xB2DFA1B5u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].a, modes[i]);
    EXPECT_EQ(sent[0].sender, &sender);
  }
}

}  // namespace ifcmdswatch
