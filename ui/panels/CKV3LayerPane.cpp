/*
 * Builds and lays out the layer panel's scrolling list from what the engine reports at that
 * moment. CreateControls finds the list and its viewport; RebuildRows then clears the rows, asks
 * for the layers from the highest index down, builds a row for each and lets LayoutRows stack
 * them. A row carries its layer index in user data 2, which is how FindRow gets from an index back
 * to a widget. Buttons, fades and row widgets refer to each other, so ClearRows takes them apart
 * in a fixed order. OnOpening forces a rebuild and OnClose drops the rows.
 */
#include "ui/panels/CKV3LayerPane.h"

#include <algorithm>
#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/panels/PanelIds.h"

namespace {

namespace lp = layer_pane_ids;

constexpr uint32_t kMsgProjectInfo = 0xFF000005u;
// Thumbnails are fitted into this box, so with the height limit of 60 a row grows to 80 pixels at
// most.
constexpr int32_t kThumbBoxWidth = 95;
constexpr int32_t kThumbBoxHeight = 60;
constexpr int32_t kLeastRowHeight = 66;
constexpr uint32_t kGrey = 0xFFD0D0D0u;
constexpr uint32_t kVisibilityFrames = 113092u;
constexpr uint32_t kLockFrames = 113095u;
constexpr uint32_t kRowMenuImage = 113096u;

uint64_t LayerPanePtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// One button under the list: its widget and control id, its hover text and its picture. A textId
// of 0 means that no text is set.
struct BottomButton {
  uint32_t id;
  uint32_t textId;
  uint32_t image;
};
// The text ids are those of the commands the buttons stand for, so the hover text is the
// command's own name.
constexpr BottomButton kBottomButtons[] = {{lp::kAddLayer, 3001000020u, 130057u},
                                           {lp::kLayerMenu, 0u, 130050u},
                                           {lp::kAddGroup, 3001000034u, 120101u},
                                           {lp::kDeleteLayer, 3001000021u, 120100u}};

}  // namespace

// The colour's alpha takes no part in the test but stays in a colour that is passed through.
// 0xFFFF0000 has lightness 0.5 and saturation 1, so it comes back unchanged with blend mode 27;
// 0xFF101010 has a lightness of about 0.06 and gives kGrey with mode 5. blend may be null.
uint32_t LayerPaneTint(uint32_t colour, uint32_t* blend) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  // The results come back in the order hue, lightness, saturation; the hue is not used.
  RgbToHsl(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
           static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
           static_cast<float>(colour & 0xFFu) / 255.0f, h, l, s);
  const bool grey = l <= 0.2f || l > 0.9f || s < 0.2f;
  if (blend != nullptr) *blend = grey ? 5u : 27u;
  return grey ? kGrey : colour;
}

CKV3LayerPane::CKV3LayerPane() {
  contentId = lp::kPane;
  panelStateId = lp::kStateTag;
  resizable = 1;
  minimumContentHeight = 200;
}

CKV3LayerPane::~CKV3LayerPane() {
  // The rows go first, while the list they sit in is still known; the scroll bar is held by
  // scrollBar_ alone and is deleted by hand.
  ClearRows();
  delete scrollBar_;
}

gCStatus CKV3LayerPane::GetSizeLimits(WidgetLayout& layout, uint32_t&) {
  CWindowBase* main = GetMainWindow();
  const auto* root = main != nullptr ? dynamic_cast<CBackdrop*>(main->GetRootWidget()) : nullptr;
  layout.x = 92.0f;
  layout.y = root != nullptr ? static_cast<float>(root->GetHeight()) / 2.0f : 0.0f;
  layout.centreY = 1;
  return 2;
}

CWidget* CKV3LayerPane::MainRoot() {
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
}

void CKV3LayerPane::UpdatePaneAndMainWindow() {
  if (GetContentWidget() != nullptr) GetContentWidget()->Update();
  if (CWidget* main = MainRoot()) main->Update();
}

// Both tests must hold: the content widget can exist and be visible while the pane itself is not
// open.
bool CKV3LayerPane::RootShown() const {
  CWidget* content = GetContentWidget();
  return content != nullptr && content->IsVisible() != 0 && open != 0;
}

