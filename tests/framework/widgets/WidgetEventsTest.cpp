// Routing of input through a tree: which widgets are offered an event, in which order, and
// what claims it.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "framework/shell/CBackdropSurface.h"

namespace widgettest {
namespace {

// The log is global because widget callbacks are plain function pointers, made here from lambdas
// that cannot capture a test's own variables.
std::vector<std::string> gLog;

// Each UTF-16 unit is cut to one char, so the names used in these tests must be ASCII.
std::string NameOf(CWidget* w) {
  std::string s;
  for (const char16_t* c = w->Name().Text(); *c != 0; ++c) s += static_cast<char>(*c);
  return s;
}

std::string At(IPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Writes every default handler it runs into the log; answers and claims as told.
class Probe : public Box {
 public:
  // A threshold of 1 lets the probe be hit at all, as a widget with threshold 0 is not found.
  // Focus is switched off because taking it would claim the press and hide what the claims flag
  // does.
  Probe() {
    SetClickThreshold(1);
    SetTakesFocus(0);
  }
  // Claiming and answering are independent. Without a claim handledBy is left as it came in, so a
  // test can tell a widget that failed from one that took the event.
  gCStatus Note(const std::string& what, CWidget*& handledBy) {
    gLog.push_back(NameOf(this) + " " + what);
    if (claims) handledBy = this;
    return answer;
  }
  gCStatus OnKeyDown(CWidget*& h, uint32_t key) override {
    return Note("key " + std::to_string(key), h);
  }
  gCStatus OnTimer(CWidget*& h, uint32_t id) override {
    return Note("timer " + std::to_string(id), h);
  }
  gCStatus OnHeartbeat() override {
    gLog.push_back(NameOf(this) + " beat");
    return 0;
  }
  gCStatus OnMouseMove(CWidget*& h, IPoint p) override { return Note("move " + At(p), h); }
  gCStatus OnLeftButtonDown(CWidget*& h, IPoint p) override { return Note("down " + At(p), h); }
  gCStatus OnLeftButtonUp(CWidget*& h, IPoint p) override { return Note("up " + At(p), h); }
  gCStatus OnMiddleButtonDown(CWidget*& h, IPoint p) override { return Note("middle " + At(p), h); }
  // The default handler receives the wheel before the point, while the wheel callback receives the
  // point first. Both are IPoint, so the compiler will not notice a swap.
  gCStatus OnMouseWheel(CWidget*& h, IPoint wheel, IPoint p) override {
    return Note("wheel " + At(wheel) + " at " + At(p), h);
  }
  gCStatus OnHover(CWidget*& h, IPoint p, const GestureRecord*, uint32_t leaving) override {
    return Note("hover " + At(p) + " leaving " + std::to_string(leaving), h);
  }
  // Broadcasts have no handledBy; a nonzero answer is what ends them.
  uint32_t OnBroadcast(uint32_t message, uint64_t, uint64_t) override {
    gLog.push_back(NameOf(this) + " message " + std::to_string(message));
    return broadcastAnswer;
  }

  bool claims = false;
  gCStatus answer = 0;
  uint32_t broadcastAnswer = 0;
};

// The pressed and hovered widgets and the modal list are globals that outlive each test's tree, so
// the fixture resets them around every test.
class WidgetEvents : public testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gPressedWidget = nullptr;
    gHoverWidget = nullptr;
  }
  // TearDown runs before the fixture's members are destroyed, so the modal list lets go of its
  // widgets while root and its children still exist.
  void TearDown() override { (void)ModalWidgets().RemoveAll(); }  // emptying never fails
  // Swapping hands over the entries and leaves the log empty, so each check sees just the events
  // since the last one.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(gLog);
    return out;
  }
  RecordingRoot root;
};

