/*
 * Edits the interface's look through toggles, two colour swatches, a delay slider and a list of
 * tint presets. The swatch widgets themselves hold the chosen colours: presets, menus and both
 * colour pickers only repaint a swatch, and ApplyValues reads it back and sends the colour if it
 * differs from the current setting. Pickers and menus answer later through OnMessage, so the page
 * notes in editedButton_ which swatch a picker was opened for, and a row's menu carries the row's
 * id with it. BuildControls has to come first, because the other methods look the controls up by
 * id.
 */
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/CColourValue.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace {

namespace pi = prefs_ids;

constexpr uint32_t kSoundsToggle = 124951u;
constexpr uint32_t kTransitionsToggle = 124952u;
constexpr uint32_t kSwitchToggle = 124953u;
constexpr uint32_t kRetiredToggle = 124954u;
constexpr uint32_t kWorkspaceSwatch = 124956u;
constexpr uint32_t kTintSwatch = 124957u;
constexpr uint32_t kDelaySlider = 124959u;
constexpr uint32_t kTintMenuButton = 124960u;
constexpr uint32_t kWorkspaceReset = 124961u;
constexpr uint32_t kListViewport = 124965u;
constexpr uint32_t kListContent = 124966u;
constexpr uint32_t kListScrollBar = 124967u;
constexpr uint32_t kTintMenu = 124970u;
constexpr uint32_t kRowMenu = 124971u;
constexpr uint32_t kTintRow = 119030u;
constexpr uint32_t kDelayLabel = 3000000274u;
constexpr uint32_t kMenuDefaultTint = 3000000436u;
constexpr uint32_t kMenuAddTint = 3000000437u;
constexpr uint32_t kMenuCurrentColour = 3000000438u;
constexpr uint32_t kMenuClearTints = 3000000439u;
// OnControlChanged files the row's id under this key in the menu's data, and OnMessage fetches it
// with the same key once an item is chosen.
constexpr uint32_t kRowKey = 0xB2DFA1F5u;
constexpr int32_t kRetiredHeight = 34;
// The tool-tip delay's slider runs from the shortest delay over this span.
constexpr uint32_t kShortestDelay = 250u;
// Position 0 stands for a delay of 250 and position 1 for 250 + 3750 = 4000.
constexpr float kDelaySpan = 3750.0f;
constexpr uint32_t kLongHoldMs = 500u;

uint32_t RoundPositive(float value) {
  return value <= 0.0f ? 0u : static_cast<uint32_t>(value + 0.5f);
}

CColourValue SwatchValue(uint32_t colour, bool opaque) {
  CColourValue value;
  value.SetFromPacked(colour);
  if (opaque) value.alpha = 1.0f;
  return value;
}

}  // namespace

CKV3PrefStyleEntry::CKV3PrefStyleEntry() : CKV3PreferenceEntry(pi::kStylePage) {}

// The scroll bar and the row buttons are owned by this class, so they are deleted here.
CKV3PrefStyleEntry::~CKV3PrefStyleEntry() {
  delete listScrollBar_;
  for (int32_t i = 0; i < builtInRows_.Count(); ++i) delete builtInRows_.GetAtChecked(i);
  for (int32_t i = 0; i < userRows_.Count(); ++i) delete userRows_.GetAtChecked(i);
}

