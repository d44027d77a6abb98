// The note editor and the highlight editor in the real main window, driven at the X server:
// a note's width and tail dragged, its text typed and OK pressed; a highlight's centre and
// size dragged and OK pressed; the lines the recording got.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackedPaneGuiWorld.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "script/recording/CScriptManager.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/NoteBoxGeometry.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace notegui {
namespace {

// Drives two annotation editors against a canvas and a script manager that the fixture builds
// itself, with UI and engine commands sent to a plain command target. SetUp writes the script
// header and notes its length, so that Lines() can leave the header out. The editors reach the
// fixture's objects through the ScriptPaneSources lambdas, which RemoveTargets clears before those
// objects go. A test pauses the script, works the handles with Drag and Click, confirms, and reads
// the recorded line back from the file on disk.
class NoteGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
};

class NoteGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    SetUICommandTarget(&quiet_);
    SetEngineCommandTarget(&quiet_);
  }
  // The hooks go first because their lambdas capture this fixture and hand out its canvas and
  // script manager. The old pen host returns once the canvas is gone, and the TMPDIR override is
  // dropped after the script manager.
  void RemoveTargets() override {
    SetNoteBoxShower(nullptr);
    SetHighlightEditorDeleter(nullptr);
    SetScriptPaneSources({});
    canvas_.reset();
    SetCanvasPenHost(penBefore_);
    script_.reset();
    tmp_.reset();
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
  }
  void SetUp() override {
    PackedPaneGui::SetUp();
    // When the base class skipped or failed, root_, window_ and backend_ can't be counted on, so
    // nothing more is built.
    if (!active_ || HasFatalFailure()) return;
    // Set before the script manager exists, so that a temporary file it makes by TMPDIR lands in
    // the test's own folder.
    tmp_ = std::make_unique<ScopedEnvVar>("TMPDIR", folder_.Path());
    script_ = std::make_unique<CScriptManager>();
    ASSERT_EQ(script_->WriteScriptHeader(0), kStatusOk);
    // Counted with the same function that Lines() reads with, so the number is a valid index into
    // its text.
    headerUnits_ = Recorded().size();
    auto* view = new CCoWidget();
    ASSERT_EQ(view->SetColour(0xFFF1EADCu, 0), kStatusOk);
    view->SetVisible(1, 0);
    ASSERT_EQ(view->SetSize(panegui::kPaneGuiWidth, panegui::kPaneGuiHeight, 0), kStatusOk);
    ASSERT_EQ(root_->AddChild(view, 0), kStatusOk);
    // Kept for RemoveTargets to put back; the canvas is built and used with no pen host.
    penBefore_ = GetCanvasPenHost();
    SetCanvasPenHost(nullptr);
    canvas_ = std::make_unique<CCanvas>();
    ASSERT_EQ(canvas_->Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = 600;
    painting.height = 400;
    ASSERT_EQ(canvas_->SetUp(&painting), kStatusOk);
    ASSERT_EQ(canvas_->AttachView(view), kStatusOk);
    // At zoom 1 a pixel of pointer travel is one canvas unit, which the highlight test's expected
    // numbers rest on.
    canvas_->SetZoom(1.0f);
    highlight_.SetCanvas(canvas_.get());
    ScriptPaneSources sources;
    // The sources read the owning pointers when called, so they follow a later reset.
    sources.scriptManager = [this]() { return script_.get(); };
    sources.canvas = [this]() { return canvas_.get(); };
    sources.highlight = [this]() { return &highlight_; };
    sources.mainRoot = [this]() -> CWidget* { return root_; };
    SetScriptPaneSources(std::move(sources));
    SetNoteBoxShower([](const CKV3BubbleAnnotationData&) -> gCStatus { return kStatusOk; });
    // The editor is a local variable of the test and must not be deleted here; the flag tells the
    // test that the editor has asked to go.
    SetHighlightEditorDeleter([this](CKV3SpotlightAnnotationEditor*) { closed_ = true; });
    backend_->FocusWindow(window_->GetHandle());
  }

  std::u16string Recorded() {
    // Text still held in the output stream would be missed by the second file handle opened below,
    // so it is flushed first.
    if (gCStream* stream = script_->GetOutputStream()) (void)stream->Flush();
    gCFile file;
    const gCFRef ref(script_->GetRecordingPath());
    std::u16string text;
    // A recording that can't be opened reads as empty text.
    if (file.OpenExisting(&ref, FileAccessMode::kRead) != 0) return text;
    const int64_t size = file.GetLength();
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0) (void)file.ReadBytes(bytes.data(), bytes.size());
    (void)file.Close();  // read only
    // Skips the two bytes ahead of the text and joins the rest low byte first: 0x68 0x00 becomes
    // 0x0068, 'h'. An odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
  }
  // The lines since the header, each without its wait text.
  std::vector<std::u16string> Lines() {
    std::vector<std::u16string> out;
    const std::u16string text = Recorded();
    for (size_t at = headerUnits_; at < text.size();) {
      const size_t end = text.find(u"\r\n", at);
      // A last line without its line end is left out.
      if (end == std::u16string::npos) break;
      std::u16string line = text.substr(at, end - at);
      const size_t tab = line.find(u'\t');
      // The tab itself stays, so expected lines start with one; a line with no tab is kept whole.
      if (tab != std::u16string::npos) line = line.substr(tab);
      if (!line.empty()) out.push_back(line);
      at = end + 2;
    }
    return out;
  }
  // A press at `from` held over the moves, one every ten ticks, then let go.
  void Drag(IPoint from, const std::vector<IPoint>& moves) {
    x_.MoveTo(from.x, from.y);
    // The press must not go out before the application sees the pointer at the start point.
    ASSERT_TRUE(PumpUntil([&] {
      IPoint p;
      GetApp()->GetPointerPosition(p);
      return p.x == from.x && p.y == from.y;
    })) << "the pointer never arrived";
    const int first = app_->ticks;
    // The moves are sent from the application's ticks, so they go on while a press is being
    // handled. With two moves, they fall on ticks 10 and 20 after the start and the release on
    // tick 40.
    app_->onTick = [this, moves, first](int tick) {
      const int step = (tick - first) / 10;
      if ((tick - first) % 10 != 0 || step < 1) return;
      if (static_cast<size_t>(step) <= moves.size())
        x_.MoveTo(moves[static_cast<size_t>(step) - 1].x, moves[static_cast<size_t>(step) - 1].y);
      else if (static_cast<size_t>(step) == moves.size() + 2)
        x_.Button(1, false);
    };
    x_.Button(1, true);
    ASSERT_TRUE(PumpUntil([&] {
      // The button also reads as up before the press has arrived, so the tick count is needed too.
      return app_->ticks >= first + 10 * (static_cast<int>(moves.size()) + 2) &&
             GetApp()->IsPrimaryDown() == 0;
    })) << "the drag never ended";
    app_->onTick = nullptr;
  }
  // Gives the screen position of a widget's centre: widget to root, then shifted by the window's
  // client origin.
  IPoint ScreenOf(CWidget* widget) {
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToRoot(p);
    IPoint origin{};
    window_->ClientToScreen(origin);
    return {origin.x + p.x, origin.y + p.y};
  }

  NoteGuiHost host_;
  gCCmdTarget quiet_;
  ScopedTempFolder folder_;
  std::unique_ptr<ScopedEnvVar> tmp_;
  std::unique_ptr<CScriptManager> script_;
  // In UTF-16 units, not bytes.
  size_t headerUnits_ = 0;
  CanvasPenHost* penBefore_ = nullptr;
  std::unique_ptr<CCanvas> canvas_;
  CCanvasHighlightOverlayManager highlight_;
  bool closed_ = false;
};

