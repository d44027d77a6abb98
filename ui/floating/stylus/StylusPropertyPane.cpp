// The stylus property pane: the current tool's modifier lists copied at opening, their group
// rows and property lines, the editing, and the write back at OK.
#include <cstdint>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/PointRect.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stylus/CKV4StylusPropertyPane.h"
#include "ui/floating/stylus/StylusRowLayout.h"

namespace {

namespace sp = stylus_property_ids;

// Returned when a widget the list needs is not found, or when the scroll bar cannot be attached to
// its widget.
constexpr gCStatus kPropertyPaneMissing = 24;
// Returned from opening without a current tool, and shown as an error when OK finds another tool
// or stylus than the one at opening.
constexpr gCStatus kPropertyPaneNoTool = 6;

gCString PropertyText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// A property's label: its name and ":", empty when the strings hold no name for it.
gCString PropertyLabel(uint32_t property) {
  const gCString name = PropertyText(property);
  if (name.IsEmpty() || IsMissingText(name.Text())) return gCString();
  return name.Concat(gCString(u":"));
}

// Only A to Z are folded; other characters compare by their UTF-16 code unit. The sign gives the
// order: "Size:" against "angle:" yields 's' - 'a' = 18, so "angle:" goes first. A text that is
// the beginning of the other sorts before it, as its ending zero is the smaller unit.
int32_t CompareLabelsFolded(const gCString& a, const gCString& b) {
  const char16_t* p = a.Text();
  const char16_t* q = b.Text();
  for (;; ++p, ++q) {
    char16_t x = *p, y = *q;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y || x == 0) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
}

// Property lines and the add line both keep their list index in user data 0. The property id in
// user data 1 is set for property lines only, so check for sp::kLine before asking for it.
uint32_t LineList(const CWidget* line) { return static_cast<uint32_t>(line->GetUserData(0)); }
uint32_t LineProperty(const CWidget* line) { return static_cast<uint32_t>(line->GetUserData(1)); }

// The line a control's widget sits in: the widget's nearest ancestor (or itself) with the id.
CWidget* EnclosingWidget(CWidget* widget, uint32_t id) {
  for (CWidget* w = widget; w != nullptr; w = w->GetParent())
    if (w->GetId() == id) return w;
  return nullptr;
}

// The attachments go first, while the widgets under their controls still stand. A line that has a
// parent is deleted through it, so that the parent keeps no pointer to it; a detached line is
// deleted directly.
void DeleteLineWidget(CWidget* line) {
  line->DeleteAllAttachments();
  if (CWidget* parent = line->GetParent())
    (void)parent->DeleteChild(line, 0);
  else
    delete line;
}

// Builds a control on a child widget of the holder and stores it as the holder's attachment. On
// success it is released with the holder's attachments, so callers may ignore the returned
// pointer. A null result means that the widget is not there or that a step failed.
template <class Control>
Control* AttachLineControl(CKV3ControlPane* owner, CWidget* holder, uint32_t widgetId,
                           uint32_t controlId, uint32_t slot) {
  CWidget* widget = holder->FindChildById(widgetId);
  if (widget == nullptr) return nullptr;
  auto* control = new Control();
  control->SetWidget(widget);
  control->SetOwner(owner);
  control->SetControlId(controlId);
  // The two tests run opposite ways: Attach returns 0 on success, SetAttachment returns 0 on
  // failure. Until both have succeeded the control belongs to this function.
  if (control->Attach(0) != 0 || holder->SetAttachment(slot, control) == 0) {
    delete control;
    return nullptr;
  }
  return control;
}

}  // namespace

CKV4StylusPropertyPane::CKV4StylusPropertyPane() {
  contentId = sp::kPane;
  titleTextId = sp::kPane;
  modal = 1;
  destroyWhenClosed = 1;
  resizable = 1;
  minimumContentHeight = 120;
}

// After kMsgPaneShutDown the row list is empty and the pointers are null, so this has work to do
// only when that message did not come first.
CKV4StylusPropertyPane::~CKV4StylusPropertyPane() {
  ClearRows();
  delete scroll_;
}

