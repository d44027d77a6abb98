// The stencils' cursor requests in the program as main() starts it: the interface's stencil host
// hands them to the UI manager, which has the cursor manager choose the cursor again.
#include <gtest/gtest.h>

#include "app/AppCursorHooks.h"
#include "app/HeadlessAppWorld.h"
#include "app/cursor/CursorInstall.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "ui/data/StencilUiData.h"

namespace stencilcursorstartup {
namespace {

// Notes each cursor update on its way to the cursor manager's own hooks.
class NotingCursorHooks final : public AppCursorHooks {
 public:
  void UpdateCursor(CWidget* widget, CImage* target, uint32_t redraw) override {
    ++updates;
    lastTarget = target;
    lastRedraw = redraw;
    live->UpdateCursor(widget, target, redraw);
  }
  void ApplySystemCursor() override { live->ApplySystemCursor(); }
  void UpdateToolCursor(CToolBase* tool, const PenState& sample, uint32_t painted) override {
    live->UpdateToolCursor(tool, sample, painted);
  }
  bool HasOutlinePoints() override { return live->HasOutlinePoints(); }
  void CloseOutline() override { live->CloseOutline(); }
  bool IsEntryChecked(uint32_t entry) override { return live->IsEntryChecked(entry); }
  void SetCursorStyle(uint32_t style) override { live->SetCursorStyle(style); }
  void SetFadeToolCursors(uint32_t on) override { live->SetFadeToolCursors(on); }
  void SetMagnifyPreciseCursors(uint32_t on) override { live->SetMagnifyPreciseCursors(on); }
  void SetPreciseCursorOpacity(int32_t opacity) override { live->SetPreciseCursorOpacity(opacity); }
  uint32_t CursorStyle() const override { return live->CursorStyle(); }
  uint32_t MagnifyPreciseCursors() const override { return live->MagnifyPreciseCursors(); }
  uint32_t PreciseCursorOpacity() const override { return live->PreciseCursorOpacity(); }

  int updates = 0;
  CImage* lastTarget = reinterpret_cast<CImage*>(1);
  uint32_t lastRedraw = 0;
  AppCursorHooks* live = DefaultAppCursorHooks();
};

class StencilCursorStartUp : public appworld::HeadlessAppWorld {
 protected:
  // main()'s order: the program's hooks, then the cursor manager's.
  void InstallProgramHooks() override {
    InstallHooks();
    InstallCursorManager();
  }
  void SetUp() override {
    HeadlessAppWorld::SetUp();
    ASSERT_NE(LiveCursorManager(), nullptr);
    noting_.live = GetAppCursorHooks();
    ASSERT_NE(noting_.live, DefaultAppCursorHooks());
    SetAppCursorHooks(&noting_);
  }
  void TearDown() override {
    SetAppCursorHooks(noting_.live);
    HeadlessAppWorld::TearDown();
    SetAppCursorHooks(nullptr);
  }

  NotingCursorHooks noting_;
};

TEST_F(StencilCursorStartUp, TheStencilHostHasTheCursorManagerChooseAgain) {
  ASSERT_EQ(GetStencilUiHost(), &TheUiStencilHost());
  GetStencilUiHost()->UpdateCursor();
  EXPECT_EQ(noting_.updates, 1);
  EXPECT_EQ(noting_.lastTarget, nullptr);
  EXPECT_EQ(noting_.lastRedraw, 1u);
}

// The view-move tool hands a pressed stencil to the transform overlay; while the stencil is
// being placed the press also updates the cursor, once; a placed one leaves it to the heartbeat.
TEST_F(StencilCursorStartUp, AStencilBeingPlacedUpdatesTheCursorAsTheMoveToolTakesIt) {
  auto* stencils = dynamic_cast<CKV3FrisketManager*>(ui_->GetManager(UiManagerSlot::kStencil));
  ASSERT_NE(stencils, nullptr);
  auto* stencil = new CFrisketWidget();
  stencil->SetManager(stencils);
  ASSERT_EQ(stencils->InsertFrisket(stencil, 1.0f, 0.0f, {}), kStatusOk);
  (void)engine_->HandleMessage(engine_msg::kSelectTool, 0, 4910, 0);
  uint32_t tool = 0;
  (void)engine_->HandleMessage(engine_msg::kCurrentToolId, 0, reinterpret_cast<uint64_t>(&tool), 0);
  ASSERT_EQ(tool, 4910u);
  for (uint32_t placing : {1u, 0u}) {
    noting_.updates = 0;
    stencils->SetPlacing(placing);
    CWidget* handled = nullptr;
    EXPECT_EQ(CKV3FrisketManager::OnFrisketPressed(stencils, stencil, handled, {1, 1}), kStatusOk);
    EXPECT_EQ(handled, stencil) << placing;
    EXPECT_EQ(noting_.updates, placing == 1 ? 1 : 0) << placing;
  }
  stencils->SetPlacing(0);
}

}  // namespace
}  // namespace stencilcursorstartup
