// Any bytes as the events of a script (after a fixed opening) played by the real manager onto a
// 64 x 64 painting with a real oil brush, at most 2 000 steps, waits skipped. No input may
// crash, leak or hang the player, the tool or the canvas. Seeds: a session of strokes the
// recorder wrote from the brush's own strokes, and one of command events and points blocks
// (colour, metallic value, weight, a tool property, table commands of every kind, a gradient
// and a polygon selection) as the recorder writes them.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "FuzzSeeds.h"
#include "ScriptManagerFuzz.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCMessageBox.h"
#include "platform/Clock.h"

namespace {

// The engine as the player asks it: the current tool and the canvas.
class PlayEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == 0xFF001101u && b && tool) {
      *reinterpret_cast<CToolBase**>(static_cast<uintptr_t>(b)) = tool;
      return 1;
    }
    if (id == kMsgGetCanvas && b && canvas) {
      *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = canvas;
      return 1;
    }
    return 0;
  }
  CToolBase* tool = nullptr;
  CCanvas* canvas = nullptr;
};

struct Painting {
  Painting() {
    CProjectInfo info;
    info.width = 64;
    info.height = 64;
    (void)canvas.Init();
    (void)canvas.SetUp(&info);
    CToolBase* made = nullptr;
    if (MakeTool(kToolOilPaint, &made) == kStatusOk) tool.reset(made);
  }
  CCanvas canvas;
  std::unique_ptr<CToolBase> tool;
};

std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

const std::u16string kEventsOpening = u"<Events>\r\n";
PlayEngine gEngine;

// The events section of what the manager wrote, as a seed.
void WriteEventsSeed(CScriptManager& recorder, const char* name) {
  if (gCStream* out = recorder.GetOutputStream()) (void)out->Flush();
  const std::vector<uint8_t> file =
      scriptfuzz::ReadFileBytes(std::string(recorder.GetRecordingPath().ToUtf8().CStr()));
  const std::vector<uint8_t> opening = Utf16(kEventsOpening);
  const auto found = std::search(file.begin(), file.end(), opening.begin() + 2, opening.end());
  if (found != file.end())
    WriteFuzzSeed(name,
                  std::vector<uint8_t>(found + static_cast<long>(opening.size() - 2), file.end()));
}

void RecordCommandSession(CScriptManager& recorder) {
  static constexpr const char16_t* kLines[][3] = {
      {u"SetForeColour", u"Pixel", u"0xFF804020"},
      {u"SetMetallicValue", u"real", u"0.25"},
      {u"SetToolWeight", u"real", u"0.5"},
      {u"AutoCleanTool", u"flag", u"YES"},
      {u"CID_DeleteSpecificLayer", u"int32", u"1"},
      {u"CID_MoveSpecificLayer", u"LayerTwoOp", u"1, 0"},
      {u"CID_SetSpecificLayerOpacity", u"LayerProp", u"0, 0.5"},
      {u"CID_SetSpecificToolSize", u"real", u"12"},
      {u"CID_GridSetVisibility", u"flag", u"NO"},
  };
  for (const auto& line : kLines)
    recorder.RecordCommand(gCString(line[0]), gCString(line[1]), gCString(line[2]));
  (void)recorder.RecordSetToolProperty(3000000100u, 20.0f);
  CGradientDef gradient;
  for (int i = 0; i < 2; ++i) {
    KVGradientPoint colour;
    colour.position = static_cast<float>(i);
    colour.colourSource = static_cast<uint32_t>(i);
    colour.red = 0.5f;
    (void)gradient.ColourPoints().AddKey(colour);
    KVAlphaPoint alpha;
    alpha.position = static_cast<float>(i);
    alpha.alpha = 1.0f - 0.5f * static_cast<float>(i);
    (void)gradient.AlphaPoints().AddKey(alpha);
  }
  (void)recorder.RecordCurrentGradient(gradient);
  gCArray<FPoint> polygon;
  for (const FPoint& p : {FPoint{4, 4}, FPoint{40, 6}, FPoint{30, 50}, FPoint{4, 4}})
    (void)polygon.Add(p);
  recorder.RecordSelectionPolygon(polygon, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)scriptfuzz::Folder();
  plat::SetManualClock(true, 1'000'000);
  RegisterBrushTools();
  SetEngineCommandTarget(&gEngine);
  Painting painting;
  if (!painting.tool) return 0;
  gEngine.tool = painting.tool.get();
  gEngine.canvas = &painting.canvas;
  CScriptManager recorder;
  if (recorder.WriteScriptHeader(0) != kStatusOk) return 0;
  recorder.header.featureFlags = 1;  // strokes alone
  auto* layer = dynamic_cast<CLayer*>(painting.canvas.GetCurrentLayer());
  for (int stroke = 0; layer && stroke < 2; ++stroke) {
    StrokeLocks locks;
    if (BuildStrokeTarget(&painting.canvas, layer, &locks) != kStatusOk) break;
    PenState pen;
    pen.x = 8.0f + 20.0f * static_cast<float>(stroke);
    pen.y = 10.0f;
    pen.pressure = 0.6f;
    (void)painting.tool->PenDown(&painting.canvas, &locks.target, &pen);
    for (int k = 1; k < 12; ++k) {
      plat::AdvanceManualClock(4'000);
      pen.y = 10.0f + 3.5f * static_cast<float>(k);
      pen.pressure = 0.4f + 0.05f * static_cast<float>(k);
      (void)painting.tool->PenMove(&painting.canvas, &locks.target, &pen, 0);
    }
    (void)painting.tool->PenUp(&painting.canvas, &locks.target, &pen);
  }
  WriteEventsSeed(recorder, "strokes.txt");
  CScriptManager commands;
  if (commands.WriteScriptHeader(0) == kStatusOk) {
    commands.header.featureFlags = 1;
    RecordCommandSession(commands);
    WriteEventsSeed(commands, "commands.txt");
  }
  gEngine.tool = nullptr;
  gEngine.canvas = nullptr;
  HeadlessMessageBoxes().Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = scriptfuzz::Folder() + "/played.ksr";
  std::vector<uint8_t> bytes = Utf16(kEventsOpening);
  bytes.insert(bytes.end(), data, data + size);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  {
    Painting painting;
    gEngine.tool = painting.tool.get();
    gEngine.canvas = &painting.canvas;
    CScriptManager player;
    gCString text;
    (void)text.AssignUtf8(path.c_str());
    if (player.OpenForPlayback(&text) == kStatusOk && player.StartPlayback(0) == kStatusOk) {
      for (int step = 0; step < 2000; ++step) {
        // A refusal pauses playback; the fuzzed script goes on as a user would resume it.
        if (player.GetState() == kScriptPlaybackPaused) (void)player.SetPaused(false);
        if (player.GetState() != kScriptPlaying) break;
        if (player.Tick() != kStatusOk) break;
      }
    }
    (void)player.Stop();
    gEngine.tool = nullptr;
    gEngine.canvas = nullptr;
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
