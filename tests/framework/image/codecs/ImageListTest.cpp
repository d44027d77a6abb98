// Image lists from a resource file: shared lists share their images through the image pool,
// exclusive ones own theirs, lists by id are shared through the list pool, and a missing image
// keeps what came before it. Also gradients loaded from the same kind of file.
#include <gtest/gtest.h>

#include "framework/core/gCMessageBox.h"
#include "framework/image/gCImageList.h"
#include "framework/image/ops/CGradient.h"
#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/TestResourceHost.h"

namespace {

using namespace imagefiles;

// Serves image lists and gradients from a test resource file filled in SetUp, then checks
// contents, ownership and error reports. A list block holds an exclusivity flag, a count and image
// names, and the names lead to separately stored PNG images. Shared lists put their images into a
// pool that outlives them, so deleting a list must not touch those images, while an exclusive list
// deletes its own. Reported errors land in the headless message boxes, which are global and
// cleared before each test.
class ImageListTest : public CodecTablesTest {
 protected:
  void SetUp() override {
    HeadlessMessageBoxes().Clear();
    for (int i = 0; i < 4; ++i) {
      // Each image is one flat grey: i = 0 gives 0xFF111111 and i = 2 gives 0xFF333333. Ids run
      // from 100 for "a" to 103 for "d".
      pixels_[i] =
          std::vector<uint32_t>(6, 0xFF000000u | (0x111111u * static_cast<uint32_t>(i + 1)));
      auto image = fixtures::Make32(3, 2, pixels_[i]);
      host_.AddImage(100 + i, names_[i], Encode(*image, u"PNG"));
    }
    // The first payload argument is the exclusivity flag, 0 for shared and 1 for exclusive. The
    // name "b" appears in three lists, so sharing can be told from copying.
    host_.AddBlock(kImageListTypeTag, 1, u"shared one",
                   TestResourceHost::ListPayload(0, {u"a", u"b"}));
    host_.AddBlock(kImageListTypeTag, 2, u"shared two",
                   TestResourceHost::ListPayload(0, {u"b", u"c"}));
    host_.AddBlock(kImageListTypeTag, 3, u"own", TestResourceHost::ListPayload(1, {u"b", u"d"}));
    host_.AddBlock(kImageListTypeTag, 4, u"holey",
                   TestResourceHost::ListPayload(0, {u"a", u"missing", u"c"}));
    host_.AddBlock(kImageListTypeTag, 5, u"empty", TestResourceHost::ListPayload(1, {}));
    host_.AddBlock(kImageList8TypeTag, 6, u"grey", TestResourceHost::ListPayload(1, {u"c", u"a"}));
    // The last argument replaces the real count, so one name is stored under a count of -4.
    host_.AddBlock(kImageListTypeTag, 7, u"negative", TestResourceHost::ListPayload(0, {u"a"}, -4));
  }

  std::u16string names_[4] = {u"a", u"b", u"c", u"d"};
  std::vector<uint32_t> pixels_[4];
  TestResourceHost host_;
};

TEST_F(ImageListTest, SharedListsShareTheirImages) {
  gCImageList* one =
      gCImageList::CreateFromResourceByName(gCString(u"shared one"), nullptr, nullptr);
  gCImageList* two =
      gCImageList::CreateFromResourceByName(gCString(u"shared two"), nullptr, nullptr);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(one->IsExclusive());
  ASSERT_EQ(one->Count(), 2);
  ASSERT_EQ(two->Count(), 2);
  EXPECT_EQ(one->Images()[1], two->Images()[0]);  // "b" exists once
  // Pool 1 holds images and pool 0 holds lists. Four entries give three pooled images, because "b"
  // is counted once.
  EXPECT_EQ(host_.PoolSize(1), 3u);
  EXPECT_EQ(fixtures::Read32(one->Images()[0]), pixels_[0]);
  EXPECT_EQ(one->GetId(), 1u);
  EXPECT_EQ(one->Name(), u"shared one");
  // The pool keeps them: deleting one list leaves the other's images whole.
  delete one;
  EXPECT_EQ(fixtures::Read32(two->Images()[0]), pixels_[1]);
  EXPECT_EQ(fixtures::Read32(two->Images()[1]), pixels_[2]);
  EXPECT_TRUE(two->Images()[0]->GetPooled());
  delete two;
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
}

TEST_F(ImageListTest, ExclusiveListsOwnTheirImages) {
  gCImageList* shared =
      gCImageList::CreateFromResourceByName(gCString(u"shared one"), nullptr, nullptr);
  gCImageList* own = gCImageList::CreateFromResourceById(3, host_.File(), nullptr);
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->IsExclusive());
  ASSERT_EQ(own->Count(), 2);
  EXPECT_NE(own->Images()[0], shared->Images()[1]);  // its own "b"
  EXPECT_EQ(fixtures::Read32(own->Images()[0]), pixels_[1]);
  EXPECT_EQ(fixtures::Read32(own->Images()[1]), pixels_[3]);
  EXPECT_EQ(host_.PoolSize(1), 2u);  // nothing of it pooled
  delete own;                        // deletes its images (the leak checker would see them)
  EXPECT_EQ(fixtures::Read32(shared->Images()[1]), pixels_[1]);
  delete shared;
}

