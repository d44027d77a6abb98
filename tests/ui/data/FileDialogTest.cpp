// The dialogs of the kinds, scripted: where they start, what they list and preselect, what
// they remember, and the record that keeps it across runs.
#include <cstring>
#include <filesystem>

#include "UiDataTestSupport.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFTypeList.h"
#include "framework/core/gCFolderRef.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"

namespace uidatatest {
namespace {

// Runs the location manager against scripted dialogs. A test queues an answer, shows a dialog and
// then reads the recorded request to see what the user would have been offered. When no answer is
// queued the dialog counts as cancelled and the call gives kStatusHandled.
class FileDialogs : public DataStand {
 protected:
  void SetUp() override {
    DataStand::SetUp();
    SetStrings(kLocationFolderStrings);
    SetStrings(kLocationNameStrings);
    std::filesystem::create_directories(home + "/Documents");
    ASSERT_EQ(manager.Init(), kStatusOk);
  }
  // The filter index is one-based, like the result of SaveEntry, so 1 picks the first entry of the
  // type list.
  void Answer(const std::string& path, uint32_t filterIndex) {
    plat::FileDialogAnswer answer;
    answer.chosen = true;
    answer.path = path;
    answer.filterIndex = filterIndex;
    dialogs.QueueAnswer(answer);
  }
  // The result is empty both when the kind has no entry and when its entry has no folder.
  std::string Remembered(FileLocationId id) const {
    const CKV3FileLocation* location = manager.FindLocation(id);
    return location != nullptr && location->folder ? PathOf(*location->folder) : std::string();
  }
  // The one-based entry of the save list of the kind whose type has the name.
  uint32_t SaveEntry(FileLocationId id, const char16_t* name) {
    gCFTypeList list;
    EXPECT_EQ(manager.BuildTypeList(id, &list, 0), kStatusOk);
    // The search stops before the "All Files" position, and the position found is raised by one: a
    // type at position 0 is filter entry 1.
    for (int32_t i = 0; i < list.AllFilesPosition(); ++i)
      if (list.GetTypeName(list.GetTypeAt(i)) == name) return static_cast<uint32_t>(i + 1);
    // A function that returns a value cannot use a fatal assertion, so the failure is recorded and
    // 0 returned, which is no valid one-based entry.
    ADD_FAILURE() << "no such type";
    return 0;
  }

  CKV3FileLocationManager manager;
};

TEST_F(FileDialogs, AChosenFileIsRememberedUnlessAskedToKeepTheOld) {
  std::filesystem::create_directories(home + "/Elsewhere");
  std::filesystem::create_directories(home + "/Third");
  gCFRef path;
  Answer(home + "/Elsewhere/a.ptg", 1);
  // The second argument is 0 for a save dialog and 1 for an open one. The last is 0 to remember
  // the choice and 1 to leave the remembered state as it was.
  ASSERT_EQ(manager.ShowFileDialog(kLocationPaintings, 0, &path, gCString(), 0), kStatusOk);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].kind, plat::FileDialogKind::Save);
  // A save dialog is given a full path: the start folder of the kind joined with its default file
  // name.
  EXPECT_EQ(dialogs.Requests()[0].initialName, home + "/Documents/Paintings/Untitled.ptg");
  EXPECT_EQ(PathOf(path), home + "/Elsewhere/a.ptg");
  // Only the folder part is kept, with its closing slash; the name a.ptg is not remembered.
  EXPECT_EQ(Remembered(kLocationPaintings), home + "/Elsewhere/");
  ASSERT_NE(manager.FindExportType(kLocationPaintings), nullptr);
  // Filter entry 1 of the save list for paintings stands for file type 27, and that type is stored
  // rather than the entry number.
  EXPECT_EQ(manager.FindExportType(kLocationPaintings)->fileType, 27u);

  // The next dialog starts in the remembered folder, with the name it is given.
  EXPECT_EQ(manager.ShowFileDialog(kLocationPaintings, 0, &path, Text("Mine.ptg"), 0),
            kStatusHandled);
  // No answer was queued, so this dialog was cancelled, but its request was still recorded and
  // shows the remembered folder.
  EXPECT_EQ(dialogs.Requests()[1].initialName, home + "/Elsewhere/Mine.ptg");

