// The UI manager's live-object list: one entry per object, and walks that survive whatever their
// handlers do. Every object registered when a walk starts hears it once, newest first (the
// tool-changed walk oldest first), unless it left before the walk reached it or an earlier one
// claimed the message; objects made meanwhile hear the next message; nobody freed is called
// (AddressSanitizer); and the list is compact once the outermost walk ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/MenuEntries.h"
#include "framework/widgets/CBackdrop.h"

namespace uiwalktest {

constexpr uint32_t kToolChanged = 0xFF000034u;
constexpr uint32_t kGroupChoice = 0xFF0010EAu;
constexpr uint32_t kPing = 0xFF7E0001u;  // any message the manager does not answer itself
constexpr uint32_t kAliveMark = 0xA11FEu;

class UiManagerObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUiHost(&manager); }
  void TearDown() override { SetUiHost(nullptr); }
  CKV3UIManager manager;
};

TEST_F(UiManagerObjectsTest, OneEntryPerObjectAndRemovalOfStrangersChangesNothing) {
  CKV3UIBaseObject first;
  CKV3UIBaseObject second;
  EXPECT_EQ(first.GetOwner(), &manager);
  ASSERT_EQ(manager.LiveObjects().Count(), 2);
  EXPECT_EQ(manager.AddObject(&first), kStatusOk);
  EXPECT_EQ(manager.LiveObjects().Count(), 2) << "added twice, listed once";
  EXPECT_EQ(manager.AddObject(nullptr), kStatusBadParameter);
  EXPECT_EQ(manager.RemoveObject(nullptr), kStatusBadParameter);

  SetUiHost(nullptr);
  CKV3UIBaseObject stranger;  // made without the manager installed: no owner, not listed
  SetUiHost(&manager);
  EXPECT_EQ(stranger.GetOwner(), nullptr);
  EXPECT_EQ(manager.RemoveObject(&stranger), kStatusOk);
  ASSERT_EQ(manager.LiveObjects().Count(), 2);
  EXPECT_EQ(manager.LiveObjects()[0], &first);
  EXPECT_EQ(manager.LiveObjects()[1], &second);
  {
    CKV3UIBaseObject brief;
    EXPECT_EQ(manager.LiveObjects().Count(), 3);
  }
  EXPECT_EQ(manager.LiveObjects().Count(), 2) << "the destructor unregisters";
}

// The menu manager's entries and the managers' fields forget an object when it leaves, so
// nothing calls a deleted manager.
class FakeMenuManager : public CKV3UIBaseObject, public MenuEntries {
 public:
  bool FindMenuEntry(uint32_t entryId, int32_t* value) const override {
    if (entryId != 0xB2DFA1E8u) return false;
    *value = 4;
    return true;
  }
};

TEST_F(UiManagerObjectsTest, ALeavingManagerIsForgotten) {
  SetUiManagerMaker(UiManagerSlot::kMenu, [](CKV3UIManager& m) -> CKV3UIBaseObject* {
    auto* menus = new FakeMenuManager();
    m.SetMenuEntries(menus, menus);
    return menus;
  });
  ASSERT_EQ(manager.CreateManagers(), kStatusOk);
  SetUiManagerMaker(UiManagerSlot::kMenu, nullptr);
  CKV3UIBaseObject* menus = manager.GetManager(UiManagerSlot::kMenu);
  ASSERT_NE(menus, nullptr);
  EXPECT_EQ(manager.TargetLayer(), 4);
  delete menus;
  EXPECT_EQ(manager.GetManager(UiManagerSlot::kMenu), nullptr);
  EXPECT_EQ(manager.TargetLayer(), -1) << "no menu, no engine: no layer";
}

// ---- The walk against a model of its rules ----

struct Walk {
  bool tool = false;
  std::vector<int> order;  // the registered objects in the order the walk visits them
  std::vector<std::pair<int, int>> heard;  // object, event
  bool claimed = false;
};

class Probe;

