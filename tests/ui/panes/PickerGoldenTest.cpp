// The colour panes as they draw from the packed resources: the precise colour pane in each of
// its seven modes, its floating form, the floating colour picker and the custom colour frame,
// compared with reviewed pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/image/CImage.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/controls/PackedWorld.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV2CustomColour.h"
#include "ui/panes/CKV3FloatingColourPicker.h"
#include "ui/panes/CKV3FloatingPreciseColourPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace pickergolden {

class PickerGoldens : public controltest::PackedControlResources {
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

TEST_F(PickerGoldens, PreciseColourPaneInEveryMode) {
  Grow(kWidth, 600);
  for (uint32_t mode = 0; mode < 7; ++mode) {
    SCOPED_TRACE(mode);
    CKV3PreciseColourPane pane;
    pane.destroyWhenClosed = 0;
    ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour_), nullptr), 0u);
    Place(pane, 320, 300);
    ASSERT_EQ(pane.SetMode(mode), 0u);
    const std::string file = "precise-mode-" + std::to_string(mode) + ".png";
    EXPECT_TRUE(Matches(file.c_str()));
    (void)pane.Close(0, 0, 0);
  }
}

TEST_F(PickerGoldens, FloatingPreciseColourPane) {
  Grow(kWidth, 600);
  CKV3FloatingPreciseColourPane pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour_), nullptr), 0u);
  Place(pane, 320, 300);
  EXPECT_TRUE(Matches("floating-precise.png"));
  (void)pane.Close(0, 0, 0);
}

TEST_F(PickerGoldens, FloatingColourPicker) {
  CKV3FloatingColourPicker picker;
  ASSERT_EQ(picker.Create(nullptr, root_, 0), 0u);
  // As during the press: opened on the colour, the diamond and pointers drawn, shown.
  ASSERT_EQ(picker.OnOpening(0, 0, reinterpret_cast<uint64_t>(&colour_)), 0u);
  picker.PlaceIndicators();
  picker.GetTransformWidget()->SetVisible(1, 0);
  Place(picker, 320, 200);
  EXPECT_TRUE(Matches("floating-picker.png"));
}

TEST_F(PickerGoldens, CustomColourFrame) {
  CKV2CustomColour frame;
  ASSERT_EQ(frame.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(frame.Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("custom-colour.png"));
  (void)frame.Close(0, 0, 0);
}

}  // namespace pickergolden
