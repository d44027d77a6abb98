// The script input pane over a real script manager held in its waiting state: the prompt's
// lines into rows, the rows' fields and their values, Tab and Shift+Tab, OK writing back,
// Cancel stopping, a prompt that cannot be asked, and a stop while the pane is open.
#include <gtest/gtest.h>

#include <fstream>

#include "ScriptRecordWorld.h"
#include "framework/core/gCMessageBox.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/language/ScriptStringVariable.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4ToggleControl.h"

namespace scriptrec {
namespace {

using CVariable = CScriptVarDef::CVariable;

// Checks how a prompt becomes a pane of labelled fields and how the answers get back into script
// variables. Ask puts the script manager into its waiting state and opens the pane; OnOpening
// splits the prompt into rows, and Dismiss either writes the fields back and resumes playback or
// stops it. The first fixture supplies its own variables, the second lets a played script declare
// them. The pane works on the variables themselves, so it must be closed before they are freed,
// and several tests look at what a stop does to an open pane.
std::unique_ptr<CVariable> Named(CVariable* variable, const char16_t* name) {
  EXPECT_EQ(variable->SetName(gCString(name)), kStatusOk);
  return std::unique_ptr<CVariable>(variable);
}

// Gives an empty text for a control that is not a text edit, such as a flag's toggle, so a wrong
// row shows up as a failed comparison and not as a crash.
gCString FieldText(CKV2Control* control) {
  gCString text;
  if (auto* edit = dynamic_cast<CKV3TextEdit*>(control)) (void)edit->GetText(text);
  return text;
}

class ScriptInputPaneTest : public RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    SaveAndLoad(folder_.Path() + "/asked.kvs");
    // The order is fixed: the accessors below cast by index, 0 real, 1 integer, 2 string, 3 flag.
    // Reordering these lines without them would make the static_casts undefined behaviour.
    vars_.push_back(Named(new CScriptVarDef::CRealVariable(0.1f), u"size"));
    vars_.push_back(Named(new CScriptVarDef::CIntVariable(-7), u"count"));
    vars_.push_back(Named(new CScriptVarDef::CStringVariable(gCString(u"Ann")), u"who"));
    vars_.push_back(Named(new CScriptVarDef::CFlagVariable(1), u"again"));
    // The list takes bare pointers; vars_ stays the owner, so its entries must live as long as a
    // pane can use the list.
    for (auto& v : vars_) ASSERT_EQ(list_.Add(v.get()), kStatusOk);
  }
  // Playback resting in state 6 as "InputBox" leaves it, with the pane asked for.
  gCStatus Ask(const std::u16string& prompt) {
    // Playback has to start first, as the two calls after it overwrite the state it sets. The
    // saved state is what the manager returns to when the pane is answered, and the current one
    // marks the wait.
    EXPECT_EQ(Script()->StartPlayback(1), kStatusOk);
    Script()->SetSavedScriptState(kScriptPlaying);
    Script()->SetScriptState(kScriptWaitNote);
    return Script()->ShowScriptInputPane(gCString(prompt.c_str()), list_);
  }
  // Looked up afresh on each call: the result is null once the pane has closed, which the tests
  // use as their sign that it went.
  CKV3ScriptInputPane* Pane() { return paneHost_.Live<CKV3ScriptInputPane>(input_ids::kPane); }
  CScriptVarDef::CRealVariable& Real() {
    return static_cast<CScriptVarDef::CRealVariable&>(*vars_[0]);
  }
  CScriptVarDef::CIntVariable& Int() {
    return static_cast<CScriptVarDef::CIntVariable&>(*vars_[1]);
  }
  CScriptVarDef::CStringVariable& String() {
    return static_cast<CScriptVarDef::CStringVariable&>(*vars_[2]);
  }
  CScriptVarDef::CFlagVariable& Flag() {
    return static_cast<CScriptVarDef::CFlagVariable&>(*vars_[3]);
  }
  // The row counts controls, not prompt lines, so plain labels are skipped but flags are counted.
  // A failed assertion here leaves only this helper; the calling test runs on.
  static void Type(CKV3ScriptInputPane& pane, int32_t row, const char16_t* text) {
    auto* edit = dynamic_cast<CKV3TextEdit*>(pane.RowControls()[row]);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Field()->SetText(gCString(text), 1, 0), kStatusOk);
  }
  // Calls the key handler directly and reports who claimed the key: the field's widget, or null
  // when the key is left to the field itself.
  static CWidget* Key(CKV3ScriptInputPane& pane, CWidget* field, uint32_t key) {
    CWidget* claimed = nullptr;
    (void)CKV3ScriptInputPane::OnFieldKeyDown(&pane, field, claimed, key);
    return claimed;
  }

  // Owns the variables; list_ holds only pointers into it. Being declared first, it is destroyed
  // after list_.
  std::vector<std::unique_ptr<CVariable>> vars_;
  gCArray<CVariable*> list_;
};

