// The pods whose faces are pictures or counts: the painting's thumbnail, the tracing image, the
// number of reference images and the menu pod's centred pair.
#include <algorithm>

#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CaptionFit.h"
#include "ui/pods/PodHost.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace {
// The engine's thumbnails are made at this size; the face shows them at the smaller one.
constexpr int32_t kRenderBoxW = 95, kRenderBoxH = 60;
constexpr int32_t kFaceBoxW = 44, kFaceBoxH = 28;
constexpr int32_t kFaceMiddle = 17;
constexpr int32_t kTracingTop = 3;
// What the trace face shows when even the default picture is missing.
constexpr uint32_t kTracingFallback = 0xFFFAFAFAu;

void FillImage(CImage* image, uint32_t colour) {
  CImNav nav(image);
  nav.Fill(&colour);
}
}  // namespace

IPoint CKV3LayerPod::FitInto(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight) {
  if (width <= 0 || height <= 0) return {boxWidth, boxHeight};
  // The wider side meets the box; the other keeps the aspect, rounded half away from zero.
  const double scale =
      std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
  const int32_t w = std::max(1, RoundHalfAway(static_cast<float>(width * scale)));
  const int32_t h = std::max(1, RoundHalfAway(static_cast<float>(height * scale)));
  return {std::min(w, boxWidth), std::min(h, boxHeight)};
}

gCStatus CKV3LayerPod::RefreshFace(uint32_t) {
  if (GetWidget() == nullptr) return kStatusOk;
  face_ = GetWidget()->FindChildById(pod_id::kLayerThumbnail);
  CProjectInfo* info = nullptr;
  (void)AskEngine(pod_msg::kPaintingInfo, &info);  // unanswered: no painting yet
  return info != nullptr ? FitThumbnail(info) : kStatusOk;
}

gCStatus CKV3LayerPod::OnPanelToggled(uint32_t) { return RenderThumbnail(-1, 1); }

gCStatus CKV3LayerPod::FitThumbnail(const CProjectInfo* info) {
  if (face_ == nullptr) return kStatusOk;
  if (info == nullptr) {
    CProjectInfo* asked = nullptr;
    (void)AskEngine(pod_msg::kPaintingInfo, &asked);
    if (asked == nullptr) return kStatusOk;
    info = asked;
  }
  const auto w = static_cast<int32_t>(std::min<uint32_t>(info->width, 0x7FFFFFFFu));
  const auto h = static_cast<int32_t>(std::min<uint32_t>(info->height, 0x7FFFFFFFu));
  IPoint render = FitInto(w, h, kRenderBoxW, kRenderBoxH);
  if (ForwardToEngine(pod_msg::kThumbnailSize, reinterpret_cast<uintptr_t>(this),
                      reinterpret_cast<uintptr_t>(&render)) != 0)
    return kStatusOk;  // the engine keeps its size: the face stays as it is
  const IPoint shown = FitInto(w, h, kFaceBoxW, kFaceBoxH);
  (void)face_->SetSize(shown.x, shown.y, 0);
  (void)face_->SetY(kFaceMiddle - shown.y / 2, 0);
  if (auto* image = dynamic_cast<CImWidget*>(face_)) (void)image->Refresh(0);
  return RenderThumbnail(-1, 1);
}

gCStatus CKV3LayerPod::RenderThumbnail(int32_t index, uint32_t redraw) {
  auto* face = dynamic_cast<CImWidget*>(face_);
  if (face == nullptr) return kStatusOk;
  LayerThumbnailRequest request;
  request.index = index;
  request.request.widget = face;
  request.request.fullRefresh = 1;
  request.request.render = 1;
  (void)AskEngine(pod_msg::kRenderThumbnail, &request);  // an engine without layers draws none
  (void)face->Refresh(redraw);
  if (redraw != 0) face->Update();
  return kStatusOk;
}

gCString CKV3RefsPod::CaptionFor(int32_t count, const gCString& singular, const gCString& plural) {
  if (count <= 0) return plural;
  const gCString& word = count == 1 ? singular : plural;
  const gCString number = gCString::FromInt(count);
  if (IsMissingText(word.Text())) return number;
  return number.Concat(gCString(u" ")).Concat(word);
}

