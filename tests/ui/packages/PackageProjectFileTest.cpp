// The package creator's project file: its version, its chunks as the creator hears them, the
// group texts, damaged lengths that end the walk, the writer's round trip and the list of
// missing files.
#include "PackageTestSupport.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/image/CImage.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/PackageFromProject.h"
#include "ui/packages/PackageProjectFile.h"

namespace pkgtest {
namespace {

// What the creator would be told, as lines.
class ProjectLines final : public PackageProjectSink {
 public:
  void OnPreview(CImage& image) override {
    lines.push_back("preview " + std::to_string(image.GetWidth()) + "x" +
                    std::to_string(image.GetHeight()));
  }
  void OnText(PackageProjectChunkType type, const gCString& text) override {
    lines.push_back("text" + std::to_string(static_cast<uint32_t>(type)) + " " + Utf8(text));
  }
  // The line is recorded before the answer is given, so a refused group still shows up in the list
  // and a test can tell refusal from a group that was never reported.
  bool OnGroup(uint32_t kind, const gCString& name, uint32_t tool) override {
    lines.push_back("group " + std::to_string(kind) + " " + Utf8(name) + " " +
                    std::to_string(tool));
    return acceptGroups;
  }
  void OnFile(const gCString& path) override { lines.push_back("file " + Utf8(path)); }
  std::vector<std::string> lines;
  bool acceptGroups = true;
};

// A project text chunk: UTF-16 units and the zero unit.
ChunkBytes& ProjectText(ChunkBytes& bytes, uint32_t type, const std::string& text) {
  // The count of 2 is needed: without it the literal would end at its first zero and add nothing.
  // "x" becomes a payload of four bytes, two for the letter and two for the zero unit.
  return bytes.Chunk(type, ChunkBytes::Utf16(text) + std::string("\0\0", 2));
}

// Gives back what the sink heard even when the read fails, so a test can check both the status and
// how far the walk came.
std::vector<std::string> Read(const std::string& data, gCStatus* status = nullptr) {
  gCMemFile stream;
  EXPECT_EQ(stream.WriteBytes(data.data(), data.size()), kStatusOk);
  EXPECT_EQ(stream.Rewind(), kStatusOk);
  ProjectLines lines;
  const gCStatus read = ReadPackageProject(stream, lines);
  if (status != nullptr) *status = read;
  return lines.lines;
}

uint32_t Version(const std::string& data) {
  gCMemFile stream;
  EXPECT_EQ(stream.WriteBytes(data.data(), data.size()), kStatusOk);
  // The stream is passed as the write left it, without the rewind that Read does, so the lookup
  // has to find the first chunk by itself.
  return GetPackageProjectVersion(stream);
}

using PackageProjectFileTest = PackageStand;

TEST_F(PackageProjectFileTest, TheVersionIsLookedForAmongTheFirstFiveChunks) {
  // Four texts put the version in fifth place, the last one looked at; five texts push it to sixth
  // place and out of sight.
  ChunkBytes fifth, sixth;
  for (int i = 0; i < 4; ++i) ProjectText(fifth, 1, "x");
  for (int i = 0; i < 5; ++i) ProjectText(sixth, 1, "x");
  fifth.U32(6, 2);
  sixth.U32(6, 3);
  EXPECT_EQ(Version(fifth.data), 2u);
  EXPECT_EQ(Version(sixth.data), kNoPackageProjectVersion) << "a sixth version chunk is not seen";
  EXPECT_EQ(Version(ChunkBytes().U32(6, 3).data), 3u);
  EXPECT_EQ(Version(std::string()), kNoPackageProjectVersion);
  // The header promises two bytes of payload and the data stops right after it.
  EXPECT_EQ(Version(ChunkBytes().Header(6, 2).data), kNoPackageProjectVersion)
      << "a length that ends the data is no chunk";
}

TEST_F(PackageProjectFileTest, ChunksReachTheCreatorInFileOrder) {
  // The project file stores the tool's id, but the creator hears the command, so the expected line
  // is built with the same mapping.
  const std::string soft = std::to_string(ToolIdToCommand(4916));
  ChunkBytes bytes;
  bytes.U32(6, 2);
  ProjectText(bytes, 5, "/early/file.kst");  // before any group: ignored
  // The blanks, the tab and the line end around the name are trimmed; the creator hears just
  // "Garden".
  ProjectText(bytes, 1, " \tGarden\r\n");
  ProjectText(bytes, 2, "Anna");
  ProjectText(bytes, 3, "Words");
  // The payload goes on after the zero unit, but the text ends there. A second name chunk is
  // reported like the first, not merged or dropped.
  bytes.Chunk(1,
              ChunkBytes::Utf16("Cut") + std::string("\0\0", 2) + ChunkBytes::Utf16("after zero"));
  // The fields are name, kind and tool. This one gives kind 2 and the command for tool 4916.
  ProjectText(bytes, 4, "Soft|2|4916");
  ProjectText(bytes, 5, "/a/soft.kpr");
  ProjectText(bytes, 4, "Two|fields");  // not three fields: the group stays
  ProjectText(bytes, 5, "/a/second.kpr");
  // The kind may be written in hexadecimal: 0x4 is heard as 4. The tool is heard as 7, the number
  // in the text.
  ProjectText(bytes, 4, "Hex|0x4|7");
  ProjectText(bytes, 5, "/s/warm.ksw");
  bytes.Chunk(99, "skipped");
  // The version, the early file, the two-field group and the unknown chunk 99 leave no line, and
  // second.kpr still follows under Soft.
  const std::vector<std::string> expected = {
      "text1 Garden",       "text2 Anna",           "text3 Words",
      "text1 Cut",          "group 2 Soft " + soft, "file /a/soft.kpr",
      "file /a/second.kpr", "group 4 Hex 7",        "file /s/warm.ksw",
  };
  gCStatus status = kStatusFailure;
  EXPECT_EQ(Read(bytes.data, &status), expected);
  EXPECT_EQ(status, kStatusOk);
}

TEST_F(PackageProjectFileTest, FilesOfAGroupTheCreatorRefusedGoNowhere) {
  ChunkBytes bytes;
  ProjectText(bytes, 4, "G|1|0");
  ProjectText(bytes, 5, "/x.kst");
  gCMemFile stream;
  ASSERT_EQ(stream.WriteBytes(bytes.data.data(), bytes.data.size()), kStatusOk);
  ProjectLines lines;
  lines.acceptGroups = false;
  ASSERT_EQ(ReadPackageProject(stream, lines), kStatusOk);
  EXPECT_EQ(lines.lines, std::vector<std::string>{"group 1 G 0"});
}

// Each case pairs the lines heard before the walk stopped with its status. A bad length or a cut
// header ends the walk with success, while content that cannot be used makes it fail.
TEST_F(PackageProjectFileTest, DamagedLengthsEndTheWalkWithoutReadingAgain) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    gCStatus status;
  };
  ChunkBytes wrap;
  ProjectText(wrap, 1, "Before");
  // The length is 2^64 - 12. Added to the 12 bytes of the header it wraps to 0, so a careless step
  // would land on this same chunk again and never finish. "zz" must be heard exactly once.
  wrap.Header(1, 0xFFFFFFFFFFFFFFF4ull).Raw(ChunkBytes::Utf16("zz"));
  ChunkBytes huge;
  ProjectText(huge, 1, "Before");
  // 2^63 has only the top bit set and turns negative in a signed 64-bit number. The ten bytes that
  // are present are still read as the group.
  huge.Header(4, 1ull << 63).Raw(ChunkBytes::Utf16("G|1|0"));
  ChunkBytes image;
  ProjectText(image, 1, "Before");
  image.Chunk(0, "not an image");
  ChunkBytes longText;
  // 5000 letters and the zero unit make 10002 bytes. The text is refused whole, not cut short, so
  // no line is heard.
  ProjectText(longText, 1, std::string(5000, 'n'));
  const Case cases[] = {
      {"a length that would wrap", wrap.data, {"text1 Before", "text1 zz"}, kStatusOk},
      {"a group of length 2^63", huge.data, {"text1 Before", "group 1 G 0"}, kStatusOk},
      {"a preview that does not decode", image.data, {"text1 Before"}, kStatusCreateFailed},
      {"a text longer than a package's", longText.data, {}, kStatusCreateFailed},
      {"three bytes", std::string("\1\0\0", 3), {}, kStatusOk},
  };
  for (const Case& c : cases) {
    gCStatus status = kStatusFailure;
    EXPECT_EQ(Read(c.bytes, &status), c.lines) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }
}

