#include "ui/floating/references/ReferenceToolHooks.h"

#include "framework/widgets/CCoWidget.h"
#include "ui/floating/references/CKV2Reference.h"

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

ReferenceToolHooks* TheReferenceToolHooks() {
  static ReferenceToolHooks hooks;
  return &hooks;
}
