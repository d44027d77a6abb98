// The messages the UI manager answers itself: which end there and which go on to the UI
// objects, the values typed into prompts, the save prompt's pending actions, the answers to
// its questions and the panels that get out of the pointer's way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/UiDataMakers.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "tests/app/UiManagerTestWorld.h"

namespace uimnotifytest {

using uimworld::FakePane;
using uimworld::Ptr;

// A UI object that notes what reaches it.
class Listener : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    (void)b;
    (void)flag;
    // Ids are noted without their operands, since the tests here ask only whether a message got
    // past the manager.
    heard.push_back(id);
    return 0;
  }
  bool Heard(uint32_t id) const { return std::find(heard.begin(), heard.end(), id) != heard.end(); }
  std::vector<uint32_t> heard;
};

// Adds a listener and prompts to the shared test world. A message the manager claims never reaches
// the listener, which is how the tests tell claimed messages from those that go on.
class NotificationsTest : public uimworld::UiManagerWorld {
 protected:
  void SetUp() override {
    UiManagerWorld::SetUp();
    listener = std::make_unique<Listener>();
  }
  // The listener and the prompts go before the world they were made in, the reverse of the order
  // in SetUp.
  void TearDown() override {
    listener.reset();
    prompts.clear();
    UiManagerWorld::TearDown();
  }
  // A prompt that a command opened, its items naming the command (and a layer when >= 0).
  FakePane* Prompt(uint32_t command, int64_t layer = -1) {
    auto pane = std::make_unique<FakePane>(101000);
    EXPECT_EQ(AddCustomData(&pane->CustomData(), kDialogKeyCommand, static_cast<int32_t>(command)),
              kStatusOk);
    if (layer >= 0) {
      // Without this item the manager has to ask the engine for the current layer, so -1 stands
      // for a prompt that names none.
      EXPECT_EQ(AddCustomData(&pane->CustomData(), kDialogKeyLayer, layer), kStatusOk);
    }
    // The vector owns the panes through unique_ptr, so the addresses returned earlier stay valid
    // when it grows.
    prompts.push_back(std::move(pane));
    return prompts.back().get();
  }
  // Clears the listener first, so Heard speaks only of the latest message. The flag defaults to 1,
  // which sets a value where a message can both set and get.
  int64_t Send(uint32_t id, uint64_t a, uint64_t b, int32_t flag = 1) {
    listener->heard.clear();
    return manager->HandleMessage(id, a, b, flag);
  }
  // The text lives only for this call, so whatever is to be kept of it must be copied while the
  // message is handled.
  int64_t Typed(FakePane* prompt, const char16_t* text) {
    gCString typed(text);
    return Send(0xFF00105Fu, Ptr(prompt), Ptr(&typed));
  }

  std::unique_ptr<Listener> listener;
  std::vector<std::unique_ptr<FakePane>> prompts;
};