// Releases the line controls before their widgets, then empties rows_ before the widgets are
// deleted, since it holds plain pointers into the tree under contents_.
void CKV4StylusPropertyPane::ClearRows() {
  for (CWidget* row : rows_) {
    if (CWidget* lines = row->FindChildById(sp::kLines))
      for (int32_t i = 0; i < lines->GetChildCount(); ++i)
        lines->GetChild(i)->DeleteAllAttachments();
  }
  (void)rows_.RemoveAll();
  if (contents_ != nullptr) (void)contents_->DeleteAllChildren(0);
}

// The list view and its contents are required, while a backdrop without a widget is skipped. A
// scroll bar widget that is present but cannot be attached fails the creation.
gCStatus CKV4StylusPropertyPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kPropertyPaneMissing;
  view_ = content->FindChildById(sp::kListView);
  contents_ = content->FindChildById(sp::kListContents);
  if (view_ == nullptr || contents_ == nullptr) return kPropertyPaneMissing;
  const uint32_t backdrops[2][2] = {{sp::kBackdropFlipped, 1}, {sp::kBackdrop, 0}};
  for (const auto& [id, flip] : backdrops)
    if (CWidget* backdrop = content->FindChildById(id))
      (void)AddShadedBackdrop(backdrop->GetLayout(), backdrop->GetParent(), flip, backdrop);
  // Without its widget the pane works without a scroll bar.
  CWidget* bar = content->FindChildById(sp::kScrollBar);
  if (bar == nullptr) return kStatusOk;
  scroll_ = MakeStylusScrollBar(this, bar, sp::kScrollBar, view_, contents_);
  return scroll_ != nullptr ? kStatusOk : kPropertyPaneMissing;
}

// The engine writes its answer through the address passed in the message. The pointer stays null
// when nothing is written, so callers must test it.
CToolBase* CKV4StylusPropertyPane::CurrentTool() {
  CToolBase* tool = nullptr;
  (void)ForwardToEngineNoFlag(engine_msg::kCurrentTool, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&tool));
  return tool;
}

uint64_t CKV4StylusPropertyPane::CurrentStylus() {
  uint64_t key = 0;
  (void)ForwardToEngineNoFlag(kMsgCurrentStylus, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&key));
  return key;
}

// Copies the tool's modifier lists, so that all editing works on lists_ and reaches the tool only
// when Dismiss gets OK. The tool, its id and the stylus are kept to let Dismiss check that they
// are still the current ones.
gCStatus CKV4StylusPropertyPane::OnOpening(uint32_t zero, uint32_t update, uint64_t parameter) {
  for (gCArray<ToolModifier>& list : lists_) (void)list.RemoveAll();
  CToolBase* tool = CurrentTool();
  if (tool == nullptr) return kPropertyPaneNoTool;
  for (uint32_t i = 0; i < kModifierListCount; ++i)
    for (const ToolModifier& entry : tool->ModifierList(i))
      if (lists_[i].Add(entry) != 0) return kStatusNoMemory;
  tool_ = tool;
  toolId_ = tool->GetToolId();
  stylus_ = CurrentStylus();
  if (gCStatus s = CKV3ControlPane::OnOpening(zero, update, parameter)) return s;
  RebuildRows();
  if (CWidget* content = GetContentWidget()) {
    // The pane opens as high as its list, but no higher than kMostHeight; a longer list scrolls.
    // RebuildRows must come first because it sets the height read here, and OnResized then passes
    // the new height on to the view, the backdrops and the scroll bar.
    const int32_t listHeight = contents_ != nullptr ? contents_->GetHeight() : 0;
    const int32_t height = listHeight < sp::kMostHeight ? listHeight : sp::kMostHeight;
    (void)content->SetSize(content->GetWidth(), height, 0);
    (void)FitHeightToContent(0);
    (void)OnResized(content->GetWidth(), height);
  }
  if (CXFormWidget* transform = GetTransformWidget()) {
    WidgetLayout centred{};
    centred.centreX = 1;
    centred.centreY = 1;
    (void)transform->SetPlacement(centred, 4, 0);  // the middle of the main window
    (void)transform->ApplyPlacement(0);
  }
  return kStatusOk;
}

// kNoModifier means that the list has no entry for the property, which is not the same as 0, an
// entry without a line that the add menu can offer. The mask keeps the index within 0 to 3, so 5
// would read list 1.
float CKV4StylusPropertyPane::Amount(uint32_t list, uint32_t property) const {
  for (const ToolModifier& entry : lists_[list & 3u])
    if (entry.propertyId == property) return entry.amount;
  return kNoModifier;
}