TEST_F(ScriptInputPaneTest, ThePromptsLinesBecomeRows) {
  // Two dollar signs start a name, a single one is plain text. A name ends at a blank or comma,
  // and what follows it on the line is dropped: "$$who and $$count" gives the one name who with an
  // empty label. A line whose name is unknown goes altogether, as "Size $$s, please" shows, since
  // no variable is called s. Labels lose their trailing blanks, and names keep the spelling of the
  // prompt.
  const struct {
    const char* name;
    std::u16string prompt;
    std::vector<std::u16string> labels, names;
  } rows[] = {
      {"a label and a string", u"Name: $$who", {u"Name:"}, {u"who"}},
      {"the name ends at a comma", u"Size $$s, please", {}, {}},
      {"a real's name ends at its comma", u"Size $$size, please", {u"Size"}, {u"size"}},
      {"a price in the label", u"Costs $5: $$count", {u"Costs $5:"}, {u"count"}},
      {"a lone $ is a plain label", u"Pay in $ only", {u"Pay in $ only"}, {u""}},
      {"two names on a line: the first", u"$$who and $$count", {u""}, {u"who"}},
      {"an unknown name takes its label", u"Lost $$nobody\nKept $$who", {u"Kept"}, {u"who"}},
      {"carriage returns only", u"One\rTwo $$COUNT", {u"One", u"Two"}, {u"", u"COUNT"}},
      {"line feeds with a carriage return left",
       u"One\r\nTwo $$who\r\n",
       {u"One", u"Two"},
       {u"", u"who"}},
      {"empty lines add nothing", u"A\n\n  \nB", {u"A", u"B"}, {u"", u""}},
      {"one name on two lines",
       u"First $$who\nAgain $$who",
       {u"First", u"Again"},
       {u"who", u"who"}},
  };
  // One pane serves every prompt, so each opening has to clear the labels and names of the one
  // before; leftovers would break the exact comparisons.
  auto pane = std::make_unique<CKV3ScriptInputPane>();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CKV3ScriptInputPaneData data;
    data.prompt = gCString(row.prompt.c_str());
    // Added in another order than in vars_, because fields must find their variable by name and
    // not by position.
    ASSERT_EQ(data.variables.Add(vars_[1].get()), kStatusOk);
    ASSERT_EQ(data.variables.Add(vars_[2].get()), kStatusOk);
    ASSERT_EQ(data.variables.Add(vars_[0].get()), kStatusOk);
    // The data travels as its address in an integer parameter, so it must stay alive for the
    // length of the call.
    ASSERT_EQ(pane->OnOpening(0, 0, reinterpret_cast<uint64_t>(&data)), 0u);
    std::vector<std::u16string> labels, names;
    for (const gCString& label : pane->Labels()) labels.emplace_back(label.Text());
    for (const gCString& name : pane->Names()) names.emplace_back(name.Text());
    EXPECT_EQ(labels, row.labels);
    EXPECT_EQ(names, row.names);
  }
  // Names are found whatever their case; an empty prompt is refused.
  EXPECT_EQ(pane->FindVariable(gCString(u"WHO")), vars_[2].get());
  // An empty name must not match, as rows with a plain label carry exactly that.
  EXPECT_EQ(pane->FindVariable(gCString(u"")), nullptr);
  CKV3ScriptInputPaneData empty;
  empty.prompt = gCString(u" \r\n\t");
  // A prompt of blanks, line ends and tabs leaves no row, and is refused with the same status as a
  // null parameter.
  EXPECT_EQ(pane->OnOpening(0, 0, reinterpret_cast<uint64_t>(&empty)), kStatusBadParameter);
  EXPECT_EQ(pane->OnOpening(0, 0, 0), kStatusBadParameter);
}

