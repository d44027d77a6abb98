/*
 * Asks the user for script values: it turns a prompt into rows of labels, fields and check boxes,
 * then copies the answers into the script's variables. ShowScriptInputPane opens the pane over a
 * block, which OnOpening copies, parses and builds rows from. Parsing fills labels_ and names_ in
 * step, and each input widget carries its index into them as user data, which is how WriteBack
 * finds the variable again. The variables are borrowed pointers, so Abandon must run before their
 * owner frees them. Dismiss either writes back and restores the saved script state, or stops the
 * script.
 */
#include "ui/panes/script/CKV3ScriptInputPane.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/CAppBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/language/ScriptStringVariable.h"
#include "script/recording/CScriptManager.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptStripParts.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

const gCString& InputBlanks() {
  static const gCString blanks(u"\t \n\r");
  return blanks;
}

// Where a variable's name ends in a prompt line.
const gCString& NameEnds() {
  // Digits, underscores and dollar signs are not in the set, so they may be part of a name.
  static const gCString ends(u" (<>=-/?~@#^&!.,;':\"\\[]{}+)*%\t\n\r");
  return ends;
}

// Folds A to Z alone; other letters must match exactly.
char16_t FoldLetter(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool SameName(const gCString& a, const gCString& b) {
  // Equal lengths let the loop index both strings with one bound.
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (FoldLetter(a.CharAt(i)) != FoldLetter(b.CharAt(i))) return false;
  return true;
}

// The decimal number the text starts with (after blanks), as the C library reads one, but
// never through the locale; 0 when it starts with none.
float ReadLeadingReal(const gCString& text) {
  // Must outlive p and end, which point into its buffer.
  const gCByteString bytes = text.ToAnsi();
  const char* p = bytes.CStr();
  const char* end = p + std::char_traits<char>::length(p);
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  double value = 0.0;
  // from_chars takes a minus sign itself, so without this check "--5" would be read as -5 and
  // negated to 5. A second sign gives 0 instead.
  if (p >= end || *p == '-' || *p == '+') return 0.0f;
  // Reads the longest number at p and ignores what follows: "1.5e3 px" gives 1500.
  const auto read = std::from_chars(p, end, value, std::chars_format::general);
  if (read.ec == std::errc::result_out_of_range)
    value = HUGE_VAL;
  else if (read.ec != std::errc())
    return 0.0f;
  return static_cast<float>(negative ? -value : value);
}

// The text a field starts with. Kinds without a text form, flags among them, give an empty string.
gCString ValueText(const CVariable& variable) {
  gCString text;
  switch (variable.Kind()) {
    case ScriptVarKind::kReal:
      (void)text.FromFloat(static_cast<const CScriptVarDef::CRealVariable&>(variable).Value(),
                           0xFFFFFFFFu);
      return text;
    case ScriptVarKind::kInt:
      return gCString::FromInt(static_cast<const CScriptVarDef::CIntVariable&>(variable).Value());
    case ScriptVarKind::kString:
      return static_cast<const CScriptVarDef::CStringVariable&>(variable).Value();
    default:
      return text;
  }
}

// Frees the controls but not their widgets. The emptied array makes a second call do nothing.
void DeleteRowControls(gCArray<CKV2Control*>& controls) {
  for (CKV2Control* control : controls) delete control;
  (void)controls.RemoveAll();
}

}  // namespace

gCStatus CKV3ScriptInputPaneData::Assign(const CKV3ScriptInputPaneData& other) {
  // Without this, RemoveAll below would empty the source before it is copied.
  if (&other == this) return kStatusOk;
  if (const gCStatus copied = prompt.Assign(other.prompt); copied != kStatusOk) return copied;
  (void)variables.RemoveAll();
  // Copies the pointers, not the variables, so both blocks refer to the same ones. A failed Add
  // leaves the list partly filled.
  for (CVariable* variable : other.variables)
    if (const gCStatus added = variables.Add(variable); added != kStatusOk) return added;
  return kStatusOk;
}

CKV3ScriptInputPane::CKV3ScriptInputPane() {
  contentId = input_ids::kPane;
  titleTextId = 0;
  modal = 1;
  destroyWhenClosed = 1;
}

CKV3ScriptInputPane::~CKV3ScriptInputPane() { ClearInputRows(); }

