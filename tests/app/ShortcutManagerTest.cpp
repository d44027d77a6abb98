// The binding table, its lookups, the key names and the key hook.
#include <gtest/gtest.h>

#include "app/CKV3ShortcutHandler.h"
#include "app/CKV3ShortcutManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "tests/app/ShortcutTestWorld.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

using kbworld::Units;

// Builds a binding, or a probe for a lookup when no command is given. The order is ctrl, shift,
// alt. The caseless flag is not worked out from the key here.
CShortcutKeyData Key(int32_t key, uint32_t ctrl = 0, uint32_t shift = 0, uint32_t alt = 0,
                     uint32_t command = kNoShortcutCommand) {
  CShortcutKeyData data;
  data.key = key;
  data.ctrl = ctrl;
  data.shift = shift;
  data.alt = alt;
  data.command = command;
  return data;
}

uint32_t Command(const char16_t* name) { return FindCommandByName(gCString(name)); }

class ShortcutTable : public kbworld::ShortcutWorld {
 protected:
  // Puts copies of the bindings into the manager's table.
  void Bind(std::initializer_list<CShortcutKeyData> bindings) {
    // The elements of an initializer list are const, while the array takes pointers to non-const
    // bindings. These copies may end with this function because SetBindings makes its own.
    std::vector<CShortcutKeyData> copies(bindings);
    gCArray<CShortcutKeyData*> array;
    for (CShortcutKeyData& binding : copies) ASSERT_EQ(array.Add(&binding), kStatusOk);
    ASSERT_EQ(manager.SetBindings(&array), kStatusOk);
  }
  CKV3ShortcutManager manager;
};

TEST(ShortcutKeyData, CaselessCharacters) {
  // Only the letters answer 0. Digits, punctuation, space and control codes have no other case and
  // answer 1.
  const struct {
    int32_t character;
    uint32_t caseless;
  } cases[] = {{'a', 0}, {'Z', 0}, {'5', 1}, {',', 1}, {'+', 1}, {8, 1}, {127, 1}, {' ', 1}};
  for (const auto& c : cases) EXPECT_EQ(IsCaselessChar(c.character), c.caseless) << c.character;
}

