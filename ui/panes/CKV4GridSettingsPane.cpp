/*
 * Attaches controls to widgets already present in the pane's content, and carries values both ways
 * between them and the engine. RefreshControls pulls: it queries a property by message and puts
 * the answer into its control, at opening and again on engine notices. OnPaneMessage routes a
 * control's value messages to OnValue, which turns control values into engine values and sends
 * them out. The colour button goes its own way, through a press or a click to a colour picker
 * whose answer comes back as a pane message. Lookups tolerate a missing widget or control, so a
 * partial layout still works.
 */
#include "ui/panes/CKV4GridSettingsPane.h"

#include <cstring>

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/panes/ColourButtonHold.h"

namespace {

// A notice of the engine that the whole grid may have changed (a new painting, a loaded one).
constexpr uint32_t kMsgNewDocument = 0xFF000002u;
constexpr uint32_t kMsgDocumentLoaded = 0xFF000004u;
constexpr uint32_t kDisabledSwatchOpacity = 100u;

// One toggle's wiring: the widget and control id, the message that reads its state, the command
// run when it changes, and the command whose text labels it.
struct ToggleRow {
  uint32_t id;
  uint32_t property;
  uint32_t command;
  uint32_t label;
};
// Building, refreshing and sending all loop over or search this table. A new row also needs its
// own case in OnPaneMessage, or the engine's notice for it refreshes nothing.
constexpr ToggleRow kToggles[] = {
    {grid_ids::kVisible, kMsgGridVisible, grid_ids::kSetVisibility, grid_ids::kToggleVisibility},
    {grid_ids::kSnap, kMsgGridSnap, grid_ids::kSetSnap, grid_ids::kToggleSnap},
    {grid_ids::kCentred, kMsgGridCentred, grid_ids::kSetCentre, grid_ids::kToggleCentre},
};

gCString GridFirstPart(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// Null means the id is not a toggle; OnValue relies on that to go on to its switch.
const ToggleRow* ToggleOf(uint32_t id) {
  for (const ToggleRow& row : kToggles)
    if (row.id == id) return &row;
  return nullptr;
}

CBackdrop* BackdropOf(CWidget* widget) {
  return widget != nullptr ? dynamic_cast<CBackdrop*>(widget->GetBackdrop()) : nullptr;
}

}  // namespace

CKV4GridSettingsPane::CKV4GridSettingsPane() {
  contentId = grid_ids::kPane;
  panelStateId = grid_ids::kStateId;
}

CKV4GridSettingsPane::~CKV4GridSettingsPane() = default;

// The engine writes its answer through the pointer passed as the second parameter. Starting from 0
// makes a query that nobody answers read as 0. Floats and signed numbers come through here too, as
// raw bits that the caller copies into the right type.
uint32_t CKV4GridSettingsPane::ReadWord(uint32_t message) {
  uint32_t value = 0;
  (void)ForwardToEngineNoFlag(message, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&value));
  return value;
}