// The status is dropped, so start doubles as the answer when the engine writes nothing. The
// const_cast is there because forwarding is not a const call.
int32_t CKV3LayerPane::AskInt(uint32_t message, int32_t start) const {
  int32_t value = start;
  auto* self = const_cast<CKV3LayerPane*>(this);
  (void)self->ForwardToEngineNoFlag(message, LayerPanePtr(self), LayerPanePtr(&value));
  return value;
}

// Like AskInt, but for a value of one layer: the index travels in the same record that brings the
// number back, and start stays in place if nothing is written.
float CKV3LayerPane::AskLayerNumber(uint32_t message, int32_t index, float start) const {
  LayerProp prop;
  prop.index = index;
  prop.number = start;
  auto* self = const_cast<CKV3LayerPane*>(this);
  (void)self->ForwardToEngineNoFlag(message, LayerPanePtr(self), LayerPanePtr(&prop));
  return prop.number;
}

// The type is set to -1 before the call, so a status of 0 with a record nobody filled in still
// counts as a failure. On false, info holds no usable layer.
bool CKV3LayerPane::AskInfo(int32_t index, LayerInfoRecord& info) const {
  info = LayerInfoRecord{};
  info.index = index;
  info.type = -1;
  auto* self = const_cast<CKV3LayerPane*>(this);
  const int64_t status =
      self->ForwardToEngineNoFlag(kMsgLayerGroupInfo, LayerPanePtr(self), LayerPanePtr(&info));
  return status == 0 && info.type >= 0;
}

uint32_t CKV3LayerPane::Tint(uint32_t* blend) const {
  UiHost* host = GetUiHost();
  return LayerPaneTint(host != nullptr ? host->GetInterfaceTint() : kGrey, blend);
}

// The thumbnail gets 20 pixels of room, but a row is at least 66 high: a thumbnail 60 high gives
// 80, one 40 high gives 66 instead of 60. BuildLayerRow uses the same height to centre the
// thumbnail.
int32_t CKV3LayerPane::RowHeight() const {
  return std::max(kLeastRowHeight, thumbnailSize_.y + 20);
}

gCStatus CKV3LayerPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusResourceNotFound;
  GetAppString(&lockLabel_, lp::kLockText, 0);
  // Takes the first '>' out of the menu text, since BuildLayerRow uses it as a plain button label.
  // The loop must stop after the deletion, because the length and the positions have changed.
  for (int64_t i = 0; i < lockLabel_.GetLength(); ++i) {
    if (lockLabel_.CharAt(i) != u'>') continue;
    lockLabel_.Delete(i, 1);
    break;
  }
  if (CWidget* area = content->FindChildById(lp::kBackdropArea))
    (void)AddShadedBackdrop(area->GetLayout(), area, 0, nullptr);
  // The list is the tall widget that holds the rows; its parent is the window it scrolls behind.
  // Row building and scrolling need both, so a missing one ends the setup.
  list_ = content->FindChildById(lp::kList);
  viewport_ = list_ != nullptr ? list_->GetParent() : nullptr;
  if (list_ == nullptr || viewport_ == nullptr) return kStatusResourceNotFound;
  list_->SetRightDownCallback(&CKV3LayerPane::OnListRightDrag, this);
  if (CWidget* bar = content->FindChildById(lp::kScrollBar)) {
    auto* scroll = new CKV3ScrollBar();
    if (scroll == nullptr) return kStatusCreateFailed;
    scroll->SetWidget(bar);
    scroll->SetOwner(this);
    scroll->SetControlId(lp::kScrollBar);
    CKV3ScrollBarConstruction construction;
    construction.view = viewport_;
    construction.content = list_;
    construction.bottomAnchor = 1;
    // scrollBar_ is set after Attach has succeeded, so a bar deleted here never reaches the
    // destructor or LayoutRows.
    if (scroll->Attach(&construction) != 0) {
      delete scroll;
      return kStatusCreateFailed;
    }
    scrollBar_ = scroll;
  }
  for (const BottomButton& b : kBottomButtons) {
    CWidget* widget = content->FindChildById(b.id);
    // A button that the layout does not contain is skipped; one that is there but cannot be
    // attached fails the whole setup.
    if (widget == nullptr) continue;
    auto* button = new CKV3PushButton();
    if (button == nullptr) return kStatusCreateFailed;
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(b.id);
    if (b.textId != 0) button->SetTextID(b.textId);
    // Until AddControl succeeds the button belongs to this loop, so either failure has to delete
    // it.
    if (button->Attach(b.image) != 0 || AddControl(button) != 0) {
      delete button;
      return kStatusCreateFailed;
    }
  }
  (void)RebuildRows(0, 0);
  return kStatusOk;
}

