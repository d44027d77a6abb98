// The Panel, Pod Visibility, Window, General and Content commands: which pane each opens, with
// what and whose, shown or toggled; the layer panes without a layer; the clear-canvas switch;
// the painting-size dialog; the pods; the window hidden; the content folders opened.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "InterfaceCommandsWorld.h"
#include "engine/layers/project/CProjectInfo.h"
#include "platform/Launcher.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/pods/CKV3PodManager.h"

namespace ifcmdpanel {

using ifcmd::Event;
using ifcmd::InterfaceCommandsWorld;
using uimworld::FakePane;
using Trace = std::vector<std::string>;

// Adds nothing to the shared world; it only gives these tests their own suite name.
class PanelCommands : public InterfaceCommandsWorld {};

// Whose the pane is: the command's sender ('s') or the UI manager ('m').
struct PaneRow {
  uint32_t id;
  PaneId pane;
  // The value the pane must be opened with; in the table only the first row passes 1, the others
  // 0.
  uint64_t parameter;
  char owner;
  // True when a second run closes the pane, false when it leaves the pane open.
  bool toggle;
};

TEST_F(PanelCommands, EachPaneRowOpensItsPaneAndShowsOrToggles) {
  // Each row reads: command, pane, open parameter, owner, toggle. A new pane command is covered by
  // adding its row here.
  const PaneRow rows[] = {
      {0xB2DFA0A7u, 102000, 1, 's', false}, {0xB2DFA0A8u, 127500, 0, 's', false},
      {0xB2DFA0ACu, 122000, 0, 's', true},  {0xB2DFA0ADu, 150850, 0, 's', true},
      {0xB2DFA0AEu, 124300, 0, 's', true},  {0xB2DFA0B0u, 113001, 0, 's', true},
      {0xB2DFA0B1u, 119001, 0, 's', true},  {0xB2DFA0B2u, 118601, 0, 's', true},
      {0xB2DFA0B3u, 150200, 0, 's', true},  {0xB2DFA0B4u, 112160, 0, 's', true},
      {0xB2DFA0B5u, 124200, 0, 's', true},  {0xB2DFA0B6u, 124100, 0, 's', true},
      {0xB2DFA0B7u, 124000, 0, 's', true},  {0xB2DFA0B9u, 124700, 0, 's', false},
      {0xB2DFA0BAu, 140250, 0, 'm', true},  {0xB2DFA0BBu, 124900, 0, 'm', false},
      {0xB2DFA0BCu, 128000, 0, 'm', true},  {0xB2DFA167u, 151100, 0, 'm', false},
      {0xB2DFA168u, 151150, 0, 'm', false}, {0xB2DFA14Bu, 129750, 0, 'm', false},
      {0xB2DFA14Du, 129700, 0, 'm', true},  {0xB2DFA15Bu, 150550, 0, 'm', true},
      {0xB2DFA16Au, 151400, 0, 'm', true},  {0xB2DFA0C2u, 128100, 0, 'm', false},
  };
  gCCmdTarget sender;
  for (const PaneRow& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.id << std::dec << " pane " << row.pane);
    // The pane is registered just before its command runs, so that the manager can make it on
    // demand and Pane() can find the fake afterwards.
    Register({row.pane});
    EXPECT_EQ(Run(row.id, &sender), 0u);
    FakePane* pane = Pane(row.pane);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->Shown());
    EXPECT_EQ(pane->opens, 1);
    EXPECT_EQ(pane->openParameter, row.parameter);
    // The addresses are compared: an 's' row must pass on the very sender given to Run, an 'm' row
    // must put the UI manager in its place although a sender was given. The cast gives both
    // branches a common pointer type.
    EXPECT_EQ(pane->openOwner,
              row.owner == 's' ? static_cast<gCCmdTarget*>(&sender) : manager.get());
    // The second time a toggled pane closes; a shown one stays open.
    EXPECT_EQ(Run(row.id, &sender), 0u);
    // For 0xB2DFA0ACu, a toggled row, two runs end with the pane hidden, one open and one close.
    // For 0xB2DFA0A7u, a shown row, they end with it visible, one open and no close.
    EXPECT_EQ(pane->Shown(), !row.toggle);
    // Still one: a shown pane that is already open is not opened a second time.
    EXPECT_EQ(pane->opens, 1);
    EXPECT_EQ(pane->closes, row.toggle ? 1 : 0);
    // These commands leave no 'R' event for their own id.
    EXPECT_TRUE(log.Of('R', row.id).empty());
  }
  EXPECT_TRUE(manager->errors.empty());
}

