#include "ui/panes/CKV2ResizePane.h"

#include <algorithm>
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CWindowBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {

int32_t ResizeRoundAway(float value) { return static_cast<int32_t>(std::lround(value)); }

// An engine answer as a status: the low word carries it.
gCStatus EngineStatus(int64_t answer) {
  return static_cast<gCStatus>(static_cast<uint32_t>(answer));
}

CProjectInfo* PaintingInfo(gCCmdTarget* sender, gCStatus* status) {
  CProjectInfo* info = nullptr;
  *status = EngineStatus(sender->ForwardToEngineNoFlag(resize_ids::kMsgPaintingInfo,
                                                       reinterpret_cast<uint64_t>(sender),
                                                       reinterpret_cast<uint64_t>(&info)));
  return info;
}

CWidget* ResizeMainRoot() {
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
}

}  // namespace

CKV2ResizePane::CKV2ResizePane() {
  paneId = resize_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

CKV2ResizePane::~CKV2ResizePane() { DeleteControls(controls_); }

CWidget* CKV2ResizePane::Part(uint32_t id) const {
  CWidget* tree = const_cast<CKV2ResizePane*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(id) : nullptr;
}

gCString CKV2ResizePane::TitleFromCommandText(const gCString& text) {
  const int64_t n = text.GetLength();
  if (n < 2) return gCString();
  const char16_t* t = text.Text();
  if (t[n - 1] == u'.' && t[n - 2] == u'.') return text.Left(n - 2);
  return text;
}

int32_t CKV2ResizePane::AnchoredPosition(float anchor, int32_t frame, int32_t thumb) {
  // The centre as the anchor menu places it, in integer halves.
  if (anchor == 0.5f) return frame / 2 - thumb / 2;
  return ResizeRoundAway(anchor * static_cast<float>(frame - thumb));
}

gCString CKV2ResizePane::TitleOfMode(uint32_t mode) {
  // The dialog's own title; the command's text stands in where the strings have none.
  const gCString own = AppText(mode != 0 ? resize_ids::kCanvasTitle : resize_ids::kScaleTitle);
  if (!own.IsEmpty() && !IsMissing(own)) return own;
  return TitleFromCommandText(GetUiHost()->GetCommandText(mode != 0 ? resize_ids::kCanvasCommand
                                                                    : resize_ids::kScaleCommand));
}

IPoint CKV2ResizePane::ThumbnailSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return {0, 0};
  // The longer side takes the box; the other keeps the painting's aspect (at least a pixel).
  if (width >= height)
    return {resize_ids::kThumbnailBox,
            std::max(1, ResizeRoundAway(static_cast<float>(height) *
                                        static_cast<float>(resize_ids::kThumbnailBox) /
                                        static_cast<float>(width)))};
  return {std::max(1, ResizeRoundAway(static_cast<float>(width) *
                                      static_cast<float>(resize_ids::kThumbnailBox) /
                                      static_cast<float>(height))),
          resize_ids::kThumbnailBox};
}

CKV4XYMeasure* CKV2ResizePane::FindSizeControl(const gCArray<CKV2Control*>& controls) {
  for (CKV2Control* control : controls)
    if (control->GetControlId() == resize_ids::kSizeHost)
      return dynamic_cast<CKV4XYMeasure*>(control);
  return nullptr;
}

CKV4XYMeasure* CKV2ResizePane::AddSizeControl(CWidget* host, gCCmdTarget* owner,
                                              const CKV4XYMeasureSetup& setup,
                                              gCArray<CKV2Control*>& controls, gCStatus* status) {
  *status = kStatusOk;
  CWidget* tree = CWidget::Create(resize_ids::kSizeTree, nullptr, nullptr);
  auto* control = new CKV4XYMeasure();
  if (tree == nullptr || control == nullptr || host->AddChild(tree, 0) != 0) {
    delete tree;
    delete control;
    *status = 24;
    return nullptr;
  }
  control->SetWidget(tree);
  control->SetOwner(owner);
  control->SetControlId(resize_ids::kSizeHost);
  if (control->Attach(&setup) != kStatusOk || controls.Add(control) != kStatusOk) {
    delete control;
    *status = 24;
    return nullptr;
  }
  (void)host->SetSize(std::max(host->GetWidth(), tree->GetWidth()), tree->GetHeight(), 0);
  return control;
}

