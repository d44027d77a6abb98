/*
 * Builds the pods from a fixed table into three groups (left, right, top) and turns the
 * notifications of the UI into changes on single pods. Build hangs one widget per pod in the
 * container and pairs it with a pod object; the groups own the pod objects, the container keeps
 * the widgets. HandleMessage first checks that the container still lives, then serves engine and
 * panel notices in one switch and the pods' own presses, clicks and drags in a second. A null
 * entry in a group is a separator, so code that reads the pods of a group must skip it.
 */
#include "ui/pods/CKV3PodManager.h"

#include <memory>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/pods/PodHiddenRecord.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace {

// kPlain and kSeparator have no case in MakePod: kPlain falls to its default and becomes a bare
// CKV3Pod, while Build handles kSeparator itself and never passes it on.
enum class PodKind { kPlain, kTool, kColour, kRefs, kTrace, kLayer, kGlass, kMenu, kSeparator };

// The id names the widget to load and the icon goes to the pod's Attach. The group must be one
// GroupArray knows, as Build uses the array without a null check.
struct PodRow {
  uint32_t id;
  PodKind kind;
  uint32_t icon;
  uint32_t group;
};

// The groups in the order they are built; a separator is a null entry of its group.
constexpr PodRow kPodRows[] = {
    {pod_id::kTool, PodKind::kTool, 0, pod_id::kLeftGroup},
    {pod_id::kSettings, PodKind::kPlain, pod_id::kSettingsIcon, pod_id::kLeftGroup},
    {pod_id::kStencils, PodKind::kPlain, pod_id::kStencilsIcon, pod_id::kLeftGroup},
    {pod_id::kStickers, PodKind::kPlain, pod_id::kStickersIcon, pod_id::kLeftGroup},
    {0, PodKind::kSeparator, 0, pod_id::kLeftGroup},
    {pod_id::kPresets, PodKind::kPlain, pod_id::kPresetsIcon, pod_id::kLeftGroup},
    {pod_id::kColour, PodKind::kColour, 0, pod_id::kRightGroup},
    {pod_id::kRefs, PodKind::kRefs, pod_id::kRefsIcon, pod_id::kRightGroup},
    {pod_id::kTrace, PodKind::kTrace, 0, pod_id::kRightGroup},
    {pod_id::kLayer, PodKind::kLayer, 0, pod_id::kRightGroup},
    {0, PodKind::kSeparator, 0, pod_id::kRightGroup},
    {pod_id::kGlass, PodKind::kGlass, 0, pod_id::kRightGroup},
    {pod_id::kSamples, PodKind::kPlain, pod_id::kSamplesIcon, pod_id::kRightGroup},
    {pod_id::kMenu, PodKind::kMenu, 0, pod_id::kTopGroup},
};

// The caller owns the new pod until a group takes it; the manager's destructor deletes it from
// there. A kind added without a case here silently becomes a plain pod.
CKV3Pod* MakePod(PodKind kind) {
  switch (kind) {
    case PodKind::kTool:
      return new CKV3ToolPod();
    case PodKind::kColour:
      return new CKV3ColourPod();
    case PodKind::kRefs:
      return new CKV3RefsPod();
    case PodKind::kTrace:
      return new CKV3TracePod();
    case PodKind::kLayer:
      return new CKV3LayerPod();
    case PodKind::kGlass:
      return new CKV3GlassPod();
    case PodKind::kMenu:
      return new CKV3MenuPod();
    default:
      return new CKV3Pod();
  }
}

struct PanelPod {
  uint32_t pane;
  uint32_t pod;
};
// The glass pod is the one pod of kPodRows without a row here, so no pane id leads to it.
constexpr PanelPod kPanelPods[] = {
    {pod_id::kMenuBarPane, pod_id::kMenu},           {pod_id::kToolPickerPane, pod_id::kTool},
    {pod_id::kColourPickerPane, pod_id::kColour},    {pod_id::kPresetsPanel, pod_id::kPresets},
    {pod_id::kLayerPanel, pod_id::kLayer},           {pod_id::kTracingPanel, pod_id::kTrace},
    {pod_id::kSwatchPanel, pod_id::kSamples},        {pod_id::kStencilPanel, pod_id::kStencils},
    {pod_id::kStickerPanel, pod_id::kStickers},      {pod_id::kReferencesPanel, pod_id::kRefs},
    {pod_id::kToolSettingsPanel, pod_id::kSettings},
};