TEST_F(NotificationsTest, TypedLayerValuesReachTheEngineClampedAndEndTheWalk) {
  std::vector<LayerProp> sent;
  engine.onMessage = [&](uint32_t id, uint64_t, uint64_t b) -> int64_t {
    auto* prop = reinterpret_cast<LayerProp*>(static_cast<uintptr_t>(b));
    // The engine answers through the address in b. Layer 2 is what a prompt without a layer item
    // must end up using.
    if (id == kMsgCurrentLayer) *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = 2;
    if (id == kMsgLayerOpacity || id == kMsgLayerName) {
      // The copy keeps the index and the number, but its text pointer may not outlive the message,
      // so the name is checked here and not after the call.
      sent.push_back(*prop);
      if (prop->text != nullptr) {
        EXPECT_EQ(uimworld::Units(*prop->text), u"Sky");
      }
    }
    return 0;
  };
  struct Case {
    const char16_t* typed;
    int64_t layer;
    int32_t index;
    float opacity;
  };
  // Typed percentages become fractions from 0 to 1: 150 gives 1.5 and is held at 1, -5 is held at
  // 0, and 40 gives 0.4 on the current layer 2. Leading blanks and trailing letters are ignored,
  // so " 73xyz" gives 0.73.
  const Case cases[] = {
      {u"150", 4, 4, 1.0f}, {u"-5", 4, 4, 0.0f}, {u"40", -1, 2, 0.4f}, {u" 73xyz", 0, 0, 0.73f}};
  for (const Case& c : cases) {
    sent.clear();
    manager->recordedOpacity.clear();
    EXPECT_EQ(Typed(Prompt(0xB2DFA064u, c.layer), c.typed), 0);
    EXPECT_FALSE(listener->Heard(0xFF00105Fu)) << "claimed";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index, c.index);
    EXPECT_FLOAT_EQ(sent[0].number, c.opacity);
    // The value recorded is the clamped one that was sent, not the number typed.
    ASSERT_EQ(manager->recordedOpacity.size(), 1u);
    EXPECT_FLOAT_EQ(manager->recordedOpacity[0].second, c.opacity);
  }
  sent.clear();
  // The sibling command takes the text as a name, sent unconverted to the layer the prompt names.
  EXPECT_EQ(Typed(Prompt(0xB2DFA065u, 1), u"Sky"), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].index, 1);
}

TEST_F(NotificationsTest, ALayerValueTheEngineRefusesIsReportedAndNotRecorded) {
  SetAppString(3000000249u, u"layer value refused");
  engine.onMessage = [](uint32_t id, uint64_t, uint64_t) -> int64_t {
    // Any answer but 0 counts as a refusal; 22 is refused for the opacity message alone.
    return id == kMsgLayerOpacity ? 22 : 0;
  };
  // The typed message itself still answers 0, so the refusal shows only in the message box and in
  // the opacity that is not recorded.
  EXPECT_EQ(Typed(Prompt(0xB2DFA064u, 0), u"50"), 0);
  EXPECT_TRUE(manager->recordedOpacity.empty());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find(u"layer value refused"), std::u16string::npos);
}

TEST_F(NotificationsTest, TypedSymmetryValuesRunTheirScriptCommandsClamped) {
  std::vector<std::pair<uint32_t, float>> ran;
  // The two script commands take different parameter types behind the same void pointer, a float
  // and a uint32_t, so each is read by its own type and then widened to float for one table.
  manager->onScriptCommand = [&](uint32_t id, void* p) {
    if (id == 0xB2DFA1CBu) ran.push_back({id, *static_cast<float*>(p)});
    if (id == 0xB2DFA1CCu) ran.push_back({id, static_cast<float>(*static_cast<uint32_t*>(p))});
  };
  struct Case {
    uint32_t command;
    const char16_t* typed;
    uint32_t script;
    float value;
  };
  // The first command divides by 360 and clamps to 0 to 1: 90 gives 0.25, 400 is held at 1 and -30
  // at 0. The second takes a whole number held between 2 and 12, so 1 becomes 2, 20 becomes 12 and
  // 6 stays.
  const Case cases[] = {
      {0xB2DFA153u, u"90", 0xB2DFA1CBu, 0.25f}, {0xB2DFA153u, u"400", 0xB2DFA1CBu, 1.0f},
      {0xB2DFA153u, u"-30", 0xB2DFA1CBu, 0.0f}, {0xB2DFA154u, u"1", 0xB2DFA1CCu, 2.0f},
      {0xB2DFA154u, u"20", 0xB2DFA1CCu, 12.0f}, {0xB2DFA154u, u"6", 0xB2DFA1CCu, 6.0f},
  };
  for (const Case& c : cases) {
    ran.clear();
    EXPECT_EQ(Typed(Prompt(c.command), c.typed), 0);
    ASSERT_EQ(ran.size(), 1u) << uimworld::Units(gCString(c.typed)).size();
    EXPECT_EQ(ran[0].first, c.script);
    EXPECT_FLOAT_EQ(ran[0].second, c.value);
    EXPECT_FALSE(listener->Heard(0xFF00105Fu));
  }
}

