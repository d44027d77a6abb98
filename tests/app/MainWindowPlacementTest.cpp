// The main window's placement kept from one start to the next under a window manager's frame:
// the settings keep the frame's corner, and the next start puts the window back where it stood
// rather than a frame lower and further right each time.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
#include "app/MainWindowPlan.h"
#include "framework/core/MonitorQueries.h"
#include "framework/core/gCFPath.h"
#include "framework/shell/CWinWindow.h"
#include "ui/data/CKV3PersistencyManager.h"

namespace mainwindowplace {

constexpr plat::Insets kFrame{1, 20, 1, 1};

class FramedAppWorld : public appworld::HeadlessAppWorld {
 protected:
  void SetUp() override {
    backend_.SetFrameInsets(kFrame);
    HeadlessAppWorld::SetUp();
  }
};

TEST_F(FramedAppWorld, TheSavedPlaceIsTheFramesCornerAndTheNextStartPutsTheWindowBackThere) {
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  ASSERT_NE(main, nullptr);
  // The person moved the window: its frame's corner at (150, 10).
  ASSERT_EQ(main->SetPosition(150, 10, 0), 0u);
  IRect client;
  main->GetClientRect(client);
  ASSERT_EQ(client.left, 150 + kFrame.left);
  ASSERT_EQ(client.top, 10 + kFrame.top);

  gCFRef path;
  ASSERT_EQ(CKV3PersistencyManager::GetSettingsFile(&path, 1, 0), kStatusOk);
  gCString text;
  path.GetPath(&text);
  ASSERT_EQ(ui_->SavePreferences(text, 1), kStatusOk);
  auto* settings =
      dynamic_cast<CKV3PersistencyManager*>(ui_->GetManager(UiManagerSlot::kPersistency));
  ASSERT_NE(settings, nullptr);
  IPoint origin{-1, -1}, size{-1, -1};
  ASSERT_EQ(settings->ReadBlob(0xFF003F87u, &origin), kStatusOk);
  ASSERT_EQ(settings->ReadBlob(0xFF003F86u, &size), kStatusOk);
  EXPECT_EQ(origin, (IPoint{150, 10}));
  EXPECT_EQ(size, (IPoint{client.right - client.left, client.bottom - client.top}));

  // The next start, from what was kept, with the frame the system tells of.
  MainWindowStart start;
  start.position = origin;
  start.positionStored = true;
  start.size = size;
  start.frame = {kFrame.left, kFrame.top, kFrame.right, kFrame.bottom};
  const MainWindowPlan plan = PlanMainWindow(start, GetMonitorHost(), kFrame.top);
  EXPECT_EQ(plan.rect, client);
  EXPECT_EQ(plan.flags & 6u, 0u) << "placed where it was kept";
}

}  // namespace mainwindowplace
