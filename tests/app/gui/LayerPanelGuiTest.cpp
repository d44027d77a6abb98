// The layer panel in the program's own window, driven through the X test extension as a person
// uses it: rows clicked (at once and for 100 ms) make their layer current and the next stroke
// lands there, its thumbnail following; a painted layer deleted with the trash button comes
// back with its paint on Ctrl+Z, and a colour adjustment undone takes the canvas back; a
// painting named on the command line is listed as soon as the panel opens; the row menu's
// blend modes, the opacity and name prompts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCFPath.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/PanelIds.h"
#include "ui/panes/CAdjustmentDlgBase.h"
#include "ui/panes/CContrastDlg.h"
#include "ui/panes/CStringPrompt.h"

namespace layerpanelgui {

namespace ids = layer_pane_ids;
using appgui::ScriptStep;

constexpr uint64_t kLayerGuiTimeout = 120'000'000;
constexpr uint32_t kToggleLayerPanel = 0xB2DFA0B0u;
constexpr uint32_t kAddNewLayer = 0xB2DFA054u;
constexpr uint32_t kMultiply = 3000000176u;

class LayerApp final : public appgui::WindowScriptApp {
 public:
  LayerApp() : WindowScriptApp(kLayerGuiTimeout) { sleepMsPerPass = 2; }
  CKV3LayerPane* Panel() {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3LayerPane*>(
                               ui->GetPanel(static_cast<PaneId>(ids::kPane), nullptr, 0, nullptr))
                         : nullptr;
  }
  bool PanelSettled() {
    CKV3LayerPane* pane = Panel();
    return pane != nullptr && pane->GetTransformWidget() != nullptr &&
           pane->GetTransformWidget()->IsVisible() != 0 && pane->GetFadeState() == -1;
  }
  int64_t Engine(uint32_t message, void* b, int32_t flag) {
    return GetEngine()->HandleMessage(message, 0, reinterpret_cast<uint64_t>(b), flag);
  }
  int32_t Current() {
    int32_t current = -9;
    (void)Engine(kMsgCurrentLayer, &current, 0);
    return current;
  }
  int32_t Count() {
    int32_t count = -1;
    (void)Engine(kMsgLayerCount, &count, 0);
    return count;
  }
  // The screen point of a part of a row: its thumbnail, or a button of its strip.
  IPoint RowPart(int32_t index, uint32_t part) {
    CKV3LayerPane* pane = Panel();
    CWidget* row = pane != nullptr ? pane->FindRow(index) : nullptr;
    CWidget* widget = row != nullptr ? row->FindChildById(part) : nullptr;
    if (widget != nullptr && part != ids::kThumbnail && part != ids::kNameLabel)
      widget = widget->FindChildById(ids::kBoxButton);
    return widget != nullptr ? appgui::PaneScreenPoint(*pane, widget) : IPoint{-1, -1};
  }
  IPoint PanelButton(uint32_t id) {
    CKV3LayerPane* pane = Panel();
    CWidget* content = pane != nullptr ? pane->GetContentWidget() : nullptr;
    CWidget* widget = content != nullptr ? content->FindChildById(id) : nullptr;
    return widget != nullptr ? appgui::PaneScreenPoint(*pane, widget) : IPoint{-1, -1};
  }
  // The screen point at an offset in canvas pixels from the canvas's centre.
  IPoint CanvasScreenPoint(int32_t x, int32_t y) {
    CCanvas* canvas = Canvas();
    if (canvas == nullptr || Main() == nullptr) return {-1, -1};
    const FPoint c = canvas->CanvasToView(
        FPoint{float(canvas->GetWidth() / 2 + x), float(canvas->GetHeight() / 2 + y)});
    const IPoint p = canvas->ViewToRoot(IPoint{RoundHalfAway(c.x), RoundHalfAway(c.y)});
    IPoint origin{};
    Main()->ClientToScreen(origin);  // the client area's own corner
    return {origin.x + p.x, origin.y + p.y};
  }
  // Painted cells of a layer.
  int Painted(int32_t index) {
    CCanvas* canvas = Canvas();
    auto* layer = canvas != nullptr ? dynamic_cast<CLayer*>(canvas->GetLayer(index)) : nullptr;
    if (layer == nullptr) return -1;
    int n = 0;
    for (int32_t y = 0; y < canvas->GetHeight(); ++y)
      for (int32_t x = 0; x < canvas->GetWidth(); ++x) {
        const PaintCell* cell = layer->Cells().PeekCell(x, y);
        n += cell != nullptr && (cell->colour >> 24) != 0 ? 1 : 0;
      }
    return n;
  }
  // Pixels of a row's thumbnail that are neither of the transparency checkerboard's greys.
  int ThumbnailInk(int32_t index) {
    CKV3LayerPane* pane = Panel();
    CWidget* row = pane != nullptr ? pane->FindRow(index) : nullptr;
    auto* thumb =
        row != nullptr ? dynamic_cast<CImWidget*>(row->FindChildById(ids::kThumbnail)) : nullptr;
    CImage* image = thumb != nullptr ? thumb->GetImage() : nullptr;
    if (image == nullptr || image->GetPixels() == nullptr) return -1;
    int n = 0;
    for (int32_t y = 0; y < image->GetHeight(); ++y)
      for (int32_t x = 0; x < image->GetWidth(); ++x) {
        const uint32_t p = reinterpret_cast<const uint32_t*>(
                               image->GetPixels())[y * image->GetPixelsPerRow() + x] |
                           0xFF000000u;
        n += p != 0xFFE0E0E0u && p != 0xFFF0F0F0u ? 1 : 0;
      }
    return n;
  }
  // Pixels of the main window, inside the rectangle around a canvas point, far from the paper's
  // own near-white.
  int WindowInk(IPoint centre, int radius) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!Capture(pixels, w, h)) return -1;
    IPoint origin{};
    Main()->ClientToScreen(origin);
    int n = 0;
    for (int y = centre.y - origin.y - radius; y < centre.y - origin.y + radius; ++y)
      for (int x = centre.x - origin.x - radius; x < centre.x - origin.x + radius; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const uint32_t p = pixels[static_cast<size_t>(y * w + x)];
        const int lowest = std::min({int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
        n += lowest < 150 ? 1 : 0;
      }
    return n;
  }
  // The main window's pixels in the square around a screen point.
  std::vector<uint32_t> Region(IPoint centre, int radius) {
    std::vector<uint32_t> pixels, out;
    int w = 0, h = 0;
    if (!Capture(pixels, w, h)) return out;
    IPoint origin{};
    Main()->ClientToScreen(origin);
    for (int y = centre.y - origin.y - radius; y < centre.y - origin.y + radius; ++y)
      for (int x = centre.x - origin.x - radius; x < centre.x - origin.x + radius; ++x)
        if (x >= 0 && y >= 0 && x < w && y < h)
          out.push_back(pixels[static_cast<size_t>(y * w + x)]);
    return out;
  }
  void ShootPanel(const char* file) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    CKV3LayerPane* pane = Panel();
    CPaletteWindow* own = pane != nullptr ? pane->GetPaletteWindow() : nullptr;
    if (own == nullptr || !Gtk().CaptureClient(own->GetHandle(), pixels, w, h))
      (void)Capture(pixels, w, h);
    appgui::SaveClientShot(pixels, w, h, file);
  }
  void ShootWindow(const char* file) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    (void)Capture(pixels, w, h);
    appgui::SaveClientShot(pixels, w, h, file);
  }
  // The names the rows' labels show, from the top row down.
  std::vector<std::u16string> RowLabels() {
    std::vector<std::u16string> out;
    CKV3LayerPane* pane = Panel();
    if (pane == nullptr || pane->GetList() == nullptr) return out;
    std::vector<std::pair<int32_t, CWidget*>> rows;
    for (int32_t i = 0; i < pane->GetList()->GetChildCount(); ++i)
      rows.push_back(
          {pane->GetList()->GetChild(i)->GetContentBounds().top, pane->GetList()->GetChild(i)});
    std::sort(rows.begin(), rows.end());
    for (const auto& row : rows) {
      auto* label = dynamic_cast<CTxWidget*>(row.second->FindChildById(ids::kNameLabel));
      gCString text;
      if (label != nullptr && label->IsVisible() != 0) label->GetText(text);
      out.emplace_back(text.Text(), static_cast<size_t>(text.GetLength()));
    }
    return out;
  }
  CStringPrompt* Prompt() {
    CKV3UIManager* ui = GetUiManager();
    auto* prompt = ui != nullptr
                       ? dynamic_cast<CStringPrompt*>(ui->GetPanel(101000, nullptr, 0, nullptr))
                       : nullptr;
    return prompt != nullptr && prompt->open != 0 ? prompt : nullptr;
  }
  IPoint PromptCancel() {
    CStringPrompt* prompt = Prompt();
    CWidget* cancel =
        prompt != nullptr ? prompt->GetRootWidget()->FindChildById(kPromptCancel) : nullptr;
    return cancel != nullptr ? appgui::PaneScreenPoint(*prompt, cancel) : IPoint{-1, -1};
  }
  void ShootPane(CKV3Pane* pane, const char* file) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    CPaletteWindow* own = pane != nullptr ? pane->GetPaletteWindow() : nullptr;
    if (own == nullptr || !Gtk().CaptureClient(own->GetHandle(), pixels, w, h))
      (void)Capture(pixels, w, h);
    appgui::SaveClientShot(pixels, w, h, file);
  }
  std::pair<std::u16string, std::u16string> PromptTexts() {
    CStringPrompt* prompt = Prompt();
    if (prompt == nullptr) return {u"(none)", u"(none)"};
    auto* label =
        dynamic_cast<CTxWidget*>(prompt->GetRootWidget()->FindChildById(kStringPromptText));
    gCString text, field;
    if (label != nullptr) label->GetText(text);
    if (prompt->GetField() != nullptr) prompt->GetField()->GetText(field);
    return {std::u16string(text.Text(), static_cast<size_t>(text.GetLength())),
            std::u16string(field.Text(), static_cast<size_t>(field.GetLength()))};
  }

 protected:
  bool Ready() override { return GetUiManager() != nullptr; }
};

