// A recorded stroke played onto a text layer in the running program: the knife and the eraser
// are refused there, told once and painting nothing; a brush paints on a new paint layer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DrivenStroke.h"
#include "HeadlessAppWorld.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "script/recording/CScriptManager.h"
#include "support/ScopedEnvironment.h"

namespace scripttextstroke {
namespace {

constexpr uint32_t kTextStrokeSelectTool = 0xFF000034u;
constexpr uint32_t kTextStrokePaused = 4;
constexpr uint32_t kTextStrokeFinished = 5;

// Passes every message on to the program's interface, counting each kind.
class TextStrokeUiTap final : public gCCmdTarget {
 public:
  explicit TextStrokeUiTap(gCCmdTarget* next) : next_(next) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    return next_ != nullptr ? next_->HandleMessage(id, a, b, flag) : 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t each : heard) n += each == id ? 1 : 0;
    return n;
  }
  std::vector<uint32_t> heard;

 private:
  gCCmdTarget* next_;
};

class ScriptTextLayerStrokeWorld : public appworld::HeadlessAppWorld {
 protected:
  void SetUp() override {
    HeadlessAppWorld::SetUp();
    if (HasFatalFailure()) return;
    scripts_ = dynamic_cast<CScriptManager*>(&engine_->GetScriptManager());
    ASSERT_NE(scripts_, nullptr);
    canvas_ = engine_->GetCanvas();
    ASSERT_NE(canvas_, nullptr);
  }
  void TearDown() override {
    SetUICommandTarget(ui_);
    if (scripts_ != nullptr) (void)scripts_->CloseScript();
    plat::HeadlessFileDialogs().Clear();
    HeadlessAppWorld::TearDown();
  }

  CToolBase* CurrentTool() {
    CToolBase* tool = nullptr;
    (void)engine_->HandleMessage(0xFF001101u, 0, reinterpret_cast<uintptr_t>(&tool), 0);
    return tool;
  }

