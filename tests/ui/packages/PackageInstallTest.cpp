// Installing packages: files land only in their group's folder under their base names, hostile
// names, folders and links are refused with a log line, a file already there waits for the
// question, a full disk leaves no partial file, and the installed-package record is written.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "PackageTestSupport.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/panes/CKV3Pane.h"

namespace pkgtest {
namespace {

// The question box as the package hears it: a pane that closes with an answer.
class QuestionPane final : public CKV3Pane {
 public:
  QuestionPane() { paneId = 124800u; }
};

struct LogLine {
  // Lines puts in 0 for a group's title. For an entry it is the value that came with the message:
  // 1 where the file was installed, 2 where it was refused.
  uint32_t kind;
  std::string name;    // the entry's base name, or the group's title
  std::string detail;  // the entry's detail text
};

// Holds one package and one installation at a time, with a listener that records their messages.
// Tests that need a step between Load and Start build the two objects themselves, in the same
// order as Install.
class InstallStand : public PackageStand {
 protected:
  std::string Stickers() { return userData + "/Content/Stickers"; }

  // Loads and installs; the log lines as the pane would show them.
  std::vector<LogLine> Install(const std::string& path, gCStatus* loaded = nullptr) {
    // The old installation was made with a pointer to the old package, so it goes first. The
    // recorded messages are not cleared here, and their senders are pointers into the package that
    // is being replaced: a test that installs again has to empty listener.heard before, or Lines
    // would follow pointers to destroyed groups and entries.
    installation.reset();
    package = std::make_unique<CKV3PackageFile>();
    package->SetListener(&listener);
    const gCStatus status = package->Load(gCFPath(Text(path)));
    if (loaded != nullptr) *loaded = status;
    if (status != kStatusOk) return {};
    installation = std::make_unique<CKV3PackageInstallation>(package.get(), &listener);
    EXPECT_EQ(installation->Start(), kStatusOk);
    return Lines();
  }
  // Turns the recorded messages back into lines. The sender arrives as a number and the value
  // decides its type, kLogGroup meaning a group and another value an entry, so the value has to be
  // tested before the cast.
  std::vector<LogLine> Lines() {
    std::vector<LogLine> lines;
    for (const auto& heard : listener.heard) {
      if (heard.id != kMsgPackageLogLine) continue;
      if (heard.value == kLogGroup) {
        auto* group = reinterpret_cast<CKV3PackageFileGroup*>(heard.sender);
        lines.push_back({0, Utf8(group->GetTitle()), ""});
      } else {
        auto* entry = reinterpret_cast<CKV3PackageFileGroupData*>(heard.sender);
        lines.push_back({static_cast<uint32_t>(heard.value), Utf8(entry->GetBaseName()),
                         Utf8(entry->GetDetailText())});
      }
    }
    return lines;
  }
  // The finishing code the listener heard, or -1.
  int64_t FinishCode() {
    // The first finish message counts. In these tests the code is 3 when nothing was refused, 4
    // when something was, and kFinishClose when the question was answered with 0 or 2.
    for (const auto& heard : listener.heard)
      if (heard.id == kMsgPackageFinished) return static_cast<int64_t>(heard.value);
    return -1;
  }
  std::string Note(PackageFileNote note) {
    return String(kPackageNoteText, static_cast<uint32_t>(note));
  }
  // The answer goes to the package, which the question names as its owner, and not to the
  // installation. The pane is a local, so the message has to be dealt with before HandleMessage
  // returns. 1 replaces the file; 0 and 2 leave it.
  void Answer(int64_t answer) {
    QuestionPane dialog;
    (void)package->HandleMessage(kMsgPaneAnswer, reinterpret_cast<uint64_t>(&dialog),
                                 static_cast<uint64_t>(answer), 1);
  }

  // The installed-package record as the installed list reads it: name and lines.
  std::vector<std::string> RecordOf(std::string* name = nullptr) {
    // The record is named by the package's identifier. A failure comes back as a single odd line,
    // so a comparison with the expected lines fails and shows the reason.
    const std::string path = userData + "/Content/Packages/" + Utf8(package->GetIdentifierText());
    gCFile file;
    gCFPath recordPath(Text(path));
    if (file.OpenExisting(&recordPath, FileAccessMode::kRead) != kStatusOk) return {"no record"};
    gCString named;
    gCArray<gCString> lines;
    const gCStatus read =
        CKV3PackageFile::ReadInfo(&file, &named, nullptr, nullptr, nullptr, &lines);
    (void)file.Close();  // read only
    if (read != kStatusOk) return {"unreadable record"};
    if (name != nullptr) *name = Utf8(named);
    std::vector<std::string> out;
    for (const gCString& line : lines) out.push_back(Utf8(line));
    return out;
  }
  // The paths of a tree that name a file or folder called `name`.
  static std::vector<std::string> Named(const TreeSnapshot& tree, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& [path, what] : tree)
      if (std::filesystem::path(path).filename() == name) out.push_back(path);
    return out;
  }

