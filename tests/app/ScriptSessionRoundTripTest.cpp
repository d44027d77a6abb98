// A session recorded in the running program through its own recorder, menu commands and tools,
// saved, and played in a program started afresh: the played painting's layers come out cell for
// cell as recorded. Then the played text layer's text and a played image import in the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/richtext/CRichText.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessDialogs.h"
#include "script/recording/CScriptManager.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/script/CKV3ScriptRecorder.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace scriptsessionroundtrip {
namespace {

constexpr uint32_t kCmdAddNewLayer = 0xB2DFA054u;
constexpr uint32_t kCmdClearLayer = 0xB2DFA056u;
constexpr uint32_t kCmdDuplicateLayer = 0xB2DFA057u;
constexpr uint32_t kCmdMergeLayerDown = 0xB2DFA05Du;
constexpr uint32_t kCmdPreviousLayer = 0xB2DFA067u;
constexpr uint32_t kCmdSetLayerOpacity = 0xB2DFA064u;
constexpr uint32_t kCmdToolSizeUp = 0xB2DFA087u;
constexpr PaneId kStringPrompt = 101000;
constexpr uint32_t kTypedAnswer = 0xFF00105Fu;
constexpr uint32_t kSelectTool = 0xFF000034u;
constexpr uint32_t kCurrentTool = 0xFF001101u;
constexpr uint32_t kLayerImportFromStream = 0xB2DFA1DEu;
constexpr uint32_t kUndo = 0xFF000007u;
constexpr uint32_t kRedo = 0xFF000008u;

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

gCString Text16(const std::string& text) {
  gCString out;
  (void)out.AssignUtf8(text.c_str());
  return out;
}

std::string Utf8(const gCString& text) { return std::string(text.ToUtf8().CStr()); }

// One start of the program and its take-back, so that a test can start it twice.
class AppRun final : public appworld::HeadlessAppWorld {
 public:
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
  void TestBody() override {}