TEST_F(ImageListTest, AMissingImageKeepsTheImagesBeforeIt) {
  gCImageList list;
  // Loading stops at the first name it cannot find: "a" stays, and "c" is not reached although it
  // exists.
  EXPECT_EQ(list.LoadResourceByName(gCString(u"holey"), nullptr, nullptr), kStatusResourceRead);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(fixtures::Read32(list.Images()[0]), pixels_[0]);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  const std::u16string& text = HeadlessMessageBoxes().Shown()[0].text;
  EXPECT_NE(text.find(u"A requested resource was not found."), std::u16string::npos);
  EXPECT_NE(text.find(u"missing"), std::u16string::npos);
  // The creating operation deletes such a list.
  EXPECT_EQ(gCImageList::CreateFromResourceByName(gCString(u"holey"), nullptr, nullptr), nullptr);
}

TEST_F(ImageListTest, EmptyAndDamagedLists) {
  gCImageList* empty = gCImageList::CreateFromResourceByName(gCString(u"empty"), nullptr, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(empty->IndexOfId(100), -1);
  delete empty;
  gCImageList negative;
  // A negative count reads as no entries: the load succeeds and the stored name is ignored.
  EXPECT_EQ(negative.LoadResourceByName(gCString(u"negative"), nullptr, nullptr), 0u);
  EXPECT_EQ(negative.Count(), 0);

  // Blocks cut short at the end of the file.
  struct Case {
    const char16_t* name;
    Bytes payload;
    const char16_t* detail;
  } cases[] = {
      {u"cut count", Bytes{0, 0, 0, 0, 1}, u"Error reading number of entries"},
      {u"cut", Bytes{1, 0}, u"Error reading exclusivity"},
  };
  for (const Case& c : cases) {
    // Added just before its load, so that the cut block is the last one and reading past it meets
    // the end of the file. The first payload has the whole 4-byte flag and 1 byte of the count;
    // the second stops 2 bytes into the flag.
    host_.AddBlock(kImageListTypeTag, 8, c.name, c.payload);
    HeadlessMessageBoxes().Clear();
    gCImageList list;
    EXPECT_EQ(list.LoadResourceByName(gCString(c.name), nullptr, nullptr), kStatusReadWrite);
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
    EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(c.detail), std::u16string::npos);
  }
  // A list that is not there is no report of the list's own.
  HeadlessMessageBoxes().Clear();
  gCImageList absent;
  EXPECT_EQ(absent.LoadResourceByName(gCString(u"nowhere"), nullptr, nullptr),
            kStatusResourceNotFound);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
}