// Only the width and height of the fitted rectangle matter; its centring offset cancels out in the
// subtraction. The engine is told the size before the pane keeps it for its own rows.
void CKV3LayerPane::FitThumbnailSize(uint32_t width, uint32_t height) {
  const IRect fitted =
      FitRectCentred(IRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)},
                     IRect{0, 0, kThumbBoxWidth, kThumbBoxHeight});
  IPoint size{fitted.right - fitted.left, fitted.bottom - fitted.top};
  (void)ForwardToEngine(kMsgThumbnailSize, LayerPanePtr(this), LayerPanePtr(&size));
  thumbnailSize_ = size;
}

// Without force this does nothing while the pane is hidden, which is harmless because OnOpening
// rebuilds with force set. A failed engine query comes back as its status and leaves the list
// empty, as the old rows are gone by then.
gCStatus CKV3LayerPane::RebuildRows(uint32_t redraw, uint32_t force) {
  if (force == 0 && !RootShown()) return kStatusOk;
  if (list_ == nullptr) return kStatusOk;
  // Rows torn down and built again would show half made: the pane draws once, at the end.
  BackdropUpdateHold hold(list_);
  CProjectInfo* info = nullptr;
  (void)ForwardToEngineNoFlag(kMsgProjectInfo, LayerPanePtr(this), LayerPanePtr(&info));
  // The size has to be settled before the rows are built, since row height and thumbnail widgets
  // take it from thumbnailSize_. Both the engine's copy and the pane's own are compared, and the
  // new size is sent out only if one of them differs.
  if (info != nullptr) {
    IPoint engineSize{0, 0};
    (void)ForwardToEngineNoFlag(kMsgThumbnailSize, LayerPanePtr(this), LayerPanePtr(&engineSize));
    const IRect fitted = FitRectCentred(
        IRect{0, 0, static_cast<int32_t>(info->width), static_cast<int32_t>(info->height)},
        IRect{0, 0, kThumbBoxWidth, kThumbBoxHeight});
    const IPoint want{fitted.right - fitted.left, fitted.bottom - fitted.top};
    if (engineSize.x != want.x || engineSize.y != want.y || thumbnailSize_.x != want.x ||
        thumbnailSize_.y != want.y)
      FitThumbnailSize(info->width, info->height);
  }
  ClearRows();
  int32_t current = -1;
  int64_t status =
      ForwardToEngineNoFlag(kMsgCurrentLayer, LayerPanePtr(this), LayerPanePtr(&current));
  if (status != 0) return static_cast<gCStatus>(static_cast<uint32_t>(status));
  int32_t count = 0;
  status = ForwardToEngineNoFlag(kMsgLayerCount, LayerPanePtr(this), LayerPanePtr(&count));
  if (status != 0) return static_cast<gCStatus>(static_cast<uint32_t>(status));
  // Children are added in display order, so the highest index comes first: with three layers the
  // rows are made for 2, 1 and 0.
  for (int32_t i = count - 1; i >= 0; --i) {
    LayerInfoRecord layer;
    if (!AskInfo(i, layer)) return kStatusCreateFailed;
    // Types 0, 4 and 5 are layers with a thumbnail, 1 and 2 are the two states of a group's
    // heading, and 3 closes a group. Other types get no row, and LayoutRows passes over them.
    switch (layer.type) {
      case 0:
      case 4:
      case 5:
        // A row whose parts are missing is left out; the others still show.
        (void)BuildLayerRow(layer, i == current);
        break;
      case 1:
      case 2:
        if (BuildGroupRow(layer) != 0) return kStatusCreateFailed;
        break;
      case 3:
        if (BuildGroupEndRow(layer) != 0) return kStatusCreateFailed;
        break;
      default:
        break;
    }
  }
  // A start of -1 makes LayoutRows begin at the top row.
  LayoutRows(-1, 0);
  // The hold has to go before the update, or the drawing asked for here would be held back too.
  hold.Release();
  if (redraw != 0) GetContentWidget()->Update();
  return kStatusOk;
}