TEST_F(ScriptInputPaneTest, FourRowsShowTheirValuesAndOkWritesThemBack) {
  ASSERT_EQ(Ask(u"Please answer\nSize $$size\nCount $$count\nName: $$who\nAgain $$again"),
            kStatusOk);
  CKV3ScriptInputPane* pane = Pane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->open, 1u);
  // Five prompt lines give five labels. The first has no name and so no control, leaving four
  // controls, of which three are text fields.
  ASSERT_EQ(pane->Labels().Count(), 5);
  ASSERT_EQ(pane->RowControls().Count(), 4);
  ASSERT_EQ(pane->FocusList().Count(), 3);  // the flag is no part of the Tab order
  // 0.1f is not exactly 0.1; the field must show the short form and not the float's full digits.
  EXPECT_EQ(FieldText(pane->RowControls()[0]), gCString(u"0.1"));
  EXPECT_EQ(FieldText(pane->RowControls()[1]), gCString(u"-7"));
  EXPECT_EQ(FieldText(pane->RowControls()[2]), gCString(u"Ann"));
  EXPECT_EQ(pane->RowControls()[2]->GetWidget()->GetWidth(), input_ids::kStringFieldWidth);
  auto* flag = dynamic_cast<CKV4ToggleControl*>(pane->RowControls()[3]);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->IsChecked(), 1u);
  // The rows stand one below the other under the plain label.
  int32_t last = -1;
  for (CKV2Control* control : pane->RowControls()) {
    CWidget* row = control->GetWidget();
    // Some controls sit in a row widget of their own. Going up one level brings all positions into
    // the content widget's coordinates, the only way they can be compared.
    if (row->GetParent() != pane->GetContentWidget()) row = row->GetParent();
    EXPECT_GT(row->GetPosition().y, last);
    last = row->GetPosition().y;
  }
  // Opening alone must not let the script run on; it waits until the pane is dismissed.
  EXPECT_EQ(Script()->GetState(), kScriptWaitNote);

  // A real press on the flag's row reaches its toggle through the tree.
  PressWidget(*pane, flag->GetWidget());
  EXPECT_EQ(flag->IsChecked(), 0u);
  (void)flag->SetChecked(1, 0);
  Type(*pane, 0, u"25.5");
  // Hexadecimal input is accepted for an integer: 0x1F is 16 + 15 = 31.
  Type(*pane, 1, u"0x1F");
  Type(*pane, 2, u"Bob");
  (void)flag->SetChecked(0, 0);
  // OK stores all four fields, returns the manager to its saved state, clears that saved state to
  // 0 and closes the pane.
  EXPECT_EQ(pane->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(Real().Value(), 25.5f);
  EXPECT_EQ(Int().Value(), 31);
  EXPECT_EQ(String().Value(), gCString(u"Bob"));
  EXPECT_EQ(Flag().Value(), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptPlaying);
  EXPECT_EQ(Script()->GetSavedScriptState(), 0u);
  EXPECT_EQ(Pane(), nullptr);
}

