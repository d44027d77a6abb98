/*
 * Runs the toolbox side panel: it attaches the panel's fixed controls, fills it with cells and
 * keeps those cells current while messages report changes. CreateControls finds the widgets in the
 * content tree, OnOpening then rebuilds the cells, and from there OnPaneMessage turns each notice
 * into the smallest update it knows or a full rebuild. The controls in items_, swatches_ and
 * headers_ sit on widgets of the tree, so ForgetWidgets deletes them at pane shut-down, before the
 * tree goes. Hold and Unhold bracket a batch of changes by suspending the backdrop's updates.
 */
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"

#include "content/stencils/CFrisketWidget.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxHost.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SidePanelPlacement.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace {

namespace tbp = toolbox_panel_ids;

// Packs a pointer into a message parameter. The receiver gets a bare address, so the object must
// live until the message has been handled.
uint64_t PanelArg(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

CKV4ToolboxPanel::CKV4ToolboxPanel() {
  contentId = tbp::kPane;
  panelStateId = tbp::kStateTag;
  resizable = 1;
  minimumContentHeight = tbp::kMinimumHeight;
}

CKV4ToolboxPanel::~CKV4ToolboxPanel() {
  // The cells went with the tree at the shut-down or go with it after this: only the controls
  // are ours (the rename field and the section headers are in the control list).
  for (CKV2Button* control : items_) delete control;
  for (CKV2Button* control : swatches_) delete control;
  for (CKV2Button* control : headers_) delete control;
  (void)items_.RemoveAll();
  (void)swatches_.RemoveAll();
  (void)headers_.RemoveAll();
  (void)sections_.RemoveAll();
  // The scroll bar is attached without AddControl, so the panel deletes it itself.
  delete scrollBar_;
  if (holds_ > 0)
    if (CWidget* root = GetRootWidget())
      if (auto* backdrop = dynamic_cast<CBackdrop*>(root->GetBackdrop()))
        backdrop->SuspendUpdate(0);
}

CKV3SwatchManager* CKV4ToolboxPanel::Swatches() const { return GetUiDataManagers().GetSwatches(); }

// A panel without a transform widget counts as hidden, so the message cases that test this ignore
// their notice then.
bool CKV4ToolboxPanel::IsShown() const {
  const CWidget* window = GetTransformWidget();
  return window != nullptr && window->IsVisible() != 0;
}

// Asks the user interface by message and passes the address of mode for the answer. If nothing
// writes to it, mode stays 0 and the result is false.
bool CKV4ToolboxPanel::NamesShown() {
  uint32_t mode = 0;
  (void)ForwardToUINoFlag(tbp::kMsgSwatchDisplay, PanelArg(this), PanelArg(&mode));
  return mode != 0;
}

void CKV4ToolboxPanel::UpdateRoot() {
  if (CWidget* root = GetRootWidget()) root->Update();
}

// Falls back to the root widget when there is no content widget. The cast is there to call
// GetRootWidget from a const method.
CWidget* CKV4ToolboxPanel::BodyWidget() const {
  CWidget* root = GetContentWidget();
  return root != nullptr ? root : const_cast<CKV4ToolboxPanel*>(this)->GetRootWidget();
}

// The hold is counted only when a CBackdrop was found and suspended. Without one, holds_ stays as
// it was and a later Unhold has nothing to undo.
void CKV4ToolboxPanel::Hold() {
  CWidget* root = GetRootWidget();
  if (auto* backdrop = root != nullptr ? dynamic_cast<CBackdrop*>(root->GetBackdrop()) : nullptr) {
    backdrop->SuspendUpdate(1);
    ++holds_;
  }
}

// The count drops even if the backdrop has gone since the hold. OnOpening loops until holds_
// reaches 0 and would not end otherwise.
void CKV4ToolboxPanel::Unhold() {
  if (holds_ <= 0) return;
  CWidget* root = GetRootWidget();
  if (auto* backdrop = root != nullptr ? dynamic_cast<CBackdrop*>(root->GetBackdrop()) : nullptr)
    backdrop->SuspendUpdate(0);
  --holds_;
}

gCStatus CKV4ToolboxPanel::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceSidePanelAtPointer(layout, areaMode);
}