TEST_F(NotificationsTest, ACategoryNameGoesToItsLibraryAndUnknownOriginsWalkOn) {
  std::vector<std::u16string> named;
  ASSERT_EQ(SetCategoryAdder(0xB2DFA0E0u,
                             [&](const gCString& name) {
                               named.push_back(uimworld::Units(name));
                               return kStatusOk;
                             }),
            kStatusOk);
  // Only commands that have a place for a category library are accepted; a layer command is
  // refused, even with a null adder.
  EXPECT_EQ(SetCategoryAdder(0xB2DFA064u, nullptr), kStatusOutOfRange);
  EXPECT_EQ(Typed(Prompt(0xB2DFA0E0u), u"Greens"), 0);
  EXPECT_EQ(named, std::vector<std::u16string>{u"Greens"});
  EXPECT_FALSE(listener->Heard(0xFF00105Fu));
  // A library without its row still takes the text.
  EXPECT_EQ(Typed(Prompt(0xB2DFA163u), u"Tiles"), 0);
  EXPECT_FALSE(listener->Heard(0xFF00105Fu));

  // Not claimed: another command, no command item, no sender.
  EXPECT_EQ(Typed(Prompt(0xB2DFA042u), u"x"), 0);
  EXPECT_TRUE(listener->Heard(0xFF00105Fu));
  // This pane has no custom data, so the manager cannot tell which command opened it and must let
  // the text go on.
  auto bare = std::make_unique<FakePane>(101000);
  EXPECT_EQ(Typed(bare.get(), u"x"), 0);
  EXPECT_TRUE(listener->Heard(0xFF00105Fu));
  gCString typed(u"x");
  EXPECT_EQ(Send(0xFF00105Fu, 0, Ptr(&typed)), 0);
  EXPECT_TRUE(listener->Heard(0xFF00105Fu));
  // None of the unclaimed texts reached the adder: "Greens" is still the only name.
  EXPECT_EQ(named.size(), 1u);
  // The adder refers to a local of this test and is stored outside the fixture, so it is removed
  // before the vector dies.
  ASSERT_EQ(SetCategoryAdder(0xB2DFA0E0u, nullptr), kStatusOk);
}