gCStatus CKV3ScriptInputPane::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  const auto* block = reinterpret_cast<const CKV3ScriptInputPaneData*>(openParameter);
  if (block == nullptr) return kStatusBadParameter;
  // The caller's block may be a local, as in ShowScriptInputPane, so the pane works from its own
  // copy. The copy must come before parsing, because FindVariable searches data_.
  if (const gCStatus copied = data_.Assign(*block); copied != kStatusOk) return copied;
  if (const gCStatus parsed = ParseInputText(data_); parsed != kStatusOk) return parsed;
  (void)BuildInputRows();
  (void)SetColour(dialogs::TintColour(), 0);
  return 0;
}

// Splits the prompt into lines and each line at its first "$$". "Brush size: $$size px" gives the
// label "Brush size:" and the name "size"; a line without "$$" becomes a label with an empty name.
// Names are looked up in data_, not in the argument, so data_ must already hold the variables.
gCStatus CKV3ScriptInputPane::ParseInputText(const CKV3ScriptInputPaneData& data) {
  const gCString prompt = data.prompt.TrimSetCopy(InputBlanks());
  (void)labels_.RemoveAll();
  (void)names_.RemoveAll();
  // With "\r\n" line ends the split is at "\n", and the trim of each line takes off the "\r" that
  // is left. "\r" separates lines just when the prompt has no "\n".
  const char16_t separator = prompt.FindOneOf(gCString(u"\n")) >= 0 ? u'\n' : u'\r';
  gCArray<gCString> lines;
  if (prompt.IsEmpty() || prompt.Split(lines, separator) == 0) return kStatusBadParameter;
  for (const gCString& whole : lines) {
    const gCString line = whole.TrimSetCopy(InputBlanks());
    gCString label = line;
    gCString name;
    const gCString dollars(u"$$");
    // The bound keeps i + 1 inside the line.
    for (int64_t i = 0; i + 1 < line.GetLength(); ++i)
      if (line.CharAt(i) == u'$' && line.CharAt(i + 1) == u'$') {
        label = line.Left(i);
        name = line.MidToEnd(i + 2);
        // The first pair decides. A later "$$" stays in the name, since NameEnds has no dollar
        // sign.
        break;
      }
    label.TrimSet(InputBlanks());
    name.TrimSet(InputBlanks());
    // An end character in first place empties the name: "Size $$ = 4" leaves "= 4" after trimming,
    // then nothing, so the line becomes the plain label "Size".
    if (const int64_t end = name.FindOneOf(NameEnds()); end >= 0) name = name.Left(end);
    if (name.IsEmpty()) {
      if (label.IsEmpty()) continue;
    } else if (FindVariable(name) == nullptr) {
      continue;  // the label goes with its unknown name
    }
    // Both arrays grow together, since a row's index is used for its label and its name alike.
    if (labels_.Add(label) != kStatusOk || names_.Add(name) != kStatusOk) return kStatusNoMemory;
  }
  return kStatusOk;
}

// Ignores the case of ASCII letters, and the first match wins. Gives null for an unknown name, and
// for any name once Abandon has emptied the list.
CVariable* CKV3ScriptInputPane::FindVariable(const gCString& name) const {
  for (CVariable* variable : data_.variables)
    if (variable != nullptr && SameName(variable->Name(), name)) return variable;
  return nullptr;
}

void CKV3ScriptInputPane::ClearInputRows() {
  // The controls refer to the row widgets, so they go first. focus_ points into the same widgets
  // and is emptied with them.
  DeleteRowControls(rows_);
  if (CWidget* content = GetContentWidget())
    while (content->GetChildCount() > 0) (void)content->DeleteChildAt(0, 0);
  (void)focus_.RemoveAll();
}

// y comes in as the top of this row and leaves as the top of the next; a failure leaves it
// unchanged. A row at 5 that is 20 high moves it to 27.
gCStatus CKV3ScriptInputPane::AddLabelRow(CWidget* content, const gCString& label, int32_t& y) {
  CTxWidget* row = CTxWidget::Create(input_ids::kLabelRow, nullptr, nullptr);
  if (row == nullptr || content->AddChild(row, 0) != 0) {
    // The content did not take the row, so it is still owned here; deleting null does nothing.
    delete row;
    return kStatusCreateFailed;
  }
  row->SetSizeToText(0);
  (void)row->SetText(label, 1, 0);
  // The height the text needs at the row's width, capped below at kLabelMaxHeight.
  const int32_t needed = row->GetTextRenderer().GetHeight(label, row->GetWidth());
  (void)row->SetHeight(std::min(needed, input_ids::kLabelMaxHeight), 0);
  (void)row->SetY(y, 0);
  y = row->GetPosition().y + row->GetHeight() + 2;
  return kStatusOk;
}