TEST(CommandFilter, ListableCommands) {
  // Each refused command is tested beside a neighbour that is allowed, such as 0xB2DFA048 and
  // 0xB2DFA04A around 0xB2DFA049, so that a filter taking in too wide a range is noticed.
  const struct {
    uint32_t command;
    bool listable;
  } cases[] = {
      {0xB2DFA049u, false}, {0xB2DFA0C2u, false}, {0xB2DFA16Eu, false}, {0xB2DFA16Fu, false},
      {0xB2DFA1E3u, false}, {0xB2DFA1E5u, false}, {0xB2DFA1E7u, false}, {0xB2DFA048u, true},
      {0xB2DFA04Au, true},  {0xB2DFA1E4u, true},  {0xB2DFA16Du, true},  {0xB2DFA0C1u, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsCommandListable(c.command), c.listable) << std::hex << c.command;
}

TEST_F(ShortcutTable, FileKeyNamesBothWays) {
  // The function keys lie in one run, F1 at -248 up to F12 at -237, so Fn is n - 249: F5 is -244.
  const struct {
    const char16_t* name;
    int32_t key;
  } names[] = {{u"TAB", 9},     {u"ENTER", 13},  {u"PAGEUP", -250}, {u"PAGEDOWN", -249},
               {u"HOME", -252}, {u"END", -251},  {u"DELETE", 127},  {u"F1", -248},
               {u"F2", -247},   {u"F12", -237},  {u"UP", -254},     {u"DOWN", -253},
               {u"LEFT", -256}, {u"RIGHT", -255}};
  for (const auto& n : names) {
    EXPECT_EQ(CKV3ShortcutManager::KeyCodeFromName(gCString(n.name)), n.key)
        << Units(gCString(n.name)).size();
    EXPECT_EQ(Units(CKV3ShortcutManager::FileKeyName(n.key)), n.name);
  }
  // Exact text only; the unnamed entry and characters are no key names.
  for (const char16_t* none : {u"tab", u"NOKEY", u"X", u"", u"F13", u"TAB "})
    EXPECT_EQ(CKV3ShortcutManager::KeyCodeFromName(gCString(none)), -1);
  // Letters come out in upper case and other characters as they are, which is why a binding read
  // as "Key=z" is saved as "Key=Z".
  EXPECT_EQ(Units(CKV3ShortcutManager::FileKeyName('a')), u"A");
  EXPECT_EQ(Units(CKV3ShortcutManager::FileKeyName('+')), u"+");
  EXPECT_EQ(Units(CKV3ShortcutManager::FileKeyName(',')), u",");
  // The word for key 13. A named key whose text is missing gives an empty name and no substitute.
  DropString(242);
  EXPECT_EQ(Units(CKV3ShortcutManager::FileKeyName(13)), u"");
}

TEST_F(ShortcutTable, DisplayNames) {
  // The modifiers always appear as Ctl, Shf, Alt, whichever are set. The texts are not those of
  // the shortcut file, which has DELETE where this shows Del.
  const struct {
    CShortcutKeyData binding;
    const char16_t* shown;
  } cases[] = {
      {Key('A', 1, 1, 0), u"Ctl+Shf+A"},
      {Key('a', 0, 1, 1), u"Shf+Alt+A"},
      {Key('+', 1), u"Ctl++"},
      {Key(-244, 0, 0, 1), u"Alt+F5"},
      {Key(127), u"Del"},
      {Key(kKeyCodeLeft, 1, 1, 1), u"Ctl+Shf+Alt+Left"},
  };
  for (const auto& c : cases) EXPECT_EQ(Units(CKV3ShortcutManager::KeyName(&c.binding)), c.shown);
  EXPECT_EQ(Units(CKV3ShortcutManager::KeyName(nullptr)), u"");
  // A missing modifier text falls back to the built-in one; a missing key text empties it all.
  DropString(3000000026u);
  const CShortcutKeyData ctrlA = Key('A', 1);
  // The string just dropped held "Ctl"; the built-in text is "Ctrl".
  EXPECT_EQ(Units(CKV3ShortcutManager::KeyName(&ctrlA)), u"Ctrl+A");
  const CShortcutKeyData tab = Key(kKeyCodeTab, 1, 1);
  DropString(3000000029u);
  // Both modifiers are set, but they are not shown alone: without a text for the key there is no
  // "Ctrl+Shf+" left over.
  EXPECT_EQ(Units(CKV3ShortcutManager::KeyName(&tab)), u"");
}

TEST_F(ShortcutTable, BackspaceFindsTheDeleteBinding) {
  const uint32_t clear = Command(u"Clear Layer");
  ASSERT_NE(clear, kNoCommand);
  // The second binding differs from the first in its Ctrl as well as its key, so a match through
  // it could not be mistaken for one through Delete.
  Bind({Key(kKeyCodeDelete, 0, 0, 0, clear), Key(kKeyCodeBackspace, 1, 0, 0, clear)});
  EXPECT_EQ(manager.FindCommandForKey(Key(kKeyCodeDelete)), clear);
  EXPECT_EQ(manager.FindCommandForKey(Key(kKeyCodeBackspace)), clear);
  // A binding of 8 itself never matches: the probe's 8 is read as 127.
  EXPECT_EQ(manager.FindCommandForKey(Key(kKeyCodeBackspace, 1)), kNoShortcutCommand);
  // Modifiers must match exactly; an extra Shift is enough to miss the binding.
  EXPECT_EQ(manager.FindCommandForKey(Key(kKeyCodeDelete, 0, 1)), kNoShortcutCommand);
}

TEST_F(ShortcutTable, FirstBindingInTableOrderWins) {
  const uint32_t undo = Command(u"Undo"), redo = Command(u"Redo");
  // Ctrl+Z is bound twice and Redo has two keys, so the order decides both which command a key
  // runs and which key a command shows.
  Bind({Key('Z', 1, 0, 0, undo), Key('Z', 1, 0, 0, redo), Key('Y', 1, 0, 0, redo)});
  EXPECT_EQ(manager.FindCommandForKey(Key('Z', 1)), undo);
  // 2 says the key was used up, 0 that no binding matched it.
  EXPECT_EQ(manager.RunShortcut(Key('Z', 1)), 2u);
  EXPECT_EQ(host.commands, std::vector<uint32_t>{undo});
  ASSERT_NE(manager.FindBindingForCommand(redo), nullptr);
  // The first binding of Redo is reported even though pressing Ctrl+Z runs Undo: the search by
  // command does not look at whether an earlier binding hides it.
  EXPECT_EQ(manager.FindBindingForCommand(redo)->key, 'Z');
  gCArray<CShortcutKeyData*> both;
  ASSERT_EQ(manager.GetBindingsForCommand(redo, &both), kStatusOk);
  ASSERT_EQ(both.Count(), 2);
  EXPECT_EQ(both[0]->key, 'Z');
  EXPECT_EQ(both[1]->key, 'Y');
  // Outside the user commands.
  EXPECT_EQ(manager.FindBindingForCommand(0xB2DFA171u), nullptr);
  EXPECT_EQ(manager.GetBindingsForCommand(0xB2DFA03Fu, &both), kStatusBadParameter);
  // A refused call leaves the caller's array as it was, here with the two entries from before.
  EXPECT_EQ(both.Count(), 2);
  EXPECT_EQ(manager.RunShortcut(Key('Q')), 0u);
}

// The user commands run from 0xB2DFA040 to 0xB2DFA170, both ends included.
TEST_F(ShortcutTable, TheUserCommandsHoldBothEndsOfTheirRange) {
  const struct {
    uint32_t command;
    bool user;
  } cases[] = {
      {0xB2DFA03Fu, false}, {0xB2DFA040u, true}, {0xB2DFA170u, true}, {0xB2DFA171u, false}};
  // The two commands outside the range are bound as well, so when they are not found it is the
  // range check that turned them away and not a missing binding.
  Bind({Key('A', 1, 0, 0, cases[0].command), Key('B', 1, 0, 0, cases[1].command),
        Key('C', 1, 0, 0, cases[2].command), Key('D', 1, 0, 0, cases[3].command)});
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(testing::Message() << std::hex << cases[k].command);
    const CShortcutKeyData* found = manager.FindBindingForCommand(cases[k].command);
    gCArray<CShortcutKeyData*> listed;
    const gCStatus status = manager.GetBindingsForCommand(cases[k].command, &listed);
    if (cases[k].user) {
      ASSERT_NE(found, nullptr);
      // The keys were handed out in the order of the cases: the second has 'B', the third 'C'.
      EXPECT_EQ(found->key, static_cast<int32_t>('A' + k));
      EXPECT_EQ(status, kStatusOk);
      EXPECT_EQ(listed.Count(), 1);
    } else {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(status, kStatusBadParameter);
      EXPECT_EQ(listed.Count(), 0);
    }
  }
}