TEST_F(NotificationsTest, PointValuesResizeThePaintingOrPlaceTheSymmetryCentre) {
  CProjectInfo info;
  info.width = 800;
  info.height = 600;
  info.resolution = 150.0f;
  info.units = 2;
  bool painting = true;
  std::vector<CanvasResizeRequest> resized;
  std::vector<std::pair<float, float>> centres;
  engine.onMessage = [&](uint32_t id, uint64_t, uint64_t b) -> int64_t {
    // The engine hands out the painting by writing its address where b points. With painting false
    // nothing is written, which is how the absence of a painting looks to the manager.
    if (id == 0xFF000005u && painting)
      *reinterpret_cast<CProjectInfo**>(static_cast<uintptr_t>(b)) = &info;
    if (id == 0xFF00107Cu)
      resized.push_back(*reinterpret_cast<CanvasResizeRequest*>(static_cast<uintptr_t>(b)));
    if (id == 0xFF00116Eu) {
      const auto* xy = reinterpret_cast<const float*>(static_cast<uintptr_t>(b));
      centres.push_back({xy[0], xy[1]});
    }
    return 0;
  };
  // Both sides are out of range: the width is raised from 20 to 50 and the height lowered from
  // 40000 to 32000.
  const IPoint tooSmallAndLarge{20, 40000};
  EXPECT_EQ(Send(0xFF001065u, Ptr(Prompt(0xB2DFA0A6u)), Ptr(&tooSmallAndLarge)), 0);
  EXPECT_TRUE(listener->Heard(0xFF001065u)) << "point values go on";
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_EQ(resized[0].width, 50);
  EXPECT_EQ(resized[0].height, 32000);
  EXPECT_EQ(resized[0].mode, 1u);
  EXPECT_EQ(resized[0].linear, 1u);
  EXPECT_EQ(resized[0].offset.x, 0);
  EXPECT_FLOAT_EQ(resized[0].resolution, info.resolution) << "no measure: the painting's own";
  EXPECT_EQ(resized[0].unit, info.units);

  // The painting's own size changes nothing without the measure's resolution and unit.
  const IPoint same{800, 600};
  EXPECT_EQ(Send(0xFF001065u, Ptr(Prompt(0xB2DFA0A6u)), Ptr(&same)), 0);
  // The count is still the 1 from the request before, so an unchanged size sends no second one.
  EXPECT_EQ(resized.size(), 1u);
  EXPECT_TRUE(engine.Of(0xFF00107Du).empty());
  EXPECT_TRUE(engine.Of(0xFF00107Eu).empty());

  struct Centre {
    IPoint at;
    float x, y;
  };
  // The centre is sent as a share of the painting's size: 400 of 800 is 0.5 and 150 of 600 is
  // 0.25. Points outside are held at the edge, so -10 gives 0 and 900 of 600 gives 1.
  const Centre cases[] = {{{400, 150}, 0.5f, 0.25f}, {{-10, 900}, 0.0f, 1.0f}};
  for (const Centre& c : cases) {
    centres.clear();
    EXPECT_EQ(Send(0xFF001065u, Ptr(Prompt(0xB2DFA155u)), Ptr(&c.at)), 0);
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_FLOAT_EQ(centres[0].first, c.x);
    EXPECT_FLOAT_EQ(centres[0].second, c.y);
  }
  painting = false;
  centres.clear();
  EXPECT_EQ(Send(0xFF001065u, Ptr(Prompt(0xB2DFA155u)), Ptr(&same)), 0);
  EXPECT_EQ(Send(0xFF001065u, Ptr(Prompt(0xB2DFA0A6u)), Ptr(&tooSmallAndLarge)), 0);
  EXPECT_TRUE(centres.empty()) << "no painting, nothing happens";
  EXPECT_EQ(resized.size(), 1u);
}

