/*
 * Records a session of tool, colour, metallic, weight and size changes with strokes between them,
 * plays the file onto a fresh painting and expects the same cells. SessionStand owns a canvas and
 * its tools, one for recording and one for playing. SessionEngine and SessionHost stand in for the
 * program: the recorder and the player reach the current canvas and tool through them, and played
 * commands change them. Switching the engine from the recorded stand to the played one, in both
 * its canvas and its tool, is what sends the playback to the fresh painting. The test repeats this
 * with different thread counts, with the waits kept or skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptRealText.h"
#include "tests/engine/tools/ToolBench.h"
#include "tests/engine/tools/ToolStrokeScripts.h"
#include "tests/engine/tools/ToolTestSupport.h"
#include "tests/script/recording/PlaybackStrokeSupport.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace session {

constexpr uint32_t kToolSelectCommand = 0xB2DFA18Eu;  // CID_ToolSelect: a tool id by value

// The order counts: a tool's position decides its colour, weight, size and stroke offset in the
// test.
const uint32_t kSessionTools[] = {kToolOilPaint,    kToolPencil,       kToolInkPen,
                                  kToolWaterColour, kToolPaletteKnife, kToolEraser};

// One painting and one tool of each kind the session uses.
struct SessionStand {
  // Failures are reported with EXPECT, as a constructor cannot return early through ASSERT. The
  // map owns the tools, and the canvas gets only a pointer to the eraser.
  SessionStand() {
    CProjectInfo painting;
    painting.width = 128;
    painting.height = 128;
    EXPECT_EQ(canvas.Init(), kStatusOk);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    for (uint32_t id : kSessionTools) {
      CToolBase* made = nullptr;
      EXPECT_EQ(MakeTool(id, &made), kStatusOk) << id;
      tools[id].reset(made);
    }
    canvas.SetEraserTool(tools[kToolEraser].get());
  }
  // Null when the current layer is not a paint layer.
  CLayer* Layer() { return dynamic_cast<CLayer*>(canvas.GetCurrentLayer()); }
  CCanvas canvas;
  std::map<uint32_t, std::unique_ptr<CToolBase>> tools;
};

// The engine as the recorder and the player reach it: its tool and canvas, and the colour,
// metallic value, weight and tool properties the played commands set.
class SessionEngine final : public gCCmdTarget {
 public:
  explicit SessionEngine(tooltest::CFakeEngineHost& host) : host_(host) {}
  // The second value is an address whose type depends on the id: queries write a pointer through
  // it, and setters read floats from it. Unknown ids answer 0, the same as a setter that worked,
  // so an unhandled message does not stop the playback.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(b));
    switch (id) {
      case 0xFF001101u:
        *static_cast<CToolBase**>(p) = tool;
        return tool ? 1 : 0;
      case 0xFF001135u:
        *static_cast<CCanvas**>(p) = stand ? &stand->canvas : nullptr;
        return stand ? 1 : 0;
      case 0xFF001175u: {
        const auto* rgb = static_cast<const float*>(p);
        host_.colour.SetRGB(rgb[0], rgb[1], rgb[2]);
        return 0;
      }
      case 0xFF00107Au:
        host_.metallic = *static_cast<const float*>(p);
        // The host keeps only the latest value, so the list is needed to check the order in which
        // the values arrived.
        metallicsSet.push_back(host_.metallic);
        return 0;
      case 0xFF000024u:
        if (tool) tool->SetWeight(*static_cast<const float*>(p));
        return 0;
      case 0xFF001072u:
        // Passed on unchanged, so the real tool interprets the property record itself.
        return tool ? tool->HandleMessage(id, a, b, flag) : 0;
      default:
        return 0;
    }
  }
  // The tool belongs to the stand, so the two pointers have to be changed together.
  SessionStand* stand = nullptr;
  CToolBase* tool = nullptr;
  std::vector<float> metallicsSet;

 private:
  tooltest::CFakeEngineHost& host_;
};

// The command table's tool choice, as the interface would run it.
class SessionHost final : public ScriptInterfaceHost {
 public:
  explicit SessionHost(SessionEngine& engine) : engine_(engine) {}
  uint32_t FindCommandByName(const gCString& name) override {
    return name == u"CID_ToolSelect" ? kToolSelectCommand : 0;
  }
  // Looks the tool up in the engine's current stand, which must be set by then, so one id gives
  // the recorded or the played tool depending on the stand. Another command, or a parameter that
  // is not a plain value, is ignored with 0, while an id missing from the stand is an error.
  uint32_t RunScriptCommand(uint32_t command, const ScriptParameter& parameter) override {
    if (command != kToolSelectCommand || parameter.form != ScriptParamForm::kValue) return 0;
    const auto found = engine_.stand->tools.find(parameter.value);
    if (found == engine_.stand->tools.end()) return kStatusBadParameter;
    engine_.tool = found->second.get();
    ++selections;
    return 0;
  }
  int selections = 0;

 private:
  SessionEngine& engine_;
};

gCString SessionText(const std::string& text) {
  gCString out;
  (void)out.AssignUtf8(text.c_str());
  return out;
}

// honourWaits is handed to StartPlayback as it is; workers is the thread count used along with
// threading.
struct SessionCase {
  uint32_t honourWaits;
  bool threading;
  int32_t workers;
  std::vector<uint32_t> tools;
};

// A session of six tools with a colour, a metallic value, a weight and a size set before each,
// and one stroke with the stylus turned over, recorded by the real manager and played onto a
// fresh painting of the same size: every cell comes back. With the waits skipped, the tools
// whose strokes do not hang on time.
TEST(ScriptPlaybackSessionTest, CommandsBetweenStrokesPlayBackCellForCell) {
  const std::vector<uint32_t> all(std::begin(kSessionTools), std::end(kSessionTools));
  const std::vector<uint32_t> unhurried = {kToolOilPaint, kToolPencil, kToolEraser};
  const SessionCase cases[] = {{1, false, 1, all},
                               {1, true, 2, all},
                               {1, true, 8, all},
                               {0, false, 1, unhurried},
                               {0, true, 8, unhurried}};
  for (const SessionCase& c : cases) {
    SCOPED_TRACE("workers " + std::to_string(c.threading ? c.workers : 0) + " waits " +
                 std::to_string(c.honourWaits));
    // Declared first in the loop body, so the setting outlasts all the objects that work under it.
    toolbench::ThreadingScope threads(c.threading, c.workers);
    RecordingFixture fx;
    tooltest::ToolFakes fakes;
    RegisterBrushTools();
    SessionEngine engine(fakes.engine);
    SessionHost host(engine);
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&fx.ui);
    SetScriptInterfaceHost(&host);
    // The manager is made once the targets and the interface host are in place.
    fx.manager = std::make_unique<CScriptManager>();
    CScriptManager& recorder = *fx.manager;

    SessionStand recorded;
    ASSERT_TRUE(recorded.Layer());
    engine.stand = &recorded;
    ASSERT_EQ(recorder.WriteScriptHeader(0), kStatusOk);
    recorder.header.featureFlags = 1;
    int k = 0;
    for (uint32_t id : c.tools) {
      CToolBase& tool = *recorded.tools[id];
      engine.tool = &tool;
      // The test sets the engine's state itself and records the command beside it, because no
      // interface runs here to do both.
      recorder.RecordCommand(gCString(u"CID_ToolSelect"), gCString(u"ToolID"),
                             gCString::FromUInt(id));
      // Each change as the engine makes it and the recorder writes it.
      const uint32_t r = 40u + 30u * static_cast<uint32_t>(k);
      const uint32_t g = 200u - 25u * static_cast<uint32_t>(k);
      const uint32_t b = 90u;
      fakes.engine.colour.SetRGB(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                                 static_cast<float>(b) / 255.0f);
      // The colour is written as one number with red in the top of its three bytes: for k = 2 the
      // parts 100, 150 and 90 give 0x64965A. For k up to 5 red reaches 190 and green falls to 75,
      // so each part fits its byte.
      recorder.RecordCommand(gCString(u"SetForeColour"), gCString(u"Pixel"),
                             gCString::FromUInt((r << 16) | (g << 8) | b));
      const float metallic = 0.125f * static_cast<float>(k % 3);
      fakes.engine.metallic = metallic;
      recorder.RecordCommand(gCString(u"SetMetallicValue"), gCString(u"real"),
                             FormatScriptReal(metallic));
      // The weights repeat after four tools and the metallic values after three, all exact in
      // binary, so the text can return the same floats.
      const float weight = 0.25f + 0.125f * static_cast<float>(k % 4);
      tool.SetWeight(weight);
      recorder.RecordCommand(gCString(u"SetToolWeight"), gCString(u"real"),
                             FormatScriptReal(weight));
      ToolPropertyRecord size{3000000100u, 6.0f + 2.0f * static_cast<float>(k)};
      ASSERT_EQ(tool.HandleMessage(0xFF001072u, 0, scriptmsg::Param(&size), 1), kStatusOk) << id;
      ASSERT_EQ(recorder.RecordSetToolProperty(size.id, size.value), kStatusOk);
      // The strokes shift by 4 and 3 units for each tool, so they overlap those of earlier tools
      // without coinciding.
      for (int s = 0; s < strokescripts::kScriptCount; ++s)
        ASSERT_EQ(
            playback::PlayHandStroke(
                recorded.canvas, recorded.Layer(), tool,
                playback::HalfPathAt(static_cast<strokescripts::StrokeScript>(s),
                                     4.0f * static_cast<float>(k), 3.0f * static_cast<float>(k))),
            kStatusOk)
            << id << " stroke " << s;
      ++k;
    }
    // The stylus turned over with the knife (or the pencil) current: the eraser paints, as the
    // canvas's alternate tool.
    const uint32_t current = c.tools.size() > 4 ? kToolPaletteKnife : kToolPencil;
    // The engine's current tool stays the knife or pencil while the eraser makes the stroke, with
    // the weight and size it got on its own turn in the loop.
    engine.tool = recorded.tools[current].get();
    recorder.RecordCommand(gCString(u"CID_ToolSelect"), gCString(u"ToolID"),
                           gCString::FromUInt(current));
    PenValues().eraserEnd = 1;
    ASSERT_EQ(
        playback::PlayHandStroke(recorded.canvas, recorded.Layer(), *recorded.tools[kToolEraser],
                                 playback::HalfPathAt(strokescripts::kScriptSCurve, 20.0f, -4.0f)),
        kStatusOk);
    // The pen state outlives this stroke, so it is put back before playback and the next case.
    PenValues().eraserEnd = 0;
    // The player opens the file by path, so the recorder's buffered output must be in it by then.
    ASSERT_EQ(recorder.GetOutputStream()->Flush(), kStatusOk);
    ASSERT_EQ(recorder.GetWriteFailure(), kStatusOk);

    // A fresh painting, fresh tools and the engine's starting colour.
    SessionStand played;
    // Tool, colour and metallic value all go back to a known start, so what the session ended with
    // cannot help the playback.
    engine.stand = &played;
    engine.tool = played.tools[kToolOilPaint].get();
    fakes.engine.colour.SetRGB(0.0f, 0.0f, 0.0f);
    fakes.engine.metallic = 0.0f;
    CScriptManager player;
    engine.metallicsSet.clear();
    const gCString text = SessionText(fx.RecordingPath());
    ASSERT_EQ(player.OpenForPlayback(&text), kStatusOk);
    ASSERT_EQ(player.StartPlayback(c.honourWaits), kStatusOk);
    // The clock moves only when the test advances it, so each tick adds 3000 for the recorded
    // waits to run out. The limit of 40000 ticks keeps a stalled playback from hanging the test.
    for (int i = 0; i < 40000 && player.GetState() == kScriptPlaying; ++i) {
      ASSERT_EQ(player.Tick(), kStatusOk) << " tick " << i;
      plat::AdvanceManualClock(3'000);
    }
    EXPECT_EQ(player.GetState(), 5u);
    EXPECT_TRUE(fx.BoxTexts().empty())
        << (fx.BoxTexts().empty() ? "" : Text8(gCString(fx.BoxTexts()[0].c_str())));
    // One selection for each tool, plus the one recorded before the stroke with the stylus turned
    // over.
    EXPECT_EQ(host.selections, static_cast<int>(c.tools.size()) + 1);
    // Every metallic value went to the engine as recorded (the end of playback may put the
    // user's own back).
    std::vector<float> recordedMetallics;
    for (size_t m = 0; m < c.tools.size(); ++m)
      recordedMetallics.push_back(0.125f * static_cast<float>(m % 3));
    // Looks for the recorded values as one unbroken run, so extra values before or after it do no
    // harm.
    EXPECT_NE(std::search(engine.metallicsSet.begin(), engine.metallicsSet.end(),
                          recordedMetallics.begin(), recordedMetallics.end()),
              engine.metallicsSet.end());
    EXPECT_EQ(played.tools[kToolEraser]->GetWeight(), recorded.tools[kToolEraser]->GetWeight());
    EXPECT_EQ(playback::FirstDifferentCell(*recorded.Layer(), *played.Layer()), "");
    // The engine and host of this case are destroyed before the fixture, so the global pointers go
    // back to the fixture's own objects first.
    SetScriptInterfaceHost(&fx.host);
    SetEngineCommandTarget(&fx.engine);
  }
}

}  // namespace session
}  // namespace kvrec
