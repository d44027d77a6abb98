// A session painted in the running program through the X server while the script manager
// records it (oil in two colours and sizes, an airbrush held still, the knife across the wet
// oil, a new layer, a pencil line undone by Ctrl+Z, another, watercolour), saved,
// opened in the player and played onto a fresh painting on the program's own tick: the painting
// exported after playback is the one exported after painting, and the strip's progress moved
// while the script played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ScriptWindowApp.h"
#include "WindowTestStart.h"
#include "app/AppScriptHost.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/document/PaintingSave.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/script/CKV3PlaybackControls.h"
#include "ui/panes/script/CKV3ScriptPlayer.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace recordedsessiongui {

using appgui::ScriptStep;

constexpr uint32_t kAddNewLayer = 0xB2DFA054u;         // the layer menu's New Layer
constexpr uint32_t kMsgSetToolProperty = 0xFF001072u;  // ToolPropertyRecord, as the size prompt

class SessionApp final : public appgui::ScriptWindowApp {
 public:
  SessionApp() : ScriptWindowApp(180'000'000) {}
  void SetColour(float r, float g, float b) {
    float rgb[3] = {r, g, b};
    (void)GetUiManager()->ForwardToEngine(kMsgSetCurrentColour, 0,
                                          static_cast<uint64_t>(reinterpret_cast<uintptr_t>(rgb)));
  }
  void SetSize(float size) {
    ToolPropertyRecord record{kToolSizeProperty, size};
    (void)GetUiManager()->ForwardToEngine(
        kMsgSetToolProperty, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&record)));
  }
  void SelectTool(uint32_t id) {
    (void)GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, id, 1);
  }
  bool Export(const std::string& path) {
    gCString text;
    (void)text.AssignUtf8(path.c_str());
    const gCFPath file(text);
    return ExportPainting(GetEngine()->GetDocument(), Canvas(), &file) == kStatusOk &&
           std::filesystem::exists(path);
  }
  // Every paint layer's cells, row by row.
  std::vector<std::vector<PaintCell>> Cells() {
    std::vector<std::vector<PaintCell>> layers;
    CCanvas* canvas = Canvas();
    for (int32_t l = 0; canvas != nullptr && l < canvas->GetLayerManager().GetLayerCount(); ++l) {
      auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(l));
      if (layer == nullptr) continue;
      std::vector<PaintCell>& cells = layers.emplace_back();
      for (int32_t y = 0; y < canvas->GetHeight(); ++y)
        for (int32_t x = 0; x < canvas->GetWidth(); ++x) {
          const PaintCell* cell = layer->Cells().PeekCell(x, y);
          cells.push_back(cell != nullptr ? *cell : PaintCell{});
        }
    }
    return layers;
  }
  std::u16string ProgressText() {
    auto* strip = Shown<CKV3PlaybackControls>(strip_ids::kPlaybackStrip);
    auto* label =
        strip != nullptr ? dynamic_cast<CTxWidget*>(strip->Child(strip_ids::kProgress)) : nullptr;
    gCString text;
    if (label != nullptr) label->GetText(text);
    return text.Text();
  }
};

// Waits `ms` milliseconds of the clock, the pointer where it is.
ScriptStep WaitMs(int32_t ms) {
  auto since = std::make_shared<uint64_t>(0);
  return appgui::ScriptWait([since, ms] {
    const uint64_t now = plat::MicroClock();
    if (*since == 0) *since = now;
    return now - *since >= static_cast<uint64_t>(ms) * 1000u;
  });
}

struct Leg {
  int32_t x, y;   // canvas pixels from the centre
  int32_t steps;  // moves to it
  int32_t ms;     // between moves
};