// Takes the rows apart from the inside out: buttons attached to a row, the row's own button, then
// the widgets, then the fades. Calling it with no rows is fine, as each loop then has nothing to
// do.
void CKV3LayerPane::ClearRows() {
  for (int32_t i = 0; i < rowControls_.Count(); ++i) {
    CKV2Button* button = rowControls_.GetAtChecked(i);
    // The row is reached through its own button, so its six attachments must go before that button
    // is deleted. Slots 0 to 3 are the strip's boxes, 4 the badge and 5 the name.
    if (CWidget* row = button != nullptr ? button->GetWidget() : nullptr) {
      for (uint32_t slot = 0; slot < 6; ++slot) (void)row->DeleteAttachment(slot);
    }
    delete button;
  }
  (void)rowControls_.RemoveAll();
  for (int32_t i = 0; i < groupWidgets_.Count(); ++i)
    if (CWidget* row = groupWidgets_.GetAtChecked(i)) row->DeleteAllAttachments();
  (void)groupWidgets_.RemoveAll();
  if (list_ != nullptr) (void)list_->DeleteAllChildren(0);
  // The fades go last: each strip keeps a bare pointer to its fade in user data 3, and
  // OnStripHeartbeat would read freed memory if a strip outlived it.
  for (int32_t i = 0; i < fades_.Count(); ++i) delete fades_.GetAtChecked(i);
  (void)fades_.RemoveAll();
}

// Polls the pointer on each beat instead of waiting for enter and leave events, and moves the
// opacity of the strip's boxes towards 255 inside or 0 outside.
gCStatus CKV3LayerPane::OnStripHeartbeat(void*, CWidget* strip) {
  auto* fade = reinterpret_cast<CTimeStep*>(strip->GetUserData(3));
  if (fade == nullptr) return kStatusOk;
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  strip->WindowToLocal(at);
  const bool inside =
      at.x >= 0 && at.y >= 0 && at.x < strip->GetWidth() && at.y < strip->GetHeight();
  const float target = inside ? 255.0f : 0.0f;
  // The animation is started only when the target changes; restarting it on each beat would keep
  // it from getting anywhere.
  if (fade->GetTarget() != target) fade->AnimateTo(target);
  const auto value = static_cast<uint32_t>(std::clamp(fade->Update(), 0.0f, 255.0f));
  bool changed = false;
  for (int32_t i = 0; i < strip->GetChildCount(); ++i) {
    CWidget* box = strip->GetChild(i);
    CWidget* button = box != nullptr ? box->FindChildById(lp::kBoxButton) : nullptr;
    // User data 0 set to 1 marks a button whose box stays fully visible, as BuildLayerRow does for
    // the type icon of text and sticker layers.
    if (button == nullptr || box->IsVisible() == 0 || button->GetUserData(0) == 1) continue;
    if (box->GetOpacity() != value) {
      box->SetOpacity(value, 0);
      changed = true;
    }
  }
  // One redraw covers the whole strip, and none is asked for once the boxes have reached their
  // value.
  if (changed) strip->Invalidate(1);
  return kStatusOk;
}