// A missing toolbox, content tree, viewport or content widget fails the call, as does a scroll bar
// that will not attach. Missing widgets for the buttons, header, scroll bar or rename field are
// tolerated, so code using those members must test for null.
gCStatus CKV4ToolboxPanel::CreateControls(uint64_t) {
  CWidget* root = GetContentWidget();
  const struct {
    uint32_t id, caption;
  } buttons[] = {{tbp::kMenuButton, tbp::kMenuButtonText},
                 {tbp::kAddSwatchButton, tbp::kAddSwatchText}};
  for (const auto& b : buttons) {
    CWidget* widget = root != nullptr ? root->FindChildById(b.id) : nullptr;
    if (widget == nullptr) continue;
    auto* button = new CKV3PushButton();
    if (button == nullptr) continue;
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(b.id);
    // AddControl runs only after a successful attach. Once it succeeds the control list owns the
    // button; until then it must be deleted here.
    if (button->Attach(b.caption) != 0 || AddControl(button) != 0) delete button;
  }
  toolbox_ = CKV4Toolbox::Get();
  if (toolbox_ == nullptr) return kStatusBadParameter;
  if (root == nullptr) return kStatusCreateFailed;
  if (CWidget* header = root->FindChildById(tbp::kHeader))
    (void)AddShadedBackdrop(nullptr, nullptr, 1, header);
  viewport_ = root->FindChildById(tbp::kViewport);
  // Looked up inside the viewport rather than the whole tree. The scroll bar below needs both
  // widgets, hence the test before it is made.
  content_ = viewport_ != nullptr ? viewport_->FindChildById(tbp::kContent) : nullptr;
  if (viewport_ == nullptr || content_ == nullptr) return kStatusCreateFailed;
  if (CWidget* bar = root->FindChildById(tbp::kScrollBar)) {
    auto* scroll = new CKV3ScrollBar();
    if (scroll == nullptr) return kStatusCreateFailed;
    scroll->SetWidget(bar);
    scroll->SetOwner(this);
    scroll->SetControlId(tbp::kScrollBar);
    CKV3ScrollBarConstruction construction;
    construction.view = viewport_;
    construction.content = content_;
    if (scroll->Attach(&construction) != 0) {
      delete scroll;
      return kStatusCreateFailed;
    }
    // Stored only after the attach succeeded, so a non-null scrollBar_ is one that is attached.
    scrollBar_ = scroll;
  }
  if (CWidget* editWidget = root->FindChildById(tbp::kRenameEdit)) {
    auto* edit = new CKV3TextEdit();
    if (edit != nullptr) {
      edit->SetWidget(editWidget);
      edit->SetOwner(this);
      edit->SetControlId(tbp::kRenameEdit);
      if (edit->Attach(0) != 0 || AddControl(edit) != 0) {
        delete edit;
      } else {
        // A borrowed pointer: the control list owns the field. It is hidden until a rename needs
        // it.
        rename_ = edit;
        editWidget->SetVisible(0, 0);
        // The swatch panel's rename callbacks finish the field of whichever pane holds it.
        if (CWidget* field = editWidget->FindChildById(tbp::kRenameField)) {
          // The callbacks belong to another pane class, so they get this panel as the shared base
          // CKV3ControlPane, not as its own type.
          field->SetKeyDownCallback(&CKV3SwatchPane::OnRenameKey,
                                    static_cast<CKV3ControlPane*>(this));
          field->SetMessageCallback(&CKV3SwatchPane::OnRenameMessage,
                                    static_cast<CKV3ControlPane*>(this));
        }
      }
    }
  }
  return kStatusOk;
}

gCStatus CKV4ToolboxPanel::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  // Ends a batch left open before this opening, so that the backdrop does not stay suspended. A
  // late end message then finds batch_ at 0 and does nothing.
  if (batch_ != 0) {
    batch_ = 0;
    while (holds_ > 0) Unhold();
  }
  // The cells are rebuilt before the current layer's item is looked up, and the lookup runs before
  // the thumbnail refresh. The canvas messages below keep that last order too.
  Rebuild(0);
  FindCurrentLayerItem(-1);
  (void)FitLayerThumbnails(nullptr);
  (void)RefreshCurrentLayerThumbnail(0, 0, nullptr);
  return kStatusOk;
}