struct Harness {
  explicit Harness(CKV3UIManager& m, uint32_t seed) : manager(m), rng(seed) {}

  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const Probe* p : live) ids.push_back(Id(p));
    return ids;
  }
  static int Id(const Probe* p);

  // A top-level or nested message; checks each walk it makes when it ends.
  void Send(uint32_t message) {
    ++depth;
    if (message == kToolChanged) walks.push_back(Walk{true, Ids(), {}, false});
    (void)manager.HandleMessage(message, 0, message == kToolChanged ? 4901 : 0, 1);
    Finish();
    --depth;
  }
  // The backdrop hears every message between the tool-changed walk and the main walk.
  void MainWalkBegins(uint32_t message) {
    if (message == kToolChanged) Finish();
    std::vector<int> ids = Ids();
    std::reverse(ids.begin(), ids.end());
    walks.push_back(Walk{false, ids, {}, false});
  }
  void Finish() {
    const Walk walk = walks.back();
    walks.pop_back();
    size_t next = 0;
    for (int id : walk.order) {
      if (next < walk.heard.size() && walk.heard[next].first == id) {
        ++next;
        continue;
      }
      // Not heard: it left before the walk reached it, or an earlier object claimed the message.
      if (walk.claimed && next == walk.heard.size()) continue;
      const auto died = deaths.find(id);
      ASSERT_NE(died, deaths.end()) << "object " << id << " was skipped while alive";
      if (next < walk.heard.size()) {
        EXPECT_LT(died->second, walk.heard[next].second) << "object " << id << " skipped";
      }
    }
    EXPECT_EQ(next, walk.heard.size()) << "someone heard out of order, or was not registered";
    ++walksChecked;
  }

  CKV3UIManager& manager;
  std::mt19937 rng;
  std::vector<Probe*> live;   // registration order
  std::map<int, int> deaths;  // object, event
  std::vector<Walk> walks;
  int event = 0;
  int nextId = 0;
  int depth = 0;
  int walksChecked = 0;
};

class Probe : public CKV3UIBaseObject {
 public:
  Probe(Harness& harness) : h_(harness), id_(harness.nextId++) { h_.live.push_back(this); }
  ~Probe() override {
    mark_ = 0;
    h_.live.erase(std::find(h_.live.begin(), h_.live.end(), this));
    h_.deaths[id_] = ++h_.event;
  }
  int Id() const { return id_; }

  int64_t HandleMessage(uint32_t message, uint64_t, uint64_t, int32_t) override {
    EXPECT_EQ(mark_, kAliveMark) << "a freed object was called";
    Harness& h = h_;
    Walk& walk = h.walks.back();
    EXPECT_EQ(walk.tool, message == kGroupChoice);
    EXPECT_FALSE(walk.claimed) << "heard after the message was claimed";
    walk.heard.emplace_back(id_, ++h.event);
    const int roll = static_cast<int>(h.rng() % 100);
    if (roll < 30) return 0;
    if (roll < 40) {
      walk.claimed = !walk.tool;  // the tool-changed walk ignores answers
      return 2;
    }
    if (roll < 50) {
      delete this;
      return 0;
    }
    if (roll < 62 && h.live.size() > 1) {
      Probe* other = h.live[h.rng() % h.live.size()];
      if (other != this) delete other;  // an earlier or a later one
      return 0;
    }
    if (roll < 74 && h.live.size() < 40) {
      (void)new Probe(h);
      return 0;
    }
    if (roll < 86 && h.depth < 4) {
      h.Send(roll < 80 ? kPing : kToolChanged);
      return 0;
    }
    return 0;
  }

 private:
  Harness& h_;
  int id_;
  uint32_t mark_ = kAliveMark;
};

int Harness::Id(const Probe* p) { return p->Id(); }

class WalkBackdrop : public CBackdrop {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (harness != nullptr) harness->MainWalkBegins(id);
    return CBackdrop::HandleMessage(id, a, b, flag);
  }
  Harness* harness = nullptr;
};

