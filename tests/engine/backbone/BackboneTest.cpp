// The engine object: start-up, its tools, the renderer, the tick, the live pen value and the
// scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BackboneTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/gCFPath.h"
#include "platform/Clock.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"

namespace backbonetest {

using namespace engine_msg;

class BackboneTest : public BackboneStand {};

// Ids come out in list order, so comparing the result checks the order of the tools as well as
// which ones exist.
std::vector<uint32_t> ToolIds(const CDWXBackbone& engine) {
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < engine.GetToolList().Count(); ++i)
    ids.push_back(engine.GetToolList()[i]->GetToolId());
  return ids;
}

// Runs on an engine that was only constructed, since the stand never calls Initialise by itself.
// That is why there is no canvas and the tool list is empty.
TEST_F(BackboneTest, StartsWithTheDefaultsOfANewEngine) {
  const ColourState& colours = engine->GetColourState();
  EXPECT_EQ(PackColour(colours.first), 0xFFC6FF00u);
  EXPECT_EQ(PackColour(colours.second), 0xFF000000u);
  EXPECT_EQ(colours.metallic, 0.0f);
  EXPECT_EQ(engine->GetProjectInfo().width, 800u);
  EXPECT_EQ(engine->GetProjectInfo().height, 600u);
  EXPECT_EQ(engine->GetProjectInfo().resolution, 72.0f);
  EXPECT_EQ(engine->GetRecentFilesMaximum(), 5);
  EXPECT_EQ(engine->GetLivePenValue(), -1000.0f);
  EXPECT_EQ(engine->GetUpdatePrompt(), 1u);
  EXPECT_EQ(engine->GetCanvas(), nullptr);
  EXPECT_EQ(engine->GetToolList().Count(), 0);
  // What the tools and layers ask of the engine is answered by this engine while it lives.
  CColourValue colour;
  GetToolEngineHost()->GetCurrentColour(&colour);
  EXPECT_EQ(PackColour(colour), 0xFFC6FF00u);
  EXPECT_EQ(GetToolEngineHost()->GetFontList(), &engine->GetFontList());
  GetLayerEngineHost()->GetColour(1, &colour);
  EXPECT_EQ(PackColour(colour), 0xFF000000u);
  EXPECT_EQ(GetUndoJournal(), engine->GetJournal().Records());
  // Once the engine is destroyed, the three global accessors must fall back to their default
  // objects, or tools and layers would go on calling into a deleted engine. TearDown resets the
  // same pointer again, which does nothing on an empty one.
  engine.reset();
  EXPECT_EQ(GetToolEngineHost(), DefaultToolEngineHost());
  EXPECT_EQ(GetLayerEngineHost(), DefaultLayerEngineHost());
  EXPECT_EQ(GetUndoJournal(), DefaultUndoJournal());
}

TEST_F(BackboneTest, InitialiseMakesTheCanvasRendererAndEveryToolInListOrder) {
  // The makers must be registered before Initialise, because a tool without a maker is left out of
  // the list.
  FakeToolMakers fakes;  // the tools not built yet stand in as fakes
  ASSERT_EQ(engine->Initialise(), kStatusOk);
  EXPECT_TRUE(host.shown.empty());
  ASSERT_NE(engine->GetCanvas(), nullptr);
  ASSERT_NE(engine->GetRenderer(), nullptr);
  EXPECT_EQ(GetCanvasRenderer(), engine->GetRenderer());
  EXPECT_NE(GetCanvasColourSampler(), DefaultCanvasColourSampler());
  EXPECT_NE(engine->GetStickerManager(), nullptr);
  EXPECT_NE(engine->GetAutoPainter(), nullptr);
  // The list order is not numeric: 4913 comes between 4906 and 4908, and 4909 follows 4912. The
  // ids 4903 and 4907 do not occur at all.
  const std::vector<uint32_t> expected = {4900, 4901, 4902, 4904, 4905, 4906, 4913, 4908,
                                          4910, 4911, 4912, 4909, 4914, 4915, 4916, 4917,
                                          4918, 4919, 4920, 4921, 4922, 4923};
  EXPECT_EQ(ToolIds(*engine), expected);
  EXPECT_EQ(engine->GetCurrentTool(), nullptr) << "no tool is current yet";
  ASSERT_NE(engine->GetCanvas()->GetEraserTool(), nullptr);
  EXPECT_EQ(engine->GetCanvas()->GetEraserTool()->GetToolId(), 4906u);
  // The canvas was announced to the members and the interface.
  EXPECT_EQ(Count("ui", kCanvasChanged), 1);
  // Deleting the engine must also take its renderer and colour sampler out of the global slots,
  // which are read again below.
  engine.reset();
  EXPECT_EQ(GetCanvasRenderer(), nullptr);
  EXPECT_EQ(GetCanvasColourSampler(), DefaultCanvasColourSampler());
  EXPECT_EQ(GetEngineCommandTarget(), nullptr) << "a deleted engine is no target";
}