TEST_F(WidgetEvents, OverlapGoesFrontFirstAndOnOnlyWhenNotClaimed) {
  CWidget* group = Add(&root, 10, 10, 200, 200);
  Probe* back = Add<Probe>(group, 0, 0, 50, 50, u"back");
  Probe* front = Add<Probe>(group, 20, 20, 50, 50, u"front");
  // A null callback still sets the event bit, so the press is offered and the probe's own handler
  // runs.
  for (Probe* p : {back, front}) p->SetLeftDownCallback(nullptr, nullptr);
  // The setter marks the probe alone and not its ancestors, so the group on the way down is given
  // the same 0x10 bit by hand.
  group->SetEventMask(0x10, 0);
  struct Case {
    const char* what;
    bool claims;
    gCStatus answer;
    std::vector<std::string> want;
    gCStatus status;
    CWidget* by;
  } cases[] = {
      {"claimed", true, 0, {"front down 5,5"}, 0, front},
      {"failed", false, 16, {"front down 5,5"}, 16, nullptr},
      {"passed through", false, 0, {"front down 5,5", "back down 25,25"}, 0, nullptr},
  };
  // The point 35,35 is 25,25 inside the group, and so 5,5 for front and 25,25 for back. In the
  // failed case the status of 16 stops the search just as a claim does, but handledBy stays null.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    front->claims = c.claims;
    front->answer = c.answer;
    CWidget* by = nullptr;
    EXPECT_EQ(root.HandleLeftButtonDown(by, {35, 35}), c.status);
    EXPECT_EQ(Take(), c.want);
    EXPECT_EQ(by, c.by);
  }
  // Outside both: nobody.
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleLeftButtonDown(by, {150, 150}), 0u);
  EXPECT_TRUE(Take().empty());
  // Hidden or inactive widgets are not offered anything.
  front->SetVisible(0, 0);
  back->SetActive(0);
  // Each probe is out for a different reason, one hidden and one inactive, so this covers both
  // conditions.
  EXPECT_EQ(root.HandleLeftButtonDown(by, {35, 35}), 0u);
  EXPECT_TRUE(Take().empty());
}

TEST_F(WidgetEvents, AFocusTakingButtonEndsThePress) {
  Probe* back = Add<Probe>(&root, 0, 0, 50, 50, u"back");
  Probe* button = Add<Probe>(&root, 0, 0, 50, 50, u"button");
  back->SetLeftDownCallback(nullptr, nullptr);
  button->SetLeftDownCallback(nullptr, nullptr);
  // The button does not claim the press in its handler. Taking focus is the one thing that sets it
  // apart from back, which lies under it at the same place.
  button->SetTakesFocus(1);
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleLeftButtonDown(by, {5, 5}), 0u);
  // handledBy is filled in for the button, and that keeps the press from reaching back.
  EXPECT_EQ(by, button);
  EXPECT_EQ(Take(), (std::vector<std::string>{"button down 5,5"}));
  EXPECT_EQ(root.focused, button);
  EXPECT_EQ(button->HasFocus(), 1u);
}

