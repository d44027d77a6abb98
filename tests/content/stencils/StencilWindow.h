#pragma once
#include <memory>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

// A 1200 x 800 window whose canvas view and stencil container (child 7) both cover it, over a
// 1000 x 600 painting at zoom 1 seen in the view rectangle (100, 100)-(1100, 700).
struct StencilWindow {
  gCStatus Make() {
    root = std::make_unique<CBackdrop>();
    gCStatus status = root->SetSize(1200, 800, 0);
    view = new CWidget();
    if (status == kStatusOk) status = view->SetSize(1200, 800, 0);
    if (status == kStatusOk) status = root->AddChild(view, 0);
    container = new CWidget();
    container->SetId(7);
    if (status == kStatusOk) status = container->SetSize(1200, 800, 0);
    if (status == kStatusOk) status = root->AddChild(container, 0);
    canvas = std::make_unique<CCanvas>();
    if (status == kStatusOk) status = canvas->Init();
    CProjectInfo painting;
    painting.width = 1000;
    painting.height = 600;
    if (status == kStatusOk) status = canvas->SetUp(&painting);
    if (status == kStatusOk) status = canvas->AttachView(view);
    canvas->SetZoom(1.0f);
    canvas->SetRotation(0.0f);
    canvas->SetViewRect({100, 100, 1100, 700});
    return status;
  }
  // The canvas goes before the window that holds its view.
  void Clear() {
    canvas.reset();
    root.reset();
  }

  std::unique_ptr<CBackdrop> root;
  CWidget* view = nullptr;
  CWidget* container = nullptr;
  std::unique_ptr<CCanvas> canvas;
};
