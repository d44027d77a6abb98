/*
 * Checks the add, copy and insert operations on lists of pen samples, comparing contents through
 * their x values. Samples built here carry pressure 0.5 while default ones carry 1.0, and that
 * difference lets the checks tell filled gaps from real entries. The last test makes allocation
 * fail and expects each operation to leave its list as it was.
 */
#include <gtest/gtest.h>

#include "engine/tools/base/PenSampleList.h"
#include "engine/tools/base/StrokeSample.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The pressure must stay different from the default 1.0, or Xs would read these samples as -1.
PenState At(float x) {
  PenState s = kDefaultPenSample;
  s.x = x;
  s.pressure = 0.5f;
  return s;
}

void ExpectDefault(const PenState& s) {
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(s.pressure, 1.0f);
  EXPECT_EQ(s.tilt, 1.0f);
  EXPECT_EQ(s.azimuth, 0.0f);
  EXPECT_EQ(s.state, 0u);
  EXPECT_EQ(s.tangentPressure, 1.0f);
}

// The x values of a list; default samples read as -1.
std::vector<float> Xs(const gCArray<PenState>& list) {
  std::vector<float> xs;
  for (const PenState& s : list) xs.push_back(s.pressure == 1.0f ? -1.0f : s.x);
  return xs;
}

gCArray<PenState> ListOf(std::initializer_list<float> xs) {
  gCArray<PenState> list;
  for (float x : xs) EXPECT_EQ(PenSampleListAdd(&list, At(x)), 0);
  return list;
}

TEST(PenSampleList, InsertAtTable) {
  struct Case {
    std::initializer_list<float> list, source;
    int32_t index;
    std::vector<float> result;
  } cases[] = {
      {{1, 2, 3}, {8, 9}, 0, {8, 9, 1, 2, 3}},
      {{1, 2, 3}, {8, 9}, 1, {1, 8, 9, 2, 3}},
      {{1, 2, 3}, {8, 9}, 3, {1, 2, 3, 8, 9}},
      {{1, 2, 3}, {8, 9}, 5, {1, 2, 3, -1, -1, 8, 9}},  // the gap gets default samples
      {{}, {8}, 2, {-1, -1, 8}},
      {{1, 2}, {}, 1, {1, 2}},
      {{1, 2}, {}, 4, {1, 2, -1, -1}},
  };
  // Inserting past the end first grows the list to the index: index 5 on three samples leaves two
  // defaults at 3 and 4. An empty source at index 4 still pads two samples to four.
  for (const Case& c : cases) {
    gCArray<PenState> list = ListOf(c.list);
    const gCArray<PenState> source = ListOf(c.source);
    ASSERT_EQ(PenSampleListInsertAt(&list, c.index, source), 0);
    EXPECT_EQ(Xs(list), c.result) << c.index;
  }
  gCArray<PenState> list = ListOf({1, 2});
  // The source grows along with the destination here, so the result must hold only the two
  // original samples after the gap, at 4 and 5.
  ASSERT_EQ(PenSampleListInsertAt(&list, 4, list), 0);  // into itself
  EXPECT_EQ(Xs(list), (std::vector<float>{1, 2, -1, -1, 1, 2}));
  ExpectDefault(list[2]);
  EXPECT_EQ(PenSampleListInsertAt(&list, -1, list), kStatusBadParameter);
  EXPECT_EQ(PenSampleListInsertAt(nullptr, 0, list), kStatusBadParameter);
}

TEST(PenSampleList, AddAndCopy) {
  gCArray<PenState> list;
  ASSERT_EQ(PenSampleListAdd(&list, At(4)), 0);
  EXPECT_NE(list.Data(), nullptr);
  const gCArray<PenState> source = ListOf({5, 6, 7});
  ASSERT_EQ(PenSampleListCopy(&list, source), 0);
  EXPECT_EQ(Xs(list), (std::vector<float>{5, 6, 7}));
  // Copying an empty list must also drop the storage, so Data() goes back to null rather than just
  // the count to 0.
  const gCArray<PenState> empty;
  ASSERT_EQ(PenSampleListCopy(&list, empty), 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Data(), nullptr);
}

TEST(PenSampleList, RunningOutOfMemoryChangesNothing) {
  const gCArray<PenState> source = ListOf({8, 9});
  struct Op {
    const char* name;
    gCStatus (*run)(gCArray<PenState>*, const gCArray<PenState>&);
  } ops[] = {
      {"add",
       [](gCArray<PenState>* l, const gCArray<PenState>&) { return PenSampleListAdd(l, At(5)); }},
      {"copy",
       [](gCArray<PenState>* l, const gCArray<PenState>& s) { return PenSampleListCopy(l, s); }},
      {"insert", [](gCArray<PenState>* l,
                    const gCArray<PenState>& s) { return PenSampleListInsertAt(l, 1, s); }},
      {"insert past the end",
       [](gCArray<PenState>* l, const gCArray<PenState>& s) {
         // Index 9 on one sample needs eight defaults plus the two source samples, eleven in all.
         return PenSampleListInsertAt(l, 9, s);
       }},
  };
  for (const Op& op : ops) {
    // Full to capacity, so that every operation must allocate.
    gCArray<PenState> list = ListOf({1});
    // An unchanged pointer shows the old block was kept; the x values then show its contents were
    // not touched.
    const PenState* before = list.Data();
    {
      // The inner scope ends the forced failure before Xs builds its vector.
      ScopedAllocFailure fail(1, true);
      EXPECT_EQ(op.run(&list, source), kStatusNoMemory) << op.name;
    }
    EXPECT_EQ(list.Data(), before) << op.name;
    EXPECT_EQ(Xs(list), (std::vector<float>{1})) << op.name;
  }
}

}  // namespace