TEST_F(BackboneTest, ToolsNobodyRegisteredAreMissingFromTheList) {
  // Registered by the tools' own folder today; the rest come with later code.
  ASSERT_EQ(engine->Initialise(), kStatusOk);
  // No fakes are made here, so the expected list is the full order with the unregistered ids
  // dropped. The ids that remain must keep their relative order.
  std::vector<uint32_t> expected;
  for (const uint32_t id :
       {4900u, 4901u, 4902u, 4904u, 4905u, 4906u, 4913u, 4908u, 4910u, 4911u, 4912u,
        4909u, 4914u, 4915u, 4916u, 4917u, 4918u, 4919u, 4920u, 4921u, 4922u, 4923u})
    if (IsToolRegistered(id)) expected.push_back(id);
  EXPECT_EQ(ToolIds(*engine), expected);
}

TEST_F(BackboneTest, CreateAndFindTool) {
  FakeToolMakers fakes;
  // 4903 and 4907 are the gaps inside the range, 4899 and 4924 lie just outside its ends, and -1
  // is a negative id. Even FindTool with its create argument set must return null for them and add
  // nothing.
  for (const int32_t id : {4903, 4907, 4899, 4924, -1}) {
    EXPECT_EQ(engine->CreateTool(id), nullptr) << id;
    EXPECT_EQ(engine->FindTool(id, 1), nullptr) << id;
  }
  EXPECT_EQ(engine->GetToolList().Count(), 0) << "nothing added";
  // CreateTool leaves the list alone.
  std::unique_ptr<CToolBase> loose(engine->CreateTool(4910));
  // The unique_ptr deletes this tool, as CreateTool does not put it in the engine's list.
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(engine->GetToolList().Count(), 0);

  // With 4900 in the list first, the tool that FindTool makes has to land at index 1, which tells
  // appending apart from inserting at the front.
  ASSERT_NE(engine->AddTool(4900), nullptr);
  EXPECT_EQ(engine->FindTool(4910, 0), nullptr) << "not made without create";
  CToolBase* move = engine->FindTool(4910, 1);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->GetToolId(), 4910u);
  ASSERT_EQ(engine->GetToolList().Count(), 2);
  EXPECT_EQ(engine->GetToolList()[1], move) << "appended at the end";
  EXPECT_EQ(engine->FindTool(4910, 1), move) << "found, not made again";
  EXPECT_EQ(engine->GetToolList().Count(), 2);
  // The tools as the canvas sees them follow the list.
  ASSERT_EQ(engine->GetCanvasToolList().Count(), 2);
  EXPECT_EQ(engine->GetCanvasToolList()[1], move);
}

