// The cursor manager as the program wires it: the UI manager makes it (step 3 of its managers)
// with the engine's canvas, the cursor commands and script commands reach it, the menus read its
// rows, the window's cursor request for shape 6 reaches ApplySystemCursor, and the hooks of the
// canvas and the selection tool answer through it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppCursorHooks.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/CursorInstall.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/gCMessageBox.h"
#include "platform/headless/HeadlessBackend.h"

namespace cursorwiring {
namespace {

class CursorWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's own settings file stays out of it: a new user's settings.
    char pattern[] = "/tmp/kv-cursorwiring-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    config = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old != nullptr) oldConfig = old;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    InstallHooks();
    InstallCursorManager();
    SetMessageBoxHost(&boxes);
    ASSERT_EQ(app->InitInstance(), 0u);
    ASSERT_EQ(app->StartUp(), kStatusOk);
    ui = app->GetUiManager();
    ASSERT_NE(ui, nullptr);
  }
  void TearDown() override {
    app->ShutDownEngine();
    app.reset();
    SetUiManagerMaker(UiManagerSlot::kCursor, {});
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
    if (oldConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
  }
  std::string config, oldConfig;
  uint32_t Command(uint32_t id) { return ui->HandleCommand(id, nullptr, nullptr); }

  plat::HeadlessBackend backend;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CDWXApp> app;
  CKV3UIManager* ui = nullptr;
};

TEST_F(CursorWiring, TheUiManagerMakesTheManagerWithTheEnginesCanvas) {
  CKV2CursorManager* live = LiveCursorManager();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(ui->GetManager(UiManagerSlot::kCursor), live);
  EXPECT_EQ(live->GetCanvas(), app->GetEngine()->GetCanvas());
  EXPECT_EQ(live->GetCursorStyle(), 1u);
  EXPECT_NE(GetAppCursorHooks(), DefaultAppCursorHooks());
  // The UI manager's end takes it away; the hooks then answer as without it.
  app->ShutDownEngine();
  EXPECT_EQ(LiveCursorManager(), nullptr);
  EXPECT_FALSE(GetAppCursorHooks()->IsEntryChecked(0xB2DFA126u));
}

TEST_F(CursorWiring, TheCursorCommandsAndTheirMenuRows) {
  CKV2CursorManager* live = LiveCursorManager();
  ASSERT_NE(live, nullptr);
  struct Row {
    uint32_t command;
    uint32_t style;
  };
  for (const Row& row : {Row{0xB2DFA125u, 0}, Row{0xB2DFA127u, 2}, Row{0xB2DFA126u, 1}}) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(Command(row.command), 0u);
    EXPECT_EQ(live->GetCursorStyle(), row.style);
    for (uint32_t entry = 0xB2DFA125u; entry <= 0xB2DFA127u; ++entry)
      EXPECT_EQ(ui->IsMenuEntryChecked(0xB2DFA124u, entry), entry == row.command) << entry;
  }
  EXPECT_FALSE(ui->IsMenuEntryChecked(0xB2DFA124u, 0xB2DFA128u));
  EXPECT_EQ(Command(0xB2DFA128u), 0u);
  EXPECT_EQ(live->GetFade(), 1u);
  EXPECT_TRUE(ui->IsMenuEntryChecked(0xB2DFA124u, 0xB2DFA128u));
  EXPECT_EQ(Command(0xB2DFA128u), 0u);
  EXPECT_EQ(live->GetFade(), 0u);
  EXPECT_EQ(Command(0xB2DFA129u), 0u);
  EXPECT_EQ(live->GetMagnify(), 1u);
  EXPECT_TRUE(ui->IsMenuEntryChecked(0xB2DFA124u, 0xB2DFA129u));
  // Another list's row is not the cursor manager's.
  EXPECT_FALSE(ui->IsMenuEntryChecked(100050u, 0xB2DFA129u));
}

TEST_F(CursorWiring, TheScriptCommandsSetTheOptions) {
  CKV2CursorManager* live = LiveCursorManager();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(ui->HandleScriptCommand(0xB2DFA1BBu, reinterpret_cast<void*>(uintptr_t{2}), ui), 0u);
  EXPECT_EQ(live->GetCursorStyle(), 2u);
  uint32_t on = 1;
  EXPECT_EQ(ui->HandleScriptCommand(0xB2DFA1BCu, &on, ui), 0u);
  EXPECT_EQ(live->GetFade(), 1u);
  EXPECT_EQ(ui->HandleScriptCommand(0xB2DFA1BDu, &on, ui), 0u);
  EXPECT_EQ(live->GetMagnify(), 1u);
  // A null flag changes nothing.
  EXPECT_EQ(ui->HandleScriptCommand(0xB2DFA1BDu, nullptr, ui), 0u);
  EXPECT_EQ(live->GetMagnify(), 1u);
  // The settings pages read back what the manager holds.
  EXPECT_EQ(ui->GetCursorStyle(), 2u);
  EXPECT_EQ(ui->GetMagnifyPreciseCursor(), 1u);
  EXPECT_EQ(ui->GetPreciseCursorOpacity(), static_cast<uint32_t>(live->GetPreciseOpacity()));
}

TEST_F(CursorWiring, TheWindowsCursorRequestForShapeSixReachesTheManager) {
  CKV2CursorManager* live = LiveCursorManager();
  ASSERT_NE(live, nullptr);
  live->SetForeignCursorKind(7);
  app->SetCursorShape(6);
  app->ApplyCustomCursor();
  EXPECT_EQ(backend.CurrentCursorShape(), plat::CursorShape::Hand);
  // Without the manager the arrow.
  SetLiveCursorManager(nullptr);
  app->ApplyCustomCursor();
  EXPECT_EQ(backend.CurrentCursorShape(), plat::CursorShape::Arrow);
  SetLiveCursorManager(live);
}

TEST_F(CursorWiring, TheCanvasAndSelectionHooksAnswerThroughTheManager) {
  CKV2CursorManager* live = LiveCursorManager();
  ASSERT_NE(live, nullptr);
  CanvasInterfaceHost* canvasHost = GetCanvasInterfaceHost();
  SelectionOutlineHost* outline = GetSelectionOutlineHost();
  EXPECT_NE(outline, DefaultSelectionOutlineHost());
  EXPECT_FALSE(canvasHost->HasOutlinePoints());
  // Without a painting the canvas has no view: the outline keeps nothing.
  outline->AppendOutlinePoint(FPoint{10.0f, 10.0f}, 0);
  EXPECT_EQ(outline->OutlinePointCount(), live->GetOutlinePoints().Count());
  EXPECT_NE(GetCanvasViewOverlayHost(), DefaultCanvasViewOverlayHost());
}

}  // namespace
}  // namespace cursorwiring