gCStatus CKV3PrefStyleEntry::BuildControls() {
  CWidget* page = GetPageWidget();
  if (page == nullptr) return kStatusCreateFailed;
  for (uint32_t id : {kSoundsToggle, kTransitionsToggle, kSwitchToggle}) (void)AttachToggle(id);
  (void)AttachControl(new CKV2Button(), kWorkspaceSwatch, 0);
  (void)AttachControl(new CKV2Button(), kTintSwatch, 0);
  listViewport_ = page->FindChildById(kListViewport);
  listContent_ = listViewport_ != nullptr ? listViewport_->FindChildById(kListContent) : nullptr;
  // The list cannot work without its viewport and content, so the build fails. A page without a
  // scroll bar widget is accepted and leaves listScrollBar_ null.
  if (listViewport_ == nullptr || listContent_ == nullptr) return kStatusCreateFailed;
  (void)CKV3PushButton::AttachIconWidget(listViewport_);
  if (CWidget* bar = page->FindChildById(kListScrollBar)) {
    listScrollBar_ = MakeListScrollBar(bar, listViewport_, listContent_);
    if (listScrollBar_ == nullptr) return kStatusCreateFailed;
  }
  (void)AttachControl(new CKV3PushButton(), kTintMenuButton, pi::kMenuIcon);
  (void)AttachControl(new CKV3PushButton(), kWorkspaceReset, pi::kResetCaption);
  // The retired switch goes; what stood below it in the child list closes the gap.
  bool afterRetired = false;
  // Walking from the last child to the first keeps the indexes still to be visited valid after the
  // deletion. Children met after the retired switch, those with lower indexes, move up by 34, for
  // example from y 200 to 166, and the page shrinks by as much.
  for (int32_t i = page->GetChildCount() - 1; i >= 0; --i) {
    CWidget* child = page->GetChild(i);
    if (child == nullptr) continue;
    if (child->GetId() == kRetiredToggle) {
      (void)page->DeleteChildAt(i, 0);
      afterRetired = true;
      continue;
    }
    if (afterRetired)
      (void)child->SetPosition(child->GetPosition().x, child->GetPosition().y - kRetiredHeight, 0);
  }
  if (afterRetired) (void)page->SetSize(page->GetWidth(), page->GetHeight() - kRetiredHeight, 0);
  gCString label;
  GetAppString(&label, kDelayLabel, 0);
  (void)AttachSlider(kDelaySlider, label, 0, 0.2f, 4.0f, 0);
  return kStatusOk;
}

// Reads 0 when the control is missing or its widget is not a CCoWidget.
uint32_t CKV3PrefStyleEntry::SwatchColour(uint32_t id) const {
  CKV2Control* control = FindControl(id);
  auto* swatch = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
  uint32_t colour = 0;
  if (swatch != nullptr) (void)swatch->GetColour(colour);
  return colour;
}

void CKV3PrefStyleEntry::SetSwatchColour(uint32_t id, uint32_t colour, uint32_t redraw) {
  CKV2Control* control = FindControl(id);
  if (auto* swatch = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr)
    (void)swatch->SetColour(colour, redraw);
}

gCStatus CKV3PrefStyleEntry::LoadValues() {
  UiHost* host = GetUiHost();
  WriteControl(kSoundsToggle, host->GetInterfaceSoundsOn() != 0 ? 1.0f : 0.0f);
  WriteControl(kTransitionsToggle, host->GetTransitions() != 0 ? 1.0f : 0.0f);
  loadedSwitch_ = 0;
  (void)QueryUI(pi::kMsgStyleSwitch, &loadedSwitch_);
  WriteControl(kSwitchToggle, loadedSwitch_ != 0 ? 1.0f : 0.0f);
  // The default is set before the query, so it stands if the query supplies no colour.
  loadedWorkspace_ = kDefaultWorkspace;
  (void)QueryEngine(pi::kMsgWorkspaceColour, &loadedWorkspace_);
  SetSwatchColour(kWorkspaceSwatch, loadedWorkspace_, 0);
  uint32_t tint = host->GetInterfaceTint();
  (void)QueryUI(pi::kMsgTint, &tint);
  SetSwatchColour(kTintSwatch, tint, 0);
  const uint32_t delay = host->GetToolTipDelay();
  // The test also guards the unsigned subtraction, which would wrap round for a delay below 250. A
  // delay of 2125 gives 1875 / 3750 = 0.5.
  const float position =
      delay <= kShortestDelay ? 0.0f : static_cast<float>(delay - kShortestDelay) / kDelaySpan;
  WriteControl(kDelaySlider, position);
  LoadTintLists();
  return kStatusOk;
}