TEST_F(BackboneTest, InitialiseFailuresShowTheirTextAndStopWhereTheyFailed) {
  // Every allocation up to the tools fails once in turn; what Initialise leaves must match
  // the failure it reports.
  bool sawCanvas = false, sawInit = false, sawRenderer = false, sawPainter = false;
  // Each round makes a later allocation fail, so the failure moves step by step through
  // Initialise. The loop normally ends at the break below, and 400 is only an upper bound.
  for (uint64_t nth = 1; nth < 400; ++nth) {
    // Each round needs a new engine, because a failed Initialise leaves a partly built one. Remake
    // clears the log but not the host's messages, so those are cleared separately.
    Remake();
    host.shown.clear();
    gCStatus status = kStatusOk;
    {
      // The inner scope ends the forced failure before the checks, whose own strings and messages
      // may allocate.
      ScopedAllocFailure fail(nth);
      status = engine->Initialise();
    }
    // The last text shown tells which step failed and picks the branch. An empty text means either
    // success or the one failure that is reported without a message.
    const std::string text = host.shown.empty() ? "" : host.shown.back().second;
    if (text == "Failed to create the canvas object.") {
      sawCanvas = true;
      EXPECT_EQ(status, kStatusCreateFailed);
      EXPECT_EQ(host.shown.back().first, kStatusCreateFailed);
      EXPECT_EQ(engine->GetCanvas(), nullptr);
    } else if (text == "Failed to initialise the canvas object.") {
      sawInit = true;
      // Here the status shown and the status returned must agree, whatever the underlying error
      // was; no fixed code is expected.
      EXPECT_EQ(status, host.shown.back().first);
      EXPECT_NE(engine->GetCanvas(), nullptr) << "the canvas stays";
      EXPECT_EQ(engine->GetRenderer(), nullptr);
      EXPECT_EQ(engine->GetStickerManager(), nullptr);
      EXPECT_EQ(engine->GetToolList().Count(), 0);
    } else if (text == "Failed to select the standard renderer.") {
      sawRenderer = true;
      EXPECT_EQ(status, kStatusCreateFailed);
      EXPECT_EQ(engine->GetRenderer(), nullptr);
      EXPECT_EQ(GetCanvasRenderer(), nullptr) << "no renderer is left installed";
      EXPECT_EQ(engine->GetToolList().Count(), 0);
    } else if (text == "Failed to create auto painter.") {
      sawPainter = true;
      EXPECT_EQ(status, kStatusCreateFailed);
      // The two codes differ on purpose: the user is shown the out-of-memory status, while the
      // caller gets the general creation failure.
      EXPECT_EQ(host.shown.back().first, kStatusNoMemory);
      EXPECT_EQ(engine->GetToolList().Count(), 0);
    } else if (status == kStatusNoMemory) {
      EXPECT_TRUE(host.shown.empty()) << "no sticker manager: no message";
      EXPECT_EQ(engine->GetStickerManager(), nullptr);
    } else {
      // An allocation failure may also leave Initialise successful. If the list has tools by then,
      // every step before them has been passed and the search is over.
      ASSERT_EQ(status, kStatusOk) << nth << ": " << text;
      if (engine->GetToolList().Count() > 0) break;  // the failure reached the tools
    }
  }
  // Without these flags the loop could pass without ever meeting one of the failures. Each of the
  // four messages must have turned up at least once.
  EXPECT_TRUE(sawCanvas);
  EXPECT_TRUE(sawInit);
  EXPECT_TRUE(sawRenderer);
  EXPECT_TRUE(sawPainter);
}