// Changes an entry that is already there and never adds one; false tells the caller that the list
// does not hold the property.
bool CKV4StylusPropertyPane::SetAmount(uint32_t list, uint32_t property, float amount) {
  for (ToolModifier& entry : lists_[list & 3u]) {
    if (entry.propertyId != property) continue;
    entry.amount = amount;
    return true;
  }
  return false;
}

CWidget* CKV4StylusPropertyPane::FindGroupRow(uint32_t list) const {
  for (CWidget* row : rows_)
    if (row->GetUserData(0) == list) return row;
  return nullptr;
}

// The id test passes over the add line, which sits among the same children but carries no property
// id.
CWidget* CKV4StylusPropertyPane::FindLine(uint32_t list, uint32_t property) const {
  CWidget* row = FindGroupRow(list);
  CWidget* lines = row != nullptr ? row->FindChildById(sp::kLines) : nullptr;
  if (lines == nullptr) return nullptr;
  for (int32_t i = 0; i < lines->GetChildCount(); ++i) {
    CWidget* line = lines->GetChild(i);
    if (line->GetId() == sp::kLine && LineProperty(line) == property) return line;
  }
  return nullptr;
}

// Groups appear in the order of the list indexes, and a list without entries gets none.
// MakeGroupRow lays out only the inside of its group, so the rows are stacked once, after the last
// one is made.
void CKV4StylusPropertyPane::RebuildRows() {
  ClearRows();
  for (uint32_t list = 0; list < kModifierListCount; ++list)
    if (lists_[list].Count() > 0) (void)MakeGroupRow(list);
  LayoutStylusRows(rows_, contents_, scroll_, nullptr, GetRootWidget(), 0);
}

// Returns the existing row when the list already has one, so a group is never doubled. An index
// above 3 is taken as 3.
CWidget* CKV4StylusPropertyPane::MakeGroupRow(uint32_t list) {
  list = list > 3 ? 3 : list;
  if (CWidget* known = FindGroupRow(list)) return known;
  if (contents_ == nullptr) return nullptr;
  CWidget* row = CCoWidget::Create(sp::kGroup, nullptr, nullptr);
  if (row == nullptr || contents_->InsertChild(row, contents_->GetChildCount(), 0) != 0) {
    delete row;
    return nullptr;
  }
  // From here the row belongs to contents_ and has to be deleted through it, whereas a row that
  // could not be inserted is deleted directly above.
  if (rows_.Add(row) != 0) {
    (void)contents_->DeleteChild(row, 0);
    return nullptr;
  }
  (void)row->SetUserData(0, list);
  if (auto* title = dynamic_cast<CTxWidget*>(row->FindChildById(sp::kGroupTitle))) {
    (void)title->SetText(PropertyText(sp::kGroupTitles[list]).Concat(gCString(u":")), 1, 0);
    CWidget* parent = title->GetParent();
    // A long title shrinks to the pane's width and sits higher the larger it stays.
    if (parent != nullptr && title->GetWidth() > parent->GetWidth() - 20) {
      // The room is the root's width less 6, while the test above uses the parent's width less 20.
      // With both 200 wide, a title of 185 passes the test and already fits the room of 194: it
      // keeps its size but still gets the y for that size.
      const int32_t room = (GetRootWidget() != nullptr ? GetRootWidget()->GetWidth() : 0) - 6;
      // Takes off one point at a time, six at most, until the title fits or is down to 9 points. A
      // title of 13 points that fits after two steps ends at 11 and is placed at y 10; one that
      // stays at 14 or more keeps its y.
      for (int step = 0; step < 6; ++step) {
        if (title->GetWidth() <= room || title->GetPointSize() <= 9.0f) break;
        (void)title->SetPointSize(title->GetPointSize() - 1.0f, 1, 0);
      }
      switch (RoundHalfAway(title->GetPointSize())) {
        case 9:
        case 10:
          (void)title->SetY(11, 0);
          break;
        case 11:
          (void)title->SetY(10, 0);
          break;
        case 12:
          (void)title->SetY(9, 0);
          break;
        case 13:
          (void)title->SetY(8, 0);
          break;
        default:
          break;
      }
    }
  }
  // Entries at 0 get no line and are left to the add menu. The lines are made without layout, so
  // that one LayoutGroup call places them all.
  for (const ToolModifier& entry : lists_[list])
    if (entry.amount != 0.0f) (void)MakePropertyLine(list, entry.propertyId, false);
  LayoutGroup(list, false);
  return row;
}