TEST_F(ImageListTest, ListsByIdAreSharedThroughTheListPool) {
  gCImageList* first = gCImageList::GetFromRes(2, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // The same pointer comes back because the second call finds the pooled list. The pool owns it,
  // so the test does not delete it.
  EXPECT_EQ(gCImageList::GetFromRes(2, nullptr, nullptr), first);
  EXPECT_EQ(host_.PoolSize(0), 1u);
  EXPECT_TRUE(first->GetPooled());
  EXPECT_EQ(gCImageList::GetFromRes(4, nullptr, nullptr), nullptr);  // fails to load
  EXPECT_EQ(host_.PoolSize(0), 1u);
  host_.RefusePools(true);
  // List 3 itself loads well, as the exclusive test shows, so the null comes from the pool's
  // refusal alone.
  EXPECT_EQ(gCImageList::GetFromRes(3, nullptr, nullptr), nullptr);  // the pool refuses it
}

TEST_F(ImageListTest, GreyListsAndImageIds) {
  gCImageList8* grey = gCImageList8::CreateFromResourceByName(gCString(u"grey"), nullptr, nullptr);
  ASSERT_NE(grey, nullptr);
  ASSERT_EQ(grey->Count(), 2);
  EXPECT_EQ(fixtures::Read8(grey->Images()[0]), std::vector<uint8_t>(6, 0x33));
  // The block names "c" before "a", so id 102 is at index 0 and id 100 at index 1; 101 belongs to
  // "b", which the list lacks.
  EXPECT_EQ(grey->IndexOfId(100), 1);
  EXPECT_EQ(grey->IndexOfId(102), 0);
  EXPECT_EQ(grey->IndexOfId(101), -1);
  // A grey list's block is not a colour list's.
  EXPECT_EQ(gCImageList::CreateFromResourceByName(gCString(u"grey"), nullptr, nullptr), nullptr);
  delete grey;
}

TEST_F(ImageListTest, AddingImages) {
  gCImageList* shared =
      gCImageList::CreateFromResourceByName(gCString(u"shared one"), nullptr, nullptr);
  ASSERT_NE(shared, nullptr);
  // On the heap because the pool takes it over; the test must not delete it.
  auto* extra = new CImage(2, 2);
  ASSERT_EQ(shared->AddImage(extra), 0u);  // pooled first, so the pool owns it
  EXPECT_EQ(host_.PoolSize(1), 3u);
  EXPECT_TRUE(extra->GetPooled());
  EXPECT_EQ(shared->Count(), 3);
  host_.RefusePools(true);
  // On the stack, so ownership must stay with the caller when the list refuses it.
  CImage refused(1, 1);
  EXPECT_EQ(shared->AddImage(&refused), kStatusNoMemory);
  EXPECT_EQ(shared->Count(), 3);
  EXPECT_EQ(shared->AddImage(nullptr), kStatusBadParameter);
  delete shared;

  gCImageList own;
  auto* mine = new CImage(1, 1);
  // Works although the pools still refuse everything, since this list does not ask them. It
  // deletes the image when it goes out of scope.
  ASSERT_EQ(own.AddImage(mine), 0u);  // an exclusive list keeps it itself
  EXPECT_EQ(host_.PoolSize(1), 3u);
  EXPECT_EQ(own.IndexOfId(0), 0);
}

TEST_F(ImageListTest, WithoutAHostNothingLoads) {
  SetResourceBlockHost(nullptr);
  EXPECT_EQ(gCImageList::CreateFromResourceByName(gCString(u"shared one"), nullptr, nullptr),
            nullptr);
  EXPECT_EQ(gCImageList::GetFromRes(1, nullptr, nullptr), nullptr);
  EXPECT_EQ(CGradient::CreateFromResourceByName(gCString(u"ramp"), nullptr, nullptr), nullptr);
  // The checks above are EXPECTs, which do not return early, so the host is put back whatever they
  // find.
  SetResourceBlockHost(&host_);
}

TEST_F(ImageListTest, GradientsFromResources) {
  host_.AddBlock(kGradientTypeTag, 40, u"ramp",
                 ByteWriter().U32(1).U32(0xFFFF0000u).U32(0x3F000000u).bytes);  // red at 0.5
  CGradient* g = CGradient::CreateFromResourceByName(gCString(u"ramp"), nullptr, nullptr);
  ASSERT_NE(g, nullptr);
  // One stop is stored but three come back, as the gradient has end stops around it. The stored
  // red is therefore at index 1.
  ASSERT_EQ(g->StopCount(), 3);
  EXPECT_EQ(g->GetStop(0)->colour, 0xFF000000u);
  EXPECT_EQ(g->GetStop(1)->colour, 0xFFFF0000u);
  EXPECT_EQ(g->GetId(), 40u);
  delete g;
  CGradient byId(0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(byId.LoadById(40, host_.File(), nullptr), 0u);
  EXPECT_EQ(byId.Name(), u"ramp");
  EXPECT_EQ(byId.LoadById(41, nullptr, nullptr), kStatusResourceNotFound);
  EXPECT_EQ(CGradient::CreateFromResourceByName(gCString(u"absent"), nullptr, nullptr), nullptr);
}

}  // namespace
