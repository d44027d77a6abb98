// The recording panes in the real main window over a real engine, driven at the X server: the
// record strip's record button opens the recorder, its OK starts the recording, the stop
// button opens the saver, a name is typed into the real text prompt, and OK saves the script
// with that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PackedPaneGuiWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/widgets/CCoWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/CStringPrompt.h"
#include "ui/panes/script/CKV3PlaybackControls.h"
#include "ui/panes/script/CKV3ScriptRecordControls.h"
#include "ui/panes/script/CKV3ScriptRecorder.h"
#include "ui/panes/script/CKV3ScriptSaver.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptPaneMakers.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace recordgui {
namespace {

// Runs the recording and playback strips over a CDWXBackbone, with small classes doing the UI
// manager's work. A button's command reaches RecordGuiHost, which opens the next pane and keeps it
// in live; script state messages go through RecordGuiRouter to those panes, so the strips can
// follow the script manager. This class supplies that script manager to the engine. File choices
// are answered from scriptHost_.answers, so a test queues a path before the step that saves. Panes
// are destroyed before the engine, and the engine before the hosts are taken away.
class RecordGuiEngineHost final : public EngineHost {
 public:
  std::unique_ptr<EngineScriptManager> MakeScriptManager() override {
    return std::make_unique<CScriptManager>();
  }
};

// The UI manager's part: the panes made by the registry's makers and kept until the test
// ends, "Record Script" opening the recorder, the one-line prompt opened for its sender.
class RecordGuiHost final : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  // Returns the open pane with this id if there is one. Otherwise, with create set, it makes a new
  // one; a closed pane is not used again but stays in live beside its successor.
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                             CWidget* parent) override {
    for (const auto& pane : live)
      if (pane->GetPaneId() == id && pane->open != 0) return pane.get();
    // A caller that only asks gets null when no such pane is open.
    if (create == 0) return nullptr;
    const PaneMaker maker = FindPaneMaker(id);
    if (maker == nullptr) return nullptr;
    std::unique_ptr<CKV3Pane> pane(dynamic_cast<CKV3Pane*>(maker(id)));
    // A pane whose Create fails is destroyed here and never enters live. Without a parent the pane
    // goes under the window's root.
    if (!pane || pane->Create(owner, parent != nullptr ? parent : root, 0) != kStatusOk)
      return nullptr;
    live.push_back(std::move(pane));
    return live.back().get();
  }
  // Nothing is deleted: live owns the panes until RemoveTargets, so a test may still read a pane's
  // open field after it has closed.
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back(id);
    if (id == strip_ids::kCmdRecordScript)
      if (auto* recorder =
              dynamic_cast<CKV3Pane*>(GetPanel(strip_ids::kRecorder, nullptr, 1, nullptr)))
        (void)recorder->Open(0, 1, 0, nullptr);
    // The prompt gets the sender as its owner and the command's parameters through Open. It is
    // kept only when both calls succeed; otherwise it is deleted at the end of this block.
    if (id == saver_ids::kCmdStringPrompt) {
      auto prompt = std::make_unique<CStringPrompt>();
      if (prompt->Create(sender, root, 0) == kStatusOk &&
          prompt->Open(0, 1, reinterpret_cast<uintptr_t>(parameters), sender) == kStatusOk)
        live.push_back(std::move(prompt));
    }
    return 0;
  }
  template <typename Pane>
  Pane* Open(PaneId id) {
    // Null when no pane with this id is open or it is of another type, so the tests can poll it as
    // a condition.
    for (const auto& pane : live)
      if (pane->GetPaneId() == id && pane->open != 0) return dynamic_cast<Pane*>(pane.get());
    return nullptr;
  }
  // Filled in by SetUp; GetPanel and the prompt need it as a parent, so no pane can be made before
  // that.
  CWidget* root = nullptr;
  // Holds closed panes as well as open ones, so lookups test the open field.
  std::vector<std::unique_ptr<CKV3Pane>> live;
  std::vector<uint32_t> commands;
};

// The UI manager's walk for the script manager's posts.
class RecordGuiRouter final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id != strip_ids::kMsgScriptState) return 0;
    // Goes by index and reads the size again each round, because a pane may open another while
    // handling the message. That adds to the vector and would break its iterators.
    for (size_t i = 0; i < host->live.size(); ++i)
      (void)host->live[i]->HandleMessage(id, a, b, flag);
    return 0;
  }
  RecordGuiHost* host = nullptr;
};

class RecordGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    tmp_ = std::make_unique<ScopedEnvVar>("TMPDIR", folder_.Path());
    RegisterBrushTools();
    // GetPanel finds its makers through the registry, so the panes are registered before a test
    // asks for one.
    ASSERT_EQ(RegisterScriptPanes(), kStatusOk);
    SetUiHost(&host_);
    router_.host = &host_;
    SetUICommandTarget(&router_);
    SetScriptInterfaceHost(&scriptHost_);
    // Has to be in place when the engine asks for its script manager.
    SetEngineHost(&engineHost_);
  }
  void RemoveTargets() override {
    // The panes go first, while the engine and the hosts they may call are still there. The engine
    // is then unhooked as command target before it is destroyed, and its host is removed after it.
    host_.live.clear();
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    SetScriptInterfaceHost(nullptr);
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
    tmp_.reset();
  }
  void SetUp() override {
    PackedPaneGui::SetUp();
    if (!active_ || HasFatalFailure()) return;
    host_.root = root_;
    engine_ = std::make_unique<CDWXBackbone>();
    // Set ahead of Initialise, so that engine commands sent during it already have a target.
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    auto* view = new CCoWidget();
    ASSERT_EQ(view->SetColour(0xFFF1EADCu, 0), kStatusOk);
    view->SetVisible(1, 0);
    ASSERT_EQ(view->SetSize(panegui::kPaneGuiWidth, panegui::kPaneGuiHeight, 0), kStatusOk);
    ASSERT_EQ(root_->AddChild(view, 0), kStatusOk);
    // The canvas has its view before the new painting is made below.
    ASSERT_EQ(engine_->GetCanvas()->AttachView(view), kStatusOk);
    CProjectInfo painting(400, 300, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
              0);
    backend_->FocusWindow(window_->GetHandle());
  }
  // Asked for at each use and not stored, so the fixture holds no pointer that could outlive the
  // engine.
  CScriptManager* Script() { return NoteScriptManager(); }
  // The pane's widget clicked where it stands on the screen.
  void ClickIn(CKV3Pane& pane, CWidget* widget) {
    // A failed assertion leaves only this helper; the calling test runs on and fails at its next
    // wait.
    ASSERT_NE(widget, nullptr);
    Click(ScreenPoint(pane, widget));
  }
  ScopedTempFolder folder_;
  std::unique_ptr<ScopedEnvVar> tmp_;
  RecordGuiHost host_;
  RecordGuiRouter router_;
  // Stands in for the file choice: the tests push a status and a path to its answers.
  kvrec::TestScriptInterfaceHost scriptHost_;
  RecordGuiEngineHost engineHost_;
  std::unique_ptr<CDWXBackbone> engine_;
};

