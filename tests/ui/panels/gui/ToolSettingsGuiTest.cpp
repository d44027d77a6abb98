// The tool settings panel in a real window over the real engine, driven at the X server: the
// airbrush's weight slider dragged by its thumb changes the tool's weight.
#include <gtest/gtest.h>

#include <memory>

#include "SidePanelGuiDrag.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolMessages.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/panels/CKV3ToolSettingsPane.h"

namespace toolsettingsgui {
namespace {

class ToolSettingsGui : public sidepanelgui::EngineSidePanelGui {
 protected:
  // The panel shows a tool owned by the engine, so it is destroyed before the base class resets
  // the engine.
  void RemoveTargets() override {
    pane_.reset();
    EngineSidePanelGui::RemoveTargets();
  }
  // Asks the engine for its current tool at each call; without one the answer is -1, which fails
  // the test's lower bound.
  float Weight() {
    CToolBase* tool = Tool();
    return tool != nullptr ? tool->GetProperty(kPropWeight) : -1.0f;
  }
  std::unique_ptr<CKV3ToolSettingsPane> pane_;
};

TEST_F(ToolSettingsGui, DraggingTheWeightSliderChangesTheAirbrush) {
  (void)engine_->HandleMessage(engine_msg::kSelectTool, 0, 4914, 1);
  CToolBase* tool = Tool();
  ASSERT_NE(tool, nullptr);
  // Set before the pane exists, so the slider opens with its thumb at 0.2 and has room to move
  // right.
  ASSERT_EQ(tool->SetProperty(kPropWeight, 0.2f), kStatusOk);
  pane_ = std::make_unique<CKV3ToolSettingsPane>();
  ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(*pane_));
  CKV4Slider* slider = nullptr;
  // Entries can be null, and a control of another type leaves the slider null for the assertion
  // below to catch.
  for (CKV2Control* c : pane_->PropertyControls())
    if (c != nullptr && c->GetControlId() == kPropWeight) slider = dynamic_cast<CKV4Slider*>(c);
  ASSERT_NE(slider, nullptr);
  CWidget* thumb = slider->GetWidget()->FindChildById(CKV4Slider::kThumbId);
  ASSERT_NE(thumb, nullptr);
  // Sixteen steps of 5 pixels make 80; HeldDrag returns after the button is released, so the
  // weight can be read directly.
  ASSERT_NO_FATAL_FAILURE(HeldDrag(ScreenPoint(*pane_, thumb), {5, 0}, 16));
  // From 0.2 the weight must gain more than 0.25; the bound leaves the exact slider length open.
  EXPECT_GT(Weight(), 0.45f) << "80 pixels to the right of a fifth";
  EXPECT_FLOAT_EQ(Weight(), slider->GetPosition()) << "the slider and the tool agree";
}

}  // namespace
}  // namespace toolsettingsgui
