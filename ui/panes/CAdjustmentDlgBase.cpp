// The adjustment dialogs' frame: building the tree and its control rows, opening on a layer,
// OK and Cancel, and the messages every dialog hears. The application of the settings is in
// CAdjustmentDlgApply.cpp, the preview widget and the canvas preview in CAdjustmentDlgPreview.cpp.
#include "ui/panes/CAdjustmentDlgBase.h"

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/AdjustmentUndoPeers.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace adjust_ids;

namespace {

// The cast yields null both when there is no command target and when the target is some other
// object, so callers get null instead of a wrong engine.
EngineScriptManager* EngineObjectScript() {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  return engine != nullptr ? &engine->GetScriptManager() : nullptr;
}

// A function-local static, so the default is in place at first use whatever the start-up order. It
// is returned by reference because SetAdjustmentScriptSource assigns through it.
AdjustmentScriptSource& ScriptSource() {
  static AdjustmentScriptSource source = &EngineObjectScript;
  return source;
}

constexpr int32_t kToggleRowHeight = 44;
constexpr int32_t kSliderRowHeight = 50;

}  // namespace

// Null puts the default back, so the stored source is never null and GetAdjustmentScriptManager
// can call it without a test.
void SetAdjustmentScriptSource(AdjustmentScriptSource source) {
  ScriptSource() = source != nullptr ? source : &EngineObjectScript;
}

AdjustmentScriptSource GetAdjustmentScriptSource() { return ScriptSource(); }

EngineScriptManager* GetAdjustmentScriptManager() { return ScriptSource()(); }

CAdjustmentDlgBase::CAdjustmentDlgBase(uint32_t pane, uint32_t kind, uint32_t showCommand)
    : showCommand_(showCommand) {
  paneId = pane;
  titleTextId = pane;
  modal = 1;
  destroyWhenClosed = 1;
  titleBar = 1;
  // A modal dialog neither docks nor floats: its title bar has no menu.
  titleBarMenu = 0;
  record_.kind = kind;
}

// The dialog owns the control objects in both lists and deletes them here; they are separate from
// the widgets they drive.
CAdjustmentDlgBase::~CAdjustmentDlgBase() {
  DropCopies();
  area_.Drop();
  dialogs::DeleteControls(buttons_);
  dialogs::DeleteControls(controls_);
  // The markers belong to the tree, which the pane base deletes.
}

CCanvas* CAdjustmentDlgBase::Canvas() const { return EngineCanvas(); }

// Looks the widget up on each call. Null means either that there is no tree or that the widget
// with this id is of another type, so callers have to test it.
CImWidget* CAdjustmentDlgBase::GetPreviewWidget() const {
  CWidget* tree = const_cast<CAdjustmentDlgBase*>(this)->GetRootWidget();
  return tree != nullptr ? dynamic_cast<CImWidget*>(tree->FindChildById(kPreview)) : nullptr;
}

// Searches the setting controls only; OK and Cancel are kept in buttons_ and are not found here.
CKV2Control* CAdjustmentDlgBase::FindControl(uint32_t controlId) const {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == controlId) return control;
  return nullptr;
}

// Blur needs the layer's render in every case, colour only with flatten on, and noise never.
// ApplyToLayer and ApplyInRect ask this before they pay for a canvas-sized image.
bool CAdjustmentDlgBase::NeedsLayerRender() const {
  return record_.kind == kAdjustKindBlur ||
         (record_.kind == kAdjustKindColour && record_.colour.flatten != 0);
}

void CAdjustmentDlgBase::DropCopies() {
  layerRender_.reset();
  previewLayer_.reset();
  scratch_.reset();
}

// ---- Building ----

gCStatus CAdjustmentDlgBase::OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  // Set for every key, including those that do nothing here. Enter (13) closes with kOk; Escape
  // (27) closes with 0, which OnButton treats as a cancel because it is not kOk.
  handledBy = widget;
  auto* self = static_cast<CAdjustmentDlgBase*>(pane);
  if (key == 13) return self->Close(1, 1, kOk);
  if (key == 27) return self->Close(1, 1, 0);
  return 0;
}