gCStatus CKV4GridSettingsPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusOk;
  // Wires a new control to its widget and hands it to the pane. The widget, owner and id are set
  // before attach runs, and AddControl is reached only if attach returned 0. On either failure the
  // control is deleted here and null comes back, so callers must not use the pointer they passed
  // in. Attach is a callable because sliders take a creator record where the other controls take a
  // number.
  const auto adopt = [&](CKV2Control* control, CWidget* widget, auto attach) -> CKV2Control* {
    if (control == nullptr) return nullptr;
    control->SetWidget(widget);
    control->SetOwner(this);
    control->SetControlId(widget->GetId());
    if (attach(control) != 0 || AddControl(control) != 0) {
      delete control;
      return nullptr;
    }
    return control;
  };
  const auto backdropBehind = [](CWidget* widget) {
    if (widget != nullptr) (void)CKV3Pane::AddShadedBackdrop(nullptr, nullptr, 0, widget);
  };
  for (const ToggleRow& row : kToggles) backdropBehind(content->FindChildById(row.id));
  for (const ToggleRow& row : kToggles) {
    CWidget* widget = content->FindChildById(row.id);
    // A layout without this widget simply gets no toggle; RefreshControls later finds no control
    // for the id and passes over it.
    if (widget == nullptr) continue;
    auto* toggle = static_cast<CKV4ToggleControl*>(
        adopt(new CKV4ToggleControl(), widget, [](CKV2Control* c) { return c->Attach(0); }));
    if (toggle != nullptr) (void)toggle->SetLabel(GetUiHost()->GetCommandText(row.label), 0, -1);
  }
  // Builds one slider from its range and texts. shadeParent puts the backdrop behind the widget's
  // parent, not the widget itself. The record is a local captured by reference, which works
  // because adopt calls the attach lambda before this function returns.
  const auto slider = [&](uint32_t id, uint32_t percent, float low, float high, uint32_t label,
                          uint32_t units, bool blankUnits, bool shadeParent) {
    CWidget* widget = content->FindChildById(id);
    if (widget == nullptr) return;
    if (shadeParent) backdropBehind(widget->GetParent());
    CKV4SliderCreator record(CKV4SliderCreator::kNoText, percent, 1, low, high);
    record.label = GridFirstPart(label);
    if (units != 0) record.unitsText = GridFirstPart(units);
    // "_" is the slider's own word for no units at all.
    if (blankUnits) record.unitsText = gCString(u"_");
    (void)adopt(new CKV4Slider(), widget,
                [&record](CKV2Control* c) { return static_cast<CKV4Slider*>(c)->Attach(&record); });
  };
  // Opacity is used directly as a 0 to 1 position. The other three sliders show 4 to 200, so their
  // values must pass through SetDisplayValue on the way in and GetDisplayValue on the way out.
  slider(grid_ids::kOpacity, 1, 0.0f, 1.0f, grid_ids::kOpacityText, 0, false, false);
  slider(grid_ids::kCellSize, 0, 4.0f, 200.0f, grid_ids::kCellSizeText, grid_ids::kPixelsText,
         false, true);
  if (CWidget* widget = content->FindChildById(grid_ids::kColour)) {
    backdropBehind(widget);
    (void)adopt(new CKV2Button(), widget, [](CKV2Control* c) { return c->Attach(0); });
  }
  if (CWidget* widget = content->FindChildById(grid_ids::kMode)) {
    backdropBehind(widget->GetParent());
    (void)adopt(new CKV3PopupListControl(), widget,
                [](CKV2Control* c) { return c->Attach(grid_ids::kModeList); });
  }
  // For these two sliders the widget id doubles as the id of the label text, so renumbering the
  // widgets would also change their labels.
  slider(grid_ids::kAcross, 0, 4.0f, 200.0f, grid_ids::kAcross, 0, true, true);
  slider(grid_ids::kDown, 0, 4.0f, 200.0f, grid_ids::kDown, 0, true, false);
  return kStatusOk;
}

gCStatus CKV4GridSettingsPane::OnOpening(uint32_t, uint32_t, uint64_t) {
  // The zero redraw skips the root update at the end of the refresh.
  RefreshControls(-1, 0);
  return kStatusOk;
}

