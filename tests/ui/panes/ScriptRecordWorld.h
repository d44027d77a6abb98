/*
 * Builds the world the script pane tests run in: an engine with a 300 by 200 painting, and hosts
 * that record what reaches them. Commands go to RecPaneHost, which copies their parameters and
 * answers from a table, while posted messages go to RecUiRouter, which offers two kinds of them to
 * the panes in the host's live list. GetPanel puts a pane on that list, ReleasePane moves it to
 * the gone list and Clear deletes both. RecordWorld installs the hosts before it makes the engine,
 * and takes the panes down while the engine still exists.
 */
#pragma once
// The recording panes' world: the packed resources and strings, a real engine with a painting
// and its own script manager recording into files of the test's folder, the engine's highlight
// overlay over a view in the main window, and a UI host that makes the panes with the pane
// registry's makers (as the pane factory does), hands the manager's state posts to them (as the
// UI manager does) and records the commands the strips run.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/widgets/CCoWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3PlaybackControls.h"
#include "ui/panes/script/CKV3ScriptInputPane.h"
#include "ui/panes/script/CKV3ScriptPlayer.h"
#include "ui/panes/script/CKV3ScriptRecordControls.h"
#include "ui/panes/script/CKV3ScriptRecorder.h"
#include "ui/panes/script/CKV3ScriptSaver.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptPaneMakers.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace scriptrec {

// The engine host of the program as far as these panes need it: the engine's script manager,
// and the errors it would show.
class RecEngineHost final : public EngineHost {
 public:
  // Each call hands over a new manager that the caller owns. SetUp installs this host before it
  // makes the engine, and ends by asserting that Script() finds a manager.
  std::unique_ptr<EngineScriptManager> MakeScriptManager() override {
    return std::make_unique<CScriptManager>();
  }
  // Keeps only the status code; the text is dropped. RecPaneHost keeps both for the errors it is
  // given.
  void ShowErrorMessage(gCStatus code, const gCString&) override { shown.push_back(code); }
  std::vector<gCStatus> shown;
};

// The script manager's requests of the interface, with the annotation editor's closing counted.
class RecInterfaceHost final : public kvrec::TestScriptInterfaceHost {
 public:
  void CloseAnnotationEditor() override { calls.push_back("CloseAnnotationEditor"); }
  gCStatus SavePlaybackSettings() override {
    calls.push_back("SavePlaybackSettings");
    return saveAnswer;
  }
  void RestorePlaybackSettings() override { calls.push_back("RestorePlaybackSettings"); }
  // What SavePlaybackSettings returns; a test sets a failing status here to have the save refused.
  gCStatus saveAnswer = kStatusOk;
  // The player's and the input pane's requests, answered by the panes library as the program
  // answers them.
  bool IsScriptFromNewerBuild(const ScriptHeaderInfo&) override { return newer; }
  gCStatus ShowScriptInputPane(const gCString& prompt,
                               const gCArray<CScriptVarDef::CVariable*>& variables) override {
    calls.push_back("ShowScriptInputPane");
    // The :: picks the panes library's free function. Without it the name would find this member,
    // which would then call itself without end; the closing call below needs it for the same
    // reason.
    return ::ShowScriptInputPane(prompt, variables);
  }
  void CloseScriptInputPane() override {
    calls.push_back("CloseScriptInputPane");
    ::CloseScriptInputPane();
  }
  bool newer = false;
};

