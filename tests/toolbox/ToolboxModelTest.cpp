// The toolbox model: adding, the name prompt, pins, removal and clearing, with the
// notifications as the assertions.
#include <gtest/gtest.h>

#include "support/ScopedAllocFailure.h"
#include "tests/toolbox/ToolboxTestSupport.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"

namespace tbxtest {
namespace {

// A notice's b differs by id: the tests compare it with P(object) for kAdded and kLayerValid, with
// the object id for kRemoved, and with the requested index for kMoved.
constexpr uint32_t kAdded = 0xFF00119Cu;
constexpr uint32_t kRemoved = 0xFF00119Du;
constexpr uint32_t kChanged = 0xFF00119Fu;
constexpr uint32_t kDestroyed = 0xFF0011A0u;
constexpr uint32_t kPinned = 0xFF0011A1u;
constexpr uint32_t kUnpinned = 0xFF0011A2u;
constexpr uint32_t kMoved = 0xFF0011A3u;
constexpr uint32_t kSwatchPinned = 0xFF0011A4u;
constexpr uint32_t kSwatchUnpinned = 0xFF0011A5u;
constexpr uint32_t kLayerValid = 0xFF0011A6u;
constexpr uint32_t kSwatchListEmptied = 0xFF00114Cu;

// Returns a bare pointer that the tests hand straight to AddObject and do not delete afterwards.
// The result of SetPreset is dropped, so a failure there would only show up later, in what the
// test checks.
CKV4ToolboxPreset* MakePreset(const char16_t* category, const char16_t* path,
                              uint32_t command = 0xB2DFA0B0u) {
  auto* preset = new CKV4ToolboxPreset();
  (void)preset->SetPreset(gCString(category), gCString(path), nullptr, command);
  return preset;
}

// The ids of the pinned objects in workbench order, each checked against its position.
std::vector<uint32_t> PinnedIds(CKV4Toolbox& toolbox) {
  // The position check sits inside the loop, so each test that reads the pinned order through here
  // also proves that the stored positions run 0, 1, 2 without gaps.
  std::vector<uint32_t> ids;
  const auto& pinned = toolbox.PinnedObjects();
  for (int32_t i = 0; i < pinned.Count(); ++i) {
    EXPECT_EQ(pinned[i]->GetWorkbenchPosition(), i);
    ids.push_back(pinned[i]->GetId());
  }
  return ids;
}

// Copies the pins into a vector of its own, so a caller can loop over the result while it unpins
// the same ids from the toolbox.
std::vector<uint32_t> Swatches(CKV4Toolbox& toolbox) {
  std::vector<uint32_t> ids;
  for (uint32_t id : toolbox.PinnedSwatches()) ids.push_back(id);
  return ids;
}

class ToolboxModelTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on with
  // a stand that did not come up.
  void SetUp() override { ASSERT_TRUE(s.ok); }
  CKV4Toolbox& tb() { return *s.toolbox; }
  ToolboxStand s;
};

TEST_F(ToolboxModelTest, NewToolboxTakesTheStoredWorkbenchSize) {
  EXPECT_EQ(tb().GetWorkbenchSize(), 183u);
  // The stored value has to be in place before the second toolbox is constructed, because the size
  // is checked straight after construction with no call that would load it.
  s.host.blobs[0xFF003EA5u] = 240;
  CKV4Toolbox second;
  EXPECT_EQ(second.GetWorkbenchSize(), 240u);
  // The first toolbox stays the live one.
  EXPECT_EQ(CKV4Toolbox::Get(), s.toolbox.get());
}

// Renamable kinds are prompted for and pinned, the added notice waiting for the answer;
// presets and pickers are announced, then pinned.
TEST_F(ToolboxModelTest, EachKindAddedByTheUser) {
  CFrisketWidget stencil;
  s.host.stencils[41] = &stencil;
  s.host.references[7] = {"Photo", true, 100905, 0xFF3366CCu};
  struct Case {
    const char* what;
    std::function<void()> add;
    bool prompted;
  } cases[] = {
      {"layer", [&] { (void)tb().AddLayer(1); }, true},
      {"stencil", [&] { (void)tb().AddStencil(41); }, true},
      {"reference", [&] { (void)tb().AddReference(7); }, true},
      {"preset", [&] { (void)tb().AddObject(MakePreset(u"Round", u"/p/soft.kvp"), 0); }, false},
      {"picker",
       [&] {
         (void)tb().AddObject(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"a.png")), 0);
       },
       false},
  };
  // The toolbox is not emptied between the cases, so count is also the expected position plus one:
  // the picker, added fifth, must sit at position 4 with five objects in all.
  uint32_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Notices and commands are emptied for each case because they are compared as whole lists. The
    // modified counter keeps running instead, so its value before the add is the baseline.
    s.ui.notices.clear();
    s.uiHost.commands.clear();
    const int modified = s.tap.modified;
    c.add();
    ASSERT_EQ(tb().GetObjectCount(), ++count);
    // A newly pinned object goes to the end of the workbench, which is why the last index finds it
    // without the add call returning it.
    CKV4ToolboxObject* object = tb().PinnedObjects()[static_cast<int32_t>(count - 1)];
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetWorkbenchPosition(), static_cast<int32_t>(count - 1));
    // Adding and pinning together count as one modification, also for presets and pickers, which
    // send two notices.
    EXPECT_EQ(s.tap.modified, modified + 1);
    if (c.prompted) {
      EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kPinned}));
      ASSERT_EQ(s.uiHost.commands.size(), 1u);
      const auto& prompt = s.uiHost.commands[0];
      EXPECT_EQ(prompt.id, 3001000345u);
      EXPECT_EQ(prompt.promptTextId, 3000000690u);
      // The cancel has to be reported back, because cancelling the name prompt takes the new
      // object out of the toolbox again.
      EXPECT_EQ(prompt.reportCancel, 1u);
      EXPECT_EQ(prompt.promptText, Utf8(object->GetDisplayName()));
      // The two values travel with the prompt and identify its answer. The first repeats the text
      // id and marks the kind of prompt, the second names the object to rename or drop. An answer
      // in which either one is wrong is ignored.
      ASSERT_EQ(prompt.custom.size(), 2u);
      EXPECT_EQ(prompt.custom[0].key, 3001000429u);
      EXPECT_EQ(prompt.custom[0].value, 3000000690);
      EXPECT_EQ(prompt.custom[1].key, 3001000473u);
      EXPECT_EQ(prompt.custom[1].value, object->GetId());
    } else {
      // The order is part of the check: listeners hear of the object before they hear that it is
      // pinned.
      EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kAdded, kPinned}));
      EXPECT_EQ(s.ui.notices[0].b, P(object));
      EXPECT_TRUE(s.uiHost.commands.empty());
    }
  }
  // The first case added layer 1 and its prompt was never answered, so the object is still there
  // under the layer's own name.
  EXPECT_EQ(Utf8(tb().PinnedObjects()[0]->GetDisplayName()), "Hills");
}