// Needs an entry for the property in the list, with its amount already set, because the invert box
// is filled from it. An existing line is returned as it is. With `layout` false the caller must
// run LayoutGroup afterwards.
CWidget* CKV4StylusPropertyPane::MakePropertyLine(uint32_t list, uint32_t property, bool layout) {
  if (CWidget* known = FindLine(list, property)) return known;
  const float amount = Amount(list, property);
  if (amount == kNoModifier) return nullptr;
  CWidget* row = FindGroupRow(list);
  CWidget* lines = row != nullptr ? row->FindChildById(sp::kLines) : nullptr;
  if (lines == nullptr) return nullptr;
  CWidget* line = CCoWidget::Create(sp::kLine, nullptr, nullptr);
  if (line == nullptr) return nullptr;
  const gCString label = PropertyLabel(property);
  // Ascending by label, folded; a line without a label goes before the labelled ones.
  int32_t at = 0;
  // With "Angle:" and "Size:" present, "Flow:" passes the first, stops at the second and is
  // inserted at 1. Equal labels go after the ones already there, and reaching the add line ends
  // the search, so that it stays last.
  for (; at < lines->GetChildCount(); ++at) {
    CWidget* other = lines->GetChild(at);
    if (other->GetId() != sp::kLine) break;
    if (label.IsEmpty() && !other->Name().IsEmpty()) break;
    if (!label.IsEmpty() && !other->Name().IsEmpty() &&
        CompareLabelsFolded(label, other->Name()) < 0)
      break;
  }
  if (lines->InsertChild(line, at, 0) != 0) {
    delete line;
    return nullptr;
  }
  // The widget's name keeps the label, which is what later insertions compare against.
  line->Name() = label;
  (void)line->SetUserData(0, list);
  (void)line->SetUserData(1, property);
  if (auto* text = dynamic_cast<CTxWidget*>(line->FindChildById(sp::kLabel)))
    (void)text->SetText(label, 1, 0);
  // The box is checked only for an amount of exactly -1; 1 and any other amount show it unchecked.
  if (auto* invert =
          AttachLineControl<CKV4ToggleControl>(this, line, sp::kInvertBox, sp::kInvertControl, 0))
    (void)invert->SetChecked(amount == -1.0f ? 1u : 0u, 0);
  (void)AttachLineControl<CKV2Button>(this, line, sp::kRemove, sp::kRemove, 1);
  if (layout) LayoutGroup(list, true);
  return line;
}

// Brings the add line, the line positions and the row's height into step with the group's lines,
// so it must follow each change in their number. With `relayoutList` false the stacking of the
// groups is left to the caller.
void CKV4StylusPropertyPane::LayoutGroup(uint32_t list, bool relayoutList) {
  CWidget* row = FindGroupRow(list);
  CWidget* lines = row != nullptr ? row->FindChildById(sp::kLines) : nullptr;
  if (lines == nullptr) return;
  CWidget* add = nullptr;
  int32_t lineCount = 0;
  for (int32_t i = 0; i < lines->GetChildCount(); ++i) {
    CWidget* child = lines->GetChild(i);
    if (child->GetId() == sp::kAddLine)
      add = child;
    else
      ++lineCount;
  }
  const int32_t properties = lists_[list & 3u].Count();
  // The add line stands only while some entry has no line: with 5 entries and 3 lines it is kept
  // or made, with 5 lines it goes.
  if (add != nullptr && (properties == 0 || lineCount >= properties)) {
    DeleteLineWidget(add);
    add = nullptr;
  } else if (add != nullptr) {
    (void)lines->RemoveChild(add, 0);
    // The add line has just been taken out of its parent, so if it cannot be put back nothing else
    // owns it and it is deleted here.
    if (lines->InsertChild(add, lines->GetChildCount(), 0) != 0) {
      DeleteLineWidget(add);
      add = nullptr;
    }
  }
  if (add == nullptr && properties > lineCount) {
    add = CCoWidget::Create(sp::kAddLine, nullptr, nullptr);
    if (add != nullptr && lines->InsertChild(add, lines->GetChildCount(), 0) != 0) {
      delete add;
      add = nullptr;
    }
    if (add != nullptr) {
      (void)add->SetUserData(0, list);
      (void)AttachLineControl<CKV2Button>(this, add, sp::kAdd, sp::kAdd, 1);
    }
  }
  int32_t y = 0;
  for (int32_t i = 0; i < lines->GetChildCount(); ++i) {
    CWidget* child = lines->GetChild(i);
    (void)child->SetPosition(child->GetPosition().x, y, 0);
    y += child->GetHeight() + 1;
  }
  // Drops the gap counted after the last line: three lines of 20 stand at 0, 21 and 42, y ends at
  // 63 and the total is 62.
  const int32_t total = y > 0 ? y - 1 : 0;
  (void)lines->SetSize(lines->GetWidth(), total, 0);
  // The row ends as far below its lines as its title stands above them.
  (void)row->SetSize(row->GetWidth(), lines->GetPosition().y + total + 6, 0);
  if (relayoutList) LayoutStylusRows(rows_, contents_, scroll_, nullptr, GetRootWidget(), 1);
}

