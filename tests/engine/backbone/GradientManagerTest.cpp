/*
 * Exercises CGradientManager against a fake engine: its stored and painting lists, the current
 * gradient, the settings output and the gradient library. Test bytes are built in layers: Gradient
 * makes a definition, ListItem wraps it in an item record, ListRecord puts a count and the items
 * in a list record, and ReadList hands that payload to the manager. The same builders give the
 * expected bytes when written settings are compared. What the manager sends out or asks for is
 * read back from the fake engine's notes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GradientTestSupport.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "support/ScopedAllocFailure.h"

namespace gradienttest {

// Gives each test a new engine and manager, so lists, notes and the current gradient never carry
// over.
class GradientManagerTest : public ::testing::Test {
 protected:
  // With route set, a current-gradient message the manager forwards to the engine comes back into
  // this same manager.
  GradientManagerTest() { engine.route = &manager; }

  // Reads a whole 0xFF004380 record's payload into a list.
  gCStatus ReadList(const Bytes& record, uint32_t stored) {
    // A record opens with a 4-byte tag and an 8-byte size, so the payload starts at byte 12. A
    // stored value of 1 fills the stored list and 0 the painting list.
    gCMemFile in;
    Put(in, record);
    EXPECT_EQ(in.Seek(12), kStatusOk);
    const gCStatus status =
        manager.ReadGradientList(&in, static_cast<int64_t>(record.size()) - 12, stored);
    // This is checked for refused lists too: the reader must leave the stream at the end of the
    // payload whatever the status, so that a following record could still be found.
    EXPECT_EQ(in.Tell(), static_cast<int64_t>(record.size()));
    return status;
  }

  // Declared before manager, whose initialiser takes it; members are built in this order and
  // destroyed in reverse.
  FakeGradientEngine engine;
  CGradientManager manager{engine};
};

// Builds a gradient with evenly spread colour points and an alpha point at every third one. With
// 12 points, i = 0, 3, 6 and 9 give 4 alpha points. Checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
CGradientDef Gradient(const std::string& name, int points) {
  CGradientDef gradient;
  gCString text;
  EXPECT_EQ(text.AssignUtf8(name.c_str()), kStatusOk);
  EXPECT_EQ(gradient.SetName(text), kStatusOk);
  for (int i = 0; i < points; ++i) {
    // A single point sits at 0.5, which also avoids dividing by zero.
    const float at = points > 1 ? static_cast<float>(i) / static_cast<float>(points - 1) : 0.5f;
    AddColour(gradient, ColourAt(at, at, 1.0f - at, 0.5f));
    if (i % 3 == 0) AddAlpha(gradient, AlphaAt(at, 1.0f - at / 2));
  }
  return gradient;
}

// The count is given apart from the items, so a test can announce more gradients than the record
// holds.
Bytes ListRecord(const std::vector<Bytes>& items, uint32_t count) {
  ByteWriter payload;
  payload.U32(count);
  for (const Bytes& item : items) payload.Append(item);
  ByteWriter record;
  imagefiles::Record(record, kRecordGradientList, payload.bytes);
  return record.bytes;
}

// The tag can be replaced to make an item the list reader must refuse. The block is kGradientName
// followed by what WriteData produces.
Bytes ListItem(const CGradientDef& gradient, uint32_t tag = kRecordGradientListItem) {
  gCMemFile block;
  EXPECT_EQ(block.WriteUInt32(kGradientName), kStatusOk);
  EXPECT_EQ(gradient.WriteData(&block), kStatusOk);
  ByteWriter item;
  imagefiles::Record(item, tag, MemBytes(block));
  return item.bytes;
}

// Writes from the stored list but reads into the painting list, so the values checked at the end
// can only have come through the bytes.
TEST_F(GradientManagerTest, ListsOfAnySizeTheWriterMakesReadBack) {
  // A gradient with 150 colour points (a record above 10000 bytes) in a list of 1100 gradients
  // (a payload above 1,000,000 bytes), as one imported file can make.
  gCArray<CGradientDef>& stored = manager.GetStoredList();
  ASSERT_EQ(ResizeGradientList(&stored, 1100), kStatusOk);
  ASSERT_EQ(stored[0].CopyFrom(Gradient("Wide", 150)), kStatusOk);
  for (int32_t i = 1; i < stored.Count(); ++i)
    ASSERT_EQ(stored[i].CopyFrom(Gradient("G" + std::to_string(i), 12)), kStatusOk);
  gCMemFile out;
  ASSERT_EQ(manager.WriteGradientList(&out), kStatusOk);
  const Bytes record = MemBytes(out);
  ASSERT_GT(record.size(), 1000000u);

  ASSERT_EQ(ReadList(record, 0), kStatusOk);
  const gCArray<CGradientDef>& painting = manager.GetPaintingList();
  ASSERT_EQ(painting.Count(), 1100);
  EXPECT_EQ(painting[0].ColourPoints().Count(), 150);
  EXPECT_EQ(Utf8(painting[1099].GetName()), "G1099");
  EXPECT_EQ(painting[7].AlphaPoints().Count(), 4);
}

// Empty lists differ by direction: writing one leaves no record at all, while reading a record
// with count 0 succeeds and clears the two gradients already there.
TEST_F(GradientManagerTest, AnEmptyStoredListWritesNothingAndCountZeroEmpties) {
  gCMemFile out;
  ASSERT_EQ(manager.WriteGradientList(&out), kStatusOk);
  EXPECT_EQ(out.GetSize(), 0);
  ASSERT_EQ(ResizeGradientList(&manager.GetStoredList(), 2), kStatusOk);
  ASSERT_EQ(ReadList(ListRecord({}, 0), 1), kStatusOk);
  EXPECT_EQ(manager.GetStoredList().Count(), 0);
}

TEST_F(GradientManagerTest, DamagedListsAreRefused) {
  const Bytes good = ListItem(Gradient("A", 2));
  ByteWriter zeroSize;
  // An item header alone, announcing a size of 0 and so no block.
  zeroSize.U32(kRecordGradientListItem).I64(0);
  // A block announcing four colour points and holding none.
  ByteWriter block;
  block.U32(kGradientName).I64(0);
  block.U32(kGradientColourCount).I64(4).U32(4);
  ByteWriter miscounted;
  imagefiles::Record(miscounted, kRecordGradientListItem, block.bytes);
  ByteWriter pastPayload;
  // Announces 5000 bytes but holds 4, so the item would run beyond the list's payload.
  pastPayload.U32(kRecordGradientListItem).I64(5000).U32(0);
  // Each row breaks one rule. The count of 90000 stays under the limit of 100000, so it has to be
  // refused for the payload's length, while 100001 breaks the limit itself.
  const struct {
    const char* name;
    Bytes record;
  } cases[] = {
      {"more gradients than the payload holds", ListRecord({good}, 90000)},
      {"above 100000 gradients", ListRecord({good}, 100001)},
      {"an item of another tag", ListRecord({ListItem(Gradient("B", 1), 0xFF004383u)}, 1)},
      {"an item of size 0", ListRecord({zeroSize.bytes, Bytes(12, 0)}, 1)},
      {"an item past the payload", ListRecord({pastPayload.bytes}, 1)},
      {"a block whose counts differ from its points", ListRecord({miscounted.bytes}, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadList(c.record, 1), kStatusInvalidFile);
  }
  // An empty payload has no room even for the 4-byte count.
  gCMemFile in;
  EXPECT_EQ(manager.ReadGradientList(&in, 0, 1), kStatusInvalidFile);
  Put(in, ListRecord({good}, 1));
  EXPECT_EQ(manager.ReadGradientList(&in, 1000, 1), kStatusInvalidFile);  // past the stream
}

// Items are read in place, in order. The old and new counts are both 3, so resizing drops no old
// entry and each slot shows how far the reading went.
TEST_F(GradientManagerTest, AFailurePartWayKeepsWhatWasRead) {
  gCArray<CGradientDef>& stored = manager.GetStoredList();
  ASSERT_EQ(ResizeGradientList(&stored, 3), kStatusOk);
  for (int32_t i = 0; i < 3; ++i)
    ASSERT_EQ(stored[i].CopyFrom(Gradient(std::string("Old") + char('A' + i), 2)), kStatusOk);
  const Bytes record =
      ListRecord({ListItem(Gradient("New", 2)), ListItem(Gradient("Bad", 2), 0xFF004384u),
                  ListItem(Gradient("Never", 2))},
                 3);
  EXPECT_EQ(ReadList(record, 1), kStatusInvalidFile);
  ASSERT_EQ(stored.Count(), 3);
  EXPECT_EQ(Utf8(stored[0].GetName()), "New");
  // The slot of the refused item is left empty, neither its old gradient nor the new one, and the
  // slot after it is untouched.
  EXPECT_TRUE(stored[1].GetName().IsEmpty());
  EXPECT_EQ(stored[1].ColourPoints().Count(), 0);
  EXPECT_EQ(Utf8(stored[2].GetName()), "OldC");
}

// Compares the settings output byte for byte, which fixes the order: stored list, current
// gradient, then the library's state.
TEST_F(GradientManagerTest, SettingsWriteListCurrentGradientAndLibrary) {
  ASSERT_EQ(manager.InitCollection(), kStatusOk);
  ASSERT_EQ(ResizeGradientList(&manager.GetStoredList(), 1), kStatusOk);
  ASSERT_EQ(manager.GetStoredList()[0].CopyFrom(Gradient("Kept", 3)), kStatusOk);
  ASSERT_EQ(manager.GetCurrentGradient().CopyFrom(Gradient("Now", 2)), kStatusOk);
  gCMemFile out;
  ASSERT_EQ(manager.HandleMessage(kMsgSettingsWriting, 0, reinterpret_cast<uint64_t>(&out), 1), 0);
  const Bytes list = ListRecord({ListItem(Gradient("Kept", 3))}, 1);
  ByteWriter current;
  const Bytes nowItem = ListItem(Gradient("Now", 2));
  // The current gradient's record holds the same block as a list item, so the item's 12-byte
  // header is cut off and the block is wrapped under the other tag.
  imagefiles::Record(current, kRecordCurrentGradient, Bytes(nowItem.begin() + 12, nowItem.end()));
  Bytes expected = list;
  expected.insert(expected.end(), current.bytes.begin(), current.bytes.end());
  ByteWriter library;
  // The word FakeLibrary::Save writes.
  library.U32(0x4C494252u);
  expected.insert(expected.end(), library.bytes.begin(), library.bytes.end());
  EXPECT_EQ(MemBytes(out), expected);

  // The current gradient's record reads back into the manager.
  CGradientManager other(engine);
  gCMemFile in;
  Put(in, current.bytes);
  ASSERT_EQ(in.Seek(12), kStatusOk);
  ASSERT_EQ(other.ReadCurrentGradient(&in, static_cast<int64_t>(current.bytes.size()) - 12),
            kStatusOk);
  EXPECT_EQ(Utf8(other.GetCurrentGradient().GetName()), "Now");
}

// Covers the set and get forms of the message; the last argument is 1 to set and 0 to get.
TEST_F(GradientManagerTest, SettingTheCurrentGradientCopiesAnnouncesAndRecords) {
  CGradientDef given = Gradient("Given", 2);
  // The message carries the address of a pointer to the gradient, not the gradient's own address,
  // hence the extra variable.
  CGradientDef* slot = &given;
  const uint64_t b = reinterpret_cast<uint64_t>(&slot);
  ASSERT_EQ(manager.HandleMessage(kMsgCurrentGradient, 0, b, 1), 0);
  EXPECT_EQ(Utf8(manager.GetCurrentGradient().GetName()), "Given");
  EXPECT_NE(&manager.GetCurrentGradient(), &given);
  ASSERT_EQ(engine.sent.size(), 1u);
  EXPECT_EQ(engine.sent[0].id, kMsgGradientChanged);
  EXPECT_EQ(engine.sent[0].a, reinterpret_cast<uint64_t>(&manager));
  EXPECT_EQ(engine.sent[0].b, reinterpret_cast<uint64_t>(&manager.GetCurrentGradient()));
  EXPECT_TRUE(engine.recordedGradients.empty());

  engine.recording = 1;
  // A failing recorder's status becomes the message's result, though the gradient had already been
  // handed to the recorder.
  engine.recordStatus = kStatusNotWritten;
  EXPECT_EQ(manager.HandleMessage(kMsgCurrentGradient, 0, b, 1), kStatusNotWritten);
  EXPECT_EQ(engine.recordedGradients, std::vector<std::string>{"Given"});

  CGradientDef* got = nullptr;
  EXPECT_EQ(manager.HandleMessage(kMsgCurrentGradient, 0, reinterpret_cast<uint64_t>(&got), 0), 0);
  EXPECT_EQ(got, &manager.GetCurrentGradient());
  // A get without a slot is harmless and returns 0, whereas a set is refused both for a null slot
  // and for a slot holding null.
  EXPECT_EQ(manager.HandleMessage(kMsgCurrentGradient, 0, 0, 0), 0);
  EXPECT_EQ(manager.HandleMessage(kMsgCurrentGradient, 0, 0, 1), kStatusBadParameter);
  CGradientDef* none = nullptr;
  EXPECT_EQ(manager.HandleMessage(kMsgCurrentGradient, 0, reinterpret_cast<uint64_t>(&none), 1),
            kStatusBadParameter);
  // An id the manager does not handle returns 0.
  EXPECT_EQ(manager.HandleMessage(0xFF001234u, 0, b, 1), 0);
}

TEST_F(GradientManagerTest, TheCurrentGradientAnswersTheFillTool) {
  CGradientDef gradient;  // no points: the engine's colours
  ASSERT_EQ(manager.SetCurrentGradient(gradient), kStatusOk);
  float out[4];
  manager.GetCurrentColourAt(out, 0.0f, 1);
  EXPECT_FLOAT_EQ(out[2], 1.0f);  // reversed: the second colour, blue
  manager.AnnounceCurrentGradient(77);
  // The value passed in arrives as the message's first argument, in place of the manager's own
  // address seen after a set.
  EXPECT_EQ(engine.sent.back().a, 77u);
}

TEST_F(GradientManagerTest, TheLibraryOverTheGradientFolders) {
  // Set up as the engine sets up its gradients member.
  EngineGradients& member = manager;
  ASSERT_EQ(member.SetUpLibrary(), kStatusOk);
  ASSERT_NE(manager.GetLibrary(), nullptr);
  // Not owned here: it points at the library the manager now holds, so it must not be used once
  // InitCollection below replaces that library.
  FakeLibrary* library = engine.lastLibrary;
  EXPECT_EQ(engine.askedLocation, kGradientFileLocation);
  EXPECT_EQ(engine.askedCreate, 1u);
  EXPECT_EQ(Utf8(library->folderText), "/gradients/user/");
  EXPECT_EQ(Utf8(library->defaultText), "/gradients/program/");
  EXPECT_EQ(library->record, kGradientLibraryStateRecord);
  EXPECT_EQ(library->test, &IsGradientFileStream);

  // One row for each step that can fail: making the library, finding its folder and binding it.
  const struct {
    const char* name;
    bool make;
    gCStatus folder, init, expected;
  } failures[] = {
      {"no collection", false, kStatusOk, kStatusOk, kStatusCreateFailed},
      {"no folder", true, kStatusCreateFailed, kStatusOk, kStatusCreateFailed},
      {"binding fails", true, kStatusOk, kStatusBadParameter, kStatusBadParameter},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    engine.makeLibrary = f.make;
    engine.folderStatus = f.folder;
    engine.libraryInit = f.init;
    EXPECT_EQ(manager.InitCollection(), f.expected);
    // The first row starts with the library set up above still in place, so a failed
    // InitCollection must also drop an earlier one.
    EXPECT_EQ(manager.GetLibrary(), nullptr);
    // Without a library the settings still carry the current gradient.
    gCMemFile out;
    EXPECT_EQ(manager.HandleMessage(kMsgSettingsWriting, 0, reinterpret_cast<uint64_t>(&out), 1),
              0);
    EXPECT_GT(out.GetSize(), 0);
  }
}

// Growing from one gradient to two needs memory; when that fails, the list must keep its old count
// and content.
TEST_F(GradientManagerTest, AListThatCannotGrowIsUnchanged) {
  gCArray<CGradientDef>& stored = manager.GetStoredList();
  ASSERT_EQ(ResizeGradientList(&stored, 1), kStatusOk);
  ASSERT_EQ(stored[0].CopyFrom(Gradient("One", 1)), kStatusOk);
  const Bytes record = ListRecord({ListItem(Gradient("A", 1)), ListItem(Gradient("B", 1))}, 2);
  gCMemFile in;
  Put(in, record);
  ASSERT_EQ(in.Seek(12), kStatusOk);
  {
    // The inner block ends the forced failure before the checks below, which allocate too.
    ScopedAllocFailure failure(1, true);
    EXPECT_EQ(manager.ReadGradientList(&in, static_cast<int64_t>(record.size()) - 12, 1),
              kStatusNoMemory);
  }
  ASSERT_EQ(stored.Count(), 1);
  EXPECT_EQ(Utf8(stored[0].GetName()), "One");
}

}  // namespace gradienttest