// Owns the panes through two lists. Pointers from GetPanel and Live are borrowed: they outlast a
// release, which only moves the owning pointer, and end with Clear.
class RecPaneHost final : public dialogtest::DialogHost {
 public:
  // A live pane with this id is returned as it is, so asking twice with create set gives the same
  // pane. A new pane joins the live list only after its Create succeeded.
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                             CWidget* parent) override {
    for (const auto& pane : live)
      if (pane->GetPaneId() == id) return pane.get();
    // This null is no failure, so lastCreate keeps the value of the last attempt to make a pane.
    if (create == 0) return nullptr;
    const PaneMaker maker = FindPaneMaker(id);
    if (maker == nullptr) {
      // 9999 tells that the registry has no maker for the id, and 9998 below that the maker gave
      // no CKV3Pane. OpenPlayback prints the value when it gets no pane.
      lastCreate = 9999;
      return nullptr;
    }
    std::unique_ptr<CKV3Pane> pane(dynamic_cast<CKV3Pane*>(maker(id)));
    if (!pane) {
      lastCreate = 9998;
      return nullptr;
    }
    lastCreate = pane->Create(owner, parent != nullptr ? parent : mainRoot, 0);
    // The local pointer still owns the pane here, so a pane whose Create failed is deleted on
    // return and appears in neither made nor live.
    if (lastCreate != kStatusOk) return nullptr;
    made.push_back(id);
    live.push_back(std::move(pane));
    // The move above emptied the local pointer, so the address has to be read from the list.
    return live.back().get();
  }
  // A pane that went is deleted with the world, so its last messages stay safe.
  gCStatus ReleasePane(CKV3UIBaseObject* pane) override {
    for (size_t i = 0; i < live.size(); ++i)
      if (live[i].get() == pane) {
        // Moving comes before erasing: erase then destroys only an emptied pointer, and the pane
        // itself lives on at the same address.
        gone.push_back(std::move(live[i]));
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        // The erase shifted the later entries down, so the walk must not go on with this index.
        break;
      }
    return DialogHost::ReleasePane(pane);
  }
  // The base class sees the command first, but its result is ignored; the answer comes from the
  // answers table. Parameters are copied, so a test can read them after the sender's own objects
  // are gone.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    (void)DialogHost::HandleCommand(id, parameters, sender);
    // The id alone decides what the untyped pointer is cast to, so whoever sends one of these
    // commands must pass exactly that type.
    if (id == strip_ids::kCmdShowNoteEditor && parameters != nullptr)
      notes.push_back(*static_cast<const CKV3NoteEditorParams*>(parameters));
    if (id == strip_ids::kCmdShowHighlightEditor && parameters != nullptr)
      spots.push_back(*static_cast<const CKV3SpotlightData*>(parameters));
    if ((id == saver_ids::kCmdStringPrompt || id == saver_ids::kCmdManyLinePrompt) &&
        parameters != nullptr) {
      const auto* setup = static_cast<const CKV3StringPromptSetup*>(parameters);
      const CKV4DialogCustomData* label =
          FindCommandParam(setup->customItems, saver_ids::kKeyLabel);
      // A prompt whose custom items carry no label record is noted with label 0.
      prompts.push_back({id, setup->defaultText.Text(), setup->promptText.Text(), setup->maxLength,
                         label != nullptr ? static_cast<uint32_t>(label->value) : 0u});
    }
    // Opens the recorder, making it first if none is live, before the answer is looked up.
    if (id == strip_ids::kCmdRecordScript)
      if (auto* recorder =
              dynamic_cast<CKV3Pane*>(GetPanel(strip_ids::kRecorder, nullptr, 1, nullptr)))
        (void)recorder->Open(0, 1, 0, nullptr);
    // A command without an entry answers 0.
    const auto answer = answers.find(id);
    return answer != answers.end() ? answer->second : 0u;
  }
  // Unlike GetPanel this makes nothing. Null means that no such pane is live, or that the live one
  // is not of the type asked for.
  template <typename Pane>
  Pane* Live(PaneId id) {
    for (const auto& pane : live)
      if (pane->GetPaneId() == id) return dynamic_cast<Pane*>(pane.get());
    return nullptr;
  }
  // Deletes the panes without closing them. A second call finds empty lists, so a test may clear
  // early and TearDown can still do it again.
  void Clear() {
    live.clear();
    gone.clear();
  }

  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.emplace_back(code, text.Text());
  }
  std::vector<std::pair<gCStatus, std::u16string>> errors;
  CWidget* mainRoot = nullptr;
  gCStatus lastCreate = kStatusOk;
  std::vector<std::unique_ptr<CKV3Pane>> live;
  std::vector<std::unique_ptr<CKV3Pane>> gone;
  // The ids in the order the panes were made; handing out a pane that is already live adds
  // nothing.
  std::vector<PaneId> made;
  std::vector<CKV3NoteEditorParams> notes;
  std::vector<CKV3SpotlightData> spots;
  struct Prompt {
    uint32_t command;
    std::u16string start;
    std::u16string title;
    int32_t limit;
    uint32_t label;
  };
  std::vector<Prompt> prompts;
  std::map<uint32_t, uint32_t> answers;
};