TEST_F(PanelCommands, LayerPanesOpenForTheCurrentLayerOnly) {
  // The panes are registered up front, so a missing pane in the first half of each round is due to
  // the layer answer and not to an unknown pane id.
  Register({122120, 122121, 122122});
  const std::pair<uint32_t, PaneId> rows[] = {
      {0xB2DFA0A9u, 122120}, {0xB2DFA0AAu, 122121}, {0xB2DFA0ABu, 122122}};
  for (auto [id, paneId] : rows) {
    SCOPED_TRACE(paneId);
    // 0xFFFFFFFF is the answer for no current layer. The command still ends with 0, and the pane
    // is not even made.
    engine.AnswerWord(0xFF001004u, 0xFFFFFFFFu);  // no layer
    EXPECT_EQ(Run(id), 0u);
    EXPECT_EQ(Pane(paneId), nullptr);
    engine.AnswerWord(0xFF001004u, 2);
    EXPECT_EQ(Run(id), 0u);
    ASSERT_NE(Pane(paneId), nullptr);
    // The layer number the engine answered, 2, becomes the pane's open parameter.
    EXPECT_EQ(Pane(paneId)->openParameter, 2u);
  }
}

TEST_F(PanelCommands, ClearCanvasPassesTheModeTurnedOver) {
  // Both starting states are tried: hidden 1 must send 0, and hidden 0 must send 1.
  for (uint32_t hidden : {1u, 0u}) {
    ASSERT_EQ(states->SetPanelsHidden(hidden), kStatusOk);
    gCCmdTarget sender;
    EXPECT_EQ(Run(0xB2DFA0AFu, &sender), 0u);
    const std::vector<Event> sent = log.Of('S', 0xB2DFA19Bu);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].words.at(0), hidden != 0 ? 0u : 1u);
    // The script command goes out without a sender even though Run was given one.
    EXPECT_EQ(sent[0].sender, nullptr);
  }
  (void)states->SetPanelsHidden(0);
}

// With the script commands run as the program runs them, the panel states follow.
TEST_F(PanelCommands, ClearCanvasScaleAndRotationReachThePanelStates) {
  // Without this the world only logs the script commands, and the panel states would not change.
  manager->passScripts = true;
  EXPECT_EQ(Run(0xB2DFA0AFu), 0u);
  EXPECT_EQ(states->ArePanelsHidden(), 1u);
  // The second run starts from the hidden state left by the first, so the same command brings the
  // panels back.
  EXPECT_EQ(Run(0xB2DFA0AFu), 0u);
  EXPECT_EQ(states->ArePanelsHidden(), 0u);
  // Scale and rotation are first moved off 1 and 0; otherwise the resets below would pass without
  // doing anything.
  ASSERT_EQ(states->SetPanelScale(0.5f), kStatusOk);
  ASSERT_EQ(states->SetPanelRotation(0.25f), kStatusOk);
  EXPECT_EQ(Run(0xB2DFA0BDu), 0u);
  EXPECT_EQ(Run(0xB2DFA0BEu), 0u);
  EXPECT_EQ(states->GetPanelScale(), 1.0f);
  EXPECT_EQ(states->GetPanelRotation(), 0.0f);
}