gCStatus CKV2ResizePane::OnKeyDown(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  auto* self = static_cast<CKV3Pane*>(pane);
  if (key == 13) {
    handledBy = widget;
    return self->Close(1, 1, resize_ids::kOk);
  }
  if (key == 27) {
    handledBy = widget;
    return self->Close(1, 1, 0);
  }
  return 0;
}

namespace {

gCStatus OnFieldKey(void* context, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  auto* chain = static_cast<CKV2ResizePane::FieldKeys*>(context);
  gCStatus status = kStatusOk;
  if (chain->next != nullptr) status = chain->next(chain->nextContext, widget, handledBy, key);
  if (key != 13 && key != 27) return status;
  CWidget* claimed = nullptr;
  if (chain->answer != nullptr) return chain->answer(chain->pane, widget, claimed, key);
  return CKV2ResizePane::OnKeyDown(chain->pane, widget, claimed, key);
}

}  // namespace

void CKV2ResizePane::ChainFieldKeys(CKV4XYMeasure* size, CKV3Pane* pane, FieldKeys* chain) {
  chain->pane = pane;
  for (uint32_t id = CKV4XYMeasure::kWidthPixels; id <= CKV4XYMeasure::kPixelResolution; ++id) {
    CTxEdWidget* edit = size->FieldEdit(id);
    if (edit == nullptr) continue;
    const WidgetEventCallback& own = edit->CallbackPair(WidgetCallbackKind::kKeyDown);
    if (own.function == reinterpret_cast<WidgetCallbackFunction>(&OnFieldKey)) continue;
    // Every field shares the control's one handler.
    chain->next = reinterpret_cast<WidgetKeyCallback>(own.function);
    chain->nextContext = own.context;
    edit->SetKeyDownCallback(&OnFieldKey, chain);
  }
}

gCStatus CKV2ResizePane::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 22;
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnKeyDown, this);
  gCStatus status = kStatusOk;
  const CProjectInfo* info = PaintingInfo(this, &status);
  if (status != kStatusOk) return status;
  if (info == nullptr) return 24;

  int32_t y = 0;
  if (CWidget* host = Part(resize_ids::kSizeHost)) {
    CKV4XYMeasureSetup setup;
    setup.width = static_cast<int32_t>(info->width);
    setup.height = static_cast<int32_t>(info->height);
    setup.maxWidth = setup.maxHeight = resize_ids::kMaxSide;
    setup.minWidth = setup.minHeight = resize_ids::kMinSide;
    setup.resolution = info->resolution;
    if (info->units != 0) setup.unit = static_cast<int32_t>(info->units);
    setup.percentFields = 1;
    setup.proportionsToggle = 1;
    setup.proportionsOn = unitMenu_;
    setup.sizeMode = 1;
    setup.sizeFromOwner = 0;
    setup.resolutionEditable = 1;
    CKV4XYMeasure* size = AddSizeControl(host, this, setup, controls_, &status);
    if (size == nullptr) return status;
    ChainFieldKeys(size, this, &fieldKeys_);
    y = host->GetContentBounds().bottom;
  }
  if (CWidget* row = Part(resize_ids::kRowBelowSize)) {
    (void)row->SetY(y, 0);
    y = row->GetContentBounds().bottom;
  }
  (void)AddPushButton(tree, resize_ids::kOk, kOkText, this, controls_);
  (void)AddPushButton(tree, resize_ids::kCancel, kCancelText, this, controls_);
  (void)AddPushButton(tree, resize_ids::kAnchorButton, resize_ids::kMenuButtonText, this,
                      controls_);
  if (CWidget* group = Part(resize_ids::kAnchorGroup)) (void)group->SetY(y, 0);

  frame_ = Part(resize_ids::kFrame);
  thumbnailWidget_ = dynamic_cast<CImWidget*>(Part(resize_ids::kThumbnail));
  if (frame_ == nullptr || thumbnailWidget_ == nullptr) return 22;
  frame_->SetRightDownCallback(&OnFrameRightDown, this);
  frame_->SetRightUpCallback(&OnFrameRightUp, this);
  thumbnailWidget_->SetLeftDownCallback(&OnThumbnailDrag, this);
  if (auto* shading = new CWidgetEffectGradient()) {
    shading->Gradient().SetStopColour(0, 0xFFFFFFFFu);
    shading->Gradient().SetStopColour(1, 0xFF000000u);
    (void)shading->SetOpacity(30, 0);
    if (frame_->SetEffect(shading, 0, 0) != kStatusOk && frame_->GetEffect(0) != shading)
      delete shading;
  }
  (void)SetColour(TintColour(), 0);

  measureSwitch_ = measureSwitch_ != 0 ? 0 : 1;
  if (CKV4XYMeasure* size = FindSizeControl(controls_))
    (void)size->SetMode(measureSwitch_ != 0 ? 0 : 1, 1, 0);
  return kStatusOk;
}