gCStatus CKV3RefsPod::RefreshFace(uint32_t) { return UpdateCaption(0); }

gCStatus CKV3RefsPod::UpdateCaption(uint32_t redraw) {
  CTxWidget* caption = GetCaption();
  if (caption == nullptr) return kStatusOk;
  gCString singular, plural;
  GetAppString(&singular, pod_id::kRefsCaptionText, 0);
  GetAppString(&plural, pod_id::kRefsCaptionText, 1);
  const int32_t count = GetPodHost()->GetReferenceImageCount();
  // Its text is never a missing entry: the refs pod always shows its caption.
  caption->SetVisible(1, 0);
  (void)caption->SetText(CaptionFor(count, singular, plural), 1, 0);  // failed: old text
  // A longer count fits the room right of where the caption starts, as the first text did.
  CKV3Pod::FitCaption(caption, GetWidget()->GetWidth() - caption->GetPosition().x - 4);
  if (redraw != 0) GetWidget()->Update();
  return kStatusOk;
}

gCStatus CKV3TracePod::RefreshFace(uint32_t) {
  if (GetWidget() == nullptr) return kStatusOk;
  face_ = GetWidget()->FindChildById(pod_id::kTraceThumbnail);
  CImage* tracing = nullptr;
  (void)AskEngine(pod_msg::kTracingImage, &tracing);  // unanswered: no image
  return SetTracingThumbnail(tracing);
}

gCStatus CKV3TracePod::SetTracingThumbnail(CImage* image) {
  auto* face = dynamic_cast<CImWidget*>(face_);
  if (face == nullptr) return kStatusOk;
  if (image == nullptr) {
    CImage* picture = CImage::Get(pod_id::kDefaultTracing, nullptr, nullptr);
    if (picture != nullptr) {
      (void)face->SetSize(picture->GetWidth(), picture->GetHeight(), 0);
      (void)face->SetY(kTracingTop, 0);
      if (CImage* own = face->GetImage()) {
        (void)face->DecompressImage();
        (void)ConvertImage(own, picture);  // a face that cannot take it keeps its pixels
      }
    } else if (CImage* own = face->GetImage()) {
      (void)face->DecompressImage();
      FillImage(own, kTracingFallback);
    }
    return face->Refresh(1);
  }
  (void)face->SetY(kTracingTop, 0);
  CImage* own = face->GetImage();
  if (own == nullptr) return kStatusOk;
  (void)face->DecompressImage();
  FillImage(own, 0x00000000u);
  // The largest rectangle of the tracing image's aspect, centred in the face.
  const IPoint fit = CKV3LayerPod::FitInto(image->GetWidth(), image->GetHeight(), own->GetWidth(),
                                           own->GetHeight());
  const IRect box{(own->GetWidth() - fit.x) / 2, (own->GetHeight() - fit.y) / 2,
                  (own->GetWidth() - fit.x) / 2 + fit.x, (own->GetHeight() - fit.y) / 2 + fit.y};
  CImNav target(own, &box);
  CImNav source(image);
  (void)ResampleImage(&target, &source, true);  // a failed resample leaves it clear
  return face->Refresh(1);
}

gCStatus CKV3MenuPod::RefreshFace(uint32_t) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusOk;
  face_ = widget->FindChildById(pod_id::kMenuRight);
  if (face_ == nullptr) return kStatusResourceNotFound;
  CWidget* left = widget->FindChildById(pod_id::kMenuLeft);
  if (left == nullptr) return kStatusOk;
  const int32_t total = left->GetWidth() + face_->GetWidth() + 5;
  if (widget->GetWidth() - 10 < total) {
    (void)widget->SetWidth(total + 10, 0);
    (void)RebuildImages(0);
  }
  const int32_t margin = (widget->GetWidth() - total) / 2;
  (void)left->SetX(margin, 0);
  (void)face_->SetX(widget->GetWidth() - margin - face_->GetWidth(), 0);
  return kStatusOk;
}