  // Records one stroke of `toolId` on the current paint layer, as the canvas drives a live one,
  // and keeps the script in a file of the test's own.
  void RecordStroke(uint32_t toolId, const std::string& kept) {
    ASSERT_EQ(engine_->HandleMessage(kTextStrokeSelectTool, 0, toolId, 1), 0);
    CToolBase* tool = CurrentTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->GetToolId(), toolId);
    auto* layer = dynamic_cast<CLayer*>(canvas_->GetCurrentLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(scripts_->WriteScriptHeader(0), kStatusOk);
    // Strokes alone: no tool settings go in as commands.
    scripts_->header.featureFlags = 1;
    appworld::DriveStroke(canvas_, tool, layer);
    if (HasFatalFailure()) return;
    ASSERT_EQ(scripts_->GetOutputStream()->Flush(), kStatusOk);
    std::ifstream in(std::string(scripts_->GetRecordingPath().ToUtf8().CStr()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(bytes.find("S\0t\0r\0o\0k\0e\0E\0v\0e\0n\0t", 0, 22), std::string::npos);
    std::ofstream(kept, std::ios::binary) << bytes;
    ASSERT_EQ(scripts_->CloseScript(), kStatusOk);
  }

  // A text layer above the paint layer, made current.
  void AddTextLayer() {
    ASSERT_EQ(engine_->HandleMessage(kMsgAddLayer, 0, kLayerText, 1), 0);
    CLayerBase* made = canvas_->GetCurrentLayer();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetType(), kLayerText);
  }

  // Plays the kept script to its end or its first pause.
  void Play(const std::string& kept) {
    gCString path;
    (void)path.AssignUtf8(kept.c_str());
    ASSERT_EQ(scripts_->OpenForPlayback(&path), kStatusOk);
    ASSERT_EQ(scripts_->StartPlayback(0), kStatusOk);
    RunPlayback();
  }
  void RunPlayback() {
    for (int i = 0; i < 2000 && scripts_->GetState() == kScriptPlaying; ++i)
      ASSERT_EQ(scripts_->Tick(), kStatusOk) << "tick " << i;
  }

  CScriptManager* scripts_ = nullptr;
  CCanvas* canvas_ = nullptr;
};

// The knife and the eraser cannot work on a text layer: the interface is told once, playback
// pauses at the stroke, the rest of it is passed over when resumed, and no layer changes.
TEST_F(ScriptTextLayerStrokeWorld, KnifeAndEraserAreRefusedOnATextLayerOnce) {
  for (const uint32_t toolId : {kToolPaletteKnife, kToolEraser}) {
    SCOPED_TRACE("tool " + std::to_string(toolId));
    const std::string kept = folder_.Path() + "/refused-" + std::to_string(toolId) + ".txt";
    RecordStroke(toolId, kept);
    const int32_t w = canvas_->GetWidth(), h = canvas_->GetHeight();
    CLayerBase* paint = canvas_->GetCurrentLayer();
    const int paintedBefore = appworld::PaintedCells(paint, w, h);
    AddTextLayer();
    CLayerBase* text = canvas_->GetCurrentLayer();
    const int32_t layers = canvas_->GetLayerManager().GetLayerCount();

    TextStrokeUiTap tap(ui_);
    SetUICommandTarget(&tap);
    Play(kept);
    EXPECT_EQ(scripts_->GetState(), kTextStrokePaused);
    EXPECT_EQ(tap.Count(kMsgPaintRefusedForLayer), 1);
    ASSERT_EQ(scripts_->SetPaused(false), kStatusOk);
    RunPlayback();
    EXPECT_EQ(scripts_->GetState(), kTextStrokeFinished);
    EXPECT_EQ(tap.Count(kMsgPaintRefusedForLayer), 1);
    SetUICommandTarget(ui_);

    EXPECT_EQ(canvas_->GetLayerManager().GetLayerCount(), layers);
    EXPECT_EQ(canvas_->GetCurrentLayer(), text);
    EXPECT_EQ(text->GetType(), kLayerText);
    EXPECT_EQ(appworld::PaintedCells(paint, w, h), paintedBefore);
    (void)scripts_->CloseScript();
  }
}

// A brush on a text layer paints on a new paint layer made above it; the text layer stays.
TEST_F(ScriptTextLayerStrokeWorld, BrushOnATextLayerPaintsANewPaintLayer) {
  const std::string kept = folder_.Path() + "/brush.txt";
  RecordStroke(kToolOilPaint, kept);
  const int32_t w = canvas_->GetWidth(), h = canvas_->GetHeight();
  CLayerBase* paint = canvas_->GetCurrentLayer();
  const int paintedBefore = appworld::PaintedCells(paint, w, h);
  ASSERT_GT(paintedBefore, 0);
  AddTextLayer();
  CLayerBase* text = canvas_->GetCurrentLayer();
  CLayerManager& manager = canvas_->GetLayerManager();
  const int32_t layers = manager.GetLayerCount();

  TextStrokeUiTap tap(ui_);
  SetUICommandTarget(&tap);
  Play(kept);
  SetUICommandTarget(ui_);
  EXPECT_EQ(scripts_->GetState(), kTextStrokeFinished);
  EXPECT_EQ(tap.Count(kMsgPaintRefusedForLayer), 0);
  ASSERT_EQ(manager.GetLayerCount(), layers + 1);
  CLayerBase* made = canvas_->GetCurrentLayer();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, text);
  EXPECT_EQ(made->GetType(), kLayerPaint);
  EXPECT_GT(appworld::PaintedCells(made, w, h), 0);
  bool textKept = false;
  for (int32_t i = 0; i < manager.GetLayerCount(); ++i)
    textKept = textKept || (manager.GetLayer(i) == text && text->GetType() == kLayerText);
  EXPECT_TRUE(textKept);
  EXPECT_EQ(appworld::PaintedCells(paint, w, h), paintedBefore);
}

}  // namespace
}  // namespace scripttextstroke