  CKV3UIManager& Ui() { return *ui_; }
  CDWXBackbone& Engine() { return *engine_; }
  CScriptManager* Scripts() { return dynamic_cast<CScriptManager*>(&engine_->GetScriptManager()); }
  CCanvas* Canvas() { return engine_->GetCanvas(); }
};

// What a layer holds that playback must give back.
struct LayerShot {
  int32_t type = 0;
  std::u16string name;
  float opacity = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<PaintCell> cells;
};

std::vector<LayerShot> Shoot(CCanvas& canvas) {
  std::vector<LayerShot> shots;
  CLayerManager& layers = canvas.GetLayerManager();
  const int32_t w = canvas.GetWidth(), h = canvas.GetHeight();
  for (int32_t i = 0; i < layers.GetLayerCount(); ++i) {
    CLayerBase* layer = layers.GetLayer(i);
    LayerShot shot;
    shot.type = layer->GetType();
    shot.name.assign(layer->GetName().Text(), static_cast<size_t>(layer->GetName().GetLength()));
    shot.opacity = layer->GetOpacity();
    if (auto* paint = dynamic_cast<CLayer*>(layer)) {
      // A layer of another size than the painting's is read as far as it reaches.
      shot.width = paint->GetWidth();
      shot.height = paint->GetHeight();
      shot.cells.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int32_t y = 0; y < std::min(h, shot.height); ++y)
        for (int32_t x = 0; x < std::min(w, shot.width); ++x)
          if (const PaintCell* cell = paint->Cells().PeekCell(x, y))
            shot.cells[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                *cell;
    }
    shots.push_back(std::move(shot));
  }
  return shots;
}

size_t PaintedCells(const LayerShot& shot) {
  size_t n = 0;
  for (const PaintCell& cell : shot.cells) n += cell.amount != 0 || (cell.colour >> 24) != 0;
  return n;
}

// Where two shots of one layer first differ, and how many cells do; "" when none does.
std::string Difference(const LayerShot& a, const LayerShot& b, int32_t width) {
  if (a.cells.size() != b.cells.size() || width <= 0) return "sizes differ";
  size_t first = a.cells.size(), count = 0;
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (!(a.cells[i] == b.cells[i])) {
      first = std::min(first, i);
      ++count;
    }
  if (count == 0) return "";
  const PaintCell p = a.cells[first], q = b.cells[first];
  const auto w = static_cast<size_t>(width);
  return std::to_string(count) + " cells differ, first (" + std::to_string(first % w) + ", " +
         std::to_string(first / w) + "): colour " + std::to_string(p.colour) + " vs " +
         std::to_string(q.colour) + ", amount " + std::to_string(p.amount) + " vs " +
         std::to_string(q.amount) + ", surface " + std::to_string(p.surface) + " vs " +
         std::to_string(q.surface) + "; painted " + std::to_string(PaintedCells(a)) + " vs " +
         std::to_string(PaintedCells(b));
}

CToolBase* CurrentTool(AppRun& run) {
  CToolBase* tool = nullptr;
  (void)run.Engine().HandleMessage(kCurrentTool, 0, Ptr(&tool), 0);
  return tool;
}

// A stroke of the current tool on the current layer, as the canvas drives a live one, from
// (x0, y0) by (dx, dy) a step, in fractions of the painting's size; the pen then stands still
// for `still` moves before it is lifted.
void Stroke(AppRun& run, float x0, float y0, float dx, float dy, float pressure, int still = 0,
            const std::function<void()>& midway = {}) {
  CCanvas* canvas = run.Canvas();
  ASSERT_NE(canvas, nullptr);
  CToolBase* tool = CurrentTool(run);
  ASSERT_NE(tool, nullptr);
  auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
  ASSERT_NE(layer, nullptr);
  StrokeLocks locks;
  ASSERT_EQ(BuildStrokeTarget(canvas, layer, &locks), kStatusOk);
  const float w = static_cast<float>(canvas->GetWidth());
  const float h = static_cast<float>(canvas->GetHeight());
  PenState pen;
  pen.x = w * x0;
  pen.y = h * y0;
  pen.pressure = pressure;
  ASSERT_EQ(tool->PenDown(canvas, &locks.target, &pen), kStatusOk);
  for (int k = 1; k <= 20; ++k) {
    plat::AdvanceManualClock(4'000);
    pen.x = w * (x0 + dx * static_cast<float>(k));
    pen.y = h * (y0 + dy * static_cast<float>(k));
    ASSERT_EQ(tool->PenMove(canvas, &locks.target, &pen, 0), kStatusOk);
    if (k == 10 && midway) midway();
  }
  for (int k = 0; k < still; ++k) {
    plat::AdvanceManualClock(4'000);
    ASSERT_EQ(tool->PenMove(canvas, &locks.target, &pen, 0), kStatusOk);
  }
  plat::AdvanceManualClock(4'000);
  ASSERT_EQ(tool->PenUp(canvas, &locks.target, &pen), kStatusOk);
  plat::AdvanceManualClock(50'000);
}

// A menu command as chosen from the program's menus.
void Menu(AppRun& run, uint32_t command) {
  EXPECT_EQ(run.Ui().HandleCommand(command, nullptr, nullptr), 0u) << std::hex << command;
}

// "Set Layer Opacity": the prompt the command opens, answered with the typed percentage.
void TypeOpacity(AppRun& run, const char16_t* percent) {
  Menu(run, kCmdSetLayerOpacity);
  auto* prompt = dynamic_cast<CKV3Pane*>(run.Ui().GetPanel(kStringPrompt, nullptr, 0, nullptr));
  ASSERT_NE(prompt, nullptr);
  gCString typed(percent);
  (void)run.Ui().HandleMessage(kTypedAnswer, Ptr(prompt), Ptr(&typed), 1);
  (void)prompt->Close(0, 1, 0);
}

// Recording begun with the recorder's OK, as a person starts one.
void BeginRecording(AppRun& run) {
  ASSERT_EQ(run.Ui().HandleCommand(strip_ids::kCmdRecordScript, nullptr, nullptr), 0u);
  auto* recorder = dynamic_cast<CKV3ScriptRecorder*>(
      run.Ui().GetPanel(strip_ids::kRecorder, nullptr, 0, nullptr));
  ASSERT_NE(recorder, nullptr);
  (void)recorder->Dismiss(kControlPaneOkId);
  ASSERT_EQ(run.Scripts()->GetState(), static_cast<uint32_t>(kScriptRecordingOn));
}

// The recording stopped and saved where the save dialog is answered.
void SaveRecording(AppRun& run, const std::string& path) {
  plat::FileDialogAnswer answer;
  answer.chosen = true;
  answer.path = path;
  plat::HeadlessFileDialogs().QueueAnswer(answer);
  ASSERT_EQ(run.Scripts()->Stop(), kStatusOk);
  ASSERT_EQ(run.Scripts()->GetState(), static_cast<uint32_t>(kScriptIdle));
  plat::HeadlessFileDialogs().Clear();
}

// The saved script played to its end.
void Play(AppRun& run, const std::string& path) {
  CScriptManager* scripts = run.Scripts();
  const gCString where = Text16(path);
  ASSERT_EQ(scripts->OpenForPlayback(&where), kStatusOk);
  // The recorded waits kept, on the clock the strokes were drawn on.
  ASSERT_EQ(scripts->StartPlayback(1), kStatusOk);
  for (int i = 0; i < 200000 && scripts->GetState() == kScriptPlaying; ++i) {
    ASSERT_EQ(scripts->Tick(), kStatusOk) << "tick " << i;
    plat::AdvanceManualClock(1'000);
  }
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptLoaded));
}

class ScriptSessionRoundTrip : public ::testing::Test {
 protected:
  // Strokes hang on time: both programs run on one clock of the test's own.
  void SetUp() override { plat::SetManualClock(true, 5'000'000); }
  void TearDown() override {
    plat::SetManualClock(false);
    if (run_) {
      if (CScriptManager* scripts = run_->Scripts()) (void)scripts->CloseScript();
      run_->Stop();
      run_.reset();
    }
    plat::HeadlessFileDialogs().Clear();
  }
  AppRun& StartRun() {
    run_.emplace();
    run_->Start();
    return *run_;
  }
  void EndRun() {
    if (CScriptManager* scripts = run_->Scripts()) (void)scripts->CloseScript();
    run_->Stop();
    run_.reset();
  }

  ScopedTempFolder kept_;
  std::optional<AppRun> run_;
};

TEST_F(ScriptSessionRoundTrip, MenuCommandsAndStrokesPlayIntoAFreshProgramCellForCell) {
  const std::string script = kept_.Path() + "/session.ksr";
  std::vector<LayerShot> recorded;
  {
    AppRun& run = StartRun();
    ASSERT_FALSE(HasFatalFailure());
    // The oil brush fades at a stroke's end and the ink pen and pencil end on their last
    // samples: each ends on the lifted pen's point, which the tool takes as no sample.
    const auto tool = [&run](uint32_t id) {
      ASSERT_EQ(run.Engine().HandleMessage(kSelectTool, 0, id, 1), 0) << id;
    };
    tool(kToolOilPaint);
    BeginRecording(run);
    ASSERT_FALSE(HasFatalFailure());
    Stroke(run, 0.2f, 0.3f, 0.02f, 0.01f, 0.8f);
    Stroke(run, 0.25f, 0.5f, 0.015f, 0.012f, 0.7f, 6);
    Menu(run, kCmdAddNewLayer);
    Menu(run, kCmdPreviousLayer);
    Menu(run, kCmdDuplicateLayer);
    TypeOpacity(run, u"40");
    tool(kToolInkPen);
    Stroke(run, 0.3f, 0.7f, 0.02f, -0.01f, 0.9f);
    Stroke(run, 0.7f, 0.3f, -0.01f, 0.015f, 0.6f, 6);
    Menu(run, kCmdMergeLayerDown);
    Menu(run, kCmdDuplicateLayer);
    tool(kToolPencil);
    Stroke(run, 0.1f, 0.1f, 0.03f, 0.03f, 0.6f);
    Stroke(run, 0.6f, 0.2f, -0.015f, 0.02f, 0.8f);
    Menu(run, kCmdClearLayer);
    tool(kToolOilPaint);  // a tool the recording has met before
    Stroke(run, 0.8f, 0.8f, -0.02f, -0.005f, 0.7f);
    Stroke(run, 0.5f, 0.9f, 0.01f, -0.02f, 0.9f, 6);
    ASSERT_FALSE(HasFatalFailure());
    SaveRecording(run, script);
    ASSERT_FALSE(HasFatalFailure());
    recorded = Shoot(*run.Canvas());
    EndRun();
  }
  // The session changed what it should have: the first layer with the duplicate merged into
  // it, the second duplicate cleared and painted again, the new layer still empty on top.
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_GT(PaintedCells(recorded[0]), 0u);
  EXPECT_GT(PaintedCells(recorded[1]), 0u);
  EXPECT_EQ(PaintedCells(recorded[2]), 0u);

  AppRun& run = StartRun();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(run.Canvas()->GetLayerManager().GetLayerCount(), 1);
  Play(run, script);
  const std::vector<LayerShot> played = Shoot(*run.Canvas());
  ASSERT_EQ(played.size(), recorded.size());
  for (size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE("layer " + std::to_string(i));
    EXPECT_EQ(played[i].type, recorded[i].type);
    EXPECT_EQ(played[i].name, recorded[i].name);
    EXPECT_EQ(played[i].opacity, recorded[i].opacity);
    EXPECT_EQ(Difference(played[i], recorded[i], run.Canvas()->GetWidth()), "");
  }
}

// A text layer's edit recorded as the layer writes it when editing ends; the text then taken
// away, and the played script gives the layer its text, place and cells back.
TEST_F(ScriptSessionRoundTrip, APlayedScriptSetsTheTextLayersText) {
  const std::string script = kept_.Path() + "/text.ksr";
  AppRun& run = StartRun();
  ASSERT_FALSE(HasFatalFailure());
  CCanvas* canvas = run.Canvas();
  ASSERT_EQ(run.Engine().HandleMessage(kMsgAddLayer, 0, kLayerText, 1), 0);
  auto* text = dynamic_cast<CTextLayer*>(canvas->GetCurrentLayer());
  ASSERT_NE(text, nullptr);
  const int32_t index = canvas->GetLayerManager().GetCurrentIndex();

  BeginRecording(run);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(text->SetEditing(1), kStatusOk);
  const gCString typed(u"Round trip \u00e9t\u00e9");
  // Typed as the key handler types: the text, then laid out again.
  const FRect area = text->FrameArea();
  const IPoint size = text->FrameSize();
  ASSERT_EQ(text->Editor().InsertText(&typed, 1), kStatusOk);
  ASSERT_EQ(text->Relayout(size, area, 1), kStatusOk);
  ASSERT_EQ(text->SetEditing(0), kStatusOk);  // writes the layer's line
  SaveRecording(run, script);
  ASSERT_FALSE(HasFatalFailure());
  const FPoint location = text->Editor().location;
  const float rotation = text->Editor().rotation;
  const LayerShot written = Shoot(*canvas)[static_cast<size_t>(index)];
  ASSERT_GT(PaintedCells(written), 0u);

  ASSERT_EQ(text->Clear(), kStatusOk);
  ASSERT_EQ(text->Editor().GetRichText().GetTextLength(), 0);
  ASSERT_EQ(PaintedCells(Shoot(*canvas)[static_cast<size_t>(index)]), 0u);
  Play(run, script);
  ASSERT_EQ(canvas->GetLayerManager().GetLayer(index), text);
  EXPECT_EQ(Utf8(text->Editor().GetRichText().GetString()), "Round trip \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(text->Editor().location.x, location.x);
  EXPECT_EQ(text->Editor().location.y, location.y);
  EXPECT_EQ(text->Editor().rotation, rotation);
  EXPECT_EQ(Difference(Shoot(*canvas)[static_cast<size_t>(index)], written, canvas->GetWidth()),
            "");
}

// The text answer itself: a layer that is no text layer is refused, and a text that does not
// parse leaves the layer as it was; a font scale scales the played sizes.
TEST_F(ScriptSessionRoundTrip, TheTextAnswerRefusesOtherLayersAndKeepsTheTextOnAFailedParse) {
  AppRun& run = StartRun();
  ASSERT_FALSE(HasFatalFailure());
  AppScriptInterfaceHost& host = TheAppScriptInterfaceHost();
  CCanvas* canvas = run.Canvas();
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\f0\\fs40 Kept}";
  const auto* bytes = reinterpret_cast<const uint8_t*>(rtf.data());
  EXPECT_EQ(host.SetTextLayerText(canvas->GetCurrentLayer(), bytes, rtf.size(), 1.0f, {}, 0.0f),
            kStatusBadParameter)
      << "a paint layer";
  EXPECT_EQ(host.SetTextLayerText(nullptr, bytes, rtf.size(), 1.0f, {}, 0.0f), kStatusBadParameter);

  ASSERT_EQ(run.Engine().HandleMessage(kMsgAddLayer, 0, kLayerText, 1), 0);
  auto* text = dynamic_cast<CTextLayer*>(canvas->GetCurrentLayer());
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(host.SetTextLayerText(text, bytes, rtf.size(), 2.0f, {30.0f, 40.0f}, 0.125f),
            kStatusOk);
  EXPECT_EQ(Utf8(text->Editor().GetRichText().GetString()), "Kept");
  EXPECT_EQ(text->Editor().location.x, 30.0f);
  EXPECT_EQ(text->Editor().location.y, 40.0f);
  EXPECT_EQ(text->Editor().rotation, 0.125f);
  const RichTextStyle* style = text->Editor().GetRichText().GetStyle(0);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->size, 40.0f) << "20 points, twice";
  const LayerShot kept = Shoot(*canvas)[1];
  EXPECT_GT(PaintedCells(kept), 0u);

  const std::string open = "{\\rtf1\\ansi Lost";
  EXPECT_EQ(host.SetTextLayerText(text, reinterpret_cast<const uint8_t*>(open.data()), open.size(),
                                  1.0f, {5.0f, 5.0f}, 0.0f),
            kStatusPastEnd);
  EXPECT_EQ(Utf8(text->Editor().GetRichText().GetString()), "Kept");
  EXPECT_EQ(text->Editor().location.x, 30.0f);
  EXPECT_EQ(Difference(Shoot(*canvas)[1], kept, canvas->GetWidth()), "");
}

// Hears the layer code's interface commands and passes them on, while it lives.
class TransformTap final : public LayerInterfaceCommands {
 public:
  TransformTap() : next_(GetLayerInterfaceCommands()) { SetLayerInterfaceCommands(this); }
  ~TransformTap() override { SetLayerInterfaceCommands(next_); }
  gCStatus HandleCommand(uint32_t command, int64_t record, CCanvas* canvas) override {
    heard.push_back(command);
    return next_->HandleCommand(command, record, canvas);
  }
  void ClosePopupPanel() override { next_->ClosePopupPanel(); }
  bool IsSharedResource(const void* object) override { return next_->IsSharedResource(object); }
  bool HeardTransform() const {
    for (uint32_t command : heard)
      if (command == kCommandTransformLayer || command == kCommandTransformSpecificLayer)
        return true;
    return false;
  }
  std::vector<uint32_t> heard;

 private:
  LayerInterfaceCommands* next_;
};

std::string SolidPng(int32_t width, int32_t height, uint32_t bgra) {
  CImage picture(width, height);
  uint8_t* row = picture.GetPixels();
  for (int32_t y = 0; y < height; ++y, row += picture.GetStride())
    for (int32_t x = 0; x < width; ++x) std::memcpy(row + 4 * x, &bgra, 4);
  gCMemFile png;
  EXPECT_EQ(SaveImageAs(&png, &picture, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  return std::string(reinterpret_cast<const char*>(png.GetData()),
                     static_cast<size_t>(png.GetSize()));
}

// An image recorded as a new layer's import is placed by the played script at once, named as
// recorded, with no interactive transform, and taken back by one undo; the same bytes imported
// by the command start the transform.
TEST_F(ScriptSessionRoundTrip, APlayedImportAddsTheImageAsANamedLayerWithoutATransform) {
  const std::string script = kept_.Path() + "/import.ksr";
  AppRun& run = StartRun();
  ASSERT_FALSE(HasFatalFailure());
  CCanvas* canvas = run.Canvas();
  CLayerManager& layers = canvas->GetLayerManager();
  const std::string png = SolidPng(40, 30, 0xFF3060C0u);
  BeginRecording(run);
  ASSERT_FALSE(HasFatalFailure());
  {
    gCMemFile image;
    ASSERT_EQ(image.WriteBytes(png.data(), png.size()), kStatusOk);
    ASSERT_EQ(run.Scripts()->RecordImportLayer(-1, &image, gCString(u"Leaf")), kStatusOk);
  }
  SaveRecording(run, script);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(layers.GetLayerCount(), 1);

  TransformTap tap;
  Play(run, script);
  ASSERT_EQ(layers.GetLayerCount(), 2);
  EXPECT_EQ(layers.GetCurrentIndex(), 1);
  CLayerBase* leaf = layers.GetLayer(1);
  EXPECT_EQ(leaf->GetType(), kLayerPaint);
  EXPECT_EQ(leaf->GetName(), gCString(u"Leaf"));
  EXPECT_EQ(Shoot(*canvas)[1].width, canvas->GetWidth()) << "placed into the painting's size";
  EXPECT_EQ(Shoot(*canvas)[1].height, canvas->GetHeight());
  EXPECT_FALSE(tap.HeardTransform());
  // Pixel for pixel, in the middle of the painting, the image's colour.
  const LayerShot placed = Shoot(*canvas)[1];
  EXPECT_EQ(PaintedCells(placed), 40u * 30u);
  const int32_t left = (canvas->GetWidth() - 40) / 2, top = (canvas->GetHeight() - 30) / 2;
  size_t inside = 0;
  for (int32_t y = top; y < top + 30; ++y)
    for (int32_t x = left; x < left + 40; ++x)
      inside += placed
                    .cells[static_cast<size_t>(y) * static_cast<size_t>(canvas->GetWidth()) +
                           static_cast<size_t>(x)]
                    .colour == 0xFF3060C0u;
  EXPECT_EQ(inside, 40u * 30u);
  EXPECT_EQ(PaintedCells(Shoot(*canvas)[0]), 0u);
  // One undo takes the placed layer away again, and a redo brings the same cells back.
  EXPECT_EQ(run.Engine().HandleMessage(kUndo, 0, 0, 1), 0);
  EXPECT_EQ(layers.GetLayerCount(), 1);
  EXPECT_EQ(PaintedCells(Shoot(*canvas)[0]), 0u);
  EXPECT_EQ(run.Engine().HandleMessage(kRedo, 0, 0, 1), 0);
  ASSERT_EQ(layers.GetLayerCount(), 2);
  EXPECT_EQ(Difference(Shoot(*canvas)[1], placed, canvas->GetWidth()), "");

  // The import command of the interface places the same bytes through the transform.
  gCMemFile again;
  ASSERT_EQ(again.WriteBytes(png.data(), png.size()), kStatusOk);
  ASSERT_EQ(again.Seek(0), kStatusOk);
  (void)run.Ui().HandleStreamCommand(kLayerImportFromStream, &again);
  EXPECT_TRUE(tap.HeardTransform());
  EXPECT_EQ(layers.GetLayerCount(), 3);
}

// The import answer itself: no image is refused, an image without paint adds no layer, and the
// image handed in stays the caller's.
TEST_F(ScriptSessionRoundTrip, TheImportAnswerAddsNoLayerForAnImageWithoutPaint) {
  AppRun& run = StartRun();
  ASSERT_FALSE(HasFatalFailure());
  AppScriptInterfaceHost& host = TheAppScriptInterfaceHost();
  CLayerManager& layers = run.Canvas()->GetLayerManager();
  EXPECT_EQ(host.ImportImageAsLayer(nullptr, gCString(u"None"), {72.0f, 72.0f}),
            kStatusBadParameter);
  CImage clear(16, 16);
  std::memset(clear.GetPixels(), 0, static_cast<size_t>(clear.GetStride()) * 16u);
  EXPECT_EQ(host.ImportImageAsLayer(&clear, gCString(u"Clear"), {72.0f, 72.0f}), kStatusOk);
  EXPECT_EQ(layers.GetLayerCount(), 1);
  EXPECT_TRUE(clear.IsAllocated());
  EXPECT_EQ(clear.GetWidth(), 16);
}

// A tool chosen by its command, with no stroke after it, is in the saved script: played in a
// program started afresh, the chosen tool is current, and a size set after the choice is that
// tool's.
TEST_F(ScriptSessionRoundTrip, AToolChosenByCommandPlaysWithoutAStroke) {
  const struct {
    const char* name;
    uint32_t tool;
    bool resized;
  } cases[] = {
      {"chosen, then the recording ends", kToolPencil, false},
      {"chosen, then its size changed", kToolInkPen, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = kept_.Path() + "/chosen-" + std::to_string(c.tool) + ".ksr";
    float size = 0.0f;
    {
      AppRun& run = StartRun();
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_EQ(run.Engine().HandleMessage(kSelectTool, 0, kToolOilPaint, 1), 0);
      BeginRecording(run);
      ASSERT_FALSE(HasFatalFailure());
      Menu(run, CKV3UIManager::ToolIdToCommand(c.tool));
      ASSERT_EQ(CurrentTool(run)->GetToolId(), c.tool);
      const float chosenSize = CurrentTool(run)->GetScaledSize();
      if (c.resized) Menu(run, kCmdToolSizeUp);
      size = CurrentTool(run)->GetScaledSize();
      EXPECT_EQ(size != chosenSize, c.resized);
      SaveRecording(run, script);
      ASSERT_FALSE(HasFatalFailure());
      EndRun();
    }
    AppRun& run = StartRun();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(run.Engine().HandleMessage(kSelectTool, 0, kToolOilPaint, 1), 0);
    Play(run, script);
    CToolBase* tool = CurrentTool(run);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetToolId(), c.tool);
    EXPECT_EQ(tool->GetScaledSize(), size);
    EndRun();
  }
}

// The recording saved to `script`, and the painting it made.
std::vector<LayerShot> SavedPainting(AppRun& run, const std::string& script) {
  SaveRecording(run, script);
  return Shoot(*run.Canvas());
}

// `script` played into `run`: every layer's cells as `recorded` holds them.
void ExpectPlayedAsRecorded(AppRun& run, const std::string& script,
                            const std::vector<LayerShot>& recorded) {
  Play(run, script);
  const std::vector<LayerShot> played = Shoot(*run.Canvas());
  ASSERT_EQ(played.size(), recorded.size());
  for (size_t i = 0; i < played.size(); ++i)
    EXPECT_EQ(Difference(played[i], recorded[i], run.Canvas()->GetWidth()), "") << "layer " << i;
}

// A command recorded while the pen is down is played after that stroke, and the stroke keeps
// every sample: played into a fresh program, each layer's cells come out as recorded. The
// command adds a layer, so the stroke after it paints there.
TEST_F(ScriptSessionRoundTrip, ACommandRecordedMidStrokePlaysAfterTheWholeStroke) {
  for (const uint32_t id : {kToolOilPaint, kToolPencil}) {
    SCOPED_TRACE(id);
    const std::string script = kept_.Path() + "/midstroke-" + std::to_string(id) + ".ksr";
    std::vector<LayerShot> recorded;
    {
      AppRun& run = StartRun();
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_EQ(run.Engine().HandleMessage(kSelectTool, 0, id, 1), 0);
      BeginRecording(run);
      ASSERT_FALSE(HasFatalFailure());
      Stroke(run, 0.2f, 0.3f, 0.02f, 0.01f, 0.8f, 6, [&run]() { Menu(run, kCmdAddNewLayer); });
      Stroke(run, 0.3f, 0.7f, 0.02f, -0.01f, 0.9f);
      ASSERT_FALSE(HasFatalFailure());
      recorded = SavedPainting(run, script);
      ASSERT_FALSE(HasFatalFailure());
      EndRun();
    }
    ASSERT_EQ(recorded.size(), 2u);
    ASSERT_GT(PaintedCells(recorded[0]), 0u);
    ASSERT_GT(PaintedCells(recorded[1]), 0u);
    StartRun();
    ASSERT_FALSE(HasFatalFailure());
    ExpectPlayedAsRecorded(*run_, script, recorded);
    EndRun();
  }
}

// A tool chosen by command, then left for the one before it by the engine's own choice (no
// command line): the stroke after it still plays with its own tool.
TEST_F(ScriptSessionRoundTrip, AStrokeAfterACommandChosenToolPlaysWithItsOwnTool) {
  const std::string script = kept_.Path() + "/back.ksr";
  std::vector<LayerShot> recorded;
  {
    AppRun& run = StartRun();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(run.Engine().HandleMessage(kSelectTool, 0, kToolPencil, 1), 0);
    BeginRecording(run);
    ASSERT_FALSE(HasFatalFailure());
    Stroke(run, 0.2f, 0.3f, 0.02f, 0.01f, 0.8f);
    Menu(run, CKV3UIManager::ToolIdToCommand(kToolOilPaint));
    ASSERT_EQ(CurrentTool(run)->GetToolId(), kToolOilPaint);
    ASSERT_EQ(run.Engine().HandleMessage(kSelectTool, 0, kToolPencil, 1), 0);
    Stroke(run, 0.3f, 0.7f, 0.02f, -0.01f, 0.9f);
    ASSERT_FALSE(HasFatalFailure());
    recorded = SavedPainting(run, script);
    ASSERT_FALSE(HasFatalFailure());
    EndRun();
  }
  AppRun& run = StartRun();
  ASSERT_FALSE(HasFatalFailure());
  ExpectPlayedAsRecorded(run, script, recorded);
  EXPECT_EQ(CurrentTool(run)->GetToolId(), kToolPencil);
}

}  // namespace
}  // namespace scriptsessionroundtrip
