// The stylus pane's rows from the engine's stylus states, their selection and layout, the
// switch, the clicks and the menus.
#include <cstdint>

#include "engine/backbone/core/StylusStates.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stylus/CKV4StylusControlPane.h"
#include "ui/floating/stylus/StylusRowLayout.h"
#include "ui/floating/stylus/StylusSetHooks.h"

namespace {

namespace st = stylus_pane_ids;

// Removes every element equal to the item, and does nothing when there is none. It walks backwards
// so that a removal does not shift elements the loop has yet to visit.
template <typename T>
void RemoveStylusItem(gCArray<T>& array, T item) {
  for (int32_t i = array.Count() - 1; i >= 0; --i)
    if (array[i] == item) array.RemoveAt(i);
}

constexpr gCStatus kStylusPaneMissing = 24;
constexpr gCStatus kStylusStateGone = 6;
constexpr uint32_t kStylusMsgPromptAnswer = 0xFF00105Fu;

// Every entry made in the process gets the next id, so a row menu's id never names another.
uint32_t g_nextStylusEntry = 0;

gCString StylusText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// A refilled row fits its texts again from the sizes and places of the packed row: slot 7 of a
// label keeps them (a mark bit, y, size x 16) from its first filling.
constexpr uint32_t kStylusLabelSlot = 7;
// The top bit tells a packed value from the zero of a label that was never filled, even when its y
// and size are both zero.
constexpr uint64_t kStylusLabelKept = uint64_t{1} << 63;

// Puts a text into a label and shrinks it to the width of its holder. The first call records the
// label's original y and size, and later calls restore them first, so a short text after a long
// one gets the full size back. A missing parent or label is skipped.
void SetStylusLine(CWidget* parent, uint32_t id, const gCString& text) {
  if (parent == nullptr) return;
  auto* label = dynamic_cast<CTxWidget*>(parent->FindChildById(id));
  if (label == nullptr) return;
  uint64_t kept = label->GetUserData(kStylusLabelSlot);
  if ((kept & kStylusLabelKept) == 0) {
    // Size is kept in sixteenths of a point in the low 16 bits, with y above it: y 20 and size
    // 12.5 are stored as 20 << 16 | 200 plus the mark bit.
    const auto y = static_cast<uint32_t>(label->GetPosition().y);
    const auto size = static_cast<uint32_t>(RoundHalfAway(label->GetPointSize() * 16.0f));
    kept = kStylusLabelKept | uint64_t{y} << 16 | (size & 0xFFFFu);
    (void)label->SetUserData(kStylusLabelSlot, kept);
  } else {
    (void)label->SetY(static_cast<int32_t>(static_cast<uint32_t>(kept >> 16)), 0);
    (void)label->SetPointSize(static_cast<float>(kept & 0xFFFFu) / 16.0f, 0, 0);
  }
  (void)label->SetText(text, 1, 0);  // a failed render shows no text
  CWidget* holder = label->GetParent() != nullptr ? label->GetParent() : parent;
  // A false result ends the call here, so the label stays at its recorded y.
  if (!ShrinkCaptionToFit(label, holder->GetWidth())) return;
  // The smaller the font, the lower it sits, so the shrunk line keeps its baseline.
  int32_t down = 0;
  switch (RoundHalfAway(label->GetPointSize())) {
    case 9:
    case 10:
      down = 3;
      break;
    case 11:
      down = 2;
      break;
    case 12:
      down = 1;
      break;
    default:
      break;
  }
  // The shift is added to the recorded y, which was restored above, so repeated refills do not
  // push the line further down.
  if (down != 0) (void)label->SetY(label->GetPosition().y + down, 0);
}

// The tool's command icon drawn to the size of the row's icon; clear without one.
void DrawStylusToolIcon(CWidget* row, uint32_t toolId) {
  auto* icon = dynamic_cast<CImWidget*>(row->FindChildById(stylus_pane_ids::kToolIcon));
  if (icon == nullptr) return;
  // The icon's image is created at the first drawing, and later calls draw into the same one.
  if (icon->GetImage() == nullptr) (void)icon->PrepareImage();
  CImage* target = icon->GetImage();
  if (target == nullptr) return;
  // Tool id 0 gives image id 0, which leads to the clearing branch below.
  const uint32_t imageId = toolId != 0 ? GetCommandValue(ToolIdToCommand(toolId)) : 0;
  const CImage* image =
      imageId != 0 && imageId != kNoCommand ? CImage::Get(imageId, nullptr, nullptr) : nullptr;
  CImNav to(target);
  if (!to.IsLocked()) return;
  if (image != nullptr) {
    CImNav from(const_cast<CImage*>(image));
    if (from.IsLocked()) (void)ResampleImage(&to, &from, false);
  } else {
    // Without this a row whose tool was forgotten would go on showing the icon of the earlier
    // tool.
    for (int32_t y = 0; y < target->GetHeight(); ++y) {
      uint32_t* pixels = to.Row(y);
      for (int32_t x = 0; x < target->GetWidth(); ++x) pixels[x] = 0;
    }
  }
  icon->InvalidateContent(0);
}

// The name part of a preset path: no folder, no extension.
gCString PresetName(const gCString& path) {
  const std::u16string all(path.Text());
  // Only the last dot starts the extension: "sets/Ink.Soft.abc" becomes "Ink.Soft". A name whose
  // only dot is its first character is kept whole.
  const size_t slash = all.find_last_of(u"/:");
  std::u16string name = slash == std::u16string::npos ? all : all.substr(slash + 1);
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return gCString(name.c_str());
}

}  // namespace