// Copies engine values into one control, or into all of them for a negative id. Each block queries
// only when its control is wanted, so a notice about one property does not re-read the rest.
void CKV4GridSettingsPane::RefreshControls(int32_t controlId, uint32_t redraw) {
  const bool all = controlId < 0;
  const auto wanted = [&](uint32_t id) { return all || static_cast<uint32_t>(controlId) == id; };
  for (const ToggleRow& row : kToggles) {
    if (!wanted(row.id)) continue;
    if (auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(row.id)))
      (void)toggle->SetChecked(ReadWord(row.property) != 0 ? 1u : 0u, 0);
    // Visibility also decides whether opacity and colour can be used, so their enabled state is
    // brought up to date with the toggle.
    if (row.id == grid_ids::kVisible) UpdateGridControlsEnabled(-1);
  }
  const auto setSlider = [&](uint32_t id, float position) {
    if (CKV2Control* control = FindControl(id))
      (void)control->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                   reinterpret_cast<uint64_t>(&position), 1);
  };
  if (wanted(grid_ids::kOpacity)) {
    const uint32_t word = ReadWord(kMsgGridOpacity);
    float opacity = 0.0f;
    // The word holds the bits of a float, not a number to convert: 0x3F000000 must become 0.5,
    // where a cast would give about a thousand million.
    std::memcpy(&opacity, &word, sizeof opacity);
    setSlider(grid_ids::kOpacity, opacity);
  }
  if (wanted(grid_ids::kCellSize)) {
    const uint32_t word = ReadWord(kMsgGridCellSize);
    int32_t size = 0;
    std::memcpy(&size, &word, sizeof size);
    // The engine reports the size in display units, while the kValue message takes a slider
    // position; SetDisplayValue returns the position to send.
    if (auto* s = dynamic_cast<CKV4Slider*>(FindControl(grid_ids::kCellSize)))
      setSlider(grid_ids::kCellSize, s->SetDisplayValue(static_cast<float>(size)));
  }
  if (wanted(grid_ids::kAcross) || wanted(grid_ids::kDown)) {
    // One query fills both counts, across first and down second, which is why both sliders share
    // this block.
    int32_t pair[2] = {0, 0};
    (void)ForwardToEngineNoFlag(kMsgGridDivisions, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(pair));
    for (int i = 0; i < 2; ++i) {
      const uint32_t id = i == 0 ? grid_ids::kAcross : grid_ids::kDown;
      if (!wanted(id)) continue;
      if (auto* s = dynamic_cast<CKV4Slider*>(FindControl(id)))
        setSlider(id, s->SetDisplayValue(static_cast<float>(pair[i])));
    }
  }
  if (wanted(grid_ids::kColour)) {
    CKV2Control* button = FindControl(grid_ids::kColour);
    CWidget* swatch = button != nullptr && button->GetWidget() != nullptr
                          ? button->GetWidget()->FindChildById(grid_ids::kSwatch)
                          : nullptr;
    // The swatch is a child widget of the button, coloured here by hand. The top byte is forced to
    // full, so an engine value of 0x00336699 is shown as 0xFF336699.
    if (auto* face = dynamic_cast<CCoWidget*>(swatch)) {
      (void)face->SetColour(ReadWord(kMsgGridColour) | 0xFF000000u, 0);
      face->InvalidateContent(0);
    }
  }
  if (wanted(grid_ids::kMode)) {
    const uint32_t mode = ReadWord(kMsgGridMode);
    auto* list = dynamic_cast<CKV3PopupListControl*>(FindControl(grid_ids::kMode));
    const CTextList* entries = list != nullptr ? list->GetList() : nullptr;
    // The bound on mode keeps the index inside kModeValues. The entry is found by its value and
    // not its position, so the list may hold the modes in another order: mode 1 looks for
    // 3000000778 and, if that is entry 2, selects index 2.
    if (entries != nullptr && mode < 3) {
      for (int32_t i = 0; i < entries->Count(); ++i) {
        if (entries->GetValue(i) != grid_ids::kModeValues[mode]) continue;
        float index = static_cast<float>(i);
        (void)list->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                  reinterpret_cast<uint64_t>(&index), 1);
        break;
      }
    }
    // Runs even when the popup list is missing, since the visible section depends on the mode
    // alone.
    ShowSection(mode);
  }
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