  // Declared before the two objects that are given its address. Members are destroyed in reverse
  // order: the installation first, then the package it points to, then the listener.
  RecordingListener listener;
  std::unique_ptr<CKV3PackageFile> package;
  std::unique_ptr<CKV3PackageInstallation> installation;
};

TEST_F(InstallStand, FilesGoIntoTheirGroupsFoldersAndTheRecordListsThem) {
  CKV3PackageWriter writer;
  writer.SetName(Text("Garden"));
  writer.SetByline(Text("Anna"));
  const int32_t sheets = writer.AddGroup(1, Text("Garden:Spring"));
  const int32_t stencils = writer.AddGroup(3, Text("Shapes"));
  // A group without entries leaves no trace: the log has five lines, two titles and three files,
  // and the record below has the same five.
  const int32_t empty = writer.AddGroup(4, Text("Nothing"));
  (void)empty;
  ASSERT_EQ(writer.AddBytes(sheets, Text("/home/maker/flowers.kst"), "FLOWERS", 7), kStatusOk);
  ASSERT_EQ(writer.AddBytes(sheets, Text("leaf.kst"), "", 0), kStatusOk);
  ASSERT_EQ(writer.AddBytes(stencils, Text("round.png"), "ROUND", 5), kStatusOk);
  const std::string path = WritePackage(writer);
  const TreeSnapshot before = SnapshotTree(root);

  const std::vector<LogLine> lines = Install(path);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].kind, 0u);
  EXPECT_EQ(lines[0].name, String(109021, 0) + " - Garden:Spring");
  EXPECT_EQ(lines[1].kind, 1u);
  EXPECT_EQ(lines[1].name, "flowers.kst");
  EXPECT_EQ(lines[2].kind, 1u);
  EXPECT_EQ(lines[3].kind, 0u);
  EXPECT_EQ(lines[4].name, "round.png");
  // Here 3 is a code, not a count. That three files were installed is a coincidence; the counter
  // checked next holds that number.
  EXPECT_EQ(FinishCode(), 3);
  EXPECT_EQ(installation->GetCounter(), 3u);
  // The colon in a group's name separates folder levels, so Garden:Spring becomes Garden/Spring
  // below the folder of kind 1. Of the stored path /home/maker/flowers.kst just the last part is
  // used.
  EXPECT_EQ(ReadFile(Stickers() + "/Garden/Spring/flowers.kst"), "FLOWERS");
  EXPECT_EQ(ReadFile(Stickers() + "/Garden/Spring/leaf.kst"), "");
  EXPECT_EQ(ReadFile(userData + "/Content/Stencils/Shapes/round.png"), "ROUND");

  // The record: named by the identifier, read back as the installed list reads it.
  const std::string record = userData + "/Content/Packages/" + Utf8(package->GetIdentifierText());
  EXPECT_EQ(Utf8(installation->RecordPath()), record);
  gCFile file;
  gCFPath recordPath(Text(record));
  ASSERT_EQ(file.OpenExisting(&recordPath, FileAccessMode::kRead), kStatusOk);
  gCString name, byline;
  gCArray<gCString> recorded;
  ASSERT_EQ(CKV3PackageFile::ReadInfo(&file, &name, &byline, nullptr, nullptr, &recorded),
            kStatusOk);
  (void)file.Close();
  EXPECT_EQ(Utf8(name), "Garden");
  EXPECT_EQ(Utf8(byline), "Anna");
  // A title line starts with > and covers the paths after it up to the next title: title, two
  // files, title, one file.
  ASSERT_EQ(recorded.Count(), 5);
  EXPECT_EQ(Utf8(recorded[0]), ">" + lines[0].name);
  EXPECT_EQ(Utf8(recorded[1]), Stickers() + "/Garden/Spring/flowers.kst");
  EXPECT_EQ(Utf8(recorded[4]), userData + "/Content/Stencils/Shapes/round.png");

  // Nothing else changed but the new folders and files and the record.
  for (const std::string& changed : ChangedPaths(before, SnapshotTree(root)))
    EXPECT_TRUE(changed.rfind("data/Kolvane/Content/", 0) == 0 || changed == "data/Kolvane" ||
                changed == "data/Kolvane/Content")
        << changed;
}

TEST_F(InstallStand, OnlyTheSelectedFilesAreInstalled) {
  CKV3PackageWriter writer;
  const int32_t g = writer.AddGroup(1, Text("G"));
  ASSERT_EQ(writer.AddBytes(g, Text("a.kst"), "A", 1), kStatusOk);
  ASSERT_EQ(writer.AddBytes(g, Text("b.kst"), "B", 1), kStatusOk);
  const std::string path = WritePackage(writer);
  // The steps of Install are written out because Select has to come between making the
  // installation and starting it.
  installation.reset();
  package = std::make_unique<CKV3PackageFile>();
  ASSERT_EQ(package->Load(gCFPath(Text(path))), kStatusOk);
  installation = std::make_unique<CKV3PackageInstallation>(package.get(), &listener);
  installation->Select(0, 0, false);
  installation->Select(5, 0, false);  // outside the package: nothing
  ASSERT_EQ(installation->Start(), kStatusOk);
  EXPECT_FALSE(std::filesystem::exists(Stickers() + "/G/a.kst"));
  EXPECT_EQ(ReadFile(Stickers() + "/G/b.kst"), "B");
  // The group's title and b.kst. A file that was left out gets no line, which sets it apart from a
  // refused one.
  EXPECT_EQ(Lines().size(), 2u);
}