// Makes a button on an existing widget with the layer index as its control id; -1 takes the
// widget's own id instead. A negative hover turns hover tracking off. The caller owns the result
// until it is attached to a row or stored, and gets null if it could not be attached.
CKV2Button* CKV3LayerPane::BindButton(CWidget* widget, int32_t index, float hover) {
  auto* button = new CKV2Button();
  if (button == nullptr) return nullptr;
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(index == -1 ? widget->GetId() : static_cast<uint32_t>(index));
  if (hover < 0.0f) {
    button->SetHoverTracking(0);
  } else {
    button->SetHoverValue(hover);
  }
  if (button->Attach(0) != 0) {
    delete button;
    return nullptr;
  }
  return button;
}

// Unlike a layer row, a group row joins the list at once and is filled in afterwards. Up to a
// successful AddChild the row is deleted here; after that it is the list's child and ClearRows
// removes it.
gCStatus CKV3LayerPane::BuildGroupRow(const LayerInfoRecord& info) {
  CWidget* row = LoadWidget(lp::kGroupRow);
  if (row == nullptr) return kStatusCreateFailed;
  if (list_->AddChild(row, 0) != 0) {
    delete row;
    return kStatusCreateFailed;
  }
  // Recorded before the first button is attached, because ClearRows finds a group row's
  // attachments through this array.
  if (groupWidgets_.Add(row) != 0) return kStatusCreateFailed;
  CKV2Button* own = BindButton(row, info.index, -1.0f);
  if (own == nullptr) return kStatusCreateFailed;
  gCString text;
  GetAppString(&text, lp::kGroupButtonText, 0);
  own->SetLabel(text);
  (void)row->SetAttachment(0, own);
  // Frame 1 belongs to type 1 and frame 0 to type 2, the same pairing LayoutRows uses.
  if (auto* arrow = dynamic_cast<CImWidget*>(row->FindChildById(lp::kGroupArrow)))
    (void)arrow->ShowFrame(info.type == 1 ? 1 : 0, 0, 0);
  gCString name;
  LayerProp prop;
  prop.index = info.index;
  // The engine writes the name through this pointer, so the string has to outlive the call.
  prop.text = &name;
  if (ForwardToEngineNoFlag(kMsgLayerName, LayerPanePtr(this), LayerPanePtr(&prop)) == 0)
    if (auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(lp::kGroupName))) {
      (void)label->SetText(name, 1, 0);
      FitGroupLabel(label, row->GetWidth());
    }
  // The strip carries the index as well as the row, and gets a second button of its own in slot 1;
  // slot 0 holds the row's button.
  if (CWidget* strip = row->FindChildById(lp::kGroupStrip)) {
    (void)strip->SetUserData(2, static_cast<uint64_t>(static_cast<uint32_t>(info.index)));
    if (CKV2Button* second = BindButton(strip, info.index, 180.0f))
      (void)row->SetAttachment(1, second);
    if (auto* coloured = dynamic_cast<CCoWidget*>(strip)) {
      uint32_t blend = 0;
      const uint32_t colour = Tint(&blend);
      (void)coloured->SetColour(colour, 0);
      (void)coloured->SetBlendMode(blend, 0);
    }
  }
  (void)row->SetUserData(2, static_cast<uint64_t>(static_cast<uint32_t>(info.index)));
  return kStatusOk;
}

// Follows the same ownership steps as BuildGroupRow. The strip takes the interface tint as it is,
// without the grey rule and blend mode of Tint, and its button goes into slot 2.
gCStatus CKV3LayerPane::BuildGroupEndRow(const LayerInfoRecord& info) {
  CWidget* row = LoadWidget(lp::kGroupEndRow);
  if (row == nullptr) return kStatusCreateFailed;
  if (list_->AddChild(row, 0) != 0) {
    delete row;
    return kStatusCreateFailed;
  }
  if (groupWidgets_.Add(row) != 0) return kStatusCreateFailed;
  (void)row->SetUserData(2, static_cast<uint64_t>(static_cast<uint32_t>(info.index)));
  if (auto* strip = dynamic_cast<CCoWidget*>(row->FindChildById(lp::kGroupEndStrip))) {
    UiHost* host = GetUiHost();
    (void)strip->SetColour(host != nullptr ? host->GetInterfaceTint() : kGrey, 0);
    if (CKV2Button* button = BindButton(strip, info.index, -1.0f)) {
      gCString text;
      GetAppString(&text, lp::kGroupButtonText, 0);
      button->SetLabel(text);
      (void)row->SetAttachment(2, button);
    }
  }
  return kStatusOk;
}