void CKV4GridSettingsPane::ShowSection(uint32_t mode) {
  // Mode 2 has no section of its own: whichever section is showing stays, and the height does not
  // change.
  if (mode > 1) return;
  CWidget* content = GetContentWidget();
  if (content == nullptr) return;
  CWidget* size = content->FindChildById(grid_ids::kSizeSection);
  CWidget* divisions = content->FindChildById(grid_ids::kDivisionSection);
  CWidget* shown = mode == 0 ? size : divisions;
  CWidget* hidden = mode == 0 ? divisions : size;
  CBackdrop* backdrop = BackdropOf(content);
  // One redraw for the whole change of sections, not one per step.
  if (backdrop != nullptr) backdrop->SuspendUpdate(1);
  if (hidden != nullptr) hidden->SetVisible(0, 0);
  if (shown != nullptr) {
    // The height is worked out from the section's own place: one at y 120 that is 90 high gives a
    // content height of 120 + 90 + 20 = 230. FitHeightToContent then follows, as it depends on the
    // new content height.
    shown->SetVisible(1, 0);
    // The section sits below the toggles: the content ends its margin below the section.
    (void)content->SetHeight(shown->GetPosition().y + shown->GetHeight() + grid_ids::kSectionMargin,
                             0);
    (void)FitHeightToContent(0);
  }
  // Pairs with the suspension above. There is no return between the two; adding one would leave
  // the backdrop's updates suspended.
  if (backdrop != nullptr) backdrop->SuspendUpdate(0);
}

// Only opacity and colour follow the grid's visibility. The toggles, cell size, mode and division
// sliders stay usable while the grid is hidden.
void CKV4GridSettingsPane::UpdateGridControlsEnabled(int32_t shown) {
  const uint32_t visible = shown < 0 ? ReadWord(kMsgGridVisible) : static_cast<uint32_t>(shown);
  const uint32_t on = visible != 0 ? 1u : 0u;
  if (CKV2Control* opacity = FindControl(grid_ids::kOpacity)) (void)opacity->SetEnabled(on, 1, 0);
  if (CKV2Control* colour = FindControl(grid_ids::kColour)) {
    (void)colour->SetEnabled(on, 1, 0);
    // The swatch is dimmed separately from its button, to 100 out of 255 while the grid is hidden.
    if (CWidget* swatch = colour->GetWidget() != nullptr
                              ? colour->GetWidget()->FindChildById(grid_ids::kSwatch)
                              : nullptr)
      swatch->SetOpacity(on != 0 ? 255u : kDisabledSwatchOpacity, 0);
  }
}

// Turns a control's new value into what the engine expects. Toggles are handled first, through the
// table, and an id with no case is ignored.
void CKV4GridSettingsPane::OnValue(CKV2Control* control, float value) {
  if (control == nullptr) return;
  const uint32_t id = control->GetControlId();
  if (const ToggleRow* row = ToggleOf(id)) {
    (void)SendCommand(row->command, CommandParameter::Word(value == 1.0f ? 1u : 0u), nullptr);
    return;
  }
  auto* slider = dynamic_cast<CKV4Slider*>(control);
  switch (id) {
    case grid_ids::kOpacity:
      (void)SendCommand(grid_ids::kSetOpacity, CommandParameter::Real(value), nullptr);
      return;
    case grid_ids::kCellSize: {
      if (slider == nullptr) return;
      // The value argument is only the slider's position, so the size is read back from the slider
      // in display units and rounded: 49.6 is sent as 50.
      const int32_t size = RoundHalfAway(slider->GetDisplayValue());
      (void)SendCommand(grid_ids::kSetSpacing, CommandParameter::Word(static_cast<uint32_t>(size)),
                        nullptr);
      return;
    }
    case grid_ids::kMode: {
      auto* list = dynamic_cast<CKV3PopupListControl*>(control);
      const CTextList* entries = list != nullptr ? list->GetList() : nullptr;
      // The reverse of the lookup in RefreshControls: the value is a list position, the entry
      // there gives a text id, and that id's place in kModeValues is the mode. The position is
      // checked against the list before it is used.
      const int32_t index = RoundHalfAway(value);
      if (entries == nullptr || index < 0 || index >= entries->Count()) return;
      const uint32_t entry = entries->GetValue(index);
      for (uint32_t mode = 0; mode < 3; ++mode) {
        if (entry != grid_ids::kModeValues[mode]) continue;
        (void)ForwardToEngine(kMsgGridMode, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&mode));
        return;
      }
      return;
    }
    case grid_ids::kAcross:
    case grid_ids::kDown: {
      if (slider == nullptr) return;
      // The command takes both counts, so the current pair is read first and only the moved
      // slider's half is replaced. With 8 across and 6 down, moving down to 10 sends 8 and 10;
      // without the read, the other count would go out as 0.
      int32_t pair[2] = {0, 0};
      (void)ForwardToEngineNoFlag(kMsgGridDivisions, reinterpret_cast<uint64_t>(this),
                                  reinterpret_cast<uint64_t>(pair));
      pair[id == grid_ids::kAcross ? 0 : 1] = RoundHalfAway(slider->GetDisplayValue());
      (void)GetUiHost()->HandleCommand(grid_ids::kSetDivisions, pair, nullptr);
      return;
    }
    default:
      return;
  }
}