// A click: the press and the release sent together, as a touchpad's tap comes, or the release
// after 100 ms of the press held with the program running.
void Click(std::vector<ScriptStep>& s, std::function<IPoint()> at, bool instant) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptPause(10));
  if (instant) {
    s.push_back(appgui::ScriptButton(1, true));
    s.push_back(appgui::ScriptButton(1, false));
    return;
  }
  auto pressed = std::make_shared<uint64_t>(0);
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptRun([pressed] { *pressed = plat::MicroClock(); }));
  s.push_back(appgui::ScriptWait([pressed] { return plat::MicroClock() - *pressed >= 100'000; }));
  s.push_back(appgui::ScriptButton(1, false));
}

// A stroke across the canvas, in steps of canvas pixels from its centre, the pointer resting
// over the canvas before the press; 25 ms between moves, as a tool takes a sample at most every
// 18 ms.
void Stroke(LayerApp& app, std::vector<ScriptStep>& s) {
  s.push_back(appgui::ScriptMove([&app] { return app.CanvasScreenPoint(-118, -20); }));
  s.push_back(appgui::ScriptMove([&app] { return app.CanvasScreenPoint(-120, -20); }));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  for (int i = 1; i <= 24; ++i) {
    auto since = std::make_shared<uint64_t>(0);
    s.push_back(appgui::ScriptWait([since] {
      const uint64_t now = plat::MicroClock();
      if (*since == 0) *since = now;
      return now - *since >= 25'000;
    }));
    s.push_back(
        appgui::ScriptMove([&app, i] { return app.CanvasScreenPoint(-120 + i * 10, -20 + i); }));
  }
  s.push_back(appgui::ScriptButton(1, false));
  s.push_back(appgui::ScriptWait([&app] { return app.Canvas()->GetStrokeActive() == 0; }));
  s.push_back(appgui::ScriptPause(20));
}

// The panel opened with the program's painting and one layer added above its paper layer.
void OpenPanelWithTwoLayers(LayerApp& app, std::vector<ScriptStep>& s) {
  s.push_back(appgui::ScriptMove([&app] {
    IPoint origin{};
    app.Main()->ClientToScreen(origin);
    return IPoint{origin.x + 200, origin.y + 300};
  }));
  s.push_back(appgui::ScriptRun([&app] {
    (void)app.GetUiManager()->HandleCommand(kToggleLayerPanel, nullptr, nullptr);
    (void)app.GetUiManager()->HandleCommand(kAddNewLayer, nullptr, nullptr);
    (void)app.Engine(engine_msg::kSelectTool, reinterpret_cast<void*>(uintptr_t{kToolOilPaint}), 1);
  }));
  s.push_back(appgui::ScriptWait([&app] { return app.PanelSettled() && app.Count() == 2; }));
  // Presses in the first seconds after the start never reach the canvas.
  s.push_back(appgui::ScriptPause(400));
}

struct Outcome {
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
};

// Plays the script into the program started with the files of `arguments` on its command line.
template <class Build>
Outcome Play(appgui::WindowTestStart& start, Build build,
             const std::vector<std::string>& arguments = {}) {
  Outcome out;
  start.BeforeApp();
  {
    LayerApp app;
    start.AppMade();
    app.input = &start.Input();
    gCArray<gCString> files;
    for (const std::string& file : arguments) {
      gCString text;
      EXPECT_EQ(text.AssignUtf8(file.c_str()), kStatusOk);
      EXPECT_EQ(files.Add(text), kStatusOk);
    }
    EXPECT_EQ(app.SetArguments(files), kStatusOk);
    build(app, app.script);
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    out.timedOut = app.timedOut;
    out.finished = app.finished;
    out.failedStep = app.failedStep;
  }
  start.EndSession();
  return out;
}

TEST(LayerPanelGui, ClickedRowsBecomeCurrentAndTheStrokeLandsOnTheChosenLayer) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  std::vector<int32_t> currents;
  int paintedTop = -1, paintedPaper = -1, inkTop = -1, inkPaper = -1, inkBefore = -1;
  const Outcome outcome = Play(start, [&](LayerApp& app, std::vector<ScriptStep>& s) {
    OpenPanelWithTwoLayers(app, s);
    // The paper layer's row at once, the new layer's for 100 ms, the paper's for 100 ms, the new
    // layer's at once.
    const std::pair<int32_t, bool> clicks[] = {{0, true}, {1, false}, {0, false}, {1, true}};
    for (const auto& [row, instant] : clicks) {
      Click(
          s, [&app, row = row] { return app.RowPart(row, ids::kThumbnail); }, instant);
      s.push_back(appgui::ScriptPause(20));
      s.push_back(appgui::ScriptRun([&] { currents.push_back(app.Current()); }));
    }
    s.push_back(appgui::ScriptRun([&] { inkBefore = app.ThumbnailInk(1); }));
    Stroke(app, s);
    s.push_back(appgui::ScriptRun([&] {
      paintedTop = app.Painted(1);
      paintedPaper = app.Painted(0);
      inkTop = app.ThumbnailInk(1);
      inkPaper = app.ThumbnailInk(0);
      app.ShootPanel("layer-panel-after-stroke.png");
      app.ShootWindow("layer-window-after-stroke.png");
    }));
  });
  EXPECT_FALSE(outcome.timedOut) << "stopped at step " << outcome.failedStep;
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(currents, (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_GT(paintedTop, 50) << "the stroke went onto the chosen layer";
  EXPECT_EQ(paintedPaper, 0) << "and not onto the paper layer";
  EXPECT_EQ(inkBefore, 0);
  EXPECT_GT(inkTop, 20) << "the painted layer's thumbnail shows the stroke";
  EXPECT_EQ(inkPaper, 0);
}

TEST(LayerPanelGui, AnUndoneDeletionAndAnUndoneAdjustmentShowOnTheCanvas) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  int painted = -1, deleted = -1, undone = -1, count = -1, adjusted = -1, adjustUndone = -1;
  std::vector<uint32_t> beforeAdjust, afterAdjust, afterAdjustUndo;
  // The pointer waits over the panel, so no brush outline stands over the stroke when it is read.
  const auto park = [](LayerApp& app, std::vector<ScriptStep>& s) {
    s.push_back(appgui::ScriptMove([&app] { return app.RowPart(0, ids::kThumbnail); }));
    s.push_back(appgui::ScriptPause(20));
  };
  const Outcome outcome = Play(start, [&](LayerApp& app, std::vector<ScriptStep>& s) {
    OpenPanelWithTwoLayers(app, s);
    Stroke(app, s);
    // Copied into the steps: this builder's locals are gone by the time they run.
    const std::function<IPoint()> strokeMiddle = [&app] { return app.CanvasScreenPoint(0, -8); };
    park(app, s);
    s.push_back(
        appgui::ScriptRun([&, strokeMiddle] { painted = app.WindowInk(strokeMiddle(), 30); }));
    Click(
        s, [&app] { return app.PanelButton(ids::kDeleteLayer); }, true);
    s.push_back(appgui::ScriptWait([&app] { return app.Count() == 1; }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&, strokeMiddle] {
      deleted = app.WindowInk(strokeMiddle(), 30);
      app.ShootWindow("layer-window-deleted.png");
    }));
    s.push_back(appgui::ScriptKey("Control_L", true));
    appgui::ScriptTap(s, {"z"});
    s.push_back(appgui::ScriptKey("Control_L", false));
    s.push_back(appgui::ScriptWait([&app] { return app.Count() == 2; }));
    park(app, s);
    s.push_back(appgui::ScriptRun([&, strokeMiddle] {
      undone = app.WindowInk(strokeMiddle(), 30);
      count = app.Count();
      app.ShootWindow("layer-window-deletion-undone.png");
    }));
    // A colour adjustment of the layer, pressed OK, then undone.
    s.push_back(appgui::ScriptRun([&, strokeMiddle] {
      beforeAdjust = app.Region(strokeMiddle(), 30);
      (void)app.GetUiManager()->HandleCommand(adjust_ids::kShowColour, nullptr, nullptr);
    }));
    s.push_back(appgui::ScriptWait([&app] {
      auto* dialog = dynamic_cast<CAdjustmentDlgBase*>(
          app.GetUiManager()->GetPanel(adjust_ids::kColourPane, nullptr, 0, nullptr));
      return dialog != nullptr && dialog->open != 0 && dialog->GetFadeState() == -1;
    }));
    s.push_back(appgui::ScriptRun([&] {
      auto* dialog = dynamic_cast<CAdjustmentDlgBase*>(
          app.GetUiManager()->GetPanel(adjust_ids::kColourPane, nullptr, 0, nullptr));
      float hue = 0.9f;  // near the slider's end: a large shift of the hue
      (void)dialog->HandleMessage(adjust_ids::kMsgControlValueChanged,
                                  reinterpret_cast<uint64_t>(dialog->FindControl(kColourHueSlider)),
                                  reinterpret_cast<uint64_t>(&hue), 1);
    }));
    Click(
        s,
        [&app] {
          auto* dialog = dynamic_cast<CAdjustmentDlgBase*>(
              app.GetUiManager()->GetPanel(adjust_ids::kColourPane, nullptr, 0, nullptr));
          CWidget* ok = dialog != nullptr && dialog->GetRootWidget() != nullptr
                            ? dialog->GetRootWidget()->FindChildById(adjust_ids::kOk)
                            : nullptr;
          return ok != nullptr ? appgui::PaneScreenPoint(*dialog, ok) : IPoint{-1, -1};
        },
        false);
    s.push_back(appgui::ScriptWait([&app] {
      auto* dialog = dynamic_cast<CAdjustmentDlgBase*>(
          app.GetUiManager()->GetPanel(adjust_ids::kColourPane, nullptr, 0, nullptr));
      return dialog == nullptr || dialog->open == 0;
    }));
    park(app, s);
    s.push_back(appgui::ScriptPause(10));
    s.push_back(appgui::ScriptRun([&, strokeMiddle] {
      afterAdjust = app.Region(strokeMiddle(), 30);
      adjusted = afterAdjust == beforeAdjust ? 0 : 1;
      app.ShootWindow("layer-window-adjusted.png");
    }));
    s.push_back(appgui::ScriptKey("Control_L", true));
    appgui::ScriptTap(s, {"z"});
    s.push_back(appgui::ScriptKey("Control_L", false));
    s.push_back(appgui::ScriptPause(40));
    s.push_back(appgui::ScriptRun([&, strokeMiddle] {
      afterAdjustUndo = app.Region(strokeMiddle(), 30);
      adjustUndone = afterAdjustUndo == beforeAdjust ? 1 : 0;
      app.ShootWindow("layer-window-adjustment-undone.png");
    }));
  });
  EXPECT_FALSE(outcome.timedOut) << "stopped at step " << outcome.failedStep;
  EXPECT_TRUE(outcome.finished);
  EXPECT_GT(painted, 100) << "the stroke shows";
  EXPECT_EQ(deleted, 0) << "the deleted layer's paint is gone from the canvas";
  EXPECT_EQ(count, 2);
  EXPECT_EQ(undone, painted) << "the undone deletion brings the paint back on the canvas";
  EXPECT_EQ(adjusted, 1) << "the adjustment changed the canvas";
  EXPECT_EQ(adjustUndone, 1) << "the undone adjustment takes the canvas back";
}

// The row menu's last entry opens the blend modes: chosen with the keys (the menu's own keyboard,
// as a menu shown by a click has nothing selected), the layer blends by the mode and its row
// shows the badge. The opacity dial and the name ask with their own texts.
TEST(LayerPanelGui, TheRowMenuChoosesABlendModeAndThePromptsSayWhatTheyAsk) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  uint32_t blend = 0;
  bool badgeShown = false;
  std::pair<std::u16string, std::u16string> opacityPrompt, namePrompt;
  const Outcome outcome = Play(start, [&](LayerApp& app, std::vector<ScriptStep>& s) {
    OpenPanelWithTwoLayers(app, s);
    Click(
        s, [&app] { return app.RowPart(1, ids::kRowMenuBox); }, true);
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptPause(10));
    // Up from nothing selected is the last entry; Right opens its sub-menu at "Normal", and
    // "Multiply" is the eighth entry.
    appgui::ScriptTap(s, {"Up", "Right"});
    s.push_back(appgui::ScriptPause(10));
    appgui::ScriptTap(s, {"Down"}, 7);
    s.push_back(appgui::ScriptRun([&app] { app.ShootWindow("layer-blend-menu.png"); }));
    appgui::ScriptTap(s, {"Return"});
    s.push_back(appgui::ScriptWait([&app] {
      LayerProp prop;
      prop.index = 1;
      (void)app.Engine(kMsgBlendMode, &prop, 0);
      return static_cast<uint32_t>(prop.value) == kMultiply;
    }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      LayerProp prop;
      prop.index = 1;
      (void)app.Engine(kMsgBlendMode, &prop, 0);
      blend = static_cast<uint32_t>(prop.value);
      CWidget* row = app.Panel()->FindRow(1);
      CWidget* badge = row != nullptr ? row->FindChildById(ids::kBadge) : nullptr;
      badgeShown = badge != nullptr && badge->IsVisible() != 0;
      app.ShootPanel("layer-panel-multiply.png");
    }));
    Click(
        s, [&app] { return app.RowPart(1, ids::kOpacityBox); }, false);
    s.push_back(appgui::ScriptWait([&app] { return app.Prompt() != nullptr; }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      opacityPrompt = app.PromptTexts();
      app.ShootPane(app.Prompt(), "layer-opacity-prompt.png");
    }));
    // Cancel, clicked: the prompt's window need not hold the keys.
    Click(
        s, [&app] { return app.PromptCancel(); }, true);
    s.push_back(appgui::ScriptWait([&app] { return app.Prompt() == nullptr; }));
    Click(
        s, [&app] { return app.RowPart(1, ids::kNameLabel); }, true);
    s.push_back(appgui::ScriptWait([&app] { return app.Prompt() != nullptr; }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      namePrompt = app.PromptTexts();
      app.ShootPane(app.Prompt(), "layer-name-prompt.png");
    }));
    Click(
        s, [&app] { return app.PromptCancel(); }, false);
    s.push_back(appgui::ScriptWait([&app] { return app.Prompt() == nullptr; }));
  });
  EXPECT_FALSE(outcome.timedOut) << "stopped at step " << outcome.failedStep;
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(blend, kMultiply);
  EXPECT_TRUE(badgeShown) << "a layer that does not blend normally shows its badge";
  EXPECT_EQ(opacityPrompt.first, u"Layer opacity (%):");
  EXPECT_EQ(opacityPrompt.second, u"100");
  EXPECT_EQ(namePrompt.first, u"Name:");
  EXPECT_EQ(namePrompt.second, u"Layer");
}