// Entry names a maker's system may give: only the base name is used, and names no folder may
// hold are refused with a log line.
TEST_F(InstallStand, EntryNamesInstallUnderTheirBaseNamesOrAreRefused) {
  struct Case {
    std::string stored;
    std::string installedAs;  // empty: refused
  };
  const Case cases[] = {
      {"../../.bashrc", ".bashrc"},
      {"..\\..\\x", "x"},
      {"/etc/passwd", "passwd"},
      {"C:\\Windows\\x.png", "x.png"},
      {"a\x01"
       "b.png",
       ""},
      {"tab\there", ""},
      {std::string(300, 'n'), ""},
      {std::string(255, 'm'), std::string(255, 'm')},
      {"folder/", ""},
      {"a/..", ""},
      {"a\\.", ""},
  };
  ChunkBytes group;
  group.U32(0, 1).TextChunk(1, "Names");
  for (const Case& c : cases)
    group.Nested(3, ChunkBytes::Entry(c.stored, "bytes:" + c.installedAs));
  // The same names through our writer, which keeps what follows the last separator.
  const std::string path = WriteBytes(ChunkBytes::Package().Nested(6, group).data);
  const TreeSnapshot before = SnapshotTree(root);
  const std::vector<LogLine> lines = Install(path);
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  size_t refused = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LogLine& line = lines[i + 1];
    if (c.installedAs.empty()) {
      ++refused;
      EXPECT_EQ(line.kind, 2u) << c.stored;
      EXPECT_EQ(line.detail, Note(PackageFileNote::kBadName)) << c.stored;
    } else {
      EXPECT_EQ(line.kind, 1u) << c.stored;
      EXPECT_EQ(ReadFile(Stickers() + "/Names/" + c.installedAs), "bytes:" + c.installedAs);
    }
  }
  // Six of the eleven names are refused and the other five are installed all the same. A single
  // refusal would be enough for the code 4 checked next.
  EXPECT_EQ(installation->GetRefusedCount(), refused);
  EXPECT_EQ(FinishCode(), 4);
  for (const std::string& changed : ChangedPaths(before, SnapshotTree(root)))
    EXPECT_TRUE(changed.rfind("data/Kolvane/Content/Stickers", 0) == 0 ||
                changed.rfind("data/Kolvane/Content/Packages", 0) == 0 ||
                changed == "data/Kolvane" || changed == "data/Kolvane/Content")
        << changed;
}