template <class T>
T* Param(uint64_t value) {
  // Messages carry pointers as 64-bit numbers and nothing checks the type, so T has to be the type
  // the sender converted from. 0 becomes a null pointer.
  return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

// A pod's widget that hears nothing more: the pod behind its callbacks is going.
void Unhook(CWidget* widget) {
  // The widget can outlive its pod inside the container, and callbacks left in place would then
  // call into a deleted pod.
  widget->SetLeftDownCallback(nullptr, nullptr);
  widget->SetRightDownCallback(nullptr, nullptr);
  widget->SetHeartbeatCallback(nullptr, nullptr);
}

}  // namespace

CKV3PodManager::CKV3PodManager() = default;

bool CKV3PodManager::HasLiveContainer() {
  if (container_ == nullptr) return false;
  // container_ alone cannot show that the container was destroyed elsewhere, as it would merely
  // dangle; the watch can.
  if (containerWatch_ && containerWatch_->Alive()) return true;
  // The widgets went with the container, but the pod objects stay in their groups. Code that finds
  // a pod therefore still has to test its widget for null, as RunGlassCheck does.
  for (gCArray<CKV3Pod*>* group : {&left_, &right_, &top_})
    for (CKV3Pod* pod : *group)
      if (pod != nullptr) pod->ForgetWidgets();
  for (CKV3PodHideData* record : strokeRecords_) delete record;
  (void)strokeRecords_.RemoveAll();
  (void)strokeHidden_.RemoveAll();
  // With the pointer cleared, the next call returns at the first test and the cleanup is not
  // repeated.
  container_ = nullptr;
  return false;
}

CKV3PodManager::~CKV3PodManager() {
  (void)HasLiveContainer();  // widgets that went before the manager are not touched
  for (gCArray<CKV3Pod*>* group : {&left_, &right_, &top_}) {
    for (CKV3Pod* pod : *group) {
      if (pod == nullptr) continue;
      // Unhooked first, since the widget stays with the container after the pod is deleted. A pod
      // that forgot its widget has nothing to unhook.
      if (CWidget* widget = pod->GetWidget()) Unhook(widget);
      delete pod;
    }
    (void)group->RemoveAll();
  }
  // A record only points at its pod, which is gone by now; deleting the record leaves that pointer
  // alone.
  for (CKV3PodHideData* record : strokeRecords_) delete record;
  (void)strokeRecords_.RemoveAll();
  (void)strokeHidden_.RemoveAll();
  (void)hidden_.RemoveAll();
}

uint32_t CKV3PodManager::PodIdForPanel(uint32_t paneId) {
  for (const PanelPod& row : kPanelPods)
    if (row.pane == paneId) return row.pod;
  return 0xFFFFFFFFu;
}

// These ids must match the cases of GroupOfPopup: the detach handler tests here first and then
// lays out the group found there, which would be 0 for an id missing from it.
bool CKV3PodManager::IsCornerPopup(uint32_t paneId) {
  return paneId == pod_id::kMenuBarPane || paneId == pod_id::kToolPickerPane ||
         paneId == pod_id::kColourPickerPane;
}

uint32_t CKV3PodManager::GroupOfPopup(uint32_t paneId) {
  switch (paneId) {
    case pod_id::kMenuBarPane:
      return pod_id::kTopGroup;
    case pod_id::kToolPickerPane:
      return pod_id::kLeftGroup;
    case pod_id::kColourPickerPane:
      return pod_id::kRightGroup;
    default:
      return 0;
  }
}