TEST_F(WidgetEvents, SettersSetBitsAndCallbacksReplaceDefaults) {
  Probe* p = Add<Probe>(&root, 0, 0, 50, 50, u"p");
  EXPECT_EQ(p->GetEventMask(), 0x80u);
  p->SetLeftDownCallback(nullptr, nullptr);
  // The new probe starts with 0x80, and the left press adds 0x10.
  EXPECT_EQ(p->GetEventMask(), 0x90u);
  p->SetAnyMouseCallback(nullptr, nullptr);
  // 0x178 is made of 0x100, 0x40, 0x20, 0x10 and 0x08. It includes the left-press bit that was
  // already set, so the mask becomes 0x1F8.
  EXPECT_EQ(p->GetEventMask(), 0x80u | 0x178u);
  p->SetDrawCallback(nullptr, nullptr);
  // The draw callback is no input event and adds no bit.
  EXPECT_EQ(p->GetEventMask(), 0x80u | 0x178u);
  p->SetHoverCallback(nullptr, nullptr);
  p->SetTimerCallback(nullptr, nullptr);
  p->SetHeartbeatCallback(nullptr, nullptr);
  p->SetKeyUpCallback(nullptr, nullptr);
  // The mask was 0x1F8, so these four setters between them bring in the missing 0x200, 0x4, 0x2
  // and 0x1.
  EXPECT_EQ(p->GetEventMask(), 0x3FFu);
  p->ClearEventMask(0x300);
  // Clearing removes only the named bits: 0x3FF without 0x300 is 0xFF.
  EXPECT_EQ(p->GetEventMask(), 0xFFu);

  WidgetPointerCallback f = [](void* context, CWidget* w, CWidget*& handledBy,
                               IPoint point) -> gCStatus {
    gLog.push_back(NameOf(w) + " callback " + At(point) + " " + static_cast<const char*>(context));
    handledBy = w;
    return 0;
  };
  static const char kContext[] = "ctx";
  p->SetLeftDownCallback(f, const_cast<char*>(kContext));
  // Slot 5 holds the left-press callback. Slots store one general function type, so the pointer
  // has to be cast to it before the comparison.
  EXPECT_EQ(p->GetCallback(5), reinterpret_cast<WidgetCallbackFunction>(f));
  EXPECT_EQ(p->GetCallback(16), nullptr);
  EXPECT_EQ(p->GetCallback(0xFFFFFFFFu), nullptr);
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleLeftButtonDown(by, {3, 4}), 0u);
  // There is no "down" entry from the probe: a callback that is set runs in place of the default
  // handler.
  EXPECT_EQ(Take(), (std::vector<std::string>{"p callback 3,4 ctx"}));

  // Event bits also on the ancestors.
  CWidget* inner = Add(p, 0, 0, 5, 5);
  inner->SetEventMask(0x400, 1);
  EXPECT_NE(p->GetEventMask() & 0x400u, 0u);
  // The bit is taken from the root while p still has it. Setting it again must climb past p to the
  // root; a walk that stopped at the first ancestor already marked would leave the root without
  // it.
  root.ClearEventMask(0x400);
  inner->SetEventMask(0x400, 1);
  EXPECT_NE(root.GetEventMask() & 0x400u, 0u);
}

TEST_F(WidgetEvents, AnyMouseTakesOnlyTheLeftPress) {
  Probe* p = Add<Probe>(&root, 0, 0, 50, 50, u"p");
  p->SetAnyMouseCallback(
      [](void*, CWidget* w, CWidget*&, IPoint point, uint32_t phase) -> gCStatus {
        gLog.push_back(NameOf(w) + " any " + At(point) + " phase " + std::to_string(phase));
        return 0;
      },
      nullptr);
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleLeftButtonDown(by, {1, 2}), 0u);
  // The widget pressed is recorded although the callback claimed nothing.
  EXPECT_EQ(gPressedWidget, p);
  // The same setter turned on the middle button's bit, so the event arrives, but it goes to the
  // default handler and not to the callback.
  EXPECT_EQ(root.HandleMiddleButtonDown(by, {1, 2}), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p any 1,2 phase 0", "p middle 1,2"}));
}

TEST_F(WidgetEvents, KeysTravelOnlyDownTheFocusChain) {
  CWidget* pane = Add(&root, 0, 0, 100, 100);
  Probe* focused = Add<Probe>(pane, 0, 0, 10, 10, u"focused");
  Probe* other = Add<Probe>(pane, 20, 0, 10, 10, u"other");
  // The second argument of 1 also marks the ancestors, so the pane and the root carry the key bit
  // as well.
  for (Probe* p : {focused, other}) p->SetEventMask(0x1, 1);
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleKeyDown(by, 65), 0u);
  // Nothing has focus yet, so there is no chain to follow, even though both probes want keys.
  EXPECT_TRUE(Take().empty());
  focused->TakeFocus(1);
  EXPECT_EQ(root.HandleKeyDown(by, 65), 0u);
  // The other probe has the same bit and is a sibling, but it is not on the chain and hears
  // nothing.
  EXPECT_EQ(Take(), (std::vector<std::string>{"focused key 65"}));
  // Unclaimed, the key goes back up the chain: the pane's own callback sees it next.
  pane->SetKeyDownCallback(
      [](void*, CWidget*, CWidget*&, uint32_t key) -> gCStatus {
        gLog.push_back("pane key " + std::to_string(key));
        return 0;
      },
      nullptr);
  EXPECT_EQ(root.HandleKeyDown(by, 66), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"focused key 66", "pane key 66"}));
  focused->claims = true;
  EXPECT_EQ(root.HandleKeyDown(by, 67), 0u);
  // The claim stops the key on its way back up, so the pane's callback is silent.
  EXPECT_EQ(Take(), (std::vector<std::string>{"focused key 67"}));
  EXPECT_EQ(by, focused);
}