// A stroke through the legs' ends, slow and fast by turns; a leg of no steps holds the pen still.
void Stroke(SessionApp& app, std::vector<ScriptStep>& s, int32_t x, int32_t y,
            std::vector<Leg> legs) {
  s.push_back(appgui::ScriptMove([&app, x, y] { return app.CanvasPoint(x + 2, y); }));
  s.push_back(appgui::ScriptMove([&app, x, y] { return app.CanvasPoint(x, y); }));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  int32_t fromX = x, fromY = y;
  for (const Leg& leg : legs) {
    if (leg.steps == 0) s.push_back(WaitMs(leg.ms));
    for (int32_t i = 1; i <= leg.steps; ++i) {
      s.push_back(WaitMs(leg.ms));
      const int32_t px = fromX + (leg.x - fromX) * i / leg.steps;
      const int32_t py = fromY + (leg.y - fromY) * i / leg.steps;
      s.push_back(appgui::ScriptMove([&app, px, py] { return app.CanvasPoint(px, py); }));
    }
    if (leg.steps != 0) fromX = leg.x, fromY = leg.y;
  }
  s.push_back(appgui::ScriptButton(1, false));
  s.push_back(appgui::ScriptWait([&app] { return app.Canvas()->GetStrokeActive() == 0; }));
  s.push_back(appgui::ScriptPause(20));
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixels that differ between two exported images and where (from the painting's centre),
// or a count of -1 when one cannot be read or they differ in size.
struct Difference {
  int64_t pixels = -1;
  int32_t left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  int32_t most = 0;  // the largest channel difference
  std::string Where() const {
    return std::to_string(pixels) + " pixels in x " + std::to_string(left) + ".." +
           std::to_string(right) + ", y " + std::to_string(top) + ".." + std::to_string(bottom) +
           ", by up to " + std::to_string(most);
  }
};

Difference Compare(const std::string& a, const std::string& b) {
  Difference out;
  CImage images[2];
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    gCString text;
    (void)text.AssignUtf8(paths[i]->c_str());
    if (LoadImageFromFile(gCFRef(text), &images[i]) != kStatusOk) return out;
  }
  const int32_t w = images[0].GetWidth(), h = images[0].GetHeight();
  if (w != images[1].GetWidth() || h != images[1].GetHeight()) return out;
  uint8_t* first[2] = {};
  for (int i = 0; i < 2; ++i)
    if (images[i].LockAll(&first[i]) != kStatusOk || first[i] == nullptr) return out;
  const int64_t stride = images[0].GetStride();
  const auto bytes = static_cast<int64_t>(images[0].GetBytesPerPixel());
  out.pixels = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = first[0] + y * stride + x * bytes;
      const uint8_t* q = first[1] + y * stride + x * bytes;
      int32_t most = 0;
      for (int64_t c = 0; c < bytes; ++c) most = std::max(most, std::abs(int32_t{p[c]} - q[c]));
      if (most == 0) continue;
      ++out.pixels;
      out.most = std::max(out.most, most);
      out.left = std::min(out.left, x - w / 2);
      out.right = std::max(out.right, x - w / 2);
      out.top = std::min(out.top, y - h / 2);
      out.bottom = std::max(out.bottom, y - h / 2);
    }
  return out;
}