TEST_F(BackboneTest, TheLivePenValueIsAppliedAtMostEveryTwentyMilliseconds) {
  // The clock counts microseconds, so the 20 ms limit is 20'000 and a step of 21'000 is just past
  // it.
  plat::SetManualClock(true, 5'000'000);
  auto symmetry = std::make_unique<RecordingSymmetry>(&log, "symmetry");
  // The engine takes ownership of the object, so the test keeps a plain pointer that is valid only
  // while the engine holds it.
  RecordingSymmetry* clones = symmetry.get();
  engine->SetSymmetry(std::move(symmetry));
  ASSERT_NE(engine->AddTool(4900), nullptr);

  // No tool: remembered as applied although nobody received it.
  EXPECT_EQ(engine->SetLivePenValue(0.3f), kStatusOk);  // starts the stamp
  plat::AdvanceManualClock(21'000);
  // 21 ms have passed, so 0.4 counts as applied even with no tool current. The repeat of 0.4
  // further down depends on that.
  EXPECT_EQ(engine->SetLivePenValue(0.4f), kStatusOk);
  EXPECT_TRUE(clones->liveValues.empty());

  ASSERT_EQ(Send(kSelectTool, 4900), 0);
  plat::AdvanceManualClock(21'000);
  EXPECT_EQ(engine->SetLivePenValue(0.4f), kStatusOk);
  EXPECT_TRUE(clones->liveValues.empty()) << "the same value is not applied again";
  // The clock has not moved since the ignored 0.4, yet 0.6 goes through at once. A repeated value
  // therefore does not restart the 20 ms wait.
  EXPECT_EQ(engine->SetLivePenValue(0.6f), kStatusOk);
  EXPECT_EQ(clones->liveValues, std::vector<float>{0.6f});
  // Within 20 ms a new value is stored, and the tick applies it later.
  plat::AdvanceManualClock(10'000);
  EXPECT_EQ(engine->SetLivePenValue(0.8f), kStatusOk);
  EXPECT_EQ(engine->GetLivePenValue(), 0.8f);
  EXPECT_EQ(clones->liveValues.size(), 1u);
  EXPECT_EQ(engine->Tick(), kStatusOk);
  EXPECT_EQ(clones->liveValues.size(), 1u) << "still within 20 ms";
  // 10 ms and 11 ms make 21 ms since 0.6 was applied, so this tick may pass on the stored 0.8.
  plat::AdvanceManualClock(11'000);
  EXPECT_EQ(engine->Tick(), kStatusOk);
  EXPECT_EQ(clones->liveValues, (std::vector<float>{0.6f, 0.8f}));
  // TearDown does not touch the clock, so the test switches the manual one off itself for the
  // tests that follow.
  plat::SetManualClock(false);
}

TEST_F(BackboneTest, ATickStopsWhereScriptPlaybackAsksAndPollsOnlyWhenSwitchedOn) {
  class CountingClient final : public EngineUpdateClient {
   public:
    void Poll() override { ++polls; }
    int32_t polls = 0;
  };
  auto client = std::make_unique<CountingClient>();
  CountingClient* polls = client.get();
  engine->SetUpdateClient(std::move(client));
  auto script = std::make_unique<RecordingScript>(&log, "script");
  RecordingScript* playback = script.get();
  engine->SetScriptManager(std::move(script));

  EXPECT_EQ(engine->Tick(), kStatusOk);
  // Polling is off in a new engine, so the first tick must not reach the client.
  EXPECT_EQ(polls->polls, 0);
  EXPECT_EQ(Send(kUpdatePolling, 0), 0);
  EXPECT_EQ(engine->GetUpdatePolling(), 1u);
  EXPECT_EQ(engine->Tick(), kStatusOk);
  EXPECT_EQ(polls->polls, 1);
  // From here playback answers with something other than kStatusOk, and Tick must return that
  // answer unchanged.
  playback->tickAnswer = kStatusHandled;
  const float before = engine->GetLivePenValue();
  (void)engine->SetLivePenValue(before);
  EXPECT_EQ(engine->Tick(), kStatusHandled) << "playback's answer ends the tick";
}

// The polling switch stays on once an update check has run; ticks stay due only while the
// client has a transfer to poll.
TEST_F(BackboneTest, UpdatePollingKeepsTicksDueOnlyWhileATransferIsUnderWay) {
  class TransferClient final : public EngineUpdateClient {
   public:
    bool HasTransferUnderWay() const override { return underWay; }
    bool underWay = false;
  };
  auto client = std::make_unique<TransferClient>();
  TransferClient* transfer = client.get();
  engine->SetUpdateClient(std::move(client));
  struct Case {
    bool polling, underWay;
    uint32_t due;
  };
  // The row order matters, as the rows share one engine and nothing turns the switch off again.
  // The row with polling off must come first: a transfer alone gives 0, switch and transfer give
  // 1, and the switch alone gives 0.
  const Case cases[] = {{false, true, 0}, {true, true, 1}, {true, false, 0}};
  for (const Case& c : cases) {
    if (c.polling) EXPECT_EQ(Send(kUpdatePolling, 0), 0);
    transfer->underWay = c.underWay;
    EXPECT_EQ(engine->IsTickWorkDue(), c.due) << c.polling << c.underWay;
  }
}

TEST_F(BackboneTest, TheScratchFolderIsTheCacheFolderUntilOneIsSet) {
  ScopedEnvVar cache("XDG_CACHE_HOME", "/var/cache-test");
  gCString text;
  // The stored folder stays unset; only ResolveScratchFolder falls back to the cache folder.
  EXPECT_FALSE(engine->GetScratchFolder().IsSet());
  engine->ResolveScratchFolder().GetPath(&text);
  EXPECT_EQ(text, gCString(u"/var/cache-test/kolvane/"));
  {
    // The inner variables cover the outer one until this block ends. A relative cache path is
    // ignored, and the folder is built from HOME plus .cache instead.
    ScopedEnvVar relative("XDG_CACHE_HOME", "relative");
    ScopedEnvVar home("HOME", "/home/painter");
    engine->ResolveScratchFolder().GetPath(&text);
    EXPECT_EQ(text, gCString(u"/home/painter/.cache/kolvane/")) << "never a relative folder";
  }
  // Through the message, as the settings file stores and restores it.
  gCFolderRef chosen(gCString(u"/srv/scratch"));
  // Send passes flag 1 by default, which stores the folder that the pointer refers to.
  EXPECT_EQ(Send(kScratchFolder, Ptr(&chosen)), 0);
  engine->ResolveScratchFolder().GetPath(&text);
  EXPECT_EQ(text, gCString(u"/srv/scratch/"));
  gCFolderRef read;
  // Flag 0 turns the same message into a read, which fills the caller's folder reference.
  EXPECT_EQ(Send(kScratchFolder, Ptr(&read), 0), 0);
  read.GetPath(&text);
  EXPECT_EQ(text, gCString(u"/srv/scratch/"));
  // A text shorter than 2 characters empties it.
  gCFolderRef shortText(gCString(u"/"));
  // The text "/" has one character, so it counts as empty and the folder set earlier is cleared.
  EXPECT_EQ(Send(kScratchFolder, Ptr(&shortText)), 0);
  EXPECT_FALSE(engine->GetScratchFolder().IsSet());
}

}  // namespace backbonetest

namespace backbonetest {

TEST(EngineHostDefaults, TemporaryNamesAreFreshNamesInTheTemporaryFolder) {
  ScopedTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // Declared after the folder, so it is destroyed first and TMPDIR is restored before the folder
  // object goes.
  ScopedEnvVar tmp("TMPDIR", folder.Path());
  EngineHost host;
  gCFRef first, second;
  ASSERT_EQ(host.MakeTempFileName(&first, gCString(u"undo")), kStatusOk);
  ASSERT_EQ(host.MakeTempFileName(&second, gCString(u"undo")), kStatusOk);
  gCString a, b;
  first.GetPath(&a);
  second.GetPath(&b);
  const std::string path(a.ToUtf8().CStr());
  const std::string prefix = folder.Path() + "/undo_";
  // The 10 extra characters are six generated ones plus the four of ".tmp".
  ASSERT_EQ(path.size(), prefix.size() + 10) << path;
  EXPECT_EQ(path.substr(0, prefix.size()), prefix);
  EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
  for (const char c : path.substr(prefix.size(), 6))
    EXPECT_NE(std::string("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(c), std::string::npos) << c;
  EXPECT_FALSE(a == b) << "each call a new name";
  EXPECT_FALSE(first.Exists()) << "only a name: nothing is created";
  // A null output pointer must be refused with a status instead of being written through.
  EXPECT_EQ(host.MakeTempFileName(nullptr, gCString(u"x")), kStatusBadParameter);
}

}  // namespace backbonetest