// The UI manager's walk for the messages these panes hear: each live pane is offered them.
class RecUiRouter final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // Noted before the filter below, so heard also holds messages that no pane was offered. The
    // parameter a is not kept.
    heard.push_back({id, b});
    if (id != strip_ids::kMsgScriptState && id != strip_ids::kMsgCloseNotes) return 0;
    // Walks by index and reads the size anew each turn, because a pane may be added or released
    // while it handles the message, which would invalidate an iterator.
    for (size_t i = 0; i < host->live.size(); ++i)
      (void)host->live[i]->HandleMessage(id, a, b, flag);
    return 0;
  }
  // Must be set before a message is passed on, as the walk uses it unchecked.
  RecPaneHost* host = nullptr;
  std::vector<std::pair<uint32_t, uint64_t>> heard;
};

class RecordWorld : public dialogtest::DialogWorld {
 public:
  // A failed ASSERT leaves SetUp at once; gtest then skips the test body but still runs TearDown,
  // which can cope with an engine that was never made.
  void SetUp() override {
    DialogWorld::SetUp();
    tmp_ = std::make_unique<ScopedEnvVar>("TMPDIR", folder_.Path());
    RegisterBrushTools();
    ASSERT_EQ(RegisterScriptPanes(), kStatusOk);
    paneHost_.transitions = 0;
    paneHost_.mainRoot = root_;
    SetUiHost(&paneHost_);
    router_.host = &paneHost_;
    SetUICommandTarget(&router_);
    SetScriptInterfaceHost(&scriptHost_);
    SetEngineHost(&engineHost_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    auto* paper = new CCoWidget();
    ASSERT_EQ(paper->SetColour(0xFFC9BBA0u, 0), kStatusOk);
    view_ = paper;
    view_->SetVisible(1, 0);
    ASSERT_EQ(view_->SetSize(kWidth, kHeight, 0), kStatusOk);
    ASSERT_EQ(root_->AddChild(view_, 0), kStatusOk);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(view_), kStatusOk);
    // The painting's address travels as an integer parameter, so this local has to live until
    // HandleMessage returns.
    CProjectInfo painting(300, 200, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
              0);
    Highlight()->SetCanvas(engine_->GetCanvas());
    ASSERT_NE(Script(), nullptr);
  }
  // Panes go first, while the engine and hosts they talk to still exist. The command target is
  // cleared before the engine is deleted, so the global pointer never names a dead engine.
  void TearDown() override {
    paneHost_.Clear();
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    SetScriptInterfaceHost(nullptr);
    tmp_.reset();
    DialogWorld::TearDown();
  }