// Takes exactly one group flag. A combination such as 2 and 4 (left and right) has no array and
// gives null.
gCArray<CKV3Pod*>* CKV3PodManager::GroupArray(uint32_t group) {
  switch (group) {
    case pod_id::kLeftGroup:
      return &left_;
    case pod_id::kRightGroup:
      return &right_;
    case pod_id::kTopGroup:
      return &top_;
    default:
      return nullptr;
  }
}

// Compares the control id that Build copied from the widget. Null before Build and for an unknown
// id, so callers have to test the result.
CKV3Pod* CKV3PodManager::FindPod(uint32_t controlId) const {
  for (const gCArray<CKV3Pod*>* group : {&left_, &right_, &top_})
    for (CKV3Pod* pod : *group)
      if (pod != nullptr && pod->GetControlId() == controlId) return pod;
  return nullptr;
}

uint32_t CKV3PodManager::GroupOfPod(const CKV3Pod* pod) const {
  // Without this test a null pod would match a separator, which is a null entry too, and pass for
  // a member of the group.
  if (pod == nullptr) return pod_id::kNoGroup;
  for (CKV3Pod* p : left_)
    if (p == pod) return pod_id::kLeftGroup;
  for (CKV3Pod* p : right_)
    if (p == pod) return pod_id::kRightGroup;
  for (CKV3Pod* p : top_)
    if (p == pod) return pod_id::kTopGroup;
  return pod_id::kNoGroup;
}

CWidget* CKV3PodManager::LoadPodWidget(uint32_t id) {
  return CImWidget::Create(id, nullptr, nullptr);
}

// Goes from the container and its watch to the hidden list, one widget and pod per row, the first
// layout and the panel states. It appends to the groups without clearing them, so a second run
// would add a second set of pods.
gCStatus CKV3PodManager::Build(CWidget* root) {
  container_ = root != nullptr ? root->FindChildById(pod_id::kContainer) : nullptr;
  if (container_ == nullptr) return kStatusBadParameter;
  containerWatch_.reset(new CWidgetWatch(container_));
  if (!containerWatch_) {
    container_ = nullptr;
    return kStatusNoMemory;
  }
  container_->SetActive(1);
  container_->SetVisible(1, 0);
  // Read before the pods are made, so the user's list is in place when the layout and the panel
  // states are applied.
  ReadHiddenPodsRecord();
  for (const PodRow& row : kPodRows) {
    gCArray<CKV3Pod*>* group = GroupArray(row.group);
    if (row.kind == PodKind::kSeparator) {
      if (group->Add(nullptr) != kStatusOk) return kStatusCreateFailed;
      continue;
    }
    CWidget* widget = LoadPodWidget(row.id);
    if (widget == nullptr) return kStatusCreateFailed;
    if (container_->AddChild(widget, 0) != kStatusOk) {
      // Until AddChild succeeds nobody else holds the widget, so it is deleted here. The failures
      // further down leave it in the container.
      delete widget;
      return kStatusCreateFailed;
    }
    CKV3Pod* pod = MakePod(row.kind);
    if (pod == nullptr) return kStatusCreateFailed;
    pod->SetWidget(widget);
    pod->SetOwner(this);
    // Taken from the loaded widget. FindPod, and with it the lookups in HandleMessage, relies on
    // this id.
    pod->SetControlId(widget->GetId());
    // If either step fails, the widget stays behind in the container, so its callbacks are cleared
    // before the pod they lead to is deleted.
    if (pod->Attach(row.icon) != kStatusOk || group->Add(pod) != kStatusOk) {
      Unhook(widget);
      delete pod;  // its widget stays in the container
      return kStatusCreateFailed;
    }
    // The glass pod starts hidden, before the first layout; RunGlassCheck or an auto clean message
    // shows it later.
    if (row.kind == PodKind::kGlass) widget->SetVisible(0, 0);
  }
  (void)LayoutPods(pod_id::kAllGroups);
  SyncWithPanelStates();
  return kStatusOk;
}

