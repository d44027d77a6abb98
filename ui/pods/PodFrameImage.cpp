#include "ui/pods/PodFrameImage.h"

#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/widgets/CImWidget.h"

namespace {
constexpr uint32_t kFrameClickThreshold = 250;
}

void PutPodFrameImage(CImWidget* frame, const CImage* picture) {
  if (frame == nullptr || picture == nullptr) return;
  CImage* target = frame->GetImage();
  if (target == nullptr || target->GetWidth() != picture->GetWidth() ||
      target->GetHeight() != picture->GetHeight()) {
    auto* fresh = new CImage(picture->GetWidth(), picture->GetHeight());
    if (fresh == nullptr || !fresh->IsAllocated() || frame->SetImage(fresh, 0, 0) != 0) {
      delete fresh;
      return;
    }
    target = fresh;
  }
  // The frame is as large as its picture: a pane frame without a parent when it was made was
  // left without a size.
  if (WidgetLayout* layout = frame->GetLayout()) {
    layout->width = static_cast<float>(picture->GetWidth());
    layout->height = static_cast<float>(picture->GetHeight());
  }
  (void)frame->SetSize(picture->GetWidth(), picture->GetHeight(), 0);
  (void)frame->DecompressImage();
  (void)ConvertImage(target, picture);  // a failed copy keeps the last frame
  frame->SetClickThreshold(kFrameClickThreshold);
  (void)frame->PrepareImage();
  (void)frame->Refresh(0);
}