CKV4StylusControlPane::CStylusEntry::CStylusEntry() : id(g_nextStylusEntry++) {}

CKV4StylusControlPane::CKV4StylusControlPane() {
  contentId = st::kPane;
  titleTextId = st::kPane;
  panelStateId = 0xFF003EA3u;
  destroyWhenClosed = 1;
  resizable = 1;
  minimumContentHeight = 120;
}

// Also covers a pane that never got the shut-down message. After that message the arrays are empty
// and the pointers null, so both steps find nothing to do.
CKV4StylusControlPane::~CKV4StylusControlPane() {
  ClearRows();
  delete scroll_;
}

CWidget* CKV4StylusControlPane::MakeRowWidget() {
  return CCoWidget::Create(st::kRow, nullptr, nullptr);
}

// Empties the list in the order ownership demands: the buttons attached to the rows go while their
// widgets still exist, then the row widgets are deleted through their parent, and last the entries
// that pointed at them. `rows_` itself only borrows its widgets.
void CKV4StylusControlPane::ClearRows() {
  for (CWidget* row : rows_) row->DeleteAllAttachments();
  (void)rows_.RemoveAll();
  if (contents_ != nullptr) {
    while (contents_->GetChildCount() > 0) (void)contents_->DeleteChild(contents_->GetChild(0), 0);
  }
  for (CStylusEntry* entry : entries_) delete entry;
  (void)entries_.RemoveAll();
}

gCStatus CKV4StylusControlPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStylusPaneMissing;
  view_ = content->FindChildById(st::kListView);
  contents_ = content->FindChildById(st::kListContents);
  CWidget* bar = content->FindChildById(st::kScrollBar);
  // The view, the list and the scroll bar are required. The backdrop, the switch and the menu
  // button may be missing from the layout, and the pane then opens without them.
  if (view_ == nullptr || contents_ == nullptr || bar == nullptr) return kStylusPaneMissing;
  if (CWidget* backdrop = content->FindChildById(st::kBackdrop)) {
    if (CWidget* parent = backdrop->GetParent())
      (void)AddShadedBackdrop(backdrop->GetLayout(), parent, 0, backdrop);
  }
  scroll_ = MakeStylusScrollBar(this, bar, st::kScrollBar, view_, contents_);
  if (scroll_ == nullptr) return kStylusPaneMissing;
  if (CWidget* toggle = content->FindChildById(st::kSwitch)) {
    auto* control = new CKV4ToggleControl();
    control->SetWidget(toggle);
    control->SetOwner(this);
    control->SetControlId(st::kSwitch);
    // A control belongs to the pane once AddControl has accepted it. One that fails before that is
    // deleted here, and the switch is hidden because nothing would answer a click on it.
    if (control->Attach(0) != 0 || AddControl(control) != 0) {
      delete control;
      toggle->SetVisible(0, 0);
    }
  }
  if (CWidget* menu = content->FindChildById(st::kMenuButton)) {
    auto* control = new CKV3PushButton();
    control->SetWidget(menu);
    control->SetOwner(this);
    control->SetControlId(st::kMenuButton);
    if (control->Attach(130050) != 0 || AddControl(control) != 0) delete control;
  }
  return kStatusOk;
}