// Group names are colon paths below the kind's folder: any level that is no plain name, or more
// than eight levels, leaves the group without a folder. Kind 0 installs below the user's own
// language folder by the same rule.
TEST_F(InstallStand, GroupNamesThatLeaveTheirFolderInstallNothing) {
  struct Case {
    uint32_t kind;
    std::string name;
  };
  // An empty level is refused at the front, as in :etc, and in the middle, as in a::b. The letters
  // a to i make nine levels, one too many. A slash or backslash inside a level is refused, not
  // taken as another separator.
  const Case cases[] = {
      {1, "..:.."},    {1, ":etc"}, {1, "a:..:b"}, {1, "a:b:c:d:e:f:g:h:i"}, {1, "a::b"},
      {1, "."},        {1, "a/b"},  {1, "..\\x"},  {0, "..:..:Resources"},   {0, ":DE"},
      {0, "DE:..:.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The senders recorded in the round before point into a package that Install is about to
    // destroy.
    listener.heard.clear();
    ChunkBytes group;
    group.U32(0, c.kind).TextChunk(1, c.name).Nested(3, ChunkBytes::Entry("x.txt", "x"));
    const std::string path = WriteBytes(ChunkBytes::Package().Nested(6, group).data);
    const TreeSnapshot before = SnapshotTree(root);
    const std::vector<LogLine> lines = Install(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, 0u);
    EXPECT_EQ(lines[1].kind, 2u);
    EXPECT_EQ(lines[1].detail, Note(PackageFileNote::kBadFolderName));
    EXPECT_EQ(FinishCode(), 4);
    EXPECT_TRUE(package->Groups()[0]->GetTargetFolder().IsSet() == false);
    const std::vector<std::string> changed = ChangedPaths(before, SnapshotTree(root));
    for (const std::string& p : changed) EXPECT_EQ(p.rfind("inbox", 0), std::string::npos) << p;
    for (const std::string& p : changed) EXPECT_EQ(p.find("x.txt"), std::string::npos) << p;
  }
  // Eight levels are still a category path.
  ChunkBytes group;
  group.U32(0, 1).TextChunk(1, "a:b:c:d:e:f:g:h").Nested(3, ChunkBytes::Entry("x.txt", "x"));
  const std::string path = WriteBytes(ChunkBytes::Package().Nested(6, group).data);
  listener.heard.clear();
  (void)Install(path);
  EXPECT_EQ(ReadFile(Stickers() + "/a/b/c/d/e/f/g/h/x.txt"), "x");
}

TEST_F(InstallStand, LinksAtATargetOrACategoryAreRefusedNotFollowed) {
  const std::string outside = root + "/outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside + "/victim") << "keep";
  std::filesystem::create_directories(Stickers() + "/G");
  // Three places for a link: the target file itself, the category folder, and a level in the
  // middle of a category path, with More still to be made behind it.
  std::filesystem::create_symlink(outside + "/victim", Stickers() + "/G/x.kst");
  std::filesystem::create_symlink(outside, Stickers() + "/Linked");
  std::filesystem::create_directories(Stickers() + "/Deep");
  std::filesystem::create_symlink(outside, Stickers() + "/Deep/Inner");

  CKV3PackageWriter writer;
  const int32_t g = writer.AddGroup(1, Text("G"));
  const int32_t linked = writer.AddGroup(1, Text("Linked"));
  const int32_t deep = writer.AddGroup(1, Text("Deep:Inner:More"));
  ASSERT_EQ(writer.AddBytes(g, Text("x.kst"), "EVIL", 4), kStatusOk);
  ASSERT_EQ(writer.AddBytes(g, Text("y.kst"), "GOOD", 4), kStatusOk);
  // If the link at Linked were followed, this name would hit outside/victim, which the checks
  // below read back.
  ASSERT_EQ(writer.AddBytes(linked, Text("victim"), "EVIL", 4), kStatusOk);
  ASSERT_EQ(writer.AddBytes(deep, Text("z.kst"), "EVIL", 4), kStatusOk);
  const std::string path = WritePackage(writer);
  const TreeSnapshot outsideBefore = SnapshotTree(outside);
  const std::vector<LogLine> lines = Install(path);
  // Three titles and four files: x.kst and y.kst at 1 and 2, victim at 4, z.kst at 6. The refusal
  // of x.kst does not stop y.kst in the same group.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1].name, "x.kst");
  EXPECT_EQ(lines[1].detail, Note(PackageFileNote::kLink));
  EXPECT_EQ(lines[2].kind, 1u);
  EXPECT_EQ(lines[4].detail, Note(PackageFileNote::kLink));
  EXPECT_EQ(lines[6].detail, Note(PackageFileNote::kLink));
  EXPECT_TRUE(ChangedPaths(outsideBefore, SnapshotTree(outside)).empty());
  EXPECT_EQ(ReadFile(outside + "/victim"), "keep");
  // The link has to stay as it was. Putting a real file in its place would leave the outside file
  // alone too, but would change what the user had there.
  EXPECT_TRUE(std::filesystem::is_symlink(Stickers() + "/G/x.kst"));
  EXPECT_EQ(ReadFile(Stickers() + "/G/y.kst"), "GOOD");
  EXPECT_EQ(installation->GetRefusedCount(), 3u);
}

TEST_F(InstallStand, DamagedPackagesInstallNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    gCStatus loaded;
  };
  // A sound group follows a length of 2^63. In the other buffer the length says 4000, more than is
  // left in the file. Neither group may be read in part, so the load succeeds and the log stays
  // empty.
  ChunkBytes hugeGroup = ChunkBytes::Package();
  hugeGroup.Header(6, 1ull << 63).Raw(ChunkBytes().U32(0, 1).TextChunk(1, "G").data);
  ChunkBytes cutGroup = ChunkBytes::Package();
  cutGroup.Header(6, 4000).Raw(
      ChunkBytes().U32(0, 1).TextChunk(1, "G").Nested(3, ChunkBytes::Entry("a.kst", "A")).data);
  const Case cases[] = {
      {"a group length of 2^63", hugeGroup.data, kStatusOk},
      {"a group cut short by the end of the file", cutGroup.data, kStatusOk},
  };
  for (const Case& c : cases) {
    listener.heard.clear();
    const std::string path = WriteBytes(c.bytes);
    const TreeSnapshot before = SnapshotTree(root);
    gCStatus loaded = kStatusOk;
    const std::vector<LogLine> lines = Install(path, &loaded);
    EXPECT_EQ(loaded, c.loaded) << c.what;
    EXPECT_TRUE(lines.empty()) << c.what;
    for (const std::string& p : ChangedPaths(before, SnapshotTree(root)))
      EXPECT_EQ(p.find("G"), std::string::npos) << c.what << ": " << p;
  }
  // Cut short after it was read: the bytes are no longer there, which the log says.
  CKV3PackageWriter writer;
  const int32_t g = writer.AddGroup(1, Text("G"));
  ASSERT_EQ(writer.AddBytes(g, Text("big.kst"), std::string(4000, 'b').data(), 4000), kStatusOk);
  const std::string path = WritePackage(writer, "cut.kpk");
  installation.reset();
  package = std::make_unique<CKV3PackageFile>();
  ASSERT_EQ(package->Load(gCFPath(Text(path))), kStatusOk);
  // The loaded entry still holds the offset and length it read while the file was whole. With 200
  // bytes left, 4000 cannot be copied, so the shortfall comes to light during the installation,
  // and no cut file may stay behind.
  std::filesystem::resize_file(path, 200);
  listener.heard.clear();
  installation = std::make_unique<CKV3PackageInstallation>(package.get(), &listener);
  ASSERT_EQ(installation->Start(), kStatusOk);
  const std::vector<LogLine> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].detail, Note(PackageFileNote::kNoBytes));
  EXPECT_FALSE(std::filesystem::exists(Stickers() + "/G/big.kst"));
}