gCStatus CKV2ResizePane::SetColour(uint32_t colour, uint32_t redraw) {
  TintControls(controls_, colour, redraw, GetRootWidget());
  return kStatusOk;
}

gCStatus CKV2ResizePane::OnOpening(uint32_t, uint32_t, uint64_t mode) {
  PlaySound(*this, 2);
  ResetControls(controls_);
  if (FindSizeControl(controls_) != nullptr) {
    gCStatus status = kStatusOk;
    const CProjectInfo* info = PaintingInfo(this, &status);
    const IPoint size =
        info != nullptr
            ? ThumbnailSize(static_cast<int32_t>(info->width), static_cast<int32_t>(info->height))
            : IPoint{resize_ids::kThumbnailBox, resize_ids::kThumbnailBox};
    thumbnail_.reset();
    auto* image = new CImage(size.x, size.y);
    if (image == nullptr) return 24;
    if (!image->IsAllocated()) {
      delete image;
      return 24;
    }
    thumbnail_.reset(image);
    (void)ForwardToEngine(resize_ids::kMsgDrawPainting, reinterpret_cast<uint64_t>(this),
                          reinterpret_cast<uint64_t>(image));  // a painting that cannot draw
                                                               // leaves the thumbnail white
  }
  anchor_ = {0.5f, 0.5f};
  if (const gCStatus status = SetMode(static_cast<uint32_t>(mode)); status != kStatusOk)
    return status;
  CentreInMainWindow(*this, 0);
  return kStatusOk;
}

gCStatus CKV2ResizePane::OnOpened() {
  if (CKV4XYMeasure* size = FindSizeControl(controls_)) size->FocusFirstField();
  return kStatusOk;
}

void CKV2ResizePane::PlaceBottomRow(int32_t height) {
  if (CWidget* row = Part(resize_ids::kBottomRow)) (void)row->SetY(height - row->GetHeight(), 0);
}

gCStatus CKV2ResizePane::SetMode(uint32_t mode) {
  mode_ = mode;
  (void)SetTitle(TitleOfMode(mode), 0);
  CKV4XYMeasure* size = FindSizeControl(controls_);
  // The measure sits below the frame's title: its host's bottom, not only its height, counts.
  CWidget* host = Part(resize_ids::kSizeHost);
  int32_t height = size != nullptr && host != nullptr ? host->GetContentBounds().bottom + 31 : 30;
  CWidget* group = Part(resize_ids::kAnchorGroup);
  if (mode == 0) {
    if (group != nullptr && group->IsVisible() != 0) group->SetVisible(0, 0);
  } else {
    if (group != nullptr) {
      if (group->IsVisible() == 0) group->SetVisible(1, 0);
      height += group->GetHeight();
    }
    if (const gCStatus status = LayoutPreview(); status != kStatusOk) return status;
  }
  if (CWidget* row = Part(resize_ids::kBottomRow)) height += row->GetHeight();
  CWidget* tree = GetRootWidget();
  if (tree != nullptr && tree->GetHeight() != height) (void)Resize(tree->GetWidth(), height, 0);
  PlaceBottomRow(height);
  return kStatusOk;
}