TEST_F(PackageProjectFileTest, WhatIsWrittenIsReadBack) {
  CImage preview(6, 4);
  PackageProject project;
  project.name = Text("Garden");
  project.byline = Text("Anna");
  project.description = Text("Flowers");
  // The project holds only a pointer, so the image has to outlive the save.
  project.preview = &preview;
  // The tool is given as a command. Reading maps ids to commands, so getting the same command back
  // shows that the writer stored a value the reader can map. The listed files are never created
  // here: saving needs only their paths.
  project.groups.push_back({Text("Soft"), 2, ToolIdToCommand(4916), {Text("/p/soft.kpr")}});
  project.groups.push_back({Text("Spring"), 1, 0, {Text("/s/a.kst"), Text("/s/b.kst")}});
  const std::string path = inbox + "/garden.kpp";
  ASSERT_EQ(SavePackageProject(Text(path), project), kStatusOk);
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(Version(bytes), 2u);
  // The type is stored low byte first, so 6 reads as 6, 0, 0, 0.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\6\0\0\0", 4)) << "the version chunk first";
  const std::vector<std::string> expected = {
      "text1 Garden",
      "text2 Anna",
      "text3 Flowers",
      "preview 6x4",
      "group 2 Soft " + std::to_string(ToolIdToCommand(4916)),
      "file /p/soft.kpr",
      "group 1 Spring 0",
      "file /s/a.kst",
      "file /s/b.kst",
  };
  EXPECT_EQ(Read(bytes), expected);
}

