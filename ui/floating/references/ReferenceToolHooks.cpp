#include "ui/floating/references/ReferenceToolHooks.h"

#include "content/stencils/CScrapCanvas.h"
#include "framework/widgets/CCoWidget.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CScrapReference.h"
#include "ui/floating/references/CSubCanvasReference.h"

int32_t ReferenceToolHooks::ReferenceKind(const void* pane) {
  // A tool may hold a pane that has gone: only a pane alive now is answered.
  const CKV2Reference* live = CKV2Reference::FindLive(pane);
  return live != nullptr ? live->GetKind() : Next()->ReferenceKind(pane);
}

CImage* ReferenceToolHooks::ReferenceImage(CKV2Reference* pane) {
  const CKV2Reference* live = CKV2Reference::FindLive(pane);
  if (live == nullptr) return Next()->ReferenceImage(pane);
  return live->GetKind() == 0 ? live->GetImage() : nullptr;
}

bool ReferenceToolHooks::MapPointToImage(CKV2Reference* pane, const FPoint& point, FPoint* out) {
  const CKV2Reference* live = CKV2Reference::FindLive(pane);
  if (live == nullptr) return Next()->MapPointToImage(pane, point, out);
  if (live->GetImage() == nullptr || live->GetImageWidget() == nullptr || out == nullptr)
    return false;
  *out = live->MapImagePointToFrame(point);
  return true;
}

CWidget* ReferenceToolHooks::ReferenceWidget(CKV2Reference* pane) {
  const CKV2Reference* live = CKV2Reference::FindLive(pane);
  if (live == nullptr) return Next()->ReferenceWidget(pane);
  // The mapped points are in the card's frame (the picture starts at its margin).
  return live->GetCard();
}

CCanvas* ReferenceToolHooks::ReferenceCanvas(CKV2Reference* pane) {
  CKV2Reference* live = CKV2Reference::FindLive(pane);
  if (live == nullptr) return Next()->ReferenceCanvas(pane);
  // A view paints on the painting's canvas, a scrap on its own.
  if (auto* view = dynamic_cast<CSubCanvasReference*>(live)) return view->GetCanvas();
  auto* scrap = dynamic_cast<CScrapReference*>(live);
  return scrap != nullptr ? scrap->GetScrapCanvas() : nullptr;
}

CKV2Reference* ReferenceToolHooks::ScrapCanvasPane(CCanvas* canvas) {
  auto* scrap = dynamic_cast<CScrapCanvas*>(canvas);
  if (scrap == nullptr) return Next()->ScrapCanvasPane(canvas);
  return dynamic_cast<CScrapReference*>(scrap->GetOwner());
}

ReferenceToolHooks* TheReferenceToolHooks() {
  static ReferenceToolHooks hooks;
  return &hooks;
}
