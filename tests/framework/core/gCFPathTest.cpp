// File paths on '/': parts, replacement, relative paths resolved against the core folders,
// containment and existence.
#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"

namespace {

// Takes the base class, so the plain, reference, relative and folder paths below share it. A
// relative path is resolved during this call, so the result depends on the core folders at that
// moment.
std::u16string PathText(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return Units(text);
}

class gCFPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both texts end in '/', since the resolved paths expected below are the folder followed
    // directly by the relative text.
    CoreFolders().programFolder = Text("/opt/kolvane/");
    CoreFolders().supportFolder = Text("/home/u/.local/share/kolvane/");
  }
  void TearDown() override {
    // The folders are shared state outside the fixture; freeing them keeps one test's values from
    // reaching the next.
    CoreFolders().programFolder.Free();
    CoreFolders().supportFolder.Free();
  }
};

TEST_F(gCFPathTest, PartsOfAPath) {
  struct Case {
    const char* path;
    std::u16string folder, name, extension, fileName;
  };
  // The last dot after the last '/' starts the extension, so archive.tar.gz splits into
  // archive.tar and .gz. A dot that opens the name does not count, nor does one in a folder. Text
  // ending in '/' is all folder.
  const Case cases[] = {
      {"/a/pic.png", u"/a/", u"pic", u".png", u"pic.png"},
      {"/a/b/archive.tar.gz", u"/a/b/", u"archive.tar", u".gz", u"archive.tar.gz"},
      {"/a/noext", u"/a/", u"noext", u"", u"noext"},
      {"/a/.config", u"/a/", u".config", u"", u".config"},
      {"/a.d/file", u"/a.d/", u"file", u"", u"file"},
      {"/a/folder/", u"/a/folder/", u"", u"", u""},
      {"plain.txt", u"", u"plain", u".txt", u"plain.txt"},
      {"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    const gCFPath path(Text(c.path));
    // The drive starts as "x" so that an empty result shows GetDrive wrote to it.
    gCString folder, name, extension, fileName, drive = Text("x");
    path.GetFolder(&folder);
    path.GetName(&name);
    path.GetExtension(&extension);
    path.GetFileName(&fileName);
    path.GetDrive(&drive);
    EXPECT_TRUE(Units(folder) == c.folder) << c.path;
    EXPECT_TRUE(Units(name) == c.name) << c.path;
    EXPECT_TRUE(Units(extension) == c.extension) << c.path;
    EXPECT_TRUE(Units(fileName) == c.fileName) << c.path;
    EXPECT_TRUE(drive.IsEmpty()) << c.path;  // no drive letters here
  }
  gCString name;
  EXPECT_TRUE(Units(gCFPath::GetNameText(gCFPath(Text("/x/y.z")), &name)) == u"y");

  gCFolderRef folder;
  EXPECT_EQ(gCFPath::GetFolderRef(gCFRelative(Text("Resources:default.prs"), 0), &folder), 0u);
  EXPECT_TRUE(PathText(folder) == u"/opt/kolvane/Resources/");
  EXPECT_EQ(gCFPath::GetFolderRef(gCFPath(), nullptr), 6u);
}

TEST_F(gCFPathTest, ReplacingParts) {
  gCFPath path(Text("/a/pic.png"));
  EXPECT_EQ(path.SetName(Text("photo")), 0u);
  EXPECT_TRUE(PathText(path) == u"/a/photo.png");
  EXPECT_EQ(path.SetFolder(Text("/b/c/")), 0u);
  EXPECT_TRUE(PathText(path) == u"/b/c/photo.png");
  EXPECT_EQ(path.SetFolder(Text("/d/e")), 0u);  // the folder part of the text: /d/
  EXPECT_TRUE(PathText(path) == u"/d/photo.png");
  EXPECT_EQ(path.SetDrive(Text("C:")), 10u);
  EXPECT_TRUE(PathText(path) == u"/d/photo.png");

  EXPECT_EQ(path.SetName(gCString()), 6u);
  EXPECT_EQ(path.SetFolder(gCString()), 6u);
  EXPECT_EQ(path.SetExtension(gCString(), 1, kUnknownTypeCode), 6u);
  // One '/' plus kMaxPathLength letters is over the limit before the folder is added. A refused
  // name must leave the old path whole.
  const std::string tooLong = "/" + std::string(kMaxPathLength, 'n');
  EXPECT_EQ(path.SetName(Text(tooLong)), 6u);
  EXPECT_TRUE(PathText(path) == u"/d/photo.png");

  gCFPath empty;
  EXPECT_EQ(empty.SetName(Text("x")), 8u);
  // An empty name gives 6 on a set path but 8 here, so the missing path is reported ahead of the
  // bad argument.
  EXPECT_EQ(empty.SetName(gCString()), 8u);
  EXPECT_EQ(empty.SetFileType(kFileTypePsd, 1, gCString(), 0), 8u);
  EXPECT_EQ(empty.Create(), 10u);
}

TEST_F(gCFPathTest, ExtensionsAndTypes) {
  gCFPath path(Text("/a/pic.png"));
  EXPECT_EQ(path.SetExtension(Text("jpg"), 0, kUnknownTypeCode), 0u);
  EXPECT_TRUE(PathText(path) == u"/a/pic.jpg");

  gCFPath bare(Text("/a/pic"));
  // With the second argument 0 an extension is replaced but not added to a name that has none;
  // with 1 it is added, along with a missing dot. Passing kUnknownTypeCode has the type code
  // derived from the extension, while "JPEG" below is stored as given.
  EXPECT_EQ(bare.SetExtension(Text(".psd"), 0, kUnknownTypeCode), 0u);
  EXPECT_TRUE(PathText(bare) == u"/a/pic");  // only the type code changes
  EXPECT_EQ(bare.GetTypeCode(), FourCharCode("8BPS"));
  EXPECT_EQ(bare.SetExtension(Text("jpg"), 1, FourCharCode("JPEG")), 0u);
  EXPECT_TRUE(PathText(bare) == u"/a/pic.jpg");
  EXPECT_EQ(bare.GetTypeCode(), FourCharCode("JPEG"));

  gCFPath typed(Text("/a/painting.tmp"));
  EXPECT_EQ(typed.SetFileType(kFileTypePainting, 0, gCString(), 0), 0u);
  EXPECT_TRUE(PathText(typed) == u"/a/painting.ptg");
  EXPECT_EQ(typed.GetTypeCode(), FourCharCode("KVTG"));
  EXPECT_EQ(gCFPath::GetFileType(typed), kFileTypePainting);
  // For type 999 the extension and code passed in are used. The file type read back follows .txt
  // and not the code ABCD.
  EXPECT_EQ(typed.SetFileType(999, 1, Text(".txt"), FourCharCode("ABCD")), 0u);
  EXPECT_TRUE(PathText(typed) == u"/a/painting.txt");
  EXPECT_EQ(typed.GetTypeCode(), FourCharCode("ABCD"));
  EXPECT_EQ(gCFPath::GetFileType(typed), kFileTypeText);
  EXPECT_EQ(gCFPath::GetReadableFileType(gCFPath(Text("/x/y.psd"))), kFileTypePsd);
  EXPECT_EQ(gCFPath::GetFileType(gCFPath()), kFileTypeNone);
}

TEST_F(gCFPathTest, RelativePathsResolveAgainstTheCoreFolders) {
  const gCFRelative languages(Text("Resources:Languages:"), 0);
  gCString full;
  languages.GetFullPath(&full);
  EXPECT_TRUE(Units(full) == u"/opt/kolvane/Resources/Languages/");
  const gCFRelative settings(Text("default.prs"), 1);
  EXPECT_TRUE(PathText(settings) == u"/home/u/.local/share/kolvane/default.prs");
  gCString name;
  settings.GetName(&name);
  EXPECT_TRUE(Units(name) == u"default");

  // The folder is read when the text is asked for.
  CoreFolders().programFolder = Text("/elsewhere/");
  EXPECT_TRUE(PathText(languages) == u"/elsewhere/Resources/Languages/");
  CoreFolders().programFolder.Free();
  // With no folder set the relative text stands alone, and no leading '/' is added.
  EXPECT_TRUE(PathText(languages) == u"Resources/Languages/");

  // A copy keeps the relative text; a reference made from it holds the resolved one.
  CoreFolders().programFolder = Text("/opt/kolvane/");
  const gCFRelative copy(languages);
  EXPECT_TRUE(PathText(copy) == u"/opt/kolvane/Resources/Languages/");
  const gCFRef ref(languages);
  // The kind is copied along with the resolved text, so kRelative here does not mean the reference
  // still follows the core folders: after the change to /moved/ it keeps the old path.
  EXPECT_EQ(ref.GetKind(), PathKind::kRelative);
  CoreFolders().programFolder = Text("/moved/");
  EXPECT_TRUE(PathText(ref) == u"/opt/kolvane/Resources/Languages/");

  gCFRelative set;
  // The result depends on the kind of target: a relative path takes ':' as a separator, a plain
  // reference keeps it as an ordinary character.
  EXPECT_EQ(gCFPath::SetPathString(&set, Text("a:b.txt")), 0u);
  EXPECT_TRUE(PathText(set) == u"/moved/a/b.txt");
  gCFRef plain;
  EXPECT_EQ(gCFPath::SetPathString(&plain, Text("/keep:colons")), 0u);
  EXPECT_TRUE(PathText(plain) == u"/keep:colons");
}

TEST_F(gCFPathTest, InsideAndRelativeTo) {
  const gCFPath file(Text("/Home/A/b/x.png"));
  // Case is ignored in the comparison, an empty folder path contains this file, and a path is not
  // inside itself.
  EXPECT_TRUE(file.IsInside(gCFPath(Text("/home/a/"))));
  EXPECT_TRUE(file.IsInside(gCFPath()));
  EXPECT_FALSE(file.IsInside(gCFPath(Text("/Home/A/b/x.png"))));
  EXPECT_FALSE(file.IsInside(gCFPath(Text("/home/c/"))));
  gCString relative;
  file.GetRelativeTo(&relative, gCFPath(Text("/Home/A/")));
  EXPECT_TRUE(Units(relative) == u"b/x.png");
  file.GetRelativeTo(&relative, gCFPath(Text("/a/much/longer/base/than/the/path")));
  EXPECT_TRUE(relative.IsEmpty());
}

TEST_F(gCFPathTest, ClearAndCopy) {
  gCFRef ref(Text("/a/b.png"));
  ref.SetTypeCode(FourCharCode("PNGf"));
  gCFPath copy(Text("/other"));
  copy = ref;
  EXPECT_EQ(copy.GetKind(), PathKind::kRef);
  EXPECT_EQ(copy.GetTypeCode(), FourCharCode("PNGf"));
  EXPECT_TRUE(PathText(copy) == u"/a/b.png");
  ref.Clear();
  EXPECT_FALSE(ref.IsSet());
  EXPECT_EQ(ref.GetTypeCode(), kUnknownTypeCode);
  EXPECT_EQ(ref.GetCreatorCode(), kUnknownTypeCode);

  gCFRelative relative(Text("x:y"), 1);
  relative.Clear();
  EXPECT_EQ(relative.GetBase(), 0u);
  // The program folder is set here, so a cleared relative path must give empty text rather than
  // that folder.
  EXPECT_TRUE(PathText(relative).empty());
}

TEST_F(gCFPathTest, Existence) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteFileBytes(folder.File("here.txt"), {1});
  EXPECT_TRUE(gCFRef(Text(folder.File("here.txt"))).Exists());
  EXPECT_TRUE(gCFRef(Text(folder.Path())).Exists());  // a folder counts
  EXPECT_FALSE(gCFRef(Text(folder.File("missing.txt"))).Exists());
  EXPECT_FALSE(gCFRef().Exists());
  EXPECT_FALSE(gCFPath(Text(folder.File("here.txt"))).Exists());  // plain paths do not look

  CoreFolders().supportFolder = Text(folder.Path() + "/");
  // Base 1 is the support folder, now the temporary one, so the file is found; base 0 looks under
  // the program folder.
  EXPECT_TRUE(gCFRelative(Text("here.txt"), 1).Exists());
  EXPECT_FALSE(gCFRelative(Text("here.txt"), 0).Exists());
}

TEST(SplitAndMakePath, RoundTripAndLimits) {
  gCString drive, folder, name, extension;
  EXPECT_EQ(SplitPath(gCString(), &drive, &folder, &name, &extension), 6u);
  ASSERT_EQ(SplitPath(Text("/x/y.z"), nullptr, &folder, &name, &extension), 0u);
  EXPECT_TRUE(Units(MakePath(gCString(), folder, name, extension)) == u"/x/y.z");
  // A missing '/' after the folder and a missing dot before the extension are supplied.
  EXPECT_TRUE(Units(MakePath(gCString(), Text("/x"), Text("y"), Text("z"))) == u"/x/y.z");
  // The longest text accepted is kMaxPathLength - 1 units. One more '/' reaches kMaxPathLength and
  // gives an empty string, not a cut one.
  const gCString nearLimit = Text(std::string(kMaxPathLength - 1, 'n'));
  EXPECT_EQ(MakePath(gCString(), gCString(), nearLimit, gCString()).GetLength(),
            kMaxPathLength - 1);
  EXPECT_TRUE(MakePath(gCString(), Text("/"), nearLimit, gCString()).IsEmpty());
}

}  // namespace