TEST_F(NotificationsTest, ThePendingActionsOfTheSavePrompt) {
  // Makes pane 2000 available, which the new painting action has to open.
  Register({2000});
  constexpr uint32_t kSave = 0xB2DFA044u, kOpen = 0xB2DFA043u, kImport = 0xB2DFA046u;
  struct Case {
    const char* name;
    uint32_t message;
    uint64_t action;
    uint32_t failing;
    int64_t changedAnswer;
    std::vector<uint32_t> commands;
    int64_t result;
    bool quits;
    bool newFile;
  };
  // 0xFF00001C saves before it acts and 0xFF00001D acts at once; the number after it is the
  // pending action. When a command fails, its answer 7 is returned and nothing follows, so a
  // failed save never opens another file. Action 0 first asks the engine, and the 16 it may answer
  // is returned in place of quitting.
  const Case cases[] = {
      {"save, then open", 0xFF00001Cu, 1, 0, 0, {kSave, kOpen}, 0, false, false},
      {"save fails", 0xFF00001Cu, 1, kSave, 0, {kSave}, 7, false, false},
      {"save, then import", 0xFF00001Cu, 3, 0, 0, {kSave, kImport}, 0, false, false},
      {"open without saving", 0xFF00001Du, 1, 0, 0, {kOpen}, 0, false, false},
      {"open fails", 0xFF00001Du, 1, kOpen, 0, {kOpen}, 7, false, false},
      {"new painting", 0xFF00001Du, 2, 0, 0, {}, 0, false, true},
      {"script without a player", 0xFF00001Du, 5, 0, 0, {}, 0, false, false},
      {"unknown action", 0xFF00001Du, 9, 0, 0, {}, 0, false, false},
      {"question fails", 0xFF00001Du, 0, 0, 16, {}, 16, false, false},
      // Last: the application stays quitting.
      {"quit after the question", 0xFF00001Du, 0, 0, 0, {}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager->commands.clear();
    // A value of 0 matches none of the commands in the table, so those rows let them all succeed.
    manager->failingCommand = c.failing;
    manager->failingAnswer = 7;
    engine.changedAnswer = c.changedAnswer;
    engine.heard.clear();
    // Quitting would close the main window under the world's feet: the queue hears it instead.
    if (c.quits) SetMainWindow(nullptr);
    EXPECT_EQ(Send(c.message, 0, c.action), c.result);
    if (c.quits) SetMainWindow(window);
    EXPECT_EQ(manager->CommandIds(), c.commands);
    // This holds for failures and for the unknown action 9 too: the listener never hears of them.
    EXPECT_FALSE(listener->Heard(c.message)) << "the prompt's outcome ends there";
    EXPECT_EQ(app->IsQuitting() != 0, c.quits);
    if (c.message == 0xFF00001Du && c.action == 0) {
      // Asked exactly once, both when the question fails and when the application goes on to quit.
      EXPECT_EQ(engine.Of(0xFF00000Eu).size(), 1u);
    }
    FakePane* newFile = Pane(2000);
    EXPECT_EQ(newFile != nullptr && newFile->Shown(), c.newFile);
    if (newFile != nullptr) {
      // Closing only retires the pane; deleting the retired ones as well lets the next row start
      // without a pane 2000 left from this one.
      ASSERT_EQ(newFile->Close(0, 1, 0), kStatusOk);
      ASSERT_EQ(manager->DeleteRetiredPanes(), kStatusOk);
    }
  }
}

TEST_F(NotificationsTest, AnswersToTheManagersQuestions) {
  struct Case {
    uint32_t question;
    uint64_t result;
    uint32_t sent;  // 0: nothing sent
    uint64_t value;
    bool claimed;
  };
  // For 3000000474 the answers 1, 0 and 2 are sent on as 1, 2 and 0, and an unknown 5 sends
  // nothing yet is still claimed. For 3000000480 only answer 1 sends 1; 0 and 2 both send 0, and
  // the message goes on.
  const Case cases[] = {
      {3000000474u, 1, 0xFF00113Cu, 1, true},
      {3000000474u, 0, 0xFF00113Cu, 2, true},
      {3000000474u, 2, 0xFF00113Cu, 0, true},
      {3000000474u, 5, 0, 0, true},
      {3000000480u, 1, 0xFF001159u, 1, false},
      {3000000480u, 0, 0xFF001159u, 0, false},
      {3000000480u, 2, 0xFF001159u, 0, false},
      {3000000738u, 0, 0, 0, false},
      {129800u, 0, 0, 0, false},
      {124800u, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    SCOPED_TRACE(c.result);
    engine.heard.clear();
    // The manager knows the question by the pane id of the dialog that sends the answer, so a bare
    // pane with that id is enough.
    FakePane dialog(static_cast<PaneId>(c.question));
    EXPECT_EQ(Send(0xFF00112Eu, Ptr(&dialog), c.result), 0);
    EXPECT_EQ(listener->Heard(0xFF00112Eu), !c.claimed);
    // Both messages are checked for each row, so a row also fails if the wrong one is sent. A row
    // with sent 0 expects neither.
    for (uint32_t id : {0xFF00113Cu, 0xFF001159u}) {
      const auto heard = engine.Of(id);
      if (id != c.sent) {
        EXPECT_TRUE(heard.empty()) << id;
        continue;
      }
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].b, c.value);
    }
  }
  // Yes to the news question runs the news command and is claimed.
  manager->commands.clear();
  FakePane news(static_cast<PaneId>(3000000738u));
  EXPECT_EQ(Send(0xFF00112Eu, Ptr(&news), 1), 0);
  EXPECT_EQ(manager->CommandIds(), std::vector<uint32_t>{0xB2DFA0C2u});
  EXPECT_FALSE(listener->Heard(0xFF00112Eu));
}