int64_t CKV4GridSettingsPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgGridVisible:
      RefreshControls(static_cast<int32_t>(grid_ids::kVisible), 1);
      return 0;
    case kMsgGridColour:
      RefreshControls(static_cast<int32_t>(grid_ids::kColour), 1);
      return 0;
    case kMsgGridSnap:
      RefreshControls(static_cast<int32_t>(grid_ids::kSnap), 1);
      return 0;
    case kMsgGridCentred:
      RefreshControls(static_cast<int32_t>(grid_ids::kCentred), 1);
      return 0;
    case kMsgGridMode:
      RefreshControls(static_cast<int32_t>(grid_ids::kMode), 1);
      return 0;
    case kMsgGridDivisions:
      // The first refresh leaves out the redraw so that the pair costs a single root update, made
      // by the second.
      RefreshControls(static_cast<int32_t>(grid_ids::kAcross), 0);
      RefreshControls(static_cast<int32_t>(grid_ids::kDown), 1);
      return 0;
    case kMsgNewDocument:
    case kMsgDocumentLoaded:
      RefreshControls(-1, 1);
      return 0;
    case control_msg::kValueChanged:
    // Handled just like a finished change, so commands also go out for the intermediate values a
    // slider reports.
    case CKV4Slider::kValueChanging:
      // Here a carries the control and b points to its float value; without a value there is
      // nothing to send.
      if (b != 0) OnValue(reinterpret_cast<CKV2Control*>(a), *reinterpret_cast<const float*>(b));
      return 0;
    case kMsgFloatingColourAnswer:
      // The floating picker answers every owner with this message: only our own request counts.
      if (!ParamIsObject(a, static_cast<gCCmdTarget*>(this))) return 0;
      [[fallthrough]];
    case kMsgPreciseColourAnswer: {
      if (b == 0) return 0;
      // The swatch is not touched here. It is repainted by the kMsgGridColour case, so it shows
      // the colour the engine holds and not the one requested.
      const uint32_t packed = PackColour(*reinterpret_cast<const CColourValue*>(b)) | 0xFF000000u;
      (void)SendCommand(grid_ids::kSetColour, CommandParameter::Word(packed), nullptr);
      return 0;
    }
    default:
      return 0;
  }
}

int64_t CKV4GridSettingsPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != grid_ids::kColour) return 0;
  // The picker starts from the engine's present colour, read afresh. Its answer is handled in
  // OnPaneMessage under kMsgPreciseColourAnswer.
  CColourValue colour = ColourOfButton(ReadWord(kMsgGridColour));
  (void)GetUiHost()->HandleCommand(kCmdShowPreciseColourForItem, &colour, this);
  return 0;
}

int64_t CKV4GridSettingsPane::OnControlPressed(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != grid_ids::kColour) return 0;
  // Taking the press over keeps the button from reading its release as a click.
  if (control->GetWidget() != nullptr && CBackdrop::GetCaptureWidget() == control->GetWidget())
    return control_msg::kTakeOver;
  const ColourHold held =
      HoldColourButton(control, HeldPressEntry::kCapture, ReadWord(kMsgGridColour), this);
  // A press that ends as kReleased returns 0 and stays an ordinary click, which leads to
  // OnControlChanged. Any other outcome is taken over, so one press does not also open the precise
  // picker.
  return held == ColourHold::kReleased ? 0 : control_msg::kTakeOver;
}
