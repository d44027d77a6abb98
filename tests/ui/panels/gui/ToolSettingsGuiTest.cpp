// The tool settings panel in a real window over the real engine, driven at the X server: the
// airbrush's weight slider dragged by its thumb changes the tool's weight.
#include <gtest/gtest.h>

#include <memory>

#include "SidePanelGuiDrag.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/panels/CKV3ToolSettingsPane.h"

namespace toolsettingsgui {
namespace {

uint64_t Tg(const void* p) { return reinterpret_cast<uint64_t>(p); }

class SettingsGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
};

class QuietSettingsEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus, const gCString&) override {}
};

class ToolSettingsGui : public sidepanelgui::SidePanelGui {
 protected:
  void InstallTargets() override {
    RegisterBrushTools();
    SetEngineHost(&errors_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
    CProjectInfo painting(300, 200, gCString(u"gui"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0, Tg(&painting), 1), 0);
    SetUiHost(&host_);
  }
  void RemoveTargets() override {
    pane_.reset();
    SetUiHost(nullptr);
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
  }
  float Weight() {
    CToolBase* tool = nullptr;
    (void)engine_->HandleMessage(engine_msg::kCurrentTool, 0, Tg(&tool), 0);
    return tool != nullptr ? tool->GetProperty(kPropWeight) : -1.0f;
  }
  QuietSettingsEngineHost errors_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget view_;
  SettingsGuiHost host_;
  std::unique_ptr<CKV3ToolSettingsPane> pane_;
};

TEST_F(ToolSettingsGui, DraggingTheWeightSliderChangesTheAirbrush) {
  (void)engine_->HandleMessage(engine_msg::kSelectTool, 0, 4914, 1);
  CToolBase* tool = nullptr;
  (void)engine_->HandleMessage(engine_msg::kCurrentTool, 0, Tg(&tool), 0);
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->SetProperty(kPropWeight, 0.2f), kStatusOk);
  pane_ = std::make_unique<CKV3ToolSettingsPane>();
  ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(*pane_));
  CKV4Slider* slider = nullptr;
  for (CKV2Control* c : pane_->PropertyControls())
    if (c != nullptr && c->GetControlId() == kPropWeight) slider = dynamic_cast<CKV4Slider*>(c);
  ASSERT_NE(slider, nullptr);
  CWidget* thumb = slider->GetWidget()->FindChildById(CKV4Slider::kThumbId);
  ASSERT_NE(thumb, nullptr);
  ASSERT_NO_FATAL_FAILURE(HeldDrag(ScreenPoint(*pane_, thumb), {5, 0}, 16));
  EXPECT_GT(Weight(), 0.45f) << "80 pixels to the right of a fifth";
  EXPECT_FLOAT_EQ(Weight(), slider->GetPosition()) << "the slider and the tool agree";
}

}  // namespace
}  // namespace toolsettingsgui