TEST_F(NoteGui, ANoteWidenedItsTailDraggedTypedAndConfirmed) {
  ASSERT_EQ(script_->SetPaused(true), kStatusOk);  // as the record strip does
  CKV3NoteEditorParams params{0, 1};
  CKV3BubbleAnnotationEditor editor;
  // The editor lives on the stack, so closing must not delete it.
  editor.destroyWhenClosed = 0;
  ASSERT_EQ(editor.Create(nullptr, root_, reinterpret_cast<uintptr_t>(&params)), kStatusOk);
  ASSERT_EQ(editor.Open(0, 1, 0, nullptr), kStatusOk);
  ASSERT_TRUE(Shown(editor));
  const int32_t width = editor.GetRootWidget()->GetWidth();
  CWidget* right = editor.GetBubbleFrame()->FindChildById(note_ids::kRightHandle);
  const IPoint r = ScreenPoint(editor, right);
  Drag(r, {{r.x + 10, r.y}, {r.x + 20, r.y}});
  // The pointer went 20 to the right and the width grows by twice that.
  EXPECT_EQ(editor.GetRootWidget()->GetWidth(), width + 40);
  // The tail from the bottom edge onto the top edge.
  CWidget* tail = editor.GetTailHandle();
  const IPoint t = ScreenPoint(editor, tail);
  // The travel that brings the handle to y = 10. From y = 210 it would be 200, made as 100 and
  // then the full 200.
  const int32_t up = tail->GetPosition().y - 10;
  Drag(t, {{t.x - 40, t.y - up / 2}, {t.x - 60, t.y - up}});
  EXPECT_EQ(tail->GetUserData(0), uint64_t{notebox::kTop});
  // The start text goes; what is typed is the note.
  editor.GetTextEdit()->SelectAll(0);
  for (const char* key : {"h", "i"}) {
    Press(key);
    (void)PumpUntil([] { return false; }, 50'000);
  }
  ASSERT_TRUE(PumpUntil([&] { return editor.GetTextEdit()->GetTextString().GetLength() == 2; }))
      << "the keys never arrived";
  Click(ScreenPoint(editor, editor.GetRootWidget()->FindChildById(note_ids::kOk)));
  ASSERT_TRUE(PumpUntil([&] { return editor.open == 0; })) << "OK was not taken";
  EXPECT_EQ(script_->GetState(), 1u);
  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 gives 0 only when the line starts with this text. The recorded width is
  // the root widget's less 120: a root first 300 wide is 340 after the drag and is written as 220.
  EXPECT_EQ(lines[0].rfind(u"\tNoteBox(\"hi\", " +
                               std::u16string(gCString::FromInt(width + 40 - 120).Text()) + u", ",
                           0),
            0u)
      << std::string(lines[0].begin(), lines[0].end());
  // Side 0: the top edge.
  EXPECT_NE(lines[0].find(u", 0, "), std::u16string::npos);
}

TEST_F(NoteGui, AHighlightMovedResizedAndConfirmed) {
  ASSERT_EQ(script_->SetPaused(true), kStatusOk);
  CKV3SpotlightData record;
  record.centreX = 200.0f;
  record.centreY = 180.0f;
  record.radius = 60.0f;
  // The script manager is expected in this same state after OK, although it is paused now.
  record.scriptState = 1;
  CKV3SpotlightAnnotationEditor editor;
  ASSERT_EQ(editor.Init(), kStatusOk);
  ASSERT_EQ(editor.Begin(&record), kStatusOk);
  // Asks for a redraw and pumps for 200 ms, since the handles are about to be measured on the
  // screen.
  root_->Invalidate(1);
  (void)PumpUntil([] { return false; }, 200'000);
  const IPoint c = ScreenOf(editor.GetCentreHandle());
  Drag(c, {{c.x + 20, c.y + 10}, {c.x + 40, c.y + 20}});
  const FPoint centre = editor.GetCurrentCentre();
  // 200 + 40 across and 180 + 20 down, the last point of the drag.
  EXPECT_FLOAT_EQ(centre.x, 240.0f);
  EXPECT_FLOAT_EQ(centre.y, 200.0f);
  // Measured after the centre was dragged, so the press starts from where the handle is now.
  const IPoint s = ScreenOf(editor.GetSizeHandle());
  Drag(s, {{s.x + 15, s.y}, {s.x + 30, s.y}});
  // The start radius of 60 plus the 30 pixels dragged outward.
  EXPECT_FLOAT_EQ(editor.GetCurrentRadius(), 90.0f);
  Click(ScreenOf(editor.GetButtonRow()->FindChildById(spot_ids::kOk)));
  ASSERT_TRUE(PumpUntil([&] { return closed_; })) << "OK was not taken";
  EXPECT_EQ(script_->GetState(), 1u);
  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // Centre and radius are the dragged values; the test itself sets no colour, the fourth one.
  EXPECT_EQ(lines[0], u"\tCanvasHighlight(240, 200, 90, 0xFF000000)");
}

}  // namespace
}  // namespace notegui
