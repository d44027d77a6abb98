#pragma once
// The colour panes' world over the program's packed trees, skins and strings: a panel state
// manager for the panes' placement, a colour to open them on, a window that grows to hold the
// taller panes, and the window compared with a reviewed picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "support/GoldenImage.h"
#include "ui/controls/PackedWorld.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"

namespace pickerworld {

class PackedPickers : public controltest::PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    root_->SetBackgroundColour(0xFF3A4252u);
    root_->SetReady();
    states_ = std::make_unique<CKV3PanelStateManager>();
    GetUiDataManagers().SetPanelStates(states_.get());
    colour_.SetHLS(0.58f, 0.45f, 0.7f);
  }
  void TearDown() override {
    (void)ModalWidgets().RemoveAll();
    GetUiDataManagers().Clear();
    states_.reset();
    PackedControlResources::TearDown();
  }
  ::testing::AssertionResult Matches(const char* file) {
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    CImage shot(view.width, view.height);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < view.height; ++y)
      for (int32_t x = 0; x < view.width; ++x)
        out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }
  // The window grows as a user would drag it: the precise panes with their slider rows are
  // taller than the test window.
  void Grow(int32_t width, int32_t height) {
    backend_.InjectResize(window_->GetHandle(), width, height);
    plat::Message m;
    while (backend_.PeekMessage(m))
      if (m.id == plat::msg::Size) CWinWindow::DispatchWindowMessage(m);
    ASSERT_EQ(root_->GetHeight(), height);
  }
  void Place(CKV3Pane& pane, float x, float y) {
    ASSERT_EQ(pane.GetTransformWidget()->SetCentre({x, y}, 1, 0), 0u);
  }
  std::unique_ptr<CKV3PanelStateManager> states_;
  CColourValue colour_;
};

}  // namespace pickerworld