void CKV3PodManager::ReadHiddenPodsRecord() {
  CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
  if (persistency == nullptr) return;
  std::unique_ptr<gCMemFile> payload(new gCMemFile());
  // A record that cannot be fetched is passed over without a message, and the list stays as it is.
  if (!payload || persistency->ReadBlob(pod_id::kHiddenPodsRecord, payload.get()) != kStatusOk)
    return;
  ReadHiddenPodsPayload(payload.get());
}

void CKV3PodManager::ReadHiddenPodsPayload(gCStream* payload) {
  const gCStatus read = ::ReadHiddenPods(payload, &hidden_);
  // Success, kStatusCreateFailed and kStatusNoMemory end here quietly; another code is reported as
  // a damaged record.
  if (read == kStatusOk || read == kStatusCreateFailed || read == kStatusNoMemory) return;
  gCString text = GetUiHost()->GetUiString(pod_id::kHiddenPodsDamagedText, 0);
  GetUiHost()->ShowErrorMessage(read, text);
}

void CKV3PodManager::WriteHiddenPodsRecord(gCStream* settings) {
  (void)WriteHiddenPods(settings, hidden_);  // the settings writer reports its own failures
}

// Shows the glass pod when the engine supports auto clean and has it switched off: supported 1
// with auto clean 0 gives 1, while 1 with 1, or supported 0, gives 0. When the widget already
// agrees, nothing is laid out or repainted.
void CKV3PodManager::RunGlassCheck(bool updateContainer) {
  auto* glass = dynamic_cast<CKV3GlassPod*>(FindPod(pod_id::kGlass));
  if (glass == nullptr || glass->GetWidget() == nullptr) return;
  // Starts at 0, so an engine that leaves the query unanswered counts as not supporting auto clean
  // and the pod is hidden.
  uint32_t supported = 0;
  (void)ForwardToEngineNoFlag(pod_msg::kSupportsAutoClean, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&supported));
  uint32_t autoClean = 0;
  if (supported != 0)
    (void)ForwardToEngineNoFlag(pod_msg::kAutoClean, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&autoClean));
  const uint32_t show = supported != 0 && autoClean == 0 ? 1 : 0;
  if (show == glass->GetWidget()->IsVisible()) return;
  glass->GetWidget()->SetVisible(show, 0);
  // Each switch between shown and hidden hands the pod opaque white and then lays out the right
  // group, where the pod sits.
  uint32_t white = 0xFFFFFFFFu;
  (void)glass->MixWaterColour(white, 0, 1);
  (void)LayoutPods(pod_id::kRightGroup);
  if (updateContainer && container_ != nullptr) container_->Update();
}

