/*
 * Keeps a tool pod's face in step with the engine: the icon of the current tool and its size as a
 * percentage. RefreshFace looks up the size text, stores it in face_ and hands over to
 * SetToolIcon, which asks the engine whether a size is shown and, if need be, which tool is
 * current. SetSizeText writes through face_ too, so until RefreshFace has found that widget the
 * text stays untouched.
 */
#include <cmath>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace {

struct ToolIcon {
  uint32_t command;
  uint32_t image;
};
// Pastel and Chalk share one icon; Rotate (0xB2DFA081) and Scale (0xB2DFA082) have none.
constexpr ToolIcon kToolIcons[] = {
    {0xB2DFA06Fu, 150500u}, {0xB2DFA07Eu, 150501u}, {0xB2DFA071u, 150502u}, {0xB2DFA072u, 150503u},
    {0xB2DFA07Fu, 150504u}, {0xB2DFA070u, 150505u}, {0xB2DFA073u, 150506u}, {0xB2DFA076u, 150507u},
    {0xB2DFA07Du, 150508u}, {0xB2DFA07Bu, 150509u}, {0xB2DFA075u, 150510u}, {0xB2DFA078u, 150510u},
    {0xB2DFA079u, 150512u}, {0xB2DFA077u, 150513u}, {0xB2DFA074u, 150514u}, {0xB2DFA084u, 150517u},
    {0xB2DFA07Cu, 150518u}, {0xB2DFA085u, 150520u}, {0xB2DFA07Au, 150521u}, {0xB2DFA080u, 150522u},
    {0xB2DFA083u, 150523u},
};

}  // namespace

uint32_t CKV3ToolPod::ToolIconFor(uint32_t command) {
  for (const ToolIcon& entry : kToolIcons)
    if (entry.command == command) return entry.image;
  // Zero stands for no icon; SetToolIcon turns it into kStatusBadParameter.
  return 0;
}

gCStatus CKV3ToolPod::RefreshFace(uint32_t) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusOk;
  face_ = widget->FindChildById(pod_id::kToolSizeText);
  // The all-ones command makes SetToolIcon ask for the current tool. Its status is dropped, so a
  // tool without an icon does not fail the refresh.
  if (widget->FindChildById(pod_id::kToolIcon) != nullptr) (void)SetToolIcon(0xFFFFFFFFu);
  return kStatusOk;
}

gCStatus CKV3ToolPod::SetToolIcon(uint32_t command) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusOk;
  uint32_t sizeShown = 1;
  (void)AskEngine(pod_msg::kToolSizeVisible, &sizeShown);  // unanswered: shown
  // The text's holder is shown or hidden as a whole, unless the parent is the pod's own widget:
  // hiding that would take the entire pod away.
  if (face_ != nullptr) {
    if (CWidget* holder = face_->GetParent(); holder != nullptr && holder != widget)
      holder->SetVisible(sizeShown != 0 ? 1 : 0, 0);
    else
      face_->SetVisible(sizeShown != 0 ? 1 : 0, 0);
  }
  if (sizeShown != 0) (void)SetSizeText(-1.0f, 0);  // an unanswered size keeps its text
  if (command == 0xFFFFFFFFu) {
    uint32_t toolId = kNoToolId;
    (void)AskEngine(pod_msg::kCurrentToolId, &toolId);
    command = ToolIdToCommand(toolId);
  }
  const uint32_t imageId = ToolIconFor(command);
  // The size text is already up to date here, so a tool without an icon changes its size but keeps
  // the previous picture.
  if (imageId == 0) return kStatusBadParameter;
  auto* icon = dynamic_cast<CImWidget*>(widget->FindChildById(pod_id::kToolIcon));
  CImage* image = CImage::Get(imageId, nullptr, nullptr);
  if (icon == nullptr || image == nullptr) return kStatusOk;  // the icon stays as it was
  CImage* own = icon->GetImage();
  // The pixels are copied into the icon's present image, which is replaced only when its
  // dimensions differ.
  if (own == nullptr || own->GetWidth() != image->GetWidth() ||
      own->GetHeight() != image->GetHeight()) {
    auto* fresh = new CImage(image->GetWidth(), image->GetHeight());
    if (fresh == nullptr || fresh->GetPixels() == nullptr) {
      delete fresh;
      return kStatusNoMemory;
    }
    // A refused image still belongs to this method and must be freed here.
    if (icon->SetImage(fresh, 0, 0) != 0) {
      delete fresh;
      return kStatusOk;
    }
    own = fresh;
  }
  (void)icon->DecompressImage();  // a plain image stays plain
  if (CopyImage(own, image, false) != 0) return kStatusOk;
  (void)icon->Refresh(0);
  widget->InvalidateSelf(0);
  return kStatusOk;
}

gCStatus CKV3ToolPod::SetSizeText(float size, uint32_t redraw) {
  auto* text = dynamic_cast<CTxWidget*>(face_);
  if (text == nullptr) return kStatusOk;
  if (GetWidget()->IsVisible() == 0) redraw = 0;
  // Exactly -1 means ask the engine; a nonzero answer is returned as the status and the label
  // stays.
  if (size == -1.0f) {
    ToolPropertyRecord record{kToolSizeProperty, -1.0f};
    const int64_t answer = AskEngine(pod_msg::kToolSize, &record);
    if (answer != 0) return static_cast<gCStatus>(static_cast<uint32_t>(answer));
    size = record.value;
  }
  if (!std::isfinite(size)) return kStatusOk;
  int32_t percent = RoundHalfAway(size * 100.0f);
  // A size of 0.004 rounds to 0 percent but reads 1%; 0.256 reads 26%.
  if (percent < 1) percent = 1;
  gCString label = gCString::FromInt(percent);
  label = label.Concat(gCString(u"%"));
  (void)text->SetText(label, 1, redraw);  // a failed render shows the old text
  return kStatusOk;
}
