// The temporary canvas flips: the canvas shows flipped while the command's key is held.
#include <gtest/gtest.h>

#include "app/CKV3ShortcutManager.h"
#include "app/TemporaryFlip.h"
#include "framework/shell/CShortcutManagerBase.h"
#include "framework/shell/CWinWindow.h"
#include "tests/app/UiManagerTestWorld.h"

namespace {

using uimworld::UiManagerWorld;

constexpr uint32_t kHFlip = 0xB2DFA099u;
constexpr uint32_t kVFlip = 0xB2DFA09Au;

// One TemporaryFlip call covers the whole hold: flip, wait, flip back. A test must therefore
// arrange what ends the hold before it calls, or from onFlip while the call is running.
class TemporaryFlipTest : public UiManagerWorld {
 protected:
  void SetUp() override {
    UiManagerWorld::SetUp();
    shortcuts = std::make_unique<CKV3ShortcutManager>();
    CShortcutKeyData h;
    h.key = 'H';
    h.command = kHFlip;
    CShortcutKeyData v;
    v.key = 'V';
    v.shift = 1;
    v.command = kVFlip;
    gCArray<CShortcutKeyData*> bindings;
    ASSERT_EQ(bindings.Add(&h), kStatusOk);
    ASSERT_EQ(bindings.Add(&v), kStatusOk);
    ASSERT_EQ(shortcuts->SetBindings(&bindings), kStatusOk);
    // What the engine heard of the flip, with the value it was given.
    engine.onMessage = [this](uint32_t id, uint64_t a, uint64_t b) -> int64_t {
      // The two flip messages pass the address of their value in b, so it is read here during the
      // call. 0xFF00109A carries its value directly in a.
      if (id == 0xFF00106Cu || id == 0xFF00106Du)
        flips.push_back({id, *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(b))});
      if (id == 0xFF00109Au) flips.push_back({id, static_cast<uint32_t>(a)});
      // Runs after the message is recorded, and for the flip back as well as the first flip, so a
      // hook meant to act once has to clear itself.
      if (onFlip && (id == 0xFF00106Cu || id == 0xFF00106Du)) onFlip();
      return 0;
    };
  }
  void TearDown() override {
    shortcuts.reset();
    UiManagerWorld::TearDown();
  }
  std::unique_ptr<CKV3ShortcutManager> shortcuts;
  std::vector<std::pair<uint32_t, uint32_t>> flips;
  std::function<void()> onFlip;
};

using Flips = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(TemporaryFlipTest, WithoutBindingOrWhileOneRunsNothingHappens) {
  // 0xB2DFA0FF has no binding in SetUp, so there is no key to hold. The call still returns
  // kStatusOk, as it does without a shortcut manager.
  EXPECT_EQ(TemporaryFlip(*manager, shortcuts.get(), 0xB2DFA0FFu), kStatusOk);
  EXPECT_EQ(TemporaryFlip(*manager, nullptr, kHFlip), kStatusOk);
  EXPECT_TRUE(flips.empty());
  EXPECT_EQ(manager->keyHoldGuard, 0u);
  // Set by hand to stand for a flip already in progress; a nested call must neither flip nor reset
  // it.
  manager->keyHoldGuard = 1;
  EXPECT_EQ(TemporaryFlip(*manager, shortcuts.get(), kHFlip), kStatusOk);
  EXPECT_TRUE(flips.empty());
  EXPECT_EQ(manager->keyHoldGuard, 1u) << "the running flip keeps its guard";
}

TEST_F(TemporaryFlipTest, ReleasedKeyFlipsBack) {
  ASSERT_TRUE(backend.FocusWindow(MainWindowHandle()));
  // Only V goes down although the binding also has shift set; the flip expected below shows that
  // the hold does not need Shift pressed.
  backend.InjectKey('V', true);
  // The key goes up as soon as the canvas has flipped.
  onFlip = [this] {
    backend.InjectKey('V', false);
    onFlip = nullptr;
  };
  EXPECT_EQ(TemporaryFlip(*manager, shortcuts.get(), kVFlip), kStatusOk);
  EXPECT_EQ(flips, (Flips{{0xFF00106Du, 1}, {0xFF00109Au, 0}, {0xFF00106Du, 0}, {0xFF00109Au, 1}}));
  EXPECT_EQ(manager->keyHoldGuard, 0u);
}

TEST_F(TemporaryFlipTest, FocusLossEndsTheHold) {
  // The key is still down, but the main window no longer has the keyboard: its release would
  // never be seen.
  const plat::WindowId other = backend.CreateWindow(plat::WindowDesc{});
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(backend.FocusWindow(other));
  backend.InjectKey('H', true);
  EXPECT_EQ(TemporaryFlip(*manager, shortcuts.get(), kHFlip), kStatusOk);
  // Even with the focus elsewhere from the start, the flip is made and then undone, so the canvas
  // is not left flipped.
  EXPECT_EQ(flips, (Flips{{0xFF00106Cu, 1}, {0xFF00109Au, 0}, {0xFF00106Cu, 0}, {0xFF00109Au, 1}}));
  EXPECT_EQ(manager->keyHoldGuard, 0u);
  backend.InjectKey('H', false);
  backend.DestroyWindow(other);
}

TEST_F(TemporaryFlipTest, QuitInsideTheHoldEndsIt) {
  ASSERT_TRUE(backend.FocusWindow(MainWindowHandle()));
  backend.InjectKey('H', true);
  // Queued before the call, with H down and the main window focused, so the quit is the only thing
  // that can end the hold.
  backend.Queue().PostQuit(0);
  EXPECT_EQ(TemporaryFlip(*manager, shortcuts.get(), kHFlip), kStatusOk);
  // The quit taken from the queue during the hold must still reach the application.
  EXPECT_EQ(app->IsQuitting(), 1u);
  EXPECT_EQ(flips, (Flips{{0xFF00106Cu, 1}, {0xFF00109Au, 0}, {0xFF00106Cu, 0}, {0xFF00109Au, 1}}));
  backend.InjectKey('H', false);
}

// Letters map to their capital, so 'h' and 'H' both give 0x48, and F12 is 0x70 + 11 = 0x7B. A key
// without a mapping, such as '+', gives 0.
TEST(TemporaryFlipKeys, VirtualKeysOfBindings) {
  const struct {
    int32_t key;
    uint32_t vk;
  } cases[] = {{'H', 'H'},         {'h', 'H'},          {'7', '7'}, {kKeyCodeTab, 9},
               {kKeyCodeF1, 0x70}, {kKeyCodeF12, 0x7B}, {'+', 0}};
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyOf(c.key), c.vk) << c.key;
  EXPECT_NE(VirtualKeyOf(kKeyCodeLeft), 0u);
  // Converting to a virtual key and back must return the same key code.
  EXPECT_EQ(CShortcutManagerBase::SpecialKeyCode(VirtualKeyOf(kKeyCodeDelete)), kKeyCodeDelete);
}

}  // namespace