int64_t CKV3PodManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)HasLiveContainer();
  // The pods are looked up for each message. A dynamic_cast of null is null, so before Build these
  // are null, hence the test in front of each use.
  auto* layer = dynamic_cast<CKV3LayerPod*>(FindPod(pod_id::kLayer));
  auto* refs = dynamic_cast<CKV3RefsPod*>(FindPod(pod_id::kRefs));
  auto* tool = dynamic_cast<CKV3ToolPod*>(FindPod(pod_id::kTool));
  auto* colour = dynamic_cast<CKV3ColourPod*>(FindPod(pod_id::kColour));
  auto* trace = dynamic_cast<CKV3TracePod*>(FindPod(pod_id::kTrace));
  // Here b is the number itself, while kLayerChangedByPointer below carries the address of one.
  for (uint32_t change : pod_msg::kLayerChanges)
    if (id == change) {
      if (layer != nullptr) (void)layer->RenderThumbnail(static_cast<int32_t>(b), 1);
      return 0;
    }
  switch (id) {
    case pod_msg::kMenuChoice:
      // A title chosen from the menu pod's menu opens that title's menu at the pod, as the
      // title's press does in the menu bar.
      if (a == pod_id::kMenuTitles && b >= pod_id::kFirstMenuTitle && b <= pod_id::kLastMenuTitle) {
        // Titles and menus run in parallel: the third title, kFirstMenuTitle + 2, opens
        // kFirstTitleMenu + 2. The range test above keeps other values out of the sum.
        const auto menu =
            static_cast<uint32_t>(pod_id::kFirstTitleMenu + (b - pod_id::kFirstMenuTitle));
        (void)ShowPodMenu(FindPod(pod_id::kMenu), menu);
        return 2;
      }
      return 0;
    case pod_msg::kNewPainting:
      if (refs != nullptr) (void)refs->UpdateCaption(1);
      if (layer != nullptr) (void)layer->FitThumbnail(Param<CProjectInfo>(b));
      return 0;
    case pod_msg::kStrokeStart:
      RecordVisiblePods();
      return 0;
    case pod_msg::kLayerChangedByPointer:
      if (layer != nullptr && b != 0) (void)layer->RenderThumbnail(*Param<int32_t>(b), 1);
      return 0;
    case pod_msg::kRenderAgain:
      if (layer != nullptr && b == 1) (void)layer->RenderThumbnail(-1, 1);
      return 0;
    case pod_msg::kAutoClean: {
      auto* glass = dynamic_cast<CKV3GlassPod*>(FindPod(pod_id::kGlass));
      if (glass == nullptr || glass->GetWidget() == nullptr || b == 0) return 0;
      // Shown while auto clean is off. Unlike RunGlassCheck, this takes the state from the message
      // and asks the engine nothing.
      const uint32_t show = *Param<uint32_t>(b) == 0 ? 1 : 0;
      if (show != glass->GetWidget()->IsVisible()) {
        glass->GetWidget()->SetVisible(show, 0);
        (void)LayoutPods(pod_id::kRightGroup);
      }
      return 0;
    }
    case pod_msg::kCleanBrush:
      if (auto* glass = dynamic_cast<CKV3GlassPod*>(FindPod(pod_id::kGlass))) {
        uint32_t current = 0;  // alpha 0: the engine's current colour
        (void)glass->MixWaterColour(current, 1, 0);
      }
      return 0;
    case pod_msg::kToolSize:
      // A set carries the bare size, as the engine passes it on to the tool.
      if (flag != 0 && tool != nullptr && b != 0)
        (void)tool->SetSizeText(*Param<const float>(b), 1);
      return 0;
    case pod_msg::kTracingSet:
      if (trace != nullptr) (void)trace->SetTracingThumbnail(Param<CImage>(b));
      if (colour != nullptr) {
        // The state of auto trace is asked from the engine, as b holds the image here. Without an
        // answer it stays 0.
        uint32_t autoTrace = 0;
        (void)ForwardToEngineNoFlag(pod_msg::kAutoTrace, reinterpret_cast<uintptr_t>(this),
                                    reinterpret_cast<uintptr_t>(&autoTrace));
        (void)colour->ShowTracingMark(autoTrace);
      }
      return 0;
    case pod_msg::kAutoTrace:
      // With flag 0 the message is left alone: a query, like the one under kTracingSet, uses the
      // same id with b as the place for the answer.
      if (flag != 0 && colour != nullptr && b != 0)
        (void)colour->ShowTracingMark(*Param<uint32_t>(b));
      return 0;
    case pod_msg::kTracingCleared:
      // Nothing to show: the clear's b is whatever its sender left there, never an image.
      if (trace != nullptr) (void)trace->SetTracingThumbnail(nullptr);
      if (colour != nullptr) (void)colour->ShowTracingMark(0);
      return 0;
    case pod_msg::kToolChanged:
      // Tool 0 is not looked up as a command; the pod gets 0xFFFFFFFF instead.
      if (tool != nullptr)
        (void)tool->SetToolIcon(b == 0 ? 0xFFFFFFFFu : ToolIdToCommand(static_cast<uint32_t>(b)));
      RunGlassCheck(false);
      return 0;
    case pod_msg::kToolSizeShown:
    case pod_msg::kToolSettingsRestored:
      // No size is read from these messages; -1.0f is passed where kToolSize passes the real one.
      if (flag != 0 && tool != nullptr) (void)tool->SetSizeText(-1.0f, 1);
      if (flag != 0 && id == pod_msg::kToolSettingsRestored) RunGlassCheck(true);
      return 0;
    case pod_msg::kToolNotice:
      RunGlassCheck(true);
      return 0;
    case pod_msg::kCornerPanels:
      PlaceCornerPanels(pod_id::kLeftGroup | pod_id::kRightGroup);
      return 0;
    case pod_msg::kReferencesA:
    case pod_msg::kReferencesB:
      if (refs != nullptr) (void)refs->UpdateCaption(1);
      return 0;
    case pod_msg::kWriteSettings:
      WriteHiddenPodsRecord(Param<gCStream>(b));
      return 0;
    case pod_msg::kTint:
      // The pods are coloured first and the container is repainted once at the end.
      if (flag != 0 && b != 0) {
        for (gCArray<CKV3Pod*>* group : {&left_, &right_, &top_})
          for (CKV3Pod* pod : *group)
            if (pod != nullptr) (void)pod->SetColour(Param<const uint32_t>(b));
        if (container_ != nullptr) container_->Update();
      }
      return 0;
    case pod_msg::kPaneAttached:
      OnPaneAttached(dynamic_cast<CKV3Pane*>(Param<gCCmdTarget>(a)));
      return 0;
    // A docked corner pop-up takes up room in the layout of its group, so the group is laid out
    // again when the pop-up goes. Other panes need nothing here.
    case pod_msg::kPaneDetached: {
      auto* pane = dynamic_cast<CKV3Pane*>(Param<gCCmdTarget>(a));
      if (pane != nullptr && IsCornerPopup(static_cast<uint32_t>(pane->GetPaneId())))
        (void)LayoutPods(GroupOfPopup(static_cast<uint32_t>(pane->GetPaneId())));
      return 0;
    }
    case pod_msg::kPanelOpenClose:
      OnPanelOpenClose(dynamic_cast<CKV3Pane*>(Param<gCCmdTarget>(a)), static_cast<uint32_t>(b));
      return 2;
    case pod_msg::kColourChanged:
      // The packed colour is made opaque whatever its alpha was: 0x00336699 becomes 0xFF336699.
      if (flag != 0 && colour != nullptr && b != 0)
        (void)colour->SetSwatchColour(PackColour(*Param<const CColourValue>(b)) | 0xFF000000u, 1);
      return 0;
    default:
      break;
  }
  // The pods' own messages: a is the pod.
  CKV3Pod* pod = nullptr;
  // Controls of other panes send the same ids, so the sender has to be found in a group before it
  // is served. It must be a live object, since dynamic_cast reads it.
  if (id == control_msg::kPress || id == control_msg::kClick || id == control_msg::kRightClick ||
      id == control_msg::kDragPhase) {
    pod = dynamic_cast<CKV3Pod*>(Param<gCCmdTarget>(a));
    if (pod == nullptr || GroupOfPod(pod) == pod_id::kNoGroup) return 0;
  }
  switch (id) {
    case control_msg::kPress: {
      // A press without a point counts as one at 0, 0. The answers 0 and 2 go back unchanged;
      // another value is a status code in the low 32 bits.
      const int64_t answer = OnPodPressed(pod, b != 0 ? *Param<const IPoint>(b) : IPoint{});
      if (answer == 0 || answer == 2) return answer;
      // A press that failed is over: its code is shown and no click follows it.
      GetUiHost()->ShowErrorMessage(static_cast<gCStatus>(static_cast<uint32_t>(answer)),
                                    gCString());
      return 2;
    }
    case control_msg::kClick:
      return OnPodClicked(pod);
    case control_msg::kRightClick:
      return OnPodContextAction(pod);
    case control_msg::kDragPhase: {
      if (b == 0) return 0;
      const ControlDragPhase& phase = *Param<const ControlDragPhase>(b);
      return OnPodDragEvent(pod, phase.x, phase.y, phase.phase);
    }
    default:
      return 0;
  }
}
