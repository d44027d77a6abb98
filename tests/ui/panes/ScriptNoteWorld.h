#pragma once
// The note boxes' and highlight editor's world: the dialogs' packed resources and hosts, a
// real script manager recording into a file of the test's own, a real canvas over a view
// widget in the main window with its highlight overlay, and the note panes shown as the UI
// manager shows them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/widgets/CCoWidget.h"
#include "script/language/ScriptBubbleRecord.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3BubbleAnnotationPane.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace scriptnotes {

class NoteWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    dialogHost_.transitions = 0;
    tmp_ = std::make_unique<ScopedEnvVar>("TMPDIR", folder_.Path());
    SetScriptInterfaceHost(&scriptHost_);
    script_ = std::make_unique<CScriptManager>();
    // The view shows a warm paper colour, so the pictures show the notes as over a painting.
    auto* paper = new CCoWidget();
    ASSERT_EQ(paper->SetColour(0xFFC9BBA0u, 0), kStatusOk);
    view_ = paper;
    view_->SetVisible(1, 0);
    ASSERT_EQ(view_->SetSize(kWidth, kHeight, 0), kStatusOk);
    ASSERT_EQ(root_->AddChild(view_, 0), kStatusOk);
    penBefore_ = GetCanvasPenHost();
    SetCanvasPenHost(nullptr);
    canvas_ = std::make_unique<CCanvas>();
    ASSERT_EQ(canvas_->Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = 600;
    painting.height = 400;
    ASSERT_EQ(canvas_->SetUp(&painting), kStatusOk);
    ASSERT_EQ(canvas_->AttachView(view_), kStatusOk);
    canvas_->SetZoom(1.0f);
    canvas_->SetViewRect({20, 0, 620, 400});
    highlight_.SetCanvas(canvas_.get());
    ScriptPaneSources sources;
    sources.scriptManager = [this]() { return script_.get(); };
    sources.canvas = [this]() { return noCanvas_ ? nullptr : canvas_.get(); };
    sources.highlight = [this]() { return &highlight_; };
    sources.mainRoot = [this]() -> CWidget* { return root_; };
    SetScriptPaneSources(std::move(sources));
    SetNoteBoxShower([this](const CKV3BubbleAnnotationData& data) { return ShowNote(data); });
    SetHighlightEditorDeleter([this](CKV3SpotlightAnnotationEditor* editor) {
      if (editor == spot_.get()) spentSpot_ = std::move(spot_);
    });
  }
  void TearDown() override {
    notes_.clear();
    editor_.reset();
    spot_.reset();
    spentSpot_.reset();
    SetNoteBoxShower(nullptr);
    SetHighlightEditorDeleter(nullptr);
    SetScriptPaneSources({});
    canvas_.reset();
    SetCanvasPenHost(penBefore_);
    script_.reset();
    SetScriptInterfaceHost(nullptr);
    tmp_.reset();
    DialogWorld::TearDown();
  }

  // A note pane as the UI manager makes one: waiting notes hold playback in state 6.
  gCStatus ShowNote(const CKV3BubbleAnnotationData& data) {
    auto pane = std::make_unique<CKV3BubbleAnnotationPane>();
    pane->destroyWhenClosed = 0;
    const gCStatus made = pane->Create(&owner_, root_, reinterpret_cast<uintptr_t>(&data));
    if (made != kStatusOk) return made;
    if (data.waitFlag != 0 && script_->GetScriptState() != kScriptWaitNote) {
      script_->SetSavedScriptState(script_->GetScriptState());
      script_->SetScriptState(kScriptWaitNote);
    }
    const gCStatus opened = pane->Open(0, 1, 0, &owner_);
    notes_.push_back(std::move(pane));
    return opened;
  }

  void StartRecording() {
    ASSERT_EQ(script_->WriteScriptHeader(0), kStatusOk);
    ASSERT_EQ(script_->GetState(), 1u);
    headerUnits_ = RecordedText().size();
  }
  std::u16string RecordedText() {
    if (gCStream* stream = script_->GetOutputStream()) (void)stream->Flush();
    return kvrec::Utf16(kvrec::ReadWhole(std::string(script_->GetRecordingPath().ToUtf8().CStr())));
  }
  // The lines written since the recording started, each without its wait text.
  std::vector<std::u16string> Lines() {
    std::vector<std::u16string> out;
    const std::u16string text = RecordedText();
    size_t at = headerUnits_;
    while (at < text.size()) {
      const size_t end = text.find(u"\r\n", at);
      if (end == std::u16string::npos) break;
      std::u16string line = text.substr(at, end - at);
      const size_t tab = line.find(u'\t');
      if (line.rfind(u"Wait: ", 0) == 0 && tab != std::u16string::npos) line = line.substr(tab);
      if (!line.empty()) out.push_back(line);
      at = end + 2;
    }
    return out;
  }

  // The editor as the record strip opens it.
  CKV3BubbleAnnotationEditor* OpenEditor(uint32_t waitNote, uint32_t state) {
    CKV3NoteEditorParams params{waitNote, state};
    editor_ = std::make_unique<CKV3BubbleAnnotationEditor>();
    editor_->destroyWhenClosed = 0;
    EXPECT_EQ(editor_->Create(&owner_, root_, reinterpret_cast<uintptr_t>(&params)), kStatusOk);
    EXPECT_EQ(editor_->Open(0, 1, 0, &owner_), kStatusOk);
    return editor_.get();
  }

  CKV3SpotlightAnnotationEditor* OpenSpot(const CKV3SpotlightData& record) {
    spot_ = std::make_unique<CKV3SpotlightAnnotationEditor>();
    EXPECT_EQ(spot_->Init(), kStatusOk);
    EXPECT_EQ(spot_->Begin(&record), kStatusOk);
    return spot_.get();
  }

  // The pointer at a point of the main window.
  void PointAt(int32_t x, int32_t y) {
    IPoint at{x, y};
    root_->LocalToWindow(at);
    backend_.InjectPointerMove(at.x, at.y);
    Drain();
  }
  // A held press that moves the pointer along `path` (main window points), one move a tick,
  // then lets go.
  void DragAlong(const std::vector<IPoint>& path) {
    const int start = app_->ticks;
    app_->onTick = [this, path, start](int tick) {
      Advance(20);
      const size_t step = static_cast<size_t>(tick - start - 1);
      if (step < path.size()) {
        IPoint at = path[step];
        root_->LocalToWindow(at);
        backend_.InjectPointerMove(at.x, at.y);
      } else if (step == path.size()) {
        backend_.InjectButton(plat::vk::LButton, false);
      }
    };
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
  }
  void EndDrag() {
    app_->onTick = nullptr;
    Drain();
  }
  // A widget's middle in main window coordinates.
  IPoint MiddleOf(CWidget* widget) {
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToRoot(p);
    return p;
  }
  static CKV2Control* Control(const gCArray<CKV2Control*>& controls, uint32_t id) {
    return Find(controls, id);
  }

  ScopedTempFolder folder_;
  std::unique_ptr<ScopedEnvVar> tmp_;
  kvrec::TestScriptInterfaceHost scriptHost_;
  std::unique_ptr<CScriptManager> script_;
  CWidget* view_ = nullptr;
  CanvasPenHost* penBefore_ = nullptr;
  std::unique_ptr<CCanvas> canvas_;
  CCanvasHighlightOverlayManager highlight_;
  bool noCanvas_ = false;
  size_t headerUnits_ = 0;
  std::vector<std::unique_ptr<CKV3BubbleAnnotationPane>> notes_;
  std::unique_ptr<CKV3BubbleAnnotationEditor> editor_;
  std::unique_ptr<CKV3SpotlightAnnotationEditor> spot_;
  std::unique_ptr<CKV3SpotlightAnnotationEditor> spentSpot_;
};

}  // namespace scriptnotes