TEST_F(ScriptInputPaneTest, RealsShowInShortestFormAndReadWithoutTheLocale) {
  const struct {
    float value;
    std::u16string shown;
    std::u16string typed;
    float read;
  } rows[] = {
      {0.00001f, u"1e-005", u"-.5", -0.5f},  // the program's "%g" writes three digits
      {1234.5f, u"1234.5", u"12.25", 12.25f},
      {-3.0f, u"-3", u"7", 7.0f},
  };
  for (const auto& row : rows) {
    // Set before the pane opens, since a field takes its text from the variable at opening.
    Real().SetValue(row.value);
    ASSERT_EQ(Ask(u"Size $$size"), kStatusOk);
    CKV3ScriptInputPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(FieldText(pane->RowControls()[0]), gCString(row.shown.c_str()))
        << FieldText(pane->RowControls()[0]).ToUtf8().CStr();
    Type(*pane, 0, row.typed.c_str());
    (void)pane->Dismiss(kControlPaneOkId);
    // Exact comparison is sound here: -0.5, 12.25 and 7 all have an exact float form.
    EXPECT_EQ(Real().Value(), row.read) << std::string(gCString(row.typed.c_str()).ToUtf8().CStr());
    (void)Script()->Stop();
  }
}

TEST_F(ScriptInputPaneTest, TabAndShiftTabGoRoundTheFields) {
  ASSERT_EQ(Ask(u"A $$size\nB $$again\nC $$count\nD $$who"), kStatusOk);
  CKV3ScriptInputPane* pane = Pane();
  ASSERT_NE(pane, nullptr);
  const gCArray<CWidget*>& fields = pane->FocusList();
  ASSERT_EQ(fields.Count(), 3);
  // Three text fields make up the round, without the flag's row. Tab (9) on the last one, index 2,
  // wraps to the first.
  EXPECT_EQ(Key(*pane, fields[2], 9), fields[2]);  // claimed
  EXPECT_NE(fields[0]->GetParent()->GetFocusChild(), nullptr);
  EXPECT_EQ(fields[0]->GetParent()->GetFocusChild(), fields[0]);
  // Shift is not passed to the handler, so it is set in the backend's key state. It has to be let
  // go again below, or the later keys would count as shifted.
  backend_.InjectKey(plat::vk::Shift, true);
  (void)Key(*pane, fields[0], 9);
  backend_.InjectKey(plat::vk::Shift, false);
  // Going backwards from the first field wraps to the last.
  EXPECT_EQ(fields[2]->GetParent()->GetFocusChild(), fields[2]);
  // Enter and Escape are claimed and keep the text; other keys are the field's.
  Type(*pane, 2, u"12");  // the count's field: the flag's row comes between
  // fields[1] and RowControls()[2] are the same row, the count's: the focus list skips the flag at
  // row 1, the controls do not.
  EXPECT_EQ(Key(*pane, fields[1], 13), fields[1]);
  EXPECT_EQ(Key(*pane, fields[1], 27), fields[1]);
  EXPECT_EQ(FieldText(pane->RowControls()[2]), gCString(u"12"));
  EXPECT_EQ(Key(*pane, fields[1], 'A'), nullptr);  // the field's own key
}

// The interface's shut-down releases an open pane's contents: its rows' controls go first, and
// the pane deleted afterwards finds nothing left.
TEST_F(ScriptInputPaneTest, TheShutDownReleasesThePaneWithItsRows) {
  ASSERT_EQ(Ask(u"Size $$size\nAgain $$again"), kStatusOk);
  CKV3ScriptInputPane* pane = Pane();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->RowControls().Count(), 2);
  EXPECT_EQ(pane->HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(pane->RowControls().Count(), 0);
  EXPECT_EQ(pane->FocusList().Count(), 0);
  // The pane object outlives its contents here, so its getters must answer null and not hand out
  // freed widgets.
  EXPECT_EQ(pane->GetContentWidget(), nullptr);
  EXPECT_EQ(pane->GetRootWidget(), nullptr);
  paneHost_.Clear();  // deleted now
}