TEST_F(WidgetEvents, HeartbeatsBackToFrontPointersFrontToBack) {
  // Heartbeats reach a widget's own handler only while there is a main window, so one is set up
  // for this test.
  WithMainWindow app;
  std::vector<Probe*> probes;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    // All three share one rectangle, so a single point hits each of them and only the order is
    // left to check. A later child lies in front.
    Probe* p = Add<Probe>(&root, 0, 0, 10, 10, name);
    p->SetHeartbeatCallback(nullptr, nullptr);
    p->SetMouseMoveCallback(nullptr, nullptr);
    probes.push_back(p);
  }
  EXPECT_EQ(root.HandleHeartbeat(), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a beat", "b beat", "c beat"}));
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleMouseMove(by, {1, 1}), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c move 1,1", "b move 1,1", "a move 1,1"}));
  // Timers go front to back too, each child whole.
  for (Probe* p : probes) p->SetTimerCallback(nullptr, nullptr);
  EXPECT_EQ(root.HandleTimer(by, 9), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c timer 9", "b timer 9", "a timer 9"}));
  // Without a main window a heartbeat reaches no widget's own handler.
  app.Close();
  EXPECT_EQ(root.HandleHeartbeat(), 0u);
  EXPECT_TRUE(Take().empty());
}

TEST_F(WidgetEvents, TheModalTopFollowsThePointerOutsideItsBounds) {
  Probe* popup = Add<Probe>(&root, 100, 100, 50, 50, u"popup");
  popup->SetMouseMoveCallback(nullptr, nullptr);
  popup->SetLeftUpCallback(nullptr, nullptr);
  popup->SetMiddleUpCallback(nullptr, nullptr);
  CWidget* by = nullptr;
  // Not yet modal, the popup ignores a point outside its bounds.
  EXPECT_EQ(popup->HandleMouseMove(by, {10, 10}), 0u);
  EXPECT_TRUE(Take().empty());
  ASSERT_EQ(ModalWidgets().Add(popup), 0u);
  EXPECT_EQ(TopModalWidget(), popup);
  EXPECT_EQ(popup->HandleMouseMove(by, {10, 10}), 0u);
  // The point is still made local to the popup, so it goes negative: 10-100 is -90 and 12-100 is
  // -88.
  EXPECT_EQ(popup->HandleLeftButtonUp(by, {10, 12}), 0u);
  // The probe does not override the middle release, so this call checks only the status and leaves
  // no entry in the log.
  EXPECT_EQ(popup->HandleMiddleButtonUp(by, {10, 12}), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"popup move -90,-90", "popup up -90,-88"}));
}

TEST_F(WidgetEvents, SubtreeSettersStopAtAWidgetWithoutTheBit) {
  CWidget* group = Add(&root, 0, 0, 100, 100);
  Probe* inner = Add<Probe>(group, 0, 0, 10, 10, u"inner");
  inner->SetLeftDownCallback(nullptr, nullptr);
  WidgetPointerCallback f = [](void*, CWidget*, CWidget*&, IPoint) -> gCStatus { return 0; };
  // The group lacks the 0x10 bit, so the walk ends there and never reaches inner, which does have
  // it.
  group->SetLeftDownCallbackTree(f, nullptr, 0);
  EXPECT_EQ(group->GetCallback(5), nullptr);
  EXPECT_EQ(inner->GetCallback(5), nullptr);
  group->SetEventMask(0x10, 0);
  // With a last argument of 1 the group itself is skipped and only the widgets below it change;
  // with 0 it is set too.
  group->SetLeftDownCallbackTree(f, nullptr, 1);
  EXPECT_EQ(group->GetCallback(5), nullptr);
  EXPECT_EQ(inner->GetCallback(5), reinterpret_cast<WidgetCallbackFunction>(f));
  group->SetLeftDownCallbackTree(f, nullptr, 0);
  EXPECT_EQ(group->GetCallback(5), reinterpret_cast<WidgetCallbackFunction>(f));
}