gCStatus CKV3PrefStyleEntry::ApplyValues() {
  UiHost* host = GetUiHost();
  host->SetInterfaceSoundsOn(ReadControl(kSoundsToggle) != 0.0f ? 1 : 0);
  host->SetTransitions(ReadControl(kTransitionsToggle) != 0.0f ? 1 : 0);
  const uint32_t styleSwitch = ReadControl(kSwitchToggle) != 0.0f ? 1 : 0;
  // The switch, the workspace colour and the tint are queried again here and compared with the
  // settings as they are now, not as they were at loading. Both switch values are reduced to 0 or
  // 1 first, so that any non-zero answer counts as on and does not ask for a restart needlessly.
  uint32_t asked = 0;
  (void)QueryUI(pi::kMsgStyleSwitch, &asked);
  if (styleSwitch != (asked != 0 ? 1u : 0u)) {
    SetUI(pi::kMsgStyleSwitch, styleSwitch);
    if (GetPane() != nullptr) GetPane()->AskForRestart();
  }
  uint32_t workspace = kDefaultWorkspace;
  (void)QueryEngine(pi::kMsgWorkspaceColour, &workspace);
  const uint32_t chosenWorkspace = SwatchColour(kWorkspaceSwatch);
  if (chosenWorkspace != workspace) SetEngine(pi::kMsgWorkspaceColour, chosenWorkspace);
  uint32_t tint = host->GetInterfaceTint();
  (void)QueryUI(pi::kMsgTint, &tint);
  const uint32_t chosenTint = SwatchColour(kTintSwatch);
  if (chosenTint != tint) SetUI(pi::kMsgTint, chosenTint);
  float position = ReadControl(kDelaySlider);
  // Written as a negated test so that a NaN also becomes 0; converting a NaN to an integer in
  // RoundPositive would be undefined.
  if (!(position >= 0.0f)) position = 0.0f;
  if (position > 1.0f) position = 1.0f;
  host->SetToolTipDelay(RoundPositive(position * kDelaySpan) + kShortestDelay);
  (void)SaveUserTints();
  return kStatusOk;
}

void CKV3PrefStyleEntry::OpenPrecisePicker(uint32_t id) {
  // The answer is applied to the swatch named here, so this has to be set before the picker opens.
  editedButton_ = id;
  CColourValue value = SwatchValue(SwatchColour(id), false);
  (void)GetUiHost()->HandleCommand(pi::kCmdPrecisePicker, &value, this);
}

void CKV3PrefStyleEntry::ShowTintMenu(CKV2Control* anchor) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return;
  gCArray<uint32_t> disabled;
  if (userRows_.Count() == 0) (void)disabled.Add(kMenuClearTints);
  CKV3MenuInfo info;
  info.menuId = kTintMenu;
  info.disabled = &disabled;
  info.anchor = anchor != nullptr ? anchor->GetWidget() : nullptr;
  (void)menus->ShowMenu(&info, this);
}

int64_t CKV3PrefStyleEntry::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case kTintRow: {
      CWidget* row = control->GetWidget();
      auto* chip = row != nullptr ? dynamic_cast<CCoWidget*>(row->FindChildById(119031u)) : nullptr;
      // Used when the row has no colour chip. The click only fills the tint swatch; the setting
      // itself changes in ApplyValues.
      uint32_t colour = kDefaultTint;
      if (chip != nullptr) (void)chip->GetColour(colour);
      SetSwatchColour(kTintSwatch, colour, 1);
      return 2;
    }
    case kWorkspaceSwatch:
    case kTintSwatch:
      OpenPrecisePicker(control->GetControlId());
      return 2;
    case kTintMenuButton:
      ShowTintMenu(control);
      return 2;
    case kWorkspaceReset:
      SetSwatchColour(kWorkspaceSwatch, kDefaultWorkspace, 1);
      return 2;
    default:
      return 0;
  }
}

// Waits inside the press, ticking the application, until the button is released or more than 500
// ms have passed. A long hold opens the floating colour picker and returns 2. A shorter press
// returns 0, unhandled; a click on the same swatch is answered in OnControlClicked with the
// precise picker. A press that comes in while the swatch already holds the capture is swallowed.
int64_t CKV3PrefStyleEntry::HoldSwatch(CKV2Control* control) {
  CWidget* widget = control->GetWidget();
  if (widget == nullptr) return 0;
  if (CBackdrop::GetCaptureWidget() == widget) return 2;
  const uint32_t colour = SwatchColour(control->GetControlId());
  // Taken before the push, so that PopCaptureTo returns to exactly this depth.
  const int32_t depth = CBackdrop::GetCaptureDepth();
  if (CBackdrop::PushCapture(widget) != 0) return 0;
  const uint32_t id = control->GetControlId();
  // The ticks may close the panel: the swatch's control tells whether it is still there.
  const CLifeToken alive(&control->Life());
  CTimer timer;
  timer.Start();
  bool held = false;
  CAppBase* app = GetApp();
  while (app != nullptr && app->IsPrimaryDown() != 0 && app->IsQuitting() == 0) {
    (void)app->TickOnce();
    if (!alive.Alive()) break;
    if (timer.ElapsedMilliseconds() > kLongHoldMs) {
      held = true;
      break;
    }
  }
  // The capture is released before the life check, so it does not stay behind when the swatch has
  // gone during the ticks.
  CBackdrop::PopCaptureTo(depth);
  // The page may have gone together with its control, so no member may be touched before this
  // test.
  if (!alive.Alive()) return 2;
  if (!held) return 0;
  editedButton_ = id;
  CColourValue value = SwatchValue(colour, true);
  (void)GetUiHost()->HandleCommand(pi::kCmdFloatingColour, &value, this);
  return 2;
}