// The order matters: the controls must exist before LayoutControls can stack them and size the
// pane, and the tint comes last so that it reaches both the buttons and the controls. A tree
// without its root or preview widget ends the build with 22.
gCStatus CAdjustmentDlgBase::BuildContents(uint64_t creationParameter) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnKey, this);
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 22;
  tree->SetHeartbeatCallback(&OnTreeHeartbeat, this);
  controlsArea_ = tree->FindChildById(kControlsArea);
  CImWidget* preview = GetPreviewWidget();
  if (preview == nullptr) return 22;
  preview->SetLeftDownCallback(&OnPreviewPressed, this);
  (void)CKV3PushButton::AttachIconWidget(preview);
  previewRect_ = preview->GetContentBounds();
  for (uint32_t id : {kOk, kCancel})
    (void)dialogs::AddPushButton(tree, id, id == kOk ? dialogs::kOkText : dialogs::kCancelText,
                                 this, buttons_);
  if (const gCStatus status = CreateControls(creationParameter); status != 0) return status;
  if (const gCStatus status = LayoutControls(); status != 0) return status;
  (void)SetColour(dialogs::TintColour(), 0);
  return 0;
}

gCStatus CAdjustmentDlgBase::CreateControls(uint64_t) { return 0; }
// The 2 makes ApplyValuesToControls skip the control, so a dialog that does not override this
// leaves its controls as they were created.
gCStatus CAdjustmentDlgBase::GetControlValue(uint32_t, float*) { return 2; }
void CAdjustmentDlgBase::OnControlChanged(uint32_t, float) {}

namespace {

// A shaded row across the controls area with the row template centred in it.
CWidget* AddRow(CWidget* area, uint32_t templateId, int32_t height) {
  WidgetLayout layout;
  layout.width = static_cast<float>(area->GetWidth() - 2);
  layout.height = static_cast<float>(height);
  layout.centreX = 1;
  CWidget* row = CKV3Pane::AddShadedBackdrop(&layout, area, 0, nullptr);
  if (row == nullptr) return nullptr;
  (void)row->UpdateLayout(0);
  CWidget* content = CWidget::Create(templateId, nullptr, nullptr);
  if (content == nullptr) return nullptr;
  WidgetLayout* inner = content->GetLayout();
  // Reads the row's real width, which is why the row's layout is updated before the content is
  // sized: a row 298 wide gives a content width of 278.
  inner->width = static_cast<float>(row->GetWidth() - 20);
  inner->centreX = 1;
  inner->centreY = 1;
  // The row takes over the content only when the add succeeds; after a failure it still belongs to
  // this function and is deleted here.
  if (row->AddChild(content, 0) != 0) {
    delete content;
    return nullptr;
  }
  (void)content->UpdateLayout(0);
  return content;
}

}  // namespace

// A missing controls area is an error, 22, but a row or control that cannot be made returns 0, so
// the dialog still opens without that option.
gCStatus CAdjustmentDlgBase::AddToggle(uint32_t controlId, uint32_t on) {
  if (controlsArea_ == nullptr) return 22;
  CWidget* content = AddRow(controlsArea_, kToggleRow, kToggleRowHeight);
  if (content == nullptr) return 0;
  auto* toggle = new CKV4ToggleControl();
  toggle->SetWidget(content);
  toggle->SetOwner(this);
  // An id of 0xFFFFFFFF means that the control takes the id of its row template.
  toggle->SetControlId(controlId == 0xFFFFFFFFu ? content->GetId() : controlId);
  // The control joins the list only after it has attached. If either step fails, nothing else owns
  // it, so it is deleted here together with the shaded row, which is the content's parent. Once
  // listed, it belongs to the dialog until the destructor.
  if (toggle->Attach(toggle->GetControlId()) != 0 || controls_.Add(toggle) != 0) {
    delete toggle;
    if (CWidget* row = content->GetParent()) (void)controlsArea_->DeleteChild(row, 0);
    return 0;
  }
  // The option's name beside its box, where a row of options is read down the left.
  (void)toggle->SetLabelSide(0);
  float value = on != 0 ? 1.0f : 0.0f;
  (void)toggle->HandleMessage(kMsgSetControlValue, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&value), 1);
  return 0;
}

// Works like AddToggle, except that the slider attaches with its setup. The starting value is sent
// after that, as the address of the local parameter, so it has to be read during the call.
gCStatus CAdjustmentDlgBase::AddSlider(uint32_t controlId, const CKV4SliderCreator& setup,
                                       float value) {
  if (controlsArea_ == nullptr) return 22;
  CWidget* content = AddRow(controlsArea_, kSliderRow, kSliderRowHeight);
  if (content == nullptr) return 0;
  auto* slider = new CKV4Slider();
  slider->SetWidget(content);
  slider->SetOwner(this);
  slider->SetControlId(controlId == 0xFFFFFFFFu ? content->GetId() : controlId);
  if (slider->Attach(&setup) != 0 || controls_.Add(slider) != 0) {
    delete slider;
    if (CWidget* row = content->GetParent()) (void)controlsArea_->DeleteChild(row, 0);
    return 0;
  }
  (void)slider->HandleMessage(kMsgSetControlValue, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&value), 1);
  return 0;
}