TEST_F(NotificationsTest, TheConvertQuestionIsAYesNoDialogWithLineBreaks) {
  // The @ in the application string marks where the line breaks; it arrives in the dialog as a
  // newline.
  SetAppString(3000000475u, u"Convert the layer?@It keeps its paint.");
  EXPECT_EQ(Send(0xFF00113Bu, 0, 0, 0), 0);
  EXPECT_FALSE(listener->Heard(0xFF00113Bu));
  ASSERT_EQ(manager->dialogs.size(), 1u);
  // The dialog carries the id under which its answer comes back, the same 3000000474 whose answers
  // are mapped to 0xFF00113C.
  EXPECT_EQ(manager->dialogs[0].questionId, 3000000474u);
  EXPECT_EQ(manager->dialogs[0].text, u"Convert the layer?\nIt keeps its paint.");
  // The order of the buttons counts as well, since the vectors are compared element by element.
  EXPECT_EQ(manager->dialogs[0].buttons,
            (std::vector<uint32_t>{3000000476u, 3000000016u, 3000000014u}));
}

TEST_F(NotificationsTest, InterfaceValuesAreAskedAndSet) {
  struct Case {
    uint32_t message;
    // A pointer to member lets one loop check the message against the very field it should change.
    uint32_t UiManagerSettings::*field;
  };
  const Case cases[] = {
      {0xFF001078u, &UiManagerSettings::stylusInput},
      {0xFF001079u, &UiManagerSettings::wintabInput},
      {0xFF001110u, &UiManagerSettings::swatchDisplayMode},
      {0xFF001123u, &UiManagerSettings::exchangedValue},
      {0xFF001124u, &UiManagerSettings::stylePage},
  };
  for (const Case& c : cases) {
    uint32_t value = 6;
    EXPECT_EQ(Send(c.message, 0, Ptr(&value), 1), 0);
    EXPECT_EQ(manager->Settings().*c.field, 6u) << std::hex << c.message;
    EXPECT_TRUE(listener->Heard(c.message)) << "goes on";
    // Written directly to a value the message never sent, so the get must read the field and
    // cannot merely return the earlier 6.
    manager->Settings().*c.field = 3;
    value = 0;
    EXPECT_EQ(Send(c.message, 0, Ptr(&value), 0), 0);
    EXPECT_EQ(value, 3u);
  }
  // The accent colour: a get ends there, a set is stored opaque and goes on.
  uint32_t colour = 0x12345678u;
  EXPECT_EQ(Send(0xFF001122u, 0, Ptr(&colour), 1), 0);
  // The top byte is replaced by FF whatever was sent: 0x12345678 is kept as 0xFF345678.
  EXPECT_EQ(manager->Settings().accentColour, 0xFF345678u);
  EXPECT_TRUE(listener->Heard(0xFF001122u));
  colour = 0;
  EXPECT_EQ(Send(0xFF001122u, 0, Ptr(&colour), 0), 0);
  EXPECT_EQ(colour, 0xFF345678u);
  EXPECT_FALSE(listener->Heard(0xFF001122u));

  // Raised by hand so that the message has something to lower; it clears the mark and is claimed.
  manager->settingsSaved = 1;
  EXPECT_EQ(Send(0xFF00001Eu, 0, 0), 0);
  EXPECT_EQ(manager->settingsSaved, 0u);
  EXPECT_FALSE(listener->Heard(0xFF00001Eu));

  EXPECT_EQ(Send(0xFF001111u, Ptr(manager.get()), 77), 0);
  // The sender in a decides: the same message from another object is not passed on, so 78 never
  // reaches the engine.
  EXPECT_EQ(Send(0xFF001111u, Ptr(&engine), 78), 0);
  const auto passed = engine.Of(0xFF001174u);
  ASSERT_EQ(passed.size(), 1u) << "only the manager's own";
  EXPECT_EQ(passed[0].b, 77u);
}

