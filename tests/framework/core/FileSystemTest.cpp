/*
 * Runs the file and folder operations against real files and checks both the returned status codes
 * and what is left on disk afterwards. The tests work in a fresh TempFolder wherever they need
 * files, and compare contents through ReadText and whole listings through Entries, so damage to a
 * neighbouring file or a forgotten temporary one shows up too. Stream copying is driven by
 * ScriptedStream, and running out of memory is brought about with ScopedAllocFailure. The base
 * folders and the opener are settings that outlive a single test, so the tests that change them
 * set them back before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "StreamTestSupport.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCCoreFolders.h"
#include "platform/Launcher.h"
#include "support/ScopedAllocFailure.h"

namespace fs = std::filesystem;

namespace {

// The std::string is built from a C string, so it ends at the first NUL. Texts that hold one must
// be compared some other way.
std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

// Folder paths come out with a closing slash and file paths without one; the expected lists in the
// fixture tests depend on that.
std::string PathUtf8(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return Utf8(text);
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next line can already read it. An existing file is overwritten.
void FileSystemWriteText(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The sections build on one another: the failing copies must leave everything alone, the
// successful ones then change "old" to "source bytes", and the moves and deletions start from that
// state.
TEST(FileSystem, CopyAndMoveFailuresMapToStatusCodes) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  fs::create_directory(temp.File("sub"));
  FileSystemWriteText(temp.File("src"), "source bytes");
  FileSystemWriteText(temp.File("old"), "old bytes");
  FileSystemWriteText(temp.File("keep"), "kept");

  // The table of moves uses this type as well. There `copy` holds the status expected of the move,
  // and failIfExists is not read.
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    bool failIfExists;
    gCStatus copy;
  };
  // Only the second row sets failIfExists, so in the other rows the refusal must come from the
  // source or the target itself.
  const Case copies[] = {
      {"missing source", "nothing", "made", false, kStatusFileNotFound},
      {"target exists, refused", "src", "old", true, kStatusTargetExists},
      {"source is a folder", "sub", "made", false, kStatusReadWrite},
      {"target folder missing", "src", "no/such/made", false, kStatusReadWrite},
      {"target is a folder", "src", "sub", false, kStatusReadWrite},
  };
  // The disk is checked after each row and not once at the end, so the trace names the very case
  // that did damage.
  for (const Case& c : copies) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CopyFileNamed(Text(temp.File(c.source)), Text(temp.File(c.target)), c.failIfExists),
              c.copy);
    EXPECT_EQ(ReadText(temp.File("old")), "old bytes");
    EXPECT_FALSE(fs::exists(temp.File("made")));
  }
  EXPECT_EQ(Entries(temp.Path()), (std::vector<std::string>{"keep", "old", "src", "sub"}))
      << "no temporary file stays behind";

  // Copies that succeed: a new target, then one replacing a file, with the source's rights.
  ::chmod(temp.File("src").c_str(), 0640);
  // With failIfExists set, a target that does not exist yet is still written.
  EXPECT_EQ(CopyFileNamed(Text(temp.File("src")), Text(temp.File("new")), true), 0u);
  EXPECT_EQ(ReadText(temp.File("new")), "source bytes");
  EXPECT_EQ(CopyFileTo(PathOf(temp.File("src")), PathOf(temp.File("old")), false), 0u);
  EXPECT_EQ(ReadText(temp.File("old")), "source bytes");
  struct stat st;
  ASSERT_EQ(::stat(temp.File("old").c_str(), &st), 0);
  // st_mode also holds the file type, 0100640 for a regular file with these rights. The mask
  // leaves 0640, which "old" can only have taken over from the source.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Emptying the target before reading the source would lose the content here, since both names
  // lead to one file.
  EXPECT_EQ(CopyFileNamed(Text(temp.File("src")), Text(temp.File("src")), false), 0u)
      << "a file copied onto itself stays whole";
  EXPECT_EQ(ReadText(temp.File("src")), "source bytes");

  // Moves never replace.
  const Case moves[] = {
      {"missing source", "nothing", "moved", false, kStatusFileNotFound},
      {"target exists", "keep", "old", false, kStatusTargetExists},
      {"target folder missing", "keep", "no/such/moved", false, kStatusReadWrite},
      {"empty target", "keep", "", false, kStatusReadWrite},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.what);
    // The last row needs a text that is really empty. Joined to the temporary folder it would name
    // something.
    const gCString target = *c.target ? Text(temp.File(c.target)) : gCString();
    EXPECT_EQ(MoveFileNamed(Text(temp.File(c.source)), target), c.copy);
    EXPECT_EQ(ReadText(temp.File("keep")), "kept");
    // "old" has held these bytes since the successful copy above, while "keep" holds "kept", so a
    // move that replaced its target would show in both checks.
    EXPECT_EQ(ReadText(temp.File("old")), "source bytes");
  }
  EXPECT_EQ(MoveFileTo(PathOf(temp.File("keep")), PathOf(temp.File("moved"))), 0u);
  EXPECT_FALSE(fs::exists(temp.File("keep")));
  EXPECT_EQ(ReadText(temp.File("moved")), "kept");
  EXPECT_EQ(MoveFileNamed(Text(temp.File("sub")), Text(temp.File("sub2"))), 0u)
      << "folders move too";
  EXPECT_TRUE(fs::is_directory(temp.File("sub2")));

  // Deleting: files only.
  EXPECT_EQ(DeleteFileAt(PathOf(temp.File("moved"))), 0u);
  EXPECT_FALSE(fs::exists(temp.File("moved")));
  // A file that is already gone gives kStatusReadWrite here, whereas copying or moving a missing
  // source gives kStatusFileNotFound.
  EXPECT_EQ(DeleteFileNamed(Text(temp.File("moved"))), kStatusReadWrite);
  EXPECT_EQ(DeleteFileNamed(Text(temp.File("sub2"))), kStatusReadWrite);
  EXPECT_EQ(DeleteFileNamed(gCString()), kStatusReadWrite);
  EXPECT_TRUE(fs::is_directory(temp.File("sub2")));
}

// The target name is the last part of the source path, with or without an extension. The final
// call meets the README that the second one made, and is refused because its last argument is
// true.
TEST(FileSystem, CopyToFolderKeepsTheName) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  fs::create_directory(temp.File("into"));
  FileSystemWriteText(temp.File("pic.png"), "png");
  FileSystemWriteText(temp.File("README"), "bare");
  const gCFolderRef into(Text(temp.File("into/")));
  EXPECT_EQ(CopyToFolder(PathOf(temp.File("pic.png")), into, true), 0u);
  EXPECT_EQ(CopyToFolder(PathOf(temp.File("README")), into, true), 0u);
  // Entries sorts by byte value, which puts capitals before small letters.
  EXPECT_EQ(Entries(temp.File("into")), (std::vector<std::string>{"README", "pic.png"}));
  EXPECT_EQ(CopyToFolder(PathOf(temp.File("README")), into, true), kStatusTargetExists);
}

// FileExists answers true for a folder too, so it tells whether something is there and not that it
// is a regular file. FolderExists is the stricter question.
TEST(FileSystem, ExistenceTests) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  fs::create_directory(temp.File("folder"));
  FileSystemWriteText(temp.File("file"), "x");
  // The first argument is what the link points to. "gone" is never created, so the link itself
  // exists but leads nowhere, and both questions must answer false.
  fs::create_symlink(temp.File("gone"), temp.File("dangling"));

  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  struct Case {
    const char* name;
    bool file, folder;
  };
  for (const Case& c : {Case{"folder", true, true}, Case{"file", true, false},
                        Case{"nothing", false, false}, Case{"dangling", false, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(PathOf(temp.File(c.name))), c.file);
    EXPECT_EQ(FolderExists(PathOf(temp.File(c.name))), c.folder);
    EXPECT_EQ(gCFolderRef(Text(temp.File(c.name))).Exists(), c.folder);
  }
  // Unset references have no path and must count as missing.
  EXPECT_FALSE(FileExists(gCFRef()));
  EXPECT_FALSE(FolderExists(gCFolderRef()));
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after) << "the current folder is never changed";
}

// The system reads a name only up to its first NUL. A text holding one (from a damaged file, or
// a name typed or pasted) must not act on the file that its first part names.
TEST(FileSystem, NamesHoldingANulAreRefusedNotCutShort) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  FileSystemWriteText(temp.File("a"), "precious");
  FileSystemWriteText(temp.File("src"), "source bytes");
  // Cut at the NUL, this path would name "a", which exists. The NUL is added as a std::string of
  // length one because a literal "\0b" would be read as an empty C string.
  const std::string cut = temp.File("a") + std::string(1, '\0') + "b";
  const gCString text = Text(cut);
  // Makes sure that the NUL survived the conversion; otherwise the rest would only test an
  // ordinary name.
  ASSERT_EQ(text.GetLength(), static_cast<int64_t>(cut.size()));

  gCFile file;
  // The refusal comes from the name alone, so it must be the same for all four mode numbers and
  // for both ways of opening.
  for (uint32_t mode : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(mode);
    const gCFRef path(text);
    EXPECT_EQ(file.Open(&path, mode), kStatusBadParameter);
    EXPECT_EQ(file.OpenExisting(&path, mode), kStatusBadParameter);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_FALSE(FileExists(gCFRef(text)));
  EXPECT_FALSE(FolderExists(gCFolderRef(text)));
  // The same refusal has different codes: delete, copy and move answer kStatusReadWrite, opening
  // and saving kStatusBadParameter, and creating a folder kStatusCreateFailed.
  EXPECT_EQ(DeleteFileNamed(text), kStatusReadWrite);
  EXPECT_EQ(CopyFileNamed(Text(temp.File("src")), text, false), kStatusReadWrite);
  EXPECT_EQ(CopyFileNamed(text, Text(temp.File("copy")), false), kStatusReadWrite);
  EXPECT_EQ(MoveFileNamed(Text(temp.File("src")), text), kStatusReadWrite);
  EXPECT_EQ(MoveFileNamed(text, Text(temp.File("moved"))), kStatusReadWrite);
  // If the name were cut short, the number written here would replace "precious" in "a", which the
  // check of its content below would catch.
  EXPECT_EQ(SaveFileAtomically(text, [](gCStream& out) { return out.WriteInt32(1); }),
            kStatusBadParameter);
  EXPECT_EQ(ShellOpenString(text), kStatusBadParameter);
  gCFolderRef folder;
  // SetPath accepts the text, and only Create refuses it. A shortened name would leave a folder
  // "made" in the final listing.
  EXPECT_EQ(kStatusOk, folder.SetPath(Text(temp.File("made") + std::string(1, '\0') + "x/")));
  EXPECT_EQ(folder.Create(), kStatusCreateFailed);

  EXPECT_EQ(ReadText(temp.File("a")), "precious");
  EXPECT_EQ(ReadText(temp.File("src")), "source bytes");
  EXPECT_EQ(Entries(temp.Path()), (std::vector<std::string>{"a", "src"}));
}

TEST(FileSystem, RelativeOperationsStayUnderTheirBase) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  fs::create_directories(temp.File("prog/Resources/Languages"));
  fs::create_directories(temp.File("support"));
  FileSystemWriteText(temp.File("prog/Resources/default.prs"), "preset");
  FileSystemWriteText(temp.File("secret"), "outside");
  // The last argument of the relative calls picks the base: 0 is the program folder and 1 the
  // support folder. These settings are shared by the whole process and are emptied again at the
  // end of the test.
  CoreFolders().programFolder = Text(temp.File("prog/"));
  CoreFolders().supportFolder = Text(temp.File("support/"));

  // Colons separate the folders, so this looks for prog/Resources/Languages. The same text with
  // base 1 fails because support/ has no such folder.
  EXPECT_TRUE(RelativeFolderExists(gCString(u"Resources:Languages:"), 0));
  EXPECT_FALSE(RelativeFolderExists(gCString(u"Resources:Missing:"), 0));
  EXPECT_FALSE(RelativeFolderExists(gCString(u"Resources:Languages:"), 1));
  EXPECT_TRUE(CanOpenRelativeFile(gCString(u"Resources:default.prs"), 0));
  EXPECT_FALSE(CanOpenRelativeFile(gCString(u"Resources:none.prs"), 0));
  EXPECT_TRUE(FileExistsRel(gCFRelative(gCString(u"Resources:default.prs"), 0)));

  gCFile file;
  // The 1 is the mode and the 0 the base, the reverse of what the order in the other calls might
  // suggest.
  EXPECT_EQ(OpenRelativeFile(&file, gCString(u"Resources:default.prs"), 1, 0), 0u);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(kStatusOk, file.Close());
  EXPECT_EQ(OpenRelativeFile(&file, gCString(), 1, 0), kStatusBadParameter);
  EXPECT_EQ(OpenExistingPath(&file, gCFRef(), 1), kStatusBadParameter);
  // A full path is not tied to a base folder. That "secret" opens here also shows that the
  // refusals of "..:secret" below are not due to the file.
  EXPECT_EQ(OpenExistingPath(&file, PathOf(temp.File("secret")), 1), 0u);
  EXPECT_EQ(kStatusOk, file.Close());

  // All three missing levels are made in one call. The repeated call below shows that a folder
  // which already exists counts as success.
  EXPECT_EQ(EnsureRelativeFolder(gCString(u"Presets:Brushes:Oils:"), 1), 0u);
  EXPECT_TRUE(fs::is_directory(temp.File("support/Presets/Brushes/Oils")));
  EXPECT_EQ(EnsureRelativeFolder(gCString(u"Presets:Brushes:Oils:"), 1), 0u);

  // A colon path that climbs out of its base reaches nothing.
  EXPECT_FALSE(CanOpenRelativeFile(gCString(u"..:secret"), 0));
  EXPECT_FALSE(RelativeFolderExists(gCString(u"..:prog:"), 0));
  EXPECT_EQ(OpenRelativeFile(&file, gCString(u"..:secret"), 1, 0), kStatusBadParameter);
  EXPECT_EQ(EnsureRelativeFolder(gCString(u"..:..:made"), 1), kStatusBadParameter);
  EXPECT_FALSE(fs::exists(temp.File("made")));

  // Without known base folders nothing resolves against the current folder.
  CoreFolders().programFolder = gCString();
  CoreFolders().supportFolder = gCString();
  EXPECT_FALSE(RelativeFolderExists(gCString(u"Resources"), 0));
  EXPECT_EQ(EnsureRelativeFolder(gCString(u"kv-stray"), 0), kStatusInvalidObject);
  // A bare name is looked up in the current folder, which is where a folder made without a base
  // would have landed.
  EXPECT_FALSE(fs::exists("kv-stray"));
}

// The ending is compared with its case, and the dot belongs to it: ".lnk" alone counts, while
// "lnk" and "d.LNK" do not.
TEST(FileSystem, ShortcutNames) {
  struct Case {
    const char16_t* name;
    bool shortcut;
  };
  for (const Case& c : {Case{u"b.lnk", true}, Case{u".lnk", true}, Case{u"d.LNK", false},
                        Case{u"lnk", false}, Case{u"a.lnk.txt", false}, Case{u"", false}})
    EXPECT_EQ(IsShortcutName(gCString(c.name)), c.shortcut);
}

// A folder holding a file, a folder, links to a file and a folder elsewhere, a dangling link, a
// shortcut file and a file whose name merely ends in capitals.
class FindFilesFixture : public ::testing::Test {
 protected:
  // The targets of the links lie outside "list", so a path under "elsewhere" in a result proves
  // that a link was followed.
  void SetUp() override {
    ASSERT_TRUE(temp.Ok());
    fs::create_directories(temp.File("list/c"));
    fs::create_directories(temp.File("elsewhere/tdir"));
    FileSystemWriteText(temp.File("list/a.txt"), "a");
    FileSystemWriteText(temp.File("list/d.LNK"), "not a shortcut");
    FileSystemWriteText(temp.File("list/b.lnk"), "a Windows shortcut cannot be followed here");
    FileSystemWriteText(temp.File("elsewhere/t.txt"), "t");
    fs::create_symlink(temp.File("elsewhere/t.txt"), temp.File("list/to-file"));
    fs::create_directory_symlink(temp.File("elsewhere/tdir"), temp.File("list/to-dir"));
    fs::create_symlink(temp.File("elsewhere/gone"), temp.File("list/dangling"));
    ASSERT_EQ(folder.SetPath(Text(temp.File("list"))), 0u);
  }

  // The listed objects belong to the caller, so they are deleted here and the array is emptied,
  // ready for the next call. The paths are sorted because a directory is read in no fixed order.
  template <typename T>
  static std::vector<std::string> Take(gCArray<T*>& list) {
    std::vector<std::string> paths;
    for (T* item : list) {
      paths.push_back(PathUtf8(*item));
      delete item;
    }
    (void)list.RemoveAll();  // always kStatusOk
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // Followed links come back as resolved paths, and the temporary folder may itself lie behind a
  // link, so the expected path is resolved as well. The name must exist, or canonical throws.
  std::string Real(const std::string& name) { return fs::canonical(temp.File(name)).string(); }

  TempFolder temp;
  gCFolderRef folder;
};

TEST_F(FindFilesFixture, ListsFilesFoldersAndWhatLinksLeadTo) {
  gCArray<gCFRef*> files;
  gCArray<gCFolderRef*> folders;
  FindFiles(folder, &files, &folders);
  // Of the entries in "list", the dangling link and b.lnk appear in neither result. That leaves
  // three files and two folders, the five that the exhaustion test counts on.
  const std::vector<std::string> expectedFiles = {temp.File("list/a.txt"), temp.File("list/d.LNK"),
                                                  Real("elsewhere/t.txt")};
  // The resolved path may begin differently from the others, so its place in the order is not
  // known beforehand.
  std::vector<std::string> sortedFiles = expectedFiles;
  std::sort(sortedFiles.begin(), sortedFiles.end());
  std::vector<std::string> expectedFolders = {temp.File("list/c/"), Real("elsewhere/tdir") + "/"};
  std::sort(expectedFolders.begin(), expectedFolders.end());
  EXPECT_EQ(Take(files), sortedFiles);
  EXPECT_EQ(Take(folders), expectedFolders);

  // Without a folder list, sub-folders and links to folders are dropped.
  FindFiles(folder, &files, nullptr);
  EXPECT_EQ(Take(files), sortedFiles);
  FindFiles(folder, nullptr, &folders);
  EXPECT_EQ(Take(folders), expectedFolders);
  FindFiles(folder, nullptr, nullptr);

  // A missing folder and an unset one add nothing. Both arrays were emptied by Take, so anything
  // counted below would come from these two calls.
  FindFiles(gCFolderRef(Text(temp.File("missing/"))), &files, &folders);
  FindFiles(gCFolderRef(), &files, &folders);
  EXPECT_EQ(files.Count() + folders.Count(), 0);
}

TEST_F(FindFilesFixture, ExhaustionEndsTheListingWithWhatWasFound) {
  // Each round lets a later allocation fail. Once fewer than nth were attempted, none failed and
  // the listing must be complete: with 12 attempts that is the round where nth is 13.
  for (uint64_t nth = 1;; ++nth) {
    gCArray<gCFRef*> files;
    gCArray<gCFolderRef*> folders;
    uint64_t attempts;
    {
      // The scope covers FindFiles alone, because Take and the checks below allocate memory
      // themselves.
      ScopedAllocFailure fail(nth);
      FindFiles(folder, &files, &folders);
      attempts = fail.Attempts();
    }
    const std::vector<std::string> foundFiles = Take(files);
    const size_t found = foundFiles.size() + Take(folders).size();
    EXPECT_EQ(std::count(foundFiles.begin(), foundFiles.end(), temp.File("list/b.lnk")), 0)
        << "a shortcut file is never listed, however memory runs";
    if (attempts < nth) {
      EXPECT_EQ(found, 5u);
      break;
    }
    // FindFiles reports no status, so a shortened list is the only sign of exhaustion. The limit
    // of 500 below keeps the loop from running on without end.
    EXPECT_LE(found, 5u);
    ASSERT_LT(nth, 500u);
  }
}

TEST_F(FindFilesFixture, ResolveShortcut) {
  // Both pointers start with a value that is neither null nor usable, so finding null afterwards
  // proves that the call wrote to both. On success one of them holds an object that the caller
  // must delete.
  gCFRef* file = reinterpret_cast<gCFRef*>(1);
  gCFolderRef* linked = reinterpret_cast<gCFolderRef*>(1);
  ASSERT_EQ(ResolveShortcut(Text(temp.File("list/to-dir")), &file, &linked), 0u);
  EXPECT_EQ(file, nullptr);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(PathUtf8(*linked), Real("elsewhere/tdir") + "/");
  delete linked;

  ASSERT_EQ(ResolveShortcut(Text(temp.File("list/to-file")), &file, &linked), 0u);
  EXPECT_EQ(linked, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PathUtf8(*file), Real("elsewhere/t.txt"));
  delete file;

  // `file` still holds the address deleted above, so a failing call must set it to null itself.
  // The four names are a link to nothing, a shortcut file, a plain file and a missing one.
  for (const char* name : {"list/dangling", "list/b.lnk", "list/a.txt", "list/none"}) {
    EXPECT_EQ(ResolveShortcut(Text(temp.File(name)), &file, &linked), kStatusFailure) << name;
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(linked, nullptr);
  }
}

TEST(FileSystem, CopyStreamContentsCopiesInBlocks) {
  std::vector<uint8_t> bytes(600000);
  // i * 7 alone repeats every 256 bytes, which would hide a copy shifted by that much. The second
  // term changes every 512 bytes: byte 0 is 0, while byte 512 is 3584 + 1, cut to 1.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  ScriptedStream source(bytes);
  source.position = 1234;  // copying starts from the source's beginning
  ScriptedStream target(std::vector<uint8_t>{1, 2, 3});
  // Writing starts behind the three bytes already there, so they must survive and the target ends
  // up 600003 bytes long.
  target.position = 3;
  EXPECT_EQ(CopyStreamContents(&source, &target), 0u);
  // Two full blocks of 262144 make 524288, and the last read asks for just the remaining 75712.
  EXPECT_EQ(source.reads, (std::vector<uint64_t>{262144, 262144, 75712}));
  ASSERT_EQ(target.data.size(), 600003u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), target.data.begin() + 3));

  ScriptedStream empty, sink;
  EXPECT_EQ(CopyStreamContents(&empty, &sink), 0u);
  EXPECT_TRUE(empty.reads.empty());
  EXPECT_TRUE(sink.data.empty());
}

TEST(FileSystem, CopyStreamContentsStopsAtTheRecordedLength) {
  // A source that promises more than it has: the copy stops with 16 instead of reading on.
  ScriptedStream shortSource(std::vector<uint8_t>(300000, 5));
  // The first block of 262144 succeeds and leaves 37856 real bytes. The second read asks for a
  // full block again, since 337856 are still promised, and the stream refuses it, so only one
  // block reaches the target.
  shortSource.claimedLength = 600000;
  ScriptedStream target;
  EXPECT_EQ(CopyStreamContents(&shortSource, &target), kStatusReadWrite);
  EXPECT_EQ(shortSource.reads.size(), 2u);
  EXPECT_EQ(target.data.size(), 262144u);

  // A source that keeps growing gets copied only as far as it was long when the copy began.
  ScriptedStream growing(std::vector<uint8_t>(1000, 9));
  // The stream really holds 1000 bytes, but the length it reports at the start decides, so exactly
  // 10 arrive.
  growing.claimedLength = 10;
  ScriptedStream copy;
  EXPECT_EQ(CopyStreamContents(&growing, &copy), 0u);
  EXPECT_EQ(copy.data, std::vector<uint8_t>(10, 9));

  ScriptedStream failing(std::vector<uint8_t>(600000, 1));
  // The first read succeeds and the second is refused. Exactly two recorded reads show that the
  // copy neither retries nor goes on.
  failing.readsBeforeFailure = 1;
  ScriptedStream partial;
  EXPECT_EQ(CopyStreamContents(&failing, &partial), kStatusReadWrite);
  EXPECT_EQ(failing.reads.size(), 2u);

  ScriptedStream small(std::vector<uint8_t>(10, 1)), out;
  {
    // The streams are built before this scope, so the first allocation inside it is made by the
    // copy, even for ten bytes.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(CopyStreamContents(&small, &out), kStatusNoMemory);
  }
  EXPECT_EQ(CopyStreamContents(nullptr, &out), kStatusBadParameter);
}

// An opener that writes how it was called and answers with a chosen exit code.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Ok());
    script = temp.File("opener");
    record = temp.File("record");
  }
  // The opener and its waiting time are set for the whole process, so a later test would otherwise
  // start this test's script.
  void TearDown() override {
    plat::SetDefaultOpener("");
    plat::SetDefaultOpenerWait(3000);
  }

  // The script writes two lines, the number of its arguments and the first of them, then ends with
  // the chosen exit code. One argument "x" gives "1\nx\n".
  void Install(int exitCode) {
    FileSystemWriteText(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record +
                                    "'\nexit " + std::to_string(exitCode) + "\n");
    ::chmod(script.c_str(), 0755);
    plat::SetDefaultOpener(script);
    // A record from an earlier run must not pass for one written by the newly installed script.
    fs::remove(record);
  }

  TempFolder temp;
  std::string script, record;
};

TEST_F(FakeOpener, ShellOpenPassesOneArgumentAndMapsTheAnswer) {
  // The semicolon, the spaces and $(id) would be split or expanded if the name ever went through a
  // shell as part of a command line.
  FileSystemWriteText(temp.File("doc; rm -rf x $(id).txt"), "x");
  struct Case {
    int exitCode;
    gCStatus status;
  };
  // Exit code 2 becomes kStatusFileNotFound, and the other failures tried here, 1, 3 and 4, become
  // kStatusBadParameter.
  for (const Case& c : {Case{0, 0}, Case{2, kStatusFileNotFound}, Case{3, kStatusBadParameter},
                        Case{4, kStatusBadParameter}, Case{1, kStatusBadParameter}}) {
    Install(c.exitCode);
    EXPECT_EQ(ShellOpenPath(PathOf(temp.File("doc; rm -rf x $(id).txt"))), c.status);
    EXPECT_EQ(ReadText(record), "1\n" + temp.File("doc; rm -rf x $(id).txt") + "\n")
        << "the text reaches the opener whole, as one argument";
  }

  Install(0);
  EXPECT_EQ(ShellOpenString(gCString(u"https://example.org/a b?c=$(d)&e")), 0u);
  EXPECT_EQ(ReadText(record), "1\nhttps://example.org/a b?c=$(d)&e\n");
  EXPECT_EQ(ShellOpen(Text(temp.File("doc; rm -rf x $(id).txt")), gCString(u"--extra")), 0u);
  EXPECT_EQ(ReadText(record), "1\n" + temp.File("doc; rm -rf x $(id).txt") + "\n")
      << "parameters are for programs, never handed to the opener";

  // Refused before anything runs.
  fs::remove(record);
  EXPECT_EQ(ShellOpenString(Text(temp.File("missing.txt"))), kStatusFileNotFound);
  // A text that begins with a dash could be taken for an option by the opener, so it is turned
  // away.
  EXPECT_EQ(ShellOpenString(gCString(u"--help")), kStatusBadParameter);
  EXPECT_EQ(ShellOpenString(gCString()), kStatusBadParameter);
  // The record was removed above, and the installed script would have written it again had it been
  // started.
  EXPECT_FALSE(fs::exists(record));

  plat::SetDefaultOpener(temp.File("no-such-opener"));
  // The document exists, so this status comes from the opener that cannot be started.
  EXPECT_EQ(ShellOpenString(Text(temp.File("doc; rm -rf x $(id).txt"))), kStatusBadParameter);
}

// Without a desktop session the opener may run the program itself and end only when it does:
// the call must not wait for that. The opener here runs until the test lets it go.
TEST_F(FakeOpener, AnOpenerThatKeepsRunningDoesNotHoldTheCaller) {
  const std::string release = temp.File("release"), finished = temp.File("finished");
  // The script reports its start, looks every 0.02 seconds for the release file and writes
  // "finished" only after finding it, so the test decides how long it runs.
  FileSystemWriteText(script, "#!/bin/sh\nprintf started > '" + record + "'\nwhile [ ! -e '" +
                                  release + "' ]; do sleep 0.02; done\nprintf done > '" + finished +
                                  "'\n");
  ::chmod(script.c_str(), 0755);
  plat::SetDefaultOpener(script);
  plat::SetDefaultOpenerWait(100);
  FileSystemWriteText(temp.File("doc.txt"), "x");

  // There is no exit code yet when the wait of 100 is over, and an opener still running then
  // counts as success.
  EXPECT_EQ(ShellOpenPath(PathOf(temp.File("doc.txt"))), 0u);
  EXPECT_FALSE(fs::exists(finished)) << "returned while the opener still runs";
  FileSystemWriteText(release, "");
  // Waits up to 500 times 20 milliseconds, ten seconds in all, so that the script can end before
  // the test's folder goes away.
  for (int i = 0; i < 500 && !fs::exists(finished); ++i) ::usleep(20000);
  EXPECT_TRUE(fs::exists(finished));
  EXPECT_EQ(ReadText(record), "started");
}

}  // namespace