// The order matters: the rows must exist before ReadSwitch lays them out or collapses them, and
// before SelectRow can colour one. None of the three steps redraws by itself.
gCStatus CKV4StylusControlPane::OnOpening(uint32_t zero, uint32_t update, uint64_t parameter) {
  if (gCStatus s = CKV3ControlPane::OnOpening(zero, update, parameter)) return s;
  RebuildRows();
  ReadSwitch(0);
  SelectRow(CurrentStylus(), 0);
  return kStatusOk;
}

// Asks the engine for the state with this key. The state stays the engine's and can vanish between
// messages, so callers ask again each time instead of keeping the pointer, and treat null as a
// stylus that is gone.
CStylusState* CKV4StylusControlPane::FindState(uint64_t key) {
  StylusStateQuery query;
  query.key = key;
  (void)ForwardToEngineNoFlag(kMsgFindStylusState, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&query));
  return query.out;
}

// Returns the key the engine writes into the variable, or 0 when it writes none.
uint64_t CKV4StylusControlPane::CurrentStylus() {
  uint64_t key = 0;
  (void)ForwardToEngineNoFlag(kMsgCurrentStylus, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&key));
  return key;
}

CKV4StylusControlPane::CStylusEntry* CKV4StylusControlPane::FindEntry(uint32_t id) const {
  for (CStylusEntry* entry : entries_)
    if (entry->id == id) return entry;
  return nullptr;
}

CKV4StylusControlPane::CStylusEntry* CKV4StylusControlPane::FindEntryByKey(uint64_t key) const {
  for (CStylusEntry* entry : entries_)
    if (entry->key == key) return entry;
  return nullptr;
}

// Builds the list anew from the engine's array. Rows are made without layout and placed once at
// the end, so the work is not repeated for each row. The highlight is not restored here: a caller
// that wants it calls SelectRow afterwards.
void CKV4StylusControlPane::RebuildRows() {
  ClearRows();
  CStylusStateArray* states = nullptr;
  (void)ForwardToEngineNoFlag(kMsgStylusStateArray, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&states));
  if (states != nullptr) {
    for (int32_t i = 0; i < states->Count(); ++i) (void)MakeRow(states->At(i)->key, false);
  }
  LayoutRows(nullptr, 0);
}

