// The command table's commands as their senders send them, in the started program: each
// parameter built in its command's form (the convention every sender keeps) does what the
// command is for on the real engine and interface, and a parameter in another form is refused
// before anything runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/CStringPrompt.h"

namespace commandsassent {
namespace {

// Engine messages carry their arguments as 64-bit words, so a pointer is widened through
// uintptr_t, which is unsigned and brings no sign bits along. The engine then reads or writes the
// pointed-to object itself, so that object must live until the call returns.
template <class T>
uint64_t P(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
// Gives a command id as eight upper-case digits, the spelling used in the case table, so that a
// failure message can be searched for here.
std::string Hex(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", id);
  return text;
}

// Larger than the greatest signed 32-bit number, 2147483647, hence the cast to uint32_t where the
// blend case compares a layer record's value with it.
constexpr uint32_t kBlendDarken = 3000000192u;
constexpr uint32_t kSymmetryState = 0xFF00116Au;
constexpr uint32_t kSymmetryAngle = 0xFF00116Du;
constexpr uint32_t kSymmetryAxes = 0xFF00116Cu;
constexpr uint32_t kGridShown = 0xFF0011AEu;
constexpr uint32_t kGridSpacing = 0xFF0011AFu;
constexpr uint32_t kGridOpacity = 0xFF0011B0u;
constexpr uint32_t kRealBlend = 0xFF001134u;
constexpr uint32_t kZoom = 0xFF001067u;

// The program with a painting of four named paint layers, L0 (the bottom) to L3, L3 current.
class CommandsAsSent : public appworld::HeadlessAppWorld {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it has to be asked about
  // here before Fresh uses the engine.
  void SetUp() override {
    HeadlessAppWorld::SetUp();
    if (HasFatalFailure()) return;
    Fresh();
  }

 public:
  // These members are public because the case lambdas reach the fixture through a CommandsAsSent
  // reference, and C++ does not let the derived test class use protected members through a
  // reference to its base.
  CDWXBackbone* Backbone() { return engine_; }
  CKV3UIManager* Ui() { return ui_; }
  // Starts a new painting and builds the four layers on which the expected indices and names rest.
  // Its ASSERTs leave only this function, so a caller that goes on must check HasFatalFailure
  // itself.
  void Fresh() {
    CProjectInfo painting(64, 48, gCString(u"sent"), gCString(), nullptr);
    ASSERT_EQ(Engine(engine_msg::kNewPainting, &painting, 1), 0);
    // The new painting already has one layer; three more give the indices 0 to 3.
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(engine_->HandleMessage(kMsgAddLayer, P(ui_), static_cast<uint64_t>(-1), 1), 0);
    // Each name records the layer's starting index (index 2 becomes L2), so a later list of names
    // shows which layer moved or went. One digit is built per name, which limits this to ten
    // layers.
    for (int32_t i = 0; i < 4; ++i) Name(i, u"L" + std::u16string(1, char16_t(u'0' + i)));
  }
  // In the calls here flag 1 carries out or writes and flag 0 reads into b. The type behind b must
  // be the one the message expects, as the void pointer hides any mismatch from the compiler.
  int64_t Engine(uint32_t message, void* b, int32_t flag) {
    return engine_->HandleMessage(message, P(ui_), P(b), flag);
  }
  // The record only points at the text, so both locals stay in scope until the engine has
  // answered.
  void Name(int32_t index, const std::u16string& name) {
    gCString text(name.c_str());
    LayerProp prop;
    prop.index = index;
    prop.text = &text;
    ASSERT_EQ(Engine(kMsgLayerName, &prop, 1), 0);
  }
  // The same message as Name with flag 0: the engine fills the string that the record points at.
  // The status is dropped, so a failed read shows up as a wrong name in the caller's comparison.
  std::u16string NameOf(int32_t index) {
    gCString text;
    LayerProp prop;
    prop.index = index;
    prop.text = &text;
    (void)Engine(kMsgLayerName, &prop, 0);
    return std::u16string(text.Text(), static_cast<size_t>(text.GetLength()));
  }
  // Lists the names from the bottom layer up, so a single comparison checks the count, the order
  // and which layers remain. A failed count of -1 gives an empty list.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < Count(); ++i) out.push_back(NameOf(i));
    return out;
  }
  // The start value is what comes back if the engine writes nothing, so callers choose one that
  // the expected answer cannot equal, such as 9 for an on/off state. T must have the size and type
  // that the message writes.
  template <class T>
  T Ask(uint32_t message, T start) {
    T value = start;
    (void)Engine(message, &value, 0);
    return value;
  }
  int32_t Count() { return Ask<int32_t>(kMsgLayerCount, -1); }
  int32_t Current() { return Ask<int32_t>(kMsgCurrentLayer, -9); }
  // Both result fields start at -5, so a field the engine leaves alone cannot pass for an answer.
  // The message decides which one counts: opacity and the locks are read from number, the blend
  // mode from value.
  LayerProp Prop(uint32_t message, int32_t index) {
    LayerProp prop;
    prop.index = index;
    prop.number = -5.0f;
    prop.value = -5;
    (void)Engine(message, &prop, 0);
    return prop;
  }
  // Sets a layer's state straight through the engine, without a command, so a case can prepare
  // what its command should find.
  void SetProp(uint32_t message, int32_t index, float number) {
    LayerProp prop;
    prop.index = index;
    prop.number = number;
    (void)Engine(message, &prop, 1);
  }
  LayerInfoRecord Info(int32_t index) {
    LayerInfoRecord info;
    info.index = index;
    info.type = -1;
    (void)Engine(kMsgLayerGroupInfo, &info, 0);
    return info;
  }
  // The pane of an id when it is made and open.
  CKV3Pane* OpenPane(PaneId id) {
    auto* pane = dynamic_cast<CKV3Pane*>(ui_->GetPanel(id, nullptr, 0, nullptr));
    // A pane can exist while closed; treating that as null keeps an earlier prompt from being
    // taken for the one a command should have opened.
    return pane != nullptr && pane->open != 0 ? pane : nullptr;
  }
  // The open prompt's own text, over its field.
  std::u16string PromptText() {
    auto* prompt = dynamic_cast<CStringPrompt*>(OpenPane(101000));
    CWidget* tree = prompt != nullptr ? prompt->GetRootWidget() : nullptr;
    // A dynamic_cast of null gives null, so a missing prompt, tree or text widget all end in the
    // single test below.
    auto* text = tree != nullptr ? dynamic_cast<CTxWidget*>(tree->FindChildById(kStringPromptText))
                                 : nullptr;
    // A readable marker makes the comparison fail with a clear message where a null pointer would
    // end the whole run.
    if (text == nullptr) return u"(no prompt)";
    gCString out;
    text->GetText(out);
    return std::u16string(out.Text(), static_cast<size_t>(out.GetLength()));
  }
  // Reads the edit field's content, which is the answer the prompt offers before anything is
  // typed.
  std::u16string PromptDefault() {
    auto* prompt = dynamic_cast<CStringPrompt*>(OpenPane(101000));
    if (prompt == nullptr || prompt->GetField() == nullptr) return u"(no prompt)";
    gCString text;
    prompt->GetField()->GetText(text);
    return std::u16string(text.Text(), static_cast<size_t>(text.GetLength()));
  }
};

// The toolbox's count before a case pins a layer.
uint32_t pinned = 0;

// One command to send. The test runs before on the fresh painting, then builds the parameter,
// sends it and calls check.
struct Case {
  uint32_t id;
  std::function<CommandParameter()> parameter;
  std::function<void(CommandsAsSent&)> before;
  std::function<void(CommandsAsSent&)> check;
};

// Every layer, tool, canvas, panel and engine command whose parameter is a value, a word, a
// real or a layer record, sent as the panel, menus, panes and pods send it.
TEST_F(CommandsAsSent, EachCommandSentInItsFormDoesWhatItIsFor) {
  using C = CommandsAsSent;
  // Stands in for a case with nothing to prepare; calling an empty std::function would throw.
  const auto none = [](C&) {};
  const std::vector<Case> cases = {
      // The layer panel: a row's click, its delete, rename and opacity buttons, its menus.
      {0xB2DFA181u, [] { return CommandParameter::Value(1); }, none,
       [](C& w) { EXPECT_EQ(w.Current(), 1); }},
      {0xB2DFA177u, [] { return CommandParameter::Value(1); }, none,
       [](C& w) {
         // L3 is current and index 1 was sent, so the loss of L1 shows that the command goes by
         // its parameter and not by the current layer.
         EXPECT_EQ(w.Names(), (std::vector<std::u16string>{u"L0", u"L2", u"L3"}));
       }},
      {0xB2DFA183u, [] { return CommandParameter::Value(2); }, none,
       [](C& w) { EXPECT_EQ(w.PromptDefault(), u"L2"); }},
      {0xB2DFA182u, [] { return CommandParameter::Value(1); },
       [](C& w) { w.SetProp(kMsgLayerOpacity, 1, 0.25f); },
       [](C& w) { EXPECT_EQ(w.PromptDefault(), u"25"); }},
      {0xB2DFA184u, [] { return CommandParameter::LayerProp(2, 0.0f); }, none,
       [](C& w) {
         EXPECT_EQ(w.Prop(kMsgLayerVisibility, 2).number, 0.0f);
         // The neighbour is read too, to show that only the layer named in the record was hidden.
         EXPECT_EQ(w.Prop(kMsgLayerVisibility, 1).number, 1.0f);
       }},
      {0xB2DFA185u, [] { return CommandParameter::LayerProp(2, 1.0f); }, none,
       [](C& w) { EXPECT_EQ(w.Prop(kMsgLockedFlag, 2).number, 1.0f); }},
      {0xB2DFA18Au, [] { return CommandParameter::LayerProp(1, 1.0f); }, none,
       [](C& w) { EXPECT_EQ(w.Prop(kMsgPaintLock, 1).number, 1.0f); }},
      {0xB2DFA18Bu, [] { return CommandParameter::LayerProp(1, 1.0f); }, none,
       [](C& w) { EXPECT_EQ(w.Prop(kMsgPositionLock, 1).number, 1.0f); }},
      {0xB2DFA18Cu, [] { return CommandParameter::LayerProp(3, 1.0f); }, none,
       [](C& w) { EXPECT_EQ(w.Prop(kMsgLockAll, 3).number, 1.0f); }},
      {0xB2DFA187u, [] { return CommandParameter::LayerTwoOp(2, kBlendDarken); }, none,
       [](C& w) {
         EXPECT_EQ(static_cast<uint32_t>(w.Prop(kMsgBlendMode, 2).value), kBlendDarken);
       }},
      {0xB2DFA189u, [] { return CommandParameter::LayerTwoOp(0, 2); }, none,
       [](C& w) {
         // L0 goes from index 0 to index 2, so L1 and L2 each move down one and L3 stays.
         EXPECT_EQ(w.Names(), (std::vector<std::u16string>{u"L1", u"L2", u"L0", u"L3"}));
       }},
      {0xB2DFA17Fu, [] { return CommandParameter::LayerTwoOp(1, 3); }, none,
       [](C& w) { EXPECT_EQ(w.Count(), 5); }},
      {0xB2DFA17Cu, [] { return CommandParameter::Value(2); }, none,
       [](C& w) {
         EXPECT_EQ(w.Names(), (std::vector<std::u16string>{u"L0", u"L1", u"L3"}));
       }},
      {0xB2DFA17Eu, [] { return CommandParameter::Value(1); }, none,
       [](C& w) {
         // Fatal, because index 4 read below exists only when a fifth layer was made. L3 moving
         // from 3 to 4 while L0 stays shows that the new layer lies between them.
         ASSERT_EQ(w.Count(), 5);
         EXPECT_EQ(w.NameOf(0), u"L0");
         EXPECT_EQ(w.NameOf(4), u"L3");
       }},
      {0xB2DFA180u, [] { return CommandParameter::Value(2); }, none,
       [](C& w) {
         auto* dialog = dynamic_cast<CKV4LayerCanvasControls*>(w.OpenPane(151200));
         ASSERT_NE(dialog, nullptr);
         EXPECT_EQ(dialog->GetLayerIndex(), 2);
       }},
      {0xB2DFA18Du, [] { return CommandParameter::Value(1); },
       [](C&) {
         ASSERT_NE(CKV4Toolbox::Get(), nullptr);
         // Kept as a starting count so that the check is for one object more, whatever the toolbox
         // already held.
         pinned = CKV4Toolbox::Get()->GetObjectCount();
       },
       [](C&) { EXPECT_EQ(CKV4Toolbox::Get()->GetObjectCount(), pinned + 1); }},
      // Tools, canvas and colour.
      {0xB2DFA18Eu, [] { return CommandParameter::Value(4901); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(engine_msg::kCurrentToolId, 0), 4901u); }},
      {0xB2DFA192u, [] { return CommandParameter::Real(2.0f); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<float>(kZoom, -1.0f), 2.0f); }},
      {0xB2DFA193u, [] { return CommandParameter::Value(0xFF336699u); }, none,
       [](C& w) {
         // Sent through the backbone directly because this read passes -1 as the first argument,
         // where the Engine helper passes the interface.
         PaperSettings paper;
         (void)w.Backbone()->HandleMessage(engine_msg::kPaperSettings, static_cast<uint64_t>(-1),
                                           P(&paper), 0);
         EXPECT_EQ(paper.colour, 0xFF336699u);
       }},
      {0xB2DFA194u, [] { return CommandParameter::Word(1); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(engine_msg::kLighting, 9), 1u); }},
      {0xB2DFA1AFu, [] { return CommandParameter::Word(1); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(kRealBlend, 9), 1u); }},
      {0xB2DFA1ADu, [] { return CommandParameter::Real(0.75f); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<float>(engine_msg::kMetallic, -1.0f), 0.75f); }},
      {0xB2DFA1ACu, [] { return CommandParameter::Value(3); }, none,
       [](C& w) { EXPECT_EQ(w.Ui()->GetPickerMode(PickerModeSlot::kShared), 3u); }},
      {0xB2DFA1BAu, [] { return CommandParameter::Value(0xFF203040u); }, none,
       [](C& w) { EXPECT_EQ(w.Ui()->GetInterfaceTint(), 0xFF203040u); }},
      // Panels.
      {0xB2DFA1A1u, [] { return CommandParameter::Real(1.5f); }, none,
       [](C&) { EXPECT_EQ(GetUiDataManagers().GetPanelStates()->GetPanelScale(), 1.5f); }},
      {0xB2DFA19Bu, [] { return CommandParameter::Word(1); }, none,
       [](C&) { EXPECT_EQ(GetUiDataManagers().GetPanelStates()->ArePanelsHidden(), 1u); }},
      // Symmetry and the grid, words, reals and toggles.
      {0xB2DFA1C9u, [] { return CommandParameter::Word(1); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(kSymmetryState, 9), 1u); }},
      {0xB2DFA1CBu, [] { return CommandParameter::Real(0.125f); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<float>(kSymmetryAngle, -1.0f), 0.125f); }},
      {0xB2DFA1CCu, [] { return CommandParameter::Word(6); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(kSymmetryAxes, 0), 6u); }},
      {0xB2DFA1D1u, [] { return CommandParameter::Word(1); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(kGridShown, 9), 1u); }},
      {0xB2DFA1D1u, [] { return CommandParameter::Toggle(); },
       [](C& w) {
         // The grid is put on first so that the toggle has a known start: 1 must become 0,
         // whatever earlier cases left.
         uint32_t on = 1;
         (void)w.Engine(kGridShown, &on, 1);
       },
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(kGridShown, 9), 0u); }},
      {0xB2DFA1D5u, [] { return CommandParameter::Word(12); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<uint32_t>(kGridSpacing, 0), 12u); }},
      {0xB2DFA1D3u, [] { return CommandParameter::Real(0.5f); }, none,
       [](C& w) { EXPECT_EQ(w.Ask<float>(kGridOpacity, -1.0f), 0.5f); }},
      // User commands take nothing, and act on the current layer.
      {0xB2DFA054u, [] { return CommandParameter::Empty(); }, none,
       [](C& w) { EXPECT_EQ(w.Count(), 5); }},
      {0xB2DFA067u, [] { return CommandParameter::Empty(); }, none,
       [](C& w) { EXPECT_EQ(w.Current(), 2); }},
      {0xB2DFA055u, [] { return CommandParameter::Empty(); }, none,
       [](C& w) {
         // L3 is current after Fresh, so it is the layer that goes.
         EXPECT_EQ(w.Names(), (std::vector<std::u16string>{u"L0", u"L1", u"L2"}));
       }},
  };
  // The cases share one running program, and each starts by replacing the painting.
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.id));
    Fresh();
    if (HasFatalFailure()) return;
    // Must follow Fresh, which would otherwise replace the layer just prepared, such as the one
    // set to 0.25 opacity.
    c.before(*this);
    const CommandParameter parameter = c.parameter();
    // Checked apart from the send, so a parameter built in the wrong form is told from a command
    // that fails.
    ASSERT_TRUE(parameter.Fits(c.id));
    EXPECT_EQ(SendCommand(c.id, parameter, nullptr), 0u);
    c.check(*this);
    EXPECT_TRUE(boxes_.Shown().empty()) << "no error box";
    // A prompt or pane the command opened goes before the next case.
    for (PaneId pane : {101000, 151200})
      if (CKV3Pane* open = OpenPane(pane)) (void)open->Close(0, 0, 0);
  }
}