TEST_F(UiManagerObjectsTest, WalksKeepTheirRulesWhateverTheHandlersDo) {
  WalkBackdrop backdrop;
  manager.SetBackdrop(&backdrop);
  int walks = 0;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    Harness h(manager, seed);
    backdrop.harness = &h;
    for (int i = 0; i < 8; ++i) (void)new Probe(h);
    for (int round = 0; round < 25 && !HasFatalFailure(); ++round) {
      if (h.live.empty()) (void)new Probe(h);
      h.Send(round % 5 == 0 ? kToolChanged : kPing);
      // The outermost walk has ended: the list is compact and in registration order.
      ASSERT_EQ(manager.LiveObjects().Count(), static_cast<int32_t>(h.live.size())) << seed;
      for (size_t i = 0; i < h.live.size(); ++i)
        ASSERT_EQ(manager.LiveObjects()[static_cast<int32_t>(i)], h.live[i]) << seed;
    }
    while (!h.live.empty()) delete h.live.back();
    EXPECT_EQ(manager.LiveObjects().Count(), 0);
    backdrop.harness = nullptr;
    walks += h.walksChecked;
  }
  manager.SetBackdrop(nullptr);
  EXPECT_GT(walks, 150 * 25) << "nested walks were checked too";
}

}  // namespace uiwalktest

namespace uiwalktest {

// Hears every message with its parameters; answers the tool question as the engine would.
class Hearer : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    if (id == kGroupChoice) {
      EXPECT_EQ(flag, 1);
      sender = a;
      const auto* pair = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(b));
      group = pair[0];
      command = pair[1];
    }
    return 0;
  }
  std::vector<uint32_t> heard;
  uint64_t sender = 0;
  uint32_t group = 0;
  uint32_t command = 0;
};

class ToolAnswer : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == 0xFF000036u && flag == 0 && answers)
      *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = 4922;
    return 0;
  }
  bool answers = true;
};

TEST_F(UiManagerObjectsTest, TheToolChangedNoticeNamesTheToolsCommandThenWalksOn) {
  Hearer hearer;
  ToolAnswer engine;
  SetEngineCommandTarget(&engine);
  struct Case {
    uint64_t tool;
    bool engineAnswers;
    uint32_t command;
  };
  for (const Case& c : {Case{4912, true, 0xB2DFA082u}, Case{0, true, 0xB2DFA083u},
                        Case{0, false, kNoCommand}, Case{4907, true, kNoCommand}}) {
    hearer.heard.clear();
    engine.answers = c.engineAnswers;
    EXPECT_EQ(manager.HandleMessage(kToolChanged, 0, c.tool, 1), 0);
    EXPECT_EQ(hearer.heard, (std::vector<uint32_t>{kGroupChoice, kToolChanged})) << c.tool;
    EXPECT_EQ(hearer.sender, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&manager)));
    EXPECT_EQ(hearer.group, 0xB2DFA06Fu);
    EXPECT_EQ(hearer.command, c.command) << c.tool;
  }
  // The interface sounds' message goes to the sounds alone, never on to the UI objects.
  hearer.heard.clear();
  EXPECT_EQ(manager.HandleMessage(0xFF00001Fu, 0, 2, 1), 0);
  EXPECT_TRUE(hearer.heard.empty());
  SetEngineCommandTarget(nullptr);
}

}  // namespace uiwalktest