// The second add reports kStatusOk like the first, so a caller cannot tell from the status that
// nothing was added.
TEST_F(ToolboxModelTest, TheSameStencilTwiceAddsNothingAndSendsNothing) {
  CFrisketWidget stencil;
  s.host.stencils[41] = &stencil;
  ASSERT_EQ(tb().AddStencil(41), kStatusOk);
  // The pointer is kept to show that the second call leaves the existing object in place and does
  // not swap it for an equal new one.
  CKV4ToolboxObject* first = tb().PinnedObjects()[0];
  s.ui.notices.clear();
  s.uiHost.commands.clear();
  const int modified = s.tap.modified;
  ASSERT_EQ(tb().AddStencil(41), kStatusOk);
  EXPECT_EQ(tb().GetObjectCount(), 1u);
  EXPECT_TRUE(s.ui.notices.empty());
  EXPECT_TRUE(s.uiHost.commands.empty());
  EXPECT_EQ(s.tap.modified, modified);
  EXPECT_EQ(tb().PinnedObjects()[0], first);
  EXPECT_EQ(first->GetWorkbenchPosition(), 0);
}

TEST_F(ToolboxModelTest, AddRefusesNoObjectAndOneThatCannotBeStored) {
  EXPECT_EQ(tb().AddObject(nullptr, 0), kStatusBadParameter);
  {
    // The holder itself cannot be made.
    CKV4ToolboxObject* picker = new CKV4ToolboxPicker(gCString(u"A"), gCString(u"b"));
    // The picker is built before the guard starts, so the forced failure falls on an allocation
    // inside AddObject and not on the picker itself. The inner block ends the guard before the
    // checks below run.
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(tb().AddObject(picker, 0), kStatusBadParameter);
  }
  // With false, GetHolder only looks and returns null when there is no holder. With true, as used
  // below, it makes one. Null here shows that the failed add left no holder behind.
  EXPECT_EQ(tb().GetHolder(6, false), nullptr);
  {
    // The holder is there, its array cannot grow.
    ASSERT_NE(tb().GetHolder(6, true), nullptr);
    // The holder was made beforehand, so this time the first allocation in AddObject is the one
    // for its array. Both failures give the same status as a null object.
    CKV4ToolboxObject* picker = new CKV4ToolboxPicker(gCString(u"A"), gCString(u"b"));
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(tb().AddObject(picker, 0), kStatusBadParameter);
  }
  ASSERT_NE(tb().GetHolder(6, false), nullptr);
  // A refused object leaves no trace: it is not counted, not pinned and not announced, although
  // the holder made above stays.
  EXPECT_EQ(tb().GetObjectCount(), 0u);
  EXPECT_TRUE(s.ui.notices.empty());
  EXPECT_EQ(tb().PinnedObjects().Count(), 0);
}

