#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "content/stickers/selection/SelectionTool.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/gCFPath.h"
#include "platform/headless/HeadlessBackend.h"

namespace play2answers {

// The UI manager with its stream commands written down.
class StreamManager final : public CKV3UIManager {
 public:
  uint32_t HandleStreamCommand(uint32_t id, void* parameters) override {
    gCString path;
    static_cast<const gCFPath*>(parameters)->GetPath(&path);
    heard.push_back(std::to_string(id) + " " + std::string(path.ToUtf8().CStr()));
    return answer;
  }
  std::vector<std::string> heard;
  uint32_t answer = 0;
};

class ScriptPlayAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
  }
  void TearDown() override {
    SetUiHost(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
};

TEST_F(ScriptPlayAnswers, ImportByPathRunsTheFileImportWithThePath) {
  AppScriptInterfaceHost& host = TheAppScriptInterfaceHost();
  // Without a UI manager nothing is imported.
  SetUiHost(nullptr);
  EXPECT_EQ(host.RunImportFromPath(0xB2DFA1DFu, gCString(u"/pictures/a.png")), kStatusOk);
  StreamManager manager;
  SetUiHost(&manager);
  EXPECT_EQ(host.RunImportFromPath(0xB2DFA1DFu, gCString(u"/pictures/a.png")), kStatusOk);
  manager.answer = 16;
  EXPECT_EQ(host.RunImportFromPath(0xB2DFA1DFu, gCString(u"/pictures/b.png")), 16u);
  EXPECT_EQ(manager.heard,
            (std::vector<std::string>{std::to_string(0xB2DFA1DFu) + " /pictures/a.png",
                                      std::to_string(0xB2DFA1DFu) + " /pictures/b.png"}));
}

TEST_F(ScriptPlayAnswers, AStencilOrStickerWithoutItsTargetIsRefused) {
  AppScriptInterfaceHost& host = TheAppScriptInterfaceHost();
  // Without a UI manager there is no stencil manager to make the played stencil.
  SetUiHost(nullptr);
  EXPECT_FALSE(host.HasFrisketManager());
  EXPECT_EQ(host.AddFrisketFromScript(ScriptPendingFrisket(), nullptr), kStatusBadParameter);
  // A paint layer is no sticker layer.
  CLayer paint;
  EXPECT_EQ(host.TransformSticker(&paint, 0, ScriptStickerTransform()), kStatusBadParameter);
}

// The selection shapes reach the selection tool's own playback: a tool without a canvas refuses
// each shape there, and any other tool is passed over.
TEST_F(ScriptPlayAnswers, SelectionShapesGoToTheSelectionTool) {
  AppScriptInterfaceHost& host = TheAppScriptInterfaceHost();
  CSelectionTool selection;
  ASSERT_EQ(selection.Initialise(), kStatusOk);
  gCArray<FPoint> points;
  for (const FPoint p : {FPoint{1, 1}, FPoint{9, 1}, FPoint{5, 8}}) ASSERT_EQ(points.Add(p), 0);
  const FPoint corners[4] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
  EXPECT_EQ(host.SelectPolygon(&selection, points, 0), kStatusBadParameter);
  EXPECT_EQ(host.SelectQuad(&selection, corners, 0), kStatusBadParameter);
  EXPECT_EQ(host.SelectEllipse(&selection, FPoint{5, 5}, 3, 2, 0, 0), kStatusBadParameter);
  EXPECT_EQ(host.SelectMagicWand(&selection, FPoint{5, 5}, 0), kStatusBadParameter);
  EXPECT_EQ(host.SelectPolygon(nullptr, points, 0), kStatusOk);
}

}  // namespace play2answers