// The entry stays in the list with amount 0. The add menu can then offer the property again, and
// OK writes the 0 to the tool. The list index is read before the line is deleted because
// LayoutGroup still needs it.
void CKV4StylusPropertyPane::RemoveLine(CWidget* line) {
  const uint32_t list = LineList(line);
  (void)SetAmount(list, LineProperty(line), 0.0f);
  DeleteLineWidget(line);
  LayoutGroup(list, true);
}

// Accepts null, since OnPopupCommand passes on the result of MakePropertyLine untested.
void CKV4StylusPropertyPane::ScrollIntoView(CWidget* line) {
  if (line == nullptr || view_ == nullptr || contents_ == nullptr) return;
  int32_t top = 0;
  // Adding up the positions as far as view_ gives the top as seen in the view, with the present
  // scroll offset included. In a view 200 high, a line of 20 at 190 has its bottom at 210, so the
  // contents move by -10.
  for (CWidget* w = line; w != nullptr && w != view_; w = w->GetParent()) top += w->GetPosition().y;
  const int32_t bottom = top + line->GetHeight();
  int32_t shift = 0;
  if (top < 0)
    shift = -top;
  else if (bottom > view_->GetHeight())
    shift = view_->GetHeight() - bottom;
  if (shift != 0)
    (void)contents_->SetPosition(contents_->GetPosition().x, contents_->GetPosition().y + shift, 0);
  // The contents were moved directly and not through the scroll bar, so its thumb has to be
  // brought to the new position.
  if (scroll_ != nullptr) scroll_->UpdateThumbPosition(0);
  if (GetRootWidget() != nullptr) GetRootWidget()->Update();
}

// Offers the entries at 0, with the property id as the item id. The list index travels as the
// menu's custom data, where OnPopupCommand reads it back. The text list is fetched by id and so is
// cleared before it is filled; if clearing or adding fails, no menu is shown.
void CKV4StylusPropertyPane::ShowAddMenu(uint32_t list) {
  CTextList* menuList = CTextList::Get(sp::kAddMenu, nullptr, nullptr, nullptr);
  if (menuList == nullptr || menuList->Clear() != 0) return;
  for (const ToolModifier& entry : lists_[list & 3u])
    if (entry.amount == 0.0f &&
        menuList->AddEntry(PropertyText(entry.propertyId), entry.propertyId) != 0)
      return;
  CKV3MenuInfo menu;
  menu.menuId = sp::kAddMenu;
  menu.list = menuList;
  (void)menu.customData.Add(CKV3MenuCustomData(sp::kListParameter, list));
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&menu, this);
}

int64_t CKV4StylusPropertyPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The lines and the scroll bar go while their widgets stand: the shut-down releases the
      // tree next, and the destruction after it finds nothing left to clear.
      ClearRows();
      delete scroll_;
      scroll_ = nullptr;
      view_ = contents_ = nullptr;
      return 0;
    case control_msg::kValueChanged: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control == nullptr || b == 0 || control->GetControlId() != sp::kInvertControl) return 0;
      CWidget* line = EnclosingWidget(control->GetWidget(), sp::kLine);
      if (line == nullptr) return 2;
      // The message's second parameter points to the control's new value as a float. Toggling sets
      // the amount to exactly 1 or -1, so an amount of 0.5 is not restored by checking the box and
      // clearing it again.
      const float value = *reinterpret_cast<const float*>(b);
      (void)SetAmount(LineList(line), LineProperty(line), value == 0.0f ? 1.0f : -1.0f);
      return 2;
    }
    default:
      return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
  }
}