TEST_F(ToolboxModelTest, NamePromptAnswers) {
  struct Case {
    const char* what;
    const char16_t* typed;  // null: cancelled
    // The own name is what the object itself stores, the display name what the user sees. Typing
    // HILLS for a layer named Hills stores nothing, so the object still shows Hills and keeps
    // following the layer.
    const char* ownName;
    const char* display;
    bool kept;
  } cases[] = {
      {"a new name", u"Mountains", "Mountains", "Mountains", true},
      {"the same name in other case", u"HILLS", "", "Hills", true},
      {"an empty text", u"", "", "Hills", true},
      {"cancelled", nullptr, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty toolbox, so the object at place 0 below is the layer just
    // added and not one kept by the case before.
    ASSERT_EQ(tb().RemoveAllObjects(), kStatusOk);
    ASSERT_EQ(tb().AddLayer(1), kStatusOk);
    CKV4ToolboxObject* object = tb().FindObject(tb().PinnedObjects()[0]->GetId());
    ASSERT_NE(object, nullptr);
    // The id is read before the prompt is answered. A cancel removes the object, and from then on
    // only the id may be used to ask for it.
    const uint32_t id = object->GetId();
    FakePrompt* prompt = s.PromptFor(*object);
    s.ui.notices.clear();
    if (c.typed != nullptr)
      s.AnswerPrompt(prompt, c.typed);
    else
      s.CancelPrompt(prompt);
    // After a cancel neither notice is sent: the object was never announced as added, so there is
    // no removal to announce either.
    if (!c.kept) {
      EXPECT_EQ(tb().FindObject(id), nullptr);
      EXPECT_EQ(tb().PinnedObjects().Count(), 0);
      EXPECT_EQ(s.ui.Count(kRemoved), 0);
      EXPECT_EQ(s.ui.Count(kAdded), 0);
      continue;
    }
    EXPECT_EQ(Utf8(object->GetOwnName()), c.ownName);
    EXPECT_EQ(Utf8(object->GetDisplayName()), c.display);
    // This is the added notice that was held back when the layer was added. It comes once for each
    // accepted answer, also when the answer leaves the name as it was.
    ASSERT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kAdded}));
    EXPECT_EQ(s.ui.notices[0].b, P(object));
  }
}

TEST_F(ToolboxModelTest, PromptAnswersWithForeignOrMissingDataChangeNothing) {
  ASSERT_EQ(tb().AddLayer(2), kStatusOk);
  CKV4ToolboxObject* object = tb().PinnedObjects()[0];
  // Each prompt starts as a valid one for the same object and has a single entry spoiled: a
  // different kind value, no object id, or an id 1000 above the real one. So each check is tested
  // alone.
  FakePrompt* foreign = s.PromptFor(*object);
  foreign->data[3001000429u] = 3000000691;
  FakePrompt* noId = s.PromptFor(*object);
  noId->data.erase(3001000473u);
  FakePrompt* stranger = s.PromptFor(*object);
  stranger->data[3001000473u] = object->GetId() + 1000;
  FakePrompt unknown;  // not a prompt the host knows
  s.ui.notices.clear();
  // Each prompt is both answered and cancelled. The empty own name afterwards shows that no answer
  // renamed the object, the count of 1 that no cancel removed it.
  for (FakePrompt* prompt : {foreign, noId, stranger, &unknown}) {
    s.AnswerPrompt(prompt, u"Other");
    s.CancelPrompt(prompt);
  }
  EXPECT_TRUE(s.ui.notices.empty());
  EXPECT_EQ(tb().GetObjectCount(), 1u);
  EXPECT_TRUE(object->GetOwnName().IsEmpty());
}