TEST_F(NotificationsTest, AdjustmentRequestsMakeTheirPanes) {
  Register({122120, 122121, 122122});
  // The second number is the kind of adjustment; the cases below change only that one.
  uint32_t request[2] = {0, 1};
  EXPECT_EQ(Send(0xFF00110Cu, Ptr(request), 1), 0);
  EXPECT_EQ(manager->ListedPaneCount(), 0) << "kind 1 shows nothing";
  struct Case {
    uint32_t kind;
    PaneId pane;
  };
  // Kinds map to panes out of order: 0 makes 122121, 2 makes 122120 and 3 makes 122122.
  for (const Case& c : {Case{0, 122121}, Case{2, 122120}, Case{3, 122122}}) {
    request[1] = c.kind;
    EXPECT_EQ(Send(0xFF00110Cu, Ptr(request), 1), 0);
    EXPECT_NE(Pane(c.pane), nullptr) << c.kind;
    EXPECT_TRUE(listener->Heard(0xFF00110Cu));
  }
  EXPECT_EQ(manager->ListedPaneCount(), 3);
  // The named ones without their parameters, or with flag 0, make nothing more.
  ASSERT_EQ(manager->RetirePane(Pane(122120)), kStatusOk);
  EXPECT_EQ(Send(0xFF00110Au, Ptr(request), Ptr(request), 0), 0);
  EXPECT_EQ(Send(0xFF00110Au, 0, Ptr(request), 1), 0);
  EXPECT_EQ(Pane(122120), nullptr);
  // The request still holds kind 3 from the loop, yet 122120 appears: this message names its pane
  // by its own id.
  EXPECT_EQ(Send(0xFF00110Au, Ptr(request), Ptr(request), 1), 0);
  EXPECT_NE(Pane(122120), nullptr);
}

