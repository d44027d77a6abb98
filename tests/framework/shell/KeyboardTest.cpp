// Keys through the window procedure: the key translation, characters, system keys and the
// shortcut manager's offer.
#include "InputFixture.h"

namespace shelltest {
namespace {

using namespace plat::vk;

class KeyboardTest : public InputTest {
 protected:
  // Tests leave entries in both lists, some of them roots of windows already destroyed. They are
  // emptied here so that none is found by a later test.
  void TearDown() override {
    EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
    EXPECT_EQ(kStatusOk, PointerCaptureList().RemoveAll());
    InputTest::TearDown();
  }
  // Presses `key` with `held` down and answers what the root was handed for the press.
  std::vector<std::string> Press(InputRoot* root, std::initializer_list<uint32_t> held,
                                 uint32_t key) {
    Keys(held, true);
    Pump();
    root->Take();  // the modifiers' own messages
    Backend().InjectKey(key, true);
    Pump();
    // Taken before the release is injected, so the key's own "up" line stays out of the answer.
    // The releases are then pumped and discarded, which leaves no modifier held for the next
    // press.
    std::vector<std::string> got = root->Take();
    Backend().InjectKey(key, false);
    Keys(held, false);
    Pump();
    root->Take();
    return got;
  }
};

// Function keys count up from F1 at 0xffffff08: F5 is 4 further, 0xffffff0c, and F20 is 19
// further, 0xffffff1b. Printable keys pressed alone give nothing here, because the test injects no
// characters to go with them.
TEST_F(KeyboardTest, KeyTranslationTable) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  // One press: `held` goes down first, then `key`, under the given pop-up and system key settings.
  // `want` is the root's whole record, so an empty list means that nothing reached it.
  struct Case {
    std::initializer_list<uint32_t> held;
    uint32_t key;
    bool popup;
    bool systemKeys;
    std::vector<std::string> want;
  };
  const std::vector<std::string> none;
  const Case cases[] = {
      {{}, F1 + 4, false, false, {"key 0xffffff0c"}},  // F5
      {{}, F1, false, false, {"key 0xffffff08"}},
      {{}, F20, false, false, {"key 0xffffff1b"}},
      {{}, Delete, false, false, {"key 0x7f"}},
      {{}, Left, false, false, {"key 0xffffff00"}},
      {{}, Right, false, false, {"key 0xffffff01"}},
      {{}, Up, false, false, {"key 0xffffff02"}},
      {{}, Down, false, false, {"key 0xffffff03"}},
      {{}, Home, false, false, {"key 0xffffff04"}},
      {{}, End, false, false, {"key 0xffffff05"}},
      {{}, Prior, false, false, {"key 0xffffff06"}},
      {{}, Next, false, false, {"key 0xffffff07"}},
      // Keys with characters arrive as characters, not here.
      {{}, 'A', false, false, none},
      {{}, Numpad0 + 7, false, false, none},
      // Ctrl combinations that widgets take as characters: '=' without Shift, '+' with it.
      {{Control}, OemPlus, false, false, {"key 0x3d"}},
      {{Control, Shift}, OemPlus, false, false, {"key 0x2b"}},
      {{Control}, Add, false, false, {"key 0x2b"}},
      {{Control}, OemMinus, false, false, {"key 0x2d"}},
      {{Control}, Oem3, false, false, {"key 0x60"}},
      {{Control}, '5', false, false, {"key 0x35"}},
      {{Control}, Tab, false, false, {"key 0x9"}},
      {{Control}, 'A', false, false, none},
      {{Control}, Numpad0 + 5, false, false, none},
      // Alt combinations pass as their key only to a window that takes system keys; keypad
      // keys never.
      {{Menu}, 'X', false, true, {"key 0x58"}},
      {{Menu}, 'X', false, false, none},
      {{Menu}, Numpad0 + 5, false, true, none},
      {{Menu}, Add, false, true, none},
      // Alt+F4 with a pop-up open closes the pop-up.
      {{Menu}, F4, true, false, {"key 0x1b"}},
      {{Menu}, F4, true, true, {"key 0x1b"}},
      {{Menu}, F4, false, true, {"key 0xffffff0b"}},
      {{}, F4, true, false, {"key 0xffffff0b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key << " popup " << c.popup
                                    << " system keys " << c.systemKeys);
    if (c.popup) {
      EXPECT_EQ(kStatusOk, PopupStack().Add(root));
    }
    // One window serves all the rows, so the setting must be written each time or the previous
    // row's would still hold.
    window->SetHandlesSystemKeys(c.systemKeys ? 1 : 0);
    EXPECT_EQ(window->GetHandlesSystemKeys(), c.systemKeys ? 1u : 0u);
    EXPECT_EQ(Press(root, c.held, c.key), c.want);
    // Without this the pop-up would last into later rows, and the Alt+F4 row that expects
    // 0xffffff0b would get 0x1b instead.
    EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
  }
  // None of the Alt+F4 rows may have closed the window.
  EXPECT_EQ(WindowCount(), 1);
  window->Destroy();
}

// The window does not take system keys here, so Alt+F4 becomes a close request to the application,
// whose answer decides whether the window goes.
TEST_F(KeyboardTest, AltF4WithoutAPopUpAsksToCloseAndClosingTheMainWindowEndsThePump) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  SetMainWindow(window);
  // A pop-up whose entry is empty counts as none.
  EXPECT_EQ(kStatusOk, PopupStack().Add(nullptr));
  // Zero refuses: the request is recorded, but the window stays and no quit is posted.
  app.closeAnswer = 0;
  EXPECT_EQ(Press(root, {Menu}, F4), std::vector<std::string>{});
  EXPECT_EQ(app.calls.back(), "OnCloseRequest");
  EXPECT_EQ(WindowCount(), 1);
  EXPECT_FALSE(Backend().Queue().QuitPosted());
  app.closeAnswer = 2;
  // Keys and Pump are used instead of Press, because Press would go on to read the root after its
  // window has closed.
  Keys({Menu, F4}, true);
  Pump();
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_TRUE(Backend().Queue().QuitPosted());
}

TEST_F(KeyboardTest, CharactersKeyUpsAndTheExtendedFlag) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  Backend().InjectChar(u'a');
  Backend().InjectChar(13, true);
  Backend().InjectKey('Q', false);
  Pump();
  EXPECT_EQ(root->Take(), (std::vector<std::string>{"key 0x61", "key 0xd", "up 0x51"}));
  // The flag belongs to the last character, 13 with the extended bit. The release of Q that came
  // after it did not reset the flag.
  EXPECT_EQ(app.GetLastCharExtended(), 1u);
  Backend().InjectChar(13);
  Pump();
  EXPECT_EQ(app.GetLastCharExtended(), 0u);
  EXPECT_EQ(root->Take(), std::vector<std::string>{"key 0xd"});
  // A character typed with Alt is the system's; the window leaves it alone.
  Backend().InjectKey(Menu, true);
  Backend().InjectChar(u'f');
  Pump();
  // The record is empty for the Alt press too, not just for the character.
  EXPECT_EQ(root->Take(), std::vector<std::string>{});
  window->Destroy();
}