// Makes the row of a stylus, or returns the entry it already has, so a repeated message adds no
// second row. Null means that nothing was added: each failing step undoes what came before it.
CKV4StylusControlPane::CStylusEntry* CKV4StylusControlPane::MakeRow(uint64_t key, bool layout) {
  if (CStylusEntry* known = FindEntryByKey(key); known != nullptr && known->row != nullptr)
    return known;
  if (contents_ == nullptr) return nullptr;
  auto* entry = new CStylusEntry();
  entry->key = key;
  CWidget* row = MakeRowWidget();
  // Until the list accepts the row, it belongs to this method and is deleted here. Afterwards it
  // has to go through DeleteChild.
  if (row == nullptr || contents_->AddChild(row, 0) != 0) {
    delete row;
    delete entry;
    return nullptr;
  }
  (void)row->SetUserData(0, entry->id);
  // The position in this array is also the attachment slot on the row. The buttons' widgets carry
  // the entry's id, from which OnControlChanged finds the row that was clicked.
  const uint32_t buttons[] = {st::kRowMenuButton, st::kStylusArea, st::kLockButton};
  for (uint32_t slot = 0; slot < 3; ++slot) {
    CWidget* widget = row->FindChildById(buttons[slot]);
    if (widget == nullptr) continue;
    (void)widget->SetUserData(0, entry->id);
    auto* button = new CKV2Button();
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(buttons[slot]);
    // An accepted button belongs to the row and goes with DeleteAllAttachments. A refused one is
    // deleted at once.
    if (button->Attach(0) != 0 || row->SetAttachment(slot, button) == 0) delete button;
  }
  entry->row = row;
  // The entry may already be in `entries_` when adding the row fails, so it is taken out again;
  // the removal does nothing if it never got in. `rows_` needs no such step, as its own Add is the
  // last one tried.
  if (entries_.Add(entry) != 0 || rows_.Add(row) != 0) {
    RemoveStylusItem(entries_, entry);
    row->DeleteAllAttachments();
    (void)contents_->DeleteChild(row, 0);
    delete entry;
    return nullptr;
  }
  (void)FillRow(entry, 0);
  if (layout) LayoutRows(row, 0);
  return entry;
}

gCStatus CKV4StylusControlPane::FillRow(CStylusEntry* entry, uint32_t redraw) {
  if (entry == nullptr || entry->row == nullptr) return kStylusStateGone;
  // The state is looked up afresh, so a refill shows the engine's present values. When it is gone,
  // the row keeps what it showed before.
  CStylusState* state = FindState(entry->key);
  if (state == nullptr) return kStylusStateGone;
  CWidget* row = entry->row;
  CWidget* area = row->FindChildById(st::kStylusArea);
  SetStylusLine(area, st::kLineFirst, state->GetDefaultName().Concat(gCString(u":")));
  SetStylusLine(area, st::kLineSecond,
                state->name.IsEmpty() ? StylusText(st::kUnnamed) : state->name);
  if (auto* lock = dynamic_cast<CImWidget*>(row->FindChildById(st::kLockImage)))
    (void)lock->ShowFrame(state->locked != 0 ? 1 : 0, 0, 0);
  CWidget* info = row->FindChildById(st::kToolInfo);
  CWidget* none = row->FindChildById(st::kNoTool);
  // Tool id 0 means that no tool is remembered, and exactly one of the two parts of the row is
  // shown.
  const bool hasTool = state->toolId != 0;
  if (info != nullptr) info->SetVisible(hasTool ? 1u : 0u, 0);
  if (none != nullptr) none->SetVisible(hasTool ? 0u : 1u, 0);
  if (hasTool && info != nullptr) {
    CWidget* lines = info->FindChildById(st::kToolLines);
    // The tool's id also serves as the id of its name in the string table.
    gCString tool = StylusText(state->toolId);
    // A tool without a name of its own shows as an unknown one.
    if (tool.IsEmpty() || std::u16string(tool.Text()).rfind(u"%%", 0) == 0)
      tool = StylusText(st::kUnknownTool);
    SetStylusLine(lines, st::kLineFirst,
                  StylusText(st::kToolText).Concat(gCString(u" ")).Concat(tool));
    const gCString preset =
        state->preset.IsEmpty() ? StylusText(st::kUnnamed) : PresetName(state->preset);
    SetStylusLine(lines, st::kLineSecond,
                  StylusText(st::kPresetText).Concat(gCString(u" ")).Concat(preset));
  }
  // This also runs without a tool, so that the icon is cleared.
  DrawStylusToolIcon(row, state->toolId);
  if (redraw != 0) row->Update();
  return kStatusOk;
}

void CKV4StylusControlPane::LayoutRows(CWidget* from, uint32_t redraw) {
  LayoutStylusRows(rows_, contents_, scroll_, from, GetRootWidget(), redraw);
}

