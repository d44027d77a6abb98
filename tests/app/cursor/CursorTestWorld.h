#pragma once
// The cursor manager's world: the headless backend, the real application with its engine, the
// main window's backdrop and the canvas view with a painting, the engine's real tools, and a
// pen whose tip the test puts down. The manager is made after the window, as the UI manager
// makes it once the backdrop exists, and answers the cursor question as a live UI object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/CursorInstall.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"

namespace cursortest {

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// The tablet's pen: down while the test says so. `onPositionRead` runs after each read of
// where it is, so a test can move the hand on while the program is reading it.
class TestPen final : public CTabletManager {
 public:
  uint32_t IsPenDown() override { return down; }
  void GetPenPosition(IPoint& out) override {
    CTabletManager::GetPenPosition(out);
    if (onPositionRead) onPositionRead();
  }
  uint32_t down = 0;
  std::function<void()> onPositionRead;
};

class CursorApp final : public CDWXApp {
 public:
  CTabletManager* GetTabletManager() override { return &pen; }
  TestPen pen;
};

// The UI objects' answer for a widget lying over the canvas, as a stencil gives it.
class OverlayAnswer final : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kMsgWhichCursor && b != 0 && reinterpret_cast<CWidget*>(a) == widget && widget)
      *reinterpret_cast<int32_t*>(b) = answer;
    return CKV3UIBaseObject::HandleMessage(id, a, b, flag);
  }
  CWidget* widget = nullptr;
  int32_t answer = cursor_id::kPassThrough;
};

class CursorWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    // The UI manager makes no manager of its own here: the test's is the only one answering.
    SetUiManagerMaker(UiManagerSlot::kCursor, {});
    app = std::make_unique<CursorApp>();
    InstallHooks();
    SetMessageBoxHost(&boxes);
    ASSERT_EQ(app->InitInstance(), 0u);
    ASSERT_EQ(app->StartUp(), kStatusOk);
    engine = app->GetEngine();
    ASSERT_NE(engine, nullptr);
    backdrop = CDWXBackdrop::CreateMain();
    ASSERT_NE(backdrop, nullptr);
    const gCString title(u"cursor");
    ASSERT_EQ(app->CreateMainWindow(backdrop, -1, 640, 480, &title, 0), 0u);
    window = dynamic_cast<CWinWindow*>(GetMainWindow());
    ASSERT_NE(window, nullptr);
    app->GetUiManager()->SetBackdrop(backdrop);
    canvas = engine->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->AttachView(nullptr), kStatusOk);
    CProjectInfo painting(400, 300, gCString(u"cursor"), gCString(), nullptr);
    ASSERT_EQ(engine->HandleMessage(engine_msg::kNewPainting, 0, Ptr(&painting), 1), 0);
    view = canvas->GetViewWidget();
    ASSERT_NE(view, nullptr);
    // The program's hooks, answered by this manager: the view's repaint draws its outline.
    InstallCursorManager();
    SetUiManagerMaker(UiManagerSlot::kCursor, {});
    manager = std::make_unique<CKV2CursorManager>(canvas);
    ASSERT_EQ(manager->Init(nullptr), kStatusOk);
    SetLiveCursorManager(manager.get());
    UseTool(kToolOilPaint);
  }
  void TearDown() override {
    for (uint32_t key : held) backend.InjectKey(key, false);
    for (uint32_t button : pressed) backend.InjectButton(button, false);
    PenValues().eraserEnd = 0;
    manager.reset();
    if (window != nullptr) {
      SetMainWindow(nullptr);
      window->Destroy();
    }
    app->ShutDownEngine();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app.reset();
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  CToolBase* UseTool(uint32_t id) {
    CToolBase* tool = engine->FindTool(static_cast<int32_t>(id), 1);
    canvas->SetCurrentTool(tool);
    return tool;
  }
  void Key(uint32_t key, bool down) {
    backend.InjectKey(key, down);
    if (down) held.push_back(key);
  }
  void Button(uint32_t button, bool down) {
    backend.InjectButton(button, down);
    if (down) pressed.push_back(button);
  }
  // The choice for the canvas view, starting from `preset`.
  int32_t Choice(CWidget* sender = nullptr, int32_t preset = cursor_id::kNone) {
    int32_t answer = preset;
    manager->ChooseCursor(sender != nullptr ? sender : view, &answer);
    return answer;
  }
  // The pointer over a point of the view (view coordinates).
  void PointerAtView(FPoint p) {
    IPoint root{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
    view->LocalToRoot(root);
    int x = 0, y = 0;
    (void)backend.GetClientOrigin(window->GetHandle(), x, y);
    backend.WarpPointer(x + root.x, y + root.y);
  }

  plat::HeadlessBackend backend;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CursorApp> app;
  CDWXBackbone* engine = nullptr;
  CDWXBackdrop* backdrop = nullptr;
  CWinWindow* window = nullptr;
  CCanvas* canvas = nullptr;
  CWidget* view = nullptr;
  std::unique_ptr<CKV2CursorManager> manager;
  std::vector<uint32_t> held;
  std::vector<uint32_t> pressed;
};

}  // namespace cursortest
