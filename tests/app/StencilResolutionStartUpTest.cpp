// The stencil manager the started program made asks the engine for the painting's resolution,
// which the rulers' graduations in inches and centimetres are drawn from.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"

namespace stencilresolution {
namespace {

using StencilResolutionStartUp = appworld::HeadlessAppWorld;

TEST_F(StencilResolutionStartUp, TheManagerAnswersThePaintingsResolution) {
  auto* stencils = dynamic_cast<CKV3FrisketManager*>(ui_->GetManager(UiManagerSlot::kStencil));
  ASSERT_NE(stencils, nullptr);
  for (float ppi : {150.0f, 300.0f, 72.0f}) {
    (void)engine_->HandleMessage(engine_msg::kResolution, 0, reinterpret_cast<uint64_t>(&ppi), 1);
    float set = 0;
    (void)engine_->HandleMessage(engine_msg::kResolution, 0, reinterpret_cast<uint64_t>(&set), 0);
    ASSERT_FLOAT_EQ(set, ppi);
    EXPECT_DOUBLE_EQ(stencils->GetDocumentResolution(), ppi);
  }
}

}  // namespace
}  // namespace stencilresolution
