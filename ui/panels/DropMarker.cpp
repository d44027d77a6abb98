/*
 * Gives the caller a hidden widget with its own copy of the picture, leaving the resource as it
 * was.
 */
#include "ui/panels/DropMarker.h"

#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CImWidget.h"

CImWidget* MakeDropMarker(uint32_t imageId) {
  CImage* picture = CImage::Get(imageId, nullptr, nullptr);
  if (picture == nullptr) return nullptr;
  auto* marker = new CImWidget();
  auto* own = new CImage(picture->GetWidth(), picture->GetHeight());
  // SetImage comes last, so after any failure both objects are still ours to delete.
  if (marker != nullptr && own != nullptr && own->IsAllocated() &&
      CopyImage(own, picture, false) == kStatusOk && marker->SetImage(own, 1, 0) == kStatusOk) {
    marker->SetVisible(0, 0);
    return marker;
  }
  delete own;
  delete marker;
  return nullptr;
}