TEST_F(ToolboxModelTest, UnpinningTheMiddleOfThreeRenumbers) {
  CKV4ToolboxObject* a = MakePreset(u"c", u"a");
  CKV4ToolboxObject* b = MakePreset(u"c", u"b");
  CKV4ToolboxObject* c = MakePreset(u"c", u"c");
  // A second argument of 0 adds and pins. With 1, used in other tests, the object is stored
  // without being pinned.
  for (CKV4ToolboxObject* object : {a, b, c}) ASSERT_EQ(tb().AddObject(object, 0), kStatusOk);
  EXPECT_EQ(PinnedIds(tb()), (std::vector<uint32_t>{a->GetId(), b->GetId(), c->GetId()}));
  s.ui.notices.clear();
  ASSERT_EQ(b->UnpinFromWorkbench(), kStatusOk);
  // An unpinned object has position -1, and those behind it move up: c goes from 2 to 1. The shift
  // sends no notice of its own, only the one for b.
  EXPECT_EQ(b->GetWorkbenchPosition(), -1);
  EXPECT_EQ(c->GetWorkbenchPosition(), 1);
  EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kUnpinned}));
  // Calls that do not fit the object's state are refused: unpinning what is not pinned, pinning
  // what already is, and pinning null.
  EXPECT_EQ(tb().UnpinObject(b), kStatusBadParameter);
  EXPECT_EQ(tb().PinObject(a), kStatusBadParameter);
  EXPECT_EQ(tb().PinObject(nullptr), kStatusBadParameter);
  EXPECT_FALSE(tb().IsObjectPinned(b->GetId()));
  EXPECT_TRUE(tb().IsObjectPinned(c->GetId()));
  // Pinning again does not restore the old place in the middle. The object goes to the end, giving
  // a, c, b.
  ASSERT_EQ(b->PinToWorkbench(), kStatusOk);
  EXPECT_EQ(PinnedIds(tb()), (std::vector<uint32_t>{a->GetId(), c->GetId(), b->GetId()}));
}

TEST_F(ToolboxModelTest, MovePinnedObjectTable) {
  struct Case {
    int moving;  // 0, 1, 2 for A, B, C
    // The index is the place the object has once the move is done: A moved to 2 gives B, C, A.
    // Index 3, the count, is refused here, while the swatch list takes it as the last place.
    int32_t index;
    gCStatus status;
    std::vector<int> order;
  } cases[] = {
      {0, -1, kStatusOk, {0, 1, 2}},           // a negative index counts as 0
      {0, 2, kStatusOk, {1, 2, 0}},            // to the end
      {2, 0, kStatusOk, {2, 0, 1}},            // to the front
      {1, 1, kStatusOk, {0, 1, 2}},            // its own place
      {0, 3, kStatusBadParameter, {0, 1, 2}},  // the count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moving << " to " << c.index);
    // The three presets are made anew for each case, so every row starts from the order A, B, C
    // whatever the row before did.
    ASSERT_EQ(tb().RemoveAllObjects(), kStatusOk);
    CKV4ToolboxObject* objects[3] = {MakePreset(u"c", u"a"), MakePreset(u"c", u"b"),
                                     MakePreset(u"c", u"c")};
    for (CKV4ToolboxObject* object : objects) ASSERT_EQ(tb().AddObject(object, 0), kStatusOk);
    s.ui.notices.clear();
    const int modified = s.tap.modified;
    EXPECT_EQ(tb().MovePinnedObject(objects[c.moving], c.index), c.status);
    std::vector<uint32_t> expected;
    for (int i : c.order) expected.push_back(objects[i]->GetId());
    EXPECT_EQ(PinnedIds(tb()), expected);
    if (c.status == kStatusOk) {
      ASSERT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kMoved}));
      // The notice carries the index as the caller passed it, not the clamped one: a move to -1
      // reports -1 although the object lands at 0. Moves that change nothing are still announced
      // and counted as modifications.
      EXPECT_EQ(static_cast<int64_t>(s.ui.notices[0].b), c.index);
      EXPECT_EQ(s.tap.modified, modified + 1);
    } else {
      EXPECT_TRUE(s.ui.notices.empty());
    }
  }
  CKV4ToolboxObject* loose = MakePreset(u"c", u"loose");
  // Stored but not pinned, so it has no place to move from and the move is refused.
  ASSERT_EQ(tb().AddObject(loose, 1), kStatusOk);
  EXPECT_EQ(tb().MovePinnedObject(loose, 0), kStatusBadParameter);
  EXPECT_EQ(tb().MovePinnedObject(nullptr, 0), kStatusBadParameter);
}