// Stacks the rows and fits the pane's height to them. With rows of 44 and 50 the tops are 10 and
// 54, the last bottom is 104 and the area is 114 high. An OK button 30 high plus the gap of 10
// makes 154, and a preview ending at 200 gives a pane height of 354.
gCStatus CAdjustmentDlgBase::LayoutControls() {
  CWidget* tree = GetRootWidget();
  CImWidget* preview = GetPreviewWidget();
  if (tree == nullptr || preview == nullptr) return 22;
  int32_t bottom = 10;
  for (CKV2Control* control : controls_) {
    CWidget* row = control->GetWidget() != nullptr ? control->GetWidget()->GetParent() : nullptr;
    // A control without a widget or row is passed over and takes up no space in the stack.
    if (row == nullptr) continue;
    row->GetLayout()->y = static_cast<float>(bottom);
    (void)row->UpdateLayout(0);
    // Taken from the row after its layout update, so the next row follows the real height and not
    // the requested one.
    bottom = row->GetPosition().y + row->GetHeight();
  }
  int32_t height = bottom + 10;
  if (controlsArea_ != nullptr) {
    // In the layout too: the pane's resize lays the tree out again from it, and a press is
    // only offered to rows inside the area.
    controlsArea_->GetLayout()->height = static_cast<float>(height);
    (void)controlsArea_->UpdateLayout(0);
  }
  CWidget* ok = tree->FindChildById(kOk);
  height += (ok != nullptr ? ok->GetHeight() : 0) + 10;
  height += preview->GetPosition().y + preview->GetHeight();
  return Resize(tree->GetWidth(), height, 0);
}

gCStatus CAdjustmentDlgBase::SetColour(uint32_t colour, uint32_t redraw) {
  dialogs::TintControls(buttons_, colour, 0, nullptr);
  dialogs::TintControls(controls_, colour, redraw, GetRootWidget());
  return 0;
}

void CAdjustmentDlgBase::ApplyValuesToControls() {
  for (CKV2Control* control : controls_) {
    float value = 0.0f;
    // A nonzero result means that the dialog has no value for this control, and sending the 0.0
    // would overwrite what it shows.
    if (GetControlValue(control->GetControlId(), &value) != 0) continue;
    (void)control->HandleMessage(kMsgSetControlValue, reinterpret_cast<uint64_t>(this),
                                 reinterpret_cast<uint64_t>(&value), 1);
  }
}

// ---- Opening ----

gCStatus CAdjustmentDlgBase::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  // The index travels as a sign-extended 64-bit value, so narrowing it restores negative ones: all
  // bits set gives -1.
  layerIndex_ = static_cast<int32_t>(static_cast<int64_t>(openParameter));
  record_.layerIndex = layerIndex_;
  // Runs before the canvas and layer are checked, so a subclass's step happens even when the
  // opening is then refused.
  BeforeOpeningChecks();
  CCanvas* canvas = Canvas();
  if (canvas == nullptr) return 0;
  const AdjustmentOpening opening = CheckAdjustmentOpening(canvas, layerIndex_, record_.kind);
  switch (opening) {
    case AdjustmentOpening::kOpen:
      break;
    // This opening ends with 2 even though the user may agree to convert. The dialog comes back
    // later, when HandlePromptAnswer sends showCommand_.
    case AdjustmentOpening::kNotPaint:
      (void)AskConvertToPaintLayer();
      return 2;
    case AdjustmentOpening::kNoLayer:
      return 2;
    default:
      (void)ForwardToUI(AdjustmentRefusalMessage(opening), 0, 0);
      return 2;
  }
  if (const gCStatus status = PrepareWorkArea(); status != 0) return status;
  // The controls are filled only after the work area is ready, and the preview follows, so that it
  // starts from the same settings the controls show.
  ApplyValuesToControls();
  if (PreviewOnOpening()) (void)UpdatePreview();
  dialogs::CentreInMainWindow(*this, 0);
  return 0;
}