// Builds an edit field with its label to the right. index is the position in labels_ and names_,
// and is stored on the field widget for WriteBack. On failure the row is removed again and y stays
// as it was.
gCStatus CKV3ScriptInputPane::AddFieldRow(CWidget* content, int32_t index, CVariable& variable,
                                          int32_t& y) {
  CWidget* row = LoadWidget(input_ids::kFieldRow);
  if (row == nullptr || content->AddChild(row, 0) != 0) {
    delete row;
    return kStatusCreateFailed;
  }
  // The row must leave the content before it is deleted, or the content would keep a dangling
  // child.
  const auto takeOut = [content, row]() {
    (void)content->RemoveChild(row, 0);
    delete row;
    return kStatusCreateFailed;
  };
  CWidget* field = row->FindChildById(input_ids::kField);
  if (field == nullptr) return takeOut();
  const ScriptVarKind kind = variable.Kind();
  // Number fields keep the width the row's layout gives them.
  if (kind == ScriptVarKind::kString) (void)field->SetWidth(input_ids::kStringFieldWidth, 0);
  (void)field->SetUserData(0, static_cast<uint64_t>(index));
  auto* edit = new CKV3TextEdit();
  if (edit == nullptr) return takeOut();
  edit->SetWidget(field);
  edit->SetOwner(this);
  edit->SetControlId(input_ids::kField);
  // From a successful Add on, rows_ owns the control. On failure the control is deleted before
  // takeOut deletes the widget it refers to.
  if (edit->Attach(0) != kStatusOk || rows_.Add(edit) != kStatusOk) {
    delete edit;
    return takeOut();
  }
  // Fields join focus_ in row order, so Tab follows the order of the prompt.
  if (CTxEdWidget* inner = edit->Field()) {
    (void)focus_.Add(inner);
    // The value goes in before the field turns numeric: a numeric field refuses the exponent
    // form that "%g" writes for small reals.
    inner->SetNumeric(0, 0);
    (void)inner->SetText(ValueText(variable), 1, 0);
    if (kind == ScriptVarKind::kReal) inner->SetNumeric(1, 1);
    if (kind == ScriptVarKind::kInt) inner->SetNumeric(1, 0);
    inner->SetKeyDownCallback(&CKV3ScriptInputPane::OnFieldKeyDown, this);
  }
  if (auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(input_ids::kFieldLabel))) {
    (void)label->SetX(field->GetWidth() + 15, 0);
    (void)label->UpdateLayout(0);
    const gCString& text = labels_[index];
    (void)label->SetText(text, 1, 0);
    // The label starts 15 to the right of the field's width, and 10 more are kept free at the
    // row's end. A 300 wide row with a 120 wide field leaves 155.
    const int32_t room = row->GetWidth() - 25 - field->GetWidth();
    if (label->GetTextRenderer().Measure(text) > room) {
      float points = label->GetPointSize();
      // Shrinks the label a point at a time until it fits, at most six times and not once it is
      // under 10 points. From 12 points it can go to 11, 10 and 9; from 18 it stops at 12 even if
      // the text is still too wide.
      for (int i = 0; i < 6 && points >= 10.0f && label->GetTextRenderer().Measure(text) > room;
           ++i) {
        points -= 1.0f;
        (void)label->SetPointSize(points, 1, 0);
      }
      const auto rounded = static_cast<int32_t>(std::lround(points));
      // Smaller text is set lower: 9 and 10 points at 14, 11 and 12 at 13, and 13 at 11. Other
      // sizes keep the position they have.
      if (rounded >= 9 && rounded <= 13)
        (void)label->SetY(rounded <= 10 ? 14 : rounded <= 12 ? 13 : 11, 0);
    }
  }
  (void)row->SetY(y, 0);
  y = row->GetPosition().y + row->GetHeight() + 5;
  return kStatusOk;
}