// A painting named on the command line is listed as soon as the panel opens (F7, as a person
// opens it); a painting opened while the panel stands is listed at once.
TEST(LayerPanelGui, APaintingOpenedIsListedAtOnce) {
  ScopedTempFolder folder;
  const std::string painting = folder.Path() + "/three layers.ptg";
  {
    // The painting made and saved by the program itself: three layers named Sky, Hill, Path.
    appgui::WindowTestStart maker;
    if (!maker.SkipReason().empty()) GTEST_SKIP() << maker.SkipReason();
    bool saved = false;
    const Outcome made = Play(maker, [&](LayerApp& app, std::vector<ScriptStep>& s) {
      s.push_back(appgui::ScriptRun([&] {
        const char16_t* names[] = {u"Sky", u"Hill", u"Path"};
        for (int32_t i = 0; i < 3; ++i) {
          if (i > 0) (void)app.GetUiManager()->HandleCommand(kAddNewLayer, nullptr, nullptr);
          gCString name(names[i]);
          LayerProp prop;
          prop.index = i;
          prop.text = &name;
          (void)app.Engine(kMsgLayerName, &prop, 1);
        }
        gCString file;
        (void)file.AssignUtf8(painting.c_str());
        CProjectInfo request;
        request.file = gCFRef(file);
        request.name = gCString(u"three");
        saved = app.Engine(engine_msg::kSavePainting, &request, 1) == 0;
      }));
    });
    ASSERT_TRUE(made.finished);
    ASSERT_TRUE(saved);
  }
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  std::vector<std::u16string> fromCommandLine, reopened;
  int32_t countReopened = -1;
  const Outcome outcome =
      Play(start,
           [&](LayerApp& app, std::vector<ScriptStep>& s) {
             s.push_back(appgui::ScriptWait([&app] { return app.Count() == 3; }));
             s.push_back(appgui::ScriptMove([&app] { return app.CanvasScreenPoint(-300, 0); }));
             s.push_back(appgui::ScriptPause(20));
             appgui::ScriptTap(s, {"F7"});
             s.push_back(appgui::ScriptWait([&app] { return app.PanelSettled(); }));
             s.push_back(appgui::ScriptPause(20));
             s.push_back(appgui::ScriptRun([&] {
               fromCommandLine = app.RowLabels();
               app.ShootPanel("layer-panel-command-line.png");
               // A new painting, then the file opened again, as File > Open ends.
               (void)app.GetUiManager()->HandleCommand(kAddNewLayer, nullptr, nullptr);
               gCString path;
               (void)path.AssignUtf8(painting.c_str());
               const gCFPath file(path);
               (void)app.GetUiManager()->OpenPainting(&file, 1);
             }));
             s.push_back(appgui::ScriptPause(30));
             s.push_back(appgui::ScriptRun([&] {
               reopened = app.RowLabels();
               countReopened = app.Count();
               app.ShootPanel("layer-panel-reopened.png");
             }));
           },
           {painting});
  EXPECT_FALSE(outcome.timedOut) << "stopped at step " << outcome.failedStep;
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(fromCommandLine, (std::vector<std::u16string>{u"Path", u"Hill", u"Sky"}));
  EXPECT_EQ(countReopened, 3);
  EXPECT_EQ(reopened, (std::vector<std::u16string>{u"Path", u"Hill", u"Sky"}));
}

}  // namespace layerpanelgui
