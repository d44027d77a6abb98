// A filter plug-in run from the real menu: the program starts with settings of its own whose
// user plug-in folder holds our test plug-ins, the current layer is given a pattern, a right
// click made at the X server on the canvas opens the canvas menu, its Filters sub-menu lists the
// scanned filters by category, "Invert" chosen there runs through the runner program and inverts
// the layer's colours cell by cell, and Undo brings the pattern back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientShot.h"
#include "OwnLockFolder.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/host/FilterRunSession.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"

namespace filtermenugui {

constexpr uint32_t kUndoCommand = 0xB2DFA09Du;
// The patterned square at the layer's top left.
constexpr int32_t kSide = 48;

uint32_t PatternColour(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 5 % 256) << 16 |
         static_cast<uint32_t>(y * 3 % 256) << 8 | static_cast<uint32_t>((x + 2 * y) % 256);
}

class FilterMenuApp final : public CDWXApp {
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
    if (idles > 3000) return Finish(main, "the steps did not finish in time");
    switch (step) {
      case 0: {
        if (idles < 20) return ticked;
        if (!FindInvert(engine)) return Finish(main, nullptr);
        auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
        if (layer == nullptr) return Finish(main, "the current layer is not a paint layer");
        for (int32_t row = 0; row < kSide; ++row)
          for (int32_t column = 0; column < kSide; ++column) {
            const IRect one{column, row, column + 1, row + 1};
            const PaintCell cell{PatternColour(column, row), 0, 0, 0};
            CPaintCellNav nav(&layer->Cells(), &one);
            nav.Fill(&cell);
          }
        seen.push_back(Colours(canvas));
        FPoint at{float(canvas->GetWidth()) / 2, float(canvas->GetHeight()) / 2};
        canvas->CanvasToView(&at);
        IPoint screen = canvas->ViewToRoot(IPoint{int32_t(at.x), int32_t(at.y)});
        IPoint origin{0, 0};
        main->ClientToScreen(origin);
        target = {screen.x + origin.x, screen.y + origin.y};
        x->MoveTo(target.x, target.y);
        step = 1;
        wait = idles + 30;
        return ticked;
      }
      case 1: {
        if (idles < wait) return ticked;
        int px = 0, py = 0;
        if (!gtk.GetPointerPosition(px, py) || px != target.x || py != target.y) {
          x->MoveTo(target.x, target.y);
          wait = idles + 5;
          return ticked;
        }
        x->Button(3, true);
        x->Button(3, false);
        // The open menu holds the pointer and keys: they are typed from beside the loop. From no
        // selection Up reaches the last entry, "Filters"; Right opens it on its one category and
        // Right again on that category's first filter, Down walks to "Invert".
        typist = std::thread([this, downs = invertRow] {
          plat::SleepMs(800);
          std::vector<const char*> sequence{"Up", "Right", "Right"};
          for (int32_t i = 0; i < downs; ++i) sequence.push_back("Down");
          sequence.push_back("Return");
          for (const char* key : sequence) {
            if (done) return;
            keys.Key(key, true);
            plat::SleepMs(30);
            keys.Key(key, false);
            plat::SleepMs(250);
          }
          for (int i = 0; i < 80 && !done; ++i) {
            keys.MoveTo(target.x + 300 + (i & 1), target.y + 100);
            plat::SleepMs(50);
          }
        });
        step = 2;
        wait = idles + 500;
        return ticked;
      }
      case 2:
        if (!gtk.PopupMenuOpen()) {
          if (idles > wait) return Finish(main, "the right click opened no menu");
          return ticked;
        }
        ReadMenu();
        step = 3;
        wait = idles + 1500;
        return ticked;
      case 3: {
        const std::vector<uint32_t> now = Colours(canvas);
        if (now == seen.back() && idles < wait) return ticked;
        seen.push_back(now);
        step = 5;
        wait = idles + 40;
        return ticked;
      }
      case 5: {
        // The inverted square as the window shows it, for a person to look at.
        if (idles < wait) return ticked;
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (gtk.CaptureClient(main->GetHandle(), pixels, w, h))
          appgui::SaveClientShot(pixels, w, h, "filter-menu-inverted.png");
        (void)GetUiManager()->HandleCommand(kUndoCommand, nullptr, nullptr);
        step = 4;
        wait = idles + 300;
        return ticked;
      }
      case 4: {
        const std::vector<uint32_t> now = Colours(canvas);
        if (now == seen.back() && idles < wait) return ticked;
        seen.push_back(now);
        return Finish(main, nullptr);
      }
      default:
        return ticked;
    }
  }

  // The row of "Invert" among the shown filters of its category, asked of the registry as the
  // menu asks it.
  bool FindInvert(CDWXBackbone* engine) {
    uint32_t categories = 0;
    (void)engine->HandleMessage(kMsgFilterCategoryCount, 0, reinterpret_cast<uint64_t>(&categories),
                                0);
    if (categories != 1) {
      gCFolderRef own;
      (void)CKV3FileLocationManager::GetDefaultFolder(kLocationFilterPlugins, &own, 0);
      gCString path;
      own.GetPath(&path);
      const gCByteString bytes = path.ToUtf8();
      failure = "the scan found " + std::to_string(categories) + " categories, not 1, in " +
                std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
      return false;
    }
    FilterCategoryRecord category;
    (void)engine->HandleMessage(kMsgFilterCategory, 0, reinterpret_cast<uint64_t>(&category), 0);
    int32_t row = 0;
    for (int32_t j = 0; j < category.count; ++j) {
      FilterEntryRecord entry;
      entry.filter = j;
      (void)engine->HandleMessage(kMsgFilterEntry, 0, reinterpret_cast<uint64_t>(&entry), 0);
      if (entry.incompatible != 0 || entry.name.IsEmpty()) continue;
      if (entry.name == gCString(u"Invert")) {
        invertRow = row;
        return true;
      }
      ++row;
    }
    failure = "the scan found no Invert filter";
    return false;
  }

  void ReadMenu() {
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    const plat::PopupMenu* menu = menus != nullptr ? menus->CurrentMenu() : nullptr;
    if (menu == nullptr || menu->items.empty()) return;
    const plat::PopupMenuItem& last = menu->items.back();
    topLabel = last.label;
    if (last.subMenu == nullptr || last.subMenu->items.empty()) return;
    const plat::PopupMenuItem& category = last.subMenu->items.front();
    categoryLabel = category.label;
    if (category.subMenu == nullptr) return;
    for (const plat::PopupMenuItem& item : category.subMenu->items)
      filterLabels.push_back(item.label);
  }

  static std::vector<uint32_t> Colours(CCanvas* canvas) {
    std::vector<uint32_t> out;
    auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
    if (layer == nullptr) return out;
    for (int32_t row = 0; row < kSide; ++row)
      for (int32_t column = 0; column < kSide; ++column) {
        const PaintCell* cell = layer->Cells().PeekCell(column, row);
        out.push_back(cell != nullptr ? cell->colour : 0u);
      }
    return out;
  }

  XTestInput* x = nullptr;
  // A connection of its own for the keys typed beside the loop.
  XTestInput keys;
  std::thread typist;
  std::atomic<bool> done{false};
  std::string failure;
  int32_t invertRow = -1;
  std::vector<std::vector<uint32_t>> seen;
  std::string topLabel, categoryLabel;
  std::vector<std::string> filterLabels;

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