// An entry whose bytes chunk claims more than its entry holds spoils only itself: the package
// loads, the whole entries around it install byte for byte, the damaged ones get their line and
// write nothing, and the record lists what was installed.
TEST_F(InstallStand, ADamagedEntrySpoilsOnlyItself) {
  struct Damage {
    const char* what;
    uint64_t length;  // 0: one byte past the entry; 1: one byte past the file
  };
  // ~0ull and ~0ull - 11 are the bit patterns of -1 and -12 as signed 64-bit values. 0 and 1 are
  // not lengths but marks, which the loop below replaces once it knows where the entry's bytes
  // are.
  const Damage damages[] = {
      {"2^32", 1ull << 32},          {"2^31", 1ull << 31}, {"-1", ~0ull},
      {"-12", ~0ull - 11},           {"2^63", 1ull << 63}, {"one byte past the entry", 0},
      {"one byte past the file", 1},
  };
  CKV3PackageWriter writer;
  writer.SetName(Text("Mixed"));
  const int32_t g = writer.AddGroup(1, Text("G"));
  ASSERT_EQ(writer.AddBytes(g, Text("a.kst"), "GOOD-A", 6), kStatusOk);
  for (size_t i = 0; i < std::size(damages); ++i) {
    // The marker serves to find the entry's bytes in the finished file. The numbers run from 0 to
    // 6, one digit each, so no marker is the beginning of another.
    const std::string marker = "DAMAGED-" + std::to_string(i);
    ASSERT_EQ(
        writer.AddBytes(g, Text("d" + std::to_string(i) + ".kst"), marker.data(), marker.size()),
        kStatusOk);
  }
  ASSERT_EQ(writer.AddBytes(g, Text("z.kst"), "GOOD-Z", 6), kStatusOk);
  std::string bytes = ReadFile(WritePackage(writer));
  // The damage: each damaged entry's bytes chunk is given the length of its row.
  for (size_t i = 0; i < std::size(damages); ++i) {
    const std::string marker = "DAMAGED-" + std::to_string(i);
    const size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // The eight bytes directly before an entry's bytes are the length of their chunk; the check
    // keeps the write below from starting before the front of the string.
    ASSERT_GE(at, 8u);
    uint64_t length = damages[i].length;
    // DAMAGED-0 has nine characters, so the claimed length becomes 10.
    if (length == 0) length = marker.size() + 1;
    if (length == 1) length = bytes.size() - at + 1;
    // The length is stored with its lowest byte first: 10 is written as 0A and seven zero bytes.
    // Bytes are overwritten in place, so the positions of the other entries do not move.
    for (int b = 0; b < 8; ++b) bytes[at - 8 + b] = static_cast<char>((length >> (8 * b)) & 0xFF);
  }
  // And one made byte by byte by another maker: its path, then bytes past the end of the file.
  ChunkBytes tail;
  tail.U32(0, 1).TextChunk(1, "G").Nested(
      3, ChunkBytes().TextChunk(0, "t.kst").Header(1, 1u << 20).Raw("abc"));
  const std::string path = WriteBytes(bytes + ChunkBytes().Nested(6, tail).data);
  const TreeSnapshot before = SnapshotTree(root);

  gCStatus loaded = kStatusCreateFailed;
  const std::vector<LogLine> lines = Install(path, &loaded);
  ASSERT_EQ(loaded, kStatusOk);
  ASSERT_EQ(package->Groups().Count(), 2);
  ASSERT_EQ(package->Groups()[0]->Entries().Count(), static_cast<int32_t>(std::size(damages)) + 2);
  // Seven damaged entries and five more lines: two titles, a.kst, z.kst and t.kst. Damaged entry i
  // therefore stands at line i + 2.
  ASSERT_EQ(lines.size(), std::size(damages) + 5);
  EXPECT_EQ(lines[0].kind, 0u);
  EXPECT_EQ(lines[1].name, "a.kst");
  EXPECT_EQ(lines[1].kind, 1u);
  for (size_t i = 0; i < std::size(damages); ++i) {
    SCOPED_TRACE(damages[i].what);
    const LogLine& line = lines[i + 2];
    EXPECT_EQ(line.kind, 2u);
    EXPECT_EQ(line.name, "d" + std::to_string(i) + ".kst");
    EXPECT_EQ(line.detail, Note(PackageFileNote::kNoBytes));
  }
  EXPECT_EQ(lines[std::size(damages) + 2].name, "z.kst");
  EXPECT_EQ(lines[std::size(damages) + 2].kind, 1u);
  EXPECT_EQ(lines[std::size(damages) + 3].kind, 0u);
  EXPECT_EQ(lines[std::size(damages) + 4].name, "t.kst");
  EXPECT_EQ(lines[std::size(damages) + 4].detail, Note(PackageFileNote::kNoBytes));
  EXPECT_EQ(FinishCode(), 4);
  EXPECT_EQ(ReadFile(Stickers() + "/G/a.kst"), "GOOD-A");
  EXPECT_EQ(ReadFile(Stickers() + "/G/z.kst"), "GOOD-Z");
  // The second group installed nothing, so the record has no title for it, although the log has
  // one.
  const std::vector<std::string> record = RecordOf();
  EXPECT_EQ(record, (std::vector<std::string>{">" + lines[0].name, Stickers() + "/G/a.kst",
                                              Stickers() + "/G/z.kst"}));
  std::vector<std::string> changed = ChangedPaths(before, SnapshotTree(root));
  // Sorted so that the comparison does not depend on the order in which ChangedPaths gives them.
  // New folders count as changes, each with an item of its own.
  std::sort(changed.begin(), changed.end());
  const std::string recordPath =
      "data/Kolvane/Content/Packages/" + Utf8(package->GetIdentifierText());
  EXPECT_EQ(changed,
            (std::vector<std::string>{
                "data/Kolvane", "data/Kolvane/Content", "data/Kolvane/Content/Packages", recordPath,
                "data/Kolvane/Content/Stickers", "data/Kolvane/Content/Stickers/G",
                "data/Kolvane/Content/Stickers/G/a.kst", "data/Kolvane/Content/Stickers/G/z.kst"}));
}