TEST_F(ToolboxModelTest, MovePinnedSwatchTable) {
  struct Case {
    uint32_t id;
    // An index equal to the swatch's present place gives kStatusHandled, but the count passes as a
    // move: 12 sits at 2, 3 is not its place, so the call returns kStatusOk even though clamping
    // puts it back at 2.
    int32_t index;
    gCStatus status;
    std::vector<uint32_t> order;
  } cases[] = {
      {10, -1, kStatusHandled, {10, 11, 12}},  // negative
      {10, 3, kStatusOk, {11, 12, 10}},        // the count: the last place
      {10, 4, kStatusHandled, {10, 11, 12}},   // count + 1
      {10, 0, kStatusHandled, {10, 11, 12}},   // its own place
      {12, 3, kStatusOk, {10, 11, 12}},        // the count, clamped to where it is
      {12, 0, kStatusOk, {12, 10, 11}},       {11, 2, kStatusOk, {10, 12, 11}},
      {99, 1, kStatusHandled, {10, 11, 12}},  // not pinned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " to " << c.index);
    // Swatches returns a copy, which lets this loop unpin while it walks. Pinning 10, 11 and 12
    // afterwards gives each row the same starting order.
    for (uint32_t id : Swatches(tb())) ASSERT_EQ(tb().Unpin(id), kStatusOk);
    for (uint32_t id : {10u, 11u, 12u}) ASSERT_EQ(tb().Pin(id), kStatusOk);
    s.ui.notices.clear();
    const int modified = s.tap.modified;
    EXPECT_EQ(tb().MovePinned(c.id, c.index), c.status);
    EXPECT_EQ(Swatches(tb()), c.order);
    // Unlike a move of a pinned object, a swatch move sends no notice and does not count as a
    // modification, even when the order changes.
    EXPECT_TRUE(s.ui.notices.empty());
    EXPECT_EQ(s.tap.modified, modified);
  }
}

TEST_F(ToolboxModelTest, HolderMoveObjectFollowsTheSwatchRules) {
  CKV4ToolboxObject* objects[3] = {MakePreset(u"c", u"a"), MakePreset(u"c", u"b"),
                                   MakePreset(u"c", u"c")};
  for (CKV4ToolboxObject* object : objects) ASSERT_EQ(tb().AddObject(object, 1), kStatusOk);
  CKV4ToolboxObjectHolder* holder = tb().GetHolder(0, false);
  ASSERT_NE(holder, nullptr);
  // Index 3 is the count and means the last place, so the order a, b, c becomes b, c, a. The next
  // three calls are refused and leave it so: one past the count, its own place 2, and a negative
  // index.
  EXPECT_EQ(holder->MoveObject(objects[0]->GetId(), 3), kStatusOk);
  EXPECT_EQ(holder->Objects()[2], objects[0]);
  EXPECT_EQ(holder->MoveObject(objects[0]->GetId(), 4), kStatusHandled);
  EXPECT_EQ(holder->MoveObject(objects[0]->GetId(), 2), kStatusHandled);
  EXPECT_EQ(holder->MoveObject(objects[0]->GetId(), -1), kStatusHandled);
  // Moving c to the front turns b, c, a into c, b, a, which the two checks below read back.
  EXPECT_EQ(holder->MoveObject(objects[2]->GetId(), 0), kStatusOk);
  EXPECT_EQ(holder->Objects()[0], objects[2]);
  EXPECT_EQ(holder->Objects()[1], objects[1]);
}

