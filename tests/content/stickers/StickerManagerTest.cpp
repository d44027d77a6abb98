#include <cstring>
#include <memory>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CSticker.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

using namespace stickmgr;
using namespace stickermsg;

namespace {

// Messages carry their arguments as 64-bit integers, so the address of an answer or request
// structure travels in this form. The pointed-to object must outlive the call, which locals of the
// test do.
uint64_t P(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Builds the same id as ManagerWorld::MakeSheet, first byte given, last byte 0x5A and zeros
// between, so that a lookup by id matches a sheet written with that first byte.
void SetIdByte(uint8_t* id, uint8_t first) {
  std::memset(id, 0, 16);
  id[0] = first;
  id[15] = 0x5A;
}

}  // namespace

TEST(StickerManager, ScanListsTheLibraryAndTellsOfDuplicateIdsOnce) {
  ManagerWorld world;
  world.WriteLibraryFile("Animals", "cats", 1, 2);
  world.WriteLibraryFile("Animals", "dogs", 1, 3);   // the same id
  world.WriteLibraryFile("Animals", "zebra", 1, 1);  // and again: still one message
  world.WriteLibraryFile("Shapes", "stars", 2, 4);
  std::filesystem::create_directories(world.DataFolder() + "/Kolvane/Stickers/Shapes");
  {
    // The interface host lists files by their .stk extension alone, so this one reaches the
    // manager and has to be turned down by its content. It sorts before stars.stk, so a skipped
    // file must leave no gap: stars still lands at index 3, right after the three Animals.
    std::FILE* junk =
        std::fopen((world.DataFolder() + "/Kolvane/Stickers/Shapes/bad.stk").c_str(), "wb");
    ASSERT_NE(junk, nullptr);
    std::fputs("not a sheet", junk);
    std::fclose(junk);
  }
  CStickerManager manager;
  // Starts at a value that no answer here gives, so that a count left unwritten shows up.
  uint32_t count = 99;
  // Nothing has called for a scan yet; this first count request is what sets it off, as the scan
  // counter of 1 below shows.
  EXPECT_EQ(manager.HandleMessage(kLibraryCount, 0, P(&count), 0), 0);
  EXPECT_EQ(count, 4u);  // the damaged file is skipped
  EXPECT_TRUE(manager.IsScanned());
  EXPECT_EQ(world.ui.scans, 1);
  EXPECT_EQ(world.ui.lastTag, 0xFF003702u);
  EXPECT_TRUE(world.ui.lastFolder == gCString(u"Resources:Stickers:"));
  EXPECT_EQ(world.ui.splash, std::vector<uint32_t>{3000000206u});
  EXPECT_EQ(world.uiTarget.Count(kDuplicateIds), 1);
  EXPECT_EQ(world.engine.Count(kRestampStickers), 0);  // nothing in use
  const gCArray<CStickerSheet*>& library = manager.LibrarySheets();
  EXPECT_TRUE(library[0]->GetCategory() == gCString(u"Animals"));
  EXPECT_TRUE(library[0]->GetFileTitle() == gCString(u"cats"));
  EXPECT_TRUE(library[3]->GetCategory() == gCString(u"Shapes"));
  EXPECT_FALSE(library[0]->IsLoaded());  // summaries only
  // Four stickers at 64 pixels each make the width of 256. The size is known although the stickers
  // themselves are not loaded.
  EXPECT_EQ(library[3]->GetSheetSize(), (IPoint{256, 64}));
  // A second count does not scan again; 0xFF0010F4 does.
  EXPECT_EQ(manager.HandleMessage(kLibraryCount, 0, P(&count), 0), 0);
  EXPECT_EQ(world.ui.scans, 1);
  EXPECT_EQ(manager.HandleMessage(kRescan, 0, 0, 0), 0);
  EXPECT_EQ(world.ui.scans, 2);
  // The second scan replaces the list instead of adding to it: 4 sheets, not 8.
  EXPECT_EQ(manager.LibrarySheets().Count(), 4);
}

TEST(StickerManager, AMissingFolderNameReportsAndLeavesNoLibrary) {
  // Passing false leaves string 233, the library folder's colon path, out of the string table. The
  // file written next does exist, so the count of 0 comes from the missing name and not from an
  // empty folder.
  ManagerWorld world(false);
  world.WriteLibraryFile("Animals", "cats", 1, 2);
  CStickerManager manager;
  uint32_t count = 99;
  // The message still answers 0 when the scan fails. The failure travels through the host's
  // ReportError instead, with status 24, and the host is never asked to list files.
  EXPECT_EQ(manager.HandleMessage(kLibraryCount, 0, P(&count), 0), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(world.ui.scans, 0);
  ASSERT_EQ(world.ui.errors.size(), 1u);
  EXPECT_EQ(world.ui.errors[0].first, 24u);
  EXPECT_EQ(world.ui.errors[0].second, 3000000230u);
}

// The host sorts by category and then by file name, which fixes the indices used below: one is 0,
// two is 1 and three is 2.
TEST(StickerManager, MessageAnswers) {
  ManagerWorld world;
  world.WriteLibraryFile("A", "one", 1, 2);
  world.WriteLibraryFile("A", "two", 2, 3);
  world.WriteLibraryFile("B", "three", 3, 1);
  CStickerManager manager;

  // 0xFF0010EF by index, by id, and out of range (left unchanged).
  StickerSheetQuery byIndex;
  // Asking by index: the manager fills in the id, name and category from library entry 1.
  byIndex.index = 1;
  EXPECT_EQ(manager.HandleMessage(kSheetQuery, 0, P(&byIndex), 0), 0);
  EXPECT_EQ(byIndex.id[0], 2);
  EXPECT_TRUE(byIndex.name == gCString(u"two"));
  EXPECT_TRUE(byIndex.category == gCString(u"A"));
  StickerSheetQuery byId;
  // Asking by id: the index is left as constructed and the manager finds it, here 2 for the sheet
  // in category B.
  SetIdByte(byId.id, 3);
  EXPECT_EQ(manager.HandleMessage(kSheetQuery, 0, P(&byId), 0), 0);
  EXPECT_EQ(byId.index, 2);
  EXPECT_TRUE(byId.category == gCString(u"B"));
  StickerSheetQuery outside;
  // Three sheets have indices 0 to 2, so 3 is the first one past the end. The marker name shows
  // whether the manager writes to the query in that case.
  outside.index = 3;
  outside.name = gCString(u"kept");
  EXPECT_EQ(manager.HandleMessage(kSheetQuery, 0, P(&outside), 0), 0);
  EXPECT_EQ(outside.index, 3);
  EXPECT_EQ(outside.id[0], 0);
  EXPECT_TRUE(outside.name == gCString(u"kept"));
  StickerSheetQuery unknown;
  // No sheet has this id, and the query must end with index -1, which is how a caller tells that
  // nothing was found.
  SetIdByte(unknown.id, 77);
  EXPECT_EQ(manager.HandleMessage(kSheetQuery, 0, P(&unknown), 0), 0);
  EXPECT_EQ(unknown.index, -1);

  // 0xFF0010F2 loads the sheet's stickers.
  StickerSheetRequest request;
  request.index = 1;
  EXPECT_EQ(manager.HandleMessage(kSheetRequest, 0, P(&request), 0), 0);
  // An assertion that ends the test, since the following lines go through the pointer.
  ASSERT_NE(request.sheet, nullptr);
  EXPECT_TRUE(request.sheet->IsLoaded());
  EXPECT_EQ(request.sheet->GetStickerCount(), 3);
  EXPECT_EQ(request.id[0], 2);

  // 0xFF0010F3 twice keeps one used entry; 0xFF0010F9 hands out the manager.
  EXPECT_EQ(manager.HandleMessage(kAddUsedSheet, 0, P(request.sheet), 1), 0);
  EXPECT_EQ(manager.HandleMessage(kAddUsedSheet, 0, P(request.sheet), 1), 0);
  EXPECT_EQ(manager.UsedSheets().Count(), 1);
  CStickerManager* self = nullptr;
  EXPECT_EQ(manager.HandleMessage(kManager, 0, P(&self), 0), 0);
  EXPECT_EQ(self, &manager);
  EXPECT_EQ(manager.FindSheet(request.id), request.sheet);

  // Messages it does not know pass on.
  EXPECT_EQ(manager.HandleMessage(0xFF0010F0, 0, P(&self), 0), 0);

  // 0xFF000002 empties the used list; a library sheet stays in the library.
  EXPECT_EQ(manager.HandleMessage(kNewPainting, 0, 0, 0), 0);
  EXPECT_EQ(manager.UsedSheets().Count(), 0);
  EXPECT_EQ(manager.LibrarySheets().Count(), 3);
  // With the used list empty, the id is still found through the library, and it is the same object
  // as before.
  EXPECT_EQ(manager.FindSheet(request.id), request.sheet);
}

// Draws one sticker twice, without a background as the reference and over an opaque colour, then
// works out from each reference pixel what the second picture must hold. Pixels are ARGB words
// whose colour channels are blended as they stand, not premultiplied by alpha.
TEST(StickerManager, ThumbnailsOverABackground) {
  ManagerWorld world;
  world.WriteLibraryFile("A", "one", 1, 1);
  CStickerManager manager;
  CImage plain(24, 24), laid(24, 24);
  StickerThumbnailRequest request;
  request.index = 0;
  request.sticker = 0;
  request.target = &plain;
  EXPECT_EQ(manager.HandleMessage(kThumbnail, 0, P(&request), 0), 0);
  request.target = &laid;
  request.background = 0xFF102030u;
  EXPECT_EQ(manager.HandleMessage(kThumbnail, 0, P(&request), 0), 0);
  const std::vector<uint32_t> before = sticktest::Pixels(&plain), after = sticktest::Pixels(&laid);
  ASSERT_EQ(before.size(), after.size());
  int clear = 0, partial = 0, opaque = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const uint32_t p = before[i], a = p >> 24;
    if (a == 0) {
      ++clear;
      EXPECT_EQ(after[i], 0xFF102030u);
    } else if (a == 255) {
      ++opaque;
      EXPECT_EQ(after[i], p);
    } else {
      ++partial;
      // Scales alpha from 0..255 to a weight in 256ths, so that the blend can divide by a shift of
      // 8: alpha 128 gives 129 and 254 gives 255. The product stays below 2^32 for these alphas.
      const uint32_t f = a * 0x40807Fu >> 22;
      uint32_t want = 0xFF000000u;
      // Goes through blue, green and red at shifts 0, 8 and 16; the result's alpha is already set
      // to 255 above.
      for (int s = 0; s < 24; s += 8) {
        const int32_t bg = 0x102030 >> s & 0xFF, c = int32_t(p >> s & 0xFF);
        // The step from background to sticker is rounded as a magnitude and then given its sign,
        // so rising and falling channels round alike. With weight 129, 0xC0 over 0x10 gives (176 x
        // 129 + 127) >> 8 = 89, so 105; 0x20 over 0x30 gives (16 x 129 + 127) >> 8 = 8 downwards,
        // so 40.
        const int32_t d = c >= bg ? int32_t((uint32_t(c - bg) * f + 127) >> 8)
                                  : -int32_t((uint32_t(bg - c) * f + 127) >> 8);
        want |= uint32_t(bg + d) << s;
      }
      EXPECT_EQ(after[i], want) << i;
    }
  }
  // Each of the three branches must have run at least once; without this a blank thumbnail would
  // pass the loop.
  EXPECT_GT(clear, 0);
  EXPECT_GT(partial, 0);
  EXPECT_GT(opaque, 0);
  // No such sheet: the target is cleared.
  request.index = 5;
  // The target is still the second image, full of the earlier picture, and the background colour
  // is still set. The result must be zeros all the same, not a fill with the background.
  EXPECT_EQ(manager.HandleMessage(kThumbnail, 0, P(&request), 0), 0);
  for (uint32_t p : sticktest::Pixels(&laid)) EXPECT_EQ(p, 0u);
}

// A record is a 4-byte tag, an 8-byte payload size and the payload. The test writes one with two
// used sheets, checks the head by hand and reads the payload into a second manager whose library
// holds one of the two ids.
TEST(StickerManager, PaintingRecordRoundTrip) {
  ManagerWorld world;
  world.WriteLibraryFile("A", "lib", 2, 3, 0x30C030);
  gCMemFile file;
  {
    CStickerManager writer;
    // The empty save succeeds and writes nothing, so the later record begins at offset 0 of the
    // same file.
    EXPECT_EQ(writer.SaveToPainting(&file), 0u);
    EXPECT_EQ(file.GetSize(), 0u);  // no record without a used sheet
    // The painting holds sheet 1 and its own copy of sheet 2 (one sticker, not the library's
    // three).
    EXPECT_EQ(writer.AddUsedSheet(ManagerWorld::MakeSheet(1, 2)), 0u);
    EXPECT_EQ(writer.AddUsedSheet(ManagerWorld::MakeSheet(2, 1)), 0u);
    EXPECT_EQ(writer.SaveToPainting(&file), 0u);
  }
  // The head takes 12 bytes; this guards the raw reads below and asks for some payload as well.
  ASSERT_GT(file.GetSize(), 12u);
  const uint8_t* bytes = file.GetData();
  // Puts the tag together from its lowest byte up. The last byte is made unsigned first, because
  // 0xFF shifted by 24 does not fit a signed int.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24, 0xFF003B80u);
  int64_t size = 0;
  std::memcpy(&size, bytes + 4, 8);
  // The stored size counts the payload alone, without the 12 bytes of tag and size.
  EXPECT_EQ(size, int64_t(file.GetSize()) - 12);

  CStickerManager reader;
  // The scan comes first, so that id 2 is already in the library when the record brings its own
  // sheet with that id.
  ASSERT_EQ(reader.ScanLibrary(), 0u);
  // LoadFromPainting starts behind the head and is told the size, so the caller must have consumed
  // the 12 bytes.
  ASSERT_EQ(file.Seek(12), 0u);
  EXPECT_EQ(reader.LoadFromPainting(&file, size), 0u);
  // The reader must stop exactly at the record's end, where whatever follows in a painting would
  // begin.
  EXPECT_EQ(file.Tell(), 12 + size);
  ASSERT_EQ(reader.UsedSheets().Count(), 2);
  EXPECT_EQ(IdByte(reader.UsedSheets()[0]), 1);
  EXPECT_EQ(reader.UsedSheets()[0]->GetStickerCount(), 2);
  // The library id wins: its three stickers, the very library object.
  EXPECT_EQ(reader.UsedSheets()[1], reader.LibrarySheets()[0]);
  EXPECT_EQ(reader.UsedSheets()[1]->GetStickerCount(), 3);
}

TEST(StickerManager, PaintingRecordDamageAndDuplicates) {
  ManagerWorld world;
  gCMemFile one, two;
  {
    CStickerManager a;
    EXPECT_EQ(a.AddUsedSheet(ManagerWorld::MakeSheet(5, 1)), 0u);
    EXPECT_EQ(a.SaveToPainting(&one), 0u);
    CStickerManager b;
    EXPECT_EQ(b.AddUsedSheet(ManagerWorld::MakeSheet(5, 3)), 0u);  // same id, other content
    EXPECT_EQ(b.AddUsedSheet(ManagerWorld::MakeSheet(6, 2)), 0u);
    EXPECT_EQ(b.SaveToPainting(&two), 0u);
  }
  // One payload of: sheet 5 (one sticker), a damaged sheet record, sheet 5 (three), sheet 6.
  gCMemFile payload;
  // Dropping the 12-byte head leaves a plain run of sheet records, which is why payloads of
  // different files can be joined end to end.
  ASSERT_EQ(payload.WriteBytes(one.GetData() + 12, one.GetSize() - 12), 0u);
  // A sheet record with tag 0xFF003C00 and size 20, holding one inner record with a 12-byte head
  // and 8 bytes of content. The inner size claims 16 bytes, 8 more than there are. The outer size
  // is right, 12 + 8 = 20, so a reader can step over the whole record and go on with the next.
  const uint8_t damaged[] = {0x00, 0x3C, 0x00, 0xFF, 20,   0,  0, 0, 0, 0, 0,
                             0,    0x04, 0x3C, 0x00, 0xFF, 16, 0, 0, 0, 0, 0,
                             0,    0,    9,    9,    9,    9,  9, 9, 9, 9};
  ASSERT_EQ(payload.WriteBytes(damaged, sizeof damaged), 0u);
  ASSERT_EQ(payload.WriteBytes(two.GetData() + 12, two.GetSize() - 12), 0u);
  const int64_t size = int64_t(payload.GetSize());
  {
    CStickerManager reader;
    ASSERT_EQ(payload.Rewind(), 0u);
    // Success in spite of the damaged record: one bad sheet does not fail the painting.
    EXPECT_EQ(reader.LoadFromPainting(&payload, size), 0u);
    ASSERT_EQ(reader.UsedSheets().Count(), 2);
    EXPECT_EQ(IdByte(reader.UsedSheets()[0]), 5);
    EXPECT_EQ(reader.UsedSheets()[0]->GetStickerCount(), 1);  // the first of one id is kept
    EXPECT_EQ(IdByte(reader.UsedSheets()[1]), 6);             // after a failing sheet
  }
  {
    // A size beyond the stream fails before anything is read.
    CStickerManager reader;
    ASSERT_EQ(payload.Rewind(), 0u);
    // One byte more than the stream holds gives status 16 and leaves the used list empty.
    EXPECT_EQ(reader.LoadFromPainting(&payload, size + 1), 16u);
    EXPECT_EQ(reader.UsedSheets().Count(), 0);
  }
  {
    // A sub-record running past the payload ends the reading at its end.
    CStickerManager reader;
    ASSERT_EQ(payload.Rewind(), 0u);
    // The first 12 taken off is the head of the saved file; the 12 added is the head of the
    // damaged record. That head announces 20 more bytes, which lie beyond the cut.
    const int64_t cut = int64_t(one.GetSize()) - 12 + 12;  // the first sheet and a head
    EXPECT_EQ(reader.LoadFromPainting(&payload, cut), 16u);
    // The position ends at the payload's end even on failure, and the sheet read before the
    // failure stays in the list.
    EXPECT_EQ(payload.Tell(), cut);
    EXPECT_EQ(reader.UsedSheets().Count(), 1);
  }
}

TEST(StickerManager, RescanReplacesAUsedSheetAndRetiresTheOld) {
  ManagerWorld world;
  CStickerManager manager;
  // The library is still empty here, so the used sheet added next cannot be a library object. The
  // file with the same id appears only afterwards, and the rescan finds it.
  ASSERT_EQ(manager.ScanLibrary(), 0u);
  CStickerSheet* old = ManagerWorld::MakeSheet(4, 2);
  ASSERT_EQ(manager.AddUsedSheet(old), 0u);
  world.WriteLibraryFile("New", "four", 4, 5);
  ASSERT_EQ(manager.HandleMessage(kRescan, 0, 0, 0), 0);
  ASSERT_EQ(world.engine.Count(kSheetReplaced), 1);
  // The replacement must be the first message the engine gets, ahead of the restamp request
  // counted below. It carries the old sheet and then the new one.
  const Sent& sent = world.engine.sent[0];
  EXPECT_EQ(sent.id, kSheetReplaced);
  EXPECT_EQ(sent.a, P(old));
  EXPECT_EQ(sent.b, P(manager.LibrarySheets()[0]));
  EXPECT_EQ(world.engine.Count(kRestampStickers), 1);
  ASSERT_EQ(manager.UsedSheets().Count(), 1);
  EXPECT_EQ(manager.UsedSheets()[0], manager.LibrarySheets()[0]);
  EXPECT_EQ(manager.UsedSheets()[0]->GetStickerCount(), 5);
  // The old sheet lives on for whatever still names it (AddressSanitizer watches this read).
  EXPECT_EQ(old->GetStickerCount(), 2);
  EXPECT_EQ(manager.HandleMessage(kNewPainting, 0, 0, 0), 0);
}

TEST(StickerManager, LibraryFileOperations) {
  ManagerWorld world;
  const std::string first = world.WriteLibraryFile("A", "Alpha", 1, 1);
  const std::string second = world.WriteLibraryFile("A", "Beta", 2, 1);
  CStickerManager manager;
  ASSERT_EQ(manager.ScanLibrary(), 0u);
  std::string upper = second;
  // The cast matters because std::toupper is undefined for negative values, which a plain char of
  // a non-ASCII path may have.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  gCString text;
  ASSERT_EQ(text.AssignUtf8(upper.c_str()), 0u);
  // The whole path is in capitals and still finds the sheet, so the comparison ignores case.
  EXPECT_EQ(manager.FindSheetByFileName(gCFRef(text)), manager.LibrarySheets()[1]);
  // This changes the path the manager holds for the sheet. The file stays where it was: the test
  // opens it by its old path further down.
  manager.RenameLibrarySheetFile(gCFRef(text), gCString(u"Gamma"));
  gCString name;
  manager.LibrarySheets()[1]->GetPath().GetName(&name);
  EXPECT_TRUE(name == gCString(u"Gamma"));
  ASSERT_EQ(text.AssignUtf8(first.c_str()), 0u);
  manager.RemoveLibrarySheet(gCFRef(text));
  ASSERT_EQ(manager.LibrarySheets().Count(), 1);
  // The removed sheet was at index 0, so the remaining one moves down into its place.
  EXPECT_EQ(IdByte(manager.LibrarySheets()[0]), 2);
  EXPECT_EQ(manager.FindSheetByFileName(gCFRef(text)), nullptr);

  // A chosen item opens a floating sheet for its id; a damaged file is reported.
  world.ui.chosen = {second, world.DataFolder() + "/missing.stk"};
  EXPECT_EQ(manager.OnLibraryItemChosen(0, 0), 0u);
  ASSERT_EQ(world.ui.opened.size(), 1u);
  EXPECT_EQ(world.ui.opened[0][0], 2);
  EXPECT_EQ(world.ui.recent, 1);
  // Status 16 and one reported error; the single entry also shows that the good item before it
  // reported nothing.
  EXPECT_EQ(manager.OnLibraryItemChosen(0, 1), 16u);
  ASSERT_EQ(world.ui.errors.size(), 1u);
  EXPECT_EQ(world.ui.errors[0].second, 3000000242u);
  // Without a path from the host the manager answers 6, a different status from that of an
  // unreadable file.
  EXPECT_EQ(manager.OnLibraryItemChosen(0, 7), 6u);
}