// A text ends at its zero character: what a maker hides after it names nothing here.
TEST_F(InstallStand, PackageTextsEndAtTheirZeroCharacter) {
  // Texts are stored as UTF-16 with the low byte first, so the two zero bytes are one zero
  // character, and the closing six are a carriage return, a line feed and another zero. Their
  // length is given because std::string would otherwise stop at the first zero byte.
  const auto hidden = [](const std::string& shown, const std::string& after) {
    return ChunkBytes::Utf16(shown) + std::string(2, '\0') + ChunkBytes::Utf16(after) +
           std::string("\r\0\n\0\0\0", 6);
  };
  ChunkBytes plain;
  // Taken whole, this path would be reduced to the x after its last slash; cut at the zero it is
  // evil.png. That is why the tree is searched for x afterwards.
  plain.U32(0, 1).TextChunk(1, "G").Nested(
      3, ChunkBytes().Chunk(0, hidden("evil.png", "../../x")).Chunk(1, "EVIL"));
  ChunkBytes named;
  // The hidden part would add .. levels, which are refused, so an installed h.kst shows that the
  // name ended at H.
  named.U32(0, 1).Chunk(1, hidden("H", ":..:..")).Nested(3, ChunkBytes::Entry("h.kst", "H"));
  ChunkBytes bytes = ChunkBytes::Package();
  bytes.Chunk(2, hidden("Garden", "junk")).Nested(6, plain).Nested(6, named);
  const std::string path = WriteBytes(bytes.data);
  const TreeSnapshot before = SnapshotTree(root);

  const std::vector<LogLine> lines = Install(path);
  EXPECT_EQ(Utf8(package->GetName()), "Garden");
  ASSERT_EQ(package->Groups().Count(), 2);
  EXPECT_EQ(Utf8(package->Groups()[1]->GetName()), "H");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].name, "evil.png");
  EXPECT_EQ(lines[1].kind, 1u);
  EXPECT_EQ(lines[3].name, "h.kst");
  EXPECT_EQ(lines[3].kind, 1u);
  EXPECT_EQ(FinishCode(), 3);
  EXPECT_EQ(ReadFile(Stickers() + "/G/evil.png"), "EVIL");
  EXPECT_EQ(ReadFile(Stickers() + "/H/h.kst"), "H");
  std::string recordName;
  EXPECT_EQ(RecordOf(&recordName),
            (std::vector<std::string>{">" + lines[0].name, Stickers() + "/G/evil.png",
                                      ">" + lines[2].name, Stickers() + "/H/h.kst"}));
  EXPECT_EQ(recordName, "Garden");
  const TreeSnapshot after = SnapshotTree(root);
  EXPECT_TRUE(Named(after, "x").empty());
  for (const std::string& p : ChangedPaths(before, after))
    EXPECT_EQ(p.rfind("data/Kolvane", 0), 0u) << p;
}

