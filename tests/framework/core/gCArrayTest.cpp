/*
 * Checks a growable array through its public calls: how capacity follows the count, how insertion,
 * removal and copying move elements, and what an out-of-range index gives. Many tests work where
 * storage is exactly full, because the next call must then allocate, so capacity is compared as
 * closely as contents. Failure tests arm ScopedAllocFailure for a narrow scope and then compare
 * the array with its earlier state. Strings, a record and an instance counter stand beside plain
 * integers because their elements need real construction, copying and destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "support/ScopedAllocFailure.h"

namespace {

gCString Str(const char16_t* text) { return gCString(text); }

std::vector<int32_t> Values(const gCArray<int32_t>& a) { return {a.begin(), a.end()}; }

// Counts live instances, so construction and destruction can be checked to balance.
struct Tracked {
  static int live;
  int value = 0;
  Tracked() { ++live; }
  Tracked(const Tracked& o) : value(o.value) { ++live; }
  // A moved-from object still counts until its own destructor runs, so moving elements to new
  // storage balances only if the old ones are destroyed.
  Tracked(Tracked&& o) noexcept : value(o.value) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) noexcept = default;
  ~Tracked() { --live; }
};
int Tracked::live = 0;

TEST(gCArray, NewArrayIsEmptyWithAutomaticStep) {
  gCArray<int32_t> a;
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.GrowStepField(), 0xFFFFFFFFu);
}

TEST(gCArray, AppendsGrowExactlyThenByTheStep) {
  gCArray<void*> a;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(a.Add(&capacities), 0u);
    capacities.push_back(a.Capacity());
  }
  // The first Add allocates just the one slot needed. The second finds 1 / 4 = 0, raised to 8,
  // giving 9; the tenth finds 9 / 4 = 2, again raised to 8, giving 17.
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 9, 9, 9, 9, 9, 9, 9, 9, 17}));

  // Every growth adds a quarter of the count, held to 8 .. 2048.
  gCArray<int32_t> b;
  std::vector<int32_t> grown;
  for (int32_t i = 0; i < 20000; ++i) {
    const int32_t before = b.Capacity();
    ASSERT_EQ(b.Add(i), 0u);
    if (b.Capacity() != before) grown.push_back(b.Capacity());
  }
  ASSERT_GE(grown.size(), 12u);
  EXPECT_EQ(std::vector<int32_t>(grown.begin(), grown.begin() + 9),
            (std::vector<int32_t>{1, 9, 17, 25, 33, 41, 51, 63, 78}));
  // An append grows the array only when it is full, so the old capacity equals the count and the
  // step can be worked out from it.
  for (size_t i = 1; i < grown.size(); ++i) {
    int32_t step = grown[i - 1] / 4;
    step = step < 8 ? 8 : (step > 2048 ? 2048 : step);
    EXPECT_EQ(grown[i], grown[i - 1] + step) << "growth " << i;
  }
  EXPECT_EQ(grown.back() - grown[grown.size() - 2], 2048);
  EXPECT_EQ(Values(b)[19999], 19999);
}

TEST(gCArray, FullArraysGrowByAQuarterOfTheirCount) {
  struct Case {
    int32_t count;
    int32_t grownCapacity;
  } cases[] = {{10000, 12048}, {100, 125}, {31, 39}, {8192, 10240}};
  for (const Case& c : cases) {
    gCArray<int32_t> source;
    for (int32_t i = 0; i < c.count; ++i) ASSERT_EQ(source.Add(i), 0u);
    gCArray<int32_t> a;
    // Copying into an array with no storage gives a full array of a chosen size without passing
    // through the append steps. The next Add must then grow: 31 / 4 = 7 is raised to 8 for 39,
    // while 10000 / 4 = 2500 is cut to 2048 for 12048.
    ASSERT_EQ(a.Copy(source), 0u);
    ASSERT_EQ(a.Capacity(), c.count) << "first allocation is exact";
    ASSERT_EQ(a.Add(-1), 0u);
    EXPECT_EQ(a.Capacity(), c.grownCapacity) << c.count;
  }
}

TEST(gCArray, FixedGrowStepAndFarInsertions) {
  gCArray<int32_t> a;
  a.SetGrowStep(3);
  std::vector<int32_t> capacities;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(a.Add(i), 0u);
    capacities.push_back(a.Capacity());
  }
  // A set step replaces the quarter rule and its minimum of 8, but the first allocation is still
  // exact: 1, then 1 + 3 = 4, then 4 + 3 = 7.
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 4, 4, 4, 7}));

  // When count + step is still too small, the capacity is the need plus the step.
  gCArray<int32_t> b;
  ASSERT_EQ(b.Add(1), 0u);
  // Index 50 needs 51 slots. One element plus the step of 8 gives only 9, so the capacity becomes
  // 51 + 8 = 59.
  ASSERT_EQ(b.InsertAt(50, 7), 0u);
  EXPECT_EQ(b.Count(), 51);
  EXPECT_EQ(b.Capacity(), 59);
}

TEST(gCArray, InsertAtMovesUpOrExtendsWithDefaults) {
  gCArray<int32_t> a;
  ASSERT_EQ(a.Add(10), 0u);
  ASSERT_EQ(a.Add(20), 0u);
  ASSERT_EQ(a.InsertAt(5, 99), 0u);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{10, 20, 0, 0, 0, 99}));
  ASSERT_EQ(a.InsertAt(1, 15), 0u);
  ASSERT_EQ(a.InsertAt(0, 5), 0u);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{5, 10, 15, 20, 0, 0, 0, 99}));
  EXPECT_EQ(a.InsertAt(-1, 1), kStatusBadParameter);
  EXPECT_EQ(a.Count(), 8);

  gCArray<gCString> s;
  ASSERT_EQ(s.Add(Str(u"a")), 0u);
  ASSERT_EQ(s.Add(Str(u"b")), 0u);
  ASSERT_EQ(s.InsertAt(5, Str(u"f")), 0u);
  ASSERT_EQ(s.InsertAt(1, Str(u"ab")), 0u);
  ASSERT_EQ(s.Count(), 7);
  const char16_t* expected[] = {u"a", u"ab", u"b", u"", u"", u"", u"f"};
  for (int32_t i = 0; i < 7; ++i) EXPECT_TRUE(s[i] == expected[i]) << i;
  EXPECT_FALSE(s[3].HasBuffer());
}

TEST(gCArray, RemoveAtClipsAndKeepsCapacity) {
  // A count reaching past the end is cut to what remains, so {1, 10} leaves only the first
  // element. A negative index is not clamped to 0: it removes nothing, as do an index equal to the
  // count and a count of zero or less.
  struct Case {
    int32_t index, count;
    std::vector<int32_t> left;
  } cases[] = {
      {1, 10, {1}},          {1, 1, {1, 3, 4}},    {0, 4, {}},           {3, 1, {1, 2, 3}},
      {-1, 1, {1, 2, 3, 4}}, {4, 1, {1, 2, 3, 4}}, {0, 0, {1, 2, 3, 4}}, {2, -3, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    gCArray<int32_t> a;
    for (int32_t v : {1, 2, 3, 4}) ASSERT_EQ(a.Add(v), 0u);
    const int32_t capacity = a.Capacity();
    a.RemoveAt(c.index, c.count);
    EXPECT_EQ(Values(a), c.left) << c.index << "," << c.count;
    EXPECT_EQ(a.Capacity(), capacity);
  }

  gCArray<gCString> s;
  for (const char16_t* t : {u"w", u"x", u"y", u"z"}) ASSERT_EQ(s.Add(Str(t)), 0u);
  s.RemoveAt(1, 2);
  ASSERT_EQ(s.Count(), 2);
  EXPECT_TRUE(s[0] == u"w");
  EXPECT_TRUE(s[1] == u"z");
}

TEST(gCArray, RemoveAllAndFreeReleaseStorage) {
  gCArray<int32_t> a;
  for (int32_t v : {1, 2, 3}) ASSERT_EQ(a.Add(v), 0u);
  EXPECT_EQ(a.RemoveAll(), 0u);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Data(), nullptr);
  ASSERT_EQ(a.Add(4), 0u);
  EXPECT_EQ(a.Capacity(), 1) << "storage starts exact again";
  EXPECT_EQ(a.Free(), 0u);
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(gCArray, ClassElementsAreConstructedAndDestroyedInBalance) {
  Tracked::live = 0;
  {
    gCArray<Tracked> a;
    Tracked t;
    for (int i = 0; i < 20; ++i) {
      t.value = i;
      ASSERT_EQ(a.Add(t), 0u);
    }
    // The local t counts too, so 20 elements give 21. Removing five leaves 16. Inserting at 30
    // makes 31 elements, or 32 with t, and the copy adds another 31 for 63. Unused capacity must
    // hold no live objects, or these sums would be off.
    EXPECT_EQ(Tracked::live, 21);
    a.RemoveAt(3, 5);
    EXPECT_EQ(Tracked::live, 16);
    EXPECT_EQ(a[3].value, 8);
    ASSERT_EQ(a.InsertAt(30, t), 0u);
    EXPECT_EQ(Tracked::live, 32);
    gCArray<Tracked> b;
    ASSERT_EQ(b.Copy(a), 0u);
    EXPECT_EQ(Tracked::live, 63);
    EXPECT_EQ(b[30].value, 19);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(gCArray, ElementAccessClampsAndNeverReadsNull) {
  gCArray<int32_t> a;
  EXPECT_EQ(a[0], 0);
  a[3] = 42;  // nowhere to go: the array stays empty
  EXPECT_EQ(a.Count(), 0);
  // Still 0 after the write of 42, so what an empty array hands out does not carry a value from
  // one access to the next.
  EXPECT_EQ(a[-7], 0);
  const gCArray<int32_t>& constant = a;
  EXPECT_EQ(constant[0], 0);

  for (int32_t v : {7, 8, 9}) ASSERT_EQ(a.Add(v), 0u);
  // With elements present, an index below 0 gives the first and one past the end gives the last,
  // for writing as well: a[100] = 10 replaces the 9.
  EXPECT_EQ(a[-5], 7);
  EXPECT_EQ(a[1], 8);
  EXPECT_EQ(a[100], 9);
  a[100] = 10;
  EXPECT_EQ(Values(a), (std::vector<int32_t>{7, 8, 10}));

  gCArray<gCString> s;
  EXPECT_TRUE(s[0].IsEmpty());
  s[0] = Str(u"lost");
  EXPECT_TRUE(s[0].IsEmpty());
  EXPECT_EQ(s.Count(), 0);
}

TEST(gCArray, GetAtCheckedRefusesOutsideIndices) {
  int x = 0, y = 0;
  gCArray<int*> a;
  EXPECT_EQ(a.GetAtChecked(0), nullptr);
  ASSERT_EQ(a.Add(&x), 0u);
  ASSERT_EQ(a.Add(&y), 0u);
  EXPECT_EQ(a.GetAtChecked(0), &x);
  EXPECT_EQ(a.GetAtChecked(1), &y);
  EXPECT_EQ(a.GetAtChecked(2), nullptr);
  EXPECT_EQ(a.GetAtChecked(-1), nullptr);
}

TEST(gCArray, CopyFollowsTheSourceCount) {
  gCArray<gCString> source, target;
  for (const char16_t* t : {u"one", u"two", u"three"}) ASSERT_EQ(source.Add(Str(t)), 0u);
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) ASSERT_EQ(target.Add(Str(t)), 0u);
  const int32_t capacity = target.Capacity();
  ASSERT_EQ(target.Copy(source), 0u);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.Capacity(), capacity) << "shrinking keeps storage";
  EXPECT_TRUE(target[2] == u"three");
  EXPECT_TRUE(source[2] == u"three");
  ASSERT_EQ(target.Copy(target), 0u);
  EXPECT_EQ(target.Count(), 3);

  gCArray<gCString> empty;
  ASSERT_EQ(target.Copy(empty), 0u);
  EXPECT_EQ(target.Count(), 0);
  EXPECT_EQ(target.Data(), nullptr) << "a copy of nothing frees the storage";

  gCArray<int32_t> p, q;
  for (int32_t v : {4, 5}) ASSERT_EQ(p.Add(v), 0u);
  ASSERT_EQ(q.Copy(p), 0u);
  EXPECT_EQ(Values(q), (std::vector<int32_t>{4, 5}));
}

TEST(gCArray, AddingAnOwnElementSurvivesTheMove) {
  gCArray<gCString> s;
  ASSERT_EQ(s.Add(Str(u"first element, long enough to own a buffer")), 0u);
  ASSERT_EQ(s.Add(s[0]), 0u);  // the storage moves under the source
  // Capacity is already 9, so nothing is reallocated, but opening slot 0 shifts the source from
  // index 1 to 2 while it is being inserted.
  ASSERT_EQ(s.InsertAt(0, s[1]), 0u);
  ASSERT_EQ(s.Count(), 3);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_TRUE(s[i] == u"first element, long enough to own a buffer");
}

// Snapshot of an array, to prove a failed operation changed nothing.
template <typename T>
struct Snapshot {
  explicit Snapshot(const gCArray<T>& a)
      : count(a.Count()), capacity(a.Capacity()), data(a.Data()), values(a.begin(), a.end()) {}
  bool Same(const gCArray<T>& a) const {
    return a.Count() == count && a.Capacity() == capacity && a.Data() == data &&
           std::vector<T>(a.begin(), a.end()) == values;
  }
  int32_t count, capacity;
  const T* data;
  std::vector<T> values;
};

TEST(gCArray, FailedGrowthLeavesPlainArraysUnchanged) {
  gCArray<int32_t> a, source;
  for (int32_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) ASSERT_EQ(a.Add(v), 0u);
  for (int32_t v = 0; v < 40; ++v) ASSERT_EQ(source.Add(v), 0u);
  // Nine elements fill the second capacity step exactly, so Add and the insertions below need new
  // storage; Copy needs it as well for 40 elements.
  ASSERT_EQ(a.Count(), a.Capacity());
  const Snapshot<int32_t> before(a);
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(a.Add(10), kStatusNoMemory);
    EXPECT_EQ(a.InsertAt(0, 10), kStatusNoMemory);
    EXPECT_EQ(a.InsertAt(100, 10), kStatusNoMemory);
    EXPECT_EQ(a.Copy(source), kStatusNoMemory);
    // This index would need a count of INT32_MAX + 1, which int32_t cannot hold. The call has to
    // answer with a status rather than wrap.
    EXPECT_EQ(a.InsertAt(INT32_MAX, 10), kStatusNoMemory);
  }
  EXPECT_TRUE(before.Same(a));

  gCArray<int32_t> fresh;
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(fresh.Add(1), kStatusNoMemory);
  }
  EXPECT_EQ(fresh.Data(), nullptr);
  EXPECT_EQ(fresh.Count(), 0);
}

TEST(gCArray, ReserveMakesLaterAppendsUnfailing) {
  gCArray<int32_t> a;
  ASSERT_EQ(a.Add(1), 0u);
  ASSERT_EQ(a.Reserve(12), 0u);
  EXPECT_EQ(a.Capacity(), 12);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{1}));
  // A smaller request keeps what is there.
  EXPECT_EQ(a.Reserve(4), 0u);
  EXPECT_EQ(a.Capacity(), 12);
  {
    ScopedAllocFailure fail(1, true);
    // Values 2 to 12 fill the eleven free slots without allocating. One slot more, 13, does need
    // memory and fails.
    for (int32_t v = 2; v <= 12; ++v) ASSERT_EQ(a.Add(v), 0u);
    EXPECT_EQ(a.Reserve(13), kStatusNoMemory);
  }
  EXPECT_EQ(a.Count(), 12);
  EXPECT_EQ(a.Capacity(), 12);
  EXPECT_EQ(a[11], 12);
}

TEST(gCArray, FailedStringCopiesLeaveStringArraysUnchanged) {
  gCArray<gCString> a, source;
  for (const char16_t* t : {u"alpha", u"beta"}) ASSERT_EQ(a.Add(Str(t)), 0u);
  for (const char16_t* t : {u"x", u"y", u"z"}) ASSERT_EQ(source.Add(Str(t)), 0u);
  const gCString extra(u"gamma");
  const gCString* data = a.Data();
  const int32_t capacity = a.Capacity();
  // Fail each allocation in turn: every operation either succeeds or changes nothing.
  for (uint64_t nth = 1; nth <= 6; ++nth) {
    gCArray<gCString> b, c, d;
    for (gCArray<gCString>* x : {&b, &c, &d}) {
      // Copies of two elements have a capacity of exactly 2, so Add and InsertAt must allocate
      // storage as well as the string. Fresh arrays in each round keep one failure from affecting
      // the next.
      ASSERT_EQ(x->Copy(a), 0u);
    }
    gCStatus added, inserted, copied;
    {
      ScopedAllocFailure fail(nth);
      added = b.Add(extra);
    }
    {
      ScopedAllocFailure fail(nth);
      inserted = c.InsertAt(1, extra);
    }
    {
      ScopedAllocFailure fail(nth);
      copied = d.Copy(source);
    }
    ASSERT_TRUE(added == 0 || added == kStatusNoMemory);
    EXPECT_EQ(b.Count(), added == 0 ? 3 : 2) << nth;
    EXPECT_TRUE(b[1] == u"beta");
    EXPECT_EQ(c.Count(), inserted == 0 ? 3 : 2) << nth;
    EXPECT_TRUE(c[inserted == 0 ? 2 : 1] == u"beta");
    if (copied == 0) {
      ASSERT_EQ(d.Count(), 3);
      EXPECT_TRUE(d[2] == u"z");
    } else {
      EXPECT_EQ(copied, kStatusNoMemory);
      ASSERT_EQ(d.Count(), 2) << nth;
      EXPECT_TRUE(d[0] == u"alpha");
      EXPECT_TRUE(d[1] == u"beta");
    }
  }
  EXPECT_EQ(a.Data(), data);
  EXPECT_EQ(a.Capacity(), capacity);
}

// A record whose copy can run out of memory, as the file-type records' does.
struct NamedRecord {
  int32_t id = 0;
  gCString name;
};
// The returned status is how a failed name copy reaches the caller of Add. The id is written
// first, so on failure the target is half copied and must not be counted as an element.
gCStatus gCArrayCopyElement(NamedRecord& target, const NamedRecord& source) {
  target.id = source.id;
  return target.name.Assign(source.name);
}

TEST(gCArray, RecordsCopyThroughTheirOwnCopyAndStartEmpty) {
  gCArray<NamedRecord> a;
  NamedRecord r;
  r.id = 9;
  ASSERT_EQ(r.name.Assign(u"Painting"), 0u);
  ASSERT_EQ(a.Add(r), 0u);
  EXPECT_EQ(a.Capacity(), 1);
  ASSERT_EQ(a.InsertAt(3, r), 0u);
  EXPECT_EQ(a[0].id, 9);
  EXPECT_TRUE(a[0].name == u"Painting");
  EXPECT_EQ(a[1].id, 0);
  EXPECT_FALSE(a[1].name.HasBuffer());
  {
    // The insertion at 3 raised the capacity from 1 to 1 + 8 = 9, and only 4 slots are in use, so
    // the first allocation in this Add is the string's and not the array's.
    ScopedAllocFailure fail(1);  // the name's copy
    EXPECT_EQ(a.Add(r), kStatusNoMemory);
  }
  EXPECT_EQ(a.Count(), 4);
}

}  // namespace
