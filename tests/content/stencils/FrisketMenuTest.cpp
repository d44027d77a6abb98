// The stencil's popup menu and its own messages, over the real stencil manager: each change
// goes out as the engine request the manager applies, so the engine here hands it on to the
// manager as the engine's chain hands it to the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "FakeStencilHost.h"
#include "StencilWindow.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"

namespace frisket_menu_test {

// Stands in for the application's keyboard and pointer: a test sets the flags and the stencil
// reads them through the usual queries.
class MenuApp final : public CApp {
 public:
  // Only key code 0x20 is ever reported as down, and only while the flag is set.
  uint32_t IsKeyDown(uint32_t key) override { return key == 0x20 && space ? 1u : 0u; }
  uint32_t IsAltDown() override { return alt ? 1u : 0u; }
  uint32_t IsControlDown() override { return control ? 1u : 0u; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  bool space = false, alt = false, control = false;
  IPoint pointer{5, 5};
};

// Plays the engine between stencil and manager. It notes every message, answers the canvas and
// tool queries itself, and passes stencil requests to the manager, whose result it returns; other
// messages get 0.
class ChainEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // Noted before being handed on, so a message sent while the manager handles a request comes
    // after that request in the list.
    ids.push_back(id);
    // The query passes the address of the asker's pointer in b, which is written only once a
    // canvas has been set.
    if (id == kMsgFrisketAskCanvas && canvas) {
      *reinterpret_cast<CCanvas**>(b) = canvas;
      return 1;
    }
    if (id == kMsgFrisketToolQuery && b) {
      *reinterpret_cast<uint32_t*>(b) = tool;
      return 1;
    }
    // Forwarding goes by a range of ids. A request numbered outside
    // kMsgFrisketMode..kMsgFrisketScaleReset would be noted here but would not reach the manager,
    // so its test would see no change.
    if (ui && id >= kMsgFrisketMode && id <= kMsgFrisketScaleReset)
      return ui->HandleMessage(id, a, b, flag);
    return 0;
  }
  int Count(uint32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
  CCanvas* canvas = nullptr;
  // Null until the manager has been initialised; until then requests are noted but not passed on.
  gCCmdTarget* ui = nullptr;
  uint32_t tool = 0;
  std::vector<uint32_t> ids;
};

// The interface's commands: removal as the UI manager runs it, the prompt noted.
class CommandHost final : public UiHost {
 public:
  // For 0xB2DFA1B8 the parameters pointer is the stencil itself and goes to the manager as the one
  // to remove. For 0xB2DFA199 it is the prompt's setup, of which the default text and the sender
  // are kept for the test to check.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back(id);
    if (id == 0xB2DFA1B8u && stencils)
      (void)stencils->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(parameters),
                                    1);
    if (id == 0xB2DFA199u && parameters) {
      prompt = static_cast<CKV3StringPromptSetup*>(parameters)->defaultText;
      promptOwner = sender;
    }
    return 0;
  }
  // Must be set before a removal is chosen, otherwise the command is only noted.
  CKV3FrisketManager* stencils = nullptr;
  std::vector<uint32_t> commands;
  gCString prompt;
  gCCmdTarget* promptOwner = nullptr;
};

// Reports a fixed state of 1 and keeps each show or hide in the order it arrives. The stencil
// pointers are only compared, not owned.
class ShowRecorder final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return 1; }
  void RecordShowFrisket(CFrisketWidget* stencil, uint32_t visible) override {
    shown.push_back({stencil, visible});
  }
  struct Shown {
    CFrisketWidget* stencil;
    uint32_t visible;
  };
  std::vector<Shown> shown;
};

