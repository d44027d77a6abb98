#pragma once
// What the window tests reach of the running program: its pod and reference managers, a pod's
// middle on the screen, and a picture handed to the reference manager as a file's bytes.
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CWidget.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"

namespace appgui {

inline CKV3PodManager* PodsOf(CDWXApp& app) {
  CKV3UIManager* ui = app.GetUiManager();
  return ui != nullptr ? dynamic_cast<CKV3PodManager*>(ui->GetManager(UiManagerSlot::kPod))
                       : nullptr;
}

inline CKV3ReferenceManager* ReferencesOf(CDWXApp& app) {
  CKV3UIManager* ui = app.GetUiManager();
  return ui != nullptr
             ? dynamic_cast<CKV3ReferenceManager*>(ui->GetManager(UiManagerSlot::kReference))
             : nullptr;
}

// The screen point of the pod's middle; (-1, -1) without its widget or the main window.
inline IPoint PodMiddle(CKV3Pod* pod) {
  CWidget* widget = pod != nullptr ? pod->GetWidget() : nullptr;
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  if (widget == nullptr || main == nullptr) return {-1, -1};
  IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
  widget->LocalToRoot(p);
  IPoint origin{};
  main->ClientToScreen(origin);
  return {origin.x + p.x, origin.y + p.y};
}

// A blank picture of that size, as the PNG bytes of a file, made a reference image.
inline void AddReferencePicture(CKV3ReferenceManager* references, int32_t width, int32_t height) {
  if (references == nullptr) return;
  CImage picture(width, height);
  gCMemFile file;
  if (SaveImageAs(&file, &picture, gCString(u"PNG"), DefaultImageSaveParams) != kStatusOk ||
      file.Rewind() != kStatusOk)
    return;
  ReferenceStreamBlock block;
  block.stream = &file;
  (void)references->CreateFromStream(&block);
}

}  // namespace appgui
