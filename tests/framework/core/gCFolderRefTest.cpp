/*
 * Checks folder paths in two ways: as plain text, where a folder normally ends in a separator and
 * is split, extended or compared, and against the real file system, where folders are created and
 * links followed. Tests of colon paths rely on the application's base folders, which are shared
 * state that ScopedBaseFolders sets and clears. Tests that touch the disk work under a TempFolder
 * and first assert that it was made. Many refusal cases start from a known path, so that an
 * unwanted change to it would be seen.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "StreamTestSupport.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFolderRef.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Takes the base class so that folders and file references are read the same way; an unset path
// gives an empty text.
std::u16string FolderPathText(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return Units(text);
}

// The application's two base folders for one test.
class ScopedBaseFolders {
 public:
  // Writes to state shared by the whole process, so two of these must not overlap.
  ScopedBaseFolders(const char16_t* program, const char16_t* support) {
    CoreFolders().programFolder = gCString(program);
    CoreFolders().supportFolder = gCString(support);
  }
  // Clears both folders instead of putting earlier values back, so a test that follows starts
  // without any base.
  ~ScopedBaseFolders() {
    CoreFolders().programFolder = gCString();
    CoreFolders().supportFolder = gCString();
  }
};

TEST(gCFolderRef, SetPathEndsTheTextWithASeparator) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // A backslash at the end already counts as a separator, so "/a\" is kept and does not become
  // "/a\/". A relative text is accepted here and gets its separator like the others.
  for (const Case& c : {Case{u"/a", u"/a/"}, Case{u"/a/", u"/a/"}, Case{u"/a\\", u"/a\\"},
                        Case{u"/", u"/"}, Case{u"rel", u"rel/"}}) {
    gCFolderRef folder;
    EXPECT_EQ(folder.SetPath(gCString(c.in)), 0u);
    EXPECT_EQ(FolderPathText(folder), c.out);
    EXPECT_EQ(folder.GetKind(), PathKind::kFolder);
  }

  // An empty text leaves the folder unset; it never becomes the root.
  gCFolderRef folder(gCString(u"/data/"));
  EXPECT_EQ(folder.SetPath(gCString()), 0u);
  EXPECT_FALSE(folder.IsSet());
  EXPECT_EQ(FolderPathText(folder), u"");
  EXPECT_FALSE(folder.Exists());
  EXPECT_EQ(folder.Create(), kStatusHandled);

  // Made from a text, the folder keeps it as it stands.
  EXPECT_EQ(FolderPathText(gCFolderRef(gCString(u"/x"))), u"/x");

  // Out of memory keeps the old text.
  gCFolderRef kept(gCString(u"/old/"));
  // Built before the failure is armed, so the allocation that fails is one made inside SetPath.
  // The status is 0 even then, which leaves the text as the sign that the path was not replaced.
  gCString newText(u"/new");
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(kept.SetPath(std::move(newText)), 0u);
  }
  // Read after the failure's scope has closed, because copying the text out may need memory
  // itself.
  EXPECT_EQ(FolderPathText(kept), u"/old/");
}

TEST(gCFolderRef, SplitsIntoNameAndParent) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    gCStatus parentStatus;
    const char16_t* parent;
  };
  // The last component is the name and the rest, with its separator, the parent: "/Lib/Brushes/"
  // gives "Brushes" and "/Lib/". A dot in a folder name does not start an extension. The root, a
  // relative text of one level and an empty text have neither name nor parent.
  const Case cases[] = {
      {u"/Lib/Brushes/", u"Brushes", 0, u"/Lib/"},
      {u"/Lib/Brushes.old/", u"Brushes.old", 0, u"/Lib/"},
      {u"/home/", u"home", 0, u"/"},
      {u"/a/b", u"b", 0, u"/a/"},  // made without the separator
      {u"/", u"", kStatusHandled, u""},
      {u"rel/", u"", kStatusHandled, u""},
      {u"", u"", kStatusHandled, u""},
  };
  for (const Case& c : cases) {
    // Narrows unit by unit, which suits these texts because they are plain ASCII.
    SCOPED_TRACE(std::string(c.folder, c.folder + std::char_traits<char16_t>::length(c.folder)));
    const gCFolderRef folder{gCString(c.folder)};
    // Starting from "stale" shows that the calls overwrite their output even when there is nothing
    // to return.
    gCString name(u"stale"), drive(u"stale"), parentText;
    folder.GetName(&name);
    EXPECT_EQ(Units(name), c.name);
    folder.GetDriveText(&drive);
    EXPECT_TRUE(drive.IsEmpty());
    folder.GetParentFolderText(&parentText);
    // Preset so that a refused GetParent can be seen to leave its output alone.
    gCFolderRef parent(gCString(u"/unchanged/"));
    EXPECT_EQ(folder.GetParent(&parent), c.parentStatus);
    if (c.parentStatus == 0) {
      EXPECT_EQ(FolderPathText(parent), c.parent);
      EXPECT_EQ(Units(parentText), c.parent);
    } else {
      EXPECT_EQ(FolderPathText(parent), u"/unchanged/");
    }
  }
}

TEST(gCFolderRef, ColonPathsDescendFromTheirBase) {
  ScopedBaseFolders bases(u"/opt/kv/", u"/home/ann/.local/share/kv/");
  struct Relative {
    const char16_t* colon;
    uint32_t base;
    const char16_t* out;
  };
  // Base 0 is the program folder; 1 and 7 both lead to the support folder. Colons at either end
  // make no difference, and an empty colon text gives the base itself.
  for (const Relative& c :
       {Relative{u"Resources:Languages:", 0, u"/opt/kv/Resources/Languages/"},
        Relative{u"Resources", 0, u"/opt/kv/Resources/"},
        Relative{u":Resources:", 0, u"/opt/kv/Resources/"}, Relative{u"", 0, u"/opt/kv/"},
        Relative{u"Presets:", 1, u"/home/ann/.local/share/kv/Presets/"},
        Relative{u"Presets:", 7, u"/home/ann/.local/share/kv/Presets/"}}) {
    gCFolderRef folder;
    EXPECT_EQ(folder.SetRelative(gCString(c.colon), c.base), 0u);
    EXPECT_EQ(FolderPathText(folder), c.out);
  }

  struct Appended {
    const char16_t* folder;
    const char16_t* colon;
    const char16_t* out;
  };
  // A missing separator is supplied before descending, so "/Lib" and "/Lib/" give the same result.
  // Appending nothing to an unset folder succeeds and leaves it unset, whereas a real component on
  // an unset folder is refused.
  for (const Appended& c : {Appended{u"/Lib/", u":Brushes:Oils:", u"/Lib/Brushes/Oils/"},
                            Appended{u"/Lib", u":Brushes:Oils:", u"/Lib/Brushes/Oils/"},
                            Appended{u"/Lib/", u"Brushes", u"/Lib/Brushes/"},
                            Appended{u"/Lib/", u"", u"/Lib/"}, Appended{u"", u"", u""}}) {
    gCFolderRef folder{gCString(c.folder)};
    EXPECT_EQ(folder.AppendColonPath(gCString(c.colon)), 0u);
    EXPECT_EQ(FolderPathText(folder), c.out);
  }

  const gCFolderRef lib{gCString(u"/Lib/")};
  gCFRef file;
  // Append takes a single file name and yields a file reference, so no separator is added at the
  // end.
  ASSERT_EQ(lib.Append(gCString(u"pic.png"), &file), 0u);
  EXPECT_EQ(FolderPathText(file), u"/Lib/pic.png");
  EXPECT_EQ(file.GetKind(), PathKind::kRef);
}

TEST(gCFolderRef, RefusesComponentsThatCouldLeaveTheFolder) {
  ScopedBaseFolders bases(u"/opt/kv/", u"/srv/kv/");
  // The length is given because the text would otherwise end at the zero unit and be just "a".
  const std::u16string withNul(u"a\0b", 3);
  // A component may not be "." or "..", may not contain a slash or backslash, and may not be empty
  // between two others, as in "a::b". Empty ends are fine, which is why ":Brushes:Oils:" passes
  // further down.
  const char16_t* colonTexts[] = {u"..",   u":..:",    u"a:..:b", u"/etc", u"a/b",
                                  u"a\\b", u".",       u"a::b",   u"..:x", u"Brushes:../../x",
                                  u"/",    u":/etc/:", u"x:.:y"};
  for (const char16_t* text : colonTexts) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    gCFolderRef folder{gCString(u"/Lib/")};
    EXPECT_EQ(folder.AppendColonPath(gCString(text)), kStatusBadParameter);
    EXPECT_EQ(folder.SetRelative(gCString(text), 0), kStatusBadParameter);
    // Refusal is all or nothing: "a:..:b" has a good first component, yet the folder does not
    // become "/Lib/a/".
    EXPECT_EQ(FolderPathText(folder), u"/Lib/");
    EXPECT_FALSE(IsSafeColonPath(text));
  }
  EXPECT_FALSE(IsSafeColonPath(withNul));
  EXPECT_TRUE(IsSafeColonPath(u":Brushes:Oils:"));
  // Dots are refused only when they make up the whole component, so names that begin with or
  // contain them stay usable.
  EXPECT_TRUE(IsSafeColonPath(u"..name:.hidden:x..y"));

  const char16_t* names[] = {u"..", u".", u"", u"/etc/passwd", u"../x", u"a/b", u"a\\b"};
  const gCFolderRef lib{gCString(u"/Lib/")};
  // Unlike a colon path, a file name may not be empty. On refusal the output reference keeps its
  // earlier path.
  for (const char16_t* name : names) {
    gCFRef file(gCString(u"/untouched"));
    EXPECT_EQ(lib.Append(gCString(name), &file), kStatusBadParameter);
    EXPECT_EQ(FolderPathText(file), u"/untouched");
  }
  gCFRef file;
  EXPECT_EQ(lib.Append(Text16(withNul), &file), kStatusBadParameter);

  // An unset folder has nothing to descend from, and without a known base there is nothing to
  // point at: neither becomes a path from the root or the current folder.
  gCFolderRef unset;
  EXPECT_EQ(unset.AppendColonPath(gCString(u"Brushes")), kStatusInvalidObject);
  EXPECT_EQ(unset.Append(gCString(u"pic.png"), &file), kStatusInvalidObject);
  EXPECT_FALSE(unset.IsSet());
  // Removes the base while the guard is still alive; its destructor merely clears the folder
  // again.
  CoreFolders().programFolder = gCString();
  EXPECT_EQ(unset.SetRelative(gCString(u"Resources"), 0), kStatusInvalidObject);
  EXPECT_FALSE(unset.IsSet());
}

TEST(gCFolderRef, IsWithinComparesTextsWithoutCase) {
  // The question is whether this folder lies in the other one, so "/lib/" holds it but its own
  // child "/Lib/Brushes/Oils/" does not. A folder counts as within itself, and an empty text
  // contains nothing.
  const gCFolderRef brushes{gCString(u"/Lib/Brushes/")};
  struct Case {
    const char16_t* other;
    bool within;
  };
  for (const Case& c :
       {Case{u"/lib/", true}, Case{u"/Lib/Brushes/", true}, Case{u"/LIB/BRUSHES/", true},
        Case{u"/Other/", false}, Case{u"/Lib/Brushes/Oils/", false}, Case{u"", false}}) {
    EXPECT_EQ(brushes.IsWithin(gCFolderRef(gCString(c.other))), c.within)
        << std::string(c.other, c.other + std::char_traits<char16_t>::length(c.other));
  }
}

TEST(gCFolderRef, IsWithinResolvedFollowsTheFileSystem) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  namespace fs = std::filesystem;
  fs::create_directories(temp.File("lib/inner"));
  fs::create_directories(temp.File("lib2"));
  fs::create_directories(temp.File("elsewhere"));
  // One link stands outside lib and points into it, the other stands inside and points out, so the
  // text and the resolved answer differ in both directions.
  fs::create_directory_symlink(temp.File("lib/inner"), temp.File("linkin"));
  fs::create_directory_symlink(temp.File("elsewhere"), temp.File("lib/escape"));
  // Made without its separator, so the text alone also takes "lib2" for inside.
  const gCFolderRef lib(Text(temp.File("lib")));

  struct Case {
    std::string folder;
    bool textual, resolved;
  };
  // The text test is a plain prefix match, while the resolved one follows links and ".." first. In
  // "lib/inner/../../elsewhere/" the two steps up leave lib, so only the text still matches.
  // Levels that do not exist yet are allowed, and ".." is applied across them too, as the row with
  // "missing" shows.
  const Case cases[] = {
      {"lib/inner/", true, true},
      {"lib/", true, true},
      {"lib/not/yet/made/", true, true},
      {"linkin/", false, true},
      {"lib/escape/", true, false},
      {"lib/escape/new/", true, false},
      {"lib2/", true, false},
      {"lib/inner/../../elsewhere/", true, false},
      {"lib/missing/../../elsewhere/", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const gCFolderRef folder(Text(temp.File(c.folder)));
    EXPECT_EQ(folder.IsWithin(lib), c.textual);
    EXPECT_EQ(folder.IsWithinResolved(lib), c.resolved);
  }
  // An unset folder on either side gives false, so a caller cannot pass the check with a path that
  // was never filled in.
  EXPECT_FALSE(lib.IsWithinResolved(gCFolderRef()));
  EXPECT_FALSE(gCFolderRef().IsWithinResolved(lib));
  EXPECT_FALSE(
      gCFolderRef(gCString(u"lib/inner/")).IsWithinResolved(gCFolderRef(gCString(u"lib/"))))
      << "relative texts are never taken as inside anything";
}

TEST(gCFolderRef, CreateMakesEveryMissingLevel) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  gCFolderRef deep;
  // SetPath adds the closing separator, so Create has to cope with a text that ends in one.
  ASSERT_EQ(deep.SetPath(Text(temp.File("one/two/three"))), 0u);
  EXPECT_FALSE(deep.Exists());
  EXPECT_EQ(deep.Create(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(temp.File("one/two/three")));
  EXPECT_TRUE(deep.Exists());
  EXPECT_EQ(deep.Create(), 0u) << "an existing folder is fine";

  // A file in the way is refused; nothing past it is made.
  std::ofstream(temp.File("blocker")) << "x";
  // The blocking file is already closed here, since the temporary stream ends with its statement,
  // so Create meets a finished regular file at the first level.
  gCFolderRef blocked;
  ASSERT_EQ(blocked.SetPath(Text(temp.File("blocker/sub"))), 0u);
  EXPECT_EQ(blocked.Create(), kStatusCreateFailed);
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.File("blocker")));

  // Relative texts are never made where the process happens to stand.
  gCFolderRef relative;
  ASSERT_EQ(relative.SetPath(gCString(u"kv-relative-folder/inner")), 0u);
  // Returns the same status as an unset folder does, and not the creation failure, because nothing
  // is attempted.
  EXPECT_EQ(relative.Create(), kStatusHandled);
  EXPECT_FALSE(std::filesystem::exists("kv-relative-folder"));

  // The root has no parent to start from, but it exists, so creating it succeeds with nothing to
  // do.
  gCFolderRef root;
  ASSERT_EQ(root.SetPath(gCString(u"/")), 0u);
  EXPECT_EQ(root.Create(), 0u);

  // Unicode names are made as they stand.
  gCFolderRef named;
  // The names are given as UTF-8 bytes and must reach the disk as the same bytes after passing
  // through the UTF-16 path text. Both levels are missing at first.
  ASSERT_EQ(named.SetPath(Text(temp.File("Pinsel \xC3\xB6l/\xE7\x94\xBB"))), 0u);
  EXPECT_EQ(named.Create(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(temp.File("Pinsel \xC3\xB6l/\xE7\x94\xBB")));
}

TEST(gCFolderRef, CopiesKeepTextAndKind) {
  const gCFolderRef folder{gCString(u"/a/b/")};
  // Construction and assignment are checked separately; the assigned folder begins unset, so its
  // text can only come from the copy.
  gCFolderRef copy(folder);
  EXPECT_EQ(FolderPathText(copy), u"/a/b/");
  gCFolderRef assigned;
  assigned = folder;
  EXPECT_EQ(FolderPathText(assigned), u"/a/b/");
  EXPECT_EQ(assigned.GetKind(), PathKind::kFolder);
  // A folder's full path plus a name is a path inside it, through the path classes too.
  gCFRef file;
  // The reference is filled through another path class, and IsInside must still accept a folder
  // whose text ends in a separator.
  ASSERT_EQ(gCFPath::SetPathString(&file, gCString(u"/a/b/c.txt")), 0u);
  EXPECT_TRUE(file.IsInside(folder));
}

}  // namespace
