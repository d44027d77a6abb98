// A selection edit held on a scrap canvas, in the started program: the scrap canvas finishes it
// before its own pen work, the selection tool has its combine mode back, and the edit's own end
// then has nothing left to finish.
#include <gtest/gtest.h>

#include <functional>

#include "HeadlessAppWorld.h"
#include "content/stencils/CScrapCanvas.h"
#include "content/stickers/selection/SelectionTool.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "framework/core/gCArray.h"

namespace scrapselectionedit {
namespace {

class ScrapSelectionEditStartUp : public appworld::HeadlessAppWorld {
 protected:
  CSelectionTool* SelectionTool() {
    gCArray<CToolBase*>* tools = nullptr;
    (void)engine_->HandleMessage(engine_msg::kToolList, 0, reinterpret_cast<uint64_t>(&tools), 0);
    if (tools == nullptr) return nullptr;
    for (CToolBase* tool : *tools)
      if (auto* selection = dynamic_cast<CSelectionTool*>(tool)) return selection;
    return nullptr;
  }
};

TEST_F(ScrapSelectionEditStartUp, TheScrapFinishesAHeldEditBeforeEachPenCall) {
  CanvasContentHost* content = GetCanvasContentHost();
  ASSERT_NE(content, DefaultCanvasContentHost());
  CSelectionTool* tool = SelectionTool();
  ASSERT_NE(tool, nullptr);
  const uint32_t mode = tool->GetCombineMode();
  struct Row {
    const char* call;
    std::function<gCStatus(CScrapCanvas&)> run;
  };
  const Row rows[] = {{"down",
                       [](CScrapCanvas& c) {
                         return c.PenDown({10.0f, 10.0f});
                       }},
                      {"move",
                       [](CScrapCanvas& c) {
                         return c.PenMove({10.0f, 10.0f});
                       }},
                      {"up", [](CScrapCanvas& c) {
                         return c.PenUp({10.0f, 10.0f});
                       }}};
  for (const Row& row : rows) {
    CScrapCanvas scrap;
    tool->SetHomeCanvas(&scrap);
    content->BeginSelectionEdit(tool);
    ASSERT_NE(scrap.GetPendingEdit(), nullptr) << row.call;
    EXPECT_EQ(tool->GetCombineMode(), kCombineSubtract) << row.call;
    // No owner pane: the press is swallowed, after the edit is finished.
    EXPECT_EQ(row.run(scrap), kStatusOk) << row.call;
    EXPECT_EQ(scrap.GetPendingEdit(), nullptr) << row.call;
    EXPECT_EQ(tool->GetCombineMode(), mode) << row.call;
    content->FinishSelectionEdit(tool);
    EXPECT_EQ(tool->GetCombineMode(), mode) << row.call;
    tool->SetHomeCanvas(nullptr);
  }
  // The next edit is held again, on the painting's canvas this time, and ends as it should.
  CCanvas* painting = engine_->GetCanvas();
  ASSERT_NE(painting, nullptr);
  content->BeginSelectionEdit(tool);
  EXPECT_NE(painting->GetPendingEdit(), nullptr);
  EXPECT_EQ(tool->GetCombineMode(), kCombineSubtract);
  content->FinishSelectionEdit(tool);
  EXPECT_EQ(painting->GetPendingEdit(), nullptr);
  EXPECT_EQ(tool->GetCombineMode(), mode);
}

}  // namespace
}  // namespace scrapselectionedit