// Tests lightness and saturation, not the hue. 0xFF808080 has saturation 0 and gives the grey,
// while 0xFF2060C0 has a lightness near 0.44 and a saturation near 0.71 and is returned unchanged,
// with its alpha.
uint32_t CKV4StylusControlPane::SelectionColour(uint32_t tint) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(tint >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(tint >> 8 & 0xFFu) / 255.0f,
           static_cast<float>(tint & 0xFFu) / 255.0f, h, l, s);
  return (l <= 0.2f || l > 0.85f || s < 0.2f) ? st::kSelectionGrey : tint;
}

// Sets the colour of every row, white for those that do not match, so the former selection needs
// no record. A key without a row simply leaves no row highlighted. The parts are coloured without
// redrawing, and one update of the list follows on request.
void CKV4StylusControlPane::SelectRow(uint64_t key, uint32_t redraw) {
  const uint32_t highlight = SelectionColour(GetUiHost()->GetInterfaceTint());
  for (CStylusEntry* entry : entries_) {
    if (entry->row == nullptr) continue;
    const uint32_t colour = entry->key == key ? highlight : 0xFFFFFFFFu;
    for (uint32_t id : {st::kRowBackground, st::kToolBackground})
      if (auto* part = dynamic_cast<CCoWidget*>(entry->row->FindChildById(id)))
        (void)part->SetColour(colour, 0);
  }
  if (redraw != 0 && contents_ != nullptr) contents_->Update();
}

// Takes the switch's state from the engine and brings the toggle, the list and the scroll bar in
// line with it. An engine that gives no answer counts as off.
void CKV4StylusControlPane::ReadSwitch(uint32_t redraw) {
  int32_t on = 0;
  (void)ForwardToEngineNoFlag(kMsgStylusStatesSwitch, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&on));
  if (auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(st::kSwitch)))
    (void)toggle->SetChecked(on != 0 ? 1u : 0u, 0);
  if (contents_ != nullptr) {
    // Off collapses the list to height 0, on lays the rows out again. Either must happen before
    // UpdateRange, so that the scroll bar works with the new height.
    if (on == 0)
      (void)contents_->SetSize(contents_->GetWidth(), 0, 0);
    else
      LayoutRows(nullptr, 0);
    contents_->SetVisible(on != 0 ? 1u : 0u, 0);
  }
  if (scroll_ != nullptr) {
    scroll_->UpdateRange();
    (void)scroll_->SetEnabled(on != 0 ? 1u : 0u, 1, 0);
  }
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
}

// The row leaves `rows_` before its widget is deleted, and the entry goes last because the steps
// before still read it. The remaining rows then close the gap. An unknown key changes nothing.
void CKV4StylusControlPane::RemoveRow(uint64_t key) {
  CStylusEntry* entry = FindEntryByKey(key);
  if (entry == nullptr) return;
  if (entry->row != nullptr) {
    RemoveStylusItem(rows_, entry->row);
    entry->row->DeleteAllAttachments();
    if (contents_ != nullptr) (void)contents_->DeleteChild(entry->row, 0);
  }
  RemoveStylusItem(entries_, entry);
  delete entry;
  LayoutRows(nullptr, 1);
}

