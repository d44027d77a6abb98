// The window procedure's other rows and the window operations around them: session end,
// settings, menus, the min-max hook, forwarding without a root, titles, icons, opacity.
#include "InputFixture.h"
#include "ManualClock.h"

namespace shelltest {
namespace {

class WindowProcTest : public InputTest {};

TEST_F(WindowProcTest, SessionMenuAndCommandRows) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root);
  EXPECT_EQ(Send(window, plat::msg::QueryEndSession), 1);
  EXPECT_EQ(Send(window, plat::msg::EndSession, 1, 1), 1);
  EXPECT_EQ(app.calls.back(), "OnEndSession 1");
  EXPECT_EQ(Send(window, plat::msg::Command, 40001), 0);
  // The answer has 1 in its high word and 0 in its low word; in Win32 the high word of a MenuChar
  // answer holds the action for the menu.
  EXPECT_EQ(Send(window, plat::msg::MenuChar, u'x'), 0x10000);
  EXPECT_EQ(Send(window, 0x9999), 0);  // anything else: the default
  // The end of the session does not destroy the window, so the test still has to.
  EXPECT_EQ(WindowCount(), 1);
  window->Destroy();
}

TEST_F(WindowProcTest, OnlyTheSlateModeSettingIsPassedOn) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root);
  // Builds the message by hand because the setting's name travels in the payload, which the last
  // case below leaves out.
  auto setting = [&](const char* name) {
    auto payload = std::make_shared<plat::SettingName>();
    payload->name = name;
    window->WindowProc(
        plat::Message{window->GetHandle(), plat::msg::SettingChange, 0, 0, std::move(payload)});
  };
  app.calls.clear();
  setting("ConvertibleSlateMode");
  // The mode is read when the message arrives, so the same name reports 0 before this line and 1
  // after it.
  Backend().SetSlateMode(true);
  setting("ConvertibleSlateMode");
  // The name must match in full and in case: neither this longer one nor the lower-case one adds a
  // call.
  setting("ConvertibleSlateModeX");
  setting("convertibleslatemode");
  Send(window, plat::msg::SettingChange);  // no name at all
  EXPECT_EQ(app.calls, (std::vector<std::string>{"OnSlateModeChanged 0", "OnSlateModeChanged 1"}));
  window->Destroy();
}

TEST_F(WindowProcTest, ActivationAndClosedMenusRestartTheApplicationTimer) {
  // Declared before the application, so manual time is in force while the application is built and
  // until it is gone; the exact 500 below depends on that.
  ManualClockScope clock;
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root);
  clock.AdvanceMs(500);
  EXPECT_EQ(app.GetAppTimer().ElapsedMilliseconds(), 500u);
  Send(window, plat::msg::ActivateApp, 1);
  EXPECT_EQ(app.GetAppTimer().ElapsedMilliseconds(), 0u);
  // Moves the timer off zero again, so that the next 0 proves a second restart and not a leftover
  // of the first.
  clock.AdvanceMs(30);
  Send(window, plat::msg::UninitMenuPopup);
  EXPECT_EQ(app.GetAppTimer().ElapsedMilliseconds(), 0u);
  window->Destroy();
}

// A request here is a call of SetMinMaxNotify(1), not a message. The first message finds no
// request, the second runs the hook and uses the request up, and the third finds none, which
// leaves a single "minmax".
TEST_F(WindowProcTest, TheMinMaxHookRunsOncePerRequest) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root);
  Send(window, plat::msg::GetMinMaxInfo);
  window->SetMinMaxNotify(1);
  Send(window, plat::msg::GetMinMaxInfo);
  Send(window, plat::msg::GetMinMaxInfo);
  EXPECT_EQ(root->Take(), std::vector<std::string>{"minmax"});
  window->Destroy();
}

TEST_F(WindowProcTest, TimersAndGesturesGoToTheRootAndNothingGoesWithoutOne) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root);
  window->OnTimer(7);
  GestureRecord record;
  record.scale = 2.0f;
  window->OnGesture(IPoint{5, 6}, record, 1);
  EXPECT_EQ(root->Take(), (std::vector<std::string>{"timer 0x7", "gesture 1 scale 2.000000 at 5"}));
  // Without a root every input is dropped, and nothing breaks.
  window->SetRootWidget(nullptr, 0);
  Send(window, plat::msg::KeyDown, plat::vk::F1);
  Send(window, plat::msg::Char, u'a');
  Send(window, plat::msg::LButtonDown, 0, plat::PackPoint(1, 1));
  Send(window, plat::msg::MouseMove, 0, plat::PackPoint(1, 1));
  Send(window, plat::msg::GetMinMaxInfo);
  uint32_t handled = 0;
  // handled starts at 0 and must stay 0, so the caller can tell that nobody took the wheel.
  window->OnMouseWheel(IPoint{0, 120}, IPoint{1, 1}, handled);
  EXPECT_EQ(handled, 0u);
  window->OnGesture(IPoint{}, record, 0);
  EXPECT_TRUE(root->Take().empty());
  window->Destroy();
  // Detaching the root did not delete it: it was still asked for its calls above. The window no
  // longer owns it, so the test frees it.
  delete root;
}

