/*
 * Builds resource files in memory, or on disk, and checks how they are indexed, searched and
 * written. A file is an optional version block followed by blocks of tag, size, id, name and
 * payload. LoadResourceIndex walks it once and records offsets, while the block loaders scan for a
 * tag together with an id or name and leave the stream at the payload. The later tests feed
 * damaged bytes to both paths, compare line reading on file and memory streams, and check that the
 * writers refuse input the readers could not return. Tests that install application resources take
 * them away again, as that setting is shared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "framework/core/gCResourceObject.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/LineField.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"

namespace {

constexpr uint32_t kTagA = kResourceImage;
constexpr uint32_t kTagB = kResourceTextList;

// A memory stream that remembers where every 4-byte read started, so a test can tell how often
// the scan passed each block.
class CountingStream final : public gCStream {
 public:
  // Copies nothing back to the caller: the inner memory stream holds the data, and its position is
  // the position of this stream.
  explicit CountingStream(const Bytes& bytes)
      : gCStream(StreamKind::kFile), inner_(MemoryStream(bytes)) {}

  // Keyed by the position before the read. A block's tag is its first four bytes, so the count at
  // a block's offset is the number of times a scan visited it.
  std::map<uint64_t, int> wordReads;

  // Reads the inner stream makes for its own text calls do not come back through here and are not
  // counted.
  gCStatus ReadBytes(void* buffer, uint64_t count) override {
    if (count == 4) ++wordReads[static_cast<uint64_t>(inner_->Tell())];
    return inner_->ReadBytes(buffer, count);
  }
  gCStatus ReadCounted(void* b, uint64_t c, uint64_t* got) override {
    return inner_->ReadCounted(b, c, got);
  }
  gCStatus ReadAnsiText(gCString* t) override { return inner_->ReadAnsiText(t); }
  gCStatus ReadString(gCString* t) override { return inner_->ReadString(t); }
  gCStatus ReadLine(gCString* t) override { return inner_->ReadLine(t); }
  gCStatus WriteBytes(const void* b, uint64_t c) override { return inner_->WriteBytes(b, c); }
  gCStatus WriteAnsiText(const gCString& t, uint32_t e) override {
    return inner_->WriteAnsiText(t, e);
  }
  gCStatus WriteString(const gCString& t, uint32_t e) override { return inner_->WriteString(t, e); }
  gCStatus CopyFrom(gCStream* s, uint64_t o, uint64_t c) override {
    return inner_->CopyFrom(s, o, c);
  }
  gCStatus Rewind() override { return inner_->Rewind(); }
  gCStatus SeekToEnd() override { return inner_->SeekToEnd(); }
  int64_t Tell() override { return inner_->Tell(); }
  gCStatus GetPosition(uint64_t* p) override { return inner_->GetPosition(p); }
  gCStatus Seek(uint64_t p) override { return inner_->Seek(p); }
  gCStatus SetLength(uint64_t l) override { return inner_->SetLength(l); }
  uint32_t IsEOF() override { return inner_->IsEOF(); }
  int64_t GetLength() override { return inner_->GetLength(); }

 protected:
  // inner_ is set in the constructor and never released, so the stream is ready for its whole
  // life.
  bool IsUsable() const override { return true; }

 private:
  std::unique_ptr<gCMemFile> inner_;
};

Bytes Payload(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Chosen for the lookups below: id 7 occurs under both tags, each tag has one unnamed block, and
// the last payload is empty. After a 12-byte version block they start at 12, 42, 72 and 95, and
// the file ends at 111.
const std::vector<BlockSpec> kBlocks = {
    {kTagA, 7, u"first", Payload("AAAA")},
    {kTagB, 7, u"second", Payload("BB")},
    {kTagA, 9, u"", Payload("unnamed")},
    {kTagB, 11, u"", Payload("")},
};

// Offsets of the blocks above after a 12-byte version block.
std::vector<uint32_t> BlockOffsets(const std::vector<BlockSpec>& blocks, uint32_t first) {
  std::vector<uint32_t> offsets;
  uint32_t at = first;
  for (const BlockSpec& b : blocks) {
    offsets.push_back(at);
    // Tag and size take 8 bytes, the id 4, the name 2 per unit, its CR LF 4, then the payload. The
    // first block is 8 + 4 + 10 + 4 + 4 = 30 bytes, so the second starts at 12 + 30 = 42.
    at += 8 + 4 + 2 * static_cast<uint32_t>(b.name.size()) + 4 +
          static_cast<uint32_t>(b.payload.size());
  }
  return offsets;
}

TEST(ResourceIndexTest, OnlyAVersionBlockGivesAnEmptyIndexOfThatVersion) {
  // The version block alone: 8 bytes of header and 4 of version number. It sets the version but
  // makes no entry.
  auto file = MemoryStream(BuildResourceFile(2, {}));
  ResourceIndex index;
  EXPECT_EQ(LoadResourceIndex(&index, file.get()), 0u);
  EXPECT_EQ(index.Count(), 0);
  EXPECT_EQ(index.GetVersion(), 2u);
}

TEST(ResourceIndexTest, EntriesKeepIdOffsetAndName) {
  auto file = MemoryStream(BuildResourceFile(3, kBlocks));
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, file.get()), 0u);
  ASSERT_EQ(index.Count(), 4);
  EXPECT_EQ(index.GetVersion(), 3u);
  const std::vector<uint32_t> offsets = BlockOffsets(kBlocks, 12);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(index.GetEntry(i)->offset, offsets[i]);
    EXPECT_EQ(index.GetEntry(i)->id, kBlocks[i].id);
    EXPECT_EQ(Units(index.GetEntry(i)->name), kBlocks[i].name);
  }
  // The same id under two tags: the first block of any type.
  EXPECT_EQ(index.FindById(7), offsets[0]);
  EXPECT_EQ(index.FindById(8), ResourceIndex::kNotFound);
  EXPECT_EQ(index.FindByName(Text16(u"second")), offsets[1]);
  // An empty name is a real search that gives the first unnamed block. The next check shows that
  // names must match in full, not by prefix.
  EXPECT_EQ(index.FindByName(Text16(u"")), offsets[2]);
  EXPECT_EQ(index.FindByName(Text16(u"secon")), ResourceIndex::kNotFound);
}

TEST(ResourceIndexTest, WithoutAVersionBlockTheVersionIsOneAndReloadingStartsAfresh) {
  ResourceIndex index;
  auto versioned = MemoryStream(BuildResourceFile(3, kBlocks));
  ASSERT_EQ(LoadResourceIndex(&index, versioned.get()), 0u);
  // With no version block the first block starts at 0. The index still holds four entries and
  // version 3 from the first load, and both must be replaced.
  auto plain = MemoryStream(BuildResourceFile(std::nullopt, {kBlocks[1]}));
  ASSERT_EQ(LoadResourceIndex(&index, plain.get()), 0u);
  EXPECT_EQ(index.GetVersion(), 1u);
  ASSERT_EQ(index.Count(), 1);
  EXPECT_EQ(index.GetEntry(0)->offset, 0u);
  index.Clear();
  EXPECT_EQ(index.Count(), 0);
}

TEST(ResourceIndexTest, NullOrClosedFileIsABadParameter) {
  ResourceIndex index;
  EXPECT_EQ(LoadResourceIndex(&index, nullptr), kStatusBadParameter);
  // Never opened, so it stands for a file object that exists but has nothing to read.
  gCFile closed;
  EXPECT_EQ(LoadResourceIndex(&index, &closed), kStatusBadParameter);
}

TEST(ResourceBlockTest, SameIdUnderTwoTagsScansOnToTheRightType) {
  const Bytes bytes = BuildResourceFile(1, kBlocks);
  auto file = MemoryStream(bytes);
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, file.get()), 0u);
  gCResourceObject object;
  // The index knows nothing of tags: its answer for id 7 is the first block at 12, which has the
  // other tag. The search has to go on from there to the block at 42.
  ASSERT_EQ(LocateResourceById(&object, kTagB, 7, ResourceSource{file.get(), &index}), 0u);
  EXPECT_EQ(object.GetId(), 7u);
  EXPECT_EQ(Units(object.Name()), u"second");
  Bytes data(2);
  // Reading without a seek works because a successful search leaves the stream on the first
  // payload byte.
  ASSERT_EQ(file->ReadBytes(data.data(), 2), 0u);
  EXPECT_EQ(data, Payload("BB"));
}

TEST(ResourceBlockTest, EmptyNameFindsTheFirstUnnamedBlockOfTheType) {
  auto file = MemoryStream(BuildResourceFile(1, kBlocks));
  gCResourceObject object;
  // A block without a name must clear the old name, not leave it standing.
  object.Name() = u"stale";
  ASSERT_EQ(LoadResourceBlockByName(&object, kTagB, Text16(u""), file.get()), 0u);
  EXPECT_EQ(object.GetId(), 11u);
  EXPECT_TRUE(object.Name().IsEmpty());
}

TEST(ResourceBlockTest, MissingResourceTakesExactlyOnePassAndRestoresThePosition) {
  const Bytes bytes = BuildResourceFile(1, kBlocks);
  const std::vector<uint32_t> offsets = BlockOffsets(kBlocks, 12);
  // Starts at the beginning, at the second block and at the last one. From 95 the scan reads that
  // block, wraps to 0 and stops once it has passed 12, 42 and 72.
  for (uint32_t start : {0u, offsets[1], offsets[3]}) {
    CountingStream file(bytes);
    ASSERT_EQ(file.Seek(start), 0u);
    gCResourceObject object;
    EXPECT_EQ(LoadResourceBlockById(&object, kTagA, 99, &file), kStatusResourceNotFound);
    EXPECT_EQ(file.Tell(), static_cast<int64_t>(start));
    // The map gives 0 for a position never read, so a skipped block fails the check just as one
    // visited twice does.
    EXPECT_EQ(file.wordReads[0], 1) << "version block, start " << start;
    for (uint32_t offset : offsets) EXPECT_EQ(file.wordReads[offset], 1) << offset;
    // A failed search leaves the object untouched, here with the id 0 of a new one.
    EXPECT_EQ(object.GetId(), 0u);
  }
}

TEST(ResourceBlockTest, ScanFromTheMiddleWrapsToFindAnEarlierBlock) {
  const Bytes bytes = BuildResourceFile(1, kBlocks);
  auto file = MemoryStream(bytes);
  // Starts at 72, past the block wanted at 12, so only a scan that wraps at the end can find it.
  ASSERT_EQ(file->Seek(BlockOffsets(kBlocks, 12)[2]), 0u);
  gCResourceObject object;
  ASSERT_EQ(LoadResourceBlockByName(&object, kTagA, Text16(u"first"), file.get()), 0u);
  Bytes data(4);
  ASSERT_EQ(file->ReadBytes(data.data(), 4), 0u);
  EXPECT_EQ(data, Payload("AAAA"));
}

TEST(ResourceBlockTest, UnindexedLoadStartsAtTheBeginningWhereverTheFileStands) {
  // The seek below lands on 12 + 8 + 4 + 10 + 4 = 38, the first byte of "AAAA"; the 12 and the -2
  // in the sum together make the 10 bytes of the name "first". Without an index the search must
  // not begin there, unlike LoadResourceBlockById, which scans from where the stream stands.
  const Bytes bytes = BuildResourceFile(1, kBlocks);
  auto file = MemoryStream(bytes);
  // Inside the first block's payload, where its bytes would read as a damaged header.
  ASSERT_EQ(file->Seek(BlockOffsets(kBlocks, 12)[0] + 8 + 4 + 12 + 4 - 2), 0u);
  gCResourceObject object;
  ASSERT_EQ(LocateResourceById(&object, kTagA, 9, ResourceSource{file.get(), nullptr}), 0u);
  EXPECT_EQ(object.GetId(), 9u);
}

TEST(ResourceBlockTest, NoFileOrNoObject) {
  gCResourceObject object;
  // A null file falls back to the application's resources, so these are removed first to leave the
  // next call with no file at all.
  SetAppResources(nullptr);
  EXPECT_EQ(LoadResourceBlockById(&object, kTagA, 1, nullptr), kStatusInvalidFile);
  gCFile closed;
  EXPECT_EQ(LoadResourceBlockById(&object, kTagA, 1, &closed), kStatusInvalidFile);
  auto file = MemoryStream(BuildResourceFile(1, kBlocks));
  // The block exists in this file, so the status can only come from the null object.
  EXPECT_EQ(LoadResourceBlockById(nullptr, kTagA, 7, file.get()), kStatusBadParameter);
  EXPECT_EQ(LocateResourceById(&object, kTagA, 7, ResourceSource{}), kStatusBadParameter);
}

TEST(ResourceBlockTest, NullFileMeansTheApplicationsFileAndItsIndex) {
  auto file = MemoryStream(BuildResourceFile(1, kBlocks));
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, file.get()), 0u);
  AppResourceSet set;
  // The set holds plain pointers to this test's own file and index, which must outlive its use as
  // the application's resources.
  set.systemFile = file.get();
  set.systemIndex = &index;
  SetAppResources(&set);
  const ResourceSource source = ResolveResourceSource(nullptr, nullptr);
  EXPECT_EQ(source.file, file.get());
  EXPECT_EQ(source.index, &index);
  gCResourceObject object;
  EXPECT_EQ(LoadResourceBlockById(&object, kTagB, 11, nullptr), 0u);
  ResourceIndex empty;
  set.systemIndex = &empty;
  SetAppResources(&set);
  EXPECT_EQ(ResolveResourceSource(file.get(), &index).index, nullptr);  // no entries: no index
  // Takes the set away before the locals it points to are destroyed. Nothing after the set is
  // installed can return early, as those checks are EXPECTs.
  SetAppResources(nullptr);
}

// Damage that must end in a status, never a hang or a read past the data.
struct DamageCase {
  const char* what;
  Bytes bytes;
  // What LoadResourceIndex returns for the bytes; 0 where the walk ends normally.
  gCStatus indexStatus;
  // What a scan from the start returns when it looks for a name that no case contains. It can
  // differ from indexStatus, since the two readers do not judge all damage alike.
  gCStatus scanStatus;
};

// The size counts the bytes after these eight, so it covers id, name, break and payload.
Bytes Header(uint32_t tag, uint32_t size) {
  Bytes b;
  AppendU32(b, tag);
  AppendU32(b, size);
  return b;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<DamageCase> DamageCases() {
  const Bytes good = BuildResourceFile(1, {kBlocks[0]});
  // The block claims 10 bytes: 4 of id and 6 for "abc", with no room for a line break. Another
  // header follows, so the name reader has to stop at the end of its block and not at the end of
  // the file.
  Bytes nameWithoutBreak = Header(kTagA, 4 + 6);
  AppendU32(nameWithoutBreak, 5);
  for (uint8_t c : Utf16(u"abc")) nameWithoutBreak.push_back(c);
  // Fewer than eight bytes left cannot hold a header and count as the end of the file, not as
  // damage. For the wrapping size, 0xFFFFFFF8 + 8 is 0 in 32 bits, so an end computed that way
  // would seem to lie inside the file. A version block of size 0 fails the index, while the scan
  // passes over it and reports only that nothing was found.
  return {
      {"empty file", {}, 0, kStatusResourceNotFound},
      {"one byte", {1}, 0, kStatusResourceNotFound},
      {"seven bytes", {1, 2, 3, 4, 5, 6, 7}, 0, kStatusResourceNotFound},
      {"only a header", Header(kTagA, 0), 0, kStatusResourceRead},
      {"size past the end", Join(Header(kTagA, 100), Bytes(4)), kStatusResourceRead,
       kStatusResourceRead},
      {"size that would wrap 32 bits", Join(Header(kTagA, 0xFFFFFFF8u), Bytes(8)),
       kStatusResourceRead, kStatusResourceRead},
      {"block too short for its id", Join(Header(kTagA, 2), Bytes(6)), kStatusResourceRead,
       kStatusResourceRead},
      {"version block without its number", Join(Header(kResourceVersion, 0), Bytes(4)),
       kStatusResourceRead, kStatusResourceNotFound},
      {"name runs out of its block", Join(nameWithoutBreak, Header(kTagB, 0)), kStatusResourceRead,
       kStatusResourceRead},
      {"a good block then a short tail", Join(good, {9, 9, 9, 9, 9}), 0, kStatusResourceNotFound},
      {"a good block then a damaged one", Join(good, Join(Header(kTagB, 64), Bytes(4))),
       kStatusResourceRead, kStatusResourceRead},
  };
}

TEST(ResourceDamageTest, EveryDamageEndsInAStatus) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.what);
    auto file = MemoryStream(c.bytes);
    ResourceIndex index;
    EXPECT_EQ(LoadResourceIndex(&index, file.get()), c.indexStatus);
    // Indexing moved the stream, and the scan below starts from the current position.
    ASSERT_EQ(file->Rewind(), 0u);
    gCResourceObject object;
    EXPECT_EQ(LoadResourceBlockByName(&object, kTagA, Text16(u"absent"), file.get()), c.scanStatus);
  }
}

TEST(ResourceIndexTest, VersionBlockIsItsFourBytesWhateverItsSize) {
  // The reader takes the version and goes on right after its 4 bytes, not after the size that
  // the block claims: here the first block starts at 12 under a size of 6 or 8.
  const Bytes blocks = BuildResourceFile(std::nullopt, {kBlocks[0], kBlocks[1]});
  const std::vector<uint32_t> offsets = BlockOffsets({kBlocks[0], kBlocks[1]}, 12);
  // Going by the claimed size would land at 8 + 6 = 14 or 8 + 8 = 16, inside the first block; the
  // offsets 12 and 42 show that it is not used.
  for (uint32_t size : {6u, 8u}) {
    SCOPED_TRACE(size);
    Bytes bytes = Header(kResourceVersion, size);
    AppendU32(bytes, 5);
    auto file = MemoryStream(Join(bytes, blocks));
    ResourceIndex index;
    ASSERT_EQ(LoadResourceIndex(&index, file.get()), 0u);
    EXPECT_EQ(index.GetVersion(), 5u);
    ASSERT_EQ(index.Count(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(index.GetEntry(i)->offset, offsets[i]);
      EXPECT_EQ(index.GetEntry(i)->id, kBlocks[i].id);
      EXPECT_EQ(Units(index.GetEntry(i)->name), kBlocks[i].name);
    }
  }
}

// Field bytes: UTF-16LE units, then the raw tail.
Bytes Field(const std::u16string& units, const std::u16string& tail) {
  return Join(Utf16(units), Utf16(tail));
}

struct BreakCase {
  const char* what;
  Bytes bytes;
  std::u16string expected;
  // Stream position in bytes after the read. "name" takes 8 bytes and CR LF 4, giving 12; a lone
  // CR gives 10, so the X after it is still unread.
  uint64_t endsAt;
};

TEST(LineFieldTest, FileAndMemoryStreamsReadTheSameFields) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  // CR and LF in either order are one break, but two CRs are two, so the second is left for the
  // next field. A CR at the very end needs no partner: looking for one there must not turn the
  // read into a failure. The long field, 600 + 4 = 604 bytes, checks names far beyond the usual
  // length.
  const std::vector<BreakCase> cases = {
      {"CR LF", Field(u"name", u"\r\nX"), u"name", 12},
      {"LF CR", Field(u"name", u"\n\rX"), u"name", 12},
      {"lone CR", Field(u"name", u"\rX"), u"name", 10},
      {"lone LF", Field(u"name", u"\nX"), u"name", 10},
      {"CR CR ends at the first", Field(u"ab", u"\r\rX"), u"ab", 6},
      {"empty", Field(u"", u"\r\nX"), u"", 4},
      {"break as the last unit", Field(u"ab", u"\r"), u"ab", 6},
      {"long", Field(std::u16string(300, u'z'), u"\r\n"), std::u16string(300, u'z'), 604},
  };
  int n = 0;
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto memory = MemoryStream(c.bytes);
    // The counter gives every case a file name of its own within the shared folder.
    auto file = FileStream(folder, "field" + std::to_string(n++), c.bytes);
    for (gCStream* stream :
         {static_cast<gCStream*>(memory.get()), static_cast<gCStream*>(file.get())}) {
      gCString out;
      ASSERT_EQ(ReadLineField(stream, &out), 0u);
      EXPECT_EQ(Units(out), c.expected);
      EXPECT_EQ(stream->Tell(), static_cast<int64_t>(c.endsAt));
    }
  }
}

TEST(LineFieldTest, FieldsWithoutABreakFail) {
  // Reaching the end of the data does not end a field: whole units without a break, an odd byte
  // left over and no bytes at all are each an error.
  for (const Bytes& bytes : {Field(u"abc", u""), Join(Field(u"abc", u""), {0x41}), Bytes{}}) {
    auto memory = MemoryStream(bytes);
    gCString out;
    EXPECT_EQ(ReadLineField(memory.get(), &out), kStatusReadWrite);
  }
  auto limited = MemoryStream(Field(u"abc", u"\r\n"));
  gCString out;
  // "abc" fills the 6 bytes allowed, so its break is out of reach.
  EXPECT_EQ(ReadLineField(limited.get(), &out, 6), kStatusReadWrite);
  // The failed read gives no promise about the position, so the second try starts over.
  ASSERT_EQ(limited->Rewind(), 0u);
  EXPECT_EQ(ReadLineField(limited.get(), &out, 8), 0u);  // the CR fits; the LF lies beyond
  // Without a limit the same field would end at 10, since the LF would be taken along with the CR.
  EXPECT_EQ(limited->Tell(), 8);
}

TEST(LineFieldTest, NamesThroughFileAndMemoryFindTheSameBlocksAndPayloads) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const Bytes bytes = BuildResourceFile(2, kBlocks);
  auto memory = MemoryStream(bytes);
  auto file = FileStream(folder, "blocks.brf", bytes);
  ResourceIndex fromMemory;
  ResourceIndex fromFile;
  ASSERT_EQ(LoadResourceIndex(&fromMemory, memory.get()), 0u);
  ASSERT_EQ(LoadResourceIndex(&fromFile, file.get()), 0u);
  ASSERT_EQ(fromMemory.Count(), fromFile.Count());
  for (int i = 0; i < fromMemory.Count(); ++i) {
    // The disk and memory streams are different classes, so equal offsets and names show that the
    // index does not depend on which one it reads.
    EXPECT_EQ(fromMemory.GetEntry(i)->offset, fromFile.GetEntry(i)->offset);
    EXPECT_EQ(Units(fromMemory.GetEntry(i)->name), Units(fromFile.GetEntry(i)->name));
  }
  for (gCStream* stream :
       {static_cast<gCStream*>(memory.get()), static_cast<gCStream*>(file.get())}) {
    for (const BlockSpec& b : kBlocks) {
      if (b.name.empty()) continue;
      // Puts each search at the same starting point, as the payload read before it left the stream
      // further on.
      ASSERT_EQ(stream->Rewind(), 0u);
      gCResourceObject object;
      ASSERT_EQ(LoadResourceBlockByName(&object, b.tag, Text16(b.name), stream), 0u);
      EXPECT_EQ(object.GetId(), b.id);
      // Sized from the expected payload, so the comparison also shows that the stream stands
      // exactly at its first byte.
      Bytes data(b.payload.size());
      ASSERT_EQ(stream->ReadBytes(data.data(), data.size()), 0u);
      EXPECT_EQ(data, b.payload);
    }
  }
}

TEST(ResourceWriterTest, RefusesWhatTheReadersCouldNotGiveBack) {
  // One stream serves all the refused writes, so the size checks below catch a writer that puts
  // out some bytes before it refuses.
  gCMemFile out;
  // CR and LF would end the text early, and a zero cuts it. The length 3 is needed because the
  // literal would otherwise stop at its own zero. The "a" after \xFEFF is a separate literal
  // because a hex escape takes in every hex digit that follows, and "a" is one.
  for (const std::u16string& bad :
       {std::u16string(u"a\rb"), std::u16string(u"a\nb"), std::u16string(u"a\0b", 3),
        std::u16string(u"\xFEFF"
                       u"a"),
        std::u16string(u"a\xFFFE")}) {
    EXPECT_EQ(WriteResourceBlock(&out, kTagA, 1, Text16(bad), nullptr, 0), kStatusBadParameter);
    // The bad text is tried in each of the two text fields in turn, with a good one in the other,
    // so both must be checked.
    EXPECT_EQ(WriteStringRecord(&out, 1, Text16(bad), Text16(u"ok")), kStatusBadParameter);
    EXPECT_EQ(WriteStringRecord(&out, 1, Text16(u"ok"), Text16(bad)), kStatusBadParameter);
    TextListItem item;
    item.text = Text16(bad);
    EXPECT_EQ(WriteTextListPayload(&out, 1, 0, &item, 1), kStatusBadParameter);
  }
  EXPECT_EQ(out.GetSize(), 0);
  // Readers treat this tag specially, taking four bytes as the version and going on right after
  // them, so an ordinary block under it could not be read back.
  EXPECT_EQ(WriteResourceBlock(&out, kResourceVersion, 1, Text16(u"v"), nullptr, 0),
            kStatusBadParameter);
  EXPECT_EQ(WriteTextListPayload(&out, 4, 0, nullptr, 0), kStatusBadParameter);
  // A payload that would not fit the u32 size or the index's 32-bit offsets.
  const unsigned char byte = 0;
  // One more than the largest u32. Only a single byte stands behind the pointer, so the length
  // must be refused before the payload is touched.
  EXPECT_EQ(WriteResourceBlock(&out, kTagA, 1, Text16(u"big"), &byte, 0x100000000ull),
            kStatusResourceWrite);
  // The size still fits: 0xFFFFFFF0 plus 4 for the id, 6 for "big" and 4 for the break is
  // 0xFFFFFFFE. With the 8-byte header the block would end at 0x100000006, beyond 32-bit offsets.
  EXPECT_EQ(WriteResourceBlock(&out, kTagA, 1, Text16(u"big"), &byte, 0xFFFFFFF0ull),
            kStatusResourceWrite);
  EXPECT_EQ(out.GetSize(), 0);
}

}  // namespace