  // Keeping the remembered state: the start folder, and nothing changes after a choice.
  Answer(home + "/Third/b.ptg", 1);
  ASSERT_EQ(manager.ShowFileDialog(kLocationPaintings, 0, &path, gCString(), 1), kStatusOk);
  EXPECT_EQ(dialogs.Requests()[2].initialName, home + "/Documents/Paintings/Untitled.ptg");
  EXPECT_EQ(PathOf(path), home + "/Third/b.ptg");
  // The path of the chosen file is still handed back to the caller; only the memory is left alone.
  EXPECT_EQ(Remembered(kLocationPaintings), home + "/Elsewhere/");

  // An open dialog proposes no name and remembers the folder too, but no type.
  Answer(home + "/Third/c.ptg", 1);
  ASSERT_EQ(manager.ShowFileDialog(kLocationPaintings, 1, &path, gCString(), 0), kStatusOk);
  EXPECT_EQ(dialogs.Requests()[3].kind, plat::FileDialogKind::Open);
  // The start is Elsewhere and not Third, because the choice in Third before this one was made
  // with the keep flag set.
  EXPECT_EQ(dialogs.Requests()[3].initialFolder, home + "/Elsewhere/");
  EXPECT_EQ(Remembered(kLocationPaintings), home + "/Third/");
  // Elsewhere was stored first and Third later for the same kind, so the second choice replaced
  // the folder in the existing entry.
  EXPECT_EQ(manager.Locations().Count(), 1) << "one entry per kind";

  // A remembered folder that is gone is passed over and stays remembered.
  std::filesystem::remove_all(home + "/Third");
  // The folder is checked when a dialog is shown. Since this dialog is cancelled, nothing
  // overwrites the entry, and the missing folder is still there to be read afterwards.
  EXPECT_EQ(manager.ShowFileDialog(kLocationPaintings, 1, &path, gCString(), 0), kStatusHandled);
  EXPECT_EQ(dialogs.Requests()[4].initialFolder, home + "/Documents/Paintings/");
  EXPECT_EQ(Remembered(kLocationPaintings), home + "/Third/");
}

TEST_F(FileDialogs, CancellingRemembersNothing) {
  gCFRef path;
  EXPECT_EQ(manager.ShowFileDialog(kLocationExportedImages, 0, &path, gCString(), 0),
            kStatusHandled);
  // The cancelled dialog leaves neither a folder entry nor a type entry behind, not even an empty
  // one.
  EXPECT_EQ(manager.Locations().Count(), 0);
  EXPECT_EQ(manager.ExportTypes().Count(), 0);
  EXPECT_EQ(manager.ShowFileDialog(kLocationExportedImages, 0, nullptr, gCString(), 0),
            kStatusBadParameter);
  EXPECT_EQ(dialogs.Requests().size(), 1u) << "no dialog without a path to fill";
}

