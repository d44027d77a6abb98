// Resource collections: categories from the two roots, items by the file test, the recent list,
// the state record, delete and rename of the user's files, unique names and menus.
#include <algorithm>
#include <memory>

#include "LibraryTestSupport.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CTextList.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CandidateFileStream.h"
#include "ui/data/detail/SettingsChunks.h"

namespace librarytest {
namespace {

// Files whose bytes begin with "ok" are items.
uint32_t OkTest(gCStream* file, CKV3ResourceCategory*) {
  char head[2] = {};
  uint64_t got = 0;
  // A read can succeed with fewer bytes than asked, so the count is checked too: an empty or
  // one-byte file is no item.
  if (file->ReadCounted(head, 2, &got) != kStatusOk || got != 2) return 0;
  return head[0] == 'o' && head[1] == 'k';
}

// Every path below a folder, sorted.
std::vector<std::string> CollectionTreePaths(const std::string& folder) {
  // Lists files and folders alike. Directory order is unspecified, so sorting is what lets two
  // snapshots be compared with ==. The folder must exist, or the iterator throws.
  std::vector<std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
    out.push_back(item.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Tests lay out files below the two roots, bind a collection to them and compare what it lists.
// The layout comes before the first look at the categories, because that look is what scans the
// disk.
class Collections : public LibraryStand {
 protected:
  void SetUp() override {
    LibraryStand::SetUp();
    // Both paths end in a slash so tests can append to them. Neither folder is made here, which
    // leaves a missing root as a case to test.
    programRoot = program + "Resources/Lib/";
    userRoot = data + "/Kolvane/Lib/";
  }
  // Binds a collection to the two roots; `test` false leaves it without a file test.
  std::unique_ptr<CKV3ResourceCollection> Make(bool test = true, uint32_t rootCategory = 1,
                                               uint32_t record = kNoCollectionRecord) {
    // The root setting and the file test are in place before Init. Init is checked with EXPECT
    // because ASSERT cannot be used where a value is returned.
    auto collection = std::make_unique<CKV3ResourceCollection>();
    collection->rootIsCategory = rootCategory;
    if (test) collection->SetFileFilterCallback(OkTest);
    const gCFolderRef p = Folder(programRoot), u = Folder(userRoot);
    EXPECT_EQ(collection->Init(0, nullptr, &p, &u, 0, record), kStatusOk);
    return collection;
  }
  // "Name[item,item]+u" per category, "+u" when it has a user folder of its own.
  static std::string Dump(CKV3ResourceCollection& collection) {
    // Walks until GetCategoryAt gives null; on an unscanned collection its first call also scans.
    // Names come without extension, so a.txt shows as "a".
    std::string out;
    for (int32_t c = 0; CKV3ResourceCategory* category = collection.GetCategoryAt(c); ++c) {
      out += (c ? " " : "") + Utf8(category->GetName()) + "[";
      for (int32_t i = 0; i < category->GetItemCount(); ++i) {
        gCString name;
        category->GetItem(i)->GetName(&name);
        out += (i ? "," : "") + Utf8(name);
      }
      out += "]";
      // Asks for the folder directly, because GetUserFolder(1) would make a missing one on disk. A
      // category found only under the user root gets no "+u": its main folder already is the
      // user's.
      if (category->GetUserFolderDirect()) out += "+u";
    }
    return out;
  }
  std::string programRoot, userRoot;
};

TEST_F(Collections, CategoriesComeFromBothRootsAsTheTableSays) {
  struct Case {
    const char* name;
    std::vector<std::string> programFiles;  // under the program root
    std::vector<std::string> userFiles;     // under the user root
    bool fileTest;
    uint32_t rootIsCategory;
    bool clearOils;  // the category list callback clears the candidate named Oils
    std::string expected;
  };
  // The last case shows the ordering: A and stone from the user and b and Stone from the program
  // become "A,b,Stone,stone", sorted without regard to case. Stone.txt and stone.png both stay,
  // though their names differ only in case, and bad.txt is missing because its bytes fail the file
  // test.
  const std::vector<Case> cases = {
      {"twins of one name in another case are one category",
       {"Oils/a.txt"},
       {"oils/b.txt"},
       true,
       0,
       false,
       "Oils[a,b]+u"},
      {"a user-only folder comes after the program's",
       {"Oils/a.txt"},
       {"Mine/m.txt"},
       true,
       0,
       false,
       "Oils[a] Mine[m]"},
      {"the roots' own files are the first category",
       {"r.txt", "Oils/a.txt"},
       {"u.txt"},
       true,
       1,
       false,
       "Lib[r,u]+u Oils[a]"},
      {"a cleared candidate makes no category",
       {"Oils/a.txt", "r.txt"},
       {},
       true,
       1,
       true,
       "Lib[r]+u"},
      {"without a file test nothing is an item",
       {"Oils/a.txt"},
       {"oils/b.txt"},
       false,
       0,
       false,
       "Oils[]+u"},
      {"items sort by name across the roots, twins kept",
       {"Oils/b.txt", "Oils/Stone.txt", "Oils/bad.txt"},
       {"oils/A.txt", "oils/stone.png"},
       true,
       0,
       false,
       "Oils[A,b,Stone,stone]+u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so both trees are emptied for each. The roots are made again
    // even where a case puts no file in them.
    std::filesystem::remove_all(program + "Resources");
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(programRoot);
    std::filesystem::create_directories(userRoot);
    for (const std::string& f : c.programFiles)
      Touch(programRoot + f, f.find("bad") == std::string::npos ? "ok" : "no");
    for (const std::string& f : c.userFiles) Touch(userRoot + f, "ok");
    // Built by hand instead of through Make, because the category list callback has to be in place
    // before Init.
    auto collection = std::make_unique<CKV3ResourceCollection>();
    collection->rootIsCategory = c.rootIsCategory;
    if (c.fileTest) collection->SetFileFilterCallback(OkTest);
    if (c.clearOils)
      collection->SetCategoryListCallback([](std::vector<std::unique_ptr<gCFolderRef>>& list) {
        // A candidate is dropped by emptying its slot, not by erasing it, so the list keeps its
        // length. Slots may already be empty, hence the test before GetName.
        for (auto& folder : list) {
          gCString name;
          if (folder) folder->GetName(&name);
          if (Utf8(name) == "Oils") folder.reset();
        }
      });
    const gCFolderRef p = Folder(programRoot), u = Folder(userRoot);
    ASSERT_EQ(collection->Init(0, nullptr, &p, &u, 0, kNoCollectionRecord), kStatusOk);
    // Init alone does not scan; the first GetCategoryAt inside Dump does.
    EXPECT_EQ(collection->IsScanned(), 0u);
    EXPECT_EQ(Dump(*collection), c.expected);
  }
}

TEST_F(Collections, MissingRootsAreRefusedAndAnUnlistableRootStaysUnscanned) {
  CKV3ResourceCollection collection;
  const gCFolderRef u = Folder(userRoot);
  // The refusal leaves the object usable: the same collection is given proper roots below.
  EXPECT_EQ(collection.Init(0, nullptr, nullptr, &u, 0, kNoCollectionRecord), kStatusBadParameter);
  // A root that is a file cannot be made or listed: no category, and no scan is recorded.
  Touch(root + "/plainfile", "x");
  const gCFolderRef p = Folder(root + "/plainfile/");
  ASSERT_EQ(collection.Init(0, nullptr, &p, &u, 0, kNoCollectionRecord), kStatusOk);
  // This call attempts the scan. Its failure leaves the scan mark at 0, so an unlistable root is
  // not taken for a library found empty.
  EXPECT_EQ(collection.GetCategoryAt(0), nullptr);
  EXPECT_EQ(collection.IsScanned(), 0u);
}

// The program's folder is read-only and shared: a library that ships nothing there is not made
// there, and lists the user's categories, a new one among them, with the user root as its own.
TEST_F(Collections, AProgramRootThatIsNotThereIsNeverMadeAndTheUsersCategoriesList) {
  Touch(userRoot + "u.txt", "ok");
  Touch(userRoot + "Mine/m.txt", "ok");
  // Taken before the collection exists, so whatever scanning, asking for user folders or
  // rescanning might add under the program folder would show in the comparison at the end.
  const std::vector<std::string> before = CollectionTreePaths(program);
  auto collection = Make(true, 1);
  EXPECT_EQ(Dump(*collection), "Lib[u]+u Mine[m]");
  EXPECT_EQ(collection->IsScanned(), 1u);
  CKV3ResourceCategory* rootCategory = collection->GetCategoryAt(0);
  ASSERT_NE(rootCategory, nullptr);
  // Passing 1 may make a folder, so this is a call that could wrongly create one beside the
  // program. It must give the user root instead.
  ASSERT_NE(rootCategory->GetUserFolder(1), nullptr);
  EXPECT_EQ(PathOf(*rootCategory->GetUserFolder(1)), userRoot);
  // A category a person makes is a folder of the user root, listed at the next rescan.
  Touch(userRoot + "Fresh/f.txt", "ok");
  ASSERT_EQ(collection->Rescan(), kStatusOk);
  // Looked up after the rescan; the pointer obtained before it is not used again.
  CKV3ResourceCategory* fresh = collection->GetCategoryByName(Text("Fresh"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetItemCount(), 1);
  EXPECT_EQ(PathOf(*fresh->GetUserFolder(1)), userRoot + "Fresh/");
  EXPECT_EQ(CollectionTreePaths(program), before) << "nothing made in the program's folder";
  EXPECT_FALSE(Exists(programRoot));
}

TEST_F(Collections, UserOnlyCategoryTakesAdditionsInItsOwnFolder) {
  Touch(programRoot + "Oils/a.txt", "ok");
  Touch(userRoot + "Mine/m.txt", "ok");
  auto collection = Make(true, 0);
  // The folder is called Mine, so this also shows that lookup by name ignores case.
  CKV3ResourceCategory* mine = collection->GetCategoryByName(Text("mine"));
  ASSERT_NE(mine, nullptr);
  // With 0 the call just asks, and there is no separate user folder. With 1 it must give a place
  // for additions, which for this category is its own main folder, the very same object.
  EXPECT_EQ(mine->GetUserFolder(0), nullptr);
  EXPECT_EQ(mine->GetUserFolder(1), mine->GetMainFolder());
  // A program category gets a user twin made on disk.
  CKV3ResourceCategory* oils = collection->GetCategoryByName(Text("Oils"));
  ASSERT_NE(oils, nullptr);
  // The user root has no Oils folder yet; this call makes it, as the check on disk confirms.
  gCFolderRef* user = oils->GetUserFolder(1);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(PathOf(*user), userRoot + "Oils/");
  EXPECT_TRUE(std::filesystem::is_directory(userRoot + "Oils"));
  EXPECT_TRUE(collection->IsCategoryFolder(Folder(userRoot + "Oils/")));
  EXPECT_TRUE(collection->IsCategoryFolder(Folder(programRoot + "Oils/")));
  // A folder of the right name in another place does not count, so the match is by path, not by
  // name.
  EXPECT_FALSE(collection->IsCategoryFolder(Folder(root + "/elsewhere/Oils/")));
}

TEST_F(Collections, RecentListKeepsTenNewestWithoutDuplicates) {
  auto collection = Make();
  std::vector<std::string> files;
  // One file more than the list holds. Newest first, r10 ends at index 0 and r1 at index 9, and r0
  // has dropped out.
  for (int i = 0; i < 11; ++i) {
    files.push_back(root + "/r" + std::to_string(i) + ".txt");
    Touch(files.back(), "ok");
  }
  Touch(root + "/refused.txt", "no");
  for (const std::string& f : files) (void)collection->AddRecentFile(gCFPath(Text(f)));
  CKV3ResourceCategory& recent = collection->GetRecentFiles();
  ASSERT_EQ(recent.CountNow(), 10);
  EXPECT_EQ(PathOf(*recent.GetItem(0)), files[10]);
  EXPECT_EQ(PathOf(*recent.GetItem(9)), files[1]);  // the oldest went
  // Clears what the first eleven additions sent, so the checks below see new messages alone.
  ui.messages.clear();
  // Already there: not moved to the front, nothing sent; a refused or missing file: nothing.
  for (const std::string& f : {files[5], root + "/refused.txt", root + "/missing.txt"})
    EXPECT_EQ(collection->AddRecentFile(gCFPath(Text(f))), kStatusOk);
  EXPECT_EQ(PathOf(*recent.GetItem(0)), files[10]);
  EXPECT_TRUE(ui.messages.empty());
  Touch(root + "/new.txt", "ok");
  (void)collection->AddRecentFile(gCFPath(Text(root + "/new.txt")));
  // The list was full before this addition, so taking the place of the oldest file still counts as
  // one addition and sends one message.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].id, kMsgRecentFileAdded);
  EXPECT_EQ(ui.messages[0].b, 9u);
}

TEST_F(Collections, StateRecordRoundTripsAndIgnoresWhatIsGone) {
  Touch(programRoot + "Oils/a.txt", "ok");
  Touch(programRoot + "Oils/b.txt", "ok");
  const uint32_t record = 0xFF003705u;
  // Declared outside the inner blocks, so the saved bytes outlive the collection that wrote them.
  gCMemFile settings;
  {
    auto collection = Make(true, 1, record);
    // No recent file: no record at all, even with a current category and item.
    collection->SetCurrentItem(collection->GetCategoryByName(Text("Oils"))->GetId(), 0);
    ASSERT_EQ(collection->Save(&settings), kStatusOk);
    EXPECT_EQ(settings.GetSize(), 0);
    (void)collection->AddRecentFile(gCFPath(Text(programRoot + "Oils/b.txt")));
    (void)collection->AddRecentFile(gCFPath(Text(programRoot + "Oils/a.txt")));
    ASSERT_EQ(collection->Save(&settings), kStatusOk);
  }
  // Must come before the next Make, because a collection given a record number takes its state
  // from these settings.
  UseSettings(settings);
  {
    auto collection = Make(true, 1, record);
    CKV3ResourceCategory& recent = collection->GetRecentFiles();
    ASSERT_EQ(recent.CountNow(), 2);
    // b.txt was added first and a.txt second, so a.txt is the newest and must still be in front
    // after the round trip.
    EXPECT_EQ(PathOf(*recent.GetItem(0)), programRoot + "Oils/a.txt");
    EXPECT_EQ(Utf8(collection->GetCurrentCategoryName()), "Oils");
    // The item was chosen by index 0 and comes back as a full path.
    EXPECT_EQ(Utf8(collection->GetCurrentItemPath()), programRoot + "Oils/a.txt");
  }
  // The item's file and the category's folder went away: neither comes back.
  std::filesystem::remove_all(programRoot + "Oils");
  // This file has the name of one of the lost recent files but lies in another folder, so a match
  // by name alone would wrongly bring it back.
  Touch(programRoot + "Other/b.txt", "ok");
  auto collection = Make(true, 1, record);
  EXPECT_EQ(collection->GetRecentFiles().CountNow(), 0);
  EXPECT_TRUE(collection->GetCurrentCategoryName().IsEmpty());
  EXPECT_TRUE(collection->GetCurrentItemPath().IsEmpty());
}

TEST_F(Collections, BrokenStateRecordShowsOneErrorAndKeepsWhatWasRead) {
  Touch(root + "/x.txt", "ok");
  auto collection = Make();
  gCMemFile payload;
  // One whole chunk with a real file, then a header that promises 1000000 bytes with just four
  // behind it. Reading should keep the first and stop at the second.
  ASSERT_EQ(WriteChunkString(&payload, 100, Text(root + "/x.txt")), kStatusOk);
  ASSERT_EQ(WriteChunkHeader(&payload, 100, 1000000), kStatusOk);  // runs past the end
  ASSERT_EQ(payload.WriteUInt32(7), kStatusOk);
  (void)payload.Rewind();
  // The answer is "handled" rather than an error, because the message has already been shown.
  EXPECT_EQ(collection->ReadState(&payload), kStatusHandled);
  // An error can reach either of two hosts. Adding both counts checks that it was shown once,
  // wherever it went.
  EXPECT_EQ(host.errors.size() + commandHost.errors.size(), 1u);
  EXPECT_EQ(collection->GetRecentFiles().CountNow(), 1);
}

TEST_F(Collections, DeleteRefusesFactoryItemsAndRemovesUserOnes) {
  // The names fix the order: the program's a.txt is index 0 and the user's b.txt is index 1.
  Touch(programRoot + "Oils/a.txt", "ok");
  Touch(userRoot + "Oils/b.txt", "ok");
  auto collection = Make(true, 0);
  const uint32_t oils = collection->GetCategoryByName(Text("Oils"))->GetId();
  ASSERT_EQ(collection->GetCategoryById(oils)->GetItemCount(), 2);
  EXPECT_EQ(collection->DeleteItem(oils, 0), kStatusBadParameter);
  EXPECT_TRUE(Exists(programRoot + "Oils/a.txt"));
  // The key "B" finds b.txt, so keys ignore case and leave out the extension.
  EXPECT_EQ(collection->DeleteItemByKey(oils, Text("B")), kStatusOk);
  EXPECT_FALSE(Exists(userRoot + "Oils/b.txt"));
  EXPECT_EQ(collection->GetCategoryById(oils)->CountNow(), 1);
  // One item is left by now, so 5 is past the end; the next line uses an id that is no category's.
  EXPECT_EQ(collection->DeleteItem(oils, 5), kStatusBadParameter);
  EXPECT_EQ(collection->DeleteItem(12345, 0), kStatusBadParameter);
}

TEST_F(Collections, ContainsPathComparesWholeFolders) {
  auto collection = Make();
  // Without the slash the cases can extend the folder name itself: lib + "2/x.txt" lies in Lib2,
  // and lib + "x.txt" is a file beside Lib.
  const std::string lib = programRoot.substr(0, programRoot.size() - 1);  // ".../Lib"
  // Comparing the text by its beginning would accept the fourth and fifth paths. The third shows
  // that case is ignored, and the last that the user root does not count as inside.
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {lib + "/x.txt", true},
      {lib + "/Oils/x.txt", true},
      {program + "Resources/LIB/x.txt", true},
      {lib + "2/x.txt", false},
      {lib + "x.txt", false},
      {userRoot + "x.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(collection->ContainsPath(gCFPath(Text(c.path))), c.inside) << c.path;
}

TEST_F(Collections, RenameAsksWhenTakenAndRefusesNamesThatLeaveTheFolder) {
  Touch(userRoot + "Oils/a.txt", "ok");
  Touch(userRoot + "Oils/b.txt", "ok");
  auto collection = Make(true, 0);
  const uint32_t oils = collection->GetCategoryByName(Text("Oils"))->GetId();
  // Filled from inside the callback, because the dialog record belongs to the caller and is not
  // kept beyond the command.
  CKV3YesNoDialogSetup asked;
  commandHost.onCommand = [&](uint32_t id, void* parameters, gCCmdTarget*) {
    // The parameters have this type for this command alone, so the id is checked before the cast.
    if (id == 0xB2DFA19Du) {
      const auto* setup = static_cast<CKV3YesNoDialogSetup*>(parameters);
      asked.questionId = setup->questionId;
      asked.buttonTextIds[0] = setup->buttonTextIds[0];
      asked.oneButton = setup->oneButton;
      asked.questionText = setup->questionText;
    }
  };
  // The "@" in the stored text becomes a line break in the question, as the check below shows.
  SetStrings({{kRenameTakenText, "Taken@Choose another"}});
  // A taken name is not an error to the caller: the status is OK, one dialog is sent and both
  // files stay as they were.
  EXPECT_EQ(collection->RenameItem(oils, 0, Text("b")), kStatusOk);
  ASSERT_EQ(commandHost.commands.size(), 1u);
  EXPECT_EQ(commandHost.commands[0].sender, collection.get());
  EXPECT_EQ(asked.questionId, kRenameTakenTitle);
  EXPECT_EQ(asked.buttonTextIds[0], kRenameTakenAnswer);
  EXPECT_EQ(asked.oneButton, 1u);
  EXPECT_EQ(Utf8(asked.questionText), "Taken\nChoose another");
  EXPECT_TRUE(Exists(userRoot + "Oils/a.txt"));

  // Separators of both kinds, the empty name and the two dot names are refused before a file
  // moves. "../x" would otherwise have put the file at x.txt in the user root, which is checked
  // below.
  for (const char* bad : {"../x", "a/b", "", ".", "..", "x\\y"}) {
    EXPECT_EQ(collection->RenameItem(oils, 0, Text(bad)), kStatusBadParameter) << bad;
  }
  // A file name on common file systems holds at most 255 bytes; 256 letters exceed that even
  // before the extension is added.
  EXPECT_EQ(collection->RenameItem(oils, 0, Text(std::string(256, 'n'))), kStatusBadParameter);
  EXPECT_TRUE(Exists(userRoot + "Oils/a.txt"));
  EXPECT_FALSE(Exists(userRoot + "x.txt"));

  // The new name is given without an extension, and the file keeps its .txt.
  EXPECT_EQ(collection->RenameItem(oils, 0, Text("Fresh")), kStatusOk);
  EXPECT_TRUE(Exists(userRoot + "Oils/Fresh.txt"));
  EXPECT_FALSE(Exists(userRoot + "Oils/a.txt"));
  // The entry is updated in place: b would sort before Fresh, yet the renamed file is still at
  // index 0.
  EXPECT_EQ(PathOf(*collection->GetItem(oils, 0)), userRoot + "Oils/Fresh.txt");
  EXPECT_EQ(collection->RenameItemByKey(oils, Text("none"), Text("x")), kStatusBadParameter);
}

TEST_F(Collections, UniqueFileNamesCountFromTwo) {
  Touch(root + "/Stone.png", "x");
  Touch(root + "/Stone 2.png", "x");
  gCFPath path(Text(root + "/Stone.png"));
  // Changes the path it is given. Stone.png and Stone 2.png are taken, so the first free number is
  // 3.
  EXPECT_EQ(MakeUniqueFileName(&path), kStatusHandled);
  EXPECT_EQ(PathOf(path), root + "/Stone 3.png");
  gCFPath free(Text(root + "/Free.png"));
  // The status is the same when nothing had to change, so a caller must compare the paths to learn
  // whether a new name was made.
  EXPECT_EQ(MakeUniqueFileName(&free), kStatusHandled);
  EXPECT_EQ(PathOf(free), root + "/Free.png");
}

TEST_F(Collections, MenusListCategoriesUnderSafeNamesAndIdKeys) {
  // These folder names hold characters that must not reach the menu text as they are. A ">"
  // divides an entry's text from the key of its sub-list, so one inside a name would break the
  // entry.
  Touch(programRoot + "a>b/one.txt", "ok");
  Touch(programRoot + "*Star+/two.txt", "ok");
  std::filesystem::create_directories(programRoot + "Empty");
  auto collection = Make(true, 0);
  CTextList menu;
  // An entry already in the menu is what makes the divider appear. The Empty folder has no items
  // and gets no entry, so the count below is 4.
  ASSERT_EQ(menu.AddEntry(Text("Existing"), 1), kStatusOk);
  ASSERT_EQ(collection->BuildMenu(&menu), kStatusOk);
  ASSERT_EQ(menu.Count(), 4);  // existing, divider, two categories
  gCString text;
  menu.GetEntryText(&text, 1);
  EXPECT_EQ(Utf8(text), "ui " + std::to_string(kMenuDividerString));
  EXPECT_EQ(menu.GetValue(1), kMenuDividerString);
  std::vector<std::string> entries;
  for (int32_t i = 2; i < 4; ++i) {
    menu.GetEntryText(&text, i);
    const std::string entry = Utf8(text);
    const size_t gt = entry.find('>');
    ASSERT_NE(gt, std::string::npos);
    // A second ">" would mean the one in the folder's name had been let through.
    EXPECT_EQ(entry.find('>', gt + 1), std::string::npos) << entry;
    entries.push_back(entry.substr(0, gt));
    // The sub-list is in the pool under the key after ">", with the category's items.
    const std::string key = entry.substr(gt + 1);
    // An entry's value is the category's id plus 100, so taking 100 off gives the id that the key
    // and the sub-list are checked against.
    const uint32_t categoryId = menu.GetValue(i) - 100;
    EXPECT_EQ(key, "VI3RCMG_" + std::to_string(collection->GetCollectionId()) + "_" +
                       std::to_string(categoryId));
    // The pool hands out a general base type, so the cast also checks that a text list was stored
    // under the key.
    auto* list = dynamic_cast<CTextList*>(pools[0].FindByName(Text(key)));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetId(), categoryId + 100);
    ASSERT_EQ(list->Count(), 1);
    // Items are numbered from 100 too, so the single item of each category has the value 100.
    EXPECT_EQ(list->GetValue(0), 100u);
  }
  // The test does not depend on the order of the categories, so the texts are sorted before
  // comparing. "a>b" has become "a b", and "*Star+" has become "oStar-".
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"a b", "oStar-"}));
  // A second build replaces the pooled lists.
  ASSERT_EQ(collection->BuildMenu(&menu), kStatusOk);
  // Would be 4 if the second build had added its lists beside the first ones.
  EXPECT_EQ(pools[0].Count(), 2);
  // The pooled lists go with the collection that made them, so no menu key outlives it.
  collection.reset();
  EXPECT_EQ(pools[0].Count(), 0);
}

TEST_F(Collections, MenuOfEmptyLibraryHoldsOnlyTheDivider) {
  std::filesystem::create_directories(programRoot + "Empty");
  auto collection = Make();
  CTextList menu;
  ASSERT_EQ(collection->BuildMenu(&menu), kStatusOk);
  // In an empty menu there is nothing to divide, so not even the divider is added.
  EXPECT_EQ(menu.Count(), 0);
  ASSERT_EQ(menu.AddEntry(Text("Existing"), 1), kStatusOk);
  ASSERT_EQ(collection->BuildMenu(&menu), kStatusOk);
  // The existing entry and a divider, with no category after it.
  EXPECT_EQ(menu.Count(), 2);
  EXPECT_EQ(collection->BuildMenu(nullptr), kStatusBadParameter);
  // The menu itself is valid here, so the refusal comes from the missing command target.
  SetUICommandTarget(nullptr);
  EXPECT_EQ(collection->BuildMenu(&menu), kStatusBadParameter);
}

TEST_F(Collections, ScanWithNotifyTellsTheEngineAndActivateCallsBack) {
  Touch(programRoot + "Oils/a.txt", "ok");
  auto collection = Make(true, 0);
  CKV3ResourceCategory* oils = collection->GetCategoryAt(0);
  ASSERT_NE(oils, nullptr);
  // The 1 asks for the notice. Finding the category above did not send one, so exactly one message
  // is expected.
  ASSERT_EQ(oils->Scan(1), kStatusOk);
  ASSERT_EQ(engine.messages.size(), 1u);
  EXPECT_EQ(engine.messages[0].id, kMsgCategoryScanned);
  EXPECT_EQ(engine.messages[0].b, oils->GetId());
  // With no callback set the item still counts as handled; once one is set, its own status is what
  // ActivateItem returns.
  EXPECT_EQ(collection->ActivateItem(oils->GetId(), 0), kStatusHandled);
  int32_t chosen = -1;
  collection->SetItemChosenCallback([&](CKV3ResourceCollection*, uint32_t, int32_t index) {
    chosen = index;
    return kStatusOk;
  });
  EXPECT_EQ(collection->ActivateItem(oils->GetId(), 0), kStatusOk);
  EXPECT_EQ(chosen, 0);
  // Activating also makes the item current, so its path can be asked for afterwards.
  EXPECT_EQ(Utf8(collection->GetCurrentItemPath()), programRoot + "Oils/a.txt");
  std::vector<gCFRef*> found;
  ASSERT_EQ(collection->FindItemsByName(Text("A"), &found), kStatusOk);
  EXPECT_EQ(found.size(), 1u);
}

TEST_F(Collections, TheItemTestKeepsRefusedNamesOutOfCategoriesAndTheRecentList) {
  // All of these files pass the file test, so what goes missing later is the work of the item test
  // alone.
  for (const char* name : {"a", "cover", "b"}) Touch(programRoot + "Oils/" + name + ".txt", "ok");
  Touch(root + "/cover.txt", "ok");
  Touch(root + "/c.txt", "ok");
  // Without a test every accepted file is an item.
  auto plain = Make(true, 0);
  EXPECT_EQ(Dump(*plain), "Oils[a,b,cover]");
  std::vector<std::string> asked;
  // Built by hand because the item test must be in place before Init.
  auto collection = std::make_unique<CKV3ResourceCollection>();
  collection->rootIsCategory = 0;
  collection->SetFileFilterCallback(OkTest);
  collection->SetItemTestCallback([&](const gCFRef& item) -> uint32_t {
    gCString name;
    item.GetName(&name);
    asked.push_back(Utf8(name));
    // The test sees names without extension, and 0 refuses the item.
    return Utf8(name) == "cover" ? 0u : 1u;
  });
  const gCFolderRef p = Folder(programRoot), u = Folder(userRoot);
  ASSERT_EQ(collection->Init(0, nullptr, &p, &u, 0, kNoCollectionRecord), kStatusOk);
  EXPECT_EQ(Dump(*collection), "Oils[a,b]");
  // Shows that cover was left out by being asked about and refused, not by being overlooked.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "cover"), asked.end());
  // A rescan asks again and still leaves it out.
  CKV3ResourceCategory* oils = collection->GetCategoryAt(0);
  ASSERT_NE(oils, nullptr);
  ASSERT_EQ(oils->Scan(0), kStatusOk);
  EXPECT_EQ(oils->GetItemCount(), 2);
  // An added item goes through the same test.
  EXPECT_EQ(oils->AddItem(std::make_unique<gCFRef>(Text(root + "/cover.txt")), -1),
            kStatusBadParameter);
  // The file lies outside the category's folder and is still taken, so the location does not
  // decide; the tests do.
  EXPECT_EQ(oils->AddItem(std::make_unique<gCFRef>(Text(root + "/c.txt")), -1), kStatusOk);
  EXPECT_EQ(oils->GetItemCount(), 3);
  // So does the recent list; a refused file changes nothing there.
  (void)collection->AddRecentFile(gCFPath(Text(root + "/cover.txt")));
  EXPECT_EQ(collection->GetRecentFiles().CountNow(), 0);
  (void)collection->AddRecentFile(gCFPath(Text(root + "/c.txt")));
  EXPECT_EQ(collection->GetRecentFiles().CountNow(), 1);
  // A full list keeps its oldest when the newcomer is refused.
  for (int i = 0; i < 9; ++i) {
    // Nine more files join c.txt and fill the list to ten, leaving c.txt as the oldest at index 9.
    Touch(root + "/r" + std::to_string(i) + ".txt", "ok");
    (void)collection->AddRecentFile(gCFPath(Text(root + "/r" + std::to_string(i) + ".txt")));
  }
  ASSERT_EQ(collection->GetRecentFiles().CountNow(), 10);
  (void)collection->AddRecentFile(gCFPath(Text(root + "/cover.txt")));
  EXPECT_EQ(collection->GetRecentFiles().CountNow(), 10);
  // If room were made before the newcomer was tested, c.txt would have been dropped for a file
  // that is then refused.
  EXPECT_EQ(PathOf(*collection->GetRecentFiles().GetItem(9)), root + "/c.txt");
}

}  // namespace
}  // namespace librarytest

namespace librarytest {
namespace {

TEST_F(Collections, CandidateStreamsReadLikeFilesPastTheirFirstBlock) {
  // The sizes lie on both sides of 512 bytes, where reading has to pass from the first block to
  // the rest, along with an empty file and one of several blocks.
  for (const size_t size :
       {size_t{0}, size_t{3}, size_t{511}, size_t{512}, size_t{513}, size_t{5000}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // Neighbouring bytes differ, so a skipped or repeated byte shows. Values beyond a byte wrap
    // round.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    Touch(root + "/candidate.bin", bytes);
    CandidateFileStream stream;
    ASSERT_EQ(stream.Open(gCFPath(Text(root + "/candidate.bin"))), kStatusOk);
    EXPECT_EQ(stream.GetLength(), static_cast<int64_t>(size));
    // An empty file is at its end as soon as it is opened, before a read has been tried.
    EXPECT_EQ(stream.IsEOF(), size == 0 ? 1u : 0u);
    std::string read(size + 10, '\0');
    uint64_t got = 0;
    // Asks for ten bytes more than there are. That is no error: the count says how much came.
    ASSERT_EQ(stream.ReadCounted(read.data(), size + 10, &got), kStatusOk);
    EXPECT_EQ(got, size);
    EXPECT_EQ(read.substr(0, size), bytes);
    EXPECT_EQ(stream.IsEOF(), 1u);
    // A read that cannot be whole reads nothing.
    ASSERT_EQ(stream.Seek(size > 2 ? size - 2 : 0), kStatusOk);
    // Two bytes at most remain here and the read needs four. For size 3 the position is 1, and it
    // must still be 1 after the failure.
    uint32_t value = 0;
    EXPECT_EQ(stream.ReadUInt32(&value), kStatusReadWrite);
    EXPECT_EQ(stream.Tell(), static_cast<int64_t>(size > 2 ? size - 2 : 0));
    // The stream is for reading, so a write is refused.
    EXPECT_EQ(stream.WriteUInt32(1), kStatusReadWrite);
  }
  CandidateFileStream missing;
  EXPECT_EQ(missing.Open(gCFPath(Text(root + "/none.bin"))), kStatusOpenFailed);
  EXPECT_EQ(missing.IsEOF(), 1u);
  CandidateFileStream folder;
  // Whether a folder can be opened like a file depends on the platform. Where it can, reading from
  // it must fail, so a folder does not pass for an empty file.
  if (folder.Open(gCFPath(Text(root))) == kStatusOk) {
    uint64_t got = 0;
    char byte = 0;
    EXPECT_NE(folder.ReadCounted(&byte, 1, &got), kStatusOk);
  }
}

}  // namespace
}  // namespace librarytest