// Follows the engine's changes. For the stylus messages `b` is the key concerned; where 0 is
// tested for, it stands for all of them and leads to a full rebuild.
int64_t CKV4StylusControlPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The rows and the scroll bar go while their widgets stand: the shut-down releases the
      // tree next, and the destruction after it finds nothing left to clear.
      ClearRows();
      delete scroll_;
      scroll_ = nullptr;
      // These are cleared after ClearRows, which deletes the rows through `contents_`. Once they
      // are null, the other methods skip the widgets.
      view_ = contents_ = nullptr;
      return 0;
    case kMsgRemoveStylusStates:
      if (b == 0)
        RebuildRows();
      else
        RemoveRow(b);
      return 2;
    case kMsgCaptureStylusState:
    case kMsgForgetStylusTool:
      // A key without a row gives FillRow a null entry, which it turns down without touching
      // anything.
      if (b == 0) {
        RebuildRows();
      } else {
        (void)FillRow(FindEntryByKey(b), 1);
      }
      return 2;
    case kMsgStylusStateAdded:
      (void)MakeRow(b, true);
      SelectRow(b, 1);
      return 2;
    // The refill asks for no redraw, because the SelectRow after it updates the whole list.
    case kMsgStylusChanged:
      (void)FillRow(FindEntryByKey(b), 0);
      SelectRow(b, 1);
      return 2;
    case kMsgStylusStatesRead:
      RebuildRows();
      SelectRow(CurrentStylus(), 1);
      return 2;
    case kMsgStylusStatesSwitch:
      ReadSwitch(1);
      return 2;
    case control_msg::kValueChanged: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control != nullptr && b != 0 && control->GetControlId() == st::kSwitch) {
        // ReadSwitch asks with the same message through ForwardToEngineNoFlag. Here it carries the
        // new value to the engine, by address in both cases.
        int32_t on = *reinterpret_cast<const float*>(b) == 1.0f ? 1 : 0;
        (void)ForwardToEngine(kMsgStylusStatesSwitch, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&on));
        return 2;
      }
      return 0;
    }
    case kStylusMsgPromptAnswer: {
      auto* prompt = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
      if (prompt == nullptr || b == 0) return 0;
      // Rename put the entry's id into the prompt. The rows may have been rebuilt while it was
      // open, and the id then finds nothing, where a stored pointer would lead to a deleted entry.
      const CKV4DialogCustomData* item = prompt->FindCommandParam(st::kRenameParameter);
      if (item == nullptr) return 0;
      CStylusEntry* entry = FindEntry(static_cast<uint32_t>(item->value));
      CStylusState* state = entry != nullptr ? FindState(entry->key) : nullptr;
      if (state == nullptr) return 3;
      // The name is written straight into the engine's state, so the pane keeps no copy, and the
      // refill reads it from there.
      state->name = *reinterpret_cast<const gCString*>(b);
      (void)FillRow(entry, 1);
      return 3;
    }
    default:
      return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
  }
}

// With no styluses there is nothing to save or forget, but loading a set stays possible.
// `disabled` is handed over by address, so it must live until ShowMenu has returned.
void CKV4StylusControlPane::ShowPaneMenu() {
  CKV3MenuInfo menu;
  menu.menuId = st::kPaneMenu;
  gCArray<uint32_t> disabled;
  if (entries_.Count() == 0) {
    (void)disabled.Add(st::kSaveSet);
    (void)disabled.Add(st::kForgetAll);
    menu.disabled = &disabled;
  }
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&menu, this);
}

void CKV4StylusControlPane::ShowRowMenu(CStylusEntry* entry) {
  CKV3MenuInfo menu;
  menu.menuId = st::kRowMenu;
  (void)menu.customData.Add(CKV3MenuCustomData(st::kEntryParameter, entry->id));
  gCArray<uint32_t> disabled;
  // The stylus in use cannot be removed from the list, so that item is greyed out.
  if (entry->key == CurrentStylus()) {
    (void)disabled.Add(st::kForgetOne);
    menu.disabled = &disabled;
  }
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&menu, this);
}

// Only opens the prompt, filled with the present name. The answer comes back later as a message,
// and OnPaneMessage stores the new name.
void CKV4StylusControlPane::Rename(CStylusEntry* entry) {
  CStylusState* state = FindState(entry->key);
  if (state == nullptr) return;
  IPoint at{};
  // Without an application object the prompt is placed at 0, 0.
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  const gCString current = state->name.IsEmpty() ? StylusText(st::kUnnamed) : state->name;
  CKV3StringPromptSetup prompt(st::kRenamePrompt, at, current, -1, gCString(), -1);
  // Without the id the answer could not be matched to a stylus, so the prompt is not shown at all.
  if (AddCustomData(&prompt.customItems, st::kRenameParameter, entry->id) != 0) return;
  (void)GetUiHost()->HandleCommand(0xB2DFA199u, &prompt, this);  // "CID_ShowStringPrompt"
}

