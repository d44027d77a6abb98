/*
 * Builds the workbench bar, opens it on a side of the window and deletes its controls at the end.
 * Init loads the widget tree, puts it in the parent and wraps its button widgets in controls that
 * report to this object. Open needs that root: it docks the bar, fills the read-outs and items,
 * and shows it last. The widgets belong to the tree while the controls belong to this object, so
 * the two are released separately. The docked side is kept in the root's user data, where the
 * state queries read it.
 */
#include "ui/panels/workbench/CKV4Workbench.h"

#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// The bar buttons of section B with what their tool tip names: a command id, or a label from a
// string (the two read-outs), or nothing (the colour well).
struct WorkbenchBarButton {
  uint32_t widget;
  uint32_t textId;
  uint32_t labelString;
};
constexpr WorkbenchBarButton kWorkbenchSectionB[] = {
    {150422, 0xB2DFA0BFu, 0},     {150423, 0, wbi::kSizeLabel}, {150424, 0, 0},
    {150425, 0xB2DFA0B0u, 0},     {150426, 0xB2DFA0B4u, 0},     {150427, 0xB2DFA0B3u, 0},
    {150428, 0xB2DFA0B1u, 0},     {150429, 0xB2DFA15Bu, 0},     {150430, 0xB2DFA0B2u, 0},
    {150431, 0xB2DFA0B5u, 0},     {150432, 0xB2DFA0B6u, 0},     {150433, 0xB2DFA0B7u, 0},
    {150434, 0, wbi::kZoomLabel}, {150435, 0xB2DFA0BCu, 0},
};

gCString WorkbenchStringPart(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

// The array is emptied as well, so no deleted pointer stays in it.
void DeleteWorkbenchControls(gCArray<CKV2Control*>& controls) {
  for (int32_t i = 0; i < controls.Count(); ++i) delete controls[i];
  (void)controls.RemoveAll();  // always kStatusOk
}

}  // namespace

CKV4Workbench::CKV4Workbench() = default;

// layerButton_ is not deleted by itself because it points at one of the entries in barButtons_.
CKV4Workbench::~CKV4Workbench() {
  DeleteWorkbenchControls(barButtons_);
  DeleteWorkbenchControls(objectItems_);
  DeleteWorkbenchControls(swatchItems_);
  delete expandControl_;
  delete collapseControl_;
  delete itemPageBack_;
  delete itemPageForward_;
  DeleteTrayControls();
}

CKV2Control* CKV4Workbench::MakeButton(CWidget* widget) {
  if (widget == nullptr) return nullptr;
  auto* button = new CKV2Button();
  if (button == nullptr) return nullptr;
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(widget->GetId());
  // Only the button is deleted on failure: the widget belongs to the tree it was found in.
  if (button->Attach(0) != 0) {
    delete button;
    return nullptr;
  }
  return button;
}

CWidget* CKV4Workbench::LoadTree() { return CWidget::Create(wbi::kTree, nullptr, nullptr); }

gCImageList* CKV4Workbench::LoadPageImages() {
  return gCImageList::GetFromRes(wbi::kPageImages, nullptr, nullptr);
}