gCStatus CKV2ResizePane::LayoutPreview() {
  CKV4XYMeasure* size = FindSizeControl(controls_);
  CWidget* tree = GetRootWidget();
  if (size == nullptr || tree == nullptr || frame_ == nullptr || thumbnailWidget_ == nullptr)
    return kStatusOk;
  const IPoint wanted = size->GetPixelSize();
  CWidget* note = Part(resize_ids::kTooWideNote);
  const int32_t available = tree->GetWidth() - 100;
  // An empty or zero field has no scale: the note stands in until a size is typed.
  float s = 0.0f;
  int32_t pw = 0;
  int32_t ph = 0;
  bool unusable = wanted.x < 1 || wanted.y < 1;
  if (!unusable) {
    ph = std::min(wanted.y, resize_ids::kPreviewHeight);
    s = static_cast<float>(ph) / static_cast<float>(wanted.y);
    pw = ResizeRoundAway(static_cast<float>(wanted.x) * s);
  }
  if (unusable || pw > available) {
    if (note != nullptr && note->IsVisible() == 0) {
      note->SetVisible(1, 0);
      anchor_ = {0.5f, 0.5f};
    }
    thumbnailWidget_->SetVisible(0, 0);
    tooWide_ = true;
  } else {
    if (note != nullptr) note->SetVisible(0, 0);
    thumbnailWidget_->SetVisible(1, 0);
    tooWide_ = false;
  }
  if (pw >= available) pw = available;
  if (unusable) {
    pw = std::max(available, 1);
    ph = resize_ids::kPreviewHeight;
  }
  (void)frame_->SetSize(pw, ph, 0);
  if (CWidget* button = Part(resize_ids::kAnchorButton)) {
    // The button lives in the group beside the frame: the frame's right edge in its space.
    IPoint right{frame_->GetContentBounds().right, 0};
    if (frame_->GetParent() != nullptr && button->GetParent() != nullptr &&
        frame_->GetParent() != button->GetParent()) {
      frame_->GetParent()->LocalToRoot(right);
      button->GetParent()->RootToLocal(right);
    }
    (void)button->SetX(right.x + 10, 0);
  }
  if (tooWide_) {
    tree->Invalidate(0);
    return kStatusOk;
  }
  gCStatus status = kStatusOk;
  const CProjectInfo* info = PaintingInfo(this, &status);
  const IPoint old = info != nullptr ? IPoint{static_cast<int32_t>(info->width),
                                              static_cast<int32_t>(info->height)}
                                     : wanted;
  const float s1 = std::min(s, 1.0f);
  const int32_t tw = std::max(1, ResizeRoundAway(static_cast<float>(old.x) * s1));
  const int32_t th = std::max(1, ResizeRoundAway(static_cast<float>(old.y) * s1));
  (void)thumbnailWidget_->SetSize(tw, th, 0);
  if (thumbnail_) {
    auto* shown = new CImage(tw, th);
    if (shown != nullptr && shown->IsAllocated() &&
        CopyImage(shown, thumbnail_.get(), true) == kStatusOk &&
        thumbnailWidget_->SetImage(shown, 0, 0) == kStatusOk) {
      shown = nullptr;
    }
    delete shown;  // a thumbnail that cannot be copied keeps the picture it had
  }
  thumbnailWidget_->Invalidate(0);
  // Where OK will put the picture: the anchor, not the thumbnail's old centre, which a new
  // size would leave centred while the anchor sends the picture to a corner.
  (void)thumbnailWidget_->SetPosition(AnchoredPosition(anchor_.x, pw, tw),
                                      AnchoredPosition(anchor_.y, ph, th), 0);
  tree->Invalidate(0);
  return kStatusOk;
}

