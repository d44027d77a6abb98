#pragma once
// What the display tests of the canvas share: the GTK backend for one test and a main window
// showing a canvas.
#include <memory>
#include <string>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"

// The GTK backend active with the toolkit's backdrops, undone at the end.
class CanvasGtkSession {
 public:
  CanvasGtkSession() {
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) return;
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
  }
  ~CanvasGtkSession() {
    if (!backend_) return;
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  CanvasGtkSession(const CanvasGtkSession&) = delete;
  CanvasGtkSession& operator=(const CanvasGtkSession&) = delete;
  bool Ready() const { return backend_ != nullptr; }
  std::string error;

 private:
  std::unique_ptr<plat::Backend> backend_;
};

// The application's main window: a backdrop of the desk colour whose canvas view child (id 5)
// fills it and takes the pointer, with `canvas` set up for a painting of the given size and
// attached to that view.
inline gCStatus OpenCanvasWindow(CAppBase& app, CCanvas& canvas, const gCString& title,
                                 IPoint windowSize, uint32_t desk, IPoint paintingSize) {
  auto* root = new CBackdrop();
  root->SetBackgroundColour(desk);
  gCStatus status = app.CreateMainWindow(root, -1, windowSize.x, windowSize.y, &title, 0);
  if (status != 0) {
    delete root;
    return status;
  }
  auto* view = new CWidget();
  view->SetId(kCanvasViewWidgetId);
  view->SetClickThreshold(1);
  (void)view->SetSize(windowSize.x, windowSize.y, 0);
  status = root->AddChild(view, 0);
  if (status != 0) {
    delete view;
    return status;
  }
  status = canvas.Init();
  CProjectInfo painting;
  painting.width = static_cast<uint32_t>(paintingSize.x);
  painting.height = static_cast<uint32_t>(paintingSize.y);
  if (status == 0) status = canvas.SetUp(&painting);
  if (status == 0) status = canvas.AttachView(nullptr);
  return status;
}
