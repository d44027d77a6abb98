/*
 * Puts a resource picture into a frame widget, either at the picture's own size or stretched to
 * the widget's. In both, an image the widget does not accept is still owned here and is deleted.
 */
#include "ui/panes/PickerFrame.h"

#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/widgets/CImWidget.h"

void TakeFramePicture(CImWidget* frame, uint32_t imageId) {
  if (frame == nullptr) return;
  CImage* art = CImage::CreateFromResource(imageId, nullptr, nullptr);
  if (art == nullptr) return;
  CImage* own = frame->GetImage();
  // At equal size the pixels go into the image the frame already has, so the loaded one is only a
  // source.
  if (own != nullptr && own->GetWidth() == art->GetWidth() &&
      own->GetHeight() == art->GetHeight()) {
    (void)ConvertImage(own, art);
    delete art;
  } else if (frame->SetImage(art, 1, 0) != 0) {
    delete art;
  }
  frame->SetClickThreshold(250);
  (void)frame->Refresh(0);
}

gCStatus FitFramePicture(CImWidget* frame, uint32_t imageId) {
  if (frame == nullptr || frame->GetWidth() <= 0 || frame->GetHeight() <= 0) return kStatusOk;
  // This picture comes from the pool, so it is read but not deleted here.
  CImage* art = CImage::Get(imageId, nullptr, nullptr);
  if (art == nullptr) return kStatusHandled;
  auto* image = new CImage(frame->GetWidth(), frame->GetHeight());
  if (image != nullptr && image->IsAllocated() && ResampleImageNineSlice(image, art, false) == 0 &&
      frame->SetImage(image, 0, 0) == 0) {
    image = nullptr;  // the frame's now
  }
  delete image;
  return kStatusOk;
}
