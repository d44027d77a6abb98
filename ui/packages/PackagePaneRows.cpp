/*
 * Fills and lays out the widgets that package panes share: labels, mark images, a preview, the
 * text boxes and scrolled row lists. Vertical layout hands a y from box to box and reads positions
 * back from the widgets. Ownership matters throughout: a preview copy passes to its widget, and
 * rows are detached from their list and then deleted together with their attachments.
 */
#include "ui/packages/detail/PackagePaneRows.h"

#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/packages/PackageTexts.h"

namespace {

constexpr uint32_t kPackageBylineText = 3000000565u;
constexpr uint32_t kPackageUnnamedText = 3000000530u;

// A height that no label's text needs: the renderer's answer when it has no font.
constexpr int32_t kNoTextHeight = 1 << 20;

}  // namespace

// A null widget fails the cast like one of another class, so results of FindChildById can be
// passed in unchecked.
void SetPackageLabel(CWidget* widget, const gCString& text) {
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) (void)label->SetText(text, 1, 0);
}

void FitPackageLabel(CTxWidget* label, const gCString& text) {
  if (label == nullptr) return;
  (void)label->SetText(text, 1, 0);
  // The height is measured at the label's present width, so the width must be final before this
  // call.
  int32_t height = label->GetTextRenderer().GetHeight(text, label->GetWidth());
  // A negative answer, or one of 1048576 and above, is no real measure; the label then keeps the
  // height it has.
  if (height < 0 || height >= kNoTextHeight) height = label->GetHeight();
  (void)label->SetHeight(height, 0);
}

void ShowPackageFrame(CWidget* widget, int32_t frame) {
  // A mark without its frames shows what it has.
  if (auto* image = dynamic_cast<CImWidget*>(widget)) (void)image->ShowFrame(frame, 0, 0);
}

bool ShowPackagePreview(CImWidget* widget, CImage* source) {
  if (widget == nullptr || source == nullptr || source->GetWidth() <= 0) return false;
  auto* copy = new CImage(widget->GetWidth(), widget->GetHeight());
  // The widget draws the image it is given, so the copy is made before it is handed over.
  if (copy == nullptr) return false;
  // Until SetImage takes it the copy belongs to this function, so a failed allocation or copy has
  // to delete it here.
  if (!copy->IsAllocated() || CopyImage(copy, source, true) != kStatusOk) {
    delete copy;
    return false;
  }
  // The widget owns the image from here on, whatever it answers.
  return widget->SetImage(copy, 0, 0) == kStatusOk;
}

int32_t LayOutPackageTexts(CWidget* content, const gCString& name, const gCString& byline,
                           const gCString& description, int32_t y, const PackageTextIds& ids) {
  if (content == nullptr) return y;
  // A missing box is skipped and leaves y as it was, so the next box moves up into its place.
  if (CWidget* info = content->FindChildById(ids.infoBox)) {
    (void)info->SetY(y, 0);
    y = info->GetPosition().y + info->GetHeight();
    SetPackageLabel(content->FindChildById(ids.nameLabel),
                    name.IsEmpty() ? PackageText(kPackageUnnamedText, 0) : name);
    // Part 0 of the byline text leads the line; part 1 stands in for an empty byline.
    SetPackageLabel(content->FindChildById(ids.bylineLabel),
                    PackageText(kPackageBylineText, 0)
                        .Concat(byline.IsEmpty() ? PackageText(kPackageBylineText, 1) : byline));
  }
  if (CWidget* box = content->FindChildById(ids.descriptionBox)) {
    box->SetVisible(description.IsEmpty() ? 0 : 1, 0);
    if (!description.IsEmpty()) {
      // The box takes its height from the label: a label at y 5 that needs 40 gives 5 + 40 + 7 =
      // 52. With y at 70 the function then returns 122.
      if (auto* label = dynamic_cast<CTxWidget*>(content->FindChildById(ids.descriptionLabel))) {
        FitPackageLabel(label, description);
        (void)box->SetHeight(label->GetPosition().y + label->GetHeight() + 7, 0);
      }
      (void)box->SetY(y, 0);
      y = box->GetPosition().y + box->GetHeight();
    }
  }
  return y;
}

