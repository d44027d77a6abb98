// The point input pane: built from its set-up when it opens, and its answer on OK.
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV4PointInputSetup.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/floating/mover/CKV4PointInputPane.h"

namespace {

namespace pi = point_input_ids;

// Message arguments travel as 64-bit integers, so pointers are converted here.
uint64_t PointInputPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

CKV4PointInputPane::CKV4PointInputPane() {
  contentId = pi::kPane;
  modal = 1;
  destroyWhenClosed = 1;
}

// Looks the control up afresh on each call, so no pointer goes stale when an opening replaces it;
// null if it is absent or of another type.
CKV4XYMeasure* CKV4PointInputPane::GetMeasure() {
  return dynamic_cast<CKV4XYMeasure*>(FindControl(pi::kMeasure));
}

// The open parameter carries a pointer to the set-up. It is checked, along with the open state,
// before anything in the pane changes; then custom data, title and measure control are replaced in
// turn.
gCStatus CKV4PointInputPane::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  const auto* setup = reinterpret_cast<const CKV4PointInputSetup*>(openParameter);
  if (setup == nullptr || setup->xyMeasure == nullptr) return kStatusBadParameter;
  if (open != 0) return 2;
  (void)CustomData().RemoveAll();
  for (const CKV4DialogCustomData& item : setup->customItems)
    if (AddCustomData(&CustomData(), item.key, item.value) != 0) return kStatusNoMemory;
  // This id means that no table text is named, so the set-up's own title is used unless it is
  // empty.
  if (setup->textId == 0xFFFFFFFFu) {
    if (!setup->titleText.IsEmpty()) (void)SetTitle(setup->titleText, 0);
  } else {
    gCString title;
    GetAppString(&title, setup->textId, 0);
    // A text missing from the table reads as "%..."; the resource's title stays.
    if (!title.IsEmpty() && title.Left(1) != u"%") (void)SetTitle(title, 0);
  }
  CWidget* host = GetContentWidget() != nullptr ? GetContentWidget() : GetRootWidget();
  if (host == nullptr) return 24;
  // An earlier opening may have left a measure control. Its widget is fetched before the control
  // is deleted, and the control leaves the list first, so that the list never holds a dangling
  // pointer.
  if (CKV4XYMeasure* old = GetMeasure()) {
    CWidget* widget = old->GetWidget();
    gCArray<CKV2Control*>& controls = const_cast<gCArray<CKV2Control*>&>(Controls());
    // Runs backwards because removing an entry shifts the later ones down.
    for (int32_t i = controls.Count() - 1; i >= 0; --i)
      if (controls[i] == old) (void)controls.RemoveAt(i);
    delete old;
    if (widget != nullptr) {
      (void)host->RemoveChild(widget, 0);
      delete widget;
    }
  }
  CWidget* tree = CWidget::Create(pi::kMeasure, nullptr, nullptr);
  if (tree == nullptr) return 24;
  (void)tree->SetY(pi::kMeasureTop, 0);
  // Until the host accepts the tree it still belongs to this function, which must delete it on
  // failure.
  if (host->AddChild(tree, 0) != 0) {
    delete tree;
    return 24;
  }
  CKV4XYMeasureSetup measure;
  CKV4XYMeasureSetup::Assign(measure, *setup->xyMeasure);
  auto* control = new CKV4XYMeasure();
  if (control == nullptr) return 24;
  control->SetWidget(tree);
  control->SetOwner(this);
  // GetMeasure finds the control by this id.
  control->SetControlId(pi::kMeasure);
  // Attach comes first, so a control that fails to attach is never added to the list and can be
  // deleted here.
  if (control->Attach(&measure) != kStatusOk || AddControl(control) != kStatusOk) {
    delete control;
    return 24;
  }
  (void)host->SetHeight(pi::kMeasureTop + tree->GetHeight(), 0);
  (void)FitHeightToContent(0);
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  (void)ForwardToUI(pi::kMsgInterfaceSound, PointInputPtr(this), 2);  // a sound, no answer
  return kStatusOk;
}

gCStatus CKV4PointInputPane::OnOpened() {
  if (CKV4XYMeasure* measure = GetMeasure()) measure->FocusFirstField();
  return kStatusOk;
}

gCStatus CKV4PointInputPane::Dismiss(uint32_t result) { return Close(0, 1, result); }

gCStatus CKV4PointInputPane::OnButton(uint64_t result) {
  // Other buttons send nothing and still count as handled.
  if (result != kControlPaneOkId) return kStatusOk;
  CKV4XYMeasure* measure = GetMeasure();
  gCCmdTarget* owner = GetPaneOwner();
  if (measure == nullptr || owner == nullptr) return kStatusOk;
  const IPoint size = measure->GetPixelSize();
  // The array lives on the stack, so the owner has to read or copy the values during the
  // HandleMessage call.
  int32_t values[2] = {size.x, size.y};
  // Counted before the message goes out, whatever the owner answers.
  ++sent_;
  (void)owner->HandleMessage(pi::kMsgValues, PointInputPtr(this), PointInputPtr(values), 1);
  return kStatusOk;
}