// The row widget is itself the toggle's widget, so the index goes on the row, where WriteBack
// reads it through GetWidget. Flag rows do not join focus_, so Tab passes over them.
gCStatus CKV3ScriptInputPane::AddFlagRow(CWidget* content, int32_t index, CVariable& variable,
                                         int32_t& y) {
  CWidget* row = LoadWidget(input_ids::kFlagRow);
  if (row == nullptr || content->AddChild(row, 0) != 0) {
    delete row;
    return kStatusCreateFailed;
  }
  auto* toggle = new CKV4ToggleControl();
  if (toggle != nullptr) {
    toggle->SetWidget(row);
    toggle->SetOwner(this);
    toggle->SetControlId(input_ids::kFlagRow);
  }
  if (toggle == nullptr || toggle->Attach(0) != kStatusOk || rows_.Add(toggle) != kStatusOk) {
    delete toggle;
    (void)content->RemoveChild(row, 0);
    delete row;
    return kStatusCreateFailed;
  }
  (void)row->SetUserData(0, static_cast<uint64_t>(index));
  (void)toggle->SetLabel(labels_[index], 0, 0);
  (void)toggle->SetChecked(static_cast<CScriptVarDef::CFlagVariable&>(variable).Value(), 0);
  (void)row->SetY(y, 0);
  y = row->GetPosition().y + row->GetHeight() + 5;
  return kStatusOk;
}

// Stacks the rows from y = 5 and sizes the content to the final y. A row that cannot be made is
// skipped and takes no space, so the others still appear.
gCStatus CKV3ScriptInputPane::BuildInputRows() {
  ClearInputRows();
  CWidget* content = GetContentWidget();
  if (content == nullptr || labels_.Count() == 0) return kStatusBadParameter;
  int32_t y = 5;
  for (int32_t i = 0; i < labels_.Count(); ++i) {
    if (names_[i].IsEmpty()) {
      (void)AddLabelRow(content, labels_[i], y);
      continue;
    }
    CVariable* variable = FindVariable(names_[i]);
    if (variable == nullptr) continue;
    switch (variable->Kind()) {
      case ScriptVarKind::kReal:
      case ScriptVarKind::kInt:
      case ScriptVarKind::kString:
        (void)AddFieldRow(content, i, *variable, y);
        break;
      case ScriptVarKind::kFlag:
        (void)AddFlagRow(content, i, *variable, y);
        break;
      default:
        break;  // no kind a field can show
    }
  }
  (void)content->SetHeight(y, 0);
  (void)FitHeightToContent(0);
  return kStatusOk;
}

gCStatus CKV3ScriptInputPane::OnOpened() {
  // A prompt with no text fields leaves the focus where it is.
  if (focus_.Count() == 0) return 0;
  focus_[0]->TakeFocus(1);
  // With the text selected, typing replaces the old value.
  if (auto* edit = dynamic_cast<CTxEdWidget*>(focus_[0])) (void)edit->SelectAll(1);
  return 0;
}

gCStatus CKV3ScriptInputPane::OnFieldKeyDown(void* pane, CWidget* edit, CWidget*& handledBy,
                                             uint32_t key) {
  auto* self = static_cast<CKV3ScriptInputPane*>(pane);
  if (self == nullptr || edit == nullptr) return 0;
  // Tab counts as handled even when there is no other field to go to.
  if (key == 9) {
    handledBy = edit;
    const int32_t count = self->focus_.Count();
    int32_t at = -1;
    for (int32_t i = 0; i < count; ++i)
      if (self->focus_[i] == edit) at = i;
    if (at < 0 || count == 0) return 0;
    CAppBase* app = GetApp();
    const bool back = app != nullptr && app->IsShiftDown() != 0;
    // Wraps at both ends. With three fields, Shift+Tab from 0 gives (0 + 3 - 1) % 3 = 2, and Tab
    // from 2 gives 0. Adding count keeps the left side from going negative.
    const int32_t next = back ? (at + count - 1) % count : (at + 1) % count;
    if (next == at) return 0;
    CWidget* target = self->focus_[next];
    target->TakeFocus(1);
    if (auto* field = dynamic_cast<CTxEdWidget*>(target)) (void)field->SelectAll(1);
    return 0;
  }
  // Enter and Escape take the focus out of the field and do not close the pane.
  if (key == 13 || key == 27) {
    handledBy = edit;
    if (CWidget* root = self->GetRootWidget()) root->TakeFocus(1);
    return 0;
  }
  return edit->OnKeyDown(handledBy, key);
}

int64_t CKV3ScriptInputPane::OnPaneMessage(uint32_t id, uint64_t, uint64_t, int32_t) {
  // The rows' controls go before their widgets; the control pane then releases the contents.
  if (id == kMsgPaneShutDown) {
    // Emptying rows_ here also means the destructor finds no controls to delete again.
    DeleteRowControls(rows_);
    (void)focus_.RemoveAll();
  }
  return 0;
}