TEST(FilterMenuGui, InvertChosenFromTheCanvasMenuRunsThroughTheRunnerAndUndoes) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput x;
  if (!x.Open()) GTEST_SKIP() << "no X test extension";
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  // The user's folder of the file location for filters.
  const std::filesystem::path plugins = folder.Path() + "/data/Kolvane/Content/Filters";
  std::filesystem::create_directories(plugins);
  std::filesystem::copy_file(std::string(testpaths::kRunFixtures) + "/run_filters.8bf",
                             plugins / "run_filters.8bf");
  SetFilterRunnerCommand({testpaths::kFilterRunner});
  appgui::OwnLockFolder lockFolder;
  FilterMenuApp app;
  app.x = &x;
  if (!app.keys.Open()) GTEST_SKIP() << "no second X test connection";
  lockFolder.PutBack();
  InstallHooks();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  app.done = true;
  if (app.typist.joinable()) app.typist.join();
  SetFilterRunnerCommand({});
  ASSERT_TRUE(app.failure.empty()) << app.failure;
  EXPECT_EQ(app.topLabel, "Filters");
  EXPECT_EQ(app.categoryLabel, "Kolvane Tests");
  ASSERT_GE(app.invertRow, 0);
  ASSERT_LT(static_cast<size_t>(app.invertRow), app.filterLabels.size());
  EXPECT_EQ(app.filterLabels[static_cast<size_t>(app.invertRow)], "Invert");
  ASSERT_EQ(app.seen.size(), 3u);
  const std::vector<uint32_t>& before = app.seen[0];
  ASSERT_EQ(before.size(), static_cast<size_t>(kSide * kSide));
  std::vector<uint32_t> inverted;
  for (uint32_t c : before) inverted.push_back((c & 0xFF000000u) | (~c & 0x00FFFFFFu));
  EXPECT_EQ(app.seen[1], inverted) << "the filter inverts every colour, alpha kept";
  EXPECT_EQ(app.seen[2], before) << "and undo brings the pattern back";
}

}  // namespace filtermenugui