TEST_F(PanelCommands, PanelScaleAndRotationGoBackToOneAndZero) {
  EXPECT_EQ(Run(0xB2DFA0BDu), 0u);
  // Only the value that is sent matters here: passScripts is left alone, so the states are not
  // looked at. at() throws when no event was logged, which fails the test instead of reading past
  // the end.
  EXPECT_EQ(log.Of('S', 0xB2DFA1A1u).at(0).real, 1.0f);
  EXPECT_EQ(Run(0xB2DFA0BEu), 0u);
  EXPECT_EQ(log.Of('S', 0xB2DFA1A2u).at(0).real, 0.0f);
}

TEST_F(PanelCommands, PaintingSizeDialogCarriesThePaintingsSize) {
  // Without a painting nothing opens.
  EXPECT_EQ(Run(0xB2DFA0A6u), 0u);
  // With no answer prepared for the project question the command ends with 0 and opens no prompt.
  EXPECT_TRUE(manager->prompts.empty());
  CProjectInfo info;
  // Width, height and resolution all differ, so a mix-up between the fields would show.
  info.width = 1234;
  info.height = 567;
  info.resolution = 150.0f;
  info.units = 2;
  // The engine hands out the address of this local, not a copy. That is why the later change of
  // info.units reaches the second run without a new answer.
  engine.AnswerPointer(0xFF000005u, &info);
  EXPECT_EQ(Run(0xB2DFA0A6u), 0u);
  ASSERT_EQ(manager->prompts.size(), 1u);
  const ifcmd::PromptSeen& seen = manager->prompts[0];
  // The prompt carries the script command it is to run and, as its origin, the id of the command
  // that opened it.
  EXPECT_EQ(seen.script, 0xB2DFA1A7u);
  EXPECT_EQ(seen.origin, static_cast<int32_t>(0xB2DFA0A6u));
  ASSERT_TRUE(seen.hasXY);
  EXPECT_EQ(seen.xy.width, 1234);
  EXPECT_EQ(seen.xy.height, 567);
  EXPECT_EQ(seen.xy.resolution, 150.0f);
  EXPECT_EQ(seen.xy.unit, 2);
  EXPECT_EQ(seen.xy.resolutionEditable, 1u);
  EXPECT_EQ(seen.xy.sizeMode, 1u);
  EXPECT_TRUE(seen.promptText.empty()) << "no interface string table: no title";
  // A painting in pixels keeps the block's own unit.
  info.units = 0;
  manager->prompts.clear();
  (void)Run(0xB2DFA0A6u);
  ASSERT_EQ(manager->prompts.size(), 1u);
  // Units 2 went through unchanged, but 0 is not copied: the block keeps its -1.
  EXPECT_EQ(manager->prompts[0].xy.unit, -1);
  EXPECT_TRUE(log.Of('R', 0xB2DFA0A6u).empty());
}

TEST_F(PanelCommands, PodsAreHiddenAndShownAgainThroughThePodManager) {
  // Without a pod manager every pod and panel command does nothing.
  for (uint32_t id : {0xB2DFA0A5u, 0xB2DFA0BFu, 0xB2DFA0C0u, 0xB2DFA0C1u, 0xB2DFA13Cu})
    EXPECT_EQ(Run(id), 0u);
  // The pod maker is installed before CreateManagers, which calls the makers; the loop then
  // empties the other slots so that no other manager is made.
  SetUiManagerMaker(UiManagerSlot::kPod,
                    [](CKV3UIManager&) -> CKV3UIBaseObject* { return new CKV3PodManager(); });
  for (uint32_t slot = 0; slot < kUiManagerSlots; ++slot)
    if (static_cast<UiManagerSlot>(slot) != UiManagerSlot::kPod)
      SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  // GetManager gives the base type, so the cast also checks that the slot holds a pod manager; a
  // null result stops the test before it is used.
  auto* pods = dynamic_cast<CKV3PodManager*>(manager->GetManager(UiManagerSlot::kPod));
  ASSERT_NE(pods, nullptr);
  // In the order of the commands, not of the numbers: i = 4 runs 0xB2DFA140 and must act on pod
  // 109036.
  const uint32_t podIds[] = {109021, 109020, 109022, 109023, 109036, 109035, 109032, 109030};
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(podIds[i]);
    EXPECT_EQ(Run(0xB2DFA13Cu + i), 0u);
    EXPECT_EQ(pods->IsPodHidden(podIds[i]), 1u);
  }
  // The eight pods stay hidden side by side: hiding one does not show another. The loop below runs
  // the same commands again to turn each back.
  EXPECT_EQ(pods->HiddenPods().Count(), 8);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Run(0xB2DFA13Cu + i), 0u);
    EXPECT_EQ(pods->IsPodHidden(podIds[i]), 0u);
  }
  // Pods that were never built have no panels to show: the commands still end with 0.
  for (uint32_t id : {0xB2DFA0A5u, 0xB2DFA0BFu, 0xB2DFA0C0u, 0xB2DFA0C1u}) EXPECT_EQ(Run(id), 0u);
  // The maker table is global, so the entry is taken out again for the tests that follow.
  SetUiManagerMaker(UiManagerSlot::kPod, nullptr);
}