// Goes from each row's control to its widget, the stored index, the name and then the variable.
// When two rows name the same variable, the later row's value stays.
void CKV3ScriptInputPane::WriteBack() {
  for (CKV2Control* control : rows_) {
    CWidget* widget = control->GetWidget();
    if (widget == nullptr) continue;
    const uint64_t index = widget->GetUserData(0);
    // Compared as 64 bits, before the cast to int32_t below could cut the value down.
    if (index >= static_cast<uint64_t>(names_.Count())) continue;
    CVariable* variable = FindVariable(names_[static_cast<int32_t>(index)]);
    if (variable == nullptr) continue;
    gCString text;
    // Stays empty for a toggle, whose value is read in the flag case.
    if (auto* edit = dynamic_cast<CKV3TextEdit*>(control)) (void)edit->GetText(text);
    switch (variable->Kind()) {
      case ScriptVarKind::kReal:
        // Text that does not start with a number stores 0.
        static_cast<CScriptVarDef::CRealVariable*>(variable)->SetValue(ReadLeadingReal(text));
        break;
      case ScriptVarKind::kInt:
        static_cast<CScriptVarDef::CIntVariable*>(variable)->SetValue(text.ToInt());
        break;
      case ScriptVarKind::kString:
        (void)static_cast<CScriptVarDef::CStringVariable*>(variable)->SetValue(text);
        break;
      case ScriptVarKind::kFlag:
        if (auto* toggle = dynamic_cast<CKV4ToggleControl*>(control))
          static_cast<CScriptVarDef::CFlagVariable*>(variable)->SetValue(toggle->IsChecked());
        break;
      default:
        break;
    }
  }
}

gCStatus CKV3ScriptInputPane::Dismiss(uint32_t result) {
  // Told that the variables go: nothing is written and nothing stopped a second time.
  if (abandoned_) return Close(0, 1, result);
  CScriptManager* script = NoteScriptManager();
  if (result == kControlPaneOkId) {
    // The values must be in the variables before the script state is restored, so that the script
    // goes on with the new ones.
    WriteBack();
    if (script != nullptr) script->SetScriptState(script->GetSavedScriptState());
  } else if (script != nullptr) {
    (void)script->Stop();
    (void)ForwardToUI(strip_ids::kMsgScriptState, 0, kScriptEnded);
  }
  // Cleared on both paths, and after the OK path has read it.
  if (script != nullptr) script->SetSavedScriptState(0);
  return Close(0, 1, result);
}

void CKV3ScriptInputPane::Abandon() {
  if (abandoned_) return;
  // Set before Close, so that a Dismiss reached while closing writes nothing and does not stop the
  // script.
  abandoned_ = true;
  (void)data_.variables.RemoveAll();
  (void)names_.RemoveAll();
  if (open != 0) (void)Close(0, 1, kControlPaneCancelId);
}

gCStatus ShowScriptInputPane(const gCString& prompt,
                             const gCArray<CScriptVarDef::CVariable*>& variables) {
  CKV3ScriptInputPaneData block;
  gCStatus status = block.prompt.Assign(prompt);
  // After the first failed Add the rest are passed over, and the status leads to the report at the
  // end.
  for (CVariable* variable : variables)
    if (status == kStatusOk) status = block.variables.Add(variable);
  CKV3Pane* pane = nullptr;
  if (status == kStatusOk)
    if (UiHost* host = GetUiHost())
      pane = dynamic_cast<CKV3Pane*>(host->GetPanel(input_ids::kPane, nullptr, 1, nullptr));
  // The block is a local passed by address; OnOpening copies it, and the pane does not keep the
  // address.
  if (status == kStatusOk && pane != nullptr &&
      pane->Open(1, 1, reinterpret_cast<uint64_t>(&block), nullptr) == 0)
    return kStatusOk;
  ReportError(kStatusCreateFailed, dialogs::AppText(input_ids::kCannotAsk));
  return kStatusCreateFailed;
}

void CloseScriptInputPane() {
  UiHost* host = GetUiHost();
  if (host == nullptr) return;
  // Passes 0 where ShowScriptInputPane passes 1, since a pane that does not exist needs no
  // closing.
  if (auto* pane =
          dynamic_cast<CKV3ScriptInputPane*>(host->GetPanel(input_ids::kPane, nullptr, 0, nullptr)))
    if (pane->open != 0) pane->Abandon();
}
