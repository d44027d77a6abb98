// The package file: recognising it, reading its chunks as they come, the tool mapping, the
// identifier rules and the group titles; packages by our writer read back whole.
#include <cstring>

#include "PackageTestSupport.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "ui/packages/CKV3PackageFile.h"

namespace pkgtest {
namespace {

using Check = std::function<void(const CKV3PackageFile&)>;

// One row of the load table: the bytes go into a fresh CKV3PackageFile, Load must return the given
// status, and the check then looks at what the object holds. Both are needed, since a damaged
// chunk may be passed over with kStatusOk and show up just in the fields.
struct LoadCase {
  const char* what;
  ChunkBytes bytes;
  gCStatus status;
  // Rows whose load must fail pass nullptr, which makes the function empty; the loop tests for
  // that, because calling an empty std::function throws.
  Check check;
};

// Uses EXPECT because the fatal ASSERT macros of GoogleTest need a function that returns void. The
// stream is a local and is gone when the caller looks at the package, so a check can read fields,
// offsets and lengths but not go back to the bytes.
gCStatus LoadBytes(const std::string& bytes, CKV3PackageFile* package) {
  gCMemFile stream;
  EXPECT_EQ(stream.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  return package->Load(&stream);
}

bool IsPackageBytes(const std::string& bytes) {
  gCMemFile stream;
  EXPECT_EQ(stream.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  return CKV3PackageFile::IsPackageFile(stream);
}

// Builds a group of kind 2, the kind whose tool is mapped on reading. With kindFirst false the
// kind is written after the tool, so a reader that takes chunks in file order meets the tool
// before it knows how to treat it.
ChunkBytes ToolGroup(uint32_t tool, bool kindFirst = true) {
  ChunkBytes group;
  if (kindFirst) group.U32(0, 2);
  group.TextChunk(1, "Mine").U32(2, tool);
  if (!kindFirst) group.U32(0, 2);
  group.Nested(3, ChunkBytes::Entry("a.kpr", "x"));
  return group;
}

using PackageFileTest = PackageStand;

// The header is compared without regard to case or surrounding blanks, but it must be the whole
// text: one more letter, as in FILES, is refused. The texts of generations 3 and 4 count, that of
// generation 5 does not.
TEST_F(PackageFileTest, HeaderIsFoundAmongTheFirstEightChunksInAnyCase) {
  struct Case {
    const char* what;
    std::string bytes;
    bool package;
  };
  // Eight filler chunks push the header to place nine, one past the last place searched. The other
  // buffer has seven, which puts it at place eight, so the bound is tested from both sides.
  ChunkBytes ninth;
  for (int i = 0; i < 8; ++i) ninth.U32(9, 0);
  ninth.TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE");
  ChunkBytes eighth;
  for (int i = 0; i < 7; ++i) eighth.U32(9, 0);
  eighth.TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE");
  // The three zero bytes are given with their length, since a plain literal would end at its first
  // zero and make an empty string. Header(0, 64) announces 64 bytes with none behind it, so there
  // is no text to compare.
  const Case cases[] = {
      {"lower case with blanks",
       ChunkBytes().TextChunk(0, "  kolvane 4 resource package file \t").data, true},
      {"older generation", ChunkBytes().TextChunk(0, "KOLVANE 3 RESOURCE PACKAGE FILE").data, true},
      {"eighth chunk", eighth.data, true},
      {"ninth chunk", ninth.data, false},
      {"other header", ChunkBytes().TextChunk(0, "KOLVANE 5 RESOURCE PACKAGE FILE").data, false},
      {"header with more after it",
       ChunkBytes().TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILES").data, false},
      {"empty stream", std::string(), false},
      {"three bytes", std::string("\0\0\0", 3), false},
      {"length ending at the end", ChunkBytes().Header(0, 64).data, false},
      {"version chunk first",
       ChunkBytes().U32(1, 2).TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE").data, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPackageBytes(c.bytes), c.package) << c.what;
}

TEST_F(PackageFileTest, LoadReadsChunksAsThePackageGivesThem) {
  std::string preview;
  {
    CImage image(4, 3);
    CKV3PackageWriter writer;
    ASSERT_EQ(writer.SetPreview(&image), kStatusOk);
    gCMemFile out;
    ASSERT_EQ(writer.WriteTo(&out), kStatusOk);
    CKV3PackageFile read;
    ASSERT_EQ(read.Load(&out), kStatusOk);
    ASSERT_NE(read.GetPreview(), nullptr);
  }
  const uint32_t tool4900 = ToolIdToCommand(4900);
  // The rows are gathered first and run in one loop at the end. A check that needs a value from an
  // inner loop therefore holds its own copy; a reference would be to a variable that is gone by
  // then.
  std::vector<LoadCase> cases;
  // A version 1 package holds the command itself, not a tool id such as 4900. 0xB2DFA070 lies in
  // the moved range, and adding 6 gives 0xB2DFA076.
  cases.push_back({"version 1 moves old tool commands up by six",
                   ChunkBytes::Package(1).Nested(6, ToolGroup(0xB2DFA070u)), kStatusOk,
                   [](const CKV3PackageFile& p) {
                     ASSERT_EQ(p.Groups().Count(), 1);
                     EXPECT_EQ(p.Groups()[0]->GetTool(), 0xB2DFA076u);
                   }});
  // Both ends of the moved range, and the commands just outside it.
  for (const auto& [old, moved] :
       {std::pair{0xB2DFA069u, 0xB2DFA06Fu}, std::pair{0xB2DFA07Eu, 0xB2DFA084u},
        std::pair{0xB2DFA068u, 0xB2DFA068u}, std::pair{0xB2DFA07Fu, 0xB2DFA07Fu}}) {
    // The range runs from 0xB2DFA069 to 0xB2DFA07E with both ends included: 0x69 + 6 = 0x6F and
    // 0x7E + 6 = 0x84, while 0x68 and 0x7F stay as they are.
    cases.push_back({"version 1 at the ends of the moved range",
                     ChunkBytes::Package(1).Nested(6, ToolGroup(old)), kStatusOk,
                     [moved = moved, old = old](const CKV3PackageFile& p) {
                       SCOPED_TRACE(testing::Message() << std::hex << old);
                       ASSERT_EQ(p.Groups().Count(), 1);
                       EXPECT_EQ(p.Groups()[0]->GetTool(), moved);
                     }});
  }
  cases.push_back({"version 1 keeps other commands",
                   ChunkBytes::Package(1).Nested(6, ToolGroup(0xB2DFA090u)), kStatusOk,
                   [](const CKV3PackageFile& p) {
                     ASSERT_EQ(p.Groups().Count(), 1);
                     EXPECT_EQ(p.Groups()[0]->GetTool(), 0xB2DFA090u);
                   }});
  // The dropped group comes first, so finding the other one at index 0 proves that the walk went
  // on past it.
  cases.push_back({"version 2 tool 4903 is dropped, the package loads",
                   ChunkBytes::Package(2).Nested(6, ToolGroup(4903)).Nested(6, ToolGroup(4900)),
                   kStatusOk, [=](const CKV3PackageFile& p) {
                     ASSERT_EQ(p.Groups().Count(), 1);
                     EXPECT_EQ(p.Groups()[0]->GetTool(), tool4900);
                   }});
  // An id with no command is not an error: the group stays and its tool becomes 0xFFFFFFFF, unlike
  // 4903, whose whole group goes.
  cases.push_back({"version 2 unknown tool", ChunkBytes::Package(2).Nested(6, ToolGroup(4999)),
                   kStatusOk, [](const CKV3PackageFile& p) {
                     ASSERT_EQ(p.Groups().Count(), 1);
                     EXPECT_EQ(p.Groups()[0]->GetTool(), 0xFFFFFFFFu);
                   }});
  cases.push_back({"version 3 keeps the value", ChunkBytes::Package(3).Nested(6, ToolGroup(4900)),
                   kStatusOk, [](const CKV3PackageFile& p) {
                     EXPECT_EQ(p.GetVersion(), 3u);
                     ASSERT_EQ(p.Groups().Count(), 1);
                     EXPECT_EQ(p.Groups()[0]->GetTool(), 4900u);
                   }});
  {
    // A group is mapped when it is read, not when the walk ends. With no version seen yet the
    // rules of version 2 apply, so 4900 becomes its command; the later chunk still sets GetVersion
    // to 1 but does not touch the group again.
    ChunkBytes bytes;
    bytes.TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE").Nested(6, ToolGroup(4900)).U32(1, 1);
    bytes.Chunk(7, std::string(16, '\x05'));
    cases.push_back({"a group before the version chunk is read as version 2", bytes, kStatusOk,
                     [=](const CKV3PackageFile& p) {
                       EXPECT_EQ(p.GetVersion(), 1u);
                       ASSERT_EQ(p.Groups().Count(), 1);
                       EXPECT_EQ(p.Groups()[0]->GetTool(), tool4900);
                     }});
  }
  // The mapping needs the kind at the moment the tool chunk is read. Here the kind arrives
  // afterwards, so 4900 stays 4900, while the kind itself is still stored.
  cases.push_back({"a tool before the kind is stored without mapping",
                   ChunkBytes::Package(2).Nested(6, ToolGroup(4900, false)), kStatusOk,
                   [](const CKV3PackageFile& p) {
                     ASSERT_EQ(p.Groups().Count(), 1);
                     EXPECT_EQ(p.Groups()[0]->GetTool(), 4900u);
                     EXPECT_EQ(p.Groups()[0]->GetKind(), 2u);
                   }});
  for (size_t length : {15u, 17u}) {
    ChunkBytes bytes;
    bytes.TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE").Chunk(7, std::string(length, '\x01'));
    cases.push_back({"identifier of the wrong length", bytes, kStatusCreateFailed, nullptr});
  }
  cases.push_back({"no identifier",
                   ChunkBytes().TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE").TextChunk(2, "x"),
                   kStatusCreateFailed, nullptr});
  {
    ChunkBytes bytes;
    bytes.TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE").Chunk(7, std::string(16, '\0'));
    cases.push_back({"an identifier of zeros", bytes, kStatusCreateFailed, nullptr});
  }
  cases.push_back({"two name chunks: the later wins",
                   ChunkBytes::Package().TextChunk(2, "First").TextChunk(2, " Second "), kStatusOk,
                   [](const CKV3PackageFile& p) { EXPECT_EQ(Utf8(p.GetName()), "Second"); }});
  cases.push_back({"a last length field ending at the end is ignored",
                   ChunkBytes::Package().TextChunk(3, "Maker").Header(2, 40), kStatusOk,
                   [](const CKV3PackageFile& p) {
                     EXPECT_EQ(Utf8(p.GetByline()), "Maker");
                     EXPECT_TRUE(p.GetName().IsEmpty());
                   }});
  // Read as a chunk, either would change the package: a name of no bytes over the one before,
  // an identifier of 16 bytes that are not there.
  cases.push_back({"a last name's length field ending at the end keeps the name before",
                   ChunkBytes::Package().TextChunk(2, "Kept").Header(2, 40), kStatusOk,
                   [](const CKV3PackageFile& p) { EXPECT_EQ(Utf8(p.GetName()), "Kept"); }});
  cases.push_back({"a last identifier's length field ending at the end is ignored",
                   ChunkBytes::Package().TextChunk(2, "Kept").Header(7, 16), kStatusOk,
                   [](const CKV3PackageFile& p) { EXPECT_EQ(Utf8(p.GetName()), "Kept"); }});
  // Bytes without the header text give kStatusBadParameter. Once the header is recognised, a
  // package that cannot be accepted gives kStatusCreateFailed instead, as in the rows about
  // identifiers.
  cases.push_back(
      {"not a package", ChunkBytes().TextChunk(2, "Name"), kStatusBadParameter, nullptr});
  // These bytes are complete but are no image, and that fails the whole load. The preview in the
  // next row, whose length runs past the end, is treated more mildly: it is passed over and the
  // package loads without one.
  cases.push_back({"a preview that does not decode",
                   ChunkBytes::Package().Chunk(5, "not an image at all"), kStatusCreateFailed,
                   nullptr});
  cases.push_back({"a preview running past the end is skipped",
                   ChunkBytes::Package().TextChunk(2, "P").Header(5, 1000).Raw("abc"), kStatusOk,
                   [](const CKV3PackageFile& p) {
                     EXPECT_EQ(p.GetPreview(), nullptr);
                     EXPECT_EQ(Utf8(p.GetName()), "P");
                   }});
  // 2^63 is one more than the largest signed 64-bit value, so in signed offset arithmetic it would
  // turn negative and could send a walk backwards. It has to end the walk without failing the
  // load.
  cases.push_back({"a group of length 2^63 ends the walk",
                   ChunkBytes::Package().TextChunk(2, "P").Header(6, 1ull << 63).Raw("abcdef"),
                   kStatusOk, [](const CKV3PackageFile& p) { EXPECT_EQ(p.Groups().Count(), 0); }});
  cases.push_back({"unknown chunks are skipped",
                   ChunkBytes::Package().Chunk(99, "zzz").TextChunk(4, "Words"), kStatusOk,
                   [](const CKV3PackageFile& p) { EXPECT_EQ(Utf8(p.GetDescription()), "Words"); }});
  cases.push_back({"a text longer than 4096 units is refused",
                   ChunkBytes::Package().TextChunk(2, std::string(4097, 'n')), kStatusCreateFailed,
                   nullptr});
  cases.push_back({"a text of 4096 units is read",
                   ChunkBytes::Package().TextChunk(2, std::string(4096, 'n')), kStatusOk,
                   [](const CKV3PackageFile& p) { EXPECT_EQ(p.GetName().GetLength(), 4096); }});
  {
    // The bytes chunk claims 500 bytes and five are there. The entry is kept with its path, so
    // that an installation can still name the file it has to refuse.
    ChunkBytes entry;
    entry.TextChunk(0, "a.png").Header(1, 500).Raw("short");
    ChunkBytes group;
    group.U32(0, 1).TextChunk(1, "G").Nested(3, entry);
    cases.push_back({"an entry whose bytes run past the entry keeps its path, not its bytes",
                     ChunkBytes::Package().Nested(6, group), kStatusOk,
                     [](const CKV3PackageFile& p) {
                       ASSERT_EQ(p.Groups().Count(), 1);
                       ASSERT_EQ(p.Groups()[0]->Entries().Count(), 1);
                       const CKV3PackageFileGroupData* read = p.Groups()[0]->Entries()[0];
                       EXPECT_EQ(Utf8(read->GetBaseName()), "a.png");
                       EXPECT_FALSE(read->HasBytes());
                     }});
  }
  {
    // 2^62 still fits a signed 64-bit value, so a test for a negative length would not catch it;
    // the length has to be compared with what is left of the group.
    ChunkBytes group;
    group.U32(0, 1).TextChunk(1, "G").Header(3, 1ull << 62).Raw("xyz");
    cases.push_back({"an entry chunk past the group is skipped",
                     ChunkBytes::Package().Nested(6, group), kStatusOk,
                     [](const CKV3PackageFile& p) {
                       ASSERT_EQ(p.Groups().Count(), 1);
                       EXPECT_EQ(p.Groups()[0]->Entries().Count(), 0);
                     }});
  }
  // Each row gets its own package, so nothing carries over. A failed ASSERT inside a check returns
  // from that lambda alone and the remaining rows still run; the trace then names the row.
  for (const LoadCase& c : cases) {
    CKV3PackageFile package;
    EXPECT_EQ(LoadBytes(c.bytes.data, &package), c.status) << c.what;
    if (c.check) {
      SCOPED_TRACE(c.what);
      c.check(package);
    }
  }
}

TEST_F(PackageFileTest, AnOldToolPresetGroupInstallsIntoItsMovedCommandsFolder) {
  const std::string tool = Utf8(GetCommandName(0xB2DFA076u));
  ASSERT_FALSE(tool.empty());
  const std::string folder = userData + "/Content/Tool Presets/" + tool + "/Mine/";
  // The folder has to exist before Load, which looks for target folders but does not make them.
  std::filesystem::create_directories(folder);
  CKV3PackageFile package;
  ASSERT_EQ(LoadBytes(ChunkBytes::Package(1).Nested(6, ToolGroup(0xB2DFA070u)).data, &package),
            kStatusOk);
  ASSERT_EQ(package.Groups().Count(), 1);
  gCString target;
  package.Groups()[0]->GetTargetFolder().GetPath(&target);
  EXPECT_EQ(Utf8(target), folder);
  // Without its folder the group has no target, yet still loads.
  std::filesystem::remove_all(userData + "/Content/Tool Presets/" + tool);
  // Resolving again forgets the earlier folder. A folder that is not there is no error: the status
  // stays kStatusOk, and IsSet is what tells.
  ASSERT_EQ(package.Groups()[0]->ResolveTargetFolder(), kStatusOk);
  EXPECT_FALSE(package.Groups()[0]->GetTargetFolder().IsSet());
}

// The bound on groups is tested from both sides, 4097 being refused and 4096 accepted. For the
// entries of one group the test shows just that the bound lies below 70000.
TEST_F(PackageFileTest, CountsBeyondTheBoundsRefuseThePackage) {
  ChunkBytes group;
  group.U32(0, 1).TextChunk(1, "G");
  const ChunkBytes entry = ChunkBytes::Entry("a", "");
  for (int i = 0; i < 70000; ++i) group.Nested(3, entry);
  CKV3PackageFile package;
  EXPECT_EQ(LoadBytes(ChunkBytes::Package().Nested(6, group).data, &package), kStatusCreateFailed);

  ChunkBytes many = ChunkBytes::Package();
  ChunkBytes small;
  small.U32(0, 1).TextChunk(1, "G");
  for (int i = 0; i < 4097; ++i) many.Nested(6, small);
  CKV3PackageFile groups;
  EXPECT_EQ(LoadBytes(many.data, &groups), kStatusCreateFailed);
  ChunkBytes enough = ChunkBytes::Package();
  for (int i = 0; i < 4096; ++i) enough.Nested(6, small);
  CKV3PackageFile most;
  EXPECT_EQ(LoadBytes(enough.data, &most), kStatusOk);
  EXPECT_EQ(most.Groups().Count(), 4096);
}

TEST_F(PackageFileTest, WriterAndReaderAgreeOnEveryField) {
  const std::string sourcePath = inbox + "/flowers.kst";
  // The length 11 is given because the text has a zero in the middle; without it the file would
  // hold just the first word. The temporary stream is destroyed at the end of the statement, which
  // closes the file before AddFile is called.
  std::ofstream(sourcePath, std::ios::binary) << std::string("sheet\0bytes", 11);
  CImage preview(8, 6);
  CKV3PackageWriter writer;
  writer.SetName(Text("Garden"));
  writer.SetByline(Text("Anna Maker"));
  writer.SetDescription(Text("Flowers and leaves"));
  ASSERT_EQ(writer.SetPreview(&preview), kStatusOk);
  const int32_t stickers = writer.AddGroup(1, Text("Garden:Spring"));
  const int32_t presets = writer.AddGroup(2, Text("Mine"), 4900);
  ASSERT_EQ(writer.AddFile(stickers, gCFPath(Text(sourcePath))), kStatusOk);
  ASSERT_EQ(writer.AddBytes(stickers, Text("C:\\maker\\folder\\leaf.kst"), "leaf", 4), kStatusOk);
  ASSERT_EQ(writer.AddBytes(presets, Text("soft.kpr"), "", 0), kStatusOk);
  // Group 7 was never added. The writer remembers this failure: the later Write returns the same
  // status, though the files added before it were accepted.
  EXPECT_EQ(writer.AddBytes(7, Text("x"), "", 0), kStatusBadParameter);
  const std::string path = inbox + "/garden.kpk";
  EXPECT_EQ(writer.Write(Text(path)), kStatusBadParameter) << "a bad index given before";

  // A second writer is needed since the first refuses to write. It sets no description, which the
  // check for an empty one below relies on.
  CKV3PackageWriter good;
  good.SetName(Text("Garden"));
  good.SetByline(Text("Anna Maker"));
  ASSERT_EQ(good.SetPreview(&preview), kStatusOk);
  const int32_t g = good.AddGroup(1, Text("Garden:Spring"));
  const int32_t t = good.AddGroup(2, Text("Mine"), 4900);
  ASSERT_EQ(good.AddFile(g, gCFPath(Text(sourcePath))), kStatusOk);
  ASSERT_EQ(good.AddBytes(g, Text("C:\\maker\\folder\\leaf.kst"), "leaf", 4), kStatusOk);
  ASSERT_EQ(good.AddBytes(t, Text("/home/maker/soft.kpr"), "", 0), kStatusOk);
  ASSERT_EQ(good.Write(Text(path)), kStatusOk);

  CKV3PackageFile package;
  ASSERT_EQ(package.Load(gCFPath(Text(path))), kStatusOk);
  EXPECT_EQ(Utf8(package.GetName()), "Garden");
  EXPECT_EQ(Utf8(package.GetByline()), "Anna Maker");
  EXPECT_TRUE(package.GetDescription().IsEmpty());
  EXPECT_EQ(package.GetVersion(), 2u);
  EXPECT_EQ(std::memcmp(package.GetIdentifier(), good.GetIdentifier(), 16), 0);
  EXPECT_EQ(package.GetIdentifierText().GetLength(), 32);
  ASSERT_NE(package.GetPreview(), nullptr);
  EXPECT_EQ(package.GetPreview()->GetWidth(), 8);
  EXPECT_EQ(package.GetPreview()->GetHeight(), 6);
  ASSERT_EQ(package.Groups().Count(), 2);
  const CKV3PackageFileGroup& sheet = *package.Groups()[0];
  EXPECT_EQ(sheet.GetKind(), 1u);
  EXPECT_EQ(Utf8(sheet.GetName()), "Garden:Spring");
  ASSERT_EQ(sheet.Entries().Count(), 2);
  // Only the names travel, never the maker's folders.
  EXPECT_EQ(Utf8(sheet.Entries()[0]->GetPathText()), "flowers.kst");
  EXPECT_EQ(Utf8(sheet.Entries()[1]->GetPathText()), "leaf.kst");
  // Offsets count from the start of the package file, so an entry's bytes can be cut straight out
  // of the file's contents.
  const std::string file = ReadFile(path);
  const CKV3PackageFileGroupData& first = *sheet.Entries()[0];
  ASSERT_TRUE(first.HasBytes());
  EXPECT_EQ(file.substr(first.BytesOffset(), first.BytesLength()), std::string("sheet\0bytes", 11));
  EXPECT_EQ(file.substr(sheet.Entries()[1]->BytesOffset(), 4), "leaf");
  const CKV3PackageFileGroup& tool = *package.Groups()[1];
  EXPECT_EQ(tool.GetTool(), ToolIdToCommand(4900));
  ASSERT_EQ(tool.Entries().Count(), 1);
  EXPECT_EQ(Utf8(tool.Entries()[0]->GetPathText()), "soft.kpr");
  // An empty file is not a missing one: its bytes chunk is there with length 0, so HasBytes is
  // true.
  EXPECT_TRUE(tool.Entries()[0]->HasBytes());
  EXPECT_EQ(tool.Entries()[0]->BytesLength(), 0u);

  // Two writes of one writer keep one identifier; a new writer draws another.
  CKV3PackageWriter other;
  gCMemFile a, b;
  ASSERT_EQ(other.WriteTo(&a), kStatusOk);
  ASSERT_EQ(other.WriteTo(&b), kStatusOk);
  EXPECT_EQ(a.GetSize(), b.GetSize());
  EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetSize())), 0);
  EXPECT_NE(std::memcmp(other.GetIdentifier(), good.GetIdentifier(), 16), 0);
}

TEST_F(PackageFileTest, LoadOfAMissingFileGivesTheOpenStatus) {
  CKV3PackageFile package;
  EXPECT_NE(package.Load(gCFPath(Text(inbox + "/none.kpk"))), kStatusOk);
  EXPECT_EQ(package.Groups().Count(), 0);
  // The path is kept although the open failed, so a caller can still name the file.
  gCString kept;
  package.GetPath().GetPath(&kept);
  EXPECT_EQ(Utf8(kept), inbox + "/none.kpk");
}

TEST_F(PackageFileTest, ReadInfoReadsWhatIsAskedFor) {
  // The preview after the name does not decode: asked for the name alone, the walk never gets
  // there.
  ChunkBytes bytes;
  // In these bytes chunk 0 is a line of text that may come several times, not the header of a
  // package. The byline comes first and the lines last, so the results show how far each walk got.
  bytes.TextChunk(3, "By").TextChunk(2, "Name").Chunk(5, "broken").TextChunk(0, ">Stickers - A");
  bytes.TextChunk(0, "").TextChunk(0, "note|/x/y/z.png");
  gCMemFile stream;
  ASSERT_EQ(stream.WriteBytes(bytes.data.data(), bytes.data.size()), kStatusOk);
  gCString name;
  EXPECT_EQ(CKV3PackageFile::ReadInfo(&stream, &name, nullptr, nullptr, nullptr, nullptr),
            kStatusOk);
  EXPECT_EQ(Utf8(name), "Name");
  CImage preview;
  gCString byline;
  // Asking for the preview takes the walk on to chunk 5, where it fails. The byline lies before
  // the name at which the first call stopped, and nothing here seeks, so ReadInfo has to go back
  // to the start by itself.
  EXPECT_EQ(CKV3PackageFile::ReadInfo(&stream, &name, &byline, nullptr, &preview, nullptr),
            kStatusCreateFailed);
  gCArray<gCString> lines;
  // No preview is asked for, so the broken one is passed over. The empty text counts as a line of
  // its own, which makes three.
  EXPECT_EQ(CKV3PackageFile::ReadInfo(&stream, nullptr, &byline, nullptr, nullptr, &lines),
            kStatusOk);
  EXPECT_EQ(Utf8(byline), "By");
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(Utf8(lines[0]), ">Stickers - A");
  EXPECT_EQ(Utf8(lines[1]), "");
  EXPECT_EQ(Utf8(lines[2]), "note|/x/y/z.png");
  EXPECT_EQ(CKV3PackageFile::ReadInfo(nullptr, &name, nullptr, nullptr, nullptr, nullptr),
            kStatusBadParameter);
}

// Reading a package, with a group of every kind, and finding its groups' folders makes no
// folder anywhere: not the tool presets' folder, not the user data folder, not one beside the
// program. The folders that are there are found.
TEST_F(PackageFileTest, AReadMakesNoFolder) {
  CKV3PackageWriter writer;
  // Groups are added in the order of their kinds, so a group's index equals its kind; the checks
  // on groups 2 and 0 below count on this.
  for (uint32_t kind = 0; kind < kPackageKindCount; ++kind) {
    const int32_t g = writer.AddGroup(kind, Text("Mine"), 4900);
    ASSERT_EQ(writer.AddBytes(g, Text("a.bin"), "a", 1), kStatusOk);
  }
  // The package is written before the snapshot is taken, otherwise its own file would count as a
  // change.
  const std::string path = WritePackage(writer);
  const TreeSnapshot before = SnapshotTree(root);
  CKV3PackageFile package;
  ASSERT_EQ(package.Load(gCFPath(Text(path))), kStatusOk);
  ASSERT_EQ(package.Groups().Count(), static_cast<int32_t>(kPackageKindCount));
  for (CKV3PackageFileGroup* group : package.Groups()) {
    EXPECT_FALSE(group->GetTargetFolder().IsSet()) << group->GetKind();
    EXPECT_EQ(group->ResolveTargetFolder(), kStatusOk) << group->GetKind();
  }
  EXPECT_TRUE(ChangedPaths(before, SnapshotTree(root)).empty());
  // Once the folders are there, the same read finds them.
  const std::string tool = Utf8(GetCommandName(ToolIdToCommand(4900)));
  std::filesystem::create_directories(userData + "/Content/Tool Presets/" + tool + "/Mine");
  std::filesystem::create_directories(userData + "/Languages/Mine");
  ASSERT_EQ(package.Load(gCFPath(Text(path))), kStatusOk);
  gCString target;
  package.Groups()[2]->GetTargetFolder().GetPath(&target);
  EXPECT_EQ(Utf8(target), userData + "/Content/Tool Presets/" + tool + "/Mine/");
  package.Groups()[0]->GetTargetFolder().GetPath(&target);
  EXPECT_EQ(Utf8(target), userData + "/Languages/Mine/");
}

TEST_F(PackageFileTest, GroupTitlesBeginWithTheirKind) {
  const std::string tool = Utf8(GetCommandName(ToolIdToCommand(4900)));
  ASSERT_FALSE(tool.empty());
  struct Case {
    uint32_t kind;
    uint32_t tool;
    const char* name;
    std::string title;
  };
  // A title is the kind's text, " - " and the name. Kind 2 puts the tool's name and a blank in
  // front, and leaves both out when the command has no name, as with 0xFFFFFFFE. Kind 12 has no
  // text, which leaves " - Odd".
  const Case cases[] = {
      {1, 0xFFFFFFFFu, "Flowers", String(109021, 0) + " - Flowers"},
      {0, 0xFFFFFFFFu, "DE", "Languages - DE"},
      {2, ToolIdToCommand(4900), "Mine", tool + " " + String(109023, 0) + " - Mine"},
      {2, 0xFFFFFFFEu, "Mine", String(109023, 0) + " - Mine"},
      {11, 0xFFFFFFFFu, "Dots", "Patterns - Dots"},
      {12, 0xFFFFFFFFu, "Odd", " - Odd"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, "", " - "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8(MakePackageGroupTitle(c.kind, c.tool, Text(c.name))), c.title) << c.kind;
}

}  // namespace
}  // namespace pkgtest