namespace uiwalktest {

// The holders of raw UI-object pointers (panel states, drops, menus, the panes' owners) hear of
// each object that leaves, and stop hearing once they leave themselves.
TEST_F(UiManagerObjectsTest, HoldersOfPointersHearThatAnObjectIsGone) {
  auto* holder = new CKV3UIBaseObject();
  auto* other = new CKV3UIBaseObject();
  std::vector<CKV3UIBaseObject*> heardByHolder;
  std::vector<CKV3UIBaseObject*> heardByOther;
  // The other holder, told first, deletes the first one when it hears of a pane going: a
  // listener that leaves while others are told is not called afterwards.
  CKV3UIBaseObject* pane = new CKV3UIBaseObject();
  ASSERT_EQ(manager.AddObjectGoneListener(other,
                                          [&](CKV3UIBaseObject* gone) {
                                            heardByOther.push_back(gone);
                                            if (gone == pane) {
                                              delete holder;
                                              holder = nullptr;
                                            }
                                          }),
            kStatusOk);
  ASSERT_EQ(manager.AddObjectGoneListener(
                holder, [&](CKV3UIBaseObject* gone) { heardByHolder.push_back(gone); }),
            kStatusOk);
  EXPECT_EQ(manager.AddObjectGoneListener(nullptr, [](CKV3UIBaseObject*) {}), kStatusBadParameter);
  EXPECT_EQ(manager.AddObjectGoneListener(other, nullptr), kStatusBadParameter);

  auto* first = new CKV3UIBaseObject();
  delete first;
  EXPECT_EQ(heardByHolder, std::vector<CKV3UIBaseObject*>{first});
  EXPECT_EQ(heardByOther, std::vector<CKV3UIBaseObject*>{first});

  CKV3UIBaseObject* const deletedHolder = holder;
  delete pane;
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(heardByOther, (std::vector<CKV3UIBaseObject*>{first, pane, deletedHolder}))
      << "the pane, then the holder it deleted";
  EXPECT_EQ(heardByHolder.size(), 1u) << "gone before its turn came";

  delete other;
  auto* last = new CKV3UIBaseObject();
  delete last;
  EXPECT_EQ(heardByOther.size(), 3u) << "a holder that left hears nothing more";
}

TEST_F(UiManagerObjectsTest, ANewUsersInterfaceValues) {
  const UiManagerSettings& s = manager.Settings();
  struct Value {
    const char* record;
    uint32_t value;
    uint32_t expected;
  };
  const Value values[] = {
      {"0xFF003F90 tool-tip delay", s.toolTipDelay, 500},
      {"0xFF003403 unit", s.newPaintingUnit, 0},
      {"0xFF004080 stylus input", s.stylusInput, 0},
      {"0xFF004083 wintab", s.wintabInput, 0},
      {"0xFF003EA6", s.keptValue, 0},
      {"0xFF003EA8 licence", s.licenceAccepted, 0},
      {"0xFF003F8A", s.exchangedValue, 0},
      {"0xFF003F81 accent colour", s.accentColour, 0xFFD3FF4Cu},
      {"0xFF003F85 picker mode", s.pickerMode, 2},
      {"0xFF003F8B style page", s.stylePage, 1},
      {"0xFF003013 sounds", s.interfaceSounds, 1},
      {"0xFF003094 transitions", s.transitions, 1},
      {"0xFF003F92 precise picker mode", s.precisePickerMode, 2},
      {"0xFF003F93 swatch display", s.swatchDisplayMode, 0},
      {"current tool", manager.GetCurrentTool(), 4900},
      {"settings saved", manager.settingsSaved, 0},
      {"key-hold guard", manager.keyHoldGuard, 0},
      {"panes shut down", manager.PanesShutDown(), 0},
  };
  for (const Value& v : values) EXPECT_EQ(v.value, v.expected) << v.record;
  EXPECT_EQ(manager.GetWindowSize(), (IPoint{1280, 1024}));
  for (UiManagerSlot slot :
       {UiManagerSlot::kReference, UiManagerSlot::kToolbox, UiManagerSlot::kPod})
    EXPECT_EQ(manager.GetManager(slot), nullptr);
  EXPECT_EQ(manager.GetManager(UiManagerSlot::kCount), nullptr);

  // The host's view is the same storage; the accent colour is always opaque.
  manager.SetInterfaceTint(0x00123456u);
  EXPECT_EQ(s.accentColour, 0xFF123456u);
  manager.SetPickerMode(PickerModeSlot::kPod, 5);
  EXPECT_EQ(s.precisePickerMode, 5u);
  EXPECT_EQ(manager.GetPickerMode(PickerModeSlot::kShared), 2u);
  manager.SetInterfaceSounds(0);
  EXPECT_EQ(s.interfaceSounds, 0u);
}

}  // namespace uiwalktest