gCStatus CAdjustmentDlgBase::AskConvertToPaintLayer() {
  CKV3YesNoDialogSetup setup;
  setup.questionId = kConvertPromptId;
  std::u16string text = dialogs::AppText(kConvertPromptText).Text();
  // The text marks its line breaks with @; they become real line breaks before the question is
  // shown.
  for (char16_t& c : text)
    if (c == u'@') c = u'\n';
  setup.questionText = gCString(text.c_str());
  setup.buttonTextIds[0] = dialogs::kOkText;
  setup.buttonTextIds[1] = dialogs::kCancelText;
  setup.owner = this;
  // Set before the command is sent, so that an answer arriving during the call is still accepted.
  awaitingPrompt_ = true;
  return GetUiHost()->HandleCommand(0xB2DFA19Du, &setup, this);
}

gCStatus CAdjustmentDlgBase::HandlePromptAnswer(uint64_t a, uint64_t b) {
  // Only the answer to this dialog's own question converts: other boxes it owns say nothing.
  if (!awaitingPrompt_ || a == 0) return 0;
  // Cleared for either answer, so one question can lead to one conversion at most. Only an answer
  // of 1 goes on to convert the layer, and the dialog is shown again only if the engine reports
  // success.
  awaitingPrompt_ = false;
  if (b != 1) return 0;
  const gCStatus status = static_cast<uint32_t>(
      ForwardToEngine(kMsgConvertToPaint, reinterpret_cast<uint64_t>(this),
                      static_cast<uint64_t>(static_cast<int64_t>(layerIndex_))));
  if (status != 0) return status;
  return GetUiHost()->HandleCommand(showCommand_, nullptr, this);
}

// ---- Closing ----

int64_t CAdjustmentDlgBase::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  // The ids must be checked before the cast below: only for these two events is the first
  // parameter known to be a control.
  if (id != control_msg::kClick && id != kMsgControlValueChanged) return 0;
  auto* control = reinterpret_cast<CKV2Control*>(a);  // only the controls send these two
  if (control == nullptr) return 0;
  if (id == control_msg::kClick) {
    const uint32_t which = control->GetControlId();
    // The button's own id becomes the closing result, so Cancel arrives in OnButton as kCancel and
    // Escape as 0; both take the same path there.
    if (which == kOk || which == kCancel) return Close(1, 1, which);
    return 0;
  }
  if (id == kMsgControlValueChanged && b != 0) {
    OnControlChanged(control->GetControlId(), *reinterpret_cast<const float*>(b));
    return 0;
  }
  return 0;
}

gCStatus CAdjustmentDlgBase::OnButton(uint64_t result) {
  CCanvas* canvas = Canvas();
  if (canvas == nullptr) return 0;
  // Stopped before either branch, since both go on to release the copies and the work area.
  background_.Stop();
  // The keys go back to the painting once the dialog is gone.
  if (CWindowBase* main = GetMainWindow())
    if (auto* root = dynamic_cast<CWidget*>(main->GetRootWidget())) root->TakeFocus(1);
  if (result == kOk) {
    // A failed commit returns before anything is dropped, so the copies and the work area stay
    // available and the caller receives the failure.
    if (const gCStatus status = Commit(); status != 0) return status;
    DropCopies();
    area_.Drop();
    return 0;
  }
  DropCopies();
  area_.Drop();
  // The previews changed only the copy and the display, so cancelling restores the picture by
  // rendering and leaves the layer alone. That render needs neither the copies nor the work area
  // dropped above.
  return CancelPreview();
}

// ---- Messages ----

int64_t CAdjustmentDlgBase::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // The pane base comes first, and any nonzero answer from it ends the handling, so the messages
  // below are seen only when it returned 0.
  if (const int64_t handled = CKV3Pane::HandleMessage(id, a, b, flag); handled != 0) return handled;
  if (flag == 0) return 0;
  // Applies any message of this dialog's kind, whoever sent it. The sender in the first parameter
  // matters only for lastApply_, which is stored just for this dialog's own Commit; the flag is
  // then cleared so that a second message cannot replace that status.
  if (id == ApplyMessageOfKind(record_.kind) && b != 0) {
    const gCStatus status = HandleApply(b);
    if (awaitingApply_ && ParamIsObject(a, this)) {
      lastApply_ = status;
      awaitingApply_ = false;
    }
    return status;
  }
  if (id == kMsgAdjustmentLine && a != 0 && b != 0) return HandleLine(a, b);
  if (id == kMsgPaneAnswer) return HandlePromptAnswer(a, b);
  return 0;
}
