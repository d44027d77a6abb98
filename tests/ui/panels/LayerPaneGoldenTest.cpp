// The layer panel as the program draws it from its packed resources: a painting with a group,
// a hidden, a locked and a blended layer and a dial at 35 %, under a green and a grey tint.
#include <gtest/gtest.h>

#include <memory>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "support/ScopedEnvironment.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panes/DialogTestSupport.h"

namespace layerpanegolden {
namespace {

uint64_t G(const void* p) { return reinterpret_cast<uint64_t>(p); }

class TintHost : public dialogtest::DialogHost {
 public:
  uint32_t GetInterfaceTint() const override { return tintColour; }
  uint32_t tintColour = 0xFF3C8C50u;
};

class GoldenEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus, const gCString&) override {}
};

class LayerPaneGolden : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    RegisterBrushTools();
    SetEngineHost(&errors_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
    CProjectInfo painting(400, 300, gCString(u"golden"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0, G(&painting), 1), 0);
    Message(kMsgAddLayer, -1, 0.0f, 0);  // 1
    Message(kMsgAddLayer, 1, 0.0f, 0);   // a group around nothing yet
    int32_t count = 0;
    (void)engine_->HandleMessage(kMsgLayerCount, 0, G(&count), 0);
    Prop(kMsgLayerOpacity, 1, 0.35f, 0);
    Prop(kMsgBlendMode, 1, 0.0f, static_cast<int32_t>(3000000194u));
    Prop(kMsgLayerVisibility, 0, 0.0f, 0);
    Prop(kMsgLockAll, 1, 1.0f, 1);
    gCString name(u"Sketch");
    LayerProp named;
    named.index = 1;
    named.text = &name;
    (void)engine_->HandleMessage(kMsgLayerName, 0, G(&named), 1);
  }
  void TearDown() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    DialogWorld::TearDown();
  }
  void Message(uint32_t id, int32_t b, float, int32_t) {
    (void)engine_->HandleMessage(id, 0, static_cast<uint64_t>(b), 1);
  }
  void Prop(uint32_t id, int32_t index, float number, int32_t value) {
    LayerProp prop;
    prop.index = index;
    prop.number = number;
    prop.value = value;
    (void)engine_->HandleMessage(id, 0, G(&prop), 1);
  }

  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
  TintHost host_;
  GoldenEngineHost errors_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget view_;
  std::unique_ptr<CKV3LayerPane> pane_;
};

TEST_F(LayerPaneGolden, GroupsBadgesLocksAndADialUnderTwoTints) {
  const struct {
    uint32_t tint;
    const char* file;
  } cases[] = {{0xFF3C8C50u, "layer-panel-green.png"}, {0xFF9A9A9Au, "layer-panel-grey.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    host_.tintColour = c.tint;
    pane_ = Make<CKV3LayerPane>();
    ASSERT_TRUE(pane_);
    ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    EXPECT_TRUE(Matches(c.file));
    pane_.reset();
  }
}

}  // namespace
}  // namespace layerpanegolden