TEST_F(ScriptInputPaneTest, CancelStopsPlaybackAndPostsTheEnd) {
  ASSERT_EQ(Ask(u"Name: $$who"), kStatusOk);
  CKV3ScriptInputPane* pane = Pane();
  ASSERT_NE(pane, nullptr);
  Type(*pane, 0, u"Bob");
  // Forgets what was posted while opening, so that the message found below can only come from the
  // cancel.
  router_.heard.clear();
  EXPECT_EQ(pane->Dismiss(kControlPaneCancelId), 0u);
  // The typed text is dropped: the variable keeps the value it had before the question.
  EXPECT_EQ(String().Value(), gCString(u"Ann"));
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
  EXPECT_EQ(Script()->GetSavedScriptState(), 0u);
  const auto ended = std::find(router_.heard.begin(), router_.heard.end(),
                               std::pair<uint32_t, uint64_t>{strip_ids::kMsgScriptState, 9});
  EXPECT_NE(ended, router_.heard.end());
}

TEST_F(ScriptInputPaneTest, APromptThatCannotBeAskedLetsPlaybackGoOn) {
  // The list of shown boxes may hold entries from before, and exactly one is expected here.
  HeadlessMessageBoxes().Clear();
  // The pane refuses the blank prompt, which comes back as a failed creation. The manager must
  // then leave the waiting state by itself, as there is no pane whose closing could resume
  // playback.
  EXPECT_EQ(Ask(u"  \n "), kStatusCreateFailed);
  EXPECT_EQ(Script()->GetState(), kScriptPlaying);
  EXPECT_EQ(Script()->GetSavedScriptState(), 0u);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_NE(
      HeadlessMessageBoxes().Shown()[0].text.find(dialogs::AppText(input_ids::kCannotAsk).Text()),
      std::u16string::npos);
  // A prompt without a known name still opens, with plain labels only.
  ASSERT_EQ(Ask(u"Nothing to fill in $$nobody\nJust read this"), kStatusOk);
  ASSERT_NE(Pane(), nullptr);
  EXPECT_EQ(Pane()->RowControls().Count(), 0);
  // The line with the unknown name is dropped together with its label, so one of the two lines is
  // left.
  EXPECT_EQ(Pane()->Labels().Count(), 1);
}

TEST_F(ScriptInputPaneTest, AStopWhileOpenClosesThePaneAndItWritesNothing) {
  for (const char* how : {"the playback strip's stop", "a new script"}) {
    SCOPED_TRACE(how);
    CKV3PlaybackControls* strip = OpenPlayback();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(Ask(u"Name: $$who\nSize $$size"), kStatusOk);
    CKV3ScriptInputPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    Type(*pane, 0, u"Bob");
    // Cleared before the stop, so that the count at the end covers only this pass.
    scriptHost_.calls.clear();
    if (std::string(how) == "a new script") {
      gCString path;
      ASSERT_EQ(path.AssignUtf8((folder_.Path() + "/asked.kvs").c_str()), kStatusOk);
      // Loading a script while the pane waits has to close the pane too, as its variables belong
      // to the earlier playback.
      ASSERT_EQ(Script()->OpenForPlayback(&path), kStatusOk);
      (void)strip->Close(0, 1, 0);
    } else {
      EXPECT_EQ(Click(*strip, strip->FindControl(strip_ids::kPlaybackStop)), 0);
    }
    // The object can still be read although Pane() no longer finds it: the host keeps a closed
    // pane until it is cleared.
    EXPECT_TRUE(pane->IsAbandoned());
    EXPECT_EQ(pane->open, 0u);
    EXPECT_EQ(Pane(), nullptr);
    EXPECT_EQ(Script()->GetState(), kScriptLoaded);
    // A late OK (the close's own path) writes into nothing and stops nothing again.
    EXPECT_EQ(pane->Dismiss(kControlPaneOkId), 0u);
    EXPECT_EQ(String().Value(), gCString(u"Ann"));
    // The strip's stop restores the settings once, and the late OK must not add a second time.
    // Opening a new script does not restore them at all.
    EXPECT_EQ(std::count(scriptHost_.calls.begin(), scriptHost_.calls.end(),
                         std::string("RestorePlaybackSettings")),
              std::string(how) == "a new script" ? 0 : 1);
  }
}

}  // namespace
}  // namespace scriptrec

