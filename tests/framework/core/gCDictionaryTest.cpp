/*
 * Drives a sorted container whose order comes entirely from a key function set before the first
 * insertion. A positive result places the key before the element, a negative one after it, and
 * zero is a match. AddKey, Find and RemoveKey share that function, so contents stay searchable
 * only while its answers are consistent. One test compares the container with a sorted vector
 * after each change; the others cover small sizes, a missing key function, failed allocations and
 * random answers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/core/gCDictionary.h"
#include "framework/core/gCMessageBox.h"
#include "framework/core/gCString.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Orders like a string comparison of key against element, which keeps names descending.
int32_t CompareNames(const gCString& key, const gCString& element, uint64_t) {
  // Compare is positive for "c" against "b", so "c" goes in front and the order descends.
  return key.Compare(element);
}

int gCalls = 0;
// Ascending integers: the key belongs before any larger element.
int32_t Ascending(const int32_t& key, const int32_t& element, uint64_t context) {
  ++gCalls;
  // Tests using this function register it with 77, which shows that the context given to
  // SetKeyFunction arrives unchanged.
  EXPECT_EQ(context, 77u);
  return key < element ? 1 : (key > element ? -1 : 0);
}

std::vector<int32_t> DictionaryValues(const gCDictionary<int32_t>& d) {
  return {d.begin(), d.end()};
}

TEST(gCDictionary, NamesKeepDescendingOrderAndRefuseDuplicates) {
  gCDictionary<gCString> d;
  d.SetKeyFunction(CompareNames, 0);
  for (const char16_t* name : {u"b", u"a", u"c"}) ASSERT_EQ(d.AddKey(gCString(name)), 0u);
  ASSERT_EQ(d.Count(), 3);
  EXPECT_TRUE(d[0] == u"c");
  EXPECT_TRUE(d[1] == u"b");
  EXPECT_TRUE(d[2] == u"a");
  EXPECT_EQ(d.AddKey(gCString(u"b")), kStatusDuplicateKey);
  EXPECT_EQ(d.Count(), 3);
  EXPECT_EQ(d.Find(gCString(u"a")), 2);
  EXPECT_EQ(d.Find(gCString(u"d")), -1);

  d.SetAllowDuplicates(1);
  EXPECT_EQ(d.AddKey(gCString(u"b")), 0u);
  ASSERT_EQ(d.Count(), 4);
  EXPECT_TRUE(d[1] == u"b");
  EXPECT_TRUE(d[2] == u"b");
}

TEST(gCDictionary, FindOnTinyDictionaries) {
  gCDictionary<int32_t> d;
  d.SetKeyFunction(Ascending, 77);
  EXPECT_EQ(d.Find(5), -1);
  ASSERT_EQ(d.AddKey(5), 0u);
  EXPECT_EQ(d.Find(5), 0);
  EXPECT_EQ(d.Find(4), -1);
  EXPECT_EQ(d.Find(6), -1);
  ASSERT_EQ(d.AddKey(9), 0u);
  EXPECT_EQ(d.Find(9), 1);
  EXPECT_EQ(d.Find(7), -1);
}

TEST(gCDictionary, RemoveKeyOfAnAbsentKeyChangesNothing) {
  gCDictionary<int32_t> d;
  d.SetKeyFunction(Ascending, 77);
  for (int32_t v : {3, 1, 2}) ASSERT_EQ(d.AddKey(v), 0u);
  EXPECT_EQ(d.RemoveKey(7), kStatusKeyNotFound);
  EXPECT_EQ(DictionaryValues(d), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(d.RemoveKey(2), 0u);
  EXPECT_EQ(DictionaryValues(d), (std::vector<int32_t>{1, 3}));

  gCDictionary<gCString> names;
  names.SetKeyFunction(CompareNames, 0);
  ASSERT_EQ(names.AddKey(gCString(u"kept")), 0u);
  ASSERT_EQ(names.AddKey(gCString(u"gone")), 0u);
  EXPECT_EQ(names.RemoveKey(gCString(u"gone")), 0u);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_TRUE(names[0] == u"kept");
}

TEST(gCDictionary, WithoutAKeyFunctionNothingIsInserted) {
  // The headless record of boxes is shared, so it is cleared before the test for the exact count
  // of 1 and again afterwards.
  HeadlessMessageBoxes().Clear();
  gCDictionary<int32_t> d;
  EXPECT_EQ(d.AddKey(1), kStatusInvalidObject);
  EXPECT_EQ(d.Count(), 0);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  const auto& box = HeadlessMessageBoxes().Shown()[0];
  EXPECT_EQ(box.caption, u"Message");
  EXPECT_EQ(box.text, u"gCDictionary::AddKey() called without a valid key return function set");
  EXPECT_EQ(box.kind, gCMessageBoxKind::kOk);
  EXPECT_EQ(d.Find(1), -1);
  EXPECT_EQ(d.RemoveKey(1), kStatusKeyNotFound);
  HeadlessMessageBoxes().Clear();
}

TEST(gCDictionary, FailedInsertionsAnswerFiveAndChangeNothing) {
  gCDictionary<int32_t> d;
  d.SetKeyFunction(Ascending, 77);
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(d.AddKey(4), kStatusNoMemory) << "even into an empty dictionary";
  }
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.Data(), nullptr);
  ASSERT_EQ(d.AddKey(4), 0u);
  for (int32_t key : {0, 9, 5}) {  // front, back and middle insertions
    // Rebuilt for each key so that AddKey meets a failing first allocation every time; the one
    // stored element leaves no room for another.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(d.AddKey(key), kStatusNoMemory) << key;
    EXPECT_EQ(DictionaryValues(d), (std::vector<int32_t>{4}));
  }
}

// Against a plain sorted vector and a linear scan: every size from 0 to 40, keys drawn from a
// small range so duplicates arise, with and without permission for them.
TEST(gCDictionary, AgreesWithALinearScan) {
  std::mt19937 random(20240611);
  for (uint32_t allow : {0u, 1u}) {
    for (int size = 0; size <= 40; ++size) {
      for (int round = 0; round < 4; ++round) {
        gCDictionary<int32_t> d;
        d.SetKeyFunction(Ascending, 77);
        d.SetAllowDuplicates(allow);
        std::vector<int32_t> model;
        // The range holds 2 * size + 1 distinct keys, more than size, so the loop below can finish
        // even when duplicates are refused: size 5 draws from 11 keys.
        std::uniform_int_distribution<int32_t> key(-size, size);
        while (static_cast<int>(model.size()) < size) {
          const int32_t k = key(random);
          const bool present = std::count(model.begin(), model.end(), k) > 0;
          const gCStatus status = d.AddKey(k);
          if (present && !allow) {
            ASSERT_EQ(status, kStatusDuplicateKey);
          } else {
            ASSERT_EQ(status, 0u);
            // Equal integers cannot be told apart, so the model need not know where the dictionary
            // puts a duplicate.
            model.insert(std::upper_bound(model.begin(), model.end(), k), k);
          }
          ASSERT_EQ(DictionaryValues(d), model);
        }
        // Probes run two past the key range on both sides, to take in keys before the first
        // element and after the last.
        for (int32_t k = -size - 2; k <= size + 2; ++k) {
          gCalls = 0;
          const int32_t found = d.Find(k);
          const bool present = std::count(model.begin(), model.end(), k) > 0;
          if (present) {
            ASSERT_GE(found, 0);
            ASSERT_LT(found, d.Count());
            EXPECT_EQ(d[found], k);
          } else {
            EXPECT_EQ(found, -1) << "size " << size << " key " << k;
          }
          // The two end checks, then about log2(n) bisection steps.
          int bound = 3;
          // For 40 elements the halving 40, 20, 10, 5, 2 adds five to the three, allowing 8 calls
          // where a linear scan could take 40.
          for (int n = size; n > 1; n /= 2) ++bound;
          EXPECT_LE(gCalls, bound) << "size " << size;
        }
        for (int i = 0; i < 5 && !model.empty(); ++i) {
          const int32_t k = key(random);
          auto it = std::find(model.begin(), model.end(), k);
          const gCStatus status = d.RemoveKey(k);
          if (it == model.end()) {
            EXPECT_EQ(status, kStatusKeyNotFound);
          } else {
            EXPECT_EQ(status, 0u);
            model.erase(it);
          }
          ASSERT_EQ(DictionaryValues(d), model);
        }
      }
    }
  }
}

int32_t Erratic(const int32_t&, const int32_t&, uint64_t context) {
  // Both values are ignored and the answer is -1, 0 or 1 at random. The context is the address of
  // a generator, which must outlive the dictionary's calls.
  auto* random = reinterpret_cast<std::mt19937*>(context);
  return static_cast<int32_t>((*random)() % 3) - 1;
}

TEST(gCDictionary, AnInconsistentKeyFunctionStillEnds) {
  std::mt19937 random(7);
  gCDictionary<int32_t> d;
  d.SetKeyFunction(Erratic, reinterpret_cast<uint64_t>(&random));
  // With duplicates allowed, a random zero cannot refuse the key, so 300 insertions must succeed.
  // The resulting order means nothing, which is why only the range of the found index is checked
  // below.
  d.SetAllowDuplicates(1);
  for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(d.AddKey(i), 0u);
  EXPECT_EQ(d.Count(), 300);
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t found = d.Find(i);
    EXPECT_TRUE(found >= -1 && found < 300);
  }
}

}  // namespace