int64_t CKV4StylusControlPane::OnControlChanged(CKV2Control* control, uint64_t data) {
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  // The pane's menu button belongs to no row, so it is handled before an entry is looked up.
  if (id == st::kMenuButton) {
    ShowPaneMenu();
    return 0;
  }
  CWidget* widget = control->GetWidget();
  if (widget == nullptr) return CKV3ControlPane::OnControlChanged(control, data);
  // Entry ids start at 0, so a widget without an id of its own may find the first entry. The
  // result is therefore used only for the three row buttons, which had their id set in MakeRow.
  CStylusEntry* entry = FindEntry(static_cast<uint32_t>(widget->GetUserData(0)));
  switch (id) {
    case st::kRowMenuButton:
      if (entry != nullptr) ShowRowMenu(entry);
      return 0;
    case st::kStylusArea:
      if (entry != nullptr) Rename(entry);
      return 0;
    case st::kLockButton:
      if (entry != nullptr) {
        // The lock is flipped in the engine's state itself, and the refill then shows the matching
        // frame.
        if (CStylusState* state = FindState(entry->key)) {
          state->locked = state->locked != 0 ? 0u : 1u;
          (void)FillRow(entry, 1);
        }
      }
      return 0;
    default:
      return CKV3ControlPane::OnControlChanged(control, data);
  }
}

// Turns menu choices into messages for the engine. The rows are not changed here: OnPaneMessage
// does that when the engine's change arrives. The menu id has to be tested first, because
// kForgetAll occurs in both menus with different effects.
int64_t CKV4StylusControlPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  const auto self = reinterpret_cast<uintptr_t>(this);
  if (menuId == st::kPaneMenu) {
    // Key 0 asks for the removal of every stylus state.
    if (itemId == st::kForgetAll) (void)ForwardToEngine(kMsgRemoveStylusStates, self, 0);
    // Saving and loading a set go to the UI manager, which keeps the stylus set files.
    const StylusSetOperation operation = itemId == st::kSaveSet   ? GetStylusSetSave()
                                         : itemId == st::kLoadSet ? GetStylusSetLoad()
                                                                  : nullptr;
    // The operation is null for items other than save and load, and may be null when no function
    // is set for them.
    if (operation != nullptr) (void)operation();
    return 2;
  }
  if (menuId != st::kRowMenu) return CKV3ControlPane::OnPopupCommand(menuId, itemId);
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  const CKV3MenuCustomData* item =
      menus != nullptr ? menus->GetMenuEntry(st::kEntryParameter) : nullptr;
  // The id was stored by ShowRowMenu. If its row has gone since, the choice is dropped.
  CStylusEntry* entry = item != nullptr ? FindEntry(item->value) : nullptr;
  if (entry == nullptr) return 2;
  switch (itemId) {
    // In the row menu this clears the remembered tool of the one stylus, and its row stays.
    case st::kForgetAll:
      (void)ForwardToEngine(kMsgForgetStylusTool, self, entry->key);
      break;
    case st::kGiveTool:
      (void)ForwardToEngine(kMsgCaptureStylusState, self, entry->key);
      break;
    case st::kForgetOne:
      // Tested again although the item was greyed out, because the stylus in use may have changed
      // while the menu was open.
      if (entry->key != CurrentStylus())
        (void)ForwardToEngine(kMsgRemoveStylusStates, self, entry->key);
      break;
    default:
      break;
  }
  return 2;
}

gCStatus CKV4StylusControlPane::OnResized(int32_t width, int32_t height) {
  // There is no scroll bar before CreateControls has run or after the shut-down message.
  if (scroll_ != nullptr) {
    scroll_->UpdateRange();
    (void)scroll_->RebuildImages(1);
  }
  return CKV3ControlPane::OnResized(width, height);
}

gCStatus CKV4StylusControlPane::ApplyValueToControls(uint32_t colour) {
  if (scroll_ != nullptr) (void)scroll_->SetColour(&colour);
  // SelectRow reads the interface tint afresh, so the highlight follows a new colour.
  SelectRow(CurrentStylus(), 1);
  return CKV3ControlPane::ApplyValueToControls(colour);
}