TEST_F(RecordGui, ARecordingStartedFromTheStripStoppedNamedAndSaved) {
  auto* strip = dynamic_cast<CKV3ScriptRecordControls*>(
      host_.GetPanel(strip_ids::kRecordStrip, nullptr, 1, nullptr));
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->Open(0, 1, 0, nullptr), kStatusOk);
  ASSERT_TRUE(Shown(*strip));

  ClickIn(*strip, strip->FindControl(strip_ids::kRecordButton)->GetWidget());
  // The click is handled while messages are pumped, so the test waits for the pane and does not
  // expect it at once.
  ASSERT_TRUE(PumpUntil([&] { return host_.Open<CKV3ScriptRecorder>(recorder_ids::kPane); }))
      << "the record button did not open the recorder";
  auto* recorder = host_.Open<CKV3ScriptRecorder>(recorder_ids::kPane);
  ASSERT_TRUE(Shown(*recorder));
  ClickIn(*recorder, recorder->FindControl(kControlPaneOkId)->GetWidget());
  ASSERT_TRUE(PumpUntil([&] { return Script()->GetState() == kScriptRecordingOn; }))
      << "the recorder's OK did not start the recording";

  ClickIn(*strip, strip->FindControl(strip_ids::kStopButton)->GetWidget());
  ASSERT_TRUE(PumpUntil([&] { return host_.Open<CKV3ScriptSaver>(saver_ids::kPane); }))
      << "the stop button did not open the saver";
  // Stop only pauses the recording; it ends when the saver's OK is taken, which the wait for
  // kScriptIdle below checks.
  EXPECT_EQ(Script()->GetState(), kScriptRecordingPaused);
  auto* saver = host_.Open<CKV3ScriptSaver>(saver_ids::kPane);
  ASSERT_TRUE(Shown(*saver));
  ClickIn(*saver, saver->GetContentWidget()->FindChildById(saver_ids::kName));
  // The prompt is found by its pane id among the host's live panes.
  ASSERT_TRUE(PumpUntil([&] { return host_.Open<CStringPrompt>(101000); }))
      << "the name label did not ask for the name";
  ASSERT_TRUE(Shown(*host_.Open<CStringPrompt>(101000)));
  // After each key the loop pumps for a fixed 50 ms, as its condition is never true.
  for (const char* key : {"s", "e", "a"}) {
    Press(key);
    (void)PumpUntil([] { return false; }, 50'000);
  }
  Press("Return");
  // The name arrives some time after Return, so its length is awaited first and the text compared
  // after.
  ASSERT_TRUE(PumpUntil([&] { return saver->GetScriptName().GetLength() == 3; }))
      << "the typed name never reached the saver";
  EXPECT_EQ(saver->GetScriptName(), gCString(u"sea"));

  const std::string target = folder_.Path() + "/sea.kvs";
  // Queued before OK is clicked, because saving takes its path from here.
  scriptHost_.answers.push_back({kStatusOk, target});
  ClickIn(*saver, saver->FindControl(kControlPaneOkId)->GetWidget());
  ASSERT_TRUE(PumpUntil([&] { return Script()->GetState() == kScriptIdle; }))
      << "OK did not save the recording";
  ASSERT_TRUE(std::filesystem::exists(target));
  // Reads the file at the chosen path, so the check covers what was written and not just the
  // saver's own copy of the name.
  const std::u16string text = kvrec::Utf16(kvrec::ReadWhole(target));
  EXPECT_NE(text.find(u"Script Name: \"sea\""), std::u16string::npos);
  EXPECT_EQ(strip->open, 1u);  // the stop button's saver leaves the strip
}

TEST_F(RecordGui, APlayingScriptPausedAndStoppedFromThePlaybackStrip) {
  // A script of our own recording, saved and loaded as the play operation loads it.
  ASSERT_EQ(Script()->WriteScriptHeader(recorder_ids::kShortStart), kStatusOk);
  // Twenty lines give the playback something to run through, as the script must still be playing
  // when the pause click arrives.
  for (int i = 0; i < 20; ++i) (void)Script()->RecordDismissCanvasHighlight();
  const std::string path = folder_.Path() + "/played.kvs";
  // Stop saves the recording and needs this answer for its path, so it is queued first.
  scriptHost_.answers.push_back({kStatusOk, path});
  ASSERT_EQ(Script()->Stop(), kStatusOk);
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
  ASSERT_EQ(Script()->OpenForPlayback(&text), kStatusOk);
  // The strip is opened before playback starts, because the router passes state messages only to
  // panes already in live.
  auto* strip = dynamic_cast<CKV3PlaybackControls*>(
      host_.GetPanel(strip_ids::kPlaybackStrip, nullptr, 1, nullptr));
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->Open(0, 1, 0, nullptr), kStatusOk);
  ASSERT_TRUE(Shown(*strip));
  ASSERT_EQ(Script()->StartPlayback(0), kStatusOk);
  ASSERT_EQ(Script()->GetState(), kScriptPlaying);

  ClickIn(*strip, strip->FindControl(strip_ids::kPauseButton)->GetWidget());
  // Waits for the paused state, so the stop button is clicked on a paused script and not a playing
  // one.
  ASSERT_TRUE(PumpUntil([&] { return Script()->GetState() == kScriptPlaybackPaused; }))
      << "the pause button did not pause";
  ClickIn(*strip, strip->FindControl(strip_ids::kPlaybackStop)->GetWidget());
  ASSERT_TRUE(PumpUntil([&] { return strip->open == 0; })) << "the stop button did not close";
  // Stopping ends the playback but leaves the script loaded, not idle as after a save.
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
}

}  // namespace
}  // namespace recordgui