// The key down says whether it is the key repeating while held (bit 30, the previous state):
// dialogs leave a held Enter's repeats alone.
TEST_F(KeyboardTest, AKeyDownTellsTheApplicationWhetherTheKeyRepeats) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  // The messages are built by hand to choose bit 30; the low 1 is the repeat count. The order 1,
  // 0, 1 shows the flag being both set and cleared.
  const struct {
    int64_t l;
    uint32_t repeated;
  } cases[] = {{1 | int64_t{1} << 30, 1}, {1, 0}, {1 | int64_t{1} << 30, 1}};
  for (const auto& c : cases) {
    (void)window->WindowProc(
        plat::Message{window->GetHandle(), plat::msg::KeyDown, Return, c.l, nullptr});
    EXPECT_EQ(app.GetLastKeyRepeated(), c.repeated);
  }
  window->Destroy();
}

TEST_F(KeyboardTest, ScrollGesturesArriveAsTheLastFunctionKeys) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  EXPECT_EQ(Send(window, plat::msg::HScroll, 1), 0);
  Send(window, plat::msg::HScroll, 0);
  Send(window, plat::msg::VScroll, 1);
  Send(window, plat::msg::VScroll, 0);
  // These are the codes of F17 to F20: 0x08 + 16 = 0x18 for the first. In each direction parameter
  // 1 gives the lower code and 0 the next one.
  EXPECT_EQ(root->Take(), (std::vector<std::string>{"key 0xffffff18", "key 0xffffff19",
                                                    "key 0xffffff1a", "key 0xffffff1b"}));
  window->Destroy();
}

// Calls ProcessKey directly, so just the modifiers go through the queue. The manager gets the same
// codes as the root, read as signed numbers, but also letters and digits that the root would see
// as characters: 'A' is offered as 65, and keypad 2 as 50, the code of '2'. Shift does not change
// the code, it is passed beside it.
TEST_F(KeyboardTest, ShortcutsAreOfferedFirstAsKeyCodes) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  // Declared after the application and so destroyed before it, while there is still a registration
  // to clear.
  RecordingShortcuts shortcuts;
  app.SetShortcutManager(&shortcuts);
  struct Case {
    std::initializer_list<uint32_t> held;
    uint32_t key;
    const char* offered;  // null: not offered
  };
  const Case cases[] = {
      {{}, Shift, nullptr},
      {{}, LControl, nullptr},
      {{}, RWin, nullptr},
      {{}, F1 + 4, "-244"},
      {{}, F1, "-248"},
      {{}, F12, "-237"},
      {{}, F1 + 12, "0"},
      {{}, Delete, "127"},
      {{}, Insert, "-228"},
      {{}, Left, "-256"},
      {{}, Next, "-249"},
      {{}, 'A', "65"},
      {{Shift}, 'A', "65 shift"},
      {{Control}, OemPlus, "61 ctrl"},
      {{Control, Shift}, '1', "49 shift ctrl"},
      {{}, Numpad0 + 2, "50"},
      {{Menu}, 'X', "88 alt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key);
    Keys(c.held, true);
    Pump();
    // Drops what earlier rows were offered, so the comparison covers this key alone.
    shortcuts.offered.clear();
    EXPECT_EQ(shortcuts.ProcessKey(c.key), 0u);
    if (c.offered == nullptr) {
      EXPECT_TRUE(shortcuts.offered.empty());
    } else {
      EXPECT_EQ(shortcuts.offered, std::vector<std::string>{c.offered});
    }
    Keys(c.held, false);
    Pump();
  }
  window->Destroy();
}