int64_t CKV2ResizePane::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id == kMsgControlClick && a != 0) {
    const gCStatus status = OnControlClicked(reinterpret_cast<CKV2Control*>(a));
    return status == kStatusOk ? 1 : static_cast<int64_t>(status);
  }
  if (id == CKV4XYMeasure::kSizeChanged && mode_ == 1) {
    (void)LayoutPreview();
    if (CWidget* tree = GetRootWidget()) tree->Update();
    return 0;  // the control's own notice goes on
  }
  return 0;
}

gCStatus CKV2ResizePane::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return kStatusOk;
  const uint32_t id = control->GetControlId();
  if (id == resize_ids::kOk || id == resize_ids::kCancel) return Close(1, 1, id);
  if (id == resize_ids::kAnchorButton) ShowAnchorMenu();
  return kStatusOk;
}

CanvasResizeRequest CKV2ResizePane::MakeRequest(IPoint size, IPoint oldSize) const {
  CanvasResizeRequest request;
  request.width = std::clamp(size.x, resize_ids::kMinSide, resize_ids::kMaxSide);
  request.height = std::clamp(size.y, resize_ids::kMinSide, resize_ids::kMaxSide);
  const CKV4XYMeasure* control = FindSizeControl(controls_);
  request.resolution = control != nullptr ? control->GetResolution() : 72.0f;
  request.unit = measureSwitch_ != 0 || control == nullptr ? 0u : control->GetUnit();
  request.mode = mode_ == 0 ? 1u : 0u;
  if (mode_ != 0) {
    request.offset.x = ResizeRoundAway(anchor_.x * static_cast<float>(request.width - oldSize.x));
    request.offset.y = ResizeRoundAway(anchor_.y * static_cast<float>(request.height - oldSize.y));
  }
  return request;
}

gCStatus CKV2ResizePane::OnButton(uint64_t result) {
  if (CWidget* root = ResizeMainRoot()) root->TakeFocus(0);
  CKV4XYMeasure* size = FindSizeControl(controls_);
  if (result != resize_ids::kOk || size == nullptr) {
    thumbnail_.reset();
    return kStatusOk;
  }
  const auto self = reinterpret_cast<uint64_t>(this);
  gCStatus status = kStatusOk;
  const CProjectInfo* info = PaintingInfo(this, &status);
  const IPoint wanted = size->GetPixelSize();
  if (info != nullptr && wanted.x == static_cast<int32_t>(info->width) &&
      wanted.y == static_cast<int32_t>(info->height)) {
    // Read before the first change: the engine's record may change under us.
    const float oldResolution = info->resolution;
    const uint32_t oldUnit = info->units;
    float resolution = size->GetResolution();
    uint32_t unit = size->GetUnit();
    if (resolution != oldResolution) {
      status = EngineStatus(ForwardToEngine(resize_ids::kMsgResolution, self,
                                            reinterpret_cast<uint64_t>(&resolution)));
      if (status != kStatusOk) return status;
    }
    if (unit != oldUnit) {
      status = EngineStatus(
          ForwardToEngine(resize_ids::kMsgUnit, self, reinterpret_cast<uint64_t>(&unit)));
      if (status != kStatusOk) return status;
    }
    thumbnail_.reset();
    return kStatusOk;
  }
  const IPoint old = info != nullptr ? IPoint{static_cast<int32_t>(info->width),
                                              static_cast<int32_t>(info->height)}
                                     : wanted;
  CanvasResizeRequest request = MakeRequest(wanted, old);
  status = EngineStatus(
      ForwardToEngine(resize_ids::kMsgResize, self, reinterpret_cast<uint64_t>(&request)));
  if (status != kStatusOk) {
    // The engine has shown its own message and left the painting as it was; the dialog stays
    // with the values typed, for another size or Cancel.
    return 2;
  }
  if (CWidget* root = ResizeMainRoot()) root->Invalidate(0);
  thumbnail_.reset();
  return kStatusOk;
}
