// A recorded stroke followed by a hostile tail, played in the running program: whatever ends
// the script (the strip's Stop in an endless loop, a limit, the memory budget, a refused
// include, a malformed number), the painting's undo takes back everything it painted.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DrivenStroke.h"
#include "HeadlessAppWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "platform/Clock.h"
#include "script/language/ScriptMemory.h"
#include "script/recording/CScriptManager.h"

namespace scripthostileundo {
namespace {

constexpr uint32_t kSelectTool = 0xFF000034u;

struct HostileTail {
  const char* name;
  std::vector<std::u16string> lines;
  // Ticks before the strip's Stop; 0 when the script ends by itself.
  int stopAfter = 0;
  // The status of the failure; kStatusOk for none.
  gCStatus status = kStatusOk;
};

const HostileTail kTails[] = {
    {"an endless loop", {u"int i = 0;", u"while (1) { i = i + 1; }"}, 3, kStatusOk},
    {"a string doubled 40 times",
     {u"string s = \"x\";", u"int i;", u"for (i = 0; i < 40; i++) { s = s + s; }"},
     0,
     kStatusNoMemory},
    {"strings past the memory budget",
     {u"string s = \"x\";", u"int i;", u"for (i = 0; i < 24; i++) { s = s + s; }",
      u"stringarray a;", u"for (i = 0; i < 100000; i++) { a.Add(s); }"},
     0,
     kStatusNoMemory},
    {"/dev/zero included", {u"ScriptFile(\"/dev/zero\");"}, 0, kStatusReadWrite},
    {"a real out of range", {u"real b = 1.5e99999;"}, 0, kStatusBadParameter},
};

class ScriptHostileUndo : public appworld::HeadlessAppWorld,
                          public ::testing::WithParamInterface<HostileTail> {
 protected:
  void SetUp() override {
    HeadlessAppWorld::SetUp();
    if (HasFatalFailure()) return;
    scripts_ = dynamic_cast<CScriptManager*>(&engine_->GetScriptManager());
    ASSERT_NE(scripts_, nullptr);
    canvas_ = engine_->GetCanvas();
    ASSERT_NE(canvas_, nullptr);
    ScriptMemory::SetBudgetMB(64);
  }
  void TearDown() override {
    if (scripts_ != nullptr) (void)scripts_->CloseScript();
    ScriptMemory::SetBudgetMB(0);
    HeadlessAppWorld::TearDown();
  }

  // One brush stroke recorded as the canvas drives a live one, then the tail's lines written
  // by the recorder; the script is kept in a file of the test's own.
  void Record(const std::vector<std::u16string>& tail, const std::string& kept) {
    ASSERT_EQ(engine_->HandleMessage(kSelectTool, 0, kToolOilPaint, 1), 0);
    CToolBase* tool = nullptr;
    (void)engine_->HandleMessage(0xFF001101u, 0, reinterpret_cast<uintptr_t>(&tool), 0);
    ASSERT_NE(tool, nullptr);
    auto* layer = dynamic_cast<CLayer*>(canvas_->GetCurrentLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(scripts_->WriteScriptHeader(0), kStatusOk);
    scripts_->header.featureFlags = 1;  // strokes alone
    appworld::DriveStroke(canvas_, tool, layer);
    if (HasFatalFailure()) return;
    // The stroke's block closes before the first statement.
    ASSERT_EQ(scripts_->RecordDismissCanvasHighlight(), kStatusOk);
    for (const std::u16string& line : tail)
      ASSERT_EQ(scripts_->GetOutputStream()->WriteString(gCString(line.c_str()), 1), kStatusOk);
    ASSERT_EQ(scripts_->GetOutputStream()->Flush(), kStatusOk);
    std::ifstream in(std::string(scripts_->GetRecordingPath().ToUtf8().CStr()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(kept, std::ios::binary) << bytes;
    ASSERT_EQ(scripts_->CloseScript(), kStatusOk);
  }

  int64_t Undo() {
    return engine_->HandleMessage(engine_msg::kUndo, reinterpret_cast<uintptr_t>(ui_), 0, 1);
  }

  CScriptManager* scripts_ = nullptr;
  CCanvas* canvas_ = nullptr;
};

TEST_P(ScriptHostileUndo, UndoTakesBackWhatTheScriptPainted) {
  const HostileTail& c = GetParam();
  const std::string kept = folder_.Path() + "/hostile.ksr";
  Record(c.lines, kept);
  if (HasFatalFailure()) return;
  // A new painting: the script paints on an empty layer with nothing to undo before it.
  CProjectInfo painting(canvas_->GetWidth(), canvas_->GetHeight(), gCString(u"hostile"), gCString(),
                        nullptr);
  ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, reinterpret_cast<uintptr_t>(ui_),
                                   reinterpret_cast<uintptr_t>(&painting), 1),
            0);
  canvas_ = engine_->GetCanvas();
  const int32_t w = canvas_->GetWidth(), h = canvas_->GetHeight();
  CLayerBase* layer = canvas_->GetCurrentLayer();
  ASSERT_EQ(appworld::PaintedCells(layer, w, h), 0);

  gCString path;
  (void)path.AssignUtf8(kept.c_str());
  ASSERT_EQ(scripts_->OpenForPlayback(&path), kStatusOk);
  plat::SetManualClock(false);  // steps give way on the wall clock
  ASSERT_EQ(scripts_->StartPlayback(0), kStatusOk);
  int ticks = 0, untilStop = c.stopAfter;
  for (; ticks < 2000 && scripts_->GetState() == kScriptPlaying; ++ticks) {
    ASSERT_EQ(scripts_->Tick(), kStatusOk) << "tick " << ticks;
    // The strip's Stop, once the stroke is on the canvas and the loop has run a while.
    if (untilStop > 0 && appworld::PaintedCells(layer, w, h) > 0 && --untilStop == 0) {
      ASSERT_EQ(scripts_->Stop(), kStatusOk);
    }
  }
  EXPECT_EQ(scripts_->GetState(), static_cast<uint32_t>(kScriptLoaded)) << ticks << " ticks";
  const int painted = appworld::PaintedCells(layer, w, h);
  EXPECT_GT(painted, 0) << "the script's stroke was not played";
  EXPECT_EQ(scripts_->FailureStatus(), c.status);
  // One undo takes the played stroke back; the layer is as it was before the script.
  EXPECT_EQ(Undo(), 0);
  EXPECT_EQ(appworld::PaintedCells(layer, w, h), 0);
}

std::string TailName(const ::testing::TestParamInfo<HostileTail>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Tails, ScriptHostileUndo, ::testing::ValuesIn(kTails), TailName);

}  // namespace
}  // namespace scripthostileundo