TEST_F(ToolboxModelTest, SwatchPinsAreKeptOnceAndUnpinnedFromTheEnd) {
  ASSERT_EQ(tb().Pin(5), kStatusOk);
  ASSERT_EQ(tb().Pin(5), kStatusOk);
  ASSERT_EQ(tb().Pin(6), kStatusOk);
  // Three pins give two notices: the second pin of 5 reports success but changes nothing. The
  // modified count of 2 agrees with that.
  EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kSwatchPinned, kSwatchPinned}));
  EXPECT_EQ(s.ui.notices[1].b, 6u);
  EXPECT_EQ(s.tap.modified, 2);
  s.ui.notices.clear();
  // Unpinning an id that is not in the list succeeds silently. The final modified count of 3
  // confirms it: two pins and one real unpin.
  ASSERT_EQ(tb().Unpin(77), kStatusOk);
  EXPECT_TRUE(s.ui.notices.empty());
  ASSERT_EQ(tb().Unpin(5), kStatusOk);
  EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kSwatchUnpinned}));
  EXPECT_FALSE(tb().IsPinned(5));
  EXPECT_TRUE(tb().IsPinned(6));
  EXPECT_EQ(s.tap.modified, 3);
}

TEST_F(ToolboxModelTest, RebuildPinnedObjectsWithGapsAndDuplicates) {
  struct Entry {
    // Only -1 means unpinned. The second entry keeps place 0 and the first closes up from 2 to 1.
    // The rest, 0 again, 1000 and -7, follow in the order they were added, at 2, 3 and 4.
    int32_t position;
    int32_t expected;
  } entries[] = {
      {2, 1},               // a gap before it closes up
      {0, 0},   {0, 2},     // the place is taken: to the end
      {-1, -1}, {1000, 3},  // beyond every object: taken, to the end
      {-7, 4},              // no place either
  };
  std::vector<CKV4ToolboxObject*> objects;
  for (const Entry& e : entries) {
    const gCString path = gCString::FromInt(static_cast<int32_t>(objects.size()));
    CKV4ToolboxObject* object = MakePreset(u"c", path.Text());
    // The position is set before the object is added, and it is added without pinning, so the raw
    // value is still there when RebuildPinnedObjects reads it.
    object->SetWorkbenchPosition(e.position);
    ASSERT_EQ(tb().AddObject(object, 1), kStatusOk);
    objects.push_back(object);
  }
  s.ui.notices.clear();
  ASSERT_EQ(tb().RebuildPinnedObjects(), kStatusOk);
  for (size_t i = 0; i < objects.size(); ++i)
    EXPECT_EQ(objects[i]->GetWorkbenchPosition(), entries[i].expected) << i;
  // Five of the six objects are pinned, all but the one at -1. PinnedIds also checks that each
  // stored position matches its place in the list.
  EXPECT_EQ(PinnedIds(tb()).size(), 5u);
  // The whole rebuild sends a single pinned notice with 0 for b, not one for each object.
  ASSERT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kPinned}));
  EXPECT_EQ(s.ui.notices[0].b, 0u);
}

TEST_F(ToolboxModelTest, ClosingAReferenceRemovesTheFirstMatchFromTheEnd) {
  CKV4ToolboxObjectHolder* holder = tb().GetHolder(4, true);
  ASSERT_NE(holder, nullptr);
  CKV4ToolboxObject* refs[3] = {new CKV4ToolboxRef(7), new CKV4ToolboxRef(8),
                                new CKV4ToolboxRef(7)};
  // The references go straight into the holder, which lets two entries with id 7 stand side by
  // side. Nothing is pinned on this path.
  for (CKV4ToolboxObject* ref : refs) ASSERT_EQ(holder->Append(ref), kStatusOk);
  const uint32_t lastId = refs[2]->GetId();
  // Only the address of this local is used: it stands for a pane, which the host then links to
  // reference 7.
  int pane = 0;
  s.host.panes[P(&pane)] = 7;
  (void)tb().HandleMessage(0xFF0010B5u, 0, P(&pane), 1);
  // One closed pane removes one entry. Of the two with id 7 the later one goes, leaving the first
  // 7 and the 8 in their order.
  ASSERT_EQ(holder->Objects().Count(), 2);
  EXPECT_EQ(holder->Objects()[0], refs[0]);
  EXPECT_EQ(holder->Objects()[1], refs[1]);
  ASSERT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kRemoved}));
  EXPECT_EQ(s.ui.notices[0].b, lastId);
  // All references go at once: no removal notices, one change as a whole.
  s.ui.notices.clear();
  (void)tb().HandleMessage(0xFF0010B6u, 0, 0, 1);
  EXPECT_EQ(holder->Objects().Count(), 0);
  EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kChanged}));
}

