/*
 * Checks that text sources become resource files which the program's own readers understand. A
 * source is parsed into string entries or a manifest, packed into a memory file and rewound, then
 * read back through the string table, the resource index, the list and text loaders, or the dump
 * tool. Sources that cannot be stored must fail with an error that begins with their name and
 * line. The last two tests open the files the build produced; they pack the string sources again
 * and compare the bytes, so those files must be built from the current sources before these tests
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/StreamTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/CText.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CSound.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceTestSupport.h"
#include "framework/shell/gCStringTable.h"
#include "support/TestPaths.h"
#include "tools/respack/Dump.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/StringSource.h"

namespace {

// The text a string table gives in place of a string it cannot supply. The tests of the built
// files look only for its leading "%%" to tell that an id is missing.
const std::u16string kMissing = u"%%String Table Error";

// Uses EXPECT because gtest's ASSERT macros need a function that returns void, so a failed write
// is reported and the file is still returned. The rewind matters: writing leaves the position at
// the end, and a reader would otherwise start there.
std::unique_ptr<gCMemFile> Packed(const Manifest& manifest) {
  auto out = std::make_unique<gCMemFile>();
  EXPECT_EQ(WriteManifest(manifest, out.get()), 0u);
  EXPECT_EQ(out->Rewind(), 0u);
  return out;
}

// The same for string entries, which go into a string file with no version block or index around
// them.
std::unique_ptr<gCMemFile> Packed(const std::vector<StringEntry>& entries) {
  auto out = std::make_unique<gCMemFile>();
  EXPECT_EQ(WriteStringEntries(entries, out.get()), 0u);
  EXPECT_EQ(out->Rewind(), 0u);
  return out;
}

// Copies the whole buffer whatever the current position is, so it can be called before or after a
// reader has used the file.
Bytes BytesOf(gCMemFile& file) { return Bytes(file.GetData(), file.GetData() + file.GetSize()); }

// The source mixes the forms the parser accepts: a comment, a blank line, CR LF and LF endings,
// decimal and hexadecimal ids, leading spaces, and fields with or without quotes. The first id,
// 3000000000, is above 2147483647, so it would be spoiled by a signed 32-bit id. Six lines give
// four entries, since the comment and the blank line store nothing.
TEST(RespackTest, StringsRoundTripThroughTheTable) {
  const std::string source =
      "# comment\n"
      "\n"
      "3000000000 \"WindowTitle\" \"Kolvane\"\r\n"
      "0x10 \"\" \"Open|Save \\\"as\\\"|Back\\\\slash\"\n"
      "  17 quoteless caf\xC3\xA9\xF0\x9F\x8E\xA8\n"
      "18 \"\" \"\"\n";
  std::vector<StringEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseStringSource("s", source, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 4u);
  auto file = Packed(entries);
  gCStringTable table(1);
  ASSERT_EQ(table.Load(file.get(), 0), 0u);
  EXPECT_EQ(table.Count(), 4);
  gCString out;
  table.GetStringByName(&out, Text("WindowTitle"), 0);
  EXPECT_EQ(Units(out), u"Kolvane");
  table.GetString(&out, 3000000000u, 0);
  EXPECT_EQ(Units(out), u"Kolvane");
  // The last argument picks a part of a text split at the bars, counted from 0. Id 0x10 is 16 and
  // holds three parts, so 1 gives the middle one and 2 the last. The backslash escapes were undone
  // when the source was parsed.
  table.GetString(&out, 16, 1);
  EXPECT_EQ(Units(out), u"Save \"as\"");
  table.GetString(&out, 16, 2);
  EXPECT_EQ(Units(out), u"Back\\slash");
  table.GetString(&out, 17, 0);
  EXPECT_EQ(Units(out), u"caf\u00E9\U0001F3A8");
  // An entry with an empty text is stored, as the count of 4 shows, yet looking it up gives the
  // same text as an id that does not exist.
  table.GetString(&out, 18, 0);
  EXPECT_EQ(Units(out), kMissing);
  // A static lookup that takes the file instead of the loaded table, here by the unquoted name of
  // entry 17.
  gCStringTable::FindInFile(&out, file.get(), Text("quoteless"), 0);
  EXPECT_EQ(Units(out), u"caf\u00E9\U0001F3A8");
}

// One list layout, chosen by the manifest's version: the item lines to pack, then the texts and
// values the list must show after loading.
struct ListCase {
  uint32_t version;
  std::string items;
  std::vector<std::u16string> texts;
  std::vector<uint32_t> values;
};

// Layout 1 stores only texts, so its values read 0xFFFFFFFF. Layout 2 stores a text and a value.
// Layout 3 stores a string id and a part number: "item 500 1" takes part 1 of "Small|Large", which
// is "Large", and the string id becomes the value. Id 501 is not in the table, so its text is the
// missing one while its value stays 501.
TEST(RespackTest, ManifestListsRoundTripInEachLayout) {
  gCStringTable strings;
  auto stringFile = Packed(std::vector<StringEntry>{{500, gCString(), Text("Small|Large")}});
  ASSERT_EQ(strings.Load(stringFile.get(), 1), 0u);
  const std::vector<ListCase> cases = {
      {1, "  item \"one\"\n  item \"\"\n", {u"one", u""}, {0xFFFFFFFF, 0xFFFFFFFF}},
      {2, "  item \"one\" 5\n  item two 0x10\n", {u"one", u"two"}, {5, 16}},
      {3,
       "  item 500 1\n  item 500 0\n  item 501 0\n",
       {u"Large", u"Small", kMissing},
       {500, 500, 501}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.version);
    // The picture and the list share id 40 on purpose: ids need to be unique only among blocks
    // with the same tag.
    const std::string text = "version " + std::to_string(c.version) +
                             "\nblock imag 40 \"Picture\" file payload.bin\n"
                             "block txlt 40 \"Sizes menu\" list 1\n" +
                             c.items + "end\n";
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // The bytes 0, 13 and 10 would show it if a file's payload were treated as text, cut at a zero
    // or changed at a line ending.
    WriteFileBytes(folder.File("payload.bin"), Bytes{1, 2, 3, 0, 13, 10});
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifest("m", text, folder.Path(), &manifest, &error)) << error;
    // The inputs name the files the manifest took in, here one, since the list's items stand in
    // the manifest itself.
    EXPECT_EQ(manifest.inputs, std::vector<std::string>{folder.File("payload.bin")});
    auto file = Packed(manifest);
    ResourceIndex index;
    ASSERT_EQ(LoadResourceIndex(&index, file.get()), 0u);
    EXPECT_EQ(index.GetVersion(), c.version);
    ASSERT_EQ(index.Count(), 2);
    EXPECT_EQ(index.GetEntry(0)->offset, 12u);  // after the version block

    CTextList list;
    ASSERT_EQ(list.LoadByName(Text("Sizes menu"), file.get(), &index, &strings), 0u);
    EXPECT_EQ(list.GetId(), 40u);
    EXPECT_EQ(ListTexts(list), c.texts);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(list.GetValue(int32_t(i)), c.values[i]);

    gCResourceObject picture;
    // Finding the block also leaves the file at the first payload byte, after the id and name, so
    // the read below must follow with nothing moving the file in between.
    ASSERT_EQ(LocateResourceById(&picture, kResourceImage, 40, ResourceSource{file.get(), &index}),
              0u);
    Bytes payload(6);
    ASSERT_EQ(file->ReadBytes(payload.data(), payload.size()), 0u);
    EXPECT_EQ(payload, (Bytes{1, 2, 3, 0, 13, 10}));
    EXPECT_EQ(Units(picture.Name()), u"Picture");
  }
}

TEST(RespackTest, IdenticalSourcesPackToIdenticalBytes) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteFileBytes(folder.File("a.bin"), Bytes{9, 8, 7});
  const std::string text =
      "version 2\nblock grad 1 \"g\" file a.bin\nblock txlt 2 \"\" list\n  item x 1\nend\n";
  // ReadManifest gets only the manifest's path, so a.bin is written beside it to be found. Both
  // files exist before the first read, and the two reads fill separate manifests so that nothing
  // is carried from one to the other.
  WriteFileBytes(folder.File("m.manifest"), Bytes(text.begin(), text.end()));
  Manifest first;
  Manifest second;
  std::string error;
  ASSERT_TRUE(ReadManifest(folder.File("m.manifest"), &first, &error)) << error;
  ASSERT_TRUE(ReadManifest(folder.File("m.manifest"), &second, &error)) << error;
  auto a = Packed(first);
  auto b = Packed(second);
  EXPECT_EQ(BytesOf(*a), BytesOf(*b));
  // Version block; grad: header, id, "g" CR LF, 3 bytes; txlt: header, id, CR LF, then
  // exclusivity, count, "x" CR LF and the value.
  EXPECT_EQ(a->GetSize(), 12 + (8 + 4 + 6 + 3) + (8 + 4 + 4 + 4 + 4 + 6 + 4));
}

// A source that must be refused, with a label for the failure message.
struct Refusal {
  const char* what;
  std::string text;
  const char* where;  // the line the error names
};

// Every case fails, naming its file and line first.
template <typename Parse>
void ExpectRefused(const std::vector<Refusal>& cases, Parse parse) {
  for (const Refusal& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.text, &error)) << c.what;
    // Searching backwards from position 0 can match only at the start, so the result is 0 exactly
    // when the error begins with the expected name and line.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.what << ": " << error;
  }
}

TEST(RespackTest, StringSourcesThatCannotBeStoredAreRefused) {
  const std::vector<Refusal> cases = {
      {"duplicate id", "1 \"\" \"a\"\n0x1 \"\" \"b\"\n", "s:2:"},
      {"carriage return inside", "1 \"\" \"a\rb\"\n", "s:1:"},
      {"NUL", std::string("1 \"\" \"a\0b\"\n", 11), "s:1:"},
      {"byte-order mark",
       "1 \"\" \"\xEF\xBB\xBF"
       "a\"\n",
       "s:1:"},
      {"leading byte-order mark",
       "\xEF\xBB\xBF"
       "1 \"\" \"a\"\n",
       "s:1:"},
      {"noncharacter FFFE", "1 \"\" \"\xEF\xBF\xBE\"\n", "s:1:"},
      {"invalid UTF-8", "1 \"\" \"\xC3\"\n", "s:1:"},
      {"encoded surrogate", "1 \"\" \"\xED\xA0\x80\"\n", "s:1:"},
      {"unknown escape", "1 \"\" \"a\\nb\"\n", "s:1:"},
      {"open quote", "1 \"\" \"ab\n", "s:1:"},
      {"id too large", "4294967296 \"\" \"a\"\n", "s:1:"},
      {"negative id", "-1 \"\" \"a\"\n", "s:1:"},
      {"missing text", "\n\n7 \"name\"\n", "s:3:"},
      {"extra field", "7 a b c\n", "s:1:"},
  };
  ExpectRefused(cases, [](const std::string& text, std::string* error) {
    std::vector<StringEntry> entries;
    return ParseStringSource("s", text, &entries, error);
  });
}

// ok.bin exists so that the cases naming it fail for their own reason and not for an absent file.
// A list without its end is reported at the block's line, where it was opened, while a bad item is
// reported at its own line. A text block with no text is refused, although one with an empty
// quoted text packs.
TEST(RespackTest, ManifestsThatCannotBePackedAreRefused) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteFileBytes(folder.File("ok.bin"), Bytes{1});
  const std::vector<Refusal> cases = {
      {"no version", "block txlt 1 \"\" list\nend\n", "m:1:"},
      {"version twice", "version 1\nversion 2\n", "m:2:"},
      {"version out of range", "version 4\n", "m:1:"},
      {"unknown tag", "version 1\nblock abcd 1 \"\" file ok.bin\n", "m:2:"},
      {"version tag", "version 1\nblock vers 1 \"\" file ok.bin\n", "m:2:"},
      {"same tag and id twice",
       "version 1\nblock grad 1 \"a\" file ok.bin\nblock grad 1 \"b\" file ok.bin\n", "m:3:"},
      {"list outside a text list", "version 1\nblock grad 1 \"\" list\nend\n", "m:2:"},
      {"list without end", "version 1\nblock txlt 1 \"\" list\n  item a\n", "m:2:"},
      {"layout 2 item without value", "version 2\nblock txlt 1 \"\" list\n  item a\nend\n", "m:3:"},
      {"layout 3 item with a text", "version 3\nblock txlt 1 \"\" list\n  item a 0\nend\n", "m:3:"},
      {"name with a mark", "version 1\nblock grad 1 \"\xEF\xBF\xBE\" file ok.bin\n", "m:2:"},
      {"path leaving the folder", "version 1\nblock grad 1 \"\" file ../ok.bin\n", "m:2:"},
      {"absolute path", "version 1\nblock grad 1 \"\" file /etc/hostname\n", "m:2:"},
      {"missing file", "version 1\nblock grad 1 \"\" file absent.bin\n", "m:2:"},
      {"unknown payload", "version 1\nblock grad 1 \"\" text ok.bin\n", "m:2:"},
      {"stray line", "version 1\nitem a\n", "m:2:"},
      {"font outside a font block", "version 1\nblock grad 1 \"\" font ok.bin\n", "m:2:"},
      {"font without its file", "version 1\nblock font 1 \"\" font absent.ttf\n", "m:2:"},
      {"text outside a text block", "version 1\nblock txlt 1 \"\" text \"a\"\n", "m:2:"},
      {"text without a text", "version 1\nblock text 1 \"\" text\n", "m:2:"},
      {"text with two", "version 1\nblock text 1 \"\" text a b\n", "m:2:"},
  };
  ExpectRefused(cases, [&](const std::string& text, std::string* error) {
    Manifest manifest;
    return ParseManifest("m", text, folder.Path(), &manifest, error);
  });
}

// The count is four bytes, lowest first, so five bytes of file give 5, 0, 0, 0. The file here is
// no complete PNG: packing copies the bytes without decoding them.
TEST(RespackTest, ImageBlocksHoldTheFilesByteCountBeforeItsBytes) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteFileBytes(folder.File("grain.png"), Bytes{0x89, 'P', 'N', 'G', 7});
  Manifest manifest;
  std::string error;
  ASSERT_TRUE(ParseManifest("m", "version 3\nblock imag 80 \"Grain\" image grain.png\n",
                            folder.Path(), &manifest, &error))
      << error;
  ASSERT_EQ(manifest.blocks.size(), 1u);
  EXPECT_EQ(manifest.blocks[0].payload,
            (std::vector<unsigned char>{5, 0, 0, 0, 0x89, 'P', 'N', 'G', 7}));
  EXPECT_EQ(manifest.inputs, std::vector<std::string>{folder.File("grain.png")});
  // The file is the same and present, so only the block's tag can be the cause of the refusal; the
  // message is checked to make sure.
  Manifest refused;
  EXPECT_FALSE(ParseManifest("m", "version 3\nblock text 1 \"\" image grain.png\n", folder.Path(),
                             &refused, &error));
  EXPECT_NE(error.find("only image blocks hold an image"), std::string::npos) << error;
}

// The same layout as an image block: six bytes of file follow a count of 6, 0, 0, 0. The contents
// are not parsed as a WAV file either.
TEST(RespackTest, SoundBlocksHoldTheFilesByteCountBeforeItsBytes) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteFileBytes(folder.File("click.wav"), Bytes{'R', 'I', 'F', 'F', 1, 2});
  Manifest manifest;
  std::string error;
  ASSERT_TRUE(ParseManifest("m", "version 3\nblock audi 90000 \"Click\" sound click.wav\n",
                            folder.Path(), &manifest, &error))
      << error;
  ASSERT_EQ(manifest.blocks.size(), 1u);
  EXPECT_EQ(manifest.blocks[0].payload,
            (std::vector<unsigned char>{6, 0, 0, 0, 'R', 'I', 'F', 'F', 1, 2}));
  Manifest refused;
  EXPECT_FALSE(ParseManifest("m", "version 3\nblock imag 1 \"\" sound click.wav\n", folder.Path(),
                             &refused, &error));
  EXPECT_NE(error.find("only audi blocks hold a sound"), std::string::npos) << error;
}

// A font block holds a byte count and the file; a text block holds UTF-16 units, low byte first,
// closed by a zero unit and without a count. The character U+1F3A8 becomes the pair D83C DFA8,
// stored as 3C D8 A8 DF. An empty text is therefore just the two bytes of the closing zero.
TEST(RespackTest, FontAndTextBlocksHoldWhatTheirReadersExpect) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteFileBytes(folder.File("face.ttf"), Bytes{'t', 't', 'f', 0, 1});
  Manifest manifest;
  std::string error;
  ASSERT_TRUE(ParseManifest("m",
                            "version 3\n"
                            "block font 4 \"Base\" font face.ttf\n"
                            "block text 5 \"hello\" text \"caf\xC3\xA9 \xF0\x9F\x8E\xA8\"\n"
                            "block text 6 \"none\" text \"\"\n",
                            folder.Path(), &manifest, &error))
      << error;
  EXPECT_EQ(manifest.inputs, std::vector<std::string>{folder.File("face.ttf")});
  ASSERT_EQ(manifest.blocks.size(), 3u);
  EXPECT_EQ(manifest.blocks[0].payload,
            (std::vector<unsigned char>{5, 0, 0, 0, 't', 't', 'f', 0, 1}));
  EXPECT_EQ(manifest.blocks[1].payload,
            (std::vector<unsigned char>{'c', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, 0x3C, 0xD8, 0xA8,
                                        0xDF, 0, 0}));
  EXPECT_EQ(manifest.blocks[2].payload, (std::vector<unsigned char>{0, 0}));
  auto file = Packed(manifest);
  CText text;
  // No index is passed, so the block has to be found from the file alone. The lookup by name that
  // follows works without a rewind in between.
  ASSERT_EQ(text.LoadById(5, file.get(), nullptr), 0u);
  EXPECT_EQ(Units(text.Text()), u"caf\u00E9 \U0001F3A8");
  ASSERT_EQ(text.LoadByName(Text("none"), file.get(), nullptr), 0u);
  EXPECT_TRUE(text.Text().IsEmpty());

  WriteFileBytes(folder.File("r.brf"), BytesOf(*file));
  std::string dumped;
  ASSERT_TRUE(DumpResourceFile(folder.File("r.brf"), "", &dumped, &error)) << error;
  // The size leaves out the block's 8-byte header: 4 for the id, 12 for "Base" with CR LF in
  // two-byte units, 4 for the count and 5 for the font make 25. The offset 12 is the length of the
  // version block.
  EXPECT_NE(dumped.find("block font 4 \"Base\" at 12 size 25\n  font of 5 bytes\n"),
            std::string::npos)
      << dumped;
  EXPECT_NE(dumped.find("  text \"caf\xC3\xA9 \xF0\x9F\x8E\xA8\"\n"), std::string::npos) << dumped;
  EXPECT_NE(dumped.find("block text 6 \"none\""), std::string::npos) << dumped;
}

// A string dump is itself a valid source: the bars stay in the text and quotes and backslashes are
// escaped again, so parsing the dump and packing it must give the same bytes.
TEST(RespackTest, DumpListsWhatTheReadersSee) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  std::vector<StringEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseStringSource("s", "7 \"t\" \"Kol|\\\"vane\\\"\"\n8 \"\" \"x\\\\y\"\n", &entries,
                                &error));
  auto strings = Packed(entries);
  WriteFileBytes(folder.File("s.bsf"), BytesOf(*strings));
  std::string dumped;
  ASSERT_TRUE(DumpStringFile(folder.File("s.bsf"), &dumped, &error)) << error;
  EXPECT_EQ(dumped, "7 \"t\" \"Kol|\\\"vane\\\"\"\n8 \"\" \"x\\\\y\"\n");
  std::vector<StringEntry> again;
  ASSERT_TRUE(ParseStringSource("d", dumped, &again, &error)) << error;
  EXPECT_EQ(BytesOf(*Packed(again)), BytesOf(*strings));

  Manifest manifest;
  ASSERT_TRUE(ParseManifest("m", "version 3\nblock txlt 5 \"menu\" list\n  item 7 1\nend\n",
                            folder.Path(), &manifest, &error));
  WriteFileBytes(folder.File("r.brf"), BytesOf(*Packed(manifest)));
  // The second path supplies the strings that a layout 3 list refers to. Item "7 1" is shown as
  // part 1 of string 7, followed by the string id as its value. The size 32 is 4 for the id, 12
  // for the name with CR LF, 4 and 4 for exclusivity and count, and 8 for the item.
  ASSERT_TRUE(DumpResourceFile(folder.File("r.brf"), folder.File("s.bsf"), &dumped, &error));
  EXPECT_EQ(dumped,
            "version 3\n"
            "block txlt 5 \"menu\" at 12 size 32\n"
            "  item \"\\\"vane\\\"\" 7\n");
  EXPECT_FALSE(DumpResourceFile(folder.File("absent.brf"), "", &dumped, &error));
  EXPECT_NE(error.find("absent.brf"), std::string::npos);
}

// Reads the files from disk through gCFile, where the tests above used memory files, and covers
// strings, images and sounds the program asks for by fixed ids.
TEST(RespackTest, TheBuildPackedTheProgramsResources) {
  const std::string folder = testpaths::kBuiltResources;
  auto bsf = std::make_unique<gCFile>();
  const gCFRef strings = PathOf(folder + "/system.bsf");
  ASSERT_EQ(bsf->Open(&strings, FileAccessMode::kRead), 0u);
  gCStringTable table;
  ASSERT_EQ(table.Load(bsf.get(), 1), 0u);
  gCString out;
  table.GetString(&out, 3000000000u, 0);
  EXPECT_EQ(Units(out), u"Kolvane");
  table.GetString(&out, 1010022, 0);
  EXPECT_EQ(Units(out), u"A requested resource was not found.");
  // The 31 messages sit at 1010001 to 1010031; a gap in the source would give a text beginning
  // with "%%".
  for (uint32_t code = 1; code <= 31; ++code) {
    table.GetString(&out, 1010000 + code, 0);
    EXPECT_NE(Units(out).rfind(u"%%", 0), 0u) << code;
  }

  auto brf = std::make_unique<gCFile>();
  const gCFRef resources = PathOf(folder + "/system.brf");
  ASSERT_EQ(brf->Open(&resources, FileAccessMode::kRead), 0u);
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, brf.get()), 0u);
  EXPECT_EQ(index.GetVersion(), 3u);

  // The sources pack to these very bytes.
  std::vector<StringEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadStringSource(std::string(testpaths::kResourceSources) + "/system.strings",
                               &entries, &error))
      << error;
  EXPECT_EQ(BytesOf(*Packed(entries)), ReadFileBytes(folder + "/system.bsf"));

  // The layer names and the paper grain of a new painting: an 8-bit image the image loader's
  // way, its byte count before the file.
  for (uint32_t id = 3000000291u; id <= 3000000294u; ++id) {
    table.GetString(&out, id, 0);
    EXPECT_NE(Units(out).rfind(u"%%", 0), 0u) << id;
  }
  // The codecs have to be in place before loadImage is first called, since it decodes the packed
  // PNG.
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  // Reads the byte count, then exactly that many bytes, and decodes them from a memory file of
  // their own, so the decoder cannot run on into the next block. The count is checked to be
  // positive before the cast, as a negative one would turn into a huge size. An ASSERT in here
  // leaves only the lambda, not the test.
  const auto loadImage = [&](uint32_t id, CImage8* image) {
    ASSERT_EQ(LocateResourceById(image, kResourceImage, id, ResourceSource{brf.get(), &index}), 0u);
    int32_t count = 0;
    ASSERT_EQ(brf->ReadInt32(&count), 0u);
    ASSERT_GT(count, 0);
    std::vector<uint8_t> png(static_cast<size_t>(count));
    ASSERT_EQ(brf->ReadBytes(png.data(), png.size()), 0u);
    gCMemFile encoded;
    ASSERT_EQ(encoded.WriteBytes(png.data(), png.size()), 0u);
    ASSERT_EQ(encoded.Rewind(), 0u);
    ASSERT_EQ(LoadImageFromStream(&encoded, image), 0u);
  };
  // The interface sounds: a WAV file each, after its byte count.
  for (uint32_t id = 90000; id <= 90006; ++id) {
    CSound sound;
    // Each pass finds its block anew through the index, so the rest of the previous sound need not
    // be read or skipped.
    ASSERT_EQ(LocateResourceById(&sound, kResourceSound, id, ResourceSource{brf.get(), &index}), 0u)
        << id;
    uint32_t count = 0;
    ASSERT_EQ(brf->ReadUInt32(&count), 0u);
    char riff[4] = {};
    ASSERT_EQ(brf->ReadBytes(riff, 4), 0u);
    EXPECT_EQ(std::string(riff, 4), "RIFF") << id;
    EXPECT_GT(count, 44u) << id;
  }

  CImage8 grain;
  loadImage(80, &grain);
  EXPECT_EQ(grain.GetWidth(), 256);
  EXPECT_EQ(grain.GetHeight(), 256);
  EXPECT_EQ(grain.GetBitsPerPixel(), 8u);

  // The light map metallic paint reflects: smooth, so tilting paint moves its reflection
  // gently, and on both sides of the midpoint 128, so it both darkens and brightens.
  CImage8 lightMap;
  loadImage(10, &lightMap);
  // A failed load has only left the lambda, so the test stops here before it walks an image that
  // may hold no pixels.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(lightMap.GetBitsPerPixel(), 8u);
  // With at least two columns and two rows there are neighbours to compare in both directions; a
  // single pixel would leave the step at 0 and pass that check with nothing compared.
  ASSERT_GE(lightMap.GetWidth(), 2);
  ASSERT_GE(lightMap.GetHeight(), 2);
  CImNav8 nav(&lightMap);
  ASSERT_TRUE(nav.IsLocked());
  // The extremes start at the opposite ends so that the first pixel replaces them. The step keeps
  // the largest difference between a pixel and its left or upper neighbour, which covers each
  // adjoining pair once. Neighbours of 120 and 131, for example, give 11 and fail the limit of 8.
  int32_t low = 255, high = 0, step = 0;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const int32_t v = nav.Row(y)[x];
      low = std::min(low, v);
      high = std::max(high, v);
      if (x > 0) step = std::max(step, std::abs(v - nav.Row(y)[x - 1]));
      if (y > 0) step = std::max(step, std::abs(v - nav.Row(y - 1)[x]));
    }
  }
  EXPECT_LT(low, 128);
  EXPECT_GT(high, 128);
  EXPECT_LE(step, 8);
}

// The names from strings 207 and 208 carry no folder: the string file lies under the language's
// folder, the resource file directly in the resource folder. The paths below are written out, so
// renaming either file means changing both the strings and this test.
TEST(RespackTest, TheBuildPackedTheInterfacesFiles) {
  const std::string folder = testpaths::kBuiltResources;
  // The application's strings 207 and 208 name them.
  auto bsf = std::make_unique<gCFile>();
  const gCFRef system = PathOf(folder + "/system.bsf");
  ASSERT_EQ(bsf->Open(&system, FileAccessMode::kRead), 0u);
  gCStringTable table;
  ASSERT_EQ(table.Load(bsf.get(), 1), 0u);
  gCString stringFile;
  gCString resourceFile;
  table.GetString(&stringFile, 207, 0);
  table.GetString(&resourceFile, 208, 0);
  EXPECT_EQ(Units(stringFile), u"interface.bsf");
  EXPECT_EQ(Units(resourceFile), u"interface.brf");
  for (uint32_t id : {3000000211u, 3000000227u}) {
    gCString text;
    table.GetString(&text, id, 0);
    EXPECT_NE(Units(text).rfind(u"%%", 0), 0u) << id;
  }

  // The string table of the language, packed from its source to these very bytes.
  const std::string strings = folder + "/Languages/EN/interface.bsf";
  std::vector<StringEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadStringSource(std::string(testpaths::kResourceSources) + "/interface.strings",
                               &entries, &error))
      << error;
  EXPECT_EQ(BytesOf(*Packed(entries)), ReadFileBytes(strings));
  auto ui = std::make_unique<gCFile>();
  const gCFRef uiStrings = PathOf(strings);
  ASSERT_EQ(ui->Open(&uiStrings, FileAccessMode::kRead), 0u);
  gCStringTable uiTable;
  ASSERT_EQ(uiTable.Load(ui.get(), 1), 0u);
  gCString text;
  uiTable.GetString(&text, 0xB2DFA042u, 0);
  EXPECT_EQ(Units(text), u"File New");
  uiTable.GetString(&text, 0xB2DFA18Eu, 0);
  EXPECT_EQ(Units(text), u"Tool Select");

  // The resource file opens and has its index.
  auto brf = std::make_unique<gCFile>();
  const gCFRef resources = PathOf(folder + "/interface.brf");
  ASSERT_EQ(brf->Open(&resources, FileAccessMode::kRead), 0u);
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, brf.get()), 0u);
  EXPECT_EQ(index.GetVersion(), 3u);
}

}  // namespace