TEST_F(KeyboardTest, ShortcutsSeeTheModifiersHeldWhenTheKeyWasPressed) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  RecordingShortcuts shortcuts;
  app.SetShortcutManager(&shortcuts);
  // A quick Ctrl+Shift+Z, all of it done before the program looks.
  Keys({Control, Shift, 'Z'}, true);
  Keys({'Z', Shift, Control}, false);
  // By now Control is already up, yet the offer below still carries it: the modifiers come from
  // the state as of the key's message, not from the keyboard at the time of the pump. The single
  // entry also shows that neither the modifiers nor the releases were offered.
  EXPECT_EQ(app.IsControlDown(), 0u);
  Pump();
  EXPECT_EQ(shortcuts.offered, std::vector<std::string>{"90 shift ctrl"});
  window->Destroy();
}

TEST_F(KeyboardTest, AConsumedKeyGivesNeitherItsCharacterNorItsRelease) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  RecordingShortcuts shortcuts;
  app.SetShortcutManager(&shortcuts);
  // Not taken: the window goes on as without a manager.
  Backend().InjectKey(F1 + 4, true);
  Pump();
  EXPECT_EQ(root->Take(), std::vector<std::string>{"key 0xffffff0c"});
  EXPECT_EQ(shortcuts.GetHandled(), 0u);

  // Any press is now consumed. That sets a handled flag which swallows one following character or
  // release and is then used up.
  shortcuts.answer = 2;
  Backend().InjectKey('A', true);
  Backend().InjectChar(u'a');
  Backend().InjectKey('A', false);
  Pump();
  // The character used up the handled flag; the release gets through.
  EXPECT_EQ(root->Take(), std::vector<std::string>{"up 0x41"});
  Backend().InjectKey(F1 + 4, true);
  Pump();
  // F5 brings no character, so the flag is still set. The first release below uses it up and the
  // second reaches the root as "up 0x74".
  EXPECT_EQ(shortcuts.GetHandled(), 1u);
  Backend().InjectKey(F1 + 4, false);
  Backend().InjectKey(F1 + 4, false);
  Pump();
  EXPECT_EQ(root->Take(), std::vector<std::string>{"up 0x74"});
  // System keys are offered too.
  Keys({Menu, F4}, true);
  Pump();
  // Alt+F4 was consumed by the manager, so it never became a close request.
  EXPECT_EQ(WindowCount(), 1);
  EXPECT_EQ(shortcuts.offered.back(), "-245 alt");
  window->Destroy();
}

TEST_F(KeyboardTest, NoKeyIsOfferedWhileAWidgetHoldsThePointerUnlessTheManagerAsks) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(200, 100, &root);
  RecordingShortcuts shortcuts;
  shortcuts.answer = 2;
  app.SetShortcutManager(&shortcuts);
  EXPECT_EQ(kStatusOk, PointerCaptureList().Add(root));
  // Returns 0 although the manager would answer 2, because OnKey is not called while the last
  // capture entry is a widget.
  EXPECT_EQ(shortcuts.ProcessKey(F1 + 4), 0u);
  EXPECT_TRUE(shortcuts.offered.empty());
  // Not consumed: the window handles the key itself.
  Backend().InjectKey(Delete, true);
  Pump();
  EXPECT_EQ(root->Take(), std::vector<std::string>{"key 0x7f"});
  shortcuts.SetOfferWhileCaptured(1);
  EXPECT_EQ(shortcuts.ProcessKey(F1 + 4), 2u);
  // Switched off again so that the next call succeeds because of the empty entry and not because
  // of this setting.
  shortcuts.SetOfferWhileCaptured(0);
  // An empty last entry holds nothing.
  EXPECT_EQ(kStatusOk, PointerCaptureList().Add(nullptr));
  EXPECT_EQ(shortcuts.ProcessKey(F1 + 4), 2u);
  // The two offers are the one made with the setting on and the one after the empty entry. The
  // first call and the Delete key added none.
  EXPECT_EQ(shortcuts.offered.size(), 2u);
  window->Destroy();
}

// A manager's destructor must compare itself with the registered one: clearing without a check
// would drop a manager still in use, and not clearing would leave the application a dangling
// pointer.
TEST_F(KeyboardTest, DestroyingAManagerClearsOnlyItsOwnRegistration) {
  InputApp app;
  auto* registered = new RecordingShortcuts();
  auto* other = new RecordingShortcuts();
  app.SetShortcutManager(registered);
  delete other;
  EXPECT_EQ(app.GetShortcutManager(), registered);
  delete registered;
  EXPECT_EQ(app.GetShortcutManager(), nullptr);
}

}  // namespace
}  // namespace shelltest
