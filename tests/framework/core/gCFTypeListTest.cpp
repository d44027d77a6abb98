/*
 * Checks how a list of file types, held as caller records followed by plain ids with an optional
 * all-files entry, turns into filter entries, positions, extensions, names and a selection. The
 * image codec tables are state shared by the tests: the fixture empties them around each one, and
 * a test that needs codec ids calls LoadCodecs before adding any. Expected values are written out
 * in full, so they depend on the order of the fixed codec list. FilterOf and Ids copy results into
 * standard containers, which lets one comparison cover order, count and content.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFTypeList.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Copies by length rather than up to a terminator, so a stray zero unit inside a text shows up as
// a difference.
std::u16string TypeListU(const gCString& s) { return std::u16string(s.Text(), s.GetLength()); }

using Filter = std::vector<std::pair<std::u16string, std::u16string>>;

// A failed build is recorded without ending the test, and the entries made so far are still
// returned for comparison.
Filter FilterOf(const gCFTypeList& list) {
  gCArray<FileFilterEntry> entries;
  EXPECT_EQ(BuildFileFilter(list, &entries), 0u);
  Filter out;
  for (const FileFilterEntry& e : entries)
    out.emplace_back(TypeListU(e.name), TypeListU(e.patterns));
  return out;
}

std::vector<uint32_t> Ids(const gCFTypeList& list) {
  return {list.PlainIds().begin(), list.PlainIds().end()};
}

FileTypeRecord CallerRecord(uint32_t id, const char16_t* description, const char16_t* extensions,
                            uint32_t typeCode = 0) {
  FileTypeRecord record;
  record.id = id;
  record.description = gCString(description);
  record.extensions = gCString(extensions);
  record.typeCode = typeCode;
  return record;
}

// Tests choose between empty codec tables and the fixed codec list.
class TypeList : public ::testing::Test {
 protected:
  // The tables outlive a single test, so they are emptied on both sides: codecs loaded earlier
  // cannot leak in, and those loaded here cannot leak out.
  void SetUp() override { ClearImageCodecTables(); }
  void TearDown() override { ClearImageCodecTables(); }
  // A failed ASSERT leaves only this function; the calling test carries on with whatever the
  // tables then hold.
  static void LoadCodecs() { ASSERT_EQ(EnumerateImageCodecs(), 0u); }
};

TEST_F(TypeList, NewListIsEmptyWithAllFiles) {
  gCFTypeList list;
  EXPECT_EQ(list.Records().Count(), 0);
  EXPECT_EQ(list.PlainIds().Count(), 0);
  EXPECT_EQ(list.GetSelection(), 0);
  EXPECT_TRUE(list.HasAllFiles());
  EXPECT_EQ(FilterOf(list), (Filter{{u"All Files (*.*)", u"*.*"}}));
  // With no types and no all-files entry the filter is empty, yet building it still succeeds.
  list.SetAllFiles(false);
  EXPECT_TRUE(FilterOf(list).empty());
}

TEST_F(TypeList, FilterForPsdAndPaintingWithAllFiles) {
  gCFTypeList list;
  ASSERT_EQ(list.AddTypes({9, 12, kFileTypeListEnd}), 0u);
  EXPECT_EQ(FilterOf(list), (Filter{{u"Photoshop PSD (*.psd)", u"*.psd"},
                                    {u"Kolvane Painting (*.ptg)", u"*.ptg"},
                                    {u"All Files (*.*)", u"*.*"}}));
}

TEST_F(TypeList, FilterEntriesOfEveryKind) {
  gCFTypeList list;
  // A record's description is shown as it stands, without patterns added, while each extension
  // gains a '*' and the comma becomes a semicolon: ".jpg,.jpeg" gives "*.jpg;*.jpeg".
  ASSERT_EQ(list.AddRecord(CallerRecord(0x7001, u"Pictures", u".jpg,.jpeg")), 0u);
  ASSERT_EQ(list.AddRecord(CallerRecord(0x7002, u"Portable", u".png")), 0u);
  // Ids 3 and 4 both give an all-images entry, but only 3 includes *.ptg. Id 1 gives an all-files
  // entry of its own, which is why one appears although SetAllFiles(false) follows.
  ASSERT_EQ(list.AddTypes({3, 4, 1, 15, kFileTypeListEnd}), 0u);
  list.SetAllFiles(false);
  // With empty codec tables the all-images entries begin with their separator.
  EXPECT_EQ(FilterOf(list), (Filter{{u"Pictures", u"*.jpg;*.jpeg"},
                                    {u"Portable", u"*.png"},
                                    {u"All Image Files. (;*.ptg;*.psd)", u";*.ptg;*.psd"},
                                    {u"All Image Files. (;*.psd)", u";*.psd"},
                                    {u"All Files (*.*)", u"*.*"},
                                    {u"Text File (*.txt)", u"*.txt"}}));

  LoadCodecs();
  gCFTypeList codecs;
  codecs.SetAllFiles(false);
  // Codec ids are a range base plus a table index, so 0x20001 is the second encoder. 0x20009 lies
  // past that table and 0x7777 belongs to no range; both are accepted here and drop out when the
  // filter is built.
  ASSERT_EQ(codecs.AddTypes({0x20001, 0x20002, 6, 0x20009, 0x7777, kFileTypeListEnd}), 0u);
  EXPECT_EQ(FilterOf(codecs),
            (Filter{{u"JPEG Image (*.jpg;*.jpeg;*.jpe;*.jfif)", u"*.jpg;*.jpeg;*.jpe;*.jfif"},
                    // A single pattern is read as a comma list and gains a second '*', which
                    // still matches the same names.
                    {u"GIF Image (*.gif)", u"**.gif"},
                    {u"All Image Files. (*.bmp;*.dib;*.rle;*.jpg;*.jpeg;*.jpe;*.jfif;*.gif;"
                     u"*.tif;*.tiff;*.png;*.ptg;*.psd)",
                     u"*.bmp;*.dib;*.rle;*.jpg;*.jpeg;*.jpe;*.jfif;*.gif;*.tif;*.tiff;*.png;"
                     u"*.ptg;*.psd"}}))
      << "ids past a table or outside every range have no entry";
}

TEST_F(TypeList, FilterGrowsPastTheOldFixedBufferAndReportsExhaustion) {
  gCFTypeList list;
  // Two descriptions of 3000 units each make the filter text long; the second entry is compared in
  // full, since a cut would show there.
  std::u16string longName(3000, u'x');
  ASSERT_EQ(list.AddRecord(CallerRecord(0x7001, longName.c_str(), u".a,.b")), 0u);
  ASSERT_EQ(list.AddRecord(CallerRecord(0x7002, longName.c_str(), u".c")), 0u);
  const Filter filter = FilterOf(list);
  ASSERT_EQ(filter.size(), 3u);
  EXPECT_EQ(filter[1].first, longName);

  // Fails a different allocation on each pass, so running out of memory must be reported at
  // several stages of the build and not just at the first. The array is declared before the
  // failure, so it is destroyed after the failure has been lifted.
  for (uint64_t nth = 1; nth <= 3; ++nth) {
    gCArray<FileFilterEntry> entries;
    ScopedAllocFailure fail(nth, true);
    EXPECT_EQ(BuildFileFilter(list, &entries), kStatusNoMemory);
  }
}

TEST_F(TypeList, GroupsExpand) {
  struct Case {
    FileTypeId group;
    gCStatus status;
    std::vector<uint32_t> ids;
  };
  // A group id adds its members and not itself: 14 gives 15 and 16. With empty codec tables the
  // three codec groups still add 9, and 0x10000 adds 12 as well. Ids that are not groups, such as
  // 9 or 0x10001, are refused and leave the list empty.
  const Case emptyTables[] = {
      {8, 0, {9}},
      {11, 0, {12}},
      {14, 0, {15, 16}},
      {18, 0, {19, 20}},
      {22, 0, {23}},
      {0x10000, 0, {9, 12}},
      {0x20000, 0, {9}},
      {0x30000, 0, {9}},
      {9, kStatusBadParameter, {}},
      {10, kStatusBadParameter, {}},
      {0x10001, kStatusBadParameter, {}},
  };
  for (const Case& c : emptyTables) {
    gCFTypeList list;
    EXPECT_EQ(list.AddTypeGroup(c.group), c.status) << c.group;
    EXPECT_EQ(Ids(list), c.ids) << c.group;
  }

  LoadCodecs();
  gCFTypeList list;
  ASSERT_EQ(list.AddTypeGroup(0x10000), 0u);
  // Six decoders give the ids 0x10000 to 0x10005, so the group's own number is also the id of its
  // first codec.
  EXPECT_EQ(Ids(list),
            (std::vector<uint32_t>{0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 9, 12}));
  // The list ended in 12 and already held 9, so a 9 at the back proves that a second copy was
  // appended.
  ASSERT_EQ(list.AddTypeGroup(8), 0u);
  EXPECT_EQ(Ids(list).back(), 9u) << "an id already there is added again";

  gCFTypeList typed;
  // AddTypes expands groups as it goes, so 14 becomes 15 and 16, while 22 is behind the end mark
  // and is not reached.
  ASSERT_EQ(typed.AddTypes({9, 14, kFileTypeListEnd, 22}), 0u);
  EXPECT_EQ(Ids(typed), (std::vector<uint32_t>{9, 15, 16})) << "the end mark stops the list";

  gCFTypeList starved;
  ScopedAllocFailure fail(1, true);
  EXPECT_EQ(starved.AddTypes({9, 14, kFileTypeListEnd}), kStatusNoMemory);
}

TEST_F(TypeList, AddTypeForExtension) {
  gCFTypeList list;
  // The leading dot is optional. Unlike AddTypeGroup, this call does not repeat an id: the second
  // psd leaves a single 9. An extension without a match returns 0 too, so only the ids show
  // whether something was added.
  EXPECT_EQ(list.AddTypeForExtension(gCString(u".PSD")), 0u);
  EXPECT_EQ(list.AddTypeForExtension(gCString(u"psd")), 0u);
  EXPECT_EQ(list.AddTypeForExtension(gCString(u".jpg")), 0u);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{9})) << "only .psd in any case, and no codecs yet";

  LoadCodecs();
  EXPECT_EQ(list.AddTypeForExtension(gCString(u"JPE")), 0u);
  EXPECT_EQ(list.AddTypeForExtension(gCString(u"ico")), 0u);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{9, 0x20001}));
}

TEST_F(TypeList, PositionsCountRecordsThenIdsThenAllFiles) {
  gCFTypeList list;
  ASSERT_EQ(list.AddRecord(CallerRecord(0x7001, u"Brushes", u".kvb", FourCharCode("KVBR"))), 0u);
  ASSERT_EQ(list.AddTypes({15, 9, kFileTypeListEnd}), 0u);
  list.SetAllFiles(false);
  // One record plus two ids puts the all-files position at 3, and the position is counted even
  // while the entry is switched off.
  ASSERT_EQ(list.AllFilesPosition(), 3);

  // Shifted by one so that position -1 reads types[0]. A negative position gives 0, and one at or
  // past the all-files position gives 1.
  const FileTypeId types[] = {0, 0x7001, 15, 9, 1, 1};
  for (int32_t position = -1; position <= 4; ++position)
    EXPECT_EQ(list.GetTypeAt(position), types[position + 1]) << position;

  struct Index {
    FileTypeId id;
    int32_t position;
  };
  // Ids 0, -1 and 1 all stand for the all-files entry; an id that is not in the list gives -1.
  for (const Index& c : {Index{0, 3}, Index{-1, 3}, Index{1, 3}, Index{0x7001, 0}, Index{15, 1},
                         Index{9, 2}, Index{16, -1}, Index{0x20001, -1}})
    EXPECT_EQ(list.IndexOfType(c.id), c.position) << c.id;

  FileTypeRecord record;
  ASSERT_EQ(list.GetRecordAt(0, &record), 0u);
  EXPECT_EQ(TypeListU(record.description), u"Brushes");
  // Position 2 less the one record is index 1 among the plain ids, which is 9; its record is
  // filled from the built-in type.
  ASSERT_EQ(list.GetRecordAt(2, &record), 0u);
  EXPECT_EQ(record.id, 9u);
  EXPECT_EQ(TypeListU(record.extensions), u".psd");
  EXPECT_EQ(list.GetRecordAt(3, &record), kStatusHandled);
  EXPECT_EQ(list.GetRecordAt(-1, &record), kStatusHandled);

  // Where there is no record the code of the nearest plain id stands in.
  EXPECT_EQ(list.GetTypeCodeAt(0), FourCharCode("KVBR"));
  EXPECT_EQ(list.GetTypeCodeAt(1), FourCharCode("TEXT"));
  // Position 3 is past the ids, so the last one, 9, supplies the code. Position -5 falls to the
  // first plain id, 15, and not to the record at position 0.
  EXPECT_EQ(list.GetTypeCodeAt(3), FourCharCode("8BPS"));
  EXPECT_EQ(list.GetTypeCodeAt(-5), FourCharCode("TEXT"));
  gCFTypeList bare;
  EXPECT_EQ(bare.GetTypeCodeAt(0), 0u);

  EXPECT_EQ(TypeListU(list.GetExtensionAt(0, false)), u".kvb");
  // Passing true drops the leading dot.
  EXPECT_EQ(TypeListU(list.GetExtensionAt(2, true)), u"psd");
  EXPECT_EQ(TypeListU(list.GetExtensionAt(3, true)), u"");
  EXPECT_EQ(TypeListU(list.GetExtensionAt(-1, false)), u"");
}

TEST_F(TypeList, CodecEntriesAndTypeTexts) {
  LoadCodecs();
  gCFTypeList list;
  ASSERT_EQ(list.AddRecord(CallerRecord(300, u"Sticker Sheet Image", u".kvs")), 0u);
  ASSERT_EQ(list.AddTypes({0x20001, 0x20009, kFileTypeListEnd}), 0u);

  // A codec's extensions come back as the table holds them, in upper case with patterns. Passing
  // true reduces them to the first one, bare and in lower case.
  EXPECT_EQ(TypeListU(list.GetExtensionAt(1, false)), u"*.JPG;*.JPEG;*.JPE;*.JFIF");
  EXPECT_EQ(TypeListU(list.GetExtensionAt(1, true)), u"jpg");
  EXPECT_EQ(TypeListU(list.GetExtensionAt(2, false)), u"") << "past the encoder table";
  FileTypeRecord record;
  EXPECT_EQ(list.GetRecordAt(2, &record), kStatusHandled);
  EXPECT_EQ(list.GetTypeCodeAt(1), 0u) << "codec records carry no type code";

  // Looks up by id and not by position, so 0x10003 and 19 are answered although neither was added
  // to this list. An id such as 300 is found through the caller's record.
  EXPECT_EQ(TypeListU(list.GetExtensionList(0x10003)), u"*.TIF;*.TIFF");
  EXPECT_EQ(TypeListU(list.GetExtensionList(19)), u".brf");
  EXPECT_EQ(TypeListU(list.GetExtensionList(25)), u"");
  EXPECT_EQ(TypeListU(list.GetExtensionList(300)), u".kvs");
  EXPECT_EQ(TypeListU(list.GetExtensionList(301)), u"");

  struct Name {
    FileTypeId id;
    const char16_t* name;
  };
  // Names come back in lower case, and the record's "Sticker Sheet Image" also loses its last
  // word. Ids without a type, past a table or negative give an empty name.
  for (const Name& c :
       {Name{0x20001, u"jpeg"}, Name{0x30004, u"png"}, Name{9, u"psd"}, Name{3, u"all"},
        Name{15, u"text file (*.txt)"}, Name{300, u"sticker sheet"}, Name{25, u""},
        Name{0x10009, u""}, Name{0x40000, u""}, Name{-3, u""}})
    EXPECT_EQ(TypeListU(list.GetTypeName(c.id)), c.name) << c.id;

  struct Has {
    FileTypeId id;
    const char16_t* extension;
    bool has, alpha;
  };
  // The match ignores case, surrounding blanks and a leading dot or "*.", so " .png " and "*.TXT"
  // both count.
  for (const Has& c : {Has{0x20004, u" .png ", true, true}, Has{0x20003, u"tiff", true, true},
                       Has{0x20001, u"JPE", true, false}, Has{9, u"PSD", true, true},
                       Has{0x20000, u"png", false, false}, Has{15, u"*.TXT", true, false}}) {
    EXPECT_EQ(list.TypeHasExtension(c.id, gCString(c.extension)), c.has) << c.id;
    EXPECT_EQ(list.IsAlphaFormat(c.id), c.alpha) << c.id;
  }
}

TEST_F(TypeList, SelectTypeByName) {
  LoadCodecs();
  gCFTypeList list;
  ASSERT_EQ(list.AddRecord(CallerRecord(0x7001, u"Brush Image", u".kvb")), 0u);
  ASSERT_EQ(list.AddTypes({0x20000, kFileTypeListEnd}), 0u);

  // Adding 0x20000 expanded it into the encoder ids, which is how a JPEG entry comes to be there
  // to select.
  EXPECT_EQ(list.SelectTypeByName(gCString(u"JPG")), 0u);
  EXPECT_EQ(list.GetSelection(), 0x20001);
  // The search reads more than the short type name: GetTypeName gives "psd" for 9, while
  // "Photoshop" occurs in its description.
  EXPECT_EQ(list.SelectTypeByName(gCString(u"Photoshop")), 0u);
  EXPECT_EQ(list.GetSelection(), 9);
  EXPECT_EQ(list.SelectTypeByName(gCString(u"brush")), 0u);
  EXPECT_EQ(list.GetSelection(), 0x7001) << "records are searched after the plain ids";
  EXPECT_EQ(list.SelectTypeByName(gCString(u"webp")), 0u);
  EXPECT_EQ(list.GetSelection(), 0x7001) << "no match keeps the selection";
  // IndexOfType takes -1 for the all-files entry, so this selection leads to its position.
  EXPECT_EQ(list.SetSelection(-1), 0u);
  EXPECT_EQ(list.IndexOfType(list.GetSelection()), list.AllFilesPosition());
}

TEST_F(TypeList, DestroyingAListFreesEverything) {
  auto* list = new gCFTypeList;
  ASSERT_NE(list, nullptr);
  // Uses both kinds of storage, a record with its own texts and the array of plain ids, so the
  // destructor has each to release.
  ASSERT_EQ(list->AddRecord(CallerRecord(1, u"a", u".a")), 0u);
  ASSERT_EQ(list->AddTypes({9, 12, kFileTypeListEnd}), 0u);
  delete list;  // the leak checker would report a text or storage left behind
}

}  // namespace