TEST_F(PanelCommands, CleanBrushSoundsThenCleansAndIsRecorded) {
  EXPECT_EQ(Run(0xB2DFA111u), 0u);
  // The trace fixes the order: the 'U' event, then the 'E' event, then the record. Each entry is
  // the kind letter and the id in lower-case hex.
  EXPECT_EQ(log.Trace(), (Trace{"U:ff00001f", "E:ff000013", "R:b2dfa111"}));
  EXPECT_EQ(log.Of('U', 0xFF00001Fu).at(0).b, 4u);
  EXPECT_EQ(log.Of('E', 0xFF000013u).at(0).b, 0u);
}

TEST_F(PanelCommands, HidingTheWindowDropsTheToolTipAndMinimises) {
  // ShowToolTip needs this pane registered to be able to make the tip.
  Register({128400});
  ASSERT_EQ(manager->ShowToolTip(gCString(u"tip")), kStatusOk);
  ASSERT_NE(manager->GetToolTip(), nullptr);
  EXPECT_EQ(Run(0xB2DFA11Eu), 0u);
  // The tip must be gone and not merely hidden, so the manager has to give up its pointer as well.
  EXPECT_EQ(manager->GetToolTip(), nullptr);
  EXPECT_TRUE(backend.IsMinimized(window->GetHandle()));
  // A later tip makes a new pane.
  ASSERT_EQ(manager->ShowToolTip(gCString(u"again")), kStatusOk);
  EXPECT_NE(manager->GetToolTip(), nullptr);
}

// The desktop's opener is a script that notes the folder it was given.
class ContentCommands : public InterfaceCommandsWorld {
 protected:
  // Replaces the desktop opener with a small shell script, so a test can read back what would have
  // been opened without starting a program.
  void SetUp() override {
    InterfaceCommandsWorld::SetUp();
    script = temp.Path() + "/opener";
    record = temp.Path() + "/record";
    {
      std::ofstream out(script);
      // printf '%s' writes the argument without a line end, so the recorded text can be compared
      // exactly. The inner quotes keep a folder with spaces in one piece.
      out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n";
    }
    ::chmod(script.c_str(), 0755);
    // Set only once the script is written, closed and executable, since a command may start it
    // from here on.
    plat::SetDefaultOpener(script);
  }
  void TearDown() override {
    plat::SetDefaultOpener("");
    // The data managers may point at the fixture's own member, so the pointer is cleared before
    // that member is destroyed.
    GetUiDataManagers().SetFileLocations(nullptr);
    InterfaceCommandsWorld::TearDown();
  }
  // What the opener was given, waiting a little for it to run; empty when it was not run.
  std::string Opened(int tries = 200) {
    // The opener runs as a separate process, so its file is polled every 10 ms: 200 tries wait
    // about two seconds, 20 about 0.2.
    for (int i = 0; i < tries; ++i) {
      std::ifstream in(record);
      std::stringstream text;
      text << in.rdbuf();
      // A missing file and one that is still empty both read as empty text and lead to another
      // try.
      if (!text.str().empty()) return text.str();
      ::usleep(10000);
    }
    return {};
  }