// The row is put together outside the list and added as the last step, so a failure on the way can
// simply delete it. Its own button is not an attachment: it ends up in rowControls_, which is why
// there are two ways to fail, with and without that button.
gCStatus CKV3LayerPane::BuildLayerRow(const LayerInfoRecord& info, bool current) {
  const int32_t h = RowHeight();
  CWidget* row = LoadWidget(lp::kLayerRow);
  if (row == nullptr) return kStatusCreateFailed;
  const auto fail = [&]() {
    row->DeleteAllAttachments();
    delete row;
    return kStatusCreateFailed;
  };
  (void)row->SetHeight(h, 0);
  (void)row->SetUserData(2, static_cast<uint64_t>(static_cast<uint32_t>(info.index)));
  (void)row->SetUserData(1, static_cast<uint64_t>(static_cast<uint32_t>(info.type)));
  CKV2Button* own = BindButton(row, info.index, -1.0f);
  if (own == nullptr) return fail();
  // The button goes before the row, since it is bound to the row's widget.
  const auto failOwn = [&]() {
    delete own;
    return fail();
  };
  uint32_t blend = 0;
  const uint32_t tint = Tint(&blend);
  // The current layer's row is shown in the tint, the others in white.
  if (auto* coloured = dynamic_cast<CCoWidget*>(row))
    (void)coloured->SetColour(current ? tint : 0xFFFFFFFFu, 0);
  // The thumbnail is required, while the frame and the strip may be missing. It is centred by
  // halves: in a row of 80 a thumbnail 60 high sits at y 40 - 30 = 10.
  auto* thumb = dynamic_cast<CImWidget*>(row->FindChildById(lp::kThumbnail));
  if (thumb == nullptr) return failOwn();
  (void)thumb->SetSize(thumbnailSize_.x, thumbnailSize_.y, 0);
  (void)thumb->SetY(h / 2 - thumbnailSize_.y / 2, 0);
  (void)thumb->SetUserData(2, static_cast<uint64_t>(static_cast<uint32_t>(info.index)));
  thumb->SetLeftDownCallback(&CKV3LayerPane::OnThumbnailPressed, this);
  thumb->SetRightDownCallback(&CKV3LayerPane::OnThumbnailRightClick, this);
  // Sent after the widget has its size and index; the engine draws the layer into the thumbnail
  // named here.
  LayerThumbnailRequest render;
  render.index = info.index;
  render.request.widget = thumb;
  render.request.render = 1;
  (void)ForwardToEngine(kMsgUpdateThumbnail, LayerPanePtr(this), LayerPanePtr(&render));
  if (CWidget* frame = row->FindChildById(lp::kThumbnailFrame)) {
    (void)frame->SetSize(thumbnailSize_.x, thumbnailSize_.y, 0);
    (void)frame->SetY(h / 2 - thumbnailSize_.y / 2, 0);
  }
  if (CWidget* strip = row->FindChildById(lp::kStrip)) {
    // The strip's buttons fade in while the pointer is over it (255 ms for the whole way).
    auto* fade = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 0);
    // The strip learns of the fade only once fades_ holds it. If that fails the strip gets no
    // heartbeat and its boxes do not fade.
    if (fade != nullptr && fades_.Add(fade) == 0) {
      (void)strip->SetUserData(3, reinterpret_cast<uint64_t>(fade));
      strip->SetHeartbeatCallback(&CKV3LayerPane::OnStripHeartbeat, this);
    } else {
      delete fade;
    }
    (void)strip->SetHeight(h, 0);
  }
  // The position in this table is also the attachment slot and selects the special cases below, so
  // the order must not change without them.
  constexpr uint32_t kBoxes[] = {lp::kVisibilityBox, lp::kRowMenuBox, lp::kOpacityBox,
                                 lp::kLockBox};
  for (uint32_t slot = 0; slot < 4; ++slot) {
    CWidget* box = row->FindChildById(kBoxes[slot]);
    CWidget* buttonWidget = box != nullptr ? box->FindChildById(lp::kBoxButton) : nullptr;
    if (buttonWidget == nullptr) return failOwn();
    // The rows share one button widget; each box gives it the pictures of its own state.
    if (auto* icon = dynamic_cast<CImWidget*>(buttonWidget)) {
      const uint32_t list = slot == 0 ? kVisibilityFrames : slot == 3 ? kLockFrames : 0u;
      if (gCImageList* frames =
              list != 0 ? gCImageList::GetFromRes(list, nullptr, nullptr) : nullptr) {
        if (icon->SetImageList(frames) == 0) (void)icon->ShowFrame(0, 0, 0);
      } else if (slot == 1) {
        if (CImage* image = CImage::Get(kRowMenuImage, nullptr, nullptr))
          (void)icon->SetImage(image, 0, 0);
      } else if (slot == 2) {
        // The dial beside it is the picture; the button itself stays clear.
        auto* clear = new CImage(buttonWidget->GetWidth(), buttonWidget->GetHeight());
        if (clear != nullptr && clear->IsAllocated()) {
          auto* p = reinterpret_cast<uint32_t*>(clear->GetPixels());
          // Counts by pixels per row instead of the width, so padding at the end of a line is
          // cleared too; the 64-bit product cannot overflow.
          for (int64_t k = 0; k < int64_t{clear->GetPixelsPerRow()} * clear->GetHeight(); ++k)
            p[k] = 0;
          // The widget takes the image over if the call succeeds; after a failure it is still ours
          // to delete.
          if (icon->SetImage(clear, 0, 0) != 0) delete clear;
        } else {
          delete clear;
        }
      }
    }
    if (slot == 3) {
      (void)buttonWidget->SetUserData(1, static_cast<uint64_t>(static_cast<uint32_t>(info.type)));
      // Text and sticker layers show what they are in place of a lock, so the lock frames are
      // taken off before the single picture is set.
      if (info.type == 4 || info.type == 5) {
        if (auto* icon = dynamic_cast<CImWidget*>(buttonWidget)) {
          (void)icon->SetImageList(nullptr);
          CImage* image =
              CImage::Get(info.type == 4 ? lp::kTextIcon : lp::kStickerIcon, nullptr, nullptr);
          if (image != nullptr) (void)icon->SetImage(image, 0, 0);
        }
      }
    }
    CKV2Button* button = BindButton(buttonWidget, info.index, 180.0f);
    if (button == nullptr) return failOwn();
    if (auto* coloured = dynamic_cast<CCoWidget*>(buttonWidget)) {
      (void)coloured->SetColour(tint, 0);
      (void)coloured->SetBlendMode(blend, 0);
    }
    (void)row->SetAttachment(slot, button);
    if (slot == 0) {
      gCString text;
      GetAppString(&text, lp::kVisibilityText, 0);
      button->SetLabel(text);
      // The row is passed along because it is not in the list yet, so FindRow could not find it by
      // index.
      UpdateVisibilityIcons(info.index, 0, row);
    } else if (slot == 2) {
      UpdateOpacityDial(info.index, -1.0f, 0, row);
    } else if (slot == 3) {
      if (info.type == 0) {
        button->SetLabel(lockLabel_);
        UpdateLockIcons(info.index, 0, row);
      } else {
        // The type icon stays visible without the pointer: the box is made opaque now and the mark
        // in user data 0 keeps the heartbeat from fading it.
        box->SetOpacity(255, 0);
        (void)buttonWidget->SetUserData(0, 1);
      }
    }
  }
  if (CWidget* badge = row->FindChildById(lp::kBadge)) {
    if (CWidget* badgeButton = badge->FindChildById(lp::kBadgeButton)) {
      (void)badgeButton->SetUserData(0, 0);
      if (CKV2Button* button = BindButton(badgeButton, info.index, 180.0f)) {
        (void)row->SetAttachment(4, button);
        UpdateBlendButton(info.index, 0, badge);
      }
    }
  }
  if (CWidget* label = row->FindChildById(lp::kNameLabel))
    if (CKV2Button* button = BindButton(label, info.index, 240.0f))
      (void)row->SetAttachment(5, button);
  gCString name;
  LayerProp prop;
  prop.index = info.index;
  prop.text = &name;
  (void)ForwardToEngineNoFlag(kMsgLayerName, LayerPanePtr(this), LayerPanePtr(&prop));
  if (!name.IsEmpty()) UpdateRowName(info.index, name, 0, row);
  if (list_->AddChild(row, 0) != 0) return failOwn();
  // The row is already a child here, so it has to leave the list before it is deleted, or the list
  // would keep a dead pointer.
  if (rowControls_.Add(own) != 0) {
    (void)list_->RemoveChild(row, 0);
    return failOwn();
  }
  return kStatusOk;
}