TEST_F(FileDialogs, ASavedImageTypeIsPreselectedWhileTheListHasIt) {
  // The positions are looked up by type name, so the test does not rely on the order in which the
  // types are listed.
  const uint32_t jpg = SaveEntry(kLocationExportedImages, u"jpeg");
  const uint32_t png = SaveEntry(kLocationExportedImages, u"png");
  // Were both entries the same, the preselection checks below could not tell a remembered type
  // from the default.
  ASSERT_NE(jpg, png);
  gCFRef path;
  Answer(home + "/Pictures/out.png", png);
  ASSERT_EQ(manager.ShowFileDialog(kLocationExportedImages, 0, &path, gCString(), 0), kStatusOk);
  // The request holds what was preselected before the answer came, so it shows JPG although the
  // queued answer picks PNG.
  EXPECT_EQ(dialogs.Requests()[0].filterIndex, jpg) << "exported images start on JPG";
  EXPECT_EQ(dialogs.Requests()[0].initialName, home + "/Pictures/Untitled");

  EXPECT_EQ(manager.ShowFileDialog(kLocationExportedImages, 0, &path, gCString(), 0),
            kStatusHandled);
  EXPECT_EQ(dialogs.Requests()[1].filterIndex, png) << "after a PNG export, PNG";

  // A remembered type the codecs no longer offer: JPG again.
  ASSERT_EQ(manager.RememberType(kLocationExportedImages, 0x3FFFFu), kStatusOk);
  EXPECT_EQ(manager.ShowFileDialog(kLocationExportedImages, 0, &path, gCString(), 0),
            kStatusHandled);
  // The made-up type is not in the list, so the preselection falls back to the kind's default and
  // not to the PNG chosen earlier.
  EXPECT_EQ(dialogs.Requests()[2].filterIndex, jpg);
  // Other image kinds start on PNG.
  EXPECT_EQ(manager.ShowFileDialog(kLocationPatterns, 0, &path, gCString(), 0), kStatusHandled);
  // Types are remembered per kind, so neither the PNG export nor the made-up type has an influence
  // here.
  EXPECT_EQ(dialogs.Requests()[3].filterIndex, SaveEntry(kLocationPatterns, u"png"));
}

// Each row builds one list, for opening or saving, and checks which parts it has: file-type
// records, plain type ids, the "All Files" entry and the preselected type.
TEST_F(FileDialogs, TypeListsOfTheKinds) {
  struct Case {
    FileLocationId id;
    uint32_t open;
    int32_t records;
    // Tells only whether the list holds plain ids at all; their number is not fixed by the test.
    bool plainIds;
    bool allFiles;
    // A 0 here means that the selection of the row is not checked.
    FileTypeId selection;
  };
  const Case cases[] = {
      {kLocationFilterPlugins, 1, 0, false, true, 0},   // only "All Files"
      {kLocationFilterPlugins, 0, 0, false, false, 0},  // nothing at all
      {kLocationContentRoot, 1, 0, false, true, 0},
      {kLocationPaintings, 1, 1, false, true, 27},
      {kLocationPaintings, 0, 1, false, false, 27},
      {kLocationPackageFiles, 1, 1, false, false, 35},  // never "All Files"
      {kLocationScripts, 1, 1, false, false, 38},
      {kLocationGradients, 1, 2, false, true, 40},
      {kLocationSizePresetFiles, 0, 1, false, false, 31},
      {kLocationOpenedImages, 1, 0, true, true, kFileTypeAllImagesProject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " open " << c.open);
    gCFTypeList list;
    ASSERT_EQ(manager.BuildTypeList(c.id, &list, c.open), kStatusOk);
    EXPECT_EQ(list.Records().Count(), c.records);
    EXPECT_EQ(list.PlainIds().Count() > 0, c.plainIds);
    EXPECT_EQ(list.HasAllFiles(), c.allFiles);
    if (c.selection != 0) {
      EXPECT_EQ(list.GetSelection(), c.selection);
    }
  }
  gCFRef path;
  EXPECT_EQ(manager.ShowFileDialog(kLocationFilterPlugins, 1, &path, gCString(), 0),
            kStatusHandled);
  // The open list of this kind has no records and no plain ids, so "All Files" is the one filter
  // that reaches the dialog.
  ASSERT_EQ(dialogs.Requests().back().filters.size(), 1u);
  EXPECT_NE(dialogs.Requests().back().filters[0].name.find("All Files"), std::string::npos);
}