void DeletePackageRow(CWidget* row) {
  if (row == nullptr) return;
  row->DeleteAllAttachments();
  delete row;
}

void ClearPackageRows(CWidget* content) {
  while (content->GetChildCount() > 0) {
    // Rows go from the last to the first, each detached before its deletion so that the content
    // does not hold on to a deleted child. `content` must not be null.
    CWidget* row = content->GetChild(content->GetChildCount() - 1);
    (void)row->DetachFromParent(0);
    DeletePackageRow(row);
  }
  (void)content->SetHeight(0, 0);
  (void)content->SetY(0, 0);
}

void StretchPackageList(CWidget* frame, CWidget* view, int32_t top, int32_t bottom) {
  if (frame == nullptr) return;
  // Without a given bottom the frame keeps its present lower edge, cut at the parent's height. A
  // frame at y 100 with height 300, moved to top 150 in a parent 380 high, ends at 380 and becomes
  // 230 high.
  if (bottom < 0) bottom = frame->GetPosition().y + frame->GetHeight();
  CWidget* parent = frame->GetParent();
  const int32_t end = parent != nullptr ? parent->GetHeight() : bottom;
  int32_t height = (end > bottom ? bottom : end) - top;
  if (height < 0) height = 0;
  // Taken before the frame is resized, since the children change by the same difference: -70 in
  // the case above.
  const int32_t grown = height - frame->GetHeight();
  (void)frame->SetPosition(frame->GetPosition().x, top, 0);
  (void)frame->SetHeight(height, 0);
  for (int32_t i = 0; i < frame->GetChildCount(); ++i) {
    CWidget* child = frame->GetChild(i);
    // The view and the scroll bar follow the frame; the content scrolls inside the view.
    if (child == view || child->GetHeight() + grown > 0)
      (void)child->SetHeight(child->GetHeight() + grown, 0);
  }
}

uint32_t PackageHighlightColour(uint32_t tint) {
  const float r = static_cast<float>((tint >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((tint >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(tint & 0xFF) / 255.0f;
  float h = 0, l = 0, s = 0;
  RgbToHsl(r, g, b, h, l, s);
  // The tint's top byte plays no part in the test. Pure red 0xFFFF0000 has lightness 0.5 and
  // saturation 1 and is kept; dark red 0xFF800000 has a lightness of about 0.25 and turns grey.
  if (s < 0.2f || l < 0.5f || l > 0.95f) return 0xFFD0D0D0u;
  return tint;
}

gCStatus MakePackageList(gCCmdTarget* owner, CWidget* frame, uint32_t viewId, uint32_t contentId,
                         uint32_t barId, CWidget** view, CWidget** content,
                         std::unique_ptr<CKV3ScrollBar>* bar) {
  *view = nullptr;
  *content = nullptr;
  CWidget* foundView = frame != nullptr ? frame->FindChildById(viewId) : nullptr;
  CWidget* foundContent = foundView != nullptr ? foundView->FindChildById(contentId) : nullptr;
  if (foundContent == nullptr) return kStatusCreateFailed;
  *view = foundView;
  *content = foundContent;
  CWidget* widget = frame->FindChildById(barId);
  // The scroll bar is optional: without its widget the list still counts as made, and `*bar` is
  // left untouched.
  if (widget == nullptr) return kStatusOk;
  bar->reset(new CKV3ScrollBar());
  if (!*bar) return kStatusCreateFailed;
  (*bar)->SetWidget(widget);
  (*bar)->SetOwner(owner);
  (*bar)->SetControlId(barId);
  CKV3ScrollBarConstruction construction;
  construction.view = foundView;
  construction.content = foundContent;
  // The widget, owner and id are set before Attach; when it fails the bar is dropped, so the
  // caller does not hold an unattached one.
  if ((*bar)->Attach(&construction) != kStatusOk) {
    bar->reset();
    return kStatusCreateFailed;
  }
  return kStatusOk;
}
