/*
 * Checks how fill textures are loaded from encoded bytes, kept in cache files, saved as tagged
 * records and made current with a pyramid of levels. Bytes go in through SetTexture or
 * ReadTexture, and what WriteRecord puts out is split into records again for comparison. The fake
 * engine notes the cache file names it gave, the messages sent and the textures recorded, and the
 * tests read those lists to see what the manager did. The lists grow as a test runs, so their
 * expected sizes depend on the order of the calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GradientTestSupport.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/ScopedAllocFailure.h"

namespace gradienttest {

// The inner records of a saved texture, inside one kRecordTextureFill record: the name as UTF-16
// text, then the bytes of an encoded image file.
constexpr uint32_t kNameRecord = 0xFF004481u;
constexpr uint32_t kImageRecord = 0xFF004482u;

// A small picture with something in it for the encoders.
CImage* Picture(int32_t w, int32_t h) {
  // The caller owns the image. Pixels differ by position, so a misplaced one shows: x = 5, y = 7
  // gives 0xFF143840.
  CImage* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 |
                      static_cast<uint32_t>(y * 8) << 8 | 0x40u;
  return image;
}

struct Record {
  uint32_t tag;
  Bytes payload;
};

// The records of a payload, in order.
std::vector<Record> Records(const Bytes& bytes, size_t from, size_t to) {
  std::vector<Record> out;
  size_t at = from;
  // A record is a 4-byte tag, an 8-byte size and the payload, so fewer than 12 bytes left cannot
  // hold another.
  while (at + 12 <= to) {
    uint32_t tag = 0;
    uint64_t size = 0;
    std::memcpy(&tag, bytes.data() + at, 4);
    std::memcpy(&size, bytes.data() + at + 4, 8);
    // Compared with what is left rather than added to the position, so a huge size cannot
    // overflow. The loop condition keeps the subtraction from going below zero.
    if (size > to - at - 12) break;
    const auto begin = bytes.begin() + static_cast<long>(at + 12);
    out.push_back({tag, Bytes(begin, begin + static_cast<long>(size))});
    at += 12 + size;
  }
  return out;
}

class TextureFillTest : public imagefiles::CodecTablesTest {
 protected:
  // The record the manager writes for a def, split into its inner records.
  std::vector<Record> Written(const TextureFillDef& def) {
    gCMemFile out;
    EXPECT_EQ(textures.WriteRecord(def, &out), kStatusOk);
    const Bytes bytes = MemBytes(out);
    const std::vector<Record> outer = Records(bytes, 0, bytes.size());
    EXPECT_EQ(outer.size(), 1u);
    // An empty answer makes the caller's check on the record count fail.
    if (outer.size() != 1 || outer[0].tag != kRecordTextureFill) return {};
    return Records(outer[0].payload, 0, outer[0].payload.size());
  }

  gCStatus SetFromBytes(TextureFillDef* def, const Bytes& bytes) {
    gCMemFile in;
    Put(in, bytes);
    return textures.SetTexture(def, &in);
  }

  static bool Exists(const std::string& path) {
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  // Declared before the manager, which is built on it, and so destroyed after it.
  FakeGradientEngine engine;
  CTextureFillManager textures{engine};
};

TEST_F(TextureFillTest, AJpegTexturesBytesAreSavedUnchanged) {
  std::unique_ptr<CImage> picture(Picture(64, 32));
  // JPEG loses detail, so encoding the decoded image again could not be relied on to give these
  // bytes. Finding them unchanged in the record shows that the cache file was copied.
  const Bytes jpeg = imagefiles::Encode(*picture, u"jpg");
  ASSERT_FALSE(jpeg.empty());
  TextureFillDef def;
  def.name = gCString(u"Canvas");
  ASSERT_EQ(SetFromBytes(&def, jpeg), kStatusOk);
  ASSERT_TRUE(def.image);
  EXPECT_EQ(def.image->GetWidth(), 64);
  ASSERT_TRUE(def.cacheFile.IsSet());
  ASSERT_EQ(engine.names.size(), 1u);
  EXPECT_NE(engine.names[0].find("/KVTx_"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(engine.names[0]), jpeg.size());

  const std::vector<Record> records = Written(def);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].tag, kNameRecord);
  // Six letters of two bytes each, and six bytes more after them: 18 in all.
  EXPECT_EQ(records[0].payload.size(), 6u * 2 + 6);
  EXPECT_EQ(records[1].tag, kImageRecord);
  EXPECT_EQ(records[1].payload, jpeg);

  // And it reads back: the name, the image, and the bytes in a cache file of their own.
  gCMemFile out;
  ASSERT_EQ(textures.WriteRecord(def, &out), kStatusOk);
  // Steps over the outer record's 12-byte header, since ReadTexture takes the payload and its
  // length alone.
  ASSERT_EQ(out.Seek(12), kStatusOk);
  TextureFillDef back;
  ASSERT_EQ(textures.ReadTexture(&back, &out, out.GetLength() - 12), kStatusOk);
  EXPECT_EQ(out.Tell(), out.GetLength());
  EXPECT_EQ(Utf8(back.name), "Canvas");
  ASSERT_TRUE(back.image);
  EXPECT_EQ(back.image->GetHeight(), 32);
  ASSERT_EQ(engine.names.size(), 2u);
  EXPECT_EQ(Written(back)[1].payload, jpeg);
}

TEST_F(TextureFillTest, ATextureWithoutAFileIsSavedAsPng) {
  TextureFillDef def;
  def.image.reset(Picture(8, 8));
  const std::vector<Record> records = Written(def);
  ASSERT_EQ(records.size(), 2u);
  // A missing name is still written, as a record of size zero.
  EXPECT_TRUE(records[0].payload.empty());
  const Bytes& png = records[1].payload;
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
  CImage loaded;
  ASSERT_EQ(imagefiles::Load(png, loaded), kStatusOk);
  CImNav a(&loaded), b(def.image.get());
  // PNG keeps pixels exactly, so one far from the origin can be compared directly.
  EXPECT_EQ(a.Row(7)[5], b.Row(7)[5]);

  // A cache file that can no longer be read falls back to PNG as well.
  std::unique_ptr<CImage> picture(Picture(16, 16));
  TextureFillDef cached;
  ASSERT_EQ(SetFromBytes(&cached, imagefiles::Encode(*picture, u"jpg")), kStatusOk);
  ASSERT_EQ(::unlink(engine.names.back().c_str()), 0);
  const std::vector<Record> again = Written(cached);
  ASSERT_EQ(again.size(), 2u);
  // The second byte of a PNG file is 'P', while a JPEG file has 0xD8 there, so this tells the
  // fallback from the original bytes.
  EXPECT_EQ(again[1].payload[1], 'P');
}

TEST_F(TextureFillTest, AnEmptyRecordReadsAsAnEmptyTexture) {
  TextureFillDef empty;
  gCMemFile out;
  ASSERT_EQ(textures.WriteRecord(empty, &out), kStatusOk);
  ByteWriter expected;
  // The outer size of 12 is just the header of the empty name record. With no image there is no
  // image record at all.
  expected.U32(kRecordTextureFill).I64(12).U32(kNameRecord).I64(0);
  EXPECT_EQ(MemBytes(out), expected.bytes);

  // Filled beforehand to show that reading clears what the texture held.
  TextureFillDef def;
  def.name = gCString(u"Old");
  def.image.reset(Picture(2, 2));
  ASSERT_EQ(out.Seek(12), kStatusOk);
  ASSERT_EQ(textures.ReadTexture(&def, &out, 12), kStatusOk);
  EXPECT_TRUE(def.name.IsEmpty());
  EXPECT_FALSE(def.image);
  EXPECT_FALSE(def.cacheFile.IsSet());
}

TEST_F(TextureFillTest, RecordsAreBoundedByTheirPayload) {
  TextureFillDef def;
  def.name = gCString(u"Kept");
  // Fewer bytes than the record claims: refused before anything changes.
  gCMemFile in;
  Put(in, Bytes(10, 0));
  EXPECT_EQ(textures.ReadTexture(&def, &in, 11), kStatusReadWrite);
  EXPECT_EQ(textures.ReadTexture(&def, &in, -1), kStatusReadWrite);
  EXPECT_EQ(Utf8(def.name), "Kept");
  // An inner size past the payload ends the walk at the payload's end; the name before it and
  // a trimmed name survive.
  ByteWriter name;
  for (char16_t c : std::u16string(u" Weave\t")) name.U16(c);
  name.U16(0x0D).U16(0x0A).U16(0);
  ByteWriter payload;
  imagefiles::Record(payload, kNameRecord, name.bytes);
  // Claims 2^50 bytes with none behind it in the payload.
  payload.U32(kImageRecord).I64(int64_t{1} << 50);
  Bytes stream = payload.bytes;
  // These bytes lie in the stream but past the payload, so they must not be taken for the image.
  // The position checked at the end stops before them, where a next record would start.
  stream.insert(stream.end(), 20, 0xAB);
  Put(in, stream);
  ASSERT_EQ(textures.ReadTexture(&def, &in, static_cast<int64_t>(payload.bytes.size())), kStatusOk);
  EXPECT_EQ(Utf8(def.name), "Weave");
  EXPECT_FALSE(def.image);
  EXPECT_EQ(in.Tell(), static_cast<int64_t>(payload.bytes.size()));
}

TEST_F(TextureFillTest, AnUndecodableFileKeepsItsBytesAndAnEmptyImage) {
  TextureFillDef def;
  const Bytes junk(40, 0x5A);
  EXPECT_NE(SetFromBytes(&def, junk), kStatusOk);
  // The image is there but has no pixels, so a test of the pointer alone does not tell whether
  // decoding worked.
  ASSERT_TRUE(def.image);
  EXPECT_FALSE(def.image->IsAllocated());
  ASSERT_TRUE(def.cacheFile.IsSet());
  EXPECT_EQ(std::filesystem::file_size(engine.names.back()), junk.size());
  // A null stream only clears.
  EXPECT_EQ(textures.SetTexture(&def, nullptr), kStatusOk);
  EXPECT_FALSE(def.image);
  EXPECT_FALSE(def.cacheFile.IsSet());
  EXPECT_FALSE(Exists(engine.names.back()));
}

TEST_F(TextureFillTest, TheCacheFileIsMadeExclusivelyAndGoesWithTheTexture) {
  // A file and a link already at the first names are neither written nor followed.
  const std::string taken = engine.folder.Path() + "/taken.tmp";
  const std::string target = engine.folder.Path() + "/target";
  const std::string link = engine.folder.Path() + "/link.tmp";
  {
    FILE* f = std::fopen(taken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("mine", f);
    std::fclose(f);
  }
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  // The engine gives these names first, so the manager has to pass over both and ask a third time,
  // hence three names below.
  engine.takenNames = {taken, link};
  std::unique_ptr<CImage> picture(Picture(8, 8));
  const Bytes png = imagefiles::Encode(*picture, u"PNG");
  {
    CTextureFillManager manager(engine);
    TextureFillDef def;
    ASSERT_EQ(SetFromBytes(&def, png), kStatusOk);
    ASSERT_EQ(engine.names.size(), 3u);
    const std::string first = engine.names[2];
    EXPECT_EQ(std::filesystem::file_size(taken), 4u);
    // Opening the link for writing without an exclusive create would have made this file.
    EXPECT_FALSE(Exists(target));
    struct stat st;
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    // Readable and writable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Replaced: the old file goes.
    ASSERT_EQ(SetFromBytes(&def, png), kStatusOk);
    EXPECT_FALSE(Exists(first));
    const std::string second = engine.names.back();
    EXPECT_TRUE(Exists(second));
    // Handed to a manager, the file lives as long as its texture there.
    ASSERT_EQ(manager.HandleMessage(kMsgFillTexture, 0, reinterpret_cast<uint64_t>(&def), 1), 0);
    // The texture's hold on the file moved to the manager, so the end of def does not delete it.
    // The file was made through the fixture's manager, yet its life now follows this one's.
    EXPECT_FALSE(def.cacheFile.IsSet());
    EXPECT_TRUE(Exists(second));
  }
  EXPECT_FALSE(Exists(engine.names.back()));
  EXPECT_TRUE(Exists(taken));
}

TEST_F(TextureFillTest, TakingATextureRebuildsThePyramidOnlyForANewImage) {
  TextureFillDef def;
  def.name = gCString(u"Burlap");
  def.image.reset(Picture(64, 64));
  // Kept to show that the image itself is moved into the manager, not copied: the same address is
  // expected there, and def is left without one.
  const CImageBase* image = def.image.get();
  engine.recording = 1;
  ASSERT_EQ(textures.HandleMessage(kMsgFillTexture, 0, reinterpret_cast<uint64_t>(&def), 1), 0);
  EXPECT_EQ(textures.GetTexture().image.get(), image);
  EXPECT_FALSE(def.image);
  EXPECT_EQ(Utf8(textures.GetTexture().name), "Burlap");
  EXPECT_GT(textures.GetPyramid().GetLevelCount(), 0);
  ASSERT_EQ(engine.sent.size(), 1u);
  EXPECT_EQ(engine.sent[0].id, kMsgFillTextureChanged);
  EXPECT_EQ(engine.sent[0].b, reinterpret_cast<uint64_t>(&textures.GetTexture()));
  EXPECT_EQ(engine.recordedTextures, std::vector<int32_t>{64});

  // The same texture again: no rebuild (which could not allocate now), still announced.
  TextureFillDef* current = nullptr;
  // With 0 as the last argument the message reads: the manager stores the address of its own
  // texture in current. Handing that address back below sets the texture to itself, which must not
  // empty it.
  ASSERT_EQ(textures.HandleMessage(kMsgFillTexture, 0, reinterpret_cast<uint64_t>(&current), 0), 0);
  ASSERT_EQ(current, &textures.GetTexture());
  const int32_t levels = textures.GetPyramid().GetLevelCount();
  {
    ScopedAllocFailure failure(1, true);
    EXPECT_EQ(textures.HandleMessage(kMsgFillTexture, 0, reinterpret_cast<uint64_t>(current), 1),
              0);
  }
  EXPECT_EQ(textures.GetTexture().image.get(), image);
  EXPECT_EQ(textures.GetPyramid().GetLevelCount(), levels);
  EXPECT_EQ(engine.sent.size(), 2u);

  // A recording that fails is the answer.
  engine.recordStatus = kStatusNotWritten;
  TextureFillDef none;
  // The status comes back although the change has been made: the empty texture is already current
  // and its levels are gone.
  EXPECT_EQ(textures.HandleMessage(kMsgFillTexture, 0, reinterpret_cast<uint64_t>(&none), 1),
            kStatusNotWritten);
  EXPECT_FALSE(textures.GetTexture().image);
  EXPECT_EQ(textures.GetPyramid().GetLevelCount(), 0);
}

TEST_F(TextureFillTest, MessagesAndTheSettingsRecord) {
  EXPECT_EQ(textures.HandleMessage(kMsgFillTexture, 0, 0, 0), kStatusBadParameter);
  EXPECT_EQ(textures.HandleMessage(kMsgFillTexture, 0, 0, 1), kStatusBadParameter);
  EXPECT_EQ(textures.HandleMessage(kMsgSettingsWriting, 0, 0, 1), kStatusBadParameter);
  // The data argument 1 is no usable address, so the answer 0 also shows that it is not read
  // through for this message.
  EXPECT_EQ(textures.HandleMessage(0xFF001183u, 0, 1, 1), 0);
  textures.GetTexture().image.reset(Picture(32, 32));
  gCMemFile settings;
  ASSERT_EQ(
      textures.HandleMessage(kMsgSettingsWriting, 0, reinterpret_cast<uint64_t>(&settings), 1), 0);
  // What the settings carry becomes another manager's current texture, pyramid and all.
  CTextureFillManager other(engine);
  // Past the outer header again, as the reader expects the payload only.
  ASSERT_EQ(settings.Seek(12), kStatusOk);
  ASSERT_EQ(other.ReadCurrentTexture(&settings, settings.GetLength() - 12), kStatusOk);
  ASSERT_TRUE(other.GetTexture().image);
  EXPECT_EQ(other.GetTexture().image->GetWidth(), 32);
  EXPECT_GT(other.GetPyramid().GetLevelCount(), 0);
  // A record whose file does not decode leaves no levels of the texture it replaced.
  ByteWriter junk;
  // An image record alone, with 16 bytes that are no image file. Reading it fails, but the old
  // pyramid must go too, or it would show a texture that is no longer current.
  junk.U32(kImageRecord).I64(16).Append(Bytes(16, 0x33));
  gCMemFile bad;
  Put(bad, junk.bytes);
  EXPECT_NE(other.ReadCurrentTexture(&bad, static_cast<int64_t>(junk.bytes.size())), kStatusOk);
  EXPECT_EQ(other.GetPyramid().GetLevelCount(), 0);
}

}  // namespace gradienttest