// Stacks the rows from index start down to 0 and then sets the list's height to match. A start
// outside the range means the top row. With five layers and a start of 2, rows 4 and 3 stay put
// and row 2 goes one pixel below row 3.
void CKV3LayerPane::LayoutRows(int32_t start, uint32_t redraw) {
  if (list_ == nullptr) return;
  int32_t count = 0;
  if (ForwardToEngineNoFlag(kMsgLayerCount, LayerPanePtr(this), LayerPanePtr(&count)) != 0) return;
  if (start < 0 || start >= count) start = count - 1;
  int32_t y = 1;
  if (start != count - 1)
    if (CWidget* above = FindRow(start + 1)) y = above->GetContentBounds().bottom + 1;
  for (int32_t i = start; i >= 0; --i) {
    CWidget* row = FindRow(i);
    LayerInfoRecord info;
    if (row == nullptr || !AskInfo(i, info)) continue;
    // Rows with expanded 0 are hidden and take up no height, so the next shown row closes the gap.
    if (info.expanded != 0) {
      if (auto* arrow = dynamic_cast<CImWidget*>(row->FindChildById(lp::kGroupArrow))) {
        if (info.type == 1) (void)arrow->ShowFrame(1, 0, 0);
        if (info.type == 2) (void)arrow->ShowFrame(0, 0, 0);
      }
      row->SetVisible(1, 0);
      (void)row->SetY(y, 0);
      // One pixel separates neighbours: after a row ending at 67 the next starts at 68. Row 0 adds
      // none, so the list ends flush with it.
      y = row->GetContentBounds().bottom + (i > 0 ? 1 : 0);
    } else {
      row->SetVisible(0, 0);
    }
  }
  (void)list_->SetHeight(y, 0);
  // The bar measures the list, so it is updated after the new height is set.
  if (scrollBar_ != nullptr) scrollBar_->UpdateRange();
  if (redraw != 0 && GetContentWidget() != nullptr) GetContentWidget()->Update();
}