// Two entries of one name, or two groups of one folder, write one file: the later bytes are
// what stays, after the question, and the record lists the file and its group once.
TEST_F(InstallStand, AFileWrittenTwiceIsRecordedOnce) {
  CKV3PackageWriter writer;
  const int32_t first = writer.AddGroup(1, Text("G"));
  const int32_t again = writer.AddGroup(1, Text("G"));
  ASSERT_EQ(writer.AddBytes(first, Text("a.kst"), "ONE", 3), kStatusOk);
  ASSERT_EQ(writer.AddBytes(first, Text("a.kst"), "TWO", 3), kStatusOk);
  ASSERT_EQ(writer.AddBytes(again, Text("a.kst"), "THREE", 5), kStatusOk);
  ASSERT_EQ(writer.AddBytes(again, Text("b.kst"), "B", 1), kStatusOk);
  const std::string path = WritePackage(writer);
  const TreeSnapshot before = SnapshotTree(root);
  // The second a.kst finds the first already in place, so the installation stops with two lines,
  // the title and one file. The messages are not cleared before the answer, so Lines later returns
  // the whole log.
  std::vector<LogLine> lines = Install(path);
  ASSERT_TRUE(installation->IsWaiting()) << "the second a.kst asks first";
  ASSERT_EQ(lines.size(), 2u);
  Answer(1);
  EXPECT_TRUE(installation->IsFinished());
  lines = Lines();
  // Title, a.kst, a.kst replaced, title, a.kst replaced, b.kst. The one answer also covers the
  // third a.kst, which comes from the other group.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1].kind, 1u);
  EXPECT_EQ(lines[2].detail, Note(PackageFileNote::kReplaced));
  EXPECT_EQ(lines[4].detail, Note(PackageFileNote::kReplaced));
  EXPECT_EQ(lines[5].name, "b.kst");
  EXPECT_EQ(ReadFile(Stickers() + "/G/a.kst"), "THREE");
  EXPECT_EQ(ReadFile(Stickers() + "/G/b.kst"), "B");
  const std::vector<std::string> expected{">" + lines[0].name, Stickers() + "/G/a.kst",
                                          Stickers() + "/G/b.kst"};
  EXPECT_EQ(installation->RecordLines().Count(), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(RecordOf(), expected);
  const std::vector<std::string> changed = ChangedPaths(before, SnapshotTree(root));
  for (const std::string& p : changed) EXPECT_EQ(p.rfind("data/Kolvane", 0), 0u) << p;
  // A default directory_iterator is the end, so the distance is the number of items in the folder:
  // two, with no temporary file left over.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Stickers() + "/G"),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(InstallStand, AFullDiskLeavesNoPartialFile) {
  CKV3PackageWriter writer;
  const int32_t g = writer.AddGroup(1, Text("G"));
  ASSERT_EQ(writer.AddBytes(g, Text("big.kst"), std::string(1 << 16, 'b').data(), 1 << 16),
            kStatusOk);
  ASSERT_EQ(writer.AddBytes(g, Text("small.kst"), "s", 1), kStatusOk);
  const std::string path = WritePackage(writer);
  std::filesystem::create_directories(Stickers() + "/G");
  installation.reset();
  package = std::make_unique<CKV3PackageFile>();
  ASSERT_EQ(package->Load(gCFPath(Text(path))), kStatusOk);
  installation = std::make_unique<CKV3PackageInstallation>(package.get(), &listener);
  // A file size limit stands in for a full disk: writes past it fail as they would.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error that
  // the installation can handle.
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Just the soft limit is lowered, since a process without privileges could not raise the hard
  // limit again. big.kst has 65536 bytes and goes past 4096; small.kst with its one byte does not.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The status is kept and checked after the limit is back. An ASSERT that failed in between would
  // return with the limit still set, and later tests in the process could not write larger files.
  const gCStatus started = installation->Start();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_EQ(started, kStatusOk);
  const std::vector<LogLine> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].detail, Note(PackageFileNote::kWriteFailed));
  // The failure of one file does not end the installation: the file after it still goes in.
  EXPECT_EQ(lines[2].kind, 1u);
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(Stickers() + "/G"))
    left.push_back(item.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"small.kst"});
  EXPECT_EQ(FinishCode(), 4);
}

// Language files go to the user's own language folder, never the program's; a file already
// there waits for the question, which the package owns.
TEST_F(InstallStand, LanguageFilesGoToTheUsersLanguageFolder) {
  std::filesystem::create_directories(program + "Resources/Languages/EN");
  std::ofstream(program + "Resources/Languages/EN/system.bsf") << "program strings";
  CKV3PackageWriter writer;
  writer.SetName(Text("German"));
  const int32_t g = writer.AddGroup(0, Text("DE"));
  ASSERT_EQ(writer.AddBytes(g, Text("system.bsf"), "NEU", 3), kStatusOk);
  ASSERT_EQ(writer.AddBytes(g, Text("eula.txt"), "LIZENZ", 6), kStatusOk);
  const std::string path = WritePackage(writer);
  const TreeSnapshot program0 = SnapshotTree(program);

  std::vector<LogLine> lines = Install(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name, "Languages - DE");
  EXPECT_EQ(ReadFile(userData + "/Languages/DE/system.bsf"), "NEU");
  EXPECT_EQ(FinishCode(), 3);
  EXPECT_TRUE(ChangedPaths(program0, SnapshotTree(program)).empty());

  struct AnswerCase {
    int64_t answer;
    std::string after;
  };
  const AnswerCase answers[] = {{0, "OLD"}, {2, "OLD"}, {1, "NEU"}};
  for (const AnswerCase& c : answers) {
    SCOPED_TRACE(c.answer);
    std::filesystem::remove(userData + "/Languages/DE/system.bsf");
    std::ofstream(userData + "/Languages/DE/system.bsf") << "OLD";
    // The inode is noted to tell a rename from writing into the old file, since the contents would
    // be the same either way. The old file still exists while the new one is made, so the two
    // numbers cannot be equal.
    struct stat oldInfo {};
    ASSERT_EQ(stat((userData + "/Languages/DE/system.bsf").c_str(), &oldInfo), 0);
    listener.heard.clear();
    host.commands.clear();
    CKV3YesNoDialogSetup asked;
    // The fields are copied while the command runs, so the checks after it need not rely on the
    // parameters still being there. Returning 0 stands for a question box that opened.
    host.answer = [&](uint32_t id, void* parameters, gCCmdTarget*) -> uint32_t {
      if (id == 0xB2DFA19Du) {
        asked.questionId = static_cast<CKV3YesNoDialogSetup*>(parameters)->questionId;
        asked.owner = static_cast<CKV3YesNoDialogSetup*>(parameters)->owner;
        asked.questionText = static_cast<CKV3YesNoDialogSetup*>(parameters)->questionText;
      }
      return 0;
    };
    lines = Install(path);
    ASSERT_EQ(host.commands, std::vector<uint32_t>{0xB2DFA19Du});
    EXPECT_EQ(asked.questionId, kPackageReplaceQuestion);
    EXPECT_EQ(asked.owner, package.get());
    EXPECT_NE(Utf8(asked.questionText).find("system.bsf"), std::string::npos);
    EXPECT_TRUE(installation->IsWaiting());
    EXPECT_EQ(lines.size(), 1u) << "the group's line, then the question";
    Answer(c.answer);
    host.answer = nullptr;
    EXPECT_EQ(ReadFile(userData + "/Languages/DE/system.bsf"), c.after);
    EXPECT_FALSE(installation->IsWaiting());
    EXPECT_TRUE(installation->IsFinished());
    if (c.answer == 1) {
      struct stat newInfo {};
      ASSERT_EQ(stat((userData + "/Languages/DE/system.bsf").c_str(), &newInfo), 0);
      EXPECT_NE(newInfo.st_ino, oldInfo.st_ino) << "a new file renamed over the old one";
      EXPECT_EQ(FinishCode(), 3);
      lines = Lines();
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[1].detail, Note(PackageFileNote::kReplaced));
      // The second file was there too: the one answer covered it.
      EXPECT_EQ(lines[2].detail, Note(PackageFileNote::kReplaced));
    } else {
      EXPECT_EQ(FinishCode(), static_cast<int64_t>(kFinishClose));
    }
    EXPECT_TRUE(ChangedPaths(program0, SnapshotTree(program)).empty());
  }
  // Without a question box nothing is replaced.
  std::ofstream(userData + "/Languages/DE/system.bsf", std::ios::trunc) << "OLD";
  listener.heard.clear();
  // A result other than 0 stands for a box that did not open. The installation must not wait for
  // an answer that cannot come: it goes on, keeps the old file and says so in the log.
  host.answer = [](uint32_t, void*, gCCmdTarget*) -> uint32_t { return 24; };
  lines = Install(path);
  host.answer = nullptr;
  EXPECT_EQ(ReadFile(userData + "/Languages/DE/system.bsf"), "OLD");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].detail, Note(PackageFileNote::kKept));
}