class FrisketMenu : public ::testing::Test {
 protected:
  // The order matters: the command target and host are in place before the window and manager are
  // built, and the engine knows the canvas before Init, so a canvas query can be answered from the
  // start. The manager is linked back only after Init has succeeded.
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<MenuApp>();
    SetEngineCommandTarget(&engine);
    SetUiHost(&host);
    ASSERT_EQ(window.Make(), kStatusOk);
    canvas = window.canvas.get();
    root = window.root.get();
    container = window.container;
    engine.canvas = canvas;
    manager = std::make_unique<CKV3FrisketManager>();
    ASSERT_EQ(manager->Init(root), kStatusOk);
    manager->SetScriptManager(&recorder);
    engine.ui = manager.get();
    host.stencils = manager.get();
    IPoint at{500, 300};
    // The mask is a ramp from 0 to 59 x 4 = 236, which stays within a byte.
    bitmap = manager->AddFrisket(MakeMask(60, 40, [](int x, int) { return x * 4; }), 0, 0, at,
                                 gCString());
    IPoint at2{700, 500};
    // With no image and both numbers at 1 instead of 0, AddFrisket gives the stencil used here as
    // the ruler.
    ruler = manager->AddFrisket(nullptr, 1, 1, at2, gCString());
    ASSERT_TRUE(bitmap && ruler);
  }
  // Undoes SetUp from the inside out: the stencils go while their manager and window still exist,
  // then the manager, then the window. The global pointers are set to null so that the next test
  // does not meet objects of this one.
  void TearDown() override {
    manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    manager.reset();
    window.Clear();
    SetUiHost(nullptr);
    SetEngineCommandTarget(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  // Sends the choice as the popup would: the menu's id goes in the first argument and the item's
  // id in the second.
  int64_t Choose(CFrisketWidget* s, uint32_t menu, uint32_t item) {
    return s->HandleMessage(kMsgFrisketMenuChoice, menu, item, 1);
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<MenuApp> app;
  ChainEngine engine;
  CommandHost host;
  ShowRecorder recorder;
  StencilWindow window;
  CBackdrop* root = nullptr;
  CWidget* container = nullptr;
  CCanvas* canvas = nullptr;
  std::unique_ptr<CKV3FrisketManager> manager;
  // Both stencils belong to the manager's list; a pointer is dead once its stencil has been
  // removed.
  CFrisketWidget* bitmap = nullptr;
  CFrisketWidget* ruler = nullptr;
};

TEST_F(FrisketMenu, ModesMirrorsAndInvertGoAsRequests) {
  // The columns hold the whole state after the item, not just the part that changed, so an item
  // that disturbs another setting fails too.
  struct Row {
    uint32_t item;
    uint32_t message;
    uint32_t mode, mirrorH, mirrorV, inverted;
  };
  // From mode 0, unmirrored: each row's state after its item.
  const Row rows[] = {
      {3000000349u, kMsgFrisketMode, 1, 0, 0, 0},    {3000000351u, kMsgFrisketMode, 2, 0, 0, 0},
      {3000000350u, kMsgFrisketMode, 0, 0, 0, 0},    {3000000352u, kMsgFrisketMirrorH, 0, 1, 0, 0},
      {3000000353u, kMsgFrisketMirrorV, 0, 1, 1, 0}, {3000000354u, kMsgFrisketInvert, 0, 1, 1, 1},
      {3000000352u, kMsgFrisketMirrorH, 0, 0, 1, 1},
  };
  // The state carries over from row to row. Item 3000000352 appears twice: the first time it turns
  // the horizontal mirror on, the last time off again, while the vertical mirror and the inversion
  // stay at 1.
  for (const Row& row : rows) {
    // Cleared for each row, so the counts below belong to this one item.
    engine.ids.clear();
    EXPECT_EQ(Choose(bitmap, kFrisketMenu, row.item), kStatusHandled);
    EXPECT_EQ(engine.Count(row.message), 1) << row.item;
    EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1) << row.item;  // the undo state first
    EXPECT_EQ(bitmap->GetMode(), row.mode) << row.item;
    EXPECT_EQ(bitmap->GetMirrorH(), row.mirrorH) << row.item;
    EXPECT_EQ(bitmap->GetMirrorV(), row.mirrorV) << row.item;
    EXPECT_EQ(bitmap->GetInverted(), row.inverted) << row.item;
  }
  // The mode it has already: nothing is sent.
  engine.ids.clear();
  // The rows end in mode 0, which this item asks for. An empty list also means that no undo notice
  // went out for a change that did not happen.
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000350u), kStatusHandled);
  EXPECT_TRUE(engine.ids.empty());
  // Another menu, or no such item: nothing.
  EXPECT_EQ(Choose(bitmap, 0xC7FFu, 3000000349u), kStatusHandled);
  // Unknown menus and items are still answered as handled; only the missing messages show that
  // they were ignored.
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 12345u), kStatusHandled);
  EXPECT_TRUE(engine.ids.empty());
  // Item 3000000349 would have set mode 1 had it come with the stencil's own menu.
  EXPECT_EQ(bitmap->GetMode(), 0u);
}

