/*
 * Checks how image codecs are enumerated into the decoder, encoder and read-write tables, and how
 * file types are then found by extension, name or id. The tables and the codec provider are shared
 * by the whole process, so the fixture resets both around its tests and fills the tables from the
 * fixed list. A codec id is a base, 0x10000, 0x20000 or 0x30000, plus the position in its table,
 * while built-in types have small numbers. ScriptedCodecs stands in for the provider when a test
 * needs refusals, gaps or another order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FileTypes.h"
#include "framework/core/ImageCodecs.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Copies by length, so a NUL inside a text would be compared too and not end it early.
std::u16string U(const gCString& s) { return std::u16string(s.Text(), s.GetLength()); }

// Every test starts from tables built from the fixed codec list.
class FileTypes : public ::testing::Test {
 protected:
  // A null provider selects the fixed codec list. The tables are emptied before they are filled,
  // so nothing from an earlier test is counted.
  void SetUp() override {
    SetImageCodecProvider(nullptr);
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
  }
  // A test may have set a provider that lives in its own body, and that pointer must not reach the
  // next test.
  void TearDown() override {
    SetImageCodecProvider(nullptr);
    ClearImageCodecTables();
  }
};

// Holds the parts of a record that can be written down as expected values. Class ids are left out,
// and the tests compare them separately.
struct TableRow {
  uint32_t id;
  std::u16string description, extensions, mime;
};

// The texts are copied, so rows taken before the tables are cleared can still be compared with
// those of a later run.
std::vector<TableRow> Rows(const gCArray<FileTypeRecord>& table) {
  std::vector<TableRow> rows;
  for (const FileTypeRecord& r : table)
    rows.push_back({r.id, U(r.description), U(r.extensions), U(r.mimeType)});
  return rows;
}

// Comparing two vectors of rows uses this operator, so the order of the rows counts as well as
// their content.
bool operator==(const TableRow& a, const TableRow& b) {
  return a.id == b.id && a.description == b.description && a.extensions == b.extensions &&
         a.mime == b.mime;
}

TEST_F(FileTypes, FixedCodecListFillsTheThreeTablesInItsOrder) {
  const std::vector<TableRow> decoders = {
      {0x10000, u"BMP Image", u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
      {0x10001, u"JPEG Image", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
      {0x10002, u"GIF Image", u"*.GIF", u"image/gif"},
      {0x10003, u"TIFF Image", u"*.TIF;*.TIFF", u"image/tiff"},
      {0x10004, u"PNG Image", u"*.PNG", u"image/png"},
      {0x10005, u"ICO Image", u"*.ICO", u"image/x-icon"},
  };
  EXPECT_TRUE(Rows(DecoderTypes()) == decoders);
  // ICO comes last and has no encoder. Dropping it leaves five codecs, which also make up the
  // read-write table.
  std::vector<TableRow> encoders(decoders.begin(), decoders.end() - 1);
  std::vector<TableRow> readWrite = encoders;
  for (size_t i = 0; i < encoders.size(); ++i) {
    // The ids follow the position: JPEG at index 1 is 0x20001 as an encoder and 0x30001 in the
    // read-write table.
    encoders[i].id = 0x20000 + i;
    readWrite[i].id = 0x30000 + i;
  }
  EXPECT_TRUE(Rows(EncoderTypes()) == encoders);
  EXPECT_TRUE(Rows(ReadWriteTypes()) == readWrite);

  // Decoders carry only a decoder class, encoders only an encoder class; the read-write
  // records pair the two, and no two codecs share a class.
  const CodecClassId zero{};
  // Without ICO the three tables list the same codecs in the same order, so one index reaches
  // matching records in all of them.
  for (int i = 0; i < 5; ++i) {
    const FileTypeRecord& dec = DecoderTypes().Data()[i];
    const FileTypeRecord& enc = EncoderTypes().Data()[i];
    const FileTypeRecord& rw = ReadWriteTypes().Data()[i];
    EXPECT_EQ(dec.encoderClassId, zero);
    EXPECT_EQ(enc.decoderClassId, zero);
    EXPECT_NE(dec.decoderClassId, enc.encoderClassId);
    EXPECT_EQ(rw.decoderClassId, dec.decoderClassId);
    EXPECT_EQ(rw.encoderClassId, enc.encoderClassId);
    EXPECT_EQ(dec.typeCode, 0u);
    // Comparing with all earlier decoders covers each pair among the five once.
    for (int j = 0; j < i; ++j)
      EXPECT_NE(DecoderTypes().Data()[j].decoderClassId, dec.decoderClassId);
  }
}

TEST_F(FileTypes, CodecIdsAreTheSameInEveryEnumeration) {
  struct Ids {
    std::vector<TableRow> rows;
    std::vector<CodecClassId> classes;
  };
  // Takes both class ids of each record, including the empty one, so an id that moved to the other
  // side would show as well.
  auto snapshot = [] {
    Ids ids;
    for (const auto* table : {&DecoderTypes(), &EncoderTypes(), &ReadWriteTypes()}) {
      for (const TableRow& row : Rows(*table)) ids.rows.push_back(row);
      for (const FileTypeRecord& r : *table) {
        ids.classes.push_back(r.decoderClassId);
        ids.classes.push_back(r.encoderClassId);
      }
    }
    return ids;
  };
  const Ids first = snapshot();
  ClearImageCodecTables();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  const Ids second = snapshot();
  EXPECT_TRUE(first.rows == second.rows);
  EXPECT_TRUE(first.classes == second.classes);
  // Six decoders, five encoders and five read-write records make 16. The count also rules out that
  // two empty snapshots were found equal.
  EXPECT_EQ(first.rows.size(), 16u);
}

// A provider whose answers a test sets.
class ScriptedCodecs final : public ImageCodecProvider {
 public:
  // These are only the answers returned. The counts and lists are filled in even when the answer
  // is false, so a caller has to go by the answer and not by the output.
  bool decoderCountOk = true, decodersOk = true, encoderCountOk = true, encodersOk = true;
  std::vector<ImageCodecInfo> decoders, encoders;

  bool GetDecoderCount(uint32_t* count) override {
    *count = static_cast<uint32_t>(decoders.size());
    return decoderCountOk;
  }
  bool GetDecoders(ImageCodecInfo* out, uint32_t count) override {
    // The count must not be larger than the list, which holds when it was taken from
    // GetDecoderCount.
    for (uint32_t i = 0; i < count; ++i) out[i] = decoders[i];
    return decodersOk;
  }
  bool GetEncoderCount(uint32_t* count) override {
    *count = static_cast<uint32_t>(encoders.size());
    return encoderCountOk;
  }
  bool GetEncoders(ImageCodecInfo* out, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) out[i] = encoders[i];
    return encodersOk;
  }
};

// The tag becomes the first byte of the class id, so a test can tell from a finished record which
// decoder or encoder it came from.
ImageCodecInfo Codec(const char16_t* format, const char16_t* extensions, uint8_t tag,
                     uint32_t flags = kCodecSupportsBitmap) {
  ImageCodecInfo info{};
  info.classId.bytes[0] = tag;
  info.formatDescription = format;
  info.extensions = extensions;
  info.mimeType = u"image/x-test";
  info.flags = flags;
  return info;
}

TEST_F(FileTypes, EnumerationFollowsWhatTheProviderAnswers) {
  ScriptedCodecs codecs;
  // VEC replaces the default flags with 0x1 and so lacks bitmap support, which leaves two usable
  // decoders out of three.
  codecs.decoders = {Codec(u"AAA", u"*.AAA", 1), Codec(u"VEC", u"*.VEC", 2, 0x1),
                     Codec(u"BBB", u"*.BBB", 3)};
  // The encoders come in another order than the decoders, and CCC has no decoder. That tells apart
  // which list sets the order and leaves two pairs, BBB and AAA.
  codecs.encoders = {Codec(u"BBB", u"*.BBB", 4), Codec(u"CCC", u"*.CCC", 5),
                     Codec(u"AAA", u"*.AAA", 6)};
  SetImageCodecProvider(&codecs);

  struct Case {
    const char* what;
    bool decoderCountOk, decodersOk, encoderCountOk, encodersOk, emptyDecoders;
    gCStatus status;
    int decoders, encoders, readWrite;
  };
  // A refused decoder query leaves that table empty and the encoders are still read, but a list
  // answered as empty ends the run with 5 before them. Without either side there is nothing to
  // pair, so the read-write count is then 0.
  const Case cases[] = {
      // A codec that cannot handle bitmaps is skipped; ids stay dense.
      {"all answered", true, true, true, true, false, 0, 2, 3, 2},
      {"decoder count refused", false, true, true, true, false, 0, 0, 3, 0},
      {"decoder list refused", true, false, true, true, false, 0, 0, 3, 0},
      {"no decoders at all", true, true, true, true, true, 5, 0, 0, 0},
      {"encoder count refused", true, true, false, true, false, 0, 2, 0, 0},
      {"encoder list refused", true, true, true, false, false, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    codecs.decoderCountOk = c.decoderCountOk;
    codecs.decodersOk = c.decodersOk;
    codecs.encoderCountOk = c.encoderCountOk;
    codecs.encodersOk = c.encodersOk;
    // One case empties the decoder list. It is put back right after the run, so the following
    // cases again start with three decoders.
    const auto saved = codecs.decoders;
    if (c.emptyDecoders) codecs.decoders.clear();
    ClearImageCodecTables();
    EXPECT_EQ(EnumerateImageCodecs(), c.status);
    codecs.decoders = saved;
    EXPECT_EQ(DecoderTypes().Count(), c.decoders);
    EXPECT_EQ(EncoderTypes().Count(), c.encoders);
    EXPECT_EQ(ReadWriteTypes().Count(), c.readWrite);
  }

  // The read-write table follows the encoder order and takes the matching decoder's class.
  ClearImageCodecTables();
  // The last case left encodersOk false, so all answers are set again before the full run.
  codecs.decoderCountOk = codecs.decodersOk = codecs.encoderCountOk = codecs.encodersOk = true;
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  ASSERT_EQ(ReadWriteTypes().Count(), 2);
  EXPECT_EQ(U(ReadWriteTypes().Data()[0].description), u"BBB Image");
  EXPECT_EQ(ReadWriteTypes().Data()[0].id, 0x30000u);
  // BBB is the first encoder, so it leads the table, pairing decoder tag 3 with encoder tag 4. AAA
  // follows with decoder tag 1.
  EXPECT_EQ(ReadWriteTypes().Data()[0].decoderClassId.bytes[0], 3);
  EXPECT_EQ(ReadWriteTypes().Data()[0].encoderClassId.bytes[0], 4);
  EXPECT_EQ(U(ReadWriteTypes().Data()[1].description), u"AAA Image");
  EXPECT_EQ(ReadWriteTypes().Data()[1].decoderClassId.bytes[0], 1);
  // BBB is third in the provider's list but second in the table, because the skipped VEC uses up
  // no id.
  EXPECT_EQ(DecoderTypes().Data()[1].id, 0x10001u);
  EXPECT_EQ(U(DecoderTypes().Data()[1].description), u"BBB Image");
}

TEST_F(FileTypes, ExhaustionDuringEnumerationKeepsWhatWasAppended) {
  ClearImageCodecTables();
  {
    ScopedAllocFailure fail(1);  // the decoder list buffer
    EXPECT_EQ(EnumerateImageCodecs(), kStatusNoMemory);
  }
  EXPECT_EQ(DecoderTypes().Count(), 0);
  EXPECT_EQ(EncoderTypes().Count(), 0);

  // Fail each later allocation in turn: the run ends with 5 and every table holds a dense
  // prefix of the full run.
  for (uint64_t nth = 2;; ++nth) {
    // Each round starts from empty tables, and this happens outside the failing scope so that only
    // the enumeration is disturbed.
    ClearImageCodecTables();
    gCStatus status;
    {
      ScopedAllocFailure fail(nth);
      status = EnumerateImageCodecs();
    }
    // Success means that nth lies beyond the last allocation of a full run, so every earlier one
    // has failed once. This complete result is what the counts after the loop check.
    if (status == 0) break;
    ASSERT_EQ(status, kStatusNoMemory) << nth;
    // The mask removes the table's base: 0x20003 becomes 3 and must stand at index 3. A record
    // left out in the middle would break this.
    for (const auto* table : {&DecoderTypes(), &EncoderTypes(), &ReadWriteTypes()})
      for (int32_t i = 0; i < table->Count(); ++i)
        EXPECT_EQ(table->Data()[i].id & 0xFFFF, static_cast<uint32_t>(i)) << nth;
    ASSERT_LT(nth, 400u);
  }
  EXPECT_EQ(DecoderTypes().Count(), 6);
  EXPECT_EQ(ReadWriteTypes().Count(), 5);
}

TEST_F(FileTypes, ClearingTheDecodersLeavesTheOtherTables) {
  ClearDecoderTypes();
  EXPECT_EQ(DecoderTypes().Count(), 0);
  // A capacity of 0 shows that the storage was given back too, and not just the count reset.
  EXPECT_EQ(DecoderTypes().Capacity(), 0);
  EXPECT_EQ(EncoderTypes().Count(), 5);
  EXPECT_EQ(ReadWriteTypes().Count(), 5);
}

TEST(FileTypeRecordArray, AddCopiesRecordsAndGrowsByTheStep) {
  FileTypeRecord record;
  record.id = 77;
  record.description = gCString(u"Brush Set");
  record.extensions = gCString(u".kvb,.kvbs");
  record.mimeType = gCString(u"application/x-test");
  record.typeCode = FourCharCode("KVBS");
  // The last byte of the id is set, so a copy that stops short of the full id would differ.
  record.encoderClassId.bytes[15] = 9;

  gCArray<FileTypeRecord> list;
  ASSERT_EQ(list.Add(record), 0u);
  EXPECT_EQ(list.Capacity(), 1) << "the first storage is exact";
  ASSERT_EQ(list.Add(record), 0u);
  // The full array of 1 grows by 8, giving 9, so the next records need no new storage.
  EXPECT_EQ(list.Capacity(), 9) << "then it grows by the automatic step";
  const FileTypeRecord& copy = list.Data()[1];
  EXPECT_EQ(copy.id, 77u);
  EXPECT_EQ(U(copy.description), u"Brush Set");
  EXPECT_EQ(U(copy.extensions), u".kvb,.kvbs");
  EXPECT_EQ(U(copy.mimeType), u"application/x-test");
  EXPECT_EQ(copy.typeCode, FourCharCode("KVBS"));
  EXPECT_EQ(copy.encoderClassId, record.encoderClassId);
  EXPECT_NE(copy.description.Text(), record.description.Text()) << "texts are owned copies";

  // Any allocation failing, a text's or the storage's, leaves the array as it was.
  for (uint64_t nth = 1; nth <= 4; ++nth) {
    // A new array is needed each time, because one that already had room would not allocate
    // storage.
    gCArray<FileTypeRecord> small;
    ScopedAllocFailure fail(nth);
    EXPECT_EQ(small.Add(record), kStatusNoMemory) << nth;
    EXPECT_EQ(small.Count(), 0);
    EXPECT_EQ(small.Data(), nullptr);
  }
}

// The first lookup finds types that can be written, the second those that can be read. They differ
// only for codecs: jpg is 0x20001 or 0x10001, and ico, which has no encoder, is 0 or 0x10005. Case
// and a leading dot or "*." make no difference, and 0 means not found.
TEST_F(FileTypes, ExtensionLookups) {
  struct Case {
    const char16_t* extension;
    FileTypeId written, readable;
  };
  const Case cases[] = {
      {u".txt", 15, 15},
      {u".TXT", 15, 15},
      {u"h", 16, 16},
      {u".brf", 19, 19},
      {u"JPG", 0x20001, 0x10001},
      {u"*.jpeg", 0x20001, 0x10001},
      {u".Tiff", 0x20003, 0x10003},
      {u"ico", 0, 0x10005},
      {u".psd", 9, 9},
      {u"ptg", 12, 12},
      {u"*", 1, 1},
      {u".*", 1, 1},
      {u"", 0, 0},
      {u".xyz", 0, 0},
      {u"wav", 23, 23},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The position is used to name the case, since the extensions are UTF-16 texts.
    SCOPED_TRACE(i);
    const gCString extension(cases[i].extension);
    EXPECT_EQ(FileTypeFromExtension(extension), cases[i].written);
    EXPECT_EQ(ReadableFileTypeFromExtension(extension), cases[i].readable);
  }

  // Items of a codec list are trimmed and may be split by commas too.
  EXPECT_TRUE(CodecListHasExtension(gCString(u"*.AB , *.CD;;"), gCString(u"cd")));
  // The doubled semicolon leaves empty items, and an empty extension matches those. The lookups
  // above still answer 0 for an empty extension.
  EXPECT_TRUE(CodecListHasExtension(gCString(u"*.AB;;"), gCString(u"")));
  // An item must match as a whole; "ab" being the beginning of "ABC" is not enough.
  EXPECT_FALSE(CodecListHasExtension(gCString(u"*.ABC"), gCString(u"ab")));
}

TEST(FileTypeCodes, TypeCodeFromExtensionUsesOnlyTheBuiltInTable) {
  struct Case {
    const char16_t* extension;
    uint32_t code;
  };
  // JPEG is known only through the codec tables, so it has no code here, and neither have "*" and
  // the empty extension.
  const Case cases[] = {
      {u"psd", FourCharCode("8BPS")},  {u".PSD", FourCharCode("8BPS")},
      {u".ptg", FourCharCode("KVTG")}, {u"brf", FourCharCode("BRES")},
      {u".txt", FourCharCode("TEXT")}, {u"H", FourCharCode("TEXT")},
      {u".wav", FourCharCode(".WAV")}, {u".jpg", kTypeCodeUnknown},
      {u"", kTypeCodeUnknown},         {u"*", kTypeCodeUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeCodeFromExtension(gCString(c.extension)), c.code);
  // The first character goes into the highest byte: T is 0x54, E 0x45 and X 0x58.
  EXPECT_EQ(FourCharCode("TEXT"), 0x54455854u);
}

TEST(FileTypeNames, NormaliseImageTypeName) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // The word "image" goes together with all that follows it, so a text beginning with it becomes
  // empty. Long format names and "jpg" turn into their short forms, and other names are only put
  // in small letters. A trailing space stays when there is no such word, which is why "jpg " is
  // not recognised as "jpeg".
  const Case cases[] = {
      {u"JPEG Image", u"jpeg"},
      {u"JPG", u"jpeg"},
      {u".PNG", u"png"},
      {u".  \tTIFF", u"tiff"},
      {u"Photoshop PSD (*.psd)", u"psd"},
      {u"All Image Files.", u"all"},
      {u"Image Files Flag.", u""},
      {u"Portable Network Graphics", u"png"},
      {u"Graphics Interchange Format", u"gif"},
      {u"  GIF image  ", u"gif"},
      {u"Kolvane Painting (*.ptg)", u"kolvane painting (*.ptg)"},
      {u"jpg ", u"jpg "},
      {u"", u""},
  };
  for (const Case& c : cases) {
    gCString text(c.in);
    NormaliseImageTypeName(text);
    EXPECT_EQ(U(text), c.out);
  }
  // A text that was never given a value is tried as well as one made from an empty literal.
  gCString empty;
  NormaliseImageTypeName(empty);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(FileTypes, GetFileTypeRecord) {
  FileTypeRecord record;
  // Set beforehand to show that looking up a built-in type does not touch this field. The codec
  // lookup below does replace it.
  record.mimeType = gCString(u"kept");
  ASSERT_EQ(GetFileTypeRecord(kFileTypePsd, &record), 0u);
  EXPECT_EQ(record.id, 9u);
  EXPECT_EQ(U(record.description), u"Photoshop PSD (*.psd)");
  EXPECT_EQ(U(record.extensions), u".psd");
  EXPECT_EQ(record.typeCode, FourCharCode("8BPS"));
  EXPECT_EQ(U(record.mimeType), u"kept") << "built-in records carry no MIME text";

  ASSERT_EQ(GetFileTypeRecord(0x20004, &record), 0u);
  EXPECT_EQ(U(record.description), u"PNG Image");
  EXPECT_EQ(U(record.mimeType), u"image/png");
  // Id 0x20004 minus the base 0x20000 gives index 4 in the encoder table.
  EXPECT_EQ(record.encoderClassId, EncoderTypes().Data()[4].encoderClassId);

  // 0x10006 and 0x20005 lie just past the six decoders and five encoders; the others belong to no
  // built-in type and no table.
  for (FileTypeId bad : {0, 25, 26, -1, 0x10006, 0x20005, 0x40000, 0xFFFF})
    EXPECT_EQ(GetFileTypeRecord(bad, &record), kStatusBadParameter) << bad;
  EXPECT_EQ(record.id, 0x20004u) << "a refused id leaves the record alone";
}

TEST_F(FileTypes, NameLookups) {
  FileTypeRecord record;
  // The short name finds "JPEG Image", because both are brought to the same form before they are
  // compared.
  ASSERT_EQ(FindDecoderType(gCString(u"JPEG"), &record), 0u);
  EXPECT_EQ(record.id, 0x10001u);
  ASSERT_EQ(FindDecoderType(gCString(u"png image"), &record), kStatusBadParameter)
      << "without a capital 'Image' the name is compared with the format alone";
  ASSERT_EQ(FindDecoderType(gCString(u"png IMAGE"), &record), kStatusBadParameter);
  // With the capital in "Image" the full description is accepted, unlike the two spellings before
  // it.
  ASSERT_EQ(FindDecoderType(gCString(u"ICO Image"), &record), 0u);
  EXPECT_EQ(record.id, 0x10005u);
  ASSERT_EQ(FindDecoderType(gCString(u"tiff"), &record), 0u);
  EXPECT_EQ(record.id, 0x10003u);
  // Built-in types are not searched here, so psd is unknown although it has an id of its own.
  EXPECT_EQ(FindDecoderType(gCString(u"psd"), &record), kStatusBadParameter);

  ASSERT_EQ(FindEncoderType(gCString(u"JPG"), &record), 0u);
  EXPECT_EQ(record.id, 0x20001u);
  ASSERT_EQ(FindEncoderType(gCString(u".png"), &record), 0u);
  EXPECT_EQ(record.id, 0x20004u);
  // Looking for an encoder does reach the built-in types, and the first word of "Photoshop PSD
  // (*.psd)" is enough to find it.
  ASSERT_EQ(FindEncoderType(gCString(u"Photoshop"), &record), 0u);
  EXPECT_EQ(record.id, 9u);
  EXPECT_EQ(U(record.extensions), u".psd");
  EXPECT_EQ(FindEncoderType(gCString(u"ico"), &record), kStatusBadParameter) << "ICO only decodes";
}

}  // namespace