TEST_F(NotificationsTest, HideRecordsAreClampedAndAPointOnTheEdgeHidesItsPane) {
  Register({113001, 119001});
  CKV3UIBaseObject* layers = manager->GetPanel(113001, nullptr, 1, root);
  CKV3UIBaseObject* swatches = manager->GetPanel(119001, nullptr, 1, root);
  ASSERT_NE(layers, nullptr);
  ASSERT_NE(swatches, nullptr);
  auto* layerPane = dynamic_cast<FakePane*>(layers);
  auto* swatchPane = dynamic_cast<FakePane*>(swatches);
  // The panes have to be open, or the samples that hide nothing could not be told from those that
  // do.
  ASSERT_EQ(layerPane->Open(0, 1, 0, nullptr), kStatusOk);
  ASSERT_EQ(swatchPane->Open(0, 1, 0, nullptr), kStatusOk);

  // Kept and clamped; empty ones, paneless ones dropped.
  ASSERT_EQ(manager->AddHideRecord(new CKV3PanelHideData{layers, {-20, -5, 60, 40}}), kStatusOk);
  ASSERT_EQ(manager->AddHideRecord(new CKV3PanelHideData{swatches, {700, 500, 900, 700}}),
            kStatusOk);
  // Left and right are both 10, so the rectangle has no width and is dropped, though the call
  // still answers kStatusOk.
  ASSERT_EQ(manager->AddHideRecord(new CKV3PanelHideData{swatches, {10, 10, 10, 90}}), kStatusOk);
  ASSERT_EQ(manager->AddHideRecord(new CKV3PanelHideData{nullptr, {10, 10, 90, 90}}), kStatusOk);
  ASSERT_EQ(manager->AddHideRecord(nullptr), kStatusOk);
  EXPECT_EQ(manager->HideRecordCount(), 2);

  struct Sample {
    float x, y;
    bool layersHidden, swatchesHidden;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Sample samples[] = {
      {60.5f, 10.0f, false, false},                              // rounds to 61: outside
      {nan, 10.0f, false, false},                                // a damaged sample hides nothing
      {1e30f, 10.0f, false, false}, {60.4f, 0.0f, true, false},  // (60, 0): the clamped corner
      {800.0f, 600.0f, true, true},                              // the clamped far corner
  };
  // The samples build on one another: a pane hidden by one stays hidden for the next, so the
  // layers hidden at (60, 0) are still expected hidden at the far corner, which lies outside their
  // record.
  for (const Sample& s : samples) {
    const float pen[2] = {s.x, s.y};
    EXPECT_EQ(Send(0xFF00000Fu, 0, Ptr(pen)), 0);
    EXPECT_TRUE(listener->Heard(0xFF00000Fu));
    EXPECT_EQ(!layerPane->Shown(), s.layersHidden) << s.x;
    EXPECT_EQ(!swatchPane->Shown(), s.swatchesHidden) << s.x;
  }
  // A record is used up when it hides its pane; both panes have been hidden, so none is left.
  EXPECT_EQ(manager->HideRecordCount(), 0);
  EXPECT_EQ(manager->HiddenPaneCount(), 2);

  // This record never meets a pen sample, so its removal below shows that showing the panes again
  // drops unused records too.
  ASSERT_EQ(manager->AddHideRecord(new CKV3PanelHideData{layers, {0, 0, 10, 10}}), kStatusOk);
  EXPECT_EQ(Send(0xFF000011u, 0, 0), 0);
  EXPECT_TRUE(listener->Heard(0xFF000011u));
  EXPECT_TRUE(layerPane->Shown());
  EXPECT_TRUE(swatchPane->Shown());
  EXPECT_EQ(manager->HiddenPaneCount(), 0);
  EXPECT_EQ(manager->HideRecordCount(), 0) << "every record goes";

  // Without a backdrop nothing is kept.
  manager->SetBackdrop(nullptr);
  ASSERT_EQ(manager->AddHideRecord(new CKV3PanelHideData{layers, {0, 0, 10, 10}}), kStatusOk);
  EXPECT_EQ(manager->HideRecordCount(), 0);
}

// The pod manager's side of hiding: the points it is asked about and the show-again calls.
class FakePods : public CKV3UIBaseObject, public PodHiding {
 public:
  // Points arrive already rounded to whole numbers; keeping them in order lets the test check the
  // rounding and see which samples were passed on.
  void HidePodAt(IPoint point) override { points.push_back(point); }
  void ShowHiddenPods() override { ++shown; }
  std::vector<IPoint> points;
  int shown = 0;
};

TEST_F(NotificationsTest, ThePodsGetOutOfTheWayWithThePanels) {
  // Only the pods' row: rows an earlier start-up filled would make managers this world lacks.
  for (size_t slot = 0; slot < kUiManagerSlots; ++slot)
    SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
  SetUiManagerMaker(UiManagerSlot::kPod,
                    [](CKV3UIManager&) -> CKV3UIBaseObject* { return new FakePods(); });
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  // The manager keeps its parts as CKV3UIBaseObject, so the cast back proves that the pod row's
  // maker was the one used.
  auto* pods = dynamic_cast<FakePods*>(manager->GetManager(UiManagerSlot::kPod));
  ASSERT_NE(pods, nullptr);
  // Halves round away from zero, so 10.5 gives 11 and -2.5 gives -3, while -0.4 gives 0 and 7.49
  // gives 7. The infinite x has no whole number to round to, so three samples leave two points.
  const float samples[][2] = {
      {10.5f, -2.5f}, {std::numeric_limits<float>::infinity(), 4.0f}, {-0.4f, 7.49f}};
  for (const auto& pen : samples) EXPECT_EQ(Send(0xFF00000Fu, 0, Ptr(pen)), 0);
  ASSERT_EQ(pods->points.size(), 2u) << "a sample without a place asks nothing";
  EXPECT_EQ(pods->points[0].x, 11);
  EXPECT_EQ(pods->points[0].y, -3) << "half away from zero";
  EXPECT_EQ(pods->points[1].x, 0);
  EXPECT_EQ(pods->points[1].y, 7);
  EXPECT_EQ(Send(0xFF000011u, 0, 0), 0);
  // One message that shows the panes again makes one call to the pods, even though no panel had
  // been hidden here.
  EXPECT_EQ(pods->shown, 1);
  // Taken out before the refill, so no row goes on making FakePods for later tests in the same
  // process.
  SetUiManagerMaker(UiManagerSlot::kPod, nullptr);
  // The rows the start-up wiring fills, back as it leaves them.
  RegisterUiDataMakers();
  RegisterLibraryMakers();
}

}  // namespace uimnotifytest
