// Dropped files: the listeners, the widget under the pointer, the offer and the default
// opening, with listeners that leave before and during the offer.
#include <memory>

#include "PanelStateTestSupport.h"
#include "ui/data/CKV3DropManager.h"

namespace uidatatest {
namespace {

// A listener among the UI objects: notes what it was offered and acts as the test says.
class DropListener final : public CKV3UIBaseObject {
 public:
  // The log is held by reference, so several listeners write into one list and its order shows who
  // was asked first. It has to outlive them, as the fixture's log does.
  DropListener(std::vector<std::string>& log, std::string name, bool takes)
      : log_(log), name_(std::move(name)), takes_(takes) {}
  // The event travels as an integer in b and is cast back here. The return value is 0 whether or
  // not the files are taken; taking them is told only through event->handled.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    if (id != kMsgFilesDropped) return 0;
    auto* event = reinterpret_cast<CKV3DropManagerEvent*>(static_cast<uintptr_t>(b));
    // The line is written before the hook runs, so a listener that removes itself still shows up.
    // "taker 2 1" means taker was offered two paths with flag 1.
    log_.push_back(name_ + " " + std::to_string(event->paths->Count()) + " " +
                   std::to_string(flag));
    target = event->target;
    // The hook may change the listener list or delete other listeners, but not this one, because
    // takes_ is read right after it.
    if (during) during();
    if (takes_) event->handled = 1;
    return 0;
  }
  std::function<void()> during;
  // Keeps the target of the latest event after the offer has ended; the listener does not own the
  // widget.
  CWidget* target = nullptr;

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool takes_;
};

class Drops : public DataStand {
 protected:
  void SetUp() override {
    DataStand::SetUp();
    drops = std::make_unique<CKV3DropManager>();
    // A listener that leaves the UI manager leaves the list, as the UI manager tells it.
    host.gone = [this](CKV3UIBaseObject* gone) {
      // The object that leaves need not be a listener, so the status is dropped.
      if (drops) (void)drops->RemoveListener(gone);
    };
  }
  void TearDown() override {
    // The callback captures this fixture and uses the manager, so it is cut off before the manager
    // goes and before the base tears down.
    host.gone = nullptr;
    drops.reset();
    DataStand::TearDown();
  }
  gCArray<gCString> Names(std::initializer_list<const char*> names) {
    gCArray<gCString> out;
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    for (const char* name : names) EXPECT_EQ(out.Add(Text(name)), kStatusOk);
    return out;
  }

  std::unique_ptr<CKV3DropManager> drops;
  std::vector<std::string> log;
};

TEST_F(Drops, ListenersAreKeptOnceAndRemovedWhole) {
  DropListener a(log, "a", false);
  EXPECT_EQ(drops->AddListener(nullptr), kStatusBadParameter);
  EXPECT_EQ(drops->RemoveListener(nullptr), kStatusBadParameter);
  EXPECT_EQ(drops->AddListener(&a), kStatusOk);
  // Adding the same listener again succeeds but makes no second entry, so the single removal below
  // empties the list.
  EXPECT_EQ(drops->AddListener(&a), kStatusOk);
  EXPECT_EQ(drops->Listeners().Count(), 1);
  EXPECT_EQ(drops->RemoveListener(&a), kStatusOk);
  EXPECT_EQ(drops->Listeners().Count(), 0);
  EXPECT_EQ(drops->HandleDroppedFiles(nullptr), kStatusBadParameter);
}

TEST_F(Drops, TheFirstListenerThatTakesTheFilesEndsTheOffer) {
  DropListener first(log, "first", false);
  DropListener taker(log, "taker", true);
  DropListener late(log, "late", false);
  for (DropListener* l : {&first, &taker, &late}) ASSERT_EQ(drops->AddListener(l), kStatusOk);
  gCArray<gCString> names = Names({"/pictures/a.png", "", "/pictures/b.ptg"});
  // Three names give two paths, since the empty one is dropped. The offer stops at taker, so late
  // gets no line.
  EXPECT_EQ(drops->HandleDroppedFiles(&names), kStatusOk);
  EXPECT_EQ(log, (std::vector<std::string>{"first 2 1", "taker 2 1"}))
      << "names that form no path are left out";
  EXPECT_TRUE(host.opened.empty()) << "taken: not opened";

  ASSERT_EQ(drops->RemoveListener(&taker), kStatusOk);
  log.clear();
  // With taker gone nobody sets handled: the offer runs through to late, and then the host opens
  // both paths in their dropped order.
  EXPECT_EQ(drops->HandleDroppedFiles(&names), kStatusOk);
  EXPECT_EQ(log, (std::vector<std::string>{"first 2 1", "late 2 1"}));
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], (std::vector<std::string>{"/pictures/a.png", "/pictures/b.ptg"}));
  // An empty drop is still offered.
  gCArray<gCString> none;
  log.clear();
  EXPECT_EQ(drops->HandleDroppedFiles(&none), kStatusOk);
  EXPECT_EQ(log, (std::vector<std::string>{"first 0 1", "late 0 1"}));
}