TEST_F(PackageProjectFileTest, TheMissingFilesListIsItsHeaderAndOnePathALine) {
  gCArray<gCString> paths;
  ASSERT_EQ(paths.Add(Text("/a/gone.kst")), kStatusOk);
  ASSERT_EQ(paths.Add(Text("/b/lost.png")), kStatusOk);
  const std::string path = inbox + "/missing.txt";
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the save, which must replace it and not append to it.
  std::ofstream(path) << "old list";
  ASSERT_EQ(SaveMissingFilesList(Text(path), Text("Missing:"), paths), kStatusOk);
  // The comparison is exact: UTF-16 with no byte order mark, and a CR LF after the last path too.
  EXPECT_EQ(ReadFile(path), ChunkBytes::Utf16("Missing:\r\n/a/gone.kst\r\n/b/lost.png\r\n"));
}

TEST_F(PackageProjectFileTest, ThePackageOfAProjectInstallsItsFilesByteForByte) {
  std::filesystem::create_directories(inbox + "/maker/deep");
  const std::string rose = inbox + "/maker/rose.kst";
  const std::string leaf = inbox + "/maker/deep/leaf.kst";
  // The count of 7 keeps the bytes after the embedded zero, which a plain literal would lose.
  std::ofstream(rose, std::ios::binary) << std::string("ROSE\0\1\2", 7);
  // 70000 bytes is more than a 16-bit length can hold (65535), so a size cut to 16 bits would show
  // in the comparison.
  std::ofstream(leaf, std::ios::binary) << std::string(70000, 'l');
  PackageProject project;
  project.name = Text("Garden");
  project.groups.push_back({Text("Spring"), 1, 0xFFFFFFFFu, {Text(rose), Text(leaf)}});
  const std::string path = inbox + "/garden.kpk";
  ASSERT_EQ(WritePackageFromProject(Text(path), project), kStatusOk);
  CKV3PackageFile package;
  ASSERT_EQ(package.Load(gCFPath(Text(path))), kStatusOk);
  EXPECT_EQ(Utf8(package.GetName()), "Garden");
  // The installation is given a pointer to the package, which is declared first and so is
  // destroyed after it.
  CKV3PackageInstallation installation(&package, nullptr);
  ASSERT_EQ(installation.Start(), kStatusOk);
  EXPECT_EQ(installation.GetCounter(), 2u);
  // Kind 1 goes to Stickers, in a folder named after the group. The maker's own folders are
  // dropped: leaf.kst came from maker/deep and lands beside rose.kst.
  const std::string folder = userData + "/Content/Stickers/Spring/";
  // ReadFile gives an empty string for a file it cannot open, and the sources are not empty, so
  // equality also proves that the installed file exists.
  EXPECT_EQ(ReadFile(folder + "rose.kst"), ReadFile(rose));
  EXPECT_EQ(ReadFile(folder + "leaf.kst"), ReadFile(leaf));

  // A file of the project that is gone writes nothing.
  project.groups[0].files.push_back(Text(inbox + "/maker/gone.kst"));
  const std::string second = inbox + "/second.kpk";
  // The first two files are still there and could be packed, yet the one missing file fails the
  // whole write and leaves no partial package behind.
  EXPECT_EQ(WritePackageFromProject(Text(second), project), kStatusFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(second));
}

}  // namespace
}  // namespace pkgtest