TEST_F(FileDialogs, WithoutAStartFolderOpenStartsOnTheDesktopAndSaveFails) {
  // The samples' start folder is their user folder, which a file now stands in the way of.
  std::filesystem::create_directories(data + "/Kolvane/Content");
  // A plain file with the folder's name keeps the directory from being created. The temporary
  // stream closes at the end of the statement, so the file is in place before the calls below.
  std::ofstream(data + "/Kolvane/Content/Samples") << "in the way";
  gCFRef path;
  // Saving has no fallback: the failure to make the start folder is returned and no dialog comes
  // up.
  EXPECT_EQ(manager.ShowFileDialog(kLocationSwatches, 0, &path, gCString(), 0),
            kStatusCreateFailed);
  EXPECT_TRUE(dialogs.Requests().empty()) << "nothing is shown";
  // No Desktop either: the folder found does not exist.
  EXPECT_EQ(manager.ShowFileDialog(kLocationSwatches, 1, &path, gCString(), 0), kStatusReadWrite);
  EXPECT_TRUE(dialogs.Requests().empty());
  // The same open call as before now succeeds, which shows that the missing Desktop was the only
  // obstacle.
  std::filesystem::create_directories(home + "/Desktop");
  EXPECT_EQ(manager.ShowFileDialog(kLocationSwatches, 1, &path, gCString(), 0), kStatusHandled);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].initialFolder, home + "/Desktop/");
}

// Two folders and two types go in, are written, read by a second manager and written again. The
// second record has to match the first byte for byte.
TEST_F(FileDialogs, TheRememberedRecordRoundTrips) {
  std::filesystem::create_directories(home + "/Art");
  const gCFRef painting(Text(home + "/Art/x.ptg"));
  const gCFRef gradient(Text(home + "/Art/g.grd"));
  ASSERT_EQ(manager.RememberFolder(kLocationPaintings, &painting), kStatusOk);
  ASSERT_EQ(manager.RememberFolder(kLocationGradients, &gradient), kStatusOk);
  ASSERT_EQ(manager.RememberType(kLocationExportedImages, 0x30002u), kStatusOk);
  // No type is never written.
  ASSERT_EQ(manager.RememberType(kLocationPatterns, 0xFFFFFFFFu), kStatusOk);
  gCMemFile settings;
  ASSERT_EQ(manager.WriteSettings(&settings), kStatusOk);
  // The settings must be in place before the next Init, which reads the remembered entries from
  // them.
  UseSettings(settings);

  CKV3FileLocationManager again;
  ASSERT_EQ(again.Init(), kStatusOk);
  // The entries come back in the order in which they were first remembered, so they can be checked
  // by index.
  ASSERT_EQ(again.Locations().Count(), 2);
  EXPECT_EQ(again.Locations()[0]->id, kLocationPaintings);
  EXPECT_EQ(PathOf(*again.Locations()[0]->folder), home + "/Art/");
  EXPECT_EQ(again.Locations()[1]->id, kLocationGradients);
  // Two types were remembered, but the one for patterns was the "no type" value and was left out
  // of the record.
  ASSERT_EQ(again.ExportTypes().Count(), 1);
  EXPECT_EQ(again.ExportTypes()[0]->id, kLocationExportedImages);
  EXPECT_EQ(again.ExportTypes()[0]->fileType, 0x30002u);
  gCMemFile rewritten;
  ASSERT_EQ(again.WriteSettings(&rewritten), kStatusOk);
  // The sizes are compared with a fatal check first, so that memcmp does not read past the end of
  // a shorter buffer.
  ASSERT_EQ(rewritten.GetSize(), settings.GetSize());
  EXPECT_EQ(std::memcmp(rewritten.GetData(), settings.GetData(), size_t(settings.GetSize())), 0);

  // Nothing remembered: no record at all.
  CKV3FileLocationManager empty;
  gCMemFile none;
  ASSERT_EQ(empty.WriteSettings(&none), kStatusOk);
  EXPECT_EQ(none.GetSize(), 0);
}

// Writes one entry (tag 0 or 1) of the record from its fields.
void WriteEntry(gCMemFile* record, uint32_t tag, const std::function<void(gCMemFile*)>& fields) {
  // The fields go into a buffer of their own first, because the header in front of them needs
  // their total size.
  gCMemFile entry;
  fields(&entry);
  ASSERT_EQ(WriteChunkHeader(record, tag, entry.GetSize()), kStatusOk);
  ASSERT_EQ(record->WriteBytes(entry.GetData(), uint64_t(entry.GetSize())), kStatusOk);
}