  CScriptManager* Script() { return NoteScriptManager(); }
  CCanvasHighlightOverlayManager* Highlight() { return NoteHighlightOverlay(); }
  CKV3ScriptRecordControls* Strip() {
    return paneHost_.Live<CKV3ScriptRecordControls>(strip_ids::kRecordStrip);
  }
  CKV3PlaybackControls* Playback() {
    return paneHost_.Live<CKV3PlaybackControls>(strip_ids::kPlaybackStrip);
  }
  // The strip as the UI manager's play operation opens it.
  CKV3PlaybackControls* OpenPlayback() {
    auto* strip = dynamic_cast<CKV3PlaybackControls*>(
        paneHost_.GetPanel(strip_ids::kPlaybackStrip, nullptr, 1, nullptr));
    EXPECT_NE(strip, nullptr) << paneHost_.lastCreate;
    if (strip != nullptr) {
      EXPECT_EQ(strip->Open(0, 1, 0, nullptr), 0u);
    }
    return strip;
  }
  // A recording saved to `path` by the manager, then opened for playback (state 5).
  void SaveAndLoad(const std::string& path) {
    StartRecording();
    for (int i = 0; i < 40; ++i) (void)Script()->RecordDismissCanvasHighlight();
    // Queued before Stop, which needs the destination; without a queued answer the save counts as
    // cancelled.
    scriptHost_.answers.push_back({kStatusOk, path});
    ASSERT_EQ(Script()->Stop(), kStatusOk);
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
    ASSERT_EQ(Script()->OpenForPlayback(&text), kStatusOk);
    ASSERT_EQ(Script()->GetState(), kScriptLoaded);
  }
  CKV3ScriptSaver* Saver() { return paneHost_.Live<CKV3ScriptSaver>(saver_ids::kPane); }
  CKV3ScriptRecorder* Recorder() { return paneHost_.Live<CKV3ScriptRecorder>(recorder_ids::kPane); }
  // The strip as "Toggle Record Controls" opens it.
  CKV3ScriptRecordControls* OpenStrip() {
    auto* strip = dynamic_cast<CKV3ScriptRecordControls*>(
        paneHost_.GetPanel(strip_ids::kRecordStrip, nullptr, 1, nullptr));
    EXPECT_NE(strip, nullptr);
    if (strip != nullptr) {
      EXPECT_EQ(strip->Open(0, 1, 0, nullptr), 0u);
    }
    return strip;
  }
  // A failed ASSERT in a helper like this returns from the helper only, and the calling test runs
  // on.
  void StartRecording() {
    ASSERT_EQ(Script()->WriteScriptHeader(recorder_ids::kShortStart), kStatusOk);
    ASSERT_EQ(Script()->GetState(), kScriptRecordingOn);
  }
  // Recording (1) or paused (2), through the manager's own toggle: pausing while paused, or
  // resuming while recording, would end the recording.
  void RecordingIn(uint32_t state) {
    // Asked for paused (2) while idle, it starts a recording (1), sees that 1 is not 2 and pauses.
    // Asked for a state that already holds, it calls nothing.
    const uint32_t now = Script()->GetState();
    if (now != kScriptRecordingOn && now != kScriptRecordingPaused) StartRecording();
    if (Script()->GetState() != state) (void)Script()->SetPaused(state == kScriptRecordingPaused);
    ASSERT_EQ(Script()->GetState(), state);
  }
  // The highlight's fade runs on the engine's tick.
  void RunFade(uint32_t ms) {
    // Time passes in whole steps of 20, so RunFade(50) runs at 0, 20 and 40 and advances 60 ms.
    for (uint32_t t = 0; t < ms; t += 20) {
      Advance(20);
      Highlight()->UpdateFade();
    }
  }
  int64_t ClickStrip(uint32_t id) {
    CKV3ScriptRecordControls* strip = Strip();
    // EXPECT rather than ASSERT, because gtest's fatal checks cannot be used in a function that
    // returns a value; -1 stands for the missing strip.
    EXPECT_NE(strip, nullptr);
    if (strip == nullptr) return -1;
    return Click(*strip, strip->FindControl(id));
  }
  std::u16string RecordedText() {
    // Text still buffered in the stream would be missing from the file read next.
    if (gCStream* stream = Script()->GetOutputStream()) (void)stream->Flush();
    return kvrec::Utf16(
        kvrec::ReadWhole(std::string(Script()->GetRecordingPath().ToUtf8().CStr())));
  }
  void ShowHighlight() {
    ASSERT_EQ(Highlight()->SetHighlight({150.0f, 100.0f}, 40.0f, 0xFF102030u, 0), kStatusOk);
    ASSERT_TRUE(Highlight()->IsVisible());
  }
  static uint32_t Enabled(CKV3ScriptRecordControls& strip, uint32_t id) {
    CKV2Control* control = strip.FindControl(id);
    // 99 marks a control that was not found, so it cannot pass for enabled (1) or disabled (0).
    return control != nullptr ? control->IsEnabled() : 99u;
  }

  // Declared first and therefore destroyed last, after everything that may still use files in it.
  ScopedTempFolder folder_;
  std::unique_ptr<ScopedEnvVar> tmp_;
  RecPaneHost paneHost_;
  RecUiRouter router_;
  RecInterfaceHost scriptHost_;
  RecEngineHost engineHost_;
  // Declared after the hosts, so it is destroyed before them even if TearDown did not reset it.
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget* view_ = nullptr;
};

}  // namespace scriptrec