int64_t CKV4StylusPropertyPane::OnControlChanged(CKV2Control* control, uint64_t data) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case sp::kRemove:
      // RemoveLine deletes the line's attachments, and this button is one of them, so `control`
      // must not be used after the call.
      if (CWidget* line = EnclosingWidget(control->GetWidget(), sp::kLine)) RemoveLine(line);
      return 0;
    case sp::kAdd:
      if (CWidget* add = EnclosingWidget(control->GetWidget(), sp::kAddLine))
        ShowAddMenu(LineList(add));
      return 0;
    default:
      return CKV3ControlPane::OnControlChanged(control, data);
  }
}

int64_t CKV4StylusPropertyPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != sp::kAddMenu) return CKV3ControlPane::OnPopupCommand(menuId, itemId);
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  const CKV3MenuCustomData* item =
      menus != nullptr ? menus->GetMenuEntry(sp::kListParameter) : nullptr;
  // An index above 3 is refused here, as SetAmount would mask it and change another list.
  if (item == nullptr || item->value > 3) return 2;
  // The amount is set before the line is made, because MakePropertyLine reads it for the invert
  // box. A property that the list does not hold ends the command without a line.
  if (!SetAmount(item->value, itemId, 1.0f)) return 2;
  ScrollIntoView(MakePropertyLine(item->value, itemId, true));
  return 2;
}

// Only OK writes to the tool; any other result closes the pane and drops the edited copies. The
// base class is given 0 in both cases.
gCStatus CKV4StylusPropertyPane::Dismiss(uint32_t result) {
  if (result == kControlPaneOkId) {
    CToolBase* tool = CurrentTool();
    if (tool == nullptr) return kStatusOk;  // stays open
    // Another stylus brought to the tablet makes its own tool current: the lists belong to
    // the one the pane opened for.
    if (tool != tool_ || tool->GetToolId() != toolId_ || CurrentStylus() != stylus_) {
      GetUiHost()->ShowErrorMessage(kPropertyPaneNoTool, gCString());
      return kStatusOk;
    }
    // Entries at 0 are written too; this is how a removed line takes its modifier off the tool.
    for (uint32_t list = 0; list < kModifierListCount; ++list)
      for (const ToolModifier& entry : lists_[list])
        (void)tool->SetModifierAmount(list, entry.propertyId, entry.amount);
  }
  return CKV3ControlPane::Dismiss(0);
}

// Works from the content widget's own height and not from the `height` argument, so the content
// must have its new size before this is called, as in OnOpening.
gCStatus CKV4StylusPropertyPane::OnResized(int32_t width, int32_t height) {
  // The list and its scroll bar follow the content's height.
  if (CWidget* content = GetContentWidget()) {
    const int32_t h = content->GetHeight();
    if (view_ != nullptr) (void)view_->SetSize(view_->GetWidth(), h, 0);
    for (uint32_t id : {sp::kBackdropFlipped, sp::kBackdrop})
      if (CWidget* backdrop = content->FindChildById(id))
        (void)backdrop->SetSize(backdrop->GetWidth(), h, 0);
    if (scroll_ != nullptr && scroll_->GetWidget() != nullptr)
      (void)scroll_->GetWidget()->SetSize(scroll_->GetWidget()->GetWidth(), h, 0);
  }
  if (scroll_ != nullptr) {
    // Comes after the view and the bar have their new heights, since the range and the images
    // depend on them.
    scroll_->UpdateRange();
    (void)scroll_->RebuildImages(1);
  }
  return CKV3ControlPane::OnResized(width, height);
}

gCStatus CKV4StylusPropertyPane::ApplyValueToControls(uint32_t colour) {
  if (scroll_ != nullptr) (void)scroll_->SetColour(&colour);
  return CKV3ControlPane::ApplyValueToControls(colour);
}