  // Comes before the variable below, whose initialiser needs the folder's path.
  ScopedTempFolder temp;
  ScopedEnvVar data{"XDG_DATA_HOME", temp.Path() + "/data"};
  std::string script, record;
  CKV3FileLocationManager locations;
};

TEST_F(ContentCommands, WithoutFileLocationsNothingOpens) {
  const uint32_t ids[] = {0xB2DFA12Cu, 0xB2DFA12Du, 0xB2DFA12Eu, 0xB2DFA12Fu,
                          0xB2DFA130u, 0xB2DFA132u, 0xB2DFA133u, 0xB2DFA134u,
                          0xB2DFA135u, 0xB2DFA136u, 0xB2DFA14Eu, 0xB2DFA12Bu};
  for (uint32_t id : ids) EXPECT_EQ(Run(id), 0u) << std::hex << id;
  // Here the wait is expected to run out, so it is kept short; a longer one would only slow the
  // test.
  EXPECT_TRUE(Opened(20).empty());
}

TEST_F(ContentCommands, AContentCommandOpensItsLibraryFolder) {
  GetUiDataManagers().SetFileLocations(&locations);
  // The folder names come from the string table, so both strings must be set before the command
  // builds its path.
  SetAppString(284, u"Content");
  SetAppString(231, u"Resources:Stencils:|Stencils");
  EXPECT_EQ(Run(0xB2DFA12Fu), 0u);
  const std::string opened = Opened();
  ASSERT_FALSE(opened.empty());
  // rfind with position 0 can match only at the start, so this checks that the opened path begins
  // with the test's own data folder.
  EXPECT_EQ(opened.rfind(temp.Path() + "/data/", 0), 0u) << opened;
  EXPECT_NE(opened.find("Stencils"), std::string::npos) << opened;
}

TEST_F(ContentCommands, ShiftOpensTheCustomFolderOfTheUserDataOnlyWhenItIsThere) {
  GetUiDataManagers().SetFileLocations(&locations);
  SetAppString(230, u"Custom");
  // Key 16 is held down for both runs and released at the end; without it the command would not
  // take the Shift path.
  backend.InjectKey(16, true);
  // No such folder: nothing opens, and the answer is 0.
  EXPECT_EQ(Run(0xB2DFA12Bu), 0u);
  EXPECT_TRUE(Opened(30).empty());
  const std::string custom = temp.Path() + "/data/Kolvane/Custom";
  std::filesystem::create_directories(custom);
  EXPECT_EQ(Run(0xB2DFA12Bu), 0u);
  const std::string opened = Opened();
  // Both sides are normalised, so doubled separators or "." parts do not count as a difference. A
  // trailing separator survives normalising and would still count.
  EXPECT_EQ(std::filesystem::path(opened).lexically_normal(),
            std::filesystem::path(custom).lexically_normal())
      << opened;
  backend.InjectKey(16, false);
}

// The support, forum and member pages open their addresses from the string table.
TEST_F(ContentCommands, WebPageCommandsOpenTheirAddresses) {
  const struct {
    uint32_t id;
    uint32_t addressString;
    const char* address;
  } rows[] = {{0xB2DFA110u, 3000000004u, "https://support.kolvane.invalid/"},
              {0xB2DFA113u, 3000000007u, "https://forum.kolvane.invalid/"},
              {0xB2DFA114u, 3000000006u, "https://members.kolvane.invalid/"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    // The record of the previous row must go first, or Opened would return the old address at
    // once.
    std::filesystem::remove(record);
    std::u16string address;
    // Widening one character at a time is enough because the addresses are plain ASCII.
    for (const char* c = row.address; *c != 0; ++c) address.push_back(static_cast<char16_t>(*c));
    SetAppString(row.addressString, address);
    EXPECT_EQ(Run(row.id), 0u);
    EXPECT_EQ(Opened(), row.address);
  }
  EXPECT_TRUE(manager->errors.empty());
}

}  // namespace ifcmdpanel