TEST_F(Drops, ADropOverAFloatingWindowFindsThatWindowsWidget) {
  MainWindowOfTest main;
  auto* floating = new CWinWindow();
  ASSERT_EQ(floating->Create(100, 80, gCString(u"floating"), -1), 1u);
  (void)floating->SetPosition(600, 400, 0);
  (void)floating->Show(1);
  floating->SetRootWidget(new CBackdrop(), 1);
  auto* surface = dynamic_cast<CBackdrop*>(floating->GetRootWidget());
  ASSERT_NE(surface, nullptr);
  surface->SetVisible(1, 0);
  auto* inner = new CWidget();
  ASSERT_EQ(inner->SetSize(50, 40, 0), kStatusOk);
  ASSERT_EQ(inner->SetPosition(10, 20, 0), kStatusOk);
  inner->SetVisible(1, 0);
  inner->SetClickThreshold(1);  // a widget that takes the pointer
  ASSERT_EQ(surface->AddChild(inner, 0), kStatusOk);
  IRect client{};
  floating->GetClientRect(client);
  // The widget covers 10 to 60 across and 20 to 60 down in the client area, so the point (30, 40)
  // falls inside it.
  ASSERT_TRUE(backend.WarpPointer(client.left + 30, client.top + 40));
  ASSERT_EQ(backend.WindowUnderPointer(), floating->GetHandle());

  DropListener listener(log, "pane", true);
  ASSERT_EQ(drops->AddListener(&listener), kStatusOk);
  gCArray<gCString> names = Names({"/x.png"});
  EXPECT_EQ(drops->HandleDroppedFiles(&names), kStatusOk);
  EXPECT_EQ(app->ticks, 1) << "windows brought up to date first";
  // The target is the child under the pointer and not the backdrop that holds it.
  EXPECT_EQ(listener.target, inner);

  // Over the main window the target is the widget its backdrop tracks under the pointer.
  ASSERT_TRUE(backend.WarpPointer(50, 50));
  EXPECT_EQ(drops->HandleDroppedFiles(&names), kStatusOk);
  auto* backdrop = dynamic_cast<CBackdrop*>(main.Window()->GetRootWidget());
  ASSERT_NE(backdrop, nullptr);
  // The expected widget is asked from the backdrop itself, so the test does not depend on what the
  // main window holds at that point.
  EXPECT_EQ(listener.target, backdrop->GetWidgetUnderPointer());
  floating->Destroy();
}

TEST_F(Drops, ListenersThatGoBeforeOrDuringTheOfferAreNotCalledFreed) {
  MainWindowOfTest main;
  auto retired = std::make_unique<DropListener>(log, "retired", false);
  auto leaving = std::make_unique<DropListener>(log, "leaving", false);
  DropListener selfRemoving(log, "self", false);
  auto deleted = std::make_unique<DropListener>(log, "deleted", false);
  DropListener last(log, "last", false);
  // The list order matters: self stands directly before leaving, and deleted comes after the
  // listener that deletes it.
  for (DropListener* l : {retired.get(), &selfRemoving, leaving.get(), deleted.get(), &last})
    ASSERT_EQ(drops->AddListener(l), kStatusOk);
  // The tick deletes a retired pane; during the offer one listener removes itself (its
  // neighbour is still asked) and another deletes a later one.
  app->onTick = [&] { retired.reset(); };
  // Removing the current entry shifts the later ones down by one. An offer that simply stepped to
  // the next index would then pass over leaving.
  selfRemoving.during = [&] { (void)drops->RemoveListener(&selfRemoving); };
  leaving->during = [&] { deleted.reset(); };
  gCArray<gCString> names = Names({"/a.png"});
  EXPECT_EQ(drops->HandleDroppedFiles(&names), kStatusOk);
  EXPECT_EQ(log, (std::vector<std::string>{"self 1 1", "leaving 1 1", "last 1 1"}));
  // Of five listeners, retired went in the tick, self removed itself and deleted was destroyed,
  // which leaves leaving and last.
  EXPECT_EQ(drops->Listeners().Count(), 2);
  ASSERT_EQ(host.opened.size(), 1u);
}

}  // namespace
}  // namespace uidatatest