TEST_F(ToolboxModelTest, StencilRemovalOneOrAll) {
  CFrisketWidget one, two;
  s.host.stencils[3] = &one;
  s.host.stencils[4] = &two;
  ASSERT_EQ(tb().AddStencil(3), kStatusOk);
  ASSERT_EQ(tb().AddStencil(4), kStatusOk);
  // Taken before the removal, as the notice names the object by its id after it has gone.
  const uint32_t firstId = tb().PinnedObjects()[0]->GetId();
  s.ui.notices.clear();
  (void)tb().HandleMessage(0xFF00109Fu, 0, 3, 1);
  EXPECT_EQ(tb().GetObjectCount(), 1u);
  ASSERT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kRemoved}));
  EXPECT_EQ(s.ui.notices[0].b, firstId);
  // The second stencil object moves up from 1 to 0 when the first one leaves.
  EXPECT_EQ(tb().PinnedObjects()[0]->GetWorkbenchPosition(), 0);
  // Id 0 names every stencil object.
  s.ui.notices.clear();
  (void)tb().HandleMessage(0xFF00109Fu, 0, 0, 1);
  EXPECT_EQ(tb().GetObjectCount(), 0u);
  EXPECT_EQ(tb().PinnedObjects().Count(), 0);
  EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kChanged}));
}

TEST_F(ToolboxModelTest, RemoveObjectNotifiesEvenForAMissingId) {
  // Removing an unknown id is no error. The second argument decides about the notice: 1 sends it,
  // 0 stays silent.
  EXPECT_EQ(tb().RemoveObject(12345, 1), kStatusOk);
  ASSERT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kRemoved}));
  EXPECT_EQ(s.ui.notices[0].b, 12345u);
  s.ui.notices.clear();
  EXPECT_EQ(tb().RemoveObject(12345, 0), kStatusOk);
  EXPECT_TRUE(s.ui.notices.empty());
}

TEST_F(ToolboxModelTest, LayerEntriesAreCheckedWhenTheLayersChange) {
  ASSERT_EQ(tb().AddLayer(1), kStatusOk);
  ASSERT_EQ(tb().AddLayer(2), kStatusOk);
  ASSERT_EQ(tb().AddLayer(0), kStatusOk);
  ASSERT_EQ(tb().UnpinObject(tb().PinnedObjects()[2]), kStatusOk);  // the unpinned one stays
  // Both ids are needed later: the Hills object is removed, and the Road object is looked up again
  // after the check.
  const uint32_t hills = tb().PinnedObjects()[0]->GetId();
  const uint32_t road = tb().PinnedObjects()[1]->GetId();
  s.ui.notices.clear();
  (void)tb().HandleMessage(0xFF001001u, 0, 0, 1);
  EXPECT_TRUE(s.ui.notices.empty());
  (void)s.engine->HandleMessage(kMsgDeleteLayer, 0, 1, 1);
  ASSERT_EQ(s.LayerCount(), 2);
  // Deleting the layer may itself have caused notices. They are dropped here so that the list
  // below holds just what the layer message produced.
  s.ui.notices.clear();
  (void)tb().HandleMessage(0xFF001001u, 0, 1, 1);
  EXPECT_EQ(tb().FindObject(hills), nullptr);
  ASSERT_NE(tb().FindObject(road), nullptr);
  EXPECT_EQ(tb().GetObjectCount(), 2u);
  // Road is confirmed before the removal of Hills is told, although Hills stood first on the
  // workbench. The unpinned object's layer also still exists, but no notice is sent for it.
  ASSERT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kLayerValid, kRemoved}));
  EXPECT_EQ(s.ui.notices[0].b, P(tb().FindObject(road)));
  EXPECT_EQ(s.ui.notices[1].b, hills);
  EXPECT_EQ(tb().FindObject(road)->GetWorkbenchPosition(), 0);
}

TEST_F(ToolboxModelTest, ClearOnAnEmptyToolboxStillTells) {
  ASSERT_EQ(tb().Clear(), kStatusOk);
  // The order is fixed and nothing is skipped for being empty: objects, then the swatch list, then
  // one change for the whole.
  EXPECT_EQ(s.ui.Ids(), (std::vector<uint32_t>{kDestroyed, kSwatchListEmptied, kChanged}));
  EXPECT_FALSE(tb().HasContents());
}