TEST_F(FileDialogs, EntriesAreReadInsideTheirOwnRecords) {
  gCMemFile record;
  // A blank folder: kept without a folder, not written again.
  WriteEntry(&record, 0, [](gCMemFile* e) {
    ASSERT_EQ(WriteChunkInt32(e, 0, int32_t(kLocationStencils)), kStatusOk);
    ASSERT_EQ(WriteChunkString(e, 1, gCString(u" \t\r\n")), kStatusOk);
  });
  // An id field of 2 bytes: 4 bytes remain in the entry (the next field's header), but not in
  // the field: the entry fails alone.
  WriteEntry(&record, 0, [](gCMemFile* e) {
    // A reader limited only by the entry would go on into the header of the next field and take
    // those bytes as part of the id.
    ASSERT_EQ(WriteChunkHeader(e, 0, 2), kStatusOk);
    ASSERT_EQ(e->WriteUInt16(0x4107), kStatusOk);
    ASSERT_EQ(WriteChunkString(e, 1, gCString(u"/lost/")), kStatusOk);
  });
  // A sound entry right after the damaged one shows that reading goes on at the next entry's
  // start, wherever the failed one stopped.
  WriteEntry(&record, 0, [this](gCMemFile* e) {
    ASSERT_EQ(WriteChunkInt32(e, 0, int32_t(kLocationPatterns)), kStatusOk);
    ASSERT_EQ(WriteChunkString(e, 1, Text(home + "/Patterns/")), kStatusOk);
  });
  // A type entry whose value field runs past the entry: dropped.
  WriteEntry(&record, 1, [](gCMemFile* e) {
    ASSERT_EQ(WriteChunkInt32(e, 0, int32_t(kLocationExportedImages)), kStatusOk);
    // The header promises 40 bytes, but the entry ends right behind it.
    ASSERT_EQ(WriteChunkHeader(e, 1, 40), kStatusOk);
  });
  // Tag 7 is neither a folder nor a type entry. It is skipped by its size, so the type entry after
  // it is still found.
  WriteEntry(&record, 7, [](gCMemFile* e) { ASSERT_EQ(e->WriteUInt32(1), kStatusOk); });
  WriteEntry(&record, 1, [](gCMemFile* e) {
    ASSERT_EQ(WriteChunkInt32(e, 0, int32_t(kLocationPatterns)), kStatusOk);
    ASSERT_EQ(WriteChunkInt32(e, 1, 0x30001), kStatusOk);
  });
  gCMemFile settings;
  ASSERT_EQ(WriteChunkHeader(&settings, kFileLocationRecord, record.GetSize()), kStatusOk);
  ASSERT_EQ(settings.WriteBytes(record.GetData(), uint64_t(record.GetSize())), kStatusOk);
  UseSettings(settings);

  CKV3FileLocationManager reader;
  ASSERT_EQ(reader.Init(), kStatusOk);
  // Of three folder entries the one with the short id is lost; the blank one and the one for
  // patterns remain.
  ASSERT_EQ(reader.Locations().Count(), 2);
  EXPECT_EQ(reader.Locations()[0]->id, kLocationStencils);
  // A missing folder object and one that is not set both count as no folder.
  EXPECT_FALSE(reader.Locations()[0]->folder && reader.Locations()[0]->folder->IsSet());
  EXPECT_EQ(PathOf(*reader.Locations()[1]->folder), home + "/Patterns/");
  // Of two type entries only the second is kept; the first had the value that overran its entry.
  ASSERT_EQ(reader.ExportTypes().Count(), 1);
  EXPECT_EQ(reader.ExportTypes()[0]->fileType, 0x30001u);

  gCMemFile rewritten;
  ASSERT_EQ(reader.WriteSettings(&rewritten), kStatusOk);
  ASSERT_EQ(rewritten.Rewind(), kStatusOk);
  CKV3FileLocationManager second;
  UseSettings(rewritten);
  ASSERT_EQ(second.Init(), kStatusOk);
  ASSERT_EQ(second.Locations().Count(), 1) << "the blank entry is not written again";
  // Only the patterns folder survives the second round, so the index of an entry can change
  // between runs.
  EXPECT_EQ(second.Locations()[0]->id, kLocationPatterns);
}

}  // namespace
}  // namespace uidatatest