// A second call changes nothing once root_ is set. Missing buttons are tolerated, since MakeButton
// answers null for a null widget, but the five sections and the page images are required.
gCStatus CKV4Workbench::Init(CWidget* parent) {
  if (root_ != nullptr) return kStatusOk;
  if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
    trayLength_ = static_cast<int32_t>(states->workbenchSize);
  CWidget* root = LoadTree();
  if (root == nullptr) return kStatusCreateFailed;
  // A tree that was not inserted has no parent to delete it, so it is deleted here.
  if (parent == nullptr || parent->InsertChild(root, 0, 0) != kStatusOk) {
    delete root;
    return kStatusCreateFailed;
  }
  // From here the parent's tree holds the widget and root_ only refers to it. User data 0 is the
  // docked side that GetSide reads, with 0 for none yet.
  root_ = root;
  (void)root_->SetUserData(0, 0);
  CWidget* sections[5] = {
      root_->FindChildById(wbi::kSectionA), root_->FindChildById(wbi::kSectionB),
      root_->FindChildById(wbi::kItemRegion), root_->FindChildById(wbi::kSectionD),
      root_->FindChildById(wbi::kSectionE)};
  // All five are checked before any is used, so the code below can index the array without testing
  // for null.
  for (CWidget* section : sections)
    if (section == nullptr) return kStatusResourceNotFound;
  itemRegion_ = sections[2];
  if (CWidget* area = itemRegion_->FindChildById(wbi::kItemArea))
    area->SetWheelCallback(&CKV4Workbench::OnItemAreaWheel, this);
  for (CWidget* section : sections) {
    auto* texture = new CWidgetEffectTexture();
    // A section without its texture still works: it is only drawn plainer.
    if (texture != nullptr && section->SetEffect(texture, 0, 0) != kStatusOk) delete texture;
  }
  // The separators are built into the labels so that the three parts join into one line. With the
  // parts Red, Green and Blue and their values it reads Red: 10, Green: 20, Blue: 30.
  const gCString separator(u": ");
  redLabel_ = WorkbenchStringPart(wbi::kColourLabels, 0).Concat(separator);
  greenLabel_ =
      gCString::ConcatText(u", ", WorkbenchStringPart(wbi::kColourLabels, 1)).Concat(separator);
  blueLabel_ =
      gCString::ConcatText(u", ", WorkbenchStringPart(wbi::kColourLabels, 2)).Concat(separator);
  // barButtons_ is what owns these buttons, so one it could not take is deleted at once.
  for (uint32_t id : {wbi::kShowPanels, wbi::kBarMenu})
    if (CKV2Control* button = MakeButton(sections[0]->FindChildById(id)))
      if (barButtons_.Add(button) != kStatusOk) delete button;
  for (const WorkbenchBarButton& entry : kWorkbenchSectionB) {
    CKV2Control* button = MakeButton(sections[1]->FindChildById(entry.widget));
    if (button == nullptr) continue;
    if (barButtons_.Add(button) != kStatusOk) {
      delete button;
      continue;
    }
    if (entry.textId != 0) button->SetTextID(entry.textId);
    if (entry.labelString != 0) button->SetLabel(WorkbenchStringPart(entry.labelString, 0));
    CWidget* widget = button->GetWidget();
    // The child count is tested before the first child is fetched. A child that is no text widget
    // is left as it is.
    if (entry.widget == wbi::kSizeReadout && widget->GetChildCount() > 0) {
      if (auto* label = dynamic_cast<CTxWidget*>(widget->GetChild(0))) {
        (void)label->SetPointSize(13.0f, 0, 0);
        (void)label->SetColour(0xFFFFFFFFu, 0);
        label->SetOpacity(225, 0);
      }
    }
    if (entry.widget == wbi::kLayerButton) {
      // A second pointer to a button that barButtons_ owns.
      layerButton_ = button;
      if (CWidget* icon = widget->FindChildById(wbi::kButtonIcon)) icon->SetOpaqueBlit(1);
    }
  }
  // These controls are held in members of their own, not in barButtons_, and are null when their
  // widget is missing.
  collapseControl_ = MakeButton(sections[3]->FindChildById(wbi::kCollapse));
  expandControl_ = MakeButton(root_->FindChildById(wbi::kExpand));
  pageImages_ = LoadPageImages();
  if (pageImages_ == nullptr) return kStatusCreateFailed;
  itemPageBack_ = MakeButton(sections[4]->FindChildById(wbi::kItemPageBack));
  itemPageForward_ = MakeButton(sections[4]->FindChildById(wbi::kItemPageForward));
  return kStatusOk;
}

// Fills the bar with redraw off and makes it visible only at the end, so it appears complete. The
// -1 and null arguments ask for the current values. Results are dropped on purpose: one part that
// cannot be filled must not keep the bar from opening.
gCStatus CKV4Workbench::Open(uint32_t side) {
  if (root_ == nullptr) return kStatusBadParameter;
  if (side < wbi::kSideTop || side > wbi::kSideRight) side = wbi::kSideTop;
  (void)Dock(side);  // always 0
  // Each read-out answers 22 when the bar lacks it; the rest still show.
  (void)UpdateColourWell(nullptr, nullptr, 0);
  (void)UpdateTraceState(nullptr, 0);
  (void)UpdateSizeReadout(-1.0f, nullptr, 0);
  (void)UpdateToolIcon();  // 6: a tool without an icon keeps the one shown
  (void)UpdateZoomReadout(-1.0f, nullptr, 0);
  (void)RebuildItems(0);  // 6 without a toolbox: the bar then shows no items
  FindCurrentLayerItem(-1);
  (void)UpdateLayerButton(-1, 0, 1, nullptr);
  // Widgets added to the backdrop since Init (the canvas's view among them) would take the
  // wheel and the pointer over the bar.
  root_->BringToFront(0);
  // Comes after the raise, so the bar is already on top when it appears.
  root_->SetVisible(1, 0);
  return kStatusOk;
}

// 0 before Init and until a side is set, which is outside the valid sides 1 to 4.
uint32_t CKV4Workbench::GetSide() const {
  return root_ != nullptr ? static_cast<uint32_t>(root_->GetUserData(0)) : 0;
}

bool CKV4Workbench::IsShown() const { return root_ != nullptr && root_->IsVisible() != 0; }

bool CKV4Workbench::IsHorizontal() const { return wbi::IsHorizontalSide(GetSide()); }

// Looked up on each call, so it is null both before Init has found the region and when the region
// has no such child.
CWidget* CKV4Workbench::ItemArea() const {
  return itemRegion_ != nullptr ? itemRegion_->FindChildById(wbi::kItemArea) : nullptr;
}
