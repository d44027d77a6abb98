// The sticker menu in the program's own window: three stickers of the packed sample sheet are
// placed on a sticker layer, a right click made at the X server on the topmost opens the real
// popup menu 128750 through the menu manager, "Send to back" chosen with the keys moves that
// sticker to the bottom of the layer, and Undo puts it back on top. The placed stickers leave
// the painting changed: the close clears that, or the save question would hold the window open.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientShot.h"
#include "WindowTestStart.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"

namespace stickermenugui {

constexpr uint32_t kUndoCommand = 0xB2DFA09Du;

class StickerMenuApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || GetUiManager() == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    ++idles;
    plat::SleepMs(10);
    if (idles > 2000) return Finish(main, "the steps did not finish in time");
    switch (step) {
      case 0: {
        if (idles < 20) return ticked;
        CStickerManager* manager = nullptr;
        (void)engine->HandleMessage(stickermsg::kManager, 0, reinterpret_cast<uint64_t>(&manager),
                                    0);
        if (manager == nullptr) return Finish(main, "no sticker manager");
        uint32_t sheets = 0;  // the first ask scans the library
        (void)manager->HandleMessage(stickermsg::kLibraryCount, 0,
                                     reinterpret_cast<uint64_t>(&sheets), 0);
        if (sheets == 0) return Finish(main, "the library holds no sheet");
        const float cx = float(canvas->GetWidth()) / 2, cy = float(canvas->GetHeight()) / 2;
        for (int32_t i = 0; i < 3; ++i) {
          StickerAddRequest request;
          request.sheetIndex = 0;
          request.sticker = i;
          request.x = cx + float(i - 1) * 40.0f;
          request.y = cy;
          request.scale = 0.5f;
          const gCStatus placed = manager->AddStickerToCanvas(request);
          if (placed != kStatusOk) {
            failure = "a sample sticker could not be placed: " + std::to_string(placed);
            return Finish(main, nullptr);
          }
        }
        order.push_back(Order(canvas));
        // The topmost sticker's centre, on the screen.
        FPoint at{cx + 40.0f, cy};
        canvas->CanvasToView(&at);
        IPoint screen = canvas->ViewToRoot(IPoint{int32_t(at.x), int32_t(at.y)});
        IPoint origin{0, 0};
        main->ClientToScreen(origin);
        screen = {screen.x + origin.x, screen.y + origin.y};
        target = screen;
        x->MoveTo(screen.x, screen.y);
        step = 1;
        wait = idles + 30;
        return ticked;
      }
      case 1:
        // The pointer is sent again until the server has it there.
        if (idles < wait) return ticked;
        {
          int px = 0, py = 0;
          if (!gtk.GetPointerPosition(px, py) || px != target.x || py != target.y) {
            x->MoveTo(target.x, target.y);
            wait = idles + 5;
            return ticked;
          }
        }
        x->Button(3, true);
        x->Button(3, false);
        // The open menu holds the pointer and keys, and no idle pass need come while it is up:
        // its keys are typed from beside the loop, once the loop has seen the menu open (before,
        // they would reach the main window). From no selection Up reaches the last entry the
        // menu lets one choose ("Send backward"), once more "Send to back"; greyed and
        // separator rows are passed over. The pointer then moves over the window, so the loop
        // wakes after the menu has gone.
        typist = std::thread([this, away = IPoint{target.x + 300, target.y + 200}] {
          while (!menuSeen && !done) plat::SleepMs(10);
          for (const char* key : {"Up", "Up", "Return"}) {
            keys.Key(key, true);
            plat::SleepMs(30);
            keys.Key(key, false);
            plat::SleepMs(120);
          }
          for (int i = 0; i < 40 && !done; ++i) {
            keys.MoveTo(away.x + (i & 1), away.y);
            plat::SleepMs(50);
          }
        });
        step = 2;
        wait = idles + 500;
        return ticked;
      case 2:
        if (!gtk.PopupMenuOpen()) {
          if (idles > wait) return Finish(main, "the right click opened no menu");
          return ticked;
        }
        if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus())
          if (const plat::PopupMenu* menu = menus->CurrentMenu()) {
            for (const plat::PopupMenuItem& item : menu->items) {
              labels.push_back(item.label);
              enabled.push_back(item.enabled);
            }
          }
        menuSeen = true;
        step = 4;
        wait = idles + 500;
        return ticked;
      case 4: {
        const std::string now = Order(canvas);
        if (now == order.back() && idles < wait) return ticked;
        order.push_back(now);
        (void)GetUiManager()->HandleCommand(kUndoCommand, nullptr, nullptr);
        step = 5;
        wait = idles + 300;
        return ticked;
      }
      case 5: {
        const std::string now = Order(canvas);
        if (now == order.back() && idles < wait) return ticked;
        order.push_back(now);
        return Finish(main, nullptr);
      }
      default:
        return ticked;
    }
  }

  // The placed stickers bottom first, by their index on the sheet.
  static std::string Order(CCanvas* canvas) {
    auto* layer = dynamic_cast<CStickerLayer*>(canvas->GetCurrentLayer());
    if (layer == nullptr) return "no sticker layer";
    std::string out;
    for (int32_t i = 0; i < layer->GetStickerCount(); ++i)
      out += std::to_string(layer->GetPlacedSticker(i)->stickerIndex);
    return out;
  }

  XTestInput* x = nullptr;
  // A connection of its own for the keys typed beside the loop.
  XTestInput keys;
  std::thread typist;
  std::atomic<bool> done{false};
  std::atomic<bool> menuSeen{false};
  std::string failure;
  std::vector<std::string> order;
  std::vector<std::string> labels;
  std::vector<bool> enabled;

 private:
  gCStatus Finish(CWinWindow* main, const char* why) {
    if (why != nullptr) failure = why;
    done = true;
    if (x != nullptr) x->Key("Escape", true), x->Key("Escape", false);
    if (CDWXBackbone* engine = GetEngine())
      engine->GetProjectInfo().modified = 0;  // closes without asking to save
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
    return kStatusOk;
  }
  int32_t idles = 0;
  int32_t step = 0;
  int32_t wait = 0;
  IPoint target{};
};

TEST(StickerMenuGui, ARightClickOnAStickerOpensItsMenuAndSendToBackIsUndone) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  StickerMenuApp app;
  app.x = &start.Input();
  if (!app.keys.Open()) GTEST_SKIP() << "no second X test connection";
  start.AppMade();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  app.done = true;
  if (app.typist.joinable()) app.typist.join();
  ASSERT_TRUE(app.failure.empty()) << app.failure;
  // The menu of the topmost of three: its ordering rows, "to front" and "forward" greyed.
  ASSERT_EQ(app.labels.size(), 13u);
  EXPECT_EQ(app.labels[6], "Delete sticker");
  EXPECT_FALSE(app.enabled[8]);
  EXPECT_FALSE(app.enabled[9]);
  EXPECT_TRUE(app.enabled[11]);
  EXPECT_TRUE(app.enabled[12]);
  ASSERT_EQ(app.order.size(), 3u);
  EXPECT_EQ(app.order[0], "012");
  EXPECT_EQ(app.order[1], "201") << "the topmost went to the back";
  EXPECT_EQ(app.order[2], "012") << "and undo put it back";
}

}  // namespace stickermenugui