// The row's name and opacity buttons ask with their own texts; a layer without a name is offered
// the unnamed layer's, never the string table's missing-entry mark.
TEST_F(CommandsAsSent, TheLayerPromptsAskWithTheirTexts) {
  Name(2, u"");
  EXPECT_EQ(SendCommand(0xB2DFA183u, CommandParameter::Value(2), nullptr), 0u);
  EXPECT_EQ(PromptText(), u"Name:");
  EXPECT_EQ(PromptDefault(), u"Untitled Layer");
  // Closed so that the texts read next can only come from the opacity prompt.
  if (CKV3Pane* open = OpenPane(101000)) (void)open->Close(0, 0, 0);
  SetProp(kMsgLayerOpacity, 1, 0.6f);
  EXPECT_EQ(SendCommand(0xB2DFA182u, CommandParameter::Value(1), nullptr), 0u);
  EXPECT_EQ(PromptText(), u"Layer opacity (%):");
  // The opacity 0.6 is offered as a whole percentage, without the rounding tail that a float's 0.6
  // carries.
  EXPECT_EQ(PromptDefault(), u"60");
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A layer index sent as its address, or a record to a value command, never runs.
TEST_F(CommandsAsSent, AParameterInAnotherFormIsRefusedAndChangesNothing) {
  int32_t index = 1;
  EXPECT_EQ(SendCommand(0xB2DFA181u, CommandParameter::Record(&index), nullptr),
            kStatusBadParameter);
  // Fresh leaves layer 3 current; had the address been followed to its 1, this would read 1.
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(SendCommand(0xB2DFA184u, CommandParameter::Value(1), nullptr), kStatusBadParameter);
  EXPECT_EQ(Prop(kMsgLayerVisibility, 1).number, 1.0f);
  // The record holds the same numbers, 0 and 2, as the move that succeeds in the case table; it is
  // refused for its form alone.
  EXPECT_EQ(SendCommand(0xB2DFA189u, CommandParameter::LayerProp(0, 2.0f), nullptr),
            kStatusBadParameter);
  // Had the move run, L1 would now be at index 0.
  EXPECT_EQ(NameOf(0), u"L0");
  EXPECT_EQ(SendCommand(0xB2DFA054u, CommandParameter::Value(1), nullptr), kStatusBadParameter);
  EXPECT_EQ(Count(), 4);
}

// Every row of the table has one form; the user commands and group headers take nothing and
// the stream commands their record.
TEST(CommandParameterForms, EveryRowOfTheTableHasTheFormItsRangeGives) {
  int scriptRows = 0;
  for (const CommandRecord& row : CommandRows()) {
    // Ends the walk at the first id at or past the table's end, which relies on the rows being in
    // rising order of id.
    if (row.id >= kCommandTableEnd) break;
    const CommandParamForm form = CommandParameterForm(row.id);
    // The range marks split the table by id. The script mark itself belongs to the group that
    // takes nothing, while the stream mark's own row is neither checked nor counted.
    if (row.id <= kScriptRangeMark) {
      EXPECT_EQ(form, CommandParamForm::kNone) << Hex(row.id);
    } else if (row.id > kStreamRangeMark) {
      EXPECT_EQ(form, CommandParamForm::kNotFromLine) << Hex(row.id);
    } else if (row.id != kStreamRangeMark) {
      ++scriptRows;
    }
  }
  // Keeps the test from passing on an empty or cut-short table. Rows between the marks are only
  // counted in the loop; their forms are sampled below.
  EXPECT_GT(scriptRows, 90);
  // Those the layer panel and the library panes send.
  EXPECT_EQ(CommandParameterForm(0xB2DFA181u), CommandParamForm::kValue);
  EXPECT_EQ(CommandParameterForm(0xB2DFA182u), CommandParamForm::kValue);
  EXPECT_EQ(CommandParameterForm(0xB2DFA1A5u), CommandParamForm::kValue);
  EXPECT_EQ(CommandParameterForm(0xB2DFA1C2u), CommandParamForm::kValue);
  EXPECT_EQ(CommandParameterForm(0xB2DFA184u), CommandParamForm::kLayerProp);
  EXPECT_EQ(CommandParameterForm(0xB2DFA189u), CommandParamForm::kLayerTwoOp);
}

}  // namespace
}  // namespace commandsassent