// Deletes the cell and header controls while their widgets still exist, then clears the pointers
// into the tree so that nothing reaches a destroyed widget through them. rename_ is dropped
// without a delete because the control list owns it.
void CKV4ToolboxPanel::ForgetWidgets() {
  for (CKV2Button* control : items_) delete control;
  for (CKV2Button* control : swatches_) delete control;
  for (CKV2Button* control : headers_) delete control;
  (void)items_.RemoveAll();
  (void)swatches_.RemoveAll();
  (void)headers_.RemoveAll();
  (void)sections_.RemoveAll();
  currentLayer_ = nullptr;
  viewport_ = nullptr;
  content_ = nullptr;
  rename_ = nullptr;
}

// Every case returns 0. Parameter b is an object pointer in some messages and an id, a mode or a
// switch in others, so each case must read it the way its sender wrote it.
int64_t CKV4ToolboxPanel::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The tree goes now: the cells' controls must not outlive their widgets.
      ForgetWidgets();
      return 0;
    // NamesShown uses this same id to ask for the display mode. Here a nonzero flag is what
    // triggers the rebuild.
    case tbp::kMsgSwatchDisplay:
      if (flag != 0) (void)RebuildSwatches(1);
      return 0;
    case tbp::kMsgSwatchRemoved:
      if (IsShown() && b != 0)
        (void)RemoveSwatchCells(*reinterpret_cast<const SwatchRemoval*>(b), 1, 1);
      return 0;
    case tbp::kMsgSwatchListChanged:
      if (b == 1 || b == 3) (void)RebuildSwatches(1);
      return 0;
    case tbp::kMsgSwatchRename:
      // The request must name this panel or the UI command target. One meant for another pane
      // would otherwise open the rename field here as well.
      if ((ParamIsObject(a, this) || ParamIsObject(a, GetUICommandTarget())) &&
          Swatches() != nullptr)
        (void)StartSwatchRename(static_cast<uint32_t>(b), 1);
      return 0;
    case tbp::kMsgSwatchChanged: {
      CKV3SwatchManager* manager = Swatches();
      CKV3SwatchInfo* record =
          manager != nullptr ? manager->GetSwatchInfo(static_cast<uint32_t>(b)) : nullptr;
      // A missing manager also ends here, since record is then null. Swatches of other lists have
      // no cell in this panel.
      if (record == nullptr || record->list != 1) return 0;
      if (CKV2Button* control = FindSwatchControl(record->id)) {
        (void)UpdateSwatchCell(*record, control, 1);
        return 0;
      }
      // The swatch has no cell yet, so one is added. Its section is laid out first, then the
      // sections are restacked around it, and the cell is scrolled into view last, when its place
      // is settled.
      CKV2Button* control = AddSwatchCell(*record);
      if (control == nullptr) return 0;
      (void)LayoutSection(1, nullptr, 0);
      RestackSections(0, 1);
      ScrollCellIntoView(control, 1);
      return 0;
    }
    case tbp::kMsgObjectAdded:
      if (b != 0) (void)AddItem(reinterpret_cast<CKV4ToolboxObject*>(b), 1, 1);
      return 0;
    case tbp::kMsgObjectRemoved:
      (void)RemoveItems(static_cast<int32_t>(static_cast<uint32_t>(b)));
      return 0;
    case tbp::kMsgObjectRenamed:
      (void)UpdateItemCaption(static_cast<uint32_t>(b), 1, nullptr, nullptr);
      return 0;
    case tbp::kMsgToolboxReplaced:
      Rebuild(1);
      return 0;
    case tbp::kMsgObjectPinned:
    case tbp::kMsgObjectUnpinned: {
      // Both messages share this path. Without an object the id passed on is -1.
      auto* object = reinterpret_cast<CKV4ToolboxObject*>(b);
      (void)UpdatePinMarks(object != nullptr ? static_cast<int32_t>(object->GetId()) : -1, 1,
                           nullptr, object);
      return 0;
    }
    case tbp::kMsgThumbnailStale:
      if (b != 0) (void)RefreshThumbnail(reinterpret_cast<CKV4ToolboxObject*>(b)->GetId(), 1);
      return 0;
    // Zero opens a batch and any other value closes it. batch_ makes repeated messages count once:
    // two opens and one close take a single hold and release it, and the root is updated after the
    // release.
    case tbp::kMsgBatch:
      if (b == 0) {
        if (batch_ == 0) {
          batch_ = 1;
          Hold();
        }
      } else if (batch_ != 0) {
        batch_ = 0;
        Unhold();
        UpdateRoot();
      }
      return 0;
    case tbp::kMsgCanvasView:
      if (IsShown() && b != 0) {
        FindCurrentLayerItem(-1);
        (void)RefreshCurrentLayerThumbnail(1, 0, nullptr);
      }
      return 0;
    case tbp::kMsgCurrentLayerChanged:
      // Narrowing to 32 bits before the signed cast turns 0xFFFFFFFF into -1, the value the other
      // callers pass.
      if (IsShown()) FindCurrentLayerItem(static_cast<int32_t>(static_cast<uint32_t>(b)));
      return 0;
    case tbp::kMsgNewCanvasSize:
      if (IsShown()) {
        FindCurrentLayerItem(-1);
        (void)RefreshCurrentLayerThumbnail(1, 1, reinterpret_cast<const CProjectInfo*>(b));
      }
      return 0;
    case tbp::kMsgLayerContentA:
    case tbp::kMsgLayerContentB:
    case tbp::kMsgLayerContentC:
    case tbp::kMsgLayerContentD:
      if (IsShown()) (void)RefreshCurrentLayerThumbnail(1, 0, nullptr);
      return 0;
    case tbp::kMsgStencilChanged: {
      // The stencil manager sends itself with the stencil after it: only a shown stencil is
      // read, whichever parameter names it.
      uint32_t stencil = 0;
      // Parameter b is tried only when a does not name a shown stencil. If neither does, nothing
      // is refreshed.
      if (GetToolboxHost()->StencilIdOfParam(a, &stencil) ||
          GetToolboxHost()->StencilIdOfParam(b, &stencil))
        (void)RefreshStencilThumbnail(stencil);
      return 0;
    }
    case tbp::kMsgReferenceChanged: {
      uint32_t reference = 0;
      // Goes from the pane to its reference id, then to the cell showing that reference. The
      // cell's user data 0 holds the object id that RefreshThumbnail takes.
      if (GetToolboxHost()->ReferenceIdOfPane(a, &reference))
        if (CKV2Button* control = FindReferenceItem(reference))
          if (CWidget* cell = control->GetWidget())
            (void)RefreshThumbnail(static_cast<uint32_t>(cell->GetUserData(0)), 1);
      return 0;
    }
    default:
      return 0;
  }
}

// The bar may be absent, as CreateControls accepts a layout without one.
gCStatus CKV4ToolboxPanel::OnContentResized() {
  if (scrollBar_ != nullptr) {
    scrollBar_->UpdateRange();
    (void)scrollBar_->RebuildImages(0);
  }
  return kStatusOk;
}

// The controls receive the address of this call's own parameter, so they must read the colour
// while handling the message and not keep the pointer. The scroll bar is not in Controls() and
// gets its message separately.
gCStatus CKV4ToolboxPanel::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls())
    if (control != nullptr)
      (void)control->HandleMessage(control_msg::kSetColour, 0, PanelArg(&colour), 1);
  for (CKV2Button* header : headers_)
    if (header != nullptr)
      (void)header->HandleMessage(control_msg::kSetColour, 0, PanelArg(&colour), 1);
  if (scrollBar_ != nullptr)
    (void)scrollBar_->HandleMessage(control_msg::kSetColour, 0, PanelArg(&colour), 1);
  return kStatusOk;
}