namespace scriptrec {
namespace {

// "InputBox" in a played script, over the variables the script's own scopes hold.
class PlayedInputTest : public RecordWorld {
 protected:
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the manager opens it.
  void Load(const std::vector<std::u16string>& lines) {
    const std::string path = folder_.Path() + "/input.ksr";
    std::ofstream(path, std::ios::binary) << kvrec::ScriptBytes(lines);
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
    ASSERT_EQ(Script()->OpenForPlayback(&text), kStatusOk);
    ASSERT_EQ(Script()->StartPlayback(0), kStatusOk);
  }
  void PlayUntilAsked() {
    // Each tick moves the script on. The limit of 40 makes a script that never asks fail at the
    // assertion below instead of looping for ever.
    for (int i = 0; i < 40 && Script()->GetState() == kScriptPlaying; ++i) (void)Script()->Tick();
    ASSERT_EQ(Script()->GetState(), kScriptWaitNote);
  }
  CKV3ScriptInputPane* Pane() { return paneHost_.Live<CKV3ScriptInputPane>(input_ids::kPane); }
};

TEST_F(PlayedInputTest, TheTypedValueIsInTheVariableForTheNextStatement) {
  // A failed Assert in the script shows a message box, so the list has to start empty for the
  // final check to mean something.
  HeadlessMessageBoxes().Clear();
  Load({u"<Events>", u"string who = \"Ann\";", u"int n = 2;",
        u"InputBox(\"Name: $$who\nHow many $$n\");", u"Assert(who == \"Bob\");", u"Assert(n == 5);",
        u"Wait: 0"});
  PlayUntilAsked();
  CKV3ScriptInputPane* pane = Pane();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->RowControls().Count(), 2);
  // The fields start with the values the script gave its variables just before, read from the
  // running script's own scope.
  EXPECT_EQ(FieldText(pane->RowControls()[0]), gCString(u"Ann"));
  EXPECT_EQ(FieldText(pane->RowControls()[1]), gCString(u"2"));
  auto* name = dynamic_cast<CKV3TextEdit*>(pane->RowControls()[0]);
  auto* count = dynamic_cast<CKV3TextEdit*>(pane->RowControls()[1]);
  ASSERT_EQ(name->Field()->SetText(gCString(u"Bob"), 1, 0), kStatusOk);
  ASSERT_EQ(count->Field()->SetText(gCString(u"5"), 1, 0), kStatusOk);
  EXPECT_EQ(pane->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptPlaying);
  // The two Assert statements run only now. They see "Bob" and 5 only if OK wrote into the
  // variables before playback resumed.
  for (int i = 0; i < 40 && Script()->GetState() == kScriptPlaying; ++i) (void)Script()->Tick();
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());  // both asserts held
}

// The variables go with the runtime's reset: an OK after the stop would write into freed
// memory (the sanitizers watch this test).
TEST_F(PlayedInputTest, AStopFromTheStripFreesTheVariablesOnlyAfterThePaneWent) {
  // Opened before the script is loaded, because the stop has to come from the strip's own button
  // while the pane is open.
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  // Declared in a block, so that the reset deletes it with the block's scope.
  Load({u"<Events>", u"if (1) {", u"string who = \"Ann\";", u"InputBox(\"Name: $$who\");", u"}",
        u"Wait: 0"});
  PlayUntilAsked();
  CKV3ScriptInputPane* pane = Pane();
  ASSERT_NE(pane, nullptr);
  auto* name = dynamic_cast<CKV3TextEdit*>(pane->RowControls()[0]);
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->Field()->SetText(gCString(u"Bob"), 1, 0), kStatusOk);
  // The stop has to abandon the pane before the reset deletes the block's variable; the other way
  // round the pane would hold a dangling pointer.
  EXPECT_EQ(Click(*strip, strip->FindControl(strip_ids::kPlaybackStop)), 0);
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
  EXPECT_TRUE(pane->IsAbandoned());
  // Both ways of closing must do nothing now: OK must not write, and Cancel must not stop the
  // script a second time.
  EXPECT_EQ(pane->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(pane->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
}

}  // namespace
}  // namespace scriptrec
