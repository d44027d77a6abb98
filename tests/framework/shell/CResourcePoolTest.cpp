/*
 * Checks the pool that owns resource objects and the application-wide search across an array of
 * such pools. Objects are handed over with Add and are deleted by RemoveAt or with the pool. The
 * search reaches the pools through the AppResourceSet installed by SetAppResources.
 */
#include <gtest/gtest.h>

#include "framework/core/StreamTestSupport.h"
#include "framework/core/gCResourceObject.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"

namespace {

// Counts destroyed objects across the whole file, so a test that reads it sets it to 0 first.
int gDeleted = 0;

class Counted final : public gCResourceObject {
 public:
  Counted(uint32_t id, const char16_t* name) {
    SetId(id);
    Name() = name;
  }
  ~Counted() override { ++gDeleted; }
};

TEST(CResourcePoolTest, OwnsAndMarksItsObjects) {
  gDeleted = 0;
  {
    CResourcePool pool;
    Counted* a = new Counted(1, u"alpha");
    Counted* b = new Counted(2, u"");
    Counted* c = new Counted(1, u"again");
    for (Counted* o : {a, b, c}) ASSERT_EQ(pool.Add(o), 0u);
    EXPECT_EQ(a->GetPooled(), 1u);
    EXPECT_EQ(pool.FindById(1), a);  // the first with the id
    EXPECT_EQ(pool.FindById(3), nullptr);
    EXPECT_EQ(pool.FindByName(Text("again")), c);
    EXPECT_EQ(pool.FindByName(gCString()), b);  // an empty name finds the unnamed object
    EXPECT_EQ(pool.IndexOf(c), 2u);
    EXPECT_EQ(pool.IndexOf(nullptr), CResourcePool::kNotFound);
    EXPECT_EQ(pool.GetAt(-4), a);  // clamped
    EXPECT_EQ(pool.GetAt(99), c);
    // RemoveAt ignores an index outside the range, here 3 with three objects, whereas GetAt clamps
    // it to the nearest end.
    pool.RemoveAt(3);
    pool.RemoveAt(-1);
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(gDeleted, 0);
    // The unnamed object is deleted and the one after it moves down to index 1.
    pool.RemoveAt(1);
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(pool.GetAt(1), c);
  }
  EXPECT_EQ(gDeleted, 3);  // the rest go with the pool
  CResourcePool empty;
  EXPECT_EQ(empty.GetAt(0), nullptr);
  EXPECT_EQ(empty.Add(nullptr), kStatusBadParameter);
}

TEST(CResourcePoolTest, ApplicationSearchSkipsTheFontPool) {
  CResourcePool pools[kResourcePoolCount];
  Counted* font = new Counted(5, u"font");
  Counted* image = new Counted(6, u"image");
  Counted* list = new Counted(6, u"list");
  ASSERT_EQ(pools[5].Add(font), 0u);
  ASSERT_EQ(pools[1].Add(image), 0u);
  ASSERT_EQ(pools[0].Add(list), 0u);
  AppResourceSet set;
  set.pools = pools;
  SetAppResources(&set);
  // Index -1 searches the pools in order but leaves out pool 5, whose objects are found only when
  // that pool is named.
  EXPECT_EQ(FindResourceById(-1, 5), nullptr);
  EXPECT_EQ(FindResourceById(5, 5), font);
  EXPECT_EQ(FindResourceByName(-1, Text("font")), nullptr);
  EXPECT_EQ(FindResourceById(-1, 6), list);  // pool 0 before pool 1
  EXPECT_EQ(FindResourceById(1, 6), image);
  EXPECT_EQ(FindResourceByName(-1, Text("image")), image);
  // Id 6 exists in pools 0 and 1, but a given pool index never falls back to the general search.
  EXPECT_EQ(FindResourceById(6, 6), nullptr);
  // The pools are locals of this test, so the application-wide set is cleared before they go.
  SetAppResources(nullptr);
  EXPECT_EQ(FindResourceById(-1, 6), nullptr);
}

}  // namespace
