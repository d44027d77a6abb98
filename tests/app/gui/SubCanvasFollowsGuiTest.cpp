// A canvas view beside the painting in the program's own window, driven through the X test
// extension: an oil stroke painted on the canvas, the painting's undo and a full redraw of
// the painting each reach the open view as the program sends them, and the view's picture
// follows the canvas every time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CanvasScriptApp.h"
#include "OwnLockFolder.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/ScopedEnvironment.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/CSubCanvasReference.h"

namespace subcanvasfollows {

using FollowApp = appgui::CanvasScriptApp;
using appgui::MoveTo;
using appgui::Pause;
using appgui::Press;
using appgui::Reading;

constexpr uint32_t kAddView = 0xB2DFA052u;
constexpr uint32_t kStrokeEnded = 0xFF000011u;
constexpr uint32_t kPixelsStepped = 0xFF001082u;
constexpr uint32_t kRedrawAll = 0xFF001001u;
constexpr uint32_t kMarker = 0xFFFF00FFu;

// One more of the interface's objects: it hears what every pane hears, in the same walk.
class NoticeListener final : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    if (id == kStrokeEnded || id == kPixelsStepped || id == kRedrawAll) heard.push_back(id);
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }
  std::vector<uint32_t> heard;
};

std::vector<uint32_t> Pixels(const CImage* image) {
  std::vector<uint32_t> out;
  if (image == nullptr) return out;
  CImNav nav(const_cast<CImage*>(image));
  for (int32_t y = 0; y < image->GetHeight() && nav.IsLocked(); ++y)
    for (int32_t x = 0; x < image->GetWidth(); ++x) out.push_back(nav.Row(y)[x]);
  return out;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// What the view's picture would be if drawn whole from the canvas now.
std::vector<uint32_t> WholeRedraw(CSubCanvasReference* view) {
  CImage* shown = view->GetImageWidget()->GetImage();
  CImage fresh(shown->GetWidth(), shown->GetHeight());
  if (view->DrawWholeImage(&fresh, view->GetImage()) != kStatusOk) return {};
  return Pixels(&fresh);
}

// What the script saw at one point: the messages heard so far, the view's picture and how far
// it stands from a whole redraw, and whether a flush was still owed.
struct Seen {
  int strokeEnds = 0, steps = 0, redraws = 0;
  int changedFromStart = -1;
  int canvasChanged = -1;
  int offWhole = -1;
  int markers = -1;
  bool pendingEmpty = false;
};

TEST(SubCanvasFollowsGui, AViewFollowsACanvasStrokeItsUndoAndAFullRedraw) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  // Settings of their own: what an earlier window test of the program saved at its quit (its
  // tool, a pane left open over the canvas) must not meet this one's stroke.
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  bool timedOut = false, finished = false, opened = false;
  Seen stroke, undone, redrawn;
  std::vector<uint32_t> start, canvasStart;
  appgui::OwnLockFolder lockFolder;
  {
    FollowApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    std::unique_ptr<NoticeListener> listener;
    CSubCanvasReference* view = nullptr;
    const auto look = [&](Seen& seen) {
      if (view == nullptr || listener == nullptr) return;
      seen.strokeEnds = listener->Count(kStrokeEnded);
      seen.steps = listener->Count(kPixelsStepped);
      seen.redraws = listener->Count(kRedrawAll);
      const std::vector<uint32_t> now = Pixels(view->GetImageWidget()->GetImage());
      seen.changedFromStart = Differing(now, start);
      seen.canvasChanged = Differing(Pixels(app.Canvas()->GetDisplayImage()), canvasStart);
      seen.offWhole = Differing(now, WholeRedraw(view));
      seen.markers = 0;
      for (uint32_t p : now) seen.markers += p == kMarker ? 1 : 0;
      const IRect pending = view->GetPending();
      seen.pendingEmpty = !(pending.left < pending.right && pending.top < pending.bottom);
    };
    auto& s = app.script;
    s.push_back(Pause(400));
    s.push_back(Reading([&] {
      (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolOilPaint, 1);
      CKV3UIManager* ui = app.GetUiManager();
      auto* manager =
          dynamic_cast<CKV3ReferenceManager*>(ui->GetManager(UiManagerSlot::kReference));
      if (manager == nullptr || ui->HandleCommand(kAddView, nullptr, nullptr) != 0) return;
      view = dynamic_cast<CSubCanvasReference*>(manager->At(manager->Count() - 1));
      if (view == nullptr || view->GetPaletteWindow() == nullptr) return;
      opened = true;
    }));
    // The pane's window takes its size as it opens; it is moved once it has it (loaded, a fixed
    // pause moved it before, by a wrong height, over the stroke's way).
    s.push_back(appgui::WaitUntil([&] {
      if (view == nullptr || view->GetPaletteWindow() == nullptr) return true;
      IRect frame{};
      view->GetPaletteWindow()->GetClientRect(frame);
      return frame.right - frame.left >= 100 && frame.bottom - frame.top >= 100;
    }));
    IPoint target{};
    s.push_back(Reading([&] {
      if (view == nullptr) return;
      // Into the main window's lower left corner, away from the stroke over the centre.
      IRect client{};
      GetMainWindow()->GetClientRect(client);
      IRect frame{};
      view->GetPaletteWindow()->GetClientRect(frame);
      target = {client.left + 20, client.bottom - (frame.bottom - frame.top) - 20};
      (void)view->GetPaletteWindow()->SetPosition(target.x, target.y, 1);
      listener = std::make_unique<NoticeListener>();
      start = Pixels(view->GetImageWidget()->GetImage());
      canvasStart = Pixels(app.Canvas()->GetDisplayImage());
    }));
    s.push_back(appgui::WaitUntil([&] {
      if (view == nullptr || view->GetPaletteWindow() == nullptr) return true;
      IRect frame{};
      view->GetPaletteWindow()->GetClientRect(frame);
      return std::abs(frame.left - target.x) <= 2 && std::abs(frame.top - target.y) <= 2;
    }));
    s.push_back(Pause(60));
    s.push_back(MoveTo(-158, -40));
    s.push_back(MoveTo(-160, -40));
    s.push_back(Press(true));
    s.push_back(Pause(10));
    for (int i = 1; i <= 16; ++i) {
      s.push_back(MoveTo(-160 + 20 * i, -40 + 5 * i));
      s.push_back(appgui::Hold(25));
    }
    s.push_back(Press(false));
    // The painting's display catches up with a laid stroke on the program's own time: loaded,
    // a reading 60 passes on still saw only the first dab drawn.
    s.push_back(appgui::WaitUntil([&] {
      return canvasStart.empty() ||
             Differing(Pixels(app.Canvas()->GetDisplayImage()), canvasStart) > 5000;
    }));
    s.push_back(Pause(60));
    s.push_back(Reading([&] { look(stroke); }));
    // The painting's undo, as the menu and the shortcut give it.
    s.push_back(Reading([&] {
      if (view != nullptr) (void)app.GetUiManager()->HandleCommand(view_ids::kUndoCommand, 0, 0);
    }));
    s.push_back(Pause(60));
    s.push_back(Reading([&] { look(undone); }));
    // A picture gone stale by other means: only a full redraw of the painting mends it.
    s.push_back(Reading([&] {
      if (view == nullptr) return;
      CImage* shown = view->GetImageWidget()->GetImage();
      CImNav nav(shown);
      for (int32_t y = 0; y < shown->GetHeight() && nav.IsLocked(); ++y)
        for (int32_t x = 0; x < shown->GetWidth(); ++x) nav.Row(y)[x] = kMarker;
      (void)app.GetEngine()->HandleMessage(engine_msg::kRenderAgain, 0, 0, 1);
    }));
    s.push_back(Pause(60));
    s.push_back(Reading([&] {
      look(redrawn);
      listener.reset();
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    // A script cut short leaves the listener registered with an interface that is gone.
    (void)listener.release();
  }
  session.reset();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(finished);
  ASSERT_TRUE(opened) << "no view opened";
  ASSERT_FALSE(start.empty());

  EXPECT_GE(stroke.strokeEnds, 1) << "the stroke's end never reached the interface";
  EXPECT_TRUE(stroke.pendingEmpty) << "the view still owes a redraw after the stroke";
  EXPECT_GT(stroke.canvasChanged, 200) << "the stroke did not paint the canvas";
  EXPECT_GT(stroke.changedFromStart, 30) << "the view does not show the stroke";
  EXPECT_EQ(stroke.offWhole, 0) << "the view's picture is not the canvas's";

  EXPECT_GE(undone.steps, 1) << "the undo step's notice never reached the interface";
  EXPECT_TRUE(undone.pendingEmpty);
  EXPECT_EQ(undone.offWhole, 0) << "the view kept the undone stroke";
  EXPECT_LT(undone.changedFromStart, stroke.changedFromStart / 4);

  EXPECT_GE(redrawn.redraws, 1) << "the full redraw never reached the interface";
  EXPECT_EQ(redrawn.markers, 0) << "the view was not redrawn whole";
  EXPECT_EQ(redrawn.offWhole, 0);
}

}  // namespace subcanvasfollows