TEST_F(WidgetEvents, WheelArgumentsAndBroadcastOrder) {
  Probe* p = Add<Probe>(&root, 10, 0, 50, 50, u"p");
  p->SetWheelCallback(nullptr, nullptr);
  CWidget* by = nullptr;
  // Only the point is made local, 12-10 being 2. The wheel amount is a distance and passes through
  // unchanged.
  EXPECT_EQ(root.HandleMouseWheel(by, {0, -120}, {12, 3}), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p wheel 0,-120 at 2,3"}));
  p->SetWheelCallback(
      [](void*, CWidget*, CWidget*&, IPoint point, IPoint wheel) -> gCStatus {
        gLog.push_back("callback " + At(point) + " wheel " + At(wheel));
        return 0;
      },
      nullptr);
  EXPECT_EQ(root.HandleMouseWheel(by, {0, -120}, {12, 3}), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"callback 2,3 wheel 0,-120"}));

  Probe* q = Add<Probe>(&root, 0, 0, 5, 5, u"q");
  q->broadcastAnswer = 9;
  // q was added last and is in front, so it is asked first, and its 9 both stops the broadcast and
  // becomes the result. The logged 4026531840 is 0xF0000000 in decimal.
  EXPECT_EQ(root.BroadcastMessage(0xF0000000u, 1, 2), 9u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"q message 4026531840"}));
  q->broadcastAnswer = 0;
  // An answer of 0 lets the message go on to p. No point is involved, so it does not matter where
  // the widgets lie.
  EXPECT_EQ(root.BroadcastMessage(7, 1, 2), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"q message 7", "p message 7"}));
}

TEST_F(WidgetEvents, HoverRecordsTheClaimerAndLeavingGoesToIt) {
  Probe* a = Add<Probe>(&root, 0, 0, 50, 50, u"a");
  a->SetHoverCallback(nullptr, nullptr);
  a->claims = true;
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleHover(by, {5, 6}, nullptr, 0), 0u);
  EXPECT_EQ(gHoverWidget, a);
  by = nullptr;
  // Leaving goes to the hovered widget wherever the point is.
  EXPECT_EQ(root.HandleHover(by, {300, 300}, nullptr, 2), 0u);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"a hover 5,6 leaving 0", "a hover 300,300 leaving 2"}));
  // A leaving call does not forget the hovered widget; the ordinary hover below, which hits
  // nothing, is what clears it.
  EXPECT_EQ(gHoverWidget, a);
  by = nullptr;
  EXPECT_EQ(root.HandleHover(by, {300, 300}, nullptr, 0), 0u);
  EXPECT_EQ(gHoverWidget, nullptr);
}

TEST_F(WidgetEvents, HitSearches) {
  CWidget* group = Add(&root, 10, 10, 100, 100);
  Probe* p = Add<Probe>(group, 5, 5, 20, 20, u"p");
  // The point 20,20 is 10,10 in the group and 5,5 in p, which starts at 5,5.
  EXPECT_EQ(root.FindWidgetAt({20, 20}), p);
  // A plain widget with threshold 0 is never found itself.
  EXPECT_EQ(root.FindWidgetAt({80, 80}), nullptr);
  CWidget* out = nullptr;
  group->FindHitWidget(out, {20, 20});
  EXPECT_EQ(out, p);
  // The result is reset first, so a pointer left from the search above cannot pass for a new hit.
  out = nullptr;
  p->SetActive(0);
  group->FindHitWidget(out, {20, 20});
  EXPECT_EQ(out, nullptr);
  // With p inactive the group is still under the point, but its threshold of 0 keeps it from being
  // returned instead.
  EXPECT_EQ(root.FindWidgetAt({20, 20}), nullptr);
}

}  // namespace
}  // namespace widgettest
