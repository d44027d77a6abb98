/*
 * Runs the toolkit's window and backdrop code on an in-memory backend, so that a test can look at
 * pixels and focus messages without a display. SetUp makes the backend active before it creates
 * the application and the window, and takes the window's root as root_. Screen reads back from the
 * backend while Image reads the backdrop's own buffer. TearDown clears the hooks and globals, the
 * active backend last.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "framework/shell/CApp.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"

namespace widgettest {

// The application's broadcasts, as the focus messages reach it.
class BroadcastLog : public CApp {
 public:
  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t) override {
    // Other ids are dropped, so a test can compare the whole list with just the two messages it
    // expects.
    if (id == 0xF0000000u || id == 0xF0000001u) messages.emplace_back(id, a);
    return 0;
  }
  std::vector<std::pair<uint32_t, uint64_t>> messages;
};

// A headless main window whose root is a backdrop made by the toolkit's factory.
class BackdropWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<BroadcastLog>();
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(64, 48, gCString(u"backdrop"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override {
    SetMainWindow(nullptr);
    window_->Destroy();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }

  // The pixels the window last received.
  std::vector<uint32_t> Screen(plat::WindowId handle) {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(backend_.ReadPixels(handle, pixels, width, height));
    return pixels;
  }
  std::vector<uint32_t> Screen() { return Screen(window_->GetHandle()); }
  // The window image as it stands.
  std::vector<uint32_t> Image(CBackdrop& backdrop) {
    plat::PixelView view;
    EXPECT_TRUE(backdrop.GetWindowImage(view));
    std::vector<uint32_t> out;
    // Rows are copied without their padding: with width 64 and a stride of 80, 16 pixels are
    // skipped per row, and pixel (x, y) lands at y * width + x.
    for (int y = 0; y < view.height; ++y)
      out.insert(out.end(), view.pixels + y * view.stride,
                 view.pixels + y * view.stride + view.width);
    return out;
  }

  plat::HeadlessBackend backend_;
  std::unique_ptr<BroadcastLog> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
};

}  // namespace widgettest