TEST_F(ShortcutTable, SetBindingsCopiesEveryField) {
  CShortcutKeyData source = Key('K', 1, 0, 1, Command(u"Knife"));
  source.reserved = 7;
  // Not the value IsCaselessChar gives for a letter, which is 0. Together with the 7 above it
  // shows that the fields are copied as they are and not worked out anew.
  source.caseless = 1;
  gCArray<CShortcutKeyData*> array;
  // A null entry is skipped without an error, so two entries make one binding.
  ASSERT_EQ(array.Add(nullptr), kStatusOk);
  ASSERT_EQ(array.Add(&source), kStatusOk);
  ASSERT_EQ(manager.SetBindings(&array), kStatusOk);
  ASSERT_EQ(manager.Bindings().Count(), 1);
  const CShortcutKeyData* copy = manager.Bindings()[0];
  EXPECT_NE(copy, &source);
  EXPECT_EQ(std::tie(copy->shift, copy->ctrl, copy->alt, copy->command, copy->reserved, copy->key,
                     copy->caseless),
            std::tie(source.shift, source.ctrl, source.alt, source.command, source.reserved,
                     source.key, source.caseless));
  EXPECT_EQ(manager.SetBindings(nullptr), kStatusBadParameter);
  EXPECT_EQ(manager.Bindings().Count(), 1);
  // The table's own array handed back keeps its bindings.
  ASSERT_EQ(manager.SetBindings(&manager.Bindings()), kStatusOk);
  ASSERT_EQ(manager.Bindings().Count(), 1);
  EXPECT_EQ(manager.Bindings()[0]->key, 'K');
  manager.ClearBindings();
  EXPECT_EQ(manager.Bindings().Count(), 0);
}