TEST_F(InstallStand, ASecondInstallReplacesTheRecord) {
  CKV3PackageWriter writer;
  writer.SetName(Text("First"));
  const int32_t g = writer.AddGroup(1, Text("G"));
  ASSERT_EQ(writer.AddBytes(g, Text("a.kst"), "A", 1), kStatusOk);
  const std::string path = WritePackage(writer);
  (void)Install(path);
  const std::string record = Utf8(installation->RecordPath());
  ASSERT_FALSE(record.empty());
  // With the file still in place the second install would stop and ask.
  std::filesystem::remove(Stickers() + "/G/a.kst");
  // One writer keeps one identifier, so the renamed package gets the same record name. The second
  // write goes to the same file as the first, which is why path is used again below.
  writer.SetName(Text("Second"));
  (void)WritePackage(writer);
  listener.heard.clear();
  (void)Install(path);
  EXPECT_EQ(Utf8(installation->RecordPath()), record);
  gCFile file;
  gCFPath recordPath(Text(record));
  ASSERT_EQ(file.OpenExisting(&recordPath, FileAccessMode::kRead), kStatusOk);
  gCString name;
  ASSERT_EQ(CKV3PackageFile::ReadInfo(&file, &name, nullptr, nullptr, nullptr, nullptr), kStatusOk);
  (void)file.Close();
  EXPECT_EQ(Utf8(name), "Second");
  // One item in the folder: the old record was replaced, not joined by a second.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(userData + "/Content/Packages"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(InstallStand, RescanHookHearsTheKindsThatWereInstalled) {
  // The hook's lambda captures nothing, so the list is static to be reachable from it. It then
  // keeps its contents from one run to the next and has to be cleared first.
  static std::vector<uint32_t> kinds;
  kinds.clear();
  SetPackageRescanHook([](uint32_t kind, uint32_t) { kinds.push_back(kind); });
  CKV3PackageWriter writer;
  const int32_t a = writer.AddGroup(1, Text("A"));
  const int32_t b = writer.AddGroup(3, Text("B"));
  const int32_t c = writer.AddGroup(1, Text("C"));
  // The name .. gives no folder, so d.ksw is not installed and kind 4 is not reported.
  const int32_t bad = writer.AddGroup(4, Text(".."));
  ASSERT_EQ(writer.AddBytes(a, Text("a.kst"), "A", 1), kStatusOk);
  ASSERT_EQ(writer.AddBytes(b, Text("b.png"), "B", 1), kStatusOk);
  ASSERT_EQ(writer.AddBytes(c, Text("c.kst"), "C", 1), kStatusOk);
  ASSERT_EQ(writer.AddBytes(bad, Text("d.ksw"), "D", 1), kStatusOk);
  (void)Install(WritePackage(writer));
  SetPackageRescanHook(nullptr);
  // Groups A and C are both of kind 1, yet the hook hears that kind once.
  EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 3}));
}

}  // namespace
}  // namespace pkgtest