// One item does both: it flips the visibility, so the first choice hides the stencil and the
// second shows it again.
TEST_F(FrisketMenu, HidingFromTheMenuIsNotedAndRecorded) {
  engine.ids.clear();
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000358u), kStatusHandled);
  EXPECT_EQ(bitmap->IsVisible(), 0u);
  // Counted before the second choice, so this one notice belongs to the hiding.
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000358u), kStatusHandled);
  EXPECT_EQ(bitmap->IsVisible(), 1u);
  // Both choices reach the script recorder with the new visibility: 0 first, then 1.
  ASSERT_EQ(recorder.shown.size(), 2u);
  EXPECT_EQ(recorder.shown[0].stencil, bitmap);
  EXPECT_EQ(recorder.shown[0].visible, 0u);
  EXPECT_EQ(recorder.shown[1].visible, 1u);
}

TEST_F(FrisketMenu, ScaleAndPinGoBackAndTheRotationIsAskedFor) {
  // Scale and rotation are set by sending the manager its messages directly, each with a pair of
  // stencil and value, so the menu items have something to reset or to show.
  FrisketPair scale{bitmap, 0, 2.5f};
  ASSERT_EQ(manager->HandleMessage(kMsgFrisketScale, 0, reinterpret_cast<uint64_t>(&scale), 1), 0);
  bitmap->SetPinOffset({12.0f, -7.0f});
  FrisketPair turn{bitmap, 0, 0.3f};
  ASSERT_EQ(manager->HandleMessage(kMsgFrisketRotation, 0, reinterpret_cast<uint64_t>(&turn), 1),
            0);
  // Item 3000000360 puts the scale back to 1, and item 3000000361 below moves the pin back to the
  // centre offset (0, 0).
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000360u), kStatusHandled);
  EXPECT_FLOAT_EQ(bitmap->GetScale(), 1.0f);
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000361u), kStatusHandled);
  EXPECT_EQ(bitmap->GetPinOffset(), (FPoint{0.0f, 0.0f}));
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000362u), kStatusHandled);
  EXPECT_EQ(host.prompt, gCString(u"108"));  // 0.3 of a turn in whole degrees
  EXPECT_EQ(host.promptOwner, static_cast<gCCmdTarget*>(bitmap));
  // The prompt's answers, clamped to 0-360 degrees; a whole turn is none.
  struct Row {
    const char16_t* text;
    float turns;
  };
  // Answers are clamped, not wrapped: 400 becomes 360, a whole turn, and so 0, where wrapping
  // would give 40 degrees. -20 becomes 0, and 90 / 360 = 0.25.
  const Row rows[] = {{u"90", 0.25f}, {u"400", 0.0f}, {u"-20", 0.0f}, {u"180", 0.5f}};
  for (const Row& row : rows) {
    const gCString text(row.text);
    // The answer carries the address of a string that lives for one pass of the loop, so the
    // stencil has to use it within the call.
    bitmap->HandleMessage(kMsgFrisketRotationAnswer, 0, reinterpret_cast<uint64_t>(&text), 1);
    EXPECT_FLOAT_EQ(bitmap->GetRotation(), row.turns) << row.turns;
  }
}

TEST_F(FrisketMenu, RulerUnitsChangeOnlyOnARuler) {
  struct Row {
    uint32_t menu, item, first, second;
  };
  // Starting from units 0 and 1, each row holds both edges' units after its item, and the next row
  // goes on from there. An item changes just the edge its menu belongs to; a first-edge item sent
  // with the second menu leaves both alone.
  const Row rows[] = {{kRulerFirstUnitsMenu, 3000000720u, 3, 1},
                      {kRulerFirstUnitsMenu, 3000000722u, 0, 1},
                      {kRulerSecondUnitsMenu, 3000000725u, 0, 2},
                      {kRulerSecondUnitsMenu, 3000000719u, 0, 2},  // a first-edge item
                      {kRulerSecondUnitsMenu, 3000000723u, 0, 1}};
  ruler->SetUnits(0, 1);
  for (const Row& row : rows) {
    EXPECT_EQ(Choose(ruler, row.menu, row.item), kStatusHandled);
    EXPECT_EQ(ruler->GetFirstUnits(), row.first) << row.item;
    EXPECT_EQ(ruler->GetSecondUnits(), row.second) << row.item;
  }
  // A bitmap stencil has a units value as well; the choice is answered as handled but must leave
  // it unchanged.
  const uint32_t first = bitmap->GetFirstUnits();
  EXPECT_EQ(Choose(bitmap, kRulerFirstUnitsMenu, 3000000720u), kStatusHandled);
  EXPECT_EQ(bitmap->GetFirstUnits(), first);
}