TEST_F(ToolboxModelTest, ClearEmptiesObjectsAndLocalSwatchesButKeepsSwatchPins) {
  uint32_t swatch = 0;
  // Adding a local swatch also pins it, as the check on swatch near the end relies on. The swatch
  // alone is enough for HasContents, before any object is added.
  ASSERT_EQ(s.host.AddLocalSwatch(0x123456, gCString(u"teal"), &swatch), kStatusOk);
  EXPECT_TRUE(tb().HasContents());
  ASSERT_EQ(tb().AddObject(MakePreset(u"c", u"p"), 0), kStatusOk);
  (void)tb().HandleMessage(0xFF0011A8u, 0, 0, 1);
  EXPECT_EQ(tb().GetObjectCount(), 0u);
  EXPECT_EQ(tb().PinnedObjects().Count(), 0);
  EXPECT_TRUE(s.host.swatches.empty());
  // The pin outlives the swatch it names, and such a leftover pin does not count as contents.
  EXPECT_TRUE(tb().IsPinned(swatch));
  EXPECT_FALSE(tb().HasContents());
}

TEST_F(ToolboxModelTest, FindPresetFoldsAsciiCase) {
  CKV4ToolboxPreset* preset = MakePreset(u"Soft Round", u"/Presets/Brush.kvp", 77);
  ASSERT_EQ(tb().AddObject(preset, 1), kStatusOk);
  ASSERT_EQ(tb().AddObject(MakePreset(u"", u"", 78), 1), kStatusOk);
  EXPECT_EQ(tb().FindPreset(77, gCString(u"soft ROUND"), gCString(u"/presets/brush.KVP")), preset);
  // The texts match exactly here, so only the command, 76 against 77, keeps the preset from being
  // found.
  EXPECT_EQ(tb().FindPreset(76, gCString(u"Soft Round"), gCString(u"/Presets/Brush.kvp")), nullptr);
  // Case is folded but spaces are not trimmed: one trailing space makes it a different category.
  EXPECT_EQ(tb().FindPreset(77, gCString(u"Soft Round "), gCString(u"/Presets/Brush.kvp")),
            nullptr);
  EXPECT_NE(tb().FindPreset(78, gCString(), gCString()), nullptr);
}

TEST_F(ToolboxModelTest, CollectObjectsGoesByHolderThenObject) {
  // The picker is added first, so its holder is made first and leads the list, although its number
  // 6 is higher than the 0 of the presets. The order is not by holder number.
  CKV4ToolboxObject* picker = new CKV4ToolboxPicker(gCString(u"a"), gCString(u"b"));
  CKV4ToolboxObject* preset1 = MakePreset(u"c", u"1");
  CKV4ToolboxObject* preset2 = MakePreset(u"c", u"2");
  for (CKV4ToolboxObject* object : {picker, preset1, preset2})
    ASSERT_EQ(tb().AddObject(object, 1), kStatusOk);
  gCArray<CKV4ToolboxObject*> all;
  ASSERT_EQ(tb().CollectObjects(all), kStatusOk);
  ASSERT_EQ(all.Count(), 3);
  EXPECT_EQ(all[0], picker);
  EXPECT_EQ(all[1], preset1);
  EXPECT_EQ(all[2], preset2);
  EXPECT_EQ(tb().PinnedObjects().Count(), 0);
}

TEST_F(ToolboxModelTest, AdderFailuresAreReported) {
  // There is no layer at index 9, yet the call returns kStatusOk: the failure is told to the user
  // in an error box and not through the status.
  ASSERT_EQ(tb().AddLayer(9), kStatusOk);
  EXPECT_EQ(tb().GetObjectCount(), 0u);
  {
    // The guard covers just the add call, so reading the collected errors further down can
    // allocate normally.
    ScopedAllocFailure fail(1, true);
    ASSERT_EQ(tb().AddStencil(3), kStatusOk);
  }
  EXPECT_EQ(tb().GetObjectCount(), 0u);
  const auto errors = s.Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            "An error occurred on attempting to create an object.\nThe action could not be "
            "completed.");
  // Out of memory the box still shows the code's own text.
  EXPECT_EQ(errors[1].rfind("An error occurred on attempting to create an object.", 0), 0u);
}

}  // namespace
}  // namespace tbxtest