// Searches the list's direct children and returns the first with this index. The cast has to match
// the one used when the index was stored, through 32 unsigned bits. Null means no list or no row
// for the layer.
CWidget* CKV3LayerPane::FindRow(int32_t index) const {
  if (list_ == nullptr) return nullptr;
  for (int32_t i = 0; i < list_->GetChildCount(); ++i) {
    CWidget* child = list_->GetChild(i);
    if (child != nullptr &&
        child->GetUserData(2) == static_cast<uint64_t>(static_cast<uint32_t>(index)))
      return child;
  }
  return nullptr;
}

gCStatus CKV3LayerPane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  // Forced, so that the rows are there whether or not the pane already counts as shown; the
  // colours follow because they apply to controls that must exist first.
  const gCStatus status = RebuildRows(0, 1);
  if (status != 0) return status;
  UiHost* host = GetUiHost();
  return ApplyValueToControls(host != nullptr ? host->GetInterfaceTint() : kGrey);
}

gCStatus CKV3LayerPane::OnClose() {
  ClearRows();
  return kStatusOk;
}

// Runs the whole opening again, so the rows are thrown away and rebuilt and pointers to old row
// widgets become invalid.
gCStatus CKV3LayerPane::RefreshContents() { return OnOpening(0, 0, 0); }