int64_t CKV3PrefStyleEntry::OnControlPressed(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  if (id != kWorkspaceSwatch && id != kTintSwatch) return 0;
  return HoldSwatch(control);
}

int64_t CKV3PrefStyleEntry::OnControlChanged(CKV2Control* control, IPoint) {
  if (control == nullptr || control->GetControlId() != kTintRow) return 0;
  // Starts as built-in, so a lookup that leaves it unset opens no menu. Only the user's own rows
  // have one.
  uint32_t builtIn = 1;
  CWidget* row = control->GetWidget();
  if (row == nullptr) return 0;
  // Rows share the control id kTintRow; the number in the widget's first user data slot tells them
  // apart.
  const auto id = static_cast<uint32_t>(row->GetUserData(0));
  if (FindTintRow(id, &builtIn) == nullptr || builtIn != 0) return 0;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return 0;
  CKV3MenuInfo info;
  info.menuId = kRowMenu;
  (void)info.customData.Add(CKV3MenuCustomData(kRowKey, id));
  (void)menus->ShowMenu(&info, this);
  return 2;
}

int64_t CKV3PrefStyleEntry::OnMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case pi::kMsgPromptText:
      // Second half of adding a preset: the menu calls AddUserTint without a name, and the name
      // the user typed comes back here.
      if (b != 0) AddUserTint(reinterpret_cast<const gCString*>(b));
      return 3;
    case pi::kMsgPreciseColour:
      // The precise picker's message names its receiver, and one meant for another object is left
      // unhandled.
      if (!ParamIsObject(a, this)) return 0;
      [[fallthrough]];
    case pi::kMsgFloatingColour: {
      // editedButton_ starts as 0xFFFFFFFF, so a colour that arrives before a picker was opened
      // changes nothing.
      if (b == 0 || (editedButton_ != kWorkspaceSwatch && editedButton_ != kTintSwatch)) return 3;
      // Swatch colours are kept opaque whatever alpha the picker sends: 0x00336699 becomes
      // 0xFF336699.
      const uint32_t colour = PackColour(*reinterpret_cast<const CColourValue*>(b)) | 0xFF000000u;
      SetSwatchColour(editedButton_, colour, 1);
      return 3;
    }
    case pi::kMsgMenuChoice: {
      const auto menu = static_cast<uint32_t>(a);
      const auto item = static_cast<uint32_t>(b);
      if (menu == kTintMenu) {
        if (item == kMenuDefaultTint) {
          SetSwatchColour(kTintSwatch, kDefaultTint, 1);
        } else if (item == kMenuAddTint) {
          AddUserTint(nullptr);
        } else if (item == kMenuCurrentColour) {
          uint32_t current = 0;
          // If the engine gives no current colour the tint swatch stays as it is, rather than
          // turning black.
          if (QueryEngine(pi::kMsgCurrentColour, &current))
            SetSwatchColour(kTintSwatch, current | 0xFF000000u, 1);
        } else if (item == kMenuClearTints) {
          ClearUserTints();
        }
        return 3;
      }
      if (menu == kRowMenu) {
        CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
        if (CKV3MenuCustomData* row = menus != nullptr ? menus->GetMenuEntry(kRowKey) : nullptr)
          RemoveUserTint(row->value);
        return 3;
      }
      return 0;
    }
    default:
      return 0;
  }
}

gCStatus CKV3PrefStyleEntry::SetListColour(uint32_t colour) {
  // The scroll bar is the only part coloured here, and it is null on a page without one.
  if (listScrollBar_ != nullptr) (void)listScrollBar_->SetColour(&colour);
  return kStatusOk;
}