TEST_F(WindowProcTest, TitlesAreReadBackToTheSystemsLimit) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root);
  EXPECT_EQ(window->SetTitle(gCString(u"Gr\u00fcn \u2014 painting")), 0u);
  // The backend keeps the title as UTF-8, so the two characters outside ASCII come back as two and
  // three bytes.
  EXPECT_EQ(Backend().Title(window->GetHandle()), "Gr\xc3\xbcn \xe2\x80\x94 painting");
  gCString title;
  window->GetTitle(title);
  EXPECT_EQ(title, u"Gr\u00fcn \u2014 painting");
  std::u16string longTitle(2000, u'x');
  EXPECT_EQ(kStatusOk, window->SetTitle(gCString(longTitle.c_str())));
  window->GetTitle(title);
  // All 2000 characters were accepted when set; reading back stops at 1023.
  EXPECT_EQ(title.GetLength(), 1023);
  EXPECT_EQ(kStatusOk, window->SetTitle(gCString()));
  // Filled first, so that reading an empty title has to clear the string and cannot pass by
  // leaving it untouched.
  title = gCString(u"left over");
  window->GetTitle(title);
  EXPECT_TRUE(title.IsEmpty());
  window->Destroy();
}

// Knows icon 7 alone and refuses other ids by returning false. The pixels added must match the
// size reported: 3 x 2 = 6.
bool TestIcons(int32_t id, gCArray<uint32_t>& pixels, int32_t& width, int32_t& height) {
  if (id != 7) return false;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(kStatusOk, pixels.Add(0xFF00FF00u));
  width = 3;
  height = 2;
  return true;
}

TEST_F(WindowProcTest, IconsComeFromTheInstalledLoader) {
  InputApp app;
  // Installed before Create, which is given icon 7 and already asks the loader for it.
  SetWindowIconLoader(&TestIcons);
  auto* window = new CAppWindow();
  window->SetRootWidget(new InputRoot(), 0);
  ASSERT_EQ(window->Create(100, 100, gCString(u"t"), 7), 1u);
  const plat::WindowId h = window->GetHandle();
  EXPECT_EQ(Backend().IconWidth(h), 3);
  EXPECT_EQ(window->SetIcon(8), 0u);  // unknown: the system's icon
  EXPECT_EQ(Backend().IconWidth(h), 0);
  // Puts the loader's icon back, so that the width of 0 after -1 comes from that call and not from
  // the unknown id before it.
  EXPECT_EQ(kStatusOk, window->SetIcon(7));
  EXPECT_EQ(window->SetIcon(-1), 0u);
  EXPECT_EQ(Backend().IconWidth(h), 0);
  // The loader is shared by all windows, so it is taken out before the test ends; without one,
  // even id 7 succeeds and leaves the width at 0.
  SetWindowIconLoader(nullptr);
  EXPECT_EQ(kStatusOk, window->SetIcon(7));
  EXPECT_EQ(Backend().IconWidth(h), 0);
  window->Destroy();
}

TEST_F(WindowProcTest, OpacityFlashingAndRaising) {
  InputApp app;
  InputRoot* back = nullptr;
  InputRoot* front = nullptr;
  CAppWindow* a = Make(200, 200, &back, 10, 10);
  CAppWindow* b = Make(200, 200, &front, 50, 50);
  // Windows that do not present themselves keep an opacity of 1.
  EXPECT_EQ(a->SetOpacity(0.5f), 0u);
  // The call reports success, yet the value is not kept and the root hears nothing of it.
  EXPECT_EQ(a->GetOpacity(), 1.0f);
  EXPECT_EQ(a->IsLayered(), 0u);
  EXPECT_TRUE(back->Take().empty());
  a->Flash();
  EXPECT_EQ(Backend().FlashCount(a->GetHandle()), 1);
  // The windows span 10 to 210 and 50 to 250 on both axes, so this point lies in both and the one
  // on top, created last, gets it.
  Backend().InjectPointerMove(100, 100);
  EXPECT_EQ(Backend().WindowUnderPointer(), b->GetHandle());
  a->BringToTop();
  // One pixel further is still inside both windows, so only the changed stacking order can alter
  // the answer.
  Backend().InjectPointerMove(101, 100);
  EXPECT_EQ(Backend().WindowUnderPointer(), a->GetHandle());
  EXPECT_EQ(a->IsUnderCursor(), 1u);
  b->Destroy();
  a->Destroy();
}

}  // namespace
}  // namespace shelltest