TEST_F(FrisketMenu, RemovingFromTheMenuRunsTheCommand) {
  // Read beforehand, because the stencil no longer exists after the choice.
  const uint32_t id = bitmap->GetId();
  // The stencil does not remove itself: it runs a command, and the host hands it to the manager as
  // kMsgFrisketRemove.
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000348u), kStatusHandled);
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0], 0xB2DFA1B8u);
  EXPECT_EQ(manager->GetFrisket(id), nullptr);
  EXPECT_EQ(manager->GetFrisketCount(), 1);
  // Cleared so that nothing later uses the removed stencil.
  bitmap = nullptr;
}

TEST_F(FrisketMenu, TheCursorQueryFollowsKeysAndTools) {
  struct Row {
    bool space, alt, control;
    uint32_t tool, cursor;
  };
  // Keys win over the tool, and Alt wins over Control. Without a key the tool decides: 4910, 4911
  // and 4912 give the same cursors as Space, Alt and Control (35, 40 and 42), and tool 0 gives
  // kFrisketNoCursor.
  const Row rows[] = {
      {true, false, false, 4912, 35},  // Space over the zoom tool still pans
      {false, true, false, 0, 40},     {false, false, true, 0, 42},
      {false, false, false, 4910, 35}, {false, false, false, 4911, 40},
      {false, false, false, 4912, 42}, {false, false, false, 0, kFrisketNoCursor},
      {false, true, true, 0, 40},
  };
  for (const Row& row : rows) {
    app->space = row.space;
    app->alt = row.alt;
    app->control = row.control;
    engine.tool = row.tool;
    // Preset to 7 so that a query left unanswered can be told from one that wrote a cursor.
    uint32_t cursor = 7;
    bitmap->HandleMessage(kMsgFrisketCursorQuery, reinterpret_cast<uint64_t>(bitmap),
                          reinterpret_cast<uint64_t>(&cursor), 0);
    EXPECT_EQ(cursor, row.cursor) << row.tool << row.space << row.alt << row.control;
  }
  // Asked of another widget, it answers nothing.
  uint32_t cursor = 7;
  // The first argument names the widget being asked about. The bitmap receives the message but the
  // ruler is named, so the 7 must survive.
  bitmap->HandleMessage(kMsgFrisketCursorQuery, reinterpret_cast<uint64_t>(ruler),
                        reinterpret_cast<uint64_t>(&cursor), 0);
  EXPECT_EQ(cursor, 7u);
}

// The toolbox and the library items go to the interface's host; without a library the add is
// not offered.
class ToolboxHost final : public StencilUiHost {
 public:
  void AddStencilToToolbox(uint32_t stencilId) override { toolbox.push_back(stencilId); }
  // Only counts the calls and reports success, which is enough to show whether the library was
  // asked.
  gCStatus ShowAddToLibrary(CKV3ResourceCollection*, const gCString&, const gCString&, uint32_t,
                            gCCmdTarget*) override {
    ++libraryAsks;
    return kStatusOk;
  }
  std::vector<uint32_t> toolbox;
  int libraryAsks = 0;
};

TEST_F(FrisketMenu, TheToolboxItemHandsTheStencilsIdToTheInterface) {
  ToolboxHost toolbox;
  // The host is a global pointer to a local object, so it has to be set back to null before the
  // test ends.
  SetStencilUiHost(&toolbox);
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000691u), kStatusHandled);
  EXPECT_EQ(Choose(ruler, kRulerMenu, 3000000691u), kStatusHandled);
  // The same item id works from the bitmap's menu and from the ruler's, and the ids arrive in the
  // order of the choices.
  EXPECT_EQ(toolbox.toolbox, (std::vector<uint32_t>{bitmap->GetId(), ruler->GetId()}));
  // This manager was made without an interface: it has no library to add to.
  ASSERT_EQ(manager->GetLibrary(), nullptr);
  // The item is still answered as handled, but with no library the interface must not be asked.
  EXPECT_EQ(Choose(bitmap, kFrisketMenu, 3000000355u), kStatusHandled);
  EXPECT_EQ(toolbox.libraryAsks, 0);
  // Menus that are not the stencil's own do nothing.
  EXPECT_EQ(Choose(bitmap, 0xC7FF, 3000000691u), kStatusHandled);
  EXPECT_EQ(toolbox.toolbox.size(), 2u);
  EXPECT_TRUE(host.commands.empty());
  SetStencilUiHost(nullptr);
}

}  // namespace frisket_menu_test
