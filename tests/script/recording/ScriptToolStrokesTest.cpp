#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/shell/CApp.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/TestPaths.h"
#include "tests/engine/tools/ToolStrokeScripts.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace toolstrokes {

// The Alt key as the clone brush's source click wants it.
class AltKeyApp final : public CApp {
 public:
  uint32_t IsAltDown() override { return alt ? 1u : 0u; }
  bool alt = false;
};

// Real tools on the strokes stand, recorded by a real manager on the manual clock.
class ToolRecordingStand {
 public:
  ToolRecordingStand()
      : tmp_("TMPDIR", folder_.Path()),
        bench(strokescripts::kScriptSide, strokescripts::kScriptSide) {
    plat::SetManualClock(true, 5'000'000);
    HeadlessMessageBoxes().Clear();
    SetScriptInterfaceHost(&host_);
    RegisterBrushTools();
    strokescripts::PrepareScriptBench(bench);
    manager = std::make_unique<CScriptManager>();
    EXPECT_EQ(manager->WriteScriptHeader(0), kStatusOk);
  }
  ~ToolRecordingStand() {
    manager.reset();
    SetScriptInterfaceHost(nullptr);
    HeadlessMessageBoxes().Clear();
    plat::SetManualClock(false);
  }
  ToolRecordingStand(const ToolRecordingStand&) = delete;
  ToolRecordingStand& operator=(const ToolRecordingStand&) = delete;

  std::unique_ptr<CToolBase> Make(uint32_t id) {
    CToolBase* tool = nullptr;
    EXPECT_EQ(MakeTool(id, &tool), kStatusOk) << id;
    return std::unique_ptr<CToolBase>(tool);
  }

  // Pen down, a move every 4 ms and the pen up on the last sample, as a hand would.
  gCStatus Stroke(CToolBase& tool, const std::vector<PenState>& path, int32_t strokeCount) {
    (void)tool.SetStrokeCount(strokeCount);
    tool.Random().Seed(strokeCount);
    PenState pen = path.front();
    gCStatus status = tool.PenDown(&bench.Canvas(), &bench.Target(), &pen);
    for (size_t k = 1; k < path.size() && status == kStatusOk; ++k) {
      plat::AdvanceManualClock(4'000);
      pen = path[k];
      status = tool.PenMove(&bench.Canvas(), &bench.Target(), &pen, 0);
    }
    if (status != kStatusOk) return status;
    plat::AdvanceManualClock(4'000);
    pen = path.back();
    return tool.PenUp(&bench.Canvas(), &bench.Target(), &pen);
  }

  // The event lines written so far, as UTF-8 with line feeds.
  std::string EventText() {
    if (gCStream* out = manager->GetOutputStream()) (void)out->Flush();
    const std::u16string text =
        Utf16(ReadWhole(std::string(manager->GetRecordingPath().ToUtf8().CStr())));
    const size_t events = text.find(u"<Events>\r\n");
    gCString rest;
    if (events != std::u16string::npos) {
      const std::u16string tail = text.substr(events + 10);
      (void)rest.AssignN(tail.data(), static_cast<int64_t>(tail.size()));
    }
    std::string utf8 = Text8(rest);
    std::string out;
    for (char c : utf8)
      if (c != '\r') out.push_back(c);
    return out;
  }

 private:
  ScopedTempFolder folder_;
  ScopedEnvVar tmp_;
  TestScriptInterfaceHost host_;

 public:
  toolbench::ToolBench bench;
  std::unique_ptr<CScriptManager> manager;
};

int CountLines(const std::string& text, const std::string& start) {
  int n = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (text.compare(at, start.size(), start) == 0) ++n;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

// The text against the file of that name; with KOLVANE_WRITE_SCRIPT_GOLDEN set, the file is
// (re)written instead, to be read over once before it is kept.
void ExpectGoldenText(const std::string& name, const std::string& text) {
  const std::string path = std::string(testpaths::kGoldenDir) + "/" + name;
  if (std::getenv("KOLVANE_WRITE_SCRIPT_GOLDEN")) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return;
  }
  const std::string golden = ReadWhole(path);
  ASSERT_FALSE(golden.empty()) << "no golden text at " << path;
  EXPECT_EQ(text, golden) << name;
}

TEST(ScriptToolStrokesTest, ScriptedStrokesOfThreeTools) {
  const struct {
    uint32_t id;
    const char* golden;
  } tools[] = {{kToolPencil, "pencil-strokes.txt"},
               {kToolInkPen, "inkpen-strokes.txt"},
               {kToolOilPaint, "oil-strokes.txt"}};
  for (const auto& t : tools) {
    ToolRecordingStand stand;
    std::unique_ptr<CToolBase> tool = stand.Make(t.id);
    ASSERT_TRUE(tool);
    for (int32_t k = 0; k < strokescripts::kScriptCount; ++k)
      ASSERT_EQ(stand.Stroke(*tool,
                             strokescripts::ScriptPath(static_cast<strokescripts::StrokeScript>(k)),
                             11 + k),
                kStatusOk)
          << t.golden << " " << k;
    const std::string text = stand.EventText();
    // One event per stroke, each closed by its pen up; the tool's settings once, before the
    // first, the eraser's not (the stand has no eraser to ask).
    EXPECT_EQ(CountLines(text, "<StrokeEvent>"), strokescripts::kScriptCount) << t.golden;
    EXPECT_EQ(CountLines(text, "</StrokeEvent>"), strokescripts::kScriptCount) << t.golden;
    EXPECT_EQ(text.find("// Close stroke block"), std::string::npos);
    EXPECT_EQ(CountLines(text, "Wait: 0.000s\tEvType: Command\tCommandID: ToolPreset\tToolID: " +
                                   std::to_string(t.id)),
              1)
        << t.golden;
    EXPECT_EQ(stand.manager->GetWriteFailure(), kStatusOk);
    ExpectGoldenText(t.golden, text);
  }
}

TEST(ScriptToolStrokesTest, CloneBrushAltClickWritesNoStroke) {
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  {
    AltKeyApp app;
    ToolRecordingStand stand;
    std::unique_ptr<CToolBase> pencil = stand.Make(kToolPencil);
    std::unique_ptr<CToolBase> clone = stand.Make(kToolCloneBrush);
    // An open stroke (the pen still down) is closed by the Alt-click all the same.
    PenState pen;
    pen.x = 40.0f;
    pen.y = 40.0f;
    pen.pressure = 0.5f;
    ASSERT_EQ(pencil->PenDown(&stand.bench.Canvas(), &stand.bench.Target(), &pen), kStatusOk);
    app.alt = true;
    PenState click = pen;
    (void)clone->PenDown(&stand.bench.Canvas(), &stand.bench.Target(), &click);
    const std::string text = stand.EventText();
    EXPECT_EQ(CountLines(text, "<StrokeEvent>"), 1);
    EXPECT_EQ(CountLines(text, "</StrokeEvent>\t\t// Close stroke block"), 1);
    // The click recorded no settings of the clone brush either.
    EXPECT_EQ(text.find("ToolID: 4923"), std::string::npos);
    EXPECT_FALSE(stand.manager->IsStrokeBlockOpen());
  }
  plat::SetActiveBackend(nullptr);
}

}  // namespace toolstrokes
}  // namespace kvrec