TEST_F(ShortcutTable, UnlistedCommandIsConsumedAndNotRun) {
  Bind({Key('P', 1, 1, 0, 0xB2DFA049u)});
  // The binding matches, so the key is used up, but IsCommandListable refuses this command and it
  // never reaches the host.
  EXPECT_EQ(manager.RunShortcut(Key('P', 1, 1)), 2u);
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(ShortcutTable, CommandItsMenuGreysIsConsumedAndNotRun) {
  CKV3MenuManager menus;
  GetUiDataManagers().SetMenus(&menus);
  const uint32_t undo = Command(u"Undo");
  Bind({Key('Z', 1, 0, 0, undo)});
  // The menu's answer is asked for at each press: the same binding is held back now and runs once
  // Undo is possible, with the table unchanged.
  engine.canUndo = 0;
  EXPECT_EQ(manager.RunShortcut(Key('Z', 1)), 2u);
  EXPECT_TRUE(host.commands.empty());
  engine.canUndo = 1;
  EXPECT_EQ(manager.RunShortcut(Key('Z', 1)), 2u);
  EXPECT_EQ(host.commands, std::vector<uint32_t>{undo});
  // `menus` is local to this test, so the global pointer to it must be cleared before it goes.
  GetUiDataManagers().SetMenus(nullptr);
}

class ShortcutHook : public ShortcutTable {
 protected:
  uint32_t Press(int32_t key, uint32_t ctrl = 0, uint32_t shift = 0, uint32_t alt = 0) {
    // OnKey takes shift before ctrl, the other way round from this helper and from Key(). Swapping
    // them would compile without a warning.
    return handler.OnKey(key, shift, ctrl, alt);
  }
  // Keeps a pointer to the manager, which belongs to the base fixture and is therefore built
  // before the handler and destroyed after it.
  CKV3ShortcutHandler handler{&manager};
};

TEST_F(ShortcutHook, WithoutManagerNothingIsTaken) {
  Bind({Key('B', 0, 0, 0, Command(u"Oil Brush"))});
  CKV3ShortcutHandler orphan(nullptr);
  EXPECT_EQ(orphan.OnKey('B', 0, 0, 0), 0u);
  EXPECT_TRUE(host.commands.empty());
  // The same key through the handler that has a manager runs the command, so the 0 above is due to
  // the missing manager and not to the binding.
  EXPECT_EQ(Press('B'), 2u);
  EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(ShortcutHook, TextBeingEditedTakesTheKey) {
  Bind({Key('B', 0, 0, 0, Command(u"Oil Brush"))});
  engine.textEditing = 1;
  // 0 lets the key go on to the text although a binding for it exists.
  EXPECT_EQ(Press('B'), 0u);
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(ShortcutHook, OverlayGetsTheBoundCommandAndTheKeyGoesOn) {
  const uint32_t zoomIn = Command(u"Canvas Zoom In"), pencil = Command(u"Pencil");
  Bind({Key('+', 0, 0, 0, zoomIn), Key('P', 0, 0, 0, pencil)});
  engine.overlayActive = 1;
  // Even a bound key is answered with 0 here, unlike the 2 it gets without an overlay. Q has no
  // binding and hands the overlay nothing.
  EXPECT_EQ(Press('+'), 0u);
  EXPECT_EQ(Press('P'), 0u);
  EXPECT_EQ(Press('Q'), 0u);
  // The overlay decides which of them run; nothing goes to the dispatcher from here.
  EXPECT_EQ(engine.overlayCommands, (std::vector<uint32_t>{zoomIn, pencil}));
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(ShortcutHook, ArrowsNudgeTheSelection) {
  const uint32_t previous = Command(u"Select Previous Layer");
  // Bound to Shift+Left on purpose, so that nudging and a binding compete for the same key.
  Bind({Key(kKeyCodeLeft, 0, 1, 0, previous)});
  // The tool under which arrows move the selection; the neighbouring ids further down do not.
  engine.tool = 4922;
  engine.selection = 1;
  // A step is 1, or 10 with Shift. Left and up are negative, so Shift+Left gives (-10, 0).
  const struct {
    int32_t key;
    uint32_t shift;
    float dx, dy;
  } cases[] = {{kKeyCodeLeft, 1, -10, 0},
               {kKeyCodeRight, 0, 1, 0},
               {kKeyCodeUp, 1, 0, -10},
               {kKeyCodeDown, 0, 0, 1}};
  for (const auto& c : cases) {
    engine.nudges.clear();
    EXPECT_EQ(Press(c.key, 0, c.shift), 2u);
    ASSERT_EQ(engine.nudges.size(), 1u);
    EXPECT_EQ(engine.nudges[0], std::make_pair(c.dx, c.dy));
  }
  // The nudge comes first: Shift+Left is among the keys pressed, yet its binding did not run.
  EXPECT_TRUE(host.commands.empty());
  // Without a selection the binding runs.
  engine.selection = 0;
  engine.nudges.clear();
  EXPECT_EQ(Press(kKeyCodeLeft, 0, 1), 2u);
  EXPECT_TRUE(engine.nudges.empty());
  EXPECT_EQ(host.commands, std::vector<uint32_t>{previous});
  // Under any other tool a selection stays where it is and the binding runs.
  engine.selection = 1;
  for (const uint32_t tool : {4900u, 4921u, 4923u}) {
    SCOPED_TRACE(tool);
    engine.tool = tool;
    host.commands.clear();
    EXPECT_EQ(Press(kKeyCodeLeft, 0, 1), 2u);
    EXPECT_EQ(Press(kKeyCodeRight), 0u) << "no binding, nothing moved";
    EXPECT_TRUE(engine.nudges.empty());
    EXPECT_EQ(host.commands, std::vector<uint32_t>{previous});
  }
}

TEST_F(ShortcutHook, CanvasInteractionHoldsShortcutsBack) {
  Bind({Key('B', 0, 0, 0, Command(u"Oil Brush"))});
  CCanvas canvas;
  engine.canvas = &canvas;
  // Either a running stroke or a dragged view is enough to hold the key back, and it is then not
  // taken (0). Only with both off does the binding run.
  const struct {
    uint32_t stroke, dragging, answer;
  } cases[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 2}};
  for (const auto& c : cases) {
    host.commands.clear();
    canvas.SetStrokeActive(c.stroke);
    canvas.SetViewDragging(c.dragging);
    EXPECT_EQ(Press('B'), c.answer) << c.stroke << c.dragging;
    EXPECT_EQ(host.commands.size(), c.answer == 2 ? 1u : 0u);
  }
  // The canvas is local, so the engine must not keep pointing to it after the test.
  engine.canvas = nullptr;
}

TEST_F(ShortcutHook, UnboundKeyIsNotTaken) {
  EXPECT_EQ(Press('Q', 1), 0u);
  EXPECT_TRUE(host.commands.empty());
}

}  // namespace