TEST(RecordedSessionGui, APlayedSessionPaintsWhatWasPainted) {
  // The files outlive both starts of the program, each with its own settings.
  ScopedTempFolder kept;
  const std::string script = kept.Path() + "/session.ksr";
  const std::string blank = kept.Path() + "/blank.png";
  const std::string live = kept.Path() + "/live.png";
  const std::string played = kept.Path() + "/played.png";
  bool recording = false, saved = false, liveExported = false, playing = false, ended = false;
  bool playedExported = false, blankExported = false;
  std::set<std::u16string> progress;
  std::vector<std::vector<PaintCell>> liveCells, playedCells;
  int32_t paintingWidth = 0, paintingHeight = 0;
  {
    appgui::WindowTestStart start;
    if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
    start.BeforeApp();
    SessionApp app;
    app.input = &start.Input();
    start.AppMade();
    std::vector<ScriptStep>& s = app.script;
    // Presses in the first seconds after the start never reach the canvas.
    s.push_back(appgui::ScriptPause(400));
    s.push_back(appgui::ScriptRun([&] {
      blankExported = app.Export(blank);
      app.SelectTool(kToolOilPaint);
      recording = app.Scripts()->WriteScriptHeader(0x34u) == kStatusOk;
    }));
    Stroke(app, s, -150, -60, {{150, -40, 30, 20}});
    // Another colour and a bigger brush, as the colour picker and the size prompt set them.
    s.push_back(appgui::ScriptRun([&] {
      app.SetColour(0.15f, 0.3f, 0.8f);
      app.SetSize(0.6f);
    }));
    Stroke(app, s, -100, -110, {{-60, 20, 25, 15}});
    s.push_back(appgui::ScriptRun([&] { app.SelectTool(kToolAirBrush); }));
    // Slow, still for a while, then on: the airbrush keeps spraying while the pen stands.
    Stroke(app, s, -150, 40,
           {{-100, 45, 10, 40}, {0, 0, 0, 400}, {60, 60, 12, 30}, {0, 0, 0, 250}});
    s.push_back(appgui::ScriptRun([&] { app.SelectTool(kToolPaletteKnife); }));
    // Across the wet oil, resting on it halfway.
    Stroke(app, s, -40, -120, {{-30, -50, 20, 20}, {0, 0, 0, 200}, {-20, 100, 10, 40}});
    // A new layer, a pencil line taken back by Ctrl+Z, and another.
    s.push_back(appgui::ScriptRun([&] {
      (void)app.GetUiManager()->HandleCommand(kAddNewLayer, nullptr, nullptr);
      app.SelectTool(kToolPencil);
    }));
    s.push_back(appgui::ScriptPause(20));
    Stroke(app, s, 60, -100, {{120, 80, 20, 25}});
    s.push_back(appgui::ScriptKey("Control_L", true));
    appgui::ScriptTap(s, {"z"});
    s.push_back(appgui::ScriptKey("Control_L", false));
    s.push_back(appgui::ScriptPause(20));
    Stroke(app, s, 140, -100, {{20, 100, 20, 25}});
    s.push_back(appgui::ScriptRun([&] { app.SelectTool(kToolWaterColour); }));
    Stroke(app, s, -160, 110, {{160, 90, 30, 20}});
    s.push_back(appgui::ScriptRun([&] {
      liveExported = app.Export(live);
      liveCells = app.Cells();
      saved = app.SaveRecording(script);
      paintingWidth = app.Canvas()->GetWidth();
      paintingHeight = app.Canvas()->GetHeight();
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    EXPECT_FALSE(app.timedOut) << "painting stopped at step " << app.failedStep;
  }
  ASSERT_TRUE(recording);
  ASSERT_TRUE(blankExported);
  ASSERT_TRUE(liveExported);
  ASSERT_TRUE(saved);

  // A fresh start of the program plays the saved script onto a new painting.
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  SessionApp player;
  player.input = &start.Input();
  start.AppMade();
  std::vector<ScriptStep>& p = player.script;
  p.push_back(appgui::ScriptPause(100));
  p.push_back(appgui::ScriptRun([&] { player.OpenFile(script); }));
  p.push_back(appgui::ScriptWait(
      [&] { return player.Shown<CKV3ScriptPlayer>(player_ids::kPane) != nullptr; }));
  p.push_back(appgui::ScriptPause(20));
  p.push_back(appgui::ScriptMove([&] {
    CKV3ScriptPlayer* pane = player.Shown<CKV3ScriptPlayer>(player_ids::kPane);
    CKV2Control* ok = pane != nullptr ? pane->FindControl(kControlPaneOkId) : nullptr;
    return SessionApp::MiddleOf(ok != nullptr ? ok->GetWidget() : nullptr);
  }));
  p.push_back(appgui::ScriptButton(1, true));
  p.push_back(appgui::ScriptButton(1, false));
  p.push_back(appgui::ScriptWait([&] { return player.Scripts()->GetState() == kScriptPlaying; }));
  p.push_back(appgui::ScriptRun([&] { playing = true; }));
  p.push_back(appgui::ScriptWait([&] {
    if (player.Scripts()->GetState() == kScriptPlaying) progress.insert(player.ProgressText());
    return player.Scripts()->GetState() != kScriptPlaying &&
           player.Shown<CKV3PlaybackControls>(strip_ids::kPlaybackStrip) == nullptr;
  }));
  p.push_back(appgui::ScriptRun([&] {
    ended = true;
    playedExported = player.Export(played);
    playedCells = player.Cells();
  }));
  EXPECT_EQ(player.Run(gCString(), 1), 0u);
  EXPECT_FALSE(player.timedOut) << "playback stopped at step " << player.failedStep;
  ASSERT_TRUE(playing) << "the player's OK did not start playback";
  ASSERT_TRUE(ended) << "the script did not play to its end";
  ASSERT_TRUE(playedExported);
  // The session painted the painting, not its corner: it is far from the blank paper.
  const Difference painted = Compare(blank, live);
  EXPECT_GT(painted.pixels, 20000) << painted.Where();
  EXPECT_LT(painted.left, -100);
  EXPECT_GT(painted.right, 100);
  const Difference replay = Compare(live, played);
  EXPECT_EQ(replay.pixels, 0) << replay.Where();
  EXPECT_TRUE(Bytes(live) == Bytes(played)) << "the exported files differ";
  // The cells too, what the picture does not show of them (wetness, thickness) included.
  ASSERT_EQ(liveCells.size(), playedCells.size());
  for (size_t l = 0; l < liveCells.size(); ++l) {
    ASSERT_EQ(liveCells[l].size(), playedCells[l].size());
    size_t different = 0, first = 0;
    for (size_t k = 0; k < liveCells[l].size(); ++k)
      if (!(liveCells[l][k] == playedCells[l][k]) && different++ == 0) first = k;
    const int32_t w = paintingWidth, h = paintingHeight;
    EXPECT_EQ(different, 0u) << "layer " << l << ", first at ("
                             << int32_t(first % size_t(w)) - w / 2 << ", "
                             << int32_t(first / size_t(w)) - h / 2 << ")";
  }
  // Between the first reading and the last the strip showed how far the script had come.
  size_t between = 0;
  for (const std::u16string& shown : progress)
    between += shown != u"0%" && shown != u"100%" && !shown.empty() ? 1 : 0;
  EXPECT_GT(between, 0u) << "the progress stood still while the script played";
}

}  // namespace recordedsessiongui
